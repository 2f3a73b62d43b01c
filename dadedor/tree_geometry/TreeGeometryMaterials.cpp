// Export materials of CTreeGeometry: collecting the library's materials with their variation
// copies, export names, and the material file (.vxmat) with the textures it names.
#include <filesystem>
#include <set>

#include "dadedor/assets/Assets.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/tree_geometry/ExportTextures.h"
#include "dadedor/tree_geometry/MaterialVariations.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumXMLStreamWriter.h"

namespace
{
// Built on the first call and kept until the program ends, so the pointers the callers take to it
// stay valid.
const SMaterialAsset& DefaultMaterial()
{
    static const SMaterialAsset s_Default = [] {
        SMaterialAsset material;
        material.MakeDefaultMaterial();
        return material;
    }();
    return s_Default;
}

// The variation value (binormal w) of the vertex named by the index at position uiAt of the
// list; false when the list or the vertex does not hold it.
bool VariationValue(const CNodeSkin* pMesh, int32_t nAt, bool bQuads, float& fValue)
{
    // The sign test comes before the cast below, because nAt is compared as unsigned from there
    // on.
    if (pMesh == nullptr || nAt < 0)
        return false;
    const uint32_t* pList = bQuads ? pMesh->m_pQuadIndices : pMesh->m_pIndices;
    const uint32_t uiCount = bQuads ? pMesh->m_uiNumQuadIndices : pMesh->m_uiNumIndices;
    if (pList == nullptr || static_cast<uint32_t>(nAt) >= uiCount)
        return false;
    const uint32_t uiVertex = pList[nAt];
    // A packed mesh may have no vertex array and can still be read by GetVertexWord, so a null
    // array only fails when the mesh is not packed.
    if ((pMesh->m_pVertices == nullptr && !pMesh->IsPacked()) || uiVertex >= pMesh->GetVertexCountAnyForm())
        return false;
    fValue = pMesh->GetVertexWord(uiVertex, 11);  // m_fBinormalW
    return true;
}

// Export name of a library name: ASCII letters and digits kept, every other character "_"
// except after an "_", then "_Mat".
std::string SanitiseMaterialName(const std::string& name)
{
    // "Oak  bark-2" becomes "Oak_bark_2_Mat". A run of non-ASCII bytes shrinks to one "_", an
    // empty name gives "_Mat", and "Bark!" gives "Bark__Mat" because the suffix is added without
    // looking at the last character.
    std::string out;
    for (const char c : name)
    {
        const bool bKeep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (bKeep)
            out += c;
        else if (out.empty() || out.back() != '_')
            out += '_';
    }
    return out + "_Mat";
}

std::string FolderOf(const std::string& path)
{
    // The trailing separator is kept, so a file name can be appended directly. A path without a
    // separator gives an empty folder.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StemOf(const std::string& path)
{
    // The folder goes first, so a dot in a folder name is never taken for the extension. Only the
    // last dot cuts: "maps/bark.color.png" gives "bark.color".
    const std::string name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}
}  // namespace

// The three variation copies of the record at id (id + 1000 "_v2" ... id + 3000 "_v4"), each
// keeping only its own colour triple; then the base record's triples are cleared.
void MakeVariationCopies(std::map<int32_t, SMaterialAsset>& materials, int32_t nId)
{
    // The record must already be in the map, since operator[] would otherwise create an empty one.
    // The reference survives the insertions below because std::map does not move its entries.
    SMaterialAsset& base = materials[nId];
    for (int k = 1; k <= kMaterialVariationCopies; ++k)
    {
        SMaterialAsset copy = base;
        copy.m_sName += "_v" + std::to_string(k + 1);
        // For id 7 the copies get ids 1007, 2007 and 3007. A record already filed under one of
        // these ids is overwritten.
        copy.m_nID = nId + 1000 * k;
        // Copy k keeps floats 3(k-1) to 3(k-1)+2. For k = 2 those are 3 to 5, and the triples at 0
        // and 6 become -1.
        for (int t = 1; t <= kMaterialVariationCopies; ++t)
            if (t != k)
                for (int c = 0; c < 3; ++c)
                    copy.m_afVariations[3 * (t - 1) + c] = -1.0f;
        materials[copy.m_nID] = std::move(copy);
    }
    // This has to follow the loop, because each copy takes its triple from the base record.
    for (float& f : materials[nId].m_afVariations)
        f = -1.0f;
}

// Gives every chunk part a record in m_mapMaterials, then moves the chunk's own ids to the
// variation copy its vertices ask for. Run it once per set of chunks: the copies keep a positive
// variation amount, so a second run would add the offset to ids that were already moved.
void CTreeGeometry::CollectMaterials(const std::map<int32_t, SMaterialAsset>* pReplacement)
{
    CAssets* pLibrary = m_pTreeModel != nullptr ? &m_pTreeModel->GetAssets() : nullptr;
    const bool bVariations = m_Settings.m_bTextureVariations;
    for (SGeometryChunk& chunk : m_vecChunks)
    {
        for (int nPart = 0; nPart < 2; ++nPart)
        {
            if (nPart == 1 && chunk.m_pSeamMesh == nullptr)
                break;
            // A reference, so the offset added at the end of the loop body changes the chunk
            // itself.
            int32_t& nId = nPart == 0 ? chunk.m_nMaterialId : chunk.m_nSeamMaterialId;
            if (m_mapMaterials.find(nId) == m_mapMaterials.end())
            {
                // The sources are tried in order: the replacement map, the library, then a default
                // material. An unknown id therefore still gets a record.
                const SMaterialAsset* pSource = nullptr;
                if (pReplacement != nullptr)
                {
                    const auto it = pReplacement->find(nId);
                    if (it != pReplacement->end())
                        pSource = &it->second;
                }
                if (pSource == nullptr && pLibrary != nullptr)
                    pSource = pLibrary->GetMaterial(nId);
                if (pSource == nullptr)
                    pSource = pLibrary != nullptr ? &pLibrary->GetDefaultMaterial() : &DefaultMaterial();
                SMaterialAsset& copy = m_mapMaterials[nId];
                copy = *pSource;
                // The copies are made as soon as the base record is, so the ids formed below have
                // records to refer to.
                if (bVariations && copy.m_fVariationAmount > 0.0f)
                    MakeVariationCopies(m_mapMaterials, nId);
            }
            if (!bVariations)
                continue;
            // The main material decides for the seam too. By the time the seam is handled the main
            // id may already name a copy, which works because copies keep the variation amount.
            const auto main = m_mapMaterials.find(chunk.m_nMaterialId);
            if (main == m_mapMaterials.end() || !(main->second.m_fVariationAmount > 0.0f))
                continue;
            float fValue = 0.0f;
            bool bFound = false;
            if (nPart == 0)
            {
                // One vertex speaks for the whole chunk: the first corner of its triangles or,
                // failing that, of its quads. A seam mesh is read from index 0 instead.
                bFound = VariationValue(chunk.m_pMesh, chunk.m_nTriangleStart, false, fValue);
                if (!bFound)
                    bFound = VariationValue(chunk.m_pMesh, chunk.m_nQuadStart, true, fValue);
            }
            else
            {
                bFound = VariationValue(chunk.m_pSeamMesh, 0, false, fValue) ||
                         VariationValue(chunk.m_pSeamMesh, 0, true, fValue);
            }
            if (!bFound)
                continue;
            // Values outside [0, 1) would name a copy that does not exist.
            int nCopy = static_cast<int>(4.0f * fValue);
            // With id 7, a value of 0.6 gives copy 2 and id 2007, while 0.1 gives copy 0 and
            // leaves the id alone. A value of 1.0 gives 4 and is held at 3.
            nCopy = nCopy < 0 ? 0 : (nCopy > kMaterialVariationCopies ? kMaterialVariationCopies : nCopy);
            nId += nCopy * 1000;
        }
    }
    BuildMaterialNames();
}

// m_bIsGroup serves here as the mark of a record that already has its export name, so repeated
// calls do not turn "Bark_Mat" into "Bark_Mat_Mat". The name map points into m_mapMaterials and
// must be rebuilt whenever that map is cleared.
void CTreeGeometry::BuildMaterialNames()
{
    m_mapMaterialNames.clear();
    // Names given earlier stay; new names never take one already given, so two materials whose
    // names reduce to the same text get distinct names ("a_b_Mat", "a_b_2_Mat").
    for (auto& entry : m_mapMaterials)
        if (entry.second.m_bIsGroup)
            m_mapMaterialNames[entry.second.m_sName] = &entry.second;
    // Records come in ascending id order, so among new materials with the same reduced name the
    // lowest id keeps the plain one.
    for (auto& entry : m_mapMaterials)
    {
        SMaterialAsset& material = entry.second;
        if (material.m_bIsGroup)
            continue;
        std::string name = SanitiseMaterialName(material.m_sName);
        // Drops the four characters of "_Mat" so that the number goes before the suffix.
        const std::string stem = name.substr(0, name.size() - 4);
        for (int n = 2; m_mapMaterialNames.count(name) != 0; ++n)
            name = stem + "_" + std::to_string(n) + "_Mat";
        material.m_sName = name;
        material.m_bIsGroup = true;
        m_mapMaterialNames[name] = &material;
    }
}

// Writes into the caller's open document when pWriter is given, otherwise into a file of its own.
// The map records are changed on the way: texture names become export names and textured colours
// become 1. A later call without bCollectAll starts from those changed records.
bool CTreeGeometry::WriteMaterialFile(const std::string& materialPath, const std::string& meshPath,
                                      LumXMLStreamWriter* pWriter, bool bCollectAll)
{
    if (bCollectAll)
    {
        // Leaves the pointers in m_mapMaterialNames dangling until BuildMaterialNames runs below.
        m_mapMaterials.clear();
        std::vector<const SMaterialAsset*> sources;
        if (m_pTreeModel != nullptr)
        {
            for (const SMaterialAsset& material : m_pTreeModel->GetAssets().GetMaterials())
                sources.push_back(&material);
            sources.push_back(&m_pTreeModel->GetAssets().GetDefaultMaterial());
        }
        else
        {
            sources.push_back(&DefaultMaterial());
        }
        for (const SMaterialAsset* pSource : sources)
        {
            // A record copied with this flag set would be taken by BuildMaterialNames as already
            // named.
            if (pSource->m_bIsGroup)
                continue;
            m_mapMaterials[pSource->m_nID] = *pSource;
            if (pSource->m_fVariationAmount > 0.0f)
                MakeVariationCopies(m_mapMaterials, pSource->m_nID);
        }
        BuildMaterialNames();
    }

    LumXMLStreamWriter ownWriter;
    const bool bOwnWriter = pWriter == nullptr;
    bool bResult = true;
    if (bOwnWriter)
    {
        pWriter = &ownWriter;
        ownWriter.JoinGroup(m_pSaveGroup);
        // Without a file the writer ignores every write, so the textures are still produced.
        bResult = ownWriter.Open(materialPath, "Generated using Sylvaform tools", false);
    }

    pWriter->BeginElement("Materials");
    pWriter->WriteAttributeInt("Count", static_cast<int>(m_mapMaterials.size()));
    if (bOwnWriter)
        pWriter->WriteAttributeString("Mesh", FileNameOf(meshPath));
    pWriter->WriteAttributeInt("FlipOpacity", m_Settings.m_bTextureFlipOpacity ? 1 : 0);

    const std::string folder = FolderOf(meshPath);
    // Shared by all materials, so a baked texture used by several of them is produced once.
    std::set<std::string> written;
    const bool bUnwrapped = m_Settings.m_bTextureUnwrapUVs;
    for (auto& entry : m_mapMaterialNames)
    {
        SMaterialAsset& material = *entry.second;
        pWriter->BeginElement("Material");
        pWriter->WriteAttributeInt("ID", material.m_nID > 0 ? material.m_nID : 0);
        pWriter->WriteAttributeString("Name", material.m_sName);
        pWriter->WriteAttributeInt("TwoSided", material.m_bTwoSided ? 1 : 0);
        pWriter->WriteAttributeString("UserData", material.m_sUserData);
        pWriter->WriteAttributeInt("VertexOpacity", m_Settings.m_bIncludeBranchSeamBlending ? 1 : 0);
        // Decided before the slot loop, which replaces the file name tested here.
        const bool bBaked = bUnwrapped && IsBakedMaterial(material, material.m_aMaps[MAP_COLOR].m_sTexFilename);
        for (int nSlot = 0; nSlot < NUM_MATERIAL_MAPS; ++nSlot)
        {
            SMaterialMap& map = material.m_aMaps[nSlot];
            const bool bFile = !map.m_sTexFilename.empty();
            const bool bEnabled = map.Has(MAP_TEX_ENABLED);
            bool bElement = true;
            bool bWrite = bEnabled && bFile;
            if (bBaked)
            {
                // A repeated baked texture only loses its production; its Map element is still
                // written with the file name.
                bWrite = bWrite && written.insert(map.m_sTexFilename).second;
            }
            else
            {
                switch (nSlot)
                {
                case MAP_SUBSURFACE_COLOR:
                case MAP_SUBSURFACE_AMOUNT:
                    // Colour and amount are written or left out together, by the amount's value
                    // alone.
                    bElement = !(material.m_aMaps[MAP_SUBSURFACE_AMOUNT].m_fColorX < 0.00001f);
                    break;
                case MAP_OPACITY:
                case MAP_NORMAL: bElement = bFile && bEnabled; break;
                // Without a texture, a metallic value near 0 is left out here and an occlusion
                // value near 1 in the next case; a metallic of 0.3 is still written as a constant.
                case MAP_METALLIC: bElement = (bFile && bEnabled) || !(map.m_fColorX < 0.00001f); break;
                case MAP_AO: bElement = (bFile && bEnabled) || !(map.m_fColorX > 0.999f); break;
                default: break;
                }
            }
            if (!bElement)
                continue;
            SExportedTexture record;
            record.m_nMaterialId = material.m_nID;
            bool bProduced = false;
            if (bWrite && bBaked && map.m_sTexFilename.find("<UDIM>") != std::string::npos)
            {
                // UDIM tiles one by one, up to the first tile that was not rendered.
                const std::string udim = map.m_sTexFilename;
                for (int nTile = 1001; nTile <= 1000 + 99999; ++nTile)
                {
                    const std::string tile = GetBakedTextureName(nSlot, nTile);
                    if (tile.empty() || !std::filesystem::exists(tile))
                        break;
                    // The material carries the tile's name only during the call. The pattern is
                    // put back after the loop, so the element names the whole tile set.
                    map.m_sTexFilename = tile;
                    SExportedTexture tileRecord;
                    tileRecord.m_nMaterialId = material.m_nID;
                    if (!WriteMaterialTextures(material, nSlot, folder, tileRecord))
                        break;
                    // The slot adds one record however many tiles it has, that of the last tile
                    // produced.
                    record = tileRecord;
                    bProduced = !m_Settings.m_bTextureSkipWriting;
                }
                map.m_sTexFilename = udim;
            }
            else
            {
                // The skip setting is tested last, so WriteMaterialTextures still runs when
                // writing is skipped; the texture is just not listed as exported.
                bProduced = bWrite && WriteMaterialTextures(material, nSlot, folder, record) &&
                            !m_Settings.m_bTextureSkipWriting;
            }

            pWriter->BeginElement("Map");
            pWriter->WriteAttributeString("Name", GetMaterialMapName(nSlot));
            if (map.Has(MAP_TEX_ENABLED) && !map.m_sTexFilename.empty())
            {
                map.m_fColorX = map.m_fColorY = map.m_fColorZ = 1.0f;
                map.m_sTexFilename = StemOf(map.m_sTexFilename) + GetTextureExtension();
                pWriter->WriteAttributeString("File", map.m_sTexFilename);
            }
            else
            {
                // The record is cleared as well, so it agrees with the constant written to the
                // file.
                map.Set(MAP_TEX_ENABLED, false);
                map.m_sTexFilename.clear();
                if (map.m_nTexSource != 0)
                {
                    pWriter->WriteAttributeFloat("Value", map.m_fColorX);
                }
                else
                {
                    pWriter->WriteAttributeFloat("ColorR", map.m_fColorX);
                    pWriter->WriteAttributeFloat("ColorG", map.m_fColorY);
                    pWriter->WriteAttributeFloat("ColorB", map.m_fColorZ);
                }
            }
            pWriter->EndElement();
            if (bProduced)
                m_vecExportedTextures.push_back(record);
        }
        pWriter->EndElement();
        CExportManager::GetInstance()->StepProgress();
    }
    pWriter->EndElement();
    // CloseAll stands first so that it runs even after a failed Open. A caller's writer is left
    // open for the caller to close.
    if (bOwnWriter)
        bResult = ownWriter.CloseAll() && bResult;
    return bResult;
}
