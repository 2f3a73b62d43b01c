#pragma once
// CSimplifyShotView: the simplification tool's shot view on the program's shot maker widget.
// Maps the tool's camera record (zoom and view matrix) onto COpenGLShotMaker's view, passes the
// cutout settings on and tells the dialog after every drawing (StoreShot). A child
// of the widget: it goes with it. GUI thread only.
#include <QtCore/QObject>

#include "dadedor/generation_editor/SimplifyRun.h"
#include "dadedor/render_tools/OpenGLShotMaker.h"

class CSimplifyDialog;

class CSimplifyShotView : public QObject, public Simplify::IShotView, public CShotMakerOwner
{
public:
    explicit CSimplifyShotView(COpenGLShotMaker* pWidget);
    ~CSimplifyShotView() override;

    COpenGLShotMaker* Widget() const { return m_pWidget; }

    void SetOwnerDialog(CSimplifyDialog* pDialog) override { m_pDialog = pDialog; }
    void SetScene(CTreeWindow* pWindow, CTreeModel* pModel) override;
    Simplify::SShotCamera GetCamera() const override;
    void SetCamera(const Simplify::SShotCamera& camera) override;
    SMeshAsset GetCutoutMesh() const override;
    void SetCutoutSettings(bool bGenerate, const SCutoutSettings& settings) override;
    void SetShotFrame(const float afPosition[3], const float afOrientation[9], const float afBounds[6]) override;
    void SaveShot(const std::string& path, int nMapKind) override;
    void SetResolution(int nPixels) override { m_pWidget->m_nResolution = nPixels; }
    void SetNormalIntensity(float fIntensity) override { m_pWidget->m_fNormalIntensity = fIntensity; }
    void SetBusy(bool bBusy) override { m_pWidget->m_bBusy = bBusy; }
    void Repaint() override { m_pWidget->updateGL(); }

    void StoreShot() override;

private:
    COpenGLShotMaker* m_pWidget = nullptr;
    CSimplifyDialog* m_pDialog = nullptr;
};
