#pragma once
// Level files and fixed chapter boxes for the chapter-list and level-trail tests.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/storage/files.h"
#include "qd/app.h"

namespace chaptertest {

using qd::Value;
namespace display = engine::display;
namespace storage = engine::storage;

// "levels/map.json"; a null list removes the file.
inline void writeChapterList(const Value& list) {
    storage::makeDirectory("levels", storage::Folder::ApplicationSupport);
    if (list.is_null()) {
        storage::removeFile("levels/map.json", storage::Folder::ApplicationSupport);
        return;
    }
    ASSERT_TRUE(storage::writeFileAtomic("levels/map.json", storage::Folder::ApplicationSupport, list.dump()));
}

// A chapter list of `count` chapters 1000, 2000, ...
inline Value chapters(int count) {
    Value sets = Value::array();
    for (int i = 1; i <= count; ++i) sets.push_back({{"id", i * 1000}, {"name", "Chapter " + std::to_string(i)}});
    return {{"sets", sets}};
}

// "levels/<chapter>/levels.json" with these level records.
inline void writeLevelSet(int chapter, const Value& levels) {
    const std::string dir = "levels/" + std::to_string(chapter);
    storage::makeDirectory("levels", storage::Folder::ApplicationSupport);
    storage::makeDirectory(dir, storage::Folder::ApplicationSupport);
    ASSERT_TRUE(storage::writeFileAtomic(dir + "/levels.json", storage::Folder::ApplicationSupport,
                                         Value({{"id", chapter}, {"levels", levels}}).dump()));
}

// Chapter boxes of a fixed size from the app's hook; `made` collects them in order.
inline void fixedBoxes(qd::App& a, double w, double h, std::vector<display::Handle>* made = nullptr) {
    a.custui.createChapterBox = [w, h, made](display::Group& group, const Value&, const Value& chapter) {
        auto box = group.addContainer(w, h);
        box->addRect(0, 0, w, h);
        box->fields["levelset"] = chapter.value("id", 0);
        if (made) made->push_back(box);
        return display::Handle(box);
    };
}

}  // namespace chaptertest
