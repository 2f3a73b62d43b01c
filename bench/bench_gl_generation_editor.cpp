// The generation editor: layouts per second of graphs of 10, 100 and 1000 generators (three
// children each, level by level), drag steps per second on a 300-generator graph (the hover
// test and the drop slots of a new row under the mouse), and frames per second drawing that
// graph into an off-screen 640 x 800 frame buffer (Mesa llvmpipe under xvfb-run). Needs a
// display.
#include <GL/glew.h>

#include <QtOpenGL/QGLFramebufferObject>
#include <QtOpenGL/QGLWidget>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

#include "bench/BenchApp.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/gl/LumGlHooksGl.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 800;

class CEditorBenchApp : public CBenchApp
{
public:
    std::string GetApplicationFolder() override { return SYLVA_SOURCE_DIR "/data/app_data"; }
};

CEditorBenchApp& EditorApp()
{
    static CEditorBenchApp s_app;
    return s_app;
}

// The Tree generator and n - 1 branch generators, each with up to three children.
std::unique_ptr<CTreeModel> MakeGraph(int nGenerators)
{
    auto pModel = std::make_unique<CTreeModel>();
    SampleModels::PrepareModel(*pModel);
    pModel->DeleteAllObjects(true, false);
    pModel->CreateRootGenerator();
    std::vector<CGenerator*> vAll{pModel->FindTreeGenerator()};
    for (int i = 1; i < nGenerators; ++i)
        vAll.push_back(SampleModels::AddBranchGenerator(*pModel, vAll[static_cast<size_t>((i - 1) / 3)], 1.0f));
    return pModel;
}

std::map<int, std::unique_ptr<CTreeModel>>& Graphs()
{
    static std::map<int, std::unique_ptr<CTreeModel>> s_graphs;
    return s_graphs;
}

CTreeModel& Graph(int nGenerators)
{
    std::unique_ptr<CTreeModel>& pModel = Graphs()[nGenerators];
    if (!pModel)
        pModel = MakeGraph(nGenerators);
    return *pModel;
}

void BM_Layout(benchmark::State& state)
{
    CTreeModel& model = Graph(static_cast<int>(state.range(0)));
    CGenerationEditor editor;
    editor.SetTreeModel(&model);
    for (auto _ : state)
        editor.LayoutGraph();
    editor.SetTreeModel(nullptr);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items/s = layouts per second");
}
BENCHMARK(BM_Layout)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_DragStep(benchmark::State& state)
{
    CTreeModel& model = Graph(300);
    CGenerationEditor editor;
    editor.LumDisplaySystem::OnResize(kWidth, kHeight);
    editor.m_cView.SetMapSize(kWidth, kHeight);
    editor.SetTreeModel(&model);
    // A level-2 generator with its subtree in hand.
    CGenerator* pDragged = model.GetGenerators()[5];
    editor.m_pPressedGenerator = pDragged;
    editor.m_bPressedOnGenerator = true;
    editor.BeginGeneratorDrag(pDragged->GetEditorTarget());
    const LumRect view = editor.m_cView.GetView();
    const auto Pixel = [&view](float x, float y, float& px, float& py) {
        px = (x - view.m_fMinX) / (view.m_fMaxX - view.m_fMinX) * kWidth;
        py = (y - view.m_fMinY) / (view.m_fMaxY - view.m_fMinY) * kHeight;
    };
    // Rows 3 and 4 in turn, so that every step builds the slots of a row.
    float ax[2], ay[2];
    Pixel(0.3f, 3.0f * CGenerationEditor::kSpacing, ax[0], ay[0]);
    Pixel(0.3f, 4.0f * CGenerationEditor::kSpacing, ax[1], ay[1]);
    size_t i = 0;
    for (auto _ : state)
    {
        editor.m_cView.SetMouseFromPixel(ax[i & 1], ay[i & 1]);
        benchmark::DoNotOptimize(editor.UpdateHover());
        benchmark::DoNotOptimize(editor.UpdateDragRow());
        ++i;
    }
    editor.ClearDragState();
    editor.SetTreeModel(nullptr);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items/s = drag steps per second");
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);

void BM_EditorFrame(benchmark::State& state)
{
    CTreeModel& model = Graph(300);
    QGLFramebufferObject target(kWidth, kHeight);
    if (!target.isValid() || !target.bind())
    {
        state.SkipWithError("no frame buffer object");
        return;
    }
    CGenerationEditor editor;
    editor.OnInitializeGL();
    editor.OnResize(kWidth, kHeight);
    editor.SetTreeModel(&model);
    editor.RenderFrame();
    glFinish();
    for (auto _ : state)
    {
        editor.RenderFrame();
        glFinish();
    }
    editor.SetTreeModel(nullptr);
    target.release();
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items/s = frames per second");
}
BENCHMARK(BM_EditorFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    EditorApp();
    LumInstallGlHooks();
    QGLWidget widget;
    widget.resize(64, 64);
    widget.show();
    widget.makeCurrent();
    glewExperimental = GL_TRUE;
    if (!widget.isValid() || glewInit() != GLEW_OK)
    {
        std::fprintf(stderr, "no GL context (run under a display, for instance xvfb-run)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    Graphs().clear();
    benchmark::Shutdown();
    return 0;
}
