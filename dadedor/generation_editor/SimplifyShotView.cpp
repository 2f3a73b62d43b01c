// The simplification tool's shot view on the shot maker widget.
#include "dadedor/generation_editor/SimplifyShotView.h"

#include <algorithm>

#include "dadedor/generation_editor/SimplifyDialog.h"

CSimplifyShotView::CSimplifyShotView(COpenGLShotMaker* pWidget) : QObject(pWidget), m_pWidget(pWidget)
{
    m_pWidget->SetOwnerDialog(this);
}

CSimplifyShotView::~CSimplifyShotView()
{
    m_pWidget->SetOwnerDialog(nullptr);
}

void CSimplifyShotView::SetScene(CTreeWindow* pWindow, CTreeModel* pModel)
{
    m_pWidget->m_pTreeWindow = pWindow;
    m_pWidget->m_pTreeModel = pModel;
}

Simplify::SShotCamera CSimplifyShotView::GetCamera() const
{
    Simplify::SShotCamera camera;
    camera.m_fZoom = m_pWidget->m_fZoom;
    std::copy(m_pWidget->m_matView.m_af, m_pWidget->m_matView.m_af + 16, camera.m_afMatrix.begin());
    return camera;
}

void CSimplifyShotView::SetCamera(const Simplify::SShotCamera& camera)
{
    LumMatrix4 matView;
    std::copy(camera.m_afMatrix.begin(), camera.m_afMatrix.end(), matView.m_af);
    m_pWidget->SetShotView(camera.m_fZoom, matView);
}

SMeshAsset CSimplifyShotView::GetCutoutMesh() const
{
    return m_pWidget->GetCutout().m_mesh;
}

void CSimplifyShotView::SetCutoutSettings(bool bGenerate, const Simplify::SCutout& settings)
{
    m_pWidget->SetCutoutSettings(bGenerate, ToSettings(settings));
}

void CSimplifyShotView::SetShotFrame(const float afPosition[3], const float afOrientation[9], const float afBounds[6])
{
    LumMatrix3 orientation;
    std::copy(afOrientation, afOrientation + 9, orientation.m_af);
    m_pWidget->SetShotFrame(afPosition, orientation, afBounds);
}

void CSimplifyShotView::SaveShot(const std::string& path, int nMapKind)
{
    m_pWidget->SaveShot(path, nMapKind);
}

void CSimplifyShotView::StoreShot()
{
    if (m_pDialog != nullptr)
        m_pDialog->StoreShot();
}

SCutoutSettings CSimplifyShotView::ToSettings(const Simplify::SCutout& cutout)
{
    SCutoutSettings settings;
    settings.m_eType = cutout.m_nType;
    settings.m_eAddCenter = cutout.m_nCenterMode;
    settings.m_eBendCenter = cutout.m_anReserved[0];
    settings.m_eOrientation = cutout.m_anReserved[1];
    settings.m_eMirror = cutout.m_anReserved[2];
    settings.m_nCorners = cutout.m_nCorners;
    settings.m_nWidthSteps = cutout.m_nWidthSteps;
    settings.m_nHeightSteps = cutout.m_nHeightSteps;
    settings.m_fPivotX = cutout.m_fA;
    settings.m_fPivotY = cutout.m_fB;
    settings.m_fMinTriangleArea = cutout.m_fC;
    settings.m_fBend = cutout.m_fD;
    settings.m_bDoubleSided = cutout.m_bFlag;
    return settings;
}
