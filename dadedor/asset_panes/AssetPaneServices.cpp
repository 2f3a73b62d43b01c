/*
 * Forwards the panes' requests to one replaceable host object and to the running application. The
 * host pointer starts at a built-in CAssetPaneHost and falls back to it, so the forwarding
 * functions call through it without a null check. Dialogs, editors and pane binding go to the
 * host's virtual methods. Undo steps, view updates, the display scale and the folder paths use the
 * LumSysApp instance instead, and each of these copes with there being none.
 */
#include "dadedor/asset_panes/AssetPaneServices.h"

#include <QtWidgets/QFileDialog>

#include "dadedor/assets/Assets.h"
#include "dadedor/property_ui/MiniColorDialog.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

CAssetPaneHost g_bareHost;
CAssetPaneHost* g_pHost = &g_bareHost;

// Without an application instance the paths become relative to the working directory, so
// AssetBarFolder gives "./../app_data/Asset Bars/".
std::string ApplicationFolder()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr ? pApp->GetApplicationFolder() : std::string(".");
}

} // namespace

void CAssetPaneHost::ShowColorDialog(const QString& title, const QColor& color, const QPoint& position,
                                     QObject* pReceiver, const char* pszSlot)
{
    // Created on the first request and kept, so later requests reuse the one dialog with a new
    // title, colour and receiver.
    static CMiniColorDialog* s_pDialog = nullptr;
    if (s_pDialog == nullptr)
        s_pDialog = new CMiniColorDialog();
    s_pDialog->OpenFor(title, color, pReceiver, pszSlot, position);
}

QStringList CAssetPaneHost::GetOpenFileNames(QWidget* pParent, const QString& caption, const QString& filter)
{
    // Cancelling gives an empty list, which CImageAssetPane::AddImageFiles turns into no records
    // and no undo step.
    return QFileDialog::getOpenFileNames(pParent, caption, QString(), filter, nullptr,
                                         QFileDialog::DontUseNativeDialog);
}

QString CAssetPaneHost::GetOpenFileName(QWidget* pParent, const QString& caption, const QString& filter,
                                        const QString& startPath)
{
    // Cancelling gives a null string, so callers test isEmpty() before they use the path.
    return QFileDialog::getOpenFileName(pParent, caption, startPath, filter, nullptr, QFileDialog::DontUseNativeDialog);
}

QString CAssetPaneHost::GetSaveFileName(QWidget* pParent, const QString& caption, const QString& filter,
                                        const QString& suggestedName)
{
    return QFileDialog::getSaveFileName(pParent, caption, suggestedName, filter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

// The pointer is borrowed. Null selects the built-in host instead of being stored, which keeps
// g_pHost valid for every forwarder.
void SetAssetPaneHost(CAssetPaneHost* pHost) { g_pHost = pHost != nullptr ? pHost : &g_bareHost; }

std::string AssetBarFolder() { return ApplicationFolder() + "/../app_data/Asset Bars/"; }

QIcon AssetBarIcon(const char* pszFile) { return QIcon(QString::fromStdString(AssetBarFolder() + pszFile)); }

std::string DragCursorFile() { return ApplicationFolder() + "/../app_data/Cursors/dragdrop_true.png"; }

float PaneDisplayScale()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr ? pApp->GetDisplayScale() : 1.0f;
}

QWidget* PaneMainWindow() { return g_pHost->DialogParent(); }

void PaneUndoStep(CAssets* pAssets, const std::string& text)
{
    // Without a library or an application instance the step is dropped silently, and the caller's
    // edit still goes ahead.
    if (pAssets != nullptr && LumSysApp::GetInstance() != nullptr)
        LumSysApp::GetInstance()->AddUndoStep(pAssets, text, false);
}

void PaneRequestUpdate()
{
    if (LumSysApp::GetInstance() != nullptr)
        LumSysApp::GetInstance()->RequestUpdate();
}

void PaneAttachAssetPanes() { g_pHost->AttachAssetPanes(); }

void PaneAttachMaterialSetPane() { g_pHost->AttachMaterialSetPane(); }

void PaneShowAssetInPane(int nKind, int nId, bool bByIndex) { g_pHost->ShowAssetInPane(nKind, nId, bByIndex); }

void PaneEditCutout(int nMaterialId) { g_pHost->EditCutout(nMaterialId); }

void PaneShowColorDialog(const QString& title, const QColor& color, const QPoint& position, QObject* pReceiver,
                         const char* pszSlot)
{
    g_pHost->ShowColorDialog(title, color, position, pReceiver, pszSlot);
}

void PaneShowCurveEditor(const std::vector<LumProperty*>& vProperties, const QPoint& position)
{
    g_pHost->ShowCurveEditor(vProperties, position);
}

QStringList PaneGetOpenFileNames(QWidget* pParent, const QString& caption, const QString& filter)
{
    return g_pHost->GetOpenFileNames(pParent, caption, filter);
}

QString PaneGetOpenFileName(QWidget* pParent, const QString& caption, const QString& filter, const QString& startPath)
{
    return g_pHost->GetOpenFileName(pParent, caption, filter, startPath);
}

QString PaneGetSaveFileName(QWidget* pParent, const QString& caption, const QString& filter,
                            const QString& suggestedName)
{
    return g_pHost->GetSaveFileName(pParent, caption, filter, suggestedName);
}

void PaneSendMouseRelease() { g_pHost->SendMouseRelease(); }

bool PaneHasCutoutEditor() { return g_pHost->HasCutoutEditor(); }

void PaneOpenCutoutEditor(CAssets* pAssets, SMeshAsset* pMesh) { g_pHost->OpenCutoutEditor(pAssets, pMesh); }

void PaneLinkBelowTreeGenerator(CTreeModel* pModel, CGenerator* pGenerator)
{
    g_pHost->LinkBelowTreeGenerator(pModel, pGenerator);
}

// Encodes as UTF-8 explicitly, so the bytes do not depend on the system's locale.
// QString::fromStdString reads UTF-8 too, so a path shown in a pane and read back keeps its
// characters.
std::string PaneText(const QString& text) { return text.toUtf8().toStdString(); }
