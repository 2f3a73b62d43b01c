#pragma once
// A mask asset: image, texture-coordinate or terrain windows that nodes test against. Copies
// share the grid.
#include <cstdint>
#include <string>

#include "dadedor/assets/AssetImages.h"

struct SMaskAsset
{
    std::string m_sName;
    int32_t m_nID = -1;
    bool m_bExclusive = false;
    float m_fFuzziness = 0.0f;
    int32_t m_nType = 0;  // 0 image, 1 texture coordinates, 2 terrain
    float m_fMinElevation = 0.0f, m_fMaxElevation = 1.0f;
    float m_fMinSlope = 0.0f, m_fMaxSlope = 1.0f;
    float m_fMinU = 0.0f, m_fMaxU = 1.0f, m_fMinV = 0.0f, m_fMaxV = 1.0f;
    std::string m_sFilename;
    int32_t m_nChannel = 0;
    float m_fAbsMinElevation = 0.0f, m_fAbsMaxElevation = 50.0f;
    bool m_bUseRelative = true;
    int32_t m_nLayer = 0;
    AssetGrid m_pGrid;
    uint32_t m_uiGridWidth = 0;
    uint32_t m_uiGridHeight = 0;
};
