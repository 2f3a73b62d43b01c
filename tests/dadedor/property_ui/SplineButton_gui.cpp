/*
 * Checks how a spline button paints, binds, copies and pastes the curves of the properties it is
 * bound to. SetSplines chooses the properties and whether their own curve or their parent curves
 * are meant; that mode also decides which of the two global clipboards a copy fills. The cached
 * miniature is built by painting and dropped again by a paste or by disabling, so tests grab the
 * button before they look at it. Right-press menus are handled by zero timers queued before the
 * press.
 */
#include <functional>
#include <memory>

#include <QtCore/QTimer>
#include <QtGui/QWheelEvent>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QMenu>

#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/CurveClipboard.h"
#include "dadedor/property_ui/SplineButton.h"
#include "tests/dadedor/property_ui/WidgetTest.h"
#include "tests/support/ImageCompare.h"

namespace {

LumBezierSpline Preset(int nCode)
{
    LumBezierSpline curve;
    curve.SetPreset(nCode);
    return curve;
}

// Heights of 1.6 and -0.4 leave 0..1 at both ends, so clamping the output and fitting the whole
// curve give different pictures.
LumBezierSpline Overshoot()
{
    LumBezierSpline curve;
    curve.AddControlPoint(LumVector2{0, 0.2f}, LumVector2{1, 0}, 0);
    curve.AddControlPoint(LumVector2{0.5f, 1.6f}, LumVector2{1, 0}, 0);
    curve.AddControlPoint(LumVector2{1, -0.4f}, LumVector2{1, 0}, 0);
    return curve;
}

constexpr int kBell = 11, kGrowth = 4, kDecay = 5;

class SplineButtonTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Both clipboards are globals that outlive a test; a curve left by an earlier one would
        // enable Paste where the menu test expects it disabled.
        g_curveClipboard.Reset();
        g_curveListClipboard.clear();
    }

    CSplineProperty* Make(CCurveBox& box, const LumBezierSpline& curve, const std::string& name = "Shape:Curve")
    {
        auto* p = new CSplineProperty(name, &box);
        box.AddProperty(p);
        p->SetCurve(curve);
        return p;
    }

    // One value per pixel, row by row. Converting to one format first makes two images comparable
    // by colour, whatever format they were grabbed in.
    static std::vector<int> ImageBytes(const QImage& image)
    {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        std::vector<int> bytes;
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x)
                bytes.push_back(static_cast<int>(argb.pixel(x, y)));
        return bytes;
    }

    CCurveBox m_box;
};

TEST_F(SplineButtonTest, PaintsAgainstReferences)
{
    const struct
    {
        const char* name;
        std::function<void(CSplineProperty&)> setup;  // null: no property bound
        bool profile, enabled, dimmed;
        QSize size;
        float scale;
    } cases[] = {
        {"spline_button_empty", nullptr, true, true, false, {60, 20}, 1.0f},
        {"spline_button_profile", [](CSplineProperty&) {}, true, true, false, {150, 20}, 1.0f},
        {"spline_button_disabled", [](CSplineProperty&) {}, true, false, false, {150, 20}, 1.0f},
        {"spline_button_dimmed", [](CSplineProperty&) {}, true, true, true, {150, 20}, 1.0f},
        {"spline_button_dashed", [](CSplineProperty& p) { p.m_bDashed = true; p.SetCurve(Preset(kGrowth)); },
         true, true, false, {150, 20}, 1.0f},
        {"spline_button_lod", [](CSplineProperty& p) { p.m_bLodCurve = true; }, true, true, false, {150, 20}, 1.0f},
        {"spline_button_clamped",
         [](CSplineProperty& p) { p.m_bClampOutput = true; p.SetCurve(Overshoot()); }, true, true, false,
         {150, 40}, 1.0f},
        {"spline_button_fitted", [](CSplineProperty& p) { p.SetCurve(Overshoot()); }, true, true, false,
         {150, 40}, 1.0f},
        {"spline_button_badge_3",
         [](CSplineProperty& p) {
             p.m_vecParentCurves = {Preset(1), Preset(1), Preset(kDecay)};
         },
         false, true, false, {150, 20}, 1.0f},
        {"spline_button_level_1_no_badge",
         [](CSplineProperty& p) {
             p.m_bGeneratorCurve = true;
             p.m_vecParentCurves = {Preset(kDecay), Preset(1)};
         },
         false, true, false, {150, 20}, 1.0f},
        {"spline_button_scale_2", [](CSplineProperty&) {}, true, true, false, {150, 40}, 2.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        App().m_fDisplayScale = c.scale;
        // Declared before the button, so the bound property's container is destroyed after the
        // button in each case.
        CCurveBox box;
        CSplineButton button;
        button.resize(c.size);
        button.setEnabled(c.enabled);
        // An empty std::function marks the case without a property; calling it would throw
        // std::bad_function_call.
        if (c.setup)
        {
            CSplineProperty* p = Make(box, Preset(kBell));
            // The flags and curves are in place before SetSplines, so nothing depends on the
            // button noticing later changes to the property.
            c.setup(*p);
            button.SetSplines({p}, c.profile, c.dimmed);
        }
        EXPECT_TRUE(MatchesReferenceImage(button.grab().toImage(), ReferencePath(c.name)));
    }
}

TEST_F(SplineButtonTest, BindsOnlyCurveProperties)
{
    auto* pPlain = new LumProperty("Shape:Plain", &m_box, LUM_PROPERTY_REAL, true);
    m_box.AddProperty(pPlain);
    CSplineProperty* a = Make(m_box, Preset(kBell), "Shape:A");
    CSplineProperty* b = Make(m_box, Preset(kBell), "Shape:B");
    CSplineButton button;
    // The plain property and the null are dropped, and the rest keeps the given order, b before a,
    // not the order of creation.
    button.SetSplines({pPlain, b, nullptr, a}, true, false);
    EXPECT_EQ(button.GetProperties(), (std::vector<CSplineProperty*>{b, a}));
}

TEST_F(SplineButtonTest, RightPressWithoutPropertiesIsAPlainPress)
{
    CSplineButton button;
    button.resize(60, 20);
    bool bMenu = false;
    // Queued before the press: if a menu did open and block in its own loop, this timer would
    // still run there, note it and close it, so a failure does not hang the test.
    QTimer::singleShot(0, [&bMenu] {
        if (QWidget* pPopup = QApplication::activePopupWidget())
        {
            bMenu = true;
            pPopup->close();
        }
    });
    Press(&button, QPoint(5, 5), Qt::RightButton);
    Release(&button, QPoint(5, 5), Qt::RightButton);
    // Without a menu the timer may not have run yet; it has to fire here, while the captured bMenu
    // still exists.
    QApplication::processEvents();
    EXPECT_FALSE(bMenu);
}

TEST_F(SplineButtonTest, MenuOffersPasteOnlyForTheCopiedMode)
{
    CSplineProperty* p = Make(m_box, Preset(kBell));
    // Own and parent curves differ in shape, so the clipboard checks can tell which of them was
    // copied.
    p->m_vecParentCurves = {Preset(kGrowth)};
    CSplineButton profile, parent;
    profile.SetSplines({p}, true, false);
    parent.SetSplines({p}, false, false);
    auto pasteEnabled = [](CSplineButton& button, const char* pszChoose) {
        bool bEnabled = false;
        QTimer::singleShot(0, [&] {
            auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(pMenu, nullptr);
            ASSERT_EQ(pMenu->actions().size(), 2);
            EXPECT_EQ(pMenu->actions()[0]->text(), "Copy");
            EXPECT_EQ(pMenu->actions()[1]->text(), "Paste");
            // Read before an action is triggered, so the result is the state in which the menu
            // opened: the first call returns false although it then copies.
            bEnabled = pMenu->actions()[1]->isEnabled();
            for (QAction* pAction : pMenu->actions())
                if (pAction->text() == pszChoose)
                    pAction->trigger();
            pMenu->close();
        });
        Press(&button, QPoint(5, 5), Qt::RightButton);
        return bEnabled;
    };
    EXPECT_FALSE(pasteEnabled(profile, "Copy"));  // copies the own curve
    EXPECT_TRUE(g_curveClipboard.IsSameShape(Preset(kBell)));
    EXPECT_TRUE(pasteEnabled(profile, ""));
    // The profile copy filled only the single-curve clipboard, so the parent button still has
    // nothing to paste.
    EXPECT_FALSE(pasteEnabled(parent, "Copy"));
    ASSERT_EQ(g_curveListClipboard.size(), 1u);
    EXPECT_TRUE(g_curveListClipboard[0].IsSameShape(Preset(kGrowth)));
    EXPECT_TRUE(pasteEnabled(parent, ""));
}

TEST_F(SplineButtonTest, PasteEditsEveryPropertyAndShowsTheNewCurve)
{
    CCurveBox other("Other");
    CSplineProperty* pSource = Make(m_box, Preset(kGrowth), "Shape:Source");
    CSplineProperty* a = Make(m_box, Preset(kBell), "Shape:A");
    // Same name as a but in another container, so the undo steps show each property recorded with
    // its own owner.
    CSplineProperty* b = Make(other, Preset(kBell), "Shape:A");
    CSplineButton source, target, fresh;
    for (CSplineButton* p : {&source, &target, &fresh})
        p->resize(150, 20);
    source.SetSplines({pSource}, true, false);
    target.SetSplines({a, b}, true, false);
    // The grab paints the button, which builds the miniature.
    const QImage before = target.grab().toImage();
    EXPECT_FALSE(target.GetMiniature().isNull());

    source.CopyCurve();
    target.PasteCurve();
    EXPECT_TRUE(a->m_pProfileCurve->IsSameShape(Preset(kGrowth)));
    EXPECT_TRUE(b->m_pProfileCurve->IsSameShape(Preset(kGrowth)));
    ASSERT_EQ(App().m_vUndoSteps.size(), 2u);
    EXPECT_EQ(App().m_vUndoSteps[0].m_pObject, &m_box);
    EXPECT_EQ(App().m_vUndoSteps[1].m_pObject, &other);
    EXPECT_EQ(App().m_vUndoSteps[0].m_sText, "curve edit");

    // The miniature follows the paste without the owner binding the button again.
    EXPECT_TRUE(target.GetMiniature().isNull());
    // A button bound after the paste gives the picture that the old button must now show as well.
    fresh.SetSplines({a}, true, false);
    const QImage after = target.grab().toImage();
    EXPECT_NE(ImageBytes(after), ImageBytes(before));
    EXPECT_EQ(ImageBytes(after), ImageBytes(fresh.grab().toImage()));
}

TEST_F(SplineButtonTest, DisabledButtonDropsTheWheelAndRebuildsOnEnabling)
{
    CSplineProperty* p = Make(m_box, Preset(kBell));
    CSplineButton button;
    button.resize(150, 20);
    button.SetSplines({p}, true, false);
    button.grab();
    EXPECT_FALSE(button.GetMiniature().isNull());
    button.setEnabled(false);
    EXPECT_TRUE(button.GetMiniature().isNull());

    QWheelEvent wheel(QPointF(5, 5), button.mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent returns the receiver's result: a disabled button leaves the event unhandled, and
    // the same event is taken once the button is enabled.
    EXPECT_FALSE(QApplication::sendEvent(&button, &wheel));
    button.setEnabled(true);
    EXPECT_TRUE(QApplication::sendEvent(&button, &wheel));
}

} // namespace
