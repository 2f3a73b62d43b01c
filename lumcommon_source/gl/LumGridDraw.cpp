// The GL drawing of the grid view: axes and grid (with its own projection or under the
// caller's) and the rubber-band overlay.
#include <GL/glew.h>

#include "lumcommon_source/LumGrid.h"
#include "lumcommon_source/LumGridDef.h"

namespace {

// Turns the two position lists from GetGridPositions into lines, points or crosses. A type that is
// none of the three draws nothing. Colour, blending and matrices are the caller's, and so is the
// attribute push that undoes the point sizes set here.
void DrawGrid(const LumGrid& grid, int32_t nType, float fStep, const LumRect& view)
{
    std::vector<float> vX, vY;
    grid.GetGridPositions(vX, vY);
    if (nType == LumGrid::kGridLines)
    {
        glBegin(GL_LINES);
        for (float x : vX)
        {
            glVertex2f(x, view.m_fMaxY);
            glVertex2f(x, view.m_fMinY);
        }
        for (float y : vY)
        {
            glVertex2f(view.m_fMaxX, y);
            glVertex2f(view.m_fMinX, y);
        }
        glEnd();
    }
    else if (nType == LumGrid::kGridPoints)
    {
        glPointSize(3.0f);
        glBegin(GL_POINTS);
        // One point per pair of positions, so 20 columns and 30 rows send 600 vertices.
        for (float x : vX)
            for (float y : vY)
                glVertex2f(x, y);
        glEnd();
    }
    else if (nType == LumGrid::kGridCrosses)
    {
        glPointSize(2.0f);
        // The arms reach a tenth of the step to each side: a step of 10 gives h = 1 and crosses 2
        // units across.
        const float h = fStep * 0.1f;
        glBegin(GL_LINES);
        for (float x : vX)
            for (float y : vY)
            {
                glVertex2f(x - h, y);
                glVertex2f(x + h, y);
                glVertex2f(x, y - h);
                glVertex2f(x, y + h);
            }
        glEnd();
    }
}

// With bEach false both lines are drawn or neither: the origin has to lie inside the view, edges
// included. The view bounds are also the end points of the lines.
void DrawAxes(const LumRect& v, bool bEach)
{
    const bool bHorizontal = v.m_fMinX <= 0.0f && 0.0f <= v.m_fMaxX;
    const bool bVertical = v.m_fMinY <= 0.0f && 0.0f <= v.m_fMaxY;
    glLineWidth(3.0f);
    glBegin(GL_LINES);
    if (bEach ? bHorizontal : (bHorizontal && bVertical))
    {
        glVertex2f(v.m_fMinX, 0.0f);
        glVertex2f(v.m_fMaxX, 0.0f);
    }
    if (bEach ? bVertical : (bHorizontal && bVertical))
    {
        glVertex2f(0.0f, v.m_fMinY);
        glVertex2f(0.0f, v.m_fMaxY);
    }
    glEnd();
    // Back to 1 so that grid lines drawn after the axes stay thin.
    glLineWidth(1.0f);
}

void SetBlending()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace

// Loads its own projection and modelview over the current ones. The attribute push does not cover
// matrices, so the caller has to set its own again before drawing anything else.
void LumGrid::Render()
{
    const LumGridDef& d = *m_pDef;
    // These groups hold the blend function, the enables, line width and point size. The current
    // colour is not among them, so the grid colour stays set after the pop.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_ALPHA_TEST);
    SetBlending();
    // The enum came with GL 1.3; an older context would raise a GL error for it.
    if (GLEW_VERSION_1_3)
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(d.m_cView.m_fMinX, d.m_cView.m_fMaxX, d.m_cView.m_fMinY, d.m_cView.m_fMaxY, d.m_fNearClip, d.m_fFarClip);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (d.m_bEnableRendering)
    {
        const LumColorRGBA& c = d.m_vecGridColor;
        glColor4f(c.r, c.g, c.b, c.a);
        DrawAxes(d.m_cView, true);
        // Leaves out a grid that would be too dense to read: at a density of 10 it is drawn only
        // while a pixel covers less than 2.5 units, that is, with lines more than 4 pixels apart.
        if (d.m_fGridDensity * 0.25f > GetUnitsPerPixel())
            DrawGrid(*this, d.m_eGridType, d.m_fGridDensity, d.m_cView);
    }
    glPopAttrib();
}

// Draws under the caller's matrices and leaves the depth test as it is. Unlike Render it has no
// density check, so a fine grid is drawn at any zoom.
void LumGrid::RenderFlat()
{
    const LumGridDef& d = *m_pDef;
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    SetBlending();
    glDisable(GL_FOG);
    if (d.m_bEnableRendering)
    {
        const LumColorRGBA& c = d.m_vecGridColor;
        glColor4f(c.r, c.g, c.b, c.a);
        DrawAxes(d.m_cView, false);
        DrawGrid(*this, d.m_eGridType, d.m_fGridDensity, d.m_cView);
    }
    glPopAttrib();
}

// The projection spans 0 to the map width and height, so m_cZoom is read in those units, with y
// growing upwards. The matrices are replaced and not restored.
void LumGrid::DrawOverlay(bool bPickMode)
{
    const LumGridDef& d = *m_pDef;
    if (d.m_nOverlayMode == kOverlayNone)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, d.m_nMapWidth, 0.0, d.m_nMapHeight, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Returns before glPushAttrib, which keeps the push and pop below paired.
    if (bPickMode)
    {
        glIndexi(d.m_nOverlayMode);
        return;
    }
    const LumRect& z = d.m_cZoom;
    auto loop = [&z]() {
        glBegin(GL_LINE_LOOP);
        glVertex2f(z.m_fMinX, z.m_fMinY);
        glVertex2f(z.m_fMaxX, z.m_fMinY);
        glVertex2f(z.m_fMaxX, z.m_fMaxY);
        glVertex2f(z.m_fMinX, z.m_fMaxY);
        glEnd();
    };
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    // A wider black outline goes down first and the yellow one is drawn over it. Its alpha of 0.5
    // shows only if the caller has blending on.
    if (d.m_nOverlayMode == kOverlaySelect)
    {
        glLineWidth(2.0f);
        glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
        loop();
        glLineWidth(1.0f);
    }
    if (d.m_nOverlayMode == kOverlayZoom)
        glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    else if (d.m_nOverlayMode == kOverlaySelect)
        glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    else
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // The rectangle may have its ends swapped. Min x 20, max x 80, min y 100, max y 40 is not
    // backwards; swapping either pair makes it so.
    const bool bBackwards = z.m_fMinX > z.m_fMaxX || z.m_fMaxY > z.m_fMinY;
    if (d.m_nOverlayMode == kOverlaySelect && bBackwards && d.m_bBackwardsStipple)
    {
        glEnable(GL_LINE_STIPPLE);
        // GL uses the low bits first, so the pattern is eight pixels off, then eight on; the black
        // outline shows through the gaps.
        glLineStipple(1, 0xFF00);
    }
    loop();
    glPopAttrib();
}
