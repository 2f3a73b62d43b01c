#include "dadedor/document/LegacyUpgrade.h"

#include <algorithm>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

const char* const kUpgradeUndoText = "Upgrade generator";

namespace {

// Sets the switch of the curve copies for the whole run, also on an early return.
struct SUpgradeSwitch
{
    SUpgradeSwitch() { CSplineProperty::SetLegacyUpgrade(true); }
    ~SUpgradeSwitch() { CSplineProperty::SetLegacyUpgrade(false); }
};


// The value of a plain property into another, its type taken along between integer and real.
void CopyValue(LumProperty& from, LumProperty& to)
{
    from.Refresh();
    if (from.GetType() != to.GetType())
        to.ChangeType(from.GetType());
    to.SetRawValue(from.GetRawValue());
}

void CopyCurveOrValue(LumProperty& from, LumProperty& to)
{
    auto* pFrom = dynamic_cast<CSplineProperty*>(&from);
    auto* pTo = dynamic_cast<CSplineProperty*>(&to);
    if (pFrom != nullptr && pTo != nullptr)
    {
        pTo->CopyFrom(*pFrom);
        pTo->OnEdited();
    }
    else if (pFrom == nullptr && pTo == nullptr)
    {
        CopyValue(from, to);
    }
}

void MapCurve(CGenerator& from, const char* pszFrom, CGenerator& to, const char* pszTo)
{
    auto* pFrom = dynamic_cast<CSplineProperty*>(from.FindProperty(pszFrom));
    auto* pTo = dynamic_cast<CSplineProperty*>(to.FindProperty(pszTo));
    if (pFrom == nullptr || pTo == nullptr)
        return;
    pTo->CopyFrom(*pFrom);
    pTo->OnEdited();
}

void MapBool(CGenerator& from, const char* pszFrom, CGenerator& to, const char* pszTo)
{
    LumProperty* pFrom = from.FindProperty(pszFrom);
    LumProperty* pTo = to.FindProperty(pszTo);
    if (pFrom == nullptr || pTo == nullptr || pFrom->GetType() != LUM_PROPERTY_BOOLEAN)
        return;
    pFrom->Refresh();
    pTo->SetBool(pFrom->GetRawValue().m_ucBool != 0);
}

CNode* FindTemplate(const CTreeModel& model, const std::string& typeName)
{
    CNode* pFound = nullptr;
    for (uint32_t i = 0; i < model.GetNodeTemplateCount(); ++i)
        if (CNode* p = model.GetNodeTemplate(i))
            if (p->GetTypeName() == typeName)
                pFound = p;  // the last one counts
    return pFound;
}

size_t IndexOf(const CTreeModel& model, const CGenerator* pGenerator)
{
    const std::vector<CGenerator*>& v = model.GetGenerators();
    return static_cast<size_t>(std::find(v.begin(), v.end(), pGenerator) - v.begin());
}

// One leaf generator replaced; false (nothing changed) when the new generator cannot be made
// or the user keeps the old one's node edits.
bool UpgradeLeafGenerator(CTreeDocument& document, CGenerator& old, CNode& newTemplate, std::set<int>& setMaterials,
                          std::set<int>& setMeshes)
{
    CTreeModel& model = document.GetModel();
    const auto Record = [&](LumPropertyContainer* pObject) { document.AddUndoStep(pObject, kUpgradeUndoText, true); };
    std::vector<CLink*> vInto, vOut;
    model.GetLinksInto(&old, vInto);
    model.GetLinksOutOf(&old, vOut);
    std::vector<CGenerator*> vSources, vTargets;
    for (CLink* pLink : vInto)
        vSources.push_back(pLink->GetSource());
    for (CLink* pLink : vOut)
        vTargets.push_back(pLink->GetTarget());
    const size_t uiIndex = IndexOf(model, &old);

    CGenerator* pNew = ObjectManager::CreateGenerator(&model, &newTemplate);
    if (pNew == nullptr)
        return false;
    pNew->SetLevel(old.GetLevel());
    old.CopySettingsTo(pNew);
    CopyGenerationProperties(old, *pNew);
    MapLeafProperties(model, old, *pNew, setMaterials, setMeshes);

    // The old generator and its links go as a recorded deletion, so that undo brings them back.
    if (!model.DeleteObjects({&old}, true))
    {
        model.DeleteObjects({pNew}, false);
        return false;
    }
    Record(pNew);
    for (CGenerator* pSource : vSources)
        if (CLink* pLink = ObjectManager::CreateLink(&model, pSource, pNew))
            Record(pLink);
    for (CGenerator* pTarget : vTargets)
        if (CLink* pLink = ObjectManager::CreateLink(&model, pNew, pTarget))
            Record(pLink);
    model.MoveGeneratorTo(pNew, uiIndex);
    return true;
}

}  // namespace

void CopyGenerationProperties(CGenerator& oldGenerator, CGenerator& newGenerator)
{
    std::vector<LumProperty*> vProperties;
    oldGenerator.GetPropertyList(vProperties, false);
    for (LumProperty* pFrom : vProperties)
    {
        if (pFrom == nullptr || pFrom->GetName().find("Generation") == std::string::npos)
            continue;
        if (LumProperty* pTo = newGenerator.FindProperty(pFrom->GetName()))
            CopyCurveOrValue(*pFrom, *pTo);
    }
}

void MapLeafProperties(CTreeModel& model, CGenerator& oldGenerator, CGenerator& newGenerator,
                       std::set<int>& setUsedMaterials, std::set<int>& setUsedMeshes)
{
    // Legacy rows (mesh, material, weight) become (material, weight) rows; a row without a
    // mesh or a material is dropped.
    auto* pOldRows = dynamic_cast<LumMultiProperty*>(oldGenerator.FindProperty("Leaves:Type"));
    auto* pNewRows = dynamic_cast<LumMultiProperty*>(newGenerator.FindProperty("Leaves:Type"));
    if (pOldRows != nullptr && pNewRows != nullptr)
    {
        while (pNewRows->GetRowCount() > 0)
            pNewRows->RemoveRow(-1);
        for (int nRow = 0; nRow < pOldRows->GetRowCount(); ++nRow)
        {
            LumProperty* pMesh = pOldRows->GetChild(nRow, 0);
            LumProperty* pMaterial = pOldRows->GetChild(nRow, 1);
            LumProperty* pWeight = pOldRows->GetChild(nRow, 2);
            if (pMesh == nullptr || pMaterial == nullptr)
                continue;
            const int32_t nMesh = pMesh->GetInt(), nMaterial = pMaterial->GetInt();
            if (nMesh == 0 || nMaterial == 0)
                continue;
            if (setUsedMaterials.count(nMaterial) == 0 && setUsedMeshes.count(nMesh) == 0)
            {
                model.GetAssets().SetMaterialCutoutMesh(nMaterial, nMesh, true);
                setUsedMaterials.insert(nMaterial);
                setUsedMeshes.insert(nMesh);
            }
            if (pNewRows->AddRow() == nullptr)
                continue;
            const int nNew = pNewRows->GetRowCount() - 1;
            if (LumProperty* p = pNewRows->GetChild(nNew, 0))
                p->SetInt(nMaterial);
            if (LumProperty* p = pNewRows->GetChild(nNew, 1); p != nullptr && pWeight != nullptr)
                CopyCurveOrValue(*pWeight, *p);
        }
    }
    MapCurve(oldGenerator, "Leaves:Size", newGenerator, "Leaves:Size");
    MapBool(oldGenerator, "Leaves:Flip", newGenerator, "Leaves:Flip");
    MapBool(oldGenerator, "Leaves:Use actual size", newGenerator, "Leaves:Use actual size");
    MapBool(oldGenerator, "Placement:Weld", newGenerator, "Leaves:Weld");
    MapCurve(oldGenerator, "Meshes:Hang", newGenerator, "Local Orientation:Sky influence");
    MapCurve(oldGenerator, "Meshes:Alignment", newGenerator, "Local Orientation:Align");
    MapCurve(oldGenerator, "Meshes:Up rotation", newGenerator, "Final Adjustments:Up");
    MapCurve(oldGenerator, "Meshes:Out rotation", newGenerator, "Final Adjustments:Out");
    MapCurve(oldGenerator, "Meshes:Right rotation", newGenerator, "Final Adjustments:Right");
    MapCurve(oldGenerator, "Lighting:Puffiness", newGenerator, "Lighting:Puffiness");
    MapCurve(oldGenerator, "Lighting:Global smoothing", newGenerator, "Lighting:Parent Puffiness:Amount");
    if (LumProperty* pAnchor = newGenerator.FindProperty("Lighting:Parent Puffiness:Anchor"))
        pAnchor->SetInt(2);
}

int UpgradeLegacyGenerators(CTreeDocument& document, bool bLeafMeshes)
{
    CTreeModel& model = document.GetModel();
    CNode* pNewTemplate = FindTemplate(model, bLeafMeshes ? "Leaf Mesh" : "BatchedLeaf");
    int nHighest = 0;
    for (const CGenerator* pGenerator : model.GetGenerators())
        nHighest = std::max(nHighest, pGenerator->GetLevel());
    SUpgradeSwitch upgrading;
    // The deletions of the replaced generators belong to this step too.
    model.SetUndoRecorder(
        [&document](LumPropertyContainer* pObject, const std::string&) { document.RecordDeletion(pObject, kUpgradeUndoText); });
    document.AddUndoStep(&model, kUpgradeUndoText, false);
    if (CNode* pRoot = model.GetRootNode())
        document.AddUndoStep(pRoot, kUpgradeUndoText, false);

    std::set<int> setMaterials, setMeshes;
    std::vector<CGenerator*> vReplaced;
    int nConverted = 0;
    for (int nLevel = 1; nLevel <= nHighest; ++nLevel)
    {
        // A converted generator's place holds its replacement, which is not legacy.
        for (size_t i = 0; i < model.GetGenerators().size(); ++i)
        {
            CGenerator* pGenerator = model.GetGenerators()[i];
            if (pGenerator->GetLevel() != nLevel || !pGenerator->IsSelected() || pGenerator->m_pTemplate == nullptr)
                continue;
            const std::string type = pGenerator->m_pTemplate->GetTypeName();
            if (type == "Spine" || type == "SubDiv")
            {
                LumSysApp::PrintMessage("<warning>'%s' is a spine or subdivision generator; only leaf generators are "
                                        "upgraded.\n",
                                        pGenerator->GetName().c_str());
                continue;
            }
            if (type != "Leaf" || pNewTemplate == nullptr)
                continue;
            if (UpgradeLeafGenerator(document, *pGenerator, *pNewTemplate, setMaterials, setMeshes))
                ++nConverted;
        }
    }
    model.SetUndoRecorder([&document](LumPropertyContainer* pObject, const std::string& text) {
        document.RecordDeletion(pObject, text);
    });
    if (CNode* pRoot = model.GetRootNode())
        pRoot->Invalidate();
    model.RefreshMaterialChoices(true, false);
    model.RequestCompute();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->RefreshGenerationEditor();
        pApp->RequestUpdate();
    }
    return nConverted;
}
