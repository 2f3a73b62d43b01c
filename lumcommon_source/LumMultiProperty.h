#pragma once
// A table of properties: each row holds one child property per column, and rows are added and
// removed at run time. Children are ordinary properties of the same container, named by the
// multi-property's name followed by the column's template with the row number put in for
// "%d" (":Material %d" gives "Materials:Material 0"); the container owns them.
//
// The templates must either all have the row number before their first ':' (grouped rows,
// ":%d:Weight") or be a single template without a ':' after its first character. Any other
// set makes the property inert: it reports an error once and every operation does nothing.
// Threads: GUI thread only, like every property.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lumcommon_source/LumProperty.h"

class LumMultiProperty : public LumProperty
{
public:
    // An Integer property; checks the templates (one per column, each with "%d"). A type list
    // shorter than the template list leaves the later columns without a type: such a property
    // never adds a row.
    LumMultiProperty(const std::string& name, LumPropertyContainer* pContainer,
                     const std::vector<std::string>& templates, const std::vector<int32_t>& types, bool bSave);
    // Releases the tables; the children stay with the container.
    ~LumMultiProperty() override;

    // Sets the enabled state of every child and of the children of rows added later; the
    // multi-property's own flag is unchanged.
    void SetEnabled(bool bEnabled) override;
    bool IsMulti() const override;

    // Creates one child per column (curve columns through the application services) and
    // appends the row; answers its first child. Null, and no row, when invalid or without a
    // usable container, or when a column produced no child (a test application without curve
    // properties): then the children made for the row are deleted again. Always posts a value
    // and structure change when it ran.
    LumProperty* AddRow();
    // Deletes the children of the row (-1: the last row), moves later rows up and renames their
    // children for their new row number. Posts the change also when nothing was removed.
    void RemoveRow(int nRow);

    // Null when invalid, out of range or when that child was deleted on its own.
    LumProperty* GetChild(int nRow, int nColumn) const;
    // The child at row index / columns, column index % columns; null when out of range.
    LumProperty* GetChildByIndex(int nIndex) const;
    // A copy of the row, one entry per column (null for a child deleted on its own); empty when
    // invalid or out of range.
    std::vector<LumProperty*> GetRow(int nRow) const;
    // Every live child, row by row.
    std::vector<LumProperty*> GetAllChildren() const;

    int GetRowCount() const { return static_cast<int>(m_vRows.size()); }
    int GetColumnCount() const { return static_cast<int>(m_vTemplates.size()); }
    bool IsValid() const { return (m_usMultiFlags & kFlagValid) != 0; }
    bool IsGrouped() const { return (m_usMultiFlags & kFlagGrouped) != 0; }

    // Values for the children of rows added later, one per column; any other count is
    // reported and the old defaults stay.
    void SetDefaultValues(const std::vector<LumPropertyValue>& values);
    // Stores an option list for an Integer column and gives it to the existing rows' children
    // of that column unless vbKeepRows marks the column (vbKeepRows replaces the stored marks).
    // Other columns are reported and ignored.
    void SetColumnOptions(int nColumn, const std::vector<std::string>& names, const std::vector<int32_t>& values,
                          const std::vector<bool>& vbKeepRows);

    // The child's name for a row: the name, then the column's template with the row number.
    std::string ChildName(int nColumn, int nRow) const;
    // Called by the container when one of the children is deleted on its own.
    void ForgetChild(const LumProperty* pChild);

private:
    static constexpr uint16_t kFlagValid = 0x1;
    static constexpr uint16_t kFlagGrouped = 0x2;

    bool HasUsableContainer() const;
    void PostStructureChange();

    std::vector<std::vector<LumProperty*>> m_vRows;
    std::vector<std::string> m_vTemplates;
    std::vector<int32_t> m_vTypes;
    std::vector<LumPropertyValue> m_vDefaults;
    std::vector<bool> m_vbColumnEnabled;
    std::vector<bool> m_vbColumnKeepRows;
    std::map<int, std::vector<std::string>> m_mapOptionNames;
    std::map<int, std::vector<int32_t>> m_mapOptionValues;
    uint16_t m_usMultiFlags = 0;
};
