// The GL side of the tree model.
#include <GL/glew.h>
#include <GL/glu.h>

#include "dadedor/tree_model/TreeModel.h"

// GLEW keeps glUseProgram as a function pointer that stays null until it is loaded, so the test
// must come before the call. False means nothing was unbound.
bool CTreeModel::UnbindGlProgram()
{
    if (glUseProgram == nullptr)
        return false;
    glUseProgram(0);
    return true;
}

bool CTreeModel::ProjectToWindow(const SModelView& view, const LumVector3& point, LumVector3& windowOut)
{
    GLdouble adModelView[16];
    GLdouble adProjection[16];
    for (int i = 0; i < 16; ++i)
    {
        adModelView[i] = view.m_matModelView[i];
        adProjection[i] = view.m_matProjection[i];
    }
    const GLint anViewport[4] = {view.m_anViewport[0], view.m_anViewport[1], view.m_anViewport[2],
                                 view.m_anViewport[3]};
    GLdouble x = 0.0, y = 0.0, z = 0.0;
    if (gluProject(point.x, point.y, point.z, adModelView, adProjection, anViewport, &x, &y, &z) != GL_TRUE)
        return false;
    // Written only on success, so a failed projection leaves the caller's value as it was. GLU
    // measures y upwards from the viewport's bottom edge.
    windowOut = LumVector3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    return true;
}
