// The window's layout at 800 x 600 and at a larger size (what maximising gives on the test's
// 1280 x 1024 display; it has no window manager to maximise with): the view keeps the larger part of the width,
// the side columns and the timeline open at usable sizes and come back when the window grows,
// the statistics overlay covers at most a quarter of the view, and the property bar's labels
// of a selected generator are not cut.
#include <string>
#include <vector>

#include <QtGui/QScreen>
#include <QtWidgets/QAction>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QSlider>

#include "dadedor/generation/Generator.h"
#include "dadedor/property_ui/PropertyBar.h"
#include "dadedor/property_ui/ScrollableToolbox.h"
#include "dadedor/property_ui/ScrollableToolboxItem.h"
#include "dadedor/property_ui/TimelineDockWidget.h"
#include "dadedor/shell/Application.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

class WindowLayoutTest : public ShellWindowTest
{
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        InstallApplicationFont();
        QSettings settings;
        settings.setValue(QStringLiteral("MainWindow/Width"), 800);
        settings.setValue(QStringLiteral("MainWindow/Height"), 600);
    }
    // The window's picture, kept in the test folder when a check failed.
    void KeepPicture(MainWindow& window, const std::string& name)
    {
        if (HasFailure() && QGuiApplication::primaryScreen() != nullptr)
            QGuiApplication::primaryScreen()->grabWindow(window.winId()).save(QString::fromStdString(PathOf(name)));
    }
};

// The labels of the rows in the toolbox's visible band that do not fit their column.
void CutLabels(const CScrollableToolboxItem* pItem, const QFontMetrics& metrics, std::vector<std::string>& vOut)
{
    if (pItem->m_vChildren.isEmpty())
    {
        const int nWidth = CScrollableToolbox::s_nLabelWidth - pItem->m_rcItem.left() + 1;
        if (pItem->OverlapsVisibleBand() && pItem->ElideLabel(metrics, nWidth) != pItem->GetLabel())
            vOut.push_back(pItem->GetLabel().toStdString() + " (" +
                           std::to_string(metrics.horizontalAdvance(pItem->GetLabel())) + " in " +
                           std::to_string(nWidth) + ")");
        return;
    }
    for (const CScrollableToolboxItem* pChild : pItem->m_vChildren)
        CutLabels(pChild, metrics, vOut);
}

}  // namespace

TEST_F(WindowLayoutTest, DocksFitTheWindowAndComeBackWhenItGrows)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.size(), QSize(800, 600));
    ASSERT_TRUE(window.LoadModelFile(SYLVA_SOURCE_DIR "/data/samples/broadleaf_tree.vpm", false));
    CTreeWindow* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    ASSERT_NE(pTree, nullptr);
    CTreeModel& model = pTree->GetModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return RunIdlePass(window, 2000) && !model.IsComputeRequested(); }, 120000));
    // A generator selected (the overlay has a second record) and the timeline shown.
    for (CGenerator* pGenerator : model.GetGenerators())
        pGenerator->SetSelected(pGenerator->GetName() == "Twigs");
    window.SceneChanged(true);
    window.Form().Action("actionTimeline")->trigger();
    ASSERT_TRUE(RunIdlePass(window));

    auto* pEditor = window.findChild<QDockWidget*>(QStringLiteral("dockGenerationEditor"));
    auto* pMaterials = window.findChild<QDockWidget*>(QStringLiteral("AssetMaterialPane"));
    CTimelineDockWidget* pTimeline = window.GetTimeline();
    ASSERT_NE(pEditor, nullptr);
    ASSERT_NE(pMaterials, nullptr);
    ASSERT_TRUE(pTimeline->isVisible());
    QSlider* pSlider = pTimeline->findChild<QSlider*>(QStringLiteral("m_pwTimeSlider"));
    ASSERT_NE(pSlider, nullptr);

    struct SCase
    {
        int m_nWidth, m_nHeight;
        int m_nLeft, m_nRight;  // the side columns' widths, within 4 pixels
    };
    // Small, larger (maximised), small again, larger again.
    const SCase cases[] = {{800, 600, 336, 200}, {1260, 960, 360, 315}, {800, 600, 336, 200}, {1260, 960, 360, 315}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.m_nWidth) + " x " + std::to_string(c.m_nHeight));
        window.resize(c.m_nWidth, c.m_nHeight);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == QSize(c.m_nWidth, c.m_nHeight); }, 5000))
            << window.width() << " x " << window.height();
        QTest::qWait(200);  // the docks are fitted after the layout
        ASSERT_TRUE(RunIdlePass(window));
        QTest::qWait(50);
        EXPECT_NEAR(pEditor->width(), c.m_nLeft, 4);
        EXPECT_NEAR(window.GetPropertyBar()->width(), c.m_nLeft, 4);
        EXPECT_NEAR(pMaterials->width(), c.m_nRight, 4);

        // The view has the largest share of the width and most of the height.
        const QSize view(pTree->Display().GetWidth(), pTree->Display().GetHeight());
        EXPECT_GE(view.width(), c.m_nWidth * 3 / 10);
        EXPECT_GE(view.height(), c.m_nHeight * 9 / 20);

        // The timeline runs from the left column to the window's edge, as high as its
        // controls, with a slider to scrub.
        EXPECT_EQ(pTimeline->x() + pTimeline->width(), c.m_nWidth);
        EXPECT_GE(pTimeline->width(), c.m_nWidth / 2);
        EXPECT_GE(pTimeline->height(), pTimeline->sizeHint().height() - 4);
        EXPECT_LE(pTimeline->height(), c.m_nHeight / 4);
        EXPECT_GE(pSlider->width(), c.m_nWidth / 5);

        // The material pane's group boxes keep their minimum sizes (a scroll area takes the rest).
        for (const QGroupBox* pBox : pMaterials->findChildren<QGroupBox*>())
        {
            if (!pBox->isVisible())
                continue;
            const QSize minimum = pBox->minimumSizeHint();
            EXPECT_TRUE(pBox->width() >= minimum.width() && pBox->height() >= minimum.height())
                << pBox->title().toStdString() << ": " << pBox->width() << " x " << pBox->height() << " below "
                << minimum.width() << " x " << minimum.height();
        }

        // The overlay shows both records' titles within a quarter of the view.
        const SStatisticsOverlay overlay = pTree->StatisticsOverlayLayout();
        ASSERT_GE(overlay.m_vLines.size(), 4u);
        EXPECT_EQ(overlay.m_vLines.front(), "POLYGONS - MODEL");
        EXPECT_LE(overlay.m_fWidth * overlay.m_fHeight, 0.25f * static_cast<float>(view.width() * view.height()));
        EXPECT_GE(overlay.m_fBottom, 0.0f);
        EXPECT_LE(overlay.m_fBottom + overlay.m_fHeight, static_cast<float>(view.height()));

        // The selected generator's rows keep their labels whole.
        CScrollableToolbox* pToolbox = window.GetPropertyBar()->GetToolbox();
        pToolbox->viewport()->repaint();
        ASSERT_GT(pToolbox->GetItems().size(), 3u);
        std::vector<std::string> vCut;
        for (const CScrollableToolboxItem* pItem : pToolbox->GetItems())
            CutLabels(pItem, pToolbox->viewport()->fontMetrics(), vCut);
        EXPECT_EQ(vCut, std::vector<std::string>{});
        KeepPicture(window, "layout_" + std::to_string(c.m_nWidth) + ".png");
    }
}
