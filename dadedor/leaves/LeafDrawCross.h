#pragma once
// An axis-aligned cross of half size h about c, as three GL_LINES segments (x, y, z). Call
// between glBegin(GL_LINES) and glEnd() on the GUI thread, from the GL drawing files.
#include "lumcommon_source/LumVector.h"

void DrawAxisCross(const LumVector3& c, float h);
