#pragma once
// The GL marks the leaf kinds share. Call on the GUI thread with a current context, from the GL
// drawing files (draw/leaves/LeafDrawCross.cpp).
#include "lumcommon_source/LumVector.h"

class CNode;
class CNodeSkin;
struct STwoSkinLod;

// An axis-aligned cross of half size h about c, as three GL_LINES segments (x, y, z). Call
// between glBegin(GL_LINES) and glEnd().
void DrawAxisCross(const LumVector3& c, float h);
// The parent-puffiness anchor of a selected leaf: an orange cross of half size h at anchor (lines
// 2 wide), and lines 1 wide from the anchor to just past each placed vertex of skin.
void DrawPuffinessAnchor(const CNodeSkin& skin, const LumVector3& anchor, float h);
// Starts a leaf's selection overlays: false, and nothing drawn, for a null record or a hidden,
// deleted or culled node; else pushes the GL state the overlays change (pop it after) and, with
// bVertexFrames, draws the vertex frames of the record's first skin (and of its second with
// bSecond), fLength long.
bool BeginLeafOverlays(const CNode& node, const STwoSkinLod* pRecord, bool bVertexFrames, float fLength, bool bSecond);
// The first skin of a level record as points of size 12; nothing for a null record.
void DrawLevelPoints(const STwoSkinLod* pRecord);
