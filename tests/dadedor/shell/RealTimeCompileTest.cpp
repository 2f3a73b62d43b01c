// The real-time compiler's job file, the copying of its results and the removal of its job
// folder, without the window.
#include <map>

#include <QtCore/QXmlStreamReader>

#include "dadedor/shell/RealTimeCompile.h"
#include "tests/support/TestFiles.h"

namespace {

using RealTimeCompileTest = SylvaFileTest;

// "parent/Name" -> Value of every Property of the job, and the Name attributes of the atlas
// and the tree.
std::map<std::string, std::string> ReadJob(const std::string& xml)
{
    std::map<std::string, std::string> values;
    QXmlStreamReader reader(QString::fromStdString(xml));
    // Names of the elements open at the reader's position, outermost first. Each start pushes and
    // each end pops, so the back is the innermost open element.
    std::vector<std::string> stack;
    while (!reader.atEnd())
    {
        reader.readNext();
        if (reader.isStartElement())
        {
            const std::string name = reader.name().toString().toStdString();
            // The element's own name is pushed only after this lookup, so the back is still the
            // parent: a Property inside General is stored as "General/" plus its Name attribute. A
            // Property therefore needs an enclosing element, and a repeated key keeps the last
            // value.
            if (name == "Property")
                values[stack.back() + "/" + reader.attributes().value("Name").toString().toStdString()] =
                    reader.attributes().value("Value").toString().toStdString();
            else if (name == "Atlas" || name == "Tree")
                values[name] = reader.attributes().value("Name").toString().toStdString();
            stack.push_back(name);
        }
        else if (reader.isEndElement())
        {
            stack.pop_back();
        }
    }
    // The loop also ends when the reader meets malformed XML, so this check tells a full read from
    // one that stopped early.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return values;
}

TEST_F(RealTimeCompileTest, JobNamesAndBillboardRules)
{
    // The first row separates the two name rules: from "big.oak.vpm" the tree keeps "big.oak",
    // losing only the last extension, while the atlas is cut at the first dot to "big_Atlas". The
    // second expects backslashes to become slashes, and the third carries characters that XML must
    // escape.
    struct SCase
    {
        const char* model;
        bool billboards, horizontal;
        int atlasSize;
        const char* atlas;
        const char* tree;
        const char* treeFile;
    } cases[] = {
        {"C:/trees/big.oak.vpm", true, false, 2, "big_Atlas", "big.oak", "*C:/trees/big.oak.vpm"},
        {"C:\\trees\\elm.vpm", false, true, 4, "elm_Atlas", "elm", "*C:/trees/elm.vpm"},
        {"/m/a&b \"c\"/<x>.vpm", false, false, 0, "<x>_Atlas", "<x>", "*/m/a&b \"c\"/<x>.vpm"},
    };
    for (const SCase& c : cases)
    {
        const SCompileJob job = MakeCompileJob(c.model, "/tmp/{job}/", c.billboards, c.horizontal, c.atlasSize);
        EXPECT_EQ(job.m_sAtlasName, c.atlas) << c.model;
        EXPECT_EQ(job.m_sTreeName, c.tree) << c.model;
        const std::string xml = CompileJobXml(job);
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the job begins with exactly this text.
        EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><SylvaformCompiler VersionMajor=\"6\" "
                            "VersionMinor=\"3\"><General><Property Name=\"General:Output directory\"",
                            0),
                  0u)
            << xml;
        EXPECT_EQ(xml.find('\n'), std::string::npos);
        EXPECT_EQ(xml.find("> <"), std::string::npos);

        // The reader undoes the escaping, so the values compare with the plain paths. Indexing a
        // missing key gives an empty string and fails the comparison; absence itself is tested
        // with count, which inserts nothing.
        std::map<std::string, std::string> values = ReadJob(xml);
        EXPECT_EQ(values["General/General:Output directory"], "*/tmp/{job}/");
        EXPECT_EQ(values["Textures/Default:File type"], "9");
        EXPECT_EQ(values["Compile/Shader Compilation:Material merging"], "6");
        EXPECT_EQ(values["Compile/Effects:Enable wind"], "true");
        EXPECT_EQ(values["Atlas"], c.atlas);
        EXPECT_EQ(values["Atlas/Layout:Billboards:Atlas size"], std::to_string(c.atlasSize));
        EXPECT_EQ(values["Tree"], c.tree);
        EXPECT_EQ(values["Tree/Tree:Filename"], c.treeFile);
        EXPECT_EQ(values["Tree/Billboards:Number"], c.billboards ? "8" : "0");
        // The horizontal billboard is asked for even when no billboards are made.
        EXPECT_EQ(values.count("Tree/Billboards:Horizontal:Include"), c.horizontal ? 1u : 0u) << c.model;
        EXPECT_EQ(values.count("Tree/Billboards:Horizontal:Height"), c.horizontal ? 1u : 0u);

        // The outside checker agrees that the escaped job is well formed.
        WriteFileBytes(PathOf("temp.vcs"), xml);
        EXPECT_EQ(RunTool({"xmllint", "--noout", PathOf("temp.vcs")}), 0) << xml;
    }
}

TEST_F(RealTimeCompileTest, ResultsReplaceEarlierOnesAndAFailedCopyKeepsThem)
{
    // The atlas folder matches the name derived from big.vpm. The subfolder and the text file must
    // stay out of the results, and b.vrt is written first so that the expected order does not
    // simply follow creation.
    std::filesystem::create_directories(PathOf("job/big_Atlas/sub"));
    std::filesystem::create_directories(PathOf("model"));
    WriteFileBytes(PathOf("job/big_Atlas/b.vrt"), "compiled");
    WriteFileBytes(PathOf("job/big_Atlas/a.tga"), std::string(4096, 'x'));
    WriteFileBytes(PathOf("job/big_Atlas/notes.txt"), "not a result");
    WriteFileBytes(PathOf("model/a.tga"), "earlier atlas");
    const SCompileJob job = MakeCompileJob(PathOf("model/big.vpm"), PathOf("job/"), false, false, 4);
    const std::vector<QString> results = CompileResults(job);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].endsWith(QStringLiteral("/a.tga")));
    EXPECT_TRUE(results[1].endsWith(QStringLiteral("/b.vrt")));

    const QString folder = QString::fromStdString(PathOf("model/"));
    std::string error;
    // A full disk (a file-size limit, which holds for every user) stops the copy of the atlas.
    {
        // The 4096-byte atlas cannot fit under 1024 bytes, so the copy breaks off midway. The
        // limit lasts for this block only, which lets the same copy succeed below.
        SylvaFileSizeLimit limit(1024);
        const bool bCopied = CopyCompileResult(results[0], folder, error);
        EXPECT_FALSE(bCopied);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(ReadFileBytes(PathOf("model/a.tga")), "earlier atlas");
    }
    for (const QString& result : results)
        EXPECT_TRUE(CopyCompileResult(result, folder, error)) << error;
    EXPECT_EQ(ReadFileBytes(PathOf("model/a.tga")), std::string(4096, 'x'));
    EXPECT_EQ(ReadFileBytes(PathOf("model/b.vrt")), "compiled");
    // Counts the entries of the test folder, so a leftover beside the two folders would show up;
    // the next check looks for a partial file within the model folder.
    EXPECT_EQ(Listing().size(), 2u);  // job, model
    EXPECT_FALSE(std::filesystem::exists(PathOf("model/a.tga.part~")));
    // A target folder that does not exist must be reported as a failure.
    EXPECT_FALSE(CopyCompileResult(results[1], QString::fromStdString(PathOf("gone/")), error));
}

TEST_F(RealTimeCompileTest, RemovalDeletesLinksNotWhatTheyPointTo)
{
    std::filesystem::create_directories(PathOf("job/deep/deeper"));
    std::filesystem::create_directories(PathOf("outside"));
    WriteFileBytes(PathOf("outside/keep.txt"), "keep");
    WriteFileBytes(PathOf("job/.hidden"), "x");
    WriteFileBytes(PathOf("job/deep/deeper/f.tga"), "x");
    // Following this link while deleting would empty the outside folder, so the link itself has to
    // be removed.
    std::filesystem::create_directory_symlink(PathOf("outside"), PathOf("job/deep/link"));
    std::filesystem::create_symlink(PathOf("outside/keep.txt"), PathOf("job/file-link"));
    // An existence test follows links and reports false for this one, yet the entry still keeps
    // its folder from being removed.
    std::filesystem::create_symlink(PathOf("nowhere"), PathOf("job/dangling"));

    RemoveFolderRecursively(QString::fromStdString(PathOf("job")));
    // A folder can go only once it is empty, so this one check also covers the hidden file, the
    // nested folders and all three links.
    EXPECT_FALSE(std::filesystem::exists(PathOf("job")));
    EXPECT_EQ(ReadFileBytes(PathOf("outside/keep.txt")), "keep");
    RemoveFolderRecursively(QString::fromStdString(PathOf("job")));  // gone: nothing happens
}

} // namespace
