#include "dadedor/shell/CommandLine.h"
#include "tests/support/TestFixtures.h"

namespace {

struct SCommandLineCase
{
    std::vector<std::string> m_vArgs;
    bool m_bHelp;
    const char* m_pszModel;
    const char* m_pszExport;
    const char* m_pszOptions;
    const char* m_pszErrorPart;  // empty: no error
};

const SCommandLineCase kCases[] = {
    {{}, false, "", "", "", ""},
    {{"-h"}, true, "", "", "", ""},
    {{"tree.vpm"}, false, "tree.vpm", "", "", ""},
    {{"tree.vpm", "-export", "out.obj"}, false, "tree.vpm", "out.obj", "", ""},
    {{"-export", "out.fbx", "-export_options", "o.ini", "tree.vpm"}, false, "tree.vpm", "out.fbx", "o.ini", ""},
    {{"my tree.vpm", "-export", "dir with space/out.obj"}, false, "my tree.vpm", "dir with space/out.obj", "", ""},
    {{"-x"}, false, "", "", "", "Unknown option \"-x\""},
    {{"tree.vpm", "-export"}, false, "tree.vpm", "", "", "needs a file name"},
    {{"-export", "out.obj"}, false, "", "out.obj", "", "needs a model file"},
    {{"a.vpm", "b.vpm"}, false, "a.vpm", "", "", "Only one model file"},
    {{"a.vpm", "-export_options", "o.ini"}, false, "a.vpm", "", "o.ini", "only together with"},
};

TEST(CommandLineTest, ParsesTheProgramsOptions)
{
    for (const SCommandLineCase& c : kCases)
    {
        std::string label;
        for (const std::string& a : c.m_vArgs)
            label += a + " ";
        const SCommandLine line = ParseCommandLine(c.m_vArgs);
        EXPECT_EQ(line.m_bHelp, c.m_bHelp) << label;
        EXPECT_EQ(line.m_sModelFile, c.m_pszModel) << label;
        EXPECT_EQ(line.m_sExportFile, c.m_pszExport) << label;
        EXPECT_EQ(line.m_sExportOptionsFile, c.m_pszOptions) << label;
        if (*c.m_pszErrorPart == '\0')
            EXPECT_EQ(line.m_sError, "") << label;
        else
            EXPECT_NE(line.m_sError.find(c.m_pszErrorPart), std::string::npos) << label << ": " << line.m_sError;
    }
}

TEST(CommandLineTest, UsageNamesEveryOption)
{
    const std::string usage = CommandLineUsage("SylvaformDadedor");
    for (const char* option : {"-h", "-export ", "-export_options"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

// The window makes its own folder the current one, so the command line's files are taken from
// the starting folder first.
TEST(CommandLineTest, PathsBecomeAbsoluteAgainstTheStartingFolder)
{
    SCommandLine line = ParseCommandLine({"trees/oak.vpm", "-export", "/out/oak.obj", "-export_options", "o.ini"});
    MakeCommandLinePathsAbsolute(line, "/home/user");
    EXPECT_EQ(line.m_sModelFile, "/home/user/trees/oak.vpm");
    EXPECT_EQ(line.m_sExportFile, "/out/oak.obj");
    EXPECT_EQ(line.m_sExportOptionsFile, "/home/user/o.ini");
    SCommandLine empty = ParseCommandLine({});
    MakeCommandLinePathsAbsolute(empty, "/home/user");
    EXPECT_EQ(empty.m_sModelFile, "");
}

} // namespace
