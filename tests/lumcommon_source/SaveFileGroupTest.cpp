// Files replaced together: every target changes only when every member is complete, a failure
// names its cause, and temporary files never outlive their writer.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lumcommon_source/LumSaveFile.h"
#include "tests/support/TestFiles.h"

namespace
{
using SaveFileGroupTest = SylvaFileTest;

bool WriteMember(LumSaveFileGroup& group, const std::string& path, const std::string& bytes)
{
    LumSaveFile file;
    file.JoinGroup(&group);
    return file.Open(path) && file.Write(bytes.data(), bytes.size()) && file.Commit();
}
}  // namespace

// Members are put in place by CommitAll only; a group dropped, or one whose member failed,
// leaves every old file as it was and no temporary file behind.
TEST_F(SaveFileGroupTest, TargetsChangeTogetherOrNotAtAll)
{
    const std::string mesh = PathOf("tree.obj"), materials = PathOf("tree.mtl");
    std::filesystem::create_directories(PathOf("folder.png"));
    const struct
    {
        const char* m_pszCase;
        bool m_bCommit;
        bool m_bFailingMember;  // a member whose target is a folder
        bool m_bReplaced;
    } kCases[] = {
        {"committed", true, false, true},
        {"dropped", false, false, false},
        {"member failed", true, true, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszCase);
        WriteFileBytes(mesh, "old obj");
        WriteFileBytes(materials, "old mtl");
        {
            LumSaveFileGroup group;
            ASSERT_TRUE(WriteMember(group, materials, "new mtl"));
            EXPECT_EQ(ReadFileBytes(materials), "old mtl");  // nothing in place before CommitAll
            if (c.m_bFailingMember)
            {
                EXPECT_FALSE(WriteMember(group, PathOf("folder.png"), "pixels"));
            }
            ASSERT_TRUE(WriteMember(group, mesh, "new obj"));
            if (c.m_bCommit)
            {
                EXPECT_EQ(group.CommitAll(), c.m_bReplaced);
            }
            if (c.m_bFailingMember)
            {
                EXPECT_EQ(group.GetError(), PathOf("folder.png") + " is a folder");
            }
        }
        EXPECT_EQ(ReadFileBytes(mesh), c.m_bReplaced ? "new obj" : "old obj");
        EXPECT_EQ(ReadFileBytes(materials), c.m_bReplaced ? "new mtl" : "old mtl");
        EXPECT_EQ(Listing(), (std::vector<std::string>{"folder.png", "tree.mtl", "tree.obj"}));
    }
}

// A write that fails (the file may grow no further, as on a full disk) names the file and the
// cause in the group.
TEST_F(SaveFileGroupTest, WriteFailureNamesItsCause)
{
    LumSaveFileGroup group;
    {
        SylvaFileSizeLimit limit(16);
        EXPECT_FALSE(WriteMember(group, PathOf("tree.obj"), std::string(4096, 'v')));
    }
    EXPECT_FALSE(group.CommitAll());
    EXPECT_NE(group.GetError().find(PathOf("tree.obj")), std::string::npos) << group.GetError();
    EXPECT_NE(group.GetError().find("File too large"), std::string::npos) << group.GetError();
    EXPECT_TRUE(Listing().empty());
}

// The temporary file of a writer that was killed is removed by the next writer of the same
// target; one that a live writer holds stays, and so do other files that merely look alike.
TEST_F(SaveFileGroupTest, StaleTemporariesOfTheTargetAreRemoved)
{
    const std::string target = PathOf("tree.obj");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        LumSaveFile file;
        if (file.Open(target) && file.Write("partial", 7))
            _exit(9);  // dies with its temporary file in place, as after kill -9
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 9);
    ASSERT_EQ(Listing().size(), 1u);
    WriteFileBytes(PathOf("tree.obj.notmine.tmp"), "");
    WriteFileBytes(PathOf("other.obj.abcdefgh.tmp"), "");

    LumSaveFile live;
    ASSERT_TRUE(live.Open(target));
    LumSaveFile next;
    ASSERT_TRUE(next.Open(target));
    const std::vector<std::string> files = Listing();
    EXPECT_EQ(files.size(), 4u);  // the two live ones and the two look-alikes
    for (const std::string& name : files)
        EXPECT_TRUE(PathOf(name) == live.GetTempPath() || PathOf(name) == next.GetTempPath() ||
                    name == "tree.obj.notmine.tmp" || name == "other.obj.abcdefgh.tmp")
            << name;
}

// What a signal handler calls removes the temporary files of writers and groups still open.
TEST_F(SaveFileGroupTest, SignalCleanupRemovesLiveTemporaries)
{
    LumSaveFileGroup group;
    ASSERT_TRUE(WriteMember(group, PathOf("tree.mtl"), "finished"));
    LumSaveFile open;
    ASSERT_TRUE(open.Open(PathOf("tree.obj")));
    ASSERT_EQ(Listing().size(), 2u);
    LumRemoveSaveFileTemporaries();
    EXPECT_TRUE(Listing().empty());
    open.Discard();
    group.DiscardAll();
}

// A journal that a killed group left is finished by the next writer in the folder: a complete
// one renames the temporary files it lists over their targets, an incomplete one only goes
// (its targets untouched), and one that names anything but a temporary file of its own target
// renames nothing.
TEST_F(SaveFileGroupTest, NextWriterFinishesOrDropsALeftJournal)
{
    const auto entry = [](const std::string& path) { return std::to_string(path.size()) + " " + path + "\n"; };
    const std::string mesh = PathOf("tree.obj"), materials = PathOf("tree.mtl");
    const std::string meshTemp = mesh + ".a1b2c3d4.tmp", materialsTemp = materials + ".e5f6g7h8.tmp";
    const std::string members = entry(materialsTemp) + entry(materials) + entry(meshTemp) + entry(mesh);
    const struct
    {
        const char* m_pszCase;
        std::string m_sJournal;
        bool m_bReplaced;
    } kCases[] = {
        {"complete", "sylvaform file set 1\n" + members + "end\n", true},
        {"cut off", "sylvaform file set 1\n" + members, false},
        {"foreign file", "sylvaform file set 1\n" + entry(PathOf("notes.txt")) + entry(mesh) + "end\n", false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszCase);
        WriteFileBytes(mesh, "old obj");
        WriteFileBytes(materials, "old mtl");
        WriteFileBytes(meshTemp, "new obj");
        WriteFileBytes(materialsTemp, "new mtl");
        WriteFileBytes(PathOf("notes.txt"), "notes");
        WriteFileBytes(mesh + ".k1ll3d00.commit", c.m_sJournal);
        LumSaveFile next;
        ASSERT_TRUE(next.Open(PathOf("tree.vxmat")));
        next.Discard();
        EXPECT_EQ(ReadFileBytes(mesh), c.m_bReplaced ? "new obj" : "old obj");
        EXPECT_EQ(ReadFileBytes(materials), c.m_bReplaced ? "new mtl" : "old mtl");
        EXPECT_EQ(ReadFileBytes(PathOf("notes.txt")), "notes");
        EXPECT_FALSE(std::filesystem::exists(mesh + ".k1ll3d00.commit"));
        std::filesystem::remove(meshTemp);
        std::filesystem::remove(materialsTemp);
    }
}
