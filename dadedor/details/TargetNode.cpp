// The target node: template, values, file data, the target search by style, the target
// frame, the gizmo mesh, the gizmo offset beside the parent and hand placement.
#include "dadedor/details/TargetNode.h"

#include <atomic>
#include <cfloat>
#include <cmath>

#include "dadedor/assets/MeshLod.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/details/DetailCommon.h"
#include "dadedor/details/ZoneShared.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generators/ReadyToCompute.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodePasses.h"
#include "dadedor/node_core/SkinVertex.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumQuaternion.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumRay.h"
#include "lumcommon_source/LumSysApp.h"

using namespace TargetValue;
using DetailKinds::SPropertyRow;

namespace {

// Every record: plain, seed 0 ("Random Seeds:Target"), saved; the settings re-place the node
// and its parent (E3) and refresh the property bar (B7).
const SPropertyRow kTargetRows[] = {
    {0, "Settings:Size", 'R', 1, 0, 0, FLT_MAX, 0, 0, 0, "24", "", nullptr},
    {1, "Settings:Style", 'E', 0, 0, 0, 1, 0, 0, 0, "6,15,24", "3", "Laser|Closest point|Manual|Target locked|Disabled"},
    {2, "Settings:Point:Axis", 'E', 1, 0, 0, 1, 0, 0, 0, "6,15,24", "3", "X|Y|Z|-X|-Y|-Z"},
    {3, "Settings:Point:Towards", 'E', 0, 0, 0, 1, 0, 0, 0, "6,15,24", "3",
     "Normal|Tangent|Binormal|Object X|Object Y|Object Z|World X|World Y|World Z|Target"},
    {4, "Settings:Align:Axis", 'E', 2, 0, 0, 1, 0, 0, 0, "6,15,24", "3", "X|Y|Z|-X|-Y|-Z"},
    {5, "Settings:Align:With", 'E', 1, 0, 0, 1, 0, 0, 0, "6,15,24", "3",
     "Normal|Tangent|Binormal|Object X|Object Y|Object Z|World X|World Y|World Z|Target"},
};

// Atomic because the GUI thread stores them while compute workers read them. The two are stored
// one after the other, not as a pair, so set them before the compute starts.
std::atomic<bool> g_bWindowFlagA{false};
std::atomic<bool> g_bWindowFlagB{false};

// The length test avoids dividing by zero. A zero vector comes back as it is, so callers can't
// count on a unit result.
LumVector3 UnitOrSame(const LumVector3& v) { return v.Length() > 0.0f ? v.Normalized() : v; }

}  // namespace

const char* const CTargetNode::kTemplateMismatchMessage =
    "<alert>[INTERNAL ERROR - %s]TargetNode template does not have matching property order and property record "
    "vectors.\n";

CTargetNode::CTargetNode() = default;

CTargetNode::~CTargetNode() = default;

LumTypeId CTargetNode::GetTypeId() const
{
    // This id differs from m_classId in the kind descriptor at the end of the file; the two are
    // not interchangeable.
    return DetailIds::MakeTypeId(0xA53013A2u, 0xE584, 0x4C84, {0x90, 0x43, 0x7D, 0xD6, 0xCB, 0x2F, 0x9F, 0x1C});
}

const std::vector<std::string>& CTargetNode::SeedSlotNames()
{
    static const std::vector<std::string> s_vNames = {"Random Seeds:Target"};
    return s_vNames;
}

const std::array<int, TargetValue::COUNT>& CTargetNode::DisplayOrder()
{
    // Puts Style (index 1) ahead of Size (index 0). Only the shown order changes; code keeps
    // reading values by their TargetValue index.
    static const std::array<int, TargetValue::COUNT> s_order = {1, 0, 2, 3, 4, 5};
    return s_order;
}

void CTargetNode::RegisterProperties()
{
    // A filled table means an earlier call did the work, so later calls neither rewrite the
    // records nor load the gizmos again.
    if (!Records().empty())
        return;
    Records().assign(TargetValue::COUNT, SPropertyRecord());
    // Row i fills record i, so kTargetRows must hold TargetValue::COUNT rows in the order of the
    // enum.
    for (int i = 0; i < TargetValue::COUNT; ++i)
        DetailKinds::WriteRecord(Records()[static_cast<size_t>(i)], kTargetRows[i]);
    CheckPropertyTemplate();
    // The template is built once on the GUI thread before any compute: the gizmos come with it.
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        LoadGizmoMeshes(pApp->GetApplicationFolder());
}

// ---- Kind answers ----

float CTargetNode::GetLength() const
{
    // A target has no length of its own and passes on its parent's, so nested targets ask on up
    // the chain. Without a parent the answer is 0.
    const CNode* pParent = GetParentNode();
    return pParent != nullptr ? pParent->GetLength() : 0.0f;
}

CNode* CTargetNode::GetSurfaceNode()
{
    // The node's skin is only a gizmo, so the question goes to the parent. A target below another
    // target thus ends up at the surface the upper one answers with.
    CNode* pParent = GetParentNode();
    return pParent != nullptr ? AttachOf(*pParent).GetSurfaceNode(*pParent) : nullptr;
}

bool CTargetNode::CastRayOnSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit, float fSearchLength,
                                const std::array<int32_t, 3>* pHint) const
{
    // Forwarded like GetSurfaceNode: a ray meant for this node is tested against the parent, never
    // against the gizmo. Without a parent the result is false and the output arguments stay
    // untouched.
    const CNode* pParent = GetParentNode();
    return pParent != nullptr && AttachOf(*pParent).CastRayOnSkin(*pParent, ray, hitVertex, hit, fSearchLength, pHint);
}

bool CTargetNode::AcceptsPass(int nPass) const { return IsReadyToCompute(*this, nPass); }

bool CTargetNode::IsPropertyShown(LumProperty* pProperty)
{
    if (pProperty == nullptr)
        return true;
    if (pProperty == GetCommonProperty(PROP_NUM_CHILDREN))
        return false;
    return !DetailKinds::NameHas(pProperty->GetName(), "Lightmap:");
}

bool CTargetNode::GetPropertyState(LumProperty* pProperty, NodePropertyTable&, bool, bool)
{
    if (pProperty != nullptr)
    {
        const std::string name = pProperty->GetName();
        // "Forces:" rows pass IsPropertyShown and are greyed out here, whereas "Lightmap:" rows
        // are hidden there as well.
        pProperty->SetEnabled(!DetailKinds::NameHas(name, "Forces:") && !DetailKinds::NameHas(name, "Lightmap:"));
    }
    return true;
}

void CTargetNode::GetPropertyGroups(std::vector<SPropertyGroup>& vGroups)
{
    vGroups.clear();
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Edit mode 4 and above drops the generation group. Without an application object both groups
    // are listed.
    if (pApp == nullptr || pApp->GetEditMode() < 4)
        AddPropertyGroup(vGroups, "Gen", "Generation:");
    AddPropertyGroup(vGroups, "Settings", "Settings:");
}

void CTargetNode::OnActionProperty(LumProperty* pProperty)
{
    if (!AnyWindowFlag())
        CNode::OnActionProperty(pProperty);
}

void CTargetNode::SetWindowFlags(bool bFlagA, bool bFlagB)
{
    g_bWindowFlagA = bFlagA;
    g_bWindowFlagB = bFlagB;
}

bool CTargetNode::AnyWindowFlag() { return g_bWindowFlagA || g_bWindowFlagB; }

// ---- File data ----

void CTargetNode::SaveXml(LumMasterXMLInterface& xml)
{
    // The target point is saved because the Locked style takes it over from the last compute. The
    // target frame and the miss point are not saved, since AttachToParent sets them anew.
    xml.WriteChildFloat("m_fGizmoOffset_x", m_vecGizmoOffset.x);
    xml.WriteChildFloat("m_fGizmoOffset_y", m_vecGizmoOffset.y);
    xml.WriteChildFloat("m_fGizmoOffset_z", m_vecGizmoOffset.z);
    xml.WriteChildFloat("m_fTarget_x", m_vecTarget.x);
    xml.WriteChildFloat("m_fTarget_y", m_vecTarget.y);
    xml.WriteChildFloat("m_fTarget_z", m_vecTarget.z);
    CNode::SaveXml(xml);
}

void CTargetNode::LoadXml(LumMasterXMLInterface& xml)
{
    // The current value is passed as the fallback and also replaces a NaN or infinity from the
    // file, which would otherwise reach the positions of attached children through m_vecTarget.
    const auto Read = [&](const char* pszName, float fCurrent) {
        const float f = xml.ReadChildFloat(pszName, fCurrent);
        return std::isfinite(f) ? f : fCurrent;
    };
    m_vecGizmoOffset.x = Read("m_fGizmoOffset_x", m_vecGizmoOffset.x);
    m_vecGizmoOffset.y = Read("m_fGizmoOffset_y", m_vecGizmoOffset.y);
    m_vecGizmoOffset.z = Read("m_fGizmoOffset_z", m_vecGizmoOffset.z);
    m_vecTarget.x = Read("m_fTarget_x", m_vecTarget.x);
    m_vecTarget.y = Read("m_fTarget_y", m_vecTarget.y);
    m_vecTarget.z = Read("m_fTarget_z", m_vecTarget.z);
    CNode::LoadXml(xml);
    Invalidate();
}

void CTargetNode::LinkTo(LumDisplayObject* pNewParent, bool bLink)
{
    // Link first, since the loop below looks for this node in the new parent's child list.
    LumDisplayObject::LinkTo(pNewParent, bLink);
    // A null parent, a parent that is no node or a set window flag keeps the stored offset, so a
    // hand-made placement is not overwritten in those cases.
    if (pNewParent == nullptr || !pNewParent->IsNode() || AnyWindowFlag())
        return;
    const CNode* pParent = static_cast<const CNode*>(pNewParent);
    const LumBoundingBox& box = pParent->GetBoundingBox();
    // An invalid box counts as width 0, which still leaves the gizmo 1.1 units off the parent's
    // position along X.
    const float w = box.IsValid() ? box.m_vecMax.x - box.m_vecMin.x : 0.0f;
    // Counts children of every kind ahead of this one, not just targets. With a box 4 wide and two
    // earlier children the offset becomes (0.5 * 4 + 1.1, 0, 2) = (3.1, 0, 2).
    int k = 0;
    for (const LumDisplayObject* pChild : pParent->GetChildList())
    {
        if (pChild == this)
            break;
        ++k;
    }
    // In the parent's axes: beside its box along X, one unit apart along Z per earlier child.
    m_vecGizmoOffset = {0.5f * w + 1.1f, 0.0f, static_cast<float>(k)};
}

// ---- Target search ----

LumVector3 CTargetNode::PointAxis(int nChoice)
{
    // The case numbers follow the order of the "X|Y|Z|-X|-Y|-Z" choice string, so the two must
    // change together. A value outside 0 to 5 gives Z.
    switch (nChoice)
    {
    case 0: return {1.0f, 0.0f, 0.0f};
    case 1: return {0.0f, 1.0f, 0.0f};
    case 2: return {0.0f, 0.0f, 1.0f};
    case 3: return {-1.0f, 0.0f, 0.0f};
    case 4: return {0.0f, -1.0f, 0.0f};
    case 5: return {0.0f, 0.0f, -1.0f};
    default: return {0.0f, 0.0f, 1.0f};
    }
}

LumVector3 CTargetNode::Direction(int nChoice, const CSkinVertex* pRecord, const LumMatrix3& parentFrame,
                                  const LumVector3& target, const LumVector3& position)
{
    // Choices 0 to 2 need the vertex of a ray hit. Manual and Locked have none and pass null,
    // which gives world Z, X and Y for normal, tangent and binormal.
    switch (nChoice)
    {
    case 0: return pRecord != nullptr ? pRecord->m_vNormal : LumVector3{0.0f, 0.0f, 1.0f};
    case 1: return pRecord != nullptr ? pRecord->m_vTangent : LumVector3{1.0f, 0.0f, 0.0f};
    case 2: return pRecord != nullptr ? pRecord->m_vBinormal : LumVector3{0.0f, 1.0f, 0.0f};
    case 3: return parentFrame.GetRow(0);
    case 4: return parentFrame.GetRow(1);
    case 5: return parentFrame.GetRow(2);
    case 6: return {1.0f, 0.0f, 0.0f};
    case 7: return {0.0f, 1.0f, 0.0f};
    case 8: return {0.0f, 0.0f, 1.0f};
    // Runs from the target back to the node: with the node at (0, 0, 5) and the target at the
    // origin it is (0, 0, 1). It is zero when both coincide, as in the Manual style.
    case 9: return UnitOrSame(position - target);
    default: return {0.0f, 0.0f, 1.0f};
    }
}

void CTargetNode::OrientTarget(const CSkinVertex* pRecord, const LumMatrix3& parentFrame)
{
    const LumVector3 a = PointAxis(GetIntValue(POINT_AXIS));
    const LumVector3 t = Direction(GetIntValue(POINT_TOWARDS), pRecord, parentFrame, m_vecTarget, m_vecPosition);
    AlignFrameToDirection(t, a, m_matTarget);
    LumVector3 b;
    // b is read from the frame the first step has just turned, so it is the present model-space
    // direction of the chosen axis. Taking it before AlignFrameToDirection would describe a stale
    // frame. Z serves both choice 2 and values out of range.
    switch (GetIntValue(ALIGN_AXIS))
    {
    case 0: b = m_matTarget.GetRow(0); break;
    case 1: b = m_matTarget.GetRow(1); break;
    case 3: b = m_matTarget.GetRow(0) * -1.0f; break;
    case 4: b = m_matTarget.GetRow(1) * -1.0f; break;
    case 5: b = m_matTarget.GetRow(2) * -1.0f; break;
    default: b = m_matTarget.GetRow(2); break;
    }
    const LumVector3 w = Direction(GetIntValue(ALIGN_WITH), pRecord, parentFrame, m_vecTarget, m_vecPosition);
    RotateFrameToward(w, b, t, m_matTarget);
    // Zero or parallel directions can leave no defined rotation. One non-finite number in a row
    // discards the whole frame for a default one, because FindAttachPoint hands this matrix to the
    // children.
    for (int r = 0; r < 3; ++r)
    {
        const LumVector3 row = m_matTarget.GetRow(r);
        if (!std::isfinite(row.x) || !std::isfinite(row.y) || !std::isfinite(row.z))
        {
            m_matTarget = LumMatrix3();
            break;
        }
    }
}

bool CTargetNode::FindClosestSurfacePoint(CNode& surface, const LumVector3& p, LumVector3& q, float& fDistance)
{
    // The surface's level-0 skin: a spine's skin (branches), else the skins it draws.
    std::vector<CNodeSkin*> vSkins;
    const std::vector<SSpineVertex>* pSpine = nullptr;
    const CNodeSkin* pSpineSkin = nullptr;
    const CNodeSkin* pWeldSkin = nullptr;
    bool bThin = false, bBroken = false;
    if (AttachOf(surface).GetSpineRecord(surface, -1, 0, pSpine, pSpineSkin, pWeldSkin, bThin, bBroken, false) &&
        pSpineSkin != nullptr)
        vSkins.push_back(const_cast<CNodeSkin*>(pSpineSkin));
    else
        surface.BuildLodGeometry(0, vSkins);
    bool bFound = false;
    // Set even when nothing is found; q is then left unwritten, so callers must test the result
    // before using it.
    fDistance = FLT_MAX;
    for (const CNodeSkin* pSkin : vSkins)
    {
        if (pSkin == nullptr || pSkin->GetTriangleCount() == 0)
            continue;
        // The search runs in the skin's own space: p is shifted by minus the anchor and the answer
        // is shifted back. With an anchor of (0, 0, 10), p = (1, 0, 12) is searched as (1, 0, 2).
        // Distances don't change under the shift, so skins with different anchors compare
        // directly.
        const LumVector3 anchor = pSkin->m_bAnchorAdded ? pSkin->m_vAnchor : LumVector3{};
        LumVector3 closest;
        float d = FLT_MAX;
        // A negative index means no triangle was found. The strict comparison keeps the earlier
        // skin on a tie.
        if (pSkin->ClosestTriangle(p - anchor, closest, d, true) >= 0 && d < fDistance)
        {
            fDistance = d;
            q = closest + anchor;
            bFound = true;
        }
    }
    return bFound;
}

void CTargetNode::AttachToParent()
{
    // Must be read before the reset below, since the Locked style puts this point back.
    const LumVector3 previous = m_vecTarget;
    // Everything is cleared before the early return, so a node that is disabled, has no parent or
    // can't be placed keeps neither a valid position nor a target from the last compute.
    m_ucStateFlags &= static_cast<uint8_t>(~(STATE_VALID_POSITION | STATE_HAS_SKIN));
    m_bHasTarget = false;
    m_vecTarget = LumVector3{};
    m_vecMiss = LumVector3{};
    m_matTarget = LumMatrix3();
    // Kept as a member so that BuildGeometry and FindAttachPoint go by the style of this compute.
    m_nStyle = GetIntValue(STYLE);
    CNode* pParent = GetParentNode();
    if (pParent == nullptr || m_nStyle == STYLE_DISABLED || !ComputeFromParent(pParent, nullptr, nullptr))
        return;
    m_ucStateFlags |= STATE_VALID_POSITION;
    CNode* S = AttachOf(*pParent).GetSurfaceNode(*pParent);
    // Declared outside the switch because pRecord may point at it until OrientTarget runs at the
    // end.
    CSkinVertex hitVertex;
    const CSkinVertex* pRecord = nullptr;
    const LumVector3 P = m_vecPosition;
    switch (m_nStyle)
    {
    case STYLE_LASER:
    {
        SLumRay ray;
        ray.m_vecOrigin = P;
        ray.m_vecDirection = m_matFrame.GetRow(2);
        SSkinHitRecord hit;
        // A miss leaves m_bHasTarget false, so children find no attach point. m_vecMiss then marks
        // a spot four surface lengths along the ray, 40 units out for a length of 10, or the
        // node's own position without a surface.
        if (S != nullptr && AttachOf(*S).CastRayOnSkin(*S, ray, hitVertex, hit, 0.0f, nullptr))
        {
            m_vecTarget = hitVertex.m_vPosition;
            m_bHasTarget = true;
            pRecord = &hitVertex;
        }
        else
            m_vecMiss = P + m_matFrame.GetRow(2) * (4.0f * (S != nullptr ? S->GetLength() : 0.0f));
        break;
    }
    case STYLE_CLOSEST:
    {
        LumVector3 q;
        float d = 0.0f;
        if (S == nullptr || !FindClosestSurfacePoint(*S, P, q, d))
            break;
        // This point stays the target whichever ray hits below. The rays only supply the vertex
        // record, with the normal, tangent and binormal OrientTarget needs, and confirm the
        // target.
        m_vecTarget = q;
        const LumVector3 D = UnitOrSame(q - P);
        // A fixed seed repeats the same jitter in every compute, independent of the node's own
        // seed.
        SRandomPosition random = 0;
        FoldSeed(random, 444);
        LumVector3 O = P;
        const CNodeChildren& surface = AttachOf(*S);
        // The first ray starts exactly at P. The closest point often lies on an edge or corner,
        // where a ray can slip past, so up to nine more start slightly aside. Each shift is
        // measured from P, so they don't add up; at d = 10 the draws are scaled by 0.01.
        for (int i = 0; i < 10 && !m_bHasTarget; ++i)
        {
            SLumRay ray;
            ray.m_vecOrigin = O;
            ray.m_vecDirection = D;
            SSkinHitRecord hit;
            if (surface.CastRayOnSkin(*S, ray, hitVertex, hit, 0.0f, nullptr))
            {
                m_bHasTarget = true;
                pRecord = &hitVertex;
                break;
            }
            const float r1 = DrawRandom(random), r2 = DrawRandom(random), r3 = DrawRandom(random);
            O = P + LumVector3{r1, r2, r3} * (0.001f * d);
        }
        break;
    }
    case STYLE_MANUAL:
        // Children attach at the node's own place; its frame is the starting frame for
        // OrientTarget.
        m_vecTarget = P;
        m_matTarget = m_matFrame;
        m_bHasTarget = true;
        break;
    case STYLE_LOCKED:
        // Only the position is kept. The orientation is worked out again below from the current
        // settings and parent frame, without a surface record.
        m_vecTarget = previous;
        m_bHasTarget = true;
        break;
    default:
        break;
    }
    if (m_bHasTarget)
        OrientTarget(pRecord, pParent->GetFrame());
}

bool CTargetNode::FindAttachPoint(float, float, int, LumVector3& vecPosition, LumMatrix3& matFrame,
                                  LumMatrix3& matAttachFrame, float&, float&, const SChildPlacement*, uint32_t,
                                  CGenerator*, bool)
{
    // Position, angle and the other inputs are ignored, so all children share one point and frame.
    // The parameter and radius outputs are left as the caller set them.
    if (!m_bHasTarget || m_nStyle == STYLE_DISABLED)
        return false;
    vecPosition = m_vecTarget;
    matFrame = m_matTarget;
    matAttachFrame = m_matTarget;
    return true;
}

// ---- Gizmo ----

SMeshLod& CTargetNode::GizmoMesh(bool bLaser)
{
    // One pair of meshes is shared by every target node. Styles other than Laser use the
    // closest-point mesh.
    static SMeshLod s_laser, s_closest;
    return bLaser ? s_laser : s_closest;
}

void CTargetNode::LoadGizmoMeshes(const std::string& applicationFolder)
{
    for (int i = 0; i < 2; ++i)
    {
        SMeshLod& mesh = GizmoMesh(i == 0);
        // A mesh that failed to load stays empty, so another call would try it again.
        if (!mesh.m_vVertices.empty())
            continue;
        // The path climbs out of the application folder: for "/opt/app/bin" the file is looked for
        // in /opt/app/app_data.
        mesh.m_sFilename = applicationFolder + (i == 0 ? "/../app_data/laser.obj" : "/../app_data/closest.obj");
        if (!mesh.LoadFile())
        {
            // Drops whatever a failed load left behind, so BuildGeometry makes an empty skin
            // instead of a partial one.
            mesh.m_vVertices.clear();
            mesh.m_vIndices.clear();
        }
    }
}

void CTargetNode::BuildGeometry()
{
    const SMeshLod& mesh = GizmoMesh(m_nStyle == STYLE_LASER);
    // Half the size, so a mesh reaching from -1 to 1 comes out Size units wide.
    const float s = GetFloatValue(SIZE) * 0.5f;
    const uint32_t n = static_cast<uint32_t>(mesh.m_vVertices.size());
    m_cSkin.ReserveVertices(n);
    m_cSkin.SetAnchor(LumVector3{}, false);
    LumBoundingBox box;
    const LumVector3 X = m_matFrame.GetRow(0), Y = m_matFrame.GetRow(1), Z = m_matFrame.GetRow(2);
    for (uint32_t i = 0; i < n; ++i)
    {
        const float* p = mesh.m_vVertices[i].m_afPosition;
        const float* nn = mesh.m_vVertices[i].m_afNormal;
        CSkinVertex& v = m_cSkin.m_pVertices[i];
        v = CSkinVertex();
        // Rows of the frame act as the gizmo's axes, carrying mesh coordinates into model space.
        // The normals below get the same rotation but no scale, which keeps their length.
        v.m_vPosition = m_vecPosition + (X * p[0] + Y * p[1] + Z * p[2]) * s;
        v.m_fOcclusion = 1.0f;
        v.m_vNormal = X * nn[0] + Y * nn[1] + Z * nn[2];
        v.m_fNormalW = 1.0f;
        v.m_vBinormal = {0.0f, 1.0f, 0.0f};
        v.m_fBinormalW = 0.0f;
        v.m_vTangent = {1.0f, 1.0f, 0.0f};
        v.m_vLodPosition = v.m_vPosition;
        v.m_fRefineWeight = 1.0f;
        v.m_uiColor = 0xFFFFFFFFu;
        m_cSkin.m_pSideRecords[i] = CSkinSideRecord();
        box.GrowToInclude(v.m_vPosition);
    }
    // Rounds down to whole triangles: 10 indices become 9.
    uint32_t nIndices = static_cast<uint32_t>(mesh.m_vIndices.size() / 3 * 3);
    // The first index beyond the vertices ends the list at the start of its triangle, so the skin
    // never refers to a missing vertex. A bad index at 7 leaves 6 indices, two triangles; later
    // triangles are dropped too.
    for (uint32_t i = 0; i < nIndices; ++i)
        if (mesh.m_vIndices[i] >= n)
        {
            nIndices = i / 3 * 3;
            break;
        }
    m_cSkin.ReserveIndices(nIndices);
    std::copy(mesh.m_vIndices.begin(), mesh.m_vIndices.begin() + nIndices, m_cSkin.m_pIndices);
    if (!(box == GetBoundingBox()))
        SetBoundingBox(box);
    // Set even for an empty mesh, which is why BuildLodGeometry tests the vertex count itself.
    m_ucStateFlags |= STATE_HAS_SKIN;
}

void CTargetNode::BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut)
{
    if (IsDeleted() || IsSuppressed() || m_cSkin.m_uiNumVertices == 0)
        return;
    vOut.push_back(&m_cSkin);
}

// ---- Hand placement ----

bool CTargetNode::PlaceByHand(const LumVector3& p, const LumVector3& v)
{
    const CNode* pParent = GetParentNode();
    if (pParent == nullptr)
        return false;
    // A copy, inverted below: from then on M turns model-space directions into the parent's axes.
    LumMatrix3 M = pParent->GetFrame();
    // A singular frame has no inverse: the anchor values would be wrong, so none are written.
    if (!M.Invert())
        return false;
    // The anchor values alone must give the new place; an offset left from LinkTo would be added
    // on top.
    m_vecGizmoOffset = LumVector3{};
    const float L = pParent->GetLength();
    // Pulls the point back against the view direction by a tenth of the parent's length, 2 units
    // for a length of 20, so the node stands in front of the clicked spot and not in it.
    const LumVector3 q = p - v * (0.1f * L) - pParent->GetPosition();
    const LumVector3 local = M.Transform(q);
    LumMatrix3 F;
    // Turns the node's Z axis along the view direction, so a Laser target shoots back at the
    // clicked point. The product with M then expresses that rotation in the parent's axes.
    AlignFrameToDirection(v, LumVector3{0.0f, 0.0f, 1.0f}, F);
    F = F * M;
    SLumQuaternion quaternion;
    F.ToQuaternion(quaternion);
    const float afValues[7] = {local.x, local.y, local.z, quaternion.m_fX, quaternion.m_fY, quaternion.m_fZ, quaternion.m_fW};
    // Relies on seven consecutive common properties from COMMON_ANCHOR_X in the order of afValues:
    // position x, y, z, then quaternion x, y, z, w. A non-finite value is stored as 0.
    for (int i = 0; i < 7; ++i)
        EnsureCommonEdit(COMMON_ANCHOR_X + i).SetFloat(std::isfinite(afValues[i]) ? afValues[i] : 0.0f);
    Invalidate();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The kind

namespace {
const TNodeGeneratorEditing<CTargetNode> kGeneratorEditing{};
// The passes the node takes part in.
const TNodePasses<CTargetNode> kPasses{};
const TNodeChildren<CTargetNode> kChildren{};
const TNodePropertyTables<CTargetNode> kPropertyTables{};
// A target's indicator, drawn only.
const TNodeGeometry<CTargetNode> kGeometry{};
// Holds only the addresses of the tables above, so they need static storage. Designated
// initializers must keep the order in which SNodeKind declares its members.
constexpr SNodeKind kTargetKind{
    .m_uiFileId = 17,
    .m_szTypeName = "Target",
    .m_szClassName = "CTargetNode",
    .m_szDisplayName = "Target",
    .m_classId = DetailIds::MakeTypeId(0xFAB73BBAu, 0xF2CA, 0x45F6, {0xA5, 0x71, 0x60, 0x49, 0xA2, 0x46, 0x1A, 0x9C}),
    .m_pfnCreate = &CreateNodeOfKind<CTargetNode>,
    .m_szIcon = "generator_target.tga",
    .m_uiFlags = NODE_KIND_TAKES_CHILDREN | NODE_KIND_BETA | NODE_KIND_SELECTION_ANCHOR | NODE_KIND_ON_PARENT_BOX,
    .m_pPropertyTables = &kPropertyTables,
    .m_pPasses = &kPasses,
    .m_pChildren = &kChildren,
    .m_pGeneratorEditing = &kGeneratorEditing,
    .m_pGeometry = &kGeometry,
};
} // namespace

const SNodeKind& TargetKind()
{
    // Returns the same object as GetKind, so the two can be compared by address.
    return kTargetKind;
}

const SNodeKind& CTargetNode::GetKind() const
{
    return kTargetKind;
}
