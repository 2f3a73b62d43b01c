#pragma once
// The process-wide curve clipboards: one curve (copied by curve buttons in profile mode and by
// the curve editor) and one parent-level curve list (curve buttons in parent mode). Empty
// until the first copy: the curve has no control points, the list no curves. Nothing goes to
// the system clipboard. GUI thread only.
#include <vector>

#include "lumcommon_source/LumBezierSpline.h"

extern LumBezierSpline g_curveClipboard;
extern std::vector<LumBezierSpline> g_curveListClipboard;
