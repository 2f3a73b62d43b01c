// The timeline dock in the window: with Growth on and nothing touched the model computes at
// most once, a typed end frame is kept, and undo after "Flip curve vertically" on the growth
// curve restores the curve.
#include <QtWidgets/QAction>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/BezierSplineEditor.h"
#include "dadedor/property_ui/SplineButton.h"
#include "dadedor/property_ui/SplineEditorDialog.h"
#include "dadedor/shell/MainWindowForm.h"

#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/TimelineDockWidget.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

class TimelineInWindowTest : public ShellWindowTest
{
protected:
    // The window takes the requests the model and the dock send the application (the recording
    // application stands in for it in tests).
    void Route(MainWindow& window)
    {
        RecordingSysApp& app = RecordingSysApp::Get();
        app.m_pCurrentTreeDocument = window.GetCurrentTreeDocument();
        app.m_fnRequestUpdate = [&window] { window.RequestUpdate(); };
        app.m_fnOnPropertyBarRefresh = [&window](bool bFull, bool bNow) { window.RequestPropertyBarRefresh(bFull, bNow); };
        app.m_fnOnUndoStep = [&window](LumPropertyContainer* pObject, const std::string& text, bool bForce) {
            window.AddUndoStep(pObject, text, bForce);
        };
    }
    std::function<QAction*(QMenu&, const QPoint&)> m_fnRunMenu = CBezierSplineEditor::s_fnRunMenu;
    void TearDown() override
    {
        RecordingSysApp::Get().m_fnRequestUpdate = nullptr;
        RecordingSysApp::Get().m_fnOnPropertyBarRefresh = nullptr;
        RecordingSysApp::Get().m_fnOnUndoStep = nullptr;
        RecordingSysApp::Get().m_pCurrentTreeDocument = nullptr;
        CBezierSplineEditor::s_fnRunMenu = m_fnRunMenu;
        ShellWindowTest::TearDown();
    }
};

TEST_F(TimelineInWindowTest, GrowthOnComputesOnceAndATypedEndFrameIsKept)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("tree.vpm"), false));
    Route(window);
    CTimelineDockWidget* pTimeline = window.GetTimeline();
    ASSERT_NE(pTimeline, nullptr);
    window.Dock("dockTimeline")->show();
    CTreeModel& model = window.FindCurrentTreeWindow()->GetModel();
    QTest::qWait(1000);


    // Growth on: computed, then idle.
    pTimeline->m_pwGrowth->setChecked(true);
    emit pTimeline->m_pwGrowth->clicked(true);
    ASSERT_TRUE(model.GetTimelineData().m_bGrowth);
    QTest::qWait(2000);
    const int nComputes = model.GetComputeCount();
    QTest::qWait(3000);
    EXPECT_LE(model.GetComputeCount() - nComputes, 1);

    // A typed end frame stays in the box and reaches the model when the edit finishes.
    CDoubleSpinBox* pEnd = pTimeline->m_pwEndFrame;
    pEnd->setFocus();
    pEnd->selectAll();
    QTest::keyClicks(pEnd, QStringLiteral("150"));
    QTest::qWait(1000);
    EXPECT_EQ(pEnd->text().toStdString().substr(0, 3), "150");
    QTest::keyClick(pEnd, Qt::Key_Return);
    QTest::qWait(500);
    EXPECT_EQ(model.GetTimelineData().m_uiEndFrame, 150u);
    QTest::qWait(1000);
    EXPECT_EQ(static_cast<int>(pEnd->value()), 150);
}

// "Flip curve vertically" on the growth curve opened from the timeline is one undo step, and
// undo brings the curve back (as it does for a generator's curves).
TEST_F(TimelineInWindowTest, UndoRestoresTheFlippedGrowthCurve)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("tree.vpm"), false));
    Route(window);
    CTimelineDockWidget* pTimeline = window.GetTimeline();
    window.Dock("dockTimeline")->show();
    CTreeDocument* pDocument = window.FindCurrentTreeWindow();
    CTreeModel& model = pDocument->GetModel();
    QTest::qWait(500);
    pTimeline->m_pwGrowth->setChecked(true);
    emit pTimeline->m_pwGrowth->clicked(true);
    ASSERT_TRUE(RunIdlePass(window));  // the growth switch is a finished step

    CSplineProperty* pCurve = model.GetTimelineData().m_pGrowthCurve;
    ASSERT_NE(pCurve, nullptr);
    const float fBefore = pCurve->Evaluate(0.25f, nullptr, nullptr);
    // What the growth-curve button asks of the window (it finds the window as the application).
    window.ShowCurveEditor({pCurve}, 2, pTimeline->m_pwGrowthCurve->mapToGlobal(QPoint()), 0.0f,
                           static_cast<float>(model.GetTimelineData().m_uiEndFrame), -1);
    CBezierSplineEditor* pEditor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* pWidget : QApplication::topLevelWidgets())
            if (qobject_cast<CSplineEditorDialog*>(pWidget) != nullptr && pWidget->isVisible())
                pEditor = pWidget->findChild<CBezierSplineEditor*>();
        return pEditor != nullptr;
    }, 10000));
    bool bChosen = false;
    CBezierSplineEditor::s_fnRunMenu = [&bChosen](QMenu& menu, const QPoint&) -> QAction* {
        std::vector<QMenu*> vMenus{&menu};
        for (size_t k = 0; k < vMenus.size(); ++k)
            for (QAction* pAction : vMenus[k]->actions())
            {
                if (pAction->menu() != nullptr)
                    vMenus.push_back(pAction->menu());
                else if (pAction->text() == QStringLiteral("Flip curve vertically") && pAction->isEnabled())
                {
                    bChosen = true;
                    return pAction;
                }
            }
        return nullptr;
    };
    const QPoint centre = pEditor->rect().center();
    QTest::mousePress(pEditor, Qt::RightButton, Qt::NoModifier, centre);
    QTest::mouseRelease(pEditor, Qt::RightButton, Qt::NoModifier, centre);
    ASSERT_TRUE(bChosen);
    const float fFlipped = pCurve->Evaluate(0.25f, nullptr, nullptr);
    ASSERT_GT(std::abs(fFlipped - fBefore), 0.01f);
    ASSERT_TRUE(RunIdlePass(window));

    window.Form().Action("actionUndo")->trigger();
    ASSERT_TRUE(RunIdlePass(window));
    pCurve = model.GetTimelineData().m_pGrowthCurve;
    ASSERT_NE(pCurve, nullptr);
    EXPECT_NEAR(pCurve->Evaluate(0.25f, nullptr, nullptr), fBefore, 1e-4f);
    EXPECT_TRUE(model.GetTimelineData().m_bGrowth) << "the undo took back the growth switch instead";
}

}  // namespace
