#pragma once
// The eight fixed-function GL lights (GUI thread, GL context current).

// glDisable of GL_LIGHT0 to GL_LIGHT7, in that order.
void DisableAllLights();
// The GL enumerant of the first light that is off; -1 and the warning "More than 8 lights
// active at once is not supported." when all eight are on.
int FindFreeLight();
