#pragma once
#include <cstddef>

// Bytes of address space and of machine memory the process can still take: the smaller of
// what its address-space limit leaves and what the machine has available (free memory and
// swap). SIZE_MAX when neither is known. Reads /proc; any thread.
size_t LumMemoryLeft();
