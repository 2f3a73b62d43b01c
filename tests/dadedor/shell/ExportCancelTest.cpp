// A cancelled command-line export: the "<sylvaform error>" line, no mesh file, and the next
// export is not cancelled.
#include <gtest/gtest.h>

#include "dadedor/exporters/ExportManager.h"
#include "dadedor/shell/CommandLineExport.h"
#include "tests/support/TestFiles.h"

namespace
{
// Cancels a command-line export from within its own polling, through a hook on the shared
// CExportManager, then repeats the export to the same target to check that the cancelled state
// does not carry over.
class ExportCancelTest : public SylvaFileTest
{
protected:
    void TearDown() override
    {
        // The hook captures the test's locals by reference and the manager outlives the test, so a
        // hook left installed would refer to dead variables.
        CExportManager::GetInstance()->SetPollHook(nullptr);
        SylvaFileTest::TearDown();
    }
};
}  // namespace

TEST_F(ExportCancelTest, CancelledObjExportFailsAndTheNextOneRuns)
{
    const std::string model = std::string(SYLVA_TEST_DATA_DIR) + "/models/large_tree.vpm";
    const std::string target = PathOf("tree.obj");
    CExportManager& manager = *CExportManager::GetInstance();
    int nPolls = 0;
    manager.SetPollHook([&] {
        // Equality makes Cancel run once, at the fifth poll; later polls only raise the count.
        if (++nPolls == 5)
            manager.Cancel();
    });
    testing::internal::CaptureStdout();
    EXPECT_EQ(ExportCommandLineTree(model, target, ""), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("<sylvaform error>The export to \"" + target + "\" failed"), std::string::npos) << out;
    EXPECT_GE(nPolls, 5);
    for (const std::string& name : Listing())
        EXPECT_NE(name.substr(name.size() - 4), ".obj") << name;

    manager.SetPollHook(nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ExportCommandLineTree(model, target, ""), 0);
    testing::internal::GetCapturedStdout();
    // The test never resets the cancelled state itself, so the export code has to.
    EXPECT_FALSE(manager.IsCancelled());
    EXPECT_FALSE(ReadFileBytes(target).empty());
}
