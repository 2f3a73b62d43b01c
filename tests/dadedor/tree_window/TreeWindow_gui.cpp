// A model opened in the main window: its tree window draws it in the 3-D view, different
// models give different pictures, and a click on the tree selects what is under it. Each test
// runs in its own process with its own settings folder.
#include <QtCore/QSettings>
#include <QtTest/QTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiSubWindow>

#include <algorithm>

#include "dadedor/generation/Generator.h"
#include "dadedor/shell/Application.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/shell/MdiAreaWithImage.h"
#include "dadedor/tree_window/DisplaySystemGroupWidget.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/MainWindowFileTest.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/TestFiles.h"

namespace {

class TreeWindowTest : public MainWindowFileTest
{
protected:
    void SetUp() override
    {
        MainWindowFileTest::SetUp();
        InstallApplicationFont();
    }
    static CDisplaySystemWidget* CurrentView(MainWindow& window)
    {
        QMdiSubWindow* pSub = window.MdiArea()->currentSubWindow();
        auto* pGroup = pSub != nullptr ? qobject_cast<CDisplaySystemGroupWidget*>(pSub->widget()) : nullptr;
        return pGroup != nullptr ? pGroup->GlWidget() : nullptr;
    }
    // The view of the current tab, painted now.
    static QImage ViewPicture(MainWindow& window)
    {
        CDisplaySystemWidget* pView = CurrentView(window);
        if (pView == nullptr)
            return QImage();
        pView->makeCurrent();
        pView->updateGL();
        pView->updateGL();
        return pView->grabFrameBuffer(false);
    }
    // The view once two frames in a row are the same: what the first frames after a load
    // still change (fades, deferred requests) takes longer on a busy machine.
    static QImage SettledPicture(MainWindow& window)
    {
        QImage last = ViewPicture(window);
        for (int i = 0; i < 40; ++i)
        {
            Wait(50);
            QImage next = ViewPicture(window);
            if (next == last)
                break;
            last = std::move(next);
        }
        return last;
    }
    // A point well inside the trunk: between a third and half the height (above the statistics
    // overlay), nearest the middle column, the centre of a run of seven pixels that all stand
    // out from the background. The middle column itself may graze the trunk's edge, where the
    // shaded picture and the pick disagree by a pixel (y -1 when nothing stands out).
    static QPoint TrunkPoint(const QImage& picture)
    {
        const QRgb background = picture.pixel(4, picture.height() / 3);
        const auto standsOut = [&](int x, int y) {
            return qAbs(qGray(picture.pixel(x, y)) - qGray(background)) > 24;
        };
        const int xMiddle = picture.width() / 2, nReach = picture.width() / 8;
        QPoint best(xMiddle, -1);
        int nBestOffset = nReach + 1;
        for (int y = picture.height() / 3; y < picture.height() / 2; ++y)
            for (int x = std::max(3, xMiddle - nReach); x <= std::min(picture.width() - 4, xMiddle + nReach); ++x)
            {
                bool bInside = true;
                for (int d = -3; d <= 3 && bInside; ++d)
                    bInside = standsOut(x + d, y);
                if (bInside && qAbs(x - xMiddle) < nBestOffset)
                {
                    nBestOffset = qAbs(x - xMiddle);
                    best = QPoint(x, y);
                }
            }
        return best;
    }
    // The first release arms nothing; a click picks on the next frame.
    static void Click(MainWindow& window, const QPoint& at)
    {
        CDisplaySystemWidget* pView = CurrentView(window);
        for (int i = 0; i < 2; ++i)
        {
            QTest::mousePress(pView, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseRelease(pView, Qt::LeftButton, Qt::NoModifier, at);
            ViewPicture(window);
        }
    }
    static int DifferingPixels(const QImage& a, const QImage& b)
    {
        int n = 0;
        for (int y = 0; y < a.height() && y < b.height(); ++y)
            for (int x = 0; x < a.width() && x < b.width(); ++x)
                n += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 24;
        return n;
    }
};

}  // namespace

TEST_F(TreeWindowTest, SamplesAreDrawnAndDifferentModelsLookDifferent)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.LoadModelFile(SampleModel("two_level_tree.vpm"), false));
    const QImage two = SettledPicture(window);
    ASSERT_FALSE(two.isNull());
    // Stated tolerance: 16 levels per channel on at most 2 % of the pixels.
    EXPECT_TRUE(MatchesReferenceImage(two, SYLVA_TEST_DATA_DIR "/images/tree_window_two_level_tree.png", 16, 0.02));

    ASSERT_TRUE(window.LoadModelFile(SampleModel("large_tree.vpm"), false));
    const QImage large = SettledPicture(window);
    ASSERT_EQ(large.size(), two.size());
    EXPECT_GT(DifferingPixels(two, large), two.width() * two.height() / 50);  // clearly another tree
}

TEST_F(TreeWindowTest, AClickOnTheTrunkSelectsItsGenerator)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.LoadModelFile(SampleModel("two_level_tree.vpm"), false));
    Wait(200);
    auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    ASSERT_NE(pTree, nullptr);
    const QImage picture = ViewPicture(window);
    ASSERT_FALSE(picture.isNull());

    const QPoint trunk = TrunkPoint(picture);
    ASSERT_GE(trunk.y(), 0);
    const auto anySelected = [pTree] {
        for (CGenerator* pGenerator : pTree->GetModel().GetGenerators())
            if (pGenerator->IsSelected())
                return true;
        return false;
    };
    ASSERT_FALSE(anySelected());
    Click(window, trunk);
    EXPECT_TRUE(anySelected());
    // The statistics overlay counts the selection once the main window has handled the change
    // (in the program the main window is the application object; here the recorder is).
    window.SceneChanged(true);
    ViewPicture(window);
    const std::vector<std::string> lines = pTree->StatisticsLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "POLYGONS - SELECTED"), lines.end());
}

TEST_F(TreeWindowTest, DeleteRemovesWhatWasClickedFromThePictureAndUndoRestoresIt)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.LoadModelFile(SampleModel("two_level_tree.vpm"), false));
    Wait(200);
    auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    ASSERT_NE(pTree, nullptr);
    const QImage before = ViewPicture(window);
    const QPoint trunk = TrunkPoint(before);
    ASSERT_GE(trunk.y(), 0);
    const size_t uGenerators = pTree->GetModel().GetGenerators().size();
    Click(window, trunk);
    const auto selectedGrown = [pTree] {
        for (CGenerator* pGenerator : pTree->GetModel().GetGenerators())
            if (pGenerator->IsSelected() && !pGenerator->m_bIsTreeGenerator)
                return true;
        return false;
    };
    ASSERT_TRUE(selectedGrown());

    QTest::keyClick(CurrentView(window), Qt::Key_Delete);
    pTree->FinishUndoStep();
    Wait(300);
    const QImage deleted = ViewPicture(window);
    EXPECT_LT(pTree->GetModel().GetGenerators().size(), uGenerators);
    ASSERT_FALSE(pTree->GetUndoStack().empty());
    EXPECT_EQ(pTree->GetUndoStack().back().m_sDescription, "object deletion");
    EXPECT_GT(DifferingPixels(before, deleted), before.width() * before.height() / 200);

    // Ctrl+Z on the view runs the Edit menu's undo. (In the program the main window hears of the
    // new undo step as the application object; shortcuts reach the active window only, made
    // active right before the key with no focus event between.)
    window.RebuildUndoMenu();
    ASSERT_TRUE(window.Form().Action("actionUndo")->isEnabled());
    QApplication::setActiveWindow(&window);
    QTest::keyClick(CurrentView(window), Qt::Key_Z, Qt::ControlModifier);
    Wait(300);
    EXPECT_EQ(pTree->GetModel().GetGenerators().size(), uGenerators);
    // The restored branches are drawn by the next frames, without anything else recomputing
    // (waited for: a loaded machine takes more than a few frames for the compute).
    QImage restored;
    // A timeout is reported by the check below.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            restored = ViewPicture(window);
            return DifferingPixels(before, restored) < before.width() * before.height() / 1000;
        },
        10000));
    EXPECT_LT(DifferingPixels(before, restored), before.width() * before.height() / 1000);
}
