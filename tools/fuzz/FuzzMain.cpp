// The libFuzzer entry of the fuzz targets: SYLVA_FUZZ_TARGET names the target (model, obj,
// vxm, raw_xml_mesh, skd, asset_library, fbx). Built by tools/run_fuzz.sh.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dadedor/exporters/FbxMeshReader.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/support/RecordingSysApp.h"

namespace {
const SFuzzTarget* g_pTarget = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* pszName = std::getenv("SYLVA_FUZZ_TARGET");
    g_pTarget = FindFuzzTarget(pszName != nullptr ? pszName : "");
    if (g_pTarget == nullptr)
    {
        std::fprintf(stderr, "Set SYLVA_FUZZ_TARGET to one of:");
        for (const SFuzzTarget& target : FuzzTargets())
            std::fprintf(stderr, " %s", target.m_pszName);
        std::fprintf(stderr, "\n");
        std::exit(2);
    }
    InstallFbxMeshReader();
    RecordingSysApp::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    RecordingSysApp::Get().Reset();
    g_pTarget->m_pfnRun(pData, nSize);
    return 0;
}
