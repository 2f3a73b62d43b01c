// Branch skin building: one trunk's spine and skin (radial profile, texture coordinates,
// vertex frames, triangle indices) against the length segment count and the radial count.
// Reports skin vertices built per second; the spine build is timed with the skin, as the
// geometry pass runs them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Application services that only answer what the node code asks.
class QuietApp : public LumSysApp
{
public:
    QuietApp() : LumSysApp(this) {}
    void NewUniqueId(LumGuid& guid) override { guid.m_uiData1 = ++m_uiIds; }
    uint32_t m_uiIds = 0;
};

// One branch node built by hand, without growing a tree: the constructor sets its values and spine
// samples directly, so the benchmark needs no call to the model's Compute. Members are destroyed
// in reverse order, so the node goes first, then the generator, then the template and the model
// whose addresses the generator was given. Keep that order.
struct STrunk
{
    STrunk(int nLengthSegments, int nRadialSegments)
    {
        m_template.RegisterProperties();
        m_pGenerator = std::make_unique<CGenerator>(&m_model, &m_template);
        // The cast is unchecked: it relies on a generator made from a CBranchNode template
        // returning a node of that class. The unique_ptr then owns the node.
        m_pNode.reset(static_cast<CBranchNode*>(m_pGenerator->NewNode()));
        m_pNode->SetGenerator(m_pGenerator.get());
        const PropertyRecordTable& records = m_pNode->GetPropertyRecords();
        // Every value starts from its record's default, copied as raw bits whatever its type. The
        // overrides below must come after this loop, which would otherwise overwrite them.
        for (size_t i = 0; i < records.size(); ++i)
        {
            SNodeValue v;
            v.m_uiValue = records[i].m_defaultValue.m_uiBits;
            m_pNode->SetNodeValue(static_cast<int>(i), v);
        }
        SetInt(BranchValue::LENGTH_SEGMENTS_ABSOLUTE, nLengthSegments);
        SetFloat(BranchValue::LENGTH_SEGMENTS_RELATIVE, 0.0f);
        // The stored count is one less than the benchmark argument: 16 is written as 15.
        SetInt(BranchValue::RADIAL_SEGMENTS_ABSOLUTE, nRadialSegments - 1);
        SetFloat(BranchValue::RADIAL_SEGMENTS_RELATIVE, 0.0f);
        SetFloat(BranchValue::DISPLACEMENT_FINE_AMOUNT, 0.2f);
        SetInt(BranchValue::DISPLACEMENT_SOURCE, -2);
        CBranchNode& n = *m_pNode;
        // The 201 samples include both ends: t runs from 0 to exactly 1, so the last sample lies
        // at z = 20, the length set below.
        for (int i = 0; i <= 200; ++i)
        {
            SBranchSpineSample v;
            const float t = static_cast<float>(i) / 200.0f;
            v.m_vecPosition = {0.3f * std::sin(6.0f * t), 0.0f, 20.0f * t};
            n.m_vSpineSamples.push_back(v);
        }
        n.m_fSpineLength = n.m_fLength = 20.0f;
        n.m_fBranchRadius = 1.0f;
        n.m_ucStateFlags |= CNode::STATE_VALID_POSITION;
    }
    void SetInt(int nIndex, int32_t nValue)
    {
        SNodeValue v;
        v.SetRawInt(nValue);
        m_pNode->SetNodeValue(nIndex, v);
    }
    void SetFloat(int nIndex, float fValue)
    {
        SNodeValue v;
        v.SetRawFloat(fValue);
        m_pNode->SetNodeValue(nIndex, v);
    }

    CTreeModel m_model;
    CBranchNode m_template;
    std::unique_ptr<CGenerator> m_pGenerator;
    std::unique_ptr<CBranchNode> m_pNode;
};

void BM_BranchSkin(benchmark::State& state)
{
    // Static and made before the trunk, so the application object exists while the trunk is built
    // and outlives it.
    static QuietApp s_app;
    STrunk trunk(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    CBranchNode& n = *trunk.m_pNode;
    uint64_t uiVertices = 0;
    for (auto _ : state)
    {
        // The spine comes first in each run, and both calls work on the same m_sLod0, so runs
        // after the first reuse that object.
        n.BuildSpine(n.m_sLod0, 0.0f);
        n.BuildSkin(n.m_sLod0, 0.0f, 0, nullptr);
        // Summed over all runs for the rate, while the "vertices" counter reports the last build
        // alone.
        uiVertices += n.m_sLod0.m_cSkin.m_uiNumVertices;
        benchmark::DoNotOptimize(n.m_sLod0.m_cSkin.m_pVertices);
    }
    state.counters["vertices/s"] = benchmark::Counter(static_cast<double>(uiVertices), benchmark::Counter::kIsRate);
    state.counters["vertices"] = static_cast<double>(n.m_sLod0.m_cSkin.m_uiNumVertices);
}

}  // namespace

BENCHMARK(BM_BranchSkin)
    ->ArgNames({"segments", "radial"})
    ->ArgsProduct({{8, 32, 128, 512}, {6, 16, 48}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
