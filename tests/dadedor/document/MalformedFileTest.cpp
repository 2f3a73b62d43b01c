// Model files that are damaged or made by hand: each loads with clear messages or fails
// cleanly, and a failed load leaves the model as it was.
#include <memory>
#include <string>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/support/TestFiles.h"

namespace {

// Replaces the first occurrence of from (which must be there).
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // EXPECT_NE records a missing text but lets the function go on, so this check is still needed:
    // std::string::replace throws std::out_of_range for a position past the end.
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The text of the first child element name of the first element named element.
std::string FirstChildText(const std::string& text, const std::string& element, const std::string& child)
{
    // The element is matched as the start of its tag, so a caller can include an attribute. A
    // search that begins at npos finds nothing, so one check after the three searches covers every
    // miss.
    const size_t at = text.find("<" + element);
    const size_t a = text.find("<" + child + ">", at);
    const size_t b = text.find("</" + child + ">", a);
    if (at == std::string::npos || a == std::string::npos || b == std::string::npos)
        return std::string();
    // The 2 stands for the angle brackets of the start tag. For GUID that tag has 6 characters, so
    // with b - a = 30 the 24 characters between the tags are returned.
    return text.substr(a + child.size() + 2, b - a - child.size() - 2);
}

// A saved Tree generator with a trunk generator below it, as gzip bytes and as plain text.
class MalformedFileTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        CTreeDocument doc;
        // With no branch counts the sample has just the Tree generator, one trunk generator and
        // the link between them, hence the 2 and 1 in most rows of the case table.
        ASSERT_TRUE(SampleModels::BuildSample(doc, SampleModels::SSampleShape{"small", 1.0f, {}}));
        ASSERT_TRUE(doc.Save(PathOf("base.vpm"), false, false));
        m_sCompressed = ReadFileBytes(PathOf("base.vpm"));
        // Reading the gzip file and saving it again with false gives the same model as plain text,
        // which the cases can damage by replacing strings.
        LumMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFile(PathOf("base.vpm")));
        ASSERT_TRUE(xml.SaveFile(PathOf("base.xml"), false));
        m_sText = ReadFileBytes(PathOf("base.xml"));
        m_pDoc = std::make_unique<CTreeDocument>();
        SampleModels::PrepareModel(m_pDoc->GetModel());
        App().Messages().clear();
    }

    std::string m_sCompressed;
    std::string m_sText;
    std::unique_ptr<CTreeDocument> m_pDoc;
};

TEST_F(MalformedFileTest, DamagedFilesLoadWithMessagesOrFailCleanly)
{
    const std::string treeGuid = FirstChildText(m_sText, "Generator Type=\"Tree\"", "GUID");
    const std::string trunkGuid = FirstChildText(m_sText, "Generator Type=\"Branch\"", "GUID");
    // Sixteen bytes take 24 characters in Base64. The check also ends the test when no GUID was
    // found: an empty string matches at position 0, so a replacement would then change the wrong
    // place.
    ASSERT_EQ(treeGuid.size(), 24u);
    const std::string cycle = "<Link><SourceGUID>" + trunkGuid + "</SourceGUID><TargetGUID>" + treeGuid +
                              "</TargetGUID><GUID>AAAAAAAAAAAAAAAAAAAAAA==</GUID></Link>";
    const std::string loop = "<Link><SourceGUID>" + trunkGuid + "</SourceGUID><TargetGUID>" + trunkGuid +
                             "</TargetGUID></Link>";
    struct SCase
    {
        const char* m_pszWhat;
        std::string m_sText;
        bool m_bLoads;
        // An empty string is found in every text, so a case with an empty message demands nothing
        // of the messages.
        const char* m_pszMessage;  // a part of the recorded messages
        size_t m_nGenerators;      // after the load
        size_t m_nLinks;
    };
    const std::string valid = "[" + PathOf("case.vpm") + "]";
    // Cases that load end with what the file still holds: damaging the first copy of a GUID leaves
    // both generators but loses the link, and an unknown type loses its generator and the link to
    // it. Cases that fail keep the 4 generators and 3 links built before the load. The root and
    // Window elements have both tags renamed, so the text stays well-formed and is refused for its
    // content.
    const SCase cases[] = {
        {"unknown element", Replace(m_sText, "<Generators>", "<Generators><Widget/>"), true, "", 2, 1},
        {"unknown group", Replace(m_sText, "<Generators>", "<Gadgets><Gadget/></Gadgets><Generators>"), true, "", 2,
         1},
        {"generator with a bad GUID", Replace(m_sText, treeGuid, "not*base64!"), true, "", 2, 0},
        {"short GUID", Replace(m_sText, trunkGuid, "AAAA"), true, "", 2, 0},
        {"huge row count", Replace(m_sText, "<MultiPropertyChildren>0<", "<MultiPropertyChildren>2000000000<"), true,
         "rows; only 4096 are made", 2, 1},
        {"negative row count", Replace(m_sText, "<MultiPropertyChildren>0<", "<MultiPropertyChildren>-5<"), true, "",
         2, 1},
        {"link into the Tree generator", Replace(m_sText, "</Links>", cycle + "</Links>"), true,
         "<warning> A link into the 'Tree' generator was dropped.", 2, 1},
        {"link loop", Replace(m_sText, "</Links>", loop + "</Links>"), true, "", 2, 1},
        {"link to nothing",
         Replace(m_sText, "</Links>",
                 "<Link><SourceGUID>" + treeGuid + "</SourceGUID><TargetGUID>x</TargetGUID></Link></Links>"),
         true, "", 2, 1},
        {"node without its parent", Replace(m_sText, "<ParentGUID>", "<ParentGUID>AAAA"), true, "", 2, 1},
        {"unknown generator type", Replace(m_sText, "Generator Type=\"Branch\"", "Generator Type=\"Gizmo\""), true,
         "[Gizmo]", 1, 0},
        {"newer version", Replace(m_sText, "VersionString=\"8.4.0\"", "VersionString=\"9.0\""), true,
         "was created in a newer version of Sylvaform and may not load correctly.", 2, 1},
        {"binary tail", m_sText + "VRT 06.0.0\x01\x02\xff<<<", true, "", 2, 1},
        {"other root", Replace(Replace(m_sText, "<Sylvaform ", "<Forest "), "</Sylvaform>", "</Forest>"), false,
         "is not a valid Sylvaform file.", 4, 3},
        {"no window", Replace(Replace(m_sText, "<Window>", "<Wind>"), "</Window>", "</Wind>"),
         false, "is not a valid Sylvaform file.", 4, 3},
        {"not XML", "this is no model", false, "is invalid or corrupt.", 4, 3},
        {"empty file", "", false, "is invalid or corrupt.", 4, 3},
        {"cut in the middle", m_sText.substr(0, m_sText.size() / 2), false, "is invalid or corrupt.", 4, 3},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszWhat);
        // The document starts from a sample of four generators each time.
        ASSERT_TRUE(SampleModels::BuildSample(*m_pDoc, SampleModels::GetSampleShapes()[0]));
        // Cleared after the sample is built, so that the searches below see only what Load
        // recorded.
        App().Messages().clear();
        WriteFileBytes(PathOf("case.vpm"), c.m_sText);
        EXPECT_EQ(m_pDoc->Load(PathOf("case.vpm")), c.m_bLoads) << App().AllText();
        EXPECT_NE(App().AllText().find(c.m_pszMessage), std::string::npos) << App().AllText();
        if (!c.m_bLoads)
        {
            EXPECT_NE(App().AllText().find(valid), std::string::npos);
        }
        EXPECT_EQ(m_pDoc->GetModel().GetGenerators().size(), c.m_nGenerators);
        EXPECT_EQ(m_pDoc->GetModel().GetLinks().size(), c.m_nLinks);
        // Whatever was read, the model still computes.
        m_pDoc->GetModel().Compute();
    }
}

TEST_F(MalformedFileTest, TruncatedFilesNeverCrash)
{
    // The first bytes one by one (headers), then cuts across the whole file.
    std::vector<size_t> vLengths;
    for (size_t n = 0; n < 64 && n < m_sCompressed.size(); ++n)
        vLengths.push_back(n);
    // The added 1 keeps the step above zero and the number of cuts at 97 or fewer: a file of 9700
    // bytes gives a step of 101 and 96 cuts.
    for (size_t n = 64; n < m_sCompressed.size(); n += m_sCompressed.size() / 97 + 1)
        vLengths.push_back(n);
    for (size_t n : vLengths)
    {
        SCOPED_TRACE(n);
        WriteFileBytes(PathOf("cut.vpm"), m_sCompressed.substr(0, n));
        App().Messages().clear();
        // Both loops stop below the full size, so each file lacks at least its last byte and has
        // to be refused.
        EXPECT_FALSE(m_pDoc->Load(PathOf("cut.vpm")));
        EXPECT_NE(App().AllText().find("is invalid or corrupt."), std::string::npos);
    }
    // The whole file loads.
    WriteFileBytes(PathOf("cut.vpm"), m_sCompressed);
    // The same document takes the complete bytes after all the refusals, so a failed load must
    // leave it able to load again.
    EXPECT_TRUE(m_pDoc->Load(PathOf("cut.vpm")));
}

TEST_F(MalformedFileTest, MissingAndCompiledFiles)
{
    EXPECT_FALSE(m_pDoc->Load(PathOf("nothing.vpm")));
    EXPECT_NE(App().AllText().find("<alert>File [" + PathOf("nothing.vpm") + "] cannot be found."), std::string::npos);

    // The content is the complete model text, so the refusal below can only come from the file's
    // extension.
    WriteFileBytes(PathOf("tree.vrt"), m_sText);
    App().Messages().clear();
    EXPECT_FALSE(m_pDoc->Load(PathOf("tree.vrt")));
    EXPECT_NE(App().AllText().find("<alert> WARNING:  You have attempted to open a compiled Sylvaform Model"),
              std::string::npos);
    // Only the lower-case extension is refused; the upper-case one is read as a model.
    WriteFileBytes(PathOf("tree.VRT"), m_sText);
    EXPECT_TRUE(m_pDoc->Load(PathOf("tree.VRT")));
}

} // namespace
