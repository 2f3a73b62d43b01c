// The curve editor's two costs: redraws per second of the 538 x 300 widget (plot, grid,
// shadows, curve, handles and points; with and without the level-of-detail bands and their
// labels), and drag steps per second of a control point (each step writes the working copy
// back after the x-order check over 1001 samples), for a short and a long curve. Redraws need
// a display with GLX (Xvfb will do); drag steps need none.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <memory>

#include <QtWidgets/QApplication>

#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/BezierSplineEditor.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

class QuietApp : public LumSysApp
{
public:
    QuietApp() : LumSysApp(this) {}
    void NewUniqueId(LumGuid& guid) override { guid.m_uiData1 = ++m_uiIds; }
    std::string GetApplicationFolder() override { return SYLVA_SOURCE_DIR "/data/app_data"; }
    uint32_t m_uiIds = 0;
};

class CBox : public LumPropertyContainer
{
public:
    LumTypeId GetTypeId() const override { return {{9, 9, 9, 9}}; }
    std::string GetTypeName() const override { return "Box"; }
};

// A wavy curve of nPoints control points with handles.
LumBezierSpline Wave(int nPoints)
{
    LumBezierSpline curve;
    for (int i = 0; i < nPoints; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(nPoints - 1);
        curve.AddControlPoint({x, i % 2 == 0 ? 0.3f : 0.7f}, {1.0f, 0.0f}, 0.3f / static_cast<float>(nPoints));
    }
    return curve;
}

struct SBoundCurve
{
    explicit SBoundCurve(int nPoints, bool bBands)
    {
        m_pCurve = new CSplineProperty("Profile", &m_box);
        m_box.AddProperty(m_pCurve);
        m_pCurve->m_bHasProfileCurve = true;
        m_pCurve->m_bLodCurve = bBands;
        m_pCurve->SetCurve(Wave(nPoints));
    }
    CBox m_box;
    CSplineProperty* m_pCurve = nullptr;
};

void BM_CurveEditorRedraw(benchmark::State& state)
{
    SBoundCurve bound(5, state.range(0) != 0);
    CBezierSplineEditor editor;
    editor.resize(538, 300);
    editor.show();
    QApplication::processEvents();
    if (!editor.isValid())
    {
        state.SkipWithError("no GL context");
        return;
    }
    editor.SetProperty(bound.m_pCurve, true, false);
    editor.LoadPointsFromCurve();
    editor.ZoomToFit(false);
    editor.m_bDisabled = false;
    editor.m_fResolution = 0.333f;
    editor.m_vecPoints[2].point.selected = true;  // one halo too
    for (auto _ : state)
    {
        editor.updateGL();
        glFinish();
    }
    editor.SetProperty(nullptr, true, false);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("redraws");
}
// Wall time: the software rasteriser draws on threads of its own.
BENCHMARK(BM_CurveEditorRedraw)->ArgName("bands")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CurveEditorDragStep(benchmark::State& state)
{
    const int nPoints = static_cast<int>(state.range(0));
    SBoundCurve bound(nPoints, false);
    CSplineEditModel model;
    model.SetViewportSize(538, 300);
    model.SetProperty(bound.m_pCurve, true, false);
    model.LoadPointsFromCurve();
    model.ZoomToFit(false);
    model.m_bDisabled = false;
    // Hover and press on the middle point, then drag it one pixel up and back, one pixel per step.
    const int nMiddle = nPoints / 2;
    const LumVector2 at = model.CurveToPixel(model.m_vecPoints[static_cast<size_t>(nMiddle)].point.x,
                                             model.m_vecPoints[static_cast<size_t>(nMiddle)].point.y);
    const int nX = static_cast<int>(at.x), nY = 300 - static_cast<int>(at.y);
    model.MouseMove(nX, nY);
    model.MousePress(CSplineEditModel::ButtonLeft, nX, nY);
    int nStep = 0;
    for (auto _ : state)
    {
        model.MouseMove(nX, nY - (++nStep & 1));
        benchmark::DoNotOptimize(bound.m_pCurve->m_pProfileCurve->GetControlPoints().data());
    }
    model.MouseRelease(CSplineEditModel::ButtonLeft);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("drag steps");
}
BENCHMARK(BM_CurveEditorDragStep)->ArgName("points")->Arg(3)->Arg(20)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QuietApp app;
    int nQtArgc = 1;
    QApplication qtApp(nQtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
