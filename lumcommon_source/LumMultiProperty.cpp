/*
 * Manages a table of child properties that grows and shrinks by whole rows, with one name template
 * and one type per column. The constructor checks the templates; AddRow then has the container or
 * the application create the cells, and RemoveRow deletes them and renumbers what follows. The
 * container is asked to delete children, while the rows here hold plain pointers, which
 * ForgetChild must clear when a child goes away by another route. Column options, defaults and
 * enabled states are kept so that later rows receive them too.
 */
#include "lumcommon_source/LumMultiProperty.h"

#include <algorithm>

#include "lumcommon_source/LumPropertyContainer.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The template with the row number in place of every "%d" and "%%" as '%'; any other '%' is
// kept as it stands, so a template is never used as a format string.
std::string FillTemplate(const std::string& pattern, int nRow)
{
    const std::string number = FormatString("%d", nRow);
    std::string out;
    out.reserve(pattern.size() + number.size());
    // Each pair is consumed as a unit, so for row 3 "a%d%%" gives "a3%", while "%%d" gives a
    // literal "%d" and no number. A '%' at the very end has no partner and is copied.
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        if (pattern[i] == '%' && i + 1 < pattern.size())
        {
            if (pattern[i + 1] == 'd')
            {
                out += number;
                ++i;
                continue;
            }
            if (pattern[i + 1] == '%')
            {
                out += '%';
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

} // namespace

LumMultiProperty::LumMultiProperty(const std::string& name, LumPropertyContainer* pContainer,
                                   const std::vector<std::string>& templates, const std::vector<int32_t>& types,
                                   bool bSave)
    : LumProperty(name, pContainer, LUM_PROPERTY_INTEGER, bSave), m_vTemplates(templates), m_vTypes(types)
{
    // Every template needs a "%d", or two rows would share a child name. With several templates
    // each also needs a ':' after its number, as in "[%d]:x" and "[%d]:y"; that makes the property
    // grouped. A single template may do without the ':'. A ':' between the first character and the
    // number is refused.
    bool bValid = !templates.empty() && !types.empty();
    bool bGrouped = false;
    for (size_t i = 0; bValid && i < templates.size(); ++i)
    {
        const std::string& pattern = templates[i];
        const size_t nNumber = pattern.find("%d");
        if (nNumber == std::string::npos)
        {
            bValid = false;
            break;
        }
        // A ':' as the first character does not count.
        const size_t nColon = pattern.size() > 1 ? pattern.find(':', 1) : std::string::npos;
        if (nColon == std::string::npos)
        {
            bValid = templates.size() == 1;
            bGrouped = false;
        }
        else if (nColon >= nNumber)
        {
            if (i == 0)
                bGrouped = true;
            else if (!bGrouped)
                bValid = false;
        }
        else
            bValid = false;
    }

    if (bValid)
    {
        m_usMultiFlags = kFlagValid | (bGrouped ? kFlagGrouped : 0);
        return;
    }
    // An invalid property still exists as an object, but without templates or types, so no column
    // data is left to build rows from.
    m_usMultiFlags = 0;
    m_vTemplates.clear();
    m_vTypes.clear();
    const LumPropertyContainer* pOwner = GetContainer();
    LumSysApp::PrintMessage("<error>Multiproperty [%s] in container [%s] is invalid\n", GetName().c_str(),
                            pOwner ? pOwner->GetName().c_str() : "(no container)");
}

LumMultiProperty::~LumMultiProperty() = default;

bool LumMultiProperty::IsMulti() const { return true; }

bool LumMultiProperty::HasUsableContainer() const { return IsValid() && GetContainer() != nullptr; }

std::string LumMultiProperty::ChildName(int nColumn, int nRow) const
{
    if (nColumn < 0 || nColumn >= GetColumnCount())
        return std::string();
    // A property "Light" with the template "[%d]:Color" names its cell in row 2 "Light[2]:Color".
    return GetName() + FillTemplate(m_vTemplates[static_cast<size_t>(nColumn)], nRow);
}

void LumMultiProperty::PostStructureChange()
{
    // The flag is raised before the container is told, so whoever reacts to the post already sees
    // it, and it is raised even when there is no container.
    m_ucFlags |= kFlagChanged;
    if (LumPropertyContainer* pContainer = GetContainer())
        pContainer->PostPropertyChange(LumPropertyContainer::kChangeValue | LumPropertyContainer::kChangeStructure,
                                       this);
}

LumProperty* LumMultiProperty::AddRow()
{
    if (!HasUsableContainer())
        return nullptr;
    LumPropertyContainer* pContainer = GetContainer();
    // The new row's number is the current count. This gives unused names only because RemoveRow
    // closes the gap after each removal.
    const int nRow = GetRowCount();
    const bool bSave = IsSavedWithObject();
    std::vector<LumProperty*> row;
    for (int nColumn = 0; nColumn < GetColumnCount(); ++nColumn)
    {
        const size_t c = static_cast<size_t>(nColumn);
        const std::string name = ChildName(nColumn, nRow);
        LumProperty* pChild = nullptr;
        if (c >= m_vTypes.size())
            pChild = nullptr;  // a template without a type makes no child
        else if (m_vTypes[c] == LUM_PROPERTY_CURVE)
        {
            // Curves come from the application, so without an instance the cell fails and the row
            // with it. The column's options, default and enabled state are applied only in the
            // other branch.
            if (LumSysApp* pApp = LumSysApp::GetInstance())
                pChild = pApp->CreateCurveProperty(pContainer, name, bSave);
        }
        else
        {
            pChild = pContainer->CreateProperty(name, m_vTypes[c], bSave);
            if (pChild)
            {
                auto itNames = m_mapOptionNames.find(nColumn);
                if (itNames != m_mapOptionNames.end())
                    pChild->SetOptions(itNames->second, m_mapOptionValues[nColumn]);
                // Options go in before the default value. Defaults and enabled states may be empty
                // lists, in which case the child keeps what CreateProperty gave it.
                if (c < m_vDefaults.size())
                    pChild->SetRawValue(m_vDefaults[c]);
                if (c < m_vbColumnEnabled.size())
                    pChild->SetEnabled(m_vbColumnEnabled[c]);
            }
        }
        if (pChild == nullptr)
        {
            // A row is whole or not there: the cells made so far would stay in the container as
            // loose properties, saved on their own and met again by the next row of that name.
            for (LumProperty* pMade : row)
                pContainer->DeleteProperty(pMade);
            row.clear();
            break;
        }
        row.push_back(pChild);
    }

    LumProperty* pFirst = nullptr;
    if (!row.empty())
    {
        // Read before the move below empties the local row.
        pFirst = row.front();
        m_vRows.push_back(std::move(row));
    }
    // Sent even when no row could be made.
    PostStructureChange();
    return pFirst;
}

void LumMultiProperty::RemoveRow(int nRow)
{
    if (!HasUsableContainer())
        return;
    LumPropertyContainer* pContainer = GetContainer();
    const int nCount = GetRowCount();
    // -1 means the last row. In an empty table it becomes -1 again and fails the range test, so
    // nothing is deleted, though the change is still posted.
    const int nTarget = nRow == -1 ? nCount - 1 : nRow;
    if (nTarget >= 0 && nTarget < nCount)
    {
        // Take the row out first, so the deletions below never meet it half-deleted.
        std::vector<LumProperty*> removed = std::move(m_vRows[static_cast<size_t>(nTarget)]);
        m_vRows.erase(m_vRows.begin() + nTarget);
        for (LumProperty* pChild : removed)
            if (pChild)
                pContainer->DeleteProperty(pChild);
        // Names carry the row number, so the rows behind the gap are renamed to match their new
        // places: with row 1 of four gone, rows 2 and 3 become 1 and 2. Going upwards, each new
        // name has just been freed by the row before.
        for (int r = nTarget; r < GetRowCount(); ++r)
        {
            const std::vector<LumProperty*>& row = m_vRows[static_cast<size_t>(r)];
            for (size_t c = 0; c < row.size(); ++c)
                if (row[c])
                    row[c]->SetName(ChildName(static_cast<int>(c), r));
        }
    }
    PostStructureChange();
}

LumProperty* LumMultiProperty::GetChild(int nRow, int nColumn) const
{
    // A null result can also mean a valid cell whose child was forgotten.
    if (!IsValid() || nRow < 0 || nRow >= GetRowCount() || nColumn < 0)
        return nullptr;
    const std::vector<LumProperty*>& row = m_vRows[static_cast<size_t>(nRow)];
    if (static_cast<size_t>(nColumn) >= row.size())
        return nullptr;
    return row[static_cast<size_t>(nColumn)];
}

LumProperty* LumMultiProperty::GetChildByIndex(int nIndex) const
{
    const int nColumns = GetColumnCount();
    if (!IsValid() || nColumns == 0 || nIndex < 0)
        return nullptr;
    // Cells count along the rows: with 3 columns, index 7 is row 2, column 1. The zero test above
    // guards this division.
    return GetChild(nIndex / nColumns, nIndex % nColumns);
}

std::vector<LumProperty*> LumMultiProperty::GetRow(int nRow) const
{
    if (!IsValid() || nRow < 0 || nRow >= GetRowCount())
        return {};
    // A copy of the row, with null left in place of forgotten children so that positions still
    // match columns.
    return m_vRows[static_cast<size_t>(nRow)];
}

std::vector<LumProperty*> LumMultiProperty::GetAllChildren() const
{
    std::vector<LumProperty*> all;
    // Nulls are skipped here, so once a child has been forgotten, positions in this list no longer
    // agree with GetChildByIndex.
    for (const std::vector<LumProperty*>& row : m_vRows)
        for (LumProperty* pChild : row)
            if (pChild)
                all.push_back(pChild);
    return all;
}

void LumMultiProperty::SetDefaultValues(const std::vector<LumPropertyValue>& values)
{
    if (!IsValid())
        return;
    if (values.size() != m_vTemplates.size())
    {
        LumSysApp::PrintMessage(
            "<error>LumMultiProperty (%s): size of default values (%d) does not match size of children (%d).\n",
            GetFullName().c_str(), static_cast<int>(values.size()), GetColumnCount());
        return;
    }
    // Used by AddRow only; cells that already exist keep their values.
    m_vDefaults = values;
}

void LumMultiProperty::SetColumnOptions(int nColumn, const std::vector<std::string>& names,
                                        const std::vector<int32_t>& values, const std::vector<bool>& vbKeepRows)
{
    if (!IsValid())
        return;
    if (nColumn < 0 || static_cast<size_t>(nColumn) >= m_vTypes.size() || nColumn >= GetColumnCount() ||
        m_vTypes[static_cast<size_t>(nColumn)] != LUM_PROPERTY_INTEGER)
    {
        LumSysApp::PrintMessage("<error>LumMultiProperty (%s): index %d is out of range or not an int type.\n",
                                GetFullName().c_str(), nColumn);
        return;
    }
    m_mapOptionNames[nColumn] = names;
    m_mapOptionValues[nColumn] = values;
    // This list replaces the one for all columns, not just nColumn. A true entry spares the
    // existing cells of its column from new options; a column beyond the list's end counts as
    // false. Rows added later take the new options either way.
    m_vbColumnKeepRows = vbKeepRows;
    const size_t c = static_cast<size_t>(nColumn);
    if (c < m_vbColumnKeepRows.size() && m_vbColumnKeepRows[c])
        return;
    for (const std::vector<LumProperty*>& row : m_vRows)
        if (c < row.size() && row[c])
            row[c]->SetOptions(names, values);
}

void LumMultiProperty::SetEnabled(bool bEnabled)
{
    if (!IsValid())
        return;
    // Rows added later follow the same state.
    m_vbColumnEnabled.assign(m_vTemplates.size(), bEnabled);
    // Only the cells are switched here; this property's own enabled state is not touched.
    for (const std::vector<LumProperty*>& row : m_vRows)
        for (LumProperty* pChild : row)
            if (pChild)
                pChild->SetEnabled(bEnabled);
}

void LumMultiProperty::ForgetChild(const LumProperty* pChild)
{
    for (std::vector<LumProperty*>& row : m_vRows)
        for (LumProperty*& pEntry : row)
            if (pEntry == pChild)
                pEntry = nullptr;
}
