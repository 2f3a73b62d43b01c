#pragma once
// The level-of-detail record of the node kinds whose geometry has up to three parts (branch
// meshes, knots, stitches): three skins whose roles each kind gives, and a flag byte whose
// bit 0 marks the record skipped (no geometry for its level: the build failed or the level
// drops the node; render, export, collections and stitches pass it by). A node keeps level 0
// inside itself and the further levels in an owned array. Plain value; owned by its node and
// written by the node's compute thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "dadedor/node_core/NodeSkin.h"

class CNode;

struct SThreeSkinLod
{
    static constexpr uint8_t FLAG_SKIPPED = 0x01;
    static constexpr int SKIN_COUNT = 3;

    CNodeSkin m_acSkins[SKIN_COUNT];
    uint8_t m_ucFlags = 0;

    bool IsSkipped() const { return (m_ucFlags & FLAG_SKIPPED) != 0; }
    void SetSkipped(bool bSkipped)
    {
        m_ucFlags = bSkipped ? static_cast<uint8_t>(m_ucFlags | FLAG_SKIPPED)
                             : static_cast<uint8_t>(m_ucFlags & ~FLAG_SKIPPED);
    }
    // The skin at the index, or null outside 0..2.
    CNodeSkin* GetSkin(int nIndex) { return nIndex >= 0 && nIndex < SKIN_COUNT ? &m_acSkins[nIndex] : nullptr; }
    const CNodeSkin* GetSkin(int nIndex) const
    {
        return nIndex >= 0 && nIndex < SKIN_COUNT ? &m_acSkins[nIndex] : nullptr;
    }
};

// A node's records of the levels above 0; null with one level.
using ThreeSkinLevels = std::unique_ptr<std::vector<SThreeSkinLod>>;

// Records for levels 1 .. nCount - 1; null for one level or when memory runs out.
ThreeSkinLevels MakeThreeSkinLevels(int nCount);
// The record of a level: lod0 for level 0, else the further level's; null beyond them.
SThreeSkinLod* FindThreeSkinLevel(SThreeSkinLod& lod0, const ThreeSkinLevels& pLevels, int nLevel);
// Before a node builds level nLevel: a node whose further levels are not made yet
// (bLevelsMade false) makes them for the model's level count (its SetLodCount). False for
// level 0, which BuildLod does not build.
bool PrepareLevelBuild(CNode& node, bool bLevelsMade, int nLevel);
