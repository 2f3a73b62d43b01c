// Drawing the tree model (large_tree.vpm): frames per second in one 1280 x 1024 pane under the
// GL context (Mesa llvmpipe under xvfb-run), a frame against a bare draw of the same buffers
// (one flat-colour program, no state changes), a property edit to its redrawn frame against a
// full compute on 8 threads, the cost of the weld's second stage (the stage-0
// pieces drawn again: kind 1 in stage 1 against kind 1 moved into stage 0), the
// render-cache build per level at 1 thread and at all threads (compare as a ratio) and the
// upload of a level's buffers in MB/s. Rates are per wall-clock second: Mesa draws on threads
// of its own. Needs a display.
#include <GL/glew.h>

#include <QtOpenGL/QGLWidget>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "bench/BenchApp.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/GeneratorRenderCache.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_model/TreeModelDrawGl.h"
#include "lumcommon_source/gl/LumGlHooksGl.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

class CDrawBenchApp : public CBenchApp
{
public:
    bool UseGLBufferObjects() override { return true; }
    std::string GetApplicationFolder() override { return SYLVA_SOURCE_DIR "/data/app_data"; }
};

CDrawBenchApp& DrawApp()
{
    static CDrawBenchApp s_app;
    return s_app;
}

struct SSample
{
    SSample()
    {
        if (!document.Load(SYLVA_SOURCE_DIR "/tests/data/models/large_tree.vpm"))
            return;
        CTreeModel& model = document.GetModel();
        model.Compute();
        model.UpdateRenderCaches(0, false);
        const LumBoundingBox box = model.GetDrawState().m_sStatistics.GetBounds();
        const LumVector3 centre = (box.m_vecMin + box.m_vecMax) * 0.5f;
        const float r = 0.5f * box.GetExtent().Length();
        view = SModelDrawView::LookAt(centre + LumVector3{0.35f, -1.0f, 0.3f} * (2.2f * r), centre, 40.0f, kWidth,
                                      kHeight, 0.05f * r, 10.0f * r);
        bLoaded = true;
    }
    CTreeDocument document;
    SModelDrawView view;
    bool bLoaded = false;
};

SSample& Sample()
{
    static SSample s_sample;
    return s_sample;
}

void DrawFrame(CTreeModel& model, const SModelDrawView& view)
{
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.62f, 0.66f, 0.72f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    CModelDrawHooks::Get().RenderModel(model, &view, 0);
    glFinish();
}

// Arg 1: the weld (kind 1) in stage 1, so the stage-0 pieces are drawn twice;
// arg 0: kind 1 moved into stage 0 (one stage).
void BM_ModelFrame(benchmark::State& state)
{
    SSample& sample = Sample();
    if (!sample.bLoaded)
    {
        state.SkipWithError("large_tree.vpm did not load");
        return;
    }
    CTreeModel& model = sample.document.GetModel();
    SModelDrawState& draw = model.GetDrawState();
    draw.m_aKindPrograms[1].m_nStage = state.range(0) != 0 ? 1 : 0;
    DrawFrame(model, sample.view);
    for (auto _ : state)
        DrawFrame(model, sample.view);
    draw.m_aKindPrograms[1].m_nStage = 1;
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items/s = frames per second");
}
BENCHMARK(BM_ModelFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a frame draws: the kinds its draw flags show, with primitives, sorted by kind and
// material (stable, so in column order inside a key). A key whose merged buffers hold its
// buffers as they are is one draw of those, as in the frame; other keys draw buffer by buffer.
struct SDrawnItem
{
    SRenderCacheKey m_key;
    const SRenderCacheGroup* m_pGroup = nullptr;
    CRenderCacheBuffer* m_pBuffer = nullptr;
    void Draw() const
    {
        if (m_pGroup != nullptr)
            CMeshRenderBuffer::DrawBufferRange(m_pGroup->m_uiVertexBuffer, m_pGroup->m_uiElementBuffer, 0,
                                               m_pGroup->m_uiIndexCount, m_pGroup->m_uiPrimitiveType,
                                               m_pGroup->m_bLines);
        else
            m_pBuffer->Draw();
    }
};

std::vector<SDrawnItem> DrawnItems(CTreeModel& model)
{
    const uint32_t uiFlags = model.GetDrawFlags();
    std::vector<SDrawnItem> vItems;
    for (CGenerator* pGenerator : model.GetGenerators())
    {
        std::map<SRenderCacheKey, std::vector<CRenderCacheBuffer*>> mapKeys;
        const SGeneratorRenderCache& cache = pGenerator->GetRenderCache();
        cache.ForEach(0, [&](const SRenderCacheKey& key, const CRenderCacheBuffer& buffer) {
            if (key.m_nKind >= 0 && key.m_nKind < kGeometryKindCount &&
                (kGeometryKindDrawBits[key.m_nKind] & uiFlags) != 0 && buffer.GetIndexCount() > 0 && !buffer.IsEmpty())
                mapKeys[key].push_back(const_cast<CRenderCacheBuffer*>(&buffer));
        });
        for (const auto& entry : mapKeys)
        {
            const SRenderCacheGroup* pGroup = cache.FindGroup(0, entry.first);
            if (pGroup != nullptr && pGroup->Serves(entry.second))
                vItems.push_back({entry.first, pGroup, nullptr});
            else
                for (CRenderCacheBuffer* pBuffer : entry.second)
                    vItems.push_back({entry.first, nullptr, pBuffer});
        }
    }
    std::stable_sort(vItems.begin(), vItems.end(),
                     [](const SDrawnItem& a, const SDrawnItem& b) { return a.m_key < b.m_key; });
    return vItems;
}

// The same buffers as a frame draws, through one flat-colour program with no state changes
// between them; 0 when the program does not build.
GLuint BareProgram()
{
    static GLuint s_uiProgram = [] {
        const char* pszVertex =
            "#version 120\nattribute vec4 aPosition;\n"
            "void main() { gl_Position = gl_ModelViewProjectionMatrix * vec4(aPosition.xyz, 1.0); }\n";
        const char* pszFragment = "#version 120\nvoid main() { gl_FragColor = vec4(0.4, 0.5, 0.3, 1.0); }\n";
        const GLuint uiVertex = glCreateShader(GL_VERTEX_SHADER);
        const GLuint uiFragment = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(uiVertex, 1, &pszVertex, nullptr);
        glShaderSource(uiFragment, 1, &pszFragment, nullptr);
        glCompileShader(uiVertex);
        glCompileShader(uiFragment);
        const GLuint uiProgram = glCreateProgram();
        glAttachShader(uiProgram, uiVertex);
        glAttachShader(uiProgram, uiFragment);
        glBindAttribLocation(uiProgram, 0, "aPosition");
        glLinkProgram(uiProgram);
        GLint nLinked = 0;
        glGetProgramiv(uiProgram, GL_LINK_STATUS, &nLinked);
        return nLinked != 0 ? uiProgram : 0u;
    }();
    return s_uiProgram;
}

void DrawBare(CTreeModel& model, const SModelDrawView& view, GLuint uiProgram)
{
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.62f, 0.66f, 0.72f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(view.m_matProjection.m_af);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view.m_matModelView.m_af);
    glUseProgram(uiProgram);
    for (const SDrawnItem& item : DrawnItems(model))
        item.Draw();
    glUseProgram(0);
    glFinish();
}

// The same buffers with the frame's own shading: every kind's lit program and every material
// bound once (the buffers sorted by kind and material), the constant block as the frame left
// it, no other state change. What a frame costs above this is its own overhead.
void DrawShaded(CTreeModel& model)
{
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.62f, 0.66f, 0.72f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    const std::vector<SDrawnItem> vItems = DrawnItems(model);
    const SModelDrawState& draw = model.GetDrawState();
    for (size_t i = 0; i < vItems.size(); ++i)
    {
        const SRenderCacheKey& key = vItems[i].m_key;
        if (i == 0 || vItems[i - 1].m_key < key)
        {
            model.BindMaterialForDrawing(static_cast<int32_t>(key.m_uiMaterialId), false);
            draw.m_aKindPrograms[key.m_nKind].m_RenderMode.Use();
        }
        vItems[i].Draw();
    }
    glUseProgram(0);
    glFinish();
}

double Seconds(const std::function<void()>& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A frame of the view against a bare draw of the same buffers, alternating; "ratio" is the
// frame's time over the bare draw's (the goal: at most 1.5), "of shaded" over the same buffers
// drawn with the frame's programs and materials and nothing else; "draws" the draw calls of
// the tree's buffers.
void BM_FrameAgainstBareDraw(benchmark::State& state)
{
    SSample& sample = Sample();
    const GLuint uiProgram = sample.bLoaded ? BareProgram() : 0u;
    if (uiProgram == 0)
    {
        state.SkipWithError(sample.bLoaded ? "the bare program did not build" : "large_tree.vpm did not load");
        return;
    }
    CTreeModel& model = sample.document.GetModel();
    // Untimed: the first draw of each kind links or compiles what it needs.
    DrawFrame(model, sample.view);
    DrawShaded(model);
    DrawBare(model, sample.view, uiProgram);
    double dFrames = 0.0, dBare = 0.0, dShaded = 0.0;
    for (auto _ : state)
    {
        dFrames += Seconds([&] { DrawFrame(model, sample.view); });
        dShaded += Seconds([&] { DrawShaded(model); });
        dBare += Seconds([&] { DrawBare(model, sample.view, uiProgram); });
    }
    const double dIterations = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["frame ms"] = 1e3 * dFrames / dIterations;
    state.counters["bare ms"] = 1e3 * dBare / dIterations;
    state.counters["shaded ms"] = 1e3 * dShaded / dIterations;
    state.counters["ratio"] = dBare > 0.0 ? dFrames / dBare : 0.0;
    state.counters["of shaded"] = dShaded > 0.0 ? dFrames / dShaded : 0.0;
    state.counters["draws"] = static_cast<double>(DrawnItems(model).size());
}
BENCHMARK(BM_FrameAgainstBareDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// On 8 threads: a property edit of a middle branch level to its redrawn frame (compute, render
// caches, frame) against a full compute of the tree; "of full" is their ratio (the goal: at
// most 2). "next frame ms" is the frame after that one, with nothing changed.
void BM_EditToFrame(benchmark::State& state)
{
    SSample& sample = Sample();
    if (!sample.bLoaded)
    {
        state.SkipWithError("large_tree.vpm did not load");
        return;
    }
    CTreeModel& model = sample.document.GetModel();
    CGenerator* pEdited = nullptr;
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->GetName() == "Branches 2")
            pEdited = pGenerator;
    LumProperty* pProperty = pEdited != nullptr ? pEdited->FindProperty("Skin:Roll") : nullptr;
    if (pProperty == nullptr)
    {
        state.SkipWithError("large_tree.vpm has no \"Branches 2\" with \"Skin:Roll\"");
        return;
    }
    const int nSaved = omp_get_max_threads();
    omp_set_num_threads(8);
    const float fStart = static_cast<float>(pProperty->GetFloat());
    // The first frame of a process links the render-mode programs: not part of an edit.
    DrawFrame(model, sample.view);
    double dCompute = 0.0, dCaches = 0.0, dFrame = 0.0, dNext = 0.0, dFull = 0.0;
    int nStep = 0;
    for (auto _ : state)
    {
        dCompute += Seconds([&] {
            SampleModels::SetGeneratorValue(*pEdited, "Skin:Roll", (++nStep % 2) != 0 ? fStart + 0.25f : fStart);
            pProperty->NotifyChanged();
            model.Compute();
        });
        dCaches += Seconds([&] { model.UpdateRenderCaches(0, false); });
        dFrame += Seconds([&] { DrawFrame(model, sample.view); });
        dNext += Seconds([&] { DrawFrame(model, sample.view); });
        dFull += Seconds([&] {
            model.MarkTreeDirty();
            model.Compute();
        });
    }
    const double dEdits = dCompute + dCaches + dFrame;
    SampleModels::SetGeneratorValue(*pEdited, "Skin:Roll", fStart);
    pProperty->NotifyChanged();
    model.Compute();
    model.UpdateRenderCaches(0, false);
    omp_set_num_threads(nSaved);
    const double dIterations = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["edit to frame ms"] = 1e3 * dEdits / dIterations;
    state.counters["compute ms"] = 1e3 * dCompute / dIterations;
    state.counters["caches ms"] = 1e3 * dCaches / dIterations;
    state.counters["frame ms"] = 1e3 * dFrame / dIterations;
    state.counters["next frame ms"] = 1e3 * dNext / dIterations;
    state.counters["full compute ms"] = 1e3 * dFull / dIterations;
    state.counters["of full"] = dFull > 0.0 ? dEdits / dFull : 0.0;
}
BENCHMARK(BM_EditToFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

// One level of every generator's cache, built again (no upload). Arg: threads (0 = all).
void BM_RenderCacheBuild(benchmark::State& state)
{
    SSample& sample = Sample();
    if (!sample.bLoaded)
    {
        state.SkipWithError("large_tree.vpm did not load");
        return;
    }
    const int nSaved = omp_get_max_threads();
    if (state.range(0) > 0)
        omp_set_num_threads(static_cast<int>(state.range(0)));
    CTreeModel& model = sample.document.GetModel();
    for (auto _ : state)
        for (CGenerator* pGenerator : model.GetGenerators())
        {
            pGenerator->m_bChanged = true;
            pGenerator->BuildRenderCache(0, 1);
        }
    omp_set_num_threads(nSaved);
    state.SetLabel(state.range(0) > 0 ? "1 thread" : "all threads");
}
BENCHMARK(BM_RenderCacheBuild)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every buffer of level 0 uploaded into its GL buffers; bytes are vertex and index bytes.
void BM_RenderCacheUpload(benchmark::State& state)
{
    SSample& sample = Sample();
    if (!sample.bLoaded)
    {
        state.SkipWithError("large_tree.vpm did not load");
        return;
    }
    CTreeModel& model = sample.document.GetModel();
    int64_t nBytes = 0;
    for (CGenerator* pGenerator : model.GetGenerators())
        pGenerator->GetRenderCache().ForEach(0, [&](const SRenderCacheKey&, const CRenderCacheBuffer& buffer) {
            nBytes += static_cast<int64_t>(buffer.m_vVertices.size() + 4 * buffer.m_vIndices.size());
        });
    for (auto _ : state)
    {
        // The upload an edit makes (into the merged buffers), not the rule that skips the
        // generators unchanged since their last one.
        for (CGenerator* pGenerator : model.GetGenerators())
            CModelDrawHooks::Get().UploadRenderCache(*pGenerator, 0);
        glFinish();
    }
    state.SetBytesProcessed(state.iterations() * nBytes);
}
BENCHMARK(BM_RenderCacheUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    DrawApp();
    // As the program starts: with the GL hooks the render caches upload when they are built.
    LumInstallGlHooks();
    InstallModelDrawHooks();
    QGLFormat format;
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    QGLWidget widget(format);
    widget.resize(kWidth, kHeight);
    widget.show();
    widget.makeCurrent();
    glewExperimental = GL_TRUE;
    if (!widget.isValid() || glewInit() != GLEW_OK)
    {
        std::fprintf(stderr, "no GL context (run under a display, for instance xvfb-run)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
