#pragma once
// Texture-baking groups: SUnwrapKey names a group, SBakeGroup holds its layout. The export
// object builder reads a group to move texture coordinates into the baked atlas or UDIM tile.
// Plain values; the chunk pointers are not owned.
#include <cfloat>
#include <cstdint>
#include <vector>

struct SGeometryChunk;

struct SUnwrapKey
{
    int32_t m_nMaterialID = 0;     // the chunk's material id, variation ids included
    uint64_t m_uGroupKey = 0;      // geometry type, generator or source object address, or 0
    uint64_t m_uUnwrapKey = 0;     // 0 stacked; else source object, or node address plus part
    int32_t m_nSplitKey = 0;       // 0, or model number plus mesh asset id

    // Material (signed), group key, split key (signed), unwrap key.
    friend bool operator<(const SUnwrapKey& a, const SUnwrapKey& b)
    {
        if (a.m_nMaterialID != b.m_nMaterialID)
            return a.m_nMaterialID < b.m_nMaterialID;
        if (a.m_uGroupKey != b.m_uGroupKey)
            return a.m_uGroupKey < b.m_uGroupKey;
        if (a.m_nSplitKey != b.m_nSplitKey)
            return a.m_nSplitKey < b.m_nSplitKey;
        return a.m_uUnwrapKey < b.m_uUnwrapKey;
    }
};

struct SBakeGroup
{
    float m_fWidth = 1.0f;          // rectangle: common size unit first, pixels at the end
    float m_fHeight = 1.0f;
    float m_fPower = 1.0f;
    bool m_bWrapV = false;
    float m_fPlaceX = 0.0f;         // placement in the atlas, fractions of its size
    float m_fPlaceY = 0.0f;
    float m_fPlaceWidth = 0.0f;
    float m_fPlaceHeight = 0.0f;
    std::vector<SGeometryChunk*> m_vecChunks;  // registration order
    float m_fMinU = FLT_MAX;        // rotated texture-coordinate box
    float m_fMinV = FLT_MAX;
    float m_fMaxU = -FLT_MAX;
    float m_fMaxV = -FLT_MAX;
    float m_fScale = 1.0f;
    float m_fArea = 0.0f;
    float m_fAngle = 0.0f;          // radians
    int32_t m_nTile = 0;            // UDIM tile; 0 in atlas mode
    bool m_bUnwrapped = false;
};
