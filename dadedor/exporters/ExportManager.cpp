/*
 * Drives a single-tree export from request to finished file on one thread, and keeps the progress
 * and cancel state that exporters use through three free functions. Export checks the scale and
 * catches allocation failure; ExportGuarded then gathers geometry, collects materials, bakes if
 * asked, writes through run into a save group, and commits or discards that group. The geometry
 * under m_pGeometry lives from StartExport until Done deletes it, so whatever needs it, such as
 * the summary, has to come before Done. Progress calls pump Qt events while the export is under
 * way, which is how a click on Cancel gets through.
 */
#include "dadedor/exporters/ExportManager.h"

#include <new>

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumSaveFile.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
// Compared with the time since m_PumpTimer was last started, in SetProgress and in PollCancel;
// exactly 250 ms does not yet pump.
constexpr float kPumpIntervalMs = 250.0f;
}  // namespace

CExportManager* CExportManager::GetInstance()
{
    static CExportManager* s_pManager = new CExportManager;
    return s_pManager;
}

CExportManager::CExportManager() : QThread(nullptr)
{
    connect(this, &QThread::finished, this, &CExportManager::Done);
}

// Handlers of queued events run inside this call, so the manager's members must be consistent
// before it is made. Without an application object there is no event loop to serve and the call
// does nothing.
void CExportManager::PumpEvents()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents();
}

// The scale test is written as "not above 0" so that a NaN is refused along with 0 and negative
// values. It comes before StartExport, so a refusal has no panel, cursor or flag to undo.
bool CExportManager::Export(CTreeModel* pModel, const SExportSettings& settings, const QString& path)
{
    // A scale of 0 or below would put every vertex at the origin or turn the tree inside out.
    if (!(settings.m_fTransformScale > 0.0f))
    {
        LumSysApp::PrintMessage("<alert>The export scale (TransformScale) must be above 0, not %s; nothing was "
                                "exported to [%s].\n",
                                LumPrintG(static_cast<double>(settings.m_fTransformScale)).c_str(),
                                path.toStdString().c_str());
        return false;
    }
    // Allocation failure ends the export with a message; the exporter's unfinished file is
    // discarded by its save file, so the user's files stay as they were.
    try
    {
        return ExportGuarded(pModel, settings, path);
    }
    catch (const std::bad_alloc&)
    {
        // The exception left ExportGuarded before its own clean-up, so the state StartExport set
        // up is taken back here: geometry, panel, flags and wait cursor. Without this IsExporting
        // would stay true after the failure.
        m_vecLastTextures.clear();
        m_vecLastCacheFiles.clear();
        delete m_pGeometry;
        m_pGeometry = nullptr;
        if (CExportProgressPanel* pPanel = GetProgressPanel())
            pPanel->ClosePanel();
        m_bDialogVisible = false;
        m_bExporting = false;
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->RestoreCursor();
        LumSysApp::PrintMessage("<error> Out of memory while exporting [%s]; the export stopped and no file was "
                                "written.\n",
                                path.toStdString().c_str());
        return false;
    }
}

// Common start of Export and GameExport. ResetProgress has to run before SetProgress(0): it drops
// a cancel left from the export before and sets the fraction to 0, which makes SetProgress treat
// the update as the first one and pump at once.
void CExportManager::StartExport()
{
    m_PumpTimer.Start();
    m_bExporting = true;
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp != nullptr)
        pApp->SetWaitCursor();

    // The panel is never shown in batch mode; there is none without the main window.
    ResetProgress();
    m_bDialogVisible = false;
    m_nTotalSteps = 1;
    m_nCurrentStep = 0;
    m_vecLastTextures.clear();
    m_vecLastCacheFiles.clear();
    CExportProgressPanel* pPanel = GetProgressPanel();
    if (pPanel != nullptr && pApp != nullptr && !pApp->IsBatchMode())
    {
        pPanel->ShowPanel();
        // Set before the first SetProgress, which repaints the panel only while this flag is true.
        m_bDialogVisible = true;
    }
    SetProgress(0.0f);
    SetMessage("Preparing Export");
    PumpEvents();
}

// Every way out has to close the panel, delete the geometry and clear m_bExporting. The failed
// bake and the normal end do so through Done; an allocation failure is handled by Export.
bool CExportManager::ExportGuarded(CTreeModel* pModel, const SExportSettings& settings, const QString& path)
{
    StartExport();

    delete m_pGeometry;
    m_pModel = pModel;
    m_pGeometry = new CTreeGeometry(pModel, settings);
    m_sPath = path;
    m_TotalTimer.Start();

    // Animated growth is exported from the fully grown tree: the last frame, computed anew.
    if (pModel != nullptr && settings.m_bAnimationGrowth && pModel->m_sTimelineData.m_bGrowth)
    {
        const STimelineSettings timeline = pModel->m_sTimelineData;
        // The frame is set before the root is invalidated and computed, so the gathering below
        // reads the tree of the end frame. It takes both the export setting and a timeline that
        // has growth; otherwise the model is exported at the frame it stands at.
        pModel->SetCurrentFrame(timeline.m_uiEndFrame);
        if (CNode* pRoot = pModel->GetRootNode())
            pRoot->Invalidate();
        pModel->Compute();
        pModel->OnIdleStep(true);
    }

    // The collision solve runs here, on the exporting thread, so that every export (the
    // command line's too) shows its result.
    if (pModel != nullptr && pModel->IsCollisionSolvePending())
        pModel->SolveCollisionNow();
    // A null model is not refused: the geometry then stays without gathered nodes and the exporter
    // still runs.
    if (pModel != nullptr)
        pModel->GatherExportGeometry(*m_pGeometry);
    // Null because there is no combined material table as in GameExport. It follows the gathering
    // and precedes CountSteps, which adds up materials and objects.
    m_pGeometry->CollectMaterials(nullptr);

    if (settings.m_bTextureUnwrapUVs)
    {
        CountSteps(nullptr);
        SetMessage(settings.m_bGameExport ? "Generating Atlases" : "Unwrapping");
        PumpEvents();
        // An export that does not bake writes nothing: unbaked coordinates never pass for baked.
        if (settings.m_eLodMode != 3)
        {
            m_pGeometry->m_UnwrapOptions = m_UnwrapOptions;
            if (!m_pGeometry->BakeTextures(path.toStdString(), nullptr))
            {
                if (!m_pGeometry->m_sBakeError.empty())
                    LumSysApp::PrintMessage("<error> The textures of the export to [%s] could not be baked: %s; "
                                            "nothing was exported.\n",
                                            path.toStdString().c_str(), m_pGeometry->m_sBakeError.c_str());
                Done();
                m_bExporting = false;
                return false;
            }
            // Counted again from the geometry as the bake left it; the steps already made stay in
            // m_nCurrentStep.
            CountSteps(nullptr);
        }
    }

    SetMessage("Preparing Export");
    PumpEvents();
    // Every file of the export is put in place together once all are complete; a failed or
    // cancelled export leaves the files of an earlier one as they were.
    LumSaveFileGroup files;
    // The group is a local, so the geometry may point to it only while run writes; the pointer is
    // cleared right after.
    m_pGeometry->m_pSaveGroup = &files;
    m_bRunResult = false;
    // Called directly as a plain function, so it has finished, and m_bRunResult is set, when the
    // next line runs.
    run();
    m_pGeometry->m_pSaveGroup = nullptr;
    // A cancel that arrived while the exporter wrote counts as a failure, whatever it answered.
    bool bSucceeded = m_bRunResult && !TakePanelCancel();
    if (bSucceeded)
        bSucceeded = files.CommitAll();
    else
        files.DiscardAll();
    // A failure other than a cancel is said in a message box as well: the user asked for a file
    // and must learn that it was not written, and why.
    if (!bSucceeded && !TakePanelCancel())
        LumSysApp::PrintMessage("<alert>The export to [%s] failed: %s.\n", path.toStdString().c_str(),
                                files.GetError().empty() ? "the exporter could not write the file (see the console)"
                                                         : files.GetError().c_str());
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RestoreCursor();

    if (bSucceeded)
    {
        // The path is split so that folder, name and extension join to the same file again:
        // "oak.v2.fbx" gives the name "oak.v2" and the extension ".fbx".
        const QFileInfo target(path);
        ShowSummary({m_pGeometry}, {target.completeBaseName().toStdString()}, target.absolutePath(),
                    "." + target.suffix());
    }
    // After the summary, which still reads the geometry that Done deletes.
    Done();
    m_bExporting = false;
    return bSucceeded;
}

// Works on a geometry of its own and leaves m_pGeometry and m_bExporting alone, so IsExporting
// does not report a node bake. The file is asked for before the wait cursor is set, and an empty
// answer ends the call with nothing to undo.
bool CExportManager::BakeNodeTextureImage(CNode* pNode, float fWidth, float fHeight)
{
    if (pNode == nullptr)
        return false;
    CGenerator* pGenerator = pNode->GetGenerator();
    const std::string suggested = (pGenerator != nullptr ? pGenerator->GetName() : std::string("texture")) + ".png";
    const std::string path =
        m_fnImageFileChooser
            ? m_fnImageFileChooser("Save Image",
                                   "Bitmap (*.bmp);;JPEG (*.jpg *.jpeg);;Portable Network Graphics (*.png);;Targa "
                                   "(*.tga);;TIFF (*.tif *.tiff);;",
                                   suggested, "Portable Network Graphics (*.png)")
            : std::string();
    if (path.empty())
        return false;
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp != nullptr)
        pApp->SetWaitCursor();
    CTreeModel* pModel = pGenerator != nullptr ? pGenerator->m_pModel : nullptr;

    SExportSettings settings;
    settings.m_bInclude3dGeometry = true;
    settings.m_bIncludeBranchSeamBlending = true;
    settings.m_eGrouping = 0;
    settings.m_nGroupHierarchyLevel = 0;
    settings.m_bTextureUnwrapUVs = true;
    const size_t dot = path.rfind('.');
    // The text after the last dot, in capitals: "wood.v2.tga" gives "TGA", which selects 5. A path
    // without a dot gives an empty text that matches no entry, and the format then keeps the
    // default of SExportSettings, as it does for an unknown extension.
    const QString extension = QString::fromStdString(dot == std::string::npos ? std::string() : path.substr(dot + 1)).toUpper();
    const std::pair<const char*, int> formats[] = {{"BMP", 0}, {"JPG", 3}, {"JPEG", 3}, {"PNG", 4},
                                                   {"TGA", 5}, {"TIF", 6}, {"TIFF", 6}};
    for (const auto& format : formats)
        if (extension == QLatin1String(format.first))
            settings.m_nTextureSaveFormat = format.second;
    // Drops a cancel left from an earlier export, which would otherwise still be set during this
    // bake.
    ResetProgress();

    bool bBaked = false;
    {
        CTreeGeometry geometry(pModel, settings);
        geometry.m_bNodeBake = true;
        geometry.m_nNodeBakeWidth = fWidth;
        geometry.m_nNodeBakeHeight = fHeight;
        // The one node is added directly, without the walk over children that GatherExportGeometry
        // makes.
        pNode->AddToExportGeometry(geometry);
        geometry.CollectMaterials(nullptr);
        bBaked = geometry.BakeTextures(path, nullptr);
        if (!bBaked && !geometry.m_sBakeError.empty())
            LumSysApp::PrintMessage("<error> The texture image [%s] could not be baked: %s.\n", path.c_str(),
                                    geometry.m_sBakeError.c_str());
        // The image is the user's file: it stays when the geometry goes.
        if (bBaked)
            geometry.m_vecTempFiles.clear();
    }
    if (pApp != nullptr)
    {
        pApp->RestoreCursor();
        pApp->RequestUpdate();
    }
    return bBaked;
}

// Leaves the step counters alone; StartExport sets those.
void CExportManager::ResetProgress()
{
    m_sMessage = "Exporting mesh...";
    m_fFraction = 0.0f;
    m_bCancelled = false;
    if (CExportProgressPanel* pPanel = GetProgressPanel())
        pPanel->Reset();
}

// The panel's Reset also wipes its message and fraction, so both are put back from the manager's
// copies.
void CExportManager::ClearCancel()
{
    m_bCancelled = false;
    if (CExportProgressPanel* pPanel = GetProgressPanel())
    {
        pPanel->Reset();
        pPanel->SetMessageLine(m_sMessage);
        pPanel->SetFraction(m_fFraction);
    }
}

void CExportManager::SetProgressPanelFactory(ExportProgressPanelFactory factory)
{
    // The panel before belongs to its Qt parent, which deletes it.
    m_pPanel = factory ? factory() : nullptr;
    m_pPanelObject = m_pPanel != nullptr ? m_pPanel->PanelObject() : nullptr;
}

// The QPointer turns null when the panel's parent deletes it, and the raw pointer is dropped with
// it. Fetch the panel anew after anything that pumps events instead of keeping an earlier result.
CExportProgressPanel* CExportManager::GetProgressPanel()
{
    if (m_pPanelObject == nullptr)
        m_pPanel = nullptr;
    return m_pPanel;
}

// The flag only ever goes from false to true here; ResetProgress and ClearCancel are what clear
// it. Asking several times in one export therefore gives the same answer once a cancel was seen.
bool CExportManager::TakePanelCancel()
{
    if (CExportProgressPanel* pPanel = GetProgressPanel())
        m_bCancelled = m_bCancelled || pPanel->IsCancelled();
    return m_bCancelled;
}

// Without a geometry m_bRunResult is left as it was, which is why callers set it to false first.
void CExportManager::run()
{
    if (m_pGeometry != nullptr)
        m_bRunResult = m_pGeometry->Export(m_sPath.toStdString());
}

void CExportManager::Done()
{
    if (CExportProgressPanel* pPanel = GetProgressPanel())
        pPanel->ClosePanel();
    m_bDialogVisible = false;
    m_TotalTimer.Stop();
    if (m_pGeometry != nullptr)
    {
        // Copied before the geometry goes, so that the GetLast... methods can answer after the
        // export.
        m_vecLastTextures = m_pGeometry->m_vecExportedTextures;
        m_vecLastCacheFiles = m_pGeometry->m_vecExportedCacheFiles;
    }
    delete m_pGeometry;
    m_pGeometry = nullptr;
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->RestoreCursor();
        pApp->RequestUpdate();
    }
}

void CExportManager::SetProgress(float fFraction)
{
    // Read before the new fraction overwrites the old one: an update that starts from 0 skips the
    // wait.
    const bool bFirst = m_fFraction < 0.00001f;
    // Both tests are negated so that a NaN ends up as 1 and never reaches the panel.
    m_fFraction = !(fFraction < 1.0f) ? 1.0f : (!(fFraction > 0.0f) ? 0.0f : fFraction);
    CExportProgressPanel* pPanel = GetProgressPanel();
    if (pPanel != nullptr)
        pPanel->SetFraction(m_fFraction);
    m_PumpTimer.Stop();
    // The timer is not restarted on this way out, so many quick updates together still reach the
    // interval.
    if (!bFirst && m_PumpTimer.ElapsedMilliseconds() <= kPumpIntervalMs)
        return;
    if (pPanel != nullptr && m_bDialogVisible)
        pPanel->RepaintPanel();
    PumpEvents();
    m_PumpTimer.Start();
}

// More steps than counted do no harm to the display: step 31 of 30 is clamped to 1 by SetProgress.
void CExportManager::StepProgress()
{
    ++m_nCurrentStep;
    SetProgress(static_cast<float>(m_nCurrentStep) / static_cast<float>(m_nTotalSteps));
}

// The hook and the pumped events come before the flag is read, so a cancel they cause is answered
// by this same poll.
bool CExportManager::PollCancel()
{
    if (m_fnPollHook)
        m_fnPollHook();
    m_PumpTimer.Stop();
    if (m_PumpTimer.ElapsedMilliseconds() > kPumpIntervalMs)
    {
        PumpEvents();
        m_PumpTimer.Start();
    }
    return TakePanelCancel();
}

// Starting at 1 keeps the total above 0 for the division. One geometry with unwrapped textures, 3
// materials, 5 objects and LOD mode 2 gives 1 + 10 + 3 + 5 + 11 = 30. While several trees are
// written the call returns at once and the total of all trees stays.
void CExportManager::CountSteps(const std::vector<CTreeGeometry*>* pGeometries)
{
    if (m_bSeveralTrees)
        return;
    m_nTotalSteps = 1;
    std::vector<CTreeGeometry*> current;
    if (pGeometries == nullptr)
    {
        current.push_back(m_pGeometry);
        pGeometries = &current;
    }
    for (const CTreeGeometry* pGeometry : *pGeometries)
    {
        if (pGeometry == nullptr)
            continue;
        if (pGeometry->m_Settings.m_bTextureUnwrapUVs)
            m_nTotalSteps += 10;
        m_nTotalSteps += static_cast<int>(pGeometry->m_mapMaterials.size());
        m_nTotalSteps += pGeometry->m_nObjectCount;
        if (pGeometry->m_Settings.m_eLodMode == 2 || pGeometry->m_Settings.m_eLodMode == 3)
            m_nTotalSteps += 11;
    }
    SetProgress(static_cast<float>(m_nCurrentStep) / static_cast<float>(m_nTotalSteps));
    PumpEvents();
}

void CExportManager::SetMessage(const std::string& text)
{
    m_sMessage = text;
    if (CExportProgressPanel* pPanel = GetProgressPanel())
        pPanel->SetMessageLine(text);
    PumpEvents();
}

void StepExportProgress()
{
    CExportManager::GetInstance()->StepProgress();
}

// More than a read of the flag: it may run the poll hook and pump events, so a long writing loop
// that calls it also keeps the window responsive.
bool IsExportCancelled()
{
    return CExportManager::GetInstance()->PollCancel();
}

void SetExportMessage(const std::string& text)
{
    CExportManager::GetInstance()->SetMessage(text);
}
