// The application services of the main window: the message sink, paths, questions, the
// current model's state, input queries, help pages, cursors and the theme.
#include <omp.h>

#include <algorithm>
#include <cstdio>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtCore/QUuid>
#include <QtGui/QBitmap>
#include <QtGui/QDesktopServices>
#include <QtGui/QImage>
#include <QtGui/QOpenGLContext>
#include <QtWidgets/QAbstractSlider>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>

#include "dadedor/tree_model/ComputeMemory.h"
#include "dadedor/scene_objects/Axis.h"
#include "dadedor/scene_objects/Light.h"
#include "dadedor/wind/Fan.h"
#include "dadedor/asset_panes/AssetDisplacementPane.h"
#include "dadedor/asset_panes/AssetMaskPane.h"
#include "dadedor/asset_panes/AssetMaterialPane.h"
#include "dadedor/asset_panes/AssetMaterialSetPane.h"
#include "dadedor/asset_panes/AssetMeshPane.h"
#include "dadedor/asset_panes/AssetPaneServices.h"
#include "dadedor/assets/AssetPaths.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/shell/ConsoleView.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/property_ui/PropertyBar.h"
#include "dadedor/property_ui/MiniColorDialog.h"
#include "dadedor/property_ui/SplineEditorDialog.h"
#include "dadedor/property_ui/TimelineDockWidget.h"
#include "dadedor/shell/MdiAreaWithImage.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "dadedor/shell/MouseGestures.h"
#include "dadedor/shell/ShellText.h"
#include "lumcommon_source/LumMessageTags.h"
#include "lumcommon_source/LumQuestion.h"

namespace {

// The fallback when the settings hold no Help/DocumentationServer value. HelpPageAddress reads it
// only when no manual is installed beside the application.
const char* const kDefaultDocumentationServer = "https://docs.sylvaform.example";
// It begins with a slash and the page id is appended directly after it, so the server text in
// front must not end with a slash of its own.
const char* const kHelpPagePath = "/dadedor/doku.php?id=";

// One opener for the whole process, held in a function-local static so that it exists from the
// first call, whichever of SetUrlOpener and OpenUrl makes it. An empty function means that the
// desktop's own opener is used.
MainWindow::FnOpenUrl& UrlOpener()
{
    static MainWindow::FnOpenUrl fnOpen;
    return fnOpen;
}

// Takes a snapshot of Qt's current button and modifier state rather than that of a particular
// event, so the gesture queries below can be asked from anywhere in GUI code. The scheme number
// travels with the snapshot because the meaning of a button depends on it.
SMouseInput LiveMouseInput(int nScheme)
{
    const Qt::MouseButtons buttons = QApplication::mouseButtons();
    const Qt::KeyboardModifiers keys = QApplication::keyboardModifiers();
    SMouseInput input;
    input.m_bLeft = buttons.testFlag(Qt::LeftButton);
    input.m_bMiddle = buttons.testFlag(Qt::MiddleButton);
    input.m_bRight = buttons.testFlag(Qt::RightButton);
    // The two side buttons share one flag, so the gesture rules cannot tell them apart.
    input.m_bExtra = buttons.testFlag(Qt::XButton1) || buttons.testFlag(Qt::XButton2);
    input.m_bAlt = keys.testFlag(Qt::AltModifier);
    input.m_bControl = keys.testFlag(Qt::ControlModifier);
    input.m_bShift = keys.testFlag(Qt::ShiftModifier);
    input.m_nScheme = nScheme;
    return input;
}

} // namespace

// ---- messages and ids ----

void MainWindow::NewUniqueId(LumGuid& guidOut)
{
    // QUuid has the same 32, 16, 16 and 8 x 8 bit fields, so the id is copied field by field and
    // no text form is parsed.
    const QUuid uuid = QUuid::createUuid();
    guidOut.m_uiData1 = uuid.data1;
    guidOut.m_usData2 = uuid.data2;
    guidOut.m_usData3 = uuid.data3;
    for (int i = 0; i < 8; ++i)
        guidOut.m_aucData4[i] = uuid.data4[i];
}

// Parses the tagged text once, then takes one of two routes. Batch mode filters by kind and writes
// to standard output; otherwise the console view or standard output gets the message, and alerts
// and fatal errors also queue a box. Workers may call this, so the writes sit in a critical
// section.
void MainWindow::OutputMessage(const std::string& text)
{
    const SLumMessage message = ParseLumMessage(text);
    if (m_bBatchMode)
    {
        // Command-line failures and doubts must not become silent: errors and alerts go to
        // standard output as "<sylvaform error>" lines, warnings as "<sylvaform warning>"
        // lines, everything else is dropped.
        const bool bWarning = message.m_eKind == ELumMessageKind::Warning;
        // Fatal messages pass the filter as well and carry the error tag. The exit further down
        // belongs to the window route, so here a fatal message is printed and the call returns.
        if (!bWarning && message.m_eKind != ELumMessageKind::Error && message.m_eKind != ELumMessageKind::Alert &&
            message.m_eKind != ELumMessageKind::Fatal)
            return;
        std::string line = message.m_sText;
        // The format below adds one line end itself. A text such as "a\n\n" is cut to "a" and
        // printed as a single line, while line ends inside the text stay.
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
#pragma omp critical(LumMessageSink)
        {
            // This section and the one below use the same name and therefore the same lock. Tag,
            // text and flush happen under it, so the lines of two threads do not mix.
            std::fprintf(stdout, "%s%s\n", bWarning ? kTagCommandLineWarning : kTagCommandLineError, line.c_str());
            std::fflush(stdout);
        }
        return;
    }
#pragma omp critical(LumMessageSink)
    {
        // The view is handed the raw text with its tags still in place, while the fallback prints
        // the parsed text. Do not swap the two: the view would lose the kind of the message.
        if (m_ui.textOutput != nullptr)
        {
            m_ui.textOutput->AddText(text);
        }
        else
        {
            std::fputs(message.m_sText.c_str(), stdout);
            if (message.m_bFlush)
                std::fflush(stdout);
        }
    }
    if (message.m_eKind == ELumMessageKind::Alert || message.m_eKind == ELumMessageKind::Fatal)
    {
        // The box waits for the GUI thread's event loop: the sender may be a worker, or may
        // hold the message lock.
        const bool bFatal = message.m_eKind == ELumMessageKind::Fatal;
        // The box shows its text on its own, so trailing line ends would only add empty space. The
        // copy is also what the queued call captures, because the message itself is gone by the
        // time the box opens.
        std::string body = message.m_sText;
        while (!body.empty() && body.back() == '\n')
            body.pop_back();
        // The call returns before the box is shown. After a fatal message the sender therefore
        // keeps running until the event loop reaches this function and the user closes the box;
        // only then does the process end, with code 1.
        QMetaObject::invokeMethod(
            this,
            [body, bFatal] {
                SLumQuestion question;
                question.m_sTitle = bFatal ? "Sylvaform Dadedor - fatal error" : "Sylvaform Dadedor";
                // For a fatal error the fixed sentence is the headline and the message moves to
                // the informative text. For an alert the message is the headline.
                question.m_sText = bFatal ? "A fatal error has occured" : body;
                if (bFatal)
                    question.m_sInformativeText = body;
                question.m_vButtons = {"OK"};
                LumAskQuestion(question);
                if (bFatal)
                {
                    std::fflush(stdout);
                    std::exit(1);
                }
            },
            Qt::QueuedConnection);
    }
}

bool MainWindow::IsBatchMode()
{
    return m_bBatchMode;
}

std::string MainWindow::GetApplicationFolder()
{
    return m_strAppFolder;
}

double MainWindow::GetSecondsSinceStart()
{
    m_StartTimer.Stop();
    return m_StartTimer.ElapsedSeconds();
}

// ---- paths and files ----

std::string MainWindow::PathBaseFolder() const
{
    // A current tree supplies the base folder; without one the application folder serves, with the
    // slash added because the stored folder has none. Both path conversions below use this base,
    // so a path made relative resolves back only while the same tree is current.
    if (const CTreeDocument* pTree = FindCurrentTreeWindow(true))
        return pTree->GetPathFolder();
    return m_strAppFolder + "/";
}

std::string MainWindow::MakeAbsolutePath(const std::string& path) { return MakePathAbsolute(path, PathBaseFolder()); }

std::string MainWindow::MakeRelativePath(const std::string& path) { return MakePathRelative(path, PathBaseFolder()); }

bool MainWindow::CopyFile(const std::string& from, const std::string& to)
{
    // QFile::copy does not overwrite: it returns false when the target already exists, so a caller
    // that wants to replace a file has to remove it first.
    return QFile::copy(QString::fromStdString(from), QString::fromStdString(to));
}

// Expects tightly packed rows of 3 or 4 bytes per pixel and returns the same layout at the new
// size, stretched without regard to the aspect ratio. The result comes from new[] and belongs to
// the caller, who frees it with delete[]. Bad sizes, a null source or another channel count give
// null.
unsigned char* MainWindow::ResampleImage(int nWidth, int nHeight, int nChannels, const unsigned char* pPixels,
                                         int nNewWidth, int nNewHeight)
{
    if (pPixels == nullptr || nWidth <= 0 || nHeight <= 0 || nNewWidth <= 0 || nNewHeight <= 0 ||
        (nChannels != 3 && nChannels != 4))
        return nullptr;
    // Colour and alpha are scaled as two separate images. Scaled together, smooth filtering would
    // weight colour by alpha, and a fully transparent pixel of colour 200, 100, 50 would lose that
    // colour.
    QImage colour(nWidth, nHeight, QImage::Format_RGB32);
    // With three channels there is no alpha to scale, and a 1 x 1 image stands in so that the
    // variable is still valid.
    QImage alpha(nChannels == 4 ? nWidth : 1, nChannels == 4 ? nHeight : 1, QImage::Format_Grayscale8);
    for (int y = 0; y < nHeight; ++y)
    {
        // Rows are reached through scanLine because QImage pads each row to a multiple of 4 bytes:
        // a grey row 5 pixels wide takes 8 bytes, so plain x and y arithmetic would drift.
        auto* pLine = reinterpret_cast<QRgb*>(colour.scanLine(y));
        uchar* pAlpha = nChannels == 4 ? alpha.scanLine(y) : nullptr;
        for (int x = 0; x < nWidth; ++x)
        {
            // The packed source has no padding. With width 4 and 3 channels, pixel x = 2, y = 1
            // starts at byte (1 * 4 + 2) * 3 = 18. The cast makes the product size_t, so large
            // images do not overflow int.
            const unsigned char* p = pPixels + (static_cast<size_t>(y) * nWidth + x) * nChannels;
            pLine[x] = qRgb(p[0], p[1], p[2]);
            if (pAlpha != nullptr)
                pAlpha[x] = p[3];
        }
    }
    const QImage scaled = colour.scaled(nNewWidth, nNewHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage scaledAlpha =
        nChannels == 4 ? alpha.scaled(nNewWidth, nNewHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       : QImage();
    // Allocated after the checks at the top, so the early return has nothing to free.
    auto* pOut = new unsigned char[static_cast<size_t>(nNewWidth) * nNewHeight * nChannels];
    for (int y = 0; y < nNewHeight; ++y)
    {
        const auto* pLine = reinterpret_cast<const QRgb*>(scaled.constScanLine(y));
        const uchar* pAlpha = nChannels == 4 ? scaledAlpha.constScanLine(y) : nullptr;
        for (int x = 0; x < nNewWidth; ++x)
        {
            unsigned char* p = pOut + (static_cast<size_t>(y) * nNewWidth + x) * nChannels;
            p[0] = static_cast<unsigned char>(qRed(pLine[x]));
            p[1] = static_cast<unsigned char>(qGreen(pLine[x]));
            p[2] = static_cast<unsigned char>(qBlue(pLine[x]));
            if (pAlpha != nullptr)
                p[3] = pAlpha[x];
        }
    }
    return pOut;
}

LumProperty* MainWindow::CreateCurveProperty(LumPropertyContainer* pContainer, const std::string& name, bool bSave)
{
    return CreateCurvePropertyIn(pContainer, name, bSave);
}

// ---- the current model ----

bool MainWindow::IsSaving()
{
    const CTreeDocument* pTree = FindCurrentTreeWindow(true);
    // With no current tree the answer is false, as in the two queries that follow: no document
    // means that nothing is being written, read or undone.
    return pTree != nullptr && pTree->IsWritingXml();
}

bool MainWindow::IsLoading()
{
    const CTreeDocument* pTree = FindCurrentTreeWindow(true);
    return pTree != nullptr && pTree->IsReadingXml();
}

bool MainWindow::IsUndoRedo()
{
    const CTreeDocument* pTree = FindCurrentTreeWindow(true);
    return pTree != nullptr && pTree->IsApplyingUndo();
}

bool MainWindow::IsReadingObject()
{
    // Reading an object is judged by the document as a whole, so this gives the same answer as
    // IsLoading and must be kept in step with it.
    return IsLoading();
}

// A null object or the lack of a current tree makes this a silent no-op, so callers need no check
// of their own.
void MainWindow::AddUndoStep(LumPropertyContainer* pObject, const std::string& stepText, bool bForce)
{
    if (pObject == nullptr)
        return;
    if (CTreeDocument* pTree = FindCurrentTreeWindow(true))
        pTree->AddUndoStep(pObject, stepText, bForce);
}

void MainWindow::RevertLastChange()
{
    CTreeDocument* pTree = FindCurrentTreeWindow();
    if (pTree == nullptr)
        return;
    // Selection and interaction are cleared before the step is reverted, so neither carries over
    // from the state being undone. The scene, the property bar and the view are told afterwards,
    // when the restored state is in place.
    pTree->DeselectAll();
    pTree->GetModel().ResetInteraction(false);
    pTree->RevertLastStep();
    SceneChanged(false);
    RequestPropertyBarRefresh(true, false);
    RequestUpdate();
}

LumDisplaySystem* MainWindow::GetCurrentTreeDocument() { return CurrentTreeView(); }

// The current document as a view, or null in batch mode, when there is no tree, or when the
// document is not a CTreeWindow. The edit mode, draw flag and off-screen queries below rest on it
// and give 0 or false for null.
CTreeWindow* MainWindow::CurrentTreeView() const
{
    return m_bBatchMode ? nullptr : dynamic_cast<CTreeWindow*>(FindCurrentTreeWindow());
}

int MainWindow::GetEditMode()
{
    CTreeWindow* pWindow = CurrentTreeView();
    return pWindow != nullptr ? pWindow->GetEditMode() : 0;
}

void MainWindow::SetGeneratorEditMode()
{
    if (CTreeWindow* pWindow = CurrentTreeView())
        pWindow->SetGeneratorEditMode();
}

void MainWindow::SetNodeEditMode()
{
    if (CTreeWindow* pWindow = CurrentTreeView())
        pWindow->SetNodeEditMode();
}

unsigned char MainWindow::GetDrawFlags()
{
    CTreeWindow* pWindow = CurrentTreeView();
    // Only the low eight flags fit the return type, and the mask makes the cut explicit: 0x1a3 is
    // returned as 0xa3.
    return pWindow != nullptr ? static_cast<unsigned char>(pWindow->GetDrawFlags() & 0xffu) : 0;
}

void MainWindow::SetGuidesHidden(bool bHidden)
{
    // Setting the value it already has asks for no redraw, so this can be called repeatedly at no
    // cost.
    if (m_bGuidesHidden == bHidden)
        return;
    m_bGuidesHidden = bHidden;
    RequestUpdate();
}

bool MainWindow::IsRenderingOffscreen()
{
    CTreeWindow* pWindow = CurrentTreeView();
    return pWindow != nullptr && pWindow->IsRenderingOffscreen();
}

// A view does its own selecting. Without one, selecting marks the model's generators one by one.
// Clearing goes through DeselectEverything in both cases, because the light, fan and axis have to
// be cleared too.
void MainWindow::SelectAll(bool bSelect)
{
    if (m_bBatchMode || m_bClosing)
        return;
    CTreeDocument* pTree = FindCurrentTreeWindow();
    if (pTree == nullptr)
        return;
    if (CTreeWindow* pWindow = CurrentTreeView())
        pWindow->SelectAll(bSelect);
    else if (bSelect)
        for (CGenerator* pGenerator : pTree->GetModel().GetGenerators())
            if (pGenerator != nullptr)
                pGenerator->SetSelected(true);
    if (!bSelect)
        DeselectEverything(*pTree);
    SceneChanged(false);
}

// Clears the document's selection, the document itself as a selected object, and the scene
// objects. It sends no notice; both callers here follow it with SceneChanged once their own
// selection changes are done.
void MainWindow::DeselectEverything(CTreeDocument& tree)
{
    tree.DeselectAll();
    tree.SetSelected(false);
    const CTreeModel& model = tree.GetModel();
    // A model may have no light, fan or axis, so these pointers can be null and are tested in the
    // loop.
    LumSandboxIcon* apScene[] = {model.GetLight(), model.GetFan(), model.GetAxis()};
    for (LumSandboxIcon* pObject : apScene)
        if (pObject != nullptr)
            pObject->SetSelected(false);
}

void MainWindow::ShowPropertyBar()
{
    if (m_bBatchMode || m_pPropertyBar == nullptr)
        return;
    if (CTreeDocument* pTree = FindCurrentTreeWindow())
    {
        // Everything else is deselected first, so the document is left as the selected object, and
        // the notice goes out once for both changes.
        DeselectEverything(*pTree);
        pTree->SetSelected(true);
        SceneChanged(false);
    }
    // show brings back a closed bar, and raise brings it to the front when it shares a tab group
    // with other docks.
    m_pPropertyBar->show();
    m_pPropertyBar->raise();
}

void MainWindow::ShowPropertyGroup(const std::string& groupName)
{
    if (m_pPropertyBar != nullptr)
        m_pPropertyBar->ShowPropertyGroup(groupName);
    RequestPropertyBarRefresh(false, false);
}

// Buffer objects are used unless rendering has failed before or the current view's conserve memory
// setting is on. A missing view or a missing property counts as not conserving, so the answer is
// then true.
bool MainWindow::UseGLBufferObjects()
{
    if (m_bRenderingFailed)
        return false;
    CTreeWindow* pWindow = CurrentTreeView();
    LumProperty* pConserve = pWindow != nullptr ? pWindow->ViewProperty(VP_CONSERVE_MEMORY) : nullptr;
    return pConserve == nullptr || pConserve->GetInt() == 0;
}

void MainWindow::ReportRenderingFailure(const std::string& reason)
{
    LumSysApp::PrintMessage("<error>High speed rendering has failed.\n");
    // The reason goes in through %s and not as the format itself, so a percent sign in it is
    // printed as it stands.
    LumSysApp::PrintMessage("<error>reason: %s\n", reason.c_str());
    LumSysApp::PrintMessage("<error>\n");
    LumSysApp::PrintMessage("<error>The application may be in an unstable state.  Please save your work.\n");
    LumSysApp::PrintMessage("<error>\n");
    LumSysApp::PrintMessage("<error>Consider using the tree_window setting 'Conserve graphics card memory'\n");
    LumSysApp::PrintMessage("<error>on this tree if it is a high polygon model.'\n");
    LumSysApp::PrintMessage("<error>\n");
    LumSysApp::PrintMessage("<error>Immediate mode rendering will be used for the rest of the session.\n\n");
    // From here on UseGLBufferObjects answers false whatever the view's setting says, and the
    // redraw request makes the view draw again under that answer.
    m_bRenderingFailed = true;
    RequestUpdate();
}

// Qt keeps override cursors on a stack, so every call needs its own RestoreCursor. After two calls
// and one restore the wait cursor is still showing.
void MainWindow::SetWaitCursor()
{
    if (!m_bBatchMode)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void MainWindow::RestoreCursor()
{
    // Tested first so that a restore without a matching set does nothing.
    if (!m_bBatchMode && QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
}

// ---- preferences ----

void MainWindow::ToggleUseSliders()
{
    m_Preferences.m_bUseSliders = !m_Preferences.m_bUseSliders;
    RequestPropertyBarRefresh(true, false);
}

void MainWindow::SetFanVisibility(int nVisibility)
{
    // Values outside 0 to 2 go to the nearer end: 5 is stored as 2 and -1 as 0.
    m_Preferences.m_nFanVisibility = std::clamp(nVisibility, 0, 2);
}

int MainWindow::GetShadowSampleCount()
{
    // The preference is an index into this table, not a count: 2 means 9 samples. An index outside
    // the table, such as -1 or 5, gives 1 sample.
    static const int kSamples[] = {1, 5, 9, 17, 25};
    const int n = m_Preferences.m_nShadowSamples;
    return n >= 0 && n < static_cast<int>(std::size(kSamples)) ? kSamples[n] : 1;
}

// More than one thread is used only when both the caller and the preference allow it. The number
// asked for starts from the processor count, at least 1, and is then limited to what the process
// can start.
void MainWindow::SetThreadCount(bool bAllow)
{
    int nThreads = 1;
    if (bAllow && m_Preferences.m_bMultithreading)
        nThreads = ThreadsTheProcessCanStart(std::max(omp_get_num_procs(), 1));
    // OpenMP keeps this number per calling thread, so it governs parallel regions started later
    // from the thread that made this call.
    omp_set_num_threads(nThreads);
}

// Returns true when the edit may go ahead. Batch mode and a switched-off warning answer yes
// without a box, so callers can ask unconditionally.
bool MainWindow::ConfirmNodeEditLoss(unsigned int uiCount)
{
    if (m_bBatchMode || !m_Preferences.m_bWarnAboutNodeEditLosses)
        return true;
    SLumQuestion question;
    question.m_sTitle = "Confirm Node Edit Loss";
    question.m_sText = uiCount == 1 ? std::string("Warning: this action will result in the loss of 1 node edit.")
                                    : FormatString("Warning: this action will result in the loss of %u node edits.",
                                                   uiCount);
    question.m_sInformativeText = "Continue?";
    question.m_vButtons = {"Always Yes", "Yes", "No"};
    // Answers are indexes into the button list, so 2 is "No". The cases below rely on the same
    // order, and moving a button means changing this number and the cases with it.
    question.m_nDefaultAnswer = 2;
    switch (LumAskQuestion(question))
    {
    case 0:
        // "Always Yes" turns the preference off, so later calls return at the top without asking.
        m_Preferences.m_bWarnAboutNodeEditLosses = false;
        return true;
    case 1:
        return true;
    // Takes "No" and any other value, so node edits are given up only on an explicit yes.
    default:
        return false;
    }
}

// ---- input ----

bool MainWindow::IsInteracting()
{
    // True while button kind 0 is held without kind 1 and the keyboard focus is on a spin box or
    // slider, as when a value is being dragged. With no focused widget both casts give null and
    // the answer is false.
    if (m_bBatchMode || !IsMouseButtonDown(0) || IsMouseButtonDown(1))
        return false;
    const QWidget* pFocus = QApplication::focusWidget();
    return qobject_cast<const QAbstractSpinBox*>(pFocus) != nullptr ||
           qobject_cast<const QAbstractSlider*>(pFocus) != nullptr;
}

bool MainWindow::IsControlDown()
{
    return !m_bBatchMode && QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
}

bool MainWindow::IsShiftDown()
{
    return !m_bBatchMode && QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool MainWindow::IsAltDown()
{
    return !m_bBatchMode && QApplication::keyboardModifiers().testFlag(Qt::AltModifier);
}

bool MainWindow::IsMouseButtonDown(int nKind)
{
    // The number names a kind of button, not a physical one; IsMouseKindDown works it out from the
    // live state and the user's control scheme. Batch mode returns first, so Qt's input state is
    // not read there.
    return !m_bBatchMode && IsMouseKindDown(LiveMouseInput(m_Preferences.m_eControlScheme), nKind);
}

bool MainWindow::IsRotateGesture()
{
    // The leading :: is needed in this and the next two queries. Inside the class the bare name
    // finds the member function, which hides the free one that takes the snapshot.
    return !m_bBatchMode && ::IsRotateGesture(LiveMouseInput(m_Preferences.m_eControlScheme));
}

bool MainWindow::IsPanGesture(bool bAnyScheme)
{
    return !m_bBatchMode && ::IsPanGesture(LiveMouseInput(m_Preferences.m_eControlScheme), bAnyScheme);
}

bool MainWindow::IsZoomGesture(bool bAnyScheme)
{
    return !m_bBatchMode && ::IsZoomGesture(LiveMouseInput(m_Preferences.m_eControlScheme), bAnyScheme);
}

// ---- panes and timeline ----

namespace {

// The asset panes' requests, served by the window.
class CMainWindowPaneHost : public CAssetPaneHost
{
public:
    // Holds only a reference, so the host must not outlive the window. InstallAssetPaneHost ties
    // the two together by storing the host in the window.
    explicit CMainWindowPaneHost(MainWindow& window) : m_window(window) {}
    void AttachAssetPanes() override { m_window.AttachAssetPanes(); }
    void AttachMaterialSetPane() override { m_window.AttachMaterialSetPane(); }
    void ShowAssetInPane(int nKind, int nId, bool bByIndex) override { m_window.ShowAssetInPane(nKind, nId, bByIndex); }
    void EditCutout(int nMaterialId) override { m_window.EditCutout(nMaterialId); }
    bool HasCutoutEditor() override { return true; }
    void OpenCutoutEditor(CAssets* pAssets, SMeshAsset* pMesh) override { m_window.OpenCutoutEditor(pAssets, pMesh); }
    void ShowCurveEditor(const std::vector<LumProperty*>& vProperties, const QPoint& position) override
    {
        // The panes' request carries only properties and a position; mode 2, the x range 0 to 1
        // and level -1 are fixed here for all of them.
        m_window.ShowCurveEditor(vProperties, 2, position, 0.0f, 1.0f, -1);
    }
    void ShowColorDialog(const QString& title, const QColor& color, const QPoint& position, QObject* pReceiver,
                         const char* pszSlot) override
    {
        m_window.ShowColorDialog(title, color, position, pReceiver, pszSlot);
    }
    QStringList GetOpenFileNames(QWidget* pParent, const QString& caption, const QString& filter) override
    {
        return m_window.GetOpenFileNames(pParent, caption, filter, QString());
    }
    QString GetOpenFileName(QWidget* pParent, const QString& caption, const QString& filter,
                            const QString& startPath) override
    {
        return m_window.GetOpenFileName(pParent, caption, filter, startPath);
    }
    QString GetSaveFileName(QWidget* pParent, const QString& caption, const QString& filter,
                            const QString& suggestedName) override
    {
        return m_window.GetSaveFileName(pParent, caption, filter, suggestedName, nullptr);
    }
    QWidget* DialogParent() override { return &m_window; }
    void SendMouseRelease() override { m_window.SendMouseRelease(); }
    void LinkBelowTreeGenerator(CTreeModel* pModel, CGenerator* pGenerator) override
    {
        CGenerationEditor* pEditor = m_window.GetGenerationEditor();
        // Linking needs the editor, the model and the new generator; if one is missing the request
        // is dropped and the graph stays as it was.
        if (pEditor == nullptr || pModel == nullptr || pGenerator == nullptr)
            return;
        pEditor->LinkGenerators(pModel->FindTreeGenerator(), pGenerator);
        // The layout also recomputes the graph's bounds.
        pEditor->LayoutGraph();
    }

private:
    MainWindow& m_window;
};

} // namespace

void MainWindow::InstallAssetPaneHost()
{
    // The window owns the host, and the panes' side is given the bare pointer, so m_pPaneHost has
    // to stay alive for as long as a pane may send a request.
    m_pPaneHost = std::make_unique<CMainWindowPaneHost>(*this);
    SetAssetPaneHost(m_pPaneHost.get());
}

void MainWindow::AttachAssetPanes()
{
    if (m_bBatchMode)
        return;
    CTreeDocument* pTree = FindCurrentTreeWindow();
    // With no current tree the panes are given null, so they do not stay attached to the model
    // they showed before.
    SetAssetPanesModel(pTree != nullptr ? &pTree->GetModel() : nullptr);
}

// Each pane is tested on its own because the window may lack some of them. A new pane has to be
// added both here and in RefreshAssetPanes, or it will miss model changes or updates.
void MainWindow::SetAssetPanesModel(CTreeModel* pModel)
{
    if (m_pMeshPane != nullptr)
        m_pMeshPane->SetModel(pModel);
    if (m_pMaterialPane != nullptr)
        m_pMaterialPane->SetModel(pModel);
    if (m_pMaterialSetPane != nullptr)
        m_pMaterialSetPane->SetModel(pModel);
    if (m_pMaskPane != nullptr)
        m_pMaskPane->SetModel(pModel);
    if (m_pDisplacementPane != nullptr)
        m_pDisplacementPane->SetModel(pModel);
}

// Does the work of AttachAssetPanes for the material set pane alone, leaving the models of the
// other panes untouched.
void MainWindow::AttachMaterialSetPane()
{
    if (m_bBatchMode || m_pMaterialSetPane == nullptr)
        return;
    CTreeDocument* pTree = FindCurrentTreeWindow();
    m_pMaterialSetPane->SetModel(pTree != nullptr ? &pTree->GetModel() : nullptr);
}

void MainWindow::RefreshAssetPanes()
{
    if (m_pMaterialPane != nullptr)
        m_pMaterialPane->UpdateFromAssets();
    if (m_pMaterialSetPane != nullptr)
        m_pMaterialSetPane->UpdateFromAssets();
    if (m_pMeshPane != nullptr)
        m_pMeshPane->UpdateFromAssets();
    if (m_pMaskPane != nullptr)
        m_pMaskPane->UpdateFromAssets();
    if (m_pDisplacementPane != nullptr)
        m_pDisplacementPane->UpdateFromAssets();
}

void MainWindow::RepaintMaterialPreviews()
{
    if (m_bBatchMode || m_pMaterialPane == nullptr)
        return;
    // Asked for inside GL work (a view's frame applying a material, an off-screen render): the
    // thumbnails paint in their own contexts, and the work goes on in its own afterwards, so
    // neither draws into the other's picture.
    QOpenGLContext* pContext = QOpenGLContext::currentContext();
    // The surface is noted before the repaint because makeCurrent needs the context and its
    // surface together to bind them again.
    QSurface* pSurface = pContext != nullptr ? pContext->surface() : nullptr;
    m_pMaterialPane->RepaintPreviews();
    // Rebinds only if the thumbnails left a different context current. If none was current before,
    // pSurface is null and there is nothing to return to.
    if (pSurface != nullptr && QOpenGLContext::currentContext() != pContext)
        pContext->makeCurrent(pSurface);
}

void MainWindow::ShowColorDialog(const QString& title, const QColor& color, const QPoint& position, QObject* pReceiver,
                                 const char* pszSlot)
{
    if (m_bBatchMode)
        return;
    // The dialog is made on first use as a child of the window and then reused; each opening hands
    // it a fresh receiver and slot.
    if (m_pColorDialog == nullptr)
        m_pColorDialog = new CMiniColorDialog(this);
    m_pColorDialog->OpenFor(title, color, pReceiver, pszSlot, position);
}

void MainWindow::GetTimelineRange(int& nFirst, int& nLast) const
{
    // The model's own record: the timeline dock catches up with it only at the next idle pass.
    if (CTreeDocument* pTree = FindCurrentTreeWindow())
    {
        // Both outputs are written only when there is a current tree. Otherwise they keep what the
        // caller put in them, so callers must set them beforehand.
        nFirst = 0;
        nLast = static_cast<int>(pTree->GetModel().m_sTimelineData.m_uiEndFrame);
    }
}

void MainWindow::SetTimelineFrame(int nFrame)
{
    // When the dock exists it takes the frame as given. The model is set directly only when there
    // is no dock.
    if (m_pTimeline != nullptr)
    {
        m_pTimeline->SetCurrentFrame(nFrame);
        return;
    }
    if (CTreeDocument* pTree = FindCurrentTreeWindow())
    {
        const int nLast = static_cast<int>(pTree->GetModel().m_sTimelineData.m_uiEndFrame);
        // Clamped while still signed: with an end frame of 100, 120 becomes 100 and -5 becomes 0.
        // Cast to unsigned first, -5 would turn into a huge frame number.
        pTree->GetModel().SetCurrentFrame(static_cast<uint32_t>(std::min(std::max(nFrame, 0), nLast)));
    }
}

void MainWindow::StepTimelineFrame(int nStep)
{
    // Stepping goes through the dock alone; without one the request is ignored, unlike in
    // SetTimelineFrame.
    if (m_pTimeline != nullptr)
        m_pTimeline->StepFrames(nStep);
}

CFbxSceneHolder* MainWindow::GetFbxCameraScene() const
{
    auto* pWindow = dynamic_cast<CTreeWindow*>(FindCurrentTreeWindow());
    return pWindow != nullptr ? pWindow->GetFbxCameraScene() : nullptr;
}

void MainWindow::ShowCurveEditor(const std::vector<LumProperty*>& vProperties, int nMode, const QPoint& position,
                                 float fXMin, float fXMax, int nLevel)
{
    if (m_pCurveEditor != nullptr)
        m_pCurveEditor->EditProperties(vProperties, nMode, position, fXMin, fXMax, nLevel);
}

// ---- help and cursors ----

QString MainWindow::SettingText(const char* pszKey, const char* pszDefault) const
{
    // A default-built QSettings takes its place from the application's organisation and
    // application names, so these must be set before the first call.
    return QSettings().value(QString::fromUtf8(pszKey), QString::fromUtf8(pszDefault)).toString();
}

void MainWindow::SetUrlOpener(FnOpenUrl fnOpen)
{
    // Passing an empty function brings back the desktop's opener.
    UrlOpener() = std::move(fnOpen);
}

void MainWindow::OpenUrl(const QString& address)
{
    if (m_bBatchMode)
        return;
    const QUrl url(address);
    // A replaced opener must return whether it succeeded, since false leads to the warning and the
    // box below.
    const bool bOpened = UrlOpener() ? UrlOpener()(url) : QDesktopServices::openUrl(url);
    if (bOpened)
        return;
    // A local address is a page of the installed manual and is shown as a plain path; other
    // addresses are shown as given. The wording of the warning and the box follows the same split.
    const bool bLocal = url.isLocalFile();
    const std::string shown = (bLocal ? url.toLocalFile() : address).toStdString();
    LumSysApp::PrintMessage("<warning>%s %s\n", bLocal ? "No program could show the manual page" : "No web browser could open",
                            shown.c_str());
    SLumQuestion question;
    question.m_sTitle = bLocal ? "Help" : "Open web address";
    question.m_sText = bLocal ? "No program could show the manual page " + shown + "."
                              : "No web browser could open " + shown + ".";
    question.m_sInformativeText = bLocal ? "Open the file in a web browser by hand."
                                         : "Install or set up a web browser, or open the address by hand.";
    question.m_vButtons = {"OK"};
    question.m_eIcon = SLumQuestion::EIcon::Warning;
    LumAskQuestion(question);
}

QString MainWindow::ManualFolder() const
{
    // cleanPath folds the ".." by text alone, without touching the disk: /opt/app/bin gives
    // /opt/app/manual.
    return QDir::cleanPath(QString::fromStdString(m_strAppFolder) + QStringLiteral("/../manual"));
}

QString MainWindow::HelpPageAddress(const QString& pageId) const
{
    const QString folder = ManualFolder();
    // The index page stands for the whole manual: if it is there, all help pages open locally, and
    // a single page is not checked for on its own.
    if (QFileInfo::exists(folder + QStringLiteral("/index.html")))
    {
        const QString page = QString::fromStdString(ManualPageOfHelpId(pageId.toStdString()));
        const int nHash = page.indexOf(QLatin1Char('#'));
        // The part after '#' must be split off, because fromLocalFile would take it for part of
        // the file name. For "wind.html#fan" nHash is 9, so the path ends in "wind.html" and the
        // fragment is "fan".
        QUrl url = QUrl::fromLocalFile(folder + QLatin1Char('/') + page.left(nHash < 0 ? page.size() : nHash));
        if (nHash >= 0)
            url.setFragment(page.mid(nHash + 1));
        return url.toString();
    }
    return SettingText("Help/DocumentationServer", kDefaultDocumentationServer) + QLatin1String(kHelpPagePath) +
           pageId;
}

void MainWindow::OpenHelpPage(const QString& pageId)
{
    OpenUrl(HelpPageAddress(pageId));
}

void MainWindow::ShowContextHelp(LumPropertyContainer* pObject, const QString& group)
{
    if (pObject == nullptr)
        return;
    // An object that is neither a force object nor a tree document stays Other, and its page is
    // then chosen from its type name and the group.
    EHelpObjectKind eKind = EHelpObjectKind::Other;
    if (dynamic_cast<CForceObject*>(pObject) != nullptr)
        eKind = EHelpObjectKind::ForceObject;
    else if (dynamic_cast<CTreeDocument*>(pObject) != nullptr)
        eKind = EHelpObjectKind::TreeWindow;
    OpenHelpPage(QString::fromStdString(ContextHelpPageId(eKind, pObject->GetTypeName(), group.toStdString())));
}

// Loaded on first use and kept, so callers receive the same pointer each time and must not delete
// it. GetRotateCursor works the same way.
QCursor* MainWindow::GetSizeAllCursor()
{
    if (m_pSizeAllCursor == nullptr)
    {
        const QString folder = QString::fromStdString(m_strAppFolder + "/../app_data/Cursors/");
        // The bitmap and its mask must have the same size. The last two numbers are the hot spot,
        // the pixel that counts as the pointer's position, so they have to follow the picture if
        // it changes.
        m_pSizeAllCursor = new QCursor(QBitmap(folder + QStringLiteral("size_all.bmp")),
                                       QBitmap(folder + QStringLiteral("size_all_mask.bmp")), 13, 13);
    }
    return m_pSizeAllCursor;
}

QCursor* MainWindow::GetRotateCursor()
{
    if (m_pRotateCursor == nullptr)
    {
        const QString folder = QString::fromStdString(m_strAppFolder + "/../app_data/Cursors/");
        m_pRotateCursor = new QCursor(QBitmap(folder + QStringLiteral("rotate.bmp")),
                                      QBitmap(folder + QStringLiteral("rotate_mask.bmp")), 12, 12);
    }
    return m_pRotateCursor;
}

// The theme number is ignored: the same sheet and background are loaded for any value.
void MainWindow::SlotChangeTheme(int)
{
    if (m_bBatchMode)
        return;
    // The sheet's image addresses are relative to the application folder; they are made
    // absolute here, so the process's current folder (against which the command line's and the
    // dialogs' relative paths resolve) never changes.
    QFile sheet(QString::fromStdString(m_strAppFolder + "/../app_data/style.css"));
    // If the sheet cannot be opened the present style stays, and the background, undo menu,
    // property bar and panes are still brought up to date.
    if (sheet.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        // Pixel sizes are scaled before the folder is written into the image addresses, so the
        // scaling sees only the sheet's own text and cannot change a folder name that happens to
        // contain something like "12px".
        const std::string text = ScaleStyleSheetPixels(QString::fromUtf8(sheet.readAll()).toStdString(), GetDisplayScale());
        qApp->setStyleSheet(QString::fromStdString(ResolveStyleSheetUrls(text, m_strAppFolder)));
    }
    if (m_pMdiArea != nullptr)
    {
        const QPixmap background(QString::fromStdString(m_strAppFolder + "/../app_data/background_dark.png"));
        m_pMdiArea->setBackground(QBrush(QColor(96, 96, 96, 255), background));
    }
    RebuildUndoMenu();
    RequestPropertyBarRefresh(true, false);
    AttachAssetPanes();
}
