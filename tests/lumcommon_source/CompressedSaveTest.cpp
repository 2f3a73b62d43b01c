/*
 * Checks that a document compressed while it is being written gives the same bytes as one
 * compressed only at the save, and that the threads doing the work end again. The order is
 * NewDocument, BeginCompressedSave, the writes, then SaveFile. Writing or reading back in text
 * already passed ends the ahead mode, and the save must still give the same file. Plain text run
 * through GzipOnce is the reference for single saves, while Gunzip only helps to report where two
 * files differ. Threads are counted through /proc, so the tests need Linux.
 */
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "lumcommon_source/LumGzipWorker.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

class CompressedSaveTest : public SylvaFileTest
{
};

// Linux keeps one directory per thread of the process here, so counting entries counts all
// threads, including those the test did not start.
size_t ThreadCount()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// The thread count once it has fallen to nWanted, or after a second: a joined thread's entry
// can outlive the join for a moment.
size_t ThreadCountSettled(size_t nWanted)
{
    size_t n = ThreadCount();
    // At most 100 waits of 10 ms. The last count is returned even when it is still too high, so a
    // failing check shows the real number.
    for (int i = 0; i < 100 && n > nWanted; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = ThreadCount();
    }
    return n;
}

std::string Gunzip(const std::string& bytes)
{
    z_stream stream{};
    // 15 is the largest window, and adding 16 makes zlib expect a gzip header and trailer instead
    // of its own format.
    inflateInit2(&stream, 15 + 16);
    std::string text;
    std::vector<char> block(1 << 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    int nResult = Z_OK;
    // Runs while inflate makes progress. Truncated input ends in an error code once nothing more
    // can be read, so the loop cannot hang and the result is reported as corrupt.
    while (nResult == Z_OK)
    {
        stream.next_out = reinterpret_cast<Bytef*>(block.data());
        stream.avail_out = static_cast<uInt>(block.size());
        nResult = inflate(&stream, Z_NO_FLUSH);
        // avail_out is what was left free, so the difference is the output of this round. The last
        // round, which returns Z_STREAM_END, is appended too.
        text.append(block.data(), block.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    return nResult == Z_STREAM_END ? text : "<corrupt gzip>";
}

// Equal gzip files, or where their texts part.
::testing::AssertionResult SameGzip(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    const std::string a = Gunzip(actual);
    const std::string e = Gunzip(expected);
    size_t i = 0;
    while (i < a.size() && i < e.size() && a[i] == e[i])
        ++i;
    // Starts 80 bytes before the difference, or at 0, since the unsigned subtraction would wrap
    // for a smaller i. With i = 200 the excerpt covers bytes 120 to 279. As i never passes the end
    // of either text, substr cannot throw.
    const size_t nFrom = i < 80 ? 0 : i - 80;
    return ::testing::AssertionFailure() << "the texts part at byte " << i << " of " << e.size() << ":\n...\n"
                                         << a.substr(nFrom, 160) << "\n... expected ...\n" << e.substr(nFrom, 160);
}

// Objects with groups, properties and curves, written strictly forward as a model save does:
// enough elements for many hand-overs to the worker.
void WriteForward(LumMasterXMLInterface& xml, int nObjects)
{
    for (int i = 0; i < nObjects; ++i)
    {
        xml.GoToTop();
        // The group is made in the first round and entered again in later ones. It is still the
        // last child of the root then, so going back into it does not end the ahead mode.
        if (!xml.GoToChild("Objects"))
            xml.AddChild("Objects");
        xml.AddChild("Object");
        // Both values hold characters that XML must escape in an attribute, among them a tab and a
        // line break.
        xml.WriteAttributeString("Type", i % 3 == 0 ? "Branch & \"twig\" <b>" : "Leaf\tmesh\n'x'");
        xml.WriteChildInt("Level", i);
        xml.AddChild("Properties");
        for (int p = 0; p < 12; ++p)
        {
            xml.AddChild("Property");
            xml.WriteChildString("Name", "Size:" + std::to_string(p));
            xml.WriteChildDouble("Value", p / 7.0 + i);
            xml.GoToParent();
        }
        // The cursor is still on Properties, so Curve becomes its last child. The two GoToParent
        // calls at the end of the round climb to Properties and then to Object.
        xml.AddChild("Curve");
        xml.WriteAttributeBool("Frozen", i % 2 == 0);
        for (int c = 0; c < 4; ++c)
        {
            xml.AddChild("Point");
            xml.WriteChildFloat("X", c * 0.25f);
            xml.WriteChildFloat("Y", 1.0f / static_cast<float>(c + 1));
            xml.GoToParent();
        }
        xml.WriteChildString("Empty", "");
        xml.GoToParent();
        xml.GoToParent();
    }
    xml.GoToTop();
    // A sibling after Objects means that group is now passed, which the cases that go back into it
    // rely on. The cursor stays on Tail, so a build that continues has to call GoToTop first.
    xml.AddChild("Tail");
    xml.WriteChildBool("Done", true);
}

struct SBuildCase
{
    const char* pszName;
    std::function<void(LumMasterXMLInterface&)> build;
    bool bIntact;  // still written as text at the save
};

// The list is built once and handed out by reference, so both tests of a pair run the very same
// functions.
const std::vector<SBuildCase>& BuildCases()
{
    static const std::vector<SBuildCase> s_cases = {
        {"forward, many hand-overs", [](LumMasterXMLInterface& xml) { WriteForward(xml, 1500); }, true},
        {"forward, less than one hand-over", [](LumMasterXMLInterface& xml) { WriteForward(xml, 3); }, true},
        {"forward with bookmarks, a missing child and names met before",
         [](LumMasterXMLInterface& xml) {
             WriteForward(xml, 50);
             xml.GoToTop();
             // Asking for a name the root never had must not cost the ahead mode, and the cursor
             // has to stay on the root for the next AddChild.
             EXPECT_FALSE(xml.GoToChild("Missing"));
             EXPECT_EQ(xml.ReadChildInt("Missing", 7), 7);
             xml.AddChild("Extra");
             xml.SetBookmark();
             xml.AddChild("Inner");
             xml.WriteAttributeInt("N", 1);
             xml.GoToTop();  // the bookmark
             EXPECT_EQ(xml.GetElementName(), "Extra");
             // While the bookmark is set its element acts as the root, so there is no parent to
             // climb to. After ReturnToBookmark the same call reaches the real root, where Extra
             // is found again.
             EXPECT_FALSE(xml.GoToParent());
             xml.ReturnToBookmark();
             xml.GoToParent();
             EXPECT_TRUE(xml.GoToChild("Extra"));
             // Nothing was written after Inner, so going back into it is not going back into
             // passed text.
             EXPECT_TRUE(xml.GoToChild("Inner"));
             EXPECT_FALSE(xml.GoToFirstChild());
             EXPECT_FALSE(xml.GoToNextSibling());
             EXPECT_EQ(xml.GetElementText(), "");
         },
         true},
        {"attribute on an element after its children were passed",
         [](LumMasterXMLInterface& xml) {
             WriteForward(xml, 400);
             xml.GoToTop();
             xml.GoToChild("Objects");
             // The attribute belongs in the start tag of Objects, which stands before all 400
             // objects.
             xml.WriteAttributeInt("Count", 400);
         },
         false},
        {"child in a group written long before",
         [](LumMasterXMLInterface& xml) {
             xml.AddChild("Early");
             xml.GoToParent();
             WriteForward(xml, 400);
             xml.GoToTop();
             xml.GoToChild("Early");
             // Early was left empty and the whole forward document followed it, so this child has
             // to go in far behind the current end.
             xml.WriteChildInt("Late", 1);
         },
         false},
        {"attribute on the root after its children were passed",
         [](LumMasterXMLInterface& xml) {
             WriteForward(xml, 400);
             xml.GoToTop();
             xml.WriteAttributeInt("Late", 2);
         },
         false},
        {"children after text in one element",
         [](LumMasterXMLInterface& xml) {
             for (int i = 0; i < 3000; ++i)
             {
                 xml.AddChild("Box");
                 xml.WriteChildString("Mixed", "text " + std::to_string(i));
                 // Mixed already holds text when it is entered again and given children.
                 xml.GoToChild("Mixed");
                 xml.WriteChildInt("Inner", i);
                 xml.AddChild("Deep");
                 xml.WriteChildInt("X", i);
                 // Three steps climb from Deep through Mixed and Box to the root, so the boxes
                 // become siblings and the depth does not grow with the rounds.
                 xml.GoToParent();
                 xml.GoToParent();
                 xml.GoToParent();
             }
         },
         false},
        {"reads in passed text",
         [](LumMasterXMLInterface& xml) {
             for (int i = 0; i < 3000; ++i)
             {
                 xml.GoToTop();
                 xml.AddChild("A");
                 xml.WriteChildInt("V", i);
                 xml.GoToParent();
                 xml.AddChild("B");
                 xml.GoToParent();
                 xml.GoToChild("A");  // the first A: long passed once the text moved on
                 // GoToChild finds the first A in each round, and that one was written with i = 0,
                 // so the answer stays 0.
                 EXPECT_EQ(xml.ReadChildInt("V", -1), 0);
             }
         },
         false},
        {"a later child of the name of the open one",
         [](LumMasterXMLInterface& xml) {
             WriteForward(xml, 20);
             xml.GoToTop();
             xml.AddChild("Objects");  // a second group of that name: GoToChild finds the first
             xml.WriteChildInt("Second", 2);
             xml.GoToTop();
             EXPECT_TRUE(xml.GoToChild("Objects"));
             // Second went into the later group, so the first one answers with the default.
             // Writing Third then changes the group that was passed long ago.
             EXPECT_EQ(xml.ReadChildInt("Second", -1), -1);
             xml.WriteChildInt("Third", 3);
         },
         false},
    };
    return s_cases;
}

// Makes a document as the build does, written as text from the start when bAhead, saves it
// to path compressed and beside it plain, and answers the compressed file.
std::string SaveBuilt(const std::string& path, const std::function<void(LumMasterXMLInterface&)>& build, bool bAhead,
                      bool* pbIntact = nullptr)
{
    LumMasterXMLInterface xml;
    xml.NewDocument("Model", "a model -- with a comment");
    xml.WriteAttributeString("Title", "Oak & <ash> \"v2\"\t'x'");
    if (bAhead)
    {
        // Begun after the comment and the root attribute were written, so the text must take in
        // what the document already holds.
        xml.BeginCompressedSave();
        EXPECT_TRUE(xml.IsCompressingAhead());
    }
    build(xml);
    // Asked before saving, because the cases state whether the build itself kept the text.
    if (pbIntact != nullptr)
        *pbIntact = xml.IsCompressingAhead();
    EXPECT_TRUE(xml.SaveFile(path, true)) << xml.GetLastError();
    // Saved again, plain: the same text.
    EXPECT_TRUE(xml.SaveFile(path + ".xml", false));
    EXPECT_TRUE(SameGzip(GzipOnce(ReadFileBytes(path + ".xml")), ReadFileBytes(path)));
    return ReadFileBytes(path);
}

TEST_F(CompressedSaveTest, SameBytesAsTheUsualCompressedSave)
{
    for (const SBuildCase& c : BuildCases())
    {
        SCOPED_TRACE(c.pszName);
        bool bIntact = false;
        const std::string ahead = SaveBuilt(PathOf("ahead.vpm"), c.build, true, &bIntact);
        EXPECT_EQ(bIntact, c.bIntact);
        EXPECT_TRUE(SameGzip(ahead, SaveBuilt(PathOf("usual.vpm"), c.build, false)));
    }
}

// Random documents: nesting, texts, attributes, navigation and reads in any order, long enough
// to start the worker. Each is made twice, written as text and as a document, and every call
// answers alike in both. Half of the seeds only write forward (no read of a child that is
// there, no attribute on an element with children), so that the text is kept to the end.
TEST_F(CompressedSaveTest, RandomWritesGiveTheSameBytes)
{
    int nKept = 0;
    for (uint32_t uiSeed = 1; uiSeed <= 24; ++uiSeed)
    {
        SCOPED_TRACE(uiSeed);
        // The generator gives the same sequence for the same seed, so the seed in the trace is
        // enough to repeat a failure.
        std::mt19937 random(uiSeed);
        const bool bForward = uiSeed % 2 == 0;
        LumMasterXMLInterface ahead, usual;
        ahead.NewDocument("R");
        usual.NewDocument("R");
        ahead.BeginCompressedSave();
        // Follows the depth of the cursor, 0 being the root. It limits nesting to 7 and keeps
        // GoToParent from being tried on the root, so each successful move must update it.
        int nDepth = 0;
        bool bFresh = false;  // the cursor was just made
        for (int i = 0; i < 24000; ++i)
        {
            // Four names make repeated siblings common, so lookups often have several children to
            // choose from.
            const std::string name = std::string(1, static_cast<char>('a' + random() % 4));
            // Both documents do the same call and must answer alike.
            auto both = [&](const std::function<bool(LumMasterXMLInterface&)>& call) {
                // The call runs twice, once per document. Random numbers must be drawn outside it,
                // or the two documents would get different input.
                const bool bAnswer = call(ahead);
                EXPECT_EQ(bAnswer, call(usual)) << "call " << i;
                return bAnswer;
            };
            // Forward seeds draw 0 to 9 and so never reach the last three cases: entering a child,
            // reading one, and setting an attribute on whatever element is current.
            const unsigned uiCase = random() % (bForward ? 10 : 13);
            const bool bWasFresh = bFresh;
            // Cleared at each step and set again only by a new child or an attribute on a fresh
            // one. In forward seeds this keeps attributes directly behind the start of their
            // element.
            bFresh = false;
            switch (uiCase)
            {
            case 0:
            case 1:
                if (nDepth < 7 && both([&](LumMasterXMLInterface& x) { return x.AddChild(name); }))
                {
                    ++nDepth;
                    bFresh = true;
                }
                break;
            case 2:
                both([&](LumMasterXMLInterface& x) {
                    // Every third step writes an empty text; the others hold markup characters and
                    // a carriage return, which must come out alike on both paths.
                    return x.WriteChildString(name, i % 3 == 0 ? "" : "t<&>\r\n" + std::to_string(i));
                });
                break;
            case 3:
                both([&](LumMasterXMLInterface& x) { return x.WriteChildDouble(name, i / 9.0); });
                break;
            case 4:
                if (bWasFresh)
                {
                    both([&](LumMasterXMLInterface& x) { return x.WriteAttributeString(name, "v\"\n" + std::to_string(i)); });
                    bFresh = true;
                }
                break;
            case 5:
            case 6:
            case 7:
                // Climbing has three cases against two for adding, which keeps pulling the cursor
                // back towards the root.
                if (nDepth > 0 && both([](LumMasterXMLInterface& x) { return x.GoToParent(); }))
                    --nDepth;
                break;
            case 8:
                EXPECT_EQ(ahead.GetElementName(), usual.GetElementName());
                break;
            case 9:
                // Only one in 50 of these draws jumps to the top, so that deep nesting has time to
                // build up.
                if (random() % 50 == 0)
                {
                    both([](LumMasterXMLInterface& x) { return x.GoToTop(); });
                    nDepth = 0;
                }
                break;
            case 10:
                if (both([&](LumMasterXMLInterface& x) { return x.GoToChild(name); }))
                    ++nDepth;
                break;
            case 11:
                EXPECT_EQ(ahead.ReadChildString(name, "-"), usual.ReadChildString(name, "-"));
                break;
            default:
                both([&](LumMasterXMLInterface& x) { return x.WriteAttributeInt(name, i); });
                break;
            }
        }
        if (ahead.IsCompressingAhead())
            ++nKept;
        if (bForward)
        {
            EXPECT_TRUE(ahead.IsCompressingAhead());
        }
        ASSERT_TRUE(ahead.SaveFile(PathOf("ahead.vpm"), true));
        ASSERT_TRUE(usual.SaveFile(PathOf("usual.vpm"), true));
        ASSERT_TRUE(SameGzip(ReadFileBytes(PathOf("ahead.vpm")), ReadFileBytes(PathOf("usual.vpm"))));
    }
    // The 12 forward seeds must all keep their text, so a count of 24 would mean that no odd seed
    // had tried the way back to the usual save.
    EXPECT_LT(nKept, 24) << "no seed wrote back into passed text";
}

// The threads start only once the document is large enough to gain from them (each object
// written forward adds 53 elements); a smaller one is compressed by SaveFile alone.
TEST_F(CompressedSaveTest, ThreadsStartOnlyForALargeDocument)
{
    // Taken first as the baseline, since the process may already have other threads.
    const size_t nThreads = ThreadCount();
    // One object is 53 elements: Object, Level, Properties, 12 times 3 for the properties, Curve,
    // 4 times 3 for the points, and Empty. So 100 objects make about 5300 elements and 300 about
    // 15900, on either side of the point where threads start.
    const struct
    {
        int nObjects;
        bool bThreads;
    } cases[] = {{3, false}, {100, false}, {300, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nObjects);
        LumMasterXMLInterface xml;
        xml.NewDocument("Model");
        xml.BeginCompressedSave();
        WriteForward(xml, c.nObjects);
        EXPECT_TRUE(xml.IsCompressingAhead());
        EXPECT_EQ(ThreadCount() > nThreads, c.bThreads);
        ASSERT_TRUE(xml.SaveFile(PathOf("ahead.vpm"), true));
        EXPECT_EQ(ThreadCountSettled(nThreads), nThreads);
        // The same document is saved again after its threads have ended, and must still give the
        // same bytes.
        ASSERT_TRUE(xml.SaveFile(PathOf("usual.vpm"), true));
        EXPECT_TRUE(SameGzip(ReadFileBytes(PathOf("ahead.vpm")), ReadFileBytes(PathOf("usual.vpm"))));
    }
}

TEST_F(CompressedSaveTest, FailuresReportAsBeforeAndLeaveNoThread)
{
    const size_t nThreads = ThreadCount();
    const std::string path = PathOf("keep.vpm");
    {
        LumMasterXMLInterface small;
        small.NewDocument("Small");
        ASSERT_TRUE(small.SaveFile(path, true));
    }
    const std::string before = ReadFileBytes(path);

    // A full disk, as the file-size limit shows it.
    for (bool bAhead : {false, true})
    {
        SCOPED_TRACE(bAhead);
        LumMasterXMLInterface xml;
        xml.NewDocument("Model");
        if (bAhead)
            xml.BeginCompressedSave();
        WriteForward(xml, 1500);
        bool bSaved = true;
        {
            // The limit ends with this block, so the checks below can use files freely. bSaved is
            // declared outside to outlive it.
            SylvaFileSizeLimit limit(4 * 1024);
            bSaved = xml.SaveFile(path, true);
        }
        EXPECT_FALSE(bSaved);
        EXPECT_NE(xml.GetLastError().find("write error on " + path), std::string::npos) << xml.GetLastError();
        EXPECT_EQ(ReadFileBytes(path), before);
        EXPECT_EQ(Listing(), std::vector<std::string>{"keep.vpm"}) << "a temporary file was left";
        EXPECT_EQ(ThreadCountSettled(nThreads), nThreads);
    }

    // A folder that is not there; work dropped by a new document, a load or destruction.
    LumMasterXMLInterface xml;
    xml.NewDocument("Model");
    xml.BeginCompressedSave();
    WriteForward(xml, 300);
    // Shows that 300 objects do start threads; otherwise the checks that they are gone would prove
    // nothing.
    EXPECT_GT(ThreadCount(), nThreads);
    EXPECT_FALSE(xml.SaveFile(PathOf("no/such/folder.vpm"), true));
    EXPECT_NE(xml.GetLastError(), "");
    EXPECT_EQ(ThreadCountSettled(nThreads), nThreads);
    for (const std::function<void()>& drop : std::vector<std::function<void()>>{
             [&] { xml.NewDocument("Other"); },
             [&] { xml.LoadFile(path); },
             [&] { xml.Clear(); },
         })
    {
        // Each way of dropping the work needs a new document, as the one before it has replaced or
        // cleared the last.
        xml.NewDocument("Model");
        xml.BeginCompressedSave();
        WriteForward(xml, 300);
        drop();
        EXPECT_FALSE(xml.IsCompressingAhead());
        EXPECT_EQ(ThreadCountSettled(nThreads), nThreads);
    }
    {
        // Destroyed at the closing brace without a save, so the destructor alone has to end the
        // threads.
        LumMasterXMLInterface gone;
        gone.NewDocument("Model");
        gone.BeginCompressedSave();
        WriteForward(gone, 300);
    }
    EXPECT_EQ(ThreadCountSettled(nThreads), nThreads);
    // Without a document there is nothing to start.
    LumMasterXMLInterface none;
    none.BeginCompressedSave();
    EXPECT_FALSE(none.IsCompressingAhead());
}

TEST_F(CompressedSaveTest, WorkerGivesOneDeflateOfTheWholeText)
{
    std::mt19937 random(7);
    std::string text;
    for (int i = 0; i < 40000; ++i)
        text += "<v>" + std::to_string(random() % 1000) + "</v>\n";
    // The text is at least 360000 bytes, 40000 lines of 9 to 11, so all but the last size need
    // several calls. How the text is cut must not show in the output.
    for (size_t nPiece : {size_t(1), size_t(777), size_t(65536), size_t(200000), text.size()})
    {
        SCOPED_TRACE(nPiece);
        LumGzipWorker worker;
        ASSERT_TRUE(worker.Start());
        for (size_t i = 0; i < text.size(); i += nPiece)
            worker.Put(text.data() + i, std::min(nPiece, text.size() - i));
        std::string out;
        ASSERT_TRUE(worker.Finish(out));
        EXPECT_TRUE(SameGzip(out, GzipOnce(text)));
    }
    LumGzipWorker empty;
    ASSERT_TRUE(empty.Start());
    std::string out;
    // Finishing without a single Put must still give a complete gzip file of an empty text.
    ASSERT_TRUE(empty.Finish(out));
    EXPECT_TRUE(SameGzip(out, GzipOnce("")));

    LumGzipWorker stopped;
    ASSERT_TRUE(stopped.Start());
    stopped.Put(text.data(), text.size());
    stopped.Stop();
    stopped.Put(text.data(), text.size());
    // out still holds the file from the worker above, so finding it empty shows that a failed
    // Finish clears it. The Put after Stop must simply have no effect.
    EXPECT_FALSE(stopped.Finish(out));
    EXPECT_TRUE(out.empty());
}

} // namespace
