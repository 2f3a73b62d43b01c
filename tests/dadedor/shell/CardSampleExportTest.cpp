// The command-line export of the card sample (tests/data/models/card_tree.vpm).
#include <gtest/gtest.h>

#include <omp.h>

#include <filesystem>
#include <string>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/shell/CommandLineExport.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/shell/SampleExportFixture.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

class CardSampleExportTest : public SampleExportTest
{
protected:
    // The OBJ text of a command-line export on the thread count (same file name in every
    // folder, so that the texts compare byte for byte).
    std::string Export(const std::string& model, const std::string& folderName, int nThreads)
    {
        return ExportObj(model, folderName + "/cards.obj", nThreads);
    }
};

}  // namespace

// The export carries the cards of both materials: well more vertices than the same model with
// no cards, no NaN, the same bytes on one and eight threads, and assimp reads it.
TEST_F(CardSampleExportTest, CardSampleExportsCardsAlikeOnOneAndManyThreads)
{
    const std::string one = Export(TestModel("card_tree.vpm"), "1", 1);
    const std::string eight = Export(TestModel("card_tree.vpm"), "8", 8);
    ASSERT_FALSE(one.empty());
    EXPECT_TRUE(one == eight);
    EXPECT_EQ(one.find("nan"), std::string::npos);
    EXPECT_NE(one.find("usemtl Card_leaf_Mat"), std::string::npos);
    EXPECT_NE(one.find("usemtl Card_plain_Mat"), std::string::npos);
    EXPECT_EQ(RunTool({"assimp", "info", PathOf("1/cards.obj")}), 0);

    CTreeDocument document;
    ASSERT_TRUE(document.Load(TestModel("card_tree.vpm")));
    CGenerator* pCards = nullptr;
    for (CGenerator* pGenerator : document.GetModel().GetGenerators())
        if (pGenerator->GetName() == "Cards")
            pCards = pGenerator;
    ASSERT_NE(pCards, nullptr);
    ASSERT_TRUE(SampleModels::SetGeneratorValue(*pCards, "Generation:Frequency", 0.0f));
    ASSERT_TRUE(document.Save(PathOf("no_cards.vpm"), false, false));
    const std::string none = Export(PathOf("no_cards.vpm"), "none", 4);
    ASSERT_FALSE(none.empty());
    EXPECT_GT(CountVertices(one), 2 * CountVertices(none));
}
