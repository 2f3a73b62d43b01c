// The export object tree of models computed through the API: a Tree generator, a trunk
// generator and a level of branches, gathered node by node in the model's breadth-first order.
#include <omp.h>

#include <cstddef>
#include <cstring>
#include <algorithm>
#include <deque>
#include <memory>
#include <string>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/tree_geometry/GeometryFixture.h"

namespace
{
// Creates a generator from the model's branch template, places it one level below pParent and
// links the two. The template must already be registered under BranchKind's file id, as MakeModel
// sees to, and pParent must not be null. Returns null when no generator could be created.
CGenerator* AddBranches(CTreeModel& model, CGenerator* pParent, float fCount, const std::string& name)
{
    CGenerator* pGenerator = ObjectManager::CreateGenerator(&model, model.GetNodeTemplate(BranchKind().m_uiFileId));
    if (pGenerator == nullptr)
        return nullptr;
    pGenerator->SetLevel(pParent->GetLevel() + 1);
    ObjectManager::CreateLink(&model, pParent, pGenerator);
    // If the property is missing or is not a spline property, the generator silently keeps its own
    // frequency.
    if (auto* pFrequency = dynamic_cast<CSplineProperty*>(pGenerator->FindProperty("Generation:Frequency")))
    {
        pFrequency->m_fValue = fCount;
        // The tests expect exact node counts, so the count is given no variance.
        pFrequency->m_fVariance = 0.0f;
    }
    pGenerator->SetName(name);
    return pGenerator;
}

// Three quads up from the base, the anchor at the base.
void FillStrip(CNodeSkin& skin, const LumVector3& base)
{
    skin.ReserveVertices(8);
    for (uint32_t i = 0; i < 8; ++i)
    {
        skin.m_pVertices[i] = CSkinVertex();
        // Two vertices per row: i % 2 is the side and the integer division i / 2 the row. Vertex 5
        // sits at x 1, z 2 from the base and has texture coordinates (1, 2/3).
        skin.m_pVertices[i].m_vPosition = base + LumVector3{static_cast<float>(i % 2), 0.0f, static_cast<float>(i / 2)};
        skin.m_pVertices[i].m_afTexCoords[0] = static_cast<float>(i % 2);
        skin.m_pVertices[i].m_afTexCoords[1] = static_cast<float>(i / 2) / 3.0f;
        skin.m_pSideRecords[i] = CSkinSideRecord();
    }
    // Room for 3 quads of 4 indices, and for the same surface as 6 triangles of 3. The counts in
    // use are set separately after the loop.
    skin.ReserveQuadIndices(12);
    skin.ReserveIndices(18);
    for (uint32_t q = 0; q < 3; ++q)
    {
        // The corners run around the quad. For q = 1 they are 2, 3, 5, 4, split into triangles 2 3
        // 5 and 2 5 4 with the same winding. Vertices 2 and 3 also belong to the quad below, so
        // the strip is connected.
        const uint32_t a = 2 * q, b = a + 1, c = a + 3, d = a + 2;
        const uint32_t auiQuad[4] = {a, b, c, d};
        const uint32_t auiTriangles[6] = {a, b, c, a, c, d};
        std::copy(auiQuad, auiQuad + 4, skin.m_pQuadIndices + 4 * q);
        std::copy(auiTriangles, auiTriangles + 6, skin.m_pIndices + 6 * q);
    }
    skin.m_uiNumQuadIndices = 12;
    skin.m_uiNumIndices = 18;
    skin.SetAnchor(base, false);
}

// What a branch node hands over: its level-0 skin, its blend skin as the seam part, its spine.
// A node whose compute built no skin gets a small quad strip along its spine samples (or at its
// position) filled here, held in vecSpare.
void GatherBranches(CTreeModel& model, CTreeGeometry& geometry, std::vector<std::unique_ptr<CNodeSkin>>& vecSpare)
{
    // Taking from the front and adding at the back gives breadth-first order: all trunks come
    // before any branch. SpinesGoToBranchObjects relies on the first chunk being a trunk.
    std::deque<CNode*> queue{model.GetRootNode()};
    while (!queue.empty())
    {
        CNode* pNode = queue.front();
        queue.pop_front();
        // Other kinds of node add no chunk, but their children are still queued below.
        if (auto* pBranch = dynamic_cast<CBranchNode*>(pNode))
        {
            SBranchLodRecord* pRecord = pBranch->GetLodRecord(0);
            if (pRecord != nullptr && pRecord->m_cSkin.m_uiNumVertices == 0)
            {
                // The skins are held by pointer, so growth of the vector does not move them and
                // the addresses in earlier chunks stay valid.
                vecSpare.push_back(std::make_unique<CNodeSkin>());
                FillStrip(*vecSpare.back(), pBranch->GetPosition());
                // The samples go into the model's own record, so a second export of the same model
                // finds the spine filled and keeps it. The strip above is made anew each time, as
                // the record's skin stays empty.
                if (pRecord->m_vSpine.empty())
                    for (int i = 0; i < 4; ++i)
                    {
                        SSpineVertex sample;
                        sample.m_vecPosition = pBranch->GetPosition() + LumVector3{0.0f, 0.0f, static_cast<float>(i)};
                        // The radius tapers through 1, 0.75, 0.5 and 0.25.
                        sample.m_fRadius = 1.0f - 0.25f * static_cast<float>(i);
                        for (int k = 0; k < 12; ++k)
                            sample.m_afWind[k] = static_cast<float>(10 * i + k);
                        pRecord->m_vSpine.push_back(sample);
                    }
            }
            if (pRecord != nullptr)
            {
                SGeometryChunk chunk;
                chunk.m_pNode = pBranch;
                chunk.m_pGenerator = pBranch->GetGenerator();
                chunk.m_eGeometryType = kExportBranch;
                chunk.m_nMaterialId = 1;
                // Both tests look at the same vertex count, so when the record's skin is empty the
                // last spare is the strip just filled for this very node.
                chunk.m_pMesh = pRecord->m_cSkin.m_uiNumVertices > 0 ? &pRecord->m_cSkin : vecSpare.back().get();
                if (pRecord->m_cBlendSkin.m_uiNumVertices > 0)
                {
                    // The seam gets a material id of its own, so its faces can be told from the
                    // branch's, which use 1.
                    chunk.m_pSeamMesh = &pRecord->m_cBlendSkin;
                    chunk.m_nSeamMaterialId = 2;
                }
                // The chunk points at the spine and skins inside the model's record, so the model
                // must outlive the geometry.
                chunk.m_pSpine = &pRecord->m_vSpine;
                geometry.AddChunk(chunk);
            }
        }
        // The child list can hold display objects that are not nodes, and the static cast is valid
        // only after IsNode.
        for (LumDisplayObject* pChild : pNode->GetChildList())
            if (pChild->IsNode())
                queue.push_back(static_cast<CNode*>(pChild));
    }
}

// Everything of the tree that an exporter writes, as bytes (element keys are addresses and
// differ between models; they are left out).
void Serialize(const SExportObject& object, std::string& out)
{
    out += object.m_sName + "#" + std::to_string(object.m_nId) + "\n";
    for (const SExportVertex& v : object.m_vecVertices)
    {
        // The floats come first, without padding; then the small fields one by one.
        out.append(reinterpret_cast<const char*>(&v), offsetof(SExportVertex, m_uElementKey));
        out += std::to_string(v.m_ucGeometryType) + (v.m_bPartFlag ? "p" : "-") + std::to_string(v.m_nBoneId) +
               (v.m_bTwoSided ? "t" : "-");
    }
    out.append(reinterpret_cast<const char*>(object.m_vecWindData.data()), object.m_vecWindData.size() * sizeof(float));
    out.append(reinterpret_cast<const char*>(object.m_vecPoints.data()), object.m_vecPoints.size() * sizeof(int32_t));
    for (const auto& entry : object.m_mapFaces)
    {
        out += std::to_string(entry.first);
        // Faces, bounds and spine points are copied as whole structs. An address or padding bytes
        // added to one of these types could make equal trees differ.
        out.append(reinterpret_cast<const char*>(entry.second.data()), entry.second.size() * sizeof(SExportFace));
    }
    out.append(reinterpret_cast<const char*>(&object.m_boxTotalBounds), sizeof(LumBoundingBox));
    out.append(reinterpret_cast<const char*>(object.m_vecSpinePoints.data()),
               object.m_vecSpinePoints.size() * sizeof(SExportSpinePoint));
    // Children follow their parent's data in list order, so a change in the order of objects also
    // changes the bytes.
    for (const SExportObject* pChild : object.m_vecChildren)
        Serialize(*pChild, out);
}

class ModelGeometryTest : public GeometryTest
{
protected:
    // MakeModel's thread setting outlasts the test that made it, so it is put back to the number
    // of processors for whatever runs next.
    void TearDown() override { omp_set_num_threads(omp_get_num_procs()); }

    // A tree of nTrunks trunks with nBranches branches each, computed with nThreads threads.
    std::unique_ptr<CTreeModel> MakeModel(float fTrunks, float fBranches, int nThreads)
    {
        // Set before the compute and left in place, so an export that follows in the same test
        // runs with this number too.
        omp_set_num_threads(nThreads);
        auto pModel = std::make_unique<CTreeModel>();
        if (pModel->GetNodeTemplate(BranchKind().m_uiFileId) == nullptr)
            pModel->SetNodeTemplate(BranchKind().m_uiFileId, new CBranchNode());
        CGenerator* pTree = pModel->FindTreeGenerator();
        // An ASSERT cannot be used in a function that returns a value, hence the EXPECT followed
        // by a plain return.
        EXPECT_NE(pTree, nullptr);
        if (pTree == nullptr)
            return pModel;
        CGenerator* pTrunk = AddBranches(*pModel, pTree, fTrunks, "Trunk");
        EXPECT_NE(pTrunk, nullptr);
        if (pTrunk == nullptr)
            return pModel;
        // Stays null without branches, which the loop over the trunks checks for.
        CGenerator* pBranches = fBranches > 0.0f ? AddBranches(*pModel, pTrunk, fBranches, "Big branch") : nullptr;
        // Comes after both generators are linked, since it works on the finished generator tree.
        pModel->Compute();
        // Where the compute placed no branches on a trunk (no spine to attach to yet), the
        // branch nodes are added by hand, as the generator would.
        for (CNode* pTrunkNode : pTrunk->m_vNodes)
        {
            bool bHasChild = false;
            for (LumDisplayObject* pChild : pTrunkNode->GetChildList())
                bHasChild = bHasChild || pChild->IsNode();
            // bHasChild is not updated in the loop, so a bare trunk receives all its branches, and
            // one that already has a child node receives none.
            for (int i = 0; pBranches != nullptr && !bHasChild && i < static_cast<int>(fBranches); ++i)
            {
                CNode* pNode = pBranches->NewNode();
                // GatherBranches depends on these steps: it reaches the node through the trunk's
                // child list and copies its generator into the chunk.
                pNode->SetGenerator(pBranches);
                pNode->LinkTo(pTrunkNode, true);
                pBranches->AddNode(pNode);
            }
        }
        return pModel;
    }

    // Chunks must be gathered before Build, which makes the objects from them. The result points
    // into the model and into the fixture's m_vecSkins, so it must not outlive either.
    std::unique_ptr<CTreeGeometry> Export(CTreeModel& model, const SExportSettings& settings)
    {
        auto pGeometry = std::make_unique<CTreeGeometry>(&model, settings);
        GatherBranches(model, *pGeometry, m_vecSkins);
        Build(*pGeometry);
        return pGeometry;
    }
};
}  // namespace

TEST_F(ModelGeometryTest, HierarchyLevelsNameObjectsAfterGenerators)
{
    std::unique_ptr<CTreeModel> pModel = MakeModel(2.0f, 3.0f, 2);
    struct SCase
    {
        int32_t m_nLevel;
        std::vector<std::string> m_vecRootChildren;
        size_t m_uGrandChildren;  // children of the first trunk object
    };
    // Level 0 puts everything into the root, level 1 makes one object per trunk with its branches
    // merged in, and level 2 gives each branch an object below its trunk.
    const SCase cases[] = {
        {0, {}, 0},
        {1, {"Trunk", "Trunk_2"}, 0},
        {2, {"Trunk", "Trunk_2"}, 3},
    };
    for (const SCase& c : cases)
    {
        SExportSettings settings;
        settings.m_nGroupHierarchyLevel = c.m_nLevel;
        std::unique_ptr<CTreeGeometry> pGeometry = Export(*pModel, settings);
        ASSERT_EQ(pGeometry->m_vecChunks.size(), 8u);  // two trunks, three branches each
        const SExportObject& root = pGeometry->m_RootObject;
        std::vector<std::string> vecNames;
        for (const SExportObject* pChild : root.m_vecChildren)
            vecNames.push_back(pChild->m_sName);
        EXPECT_EQ(vecNames, c.m_vecRootChildren) << c.m_nLevel;
        if (c.m_nLevel == 0)
        {
            // Without hierarchy the root itself holds the chunks and has no children, so the case
            // ends before at(0), which would throw.
            EXPECT_EQ(root.m_vecChunks.size(), pGeometry->m_vecChunks.size());
            EXPECT_GT(root.m_nPolygonCount, 0);
            continue;
        }
        const SExportObject& trunk = *root.m_vecChildren.at(0);
        ASSERT_EQ(trunk.m_vecChildren.size(), c.m_uGrandChildren);
        if (c.m_uGrandChildren > 0)
        {
            // The blank in "Big branch" becomes an underscore. Repeated names are numbered through
            // the whole tree, not per parent: the first trunk takes Big_branch to Big_branch_3, so
            // the second trunk's first branch is Big_branch_4.
            EXPECT_EQ(trunk.m_vecChildren[0]->m_sName, "Big_branch");
            EXPECT_EQ(trunk.m_vecChildren[1]->m_sName, "Big_branch_2");
            EXPECT_EQ(root.m_vecChildren[1]->m_vecChildren.at(0)->m_sName, "Big_branch_4");
        }
        // Ids in pre-order; every face index names a vertex and a point of its own object.
        EXPECT_EQ(root.m_nId, 0);
        EXPECT_EQ(trunk.m_nId, 1);
        EXPECT_EQ(trunk.m_vecRelPosition, trunk.m_vecAbsPosition);
        for (const SExportObject* pObject : root.m_vecChildren)
            for (const auto& entry : pObject->m_mapFaces)
                for (const SExportFace& face : entry.second)
                    for (int k = 0; k < (face.IsQuad() ? 4 : 3); ++k)
                    {
                        // The cast turns a negative index into a huge one, so a single comparison
                        // rejects both ends of the range.
                        ASSERT_LT(static_cast<size_t>(face.m_anVertices[k]), pObject->m_vecVertices.size());
                        ASSERT_LT(static_cast<size_t>(face.m_anPoints[k]), pObject->m_vecPoints.size());
                    }
    }
}

TEST_F(ModelGeometryTest, SpinesGoToBranchObjects)
{
    std::unique_ptr<CTreeModel> pModel = MakeModel(1.0f, 2.0f, 2);
    SExportSettings settings;
    settings.m_bIncludeBranchSpines = true;
    std::unique_ptr<CTreeGeometry> pGeometry = Export(*pModel, settings);
    // The default hierarchy level of 2 gives the trunk its own object, apart from its two
    // branches.
    const SExportObject& trunk = *pGeometry->m_RootObject.m_vecChildren.at(0);
    const SGeometryChunk& first = pGeometry->m_vecChunks.front();
    ASSERT_NE(first.m_pSpine, nullptr);
    ASSERT_FALSE(first.m_pSpine->empty());
    // Equal sizes mean that the trunk's object holds its own spine only, with no samples from the
    // branches below it.
    ASSERT_EQ(trunk.m_vecSpinePoints.size(), first.m_pSpine->size());
    const SSpineVertex& last = first.m_pSpine->back();
    EXPECT_EQ(trunk.m_vecSpinePoints.back().m_vecPosition, last.m_vecPosition);
    EXPECT_EQ(trunk.m_vecSpinePoints.back().m_fRadius, last.m_fRadius);
    // The flat wind values are regrouped in the export, where number 7 is found at [1][2]. On a
    // spine filled by GatherBranches the last sample holds 10 * 3 + 7 = 37 there, a value that
    // occurs nowhere else in that spine, so a misplaced copy would show.
    EXPECT_EQ(trunk.m_vecSpinePoints.back().m_afWind[1][2], last.m_afWind[7]);
}

TEST_F(ModelGeometryTest, ObjectTreeDoesNotDependOnTheThreadCount)
{
    SExportSettings settings;
    settings.m_bTextureFlipV = true;
    settings.m_bTransformFlipX = true;
    std::string one, many;
    {
        std::unique_ptr<CTreeModel> pModel = MakeModel(2.0f, 4.0f, 1);
        // The geometry is a temporary that lives to the end of this statement, long enough for
        // Serialize and gone before its model.
        Serialize(Export(*pModel, settings)->m_RootObject, one);
    }
    {
        // A new model is computed as well, so the comparison covers the compute and the export
        // together.
        std::unique_ptr<CTreeModel> pModel = MakeModel(2.0f, 4.0f, 8);
        Serialize(Export(*pModel, settings)->m_RootObject, many);
    }
    // Two empty exports would also be equal, so a minimum size shows that there was something to
    // compare.
    EXPECT_GT(one.size(), 10000u);
    // Compared inside EXPECT_TRUE, so a failure does not print two long strings of raw bytes.
    EXPECT_TRUE(one == many);
}
