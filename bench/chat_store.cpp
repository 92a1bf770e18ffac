// Cost of the direct chat store with a long history: 100,000 stored messages
// with 200 people.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/host/test_host.h"
#include "engine/storage/database.h"
#include "engine/storage/files.h"
#include "qd/app.h"
#include "qd/chat/chat.h"
#include "qd/debuglog.h"
#include "qd/servercomms.h"

namespace {

namespace storage = engine::storage;

constexpr int kMessages = 100000;
constexpr int kPeople = 200;

std::string person(int i) { return "user-" + std::to_string(i % kPeople); }

// Fills the store with kMessages rows in one transaction (the module's own
// insert opens the file per row, which is what the store benchmark measures).
void fill(const std::string& path) {
    auto db = storage::Database::open(path);
    db->exec("BEGIN");
    auto st = db->prepare("INSERT INTO msgs (chattingwith, us, msg, added, unread) VALUES (?1, ?2, ?3, ?4, 0)");
    for (int i = 0; i < kMessages; ++i) {
        st.reset();
        st.bind(1, person(i));
        st.bind(2, i % 2);
        st.bind(3, "message number " + std::to_string(i) + ", of a usual length for a chat line");
        st.bind(4, 1700000000 + i);
        st.run();
    }
    st.finalize();
    db->exec("COMMIT");
}

struct Fixture {
    engine::host::TestHost host;
    Fixture() {
        storage::removeFile(qd::Chat::kDatabase, storage::Folder::Documents);
        qd::resetApp();
        qd::app().debuglog->setConsole([](const std::string&) {});
        fill(qd::chat().databasePath());
        qd::chat().chatcallback = [](const std::string& m, int, std::int64_t) { benchmark::DoNotOptimize(m.size()); };
    }
    ~Fixture() { qd::resetApp(); }
};

// Opening one conversation: its last 100 messages shown, all of them marked read.
void BM_OpenConversationOf100000(benchmark::State& state) {
    Fixture f;
    int i = 0;
    for (auto _ : state) {
        qd::chat().start(person(i++));
        qd::chat().stop();
    }
}
BENCHMARK(BM_OpenConversationOf100000)->Unit(benchmark::kMillisecond);

// Storing one received message (a push for a closed conversation).
void BM_StoreReceivedMessageWith100000(benchmark::State& state) {
    Fixture f;
    int i = 0;
    for (auto _ : state) {
        const int n = i++;
        qd::chat().addmsg(person(n), 0, "a new message", 1, 1800000000 + n);
    }
}
BENCHMARK(BM_StoreReceivedMessageWith100000)->Unit(benchmark::kMillisecond);

// File size by stored messages: bytes per message stay the same as it grows.
void BM_FileBytesPerMessage(benchmark::State& state) {
    for (auto _ : state) {
        storage::removeFile(qd::Chat::kDatabase, storage::Folder::Documents);
        engine::host::TestHost host;
        qd::resetApp();
        const std::string path = qd::chat().databasePath();
        auto db = storage::Database::open(path);
        auto st = db->prepare("INSERT INTO msgs (chattingwith, us, msg, added, unread) VALUES (?1, 0, ?2, ?3, 0)");
        db->exec("BEGIN");
        for (int i = 0; i < state.range(0); ++i) {
            st.reset();
            st.bind(1, person(i));
            st.bind(2, "message number " + std::to_string(i) + ", of a usual length for a chat line");
            st.bind(3, 1700000000 + i);
            st.run();
        }
        db->exec("COMMIT");
        st.finalize();
        db->close();
        state.counters["bytes_per_message"] = static_cast<double>(storage::fileSize(path).value_or(0)) /
                                              static_cast<double>(state.range(0));
        qd::resetApp();
    }
}
BENCHMARK(BM_FileBytesPerMessage)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
