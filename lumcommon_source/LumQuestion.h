#pragma once
// Modal questions. Every question of the program goes through LumAskQuestion; the main window
// installs a hook that shows a message box, batch mode and tests install hooks that answer
// without asking. With no hook installed the default answer is returned.
#include <functional>
#include <string>
#include <vector>

struct SLumQuestion
{
    enum class EIcon
    {
        Warning,
        Information,
    };
    std::string m_sTitle;
    std::string m_sText;
    std::string m_sInformativeText;
    std::vector<std::string> m_vButtons;  // answers are indices into this list
    int m_nDefaultAnswer = 0;
    // The answer of Escape or of closing the box; -1: the default answer.
    int m_nEscapeAnswer = -1;
    EIcon m_eIcon = EIcon::Warning;
};

using LumAnswerHook = std::function<int(const SLumQuestion&)>;

// Installs the process-wide answer hook (an empty hook removes it). GUI thread only.
void LumSetAnswerHook(LumAnswerHook hook);

// The hook's answer, or the question's default answer when no hook is installed.
// An answer outside the button list becomes the default answer.
int LumAskQuestion(const SLumQuestion& question);
