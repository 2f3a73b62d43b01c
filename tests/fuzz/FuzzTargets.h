#pragma once
// The fuzz targets: each takes the bytes of one untrusted file and runs the program's reader
// of that format over them (through a file, as the program reads them). A target never
// fails: a fault shows as a crash, a hang or a sanitizer report. The replay test runs the seed
// corpus in tests/data/fuzz/<name>/ through them in every build; tools/run_fuzz.sh builds
// them with libFuzzer for longer runs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SFuzzTarget
{
    const char* m_pszName;  // also the corpus folder
    void (*m_pfnRun)(const uint8_t* pData, size_t nSize);
};

// Every target, in a fixed order.
const std::vector<SFuzzTarget>& FuzzTargets();
// The target of that name, or null.
const SFuzzTarget* FindFuzzTarget(const std::string& name);
