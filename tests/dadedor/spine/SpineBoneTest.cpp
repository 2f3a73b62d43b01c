// The physics bones of spine nodes: the count by style, masses and radii from the branch and
// the frond, the skeleton they join (one parent per bone, sums from the root), the bone XML and
// the plane helpers beside the bones.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/node_core/Bone.h"
#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/dadedor/spine/SpineTestSupport.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

using namespace SpineTests;
using SampleModels::GeneratorValues;

namespace {

class SpineBoneTest : public SpineModelTest
{
};

std::vector<const CBone*> AllBones(CTreeModel& model)
{
    std::vector<const CBone*> v;
    for (CSpineNode* p : SpineNodes(model))
        p->GetLodBones(0, v);
    return v;
}

}  // namespace

// N: "Absolute" takes the count (0 below 1); "Relative" scales it by length over size scalar
// and 0.04, rounded, 0 for a size scalar of 0; both held to the spine segment bound.
TEST_F(SpineBoneTest, BoneCountByStyle)
{
    struct SCase
    {
        const char* m_pszName;
        float m_fStyle, m_fBones, m_fSizeScalar;
        int m_nCount;
    } const aCases[] = {
        {"absolute 0", 0.0f, 0.0f, 1.0f, 0},
        {"absolute 5", 0.0f, 5.0f, 1.0f, 5},
        {"relative 25 over length 12", 1.0f, 25.0f, 1.0f, 12},
        {"relative, size scalar 0", 1.0f, 25.0f, 0.0f, 0},
        {"relative 100000 is bounded", 1.0f, 100000.0f, 1.0f, CSpineNode::kMaxSpineSegments},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pszName);
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        CGenerator* pTrunk =
            MakeSpineModel(model, {{"Physics:Bone style", c.m_fStyle}, {"Physics:Bones", c.m_fBones}});
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_TRUE(model.Compute());
        CSpineNode& node = *SpineNodes(*pTrunk).at(0);
        ASSERT_NEAR(node.m_fLength, 12.0f, 1e-3f);
        node.SetLocalSizeScalar(c.m_fSizeScalar);
        EXPECT_EQ(node.BoneCount(), c.m_nCount);
    }
}

// One branch bone over the whole straight trunk: the mass is the density times the volume of
// the segments, the radius the larger end radius; a frond adds its area only with "Use frond
// geometry", and a node without branch or counted frond geometry has no bones.
TEST_F(SpineBoneTest, MassAndRadius)
{
    struct SCase
    {
        const char* m_pszName;
        GeneratorValues m_vValues;
        bool m_bBranch, m_bFrond;
    } const aCases[] = {
        {"branch", {{"Physics:Density", 2.0f}}, true, false},
        {"branch and counted frond",
         {{"Physics:Density", 2.0f}, {"Geometry Types:Frond", 1.0f}, {"Physics:Use frond geometry", 1.0f}},
         true, true},
        {"uncounted frond only", {{"Geometry Types:Branch", 0.0f}, {"Geometry Types:Frond", 1.0f}}, false, false},
        {"counted frond only",
         {{"Geometry Types:Branch", 0.0f}, {"Geometry Types:Frond", 1.0f}, {"Physics:Use frond geometry", 1.0f}},
         false, true},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pszName);
        CTreeDocument document;
        CTreeModel& model = document.GetModel();
        GeneratorValues v = {{"Physics:Bones", 1.0f}};
        v.insert(v.end(), c.m_vValues.begin(), c.m_vValues.end());
        CGenerator* pTrunk = MakeSpineModel(model, v);
        ASSERT_NE(pTrunk, nullptr);
        ASSERT_TRUE(model.Compute());
        const CSpineNode& node = *SpineNodes(*pTrunk).at(0);
        const SSpineLod& record = node.m_vLods.at(0);
        const SSpinePart& part = *record.m_apParts[0];
        if (!c.m_bBranch && !c.m_bFrond)
        {
            EXPECT_TRUE(part.m_vBones.empty());
            continue;
        }
        ASSERT_EQ(part.m_vBones.size(), 1u);
        const CBone& bone = part.m_vBones[0];
        const std::vector<SSpineVertex>& V = part.m_vSpine;
        const float fDensity = node.GetFloatValue(SpineValue::PHYSICS_DENSITY);
        float fMass = 0.0f;
        for (size_t k = 1; k < V.size(); ++k)
        {
            const float r = 0.5f * (V[k - 1].m_fRadius + V[k].m_fRadius);
            if (c.m_bBranch)
                fMass += fDensity * 3.1415927f * r * r * (V[k].m_vecPosition - V[k - 1].m_vecPosition).Length();
            if (c.m_bFrond)
                fMass += fDensity * record.m_fFrondHalfWidth * part.m_fFrondLength *
                         (V[k].m_fParameter - V[k - 1].m_fParameter);
        }
        EXPECT_NEAR(bone.m_fMass, fMass, 1e-3f * fMass);
        float fRadius = c.m_bBranch ? std::max(V.front().m_fRadius, V.back().m_fRadius) : 0.0f;
        if (c.m_bFrond)
            fRadius = std::max(fRadius, record.m_fFrondHalfWidth);
        EXPECT_NEAR(bone.m_fRadius, fRadius, 1e-5f);
        EXPECT_FLOAT_EQ(bone.m_fStartPosition, V.front().m_fParameter);
        EXPECT_FALSE(bone.m_bBreakable);
    }
}

// The skeleton of the frond sample: the root's mass with children is the sum of all masses,
// its descendants every other bone, each bone hangs on exactly one parent one level up, and
// every spine bone reaches the export.
TEST_F(SpineBoneTest, SkeletonOfTheFrondSample)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetSpineSampleShapes().back()));
    CTreeModel& model = document.GetModel();
    const CBone& root = model.GetRootBone();
    std::vector<const CBone*> vAll = {&root};
    for (size_t i = 0; i < vAll.size(); ++i)
        for (const CBone* pChild : vAll[i]->m_vChildren)
            vAll.push_back(pChild);
    const std::vector<const CBone*> vSpine = AllBones(model);
    ASSERT_GT(vSpine.size(), 10u);
    std::map<const CBone*, int> parents;
    double fSum = 0.0;
    for (const CBone* p : vAll)
    {
        fSum += p->m_fMass;
        for (const CBone* pChild : p->m_vChildren)
        {
            ++parents[pChild];
            EXPECT_EQ(pChild->m_nDepth, p->m_nDepth + 1);
            EXPECT_EQ(pChild->m_nParentId, p->m_nId);
        }
    }
    EXPECT_NEAR(root.m_fMassWithChildren, fSum, 1e-4 * fSum);
    EXPECT_EQ(root.m_nNumChildren, static_cast<int>(vAll.size()) - 1);
    for (const CBone* p : vSpine)
        EXPECT_EQ(parents[p], 1) << p->m_nId;

    SExportSettings settings;
    settings.m_bIncludeBones = true;
    CTreeGeometry geometry(&model, settings);
    for (CSpineNode* p : SpineNodes(model))
        p->AddToExportGeometry(geometry);
    for (const CBone* p : vSpine)
        EXPECT_EQ(geometry.m_mapBones.count(p->m_nId), 1u) << p->m_nId;
}

// A forked node with one bone: the arms make none and every child hangs once, on the main
// part's bone.
TEST_F(SpineBoneTest, ForkWithOneBoneHangsChildrenOnce)
{
    CTreeDocument document;
    CTreeModel& model = document.GetModel();
    CGenerator* pChildren = nullptr;
    CGenerator* pTrunk = MakeSpineModel(model, {{"Bifurcation:Chance", 1.0f}, {"Physics:Bones", 1.0f}}, &pChildren,
                                        6.0f, {{"Spine:Length", 2.0f}, {"Physics:Bones", 2.0f}});
    ASSERT_NE(pTrunk, nullptr);
    ASSERT_TRUE(model.Compute());
    const CSpineNode& trunk = *SpineNodes(*pTrunk).at(0);
    ASSERT_TRUE(trunk.IsBifurcated());
    const SSpineLod& record = trunk.m_vLods.at(0);
    ASSERT_EQ(record.m_apParts[0]->m_vBones.size(), 1u);
    EXPECT_TRUE(record.m_apParts[1]->m_vBones.empty());
    EXPECT_TRUE(record.m_apParts[2]->m_vBones.empty());
    std::map<const CBone*, int> parents;
    std::vector<const CBone*> vAll = {&model.GetRootBone()};
    for (size_t i = 0; i < vAll.size(); ++i)
        for (const CBone* pChild : vAll[i]->m_vChildren)
        {
            ++parents[pChild];
            vAll.push_back(pChild);
        }
    int nChildBones = 0;
    for (CSpineNode* p : SpineNodes(*pChildren))
    {
        std::vector<const CBone*> v;
        p->GetLodBones(0, v);
        if (!v.empty())
        {
            ++nChildBones;
            EXPECT_EQ(v.front()->m_nParentId, record.m_apParts[0]->m_vBones[0].m_nId);
        }
        for (const CBone* pBone : v)
            EXPECT_EQ(parents[pBone], 1);
    }
    EXPECT_GT(nChildBones, 0);
}

// The bone's XML element and the planes from a normal and a point.
TEST_F(SpineBoneTest, BoneXmlAndPlanes)
{
    CBone bone;
    bone.m_nId = 3;
    bone.m_nParentId = 1;
    bone.m_afEnd[2] = 2.5f;
    bone.m_fRadius = 0.25f;
    bone.m_fMass = 4.0f;
    bone.m_nDepth = 2;
    LumMasterXMLInterface xml;
    xml.NewDocument("Bones");
    bone.WriteXml(xml);
    ASSERT_TRUE(xml.GoToChild("Bone"));
    EXPECT_EQ(xml.ReadAttributeInt("ID", 0), 3);
    EXPECT_EQ(xml.ReadChildInt("ParentID", 0), 1);
    EXPECT_FLOAT_EQ(xml.ReadChildFloat("Radius", 0.0f), 0.25f);
    EXPECT_FLOAT_EQ(xml.ReadChildFloat("Mass", 0.0f), 4.0f);
    EXPECT_EQ(xml.ReadChildInt("Depth", 0), 2);
    EXPECT_FALSE(xml.ReadChildBool("Breakable", true));
    ASSERT_TRUE(xml.GoToChild("End"));
    EXPECT_FLOAT_EQ(xml.ReadChildFloat("Z", 0.0f), 2.5f);

    struct SCase
    {
        LumVector3 m_vecNormal, m_vecPoint;
        LumVector3 m_vecPlaneNormal;
        float m_fD, m_fLength;
    } const aCases[] = {
        {{0, 0, 2}, {1, 2, 3}, {0, 0, 1}, -3.0f, 2.0f},
        {{3, 0, 4}, {1, 0, 0}, {0.6f, 0, 0.8f}, -0.6f, 5.0f},
        {{0, 0, 0}, {1, 2, 3}, {0, 0, 0}, 0.0f, 0.0f},
    };
    for (const SCase& c : aCases)
    {
        SPlane plane;
        EXPECT_FLOAT_EQ(PlaneFromNormalAndPointLength(plane, c.m_vecNormal, c.m_vecPoint), c.m_fLength);
        const SPlane again = PlaneFromNormalAndPoint(plane, c.m_vecNormal, c.m_vecPoint);
        for (const SPlane* p : {static_cast<const SPlane*>(&plane), &again})
        {
            EXPECT_NEAR((p->m_vecNormal - c.m_vecPlaneNormal).Length(), 0.0f, 1e-6f);
            EXPECT_NEAR(p->m_fD, c.m_fD, 1e-6f);
        }
    }
}
