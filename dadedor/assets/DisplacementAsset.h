#pragma once
// A displacement asset (file element "Roughness"): an image channel turned into a grid of
// heights in 0..1. Copies share the grid.
#include <cstdint>
#include <string>

#include "dadedor/assets/AssetImages.h"

struct SDisplacementAsset
{
    std::string m_sName;
    int32_t m_nID = -1;
    std::string m_sFilename;
    int32_t m_nChannel = 0;
    float m_fSmooth = 0.0f;
    float m_fBrightness = 0.0f;
    float m_fContrast = 0.0f;
    bool m_bNormalize = true;
    AssetGrid m_pGrid;
    uint32_t m_uiGridWidth = 0;
    uint32_t m_uiGridHeight = 0;
};
