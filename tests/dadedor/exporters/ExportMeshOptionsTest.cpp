#include <gtest/gtest.h>

#include "dadedor/exporters/ExportMeshOptions.h"
#include "tests/support/TestFiles.h"

namespace
{
using ExportMeshOptionsTest = SylvaFileTest;
}  // namespace

// The form defaults give this record for an OBJ target: hierarchy level 0, Y and Z swapped,
// no seam blending (OBJ), bones and references off.
TEST_F(ExportMeshOptionsTest, DefaultsForObj)
{
    CExportMeshOptions options;
    options.SetFormat(nullptr, "/out/Tree.OBJ");
    const SExportSettings s = options.GetSettings();
    EXPECT_EQ(s.m_eGrouping, 0);
    EXPECT_EQ(s.m_nGroupHierarchyLevel, 0);
    EXPECT_TRUE(s.m_bTransformSwapYZ);
    EXPECT_FALSE(s.m_bIncludeBranchSeamBlending);
    EXPECT_TRUE(s.m_bInclude3dGeometry);
    EXPECT_EQ(s.m_nTextureSaveFormat, 4);
    EXPECT_FALSE(s.m_bBonesSmooth);  // cleared while bones are off
    EXPECT_FLOAT_EQ(s.m_fAnimationFPS, 30.0f);
    EXPECT_FLOAT_EQ(s.m_fTransformScale, 1.0f);
}

// A file's keys override; the rules of the target format apply on top.
TEST_F(ExportMeshOptionsTest, FileKeysAndRules)
{
    WriteFileBytes(PathOf("o.ini"), "[Options]\nGroupMaterial=true\nGroupHierarchy=false\nTransformScale=0.125\n"
                                    "TextureSaveFormat=1\nIncludeBones=true\nIncludeBranchSpines=true\n"
                                    "IncludeBranchSeamBlending=true\nTransformSwapYZ=false\nAnimationGrowth=true\n");
    struct SCase
    {
        const char* target;
        int grouping;
        bool bones, spines, seams;
    } cases[] = {
        {"t.obj", 1, false, false, false},  // OBJ: no bones or spines, no seam blending
        {"t.fbx", 1, true, false, true},    // spines need hierarchy grouping
    };
    for (const SCase& c : cases)
    {
        CExportMeshOptions options;
        options.SetFormat(nullptr, c.target);
        std::string error;
        ASSERT_TRUE(options.LoadOptionsFile(PathOf("o.ini"), error)) << error;
        const SExportSettings s = options.GetSettings();
        EXPECT_EQ(s.m_eGrouping, c.grouping) << c.target;
        EXPECT_EQ(s.m_bIncludeBones, c.bones) << c.target;
        EXPECT_EQ(s.m_bIncludeBranchSpines, c.spines) << c.target;
        EXPECT_EQ(s.m_bIncludeBranchSeamBlending, c.seams) << c.target;
        EXPECT_FALSE(s.m_bTransformSwapYZ);
        EXPECT_FALSE(s.m_bAnimationGrowth);     // growth only for Alembic
        EXPECT_FLOAT_EQ(s.m_fTransformScale, 0.13f);  // two decimals, as the form holds it
        EXPECT_EQ(s.m_nTextureSaveFormat, 1);
    }
}

// Faulty files are refused with a reason naming the fault.
TEST_F(ExportMeshOptionsTest, FaultyFilesAreRefused)
{
    struct SCase
    {
        const char* text;
        const char* reason;
    } cases[] = {
        {"[Options]\nIncludeBones=banana\n", "IncludeBones"},
        {"[Options]\nTextureSaveFormat=9\n", "TextureSaveFormat"},
        {"[Options]\nTransformScale=1.5x\n", "TransformScale"},
        {"[Options]\nNoSuchOption=1\n", "NoSuchOption"},
        {"[Other]\nIncludeBones=true\n", "[Options]"},
        {"[Options\nIncludeBones=true\n", "malformed"},
    };
    // One file per case: Qt keeps the settings of a path in a cache that it refreshes only when
    // the file's time stamp or size changes, which a rewrite within a second may not do.
    int nCase = 0;
    for (const SCase& c : cases)
    {
        const std::string path = PathOf("bad" + std::to_string(nCase++) + ".ini");
        WriteFileBytes(path, c.text);
        CExportMeshOptions options;
        options.SetFormat(nullptr, "t.obj");
        std::string error;
        EXPECT_FALSE(options.LoadOptionsFile(path, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
    }
    CExportMeshOptions options;
    std::string error;
    EXPECT_FALSE(options.LoadOptionsFile(PathOf("missing.ini"), error));
    EXPECT_NE(error.find("does not exist"), std::string::npos);
}
