#pragma once
// SBranchSubdivisionInput: what a subdivision-surface branch hands to its cage: the cage
// skin, the base-ring records, the per-vertex displacement the skin computed instead of
// moving its vertices, the ring-point weights, the quad list and the smoothed spine.
// Owned by its branch node; one thread at a time.
#include <cstdint>
#include <vector>

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SpineVertex.h"

// One point of the cage's base ring with its texture coordinates.
struct SCageRingRecord
{
    LumVector3 m_vecPosition;
    float m_fU = 0.0f;
    float m_fV = 0.0f;
};

struct SBranchSubdivisionInput
{
    SBranchSubdivisionInput() { Clear(); }
    // Empties every list and restores the wind pairs.
    void Clear();

    CNodeSkin m_cSkin;
    std::vector<SCageRingRecord> m_vCageRing;
    // Three floats per skin vertex.
    std::vector<float> m_vDisplacement;
    std::vector<float> m_vRingPointWeights;
    std::vector<uint32_t> m_vQuads;
    std::vector<SSpineVertex> m_vSpine;
    // Four (0.0001, 50.5099) pairs.
    float m_afWindPairs[8];
};
