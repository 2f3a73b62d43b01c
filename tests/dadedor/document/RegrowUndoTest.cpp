// Undo and redo give back the ids of the nodes a regrow replaced: new generation seeds grow a
// generator's nodes again, and the saved file names the tree's first nodes by id, so an undone
// regrow saves the bytes saved before it, and a redone one the bytes saved after it.
#include <filesystem>
#include <memory>
#include <string>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

class RegrowUndoTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
    void TearDown() override
    {
        App().m_fnOnUndoStep = nullptr;
        SylvaFileTest::TearDown();
    }
    // A copy of the sample opened and computed; the model's commands record their steps in it.
    std::unique_ptr<CTreeDocument> Open(const char* pszSample)
    {
        std::filesystem::copy_file(std::string(SYLVA_TEST_DATA_DIR "/models/") + pszSample, PathOf("model.vpm"),
                                   std::filesystem::copy_options::overwrite_existing);
        auto pDoc = std::make_unique<CTreeDocument>();
        SampleModels::PrepareModel(pDoc->GetModel());
        EXPECT_TRUE(pDoc->Load(PathOf("model.vpm"))) << App().AllText();
        EXPECT_TRUE(pDoc->GetModel().Compute());
        CTreeDocument* pOpen = pDoc.get();
        App().m_fnOnUndoStep = [pOpen](LumPropertyContainer* pObject, const std::string& text, bool bCreated) {
            pOpen->AddUndoStep(pObject, text, bCreated);
        };
        return pDoc;
    }
    std::string Saved(CTreeDocument& doc)
    {
        EXPECT_TRUE(doc.Save(PathOf("model.vpm"), false, false)) << App().AllText();
        return ReadFileBytes(PathOf("model.vpm"));
    }
};

TEST_F(RegrowUndoTest, AnUndoneOrRedoneRegrowSavesTheSameNodeIds)
{
    const struct
    {
        const char* m_pszCase;
        const char* m_pszSample;
        int m_nLevel;  // the level whose generators are randomized; -1 every generator
    } kCases[] = {
        {"the trunk, whose node the file names", "two_level_tree.vpm", 1},
        {"the branches below it", "two_level_tree.vpm", 2},
        {"every generator", "two_level_tree.vpm", -1},
        {"the trunk of a leafy tree", "leaf_tree.vpm", 1},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszCase);
        auto pDoc = Open(c.m_pszSample);
        CTreeModel& model = pDoc->GetModel();
        const std::string original = Saved(*pDoc);

        model.SetAllSelected(false);
        for (CGenerator* pGenerator : model.GetGenerators())
            if (c.m_nLevel < 0 || pGenerator->GetLevel() == c.m_nLevel)
                pGenerator->SetSelected(true);
        model.RandomizeGenerators(true, nullptr);
        pDoc->FinishUndoStep();
        ASSERT_TRUE(model.Compute());
        const std::string regrown = Saved(*pDoc);
        ASSERT_NE(regrown, original);
        ASSERT_EQ(pDoc->GetUndoStack().size(), 1u);

        pDoc->Undo();
        ASSERT_TRUE(model.Compute());
        EXPECT_TRUE(Saved(*pDoc) == original) << "the undo saves other bytes";
        pDoc->Redo();
        ASSERT_TRUE(model.Compute());
        EXPECT_TRUE(Saved(*pDoc) == regrown) << "the redo saves other bytes";
    }
}

} // namespace
