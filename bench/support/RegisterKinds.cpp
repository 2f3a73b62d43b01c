// Linked into every benchmark program: the node kinds and the FBX mesh reader are installed
// before any benchmark runs.
#include "dadedor/exporters/FbxMeshReader.h"
#include "dadedor/generators/GeneratorKinds.h"

namespace {

const bool g_bKindsRegistered = (RegisterGeneratorKinds(), InstallFbxMeshReader(), true);

} // namespace
