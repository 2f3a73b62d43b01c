// The stitch's tools: "Center stitch", "Orient stitch to look vector", the texture-blend
// randomizer, their dispatch, and the gizmo offset a new parent gives.
#include <cmath>

#include "dadedor/details/TargetNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/surfaces/StitchNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumQuaternion.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSysApp.h"

using namespace StitchValue;

namespace {

// Moves, turns and re-textures a stitch by writing its properties instead of its position or
// frame. OnActionProperty and OnPropertyButton match the pressed property to a tool, and do
// nothing while a window flag is set. The two placement tools first check that the attachment
// frame can be inverted, then record an undo step, write the anchor properties and end in
// AfterTool, which asks for the recompute. The randomizer writes to the generator's properties
// instead. LinkTo stands apart and only updates the gizmo offset.
void AddToProperty(LumProperty* pProperty, float fDelta)
{
    if (pProperty != nullptr)
        pProperty->SetFloat(pProperty->GetFloat() + fDelta);
}

void SetProperty(LumProperty* pProperty, float fValue)
{
    if (pProperty != nullptr)
        pProperty->SetFloat(fValue);
}

}  // namespace

// Turns a world offset into the attachment frame's own axes. On false, vecOut must not be used: it
// may be unset or hold non-finite numbers.
bool StitchGeometry::AnchorOffset(const LumMatrix3& attachFrame, const LumVector3& vecOffset, LumVector3& vecOut)
{
    LumMatrix3 inverse = attachFrame;
    if (!inverse.Invert())
        return false;
    vecOut = inverse.Transform(vecOffset);
    return std::isfinite(vecOut.x) && std::isfinite(vecOut.y) && std::isfinite(vecOut.z);
}

// Finds the middle of the box around the hit points, not their average: hits at x = 0, 0 and 6
// give 3, not 2. It needs at least three hits.
bool CStitchNode::CenterTarget(LumVector3& vecTarget) const
{
    if (m_vIndicators.size() < 3)
        return false;
    LumBoundingBox box;
    int nHits = 0;
    for (size_t i = 0; i + 1 < m_vIndicators.size(); i += 2)
    {
        const LumVector3& c = m_vIndicators[i];
        // A pair whose first entry is exactly (1, 0, 0) does not count as a hit, so its point must
        // not widen the box.
        if (c.x == 1.0f && c.y == 0.0f && c.z == 0.0f)
            continue;
        box.GrowToInclude(m_vIndicators[i + 1]);
        ++nHits;
    }
    if (nHits < 3)
        return false;
    vecTarget = box.IsValid() ? (box.m_vecMin + box.m_vecMax) * 0.5f : LumVector3{};
    return true;
}

// Last step of both placement tools. It runs after the property writes, so the update it requests
// works from the new anchor values.
void CStitchNode::AfterTool()
{
    Invalidate();
    if (CNode* pParent = GetParentNode())
        pParent->Invalidate();
    if (CTreeModel* pModel = GetModel())
        pModel->MarkAnchorsStale();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

bool CStitchNode::CenterStitch()
{
    LumVector3 c;
    if (!CenterTarget(c))
        return false;
    // A singular attachment frame has no anchor offset for the move: nothing is written.
    LumVector3 d;
    if (!StitchGeometry::AnchorOffset(GetAttachFrame(), c - m_vecPosition, d))
        return false;
    // The undo step comes after the last check that can fail and before the first write, so a
    // refused move leaves no step behind.
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->AddUndoStep(this, "Center stitch", false);
    // The offsets are added because d is a move relative to the present position, whereas the
    // orient tool overwrites its values.
    AddToProperty(GetCommonProperty(PROP_ANCHOR_X), d.x);
    AddToProperty(GetCommonProperty(PROP_ANCHOR_Y), d.y);
    AddToProperty(GetCommonProperty(PROP_ANCHOR_Z), d.z);
    AfterTool();
    return true;
}

bool CStitchNode::OrientStitchToLookVector(const LumVector3& vecViewDirection)
{
    LumMatrix3 inverse = GetAttachFrame();
    if (!inverse.Invert())
        return false;
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->AddUndoStep(this, "Orient stitch to look vector", false);
    LumMatrix3 A;
    // The view direction is negated, so the frame is aligned to the direction back towards the
    // viewer.
    AlignFrameToDirection(vecViewDirection * -1.0f, {0.0f, 0.0f, 1.0f}, A);
    LumMatrix3 rotation;
    inverse.Multiply(rotation, A);
    SLumQuaternion q;
    rotation.ToQuaternion(q);
    // The four anchor properties take the raw quaternion parts; the angle property receives w, not
    // an angle in degrees or radians.
    SetProperty(GetCommonProperty(PROP_ANCHOR_AXIS_X), q.m_fX);
    SetProperty(GetCommonProperty(PROP_ANCHOR_AXIS_Y), q.m_fY);
    SetProperty(GetCommonProperty(PROP_ANCHOR_AXIS_Z), q.m_fZ);
    SetProperty(GetCommonProperty(PROP_ANCHOR_ANGLE), q.m_fW);
    AfterTool();
    return true;
}

// Seeds the random draws from the given time, so equal times give equal values. One second gives
// the seed 2147483.
void CStitchNode::RandomizeTextureBlend(double dSeconds)
{
    if (m_pGenerator == nullptr)
        return;
    SRandomPosition position;
    const double d = std::floor(dSeconds / 1000.0 * 2147483647.0);
    // Converting a negative, non-finite or too large double to an integer is undefined, so such
    // times become 0. Only the low 32 bits are used, which wrap after about 2000 seconds.
    const uint64_t uiBits = std::isfinite(d) && d >= 0.0 && d < 1.8e19 ? static_cast<uint64_t>(d) : 0u;
    FoldSeed(position, static_cast<uint32_t>(uiBits & 0xFFFFFFFFu));
    auto& v = m_pGenerator->m_vProperties;
    const auto Set = [&](int nRecord, float f) {
        if (static_cast<size_t>(nRecord) < v.size())
            SetProperty(v[static_cast<size_t>(nRecord)], f);
    };
    // A draw of 0.5 gives a scale of 11. This draw must stay ahead of the loop, since the order of
    // draws decides which record gets which value.
    Set(TEXTURE_NOISE_SCALE, 2.0f + 18.0f * DrawRandom(position));
    for (int nRecord = 35; nRecord <= 40; ++nRecord)
        Set(nRecord, DrawRandom(position));
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

void CStitchNode::OnActionProperty(LumProperty* pProperty)
{
    if (CTargetNode::AnyWindowFlag())
        return;
    LumSysApp* pApp = LumSysApp::GetInstance();
    // The null test keeps a null pProperty from matching a lookup that also returned null.
    if (pProperty != nullptr && pProperty == GetEditProperty(TOOL_CENTER))
        CenterStitch();
    else if (pProperty != nullptr && pProperty == GetEditProperty(TOOL_ORIENT))
        OrientStitchToLookVector(pApp != nullptr ? pApp->GetViewDirection() : LumVector3{0.0f, 0.0f, -1.0f});
    else if (pProperty != nullptr && pProperty == GetEditProperty(GENERATE_TEXTURES))
        GenerateBandTextures();
    // The base class is told after the tool has run, and also when no tool matched.
    CNode::OnActionProperty(pProperty);
}

// Matches against the table passed in, not the node's edit properties, so records past the end of
// a short table simply do not match.
void CStitchNode::OnPropertyButton(LumProperty* pProperty, NodePropertyTable& vTable)
{
    if (CTargetNode::AnyWindowFlag() || pProperty == nullptr)
        return;
    const auto Is = [&](int nRecord) {
        return static_cast<size_t>(nRecord) < vTable.size() && vTable[static_cast<size_t>(nRecord)] == pProperty;
    };
    if (Is(GENERATE_TEXTURES))
        GenerateBandTextures();
    else if (Is(TEXTURE_RANDOMIZE))
    {
        LumSysApp* pApp = LumSysApp::GetInstance();
        RandomizeTextureBlend(pApp != nullptr ? pApp->GetSecondsSinceStart() : 0.0);
    }
}

void CStitchNode::LinkTo(LumDisplayObject* pNewParent, bool bLink)
{
    LumDisplayObject::LinkTo(pNewParent, bLink);
    // The window flags come from the copy taken on the GUI thread before the compute.
    if (pNewParent == nullptr || !pNewParent->IsNode() || CTargetNode::AnyWindowFlag())
        return;
    // A parent of length 4 gives an offset of 3. The cast relies on the IsNode() test above.
    m_fGizmoOffset = 0.75f * static_cast<const CNode*>(pNewParent)->GetLength();
}
