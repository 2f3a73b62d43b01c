#pragma once
// The application-services interface. Exactly one object per process implements it (the main
// window; the test harness registers a recording one) and registers itself on construction.
// The registration is never withdrawn. Requests only set flags; they never do work at once.
// Any thread may send messages; everything else is called on the GUI thread.
#include <cstdint>
#include <string>
#include <vector>

#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumTypes.h"
#include "lumcommon_source/LumVector.h"

class LumDisplaySystem;
class LumProperty;
class LumPropertyContainer;

class LumSysApp
{
public:
    // Registers pInstance when nothing is registered yet; otherwise sends
    // "[FATALERROR]Two classes have registered as the LumSysApp class!" to the registered one.
    explicit LumSysApp(LumSysApp* pInstance);
    LumSysApp(const LumSysApp&) = delete;
    LumSysApp& operator=(const LumSysApp&) = delete;
    virtual ~LumSysApp();

    // The registered instance, or null before the first registration.
    static LumSysApp* GetInstance();

    // Formats a printf-style text and hands it to OutputMessage of the registered instance.
    // A null or empty format sends nothing.
    static void PrintMessage(const char* pszFormat, ...) LUM_PRINTF(1, 2);
    // Hands a finished text, unformatted, to OutputMessage of the registered instance.
    static void SendMessage(const std::string& text);

    // --- operations, in table order ---
    virtual void NewUniqueId(LumGuid& guidOut) = 0;
    virtual void SceneChanged();
    virtual void SelectAll(bool bSelect);
    virtual void RequestPropertyBarRefresh(bool bFull, bool bNow);
    virtual void RequestRedraw();
    virtual void RequestUpdate();
    virtual void RequestGenerationEditorRefresh(unsigned int uiRedrawBits);
    virtual void RequestToolBarUpdate();
    virtual void SwapBuffers();
    virtual void MakeGLContextCurrent();
    virtual void RepaintMaterialPreviews();
    virtual void MarkMeshPaneForUpdate(int nValue);
    virtual void UpdateTimeline();
    virtual bool UseGLBufferObjects();
    virtual void ReportRenderingFailure(const std::string& reason);
    virtual void ShowPropertyBar();
    virtual void RequestPropertyFilter(const std::string& text);
    virtual void ShowPropertyGroup(const std::string& groupName);
    virtual LumDisplaySystem* GetCurrentTreeDocument();
    virtual void SetBatchMode(bool bBatch);
    virtual void RenameSelected();
    virtual void RefreshGenerationEditor();
    virtual void RebuildUndoMenu();
    virtual float GetSizeIndicator();
    virtual void StartRecoveryTimer();
    virtual int GetShadowSampleCount();
    virtual void SetWaitCursor();
    virtual void RestoreCursor();
    virtual bool GetWarnAboutNodeEditLosses();
    virtual bool GetHighlightSelectedGeneratorsNodes();
    virtual bool GetUseSliders();
    virtual void ToggleUseSliders();
    virtual bool IsInteracting();
    virtual void ScheduleManipulatorUpdate();
    virtual unsigned char GetDrawFlags();
    virtual void SetThreadCount();
    virtual int GetEditMode();
    virtual void SetGeneratorEditMode();
    virtual void SetNodeEditMode();
    virtual bool AreGuidesHidden();
    virtual void SetGuidesHidden(bool bHidden);
    virtual void OnPropertyEdited(const std::string& propertyName);
    virtual float GetDisplayScale();
    // 0 Generator, 1 Generator (clearing the conflicting node edit), 2 Node, 3 Cancel.
    virtual int ResolveNodeGeneratorConflict();
    virtual bool ConfirmNodeEditLoss(unsigned int uiCount);
    virtual int GetFanVisibility();
    virtual void SetFanVisibility(int nVisibility);
    virtual int GetControlScheme();
    virtual bool IsRotateGesture();
    virtual bool IsPanGesture();
    virtual bool IsZoomGesture();
    virtual bool IsRollGesture();
    virtual bool IsDollyGesture();
    virtual bool IsFocusGesture();
    // The message sink. Called from any thread; the implementation serialises it.
    virtual void OutputMessage(const std::string& text);
    virtual bool IsBatchMode();
    virtual void AddUndoStep(LumPropertyContainer* pObject, const std::string& stepText, bool bForce);
    virtual void RevertLastChange();
    virtual bool IsReadingObject();
    virtual bool IsSaving();
    virtual bool IsLoading();
    virtual bool IsUndoRedo();
    virtual bool IsAutosaving();
    // The executable's folder, without a trailing separator.
    virtual std::string GetApplicationFolder();
    virtual std::string MakeRelativePath(const std::string& path);
    virtual std::string MakeAbsolutePath(const std::string& path);
    virtual bool CopyFile(const std::string& from, const std::string& to);
    // A new[] array of nNewWidth x nNewHeight x nChannels bytes owned by the caller, or null.
    virtual unsigned char* ResampleImage(int nWidth, int nHeight, int nChannels, const unsigned char* pPixels,
                                         int nNewWidth, int nNewHeight);
    virtual double GetSecondsSinceStart();
    virtual LumProperty* CreateCurveProperty(LumPropertyContainer* pContainer, const std::string& name,
                                             bool bSave);
    virtual bool IsControlDown();
    virtual bool IsShiftDown();
    virtual bool IsAltDown();
    // nKind: 0 select, 1 navigate, 2 right, as the control scheme maps buttons and modifiers.
    virtual bool IsMouseButtonDown(int nKind);
    virtual bool IsKeyDown(char cKey);
    virtual bool BeginProgress(const std::string& text, int nCount, bool bFlag);
    virtual bool UpdateProgress(int nValue, const std::string& text);
    virtual void EndProgress();
    virtual LumVector3 GetViewDirection();
    // The Tools menu's ambient-occlusion commands on the current model: compute (true) or clear.
    virtual void RunAmbientOcclusionCommand(bool bCompute);
    // The 3-D display's queries: the B key held in a tree window (false), the right-button
    // Alt gesture of the alternative control scheme (false), an off-screen render of the current
    // tree window running (the flag below), and a signed timeline step (nothing).
    virtual bool IsBKeyHeld();
    virtual bool IsAltSchemeAltGesture();
    virtual bool IsRenderingOffscreen();
    virtual void StepTimelineFrame(int nStep);

    // Set by a tree window around each off-screen frame; the default IsRenderingOffscreen
    // answers it. GUI thread only.
    static void SetRenderingOffscreen(bool bOn);
    static bool IsAnyWindowRenderingOffscreen();
};
