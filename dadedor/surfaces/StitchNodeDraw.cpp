// The stitch's GL overlays: the ring outline, the location indicators with the clearance and
// height outlines, and the error markers of failed ray casts. GUI thread, current context.
#include <GL/glew.h>

#include "dadedor/generation/Generator.h"
#include "dadedor/surfaces/StitchNode.h"

using namespace StitchValue;

// Draws a stitch's helper graphics in immediate-mode OpenGL from points the node already holds.
// DrawOverlays saves the GL state, draws the ring when neither the node nor its generator is
// selected, runs DrawLocationIndicators twice, adds the error markers and restores the state.
// DrawLocationIndicators sets its own color and stipple, but takes depth test, line width and
// point size from its caller. Its points lie at the odd entries of m_vIndicators, so that list
// must keep its pairs intact.
void CStitchNode::DrawOverlays() const
{
    if (IsHidden() || IsDeleted() || IsCulled())
        return;
    const bool bSelected = IsSelected() || (m_pGenerator != nullptr && m_pGenerator->IsSelected());
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    if (!bSelected && m_cRingIndicator.m_uiNumVertices >= 64)
    {
        glLineWidth(2.0f);
        glColor4f(m_afIndicatorColor[0], m_afIndicatorColor[1], m_afIndicatorColor[2], 1.0f);
        // One strip joins vertices 0, 2, ... 62 and the other 1, 3, ... 63; neither is closed back
        // to its start.
        for (int nStart = 0; nStart < 2; ++nStart)
        {
            glBegin(GL_LINE_STRIP);
            for (int i = nStart; i < 64; i += 2)
            {
                const LumVector3& p = m_cRingIndicator.m_pVertices[i].m_vPosition;
                glVertex3f(p.x, p.y, p.z);
            }
            glEnd();
        }
    }
    // Without the depth test, parts behind other geometry still show, at alpha 0.25. The second
    // call draws the same points at full alpha where they pass the depth test.
    glDisable(GL_DEPTH_TEST);
    glLineWidth(1.0f);
    DrawLocationIndicators(0.25f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glPointSize(15.0f);
    DrawLocationIndicators(1.0f);
    glDepthFunc(GL_LESS);
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glPointSize(10.0f);
    glBegin(GL_POINTS);
    // An unpaired last entry still gets its point here, while the line loop below needs both
    // entries.
    for (size_t i = 0; i < m_vErrorMarkers.size(); i += 2)
        glVertex3f(m_vErrorMarkers[i].x, m_vErrorMarkers[i].y, m_vErrorMarkers[i].z);
    glEnd();
    glBegin(GL_LINES);
    for (size_t i = 0; i + 1 < m_vErrorMarkers.size(); i += 2)
    {
        glVertex3f(m_vErrorMarkers[i].x, m_vErrorMarkers[i].y, m_vErrorMarkers[i].z);
        glVertex3f(m_vErrorMarkers[i + 1].x, m_vErrorMarkers[i + 1].y, m_vErrorMarkers[i + 1].z);
    }
    glEnd();
    glPopAttrib();
}

void CStitchNode::DrawLocationIndicators(float fAlpha) const
{
    const LumVector3 c = m_vecPosition;
    glColor4f(m_afIndicatorColor[0], m_afIndicatorColor[1], m_afIndicatorColor[2], fAlpha);
    // A texture band with a material gets no spokes or points, but its outlines below are still
    // drawn.
    if (!(m_nStyle == STITCH_TEXTURE_BAND && m_nBandMaterialId > 0))
    {
        glBegin(GL_LINES);
        for (size_t i = 1; i < m_vIndicators.size(); i += 2)
        {
            glVertex3f(c.x, c.y, c.z);
            glVertex3f(m_vIndicators[i].x, m_vIndicators[i].y, m_vIndicators[i].z);
        }
        glEnd();
        glBegin(GL_POINTS);
        for (size_t i = 1; i < m_vIndicators.size(); i += 2)
            glVertex3f(m_vIndicators[i].x, m_vIndicators[i].y, m_vIndicators[i].z);
        glEnd();
    }
    if (!HasValidPosition())
        return;
    const float b = GetFloatValue(BLEND_CLEARANCE);
    const float h = GetFloatValue(BLEND_HEIGHT) * m_sShape.m_fOuterRadius;
    const LumVector3 Z = m_matFrame.GetRow(2);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0xF0F0);
    glBegin(GL_LINE_LOOP);
    for (size_t i = 1; i < m_vIndicators.size(); i += 2)
    {
        // b scales the distance from the center: 0 collapses the outline onto c, 1 puts it on the
        // indicators.
        const LumVector3 p = c + (m_vIndicators[i] - c) * b;
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    const size_t n = m_vIndicators.size();
    glBegin(GL_LINE_LOOP);
    for (size_t k = 1; k < n; k += 2)
    {
        // With 8 entries, k = 1, 3, 5, 7 samples the height curve at 1/7, 3/7, 5/7 and 1.
        const float t = n > 1 ? static_cast<float>(k) / static_cast<float>(n - 1) : 0.0f;
        const LumVector3 p = c + (m_vIndicators[k] - c) * b + Z * (SampleCurve(BLEND_HEIGHT, t) * h);
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
}
