// Files written off the event thread: the writer's thread takes the work, the
// newest write of a path wins over one still waiting, a removal is never
// undone by an earlier write, failures reach the log on the event thread;
// with the test backend the work runs at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/errors.h"
#include "engine/storage/files.h"
#include "engine/storage/writer.h"

using namespace engine::storage;

namespace {

// An upper bound for waits between threads: long enough for a slow machine, yet a broken hand-over
// ends in a failed check and not in a hang.
constexpr auto kPatience = std::chrono::seconds(10);

class BackgroundWrites : public ::testing::Test {
protected:
    std::vector<std::string> logged;
    void SetUp() override {
        installBackend(true);
        // The sink keeps a pointer to this fixture, so TearDown has to replace it before the
        // fixture is gone.
        engine::setLogSink([this](const std::string& line) { logged.push_back(line); });
    }
    void TearDown() override {
        // The writer's thread is switched off before the folders are emptied, so it is not writing
        // into them during the reset, and before the log sink goes.
        setWriterThread(false);
        resetBackend();
        engine::setLogSink({});
    }
    static std::string path(const char* name) { return *pathFor(name, Folder::Documents); }
};

// Holds the writer's thread inside a piece until released.
struct Gate {
    std::promise<void> entered, open;
    // Relies on the order of declaration: open is constructed before this member asks it for its
    // future.
    std::shared_future<void> opened = open.get_future().share();
    // The closure points to the gate, so the gate must outlive the piece. One gate serves one
    // piece and one run, because a promise can be set only once; a second run would throw.
    MakeBytes piece(std::string bytes) {
        return [this, bytes]() -> std::optional<std::string> {
            entered.set_value();
            opened.wait_for(kPatience);
            return bytes;
        };
    }
    // May be called once per gate, since a promise hands out its future only once.
    bool waitEntered() { return entered.get_future().wait_for(kPatience) == std::future_status::ready; }
};

TEST_F(BackgroundWrites, TheThreadWritesAndOnlyTheNewestWaitingWriteOfAPathRuns) {
    setWriterThread(true);
    const std::string a = path("a.json"), b = path("b.json");
    Gate gate;
    std::atomic<int> made{0};
    std::atomic<bool> offThread{false};
    const auto caller = std::this_thread::get_id();
    writeInBackground(a, gate.piece("first"));
    // Waiting until the first piece is running matters: were it still queued, the next write of
    // the same path would replace it and the count below would be different.
    ASSERT_TRUE(gate.waitEntered());
    auto piece = [&](const char* bytes) {
        return [&made, &offThread, caller, bytes]() -> std::optional<std::string> {
            ++made;
            offThread = std::this_thread::get_id() != caller;
            return std::string(bytes);
        };
    };
    writeInBackground(a, piece("second"));
    writeInBackground(b, piece("other"));
    writeInBackground(a, piece("third"));
    // With no time to wait, finishWrites only reports whether work is left; the queue itself is
    // untouched.
    EXPECT_FALSE(finishWrites(0)) << "the first write is still under way";
    gate.open.set_value();
    EXPECT_TRUE(finishWrites());
    EXPECT_EQ(readFile(a), "third");
    EXPECT_EQ(readFile(b), "other");
    // Counted are "other" and "third". The gate's piece does not count itself, and "second" was
    // replaced while waiting, before its bytes were asked for.
    EXPECT_EQ(made, 2) << "\"second\" was dropped unmade";
    EXPECT_TRUE(offThread);
}

TEST_F(BackgroundWrites, ARemovalIsNotUndoneByTheWritesBeforeIt) {
    setWriterThread(true);
    const std::string a = path("progress.json");
    Gate gate;
    writeInBackground(a, gate.piece("under way"));
    ASSERT_TRUE(gate.waitEntered());
    writeInBackground(a, [] { return std::optional<std::string>("waiting"); });
    // False means only that the removal has not happened yet. It stays in the queue, replaces the
    // waiting write and runs after the one under way, so the file is gone once finishWrites
    // returns.
    EXPECT_FALSE(removeAfterWrites(a, 0)) << "the write under way comes first";
    gate.open.set_value();
    EXPECT_TRUE(finishWrites());
    EXPECT_FALSE(exists(a));
    writeInBackground(a, [] { return std::optional<std::string>("new session"); });
    EXPECT_TRUE(removeAfterWrites(a));
    EXPECT_FALSE(exists(a));
}

TEST_F(BackgroundWrites, AFailedWriteKeepsTheOldFileAndIsLoggedOnTheEventThread) {
    const std::string a = path("kept.json");
    ASSERT_TRUE(writeFileAtomic(a, "old"));
    // Both ways of running must treat an exception from the piece alike: file kept, one line
    // logged.
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "thread" : "at once");
        setWriterThread(threaded);
        logged.clear();
        writeInBackground(a, []() -> std::optional<std::string> { throw std::runtime_error("no record"); });
        // The log line must have arrived once this returns, because logged is read next without a
        // lock.
        EXPECT_TRUE(finishWrites());
        EXPECT_EQ(readFile(a), "old");
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("kept.json"), std::string::npos) << logged[0];
    }
}

TEST_F(BackgroundWrites, WithTheTestBackendTheFileIsThereWhenTheCallReturns) {
    const std::string a = path("now.json");
    writeInBackground(a, [] { return std::optional<std::string>("at once"); });
    EXPECT_EQ(readFile(a), "at once");
    // An empty optional cancels the write; it does not empty or remove the file.
    writeInBackground(a, [] { return std::optional<std::string>(); });  // nothing to write
    EXPECT_EQ(readFile(a), "at once");
    EXPECT_TRUE(removeAfterWrites(a, 0));
    EXPECT_FALSE(exists(a));
}

}  // namespace
