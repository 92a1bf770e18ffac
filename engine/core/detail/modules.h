#pragma once
// Loadable modules of the engine: parts whose libraries are large (the web
// engine, the media framework) live in shared modules of their own and are
// loaded the first time they are needed, so that start-up does not pay for them.
//
// Modules are looked for in $BREVOLA_PLUGIN_DIR, in lib/brevola beside the
// program's folder and in the build tree's module folder. A loaded module
// stays loaded for the whole run.

#include <string>

namespace engine::modules {

// The address of `entryPoint` in the module `name` (file libNAME.so), loading
// the module on the first call; nullptr (logged) when it cannot be loaded.
void* resolve(const std::string& name, const char* entryPoint);

}  // namespace engine::modules
