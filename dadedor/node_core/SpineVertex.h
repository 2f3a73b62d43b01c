#pragma once
// SSpineVertex: one sample of a spine, 43 four-byte words. The branch, spine, stitch, frond
// and cap code keep their spines as vectors of it and their skins read it ring by ring. A
// plain value (no bases, no allocation); its word layout is fixed and checked below.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumVector.h"

struct SSpineVertex
{
    // Default sample: identity frame, the default wind record (0.0001, 50.5099, 0) four times,
    // value B, ring start and guide start as below, alpha 255, everything else 0.
    SSpineVertex() {}

    // out = a + (b - a) t field by field (frame orthonormalised, wind by InterpolateWindData
    // with the wind kind, colour per byte truncated); ring start and count come from a, the
    // guide fields, first triangle index and flags stay at their zero values. out may be a or b.
    static void Lerp(SSpineVertex& out, const SSpineVertex& a, const SSpineVertex& b, float t, int nWindKind);

    LumMatrix3 m_matFrame;          // words 0-8: rows X, Y and Z (Z the spine direction)
    float m_afWind[12] = {0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f,  // words 9-20: one triple
                          0.0001f, 50.5099f, 0.0f, 0.0001f, 50.5099f, 0.0f}; // per wind level 1 to 4
    LumVector3 m_vecPosition;       // words 21-23
    LumVector3 m_vecSecond;         // words 24-26: carried along and copied into side records
    float m_fValueA = 0.0f;         // word 27: a further per-vertex value (copied like m_vecSecond)
    float m_fLength = 0.0f;         // word 28: cumulative length from the first sample
    float m_fParameter = 0.0f;      // word 29: 0 at the first sample, 1 at the last
    float m_fScale = 1.0f;          // word 30: scales the displacement at the sample
    float m_fRadius = 0.0f;         // word 31: skin radius
    float m_fSecondRadius = 0.0f;   // word 32: copy read by caps and children
    int32_t m_nRingStart = -1;      // word 33: first skin vertex of the sample's ring, -1 none
    int32_t m_nRingCount = 0;       // word 34: skin vertices of the ring
    int32_t m_nGuideStart = -1;     // word 35: first frond guide vertex, -1 none
    int32_t m_nGuideCount = 0;      // word 36
    float m_fBaseVCopy = 0.0f;      // word 37
    float m_fBaseV = 0.0f;          // word 38: texture V at the sample
    float m_fDetailV = 0.0f;        // word 39
    int32_t m_nFirstTriangle = 0;   // word 40: first triangle index of the segment that starts here
    uint32_t m_uiColor = 0xFF000000u;  // word 41: byte 0 red .. byte 3 alpha
    uint8_t m_ucFlags = 0;          // word 42 (low byte): bit 0 frond guide skipped
    uint8_t m_aucPad[3] = {0, 0, 0};
};

static_assert(sizeof(SSpineVertex) == 43 * 4, "SSpineVertex must be 43 words");
static_assert(offsetof(SSpineVertex, m_afWind) == 9 * 4, "wind words start at 9");
static_assert(offsetof(SSpineVertex, m_vecPosition) == 21 * 4, "position at word 21");
static_assert(offsetof(SSpineVertex, m_fLength) == 28 * 4, "length at word 28");
static_assert(offsetof(SSpineVertex, m_nRingStart) == 33 * 4, "ring start at word 33");
static_assert(offsetof(SSpineVertex, m_uiColor) == 41 * 4, "colour at word 41");

// The segment of a spine around parameter x: the first vertex j with x - 1e-7 <= its
// parameter (nNext), the one before it (nPrev; vertex 0 for j = 0) and the fraction between
// them (1 for equal parameters). False when every parameter is below x. The search starts at
// vertex nFrom: a caller passes more than 0 only where it knows that no vertex before nFrom
// passes the test (see FindSpineSegmentRising).
bool FindSpineSegment(const std::vector<SSpineVertex>& v, float x, size_t& nPrev, size_t& nNext, float& fFraction,
                      size_t nFrom = 0);
// The same over the nCount vertices from pVertices, for loops that keep the spine's extent in
// locals.
bool FindSpineSegment(const SSpineVertex* pVertices, size_t nCount, float x, size_t& nPrev, size_t& nNext,
                      float& fFraction, size_t nFrom);

// True when no parameter of the spine is NaN or below the one before it. On such a spine the
// test of FindSpineSegment is false up to some vertex and true from it on, and that vertex
// does not move back as x grows: no vertex before nNext of x passes the test of a larger x.
bool SpineParametersRise(const std::vector<SSpineVertex>& v);

// FindSpineSegment by halves, for a spine whose parameters rise (SpineParametersRise): the
// same vertices and the same fraction, bit for bit. Any other spine gives an unspecified
// segment.
bool FindSpineSegmentRising(const std::vector<SSpineVertex>& v, float x, size_t& nPrev, size_t& nNext,
                            float& fFraction);
