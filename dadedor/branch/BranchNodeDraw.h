#pragma once
// The branch node's per-frame overlays (GL, BranchNodeDraw.cpp): for a selected branch the
// spine of a "Spine only" skin in yellow, the bone glyphs ("Bones") and the weld hint ("Hints").
#include <cstdint>

class CBranchNode;
class CTreeModel;
struct SModelDrawView;

void DrawBranchOverlays(CBranchNode& node, CTreeModel& model, int nLod, uint32_t uiOverlayWord,
                        const SModelDrawView& view);
