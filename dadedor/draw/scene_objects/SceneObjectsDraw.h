#pragma once
// Installs the GL drawing of the light, the wind object, anchors, the axis triad and forces
// (implemented in the GL layer; the compute layers draw nothing until it is called).
void InstallSceneObjectDrawing();
