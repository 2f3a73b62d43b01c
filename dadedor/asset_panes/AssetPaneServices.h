#pragma once
// What the asset panes ask of the main window, in one place: undo steps, view updates, the
// data folder, the shared colour and curve editors, file dialogs, binding the panes again and
// showing an asset in its pane. The main window answers when it is the application object;
// otherwise (the panes in a bare window) a host that a caller installs answers, else the
// requests that need the window do nothing and the file dialogs are Qt's own. GUI thread only.
#include <string>
#include <vector>

#include <QtCore/QPoint>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QIcon>

class CAssets;
class LumProperty;
class QObject;
class QWidget;

// The requests that only a main window can serve. Tests install one to see them.
class CAssetPaneHost
{
public:
    virtual ~CAssetPaneHost() = default;
    virtual void AttachAssetPanes() {}
    virtual void AttachMaterialSetPane() {}
    virtual void ShowAssetInPane(int nKind, int nId, bool bByIndex) {}
    virtual void EditCutout(int nMaterialId) {}
    virtual void ShowCurveEditor(const std::vector<LumProperty*>& vProperties, const QPoint& position) {}
};

// Installs the host that answers when the application object is not the main window (null:
// none). Not owned.
void SetAssetPaneHost(CAssetPaneHost* pHost);

// "<application folder>/../app_data/Asset Bars/" and an icon or pixmap file from it.
std::string AssetBarFolder();
QIcon AssetBarIcon(const char* pszFile);
// The drag cursor "<application folder>/../app_data/Cursors/dragdrop_true.png".
std::string DragCursorFile();
float PaneDisplayScale();
// The main window as a parent of dialogs (null without one).
QWidget* PaneMainWindow();

// Records one undo step of the library (nothing for a null library).
void PaneUndoStep(CAssets* pAssets, const std::string& text);
void PaneRequestUpdate();
void PaneAttachAssetPanes();
void PaneAttachMaterialSetPane();
void PaneShowAssetInPane(int nKind, int nId, bool bByIndex);
void PaneEditCutout(int nMaterialId);
// The shared colour dialog at the position; colorChanged(QColor) goes to the receiver's slot
// (a SLOT() signature). Without a main window, a colour dialog of the panes' own.
void PaneShowColorDialog(const QString& title, const QColor& color, const QPoint& position, QObject* pReceiver,
                         const char* pszSlot);
// The curve editor on the curve properties' own curves, x shown as 0..1.
void PaneShowCurveEditor(const std::vector<LumProperty*>& vProperties, const QPoint& position);
// File dialogs: the main window's, else Qt's own (never the platform's).
QStringList PaneGetOpenFileNames(QWidget* pParent, const QString& caption, const QString& filter);
QString PaneGetOpenFileName(QWidget* pParent, const QString& caption, const QString& filter,
                            const QString& startPath);
// A path from Qt as the 8-bit text of the library (UTF-8).
std::string PaneText(const QString& text);
