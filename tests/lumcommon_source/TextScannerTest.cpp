/*
 * Checks how LumTextScanner cuts files into lines and words by writing small inputs to disk and
 * reading them back through the scanner. Each test opens a path, fetches a line with ReadLine,
 * then takes words with NextWord until it returns null, which ends that line and not the file.
 * Warnings don't come back through those calls: they gather in the App() message list, so tests
 * compare that list after reading.
 */
#include <cstdlib>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lumcommon_source/LumTextScanner.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

class TextScannerTest : public SylvaFileTest
{
protected:
    // The running number gives names such as in0.txt and in1.txt, so a later call doesn't
    // overwrite a file that a scanner may still have open.
    std::string Write(const std::string& bytes)
    {
        const std::string path = PathOf("in" + std::to_string(m_nFiles++) + ".txt");
        WriteFileBytes(path, bytes);
        return path;
    }

    // GoogleTest builds a new fixture object for each test, so the count starts at 0 in each.
    int m_nFiles = 0;
};

// Every line's words, each line closed by "|" (the null that ends it).
std::string Words(LumTextScanner& scanner)
{
    std::string out;
    while (scanner.ReadLine() != nullptr)
    {
        // Stops at the 10001st word of a line. The "<no end>" mark then fails the comparison,
        // where a scanner that never returned null would hang the test.
        int nGuard = 0;
        while (const char* pszWord = scanner.NextWord(false))
        {
            out += "[" + std::string(pszWord) + "]";
            if (++nGuard > 10000)
                return out + "<no end>";
        }
        out += "|";
    }
    return out;
}

struct SWordCase
{
    const char* m_pszLabel;
    // A std::string and not a char pointer, because one case holds a zero byte and needs its
    // length kept.
    std::string m_text;
    bool m_bBlanks;
    bool m_bQuotes;
    const char* m_pszWords;
};

// A blank after a comma belongs to the same separator, but a second comma encloses an empty word:
// "1, 2,,3" gives 1, 2, an empty word and 3. The zero-byte case passes the length 4, since a
// string built from the pointer alone would end after "a".
const SWordCase kWordCases[] = {
    {"comma, blank, two commas", "1, 2,,3\n", true, false, "[1][2][][3]|"},
    {"line begins with a comma", ",a,b\n", true, false, "[][a][b]|"},
    {"blanks only", "   \n", true, false, "[]|"},
    {"blank inside a word when blanks do not separate", "a b\n", false, false, "[a b]|"},
    {"tabs always separate", "a\tb \t c\n", false, false, "[a][b ][ c]|"},
    {"trailing comma gives an empty word", "x,\n", true, false, "[x][]|"},
    {"obj lines; an empty line gives one empty word", "v 1.0 -2.5 3\nf 1/2 2/3 3/4\n\n", true, false, "[v][1.0][-2.5][3]|[f][1/2][2/3][3/4]|[]|"},
    {"quoted string keeps blanks", "name \"Oak tree\" 5\n", true, true, "[name][Oak tree][5]|"},
    {"quotes are plain text when off", "name \"Oak tree\"\n", true, false, "[name][\"Oak][tree\"]|"},
    {"empty quoted string", "\"\",x\n", true, true, "[][x]|"},
    {"last line without line feed", "a b\nc d", true, false, "[a][b]|[c][d]|"},
    {"zero byte ends a line", std::string("a\0b\n", 4), true, false, "[a]|[b]|"},
    {"CR LF as LF", "1, 2,,3\r\nv 1 2\r\n\"q r\"\r\n", true, true, "[1][2][][3]|[v][1][2]|[q r]|"},
};

TEST_F(TextScannerTest, WordsOfLines)
{
    for (const SWordCase& c : kWordCases)
    {
        // A new scanner for each case keeps options and read position from carrying over.
        LumTextScanner scanner;
        scanner.SetOption1(true);
        scanner.SetOption2(c.m_bBlanks);
        scanner.SetOption3(c.m_bQuotes);
        ASSERT_TRUE(scanner.Open(Write(c.m_text).c_str())) << c.m_pszLabel;
        EXPECT_EQ(Words(scanner), c.m_pszWords) << c.m_pszLabel;
        EXPECT_TRUE(scanner.Close());
    }
    // Checked once after the loop: no case, not even the last line without a line feed, may leave
    // a message.
    EXPECT_TRUE(App().Messages().empty()) << App().AllText();
}

TEST_F(TextScannerTest, LongWordsAreCutWithAWarning)
{
    // With the limit of 1024, 1500 letters come back as 1024 and then 476, so the excess becomes
    // the next word and isn't dropped.
    const std::string longWord(1500, 'w');
    const std::string exact(1024, 'e');
    LumTextScanner scanner;
    scanner.SetOption2(true);
    scanner.SetOption3(true);
    ASSERT_TRUE(scanner.Open(Write(longWord + " " + exact + "\n\"open quote here\n").c_str()));
    ASSERT_NE(scanner.ReadLine(), nullptr);
    EXPECT_EQ(std::string(scanner.NextWord(false)), std::string(1024, 'w'));
    EXPECT_EQ(std::string(scanner.NextWord(false)), std::string(476, 'w'));
    EXPECT_EQ(std::string(scanner.NextWord(false)), exact);
    EXPECT_EQ(scanner.NextWord(false), nullptr);
    ASSERT_NE(scanner.ReadLine(), nullptr);
    EXPECT_EQ(std::string(scanner.NextWord(false)), "open quote here");
    EXPECT_EQ(scanner.NextWord(false), nullptr);
    EXPECT_EQ(scanner.ReadLine(), nullptr);
    // The first size warning belongs to the 1500-letter word, the second to the word of exactly
    // 1024, which is returned whole but still reaches the limit. The 476-letter rest adds none.
    // Line numbers in messages count from 1.
    EXPECT_EQ(App().Messages(), (std::vector<std::string>{
                                    "<warning> Max word size of 1024 reached\n",
                                    "<warning> Max word size of 1024 reached\n",
                                    "<warning> string \"open quote here\" on line 2 missing closing double quotes\n",
                                }));
}

TEST_F(TextScannerTest, LongLinesGrowTheBufferAndNothingIsLost)
{
    // 3000 words over one line of about 17 kB, read through many 4 kB blocks.
    std::string line;
    // Commas follow multiples of three: "0,1 2 3,4 5 ". The last number, 2999, is followed by a
    // blank, so no word comes after it. With 3001 numbers the line would end in "3000," and the
    // trailing comma would add an empty word, failing the null check after the loop.
    for (int i = 0; i < 3000; ++i)
        line += std::to_string(i) + (i % 3 == 0 ? "," : " ");
    LumTextScanner scanner;
    scanner.SetOption2(true);
    ASSERT_TRUE(scanner.Open(Write(line + "\nlast\n").c_str()));
    const char* pszLine = scanner.ReadLine();
    ASSERT_NE(pszLine, nullptr);
    // ReadLine hands back the line with its line feed, though words never contain it.
    EXPECT_EQ(std::string(pszLine), line + "\n");
    for (int i = 0; i < 3000; ++i)
    {
        const char* pszWord = scanner.NextWord(false);
        ASSERT_NE(pszWord, nullptr) << i;
        ASSERT_EQ(std::string(pszWord), std::to_string(i));
    }
    EXPECT_EQ(scanner.NextWord(false), nullptr);
    EXPECT_EQ(std::string(scanner.ReadLine()), "last\n");
    EXPECT_EQ(scanner.GetLineNumber(), 2);
}

TEST_F(TextScannerTest, OpenCloseAndEmptyFiles)
{
    LumTextScanner scanner;
    // Before a successful Open, reading gives null, and the refused opens below leave nothing for
    // Close to close, hence its false.
    EXPECT_EQ(scanner.ReadLine(), nullptr);
    EXPECT_EQ(scanner.NextWord(false), nullptr);
    EXPECT_FALSE(scanner.Open(nullptr));
    EXPECT_FALSE(scanner.Open(""));
    EXPECT_FALSE(scanner.Open((m_dir / "missing.txt").c_str()));
    EXPECT_FALSE(scanner.Close());

    // An empty file does open; it just has no first line.
    ASSERT_TRUE(scanner.Open(Write("").c_str()));
    EXPECT_EQ(scanner.ReadLine(), nullptr);
    ASSERT_TRUE(scanner.Open(Write("one two\n").c_str()));  // reopening closes the first file
    ASSERT_NE(scanner.ReadLine(), nullptr);
    // Option 2 isn't set here, so the blank doesn't separate and both words come back as one.
    EXPECT_EQ(std::string(scanner.NextWord(false)), "one two");
    EXPECT_TRUE(scanner.Close());
    EXPECT_EQ(scanner.ReadLine(), nullptr);
}

// Only regular files open: a FIFO would block the open until a writer came (and then feed the
// reader without end), a folder reads nothing.
TEST_F(TextScannerTest, OnlyRegularFilesOpen)
{
    // Both paths end in .obj, so a check of the name alone would let them through. Mode 0600 lets
    // the owner read the FIFO, so permissions don't explain the refusal either.
    const std::string fifo = (m_dir / "mesh.obj").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(m_dir / "folder.obj");
    LumTextScanner scanner;
    for (const std::string& path : {fifo, (m_dir / "folder.obj").string()})
    {
        EXPECT_FALSE(scanner.Open(path.c_str())) << path;
        EXPECT_EQ(scanner.ReadLine(), nullptr);
    }
}

TEST_F(TextScannerTest, HugeLineIsSplitNotUnbounded)
{
    const std::string path = (m_dir / "huge.txt").string();
    {
        // The inner scope closes the stream, so the data is flushed before the scanner opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        const std::string block(1 << 20, 'x');
        // Writes kMaxLine plus 1 MiB of letters, provided kMaxLine is a whole number of MiB; the
        // length expected for the second piece depends on that.
        for (size_t i = 0; i < (LumTextScanner::kMaxLine >> 20) + 1; ++i)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        out << "\nend\n";
    }
    LumTextScanner scanner;
    ASSERT_TRUE(scanner.Open(path.c_str()));
    const char* pszFirst = scanner.ReadLine();
    ASSERT_NE(pszFirst, nullptr);
    // The first piece has kMaxLine - 1 letters, leaving 1 MiB + 1 letters and the line feed,
    // 1048578 bytes, for the next ReadLine.
    EXPECT_EQ(std::strlen(pszFirst), LumTextScanner::kMaxLine - 1);
    const char* pszRest = scanner.ReadLine();
    ASSERT_NE(pszRest, nullptr);
    EXPECT_EQ(std::strlen(pszRest), (size_t(1) << 20) + 1 + 1);  // the rest and its line feed
    // Reading goes on at the true next line after a split.
    EXPECT_EQ(std::string(scanner.ReadLine()), "end\n");
    EXPECT_NE(App().AllText().find("split"), std::string::npos);
}

} // namespace
