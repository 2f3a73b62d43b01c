#pragma once
// CShellWindow: what the window's parts (tree window, property rows, dialogs, render tools,
// generation editor) ask of the program's main window, which implements it (shell/MainWindow.h).
// They find it as the application object (dynamic_cast of LumSysApp::GetInstance()) or among a
// widget's ancestors; null in a program without the main window (the tests' own hosts).
// GUI thread only. The members are the main window's own; shell/MainWindow.h says what each does.
#include <string>
#include <vector>

#include <QtCore/QString>
#include <QtCore/QStringList>

class CGenerationEditor;
class CTreeDocument;
class LumProperty;
class LumPropertyContainer;
class QAction;
class QCursor;
class QGLFormat;
class QGLWidget;
class QPoint;
class QWidget;
struct SAppPreferences;

class CShellWindow
{
public:
    // The application's own answers (LumSysApp), as the main window gives them.
    virtual bool IsBatchMode() = 0;
    virtual void SceneChanged() = 0;
    virtual void SelectAll(bool bSelect) = 0;
    virtual void ShowPropertyBar() = 0;
    virtual void RequestPropertyBarRefresh(bool bFull, bool bNow) = 0;

    // The current model and GL context.
    virtual CTreeDocument* FindCurrentTreeWindow(bool bPreferLoading = false) const = 0;
    virtual QGLFormat GetGLFormat() const = 0;
    virtual QGLWidget* GetSharedGLWidget() = 0;
    virtual QCursor* GetSizeAllCursor() = 0;
    virtual QCursor* GetRotateCursor() = 0;
    virtual const SAppPreferences& Preferences() const = 0;
    virtual CGenerationEditor* GetGenerationEditor() const = 0;
    virtual QAction* GameExportAction() const = 0;

    // The timeline and renders.
    virtual void GetTimelineRange(int& nFirst, int& nLast) const = 0;
    virtual void SetTimelineFrame(int nFrame) = 0;
    virtual void SetRenderInProgress(bool bOn) = 0;

    // File dialogs and files.
    virtual QString GetOpenFileName(QWidget* pParent, const QString& caption, const QString& filter,
                                    const QString& startHint, int* pOptions = nullptr) = 0;
    virtual QStringList GetOpenFileNames(QWidget* pParent, const QString& caption, const QString& filter,
                                         const QString& startHint, int* pOptions = nullptr) = 0;
    virtual QString GetSaveFileName(QWidget* pParent, const QString& caption, const QString& filter,
                                    const QString& suggested, int* pOptions = nullptr,
                                    QString* pSelectedFilter = nullptr) = 0;
    virtual bool LoadModelFile(const std::string& path, bool bTemplate) = 0;
    virtual void ClearCurrentFileName() = 0;
    virtual void UpdateRecentFileMenu() = 0;

    // Panes, editors and commands.
    virtual void ShowCurveEditor(const std::vector<LumProperty*>& vProperties, int nMode, const QPoint& position,
                                 float fXMin, float fXMax, int nLevel) = 0;
    virtual void ShowContextHelp(LumPropertyContainer* pObject, const QString& group) = 0;
    virtual void ShowAssetInPane(int nKind, int nId, bool bByIndex) = 0;
    virtual void AttachAssetPanes() = 0;
    virtual void ImportMaterialAsset() = 0;
    virtual void AddMeshAsset() = 0;
    virtual void fileNew() = 0;
    virtual void fileOpen() = 0;
    virtual void BrowseSamples() = 0;
    virtual void slotPreferences(int iPage = 0) = 0;
    virtual void SlotComputeAmbientOcclusion() = 0;
    virtual void SlotGrowthWizard() = 0;
    virtual void Help() = 0;
    virtual void SlotVideoTutorials() = 0;
    virtual void SlotShopForTrees() = 0;
    virtual void SlotWebSite() = 0;

protected:
    ~CShellWindow() = default;
};
