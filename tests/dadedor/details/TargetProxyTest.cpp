// Target and proxy nodes without a model: the target's direction table, its styles on a mesh
// zone's surface, gizmo offsets beside the parent (and not while a window flag is set), hand
// placement on a singular parent frame, a missing gizmo; proxy spikes, meshes and radii,
// overrides, culling answers and the mesh assignment.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/details/ProxyNode.h"
#include "dadedor/details/TargetNode.h"
#include "dadedor/details/ZoneNode.h"
#include "dadedor/node_core/SkinVertex.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "tests/support/TestFixtures.h"

namespace {

class TargetProxyTest : public SylvaTest
{
protected:
    void TearDown() override { CTargetNode::SetWindowFlags(false, false); }
};

template <class TNode>
std::unique_ptr<TNode> MakeNode()
{
    auto pNode = std::make_unique<TNode>();
    pNode->RegisterProperties();
    const PropertyRecordTable& records = pNode->GetPropertyRecords();
    for (size_t i = 0; i < records.size(); ++i)
        pNode->m_aValues[i].m_uiValue = records[i].m_defaultValue.m_uiBits;
    return pNode;
}

// A flat 8 x 8 mesh zone at the origin facing +Z (in mesh mode, placed).
std::unique_ptr<CZoneNode> SurfaceZone()
{
    auto pZone = MakeNode<CZoneNode>();
    pZone->m_ucStateFlags |= CNode::STATE_VALID_POSITION;
    SMeshAsset mesh;
    for (SMeshLod& lod : mesh.m_vLods)
    {
        for (int j = 0; j <= 1; ++j)
            for (int i = 0; i <= 1; ++i)
            {
                SMeshVertex v;
                v.m_afPosition[0] = 8.0f * i - 4.0f;
                v.m_afPosition[1] = 8.0f * j - 4.0f;
                v.m_afNormal[2] = 1.0f;
                v.m_afTangent[0] = 1.0f;
                v.m_afBinormal[1] = 1.0f;
                lod.m_vVertices.push_back(v);
            }
        lod.m_vIndices = {0, 1, 3, 0, 3, 2};
    }
    pZone->BuildZoneMesh(&mesh, false);
    pZone->UpdateBounds();
    return pZone;
}

void ExpectNear(const LumVector3& a, const LumVector3& b, float e, const char* pszWhat)
{
    EXPECT_NEAR(a.x, b.x, e) << pszWhat;
    EXPECT_NEAR(a.y, b.y, e) << pszWhat;
    EXPECT_NEAR(a.z, b.z, e) << pszWhat;
}

}  // namespace

// The direction table: surface record directions with their defaults, the parent's axes, world
// axes and the direction to the target; the point axes of "Settings:Point:Axis".
TEST_F(TargetProxyTest, DirectionTable)
{
    CSkinVertex hit;
    hit.m_vNormal = {0, 1, 0};
    hit.m_vTangent = {0, 0, 1};
    hit.m_vBinormal = {1, 0, 0};
    LumMatrix3 parent;
    parent.RotateZ(90.0f);
    const LumVector3 target{0, 0, 0}, position{0, 0, 3};
    const struct
    {
        int nChoice;
        bool bRecord;
        LumVector3 expected;
    } cases[] = {{0, true, {0, 1, 0}},  {0, false, {0, 0, 1}}, {1, true, {0, 0, 1}},  {1, false, {1, 0, 0}},
                 {2, false, {0, 1, 0}}, {3, false, parent.GetRow(0)}, {5, false, parent.GetRow(2)},
                 {7, false, {0, 1, 0}}, {9, false, {0, 0, 1}}, {42, false, {0, 0, 1}}};
    for (const auto& c : cases)
        ExpectNear(CTargetNode::Direction(c.nChoice, c.bRecord ? &hit : nullptr, parent, target, position), c.expected,
                   1e-6f, "direction");
    ExpectNear(CTargetNode::PointAxis(4), {0, -1, 0}, 0.0f, "-Y");
    ExpectNear(CTargetNode::PointAxis(9), {0, 0, 1}, 0.0f, "other");
}

// The styles on a mesh zone's surface: a laser down onto it and one up into nothing, the
// closest point, manual, locked (the previous point) and disabled (no attach point). With the
// defaults the children's Y axis is the surface normal at a hit.
TEST_F(TargetProxyTest, StylesFindTheirTargets)
{
    struct SCase
    {
        const char* pszName;
        int nStyle;
        bool bFacingDown;
        bool bHasTarget;
        LumVector3 target;
    };
    const SCase cases[] = {
        {"laser down", CTargetNode::STYLE_LASER, true, true, {0, 0, 0}},
        {"laser into nothing", CTargetNode::STYLE_LASER, false, false, {0, 0, 0}},
        {"closest point", CTargetNode::STYLE_CLOSEST, false, true, {0, 0, 0}},
        {"manual", CTargetNode::STYLE_MANUAL, false, true, {0, 0, 2}},
        {"locked", CTargetNode::STYLE_LOCKED, false, true, {1, 2, 3}},
        {"disabled", CTargetNode::STYLE_DISABLED, false, false, {0, 0, 0}},
    };
    for (const SCase& c : cases)
    {
        auto pZone = SurfaceZone();
        const float w = pZone->GetBoundingBox().GetExtent().x;
        auto pTarget = MakeNode<CTargetNode>();
        pTarget->LinkTo(pZone.get(), true);
        // The target stands at the zone's position plus its gizmo offset along the zone's X axis.
        pZone->m_vecPosition = LumVector3{-(0.5f * w + 1.1f), 0.0f, 2.0f};
        if (c.bFacingDown)
            pZone->m_matFrame.RotateX(180.0f);
        pTarget->m_aValues[TargetValue::STYLE].SetRawInt(c.nStyle);
        pTarget->m_vecTarget = LumVector3{1, 2, 3};
        pTarget->AttachToParent();
        EXPECT_EQ(pTarget->HasTarget(), c.bHasTarget) << c.pszName;
        LumVector3 P;
        LumMatrix3 F, G;
        float fParameter = 0.0f, fRadius = 0.0f;
        const bool bAttach = pTarget->FindAttachPoint(0, 0, -1, P, F, G, fParameter, fRadius, nullptr, 0, nullptr, true);
        EXPECT_EQ(bAttach, c.bHasTarget) << c.pszName;
        if (c.bHasTarget)
            ExpectNear(P, c.target, 1e-4f, c.pszName);
        if (c.nStyle == CTargetNode::STYLE_LASER && c.bHasTarget)
            ExpectNear(F.GetRow(1), {0, 0, 1}, 1e-4f, "Y along the normal");
        if (c.nStyle == CTargetNode::STYLE_LASER && !c.bHasTarget)
            ExpectNear(pTarget->m_vecMiss, LumVector3{0, 0, 2} + LumVector3{0, 0, 4.0f * pZone->GetLength()}, 1e-3f,
                       "miss point");
        pTarget->LinkTo(nullptr, true);
    }
}

// Three targets linked in turn under one parent stand beside its box, one unit apart along its
// Z axis; while a tree window flag is set (copied before the compute) the offset stays.
TEST_F(TargetProxyTest, GizmoOffsetsStandInARow)
{
    auto pZone = SurfaceZone();
    const float w = pZone->GetBoundingBox().GetExtent().x;
    std::vector<std::unique_ptr<CTargetNode>> vTargets;
    for (int k = 0; k < 3; ++k)
    {
        vTargets.push_back(MakeNode<CTargetNode>());
        vTargets.back()->LinkTo(pZone.get(), true);
        ExpectNear(vTargets.back()->GetBoxAttachOffset(), {0.5f * w + 1.1f, 0.0f, static_cast<float>(k)}, 1e-5f,
                   "offset");
    }
    CTargetNode::SetWindowFlags(true, false);
    auto pLate = MakeNode<CTargetNode>();
    pLate->LinkTo(pZone.get(), true);
    ExpectNear(pLate->GetBoxAttachOffset(), {0, 0, 0}, 0.0f, "not while a window flag is set");
    CTargetNode::SetWindowFlags(false, false);
    for (auto& pTarget : vTargets)
        pTarget->LinkTo(nullptr, true);
    pLate->LinkTo(nullptr, true);
}

// Hand placement: in front of the clicked point by a tenth of the parent's length; a parent
// frame that cannot be inverted writes no anchor values at all.
TEST_F(TargetProxyTest, HandPlacementNeedsAnInvertibleParentFrame)
{
    auto pZone = SurfaceZone();
    auto pTarget = MakeNode<CTargetNode>();
    pTarget->LinkTo(pZone.get(), true);
    const LumVector3 p{1, 2, 3}, v{0, 1, 0};
    ASSERT_TRUE(pTarget->PlaceByHand(p, v));
    const float L = pZone->GetLength();
    EXPECT_NEAR(pTarget->GetCommonOffset(CNode::COMMON_ANCHOR_Y), 2.0f - 0.1f * L, 1e-4f);
    EXPECT_NEAR(pTarget->GetCommonOffset(CNode::COMMON_ANCHOR_X), 1.0f, 1e-5f);

    auto pSingular = MakeNode<CTargetNode>();
    pSingular->LinkTo(pZone.get(), true);
    pZone->m_matFrame = LumMatrix3::FromArray(std::array<float, 9>{}.data());
    EXPECT_FALSE(pSingular->PlaceByHand(p, v));
    EXPECT_TRUE(pSingular->GetEdits().empty());
    pTarget->LinkTo(nullptr, true);
    pSingular->LinkTo(nullptr, true);
}

// Without the gizmo files the gizmo stays empty and nothing breaks.
TEST_F(TargetProxyTest, MissingGizmoLeavesAnEmptySkin)
{
    const SMeshLod savedLaser = CTargetNode::GizmoMesh(true);
    const SMeshLod savedClosest = CTargetNode::GizmoMesh(false);
    CTargetNode::GizmoMesh(true) = SMeshLod();
    CTargetNode::GizmoMesh(false) = SMeshLod();
    CTargetNode::LoadGizmoMeshes("/nonexistent/folder");
    EXPECT_TRUE(CTargetNode::GizmoMesh(true).m_vVertices.empty());
    auto pTarget = MakeNode<CTargetNode>();
    pTarget->BuildGeometry();
    EXPECT_EQ(pTarget->m_cSkin.m_uiNumVertices, 0u);
    std::vector<CNodeSkin*> vSkins;
    pTarget->BuildLodGeometry(0, vSkins);
    EXPECT_TRUE(vSkins.empty());
    CTargetNode::GizmoMesh(true) = savedLaser;
    CTargetNode::GizmoMesh(false) = savedClosest;
}

// Spikes are 20 x 1 times the size scalar, their collision radius the spike radius times the
// global scale; a mesh proxy's radius is its box's farthest corner times the global scale; an
// override of -1 means spikes, and a mesh that is not there falls back to spikes.
TEST_F(TargetProxyTest, ProxyGeometryAndRadii)
{
    CAssets assets(nullptr);
    SMeshAsset& box = assets.GetMeshes()[assets.AddMesh("Box", -1)];
    for (SMeshLod& lod : box.m_vLods)
    {
        lod.m_vVertices.clear();
        for (int i = 0; i < 8; ++i)
        {
            SMeshVertex v;
            v.m_afPosition[0] = (i & 1) ? 1.0f : -1.0f;
            v.m_afPosition[1] = (i & 2) ? 2.0f : -2.0f;
            v.m_afPosition[2] = (i & 4) ? 2.0f : 0.0f;
            lod.m_vVertices.push_back(v);
        }
        lod.m_vIndices = {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6};
        lod.m_fOrigScale = 1.0f;
    }
    const int32_t nBox = box.m_nID;
    const struct
    {
        const char* pszName;
        int32_t nGenerated, nOverride;
        float fGlobal;
        uint32_t uiVertices;
        float fRadius;
    } cases[] = {
        {"spikes", 0, 0, 2.0f, 4, 2.0f},
        {"mesh", nBox, 0, 1.0f, 8, 3.0f},
        {"override -1 means spikes", nBox, -1, 1.0f, 4, 1.0f},
        {"missing mesh falls back", 12345, 0, 1.0f, 4, 0.0f},
    };
    for (const auto& c : cases)
    {
        auto pProxy = MakeNode<CProxyNode>();
        pProxy->m_ucStateFlags |= CNode::STATE_VALID_POSITION;
        pProxy->m_nGeneratedGeometry = c.nGenerated;
        pProxy->m_nGeometryOverride = c.nOverride;
        pProxy->m_aValues[ProxyValue::GLOBAL_SCALE].SetRawFloat(c.fGlobal);
        pProxy->BuildProxyGeometry(&assets);
        EXPECT_EQ(pProxy->m_cSkin.m_uiNumVertices, c.uiVertices) << c.pszName;
        if (c.uiVertices == 4)
        {
            ExpectNear(pProxy->m_cSkin.m_pVertices[3].m_vPosition, {0, 0, 20}, 1e-5f, c.pszName);
            EXPECT_FLOAT_EQ(pProxy->GetLength(), 20.0f);
        }
        if (c.fRadius > 0.0f)
            EXPECT_NEAR(pProxy->GetCollisionRadius(), c.fRadius, 1e-5f) << c.pszName;
        else
            // A geometry id that names no mesh: the farthest corner of the spike's box (x 1, y 0.866, z 20).
            EXPECT_NEAR(pProxy->GetCollisionRadius(), std::sqrt(1.0f + 0.75f + 400.0f), 1e-3f) << c.pszName;
        EXPECT_FLOAT_EQ(pProxy->GetCollisionWeight(), 1.0f);
    }
    const struct
    {
        int32_t nGenerated, nOverride, nId;
    } ids[] = {{7, 0, 7}, {7, -1, 0}, {7, -2, -2}, {7, 9, 9}};
    for (const auto& c : ids)
    {
        CProxyNode proxy;
        proxy.m_nGeneratedGeometry = c.nGenerated;
        proxy.m_nGeometryOverride = c.nOverride;
        EXPECT_EQ(proxy.GetGeometryId(), c.nId);
    }
}

// "Collision:Allow" off: the culling never marks the proxy, though it still counts as active.
TEST_F(TargetProxyTest, CulledOnlyWhenCollisionIsAllowed)
{
    for (bool bAllow : {true, false})
    {
        auto pProxy = MakeNode<CProxyNode>();
        pProxy->m_ucStateFlags |= CNode::STATE_VALID_POSITION;
        pProxy->m_aValues[ProxyValue::ALLOW].SetRawInt(bAllow ? 1 : 0);
        pProxy->SetCulled(true);
        EXPECT_EQ(pProxy->IsCulled(), bAllow);
        EXPECT_TRUE(pProxy->IsActive());
        pProxy->SetCulled(false);
        EXPECT_FALSE(pProxy->IsCulled());
    }
}

// The mesh pane's assignment: an empty "Geometry:Mesh" (or zone "Meshes:Meshes") gets one row
// with the id; rows present all get it; the zone also switches its mesh and origin placement on.
TEST_F(TargetProxyTest, MeshAssignmentFillsEveryRow)
{
    CTargetNode owner;  // any property container
    for (int nRows : {0, 2})
    {
        LumMultiProperty* pRows = owner.CreateMultiProperty("Geometry:Mesh" + std::to_string(nRows),
                                                            {":%d:Geometry", ":%d:Material", ":%d:Weight"},
                                                            {LUM_PROPERTY_INTEGER, LUM_PROPERTY_INTEGER,
                                                             LUM_PROPERTY_REAL},
                                                            true);
        ASSERT_NE(pRows, nullptr);
        for (int i = 0; i < nRows; ++i)
            pRows->AddRow();
        CProxyNode::AssignMeshAsset(pRows, 17);
        ASSERT_EQ(pRows->GetRowCount(), std::max(1, nRows));
        for (int r = 0; r < pRows->GetRowCount(); ++r)
            EXPECT_EQ(pRows->GetChild(r, 0)->GetRawValue().m_nInt, 17);
    }
    LumMultiProperty* pMeshes = owner.CreateMultiProperty(
        "Meshes:Meshes", {":%d:Geometry", ":%d:Material", ":%d:Weight"},
        {LUM_PROPERTY_INTEGER, LUM_PROPERTY_INTEGER, LUM_PROPERTY_REAL}, true);
    LumProperty* pEnable = owner.CreateProperty("Meshes:Enable", LUM_PROPERTY_BOOLEAN, true);
    LumProperty* pOrigin = owner.CreateProperty("Meshes:Place at origin", LUM_PROPERTY_BOOLEAN, true);
    CZoneNode::AssignMeshAsset(pMeshes, pEnable, pOrigin, 23);
    EXPECT_EQ(pMeshes->GetRowCount(), 1);
    EXPECT_EQ(pMeshes->GetChild(0, 0)->GetRawValue().m_nInt, 23);
    EXPECT_TRUE(pEnable->GetRawValue().m_ucBool != 0);
    EXPECT_TRUE(pOrigin->GetRawValue().m_ucBool != 0);
    // Not a multi-property: only the two switches.
    CProxyNode::AssignMeshAsset(pEnable, 5);
}
