// Child placement throughput: placement records per second of a classic generator over
// 10^4 to 10^6 parents, placed in parallel as a compute does (each parent its own seed index).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <memory>
#include <vector>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Application services that hand out ids and drop messages.
class QuietApp : public LumSysApp
{
public:
    QuietApp() : LumSysApp(this) {}
    // The counter is raised before it is stored, so the first id is 1. Just the first word of the
    // guid is written, and the others keep what the caller passed in.
    void NewUniqueId(LumGuid& guid) override { guid.m_uiData1 = ++m_uiIds; }
    void OutputMessage(const std::string&) override {}
    uint32_t m_uiIds = 0;
};

// A parent kind with a length and a plain attach point; no records of its own.
class CBenchNode : public CNode
{
public:
    const SNodeKind& GetKind() const override
    {
        static const TNodeChildren<CBenchNode> s_children{};
        // Built once on the first call and shared by every instance. s_children is declared first
        // because the kind stores its address, and being static it stays valid as long as the kind
        // does.
        static const SNodeKind s_kind = [] {
            SNodeKind kind = NoNodeKind();
            kind.m_pChildren = &s_children;
            return kind;
        }();
        return s_kind;
    }
    LumTypeId GetTypeId() const override
    {
        LumTypeId id;
        id.m_auiWords[0] = 0x42454E43;
        return id;
    }
    std::string GetTypeName() const override { return "Bench"; }
    std::string GetDisplayName() const override { return "Bench"; }
    LumTypeId GetClassId() const override { return GetTypeId(); }
    CNode* CreateInstance() const override { return new CBenchNode(); }
    // Allocates each node on its own and returns raw pointers, which the caller has to release. A
    // count of zero or less gives an empty vector.
    std::vector<CNode*> CreateArray(int nCount) const override
    {
        std::vector<CNode*> v;
        for (int i = 0; i < nCount; ++i)
            v.push_back(new CBenchNode());
        return v;
    }
    const std::vector<std::string>& GetSeedSlots() const override
    {
        static const std::vector<std::string> s_vSlots{"Random Seeds:Placement"};
        return s_vSlots;
    }
    PropertyRecordTable& GetPropertyRecords() const override
    {
        // One table for all instances, handed out by mutable reference. It starts empty and
        // nothing in this class fills it.
        static PropertyRecordTable s_vRecords;
        return s_vRecords;
    }
    const std::vector<int>& GetPropertyOrder() const override
    {
        static const std::vector<int> s_vOrder;
        return s_vOrder;
    }
    PropertyRecordIndex& GetPropertyRecordIndex() const override
    {
        static PropertyRecordIndex s_map;
        return s_map;
    }
    // Must stay equal to the factor 12 in FindAttachPoint, which turns a relative position into a
    // height along this length.
    float GetLength() const override { return 12.0f; }
    bool FindAttachPoint(float fPosition, float, int, LumVector3& vecPosition, LumMatrix3&, LumMatrix3&,
                         float& fParameter, float& fRadius, const SChildPlacement*, uint32_t, CGenerator*,
                         bool)
    {
        // A straight vertical parent: fPosition 0.5 lands at z = 6. The two matrices are not
        // written, so they keep the values the caller set.
        vecPosition = LumVector3{0.0f, 0.0f, fPosition * 12.0f};
        fParameter = fPosition;
        fRadius = 0.1f;
        return true;
    }
};

struct SBenchModel
{
    SBenchModel()
    {
        // Constructed before the model, which may need the application services. As it is complete
        // before the static SBenchModel is, it is also destroyed after it.
        static QuietApp s_app;
        model = std::make_unique<CTreeModel>();
        auto* pTemplate = new CBenchNode();
        model->AddNodeTemplate(pTemplate);
        generator = ObjectManager::CreateGenerator(model.get(), pTemplate);
        // The casts are unchecked, so both names must belong to spline properties that the
        // generator has registered.
        auto* pFrequency = static_cast<CSplineProperty*>(generator->FindProperty("Generation:Frequency"));
        pFrequency->m_fValue = 8.0f;
        // The value was written straight into the field, so the edit has to be announced by hand.
        pFrequency->OnEdited();
        auto* pSize = static_cast<CSplineProperty*>(generator->FindProperty("Generation:Size scalar"));
        pSize->m_fVariance = 0.2f;
        pSize->OnEdited();
        // Both calls come after the edits and before the first PlaceChildren, so that placement
        // runs on the edited values.
        generator->Refresh();
        generator->UpdateGenerationState();
        for (int i = 0; i < 1024; ++i)
            parents.push_back(std::make_unique<CBenchNode>());
    }
    std::unique_ptr<CTreeModel> model;
    CGenerator* generator = nullptr;
    std::vector<std::unique_ptr<CBenchNode>> parents;
};

void BM_ClassicPlacement(benchmark::State& state)
{
    // Static, so the model is built once and shared by the runs for all three parent counts.
    static SBenchModel s_bench;
    const int64_t nParents = state.range(0);
    int64_t nRecords = 0;
    for (auto _ : state)
    {
        int64_t nMade = 0;
#pragma omp parallel reduction(+ : nMade)
        {
            // Declared inside the parallel region but outside the loop, so each thread has its own
            // vector. Clearing it keeps its capacity, and allocations soon stop weighing on the
            // timing.
            std::vector<SChildPlacement> vRecords;
#pragma omp for schedule(static)
            for (int64_t i = 0; i < nParents; ++i)
            {
                vRecords.clear();
                // The 1024 nodes are reused in turn: index 1500 takes node 476. The seed index
                // passed below is still 1500. Several threads may hold the same node at once, so
                // placement must not modify the parent.
                CBenchNode& parent = *s_bench.parents[static_cast<size_t>(i) % s_bench.parents.size()];
                s_bench.generator->PlaceChildren(static_cast<uint32_t>(i), vRecords, parent.GetLength(), &parent,
                                                 false);
                nMade += static_cast<int64_t>(vRecords.size());
            }
        }
        nRecords += nMade;
        benchmark::DoNotOptimize(nMade);
    }
    state.SetItemsProcessed(nRecords);
    state.counters["threads"] = omp_get_max_threads();
}
// Real time is needed because the work is spread over OpenMP threads; the CPU time of the main
// thread alone would not give the true rate.
BENCHMARK(BM_ClassicPlacement)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.05)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
