// Texture files of CTreeGeometry's materials: names beside the mesh, never over a source.
#include <filesystem>
#include <set>

#include "dadedor/tree_geometry/ExportTextures.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "lumcommon_source/LumImageMessages.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
std::string WithoutFolderAndExtension(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// An absolute, lexically normal form for comparing paths ("" for a relative one).
std::string ComparablePath(const std::string& given)
{
    std::error_code error;
    const std::string path = given.empty() || given[0] == '/' ? given : std::filesystem::absolute(given, error).string();
    if (path.empty() || path[0] != '/')
        return std::string();
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::path(path).lexically_normal().string() : canonical.string();
}

// The export name less "_Mat" (its last four characters).
std::string ExportBaseName(const std::string& name)
{
    return name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
}
}  // namespace

std::string CTreeGeometry::GetTextureExtension() const
{
    return GetTextureExtensionOf(m_Settings.m_nTextureSaveFormat);
}

bool CTreeGeometry::WriteMaterialTextures(SMaterialAsset& material, int nSlot, const std::string& folder,
                                          SExportedTexture& record)
{
    if (nSlot < 0 || nSlot >= NUM_MATERIAL_MAPS)
        return false;
    SMaterialMap& map = material.m_aMaps[nSlot];
    const std::string slotSuffix = nSlot > MAP_COLOR ? std::string("_") + GetMaterialMapName(nSlot) : std::string();

    // Variation copies name the base material's textures for every slot but the tinted ones.
    if (!m_Settings.m_bTextureUnwrapUVs && m_Settings.m_bTextureVariations && material.m_fVariationAmount != 0.0f &&
        nSlot != MAP_COLOR && nSlot != MAP_SUBSURFACE_COLOR)
    {
        int nCopy = 0;
        for (int k = 1; k <= 3 && nCopy == 0; ++k)
            if (material.m_afVariations[3 * (k - 1)] >= 0.0f)
                nCopy = k;
        if (nCopy != 0)
        {
            // The base record's own name when it is there (names made distinct keep their
            // number); otherwise the copy's name less its "_vN".
            std::string base;
            const auto baseRecord = m_mapMaterials.find(material.m_nID - 1000 * nCopy);
            if (baseRecord != m_mapMaterials.end() && baseRecord->second.m_bIsGroup)
            {
                base = ExportBaseName(baseRecord->second.m_sName);
            }
            else
            {
                base = ExportBaseName(material.m_sName);
                const size_t cut = base.rfind('_');
                if (cut != std::string::npos)
                    base = base.substr(0, cut);
            }
            map.m_sTexFilename = base + slotSuffix;
            return true;
        }
    }

    const bool bBaked = m_Settings.m_bTextureUnwrapUVs && IsBakedMaterial(material, map.m_sTexFilename);
    SMapImage image;
    LumClearImageLibraryMessage();
    if (!m_Settings.m_bTextureSkipWriting && !BuildMapImage(m_Settings, material, nSlot, bBaked, image))
    {
        const std::string cause = LumLastImageLibraryMessage();
        LumSysApp::PrintMessage("<warning>The texture [%s] of material [%s] could not be read%s%s; the export names "
                                "it but writes no file for it.\n",
                                map.m_sTexFilename.c_str(), material.m_sName.c_str(), cause.empty() ? "" : ": ",
                                cause.c_str());
        return false;
    }

    // A baked colour atlas takes, under the texels its baked opacity leaves uncovered (between
    // the groups, around the cut-outs), the colour of the nearest covered texel.
    if (bBaked && nSlot == MAP_COLOR && !m_Settings.m_bTextureSkipWriting)
    {
        SExportSettings plain = m_Settings;
        plain.m_bTextureFlipOpacity = false;
        SMaterialAsset tile = material;
        std::string& opacity = tile.m_aMaps[MAP_OPACITY].m_sTexFilename;
        // A UDIM tile's opacity is the tile of the same number ("name.1001.tif").
        const size_t udim = opacity.find("<UDIM>");
        const size_t last = map.m_sTexFilename.rfind('.');
        const size_t before = last == std::string::npos || last == 0 ? std::string::npos
                                                                      : map.m_sTexFilename.rfind('.', last - 1);
        if (udim != std::string::npos && before != std::string::npos)
            opacity.replace(udim, 6, map.m_sTexFilename.substr(before + 1, last - before - 1));
        SMapImage coverage;
        if (IsBakedMaterial(material, opacity) && BuildMapImage(plain, tile, MAP_OPACITY, true, coverage))
            FillUncoveredColour(image, coverage);
    }

    std::string base = m_Settings.m_bTextureUnwrapUVs ? WithoutFolderAndExtension(map.m_sTexFilename)
                                                      : ExportBaseName(material.m_sName) + slotSuffix;
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\')
        prefix += '/';
    const std::string extension = GetTextureExtension();

    // Never write over a source texture of this export (it may be read later, or be the user's
    // only copy): such a name gets a number.
    std::set<std::string> sources;
    for (const auto& entry : m_mapMaterials)
        for (const SMaterialMap& slot : entry.second.m_aMaps)
            if (!slot.m_sTexFilename.empty())
            {
                const std::string comparable = ComparablePath(slot.m_sTexFilename);
                if (!comparable.empty())
                    sources.insert(comparable);
            }
    std::string name = base;
    for (int n = 2; sources.count(ComparablePath(prefix + name + extension)) != 0;
         ++n)
        name = base + "_" + std::to_string(n);
    map.m_sTexFilename = name;
    if (m_Settings.m_bTextureSkipWriting)
        return true;
    record.m_nMaterialId = material.m_nID;
    return SaveTextureImage(prefix + name + extension, map.m_nTexSource != 0, image, IsColourMapSlot(nSlot), record,
                            m_pSaveGroup, nSlot == MAP_OPACITY);
}
