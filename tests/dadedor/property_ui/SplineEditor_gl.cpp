// The curve editor's drawing against reference pictures: level-of-detail bands with the active
// level named, a clamped curve that rises above 1, a dashed curve, the ghost of the curve
// during a drag and the disabled editor. One editor draws them all (the bitmap font lives in
// its context).
#include <functional>
#include <memory>
#include <string>

#include <QtTest/QTest>

#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/BezierSplineEditor.h"
#include "tests/dadedor/property_ui/WidgetTest.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/RecordingSysApp.h"

namespace {

LumBezierSpline Curve(std::initializer_list<LumVector2> points, float fLength = 0.0f)
{
    LumBezierSpline curve;
    for (const LumVector2& p : points)
        curve.AddControlPoint(p, {1.0f, 0.0f}, fLength);
    return curve;
}

class SplineEditorGlTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The bitmap font of the band labels.
        RecordingSysApp::Get().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
    }
};

TEST_F(SplineEditorGlTest, DrawsLikeItsReferencePictures)
{
    CSplineEditModel::s_bApplyScaleToHandles = true;
    CBezierSplineEditor editor;
    editor.resize(538, 300);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));

    const struct
    {
        const char* m_pszName;
        std::function<void(CSplineProperty&)> m_fnProperty;
        bool m_bDashed;
        std::function<void(CBezierSplineEditor&)> m_fnEditor;  // after binding and fitting
    } cases[] = {
        {"curve_editor_lod_bands",
         [](CSplineProperty& p) {
             p.m_bLodCurve = true;
             p.SetCurve(Curve({{0, 1}, {0.5f, 0.6f}, {1, 0.2f}}, 0.1f));
         },
         false, [](CBezierSplineEditor& e) { e.m_fResolution = 0.333f; }},
        {"curve_editor_clamped",
         [](CSplineProperty& p) {
             p.m_bClampOutput = true;
             p.SetCurve(Curve({{0, 0.2f}, {0.5f, 1.5f}, {1, 0.3f}}, 0.15f));
         },
         false, nullptr},
        {"curve_editor_dashed", [](CSplineProperty& p) { p.SetCurve(Curve({{0, 0.1f}, {0.6f, 0.9f}, {1, 0.5f}})); }, true,
         nullptr},
        {"curve_editor_drag_ghost", [](CSplineProperty& p) { p.SetCurve(Curve({{0, 0.2f}, {0.5f, 0.5f}, {1, 0.8f}}, 0.1f)); },
         false,
         [](CBezierSplineEditor& e) {
             // The middle point half-way through a drag upwards.
             const LumVector2 p = e.CurveToPixel(0.5f, 0.5f);
             const QPoint at(static_cast<int>(p.x), e.height() - static_cast<int>(p.y));
             SendMouse(&e, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
             Press(&e, at);
             MoveHeld(&e, at - QPoint(0, 40));
             MoveHeld(&e, at - QPoint(0, 80));
         }},
        {"curve_editor_disabled", [](CSplineProperty& p) { p.SetCurve(Curve({{0, 0.2f}, {1, 0.8f}})); }, false,
         [](CBezierSplineEditor& e) { e.m_bDisabled = true; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        CCurveBox box;
        auto* pCurve = new CSplineProperty("Profile", &box);
        box.AddProperty(pCurve);
        pCurve->m_bHasProfileCurve = true;
        c.m_fnProperty(*pCurve);
        editor.m_bDisabled = false;
        editor.m_fResolution = 0.0f;
        editor.SetProperty(pCurve, true, c.m_bDashed);
        editor.LoadPointsFromCurve();
        editor.ZoomToFit(false);
        if (c.m_fnEditor)
            c.m_fnEditor(editor);
        editor.updateGL();
        EXPECT_TRUE(MatchesReferenceImage(editor.grabFrameBuffer(false), ReferencePath(c.m_pszName)));
        Release(&editor, QPoint(1, 1));
        editor.SetProperty(nullptr, true, false);
    }
}

} // namespace
