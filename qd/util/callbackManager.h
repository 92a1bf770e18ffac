#pragma once
// The callback registry: functions kept in order under ids.

namespace qd {

class CallbackRegistry {
public:
    CallbackRegistry() = default;
};

}  // namespace qd
