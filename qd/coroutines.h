#pragma once
// Coroutine helpers for sequential network code.
//
//   qd::CoroutineTask fetch(qd::CoroutineHandle self, std::string url) {
//       engine::net::get(url, qd::corocallback<engine::net::HttpReply>(self));
//       auto reply = co_await self.wait<engine::net::HttpReply>();
//       ...
//   }
//   qd::run(fetch, url);
//
// `run` starts the worker at once (it runs up to its first `co_await` before
// `run` returns) and hands it its own handle first. A listener made by
// `corocallback` resumes the coroutine with the event it is called with; the
// event is the result of the `co_await`.
//
// An exception inside the worker ends that coroutine quietly: it reaches
// neither the caller of `run` or of the listener, nor the unhandled-error
// listeners. Resuming a coroutine that has ended does nothing. An event that
// arrives while the coroutine is running (a listener called back at once) is
// kept and delivered at its next `co_await`.
//
// Lifetime: the handle a worker receives does not keep its coroutine alive;
// `run`'s result and the listeners do. A suspended coroutine that nothing can
// resume any more is destroyed (its locals' destructors run).

#include <any>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

namespace qd {

class Coroutine;
class CoroutineHandle;

// The return type of a worker.
class CoroutineTask {
public:
    struct promise_type {
        Coroutine* owner = nullptr;
        CoroutineTask get_return_object() {
            return CoroutineTask(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };

    CoroutineTask(CoroutineTask&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    CoroutineTask(const CoroutineTask&) = delete;
    CoroutineTask& operator=(const CoroutineTask&) = delete;
    CoroutineTask& operator=(CoroutineTask&&) = delete;
    ~CoroutineTask() {
        if (handle_) handle_.destroy();
    }

private:
    friend class Coroutine;
    explicit CoroutineTask(std::coroutine_handle<promise_type> h) : handle_(h) {}
    std::coroutine_handle<promise_type> handle_;
};

// One running or ended coroutine.
class Coroutine : public std::enable_shared_from_this<Coroutine> {
public:
    Coroutine() = default;
    ~Coroutine();
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    // Resumes with an event. False when the coroutine has ended (nothing happens).
    bool resume(std::any event);

    bool done() const { return done_; }
    bool running() const { return running_; }
    // True when it ended by an exception; its message (for diagnostics, never reported).
    bool failed() const { return failed_; }
    const std::string& errorText() const { return errorText_; }

    CoroutineHandle handle();

private:
    friend class CoroutineTask;
    friend class CoroutineHandle;
    template <class F, class... Args>
    friend std::shared_ptr<Coroutine> run(F&& worker, Args&&... args);

    void start(CoroutineTask task, std::shared_ptr<void> keep);
    void step();
    void fail(std::exception_ptr error) noexcept;

    std::coroutine_handle<CoroutineTask::promise_type> frame_;
    std::shared_ptr<void> worker_;  // keeps a capturing worker alive while its frame runs
    std::deque<std::any> events_;
    bool done_ = false;
    bool running_ = false;
    bool failed_ = false;
    std::string errorText_;
};

using CoroutineRef = std::shared_ptr<Coroutine>;

// What a worker receives first: its own coroutine, without keeping it alive.
class CoroutineHandle {
public:
    CoroutineHandle() = default;
    explicit CoroutineHandle(std::weak_ptr<Coroutine> c) : coroutine_(std::move(c)) {}

    // The coroutine, while it exists.
    CoroutineRef lock() const { return coroutine_.lock(); }

    // `co_await self.wait<E>()` suspends until a listener resumes the coroutine
    // and gives the event. An event of another type ends the coroutine (quietly).
    template <class E = nlohmann::json>
    auto wait() const {
        struct Awaiter {
            std::weak_ptr<Coroutine> coroutine;
            bool await_ready() const {
                auto c = coroutine.lock();
                return c && !c->events_.empty();
            }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            E await_resume() const {
                auto c = coroutine.lock();
                if (!c || c->events_.empty()) throw std::bad_any_cast();
                std::any event = std::move(c->events_.front());
                c->events_.pop_front();
                return std::any_cast<E>(std::move(event));
            }
        };
        return Awaiter{coroutine_};
    }

private:
    std::weak_ptr<Coroutine> coroutine_;
};

// Starts the worker as a coroutine and runs it to its first suspension.
// The worker is called with (its handle, args...) and must return CoroutineTask.
template <class F, class... Args>
std::shared_ptr<Coroutine> run(F&& worker, Args&&... args) {
    auto coroutine = std::make_shared<Coroutine>();
    using Fn = std::decay_t<F>;
    auto fn = std::make_shared<Fn>(std::forward<F>(worker));
    // The frame may refer to the callable's captures, so the callable lives as long as the coroutine.
    std::optional<CoroutineTask> task;
    try {
        task.emplace((*fn)(coroutine->handle(), std::forward<Args>(args)...));
    } catch (...) {
        coroutine->fail(std::current_exception());
        return coroutine;
    }
    coroutine->start(std::move(*task), std::move(fn));
    return coroutine;
}

// A listener that resumes the coroutine with the event it receives.
template <class E = nlohmann::json>
std::function<void(const E&)> corocallback(const CoroutineHandle& coroutine) {
    CoroutineRef keep = coroutine.lock();
    return [keep](const E& event) {
        if (keep) keep->resume(std::any(event));
    };
}

// A listener without an event: resumes with an empty json value.
std::function<void()> corocallbackVoid(const CoroutineHandle& coroutine);

}  // namespace qd
