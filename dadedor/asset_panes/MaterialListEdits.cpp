/*
 * Turns the accepted list of an add/remove dialog into changes of the shared material records, and
 * tells which dropped records the model still uses. MaterialEntries makes the list that the dialog
 * edits. DroppedMaterialsInUse and RecordUsersOfDroppedMaterials compare the edited list with the
 * old records, so they must run before ApplyMaterialEntries. Entries are matched to records by ID,
 * because an index may change when records are added, removed or swapped.
 */
#include "dadedor/asset_panes/MaterialListEdits.h"

#include <set>
#include <utility>

#include "dadedor/asset_panes/MaterialImport.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumQuestion.h"
#include "lumcommon_source/LumSysApp.h"

std::vector<SAssetEditEntry> MaterialEntries(const CAssets& assets, bool bSets)
{
    std::vector<SAssetEditEntry> vEntries;
    for (const SMaterialAsset& material : const_cast<CAssets&>(assets).GetMaterials())
        if (material.m_bIsGroup == bSets)
            vEntries.push_back({material.m_sName, material.m_nID, -1});
    return vEntries;
}

int32_t MaterialIndexOf(const CAssets& assets, int32_t nId)
{
    const std::vector<SMaterialAsset>& v = const_cast<CAssets&>(assets).GetMaterials();
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].m_nID == nId)
            return static_cast<int32_t>(i);
    return -1;
}

void CopyMaterialSettings(CAssets& assets, SMaterialAsset& target, const SMaterialAsset& source)
{
    if (&target == &source)
        return;
    // The name and ID are saved before CopyFrom and put back after it, so references by ID still
    // lead to target whatever CopyFrom overwrites.
    const std::string name = target.m_sName;
    const int32_t nId = target.m_nID;
    target.CopyFrom(source);
    target.m_nResolution = source.m_nResolution;
    target.m_nUnwrapAction = source.m_nUnwrapAction;
    target.m_sName = name;
    target.m_nID = nId;
    // Negative IDs pass through without a lookup. With only mesh 4 in the library, 4 stays 4, 7
    // becomes -1 and -1 stays -1.
    auto known = [&assets](int32_t nMesh) { return nMesh < 0 || assets.GetMesh(nMesh) != nullptr ? nMesh : -1; };
    target.m_nCutoutMeshID = known(target.m_nCutoutMeshID);
    for (int32_t& nMesh : target.m_vSupplementalCutoutMeshIDs)
        nMesh = known(nMesh);
}

// uiSource must be the index of an existing record. The new record keeps the name and ID that
// AddMaterial gave it, because CopyMaterialSettings preserves both.
uint32_t DuplicateMaterial(CAssets& assets, uint32_t uiSource)
{
    const std::string name = assets.GetMaterials()[uiSource].m_sName + " Copy";
    const uint32_t uiNew = assets.AddMaterial(name, -1);
    // The add may have moved the records.
    const SMaterialAsset source = assets.GetMaterials()[uiSource];
    CopyMaterialSettings(assets, assets.GetMaterials()[uiNew], source);
    assets.RebuildIdMaps();
    return uiNew;
}

void ApplyMaterialEntries(CAssets& assets, std::vector<SAssetEditEntry>& vEntries, bool bSets)
{
    // This reference to the vector stays good when AddMaterial grows it, whereas a reference to
    // one element might not, so the loop goes through uiNew each time.
    std::vector<SMaterialAsset>& vMaterials = assets.GetMaterials();
    std::set<int32_t> kept;
    for (SAssetEditEntry& entry : vEntries)
    {
        // An ID of -1 marks a record that the dialog added. Its new ID is written back into the
        // entry, since the removal and ordering passes below look for it.
        if (entry.m_nID == -1)
        {
            const uint32_t uiNew = assets.AddMaterial(entry.m_sName, -1);
            InitNewMaterial(vMaterials[uiNew]);
            vMaterials[uiNew].m_bIsGroup = bSets;
            entry.m_nID = vMaterials[uiNew].m_nID;
            if (entry.m_nCopySourceID != -1)
            {
                // Additions run before removals, so a record can be copied even when the same list
                // drops it.
                const int32_t nSource = MaterialIndexOf(assets, entry.m_nCopySourceID);
                if (nSource >= 0)
                {
                    const SMaterialAsset source = vMaterials[static_cast<size_t>(nSource)];
                    CopyMaterialSettings(assets, vMaterials[uiNew], source);
                    vMaterials[uiNew].m_bIsGroup = bSets;
                }
            }
            vMaterials[uiNew].m_sName = entry.m_sName;
        }
        kept.insert(entry.m_nID);
    }
    // The index moves on only when nothing was removed, as a removal brings the next record to
    // place i.
    for (size_t i = 0; i < vMaterials.size();)
    {
        if (vMaterials[i].m_bIsGroup == bSets && kept.count(vMaterials[i].m_nID) == 0)
            assets.RemoveMaterial(static_cast<uint32_t>(i));
        else
            ++i;
    }
    // Only the slots held by this kind are reordered. Say slots 0, 2 and 3 hold IDs 5, 6 and 7 and
    // the list wants 7, 5, 6: k = 0 swaps slots 0 and 3, giving 7, 6, 5, and k = 1 swaps slots 2
    // and 3, giving 7, 5, 6. Slot 1, of the other kind, stays put.
    std::vector<size_t> vPositions;
    for (size_t i = 0; i < vMaterials.size(); ++i)
        if (vMaterials[i].m_bIsGroup == bSets)
            vPositions.push_back(i);
    for (size_t k = 0; k < vPositions.size() && k < vEntries.size(); ++k)
    {
        SMaterialAsset& here = vMaterials[vPositions[k]];
        if (here.m_nID != vEntries[k].m_nID)
            for (size_t j = k + 1; j < vPositions.size(); ++j)
                if (vMaterials[vPositions[j]].m_nID == vEntries[k].m_nID)
                {
                    std::swap(here, vMaterials[vPositions[j]]);
                    break;
                }
        here.m_sName = vEntries[k].m_sName;
    }
    assets.RebuildIdMaps();
}

std::vector<std::string> DroppedMaterialsInUse(const CAssets& assets, const CTreeModel* pModel,
                                               const std::vector<SAssetEditEntry>& vEntries, bool bSets)
{
    std::vector<std::string> vInUse;
    if (pModel == nullptr)
        return vInUse;
    std::set<int32_t> kept;
    for (const SAssetEditEntry& entry : vEntries)
        kept.insert(entry.m_nID);
    for (const SMaterialAsset& material : const_cast<CAssets&>(assets).GetMaterials())
    {
        if (material.m_bIsGroup != bSets || kept.count(material.m_nID) != 0)
            continue;
        const std::vector<std::string> vUsers = pModel->GetMaterialUsers(material.m_nID);
        if (vUsers.empty())
            continue;
        // A material Bark used by Trunk and Twigs gives "Bark (used by Trunk, Twigs)".
        std::string line = material.m_sName + " (used by ";
        for (size_t i = 0; i < vUsers.size(); ++i)
            line += (i > 0 ? ", " : "") + vUsers[i];
        vInUse.push_back(line + ")");
    }
    return vInUse;
}

bool ConfirmDroppingMaterialsInUse(const std::vector<std::string>& vInUse, bool bSets)
{
    SLumQuestion question;
    question.m_sTitle = bSets ? "Material Sets" : "Materials";
    const char* pszKind = bSets ? "material set" : "material";
    question.m_sText = vInUse.size() == 1 ? std::string("Remove a ") + pszKind + " that the model uses?"
                                          : "Remove " + std::to_string(vInUse.size()) + " " + pszKind +
                                                "s that the model uses?";
    for (const std::string& line : vInUse)
        question.m_sInformativeText += line + "\n";
    question.m_sInformativeText += "What uses them is drawn with the default material until it gets another one.";
    question.m_vButtons = {"Remove", "Cancel"};
    // Answers are indices into m_vButtons: 0 is Remove and 1 is Cancel, so the default and Escape
    // both keep the materials.
    question.m_nDefaultAnswer = 1;
    question.m_nEscapeAnswer = 1;
    return LumAskQuestion(question) == 0;
}

void RecordUsersOfDroppedMaterials(const CAssets& assets, const CTreeModel* pModel,
                                   const std::vector<SAssetEditEntry>& vEntries, bool bSets, const std::string& text)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pModel == nullptr || pApp == nullptr)
        return;
    std::set<int32_t> kept;
    for (const SAssetEditEntry& entry : vEntries)
        kept.insert(entry.m_nID);
    // An object that uses two dropped records is passed to AddUndoStep once for each, with the
    // same text.
    for (const SMaterialAsset& material : const_cast<CAssets&>(assets).GetMaterials())
        if (material.m_bIsGroup == bSets && kept.count(material.m_nID) == 0)
            for (LumPropertyContainer* pUser : pModel->GetMaterialUserObjects(material.m_nID))
                pApp->AddUndoStep(pUser, text, false);
}
