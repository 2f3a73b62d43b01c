#pragma once
// Processor form of the wind vertex shaders: moves one exported vertex the way the viewport's
// wind code moves it, from the runtime block of a wind state. Pure functions of their inputs;
// safe to call from many threads at once (the blocks are only read).
#include "lumcommon_source/LumVector.h"
#include "runtime_core/WindStateMgr.h"

// Wind kind of an evaluated entry (from geometry type and part flag).
constexpr int kWindKindNone = 0;
constexpr int kWindKindBranch = 1;
constexpr int kWindKindFrond = 2;
constexpr int kWindKindLeaf1 = 3;
constexpr int kWindKindLeaf2 = 4;
constexpr int kWindKindFacingLeaf1 = 5;
constexpr int kWindKindFacingLeaf2 = 6;

// Wind kind of an export vertex: geometry type 0 to 2 branch, 3 frond, 4 leaf, 5 facing leaf;
// the part flag picks the second leaf group; every other type has no wind.
int WindKindOfGeometry(int nGeometryType, bool bPartFlag);

// One entry to evaluate. Fill what the entry has; the rest stays zero.
struct SWindVertex
{
    LumVector3 m_vPosition;   // anchor + position relative to the anchor
    LumVector3 m_vAnchor;
    LumVector3 m_vNormal;
    LumVector3 m_vBinormal;
    LumVector3 m_vTangent;
    float m_afTexCoords[2] = {0.0f, 0.0f};   // base texture coordinates u, v
    float m_afWind[16] = {};                 // wind values 1 to 16 at indices 0 to 15
    float m_afColor[3] = {1.0f, 1.0f, 1.0f}; // red, green, blue in 0..1 (Lumberyard)
    int m_nKind = kWindKindNone;             // kWindKind...
};

// The moved entry: the position and the turned frame (the legacy and Lumberyard evaluations
// hand the input frame back unchanged).
struct SWindResult
{
    LumVector3 m_vPosition;
    LumVector3 m_vNormal;
    LumVector3 m_vBinormal;
    LumVector3 m_vTangent;
};

// Evaluation options of the VFX type.
struct SWindVfxOptions
{
    float m_fNoiseScale = 1.0f;  // scales the tree position in the noise look-ups
    bool m_bFastNoise = false;   // value noise instead of simplex noise
};

// Legacy types 0 to 5. abOptions are the legacy shader option flags of the wind state's legacy
// parameter block (SWindConfigLegacy::m_abOptions); vTreePos the position of the tree.
SWindResult EvaluateLegacyWind(const SWindRuntimeLegacy& runtime, const bool (&abOptions)[kWindOptionCount],
                               const LumVector3& vTreePos, const SWindVertex& vertex);

// VFX type 7: moves the position and turns normal, binormal and tangent.
SWindResult EvaluateVfxWind(const SWindRuntimeVfx& runtime, const SWindVfxOptions& options,
                            const LumVector3& vTreePos, const SWindVertex& vertex);

// Lumberyard type 8: every entry moves, whatever its kind.
SWindResult EvaluateLumberyardWind(const SWindRuntimeLumberyard& runtime, const LumVector3& vTreePos,
                                   const SWindVertex& vertex);

// Decoders of the packed wind values.
// A position packed as radius * 10 in the integer part and two angles in the fraction.
LumVector3 DecodePackedPosition(float fPacked);
// A unit direction packed as three two-digit fractions.
LumVector3 DecodePackedDirection(float fPacked);

// The legacy wave helpers: triangle wave, smooth curve and smoothed triangle wave.
float WindTriangleWave(float x);
float WindSmoothCurve(float x);
float WindSmoothTriangleWave(float x);
