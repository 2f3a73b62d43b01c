// The templates menu from a folder fixture, templates added from the menu and from a file,
// the selection saved as a template, and default generators.
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/details/KnotNode.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/leaves/LeafNode.h"
#include "dadedor/surfaces/StitchNode.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/tree_model/ModelTestKinds.h"
#include "tests/support/TestFiles.h"

namespace {

// Stands in for a node kind the program does not register yet.
class CNamedTestKind : public CModelTestNode
{
public:
    // The descriptor's name points into m_sName, so the string must stay unchanged as long as the
    // descriptor is in use, and a copy of the object would still point at the string of the first
    // one.
    explicit CNamedTestKind(std::string name) : m_sName(std::move(name))
    {
        m_kind.m_szDisplayName = m_sName.c_str();
    }
    std::string GetTypeName() const override { return m_sName; }
    // The test kind's descriptor under the name.
    const SNodeKind& GetKind() const override { return m_kind; }

private:
    std::string m_sName;
    // A copy of the test kind's descriptor, so that the new display name does not reach other
    // users of that kind.
    SNodeKind m_kind = TestKindOf<CModelTestNode>();
};

// The texts of a menu's actions ("-" for a separator, "Title>" for a sub-menu).
std::vector<std::string> Texts(const QMenu* pMenu)
{
    std::vector<std::string> v;
    for (const QAction* pAction : pMenu->actions())
    {
        if (pAction->isSeparator())
            v.push_back("-");
        else if (pAction->menu() != nullptr)
            v.push_back(pAction->text().toStdString() + ">");
        else
            v.push_back(pAction->text().toStdString());
    }
    return v;
}

// Gives the first sub-menu with this title, or null. Plain entries with the same text are passed
// over.
QMenu* SubMenu(const QMenu* pMenu, const QString& title)
{
    for (QAction* pAction : pMenu->actions())
        if (pAction->menu() != nullptr && pAction->text() == title)
            return pAction->menu();
    return nullptr;
}

// The counterpart of SubMenu: it skips actions that open a menu, so a folder and a file with the
// same label are told apart.
QAction* Entry(const QMenu* pMenu, const QString& text)
{
    for (QAction* pAction : pMenu->actions())
        if (pAction->menu() == nullptr && pAction->text() == text)
            return pAction;
    return nullptr;
}

// Gives each test a model with the Tree generator alone, held by the editor and by the application
// as its current document. The temporary folder of the base class takes the template files that
// the tests write.
class EditorTemplatesTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        App().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
        CTreeModel& model = m_document.GetModel();
        ASSERT_TRUE(SampleModels::PrepareModel(model));
        model.DeleteAllObjects(true, false);
        model.CreateRootGenerator();
        App().m_pCurrentTreeDocument = &m_document;
        // Answers requests to select or deselect everything with this fixture's model. It captures
        // the fixture, so it must not be called after the test has ended.
        App().m_fnSelectAll = [this](bool bSelect) {
            for (CGenerator* g : m_document.GetModel().GetGenerators())
                g->SetSelected(bSelect);
        };
        m_editor.SetTreeModel(&model);
    }
    void TearDown() override
    {
        // The editor drops the model while the document still exists and before the base class
        // cleans up.
        m_editor.SetTreeModel(nullptr);
        SylvaFileTest::TearDown();
    }

    // Creates the folders on the way to the file as well. The content is no real template, which
    // is enough for a menu built from file names.
    void Touch(const std::string& name)
    {
        const std::filesystem::path path = m_dir / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }

    CTreeModel& Model() { return m_document.GetModel(); }

    // Declared before the editor, so that it is destroyed after it.
    CTreeDocument m_document;
    CGenerationEditor m_editor;
};

TEST_F(EditorTemplatesTest, TheMenuFollowsTheFolderAndOffersEveryKind)
{
    Touch("templates/_Trees_Large/__my_first_tree.vxt");
    Touch("templates/_Trees_Large/OAKVXT.VXT");
    Touch("templates/_Trees_Large/readme.txt");
    Touch("templates/a_b.vxt");
    // The kinds the program does not register yet, so that the menu shows every kind.
    for (const auto& kind : {std::make_pair(LeafKind().m_uiFileId, "Leaf"), std::make_pair(SubDivKind().m_uiFileId, "SubDiv"),
                             std::make_pair(StitchKind().m_uiFileId, "Stitch")})
        if (Model().GetNodeTemplate(kind.first) == nullptr)
            Model().SetNodeTemplate(kind.first, new CNamedTestKind(kind.second));
    // The folder holds one sub-folder and one template at the top, plus a text file that must not
    // show up in the menu.
    m_editor.m_sTemplatesFolder = QString::fromStdString(PathOf("templates"));

    QMenu menu;
    m_editor.BuildTemplateMenu(&menu, QString());
    // Underscores vanish from a folder's label, "_Trees_Large" giving "TreesLarge", but become
    // spaces in a file's, "a_b.vxt" giving "a b". The fixed entries follow what was found in the
    // folder.
    EXPECT_EQ(Texts(&menu), (std::vector<std::string>{"TreesLarge>", "a b", "From file...", "-", "Default generator>"}));
    const QMenu* pFolder = SubMenu(&menu, QStringLiteral("TreesLarge"));
    ASSERT_NE(pFolder, nullptr);
    // As the label expression always read: "." matches any character, so "KVXT" goes too.
    EXPECT_EQ(Texts(pFolder), (std::vector<std::string>{"my first tree", "OA"}));
    // The entry carries the full path as its data, because the file name cannot be worked out from
    // the label: the leading underscores and the extension are gone.
    EXPECT_EQ(Entry(pFolder, QStringLiteral("my first tree"))->data().toString().toStdString(),
              PathOf("templates/_Trees_Large/__my_first_tree.vxt"));

    const QMenu* pDefaults = SubMenu(&menu, QStringLiteral("Default generator"));
    ASSERT_NE(pDefaults, nullptr);
    EXPECT_EQ(Texts(pDefaults),
              (std::vector<std::string>{"Zone", "Batched Leaf", "Leaf Mesh", "Branch", "Cap", "Knot", "Fin", "Frond",
                                        "Card", "Mesh", "Stitch", "Target", "-", "Legacy>"}));
    // Here the data is the kind's file id, the same number that AddDefaultGenerator takes, so
    // renaming a label does not change what is added.
    EXPECT_EQ(Entry(pDefaults, QStringLiteral("Branch"))->data().toUInt(), static_cast<uint>(BranchKind().m_uiFileId));
    const QMenu* pLegacy = SubMenu(pDefaults, QStringLiteral("Legacy"));
    ASSERT_NE(pLegacy, nullptr);
    EXPECT_EQ(Texts(pLegacy), (std::vector<std::string>{"Spine", "Leaf", "Proxy", "Cage", "SubDiv"}));
    EXPECT_EQ(Entry(pLegacy, QStringLiteral("SubDiv"))->data().toUInt(), static_cast<uint>(SubDivKind().m_uiFileId));
}

TEST_F(EditorTemplatesTest, AMissingFolderStillOffersTheTopLevelEntries)
{
    // This folder is never created. What remains is the file entry, the separator and the sub-menu
    // of default generators, three actions in all.
    m_editor.m_sTemplatesFolder = QString::fromStdString(PathOf("nowhere"));
    QMenu menu;
    m_editor.BuildTemplateMenu(&menu, QString());
    const std::vector<std::string> texts = Texts(&menu);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "From file...");
}

TEST_F(EditorTemplatesTest, ATemplateFromTheMenuGoesUnderTheTreeGenerator)
{
    m_editor.m_sTemplatesFolder = QStringLiteral(SYLVA_SOURCE_DIR "/data/templates");
    QMenu menu;
    m_editor.BuildTemplateMenu(&menu, QString());
    const QMenu* pTrees = SubMenu(&menu, QStringLiteral("Trees"));
    ASSERT_NE(pTrees, nullptr);
    QAction* pBare = Entry(pTrees, QStringLiteral("bare tree"));
    ASSERT_NE(pBare, nullptr);

    // Runs what is connected to the action at once, as a click would, so the result can be checked
    // on the next line. The menu must still exist, since the action belongs to it.
    pBare->trigger();

    // The Tree generator and the three of the template. Only one of them hangs directly below the
    // Tree generator; the others follow further down the chain of rows, 4 units apart.
    ASSERT_EQ(Model().GetGenerators().size(), 4u) << App().AllText();
    std::vector<CGenerator*> vChildren;
    Model().GetChildGenerators(Model().FindTreeGenerator(), vChildren);
    ASSERT_EQ(vChildren.size(), 1u);
    EXPECT_EQ(vChildren[0]->GetName(), "Trunk");
    // Laid out: one generator on each of the rows 1 to 3.
    std::vector<float> vRows;
    for (const CGenerator* g : Model().GetGenerators())
        vRows.push_back(g->GetEditorTarget().y);
    EXPECT_EQ(vRows, (std::vector<float>{0.0f, 4.0f, 8.0f, 12.0f}));
}

TEST_F(EditorTemplatesTest, TheSelectionSavedAsATemplateAddsAgainFromAFile)
{
    ASSERT_TRUE(SampleModels::BuildSample(m_document, SampleModels::GetSampleShapes().front()));
    m_editor.SetTreeModel(&Model());
    // Counts the Tree generator too, which matters for the sum after the template is added again.
    const size_t nBefore = Model().GetGenerators().size();
    for (CGenerator* g : Model().GetGenerators())
        g->SetSelected(true);
    const std::string path = PathOf("saved.vxt");
    std::vector<std::string> vCaptions;
    QString answer;
    // Takes the place of the file dialog. It returns whatever answer holds at that moment, and an
    // empty answer stands for a cancelled dialog. It refers to local variables, so the editor must
    // not ask again after this test.
    m_editor.m_fnAskFile = [&](bool bSave, const QString& caption, const QString& filter) {
        vCaptions.push_back(std::string(bSave ? "save " : "open ") + caption.toStdString());
        EXPECT_EQ(filter.toStdString(), "Templates (*.vxt);;All files (*.*)");
        return answer;
    };

    m_editor.SlotSaveAsTemplate();  // cancelled
    EXPECT_FALSE(std::filesystem::exists(path));
    answer = QString::fromStdString(path);
    m_editor.SlotSaveAsTemplate();
    ASSERT_TRUE(std::filesystem::exists(path));

    // Leaves only the Tree generator selected, so that the template has a single place to go and
    // the generators it was saved from are not selected as well.
    for (CGenerator* g : Model().GetGenerators())
        g->SetSelected(g == Model().FindTreeGenerator());
    m_editor.SlotAddTemplateFromFile();
    // The template does not bring a second Tree generator. A model of 4 generators would grow by 3
    // to 7, which is 2 * 4 - 1.
    EXPECT_EQ(Model().GetGenerators().size(), 2 * nBefore - 1) << App().AllText();
    EXPECT_EQ(vCaptions, (std::vector<std::string>{"save Save Template", "save Save Template", "open Open Template"}));
}

TEST_F(EditorTemplatesTest, ADefaultGeneratorGoesBelowTheSelectionOrAloneIntoTheRowUnderTheMouse)
{
    // The drag row counts only without a selection: the first case ignores row 3 and lands on
    // level 1, directly below its parent. Row 0 belongs to the Tree generator, so the last case
    // moves to row 1.
    const struct
    {
        const char* m_pszName;
        bool m_bTreeSelected;
        int m_nDragRow;
        int m_nLevel;
        bool m_bLinked;
    } kCases[] = {
        {"below the selected Tree generator", true, 3, 1, true},
        {"alone in the row under the mouse", false, 3, 3, false},
        {"alone, at least in row 1", false, 0, 1, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        Model().DeleteAllObjects(true, false);
        Model().CreateRootGenerator();
        m_editor.SetTreeModel(&Model());
        // Emptied after the model is rebuilt, so that the first step found below comes from this
        // addition and not from an earlier case.
        App().m_vUndoSteps.clear();
        Model().FindTreeGenerator()->SetSelected(c.m_bTreeSelected);
        m_editor.m_nDragRow = c.m_nDragRow;

        m_editor.AddDefaultGenerator(KnotKind().m_uiFileId);

        ASSERT_EQ(Model().GetGenerators().size(), 2u);
        CGenerator* pNew = Model().GetGenerators().back();
        EXPECT_EQ(pNew->m_pTemplate->GetTypeName(), "Knot");
        EXPECT_EQ(pNew->GetLevel(), c.m_nLevel);
        EXPECT_TRUE(pNew->IsSelected());
        // The new generator takes over the selection, so a second addition would go below it; the
        // part after the loop builds on this.
        EXPECT_FALSE(Model().FindTreeGenerator()->IsSelected());
        std::vector<CGenerator*> vParents;
        Model().GetParentGenerators(pNew, vParents);
        EXPECT_EQ(vParents.size(), c.m_bLinked ? 1u : 0u);
        ASSERT_FALSE(App().m_vUndoSteps.empty());
        EXPECT_EQ(App().m_vUndoSteps.front().m_sText, "generator creation");
        // Rows are 4 units apart: level 3 lies at y 12 and level 1 at y 4.
        EXPECT_EQ(pNew->GetEditorTarget().y, 4.0f * c.m_nLevel);
    }

    // Below a selected knot generator, which cannot have children, nothing is added.
    CGenerator* pKnots = Model().GetGenerators().back();
    // Continues with the state left by the last case, a lone knot generator that is selected. Both
    // conditions are asserted, as the checks below would prove nothing without them.
    ASSERT_TRUE(pKnots->IsSelected());
    ASSERT_FALSE(pKnots->m_pTemplate->CanHaveChildGenerators());
    App().m_vUndoSteps.clear();
    const size_t uiCount = Model().GetGenerators().size();
    // The refusal is complete: the branch generator does not fall back to the row under the mouse,
    // no undo step is recorded and the selection stays.
    m_editor.AddDefaultGenerator(BranchKind().m_uiFileId);
    EXPECT_EQ(Model().GetGenerators().size(), uiCount);
    EXPECT_TRUE(App().m_vUndoSteps.empty());
    EXPECT_TRUE(pKnots->IsSelected());
}

} // namespace
