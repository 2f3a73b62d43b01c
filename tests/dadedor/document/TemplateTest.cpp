// Templates: which generators are written and with which levels, where a merged template
// hangs, and the failures.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/dadedor/node_core/NodeTestKinds.h"
#include "tests/support/TestFiles.h"

namespace {

// A node kind that carries no child generators.
class CTestLeafNode : public CTestNode
{
public:
    std::string GetTypeName() const override { return "Leaf"; }
    const SNodeKind& GetKind() const override { return TestKindOf<CTestLeafNode>(); }
};

// Two documents with the large sample: Tree 0, Trunk 1, Branches 1 (2), 2 (3), 3 (4).
class TemplateTest : public SylvaFileTest
{
protected:
    // Both documents come from the same sample, so index n names the same generator in each.
    // SaveAsTemplate reads from one and LoadTemplate merges into the other.
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        m_pSource = MakeDocument();
        m_pHost = MakeDocument();
        m_sPath = PathOf("piece.vxt");
    }

    static std::unique_ptr<CTreeDocument> MakeDocument()
    {
        auto pDoc = std::make_unique<CTreeDocument>();
        // Shape 1 fixes the generator indices and levels that the tests spell out. The check is
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and this
        // function has to return a pointer.
        EXPECT_TRUE(SampleModels::BuildSample(*pDoc, SampleModels::GetSampleShapes()[1]));
        return pDoc;
    }

    CGenerator* Source(int n) const { return m_pSource->GetModel().GetGenerators()[static_cast<size_t>(n)]; }
    // Reads m_pHost at the call, so it follows the host when a test replaces the document. The
    // index is not checked.
    CGenerator* Host(int n) const { return m_pHost->GetModel().GetGenerators()[static_cast<size_t>(n)]; }

    // Generators of the host after the first nBefore, as "name:level" (selected ones with '*')
    // and the parent of each by name.
    std::string Added(size_t nBefore) const
    {
        std::string text;
        const auto& v = m_pHost->GetModel().GetGenerators();
        // Counts on merged generators being appended behind the existing ones. Branches 2 at level
        // 3, selected and linked below Branches 1, gives "Branches 2:3*<Branches 1 " with the
        // trailing space. Of several parents only the first is shown, and "-" means none.
        for (size_t i = nBefore; i < v.size(); ++i)
        {
            std::vector<CGenerator*> vParents;
            m_pHost->GetModel().GetParentGenerators(v[i], vParents);
            text += v[i]->GetName() + ":" + std::to_string(v[i]->GetLevel()) + (v[i]->IsSelected() ? "*" : "") +
                    "<" + (vParents.empty() ? std::string("-") : vParents[0]->GetName()) + " ";
        }
        return text;
    }

    std::unique_ptr<CTreeDocument> m_pSource;
    std::unique_ptr<CTreeDocument> m_pHost;
    std::string m_sPath;
};

// The file stores the selected generators from level 1 on, and a merge adds the level of the
// selected host generator. Branches 2 goes from level 3 to 1 in the file, then to 2 + 1 = 3 below
// Branches 1, or stays at 1 when nothing is selected.
TEST_F(TemplateTest, LevelsShiftAndTheTopHangsBelowTheSelection)
{
    Source(3)->SetSelected(true);  // level 3
    Source(4)->SetSelected(true);  // level 4
    Source(0)->SetSelected(true);  // the Tree generator is never written
    if (LumProperty* p = Source(3)->FindProperty("Displacement:Source"))
        p->SetInt(2);
    ASSERT_TRUE(m_pSource->SaveAsTemplate(m_sPath));
    EXPECT_EQ(RunTool({"gzip", "-t", m_sPath}), 0);
    // Writing a template is not a save of the document, so neither the modified flag nor the file
    // name may change.
    EXPECT_FALSE(m_pSource->IsModified());
    EXPECT_TRUE(m_pSource->m_sFileName.empty());

    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFile(m_sPath));
    // A failed GoToChild has to leave the cursor on the root, since the next lookup starts from
    // there.
    EXPECT_FALSE(xml.GoToChild("Nodes"));
    EXPECT_FALSE(xml.GoToChild("Window"));
    ASSERT_TRUE(xml.GoToChild("Generators"));
    ASSERT_TRUE(xml.GoToChild("Generator"));
    EXPECT_EQ(xml.ReadChildInt("Level", 0), 1);
    // The template is gzip data, so it is written again as plain XML to search its text. The
    // search includes the line break and tabs and so depends on the writer's indentation too.
    ASSERT_TRUE(xml.SaveFile(PathOf("piece.xml"), false));
    const std::string text = ReadFileBytes(PathOf("piece.xml"));
    EXPECT_NE(text.find("<Name>Displacement:Source</Name>\n\t\t\t\t\t<Value>-2</Value>"), std::string::npos);
    EXPECT_EQ(text.find("Type=\"Tree\""), std::string::npos);

    struct SCase
    {
        const char* m_pszWhat;
        int m_nSelected;  // host generator selected before the load, -1 none
        const char* m_pszAdded;
    };
    const SCase cases[] = {
        {"below a level 2 generator", 2, "Branches 2:3*<Branches 1 Branches 3:4*<Branches 2 "},
        {"nothing selected", -1, "Branches 2:1*<- Branches 3:2*<Branches 2 "},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszWhat);
        // A fresh host keeps the generators and the undo step of the previous case out of the
        // counts.
        m_pHost = MakeDocument();
        const size_t nBefore = m_pHost->GetModel().GetGenerators().size();
        if (c.m_nSelected >= 0)
            Host(c.m_nSelected)->SetSelected(true);
        ASSERT_TRUE(m_pHost->LoadTemplate(m_sPath, false, false)) << App().AllText();
        EXPECT_EQ(Added(nBefore), c.m_pszAdded);
        // One open step holds every created generator and link.
        ASSERT_EQ(m_pHost->GetUndoStack().size(), 1u);
        EXPECT_EQ(m_pHost->GetUndoStack()[0].m_sDescription, "load template");
        // Two generators and the link between them make 3; hanging the top one below the selection
        // adds the link to Branches 1 as the fourth.
        EXPECT_EQ(m_pHost->GetUndoStack()[0].m_vCreated.size(), c.m_nSelected >= 0 ? 4u : 3u);
    }
}

TEST_F(TemplateTest, MergesAreIndependentAndQuietMergesRecordNothing)
{
    Source(2)->SetSelected(true);
    ASSERT_TRUE(m_pSource->SaveAsTemplate(m_sPath));
    const size_t nBefore = m_pHost->GetModel().GetGenerators().size();
    // The same file is merged twice: each copy needs an id of its own, different from the other
    // copy and from the source, or a lookup by id would be ambiguous.
    ASSERT_TRUE(m_pHost->LoadTemplate(m_sPath, true, true));
    ASSERT_TRUE(m_pHost->LoadTemplate(m_sPath, true, true));
    const auto& v = m_pHost->GetModel().GetGenerators();
    ASSERT_EQ(v.size(), nBefore + 2);
    EXPECT_NE(v[nBefore]->GetUniqueId(), v[nBefore + 1]->GetUniqueId());
    EXPECT_NE(v[nBefore]->GetUniqueId(), Source(2)->GetUniqueId());
    EXPECT_FALSE(v[nBefore]->IsSelected());
    EXPECT_TRUE(m_pHost->GetUndoStack().empty());
}

// The selected leaf generator still sets the level, 5 + 1 = 6, but gets no link, so the merged
// generator has no parent and the link count stays the same.
TEST_F(TemplateTest, LeafGeneratorsTakeNoChildren)
{
    Source(3)->SetSelected(true);
    ASSERT_TRUE(m_pSource->SaveAsTemplate(m_sPath));
    CTreeModel& model = m_pHost->GetModel();
    CNode* pLeafKind = new CTestLeafNode();
    model.AddNodeTemplate(pLeafKind);
    auto* pLeaves = new CGenerator(&model, pLeafKind);
    pLeaves->SetName("Leaves");
    pLeaves->SetLevel(5);
    model.AddGenerator(pLeaves);
    pLeaves->SetSelected(true);
    const size_t nLinks = model.GetLinks().size();
    const size_t nBefore = model.GetGenerators().size();
    ASSERT_TRUE(m_pHost->LoadTemplate(m_sPath, false, false));
    EXPECT_EQ(model.GetLinks().size(), nLinks);
    EXPECT_EQ(Added(nBefore), "Branches 2:6*<- ");
}

TEST_F(TemplateTest, EmptyTemplatesAndFailures)
{
    // Only the Tree generator selected: the root element alone.
    Source(0)->SetSelected(true);
    ASSERT_TRUE(m_pSource->SaveAsTemplate(m_sPath));
    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFile(m_sPath));
    EXPECT_EQ(xml.GetTopName(), "Sylvaform");
    EXPECT_FALSE(xml.GoToFirstChild());
    const size_t nBefore = m_pHost->GetModel().GetGenerators().size();
    EXPECT_TRUE(m_pHost->LoadTemplate(m_sPath, false, false));
    EXPECT_EQ(m_pHost->GetModel().GetGenerators().size(), nBefore);

    struct SCase
    {
        const char* m_pszFile;
        const char* m_pszContent;  // null: no file
        bool m_bQuiet;
        const char* m_pszMessage;
    };
    // The quiet flag turns the alert for a missing file into an error message, but a file that is
    // not a template raises the alert even when quiet. The % is replaced by the path below.
    const SCase cases[] = {
        {"none.vxt", nullptr, true, "<error>File [%] cannot be found."},
        {"none.vxt", nullptr, false, "<alert>File [%] cannot be found."},
        {"other.vxt", "<Forest/>", false, "<alert>File [%] is not a valid Sylvaform template file."},
        {"text.vxt", "no XML", true, "<alert>File [%] is not a valid Sylvaform template file."},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszFile);
        const std::string path = PathOf(c.m_pszFile);
        if (c.m_pszContent != nullptr)
            WriteFileBytes(path, c.m_pszContent);
        App().Messages().clear();
        EXPECT_FALSE(m_pHost->LoadTemplate(path, c.m_bQuiet, false));
        std::string message = c.m_pszMessage;
        message.replace(message.find('%'), 1, path);
        EXPECT_NE(App().AllText().find(message), std::string::npos) << App().AllText();
        EXPECT_EQ(m_pHost->GetModel().GetGenerators().size(), nBefore);
    }
    App().Messages().clear();
    EXPECT_FALSE(m_pSource->SaveAsTemplate(""));
    EXPECT_NE(App().AllText().find("<alert>There was an error saving to the file []"), std::string::npos);
}

TEST_F(TemplateTest, MergingKeepsTheHostVersion)
{
    Source(2)->SetSelected(true);
    ASSERT_TRUE(m_pSource->SaveAsTemplate(m_sPath));
    // A template from an older format.
    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFile(m_sPath));
    // Rewritten as plain XML so that the version can be edited as text; LoadTemplate has to accept
    // the uncompressed file as well.
    ASSERT_TRUE(xml.SaveFile(PathOf("old.xml"), false));
    std::string text = ReadFileBytes(PathOf("old.xml"));
    ASSERT_NE(text.find("Version=\"8\""), std::string::npos);
    text.replace(text.find("Version=\"8\""), 11, "Version=\"5\"");
    WriteFileBytes(PathOf("old.xml"), text);
    ASSERT_TRUE(m_pHost->LoadTemplate(PathOf("old.xml"), true, false));
    ASSERT_TRUE(m_pHost->Save(PathOf("host.vpm"), false, false));
    LumMasterXMLInterface saved;
    ASSERT_TRUE(saved.LoadFile(PathOf("host.vpm")));
    // The 5 of the template must not replace the version the host writes for itself.
    EXPECT_EQ(saved.ReadAttributeFloat("Version", 0.0f), 8.0f);
}

} // namespace
