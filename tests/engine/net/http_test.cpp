// HTTP over the real stack against the loopback server.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "engine/core/errors.h"
#include "engine/host/test_host.h"
#include "engine/net/http.h"
#include "fixtures/loopback_http.h"
#include "support/test_support.h"

namespace net = engine::net;
using fixtures::LoopbackReply;

namespace {

// A function, so that the fixture can pass the finished options straight to the host's
// initializer.
engine::host::TestHostOptions realNetwork() {
    engine::host::TestHostOptions o;
    o.realNetwork = true;
    return o;
}

// Walks subfolders too and gives paths relative to the folder, as in "sub/file.bin". Folders
// themselves are left out. The order is not fixed, so compare lists of at most one name.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (e.is_regular_file()) names.push_back(std::filesystem::relative(e.path(), folder).string());
    }
    return names;
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The server is declared after the host, so it is destroyed first.
class HttpReal : public ::testing::Test {
protected:
    engine::host::TestHost host{realNetwork()};
    fixtures::LoopbackHttpServer server;

    // Sends the request and waits (real time) for its reply.
    net::HttpReply send(net::HttpRequest request) {
        std::optional<net::HttpReply> reply;
        net::request(std::move(request), [&](const net::HttpReply& r) { reply = r; });
        // Real time has to pass here because the answer comes over a socket. ADD_FAILURE is used
        // since a fatal assertion cannot stand in a function that returns a value.
        if (!host.pumpUntil([&] { return reply.has_value(); }, 8000)) {
            ADD_FAILURE() << "no reply";
            return {};
        }
        return *reply;
    }
};

// The server sends back the method and body it saw, so one string in the reply proves both
// directions; the server's record then shows the request in detail.
TEST_F(HttpReal, MethodsCarryHeadersAndBodiesBothWays) {
    server.on("*", "/echo", [](const fixtures::HttpRecord& r) {
        LoopbackReply reply = LoopbackReply::text(r.method + ":" + r.body);
        reply.headers.emplace_back("X-Answer", "42");
        return reply;
    });
    struct Case {
        net::Method method;
        std::string body;
    };
    for (const Case& c : {Case{net::Method::Get, ""}, Case{net::Method::Put, "put body"},
                          Case{net::Method::Post, "a=1&b=two"}, Case{net::Method::Delete, ""}}) {
        const std::string name = net::methodName(c.method);
        SCOPED_TRACE(name);
        // Empties the record, so lastRequest() cannot return the request of the case before.
        server.clearRequests();
        net::HttpRequest req;
        req.method = c.method;
        // The reply's url keeps the escapes as sent, while the server decodes %C3%A9 into the two
        // bytes C3 A9, one accented letter in UTF-8.
        req.url = server.url("/echo?x=1&y=%C3%A9");
        req.headers = {{"X-Client", "brevola"}, {"Content-Type", "text/plain"}};
        req.body = c.body;
        const net::HttpReply reply = send(req);

        EXPECT_FALSE(reply.isError) << reply.errorText;
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.response, name + ":" + c.body);
        EXPECT_EQ(reply.url, req.url);
        EXPECT_EQ(net::findHeader(reply.headers, "x-answer"), "42");

        auto seen = server.lastRequest();
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->method, name);
        EXPECT_EQ(seen->path, "/echo");
        EXPECT_EQ(seen->param("y"), "\xC3\xA9");
        EXPECT_EQ(seen->header("x-client"), "brevola");
        EXPECT_EQ(seen->body, c.body);
    }
}

// Any complete HTTP answer is a success for this layer, whatever its status or content. isError is
// kept for exchanges that broke on the way.
TEST_F(HttpReal, OutcomesTellTransportErrorsFromHttpAnswers) {
    server.on("GET", "/fail", LoopbackReply::serverError("broken"));
    server.on("GET", "/page", LoopbackReply::html("<html><body>Login</body></html>"));
    // The delay is far beyond the 300 ms time-out set below, so this one cannot finish in time.
    server.on("GET", "/slow", LoopbackReply::text("late").delayed(10000));
    server.on("GET", "/cut", LoopbackReply::text(std::string(200000, 'c')).cutOff());
    server.on("GET", "/old", LoopbackReply::redirect("/new"));
    server.on("GET", "/new", LoopbackReply::text("moved here"));
    // Borrows a free port from a server that is gone by the end of the block, so that a connection
    // to it finds no one listening and is refused.
    int closedPort = 0;
    {
        fixtures::LoopbackHttpServer gone;
        closedPort = gone.port();
    }

    struct Case {
        std::string name, url;
        bool isError;
        int status;
        std::string body;
    };
    // The cut-off case is the odd one: its status line arrived before the break, so the reply has
    // both isError and status 200. Check isError before the status.
    const std::vector<Case> cases = {
        {"500 is an answer", server.url("/fail"), false, 500, "broken"},
        {"HTML is an answer", server.url("/page"), false, 200, "<html><body>Login</body></html>"},
        {"redirect followed", server.url("/old"), false, 200, "moved here"},
        {"refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/", true, 0, ""},
        {"timed out", server.url("/slow"), true, 0, ""},
        {"cut off mid-body", server.url("/cut"), true, 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        net::HttpRequest req;
        req.url = c.url;
        req.timeoutMs = 300;
        const net::HttpReply reply = send(req);
        EXPECT_EQ(reply.isError, c.isError) << reply.errorText;
        EXPECT_EQ(reply.status, c.status);
        if (c.isError) {
            EXPECT_FALSE(reply.errorText.empty());
        } else {
            EXPECT_EQ(reply.response, c.body);
        }
    }
}

// Cancels a request that is already being served, then shows that its late answer never reaches
// the listener.
TEST_F(HttpReal, CancelledRequestNeverCallsItsListener) {
    // The slow answer waits for the test; handlers run one at a time, so the
    // fast answer leaves the server only after the slow one.
    std::promise<void> release;
    // The handler keeps its own copy of the gate, which a shared_future allows and a plain future
    // does not.
    std::shared_future<void> gate = release.get_future().share();
    server.on("GET", "/slow", [gate](const fixtures::HttpRecord&) {
        // The wait has a limit, so a test that fails before the release cannot block the server's
        // thread for ever.
        gate.wait_for(std::chrono::seconds(10));
        return LoopbackReply::text("late");
    });
    server.on("GET", "/fast", LoopbackReply::text("now"));
    bool cancelledRan = false;
    const auto id = net::get(server.url("/slow"), [&](const net::HttpReply&) { cancelledRan = true; });
    // Waits until the server has the request in hand; cancelling earlier could stop it before it
    // was ever sent.
    EXPECT_TRUE(host.pumpUntil([&] { return server.requestCount() == 1; }, 5000));
    EXPECT_TRUE(net::cancel(id));
    // The id is no longer pending, so a second cancel has nothing to do and says so.
    EXPECT_FALSE(net::cancel(id));
    release.set_value();

    std::optional<net::HttpReply> later;
    // Once this answer is in, the slow handler has finished as well, so cancelledRan is checked
    // after the late answer had its chance.
    net::get(server.url("/fast"), [&](const net::HttpReply& r) { later = r; });
    EXPECT_TRUE(host.pumpUntil([&] { return later.has_value(); }, 5000));
    EXPECT_EQ(later->response, "now");
    EXPECT_FALSE(cancelledRan);
    EXPECT_EQ(net::pendingRequests(), 0u);
}

// Compares a whole download, one cut off halfway and a 404. The last two leave the folder empty
// but differ in isError: only the cut one broke on the way.
TEST_F(HttpReal, DownloadLeavesAFileOnlyWhenComplete) {
    const std::string content(150000, 'd');
    server.on("GET", "/file.bin", LoopbackReply::text(content));
    server.on("GET", "/cut.bin", LoopbackReply::text(content).cutOff());
    server.on("GET", "/missing.bin", LoopbackReply::text("no such file", 404));

    struct Case {
        std::string path, fileName;
        bool saved, isError;
        int status;
    };
    for (const Case& c :
         {Case{"/file.bin", "sub/file.bin", true, false, 200}, Case{"/cut.bin", "cut.bin", false, true, 200},
          Case{"/missing.bin", "missing.bin", false, false, 404}}) {
        SCOPED_TRACE(c.path);
        // A fresh folder for each case, so the listing shows only what this download left.
        const std::string folder = testsupport::freshDir("net-download");
        net::HttpRequest req;
        req.url = server.url(c.path);
        req.download = net::DownloadTarget{folder, c.fileName};
        const net::HttpReply reply = send(req);
        EXPECT_EQ(reply.isError, c.isError) << reply.errorText;
        EXPECT_EQ(reply.status, c.status);
        if (c.saved) {
            const std::string path = (std::filesystem::path(folder) / c.fileName).string();
            EXPECT_EQ(reply.filePath, path);
            EXPECT_EQ(readFile(path), content);
            // Exactly one name: the file under its final name with nothing beside it.
            EXPECT_EQ(filesIn(folder), std::vector<std::string>{c.fileName});
        } else {
            EXPECT_EQ(reply.filePath, "");
            EXPECT_EQ(filesIn(folder), std::vector<std::string>{});  // no file, no leftover temporary
        }
        // The 404 is a complete answer, so its text comes in response although a file was asked
        // for.
        if (c.status == 404) {
            EXPECT_EQ(reply.response, "no such file");
        }
    }
}

// A body over the request's bound ends it as an error that says so, with one
// log line; nothing of the body is kept and no file is left.
TEST_F(HttpReal, BodiesOverTheirBoundFail) {
    // 100000 bytes against a limit of 100000 still pass; against 99999 they are one over.
    const std::string content(100000, 'b');
    server.on("GET", "/body", LoopbackReply::text(content));
    // One byte over the default for plain bodies. With limit 0 it fails as a body but passes as a
    // download, whose default is higher.
    server.on("GET", "/big", LoopbackReply::text(std::string(net::kDefaultMaxBodyBytes + 1, 'B')));
    server.on("GET", "/missing", LoopbackReply::text(content, 404));
    struct Case {
        const char* path;
        std::uint64_t limit;  // 0: the default
        bool download, tooLarge;
    };
    const Case cases[] = {
        {"/body", 100000, false, false}, {"/body", 99999, false, true}, {"/big", 0, false, true},
        {"/body", 100000, true, false},  {"/body", 99999, true, true},  {"/big", 0, true, false},
        {"/missing", 99999, true, true},  // an error page of a download is held to it too
    };
    std::vector<std::string> logged;
    // Catches log lines in a local list, emptied for each case so that the count belongs to one
    // request.
    engine::setLogSink([&](const std::string& line) { logged.push_back(line); });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.download ? " saved" : "") + " limit " + std::to_string(c.limit));
        logged.clear();
        const std::string folder = testsupport::freshDir("net-bound");
        net::HttpRequest req;
        // The query stands for private data: the log line about a body that is too large must not
        // contain it.
        req.url = server.url(c.path) + "?m=secret";
        req.maxBodyBytes = c.limit;
        if (c.download) req.download = net::DownloadTarget{folder, "f.bin"};
        const net::HttpReply reply = send(req);
        EXPECT_EQ(reply.tooLarge, c.tooLarge);
        EXPECT_EQ(reply.isError, c.tooLarge) << reply.errorText;
        EXPECT_EQ(logged.size(), c.tooLarge ? 1u : 0u);
        if (c.tooLarge) {
            EXPECT_EQ(reply.response, "");
            EXPECT_EQ(reply.filePath, "");
            EXPECT_EQ(filesIn(folder), std::vector<std::string>{});
            EXPECT_NE(reply.errorText.find("larger than"), std::string::npos);
            EXPECT_EQ(logged[0].find("secret"), std::string::npos);
        } else {
            // What was kept depends on the kind of request: a path for a download, the body
            // otherwise.
            EXPECT_FALSE(c.download ? reply.filePath.empty() : reply.response.empty());
        }
    }
    // The sink refers to the local list, so it has to go before the list does.
    engine::setLogSink({});
}

// Nobody but the server itself vouches for its certificate, so the client must give up during the
// handshake, before any HTTP is exchanged.
TEST_F(HttpReal, UntrustedCertificateIsATransportError) {
    // A TLS server with a freshly made self-signed certificate for 127.0.0.1.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from a minute ago until an hour from now, so the dates cannot be what the client
    // objects to.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    // The length -1 tells OpenSSL to measure the string itself.
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject are the same name, and the key that signs is the certificate's own: that
    // makes it self-signed.
    X509_set_issuer_name(cert, name);
    // The signature covers the fields above, so they must all be set before it.
    X509_sign(cert, key, EVP_sha256());
    httplib::SSLServer tls(cert, key);
    // The server's TLS context holds its own references to both, so the test can let go of them
    // here.
    X509_free(cert);
    EVP_PKEY_free(key);
    tls.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
    // Binding before the thread starts makes the port known here. Listening blocks, hence the
    // thread, and the test waits until it runs so that neither the request nor stop() comes too
    // early.
    const int port = tls.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { tls.listen_after_bind(); });
    while (!tls.is_running()) std::this_thread::yield();

    net::HttpRequest req;
    req.url = "https://127.0.0.1:" + std::to_string(port) + "/";
    const net::HttpReply reply = send(req);
    tls.stop();
    // The thread uses tls by reference and a joinable thread must not be destroyed, so it is
    // joined before any check.
    thread.join();
    EXPECT_TRUE(reply.isError);
    // Status 0 and an empty body show that the page's text never got through.
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.response, "");
    EXPECT_NE(reply.errorText.find("SSL"), std::string::npos) << reply.errorText;
}

}  // namespace
