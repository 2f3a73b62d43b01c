// The red markers of missed rays the branch-mesh weld and the stitch leave after a failure.
#include <GL/glew.h>

#include "dadedor/surfaces/MissMarkers.h"

void DrawMissMarkers(const std::vector<LumVector3>& vLines)
{
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glPointSize(10.0f);
    glBegin(GL_POINTS);
    for (size_t i = 0; i < vLines.size(); i += 2)
        glVertex3f(vLines[i].x, vLines[i].y, vLines[i].z);
    glEnd();
    glBegin(GL_LINES);
    for (size_t i = 0; i + 1 < vLines.size(); i += 2)
    {
        glVertex3f(vLines[i].x, vLines[i].y, vLines[i].z);
        glVertex3f(vLines[i + 1].x, vLines[i + 1].y, vLines[i + 1].z);
    }
    glEnd();
}
