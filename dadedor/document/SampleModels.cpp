#include "dadedor/document/SampleModels.h"

#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSysApp.h"

namespace SampleModels {

const std::vector<SSampleShape>& GetSampleShapes()
{
    static const std::vector<SSampleShape> s_vShapes = {
        {"two_level_tree", 1.0f, {6.0f, 4.0f}, 1.0f, 20.0f, 1},
        {"large_tree", 1.0f, {14.0f, 10.0f, 6.0f}, 1.5f, 30.0f, 2},
    };
    return s_vShapes;
}

bool PrepareModel(CTreeModel& model)
{
    if (model.GetNodeTemplate(NODE_KIND_START) == nullptr || model.GetNodeTemplate(NODE_KIND_BRANCH) == nullptr)
    {
        LumSysApp::PrintMessage("<error> The model has no Tree or branch kind to grow a sample from (the "
                                "generator kinds were not registered).\n");
        return false;
    }
    return true;
}

CGenerator* AddBranchGenerator(CTreeModel& model, CGenerator* pParent, float fCount)
{
    CNode* pTemplate = model.GetNodeTemplate(NODE_KIND_BRANCH);
    if (pTemplate == nullptr)
        return nullptr;
    CGenerator* pGenerator = ObjectManager::CreateGenerator(&model, pTemplate);
    if (pGenerator == nullptr)
        return nullptr;
    if (pParent != nullptr)
    {
        pGenerator->SetLevel(pParent->GetLevel() + 1);
        ObjectManager::CreateLink(&model, pParent, pGenerator);
    }
    SetGeneratorValue(*pGenerator, "Generation:Frequency", fCount);
    return pGenerator;
}

bool SetGeneratorValue(CGenerator& generator, const char* pszName, float fValue)
{
    LumProperty* pProperty = generator.FindProperty(pszName);
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
    {
        pCurve->m_fValue = fValue;
        pCurve->m_fVariance = 0.0f;
        return true;
    }
    if (pProperty == nullptr)
        return false;
    switch (pProperty->GetType())
    {
    case LUM_PROPERTY_BOOLEAN: return pProperty->SetBool(fValue != 0.0f);
    case LUM_PROPERTY_INTEGER: return pProperty->SetInt(static_cast<int32_t>(fValue));
    default: return pProperty->SetFloat(fValue);
    }
}

bool SetGeneratorValues(CGenerator& generator, const GeneratorValues& values)
{
    bool bAll = true;
    for (const auto& value : values)
        bAll = SetGeneratorValue(generator, value.first, value.second) && bAll;
    return bAll;
}

CGenerator* StartTree(CTreeModel& model, float fCount, float fRadius, float fLength)
{
    if (!PrepareModel(model))
        return nullptr;
    // A fresh graph: the Tree generator with its Tree node.
    model.DeleteAllObjects(true, false);
    model.CreateRootGenerator();
    CGenerator* pTrunk = AddBranchGenerator(model, model.FindTreeGenerator(), fCount);
    if (pTrunk == nullptr)
        return nullptr;
    pTrunk->SetName("Trunk");
    // Upright, from the centre of the Tree's base.
    SetGeneratorValues(*pTrunk, {{"Skin:Radius:Absolute", fRadius},
                                 {"Spine:Length:Absolute", fLength},
                                 {"Spine:Orientation:Start angle", 0.5f},
                                 {"Generation:First", 0.0f},
                                 {"Generation:Last", 0.0f}});
    return pTrunk;
}

void RandomizeSeeds(CTreeModel& model, uint32_t uSeed)
{
    SylvaSrand(uSeed);
    for (CGenerator* pGenerator : model.GetGenerators())
        pGenerator->Randomize(nullptr);
}

bool BuildSample(CTreeDocument& document, const SSampleShape& shape)
{
    CTreeModel& model = document.GetModel();
    CGenerator* pParent = StartTree(model, shape.m_fTrunkCount, shape.m_fTrunkRadius, shape.m_fTrunkLength);
    if (pParent == nullptr)
        return false;
    int nLevel = 1;
    for (float fCount : shape.m_vBranchCounts)
    {
        pParent = AddBranchGenerator(model, pParent, fCount);
        if (pParent == nullptr)
            return false;
        pParent->SetName("Branches " + std::to_string(nLevel++));
        SetGeneratorValues(*pParent, {{"Spine:Length:Absolute", 0.0f},
                                      {"Spine:Length:+ % of parent", 0.4f},
                                      {"Spine:Orientation:Start angle", 0.3f},
                                      {"Generation:First", 0.3f},
                                      {"Generation:Last", 0.85f},
                                      {"Skin:Welding:Enabled", 1.0f}});
    }
    // Fixed seeds instead of the clock's, so that the same build writes the same files.
    RandomizeSeeds(model, shape.m_uSeed);
    return model.Compute();
}

} // namespace SampleModels
