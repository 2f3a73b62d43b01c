/*
 * Runs one set of list algorithms over three record types by way of small traits structs, which
 * forward to the list, add, remove and copy calls of their kind. The public entry, apply,
 * duplicate and index functions just pick the traits. Settings travel through the Copy...Settings
 * functions, which keep the target's name and ID, so a record can be added first and filled
 * afterwards. Applying a list and duplicating both end with RebuildIdMaps, because positions have
 * changed by then.
 */
#include "dadedor/asset_panes/RecordListEdits.h"

#include <set>
#include <utility>

#include "dadedor/assets/Assets.h"

namespace {

// The -1 in Add asks the library for the next ID of the kind; the other two traits do the same.
struct SMeshKind
{
    using Record = SMeshAsset;
    static std::vector<Record>& List(CAssets& a) { return a.GetMeshes(); }
    static uint32_t Add(CAssets& a, const std::string& name) { return a.AddMesh(name, -1); }
    static void Remove(CAssets& a, uint32_t ui) { a.RemoveMesh(ui); }
    static void Copy(Record& target, const Record& source) { CopyMeshSettings(target, source); }
};

struct SDisplacementKind
{
    using Record = SDisplacementAsset;
    static std::vector<Record>& List(CAssets& a) { return a.GetDisplacements(); }
    static uint32_t Add(CAssets& a, const std::string& name) { return a.AddDisplacement(name, -1); }
    static void Remove(CAssets& a, uint32_t ui) { a.RemoveDisplacement(ui); }
    static void Copy(Record& target, const Record& source) { CopyDisplacementSettings(target, source); }
};

struct SMaskKind
{
    using Record = SMaskAsset;
    static std::vector<Record>& List(CAssets& a) { return a.GetMasks(); }
    static uint32_t Add(CAssets& a, const std::string& name) { return a.AddMask(name, -1); }
    static void Remove(CAssets& a, uint32_t ui) { a.RemoveMask(ui); }
    static void Copy(Record& target, const Record& source) { CopyMaskSettings(target, source); }
};

template <typename K>
std::vector<SAssetEditEntry> Entries(const CAssets& assets)
{
    std::vector<SAssetEditEntry> vEntries;
    // List takes a non-const library, hence the cast; the loop only reads.
    for (const typename K::Record& record : K::List(const_cast<CAssets&>(assets)))
        vEntries.push_back({record.m_sName, record.m_nID, -1});
    return vEntries;
}

// Linear search by ID. The index holds only until the list is next added to, removed from or
// reordered.
template <typename K>
int32_t IndexOf(CAssets& assets, int32_t nId)
{
    const std::vector<typename K::Record>& v = K::List(assets);
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].m_nID == nId)
            return static_cast<int32_t>(i);
    return -1;
}

// uiSource is not checked and must be a valid index. The name is built into a string of its own
// before the add, so it does not depend on where the source record ends up.
template <typename K>
uint32_t Duplicate(CAssets& assets, uint32_t uiSource)
{
    const std::string name = K::List(assets)[uiSource].m_sName + " Copy";
    const uint32_t uiNew = K::Add(assets, name);
    // The add may have moved the records: copy from a settings-only copy of the source.
    const typename K::Record source = K::List(assets)[uiSource];
    // The copy leaves the new record's name and ID alone, so the unique name settled by the add
    // stays.
    K::Copy(K::List(assets)[uiNew], source);
    assets.RebuildIdMaps();
    return uiNew;
}

// Adds come before removals so that a new entry can still copy a record that the same dialog list
// drops. Ordering comes last, when the list holds just the records to keep. v refers to the list
// itself and stays usable across adds; references to single records would not.
template <typename K>
void ApplyEntries(CAssets& assets, std::vector<SAssetEditEntry>& vEntries)
{
    std::vector<typename K::Record>& v = K::List(assets);
    std::set<int32_t> kept;
    for (SAssetEditEntry& entry : vEntries)
    {
        if (entry.m_nID == -1)
        {
            const uint32_t uiNew = K::Add(assets, entry.m_sName);
            // The new ID goes back into the caller's entry; the removal and ordering passes below
            // match records by it.
            entry.m_nID = v[uiNew].m_nID;
            // A source ID that no record has gives -1, and the new record then keeps the settings
            // the add gave it.
            const int32_t nSource = entry.m_nCopySourceID != -1 ? IndexOf<K>(assets, entry.m_nCopySourceID) : -1;
            if (nSource >= 0)
            {
                const typename K::Record source = v[static_cast<size_t>(nSource)];
                K::Copy(v[uiNew], source);
            }
            // The add may have altered the name to make it unique; this puts the dialog's name
            // back.
            v[uiNew].m_sName = entry.m_sName;
        }
        kept.insert(entry.m_nID);
    }
    // The index stays put after a removal because the next record has moved into its place;
    // stepping on would skip that one.
    for (size_t i = 0; i < v.size();)
    {
        if (kept.count(v[i].m_nID) == 0)
            K::Remove(assets, static_cast<uint32_t>(i));
        else
            ++i;
    }
    // Selection by swapping: position k receives the record that entry k names, and positions
    // before k are already settled. With IDs 1, 2, 3 and entries 3, 1, 2 the list becomes 3, 2, 1
    // at k = 0 and 3, 1, 2 at k = 1.
    for (size_t k = 0; k < v.size() && k < vEntries.size(); ++k)
    {
        if (v[k].m_nID != vEntries[k].m_nID)
            for (size_t j = k + 1; j < v.size(); ++j)
                if (v[j].m_nID == vEntries[k].m_nID)
                {
                    std::swap(v[k], v[j]);
                    break;
                }
        v[k].m_sName = vEntries[k].m_sName;
    }
    assets.RebuildIdMaps();
}

} // namespace

std::vector<SAssetEditEntry> MeshEntries(const CAssets& assets) { return Entries<SMeshKind>(assets); }
std::vector<SAssetEditEntry> DisplacementEntries(const CAssets& assets) { return Entries<SDisplacementKind>(assets); }
std::vector<SAssetEditEntry> MaskEntries(const CAssets& assets) { return Entries<SMaskKind>(assets); }

void ApplyMeshEntries(CAssets& assets, std::vector<SAssetEditEntry>& vEntries) { ApplyEntries<SMeshKind>(assets, vEntries); }
void ApplyDisplacementEntries(CAssets& assets, std::vector<SAssetEditEntry>& vEntries)
{
    ApplyEntries<SDisplacementKind>(assets, vEntries);
}
void ApplyMaskEntries(CAssets& assets, std::vector<SAssetEditEntry>& vEntries) { ApplyEntries<SMaskKind>(assets, vEntries); }

SMeshAsset ClipboardMesh(const SMeshAsset& mesh)
{
    SMeshAsset copy = mesh;
    // The record copy takes over the LODs member by member; CopyFrom then redoes each from the
    // original, so that the result has the geometry without the search meshes.
    for (size_t i = 0; i < copy.m_vLods.size(); ++i)
        copy.m_vLods[i].CopyFrom(mesh.m_vLods[i]);
    return copy;
}

SDisplacementAsset ClipboardDisplacement(const SDisplacementAsset& record)
{
    SDisplacementAsset copy = record;
    // Drops only this copy's hold on the shared grid; the source record keeps its own. The size
    // goes to zero with it, so that no size is left describing a missing grid.
    copy.m_pGrid.reset();
    copy.m_uiGridWidth = copy.m_uiGridHeight = 0;
    return copy;
}

SMaskAsset ClipboardMask(const SMaskAsset& record)
{
    SMaskAsset copy = record;
    copy.m_pGrid.reset();
    copy.m_uiGridWidth = copy.m_uiGridHeight = 0;
    return copy;
}

void CopyMeshSettings(SMeshAsset& target, const SMeshAsset& source)
{
    // Without this check a self-copy would release the search meshes of the very record it is
    // about to read.
    if (&target == &source)
        return;
    const std::string name = target.m_sName;
    const int32_t nId = target.m_nID;
    // Has to precede the assignment, which overwrites the target's references to its old search
    // meshes.
    ReleaseMeshSearchMeshes(target);
    target = ClipboardMesh(source);
    target.m_sName = name;
    target.m_nID = nId;
}

void CopyDisplacementSettings(SDisplacementAsset& target, const SDisplacementAsset& source)
{
    if (&target == &source)
        return;
    const std::string name = target.m_sName;
    const int32_t nId = target.m_nID;
    target = ClipboardDisplacement(source);
    target.m_sName = name;
    target.m_nID = nId;
    // The assignment left the target without a grid, so it is loaded here from the copied
    // settings.
    CAssets::LoadDisplacementImage(target);
}

void CopyMaskSettings(SMaskAsset& target, const SMaskAsset& source)
{
    if (&target == &source)
        return;
    const std::string name = target.m_sName;
    const int32_t nId = target.m_nID;
    target = ClipboardMask(source);
    target.m_sName = name;
    target.m_nID = nId;
    // Only type 2 loads an image; a mask of another type stays without a grid.
    if (target.m_nType == 2)
        CAssets::LoadMaskImage(target);
}

uint32_t DuplicateMesh(CAssets& assets, uint32_t uiSource) { return Duplicate<SMeshKind>(assets, uiSource); }
uint32_t DuplicateDisplacement(CAssets& assets, uint32_t uiSource) { return Duplicate<SDisplacementKind>(assets, uiSource); }
uint32_t DuplicateMask(CAssets& assets, uint32_t uiSource) { return Duplicate<SMaskKind>(assets, uiSource); }

int32_t MeshIndexOf(CAssets& assets, int32_t nId) { return IndexOf<SMeshKind>(assets, nId); }
int32_t DisplacementIndexOf(CAssets& assets, int32_t nId) { return IndexOf<SDisplacementKind>(assets, nId); }
int32_t MaskIndexOf(CAssets& assets, int32_t nId) { return IndexOf<SMaskKind>(assets, nId); }
