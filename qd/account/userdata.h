#pragma once
// The user-data version push (module "qd.account.userdata"): the server
// announces new user data with a "userdata" push carrying `versionid`; when
// it differs from the property "appSyncVersionId" every registered callback
// runs with (its id, the decoded record), then the new id is stored.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "qd/coroutines.h"
#include "qd/util/values.h"

namespace qd {

class App;
class CallbackRegistry;
class ServerComms;
struct CommandReply;
class UserData {
public:
    // Registers the "userdata" push handler.
    explicit UserData(ServerComms& comms);
    ~UserData();
    UserData(const UserData&) = delete;
    UserData& operator=(const UserData&) = delete;

    // Adds or replaces the callback of that id; callbacks run as fn(id, data).
    void addCallback(const std::string& id, std::function<void(const std::string& id, const Value& data)> fn);
    // Inside a task: sends "userdata" {operation "get"} and hands the raw reply to the callback.
    CoroutineTask internalget(CoroutineHandle self, std::function<void(const CommandReply& reply)> callback);
    // The push handler.
    void update(const CommandReply& reply);

    App* app = nullptr;  // set by the account service when it loads

private:
    ServerComms& comms_;
    std::unique_ptr<CallbackRegistry> callbacks_;  // made by the first addCallback
};

// The user-data module of the application object, loaded on first use.
UserData& userdata();

}  // namespace qd
