// Remote-controller input as the app maps it: key names and stick values from
// a controller or keyboard, and the stored profile code, through the profiles.
#include <cstring>

#include "app/main-ui.h"
#include "app/remoteProfiles.h"
#include "fuzz_support.h"
#include "qd/app.h"

// Lines of the input: the first is the profile code; then "a <axis> <value>"
// is a stick event and anything else a key name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    brevola::resetShell();
    qd::resetApp();
    brevola::Shell& shell = brevola::shell();
    const auto input = fuzzsupport::text(data, size);
    std::size_t start = 0;
    bool first = true;
    brevola::Shell::AxisTrack track;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string line(input.substr(start, end - start));
        start = end + 1;
        if (first) {
            first = false;
            shell.setRemoteType(line, false);
            brevola::findRemoteProfile(line);
            continue;
        }
        if (line.size() > 2 && line[0] == 'a' && line[1] == ' ') {
            engine::input::AxisEvent e;
            char* rest = nullptr;
            e.axis = static_cast<int>(std::strtol(line.c_str() + 2, &rest, 10));
            e.value = rest ? std::strtod(rest, nullptr) : 0;
            shell.checkAxis(e, track);
        } else {
            const std::string logical = shell.getKeyName(line);
            brevola::remoteActionCaption(logical);
        }
    }
    return 0;
}
