#pragma once
// The rate-the-app prompt: asks until the user has chosen to rate once; the
// yes button opens the platform's in-app review popup (iOS 10.3 and later,
// once per device, when settings.appStore.reviewIOS is set) or the store page.
//
// Properties: "appRatedDate" (Unix seconds of the choice to rate; 0 counts as
// not rated), "appRatedAskDate" (Unix seconds of the last offer), "appRatedIOS"
// (true once the review popup was shown). Run state: App::haveRated.

#include <optional>
#include <string>

#include "engine/native/alert.h"

namespace qd {

class App;

class AppRate {
public:
    explicit AppRate(App& app) : app_(app) {}

    // ask: show the prompt; otherwise go to the store page at once. The texts
    // default to "Rate <product>", the thank-you message, "Ok, Sure" and "No Thanks".
    // True when it prompted, went to the store or found the user has rated;
    // false when an earlier call already found it.
    bool gotoRateApp(bool ask = true, std::optional<std::string> title = std::nullopt,
                     std::optional<std::string> message = std::nullopt, std::optional<std::string> yes = std::nullopt,
                     std::optional<std::string> no = std::nullopt);
    // The prompt's yes button.
    void goRateFunc();
    // For a native alert whose first button is the choice to rate.
    void alertResponse(const engine::native::AlertResult& event);

private:
    App& app_;
};

}  // namespace qd
