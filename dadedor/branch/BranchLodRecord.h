#pragma once
// SBranchLodRecord: the geometry of one level of detail of a branch: its spine, its skin, the
// blend ("weld") skin over its welded base, and the spines handed to children that continue
// the branch (the two split arms, the reversed spine). Owned by the branch node; the record
// owns everything it points to. Written by one compute thread at a time (the node's own),
// read by the node's children after the node has been built; the one exception is the seam
// ring an extension child shares with the end of the spine (m_vSeamRings).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/Bone.h"
#include "dadedor/node_core/SpineVertex.h"

using SpineVertexList = std::vector<SSpineVertex>;

// A ring of a record's skin that extension children joined into their seam (CBranchNode::
// BuildSkin): the ring's frames as the record's own skin build left them, before any seam
// averaged them, and the extension that writes the ring's side of the seam. Kept so that every
// extension averages with the same frames, whatever the order and however often they build.
struct SBranchSeamRing
{
    int32_t m_nRingStart = -1;
    // Normal, binormal and tangent of each ring vertex, in that order.
    std::vector<LumVector3> m_vFrames;
    // Only compared, never followed: the node may be gone.
    const void* m_pOwner = nullptr;
    // The owner's side of the seam waits for its FinishLevel (the model walks the levels).
    bool m_bPending = false;
};

struct SBranchLodRecord
{
    // Bit 0 of m_ucFlags: the record has no skin (skin and blend skin are empty).
    static constexpr uint8_t FLAG_NO_SKIN = 0x01;

    SBranchLodRecord() = default;
    SBranchLodRecord(const SBranchLodRecord& other);
    SBranchLodRecord& operator=(const SBranchLodRecord& other);
    SBranchLodRecord(SBranchLodRecord&&) = default;
    SBranchLodRecord& operator=(SBranchLodRecord&&) = default;

    // Empties spine, both skins (counts to 0, storage kept) and drops the child spines.
    void Clear();

    SpineVertexList m_vSpine;
    // Running total length of m_vSpine (sum of its segment lengths).
    float m_fLength = 0.0f;
    CNodeSkin m_cSkin;
    // The physics bones of this level (CBranchNode::BuildBones); reserved in full before the
    // first is added, because child bones point at them.
    std::vector<CBone> m_vBones;
    // The blend skin of a welded branch; empty otherwise.
    CNodeSkin m_cBlendSkin;
    // Arm 0 and arm 1 of a split skin, or null.
    std::unique_ptr<std::array<SpineVertexList, 2>> m_pSplitArms;
    // The spine in reverse order for children that continue it from its tip (arm index -5), or null.
    std::unique_ptr<SpineVertexList> m_pReversedSpine;
    // The rings of m_cSkin extension children joined; emptied by every skin build of the record.
    // Written by the children's builds under the named critical section SylvaBranchExtensionSeam.
    std::vector<SBranchSeamRing> m_vSeamRings;
    uint8_t m_ucFlags = 0;
};
