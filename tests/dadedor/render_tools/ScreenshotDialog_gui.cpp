// The screenshot dialog's slots in a bare shown dialog: the kept aspect (and a reference size of
// 0), the shadow that the other options exclude, the wind timing, the clipboard end and the
// background colour.
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include "dadedor/property_ui/ColorButton.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/render_tools/ScreenshotDialog.h"

TEST(ScreenshotDialogTest, SizeFollowsTheReferenceAspect)
{
    CScreenshotDialog dialog;
    dialog.SetReferenceSize(800, 600);
    // Hidden: no adjustment.
    dialog.m_pWidth->setValue(400);
    EXPECT_EQ(dialog.m_pHeight->value(), 1024);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.m_pWidth->setValue(1000);
    EXPECT_EQ(dialog.m_pHeight->value(), 750);
    dialog.m_pHeight->setValue(300);
    EXPECT_EQ(dialog.m_pWidth->value(), 400);
    // Off: the boxes are free; on again: the larger side leads.
    dialog.m_pAspect->setChecked(false);
    dialog.m_pWidth->setValue(1600);
    EXPECT_EQ(dialog.m_pHeight->value(), 300);
    dialog.m_pAspect->setChecked(true);
    EXPECT_EQ(dialog.m_pHeight->value(), 1200);
    // A reference size of 0 changes nothing (no division by zero).
    dialog.SetReferenceSize(0, 0);
    dialog.m_pWidth->setValue(500);
    dialog.m_pHeight->setValue(700);
    EXPECT_EQ(dialog.m_pWidth->value(), 500);
    EXPECT_EQ(dialog.m_pHeight->value(), 700);
}

TEST(ScreenshotDialogTest, ShadowWindClipboardAndColour)
{
    CScreenshotDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.m_pShadow->setChecked(true);
    dialog.m_pTransparent->setChecked(true);
    EXPECT_FALSE(dialog.m_pShadow->isEnabled());
    EXPECT_FALSE(dialog.m_pShadowLabel->isEnabled());
    EXPECT_FALSE(dialog.m_pShadow->isChecked());
    dialog.m_pWireframe->setChecked(true);
    dialog.m_pTransparent->setChecked(false);
    EXPECT_FALSE(dialog.m_pShadow->isEnabled());
    dialog.m_pWireframe->setChecked(false);
    EXPECT_TRUE(dialog.m_pShadow->isEnabled());
    EXPECT_TRUE(dialog.m_pShadowLabel->isEnabled());

    // Timing: 30 frames at 15 per second last 2 seconds; a length of 0 gives rate 0.
    EXPECT_FALSE(dialog.m_pFrameRate->isEnabled());
    dialog.m_pWind->setChecked(true);
    EXPECT_TRUE(dialog.m_pFrameRate->isEnabled());
    EXPECT_TRUE(dialog.m_pLengthLabel->isEnabled());
    dialog.m_pFrameCount->setValue(30.7);
    dialog.m_pFrameRate->setValue(15);
    EXPECT_DOUBLE_EQ(dialog.m_pLength->value(), 2);
    dialog.m_pLength->setValue(3);
    EXPECT_DOUBLE_EQ(dialog.m_pFrameRate->value(), 10);
    dialog.m_pLength->setValue(0);
    EXPECT_DOUBLE_EQ(dialog.m_pFrameRate->value(), 0);
    dialog.m_pFrameRate->setValue(0);
    EXPECT_DOUBLE_EQ(dialog.m_pLength->value(), 0);

    dialog.ColorChanged(QColor(10, 20, 30));
    EXPECT_EQ(dialog.m_pBackground->GetColor(), QColor(10, 20, 30));

    EXPECT_FALSE(dialog.IsToClipboard());
    dialog.m_pClipboard->click();
    EXPECT_TRUE(dialog.IsToClipboard());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
