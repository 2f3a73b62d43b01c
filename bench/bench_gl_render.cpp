// Off-screen images and ambient occlusion of large_tree.vpm in the program's main window
// (Mesa llvmpipe under xvfb-run): renders per second of the "Render Images" renderer into its
// own image at 512 x 512 and 2048 x 2048 (one row, the first render mode), the 512 x 512
// thumbnail JPEG a save embeds, and the occlusion computation of the Tools command (100 views
// into 1024 x 1024, grid 64) and of a load (64 views into 512 x 512, grid 50). Rates are per
// wall-clock second: Mesa draws on threads of its own. Needs a display.
#include <QtCore/QElapsedTimer>
#include <QtOpenGL/QGLWidget>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>

#include <benchmark/benchmark.h>

#include <cstdio>

#include "dadedor/draw/tree_model/AmbientOcclusionGl.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/render_tools/RenderModeImageDialog.h"
#include "dadedor/shell/Application.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/tree_window/TreeWindow.h"

namespace {

MainWindow* g_pWindow = nullptr;
CTreeWindow* g_pTree = nullptr;

void Pump(int nMilliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < nMilliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Arg: the image side in pixels.
void BM_RenderImage(benchmark::State& state)
{
    if (g_pTree == nullptr)
    {
        state.SkipWithError("large_tree.vpm did not open");
        return;
    }
    const int nSide = static_cast<int>(state.range(0));
    CRenderModeImageDialog dialog(g_pWindow);
    dialog.Prepare(g_pTree, 0);
    Ui_RenderModeImageDialog& ui = *dialog.Form();
    ui.m_pAspectRatio->setChecked(false);
    ui.m_pWidth->setValue(nSide);
    ui.m_pHeight->setValue(nSide);
    QImage image;
    dialog.RenderImages(QString(), &image);
    for (auto _ : state)
        dialog.RenderImages(QString(), &image);
    if (image.width() != nSide)
        state.SkipWithError("no image was rendered");
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items/s = renders per second");
}
BENCHMARK(BM_RenderImage)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailJpeg(benchmark::State& state)
{
    if (g_pTree == nullptr)
    {
        state.SkipWithError("large_tree.vpm did not open");
        return;
    }
    QByteArray jpeg;
    for (auto _ : state)
        jpeg = RenderModelThumbnailJpeg(g_pTree);
    if (jpeg.isEmpty())
        state.SkipWithError("no thumbnail was rendered");
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items/s = thumbnails per second");
}
BENCHMARK(BM_ThumbnailJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg: the mode (0 the command, 1 on load).
void BM_AmbientOcclusion(benchmark::State& state)
{
    if (g_pTree == nullptr)
    {
        state.SkipWithError("large_tree.vpm did not open");
        return;
    }
    const QGLFormat format = g_pWindow->GetGLFormat();
    bool bDone = true;
    for (auto _ : state)
        bDone = g_pTree->GetModel().ComputeAmbientOcclusion(static_cast<int>(state.range(0)),
                                                              SOcclusionContext{&format, g_pWindow->GetSharedGLWidget()}) &&
                bDone;
    if (!bDone)
        state.SkipWithError("the occlusion was not computed");
    state.SetLabel(state.range(0) == 0 ? "100 views, grid 64" : "64 views, grid 50");
}
BENCHMARK(BM_AmbientOcclusion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    CApplication::SetUpIdentity();
    MainWindow window(true, false);
    window.resize(1000, 700);
    window.show();
    Pump(200);
    g_pWindow = &window;
    if (window.LoadModelFile(SYLVA_SOURCE_DIR "/tests/data/models/large_tree.vpm", false))
    {
        Pump(500);
        g_pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
    }
    if (g_pTree == nullptr)
        std::fprintf(stderr, "large_tree.vpm did not open (run under a display, for instance xvfb-run)\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
