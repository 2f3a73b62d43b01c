/*
 * Drives LumXMLStreamWriter against real files and compares the bytes on disk, or has xmllint and
 * LumMasterXMLInterface read them back. Open starts a file, Begin/End and Write calls stream into
 * it, and CloseAll or the destructor ends open elements and puts the result at the target path.
 * Until then the target keeps its previous state, so the failure and discard tests compare old
 * bytes and count the files in the test folder. Escaping and number formatting are checked through
 * the same writer calls, including under a locale with a decimal comma.
 */
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumXMLStreamWriter.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

class XMLStreamWriterTest : public SylvaFileTest
{
protected:
    // A result of 1 after a run means the target is alone in the folder, so no temporary file was
    // left beside it.
    size_t FileCount() const { return Listing().size(); }
};

// One run of the writer: m_write receives a writer that is already open and may leave elements
// open, since the test ends them by destroying the writer before it reads the file.
struct SLayoutCase
{
    const char* m_pszLabel;
    const char* m_pszComment;
    bool m_bNoDeclaration;
    std::function<void(LumXMLStreamWriter&)> m_write;
    const char* m_pszExpected;
};

// The expected strings fix every tab and newline. An empty comment gives no comment line, and
// "--", which XML forbids inside a comment, is split: "a -- b" becomes "a - - b".
const SLayoutCase kLayoutCases[] = {
    {"materials file", "exported <by> Sylvaform & co", false,
     [](LumXMLStreamWriter& w) {
         w.BeginElement("Materials");
         w.WriteAttributeInt("Count", 1);
         w.WriteElement("Material", "bark & moss");
         w.EndElement();
     },
     "<?xml version=\"1.0\"?>\n<!-- exported &lt;by&gt; Sylvaform &amp; co -->\n"
     "<Materials Count=\"1\">\n\t<Material>bark &amp; moss</Material>\n</Materials>\n"},
    {"no declaration, no comment", "", true,
     [](LumXMLStreamWriter& w) {
         w.BeginElement("Mesh");
         w.EndElement();
     },
     "<Mesh />\n"},
    {"nesting and attributes", "", true,
     [](LumXMLStreamWriter& w) {
         w.BeginElement("Objects");
         w.BeginElement("Object");
         w.WriteAttributeString("Name", "say \"hi\" 'now' <&>");
         w.WriteAttributeFloat("Scale", 0.1f);
         // Floats are written with six significant digits, so 1234567 comes out as 1.23457e+06 and
         // 0.1f as plain 0.1.
         w.WriteAttributeFloat("Big", 1234567.0f);
         w.WriteAttributeInt("Index", -12);
         w.BeginElement("Vertices");
         w.WriteAttributeInt("Count", 0);
         w.EndElement();
         // Empty text still gives a start and an end tag, <Empty></Empty>, while an element begun
         // and ended with nothing inside collapses to <Vertices Count="0" />.
         w.WriteElement("Empty", "");
         w.EndElement();
         w.BeginElement("Object");
         w.EndElement();
         w.EndElement();
     },
     "<Objects>\n"
     "\t<Object Name=\"say &quot;hi&quot; &apos;now&apos; &lt;&amp;&gt;\" Scale=\"0.1\" Big=\"1.23457e+06\" "
     "Index=\"-12\">\n"
     "\t\t<Vertices Count=\"0\" />\n"
     "\t\t<Empty></Empty>\n"
     "\t</Object>\n"
     "\t<Object />\n"
     "</Objects>\n"},
    {"unbalanced ends and open elements at close", "a -- b", false,
     [](LumXMLStreamWriter& w) {
         w.EndElement();  // nothing open: nothing written
         w.BeginElement("A");
         w.BeginElement("B");
         // Text suppresses the line break after it, but the next child is still indented, so two
         // tabs and <C /> follow "t" on the same line.
         w.WriteText("t");
         w.BeginElement("C");
     },
     "<?xml version=\"1.0\"?>\n<!-- a - - b -->\n<A>\n\t<B>t\t\t<C />\n\t</B>\n</A>\n"},
};

TEST_F(XMLStreamWriterTest, LayoutOfElementsAttributesAndText)
{
    for (const SLayoutCase& c : kLayoutCases)
    {
        // All cases share one path, so each case after the first also replaces an existing file.
        const std::string path = PathOf("out.xml");
        {
            LumXMLStreamWriter writer;
            ASSERT_TRUE(writer.Open(path, c.m_pszComment, c.m_bNoDeclaration)) << writer.GetLastError();
            c.m_write(writer);
        }  // the destructor ends what is open and puts the file in place
        EXPECT_EQ(ReadFileBytes(path), c.m_pszExpected) << c.m_pszLabel;
    }
}

// What XML 1.0 does not allow is dropped (control bytes, broken UTF-8, surrogates, U+FFFE and
// U+FFFF), so a name from an untrusted file never makes the written file unreadable.
TEST_F(XMLStreamWriterTest, EscapingDropsWhatXmlForbids)
{
    // The texts are std::string because one holds a zero byte and needs its explicit length of 8.
    // Literals are split after some hex escapes because a following "b" would be read as another
    // hex digit.
    const struct
    {
        const char* m_pszLabel;
        std::string m_sText;
        std::string m_sEscaped;
    } cases[] = {
        {"entities and UTF-8", "a&b<c>d'e\"f\xc3\xbc", "a&amp;b&lt;c&gt;d&apos;e&quot;f\xc3\xbc"},
        {"tab, line feed, return kept", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"control bytes", std::string("a\x01" "b\x1f" "c\0d\x0b", 8), "abcd"},
        {"lone continuation and lead bytes", "x\x80y\xc3z\xff", "xyz"},
        {"overlong slash", "a\xc0\xaf" "b", "ab"},
        {"surrogate", "a\xed\xa0\x80" "b", "ab"},
        {"U+FFFE and U+FFFF", "a\xef\xbf\xbe\xef\xbf\xbf" "b", "ab"},
        {"four-byte character kept", "\xf0\x9f\x8c\xb3", "\xf0\x9f\x8c\xb3"},
        {"truncated at the end", "tree\xe2\x82", "tree"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XmlEscape(c.m_sText), c.m_sEscaped) << c.m_pszLabel;

    const std::string path = PathOf("names.xml");
    {
        LumXMLStreamWriter writer;
        ASSERT_TRUE(writer.Open(path, "", false));
        writer.BeginElement("Object");
        // XML rejects a repeated attribute name in one element, so the counter makes them Name0,
        // Name1 and so on.
        int nAttribute = 0;
        for (const auto& c : cases)
            writer.WriteAttributeString("Name" + std::to_string(nAttribute++), c.m_sText);
        // Picks the control-byte and stray-byte cases by index, so reordering the table changes
        // what is tested as element text.
        writer.WriteText(cases[2].m_sText + cases[3].m_sText);
    }
    EXPECT_EQ(RunTool({"xmllint", "--noout", path}), 0) << ReadFileBytes(path);
}

// Discard drops the file in progress: the target keeps its earlier bytes, no temporary file
// stays, and the writer is closed.
TEST_F(XMLStreamWriterTest, DiscardKeepsTheEarlierFile)
{
    const std::string path = PathOf("export.xml");
    WriteFileBytes(path, "earlier\n");
    LumXMLStreamWriter writer;
    ASSERT_TRUE(writer.Open(path, "comment", false));
    writer.BeginElement("A");
    writer.WriteElement("B", "text");
    writer.Discard();
    EXPECT_FALSE(writer.IsOpen());
    // With nothing open, CloseAll reports false rather than success.
    EXPECT_FALSE(writer.CloseAll());
    EXPECT_EQ(ReadFileBytes(path), "earlier\n");
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(XMLStreamWriterTest, LargeFileIsWellFormedAndReadsBack)
{
    const std::string path = PathOf("mesh.xml");
    LumXMLStreamWriter writer;
    ASSERT_TRUE(writer.Open(path, "raw mesh -- test", false));
    writer.BeginElement("Model");
    for (int i = 0; i < 2000; ++i)
    {
        writer.BeginElement("Vertex");
        // Multiples of a quarter are exact in binary, and the largest, 499.75, fits in six digits,
        // so the value read back can be compared with exact equality.
        writer.WriteAttributeFloat("X", i * 0.25f);
        writer.WriteAttributeString("Tag", "v<" + std::to_string(i) + ">");
        writer.WriteElement("Index", std::to_string(i));
        writer.EndElement();
    }
    EXPECT_FALSE(fs::exists(path)) << "the target appears only when the file is complete";
    EXPECT_TRUE(writer.CloseAll()) << writer.GetLastError();
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(writer.CloseAll());
    writer.BeginElement("Ignored");  // closed: nothing happens

    EXPECT_EQ(RunTool({"xmllint", "--noout", path}), 0);

    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFile(path)) << xml.GetLastError();
    ASSERT_TRUE(xml.GoToChild("Vertex"));
    // GoToChild stands on vertex 0, so 1999 steps reach the last of the 2000.
    for (int i = 0; i < 1999; ++i)
        ASSERT_TRUE(xml.GoToNextSibling());
    EXPECT_EQ(xml.ReadAttributeFloat("X", 0.0f), 1999 * 0.25f);
    EXPECT_EQ(xml.ReadAttributeString("Tag", ""), "v<1999>");
    EXPECT_EQ(xml.ReadChildInt("Index", 0), 1999);
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(XMLStreamWriterTest, FailuresLeaveThePreviousFile)
{
    LumXMLStreamWriter writer;
    EXPECT_FALSE(writer.Open(PathOf("missing/folder.xml"), "", false));
    EXPECT_NE(writer.GetLastError(), "");
    EXPECT_FALSE(writer.IsOpen());
    // Writing after a failed Open must be harmless, and the same writer must still open another
    // file afterwards.
    writer.WriteElement("A", "b");
    EXPECT_FALSE(writer.CloseAll());

    const std::string path = PathOf("export.xml");
    ASSERT_TRUE(writer.Open(path, "", true));
    writer.WriteElement("Old", "file");
    ASSERT_TRUE(writer.CloseAll());
    const std::string before = ReadFileBytes(path);

    // A full disk, as the file-size limit shows it (this process only).
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond the limit returns an error instead of ending the
    // process.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit saved = limit;
    // Lowers the soft limit and keeps the hard one, so the saved value can be restored without
    // privileges.
    limit.rlim_cur = 32 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    ASSERT_TRUE(writer.Open(path, "", false));
    writer.BeginElement("Big");
    // Each element takes at least 18 bytes, so the output passes 360,000 bytes, far beyond the 32
    // KiB limit.
    for (int i = 0; i < 20000; ++i)
        writer.WriteElement("Value", std::to_string(i));
    const bool bClosed = writer.CloseAll();
    // Restored before the checks, so later output of this process is not cut short; the result of
    // CloseAll was kept for them.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_FALSE(bClosed);
    EXPECT_NE(writer.GetLastError().find("write error"), std::string::npos) << writer.GetLastError();
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(FileCount(), 1u) << "a temporary file was left";
}

TEST_F(XMLStreamWriterTest, NumbersUseAPointUnderACommaLocale)
{
    // This test runs in its own process; the locale is the test's own.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (tools/setup.sh generates it)";
    const std::string path = PathOf("de.xml");
    {
        LumXMLStreamWriter writer;
        ASSERT_TRUE(writer.Open(path, "", true));
        writer.BeginElement("V");
        writer.WriteAttributeFloat("X", 2.5f);
        // Covers the exponent form as well, which must also keep its point.
        writer.WriteAttributeFloat("Y", -1.5e-6f);
        writer.EndElement();
    }
    // The writer has already been destroyed, so the whole file was written and finished under the
    // comma locale.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(ReadFileBytes(path), "<V X=\"2.5\" Y=\"-1.5e-06\" />\n");
}

} // namespace
