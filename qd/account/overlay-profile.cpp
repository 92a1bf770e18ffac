// "qd.account.overlay-profile": the logged-in user's profile editor: the
// picture (picked or taken on the phone and uploaded), the account name or
// the player's own name, the connected e-mail address and, when the app
// keeps a location, city, state and country. Local copies live in the
// properties ("profile", "myname"); each change also goes to the server.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/stage.h"
#include "engine/native/picker_wheel.h"
#include "engine/native/scroll_view.h"
#include "engine/native/text_field.h"
#include "engine/time/clock.h"
#include "qd/account/account.h"
#include "qd/account/accountDisplay.h"
#include "qd/account/screens.h"
#include "qd/app.h"
#include "qd/gameNet/activity.h"
#include "qd/sceneNames.h"
#include "qd/translations.h"
#include "qd/ui-func/uihelper.h"
#include "qd/ui/module-textfield.h"
#include "qd/ui/screens.h"
#include "qd/util/values.h"

namespace qd::accountscreens {

namespace display = engine::display;
namespace native = engine::native;
using engine::scene::SceneEvent;
using values::member;
using values::toText;

namespace {

constexpr const char* kBusy = "updateUser";
constexpr double kPictureWidthPx = 350;  // the uploaded avatar picture's width

// Hands out a copy, with an empty object in place of anything that is not one. Changes to it take
// effect only once the caller writes it back with setProp.
Value storedProfile() {
    Value p = app().getProp("profile");
    return p.is_object() ? p : Value::object();
}

// An absent key compares unequal to both true and false. The callers use that: "== true" needs the
// setting to be switched on, "!= false" holds until it is switched off.
const Value& accountSetting(const char* key) { return member(member(app().settings, "account"), key); }

// The closing reply of an upload says it was stored: status 1 and, when the
// body is a JSON record with a result, the result "ok".
bool uploadStored(const CommandReply& reply) {
    if (!reply.isOk()) return false;
    // Parsed with exceptions turned off, so a body that is not JSON becomes a discarded value and
    // counts as having no result. With an accepted reply an empty body passes as stored, and
    // {"result":"error"} does not.
    const Value body = Value::parse(reply.data, nullptr, false);
    if (!body.is_object() || !body.contains("result")) return true;
    return body["result"] == "ok";
}

// build fills the fields from the properties and remembers the original e-mail and name. Picture
// and country are stored as soon as they are chosen, while text fields wait for save, which sends
// e-mail and name only when one of them differs from its original. The stash holds the visible
// fields and is hidden under the picker and during the request.
class ProfileOverlay : public AccountScreen {
public:
    ProfileOverlay() : AccountScreen(&CustUI::profileCreate, &CustUI::profileShow, &CustUI::profileHide) {}

protected:
    void build(const SceneEvent&) override {
        App& a = app();
        const display::ContentArea& area = display::contentArea();
        PanelOptions po;
        po.type = "pause";
        po.height = area.height - 100;
        panel_ = a.ui->newPanel(view(), t("Update Profile"), panelStyle(), po);
        if (!panel_.container) return;
        display::Container& box = *panel_.container;
        const double W = box.width(), H = box.height();
        native::ScrollViewOptions so;
        so.left = -W / 2;
        so.top = -H / 2;
        so.width = W;
        so.height = H;
        so.horizontalScrollDisabled = true;
        so.background = std::nullopt;
        scroll_ = native::createScrollView(&box, so);
        display::Group& content = *scroll_->content();
        // Leaves a margin of 15 on both sides. Inside the scroll content positions count from the
        // upper left corner, unlike in the panel, where they count from the centre.
        const double R = W - 30, left = 15;

        const Value profile = storedProfile();
        const std::string userId = toText(a.getProp("quendle.id"));
        const std::string email = toText(a.getProp("account.email"));
        const std::string accountName = toText(a.getProp("quendle.name"));
        // save compares against these to decide whether the server has to be asked at all.
        origEmail_ = email;
        origName_ = accountName;

        // The avatar: a tap changes the picture.
        auto avatar = accountdisplay::getAvatarBox(userId, toText(member(profile, "imgpath")),
                                                   toText(member(profile, "img")), 75);
        // 37.5 is half of the 75 wide avatar, because objects are placed by their centre; its left
        // and upper edges end up at 15.
        avatar->x = left + 37.5;
        avatar->y = 15 + 37.5;
        content.insert(avatar);
        // A strip 18 high along the avatar's lower edge: centred at 28.5 it covers 19.5 to 37.5,
        // the avatar's own bottom.
        auto strip = avatar->addRect(0, 37.5 - 9, 75, 18);
        strip->setFillColor(0, 0, 0);
        strip->alpha = 0.6;
        auto update = avatar->addText(
            {.text = t("Update"), .y = 37.5 - 9, .font = toText(styleAt({"input", "b1", "tx", "font"})), .fontSize = 8});
        update->setFillColor(1, 1, 1);
        avatar->addTapListener([this](const engine::input::TapEvent&) {
            changePicture();
            return true;
        });
        avatarPhoto_ = avatar->photo;

        // Names and e-mail right of the avatar.
        ui::ModuleTextField& tf = ui::moduleTextField();
        tf.app = &a;
        const ui::InputStyle input = inputStyle();
        // The fields take what is left beside the avatar. With W at 300, R is 270, the avatar
        // covers 15 to 90, fx is 100 and fw 185, so the fields end at 285, in line with the right
        // margin.
        const double fx = left + 75 + 10, fw = left + R - fx;
        // Each field made here joins the stash, which is what hides and restores them as a group.
        auto field = [&](display::Group& g, double x, double y, double w, const std::string& text,
                         const std::string& placeholder) {
            auto made = tf.newTextField(g, x, y, w, 30, input, fieldOptions(t(placeholder), text));
            stash_.add(made.field);
            return made;
        };
        double y = 15 + 15;
        nameField_ = field(content, fx + fw / 2, y, fw, accountName, "Quendle Name").field;
        // The player's own name takes the account name's place on the form. The account-name field
        // still exists, because save reads its text and sends it with the e-mail address.
        if (accountSetting("myname") == true) {
            // The stash must be emptied here, before the next field is made: it holds just the
            // account-name field at this point, and the fields added from now on are the visible
            // ones.
            stash_ = FieldStash();  // the account-name field stays out of sight
            nameField_->x += 2000;
            const Value own = a.getProp("myname");
            myNameField_ =
                field(content, fx + fw / 2, y, fw, own.is_null() ? accountName : toText(own), "Your Name").field;
        }
        // Without a connected address there is no e-mail field, and save takes its missing pointer
        // as the sign that nothing goes to the server.
        if (!email.empty()) {
            emailField_ = field(content, fx + fw / 2, y += 40, fw, email, "Email Address").field;
        }
        // The avatar's lower edge, 90. The e-mail field, centred at 70, ends at 85, so the avatar
        // is the lower of the two.
        double bottom = 15 + 75;

        // Location rows.
        if (!email.empty() && accountSetting("location") == true) {
            // The rows are centred at 115, 155 and 195, and bottom then becomes 210, the lower
            // edge of the country row.
            double ry = bottom + 25;
            cityField_ = field(content, left + R / 2, ry, R, toText(member(profile, "city")), "City").field;
            stateField_ = field(content, left + R / 2, ry += 40, R, toText(member(profile, "state")), "State").field;
            loadCountries(toText(member(profile, "country")));
            // This field is wanted for its frame only: the field itself is moved out of sight, a
            // plain text shows the country, and a tap on the frame's background opens the picker.
            auto made = tf.newTextField(content, left + R / 2, ry += 40, R, 30, input, fieldOptions(t("Country")));
            made.field->x += 2000;
            countryText_ = content.addText({.text = countryShown_, .font = input.tx.font, .fontSize = input.tx.size});
            countryText_->anchorX = 0;
            countryText_->x = left + 8;
            countryText_->y = ry;
            countryText_->setFillColor(AppUtils::getClr(input.tx.color));
            countryText_->name = "country";
            if (auto bk = made.frame->bk.lock()) {
                bk->addTapListener([this](const engine::input::TapEvent&) {
                    openPicker();
                    return true;
                });
            }
            auto flag = content.addRect(left + R - 15 - 4, ry, 25, 25);
            flag->setFillColor(1, 1, 1, 0);
            flag->name = "flag";
            flag_ = PhotoRect::of(flag);
            after(100, [this] { fillFlag(); });
            bottom = ry + 15;
        }

        // Buttons.
        const ButtonStyle b1 = buttonStyle("b1");
        ButtonOptions o;
        o.w = R;
        o.x = left + R / 2;
        // Half the button is added because y is its centre. With the location rows and the
        // fallback height of 35 this is 210 + 10 + 17.5 = 237.5.
        double buttonY = bottom + 10 + b1.height.value_or(35) / 2;
        o.y = buttonY;
        o.onTap = [this](const engine::input::TapEvent&) {
            save();
            return true;
        };
        a.ui->newButton(content, t("Update / Save"), b1, o).object->name = "save";
        const ButtonStyle b2 = buttonStyle("b2");
        buttonY += b1.height.value_or(35) / 2 + 5 + b2.height.value_or(35) / 2;
        // The options object is used again for the second button; width and x stay, so y and onTap
        // have to be set before newButton is called.
        o.y = buttonY;
        o.onTap = [](const engine::input::TapEvent&) {
            app().showOverlay(kOverlayAccountConnectEmail);
            return true;
        };
        a.ui->newButton(content, t("Connect different account"), b2, o).object->name = "connectOther";
        // The content is never lower than the view itself, and on small panels it grows to 15
        // below the last button.
        scroll_->setContentSize(W, std::max(H, buttonY + b2.height.value_or(35) / 2 + 15));
    }

private:
    static std::string textOf(const std::shared_ptr<ui::StyledTextField>& f) { return f ? f->text() : std::string(); }

    // Fills names_ and codes_ in step, one entry each per country, so an index into one fits the
    // other. An empty code shows the first country; an unknown one is shown as the code itself.
    void loadCountries(const std::string& code) {
        const Value list = app().loadTable("qd/countries.json");
        names_.clear();
        codes_.clear();
        if (list.is_array()) {
            for (const Value& c : list) {
                names_.push_back(toText(member(c, "name")));
                codes_.push_back(toText(member(c, "code")));
            }
        }
        // countryIndex_ counts from 1, as the picker wheel does, so each access to the lists
        // subtracts 1.
        countryIndex_ = 1;
        countryShown_ = names_.empty() ? code : names_.front();
        if (code.empty()) return;
        countryShown_ = code;
        // The loop runs to the end of the list, so with a repeated code the last entry counts.
        for (std::size_t i = 0; i < codes_.size(); ++i) {
            if (codes_[i] == code) {
                countryIndex_ = static_cast<int>(i) + 1;
                countryShown_ = names_[i];
            }
        }
    }

    void fillFlag() {
        // Covers the empty country list as well: the index is then 1 while the size is 0.
        if (countryIndex_ < 1 || countryIndex_ > static_cast<int>(codes_.size())) return;
        accountdisplay::setFlagImage(flag_, codes_[countryIndex_ - 1]);
    }

    // ---- country picker ----
    void openPicker() {
        stash_.hide();
        // The picker is built once and shown again afterwards, so the wheel keeps the position it
        // was left in, even after a cancel.
        if (picker_) {
            picker_->visible = true;
            return;
        }
        native::setKeyboardFocus(nullptr);
        display::Container& box = *panel_.container;
        const double W = box.width(), H = box.height();
        picker_ = box.addContainer(W, H);
        picker_->name = "countryPicker";
        auto layer = picker_->addRect(0, 0, W, H);
        layer->setFillColor(0.9, 0.9, 0.9);
        // Returning true marks taps and touches as handled, which keeps them from the form
        // underneath the layer.
        layer->addTapListener([](const engine::input::TapEvent&) { return true; });
        layer->addTouchListener([](const engine::input::TouchEvent&) { return true; });
        // The layer is light whatever the panel's colours, so its texts are dark.
        const PanelStyle p1 = panelStyle();
        addCentredText(*picker_, t("Country"), p1.tx, 0, -H / 2 + 12, 0, Value("333333"));
        native::PickerWheelOptions wo;
        wo.left = -W / 2 + 10;
        wo.top = -H / 2 + 45;
        wo.width = W - 20;
        wo.font = p1.tx.font;
        wo.fontSize = 16;
        // Takes the index counted from 1 directly, so the wheel opens on the stored country.
        wo.columns = {native::PickerColumn{.labels = names_, .startIndex = countryIndex_}};
        wheel_ = native::createPickerWheel(picker_.get(), wo);
        ButtonStyle b1 = buttonStyle("b1");
        b1.color = "555555";
        b1.opacity = 1;
        ButtonOptions o;
        o.w = 120;
        // Starts below the wheel's full height, rows times row height, then adds a gap of 15 and
        // half the button.
        o.y = wo.top + wo.rowHeight * wo.visibleRows + 15 + b1.height.value_or(35) / 2;
        // With a width of 120 the buttons centred at -65 and 65 cover -125 to -5 and 5 to 125,
        // leaving 10 between them.
        o.x = -65;
        o.onTap = [this](const engine::input::TapEvent&) {
            closePicker();
            return true;
        };
        app().ui->newButton(*picker_, t("Cancel"), b1, o).object->name = "pickerCancel";
        o.x = 65;
        o.onTap = [this](const engine::input::TapEvent&) {
            pickCountry();
            return true;
        };
        app().ui->newButton(*picker_, t("Save"), b1, o).object->name = "pickerSave";
    }

    // Both ways out of the picker pass through here, so the fields hidden by openPicker come back
    // after a choice and after a cancel.
    void closePicker() {
        if (picker_) picker_->visible = false;
        stash_.restore();
    }

    void pickCountry() {
        // Without a wheel the index is 0, which fails the range check, so the picker closes with
        // nothing changed.
        const int index = wheel_ ? wheel_->selectedIndex(1) : 0;
        if (index >= 1 && index <= static_cast<int>(codes_.size())) {
            const std::string code = codes_[index - 1];
            if (countryText_) countryText_->setText(names_[index - 1]);
            Value profile = storedProfile();
            // Compared before the profile is overwritten on the next step; the other way round the
            // server would never hear of a change.
            if (toText(member(profile, "country")) != code) acc().setProp("country", code);
            profile["country"] = code;
            app().setProp("profile", profile);
            // Has to be set before fillFlag, which finds the flag's code through this index.
            countryIndex_ = index;
            fillFlag();
        }
        closePicker();
    }

    // ---- picture ----
    void changePicture() {
        const std::string userId = toText(app().getProp("quendle.id"));
        // Without a user id there is nothing to name the file after, so the tap has no effect.
        if (userId.empty()) return;
        // The id comes from the server and names the uploaded file.
        if (!safeRemotePart(userId, true)) return;
        const auto seconds = static_cast<long long>(std::floor(engine::time::wallSeconds()));
        // The second in the name gives a later picture a different file name: user 42 at second
        // 1000 gets usr-42-1000.jpg.
        const std::string fileName = "usr-" + userId + "-" + std::to_string(seconds) + ".jpg";
        const std::string path = "usr/" + fileName;
        UploadOptions options;
        options.temp = false;
        options.imgSizePx = kPictureWidthPx;
        options.extra = {{"path", path}, {"baseDir", "caches"}};
        // Held weakly, and without this, because the upload can outlast the editor. The callback
        // neither keeps the avatar alive nor reaches into a destroyed overlay.
        std::weak_ptr<PhotoRect> photo = avatarPhoto_;
        options.func = [photo, userId, path](const UploadOptions&, const CommandReply& reply) {
            pictureUploaded(photo, userId, path, reply);
        };
        uihelper::pickPhotoAndUpload(engine::storage::Folder::Caches, std::string("usr"), fileName, std::move(options));
    }

    // Static because it may run after the editor has gone; all it needs arrives as arguments.
    static void pictureUploaded(const std::weak_ptr<PhotoRect>& photo, const std::string& userId,
                                const std::string& path, const CommandReply& reply) {
        auto rect = photo.lock();
        // Both the photo object and the rectangle it draws into must still exist before the screen
        // is touched.
        const bool onScreen = rect && rect->rect.lock();
        // A failed upload leaves the stored profile and the server's properties as they were, so
        // the old picture stays in use.
        if (!uploadStored(reply)) {
            if (onScreen) showMessage(appName(), t("Your picture could not be uploaded. Please try again."), t("Ok"));
            return;
        }
        // Read afresh and not taken from before the upload, so a country or city saved in the
        // meantime is kept.
        Value profile = storedProfile();
        profile["imgpath"] = "usr";
        profile["img"] = path;
        app().setProp("profile", profile);
        // The server's copy follows the stored one even when the editor has gone.
        acc().setProp("imgpath", "usr");
        acc().setProp("img", path);
        if (onScreen) accountdisplay::setAvatarImage(rect, userId, "usr", path);
    }

    // ---- save ----
    void save() {
        App& a = app();
        // Location comes first, and so it is stored even when one of the checks below ends the
        // save early. The fields exist only with a connected address and the location setting on.
        if (cityField_) {
            Value profile = storedProfile();
            const std::string city = textOf(cityField_), state = textOf(stateField_);
            // Measured against the stored profile before it is overwritten, so only values that
            // changed are sent.
            if (city != toText(member(profile, "city"))) acc().setProp("city", city);
            if (state != toText(member(profile, "state"))) acc().setProp("state", state);
            profile["city"] = city;
            profile["state"] = state;
            a.setProp("profile", profile);
        }
        // Only a setting of false lets a user without a connected address continue; an absent one
        // still leads to the offer to connect.
        if (origEmail_.empty() && accountSetting("profileConnectRequried") != false) {
            AlertOptionList buttons(2);
            buttons[0].t = t("No Thanks");
            buttons[1].t = t("Connect My Account");
            buttons[1].func = [](const engine::input::TapEvent*, const AlertOption&) {
                app().showOverlay(kOverlayAccountConnectEmail);
            };
            buttons[1].main = true;
            AlertOptions options;
            // The alert is given the field handles, so it can hide the fields while it is up.
            options.hide = stash_.handles();
            a.showAlert(appName(), t("To update your quendle username, connect your account."), buttons, options);
            return;
        }
        if (accountSetting("myname") == true && myNameField_) {
            const std::string own = textOf(myNameField_);
            // The length check applies to a changed name only, so a short name that is already
            // stored does not block saving the rest.
            if (own != toText(a.getProp("myname"))) {
                if (charCount(own) < 2) {
                    showMessage(appName(), t("Please enter your player name in the player name field."), t("Ok Thanks"),
                                stash_.handles());
                    return;
                }
                a.setProp("myname", own);
            }
        }
        // With no address connected the account has nothing to update, and what was stored above
        // is all there is to save.
        if (!emailField_) {
            a.ui->closePanel();
            return;
        }
        const std::string email = textOf(emailField_), name = textOf(nameField_);
        // Nothing differs from what build loaded, so the panel closes without a request.
        if (email == origEmail_ && name == origName_) {
            a.ui->closePanel();
            return;
        }
        if (email.empty() || !validEmail(email)) {
            showNative(appName(), t("Please enter a valid email address"));
            return;
        }
        if (name.empty()) {
            showNative(appName(), t("Please enter your quendle username."));
            return;
        }
        // From here the request is under way; the callback below undoes both the hiding and the
        // indicator when the update fails.
        stash_.hide();
        activity().show(kBusy);
        auto life = this->life();
        // E-mail and name always go together, even when only one of them was changed.
        acc().doConnectAccount({{"email", email}, {"name", name}}, [this, life](bool ok, const std::string& why) {
            activity().clear(std::string(kBusy));
            // The indicator is cleared above this check, because it has to go away even if the
            // editor was closed before the answer came.
            if (!life.lock()) return;
            if (ok) {
                app().ui->closePanel();
                return;
            }
            stash_.restore();
            showMessage(appName(), t("Unable to update: ") + why, t("Ok"), stash_.handles());
        });
    }

    PanelBody panel_;
    std::shared_ptr<native::ScrollView> scroll_;
    // A pointer stays empty when build left its field out; save goes by that for the e-mail, city
    // and own-name fields, and textOf reads an empty pointer as empty text.
    std::shared_ptr<ui::StyledTextField> nameField_, myNameField_, emailField_, cityField_, stateField_;
    std::shared_ptr<display::Text> countryText_;
    std::shared_ptr<PhotoRect> avatarPhoto_, flag_;
    std::shared_ptr<display::Container> picker_;
    std::shared_ptr<native::PickerWheel> wheel_;
    // Parallel lists: entry i of one belongs to entry i of the other.
    std::vector<std::string> names_, codes_;
    int countryIndex_ = 1;
    std::string countryShown_;
    std::string origEmail_, origName_;
    FieldStash stash_;
};

}  // namespace

void registerOverlayProfile() {
    ui::registerIfFree(kOverlayProfile, [] { return std::make_unique<ProfileOverlay>(); });
}

}  // namespace qd::accountscreens
