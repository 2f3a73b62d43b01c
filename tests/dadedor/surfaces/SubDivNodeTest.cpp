// The SubDiv node on its sample: the bone chain and its count, the export chunks and bone
// binding, its place in the render cache, the node edit with its control points, drawn
// spines that cannot be placed, the spine indicator and older files' "LODs" records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "dadedor/generation/GeneratorRenderCache.h"
#include "dadedor/node_core/HandDrawn.h"
#include "dadedor/scene_objects/ControlPoint.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/dadedor/surfaces/SubDivTestModels.h"

namespace {

using SubDivNodeTest = SubDivFileTest;

// The sample built by the sample tool's code, computed.
bool BuildSample(CTreeDocument& document)
{
    return SurfaceSamples::BuildSurfaceSample(document, "subdiv") && document.GetModel().Compute();
}

TEST_F(SubDivNodeTest, BoneCounts)
{
    const float fHuge = std::numeric_limits<float>::max();
    struct SCase
    {
        bool bRelative;
        float fLength, fScalar;
        int nBones, nExpected;
    } cases[] = {
        {true, 25.0f, 1.0f, 1, 1},            // 25 x 0.04 + 0.5 = 1.5
        {true, 25.0f, 1.0f, 3, 3},            // 3.5
        {true, 25.0f, 0.5f, 1, 2},            // the length at size 1 is 50
        {true, 25.0f, 0.0f, 5, 0},            // no size: 0 + 0.5
        {true, fHuge, 1.0f, 100000, CSubDivNode::kMaxBones},
        {true, 25.0f, 1.0f, -100, 0},
        {false, 25.0f, 1.0f, 1, 1},
        {false, 25.0f, 1.0f, 0, 0},
        {false, 25.0f, 1.0f, -3, 0},
        {false, 25.0f, 1.0f, 2000000, CSubDivNode::kMaxBones},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CSubDivNode::BoneCount(c.bRelative, c.fLength, c.fScalar, c.nBones), c.nExpected)
            << c.bRelative << " " << c.fLength << " " << c.fScalar << " " << c.nBones;
}

// The display order is a permutation of the 104 records; a generator holds one property per
// record under the record's name, where the order puts it.
TEST_F(SubDivNodeTest, PropertyOrderAndGeneratorProperties)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CSubDivNode* p = SubDivNodes(document.GetModel(), "SubDiv trunk")[0];
    const std::vector<int>& vOrder = p->GetPropertyOrder();
    const PropertyRecordTable& vRecords = p->GetPropertyRecords();
    ASSERT_EQ(vRecords.size(), 104u);
    ASSERT_EQ(vOrder.size(), 104u);
    EXPECT_EQ(std::set<int>(vOrder.begin(), vOrder.end()).size(), 104u);
    EXPECT_EQ(*std::min_element(vOrder.begin(), vOrder.end()), 0);
    EXPECT_EQ(*std::max_element(vOrder.begin(), vOrder.end()), 103);
    const std::pair<int, int> positions[] = {{13, 14}, {16, 13}, {17, 88}, {21, 92}, {42, 101}, {44, 103}};
    for (const auto& pos : positions)
        EXPECT_EQ(vOrder[static_cast<size_t>(pos.first)], pos.second) << pos.first;
    CGenerator* pGenerator = p->GetGenerator();
    for (size_t i = 0; i < vRecords.size(); ++i)
    {
        ASSERT_LT(i, pGenerator->m_vProperties.size());
        ASSERT_NE(pGenerator->m_vProperties[i], nullptr) << i;
        EXPECT_EQ(pGenerator->m_vProperties[i]->GetName(), vRecords[i].m_sPath) << i;
        EXPECT_EQ(pGenerator->FindProperty(vRecords[i].m_sPath), pGenerator->m_vProperties[i]) << i;
    }
}

// Seeds of any sign and size (a file's value plus an edit, in 64 bits) land on the table.
TEST_F(SubDivNodeTest, SeedsFoldForAnySignAndSize)
{
    struct SCase
    {
        int64_t nSeed;
        SRandomPosition expected;
    } cases[] = {
        {0, 0},
        {9998, 9998},
        {9999, 0},
        {-1, 9998},
        {-9999, 0},
        {int64_t{2147483647} + 2147483647, static_cast<SRandomPosition>((int64_t{2147483647} * 2) % 9999)},
        {std::numeric_limits<int64_t>::min(), static_cast<SRandomPosition>(std::numeric_limits<int64_t>::min() % 9999 + 9999)},
        {std::numeric_limits<int64_t>::max(), static_cast<SRandomPosition>(std::numeric_limits<int64_t>::max() % 9999)},
    };
    for (const SCase& c : cases)
    {
        SRandomPosition position = 12345;
        CSubDivNode::FoldSeed64(position, c.nSeed);
        EXPECT_EQ(position, c.expected) << c.nSeed;
    }
}

// Cage rings along the trunk (14 long, size 1) by the length style, and ring points by
// "Segments:Radial": an odd count of at least 5 with the seam copy, at most 1025.
TEST_F(SubDivNodeTest, CageRingAndRingPointCounts)
{
    using namespace SubDivValue;
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CSubDivNode* p = SubDivNodes(document.GetModel(), "SubDiv trunk")[0];
    ASSERT_FLOAT_EQ(p->GetSizeScalar(), 1.0f);
    struct SRings
    {
        int nStyle, nAbsolute;
        float fRelative;
        size_t uiRings;
    } rings[] = {
        {1, 1, 20.0f, 2},     // at least two
        {1, 7, 20.0f, 7},
        {0, 20, 20.0f, 11},  // 14 x 20 x 0.04 = 11.2
        {0, 20, 0.0f, 2},
        {0, 20, -5.0f, 2},
    };
    for (const SRings& c : rings)
    {
        SCOPED_TRACE(c.uiRings);
        p->m_aValues[SEGMENTS_LENGTH_STYLE].SetRawInt(c.nStyle);
        p->m_aValues[SEGMENTS_ABSOLUTE_LENGTH].SetRawInt(c.nAbsolute);
        p->m_aValues[SEGMENTS_RELATIVE_LENGTH].SetRawFloat(c.fRelative);
        p->BuildCageSpine();
        ASSERT_EQ(p->m_vCageSpine.size(), c.uiRings);
        EXPECT_EQ(p->m_vCageSpine.front().m_fParameter, 0.0f);
        EXPECT_EQ(p->m_vCageSpine.back().m_fParameter, 1.0f);
        for (size_t k = 1; k < p->m_vCageSpine.size(); ++k)
            EXPECT_LE(p->m_vCageSpine[k - 1].m_fParameter, p->m_vCageSpine[k].m_fParameter);
    }

    struct SPoints
    {
        int nRadial, nSize;
        bool bBounded;
    } points[] = {{10, 11, false}, {9, 11, false}, {2, 5, false}, {-7, 5, false}, {100000, 1025, true}};
    for (const SPoints& c : points)
    {
        p->m_aValues[SEGMENTS_RADIAL].SetRawInt(c.nRadial);
        bool bBounded = false;
        EXPECT_EQ(p->GetRingSize(bBounded), c.nSize) << c.nRadial;
        EXPECT_EQ(bBounded, c.bBounded) << c.nRadial;
    }
    // A joined branch's rings take the size of its hole's loop, plus the seam copy.
    for (CSubDivNode* q : SubDivNodes(document.GetModel(), "SubDiv branches"))
    {
        bool bBounded = false;
        ASSERT_FALSE(q->m_vJunctionLoop.empty());
        EXPECT_EQ(q->GetRingSize(bBounded), static_cast<int>(q->m_vJunctionLoop.size()) + 1);
        // Its first two rows stay below the tip and the parameters never decrease.
        ASSERT_GE(q->m_vCageSpine.size(), 3u);
        EXPECT_LT(q->m_vCageSpine[1].m_fParameter, 1.0f);
        for (size_t k = 1; k < q->m_vCageSpine.size(); ++k)
            EXPECT_LE(q->m_vCageSpine[k - 1].m_fParameter, q->m_vCageSpine[k].m_fParameter);
    }
}

// One bone per node of the sample ("Physics:Bones" 1), hung on the bone each grows from, ids
// one apart in the order the skeleton pass makes them.
TEST_F(SubDivNodeTest, BoneChainsHangOnTheirParents)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CTreeModel& model = document.GetModel();
    const std::vector<CSubDivNode*> vTrunk = SubDivNodes(model, "SubDiv trunk");
    const std::vector<CSubDivNode*> vBranches = SubDivNodes(model, "SubDiv branches");
    ASSERT_EQ(vTrunk.size(), 1u);
    ASSERT_EQ(vTrunk[0]->m_vBones.size(), 1u);
    const CBone& trunk = vTrunk[0]->m_vBones[0];
    // From the base vertex to the tip: the drawn parameter of a single bone is the tip's.
    const SSpineVertex& base = vTrunk[0]->m_vCageSpine.front();
    const SSpineVertex& tip = vTrunk[0]->m_vCageSpine.back();
    EXPECT_NEAR(trunk.m_afStart[2], base.m_vecPosition.z, 1e-4f);
    EXPECT_NEAR(trunk.m_afEnd[2], tip.m_vecPosition.z, 1e-4f);
    EXPECT_GT(trunk.m_fRadius, 0.0f);
    EXPECT_GT(trunk.m_fMass, 0.0001f);
    std::set<int32_t> ids = {trunk.m_nId};
    for (CSubDivNode* p : vBranches)
    {
        ASSERT_EQ(p->m_vBones.size(), 1u);
        EXPECT_EQ(p->m_vBones[0].m_nParentId, trunk.m_nId);
        ids.insert(p->m_vBones[0].m_nId);
        // The export binds a branch's vertices at its base to the trunk's bone.
        EXPECT_EQ(vTrunk[0]->GetBoneIdAt(p->GetClampedStartPercent(), 0), trunk.m_nId);
    }
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(*ids.rbegin() - *ids.begin(), 3);

    std::vector<CBone> vCopies;
    vTrunk[0]->AppendBones(vCopies);
    ASSERT_EQ(vCopies.size(), 1u);
    EXPECT_EQ(vCopies[0].m_nId, trunk.m_nId);
    vTrunk[0]->SetHidden(true);
    vCopies.clear();
    vTrunk[0]->AppendBones(vCopies);
    EXPECT_TRUE(vCopies.empty());
}

// A cage spine without radius: the bone takes 0.05 of the cage spine's length as its radius
// and the smallest mass.
TEST_F(SubDivNodeTest, BoneOfAZeroRadiusSpine)
{
    CTreeDocument document;
    ASSERT_TRUE(LoadChangedSample(document, PathOf("zero.vpm"), {{"SubDiv trunk", {{"Branch:Absolute radius", 0.0f}}}}));
    CSubDivNode* pTrunk = SubDivNodes(document.GetModel(), "SubDiv trunk")[0];
    ASSERT_EQ(pTrunk->m_vBones.size(), 1u);
    const CBone& bone = pTrunk->m_vBones[0];
    const float fScalar = pTrunk->SampleCurve(SubDivValue::RADIUS_SCALAR, 0.0f) *
                          pTrunk->GetFloatValue(SubDivValue::RADIUS_SCALAR);
    EXPECT_NEAR(bone.m_fRadius, 0.05f * pTrunk->m_fCageSpineLength * fScalar, 1e-4f);
    EXPECT_FLOAT_EQ(bone.m_fMass, 0.0001f);
}

// The export of one node: its chunks, the bone of each vertex, and the selection filter.
TEST_F(SubDivNodeTest, ExportChunksAndBoneBinding)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CTreeModel& model = document.GetModel();
    CSubDivNode* pTrunk = SubDivNodes(model, "SubDiv trunk")[0];
    CSubDivNode* pBranch = SubDivNodes(model, "SubDiv branches")[0];
    ASSERT_EQ(pBranch->m_vBones.size(), 1u);
    const int32_t nParentBone = pTrunk->m_vBones[0].m_nId;
    // The branch's bone starts part way along it: vertices below the start keep the trunk's.
    pBranch->m_vBones[0].m_fStartPosition = 0.3f;
    const int32_t nOwnBone = pBranch->m_vBones[0].m_nId;

    struct SCase
    {
        const char* pszName;
        bool bSelectedOnly, bGeneratorSelected, bEmptyCap;
        size_t uiChunks;
    } cases[] = {
        {"all", false, false, false, 2},
        {"selected only, nothing selected", true, false, false, 0},
        {"selected only, its generator selected", true, true, false, 2},
        {"empty cap", false, false, true, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        pBranch->GetGenerator()->SetSelected(c.bGeneratorSelected);
        if (c.bEmptyCap)
            pBranch->m_cCapSkin.ResetCounts();
        SExportSettings settings;
        settings.m_bSelectedOnly = c.bSelectedOnly;
        CTreeGeometry geometry(&model, settings);
        pBranch->AddToExportGeometry(geometry);
        ASSERT_EQ(geometry.m_vecChunks.size(), c.uiChunks);
        EXPECT_EQ(geometry.m_mapBones.count(nOwnBone), c.uiChunks == 0 ? 0u : 1u);
        if (c.uiChunks == 0)
            continue;
        EXPECT_EQ(geometry.m_vecChunks[0].m_eGeometryType, kExportSubDBranch);
        EXPECT_EQ(geometry.m_vecChunks[0].m_pSpine, &pBranch->m_vCageSpine);
        if (c.uiChunks == 2)
        {
            EXPECT_EQ(geometry.m_vecChunks[1].m_eGeometryType, kExportCap);
        }
        const CNodeSkin& skin = pBranch->m_cBranchSkin;
        int nBelow = 0, nAbove = 0;
        for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
        {
            const float t = skin.m_pSideRecords[i].m_fBoneSource;
            const int32_t nExpected = t >= 0.3f ? nOwnBone : nParentBone;
            ASSERT_EQ(skin.m_pSideRecords[i].m_nBoneId, nExpected) << t;
            ++(t >= 0.3f ? nAbove : nBelow);
        }
        EXPECT_GT(nBelow, 0);
        EXPECT_GT(nAbove, 0);
        const CNodeSkin& cap = pBranch->m_cCapSkin;
        for (uint32_t i = 0; i < cap.m_uiNumVertices; ++i)
            ASSERT_EQ(cap.m_pSideRecords[i].m_nBoneId, nOwnBone);
    }
}

// With 24 slices each node lands in exactly one, the slice of its index, with both skins.
TEST_F(SubDivNodeTest, EachNodeIsInOneSliceOfTheRenderCache)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CGenerator* pGenerator = FindGenerator(document.GetModel(), "SubDiv branches");
    ASSERT_NE(pGenerator, nullptr);
    pGenerator->ResetRenderCache(1);
    const int nSlices = 24;
    for (int s = 0; s < nSlices; ++s)
        for (size_t k = 0; k < pGenerator->m_vNodes.size(); ++k)
            static_cast<CSubDivNode*>(pGenerator->m_vNodes[k])->ComputeSlice(0, static_cast<int>(k), s, nSlices);
    const RenderCacheLevel& level = pGenerator->GetRenderCache().m_vLevels[0];
    for (size_t column = 0; column < level.size(); ++column)
    {
        uint32_t uiVertices = 0, uiExpected = 0;
        for (const auto& entry : level[column])
            if (entry.first.m_nKind == GeometryKind::SUBD || entry.first.m_nKind == GeometryKind::SUBD_CAP)
                uiVertices += entry.second->GetVertexCount();
        for (size_t k = column; k < pGenerator->m_vNodes.size() && column < static_cast<size_t>(nSlices); k += nSlices)
            for (int nSkin : {0, 1})
                uiExpected += static_cast<CSubDivNode*>(pGenerator->m_vNodes[k])->GetSkin(nSkin)->m_uiNumVertices;
        EXPECT_EQ(uiVertices, uiExpected) << column;
    }
}

// A drawn edit of 4 entries: "cp.0" to "cp.3" as point, out-handle, in-handle, point; a refresh
// makes nothing new; a moved end point regrows the branch; clearing the edit leaves no point.
TEST_F(SubDivNodeTest, NodeEditMakesControlPointsThatRegrowTheBranch)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CTreeModel& model = document.GetModel();
    CSubDivNode* p = SubDivNodes(model, "SubDiv branches")[1];
    ASSERT_NE(p->m_pHandDrawn, nullptr);
    SHandDrawnRecord& edit = *p->m_pHandDrawn;
    edit.m_vTransformedControlPoints = {{0, 0, 0}, {0, 0.5f, 1.0f}, {0, 1.0f, 2.0f}, {0, 1.0f, 3.0f}};
    edit.m_vControlPointOffsets.clear();
    edit.m_vControlPointStyles.clear();
    p->Invalidate();
    ASSERT_TRUE(model.Compute());
    p->CreateControlPoints();
    const std::vector<CControlPoint*> v = p->GetControlPointObjects();
    ASSERT_EQ(v.size(), 4u);
    const int aRoles[4] = {CControlPoint::ROLE_POINT, CControlPoint::ROLE_OUT_HANDLE, CControlPoint::ROLE_IN_HANDLE,
                           CControlPoint::ROLE_POINT};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v[i]->GetName(), "cp." + std::to_string(i));
        EXPECT_EQ(v[i]->GetRole(), aRoles[i]);
        EXPECT_EQ(v[i]->GetOwner(), p);
    }
    EXPECT_EQ(v[0]->GetPreviousPoint(), nullptr);
    EXPECT_EQ(v[3]->GetNextPoint(), nullptr);
    EXPECT_EQ(v[3]->GetPreviousPoint(), v[0]);
    EXPECT_EQ(model.GetControlPoints().size(), 4u);
    p->CreateControlPoints();
    EXPECT_EQ(p->GetControlPointObjects(), v);
    EXPECT_EQ(model.GetControlPoints().size(), 4u);

    const LumVector3 tipBefore = p->m_vSpine.back().m_vecPosition;
    const LumVector3 target = v[3]->GetPosition() + LumVector3{1.0f, 0.0f, 0.0f};
    v[3]->SetTranslation(target);
    ASSERT_TRUE(model.Compute());
    // The chain ends at the moved point; the grown tip follows it (perturbance and forces aside).
    ASSERT_NE(p->m_pHandDrawnSpine, nullptr);
    EXPECT_NEAR((p->m_pHandDrawnSpine->m_vControlPoints[3] - target).Length(), 0.0f, 1e-4f);
    EXPECT_GT((p->m_vSpine.back().m_vecPosition - tipBefore).Length(), 0.5f);
    EXPECT_EQ(p->GetControlPointObjects(), v);

    EXPECT_TRUE(p->ClearHandDrawn());
    EXPECT_TRUE(p->GetControlPointObjects().empty());
    EXPECT_TRUE(model.GetControlPoints().empty());
    EXPECT_EQ(p->m_pHandDrawn, nullptr);
}

// Drawn edits that give no Bezier chain or no length: the node says so and makes no control
// points, or is not placed (its points stay, to be dragged apart).
TEST_F(SubDivNodeTest, DrawnEditsThatCannotBePlaced)
{
    struct SCase
    {
        const char* pszName;
        std::vector<LumVector3> vPoints;
        bool bPlaced;
        size_t uiObjects;
        const char* pszMessage;
    } cases[] = {
        {"two entries", {{0, 0, 0}, {0, 0, 1}}, true, 0, CSubDivNode::kControlPointsMessage},
        {"three entries", {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, true, 0, CSubDivNode::kControlPointsMessage},
        {"five entries", {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}}, true, 0, CSubDivNode::kControlPointsMessage},
        {"no length", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, false, 4, nullptr},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CTreeDocument document;
        ASSERT_TRUE(BuildSample(document));
        CTreeModel& model = document.GetModel();
        CSubDivNode* p = SubDivNodes(model, "SubDiv branches")[1];
        const size_t uiSpine = p->m_vSpine.size();
        p->m_pHandDrawn->m_vTransformedControlPoints = c.vPoints;
        p->m_pHandDrawn->m_vControlPointOffsets.assign(c.vPoints.size(), LumVector3{});
        p->Invalidate();
        ASSERT_TRUE(model.Compute());
        p->CreateControlPoints();
        EXPECT_EQ(p->GetControlPointObjects().size(), c.uiObjects);
        EXPECT_EQ(p->HasValidPosition(), c.bPlaced);
        if (c.pszMessage != nullptr)
        {
            EXPECT_TRUE(HasMessage(model, c.pszMessage));
            EXPECT_EQ(p->m_vSpine.size(), uiSpine) << "the spine stays";
        }
        for (CSubDivNode* q : SubDivNodes(model))
            for (uint32_t i = 0; i < q->GetSkin(0)->m_uiNumVertices; ++i)
                ASSERT_TRUE(std::isfinite(q->GetSkin(0)->m_pVertices[i].m_vPosition.x));
    }
}

// The spheres of the spine indicator stay on the spine and end, also with a radius of 0.
TEST_F(SubDivNodeTest, SpineIndicatorWalksEnd)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CSubDivNode* p = SubDivNodes(document.GetModel(), "SubDiv trunk")[0];
    for (float fRadius : {1.0f, 0.0f})
    {
        SCOPED_TRACE(fRadius);
        p->m_fRadius = fRadius;
        std::vector<std::pair<LumVector3, float>> v;
        p->GetSpineIndicatorSpheres(0.0f, 1.0f, 0.5f, 0.25f, 0.5f, v);
        ASSERT_FALSE(v.empty());
        EXPECT_LE(v.size(), 2004u);
        // The middle of the falloff is the largest sphere.
        EXPECT_FLOAT_EQ(v.front().second, fRadius * 0.5f);
        for (const auto& sphere : v)
            EXPECT_LE(sphere.second, fRadius * 0.5f);
        v.clear();
        p->GetSpineIndicatorSpheres(0.5f, 0.5f, 0.5f, 0.25f, 0.5f, v);
        EXPECT_TRUE(v.empty());
    }
}

// Older files keep the skins in a "LODs" record: a level-0 "LOD" whose first child is "Part"
// is read, any other is skipped; a damaged skin is reported; the node is rebuilt either way.
TEST_F(SubDivNodeTest, LegacyLodRecordsLoadAndAreRebuilt)
{
    CTreeDocument built;
    ASSERT_TRUE(BuildSample(built));
    const std::string plain = PathOf("plain.xml");
    {
        ASSERT_TRUE(built.Save(PathOf("built.vpm"), false, false));
        LumMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFile(PathOf("built.vpm")) && xml.SaveFile(plain, false));
    }
    struct SCase
    {
        const char* pszName;
        const char* pszLods;
    } cases[] = {
        {"level 1 only", "<LOD Level=\"1\"><Part><BranchSkin><m_uiNumVertices>3</m_uiNumVertices></BranchSkin></Part></LOD>"},
        {"first child not Part", "<LOD><Other/><Part><BranchSkin><m_uiNumVertices>5</m_uiNumVertices></BranchSkin></Part></LOD>"},
        {"truncated skin", "<LOD><Part><BranchSkin><m_uiNumVertices>100000</m_uiNumVertices></BranchSkin><CapSkin/></Part></LOD>"},
        {"empty", ""},
    };
    const std::string original = ReadFileBytes(plain);
    const std::string marker = "<Node Type=\"SubDiv\">";
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // Every SubDiv node element of the file gets the record.
        std::string text = original;
        const std::string record = std::string("<LODs>") + c.pszLods + "</LODs>";
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
            text.insert(at + marker.size(), record);
        const std::string path = PathOf(std::string("lods_") + std::to_string(&c - cases) + ".xml");
        WriteFileBytes(path, text);
        CTreeDocument document;
        SampleModels::PrepareModel(document.GetModel());
        ASSERT_TRUE(document.Load(path));
        ASSERT_TRUE(document.GetModel().Compute());
        const std::vector<CSubDivNode*> vLoaded = SubDivNodes(document.GetModel());
        const std::vector<CSubDivNode*> vBuilt = SubDivNodes(built.GetModel());
        ASSERT_EQ(vLoaded.size(), vBuilt.size());
        for (size_t i = 0; i < vLoaded.size(); ++i)
            EXPECT_EQ(vLoaded[i]->GetSkin(0)->m_uiNumVertices, vBuilt[i]->GetSkin(0)->m_uiNumVertices);
    }
}

}  // namespace
