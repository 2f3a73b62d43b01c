#include "dadedor/node_core/NodeAssetOptions.h"

#include <algorithm>

#include "dadedor/node_core/PropertyRecord.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumProperty.h"

namespace {

// Sets a sparse option list on the column and keeps its value when bKeep says so for the value
// read before the list was set; otherwise the column takes the fallback value.
template <typename KeepFn>
void ApplyOptions(LumProperty* pColumn, const std::vector<std::string>& vNames, const std::vector<int32_t>& vValues,
                  int32_t nFallback, KeepFn&& bKeep)
{
    if (pColumn == nullptr)
        return;
    const int32_t nPrevious = pColumn->GetRawValue().m_nInt;
    pColumn->SetOptions(vNames, vValues);
    if (!bKeep(nPrevious))
    {
        LumPropertyValue value;
        value.m_nInt = nFallback;
        pColumn->SetRawValue(value);
    }
    // Read once more, so that the value is valid under the new list.
    pColumn->GetInt();
}

bool IsListed(const std::vector<int32_t>& vValues, int32_t nValue)
{
    return std::find(vValues.begin(), vValues.end(), nValue) != vValues.end();
}

LumProperty* ColumnOf(LumProperty* pProperty, int nColumn)
{
    if (pProperty == nullptr || !pProperty->IsMulti())
        return nullptr;
    return static_cast<LumMultiProperty*>(pProperty)->GetChild(0, nColumn);
}

void AppendAssets(const AssetChoiceList& vAssets, std::vector<std::string>& vNames, std::vector<int32_t>& vValues)
{
    for (const auto& asset : vAssets)
    {
        vNames.push_back(asset.first);
        vValues.push_back(asset.second);
    }
}

} // namespace

// A choice offered by the list (an asset id or one of the fixed entries) is kept: resetting
// "Inherit", "Cards" or "Simple leaf" at every refresh would lose the user's choice.
void FillMaterialOptions(LumProperty* pProperty, const SPropertyRecord& record, const AssetChoiceList& vMaterials,
                         bool bAllowInherit)
{
    LumProperty* pColumn = pProperty != nullptr && pProperty->IsMulti() ? ColumnOf(pProperty, record.MaterialColumn())
                                                                        : pProperty;
    std::vector<std::string> vNames{"Generated"};
    std::vector<int32_t> vValues{0};
    if (bAllowInherit)
    {
        vNames.push_back("Inherit");
        vValues.push_back(-1);
    }
    AppendAssets(vMaterials, vNames, vValues);
    ApplyOptions(pColumn, vNames, vValues, 0, [&](int32_t n) { return IsListed(vValues, n); });
}

void FillGeometryOptions(LumProperty* pProperty, const SPropertyRecord& record, const AssetChoiceList& vMeshes)
{
    std::vector<std::string> vNames{"Generated", record.m_bCardsChoice ? "Cards" : "None"};
    std::vector<int32_t> vValues{0, -1};
    if (record.m_bInheritChoice)
    {
        vNames.push_back("Inherit");
        vValues.push_back(-2);
    }
    if (record.m_bSimpleLeafChoice)
    {
        vNames.push_back("Simple leaf");
        vValues.push_back(-3);
    }
    AppendAssets(vMeshes, vNames, vValues);
    ApplyOptions(ColumnOf(pProperty, 0), vNames, vValues, 0,
                 [&](int32_t n) { return n == -2 || IsListed(vValues, n); });
}

void FillMeshOptions(LumProperty* pProperty, const SPropertyRecord& record, const AssetChoiceList& vMeshes)
{
    std::vector<std::string> vNames{"Generated"};
    std::vector<int32_t> vValues{0};
    if (record.m_bSimpleLeafChoice)
    {
        vNames.push_back("Simple leaf");
        vValues.push_back(-3);
    }
    AppendAssets(vMeshes, vNames, vValues);
    ApplyOptions(ColumnOf(pProperty, record.MaterialColumn() + 1), vNames, vValues, 0,
                 [&](int32_t n) { return n == -2 || IsListed(vValues, n); });
}

void FillDisplacementOptions(LumProperty* pProperty, const SPropertyRecord&, const AssetChoiceList& vDisplacements)
{
    std::vector<std::string> vNames{"Generated", "Noise", "Use material"};
    std::vector<int32_t> vValues{-1, -2, -3};
    AppendAssets(vDisplacements, vNames, vValues);
    ApplyOptions(pProperty, vNames, vValues, -1, [&](int32_t n) { return n < 0 || IsListed(vValues, n); });
}
