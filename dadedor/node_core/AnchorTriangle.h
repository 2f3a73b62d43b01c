#pragma once
// The triangle of a skin that an anchor record names by the position of its first index, and a
// point weighted over its corners. The position comes from a file: it is checked against the
// skin's index list, and every corner against its vertices, before a vertex is read.
#include <cstdint>

#include "lumcommon_source/LumVector.h"

class CNodeSkin;

// The three corner vertices of the triangle at index position nTriangle of the skin (the second
// and third swapped with bSwap); false when nTriangle + 2 lies outside the skin's index list,
// nTriangle is negative or a corner names no vertex.
bool AnchorTriangleCorners(const CNodeSkin& skin, int32_t nTriangle, bool bSwap, uint32_t auiCorners[3]);

// The point of the corners weighted by afWeights[0..2].
LumVector3 BlendAnchorCorners(const CNodeSkin& skin, const uint32_t auiCorners[3], const float afWeights[3]);
