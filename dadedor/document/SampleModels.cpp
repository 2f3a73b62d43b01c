#include "dadedor/document/SampleModels.h"

#include "dadedor/branch/BranchNode.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/property_ui/SplineProperty.h"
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
    if (model.GetNodeTemplate(NODE_KIND_BRANCH) == nullptr)
        model.SetNodeTemplate(NODE_KIND_BRANCH, new CBranchNode());
    if (model.GetNodeTemplate(NODE_KIND_START) == nullptr)
    {
        LumSysApp::PrintMessage("<error> The model has no Tree kind to grow a sample from.\n");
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

bool BuildSample(CTreeDocument& document, const SSampleShape& shape)
{
    CTreeModel& model = document.GetModel();
    if (!PrepareModel(model))
        return false;
    // A fresh graph: the Tree generator with its Tree node.
    model.DeleteAllObjects(true, false);
    model.CreateRootGenerator();
    CGenerator* pParent = AddBranchGenerator(model, model.FindTreeGenerator(), shape.m_fTrunkCount);
    if (pParent == nullptr)
        return false;
    pParent->SetName("Trunk");
    SetGeneratorValue(*pParent, "Skin:Radius:Absolute", shape.m_fTrunkRadius);
    SetGeneratorValue(*pParent, "Spine:Length:Absolute", shape.m_fTrunkLength);
    // Upright, from the centre of the Tree's base.
    SetGeneratorValue(*pParent, "Spine:Orientation:Start angle", 0.5f);
    SetGeneratorValue(*pParent, "Generation:First", 0.0f);
    SetGeneratorValue(*pParent, "Generation:Last", 0.0f);
    int nLevel = 1;
    for (float fCount : shape.m_vBranchCounts)
    {
        pParent = AddBranchGenerator(model, pParent, fCount);
        if (pParent == nullptr)
            return false;
        pParent->SetName("Branches " + std::to_string(nLevel++));
        SetGeneratorValue(*pParent, "Spine:Length:Absolute", 0.0f);
        SetGeneratorValue(*pParent, "Spine:Length:+ % of parent", 0.4f);
        SetGeneratorValue(*pParent, "Spine:Orientation:Start angle", 0.3f);
        SetGeneratorValue(*pParent, "Generation:First", 0.3f);
        SetGeneratorValue(*pParent, "Generation:Last", 0.85f);
        SetGeneratorValue(*pParent, "Skin:Welding:Enabled", 1.0f);
    }
    // Fixed seeds instead of the clock's, so that the same build writes the same files.
    SylvaSrand(shape.m_uSeed);
    for (CGenerator* pGenerator : model.GetGenerators())
        pGenerator->Randomize(nullptr);
    return model.Compute();
}

} // namespace SampleModels
