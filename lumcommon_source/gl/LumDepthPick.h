#pragma once
// Picking by the depth buffer: before a pick pass the depth under the cursor is read once;
// after each candidate object has been drawn it is read again, and an object whose drawing
// changed it is, so far, the frontmost one. The comparison is exact: a candidate writing the
// same depth as the current reference (coplanar with the previous winner) does not take the
// pick. One pick record per process; GUI thread, GL context current, one pick at a time.
class LumDisplayObject;

// Disables the user clip planes GL_CLIP_PLANE0 to GL_CLIP_PLANE5.
void DisableClipPlanes();
// Forgets the picked object, keeps the window position (converted with
// LumDisplaySystem::WindowToGL) and reads the depth there as the reference. A pixel outside
// the framebuffer reads as the far plane (1).
void BeginDepthPick(int nX, int nY);
// Reads the depth at the pick position again: when it differs from the reference it becomes
// the reference, the object becomes the picked object and the answer is true.
bool TestDepthPick(LumDisplayObject* pObject);
// Forgets the picked object; depth and position stay.
void ClearDepthPick();
LumDisplayObject* GetPickedObject();
// The reference depth: after a pass, the depth of the frontmost picked surface.
float GetPickedDepth();
