#pragma once
// The analytics service: named events with parameters. The desktop writes
// them to the engine log; the test host's fake records them.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine::analytics {

void init(const std::string& key);
bool initialized();
// Events before init are dropped (and logged as such).
void logEvent(const std::string& name, const nlohmann::json& params = nlohmann::json::object());

class AnalyticsBackend {
public:
    virtual ~AnalyticsBackend() = default;
    virtual void init(const std::string& key) = 0;
    virtual void logEvent(const std::string& name, const nlohmann::json& params) = 0;
};

class FakeAnalytics : public AnalyticsBackend {
public:
    struct Event {
        std::string name;
        nlohmann::json params;
    };
    void init(const std::string& k) override { key = k; }
    void logEvent(const std::string& name, const nlohmann::json& params) override { events.push_back({name, params}); }
    std::string key;
    std::vector<Event> events;
};

void installBackend(bool test);
void resetBackend();
void setBackend(std::unique_ptr<AnalyticsBackend> backend);
FakeAnalytics* fake();

}  // namespace engine::analytics
