#pragma once
// The application services of the test programs: records every message and question,
// hands out deterministic unique ids and answers questions through the answer hook.
// Registered once per process by the test main, before any test runs.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "lumcommon_source/LumQuestion.h"
#include "lumcommon_source/LumSysApp.h"

class RecordingSysApp : public LumSysApp
{
public:
    RecordingSysApp();

    // The one registered instance of this process.
    static RecordingSysApp& Get();

    void NewUniqueId(LumGuid& guidOut) override;
    void OutputMessage(const std::string& text) override;
    int ResolveNodeGeneratorConflict() override;
    bool ConfirmNodeEditLoss(unsigned int uiCount) override;
    bool IsBatchMode() override { return m_bBatchMode; }
    bool IsLoading() override { return m_bLoading; }
    bool IsSaving() override { return m_bSaving; }
    // m_fnIsUndoRedo's answer (a test's main window), else m_bUndoRedo.
    bool IsUndoRedo() override { return m_fnIsUndoRedo ? m_fnIsUndoRedo() : m_bUndoRedo; }
    bool IsReadingObject() override { return m_bReadingObject; }
    // m_fnIsAutosaving's answer (a test's main window), else false.
    bool IsAutosaving() override { return m_fnIsAutosaving ? m_fnIsAutosaving() : false; }
    bool IsAltDown() override { return m_bAltDown; }
    bool IsShiftDown() override { return m_bShiftDown; }
    bool IsControlDown() override { return m_bControlDown; }
    float GetDisplayScale() override { return m_fDisplayScale; }
    // m_abMouseButtons by kind (0 select, 1 navigate, 2 right); false outside.
    bool IsMouseButtonDown(int nKind) override { return nKind >= 0 && nKind < 3 && m_abMouseButtons[nKind]; }
    int GetEditMode() override { return m_nEditMode; }
    int GetControlScheme() override { return m_nControlScheme; }
    bool IsRotateGesture() override { return m_bRotateGesture; }
    bool IsPanGesture() override { return m_bPanGesture; }
    bool IsZoomGesture() override { return m_bZoomGesture; }
    bool IsBKeyHeld() override { return m_bBKeyHeld; }
    bool IsRenderingOffscreen() override { return m_bRenderingOffscreen || IsAnyWindowRenderingOffscreen(); }
    LumDisplaySystem* GetCurrentTreeDocument() override { return m_pCurrentTreeDocument; }
    // True for the characters of m_sKeysDown (compared in upper case).
    bool IsKeyDown(char cKey) override;
    bool IsInteracting() override { return m_bInteracting; }
    double GetSecondsSinceStart() override { return m_dSeconds; }
    int GetFanVisibility() override { return m_nFanVisibility; }
    void StepTimelineFrame(int nStep) override { m_vTimelineSteps.push_back(nStep); }
    // Counts the request and hands it to m_fnRequestUpdate when set (a test's main window).
    void RequestUpdate() override
    {
        ++m_nUpdateRequests;
        if (m_fnRequestUpdate)
            m_fnRequestUpdate();
    }
    // Counts the call and hands it to m_fnSelectAll when set.
    void RefreshGenerationEditor() override
    {
        if (m_fnRefreshGenerationEditor)
            m_fnRefreshGenerationEditor();
    }
    void SelectAll(bool bSelect) override
    {
        ++m_nSelectAllCalls;
        if (m_fnSelectAll)
            m_fnSelectAll(bSelect);
    }
    bool UseGLBufferObjects() override { return m_bUseGLBufferObjects; }
    // Hands the request to m_fnRepaintMaterialPreviews when set (a test's main window).
    void RepaintMaterialPreviews() override
    {
        if (m_fnRepaintMaterialPreviews)
            m_fnRepaintMaterialPreviews();
    }
    // Records the reason in m_vRenderingFailures.
    void ReportRenderingFailure(const std::string& reason) override { m_vRenderingFailures.push_back(reason); }
    std::string GetApplicationFolder() override;
    // Records the step in m_vUndoSteps, then hands it to m_fnOnUndoStep when set.
    void AddUndoStep(LumPropertyContainer* pObject, const std::string& stepText, bool bForce) override;
    // Hands the request to m_fnOnPropertyBarRefresh when set.
    void RequestPropertyBarRefresh(bool bFull, bool bNow) override;
    // Answers m_fnCreateCurveProperty, or null when no hook is set (the default).
    LumProperty* CreateCurveProperty(LumPropertyContainer* pContainer, const std::string& name, bool bSave) override;
    // Paths relative to m_sModelFolder: absolute paths ("/...", "X:...", "//...") stay as they
    // are, "*" in front is dropped; other paths are joined to the folder. CopyFile never
    // overwrites an existing file.
    // m_fnMakeRelativePath and m_fnMakeAbsolutePath answer instead when set (a test's window).
    std::string MakeRelativePath(const std::string& path) override;
    std::string MakeAbsolutePath(const std::string& path) override;
    bool CopyFile(const std::string& from, const std::string& to) override;
    // Nearest-pixel resampling; counts its calls in m_nResampleCalls.
    unsigned char* ResampleImage(int nWidth, int nHeight, int nChannels, const unsigned char* pPixels,
                                 int nNewWidth, int nNewHeight) override;

    // Recorded messages, in arrival order (thread safe).
    std::vector<std::string> Messages() const;
    // All recorded messages joined, for substring checks.
    std::string AllText() const;
    // Recorded questions, in the order they were asked.
    std::vector<SLumQuestion> Questions() const;

    // Clears messages, questions and state flags, and installs an answer hook that gives
    // the default answer of every question. Every test fixture calls it first.
    void Reset();
    // Forgets the recorded messages and questions only.
    void ClearMessages();
    // Answers every further question with nAnswer (recording it still).
    void AnswerWith(int nAnswer);

    bool m_bBatchMode = false;
    bool m_abMouseButtons[3] = {false, false, false};
    bool m_bLoading = false;
    bool m_bSaving = false;
    bool m_bUndoRedo = false;
    bool m_bReadingObject = false;
    bool m_bAltDown = false;
    bool m_bUseGLBufferObjects = false;
    std::vector<std::string> m_vRenderingFailures;
    bool m_bShiftDown = false;
    bool m_bControlDown = false;
    float m_fDisplayScale = 1.0f;  // 1 + 2 x the display-scaling preference
    // Undo steps recorded through AddUndoStep, in order; cleared by Reset.
    struct SUndoStep
    {
        LumPropertyContainer* m_pObject;
        std::string m_sText;
        bool m_bForce;
    };
    std::vector<SUndoStep> m_vUndoSteps;
    // Optional receivers of undo steps and property-bar refreshes (a test's document and
    // property bar); cleared by Reset.
    std::function<void(LumPropertyContainer*, const std::string&, bool)> m_fnOnUndoStep;
    std::function<void(bool, bool)> m_fnOnPropertyBarRefresh;
    // Makes the curve properties of CreateCurveProperty; cleared by Reset.
    std::function<LumProperty*(LumPropertyContainer*, const std::string&, bool)> m_fnCreateCurveProperty;
    // Answers IsAutosaving; cleared by Reset.
    std::function<bool()> m_fnIsAutosaving;
    std::function<bool()> m_fnIsUndoRedo;
    std::function<void()> m_fnRequestUpdate;
    std::function<void()> m_fnRepaintMaterialPreviews;
    // The path services of a test's window; cleared by Reset.
    std::function<std::string(const std::string&)> m_fnMakeRelativePath, m_fnMakeAbsolutePath;
    int m_nResampleCalls = 0;
    // The answer of GetCurrentTreeDocument (a test's document); cleared by Reset.
    LumDisplaySystem* m_pCurrentTreeDocument = nullptr;
    // The answer of GetApplicationFolder: the test data folder unless a test sets another one
    // (for example a folder beside data/app_data); restored by Reset.
    std::string m_sApplicationFolder;
    std::string m_sModelFolder;  // the current model's folder, without a trailing '/'
    // The edit mode answered by GetEditMode (0 generator editing, 4 and above node editing).
    int m_nEditMode = 0;
    // Control scheme, gesture answers, held keys and the clock of the view tests; cleared by Reset.
    int m_nControlScheme = 0;
    bool m_bRotateGesture = false;
    bool m_bPanGesture = false;
    bool m_bZoomGesture = false;
    bool m_bBKeyHeld = false;
    bool m_bRenderingOffscreen = false;
    std::string m_sKeysDown;
    bool m_bInteracting = false;
    double m_dSeconds = 0.0;
    int m_nFanVisibility = 0;
    std::vector<int> m_vTimelineSteps;
    int m_nUpdateRequests = 0;
    int m_nSelectAllCalls = 0;
    std::function<void(bool)> m_fnSelectAll;
    // Called by RefreshGenerationEditor when set.
    std::function<void()> m_fnRefreshGenerationEditor;

private:
    int Ask(const SLumQuestion& question);

    mutable std::mutex m_mutex;
    std::vector<std::string> m_vMessages;
    std::vector<SLumQuestion> m_vQuestions;
    uint32_t m_uiNextId = 1;
};
