#pragma once
// Edits that the generator resets of a node kind make on a generator's property table: entries
// by record index, curve values and presets. Each notifies its property only when it changes
// something. GUI thread, like the property table.
#include <vector>

class CSplineProperty;
class LumProperty;
using NodePropertyTable = std::vector<LumProperty*>;

namespace PropertyTableEdits
{
// The entry of record n, null when out of range or absent.
LumProperty* TableEntry(const NodePropertyTable& vTable, int n);
// The entry of record n when it is a curve property, else null.
CSplineProperty* TableCurve(const NodePropertyTable& vTable, int n);
void SetValueAndVariance(CSplineProperty& p, float fValue, float fVariance);
// The preset of the first curve over the parent (created when missing).
void SetFirstListPreset(CSplineProperty& p, int nPreset);
// The preset of the property's own curve (created when missing).
void SetOwnPreset(CSplineProperty& p, int nPreset);
// "Lightmap:Weight" back to 1, its first parent curve preset 1 and its own curve preset 9.
void ResetLightmapWeight(CSplineProperty& p);
// The own curve of a wind weight: from (0, 0), flat at first, rising to (1, 1).
void SetRisingWindWeightCurve(CSplineProperty& p);
}  // namespace PropertyTableEdits
