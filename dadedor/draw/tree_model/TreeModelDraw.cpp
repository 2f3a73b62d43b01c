// The GL half of drawing the tree model: programs per geometry kind, the render slot with its
// stages, the wireframe overlay and the highlights, the transparency styles and the pick pass.
#include <GL/glew.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "dadedor/3d_display_system/ShaderSources.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/draw/KindDrawings.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/GeneratorRenderCache.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/NodeKindDrawing.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_model/TreeModelDrawGl.h"
#include "dadedor/wind/Fan.h"
#include "dadedor/node_core/MeshRenderBuffer.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The entry points through which the model code reaches GL without including it. Most of them
// first test a GLEW function pointer, which stays null until GLEW has loaded, so a run without GL
// passes through them quietly.
class CModelDrawHooksGl : public CModelDrawHooks
{
public:
    bool IsGlReady() override { return glUseProgram != nullptr; }
    void UploadRenderCache(CGenerator& generator, int nLevel) override { generator.UploadRenderCache(nLevel); }
    void UploadRenderCaches(const std::vector<CGenerator*>& vGenerators, int nLevel) override
    {
        ::UploadRenderCaches(vGenerators, nLevel);
    }
    // With a view given, that view is drawn. Without one, the view is rebuilt from the current GL
    // matrices and viewport.
    void RenderModel(CTreeModel& model, const SModelDrawView* pView, int nPass) override
    {
        if (glUseProgram == nullptr)
            return;
        if (pView != nullptr)
        {
            model.RenderView(*pView, nPass);
            return;
        }
        // The pane set the GL matrices and viewport before drawing its objects.
        SModelDrawView view;
        glGetFloatv(GL_MODELVIEW_MATRIX, view.m_matModelView.m_af);
        glGetFloatv(GL_PROJECTION_MATRIX, view.m_matProjection.m_af);
        glGetIntegerv(GL_VIEWPORT, view.m_anViewport);
        view.m_matInverseModelView = view.m_matModelView;
        view.m_matInverseModelView.Invert();
        // The inverse of the model-view matrix takes the camera's origin to world space, so its
        // translation is the eye point.
        view.m_vecPosition = view.m_matInverseModelView.GetTranslation();
        const LumVector3 forward = view.m_matInverseModelView.TransformDirection(LumVector3{0.0f, 0.0f, -1.0f});
        // The floor of 1e-20 keeps a degenerate matrix, whose forward vector has length 0, from
        // causing a division by zero.
        view.m_vecDirection = forward * (1.0f / std::max(forward.Length(), 1e-20f));
        view.m_vecRight = view.m_matInverseModelView.TransformDirection(LumVector3{1.0f, 0.0f, 0.0f});
        view.m_vecUp = view.m_matInverseModelView.TransformDirection(LumVector3{0.0f, 1.0f, 0.0f});
        // The last element is 1 in an orthographic projection and 0 in a perspective one.
        view.m_bOrthographic = view.m_matProjection[15] == 1.0f;
        model.RenderView(view, nPass);
    }
    void CollectStreamedTextures(CTreeModel& model) override
    {
        if (glUseProgram != nullptr)
            model.GetAssets().CollectStreamedTextures();
    }
    // Adds a batched generator's primitives and bounds to the scene's and the selection's totals.
    // Generators without batches, or not drawn through them at present, add nothing here.
    void AddBatchStatistics(CGenerator& generator, SSceneStatistics& totals, SSceneStatistics& selection) override
    {
        const CNode* pBatch = generator.m_pTemplate != nullptr && generator.m_pTemplate->HasKindFlag(NODE_KIND_BATCHED)
                                  ? generator.m_pBatchNode
                                  : nullptr;
        const CNodeBatches* pBatches = pBatch != nullptr ? pBatch->GetKind().m_pBatches : nullptr;
        CTreeModel* pModel = generator.m_pModel;
        if (pBatches == nullptr || pModel == nullptr || !generator.UsesBatchedRendering())
            return;
        const int nKind = pBatches->GetRenderKind(*pBatch);
        // A geometry kind that the draw flags hide is left out of the totals.
        if ((kGeometryKindDrawBits[nKind] & pModel->GetDrawFlags()) == 0)
            return;
        int64_t nModelCount = 0, nSelectionCount = 0;
        // The types go in with their present values and are written back after the call, so a
        // batch that doesn't set them changes nothing.
        int32_t nModelPrimitive = totals.m_anPrimitiveTypes[nKind];
        int32_t nSelectionPrimitive = selection.m_anPrimitiveTypes[nKind];
        LumBoundingBox modelBounds, selectionBounds;
        pBatches->AddStatistics(*pBatch, nModelCount, nSelectionCount, nModelPrimitive, nSelectionPrimitive,
                                modelBounds, selectionBounds);
        const auto Add = [](int32_t& nWord, int64_t nCount) {
            // Sums in 64 bits and stops at the largest 32-bit value: 2147483000 + 1000 gives
            // 2147483647 where a plain int would overflow.
            nWord = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(nWord) + nCount, INT32_MAX));
        };
        Add(totals.m_anPrimitives[nKind], nModelCount);
        totals.m_anPrimitiveTypes[nKind] = nModelPrimitive;
        // Bounds that nothing was added to are invalid and must not widen the total.
        if (modelBounds.IsValid())
            totals.GrowBounds(modelBounds);
        Add(selection.m_anPrimitives[nKind], nSelectionCount);
        selection.m_anPrimitiveTypes[nKind] = nSelectionPrimitive;
        if (selectionBounds.IsValid())
            selection.GrowBounds(selectionBounds);
    }
    void UploadVertices(const std::vector<CMeshRenderBuffer*>& vBuffers) override
    {
        // Returns before the context switch, so an empty list leaves the current context as it
        // was.
        if (vBuffers.empty())
            return;
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->MakeGLContextCurrent();
        // Tested after the context is made current, and before any buffer is touched, as the
        // pointer is null when GLEW hasn't loaded.
        if (glBindBuffer == nullptr)
            return;
        // A buffer never uploaded, or drawn from client memory, reads the new values anyway.
        for (CMeshRenderBuffer* pBuffer : vBuffers)
            if (pBuffer->m_uiVertexBuffer != 0 || pBuffer->HasSharedCopy())
                pBuffer->UploadVertices();
    }
};

CModelDrawHooksGl s_hooks;

// The constant block into the bound program's own "CB" location (location 0 may be a sampler).
void UploadToBoundProgram()
{
    GLint nProgram = 0;
    // Sends the block straight to whatever program is bound, past the comparison in
    // SRenderModeProgram::Use. The upload moves the generation on, which makes the programs'
    // records stale, so the next Use() sends the block again and doesn't trust an outdated record.
    glGetIntegerv(GL_CURRENT_PROGRAM, &nProgram);
    if (nProgram == 0)
        return;
    g_ShaderConstants.UploadConstantBuffer(glGetUniformLocation(static_cast<GLuint>(nProgram), "CB"));
}

// The lit programs and the ground read the shadow map, the fog and the map parameters (the
// zone's lit program draws its colour alone).
bool HasProgramVariants(const std::string& block)
{
    // Decides by the text of the define block whether AttachProgramVariants is called for a
    // program. A block with both SHADER_RENDER_MODE and TREE_GEOM_ZONE gets none unless it also
    // names SHADER_GROUND.
    const bool bLit = block.find("SHADER_RENDER_MODE") != std::string::npos &&
                      block.find("TREE_GEOM_ZONE") == std::string::npos;
    return bLit || block.find("SHADER_GROUND") != std::string::npos;
}

void DrainGlErrors()
{
    // The count is bounded because glGetError can report an error for ever when no context is
    // current.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
}

} // namespace

void InstallModelDrawHooks()
{
    CModelDrawHooks::Install(&s_hooks);
    AttachKindDrawings();
}

// Remembers the material and the colour it yields, so later drawing can look them up without
// applying the material again.
void CTreeModel::BindMaterialForDrawing(int32_t nMaterialId, bool)
{
    const std::array<float, 4> color = m_pAssets->ApplyMaterial(nMaterialId);
    m_pDrawState->m_nBoundMaterial = nMaterialId;
    std::copy(color.begin(), color.end(), m_pDrawState->m_afBoundMaterialColor);
}

// Sets the colour in both places it is read from: the fixed-function state and constants 363 to
// 366. The constants reach a program with its next Use() or block upload, so call this before the
// program is chosen or the pass is rendered.
void CTreeModel::SetDrawColor(const float afColor[4])
{
    glColor4fv(afColor);
    for (int i = 0; i < 4; ++i)
    {
        m_pDrawState->m_afDrawColor[i] = afColor[i];
        g_ShaderConstants[363 + i] = afColor[i];
    }
}

void CTreeModel::UseKindProgram(int nKind, bool bDepth, bool bSolid, bool bSolidAgain)
{
    // A kind outside the table keeps the program that is bound now.
    if (nKind < 0 || nKind >= kGeometryKindCount)
        return;
    const SRenderModeProgramSet& set = m_pDrawState->m_aKindPrograms[nKind];
    // The depth program wins when a solid flag is set as well.
    if (bDepth)
        set.m_Depth.Use();
    else if (bSolid || bSolidAgain)
        set.m_Solid.Use();
    else
        set.m_RenderMode.Use();
}

// Links the programs of every geometry kind and the single programs for the current render mode. A
// link result of 0 is success, 1 leads to another attempt when a user can be asked, and 2 ends the
// process.
void CTreeModel::BuildRenderModeShaders()
{
    SModelDrawState& state = *m_pDrawState;
    // Old errors are thrown away first, so that they are not taken for results of this build.
    DrainGlErrors();
    if (state.m_sRenderModeName.empty())
    {
        const std::vector<std::string> vModes = ListRenderModes(RenderModeFolder());
        if (!vModes.empty())
            SetRenderModeName(vModes.front());
    }
    const std::string& mode = state.m_sRenderModeName;
    const bool bReport = !state.m_bQuietShaderBuild;
    int nResult = 1;
    while (nResult == 1)
    {
        std::string common = BuildWindShaderDefines();
        SRenderModeProgram probe;
        // A trial link with the check define finds out whether the driver accepts it, without
        // reporting a failure. If it doesn't, the fan's rolling properties are hidden and the wind
        // defines are built anew, since they may depend on those properties.
        if (LinkRenderModeProgram(probe, mode, common + "#define SHADER_VTF_CHECK\n", false) != 0 && m_pFan != nullptr)
        {
            m_pFan->HideRollingProperties();
            common = BuildWindShaderDefines();
        }
        common += GetWindShaderDefines();
        common += "\n";
        nResult = 0;
        for (const SKindProgramDefines& defines : kKindProgramDefines)
        {
            SRenderModeProgramSet& set = state.m_aKindPrograms[defines.m_nKind];
            // The solid block is linked twice, into two separate programs, each with its own
            // uniform values.
            const char* apBlocks[4] = {defines.m_pRenderMode, defines.m_pDepth, defines.m_pSolid, defines.m_pSolid};
            SRenderModeProgram* apPrograms[4] = {&set.m_RenderMode, &set.m_Depth, &set.m_Solid, &set.m_SolidSecond};
            // The first failure ends the linking, and its code is the one that decides about a
            // retry.
            for (int i = 0; i < 4 && nResult == 0; ++i)
                nResult = LinkRenderModeProgram(*apPrograms[i], mode, common + apBlocks[i], bReport);
            if (nResult != 0)
                break;
            // Variants are attached after the base program has linked, and for the render-mode
            // program alone.
            if (HasProgramVariants(defines.m_pRenderMode))
                AttachProgramVariants(set.m_RenderMode, mode, common + defines.m_pRenderMode);
        }
        // Lets one kind use another's programs without linking them again. The copies name the
        // same GL programs and share their upload records, so a block sent through one kind is
        // known to the other.
        auto copyPrograms = [&](int nTo, int nFrom) {
            SRenderModeProgramSet& to = state.m_aKindPrograms[nTo];
            const SRenderModeProgramSet& from = state.m_aKindPrograms[nFrom];
            to.m_RenderMode = from.m_RenderMode;
            to.m_Depth = from.m_Depth;
            to.m_Solid = from.m_Solid;
            to.m_SolidSecond = from.m_SolidSecond;
        };
        // The copies follow the kind loop, because they have to take over the freshly linked
        // programs and not those of the previous mode.
        copyPrograms(18, 15);
        copyPrograms(2, 0);
        copyPrograms(20, 0);
        // Single program 5 is linked once and then kept across mode changes; the first five are
        // linked on every build.
        const bool bRelinkPreview = !state.m_aSinglePrograms[5].IsValid();
        for (int i = 0; i < 6 && nResult == 0; ++i)
        {
            if (i == 5 && !bRelinkPreview)
                break;
            nResult = LinkRenderModeProgram(state.m_aSinglePrograms[i], mode, common + kSingleProgramDefines[i], bReport);
            if (nResult == 0 && HasProgramVariants(kSingleProgramDefines[i]))
                AttachProgramVariants(state.m_aSinglePrograms[i], mode, common + kSingleProgramDefines[i]);
        }
        if (nResult == 2)
            std::exit(255);
        LumSysApp* pApp = LumSysApp::GetInstance();
        // Without the application services nobody can answer a retry, and a quiet build asks
        // nobody: give up after one attempt.
        if (pApp == nullptr || pApp->IsBatchMode() || !bReport)
            break;
    }
    DrainGlErrors();
    // Cleared after a failure too. Otherwise RenderView would start the whole build again with
    // every frame; the failure is kept in its own flag.
    state.m_bProgramsStale = false;
    state.m_bProgramsFailed = nResult != 0;
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->RequestPropertyBarRefresh(true, false);
        if (!pApp->IsBatchMode())
            pApp->RepaintMaterialPreviews();
        pApp->RequestUpdate();
    }
}

// Sets coverage, blending and alpha test for the coming draw, first by pass, then by the chosen
// style, then by render modes that need a blend equation of their own. The depth function and
// blend equation it may change are not covered by RenderView's attribute push, so RenderView
// resets them by hand.
void CTreeModel::ApplyTransparencyStyle()
{
    SModelDrawState& state = *m_pDrawState;
    if (state.m_bShadowPass)
    {
        glAlphaFunc(GL_GREATER, 0.1f);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_MULTISAMPLE);
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glDisable(GL_BLEND);
        return;
    }
    // The occlusion render has set its own alpha test and blending, and the user's style must not
    // replace them.
    if (state.m_bOcclusionPass)
        return;
    auto set = [](GLenum cap, bool bOn) { bOn ? glEnable(cap) : glDisable(cap); };
    switch (state.m_nTransparencyStyle)
    {
    // Alpha becomes multisample coverage, which gives soft edges without sorting; the alpha test
    // still drops the most transparent fragments.
    case 0:
        set(GL_SAMPLE_ALPHA_TO_COVERAGE, true);
        set(GL_MULTISAMPLE, true);
        set(GL_BLEND, false);
        set(GL_ALPHA_TEST, true);
        break;
    // Hard cut-outs: a fragment passes the alpha test or is gone.
    case 1:
        set(GL_SAMPLE_ALPHA_TO_COVERAGE, false);
        set(GL_BLEND, false);
        set(GL_ALPHA_TEST, true);
        break;
    // Pure blending, where even faint fragments are drawn and the result depends on the drawing
    // order.
    case 2:
        set(GL_SAMPLE_ALPHA_TO_COVERAGE, false);
        set(GL_BLEND, true);
        set(GL_ALPHA_TEST, false);
        break;
    // Blends, but lets the alpha test drop faint fragments, so these write no depth.
    case 3:
        set(GL_SAMPLE_ALPHA_TO_COVERAGE, false);
        set(GL_BLEND, true);
        set(GL_ALPHA_TEST, true);
        break;
    // Fully opaque: alpha has no effect on coverage.
    case 4:
        set(GL_SAMPLE_ALPHA_TO_COVERAGE, false);
        set(GL_BLEND, false);
        set(GL_ALPHA_TEST, false);
        break;
    default:
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->PrintMessage("<error>[INTERNAL ERROR] Invalid transparency style [%d].\n", state.m_nTransparencyStyle);
        // An unknown style is reported and leaves the GL state as it is, without the render mode's
        // special blending.
        return;
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const std::string& name = state.m_sRenderModeName;
    bool bSpecial = true;
    // These modes are recognised by parts of their name, so renaming a mode's file can change how
    // it is blended.
    if (name.find("Opacity.") != std::string::npos)
    {
        // Every layer passes the depth test and the largest value is kept, so the outcome doesn't
        // depend on the drawing order.
        glDepthFunc(GL_ALWAYS);
        glBlendEquation(GL_MAX);
    }
    else if (name.find("Overdraw.") != std::string::npos)
    {
        // With depth and alpha test off, every layer adds its share, and pixels covered more often
        // grow brighter.
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_ALPHA_TEST);
        glBlendEquation(GL_FUNC_ADD);
    }
    else if (name.find("Subsurface Amount") != std::string::npos)
    {
        // Keeps the smallest value of all layers at a pixel, again independent of order.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_ALPHA_TEST);
        glBlendEquation(GL_MIN);
    }
    else if (name.find("Billboard_Subsurface_Amount") != std::string::npos)
    {
        // Each layer is subtracted from what the buffer holds. The name has underscores where the
        // branch above looks for a space, so that branch doesn't catch it first.
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_ALPHA_TEST);
        glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    }
    else
    {
        bSpecial = false;
    }
    if (bSpecial)
    {
        // The special equations have no effect while blending is off, and styles 0, 1 and 4 have
        // just switched it off.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
}

// Draws the model in a fixed order: geometry with its overlays, then selection and hover
// highlights on top, then the level preview. Passes other than 0 draw nothing. Everything that can
// be stale is renewed first, as GL is known to be current here.
void CTreeModel::RenderView(const SModelDrawView& view, int nPass)
{
    if (nPass != 0)
        return;
    SModelDrawState& state = *m_pDrawState;
    // A first id of 0 means the default textures have not been made yet.
    if (m_pAssets->GetDefaultTextureIds()[0] == 0)
        m_pAssets->CreateDefaultTextures();
    if (state.m_bProgramsStale)
        BuildRenderModeShaders();
    if (state.m_bStatisticsDirty)
        UpdateStatistics();
    UpdateFacingMatrix(view);
    // A pick view only prepares the camera constants and turns multisampling off; the ids
    // themselves are drawn by PickNodeAt.
    if (view.m_bPick && !state.m_bShadowPass)
    {
        SetShaderCameraConstants(view);
        glDisable(GL_MULTISAMPLE);
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        return;
    }
    // Saves the switches and the line and point settings, but neither the depth function nor the
    // blend equation.
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT);
    UnbindShaderProgram();
    glDisable(GL_CULL_FACE);
    ApplyTransparencyStyle();
    SetShaderCameraConstants(view);
    DrawGenerators(view);
    glPopAttrib();
    glDisable(GL_CULL_FACE);
    // The opacity mode may have left GL_ALWAYS, with which the highlights would ignore the depth
    // of the model.
    glDepthFunc(GL_LESS);
    UnbindShaderProgram();
    DrawSelectionHighlight(view);
    DrawHoverHighlight(view);
    UnbindShaderProgram();
    // The level-of-detail preview shows the chosen level's vertex frames of selected mesh forces.
    if (m_bLodPreview)
        for (CForceObject* pForce : m_vForces)
            if (pForce != nullptr)
                pForce->DrawMeshLod(m_nPreviewLod);
    // Puts back the equation that a special render mode may have changed; later drawing would
    // otherwise blend with it.
    glBlendEquation(GL_FUNC_ADD);
    glEnable(GL_DEPTH_TEST);
}

void CTreeModel::DrawGenerators(const SModelDrawView& view)
{
    SModelDrawState& state = *m_pDrawState;
    uint32_t uiCounter = 0;
    GLboolean bDepthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &bDepthWrites);
    // Without a depth test or depth writes, the depth buffer can't carry the result of one stage
    // over to the next, so the flag is set in these cases as well as when it is forced.
    state.m_bRedrawEarlierStages =
        state.m_bAlwaysRedrawEarlierStages || !glIsEnabled(GL_DEPTH_TEST) || bDepthWrites == GL_FALSE;
    // Runs the generators stage by stage until none reports more to do, with 10 stages as the
    // limit. All generators finish a stage before the next one begins.
    auto drawStages = [&](int nPass) {
        for (int r = 0; r < 10; ++r)
        {
            bool bMore = false;
            for (CGenerator* pGenerator : m_vGenerators)
                if (pGenerator != nullptr && pGenerator->GetLevel() <= state.m_nShownLevelLimit)
                    bMore = pGenerator->RenderNodes(nPass, state.m_nShownLod, r, uiCounter) || bMore;
            if (!bMore)
                break;
        }
    };
    // Pass 4 draws for the shadow map, pass 0 for the screen.
    drawStages(state.m_bShadowPass ? 4 : 0);
    // The wireframe is drawn over the finished geometry as pass 7, in opaque black and with
    // blending and alpha test off, so that lines on transparent parts show too.
    if (state.m_bScribed)
    {
        if (state.m_bShadowPass)
            return;
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        const float afBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        SetDrawColor(afBlack);
        glLineWidth(1.5f);
        drawStages(7);
    }
    if (state.m_bShadowPass)
        return;
    // Node overlays use the fixed-function pipeline, which is active only while no program is
    // bound.
    UnbindShaderProgram();
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(1.0f);
    DrawNodeOverlays(view);
    glPopAttrib();
}

// Constants 343 to 345 show the brush during the selection passes 1 and 8, in edit mode 1, while a
// node is manipulated. A brush position of -100 or less counts as no brush. In other cases zeros
// are sent, which clears what an earlier pass left in the bound program.
void CTreeModel::SetBrushConstants(int nPass)
{
    SModelDrawState& state = *m_pDrawState;
    LumSysApp* pApp = LumSysApp::GetInstance();
    const bool bBrush = pApp != nullptr && pApp->GetEditMode() == 1 && (nPass == 1 || nPass == 8) &&
                        m_pManipulatedNode != nullptr && state.m_fBrushPosition > -100.0f;
    g_ShaderConstants[343] = bBrush ? 1.0f : 0.0f;
    g_ShaderConstants[344] = bBrush ? state.m_fBrushPosition : 0.0f;
    g_ShaderConstants[345] = bBrush ? state.m_fBrushDiameter : 0.0f;
    g_ShaderConstants[346] = 1.0f;
    UploadToBoundProgram();
}

// Renders one highlight pass over all generators, stage 0 alone and without the level limit that
// DrawGenerators applies.
void CTreeModel::RenderPass(int nPass)
{
    SetBrushConstants(nPass);
    uint32_t uiCounter = 0;
    for (CGenerator* pGenerator : m_vGenerators)
        if (pGenerator != nullptr)
            pGenerator->RenderNodes(nPass, m_pDrawState->m_nShownLod, 0, uiCounter);
    // Resets the block without sending it. The programs get the cleared values with their next
    // Use(), which sends the block because the last upload made their records stale.
    g_ShaderConstants[343] = g_ShaderConstants[344] = g_ShaderConstants[345] = 0.0f;
    g_ShaderConstants[346] = 1.0f;
}

void CTreeModel::DrawSelectionHighlight(const SModelDrawView&)
{
    SModelDrawState& state = *m_pDrawState;
    // Set ahead of the early exits, so the constant has this value after every call, even when
    // nothing is highlighted.
    g_ShaderConstants[378] = 1.0f;
    if (state.m_bShadowPass || state.m_bOcclusionPass)
        return;
    // The flag is tested again further down, after this refresh, because the vertex buffers need
    // an upload as well.
    if (state.m_bSelectionBuffersStale)
        UpdateStatistics();
    // A hidden highlight leaves the stale flag set, and the upload is made up for once it is shown
    // again.
    if (!state.m_bHighlight)
        return;
    if (state.m_bSelectionBuffersStale)
    {
        for (CGenerator* pGenerator : m_vGenerators)
            if (pGenerator != nullptr && pGenerator->GetLevel() <= state.m_nShownLevelLimit)
                pGenerator->UploadVertexBuffers(state.m_nShownLod);
        UpdateStatistics();
        state.m_bSelectionBuffersStale = false;
    }
    if (state.m_nSelectionStyle != 0 && state.m_nSelectionStyle != 1)
        return;
    // The colour mask is not among the saved groups, so both branches below have to end with it
    // fully on.
    glPushAttrib(GL_ENABLE_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT | GL_LINE_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glDepthMask(GL_FALSE);
    const float afYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    SetDrawColor(afYellow);
    // The highlight redraws the model's own surfaces, whose depths are equal; with GL_LESS they
    // would be rejected.
    glDepthFunc(GL_LEQUAL);
    // Style 1 draws lines over the visible part of the selection. Style 0 draws an outline in two
    // steps: the filled shape goes into the stencil buffer, then thick lines are drawn where the
    // stencil is not marked.
    if (state.m_nSelectionStyle == 1)
    {
        glLineWidth(2.0f);
        glDisable(GL_STENCIL_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        RenderPass(8);
    }
    else
    {
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        // Without the depth test, parts hidden behind other geometry are marked too, so no outline
        // is drawn across the inside of the selection where something covers it.
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 1, 1);
        // With the depth test off, fragments take the third outcome, which writes the reference
        // value 1.
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        RenderPass(1);
        glStencilFunc(GL_NOTEQUAL, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        // A 3 pixel line lies half inside the shape, where the stencil rejects it, so what remains
        // is a rim on the outside.
        glLineWidth(3.0f);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        RenderPass(8);
    }
    glDisable(GL_STENCIL_TEST);
    glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    glPopAttrib();
    for (int i = 327; i <= 330; ++i)
        g_ShaderConstants[static_cast<size_t>(i)] = 0.0f;
    glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
}

void CTreeModel::DrawHoverHighlight(const SModelDrawView& view)
{
    SModelDrawState& state = *m_pDrawState;
    if (state.m_bShadowPass || state.m_pHoverObject == nullptr)
        return;
    // IsNode() justifies the static cast. Any other object must turn out to be a generator, or
    // there is nothing to highlight.
    CNode* pNode = state.m_pHoverObject->IsNode() ? static_cast<CNode*>(state.m_pHoverObject) : nullptr;
    auto* pGenerator = pNode == nullptr ? dynamic_cast<CGenerator*>(state.m_pHoverObject) : nullptr;
    if (pNode == nullptr && pGenerator == nullptr)
        return;
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Holding the space bar hides the highlight of nodes; generators keep theirs.
    if (pNode != nullptr && pApp != nullptr && pApp->IsKeyDown(' '))
        return;
    if (pApp != nullptr && pApp->IsMouseButtonDown(0) && view.m_bHoverSuppressed)
        return;
    // Exactly one of pNode and pGenerator is set at this point, and the buffers are filled for
    // that one.
    if (state.m_bHoverBuffersStale)
    {
        for (CGenerator* p : m_vGenerators)
            if (p != nullptr)
                p->UploadNodeVertexBuffers(state.m_nShownLod, pNode, pGenerator);
        state.m_bHoverBuffersStale = false;
    }
    glPushAttrib(GL_ENABLE_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT | GL_LINE_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 1);
    // The depth test is left on here, unlike in the selection outline, so the mark is written for
    // all three outcomes and hidden parts are still covered.
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    const float afWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    SetDrawColor(afWhite);
    RenderPass(2);
    // Must come back before the outline and before the pop, which doesn't restore the colour mask.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glColor4fv(afWhite);
    glStencilFunc(GL_NOTEQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glLineWidth(3.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    RenderPass(9);
    glPopAttrib();
}

// Draws the model with ids as colours, reads the pixel at x, y and asks the generators whose id it
// is. pGenerator and pObject stay null when nothing is hit, and fDepth receives the depth at the
// pixel. The colour and depth buffers are overwritten, so this can't be mixed into a visible
// frame.
void CTreeModel::PickNodeAt(const SModelDrawView& view, int x, int y, bool bWantObject, CGenerator*& pGenerator,
                            LumDisplayObject*& pObject, float& fDepth)
{
    SModelDrawState& state = *m_pDrawState;
    pGenerator = nullptr;
    pObject = nullptr;
    if (state.m_bProgramsStale)
        BuildRenderModeShaders();
    UpdateFacingMatrix(view);
    SetShaderCameraConstants(view);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Ids are colours: nothing may blend, test, dither or resolve them away.
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DITHER);
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    uint32_t uiCounter = 0;
    for (int r = 0; r < 10; ++r)
    {
        bool bMore = false;
        // Runs the stages like DrawGenerators does, but as pass 3 and without the level limit.
        for (CGenerator* p : m_vGenerators)
            if (p != nullptr)
                bMore = p->RenderNodes(3, state.m_nShownLod, r, uiCounter) || bMore;
        if (!bMore)
            break;
    }
    glFinish();
    // Preset to zero, so a failed read yields id 0 and no random number.
    unsigned char aucPixel[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aucPixel);
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &fDepth);
    // The id is stored with red as its lowest byte: a pixel of (5, 1, 0) is 5 + 256 = 261. Alpha
    // takes no part, which leaves 24 bits.
    const uint32_t uiId = aucPixel[0] | (aucPixel[1] << 8) | (aucPixel[2] << 16);
    state.m_anPickedPair[0] = state.m_anPickedPair[1] = -1;
    for (CGenerator* p : m_vGenerators)
    {
        if (p == nullptr)
            continue;
        uint32_t uiMaterial = 0;
        int32_t nProperty = -1;
        // A batched-leaf generator's leaves carry the pick ids of its batch node's buffers.
        const CNode* pBatch = p->m_pTemplate != nullptr && p->m_pTemplate->HasKindFlag(NODE_KIND_BATCHED)
                                  ? p->m_pBatchNode
                                  : nullptr;
        const CNodeBatches* pBatches = pBatch != nullptr ? pBatch->GetKind().m_pBatches : nullptr;
        int32_t nFirst = 0, nSecond = 0;
        // A hidden batched generator is skipped before its lookup. A generator without batches
        // looks the id up in its own render cache.
        const bool bFound = pBatches != nullptr
                                ? !p->IsHidden() && pBatches->LookupPickedGeometry(*pBatch, state.m_nShownLod,
                                                                                   static_cast<int32_t>(uiId), nFirst,
                                                                                   nSecond)
                                : p->LookupNodeGeometry(state.m_nShownLod, uiId, uiMaterial, nProperty);
        if (bFound)
        {
            // The first generator that knows the id wins, so ids have to be distinct across
            // generators.
            pGenerator = p;
            break;
        }
    }
    // The node inside a generator is found by a second drawing. Batched generators are left out,
    // so for them pObject stays null even if an object was asked for.
    if (bWantObject && pGenerator != nullptr &&
        (pGenerator->m_pTemplate == nullptr || !pGenerator->m_pTemplate->HasKindFlag(NODE_KIND_BATCHED)))
    {
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        for (int i = 379; i <= 382; ++i)
            g_ShaderConstants[static_cast<size_t>(i)] = 1.0f;
        // Colours and depths of the first drawing have to go, or they would be read as results of
        // the second one or hide it.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        pObject = pGenerator->PickNodeInEntry(state.m_nShownLod, uiId, x, y);
    }
    glPopAttrib();
    UnbindShaderProgram();
}

// Goes over the nodes twice, because the two kinds of overlay need different matrix states: the
// first round leaves the matrices as they are, the second loads the view's. Node kinds without an
// attached drawing are passed over.
void CTreeModel::DrawNodeOverlays(const SModelDrawView& view)
{
    SModelDrawState& state = *m_pDrawState;
    SNodeOverlayPass pass;
    pass.m_pModel = this;
    pass.m_pView = &view;
    pass.m_nShownLod = state.m_nShownLod;
    pass.m_uiStateDrawFlags = state.m_uiDrawFlags;
    pass.m_uiModelDrawFlags = GetDrawFlags();
    // Each node's kind draws its own overlays (NodeKindDrawing.h), first in the view's matrices.
    for (CGenerator* pGenerator : m_vGenerators)
    {
        if (pGenerator == nullptr)
            continue;
        for (CNode* pNode : pGenerator->m_vNodes)
            if (const INodeKindDrawing* pDrawing = pNode != nullptr ? GetNodeKindDrawing(pNode->GetKind()) : nullptr)
                pDrawing->DrawOverlays(*pNode, pass);
    }
    // Then through the fixed-function matrices of the view.
    glMatrixMode(GL_PROJECTION);
    // Projection and model-view have separate stacks, so each is pushed, and later popped, while
    // its own mode is selected.
    glPushMatrix();
    glLoadMatrixf(view.m_matProjection.m_af);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(view.m_matModelView.m_af);
    for (CGenerator* pGenerator : m_vGenerators)
        if (pGenerator != nullptr)
            for (CNode* pNode : pGenerator->m_vNodes)
                if (const INodeKindDrawing* pDrawing = pNode != nullptr ? GetNodeKindDrawing(pNode->GetKind()) : nullptr)
                    pDrawing->DrawFixedOverlays(*pNode, pass);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // Model-view comes last so that it is the mode left selected for the code that follows.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
