#pragma once
// A recording edit screen entered as the app enters it, for the tests of the
// touch gestures and the remote: what the edit actions appended, in short.
#include <string>
#include <vector>

#include "editSession_session_support.h"

namespace editinput {

using namespace editsession;
using brevola::CutEntry;
using brevola::EditState;
using engine::input::KeyPhase;
using engine::input::TouchPhase;

// An entry in short: its kind, then "/seg", "/h", "/gag", "/take" as it has them.
inline std::string brief(const CutEntry& e) {
    std::string out = e.e.value_or("?");
    if (e.f) out += "/" + *e.f;
    if (e.gag.value_or(false)) out += "/gag";
    if (e.take) out += "/take";
    return out;
}

class RecordingScreen : public ::testing::Test {
protected:
    engine::host::TestHost host;
    ScreenDriver app{host};
    EditScreen* s = nullptr;
    std::size_t mark = 0;  // entries before the step under test

    void SetUp() override { app.prepare(); }
    void TearDown() override { app.finish(); }

    // Enters the screen and starts the session; the controls have come in.
    EditScreen& record() {
        s = &app.enter();
        app.begin(*s);
        host.advance(1500);
        mark = s->currentSession ? s->currentSession->cuts.size() : 0;
        return *s;
    }
    // A fresh entry for the next case of a table.
    void again() {
        app.leave();
        app.prepare();
    }
    // What was appended since `mark` (then moves the mark on).
    std::vector<std::string> appended() {
        std::vector<std::string> out;
        if (!s || !s->currentSession) return out;
        const auto& cuts = s->currentSession->cuts;
        for (std::size_t i = mark; i < cuts.size(); ++i) out.push_back(brief(cuts[i]));
        mark = cuts.size();
        return out;
    }
};

}  // namespace editinput
