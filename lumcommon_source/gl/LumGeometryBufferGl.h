#pragma once
// The GL side of the geometry buffers (LumGeometryBuffer.h): static array buffers and
// immediate-mode drawing through generic vertex attributes 0 (position), 2 (normal),
// 3 (colour) and 8 + j (texture-coordinate set j).

// Installs it once; the GL widget calls this after the extension loader is ready. Calling it
// again does nothing.
void LumInstallGeometryBufferGl();
