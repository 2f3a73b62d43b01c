// The two progress windows: the export panel's painted bar and clamping, its Cancel and Reset,
// and the generic dialog's busy bar and heights.
#include <cmath>
#include <limits>

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include "dadedor/dialogs/ProgressDialog.h"
#include "tests/support/TestFixtures.h"

namespace
{
using ProgressDialogTest = SylvaTest;

// The colours must match exactly, so a blended pixel on row 45 counts as not filled.
bool IsBarGreen(const QImage& image, int x) { return image.pixel(x, 45) == QColor(Qt::darkGreen).rgb(); }
}  // namespace

TEST_F(ProgressDialogTest, ExportPanelClampsAndPaintsTheFraction)
{
    CExportProgressDialog panel(nullptr);
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Exporting"));
    EXPECT_EQ(panel.size(), QSize(250, 110));
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // Fraction given, fraction kept, last green column of the bar (-1: none).
    struct SCase
    {
        float m_fIn, m_fKept;
        // The bar starts at column 10 and a full one is 230 wide. 0.5 fills 115 columns, 10 to
        // 124. 0.999 gives 229.77, cut to 229, so it ends at column 238, just like a full bar,
        // whose last column lies under the frame.
        int m_nLastGreen;
    } cases[] = {
        {0.5f, 0.5f, 10 + 115 - 1},
        {0.999f, 0.999f, 10 + 229 - 1},
        {1.5f, 1.0f, 238},  // column 239 is the frame
        {fNaN, 1.0f, 238},
        {-0.2f, 0.0f, -1},
        {0.0f, 0.0f, -1},
    };
    for (const SCase& c : cases)
    {
        panel.SetCurrent(c.m_fIn);
        // NaN compares false with every number, so the order of the comparisons in a clamp decides
        // where it lands; here it has to be 1, not 0.
        EXPECT_FLOAT_EQ(panel.GetCurrent(), c.m_fKept) << c.m_fIn;
        const QImage image = panel.grab().toImage();
        if (c.m_nLastGreen < 0)
        {
            EXPECT_FALSE(IsBarGreen(image, 11)) << c.m_fIn;
            continue;
        }
        EXPECT_TRUE(IsBarGreen(image, 11)) << c.m_fIn;
        EXPECT_TRUE(IsBarGreen(image, c.m_nLastGreen)) << c.m_fIn;
        EXPECT_FALSE(IsBarGreen(image, c.m_nLastGreen + 1)) << c.m_fIn;
    }
    // Because of the frame the picture can't tell 229 from 230, so cutting instead of rounding is
    // checked on the number itself.
    EXPECT_EQ(CExportProgressDialog::FilledWidth(0.5f), 115);
    EXPECT_EQ(CExportProgressDialog::FilledWidth(0.999f), 229);
}

TEST_F(ProgressDialogTest, ExportPanelCancelLastsUntilReset)
{
    CExportProgressDialog panel(nullptr);
    EXPECT_EQ(panel.GetMessage(), QStringLiteral("Exporting mesh..."));
    panel.SetCurrentMessage(QStringLiteral("Exporting geometry"));
    // Neither the text above nor 0.7 is a starting value, so the checks after Reset show that both
    // are put back.
    panel.SetCurrent(0.7f);
    EXPECT_FALSE(panel.IsCancelled());
    QTest::mouseClick(panel.CancelButton(), Qt::LeftButton);
    EXPECT_TRUE(panel.IsCancelled());
    panel.Reset();
    EXPECT_FALSE(panel.IsCancelled());
    EXPECT_EQ(panel.GetMessage(), QStringLiteral("Exporting mesh..."));
    EXPECT_FLOAT_EQ(panel.GetCurrent(), 0.0f);
}

TEST_F(ProgressDialogTest, GenericDialogBusyBarAndHeights)
{
    CProgressDialog busy(nullptr, 0, false);
    EXPECT_EQ(busy.height(), 75);
    busy.SetProgress(5, QStringLiteral("Working"));
    EXPECT_EQ(busy.Label()->text(), QStringLiteral("Working"));
    // Minimum and maximum 0: Qt's busy indicator, no value applied.
    EXPECT_EQ(busy.ProgressBar()->maximum(), 0);
    // Qt would accept a 5 in a 0 to 0 range. The bar's initial -1 therefore shows that SetProgress
    // changes the label but leaves the value alone.
    EXPECT_EQ(busy.ProgressBar()->value(), -1);

    CProgressDialog counted(nullptr, 8, true);
    EXPECT_EQ(counted.size(), QSize(250, 110));
    counted.SetProgress(3, QStringLiteral("Pass 3"));
    EXPECT_EQ(counted.ProgressBar()->value(), 3);
    EXPECT_FALSE(counted.IsCancelled());
    QTest::mouseClick(counted.findChild<QPushButton*>(QStringLiteral("m_pCancel")), Qt::LeftButton);
    EXPECT_TRUE(counted.IsCancelled());
}
