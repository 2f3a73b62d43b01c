#pragma once
// What the unwrapped-mesh options list and how their size choice steps, without the dialog:
// the rows of a "Control by" choice, the size index after a layout switch, and the record of
// the choices that the dialog edits and texture baking reads.
#include <map>
#include <string>
#include <vector>

class CGenerator;
class CTreeModel;

// "Control by": rows per export geometry kind, per material of the library, per generator.
enum EUnwrapControlBy
{
    UNWRAP_BY_GEOMETRY_TYPE = 0,
    UNWRAP_BY_MATERIAL = 1,
    UNWRAP_BY_GENERATOR = 2,
};

// The row labels, in row order: the seven geometry kinds; the library's materials in library
// order; the generators below the Tree generator in the model's descendant order. Materials and
// generators need a model (null: no rows). pGenerators, when given, receives the generator of
// each row.
std::vector<std::string> UnwrapControlRows(const CTreeModel* pModel, int nControlBy,
                                           std::vector<CGenerator*>* pGenerators = nullptr);

// The texture sizes of the size choice, by index (4096 down to 256), and the index after the
// layout turned to atlas (two steps larger) or to UDIM tiles (two steps smaller), kept in range.
int UnwrapTextureSize(int nIndex);
int UnwrapSizeAfterLayout(int nIndex, bool bAtlas);

// One row of the options: its action ("Stacked" or "Unwrapped") and its scale slider (0..1000).
struct SUnwrapRow
{
    bool m_bUnwrapped = false;
    int m_nScale = 1000;
};

// The unwrapped-mesh choices as values. A fresh record is what the dialog shows once a model is
// set: atlas, 4096, favour 25, control by geometry type, every row "Stacked" at full scale.
// Rows that do not exist answer "Stacked" and 1.0, so an empty row list behaves like a fresh one.
struct SUnwrapOptions
{
    int m_nControlBy = UNWRAP_BY_GEOMETRY_TYPE;
    std::vector<SUnwrapRow> m_vecRows = std::vector<SUnwrapRow>(7);
    // The row of each listed generator (control by generator); not owned.
    std::map<const CGenerator*, int> m_mapGeneratorRows;
    bool m_bAtlas = true;
    int m_nSizeIndex = 0;  // into 4096, 2048, 1024, 512, 256
    int m_nFavor = 25;     // "Area to favor": 0 surface .. 100 texture

    bool IsRowActionSecond(int nRow) const
    {
        return nRow >= 0 && nRow < static_cast<int>(m_vecRows.size()) && m_vecRows[static_cast<size_t>(nRow)].m_bUnwrapped;
    }
    float GetRowScale(int nRow) const
    {
        if (nRow < 0 || nRow >= static_cast<int>(m_vecRows.size()))
            return 1.0f;
        return static_cast<float>(m_vecRows[static_cast<size_t>(nRow)].m_nScale) / 1000.0f;
    }
    // The row listing the generator; 0 for one not listed.
    int GetGeneratorRow(const CGenerator* pGenerator) const
    {
        const auto it = m_mapGeneratorRows.find(pGenerator);
        return it != m_mapGeneratorRows.end() ? it->second : 0;
    }
    int GetTextureSize() const { return UnwrapTextureSize(m_nSizeIndex); }
    float GetAtlasFavor() const { return static_cast<float>(m_nFavor) / 100.0f; }
};
