/*
 * Routes questions to one replaceable hook and bounds-checks the index it answers.
 */
#include "lumcommon_source/LumQuestion.h"

namespace {

LumAnswerHook& Hook()
{
    // Built on first use, so static initialisers elsewhere can already install a hook.
    static LumAnswerHook s_hook;
    return s_hook;
}

} // namespace

void LumSetAnswerHook(LumAnswerHook hook)
{
    Hook() = std::move(hook);
}

int LumAskQuestion(const SLumQuestion& question)
{
    if (!Hook())
        return question.m_nDefaultAnswer;
    const int nAnswer = Hook()(question);
    if (nAnswer < 0 || nAnswer >= static_cast<int>(question.m_vButtons.size()))
        return question.m_nDefaultAnswer;
    return nAnswer;
}
