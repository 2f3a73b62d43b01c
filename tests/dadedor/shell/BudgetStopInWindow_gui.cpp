// A compute that the node budget stops inside the program's window: the window keeps running,
// the stop is reported once, the model keeps its generators and stays editable (a sound value
// computes the same tree again), and it saves and loads again with nothing lost.
#include <string>
#include <vector>

#include <QtTest/QTest>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

using BudgetStopInWindowTest = ShellWindowTest;

size_t NodeCount(CTreeModel& model)
{
    size_t n = 0;
    for (CGenerator* pGenerator : model.GetGenerators())
        n += pGenerator->m_vNodes.size();
    return n;
}

// A number property's value, whether it is a curve or a plain real.
float NumberOf(LumProperty* pProperty)
{
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
        return pCurve->m_fValue;
    return pProperty != nullptr ? static_cast<float>(pProperty->GetFloat()) : -1.0f;
}

CGenerator* GeneratorAt(CTreeModel& model, int nLevel)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->GetLevel() == nLevel)
            return pGenerator;
    return nullptr;
}

// The generator's values set as the property bar sets them, then the window's idle passes
// until the compute they ask for has run.
bool EditAndCompute(MainWindow& window, CTreeModel& model, CGenerator& generator,
                    const SampleModels::GeneratorValues& values)
{
    if (!SampleModels::SetGeneratorValues(generator, values))
        return false;
    model.GetRootNode()->Invalidate();
    model.RequestCompute();
    window.SceneChanged(true);
    // Generous: a loaded two-core machine; the stop itself takes well under a second.
    return QTest::qWaitFor(
        [&window, &model] { return RunIdlePass(window, 2000) && !model.IsComputeRequested(); }, 120000);
}

}  // namespace

TEST_F(BudgetStopInWindowTest, BudgetStopLeavesTheModelEditableAndNothingLost)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::string path = CopyOfSample("budget.vpm");
    ASSERT_TRUE(window.LoadModelFile(path, false));
    ASSERT_TRUE(RunIdlePass(window));
    CTreeDocument* pDocument = window.FindCurrentTreeWindow();
    ASSERT_NE(pDocument, nullptr);
    CTreeModel& model = pDocument->GetModel();
    const size_t uGenerators = model.GetGenerators().size();
    const size_t uNodes = NodeCount(model);
    ASSERT_GT(uNodes, 2u);
    CGenerator* pBranches = GeneratorAt(model, 2);
    ASSERT_NE(pBranches, nullptr);
    const float fFrequency = NumberOf(pBranches->FindProperty("Generation:Frequency"));
    LumProperty* pMode = pBranches->FindProperty("Generation:Mode");
    ASSERT_NE(pMode, nullptr);
    const int nMode = pMode->GetInt();

    // Every placement mode names the count asked, also beyond the int range.
    constexpr const char* kBeyond = "asks for 1.000000015e+30 children of one node";
    struct SCase
    {
        const char* m_pszWhat;
        SampleModels::GeneratorValues m_vValues;
        const char* m_pszError;
    };
    const SCase kCases[] = {
        {"children of one node", {{"Generation:Frequency", 1e9f}}, "asks for 1000000000 children of one node"},
        {"beyond every count", {{"Generation:Frequency", 1e30f}}, kBeyond},
        {"absolute number", {{"Generation:Mode", 3.0f}, {"Generation:Absolute:Number", 1e30f}}, kBeyond},
        {"absolute steps", {{"Generation:Mode", 4.0f}, {"Generation:Absolute Steps:Steps", 1e30f}}, kBeyond},
        {"phyllotaxy, whorled",
         {{"Generation:Mode", 5.0f},
          {"Generation:Phyllotaxy:Arrangement:Style", 5.0f},
          {"Generation:Phyllotaxy:Arrangement:Children per node", 1e30f}},
         kBeyond},
        {"flood", {{"Generation:Mode", 8.0f}, {"Generation:Flood:Absolute", 1e30f}}, kBeyond},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszWhat);
        RecordingSysApp::Get().ClearMessages();
        ASSERT_TRUE(EditAndCompute(window, model, *pBranches, c.m_vValues));
        EXPECT_EQ(model.GetComputeStop(), CTreeModel::STOP_CHILD_BUDGET);
        const std::string text = RecordingSysApp::Get().AllText();
        EXPECT_NE(text.find(c.m_pszError), std::string::npos) << text;
        EXPECT_EQ(text.find("The compute stopped"), text.rfind("The compute stopped")) << "reported once: " << text;
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(model.GetGenerators().size(), uGenerators);
        EXPECT_LE(NodeCount(model), uNodes + 100);

        // Editable: the sound value computes the tree it had.
        RecordingSysApp::Get().ClearMessages();
        ASSERT_TRUE(EditAndCompute(window, model, *pBranches,
                                   {{"Generation:Mode", static_cast<float>(nMode)}, {"Generation:Frequency", fFrequency}}));
        EXPECT_EQ(model.GetComputeStop(), CTreeModel::STOP_NONE);
        EXPECT_EQ(RecordingSysApp::Get().AllText().find("<error>"), std::string::npos)
            << RecordingSysApp::Get().AllText();
        EXPECT_EQ(NodeCount(model), uNodes);
    }

    // Nothing lost: saved and loaded again, the model holds every generator and the same tree.
    ASSERT_TRUE(EditAndCompute(window, model, *pBranches, {{"Generation:Frequency", 1e9f}}));
    ASSERT_EQ(model.GetComputeStop(), CTreeModel::STOP_CHILD_BUDGET);
    ASSERT_TRUE(EditAndCompute(window, model, *pBranches, {{"Generation:Frequency", fFrequency}}));
    ASSERT_TRUE(window.Save());
    CTreeDocument reloaded;
    ASSERT_TRUE(reloaded.Load(path));
    EXPECT_TRUE(reloaded.GetModel().Compute());
    EXPECT_EQ(reloaded.GetModel().GetGenerators().size(), uGenerators);
    EXPECT_EQ(NodeCount(reloaded.GetModel()), uNodes);
}
