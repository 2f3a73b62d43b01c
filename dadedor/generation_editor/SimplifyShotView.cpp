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
    // The widget holds a plain pointer to this object, so it is cleared here; otherwise a widget
    // that outlives the adapter would report to a destroyed owner.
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
    // The sixteen floats are copied in storage order without transposing, and SetCamera copies
    // them back the same way, so a camera read here restores the same view later.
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

void CSimplifyShotView::SetCutoutSettings(bool bGenerate, const SCutoutSettings& settings)
{
    m_pWidget->SetCutoutSettings(bGenerate, settings);
}

void CSimplifyShotView::SetShotFrame(const float afPosition[3], const float afOrientation[9], const float afBounds[6])
{
    // The nine floats go over in the order given, three per row, as the interface lays them down.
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
    // The dialog pointer stays null until SetOwnerDialog is called, and a drawing before that is
    // reported to nobody.
    if (m_pDialog != nullptr)
        m_pDialog->StoreShot();
}
