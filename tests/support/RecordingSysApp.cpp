/*
 * Answers the services of LumSysApp from state that a test sets, and keeps what was asked of it.
 * Messages and questions sit in two vectors behind m_mutex and are handed out as copies; the other
 * recordings and the settings are public fields used without a lock. Both question methods go
 * through Ask, which stores the question and then takes the answer from the hook installed last,
 * by Reset or AnswerWith. Optional m_fn receivers get the requests passed on or replace the
 * built-in answer. Reset drops receivers and settings, so a test must make its own after it.
 */
#include "tests/support/RecordingSysApp.h"
#include <cctype>

#include <QtCore/QFile>

// The base gets the pointer before the members of this class are constructed. Reset then supplies
// what the member initialisers do not: the application folder and the answer hook.
RecordingSysApp::RecordingSysApp() : LumSysApp(this)
{
    Reset();
}

RecordingSysApp& RecordingSysApp::Get()
{
    // Made on the first call and never deleted, so destructors that run at program exit can still
    // use it.
    static RecordingSysApp* s_pApp = new RecordingSysApp();
    return *s_pApp;
}

void RecordingSysApp::NewUniqueId(LumGuid& guidOut)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    guidOut = LumGuid();
    // The counter starts at 1 and Reset leaves it alone, so ids stay distinct across the tests of
    // a process: the first has m_uiData1 1, the next 2.
    guidOut.m_uiData1 = m_uiNextId++;
    guidOut.m_usData2 = 0x5359;  // "SY": marks ids made by the tests
}

void RecordingSysApp::OutputMessage(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vMessages.push_back(text);
}

int RecordingSysApp::Ask(const SLumQuestion& question)
{
    {
        // The lock ends with this block, before the hook runs. A hook that calls Questions or
        // OutputMessage would otherwise lock the same non-recursive mutex again and hang.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vQuestions.push_back(question);
    }
    return LumAskQuestion(question);
}

int RecordingSysApp::ResolveNodeGeneratorConflict()
{
    SLumQuestion question;
    question.m_sTitle = "Resolve Node/Generator Conflict";
    question.m_vButtons = {"Generator", "Generator (clearing the conflicting node edit)", "Node", "Cancel"};
    // Answers are button indexes: 3 is "Cancel", so under the hook of Reset a conflict is
    // cancelled.
    question.m_nDefaultAnswer = 3;
    return Ask(question);
}

bool RecordingSysApp::ConfirmNodeEditLoss(unsigned int uiCount)
{
    SLumQuestion question;
    question.m_sTitle = "Confirm Node Edit Loss";
    question.m_sText = uiCount == 1 ? std::string("Warning: this action will result in the loss of 1 node edit.")
                                    : FormatString("Warning: this action will result in the loss of %u node edits.",
                                                   uiCount);
    question.m_sInformativeText = "Continue?";
    question.m_vButtons = {"Always Yes", "Yes", "No"};
    question.m_nDefaultAnswer = 1;
    // Only index 2, "No", refuses. 0 and 1 both confirm, as does an index without a button, such
    // as 3.
    return Ask(question) != 2;
}

std::string RecordingSysApp::GetApplicationFolder()
{
    return m_sApplicationFolder;
}

void RecordingSysApp::AddUndoStep(LumPropertyContainer* pObject, const std::string& stepText, bool bForce)
{
    // Stored before the receiver runs, so the receiver already finds its step at the end of the
    // list. The object is kept as a bare pointer, which must not be followed once the object is
    // gone.
    m_vUndoSteps.push_back({pObject, stepText, bForce});
    if (m_fnOnUndoStep)
        m_fnOnUndoStep(pObject, stepText, bForce);
}

void RecordingSysApp::RequestPropertyBarRefresh(bool bFull, bool bNow)
{
    if (m_fnOnPropertyBarRefresh)
        m_fnOnPropertyBarRefresh(bFull, bNow);
}

LumProperty* RecordingSysApp::CreateCurveProperty(LumPropertyContainer* pContainer, const std::string& name,
                                                  bool bSave)
{
    return m_fnCreateCurveProperty ? m_fnCreateCurveProperty(pContainer, name, bSave) : nullptr;
}

std::string RecordingSysApp::MakeRelativePath(const std::string& path)
{
    if (m_fnMakeRelativePath)
        return m_fnMakeRelativePath(path);
    // The added slash keeps sibling folders apart: with the folder "/a/tree", "/a/tree/bark.png"
    // becomes "bark.png", but "/a/tree2/bark.png" comes back whole.
    const std::string prefix = m_sModelFolder + "/";
    if (!m_sModelFolder.empty() && path.compare(0, prefix.size(), prefix) == 0)
        return path.substr(prefix.size());
    return path;
}

std::string RecordingSysApp::MakeAbsolutePath(const std::string& path)
{
    if (m_fnMakeAbsolutePath)
        return m_fnMakeAbsolutePath(path);
    // Tested before the folder is considered, so "*bark.png" gives "bark.png" and is not joined to
    // it.
    if (!path.empty() && path[0] == '*')
        return path.substr(1);
    const bool bAbsolute = (!path.empty() && path[0] == '/') || (path.size() >= 2 && path[1] == ':');
    if (bAbsolute || m_sModelFolder.empty())
        return path;
    return m_sModelFolder + "/" + path;
}

bool RecordingSysApp::CopyFile(const std::string& from, const std::string& to)
{
    return QFile::copy(QString::fromStdString(from), QString::fromStdString(to));
}

unsigned char* RecordingSysApp::ResampleImage(int nWidth, int nHeight, int nChannels, const unsigned char* pPixels,
                                              int nNewWidth, int nNewHeight)
{
    // Counted before the arguments are checked, so refused calls are included.
    ++m_nResampleCalls;
    if (!pPixels || nWidth <= 0 || nHeight <= 0 || nChannels <= 0 || nNewWidth <= 0 || nNewHeight <= 0)
        return nullptr;
    // Allocated with new[] and handed over to the caller; nothing here keeps the pointer.
    unsigned char* pOut = new unsigned char[static_cast<size_t>(nNewWidth) * nNewHeight * nChannels];
    for (int y = 0; y < nNewHeight; ++y)
        for (int x = 0; x < nNewWidth; ++x)
        {
            // The division rounds down, which keeps sx below nWidth and sy below nHeight. Going
            // from 4 columns to 2 reads columns 0 and 2; going from 2 to 4 reads 0, 0, 1, 1.
            const int sx = x * nWidth / nNewWidth, sy = y * nHeight / nNewHeight;
            for (int c = 0; c < nChannels; ++c)
                pOut[(static_cast<size_t>(y) * nNewWidth + x) * nChannels + c] =
                    pPixels[(static_cast<size_t>(sy) * nWidth + sx) * nChannels + c];
        }
    return pOut;
}

std::vector<std::string> RecordingSysApp::Messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vMessages;
}

std::string RecordingSysApp::AllText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string all;
    // No separator is put between messages, so a substring can match across the end of one and the
    // start of the next.
    for (const std::string& m : m_vMessages)
        all += m;
    return all;
}

std::vector<SLumQuestion> RecordingSysApp::Questions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vQuestions;
}

void RecordingSysApp::ClearMessages()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vMessages.clear();
    m_vQuestions.clear();
}

void RecordingSysApp::Reset()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vMessages.clear();
        m_vQuestions.clear();
    }
    // From here on nothing is locked, so no other thread may be using these fields during a Reset.
    m_bBatchMode = m_bLoading = m_bSaving = m_bUndoRedo = m_bReadingObject = m_bAltDown = false;
    m_bUseGLBufferObjects = false;
    m_vRenderingFailures.clear();
    m_bShiftDown = m_bControlDown = false;
    m_fDisplayScale = 1.0f;
    m_abMouseButtons[0] = m_abMouseButtons[1] = m_abMouseButtons[2] = false;
    m_fnCreateCurveProperty = nullptr;
    m_fnIsAutosaving = nullptr;
    m_fnIsUndoRedo = nullptr;
    m_fnRequestUpdate = nullptr;
    m_fnRepaintMaterialPreviews = nullptr;
    m_fnMakeRelativePath = nullptr;
    m_fnMakeAbsolutePath = nullptr;
    m_vUndoSteps.clear();
    m_fnOnUndoStep = nullptr;
    m_fnOnPropertyBarRefresh = nullptr;
    m_nResampleCalls = 0;
    m_pCurrentTreeDocument = nullptr;
    m_sApplicationFolder = SYLVA_TEST_DATA_DIR;
    m_sModelFolder.clear();
    m_nEditMode = 0;
    m_nControlScheme = 0;
    m_bRotateGesture = m_bPanGesture = m_bZoomGesture = m_bBKeyHeld = m_bRenderingOffscreen = false;
    m_sKeysDown.clear();
    m_bInteracting = false;
    m_dSeconds = 0.0;
    m_nFanVisibility = 0;
    m_vTimelineSteps.clear();
    m_nUpdateRequests = 0;
    m_nSelectAllCalls = 0;
    m_fnSelectAll = nullptr;
    m_fnRefreshGenerationEditor = nullptr;
    // Replaces a hook left by AnswerWith, so a fixed answer does not carry over into the next
    // test.
    LumSetAnswerHook([](const SLumQuestion& q) { return q.m_nDefaultAnswer; });
}

bool RecordingSysApp::IsKeyDown(char cKey)
{
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF.
    const char cUpper = static_cast<char>(std::toupper(static_cast<unsigned char>(cKey)));
    for (char c : m_sKeysDown)
        if (std::toupper(static_cast<unsigned char>(c)) == cUpper)
            return true;
    return false;
}

void RecordingSysApp::AnswerWith(int nAnswer)
{
    // Holds until the next AnswerWith or Reset. The number is not checked against the buttons of
    // the question.
    LumSetAnswerHook([nAnswer](const SLumQuestion&) { return nAnswer; });
}
