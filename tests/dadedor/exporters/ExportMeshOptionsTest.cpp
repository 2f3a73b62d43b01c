#include <gtest/gtest.h>

#include <algorithm>

#include <QtCore/QSettings>
#include <QtCore/QString>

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

namespace
{
int K(const char* key)
{
    return CExportMeshOptions::GetKeyIndex(key);
}
}  // namespace

// The rows the form shows per extension, anchored on the formats that differ most.
TEST(ExportMeshLayoutTest, RowsFollowTheExtension)
{
    struct SCase
    {
        const char* ext;
        bool groupBy, includeRows, bones, transform, unwrap, animation, moved, growth, format, abc, fbx, saveLoad;
    } cases[] = {
        {"fbx", true, true, true, true, true, true, false, false, true, false, true, true},
        {"obj", true, false, false, true, true, false, false, false, false, false, false, true},
        {"abc", true, true, false, true, true, true, false, true, true, true, false, true},
        {"c4d", true, true, true, false, true, true, true, false, false, false, false, true},
        {"vxe", false, false, false, false, false, false, false, false, false, false, false, false},
        {"", true, true, true, true, true, true, false, false, true, false, false, true},  // a custom exporter
    };
    for (const SCase& c : cases)
    {
        const SExportMeshLayout l = SExportMeshLayout::ForExtension(c.ext);
        EXPECT_EQ(l.m_bGroupBy, c.groupBy) << c.ext;
        EXPECT_EQ(l.m_bIncludeRows, c.includeRows) << c.ext;
        EXPECT_EQ(l.m_bIncludeBones, c.bones) << c.ext;
        EXPECT_EQ(l.m_bTransform, c.transform) << c.ext;
        EXPECT_EQ(l.m_bUnwrapAndVariations, c.unwrap) << c.ext;
        EXPECT_EQ(l.m_bAnimation, c.animation) << c.ext;
        EXPECT_EQ(l.m_bAnimationMoved, c.moved) << c.ext;
        EXPECT_EQ(l.m_bGrowthRow, c.growth) << c.ext;
        EXPECT_EQ(l.m_bFormatOptions, c.format) << c.ext;
        EXPECT_EQ(l.m_bAlembicRows, c.abc) << c.ext;
        EXPECT_EQ(l.m_bFbxRows, c.fbx) << c.ext;
        EXPECT_EQ(l.m_bSaveLoad, c.saveLoad) << c.ext;
        EXPECT_TRUE(l.m_bInclude == c.groupBy) << c.ext;
    }
}

// What one tick leaves enabled and cleared; each case starts from the defaults of its format.
TEST_F(ExportMeshOptionsTest, RulesDisableAndClear)
{
    struct SCase
    {
        const char* target;
        std::vector<std::pair<const char*, double>> set;
        std::vector<const char*> disabled;  // and, where a tick or list, cleared
        std::vector<const char*> enabled;
        const char* frames;
    } cases[] = {
        // Leaf references stop every animation; FBX caches fall back to MCC.
        {"t.fbx", {{"AnimationWind", 1}, {"IncludeLeafReferences", 1}},
         {"AnimationWind", "AnimationWindGusting", "AnimationFPS", "AnimationLength", "CacheFBXFormat",
          "CacheFBXCompatible", "CacheFBXFilePerFrame"},
         {"TextureUnwrapUVs"}, "150"},
        // Wind without a timeline wind flag: custom strength, the length decides the frames.
        {"t.fbx", {{"AnimationWind", 1}, {"AnimationLength", 0.1}, {"AnimationFPS", 29.9}},
         {"AnimationWindStrengthFrom"},
         {"AnimationWindGusting", "AnimationWindStrength", "AnimationLength", "CacheFBXFormat"}, "3"},
        // Growth (Alembic only): the timeline's 300 frames, no unwrapping.
        {"t.abc", {{"AnimationGrowth", 1}}, {"TextureUnwrapUVs", "AnimationLength"}, {"AnimationFPS"}, "300"},
        // Grouping by material drops the spines; a level above 0 drops growth.
        {"t.abc", {{"GroupMaterial", 1}, {"GroupHierarchy", 0}, {"IncludeBranchSpines", 1}},
         {"IncludeBranchSpines", "GroupHierarchyLevel"}, {"AnimationGrowth"}, "150"},
        {"t.abc", {{"GroupHierarchyLevel", 2}, {"AnimationGrowth", 1}}, {"AnimationGrowth"}, {"IncludeBranchSpines"}, "150"},
        // Smooth bones only with bones.
        {"t.fbx", {{"IncludeBones", 0}}, {"BonesSmooth"}, {}, "150"},
    };
    for (const SCase& c : cases)
    {
        CExportMeshOptions options;
        options.SetFormat(nullptr, c.target);
        for (const auto& v : c.set)
            options.SetValueAt(K(v.first), v.second);
        options.Apply();
        for (const char* key : c.disabled)
        {
            EXPECT_FALSE(options.IsEnabled(K(key))) << c.target << " " << key;
            if (std::string(key) != "AnimationLength" && std::string(key) != "AnimationFPS")
            {
                EXPECT_EQ(options.GetValueAt(K(key)), 0.0) << c.target << " " << key;
            }
        }
        for (const char* key : c.enabled)
            EXPECT_TRUE(options.IsEnabled(K(key))) << c.target << " " << key;
        EXPECT_EQ(options.GetTotalFramesText(), c.frames) << c.target;
    }
}

// The stored options of an extension come back whole; the grouping keys act as radio buttons
// and the rules hold over whatever was stored.
TEST_F(ExportMeshOptionsTest, StoredOptionsRoundTrip)
{
    const QString file = QString::fromStdString(PathOf("stored.ini"));
    CExportMeshOptions written;
    written.SetFormat(nullptr, "t.fbx");
    written.SetValueAt(K("GroupGeometryType"), 1);
    written.SetValueAt(K("GroupHierarchy"), 0);
    written.SetValueAt(K("IncludeBones"), 1);
    written.SetValueAt(K("BonesSmooth"), 1);
    written.SetValueAt(K("TransformScale"), 0.1);
    written.SetValueAt(K("TextureMaxSize"), 3);
    written.SetValueAt(K("ShowSummary"), 1);
    written.Apply();
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.beginGroup(QString::fromStdString(CExportMeshOptions::SettingsGroup("fbx")));
        written.WriteOptions(settings);
        EXPECT_EQ(settings.childKeys().size(), CExportMeshOptions::GetKeyCount());
    }
    CExportMeshOptions read;
    read.SetFormat(nullptr, "t.fbx");
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.beginGroup("ExportMeshDialog2_fbx");
        read.ReadOptions(settings);
    }
    for (int i = 0; i < CExportMeshOptions::GetKeyCount(); ++i)
        EXPECT_EQ(read.GetValueAt(i), written.GetValueAt(i)) << CExportMeshOptions::GetKeyName(i);
    EXPECT_EQ(read.GetSettings().m_eGrouping, 2);
    EXPECT_FLOAT_EQ(read.GetSettings().m_fTransformScale, 0.1f);

    // An OBJ target reads the same keys under its own rules: no bones, so no smooth bones.
    CExportMeshOptions obj;
    obj.SetFormat(nullptr, "t.obj");
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.beginGroup("ExportMeshDialog2_fbx");
        obj.ReadOptions(settings);
    }
    EXPECT_EQ(obj.GetValueAt(K("IncludeBones")), 0.0);
    EXPECT_EQ(obj.GetValueAt(K("BonesSmooth")), 0.0);
    EXPECT_EQ(obj.GetValueAt(K("GroupGeometryType")), 1.0);
}

// An [Options] section without keys, however it is written, loads and keeps every default.
TEST_F(ExportMeshOptionsTest, AnEmptySectionKeepsTheDefaults)
{
    CExportMeshOptions defaults;
    defaults.SetFormat(nullptr, "t.fbx");
    int nFile = 0;
    for (const char* text : {"[Options]", "[Options]\n", "\xEF\xBB\xBF [Options] \r\n; nothing yet\r\n"})
    {
        const std::string path = PathOf("empty" + std::to_string(nFile++) + ".ini");
        WriteFileBytes(path, text);
        CExportMeshOptions options;
        options.SetFormat(nullptr, "t.fbx");
        std::string error;
        ASSERT_TRUE(options.LoadOptionsFile(path, error)) << text << " -> " << error;
        for (int k = 0; k < CExportMeshOptions::GetKeyCount(); ++k)
            EXPECT_EQ(options.GetValueAt(k), defaults.GetValueAt(k)) << CExportMeshOptions::GetKeyName(k);
    }
}

// An options file that sets one key leaves every other key as the form's default: where the
// rules let a key apply it reads its default, where they do not it reads cleared, and the
// rules never overwrite what a file set or a default it left alone.
TEST_F(ExportMeshOptionsTest, OneKeyInAFileLeavesTheOthersAtTheirDefaults)
{
    CExportMeshOptions defaults;
    const int nKeys = CExportMeshOptions::GetKeyCount();
    const std::vector<std::string> grouping = {"GroupHierarchy", "GroupMaterial", "GroupGeometryType"};
    int nFile = 0;
    for (const char* target : {"t.fbx", "t.abc"})
        for (int k = 0; k < nKeys; ++k)
        {
            const std::string key = CExportMeshOptions::GetKeyName(k);
            const double dDefault = defaults.GetValueAt(k);
            // A value other than the default, inside the key's range.
            std::string text;
            if (key == "TransformScale" || key == "AnimationLength")
                text = "2";
            else if (key == "AnimationWindStrength")
                text = "0.5";
            else if (key == "AnimationFPS")
                text = "12";
            else if (key == "TextureSaveFormat" || key == "CacheFBXFormat")
                text = "2";
            else if (key == "GroupHierarchyLevel" || key == "TextureMaxSize" || key == "AnimationWindStrengthFrom" ||
                     key == "CacheAlembicFormat" || key == "CacheAlembicLeafRefs")
                text = "1";
            else
                text = dDefault != 0.0 ? "false" : "true";
            const std::string path = PathOf("one" + std::to_string(nFile++) + ".ini");
            WriteFileBytes(path, "[Options]\n" + key + "=" + text + "\n");

            CExportMeshOptions options;
            options.SetFormat(nullptr, target);
            std::string error;
            ASSERT_TRUE(options.LoadOptionsFile(path, error)) << error;
            for (int j = 0; j < nKeys; ++j)
            {
                const std::string other = CExportMeshOptions::GetKeyName(j);
                if (j == k || (std::count(grouping.begin(), grouping.end(), key) != 0 &&
                               std::count(grouping.begin(), grouping.end(), other) != 0))
                    continue;
                // Also a key that this one enables: its default, not the cleared value it read before.
                if (options.IsEnabled(j))
                {
                    EXPECT_EQ(options.GetValueAt(j), defaults.GetValueAt(j)) << target << " " << key << "=" << text
                                                                             << ": " << other;
                }
            }
        }

    // The two cases users met: smooth bones and the cache format keep their documented defaults.
    struct SCase
    {
        const char* text;
        bool bBonesSmooth;
        int nCacheFormat;
    } cases[] = {{"IncludeBones=true", true, 0}, {"AnimationWind=true", false, 1}};
    for (const SCase& c : cases)
    {
        const std::string path = PathOf("case" + std::to_string(nFile++) + ".ini");
        WriteFileBytes(path, std::string("[Options]\n") + c.text + "\n");
        CExportMeshOptions options;
        options.SetFormat(nullptr, "t.fbx");
        std::string error;
        ASSERT_TRUE(options.LoadOptionsFile(path, error)) << error;
        const SExportSettings s = options.GetSettings();
        EXPECT_EQ(s.m_bBonesSmooth, c.bBonesSmooth) << c.text;
        EXPECT_EQ(s.m_nCacheFBXFormat, c.nCacheFormat) << c.text;
    }
}
