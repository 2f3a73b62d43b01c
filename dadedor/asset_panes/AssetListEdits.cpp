/*
 * Edits a plain vector of rows: new and copied rows go to the end under a free name, and selected
 * rows move or vanish by index. The name search splits the candidate into words, raises or adds a
 * number and joins the words again until no row bears the result. The selection is a separate
 * vector of flags by row, which the edits read but do not change.
 */
#include "dadedor/asset_panes/AssetListEdits.h"

#include <charconv>
#include <utility>

namespace {

// Starts with one empty word, so back() is valid even for empty text. "a  b" gives "a", "" and
// "b", which JoinWithSpaces turns back into the same text.
std::vector<std::string> SplitOnSpaces(const std::string& text)
{
    std::vector<std::string> vWords(1);
    for (char c : text)
    {
        if (c == ' ')
            vWords.emplace_back();
        else
            vWords.back() += c;
    }
    return vWords;
}

std::string JoinWithSpaces(const std::vector<std::string>& vWords)
{
    std::string text;
    for (size_t i = 0; i < vWords.size(); ++i)
    {
        if (i > 0)
            text += ' ';
        text += vWords[i];
    }
    return text;
}

// The whole word as a base-10 integer (optional sign).
bool ReadInteger(const std::string& word, long long& nOut)
{
    if (word.empty())
        return false;
    const char* pBegin = word.data();
    const char* pEnd = pBegin + word.size();
    // from_chars accepts a minus sign but no plus.
    if (*pBegin == '+')
        ++pBegin;
    const auto result = std::from_chars(pBegin, pEnd, nOut);
    // The end test refuses a word such as "2b"; the upper limit leaves room for the caller's n +
    // 1.
    return result.ec == std::errc() && result.ptr == pEnd && nOut < (1LL << 62);
}

bool IsTaken(const std::vector<SAssetEditEntry>& vEntries, const std::string& name)
{
    for (const SAssetEditEntry& entry : vEntries)
        if (entry.m_sName == name)
            return true;
    return false;
}

} // namespace

std::string MakeUniqueEntryName(const std::vector<SAssetEditEntry>& vEntries, const std::string& candidate)
{
    std::vector<std::string> vWords = SplitOnSpaces(candidate);
    std::string name = candidate;
    // With "Leaf" and "Leaf 2" taken, "Leaf" becomes "Leaf 2" and then "Leaf 3".
    while (IsTaken(vEntries, name))
    {
        long long n = 0;
        if (ReadInteger(vWords.back(), n))
            vWords.back() = std::to_string(n + 1);
        else
            vWords.push_back("2");
        name = JoinWithSpaces(vWords);
    }
    return name;
}

size_t AddNewEntry(std::vector<SAssetEditEntry>& vEntries, const std::string& sNewName)
{
    SAssetEditEntry entry;
    entry.m_sName = MakeUniqueEntryName(vEntries, sNewName);
    vEntries.push_back(entry);
    return vEntries.size() - 1;
}

size_t DuplicateEntry(std::vector<SAssetEditEntry>& vEntries, size_t uiSource)
{
    // This reference points into the vector, so it is read before push_back, which may move the
    // rows.
    const SAssetEditEntry& source = vEntries[uiSource];
    SAssetEditEntry entry;
    entry.m_nCopySourceID = source.m_nID >= 0 ? source.m_nID : source.m_nCopySourceID;
    entry.m_sName = MakeUniqueEntryName(vEntries, source.m_sName + " Copy");
    vEntries.push_back(entry);
    return vEntries.size() - 1;
}

std::vector<size_t> MoveEntriesUp(std::vector<SAssetEditEntry>& vEntries, const std::vector<bool>& vSelected)
{
    std::vector<size_t> vMoved;
    if (vEntries.size() < 2)
        return vMoved;
    // Going from the top keeps a block in order: with B and C selected in A B C, the swaps give B
    // A C, then B C A, and rows 0 and 1 are returned.
    for (size_t r = 1; r < vEntries.size(); ++r)
        if (r < vSelected.size() && vSelected[r])
        {
            std::swap(vEntries[r], vEntries[r - 1]);
            vMoved.push_back(r - 1);
        }
    return vMoved;
}

std::vector<size_t> MoveEntriesDown(std::vector<SAssetEditEntry>& vEntries, const std::vector<bool>& vSelected)
{
    std::vector<size_t> vMoved;
    if (vEntries.size() < 2)
        return vMoved;
    for (size_t r = vEntries.size() - 1; r-- > 0;)
        if (r < vSelected.size() && vSelected[r])
        {
            std::swap(vEntries[r], vEntries[r + 1]);
            vMoved.push_back(r + 1);
        }
    return vMoved;
}

void RemoveEntries(std::vector<SAssetEditEntry>& vEntries, const std::vector<bool>& vSelected)
{
    // Erasing from the end keeps the lower rows in step with vSelected.
    for (size_t r = vEntries.size(); r-- > 0;)
        if (r < vSelected.size() && vSelected[r])
            vEntries.erase(vEntries.begin() + static_cast<std::ptrdiff_t>(r));
}
