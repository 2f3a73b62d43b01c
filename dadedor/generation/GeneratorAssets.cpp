// The generator's asset-choosing properties: the asset-slot handlers that rebuild their
// option lists when the library changes, the mesh-collection switches, and the season-aware
// choice of a node's material.
#include <algorithm>
#include <optional>

#include "dadedor/assets/AssetIds.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/HeldThreadLists.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeGrowth.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

const CAssets* Library(const CTreeModel* pModel)
{
    return pModel != nullptr ? pModel->m_pAssets : nullptr;
}

// Appends the names and ids of a material's cutout meshes.
void CutoutMeshes(const CTreeModel* pModel, int32_t nMaterial, std::vector<std::string>& vNames,
                  std::vector<int32_t>& vIds)
{
    if (const CAssets* pAssets = Library(pModel))
        pAssets->GetCutoutMeshList(nMaterial, vNames, vIds);
}

void SplitOptions(const AssetChoiceList& vList, std::vector<std::string>& vNames, std::vector<int32_t>& vValues)
{
    for (const auto& entry : vList)
    {
        vNames.push_back(entry.first);
        vValues.push_back(entry.second);
    }
}

// The row a node's primary material record chose, handed to the same node's linked records
// on the same thread (a node resolves its records in order on one thread).
struct SPrimaryHandOver
{
    const CGenerator* m_pGenerator = nullptr;
    const CNode* m_pNode = nullptr;
    int m_nRow = -1;
};
thread_local SPrimaryHandOver t_primary;

// One weighted choice of a node's season material: the material, the second id the choice
// gives out and the sum of the weights up to it.
struct SSeasonPick
{
    int32_t m_nMaterial = 0;
    int32_t m_nSecond = 0;
    float m_fCumulative = 0.0f;
};

// The working lists of a node's season material choice, kept per thread so that the choices of
// a compute reuse their storage. A choice made while another one on the thread still holds them
// takes lists of its own.
struct SSeasonLists
{
    std::vector<SSeasonPick> vPicks;
    std::vector<SMaterialChoice> vMaterialChoices;
    bool bHeld = false;
};
thread_local SSeasonLists t_seasonLists;

bool Contains(const std::vector<int32_t>& v, int32_t n)
{
    return std::find(v.begin(), v.end(), n) != v.end();
}

} // namespace

bool CGenerator::RecordsMatchTable(const char*) const
{
    if (m_vPropertyRecords.size() == m_vProperties.size())
        return true;
    LumSysApp::PrintMessage(
        "<error>[INTERNAL ERROR - '%s']Property records do not match derived properties, computing for this "
        "generator disabled.\n",
        GetName().c_str());
    return false;
}

bool CGenerator::IsMeshCollectionId(int32_t nId) const
{
    const CAssets* pAssets = Library(m_pModel);
    return pAssets != nullptr && pAssets->IsMeshCollection(nId);
}

void CGenerator::RefreshMaskChoices()
{
    AssetChoiceList vMasks;
    if (const CAssets* pAssets = Library(m_pModel))
    {
        std::vector<SAssetListEntry> vList;
        pAssets->GetMaskList(vList);
        for (const SAssetListEntry& entry : vList)
            vMasks.emplace_back(entry.m_sName, entry.m_nID);
    }
    UpdateMaskProperties(vMasks);
}

// ---------------------------------------------------------------------------------------------
// Materials

void CGenerator::UpdateMaterialProperties(const AssetChoiceList& vMaterials)
{
    if (!RecordsMatchTable("materials"))
        return;
    for (size_t r = 0; r < m_vPropertyRecords.size(); ++r)
    {
        if (m_vPropertyRecords[r].m_bResetsFirstRow)
            UpdateMaterialProperty(static_cast<int>(r), vMaterials);
    }
}

void CGenerator::UpdateMaterialProperty(int nRecord, const AssetChoiceList& vMaterials)
{
    LumProperty* pProperty = m_vProperties[static_cast<size_t>(nRecord)];
    if (pProperty == nullptr)
        return;
    const SPropertyRecord& record = m_vPropertyRecords[static_cast<size_t>(nRecord)];
    std::vector<std::string> vNames{m_pTemplate != nullptr && m_pTemplate->HasKindFlag(NODE_KIND_INHERITED_MATERIAL) ? "Inherited"
                                                                                                      : "None"};
    std::vector<int32_t> vValues{0};
    SplitOptions(vMaterials, vNames, vValues);
    const int nColumn = record.m_bGeometryColumn ? 1 : 0;
    const int nExpected = (record.m_bGeometryColumn || record.m_bMeshColumn) ? 3 : 2;
    if (!pProperty->IsMulti())
    {
        pProperty->SetOptions(vNames, vValues);
        if (!Contains(vValues, pProperty->GetRawValue().m_nInt))
            pProperty->SetInt(0);
        return;
    }
    auto* pMulti = static_cast<LumMultiProperty*>(pProperty);
    std::vector<LumProperty*> vInvalid;
    for (int nRow = 0; nRow < pMulti->GetRowCount(); ++nRow)
    {
        std::vector<LumProperty*> vRow = pMulti->GetRow(nRow);
        if (static_cast<int>(vRow.size()) != nExpected)
        {
            LumSysApp::PrintMessage(
                "<error>[INTERNAL ERROR - '%s']Multi-material property group has incorrect property count (%d instead "
                "of %d)\n",
                GetName().c_str(), static_cast<int>(vRow.size()), nExpected);
            continue;
        }
        LumProperty* pCell = vRow[static_cast<size_t>(nColumn)];
        if (pCell != nullptr && !Contains(vValues, pCell->GetRawValue().m_nInt))
            vInvalid.push_back(pCell);
    }
    pMulti->SetColumnOptions(nColumn, vNames, vValues, {});
    for (LumProperty* pCell : vInvalid)
        pCell->SetInt(0);
}

// ---------------------------------------------------------------------------------------------
// Meshes

void CGenerator::UpdateMeshProperties(const AssetChoiceList& vMeshes)
{
    if (!RecordsMatchTable("meshes"))
        return;
    for (size_t r = 0; r < m_vPropertyRecords.size(); ++r)
    {
        const SPropertyRecord& record = m_vPropertyRecords[r];
        if (record.m_bResetsFirstRow && record.m_bGeometryColumn)
            UpdateMeshAssetProperty(static_cast<int>(r), vMeshes);
    }
    for (size_t r = 0; r < m_vPropertyRecords.size(); ++r)
    {
        const SPropertyRecord& record = m_vPropertyRecords[r];
        if (record.m_bResetsFirstRow && record.m_bMeshColumn)
            UpdateManyMeshAssetProperty(static_cast<int>(r), false);
    }
    RebuildObjectToggleProperties(this, m_vCollectionToggles, vMeshes, "Generation:Collections:");
    LumSysApp* pApp = LumSysApp::GetInstance();
    // The toggle properties were made anew: rows bound to the old ones must be rebuilt.
    if (pApp != nullptr)
        pApp->RequestPropertyBarRefresh(true, false);
    if (m_pModel != nullptr && m_pModel->GetActivity().m_bReading)
        Refresh();
}

void CGenerator::UpdateMeshAssetProperty(int nRecord, const AssetChoiceList& vMeshes)
{
    LumProperty* pProperty = m_vProperties[static_cast<size_t>(nRecord)];
    if (pProperty == nullptr)
        return;
    const SPropertyRecord& record = m_vPropertyRecords[static_cast<size_t>(nRecord)];
    std::vector<std::string> vNames{record.m_bCardsChoice ? "Cards" : (record.m_bFlagD2 ? "Spikes" : "None")};
    std::vector<int32_t> vValues{0};
    if (record.m_bInheritChoice)
    {
        vNames.push_back("Inherited");
        vValues.push_back(-2);
    }
    if (record.m_bSimpleLeafChoice)
    {
        vNames.push_back("Simple leaf");
        vValues.push_back(-3);
    }
    SplitOptions(vMeshes, vNames, vValues);
    if (!pProperty->IsMulti())
    {
        pProperty->SetOptions(vNames, vValues);
        if (!Contains(vValues, pProperty->GetRawValue().m_nInt))
            pProperty->SetInt(0);
        return;
    }
    auto* pMulti = static_cast<LumMultiProperty*>(pProperty);
    std::vector<LumProperty*> vInvalid;
    for (int nRow = 0; nRow < pMulti->GetRowCount(); ++nRow)
    {
        std::vector<LumProperty*> vRow = pMulti->GetRow(nRow);
        if (vRow.size() != 3)
        {
            LumSysApp::PrintMessage(
                "<error>[INTERNAL ERROR - '%s']UpdateMeshAssetProperty( ) : Multi-material property group has "
                "incorrect property count (%d instead of %d)\n",
                GetName().c_str(), static_cast<int>(vRow.size()), 3);
            continue;
        }
        if (vRow[0] != nullptr && !Contains(vValues, vRow[0]->GetRawValue().m_nInt))
            vInvalid.push_back(vRow[0]);
    }
    pMulti->SetColumnOptions(0, vNames, vValues, {});
    for (LumProperty* pCell : vInvalid)
        pCell->SetInt(0);
}

void CGenerator::UpdateManyMeshAssetProperty(int nRecord, bool bKeep)
{
    LumProperty* pProperty = m_vProperties[static_cast<size_t>(nRecord)];
    if (pProperty == nullptr || !pProperty->IsMulti())
    {
        LumSysApp::PrintMessage("<error> INTERNAL ERROR: multi mesh associated with standard property\n");
        return;
    }
    auto* pMulti = static_cast<LumMultiProperty*>(pProperty);
    const std::vector<std::string> vFixedNames{"Any", "Primary", "Not the primary"};
    const std::vector<int32_t> vFixedValues{-10, -9, -8};
    pMulti->SetColumnOptions(1, vFixedNames, vFixedValues, {});
    for (int nRow = 0; nRow < pMulti->GetRowCount(); ++nRow)
    {
        std::vector<LumProperty*> vRow = pMulti->GetRow(nRow);
        if (vRow.size() != 3)
        {
            LumSysApp::PrintMessage(
                "<error>[INTERNAL ERROR - '%s']UpdateManyMeshAssetProperty( ) : Multi-material property group has "
                "incorrect property count (%d instead of 3)\n",
                GetName().c_str(), static_cast<int>(vRow.size()));
            continue;
        }
        if (vRow[0] == nullptr || vRow[1] == nullptr)
            continue;
        std::vector<std::string> vNames = vFixedNames;
        std::vector<int32_t> vValues = vFixedValues;
        CutoutMeshes(m_pModel, vRow[0]->GetRawValue().m_nInt, vNames, vValues);
        vRow[1]->SetOptions(vNames, vValues);
        if (!Contains(vValues, vRow[1]->GetRawValue().m_nInt))
        {
            vRow[1]->SetInt(-10);
            if (!bKeep)
                vRow[0]->SetInt(0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Displacements and masks

void CGenerator::UpdateDisplacementProperties(const AssetChoiceList& vDisplacements)
{
    if (!RecordsMatchTable("displacements"))
        return;
    std::vector<std::string> vNames{"Noise"};
    std::vector<int32_t> vValues{-2};
    SplitOptions(vDisplacements, vNames, vValues);
    for (size_t r = 0; r < m_vPropertyRecords.size(); ++r)
    {
        LumProperty* pProperty = m_vProperties[r];
        if (!m_vPropertyRecords[r].m_bDisplacementSource || pProperty == nullptr || pProperty->IsMulti())
            continue;
        pProperty->SetOptions(vNames, vValues);
        const int32_t nValue = pProperty->GetRawValue().m_nInt;
        if (nValue >= 0 && !Contains(vValues, nValue))
            pProperty->SetInt(-2);
    }
}

void CGenerator::UpdateMaskProperties(const AssetChoiceList& vMasks)
{
    if (m_pMasksProperty == nullptr)
        return;
    std::vector<std::string> vNames{"None"};
    std::vector<int32_t> vValues{-1};
    SplitOptions(vMasks, vNames, vValues);
    std::vector<LumProperty*> vInvalid;
    for (int nRow = 0; nRow < m_pMasksProperty->GetRowCount(); ++nRow)
    {
        std::vector<LumProperty*> vRow = m_pMasksProperty->GetRow(nRow);
        if (vRow.empty() || vRow[0] == nullptr)
            continue;
        const int32_t nValue = vRow[0]->GetRawValue().m_nInt;
        if (nValue >= 0 && !Contains(vValues, nValue))
            vInvalid.push_back(vRow[0]);
    }
    m_pMasksProperty->SetColumnOptions(0, vNames, vValues, {});
    for (LumProperty* pCell : vInvalid)
        pCell->SetInt(-1);
}

// ---------------------------------------------------------------------------------------------
// Season-aware material

void CGenerator::GetSeasonMaterialForNode(CNode* pNode, int nRecordIndex, int32_t& nMaterialOut, int32_t& nSecondOut)
{
    nMaterialOut = 0;
    nSecondOut = 0;
    if (pNode == nullptr || nRecordIndex < 0 || static_cast<size_t>(nRecordIndex) >= m_vPropertyRecords.size() ||
        static_cast<size_t>(nRecordIndex) >= m_sSettings.m_vRecordRows.size())
        return;
    float fSeason = 0.0f;
    bool bDropped = false;
    SeasonOf(*pNode, fSeason, bDropped);
    if (bDropped)
    {
        nMaterialOut = -9;
        nSecondOut = -9;
        m_cMessages.Post("2Leaf dropped due to season settings", pNode);
        return;
    }

    const SPropertyRecord& record = m_vPropertyRecords[static_cast<size_t>(nRecordIndex)];
    int nIdColumn = 0, nWeightColumn = 0, nRowSize = 0;
    RowColumns(record, nIdColumn, nWeightColumn, nRowSize);
    const bool bSecondColumn = record.m_bGeometryColumn;
    const bool bThirdColumn = record.m_bMeshColumn;
    const std::vector<SRowValues>& vRows = m_sSettings.m_vRecordRows[static_cast<size_t>(nRecordIndex)];
    const CAssets* pAssets = Library(m_pModel);
    // A lone row whose id names no set, as most records have, makes its one pick in place, of
    // the one choice GetMaterialChoices gives, without the thread's lists.
    SMaterialChoice loneChoice;
    const bool bLone = pAssets != nullptr && vRows.size() == 1 && vRows[0].m_nChildCount == nRowSize &&
                       pAssets->GetSingleMaterialChoice(vRows[0].m_anIds[nIdColumn], loneChoice);
    std::optional<CHeldThreadLists<SSeasonLists>> held;
    SSeasonLists* pLists = nullptr;
    if (!bLone)
    {
        pLists = &held.emplace(t_seasonLists).Get();
        pLists->vPicks.clear();
        if (pLists->vPicks.capacity() < 50)
            pLists->vPicks.reserve(50);
    }
    SSeasonPick lone;
    size_t nPicks = 0;
    const auto push = [&](const SSeasonPick& entry) {
        if (pLists != nullptr)
            pLists->vPicks.push_back(entry);
        else
            lone = entry;
        ++nPicks;
    };
    float fSum = 0.0f;
    // The row being read: its weight and its second and third columns.
    float R = 0.0f;
    int32_t nRowSecond = -1, nRowThird = 0;
    const auto readRow = [&](const SRowValues& row) {
        R = EvaluateNodeValue(pNode, row.m_pWeight, nullptr, 0.0f);
        nRowSecond = bSecondColumn ? row.m_anIds[0] : -1;
        nRowThird = bThirdColumn ? row.m_anIds[1] : 0;
    };
    // The second id a choice gives out: the row's third column where it has one, else the
    // material's first cutout mesh of "Any" (-10, any, for a material the library does not
    // hold), else (the material has no cutout mesh) the row's second column.
    const auto second = [&](int32_t nMaterial) {
        if (bThirdColumn)
            return nRowThird;
        const int32_t nCutout = pAssets != nullptr ? pAssets->PickCutoutMesh(nMaterial, AssetIds::kCutoutAny, 0) : -1;
        return nCutout == -1 ? nRowSecond : nCutout;
    };
    // One choice the row's id stands for, at the row's weight times its season curve, not below 0.
    const auto pick = [&](int32_t nMaterial, const LumBezierSpline* pSeasonCurve) {
        float fShare = pSeasonCurve != nullptr ? pSeasonCurve->SampleValue(fSeason) * R : R;
        if (fShare < 0.0f)
            fShare = 0.0f;
        fSum += fShare;
        push(SSeasonPick{nMaterial, second(nMaterial), fSum});
    };
    if (bLone)
    {
        readRow(vRows[0]);
        pick(loneChoice.m_nMaterialID, loneChoice.m_pSeasonCurve);
    }
    else
    {
        for (const SRowValues& row : vRows)
        {
            if (row.m_nChildCount != nRowSize)
            {
                LumSysApp::PrintMessage(
                    "<error>[INTERNAL ERROR - '%s']GetSeasonMaterialForNode( ) : Multi-material property group has "
                    "incorrect property count (%d)\n",
                    GetName().c_str(), row.m_nChildCount);
                continue;
            }
            readRow(row);
            const int32_t S = row.m_anIds[nIdColumn];
            // The choices the id stands for (the members of a set); without a library the id itself.
            if (pAssets == nullptr)
            {
                pick(S, nullptr);
                continue;
            }
            std::vector<SMaterialChoice>& vChoices = pLists->vMaterialChoices;
            vChoices.clear();
            pAssets->GetMaterialChoices(S, vChoices);
            if (vChoices.empty())
            {
                // A set without members: material 0 at the row's weight as it is.
                fSum += R;
                push(SSeasonPick{0, bThirdColumn ? nRowThird : nRowSecond, fSum});
                continue;
            }
            for (const SMaterialChoice& choice : vChoices)
                pick(choice.m_nMaterialID, choice.m_pSeasonCurve);
        }
    }

    if (!(fSum > 0.0f))
    {
        if (!GeneratorEditing(*pNode).AllowsNoMaterial(*pNode) || !vRows.empty())
        {
            m_cMessages.Post("2No material passed the season test", pNode);
            nMaterialOut = -9;
            nSecondOut = -9;
        }
        return;
    }

    // The draw: from the record's seed slot, or, for a record that names no slot (-1), from
    // the node's hash alone; a slot of -1 is never used as an index.
    const int nSeed = GeneratorRecord::SeedReference(record);
    const uint32_t h = pNode->GetSeedHash();
    const bool bSlot = nSeed >= 0 && static_cast<size_t>(nSeed) < m_sSettings.m_vSlotSeeds.size();
    const uint32_t uiPosition = (bSlot ? m_sSettings.m_vSlotSeeds[static_cast<size_t>(nSeed)] * h : h) % 9999u + 1u;
    if (bSlot)
        if (SRandomPosition* pState = pNode->GetSeedIndex(nSeed))
            *pState = uiPosition;
    // A lone pick's running sum is fSum, and fSum * u <= fSum for every entry u (all below 1):
    // it is chosen without the table's read, which is seldom in the caches.
    const SSeasonPick* const pPicks = pLists != nullptr ? pLists->vPicks.data() : &lone;
    int nChosen = nPicks == 1 ? 0 : -1;
    if (nChosen < 0)
    {
        const float u = RandomTable[uiPosition];
        for (size_t i = 0; i < nPicks; ++i)
        {
            if (fSum * u <= pPicks[i].m_fCumulative)
            {
                nChosen = static_cast<int>(i);
                break;
            }
        }
    }
    if (nRecordIndex == m_nPrimaryRowsIndex)
    {
        t_primary = SPrimaryHandOver{this, pNode, nChosen};
    }
    else if (m_sSettings.m_bSharesPrimaryChoice && t_primary.m_pGenerator == this &&
             t_primary.m_pNode == pNode && t_primary.m_nRow >= 0 && t_primary.m_nRow < static_cast<int>(vRows.size()) &&
             t_primary.m_nRow < static_cast<int>(nPicks))
    {
        nChosen = t_primary.m_nRow;
    }
    if (nChosen >= 0)
    {
        const SSeasonPick& chosen = pPicks[static_cast<size_t>(nChosen)];
        nMaterialOut = chosen.m_nMaterial;
        nSecondOut = chosen.m_nSecond;
        return;
    }
    SNodeValue zero;
    pNode->SetNodeValue(nRecordIndex, zero);
    if (bSecondColumn)
    {
        if (const CNodeGeneratorEditing* pEditing = GeneratorEditingOf(pNode))
            pEditing->SetLinkedValue(*pNode, GeneratorRecord::LinkedIndex(record), zero);
    }
}
