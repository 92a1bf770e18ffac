/*
 * Keeps one list of hooks for the process and runs it newest first, each under guard.
 */
#include "engine/host/shutdown.h"

#include <vector>

#include "engine/core/errors.h"

namespace engine::host {
namespace {
std::vector<std::function<void()>>& hooks() {
    static std::vector<std::function<void()>> list;
    return list;
}
}  // namespace

void atShutdown(std::function<void()> hook) { hooks().push_back(std::move(hook)); }

void runShutdownHooks() {
    // Taken out before running, so a hook may call atShutdown without disturbing this loop.
    auto list = std::move(hooks());
    hooks().clear();
    for (auto it = list.rbegin(); it != list.rend(); ++it) guard("shutdown hook", *it);
}

}  // namespace engine::host
