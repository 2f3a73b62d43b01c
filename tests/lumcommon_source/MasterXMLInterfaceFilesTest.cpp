/*
 * Checks how XML documents travel between LumMasterXMLInterface and the disk, as plain text and
 * gzip-compressed. BuildModel fills a document and the tests save it, then read it back with a
 * fresh object, with zlib through Gunzip, or with the gzip and xmllint tools; SnapshotText turns a
 * document into bytes that can be compared. Odd and damaged inputs are written with WriteBytes and
 * WriteGzip, which bypass the class under test. A failed load must leave no document and a failed
 * save must leave the old file. Two tests change process-wide state, the locale and the file size
 * limit, and count on having the process to themselves.
 */
#include <clocale>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own empty folder, removed afterwards.
class MasterXMLInterfaceFilesTest : public SylvaFileTest
{
protected:
};

// Binary mode writes line ends and zero bytes as given. Truncation drops older content, so a loop
// can write shorter and longer texts to the same path.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Decompresses with zlib alone, so the result does not depend on the class under test. gzread
// returns 0 at the end and a negative number on an error; both end the loop and give back the text
// read so far. A file that cannot be opened gives an empty text.
std::string Gunzip(const std::string& path)
{
    gzFile file = gzopen(path.c_str(), "rb");
    std::string text;
    char buffer[4096];
    int n = 0;
    while (file != nullptr && (n = gzread(file, buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<size_t>(n));
    if (file != nullptr)
        gzclose(file);
    return text;
}

// The file is complete only after gzclose, which flushes the pending data and writes the trailer
// with checksum and length.
void WriteGzip(const std::string& path, const std::string& bytes)
{
    gzFile file = gzopen(path.c_str(), "wb");
    gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(file);
}

// Runs a Debian tool with an argument vector (no shell); its exit code, or -1.
// A model-like document: nested objects with attributes, numbers, escaped texts and byte arrays.
void BuildModel(LumMasterXMLInterface& xml, int nNodes)
{
    xml.NewDocument("Model", "Sylvaform Dadedor model");
    xml.WriteAttributeInt("Version", 6);
    for (int i = 0; i < nNodes; ++i)
    {
        // AddChild moves the cursor into the new node, so the writes below land there. Without the
        // GoToParent at the end of the round each node would nest in the one before. After the
        // loop the cursor is back on Model, where callers add more values.
        xml.AddChild("Node");
        // Holds the characters that need escaping in an attribute, so a round trip tests both the
        // writer's escapes and the reader's decoding.
        xml.WriteAttributeString("Name", "Branch <" + std::to_string(i) + "> & \"twig\"");
        xml.WriteAttributeFloat("Weight", 0.5f + i);
        // Neither 0.1 nor a third has a finite binary form, so these values read back equal only
        // if the text carries enough digits.
        xml.WriteChildFloat("Length", 0.1f * static_cast<float>(i));
        xml.WriteChildDouble("Angle", -i / 3.0);
        xml.WriteChildBool("Hidden", i % 2 == 1);
        xml.WriteChildInt("Seed", i * 7919);
        // The value contains the marker that also begins a file's tail, next to a tab and a UTF-8
        // letter. A loader that cut at the first marker it met would lose the rest of the
        // document.
        xml.WriteChildString("Note", "Eiche \xc3\xbc\tVRT 06.0.0 in a value");
        unsigned char bytes[40];
        for (int k = 0; k < 40; ++k)
            bytes[k] = static_cast<unsigned char>(i * 31 + k * 7);
        // The cast above keeps the low eight bits: byte 39 of node 1 is 31 + 273 = 304, stored as
        // 48. The read test works out the same value again.
        xml.WriteChildBinary("Positions", bytes, 40);
        xml.GoToParent();
    }
}

// Returns the compressed bytes of a snapshot, which serve for comparison and are not readable XML.
// The document passes through a second object first, so the result reflects what survives a load.
std::string SnapshotText(LumMasterXMLInterface& xml)
{
    size_t nBytes = 0;
    unsigned char* p = xml.SaveToCompressedBuffer(nBytes);
    LumMasterXMLInterface copy;
    const bool bOk = copy.LoadFromCompressedBuffer(p, nBytes);
    // The buffer belongs to the caller and was made with new[]. It is released before the early
    // return so that neither path leaks it.
    delete[] p;
    if (!bOk)
        return "<bad>";
    // Written again to a string through a second snapshot: the same bytes for equal documents.
    p = copy.SaveToCompressedBuffer(nBytes);
    std::string out(reinterpret_cast<char*>(p), nBytes);
    delete[] p;
    return out;
}

TEST_F(MasterXMLInterfaceFilesTest, GzipAndPlainFilesPassOutsideCheckersAndReadBackEqual)
{
    LumMasterXMLInterface xml;
    BuildModel(xml, 50);
    const std::string gz = PathOf("model.xml.gz");
    const std::string plain = PathOf("model.xml");
    ASSERT_TRUE(xml.SaveFile(gz, true)) << xml.GetLastError();
    ASSERT_TRUE(xml.SaveFile(plain, false)) << xml.GetLastError();
    // The exact listing also shows that saving left no temporary file behind.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"model.xml", "model.xml.gz"}));

    const std::string bytes = ReadFileBytes(gz);
    ASSERT_GE(bytes.size(), 2u);
    // The two bytes that open a gzip file are checked on their own, because gzread passes an
    // uncompressed file through unchanged and Gunzip would then give the same text.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x1F);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x8B);
    EXPECT_EQ(Gunzip(gz), ReadFileBytes(plain));
    // With position 0, rfind can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(ReadFileBytes(plain).rfind("<?xml version=\"1.0\"?>\n<!--Sylvaform Dadedor model-->\n<Model", 0), 0u);

    // gzip -t checks the stored checksum and length without writing a file, and xmllint --noout
    // parses without printing. Both report success as exit code 0.
    EXPECT_EQ(RunTool({"gzip", "-t", gz}), 0);
    EXPECT_EQ(RunTool({"xmllint", "--noout", plain}), 0);
    EXPECT_EQ(RunTool({"xmllint", "--noout", gz}), 0);

    const std::string original = SnapshotText(xml);
    for (const std::string& path : {gz, plain})
    {
        LumMasterXMLInterface back;
        ASSERT_TRUE(back.LoadFile(path)) << path << ": " << back.GetLastError();
        EXPECT_EQ(SnapshotText(back), original) << path;
        ASSERT_TRUE(back.GoToChild("Node"));
        // Moves on to node 1, whose Length of 0.1f differs from the default of 0.0f used below.
        // Node 0 has a Length of 0, which could not be told from a missing child.
        ASSERT_TRUE(back.GoToNextSibling());
        EXPECT_EQ(back.ReadAttributeString("Name", ""), "Branch <1> & \"twig\"");
        EXPECT_EQ(back.ReadChildString("Note", ""), "Eiche \xc3\xbc\tVRT 06.0.0 in a value");
        EXPECT_EQ(back.ReadChildFloat("Length", 0.0f), 0.1f);
        unsigned char positions[40];
        EXPECT_TRUE(back.ReadChildBinary("Positions", positions, 40));
        EXPECT_EQ(positions[39], static_cast<unsigned char>(31 + 39 * 7));
    }
}

TEST_F(MasterXMLInterfaceFilesTest, HandWrittenPlainFileWithWindowsLineEndsAndTailReads)
{
    LumMasterXMLInterface xml;
    const std::string path = std::string(SYLVA_TEST_DATA_DIR) + "/xml/handwritten_model.xml";
    ASSERT_TRUE(xml.LoadFile(path)) << xml.GetLastError();
    EXPECT_EQ(xml.GetTopName(), "Model");
    EXPECT_EQ(xml.ReadAttributeInt("Version", 0), 6);
    EXPECT_EQ(xml.ReadAttributeString("Title", ""), "Oak & \"friends\"");
    ASSERT_TRUE(xml.GoToChild("Node"));
    EXPECT_EQ(xml.ReadChildDouble("Length", 0.0), 12.5);
    EXPECT_EQ(xml.ReadChildInt("Segments", 0), 24);
    // The default is the opposite of the expected answer, so a missing child would fail here.
    EXPECT_FALSE(xml.ReadChildBool("Hidden", true));
    EXPECT_EQ(xml.ReadChildString("Note", ""), "Eiche \xc3\xbc <old> VRT 06.0.0 is not the tail here");
    EXPECT_EQ(xml.ReadChildString("Script", ""), "if (a < b && c > d) { }");
    unsigned char guid[16];
    ASSERT_TRUE(xml.ReadChildBinary("GUID", guid, 16));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(guid[i], i);
    ASSERT_TRUE(xml.GoToNextSibling());
    EXPECT_EQ(xml.ReadAttributeString("Kind", ""), "Branch");
    EXPECT_FALSE(xml.GoToNextSibling());

    // The same bytes gzip-compressed load to the same document.
    const std::string gz = PathOf("handwritten.xml.gz");
    WriteGzip(gz, ReadFileBytes(path));
    LumMasterXMLInterface packed;
    ASSERT_TRUE(packed.LoadFile(gz)) << packed.GetLastError();
    // By now the cursor of xml stands on the second child while that of packed is still at the
    // top. Equal snapshots therefore also require that a snapshot covers the whole document,
    // wherever the cursor is.
    EXPECT_EQ(SnapshotText(packed), SnapshotText(xml));
}

// Rows that must not load leave m_pszNote unused; for them the test asks for an error text
// instead.
struct STailCase
{
    const char* m_pszLabel;
    std::string m_text;
    bool m_bLoads;
    const char* m_pszNote;  // text of child "Note" when it loads
};

// A text of more than 2 MiB (searched in 1 MiB blocks) whose tail marker begins nBeforeEdge
// bytes before the 2 MiB edge, or that has no tail when nBeforeEdge is 0.
std::string LargeText(size_t nBeforeEdge)
{
    const std::string head = "<R><Note>big</Note><Fill>";
    const std::string end = "</Fill></R>\n";
    // Worked for nBeforeEdge 5: head has 25 bytes and end has 12, so the fill is 2097152 - 5 - 25
    // - 12 = 2097110 bytes. The marker then begins at byte 2097147, and its ten characters lie
    // half before and half after the edge. For 0 the XML ends 4 bytes before the edge.
    const size_t nFill = (size_t(2) << 20) - (nBeforeEdge == 0 ? 4 : nBeforeEdge) - head.size() - end.size();
    std::string text = head + std::string(nFill, 'a') + end;
    // The explicit length of 14 is needed because the tail holds a zero byte, at which a plain C
    // string would end.
    if (nBeforeEdge != 0)
        text += std::string("VRT 06.0.0\0\x01<\xff", 14);
    // Without a tail, 64 blanks carry the text 60 bytes past the edge. A marker appended by the
    // caller therefore lies wholly in the next block.
    return text + std::string(nBeforeEdge == 0 ? 64 : 0, ' ');
}

// The marker counts as a tail only once the root element has ended; inside a value, comment,
// attribute or CDATA section it is content. A marker before the root, or in a root that is never
// closed, cannot rescue the file and the load fails. The row with the empty root expects an empty
// note because there is no such child and the read returns its default.
const STailCase kTailCases[] = {
    {"binary tail after the root", std::string("<R><Note>x</Note></R>\nVRT 06.0.0\0\x01<\xff", 31), true, "x"},
    {"large text, tail across a block edge", LargeText(5), true, "big"},
    {"large text, tail in the last block", LargeText(0) + std::string("VRT 06.0.0\0\x01<\xff", 14), true, "big"},
    {"large text without a tail", LargeText(0), true, "big"},
    {"marker in a text value", "<R><Note>keep VRT 06.0.0 this</Note></R>VRT 06.0.0<<", true, "keep VRT 06.0.0 this"},
    {"marker in a text value, no tail", "<R><Note>a VRT 06.0.0 b</Note></R>", true, "a VRT 06.0.0 b"},
    {"marker in comment, attribute and CDATA",
     "<!-- VRT 06.0.0 --><R a='VRT 06.0.0 >'><![CDATA[VRT 06.0.0 </R>]]><Note>n</Note></R>VRT 06.0.0 <x", true, "n"},
    {"tail twice", "<R><Note>t</Note></R>VRT 06.0.0 one VRT 06.0.0 two", true, "t"},
    {"near misses, then the marker", "<R><Note>e</Note></R>VRT 06.0.1 RVR VVRT 06.0.0<\xff", true, "e"},
    {"empty root element", "<R/>VRT 06.0.0</R>", true, ""},
    {"file begins with the marker", "VRT 06.0.0<R><Note>x</Note></R>", false, ""},
    {"marker as the root's own text", "<R><Note>x</Note>VRT 06.0.0</R>", true, "x"},
    {"marker in a root that never ends", "<R><Note>x</Note>VRT 06.0.0<Note>y</Note>", false, ""},
    {"marker in text before the root", "\n VRT 06.0.0 <R/>", false, ""},
};

TEST_F(MasterXMLInterfaceFilesTest, TailIsCutOnlyAfterTheRootElement)
{
    for (const STailCase& c : kTailCases)
    {
        // Each text is loaded plain and compressed, so the search for the tail has to work on the
        // decompressed text as well.
        for (const bool bGzip : {false, true})
        {
            const std::string path = PathOf(bGzip ? "tail.xml.gz" : "tail.xml");
            if (bGzip)
                WriteGzip(path, c.m_text);
            else
                WriteBytes(path, c.m_text);
            LumMasterXMLInterface xml;
            EXPECT_EQ(xml.LoadFile(path), c.m_bLoads) << c.m_pszLabel << (bGzip ? " (gzip)" : "");
            EXPECT_EQ(xml.IsValid(), c.m_bLoads) << c.m_pszLabel;
            if (c.m_bLoads)
                EXPECT_EQ(xml.ReadChildString("Note", ""), c.m_pszNote) << c.m_pszLabel;
            else
                EXPECT_NE(xml.GetLastError(), "") << c.m_pszLabel;
        }
    }
}

TEST_F(MasterXMLInterfaceFilesTest, SameBytesUnderACommaDecimalLocale)
{
    LumMasterXMLInterface xml;
    BuildModel(xml, 20);
    xml.WriteChildDouble("Tiny", 1.5e-7);
    xml.WriteAttributeFloat("Scale", 2.75f);
    // The reference file, written before the locale changes.
    ASSERT_TRUE(xml.SaveFile(PathOf("c.xml"), false));

    // This test runs in its own process; the locale is the test's own.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (tools/setup.sh generates it)";
    // Shows that the locale really changes number formatting in this process; otherwise the equal
    // files below would prove nothing.
    char probe[16];
    std::snprintf(probe, sizeof(probe), "%g", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the locale does not use a decimal comma";

    ASSERT_TRUE(xml.SaveFile(PathOf("de.xml"), false));
    ASSERT_TRUE(xml.SaveFile(PathOf("de.xml.gz"), true));
    EXPECT_EQ(ReadFileBytes(PathOf("de.xml")), ReadFileBytes(PathOf("c.xml")));
    EXPECT_EQ(Gunzip(PathOf("de.xml.gz")), ReadFileBytes(PathOf("c.xml")));

    LumMasterXMLInterface back;
    // Reading happens while the comma locale is still active. A conversion that followed the
    // locale would stop at the point and read 2.75 as 2.
    ASSERT_TRUE(back.LoadFile(PathOf("c.xml")));
    EXPECT_EQ(back.ReadChildDouble("Tiny", 0.0), 1.5e-7);
    EXPECT_EQ(back.ReadAttributeFloat("Scale", 0.0f), 2.75f);
    ASSERT_TRUE(back.GoToChild("Node"));
    ASSERT_TRUE(back.GoToNextSibling());
    EXPECT_EQ(back.ReadChildDouble("Angle", 0.0), -1.0 / 3.0);

    // Passing nullptr only asks for the current setting. A class that switched the locale while
    // converting and did not put it back would be caught here.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8") << "the process locale was changed";
    std::setlocale(LC_ALL, "C");
}

TEST_F(MasterXMLInterfaceFilesTest, EveryTruncationOfAValidFileFailsCleanly)
{
    LumMasterXMLInterface xml;
    BuildModel(xml, 6);
    ASSERT_TRUE(xml.SaveFile(PathOf("full.xml"), false));
    ASSERT_TRUE(xml.SaveFile(PathOf("full.xml.gz"), true));
    const std::string cut = PathOf("cut.xml");
    for (const char* pszName : {"full.xml", "full.xml.gz"})
    {
        const std::string bytes = ReadFileBytes(PathOf(pszName));
        ASSERT_GT(bytes.size(), 100u);
        // The cuts run from an empty file up to one byte short of the whole.
        for (size_t n = 0; n < bytes.size(); ++n)
        {
            WriteBytes(cut, bytes.substr(0, n));
            LumMasterXMLInterface back;
            // Only the plain file's final line end may go missing without harm.
            const bool bComplete = bytes.find_first_not_of("\n", n) == std::string::npos;
            // The plain text ends in one line end, so cutting just that still loads. The last byte
            // of the gzip file is the top byte of the text length, 0 for a text this small, so no
            // cut of that file counts as complete.
            ASSERT_EQ(back.LoadFile(cut), bComplete) << pszName << " cut to " << n << " bytes";
            if (!bComplete)
            {
                ASSERT_FALSE(back.IsValid());
                ASSERT_NE(back.GetLastError(), "") << pszName << " cut to " << n;
            }
        }
    }
    // Failures are reported through the return value and GetLastError; the application must
    // receive no message for them.
    EXPECT_TRUE(App().Messages().empty());
}

TEST_F(MasterXMLInterfaceFilesTest, GzipMembersAndMisleadingSizeTrailersReadWhole)
{
    // Two gzip members: the trailer of the last one names only its own small size, so the
    // reader's first guess of the text size is far too small.
    const std::string head = "<Model><Note>" + std::string(700000, 'n') + "</Note>";
    const std::string tail = "<End>1</End></Model>";
    WriteGzip(PathOf("a.gz"), head);
    WriteGzip(PathOf("b.gz"), tail);
    // Members written one after another form a valid gzip file whose text is the joined texts. The
    // final trailer gives 20, the length of tail, while the whole text has 700040 bytes.
    WriteBytes(PathOf("two.xml.gz"), ReadFileBytes(PathOf("a.gz")) + ReadFileBytes(PathOf("b.gz")));
    EXPECT_EQ(RunTool({"gzip", "-t", PathOf("two.xml.gz")}), 0);

    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFile(PathOf("two.xml.gz"))) << xml.GetLastError();
    EXPECT_EQ(xml.ReadChildString("Note", ""), std::string(700000, 'n'));
    // This child comes from the second member, so reading it shows that loading did not stop after
    // the first.
    EXPECT_EQ(xml.ReadChildInt("End", 0), 1);

    // A trailer claiming far more than the data holds is only a guess too.
    std::string big = ReadFileBytes(PathOf("b.gz"));
    // The length in the trailer is little-endian, so this is its top byte: 20 becomes 0x7F000014,
    // about 2 GB. The compressed data itself stays intact, and only the comparison of lengths can
    // fail.
    big[big.size() - 1] = static_cast<char>(0x7F);
    WriteBytes(PathOf("claims.xml.gz"), big);
    EXPECT_FALSE(xml.LoadFile(PathOf("claims.xml.gz"))) << "the length check of gzip fails";
    EXPECT_NE(xml.GetLastError().find("corrupt"), std::string::npos) << xml.GetLastError();
}

// m_bGzip asks the test to compress the bytes before writing them; otherwise they go to disk as
// they stand.
struct SBadFileCase
{
    const char* m_pszLabel;
    std::string m_bytes;
    bool m_bGzip;
};

const SBadFileCase kBadFiles[] = {
    {"empty file", "", false},
    {"declaration only", "<?xml version=\"1.0\"?>\n", false},
    {"comment only", "<!-- nothing -->", true},
    {"blanks only", " \n\t ", false},
    {"not XML", "\x00\x01\x02 binary", false},
    {"unclosed element", "<Model><Node>", true},
    {"mismatched tags", "<Model></Node>", false},
    {"gzip header then garbage", "\x1f\x8b\x08\x00garbage that is not deflate", false},
};

TEST_F(MasterXMLInterfaceFilesTest, BadFilesGiveAnErrorAndNoDocument)
{
    for (const SBadFileCase& c : kBadFiles)
    {
        const std::string path = PathOf("bad.xml");
        if (c.m_bGzip)
            WriteGzip(path, c.m_bytes);
        else
            WriteBytes(path, c.m_bytes);
        LumMasterXMLInterface xml;
        // Gives the object a document first, so that IsValid turning false shows that a failed
        // load drops the old content.
        xml.NewDocument("Previous");
        EXPECT_FALSE(xml.LoadFile(path)) << c.m_pszLabel;
        EXPECT_FALSE(xml.IsValid()) << c.m_pszLabel;
        EXPECT_NE(xml.GetLastError(), "") << c.m_pszLabel;
    }

    LumMasterXMLInterface xml;
    EXPECT_FALSE(xml.LoadFile(PathOf("missing.xml")));
    EXPECT_NE(xml.GetLastError().find("missing.xml"), std::string::npos) << xml.GetLastError();
    // On Linux a folder can be opened for reading and fails only at the read, so checking the open
    // alone would not be enough.
    EXPECT_FALSE(xml.LoadFile(m_dir.string())) << "a folder";

    // A gzip file with a damaged body or checksum.
    BuildModel(xml, 5);
    ASSERT_TRUE(xml.SaveFile(PathOf("good.xml.gz"), true));
    const std::string good = ReadFileBytes(PathOf("good.xml.gz"));
    // The first position lies in the compressed body. The second lies in the checksum, which takes
    // up the first four of the trailer's eight bytes, from size - 8 to size - 5.
    for (const size_t nAt : {good.size() / 2, good.size() - 6})
    {
        std::string bad = good;
        // XOR with a nonzero value changes the byte whatever it was.
        bad[nAt] = static_cast<char>(bad[nAt] ^ 0x21);
        WriteBytes(PathOf("bad.xml.gz"), bad);
        EXPECT_FALSE(xml.LoadFile(PathOf("bad.xml.gz"))) << "byte " << nAt;
        EXPECT_NE(xml.GetLastError(), "");
    }

    // A gzip bomb stops at the size limit.
    WriteGzip(PathOf("big.xml.gz"), "<a>" + std::string(3 << 20, ' ') + "</a>");
    // The limit applies to the decompressed text: 3 MiB of blanks exceed 1 MiB although the file
    // itself is tiny.
    xml.SetMaxTextBytes(1 << 20);
    EXPECT_FALSE(xml.LoadFile(PathOf("big.xml.gz")));
    EXPECT_NE(xml.GetLastError().find("larger"), std::string::npos) << xml.GetLastError();
    xml.SetMaxTextBytes(LumMasterXMLInterface::kDefaultMaxTextBytes);
    // The same file loads under the default limit, so the refusal above came from the limit and
    // not from the content.
    EXPECT_TRUE(xml.LoadFile(PathOf("big.xml.gz")));
    EXPECT_TRUE(App().Messages().empty());
}

TEST_F(MasterXMLInterfaceFilesTest, FailedSaveKeepsThePreviousFile)
{
    LumMasterXMLInterface small;
    small.NewDocument("Small");
    const std::string plain = PathOf("keep.xml");
    const std::string gz = PathOf("keep.xml.gz");
    ASSERT_TRUE(small.SaveFile(plain, false));
    ASSERT_TRUE(small.SaveFile(gz, true));
    const std::string plainBefore = ReadFileBytes(plain);
    const std::string gzBefore = ReadFileBytes(gz);

    LumMasterXMLInterface big;
    BuildModel(big, 3000);  // about 1 MB of text

    // A full disk, as the file-size limit shows it (this process only).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit saved = limit;
    // Only the soft limit is lowered, so the process may raise it again afterwards. With the
    // signal ignored, a write past 64 KiB returns an error instead of ending the process.
    limit.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // Results and error texts are stored and checked only once the limit is restored. The first
    // text must be taken before the second save, which sets its own.
    const bool bPlainSaved = big.SaveFile(plain, false);
    const std::string plainError = big.GetLastError();
    const bool bGzipSaved = big.SaveFile(gz, true);
    const std::string gzipError = big.GetLastError();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_FALSE(bPlainSaved);
    EXPECT_FALSE(bGzipSaved);
    // The message has to name the file the caller asked for, not a temporary one.
    EXPECT_NE(plainError.find("write error on " + plain), std::string::npos) << plainError;
    EXPECT_NE(gzipError.find("write error on " + gz), std::string::npos) << gzipError;
    EXPECT_EQ(ReadFileBytes(plain), plainBefore);
    EXPECT_EQ(ReadFileBytes(gz), gzBefore);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"keep.xml", "keep.xml.gz"})) << "a temporary file was left";

    // Targets that cannot be written.
    WriteBytes(PathOf("plainfile"), "x");
    // plainfile is a regular file, so no path can lead through it as a folder.
    EXPECT_FALSE(big.SaveFile(PathOf("plainfile/under.xml"), false));
    EXPECT_FALSE(big.SaveFile(PathOf("no/such/folder.xml"), true));
    fs::create_directory(m_dir / "folder");
    EXPECT_FALSE(big.SaveFile(PathOf("folder"), false));
    EXPECT_NE(big.GetLastError(), "");
    EXPECT_TRUE(App().Messages().empty());
}

TEST_F(MasterXMLInterfaceFilesTest, ReplacingKeepsPermissionsAndFollowsLinks)
{
    LumMasterXMLInterface xml;
    xml.NewDocument("First");
    const std::string target = PathOf("real.xml");
    ASSERT_TRUE(xml.SaveFile(target, false));
    // A save that replaces the file with a newly created one would give it the new file's
    // permissions, unless it carries the old ones over.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(symlink("real.xml", PathOf("link.xml").c_str()), 0);

    xml.NewDocument("Second");
    // Saves through the link, so the content must land in real.xml. Renaming a new file over the
    // path as given would replace the link itself, which the next check would notice.
    ASSERT_TRUE(xml.SaveFile(PathOf("link.xml"), true)) << xml.GetLastError();
    EXPECT_TRUE(fs::is_symlink(m_dir / "link.xml"));
    struct stat st{};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // The mask leaves the permission bits and removes the file type that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    LumMasterXMLInterface back;
    // real.xml now holds gzip data in spite of its name, so the loader has to go by the content.
    ASSERT_TRUE(back.LoadFile(target));
    EXPECT_EQ(back.GetTopName(), "Second");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"link.xml", "real.xml"}));
}

} // namespace
