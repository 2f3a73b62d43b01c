#pragma once
// Registers the descriptor of every generator kind with the kind registry
// (dadedor/node_core/NodeKind.h). Call once at start-up, before the first model is made: the
// program's main, the sample tool, the tests' and the benchmarks' main do. Safe to call again.
void RegisterGeneratorKinds();
