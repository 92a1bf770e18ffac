// The property file and table files as the framework reads them from the data
// folder: the input stands as "globalProperties.json" and as a table file;
// reading never fails hard, a write after it leaves a readable file, and a
// file that is not an object is set aside first.
#include <cstdlib>
#include <fstream>

#include "engine/codec/json.h"
#include "engine/storage/files.h"
#include "fuzz_support.h"
#include "qd/app.h"
#include "qd/globalprops.h"

namespace storage = engine::storage;
using storage::Folder;

namespace {
void stage(const std::string& name, std::string_view bytes) {
    std::ofstream out(*storage::pathFor(name, Folder::ApplicationSupport), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzzsupport::text(data, size);
    stage(qd::kPropertyFile, input);
    stage("table.json", input);
    qd::dropPropertyCache();

    qd::loadTable("table.json", Folder::ApplicationSupport);
    qd::loadTable("table.json");
    const qd::Value& props = qd::getPropertyTable(Folder::ApplicationSupport);
    if (!props.is_object()) std::abort();
    qd::getProperty("SYNCID", Folder::ApplicationSupport);
    if (size % 4 == 0) {
        // A write: the file afterwards holds the cache as JSON.
        qd::setProperty("appRun", 1, Folder::ApplicationSupport);
        const auto text = storage::readFile(qd::kPropertyFile, Folder::ApplicationSupport);
        if (!text || !engine::codec::parseJson(*text)) std::abort();
    }
    qd::dropPropertyCache();
    return 0;
}
