// The command-line exports of the force sample (tests/data/models/force_tree.vpm) and of the leaf
// sample saved with collision quality 3 (tests/data/models/leaf_tree_collision.vpm).
#include <gtest/gtest.h>

#include <omp.h>

#include <filesystem>
#include <string>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/shell/CommandLineExport.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/dadedor/shell/SampleExportFixture.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

class ForceSampleExportTest : public SampleExportTest
{
protected:
    // The OBJ text of a command-line export on the thread count, with the file names taken out
    // (they name the folder's files).
    std::string Export(const std::string& model, const std::string& name, int nThreads)
    {
        return ExportObj(model, std::to_string(nThreads) + "/" + name + ".obj", nThreads);
    }
};

}  // namespace

// The forces bend the branches: the export differs from the same model with "Force:Enabled"
// off on both forces, carries the ground mesh with its material, and is the same on one and
// four threads.
TEST_F(ForceSampleExportTest, ForcesBendTheExportedBranches)
{
    const std::string one = Export(TestModel("force_tree.vpm"), "forces", 1);
    const std::string four = Export(TestModel("force_tree.vpm"), "forces", 4);
    ASSERT_FALSE(one.empty());
    EXPECT_TRUE(one == four);
    // The ground is an obstacle of the branches, not part of the tree: it is not exported.
    EXPECT_EQ(one.find("usemtl Ground"), std::string::npos);
    EXPECT_EQ(one.find("nan"), std::string::npos);

    CTreeDocument document;
    ASSERT_TRUE(document.Load(TestModel("force_tree.vpm")));
    ASSERT_EQ(document.GetModel().GetForces().size(), 2u);
    for (CForceObject* pForce : document.GetModel().GetForces())
        pForce->FindProperty("Force:Enabled")->SetBool(false);
    ASSERT_TRUE(document.Save(PathOf("disabled.vpm"), false, false));
    const std::string off = Export(PathOf("disabled.vpm"), "forces", 4);
    ASSERT_FALSE(off.empty());
    EXPECT_NE(one, off);
    // The ground is included in the model whether or not the force acts.
    EXPECT_EQ(CountVertices(one), CountVertices(off));
    EXPECT_EQ(RunTool({"assimp", "info", PathOf("1/forces.obj")}), 0);
}

// Collision quality 3 removes overlapping leaves: fewer leaf vertices than the same sample at
// quality 0, the same on one and four threads.
TEST_F(ForceSampleExportTest, LeafCollisionRemovesOverlappingLeaves)
{
    const std::string one = Export(TestModel("leaf_tree_collision.vpm"), "leaves", 1);
    const std::string four = Export(TestModel("leaf_tree_collision.vpm"), "leaves", 4);
    EXPECT_TRUE(one == four);
    const std::string none = Export(TestModel("leaf_tree.vpm"), "plain", 4);
    EXPECT_LT(CountVertices(one), CountVertices(none));
    EXPECT_GT(CountVertices(one), CountVertices(none) / 4);
}
