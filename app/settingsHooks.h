#pragma once
// The app's hooks into the framework (procConfig, newPanel,
// settingsExtraButtons) and account deletion. The operations are the shell's
// (app/main-ui.h); this header holds the names they store under and the
// wiping of the user-data folder.

#include <string>

namespace brevola {

// Properties written by the settings overlay's switches: "ON" or "OFF".
inline constexpr const char* kShakeProperty = "shake";
inline constexpr const char* kVibrateProperty = "vibrate";
// Copies of the configuration's disp.title2 and disp.title2clr.
inline constexpr const char* kTitle2Property = "title2";
inline constexpr const char* kTitle2ColourProperty = "title2clr";
// The header every framework panel shows.
inline constexpr const char* kPanelHeader = "Brevola Settings";

// The folder account deletion wipes: the user-data folder, or the documents
// folder when none is set.
std::string userDataFolder();

// Deletes everything in the user-data folder, provided it is one of the
// app's own folders; the server settings file, which is the installation's
// and no user data, stays. Closes the game-data and app-data stores first and
// opens them again, empty, afterwards; then drops the property cache. A file
// that cannot be deleted is skipped. False when the folder is not the app's.
bool wipeUserData();

}  // namespace brevola
