// The fin node's seven in-view handles: five property rings about the fin's centre (start angle,
// roll, size, fold, curl), the position and rotation handles at its attach point.
#include "dadedor/details/DetailCommon.h"
#include "dadedor/details/FinNode.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/generation/Generator.h"
#include "lumcommon_source/LumSysApp.h"

using namespace FinValue;

namespace {

// Degrees to radians, used for the ring arcs: 35 degrees becomes about 0.611.
constexpr float kRadians = 1.0f / 57.295776f;

// One row of the ring table. FillManipulators copies it into a handle, converting only fArcFrom
// and fArcTo to radians; the flat arcs are passed on in the table's own units.
struct SFinRing
{
    const char* pszLabel;
    int nRecord;
    // Frame: 0 F1 (F turned 90 about Y), 1 F2 (90 about X, then 90 about Y), 2 F; then a turn
    // about Y (fTurnY) or about X (fTurnX).
    int nFrame;
    float fTurnY, fTurnX;
    float fInner, fOuter;
    // In the table this is one less than the arc's span in degrees: 69 for -35 to 35, and 11 for
    // -6 to 6.
    int nSegments;
    float fArcFrom, fArcTo;
    float afDrag[2];
    float afFlat[2];
    float afFlatArc[2];
    bool bPickAtOrigin;
};

// The row's position is also the handle's index, and FillManipulators singles out index 4 for a
// different tilt, so rows can't be reordered freely.
const SFinRing kRings[5] = {
    {"Start angle", START_ANGLE, 0, 90, 0, 1.6f, 2.2f, 69, -35, 35, {500, 500}, {40, 70}, {-25, 85}, false},
    {"Roll", ROLL, 1, 0, 45, 1.6f, 2.2f, 69, -35, 35, {-500, 500}, {40, 70}, {95, 205}, false},
    {"Size", SIZE, 2, 0, 0, 2.38f, 2.74f, 11, -6, 6, {100, 100}, {105, 130}, {258, 282}, true},
    {"Fold", FOLD, 1, 0, 45, 2.38f, 2.74f, 11, -6, 6, {-500, -500}, {105, 130}, {-4, 14}, true},
    {"Curl", CURL, 1, 0, 65, 2.92f, 3.28f, 11, -6, 6, {-500, -500}, {112.5f, 137.5f}, {17.5f, 32.5f}, true},
};

}  // namespace

// Refills the handle list from the fin's current frame, centre and attach point. It stops at the
// first handle that can't be reset, leaving the later ones untouched.
void CFinNode::FillManipulators(std::vector<SPropertyHandle>& vHandles)
{
    if (DetailKinds::ResetHandle(vHandles, *this, 0, false) == nullptr)
        return;
    const LumMatrix3& F = m_matFrame;
    LumMatrix3 frames[3] = {F, F, F};
    // The three base frames that nFrame picks from. The X turn of the second must come before its
    // Y turn, since rotations do not commute.
    frames[0].RotateY(90.0f);
    frames[1].RotateX(90.0f);
    frames[1].RotateY(90.0f);
    for (int i = 0; i < 5; ++i)
    {
        const SFinRing& row = kRings[i];
        SPropertyHandle* pHandle = DetailKinds::ResetRingHandle(vHandles, *this, i, false, row.pszLabel, row.nRecord,
                                                                m_vecPosition);
        if (pHandle == nullptr)
            return;
        SPropertyHandle& h = *pHandle;
        // Each ring works on its own copy of the base frame, so the extra turn for one row does
        // not leak into the next row that shares the frame.
        h.m_matFrame = frames[row.nFrame];
        if (row.fTurnY != 0.0f)
            h.m_matFrame.RotateY(row.fTurnY);
        if (row.fTurnX != 0.0f)
            h.m_matFrame.RotateX(row.fTurnX);
        h.m_fInnerRadius = row.fInner;
        h.m_fOuterRadius = row.fOuter;
        h.m_nStyle = row.nSegments;
        h.m_afArc[0] = row.fArcFrom * kRadians;
        h.m_afArc[1] = row.fArcTo * kRadians;
        h.m_afDragScale[0] = row.afDrag[0];
        h.m_afDragScale[1] = row.afDrag[1];
        h.m_afHalfAngles[0] = row.afFlat[0];
        h.m_afHalfAngles[1] = row.afFlat[1];
        h.m_afLabelArc[0] = row.afFlatArc[0];
        h.m_afLabelArc[1] = row.afFlatArc[1];
        h.m_fSize = 0.8f;
        h.m_fTilt = i == 4 ? -200.0f : 0.04f;
        h.m_aucOptions[0] = row.bPickAtOrigin ? 1 : 0;
        h.m_aucShow[0] = h.m_aucShow[1] = 1;
    }
    // Index 5 is the position handle and the remaining index is the rotation handle, which alone
    // gets ring radii here.
    for (int i = 5; i < kHandleCount; ++i)
    {
        const bool bPosition = i == 5;
        SPropertyHandle* pHandle = DetailKinds::ResetPlacementHandle(vHandles, *this, i, bPosition, m_vecAttachPoint,
                                                                     F);
        if (pHandle == nullptr)
            return;
        SPropertyHandle& h = *pHandle;
        if (bPosition)
            h.m_afDragScale[0] = 1.0f;
        else
        {
            h.m_fInnerRadius = 0.8f;
            h.m_fOuterRadius = 1.08f;
        }
        h.m_fSize = bPosition ? 0.4f : 0.8f;
        h.m_fTilt = 0.04f;
        // The tip lies along the third row of the fin's frame, 1.2 out for position and 0.8 for
        // rotation, matching the rotation ring's inner radius.
        h.m_vecTip = m_vecAttachPoint + F.GetRow(2) * (bPosition ? 1.2f : 0.8f);
    }
}

// Appends to the list without clearing it: the fin's own resolved collection first, then those of
// its generator.
void CFinNode::GetReadCollectionIds(std::vector<int32_t>& vIds) const
{
    vIds.push_back(GetResolvedAuxiliaryValue());
    GetGeneratorCollectionIds(vIds);
}
