/*
 * Drives a coroutine from start to destruction. start takes over the frame and makes the first
 * step; resume queues an event and steps unless the worker is already running, and the awaiter
 * takes the event off the queue. An exception reaches fail through the promise, which marks the
 * end, and step then frees the frame.
 */
#include "qd/coroutines.h"

namespace qd {

void CoroutineTask::promise_type::unhandled_exception() noexcept {
    if (owner) owner->fail(std::current_exception());
}

Coroutine::~Coroutine() {
    if (frame_) frame_.destroy();
}

CoroutineHandle Coroutine::handle() { return CoroutineHandle(weak_from_this()); }

void Coroutine::start(CoroutineTask task, std::shared_ptr<void> keep) {
    // Emptying the task's handle keeps its destructor from destroying the frame taken here.
    frame_ = std::exchange(task.handle_, {});
    frame_.promise().owner = this;
    worker_ = std::move(keep);
    step();
}

void Coroutine::fail(std::exception_ptr error) noexcept {
    failed_ = true;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        errorText_ = e.what();
    } catch (...) {
        errorText_ = "unknown error";
    }
    done_ = true;
}

bool Coroutine::resume(std::any event) {
    if (done_) return false;
    events_.push_back(std::move(event));
    // A resume while it runs (a listener called back at once) waits for the next co_await.
    if (!running_) step();
    return true;
}

void Coroutine::step() {
    if (!frame_ || done_ || running_) return;
    auto self = shared_from_this();  // a listener dropped inside the worker must not end us mid-step
    running_ = true;
    frame_.resume();
    running_ = false;
    if (frame_.done()) done_ = true;
    if (done_) {
        // The frame goes before worker_, whose captures its locals may still use while they are
        // destroyed.
        auto frame = std::exchange(frame_, {});
        events_.clear();
        frame.destroy();
        worker_.reset();
    }
}

std::function<void()> corocallbackVoid(const CoroutineHandle& coroutine) {
    CoroutineRef keep = coroutine.lock();
    return [keep] {
        if (keep) keep->resume(std::any(nlohmann::json()));
    };
}

}  // namespace qd
