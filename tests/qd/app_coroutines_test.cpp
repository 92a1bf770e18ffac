// The coroutine helpers: run starts at once, corocallback resumes with the
// event, an error ends the coroutine quietly.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/host/test_host.h"
#include "engine/net/fake.h"
#include "engine/time/timers.h"
#include "qd/coroutines.h"

namespace net = engine::net;
using nlohmann::json;

namespace {

struct Coroutines : ::testing::Test {
    engine::host::TestHost host;
    std::vector<std::string> trace;
};

qd::CoroutineTask recordArgs(qd::CoroutineHandle self, std::vector<std::string>* trace, int a, std::string b) {
    trace->push_back("start " + std::to_string(a) + " " + b + (self.lock() ? " self" : " none"));
    co_return;
}

TEST_F(Coroutines, RunCallsTheWorkerWithItsHandleAndArgumentsBeforeReturning) {
    auto co = qd::run(recordArgs, &trace, 1, std::string("two"));
    EXPECT_EQ(trace, std::vector<std::string>{"start 1 two self"});
    EXPECT_TRUE(co->done());
    EXPECT_FALSE(co->failed());
}

// Two requests in sequence, each resumed by its reply.
TEST_F(Coroutines, SequentialRequestsResumeWithTheirReplies) {
    auto worker = [this](qd::CoroutineHandle self) -> qd::CoroutineTask {
        net::get("https://x.test/a", qd::corocallback<net::HttpReply>(self));
        net::HttpReply first = co_await self.wait<net::HttpReply>();
        trace.push_back("a:" + first.response);
        net::get("https://x.test/b?after=" + first.response, qd::corocallback<net::HttpReply>(self));
        net::HttpReply second = co_await self.wait<net::HttpReply>();
        trace.push_back("b:" + second.response);
    };
    auto co = qd::run(worker);
    auto& http = *net::fakeHttp();
    ASSERT_EQ(http.requests().size(), 1u);
    EXPECT_TRUE(trace.empty());
    http.answer(http.pending("/a")->id, 200, "1");
    ASSERT_EQ(http.requests().size(), 2u);
    EXPECT_EQ(http.requests()[1].url, "https://x.test/b?after=1");
    http.answer(http.pending("/b")->id, 200, "2");
    EXPECT_EQ(trace, (std::vector<std::string>{"a:1", "b:2"}));
    EXPECT_TRUE(co->done());
}

// An error inside, even when resumed from a listener the engine guards, ends
// the coroutine and reaches no unhandled-error listener.
TEST_F(Coroutines, AnErrorEndsTheCoroutineQuietly) {
    int reported = 0;
    engine::addErrorListener([&](const engine::ErrorEvent&) { ++reported; });
    std::function<void(const json&)> resumeLater;
    auto worker = [&](qd::CoroutineHandle self) -> qd::CoroutineTask {
        resumeLater = qd::corocallback(self);
        json event = co_await self.wait();
        trace.push_back("got " + event.dump());
        throw std::runtime_error("boom");
        trace.push_back("never");
    };
    qd::CoroutineRef co;
    EXPECT_NO_THROW(co = qd::run(worker));
    engine::time::after(10, [&] { resumeLater(json{{"v", 1}}); });
    host.advance(10);
    EXPECT_EQ(trace, std::vector<std::string>{"got {\"v\":1}"});
    EXPECT_TRUE(co->done());
    EXPECT_TRUE(co->failed());
    EXPECT_EQ(co->errorText(), "boom");
    EXPECT_EQ(reported, 0);
    // Resuming an ended coroutine does nothing.
    EXPECT_NO_THROW(resumeLater(json(2)));
    EXPECT_FALSE(co->resume(json(3)));
    EXPECT_EQ(trace.size(), 1u);

    // An error before the first suspension, too.
    auto early = qd::run([](qd::CoroutineHandle) -> qd::CoroutineTask {
        throw std::runtime_error("early");
        co_return;
    });
    EXPECT_TRUE(early->failed());
    EXPECT_EQ(reported, 0);
}

// An event of another type than the one awaited ends the coroutine, quietly.
TEST_F(Coroutines, AnEventOfTheWrongTypeEndsIt) {
    std::function<void(const json&)> resume;
    auto co = qd::run([&](qd::CoroutineHandle self) -> qd::CoroutineTask {
        resume = qd::corocallback(self);
        co_await self.wait<net::HttpReply>();
        trace.push_back("never");
    });
    resume(json(1));
    EXPECT_TRUE(co->failed());
    EXPECT_TRUE(trace.empty());
}

// A listener that answers at once, before the worker suspends, is not lost.
TEST_F(Coroutines, AnEventDuringTheRunIsDeliveredAtTheNextWait) {
    auto co = qd::run([&](qd::CoroutineHandle self) -> qd::CoroutineTask {
        auto cb = qd::corocallback<int>(self);
        cb(41);  // the coroutine is running: kept for the co_await below
        int v = co_await self.wait<int>();
        trace.push_back(std::to_string(v + 1));
    });
    EXPECT_EQ(trace, std::vector<std::string>{"42"});
    EXPECT_TRUE(co->done());
}

// A coroutine that nothing can resume any more goes, and its locals with it.
TEST_F(Coroutines, ASuspendedCoroutineNobodyCanResumeIsReleased) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    {
        auto co = qd::run(
            [](qd::CoroutineHandle self, std::shared_ptr<int> held) -> qd::CoroutineTask {
                co_await self.wait();
                (void)held;
            },
            std::move(token));
        EXPECT_FALSE(watch.expired());
        EXPECT_FALSE(co->done());
    }
    EXPECT_TRUE(watch.expired());
}

}  // namespace
