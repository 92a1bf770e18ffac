#include "engine/storage/writer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/errors.h"
#include "engine/storage/files.h"

namespace engine::storage {

namespace {

// One piece of work: a write, or (without `make`) a removal.
struct Piece {
    std::string path;
    MakeBytes make;
    std::uint64_t number = 0;
};

struct Writer {
    std::mutex mutex;
    std::condition_variable work;  // a piece was queued
    std::condition_variable ran;   // a piece has run
    std::deque<Piece> queue;       // in the order asked for
    std::uint64_t asked = 0;       // number of the last piece asked for
    std::uint64_t finished = 0;    // number of the last piece that ran (pieces run in number order)
    bool threaded = false;
    bool started = false;
    std::vector<std::string> failures;  // told on the event thread (the log is not the writer's)
};

// Never destroyed: the thread waits on it until the process ends.
Writer& writer() {
    static Writer* w = new Writer;
    return *w;
}

// Runs a piece; the path of a write that failed, or nothing.
std::optional<std::string> run(const Piece& piece) {
    if (!piece.make) {
        removeFile(piece.path);
        return std::nullopt;
    }
    std::optional<std::string> bytes;
    try {
        bytes = piece.make();
    } catch (...) {
        return piece.path;
    }
    if (bytes && !writeFileAtomic(piece.path, *bytes)) return piece.path;
    return std::nullopt;
}

void loop(Writer& w) {
    std::unique_lock lock(w.mutex);
    while (true) {
        w.work.wait(lock, [&w] { return !w.queue.empty(); });
        Piece piece = std::move(w.queue.front());
        w.queue.pop_front();
        lock.unlock();
        std::optional<std::string> failed = run(piece);
        const std::uint64_t number = piece.number;
        piece = Piece{};  // what `make` owns goes here, off the event thread
        lock.lock();
        if (failed) w.failures.push_back(std::move(*failed));
        if (number > w.finished) w.finished = number;
        w.ran.notify_all();
    }
}

// The failures seen since the last call, to the log (event thread).
void tellFailures(Writer& w, std::unique_lock<std::mutex>& lock) {
    if (w.failures.empty()) return;
    std::vector<std::string> failed = std::exchange(w.failures, {});
    lock.unlock();
    for (const auto& path : failed) log("storage: a background write of " + path + " failed; the old file stays");
    lock.lock();
}

bool waitFor(Writer& w, std::unique_lock<std::mutex>& lock, std::uint64_t number, double timeoutMs) {
    const auto limit = std::chrono::duration<double, std::milli>(timeoutMs < 0 ? 0 : timeoutMs);
    return w.ran.wait_for(lock, limit, [&w, number] { return w.finished >= number; });
}

void ask(std::string path, MakeBytes make, std::unique_lock<std::mutex>& lock) {
    Writer& w = writer();
    // Only the newest write of a path counts; a removal also ends the writes before it.
    for (auto it = w.queue.begin(); it != w.queue.end();) {
        it = it->path == path && it->make ? w.queue.erase(it) : it + 1;
    }
    Piece piece{std::move(path), std::move(make), ++w.asked};
    if (!w.threaded) {
        lock.unlock();
        std::optional<std::string> failed = run(piece);
        lock.lock();
        w.finished = piece.number;
        if (failed) log("storage: the write of " + *failed + " failed; the old file stays");
        return;
    }
    if (!w.started) {
        w.started = true;
        std::thread([&w] { loop(w); }).detach();
    }
    w.queue.push_back(std::move(piece));
    w.work.notify_one();
}

}  // namespace

void writeInBackground(const std::string& path, MakeBytes make) {
    if (!make) return;
    Writer& w = writer();
    std::unique_lock lock(w.mutex);
    tellFailures(w, lock);
    ask(path, std::move(make), lock);
}

bool removeAfterWrites(const std::string& path, double timeoutMs) {
    Writer& w = writer();
    std::unique_lock lock(w.mutex);
    ask(path, nullptr, lock);
    const bool done = waitFor(w, lock, w.asked, timeoutMs);
    tellFailures(w, lock);
    return done;
}

bool finishWrites(double timeoutMs) {
    Writer& w = writer();
    std::unique_lock lock(w.mutex);
    const bool done = waitFor(w, lock, w.asked, timeoutMs);
    tellFailures(w, lock);
    return done;
}

void setWriterThread(bool on) {
    Writer& w = writer();
    if (on == w.threaded) return;
    // The pieces already asked for run first, where they were going to run.
    finishWrites();
    std::lock_guard lock(w.mutex);
    w.threaded = on;
}

}  // namespace engine::storage
