/*
 * Creates mesh records with their three levels and gives default cutouts to levels lacking one;
 * the flag set at the end makes repeated calls leave such a level alone.
 */
#include "dadedor/assets/MeshAsset.h"

SMeshAsset::SMeshAsset() : m_vLods(kLodCount) {}

void SMeshAsset::InitDefaultCutouts()
{
    // Four corners as x, y pairs.
    static const float kSquare[8] = {0.1f, 0.1f, 0.9f, 0.1f, 0.9f, 0.9f, 0.1f, 0.9f};
    for (SMeshLod& lod : m_vLods)
    {
        if (lod.m_bHasCutout)
            continue;
        lod.m_fTessellation = 0.0f;
        lod.m_bCutoutTwoSided = false;
        lod.m_fPivotX = 0.5f;
        lod.m_fPivotY = 0.25f;
        lod.m_vPoints.insert(lod.m_vPoints.end(), kSquare, kSquare + 8);
        lod.m_vMaskBits.insert(lod.m_vMaskBits.end(), 256 * 256, true);
        lod.m_vCutoutColors.assign(256 * 256, 0xFFFFFFFFu);
        lod.m_vCutoutAnchors.clear();
        lod.m_bHasCutout = true;
    }
}
