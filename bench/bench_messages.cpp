// Message composition throughput: object-tagged messages per second into a counting sink.
#include <benchmark/benchmark.h>

#include "lumcommon_source/LumBase.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Times PrintError on one named object, with OutputMessage overridden to add up text lengths, so
// the figure holds the cost of composing a message and none for showing or storing it.
class CountingApp : public LumSysApp
{
public:
    CountingApp() : LumSysApp(this) {}
    void NewUniqueId(LumGuid& guid) override { guid.m_uiData1 = ++m_uiIds; }
    void OutputMessage(const std::string& text) override { m_nBytes += text.size(); }
    uint32_t m_uiIds = 0;
    size_t m_nBytes = 0;
};

CountingApp& App()
{
    static CountingApp s_app;
    return s_app;
}

void BM_PrintError(benchmark::State& state)
{
    // The application object is constructed here, before the LumBase object and outside the timed
    // loop.
    App();
    LumBase object;
    object.SetName("Branch 3");
    for (auto _ : state)
        object.PrintError("segment %d of %d has no length", 3, 17);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrintError);

} // namespace

BENCHMARK_MAIN();
