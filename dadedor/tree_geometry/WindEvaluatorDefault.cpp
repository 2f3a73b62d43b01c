// The wind evaluator of the program's export geometries: the processor form of the wind
// shaders (dadedor/wind/WindEvaluation.h) for the legacy, VFX and Lumberyard types.
#include <algorithm>

#include "dadedor/tree_geometry/WindData.h"
#include "dadedor/wind/WindEvaluation.h"

namespace {

// Carries over the per-entry inputs only; placement, runtime block and options reach the wind
// functions as separate arguments.
SWindVertex VertexOf(const SWindEvalRecord& record)
{
    SWindVertex v;
    v.m_vPosition = record.m_vecPosition;
    v.m_vAnchor = record.m_vecAnchor;
    v.m_vNormal = record.m_vecNormal;
    v.m_vBinormal = record.m_vecBinormal;
    v.m_vTangent = record.m_vecTangent;
    std::copy(record.m_afTexCoords, record.m_afTexCoords + 2, v.m_afTexCoords);
    std::copy(record.m_afWind, record.m_afWind + 16, v.m_afWind);
    std::copy(record.m_afColor, record.m_afColor + 3, v.m_afColor);
    v.m_nKind = record.m_nKind;
    return v;
}

LumVector3 TreePosition(const SWindEvalRecord& record)
{
    const float* p = record.m_Placement.m_afValues;
    return LumVector3{p[0], p[1], p[2]};
}

// The record's runtime block as the block type of its wind type (missing floats stay 0).
template <class TBlock>
TBlock RuntimeOf(const SWindEvalRecord& record)
{
    TBlock block;
    // The count is limited at both ends: a negative size copies nothing, and a size above the
    // block's own float count stops there, so the copy cannot run past the block.
    const int n = std::min(std::max(record.m_nRuntimeSize, 0), TBlock::kFloatCount);
    std::copy(record.m_afRuntime, record.m_afRuntime + n, block.m_afValues);
    return block;
}

// Holds no members, and each method reads its inputs into temporaries before it writes a result.
// One const instance can therefore serve several threads, provided each has its own record.
class CShaderWindEvaluator : public CWindEvaluator
{
public:
    // The method called decides how the runtime floats are read; m_nWindType is not checked here,
    // so the caller must pick the method that fits the record.
    void EvaluateLegacy(SWindEvalRecord& record) const override
    {
        const SWindResult r = EvaluateLegacyWind(RuntimeOf<SWindRuntimeLegacy>(record), record.m_abLegacyOptions,
                                                 TreePosition(record), VertexOf(record));
        record.m_vecResult = r.m_vPosition;
        record.m_vecResultNormal = r.m_vNormal;
    }
    void EvaluateVfx(SWindEvalRecord& record) const override
    {
        // Noise scale and draft quality are passed on for this wind type only; draft quality
        // selects the fast noise.
        SWindVfxOptions options;
        options.m_fNoiseScale = record.m_fNoiseScale;
        options.m_bFastNoise = record.m_bDraftQuality;
        const SWindResult r =
            EvaluateVfxWind(RuntimeOf<SWindRuntimeVfx>(record), options, TreePosition(record), VertexOf(record));
        record.m_vecResult = r.m_vPosition;
        record.m_vecResultNormal = r.m_vNormal;
    }
    void EvaluateLumberyard(SWindEvalRecord& record) const override
    {
        const SWindResult r =
            EvaluateLumberyardWind(RuntimeOf<SWindRuntimeLumberyard>(record), TreePosition(record), VertexOf(record));
        record.m_vecResult = r.m_vPosition;
        record.m_vecResultNormal = r.m_vNormal;
    }
};

}  // namespace

const CWindEvaluator& GetDefaultWindEvaluator()
{
    // Built on the first call, which the language makes safe between threads. The reference stays
    // valid until the program ends, so its address may be stored.
    static const CShaderWindEvaluator s_Evaluator;
    return s_Evaluator;
}
