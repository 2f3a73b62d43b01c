// The zone sample's generators: a disc zone and an included ground-mesh zone beside the trunk's
// base, each with generators growing on it, targets beside the trunk aiming branches at its
// closest surface point, and proxies on the disc.
#include <string>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MaterialAsset.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMultiProperty.h"

namespace SampleModels {

// The lambda runs once, on the first call, and the returned reference stays valid for the rest of
// the program. The single entry in m_vBranchCounts gives one branch level with 5 branches per
// trunk; fields left unset keep the defaults of SSampleShape, such as a trunk 20 units long.
const std::vector<SSampleShape>& GetZoneSampleShapes()
{
    static const std::vector<SSampleShape> s_vShapes = [] {
        SSampleShape shape;
        shape.m_sName = "zone_tree";
        shape.m_vBranchCounts = {5.0f};
        shape.m_uSeed = 5;
        shape.m_bZones = true;
        return std::vector<SSampleShape>{shape};
    }();
    return s_vShapes;
}

namespace {

// Compares names exactly and answers the first match in the model's list order, so a later
// generator of the same name is not found; null when none matches.
CGenerator* FindGeneratorNamed(CTreeModel& model, const std::string& name)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->GetName() == name)
            return pGenerator;
    return nullptr;
}

CGenerator* AddSmallBranches(CTreeModel& model, CGenerator* pParent, const char* pszName, float fCount,
                             float fLength, float fRadius)
{
    CGenerator* pBranches = AddBranchGenerator(model, pParent, fCount);
    if (pBranches == nullptr)
        return nullptr;
    pBranches->SetName(pszName);
    // The "+ % of parent" shares are zeroed so that only the absolute values count: shrubs asked
    // for at 3 units do not grow with the size of the zone or target that carries them. The result
    // is ignored, so a property the generator lacks is passed over and the generator is still
    // returned.
    SetGeneratorValues(*pBranches, {{"Spine:Length:Absolute", fLength},
                                    {"Spine:Length:+ % of parent", 0.0f},
                                    {"Skin:Radius:Absolute", fRadius},
                                    {"Skin:Radius:+ % of parent", 0.0f},
                                    {"Generation:First", 0.1f},
                                    {"Generation:Last", 1.0f}});
    return pBranches;
}

}  // namespace

bool AddSampleZones(CTreeModel& model)
{
    // Both lookups come before the first edit, so failing here leaves the model as it was. Later
    // failures return false with the generators added so far still in the model.
    CGenerator* pTree = model.FindTreeGenerator();
    CGenerator* pTrunk = FindGeneratorNamed(model, "Trunk");
    if (pTree == nullptr || pTrunk == nullptr)
        return false;

    // A flat disc beside the trunk's base with shrubs and rocks (proxies) on it.
    CGenerator* pDisc = AddGenerator(model, pTree, "Zone", 1.0f);
    if (pDisc == nullptr)
        return false;
    pDisc->SetName("Ground disc");
    SetGeneratorValues(*pDisc, {{"Placement:Radius", 6.0f},
                                {"Placement:Orientation:Hang", 1.0f},
                                {"Placement:Orientation:Up rotation", 0.0f},
                                {"Generation:First", 0.0f},
                                {"Generation:Last", 0.0f}});
    if (AddSmallBranches(model, pDisc, "Shrubs", 6.0f, 3.0f, 0.15f) == nullptr)
        return false;
    CGenerator* pRocks = AddGenerator(model, pDisc, "Proxy", 10.0f);
    if (pRocks == nullptr)
        return false;
    pRocks->SetName("Rocks");
    SetGeneratorValues(*pRocks, {{"Generation:First", 0.2f},
                                 {"Generation:Last", 1.0f},
                                 {"Geometry:Spike height", 1.0f},
                                 {"Geometry:Spike radius", 0.3f}});

    // A ground patch included in the model, with tufts grown on its triangles.
    const int32_t nMesh = AddSampleGroundMesh(model, 24.0f);
    CAssets& assets = model.GetAssets();
    const uint32_t uiMaterial = assets.AddMaterial("Ground patch", -1);
    // AddMaterial answers an index into the material list, not an id, so it is checked against the
    // list's size before it is used to read the entry.
    if (nMesh < 0 || uiMaterial >= assets.GetMaterials().size())
        return false;
    // The row below stores the material's id, which is read from the entry because it need not
    // equal the index.
    const int32_t nMaterial = assets.GetMaterials()[uiMaterial].m_nID;
    assets.GetMaterials()[uiMaterial].m_SeasonCurve.Get().SetPreset(1);
    // The mesh and material are new, so the choices are refreshed before the patch's row selects
    // them.
    model.RefreshMeshChoices(true, false);
    model.RefreshMaterialChoices(true, false);
    CGenerator* pPatch = AddGenerator(model, pTree, "Zone", 1.0f);
    if (pPatch == nullptr)
        return false;
    pPatch->SetName("Ground patch");
    SetGeneratorValues(*pPatch, {{"Meshes:Enable", 1.0f},
                                 {"Meshes:Include in model", 1.0f},
                                 {"Placement:Orientation:Hang", 1.0f},
                                 {"Placement:Orientation:Up rotation", 0.0f},
                                 {"Meshes:Growth:Surface Adhesion", 1.0f},
                                 {"Meshes:Growth:Area influence", 1.0f},
                                 {"Generation:First", 0.0f},
                                 {"Generation:Last", 0.0f}});
    // The cast gives null both for a missing property and for one without rows; the patch then
    // keeps its own mesh settings and the build goes on.
    if (auto* pRows = dynamic_cast<LumMultiProperty*>(pPatch->FindProperty("Meshes:Meshes")))
    {
        // A row is added only when there is none, so that row 0 exists for the two cells set next.
        if (pRows->GetRowCount() == 0)
            pRows->AddRow();
        // Here column 0 takes the mesh and column 1 the material, the reverse of what SetFirstRow
        // writes, so that helper does not fit this property.
        if (LumProperty* pGeometry = pRows->GetChild(0, 0))
            pGeometry->SetInt(nMesh);
        if (LumProperty* pMaterial = pRows->GetChild(0, 1))
            pMaterial->SetInt(nMaterial);
    }
    if (AddSmallBranches(model, pPatch, "Tufts", 16.0f, 1.5f, 0.06f) == nullptr)
        return false;

    // Targets beside the trunk that aim one branch each at the trunk's nearest surface point.
    CGenerator* pTargets = AddGenerator(model, pTrunk, "Target", 2.0f);
    if (pTargets == nullptr)
        return false;
    pTargets->SetName("Targets");
    SetGeneratorValues(*pTargets, {{"Settings:Style", 1.0f}, {"Generation:First", 0.3f}, {"Generation:Last", 0.6f}});
    if (AddSmallBranches(model, pTargets, "Targeted", 1.0f, 4.0f, 0.2f) == nullptr)
        return false;
    // True means that every generator was made; it does not tell whether each property was found.
    return true;
}

}  // namespace SampleModels
