/*
 * Keeps the materials, meshes, displacements and masks of a model in four vectors and finds them
 * by id through four maps from id to position. Adding goes through AddRecord, which settles id and
 * name; adding and removing both end by rebuilding the maps, because the positions in them are
 * only right for the current vectors. The lookups return pointers into the vectors, so a pointer
 * or position must not be kept across an addition or removal in the same list. On top of the
 * lookups sit the choice of cutout meshes, the reports of absent files, and the loading and
 * sampling of grids.
 */
#include "dadedor/assets/Assets.h"
#include "dadedor/assets/TextureStreamer.h"

#include <QtCore/QFileInfo>

#include <algorithm>
#include <cfloat>

#include "dadedor/assets/AssetText.h"
#include "dadedor/assets/MaterialTextures.h"
#include "dadedor/assets/MeshLoading.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The name with its last word counted up until no record of the list (other than the one at
// nExcept) bears it: "Bark" -> "Bark 2" -> "Bark 3"; "Twig 7" -> "Twig 8"; "" -> " 2".
template <class TRecord>
std::string MakeUniqueAssetName(const std::string& name, const std::vector<TRecord>& records, size_t nExcept)
{
    // Split at every single space, so double spaces give empty words and join() restores the name
    // exactly. A name that is free is therefore returned unchanged.
    std::vector<std::string> words;
    for (size_t start = 0;;)
    {
        const size_t space = name.find(' ', start);
        words.push_back(name.substr(start, space == std::string::npos ? std::string::npos : space - start));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    auto join = [&]() {
        std::string text;
        for (size_t i = 0; i < words.size(); ++i)
            text += (i ? " " : "") + words[i];
        return text;
    };
    for (;;)
    {
        const std::string text = join();
        bool bTaken = false;
        // nExcept lets a record being renamed ignore its own name. AddRecord passes records.size()
        // for a new record, which excludes none.
        for (size_t i = 0; i < records.size() && !bTaken; ++i)
            bTaken = i != nExcept && records[i].m_sName == text;
        if (!bTaken)
            return text;
        std::string& last = words.back();
        size_t nDigits = (!last.empty() && (last[0] == '-' || last[0] == '+')) ? 1 : 0;
        const size_t nSign = nDigits;
        while (nDigits < last.size() && last[nDigits] >= '0' && last[nDigits] <= '9')
            ++nDigits;
        // Counts up only a last word made wholly of digits after an optional sign; "Oak2" becomes
        // "Oak2 2". The limit of 15 digits keeps stoll and the + 1 in range, and a longer number
        // gets a new word "2" instead. Leading zeros are lost: "Twig 007" becomes "Twig 8".
        if (nDigits == last.size() && nDigits > nSign && last.size() - nSign <= 15)
            last = std::to_string(std::stoll(last) + 1);
        else
            words.push_back("2");
    }
}

// Adds a record or, when the id is already in the list, renames the existing one and returns its
// position without running initialise. Either way the name is made unique first, so the stored
// name can differ from the one passed in.
template <class TRecord>
uint32_t AddRecord(std::vector<TRecord>& records, std::string name, int32_t nId, int32_t& nCounter,
                   void (*initialise)(TRecord&), CAssets& library)
{
    if (nId == -1)
    {
        // The counter alone is not enough, since records added with an explicit id do not advance
        // it. With the counter at 5 and ids 5 and 6 in the list, the new id is 7 and the counter
        // moves to 8.
        std::set<int32_t> taken;
        for (const TRecord& r : records)
            taken.insert(r.m_nID);
        int32_t c = nCounter;
        while (taken.count(c))
            ++c;
        nCounter = c + 1;
        nId = c;
    }
    for (size_t i = 0; i < records.size(); ++i)
    {
        if (records[i].m_nID != nId)
            continue;
        if (records[i].m_sName != name)
            records[i].m_sName = MakeUniqueAssetName(name, records, i);
        return static_cast<uint32_t>(i);
    }
    TRecord record;
    if (initialise)
        initialise(record);
    record.m_sName = MakeUniqueAssetName(name, records, records.size());
    record.m_nID = nId;
    records.push_back(std::move(record));
    // push_back may have moved the whole vector, so pointers from earlier lookups in this list are
    // no longer valid after this.
    library.RebuildIdMaps();
    return static_cast<uint32_t>(records.size() - 1);
}

// Runs only for a record AddRecord has just created, before it gets its name and id; a mesh found
// by its id keeps its wind, ripple and extents.
void InitAddedMesh(SMeshAsset& mesh)
{
    mesh.m_fWindX = 0.0f;
    mesh.m_fWindY = 1.0f;
    mesh.m_fWindZ = 0.0f;
    mesh.m_bRippleDirectionIsNormal = true;
    mesh.m_fRippleDirX = 0.0f;
    mesh.m_fRippleDirY = 0.0f;
    mesh.m_fRippleDirZ = 1.0f;
    for (SMeshLod& lod : mesh.m_vLods)
        for (int k = 0; k < 6; ++k)
            lod.m_afExtents[k] = lod.m_afOrigExtents[k] = 0.0f;
}

template <class TRecord>
void RebuildMap(const std::vector<TRecord>& records, std::map<int32_t, int32_t>& map)
{
    // Cleared first so that ids of removed records disappear. If two records share an id, the
    // later position wins.
    map.clear();
    for (size_t i = 0; i < records.size(); ++i)
        map[records[i].m_nID] = static_cast<int32_t>(i);
}

template <class TRecord>
TRecord* Find(std::vector<TRecord>& records, const std::map<int32_t, int32_t>& map, int32_t nId)
{
    const auto it = map.find(nId);
    // The position is checked against the vector as well, so a map entry beyond the end of a
    // shortened list gives null instead of a read past it.
    if (it == map.end() || it->second < 0 || static_cast<size_t>(it->second) >= records.size())
        return nullptr;
    return &records[it->second];
}

} // namespace

void ReleaseMeshSearchMeshes(SMeshAsset& mesh)
{
    for (SMeshLod& lod : mesh.m_vLods)
        lod.m_pSearchMesh.reset();
}

namespace {

// The radii go together with the vertices, which keeps their counts equal as GetMesh expects. The
// level's file name stays, so the level can be loaded again; ClearCollectionMeshes removes it
// separately.
void EmptyLevelGeometry(SMeshLod& lod)
{
    lod.m_vVertices.clear();
    lod.m_vIndices.clear();
    lod.m_vQuadIndices.clear();
    lod.m_vNormalizedRadii.clear();
    SMeshLod::ResetBox(lod.m_afExtents);
    SMeshLod::ResetBox(lod.m_afOrigExtents);
}

} // namespace

LumTypeId CAssets::GetClassId()
{
    LumTypeId id;
    id.m_auiWords[0] = 0x34CC16BD;
    id.m_auiWords[1] = 0x4939A54F;
    id.m_auiWords[2] = 0x5726F5A3;
    id.m_auiWords[3] = 0xF18FE50D;
    return id;
}

CAssets::CAssets(CAssetsOwner* pModel) : m_pModel(pModel)
{
    // A new library thus starts with one mask, whose id comes from the shared counter and is not
    // fixed. EmptyLibrary removes it like any other record.
    AddMask("Terrain", -1);
    LumSysApp* pApp = LumSysApp::GetInstance();
    m_ErrorMaterial.MakeErrorMaterial(pApp ? pApp->GetApplicationFolder() : std::string());
    m_DefaultMaterial.MakeDefaultMaterial();
}

CAssets::~CAssets()
{
    // Emptied before the streamer is dropped, so that the material textures are released while the
    // streamer still exists.
    EmptyLibrary();
    m_pStreamer.reset();
}

int32_t CAssets::AddMaterialFromImage(const std::string&, int32_t, bool)
{
    return -1;
}

// Like the other Add methods, returns the position in the list and not the id; pass -1 as the id
// to have one assigned. The position suits RemoveMaterial, the id suits GetMaterial.
uint32_t CAssets::AddMaterial(std::string name, int32_t nId)
{
    return AddRecord<SMaterialAsset>(m_vMaterials, std::move(name), nId, AssetIds::NextMaterialId(), nullptr, *this);
}

uint32_t CAssets::AddMesh(std::string name, int32_t nId)
{
    return AddRecord<SMeshAsset>(m_vMeshes, std::move(name), nId, AssetIds::NextMeshId(), InitAddedMesh, *this);
}

uint32_t CAssets::AddDisplacement(std::string name, int32_t nId)
{
    return AddRecord<SDisplacementAsset>(m_vDisplacements, std::move(name), nId, AssetIds::NextDisplacementId(),
                                         nullptr, *this);
}

uint32_t CAssets::AddMask(std::string name, int32_t nId)
{
    return AddRecord<SMaskAsset>(m_vMasks, std::move(name), nId, AssetIds::NextMaskId(), nullptr, *this);
}

// Needed after every insertion or removal: erasing position 2 moves all later records down by one.
// All four maps are rebuilt together, so callers need not tell which list has changed.
void CAssets::RebuildIdMaps()
{
    RebuildMap(m_vMaterials, m_mapMaterialIndex);
    RebuildMap(m_vMeshes, m_mapMeshIndex);
    RebuildMap(m_vDisplacements, m_mapDisplacementIndex);
    RebuildMap(m_vMasks, m_mapMaskIndex);
}

void CAssets::RemoveMaterial(uint32_t uiPosition)
{
    if (uiPosition >= m_vMaterials.size())
        return;
    // Released before the erase, while the record still exists. uiPosition is a position in the
    // list, not an id.
    ReleaseMaterialTextures(m_vMaterials[uiPosition], false);
    m_vMaterials.erase(m_vMaterials.begin() + uiPosition);
    RebuildIdMaps();
}

// Takes references to meshes that are gone out of the materials. It asks the mesh map, so
// RebuildIdMaps must have run first; with an old map the removed mesh would still count as
// present. Group materials are skipped.
void CAssets::ClearStaleCutoutIds()
{
    for (SMaterialAsset& material : m_vMaterials)
    {
        if (material.m_bIsGroup)
            continue;
        // Negative ids never count as stale and stay as they are.
        auto stale = [&](int32_t nId) { return nId >= 0 && m_mapMeshIndex.count(nId) == 0; };
        if (stale(material.m_nCutoutMeshID))
            material.m_nCutoutMeshID = -1;
        // Entries are set to -1 and not erased, so the others keep their places: {4, 9} becomes
        // {4, -1} when mesh 9 goes. PickCutoutMesh takes its modulo from the size of this list, so
        // a given index still picks the same entry.
        for (int32_t& nId : material.m_vSupplementalCutoutMeshIDs)
            if (stale(nId))
                nId = -1;
    }
}

void CAssets::RemoveMesh(uint32_t uiPosition)
{
    if (uiPosition >= m_vMeshes.size())
        return;
    ReleaseMeshSearchMeshes(m_vMeshes[uiPosition]);
    m_vMeshes.erase(m_vMeshes.begin() + uiPosition);
    RebuildIdMaps();
    ClearStaleCutoutIds();
}

void CAssets::RemoveDisplacement(uint32_t uiPosition)
{
    if (uiPosition >= m_vDisplacements.size())
        return;
    m_vDisplacements[uiPosition].m_pGrid.reset();
    m_vDisplacements.erase(m_vDisplacements.begin() + uiPosition);
    RebuildIdMaps();
}

void CAssets::RemoveMask(uint32_t uiPosition)
{
    if (uiPosition >= m_vMasks.size())
        return;
    m_vMasks[uiPosition].m_pGrid.reset();
    m_vMasks.erase(m_vMasks.begin() + uiPosition);
    RebuildIdMaps();
}

// Keeps just the records whose ids are in the given sets; an empty set empties its list. In each
// loop the position advances only when a record stays, since an erase moves the next record into
// the same place.
void CAssets::RemoveUnusedAssets(const std::set<int32_t>& usedMaterials, const std::set<int32_t>& usedMeshes,
                                 const std::set<int32_t>& usedDisplacements, const std::set<int32_t>& usedMasks)
{
    for (size_t i = 0; i < m_vMaterials.size();)
    {
        if (usedMaterials.count(m_vMaterials[i].m_nID))
            ++i;
        else
        {
            ReleaseMaterialTextures(m_vMaterials[i], false);
            m_vMaterials.erase(m_vMaterials.begin() + i);
        }
    }
    for (size_t i = 0; i < m_vMeshes.size();)
    {
        if (usedMeshes.count(m_vMeshes[i].m_nID))
            ++i;
        else
        {
            ReleaseMeshSearchMeshes(m_vMeshes[i]);
            m_vMeshes.erase(m_vMeshes.begin() + i);
        }
    }
    for (size_t i = 0; i < m_vDisplacements.size();)
    {
        if (usedDisplacements.count(m_vDisplacements[i].m_nID))
            ++i;
        else
            m_vDisplacements.erase(m_vDisplacements.begin() + i);
    }
    for (size_t i = 0; i < m_vMasks.size();)
    {
        if (usedMasks.count(m_vMasks[i].m_nID))
            ++i;
        else
            m_vMasks.erase(m_vMasks.begin() + i);
    }
    // Rebuilt once for all four loops. Until here the maps still describe the old lists, so
    // nothing above may look up a record by id. The model is told afterwards, when lookups work
    // again.
    RebuildIdMaps();
    if (m_pModel)
    {
        m_pModel->RefreshMaterialChoices(true, true);
        m_pModel->RefreshMeshChoices(true, true, true);
        m_pModel->RefreshDisplacementChoices(true, true);
        m_pModel->RefreshMaskChoices(true, true);
        m_pModel->RefreshAssetPanes();
    }
}

// Drops what the records hold first, then the records and their maps. The id counters and the
// error and default materials are not touched.
void CAssets::EmptyLibrary()
{
    for (SDisplacementAsset& d : m_vDisplacements)
        d.m_pGrid.reset();
    for (SMaskAsset& m : m_vMasks)
        m.m_pGrid.reset();
    for (SMaterialAsset& m : m_vMaterials)
        ReleaseMaterialTextures(m, true);
    for (SMeshAsset& m : m_vMeshes)
        ReleaseMeshSearchMeshes(m);
    m_vMaterials.clear();
    m_vMeshes.clear();
    m_vDisplacements.clear();
    m_vMasks.clear();
    m_mapMaterialIndex.clear();
    m_mapMeshIndex.clear();
    m_mapDisplacementIndex.clear();
    m_mapMaskIndex.clear();
}

// Also brings the normalised radii up to date, which is why there is no const form and why the
// const methods below use the map directly. The test compares counts only: code that replaces
// vertices by the same number of others must clear the radii itself.
SMeshAsset* CAssets::GetMesh(int32_t nId)
{
    SMeshAsset* pMesh = Find(m_vMeshes, m_mapMeshIndex, nId);
    if (pMesh)
    {
        // Test and computation are under one lock, so two callers asking for the same mesh do not
        // fill the same array at once.
        std::lock_guard<std::mutex> lock(m_radiiMutex);
        for (SMeshLod& lod : pMesh->m_vLods)
            if (lod.m_vNormalizedRadii.size() != lod.m_vVertices.size())
                lod.ComputeNormalizedRadii();
    }
    return pMesh;
}

SMaterialAsset* CAssets::GetMaterial(int32_t nId) { return Find(m_vMaterials, m_mapMaterialIndex, nId); }

const SMaterialAsset* CAssets::GetMaterial(int32_t nId) const
{
    // The cast only shares the lookup; the other overload changes nothing.
    return const_cast<CAssets*>(this)->GetMaterial(nId);
}

SDisplacementAsset* CAssets::GetDisplacement(int32_t nId)
{
    return Find(m_vDisplacements, m_mapDisplacementIndex, nId);
}

SMaskAsset* CAssets::GetMask(int32_t nId) { return Find(m_vMasks, m_mapMaskIndex, nId); }

std::string CAssets::GetMaterialName(int32_t nId) const
{
    const SMaterialAsset* p = GetMaterial(nId);
    return p ? p->m_sName : std::string();
}

bool CAssets::IsMeshCollection(int32_t nId) const
{
    // Goes past GetMesh on purpose of being const: no radii are computed and no lock is taken for
    // a mere flag.
    const SMeshAsset* p = Find(const_cast<std::vector<SMeshAsset>&>(m_vMeshes), m_mapMeshIndex, nId);
    return p && p->m_bCollection;
}

float CAssets::GetMaterialAspectRatio(int32_t nId) const
{
    const SMaterialAsset* p = GetMaterial(nId);
    if (!p)
        return 1.0f;
    // The colour map decides if it is enabled and its file is present, otherwise the opacity map.
    // A 2048 x 1024 texture gives 2; a height of 0, an unknown material or no usable map gives 1.
    for (int slot : {MAP_COLOR, MAP_OPACITY})
    {
        const SMaterialMap& map = p->m_aMaps[slot];
        if (map.Has(MAP_TEX_ENABLED) && !map.Has(MAP_FILE_MISSING))
            return map.m_fTexSizeY != 0.0f ? map.m_fTexSizeX / map.m_fTexSizeY : 1.0f;
    }
    return 1.0f;
}

std::array<float, 6> CAssets::GetCutoutMeshBounds(int32_t nMaterialId)
{
    std::array<float, 6> box;
    // The box stays in this reset state when no cutout mesh has a real box, so callers need to
    // test the result before using it as a size.
    SMeshLod::ResetBox(box.data());
    const SMaterialAsset* p = GetMaterial(nMaterialId);
    if (!p)
        return box;
    std::vector<int32_t> ids = {p->m_nCutoutMeshID};
    ids.insert(ids.end(), p->m_vSupplementalCutoutMeshIDs.begin(), p->m_vSupplementalCutoutMeshIDs.end());
    for (int32_t nId : ids)
    {
        const SMeshAsset* pMesh = GetMesh(nId);
        if (!pMesh || pMesh->m_vLods.empty())
            continue;
        const float* e = pMesh->m_vLods[0].m_afOrigExtents;
        // A level without geometry carries a reset box; its corners are not real points and must
        // not be merged into the result.
        if (!SMeshLod::IsRealBox(e))
            continue;
        SMeshLod::GrowBox(box.data(), e);
        SMeshLod::GrowBox(box.data(), e + 3);
    }
    return box;
}

// Turns a choice into one mesh id. Unknown materials and choices other than the three special
// values return nChoice unchanged, and the id is not checked against the mesh list, so -1 can come
// back.
int32_t CAssets::PickCutoutMesh(int32_t nMaterialId, int32_t nChoice, uint32_t uiIndex) const
{
    const SMaterialAsset* p = GetMaterial(nMaterialId);
    if (!p)
        return nChoice;
    const std::vector<int32_t>& S = p->m_vSupplementalCutoutMeshIDs;
    const uint32_t k = static_cast<uint32_t>(S.size());
    switch (nChoice)
    {
    case AssetIds::kCutoutAny:
    {
        // The primary mesh counts as entry 0. With primary 10 and supplementals {11, 12}, indices
        // 0, 1, 2, 3 give 10, 11, 12, 10.
        const uint32_t j = uiIndex % (k + 1);
        return j == 0 ? p->m_nCutoutMeshID : S[j - 1];
    }
    case AssetIds::kCutoutPrimary: return p->m_nCutoutMeshID;
    // With the same meshes, index 3 gives S[3 % 2] = 12. The test for k == 0 prevents a division
    // by zero.
    case AssetIds::kCutoutNotPrimary: return k == 0 ? 0 : S[uiIndex % k];
    default: return nChoice;
    }
}

// Appends to ids the meshes that a choice can stand for. Unlike kCutoutAny, kCutoutPrimary adds
// the primary id even when it is -1. Another value is added once for each time it occurs among the
// supplemental ids.
void CAssets::GetCutoutMeshChoices(int32_t nMaterialId, int32_t nChoice, std::vector<int32_t>& ids) const
{
    if (const SMaterialAsset* p = GetMaterial(nMaterialId))
    {
        const std::vector<int32_t>& S = p->m_vSupplementalCutoutMeshIDs;
        switch (nChoice)
        {
        case AssetIds::kCutoutAny:
            if (p->m_nCutoutMeshID != -1)
                ids.push_back(p->m_nCutoutMeshID);
            ids.insert(ids.end(), S.begin(), S.end());
            break;
        case AssetIds::kCutoutPrimary: ids.push_back(p->m_nCutoutMeshID); break;
        case AssetIds::kCutoutNotPrimary: ids.insert(ids.end(), S.begin(), S.end()); break;
        default:
            for (int32_t n : S)
                if (n == nChoice)
                    ids.push_back(nChoice);
            break;
        }
    }
    // Looks at the whole list, so entries the caller already had in ids also prevent the fallback.
    if (ids.empty())
        ids.push_back(AssetIds::kMeshSimpleLeaf);
}

// Appends to names and ids in step, so equal positions belong together. An id of -1 or of a
// removed mesh has no map entry and is left out. The position found is used unchecked, which
// relies on the maps being current.
void CAssets::GetCutoutMeshList(int32_t nMaterialId, std::vector<std::string>& names, std::vector<int32_t>& ids) const
{
    const SMaterialAsset* p = GetMaterial(nMaterialId);
    if (!p)
        return;
    std::vector<int32_t> all = {p->m_nCutoutMeshID};
    all.insert(all.end(), p->m_vSupplementalCutoutMeshIDs.begin(), p->m_vSupplementalCutoutMeshIDs.end());
    for (int32_t nId : all)
    {
        const auto it = m_mapMeshIndex.find(nId);
        if (it == m_mapMeshIndex.end())
            continue;
        names.push_back(m_vMeshes[it->second].m_sName);
        ids.push_back(nId);
    }
}

void CAssets::GetMaterialChoices(int32_t nMaterialId, std::vector<SMaterialChoice>& choices) const
{
    SMaterialChoice single;
    if (GetSingleMaterialChoice(nMaterialId, single))
    {
        choices.push_back(single);
        return;
    }
    const SMaterialAsset* p = GetMaterial(nMaterialId);
    for (const SMaterialMember& member : p->m_vMembers)
    {
        // The group's own season curve applies to all its members when it overrides; otherwise
        // each member brings its own. The pointer stays null for a member whose material is not in
        // the library. The choice holds a pointer to the curve, not a copy.
        const LumBezierSpline* pCurve = nullptr;
        if (p->m_bOverrideSeason)
            pCurve = &p->m_SeasonCurve.Get();
        else if (const SMaterialAsset* pMember = GetMaterial(member.m_nID))
            pCurve = &pMember->m_SeasonCurve.Get();
        choices.push_back({member.m_nID, member.m_fWeight, pCurve});
    }
}

bool CAssets::HasCollectionMeshes() const
{
    for (const SMeshAsset& m : m_vMeshes)
        if (m.m_bCollection)
            return true;
    return false;
}

namespace {
template <class TRecord>
void FillList(const std::vector<TRecord>& records, std::vector<SAssetListEntry>& list)
{
    // Replaces the previous content. Entries are in list order, so an index here is also the
    // position the Remove methods take.
    list.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        list[i].m_sName = records[i].m_sName;
        list[i].m_nID = records[i].m_nID;
    }
}
} // namespace

void CAssets::GetMaterialList(std::vector<SAssetListEntry>& list) const { FillList(m_vMaterials, list); }
void CAssets::GetMeshList(std::vector<SAssetListEntry>& list) const { FillList(m_vMeshes, list); }
void CAssets::GetDisplacementList(std::vector<SAssetListEntry>& list) const { FillList(m_vDisplacements, list); }
void CAssets::GetMaskList(std::vector<SAssetListEntry>& list) const { FillList(m_vMasks, list); }

// The flip and the wind belong to the mesh, so stepping them shows in every material that uses it.
// The flip is stepped even when the material id is unknown.
void CAssets::SetMaterialCutoutMesh(int32_t nMaterialId, int32_t nMeshId, bool bStepFlip)
{
    if (SMaterialAsset* p = GetMaterial(nMaterialId))
        p->m_nCutoutMeshID = nMeshId;
    if (!bStepFlip)
        return;
    SMeshAsset* pMesh = GetMesh(nMeshId);
    if (!pMesh)
        return;
    // Swaps flips in pairs: 0 with 2, 1 with 4, 3 with 6 and 5 with 7. Stepping twice therefore
    // restores the first one; values outside 0 to 7 stay.
    static const int32_t kNextFlip[8] = {2, 4, 0, 6, 1, 7, 3, 5};
    if (pMesh->m_nFlip >= 0 && pMesh->m_nFlip <= 7)
        pMesh->m_nFlip = kNextFlip[pMesh->m_nFlip];
    // Back to the wind direction of a newly added mesh. Flip and wind are set before LoadMesh, so
    // the load starts from the new values.
    pMesh->m_fWindX = 0.0f;
    pMesh->m_fWindY = 1.0f;
    pMesh->m_fWindZ = 0.0f;
    LoadMesh(*pMesh, -1);
}

void CAssets::ResetUnwrapScales()
{
    for (SMaterialAsset& m : m_vMaterials)
        m.m_fUnwrapScale = 1.0f;
}

void CAssets::GetMissingMeshFiles(std::vector<std::string>& lines) const
{
    for (const SMeshAsset& mesh : m_vMeshes)
    {
        if (mesh.m_bEmbedded)
            continue;
        for (const SMeshLod& lod : mesh.m_vLods)
        {
            if (lod.m_bFileConfirmed || lod.m_sFilename.empty())
                continue;
            std::string path, selection;
            // A level's file name can carry a selection after the path. Only the path is looked up
            // on disk, while the line reports the whole name.
            SplitMeshFilename(lod.m_sFilename, path, selection);
            if (!QFileInfo::exists(QString::fromStdString(path)))
                lines.push_back(mesh.m_sName + ": " + lod.m_sFilename);
        }
    }
}

// Unlike GetMissingMeshFiles, covers all four kinds of assets and asks the disk for each level
// even when its file was confirmed earlier.
void CAssets::GetMissingFiles(std::vector<std::string>& lines) const
{
    const auto Missing = [](const std::string& path) {
        return !path.empty() && !QFileInfo::exists(QString::fromStdString(path));
    };
    for (const SMaterialAsset& material : m_vMaterials)
    {
        if (material.m_bIsGroup)
            continue;
        // Starts afresh for each material: a file used by two maps of one material is listed once,
        // under the first of them, but a file shared by two materials is listed for both.
        std::vector<std::string> vListed;
        for (int i = 0; i < NUM_MATERIAL_MAPS; ++i)
        {
            const SMaterialMap& map = material.m_aMaps[i];
            if (!map.Has(MAP_TEX_ENABLED) || !Missing(map.m_sTexFilename) ||
                std::find(vListed.begin(), vListed.end(), map.m_sTexFilename) != vListed.end())
                continue;
            vListed.push_back(map.m_sTexFilename);
            lines.push_back(material.m_sName + " (" + GetMaterialMapName(i) + " map): " + map.m_sTexFilename);
        }
    }
    for (const SMeshAsset& mesh : m_vMeshes)
    {
        if (mesh.m_bEmbedded)
            continue;
        std::vector<std::string> vListed;
        for (size_t k = 0; k < mesh.m_vLods.size(); ++k)
        {
            std::string path, selection;
            SplitMeshFilename(mesh.m_vLods[k].m_sFilename, path, selection);
            // Compares the path without its selection, so two levels taking different parts of one
            // absent file give a single line, with the number of the first level.
            if (!Missing(path) || std::find(vListed.begin(), vListed.end(), path) != vListed.end())
                continue;
            vListed.push_back(path);
            lines.push_back(mesh.m_sName + " (mesh level " + std::to_string(k) + "): " + path);
        }
    }
    for (const SDisplacementAsset& displacement : m_vDisplacements)
        if (Missing(displacement.m_sFilename))
            lines.push_back(displacement.m_sName + " (displacement): " + displacement.m_sFilename);
    for (const SMaskAsset& mask : m_vMasks)
        if (Missing(mask.m_sFilename))
            lines.push_back(mask.m_sName + " (mask): " + mask.m_sFilename);
}

bool CAssets::LoadMesh(SMeshAsset& mesh, int nLevel) { return LoadMeshAsset(mesh, nLevel); }

// Turning the flag on empties the levels but keeps their file names; turning it off loads levels 0
// to 2 again. Setting the value it already has does nothing and costs no reload.
void CAssets::SetMeshCollection(SMeshAsset& mesh, bool bOn)
{
    if (mesh.m_bCollection == bOn)
        return;
    mesh.m_bCollection = bOn;
    if (!bOn)
    {
        LoadMesh(mesh, 0);
        LoadMesh(mesh, 1);
        LoadMesh(mesh, 2);
        return;
    }
    for (float& p : mesh.m_afPivot)
        p = 0.0f;
    mesh.m_nCollectionBaseVertexCount = 0;
    mesh.m_nCollectionBaseIndexCount = 0;
    for (SMeshLod& lod : mesh.m_vLods)
        EmptyLevelGeometry(lod);
}

// Empties the collections named in ids but leaves their records, flags and ids in place, so
// references to them stay valid. Ids of ordinary meshes are ignored.
void CAssets::ClearCollectionMeshes(const std::set<int32_t>& ids)
{
    for (SMeshAsset& mesh : m_vMeshes)
    {
        if (!mesh.m_bCollection || ids.count(mesh.m_nID) == 0)
            continue;
        mesh.m_nCollectionBaseVertexCount = 0;
        mesh.m_nCollectionBaseIndexCount = 0;
        for (float& p : mesh.m_afPivot)
            p = 0.0f;
        for (SMeshLod& lod : mesh.m_vLods)
        {
            EmptyLevelGeometry(lod);
            lod.m_sFilename.clear();
        }
    }
}

bool CAssets::LoadDisplacementImage(SDisplacementAsset& record)
{
    if (!LoadImageChannel(record.m_pGrid, record.m_uiGridWidth, record.m_uiGridHeight, record.m_sFilename,
                          record.m_nChannel, record.m_fSmooth))
        return false;
    // Applied once to each freshly loaded grid. The size is multiplied as size_t, because 65536 x
    // 65536 would wrap to 0 in 32 bits.
    ApplyDisplacementLevels(record.m_pGrid.get(), size_t(record.m_uiGridWidth) * record.m_uiGridHeight,
                            record.m_fBrightness, record.m_fContrast, record.m_bNormalize);
    return true;
}

bool CAssets::LoadMaskImage(SMaskAsset& record)
{
    return LoadImageChannel(record.m_pGrid, record.m_uiGridWidth, record.m_uiGridHeight, record.m_sFilename,
                            record.m_nChannel, 0.0f);
}

float CAssets::SampleMask(const SMaskAsset& record, float u, float v)
{
    if (!record.m_pGrid)
        return 0.0f;
    return SampleGridWrapped(record.m_pGrid.get(), record.m_uiGridWidth, record.m_uiGridHeight, u, v);
}

float CAssets::SampleDisplacement(int32_t nId, float u, float v) const
{
    const SDisplacementAsset* p =
        Find(const_cast<std::vector<SDisplacementAsset>&>(m_vDisplacements), m_mapDisplacementIndex, nId);
    // Without a grid the displacement is the middle value 0.5, while SampleMask gives 0 in the
    // same case.
    if (!p || !p->m_pGrid)
        return 0.5f;
    return SampleGridWrapped(p->m_pGrid.get(), p->m_uiGridWidth, p->m_uiGridHeight, u, v);
}

float CAssets::EvaluateDisplacement(int32_t nId, float u, float v) const
{
    // The built-in ids are answered before the library is searched. The noise sample is shifted so
    // that -1 becomes 0, 0 becomes 0.5 and 1 becomes 1. v is scaled by 4, so the pattern passes
    // four times as fast along v as along u.
    if (nId == AssetIds::kDisplacementNoise)
        return SampleGridWrapped(GetNoiseTile(), 64, 64, u, 4.0f * v) * 0.5f + 0.5f;
    if (nId == AssetIds::kDisplacementMaterial)
        return 0.5f;
    return SampleDisplacement(nId, u, v);
}
