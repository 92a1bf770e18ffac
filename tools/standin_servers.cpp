// Runs the stand-ins of the maker's servers on loopback until Ctrl-C, and
// prints the server settings that point the app at them.
//
//   standin_servers [--config FILE] [--settings-out FILE] [NAME...]
//
// NAME picks stand-ins (default: all). --config gives the JSON the product
// API answers to "appconfig"; --settings-out writes the server settings (the
// form of "brevola-settings.json"), to be used through BREVOLA_SETTINGS.
// Every request is printed as it arrives.
//
// A new stand-in is one entry in kStandIns: a name and a function that starts
// it and adds its part of the server settings.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <nlohmann/json.hpp>

#include "fixtures/product_api.h"
#include "fixtures/product_site.h"
#include "fixtures/server_channel.h"
#include "fixtures/sync_gateway.h"

using nlohmann::json;

namespace {

// Test credentials for the stand-ins only: they sign against these.
const char* const kStandInUserId = "STANDINUSERIDABCDEFGH";
const char* const kStandInSecret = "STANDINSECRETABCDEFGH";

// Pass codes and secrets are left out of what is printed.
std::string redacted(std::string text) {
    for (const char* key : {"passcode=", "\"passcode\":\"", "\"secret\":\"", "\"h\":\""}) {
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            const auto start = at + std::string(key).size();
            const auto end = text.find_first_of("&\"", start);
            text.replace(start, (end == std::string::npos ? text.size() : end) - start, "***");
        }
    }
    return text;
}

struct Running {
    std::shared_ptr<void> keep;  // the stand-in's objects
    std::function<std::vector<fixtures::HttpRecord>()> requests;
};

struct Options {
    json config = json::object();
    std::shared_ptr<fixtures::AccountStore> accounts;  // the channel's users, shared with the product API
};

struct StandIn {
    const char* name;
    const char* what;
    std::function<Running(Options&, json& settings)> start;
};

const StandIn kStandIns[] = {
    {"channel",
     "online server channel (accounts, friends, ledger, uploads, games, direct messages, chat) and its image host",
     [](Options& o, json& settings) {
         auto channel = std::make_shared<fixtures::ServerChannelStandIn>();
         channel->setLogSink([](const std::string& line) { std::cout << "[channel] " << line << "\n" << std::flush; });
         o.accounts = channel->sharedAccounts();
         settings["apiServer"] = channel->url();
         settings["remoteImageBasePath"] = channel->imageUrl();
         std::cout << "channel: uploads are kept in " << channel->uploadDir() << "\n";
         // Frames as request records: the command as the path, the body as the body.
         return Running{channel, [channel] {
                            std::vector<fixtures::HttpRecord> out;
                            for (const auto& f : channel->frames()) {
                                fixtures::HttpRecord r;
                                r.method = "WS";
                                r.path = f.header.is_object() ? f.header.value("cmd", "?") : "?";
                                r.body = f.body.size() > 200 ? f.body.substr(0, 200) + "..." : f.body;
                                out.push_back(std::move(r));
                            }
                            return out;
                        }};
     }},
    {"api", "product API and push service",
     [](Options& o, json& settings) {
         auto api = std::make_shared<fixtures::ProductApiStandIn>();
         api->setConfig(o.config);
         if (o.accounts) api->setAccounts(o.accounts);
         settings["api"] = {{"url", api->apiUrl()}, {"appuserid", kStandInUserId}, {"appsecret", kStandInSecret}};
         settings["push"] = {{"apiurl", api->pushUrl()}};
         return Running{api, [api] { return api->requests(); }};
     }},
    {"content", "content host (sync.json and its files)",
     [](Options&, json& settings) {
         auto content = std::make_shared<fixtures::ContentHostStandIn>();
         content->setManifest({{"ver", 1}, {"data", json::array()}, {"modules", json::array()}});
         settings["sync"] = {{"url", content->contentUrl()}};
         return Running{content, [content] { return content->requests(); }};
     }},
    {"gateway", "sync gateway and its upload storage",
     [](Options&, json& settings) {
         std::error_code ec;
         const std::string store = (std::filesystem::temp_directory_path(ec) / "brevola-gateway-uploads").string();
         auto gateway = std::make_shared<fixtures::SyncGatewayStandIn>(store);
         std::cout << "gateway: uploads are kept in " << store << "\n";
         settings["gateway"] = {{"url", gateway->baseUrl()}};
         return Running{gateway, [gateway] { return gateway->requests(); }};
     }},
    {"site", "product site (the pages the app links to)",
     [](const Options&, json& settings) {
         auto site = std::make_shared<fixtures::ProductSiteStandIn>();
         settings["web"] = {{"product", site->siteUrl()}};
         return Running{site, [site] { return site->requests(); }};
     }},
};

volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

bool readJsonFile(const std::string& path, json& out) {
    std::ifstream in(path);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    out = json::parse(s.str(), nullptr, false);
    return !out.is_discarded();
}

void usage() {
    std::cerr << "usage: standin_servers [--config FILE] [--settings-out FILE] [NAME...]\n";
    for (const auto& s : kStandIns) std::cerr << "  " << s.name << "\t" << s.what << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication qt(argc, argv);  // the channel stand-in runs on Qt's event loop
    Options options;
    std::string settingsOut;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--config" && i + 1 < argc) {
            if (!readJsonFile(argv[++i], options.config)) {
                std::cerr << "cannot read " << argv[i] << " as JSON\n";
                return 2;
            }
        } else if (a == "--settings-out" && i + 1 < argc) {
            settingsOut = argv[++i];
        } else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else {
            names.push_back(a);
        }
    }

    json settings = json::object();
    std::vector<std::pair<std::string, Running>> running;
    for (const auto& s : kStandIns) {
        if (!names.empty() && std::find(names.begin(), names.end(), s.name) == names.end()) continue;
        running.emplace_back(s.name, s.start(options, settings));
        std::cout << s.name << ": " << s.what << "\n";
    }
    if (running.empty()) {
        usage();
        return 2;
    }
    std::cout << "server settings:\n" << settings.dump(2) << "\n";
    if (!settingsOut.empty()) {
        std::ofstream out(settingsOut);
        out << settings.dump(2) << "\n";
        std::cout << "written to " << settingsOut << " (use BREVOLA_SETTINGS=" << settingsOut << ")\n";
    }
    std::cout << "Ctrl-C stops.\n" << std::flush;

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::vector<size_t> seen(running.size(), 0);
    while (!stopRequested) {
        // Serve the channel, and every 200 ms print the requests that arrived.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
        timespec wait{0, 20 * 1000 * 1000};
        nanosleep(&wait, nullptr);
        for (size_t i = 0; i < running.size(); ++i) {
            auto records = running[i].second.requests();
            for (; seen[i] < records.size(); ++seen[i]) {
                const auto& r = records[seen[i]];
                std::string query;
                for (const auto& [k, v] : r.query) query += (query.empty() ? "?" : "&") + k + "=" + v;
                std::cout << redacted("[" + running[i].first + "] " + r.method + " " + r.path + query +
                                      (r.body.empty() ? "" : "  body: " + r.body))
                          << "\n"
                          << std::flush;
            }
        }
    }
    return 0;
}
