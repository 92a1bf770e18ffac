#pragma once
// Shared by the benchmarks: a test host on the real network stack (for the
// loopback stand-ins) and this process's resident memory.
#include <unistd.h>
#include <cstdio>

#include "engine/host/test_host.h"

namespace benchsupport {

inline engine::host::TestHostOptions realNetwork() {
    engine::host::TestHostOptions o;
    o.realNetwork = true;
    return o;
}

// Resident memory in bytes (this process).
inline double residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

}  // namespace benchsupport
