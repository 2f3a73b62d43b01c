// The asset preview's drawing: the checkered background, the material preview object, the
// mesh display list with its wireframe and anchors, the displacement and mask textures and the
// material maps; its mouse controls and the 50 x 50 thumbnail.
#include <GL/glew.h>

#include "dadedor/render_tools/OpenGLPreview.h"

#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include <QtCore/QSettings>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtOpenGL/QGLPixelBuffer>
#include <QtWidgets/QMenu>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/DisplacementAsset.h"
#include "dadedor/assets/MaskAsset.h"
#include "dadedor/assets/MaterialAsset.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/node_core/MeshRenderBuffer.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/render_tools/AssetPreviewFit.h"
#include "dadedor/render_tools/RenderModeImageDialog.h"
#include "dadedor/shell_interface/ShellWindow.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/gl/LumTexture.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumNavigationFlags.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
// Side of the square thumbnail in pixels; the off-screen buffer, the read-back row length and the
// row flip in RenderThumbnail rely on the same value.
constexpr int kThumbnailSize = 50;
constexpr int kCheckSize = 7;
constexpr float kPi = 3.14159265f;

// Floats of the constant block that the preview writes.
constexpr int kCameraPositionFloat = 80;
constexpr int kViewDirectionFloat = 84;
constexpr int kLightDirectionFloat = 88;
constexpr int kTintFloat = 118;
constexpr int kTintExtraFloat = 137;
// First of two consecutive floats, 147 and 148, written together as 1 so that texture coordinates
// are not scaled.
constexpr int kTexcoordScaleFloat = 147;
// DrawMaterialMap writes sixteen floats from here, 151..166, and sixteen more from 167, so the two
// 4 x 4 blocks lie side by side without overlapping.
constexpr int kMapParamsFloat = 151;
constexpr int kMapParamsSecondFloat = 167;
constexpr int kNormalMapSwitchFloat = 335;
constexpr int kMapEntryFloat = 348;
constexpr int kShadowsOnFloat = 318;

// Which of the material's five GPU textures holds a slot, and whether in its alpha channel.
struct SMapTexture
{
    int m_nTexture;
    bool m_bAlpha;
};
// Indexed by map slot. Slots share a texture in pairs, one in the colour channels and one in
// alpha: slot 5 is the alpha of texture 2. The last pair is the other way round, slot 8 in alpha
// and slot 9 in colour.
constexpr SMapTexture kMapTextures[NUM_MATERIAL_MAPS] = {{0, false}, {0, true},  {1, false}, {1, true},
                                                         {2, false}, {2, true},  {3, false}, {3, true},
                                                         {4, true},  {4, false}};

CShellWindow* Main(const QWidget* pNear = nullptr)
{
    return FindMainWindow(pNear);
}

// Used before the widget itself exists, hence the parent as the starting point. Without a main
// window, or in batch mode, the default format is used, and PreviewShareWidget then returns null
// under the same condition.
QGLFormat PreviewFormat(const QWidget* pParent)
{
    CShellWindow* pMain = Main(pParent);
    return pMain != nullptr && !pMain->IsBatchMode() ? pMain->GetGLFormat() : QGLFormat::defaultFormat();
}

// The widget whose GL context the preview shares, so that textures and buffers made there can be
// drawn here. Null gives the preview a context of its own.
QGLWidget* PreviewShareWidget(const QWidget* pParent)
{
    CShellWindow* pMain = Main(pParent);
    return pMain != nullptr && !pMain->IsBatchMode() ? pMain->GetSharedGLWidget() : nullptr;
}

// The current tree window's model (not preferring a model being loaded), or null.
CTreeModel* CurrentModel()
{
    CShellWindow* pMain = Main();
    if (pMain == nullptr)
        return nullptr;
    CTreeDocument* pDocument = pMain->FindCurrentTreeWindow(false);
    return pDocument != nullptr ? &pDocument->GetModel() : nullptr;
}

// Checked on each paint: while this is true, paintGL stops after the checkered background.
bool ExportRunning()
{
    CExportManager* pManager = CExportManager::GetInstance();
    return pManager != nullptr && pManager->IsExporting();
}

// Needs a current GL context, as glewInit reads the function pointers from it. A failed attempt
// leaves the flag false, so the next call tries again; success here or in the display widget ends
// the attempts.
void EnsureGlew()
{
    static bool s_bReady = false;
    if (s_bReady || CDisplaySystemWidget::IsGlewReady())
        return;
    glewExperimental = GL_TRUE;
    s_bReady = glewInit() == GLEW_OK;
}

// The three pieces of the material preview object, shared by every preview. Made on the first
// material draw of a shared GL context; they are left to the end of the process (their GL
// buffers go with the context).
struct SMaterialObject
{
    CMeshRenderBuffer m_Textured{1024, 1024};
    CMeshRenderBuffer m_Untextured{1024, 1024};
    CMeshRenderBuffer m_Base{1024, 1024};
};

// Needs a current GL context for the uploads. The pieces are loaded once per texture-cache
// generation, so a file that fails to load stays an empty buffer until the generation changes;
// DrawMaterial skips empty pieces.
SMaterialObject& MaterialObject()
{
    // Made again when the shared GL context was made again (its buffers went with the old one;
    // the old pieces are left undeleted, as deleting them would free names of the new context).
    static SMaterialObject* s_pObject = nullptr;
    static uint32_t s_uiGeneration = 0;
    if (s_pObject != nullptr && s_uiGeneration == LumTextureCache::GetGeneration())
        return *s_pObject;
    // Stored before loading, so the test above succeeds on the next call even if some of the
    // pieces could not be read.
    s_uiGeneration = LumTextureCache::GetGeneration();
    s_pObject = new SMaterialObject;
    LumSysApp* pApp = LumSysApp::GetInstance();
    const std::string folder = (pApp != nullptr ? pApp->GetApplicationFolder() : std::string(".")) +
                               "/../app_data/Asset Bars/";
    const std::pair<const char*, CMeshRenderBuffer*> aPieces[3] = {{"material_tex.skd", &s_pObject->m_Textured},
                                                                   {"material_notex.skd", &s_pObject->m_Untextured},
                                                                   {"material_base.skd", &s_pObject->m_Base}};
    for (const auto& piece : aPieces)
    {
        CNodeSkin skin;
        if (skin.LoadRawFile(folder + piece.first) && skin.m_uiNumVertices > 0)
        {
            // Append first, then upload: the buffer object receives what has been gathered on the
            // CPU side so far.
            piece.second->AppendSkin(skin, 0, false);
            piece.second->UploadIfBuffered();
        }
    }
    return *s_pObject;
}

LumMatrix4 CurrentGlMatrix(GLenum eWhich)
{
    LumMatrix4 m;
    glGetFloatv(eWhich, m.m_af);
    return m;
}

// The world-to-clip matrix of the current GL matrices; the object and view matrices identity.
void WriteGlMatrices()
{
    // A point passes through the modelview matrix before the projection, hence this order of the
    // factors. Whatever glOrtho, gluLookAt or glScalef calls are to count must therefore come
    // before this function.
    const LumMatrix4 worldToClip = CurrentGlMatrix(GL_MODELVIEW_MATRIX) * CurrentGlMatrix(GL_PROJECTION_MATRIX);
    const LumMatrix4 identity;
    std::copy(worldToClip.m_af, worldToClip.m_af + 16, g_ShaderConstants.Data() + CShaderConstants::kMatrixWorldToClip);
    // The GL modelview already includes view and object placement, so these are set to identity;
    // values left by an earlier tree draw would otherwise apply on top.
    for (int nMatrix : {CShaderConstants::kMatrixViewToWorld, CShaderConstants::kMatrixObjectToWorld,
                        CShaderConstants::kMatrixLight})
        std::copy(identity.m_af, identity.m_af + 16, g_ShaderConstants.Data() + nMatrix);
}

// Prepares one piece of the material object: its textures and constants (camera, light from
// (-1, -1, 1) / sqrt 3, the current GL matrices) and the model's preview program.
void PrepareMaterialPreview(CTreeModel& model, int32_t nMaterialId, bool bBase, const float afCamera[3],
                            const float afTarget[3])
{
    // The base piece is drawn with id -1 instead of the shown material, so it looks the same
    // whichever material is previewed.
    model.GetAssets().ApplyMaterial(bBase ? -1 : nMaterialId);
    WriteGlMatrices();
    float afDirection[3] = {afTarget[0] - afCamera[0], afTarget[1] - afCamera[1], afTarget[2] - afCamera[2]};
    const float fLength = std::sqrt(afDirection[0] * afDirection[0] + afDirection[1] * afDirection[1] +
                                    afDirection[2] * afDirection[2]);
    // 1 / sqrt 3 is about 0.577; three components of that size give a vector of length 1.
    const float fRoot3 = 1.0f / std::sqrt(3.0f);
    // The block holds the direction the light travels: from the light at (-1, -1, 1).
    const float afLight[3] = {fRoot3, fRoot3, -fRoot3};
    for (int i = 0; i < 3; ++i)
    {
        g_ShaderConstants[kCameraPositionFloat + i] = afCamera[i];
        // A camera placed exactly on its target has no direction; the zero vector is written then
        // instead of dividing by zero.
        g_ShaderConstants[kViewDirectionFloat + i] = fLength > 0.0f ? afDirection[i] / fLength : 0.0f;
        g_ShaderConstants[kLightDirectionFloat + i] = afLight[i];
    }
    g_ShaderConstants[kShadowsOnFloat] = 0.0f;
    g_ShaderConstants[kTexcoordScaleFloat] = g_ShaderConstants[kTexcoordScaleFloat + 1] = 1.0f;
    const SModelDrawState& state = model.GetDrawState();
    // The constants are complete before a program is chosen. Program 5 is tried first, and program
    // 0 takes its place when Use reports failure.
    if (!state.m_aSinglePrograms[5].Use())
        state.m_aSinglePrograms[0].Use();
}

// The model's texture-preview program with the current GL matrices.
void UseProgramWithGlMatrices(CTreeModel& model)
{
    WriteGlMatrices();
    model.GetDrawState().m_aSinglePrograms[3].Use();
}

// The constant block as it was before a preview draw; the preview leaves it as it found it.
class CConstantsKeeper
{
public:
    // Copies the whole block rather than the floats known to change, so a draw path that writes
    // further constants needs no change here. The copy goes back when paintGL's local object is
    // destroyed, on whatever path it leaves.
    CConstantsKeeper() { std::memcpy(m_afSaved.data(), g_ShaderConstants.Data(), sizeof(float) * m_afSaved.size()); }
    ~CConstantsKeeper() { std::memcpy(g_ShaderConstants.Data(), m_afSaved.data(), sizeof(float) * m_afSaved.size()); }

private:
    std::array<float, CShaderConstants::kFloatCount> m_afSaved;
};

void NoProgram()
{
    // The pointer is filled in by GLEW and stays null before its initialisation or on a GL without
    // shader programs, where there is nothing to switch off.
    if (glUseProgram != nullptr)
        glUseProgram(0);
}

// The three corners of the triangle at index position nPosition, or false when the position or
// a corner lies outside the level's lists.
bool AnchorCorners(const SMeshLod& lod, int64_t nPosition, const SMeshVertex* apCorners[3])
{
    // The sign is tested before the cast, as a negative value would turn into a huge unsigned one.
    // With 6 indices, positions 0 to 3 pass (3 + 2 = 5 is the last index) and 4 is refused. A
    // position is an offset into the index list, not a triangle number.
    if (nPosition < 0 || static_cast<uint64_t>(nPosition) + 2 >= lod.m_vIndices.size())
        return false;
    for (int c = 0; c < 3; ++c)
    {
        // Vertex numbers come from the mesh data and are checked one by one, so apCorners may be
        // partly filled when false is returned; callers must not use it then.
        const uint32_t i = lod.m_vIndices[static_cast<size_t>(nPosition) + c];
        if (i >= lod.m_vVertices.size())
            return false;
        apCorners[c] = &lod.m_vVertices[i];
    }
    return true;
}

// Emits one point as the weighted sum of a triangle's corners, so it may be called only between
// glBegin and glEnd. Weights (0.5, 0.5, 0) give the middle of the first edge. They are used as
// stored, without being scaled to a sum of 1. A bad position emits nothing.
void AnchorVertex(const SMeshLod& lod, int64_t nPosition, const float afWeights[3])
{
    const SMeshVertex* apCorners[3] = {};
    if (!AnchorCorners(lod, nPosition, apCorners))
        return;
    float p[3] = {0.0f, 0.0f, 0.0f};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            p[k] += afWeights[c] * apCorners[c]->m_afPosition[k];
    glVertex3fv(p);
}
}  // namespace

// Format and share widget are looked up through the parent because the base class needs them
// before this object is built.
COpenGLPreview::COpenGLPreview(QWidget* pParent) : QGLWidget(PreviewFormat(pParent), pParent, PreviewShareWidget(pParent))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

COpenGLPreview::~COpenGLPreview()
{
    // GL names can be deleted only with their context current, so the widget's context is made
    // current first. Without a valid context the name is simply dropped.
    if (m_nGlObject != 0 && context() != nullptr && context()->isValid())
    {
        makeCurrent();
        DeleteGlObject();
    }
}

// ---- setters ----

void COpenGLPreview::ResetView()
{
    // The meaning of m_afView depends on the mode: yaw and pitch in the first two floats for a
    // material, a 3 x 3 camera matrix for a mesh, and zoom, pan x and pan y for images and maps.
    // The mode must therefore be set before this is called, as the setters do.
    const float afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::copy(afIdentity, afIdentity + 9, m_afView);
    switch (m_nMode)
    {
    case MODE_MATERIAL:
        m_afView[0] = kPreviewDefaultYaw;
        m_afView[1] = kPreviewDefaultPitch;
        break;
    case MODE_MESH:
    {
        LumMatrix3 view;
        // Starts the mesh from an oblique angle: a turn of 30 about z, followed by a tilt of -30
        // about x, in the same matrix that mouse dragging goes on turning.
        view.RotateZ(30.0f);
        view.RotateX(-30.0f);
        std::copy(view.m_af, view.m_af + 9, m_afView);
        break;
    }
    default:
        // Zoom 1 without pan, for the displacement, mask and map modes.
        m_afView[0] = 1.0f;
        m_afView[1] = 0.0f;
        m_afView[2] = 0.0f;
        break;
    }
}

// Mode first, then the record, then the view: TrackRecord searches the asset list that belongs to
// m_nMode, and ResetView picks its defaults by it. Null is accepted and leaves an empty
// background. The dirty flag is untouched because material drawing keeps no GL object of its own
// in m_nGlObject.
void COpenGLPreview::SetMaterial(SMaterialAsset* pMaterial)
{
    m_pMaterial = pMaterial;
    m_nMode = MODE_MATERIAL;
    TrackRecord(pMaterial, pMaterial != nullptr ? pMaterial->m_nID : -1);
    ResetView();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // With this flag Qt's layouts ask heightForWidth for the height; SetMaterialMap installs a
    // policy without it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

// Clears the material and marks the display list as stale. The list is not built here but in the
// next paint, when the widget's context is current. The vertex colour choice is baked into that
// list, which is another reason for the dirty flag.
void COpenGLPreview::SetMesh(const SMeshAsset* pMesh, bool bShowColours)
{
    m_pMaterial = nullptr;
    m_bShowColours = bShowColours;
    m_nMode = MODE_MESH;
    TrackRecord(pMesh, pMesh != nullptr ? pMesh->m_nID : -1);
    ResetView();
    m_bDirty = true;
    updateGeometry();
    update();
}

void COpenGLPreview::SetDisplacement(const SDisplacementAsset* pDisplacement)
{
    m_pMaterial = nullptr;
    m_nMode = MODE_DISPLACEMENT;
    TrackRecord(pDisplacement, pDisplacement != nullptr ? pDisplacement->m_nID : -1);
    ResetView();
    // The GL object may still be a display list or another image's texture; the flag makes
    // DrawImage delete it and build a new one from the grid.
    m_bDirty = true;
    updateGeometry();
    update();
}

void COpenGLPreview::SetMask(const SMaskAsset* pMask)
{
    m_pMaterial = nullptr;
    m_nMode = MODE_MASK;
    TrackRecord(pMask, pMask != nullptr ? pMask->m_nID : -1);
    ResetView();
    m_bDirty = true;
    updateGeometry();
    update();
}

void COpenGLPreview::SetMaterialMap(SMaterialAsset* pMaterial, int nMapSlot, bool bTint)
{
    m_pMaterial = pMaterial;
    // The slot indexes both the material's maps and kMapTextures, so an out-of-range number is
    // pulled to the nearest end: -3 becomes 0.
    m_nMapSlot = std::min(std::max(nMapSlot, 0), NUM_MATERIAL_MAPS - 1);
    m_bTintWithMapColour = bTint;
    m_nMode = MODE_MATERIAL_MAP;
    TrackRecord(pMaterial, pMaterial != nullptr ? pMaterial->m_nID : -1);
    ResetView();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    updateGeometry();
    update();
}

namespace
{
// Looks up an id in the asset list that fits the mode. The untyped result has the record type of
// that mode, so callers may cast it only while the mode is unchanged. Modes without a list give
// null.
void* FindRecord(CAssets& assets, int nMode, int32_t nId)
{
    switch (nMode)
    {
    case COpenGLPreview::MODE_MATERIAL:
    case COpenGLPreview::MODE_MATERIAL_MAP:
        return assets.GetMaterial(nId);
    case COpenGLPreview::MODE_MESH:
        return assets.GetMesh(nId);
    case COpenGLPreview::MODE_DISPLACEMENT:
        return assets.GetDisplacement(nId);
    case COpenGLPreview::MODE_MASK:
        return assets.GetMask(nId);
    default:
        return nullptr;
    }
}
}  // namespace

void COpenGLPreview::TrackRecord(const void* pRecord, int32_t nId)
{
    m_pAsset = pRecord;
    m_nAssetId = nId;
    CTreeModel* pModel = CurrentModel();
    // The record counts as a library one only if looking up its id gives the very same address. A
    // record held elsewhere whose id happens to match is not confused with it; that one is kept as
    // a plain pointer and must stay alive while shown.
    m_bInLibrary = pRecord != nullptr && pModel != nullptr && FindRecord(pModel->GetAssets(), m_nMode, nId) == pRecord;
}

// Looks a library record up afresh by id instead of using the stored address, which may be out of
// date once the asset list has changed. Gives null if the id is gone or no tree window is open. It
// changes nothing, so size questions can use it between paints.
const void* COpenGLPreview::ShownRecord() const
{
    if (!m_bInLibrary)
        return m_pAsset;
    CTreeModel* pModel = CurrentModel();
    return pModel != nullptr ? FindRecord(pModel->GetAssets(), m_nMode, m_nAssetId) : nullptr;
}

// Refreshes the stored pointers at the start of each paint, before any draw method reads them.
// Without it a removed or moved library record would be read through its old address. Records from
// outside the library are left alone.
void COpenGLPreview::ResolveShownRecord()
{
    if (!m_bInLibrary)
        return;
    CTreeModel* pModel = CurrentModel();
    void* pRecord = pModel != nullptr ? FindRecord(pModel->GetAssets(), m_nMode, m_nAssetId) : nullptr;
    // Only a change of address is noticed. Data edited in place keeps its address, so such an edit
    // has to be announced through Invalidate.
    if (pRecord != m_pAsset)
        m_bDirty = true;
    m_pAsset = pRecord;
    // Material modes draw through m_pMaterial, so it must follow the same record, including to
    // null.
    if (m_nMode == MODE_MATERIAL || m_nMode == MODE_MATERIAL_MAP)
        m_pMaterial = static_cast<SMaterialAsset*>(pRecord);
}

// The level is stored unchecked; CompileMesh tests its range and builds nothing for a level the
// mesh does not have. The list holds one level, so a change needs a new list.
void COpenGLPreview::SetLevelOfDetail(int nLevelOfDetail)
{
    m_nLevelOfDetail = nLevelOfDetail;
    m_bDirty = true;
    repaint();
}

void COpenGLPreview::Invalidate()
{
    m_bDirty = true;
    repaint();
}

// Asks for the zoom to be fitted again at the next draw of the map. It does not itself repaint,
// and it has no effect in other modes.
void COpenGLPreview::MarkMapDirty()
{
    if (m_nMode == MODE_MATERIAL_MAP)
        m_bAutoFit = true;
}

// Gives the grid size in samples for a displacement, or for a mask of type 2, once its grid is
// loaded. On false the two outputs are left as they were, so callers should set them beforehand.
bool COpenGLPreview::ShownImageSize(float& fWidth, float& fHeight) const
{
    const void* pRecord = ShownRecord();
    if (m_nMode == MODE_DISPLACEMENT && pRecord != nullptr)
    {
        const auto* pDisplacement = static_cast<const SDisplacementAsset*>(pRecord);
        if (!pDisplacement->m_pGrid)
            return false;
        fWidth = static_cast<float>(pDisplacement->m_uiGridWidth);
        fHeight = static_cast<float>(pDisplacement->m_uiGridHeight);
        return true;
    }
    if (m_nMode == MODE_MASK && pRecord != nullptr)
    {
        const auto* pMask = static_cast<const SMaskAsset*>(pRecord);
        if (pMask->m_nType != 2 || !pMask->m_pGrid)
            return false;
        fWidth = static_cast<float>(pMask->m_uiGridWidth);
        fHeight = static_cast<float>(pMask->m_uiGridHeight);
        return true;
    }
    return false;
}

int COpenGLPreview::heightForWidth(int nWidth) const
{
    float fWidth = 0.0f, fHeight = 0.0f;
    const bool bImage = ShownImageSize(fWidth, fHeight);
    return PreviewHeightForWidth(nWidth, isVisible(), bImage, fWidth, fHeight);
}

// ---- GL ----

void COpenGLPreview::initializeGL()
{
    // GLEW must be ready before the texture is loaded, as loading may use extension functions. The
    // texture is loaded once and kept when Qt initialises the widget again.
    EnsureGlew();
    if (!m_textureVisualAids.IsLoaded())
    {
        LumSysApp* pApp = LumSysApp::GetInstance();
        const std::string folder = pApp != nullptr ? pApp->GetApplicationFolder() : std::string(".");
        m_textureVisualAids.Load(folder + "/../app_data/Asset Bars/mesh_visual_aids.tga", true);
    }
}

void COpenGLPreview::resizeGL(int nWidth, int nHeight)
{
    // Stores the size only. The viewport is set in each paint from these members, which lets
    // RenderThumbnail draw at another size by exchanging them.
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

// m_nGlObject holds either a display list or a texture, and the flag says which. The two have
// separate number ranges in GL, so the wrong delete call would leave this object alive and could
// free an unrelated one with the same number. Needs the context current; a zero name is ignored.
void COpenGLPreview::DeleteGlObject()
{
    if (m_nGlObject == 0)
        return;
    if (m_bGlObjectIsList)
    {
        glDeleteLists(m_nGlObject, 1);
    }
    else
    {
        const GLuint uiTexture = m_nGlObject;
        glDeleteTextures(1, &uiTexture);
    }
    m_nGlObject = 0;
}

void COpenGLPreview::paintGL()
{
    ResolveShownRecord();
    // Declared before any drawing, so the constant block is put back after everything else in this
    // method is done.
    const CConstantsKeeper keeper;
    // Saves the enable flags, viewport, blending and similar state that the draw methods change
    // freely, some of them returning early. The matching glPopAttrib at the end is reached in each
    // case. Matrices are not covered by it and are set anew where needed.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_NORMALIZE);
    // The enum is valid only where the extension exists; elsewhere glDisable would raise a GL
    // error.
    if (GLEW_ARB_vertex_program)
        glDisable(GL_VERTEX_PROGRAM_ARB);
    if (GLEW_ARB_fragment_program)
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    NoProgram();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_BLEND);

    const bool bLightBackground = m_nMode == MODE_DISPLACEMENT && m_pAsset != nullptr;
    const float fBack = bLightBackground ? 0.92f : 0.45f;
    const float fCheck = bLightBackground ? 0.82f : 0.55f;
    glViewport(0, 0, m_nWidth, m_nHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel, with the origin one pixel in from the lower left corner, so the checks
    // begin at pixel 1.
    glOrtho(-1.0, m_nWidth - 1.0, -1.0, m_nHeight - 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(fBack, fBack, fBack, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(fCheck, fCheck, fCheck, 1.0f);
    // Rounds to the nearest whole number of checks. A width of 50 gives 50 / 7 + 0.5 = 7.64, so 7
    // columns or 49 pixels; a width of 24 gives 3 columns or 21 pixels, and the rest keeps the
    // clear colour.
    const int nColumns = static_cast<int>(std::floor(static_cast<float>(m_nWidth) / kCheckSize + 0.5f));
    const int nRows = static_cast<int>(std::floor(static_cast<float>(m_nHeight) / kCheckSize + 0.5f));
    glBegin(GL_QUADS);
    for (int i = 0; i < nColumns; ++i)
        for (int j = 0; j < nRows; ++j)
            if ((i + j) % 2 == 1)
            {
                const float x = static_cast<float>(kCheckSize * i), y = static_cast<float>(kCheckSize * j);
                glVertex2f(x, y);
                glVertex2f(x + kCheckSize, y);
                glVertex2f(x + kCheckSize, y + kCheckSize);
                glVertex2f(x, y + kCheckSize);
            }
    glEnd();
    // Back to identity: the missing-file marker is drawn with these matrices and expects
    // coordinates in -1..1.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    if (!ExportRunning())
    {
        switch (m_nMode)
        {
        case MODE_MATERIAL:
            DrawMaterial();
            break;
        case MODE_MESH:
            DrawMesh();
            break;
        case MODE_DISPLACEMENT:
            // The cast fits because m_pAsset was found or set for this same mode. DrawImage gets
            // the raw grid pointer for the length of the call, and ownership stays with the
            // record.
            if (const auto* p = static_cast<const SDisplacementAsset*>(m_pAsset))
                DrawImage(p->m_pGrid.get(), p->m_uiGridWidth, p->m_uiGridHeight, p->m_sFilename);
            break;
        case MODE_MASK:
            if (const auto* p = static_cast<const SMaskAsset*>(m_pAsset))
                DrawImage(p->m_pGrid.get(), p->m_uiGridWidth, p->m_uiGridHeight, p->m_sFilename);
            break;
        case MODE_MATERIAL_MAP:
            DrawMaterialMap();
            break;
        default:
            break;
        }
    }
    NoProgram();
    glPopAttrib();
}

void COpenGLPreview::CentredSquareViewport()
{
    // A 300 x 200 widget gets a 200 x 200 viewport starting at x = 50, y = 0. The perspective
    // draws use an aspect of 1, which would be stretched in any other shape.
    const int s = std::min(m_nWidth, m_nHeight);
    glViewport((m_nWidth - s) / 2, (m_nHeight - s) / 2, s, s);
}

void COpenGLPreview::DrawMissingMarker()
{
    // Seven triangles in -1..1 that together form a cross. The scale below reduces it to 0.4 of
    // the half width and 0.6 of the half height. It sets no projection, so its callers draw it
    // before they load their own matrices.
    static const float kTriangles[7][6] = {
        {-1, 1, -0.3f, 1, -0.3f, 0},   {-1, -1, -0.3f, -1, -0.3f, 0}, {1, 1, 0.3f, 1, 0.3f, 0},
        {1, -1, 0.3f, -1, 0.3f, 0},    {0.3f, 1, 0.3f, -1, -0.3f, 0}, {-0.3f, 1, -0.3f, 0, 0, 0.5f},
        {-0.3f, -1, -0.3f, 0, 0, -0.5f}};
    glPushMatrix();
    glScalef(0.4f, 0.6f, 1.0f);
    glColor4f(0.8f, 0.2f, 0.2f, 1.0f);
    glBegin(GL_TRIANGLES);
    for (const auto& t : kTriangles)
        for (int c = 0; c < 3; ++c)
            glVertex2f(t[2 * c], t[2 * c + 1]);
    glEnd();
    glPopMatrix();
}

void COpenGLPreview::DrawMaterial()
{
    CentredSquareViewport();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The camera circles the point (0, 0, 0.9) at a distance of 2.75, inside the far plane of 10.
    // Yaw 0 with a pitch of a quarter turn puts it at (2.75, 0, 0.9).
    gluPerspective(45.0, 1.0, 0.001, 10.0);
    const float fYaw = m_afView[0], fPitch = m_afView[1];
    const float afCamera[3] = {std::cos(fYaw) * std::sin(fPitch) * 2.75f, std::sin(fYaw) * std::sin(fPitch) * 2.75f,
                               std::cos(fPitch) * 2.75f + 0.9f};
    const float afTarget[3] = {0.0f, 0.0f, 0.9f};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(afCamera[0], afCamera[1], afCamera[2], afTarget[0], afTarget[1], afTarget[2], 0.0, 0.0, 1.0);
    // paintGL has switched the depth test off; the three pieces need it to hide one another
    // correctly.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    CTreeModel* pModel = CurrentModel();
    // Also the path for a deleted library material, which ResolveShownRecord has turned into null,
    // and for the case where no tree window is open to supply the programs.
    if (m_pMaterial == nullptr || pModel == nullptr)
        return;
    SMaterialObject& object = MaterialObject();
    CMeshRenderBuffer* apPieces[3] = {&object.m_Textured, &object.m_Untextured, &object.m_Base};
    for (int i = 0; i < 3; ++i)
    {
        if (apPieces[i]->IsEmpty())
            continue;
        // Repeated for each piece because the base uses another material, and textures and
        // constants must be in place before that piece's draw call.
        PrepareMaterialPreview(*pModel, m_pMaterial->m_nID, i == 2, afCamera, afTarget);
        apPieces[i]->BindVertexArrays();
        apPieces[i]->BindIndexBuffer();
        apPieces[i]->Draw();
        apPieces[i]->UnbindIndexBuffer();
        apPieces[i]->UnbindVertexArrays();
    }
    NoProgram();
}

// Records the chosen level as one display list: light setup, framing, faces, optional wireframe
// and anchor points. The old list or texture is deleted first, so on an early return no object is
// left and DrawMesh sees a zero name. Flags read here, such as colours and wireframe, are fixed in
// the list until it is compiled again.
void COpenGLPreview::CompileMesh()
{
    DeleteGlObject();
    const auto* pMesh = static_cast<const SMeshAsset*>(m_pAsset);
    if (pMesh == nullptr || m_nLevelOfDetail < 0 || static_cast<size_t>(m_nLevelOfDetail) >= pMesh->m_vLods.size())
        return;
    const SMeshLod& lod = pMesh->m_vLods[static_cast<size_t>(m_nLevelOfDetail)];
    if (lod.m_vIndices.empty())
        return;
    m_nGlObject = glGenLists(1);
    m_bGlObjectIsList = true;
    if (m_nGlObject == 0)
        return;
    // GL_COMPILE only records: none of the state or matrix calls below takes effect before
    // DrawMesh calls the list.
    glNewList(m_nGlObject, GL_COMPILE);

    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHT0);
    // The framing scale below also changes the length of the normals, which would falsify the
    // lighting unless they are brought back to unit length.
    glEnable(GL_NORMALIZE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    const float afWhite[4] = {1, 1, 1, 1}, afAmbient[4] = {0.25f, 0.25f, 0.25f, 1}, afNone[4] = {0, 0, 0, 0};
    const float afBlack[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, afWhite);
    glLightfv(GL_LIGHT0, GL_AMBIENT, afAmbient);
    glLightfv(GL_LIGHT0, GL_SPECULAR, afNone);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, afWhite);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, afBlack);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, afBlack);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 30.0f);
    if (m_bShowColours)
    {
        // The choice of which material colours follow glColor is made before tracking is enabled;
        // enabling it earlier would let the current colour overwrite whatever was tracked until
        // then.
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    }

    // Framing by level 0 when it has vertices, so that every level shows at the same scale.
    const std::vector<SMeshVertex>& frame =
        !pMesh->m_vLods[0].m_vVertices.empty() ? pMesh->m_vLods[0].m_vVertices : lod.m_vVertices;
    float afBox[6];
    // The box starts empty and takes in finite positions only, as a single NaN or infinity would
    // spoil the centre for the whole mesh. If no usable point remains, the centre stays at the
    // origin.
    SMeshLod::ResetBox(afBox);
    for (const SMeshVertex& v : frame)
        if (std::isfinite(v.m_afPosition[0]) && std::isfinite(v.m_afPosition[1]) && std::isfinite(v.m_afPosition[2]))
            SMeshLod::GrowBox(afBox, v.m_afPosition);
    float c[3] = {0.0f, 0.0f, 0.0f};
    if (SMeshLod::IsRealBox(afBox))
        for (int k = 0; k < 3; ++k)
            c[k] = 0.5f * (afBox[k] + afBox[k + 3]);
    // Largest distance from the box centre to a vertex, not half the box diagonal, so the sphere
    // is no larger than the points require. Distances that are not finite are passed over.
    float fRadius = 0.0f;
    for (const SMeshVertex& v : frame)
    {
        const float dx = v.m_afPosition[0] - c[0], dy = v.m_afPosition[1] - c[1], dz = v.m_afPosition[2] - c[2];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (std::isfinite(d))
            fRadius = std::max(fRadius, d);
    }
    // A radius of 4 gives k = 0.25, which brings the farthest framing vertex to distance 1. When
    // all points coincide the radius is 0, and k is set to 0 to avoid the division.
    const float k = fRadius > 0.0f ? 1.0f / fRadius : 0.0f;
    glScalef(k, k, k);
    glTranslatef(-c[0], -c[1], -c[2]);
    for (int i = 0; i < 3; ++i)
        m_vecOrigin[i] = -c[i] * k;

    const float fBase = m_bShowColours ? 1.0f : 0.75f;
    glColor3f(fBase, fBase, fBase);
    // Pushes the filled faces slightly back in depth. The wireframe is drawn from the same
    // vertices and would otherwise flicker against them.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0.5f, 1.0f);

    CTreeModel* pModel = CurrentModel();
    // Quads are used if the model asks for them and this level has them; the test is made at
    // compile time, so a later switch in the model needs a new list.
    const bool bQuads = pModel != nullptr && pModel->GetLeafGeometryType() && !lod.m_vQuadIndices.empty();
    const std::vector<uint32_t>& indices = bQuads ? lod.m_vQuadIndices : lod.m_vIndices;
    const size_t nCorners = bQuads ? 4 : 3;
    const size_t nVertices = lod.m_vVertices.size();
    // Shared by the filled pass and the wireframe, so both walk the same primitives. The wireframe
    // passes false, which leaves out colours and normals and keeps the lines in the one colour set
    // before.
    auto primitives = [&](bool bFull) {
        glBegin(bQuads ? GL_QUADS : GL_TRIANGLES);
        // Testing p + nCorners drops an incomplete last primitive: with 8 triangle indices, two
        // triangles are drawn and the last two indices are ignored.
        for (size_t p = 0; p + nCorners <= indices.size(); p += nCorners)
        {
            bool bInside = true;
            for (size_t j = 0; j < nCorners; ++j)
                bInside = bInside && indices[p + j] < nVertices;
            // A primitive with a vertex number out of range is skipped whole. Leaving out just one
            // corner would shift all later corners into the wrong primitives of the same glBegin.
            if (!bInside)
                continue;
            for (size_t j = 0; j < nCorners; ++j)
            {
                const SMeshVertex& v = lod.m_vVertices[indices[p + j]];
                if (bFull)
                {
                    if (m_bShowColours)
                        glColor3fv(v.m_afColor);
                    glNormal3fv(v.m_afNormal);
                }
                glVertex3fv(v.m_afPosition);
            }
        }
        glEnd();
    };
    primitives(true);
    glDisable(GL_POLYGON_OFFSET_FILL);

    if (m_bScribed)
    {
        glDisable(GL_LIGHTING);
        // Lines have nearly the same depth as the faces they border, so an equal depth must pass
        // as well.
        glDepthFunc(GL_LEQUAL);
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        primitives(false);
        // The polygon mode applies to whatever is drawn next, so it returns to filled before the
        // list goes on.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }

    if (!lod.m_vAnchors.empty() || !lod.m_vLeafReferences.empty())
    {
        glDisable(GL_LIGHTING);
        glPointSize(12.0f);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Two passes over the same points: first faint and without a depth test, so anchors behind
        // the mesh still show through, then opaque with the test, so the visible ones stand out.
        // The first pass also leaves the depth buffer unwritten.
        for (int nPass = 0; nPass < 2; ++nPass)
        {
            if (nPass == 0)
            {
                glDisable(GL_DEPTH_TEST);
                glDepthMask(GL_FALSE);
                glColor4f(0.0f, 1.0f, 0.0f, 0.35f);
            }
            else
            {
                glEnable(GL_DEPTH_TEST);
                glDepthMask(GL_TRUE);
                glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
            }
            glBegin(GL_POINTS);
            for (const SMeshAnchor& anchor : lod.m_vAnchors)
                AnchorVertex(lod, anchor.m_nId, anchor.m_afValues);
            for (const SMeshLeafReference& reference : lod.m_vLeafReferences)
                AnchorVertex(lod, reference.m_nTriangle, reference.m_afPosition);
            glEnd();
        }
    }
    glEndList();
    m_bDirty = false;
}

void COpenGLPreview::DrawMesh()
{
    if (m_bDirty)
    {
        CompileMesh();
        // Cleared here too, because CompileMesh can return early. A mesh with nothing to draw
        // would otherwise be compiled again at each paint.
        m_bDirty = false;
    }
    CentredSquareViewport();
    glDisable(GL_TEXTURE_2D);
    const auto* pMesh = static_cast<const SMeshAsset*>(m_pAsset);
    if (m_nGlObject == 0)
    {
        // The marker stands for a level that names a file but has no geometry. A level without a
        // file name, or a mesh that is a collection, just shows the background.
        if (pMesh != nullptr && m_nLevelOfDetail >= 0 && static_cast<size_t>(m_nLevelOfDetail) < pMesh->m_vLods.size() &&
            !pMesh->m_vLods[static_cast<size_t>(m_nLevelOfDetail)].m_sFilename.empty() && !pMesh->m_bCollection)
            DrawMissingMarker();
        return;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(20.0, 1.0, 0.01, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The eye lies about 6.28 units from the centre along the second row of the view matrix, with
    // the third row as up. With a 20 degree view a sphere of radius 6.28 * sin 10 = 1.09 fits, a
    // little more than the radius of 1 to which the mesh is scaled.
    const float fDistance = -2.0f * kPi;
    gluLookAt(fDistance * m_afView[3], fDistance * m_afView[4], fDistance * m_afView[5], 0.0, 0.0, 0.0, m_afView[6],
              m_afView[7], m_afView[8]);
    // Lighting and culling are set outside the display list, so toggling them in the menu needs
    // only a repaint.
    if (m_bLit)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    if (m_bCullBackfaces)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    if (GLEW_ARB_multisample)
        glEnable(GL_MULTISAMPLE);
    // Runs the recorded commands, including their enables, in the current state; the texture,
    // lighting and depth settings needed afterwards are set explicitly.
    glCallList(m_nGlObject);

    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    const float* o = m_vecOrigin;
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(o[0], o[1], o[2]);
    glVertex3f(o[0] + 0.25f, o[1], o[2]);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3f(o[0], o[1], o[2]);
    glVertex3f(o[0], o[1] + 0.25f, o[2]);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex3f(o[0], o[1], o[2]);
    glVertex3f(o[0], o[1], o[2] + 0.25f);
    glEnd();

    const bool bAlignmentHelp =
        QSettings().value(QStringLiteral("preferences/meshpane/showalignmenthelp"), true).toBool();
    if (bAlignmentHelp && m_textureVisualAids.IsLoaded())
    {
        glEnable(GL_TEXTURE_2D);
        m_textureVisualAids.Bind();
        glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_CULL_FACE);
        glBegin(GL_QUADS);
        glTexCoord2f(1, 1);
        glVertex3f(o[0] + 1, o[1] + 2, o[2]);
        glTexCoord2f(0, 1);
        glVertex3f(o[0] - 1, o[1] + 2, o[2]);
        glTexCoord2f(0, 0);
        glVertex3f(o[0] - 1, o[1] - 2, o[2]);
        glTexCoord2f(1, 0);
        glVertex3f(o[0] + 1, o[1] - 2, o[2]);
        glEnd();
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
}

// Draws a grid of floats as a grey image, through a texture that is kept until the dirty flag is
// set. The size arguments must match the grid, as uiWidth * uiHeight values are read from it.
void COpenGLPreview::DrawImage(const float* pGrid, unsigned int uiWidth, unsigned int uiHeight,
                               const std::string& fileName)
{
    if (pGrid == nullptr || uiWidth == 0 || uiHeight == 0)
    {
        // A named file without data, or a grid with a zero side, shows the marker. A record with
        // neither a name nor a grid shows the bare background.
        if (!fileName.empty() || pGrid != nullptr)
        {
            CentredSquareViewport();
            DrawMissingMarker();
        }
        return;
    }
    if (m_nGlObject == 0 || m_bDirty)
    {
        DeleteGlObject();
        // Widened before multiplying, so the product of two large sides does not wrap at 32 bits.
        const size_t nCount = static_cast<size_t>(uiWidth) * uiHeight;
        std::vector<unsigned char> bytes(nCount);
        for (size_t i = 0; i < nCount; ++i)
        {
            const float v = pGrid[i] * 255.0f;
            // Converting an out-of-range float to a byte is undefined in C++, so the value is
            // limited first. 0.5 becomes 127, 1.2 becomes 255, and negative values give 0, as does
            // NaN, which fails the comparison.
            bytes[i] = v > 0.0f ? static_cast<unsigned char>(std::min(v, 255.0f)) : 0;
        }
        GLuint uiTexture = 0;
        glGenTextures(1, &uiTexture);
        glBindTexture(GL_TEXTURE_2D, uiTexture);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        // Rows are packed without padding. With GL's default alignment of 4, a width of 50 would
        // be read as 52 bytes a row and the image would shear. The surrounding push and pop keep
        // the change from reaching other uploads.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_LUMINANCE, static_cast<GLint>(uiWidth), static_cast<GLint>(uiHeight),
                          GL_LUMINANCE, GL_UNSIGNED_BYTE, bytes.data());
        glPopClientAttrib();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        m_nGlObject = uiTexture;
        m_bGlObjectIsList = false;
        m_bDirty = false;
    }
    SPreviewImageFrame frame;
    const float fZoom = m_afView[0];
    if (!FitPreviewImage(m_nWidth, m_nHeight, static_cast<float>(uiWidth), static_cast<float>(uiHeight), fZoom,
                         m_afView[1], m_afView[2], frame))
        return;
    // The pan that the fit returns is stored, so the next drag continues from the position
    // actually drawn.
    m_afView[1] = frame.m_fPanX;
    m_afView[2] = frame.m_fPanY;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-frame.m_fHalfX, frame.m_fHalfX, -frame.m_fHalfY, frame.m_fHalfY, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The translation comes before the scale, so the pan is not multiplied by the zoom: with half
    // extent 1.5, pan 0.2 and zoom 2 the image moves by 0.3. DrawMaterialMap uses the other order.
    glTranslatef(frame.m_fHalfX * frame.m_fPanX, frame.m_fHalfY * frame.m_fPanY, 0.0f);
    glScalef(fZoom, fZoom, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_nGlObject);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void COpenGLPreview::DrawMaterialMap()
{
    CTreeModel* pModel = CurrentModel();
    if (m_pMaterial == nullptr || pModel == nullptr)
        return;
    const SMaterialMap& map = m_pMaterial->m_aMaps[m_nMapSlot];
    // Written as a negated comparison so that a size of NaN is also treated as missing.
    if (map.Has(MAP_FILE_MISSING) || !(map.m_fTexSizeX > 0.0f) || !(map.m_fTexSizeY > 0.0f))
    {
        CentredSquareViewport();
        DrawMissingMarker();
        return;
    }
    // Must come before the texture id is read below, as the update may create the material's
    // textures.
    pModel->GetAssets().UpdateMaterialTextures(*m_pMaterial);
    const SMapTexture& slot = kMapTextures[m_nMapSlot];

    // Replaces the stored zoom while automatic fitting is on; the pan is still handled by the fit
    // that follows.
    if (m_bAutoFit)
        m_afView[0] = AutoFitMapZoom(m_nWidth, m_nHeight, map.m_fTexSizeX, map.m_fTexSizeY);
    const float fZoom = m_afView[0];
    SPreviewImageFrame frame;
    if (!FitPreviewMap(m_nWidth, m_nHeight, map.m_fTexSizeX, map.m_fTexSizeY, fZoom, m_afView[1], m_afView[2], frame))
        return;
    m_afView[1] = frame.m_fPanX;
    m_afView[2] = frame.m_fPanY;
    glViewport(0, 0, m_nWidth, m_nHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-frame.m_fHalfX, frame.m_fHalfX, -frame.m_fHalfY, frame.m_fHalfY, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Scaling first multiplies the pan by the zoom: with half extent 1.5, pan 0.2 and zoom 2 the
    // map moves by 0.6. FitPreviewMap is the partner of this order, so do not swap the two calls.
    glScalef(fZoom, fZoom, 1.0f);
    glTranslatef(frame.m_fHalfX * frame.m_fPanX, frame.m_fHalfY * frame.m_fPanY, 0.0f);

    const GLuint uiTexture = m_pMaterial->m_auiTextureIds[slot.m_nTexture];
    BindTextureUnit(uiTexture, 0, false, false);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    // Keeps linear filtering from blending the opposite edge into the border of the map. These
    // settings belong to the texture object, which the material's other draws use too, hence the
    // return to repeat at the end.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The texture-preview program shows colour: an alpha-channel map is read through a swizzle.
    const bool bSwizzle = slot.m_bAlpha && (GLEW_ARB_texture_swizzle || GLEW_VERSION_3_3);
    // Copies alpha into red, green and blue and shows it opaque, so an alpha map appears grey.
    // Without swizzle support the colour channels of the texture are shown instead.
    if (bSwizzle)
    {
        const GLint anAlpha[4] = {GL_ALPHA, GL_ALPHA, GL_ALPHA, GL_ONE};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, anAlpha);
    }

    CShaderConstants& cb = g_ShaderConstants;
    cb[kNormalMapSwitchFloat] = m_nMapSlot == MAP_NORMAL ? 1.0f : 0.0f;
    const float afIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Identity goes in first so that values left by an earlier draw do not remain wherever
    // GetShaderParams writes nothing. Both blocks then receive the same map.
    std::copy(afIdentity, afIdentity + 16, cb.Data() + kMapParamsFloat);
    std::copy(afIdentity, afIdentity + 16, cb.Data() + kMapParamsSecondFloat);
    const float afEntry[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    std::copy(afEntry, afEntry + 4, cb.Data() + kMapEntryFloat);
    map.GetShaderParams(cb.Data() + kMapParamsFloat, true, slot.m_bAlpha);
    map.GetShaderParams(cb.Data() + kMapParamsSecondFloat, true, slot.m_bAlpha);
    float afTint[3] = {1.0f, 1.0f, 1.0f};
    // An alpha-channel map is a single value, so its one colour component is used three times and
    // the tint stays grey.
    if (m_bTintWithMapColour)
    {
        afTint[0] = map.m_fColorX;
        afTint[1] = slot.m_bAlpha ? map.m_fColorX : map.m_fColorY;
        afTint[2] = slot.m_bAlpha ? map.m_fColorX : map.m_fColorZ;
    }
    std::copy(afTint, afTint + 3, cb.Data() + kTintFloat);
    cb[kTintExtraFloat] = 0.0f;
    cb[kTexcoordScaleFloat] = cb[kTexcoordScaleFloat + 1] = 1.0f;
    // Comes after the projection, modelview and constants are final, as it reads the matrices from
    // GL.
    UseProgramWithGlMatrices(*pModel);

    glColor4f(afTint[0], afTint[1], afTint[2], 1.0f);
    const float afCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const float afTexcoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The pointer is null on a GL without generic attributes; the fixed texture coordinates and
    // colour are sent in either case.
    const bool bAttributes = glVertexAttrib4f != nullptr;
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i)
    {
        glTexCoord2fv(afTexcoords[i]);
        if (bAttributes)
        {
            // Attributes are latched by the glVertex call, so they have to be set before it for
            // each corner.
            glVertexAttrib4f(4, afTexcoords[i][0], afTexcoords[i][1], 0.0f, 0.0f);
            glVertexAttrib4f(5, 0.0f, 0.0f, 0.0f, 1.0f);
        }
        glVertex2fv(afCorners[i]);
    }
    glEnd();

    if (bSwizzle)
    {
        // Restores the usual channel order: the swizzle is stored in the texture and would
        // otherwise turn the paired colour map grey in later draws.
        const GLint anSame[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, anSame);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    NoProgram();
}

// ---- mouse ----

void COpenGLPreview::mousePressEvent(QMouseEvent* pEvent)
{
    // Start point for the differences in mouseMoveEvent; without it the first move of a drag would
    // jump.
    m_ptPrevMouse = pEvent->pos();
    if (m_nMode == MODE_MESH && pEvent->button() == Qt::RightButton)
    {
        QMenu menu(this);
        QAction* pLit = menu.addAction(tr("Lit"));
        QAction* pCull = menu.addAction(tr("Cull backfaces"));
        QAction* pScribed = menu.addAction(tr("Scribed"));
        for (QAction* pAction : {pLit, pCull, pScribed})
            pAction->setCheckable(true);
        pLit->setChecked(m_bLit);
        pCull->setChecked(m_bCullBackfaces);
        pScribed->setChecked(m_bScribed);
        // Waits for the user. A dismissed menu returns null, which matches none of the three
        // actions and so changes nothing.
        QAction* pChosen = menu.exec(mapToGlobal(pEvent->pos()));
        if (pChosen == pLit)
            m_bLit = !m_bLit;
        else if (pChosen == pCull)
            m_bCullBackfaces = !m_bCullBackfaces;
        else if (pChosen == pScribed)
        {
            m_bScribed = !m_bScribed;
            // Unlike the other two options, the wireframe is part of the display list, so the list
            // has to be compiled again.
            m_bDirty = true;
        }
        update();
    }
}

void COpenGLPreview::mouseReleaseEvent(QMouseEvent*)
{
    setCursor(Qt::ArrowCursor);
    update();
}

void COpenGLPreview::mouseDoubleClickEvent(QMouseEvent*)
{
    ResetView();
    update();
}

void COpenGLPreview::mouseMoveEvent(QMouseEvent* pEvent)
{
    const int dx = pEvent->pos().x() - m_ptPrevMouse.x();
    const int dy = pEvent->pos().y() - m_ptPrevMouse.y();
    // Updated even when no button is down, before the early return, so that a later drag measures
    // from the latest position.
    m_ptPrevMouse = pEvent->pos();
    const Qt::MouseButtons buttons = pEvent->buttons();
    CShellWindow* pMain = Main(this);
    bool bReversePanning = false, bReverseRotating = false, bReverseZooming = false;
    GetGlobalDisplayFlags(bReversePanning, bReverseRotating, bReverseZooming);
    if (buttons == Qt::NoButton)
        return;
    switch (m_nMode)
    {
    case MODE_MATERIAL:
        if (pMain != nullptr && pMain->GetRotateCursor() != nullptr)
            setCursor(*pMain->GetRotateCursor());
        DragPreviewMaterial(m_afView[0], m_afView[1], dx, dy);
        break;
    case MODE_MESH:
    {
        if (pMain != nullptr && pMain->GetRotateCursor() != nullptr)
            setCursor(*pMain->GetRotateCursor());
        LumMatrix3 view = LumMatrix3::FromArray(m_afView);
        // Half a degree per pixel, reversed: a drag of 10 pixels to the right turns the view by -5
        // about z.
        view.RotateX(-0.5f * static_cast<float>(dy));
        view.RotateZ(-0.5f * static_cast<float>(dx));
        // Removes the rounding errors of many small rotations, which would slowly skew and scale
        // the camera matrix that DrawMesh reads its axes from.
        view.Orthonormalize();
        std::copy(view.m_af, view.m_af + 9, m_afView);
        break;
    }
    default:
    {
        // Image and map modes: both buttons together zoom, either one alone pans. The pair is
        // tested first, as it would also satisfy the single-button test.
        const bool bLeft = (buttons & Qt::LeftButton) != 0, bMiddle = (buttons & Qt::MiddleButton) != 0;
        if (bLeft && bMiddle)
        {
            setCursor(Qt::SizeVerCursor);
            m_afView[0] = DragPreviewZoom(m_afView[0], dy, bReverseZooming);
        }
        else if (bLeft || bMiddle)
        {
            if (pMain != nullptr && pMain->GetSizeAllCursor() != nullptr)
                setCursor(*pMain->GetSizeAllCursor());
            else
                setCursor(Qt::SizeAllCursor);
            DragPreviewPan(m_afView[1], m_afView[2], dx, dy, m_nWidth, m_nHeight, m_afView[0], bReversePanning);
        }
        break;
    }
    }
    repaint();
}

void COpenGLPreview::wheelEvent(QWheelEvent* pEvent)
{
    // Materials and meshes have no zoom: their first view float is a yaw or a matrix element,
    // which a wheel step must not change.
    if (m_nMode != MODE_MATERIAL && m_nMode != MODE_MESH)
    {
        bool bReversePanning = false, bReverseRotating = false, bReverseZooming = false;
        GetGlobalDisplayFlags(bReversePanning, bReverseRotating, bReverseZooming);
        m_afView[0] = WheelPreviewZoom(m_afView[0], pEvent->angleDelta().y(), bReverseZooming);
    }
    repaint();
}

// ---- thumbnail ----

QPixmap COpenGLPreview::RenderThumbnail()
{
    if (!m_pThumbnailBuffer)
    {
        QGLFormat format = PreviewFormat(this);
        format.setRgba(true);
        format.setAlpha(false);
        format.setDoubleBuffer(false);
        format.setDirectRendering(true);
        format.setSampleBuffers(false);
        format.setStencil(false);
        format.setAccum(false);
        QGLWidget* pShare = PreviewShareWidget(this);
        // Shares objects with the main shared context, or with this widget when there is none, so
        // that textures made there can be used in the buffer.
        m_pThumbnailBuffer = std::make_unique<QGLPixelBuffer>(QSize(kThumbnailSize, kThumbnailSize), format,
                                                              pShare != nullptr ? pShare : this);
        if (!m_pThumbnailBuffer->isValid())
        {
            m_pThumbnailBuffer.reset();
            return QPixmap();
        }
        m_pThumbnailBuffer->makeCurrent();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, kThumbnailSize);
        m_pThumbnailImage = std::make_unique<QImage>(kThumbnailSize, kThumbnailSize, QImage::Format_ARGB32);
    }
    const int nWidth = m_nWidth, nHeight = m_nHeight;
    // paintGL and its helpers take their size from these two members, so they are exchanged for
    // the draw and put back afterwards, or the widget would go on painting at 50 x 50.
    m_nWidth = m_nHeight = kThumbnailSize;
    m_pThumbnailBuffer->makeCurrent();
    EnsureGlew();
    paintGL();
    m_pThumbnailBuffer->makeCurrent();
    glFinish();
    // Reading takes pixels from whichever context is current, so the buffer's own is selected
    // again after the draw.
    m_pThumbnailBuffer->makeCurrent();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, kThumbnailSize);
    // BGRA bytes match the memory layout of Format_ARGB32 on a little-endian machine. The buffer
    // has no alpha channel, and GL then returns full alpha, so the thumbnail is opaque.
    glReadPixels(0, 0, kThumbnailSize, kThumbnailSize, GL_BGRA, GL_UNSIGNED_BYTE, m_pThumbnailImage->bits());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_pThumbnailBuffer->doneCurrent();
    // GL rows run from the bottom: exchange row i and row 49 - i.
    QImage& image = *m_pThumbnailImage;
    const int nRowBytes = kThumbnailSize * 4;
    // Runs over half the rows, since each step places two of them; going through all 50 would swap
    // each pair back.
    for (int i = 0; i < kThumbnailSize / 2; ++i)
    {
        uchar* pTop = image.scanLine(i);
        uchar* pBottom = image.scanLine(kThumbnailSize - 1 - i);
        for (int b = 0; b < nRowBytes; ++b)
            std::swap(pTop[b], pBottom[b]);
    }
    // The pixmap takes its own copy, so the kept image can be overwritten by the next thumbnail.
    return QPixmap::fromImage(image);
}
