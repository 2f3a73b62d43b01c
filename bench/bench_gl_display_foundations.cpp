// Display foundations throughput: the texture streamer's loads (MB of decoded source pixels per
// second for 2048 x 2048 colour and alpha PNG pairs, at 1 thread and at all threads; compare the two
// as a ratio) and mesh render buffer vertices drawn per second under the GL context (buffer
// objects against client memory). Rates are per wall-clock second: Mesa draws on threads of
// its own. Needs a display (xvfb-run).
#include <GL/glew.h>

#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <QtOpenGL/QGLWidget>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>
#include <omp.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchApp.h"
#include "dadedor/assets/TextureStreamer.h"
#include "dadedor/node_core/MeshRenderBuffer.h"
#include "dadedor/node_core/NodeSkin.h"

namespace {

namespace fs = std::filesystem;

// Lets a benchmark choose the drawing path at run time: BM_MeshBufferDraw writes m_bBuffered and
// UseGLBufferObjects hands it back to whoever asks. The flag keeps its last value, so a benchmark
// that depends on it must set it itself.
class CDisplayBenchApp : public CBenchApp
{
public:
    bool UseGLBufferObjects() override { return m_bBuffered; }
    bool m_bBuffered = true;
};

CDisplayBenchApp& DisplayApp()
{
    static CDisplayBenchApp s_app;
    return s_app;
}

// Owns a temporary folder with the two PNG files that the streamer benchmark reads. The
// constructor writes them once and the destructor removes the folder, so the paths are good only
// while the object lives.
struct SImages
{
    SImages()
    {
        char pattern[] = "/tmp/sylva-bench-display-XXXXXX";
        // mkdtemp overwrites the X characters in place, hence the writable array. On failure the
        // paths stay empty and m_dBytes stays 0, so the reported source rate is 0 as well.
        if (mkdtemp(pattern) == nullptr)
            return;
        m_dir = pattern;
        QImage colour(2048, 2048, QImage::Format_RGB32), alpha(2048, 2048, QImage::Format_RGB32);
        for (int y = 0; y < 2048; ++y)
            for (int x = 0; x < 2048; ++x)
            {
                // The channel values may exceed 255, since qRgb keeps the low eight bits of each:
                // at x = y = 2047 the blue term is 4190209 >> 12 = 1022, stored as 254.
                colour.setPixel(x, y, qRgb((x * 7) ^ y, (x + 3 * y) & 255, (x * y) >> 12));
                alpha.setPixel(x, y, qRgb((x ^ y) & 255, 0, 0));
            }
        m_sColor = (m_dir / "colour.png").string();
        m_sAlpha = (m_dir / "alpha.png").string();
        colour.save(QString::fromStdString(m_sColor));
        alpha.save(QString::fromStdString(m_sAlpha));
        // The source images as decoded pixels: two 2048 x 2048 pictures of four bytes a pixel.
        m_dBytes = 2.0 * 2048.0 * 2048.0 * 4.0;
    }
    ~SImages()
    {
        std::error_code error;
        // The error_code overload reports failure through its argument, which keeps a filesystem
        // error from throwing out of a destructor.
        fs::remove_all(m_dir, error);
    }
    fs::path m_dir;
    std::string m_sColor, m_sAlpha;
    double m_dBytes = 0.0;
};

SImages& Images()
{
    static SImages s_images;
    return s_images;
}

void BM_StreamerLoad(benchmark::State& state)
{
    // An argument of 0 stands for one thread per processor. The OpenMP setting outlasts this
    // benchmark, so each run sets it anew.
    const int nThreads = state.range(0) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(0));
    omp_set_num_threads(nThreads);
    for (auto _ : state)
    {
        STextureLoadRequest request;
        request.m_sColorFile = Images().m_sColor;
        request.m_sAlphaFile = Images().m_sAlpha;
        request.m_nSizeCap = 4096;
        CTextureStreamer::LoadTexture(request);
        benchmark::DoNotOptimize(request.m_puiPixels);
        // The pixels are released here in every iteration; otherwise each load would leave a whole
        // picture behind.
        delete[] request.m_puiPixels;
    }
    state.counters["threads"] = nThreads;
    // Each iteration counts as 2 x 2048 x 2048 x 4 bytes = 32 MB, so a load of 100 ms reports 320
    // MB per second. It measures the decoded sources, not the size of the PNG files or of the
    // result.
    state.counters["source_MB_per_s"] =
        benchmark::Counter(Images().m_dBytes / (1024.0 * 1024.0), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StreamerLoad)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A grid skin of n x n quads in clip space.
void FillGrid(CNodeSkin& skin, int n)
{
    // n quads a side need n + 1 vertices a side: 257 x 257 = 66,049 for n = 256. Positions run
    // from -0.9 to 0.9, so the grid stays inside the viewport without any matrix being set.
    std::vector<CSkinVertex> vVertices(static_cast<size_t>((n + 1) * (n + 1)));
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            vVertices[static_cast<size_t>(y * (n + 1) + x)].m_vPosition =
                LumVector3{-0.9f + 1.8f * x / n, -0.9f + 1.8f * y / n, 0.0f};
    skin.CopyVertices(vVertices);
    std::vector<uint32_t> vQuads;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            // Corners go counter-clockwise from the lower left. For n = 256 the first quad is 0,
            // 1, 258, 257, as the row above starts 257 vertices later.
            const uint32_t a = static_cast<uint32_t>(y * (n + 1) + x);
            vQuads.insert(vQuads.end(), {a, a + 1, a + 1 + static_cast<uint32_t>(n + 1), a + static_cast<uint32_t>(n + 1)});
        }
    skin.CopyIndices(vQuads, false);  // triangles
}

void BM_MeshBufferDraw(benchmark::State& state)
{
    // Chosen before the buffer is filled and uploaded, so that one setting holds for the whole
    // run.
    DisplayApp().m_bBuffered = state.range(0) != 0;
    CNodeSkin skin;
    FillGrid(skin, 256);
    CMeshRenderBuffer buffer(0, 0);
    buffer.AppendSkin(skin, 0, false);
    buffer.UploadIfBuffered();
    for (auto _ : state)
    {
        buffer.Draw();
        // Waits until GL has finished the draw, so that its cost falls within the iteration that
        // issued it.
        glFinish();
    }
    state.SetLabel(state.range(0) ? "buffer objects" : "client memory");
    // Counts indices, not distinct vertices: a grid vertex shared by several faces counts once for
    // each index that names it.
    state.counters["vertices_per_s"] =
        benchmark::Counter(static_cast<double>(buffer.GetIndexCount()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MeshBufferDraw)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Qt gets an argument list of its own, with the program name only. It keeps references to both
    // variables, so they must outlive the application object.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    DisplayApp();
    QGLFormat format;
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    QGLWidget widget(format);
    widget.resize(256, 256);
    widget.show();
    // glewInit looks up its entry points through the current context, so the widget is shown and
    // made current first.
    widget.makeCurrent();
    glewExperimental = GL_TRUE;
    if (!widget.isValid() || glewInit() != GLEW_OK)
    {
        std::fprintf(stderr, "no GL context (run under a display, for instance xvfb-run)\n");
        return 1;
    }
    glViewport(0, 0, 256, 256);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
