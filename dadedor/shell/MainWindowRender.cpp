// The main window's image and ambient-occlusion commands: the three tasks of the "Render
// Images" dialog (Screenshot, Export Material, Image Sequence), "Render Photo", and the Tools
// menu's compute and clear of the current model's ambient occlusion.
#include <QtOpenGL/QGLFormat>
#include <QtWidgets/QApplication>

#include "dadedor/draw/tree_model/AmbientOcclusionGl.h"
#include "dadedor/render_tools/RenderModeImageDialog.h"
#include "dadedor/render_tools/RenderPhotoDialog.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/tree_window/TreeWindow.h"

CRenderModeImageDialog* MainWindow::RenderImagesDialog(int nTask)
{
    if (nTask < 0 || nTask > 2 || m_bBatchMode)
        return nullptr;
    if (m_apRenderDialogs[nTask] == nullptr)
        m_apRenderDialogs[nTask] = new CRenderModeImageDialog(this);
    return m_apRenderDialogs[nTask];
}

void MainWindow::RunRenderImagesDialog(int nTask)
{
    auto* pWindow = dynamic_cast<CTreeWindow*>(FindCurrentTreeWindow());
    CRenderModeImageDialog* pDialog = RenderImagesDialog(nTask);
    if (pWindow == nullptr || pDialog == nullptr)
        return;
    m_bRenderInProgress = true;
    pDialog->Setup(pWindow, nTask);
    m_bRenderInProgress = false;
    RequestUpdate();
}

void MainWindow::SlotScreenshot() { RunRenderImagesDialog(0); }

// "Render photo..." (F9): the one photo dialog, a child of the window made on first use and
// kept, so that its settings last while the program runs.
void MainWindow::SlotRenderPhoto()
{
    auto* pWindow = dynamic_cast<CTreeWindow*>(FindCurrentTreeWindow());
    if (pWindow == nullptr || m_bBatchMode)
        return;
    auto* pDialog = findChild<CRenderPhotoDialog*>(QString(), Qt::FindDirectChildrenOnly);
    if (pDialog == nullptr)
        pDialog = new CRenderPhotoDialog(this);
    m_bRenderInProgress = true;
    pDialog->Open(pWindow);
    m_bRenderInProgress = false;
    RequestUpdate();
}
void MainWindow::SlotExportMaterial() { RunRenderImagesDialog(1); }
void MainWindow::SlotImageSequence() { RunRenderImagesDialog(2); }

void MainWindow::SlotComputeAmbientOcclusion()
{
    auto* pWindow = dynamic_cast<CTreeWindow*>(FindCurrentTreeWindow());
    if (pWindow == nullptr)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QGLFormat format = GetGLFormat();
    pWindow->GetModel().ComputeAmbientOcclusion(0, SOcclusionContext{&format, GetSharedGLWidget()});
    QApplication::restoreOverrideCursor();
    RequestUpdate();
}

void MainWindow::SlotClearAmbientOcclusion()
{
    if (CTreeDocument* pWindow = FindCurrentTreeWindow())
        pWindow->GetModel().ClearAmbientOcclusion();
}
