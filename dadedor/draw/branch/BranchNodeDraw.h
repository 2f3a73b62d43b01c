#pragma once
// The branch node's per-frame overlays (GL, BranchNodeDraw.cpp): for a selected branch the
// spine of a "Spine only" skin in yellow, the bone glyphs ("Bones") and the weld hint ("Hints").
#include <cstdint>

class CBranchNode;
class CTreeModel;
struct SModelDrawView;

void DrawBranchOverlays(CBranchNode& node, CTreeModel& model, int nLod, uint32_t uiOverlayWord,
                        const SModelDrawView& view);

// The value brush along the branch (GL): line width 4 and the brush colour (the highlight
// colour with bHighlight); with bDraw the glyphs of CBranchNode::ComputeBrushStroke, each the
// display list scaled at its point, with depth writes off.
void DrawBranchBrushStroke(const CBranchNode& node, int nLod, bool bDraw, float s, float e, float c, float d, float h,
                           int nDisplayList, bool bHighlight);
