#pragma once
// What the SubDiv tests share: a file fixture with the program's curve properties, the SubDiv
// nodes of a model, its generators by name, its node messages, and the SubDiv sample changed
// and read back as a file.
#include <gtest/gtest.h>

#include <omp.h>

#include <string>
#include <utility>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/SurfaceSamples.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/ModelNodes.h"
#include "tests/support/TestFiles.h"

class SubDivFileTest : public SylvaFileTest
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

inline std::vector<CSubDivNode*> SubDivNodes(CTreeModel& model, const std::string& generator = "")
{
    return NodesOf<CSubDivNode>(model, generator);
}

inline CGenerator* FindGenerator(CTreeModel& model, const std::string& name)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->GetName() == name)
            return pGenerator;
    return nullptr;
}

inline bool HasMessage(CTreeModel& model, const char* pszMessage)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        for (const SNodeMessageEntry& entry : pGenerator->m_cMessages.GetEntries())
            if (entry.m_pszMessage == pszMessage)
                return true;
    return false;
}

// The sample with its generators' values changed, as a file reads them, computed.
inline bool LoadChangedSample(CTreeDocument& document, const std::string& path,
                              const std::vector<std::pair<std::string, SampleModels::GeneratorValues>>& vChanges)
{
    CTreeDocument source;
    if (!SurfaceSamples::BuildSurfaceSample(source, "subdiv"))
        return false;
    for (const auto& change : vChanges)
    {
        CGenerator* pGenerator = FindGenerator(source.GetModel(), change.first);
        if (pGenerator == nullptr || !SampleModels::SetGeneratorValues(*pGenerator, change.second))
            return false;
    }
    SampleModels::PrepareModel(document.GetModel());
    return source.Save(path, false, false) && document.Load(path) && document.GetModel().Compute();
}

