/*
 * Switches off the eight fixed-function lights, or asks GL for the first one that is off.
 */
#include "lumcommon_source/gl/LumLights.h"

#include <GL/glew.h>

#include "lumcommon_source/LumSysApp.h"

void DisableAllLights()
{
    for (int i = 0; i < 8; ++i)
        glDisable(GL_LIGHT0 + i);
}

// Nothing is reserved: until the caller enables the light, the next call returns the same one.
int FindFreeLight()
{
    for (int i = 0; i < 8; ++i)
    {
        if (!glIsEnabled(GL_LIGHT0 + i))
            return GL_LIGHT0 + i;
    }
    LumSysApp::PrintMessage("<warning>More than 8 lights active at once is not supported.\n");
    return -1;
}
