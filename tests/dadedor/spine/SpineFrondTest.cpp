// The fronds of spine nodes: flip flags and guide counts, the ribbon's guides, strips, copies
// around the spine and sides, a mesh asset bent onto the guides, leaf-style fronds, and what
// degenerate values leave.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinWindData.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "tests/dadedor/spine/SpineTestSupport.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

using namespace SpineTests;
using SampleModels::GeneratorValues;

namespace {

class SpineFrondTest : public SpineModelTest
{
};

// The straight trunk with a ribbon frond of 5 vertices per guide over its whole length, its
// normals not turned by alignment or spread.
GeneratorValues FrondValues(const GeneratorValues& vMore)
{
    GeneratorValues v = {{"Geometry Types:Frond", 1.0f},      {"Segments:Frond shape", 4.0f},
                         {"Frond:Roll", 0.0f},                {"Frond:Normals:Alignment", 0.0f},
                         {"Frond:Normals:Spread", 0.0f}};
    v.insert(v.end(), vMore.begin(), vMore.end());
    return v;
}

CSpineNode* ComputeTrunk(CTreeModel& model, const GeneratorValues& v, int nLeafGeometry = 0)
{
    CGenerator* pTrunk = MakeSpineModel(model, v);
    if (pTrunk == nullptr)
        return nullptr;
    model.SetLeafGeometryType(nLeafGeometry);
    if (!model.Compute() || SpineNodes(*pTrunk).empty())
        return nullptr;
    return SpineNodes(*pTrunk).front();
}

const SSpinePart& MainPart(const CSpineNode& node) { return *node.m_vLods.at(0).m_apParts[0]; }

std::vector<size_t> KeptGuides(const SSpinePart& part)
{
    std::vector<size_t> v;
    for (int k = part.m_nFrondStart; k <= part.m_nFrondEnd; ++k)
        if (part.m_vSpine[static_cast<size_t>(k)].m_nGuideCount > 0)
            v.push_back(static_cast<size_t>(k));
    return v;
}

// The share of triangles whose corner order faces along their corners' normals.
float FacingShare(const CNodeSkin& skin)
{
    if (skin.m_uiNumIndices == 0)
        return 0.0f;
    int nAlong = 0;
    for (uint32_t i = 0; i + 3 <= skin.m_uiNumIndices; i += 3)
    {
        const CSkinVertex& a = skin.m_pVertices[skin.m_pIndices[i]];
        const CSkinVertex& b = skin.m_pVertices[skin.m_pIndices[i + 1]];
        const CSkinVertex& c = skin.m_pVertices[skin.m_pIndices[i + 2]];
        const LumVector3 g = (b.m_vPosition - a.m_vPosition).Cross(c.m_vPosition - a.m_vPosition);
        nAlong += g.Dot(a.m_vNormal + b.m_vNormal + c.m_vNormal) > 0.0f ? 1 : 0;
    }
    return static_cast<float>(nAlong) / static_cast<float>(skin.m_uiNumIndices / 3);
}

bool FiniteSkin(const CNodeSkin& skin)
{
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        for (int w = 0; w < 39; ++w)
            if (!std::isfinite(SkinWord(skin.m_pVertices[i], w)))
                return false;
    for (uint32_t i = 0; i < skin.m_uiNumIndices; ++i)
        if (skin.m_pIndices[i] >= skin.m_uiNumVertices)
            return false;
    return true;
}

// A flat grid mesh in x-y (normal +z) over x0 .. x1 and y 0 .. 1, nc x nr quads on level 0,
// the other levels empty; its id.
int32_t AddGridMesh(CTreeModel& model, float x0, float x1, int nc, int nr)
{
    CAssets& assets = model.GetAssets();
    const uint32_t uiPosition = assets.AddMesh("Grid", -1);
    SMeshAsset& mesh = assets.GetMeshes()[uiPosition];
    mesh.m_bEmbedded = true;
    for (SMeshLod& lod : mesh.m_vLods)
    {
        lod.m_vVertices.clear();
        lod.m_vIndices.clear();
        lod.m_vQuadIndices.clear();
        lod.m_sFilename.clear();
        SMeshLod::ResetBox(lod.m_afExtents);
        SMeshLod::ResetBox(lod.m_afOrigExtents);
    }
    SMeshLod& lod = mesh.m_vLods[0];
    for (int j = 0; j <= nr; ++j)
        for (int i = 0; i <= nc; ++i)
        {
            SMeshVertex v;
            v.m_afPosition[0] = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(nc);
            v.m_afPosition[1] = static_cast<float>(j) / static_cast<float>(nr);
            v.m_afNormal[2] = 1.0f;
            v.m_afBinormal[1] = 1.0f;
            v.m_afTangent[0] = 1.0f;
            v.m_afTexcoord[0] = static_cast<float>(i) / static_cast<float>(nc);
            v.m_afTexcoord[1] = v.m_afPosition[1];
            lod.m_vVertices.push_back(v);
        }
    for (uint32_t j = 0; j < static_cast<uint32_t>(nr); ++j)
        for (uint32_t i = 0; i < static_cast<uint32_t>(nc); ++i)
        {
            const uint32_t a = j * static_cast<uint32_t>(nc + 1) + i, b = a + 1;
            const uint32_t c = a + static_cast<uint32_t>(nc) + 2, d = a + static_cast<uint32_t>(nc) + 1;
            lod.m_vIndices.insert(lod.m_vIndices.end(), {a, b, c, a, c, d});
        }
    for (const SMeshVertex& v : lod.m_vVertices)
        SMeshLod::GrowBox(lod.m_afExtents, v.m_afPosition);
    std::copy(lod.m_afExtents, lod.m_afExtents + 6, lod.m_afOrigExtents);
    lod.m_fOrigScale = 1.0f;
    return mesh.m_nID;
}

// The trunk's "Materials:Frond" row 0 names the mesh.
void SetFrondMesh(CGenerator& generator, int32_t nMesh)
{
    auto* pRows = dynamic_cast<LumMultiProperty*>(generator.FindProperty("Materials:Frond"));
    ASSERT_NE(pRows, nullptr);
    if (pRows->GetRowCount() == 0)
        pRows->AddRow();
    ASSERT_NE(pRows->GetChild(0, 0), nullptr);
    pRows->GetChild(0, 0)->SetInt(nMesh);
}

// The straight trunk with a mesh frond; pMesh receives the mesh asset.
CSpineNode* ComputeMeshTrunk(CTreeModel& model, const GeneratorValues& v, float x0, float x1,
                             const SMeshAsset** ppMesh = nullptr)
{
    CGenerator* pTrunk = MakeSpineModel(model, FrondValues(v));
    if (pTrunk == nullptr)
        return nullptr;
    const int32_t nMesh = AddGridMesh(model, x0, x1, 4, 6);
    SetFrondMesh(*pTrunk, nMesh);
    if (ppMesh != nullptr)
        *ppMesh = model.GetAssets().GetMesh(nMesh);
    if (!model.Compute() || SpineNodes(*pTrunk).empty())
        return nullptr;
    return SpineNodes(*pTrunk).front();
}

bool HasMessage(CGenerator& generator, const char* pszText)
{
    generator.m_cMessages.Merge();
    for (const SNodeMessageEntry& entry : generator.m_cMessages.GetEntries())
        if (std::string(entry.m_pszMessage) == pszText)
            return true;
    return false;
}

}  // namespace

// "Frond:Flip" flips only even siblings; the per-node edit code overrides both flags, and an
// unknown code keeps the property's flags and is reported.
TEST_F(SpineFrondTest, FlipFlagsFollowPropertySiblingAndEditCode)
{
    struct SCase
    {
        int m_nFlip;
        uint32_t m_uiSibling;
        uint32_t m_uiCode;
        bool m_bShape, m_bMapping, m_bValid;
    } const aCases[] = {
        {3, 0, 0, true, true, true},   {3, 1, 0, false, false, true}, {1, 2, 0, false, true, true},
        {2, 4, 0, true, false, true},  {3, 0, 1, false, false, true}, {0, 1, 2, false, true, true},
        {0, 1, 3, true, false, true},  {0, 1, 4, true, true, true},   {2, 0, 7, true, false, false},
    };
    for (const SCase& c : aCases)
    {
        bool bShape = false, bMapping = false, bValid = false;
        CSpineNode::FrondFlipFlags(c.m_nFlip, c.m_uiSibling, c.m_uiCode, bShape, bMapping, bValid);
        EXPECT_EQ(bShape, c.m_bShape) << c.m_nFlip << " " << c.m_uiSibling << " " << c.m_uiCode;
        EXPECT_EQ(bMapping, c.m_bMapping) << c.m_nFlip << " " << c.m_uiSibling << " " << c.m_uiCode;
        EXPECT_EQ(bValid, c.m_bValid) << c.m_uiCode;
    }
}

// Vertices per guide: the count itself with the absolute styles, half the diagonal over the
// size scalar with the relative ones; bounded at 10000 before the multipliers, never below 2.
TEST_F(SpineFrondTest, GuideVertexCountsByStyle)
{
    struct SCase
    {
        const char* m_pszName;
        float m_fStyle, m_fShape, m_fMultiplier, m_fH, m_fW;
        int m_nCount;
        bool m_bBounded;
    } const aCases[] = {
        {"absolute 5", 3.0f, 5.0f, 1.0f, 1.0f, 1.0f, 6, false},
        {"length relative 100000", 1.0f, 100000.0f, 1.0f, 1.0f, 1.0f, 10001, true},
        {"multiplier 0", 3.0f, 5.0f, 0.0f, 1.0f, 1.0f, 2, false},
        {"relative 3-4-5", 0.0f, 4.0f, 1.0f, 3.0f, 4.0f, 11, false},
        {"width relative zero size", 2.0f, 4.0f, 1.0f, 0.0f, 0.0f, 2, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pszName);
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        CSpineNode* pNode = ComputeTrunk(model, {{"Segments:Style", c.m_fStyle},
                                                 {"Segments:Frond shape", c.m_fShape},
                                                 {"Segments:Multiplier", c.m_fMultiplier}});
        ASSERT_NE(pNode, nullptr);
        bool bBounded = false;
        EXPECT_EQ(pNode->FrondGuideVertexCount(c.m_fH, c.m_fW, 0.0f, bBounded), c.m_nCount);
        EXPECT_EQ(bBounded, c.m_bBounded);
    }
}

// The ribbon: one guide of n vertices per spine vertex, the middle vertex of an odd guide on
// the spine, 2 (n - 1) triangles between neighbouring guides; the copies sit at Spacing x 180 / F
// degrees apart about the spine and the odd ones mirror u.
TEST_F(SpineFrondTest, RibbonGuidesAndCopiesAroundTheSpine)
{
    for (int F : {3, 4})
    {
        SCOPED_TRACE(F);
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        CSpineNode* pNode =
            ComputeTrunk(model, FrondValues({{"Frond:Count", static_cast<float>(F)}, {"Frond:Flip", 1.0f}}));
        ASSERT_NE(pNode, nullptr);
        const SSpinePart& part = MainPart(*pNode);
        ASSERT_NE(part.m_pFrondSkin, nullptr);
        const CNodeSkin& skin = *part.m_pFrondSkin;
        const std::vector<size_t> vKept = KeptGuides(part);
        const uint32_t n = 5, g = static_cast<uint32_t>(vKept.size());
        ASSERT_GE(g, 2u);
        ASSERT_EQ(part.m_nGuideVertices, 5);
        EXPECT_EQ(skin.m_uiNumVertices, static_cast<uint32_t>(F) * n * g);
        EXPECT_EQ(skin.m_uiNumIndices, static_cast<uint32_t>(F) * 6u * (n - 1) * (g - 1));
        EXPECT_TRUE(FiniteSkin(skin));
        for (size_t i = 0; i < vKept.size(); ++i)
        {
            const SSpineVertex& sv = part.m_vSpine[vKept[i]];
            EXPECT_EQ(sv.m_nGuideStart, static_cast<int32_t>(i * n));
            const LumVector3 mid = skin.m_pVertices[sv.m_nGuideStart + 2].m_vPosition;
            EXPECT_NEAR((mid - sv.m_vecPosition).Length(), 0.0f, 1e-5f);
            const LumVector3 r0 = skin.m_pVertices[sv.m_nGuideStart].m_vPosition - sv.m_vecPosition;
            for (int f = 1; f < F; ++f)
            {
                const CSkinVertex& copy = skin.m_pVertices[static_cast<uint32_t>(f) * n * g + i * n];
                EXPECT_NEAR(AngleBetween(r0, copy.m_vPosition - sv.m_vecPosition), 180.0f * f / F, 0.05f) << f;
                const float u = skin.m_pVertices[sv.m_nGuideStart].m_afTexCoords[0];
                EXPECT_FLOAT_EQ(copy.m_afTexCoords[0], (f % 2) != 0 ? 1.0f - u : u) << f;
            }
        }
        // The trunk is sibling 0: "Mapping" flips it, so u runs with the guide.
        EXPECT_LT(skin.m_pVertices[0].m_afTexCoords[0], skin.m_pVertices[4].m_afTexCoords[0]);
        EXPECT_GT(FacingShare(skin), 0.99f);
    }
}

// A straight spine with frond optimisation keeps only the first and last guide: one row of
// 2 (n - 1) triangles per frond, and the skipped guides have no vertices.
TEST_F(SpineFrondTest, OptimisationKeepsTheEndGuides)
{
    CTreeDocument document;
    CTreeModel& model = document.GetModel();
    CSpineNode* pNode = ComputeTrunk(model, FrondValues({{"Segments:Frond optimization", 1.0f}, {"Frond:Count", 2.0f}}));
    ASSERT_NE(pNode, nullptr);
    const SSpinePart& part = MainPart(*pNode);
    const std::vector<size_t> vKept = KeptGuides(part);
    ASSERT_EQ(vKept.size(), 2u);
    EXPECT_EQ(static_cast<int>(vKept.front()), part.m_nFrondStart);
    EXPECT_EQ(static_cast<int>(vKept.back()), part.m_nFrondEnd);
    EXPECT_EQ(part.m_nSkippedGuides, part.m_nFrondEnd - part.m_nFrondStart - 1);
    EXPECT_EQ(part.m_pFrondSkin->m_uiNumVertices, 2u * 2u * 5u);
    EXPECT_EQ(part.m_pFrondSkin->m_uiNumIndices, 2u * 3u * 2u * 4u);
    for (int k = part.m_nFrondStart + 1; k < part.m_nFrondEnd; ++k)
    {
        EXPECT_EQ(part.m_vSpine[static_cast<size_t>(k)].m_nGuideStart, -1);
        EXPECT_NE(part.m_vSpine[static_cast<size_t>(k)].m_ucFlags & 0x01, 0);
    }
}

// Two sided appends a back copy with the normals turned and wins over invert; invert turns
// every normal; both keep every face facing along its normals. Quads exist only with the quad
// leaf geometry and cover the same surface (4 indices per 6 triangle indices).
TEST_F(SpineFrondTest, SidesAndQuads)
{
    struct SCase
    {
        const char* m_pszName;
        bool m_bTwoSided, m_bInvert;
        int m_nLeafGeometry;
        uint32_t m_uiFactor;
        float m_fNormalSign;
    } const aCases[] = {
        {"plain", false, false, 0, 1, 1.0f},
        {"invert", false, true, 0, 1, -1.0f},
        {"two sided wins over invert", true, true, 1, 2, 1.0f},
        {"quads", false, false, 1, 1, 1.0f},
    };
    LumVector3 plainNormal;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pszName);
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        CSpineNode* pNode = ComputeTrunk(model,
                                         FrondValues({{"Frond:Normals:Two sided", c.m_bTwoSided ? 1.0f : 0.0f},
                                                      {"Frond:Normals:Invert", c.m_bInvert ? 1.0f : 0.0f}}),
                                         c.m_nLeafGeometry);
        ASSERT_NE(pNode, nullptr);
        const SSpinePart& part = MainPart(*pNode);
        const CNodeSkin& skin = *part.m_pFrondSkin;
        const uint32_t n = 5u * static_cast<uint32_t>(KeptGuides(part).size());
        ASSERT_EQ(skin.m_uiNumVertices, c.m_uiFactor * n);
        EXPECT_GT(FacingShare(skin), 0.99f);
        if (plainNormal == LumVector3{})
            plainNormal = skin.m_pVertices[0].m_vNormal;
        EXPECT_NEAR(skin.m_pVertices[0].m_vNormal.Dot(plainNormal), c.m_fNormalSign, 1e-5f);
        if (c.m_uiFactor == 2)
        {
            EXPECT_NEAR(skin.m_pVertices[n].m_vNormal.Dot(plainNormal), -1.0f, 1e-5f);
        }
        if (c.m_nLeafGeometry == 0)
        {
            EXPECT_EQ(skin.m_pQuadIndices, nullptr);
        }
        else
        {
            EXPECT_EQ(skin.m_uiNumQuadIndices * 6u, skin.m_uiNumIndices * 4u);
        }
    }
}

// A mesh frond: every vertex of the chosen level is placed between the guides, the ribbon is
// emptied and no copies are made; the bottom and top of the mesh's centre line land on the
// spine points at the frond's start and end, and a "Centered surface" range is symmetric.
TEST_F(SpineFrondTest, MeshBentOntoTheGuides)
{
    struct SCase
    {
        const char* m_pszName;
        float m_fX0, m_fX1;
        float m_fCentreX;
    } const aCases[] = {{"symmetric", -0.5f, 0.5f, 0.0f}, {"x from -1 to 3", -1.0f, 3.0f, 0.0f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pszName);
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        const SMeshAsset* pMesh = nullptr;
        // "Right side" mirrors the contour: the guides are symmetric about the spine.
        CSpineNode* pNode = ComputeMeshTrunk(model, {{"Frond:Count", 3.0f}, {"Frond:Mapping", 0.0f},
                                                     {"Frond:Shape:Contour style", 0.0f},
                                                     {"Segments:Frond optimization", 1.0f}},
                                             c.m_fX0, c.m_fX1, &pMesh);
        ASSERT_NE(pNode, nullptr);
        ASSERT_NE(pMesh, nullptr);
        const SSpinePart& part = MainPart(*pNode);
        ASSERT_NE(part.m_pFrondMeshSkin, nullptr);
        const CNodeSkin& skin = *part.m_pFrondMeshSkin;
        const SMeshLod& lod = pMesh->m_vLods[0];
        EXPECT_EQ(pNode->m_nFrondMesh, pMesh->m_nID);
        EXPECT_EQ(skin.m_uiNumVertices, lod.m_vVertices.size());
        EXPECT_EQ(skin.m_uiNumIndices, lod.m_vIndices.size());
        EXPECT_EQ(part.m_pFrondSkin->m_uiNumVertices, 0u);
        EXPECT_EQ(part.m_nSkippedGuides, 0);
        EXPECT_TRUE(FiniteSkin(skin));
        const SSpineVertex& first = part.m_vSpine[static_cast<size_t>(part.m_nFrondStart)];
        const SSpineVertex& last = part.m_vSpine[static_cast<size_t>(part.m_nFrondEnd)];
        for (size_t m = 0; m < lod.m_vVertices.size(); ++m)
        {
            const SMeshVertex& mv = lod.m_vVertices[m];
            if (std::fabs(mv.m_afPosition[0] - c.m_fCentreX) > 1e-6f)
                continue;
            if (mv.m_afPosition[1] == 0.0f)
            {
                EXPECT_NEAR((skin.m_pVertices[m].m_vPosition - first.m_vecPosition).Length(), 0.0f, 1e-4f);
                EXPECT_FLOAT_EQ(part.m_vFrondMeshPositions[m], first.m_fParameter);
            }
            if (mv.m_afPosition[1] == 1.0f)
            {
                EXPECT_NEAR((skin.m_pVertices[m].m_vPosition - last.m_vecPosition).Length(), 0.0f, 1e-4f);
                EXPECT_FLOAT_EQ(part.m_vFrondMeshPositions[m], last.m_fParameter);
            }
        }
    }
}

// The level for b = 1 - index x curve: trunc(2 b + 0.5) within 0..2, then down past levels
// without vertices.
TEST_F(SpineFrondTest, MeshLevelChoice)
{
    struct SCase
    {
        std::vector<int> m_vCounts;
        float m_fB;
        int m_nLevel;
    } const aCases[] = {
        {{9, 5, 3}, 1.0f, 2}, {{9, 5, 0}, 1.0f, 1}, {{9, 0, 0}, 1.0f, 0}, {{9, 5, 3}, 0.0f, 0},
        {{9, 5, 3}, 0.5f, 1}, {{9, 5, 3}, 0.7f, 1}, {{9, 5, 3}, -3.0f, 0}, {{9, 5, 3}, 40.0f, 2},
    };
    for (const SCase& c : aCases)
        EXPECT_EQ(CSpineNode::FrondMeshLevel(c.m_vCounts, c.m_fB), c.m_nLevel) << c.m_fB;
}

// A flipped shape mirrors the mesh; its faces keep the facing of the unflipped mesh (the
// winding is reversed with the mirror).
TEST_F(SpineFrondTest, MirroredMeshKeepsItsFacing)
{
    float afShare[2] = {0.0f, 0.0f};
    for (int i = 0; i < 2; ++i)
    {
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        CSpineNode* pNode = ComputeMeshTrunk(model, {{"Frond:Flip", i == 0 ? 0.0f : 2.0f}}, -0.5f, 0.5f);
        ASSERT_NE(pNode, nullptr);
        ASSERT_NE(MainPart(*pNode).m_pFrondMeshSkin, nullptr);
        afShare[i] = FacingShare(*MainPart(*pNode).m_pFrondMeshSkin);
    }
    EXPECT_NEAR(afShare[0], afShare[1], 1e-6f);
    EXPECT_TRUE(afShare[0] < 0.01f || afShare[0] > 0.99f) << afShare[0];
}

// Mesh data the mapping cannot use: boxes without extent put every vertex at the frond's
// start on its centre line; an index past the vertices keeps the ribbon; a mapping that fails
// clears every frond of the node; a negative mesh index drops the frond for the build.
TEST_F(SpineFrondTest, UnusableMeshData)
{
    {
        SCOPED_TRACE("boxes without extent");
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        CGenerator* pTrunk = MakeSpineModel(model, FrondValues({}));
        ASSERT_NE(pTrunk, nullptr);
        const int32_t nMesh = AddGridMesh(model, -0.5f, 0.5f, 2, 2);
        SMeshLod& lod = model.GetAssets().GetMesh(nMesh)->m_vLods[0];
        SMeshLod::ResetBox(lod.m_afExtents);
        SMeshLod::ResetBox(lod.m_afOrigExtents);
        SetFrondMesh(*pTrunk, nMesh);
        ASSERT_TRUE(model.Compute());
        const SSpinePart& part = MainPart(*SpineNodes(*pTrunk).at(0));
        ASSERT_NE(part.m_pFrondMeshSkin, nullptr);
        const CNodeSkin& skin = *part.m_pFrondMeshSkin;
        EXPECT_EQ(skin.m_uiNumVertices, 9u);
        EXPECT_TRUE(FiniteSkin(skin));
        const LumVector3 start = part.m_vSpine[static_cast<size_t>(part.m_nFrondStart)].m_vecPosition;
        for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
            EXPECT_NEAR((skin.m_pVertices[i].m_vPosition - start).Length(), 0.0f, 1e-3f) << i;
    }
    {
        SCOPED_TRACE("index past the vertices");
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        CGenerator* pTrunk = MakeSpineModel(model, FrondValues({}));
        ASSERT_NE(pTrunk, nullptr);
        const int32_t nMesh = AddGridMesh(model, -0.5f, 0.5f, 2, 2);
        model.GetAssets().GetMesh(nMesh)->m_vLods[0].m_vIndices[4] = 1000;
        SetFrondMesh(*pTrunk, nMesh);
        ASSERT_TRUE(model.Compute());
        const SSpinePart& part = MainPart(*SpineNodes(*pTrunk).at(0));
        EXPECT_EQ(part.m_pFrondMeshSkin, nullptr);
        ASSERT_NE(part.m_pFrondSkin, nullptr);
        EXPECT_GT(part.m_pFrondSkin->m_uiNumIndices, 0u);
    }
    {
        SCOPED_TRACE("failed mapping and dropped frond");
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        CSpineNode* pNode = ComputeMeshTrunk(model, {}, -0.5f, 0.5f);
        ASSERT_NE(pNode, nullptr);
        SSpineLod& record = pNode->m_vLods[0];
        SSpinePart& part = *record.m_apParts[0];
        part.m_vSpine[static_cast<size_t>(part.m_nFrondStart + 1)].m_ucFlags |= 0x01;
        EXPECT_FALSE(pNode->DeformMeshToFrond(pNode->ResolveFrondMeshId(), record, 0.0f, 0));
        EXPECT_EQ(part.m_pFrondSkin, nullptr);
        EXPECT_EQ(part.m_pFrondMeshSkin, nullptr);
        EXPECT_EQ(part.m_nFrondCount, 0);

        pNode->m_aValues[SpineValue::LOD_FROND_MESH_INDEX].SetRawFloat(-1.0f);
        pNode->BuildGeometry();
        const SSpinePart& rebuilt = *pNode->m_vLods[0].m_apParts[0];
        EXPECT_EQ(rebuilt.m_pFrondSkin, nullptr);
        ASSERT_NE(rebuilt.m_pFrondMeshSkin, nullptr);
        EXPECT_EQ(rebuilt.m_pFrondMeshSkin->m_uiNumVertices, 0u);
    }
}

// Leaf-style fronds keep their positions relative to the node's anchor, carry the packed
// spine direction and export as leaf chunks.
TEST_F(SpineFrondTest, LeafStyleFrondsHangOnTheAnchor)
{
    CTreeDocument document;
    CTreeModel& model = document.GetModel();
    CSpineNode* pNode = ComputeTrunk(model, FrondValues({{"Geometry Types:Leaf style fronds", 1.0f},
                                                         {"Geometry Types:Branch", 0.0f}}));
    ASSERT_NE(pNode, nullptr);
    const SSpinePart& part = MainPart(*pNode);
    ASSERT_NE(part.m_pFrondSkin, nullptr);
    const CNodeSkin& skin = *part.m_pFrondSkin;
    ASSERT_GT(skin.m_uiNumIndices, 0u);
    EXPECT_TRUE(skin.m_bAnchorAdded);
    const float d = EncodePackedVector(
        (part.m_vSpine.back().m_vecPosition - part.m_vSpine.front().m_vecPosition).Normalized());
    const SSpineVertex& sv = part.m_vSpine[static_cast<size_t>(part.m_nFrondEnd)];
    const LumVector3 mid = skin.m_pVertices[sv.m_nGuideStart + 2].m_vPosition;
    EXPECT_NEAR((mid + skin.m_vAnchor - sv.m_vecPosition).Length(), 0.0f, 1e-4f);
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        EXPECT_FLOAT_EQ(skin.m_pVertices[i].m_fWindExtra2, d) << i;

    SExportSettings settings;
    CTreeGeometry geometry(&model, settings);
    pNode->AddToExportGeometry(geometry);
    ASSERT_EQ(geometry.m_vecChunks.size(), 1u);
    EXPECT_EQ(geometry.m_vecChunks[0].m_eGeometryType, kExportLeaf);
}

// Degenerate values: a frond too large for a skin is refused with a node message; a zero
// width, a zero-length spine and an empty stretch leave defined, finite skins.
TEST_F(SpineFrondTest, DegenerateValuesGiveDefinedFronds)
{
    {
        SCOPED_TRACE("count and shape 100000");
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        CGenerator* pTrunk = MakeSpineModel(model, FrondValues({{"Frond:Count", 100000.0f},
                                                                {"Segments:Frond shape", 100000.0f}}));
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_TRUE(model.Compute());
        const SSpinePart& part = MainPart(*SpineNodes(*pTrunk).at(0));
        EXPECT_TRUE(part.m_pFrondSkin == nullptr || part.m_pFrondSkin->m_uiNumVertices == 0);
        EXPECT_TRUE(HasMessage(*pTrunk, CSpineNode::kFrondTooLargeMessage));
    }
    struct SCase
    {
        const char* m_pszName;
        GeneratorValues m_vValues;
        bool m_bIndices;
    } const aCases[] = {
        {"width 0", {{"Frond:Shape:Width", 0.0f}}, true},
        {"spine length 0", {{"Spine:Length", 0.0f}}, false},
        {"empty stretch", {{"Frond:Start", 0.5f}, {"Frond:End", 0.5f}}, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pszName);
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        CSpineNode* pNode = ComputeTrunk(model, FrondValues(c.m_vValues));
        ASSERT_NE(pNode, nullptr);
        if (pNode->m_vLods.empty())
            continue;
        const SSpinePart& part = MainPart(*pNode);
        if (part.m_pFrondSkin)
        {
            EXPECT_TRUE(FiniteSkin(*part.m_pFrondSkin));
            EXPECT_EQ(part.m_pFrondSkin->m_uiNumIndices > 0, c.m_bIndices);
        }
        else
        {
            EXPECT_FALSE(c.m_bIndices);
        }
    }
}

// The frond sample's frond skins are the same on one thread and on many.
TEST_F(SpineFrondTest, FrondsDoNotDependOnThreadCount)
{
    const auto skins = [](int nThreads) {
        omp_set_num_threads(nThreads);
        CTreeDocument document;
        EXPECT_TRUE(SampleModels::BuildSample(document, SampleModels::GetSpineSampleShapes().back()));
        std::vector<std::string> v;
        for (CSpineNode* p : SpineNodes(document.GetModel()))
            for (const SSpineLod& record : p->m_vLods)
                for (const auto& pPart : record.m_apParts)
                    for (const CNodeSkin* pSkin : {pPart ? pPart->m_pFrondSkin.get() : nullptr,
                                                   pPart ? pPart->m_pFrondMeshSkin.get() : nullptr})
                        if (pSkin != nullptr && pSkin->m_uiNumIndices > 0)
                        {
                            std::string bytes;
                            for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                                bytes.append(reinterpret_cast<const char*>(&pSkin->m_pVertices[i]), 39 * sizeof(float));
                            bytes.append(reinterpret_cast<const char*>(pSkin->m_pIndices),
                                         pSkin->m_uiNumIndices * sizeof(uint32_t));
                            v.push_back(bytes);
                        }
        std::sort(v.begin(), v.end());
        return v;
    };
    const std::vector<std::string> one = skins(1);
    ASSERT_GE(one.size(), 3u);
    EXPECT_TRUE(skins(std::max(2, omp_get_num_procs())) == one);
}
