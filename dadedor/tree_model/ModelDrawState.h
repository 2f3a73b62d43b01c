#pragma once
// What the tree model keeps for drawing: the pane's view as the drawing sees it, the model's
// draw settings and flags, the per-kind program records, the two statistics records, and the
// hooks through which the compute layer reaches the model's GL drawing (installed by the GL
// layer with InstallModelDrawHooks; without them, as in the command-line export and the unit
// tests, caches are built but never uploaded or drawn).
//
// GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/SceneStatistics.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumVector.h"

class CGenerator;
class CMeshRenderBuffer;
class CNode;
class CTreeModel;
class LumDisplayObject;

// One pane's view, as the model draws and picks it. Matrices in the row-vector convention of
// LumMatrix4 (the memory order of GL).
struct SModelDrawView
{
    LumMatrix4 m_matModelView;
    LumMatrix4 m_matProjection;
    // Camera to world.
    LumMatrix4 m_matInverseModelView;
    LumVector3 m_vecPosition{0.0f, 0.0f, 0.0f};
    LumVector3 m_vecDirection{0.0f, 1.0f, 0.0f};
    LumVector3 m_vecRight{1.0f, 0.0f, 0.0f};
    LumVector3 m_vecUp{0.0f, 0.0f, 1.0f};
    bool m_bOrthographic = false;
    float m_fFar = 1000.0f;
    // The view of a pick pass: only the camera constants are filled.
    bool m_bPick = false;
    // Copied in by the display system: no hover highlight while the select button is held.
    bool m_bHoverSuppressed = false;
    // x, y, width, height in pixels.
    int m_anViewport[4] = {0, 0, 0, 0};

    // A perspective view from the camera position towards the target (up +z), for the given
    // viewport: field of view in degrees, near and far distances.
    static SModelDrawView LookAt(const LumVector3& position, const LumVector3& target, float fFovY, int nWidth,
                                 int nHeight, float fNear, float fFar);
};

// The model's drawing state (fields of the model, held in one record).
struct SModelDrawState
{
    SModelDrawState();

    SRenderModeProgramSet m_aKindPrograms[kGeometryKindCount];
    // Mesh render-mode, mesh solid, mesh ground, mesh texture preview, environment, preview.
    SRenderModeProgram m_aSinglePrograms[6];
    uint32_t m_uiDrawFlags = kDefaultDrawFlags;
    SSceneStatistics m_sStatistics;
    SSceneStatistics m_sSelectionStatistics;
    bool m_bStatisticsDirty = true;
    // Counts the rebuilds of the render caches: a drawing that depends on the geometry (the
    // shadow map) is redone when it moved on.
    uint32_t m_uiRenderCacheStamp = 0;
    bool m_bSelectionBuffersStale = true;
    bool m_bHoverBuffersStale = true;
    bool m_bHighlight = true;
    // 0 outline, 1 wireframe, anything else none.
    int m_nSelectionStyle = 0;
    LumDisplayObject* m_pHoverObject = nullptr;
    int m_nTransparencyStyle = 0;
    std::string m_sRenderModeName;
    bool m_bProgramsStale = true;
    // A quiet build shows no shader error dialog (off-screen renders inside a save); the last
    // build left a program unbuilt.
    bool m_bQuietShaderBuild = false;
    bool m_bProgramsFailed = false;
    bool m_bShadowPass = false;
    bool m_bOcclusionPass = false;
    bool m_bWindSuppressed = false;
    // The programs hold the vertex wind code (VX_WIND_CODE_GPU). Off while the wind does not
    // animate: its block is zero then and the sway would add nothing.
    bool m_bWindInPrograms = false;
    // Pictures that stand for the model (the file's thumbnail) show it at rest, whatever the wind.
    bool m_bWindAtRest = false;
    // The render-mode name holds "_scribed": a wireframe overlay is drawn.
    bool m_bScribed = false;
    bool m_bRendersOffscreen = false;
    // Whether a later stage draws the pieces of the earlier stages again. Drawn again at the
    // depth it wrote, a piece fails the depth test everywhere, so the frame leaves that out
    // while the depth test and depth writes are on; without them (the overdraw render modes)
    // the second draw shows. Set by each frame before it draws the generators.
    bool m_bRedrawEarlierStages = true;
    // Frames draw the earlier stages again whatever the depth state (for comparisons).
    bool m_bAlwaysRedrawEarlierStages = false;
    // Generators above this level are not drawn.
    int m_nShownLevelLimit = 1000000;
    int m_nShownLod = 0;
    float m_afDrawColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_nBoundMaterial = -1;
    float m_afBoundMaterialColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The picked node's start and count, -1 when none.
    int32_t m_anPickedPair[2] = {-1, -1};
    float m_fBrushPosition = -100.0f;
    float m_fBrushDiameter = 0.0f;
    LumMatrix4 m_matFacing;
    LumMatrix4 m_matLightSpace;
    LumVector3 m_vecCameraPosition{0.0f, 0.0f, 0.0f};
    LumVector3 m_vecViewDirection{0.0f, 1.0f, 0.0f};
    float m_afUserConstants[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_afScreenshotAssist[12] = {};
    float m_fLodTransition = 1.0f;
    float m_fLodAmount = 0.0f;
    float m_fDrawToDrawMs = 0.0f;
    // GL: indices of the merged draws since the last flush (they flush every so many).
    uint32_t m_uiIndicesSinceFlush = 0;
    // The top edge, in window pixels from the bottom, of what the nodes drew over the bottom of
    // the view this frame (the band-texture preview); 0 for nothing. The tree window clears it
    // before each frame and keeps the statistics overlay above it.
    float m_fBottomOverlayTop = 0.0f;
};

// The compute layer's way to the model's GL drawing. The neutral set (nothing installed) does
// nothing and answers false or null.
class CModelDrawHooks
{
public:
    virtual ~CModelDrawHooks() = default;
    static CModelDrawHooks& Get();
    // Not owned; null puts the neutral set back.
    static void Install(CModelDrawHooks* pHooks);

    // True when GL can be used now (a context current, GL initialised).
    virtual bool IsGlReady() { return false; }
    // Uploads one level of a generator's render cache (after its build).
    virtual void UploadRenderCache(CGenerator& generator, int nLevel) {}
    // Uploads one level of each generator's render cache (distinct generators, after their build).
    virtual void UploadRenderCaches(const std::vector<CGenerator*>& vGenerators, int nLevel)
    {
        for (CGenerator* pGenerator : vGenerators)
            UploadRenderCache(*pGenerator, nLevel);
    }

    // The model's render slot; a null view takes the current GL matrices and viewport.
    virtual void RenderModel(CTreeModel& model, const SModelDrawView* pView, int nPass) {}
    // Uploads the finished background texture loads of the model's library.
    virtual void CollectStreamedTextures(CTreeModel& model) {}
    // Makes the application's context current and refills the vertex buffers that exist.
    virtual void UploadVertices(const std::vector<CMeshRenderBuffer*>& vBuffers) {}
    // Adds the leaves of a batched-leaf generator's batch node (drawn from render buffers that
    // exist only with GL) to the model and selection records.
    virtual void AddBatchStatistics(CGenerator& generator, SSceneStatistics& totals, SSceneStatistics& selection) {}
};
