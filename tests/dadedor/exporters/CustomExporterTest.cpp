// Custom exporters: the definition files and their loading order, the program lookup, and an
// export through a stand-in program (tests/data/exporters/record_args.sh) that records its
// arguments and writes the target, or fails as it is told.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include <QtCore/QCoreApplication>

#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/TreeGeometryCustomExporter.h"
#include "dadedor/exporters/TreeGeometryRawExporter.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/support/TestFiles.h"

namespace
{
namespace fs = std::filesystem;

std::string Definition(const std::string& fields, const std::string& root = "SylvaformMeshExporter")
{
    return "<?xml version=\"1.0\"?>\n<" + root + ">" + fields + "</" + root + ">\n";
}

std::string Field(const std::string& name, const std::string& value)
{
    return "<" + name + ">" + value + "</" + name + ">";
}

const std::string kRecorder = std::string(SYLVA_TEST_DATA_DIR) + "/exporters/record_args.sh";

class CustomExporterTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        // QProcess wants an application object for its child-process bookkeeping.
        static int s_argc = 1;
        static char s_name[] = "custom_exporter_test";
        static char* s_argv[] = {s_name, nullptr};
        if (QCoreApplication::instance() == nullptr)
            new QCoreApplication(s_argc, s_argv);
        CExportManager::GetInstance()->ResetProgress();
        CExportManager::GetInstance()->SetPollHook(nullptr);
        m_definitions = m_dir / "definitions";
        fs::create_directories(m_definitions);
    }
    void TearDown() override
    {
        CExportManager::GetInstance()->SetPollHook(nullptr);
        CExportManager::GetInstance()->ResetProgress();
        SylvaFileTest::TearDown();
    }

    void Define(const std::string& file, const std::string& bytes)
    {
        WriteFileBytes((m_definitions / file).string(), bytes);
    }

    // Registers one exporter for the extension running the recorder with the extra arguments.
    void DefineRecorder(const std::string& extension, const std::string& extra,
                        const std::string& executable = kRecorder)
    {
        Define(extension + ".vme", Definition(Field("Name", "Recorder " + extension) + Field("Extension", extension) +
                                              Field("Executable", executable) +
                                              Field("ExtraArguments", extra)));
        ASSERT_EQ(LoadCustomExporters(m_definitions.string()), 1);
        std::error_code ec;
        fs::remove(m_definitions / (extension + ".vme"), ec);
    }

    // An export of a small finished geometry (no model) to path through its registered exporter.
    bool ExportTo(const std::string& path)
    {
        CTreeGeometry geometry(nullptr, SExportSettings());
        return geometry.Export(path);
    }

    // One line per argument, as the recorder wrote them.
    static std::vector<std::string> Lines(const std::string& path)
    {
        std::vector<std::string> lines;
        std::string text = ReadFileBytes(path);
        for (size_t at = 0; at < text.size();)
        {
            const size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    fs::path m_definitions;
};
}  // namespace

// Definitions are read in byte order of their names (the later one of an extension wins);
// unreadable files, another root, an empty extension, game exporters and "xml" are skipped;
// gzip-compressed definitions are read.
TEST_F(CustomExporterTest, DefinitionsAndTheirOrder)
{
    Define("Z.vme", Definition(Field("Name", "Capital") + Field("Extension", "tsta") + Field("Executable", "z")));
    Define("a.vme", Definition(Field("Name", "First") + Field("Extension", "tsta") + Field("Executable", "a")));
    Define("b.vme", Definition(Field("Name", "Second") + Field("Extension", "tsta") + Field("Executable", "b")));
    Define("game.vme", Definition(Field("Name", "Game") + Field("Extension", "tstg") + Field("GameExporter", "TRUE")));
    Define("noext.vme", Definition(Field("Name", "No extension")));
    Define("raw.vme", Definition(Field("Name", "Itself") + Field("Extension", "xml") + Field("Executable", "x")));
    Define("root.vme", Definition(Field("Name", "Root") + Field("Extension", "tstr"), "MeshExporter"));
    Define("broken.vme", "<SylvaformMeshExporter><Name>");
    Define("other.txt", Definition(Field("Name", "Text") + Field("Extension", "tstt")));
    fs::create_directories(m_definitions / "folder.vme");
    Define("packed.src", Definition(Field("Name", "Packed") + Field("Extension", "tstz")));
    ASSERT_EQ(RunTool({"gzip", "-n", (m_definitions / "packed.src").string()}), 0);
    fs::rename(m_definitions / "packed.src.gz", m_definitions / "packed.vme");

    EXPECT_EQ(LoadCustomExporters(m_definitions.string()), 4);  // Z, a, b and packed
    ASSERT_NE(FindExporter("t.tsta"), nullptr);
    EXPECT_EQ(FindExporter("t.tsta")->GetName(), "Second");
    ASSERT_NE(FindExporter("t.tstz"), nullptr);
    EXPECT_EQ(FindExporter("t.tstz")->GetName(), "Packed");
    for (const char* path : {"t.tstg", "t.tstr", "t.tstt"})
    {
        EXPECT_EQ(FindExporter(path), nullptr) << path;
        EXPECT_EQ(FindGameExporter(path), nullptr) << path;
    }
    EXPECT_EQ(FindExporter("t.xml"), &TheRawExporter());
    EXPECT_TRUE(App().Messages().empty()) << App().AllText();
    EXPECT_EQ(LoadCustomExporters((m_dir / "missing").string()), 0);
}

// The program is looked up in the definitions folder (with or without ".exe"), else taken as
// written; the extra arguments are split as a command line.
TEST_F(CustomExporterTest, ProgramLookupAndArguments)
{
    WriteFileBytes((m_definitions / "tool.exe").string(), "");
    WriteFileBytes((m_definitions / "plain").string(), "");
    fs::create_directories(m_definitions / "dir");
    const std::string folder = m_definitions.string();
    struct SCase
    {
        std::string executable, program;
    } cases[] = {
        {"plain", folder + "/plain"},
        {"tool", folder + "/tool.exe"},
        {"dir", "dir"},  // a folder is not a program
        {kRecorder, kRecorder},
        {"gzip", "gzip"},
    };
    for (const SCase& c : cases)
    {
        SCustomExporterDefinition definition;
        definition.m_sExtension = "tstp";
        definition.m_sExecutable = c.executable;
        definition.m_sExtraArguments = "-a \"two words\"  x";
        const CTreeGeometryCustomExporter exporter(definition, folder);
        EXPECT_EQ(exporter.FindProgram(), c.program) << c.executable;
        const std::vector<std::string> arguments = {"-a", "two words", "x", "/x y/it's \"q\".xml"};
        EXPECT_EQ(exporter.ProgramArguments("/x y/it's \"q\".xml"), arguments);
    }
}

// The program gets the extra arguments and the intermediate file as single arguments, also
// with blanks and quotes in the path; it writes the target, and the intermediate file is gone.
TEST_F(CustomExporterTest, ExportRunsTheProgramWithAnArgumentVector)
{
    fs::copy_file(kRecorder, m_definitions / "recorder.sh");
    DefineRecorder("tstm", "--ext tstm \"two words\" plain", "recorder.sh");
    const fs::path folder = m_dir / "dir with blanks" / "it's \"q\"";
    fs::create_directories(folder);
    const std::string target = (folder / "tree.tstm").string();

    ASSERT_TRUE(ExportTo(target)) << App().AllText();
    const std::vector<std::string> arguments = {"--ext", "tstm", "two words", "plain", (folder / "tree.xml").string()};
    EXPECT_EQ(Lines((folder / "tree.args").string()), arguments);
    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFile(target));
    EXPECT_EQ(xml.GetElementName(), "SylvaformRaw");
    EXPECT_FALSE(fs::exists(folder / "tree.xml"));
    EXPECT_TRUE(App().Messages().empty()) << App().AllText();

    // Without a "." the intermediate file is the path + ".xml".
    ASSERT_TRUE(FindExporter("x.tstm") != nullptr);
    CTreeGeometry geometry(nullptr, SExportSettings());
    ASSERT_TRUE(FindExporter("x.tstm")->Export(&geometry, (m_dir / "bare").string()));
    EXPECT_TRUE(fs::exists(m_dir / "bare.tstm"));
    EXPECT_FALSE(fs::exists(m_dir / "bare.xml"));
}

// A missing program, a non-zero exit code and a crash fail the export with a clear line and
// remove the intermediate file; an existing <base>.xml is never overwritten: the export is
// refused before anything runs. In batch mode the lines are errors.
TEST_F(CustomExporterTest, FailuresAreReportedAndCleanedUp)
{
    struct SCase
    {
        const char* extension;
        std::string executable;
        const char* extra;
        bool batch;
        const char* start;  // the message line begins and ends with these
        const char* end;
    } cases[] = {
        {"tsf1", "no_such_program_here", "", false,
         "<warning>The custom exporter application could not be started. (\"no_such_program_here\": ", ")\n"},
        {"tsf2", kRecorder, "--exit 3", false,
         "<warning>There may have been a problem with the custom exporter application. (\"", " ended with exit code 3.)\n"},
        {"tsf3", kRecorder, "--crash", true,
         "<error>There may have been a problem with the custom exporter application. (\"", " crashed.)\n"},
    };
    for (const SCase& c : cases)
    {
        App().Reset();
        App().m_bBatchMode = c.batch;
        DefineRecorder(c.extension, c.extra, c.executable);
        const std::string target = PathOf(std::string("tree.") + c.extension);
        EXPECT_FALSE(ExportTo(target)) << c.extension;
        const std::vector<std::string> messages = App().Messages();
        ASSERT_EQ(messages.size(), 1u) << App().AllText();
        const std::string& line = messages[0];
        const std::string end = c.end;
        EXPECT_EQ(line.rfind(c.start, 0), 0u) << line;
        EXPECT_TRUE(line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0) << line;
        EXPECT_FALSE(fs::exists(PathOf("tree.xml"))) << c.extension;
        std::error_code ec;
        fs::remove(PathOf("tree.args"), ec);
        fs::remove(target, ec);
    }
    App().m_bBatchMode = false;

    App().Reset();
    DefineRecorder("tsf4", "");
    WriteFileBytes(PathOf("tree.xml"), "the user's own file\n");
    EXPECT_FALSE(ExportTo(PathOf("tree.tsf4")));
    EXPECT_EQ(ReadFileBytes(PathOf("tree.xml")), "the user's own file\n");
    EXPECT_FALSE(fs::exists(PathOf("tree.args"))) << "the program must not run";
    EXPECT_NE(App().AllText().find("exists already"), std::string::npos) << App().AllText();
}

// While the program runs events are pumped and the cancel flag polled: a Cancel stops the
// program at once, fails the export and removes the intermediate file.
TEST_F(CustomExporterTest, CancelStopsTheProgram)
{
    DefineRecorder("tstc", "--sleep 60");
    const std::string args = PathOf("tree.args");
    CExportManager& manager = *CExportManager::GetInstance();
    manager.SetPollHook([&] {
        if (fs::exists(args))
            manager.Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ExportTo(PathOf("tree.tstc")));
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(dSeconds, 20.0);
    EXPECT_TRUE(fs::exists(args)) << "the program ran";
    EXPECT_FALSE(fs::exists(PathOf("tree.xml")));
    EXPECT_FALSE(fs::exists(PathOf("tree.tstc")));
    EXPECT_TRUE(App().Messages().empty()) << App().AllText();
}
