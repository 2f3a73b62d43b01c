#pragma once
// Atlas layout of bake groups: a guillotine tree packer (every placement splits a free rectangle
// in two), the search for the smallest square-based bin that takes every group, the halving of
// an unused half, and the growth of the smaller rectangles into the free space. Headless; the
// groups are not owned. Any thread, one layout per packer.
#include <memory>
#include <vector>

#include "dadedor/tree_geometry/BakeGroup.h"

// A node of the packing tree, in the size unit of the items.
struct SAtlasPackNode
{
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    SAtlasPackNode* m_pFirst = nullptr;
    SAtlasPackNode* m_pSecond = nullptr;
    bool m_bUsed = false;
    // The widest and the tallest free leaf below (the node itself for a free leaf): an item
    // larger than either finds no room here, so the descent skips the subtree.
    float m_fFreeWidth = 0.0f;
    float m_fFreeHeight = 0.0f;
};

// The packer's state: nodes handed out from blocks of 100, the bin and the reference size of the
// power scaling (-1: none).
class AtlasRectPacker
{
public:
    // The next node, set to the whole bin (no children, not used). Node n is node n mod 100 of
    // block n / 100; a block is added when the count reaches the end of the blocks.
    SAtlasPackNode* AllocNode();
    // Places the item in the node's subtree; true when it found room (the item's placement is
    // then set as fractions of the bin).
    bool Insert(SAtlasPackNode* pNode, SBakeGroup& item);
    // Starts a new tree in the same storage, with a root of the current bin, and inserts every
    // item in order; true when all found room.
    bool PackAll(const std::vector<SBakeGroup*>& items);
    // Frees the node storage.
    void Release();

    float m_fBinWidth = 0.0f;
    float m_fBinHeight = 0.0f;
    float m_fReference = -1.0f;
    size_t m_uCount = 0;

private:
    std::vector<std::unique_ptr<SAtlasPackNode[]>> m_vecBlocks;
};

// The smallest side an item is packed with: zero, negative, NaN or infinite sizes are raised to
// it so that the bin search ends.
constexpr float kAtlasMinItemSide = 1.0e-6f;
// Bin growths tried before the layout gives up growing (1.25^100 times the largest item).
constexpr int kAtlasMaxGrowths = 100;

// The bin sides a layout went through, for the benchmark and the tests.
struct SAtlasLayoutTrace
{
    float m_fGrownSide = 0.0f;     // the first square bin that took every item
    float m_fBisectedSide = 0.0f;  // the smallest fitting side the bisection found
    int m_nPacks = 0;              // packing passes made
};

// Places the groups (in key order) and returns in afFraction the factors (1 or 0.5) of the
// requested texture size that give the atlas width and height. bGameExport quantises the sizes
// of the groups that do not wrap in v to tenths of the largest. Sizes that are not finite and
// positive are raised to kAtlasMinItemSide first.
void LayoutAtlasGroups(const std::vector<SBakeGroup*>& groups, bool bGameExport, float afFraction[2],
                       SAtlasLayoutTrace* pTrace = nullptr);
