/*
 * Keeps a draggable handle and the settings of the node bound to it in step, in both directions.
 * ReadNode copies the node's position, attachment frame and offset into base values and places the
 * handle there; UpdateFrame later turns a changed transform into node properties measured against
 * those base values. Clicks take another path: MoveToPoint leaves the handle's own transform alone
 * and writes the node's properties from the node's current state. Both paths end by invalidating
 * the node, and m_bReading keeps a read from being written straight back.
 */
#include "dadedor/scene_objects/Anchor.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBase64.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumRay.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// One hook serves every anchor; while it is null, Render draws nothing.
CAnchor::DrawHook s_pDrawHook = nullptr;

// The order matters: the loops below use the index of a name as the index of the vector component
// or axis-angle value stored under it.
const char* const kOffsetNames[3] = {"Common:Anchor:X", "Common:Anchor:Y", "Common:Anchor:Z"};
const char* const kRotationNames[4] = {"Common:Anchor:Axis X", "Common:Anchor:Axis Y", "Common:Anchor:Axis Z",
                                       "Common:Anchor:Angle"};

LumVector3 LookVector()
{
    // Without an application object the direction falls back to +Y, so aligning and snapping still
    // have a unit vector to work with.
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr ? pApp->GetViewDirection() : LumVector3{0.0f, 1.0f, 0.0f};
}

LumMatrix3 RotationOf(const SLumAxisAngle& rotation)
{
    LumMatrix3 m;
    m.RotateAxisAngleRecord(rotation);
    return m;
}

// The nearest hit of the ray on the surface node's skin, as a point.
bool CastOnSkin(const CNode& surface, const LumVector3& vecOrigin, const LumVector3& vecDirection,
                LumVector3& vecHit)
{
    CSkinVertex vertex;
    SSkinHitRecord record;
    if (!AttachOf(surface).IntersectSkin(surface, SLumRay{vecOrigin, vecDirection}, vertex, record))
        return false;
    vecHit = vertex.m_vPosition;
    return true;
}

} // namespace

CAnchor::CAnchor()
{
    LumBase::SetName("Anchor");
    m_pAlign = CreateProperty("Tools:Align with look vector", LUM_PROPERTY_BOOLEAN, false);
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->NewUniqueId(m_guid);
    CreateTransformProperties(true, true, false);
    LumBoundingBox box;
    // The minimum lies above the maximum on each axis, which marks the box as empty.
    box.m_vecMin = {1.0f, 1.0f, 1.0f};
    box.m_vecMax = {-1.0f, -1.0f, -1.0f};
    SetBoundingBox(box);
}

CAnchor::~CAnchor() = default;

LumTypeId CAnchor::GetTypeId() const
{
    LumTypeId id;
    id.m_auiWords[0] = 0xd2b39af1u;
    id.m_auiWords[1] = 0x4ba9b2c9u;
    id.m_auiWords[2] = 0xd5e3ddb5u;
    id.m_auiWords[3] = 0xf2987ef2u;
    return id;
}

void CAnchor::InitGraphics() {}

void CAnchor::SaveXml(LumMasterXMLInterface& xml)
{
    uint8_t aucBytes[16];
    m_guid.ToBytes(aucBytes);
    std::string text;
    EncodeBase64(aucBytes, sizeof(aucBytes), text);
    xml.WriteChildString("guidID", text);
}

void CAnchor::LoadXml(LumMasterXMLInterface& xml)
{
    const std::string text = xml.ReadChildString("guidID", std::string());
    uint8_t aucBytes[16];
    // A missing or undecodable text leaves the identifier as it was, so an anchor loaded without
    // one keeps the identifier from its constructor.
    if (!text.empty() && DecodeBase64(text, aucBytes, sizeof(aucBytes)))
        m_guid = LumGuid::FromBytes(aucBytes);
}

// ---------------------------------------------------------------------------------------------
// Reading and writing the node

void CAnchor::AttachToNode(CNode* pNode)
{
    m_pNode = pNode;
    ReadNode();
}

void CAnchor::UpdateFromNode() { ReadNode(); }

void CAnchor::ReadNode()
{
    if (m_pNode == nullptr)
        return;
    // Placing the handle below can run UpdateFrame. Without this flag that call would write
    // half-read values back to the node and invalidate it.
    m_bReading = true;
    m_vecBasePosition = m_pNode->GetPosition();
    m_matBaseFrame = m_pNode->GetAttachFrame();
    SetTranslation(m_vecBasePosition);
    // A property the node lacks counts as 0. The indexing relies on x, y and z lying next to each
    // other in the vector.
    for (int i = 0; i < 3; ++i)
    {
        LumProperty* p = m_pNode->FindProperty(kOffsetNames[i]);
        (&m_vecBaseOffset.x)[i] = p != nullptr ? static_cast<float>(p->GetFloat()) : 0.0f;
    }
    SLumAxisAngle rotation;
    m_pNode->GetFrame().ToAxisAngle(rotation);
    SetRotation(rotation);
    UpdateMatrix();
    m_bReading = false;
}

bool CAnchor::InverseBaseFrame(LumMatrix3& out) const
{
    // The base frame is copied out before the inversion is tried, so the output is usable only
    // when the call returns true.
    out = m_matBaseFrame;
    return out.Invert();
}

void CAnchor::InvalidateNode()
{
    if (m_pNode == nullptr)
        return;
    m_pNode->Invalidate();
    if (m_pNode->HasKindFlag(NODE_KIND_JOINS_PARENT))
    {
        if (CNode* pParent = m_pNode->GetParentNode())
            pParent->Invalidate();
    }
}

void CAnchor::MarkAnchorsStale()
{
    if (m_pNode != nullptr && m_pNode->GetModel() != nullptr)
        m_pNode->GetModel()->MarkAnchorsStale();
}

// Multiplying by the inverse base takes the attachment frame out of the rotation, so the node
// stores only the difference: a rotation equal to the base frame gives the identity and an angle
// of 0. The bound node must not be null here; callers check it.
void CAnchor::WriteRotation(const LumMatrix3& rotation, const LumMatrix3& inverseBase)
{
    SLumAxisAngle axisAngle;
    (rotation * inverseBase).ToAxisAngle(axisAngle);
    const float afValues[4] = {axisAngle.m_fX, axisAngle.m_fY, axisAngle.m_fZ, axisAngle.m_fAngle};
    for (int i = 0; i < 4; ++i)
    {
        if (LumProperty* p = m_pNode->FindProperty(kRotationNames[i]))
            p->SetFloat(afValues[i]);
    }
}

void CAnchor::UpdateFrame(bool bFromParent)
{
    LumMatrix3 inverseBase;
    if (!m_bReading && m_pNode != nullptr && !bFromParent && InverseBaseFrame(inverseBase))
    {
        // The base values stay as last read, so repeated calls during one drag start from the same
        // origin and do not add up. With an identity frame, base position (5,0,0) and base offset
        // (0,0,2), a handle at (6,0,0) writes (1,0,2).
        const LumVector3 offset = inverseBase.Transform(GetTranslation() - m_vecBasePosition) + m_vecBaseOffset;
        for (int i = 0; i < 3; ++i)
        {
            if (LumProperty* p = m_pNode->FindProperty(kOffsetNames[i]))
                p->SetFloat((&offset.x)[i]);
        }
        WriteRotation(RotationOf(GetRotation()), inverseBase);
        InvalidateNode();
    }
    LumDisplayObject::UpdateFrame(bFromParent);
}

void CAnchor::Update()
{
    InvalidateNode();
    LumDisplayObject::Update();
}

bool CAnchor::IsActionProperty(LumProperty* pProperty)
{
    return (pProperty != nullptr && pProperty == m_pAlign) || LumDisplayObject::IsActionProperty(pProperty);
}

void CAnchor::OnActionProperty(LumProperty* pProperty)
{
    if (pProperty == nullptr || pProperty != m_pAlign)
        return LumDisplayObject::OnActionProperty(pProperty);
    // The anchor's own Z axis turns to face the viewer.
    LumMatrix3 rotation = RotationOf(GetRotation());
    // The look vector points away from the viewer, hence the minus sign.
    AlignFrameToDirection(-LookVector(), LumVector3{0.0f, 0.0f, 1.0f}, rotation);
    SLumAxisAngle axisAngle;
    rotation.ToAxisAngle(axisAngle);
    SetRotation(axisAngle);
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

void CAnchor::GetParentMatrix(LumMatrix4& out) const { out.SetIdentity(); }

// ---------------------------------------------------------------------------------------------
// Moving the node to a point

void CAnchor::MoveToPoint(LumVector3 vecPoint, bool bOrient)
{
    if (m_pNode == nullptr)
        return;
    // A stitch node ignores bOrient, since the snap sets both its place and its direction.
    // SnapStitchNode also does its own invalidating, so returning here skips nothing.
    if (m_pNode->HasKindFlag(NODE_KIND_JOINS_PARENT))
        return SnapStitchNode(vecPoint);
    if (bOrient)
        OrientNodeTowards(vecPoint - m_pNode->GetPosition());
    else
        MoveNodeBy(vecPoint);
    InvalidateNode();
    MarkAnchorsStale();
}

void CAnchor::MoveNodeBy(const LumVector3& vecPoint)
{
    // This uses the node's current attachment frame, not the base frame kept from the last read,
    // because a click can come without a handle drag.
    LumMatrix3 inverseBase = m_pNode->GetAttachFrame();
    if (!inverseBase.Invert())
        return;  // a degenerate attachment frame: leave the values alone
    // The delta runs from the node's present position to the point, so it is added to the stored
    // offset instead of replacing it. With an identity frame, a node at (1,0,0), a point at
    // (4,0,0) and a stored X of 2, X becomes 5.
    const LumVector3 delta = inverseBase.Transform(vecPoint - m_pNode->GetPosition());
    for (int i = 0; i < 3; ++i)
    {
        if (LumProperty* p = m_pNode->FindProperty(kOffsetNames[i]))
            p->SetFloat(p->GetFloat() + (&delta.x)[i]);
    }
}

void CAnchor::OrientNodeTowards(const LumVector3& vecDirection)
{
    LumMatrix3 inverseBase = m_pNode->GetAttachFrame();
    if (!inverseBase.Invert())
        return;
    LumMatrix3 frame;
    AlignFrameToDirection(vecDirection.Normalized(), LumVector3{0.0f, 0.0f, 1.0f}, frame);
    WriteRotation(frame, inverseBase);
}

// Finds the middle of the branch along the view line, then the two nearest skin points on opposite
// sides of that middle; the normal to both directions gives the branch direction. The node's
// properties are written only after all searches succeed, so a failed snap leaves them unchanged.
void CAnchor::SnapStitchNode(const LumVector3& p)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    const auto requestUpdate = [pApp] {
        if (pApp != nullptr)
            pApp->RequestUpdate();
    };
    CNode* pParent = m_pNode->GetParentNode();
    CNode* pSurface = pParent != nullptr ? AttachOf(*pParent).GetSurfaceNode(*pParent) : nullptr;
    if (pSurface == nullptr)
        return;
    const float a0 = pSurface->GetLength();
    const LumVector3 look = LookVector();

    // The branch under the point: a pair of hits through it, far enough apart.
    bool bFound = false;
    LumVector3 c;
    // At most five step sizes are tried: 0.0001, 0.0005, 0.0025, 0.0125 and 0.0625 of the surface
    // node's length.
    for (float L = 0.0001f; L < 0.1f && !bFound; L *= 5.0f)
    {
        // The origin is pushed past the clicked point and rays go both ways from it. With a length
        // of 10 and L at 0.0125 it lies 0.125 beyond the point, and the two hits must be more than
        // 0.25 apart, which rejects pairs lying close around the origin.
        const LumVector3 o = p + look * (a0 * L);
        LumVector3 h0, h1;
        if (CastOnSkin(*pSurface, o, -look, h0) && CastOnSkin(*pSurface, o, look, h1) &&
            (h1 - h0).Length() > 2.0f * a0 * L)
        {
            c = (h0 + h1) * 0.5f;
            bFound = true;
        }
    }
    if (!bFound)
        return requestUpdate();

    SRandomPosition position = 0;
    const double dSeconds = pApp != nullptr ? pApp->GetSecondsSinceStart() : 0.0;
    // The seed changes every tenth of a second: 12.34 seconds give 123.
    FoldSeed(position, static_cast<uint32_t>(dSeconds * 10.0));
    const auto randomDirection = [&position] {
        LumVector3 d;
        d.x = DrawRandomSigned(position);
        d.y = DrawRandomSigned(position);
        d.z = DrawRandomSigned(position);
        return d == LumVector3{} ? d : d.Normalized();
    };
    // Keeps the closest of up to 500 random hits around the middle. If nothing is hit, fBest stays
    // at FLT_MAX and the final test fails, as it does for a hit farther away than half the surface
    // node's length.
    const auto nearestHit = [&](const LumVector3* pAway, LumVector3& vecBest) {
        float fBest = FLT_MAX;
        for (int i = 0; i < 500; ++i)
        {
            const LumVector3 d = randomDirection();
            if (pAway != nullptr && d.Dot(*pAway) > 0.0f)
                continue;  // within 90 degrees of the first hit's direction
            LumVector3 hit;
            if (d != LumVector3{} && CastOnSkin(*pSurface, c, d, hit) && (hit - c).Length() < fBest)
            {
                fBest = (hit - c).Length();
                vecBest = hit;
            }
        }
        return fBest <= a0 * 0.5f;
    };
    LumVector3 h1, h2;
    if (!nearestHit(nullptr, h1))
        return;
    const LumVector3 n = (h1 - c).Normalized();
    if (!nearestHit(&n, h2))
        return;

    LumVector3 t;
    if (h1 != LumVector3{})
    {
        // Both directions run from the middle to the skin, so their cross product runs along the
        // branch. The sign is then chosen to lead away from the parent's position: for directions
        // (0,1,0) and n = (1,0,0) the product is (0,0,-1), which flips to (0,0,1) when the middle
        // lies above the parent in Z.
        t = (h2 - c).Normalized().Cross(n).Normalized();
        if ((c - pParent->GetPosition()).Dot(t) < 0.0f)
            t = -t;
    }
    else
    {
        t = pSurface->GetFrame().GetRow(2);
    }
    MoveNodeBy(c);
    OrientNodeTowards(t);
    InvalidateNode();
    if (pParent != nullptr)
        pParent->Invalidate();
    MarkAnchorsStale();
    requestUpdate();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CAnchor::SetDrawHook(DrawHook pDraw) { s_pDrawHook = pDraw; }

void CAnchor::Render(int /*nValue*/, bool bPickMode, const SViewParameters* pView, int nPass)
{
    // Anchors are drawn in pass 1 only and cannot be hit by picking.
    if (bPickMode || nPass != 1)
        return;
    if (s_pDrawHook != nullptr)
        s_pDrawHook(*this, pView, nPass);
}
