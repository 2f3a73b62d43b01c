#pragma once
// The entry list that the add/remove dialog edits, and its rules: unique names for new
// entries, duplicates that point at the library asset they copy, block moves and removals.
// Plain values, no widgets; GUI thread like its dialog.
#include <cstdint>
#include <string>
#include <vector>

// One row of the add/remove dialog. An entry with ID -1 is new: with a copy source of 0 or more
// it copies the settings of that library asset. The order of the list is the new library order;
// a library ID that no entry carries was removed.
struct SAssetEditEntry
{
    std::string m_sName;
    int32_t m_nID = -1;
    int32_t m_nCopySourceID = -1;
};

// The candidate, changed while an entry bears it exactly: its last space-separated word (empty
// words count) is incremented when it is a base-10 integer, else the word "2" is appended.
std::string MakeUniqueEntryName(const std::vector<SAssetEditEntry>& vEntries, const std::string& candidate);
// Appends a new entry named after sNewName (made unique); returns its row.
size_t AddNewEntry(std::vector<SAssetEditEntry>& vEntries, const std::string& sNewName);
// Appends "<name> Copy" (made unique) copying the source row's library asset: its ID when that
// is 0 or more, else its own copy source. Returns the new row.
size_t DuplicateEntry(std::vector<SAssetEditEntry>& vEntries, size_t uiSource);
// Moves every selected row (vSelected by row, shorter means unselected) one up, the first row
// staying; returns the rows that now hold the moved entries. MoveEntriesDown mirrors it.
std::vector<size_t> MoveEntriesUp(std::vector<SAssetEditEntry>& vEntries, const std::vector<bool>& vSelected);
std::vector<size_t> MoveEntriesDown(std::vector<SAssetEditEntry>& vEntries, const std::vector<bool>& vSelected);
// Erases the selected rows.
void RemoveEntries(std::vector<SAssetEditEntry>& vEntries, const std::vector<bool>& vSelected);
