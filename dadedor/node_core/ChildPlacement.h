#pragma once
// One child of one parent as a generator places it: filled by the generation algorithms and
// by anchor placement, post-processed by the generator and turned into a child node by the
// node's children step (CNode::ReconcileChildren). Copied whole.
#include <cstdint>

class CGenerator;

struct SChildPlacement
{
    static constexpr uint8_t FLAG_REMOVED = 0x01;
    // Set on the generator's extension records; the child becomes a tip child and takes part
    // in conflicts between the placements of several links.
    static constexpr uint8_t FLAG_CONFLICT_CANDIDATE = 0x02;
    // The same bit by the generator's name for it: an extension record at a parent's end,
    // which the clip range never removes.
    static constexpr uint8_t FLAG_EXTENSION = FLAG_CONFLICT_CANDIDATE;
    static constexpr uint8_t FLAG_PARENT_GENERATION = 0x10;

    bool IsRemoved() const { return (m_uFlags & FLAG_REMOVED) != 0; }
    bool IsConflictCandidate() const { return (m_uFlags & FLAG_CONFLICT_CANDIDATE) != 0; }

    // Absolute position along the parent, 0 (base) to 1 (tip).
    float m_fAbsolutePercent = 0.0f;
    // Position within the generator's First..Last range.
    float m_fRelativePercent = 0.0f;
    // Angle around the parent as a fraction of a full turn.
    float m_fAnglePercent = 0.0f;
    float m_fSizeScalar = 1.0f;
    // The generator that creates the child; not owned.
    CGenerator* m_pGenerator = nullptr;
    float m_fSink = 0.0f;
    // Side of a pair (0, 1) or 2; the child's placement tag.
    int32_t m_nSide = 2;
    // The child's placement key, also the key of conflicts between links: 0 for algorithm
    // records, -1 for single children, -5 for a bottom extension, the end's number for an
    // extension, the anchor's number for anchor records.
    int32_t m_nAnchorSource = 0;
    // Index among the records of one call; the priority in conflicts.
    int32_t m_nOrdinal = 0;
    // Per-child seed; the child's seed key.
    int32_t m_nSeed = 0;
    // The parent's anchor the child hangs on, -1 none.
    int32_t m_nAnchorIndex = -1;
    uint8_t m_uFlags = 0;
};
