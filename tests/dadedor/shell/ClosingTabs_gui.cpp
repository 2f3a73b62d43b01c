// Closing one tree of several: a changed tree closed with "No" leaves the window working on the
// others. The generation editor, the asset panes and the image dialogs let go of the closed
// tree and show the tree that is current now; the window goes on through idle passes, tab
// switches, edits and repaints of the views.
#include <QtWidgets/QAction>
#include <QtWidgets/QMdiSubWindow>

#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/generation_editor/GenerationEditorDockWidget.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

using ClosingTabsTest = ShellWindowTest;

// Repaints every GL view of the window now (the generation editor's among them).
void RepaintViews(MainWindow& window)
{
    for (CDisplaySystemWidget* pView : window.findChildren<CDisplaySystemWidget*>())
        if (pView->isVisible())
        {
            pView->makeCurrent();
            pView->updateGL();
        }
}

// The test's application services forget the current tree (it is about to go).
void ForgetCurrent()
{
    RecordingSysApp::Get().m_pCurrentTreeDocument = nullptr;
    RecordingSysApp::Get().m_fnOnUndoStep = nullptr;
}

} // namespace

TEST_F(ClosingTabsTest, ClosingAChangedTreeWithNoKeepsTheOthersWorking)
{
    struct SCase
    {
        const char* m_pszName;
        int m_nClosed;  // the tab closed: 0 the first opened, 1 the second
    };
    const SCase cases[] = {{"the tab opened last", 1}, {"the tab opened first", 0}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        m_vAsked.clear();
        MainWindow window(true, false);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(window.LoadModelFile(CopyOfSample("two_level_tree.vpm"), false));
        const std::string broadleaf = PathOf("broadleaf_tree.vpm");
        std::filesystem::copy_file(PlantSample("broadleaf_tree.vpm"), broadleaf,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(window.LoadModelFile(broadleaf, false));
        const QList<QMdiSubWindow*> subs = window.MdiArea()->subWindowList(QMdiArea::CreationOrder);
        ASSERT_EQ(subs.size(), 2);
        window.MdiArea()->setActiveSubWindow(subs[c.m_nClosed]);
        ASSERT_TRUE(RunIdlePass(window));
        auto* pClosed = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
        auto* pKept = dynamic_cast<CTreeWindow*>(window.DocumentOf(subs[1 - c.m_nClosed]));
        ASSERT_NE(pClosed, nullptr);
        ASSERT_NE(pKept, nullptr);
        CGenerationEditor* pEditor = window.GetGenerationEditor();
        ASSERT_NE(pEditor, nullptr);
        ASSERT_EQ(pEditor->GetTreeModel(), &pClosed->GetModel());

        // Properties > Randomize on the tree to close: it is changed.
        MakeCurrent(pClosed);
        pClosed->GetModel().RandomizeGenerators(false, nullptr);
        ASSERT_TRUE(RunIdlePass(window));
        ASSERT_TRUE(pClosed->IsModified());
        RepaintViews(window);

        // Ctrl+W, "No". (The copy of the sample has no textures beside it: its load named them.)
        m_vAsked.clear();
        ForgetCurrent();
        QAction* pClose = window.Form().Action("actionClose");
        ASSERT_EQ(pClose->shortcut(), QKeySequence(QStringLiteral("Ctrl+W")));
        Answer({1});
        pClose->trigger();
        ASSERT_EQ(m_vAsked.size(), 1u);
        ASSERT_EQ(window.MdiArea()->subWindowList().size(), 1);
        EXPECT_EQ(window.FindCurrentTreeWindow(), pKept);
        // The editor shows the tree that stays, not the one that went.
        EXPECT_EQ(pEditor->GetTreeModel(), &pKept->GetModel());

        // The window goes on: idle passes, repaints, a tab switch, an edit, undo.
        MakeCurrent(pKept);
        ASSERT_TRUE(RunIdlePass(window));
        RepaintViews(window);
        window.MdiArea()->activateNextSubWindow();
        window.MdiArea()->setActiveSubWindow(window.MdiArea()->subWindowList().front());
        ASSERT_TRUE(RunIdlePass(window));
        pKept->GetModel().RandomizeGenerators(false, nullptr);
        ASSERT_TRUE(RunIdlePass(window));
        EXPECT_TRUE(pKept->IsModified());
        RepaintViews(window);
        window.Form().Action("actionUndo")->trigger();
        ASSERT_TRUE(RunIdlePass(window));
        RepaintViews(window);
        EXPECT_EQ(pEditor->GetTreeModel(), &pKept->GetModel());
        bool bSpine = false, bLeaf = false;
        pEditor->HasLegacyGenerators(bSpine, bLeaf);
        ForgetCurrent();
    }
}
