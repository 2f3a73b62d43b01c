// Stitches grown by the model's compute on the stitch samples: each style joins the child to the
// trunk with more geometry than the same model with the stitch "Disabled", nothing is NaN, and
// the result is the same on one and several threads; the child branch is joined, shaped and
// sized by the stitch, and the seal pulls the blend region onto it.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/branch/BranchSpineValues.h"
#include "dadedor/document/SurfaceSamples.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/surfaces/BranchMeshNode.h"
#include "dadedor/surfaces/SplitTriangleByPlane.h"
#include "dadedor/surfaces/StitchNode.h"
#include "dadedor/tree_geometry/TextureBaker.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFixtures.h"

namespace {

class StitchModelTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
    void TearDown() override { omp_set_num_threads(omp_get_num_procs()); }
};

std::vector<CStitchNode*> Stitches(CTreeModel& model)
{
    std::vector<CStitchNode*> v;
    for (CGenerator* g : model.GetGenerators())
        for (CNode* p : g->m_vNodes)
            if (auto* s = dynamic_cast<CStitchNode*>(p))
                v.push_back(s);
    return v;
}

// The skins that reach the export: stitch pieces and the branches' and meshes' own skins.
std::vector<const CNodeSkin*> Skins(CTreeModel& model)
{
    std::vector<const CNodeSkin*> v;
    for (CGenerator* g : model.GetGenerators())
        for (CNode* p : g->m_vNodes)
        {
            if (auto* b = dynamic_cast<CBranchNode*>(p))
                v.push_back(&b->m_sLod0.m_cSkin);
            if (auto* m = dynamic_cast<CBranchMeshNode*>(p))
                v.push_back(&m->m_cLod0.m_acSkins[0]);
            if (auto* s = dynamic_cast<CStitchNode*>(p))
            {
                for (const CNodeSkin& k : s->m_cLod0.m_acSkins)
                    v.push_back(&k);
                v.push_back(&s->m_cBlendSkin);
                v.push_back(&s->m_cChildBandSource);
            }
        }
    return v;
}

size_t StitchVertices(CTreeModel& model)
{
    size_t n = 0;
    for (CStitchNode* s : Stitches(model))
        for (const CNodeSkin& k : s->m_cLod0.m_acSkins)
            n += k.m_uiNumIndices > 0 ? k.m_uiNumVertices : 0;
    return n;
}

bool Finite(const CNodeSkin& s)
{
    for (uint32_t i = 0; i < s.m_uiNumVertices; ++i)
    {
        const CSkinVertex& v = s.m_pVertices[i];
        for (float f : {v.m_vPosition.x, v.m_vPosition.y, v.m_vPosition.z, v.m_vNormal.x, v.m_vNormal.y,
                        v.m_vNormal.z, v.m_afTexCoords[0], v.m_afTexCoords[1], v.m_fRefineWeight})
            if (!std::isfinite(f))
                return false;
    }
    return true;
}

std::string Bytes(CTreeModel& model)
{
    std::string bytes;
    for (const CNodeSkin* s : Skins(model))
    {
        bytes.append(reinterpret_cast<const char*>(s->m_pVertices), s->m_uiNumVertices * sizeof(CSkinVertex));
        bytes.append(reinterpret_cast<const char*>(s->m_pIndices), s->m_uiNumIndices * sizeof(uint32_t));
    }
    return bytes;
}

TEST_F(StitchModelTest, EachStyleJoinsTheChildWithMoreGeometryThanDisabled)
{
    for (const char* pszName : {"stitch_blend", "stitch_band", "stitch_cut", "stitch_mesh"})
    {
        SCOPED_TRACE(pszName);
        CTreeDocument stitched, disabled;
        ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(stitched, pszName));
        ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(disabled, std::string(pszName) + "_disabled"));
        const std::vector<CStitchNode*> v = Stitches(stitched.GetModel());
        ASSERT_EQ(v.size(), 1u);
        EXPECT_TRUE(v[0]->HasValidPosition());
        EXPECT_GT(v[0]->m_sShape.m_fOuterRadius, 0.0f);
        EXPECT_GT(StitchVertices(stitched.GetModel()), StitchVertices(disabled.GetModel()));
        for (const CNodeSkin* s : Skins(stitched.GetModel()))
            EXPECT_TRUE(Finite(*s));
    }
}

TEST_F(StitchModelTest, BandStitchTracesClosedLoopsAndBuildsTheBand)
{
    CTreeDocument document;
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, "stitch_band"));
    const std::vector<CStitchNode*> v = Stitches(document.GetModel());
    ASSERT_EQ(v.size(), 1u);
    const CStitchNode& s = *v[0];
    ASSERT_GT(s.m_vParentLoop.size(), 3u);
    ASSERT_GT(s.m_vChildLoop.size(), 3u);
    EXPECT_LT((s.m_vParentLoop.front().m_vPosition - s.m_vParentLoop.back().m_vPosition).Length(), 1e-4f);
    EXPECT_LT((s.m_vChildLoop.front().m_vPosition - s.m_vChildLoop.back().m_vPosition).Length(), 1e-4f);
    EXPECT_GT(s.m_cLod0.m_acSkins[1].m_uiNumIndices, 0u);
    EXPECT_GT(s.m_cBlendSkin.m_uiNumIndices, 0u);
}

TEST_F(StitchModelTest, SameResultOnOneAndSeveralThreads)
{
    for (const char* pszName : {"stitch_blend", "stitch_band", "stitch_mesh"})
    {
        SCOPED_TRACE(pszName);
        omp_set_num_threads(1);
        CTreeDocument one;
        ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(one, pszName));
        omp_set_num_threads(4);
        CTreeDocument four;
        ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(four, pszName));
        EXPECT_EQ(Bytes(one.GetModel()), Bytes(four.GetModel()));
    }
}

}  // namespace

namespace {

TEST_F(StitchModelTest, HugeTesselateIsCapped)
{
    CTreeDocument plain, refined;
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(plain, "stitch_blend"));
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(refined, "stitch_blend_tesselated"));
    const size_t nPlain = StitchVertices(plain.GetModel());
    const size_t nRefined = StitchVertices(refined.GetModel());
    EXPECT_GT(nRefined, nPlain);
    // Capped at 16: about 17 times the triangles, not 1e30 times.
    EXPECT_LT(nRefined, nPlain * 40);
    for (CStitchNode* s : Stitches(refined.GetModel()))
        EXPECT_TRUE(Finite(s->m_cLod0.m_acSkins[0]));
}

}  // namespace

namespace {

// The branch grown from the stitch.
CBranchNode* StitchedBranch(CTreeModel& model)
{
    for (CGenerator* g : model.GetGenerators())
        for (CNode* p : g->m_vNodes)
            if (auto* b = dynamic_cast<CBranchNode*>(p))
                if (dynamic_cast<CStitchNode*>(b->GetParentNode()) != nullptr)
                    return b;
    return nullptr;
}

TEST_F(StitchModelTest, JoiningStylesSkipTheWeldAndOnlyBlendGeometryShapesTheChild)
{
    struct SCase
    {
        const char* pszSample;
        bool bJoins;
        bool bShaped;
    };
    const SCase kCases[] = {{"stitch_blend", true, true}, {"stitch_band", true, false}, {"stitch_cut", false, false}};
    CTreeDocument reference;
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(reference, "stitch_cut"));
    const CBranchNode* pPlain = StitchedBranch(reference.GetModel());
    ASSERT_NE(pPlain, nullptr);
    ASSERT_FALSE(pPlain->m_sLod0.m_vSpine.empty());
    const float fPlainStart = pPlain->m_sLod0.m_vSpine.front().m_fRadius;
    const float fPlainEnd = pPlain->m_sLod0.m_vSpine.back().m_fRadius;
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.pszSample);
        CTreeDocument document;
        ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, c.pszSample));
        const CStitchNode* pStitch = Stitches(document.GetModel()).at(0);
        const CBranchNode* pChild = StitchedBranch(document.GetModel());
        ASSERT_NE(pChild, nullptr);
        ASSERT_FALSE(pChild->m_sLod0.m_vSpine.empty());
        EXPECT_EQ(pStitch->JoinsChildren(), c.bJoins);
        if (c.bJoins)
        {
            EXPECT_FALSE(pChild->IsWelded());
        }
        const float fStart = pChild->m_sLod0.m_vSpine.front().m_fRadius;
        const float R = pStitch->m_sShape.m_fOuterRadius;
        if (c.bShaped)
        {
            // "Child shaping" falls from 1 at the start: the first ring sits at the clearance radius.
            EXPECT_NEAR(fStart, pStitch->GetFloatValue(StitchValue::BLEND_CLEARANCE) * R, 1e-3f * R);
            EXPECT_GT(fStart, fPlainStart);
        }
        else
            EXPECT_FLOAT_EQ(fStart, fPlainStart);
        // Beyond the shaping length the child keeps its own radius.
        EXPECT_FLOAT_EQ(pChild->m_sLod0.m_vSpine.back().m_fRadius, fPlainEnd);
    }
}

// A branch child of a stitch turns its start frame 90 degrees about X, as on the Tree: its
// "Start angle" then tilts it from the stitch's cross-section plane, so 0.5 runs along the
// stitch axis and 0 lies across it.
TEST_F(StitchModelTest, BranchChildStartsTurnedLikeOnTheTree)
{
    const struct
    {
        float fStartAngle;
        float fAlongAxis;  // the child's first spine step . the stitch axis
    } kCases[] = {{0.5f, 1.0f}, {0.0f, 0.0f}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.fStartAngle);
        CTreeDocument document;
        ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, "stitch_cut"));
        CTreeModel& model = document.GetModel();
        CBranchNode* pChild = StitchedBranch(model);
        ASSERT_NE(pChild, nullptr);
        pChild->GetNodeValue(BranchSpineValue::START_ANGLE)->SetRawFloat(c.fStartAngle);
        pChild->Invalidate();
        ASSERT_TRUE(model.Compute());
        const CStitchNode* pStitch = Stitches(model).at(0);
        const auto& spine = pChild->m_sLod0.m_vSpine;
        ASSERT_GE(spine.size(), 2u);
        const LumVector3 step = (spine[1].m_vecPosition - spine[0].m_vecPosition).Normalized();
        EXPECT_NEAR(step.Dot(pStitch->GetFrame().GetRow(2)), c.fAlongAxis, 0.02f);
    }
}

// The spine-count query through the node core: a stitch has one spine once its spine is built
// and none after a reset; a branch that does not split has one.
TEST_F(StitchModelTest, SpineCountFollowsTheStitchSpine)
{
    CTreeDocument document;
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, "stitch_blend"));
    CStitchNode* pStitch = Stitches(document.GetModel()).at(0);
    const CNode* pParent = pStitch->GetParentNode();
    ASSERT_NE(pParent, nullptr);
    const struct
    {
        const char* pszName;
        const CNode* pNode;
        bool bReset;
        int nExpected;
    } kCases[] = {{"stitch", pStitch, false, 1}, {"trunk", pParent, false, 1}, {"reset stitch", pStitch, true, 0}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pszName);
        if (c.bReset)
            pStitch->ResetStitch();
        EXPECT_EQ(AttachOf(*c.pNode).GetSpineCount(*c.pNode), c.nExpected);
    }
}

// Levels above 0 hold copies of the level-0 pieces: the render list and the export of a level
// offer what level 0 offers, from the level's own record; a level without a record offers
// nothing, and a new attach drops the records.
TEST_F(StitchModelTest, FurtherLevelsOfferTheLevelZeroPieces)
{
    for (const char* pszName : {"stitch_blend", "stitch_band", "stitch_cut"})
    {
        SCOPED_TRACE(pszName);
        CTreeDocument document;
        ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, pszName));
        CTreeModel& model = document.GetModel();
        CStitchNode* pStitch = Stitches(model).at(0);
        ASSERT_TRUE(pStitch->HasValidPosition());
        std::vector<CNodeSkin*> vLevel0;
        pStitch->BuildLodGeometry(0, vLevel0);
        ASSERT_FALSE(vLevel0.empty());
        const auto Chunks = [&](int nLevel) {
            CTreeGeometry geometry(&model, SExportSettings{});
            geometry.m_Settings.m_nCurrentLod = nLevel;
            pStitch->AddToExportGeometry(geometry);
            return geometry.m_vecChunks.size();
        };
        const size_t uiChunks0 = Chunks(0);
        EXPECT_EQ(Chunks(1), 0u) << "no record before the levels are built";
        pStitch->SetLodCount(3);
        for (int nLevel : {1, 2})
        {
            pStitch->BuildLod(nLevel, 0.5f * static_cast<float>(nLevel));
            std::vector<CNodeSkin*> vSkins;
            pStitch->BuildLodGeometry(nLevel, vSkins);
            ASSERT_EQ(vSkins.size(), vLevel0.size()) << nLevel;
            for (size_t k = 0; k < vSkins.size(); ++k)
            {
                EXPECT_EQ(vSkins[k]->m_uiNumIndices, vLevel0[k]->m_uiNumIndices);
                if (vLevel0[k] != &pStitch->m_cRingIndicator)
                {
                    EXPECT_NE(vSkins[k], vLevel0[k]) << "the level's own copy";
                }
            }
            EXPECT_EQ(Chunks(nLevel), uiChunks0) << nLevel;
        }
        std::vector<CNodeSkin*> vNone;
        pStitch->BuildLodGeometry(3, vNone);
        EXPECT_TRUE(vNone.empty());
        pStitch->ResetStitch();
        EXPECT_EQ(pStitch->GetLodRecord(1), nullptr);
    }
}

TEST_F(StitchModelTest, ChildLengthsAreRelativeToTheInnerRadius)
{
    CTreeDocument document;
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, "stitch_blend_relative"));
    const CStitchNode* pStitch = Stitches(document.GetModel()).at(0);
    const CBranchNode* pChild = StitchedBranch(document.GetModel());
    ASSERT_NE(pChild, nullptr);
    const float fInner = pStitch->m_sShape.m_fInnerRadius;
    ASSERT_GT(fInner, 0.0f);
    EXPECT_FLOAT_EQ(pStitch->GetAttachLength(), fInner);
    // Twice the inner radius, not twice the trunk's 20 units.
    EXPECT_NEAR(pChild->GetLength(), 2.0f * fInner, 0.1f * fInner);
}

TEST_F(StitchModelTest, SealPullsTheBlendRegionTowardTheChildAndStaysFinite)
{
    CTreeDocument plain, sealed;
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(plain, "stitch_blend"));
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(sealed, "stitch_blend_sealed"));
    const CStitchNode* a = Stitches(plain.GetModel()).at(0);
    const CStitchNode* b = Stitches(sealed.GetModel()).at(0);
    const CNodeSkin& sa = a->m_cLod0.m_acSkins[0];
    const CNodeSkin& sb = b->m_cLod0.m_acSkins[0];
    ASSERT_EQ(sa.m_uiNumVertices, sb.m_uiNumVertices);
    ASSERT_GT(sb.m_uiNumVertices, 0u);
    EXPECT_TRUE(Finite(sb));
    EXPECT_EQ(b->m_vErrorMarkers.size() % 2, 0u);
    // Seal grows with height: vertices on or below the base plane stay, some above it move.
    size_t nMoved = 0;
    for (uint32_t i = 0; i < sb.m_uiNumVertices; ++i)
    {
        const LumVector3 p = sa.m_pVertices[i].m_vPosition;
        const float s = PlaneDistance(a->m_sShape.m_afBasePlane, p);
        if (!(s > 0.0f))
        {
            EXPECT_EQ((sb.m_pVertices[i].m_vPosition - p).Length(), 0.0f) << i;
        }
        nMoved += (sb.m_pVertices[i].m_vPosition - p).Length() > 1e-5f ? 1 : 0;
    }
    EXPECT_GT(nMoved, 0u);
}

}  // namespace

namespace {

TEST_F(StitchModelTest, ResetLightmapScalarsPutsTheStitchWeightBack)
{
    CTreeDocument document;
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, "stitch_cut"));
    CTreeModel& model = document.GetModel();
    CGenerator* pGenerator = Stitches(model).at(0)->GetGenerator();
    ASSERT_NE(pGenerator, nullptr);
    auto* pWeight = dynamic_cast<CSplineProperty*>(pGenerator->FindProperty("Lightmap:Weight"));
    ASSERT_NE(pWeight, nullptr);
    pWeight->m_fValue = 3.0f;
    pWeight->EnsureCurve();
    pWeight->m_pProfileCurve->SetPreset(1);
    model.ResetLightmapScalars();
    EXPECT_EQ(pWeight->m_fValue, 1.0f);
    // Its own curve is "Droop" again: 1 at the start, a half at the end.
    ASSERT_TRUE(pWeight->m_pProfileCurve);
    EXPECT_NEAR(pWeight->m_pProfileCurve->SampleValue(1.0f), 0.5f, 1e-3f);
}

}  // namespace

namespace {

struct SBakeCall
{
    int nCalls = 0;
    int nWidth = 0, nHeight = 0;
    bool bGenerating = false;
};
SBakeCall g_bake;

bool RecordBake(CNode& node, int nWidth, int nHeight)
{
    ++g_bake.nCalls;
    g_bake.nWidth = nWidth;
    g_bake.nHeight = nHeight;
    g_bake.bGenerating = static_cast<CStitchNode&>(node).m_bGeneratingTextures;
    return true;
}

// "Generate textures...": the band-texture constants go to the shader block and the bake gets
// the size while the stitch exports its band source; without a baker, or before the band
// exists, an alert and no bake.
TEST_F(StitchModelTest, GenerateTexturesHandsTheSizeAndConstantsToTheBake)
{
    CTreeDocument document;
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, "stitch_band"));
    CStitchNode& stitch = *Stitches(document.GetModel()).at(0);
    g_bake = SBakeCall();
    SetBakeNodeTextureImage(nullptr);
    EXPECT_FALSE(stitch.GenerateBandTextures());
    EXPECT_EQ(App().Messages().back(), CStitchNode::kNoBakerAlert);

    SetBakeNodeTextureImage(&RecordBake);
    EXPECT_TRUE(stitch.GenerateBandTextures());
    SetBakeNodeTextureImage(nullptr);
    EXPECT_EQ(g_bake.nCalls, 1);
    EXPECT_TRUE(g_bake.bGenerating);
    EXPECT_FALSE(stitch.m_bGeneratingTextures);
    int nWidth = 0, nHeight = 0;
    CStitchNode::BandTextureSize(0, stitch.m_fBandAspect, nWidth, nHeight);
    EXPECT_EQ(g_bake.nWidth, 4096);
    EXPECT_EQ(g_bake.nHeight, nHeight);
    // Pass flag, then "Noise scale" 10 ... "Sharpness" 0.1.
    EXPECT_EQ(g_ShaderConstants[403], 1.0f);
    EXPECT_FLOAT_EQ(g_ShaderConstants[404], 10.0f);
    EXPECT_FLOAT_EQ(g_ShaderConstants[405], 0.1f);
    EXPECT_FLOAT_EQ(g_ShaderConstants[410], 0.1f);

    // An empty band is not ready.
    stitch.m_cLod0.m_acSkins[1].ResetCounts();
    SetBakeNodeTextureImage(&RecordBake);
    EXPECT_FALSE(stitch.GenerateBandTextures());
    SetBakeNodeTextureImage(nullptr);
    EXPECT_EQ(g_bake.nCalls, 1);
    EXPECT_EQ(App().Messages().back(), CStitchNode::kNotReadyAlert);
}

}  // namespace
