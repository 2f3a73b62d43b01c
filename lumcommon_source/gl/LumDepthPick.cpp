/*
 * Finds the object under the cursor by watching one depth pixel change. BeginDepthPick sets the
 * position and reference depth in the shared record, then TestDepthPick must follow the drawing of
 * each candidate, before the next one is drawn, or a change would be credited to the wrong object.
 */
#include "lumcommon_source/gl/LumDepthPick.h"

#include <GL/glew.h>

#include "lumcommon_source/LumDisplaySystem.h"

namespace {

struct SPickRecord
{
    LumDisplayObject* m_pPicked = nullptr;
    int m_nX = 0;
    int m_nY = 0;
    float m_fDepth = 1.0f;
};

SPickRecord s_pick;

// glReadPixels leaves the value alone for a pixel outside the framebuffer.
float ReadDepth(float fOutside)
{
    float fDepth = fOutside;
    glReadPixels(s_pick.m_nX, s_pick.m_nY, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &fDepth);
    return fDepth;
}

} // namespace

void DisableClipPlanes()
{
    for (int i = 0; i < 6; ++i)
        glDisable(GL_CLIP_PLANE0 + i);
}

void BeginDepthPick(int nX, int nY)
{
    s_pick.m_pPicked = nullptr;
    LumDisplaySystem::WindowToGL(nX, nY, s_pick.m_nX, s_pick.m_nY);
    s_pick.m_fDepth = ReadDepth(1.0f);
}

bool TestDepthPick(LumDisplayObject* pObject)
{
    // The current reference is the fallback, so a pixel outside the framebuffer compares equal and
    // never picks anything.
    const float fDepth = ReadDepth(s_pick.m_fDepth);
    if (fDepth == s_pick.m_fDepth)
        return false;
    s_pick.m_fDepth = fDepth;
    s_pick.m_pPicked = pObject;
    return true;
}

void ClearDepthPick() { s_pick.m_pPicked = nullptr; }

LumDisplayObject* GetPickedObject() { return s_pick.m_pPicked; }

float GetPickedDepth() { return s_pick.m_fDepth; }
