/*
 * Routes the program's messages and service requests to one registered object. The constructor
 * claims the process-wide slot, which the static functions read, so a message can be sent from
 * code that holds no pointer to the application. PrintMessage formats and passes its result to
 * SendMessage, which counts failures and then calls the virtual OutputMessage, or writes to stderr
 * while the slot is empty. The remaining virtual functions are neutral defaults, so an
 * implementation overrides just what it supports.
 */
#include "lumcommon_source/LumSysApp.h"

#include <atomic>
#include <cstdio>

#include "lumcommon_source/LumMessageTags.h"

namespace {

// Changes at most once, from null to the first registered pointer, so readers need no lock.
std::atomic<LumSysApp*> s_pRegistered{nullptr};
std::atomic<size_t> s_uErrorMessages{0};

} // namespace

LumSysApp::LumSysApp(LumSysApp* pInstance)
{
    // A failed exchange writes the current occupant into pExpected, which makes the call below
    // reach the first instance. The strong form matters: a weak exchange may fail spuriously and
    // leave pExpected null.
    LumSysApp* pExpected = nullptr;
    if (!s_pRegistered.compare_exchange_strong(pExpected, pInstance))
        pExpected->OutputMessage("[FATALERROR]Two classes have registered as the LumSysApp class!");
}

LumSysApp::~LumSysApp() = default;

LumSysApp* LumSysApp::GetInstance()
{
    return s_pRegistered.load(std::memory_order_acquire);
}

// A running total for the whole process that is never reset. To count the errors of one operation,
// subtract an earlier reading: 7 after and 5 before means 2, including those sent by other threads
// meanwhile.
size_t LumErrorMessageCount()
{
    return s_uErrorMessages.load();
}

void LumSysApp::SendMessage(const std::string& text)
{
    const ELumMessageKind eKind = ParseLumMessage(text).m_eKind;
    // Counted before delivery, so an OutputMessage that reads the total already finds this message
    // in it. The count also rises when the text goes to stderr.
    if (eKind == ELumMessageKind::Error || eKind == ELumMessageKind::Alert || eKind == ELumMessageKind::Fatal)
        s_uErrorMessages.fetch_add(1);
    if (LumSysApp* pApp = GetInstance())
        pApp->OutputMessage(text);
    else
        std::fputs(text.c_str(), stderr);
}

void LumSysApp::PrintMessage(const char* pszFormat, ...)
{
    if (pszFormat == nullptr || *pszFormat == '\0')
        return;
    va_list args;
    va_start(args, pszFormat);
    // The result goes on as finished text, so a percent sign brought in by an argument is not
    // interpreted again: "%s" with "50%d" sends "50%d".
    std::string text = FormatStringV(pszFormat, args);
    va_end(args);
    SendMessage(text);
}

void LumSysApp::SceneChanged() {}
void LumSysApp::SelectAll(bool) {}
void LumSysApp::RequestPropertyBarRefresh(bool, bool) {}
void LumSysApp::RequestRedraw() {}
void LumSysApp::RequestUpdate() {}
void LumSysApp::RequestGenerationEditorRefresh(unsigned int) {}
void LumSysApp::RequestToolBarUpdate() {}
void LumSysApp::SwapBuffers() {}
void LumSysApp::MakeGLContextCurrent() {}
void LumSysApp::RepaintMaterialPreviews() {}
void LumSysApp::MarkMeshPaneForUpdate(int) {}
void LumSysApp::UpdateTimeline() {}
bool LumSysApp::UseGLBufferObjects() { return false; }
void LumSysApp::ReportRenderingFailure(const std::string&) {}
void LumSysApp::ShowPropertyBar() {}
void LumSysApp::RequestPropertyFilter(const std::string&) {}
void LumSysApp::ShowPropertyGroup(const std::string&) {}
LumDisplaySystem* LumSysApp::GetCurrentTreeDocument() { return nullptr; }
void LumSysApp::SetBatchMode(bool) {}
void LumSysApp::RenameSelected() {}
void LumSysApp::RefreshGenerationEditor() {}
void LumSysApp::RebuildUndoMenu() {}
float LumSysApp::GetSizeIndicator() { return 6.0f; }
void LumSysApp::StartRecoveryTimer() {}
int LumSysApp::GetShadowSampleCount() { return 1; }
void LumSysApp::SetWaitCursor() {}
void LumSysApp::RestoreCursor() {}
bool LumSysApp::GetWarnAboutNodeEditLosses() { return true; }
bool LumSysApp::GetHighlightSelectedGeneratorsNodes() { return true; }
bool LumSysApp::GetUseSliders() { return true; }
void LumSysApp::ToggleUseSliders() {}
bool LumSysApp::IsInteracting() { return false; }
void LumSysApp::ScheduleManipulatorUpdate() {}
unsigned char LumSysApp::GetDrawFlags() { return 0; }
void LumSysApp::SetThreadCount() {}
int LumSysApp::GetEditMode() { return 0; }
void LumSysApp::SetGeneratorEditMode() {}
void LumSysApp::SetNodeEditMode() {}
bool LumSysApp::AreGuidesHidden() { return false; }
void LumSysApp::SetGuidesHidden(bool) {}
void LumSysApp::OnPropertyEdited(const std::string&) {}
float LumSysApp::GetDisplayScale() { return 1.0f; }
// 3 is Cancel, so without an override neither side of the conflict is chosen.
int LumSysApp::ResolveNodeGeneratorConflict() { return 3; }
// Accepts the loss without asking; an implementation that wants a prompt must override this.
bool LumSysApp::ConfirmNodeEditLoss(unsigned int) { return true; }
int LumSysApp::GetFanVisibility() { return 0; }
void LumSysApp::SetFanVisibility(int) {}
int LumSysApp::GetControlScheme() { return 0; }
bool LumSysApp::IsRotateGesture() { return false; }
bool LumSysApp::IsPanGesture() { return false; }
bool LumSysApp::IsZoomGesture() { return false; }
bool LumSysApp::IsRollGesture() { return false; }
bool LumSysApp::IsDollyGesture() { return false; }
bool LumSysApp::IsFocusGesture() { return false; }
void LumSysApp::OutputMessage(const std::string&) {}
bool LumSysApp::IsBatchMode() { return false; }
void LumSysApp::AddUndoStep(LumPropertyContainer*, const std::string&, bool) {}
void LumSysApp::RevertLastChange() {}
bool LumSysApp::IsReadingObject() { return false; }
bool LumSysApp::IsSaving() { return false; }
bool LumSysApp::IsLoading() { return false; }
bool LumSysApp::IsUndoRedo() { return false; }
bool LumSysApp::IsAutosaving() { return false; }
std::string LumSysApp::GetApplicationFolder() { return std::string(); }
std::string LumSysApp::MakeRelativePath(const std::string&) { return std::string(); }
std::string LumSysApp::MakeAbsolutePath(const std::string&) { return std::string(); }
bool LumSysApp::CopyFile(const std::string&, const std::string&) { return false; }
unsigned char* LumSysApp::ResampleImage(int, int, int, const unsigned char*, int, int) { return nullptr; }
double LumSysApp::GetSecondsSinceStart() { return 0.0; }
LumProperty* LumSysApp::CreateCurveProperty(LumPropertyContainer*, const std::string&, bool) { return nullptr; }
bool LumSysApp::IsControlDown() { return false; }
bool LumSysApp::IsShiftDown() { return false; }
bool LumSysApp::IsAltDown() { return false; }
bool LumSysApp::IsMouseButtonDown(int) { return false; }
bool LumSysApp::IsKeyDown(char) { return false; }
// True here and in UpdateProgress, unlike most of the bool defaults around them.
bool LumSysApp::BeginProgress(const std::string&, int, bool) { return true; }
bool LumSysApp::UpdateProgress(int, const std::string&) { return true; }
void LumSysApp::EndProgress() {}
LumVector3 LumSysApp::GetViewDirection() { return {0.0f, 1.0f, 0.0f}; }
void LumSysApp::RunAmbientOcclusionCommand(bool) {}

bool LumSysApp::IsBKeyHeld() { return false; }
bool LumSysApp::IsAltSchemeAltGesture() { return false; }
namespace
{
// A plain bool, not atomic like the two variables above, because it is confined to the GUI thread.
bool s_bRenderingOffscreen = false;
}  // namespace

bool LumSysApp::IsRenderingOffscreen() { return s_bRenderingOffscreen; }
// Stores a state, not a depth: after two calls with true, a single false clears it.
void LumSysApp::SetRenderingOffscreen(bool bOn) { s_bRenderingOffscreen = bOn; }
// Reads the flag directly, so overriding IsRenderingOffscreen does not change this answer.
bool LumSysApp::IsAnyWindowRenderingOffscreen() { return s_bRenderingOffscreen; }
void LumSysApp::StepTimelineFrame(int) {}
