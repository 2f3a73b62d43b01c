#pragma once
// The main window: the one application-services object of the program (LumSysApp). Built by
// main before any model object, it lives until the end of main; its destructor stores the
// window layout and the preferences in the application's settings.
//
// Interactive, it shows the menu row with the help search box, the docks (generation editor
// and property bar on the left, the five asset panes tabbed on the right with the output
// console below them, the hidden timeline) and the tabbed MDI area that holds one sub-window
// per open model. Docks of subsystems that are not part of the program yet are empty docks
// under their object names, so the saved layout, the Window menu and the action states treat
// them like the others.
//
// In batch mode (command-line export) nothing is shown: no form, dock or menu exists, every
// request returns at once and error and warning messages become "<sylvaform error>" and
// "<sylvaform warning>" lines on standard output.
//
// Deferred work: services only set a pending flag and start the single-shot idle or draw
// timer; OnIdle handles every set flag once, in a fixed order, and re-arms only while
// something animates. GUI thread only, except OutputMessage (any thread) and the requests,
// which do nothing when called from an OpenMP worker.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QPointer>
#include <QtWidgets/QMainWindow>

#include "dadedor/shell_interface/AppPreferences.h"
#include "dadedor/shell/MainWindowForm.h"
#include "dadedor/shell_interface/ShellWindow.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/LumTimer.h"

class CAssetMaterialPane;
class CAssetPaneHost;
class CAssetMaterialSetPane;
class CAssetMeshPane;
class COptimalMeshDialog;
struct SMeshAsset;
class CAssets;
class CAssetMaskPane;
class CAssetDisplacementPane;
class CGenerationEditor;
class CMiniColorDialog;
struct CFbxSceneHolder;
class CGenerationEditorDockWidget;
class CMdiAreaWithImage;
class CRenderModeImageDialog;
class CPropertyBar;
class CSplineEditorDialog;
class CTimelineDockWidget;
class LumProperty;
class LumPropertyContainer;
class CTreeDocument;
class CTreeModel;
class CTreeWindow;
class QCloseEvent;
class QCursor;
class QDockWidget;
class QDragEnterEvent;
class QDropEvent;
class QGLFormat;
class QGLWidget;
class QLineEdit;
class QMdiSubWindow;
class QTabBar;
class QShortcut;
class QTimer;
class QUrl;

class MainWindow : public QMainWindow, public LumSysApp, public CShellWindow
{
    Q_OBJECT

public:
    // bInteractive false is batch mode. bOfferStartDialog: show the start dialog at the end of
    // construction when the setting "ShowNewOnStart" allows it (main passes false when a
    // model file was named on the command line).
    MainWindow(bool bInteractive, bool bOfferStartDialog, QWidget* pParent = nullptr);
    // Batch mode when bBatchMode, else interactive without the start dialog.
    explicit MainWindow(bool bBatchMode, QWidget* pParent = nullptr) : MainWindow(!bBatchMode, false, pParent) {}
    // Saves "MainWindow/Geometry" (unless the layout was reset), the size, the maximised
    // state and the preferences (interactive only).
    ~MainWindow() override;

    // ---- the open models ----
    // Shows a model in a new maximised MDI sub-window and gives it the focus: pContent is the
    // sub-window's widget (owned by the sub-window from then on), pView the widget that draws
    // the model (pContent or one of its children; updated by the draw passes; may be null),
    // pDocument the model's document (not owned; it must outlive the sub-window or close it).
    // The sub-window's title is the document's name. The tree window's AddTreeWindow builds
    // its widgets and hands them over here. Null in batch mode.
    QMdiSubWindow* AddTreeSubWindow(QWidget* pContent, QWidget* pView, CTreeDocument* pDocument);
    // The document shown in a sub-window, or null.
    CTreeDocument* DocumentOf(const QMdiSubWindow* pSubWindow) const;
    // The current model, by the one rule of every command: in batch mode the command-line
    // model (SetCurrentDocument); else, with bPreferLoading and a load under way, the model
    // being loaded; else the model of the current sub-window (kept while another program is
    // active, so that a save-and-exit then still saves); null when there is none.
    CTreeDocument* FindCurrentTreeWindow(bool bPreferLoading = false) const;
    // The File menu's export-to-game action ("&Export mesh..." without game exporters).
    QAction* GameExportAction() const { return m_pGameExportAction; }
    // Batch mode: the document of the command-line model (null: none). Not owned; the caller
    // clears it before the document goes.
    void SetCurrentDocument(const CTreeDocument* pDocument) { m_pBatchTreeWindow = const_cast<CTreeDocument*>(pDocument); }
    // The model being loaded into a new sub-window (null when no load is under way).
    void SetLoadingDocument(CTreeDocument* pDocument) { m_pLoadingTreeWindow = pDocument; }
    // Opens a model file in a new tree window shown in a new maximised sub-window (bTemplate:
    // as a new, unnamed model). A failed load leaves no sub-window and takes the path out of
    // the recent-file list; the document's load reports the reason.
    bool LoadModelFile(const std::string& path, bool bTemplate);
    // After an interactive load: points the generation editor at the model, refreshes its
    // child marks and warns when the model holds legacy generators.
    void ReportLegacyGenerators(CTreeDocument* pTree);
    // Names every file the model's assets use that cannot be found: a box in the window, warning
    // lines in batch mode.
    void ReportMissingAssetFiles(CTreeDocument* pTree);
    // Wraps a tree window in a group widget (GL context shared with GetSharedGLWidget), points
    // its m_pGLWidget at the group's GL widget and shows it maximised with the focus. The
    // sub-window owns the tree window from then on. Null in batch mode.
    QMdiSubWindow* AddTreeWindow(CTreeWindow* pWindow);
    // Records a model path as the current file of the active sub-window: the recent-file list
    // (backslashes as '/', most recent first, at most 16), the title and the tab tooltip; an
    // empty path titles the sub-window "New Sylvaform[*]". Nothing in batch mode.
    void SetCurrentFile(const std::string& path);
    // Empties the current document's file name and titles its sub-window as new.
    void ClearCurrentFileName();
    // Saves the current model under its name (a model without one, named as an autosave copy or
    // opened from the installed samples goes through SaveAs); true when a file was written.
    // After a write, removes the model's autosave copies and restarts the autosave countdown.
    bool Save();
    // True when the path names a file of the installed samples folder (beside the program):
    // a save there would write into the installation.
    bool IsInstalledSample(const std::string& path) const;
    // Opens the model named on the command line, after the start offered the copies left by an
    // earlier run: a recovered copy of that model stands for it and it is not opened again.
    void OpenCommandLineModel(const std::string& path);
    // Asks for a name ("Save Sylvaform Model File"; ".vpm" added to a name without extension)
    // and saves there, with the model's asset files when bWithAssets. The old name's autosave
    // copy goes only after the save succeeded. False when cancelled or when the save failed
    // (the document then keeps its name, its modified mark and the recent list).
    bool SaveAs(bool bWithAssets);
    // True when the current tree may close: asks about missing mesh files and offers to save a
    // modified model (Yes saves; a failed or cancelled save refuses).
    bool ConfirmCloseTree();

    // ---- file dialogs of the whole program ----
    // An existing file: the start folder is startHint's folder when it holds one, else the
    // folder last used with the filter ("FilterDirectories/" + filter; by default the samples
    // folder) with startHint as a sub-folder. Qt's own dialog (one path at most) unless the
    // preference m_bAlwaysUseNativeFileDialog asks for the platform's, which gets pOptions (Qt
    // file-dialog flags; may be null). The first path's folder is remembered. Empty: cancelled.
    QString GetOpenFileName(QWidget* pParent, const QString& caption, const QString& filter,
                            const QString& startHint, int* pOptions = nullptr);
    // The same for several files; a start folder that does not exist becomes the samples folder.
    QStringList GetOpenFileNames(QWidget* pParent, const QString& caption, const QString& filter,
                                 const QString& startHint, int* pOptions = nullptr);
    // A file to write: starts at suggested when it names a folder, else in the folder last used
    // with the filter (by default the documents folder) with the suggested name. The chosen
    // filter goes back through pSelectedFilter (in-out, may be null); a name without extension
    // gets the chosen filter's. Empty: cancelled.
    QString GetSaveFileName(QWidget* pParent, const QString& caption, const QString& filter,
                            const QString& suggested, int* pOptions = nullptr, QString* pSelectedFilter = nullptr);

    // ---- autosave ----
    // Offers every autosave copy left by an earlier run that still exists and is not older
    // than its model's file ("Backup File Detected"): Yes opens it, No and Escape keep it for
    // the next start, "No (and delete the file)" deletes it. Called once by the constructor
    // (interactive).
    void OfferBackupRecovery();
    // The autosave copies that may be offered at the next start (setting "LastBackupFile").
    QStringList LiveBackupFiles() const;
    // Where the current tree's next autosave goes: beside its file when that folder is
    // writable, else (and for a model never saved) in the user's data folder. Empty: none.
    std::string AutosaveTargetOf(const CTreeDocument* pDocument);

    // ---- LumSysApp: messages, ids, files ----
    void NewUniqueId(LumGuid& guidOut) override;
    // Interactive: the message goes whole to the output console (one critical section for all
    // threads); an "<alert>" also shows a message box, later, on the GUI thread. Batch: error
    // and alert texts become "<sylvaform error>" lines on standard output, warnings
    // "<sylvaform warning>" lines, the rest is dropped.
    void OutputMessage(const std::string& text) override;
    bool IsBatchMode() override;
    // The light's ambient-occlusion buttons run the Tools menu's commands.
    void RunAmbientOcclusionCommand(bool bCompute) override
    {
        if (bCompute)
            SlotComputeAmbientOcclusion();
        else
            SlotClearAmbientOcclusion();
    }    // The executable's folder as Qt reported it when the window was built, no trailing '/'.
    std::string GetApplicationFolder() override;
    double GetSecondsSinceStart() override;
    // Asset paths against the current model's folder (without a current model: the
    // application folder). A '/' starts an absolute path; "X:" and "//" paths were made on
    // Windows and stay as stored; a leading "*" marks a path to take as it stands. A model
    // without a file yet leaves paths as they are.
    std::string MakeAbsolutePath(const std::string& path) override;
    std::string MakeRelativePath(const std::string& path) override;
    // Copies a file; false when the copy fails or the destination exists (never overwritten).
    bool CopyFile(const std::string& from, const std::string& to) override;
    unsigned char* ResampleImage(int nWidth, int nHeight, int nChannels, const unsigned char* pPixels,
                                 int nNewWidth, int nNewHeight) override;
    // A curve property on a generator (null for any other container), with one list curve of
    // preset shape 1.
    LumProperty* CreateCurveProperty(LumPropertyContainer* pContainer, const std::string& name, bool bSave) override;

    // ---- LumSysApp: the current model's state ----
    bool IsSaving() override;
    bool IsLoading() override;
    bool IsUndoRedo() override;
    bool IsReadingObject() override;
    bool IsAutosaving() override { return m_bAutosaving; }
    void AddUndoStep(LumPropertyContainer* pObject, const std::string& stepText, bool bForce) override;
    void RevertLastChange() override;
    LumDisplaySystem* GetCurrentTreeDocument() override;
    // The current model's tree window (null in batch mode or without one).
    CTreeWindow* CurrentTreeView() const;
    int GetEditMode() override;
    void SetGeneratorEditMode() override;
    void SetNodeEditMode() override;
    // The low byte of the current tree window's draw flags; 0 without one.
    unsigned char GetDrawFlags() override;
    bool AreGuidesHidden() override { return m_bGuidesHidden; }
    void SetGuidesHidden(bool bHidden) override;
    bool IsRenderingOffscreen() override;

    // ---- LumSysApp: requests (flags and timers; nothing in batch mode) ----
    void SceneChanged() override { SceneChanged(false); }
    // bNow: handle the selection change at once instead of in the next idle pass.
    void SceneChanged(bool bNow);
    void SelectAll(bool bSelect) override;
    void RequestPropertyBarRefresh(bool bFull, bool bNow) override;
    void RequestRedraw() override;
    void RequestUpdate() override;
    void RequestGenerationEditorRefresh(unsigned int uiRedrawBits) override { RequestEditorRedraw(uiRedrawBits); }
    void RequestToolBarUpdate() override { RequestToolbarRebuild(); }
    void MarkMeshPaneForUpdate(int nValue) override { RequestMeshPaneRefresh(nValue != 0); }
    void RequestPropertyFilter(const std::string& text) override { SetPropertyFilter(text); }
    void ShowPropertyBar() override;
    void ShowPropertyGroup(const std::string& groupName) override;
    void RebuildUndoMenu() override;
    void StartRecoveryTimer() override;
    void MakeGLContextCurrent() override;
    bool UseGLBufferObjects() override;
    void ReportRenderingFailure(const std::string& reason) override;
    void SetWaitCursor() override;
    void RestoreCursor() override;
    void SetThreadCount() override { SetThreadCount(true); }

    // ---- LumSysApp: preferences and input ----
    float GetSizeIndicator() override { return m_Preferences.m_fSizeIndicator; }
    int GetShadowSampleCount() override;
    bool GetWarnAboutNodeEditLosses() override { return m_Preferences.m_bWarnAboutNodeEditLosses; }
    bool GetHighlightSelectedGeneratorsNodes() override { return m_Preferences.m_bHighlightSelectedGeneratorsNodes; }
    bool GetUseSliders() override { return m_Preferences.m_bUseSliders; }
    void ToggleUseSliders() override;
    float GetDisplayScale() override { return 1.0f + 2.0f * m_Preferences.m_fDisplayScaling; }
    int GetFanVisibility() override { return m_Preferences.m_nFanVisibility; }
    void SetFanVisibility(int nVisibility) override;
    int GetControlScheme() override { return m_Preferences.m_eControlScheme; }
    // Asks "Confirm Node Edit Loss" (count 1 singular, else plural): true at once in batch mode
    // or with the warning preference off; "Always Yes" switches the preference off.
    bool ConfirmNodeEditLoss(unsigned int uiCount) override;
    bool IsInteracting() override;
    bool IsControlDown() override;
    bool IsShiftDown() override;
    bool IsAltDown() override;
    // Kind 0 select, 1 navigate, 2 right button, from the live buttons, the modifiers and the
    // control scheme (scheme 0: Alt + left navigates, unless Shift is held too).
    bool IsMouseButtonDown(int nKind) override;
    // The key-state entry of the upper-cased character; false for characters outside the
    // 128-entry table.
    bool IsKeyDown(char cKey) override;
    bool IsRotateGesture() override;
    bool IsPanGesture() override { return IsPanGesture(false); }
    bool IsZoomGesture() override { return IsZoomGesture(false); }
    // bAnyScheme also accepts the default scheme's combination in the other schemes.
    bool IsPanGesture(bool bAnyScheme);
    bool IsZoomGesture(bool bAnyScheme);

    // ---- main-window services ----
    // Start the single-shot idle or draw timer with the truncated interval unless it runs;
    // nothing in batch mode or while closing; from an OpenMP worker only counted.
    void RequestIdle(float fMilliseconds);
    void RequestIdleDraw(float fMilliseconds);
    // After a compute: the property bar's message pane and the generation editor refresh.
    void RequestPropertyAndEditorRefresh();
    // Or-s uiFlags into the view-update flag and redraws the generation editor.
    void RequestEditorRedraw(unsigned int uiFlags);
    void RequestToolbarRebuild();
    void RequestMeshPaneRefresh(bool bInvalidatePreview);
    void SetPropertyFilter(const std::string& text);
    // The OpenMP thread count: the processor count (at least 1) when bAllow and the
    // multi-threading preference are both on, else 1.
    void SetThreadCount(bool bAllow);
    void StartAutosaveTimer();
    // Points the asset panes at the current model (nothing in batch mode).
    void AttachAssetPanes();
    // Points every asset pane at pModel (may be null).
    void SetAssetPanesModel(CTreeModel* pModel);
    // The same for the material-set pane alone.
    void AttachMaterialSetPane();
    // Every asset pane refills from its library.
    void RefreshAssetPanes();
    // The material pane's previews (nothing in batch mode).
    void RepaintMaterialPreviews() override;
    // The shared colour picker, opened with the title and colour at the global position; its
    // colorChanged(QColor) goes to the receiver's slot (a SLOT() signature). Nothing in batch mode.
    void ShowColorDialog(const QString& title, const QColor& color, const QPoint& position, QObject* pReceiver,
                         const char* pszSlot);
    CAssetMaterialPane* GetMaterialPane() const { return m_pMaterialPane; }
    CAssetMaterialSetPane* GetMaterialSetPane() const { return m_pMaterialSetPane; }
    CAssetMeshPane* GetMeshPane() const { return m_pMeshPane; }
    CAssetMaskPane* GetMaskPane() const { return m_pMaskPane; }
    CAssetDisplacementPane* GetDisplacementPane() const { return m_pDisplacementPane; }
    // A synthetic left-button release to the window, so a drag begun before a dialog ends.
    void SendMouseRelease();
    // The format of every GL widget: multisampling from m_nSamples, depth 24, stencil 8,
    // alpha 8, RGBA, one swap per retrace. No accumulation buffer (Mesa has none).
    QGLFormat GetGLFormat() const;
    // The GL widget whose context every GL widget shares: a hidden 1024 x 1024 widget made
    // once (interactive: at construction; batch: on first request). Owned by the window.
    QGLWidget* GetSharedGLWidget();
    // The first and last frame of the timeline: 0 and the current model's end frame; the
    // outputs stay as they are without a model.
    void GetTimelineRange(int& nFirst, int& nLast) const;
    void SetTimelineFrame(int nFrame);
    void StepTimelineFrame(int nStep);
    // The current tree window's FBX camera scene, or null.
    CFbxSceneHolder* GetFbxCameraScene() const;
    // Set around the image dialogs and by their OK: the draw pass does not re-arm for
    // animation meanwhile.
    void SetRenderInProgress(bool bOn) { m_bRenderInProgress = bOn; }
    bool IsRenderInProgress() const { return m_bRenderInProgress; }
    // The image dialog of a task (0 tree image, 1 material, 2 image sequence), made on first use.
    CRenderModeImageDialog* RenderImagesDialog(int nTask);
    // Opens an address (a web site, or a file of the manual) in the desktop's program for it;
    // when none opens it, the user is told which address failed (nothing in batch mode).
    void OpenUrl(const QString& address);
    // What opens addresses: true when a program took it. Null restores the desktop's opener;
    // tests record the addresses asked for.
    using FnOpenUrl = std::function<bool(const QUrl&)>;
    static void SetUrlOpener(FnOpenUrl fnOpen);
    // The folder of the manual shipped beside the program ("<program folder>/../manual").
    QString ManualFolder() const;
    // The page of a page id: a file address of the shipped manual (ManualPageOfHelpId); without
    // the manual, the documentation server's address (setting "Help/DocumentationServer"),
    // "/dadedor/doku.php?id=" and the id.
    QString HelpPageAddress(const QString& pageId) const;
    void OpenHelpPage(const QString& pageId);
    // The help page of an object's kind and property group.
    void ShowContextHelp(LumPropertyContainer* pObject, const QString& group);
    // Closes the idle pass with a save of the current model and ends the program (exit code
    // 255) when the save worked; a failed save is reported and the program stays.
    void SaveAndExit();
    CPropertyBar* GetPropertyBar() const { return m_pPropertyBar; }
    // The "Generation" dock and its editor (null in batch mode).
    CGenerationEditorDockWidget* GenerationDock() const;
    CGenerationEditor* GetGenerationEditor() const;
    // Lays the generation editor's graph out again (after level, link or visibility changes).
    void RefreshGenerationEditor() override;
    CTimelineDockWidget* GetTimeline() const { return m_pTimeline; }
    CSplineEditorDialog* GetCurveEditor() const { return m_pCurveEditor; }
    // Opens the one curve editor on the curve properties among the given ones (mode 1: their
    // parent-level curves, 2: their own curve; X shown as fXMin..fXMax; nLevel a parent level
    // to select or -1). Nothing in batch mode.
    void ShowCurveEditor(const std::vector<LumProperty*>& vProperties, int nMode, const QPoint& position, float fXMin,
                         float fXMax, int nLevel);
    // The current model's selected objects, in the model's order (empty without a model).
    std::vector<LumPropertyContainer*> CurrentSelectionForPropertyBar() const;
    const SAppPreferences& Preferences() const { return m_Preferences; }
    SAppPreferences& Preferences() { return m_Preferences; }
    const std::string& ProductText() const { return m_strProductText; }

    // ---- for tests ----
    Ui_MainWindow& Form() { return m_ui; }
    CMdiAreaWithImage* MdiArea() const { return m_pMdiArea; }
    QDockWidget* Dock(const char* pszObjectName) const;
    int IdlePassCount() const { return m_nIdlePasses; }
    int DrawPassCount() const { return m_nDrawPasses; }
    int WorkerIdleRequestCount() const { return m_nWorkerIdleRequests; }

public slots:
    void OnIdle();
    void OnIdleDraw();
    void SlotRecoverFromInteractiveDegradation();
    void SlotAutoSave();
    QCursor* GetSizeAllCursor();
    QCursor* GetRotateCursor();
    void SlotChangeTheme(int iForce = 0);
    void UpdateRecentFileMenu();
    // Writes the current model's job for the real-time compiler, runs the compiler (setting
    // "RealTimeCompiler/Program") with progress and cancel, and copies its results beside the
    // model. Always false.
    bool CompileTree();
    // Brings an asset into view in its pane: kind 1 material (or material set), 2 mesh,
    // 3 displacement, 4 mask; bByIndex: id is already the library position (checked).
    void ShowAssetInPane(int nKind, int nId, bool bByIndex);
    void BrowseSamples();
    void SlotNewFromSketch();

    // Menu commands.
    void fileNew();
    void fileOpen();
    void SlotClose();
    void SlotCloseTab(int nIndex);
    void SlotSave();
    void SlotSaveIncremental();
    void SlotSaveAs();
    void SlotSaveAsWithAssets();
    void SlotRecentFile();
    void ImportMaterialAsset();
    // The File menu's mesh import: the mesh pane's add, with the mesh wizard after a single file.
    void ImportMeshAsset();
    // The property rows' add-mesh request: the mesh pane's add without the wizard.
    void AddMeshAsset();
    // The cutout editor on the mesh pane's current mesh for the material (-1: none).
    void EditCutout(int nMaterialId);
    // The cutout editor on one mesh of a library: one dialog ("CutoutEditor"), made on first use.
    void OpenCutoutEditor(CAssets* pAssets, SMeshAsset* pMesh);
    // Detaches the cutout editor when it edits a mesh of the library (null: whatever it edits).
    void DetachCutoutEditor(const CAssets* pAssets);
    void SlotImportCamera();
    void SlotExport(bool bSelected = false);
    void SlotExportSelected();
    void SlotExportViz();
    void SlotGameExport();
    void SlotRenderPhoto();
    void SlotScreenshot();
    void SlotExportMaterial();
    void SlotImageSequence();
    void SlotUndo();
    void SlotRedo();
    void UndoSelection();
    void RedoSelection();
    void slotPreferences(int iPage = 0);
    void SlotGenerateCollsionPrimitives();
    void SlotComputeAmbientOcclusion();
    void SlotClearAmbientOcclusion();
    void CreateCollectionFromSelection();
    void SlotArbitrarySceneScale();
    void SlotSceneUnitConversion();
    void SlotWindWizard();
    void SlotGrowthWizard();
    // The generation editor's simplification tool on the selected generator (Tools menu).
    void SlotSimplify();
    // The accepted wizard's work on a tree: batched leaves become leaf meshes, growth is
    // switched on and the style applied, as one "growth wizard" undo step.
    void ApplyGrowthWizard(CTreeWindow& window, bool bReveal);
    void SlotRemoveUnusedAssets();
    void SlotResetLightmapScalars();
    void SlotShowWindowProperties();
    void Cascade();
    void Tile();
    void ToggleFullscreen();
    void ResetLayout();
    // Shows the window in full-screen mode 0 (normal), 1 or 2 (without bars). Esc and F11 work
    // in full screen only, and return to normal.
    void SetFullScreenMode(int nMode);
    void Help();
    void SearchHelp();
    void SlotVideoTutorials();
    void CheckForUpdates(bool bAuto = false);
    void SlotAbout();
    void SlotShopForTrees();
    void SlotUE4Issues();
    void SlotUE4ModelingIssues();
    void SlotTwitter();
    void SlotYouTube();
    void SlotFacebook();
    void SlotWebSite();

    // Window and dock plumbing.
    void WindowActivated(QMdiSubWindow* pSubWindow);
    void DockingBarsChanged(bool bVisible);
    void SlotRearrangeTab(int nFrom, int nTo);
    void SlotToggleVisibilityAndRaise();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    bool event(QEvent* pEvent) override;
    // A change of the window's size fits the docks to it (after the layout has run).
    void resizeEvent(QResizeEvent* pEvent) override;
    // The undo and redo shortcuts in the window and in the curve editor, whatever widget has the
    // focus: a number or text box does not keep them for its own text undo, and a press the
    // action did not take (nothing to undo) runs it or says why not in the console. True when
    // the event was handled here.
    bool RouteUndoKey(QObject* pWatched, QKeyEvent* pEvent);
    // Asks about every modified tree, in turn; a refusal keeps the window (and the trees not
    // closed yet) open.
    void closeEvent(QCloseEvent* pEvent) override;
    // Model files dropped on the window open in drop order.
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    void BuildWindow(bool bOfferStartDialog);
    // Makes the window the host of the asset panes' requests (MainWindowServices.cpp).
    void InstallAssetPaneHost();
    void CreateActions();
    void ConnectDockAction(const char* pszAction, QDockWidget* pDock);
    void CreateSharedGLWidget();
    // The GPU line of the start-up report.
    std::string DescribeGL();
    // Scales the tree window's model and view by dFactor as one undo step (nothing for 1).
    void ScaleCurrentScene(CTreeWindow& window, double dFactor, const char* pszUndoText);
    // The tab-bar step of the idle pass: re-tabifies the docks in the order of the moved bar.
    void RetabifyDocks();
    void HandleSelectionChange();
    // The idle pass's part of the generation editor (MainWindowGenerationEditor.cpp): its
    // animation step (true while it moves), then with bRedraw its view repainted, and its
    // tool bar brought up to date.
    bool AnimateGenerationEditor();
    void IdleGenerationEditor(bool bRedraw);
    // The active tree window changed: the editor shows its model.
    void ShowModelInGenerationEditor(CTreeDocument* pTree);
    // The model's objects, its light, wind object and axis, and the window itself.
    static void DeselectEverything(CTreeDocument& tree);
    void HandleSaveAndExit();
    QString SettingText(const char* pszKey, const char* pszDefault) const;
    // The base folder of path conversions, '/' at its end; empty for a model without a file.
    std::string PathBaseFolder() const;
    // Shows a new tree window in a new sub-window titled as a new model.
    bool ShowNewTreeWindow(std::unique_ptr<CTreeWindow> pWindow);
    // Asks for model files (fileOpen, BrowseSamples) and opens each.
    void OpenModelFiles(const QString& startHint);
    bool SaveDocument(CTreeDocument* pDocument);
    bool SaveDocumentAs(CTreeDocument* pDocument, bool bWithAssets);
    bool ConfirmCloseDocument(CTreeDocument* pDocument);
    // Runs a file dialog; bOpen with bSeveral for several files. The chosen filter goes back
    // through pSelectedFilter.
    QStringList RunFileDialog(QWidget* pParent, const QString& caption, const QString& start, const QString& filter,
                              bool bOpen, bool bSeveral, bool bNative, int* pOptions, QString* pSelectedFilter);
    // The autosave copies of a document: the one named after its file and the one it was
    // last written to; deleted from disk and from the offer list.
    void DeleteAutosaveCopies(const CTreeDocument* pDocument, const std::string& fileName);
    void RememberBackupFile(const QString& path, bool bLive);
    // The model file an autosave copy was written for ("" for a model never saved): as
    // remembered when the copy was written, else the copy's own folder and name without "~"
    // with ".vpm" (a copy beside its model).
    std::string OriginalOfBackup(const std::string& copy) const;
    // A model read from an autosave copy takes its original's name, counts as modified and
    // keeps the copy as its own until it is saved under a new name or closed.
    void AdoptRecoveredCopy(CTreeDocument* pDocument, const std::string& copy);
    // Every holder of the document, its model or their objects (the generation editor, the
    // asset panes, the image dialogs, the cutout editor, the property bar, the window's own
    // pointers) lets go of them: called before the document goes.
    void ReleaseDocument(CTreeDocument* pDocument);
    // Deletes a sub-window that shows a model and its tree window; the generation editor and
    // the panes then follow the sub-window that is current.
    void CloseTreeSubWindow(QMdiSubWindow* pSubWindow);
    // With the shared GL context current, deletes every cached texture (the last tree closed).
    void ReleaseSharedTextures();
    QMdiSubWindow* SubWindowOf(const CTreeDocument* pDocument) const;
    // SetCurrentFile for the sub-window of a given model (null: only the recent list).
    void SetCurrentFileOf(QMdiSubWindow* pSubWindow, const std::string& path);

    Ui_MainWindow m_ui;
    std::string m_strAppFolder;
    QTimer* m_pIdleTimer = nullptr;
    QTimer* m_pDrawTimer = nullptr;
    QTimer* m_pAutosaveTimer = nullptr;
    QTimer* m_pRecoveryTimer = nullptr;
    bool m_bSceneChanged = false;
    bool m_bRedrawPending = false;
    SAppPreferences m_Preferences;
    bool m_bUpdatePending = false;
    bool m_bEditorRedrawPending = false;
    LumTimer m_StartTimer;
    bool m_bPropertyBarRefreshPending = false;
    bool m_bMessagePaneRefreshPending = false;
    bool m_bFullPropertyRefresh = false;
    bool m_bToolbarRebuildPending = false;
    CTreeDocument* m_pLastActiveTreeWindow = nullptr;
    bool m_bLayoutReset = false;
    bool m_bAutosaving = false;
    int m_nFullScreenMode = 0;
    std::vector<QShortcut*> m_vFullScreenExits;  // Esc and F11, owned by the window
    bool m_bInModalDialog = false;
    QPointer<QTabBar> m_pRearrangedTabBar;
    bool m_bMeshPaneRefreshPending = false;
    bool m_bMeshPaneRefreshArg = false;
    QCursor* m_pSizeAllCursor = nullptr;
    QCursor* m_pRotateCursor = nullptr;
    QLineEdit* m_pwSearchHelp = nullptr;
    QAction* m_pGameExportAction = nullptr;
    CTreeDocument* m_pLoadingTreeWindow = nullptr;
    CTreeDocument* m_pBatchTreeWindow = nullptr;
    // Batch mode: the tree window of the last load (no sub-window owns it there).
    std::unique_ptr<CTreeWindow> m_pOwnedBatchWindow;
    bool m_bRepaintPending = false;
    CAssetMeshPane* m_pMeshPane = nullptr;
    COptimalMeshDialog* m_pCutoutEditor = nullptr;  // owned by the window (Qt parent)
    const CAssets* m_pCutoutAssets = nullptr;       // the library it edits
    CAssetMaterialPane* m_pMaterialPane = nullptr;
    CAssetMaterialSetPane* m_pMaterialSetPane = nullptr;
    CMiniColorDialog* m_pColorDialog = nullptr;
    // What the asset panes ask of the window (installed while the window is interactive).
    std::unique_ptr<CAssetPaneHost> m_pPaneHost;
    CAssetMaskPane* m_pMaskPane = nullptr;
    CAssetDisplacementPane* m_pDisplacementPane = nullptr;
    bool m_bAttachPanesPending = false;
    CTimelineDockWidget* m_pTimeline = nullptr;
    // Dock layout: the widths the side columns take when the window has room for them (the
    // user's own, once a separator was dragged); a narrower window shares its width out so that
    // the view keeps the larger part, and the columns come back when it grows again.
    void FitDocksToWindow();
    void RememberDockWidths();
    void RequestDockFit();
    int m_nLeftDockWidth = 360;
    int m_nRightDockWidth = 340;
    int m_nLeftDockFitted = -1;  // the widths the last fit gave, -1 before it
    int m_nRightDockFitted = -1;
    bool m_bDockFitPending = false;
    CSplineEditorDialog* m_pCurveEditor = nullptr;
    CPropertyBar* m_pPropertyBar = nullptr;
    std::string m_strPendingFilter;
    bool m_bClosing = false;
    std::string m_strProductText;
    std::string m_strEditionText;
    bool m_abKeyDown[128] = {};
    bool m_bRenderingFailed = false;
    bool m_bGuidesHidden = false;
    bool m_bBatchMode;
    bool m_bConstructing = true;
    bool m_bSaveAndExitPending = false;
    bool m_bRenderInProgress = false;
    CRenderModeImageDialog* m_apRenderDialogs[3] = {nullptr, nullptr, nullptr};
    // Opens the image dialog of the task on the current tree window.
    void RunRenderImagesDialog(int nTask);

    CMdiAreaWithImage* m_pMdiArea = nullptr;
    QGLWidget* m_pSharedGLWidget = nullptr;
    std::string m_strGLDescription;
    // The document of each sub-window that shows a model, and the widget that draws it.
    struct SOpenTree
    {
        CTreeDocument* m_pDocument;
        QPointer<QWidget> m_pView;
    };
    std::map<const QMdiSubWindow*, SOpenTree> m_mapOpenTrees;
    // The autosave copy last written for each open model (beside it or in the data folder).
    std::map<const CTreeDocument*, std::string> m_mapAutosaveCopies;
    bool m_bCompiling = false;
    int m_nIdlePasses = 0;
    int m_nDrawPasses = 0;
    // The current view or the timeline animated in the last idle pass.
    bool m_bViewAnimating = false;
    std::atomic<int> m_nWorkerIdleRequests{0};
};
