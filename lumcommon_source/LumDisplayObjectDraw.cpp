// The GL drawing of display objects: the default cube, the selection brackets and the icon.
#include <GL/glew.h>

#include "lumcommon_source/LumDisplayObject.h"

void LumDisplayObject::Render(int, bool bPickMode, const SViewParameters*, int)
{
    if (bPickMode)
        return;
    // Each face: a fixed axis and sign, then four corners counter-clockwise seen from outside.
    static const float kCorners[6][4][3] = {
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
        {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},
        {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
        {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
    };
    // Rows follow the face order of kCorners, since f indexes both tables; reordering one without
    // the other would light the faces wrongly.
    static const float kNormals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // This colour and the last normal stay current after the call, because no attributes are saved
    // here as they are in RenderBoundingBox.
    glColor4f(0.2f, 1.0f, 0.5f, 1.0f);
    glBegin(GL_QUADS);
    for (int f = 0; f < 6; ++f)
    {
        glNormal3fv(kNormals[f]);
        for (int v = 0; v < 4; ++v)
            glVertex3fv(kCorners[f][v]);
    }
    glEnd();
}

void LumDisplayObject::RenderBoundingBox(int, bool bPickMode)
{
    const LumBoundingBox& box = GetBoundingBox();
    if (bPickMode || !box.IsValid())
        return;
    // The three groups cover the enables, the line width and the current colour, so the pop
    // restores all that is changed below. The early return comes before the push, which keeps the
    // attribute stack balanced.
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    // The program enums exist only with their extension; without it glDisable would raise
    // GL_INVALID_ENUM.
    if (GLEW_ARB_vertex_program)
        glDisable(GL_VERTEX_PROGRAM_ARB);
    if (GLEW_ARB_fragment_program)
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glLineWidth(2.0f);
    glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    // Bracket arms scale per axis: an extent of (10, 20, 5) gives arms of 1, 2 and 0.5.
    const LumVector3 d = box.GetExtent() * 0.1f;
    glBegin(GL_LINES);
    for (int i = 0; i < 8; ++i)
    {
        const LumVector3 corner = box.GetCorner(i);
        // Along each axis, towards the inside of the box.
        for (int axis = 0; axis < 3; ++axis)
        {
            LumVector3 end = corner;
            // Relies on bit n of the corner number meaning the upper side of axis n. Corner 5
            // (binary 101) therefore goes down in x, up in y and down in z.
            end[axis] += (i & (1 << axis)) ? -d[axis] : d[axis];
            glVertex3fv(corner.Data());
            glVertex3fv(end.Data());
        }
    }
    glEnd();
    glPopAttrib();
}

void LumDisplayObject::RenderIcon()
{
    // Four strip vertices fill the unit square from (0, 0) to (1, 1), so the caller's matrices
    // must map that square onto the icon area.
    glBegin(GL_TRIANGLE_STRIP);
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glVertex2f(0.0f, 0.0f);
    glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
    glVertex2f(0.0f, 1.0f);
    glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
    glVertex2f(1.0f, 0.0f);
    glColor4f(0.0f, 1.0f, 1.0f, 1.0f);
    glVertex2f(1.0f, 1.0f);
    glEnd();
}
