#pragma once
// What the wind animation of an export hands to the processor form of the wind shaders: the
// placement record, the wind kind of an export vertex, and one evaluation record per entry.
//
// CWindEvaluator is the one place where CTreeGeometry::ComputeWindData reaches the per-vertex
// wind (legacy types 0 to 5, VFX 7, Lumberyard 8). The geometry holds a pointer to one
// (m_pWindEvaluator, GetDefaultWindEvaluator() when made); the program's default is set in
// WindEvaluatorDefault.cpp. Evaluators are called from OpenMP workers at the same time on
// distinct records: they read the record and shared constant data and write only the record.
#include <cstdint>

#include "lumcommon_source/LumVector.h"
#include "runtime_core/WindStateMgr.h"

struct SExportVertex;

// 15 floats handed to every evaluation: 0-2 the tree position (added into phase and noise
// lookups), 3-14 carried and not read.
struct SWindPlacement
{
    float m_afValues[15] = {};

    // The record the exporters pass: 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1.
    static SWindPlacement Exporters();
};

// Wind kinds: 0 no wind, 1 branch, 2 frond, 3 and 4 leaf (groups 1 and 2), 5 and 6 facing leaf
// (groups 1 and 2). Spine points are of kind 1.
int GetWindKind(int nGeometryType, bool bPartFlag);

// One entry's evaluation. The first block is filled once per call (and copied per thread), the
// second per entry; the evaluator writes the results.
struct SWindEvalRecord
{
    static constexpr int kMaxRuntimeFloats = SWindRuntimeVfx::kFloatCount;  // the largest block

    // ---- per call ----
    SWindPlacement m_Placement;
    bool m_bWindDataFlag = false;
    LumVector3 m_vWindDataOffset;
    bool m_bDraftQuality = false;
    float m_fNoiseScale = 0.0f;
    int32_t m_nWindType = kWindTypeOff;
    int32_t m_nRuntimeSize = 0;                    // floats used of m_afRuntime
    float m_afRuntime[kMaxRuntimeFloats] = {};     // the active state's runtime block
    bool m_abLegacyOptions[kWindOptionCount] = {};  // legacy types: the shader option flags

    // ---- per entry ----
    LumVector3 m_vecPosition;   // anchor + offset (a spine point: its position)
    LumVector3 m_vecAnchor;
    LumVector3 m_vecNormal;
    LumVector3 m_vecBinormal;
    LumVector3 m_vecTangent;
    float m_afTexCoords[2] = {0.0f, 0.0f};
    float m_afWind[16] = {};    // wind values 1 to 16
    float m_afColor[3] = {1.0f, 1.0f, 1.0f};
    int32_t m_nKind = 0;

    // ---- results ----
    LumVector3 m_vecResult;        // the displaced position
    LumVector3 m_vecResultNormal;  // VFX: the rotated normal

    // Fills the per-entry block from an export vertex and its 16 wind floats, or from a spine
    // point (position, kind 1, wind values 1 to 12 from its three rows of four, everything else 0).
    void SetVertex(const SExportVertex& vertex, const float* pWindData);
    void SetSpinePoint(const LumVector3& position, const float (&afWind)[3][4]);
};

class CWindEvaluator
{
public:
    virtual ~CWindEvaluator() = default;
    // Each sets m_vecResult (VFX also m_vecResultNormal) from the record.
    virtual void EvaluateLegacy(SWindEvalRecord& record) const = 0;
    virtual void EvaluateVfx(SWindEvalRecord& record) const = 0;
    virtual void EvaluateLumberyard(SWindEvalRecord& record) const = 0;
};

// Moves nothing: the result is the entry's position, the normal its normal.
class CUndisplacedWindEvaluator : public CWindEvaluator
{
public:
    void EvaluateLegacy(SWindEvalRecord& record) const override;
    void EvaluateVfx(SWindEvalRecord& record) const override;
    void EvaluateLumberyard(SWindEvalRecord& record) const override;
};

// The evaluator every new export geometry uses; lives for the program's life.
const CWindEvaluator& GetDefaultWindEvaluator();
