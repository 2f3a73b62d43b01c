/*
 * Splits a message into a kind, a flush mark and clean text in one left-to-right scan. At each '<'
 * the kind tags are tried first, then the flush tag; a match is skipped, and everything else is
 * copied. Tags count wherever they stand, not just at the start.
 */
#include "lumcommon_source/LumMessageTags.h"

#include <cstring>

namespace {

struct STagRule
{
    const char* m_pszTag;
    ELumMessageKind m_eKind;
};

// Kind tags; "<flush>" is handled apart because it ends a text rather than opening it.
const STagRule kKindTags[] = {
    {kTagError, ELumMessageKind::Error},
    {kTagWarning, ELumMessageKind::Warning},
    {kTagAlert, ELumMessageKind::Alert},
    {kTagFatal, ELumMessageKind::Fatal},
};

} // namespace

SLumMessage ParseLumMessage(const std::string& text)
{
    SLumMessage message;
    bool bKindFound = false;
    message.m_sText.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        if (text[i] == '<')
        {
            bool bMatched = false;
            for (const STagRule& rule : kKindTags)
            {
                const size_t n = std::strlen(rule.m_pszTag);
                if (text.compare(i, n, rule.m_pszTag) == 0)
                {
                    if (!bKindFound)
                        message.m_eKind = rule.m_eKind;
                    // Later kind tags are still cut out but change nothing: "<warning>a<error>b"
                    // gives Warning with "ab".
                    bKindFound = true;
                    i += n;
                    bMatched = true;
                    break;
                }
            }
            if (!bMatched && text.compare(i, std::strlen(kTagFlush), kTagFlush) == 0)
            {
                message.m_bFlush = true;
                i += std::strlen(kTagFlush);
                bMatched = true;
            }
            if (bMatched)
                continue;
        }
        // A '<' that opens no known tag stays in the text, so "a<b" comes through whole.
        message.m_sText += text[i];
        ++i;
    }
    return message;
}
