#pragma once
// Whether a property changed since the last refresh: itself, or for a row list any of its cells.
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumProperty.h"

inline bool PropertyOrCellChanged(LumProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    if (pProperty->IsChanged())
        return true;
    if (!pProperty->IsMulti())
        return false;
    auto* pMulti = static_cast<LumMultiProperty*>(pProperty);
    for (int nRow = 0; nRow < pMulti->GetRowCount(); ++nRow)
        for (LumProperty* pCell : pMulti->GetRow(nRow))
            if (pCell != nullptr && pCell->IsChanged())
                return true;
    return false;
}
