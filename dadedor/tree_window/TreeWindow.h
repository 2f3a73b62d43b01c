#pragma once
// CTreeWindow: the 3-D window of one model. It is its own document (CTreeDocument, which owns
// the tree model) and the display system of the GL widget that shows it; it is built without
// a file, then the main window loads one into it and puts it into an MDI sub-window, whose
// group widget owns it from then on. GUI thread only.
#include "dadedor/document/TreeDocument.h"
#include "lumcommon_source/LumTypes.h"

class CTreeWindow : public CTreeDocument
{
public:
    CTreeWindow();
    ~CTreeWindow() override;

    // The view's background: "Viewport:Background:Color" once the view properties exist,
    // a neutral grey until then.
    LumColorRGBA GetClearColor() override;
    void RenderFrame() override;
    void RequestRedraw() override;

    // Rebuilds the window's tool-bar buttons; nothing while m_pGLWidget is null.
    void RebuildToolbar();
    // Asks the application for a view update (used when the main window is activated).
    void RequestViewUpdate();
};
