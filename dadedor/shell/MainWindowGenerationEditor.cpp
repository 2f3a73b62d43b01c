// The main window's side of the generation editor: the dock it lives in, the model it shows
// and its part of the idle pass.
#include <QtWidgets/QWidget>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/generation_editor/GenerationEditorDockWidget.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/tree_window/DisplaySystemGroupWidget.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"

// The form stores the dock under its base type. The cast gives null when there is no dock or it is
// of another class, so callers test the result.
CGenerationEditorDockWidget* MainWindow::GenerationDock() const
{
    return qobject_cast<CGenerationEditorDockWidget*>(m_ui.dockGenerationEditor);
}

// Null either without the dock or while the dock has no editor.
CGenerationEditor* MainWindow::GetGenerationEditor() const
{
    CGenerationEditorDockWidget* pDock = GenerationDock();
    return pDock != nullptr ? pDock->GetEditor() : nullptr;
}

// Brings the flags up to date before the graph is laid out, then asks for a redraw. Does nothing
// without an editor.
void MainWindow::RefreshGenerationEditor()
{
    if (CGenerationEditor* pEditor = GetGenerationEditor())
    {
        pEditor->UpdateChildFlags();
        pEditor->LayoutGraph();
        // Flags of 0 mark only the editor for redraw; a nonzero value would also set
        // m_bUpdatePending and so redraw the tree view. The drawing itself waits for the idle
        // pass.
        RequestEditorRedraw(0);
    }
}

// A null document detaches the editor from its model.
void MainWindow::ShowModelInGenerationEditor(CTreeDocument* pTree)
{
    if (CGenerationEditor* pEditor = GetGenerationEditor())
    {
        pEditor->SetTreeModel(pTree != nullptr ? &pTree->GetModel() : nullptr);
        RequestEditorRedraw(0);
    }
    // Outside the editor test, so the toolbar is updated even when the dock has no editor.
    if (CGenerationEditorDockWidget* pDock = GenerationDock())
        pDock->UpdateToolbar();
}

void MainWindow::CheckLoadedGenerators(CTreeDocument* pTree)
{
    CGenerationEditor* pEditor = GetGenerationEditor();
    if (pEditor == nullptr || pTree == nullptr)
        return;
    // The new sub-window is the active one; the editor shows its model even when the window's
    // activation has not reached it yet.
    if (pEditor->GetTreeModel() != &pTree->GetModel())
        ShowModelInGenerationEditor(pTree);
    pEditor->UpdateChildFlags();
    bool bSpineSelected = false, bLeafSelected = false;
    // Only the return value matters here; the two flags are filled because the call requires them.
    if (pEditor->HasLegacyGenerators(bSpineSelected, bLeafSelected))
        LumSysApp::PrintMessage("<warning>This model uses legacy generators.  Consider upgrading them in the Generation "
                                "Editor for better peformance and more modeling features.\n");
}

// OnIdle uses the result to redraw the editor and to schedule another pass while the animation
// runs.
bool MainWindow::AnimateGenerationEditor()
{
    CGenerationEditor* pEditor = GetGenerationEditor();
    return pEditor != nullptr && pEditor->Animate();
}

// The toolbar is updated on each call, but the view only when bRedraw is set.
void MainWindow::IdleGenerationEditor(bool bRedraw)
{
    CGenerationEditorDockWidget* pDock = GenerationDock();
    if (pDock == nullptr)
        return;
    if (bRedraw && pDock->GetDisplayWidget() != nullptr)
        pDock->GetDisplayWidget()->GlWidget()->update();
    pDock->UpdateToolbar();
}
