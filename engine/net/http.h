#pragma once
// Asynchronous HTTP.
//
// A request returns an id at once; its listener runs later on the main thread
// (through engine::guard) with one HttpReply. `isError` means there was no
// complete HTTP answer (refused, unreachable, timed out, TLS failure, the
// connection dropped mid-answer); an answer with any status, 500 included, is
// not an error. Redirects are followed and TLS certificates are always
// verified.
//
// A download saves the body under a temporary name in the target folder and
// renames it to the target only when the whole answer arrived with a 2xx
// status; otherwise no file is left (an error page goes to `response` instead).
//
// Every answer's body is bounded (maxBodyBytes): a larger one ends the
// request as an error with `tooLarge` set and one log line; nothing of it is
// kept and no file is saved.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::net {

// Header lines in order; names compare without regard to case (findHeader).
using Headers = std::vector<std::pair<std::string, std::string>>;

// The value of the first header named `name` (case-insensitive), if any.
std::optional<std::string> findHeader(const Headers& headers, std::string_view name);

enum class Method { Get, Put, Post, Delete };
const char* methodName(Method method);  // "GET", "PUT", "POST", "DELETE"

using RequestId = std::uint64_t;  // never 0

inline constexpr int kDefaultTimeoutMs = 30000;
// The default bounds of a body: an answer held in memory (JSON, pages) and
// one saved as a file (content downloads stream to disk).
inline constexpr std::uint64_t kDefaultMaxBodyBytes = 8ull << 20;
inline constexpr std::uint64_t kDefaultMaxDownloadBytes = 1ull << 30;

struct DownloadTarget {
    std::string folder;    // an existing or creatable folder
    std::string fileName;  // may hold sub-folders ("d/f"); missing ones are made
};

struct HttpRequest {
    Method method = Method::Get;
    std::string url;
    Headers headers;
    std::string body;
    int timeoutMs = kDefaultTimeoutMs;       // the whole exchange; 0 or less: the default
    std::optional<DownloadTarget> download;  // set: save the body as this file
    std::uint64_t maxBodyBytes = 0;          // 0: the default for its kind (saved or held in memory)
};

struct HttpReply {
    RequestId id = 0;
    bool isError = false;   // no (complete) HTTP answer
    int status = 0;         // HTTP status; 0 when none arrived
    std::string response;   // the body (empty for a saved download)
    std::string url;        // the URL as requested
    Headers headers;        // response headers
    std::string errorText;  // why, when isError
    std::string filePath;   // downloads: the saved file; empty when none was saved
    bool tooLarge = false;  // the body went over the request's maxBodyBytes (then also isError)
};

using HttpListener = std::function<void(const HttpReply&)>;

// Starts a request. The listener may be empty (fire and forget).
RequestId request(HttpRequest request, HttpListener listener);

// Shorthands.
RequestId get(const std::string& url, HttpListener listener, Headers headers = {});
RequestId post(const std::string& url, std::string body, HttpListener listener, Headers headers = {});
RequestId put(const std::string& url, std::string body, HttpListener listener, Headers headers = {});
RequestId download(const std::string& url, const std::string& folder, const std::string& fileName,
                   HttpListener listener, Headers headers = {});

// Stops a pending request; its listener never runs. False when the id names
// no pending request.
bool cancel(RequestId id);
// Number of requests started and not yet answered or cancelled.
std::size_t pendingRequests();

}  // namespace engine::net
