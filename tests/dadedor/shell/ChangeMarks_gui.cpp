// What changes the saved file marks the tree's tab changed ("*") and is one undo step: after each
// change made the way a user makes it, the tab shows "*", and Edit > Undo takes the mark away
// and gives back the bytes saved before.
#include <functional>
#include <string>

#include <QtWidgets/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>

#include "dadedor/dialogs/SeasonLabelDialog.h"
#include "dadedor/dialogs/SeasonSelector.h"
#include "dadedor/dialogs/WindWizardDialog.h"
#include "dadedor/property_ui/ClickSlider.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

using ChangeMarksTest = ShellWindowTest;

// A change made in the tree window's season popup: the popup shown as the ribbon's "Season"
// button shows it, fnChange run on it, the popup closed.
std::function<void(MainWindow&, CTreeWindow&)>
InSeasonSelector(std::function<void(MainWindow&, CSeasonSelector&)> fnChange)
{
    return [fnChange](MainWindow& window, CTreeWindow& tree) {
        tree.SlotSeason();
        CSeasonSelector* pSelector = window.findChild<CSeasonSelector*>();
        ASSERT_NE(pSelector, nullptr);
        static_cast<void>(QTest::qWaitForWindowExposed(pSelector));
        fnChange(window, *pSelector);
        pSelector->hide();
    };
}

// A point of the slider's groove at the fraction f of its length.
QPoint SliderPoint(const CClickSlider* pSlider, double f)
{
    return QPoint(static_cast<int>(f * (pSlider->width() - 19)), pSlider->height() / 2);
}

// Writes a model file's bytes as plain XML (files are stored compressed); answers its path.
std::string PlainText(const std::string& bytes, const std::string& path)
{
    WriteFileBytes(path + ".vpm", bytes);
    LumMasterXMLInterface xml;
    if (xml.LoadFile(path + ".vpm"))
        static_cast<void>(xml.SaveFile(path, false));
    return path;
}

} // namespace

TEST_F(ChangeMarksTest, EveryChangeOfTheFileMarksTheTabAndUndoGivesTheFileBack)
{
    struct SCase
    {
        const char* m_pszName;
        std::function<void(MainWindow&, CTreeWindow&)> m_fnChange;
    };
    const SCase cases[] = {
        {"wind wizard OK",
         [](MainWindow& window, CTreeWindow&) {
             AnswerNextModal<CWindWizardDialog>([](CWindWizardDialog* pDialog) {
                 pDialog->Form().m_pwButtonBox->button(QDialogButtonBox::Ok)->click();
             });
             window.Form().Action("actionWind_wizard")->trigger();
         }},
        {"season slider click", InSeasonSelector([](MainWindow&, CSeasonSelector& selector) {
             CClickSlider* pSlider = selector.GetSlider();
             QTest::mouseClick(pSlider, Qt::LeftButton, {}, SliderPoint(pSlider, 0.75));
         })},
        {"season slider drag", InSeasonSelector([](MainWindow& window, CSeasonSelector& selector) {
             CClickSlider* pSlider = selector.GetSlider();
             QTest::mousePress(pSlider, Qt::LeftButton, {}, SliderPoint(pSlider, 0.2));
             for (const double f : {0.3, 0.45, 0.6})
             {
                 SendMouseMove(pSlider, SliderPoint(pSlider, f), Qt::LeftButton);
                 // Idle passes run while the slider is held.
                 ASSERT_TRUE(RunIdlePass(window));
             }
             QTest::mouseRelease(pSlider, Qt::LeftButton, {}, SliderPoint(pSlider, 0.6));
         })},
        {"show dropped leaves", InSeasonSelector([](MainWindow&, CSeasonSelector& selector) {
             QTest::mouseClick(selector.findChild<QCheckBox*>("m_pwShowDroppedLeaves"), Qt::LeftButton, {},
                               QPoint(6, 8));
         })},
        {"season label renamed", InSeasonSelector([](MainWindow&, CSeasonSelector& selector) {
             QTest::mouseClick(selector.findChild<QPushButton*>("m_pEdit"), Qt::LeftButton);
             CSeasonLabelDialog* pLabels = selector.GetLabelDialog();
             ASSERT_TRUE(pLabels->isVisible());
             ASSERT_GT(pLabels->RowCount(), 0);
             pLabels->RowName(0)->selectAll();
             QTest::keyClicks(pLabels->RowName(0), "Early spring");
             pLabels->hide();
         })},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        // Not shown: the marks and the files are the subject here, not the pictures (a frame with
        // wind on takes long under a software renderer).
        MainWindow window(true, false);
        const std::string path = CopyOfSample(std::string(c.m_pszName) + "/marks.vpm");
        ASSERT_TRUE(window.LoadModelFile(path, false));
        auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
        ASSERT_NE(pTree, nullptr);
        MakeCurrent(pTree);
        // The views keep their cameras through an undo when the services say an undo runs, as
        // the program's window does.
        RecordingSysApp::Get().m_fnIsUndoRedo = [&window] { return window.IsUndoRedo(); };
        QMdiSubWindow* pSub = window.MdiArea()->currentSubWindow();
        ASSERT_NE(pSub, nullptr);
        // Saved once by this program: the bytes below compare what this program writes.
        ASSERT_TRUE(window.Save());
        const std::string saved = ReadFileBytes(path);
        ASSERT_TRUE(RunIdlePass(window));
        ASSERT_FALSE(pSub->isWindowModified());

        c.m_fnChange(window, *pTree);
        ASSERT_TRUE(RunIdlePass(window));
        EXPECT_TRUE(pTree->IsModified());
        EXPECT_TRUE(pSub->isWindowModified());

        // Edit > Undo, once: the mark goes and a save writes the file as it was.
        QAction* pUndo = window.Form().Action("actionUndo");
        EXPECT_TRUE(pUndo->isEnabled());
        pUndo->trigger();
        ASSERT_TRUE(RunIdlePass(window));
        EXPECT_FALSE(pTree->IsModified());
        EXPECT_FALSE(pSub->isWindowModified());
        ASSERT_TRUE(window.Save());
        const std::string undone = ReadFileBytes(path);
        EXPECT_TRUE(undone == saved) << "the undone save differs from the saved file: see "
                                     << PlainText(saved, PathOf("saved.xml")) << " and "
                                     << PlainText(undone, PathOf("undone.xml"));
        RecordingSysApp::Get().m_pCurrentTreeDocument = nullptr;
        RecordingSysApp::Get().m_fnOnUndoStep = nullptr;
        RecordingSysApp::Get().m_fnIsUndoRedo = nullptr;
    }
}

