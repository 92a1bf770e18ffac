/*
 * Keeps the app's stored user-data version in step with the server and tells registered code when
 * it changes. Pushes enter through the handler the constructor registers and end in update, which
 * compares, notifies and stores; internalget is a separate request whose reply goes to its
 * caller's callback. Pushes have no effect until `app` is set, which userdata() does right after
 * construction.
 */
#include "qd/account/userdata.h"

#include "engine/codec/json.h"
#include "qd/app.h"
#include "qd/servercomms.h"
#include "qd/util/callbackManager.h"
#include "qd/util/values.h"

namespace qd {

UserData::UserData(ServerComms& comms) : comms_(comms) {
    comms_.addHandler("userdata", [this](const CommandReply& reply) { update(reply); });
}

UserData::~UserData() = default;

void UserData::addCallback(const std::string& id, std::function<void(const std::string& id, const Value& data)> fn) {
    if (!callbacks_) callbacks_ = CallbackRegistry::init();
    callbacks_->add(id, std::move(fn));
}

CoroutineTask UserData::internalget(CoroutineHandle self, std::function<void(const CommandReply& reply)> callback) {
    const std::string cmd = "userdata";
    const Value body = {{"operation", "get"}};
    CommandReply reply = co_await comms_.sendYield(self, cmd, body);
    if (callback) callback(reply);
}

void UserData::update(const CommandReply& reply) {
    if (!reply.isOk() || !app) return;
    auto record = engine::codec::parseJson(reply.data);
    if (!record || !record->is_object()) return;
    const Value& version = values::member(*record, "versionid");
    if (version.is_null()) return;
    if (version != app->getProp("appSyncVersionId") && callbacks_) callbacks_->update(*record);
    // Stored after the callbacks have run, so they still find the previous id in the property. It
    // is stored even when no callback is registered.
    app->setProp("appSyncVersionId", version);
}

UserData& userdata() {
    App& a = app();
    if (!a.userdata) {
        a.userdata = std::make_shared<UserData>(servercomms());
        a.userdata->app = &a;
    }
    return *a.userdata;
}

}  // namespace qd
