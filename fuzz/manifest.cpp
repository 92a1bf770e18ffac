// The content-sync manifest "sync.json": JSON, then the manifest; every file
// and module name it yields stays inside the user-data folder.
#include <cstdlib>

#include "engine/codec/json.h"
#include "engine/storage/files.h"
#include "fuzz_support.h"
#include "qd/app-sync.h"

namespace {
void mustStayInside(const std::optional<std::string>& name) {
    if (name && !engine::storage::isSafeName(*name)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = engine::codec::parseJson(fuzzsupport::text(data, size));
    if (!json) return 0;
    const auto manifest = qd::SyncManifest::fromJson(*json);
    if (!manifest) return 0;
    for (const auto& f : manifest->files) mustStayInside(qd::AppSync::fileName(f));
    for (const auto& m : manifest->modules) {
        for (const auto& f : m.files) mustStayInside(qd::AppSync::moduleFileName(m, f));
    }
    return 0;
}
