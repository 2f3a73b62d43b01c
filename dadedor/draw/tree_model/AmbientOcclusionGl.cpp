// The depth renders of the ambient-occlusion computation: every view of the mode drawn into its
// tile of one square off-screen buffer, read back with one glReadPixels. The grid itself is
// built without GL (AmbientOcclusion.cpp).
#include <GL/glew.h>

#include <memory>

#include <QtOpenGL/QGLFramebufferObject>
#include <QtOpenGL/QGLPixelBuffer>
#include <QtOpenGL/QGLWidget>

#include "dadedor/draw/tree_model/AmbientOcclusionGl.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/AmbientOcclusion.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
// Facing leaf cards, leaf meshes, branches, fronds, bit 16 and zones.
constexpr uint32_t kOcclusionDrawFlags = 543u;

// The buffer the views are drawn into: a pixel buffer of its own context when the platform
// offers one, else a framebuffer object in the shared widget's context.
class COcclusionTarget
{
public:
    // Tries the pixel buffer first and the framebuffer object second. The second way needs a valid
    // widget, so without pixel buffers and without a widget the target stays invalid. The format
    // given is copied, and the caller's own is not changed.
    COcclusionTarget(int nSize, const QGLFormat* pFormat, QGLWidget* pShare)
    {
        QGLFormat format = pFormat != nullptr ? *pFormat : QGLFormat::defaultFormat();
        format.setDirectRendering(true);
        // One depth value per pixel: the readback must not depend on a resolve.
        format.setSampleBuffers(false);
        if (QGLPixelBuffer::hasOpenGLPbuffers())
        {
            m_pPixelBuffer = std::make_unique<QGLPixelBuffer>(nSize, nSize, format, pShare);
            if (!m_pPixelBuffer->isValid() || !m_pPixelBuffer->makeCurrent())
                m_pPixelBuffer.reset();
        }
        if (m_pPixelBuffer == nullptr && pShare != nullptr && pShare->isValid())
        {
            pShare->makeCurrent();
            // The depth attachment is essential, as depth is what gets read back. The object is
            // made in the widget's context, which was made current just before.
            m_pFramebuffer = std::make_unique<QGLFramebufferObject>(nSize, nSize, QGLFramebufferObject::Depth);
            if (!m_pFramebuffer->isValid())
                m_pFramebuffer.reset();
        }
        MakeCurrent();
    }
    // Unbinds the framebuffer object before its pointer deletes it.
    ~COcclusionTarget()
    {
        if (m_pFramebuffer != nullptr)
            m_pFramebuffer->release();
    }
    bool IsValid() const { return m_pPixelBuffer != nullptr || m_pFramebuffer != nullptr; }
    // For a pixel buffer this switches contexts. For a framebuffer object it binds only, and so
    // relies on the widget's context being current already.
    void MakeCurrent()
    {
        if (m_pPixelBuffer != nullptr)
            m_pPixelBuffer->makeCurrent();
        else if (m_pFramebuffer != nullptr)
            m_pFramebuffer->bind();
    }

private:
    std::unique_ptr<QGLPixelBuffer> m_pPixelBuffer;
    std::unique_ptr<QGLFramebufferObject> m_pFramebuffer;
};

// Fills in what an occlusion view doesn't store. The right and up axes are the camera's x and y
// axes taken back to world space through the inverse matrix, and the tile becomes the viewport, so
// the shaders see the tile's size and not the whole buffer's.
SModelDrawView DrawViewOf(const SOcclusionView& occlusion, const int anTile[4])
{
    SModelDrawView view;
    view.m_matModelView = occlusion.m_matModelView;
    view.m_matProjection = occlusion.m_matProjection;
    view.m_matInverseModelView = occlusion.m_matModelView;
    view.m_matInverseModelView.Invert();
    view.m_vecPosition = occlusion.m_vecPosition;
    view.m_vecDirection = occlusion.m_vecDirection;
    view.m_vecRight = view.m_matInverseModelView.TransformDirection(LumVector3{1.0f, 0.0f, 0.0f});
    view.m_vecUp = view.m_matInverseModelView.TransformDirection(LumVector3{0.0f, 1.0f, 0.0f});
    view.m_fFar = occlusion.m_fFar;
    for (int i = 0; i < 4; ++i)
        view.m_anViewport[i] = anTile[i];
    return view;
}
}  // namespace

// Renders the views, builds the occlusion grid from their depths and applies it to the model. It
// returns false, with no grid built, when there is no root node, no usable box or no buffer. Those
// exits lie ahead of the changes to the draw state, so they have nothing to restore.
bool CTreeModel::ComputeAmbientOcclusion(int nMode, const SOcclusionContext& context)
{
    const SOcclusionSettings settings = OcclusionSettings(nMode);
    m_nOcclusionGridSize = settings.m_nGrid;
    if (m_pRootNode == nullptr)
        return false;
    SModelDrawState& state = *m_pDrawState;
    // The box around the model comes from the statistics, so they have to be current before it is
    // grown.
    if (state.m_bStatisticsDirty)
        UpdateStatistics();
    LumVector3 vecMin, vecExtent;
    if (!GrowOcclusionBox(state.m_sStatistics.GetBounds(), vecMin, vecExtent))
        return false;
    const std::vector<SOcclusionView> vViews = BuildOcclusionViews(vecMin, vecExtent, settings.Views());

    const int nSize = settings.m_nBuffer, nTile = settings.m_nTile, nRow = settings.ViewsPerRow();
    std::vector<float> vDepth(static_cast<size_t>(nSize) * nSize, 1.0f);
    {
        // The target lives in a block of its own so that it is gone before the grid is built and
        // applied.
        COcclusionTarget target(nSize, context.m_pFormat, context.m_pShare);
        if (!target.IsValid())
        {
            LumSysApp::PrintMessage("<error>No %d x %d off-screen buffer for ambient occlusion could be made.\n", nSize,
                                    nSize);
            return false;
        }
        glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
        glPixelStorei(GL_PACK_ROW_LENGTH, nSize);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glViewport(0, 0, nSize, nSize);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        // One clear serves all the tiles. It ignores the viewport, so clearing inside the loop
        // would erase the views already drawn.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        // Comes after the depth test is switched on, so the matching pop leaves that test on and
        // undoes just the switches changed from here to the end of the views.
        glPushAttrib(GL_ENABLE_BIT);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);

        // The shown level and the draw flags belong to the user's view and are put back after the
        // read. An exit added between here and there would leave the model in occlusion mode.
        const uint32_t uiFlags = state.m_uiDrawFlags;
        const int nShownLod = state.m_nShownLod;
        state.m_bWindSuppressed = true;
        state.m_uiDrawFlags = kOcclusionDrawFlags;
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        state.m_bOcclusionPass = true;
        m_bAmbientOcclusionDrawing = true;

        for (size_t v = 0; v < vViews.size(); ++v)
        {
            // Work between two views can change the current context, as the vertex upload hook
            // does when it selects the application's, so the target is selected again for each
            // view.
            target.MakeCurrent();
            // Views fill the buffer row by row: with 4 per row and tiles of 256 pixels, view 6
            // lies in column 2, row 1 and starts at (512, 256).
            const int anTile[4] = {static_cast<int>(v % nRow) * nTile, static_cast<int>(v / nRow) * nTile, nTile, nTile};
            glViewport(anTile[0], anTile[1], anTile[2], anTile[3]);
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(vViews[v].m_matProjection.m_af);
            glMatrixMode(GL_MODELVIEW);
            glLoadMatrixf(vViews[v].m_matModelView.m_af);
            glDepthFunc(GL_LESS);
            // Texels cut out by alpha then write no depth. ApplyTransparencyStyle leaves this
            // setting alone during the occlusion pass.
            glEnable(GL_ALPHA_TEST);
            // Occlusion is measured on level 0 whatever level the user is looking at.
            state.m_nShownLod = 0;
            const SModelDrawView view = DrawViewOf(vViews[v], anTile);
            SModelView modelView;
            modelView.m_matModelView = view.m_matModelView;
            modelView.m_matProjection = view.m_matProjection;
            for (int i = 0; i < 4; ++i)
                modelView.m_anViewport[i] = anTile[i];
            Update(&modelView);
            RenderView(view, 0);
            // Forces with mesh geometry cast occlusion too, so they are drawn into the same depth
            // tile.
            for (CForceObject* pForce : m_vForces)
            {
                std::vector<const CNodeSkin*> vSkins;
                std::vector<int32_t> vMaterials;
                std::vector<bool> vFlags;
                std::vector<LumMatrix4> vMatrices;
                if (pForce != nullptr)
                    pForce->CollectMeshGeometry(vSkins, vMaterials, vFlags, vMatrices);
                // Also catches a null force, for which nothing was collected, and so guards the
                // Render call below.
                if (vMatrices.empty())
                    continue;
                glPushMatrix();
                glMultMatrixf(vMatrices.front().m_af);
                pForce->Render(0, false, nullptr, 0);
                glPopMatrix();
            }
            glFlush();
        }
        glFinish();
        // One read fetches the depths of all views. vDepth was sized to the full buffer, and a
        // pixel that nothing covered reads as 1, the far plane.
        glReadPixels(0, 0, nSize, nSize, GL_DEPTH_COMPONENT, GL_FLOAT, vDepth.data());
        glFinish();
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);

        state.m_uiDrawFlags = uiFlags;
        state.m_nShownLod = nShownLod;
        glDepthFunc(GL_LESS);
        glPopAttrib();
        m_bAmbientOcclusionDrawing = false;
        state.m_bOcclusionPass = false;
        state.m_bWindSuppressed = false;
    }
    // The buffer is gone; the vertex uploads make the application's context current.
    BuildOcclusionGrid(vDepth, settings, vViews, vecMin, vecExtent, m_vOcclusionGrid);
    UpdateAmbientOcclusion();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
    return true;
}
