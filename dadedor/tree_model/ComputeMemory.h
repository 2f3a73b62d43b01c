#pragma once
// Process-wide allocator settings for the compute, made once before the first model is computed.

// Each thread's malloc arena gets its whole heap writable at once (one mprotect instead of one
// per page as it grows, each taken under the process memory lock while the other threads fault
// in their pages), and blocks up to 32 MiB come from the heaps instead of fresh mappings.
// Changes no result. Safe to call more than once; only the first call acts.
void ConfigureComputeMemory();
