#pragma once
// GL light-slot helpers for the eight fixed-function lights (GUI thread, GL context current).
void DisableAllLights();
// The GL enumerant of the first light that is off; -1 and a warning when all eight are on.
int FindFreeLight();
