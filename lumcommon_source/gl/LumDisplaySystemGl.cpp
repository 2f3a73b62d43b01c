// The GL side of the display system: the viewport and scissor of the window-wide origin.
#include <GL/glew.h>

#include "lumcommon_source/LumDisplaySystem.h"

void LumDisplaySystem::SetViewport(int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight)
{
    int32_t anRect[4];
    if (!GetOriginViewport(nX, nY, nWidth, nHeight, anRect))
        return;
    glViewport(anRect[0], anRect[1], anRect[2], anRect[3]);
    glScissor(anRect[0], anRect[1], anRect[2], anRect[3]);
}
