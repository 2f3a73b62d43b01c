/*
 * Builds the program's version texts from the version constants and judges an update server's
 * reply against the running version. Both versions go through the same strict parser, and the
 * validity flag, not the returned order, decides whether the reply can be used at all.
 */
#include "dadedor/shell/VersionStrings.h"

#include <algorithm>
#include <vector>

#include "lumcommon_source/LumFormat.h"

void BuildVersionStrings(std::string& versionOut, std::string& productOut, std::string& editionOut)
{
    versionOut = FormatString("%d.%d.%d", kVersionMajor, kVersionMinor, kVersionPatch);
    editionOut = "Atelier Edition";
    productOut = "Dadedor v" + versionOut + " (" + editionOut + ")";
}

namespace
{
bool SplitVersion(const std::string& text, std::vector<long>& parts)
{
    parts.clear();
    size_t i = 0;
    while (true)
    {
        const size_t nStart = i;
        long nValue = 0;
        // Nine digits at most keep the value within a 32-bit long; a tenth digit makes the check
        // below reject the text.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - nStart < 9)
            nValue = nValue * 10 + (text[i++] - '0');
        // Each part needs a digit, so "", "8." and "8..4" all fail here.
        if (i == nStart || (i < text.size() && text[i] >= '0' && text[i] <= '9'))
            return false;
        parts.push_back(nValue);
        if (i == text.size())
            return true;
        if (text[i] != '.')
            return false;
        ++i;
    }
}
}  // namespace

int CompareVersions(const std::string& a, const std::string& b, bool& bValid)
{
    std::vector<long> vA, vB;
    bValid = SplitVersion(a, vA) && SplitVersion(b, vB);
    // This 0 is the same value as for equal versions, so callers must test bValid first.
    if (!bValid)
        return 0;
    for (size_t i = 0; i < std::max(vA.size(), vB.size()); ++i)
    {
        // "8.4" equals "8.4.0", and "8.10" is newer than "8.9" because the parts compare as
        // numbers.
        const long nA = i < vA.size() ? vA[i] : 0, nB = i < vB.size() ? vB[i] : 0;
        if (nA != nB)
            return nA < nB ? -1 : 1;
    }
    return 0;
}

SUpdateCheckAnswer AnswerUpdateReply(const std::string& running, const std::string& reply, const std::string& server)
{
    SUpdateCheckAnswer answer;
    const size_t nStart = reply.find_first_not_of(" \t\r\n");
    const size_t nEnd = nStart == std::string::npos ? nStart : reply.find_first_of(" \t\r\n", nStart);
    // A blank reply gives an empty word, which CompareVersions reports as invalid. For
    // "8.5.0\nnotes" the word is "8.5.0"; when nothing follows the word, the length derived from
    // npos still reaches the end of the reply.
    const std::string newest = nStart == std::string::npos ? std::string() : reply.substr(nStart, nEnd - nStart);
    bool bValid = false;
    const int nOrder = CompareVersions(running, newest, bValid);
    if (!bValid)
    {
        answer.m_sText = "The update server gave no version number.";
        answer.m_sInformativeText = "Asked " + server + "; its reply does not start with a version such as 8.4.0.";
        return answer;
    }
    answer.m_bNewer = nOrder < 0;
    answer.m_sText = answer.m_bNewer ? "Dadedor " + newest + " is available; this is " + running + "."
                                     : "Dadedor " + running + " is the newest version.";
    return answer;
}
