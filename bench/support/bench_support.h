#pragma once
// Shared by the benchmarks: a test host on the real network stack (for the
// loopback stand-ins) and this process's resident memory.
#include "engine/device/device.h"
#include "engine/host/test_host.h"

namespace benchsupport {

inline engine::host::TestHostOptions realNetwork() {
    engine::host::TestHostOptions o;
    o.realNetwork = true;
    return o;
}

// Resident memory in bytes (this process): the device's figure, which the
// test host leaves to the operating system unless a test fixes it.
inline double residentBytes() { return engine::device::processMemoryUsed(); }

}  // namespace benchsupport
