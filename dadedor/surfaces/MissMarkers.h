#pragma once
// The markers of rays that missed: the points at 0, 2, 4 ... as red 10-pixel points and each pair
// (0-1, 2-3 ...) as a red line. GUI thread, current context; defined in a drawing file. Leaves
// the colour and the point size set.
#include <vector>

#include "lumcommon_source/LumVector.h"

void DrawMissMarkers(const std::vector<LumVector3>& vLines);
