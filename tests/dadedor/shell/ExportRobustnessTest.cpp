// Command-line exports under hostile values and faults: a failure names its cause and leaves the
// files of an earlier export as they were, signals leave no temporary file, degenerate counts
// stop with the budget's message, and no value of a model file crashes the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "dadedor/shell/CommandLineExport.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumNumberText.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TimeScale.h"

namespace
{
using ExportRobustnessTest = SylvaFileTest;

std::string SampleModel(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/models/" + name;
}

std::filesystem::path Program()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "SylvaformDadedor";
}

// The plain XML of a sample model.
std::string SampleXml(const std::string& name)
{
    std::string xml;
    EXPECT_EQ(RunTool({"gzip", "-dc", SampleModel(name)}, xml), 0);
    return xml;
}

// Replaces the value of the named property of the named generator; false when either is not
// found.
bool SetGeneratorValue(std::string& xml, const std::string& generator, const std::string& property,
                       const std::string& value)
{
    const size_t at = xml.find("<Name>" + generator + "</Name>");
    const size_t name = at == std::string::npos ? at : xml.find("<Name>" + property + "</Name>", at);
    const size_t open = name == std::string::npos ? name : xml.find("<Value>", name);
    const size_t close = open == std::string::npos ? open : xml.find("</Value>", open);
    if (close == std::string::npos)
        return false;
    xml.replace(open + 7, close - open - 7, value);
    return true;
}

// The export in this process: its standard output, then the messages the program sent (the
// test's application records them; the program's window prints them in batch mode).
int ExportQuietly(const std::string& model, const std::string& target, const std::string& options, std::string& out)
{
    RecordingSysApp::Get().ClearMessages();
    testing::internal::CaptureStdout();
    const int result = ExportCommandLineTree(model, target, options);
    out = testing::internal::GetCapturedStdout();
    for (const std::string& message : RecordingSysApp::Get().Messages())
        out += message;
    return result;
}

std::vector<std::string> TemporaryFiles(const std::vector<std::string>& files)
{
    std::vector<std::string> temporary;
    for (const std::string& name : files)
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
            temporary.push_back(name);
    return temporary;
}

// What the program is started with beyond its arguments: environment variables and a limit
// of the size of the files it writes (0: none; SIGXFSZ then has its default action, as in a
// shell after "ulimit -f").
struct SChildSetting
{
    std::vector<std::pair<std::string, std::string>> m_vEnvironment;
    rlim_t m_uFileLimit = 0;
};

// The program started with its output in a file; its process id.
pid_t StartProgram(const std::vector<std::string>& args, const std::string& outputFile,
                   const SChildSetting& setting = SChildSetting())
{
    const pid_t child = fork();
    if (child != 0)
        return child;
    for (const auto& variable : setting.m_vEnvironment)
        setenv(variable.first.c_str(), variable.second.c_str(), 1);
    if (setting.m_uFileLimit != 0)
    {
        signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{setting.m_uFileLimit, setting.m_uFileLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    const int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// Waits up to nSeconds for the child; its wait status, or -1 when it still runs (then killed).
int WaitFor(pid_t child, int nSeconds)
{
    for (int i = 0; i < nSeconds * 20; ++i)
    {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

// The program's export of model to target, to its end (at most nSeconds); its wait status
// (-1 when it did not end in time) and its output.
int RunExport(const std::string& model, const std::string& target, const std::string& options,
              const SChildSetting& setting, const std::string& outputFile, std::string& out, int nSeconds = 120)
{
    std::vector<std::string> args = {Program().string(), model, "-export", target};
    if (!options.empty())
    {
        args.push_back("-export_options");
        args.push_back(options);
    }
    const pid_t child = StartProgram(args, outputFile, setting);
    const int status = child > 0 ? WaitFor(child, nSeconds) : -1;
    out = ReadFileBytes(outputFile);
    return status;
}

// Names and bytes of the files of a folder, temporary files and journals left out.
std::map<std::string, std::string> SetContents(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        const std::string ext = entry.path().extension().string();
        if (ext != ".tmp" && ext != ".commit")
            files[name] = ReadFileBytes(entry.path().string());
    }
    return files;
}

std::vector<std::string> Names(const std::map<std::string, std::string>& files)
{
    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back(file.first);
    return names;
}
}  // namespace

// A refused option, a target that is a folder and a full disk fail with their cause named;
// the material files of the earlier export stay as they were (no mixed set) and no temporary
// file is left behind.
TEST_F(ExportRobustnessTest, FailuresNameTheirCauseAndKeepTheEarlierFiles)
{
    WriteFileBytes(PathOf("negative.ini"), "[Options]\nTransformScale=-5\n");
    WriteFileBytes(PathOf("zero.ini"), "[Options]\nTransformScale=0\n");
    const struct
    {
        const char* m_pszCase;
        const char* m_pszOptions;
        bool m_bTargetIsFolder;
        rlim_t m_uFileLimit;  // 0: none
        std::string m_sMessage;
    } kCases[] = {
        {"negative scale", "negative.ini", false, 0, "\"TransformScale\" must be above 0, not \"-5\""},
        {"zero scale", "zero.ini", false, 0, "\"TransformScale\" must be above 0, not \"0\""},
        {"folder", "", true, 0, PathOf("tree.obj") + " is a folder"},
        {"full disk", "", false, 64 * 1024, "write error on " + PathOf("tree.obj") + ": File too large"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszCase);
        std::filesystem::remove_all(PathOf("tree.obj"));
        if (c.m_bTargetIsFolder)
            std::filesystem::create_directories(PathOf("tree.obj"));
        else
            WriteFileBytes(PathOf("tree.obj"), "old obj");
        WriteFileBytes(PathOf("tree.mtl"), "old mtl");
        WriteFileBytes(PathOf("tree.vxmat"), "old vxmat");
        std::string out;
        int result = 0;
        {
            std::unique_ptr<SylvaFileSizeLimit> pLimit;
            if (c.m_uFileLimit != 0)
                pLimit = std::make_unique<SylvaFileSizeLimit>(c.m_uFileLimit);
            result = ExportQuietly(SampleModel("two_level_tree.vpm"), PathOf("tree.obj"),
                                   *c.m_pszOptions != '\0' ? PathOf(c.m_pszOptions) : std::string(), out);
        }
        EXPECT_EQ(result, 1) << out;
        EXPECT_NE(out.find("<sylvaform error>"), std::string::npos) << out;
        EXPECT_NE(out.find(c.m_sMessage), std::string::npos) << out;
        if (!c.m_bTargetIsFolder)
        {
            EXPECT_EQ(ReadFileBytes(PathOf("tree.obj")), "old obj");
        }
        EXPECT_EQ(ReadFileBytes(PathOf("tree.mtl")), "old mtl");
        EXPECT_EQ(ReadFileBytes(PathOf("tree.vxmat")), "old vxmat");
        EXPECT_TRUE(TemporaryFiles(Listing()).empty());
    }
}

// Temporary files that a killed export left beside its targets are removed by the next export
// of the same files.
TEST_F(ExportRobustnessTest, NextExportRemovesStaleTemporaries)
{
    WriteFileBytes(PathOf("tree.obj.k1ll3d00.tmp"), std::string(1000, 'v'));
    WriteFileBytes(PathOf("tree.mtl.abcd1234.tmp"), "newmtl");
    std::string out;
    ASSERT_EQ(ExportQuietly(SampleModel("two_level_tree.vpm"), PathOf("tree.obj"), "", out), 0) << out;
    EXPECT_EQ(Listing(), (std::vector<std::string>{"tree.mtl", "tree.obj", "tree.vxmat"}));
}

// A long export prints progress lines; SIGINT stops it with an error line and exit code 1,
// SIGTERM ends it at once; neither leaves a temporary file or a target.
TEST_F(ExportRobustnessTest, SignalsStopTheExportWithoutLeftovers)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << "build the SylvaformDadedor target first";
    WriteFileBytes(PathOf("long.ini"), "[Options]\nAnimationWind=true\nAnimationLength=600\nAnimationFPS=1000\n");
    for (int nSignal : {SIGINT, SIGTERM})
    {
        SCOPED_TRACE(nSignal);
        const std::string folder = PathOf(std::to_string(nSignal));
        std::filesystem::create_directories(folder);
        const std::string target = folder + "/tree.abc";
        const pid_t child = StartProgram({Program().string(), SampleModel("two_level_tree.vpm"), "-export", target,
                                          "-export_options", PathOf("long.ini")},
                                         PathOf("out.txt"));
        ASSERT_GT(child, 0);
        // The export is under way once its temporary file exists; SIGINT waits for a progress line.
        bool bStarted = false;
        for (int i = 0; i < 1200 * kTestTimeScale && !bStarted; ++i)
        {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(folder, error))
                bStarted = bStarted || entry.path().extension() == ".tmp";
            if (nSignal == SIGINT)
                bStarted = bStarted && ReadFileBytes(PathOf("out.txt")).find("Exporting \"") != std::string::npos;
            if (!bStarted)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(bStarted) << ReadFileBytes(PathOf("out.txt"));
        kill(child, nSignal);
        const int status = WaitFor(child, static_cast<int>(20 * kTestTimeScale));
        const std::string out = ReadFileBytes(PathOf("out.txt"));
        if (nSignal == SIGINT)
        {
            ASSERT_TRUE(status != -1 && WIFEXITED(status)) << out;
            EXPECT_EQ(WEXITSTATUS(status), 1) << out;
            EXPECT_NE(out.find("<sylvaform error>The export to \"" + target + "\" was interrupted"), std::string::npos)
                << out;
        }
        else
        {
            ASSERT_TRUE(status != -1 && WIFSIGNALED(status)) << out;
            EXPECT_EQ(WTERMSIG(status), SIGTERM);
        }
        std::error_code error;
        EXPECT_TRUE(std::filesystem::is_empty(folder, error)) << out;
    }
}

// SIGTERM while a temporary file is being created, before its writer has gone on, leaves no
// file behind; every file of an export is tried in turn (the mesh, its materials, the journal).
TEST_F(ExportRobustnessTest, TerminationAsAFileIsCreatedLeavesNoFile)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << "build the SylvaformDadedor target first";
    for (int nFile = 1; nFile <= 4; ++nFile)
    {
        SCOPED_TRACE("signalled at file " + std::to_string(nFile));
        const std::string folder = PathOf("at" + std::to_string(nFile));
        std::filesystem::create_directories(folder);
        SChildSetting setting;
        setting.m_vEnvironment = {{"SYLVAFORM_TEST_SIGNAL_AT_CREATE", std::to_string(nFile)}};
        std::string out;
        const int status = RunExport(SampleModel("two_level_tree.vpm"), folder + "/tree.obj", "", setting,
                                     PathOf("out.txt"), out);
        ASSERT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << out;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        EXPECT_TRUE(names.empty()) << testing::PrintToString(names);
    }
}

// A degenerate count stops the compute with a message naming what was asked for and the limit,
// and the export fails with exit code 1; an internal limit that a value passes fails it too.
TEST_F(ExportRobustnessTest, DegenerateCountsFailTheExport)
{
    const struct
    {
        const char* m_pszSample;
        const char* m_pszGenerator;
        const char* m_pszProperty;
        const char* m_pszValue;
        const char* m_pszMessage;
    } kCases[] = {
        {"spine_tree.vpm", "Spine trunk", "Segments:Radial", "1e9", "[INTERNAL] radial segments exceed usable value."},
        {"spine_tree.vpm", "Spine branches 1", "Segments:Radial", "100000",
         "generator [Spine branches 1] asks for 100001 radial segments, more than the 10000 a skin can use"},
        {"large_tree.vpm", "Branches 2", "Generation:Frequency", "99999", "The compute stopped"},
        {"batched_tree.vpm", "Batched leaves", "Generation:Frequency", "50000", "The compute stopped"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszSample);
        std::string xml = SampleXml(c.m_pszSample);
        ASSERT_TRUE(SetGeneratorValue(xml, c.m_pszGenerator, c.m_pszProperty, c.m_pszValue));
        WriteFileBytes(PathOf("model.vpm"), xml);
        std::string out;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ExportQuietly(PathOf("model.vpm"), PathOf("tree.obj"), "", out), 1) << out;
        const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(dSeconds, 120.0 * kTestTimeScale);  // generous: a loaded machine; minutes before
        EXPECT_NE(out.find(c.m_pszMessage), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists(PathOf("tree.obj")));
    }
}

// Under a 3 GB address-space limit a count raised far past any tree ends with the budget's
// message and exit code 1, not a crash.
TEST_F(ExportRobustnessTest, RaisedCountsStopWithinTheAddressSpace)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    ASSERT_TRUE(std::filesystem::exists(Program())) << "build the SylvaformDadedor target first";
    const struct
    {
        const char* m_pszSample;
        const char* m_pszGenerator;
        const char* m_pszValue;
    } kCases[] = {
        {"large_tree.vpm", "Branches 1", "100000"},
        {"batched_tree.vpm", "Batched leaves", "50000"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszSample);
        std::string xml = SampleXml(c.m_pszSample);
        ASSERT_TRUE(SetGeneratorValue(xml, c.m_pszGenerator, "Generation:Frequency", c.m_pszValue));
        WriteFileBytes(PathOf("model.vpm"), xml);
        std::string out;
        const auto start = std::chrono::steady_clock::now();
        const int result = RunTool({"sh", "-c", "ulimit -v 3000000 && exec \"$0\" \"$1\" -export \"$2\"",
                                    Program().string(), PathOf("model.vpm"), PathOf("tree.obj")},
                                   out);
        const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(result, 1) << out;
        EXPECT_NE(out.find("<sylvaform error> The compute stopped"), std::string::npos) << out;
        EXPECT_LT(dSeconds, 120.0) << out;  // generous: a loaded machine
        EXPECT_FALSE(std::filesystem::exists(PathOf("tree.obj")));
    }
}

// Hidden values: numbers of a model file far outside every range (1e30 and -1e30, one property
// at a time, a spread sample of the properties of three kinds of model) load, compute and
// export, or fail with an error line; nothing crashes or hangs.
TEST_F(ExportRobustnessTest, HiddenValuesNeverCrashTheExport)
{
    const CTreeModel::SNodeBudget saved = CTreeModel::GetDefaultNodeBudget();
    CTreeModel::SNodeBudget budget;
    budget.m_uMaxNodes = 50000;
    budget.m_uMaxChildren = 5000;
    CTreeModel::SetDefaultNodeBudget(budget);
    constexpr size_t kSamplesPerModel = 12;
    for (const char* sample : {"two_level_tree.vpm", "spine_tree.vpm", "batched_tree.vpm"})
    {
        const std::string xml = SampleXml(sample);
        std::vector<size_t> values;  // where a numeric <Value> text starts
        for (size_t at = xml.find("<Value>"); at != std::string::npos; at = xml.find("<Value>", at + 1))
        {
            const size_t start = at + 7, end = xml.find('<', start);
            double d = 0.0;
            size_t nConsumed = 0;
            const std::string text = xml.substr(start, end - start);
            if (LumParseDouble(text, d, &nConsumed) && nConsumed == text.size())
                values.push_back(start);
        }
        ASSERT_GT(values.size(), kSamplesPerModel) << sample;
        for (size_t k = 0; k < kSamplesPerModel; ++k)
        {
            const size_t start = values[(2 * k + 1) * values.size() / (2 * kSamplesPerModel)];
            const size_t end = xml.find('<', start);
            for (const char* pszValue : {"1e30", "-1e30"})
            {
                std::string changed = xml;
                changed.replace(start, end - start, pszValue);
                const size_t name = changed.rfind("<Name>", start);
                SCOPED_TRACE(std::string(sample) + " " + changed.substr(name, changed.find('\n', name) - name) + " = " +
                             pszValue);
                WriteFileBytes(PathOf("model.vpm"), changed);
                std::string out;
                const int result = ExportQuietly(PathOf("model.vpm"), PathOf("tree.obj"), "", out);
                EXPECT_TRUE(result == 0 || out.find("<sylvaform error>") != std::string::npos) << out;
            }
        }
    }
    CTreeModel::SetDefaultNodeBudget(saved);
}

// An export killed (as by kill -9) at any step of putting its files in place leaves, once the
// next export in the folder has opened its first file, either the whole earlier set or the
// whole new one; that export's own kill before its journal was complete changes nothing, and
// an export run to its end leaves no temporary file or journal.
TEST_F(ExportRobustnessTest, KillAtEveryCommitStepLeavesOneWholeSet)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << "build the SylvaformDadedor target first";
    // The new set has textures the old one lacks, and every file of both differs.
    const std::string oldModel = SampleModel("two_level_tree.vpm");
    const std::string newModel = std::string(SYLVA_TEST_DATA_DIR) + "/../../data/samples/grass_clump.vpm";
    std::string out;
    for (const char* pszFolder : {"old", "new"})
        std::filesystem::create_directories(PathOf(pszFolder));
    // The program's exports (it finds the model's textures beside the model).
    const auto exportWhole = [&](const std::string& model, const std::string& target) {
        const int status = RunExport(model, target, "", SChildSetting(), PathOf("out.txt"), out);
        return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    ASSERT_TRUE(exportWhole(oldModel, PathOf("old/tree.obj"))) << out;
    ASSERT_TRUE(exportWhole(newModel, PathOf("new/tree.obj"))) << out;
    const std::map<std::string, std::string> oldSet = SetContents(PathOf("old")), newSet = SetContents(PathOf("new"));
    ASSERT_GE(newSet.size(), 3u);
    for (const auto& file : oldSet)
        ASSERT_NE(newSet.count(file.first) != 0 ? newSet.at(file.first) : std::string(), file.second) << file.first;
    // The steps: the journal's end, one rename per file, the journal's removal.
    const int nSteps = static_cast<int>(newSet.size()) + 2;
    for (int nStep = 1; nStep <= nSteps; ++nStep)
    {
        SCOPED_TRACE("killed at step " + std::to_string(nStep));
        const std::string folder = PathOf("at" + std::to_string(nStep));
        std::filesystem::create_directories(folder);
        for (const auto& file : oldSet)
            WriteFileBytes(folder + "/" + file.first, file.second);
        SChildSetting kill;
        kill.m_vEnvironment = {{"SYLVAFORM_TEST_KILL_AT_COMMIT_STEP", std::to_string(nStep)}};
        int status = RunExport(newModel, folder + "/tree.obj", "", kill, PathOf("out.txt"), out);
        ASSERT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << out;
        // The next export, killed before its own journal is complete.
        kill.m_vEnvironment = {{"SYLVAFORM_TEST_KILL_AT_COMMIT_STEP", "1"}};
        status = RunExport(oldModel, folder + "/tree.obj", "", kill, PathOf("out.txt"), out);
        ASSERT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << out;
        const std::map<std::string, std::string> after = SetContents(folder);
        // Before the journal was complete the old set stays; after it, the new one is finished.
        if (nStep == 1)
        {
            EXPECT_TRUE(after == oldSet) << testing::PrintToString(Names(after));
        }
        else
        {
            EXPECT_TRUE(after == newSet) << testing::PrintToString(Names(after));
        }
        ASSERT_TRUE(exportWhole(newModel, folder + "/tree.obj")) << out;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, Names(newSet));
    }
}

// A texture that cannot be written whole (the file size limit of "ulimit -f", as on a full
// disk) fails the export with the texture's name and the cause; the earlier files stay.
TEST_F(ExportRobustnessTest, TextureWriteErrorsNameTheTexture)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << "build the SylvaformDadedor target first";
    const std::string model = std::string(SYLVA_TEST_DATA_DIR) + "/../../data/samples/broadleaf_tree.vpm";
    WriteFileBytes(PathOf("png.ini"), "[Options]\nTextureSaveFormat=4\n");
    WriteFileBytes(PathOf("dds.ini"), "[Options]\nTextureSaveFormat=1\n");
    const struct
    {
        const char* m_pszCase;
        const char* m_pszTarget;
        const char* m_pszOptions;
        const char* m_pszTexture;  // the first texture written
    } kCases[] = {
        {"PNG", "tree.obj", "png.ini", ".png"},
        {"DDS", "tree.obj", "dds.ini", ".dds"},
        {"FBX", "tree.fbx", "png.ini", ".png"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszCase);
        const std::string folder = PathOf(c.m_pszCase);
        std::filesystem::create_directories(folder);
        // Unlimited, the export writes a texture larger than the limit below.
        std::string out;
        int status = RunExport(model, folder + "/" + c.m_pszTarget, PathOf(c.m_pszOptions), SChildSetting(),
                               PathOf("out.txt"), out);
        ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
        const std::map<std::string, std::string> earlier = SetContents(folder);
        std::string texture;
        for (const auto& file : earlier)
            if (file.first.size() > 4 && file.first.compare(file.first.size() - 4, 4, c.m_pszTexture) == 0 &&
                file.second.size() > 64 * 1024)
                texture = file.first;
        ASSERT_FALSE(texture.empty()) << testing::PrintToString(Names(earlier));

        SChildSetting limited;
        limited.m_uFileLimit = 64 * 1024;
        status = RunExport(model, folder + "/" + c.m_pszTarget, PathOf(c.m_pszOptions), limited, PathOf("out.txt"), out);
        ASSERT_TRUE(status != -1 && WIFEXITED(status)) << out;
        EXPECT_EQ(WEXITSTATUS(status), 1) << out;
        EXPECT_NE(out.find("<sylvaform error>"), std::string::npos) << out;
        EXPECT_NE(out.find("write error on " + folder + "/"), std::string::npos) << out;
        EXPECT_NE(out.find(std::string(c.m_pszTexture) + ": File too large"), std::string::npos) << out;
        EXPECT_TRUE(SetContents(folder) == earlier) << out;
        EXPECT_TRUE(TemporaryFiles(Listing()).empty());
    }
}

// A named pipe given as a model's FBX mesh is refused at once with its reason; the export ends
// within seconds instead of waiting for a writer.
TEST_F(ExportRobustnessTest, PipeAsMeshAssetIsRefused)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << "build the SylvaformDadedor target first";
    std::string model = SampleXml("fbx_mesh_force.vpm");
    const std::string level = "fbx_fixture.fbx#Cube";
    ASSERT_NE(model.find(level), std::string::npos);
    model.replace(model.find(level), level.size(), PathOf("pipe.fbx#Cube"));
    WriteFileBytes(PathOf("model.vpm"), model);
    ASSERT_EQ(mkfifo(PathOf("pipe.fbx").c_str(), 0600), 0);
    std::string out;
    const auto start = std::chrono::steady_clock::now();
    const int status = RunExport(PathOf("model.vpm"), PathOf("tree.obj"), "", SChildSetting(), PathOf("out.txt"), out, 30);
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_NE(status, -1) << "the export waited on the pipe\n" << out;
    EXPECT_LT(dSeconds, 20.0);
    EXPECT_NE(out.find(PathOf("pipe.fbx") + "]: not a regular file"), std::string::npos) << out;
}

namespace {
// A GUID of the files' base64 form, made from a number.
std::string GuidText(uint32_t n)
{
    unsigned char bytes[16] = {};
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(n >> (8 * i));
    bytes[4] = 0x41;
    bytes[5] = 0x53;
    static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (int i = 0; i < 16; i += 3)
    {
        const uint32_t v = (uint32_t(bytes[i]) << 16) | (i + 1 < 16 ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < 16 ? uint32_t(bytes[i + 2]) : 0);
        text += kDigits[(v >> 18) & 63];
        text += kDigits[(v >> 12) & 63];
        text += i + 1 < 16 ? kDigits[(v >> 6) & 63] : '=';
        text += i + 2 < 16 ? kDigits[v & 63] : '=';
    }
    return text;
}

// A model file of a Tree generator and nCount - 1 branch generators without properties, each
// linked to the one before (a chain) or to the Tree (siblings).
std::string GeneratorsOnly(int nCount, bool bChain)
{
    std::string xml =
        "<?xml version=\"1.0\"?>\n<Sylvaform Version=\"8\" VersionString=\"8.4.0\">\n<Window><Name>M</Name>"
        "<GUID>" +
        GuidText(1) + "</GUID></Window>\n<Generators>\n";
    for (int i = 0; i < nCount; ++i)
        xml += std::string("<Generator Type=\"") + (i == 0 ? "Tree" : "Branch") + "\"><Level>" +
               std::to_string(bChain ? i : std::min(i, 1)) + "</Level><Name>G" + std::to_string(i) + "</Name><GUID>" +
               GuidText(100 + i) + "</GUID></Generator>\n";
    xml += "</Generators>\n<Links>\n";
    for (int i = 1; i < nCount; ++i)
        xml += "<Link><SourceGUID>" + GuidText(bChain ? 99 + i : 100) + "</SourceGUID><TargetGUID>" +
               GuidText(100 + i) + "</TargetGUID><GUID>" + GuidText(100000 + i) + "</GUID></Link>\n";
    return xml + "</Links>\n</Sylvaform>\n";
}

// A Targa file of nWidth x nHeight 32-bit pixels of which nRows rows are there.
std::string TargaBytes(int nWidth, int nHeight, int nRows)
{
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = static_cast<char>(nWidth & 0xFF);
    bytes[13] = static_cast<char>(nWidth >> 8);
    bytes[14] = static_cast<char>(nHeight & 0xFF);
    bytes[15] = static_cast<char>(nHeight >> 8);
    bytes[16] = 32;
    bytes[17] = 8;
    return bytes + std::string(static_cast<size_t>(nWidth) * 4 * static_cast<size_t>(nRows), '\x7f');
}

// A black one-bit PNG of nSide x nSide pixels (a few hundred kilobytes for 30000).
std::string PngBytes(uint32_t nSide)
{
    const auto Big = [](uint32_t n) {
        return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                           static_cast<char>(n)};
    };
    const auto Chunk = [&](const char* pszType, const std::string& data) {
        const std::string body = pszType + data;
        const uLong uCrc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        return Big(static_cast<uint32_t>(data.size())) + body + Big(static_cast<uint32_t>(uCrc));
    };
    const std::string header = Big(nSide) + Big(nSide) + std::string{1, 0, 0, 0, 0};
    const std::vector<unsigned char> row(1 + (nSide + 7) / 8, 0);
    z_stream stream{};
    deflateInit(&stream, 9);
    std::string compressed;
    std::vector<unsigned char> out(1 << 16);
    for (uint32_t y = 0; y <= nSide; ++y)
    {
        stream.next_in = const_cast<Bytef*>(row.data());
        stream.avail_in = y < nSide ? static_cast<uInt>(row.size()) : 0;
        do
        {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, y < nSide ? Z_NO_FLUSH : Z_FINISH);
            compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", compressed) +
           Chunk("IEND", std::string());
}

struct SRun
{
    int m_nResult = -1;
    double m_dSeconds = 0.0;
    std::string m_sOutput;
};

// The program's command-line export under a 3 GB address-space limit, with the environment
// given first ("NAME=value" words, or none).
SRun ExportUnderTheLimit(const std::string& model, const std::string& target, const std::string& environment,
                         const std::string& options)
{
    SRun run;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> args = {"sh",
                                     "-c",
                                     "ulimit -v 3000000 && exec env \"$@\"",
                                     "-",
                                     environment.empty() ? "SYLVA_TEST_RUN=1" : environment,
                                     Program().string(),
                                     model,
                                     "-export",
                                     target};
    if (!options.empty())
    {
        args.push_back("-export_options");
        args.push_back(options);
    }
    run.m_nResult = RunTool(args, run.m_sOutput);
    run.m_dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}
}  // namespace

// Damaged and oversized models, exported from the command line under a 3 GB address-space
// limit: each ends in a few seconds with exit code 0 or 1, an error line exactly when the code
// is 1, and the message that names what was wrong or what was repaired.
TEST_F(ExportRobustnessTest, DamagedModelsEndWithAMessageUnderTheAddressLimit)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    ASSERT_TRUE(std::filesystem::exists(Program())) << "build the SylvaformDadedor target first";
    const auto Changed = [](const char* pszSample, const char* pszGenerator, const char* pszProperty,
                            const char* pszValue) {
        std::string xml = SampleXml(pszSample);
        EXPECT_TRUE(SetGeneratorValue(xml, pszGenerator, pszProperty, pszValue)) << pszSample << " " << pszProperty;
        return xml;
    };
    const auto Replaced = [](std::string xml, const std::string& from, const std::string& to, bool bAll) {
        for (size_t at = xml.find(from); at != std::string::npos; at = bAll ? xml.find(from, at + to.size()) : at)
        {
            xml.replace(at, from.size(), to);
            if (!bAll)
                break;
        }
        return xml;
    };
    const std::string two = SampleXml("two_level_tree.vpm");
    // The second branch generator takes the id of the first; the Trunk node names a generator
    // that is not there; no generator has an id.
    const std::string branches1 = "<GUID>IgAAAEFTAAAAAAAAAAAAAA==</GUID>";
    const std::string branches2 = "<GUID>JAAAAEFTAAAAAAAAAAAAAA==</GUID>";
    std::string withoutIds = two;
    for (const char* pszId : {"HQAAAEFTAAAAAAAAAAAAAA==", "IAAAAEFTAAAAAAAAAAAAAA==", "IgAAAEFTAAAAAAAAAAAAAA==",
                              "JAAAAEFTAAAAAAAAAAAAAA=="})
        withoutIds = Replaced(withoutIds, std::string("\t\t\t<GUID>") + pszId + "</GUID>", "\t\t\t<GUID></GUID>",
                              false);
    // A compound curve of 20,000 parent curves (more than a curve may have).
    std::string manyParents = two;
    {
        const size_t at = manyParents.find("<CompoundParentSpline Count=\"1\">",
                                           manyParents.find("<Name>Branches 1</Name>"));
        const size_t end = manyParents.find("</CompoundParentSpline>", at);
        const size_t open = at + std::string("<CompoundParentSpline Count=\"1\">").size();
        std::string curves;
        for (int i = 0; i < 20000; ++i)
            curves += manyParents.substr(open, end - open);
        manyParents = manyParents.substr(0, at) + "<CompoundParentSpline Count=\"20000\">" + curves +
                      manyParents.substr(end);
    }
    // A mask whose image is damaged or too large.
    const auto WithMask = [&](const std::string& image) {
        return Replaced(two, "<Filename />", "<Filename>" + PathOf(image) + "</Filename>", false);
    };
    WriteFileBytes(PathOf("cut.tga"), TargaBytes(64, 64, 20));
    WriteFileBytes(PathOf("claims.tga"), TargaBytes(65535, 65535, 0) + std::string(4096, '\0'));
    WriteFileBytes(PathOf("large.png"), PngBytes(30000));
    WriteFileBytes(PathOf("huge_scale.ini"), "[Options]\nTransformScale=1e30\n");
    const struct
    {
        const char* m_pszCase;
        std::string m_sModel;
        const char* m_pszEnvironment;
        const char* m_pszOptions;
        int m_nResult;
        std::string m_sMessage;
    } kCases[] = {
        {"many children at 8 threads", Changed("large_tree.vpm", "Branches 2", "Generation:Frequency", "99999"),
         "OMP_NUM_THREADS=8", "", 1, "<sylvaform error> The compute stopped"},
        {"a cage level past the memory", Changed("subdiv.vpm", "Cage", "Subdivision:Level", "6"), "", "", 1,
         "the subdivision surface of generator [Cage] at level 6 would take about"},
        {"a cage level past the face limit", Changed("subdiv.vpm", "Cage", "Subdivision:Level", "8"), "", "", 1,
         "Generator [Cage]: subdivision level 8 would give more than 4194304 faces; level 6 is used."},
        {"10,000 generators", GeneratorsOnly(10000, false), "", "", 1, "holds 10000 generators, which would take"},
        {"a repeated generator id", Replaced(two, branches2, branches1, false), "", "", 0,
         "Generator [Branches 2] has the id IgAAAEFTAAAAAAAAAAAAAA== of an earlier generator; it takes a new id"},
        {"generators without ids", withoutIds, "", "", 0, "Generator [Trunk] has no valid id in the file"},
        {"nodes of a missing generator", Replaced(two, "GeneratorGUID>IAAAAEFT", "GeneratorGUID>zzzzzEFT", true), "",
         "", 0, "1 node of the file [" + PathOf("model.vpm") + "] names a generator or a parent node"},
        {"20,000 parent curves", manyParents, "", "", 0, "20000 parent curves is more than 256"},
        {"a cut Targa mask", WithMask("cut.tga"), "", "", 0,
         "Image [" + PathOf("cut.tga") + "] was not read: its pixel data is cut short (5120 of 16384 bytes)"},
        {"a Targa mask claiming 65535 x 65535", WithMask("claims.tga"), "", "", 0,
         "Image [" + PathOf("claims.tga") + "] was not read: its pixel data is cut short"},
        {"a PNG mask of 30000 x 30000", WithMask("large.png"), "", "", 0,
         "Image [" + PathOf("large.png") + "] was not read: it claims 30000 x 30000 pixels"},
        {"256 threads", two, "OMP_NUM_THREADS=256", "", 0, "threads, not the 256 asked for"},
        {"1000 threads", two, "OMP_NUM_THREADS=1000", "", 0, "threads, not the 1000 asked for"},
        {"a scale of 1e30", two, "", "huge_scale.ini", 0,
         "option \"TransformScale\" is 1e+30, outside 0 to 1e+09; 1e+09 is used."},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszCase);
        WriteFileBytes(PathOf("model.vpm"), c.m_sModel);
        std::filesystem::remove(PathOf("tree.obj"));
        const SRun run = ExportUnderTheLimit(PathOf("model.vpm"), PathOf("tree.obj"), c.m_pszEnvironment,
                                             *c.m_pszOptions != '\0' ? PathOf(c.m_pszOptions) : std::string());
        EXPECT_EQ(run.m_nResult, c.m_nResult) << run.m_sOutput;
        EXPECT_EQ(run.m_sOutput.find("<sylvaform error>") != std::string::npos, run.m_nResult != 0) << run.m_sOutput;
        EXPECT_NE(run.m_sOutput.find(c.m_sMessage), std::string::npos) << run.m_sOutput;
        EXPECT_LT(run.m_dSeconds, 20.0) << run.m_sOutput;
        EXPECT_EQ(std::filesystem::exists(PathOf("tree.obj")), run.m_nResult == 0);
    }
}

// A model file without random seeds exports the same files every time (not seeds from the
// clock), and the load says which generators take fixed seeds.
TEST_F(ExportRobustnessTest, ModelWithoutSeedsExportsTheSameTwice)
{
    ASSERT_TRUE(std::filesystem::exists(Program())) << "build the SylvaformDadedor target first";
    std::string xml = SampleXml("two_level_tree.vpm");
    size_t nRemoved = 0;
    for (size_t at = xml.find("<Name>Random Seeds:"); at != std::string::npos; at = xml.find("<Name>Random Seeds:", at))
    {
        const size_t open = xml.rfind("<Property>", at);
        const size_t close = xml.find("</Property>", at) + std::string("</Property>").size();
        xml.erase(open, close - open);
        at = open;
        ++nRemoved;
    }
    ASSERT_GT(nRemoved, 4u);
    WriteFileBytes(PathOf("model.vpm"), xml);
    std::string objects[2];
    for (int i = 0; i < 2; ++i)
    {
        // The clock's seconds change between the two.
        if (i == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        std::string out;
        ASSERT_EQ(RunTool({Program().string(), PathOf("model.vpm"), "-export", PathOf("tree.obj")}, out), 0) << out;
        EXPECT_NE(out.find("<sylvaform warning> The file [" + PathOf("model.vpm") +
                           "] gives no random seeds for generators [Tree], [Trunk], [Branches 1] and 1 more; fixed "
                           "seeds made from their ids are used."),
                  std::string::npos)
            << out;
        objects[i] = ReadFileBytes(PathOf("tree.obj"));
    }
    EXPECT_FALSE(objects[0].empty());
    EXPECT_TRUE(objects[0] == objects[1]) << "the two exports differ";
}
