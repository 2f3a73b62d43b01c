#pragma once
// Shared pieces of the spine node tests: the nodes of a model, straight hand-made spines for
// nodes without a generator, and small models of a spine trunk with optional spine children.
#include <omp.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace SpineTests {

// The file-test fixture with curve properties; tests that change the thread count get it back.
class SpineModelTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
    void TearDown() override
    {
        omp_set_num_threads(omp_get_num_procs());
        SylvaFileTest::TearDown();
    }
};

inline std::vector<CSpineNode*> SpineNodes(CTreeModel& model)
{
    std::vector<CSpineNode*> v;
    for (CGenerator* pGenerator : model.GetGenerators())
        for (CNode* pNode : pGenerator->m_vNodes)
            if (auto* p = dynamic_cast<CSpineNode*>(pNode))
                v.push_back(p);
    return v;
}

inline std::vector<CSpineNode*> SpineNodes(CGenerator& generator)
{
    std::vector<CSpineNode*> v;
    for (CNode* pNode : generator.m_vNodes)
        if (auto* p = dynamic_cast<CSpineNode*>(pNode))
            v.push_back(p);
    return v;
}

inline CGenerator* FindGenerator(CTreeModel& model, const std::string& name)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->GetName() == name)
            return pGenerator;
    return nullptr;
}

inline bool FiniteSpine(const std::vector<SSpineVertex>& v)
{
    for (const SSpineVertex& s : v)
    {
        const float* w = reinterpret_cast<const float*>(&s);
        for (int k = 0; k < 33; ++k)
            if (!std::isfinite(w[k]))
                return false;
    }
    return true;
}

// A node without generator whose placement spines run straight down -Z in n steps while their
// frames point up +Z (every tangent opposite the frame's direction); part j leans toward +X by
// 0.1 j per step.
inline void MakeStraightSpines(CSpineNode& node, int n, float L, int nParts)
{
    for (int j = 0; j < nParts; ++j)
    {
        node.m_apPlacementSpines[static_cast<size_t>(j)] = std::make_unique<std::vector<SSpineVertex>>(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            (*node.m_apPlacementSpines[static_cast<size_t>(j)])[static_cast<size_t>(k)].m_vecPosition =
                LumVector3{0.1f * static_cast<float>(j) * static_cast<float>(k), 0.0f,
                           -L * static_cast<float>(k) / static_cast<float>(n - 1)};
    }
    node.m_fLength = L;
    node.m_aValues[SpineValue::SEGMENTS_LENGTH].SetRawInt(10);
    node.m_aValues[SpineValue::SEGMENTS_STYLE].SetRawInt(3);
    node.m_aValues[SpineValue::SEGMENTS_MULTIPLIER].SetRawFloat(1.0f);
}

inline bool FiniteRecord(const CSpineNode& node)
{
    for (const SSpineLod& record : node.m_vLods)
        for (const auto& pPart : record.m_apParts)
            if (pPart && (!FiniteSpine(pPart->m_vSpine) || !std::isfinite(pPart->m_fTotalLength)))
                return false;
    return true;
}

// The values of an upright, straight spine trunk of length 12 and radius 0.6 without breaks,
// forks or caps; a model's values are applied after these.
inline const SampleModels::GeneratorValues& StraightTrunkValues()
{
    static const SampleModels::GeneratorValues s_v = {
        {"Spine:Length", 12.0f},        {"Spine:Start angle", 0.0f},     {"Spine:Disturbance", 0.0f},
        {"Spine:Jink amount", 0.0f},    {"Spine:Break chance", 0.0f},    {"Bifurcation:Chance", 0.0f},
        {"Branch:Radius", 0.6f},        {"Branch:Radius style", 0.0f},   {"Geometry Types:Cap", 0.0f},
        {"Segments:Style", 3.0f},       {"Segments:Length", 12.0f},      {"Generation:First", 0.0f},
        {"Generation:Last", 0.0f}};
    return s_v;
}

// A fresh graph: the Tree generator and one spine trunk with the straight values and then
// vTrunk; with a child count above 0 a spine generator below it with vChild. pChild gets the
// child generator (null without one). Null when the model cannot make them.
inline CGenerator* MakeSpineModel(CTreeModel& model, const SampleModels::GeneratorValues& vTrunk,
                                  CGenerator** ppChild = nullptr, float fChildCount = 0.0f,
                                  const SampleModels::GeneratorValues& vChild = {})
{
    if (ppChild != nullptr)
        *ppChild = nullptr;
    if (!SampleModels::PrepareModel(model))
        return nullptr;
    model.DeleteAllObjects(true, false);
    model.CreateRootGenerator();
    CGenerator* pTrunk = SampleModels::AddGenerator(model, model.FindTreeGenerator(), SpineKind().m_uiFileId, 1.0f);
    if (pTrunk == nullptr)
        return nullptr;
    pTrunk->SetName("Spine trunk");
    SampleModels::SetGeneratorValues(*pTrunk, StraightTrunkValues());
    SampleModels::SetGeneratorValues(*pTrunk, vTrunk);
    if (fChildCount > 0.0f)
    {
        CGenerator* pChild = SampleModels::AddGenerator(model, pTrunk, SpineKind().m_uiFileId, fChildCount);
        if (pChild == nullptr)
            return nullptr;
        pChild->SetName("Spine children");
        SampleModels::SetGeneratorValues(*pChild, vChild);
        if (ppChild != nullptr)
            *ppChild = pChild;
    }
    return pTrunk;
}

}  // namespace SpineTests
