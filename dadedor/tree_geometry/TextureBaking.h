#pragma once
// The headless steps of texture baking that work on single values: the whole-unit shift of a
// chunk's texture offsets, the choice of a group's angle and the sizing of a group. Pure
// functions of their arguments; any thread.
#include <vector>

#include "dadedor/tree_geometry/BakeGroup.h"
#include "lumcommon_source/LumVector.h"

struct SMaterialAsset;

// The whole number to add to an offset so that a coordinate range [fMin, fMax] moves into
// [0, 1] as far as it can, with its centre nearest to 0.5: one step by the floor, never a loop
// per unit. 0 for a range that is not finite.
float WholeUnitShift(float fMin, float fMax);

// The angle (radians) whose rotation of the points gives the smallest bounding box over the
// whole degrees -50..49 (the first smallest), less pi / 2 when that box is wider than tall.
float ChooseBakeAngle(const std::vector<LumVector2>& vecPoints);

// What the sizing of every group shares: the largest area P, the largest extent Q, the largest
// material side M, the favour f (0 surface .. 1 texture), the texture size t and the layout.
struct SBakeSizing
{
    float m_fP = 0.001f;
    float m_fQ = 0.001f;
    float m_fM = 1.0f;
    float m_fFavor = 0.25f;
    int m_nTextureSize = 4096;
    bool m_bAtlas = true;
};

// The material's sides for sizing: |Width| and |Height| of its colour texture, a side of 0 (or
// not finite) counting as 0.01.
void BakeMaterialSides(const SMaterialAsset& material, float& fWidth, float& fHeight);

// Sets the group's width and height from its rotated box, area, angle and scale. pMaterial is
// the group's material for ids above 0, else null. UDIM sides are whole multiples of 16.
void SizeBakeGroup(SBakeGroup& group, const SMaterialAsset* pMaterial, const SBakeSizing& sizing);

// The buffer of an atlas of one group: its proportions with t on the longer side (truncated);
// a game export rounds each side up to a power of two.
void SingleGroupBuffer(const SBakeGroup& group, int nTextureSize, bool bGameExport, int& nWidth, int& nHeight);
