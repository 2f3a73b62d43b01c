// The property bar in the window on a 1600 x 1000 screen: at the first layout a generator of a
// large model shows enough rows below its group headers, and no button of the bar is narrower
// or lower than its text, whatever share of the left side the bar has.
#include <QtGui/QScreen>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QPushButton>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/property_ui/PropertyBar.h"
#include "dadedor/property_ui/ScrollableToolbox.h"
#include "dadedor/property_ui/ScrollableToolboxItem.h"
#include "dadedor/shell/Application.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

class PropertyBarLayoutTest : public ShellWindowTest
{
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        InstallApplicationFont();
        QSettings settings;
        settings.setValue(QStringLiteral("MainWindow/Width"), 1600);
        settings.setValue(QStringLiteral("MainWindow/Height"), 1000);
    }
    // The window's picture as the screen shows it, kept in the test folder when a check failed.
    void KeepPicture(MainWindow& window, const std::string& name)
    {
        if (HasFailure() && QGuiApplication::primaryScreen() != nullptr)
            QGuiApplication::primaryScreen()->grabWindow(window.winId()).save(QString::fromStdString(PathOf(name)));
    }
};

// Rows (items without children) in the toolbox's band between the stacked headers.
int VisibleRows(const CScrollableToolboxItem* pItem)
{
    int nRows = pItem->m_vChildren.isEmpty() && pItem->OverlapsVisibleBand() ? 1 : 0;
    for (const CScrollableToolboxItem* pChild : pItem->m_vChildren)
        nRows += VisibleRows(pChild);
    return nRows;
}

// Every shown push button of the bar whose text does not fit it.
std::vector<std::string> CutButtons(CPropertyBar* pBar)
{
    std::vector<std::string> vCut;
    for (QPushButton* pButton : pBar->findChildren<QPushButton*>())
    {
        if (!pButton->isVisible() || pButton->text().isEmpty())
            continue;
        const QFontMetrics metrics(pButton->font());
        int nNeeded = metrics.horizontalAdvance(pButton->text());
        if (!pButton->icon().isNull())
            nNeeded += pButton->iconSize().width();
        if (pButton->width() < nNeeded || pButton->height() < metrics.height())
            vCut.push_back(pButton->text().toStdString() + " " + std::to_string(pButton->width()) + "x" +
                           std::to_string(pButton->height()) + " < " + std::to_string(nNeeded));
    }
    return vCut;
}

TEST_F(PropertyBarLayoutTest, TheFirstLayoutShowsTwelveRowsOfALargeModelsGenerator)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("large_tree.vpm", "large_tree.vpm"), false));
    ASSERT_TRUE(RunIdlePass(window));
    CTreeModel& model = window.FindCurrentTreeWindow()->GetModel();
    CGenerator* pBranches = nullptr;
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->GetName() == "Branches 3")
            pBranches = pGenerator;
    ASSERT_NE(pBranches, nullptr);
    model.SetAllSelected(false);
    pBranches->SetSelected(true);
    window.SceneChanged(true);
    ASSERT_TRUE(RunIdlePass(window));

    CScrollableToolbox* pToolbox = window.GetPropertyBar()->GetToolbox();
    ASSERT_GT(pToolbox->GetItems().size(), 12u);  // more groups than fit stacked
    const auto rows = [pToolbox] {
        int nRows = 0;
        for (const CScrollableToolboxItem* pItem : pToolbox->GetItems())
            nRows += VisibleRows(pItem);
        return nRows;
    };
    // The layout runs with the next paint.
    pToolbox->viewport()->repaint();
    EXPECT_GE(rows(), 12);
    EXPECT_EQ(CutButtons(window.GetPropertyBar()), std::vector<std::string>{});

    // Scrolled to the middle, the rows keep their room; near the end the few headers after the
    // group stay stacked below.
    const std::vector<CScrollableToolboxItem*>& vGroups = pToolbox->GetItems();
    pToolbox->ScrollToItem(vGroups[vGroups.size() / 2], true);
    pToolbox->viewport()->repaint();
    EXPECT_GE(rows(), 12);
    pToolbox->ScrollToItem(vGroups[vGroups.size() - 3], true);
    pToolbox->viewport()->repaint();
    EXPECT_EQ(pToolbox->m_nVisibleBottom, pToolbox->viewport()->height() - 1 - 2 * CScrollableToolbox::s_nRowHeight);
    KeepPicture(window, "property_bar_rows.png");
}

TEST_F(PropertyBarLayoutTest, TheHomeButtonsKeepTheirTextInAnyShareOfTheLeftSide)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* pEditor = window.findChild<QDockWidget*>(QStringLiteral("dockGenerationEditor"));
    ASSERT_NE(pEditor, nullptr);
    struct SCase
    {
        int m_nEditorShare, m_nBarShare;  // of the left side's height
        int m_nWidth;                     // of the left docks
    };
    const SCase cases[] = {{2, 3, 360}, {9, 1, 360}, {1, 1, 220}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.m_nEditorShare) + ":" + std::to_string(c.m_nBarShare) + " at " +
                     std::to_string(c.m_nWidth));
        window.resizeDocks({pEditor, window.GetPropertyBar()}, {c.m_nEditorShare * 100, c.m_nBarShare * 100},
                           Qt::Vertical);
        window.resizeDocks({window.GetPropertyBar()}, {c.m_nWidth}, Qt::Horizontal);
        QTest::qWait(50);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.GetPropertyBar()->width() <= c.m_nWidth + 1; }, 5000));
        EXPECT_EQ(CutButtons(window.GetPropertyBar()), std::vector<std::string>{});
    }
    KeepPicture(window, "property_bar_home.png");
}

}  // namespace

