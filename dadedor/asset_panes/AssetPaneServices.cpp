#include "dadedor/asset_panes/AssetPaneServices.h"

#include <QtWidgets/QFileDialog>

#include "dadedor/assets/Assets.h"
#include "dadedor/property_ui/MiniColorDialog.h"
#include "dadedor/shell/MainWindow.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

CAssetPaneHost* g_pHost = nullptr;

MainWindow* Window()
{
    auto* pWindow = dynamic_cast<MainWindow*>(LumSysApp::GetInstance());
    return pWindow != nullptr && !pWindow->IsBatchMode() ? pWindow : nullptr;
}

std::string ApplicationFolder()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr ? pApp->GetApplicationFolder() : std::string(".");
}

} // namespace

void SetAssetPaneHost(CAssetPaneHost* pHost) { g_pHost = pHost; }

std::string AssetBarFolder() { return ApplicationFolder() + "/../app_data/Asset Bars/"; }

QIcon AssetBarIcon(const char* pszFile) { return QIcon(QString::fromStdString(AssetBarFolder() + pszFile)); }

std::string DragCursorFile() { return ApplicationFolder() + "/../app_data/Cursors/dragdrop_true.png"; }

float PaneDisplayScale()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr ? pApp->GetDisplayScale() : 1.0f;
}

QWidget* PaneMainWindow() { return Window(); }

void PaneUndoStep(CAssets* pAssets, const std::string& text)
{
    if (pAssets != nullptr && LumSysApp::GetInstance() != nullptr)
        LumSysApp::GetInstance()->AddUndoStep(pAssets, text, false);
}

void PaneRequestUpdate()
{
    if (LumSysApp::GetInstance() != nullptr)
        LumSysApp::GetInstance()->RequestUpdate();
}

void PaneAttachAssetPanes()
{
    if (MainWindow* pWindow = Window())
        pWindow->AttachAssetPanes();
    else if (g_pHost != nullptr)
        g_pHost->AttachAssetPanes();
}

void PaneAttachMaterialSetPane()
{
    if (MainWindow* pWindow = Window())
        pWindow->AttachMaterialSetPane();
    else if (g_pHost != nullptr)
        g_pHost->AttachMaterialSetPane();
}

void PaneShowAssetInPane(int nKind, int nId, bool bByIndex)
{
    if (MainWindow* pWindow = Window())
        pWindow->ShowAssetInPane(nKind, nId, bByIndex);
    else if (g_pHost != nullptr)
        g_pHost->ShowAssetInPane(nKind, nId, bByIndex);
}

void PaneEditCutout(int nMaterialId)
{
    // The main window's cutout editor belongs to the mesh pane, which is not part of the
    // program yet: only a host hears the request.
    if (Window() == nullptr && g_pHost != nullptr)
        g_pHost->EditCutout(nMaterialId);
}

void PaneShowColorDialog(const QString& title, const QColor& color, const QPoint& position, QObject* pReceiver,
                         const char* pszSlot)
{
    if (MainWindow* pWindow = Window())
    {
        pWindow->ShowColorDialog(title, color, position, pReceiver, pszSlot);
        return;
    }
    static CMiniColorDialog* s_pDialog = nullptr;
    if (s_pDialog == nullptr)
        s_pDialog = new CMiniColorDialog();
    s_pDialog->OpenFor(title, color, pReceiver, pszSlot, position);
}

void PaneShowCurveEditor(const std::vector<LumProperty*>& vProperties, const QPoint& position)
{
    if (MainWindow* pWindow = Window())
        pWindow->ShowCurveEditor(vProperties, 2, position, 0.0f, 1.0f, -1);
    else if (g_pHost != nullptr)
        g_pHost->ShowCurveEditor(vProperties, position);
}

QStringList PaneGetOpenFileNames(QWidget* pParent, const QString& caption, const QString& filter)
{
    if (MainWindow* pWindow = Window())
        return pWindow->GetOpenFileNames(pParent, caption, filter, QString());
    return QFileDialog::getOpenFileNames(pParent, caption, QString(), filter, nullptr,
                                         QFileDialog::DontUseNativeDialog);
}

QString PaneGetOpenFileName(QWidget* pParent, const QString& caption, const QString& filter, const QString& startPath)
{
    if (MainWindow* pWindow = Window())
        return pWindow->GetOpenFileName(pParent, caption, filter, startPath);
    return QFileDialog::getOpenFileName(pParent, caption, startPath, filter, nullptr, QFileDialog::DontUseNativeDialog);
}

std::string PaneText(const QString& text) { return text.toUtf8().toStdString(); }
