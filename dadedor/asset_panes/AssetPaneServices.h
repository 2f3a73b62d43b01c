#pragma once
// What the asset panes ask of the main window, in one place: undo steps, view updates, the
// data folder, the shared colour and curve editors, file dialogs, binding the panes again,
// showing an asset in its pane and linking a new generator. The main window installs a host
// that serves these; without one (the panes in a bare window) the requests that need the
// window do nothing, the colour dialog is one of the panes' own and the file dialogs are Qt's
// own. GUI thread only.
#include <string>
#include <vector>

#include <QtCore/QPoint>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QIcon>

class CAssets;
struct SMeshAsset;
class CGenerator;
class CTreeModel;
class LumProperty;
class QObject;
class QWidget;

// The main window's side of the panes. The defaults are the bare-window answers above.
class CAssetPaneHost
{
public:
    virtual ~CAssetPaneHost() = default;
    virtual void AttachAssetPanes() {}
    virtual void AttachMaterialSetPane() {}
    virtual void ShowAssetInPane(int nKind, int nId, bool bByIndex) {}
    virtual void EditCutout(int nMaterialId) {}
    // The curve editor on the curve properties' own curves, x shown as 0..1.
    virtual void ShowCurveEditor(const std::vector<LumProperty*>& vProperties, const QPoint& position) {}
    virtual void ShowColorDialog(const QString& title, const QColor& color, const QPoint& position,
                                 QObject* pReceiver, const char* pszSlot);
    virtual QStringList GetOpenFileNames(QWidget* pParent, const QString& caption, const QString& filter);
    virtual QString GetOpenFileName(QWidget* pParent, const QString& caption, const QString& filter,
                                    const QString& startPath);
    virtual QString GetSaveFileName(QWidget* pParent, const QString& caption, const QString& filter,
                                    const QString& suggestedName);
    // The parent of the panes' modal dialogs (null: none).
    virtual QWidget* DialogParent() { return nullptr; }
    // The cutout editor on the mesh of the library (opened without blocking); false when the
    // program has none.
    virtual bool HasCutoutEditor() { return false; }
    virtual void OpenCutoutEditor(CAssets* pAssets, SMeshAsset* pMesh) {}
    // Ends a mouse drag that began before a dialog opens.
    virtual void SendMouseRelease() {}
    // Links a new generator of the model below its Tree generator in the generation editor and
    // lays the graph out (nothing without an editor).
    virtual void LinkBelowTreeGenerator(CTreeModel* pModel, CGenerator* pGenerator) {}
};

// Installs the host (null: the bare-window answers). Not owned; the installer removes it
// before it goes.
void SetAssetPaneHost(CAssetPaneHost* pHost);

// "<application folder>/../app_data/Asset Bars/" and an icon file from it.
std::string AssetBarFolder();
QIcon AssetBarIcon(const char* pszFile);
// The drag cursor "<application folder>/../app_data/Cursors/dragdrop_true.png".
std::string DragCursorFile();
float PaneDisplayScale();
QWidget* PaneMainWindow();

// Records one undo step of the library (nothing for a null library).
void PaneUndoStep(CAssets* pAssets, const std::string& text);
void PaneRequestUpdate();
void PaneAttachAssetPanes();
void PaneAttachMaterialSetPane();
void PaneShowAssetInPane(int nKind, int nId, bool bByIndex);
void PaneEditCutout(int nMaterialId);
// The shared colour dialog at the position; colorChanged(QColor) goes to the receiver's slot
// (a SLOT() signature).
void PaneShowColorDialog(const QString& title, const QColor& color, const QPoint& position, QObject* pReceiver,
                         const char* pszSlot);
void PaneShowCurveEditor(const std::vector<LumProperty*>& vProperties, const QPoint& position);
QStringList PaneGetOpenFileNames(QWidget* pParent, const QString& caption, const QString& filter);
QString PaneGetOpenFileName(QWidget* pParent, const QString& caption, const QString& filter,
                            const QString& startPath);
QString PaneGetSaveFileName(QWidget* pParent, const QString& caption, const QString& filter,
                            const QString& suggestedName);
void PaneSendMouseRelease();
bool PaneHasCutoutEditor();
void PaneOpenCutoutEditor(CAssets* pAssets, SMeshAsset* pMesh);
void PaneLinkBelowTreeGenerator(CTreeModel* pModel, CGenerator* pGenerator);
// A path from Qt as the 8-bit text of the library (UTF-8).
std::string PaneText(const QString& text);
