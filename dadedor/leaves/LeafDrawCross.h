#pragma once
// An axis-aligned cross of half size h about c, as three GL_LINES segments (x, y, z). Call
// between glBegin(GL_LINES) and glEnd() on the GUI thread; included by the GL drawing files only.
#include <GL/glew.h>

#include "lumcommon_source/LumVector.h"

inline void DrawAxisCross(const LumVector3& c, float h)
{
    glVertex3f(c.x - h, c.y, c.z);
    glVertex3f(c.x + h, c.y, c.z);
    glVertex3f(c.x, c.y - h, c.z);
    glVertex3f(c.x, c.y + h, c.z);
    glVertex3f(c.x, c.y, c.z - h);
    glVertex3f(c.x, c.y, c.z + h);
}
