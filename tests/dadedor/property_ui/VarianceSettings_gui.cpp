/*
 * Edits three curve properties at once through the variance popup and reads the result back from
 * the properties and the recorded undo steps. Open clears the recorded steps and hands the curves
 * to the popup, which shows the values of the first one. The tests then drive its child widgets,
 * found by object name. The first change after an opening records one step per object, later ones
 * none until the next opening. A changed field goes to all three curves, while the others must
 * keep their exact floats.
 */
#include <memory>

#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>

#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/ClickSlider.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/ThumbWheel.h"
#include "dadedor/property_ui/VarianceSettingsDialog.h"
#include "tests/dadedor/property_ui/WidgetTest.h"

namespace {

// Three objects whose curve properties differ; the popup is opened for all three.
class VarianceSettingsTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The variances differ so that a test can tell whose value the popup shows.
        const float afVariance[3] = {0.25f, 0.5f, 0.75f};
        for (int i = 0; i < 3; ++i)
        {
            m_apBoxes[i] = std::make_unique<CCurveBox>("Box " + std::to_string(i));
            m_apCurves[i] = new CSplineProperty("Generation:Size", m_apBoxes[i].get());
            m_apBoxes[i]->AddProperty(m_apCurves[i]);
            m_apCurves[i]->m_bHasVariance = true;
            m_apCurves[i]->m_fVariance = afVariance[i];
            m_apCurves[i]->m_fCohesion = 0.3f;
            // This and the offset have more decimals than a field need show: the offset box would
            // turn 0.12345 into 0.123, so a value written back from an untouched box would be
            // noticed.
            m_apCurves[i]->m_fCohesionScale = 1.23456f;
            m_apCurves[i]->m_fCohesionOffset = 0.12345f;
        }
        m_pPopup = std::make_unique<CVarianceSettingsDialog>();
    }

    void Open()
    {
        App().m_vUndoSteps.clear();
        m_pPopup->EditProperties({m_apCurves[0], m_apCurves[1], m_apCurves[2]}, QPoint(300, 300));
    }

    template <class T>
    T* Child(const char* pszName) const
    {
        T* p = m_pPopup->findChild<T*>(pszName);
        // Not fatal, because a fatal assertion cannot be used in a function that returns a value;
        // the name in the message tells which widget is missing.
        EXPECT_NE(p, nullptr) << pszName;
        return p;
    }

    // The wheel counts from the point of the press, so 50 pixels at a thousandth each add 0.05.
    void WheelBy(const char* pszWheel, int nPixels)
    {
        CThumbWheel* pWheel = Child<CThumbWheel>(pszWheel);
        Press(pWheel, QPoint(0, 5));
        MoveHeld(pWheel, QPoint(nPixels, 5));
        Release(pWheel, QPoint(nPixels, 5));
    }

    std::unique_ptr<CCurveBox> m_apBoxes[3];
    CSplineProperty* m_apCurves[3] = {};
    // Declared last and therefore destroyed first, before the boxes whose curves it was given.
    std::unique_ptr<CVarianceSettingsDialog> m_pPopup;
};

TEST_F(VarianceSettingsTest, FirstChangeRecordsOneUndoStepPerObject)
{
    Open();
    EXPECT_TRUE(m_pPopup->isVisible());
    EXPECT_EQ(m_pPopup->windowTitle(), "Variance Settings");
    EXPECT_EQ(m_pPopup->pos(), QPoint(310, 300));
    auto* pVariance = Child<CDoubleSpinBox>("m_pwVariance");
    EXPECT_EQ(pVariance->value(), 0.25);  // the first object's
    // Loading the fields sets their values too, but must not count as an edit.
    EXPECT_TRUE(App().m_vUndoSteps.empty());

    pVariance->setValue(0.4);
    ASSERT_EQ(App().m_vUndoSteps.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(App().m_vUndoSteps[i].m_pObject, m_apBoxes[i].get());
        EXPECT_EQ(App().m_vUndoSteps[i].m_sText, "Variance edit");
        EXPECT_FLOAT_EQ(m_apCurves[i]->m_fVariance, 0.4f);
    }
    // Still the same opening: the new values reach the curves, but the step count stays at 3.
    pVariance->setValue(0.6);
    Child<QComboBox>("m_pwDistribution")->setCurrentIndex(1);
    EXPECT_EQ(App().m_vUndoSteps.size(), 3u);
    for (CSplineProperty* p : m_apCurves)
    {
        EXPECT_FLOAT_EQ(p->m_fVariance, 0.6f);
        EXPECT_EQ(p->m_eDistribution, 1);  // "Gaussian (bell curve)"
    }

    Open();  // the next opening records again
    pVariance->setValue(0.7);
    EXPECT_EQ(App().m_vUndoSteps.size(), 3u);
}

TEST_F(VarianceSettingsTest, UntouchedFieldsSurviveExactly)
{
    Open();
    EXPECT_EQ(Child<CClickSlider>("m_pwCohesion")->value(), 699);  // (1 - 0.3) x 999 = 699.3
    Child<CDoubleSpinBox>("m_pwVariance")->setValue(0.4);
    for (CSplineProperty* p : m_apCurves)
    {
        // Compared exactly: writing the slider back would give 1 - 699 / 999 = 0.3003 instead of
        // 0.3.
        EXPECT_EQ(p->m_fCohesion, 0.3f);
        EXPECT_EQ(p->m_fCohesionScale, 1.23456f);
        EXPECT_EQ(p->m_fCohesionOffset, 0.12345f);
    }

    // A slider position set by the user loads back at the same position: no drift.
    Child<CClickSlider>("m_pwCohesion")->setValue(699);
    Child<CClickSlider>("m_pwCohesion")->setValue(650);
    Child<CClickSlider>("m_pwCohesion")->setValue(699);
    // The formula alone would give 0.3003 here too, which this comparison rejects. The position
    // found at opening has to stand for the exact value loaded, even after the slider has been
    // elsewhere.
    EXPECT_FLOAT_EQ(m_apCurves[0]->m_fCohesion, 0.3f);
    // 700 gives a cohesion whose (1 - c) x 999 is 699.9999...: truncation would walk left.
    Child<CClickSlider>("m_pwCohesion")->setValue(700);
    const float fSet = m_apCurves[0]->m_fCohesion;
    EXPECT_FLOAT_EQ(fSet, 1.0f - 700.0f / 999.0f);
    for (int i = 0; i < 5; ++i)
    {
        Open();
        EXPECT_EQ(Child<CClickSlider>("m_pwCohesion")->value(), 700);
        // Edits a different field at each opening, so that the popup writes to the curves while
        // the cohesion must stay as it was.
        Child<CDoubleSpinBox>("m_pwVariance")->setValue(0.1 * i);
        EXPECT_EQ(m_apCurves[2]->m_fCohesion, fSet);
    }
}

TEST_F(VarianceSettingsTest, CohesionSliderEnds)
{
    // The slider runs against the value: position 0 is cohesion 1, position 999 is 0, and 500
    // gives about 0.4995.
    const struct
    {
        int position;
        float cohesion;
    } cases[] = {{0, 1.0f}, {999, 0.0f}, {500, 1.0f - 500.0f / 999.0f}};
    Open();
    auto* pSlider = Child<CClickSlider>("m_pwCohesion");
    for (const auto& c : cases)
    {
        pSlider->setValue(c.position);
        for (CSplineProperty* p : m_apCurves)
            EXPECT_FLOAT_EQ(p->m_fCohesion, c.cohesion) << c.position;
    }
    // A click at the far left of the slider is "Cohesive".
    pSlider->setValue(400);
    Press(pSlider, QPoint(0, pSlider->height() / 2));
    EXPECT_EQ(m_apCurves[1]->m_fCohesion, 1.0f);
}

TEST_F(VarianceSettingsTest, WheelsAddAThousandthPerPixel)
{
    const struct
    {
        const char* wheel;
        bool shift;
        float CSplineProperty::*field;
        float expected;
    } cases[] = {
        {"m_pwVarianceWheel", false, &CSplineProperty::m_fVariance, 0.25f + 0.05f},
        {"m_pwVarianceWheel", true, &CSplineProperty::m_fVariance, 0.25f + 0.5f},
        {"m_pwScaleThumbwheel", false, &CSplineProperty::m_fCohesionScale, 1.23456f + 0.05f},
        {"m_pwOffsetThumbwheel", false, &CSplineProperty::m_fCohesionOffset, 0.12345f + 0.05f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.wheel);
        // Shift is read from the application, not from the mouse event, and makes the wheel ten
        // times as fast: 50 pixels add 0.5.
        App().m_bShiftDown = c.shift;
        for (CSplineProperty* p : m_apCurves)
        {
            // Edits stay in the curves, so without this reset the second case would start from 0.3
            // instead of 0.25.
            p->m_fVariance = 0.25f;
            p->m_fCohesionScale = 1.23456f;
            p->m_fCohesionOffset = 0.12345f;
        }
        Open();
        WheelBy(c.wheel, 50);
        for (CSplineProperty* p : m_apCurves)
            EXPECT_NEAR(p->*c.field, c.expected, 2e-3);  // the offset box shows three decimals
        EXPECT_EQ(App().m_vUndoSteps.size(), 3u);
    }
}

TEST_F(VarianceSettingsTest, OpeningNearTheEdgeStaysOnScreen)
{
    const QRect avail = m_pPopup->screen()->availableGeometry();
    // Placed at the corner as asked, the popup would lie outside the screen; it must move in until
    // its whole frame keeps a margin of 20 pixels.
    m_pPopup->EditProperties({m_apCurves[0]}, avail.bottomRight());
    EXPECT_TRUE(avail.adjusted(20, 20, -20, -20).contains(m_pPopup->frameGeometry()))
        << m_pPopup->frameGeometry().x() << "," << m_pPopup->frameGeometry().y() << " "
        << m_pPopup->frameGeometry().width() << "x" << m_pPopup->frameGeometry().height();
    EXPECT_EQ(m_pPopup->GetProperties().size(), 1u);
}

} // namespace
