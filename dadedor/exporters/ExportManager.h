#pragma once
// CExportManager: runs every mesh export. It turns one tree model and one SExportSettings record
// into a CTreeGeometry, gathers the geometry and its materials, lets the geometry call the
// exporter of the target file and cleans up. It also keeps the progress of the export in
// progress (message, fraction, cancel flag) and offers the helpers that exporters call while
// they write.
//
// One manager per program, made on first use (GetInstance) and never destroyed. Everything runs
// on the GUI thread; the QThread base is never started (run is called directly). Events are
// pumped at most every 250 ms so that a progress display stays responsive. In batch mode nothing
// is shown and nothing modal runs.
//
// Failures: Export returns false when the exporter failed, was cancelled or no exporter serves
// the path; the exporter leaves no file that could pass for a finished export, and no summary
// is shown. A failure that is no cancel prints an alert naming the file and the cause (a message
// box and a console line in the window, an error line on the command line). Nothing throws.
#include <functional>
#include <string>
#include <vector>

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QThread>

#include "dadedor/tree_geometry/UnwrapControls.h"
#include "dadedor/tree_geometry/ExportSettings.h"
#include "dadedor/tree_geometry/ExportedTexture.h"
#include "lumcommon_source/LumTimer.h"

class CNode;
class CTreeGeometry;
class CTreeModel;
struct SExportObject;

// Shows a finished export summary to the user and returns when it was dismissed (the main
// window's summary dialog). GUI thread.
using ExportSummaryPresenter = std::function<void(const std::string& text)>;

// The export progress panel as the driver sees it: the window layer's CExportProgressDialog,
// made by the factory the main window installs. Owned by its Qt parent (the main window).
class CExportProgressPanel
{
public:
    virtual ~CExportProgressPanel() = default;
    // Message "Exporting mesh...", fraction 0, cancel flag cleared.
    virtual void Reset() = 0;
    virtual bool IsCancelled() const = 0;
    virtual void ShowPanel() = 0;
    virtual void ClosePanel() = 0;
    virtual void RepaintPanel() = 0;
    virtual void SetFraction(float fFraction) = 0;
    virtual void SetMessageLine(const std::string& text) = 0;
    // The panel as a Qt object, so that the driver notices when its parent deleted it.
    virtual QObject* PanelObject() = 0;
};
using ExportProgressPanelFactory = std::function<CExportProgressPanel*()>;

class CExportManager : public QThread
{
    Q_OBJECT

public:
    static CExportManager* GetInstance();

    // One complete single-tree export of the model (not owned) to the path. True when the
    // exporter wrote the file; false on a failure or a cancel.
    bool Export(CTreeModel* pModel, const SExportSettings& settings, const QString& path);

    // A game export of several open models (not owned; at least one, names one per model): each
    // is written to folder + "/" + name + extension, all sharing one table of combined
    // materials and one texture atlas named atlasName. A failed or cancelled tree is reported by
    // name and leaves no file; a cancel also stops the trees after it; the trees before it keep
    // their files. True when every tree was written.
    bool GameExport(const std::vector<CTreeModel*>& models, const std::vector<std::string>& names,
                    const SExportSettings& settings, const QString& folder, const QString& extension,
                    const QString& atlasName);

    // Calls the geometry's Export with the path and keeps its result.
    void run() override;

    // True while an export runs (its progress panel, when there is one, is shown meanwhile).
    bool IsExporting() const { return m_bExporting; }
    // Whether the progress panel is shown now (never in batch mode).
    bool IsPanelVisible() const { return m_bDialogVisible; }
    // Makes the progress panel through the factory now and whenever it went away (the main
    // window installs one in interactive mode; empty: no panel).
    void SetProgressPanelFactory(ExportProgressPanelFactory factory);
    // The panel, or null when none was made or its parent deleted it.
    CExportProgressPanel* GetProgressPanel();
    // The geometry of the export in progress; null outside one.
    CTreeGeometry* GetGeometry() const { return m_pGeometry; }

    // Progress: the fraction (clamped to 0..1) and events pumped at most every 250 ms (the first
    // update of an export at once).
    void SetProgress(float fFraction);
    // Current step + 1, then SetProgress(current / total).
    void StepProgress();
    // Pumps events when more than 250 ms passed since the last pumping; the cancel flag.
    bool PollCancel();
    // Total steps of the geometries (null: the geometry of the export in progress): 1, plus per
    // geometry 10 with unwrapped textures, its materials, its export objects and 11 with
    // billboards.
    void CountSteps(const std::vector<CTreeGeometry*>* pGeometries);
    // The message line of the progress display; pumps events at once.
    void SetMessage(const std::string& text);

    // The cancel flag (also set by the panel's Cancel button, seen at the next poll); cleared by
    // every export.
    void Cancel() { m_bCancelled = true; }
    // Message "Exporting mesh...", fraction 0, cancel flag cleared (the start of every export).
    void ResetProgress();
    // Clears a cancel (the manager's and the panel's) and keeps the progress shown.
    void ClearCancel();
    bool IsCancelled() const { return m_bCancelled; }
    const std::string& GetMessage() const { return m_sMessage; }
    float GetFraction() const { return m_fFraction; }
    int GetTotalSteps() const { return m_nTotalSteps; }
    int GetCurrentStep() const { return m_nCurrentStep; }
    // Called at every cancel poll, before the flag is read (the progress display's Cancel
    // button while it has none of its own; tests cancel at a chosen poll). Empty: none.
    void SetPollHook(std::function<void()> hook) { m_fnPollHook = std::move(hook); }
    const std::function<void()>& GetPollHook() const { return m_fnPollHook; }

    // The export summary of finished exports: one block per name i (the file folder + "/" +
    // name + extension, written from geometry i), when the first geometry's settings ask for
    // it. In batch mode the text goes to standard output and nothing modal runs; otherwise the
    // presenter shows it (nothing without one). Sorts each geometry's texture list.
    void ShowSummary(const std::vector<CTreeGeometry*>& geometries, const std::vector<std::string>& names,
                     const QString& folder, const QString& extension);
    // The text ShowSummary shows; empty when the first geometry lacks m_bShowSummary (or there
    // is none). Texture records are listed by material id, pixel count and path.
    static std::string SummaryText(const std::vector<CTreeGeometry*>& geometries, const std::vector<std::string>& names,
                                   const QString& folder, const QString& extension);
    // Appends the block of one export object and, inside it, those of its children.
    // Objects without points or faces are left out, their children listed in their place. The
    // vertices are the points with bPoints (OBJ, FBX and Alembic files hold those), else the
    // export vertices (the raw XML file's).
    static void SummaryLines(const SExportObject& object, std::string& text, int& nIndent, bool bPoints = false);
    // The main window installs the summary dialog here (interactive mode only).
    void SetSummaryPresenter(ExportSummaryPresenter presenter) { m_fnSummaryPresenter = std::move(presenter); }

    // The unwrapped-mesh choices the next exports bake with (a fresh record until set; the
    // main window sets the dialog's after "Export Unwrapped Mesh").
    void SetUnwrapOptions(const SUnwrapOptions& options) { m_UnwrapOptions = options; }
    const SUnwrapOptions& GetUnwrapOptions() const { return m_UnwrapOptions; }

    // Bakes the texture of one node into an image file chosen by the user (the file question
    // goes through the installed chooser; an empty answer bakes nothing). nWidth x nHeight
    // pixels. True when the image was written; failures are printed.
    bool BakeNodeTextureImage(CNode* pNode, float fWidth, float fHeight);
    // Asks for the node bake's image file: (caption, filter, suggested name, selected filter)
    // to the chosen path, empty for none. The main window installs its save dialog.
    using ImageFileChooser = std::function<std::string(const std::string& caption, const std::string& filter,
                                                       const std::string& suggested, const std::string& selected)>;
    void SetImageFileChooser(ImageFileChooser chooser) { m_fnImageFileChooser = std::move(chooser); }

    // The texture files the last export wrote (kept when its geometry is deleted).
    const std::vector<SExportedTexture>& GetLastExportedTextures() const { return m_vecLastTextures; }
    // The point-cache files the last export wrote (kept when its geometry is deleted).
    const std::vector<std::string>& GetLastExportedCacheFiles() const { return m_vecLastCacheFiles; }

public slots:
    // Ends a single-tree export: the geometry is deleted, the timeline frame reset when the export
    // animated it, and an update requested.
    void Done();

private:
    // Export without the guard against allocation failure.
    bool ExportGuarded(CTreeModel* pModel, const SExportSettings& settings, const QString& path);
    CExportManager();
    // The start of every export: pump timer, wait cursor, progress reset (total 1, step 0,
    // fraction 0), no last files, the panel shown unless in batch mode, "Preparing Export".
    void StartExport();
    void PumpEvents();
    // Folds the panel's Cancel button into the cancel flag; the flag.
    bool TakePanelCancel();

    CTreeModel* m_pModel = nullptr;
    CTreeGeometry* m_pGeometry = nullptr;  // owned during an export
    QString m_sPath;
    LumTimer m_PumpTimer;
    LumTimer m_TotalTimer;
    int m_nTotalSteps = 1;
    int m_nCurrentStep = 0;
    bool m_bSeveralTrees = false;
    bool m_bRunResult = false;
    // Progress state of the export in progress.
    std::string m_sMessage = "Exporting mesh...";
    float m_fFraction = 0.0f;
    bool m_bCancelled = false;
    bool m_bDialogVisible = false;
    bool m_bExporting = false;
    ExportProgressPanelFactory m_fnPanelFactory;
    CExportProgressPanel* m_pPanel = nullptr;
    QPointer<QObject> m_pPanelObject;
    std::vector<SExportedTexture> m_vecLastTextures;
    std::vector<std::string> m_vecLastCacheFiles;
    std::function<void()> m_fnPollHook;
    ExportSummaryPresenter m_fnSummaryPresenter;
    SUnwrapOptions m_UnwrapOptions;
    ImageFileChooser m_fnImageFileChooser;
};

// Appends nIndent tabs, the text and a line end to the summary.
void AppendSummaryLine(const std::string& text, std::string& summary, int nIndent);

// Helpers for exporters and texture baking, acting on the one manager.
void StepExportProgress();
bool IsExportCancelled();
void SetExportMessage(const std::string& text);
