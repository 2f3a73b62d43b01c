#pragma once
// Immediate-mode vertex attributes of a skin vertex for the render-mode programs (GL layer,
// NodeSkinDraw.cpp; current context, GUI thread).
struct CSkinVertex;

// Sets generic attributes 1 to 11 from the vertex: normal, binormal, tangent, texture
// coordinates, LOD data, the three wind vectors, the anchor, pick index 0 and the colour
// (opaque white with bWhite). The caller then sets attribute 0, the position, which emits it.
void SubmitSkinAttributes(const CSkinVertex& v, bool bWhite);
