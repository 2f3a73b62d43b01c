// Texture baking without GL: bake-group keys and registration, the whole-unit shifts, angles,
// boxes and sizes of the groups, the atlas layout call, the private folder of the baked files
// and the materials pointed at them. The rendering itself is the installed CTextureBaker's.
#include <FreeImage.h>

#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include <QtCore/QDir>

#include "dadedor/assets/Assets.h"
#include "dadedor/exporters/ExportManager.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/tree_geometry/AtlasLayout.h"
#include "dadedor/tree_geometry/ExportTextures.h"
#include "dadedor/tree_geometry/TextureBaker.h"
#include "dadedor/tree_geometry/TextureBaking.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumQuestion.h"
#include "lumcommon_source/LumSaveFile.h"

namespace
{
// Not owned here. It stays null until CTextureBaker::Install is called, and BakeTextures then
// reports an error at the moment it wants to render.
CTextureBaker* s_pBaker = nullptr;

constexpr float kPi = 3.14159265358979323846f;
constexpr int kUdimQuestionGroups = 9999;

// A number per tree model that stays the same while the program runs (the order models are
// first seen), spread so that model and mesh asset ids do not meet.
int32_t ModelSplitNumber(const CTreeModel* pModel)
{
    // The map's size before the insert is the number of a new model, so the first gets 0, the
    // second 1 and so on; a model already in the map keeps its number because emplace leaves
    // existing entries alone.
    static std::map<const CTreeModel*, int32_t> s_mapNumbers;
    if (pModel == nullptr)
        return 0;
    const auto inserted = s_mapNumbers.emplace(pModel, static_cast<int32_t>(s_mapNumbers.size()));
    // Shifted as unsigned so that a large number wraps instead of overflowing a signed int. The
    // third model gets 2 << 20 = 2097152, which leaves the low 20 bits for the mesh asset id added
    // in GetUnwrapSettings.
    return static_cast<int32_t>(static_cast<uint32_t>(inserted.first->second) << 20);
}

uint64_t Address(const void* p)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

std::string FileStem(const std::string& path)
{
    // Only the last extension goes: "out/oak.v2.fbx" gives "oak.v2". A name whose only dot is its
    // first character is kept whole.
    std::string name = std::filesystem::path(path).filename().string();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string WithoutExtension(const std::string& path)
{
    // A dot before the last slash belongs to a folder, so "/a.b/oak" comes back unchanged while
    // "/a.b/oak.png" becomes "/a.b/oak".
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.rfind('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

// The texture-coordinate point of a mesh index in a chunk (before rotation).
LumVector2 BakePoint(const CNodeSkin& mesh, uint32_t uiIndex, const SGeometryChunk& chunk, bool bUnwrapped)
{
    // The index is not checked here; callers get it from ForEachTriangleIndex, which passes only
    // indices below the vertex count. For an unwrapped group the side record's first surface
    // coordinate is taken off u; a mesh without side records uses its u as it is.
    const CSkinVertex& v = mesh.m_pVertices[uiIndex];
    const float s = bUnwrapped && mesh.m_pSideRecords != nullptr ? mesh.m_pSideRecords[uiIndex].m_afSurfaceCoords[0]
                                                                  : 0.0f;
    return {v.m_afTexCoords[0] - s + chunk.m_vecUvOffset.x, v.m_afTexCoords[1] + chunk.m_vecUvOffset.y};
}

LumVector2 Rotate(LumVector2 p, float a)
{
    // Counter-clockwise for a positive angle in radians: (1, 0) turned by 90 degrees becomes (0,
    // 1).
    const float c = std::cos(a), s = std::sin(a);
    return {p.x * c - p.y * s, p.y * c + p.x * s};
}

// Calls f(index) for the three indices of every whole triangle of the chunk whose indices
// name vertices of its mesh.
template <class F>
void ForEachTriangleIndex(const SGeometryChunk& chunk, F f)
{
    const CNodeSkin* pMesh = chunk.m_pMesh;
    if (pMesh == nullptr || pMesh->m_pIndices == nullptr || pMesh->m_pVertices == nullptr)
        return;
    // 64 bits keep i + 3 from overflowing and let the signed chunk end be compared with the
    // unsigned index count. With start 3 and end 10 the loop visits 3 and 6 and leaves index 9,
    // which is no whole triangle. A range of -1 to -1 visits nothing.
    const int64_t nEnd = std::min<int64_t>(chunk.m_nTriangleEnd, pMesh->m_uiNumIndices);
    for (int64_t i = std::max<int32_t>(0, chunk.m_nTriangleStart); i + 3 <= nEnd; i += 3)
    {
        const uint32_t* p = pMesh->m_pIndices + i;
        // One bad index drops the whole triangle, so f is called in complete threes.
        // MeasureBakeGroups relies on that when it collects corners for the area.
        if (p[0] >= pMesh->m_uiNumVertices || p[1] >= pMesh->m_uiNumVertices || p[2] >= pMesh->m_uiNumVertices)
            continue;
        f(p[0]);
        f(p[1]);
        f(p[2]);
    }
}

bool HasTriangles(const SGeometryChunk& chunk)
{
    // Looks only at the mesh pointer and the range. The triangles may still all be skipped for bad
    // indices, so callers must also be ready for an empty box.
    return chunk.m_pMesh != nullptr && chunk.m_nTriangleEnd > chunk.m_nTriangleStart;
}

float SideOf(float f)
{
    // Negative sizes count by magnitude, and zero, infinity or NaN become 0.01, so the result can
    // always be used as a positive factor.
    f = std::fabs(f);
    return std::isfinite(f) && f > 0.0f ? f : 0.01f;
}

struct SBox
{
    // The box starts inside out, so the first point added sets all four bounds and a box without
    // points is recognised by IsEmpty.
    float m_fMinU = FLT_MAX, m_fMinV = FLT_MAX, m_fMaxU = -FLT_MAX, m_fMaxV = -FLT_MAX;
    void Add(LumVector2 p)
    {
        // The old bound is the first argument on purpose: a comparison with NaN is false, so a NaN
        // coordinate leaves the bound as it was.
        m_fMinU = std::min(m_fMinU, p.x);
        m_fMinV = std::min(m_fMinV, p.y);
        m_fMaxU = std::max(m_fMaxU, p.x);
        m_fMaxV = std::max(m_fMaxV, p.y);
    }
    bool IsEmpty() const { return !(m_fMinU <= m_fMaxU && m_fMinV <= m_fMaxV); }
};
}  // namespace

CTextureBaker* CTextureBaker::Get()
{
    return s_pBaker;
}

void CTextureBaker::Install(CTextureBaker* pBaker)
{
    // Only the pointer is replaced; the former baker is not deleted, so its lifetime stays with
    // whoever made it. Null removes the baker.
    s_pBaker = pBaker;
}

namespace {
BakeNodeTextureImageFn s_pfnBakeNodeTextureImage = nullptr;
}  // namespace

void SetBakeNodeTextureImage(BakeNodeTextureImageFn fn)
{
    s_pfnBakeNodeTextureImage = fn;
}

BakeNodeTextureImageFn GetBakeNodeTextureImage()
{
    return s_pfnBakeNodeTextureImage;
}

// ---- single steps ----

float WholeUnitShift(float fMin, float fMax)
{
    // The result is the whole number to add to a coordinate range so that it lies as well as it
    // can in 0 to 1. Without finite bounds nothing is moved.
    if (!std::isfinite(fMin) || !std::isfinite(fMax))
        return 0.0f;
    double dMin = fMin, dMax = fMax, dShift = 0.0;
    if (dMax > 1.0)
    {
        // Brings the upper end down to 1 or less: 2.3 to 2.9 moves by -2 to 0.3 to 0.9 and is
        // done.
        const double k = std::ceil(dMax - 1.0);
        dMin -= k;
        dMax -= k;
        dShift -= k;
    }
    if (dMin < 0.0)
    {
        // Then the lower end is lifted to 0 or more, which wins over the first step when the range
        // is wider than one unit: 0 to 3 goes to -2 to 1 and back to 0 to 3.
        const double k = std::ceil(-dMin);
        dMin += k;
        dMax += k;
        dShift += k;
    }
    // Compares what sticks out above 1 with what would stick out below 0 one unit lower, and takes
    // the smaller. For -0.2 to 0.5 the range now stands at 0.8 to 1.5; 0.5 is more than 0.2, so it
    // goes back down and the total shift is 0. The range 0 to 3 ends at -1 to 2.
    if (dMax - 1.0 > 1.0 - dMin)
        dShift -= 1.0;
    else if (dMax < -dMin)
        dShift += 1.0;
    return static_cast<float>(dShift);
}

float ChooseBakeAngle(const std::vector<LumVector2>& vecPoints)
{
    if (vecPoints.empty())
        return 0.0f;
    // Tries every whole degree from -50 to 49 and keeps the one with the smallest bounding box.
    // The comparison is strict, so the lowest of equally good angles wins, and if no area is
    // usable the angle stays 0.
    float fBestArea = FLT_MAX, fBestAngle = 0.0f;
    bool bWider = false;
    for (int nDegree = -50; nDegree < 50; ++nDegree)
    {
        const float a = static_cast<float>(nDegree) * kPi / 180.0f;
        SBox box;
        for (const LumVector2& p : vecPoints)
            box.Add(Rotate(p, a));
        const float w = box.m_fMaxU - box.m_fMinU, h = box.m_fMaxV - box.m_fMinV;
        const float fArea = w * h;
        if (fArea < fBestArea)
        {
            fBestArea = fArea;
            fBestAngle = a;
            bWider = w > h;
        }
    }
    // A box that came out wider than high is turned another quarter, so the result stands upright:
    // a level strip of 4 by 1 is best at 0 degrees and returns -90.
    return bWider ? fBestAngle - kPi / 2.0f : fBestAngle;
}

void BakeMaterialSides(const SMaterialAsset& material, float& fWidth, float& fHeight)
{
    fWidth = SideOf(material.m_afTextureSizes[0][0]);
    fHeight = SideOf(material.m_afTextureSizes[0][1]);
}

void SizeBakeGroup(SBakeGroup& group, const SMaterialAsset* pMaterial, const SBakeSizing& sizing)
{
    // m_fQ is the longest box side of all groups, so this needs MeasureBakeGroups to have finished
    // for every group, not just this one.
    const float Q2 = sizing.m_fQ * sizing.m_fQ;
    const float w0 = (group.m_fMaxU - group.m_fMinU) / Q2;
    const float h0 = (group.m_fMaxV - group.m_fMinV) / Q2;
    float sx = 0.01f, sy = 0.01f;
    if (pMaterial != nullptr)
        BakeMaterialSides(*pMaterial, sx, sy);
    const float a = group.m_fAngle, c = std::cos(a), s = std::sin(a);
    // The box extents are turned by the group's angle, scaled by the material's sides along the
    // texture's own axes, and turned back on the next line. At angle 0 this is just w0 * sx and h0
    // * sy; at -90 degrees it gives w0 * sy and h0 * sx, since the box then lies across the
    // texture.
    const float w1 = (c * w0 - s * h0) * sx, h1 = (c * h0 + s * w0) * sy;
    const float w2 = c * w1 + s * h1, h2 = -s * w1 + c * h1;
    float n = std::max(w2, h2);
    // Written as a negation so that NaN also falls back to 1 and the divisions below stay defined.
    if (!(n > 0.0f) || !std::isfinite(n))
        n = 1.0f;
    const float fShare = group.m_fArea / sizing.m_fP;
    const float aw = w2 / n * fShare, ah = h2 / n * fShare;
    const float f = sizing.m_fFavor;
    // Favor 1 keeps the size by texture coordinates, favor 0 takes the size by surface area. Take
    // angle 0, material sides 1, a box of 2 by 1, Q = 2 and the largest area: w2 and h2 are 0.5
    // and 0.25, aw and ah are 1 and 0.5, so favor 0.5 gives 0.75 by 0.375.
    float w = (w2 - aw) * f + aw, h = (h2 - ah) * f + ah;
    const float fScale = group.m_fScale * (pMaterial != nullptr ? pMaterial->m_fUnwrapScale : 1.0f);
    w *= fScale;
    h *= fScale;
    const float t = static_cast<float>(sizing.m_nTextureSize);
    if (sizing.m_bAtlas)
    {
        // In an atlas the groups keep their sizes relative to each other, so all are multiplied by
        // the same factor.
        w *= t / sizing.m_fM;
        h *= t / sizing.m_fM;
    }
    else
    {
        // A tile of its own needs no common scale: the longer side is stretched to the texture
        // size whatever the group's size was. A longer side that is zero or not finite gives 0
        // here and the 16 pixel minimum below.
        const float fLonger = std::max(w, h);
        const float k = fLonger > 0.0f && std::isfinite(fLonger) ? t / fLonger : 0.0f;
        w *= k;
        h *= k;
        const auto Tile = [](float x) {
            const int n16 = std::isfinite(x) && x > 16.0f ? std::min(static_cast<int>(x), 1 << 20) : 16;
            // Rounds up to a multiple of 16. With a texture size of 1024 and sides of 3 to 1 the
            // shorter side is 341 and becomes 352.
            return static_cast<float>((n16 + 15) / 16 * 16);
        };
        w = Tile(w);
        h = Tile(h);
    }
    group.m_fWidth = w;
    group.m_fHeight = h;
}

void SingleGroupBuffer(const SBakeGroup& group, int nTextureSize, bool bGameExport, int& nWidth, int& nHeight)
{
    // A missing or unusable size counts as 1, which keeps the division below from meeting zero.
    const float w = std::isfinite(group.m_fWidth) && group.m_fWidth > 0.0f ? group.m_fWidth : 1.0f;
    const float h = std::isfinite(group.m_fHeight) && group.m_fHeight > 0.0f ? group.m_fHeight : 1.0f;
    // The longer side is t exactly; the other truncated.
    const double k = static_cast<double>(nTextureSize) / std::max(w, h);
    nWidth = w >= h ? nTextureSize : std::max(1, static_cast<int>(static_cast<double>(w) * k));
    nHeight = h > w ? nTextureSize : std::max(1, static_cast<int>(static_cast<double>(h) * k));
    // Rounds up, never down: 300 by 100 at 1024 is first 1024 by 341 and here 1024 by 512. A side
    // that is a power of two already stays, and the bound at 1 << 30 keeps the shift from
    // overflowing.
    if (bGameExport)
    {
        const auto PowerOfTwo = [](int n) {
            int p = 1;
            while (p < n && p < (1 << 30))
                p <<= 1;
            return p;
        };
        nWidth = PowerOfTwo(nWidth);
        nHeight = PowerOfTwo(nHeight);
    }
}

// ---- the geometry ----

SUnwrapKey CTreeGeometry::GetUnwrapSettings(SGeometryChunk& chunk, bool bRegister, bool bIgnoreDialog)
{
    // Chunks whose keys are equal share one bake group and so one place in the texture. Every
    // field left at its default therefore merges chunks, and every field filled in below separates
    // them.
    SUnwrapKey key;
    key.m_nMaterialID = chunk.m_nMaterialId;
    float fScale = 1.0f;
    bool bUnwrapped = false;
    // Ids above 999 are variants of a base material: 2005 is looked up as 5. The key keeps the
    // full id, so variants still get groups of their own.
    const int32_t nBaseId = chunk.m_nMaterialId > 999 ? chunk.m_nMaterialId % 1000 : chunk.m_nMaterialId;
    int32_t m = nBaseId;
    const SMaterialAsset* pLibrary = nullptr;
    if (m > 0)
    {
        // From here m is the material's position in the asset list, which serves as row number in
        // the unwrap options. An id that is not in the list uses row 0.
        m = 0;
        if (m_pTreeModel != nullptr && m_pTreeModel->m_pAssets != nullptr)
        {
            pLibrary = m_pTreeModel->m_pAssets->GetMaterial(nBaseId);
            const std::vector<SMaterialAsset>& materials = m_pTreeModel->m_pAssets->GetMaterials();
            for (size_t i = 0; i < materials.size(); ++i)
                if (materials[i].m_nID == nBaseId)
                    m = static_cast<int32_t>(i);
        }
    }
    // Without the dialog's choices the groups are separated by material id and split key alone,
    // and the scale stays 1.
    if (!bIgnoreDialog)
    {
        const SUnwrapOptions& o = m_UnwrapOptions;
        const int c = o.m_nControlBy;
        const int32_t nType = chunk.m_eGeometryType;
        if (chunk.m_pSourceObject != nullptr)
        {
            const uint64_t P = Address(chunk.m_pSourceObject);
            if (c == UNWRAP_BY_GENERATOR)
            {
                // Grouping by generator always gives a source object its own unwrapped group,
                // without asking a row for action or scale.
                key.m_uGroupKey = key.m_uUnwrapKey = P;
            }
            else
            {
                const int nRow = c == UNWRAP_BY_GEOMETRY_TYPE ? nType : m;
                // The type goes through uint32_t first, so a negative one fills only the low 32
                // bits instead of being sign-extended to 64.
                key.m_uGroupKey = c == UNWRAP_BY_GEOMETRY_TYPE ? static_cast<uint64_t>(static_cast<uint32_t>(nType)) : 0;
                if (o.IsRowActionSecond(nRow))
                    key.m_uUnwrapKey = P;
                fScale = o.GetRowScale(nRow);
            }
        }
        else
        {
            int nRow = m;
            if (c == UNWRAP_BY_GEOMETRY_TYPE)
            {
                nRow = nType;
                key.m_uGroupKey = static_cast<uint64_t>(static_cast<uint32_t>(nType));
            }
            else if (c == UNWRAP_BY_GENERATOR)
            {
                nRow = o.GetGeneratorRow(chunk.m_pGenerator);
                key.m_uGroupKey = Address(chunk.m_pGenerator);
            }
            // The node's address plus the part number gives each part of each node its own
            // unwrapped group. Without the second action the key stays 0 and the parts share a
            // group.
            if (o.IsRowActionSecond(nRow))
                key.m_uUnwrapKey = Address(chunk.m_pNode) + static_cast<uint64_t>(static_cast<int64_t>(chunk.m_nPart));
            fScale = o.GetRowScale(nRow);
        }
        bUnwrapped = key.m_uUnwrapKey != 0;
    }
    // This action separates the material's groups by tree model and mesh asset. The sum is done
    // unsigned: asset 7 of the third model seen gives 2097152 + 7 = 2097159.
    if (pLibrary != nullptr && pLibrary->m_nUnwrapAction == 1)
    {
        const CGenerator* pGenerator = chunk.m_pNode != nullptr ? chunk.m_pNode->GetGenerator() : chunk.m_pGenerator;
        const CTreeModel* pModel = pGenerator != nullptr ? pGenerator->m_pModel : nullptr;
        key.m_nSplitKey = static_cast<int32_t>(static_cast<uint32_t>(ModelSplitNumber(pModel)) +
                                               static_cast<uint32_t>(chunk.m_nMeshAssetId));
    }
    // Comes after the key is complete, so a node bake changes how the group is treated but not
    // which chunks fall together.
    if (m_bNodeBake)
        bUnwrapped = true;
    if (bRegister)
    {
        // The group stores the chunk's address, not a copy, because MeasureBakeGroups later writes
        // the texture offset through it. Wrapping and scale are set again by each chunk that
        // joins, so the last one decides.
        SBakeGroup& group = GetBakeGroup(key);
        group.m_bUnwrapped = bUnwrapped;
        group.m_fScale = fScale;
        group.m_vecChunks.push_back(&chunk);
    }
    return key;
}

const SBakeGroup* CTreeGeometry::FindBakeGroup(SGeometryChunk& chunk)
{
    if (!m_Settings.m_bTextureUnwrapUVs || m_mapBakeGroups.empty())
        return nullptr;
    // The key must be built with the same dialog flag that BakeTextures used for registration, or
    // the chunk would not find its group. Nothing is registered here. Null also comes back for a
    // group that was kept out of the atlas, since it has left the map.
    const auto it = m_mapBakeGroups.find(GetUnwrapSettings(chunk, false, m_Settings.m_bGameExport));
    return it != m_mapBakeGroups.end() ? &it->second : nullptr;
}

const SMaterialAsset& CTreeGeometry::GetBakeMaterial(int32_t nMaterialId) const
{
    // Static, because the caller receives a reference that has to outlive this call.
    static const SMaterialAsset s_default;
    if (nMaterialId >= 1)
    {
        const auto it = m_mapMaterials.find(nMaterialId);
        if (it != m_mapMaterials.end())
            return it->second;
    }
    if (m_pTreeModel != nullptr && m_pTreeModel->m_pAssets != nullptr)
        return m_pTreeModel->m_pAssets->GetDefaultMaterial();
    return s_default;
}

void CTreeGeometry::NoteBakedMaterial(int32_t nMaterialId)
{
    const SMaterialAsset& material = GetBakeMaterial(nMaterialId);
    // All four variants of the base id are noted, whichever one was passed: 2005 marks 5, 1005,
    // 2005 and 3005. Negative ids count as 0.
    const uint32_t b = static_cast<uint32_t>(std::max(0, nMaterialId) % 1000);
    for (uint32_t k = 0; k < 4; ++k)
        m_mapBakedMaterials[b + 1000 * k] = material.m_bTwoSided;
}

std::string CTreeGeometry::GetBakedTextureName(int nSlot, int nTile) const
{
    if (m_sBakeBaseName.empty())
        return std::string();
    std::string name = m_sBakeBaseName;
    if (nSlot > MAP_COLOR)
        name += std::string("_") + GetMaterialMapName(nSlot);
    // With the base name oak, tile 1001 of the colour map is oak.1001.tif, and -1 puts the UDIM
    // placeholder where the number would be. Atlas and node bakes have one image per slot and so
    // no tile part.
    if (!m_UnwrapOptions.m_bAtlas && !m_bNodeBake)
        name += "." + (nTile == -1 ? std::string("<UDIM>") : std::to_string(nTile));
    return name + ".tif";
}

bool CTreeGeometry::IsBakedMaterial(const SMaterialAsset& material, const std::string& fileName) const
{
    // The empty base name has to be excluded first, since every file name starts with an empty
    // prefix.
    if (!m_sBakeBaseName.empty() && fileName.compare(0, m_sBakeBaseName.size(), m_sBakeBaseName) == 0)
        return true;
    return m_Settings.m_bGameExport && m_mapBakedMaterials.count(static_cast<uint32_t>(material.m_nID)) != 0;
}

const SMapImage& CTreeGeometry::GetBakeSourceImage(int32_t nMaterialId, int nSlot)
{
    // The entry is made on first use and kept even when no file can be read, so a missing file is
    // tried only once per bake. The returned reference holds until BakeTextures clears the cache.
    std::shared_ptr<SMapImage>& pImage = m_mapBakeSources[{nMaterialId, nSlot}];
    if (pImage != nullptr)
        return *pImage;
    pImage = std::make_shared<SMapImage>();
    const SMaterialAsset& material = GetBakeMaterial(nMaterialId);
    // The source as an unbaked export reads it, without the flips that the writer applies to
    // the baked file again.
    SExportSettings settings = m_Settings;
    settings.m_bTextureUnwrapUVs = false;
    settings.m_bTextureFlipOpacity = false;
    settings.m_bTextureFlipNormalG = false;
    if (BuildMapImage(settings, material, nSlot, false, *pImage))
        return *pImage;
    // No readable file: the slot's own value.
    const SMaterialMap& map = material.m_aMaps[nSlot];
    float afValue[3] = {map.m_fColorX, map.m_fColorX, map.m_fColorX};
    // The fallback colour is sRGB and is made linear here, so 0.5 becomes about 0.214. Other slots
    // repeat their single value in all three channels without conversion.
    if (IsColourMapSlot(nSlot))
    {
        const float afColour[3] = {map.m_fColorX, map.m_fColorY, map.m_fColorZ};
        for (int i = 0; i < 3; ++i)
            afValue[i] = afColour[i] <= 0.04045f ? afColour[i] / 12.92f
                                                  : std::pow((afColour[i] + 0.055f) / 1.055f, 2.4f);
    }
    if (nSlot == MAP_NORMAL)
    {
        // A normal slot ignores its stored value and takes the flat normal, straight out of the
        // surface.
        afValue[0] = afValue[1] = 0.5f;
        afValue[2] = 1.0f;
    }
    pImage->m_nWidth = pImage->m_nHeight = 1;
    // Clears what a failed read may have left, so that the 1 by 1 size and the three values agree.
    pImage->m_vecPixels.clear();
    for (float f : afValue)
        pImage->m_vecPixels.push_back(std::min(1.0f, std::max(0.0f, f)));
    return *pImage;
}

bool CTreeGeometry::SaveBakedImage(const std::string& path, int nWidth, int nHeight, const std::vector<uint8_t>& vecBgra)
{
    // The first factor is widened before multiplying, so a large image cannot overflow int: 4096
    // by 4096 needs 67108864 bytes. A buffer that is larger than needed is accepted.
    if (nWidth <= 0 || nHeight <= 0 || vecBgra.size() < static_cast<size_t>(nWidth) * nHeight * 4)
    {
        m_sBakeError = "the baked image " + path + " has no pixels";
        return false;
    }
    FIBITMAP* pBitmap = FreeImage_Allocate(nWidth, nHeight, 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    if (pBitmap == nullptr)
    {
        m_sBakeError = "no memory for the baked image " + path;
        return false;
    }
    for (int y = 0; y < nHeight; ++y)
    {
        // FreeImage counts scan lines from the bottom, so the first row of the buffer becomes the
        // lowest row of the picture.
        BYTE* pRow = FreeImage_GetScanLine(pBitmap, y);
        const uint8_t* pSource = vecBgra.data() + static_cast<size_t>(y) * nWidth * 4;
        for (int x = 0; x < nWidth; ++x)
        {
            // The source bytes are blue, green, red, alpha, and alpha is dropped. The FI_RGBA
            // constants give the target position because FreeImage's byte order differs between
            // platforms.
            pRow[FI_RGBA_RED + 3 * x] = pSource[4 * x + 2];
            pRow[FI_RGBA_GREEN + 3 * x] = pSource[4 * x + 1];
            pRow[FI_RGBA_BLUE + 3 * x] = pSource[4 * x];
        }
    }
    FREE_IMAGE_FORMAT eFormat = FreeImage_GetFIFFromFilename(path.c_str());
    if (eFormat == FIF_UNKNOWN)
        eFormat = FIF_TIFF;
    const int nFlags = eFormat == FIF_JPEG ? JPEG_QUALITYSUPERB : (eFormat == FIF_TIFF ? TIFF_LZW : 0);
    // Written beside its name and put in place when whole: a failed write leaves no part.
    LumSaveFile file;
    // The order matters: Commit is reached only after a complete write, and the bitmap is released
    // below on success and failure alike.
    const bool bSaved = file.Open(path) && WriteBitmapTo(file, pBitmap, eFormat, nFlags) && file.Commit();
    FreeImage_Unload(pBitmap);
    if (!bSaved)
        m_sBakeError = "the baked image " + path + " could not be saved" +
                       (file.GetError().empty() ? std::string() : " (" + file.GetError() + ")");
    else
        m_vecTempFiles.push_back(path);
    return bSaved;
}

void CTreeGeometry::LayoutAtlas(float afFraction[2])
{
    // The layout receives pointers to the groups in the map, not copies, so the groups must not be
    // added or erased while it runs.
    std::vector<SBakeGroup*> groups;
    for (auto& entry : m_mapBakeGroups)
        groups.push_back(&entry.second);
    LayoutAtlasGroups(groups, m_Settings.m_bGameExport, afFraction);
}

// BakeTextures' measuring stage: every bake group's box (turned to its best angle), area and
// wrapping; groups kept out of the atlas leave the map and their material ids go to
// removedIds; the sizing takes the largest area, side and material side.
void CTreeGeometry::MeasureBakeGroups(SBakeSizing& sizing, std::set<int32_t>& removedIds)
{
    // Read once, before any group is erased. A group that ends up alone because the others were
    // removed is still turned and padded like one of several.
    const bool bSeveral = m_mapBakeGroups.size() > 1;
    for (auto it = m_mapBakeGroups.begin(); it != m_mapBakeGroups.end();)
    {
        SBakeGroup& group = it->second;
        const int32_t nId = it->first.m_nMaterialID;
        const SMaterialAsset& material = GetBakeMaterial(nId);
        const bool bUnwrapped = group.m_bUnwrapped;
        if (bSeveral)
        {
            // A repeating texture looks the same after a whole-unit shift, so each chunk may be
            // moved by itself. Chunks at 2.3 to 2.9 and at 0.1 to 0.8 then lie over each other and
            // the group needs a smaller box.
            for (SGeometryChunk* pChunk : group.m_vecChunks)
            {
                if (!HasTriangles(*pChunk))
                    continue;
                SBox box;
                const LumVector2 offset = pChunk->m_vecUvOffset;
                pChunk->m_vecUvOffset = LumVector2{};
                ForEachTriangleIndex(*pChunk, [&](uint32_t i) { box.Add(BakePoint(*pChunk->m_pMesh, i, *pChunk, bUnwrapped)); });
                pChunk->m_vecUvOffset = offset;
                if (box.IsEmpty())
                    continue;
                pChunk->m_vecUvOffset.x += WholeUnitShift(box.m_fMinU, box.m_fMaxU);
                pChunk->m_vecUvOffset.y += WholeUnitShift(box.m_fMinV, box.m_fMaxV);
            }
            // Collected after all chunks have moved, because one angle is chosen for the group as
            // a whole.
            std::vector<LumVector2> points;
            for (const SGeometryChunk* pChunk : group.m_vecChunks)
                ForEachTriangleIndex(*pChunk, [&](uint32_t i) { points.push_back(BakePoint(*pChunk->m_pMesh, i, *pChunk, bUnwrapped)); });
            group.m_fAngle = ChooseBakeAngle(points);
        }

        // The unturned box is needed as well: whether a group wraps can only be judged along the
        // texture's own axes.
        SBox plain, rotated;
        group.m_fArea = 0.0f;
        for (const SGeometryChunk* pChunk : group.m_vecChunks)
        {
            float fChunkArea = 0.0f;
            const CNodeSkin* pMesh = pChunk->m_pMesh;
            std::vector<uint32_t> corners;
            ForEachTriangleIndex(*pChunk, [&](uint32_t i) {
                const LumVector2 p = BakePoint(*pMesh, i, *pChunk, bUnwrapped);
                plain.Add(p);
                rotated.Add(Rotate(p, group.m_fAngle));
                corners.push_back(i);
                if (corners.size() == 3)
                {
                    const LumVector3 a = pMesh->m_pVertices[corners[0]].m_vPosition;
                    const LumVector3 e1 = pMesh->m_pVertices[corners[1]].m_vPosition - a;
                    const LumVector3 e2 = pMesh->m_pVertices[corners[2]].m_vPosition - a;
                    const LumVector3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
                    // Half the length of the cross product is the triangle's area on the real
                    // surface: edges (2, 0, 0) and (0, 3, 0) give 3.
                    const float fArea = 0.5f * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                    if (std::isfinite(fArea))
                        fChunkArea += fArea;
                    corners.clear();
                }
            });
            // The largest chunk counts, not the sum, since all chunks of a group share the same
            // piece of texture: areas 2, 5 and 3 give 5.
            group.m_fArea = std::max(group.m_fArea, fChunkArea);
        }
        // A group without triangles keeps a point box.
        if (rotated.IsEmpty())
            rotated = SBox{0.0f, 0.0f, 0.0f, 0.0f};
        group.m_fMinU = rotated.m_fMinU;
        group.m_fMinV = rotated.m_fMinV;
        group.m_fMaxU = rotated.m_fMaxU;
        group.m_fMaxV = rotated.m_fMaxV;
        float w = group.m_fMaxU - group.m_fMinU, h = group.m_fMaxV - group.m_fMinV;
        // A point box gets a tiny extent so that later divisions by its size have something to
        // work with; the negated test also catches NaN.
        if (!(std::max(w, h) >= 0.000001f))
        {
            group.m_fMaxU += 0.000001f;
            group.m_fMaxV += 0.000001f;
        }

        bool bRemove = false;
        // For ids from 1 up the material's own choice comes first: 2 keeps it out, 1 keeps it in.
        // Otherwise the setting decides, and only a box that leaves 0 to 1 by more than 0.001 is
        // removed, so rounding at the border does no harm.
        if (nId >= 1 && material.m_nAtlas == 2)
            bRemove = true;
        else if (!(nId >= 1 && material.m_nAtlas == 1) && m_Settings.m_bAtlasNonWrapping && !plain.IsEmpty())
            bRemove = plain.m_fMinU < -0.001f || plain.m_fMinV < -0.001f || plain.m_fMaxU > 1.001f || plain.m_fMaxV > 1.001f;
        if (bRemove)
        {
            removedIds.insert(nId);
            // The group reference is dead after the erase, so the rest of the loop body must be
            // skipped. Removed groups thus have no part in the sizing maxima either.
            it = m_mapBakeGroups.erase(it);
            continue;
        }

        if (m_Settings.m_bTextureUnwrapAllowVWrapping && !group.m_bUnwrapped && !plain.IsEmpty() &&
            plain.m_fMaxV - plain.m_fMinV > 1.05f)
        {
            group.m_bWrapV = true;
            // A repeating strip needs less room than its full surface suggests: a height of 4
            // halves the area, and heights below 1 change nothing. The angle goes back to 0
            // because the texture can repeat only along an unturned V axis.
            group.m_fArea /= std::sqrt(std::max(h, 1.0f));
            group.m_fAngle = 0.0f;
            group.m_fMinU = plain.m_fMinU;
            group.m_fMinV = plain.m_fMinV;
            group.m_fMaxU = plain.m_fMaxU;
            group.m_fMaxV = plain.m_fMaxV;
        }
        if (bSeveral)
        {
            // A margin of two percent of the shorter side goes on every edge, so a box of 1 by 0.5
            // becomes 1.02 by 0.52.
            const float fPad = 0.02f * std::min(w, h);
            group.m_fMinU -= fPad;
            group.m_fMinV -= fPad;
            group.m_fMaxU += fPad;
            group.m_fMaxV += fPad;
        }
        // Measured again, so that the largest side includes the margin and the minimum extent.
        w = group.m_fMaxU - group.m_fMinU;
        h = group.m_fMaxV - group.m_fMinV;
        if (std::isfinite(group.m_fArea))
            sizing.m_fP = std::max(sizing.m_fP, group.m_fArea);
        if (std::isfinite(w) && std::isfinite(h))
            sizing.m_fQ = std::max(sizing.m_fQ, std::max(w, h));
        // Ids below 1 are sized without a material in SizeBakeGroup, so they must not influence
        // the largest material side.
        if (nId >= 1)
        {
            float sx = 0.0f, sy = 0.0f;
            BakeMaterialSides(material, sx, sy);
            sizing.m_fM = std::max(sizing.m_fM, std::max(sx, sy));
        }
        ++it;
    }
}

// The base name of the baked files: beside the export for a node bake, else in a private
// folder (made once, 0700), so that no other export or user can meet them there. False, with
// the error noted, when the folder cannot be made.
bool CTreeGeometry::NameBakedFiles(const std::string& exportPath)
{
    if (m_bNodeBake)
    {
        m_sBakeBaseName = WithoutExtension(exportPath);
    }
    else
    {
        // Later bakes of this geometry use the same folder again. The member is set only after
        // mkdtemp succeeds, so a failed attempt is repeated at the next call.
        if (m_sBakeFolder.empty())
        {
            std::string pattern = QDir::tempPath().toStdString() + "/sylvaform-bake-XXXXXX";
            // mkdtemp writes the final name over the X characters, so it needs a writable buffer
            // with a closing zero.
            std::vector<char> buffer(pattern.begin(), pattern.end());
            buffer.push_back('\0');
            if (mkdtemp(buffer.data()) == nullptr)
            {
                m_sBakeError = "no private temporary folder could be made in " + QDir::tempPath().toStdString() + " (" +
                               std::strerror(errno) + ")";
                return false;
            }
            m_sBakeFolder = buffer.data();
        }
        m_sBakeBaseName = m_sBakeFolder + "/" + FileStem(exportPath);
    }
    return true;
}

bool CTreeGeometry::BakeTextures(const std::string& exportPath, const std::vector<CTreeGeometry*>* pGeometries)
{
    // The stages build on each other: registration fills the groups, measuring finds boxes and
    // common maxima, sizing needs those maxima, placing needs the sizes, and rendering needs
    // places and file names. Materials are changed last, so a cancelled or failed bake leaves them
    // as they were.
    CExportManager* pManager = CExportManager::GetInstance();
    m_sBakeError.clear();
    m_mapBakeGroups.clear();
    m_mapBakeSources.clear();
    const int t = m_UnwrapOptions.GetTextureSize();
    // A node bake counts as an atlas here, which matches GetBakedTextureName leaving out the tile
    // number for it.
    const bool bAtlas = m_UnwrapOptions.m_bAtlas || m_bNodeBake;

    // Registration; chunks split off while the pass runs are registered when it reaches them.
    std::vector<CTreeGeometry*> own{this};
    const std::vector<CTreeGeometry*>& geometries = pGeometries != nullptr ? *pGeometries : own;
    for (CTreeGeometry* pGeometry : geometries)
    {
        if (pGeometry == nullptr)
            continue;
        for (size_t i = 0; i < pGeometry->m_vecChunks.size(); ++i)
        {
            SGeometryChunk& chunk = pGeometry->m_vecChunks[i];
            const SUnwrapKey key = GetUnwrapSettings(chunk, true, m_Settings.m_bGameExport);
            // The call above has registered the chunk, so its group exists. An unwrapped chunk
            // keeps its seam mesh; only a chunk that is not unwrapped has it split off as a chunk
            // of its own.
            if (chunk.m_pSeamMesh == nullptr || m_mapBakeGroups[key].m_bUnwrapped)
                continue;
            SGeometryChunk seam = chunk;
            seam.m_nMaterialId = chunk.m_nSeamMaterialId;
            seam.m_pMesh = chunk.m_pSeamMesh;
            seam.m_nPart = -1;
            // The copied ranges refer to the main mesh's indices and mean nothing for the seam
            // mesh, so they are reset.
            seam.m_nTriangleStart = seam.m_nTriangleEnd = -1;
            seam.m_nQuadStart = seam.m_nQuadEnd = -1;
            seam.m_nSeamMaterialId = -1;
            // Without a seam mesh of its own the new chunk is not split again when the loop
            // reaches it.
            seam.m_pSeamMesh = nullptr;
            chunk.m_nSeamMaterialId = -1;
            chunk.m_pSeamMesh = nullptr;
            pGeometry->AddChunk(seam);
        }
    }
    // A cancel returns false with the error text still empty, unlike the failures below, which set
    // it.
    if (pManager->PollCancel())
        return false;

    bool bRenderTiles = true;
    if (!bAtlas && m_mapBakeGroups.size() >= static_cast<size_t>(kUdimQuestionGroups))
    {
        SLumQuestion question;
        question.m_sTitle = "Export Unwrapped";
        question.m_sText = "Your settings will create >9999 UDIM tiles, which many apps will not support.\n\n"
                           "Do you wish to continue rendering the tiles?";
        question.m_vButtons = {"Yes", "No"};
        // The answer is the button's position, so 0 is Yes. After No the bake still succeeds:
        // tiles are numbered and materials name the files, but nothing is rendered.
        bRenderTiles = LumAskQuestion(question) == 0;
    }

    // Boxes, angles and areas.
    SBakeSizing sizing;
    std::set<int32_t> removedIds;
    MeasureBakeGroups(sizing, removedIds);
    if (pManager->PollCancel())
        return false;
    if (m_mapBakeGroups.empty())
    {
        m_sBakeError = "no mesh part is left to bake (every material is kept out of the atlas)";
        return false;
    }

    // Sizes.
    sizing.m_fFavor = m_bNodeBake ? 0.5f : m_UnwrapOptions.GetAtlasFavor();
    sizing.m_nTextureSize = t;
    sizing.m_bAtlas = bAtlas;
    for (auto& entry : m_mapBakeGroups)
    {
        SizeBakeGroup(entry.second, entry.first.m_nMaterialID >= 1 ? &GetBakeMaterial(entry.first.m_nMaterialID) : nullptr,
                      sizing);
        // Only now is V cut to one repeat. Done before SizeBakeGroup, it would hide the strip's
        // real height from the sizing.
        if (entry.second.m_bWrapV)
        {
            entry.second.m_fMinV = 0.0f;
            entry.second.m_fMaxV = 1.0f;
        }
    }
    if (pManager->PollCancel())
        return false;

    if (!NameBakedFiles(exportPath))
        return false;

    CTextureBaker* pBaker = CTextureBaker::Get();
    const auto Render = [&](int nWidth, int nHeight) {
        if (pBaker == nullptr)
        {
            m_sBakeError = "this program has no texture baker";
            return false;
        }
        return pBaker->RenderBakedTiles(*this, bAtlas, nWidth, nHeight, exportPath);
    };
    bool bRendered = true;
    if (!bAtlas)
    {
        // UDIM numbers start at 1001 and follow the map's key order. They are given even when
        // rendering was declined.
        int nTile = 1001;
        for (auto& entry : m_mapBakeGroups)
            entry.second.m_nTile = nTile++;
        if (bRenderTiles)
            bRendered = Render(4096, 4096);
    }
    else if (m_mapBakeGroups.size() == 1)
    {
        // A single group needs no layout and takes the whole image, from 0 to 1 both ways.
        SBakeGroup& group = m_mapBakeGroups.begin()->second;
        int nWidth = 0, nHeight = 0;
        SingleGroupBuffer(group, t, m_Settings.m_bGameExport, nWidth, nHeight);
        if (m_bNodeBake)
        {
            nWidth = static_cast<int>(m_nNodeBakeWidth);
            nHeight = static_cast<int>(m_nNodeBakeHeight);
        }
        group.m_fPlaceX = group.m_fPlaceY = 0.0f;
        group.m_fPlaceWidth = group.m_fPlaceHeight = 1.0f;
        bRendered = Render(nWidth, nHeight);
    }
    else
    {
        float afFraction[2] = {1.0f, 1.0f};
        LayoutAtlas(afFraction);
        // The layout reports which part of the square it used, and only that part is rendered:
        // 2048 with a fraction of 0.5 gives 1024 pixels.
        bRendered = Render(static_cast<int>(static_cast<float>(t) * afFraction[0]),
                           static_cast<int>(static_cast<float>(t) * afFraction[1]));
    }
    // Stands before the result check so that the source images are released after a failed render
    // too.
    m_mapBakeSources.clear();
    if (!bRendered)
        return false;
    if (pManager->PollCancel())
        return false;
    if (m_bNodeBake)
        return true;

    // The materials name the baked files.
    const auto MakeBaked = [&](SMaterialAsset& material) {
        for (int nSlot = 0; nSlot < NUM_MATERIAL_MAPS; ++nSlot)
        {
            SMaterialMap& map = material.m_aMaps[nSlot];
            map.Set(MAP_TEX_ENABLED, true);
            // The baked values are linear already.
            map.Set(MAP_TEX_TO_LINEAR, false);
            // With -1 a tiled bake gets the UDIM placeholder, so one material can stand for all
            // tiles.
            map.m_sTexFilename = GetBakedTextureName(nSlot, -1);
            map.m_fColorX = map.m_fColorY = map.m_fColorZ = 1.0f;
        }
    };
    if (!m_Settings.m_bUseBakedMaterials)
    {
        // A material kept out of the atlas keeps its own textures (its chunks keep their
        // coordinates).
        std::set<int32_t> keptIds;
        // An id can be in both sets, because one material may have several groups. If one wraps
        // and is removed while another stays, the material still gets the baked files.
        for (const auto& entry : m_mapBakeGroups)
            keptIds.insert(entry.first.m_nMaterialID);
        for (auto& entry : m_mapMaterials)
            if (removedIds.count(entry.first) == 0 || keptIds.count(entry.first) != 0)
                MakeBaked(entry.second);
        return true;
    }
    const std::string stem = FileStem(exportPath);
    for (CTreeGeometry* pGeometry : geometries)
    {
        if (pGeometry == nullptr)
            continue;
        bool bTwoSided = false, bOneSided = false;
        for (auto it = pGeometry->m_mapMaterials.begin(); it != pGeometry->m_mapMaterials.end();)
        {
            // The ids were noted on this geometry, while the materials are taken out of each
            // exported geometry in turn. The flags remember which kinds were removed, and so which
            // replacements are needed.
            if (m_mapBakedMaterials.count(static_cast<uint32_t>(it->first)) != 0)
            {
                (it->second.m_bTwoSided ? bTwoSided : bOneSided) = true;
                it = pGeometry->m_mapMaterials.erase(it);
            }
            else
            {
                ++it;
            }
        }
        // Without splitting, one two-sided material replaces them all.
        if (!m_Settings.m_bTextureUnwrapSplitMergedMaterials)
        {
            bTwoSided = true;
            bOneSided = false;
        }
        if (bTwoSided)
        {
            SMaterialAsset& material = pGeometry->m_mapMaterials[12346];
            // Assigned afresh because the index operator may have returned a material left from an
            // earlier bake.
            material = SMaterialAsset();
            MakeBaked(material);
            material.m_nID = 12346;
            material.m_bTwoSided = true;
            // The extra word appears only when both materials exist: oak_TwoSided_Mat beside
            // oak_Opaque_Mat, but plain oak_Mat when there is just one.
            material.m_sName = stem + (bOneSided ? "_TwoSided" : "") + "_Mat";
        }
        if (bOneSided)
        {
            SMaterialAsset& material = pGeometry->m_mapMaterials[12345];
            material = SMaterialAsset();
            MakeBaked(material);
            material.m_nID = 12345;
            material.m_bTwoSided = false;
            material.m_sName = stem + (bTwoSided ? "_Opaque" : "") + "_Mat";
        }
        // The name map points into the material map, so after the erasing above its old pointers
        // may no longer be used and it is built anew.
        pGeometry->m_mapMaterialNames.clear();
        for (auto& entry : pGeometry->m_mapMaterials)
            pGeometry->m_mapMaterialNames[entry.second.m_sName] = &entry.second;
    }
    return true;
}
