/*
 * Draws the spline's samples as a line strip fitted into the given rectangle, with sample x
 * running from 0 at x0 to 1 at x1.
 */
#include <GL/glew.h>

#include <algorithm>

#include "lumcommon_source/LumBezierSpline.h"

void LumBezierSpline::Draw(float x0, float x1, float y0, float y1) const
{
    if (m_vecSamples.empty())
        return;
    // The value range is widened to include 0 and 1, so the divisor is at least 1. With a range of
    // -0.5 to 1, a sample of 0.25 lands halfway up.
    const float fLow = std::min(m_fRangeMin, 0.0f);
    const float fHigh = std::max(m_fRangeMax, 1.0f);
    glBegin(GL_LINE_STRIP);
    for (const LumVector2& s : m_vecSamples)
        glVertex2f((x1 - x0) * s.x + x0, (s.y - fLow) / (fHigh - fLow) * (y1 - y0) + y0);
    glEnd();
}
