#pragma once
// A person's picture and profile summary, drawn the same way on every screen
// (module "qd.account.accountDisplay"): the profile block of the logged-in
// user, the avatar box of any user, and the rule that turns a user's stored
// image fields into the remote picture shown.
//
// Pictures come from the remote image host (setting remoteImageBasePath)
// through the caches folder. An uploaded picture (imgpath "usr") lives at
// "usr/" user id "/" app id "/" img on the host and at img in the caches
// folder; anything else, or a path that would leave its folder, shows the
// default picture "quendle/" "avatar/default1.png".

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "qd/app-utils.h"
#include "qd/util/values.h"

namespace qd::accountdisplay {

// {bk, tx, text, textClr}; absent fields: cyan background, black texts, no caption.
struct ProfileBlockOptions {
    Value bk;                         // background colour
    Value tx;                         // colour of the name, e-mail and location texts
    std::optional<std::string> text;  // a small caption beside the edit badge
    Value textClr;                    // the caption's colour (black when absent)
    static ProfileBlockOptions fromJson(const Value& v);
};

// The avatar box: a square container; imgrr is the rectangle showing the picture.
class AvatarBox : public engine::display::Container {
public:
    explicit AvatarBox(double size) : Container(size, size) {}
    std::shared_ptr<engine::display::RoundedRect> imgrr;
    std::shared_ptr<PhotoRect> photo;  // what insertPhoto fills (imgrr)
};

// Where a user's picture comes from: the host folder (under the image base
// address) and the file path (relative to it and to the caches folder).
struct PictureAddress {
    std::string folder;
    std::string file;
};
PictureAddress pictureAddress(const std::string& userId, const std::string& imgpath, const std::string& img);

// The logged-in user's block, width x 80: avatar, name, e-mail, location, flag
// and edit badge. It handles no taps.
std::shared_ptr<engine::display::Container> getProfileBlock(double width, const ProfileBlockOptions& options = {});
std::shared_ptr<AvatarBox> getAvatarBox(const std::string& userId, const std::string& imgpath, const std::string& img,
                                        double size);
// Fills the rectangle with the user's picture (or the default picture).
void setAvatarImage(const std::shared_ptr<PhotoRect>& rect, const std::string& userId, const std::string& imgpath,
                    const std::string& img);
// Fills a square with the country's flag; nothing for a code that is not a plain name.
void setFlagImage(const std::shared_ptr<PhotoRect>& rect, const std::string& country);
// "city, state CC", each separator only after text.
std::string locationLine(const std::string& city, const std::string& state, const std::string& country);

}  // namespace qd::accountdisplay
