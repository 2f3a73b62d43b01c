// The welds of the leaf sample's branches after a count edit: with "Branches 1" at any
// frequency from 1 to 6 every "Branches 2" welds into its parent (a weld ray that ran along an
// edge of the parent's skin used to miss it and remove the branch).
#include <gtest/gtest.h>

#include <string>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "tests/support/TestFiles.h"

namespace {

class BranchSampleWeldTest : public SylvaTest
{
};

CGenerator* FindGenerator(CTreeModel& model, const std::string& name)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->GetName() == name)
            return pGenerator;
    return nullptr;
}

// Every weld message of the model, with its generator and node count.
std::string WeldMessages(CTreeModel& model)
{
    std::string text;
    for (CGenerator* pGenerator : model.GetGenerators())
        for (const SNodeMessageEntry& entry : pGenerator->m_cMessages.GetEntries())
            if (entry.m_pszMessage != nullptr && std::string(entry.m_pszMessage).find("weld") != std::string::npos)
                text += pGenerator->GetName() + ": " + (entry.m_pszMessage + 1) + " (" +
                        std::to_string(entry.m_setNodes.size()) + " nodes)\n";
    return text;
}

} // namespace

TEST_F(BranchSampleWeldTest, EveryBranchOfTheLeafSampleWeldsAtEveryParentCount)
{
    for (float fFrequency : {6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.0f})
    {
        SCOPED_TRACE(fFrequency);
        CTreeDocument doc;
        ASSERT_TRUE(doc.Load(std::string(SYLVA_TEST_DATA_DIR) + "/models/leaf_tree.vpm"));
        CTreeModel& model = doc.GetModel();
        CGenerator* pParents = FindGenerator(model, "Branches 1");
        CGenerator* pBranches = FindGenerator(model, "Branches 2");
        ASSERT_NE(pParents, nullptr);
        ASSERT_NE(pBranches, nullptr);
        ASSERT_TRUE(SampleModels::SetGeneratorValue(*pParents, "Generation:Frequency", fFrequency));
        model.GetRootNode()->Invalidate();
        EXPECT_TRUE(model.Compute()) << App().AllText();
        EXPECT_EQ(WeldMessages(model), "");
        ASSERT_FALSE(pBranches->m_vNodes.empty());
        size_t nWelded = 0;
        for (CNode* pNode : pBranches->m_vNodes)
        {
            const auto* pBranch = dynamic_cast<const CBranchNode*>(pNode);
            nWelded += pBranch != nullptr && pBranch->HasValidPosition() && pBranch->IsWelded() ? 1 : 0;
        }
        EXPECT_EQ(nWelded, pBranches->m_vNodes.size());
    }
}
