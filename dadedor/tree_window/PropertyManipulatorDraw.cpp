// The property handles in the 3-D view: rings as arc bands in their frames, position handles
// as a line to their tip, brush and menu handles as points; the hovered or dragged handle in
// yellow. The painting brush's footprint is drawn by the node under it.
#include <GL/glew.h>

#include <cmath>

#include "dadedor/node_core/Node.h"
#include "dadedor/tree_window/PropertyManipulator.h"

namespace {

void DrawRing(const SPropertyHandle& h)
{
    const float fInner = h.m_fInnerRadius * h.m_fSize;
    // Both radii are multiples of the handle's size, and an outer radius of 0 or less counts as 1:
    // size 2 with radii 0.8 and 0 gives a band from 1.6 to 2.
    const float fOuter = (h.m_fOuterRadius > 0.0f ? h.m_fOuterRadius : 1.0f) * h.m_fSize;
    float fFrom = h.m_afArc[0], fTo = h.m_afArc[1];
    // Equal arc ends, such as the pair 0 and 0, stand for the full circle instead of an empty arc.
    if (fFrom == fTo)
    {
        fFrom = 0.0f;
        fTo = 6.2831853f;
    }
    // The first two rows of the frame span the ring's plane, with angle 0 along row 0.
    const LumVector3 x = h.m_matFrame.GetRow(0), y = h.m_matFrame.GetRow(1);
    constexpr int kSegments = 32;
    glBegin(GL_TRIANGLE_STRIP);
    // Runs to kSegments inclusive: 33 pairs of points bound 32 segments, and the last pair closes
    // a full circle.
    for (int i = 0; i <= kSegments; ++i)
    {
        const float a = fFrom + (fTo - fFrom) * static_cast<float>(i) / kSegments;
        const LumVector3 d = x * std::cos(a) + y * std::sin(a);
        const LumVector3 p = h.m_vecPosition + d * fInner, q = h.m_vecPosition + d * fOuter;
        glVertex3f(p.x, p.y, p.z);
        glVertex3f(q.x, q.y, q.z);
    }
    glEnd();
}

}  // namespace

void CPropertyManipulator::Draw(SViewParameters& view, bool bCurrentPane)
{
    m_lastView = view;
    if (!m_bGizmoShown || m_vHandles.empty())
        return;
    // GLEW leaves this pointer null until it has loaded it. Program 0 brings back the fixed
    // pipeline, which the glBegin drawing below relies on.
    if (glUseProgram != nullptr)
        glUseProgram(0);
    // Paired with glPopAttrib at the end, so an early return belongs above this line.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Handles show through whatever is in front of them, and with depth writes off they hide
    // nothing drawn later.
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_FALSE);
    glLineWidth(2.0f);
    const float fAlpha = bCurrentPane ? 0.85f : 0.4f;
    for (size_t i = 0; i < m_vHandles.size(); ++i)
    {
        const SPropertyHandle& h = m_vHandles[i];
        const bool bLit = static_cast<int>(i) == m_nActive || static_cast<int>(i) == m_nHovered;
        if (bLit)
            glColor4f(1.0f, 0.9f, 0.1f, fAlpha);
        else
            glColor4f(0.55f, 0.8f, 1.0f, fAlpha);
        switch (h.m_nKind)
        {
        case SPropertyHandle::KIND_PROPERTY_RING: DrawRing(h); break;
        case SPropertyHandle::KIND_POSITION:
            glBegin(GL_LINES);
            glVertex3f(h.m_vecPosition.x, h.m_vecPosition.y, h.m_vecPosition.z);
            glVertex3f(h.m_vecTip.x, h.m_vecTip.y, h.m_vecTip.z);
            glEnd();
            // The point size can't be changed between glBegin and glEnd.
            glPointSize(bLit ? 10.0f : 7.0f);
            glBegin(GL_POINTS);
            glVertex3f(h.m_vecPosition.x, h.m_vecPosition.y, h.m_vecPosition.z);
            glEnd();
            break;
        case SPropertyHandle::KIND_NONE: break;
        default:
            glPointSize(bLit ? 9.0f : 6.0f);
            glBegin(GL_POINTS);
            glVertex3f(h.m_vecPosition.x, h.m_vecPosition.y, h.m_vecPosition.z);
            glEnd();
            break;
        }
    }
    glPopAttrib();
}
