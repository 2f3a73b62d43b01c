/*
 * Works out how much more memory the process may take from three readings: the machine's available
 * memory and swap, the process's address-space limit and the bytes it has already mapped. A
 * reading that fails drops out of the result instead of forcing it to zero.
 */
#include "lumcommon_source/LumProcessMemory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

namespace {
// The process's mapped bytes now; 0 when unknown.
uint64_t MappedBytes()
{
    std::ifstream statm("/proc/self/statm");
    uint64_t uPages = 0;
    if (!(statm >> uPages))
        return 0;
    return uPages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// MemAvailable and SwapFree of the machine; SIZE_MAX when unknown.
uint64_t MachineBytesLeft()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t uValue = 0, uAvailable = 0, uSwap = 0;
    bool bAvailable = false;
    std::string unit;
    while (meminfo >> key >> uValue)
    {
        // Drops the unit, which would otherwise be read as the next key and end the loop.
        std::getline(meminfo, unit);
        if (key == "MemAvailable:")
        {
            uAvailable = uValue * 1024;
            bAvailable = true;
        }
        else if (key == "SwapFree:")
            uSwap = uValue * 1024;
    }
    return bAvailable ? uAvailable + uSwap : UINT64_MAX;
}

}  // namespace

size_t LumMemoryLeft()
{
    uint64_t uLeft = MachineBytesLeft();
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    {
        const uint64_t uMapped = MappedBytes();
        const uint64_t uLimit = static_cast<uint64_t>(limit.rlim_cur);
        // A process at or past its limit gets 0, where the unsigned difference would wrap.
        uLeft = std::min(uLeft, uLimit > uMapped ? uLimit - uMapped : 0);
    }
    return uLeft >= SIZE_MAX ? SIZE_MAX : static_cast<size_t>(uLeft);
}
