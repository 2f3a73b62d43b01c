// The season popup and its label editor on a test model: slider steps, stepping between labels,
// label clicks, the label rows and their write-back, and the pictures of both popups.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include "dadedor/dialogs/SeasonLabelDialog.h"
#include "dadedor/dialogs/SeasonSelector.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/property_ui/ClickSlider.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/property_ui/WidgetTest.h"
#include "tests/support/DialogAnswers.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/RecordingSysApp.h"

namespace {

std::string DialogReference(const std::string& name)
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/dialogs/" + name + ".png";
}

class SeasonDialogsTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        m_pDocument = std::make_unique<CTreeDocument>();
        App().m_pCurrentTreeDocument = m_pDocument.get();
    }
    void TearDown() override
    {
        App().m_pCurrentTreeDocument = nullptr;
        m_pDocument.reset();
        WidgetTest::TearDown();
    }

    STimelineSettings Record() const { return m_pDocument->GetModel().GetTimelineData(); }
    void SetSeason(float fSeason, std::vector<SSeasonLabel> vLabels = STimelineSettings().m_vSeasonLabels)
    {
        STimelineSettings record = Record();
        record.m_fSeason = fSeason;
        record.m_vSeasonLabels = std::move(vLabels);
        m_pDocument->GetModel().SetTimelineData(record);
    }
    size_t LabelSteps() const
    {
        size_t n = 0;
        for (const auto& step : App().m_vUndoSteps)
            n += step.m_sText == "season labels" ? 1 : 0;
        return n;
    }

    std::unique_ptr<CTreeDocument> m_pDocument;
};

TEST_F(SeasonDialogsTest, SelectorSliderSteppingAndLabelClicks)
{
    CSeasonSelector selector;
    // A season the slider cannot show exactly: popping up must not write it back.
    SetSeason(0.33333f);
    selector.Popup(QString(), QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&selector));
    EXPECT_EQ(selector.GetSlider()->value(), 3333);
    EXPECT_EQ(Record().m_fSeason, 0.33333f);

    selector.GetSlider()->setValue(5000);
    EXPECT_EQ(Record().m_fSeason, 0.5f);

    const struct
    {
        float fFrom;
        const char* pszButton;
        float fTo;
    } steps[] = {{0.333f, "m_pNext", 0.666f},   {0.333f, "m_pPrevious", 0.0f}, {1.0f, "m_pNext", 0.0f},
                 {0.0f, "m_pPrevious", 1.0f},   {0.3325f, "m_pNext", 0.666f},  {0.3325f, "m_pPrevious", 0.0f}};
    for (const auto& s : steps)
    {
        SetSeason(s.fFrom);
        selector.UpdateFromModel();
        QTest::mouseClick(selector.findChild<QToolButton*>(s.pszButton), Qt::LeftButton);
        EXPECT_FLOAT_EQ(Record().m_fSeason, s.fTo) << s.fFrom << " " << s.pszButton;
    }

    // "Summer" by its text; beside it, inside the wider painted box, nothing happens.
    SetSeason(0.9f);
    selector.UpdateFromModel();
    const QRect hit = selector.LabelBox(1, false);
    const QRect painted = selector.LabelBox(1, true);
    ASSERT_GT(painted.width(), hit.width() + 4);
    QTest::mouseClick(&selector, Qt::LeftButton, {}, QPoint(painted.left() + 1, hit.center().y()));
    EXPECT_EQ(Record().m_fSeason, 0.9f);
    QTest::mouseClick(&selector, Qt::LeftButton, {}, hit.center());
    EXPECT_EQ(selector.GetSlider()->value(), 3330);
    EXPECT_EQ(Record().m_fSeason, 0.333f);

    // The dropped-leaves switch changes only its own field.
    QTest::mouseClick(selector.findChild<QCheckBox*>("m_pwShowDroppedLeaves"), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_TRUE(Record().m_bSeasonShowDroppedLeaves);
    EXPECT_EQ(Record().m_fSeason, 0.333f);

    // Each change made above is one "season" step of the document; a click that changes
    // nothing records none.
    const size_t nChanges = 9;  // the slider, six label steps, the label click, the switch
    ASSERT_EQ(App().m_vUndoSteps.size(), nChanges);
    for (const auto& step : App().m_vUndoSteps)
    {
        EXPECT_EQ(step.m_sText, "season");
        EXPECT_EQ(step.m_pObject, static_cast<LumPropertyContainer*>(m_pDocument.get()));
    }

    // Without labels stepping does nothing; a season from a file outside 0..1 or NaN is clamped.
    SetSeason(0.25f, {});
    selector.UpdateFromModel();
    QTest::mouseClick(selector.findChild<QToolButton*>("m_pNext"), Qt::LeftButton);
    QTest::mouseClick(selector.findChild<QToolButton*>("m_pPrevious"), Qt::LeftButton);
    EXPECT_EQ(Record().m_fSeason, 0.25f);
    SetSeason(std::numeric_limits<float>::quiet_NaN());
    selector.UpdateFromModel();
    EXPECT_EQ(selector.GetSlider()->value(), 0);
    SetSeason(7.0f);
    selector.UpdateFromModel();
    EXPECT_EQ(selector.GetSlider()->value(), 10000);
    // Reading the model back into the controls records nothing.
    EXPECT_EQ(App().m_vUndoSteps.size(), nChanges);
}

TEST_F(SeasonDialogsTest, LabelRowsAreAppliedSortedAndOnlyWhenChanged)
{
    SetSeason(0.42f, {{"Early", 0.3333f}});
    CSeasonSelector selector;
    CSeasonLabelDialog& labels = *selector.GetLabelDialog();
    ASSERT_EQ(labels.RowCount(), 1);
    EXPECT_EQ(labels.RowPosition(0)->text(), "0.333");

    labels.Popup(QString(), QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&labels));
    labels.Add();
    ASSERT_EQ(labels.RowCount(), 2);
    EXPECT_EQ(labels.RowName(1)->text(), "New");
    EXPECT_EQ(labels.RowName(1)->selectedText(), "New");
    EXPECT_NEAR(labels.RowPosition(1)->value(), 0.42, 1e-6);
    EXPECT_EQ(Record().m_vSeasonLabels.size(), 1u);  // not written before the hide
    labels.RowPosition(1)->setValue(0.2);

    labels.hide();
    const std::vector<SSeasonLabel> sorted = {{"New", 0.2f}, {"Early", 0.333f}};
    EXPECT_EQ(Record().m_vSeasonLabels, sorted);
    EXPECT_EQ(labels.RowName(0)->text(), "Early");  // the rows keep their order
    EXPECT_EQ(LabelSteps(), 1u);

    // A hide that changes nothing writes nothing and records no step.
    labels.Popup(QString(), QPoint(40, 40));
    labels.hide();
    EXPECT_EQ(LabelSteps(), 1u);

    // Deleting a row writes at once.
    QTest::mouseClick(labels.RowDelete(0), Qt::LeftButton);
    const std::vector<SSeasonLabel> left = {{"New", 0.2f}};
    EXPECT_EQ(Record().m_vSeasonLabels, left);
    EXPECT_EQ(labels.RowCount(), 1);
    EXPECT_EQ(LabelSteps(), 2u);

    // Reset asks first: No keeps the rows, Yes writes the four defaults.
    for (const auto eAnswer : {QMessageBox::No, QMessageBox::Yes})
    {
        AnswerNextModal<QMessageBox>([eAnswer](QMessageBox* pBox) { pBox->button(eAnswer)->click(); });
        QTest::mouseClick(labels.findChild<QPushButton*>("m_pReset"), Qt::LeftButton);
    }
    EXPECT_EQ(Record().m_vSeasonLabels, STimelineSettings().m_vSeasonLabels);
    EXPECT_EQ(labels.RowCount(), 4);
    EXPECT_TRUE(labels.m_bHideOnDeactivate);
}

TEST_F(SeasonDialogsTest, WithoutTreeOnlyTheAddRowAndNoWrite)
{
    App().m_pCurrentTreeDocument = nullptr;
    CSeasonSelector selector;
    CSeasonLabelDialog& labels = *selector.GetLabelDialog();
    EXPECT_EQ(labels.RowCount(), 0);
    labels.Add();
    EXPECT_EQ(labels.RowCount(), 1);
    EXPECT_DOUBLE_EQ(labels.RowPosition(0)->value(), 0.0);
    labels.show();
    labels.hide();
    selector.Popup(QStringLiteral("Season"), QPoint(10, 10));
    QTest::mouseClick(selector.findChild<QToolButton*>("m_pNext"), Qt::LeftButton);
    EXPECT_TRUE(App().m_vUndoSteps.empty());
}

TEST_F(SeasonDialogsTest, Pictures)
{
    SetSeason(0.333f);
    CSeasonSelector selector;
    selector.Popup(QStringLiteral("Season"), QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&selector));
    EXPECT_TRUE(MatchesReferenceImage(selector.grab().toImage(), DialogReference("season_selector")));

    CSeasonLabelDialog& labels = *selector.GetLabelDialog();
    labels.Popup(QString(), QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&labels));
    EXPECT_TRUE(MatchesReferenceImage(labels.grab().toImage(), DialogReference("season_labels")));
}

}  // namespace
