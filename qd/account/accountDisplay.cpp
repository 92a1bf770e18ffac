// "qd.account.accountDisplay": profile block and avatar box (see the header).
#include "qd/account/accountDisplay.h"

#include "qd/account/account.h"
#include "qd/account/screens.h"
#include "qd/app.h"
#include "qd/util/values.h"

namespace qd::accountdisplay {

namespace display = engine::display;
using values::member;
using values::toText;

namespace {

// Both halves together name the default picture, and pictureAddress hands them out only as a pair.
constexpr const char* kDefaultFolder = "quendle/";
constexpr const char* kDefaultFile = "avatar/default1.png";

std::string imageBase() { return toText(app().getSetting("remoteImageBasePath")); }

Value colourOr(const Value& colour, const Value& fallback) { return colour.is_null() ? fallback : colour; }

}  // namespace

// Absent colours stay null here and get their defaults when the block is drawn. An absent "text"
// leaves the option unset, so no caption is made, while an empty string still counts as given.
ProfileBlockOptions ProfileBlockOptions::fromJson(const Value& v) {
    ProfileBlockOptions o;
    o.bk = member(v, "bk");
    o.tx = member(v, "tx");
    if (const Value& t = member(v, "text"); !t.is_null()) o.text = toText(t);
    o.textClr = member(v, "textClr");
    return o;
}

// An uploaded picture needs all three conditions; if one fails, folder and file both fall back to
// the default. With imgpath "usr", user "42", app id "7" and img "a.png" the result is folder
// "usr/42/7/" and file "a.png".
PictureAddress pictureAddress(const std::string& userId, const std::string& imgpath, const std::string& img) {
    // The user id names a folder on the host and img a path in the caches
    // folder: both come from the server, so neither may climb out of its folder.
    if (imgpath == "usr" && accountscreens::safeRemotePart(userId, true) &&
        accountscreens::safeRemotePart(img, false)) {
        return {"usr/" + userId + "/" + toText(member(app().settings, "quendleId")) + "/", img};
    }
    return {kDefaultFolder, kDefaultFile};
}

void setAvatarImage(const std::shared_ptr<PhotoRect>& rect, const std::string& userId, const std::string& imgpath,
                    const std::string& img) {
    // Without a rectangle or the utils object nothing is requested, and the rectangle keeps the
    // fill it has.
    if (!rect || !app().utils) return;
    const PictureAddress at = pictureAddress(userId, imgpath, img);
    rect->autoScale = true;
    app().utils->insertPhoto(rect, imageBase() + at.folder, at.file, engine::storage::Folder::Caches);
}

// The country code becomes part of a file name, so it is checked before use: "NO" gives
// "quendle/flags/flag-NO.png". Unlike the avatar's, the whole path is passed as the file, so the
// cached copy keeps those folders too.
void setFlagImage(const std::shared_ptr<PhotoRect>& rect, const std::string& country) {
    if (!rect || !app().utils || !accountscreens::safeRemotePart(country, true)) return;
    app().utils->insertPhoto(rect, imageBase(), "quendle/flags/flag-" + country + ".png",
                             engine::storage::Folder::Caches);
}

// Four centred layers form the frame, back to front: for size 70 a grey square of 70, a white one
// of 69, a grey one of 65 and the picture of 65. The order of the calls is the stacking order, so
// the picture has to be added last.
std::shared_ptr<AvatarBox> getAvatarBox(const std::string& userId, const std::string& imgpath, const std::string& img,
                                        double size) {
    auto box = std::make_shared<AvatarBox>(size);
    box->name = "avatarBox";
    box->addRoundedRect(0, 0, size, size, 4)->setFillColor(0.8, 0.8, 0.8);
    box->addRoundedRect(0, 0, size - 1, size - 1, 4)->setFillColor(1, 1, 1);
    const double inner = size - 5;
    box->addRoundedRect(0, 0, inner, inner, 4)->setFillColor(0.8, 0.8, 0.8);
    box->imgrr = box->addRoundedRect(0, 0, inner, inner, 3);
    box->imgrr->setFillColor(0.7, 0.7, 0.7);
    box->imgrr->name = "avatarPicture";
    // The wrapper stays in the box so that a caller can pass it to setAvatarImage again when the
    // picture changes.
    box->photo = PhotoRect::of(box->imgrr);
    setAvatarImage(box->photo, userId, imgpath, img);
    return box;
}

// "Oslo", "" and "NO" give "Oslo NO"; "", "CA" and "US" give "CA US"; three empty parts give an
// empty line, which getProfileBlock then leaves out.
std::string locationLine(const std::string& city, const std::string& state, const std::string& country) {
    std::string line = city;
    if (!state.empty()) line += (line.empty() ? "" : ", ") + state;
    if (!country.empty()) line += (line.empty() ? "" : " ") + country;
    return line;
}

// The block is a snapshot: the profile is read once here, so later changes need a new block.
// Coordinates start at the centre, so a width of 300 gives left -150, right 150, top -40 and
// bottom 40.
std::shared_ptr<display::Container> getProfileBlock(double width, const ProfileBlockOptions& options) {
    App& a = app();
    const Value data = acc().getProfileData(true);
    constexpr double kHeight = 80;
    const double left = -width / 2, right = width / 2, top = -kHeight / 2, bottom = kHeight / 2;

    auto block = std::make_shared<display::Container>(width, kHeight);
    block->name = "profileBlock";
    auto bk = block->addRoundedRect(0, 0, width, kHeight, 4);
    bk->setFillColor(AppUtils::getClr(colourOr(options.bk, Value{0, 1, 1})));

    auto avatar = getAvatarBox(toText(a.getProp("quendle.id")), toText(member(data, "imgpath")),
                               toText(member(data, "img")), 70);
    // A margin of 5 plus half the 70 wide box: with left at -150 the box is centred at -110 and
    // ends at -75, which leaves 10 before the texts at -65.
    avatar->x = left + 5 + 35;
    avatar->y = 0;
    block->insert(avatar);

    if (const std::string country = toText(member(data, "country")); !country.empty()) {
        auto flag = block->addRect(right - 5 - 12.5, top + 3 + 12.5, 25, 25);
        // The square starts fully transparent, so a country code that setFlagImage refuses leaves
        // no white patch.
        flag->setFillColor(1, 1, 1, 0);
        flag->name = "flag";
        setFlagImage(PhotoRect::of(flag), country);
    }

    const double badgeX = right - 5 - 12.5, badgeY = bottom - 5 - 12.5;
    auto badge = block->addRoundedRect(badgeX, badgeY, 25, 25, 4);
    badge->setFillColor(AppUtils::getClr("dfdfdf"));
    auto icon = block->addImage("qd/img/mdico-create.png", 15, 15);
    icon->x = badgeX;
    icon->y = badgeY;
    icon->setFillColor(0, 0, 0);
    icon->alpha = 0.4;

    if (options.text) {
        display::TextOptions to;
        to.text = *options.text;
        to.fontSize = 10;
        auto caption = block->addText(to);
        caption->anchorX = 1;
        caption->anchorY = 1;
        // The anchor is the caption's lower right corner. With right at 150 the badge is centred
        // at 132.5 and starts at 120, so the caption ends at 113; its bottom lines up with that of
        // the 15 high icon.
        caption->x = badgeX - 7.5 - 12;
        caption->y = badgeY + 7.5;
        caption->setFillColor(AppUtils::getClr(options.textClr));
    }

    const std::string font = toText(accountscreens::styleAt({"panel", "p1", "tx", "font"}));
    const display::Color ink = AppUtils::getClr(options.tx);
    // Each text hangs from its top left corner, so the next y is simply the previous y plus the
    // measured height plus 1.
    auto line = [&](const std::string& text, double size, double y) {
        auto t = block->addText({.text = text, .font = font, .fontSize = size});
        t->anchorX = 0;
        t->anchorY = 0;
        t->x = left + 85;
        t->y = y;
        t->setFillColor(ink);
        return t;
    };
    std::string name = toText(member(data, "quendleName"));
    const std::string own = toText(member(data, "myname"));
    // The setting has to be the JSON boolean true; a 1 or "true" does not count. An empty own name
    // never replaces the account name.
    if (member(member(a.settings, "account"), "myname") == true && !own.empty()) name = own;
    auto nameText = line(name, 15, top + 5);
    auto mail = line(toText(member(data, "email")), 11, nameText->y + nameText->height() + 1);
    const std::string place = locationLine(toText(member(data, "city")), toText(member(data, "state")),
                                           toText(member(data, "country")));
    if (!place.empty()) line(place, 11, mail->y + mail->height() + 1);
    return block;
}

}  // namespace qd::accountdisplay
