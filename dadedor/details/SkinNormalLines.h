#pragma once
// The normal (blue, half length), tangent (red) and binormal (green, a quarter each) of every
// indexed vertex of a skin, as GL lines. GUI thread, current context; defined in a drawing file.
class CNodeSkin;

void DrawSkinNormalLines(const CNodeSkin& skin, float fLength);
