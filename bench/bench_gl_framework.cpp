// GL framework throughput under a real GL context (Xvfb with Mesa in CI builds; not timed
// there): texture loads per second through the cache, a 1024 x 1024 PNG with its CPU mipmap
// chain against a DXT5 DDS file of the same picture, and bitmap-font glyphs drawn per second.
// Every texture load empties the cache first, so each iteration reads and uploads the file.
// Rates are per wall-clock second: Mesa draws on threads of its own.
#include <GL/glew.h>

#include <QtGui/QImage>
#include <QtOpenGL/QGLWidget>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>
#include <nvtt/nvtt.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchApp.h"
#include "lumcommon_source/gl/LumTexture.h"
#include "lumcommon_source/gl/LumTextureText.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSide = 1024;

struct SFiles
{
    SFiles()
    {
        char pattern[] = "/tmp/sylva-bench-gl-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        m_dir = pattern;
        // A picture with detail at every scale, BGRA for nvtt.
        QImage image(kSide, kSide, QImage::Format_ARGB32);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                image.setPixel(x, y, qRgba((x * 7) ^ y, (x + 3 * y) & 255, (x * y) >> 10, 255 - (y & 127)));
        m_sPng = (m_dir / "picture.png").string();
        m_sDds = (m_dir / "picture.dds").string();
        if (!image.save(QString::fromStdString(m_sPng)))
            m_sPng.clear();

        nvtt::InputOptions input;
        input.setTextureLayout(nvtt::TextureType_2D, kSide, kSide, 1);
        input.setMipmapData(image.constBits(), kSide, kSide, 1, 0, 0);
        input.setMipmapGeneration(true, -1);
        nvtt::CompressionOptions compression;
        compression.setFormat(nvtt::Format_DXT5);
        compression.setQuality(nvtt::Quality_Fastest);
        nvtt::OutputOptions output;
        output.setFileName(m_sDds.c_str());
        nvtt::Compressor compressor;
        compressor.enableCudaAcceleration(false);
        if (!compressor.process(input, compression, output))
            m_sDds.clear();
    }
    ~SFiles()
    {
        std::error_code error;
        if (!m_dir.empty())
            fs::remove_all(m_dir, error);
    }

    fs::path m_dir;
    std::string m_sPng;
    std::string m_sDds;
};

SFiles& Files()
{
    static SFiles s_files;
    return s_files;
}

void LoadTexture(benchmark::State& state, const std::string& path)
{
    if (path.empty())
    {
        state.SkipWithError("the picture could not be written");
        return;
    }
    for (auto _ : state)
    {
        LumTextureCache::PurgeAll(true);
        LumTexture texture;
        if (!texture.Load(path, true))
        {
            state.SkipWithError("the texture did not load");
            return;
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * int64_t(fs::file_size(path)));
    LumTextureCache::PurgeAll(true);
}

void BM_LoadPngTexture(benchmark::State& state) { LoadTexture(state, Files().m_sPng); }
BENCHMARK(BM_LoadPngTexture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadDxt5DdsTexture(benchmark::State& state) { LoadTexture(state, Files().m_sDds); }
BENCHMARK(BM_LoadDxt5DdsTexture)->Unit(benchmark::kMillisecond)->UseRealTime();

// Lines of 50 glyphs drawn with the shipped font at 14 pixels, 100 lines a frame.
void BM_DrawGlyphs(benchmark::State& state)
{
    std::ifstream file(QCoreApplication::applicationDirPath().toStdString() + "/../app_data/verdana_large.fnt",
                       std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!LumTextureText::InitFont(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
    {
        state.SkipWithError("the font did not load");
        return;
    }
    const std::string line = "The quick brown fox jumps over the lazy dog 012345";
    LumTextureText text;
    text.SetSize(14);
    text.SetLeaveMatrix(false);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 512, 0, 512, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    for (auto _ : state)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        text.Begin(true);
        for (int i = 0; i < 100; ++i)
        {
            glLoadIdentity();
            glTranslatef(4.0f, 4.0f + 5.0f * i, 0.0f);
            text.Draw(line, 0);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * 100 * int64_t(line.size()));
}
BENCHMARK(BM_DrawGlyphs)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    App();
    QGLFormat format;
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    QGLWidget widget(format);
    widget.resize(512, 512);
    widget.show();
    widget.makeCurrent();
    glewExperimental = GL_TRUE;
    if (!widget.isValid() || glewInit() != GLEW_OK)
    {
        std::fprintf(stderr, "no GL context (run under a display, for instance xvfb-run)\n");
        return 1;
    }
    glViewport(0, 0, 512, 512);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
