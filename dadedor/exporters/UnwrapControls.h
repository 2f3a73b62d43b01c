#pragma once
// What the unwrapped-mesh options list and how their size choice steps, without the dialog:
// the rows of a "Control by" choice and the size index after a layout switch.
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
