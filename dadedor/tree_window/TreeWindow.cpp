#include "dadedor/tree_window/TreeWindow.h"

#include "lumcommon_source/LumSysApp.h"

namespace
{
const LumColorRGBA kDefaultBackground{0.32f, 0.34f, 0.36f, 1.0f};
}

CTreeWindow::CTreeWindow() = default;

CTreeWindow::~CTreeWindow() = default;

LumColorRGBA CTreeWindow::GetClearColor() { return kDefaultBackground; }

void CTreeWindow::RenderFrame() {}

void CTreeWindow::RequestRedraw()
{
    CTreeDocument::RequestRedraw();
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
