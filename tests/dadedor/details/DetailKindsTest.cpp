// The cap and fin node classes without a model: their templates, the cap's row and lip counts,
// the fin's mesh level choice, index copy, growth state and auxiliary answers, and the normal
// puffiness the fins share with the leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "dadedor/assets/MeshAsset.h"
#include "dadedor/details/CapNode.h"
#include "dadedor/details/DetailCommon.h"
#include "dadedor/details/FinNode.h"
#include "dadedor/leaves/LeafDeform.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/support/TestFixtures.h"

namespace {

class DetailKindsTest : public SylvaTest
{
};

SMeshAsset MeshWithLevels(const std::vector<uint32_t>& vVertexCounts)
{
    SMeshAsset mesh;
    mesh.m_vLods.assign(vVertexCounts.size(), SMeshLod());
    for (size_t k = 0; k < vVertexCounts.size(); ++k)
        mesh.m_vLods[k].m_vVertices.resize(vVertexCounts[k]);
    return mesh;
}

}  // namespace

// Template invariants and a few anchored rows of both kinds.
TEST_F(DetailKindsTest, Templates)
{
    CCapNode cap;
    cap.RegisterProperties();
    const PropertyRecordTable& capRecords = cap.GetPropertyRecords();
    ASSERT_EQ(capRecords.size(), 23u);
    ASSERT_EQ(cap.GetPropertyOrder().size(), 23u);
    EXPECT_EQ(cap.GetPropertyOrder()[7], CapValue::MATERIAL);
    EXPECT_EQ(cap.GetPropertyOrder()[9], CapValue::RINGS_RESOLUTION);
    EXPECT_EQ(capRecords[CapValue::SLOPE].m_sPath, "Cap:Slope");
    EXPECT_FLOAT_EQ(capRecords[CapValue::SLOPE].m_defaultValue.m_fReal, 0.5f);
    EXPECT_EQ(capRecords[CapValue::LIP_HEIGHT].m_nProfilePreset, 10);
    EXPECT_EQ(capRecords[CapValue::MATERIAL].m_nPairedRecord, CapValue::DISPLACEMENT_SOURCE);
    EXPECT_TRUE(capRecords[CapValue::DISPLACEMENT_SOURCE].m_bDisplacementSource);
    EXPECT_TRUE(capRecords[CapValue::SLOPE].m_bInvalidatesGeometry && !capRecords[CapValue::SLOPE].m_bInvalidatesNode);
    EXPECT_TRUE(capRecords[CapValue::MATERIAL].m_bInvalidatesNode);
    EXPECT_EQ(cap.GetSeedSlots(), (std::vector<std::string>{"Random Seeds:Geometry", "Random Seeds:Displacement",
                                                             "Random Seeds:LOD"}));

    CFinNode fin;
    fin.RegisterProperties();
    const PropertyRecordTable& finRecords = fin.GetPropertyRecords();
    ASSERT_EQ(finRecords.size(), 46u);
    std::vector<int> order = fin.GetPropertyOrder();
    ASSERT_EQ(order.size(), 46u);
    EXPECT_EQ(order[9], FinValue::VERTEX_AMOUNT);
    EXPECT_EQ(order.back(), FinValue::LIGHTMAP_WEIGHT);
    std::sort(order.begin(), order.end());
    for (int i = 0; i < 46; ++i)
        EXPECT_EQ(order[i], i);  // a permutation of the records
    EXPECT_EQ(finRecords[FinValue::MESH_LOD].m_nProfilePreset, 22);
    EXPECT_EQ(finRecords[FinValue::ORIENTATION_STYLE].m_vOptionNames.size(), 4u);
    EXPECT_EQ(finRecords[FinValue::COLLISION_STYLE].m_vOptionNames[2], "Knock out others only");
    EXPECT_EQ(fin.GetTypeName(), "Fin");
    EXPECT_EQ(fin.GetKind().m_classId.m_auiWords[0], 0x35E2DCF1u);
}

// Row count A and lip ring count K from the segment values (curves at full detail).
TEST_F(DetailKindsTest, CapRowAndLipCounts)
{
    CCapNode cap;
    cap.RegisterProperties();
    struct SCase
    {
        int32_t nValue;
        int nRows, nLipRings;
    };
    const SCase kCases[] = {
        {0, 2, 2},
        {1, 2, 2},
        {3, 4, 4},
        {-5, 2, 2},
        {0x7FFFFFFF, CCapNode::kMaxRings + 1, CCapNode::kMaxLipRings + 1},
    };
    for (const SCase& c : kCases)
    {
        cap.m_aValues[CapValue::RINGS].SetRawInt(c.nValue);
        cap.m_aValues[CapValue::LIP].SetRawInt(c.nValue);
        EXPECT_EQ(cap.ComputeRowCount(0.0f), c.nRows) << c.nValue;
        EXPECT_EQ(cap.ComputeLipRingCount(0.0f), c.nLipRings) << c.nValue;
    }
    // The LOD curves fall to 0 at x = 1: at least two rows and two lip rings remain.
    cap.m_aValues[CapValue::RINGS].SetRawInt(5);
    cap.m_aValues[CapValue::LIP].SetRawInt(5);
    EXPECT_EQ(cap.ComputeRowCount(1.0f), 2);
    EXPECT_EQ(cap.ComputeLipRingCount(1.0f), 2);
}

// The mesh level of a fin by the level offset and the factor (curves at full detail).
TEST_F(DetailKindsTest, FinMeshLodChoice)
{
    CFinNode fin;
    fin.RegisterProperties();
    struct SCase
    {
        const char* pszName;
        std::vector<uint32_t> vLevels;
        bool bMesh;
        int nOffset;
        float f;
        int nExpected;
    };
    const SCase kCases[] = {
        {"three levels, offset 0", {20, 9, 4}, true, 0, 1.0f, 0},
        {"three levels, offset 1", {20, 9, 4}, true, 1, 1.0f, 1},
        {"three levels, offset 2", {20, 9, 4}, true, 2, 1.0f, 2},
        {"offset above the range", {20, 9, 4}, true, 7, 1.0f, 2},
        {"half factor", {20, 9, 4}, true, 0, 0.5f, 1},
        {"empty last level falls back", {20, 9, 0}, true, 2, 1.0f, 1},
        {"two levels", {20, 9}, true, 0, 1.0f, 0},
        {"two levels, factor 0", {20, 9}, true, 0, 0.0f, 1},
        {"no level rows", {}, true, 0, 1.0f, -1},
        {"no mesh", {}, false, 0, 1.0f, 0},
    };
    for (const SCase& c : kCases)
    {
        const SMeshAsset mesh = MeshWithLevels(c.vLevels);
        fin.m_aValues[FinValue::MESH_LOD_OFFSET].SetRawInt(c.nOffset);
        EXPECT_EQ(fin.ChooseMeshLod(c.bMesh ? &mesh : nullptr, c.f), c.nExpected) << c.pszName;
    }
}

// Indices from a mesh file that name a vertex the level lacks are dropped with their triangle;
// a level that is not there copies nothing.
TEST_F(DetailKindsTest, FinCopiesOnlyValidIndices)
{
    CFinNode fin;
    fin.RegisterProperties();
    SMeshAsset mesh = MeshWithLevels({4});
    mesh.m_vLods[0].m_vIndices = {0, 1, 2, 0, 2, 3, 0, 3, 99};
    CNodeSkin skin;
    ASSERT_TRUE(fin.CopyMeshIndices(skin, mesh, 0));
    EXPECT_EQ(skin.m_uiNumVertices, 4u);
    ASSERT_EQ(skin.m_uiNumIndices, 6u);
    for (uint32_t i = 0; i < skin.m_uiNumIndices; ++i)
        EXPECT_LT(skin.m_pIndices[i], 4u);
    EXPECT_FALSE(fin.CopyMeshIndices(skin, mesh, 1));
    EXPECT_FALSE(fin.CopyMeshIndices(skin, mesh, -1));
}

// Growth fractions by timing style, with and without parent growth; never NaN.
// The mesh faces the fin and frond builders copy: faces naming a vertex the level lacks are
// dropped, the back side follows the front reversed on the copied vertices, quads only when
// asked for, and mirroring flips what was copied.
TEST_F(DetailKindsTest, MeshFacesKeepValidFacesAndReverseTheBackSide)
{
    SMeshAsset mesh = MeshWithLevels({4});
    mesh.m_vLods[0].m_vIndices = {0, 1, 2, 0, 2, 3, 0, 3, 99};
    mesh.m_vLods[0].m_vQuadIndices = {0, 1, 2, 3, 0, 1, 2, 4};
    struct SCase
    {
        bool bQuads, bTwoSided, bMirrored;
        std::vector<uint32_t> vTriangles, vQuads;
    };
    const SCase kCases[] = {
        {false, false, false, {0, 1, 2, 0, 2, 3}, {}},
        {true, false, false, {0, 1, 2, 0, 2, 3}, {0, 1, 2, 3}},
        {true, true, false, {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6}, {0, 1, 2, 3, 7, 6, 5, 4}},
        {true, false, true, {0, 2, 1, 0, 3, 2}, {0, 3, 2, 1}},
        {false, true, true, {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7}, {}},
    };
    for (const SCase& c : kCases)
    {
        CNodeSkin skin;
        skin.ReserveVertices(c.bTwoSided ? 8u : 4u);
        DetailKinds::CopyMeshFaces(skin, mesh.m_vLods[0], c.bQuads, c.bTwoSided, c.bMirrored);
        const std::vector<uint32_t> vTriangles(skin.m_pIndices, skin.m_pIndices + skin.m_uiNumIndices);
        const std::vector<uint32_t> vQuads(skin.m_pQuadIndices, skin.m_pQuadIndices + skin.m_uiNumQuadIndices);
        EXPECT_EQ(vTriangles, c.vTriangles) << c.bQuads << c.bTwoSided << c.bMirrored;
        EXPECT_EQ(vQuads, c.vQuads) << c.bQuads << c.bTwoSided << c.bMirrored;
    }
}

// The generator resets of the detail kinds' lightmap weights: one sets the value and a single
// parent curve of preset 1, the other the value and the first parent curve only; entries that
// are missing or not curves are left alone.
TEST_F(DetailKindsTest, LightmapResetsSetTheValueAndTheFirstParentCurve)
{
    LumBezierSpline preset1, preset4;
    preset1.SetPreset(1);
    preset4.SetPreset(4);
    for (const bool bSingle : {true, false})
    {
        CSplineProperty weight("Lightmap:Weight", nullptr);
        weight.m_fValue = 3.0f;
        weight.m_vecParentCurves.assign(2, preset4);
        LumProperty plain("Lightmap:Plain", nullptr, LUM_PROPERTY_REAL, true);
        NodePropertyTable vTable = {&weight, &plain};
        for (int n : {0, 1, 2, -1})
        {
            if (bSingle)
                DetailKinds::ResetLightmapScalar(vTable, n, 0.25f);
            else
                DetailKinds::SetLightmapScalar(vTable, n, 0.25f);
        }
        EXPECT_EQ(weight.m_fValue, 0.25f) << bSingle;
        ASSERT_EQ(weight.m_vecParentCurves.size(), bSingle ? 1u : 2u);
        for (float t : {0.0f, 0.3f, 1.0f})
        {
            EXPECT_EQ(weight.m_vecParentCurves[0].SampleValue(t), preset1.SampleValue(t)) << bSingle << " " << t;
            if (!bSingle)
            {
                EXPECT_EQ(weight.m_vecParentCurves[1].SampleValue(t), preset4.SampleValue(t)) << t;
            }
        }
    }
}

TEST_F(DetailKindsTest, FinGrowthStates)
{
    CFinNode fin;
    fin.RegisterProperties();
    fin.m_pGrowth = std::make_unique<SFinGrowthState>();
    struct SCase
    {
        const char* pszName;
        int nStyle;
        bool bParentActive;
        float fSize, fNow, fBranchRate, fParentSpeed;
        int nOffset;
        float fExpected;  // NaN: any fraction in 0..1
        bool bInPlace, bParent;
    };
    const float kAny = std::numeric_limits<float>::quiet_NaN();
    const SCase kCases[] = {
        {"size 0", 0, false, 0.0f, 50.0f, 0.1f, 1.0f, 0, 0.0f, false, false},
        {"no parent growth, not yet", 0, false, 1.0f, 0.0f, 0.1f, 1.0f, 0, -1.0f, false, false},
        {"no parent growth, started", 0, false, 1.0f, 50.0f, 0.1f, 1.0f, 0, kAny, false, false},
        {"in place, a parent that never grows there", 0, true, 1.0f, 50.0f, 0.1f, 1.0f, 0, -1.0f, true, false},
        {"parent, a rate of 0", 1, true, 1.0f, 50.0f, 0.0f, 1.0f, 0, -1.0f, false, true},
        {"parent, a speed of 0", 1, true, 1.0f, 50.0f, 0.1f, 0.0f, 0, -1.0f, false, true},
        {"parent's start and end", 2, true, 1.0f, 50.0f, 0.1f, 1.0f, 0, 0.4f, false, false},
        {"an unknown style", 7, true, 1.0f, 50.0f, 0.1f, 1.0f, 0, 0.0f, false, false},
    };
    for (const SCase& c : kCases)
    {
        fin.m_aValues[FinValue::GROWTH_STYLE].SetRawInt(c.nStyle);
        fin.m_aValues[FinValue::GROWTH_OFFSET].SetRawInt(c.nOffset);
        fin.m_pGrowth->m_fSize = c.fSize;
        STimelineSettings T;
        T.m_fGrowthFrame = c.fNow;
        T.m_fBranchRate = c.fBranchRate;
        SFinParentGrowth P;
        P.m_bActive = c.bParentActive;
        P.m_fRatio = 0.4f;
        P.m_fFullLength = 10.0f;
        P.m_fSpeed = c.fParentSpeed;
        P.m_fSlope = 3.0f;
        bool bInPlace = false, bParent = false;
        const float f = fin.ComputeGrowthState(T, P, bInPlace, bParent);
        EXPECT_FALSE(std::isnan(f)) << c.pszName;
        EXPECT_TRUE(std::isfinite(fin.m_pGrowth->m_fSlope)) << c.pszName;
        if (std::isnan(c.fExpected))
        {
            EXPECT_GE(f, 0.0f) << c.pszName;
            EXPECT_LE(f, 1.0f) << c.pszName;
        }
        else
            EXPECT_FLOAT_EQ(f, c.fExpected) << c.pszName;
        EXPECT_EQ(bInPlace, c.bInPlace) << c.pszName;
        EXPECT_EQ(bParent, c.bParent) << c.pszName;
        if (c.nStyle == 2 && c.bParentActive)
        {
            EXPECT_TRUE(fin.m_pGrowth->m_bStartAndEnd);
            EXPECT_FLOAT_EQ(fin.m_pGrowth->m_fSlope, 3.0f);  // no parent node: its slope unscaled
        }
    }
}

// The resolved auxiliary value, the collision recompute answer and the season clamp.
TEST_F(DetailKindsTest, FinSmallAnswers)
{
    CFinNode fin;
    fin.RegisterProperties();
    fin.m_aiAuxiliary[0] = 5;
    const int32_t kOverrides[][2] = {{0, 5}, {-1, 0}, {-2, -2}, {7, 7}};
    for (const auto& row : kOverrides)
    {
        fin.SetColumnOverride(0, row[0]);
        EXPECT_EQ(fin.GetResolvedAuxiliaryValue(), row[1]) << row[0];
    }
    const bool kRecompute[] = {true, true, false, false};
    for (int s = 0; s < 4; ++s)
    {
        fin.m_aValues[FinValue::COLLISION_STYLE].SetRawInt(s);
        EXPECT_EQ(fin.NeedsCollisionRecompute(), kRecompute[s]) << s;
    }
    bool bDrop = true, bDrop2 = true;
    fin.m_aValues[FinValue::SEASON_START_OFFSET].SetRawFloat(0.2f);
    EXPECT_FLOAT_EQ(fin.ComputeSeasonValue(bDrop, bDrop2), 0.2f);
    EXPECT_FALSE(bDrop || bDrop2);
}

// Normal puffiness over its edge cases: one shared position, a normal already outward, amount
// 0, and a normal opposite its outward direction (which still turns, about a defined axis).
TEST_F(DetailKindsTest, NormalPuffiness)
{
    const auto MakeSkin = [](const std::vector<LumVector3>& vPositions, const LumVector3& normal) {
        auto pSkin = std::make_unique<CNodeSkin>();
        pSkin->ReserveVertices(static_cast<uint32_t>(vPositions.size()));
        for (size_t i = 0; i < vPositions.size(); ++i)
        {
            pSkin->m_pVertices[i].m_vPosition = vPositions[i];
            pSkin->m_pVertices[i].m_vNormal = normal;
            pSkin->m_pVertices[i].m_vTangent = {0.0f, 0.0f, 1.0f};
        }
        return pSkin;
    };
    {
        auto pSkin = MakeSkin({{1, 1, 1}, {1, 1, 1}}, {0, 0, 1});
        ApplyNormalPuffiness(1.0f, *pSkin, 0, 2);
        EXPECT_EQ(pSkin->m_pVertices[0].m_vNormal.z, 1.0f);
    }
    {
        auto pSkin = MakeSkin({{-1, 0, 0}, {1, 0, 0}}, {1, 0, 0});
        ApplyNormalPuffiness(1.0f, *pSkin, 0, 2);
        EXPECT_NEAR(pSkin->m_pVertices[1].m_vNormal.x, 1.0f, 1e-6f);  // already outward
        // Vertex 0's normal points at the centre: turned fully outward, finite.
        EXPECT_NEAR(pSkin->m_pVertices[0].m_vNormal.x, -1.0f, 1e-4f);
        EXPECT_TRUE(std::isfinite(pSkin->m_pVertices[0].m_vTangent.x));
    }
    {
        auto pSkin = MakeSkin({{-1, 0, 0}, {1, 0, 0}}, {0, 0, 1});
        ApplyNormalPuffiness(0.0f, *pSkin, 0, 2);
        EXPECT_EQ(pSkin->m_pVertices[0].m_vNormal.z, 1.0f);
    }
}

// The fin's seven handles; a list with room for five rings only fills them and warns with the
// name and the index of the first handle that did not fit.
TEST_F(DetailKindsTest, FinHandles)
{
    CFinNode fin;
    fin.RegisterProperties();
    std::vector<SPropertyHandle> vHandles(2);
    fin.AddManipulators(vHandles);
    ASSERT_EQ(vHandles.size(), 9u);
    EXPECT_EQ(fin.GetFirstHandleIndex(), 2);
    EXPECT_EQ(vHandles[2].m_sLabel, "Start angle");
    EXPECT_EQ(vHandles[4].m_nValueIndex, FinValue::SIZE);
    EXPECT_EQ(vHandles[7].m_nKind, SPropertyHandle::KIND_POSITION);
    EXPECT_EQ(vHandles[8].m_sLabel, "Rotation");
    vHandles.resize(7);
    vHandles[2].m_sLabel.clear();
    App().Reset();
    fin.FillManipulators(vHandles);
    EXPECT_EQ(vHandles[2].m_sLabel, "Start angle");
    EXPECT_NE(App().AllText().find(", 7]"), std::string::npos) << App().AllText();
}

// The leaf-type list copy keeps each column's type: the material id as an integer, the weight
// as a curve with its value, variance and curve.
TEST_F(DetailKindsTest, LeafTypeListCopiesEachColumnAsItsType)
{
    // Weight curves in the nodes' own lists (the program's factory makes them for generators).
    App().m_fnCreateCurveProperty = [](LumPropertyContainer* pContainer, const std::string& name, bool) {
        auto* pCurve = new CSplineProperty(name, pContainer);
        if (!pContainer->AddProperty(pCurve))
        {
            pContainer->DeleteProperty(pCurve);
            return static_cast<LumProperty*>(nullptr);
        }
        pCurve->MarkAsCurveType();
        return static_cast<LumProperty*>(pCurve);
    };
    CFinNode source;
    CFinNode target;
    const std::vector<std::string> vTemplates = {":%d:Material", ":%d:Weight"};
    const std::vector<int32_t> vTypes = {LUM_PROPERTY_INTEGER, LUM_PROPERTY_CURVE};
    LumMultiProperty* pFrom = source.CreateMultiProperty("Leaves:Type", vTemplates, vTypes, false);
    LumMultiProperty* pTo = target.CreateMultiProperty("Leaves:Type", vTemplates, vTypes, false);
    ASSERT_TRUE(pFrom != nullptr && pTo != nullptr);
    for (int r = 0; r < 2; ++r)
        ASSERT_NE(pFrom->AddRow(), nullptr);
    pFrom->GetChild(0, 0)->SetInt(7);
    pFrom->GetChild(1, 0)->SetInt(9);
    auto* pWeight = dynamic_cast<CSplineProperty*>(pFrom->GetChild(1, 1));
    ASSERT_NE(pWeight, nullptr);
    pWeight->m_fValue = 0.4f;
    pWeight->m_fVariance = 0.25f;
    LumBezierSpline curve;
    curve.AddControlPoint({0.0f, 0.2f}, {1.0f, 0.0f}, 0.3f);
    curve.AddControlPoint({1.0f, 0.9f}, {1.0f, 0.0f}, 0.3f);
    pWeight->SetCurve(curve);

    DetailKinds::CopyLeafTypeList(&source, &target, false);
    ASSERT_EQ(pTo->GetRowCount(), 2);
    EXPECT_EQ(pTo->GetChild(0, 0)->GetInt(), 7);
    EXPECT_EQ(pTo->GetChild(1, 0)->GetInt(), 9);
    auto* pCopied = dynamic_cast<CSplineProperty*>(pTo->GetChild(1, 1));
    ASSERT_NE(pCopied, nullptr);
    EXPECT_FLOAT_EQ(pCopied->m_fValue, 0.4f);
    EXPECT_FLOAT_EQ(pCopied->m_fVariance, 0.25f);
    EXPECT_NEAR(pCopied->Evaluate(0.5f, nullptr, nullptr), pWeight->Evaluate(0.5f, nullptr, nullptr), 1e-6f);
    EXPECT_NEAR(pCopied->Evaluate(1.0f, nullptr, nullptr), 0.9f, 1e-4f);

    // A target list that already has rows is left as it is.
    pWeight->m_fValue = 0.8f;
    DetailKinds::CopyLeafTypeList(&source, &target, false);
    EXPECT_EQ(pTo->GetRowCount(), 2);
    EXPECT_FLOAT_EQ(pCopied->m_fValue, 0.4f);
}
