// The model's side of its asset library: the default leaf cards, displacement evaluation,
// collection meshes, the asset-reference walk with unused-asset removal, and the refresh
// operations that hand fresh choice lists to everything that offers asset choices.
#include <algorithm>
#include <cmath>
#include <deque>

#include "dadedor/assets/Assets.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

enum EReferenceSet
{
    REF_MATERIAL,
    REF_MESH,
    REF_DISPLACEMENT,
    REF_MASK
};

// A property name matches a row when it contains the first text and, searching from the last
// character of that first occurrence on, the second (so the two may share a colon).
struct SReferenceRow
{
    // Both texts are matched as plain substrings anywhere in the name, so a row also accepts a
    // longer name that merely contains them.
    const char* m_pszFirst;
    const char* m_pszSecond;
    EReferenceSet m_eSet;
};

// Rows are independent and are all tried. The same first text may appear once per kind of asset,
// as "Leaves:Type:" does for ":Material" and for ":Geometry". A property that no row names is
// ignored, so an asset held only by such a property counts as unused when assets are removed.
constexpr SReferenceRow kReferenceTable[] = {
    {"Materials:Branch:", ":Material", REF_MATERIAL},
    {"Materials:Extension:", ":Material", REF_MATERIAL},
    {"Materials:Cap:", ":Material", REF_MATERIAL},
    {"Materials:Frond:", ":Material", REF_MATERIAL},
    {"Material:Frond:", ":Material", REF_MATERIAL},
    {"Material:Inner:", ":Material", REF_MATERIAL},
    {"Material:Core:", ":Material", REF_MATERIAL},
    {"Leaves:Type:", ":Material", REF_MATERIAL},
    {"Fins:Type:", ":Material", REF_MATERIAL},
    {"Cap:Material:", ":Material", REF_MATERIAL},
    {"Geometry:Mesh:", ":Material", REF_MATERIAL},
    {"Leaves:Type:", ":Geometry", REF_MESH},
    {"Materials:Frond:", ":Geometry", REF_MESH},
    {"Geometry:Mesh:", ":Geometry", REF_MESH},
    {"Masks:", ":Mask", REF_MASK},
    {"Displacement:", ":Source", REF_DISPLACEMENT},
    {"Mesh:Material:", ":Material", REF_MATERIAL},
    {"Mesh:", ":Mesh", REF_MESH},
    {"Meshes:Meshes:", ":Material", REF_MATERIAL},
    {"Meshes:Meshes:", ":Geometry", REF_MESH},
};

bool MatchesRow(const std::string& name, const SReferenceRow& row)
{
    const size_t uiFirst = name.find(row.m_pszFirst);
    if (uiFirst == std::string::npos)
        return false;
    // Stepping back onto the last character lets the two texts share a colon. In
    // "Materials:Cap:Material" the first text is 14 characters long at position 0, so the search
    // starts at 13 and finds ":Material" right there. Starting at 14 would miss it.
    const size_t uiLast = uiFirst + std::char_traits<char>::length(row.m_pszFirst) - 1;
    return name.find(row.m_pszSecond, uiLast) != std::string::npos;
}

// Returns a reference into the caller's structure, so inserting through it changes that structure
// directly. The material case leaves the switch and shares the final return, which gives every
// path a result.
std::set<int32_t>& SetOf(SAssetReferences& references, EReferenceSet eSet)
{
    switch (eSet)
    {
    case REF_MESH:
        return references.m_setMeshes;
    case REF_DISPLACEMENT:
        return references.m_setDisplacements;
    case REF_MASK:
        return references.m_setMasks;
    case REF_MATERIAL:
        break;
    }
    return references.m_setMaterials;
}

// Ids below 0 are none or built in; 0 is kept too, for an asset stored with id 0.
void AddReference(std::set<int32_t>& set, int32_t nId)
{
    if (nId >= 0)
        set.insert(nId);
}

// Keeps the order of the library's list and pairs each name with its id.
AssetChoiceList ToChoices(const std::vector<SAssetListEntry>& list)
{
    AssetChoiceList v;
    v.reserve(list.size());
    for (const SAssetListEntry& entry : list)
        v.emplace_back(entry.m_sName, entry.m_nID);
    return v;
}

// One "Simple leaf" card spanning the extents in x and y at z = 0.
void BuildLeafCard(SMeshAsset& mesh, const LumVector3& wind, float fMinY, float fMaxY)
{
    mesh.m_sName = "Simple leaf";
    mesh.m_fWeight = 1.0f;
    mesh.m_fCollisionScale = 1.0f;
    mesh.m_nOrient = 6;
    mesh.m_fWindX = wind.x;
    mesh.m_fWindY = wind.y;
    mesh.m_fWindZ = wind.z;
    mesh.m_fRippleDirX = 0.0f;
    mesh.m_fRippleDirY = 0.0f;
    mesh.m_fRippleDirZ = 1.0f;
    mesh.m_bFlipNormals = true;

    // Only LOD 0 is filled. It has to exist already, because nothing here creates it.
    SMeshLod& lod = mesh.m_vLods[0];
    // Corners run counter-clockwise seen from +z, starting at the lower left. The texture
    // coordinates below follow the same order, so v is 0 along fMinY and 1 along fMaxY.
    const float afCorners[4][2] = {{-0.5f, fMinY}, {0.5f, fMinY}, {0.5f, fMaxY}, {-0.5f, fMaxY}};
    const float afTexcoords[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    lod.m_vVertices.resize(4);
    for (int i = 0; i < 4; ++i)
    {
        // Only some components are written; z of the position, for one, keeps the value the vertex
        // started with.
        SMeshVertex& v = lod.m_vVertices[i];
        v.m_afPosition[0] = afCorners[i][0];
        v.m_afPosition[1] = afCorners[i][1];
        v.m_afNormal[2] = 1.0f;
        v.m_afBinormal[1] = 1.0f;
        v.m_afTangent[0] = 1.0f;
        v.m_afTexcoord[0] = v.m_afTexcoord2[0] = afTexcoords[i][0];
        v.m_afTexcoord[1] = v.m_afTexcoord2[1] = afTexcoords[i][1];
    }
    // Both triangles share the diagonal from corner 0 to corner 2, and the quad list describes the
    // same face with the same winding.
    lod.m_vIndices = {0, 1, 2, 0, 2, 3};
    lod.m_vQuadIndices = {0, 1, 2, 3};
    // Three minimums come first, then three maximums. The current and the original extents start
    // out equal.
    const float afExtents[6] = {-0.5f, fMinY, 0.0f, 0.5f, fMaxY, 0.0f};
    for (int i = 0; i < 6; ++i)
        lod.m_afExtents[i] = lod.m_afOrigExtents[i] = afExtents[i];
    lod.ComputeNormalizedRadii();
}

} // namespace

// Gathers ids from two places: the integer properties named in the table and, for nodes, the
// geometry and the property records. It only ever adds to the sets, so a caller can gather many
// containers into one structure or pass an empty one to learn about a single container.
void CollectAssetReferences(LumPropertyContainer& container, SAssetReferences& references)
{
    std::vector<LumProperty*> vProperties;
    container.GetPropertyList(vProperties, false);
    for (LumProperty* pProperty : vProperties)
    {
        // Any integer property the table names: the material rows of several kinds hold ids
        // without an option list of their own, and skipping them would remove assets in use.
        if (pProperty == nullptr || pProperty->GetType() != LUM_PROPERTY_INTEGER)
            continue;
        const std::string& name = pProperty->GetName();
        // There is no early exit after a match, because one name may satisfy several rows.
        // Repeated ids cost nothing, as the sets drop duplicates.
        for (const SReferenceRow& row : kReferenceTable)
        {
            if (MatchesRow(name, row))
                AddReference(SetOf(references, row.m_eSet), pProperty->GetInt());
        }
    }

    // Containers that are not nodes are finished here; what follows reads data that only a node
    // has.
    CNode* pNode = dynamic_cast<CNode*>(&container);
    if (pNode == nullptr)
        return;
    if (const CNodeGeometry* pGeometry = GeometryOf(pNode))
        AddReference(references.m_setMeshes, pGeometry->GetMeshAssetValue(*pNode));
    const PropertyRecordTable& vRecords = pNode->GetPropertyRecords();
    // The record index also selects the node's value, so the two must stay in step. A record
    // without a value on this node is skipped.
    for (int r = 0; r < static_cast<int>(vRecords.size()); ++r)
    {
        const SNodeValue* pValue = pNode->GetNodeValue(r);
        if (pValue == nullptr)
            continue;
        // Record byte B, bits 0 and 1: a material id or a group of material rows.
        if (vRecords[r].m_bResetsFirstRow || vRecords[r].m_bMaterialList)
            AddReference(references.m_setMaterials, pValue->GetIntOverride(pNode->GetEdits()));
        else if (vRecords[r].m_bDisplacementSource)
            AddReference(references.m_setDisplacements, pValue->GetEnum(pNode->GetEdits()));
    }
}

// ---------------------------------------------------------------------------------------------
// Default leaves, displacement, collections

void CTreeModel::InitDefaultLeafSetup()
{
    // The two cards meet at y = 0 and are mirrored: the first covers y from -1 to 0 with its wind
    // vector along -y, the second y from 0 to 1 with it along +y.
    BuildLeafCard(m_aDefaultLeafMeshes[0], LumVector3{0.0f, -1.0f, 0.0f}, -1.0f, 0.0f);
    BuildLeafCard(m_aDefaultLeafMeshes[1], LumVector3{0.0f, 1.0f, 0.0f}, 0.0f, 1.0f);
}

// Switches the quad list between the card's single face and empty. The triangle indices are left
// as built in both cases.
void CTreeModel::RebuildDefaultLeafIndices(bool bQuads)
{
    std::vector<uint32_t>& vQuads = m_aDefaultLeafMeshes[0].m_vLods[0].m_vQuadIndices;
    vQuads.clear();
    if (bQuads)
        vQuads = {0, 1, 2, 3};
}

float CTreeModel::EvaluateDisplacement(int32_t nDisplacementId, float u, float v) const
{
    return m_pAssets->EvaluateDisplacement(nDisplacementId, u, v);
}

void CTreeModel::AddCollectionMesh(const CNodeSkin* pSkin, int32_t nMeshId, const LumVector3& origin, int nKind,
                                   const LumMatrix4* pTransform, bool bSpineFilter)
{
    // For kinds 3 and 5, replacement is asked for when the same skin arrives twice in a row. Skin
    // A then A gives false, then true; a following B gives false again. The comparison has to come
    // before the assignment, or it would always succeed for a non-null skin. Other kinds neither
    // replace nor disturb the remembered pointer, while a null skin of kind 3 or 5 clears it.
    bool bReplace = false;
    if (nKind == 3 || nKind == 5)
    {
        bReplace = pSkin != nullptr && pSkin == m_pLastCollectionMesh;
        m_pLastCollectionMesh = pSkin;
    }
    m_pAssets->AddSkinToCollectionMesh(pSkin, nMeshId, origin, nKind, pTransform, bReplace, bSpineFilter);
    // The mesh has been added at once either way; deferring only notes its id as well. Being a
    // set, it holds an id once however many skins went into that mesh.
    if (m_bDeferredCollection)
        m_setDeferredCollectionIds.insert(nMeshId);
}

void CTreeModel::FlushDeferredCollections()
{
    // The forces re-read each deferred collection mesh once they keep mesh copies.
    m_setDeferredCollectionIds.clear();
}

void CTreeModel::GetAssetChoices(AssetChoiceList& vMaterials, AssetChoiceList& vDisplacements,
                                 AssetChoiceList& vMeshes) const
{
    // One buffer serves all three queries, so each list has to be converted before the next query
    // reuses it.
    std::vector<SAssetListEntry> list;
    m_pAssets->GetMaterialList(list);
    vMaterials = ToChoices(list);
    m_pAssets->GetDisplacementList(list);
    vDisplacements = ToChoices(list);
    m_pAssets->GetMeshList(list);
    vMeshes = ToChoices(list);
}

// ---------------------------------------------------------------------------------------------
// References and removal

void CTreeModel::CollectUsedAssets(SAssetReferences& references) const
{
    // Starts from what generators, mesh forces and the node tree refer to directly, then follows
    // material sets to their members and materials to their cutout meshes. The order matters,
    // since each later stage reads the sets filled by the earlier ones.
    for (CGenerator* pGenerator : m_vGenerators)
        CollectAssetReferences(*pGenerator, references);
    for (CForceObject* pForce : m_vForces)
    {
        // Forces of other types are passed over, so an asset id left in their properties does not
        // keep that asset in use.
        if (pForce->GetForceType() == CForceObject::FORCE_MESH)
            CollectAssetReferences(*pForce, references);
    }
    if (m_pRootNode != nullptr)
    {
        // Breadth-first walk over the whole tree, root included. The queue holds plain pointers,
        // so the tree must not change during the walk.
        std::deque<LumDisplayObject*> queue{m_pRootNode};
        while (!queue.empty())
        {
            LumDisplayObject* pObject = queue.front();
            queue.pop_front();
            CollectAssetReferences(*pObject, references);
            for (LumDisplayObject* pChild : pObject->GetChildList())
                queue.push_back(pChild);
        }
    }

    // Members of used sets (the set grows while it is walked: later members are visited too).
    std::set<int32_t>& setMaterials = references.m_setMaterials;
    // Inserting into a std::set leaves iterators valid, which is what allows the set to grow
    // inside its own loop. Ids already present are ignored, so material sets that list each other
    // cannot make it run forever.
    for (auto it = setMaterials.begin(); it != setMaterials.end(); ++it)
    {
        const SMaterialAsset* pMaterial = m_pAssets->GetMaterial(*it);
        // An id may have no material behind it; it stays in the set but leads nowhere.
        if (pMaterial == nullptr || !pMaterial->m_bIsGroup)
            continue;
        for (const SMaterialMember& member : pMaterial->m_vMembers)
            AddReference(setMaterials, member.m_nID);
    }
    // A separate pass after the members are in, so that cutout meshes of materials reached only
    // through a set are kept too.
    for (int32_t nId : setMaterials)
    {
        const SMaterialAsset* pMaterial = m_pAssets->GetMaterial(nId);
        if (pMaterial == nullptr)
            continue;
        // Unlike AddReference, id 0 does not count here: a cutout mesh needs an id of 1 or more.
        if (pMaterial->m_nCutoutMeshID > 0)
            references.m_setMeshes.insert(pMaterial->m_nCutoutMeshID);
        for (int32_t nMesh : pMaterial->m_vSupplementalCutoutMeshIDs)
        {
            if (nMesh >= 1)
                references.m_setMeshes.insert(nMesh);
        }
    }
}

// Returns each user once, in the order found: generators, forces, then what the node walk adds.
// The pointers are not owned by the caller and are valid only as long as the model keeps those
// objects.
std::vector<LumPropertyContainer*> CTreeModel::GetMaterialUserObjects(int32_t nMaterialId) const
{
    // The materials one walk refers to, with the members of the sets among them.
    const auto Uses = [this, nMaterialId](SAssetReferences& references) {
        // Expands sets as CollectUsedAssets does, so an object that uses a material only through a
        // set is still reported as its user. The structure passed in is changed by this.
        std::set<int32_t>& setMaterials = references.m_setMaterials;
        for (auto it = setMaterials.begin(); it != setMaterials.end(); ++it)
        {
            const SMaterialAsset* pMaterial = m_pAssets->GetMaterial(*it);
            if (pMaterial != nullptr && pMaterial->m_bIsGroup)
                for (const SMaterialMember& member : pMaterial->m_vMembers)
                    AddReference(setMaterials, member.m_nID);
        }
        return setMaterials.count(nMaterialId) != 0;
    };
    std::vector<LumPropertyContainer*> vUsers;
    const auto Add = [&vUsers](LumPropertyContainer* pUser) {
        // Objects are compared by address. A generator with hundreds of nodes using the material
        // is therefore listed once.
        if (pUser != nullptr && std::find(vUsers.begin(), vUsers.end(), pUser) == vUsers.end())
            vUsers.push_back(pUser);
    };
    for (CGenerator* pGenerator : m_vGenerators)
    {
        // A fresh structure for each object; a shared one would carry ids over and credit later
        // objects with materials they do not use.
        SAssetReferences references;
        CollectAssetReferences(*pGenerator, references);
        if (Uses(references))
            Add(pGenerator);
    }
    for (CForceObject* pForce : m_vForces)
    {
        SAssetReferences references;
        if (pForce->GetForceType() == CForceObject::FORCE_MESH)
            CollectAssetReferences(*pForce, references);
        // For a force of another type nothing was collected, so this is false.
        if (Uses(references))
            Add(pForce);
    }
    // Nodes with a material of their own count for their generator.
    if (m_pRootNode != nullptr)
    {
        std::deque<LumDisplayObject*> queue{m_pRootNode};
        while (!queue.empty())
        {
            LumDisplayObject* pObject = queue.front();
            queue.pop_front();
            SAssetReferences references;
            CollectAssetReferences(*pObject, references);
            if (Uses(references))
            {
                CNode* pNode = dynamic_cast<CNode*>(pObject);
                CGenerator* pGenerator = pNode != nullptr ? pNode->GetGenerator() : nullptr;
                // An object without a generator is reported itself. The cast gives both branches a
                // common type.
                Add(pGenerator != nullptr ? static_cast<LumPropertyContainer*>(pGenerator) : pObject);
            }
            for (LumDisplayObject* pChild : pObject->GetChildList())
                queue.push_back(pChild);
        }
    }
    return vUsers;
}

// Names are made unique on top of the objects, so two different users with the same name appear as
// one entry.
std::vector<std::string> CTreeModel::GetMaterialUsers(int32_t nMaterialId) const
{
    std::vector<std::string> vNames;
    for (LumPropertyContainer* pUser : GetMaterialUserObjects(nMaterialId))
        if (std::find(vNames.begin(), vNames.end(), pUser->GetName()) == vNames.end())
            vNames.push_back(pUser->GetName());
    return vNames;
}

std::vector<std::string> CTreeModel::RemoveUnusedAssets()
{
    SAssetReferences used;
    CollectUsedAssets(used);

    // Generic over the record type: it needs only an m_nID, which lets one lambda serve all four
    // kinds of asset.
    const auto AnyUnused = [](const auto& vRecords, const std::set<int32_t>& setUsed) {
        for (const auto& record : vRecords)
        {
            if (setUsed.count(record.m_nID) == 0)
                return true;
        }
        return false;
    };
    CAssets& assets = *m_pAssets;
    // Leaving here when everything is in use avoids recording an undo step for a removal that
    // changes nothing.
    if (!AnyUnused(assets.GetMaterials(), used.m_setMaterials) && !AnyUnused(assets.GetMeshes(), used.m_setMeshes) &&
        !AnyUnused(assets.GetDisplacements(), used.m_setDisplacements) && !AnyUnused(assets.GetMasks(), used.m_setMasks))
        return {};
    std::vector<std::string> vRemoved;
    // The names are gathered before the removal, while the records still exist to be read.
    const auto List = [&vRemoved](const char* pszKind, const auto& vRecords, const std::set<int32_t>& setUsed) {
        for (const auto& record : vRecords)
            if (setUsed.count(record.m_nID) == 0)
                vRemoved.push_back(std::string(pszKind) + ": " + record.m_sName);
    };
    // Materials are listed apart from the other kinds because sets get a label of their own.
    for (const SMaterialAsset& material : assets.GetMaterials())
        if (used.m_setMaterials.count(material.m_nID) == 0)
            vRemoved.push_back(std::string(material.m_bIsGroup ? "Material set: " : "Material: ") + material.m_sName);
    List("Mesh", assets.GetMeshes(), used.m_setMeshes);
    List("Displacement", assets.GetDisplacements(), used.m_setDisplacements);
    List("Mask", assets.GetMasks(), used.m_setMasks);
    // The undo step is recorded before the library changes. Without an application instance there
    // is no undo step, but the removal still goes ahead.
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->AddUndoStep(m_pAssets, "remove unused assets", false);
    assets.RemoveUnusedAssets(used.m_setMaterials, used.m_setMeshes, used.m_setDisplacements, used.m_setMasks);
    return vRemoved;
}

// ---------------------------------------------------------------------------------------------
// Choice lists

namespace {

// Does nothing when there is no application instance, so the refresh operations can also run
// without one.
void RequestRefreshAndUpdate()
{
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->RequestPropertyBarRefresh(false, false);
        pApp->RequestUpdate();
    }
}

} // namespace

// The flags govern only generators and the root node; forces get the new list on every call.
// Unlike the other three refreshes, this one requests no compute and does not invalidate the root
// node.
void CTreeModel::RefreshMaterialChoices(bool bToGenerators, bool bToTreeNode)
{
    m_bRenderCachesInvalidate = true;
    AssetChoiceList vMaterials, vDisplacements, vMeshes;
    GetAssetChoices(vMaterials, vDisplacements, vMeshes);
    if (bToGenerators)
    {
        for (CGenerator* pGenerator : m_vGenerators)
            pGenerator->UpdateMaterialProperties(vMaterials);
    }
    if (bToTreeNode && m_pRootNode != nullptr)
        m_pRootNode->RefreshMaterialOptions(vMaterials, true);
    for (CForceObject* pForce : m_vForces)
        pForce->UpdateMaterialChoices(vMaterials);
    RequestRefreshAndUpdate();
}

// The unnamed last parameter has no effect. Forces are updated whatever the flags say, and the
// root node is invalidated before the compute is requested.
void CTreeModel::RefreshMeshChoices(bool bToGenerators, bool bToTreeNode, bool)
{
    m_bRenderCachesInvalidate = true;
    AssetChoiceList vMaterials, vDisplacements, vMeshes;
    GetAssetChoices(vMaterials, vDisplacements, vMeshes);
    if (bToGenerators)
    {
        for (CGenerator* pGenerator : m_vGenerators)
            pGenerator->UpdateMeshProperties(vMeshes);
    }
    if (bToTreeNode && m_pRootNode != nullptr)
        m_pRootNode->RefreshMeshOptions(vMeshes, true);
    for (CForceObject* pForce : m_vForces)
        pForce->UpdateMeshChoices(vMeshes);
    RequestRefreshAndUpdate();
    if (m_pRootNode != nullptr)
        m_pRootNode->Invalidate();
    RequestCompute();
}

// Forces are not given displacement choices, so only generators and the root node are served here.
void CTreeModel::RefreshDisplacementChoices(bool bToGenerators, bool bToTreeNode)
{
    m_bRenderCachesInvalidate = true;
    AssetChoiceList vMaterials, vDisplacements, vMeshes;
    GetAssetChoices(vMaterials, vDisplacements, vMeshes);
    if (bToGenerators)
    {
        for (CGenerator* pGenerator : m_vGenerators)
            pGenerator->UpdateDisplacementProperties(vDisplacements);
    }
    if (bToTreeNode && m_pRootNode != nullptr)
        m_pRootNode->RefreshDisplacementOptions(vDisplacements, true);
    RequestRefreshAndUpdate();
    // Clears the pending mark, as the refresh it stood for has now been carried out.
    m_bDisplacementRefresh = false;
    if (m_pRootNode != nullptr)
        m_pRootNode->Invalidate();
    RequestCompute();
}

// Masks are not part of GetAssetChoices, so their list is fetched here, and only when the
// generators are to receive it. The unnamed second parameter is ignored.
void CTreeModel::RefreshMaskChoices(bool bToGenerators, bool)
{
    m_bRenderCachesInvalidate = true;
    if (bToGenerators)
    {
        std::vector<SAssetListEntry> list;
        m_pAssets->GetMaskList(list);
        const AssetChoiceList vMasks = ToChoices(list);
        for (CGenerator* pGenerator : m_vGenerators)
            pGenerator->UpdateMaskProperties(vMasks);
    }
    // The Tree node hears of it whatever the flag.
    if (m_pRootNode != nullptr)
        m_pRootNode->OnMasksChanged(true);
    RequestRefreshAndUpdate();
    if (m_pRootNode != nullptr)
        m_pRootNode->Invalidate();
    RequestCompute();
}

void CTreeModel::RefreshAssetPanes()
{
    // The asset panes of the main window rebuild from the library at its next idle pass.
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestUpdate();
}
