#pragma once
// The records of a node mesh: the 164-byte GPU vertex, its 80-byte side record (data that never
// goes to the GPU), the hit record of ray queries and the ambient occlusion record. All are plain
// values without bases or virtual operations; their byte layouts are fixed (the render buffers,
// the shaders and the raw .skd files rely on them) and checked at compile time below.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "lumcommon_source/LumVector.h"

// One mesh vertex, 41 four-byte words. Word i is at byte 4i; the generic GL attribute of each
// group is given beside it (the render buffer and CNodeSkin::DrawPoints bind the same numbers).
struct CSkinVertex
{
    LumVector3 m_vPosition;       // words 0-2, attribute 0 xyz
    float m_fOcclusion;           // word 3, attribute 0 w: occlusion as drawn
    LumVector3 m_vNormal;         // words 4-6, attribute 1 xyz
    float m_fNormalW;             // word 7, carried along
    LumVector3 m_vBinormal;       // words 8-10, attribute 2 xyz
    float m_fBinormalW;           // word 11, carried along
    LumVector3 m_vTangent;        // words 12-14, attribute 3
    float m_afTexCoords[2];       // words 15-16, attribute 4 xy
    float m_fWindExtra1;          // word 17, attribute 4 z
    float m_fWindExtra2;          // word 18, attribute 4 w
    LumVector3 m_vLodPosition;    // words 19-21, attribute 5 xyz
    float m_fRefineWeight;        // word 22, attribute 5 w: above -0.5 lets RefineEdges split
    float m_afWindData[12];       // words 23-34, attributes 6, 7, 8: four groups of three
    LumVector3 m_vAnchor;         // words 35-37, attribute 9 xyz: copy of the skin's anchor
    float m_fWindExtra3;          // word 38, attribute 9 w
    uint32_t m_uiVertexId;        // word 39, attribute 10: render id of the skin's owner
    uint32_t m_uiColor;           // word 40, attribute 11: byte 0 red, 1 green, 2 blue, 3 alpha

    static constexpr int kWordCount = 41;

    // The default vertex: position 0, occlusion 1, normal +z, binormal +y, tangent +x, default
    // wind data, everything else 0.
    CSkinVertex();

    // Resets in place before a node fills the vertex from mesh data: position 0 with occlusion
    // 1, normal +z, binormal +y with word 11 at 1, tangent +x, words 15-21 zero, refinement
    // weight 1, words 24-37 zero, word 38 at 1, vertex id and colour all bits set. Words 7 and
    // 23 keep their values.
    void ResetForMesh();

    // out = a + (b - a) t over words 0-22 and 35-38, wind data by InterpolateWindData with
    // nWindKind, colour channel by channel truncated; out's word 39 is not written. Normal,
    // binormal and tangent are normalised afterwards (a zero vector stays as it is). out may
    // be a or b.
    static void Interpolate(CSkinVertex& out, const CSkinVertex& a, const CSkinVertex& b, float t,
                            int nWindKind);
    // The same word by word, one float at a time (Interpolate gives its bits).
    static void InterpolatePlain(CSkinVertex& out, const CSkinVertex& a, const CSkinVertex& b, float t,
                                 int nWindKind);
    // Interpolate's normal, binormal and tangent alone: out's words 4-6, 8-10 and 12-14 get
    // the bits Interpolate gives them, its other words stay. out may be a or b.
    static void InterpolateFrames(CSkinVertex& out, const CSkinVertex& a, const CSkinVertex& b, float t);

    // True when position, anchor copy, normal, binormal, tangent and texture coordinates
    // each differ by at most 0.00001 and the vertex id and colour are equal bit for bit.
    static bool NearlyEqual(const CSkinVertex& a, const CSkinVertex& b);

    // Lexicographic order over the 41 words read as floats (the two integer words too). A
    // strict weak ordering: NaN words are equivalent to each other and order after every number.
    static bool Less(const CSkinVertex& a, const CSkinVertex& b);

    float* Words() { return &m_vPosition.x; }
    const float* Words() const { return &m_vPosition.x; }
};

// Per-vertex data that stays on the CPU, 20 words, in the order of the vertices.
struct CSkinSideRecord
{
    float m_afTexCoords[2];         // words 0-1: copy of the base texture coordinates
    LumVector3 m_vGrowthReference;  // words 2-4: point the spine generator scales toward
    float m_fOcclusion;             // word 5: ambient occlusion, 0 dark to 1 open
    int32_t m_nBoneId;              // word 6
    float m_afSurfaceCoords[2];     // words 7-8: interpolated into every ray hit
    float m_afDetail[3];            // words 9-11: filled by detail generators, carried here
    float m_afAlternateCoords[2];   // words 12-13: render copy may use them for the binormal
    void* m_pUserData;              // words 14-15: cleared here, owned by its writers
    float m_fBoneSource;            // word 16: the mesh-branch node derives bone ids from it
    LumVector3 m_vStoredPosition;   // words 17-19: restored by RestoreStoredPositions

    static constexpr int kWordCount = 20;

    // The reset state: occlusion 1, stored position -FLT_MAX three times, all else 0.
    CSkinSideRecord();
};

// A ray query's interpolated side-record words. Same layout as CSkinSideRecord; default: all
// zero except words 2 and 5 at 1.
struct SSkinHitRecord : CSkinSideRecord
{
    SSkinHitRecord();
};

// Side-record words 2 to 5: growth reference point, then ambient occlusion. The XML form
// saves and loads it as one unit. A value-initialised record is all zero; the neutral record
// is (0, 0, 0, 1).
struct SAmbientOcclusionRecord
{
    LumVector3 m_vGrowthReference;
    float m_fOcclusion;
};

// Orders points lexicographically by x, y, z after snapping each coordinate to a grid of
// 0.00001: two points in the same grid cell are equivalent. Unlike a plain "within
// tolerance" test this is a strict weak ordering, so it may key maps and sorts.
bool PositionLess(const LumVector3& a, const LumVector3& b);

// Word i of a vertex read or written as a float (the integer words as their bit patterns).
inline float SkinWord(const CSkinVertex& v, int i)
{
    float f;
    std::memcpy(&f, reinterpret_cast<const unsigned char*>(&v) + 4 * i, sizeof(f));
    return f;
}
inline void SetSkinWord(CSkinVertex& v, int i, float f)
{
    std::memcpy(reinterpret_cast<unsigned char*>(&v) + 4 * i, &f, sizeof(f));
}

// Layout checks: these offsets are read by the GPU, the shaders and the file readers.
#define SKIN_CHECK_WORD(type, member, word) \
    static_assert(offsetof(type, member) == 4 * (word), #type "::" #member " is not at word " #word)
static_assert(sizeof(LumVector3) == 12, "LumVector3 must be three packed floats");
static_assert(sizeof(CSkinVertex) == 164, "CSkinVertex must be 164 bytes");
SKIN_CHECK_WORD(CSkinVertex, m_vPosition, 0);
SKIN_CHECK_WORD(CSkinVertex, m_fOcclusion, 3);
SKIN_CHECK_WORD(CSkinVertex, m_vNormal, 4);
SKIN_CHECK_WORD(CSkinVertex, m_fNormalW, 7);
SKIN_CHECK_WORD(CSkinVertex, m_vBinormal, 8);
SKIN_CHECK_WORD(CSkinVertex, m_fBinormalW, 11);
SKIN_CHECK_WORD(CSkinVertex, m_vTangent, 12);
SKIN_CHECK_WORD(CSkinVertex, m_afTexCoords, 15);
SKIN_CHECK_WORD(CSkinVertex, m_fWindExtra1, 17);
SKIN_CHECK_WORD(CSkinVertex, m_fWindExtra2, 18);
SKIN_CHECK_WORD(CSkinVertex, m_vLodPosition, 19);
SKIN_CHECK_WORD(CSkinVertex, m_fRefineWeight, 22);
SKIN_CHECK_WORD(CSkinVertex, m_afWindData, 23);
SKIN_CHECK_WORD(CSkinVertex, m_vAnchor, 35);
SKIN_CHECK_WORD(CSkinVertex, m_fWindExtra3, 38);
SKIN_CHECK_WORD(CSkinVertex, m_uiVertexId, 39);
SKIN_CHECK_WORD(CSkinVertex, m_uiColor, 40);
static_assert(sizeof(CSkinSideRecord) == 80, "CSkinSideRecord must be 80 bytes");
SKIN_CHECK_WORD(CSkinSideRecord, m_afTexCoords, 0);
SKIN_CHECK_WORD(CSkinSideRecord, m_vGrowthReference, 2);
SKIN_CHECK_WORD(CSkinSideRecord, m_fOcclusion, 5);
SKIN_CHECK_WORD(CSkinSideRecord, m_nBoneId, 6);
SKIN_CHECK_WORD(CSkinSideRecord, m_afSurfaceCoords, 7);
SKIN_CHECK_WORD(CSkinSideRecord, m_afDetail, 9);
SKIN_CHECK_WORD(CSkinSideRecord, m_afAlternateCoords, 12);
SKIN_CHECK_WORD(CSkinSideRecord, m_pUserData, 14);
SKIN_CHECK_WORD(CSkinSideRecord, m_fBoneSource, 16);
SKIN_CHECK_WORD(CSkinSideRecord, m_vStoredPosition, 17);
static_assert(sizeof(SSkinHitRecord) == sizeof(CSkinSideRecord), "hit record must match the side record");
static_assert(sizeof(SAmbientOcclusionRecord) == 16, "SAmbientOcclusionRecord must be 16 bytes");
static_assert(offsetof(CSkinSideRecord, m_fOcclusion) - offsetof(CSkinSideRecord, m_vGrowthReference) ==
                  offsetof(SAmbientOcclusionRecord, m_fOcclusion),
              "side-record words 2-5 must match SAmbientOcclusionRecord");
#undef SKIN_CHECK_WORD
