// Atlas layout: a guillotine tree packer inside a square bin that grows by 1.25 until every
// rectangle fits, five bisection steps towards the smallest such bin, halving of an unused half
// and a bisection search per rectangle for the power that lets it grow into the free space.
#include "dadedor/tree_geometry/AtlasLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
// Finds placements by trial: LayoutAtlasGroups sets a bin side or a power, has the packer rebuild
// its whole tree, and keeps or drops the value by whether every item went in. All trials share one
// packer and write placements straight into the groups, so whatever packing ran last is the
// result. That is why each search packs once more when its final trial failed. Wrapping items must
// come first in the order, since they need the full bin height before anything cuts it
// horizontally.
constexpr size_t kBlockNodes = 100;
constexpr float kExactFit = 0.000000001f;
constexpr int kBisectionSteps = 5;
constexpr int kGrowthPasses = 20;
constexpr int kPowerSteps = 20;

float Sanitized(float f)
{
    return std::isfinite(f) && f > kAtlasMinItemSide ? f : kAtlasMinItemSide;
}

// V-wrapping items first (width, height, area descending), then the others (height, area).
bool PacksBefore(const SBakeGroup* a, const SBakeGroup* b)
{
    // Equal items compare as neither before the other, so the stable sort leaves them in the
    // caller's order and the layout is repeatable.
    if (a->m_bWrapV != b->m_bWrapV)
        return a->m_bWrapV;
    const float fAreaA = a->m_fWidth * a->m_fHeight, fAreaB = b->m_fWidth * b->m_fHeight;
    if (a->m_bWrapV)
    {
        if (a->m_fWidth != b->m_fWidth)
            return a->m_fWidth > b->m_fWidth;
        if (a->m_fHeight != b->m_fHeight)
            return a->m_fHeight > b->m_fHeight;
        return fAreaA > fAreaB;
    }
    if (a->m_fHeight != b->m_fHeight)
        return a->m_fHeight > b->m_fHeight;
    return fAreaA > fAreaB;
}

void SetPowerFrom(const std::vector<SBakeGroup*>& items, size_t uFirst, float fPower)
{
    for (size_t i = uFirst; i < items.size(); ++i)
        items[i]->m_fPower = fPower;
}
}  // namespace

SAtlasPackNode* AtlasRectPacker::AllocNode()
{
    // Growing the vector moves only the owning pointers, never the nodes, so the child pointers
    // already in the tree stay valid. Blocks from earlier packings are reused, hence the reset of
    // the node below.
    if (m_uCount >= m_vecBlocks.size() * kBlockNodes)
        m_vecBlocks.push_back(std::make_unique<SAtlasPackNode[]>(kBlockNodes));
    SAtlasPackNode* pNode = &m_vecBlocks[m_uCount / kBlockNodes][m_uCount % kBlockNodes];
    ++m_uCount;
    *pNode = SAtlasPackNode();
    pNode->m_fWidth = pNode->m_fFreeWidth = m_fBinWidth;
    pNode->m_fHeight = pNode->m_fFreeHeight = m_fBinHeight;
    return pNode;
}

bool AtlasRectPacker::Insert(SAtlasPackNode* pNode, SBakeGroup& item)
{
    if (pNode->m_bUsed)
        return false;
    // Scaling works on local copies; the item keeps its own size, so trials with different powers
    // do not accumulate.
    float w = item.m_fWidth, h = item.m_fHeight;
    if (m_fReference > 0.0f && !item.m_bWrapV)
    {
        // The longer side becomes reference * q^power and the aspect ratio is kept. With reference
        // 100, a 25 x 10 item has q = 0.25; power 0.5 gives d = 0.5, a factor of 2 and a size of
        // 50 x 20. Power 1 changes nothing, and power 0 would bring the longer side up to the
        // reference.
        const float q = std::max(w, h) / m_fReference;
        if (q > 0.0f)
        {
            const float d = std::pow(q, item.m_fPower);
            w *= d / q;
            h *= d / q;
        }
    }
    // Taking the node's height makes dh zero, so a wrapping item is only ever split off by a
    // vertical cut.
    if (item.m_bWrapV)
        h = pNode->m_fHeight;
    const float dw = pNode->m_fWidth - w, dh = pNode->m_fHeight - h;
    if (dw < 0.0f || (!item.m_bWrapV && dh < 0.0f))
        return false;
    if (pNode->m_pFirst != nullptr)
    {
        // The two maxima may come from different leaves, so passing this test does not promise a
        // fit; the descent still has to find one.
        if (w > pNode->m_fFreeWidth || (!item.m_bWrapV && h > pNode->m_fFreeHeight))
            return false;
        const bool bPlaced = Insert(pNode->m_pFirst, item) || Insert(pNode->m_pSecond, item);
        // A node whose children are both taken takes nothing either: later descents stop here.
        if (pNode->m_pFirst->m_bUsed && pNode->m_pSecond->m_bUsed)
            pNode->m_bUsed = true;
        pNode->m_fFreeWidth = std::max(pNode->m_pFirst->m_fFreeWidth, pNode->m_pSecond->m_fFreeWidth);
        pNode->m_fFreeHeight = std::max(pNode->m_pFirst->m_fFreeHeight, pNode->m_pSecond->m_fFreeHeight);
        return bPlaced;
    }
    // The cuts below give the first child the item's exact width or height, so the difference on
    // that axis is zero and the recursion ends here after at most two cuts.
    if (dw < kExactFit && (item.m_bWrapV || dh < kExactFit))
    {
        pNode->m_bUsed = true;
        pNode->m_fFreeWidth = pNode->m_fFreeHeight = 0.0f;
        item.m_fPlaceX = pNode->m_fX / m_fBinWidth;
        item.m_fPlaceY = pNode->m_fY / m_fBinHeight;
        item.m_fPlaceWidth = pNode->m_fWidth / m_fBinWidth;
        item.m_fPlaceHeight = pNode->m_fHeight / m_fBinHeight;
        return true;
    }
    SAtlasPackNode* pFirst = AllocNode();
    SAtlasPackNode* pSecond = AllocNode();
    const auto Set = [](SAtlasPackNode& node, float fWidth, float fHeight, float x, float y) {
        node = SAtlasPackNode();
        node.m_fWidth = node.m_fFreeWidth = fWidth;
        node.m_fHeight = node.m_fFreeHeight = fHeight;
        node.m_fX = x;
        node.m_fY = y;
    };
    // Cuts across the axis with more room to spare, which keeps the larger leftover in one piece.
    // A 4 x 3 item in a 10 x 10 node has dw = 6 and dh = 7: the first cut leaves 10 x 7 whole, the
    // second divides the 10 x 3 strip into 4 x 3 and 6 x 3.
    if (item.m_bWrapV || dw > dh)
    {
        Set(*pFirst, w, pNode->m_fHeight, pNode->m_fX, pNode->m_fY);
        Set(*pSecond, pNode->m_fWidth - w, pNode->m_fHeight, pNode->m_fX + w, pNode->m_fY);
    }
    else
    {
        Set(*pFirst, pNode->m_fWidth, h, pNode->m_fX, pNode->m_fY);
        Set(*pSecond, pNode->m_fWidth, pNode->m_fHeight - h, pNode->m_fX, pNode->m_fY + h);
    }
    pNode->m_pFirst = pFirst;
    pNode->m_pSecond = pSecond;
    const bool bPlaced = Insert(pFirst, item);
    pNode->m_fFreeWidth = std::max(pFirst->m_fFreeWidth, pSecond->m_fFreeWidth);
    pNode->m_fFreeHeight = std::max(pFirst->m_fFreeHeight, pSecond->m_fFreeHeight);
    if (pFirst->m_bUsed && pSecond->m_bUsed)
        pNode->m_bUsed = true;
    return bPlaced;
}

bool AtlasRectPacker::PackAll(const std::vector<SBakeGroup*>& items)
{
    m_uCount = 0;
    SAtlasPackNode* pRoot = AllocNode();
    // Stops at the first item without room: earlier items then hold placements from this attempt
    // and later ones those of a previous one, so placements are only consistent after a true
    // result.
    for (SBakeGroup* pItem : items)
        if (!Insert(pRoot, *pItem))
            return false;
    return true;
}

void AtlasRectPacker::Release()
{
    m_uCount = 0;
    m_vecBlocks.clear();
    m_vecBlocks.shrink_to_fit();
}

void LayoutAtlasGroups(const std::vector<SBakeGroup*>& groups, bool bGameExport, float afFraction[2],
                       SAtlasLayoutTrace* pTrace)
{
    SAtlasLayoutTrace trace;
    afFraction[0] = afFraction[1] = 1.0f;
    if (groups.empty())
        return;
    for (SBakeGroup* pGroup : groups)
    {
        pGroup->m_fWidth = Sanitized(pGroup->m_fWidth);
        pGroup->m_fHeight = Sanitized(pGroup->m_fHeight);
        pGroup->m_fPower = 1.0f;
    }

    // Sizes in steps of a tenth of the largest, at least one step.
    if (bGameExport)
    {
        float W = 0.0f, H = 0.0f;
        for (const SBakeGroup* pGroup : groups)
            if (!pGroup->m_bWrapV)
            {
                W = std::max(W, pGroup->m_fWidth);
                H = std::max(H, pGroup->m_fHeight);
            }
        for (SBakeGroup* pGroup : groups)
            if (!pGroup->m_bWrapV)
            {
                const float sw = W / 10.0f, sh = H / 10.0f;
                // Rounds to the nearest step. With W = 200 the step is 20: a width of 47 becomes
                // 40, 51 becomes 60, and 5 is lifted to 20 instead of vanishing.
                pGroup->m_fWidth = sw * static_cast<float>(std::max(1, static_cast<int>(pGroup->m_fWidth / sw + 0.5f)));
                pGroup->m_fHeight = sh * static_cast<float>(std::max(1, static_cast<int>(pGroup->m_fHeight / sh + 0.5f)));
            }
    }

    std::vector<SBakeGroup*> items = groups;
    std::stable_sort(items.begin(), items.end(), PacksBefore);

    float a = 0.0f;
    for (const SBakeGroup* pItem : items)
        if (!pItem->m_bWrapV)
            a = std::max(a, std::max(pItem->m_fWidth, pItem->m_fHeight));
    // Only v-wrapping items: their widths set the scale (their heights follow the bin).
    if (!(a > 0.0f))
        for (const SBakeGroup* pItem : items)
            a = std::max(a, pItem->m_fWidth);

    AtlasRectPacker packer;
    packer.m_fReference = -1.0f;
    const auto PackInto = [&](float fSide) {
        packer.m_fBinWidth = packer.m_fBinHeight = fSide;
        ++trace.m_nPacks;
        return packer.PackAll(items);
    };

    // The largest side serves as the lower bound without being tried. A single square item fits at
    // 1.25a and at every midpoint, ending near 1.008a.
    float fFail = a, fFit = 1.25f * a;
    for (int n = 0; n < kAtlasMaxGrowths && !PackInto(fFit); ++n)
    {
        fFail = fFit;
        fFit *= 1.25f;
    }
    trace.m_fGrownSide = fFit;
    bool bLast = true;
    for (int n = 0; n < kBisectionSteps; ++n)
    {
        const float fMid = 0.5f * (fFail + fFit);
        bLast = PackInto(fMid);
        (bLast ? fFit : fFail) = fMid;
    }
    // The extents read below must come from a packing that succeeded.
    if (!bLast)
        PackInto(fFit);
    trace.m_fBisectedSide = fFit;

    // An unused half of the bin is cut off.
    float u = 0.0f, v = 0.0f;
    // Placements are fractions of the bin, so 0.5 is its middle. A wrapping item spans the full
    // height, which keeps v at 1 and the height uncut.
    for (const SBakeGroup* pItem : items)
    {
        u = std::max(u, pItem->m_fPlaceX + pItem->m_fPlaceWidth);
        v = std::max(v, pItem->m_fPlaceY + pItem->m_fPlaceHeight);
    }
    afFraction[0] = u <= 0.5f ? 0.5f : 1.0f;
    afFraction[1] = v <= 0.5f ? 0.5f : 1.0f;
    packer.m_fBinWidth = fFit * afFraction[0];
    packer.m_fBinHeight = fFit * afFraction[1];
    // The halved bin splits differently; should its packing not take every item, the whole bin
    // stays.
    if (!packer.PackAll(items))
    {
        afFraction[0] = afFraction[1] = 1.0f;
        PackInto(fFit);
    }

    // The smaller items grow into the free space: the smallest power that still packs.
    packer.m_fReference = a;
    // C is the smallest power known to pack and carries over between passes as the next upper
    // bound. It may start at 1 because that power leaves sizes as just packed.
    float C = 1.0f;
    size_t uNext = 0;
    for (int nPass = 0; nPass < kGrowthPasses; ++nPass)
    {
        while (uNext < items.size() && items[uNext]->m_bWrapV)
            ++uNext;
        if (uNext >= items.size())
            break;
        float fLow = 0.0f;
        bool bFits = true;
        for (int n = 0; n < kPowerSteps; ++n)
        {
            const float F = 0.5f * (fLow + C);
            // Items before uNext keep the power settled in their own pass, while this one and all
            // later ones share the trial value. Sides are at most the reference, so a lower power
            // means larger items.
            SetPowerFrom(items, uNext, F);
            bFits = packer.PackAll(items);
            ++trace.m_nPacks;
            (bFits ? C : fLow) = F;
        }
        if (!bFits)
        {
            // The last trial failed and left its power and partial placements behind; this
            // restores the known good state, on which the next pass also builds.
            SetPowerFrom(items, uNext, C);
            packer.PackAll(items);
        }
        ++uNext;
    }

    packer.m_fReference = -1.0f;
    packer.Release();
    if (pTrace != nullptr)
        *pTrace = trace;
}
