// Linked into every benchmark program: the node kinds and the FBX mesh reader are installed
// before any benchmark runs, and the OpenMP workers wait as the program's do.
#include <unistd.h>

#include <cstdlib>

#include "dadedor/exporters/FbxMeshReader.h"
#include "dadedor/generators/GeneratorKinds.h"

namespace {

const bool g_bKindsRegistered = (RegisterGeneratorKinds(), InstallFbxMeshReader(), true);

// The OpenMP runtime reads its wait policy when it is loaded, before this program's own code.
// The program's executable chooses passive waiting unless the user chose a policy (spinning
// workers slow every thread count down as soon as other programs share the cores); a benchmark
// starts itself again the same way, so that its thread counts compare as the program's do.
__attribute__((constructor)) void WaitAsTheProgramDoes(int /*argc*/, char** argv)
{
    if (std::getenv("OMP_WAIT_POLICY") != nullptr || std::getenv("GOMP_SPINCOUNT") != nullptr || argv == nullptr)
        return;
    char szPath[4096];
    const ssize_t nLength = readlink("/proc/self/exe", szPath, sizeof(szPath) - 1);
    if (nLength <= 0)
        return;
    szPath[nLength] = '\0';
    setenv("OMP_WAIT_POLICY", "passive", 1);
    execv(szPath, argv);
    // Not started again: run as it is.
}

} // namespace
