// Linked into every benchmark program: the node kinds are registered before any benchmark runs.
#include "dadedor/generators/GeneratorKinds.h"

namespace {

const bool g_bKindsRegistered = (RegisterGeneratorKinds(), true);

} // namespace
