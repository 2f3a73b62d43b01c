// The wind wizard in the program's window: its ways in open the dialog, OK with the first
// run's answers switches wind on in the model's algorithm as one undo step with the tree-level
// wind data up to date, the saved file reads in xmllint, and undo brings the file's wind back.
// Pictures of the dialog and of the view go to the test folder.
#include <string>
#include <vector>

#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include "dadedor/dialogs/WindWizardDialog.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/PropertyBar.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "dadedor/wind/Fan.h"
#include "runtime_core/WindStateMgr.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

class WindWizardWindowTest : public ShellWindowTest
{
protected:
    // The next wind wizard dialog: counts it, keeps its picture, then presses the button.
    void AnswerWizard(QDialogButtonBox::StandardButton eButton, int* pnShown, const QString& picture = QString())
    {
        AnswerNextModal<CWindWizardDialog>([eButton, pnShown, picture](CWindWizardDialog* pDialog) {
            ++*pnShown;
            if (!picture.isEmpty())
                pDialog->grab().save(picture);
            pDialog->Form().m_pwButtonBox->button(eButton)->click();
        });
    }
};

}  // namespace

TEST_F(WindWizardWindowTest, WaysInOkSwaysAndUndoGivesTheFileBack)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::string path = CopyOfSample("wind.vpm", "leaf_tree.vpm");
    ASSERT_TRUE(window.LoadModelFile(path, false));
    auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    ASSERT_NE(pTree, nullptr);
    MakeCurrent(pTree);
    // With nothing selected the property bar shows its big buttons.
    pTree->DeselectAll();
    window.RequestPropertyBarRefresh(true, true);
    ASSERT_TRUE(RunIdlePass(window));
    CFan& fan = *pTree->GetModel().GetFan();
    ASSERT_FALSE(fan.IsEnabled());
    // The model file as plain text (files are stored compressed).
    auto Text = [this, &path]() {
        LumMasterXMLInterface xml;
        EXPECT_TRUE(xml.LoadFile(path));
        EXPECT_TRUE(xml.SaveFile(PathOf("plain.xml"), false));
        return ReadFileBytes(PathOf("plain.xml"));
    };
    // Saved once by this program, so that the texts below compare values, not number styles.
    ASSERT_TRUE(window.Save());
    const std::string before = Text();
    const size_t nSteps = pTree->GetUndoStack().size();

    // Each way in, cancelled: nothing changes and no step is recorded.
    int nShown = 0;
    AnswerWizard(QDialogButtonBox::Cancel, &nShown, QString::fromStdString(PathOf("wind_wizard_dialog.png")));
    window.SlotWindWizard();
    EXPECT_EQ(1, nShown);
    // The property bar's button reaches the window through the program's own application
    // object, which the test programs replace: here it is only looked for.
    QPushButton* pBarButton = nullptr;
    for (QPushButton* p : window.GetPropertyBar()->findChildren<QPushButton*>())
        if (p->text() == "Wind wizard...")
            pBarButton = p;
    EXPECT_NE(pBarButton, nullptr);
    AnswerWizard(QDialogButtonBox::Cancel, &nShown);
    fan.OnActionProperty(fan.m_pWizard);
    EXPECT_EQ(2, nShown);
    std::unique_ptr<QMenu> pMenu(pTree->BuildContextMenu());
    QAction* pEntry = nullptr;
    for (QAction* pAction : pMenu->findChildren<QAction*>())
        if (pAction->text() == "Wind wizard...")
            pEntry = pAction;
    ASSERT_NE(pEntry, nullptr);
    AnswerWizard(QDialogButtonBox::Cancel, &nShown);
    pEntry->trigger();
    EXPECT_EQ(3, nShown);
    EXPECT_EQ(nSteps, pTree->GetUndoStack().size());
    EXPECT_FALSE(fan.IsEnabled());
    EXPECT_EQ(RecordingSysApp::Get().AllText().find("not available"), std::string::npos);

    // OK with the first run's answers: the UE4 shade tree, wind on, one step.
    AnswerWizard(QDialogButtonBox::Ok, &nShown);
    window.SlotWindWizard();
    EXPECT_EQ(4, nShown);
    EXPECT_TRUE(fan.IsEnabled());
    EXPECT_EQ(CFan::STYLE_BEST, fan.m_pStyle->GetInt());
    EXPECT_EQ(kWindTypeLegacyBest, pTree->GetModel().GetWindState().GetType());
    EXPECT_FLOAT_EQ(14.0f, static_cast<float>(fan.m_pStrengthResponse->GetFloat()));
    ASSERT_EQ(nSteps + 1, pTree->GetUndoStack().size());
    EXPECT_EQ("Wind wizard", pTree->GetUndoStack().back().m_sDescription);
    EXPECT_FALSE(pTree->GetModel().IsWindFromTreeStale());
    EXPECT_GT(pTree->GetModel().GetWindState().GetLegacyConfig().m_fLongestBranch1, 1.0f);

    // Wind is on in the view: a moment later the fan's blades have turned and the frame differs.
    auto Frame = [&window]() {
        // The tree's view is the largest GL pane of the window.
        CDisplaySystemWidget* pLargest = nullptr;
        for (CDisplaySystemWidget* pView : window.findChildren<CDisplaySystemWidget*>())
            if (pView->isVisible() && (pLargest == nullptr || pView->width() * pView->height() >
                                                                   pLargest->width() * pLargest->height()))
                pLargest = pView;
        if (pLargest == nullptr)
            return QImage();
        pLargest->makeCurrent();
        pLargest->updateGL();
        return pLargest->grabFrameBuffer(false);
    };
    // The test's application clock moves only when told to.
    ASSERT_TRUE(RunIdlePass(window));
    const QImage first = Frame();
    const float fBlades = fan.GetBladeAngle();
    RecordingSysApp::Get().m_dSeconds += 0.7;
    ASSERT_TRUE(RunIdlePass(window));
    const QImage second = Frame();
    first.save(QString::fromStdString(PathOf("wind_view.png")));
    EXPECT_FALSE(first.isNull());
    EXPECT_NE(fBlades, fan.GetBladeAngle());
    EXPECT_NE(first, second);

    // Saved: the shade tree's values, a well-formed file; undo and save: the file's wind back.
    ASSERT_TRUE(window.Save());
    const std::string after = Text();
    EXPECT_NE(before, after);
    EXPECT_EQ(0, RunTool({"xmllint", "--noout", path}));
    pTree->Undo();
    EXPECT_FALSE(fan.IsEnabled() && fan.m_pStyle->GetInt() == CFan::STYLE_BEST);
    ASSERT_TRUE(window.Save());
    const std::string undone = Text();
    auto FanElement = [](const std::string& text) {
        const size_t a = text.find("<Name>Settings:Algorithm</Name>");
        const size_t b = text.find("</Properties>", a);
        return a == std::string::npos ? std::string() : text.substr(a, b - a);
    };
    EXPECT_FALSE(FanElement(before).empty());
    EXPECT_EQ(FanElement(before), FanElement(undone));

}
