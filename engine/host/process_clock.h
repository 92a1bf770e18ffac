#pragma once
// The time since this process started, for start-up measurements.

namespace engine::host {

// Milliseconds from the creation of this process (its fork, so the exec, the
// loading of the shared libraries and the static initialisers count) to now;
// negative when it cannot be read.
double msSinceProcessStart();

}  // namespace engine::host
