// Property-bar rebuilds per second: the shared properties of 1 and 10 branch generators bound
// to rows and laid out (the paint that places rows and takes their widgets), with the
// toolbox's pools warm, and the first rebuild of a new bar, whose pools start empty. Runs on
// the offscreen platform unless another one is chosen.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/property_ui/PropertyBar.h"
#include "dadedor/property_ui/ScrollableToolbox.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

class QuietApp : public LumSysApp
{
public:
    QuietApp() : LumSysApp(this) {}
    void NewUniqueId(LumGuid& guid) override { guid.m_uiData1 = ++m_uiIds; }
    // The base class asks the application for curve properties, so the generators' curves are
    // created through this hook.
    LumProperty* CreateCurveProperty(LumPropertyContainer* pContainer, const std::string& name, bool bSave) override
    {
        return CreateCurvePropertyIn(pContainer, name, bSave);
    }
    uint32_t m_uiIds = 0;
};

// Member order matters: the generators hold pointers to the model and the template, and members
// are destroyed in reverse, so the generators go first.
struct SBranches
{
    explicit SBranches(int nCount)
    {
        // The template's properties are registered before any generator is constructed on it.
        m_template.RegisterProperties();
        for (int i = 0; i < nCount; ++i)
        {
            m_vGenerators.push_back(std::make_unique<CGenerator>(&m_model, &m_template));
            // The selection borrows raw pointers. They survive growth of m_vGenerators because
            // each generator has its own heap allocation.
            m_vSelection.push_back(m_vGenerators.back().get());
        }
    }
    CTreeModel m_model;
    CBranchNode m_template;
    std::vector<std::unique_ptr<CGenerator>> m_vGenerators;
    std::vector<LumPropertyContainer*> m_vSelection;
};

struct SBarWindow
{
    SBarWindow()
    {
        m_window.resize(520, 900);
        // The window is the Qt parent and deletes the bar, hence the raw pointer.
        m_pBar = new CPropertyBar(&m_window);
        m_window.addDockWidget(Qt::LeftDockWidgetArea, m_pBar);
        m_window.show();
        // Handles the pending show and layout events now, so that they do not fall into a timed
        // rebuild.
        QApplication::processEvents();
    }
    void Rebuild()
    {
        m_pBar->CollectSharedProperties();
        // repaint() paints at once, whereas update() would only queue the paint and leave the row
        // layout outside the timing.
        m_pBar->GetToolbox()->viewport()->repaint();
    }
    QMainWindow m_window;
    CPropertyBar* m_pBar = nullptr;
};

void BM_PropertyBarRebuildWarm(benchmark::State& state)
{
    SBranches branches(static_cast<int>(state.range(0)));
    SBarWindow window;
    window.m_pBar->BuildFilterTabs(branches.m_vSelection, false);
    // An untimed rebuild that fills the widget pools before the loop starts.
    window.Rebuild();
    for (auto _ : state)
        window.Rebuild();
    state.SetItemsProcessed(state.iterations());
    state.counters["rows"] = static_cast<double>(window.m_pBar->GetRows().size());
    state.counters["properties"] = static_cast<double>(branches.m_vGenerators.front()->GetPropertyCount());
    state.SetLabel("rebuilds");
}
BENCHMARK(BM_PropertyBarRebuildWarm)->ArgName("generators")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_PropertyBarRebuildCold(benchmark::State& state)
{
    SBranches branches(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        state.PauseTiming();
        // A new window for each iteration gives a bar with empty pools. Creating and destroying it
        // are both kept out of the timing.
        auto pWindow = std::make_unique<SBarWindow>();
        state.ResumeTiming();
        // Unlike the warm run, this one also times the binding of the selection to the bar.
        pWindow->m_pBar->BuildFilterTabs(branches.m_vSelection, false);
        pWindow->m_pBar->GetToolbox()->viewport()->repaint();
        state.PauseTiming();
        pWindow.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("first rebuilds");
}
BENCHMARK(BM_PropertyBarRebuildCold)->ArgName("generators")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to happen before QApplication is constructed, since that is when Qt picks its platform
    // plugin. A value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QuietApp app;
    // Qt sees just the program name, so the benchmark flags are left for benchmark::Initialize.
    // QApplication keeps a reference to this variable, which must therefore outlive it.
    int nQtArgc = 1;
    QApplication qtApp(nQtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
