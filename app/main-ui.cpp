// The app's main module: the app's share of the application object.
#include "app/main-ui.h"

namespace brevola {
namespace {

std::unique_ptr<Shell>& theShell() {
    static std::unique_ptr<Shell> instance;
    return instance;
}

}  // namespace

Shell::Shell() = default;
Shell::~Shell() = default;

Shell& shell() {
    auto& s = theShell();
    if (!s) s = std::make_unique<Shell>();
    return *s;
}

void resetShell() { theShell().reset(); }

}  // namespace brevola
