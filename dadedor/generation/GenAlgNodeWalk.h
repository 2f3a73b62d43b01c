#pragma once
// CGenAlgNodeWalk: the common part of the two generation modes that walk down the parent site
// by site (Phyllotaxy and Interval): a child's jittered position at a site, and the extra
// children that the parent's edit offset adds at random positions.
// Threads: as CGenerationAlgorithm.
#include "dadedor/generation/GenerationAlgorithm.h"

class CGenAlgNodeWalk : public CGenerationAlgorithm
{
protected:
    using CGenerationAlgorithm::CGenerationAlgorithm;

    // One child at site x: its position is x jittered by width w (one draw: x + (w u - w/2)
    // times the spread curve at x, clamped to 0..1), relative to the range a..b; it is marked
    // removed when the jittered position lies below a. Size and sink, then appended.
    void AppendSiteChild(std::vector<SChildPlacement>& vRecords, CNode* pParent, SStreams& streams, float x, float w,
                         const CSplineProperty* pSpread, float a, float b, float fAngle, int32_t nSide) const;
    // The e extra children of the parent's edit offset (none when e <= 0): a random position
    // within a..b (not clamped) and a random angle each, side 2.
    void AppendEditOffsetChildren(std::vector<SChildPlacement>& vRecords, CNode* pParent, SStreams& streams,
                                  float a, float b) const;
    // The site limit: the plain value of the limit property plus 0.5, truncated (no
    // evaluation, no variance); values beyond the int range saturate, NaN and a missing
    // property give 0.
    static int SiteLimit(const CSplineProperty* pLimit);
};
