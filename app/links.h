#pragma once
// Links to the product's web site, the PC/Mac connect dialog and the welcome
// page. The operations are the shell's (app/main-ui.h: onGoLink,
// syncCodeTap, showWelcomeScreen, ...); this header holds the site's
// addresses and the app's scene entry for the framework's promo box.
//
// The site's base address is the server setting "web.product" (the settings
// file or BREVOLA_PRODUCT_URL, see qd/config.h); nothing is built in. Without
// it no page is opened.

#include <string>
#include <string_view>

namespace qd {
struct CustUI;
}

namespace brevola {

// Paths of the product site's pages.
inline constexpr const char* kPageDownload = "/download";
inline constexpr const char* kPageDownloadGeneral = "/download-gen";
inline constexpr const char* kPageContact = "/contact";
inline constexpr const char* kPageFeatures = "/features";
inline constexpr const char* kPageRemote = "/remote";
inline constexpr const char* kPageGo = "/go";
inline constexpr const char* kPageUserGuide = "/brevola-about";

// The site's base address without a trailing "/"; "" when the setting is absent.
std::string productSiteUrl();
// The base address followed by the path ("" for the main page); "" without a base.
std::string productPageUrl(std::string_view path = "");

// True for an absolute http or https address: the only kind the app hands
// to the browser or a web view when it comes from outside.
bool isWebAddress(std::string_view address);

// Opens a product page in the browser; false when there is no base address.
bool openProductPage(std::string_view path);

// Enters a registered scene with gotoScene (effect and time are not used); an
// unregistered name changes nothing. The app installs it as the promo box's
// scene entry.
void qdShowOverlay(const std::string& scene, const std::string& effect = "fade", double time = 200);

// Puts the two answers the promo box asks of the app into the hook table:
// promoPopupCheck (Shell::promoPopupCheck) and qdShowOverlay (the one above).
void installLinkHooks(qd::CustUI& hooks);

}  // namespace brevola
