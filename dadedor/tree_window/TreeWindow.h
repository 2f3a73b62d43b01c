#pragma once
// CTreeWindow: the 3-D window of one model. It is its own document (CTreeDocument, which owns
// the tree model) and the display system of the GL widget that shows it: it owns the 3-D
// display system (panes, cameras, picking, mouse routing), registers the model with its light,
// wind object and axis there, and answers the display system's owner and model queries. Built
// without a file; the main window loads one into it and puts it into an MDI sub-window, whose
// group widget owns it from then on. GUI thread only, GL calls with the widget's context current.
#include "dadedor/3d_display_system/3dDisplaySystem.h"
#include "dadedor/3d_display_system/DisplaySystemHooks.h"
#include "dadedor/document/TreeDocument.h"
#include "lumcommon_source/LumTypes.h"

class CTreeWindow : public CTreeDocument, public C3dDisplayOwner, public C3dModelHooks
{
public:
    CTreeWindow();
    ~CTreeWindow() override;

    C3dDisplaySystem& Display() { return m_display; }

    // --- display-system hooks ---
    void OnInitializeGL() override;
    void ReleaseGLResources() override;
    void OnResize(int32_t nWidth, int32_t nHeight) override;
    void OnMouseButtonDown(LumMouseState& mouse) override;
    void OnMouseDoubleClick(LumMouseState& mouse) override;
    void OnMouseButtonUp(LumMouseState& mouse) override;
    void OnMouseWheel(LumMouseState& mouse, int32_t nDelta) override;
    bool OnMouseMove(LumMouseState& mouse, float fDx, float fDy, bool& bResync) override;
    // The frame: the light's shader constants, the model's update, then the display system.
    void RenderFrame() override;
    bool ClearsOwnBuffers() override { return true; }
    void RequestRedraw() override;
    void AddDisplayObject(LumDisplayObject* pObject) override;
    void RemoveDisplayObject(LumDisplayObject* pObject) override;
    void GetDisplayObjects(std::vector<LumDisplayObject*>& vOut) override;
    void EndManipulatorDrags() override { m_display.EndDrags(); }
    // 0 frames every scene object in all panes, 1 the selection; others print
    // "Invalid zoom type (navigation state unchanged)\n".
    void Zoom(int32_t nKind) override;

    // Rebuilds the window's tool-bar buttons; nothing while m_pGLWidget is null.
    void RebuildToolbar();
    // Asks the application for a view update (used when the main window is activated).
    void RequestViewUpdate();

    // --- C3dModelHooks ---
    bool PickGeometry(SModelPick& result, const SViewParameters& view, int32_t nX, int32_t nY, bool bFlag) override;
    void SetHoverObject(LumDisplayObject* pObject) override;

    // The light's values into the frame slots of the shader constant block.
    void SetLightConstants();

private:
    C3dDisplaySystem m_display;
    bool m_bFramed = false;
};
