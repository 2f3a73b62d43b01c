// A compute that keeps its finished skins packed computes the same skins, word for word, and
// packs only models whose kinds read no skins but their ancestors'.
#include <cstring>
#include <string>
#include <vector>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinMemory.h"
#include "tests/support/TestFiles.h"

namespace {

using PackedSkinsTest = SylvaFileTest;

// Gathers the objects under the root and keeps the nodes; the IsNode test is what makes the cast
// valid. Skins are later compared by position, so both documents must list their nodes in the same
// order.
std::vector<CNode*> Nodes(CTreeModel& model)
{
    std::vector<LumDisplayObject*> vObjects;
    LumDisplayObject::CollectObjects(model.GetRootNode(), vObjects, false);
    std::vector<CNode*> vNodes;
    for (LumDisplayObject* pObject : vObjects)
        if (pObject->IsNode())
            vNodes.push_back(static_cast<CNode*>(pObject));
    return vNodes;
}

// Every skin the nodes export, as bytes: vertices and side records in use, then the indices.
std::vector<std::string> SkinBytes(CTreeModel& model, size_t& uPacked)
{
    std::vector<std::string> v;
    // The count starts again on each call, so callers can pass the same variable repeatedly.
    uPacked = 0;
    for (CNode* pNode : Nodes(model))
    {
        std::vector<CNodeSkin*> vSkins;
        pNode->CollectSkins(vSkins);
        for (const CNodeSkin* pSkin : vSkins)
        {
            uPacked += pSkin->IsPacked() ? 1 : 0;
            std::string bytes(reinterpret_cast<const char*>(pSkin->m_pVertices),
                              pSkin->m_pVertices != nullptr ? sizeof(CSkinVertex) * pSkin->m_uiNumVertices : 0);
            // Side records are optional, and there is one for each vertex, so the vertex count
            // sizes both arrays.
            if (pSkin->m_pSideRecords != nullptr)
                bytes.append(reinterpret_cast<const char*>(pSkin->m_pSideRecords),
                             sizeof(CSkinSideRecord) * pSkin->m_uiNumVertices);
            if (pSkin->m_pIndices != nullptr)
                bytes.append(reinterpret_cast<const char*>(pSkin->m_pIndices), sizeof(uint32_t) * pSkin->m_uiNumIndices);
            // A skin without any arrays still adds an empty entry, which keeps the positions of
            // two lists aligned.
            v.push_back(bytes);
        }
    }
    return v;
}

}  // namespace

TEST_F(PackedSkinsTest, PackedComputeGivesBackTheSameSkins)
{
    struct SCase
    {
        const char* m_pModel;
        bool m_bPacks;  // every generator of the model is a Tree or a Branch
    };
    const SCase aCases[] = {{"large_tree.vpm", true}, {"leaf_tree.vpm", false}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pModel);
        const std::string path = std::string(SYLVA_TEST_DATA_DIR) + "/models/" + c.m_pModel;
        CTreeDocument plain;
        ASSERT_TRUE(plain.Load(path));
        ASSERT_TRUE(plain.GetModel().Compute());
        size_t uPacked = 0;
        const std::vector<std::string> vExpected = SkinBytes(plain.GetModel(), uPacked);
        EXPECT_EQ(uPacked, 0u);
        // The counter covers all documents, so this total is taken before the second one exists.
        const size_t uPlainMemory = GetSkinMemoryInUse();

        CTreeDocument packed;
        ASSERT_TRUE(packed.Load(path));
        CTreeModel& model = packed.GetModel();
        // Packing is chosen before the compute, since that is when finished skins get packed.
        model.SetPackFinishedSkins(true);
        ASSERT_TRUE(model.Compute());
        // Just the packed count is wanted here; the bytes are compared after unpacking.
        SkinBytes(model, uPacked);
        // The plain document must still be alive here, as its share is subtracted from the total.
        // With 100 bytes for the plain skins and 140 in all, the packed ones take 40, which passes
        // the limit of half below.
        const size_t uPackedMemory = GetSkinMemoryInUse() - uPlainMemory;
        if (c.m_bPacks)
        {
            // Not every skin has to be packed: of 10 skins, 6 are enough.
            EXPECT_GT(uPacked, vExpected.size() / 2);
            EXPECT_LT(uPackedMemory, uPlainMemory / 2);
        }
        else
        {
            EXPECT_EQ(uPacked, 0u);
            EXPECT_EQ(uPackedMemory, uPlainMemory);
        }
        model.UnpackFinishedSkins();
        const std::vector<std::string> vActual = SkinBytes(model, uPacked);
        EXPECT_EQ(uPacked, 0u);
        // The sizes must agree before the loop, which indexes both lists with one counter.
        ASSERT_EQ(vActual.size(), vExpected.size());
        // Comparing inside EXPECT_TRUE keeps the raw bytes out of a failure report, which names
        // the skin's index instead.
        for (size_t i = 0; i < vActual.size(); ++i)
            EXPECT_TRUE(vActual[i] == vExpected[i]) << "skin " << i << " differs";
    }
}
