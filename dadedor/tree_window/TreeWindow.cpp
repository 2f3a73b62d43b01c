#include "dadedor/tree_window/TreeWindow.h"

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/ViewParameters.h"
#include "dadedor/scene_objects/Axis.h"
#include "dadedor/scene_objects/Light.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumMouseState.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{

void UnpackRgb(LumProperty* p, float afOut[4], float fScale)
{
    const uint32_t uiBits = p != nullptr ? p->GetRawValue().m_uiBits : 0xffffffffu;
    for (int i = 0; i < 3; ++i)
        afOut[i] = fScale * static_cast<float>((uiBits >> (8 * i)) & 0xffu) / 255.0f;
    afOut[3] = 0.0f;
}

} // namespace

CTreeWindow::CTreeWindow()
{
    m_display.SetOwner(this, this);
    m_display.SetTreeModel(&GetModel());
    m_display.SetModelHooks(this);
    CTreeModel& model = GetModel();
    if (LumLight* pLight = model.GetLight())
        m_display.AddDisplayObject(pLight);
    if (CFan* pFan = model.GetFan())
        m_display.AddDisplayObject(pFan);
    if (CAxis* pAxis = model.GetAxis())
        m_display.AddDisplayObject(pAxis);
    m_display.AddDisplayObject(&model);
}

CTreeWindow::~CTreeWindow()
{
    // The model's control points leave this view before the view goes.
    GetModel().RemoveControlPoints(nullptr, true);
}

void CTreeWindow::OnInitializeGL()
{
    m_display.OnGLInit();
    for (LumDisplayObject* pObject : m_display.GetRegisteredObjects())
        pObject->InitGraphics();
}

void CTreeWindow::ReleaseGLResources() { m_display.DeleteGLStateDisplayList(); }

void CTreeWindow::OnResize(int32_t nWidth, int32_t nHeight)
{
    CTreeDocument::OnResize(nWidth, nHeight);
    m_display.OnResize(nWidth, nHeight);
}

void CTreeWindow::OnMouseButtonDown(LumMouseState& mouse) { m_display.OnMouseDown(mouse); }
void CTreeWindow::OnMouseDoubleClick(LumMouseState& mouse) { m_display.OnMouseDoubleClick(mouse); }
void CTreeWindow::OnMouseButtonUp(LumMouseState& mouse) { m_display.OnMouseUp(mouse); }

void CTreeWindow::OnMouseWheel(LumMouseState& mouse, int32_t nDelta)
{
    m_display.OnMouseWheel(mouse, static_cast<int16_t>(nDelta));
    RequestViewUpdate();
}

bool CTreeWindow::OnMouseMove(LumMouseState& mouse, float fDx, float fDy, bool& bResync)
{
    bool bJump = false;
    const bool bUsed = m_display.OnMouseMove(mouse, fDx, fDy, &bJump, 1.0f);
    if (bJump)
        bResync = true;
    if (bUsed)
        RequestViewUpdate();
    return bUsed;
}

void CTreeWindow::SetLightConstants()
{
    LumLight* pLight = GetModel().GetLight();
    if (pLight == nullptr)
        return;
    LumProperty* pAmbient = pLight->FindProperty("Environment:Ambient:Intensity");
    const float fAmbient = pAmbient != nullptr ? static_cast<float>(pAmbient->GetFloat()) : 0.4f;
    float afSky[4], afHorizon[4], afGround[4], afDirectional[4];
    UnpackRgb(pLight->FindProperty("Environment:Ambient:Sky"), afSky, 1.0f);
    UnpackRgb(pLight->FindProperty("Environment:Ambient:Horizon"), afHorizon, 1.0f);
    UnpackRgb(pLight->FindProperty("Environment:Ambient:Ground"), afGround, 1.0f);
    UnpackRgb(pLight->FindProperty("Environment:Directional:Color"), afDirectional, pLight->GetIntensity() * 0.5f);
    GetModel().SetLightShaderConstants(afSky, afHorizon, afGround, fAmbient);
    // The light's local +z points towards the light; the shaders take the direction it shines.
    LumMatrix4 matrix;
    pLight->GetMatrix(matrix);
    const LumVector3 toLight = LumVector3{matrix.At(2, 0), matrix.At(2, 1), matrix.At(2, 2)}.Normalized();
    g_ShaderConstants[88] = -toLight.x;
    g_ShaderConstants[89] = -toLight.y;
    g_ShaderConstants[90] = -toLight.z;
    for (int i = 0; i < 3; ++i)
        g_ShaderConstants[105 + i] = afDirectional[i];
}

void CTreeWindow::RenderFrame()
{
    CTreeModel& model = GetModel();
    SetLightConstants();
    model.Update();
    if (!m_bFramed)
    {
        // The first frame uploads the caches (the load built them without a GL context) and
        // shows the whole model in every pane.
        model.Compute();
        for (CGenerator* pGenerator : model.GetGenerators())
            pGenerator->m_bChanged = true;
        model.UpdateRenderCaches(0, false);
        m_display.ZoomAll(true);
        m_bFramed = true;
    }
    m_display.Render();
}

void CTreeWindow::RequestRedraw()
{
    CTreeDocument::RequestRedraw();
    RequestViewUpdate();
}

void CTreeWindow::AddDisplayObject(LumDisplayObject* pObject) { m_display.AddDisplayObject(pObject); }
void CTreeWindow::RemoveDisplayObject(LumDisplayObject* pObject) { m_display.RemoveDisplayObject(pObject); }
void CTreeWindow::GetDisplayObjects(std::vector<LumDisplayObject*>& vOut) { m_display.GetDisplayObjects(vOut); }

void CTreeWindow::Zoom(int32_t nKind)
{
    if (nKind == 0)
        m_display.ZoomAll(true);
    else if (nKind == 1)
        m_display.ZoomSelected(true);
    else
    {
        LumSysApp::PrintMessage("Invalid zoom type (navigation state unchanged)\n");
        return;
    }
    RequestViewUpdate();
}

void CTreeWindow::RebuildToolbar()
{
    if (m_pGLWidget == nullptr)
        return;
}

void CTreeWindow::RequestViewUpdate()
{
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}

bool CTreeWindow::PickGeometry(SModelPick& result, const SViewParameters& view, int32_t nX, int32_t nY, bool bFlag)
{
    SModelDrawView drawView;
    drawView.m_matModelView = view.m_matView;
    drawView.m_matProjection = view.m_matProjection;
    drawView.m_matInverseModelView = view.m_matCamera;
    drawView.m_vecPosition = view.m_vecCameraPosition;
    drawView.m_vecDirection = view.m_vecViewDirection;
    drawView.m_vecRight = view.m_vecRight;
    drawView.m_vecUp = view.m_vecUp;
    drawView.m_bOrthographic = view.m_bOrthographic;
    drawView.m_fFar = view.m_fFar;
    drawView.m_bPick = true;
    for (int i = 0; i < 4; ++i)
        drawView.m_anViewport[i] = view.m_anViewport[i];
    CGenerator* pGenerator = nullptr;
    LumDisplayObject* pObject = nullptr;
    float fDepth = 1.0f;
    GetModel().PickNodeAt(drawView, nX, nY, bFlag, pGenerator, pObject, fDepth);
    result.m_pGeneratorObject = pGenerator;
    result.m_pNode = dynamic_cast<CNode*>(pObject);
    result.m_fDepth = fDepth;
    return result.IsHit();
}

void CTreeWindow::SetHoverObject(LumDisplayObject* pObject) { GetModel().SetHoverObject(pObject); }
