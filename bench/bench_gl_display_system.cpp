// 3-D display frame overhead: frames per second of the display system's own drawing (grids,
// labels, dividers, scene-graph walks of a small fixture scene of cubes, no model) at
// 1280 x 1024 with Mesa, one pane against four panes, and click-pick passes per second (a frame
// that runs the pick pass before drawing). Compare the rates as ratios; rates are per
// wall-clock second (Mesa draws on threads of its own). Needs a display (xvfb-run).
#include <GL/glew.h>

#include <QtOpenGL/QGLWidget>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchApp.h"
#include "dadedor/3d_display_system/3dDisplaySystem.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumDisplaySystem.h"
#include "lumcommon_source/LumMouseState.h"

namespace {

// One size for the widget, the viewport, the display and the mouse position; changing it in one
// place keeps them in step.
constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

// A cube of side 2 around its own origin, drawn in immediate mode. The bounding box has to match
// the corners in Render if the cube's size changes.
class CBenchCube : public LumDisplayObject
{
public:
    explicit CBenchCube(LumVector3 position)
    {
        CreateTransformProperties(true, true, true);
        SetTranslation(position);
        SetBoundingBox(LumBoundingBox({-1, -1, -1}, {1, 1, 1}));
    }
    LumTypeId GetTypeId() const override { return {{0xbe9c0be0u, 1, 2, 3}}; }
    std::string GetTypeName() const override { return "Bench Cube"; }
    bool Supports3dRendering() const override { return true; }
    void Render(int, bool, const SViewParameters*, int nPass) override
    {
        // The cube draws in pass 0 alone; other passes return before any GL call.
        if (nPass != 0)
            return;
        static const float s_afCorners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                                {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
        // Each face lists its corners counter-clockwise as seen from outside, so all normals point
        // outwards and back-face culling would keep the visible sides.
        static const int s_anFaces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                            {2, 3, 7, 6}, {1, 2, 6, 5}, {3, 0, 4, 7}};
        glColor3f(0.3f, 0.8f, 0.4f);
        glBegin(GL_QUADS);
        for (const auto& face : s_anFaces)
            for (int k : face)
                glVertex3fv(s_afCorners[k]);
        glEnd();
    }
};

struct SScene
{
    SScene()
    {
        // Two rows of four: i = 5 lands at (3, 3, 1). A spacing of 3 leaves a gap of 1 between
        // cubes, and the height of 1 puts their undersides at z = 0.
        for (int i = 0; i < 8; ++i)
            m_vCubes.push_back(std::make_unique<CBenchCube>(LumVector3{static_cast<float>(i % 4) * 3.0f,
                                                                      static_cast<float>(i / 4) * 3.0f, 1.0f}));
        for (auto& p : m_vCubes)
            m_display.AddDisplayObject(p.get());
        // Runs after the cubes are added, so that ZoomAll has a scene to frame, and needs a
        // current GL context, so main builds the scene only after glewInit.
        m_display.OnResize(kWidth, kHeight);
        m_display.OnGLInit();
        m_display.ZoomAll(true);
    }
    // Owns the cubes, while the display is given plain pointers. Members are destroyed in reverse
    // order, so with m_display declared last the cubes outlive it.
    std::vector<std::unique_ptr<CBenchCube>> m_vCubes;
    C3dDisplaySystem m_display;
};

// Points at the scene local to main and is set only while the benchmarks run; they use it without
// a null check.
SScene* g_pScene = nullptr;

void BM_Frame(benchmark::State& state)
{
    C3dDisplaySystem& display = g_pScene->m_display;
    // The display is shared and keeps its layout between benchmarks, so each one selects its own.
    // Any argument other than 4 means one pane.
    display.SetLayout(state.range(0) == 4 ? LO_FOUR : LO_ONE);
    for (auto _ : state)
    {
        display.Render();
        glFinish();
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameWithClickPick(benchmark::State& state)
{
    C3dDisplaySystem& display = g_pScene->m_display;
    display.SetLayout(LO_FOUR);
    LumMouseState mouse;
    // Pixel (960, 768), the middle of one quarter of the window, set once since the mouse stays
    // still.
    mouse.SetPosition(kWidth * 0.75f, kHeight * 0.75f);  // over the perspective pane
    display.OnMouseMove(mouse, 0.0f, 0.0f, nullptr, 1.0f);
    for (auto _ : state)
    {
        // Requested again before each frame, so that every timed frame has a pick to do.
        display.SetPendingPick(1);
        display.Render();
        glFinish();
    }
    state.counters["picks_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameWithClickPick)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    App();
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QGLFormat format;
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setAlpha(true);
    QGLWidget widget(format);
    widget.resize(kWidth, kHeight);
    widget.show();
    widget.makeCurrent();
    glewExperimental = GL_TRUE;
    if (!widget.isValid() || glewInit() != GLEW_OK)
    {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    LumDisplaySystem::SetViewportOrigin(0, 0, kWidth, kHeight, kWidth, kHeight);
    // Declared after the widget and therefore destroyed before it, while the GL context still
    // exists.
    SScene scene;
    g_pScene = &scene;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Cleared before the scene goes out of scope, so the pointer never dangles.
    g_pScene = nullptr;
    return 0;
}
