/*
 * Defines the two curve clipboards that the whole process shares.
 */
#include "dadedor/property_ui/CurveClipboard.h"

LumBezierSpline g_curveClipboard;
std::vector<LumBezierSpline> g_curveListClipboard;
