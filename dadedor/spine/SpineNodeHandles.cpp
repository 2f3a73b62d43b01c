// The spine node's in-view handles (start angle twice, roll, length, position, rotation and one
// per force record) as records for the property manipulator, and the start and end of a
// hand-drawn edit. Records only: the window layer draws and drags them.
//
// Record fields: the arc radii are m_fInnerRadius / m_fOuterRadius, the arc segment count
// m_nStyle, the arc angles m_afArc (radians); the screen gauge's radii m_afHalfAngles, its
// angles m_afLabelArc (degrees) and its present flag m_aucShow; the drag-measure flag
// m_aucOptions[0], the alternate-mode flag m_aucOptions[1]; the force index m_anProperty[0]; the
// line width m_fTilt; the scale m_fScale.
#include <algorithm>

#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/HandDrawn.h"
#include "dadedor/node_core/NodeForces.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

using namespace SpineValue;

namespace {

// Degrees to radians for the arc angles in kRows: a row's 20 degrees becomes about 0.349.
constexpr float kRadians = 1.0f / 57.295776f;

// Constants of one ring handle. kRows fills this type by position, so a field moved or inserted
// here shifts the values after it in the table.
struct SRingRow
{
    const char* pszLabel;
    int nValue;
    float fInner, fWidth;
    // Half the arc in degrees; FillRing lays it out to both sides of zero, so 20 spans -20 to 20.
    float fArc;
    int nSegments;
    float fDrag;
    // Two gauge radii followed by two gauge angles in degrees; unlike fArc, the angles are passed
    // on without conversion.
    float afGauge[4];
};

// Handles 0 - 3 (the length row is chosen by the length style).
const SRingRow kRows[5] = {
    {"Start angle", START_ANGLE, 2.8f, 0.45f, 20.0f, 39, 500.0f, {175.0f, 200.0f, 100.0f, 140.0f}},
    {"Start angle", START_ANGLE, 2.8f, 0.45f, 20.0f, 39, 500.0f, {175.0f, 200.0f, 40.0f, 80.0f}},
    {"Roll", ROLL, 1.82f, 0.45f, 40.0f, 79, -500.0f, {175.0f, 200.0f, 40.0f, 80.0f}},
    {"Length (absolute)", SPINE_LENGTH, 2.8f + 0.15f, 0.75f, 5.0f, 9, 100.0f, {185.0f, 215.0f, 85.0f, 95.0f}},
    {"Length (relative)", LENGTH_PERCENT, 2.8f + 0.15f, 0.75f, 5.0f, 9, 500.0f, {185.0f, 215.0f, 85.0f, 95.0f}},
};

void FillRing(SPropertyHandle& h, const SRingRow& row, const CSpineNode& node, const LumVector3& origin,
              const LumMatrix3& frame, bool bAlternate)
{
    // UpdateManipulators reuses records that were filled before, so the reset keeps old values
    // from surviving in fields not set below.
    h = SPropertyHandle();
    h.m_pOwner = &node;
    h.m_sLabel = row.pszLabel;
    h.m_nKind = SPropertyHandle::KIND_PROPERTY_RING;
    h.m_nValueIndex = row.nValue;
    h.m_pBoundProperty = node.HasNodeProperties() ? node.GetEditProperty(row.nValue) : nullptr;
    h.m_vecPosition = origin;
    h.m_matFrame = frame;
    h.m_fScale = 1.0f;
    h.m_afDragScale[0] = h.m_afDragScale[1] = row.fDrag;
    h.m_aucOptions[0] = 1;
    h.m_aucOptions[1] = bAlternate ? 1 : 0;
    h.m_fInnerRadius = row.fInner;
    h.m_fOuterRadius = row.fInner + row.fWidth;
    h.m_nStyle = row.nSegments;
    h.m_afArc[0] = -row.fArc * kRadians;
    h.m_afArc[1] = row.fArc * kRadians;
    h.m_afHalfAngles[0] = row.afGauge[0];
    h.m_afHalfAngles[1] = row.afGauge[1];
    h.m_afLabelArc[0] = row.afGauge[2];
    h.m_afLabelArc[1] = row.afGauge[3];
    h.m_aucShow[0] = h.m_aucShow[1] = 1;
    h.m_fTilt = 0.015f;
}

}  // namespace

// Grows the list by this node's records and fills them. FillManipulators writes from
// m_nFirstHandleIndex on, so that index must already hold the list's old size when this is called.
void CSpineNode::AppendHandles(std::vector<SPropertyHandle>& vHandles)
{
    if (m_vLods.empty() || !m_vLods[0].m_apParts[0] || m_vLods[0].m_apParts[0]->m_vSpine.empty())
    {
        // An index of -1 makes a later UpdateManipulators call do nothing for a node without a
        // computed main spine.
        m_nFirstHandleIndex = -1;
        return;
    }
    // Six fixed handles plus one per force record: a node with two forces adds 8.
    vHandles.resize(vHandles.size() + GetForceProperties().size() + 6u);
    FillManipulators(vHandles);
}

void CSpineNode::UpdateManipulators(std::vector<SPropertyHandle>& vHandles)
{
    // Refills only after a new compute; FillManipulators clears the flag once it has run to its
    // end.
    if ((m_ucModelFlags & MODEL_COMPUTED) != 0)
        FillManipulators(vHandles);
}

void CSpineNode::FillManipulators(std::vector<SPropertyHandle>& vHandles)
{
    const int e = m_nFirstHandleIndex;
    const int n = static_cast<int>(vHandles.size());
    // e < n is settled here, which is why handle(0) below needs no range check of its own.
    if (e < 0 || e >= n || m_vLods.empty())
        return;

    // The base frame H and the point Q at a fifth of the spine.
    LumVector3 Q;
    LumMatrix3 H;
    float fParameter = 0.0f, fRadius = 0.0f;
    if (!FindAttachPointInfo(0.2f, 0.0f, Q, H, fParameter, fRadius, nullptr, 0, m_pGenerator, false))
    {
        const SSpinePart* pMain = m_vLods[0].m_apParts[0].get();
        if (pMain != nullptr && pMain->m_vSpine.size() > 1)
        {
            Q = pMain->m_vSpine[1].m_vecPosition;
            H = pMain->m_vSpine[1].m_matFrame;
        }
    }
    RotateFrameToward(m_matFrame.GetRow(2), H.GetRow(1), H.GetRow(2), H);
    H.RotateZ(180.0f);

    const auto inRange = [&](int i) {
        // With e = 10, handle 3 needs a list of at least 14 records. A failed check ends the fill
        // early: earlier handles keep their new values and MODEL_COMPUTED stays set, so the next
        // update tries again.
        if (e + i < n)
            return true;
        LumSysApp::PrintMessage("<warning>[INTERNAL WARNING]Node manipulator out of bounds [%d of %d].\n", e + i, n);
        return false;
    };
    const auto inRangeNamed = [&](int i) {
        if (e + i < n)
            return true;
        LumSysApp::PrintMessage("<warning>[INTERNAL WARNING]Node manipulator out of bounds [%s, %d].\n", GetName().c_str(),
                                e + i);
        return false;
    };
    const auto handle = [&](int i) -> SPropertyHandle& { return vHandles[static_cast<size_t>(e + i)]; };

    // Each frame starts from H itself, so the turns below do not add up. The two start angle rings
    // end up 30 degrees to either side of a right angle.
    LumMatrix3 F0 = H, F1 = H, F2 = H, F3 = H;
    F0.RotateX(120.0f);
    F1.RotateX(60.0f);
    F2.RotateY(90.0f);
    F3.RotateX(90.0f);
    FillRing(handle(0), kRows[0], *this, Q, F0, false);
    if (!inRange(1))
        return;
    FillRing(handle(1), kRows[1], *this, Q, F1, false);
    if (!inRange(2))
        return;
    // The roll ring sits one unit from the node's own position along H's third row, not at Q like
    // the other rings from the table.
    FillRing(handle(2), kRows[2], *this, m_vecPosition + H.GetRow(2), F2, false);
    if (!inRange(3))
        return;
    // Length style 0 picks the absolute row, any other value the relative one. This is the only
    // ring filled with the alternate-mode flag.
    FillRing(handle(3), kRows[GetEnumValue(LENGTH_STYLE) == 0 ? 3 : 4], *this, Q, F3, true);

    // Position and rotation.
    if (!inRangeNamed(4))
        return;
    {
        SPropertyHandle& h = handle(4);
        h = SPropertyHandle();
        h.m_pOwner = this;
        h.m_sLabel = "Position";
        h.m_nKind = SPropertyHandle::KIND_POSITION;
        h.m_pBoundProperty = GetCommonProperty(PROP_POSITION);
        h.m_vecPosition = m_vecPosition;
        h.m_matFrame = m_matFrame;
        h.m_fScale = 0.25f;
        const CNode* pParent = GetParentNode();
        // Dragging scales with the parent's length: a parent 4 long gives 120, and a node without
        // a parent gets 1.
        h.m_afDragScale[0] = pParent != nullptr ? 30.0f * pParent->GetLength() : 1.0f;
        h.m_afDragScale[1] = 1000.0f;
        h.m_vecTip = m_vecPosition + m_matFrame.GetRow(2);
        h.m_fTilt = 0.015f;
    }
    if (!inRangeNamed(5))
        return;
    {
        SPropertyHandle& h = handle(5);
        h = SPropertyHandle();
        h.m_pOwner = this;
        h.m_sLabel = "Rotation";
        h.m_nKind = SPropertyHandle::KIND_PROPERTY_RING;
        h.m_pBoundProperty = GetCommonProperty(PROP_ROTATION);
        h.m_vecPosition = m_vecPosition;
        h.m_matFrame = m_matFrame;
        h.m_matFrame.RotateY(90.0f);
        h.m_fScale = 1.0f;
        h.m_afDragScale[0] = h.m_afDragScale[1] = -500.0f;
        h.m_aucOptions[0] = 1;
        h.m_vecTip = m_vecPosition + m_matFrame.GetRow(2);
        h.m_fInnerRadius = 0.4f;
        h.m_fOuterRadius = 0.8f;
        h.m_afArc[0] = -1.0995574f;
        h.m_afArc[1] = 1.0995574f;
        h.m_nStyle = 90;
        h.m_fTilt = 0.015f;
    }

    // One position handle per force record, at its force object.
    const std::vector<SForceProperty>& vForces = GetForceProperties();
    for (size_t i = 0; i < vForces.size(); ++i)
    {
        const int k = 6 + static_cast<int>(i);
        if (!inRangeNamed(k))
            return;
        const SForceProperty& record = vForces[i];
        SPropertyHandle& h = handle(k);
        h = SPropertyHandle();
        h.m_pOwner = this;
        h.m_nKind = SPropertyHandle::KIND_POSITION;
        h.m_pBoundProperty = record.m_pProperty;
        float fSize = 1.0f;
        LumVector3 at;
        if (record.m_pForce != nullptr)
        {
            h.m_sLabel = record.m_pForce->GetName();
            if (LumProperty* p = record.m_pForce->FindProperty("Force:Indicator scale"))
                fSize = static_cast<float>(p->GetFloat());
            LumMatrix4 M;
            record.m_pForce->GetRenderMatrix(M);
            at = LumVector3{M[12], M[13], M[14]};
        }
        // The indicator scale sizes the whole handle: with 2 the handle stands 2 above the force,
        // its tip 4 above, the scale is 0.5 and the line width 0.2.
        h.m_vecPosition = at + LumVector3{0.0f, 0.0f, fSize};
        h.m_fScale = 0.25f * fSize;
        h.m_afDragScale[0] = 10.0f;
        // A disabled record carries -1 instead of its index in the force list.
        h.m_anProperty[0] = record.IsEnabled() ? static_cast<int32_t>(i) : -1;
        h.m_vecTip = h.m_vecPosition + LumVector3{0.0f, 0.0f, fSize};
        h.m_fTilt = 0.1f * fSize;
    }
    m_ucModelFlags &= static_cast<uint8_t>(~MODEL_COMPUTED);
}

void CSpineNode::PrepareHandDrawn(bool bCreate)
{
    if (bCreate && !m_pHandDrawn)
    {
        // A drawn spine follows its drawing: no perturbance, no roll, no edited place.
        if (HasNodeProperties())
        {
            EnsureValueEdit(m_aValues[PERTURBANCE]).SetInt(2);
            EnsureValueEdit(m_aValues[ROLL]).SetFloat(0.0f);
        }
        // Also reaches a roll edit on a node without node properties; like the position below, a
        // slot is zeroed only if it exists and none is created.
        const int16_t nRoll = m_aValues[ROLL].m_nEditSlot;
        if (nRoll >= 0 && static_cast<size_t>(nRoll) < m_vEdits.size())
            m_vEdits[static_cast<size_t>(nRoll)].SetFloat(0.0f);
        const int16_t nSlot = GetCommonEditSlot(COMMON_POSITION);
        if (nSlot >= 0 && static_cast<size_t>(nSlot) < m_vEdits.size())
            m_vEdits[static_cast<size_t>(nSlot)].SetFloat(0.0f);
    }
}

bool CSpineNode::ClearDrawnSpine()
{
    m_pDrawnSpine.reset();
    const CTreeModel* pModel = GetModel();
    // While the model's activity is busy only the drawn spine is dropped; the perturbance edit and
    // the force curve states stay as they are.
    const bool bRestoring = pModel != nullptr && pModel->GetActivity().IsBusy();
    if (!bRestoring)
    {
        const int16_t nSlot = m_aValues[PERTURBANCE].m_nEditSlot;
        if (HasNodeProperties() && nSlot >= 0 && static_cast<size_t>(nSlot) < m_vEdits.size())
            m_vEdits[static_cast<size_t>(nSlot)].SetInt(0);
        SyncForceCurveStates();
    }
    return (m_uSpineFlags & FLAG_PLACED) == 0;
}

void CSpineNode::CreateControlPoints()
{
    if (m_pHandDrawn == nullptr || IsDeleted())
        return;
    if (m_pDrawnSpine)
        m_pDrawnSpine->m_fValue = 0.0f;
    float s = GetSizeScalar();
    // Size relative to that at the start of the drawing: 3 now and 2 then give 1.5. A start value
    // of zero skips the division.
    if (m_pHandDrawn->m_fStartSizeScalar != 0.0f)
        s /= m_pHandDrawn->m_fStartSizeScalar;
    LumVector3 sink;
    // The sink follows the second spine vertex's third row; with fewer than two vertices there is
    // no direction to take, and the vector keeps its initial value.
    if (!m_vLods.empty() && m_vLods[0].m_apParts[0] && m_vLods[0].m_apParts[0]->m_vSpine.size() >= 2)
        sink = m_vLods[0].m_apParts[0]->m_vSpine[1].m_matFrame.GetRow(2) * GetSink();
    PlaceControlPoints(m_pHandDrawn->m_matStart, GetRollFrame() * m_matFrame, s, -sink);
}
