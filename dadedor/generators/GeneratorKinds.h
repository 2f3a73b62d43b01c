#pragma once
// Registers the descriptor of every generator kind with the kind registry
// (dadedor/node_core/NodeKind.h). Call once at start-up, before the first model is made: the
// program's main, the sample tool, the tests' and the benchmarks' main do. Safe to call again.
#include <cstdint>
#include <vector>

struct SNodeKind;

// One line of the kind table: a kind's id and its descriptor (which states the same id).
struct SGeneratorKind
{
    uint32_t m_uiId;
    const SNodeKind& (*m_pfnKind)();
};

// The program's kinds, ordered by id, the Tree kind first (GeneratorKinds.cpp).
const std::vector<SGeneratorKind>& GeneratorKindTable();

// Registers every kind of the table; false when a line's id is not its descriptor's or the
// registry refuses a descriptor (an id or a type name another kind holds).
bool RegisterGeneratorKinds();
