#pragma once
// Registers the node kinds of every generator library with the model's kind registry
// (dadedor/tree_model/NodeKinds.h). Call once at start-up, before the first model is made: the
// program's main, the sample tool, the tests' and the benchmarks' main do. Safe to call again.
void RegisterGeneratorKinds();
