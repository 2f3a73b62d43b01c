// Shape control (the sphere or force meshes that bound how far descendants grow), centring a
// point in the parent's cross-section, "Fit to mesh", and the three button rows of a branch.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

constexpr int kFitToMesh = BranchValue::FIT_TO_MESH;
constexpr int kConvertToHandDrawn = 71;
// Both tests for action properties loop over this table. A new button needs a row here and a
// branch in OnPropertyButton and OnActionProperty.
constexpr int kButtonRows[3] = {BranchValue::WIND_EDIT_GLOBAL, kConvertToHandDrawn, kFitToMesh};

// While the model is restoring, both button handlers ignore clicks. A missing model counts as not
// busy.
bool DocumentBusy(const CTreeModel* pModel)
{
    return pModel != nullptr && pModel->GetActivity().IsRestoring();
}

// A row outside the table answers null, so callers must reject a null property first or it would
// match a missing row.
LumProperty* Entry(const NodePropertyTable& vTable, int n)
{
    return (n >= 0 && static_cast<size_t>(n) < vTable.size()) ? vTable[n] : nullptr;
}

}  // namespace

// ---- Shape control ----

void CBranchNode::UpdateShapeControl()
{
    using namespace BranchValue;
    // Cleared first, so each early return leaves the control off. The centre, axis and radius then
    // keep their former values and mean nothing until the flag is set again.
    m_bHasShapeControl = false;
    const int nStyle = GetEnumValue(SHAPE_CONTROL_STYLE);
    const SpineSampleList& spine = m_vSpineSamples;
    // Force meshes need only the flag; the sphere's values are computed for style 1 alone.
    if (nStyle == 2)
        m_bHasShapeControl = true;
    if (nStyle != 1 || spine.empty())
        return;
    m_bHasShapeControl = true;
    const float L = m_fSpineLength;
    const float p = GetFloatValue(SHAPE_CONTROL_POSITION);
    // Positions outside 0..1 extend the spine in a straight line past its ends. With L = 10, p =
    // -0.2 puts the centre 2 units behind the first sample, and p = 1.2 puts it 2 units beyond the
    // last.
    if (p < 0.0f)
    {
        const LumVector3 Z0 = spine.front().m_matFrame.GetRow(2);
        m_vecShapeControlCentre = spine.front().m_vecPosition - Z0 * (-p * L);
        m_vecShapeControlAxis = Z0 * (-p * L);
    }
    else if (p > 1.0f)
    {
        const LumVector3 Zn = spine.back().m_matFrame.GetRow(2);
        m_vecShapeControlCentre = spine.back().m_vecPosition + Zn * ((p - 1.0f) * L);
        m_vecShapeControlAxis = Zn * ((p - 1.0f) * L);
    }
    else
    {
        // The position is spread evenly over the sample indices, not over arc length. Five samples
        // and p = 0.6 give k = 2.4, so samples 2 and 3 are blended with f = 0.4. At p = 1 the
        // clamp on j keeps it on the last sample.
        const float k = static_cast<float>(spine.size() - 1) * p;
        const size_t i = static_cast<size_t>(std::trunc(k));
        const size_t j = std::min(i + 1, spine.size() - 1);
        const float f = k - static_cast<float>(i);
        m_vecShapeControlCentre = spine[i].m_vecPosition + (spine[j].m_vecPosition - spine[i].m_vecPosition) * f;
        const LumVector3 Zi = spine[i].m_matFrame.GetRow(2), Zj = spine[j].m_matFrame.GetRow(2);
        const LumVector3 V = Zi + (Zj - Zi) * f;
        // Opposed directions can cancel out; the zero axis is then kept, and GetShapeLength skips
        // its curves for it.
        const float len = V.Length();
        m_vecShapeControlAxis = len > 0.0f ? V * (1.0f / len) : V;
    }
    // The percent value is used as a plain factor of the length: 1.5 absolute plus 0.5 of a length
    // of 10 gives 6.5.
    m_fShapeControlRadius = GetFloatValue(SHAPE_CONTROL_SIZE_ABSOLUTE) + GetFloatValue(SHAPE_CONTROL_SIZE_PERCENT) * L;
}

// Answers how far a descendant starting at vecStart may grow along vecDirection, or -1 when the
// shape sets no length. It relies on UpdateShapeControl having filled in the sphere.
float CBranchNode::GetShapeLength(const LumVector3& vecStart, const LumVector3& vecPath, const LumVector3& vecDirection,
                                  float fScale, int nLevels) const
{
    using namespace BranchValue;
    const int nStyle = GetEnumValue(SHAPE_CONTROL_STYLE);
    const int nDepth = m_pGenerator != nullptr ? m_pGenerator->m_nChainDepth : 0;
    // The distribution factor is left out for the last level of the chain: at depth 3 it applies
    // for nLevels 0 and 1, while nLevels 2 uses 1.
    const float fDistribution = (nDepth > 0 && nDepth != nLevels + 1) ? GetFloatValue(SHAPE_CONTROL_DISTRIBUTION) : 1.0f;
    if (nStyle == 1)
    {
        const LumVector3& C = m_vecShapeControlCentre;
        const LumVector3& V = m_vecShapeControlAxis;
        const float R = m_fShapeControlRadius;
        float e = 1.0f;
        const float fLength = GetLength();
        const float VV = V.Dot(V);
        if (fLength > 0.0f && VV > 0.0f)
        {
            // Dividing by V.V makes V * g the projection of the offset onto the axis whatever the
            // axis's length.
            const float g = (vecPath - C).Dot(V) / VV;
            const float u = std::min(std::max((V * g).Length() / fLength, 0.0f), 1.0f);
            // Two samples of the same curve scale the radius: one by distance from the centre
            // along the axis, one by growth direction. For unit vectors the second maps -1..1 to
            // 0..1, so growth square to the axis reads the curve at 0.5.
            e = SampleCurve(SHAPE_CONTROL_SIZE_ABSOLUTE, u) *
                SampleCurve(SHAPE_CONTROL_SIZE_ABSOLUTE, (vecDirection.Dot(V) + 1.0f) * 0.5f);
        }
        // A start outside the scaled sphere is not limited by it and gets -1.
        if ((vecStart - C).Length() <= R * e)
        {
            const float x = RaySphereExitDistance(vecStart, vecDirection, C, R * e);
            // Only a negative distance counts as a hit, and its sign is turned here: -3 with
            // distribution 0.5 and scale 1 returns 1.5.
            if (x != FLT_MAX && x < 0.0f && R > 0.0f)
                return -x * fDistribution * fScale;
        }
        return -1.0f;
    }
    if (nStyle == 2)
        // Force meshes answer no hit until the force objects can intersect their meshes.
        return -1.0f;
    // GetAncestorShapeLength checks the flag before calling, so this is reached by a direct call
    // or when the style changed after the last UpdateShapeControl. The cast is there because this
    // method is const.
    const_cast<CBranchNode*>(this)->QueueMessage("0[Internal Error] Shape length requested from a branch without shape control.");
    return -1.0f;
}

// The nearest ancestor with shape control decides alone, even when it answers -1; shapers further
// up are not asked. pChild trails one step behind, so the shaper receives the position of its own
// child on the path, and nLevels is 0 for the direct parent.
float CBranchNode::GetAncestorShapeLength(const LumVector3& vecDirection)
{
    int nLevels = 0;
    const CNode* pChild = this;
    for (CNode* p = GetParentNode(); p != nullptr; pChild = p, p = p->GetParentNode(), ++nLevels)
    {
        const auto* pShaper = dynamic_cast<const CBranchNode*>(p);
        if (pShaper == nullptr || !pShaper->m_bHasShapeControl)
            continue;
        const float f = pShaper->GetShapeLength(m_vecPosition, pChild->GetPosition(), vecDirection,
                                                GetFloatValue(BranchValue::SHAPE_SCALE_LENGTH), nLevels);
        // A hand-drawn branch needs a usable length, so a missing or zero one becomes twice the
        // base radius, and the flag records that this happened.
        if (m_pHandDrawn && f <= 0.0f)
        {
            m_bShapeFallback = true;
            return 2.0f * GetBaseRadius();
        }
        return f;
    }
    return -1.0f;
}

// ---- Centring and fit to mesh ----

bool CBranchNode::CenterInParentCrossSection(CNode* pNode, LumVector3& vecPoint, const LumMatrix3& matFrame,
                                             float fRadius)
{
    // The point is moved only when the result is true; on each failure the caller's value stays as
    // it was.
    if (pNode == nullptr)
        return false;
    CNode* pParent = pNode->GetParentNode();
    if (pParent == nullptr)
        return false;
    // A negative radius asks for the node's own base radius. It sets the reach of the rays below.
    if (fRadius < 0.0f)
        fRadius = AttachOf(*pNode).GetBaseRadius(*pNode);
    LumBoundingBox box;
    bool abQuarter[4] = {false, false, false, false};
    // A hundred rays, 3.6 degrees apart, fan out around the frame's Z axis. Rays 0 to 24 mark the
    // first quarter, 25 to 49 the second, and so on.
    for (int i = 0; i < 100; ++i)
    {
        LumMatrix3 frame = matFrame;
        frame.RotateZ(static_cast<float>(i) / 100.0f * 360.0f);
        const LumVector3 X = frame.GetRow(0);
        float fDistance = 0.0f;
        // Hits at 7 radii or more are dropped as not belonging to the surrounding wall. The
        // negated comparison also drops a distance that is not a number.
        if (!AttachOf(*pParent).IntersectRay(*pParent, vecPoint, X, fDistance) || !(fDistance < 7.0f * fRadius))
            continue;
        box.GrowToInclude(vecPoint + X * fDistance);
        abQuarter[std::min(i / 25, 3)] = true;
    }
    // A hit is needed in each quarter; with one side open the box would be lopsided and pull the
    // point towards the wall that was hit.
    if (!(abQuarter[0] && abQuarter[1] && abQuarter[2] && abQuarter[3]))
        return false;
    // The middle of the box is used, not the mean of the hits, so a side struck by more rays does
    // not draw the point towards it.
    vecPoint = (box.m_vecMin + box.m_vecMax) * 0.5f;
    return true;
}

// Moves each curve point it can centre by changing its offset, leaving the transformed control
// points themselves alone.
void CBranchNode::FitToMesh()
{
    SHandDrawnRecord* pRecord = m_pHandDrawn.get();
    CNode* pParent = GetParentNode();
    if (pRecord == nullptr || pParent == nullptr || pRecord->m_vTransformedControlPoints.empty())
        return;
    // Recorded after the tests, so a fit with nothing to do leaves no undo step, and before the
    // offsets change, so the step can hold the old state.
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->AddUndoStep(this, "Fit to mesh", false);
    // The curve points of the control chain in model space.
    std::vector<size_t> vEntries;
    std::vector<LumVector3> vOld;
    // Curve points sit at every third entry: a chain of 7 entries yields 0, 3 and 6. The offset
    // list may be shorter than the chain, hence the test.
    for (size_t e = 0; e < pRecord->m_vTransformedControlPoints.size(); e += 3)
    {
        LumVector3 local = pRecord->m_vTransformedControlPoints[e];
        if (e < pRecord->m_vControlPointOffsets.size())
            local += pRecord->m_vControlPointOffsets[e];
        vEntries.push_back(e);
        vOld.push_back(pRecord->m_vecStartPos + pRecord->m_matStart.Transform(local));
    }
    // Starting from a copy means a point that cannot be centred gets a zero shift below.
    std::vector<LumVector3> vNew = vOld;
    const SpineVertexList& spine = m_sLod0.m_vSpine;
    float t = 0.0f;
    // Point 0 is skipped so the branch stays where it starts. t sums the straight distances
    // between points and is looked up against the spine's lengths.
    for (size_t k = 1; k < vOld.size(); ++k)
    {
        t += (vOld[k] - vOld[k - 1]).Length();
        for (size_t s = 0; s + 2 < spine.size(); ++s)
        {
            const float a = spine[s].m_fLength, b = spine[s + 1].m_fLength;
            if (t < a || t > b)
                continue;
            // With t = 3 between lengths 2 and 6, f is 0.25, and frame and radius are blended by
            // it. A segment of no length uses its first vertex.
            const float f = b > a ? (t - a) / (b - a) : 0.0f;
            LumMatrix3 frame;
            for (int m = 0; m < 9; ++m)
                frame.m_af[m] = spine[s].m_matFrame.m_af[m] + (spine[s + 1].m_matFrame.m_af[m] - spine[s].m_matFrame.m_af[m]) * f;
            const float r = spine[s].m_fRadius + (spine[s + 1].m_fRadius - spine[s].m_fRadius) * f;
            CenterInParentCrossSection(this, vNew[k], frame, r);
            break;
        }
    }
    // Must come before the loop, which indexes offsets by chain entry.
    if (pRecord->m_vControlPointOffsets.size() < pRecord->m_vTransformedControlPoints.size())
        pRecord->m_vControlPointOffsets.resize(pRecord->m_vTransformedControlPoints.size());
    // Only the difference is turned back into the start frame, so the start position drops out. It
    // is added because vOld already includes the present offset.
    for (size_t k = 1; k < vOld.size(); ++k)
        pRecord->m_vControlPointOffsets[vEntries[k]] += pRecord->m_matStartInverse.Transform(vNew[k] - vOld[k]);
    Invalidate();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestRedraw();
}

// ---- Buttons ----

void CBranchNode::EditGlobalWind()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp == nullptr)
        return;
    // Clearing the selection must come first, or the fan selected next would be cleared too.
    pApp->SelectAll(false);
    if (CTreeModel* pModel = GetModel())
        if (CFan* pFan = pModel->GetFan())
            pFan->SetSelected(true);
    pApp->RequestPropertyFilter(std::string());
    pApp->SceneChanged();
}

// Works on a property table passed in by the caller; IsActionProperty does the same for the node's
// own properties.
bool CBranchNode::IsGeneratorActionProperty(LumProperty* pProperty, NodePropertyTable& vTable)
{
    if (pProperty == nullptr)
        return false;
    for (int n : kButtonRows)
        if (Entry(vTable, n) == pProperty)
            return true;
    return false;
}

// Acts for the whole generator, so conversion goes through GetGenerator. Fitting needs one node's
// control chain and spine, so here it only prints a warning.
void CBranchNode::OnPropertyButton(LumProperty* pProperty, NodePropertyTable& vTable)
{
    if (pProperty == nullptr || DocumentBusy(GetModel()))
        return;
    if (pProperty == Entry(vTable, BranchValue::WIND_EDIT_GLOBAL))
        EditGlobalWind();
    else if (pProperty == Entry(vTable, kConvertToHandDrawn))
    {
        if (CTreeModel* pModel = GetModel())
            pModel->ToggleHandDrawn(GetGenerator());
    }
    else if (pProperty == Entry(vTable, kFitToMesh))
        LumSysApp::PrintMessage("<warning>'Fit to mesh' should be done on a node by node basis.\n");
}

// Properties that are not one of the three buttons are left to the base class.
bool CBranchNode::IsActionProperty(LumProperty* pProperty)
{
    if (pProperty != nullptr && HasNodeProperties())
        for (int n : kButtonRows)
            if (GetEditProperty(n) == pProperty)
                return true;
    return CNode::IsActionProperty(pProperty);
}

// Acts on this node alone. The base class is called even after a button was handled, but not while
// the model is restoring.
void CBranchNode::OnActionProperty(LumProperty* pProperty)
{
    if (DocumentBusy(GetModel()))
        return;
    if (pProperty != nullptr && HasNodeProperties())
    {
        if (pProperty == GetEditProperty(BranchValue::WIND_EDIT_GLOBAL))
            EditGlobalWind();
        else if (pProperty == GetEditProperty(kConvertToHandDrawn))
        {
            if (CTreeModel* pModel = GetModel())
                pModel->ToggleNodeHandDrawn(this, false, false, false);
            if (LumSysApp* pApp = LumSysApp::GetInstance())
            {
                pApp->RequestUpdate();
                pApp->RequestPropertyBarRefresh(true, true);
            }
        }
        else if (pProperty == GetEditProperty(kFitToMesh))
            FitToMesh();
    }
    CNode::OnActionProperty(pProperty);
}
