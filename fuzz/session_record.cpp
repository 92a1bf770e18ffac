// The session record as the history and the continuation read it from a
// session file: JSON, then the record; a record read is written back with the
// keys it came with, gets a file name that stays in its folder, and sums up.
#include <cstdlib>

#include "app/editSessionRecord.h"
#include "app/sceneEditSession.h"
#include "engine/codec/json.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzzsupport::text(data, size);
    brevola::parseClipTags(input);
    const auto json = engine::codec::parseJson(input);
    if (!json) return 0;
    const auto record = brevola::sessionFromJson(*json);
    if (!record) return 0;
    const std::string written = brevola::sessionJsonText(*record);
    const auto reread = engine::codec::parseJson(written);
    if (!reread) std::abort();
    const auto again = brevola::sessionFromJson(*reread);
    if (!again || brevola::sessionJsonText(*again) != written) std::abort();
    const std::string name = brevola::getSessionFileName(*record);
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) std::abort();
    brevola::EditScreen::summarize(*record);
    if (record->ctags) brevola::parseClipTags(*record->ctags);
    return 0;
}
