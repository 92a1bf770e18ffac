#pragma once
// Several named pages inside one overlay panel, switched without leaving it.
//
// A page is a container plus the display objects listed with it. Native text
// fields draw above the canvas and ignore their container's clipping, so a
// page is switched by moving its container (out of sight to the right when
// hidden) and by setting the visibility of every listed object. A page's y is
// never changed.
//
//     auto pages = qd::uifunc::innerpanel::create();
//     auto login = pages.create(loginGroup, "login");
//     login->add(emailField);
//     pages.show("login");

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/display.h"

namespace qd::uifunc::innerpanel {

class InnerPage {
public:
    InnerPage(std::string name, const std::shared_ptr<engine::display::Group>& container)
        : name_(std::move(name)), container_(container) {}

    const std::string& name() const { return name_; }
    std::shared_ptr<engine::display::Group> container() const { return container_.lock(); }
    // The listed objects still on the display, in the order they were added.
    std::vector<engine::display::Handle> objects() const;

    // Lists an object with the page; its visibility is left as it is until the
    // page is next shown or hidden.
    void add(const engine::display::Handle& object);
    // The container at the screen's horizontal centre, every listed object visible.
    void show();
    // The container 1000 to the right of the centre, every listed object invisible.
    void hide();

private:
    void place(double x, bool visible);
    std::string name_;
    // The page's objects belong to their parents; the page only points at them.
    engine::display::WeakHandle<engine::display::Group> container_;
    std::vector<engine::display::WeakHandle<engine::display::DisplayObject>> objects_;
};

// The pages of one panel, in the order they were made.
class PageSet {
public:
    // Makes a page, appends it to the set and returns it.
    std::shared_ptr<InnerPage> create(const std::shared_ptr<engine::display::Group>& container, std::string name);
    // Shows every page named exactly `name` and hides every other one
    // (all of them when no page has the name).
    void show(std::string_view name);
    void hide();

    const std::vector<std::shared_ptr<InnerPage>>& pages() const { return pages_; }

private:
    std::vector<std::shared_ptr<InnerPage>> pages_;
};

// A new, empty page set.
PageSet create();

}  // namespace qd::uifunc::innerpanel
