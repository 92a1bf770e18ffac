#pragma once
// Controller-remote profiles: how the key names of a paired game controller
// or a keyboard map to the app's logical buttons ("btn1" .. "btn4") and edit
// actions ("goodtake", "segment", "blooper", "highlight"), and how a push of
// the stick becomes one of four stick directions ("aup", "aright", "adown",
// "aleft") that the profile maps as well.
//
// The profiles are fixed at build time. The chosen profile's code is kept in
// the property "bvremote"; the operations that use the current profile
// (getKeyName, checkAxis, setRemoteType, ...) are the shell's: see app/main-ui.h.

#include <map>
#include <string>
#include <vector>

namespace brevola {

inline constexpr const char* kRemoteProperty = "bvremote";
// The code of the profile current at start (inactive until one is chosen).
inline constexpr const char* kStartRemoteCode = "z1";
// A stick push is reported above this magnitude; the stick re-arms when both
// axes are back below kAxisRearm.
inline constexpr double kAxisPush = 0.65;
inline constexpr double kAxisRearm = 0.2;

struct RemoteProfile {
    std::string code;   // "zps4", ...
    std::string name;   // shown to the user ("PS4")
    bool axis = false;  // reacts to stick movement
    int axisLeftRight = 1;
    int axistUpDown = 2;
    std::map<std::string, std::string> keys;  // key name -> logical name

    // The entry for a key name, or the name itself when the profile has none.
    std::string map(const std::string& keyName) const;
};

// The eight profiles, in table order.
const std::vector<RemoteProfile>& remoteProfiles();
// The profile with that code; nullptr when there is none.
const RemoteProfile* findRemoteProfile(const std::string& code);

// The caption of a logical button ("btn1" -> "check/save"), or the name itself.
std::string remoteActionCaption(const std::string& logicalName);

}  // namespace brevola
