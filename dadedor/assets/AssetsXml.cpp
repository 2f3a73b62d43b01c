// The "Assets" element of model files and undo snapshots: materials and material sets
// ("Material_v8"), meshes with embedded geometry and cutouts ("Mesh"), displacements
// ("Roughness") and masks ("Mask"), plus the older material forms ("Material", "ColorSet").
// Reading merges by id. Everything read is untrusted: counts are checked against the Base64
// data before anything is sized from them, and malformed blocks are reported and skipped.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <map>
#include <set>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshLoading.h"
#include "dadedor/assets/SeasonCurveXml.h"
#include "lumcommon_source/LumBase64.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumSysApp.h"

// One older "ColorSet" element, kept only while the library is being read, until a "Material"
// element asks for it by its ColorID. Colours are packed with red in the lowest byte, then green
// and blue. The initial values match the fallbacks used in ReadColorSetXml.
struct SLegacyColorSet
{
    int32_t m_nID = -1;
    uint32_t m_uiDiffuse = 0xFFFFFFFFu;
    uint32_t m_uiSpecular = 0xFF191919u;
    float m_fShininess = 13.7f;
    int32_t m_nCulling = 0;
    bool m_bUseSpecular = true;
    bool m_bUseTransmission = true;
    uint32_t m_uiTransmission = 0xFF545454u;
};

// What the element readers collect during one ReadXml call. A reader that accepts a record must
// put its id both into the set, which saves the record from removal at the end, and into the order
// list, which gives it its place after an undo.
struct CAssets::SReadState
{
    std::set<int32_t> m_materialIds, m_meshIds, m_displacementIds, m_maskIds;
    // The IDs of each kind in the order the element lists them.
    std::vector<int32_t> m_vMaterialOrder, m_vMeshOrder, m_vDisplacementOrder, m_vMaskOrder;
    // Filled in document order, so a "Material" element can use only the colour sets that stand
    // before it.
    std::vector<SLegacyColorSet> m_vColorSets;
    // Set by the first "Material" element, even one that is then skipped. It turns the fallback of
    // "Normalize" from true to false for the "Roughness" elements that follow.
    bool m_bLegacyMaterialRead = false;
};

namespace {

// Stands in for a missing "Name" attribute; the readers skip an element whose name comes back as
// this text.
const char* const kUnknownName = "&&Unknown&&";
// Vertices are written as the raw memory of SMeshVertex, so the layout of that struct is part of
// the file format. Changing its size or member order makes existing "EmbeddedData_v7" blocks
// unreadable.
constexpr size_t kVertexBytes = sizeof(SMeshVertex);

// Visits the element children of the cursor in document order, cursor on each child while fn
// runs; fn must leave it there. The cursor ends on the parent.
template <class F>
void ForEachChild(LumMasterXMLInterface& xml, F fn)
{
    // Without children the cursor has not moved, so going to the parent here would leave it one
    // level too high.
    if (!xml.GoToFirstChild())
        return;
    do
    {
        const std::string name = xml.GetElementName();
        if (!name.empty())
            fn(name);
    } while (xml.GoToNextSibling());
    xml.GoToParent();
}

// The number of bytes a Base64 text can hold at most.
size_t DecodableBytes(const std::string& text) { return text.size() / 4 * 3 + (text.size() % 4) * 6 / 8; }

void WarnMalformed(const char* pszWhat, const std::string& name)
{
    LumSysApp::PrintMessage("<warning>Assets: the %s of [%s] is malformed or incomplete and was not read.\n", pszWhat,
                            name.c_str());
}

// Decodes the Base64 child into exactly nBytes; false (buffer untouched) when it is missing
// or too short.
bool ReadBlock(LumMasterXMLInterface& xml, const char* pszChild, void* pBuffer, size_t nBytes)
{
    // Returns before looking for the child, so an empty buffer, whose pointer may be null, does
    // not reach the decoder.
    if (nBytes == 0)
        return true;
    const std::string text = xml.ReadChildString(pszChild, std::string());
    return DecodeBase64(text, pBuffer, nBytes);
}

// A count attribute that may size a buffer: 0 for a negative count, and false when the
// child's Base64 text cannot hold nCount x nItemBytes bytes.
bool CheckedCount(LumMasterXMLInterface& xml, int nCount, const char* pszChild, size_t nItemBytes, size_t& nOut)
{
    // nOut is set on both outcomes, but callers may size a buffer from it only when the result is
    // true.
    nOut = nCount > 0 ? static_cast<size_t>(nCount) : 0;
    if (nOut == 0)
        return true;
    // For 100 items of 76 bytes the text must be able to hold 7600 bytes, that is at least 10134
    // characters: 2533 full groups give 7599 bytes and the two left over give one more. A huge
    // count with a short text is refused here, before memory is requested for it.
    return DecodableBytes(xml.ReadChildString(pszChild, std::string())) >= nOut * nItemBytes;
}

void ResetToSentinels(float afBox[6]) { SMeshLod::ResetBox(afBox); }

// Tells whether a box was really read. Callers fill it with the sentinels first and ReadBlock
// leaves it alone on failure, so a missing or short child still shows FLT_MAX here and is turned
// down, as is a box whose minimum exceeds its maximum. A flat box with equal sides is accepted.
bool BoxTakesStoredValues(const float afBox[6])
{
    for (int k = 0; k < 3; ++k)
        if (afBox[k] == FLT_MAX || afBox[k + 3] == -FLT_MAX || afBox[k] > afBox[k + 3])
            return false;
    return true;
}

void WriteBox(LumMasterXMLInterface& xml, const char* pszName, const float afBox[6])
{
    xml.WriteChildBinary(pszName, afBox, 24);
}

// Writes one level as a child of the cursor and returns the cursor to where it was. The counts go
// in as attributes because the reader checks them against the length of each Base64 text before it
// sizes its buffers; an attribute and its block must therefore come from the same list.
void WriteEmbeddedData(LumMasterXMLInterface& xml, const SMeshLod& lod)
{
    xml.AddChild("EmbeddedData_v7");
    xml.WriteAttributeInt("NumVertices", static_cast<int>(lod.m_vVertices.size()));
    xml.WriteAttributeInt("NumIndices", static_cast<int>(lod.m_vIndices.size()));
    xml.WriteAttributeInt("NumQuadIndices", static_cast<int>(lod.m_vQuadIndices.size()));
    xml.WriteAttributeInt("NumAnchors", static_cast<int>(lod.m_vAnchors.size()));
    // Written only when there are any; the reader takes a missing count as 0.
    if (!lod.m_vLeafReferences.empty())
        xml.WriteAttributeInt("NumLeafReferences", static_cast<int>(lod.m_vLeafReferences.size()));
    xml.WriteChildBinary("Vertices", lod.m_vVertices.data(), lod.m_vVertices.size() * kVertexBytes);
    xml.WriteChildBinary("Indices", lod.m_vIndices.data(), lod.m_vIndices.size() * 4);
    xml.WriteChildBinary("QuadIndices", lod.m_vQuadIndices.data(), lod.m_vQuadIndices.size() * 4);
    WriteBox(xml, "Extents", lod.m_afExtents);
    WriteBox(xml, "OrigExtents", lod.m_afOrigExtents);
    xml.WriteChildFloat("OrigScale", lod.m_fOrigScale);
    if (!lod.m_vAnchors.empty())
        xml.WriteChildBinary("Anchors", lod.m_vAnchors.data(), lod.m_vAnchors.size() * sizeof(SMeshAnchor));
    // The oriented anchors as snapped onto the level (triangle, barycentric weights, frame); a
    // reader that does not know the child skips it.
    if (!lod.m_vLeafReferences.empty())
        xml.WriteChildBinary("LeafReferences", lod.m_vLeafReferences.data(),
                             lod.m_vLeafReferences.size() * sizeof(SMeshLeafReference));
    xml.GoToParent();
}

// The oriented anchors of an embedded level. A reference whose triangle is not one of the
// level's (a damaged or foreign file) is dropped with a warning.
void ReadLeafReferences(LumMasterXMLInterface& xml, SMeshLod& lod, const std::string& meshName)
{
    // Cleared before any early return, so that a merge into an existing mesh does not keep
    // references to triangles of the previous geometry.
    lod.m_vLeafReferences.clear();
    const int nCount = xml.ReadAttributeInt("NumLeafReferences", 0);
    size_t uiCount = 0;
    if (nCount <= 0)
        return;
    if (!CheckedCount(xml, nCount, "LeafReferences", sizeof(SMeshLeafReference), uiCount))
    {
        WarnMalformed("oriented anchors", meshName);
        return;
    }
    // Read into a separate list, so that the level receives only the references that pass the test
    // below.
    std::vector<SMeshLeafReference> vRead(uiCount);
    if (!ReadBlock(xml, "LeafReferences", vRead.data(), uiCount * sizeof(SMeshLeafReference)))
    {
        WarnMalformed("oriented anchors", meshName);
        return;
    }
    size_t uiDropped = 0;
    for (const SMeshLeafReference& ref : vRead)
    {
        // m_nTriangle is the position of the triangle's first corner in the index list, not a
        // triangle number. With 12 indices, 9 is the last valid value, since its third corner is
        // at 11; 10 would need position 12. The value -1 names no triangle and is kept.
        const bool bTriangle = ref.m_nTriangle == -1 ||
                               (ref.m_nTriangle >= 0 && static_cast<size_t>(ref.m_nTriangle) + 2 < lod.m_vIndices.size());
        if (bTriangle)
            lod.m_vLeafReferences.push_back(ref);
        else
            ++uiDropped;
    }
    if (uiDropped > 0)
        LumSysApp::PrintMessage("<warning>Assets: %zu oriented anchors of [%s] name triangles that do not exist; dropped.\n",
                                uiDropped, meshName.c_str());
}

// The same condition that ReadEmbeddedLevel needs to accept a block: vertices plus at least one
// kind of face. Without it no block is written, and the reader finds nothing to decode for that
// level.
bool ShouldEmbed(const SMeshLod& lod)
{
    return !lod.m_vVertices.empty() && (!lod.m_vIndices.empty() || !lod.m_vQuadIndices.empty());
}

// Stores a level file name: the file path goes through the path storage, a "#" selection
// suffix is kept beside it.
std::string StoreMeshFilename(std::string& filename, bool bCopy, AssetCopyMap& copies)
{
    // An empty name stays empty and does not go through the path storage.
    if (filename.empty())
        return filename;
    // In "a/tree.obj#trunk" the suffix is "#trunk" and only "a/tree.obj" is stored as a path. In
    // "a#b/tree.obj" a slash follows the last '#', so it belongs to a folder name and the whole
    // text is the path.
    const size_t nHash = filename.rfind('#');
    const bool bSuffix = nHash != std::string::npos && filename.find('/', nHash) == std::string::npos;
    std::string path = bSuffix ? filename.substr(0, nHash) : filename;
    const std::string suffix = bSuffix ? filename.substr(nHash) : std::string();
    const std::string stored = StoreAssetFilePath(path, bCopy, copies) + suffix;
    // Two texts leave this function: the returned one goes into the file, while the record keeps
    // the path as the storage call left it. Both get the suffix back.
    filename = path + suffix;
    return stored;
}

// Packs four bits into one letter from 'A' to 'P', lowest bit first. The bits 1, 0, 1, 1 give 1 +
// 4 + 8 = 13 and so 'N'. A last group with fewer than four bits is filled with zeros, so reading
// returns a count rounded up to a multiple of four. ReadCutoutLevel holds the reverse and must
// change together with this.
std::string MaskText(const std::vector<bool>& bits)
{
    std::string text;
    text.reserve((bits.size() + 3) / 4);
    for (size_t i = 0; i < bits.size(); i += 4)
    {
        int v = 0;
        for (size_t b = 0; b < 4; ++b)
            if (i + b < bits.size() && bits[i + b])
                v |= 1 << b;
        text.push_back(static_cast<char>('A' + v));
    }
    return text;
}

// Writes the cutout of all levels under one element. The caller writes it only when level 0 has a
// cutout, and ReadMeshXml looks for the same "LOD0", "LOD1" and "LOD2" names.
void WriteCutout(LumMasterXMLInterface& xml, const SMeshAsset& mesh)
{
    xml.AddChild("Cutout");
    xml.WriteAttributeInt("MaterialID", mesh.m_nCutoutMaterialID);
    for (int k = 0; k < SMeshAsset::kLodCount; ++k)
    {
        const SMeshLod& lod = mesh.m_vLods[k];
        xml.AddChild("LOD" + std::to_string(k));
        xml.WriteAttributeBool("TwoSided", lod.m_bCutoutTwoSided);
        xml.WriteAttributeBool("ImproveFolding", lod.m_bImproveFolding);
        xml.WriteAttributeFloat("Tessellation", lod.m_fTessellation);
        xml.WriteAttributeFloat("PivotX", lod.m_fPivotX);
        xml.WriteAttributeFloat("PivotY", lod.m_fPivotY);
        // The list holds x and y in turn, so six values are three points of 8 bytes. The attribute
        // counts points, not values, and readList multiplies by two again.
        const size_t nPoints = lod.m_vPoints.size() / 2;
        xml.WriteAttributeInt("Points", static_cast<int>(nPoints));
        xml.WriteChildBinary("Points", lod.m_vPoints.data(), nPoints * 8);
        xml.WriteAttributeFloat("Angle", lod.m_fAngle);
        const size_t nAnchors = lod.m_vCutoutAnchors.size() / 2;
        xml.WriteAttributeInt("Anchors", static_cast<int>(nAnchors));
        if (nAnchors > 0)
            xml.WriteChildBinary("Anchors", lod.m_vCutoutAnchors.data(), nAnchors * 8);
        xml.WriteAttributeInt("AnchorIds", static_cast<int>(lod.m_vAnchorIds.size()));
        if (!lod.m_vAnchorIds.empty())
            xml.WriteChildBinary("AnchorIds", lod.m_vAnchorIds.data(), lod.m_vAnchorIds.size() * 4);
        xml.WriteAttributeInt("AnchorSides", static_cast<int>(lod.m_vAnchorSides.size()));
        if (!lod.m_vAnchorSides.empty())
            xml.WriteChildBinary("AnchorSides", lod.m_vAnchorSides.data(), lod.m_vAnchorSides.size() * 4);
        // A mask with every bit set, or without bits, is written as the attribute alone. The
        // reader then sets all the bits it already has.
        bool bSolid = true;
        for (bool b : lod.m_vMaskBits)
            if (!b)
            {
                bSolid = false;
                break;
            }
        xml.WriteAttributeBool("SolidMask", bSolid);
        if (!bSolid)
            xml.WriteChildString("Mask", MaskText(lod.m_vMaskBits));
        // Colours that are all equal shrink to three attributes in the same way; an empty list
        // counts as equal and is written as white.
        bool bSolidColor = true;
        for (uint32_t c : lod.m_vCutoutColors)
            if (c != lod.m_vCutoutColors.front())
            {
                bSolidColor = false;
                break;
            }
        xml.WriteAttributeBool("SolidColor", bSolidColor);
        if (bSolidColor)
        {
            const uint32_t c = lod.m_vCutoutColors.empty() ? 0xFFFFFFFFu : lod.m_vCutoutColors.front();
            xml.WriteAttributeFloat("SolidColorR", (c & 0xFF) / 255.0f);
            xml.WriteAttributeFloat("SolidColorG", ((c >> 8) & 0xFF) / 255.0f);
            xml.WriteAttributeFloat("SolidColorB", ((c >> 16) & 0xFF) / 255.0f);
        }
        else
            xml.WriteChildBinary("Color", lod.m_vCutoutColors.data(), lod.m_vCutoutColors.size() * 4);
        xml.GoToParent();
    }
    xml.GoToParent();
}

// Reads the geometry of one level from the first embedded block present. bStrict (levels 1
// and 2): the v7 and v6 blocks must decode, else the level is emptied. Malformed data is
// reported.
void ReadEmbeddedLevel(LumMasterXMLInterface& xml, SMeshLod& lod, bool bStrict, const std::string& meshName)
{
    // Removes the geometry read so far, including the radii, which belong to the removed vertices.
    auto emptyLevel = [&]() {
        lod.m_vVertices.clear();
        lod.m_vIndices.clear();
        lod.m_vQuadIndices.clear();
        lod.m_vNormalizedRadii.clear();
    };
    bool bRead = false;
    // Tries the newest form first. GoToChild moves the cursor only when it finds the child, so the
    // older forms are looked up from the same place.
    const bool bV7 = xml.GoToChild("EmbeddedData_v7");
    if (bV7)
    {
        const int nV = xml.ReadAttributeInt("NumVertices", 0), nT = xml.ReadAttributeInt("NumIndices", 0);
        const int nA = xml.ReadAttributeInt("NumAnchors", 0), nQ = xml.ReadAttributeInt("NumQuadIndices", 0);
        size_t V, T, A, Q;
        // V, T, A and Q get their values inside this chain, which stops at the first failure. They
        // may be used only after bCounts has been tested.
        const bool bCounts = nV >= 0 && nT >= 0 && nA >= 0 && nQ >= 0 && CheckedCount(xml, nV, "Vertices", kVertexBytes, V) &&
                             CheckedCount(xml, nT, "Indices", 4, T) && CheckedCount(xml, nA, "Anchors", sizeof(SMeshAnchor), A) &&
                             CheckedCount(xml, nQ, "QuadIndices", 4, Q);
        if (!bCounts)
        {
            WarnMalformed("embedded geometry", meshName);
            // Bad counts empty the level whether bStrict is set or not, since nothing has been
            // decoded that could be kept.
            emptyLevel();
        }
        else if (V > 0 && (T > 0 || Q > 0))
        {
            lod.m_vVertices.resize(V);
            bool bDecoded = ReadBlock(xml, "Vertices", lod.m_vVertices.data(), V * kVertexBytes);
            if (T > 0)
            {
                lod.m_vIndices.resize(T);
                // ReadBlock stands on the left of && so that the indices are read even when the
                // vertices failed; the other way round the failure would skip the call.
                bDecoded = ReadBlock(xml, "Indices", lod.m_vIndices.data(), T * 4) && bDecoded;
            }
            if (!bDecoded)
                WarnMalformed("embedded geometry", meshName);
            if (A > 0)
            {
                lod.m_vAnchors.assign(A, SMeshAnchor());
                ReadBlock(xml, "Anchors", lod.m_vAnchors.data(), A * sizeof(SMeshAnchor));
            }
            if (Q > 0)
            {
                lod.m_vQuadIndices.resize(Q);
                ReadBlock(xml, "QuadIndices", lod.m_vQuadIndices.data(), Q * 4);
            }
            bRead = true;
            // Only the vertex and index blocks decide whether the level stands. The anchor and
            // quad blocks do not change bDecoded, so a failure there does not empty a strict
            // level.
            if (!bDecoded && bStrict)
            {
                emptyLevel();
                bRead = false;
            }
        }
        else if (bStrict)
            emptyLevel();
        else
            bRead = true;
    }
    else
    {
        const bool bV6 = xml.GoToChild("EmbeddedData_v6");
        if (!bV6 && !xml.GoToChild("EmbeddedData"))
            return;
        // The older vertex records are shorter: 76 bytes in v6 and 56 in the form before it. They
        // are checked, read and copied with this size instead of kVertexBytes.
        const size_t nOldBytes = bV6 ? 76 : 56;
        const int nV = xml.ReadAttributeInt("NumVertices", 0), nT = xml.ReadAttributeInt("NumIndices", 0);
        size_t V, T;
        const bool bCounts = nV >= 0 && nT >= 0 && CheckedCount(xml, nV, "Vertices", nOldBytes, V) &&
                             CheckedCount(xml, nT, "Indices", 4, T);
        if (!bCounts)
        {
            WarnMalformed("embedded geometry", meshName);
            emptyLevel();
        }
        else if (V > 0 && T > 0)
        {
            // Starts from default vertices because the older records cover only the front part of
            // each one; the members behind those bytes keep their defaults.
            lod.m_vVertices.assign(V, SMeshVertex());
            lod.m_vIndices.assign(T, 0);
            std::vector<unsigned char> old(V * nOldBytes, 0);
            const bool bDecoded = ReadBlock(xml, "Vertices", old.data(), old.size()) &&
                                  ReadBlock(xml, "Indices", lod.m_vIndices.data(), T * 4);
            // Copies record by record, since the step is 76 or 56 bytes in the source but a whole
            // SMeshVertex in the target. One copy of the entire block would shift every vertex
            // after the first. It also relies on the leading members of SMeshVertex keeping their
            // order.
            for (size_t i = 0; i < V; ++i)
                std::memcpy(lod.m_vVertices[i].Data(), old.data() + i * nOldBytes, nOldBytes);
            bRead = true;
            if (!bDecoded)
            {
                WarnMalformed("embedded geometry", meshName);
                // Strictness reaches only as far back as v6. A level from the oldest form is kept
                // after a decoding failure, with the warning as the only sign of it.
                if (bStrict && bV6)
                {
                    emptyLevel();
                    bRead = false;
                }
            }
        }
        else if (bStrict && bV6)
            emptyLevel();
        else
            bRead = true;
    }
    if (bRead)
    {
        // Runs before the leaf references are read, because dropping a face moves the positions of
        // the indices behind it.
        const size_t nDropped = DropFacesOutsideVertices(lod);
        if (nDropped > 0)
            LumSysApp::PrintMessage("<warning>Assets: %zu faces of [%s] name vertices that do not exist; dropped.\n",
                                    nDropped, meshName.c_str());
        // Both boxes are first computed from the vertices, so the level has usable ones even if
        // the file stores none. A stored box then replaces the computed one, each independently of
        // the other.
        ResetToSentinels(lod.m_afExtents);
        for (const SMeshVertex& v : lod.m_vVertices)
            SMeshLod::GrowBox(lod.m_afExtents, v.m_afPosition);
        std::memcpy(lod.m_afOrigExtents, lod.m_afExtents, sizeof(lod.m_afExtents));
        float afBox[6];
        ResetToSentinels(afBox);
        ReadBlock(xml, "Extents", afBox, 24);
        if (BoxTakesStoredValues(afBox))
            std::memcpy(lod.m_afExtents, afBox, 24);
        // Reset again, or a missing "OrigExtents" would pass the test with the values left over
        // from "Extents".
        ResetToSentinels(afBox);
        ReadBlock(xml, "OrigExtents", afBox, 24);
        if (BoxTakesStoredValues(afBox))
            std::memcpy(lod.m_afOrigExtents, afBox, 24);
        // A block without a stored scale counts as unscaled.
        lod.m_fOrigScale = xml.ReadChildFloat("OrigScale", 1.0f);
        // After the faces are final: the references name triangles by index position.
        if (bV7)
            ReadLeafReferences(xml, lod, meshName);
        else
            lod.m_vLeafReferences.clear();
    }
    // Matches the one GoToChild that succeeded. The early return above leaves without it because
    // there the cursor never moved.
    xml.GoToParent();
}

void ReadCutoutLevel(LumMasterXMLInterface& xml, SMeshLod& lod, const std::string& meshName)
{
    // Each fallback is the level's present value, so an attribute that is absent changes nothing.
    // ReadMeshXml sets the default cutouts just before, which makes those the effective fallbacks.
    lod.m_bCutoutTwoSided = xml.ReadAttributeBool("TwoSided", lod.m_bCutoutTwoSided);
    lod.m_fTessellation = xml.ReadAttributeFloat("Tessellation", lod.m_fTessellation);
    lod.m_fPivotX = xml.ReadAttributeFloat("PivotX", lod.m_fPivotX);
    lod.m_fPivotY = xml.ReadAttributeFloat("PivotY", lod.m_fPivotY);
    lod.m_fAngle = xml.ReadAttributeFloat("Angle", lod.m_fAngle);
    lod.m_bImproveFolding = xml.ReadAttributeBool("ImproveFolding", lod.m_bImproveFolding);

    // Reads a list whose count attribute and data child share one name. Three "Points" are 3 x 8 =
    // 24 bytes and become 3 x 2 = 6 values. A count of zero or a malformed one leaves the list as
    // it was.
    auto readList = [&](const char* pszName, size_t nItemBytes, size_t nValuesPerItem, auto& list) {
        size_t n;
        if (!CheckedCount(xml, xml.ReadAttributeInt(pszName, 0), pszName, nItemBytes, n))
        {
            WarnMalformed(pszName, meshName);
            return;
        }
        if (n == 0)
            return;
        list.resize(n * nValuesPerItem);
        ReadBlock(xml, pszName, list.data(), n * nItemBytes);
    };
    readList("Points", 8, 2, lod.m_vPoints);
    readList("Anchors", 8, 2, lod.m_vCutoutAnchors);
    readList("AnchorIds", 4, 1, lod.m_vAnchorIds);
    readList("AnchorSides", 4, 1, lod.m_vAnchorSides);

    // Remembered before the clear, because a solid mask stores no bits and its size can only come
    // from the level itself.
    const size_t nBits = lod.m_vMaskBits.size();
    lod.m_vMaskBits.clear();
    const std::string text = xml.ReadAttributeBool("SolidMask", true) ? std::string() : xml.ReadChildString("Mask", "");
    // Taken for a solid mask and also for a mask whose text is missing or empty; both give nBits
    // set bits.
    if (text.empty())
        lod.m_vMaskBits.assign(nBits, true);
    else
    {
        // Here the length of the text decides the size: each letter gives four bits, lowest first,
        // so 'N' is 13 and returns 1, 0, 1, 1.
        lod.m_vMaskBits.resize(text.size() * 4);
        for (size_t i = 0; i < text.size(); ++i)
        {
            // The mask with 0xF keeps the value between 0 and 15 for any character, also for one
            // outside 'A' to 'P'.
            const int v = (static_cast<unsigned char>(text[i]) - 'A') & 0xF;
            for (int b = 0; b < 4; ++b)
                lod.m_vMaskBits[i * 4 + b] = ((v >> b) & 1) != 0;
        }
    }

    // Neither branch changes the number of colours. The solid branch fills the existing entries,
    // and the other one asks for exactly as many bytes as the list already holds.
    if (xml.ReadAttributeBool("SolidColor", true))
    {
        // Rounded to the nearest byte: the written value is byte / 255 in six digits, which
        // truncation would turn into byte - 1 on every save and load.
        auto toByte = [](float f) -> uint32_t {
            // Byte 50 is written as 0.196078, which times 255 is 49.99989; truncated it would be
            // 49, but with the half added it is 50.49989 and stays 50. Values above 1 end at 255,
            // and negative ones or NaN at 0.
            const float v = f * 255.0f + 0.5f;
            return v >= 255.0f ? 255u : (v > 0.0f ? static_cast<uint32_t>(v) : 0u);
        };
        const uint32_t b = toByte(xml.ReadAttributeFloat("SolidColorB", 1.0f));
        const uint32_t g = toByte(xml.ReadAttributeFloat("SolidColorG", 1.0f));
        const uint32_t r = toByte(xml.ReadAttributeFloat("SolidColorR", 1.0f));
        // The file holds no alpha for a solid colour, so the top byte is set to 0xFF here.
        lod.m_vCutoutColors.assign(lod.m_vCutoutColors.size(), r | (g << 8) | (b << 16) | 0xFF000000u);
    }
    else if (!lod.m_vCutoutColors.empty())
        ReadBlock(xml, "Color", lod.m_vCutoutColors.data(), lod.m_vCutoutColors.size() * 4);
}

uint32_t PackedColorByte(uint32_t c, int nShift) { return (c >> nShift) & 0xFF; }

// Calls remove(i) for every record whose id is not in ids; remove erases record i.
template <class TRecord, class FRemove>
void RemoveUnlisted(std::vector<TRecord>& vRecords, const std::set<int32_t>& ids, FRemove remove)
{
    // The position stays where it is after a removal, because the next record slides into it. The
    // loop ends only if remove really takes record i out of the list.
    for (size_t i = 0; i < vRecords.size();)
    {
        if (ids.count(vRecords[i].m_nID))
            ++i;
        else
            remove(i);
    }
}

// Orders the records as vOrder lists their IDs (first listing counts); unlisted records keep
// their order after the listed ones.
template <class TRecord>
void OrderAsListed(std::vector<TRecord>& vRecords, const std::vector<int32_t>& vOrder)
{
    // For the order 7, 3, 5 the ranks are 0, 1 and 2, and an unlisted id gets 3. emplace does not
    // overwrite, so an id that is listed twice keeps its first rank.
    std::map<int32_t, size_t> rank;
    for (size_t i = 0; i < vOrder.size(); ++i)
        rank.emplace(vOrder[i], i);
    // The sort has to be stable because all unlisted records share one rank. It moves records
    // without touching the id maps, so the caller must rebuild those afterwards.
    std::stable_sort(vRecords.begin(), vRecords.end(), [&rank](const TRecord& a, const TRecord& b) {
        const auto ia = rank.find(a.m_nID), ib = rank.find(b.m_nID);
        const size_t ra = ia != rank.end() ? ia->second : rank.size();
        const size_t rb = ib != rank.end() ? ib->second : rank.size();
        return ra < rb;
    });
}

} // namespace

// ---------------------------------------------------------------------------------- writing

SModelActivity CAssets::Activity() const
{
    // With an owner its answer is final and the application is not asked, so one document's undo
    // or save does not count for another. Without an owner or an application all flags keep their
    // defaults.
    if (m_pModel != nullptr)
        return m_pModel->GetOwnerActivity();
    SModelActivity activity;
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        activity.m_bReading = pApp->IsLoading();
        activity.m_bWriting = pApp->IsSaving();
        activity.m_bUndoing = pApp->IsUndoRedo();
    }
    return activity;
}

// Writes one record as a child of the cursor. A material set ends early, after its curve and
// members; a plain material goes on with its values, cutout ids and maps. The record is not const
// because storing a path takes the file name by reference.
void CAssets::WriteMaterialXml(LumMasterXMLInterface& xml, SMaterialAsset& m, bool bCopyFiles, AssetCopyMap& copies)
{
    xml.AddChild("Material_v8");
    xml.WriteAttributeInt("ID", m.m_nID);
    xml.WriteAttributeString("Name", m.m_sName);
    // Written before the split below, since sets and plain materials both have a curve.
    xml.AddChild("SeasonCurve");
    WriteSeasonCurveXml(xml, m.m_SeasonCurve.Get());
    xml.GoToParent();
    if (m.m_bIsGroup)
    {
        xml.WriteChildBool("IsGroup", true);
        xml.WriteChildBool("OverrideSeason", m.m_bOverrideSeason);
        xml.AddChild("Members");
        for (const SMaterialMember& member : m.m_vMembers)
        {
            xml.AddChild("Member");
            xml.WriteChildInt("ID", member.m_nID);
            xml.WriteChildFloat("Weight", member.m_fWeight);
            xml.GoToParent();
        }
        xml.GoToParent();
        // The first GoToParent above closes "Members" and this one closes "Material_v8", so the
        // early return leaves the cursor where the caller had it.
        xml.GoToParent();
        return;
    }
    xml.WriteChildBool("TwoSided", m.m_bTwoSided);
    xml.WriteChildFloat("VariationAmount", m.m_fVariationAmount);
    xml.AddChild("Variations");
    static const char* const kKeys[9] = {"R1", "G1", "B1", "R2", "G2", "B2", "R3", "G3", "B3"};
    for (int i = 0; i < 9; ++i)
        xml.WriteAttributeFloat(kKeys[i], m.m_afVariations[i]);
    xml.GoToParent();
    xml.WriteChildFloat("UnwrapScale", m.m_fUnwrapScale);
    xml.WriteChildString("UserData", m.m_sUserData);
    xml.WriteChildInt("Resolution", m.m_nResolution);
    xml.WriteChildInt("CutoutMeshID", m.m_nCutoutMeshID);
    // Only the first entry of the texture sizes is stored.
    xml.WriteChildFloat("Width", m.m_afTextureSizes[0][0]);
    xml.WriteChildFloat("Height", m.m_afTextureSizes[0][1]);
    xml.WriteChildInt("UnwrapAction", m.m_nUnwrapAction);
    xml.WriteChildInt("Atlas", m.m_nAtlas);
    xml.AddChild("SupplementalCutoutMeshIDs");
    xml.WriteAttributeInt("Count", static_cast<int>(m.m_vSupplementalCutoutMeshIDs.size()));
    for (int32_t nId : m.m_vSupplementalCutoutMeshIDs)
    {
        xml.AddChild("CutoutMesh");
        xml.WriteAttributeInt("ID", nId);
        xml.GoToParent();
    }
    xml.GoToParent();
    // The picture bytes go into saved files but not into undo snapshots. When a snapshot is merged
    // back, the missing children leave the bytes already in the record untouched.
    if (Activity().m_bWriting)
    {
        if (!m.m_vPreview.empty())
        {
            xml.AddChild("Preview");
            xml.WriteAttributeInt("Size", static_cast<int>(m.m_vPreview.size()));
            xml.WriteChildBinary("Data", m.m_vPreview.data(), m.m_vPreview.size());
            xml.GoToParent();
        }
        if (!m.m_vPlaceholder.empty())
        {
            xml.AddChild("StreamPlaceholder");
            // Width and height have to match the data, because the reader derives the byte count
            // from them: 16 x 16 must come with 1024 bytes.
            xml.WriteAttributeInt("SizeX", static_cast<int>(m.m_fPlaceholderSizeX));
            xml.WriteAttributeInt("SizeY", static_cast<int>(m.m_fPlaceholderSizeY));
            // The packed colours are unsigned but pass through a signed attribute, so a colour
            // with its top bit set appears as a negative number. ReadMaterialXml casts it back to
            // the same bits.
            xml.WriteAttributeInt("NormalGloss", static_cast<int>(m.m_uiNormalGloss));
            xml.WriteAttributeInt("SpecularMetal", static_cast<int>(m.m_uiSpecularMetal));
            xml.WriteAttributeInt("Subsurface", static_cast<int>(m.m_uiSubsurface));
            xml.WriteChildBinary("Data", m.m_vPlaceholder.data(), m.m_vPlaceholder.size());
            xml.GoToParent();
        }
    }
    // All slots are written, the disabled ones too. The name identifies the slot when reading, not
    // its position, so renaming a map in GetMaterialMapName loses it in existing files.
    for (int i = 0; i < NUM_MATERIAL_MAPS; ++i)
    {
        SMaterialMap& map = m.m_aMaps[i];
        xml.AddChild("Map");
        xml.WriteAttributeString("Name", GetMaterialMapName(i));
        xml.WriteChildFloat("ColorX", map.m_fColorX);
        xml.WriteChildFloat("ColorY", map.m_fColorY);
        xml.WriteChildFloat("ColorZ", map.m_fColorZ);
        xml.WriteChildString("TexFilename", StoreAssetFilePath(map.m_sTexFilename, bCopyFiles, copies));
        xml.WriteChildInt("TexSource", map.m_nTexSource);
        xml.WriteChildFloat("TexBrightness", map.m_fTexBrightness);
        xml.WriteChildFloat("TexContrast", map.m_fTexContrast);
        xml.WriteChildFloat("TexSaturation", map.m_fTexSaturation);
        xml.WriteChildFloat("TexRed", map.m_fTexRed);
        xml.WriteChildFloat("TexGreen", map.m_fTexGreen);
        xml.WriteChildFloat("TexBlue", map.m_fTexBlue);
        xml.WriteChildFloat("TexMin", map.m_fTexMin);
        xml.WriteChildFloat("TexMax", map.m_fTexMax);
        xml.WriteChildBool("TexEnabled", map.Has(MAP_TEX_ENABLED));
        xml.WriteChildBool("TexToLinear", map.Has(MAP_TEX_TO_LINEAR));
        xml.WriteChildBool("TexInvert", map.Has(MAP_TEX_INVERT));
        xml.WriteChildBool("TexInvertRed", map.Has(MAP_TEX_INVERT_RED));
        xml.WriteChildBool("TexInvertGreen", map.Has(MAP_TEX_INVERT_GREEN));
        xml.WriteChildBool("TexInvertBlue", map.Has(MAP_TEX_INVERT_BLUE));
        xml.WriteChildBool("Normalize", map.Has(MAP_NORMALIZE));
        xml.WriteChildFloat("TexSizeX", map.m_fTexSizeX);
        xml.WriteChildFloat("TexSizeY", map.m_fTexSizeY);
        xml.GoToParent();
    }
    xml.GoToParent();
}

void CAssets::WriteMeshXml(LumMasterXMLInterface& xml, SMeshAsset& mesh, bool bCopyFiles, bool bForceEmbed,
                           AssetCopyMap& copies)
{
    // Geometry that travels inside the file needs no copy of its source beside it, so embedding
    // switches copying off. The file name is still stored.
    const bool bCopy = bCopyFiles && !mesh.m_bEmbedded && !bForceEmbed;
    const bool bEmbed = mesh.m_bEmbedded || bForceEmbed;
    xml.AddChild("Mesh");
    xml.WriteAttributeInt("ID", mesh.m_nID);
    xml.WriteAttributeString("Name", mesh.m_sName);
    xml.WriteChildString("Filename", StoreMeshFilename(mesh.m_vLods[0].m_sFilename, bCopy, copies));
    xml.WriteChildBool("FixWinding", mesh.m_bFixWinding);
    xml.WriteChildBool("FlipNormals", mesh.m_bFlipNormals);
    // Writes the effective choice and not the record's own flag. After a forced embedding the file
    // must say true, or ReadMeshXml would pass over the embedded blocks.
    xml.WriteChildBool("Embedded", bEmbed);
    xml.WriteChildFloat("CollisionScale", mesh.m_fCollisionScale);
    xml.WriteChildFloat("Weight", mesh.m_fWeight);
    xml.WriteChildFloat("WindX", mesh.m_fWindX);
    xml.WriteChildFloat("WindY", mesh.m_fWindY);
    xml.WriteChildFloat("WindZ", mesh.m_fWindZ);
    xml.WriteChildInt("Flip", mesh.m_nFlip);
    xml.WriteChildInt("Orient", mesh.m_nOrient);
    xml.WriteChildInt("SpineStyle", mesh.m_nSpineStyle);
    xml.WriteChildInt("PivotStyle", mesh.m_nPivotStyle);
    xml.WriteChildBool("RippleDirectionIsNormal", mesh.m_bRippleDirectionIsNormal);
    xml.WriteChildFloat("RippleDirX", mesh.m_fRippleDirX);
    xml.WriteChildFloat("RippleDirY", mesh.m_fRippleDirY);
    xml.WriteChildFloat("RippleDirZ", mesh.m_fRippleDirZ);
    xml.WriteChildBool("Unitized", mesh.m_bUnitized);
    xml.WriteChildBool("Collection", mesh.m_bCollection);
    xml.WriteChildInt("MoreLodsMeshID", mesh.m_nMoreLodsMeshID);
    // Level 0 lies directly in "Mesh", while the other levels have "Lod_1" and "Lod_2" children
    // with the same inner layout. ReadMeshXml relies on this difference.
    if (bEmbed && ShouldEmbed(mesh.m_vLods[0]))
        WriteEmbeddedData(xml, mesh.m_vLods[0]);
    for (int k = 1; k < SMeshAsset::kLodCount; ++k)
    {
        xml.AddChild("Lod_" + std::to_string(k));
        xml.WriteChildString("Filename", StoreMeshFilename(mesh.m_vLods[k].m_sFilename, bCopy, copies));
        if (bEmbed && ShouldEmbed(mesh.m_vLods[k]))
            WriteEmbeddedData(xml, mesh.m_vLods[k]);
        xml.GoToParent();
    }
    // Level 0 decides for all levels: without a cutout there, nothing is written for the others
    // either.
    if (mesh.m_vLods[0].m_bHasCutout)
        WriteCutout(xml, mesh);
    xml.GoToParent();
}

// Writes all materials, then meshes, displacements and masks, each in library order. That order is
// what an undo restores through the order lists of SReadState.
void CAssets::WriteXml(LumMasterXMLInterface& xml, bool bCopyFiles, bool bForceEmbed)
{
    // One map serves the whole write, so that all assets share what has already been copied.
    AssetCopyMap copies;
    for (SMaterialAsset& m : m_vMaterials)
        WriteMaterialXml(xml, m, bCopyFiles, copies);
    for (SMeshAsset& mesh : m_vMeshes)
        WriteMeshXml(xml, mesh, bCopyFiles, bForceEmbed, copies);
    // Images have no embedded form in this element, so a forced embedding copies them as files
    // instead.
    const bool bCopyImages = bCopyFiles || bForceEmbed;
    for (SDisplacementAsset& d : m_vDisplacements)
    {
        xml.AddChild("Roughness");
        xml.WriteAttributeInt("ID", d.m_nID);
        xml.WriteAttributeString("Name", d.m_sName);
        xml.WriteChildString("Filename", StoreAssetFilePath(d.m_sFilename, bCopyImages, copies));
        xml.WriteChildInt("Channel", d.m_nChannel);
        xml.WriteChildFloat("Smooth", d.m_fSmooth);
        xml.WriteChildFloat("Brightness", d.m_fBrightness);
        xml.WriteChildFloat("Contrast", d.m_fContrast);
        xml.WriteChildBool("Normalize", d.m_bNormalize);
        xml.GoToParent();
    }
    for (SMaskAsset& m : m_vMasks)
    {
        xml.AddChild("Mask");
        xml.WriteAttributeInt("ID", m.m_nID);
        xml.WriteAttributeString("Name", m.m_sName);
        xml.WriteChildBool("Exclusive", m.m_bExclusive);
        xml.WriteChildFloat("Fuzziness", m.m_fFuzziness);
        xml.WriteChildInt("Type", m.m_nType);
        xml.WriteChildFloat("MinElevation", m.m_fMinElevation);
        xml.WriteChildFloat("MaxElevation", m.m_fMaxElevation);
        xml.WriteChildFloat("MinSlope", m.m_fMinSlope);
        xml.WriteChildFloat("MaxSlope", m.m_fMaxSlope);
        xml.WriteChildFloat("MinU", m.m_fMinU);
        xml.WriteChildFloat("MaxU", m.m_fMaxU);
        xml.WriteChildFloat("MinV", m.m_fMinV);
        xml.WriteChildFloat("MaxV", m.m_fMaxV);
        xml.WriteChildString("Filename", StoreAssetFilePath(m.m_sFilename, bCopyImages, copies));
        xml.WriteChildInt("Channel", m.m_nChannel);
        xml.WriteChildFloat("AbsMinElevation", m.m_fAbsMinElevation);
        xml.WriteChildFloat("AbsMaxElevation", m.m_fAbsMaxElevation);
        xml.WriteChildBool("UseRelative", m.m_bUseRelative);
        xml.WriteChildInt("Layer", m.m_nLayer);
        xml.GoToParent();
    }
}

// ---------------------------------------------------------------------------------- reading

void CAssets::ReadXml(LumMasterXMLInterface& xml)
{
    // Asked once and kept, since the same answer decides both whether the library is emptied first
    // and whether the order is restored at the end.
    const bool bUndoing = Activity().m_bUndoing;
    if (!bUndoing)
        EmptyLibrary();
    SReadState state;
    ForEachChild(xml, [&](const std::string& name) {
        if (name == "Material_v8")
            ReadMaterialXml(xml, state);
        else if (name == "Mesh")
            ReadMeshXml(xml, state);
        else if (name == "Roughness")
            ReadDisplacementXml(xml, state);
        else if (name == "Mask")
            ReadMaskXml(xml, state);
        else if (name == "Material")
            ReadLegacyMaterialXml(xml, state);
        else if (name == "ColorSet")
            ReadColorSetXml(xml, state);
    });

    // Records the file does not list are dropped.
    RemoveUnlisted(m_vMaterials, state.m_materialIds, [&](size_t i) { RemoveMaterial(static_cast<uint32_t>(i)); });
    // Erases directly instead of calling RemoveMesh, which would also go through the cutout ids of
    // the materials for each mesh. That work is done once below. The search meshes must be
    // released while the record still exists.
    RemoveUnlisted(m_vMeshes, state.m_meshIds, [&](size_t i) {
        ReleaseMeshSearchMeshes(m_vMeshes[i]);
        m_vMeshes.erase(m_vMeshes.begin() + static_cast<std::ptrdiff_t>(i));
    });
    RemoveUnlisted(m_vDisplacements, state.m_displacementIds,
                   [&](size_t i) { RemoveDisplacement(static_cast<uint32_t>(i)); });
    RemoveUnlisted(m_vMasks, state.m_maskIds, [&](size_t i) { RemoveMask(static_cast<uint32_t>(i)); });
    if (bUndoing)
    {
        // A merge finds records by ID where they stand: put them back in the snapshot's
        // order (the asset panes reorder them).
        OrderAsListed(m_vMaterials, state.m_vMaterialOrder);
        // The other three kinds need the same treatment, because lists and choices are shown in
        // library order.
        OrderAsListed(m_vMeshes, state.m_vMeshOrder);
        OrderAsListed(m_vDisplacements, state.m_vDisplacementOrder);
        OrderAsListed(m_vMasks, state.m_vMaskOrder);
    }
    // Erasing and sorting have moved records, so the id maps no longer fit until this has run. It
    // has to come before anything below that looks a record up by id.
    RebuildIdMaps();
    // Waits until the mesh list is final: materials are listed before meshes in the file, so while
    // a material is being read its cutout mesh may not exist yet.
    ClearStaleCutoutIds();
    m_bLoaded = true;
    // The model is told last, when lists, maps and cutout ids agree with each other.
    if (m_pModel)
    {
        m_pModel->RefreshMaterialChoices(true, true);
        m_pModel->RefreshMeshChoices(true, true, true);
        m_pModel->RefreshDisplacementChoices(true, true);
        m_pModel->RefreshMaskChoices(true, true);
    }
}

void CAssets::ReadMaterialXml(LumMasterXMLInterface& xml, SReadState& state)
{
    const std::string name = xml.ReadAttributeString("Name", kUnknownName);
    const int32_t nId = xml.ReadAttributeInt("ID", -1);
    // An element without a name or with a negative id is skipped before anything is recorded, so
    // it neither adds a record nor protects an existing one. Id 0 is accepted here.
    if (name == kUnknownName || nId < 0)
        return;
    // During an undo this is the existing record with that id, otherwise a new one. The reference
    // points into the vector, so no material may be added while it is in use.
    SMaterialAsset& m = m_vMaterials[AddMaterial(name, nId)];
    state.m_materialIds.insert(nId);
    state.m_vMaterialOrder.push_back(nId);
    // Read before the split into sets and plain materials, as both carry a curve; without the
    // child the record keeps the one it has.
    if (xml.GoToChild("SeasonCurve"))
    {
        ReadSeasonCurveXml(xml, m.m_SeasonCurve.Get());
        xml.GoToParent();
    }
    if (xml.ReadChildBool("IsGroup", false))
    {
        m.m_bIsGroup = true;
        m.m_bOverrideSeason = xml.ReadChildBool("OverrideSeason", m.m_bOverrideSeason);
        // A merge meets the members the set already has; without the clear every undo would append
        // them again.
        m.m_vMembers.clear();
        if (xml.GoToChild("Members"))
        {
            ForEachChild(xml, [&](const std::string& child) {
                // Both values are children of "Member". The braces fix the evaluation order, id
                // first, and a missing weight counts as 1.
                if (child == "Member")
                    m.m_vMembers.push_back({xml.ReadChildInt("ID", -1), xml.ReadChildFloat("Weight", 1.0f)});
            });
            xml.GoToParent();
        }
        return;
    }
    m.m_bTwoSided = xml.ReadChildBool("TwoSided", m.m_bTwoSided);
    m.m_fVariationAmount = xml.ReadChildFloat("VariationAmount", m.m_fVariationAmount);
    if (xml.GoToChild("Variations"))
    {
        static const char* const kKeys[9] = {"R1", "G1", "B1", "R2", "G2", "B2", "R3", "G3", "B3"};
        for (int i = 0; i < 9; ++i)
            m.m_afVariations[i] = xml.ReadAttributeFloat(kKeys[i], m.m_afVariations[i]);
        xml.GoToParent();
    }
    m.m_fUnwrapScale = xml.ReadChildFloat("UnwrapScale", m.m_fUnwrapScale);
    m.m_sUserData = xml.ReadChildString("UserData", m.m_sUserData);
    m.m_nResolution = xml.ReadChildInt("Resolution", m.m_nResolution);
    m.m_nUnwrapAction = xml.ReadChildInt("UnwrapAction", m.m_nUnwrapAction);
    m.m_nAtlas = xml.ReadChildInt("Atlas", m.m_nAtlas);
    m.m_nCutoutMeshID = xml.ReadChildInt("CutoutMeshID", m.m_nCutoutMeshID);
    // Cleared for the same reason as the members of a set, and before the child is looked up, so
    // an element without the child ends with an empty list.
    m.m_vSupplementalCutoutMeshIDs.clear();
    if (xml.GoToChild("SupplementalCutoutMeshIDs"))
    {
        ForEachChild(xml, [&](const std::string& child) {
            if (child == "CutoutMesh")
                m.m_vSupplementalCutoutMeshIDs.push_back(xml.ReadAttributeInt("ID", -1));
        });
        xml.GoToParent();
    }
    m.m_afTextureSizes[0][0] = xml.ReadChildFloat("Width", m.m_afTextureSizes[0][0]);
    m.m_afTextureSizes[0][1] = xml.ReadChildFloat("Height", m.m_afTextureSizes[0][1]);
    // Applies to all slots, also to those for which no "Map" child follows.
    for (SMaterialMap& map : m.m_aMaps)
        map.Set(MAP_LOAD_IMMEDIATELY, false);
    if (xml.GoToChild("Preview"))
    {
        size_t n;
        // One byte per item, so the attribute is compared directly with what the text can hold. On
        // a malformed preview the old bytes stay.
        if (!CheckedCount(xml, xml.ReadAttributeInt("Size", 0), "Data", 1, n))
            WarnMalformed("preview", name);
        else if (n > 0)
        {
            m.m_vPreview.resize(n);
            ReadBlock(xml, "Data", m.m_vPreview.data(), n);
        }
        xml.GoToParent();
    }
    if (xml.GoToChild("StreamPlaceholder"))
    {
        const int nX = xml.ReadAttributeInt("SizeX", static_cast<int>(m.m_fPlaceholderSizeX));
        const int nY = xml.ReadAttributeInt("SizeY", static_cast<int>(m.m_fPlaceholderSizeY));
        // Computed as long long and compared before the cast to int: 40000 x 40000 pixels would
        // need 6400000000 bytes, which the test below refuses, while an int would have wrapped. A
        // size of zero or less gives 0 bytes, and then only the two sizes are taken over.
        const long long nBytes = (nX > 0 && nY > 0) ? 4LL * nX * nY : 0;
        size_t n;
        if (nBytes > 0x7FFFFFFFLL || !CheckedCount(xml, static_cast<int>(nBytes), "Data", 1, n))
            WarnMalformed("stream placeholder", name);
        else
        {
            m.m_fPlaceholderSizeX = static_cast<float>(nX);
            m.m_fPlaceholderSizeY = static_cast<float>(nY);
            if (n > 0)
            {
                m.m_vPlaceholder.resize(n);
                ReadBlock(xml, "Data", m.m_vPlaceholder.data(), n);
            }
        }
        // Read outside the size check, so the three packed colours arrive even when the picture
        // itself was refused.
        m.m_uiNormalGloss = static_cast<uint32_t>(xml.ReadAttributeInt("NormalGloss", static_cast<int>(m.m_uiNormalGloss)));
        m.m_uiSpecularMetal =
            static_cast<uint32_t>(xml.ReadAttributeInt("SpecularMetal", static_cast<int>(m.m_uiSpecularMetal)));
        m.m_uiSubsurface = static_cast<uint32_t>(xml.ReadAttributeInt("Subsurface", static_cast<int>(m.m_uiSubsurface)));
        xml.GoToParent();
    }
    ForEachChild(xml, [&](const std::string& child) {
        if (child != "Map")
            return;
        const std::string slotName = xml.ReadAttributeString("Name", "");
        int nSlot = -1;
        // Looks the slot up by name and stops at the first match. A name without a slot is
        // ignored, so a map this library does not know does no harm to the others.
        for (int i = 0; i < NUM_MATERIAL_MAPS && nSlot < 0; ++i)
            if (slotName == GetMaterialMapName(i))
                nSlot = i;
        if (nSlot < 0)
            return;
        SMaterialMap& map = m.m_aMaps[nSlot];
        std::string file = xml.ReadChildString("TexFilename", map.m_sTexFilename);
        file = ResolveStoredAssetPath(file, PathFolder());
        const int32_t nSource = xml.ReadChildInt("TexSource", map.m_nTexSource);
        // Must come before the two assignments below, as it compares the new values with the
        // record's old ones. During an undo only maps whose file or source differs are loaded
        // again; a change of brightness or colour alone does not set the flag.
        if (file != map.m_sTexFilename || nSource != map.m_nTexSource)
            map.Set(MAP_NEEDS_RELOAD, true);
        map.m_sTexFilename = file;
        map.m_nTexSource = nSource;
        map.m_fColorX = xml.ReadChildFloat("ColorX", map.m_fColorX);
        map.m_fColorY = xml.ReadChildFloat("ColorY", map.m_fColorY);
        map.m_fColorZ = xml.ReadChildFloat("ColorZ", map.m_fColorZ);
        map.m_fTexBrightness = xml.ReadChildFloat("TexBrightness", map.m_fTexBrightness);
        map.m_fTexContrast = xml.ReadChildFloat("TexContrast", map.m_fTexContrast);
        map.m_fTexSaturation = xml.ReadChildFloat("TexSaturation", map.m_fTexSaturation);
        map.m_fTexRed = xml.ReadChildFloat("TexRed", map.m_fTexRed);
        map.m_fTexGreen = xml.ReadChildFloat("TexGreen", map.m_fTexGreen);
        map.m_fTexBlue = xml.ReadChildFloat("TexBlue", map.m_fTexBlue);
        map.m_fTexMin = xml.ReadChildFloat("TexMin", map.m_fTexMin);
        map.m_fTexMax = xml.ReadChildFloat("TexMax", map.m_fTexMax);
        static const std::pair<const char*, uint32_t> kBits[7] = {
            {"TexEnabled", MAP_TEX_ENABLED},       {"TexToLinear", MAP_TEX_TO_LINEAR},
            {"TexInvert", MAP_TEX_INVERT},         {"TexInvertRed", MAP_TEX_INVERT_RED},
            {"TexInvertGreen", MAP_TEX_INVERT_GREEN}, {"TexInvertBlue", MAP_TEX_INVERT_BLUE},
            {"Normalize", MAP_NORMALIZE}};
        // Each flag falls back to its present state, so a child missing from the file leaves the
        // bit unchanged.
        for (const auto& bit : kBits)
            map.Set(bit.second, xml.ReadChildBool(bit.first, map.Has(bit.second)));
        map.m_fTexSizeX = xml.ReadChildFloat("TexSizeX", map.m_fTexSizeX);
        map.m_fTexSizeY = xml.ReadChildFloat("TexSizeY", map.m_fTexSizeY);
    });
}

void CAssets::ReadMeshXml(LumMasterXMLInterface& xml, SReadState& state)
{
    const std::string name = xml.ReadAttributeString("Name", kUnknownName);
    const int32_t nId = xml.ReadAttributeInt("ID", -1);
    if (name == kUnknownName || nId < 0)
        return;
    // Unlike the material reader, most values below fall back to fixed defaults and not to what
    // the record holds. A merge therefore resets a value the element leaves out.
    SMeshAsset& mesh = m_vMeshes[AddMesh(name, nId)];
    state.m_meshIds.insert(nId);
    state.m_vMeshOrder.push_back(nId);
    mesh.m_fWeight = xml.ReadChildFloat("Weight", 1.0f);
    mesh.m_fCollisionScale = xml.ReadChildFloat("CollisionScale", 1.0f);
    mesh.m_fWindX = xml.ReadChildFloat("WindX", 0.0f);
    mesh.m_fWindY = xml.ReadChildFloat("WindY", 1.0f);
    mesh.m_fWindZ = xml.ReadChildFloat("WindZ", 0.0f);
    mesh.m_bRippleDirectionIsNormal = xml.ReadChildBool("RippleDirectionIsNormal", true);
    mesh.m_fRippleDirX = xml.ReadChildFloat("RippleDirX", 0.0f);
    mesh.m_fRippleDirY = xml.ReadChildFloat("RippleDirY", 0.0f);
    mesh.m_fRippleDirZ = xml.ReadChildFloat("RippleDirZ", 1.0f);
    mesh.m_nMoreLodsMeshID = xml.ReadChildInt("MoreLodsMeshID", -1);
    mesh.m_bFixWinding = xml.ReadChildBool("FixWinding", true);
    mesh.m_bFlipNormals = xml.ReadChildBool("FlipNormals", false);
    mesh.m_bEmbedded = xml.ReadChildBool("Embedded", false);
    mesh.m_nFlip = xml.ReadChildInt("Flip", 0);
    mesh.m_nOrient = xml.ReadChildInt("Orient", 6);
    mesh.m_nSpineStyle = xml.ReadChildInt("SpineStyle", 0);
    mesh.m_nPivotStyle = xml.ReadChildInt("PivotStyle", 0);
    mesh.m_bUnitized = xml.ReadChildBool("Unitized", false);
    mesh.m_bCollection = xml.ReadChildBool("Collection", false);

    // Takes the file name from the cursor and empties the faces and vertices of the level. The
    // cursor must already be on the element of that level: "Mesh" for level 0 and "Lod_1" or
    // "Lod_2" for the others.
    auto startLevel = [&](SMeshLod& lod) {
        lod.m_sFilename = ResolveStoredAssetPath(xml.ReadChildString("Filename", std::string()), PathFolder());
        lod.m_vVertices.clear();
        lod.m_vIndices.clear();
        lod.m_vQuadIndices.clear();
    };
    startLevel(mesh.m_vLods[0]);
    // The embedded block has to be read before LoadMesh runs for the level, since startLevel has
    // just emptied it. Level 0 is read leniently; the others are emptied when their v7 or v6 block
    // does not decode.
    if (mesh.m_bEmbedded)
        ReadEmbeddedLevel(xml, mesh.m_vLods[0], false, name);
    LoadMesh(mesh, 0);
    for (int k = 1; k < SMeshAsset::kLodCount; ++k)
    {
        // A level without its element is not started, so it keeps its content and is not loaded.
        if (!xml.GoToChild("Lod_" + std::to_string(k)))
            continue;
        startLevel(mesh.m_vLods[k]);
        if (mesh.m_bEmbedded)
            ReadEmbeddedLevel(xml, mesh.m_vLods[k], true, name);
        LoadMesh(mesh, k);
        xml.GoToParent();
    }
    if (xml.GoToChild("Cutout"))
    {
        // Comes first because ReadCutoutLevel falls back to the present values and takes the
        // number of mask bits and colours from the level.
        mesh.InitDefaultCutouts();
        mesh.m_nCutoutMaterialID = xml.ReadAttributeInt("MaterialID", mesh.m_nCutoutMaterialID);
        for (int k = 0; k < SMeshAsset::kLodCount; ++k)
        {
            const bool bFound = xml.GoToChild("LOD" + std::to_string(k));
            ReadCutoutLevel(xml, mesh.m_vLods[k], name);
            if (bFound)
                xml.GoToParent();
        }
        xml.GoToParent();
    }
}

void CAssets::ReadDisplacementXml(LumMasterXMLInterface& xml, SReadState& state)
{
    const std::string name = xml.ReadAttributeString("Name", kUnknownName);
    const int32_t nId = xml.ReadAttributeInt("ID", -1);
    if (name == kUnknownName || nId < 0)
        return;
    SDisplacementAsset& d = m_vDisplacements[AddDisplacement(name, nId)];
    state.m_displacementIds.insert(nId);
    state.m_vDisplacementOrder.push_back(nId);
    const int32_t nChannel = xml.ReadChildInt("Channel", 0);
    const std::string file = ResolveStoredAssetPath(xml.ReadChildString("Filename", std::string()), PathFolder());
    const float fSmooth = xml.ReadChildFloat("Smooth", 0.0f);
    const float fBrightness = xml.ReadChildFloat("Brightness", 0.0f);
    const float fContrast = xml.ReadChildFloat("Contrast", 0.0f);
    // Depends on the order of elements: the fallback is false once a "Material" element has been
    // read before this one. A stored value wins in either case.
    const bool bNormalize = xml.ReadChildBool("Normalize", !state.m_bLegacyMaterialRead);
    // All six values are taken over; the grid is rebuilt when any of them changed.
    const bool bChanged = nChannel != d.m_nChannel || file != d.m_sFilename || fSmooth != d.m_fSmooth ||
                          fBrightness != d.m_fBrightness || fContrast != d.m_fContrast || bNormalize != d.m_bNormalize;
    d.m_nChannel = nChannel;
    d.m_sFilename = file;
    d.m_fSmooth = fSmooth;
    d.m_fBrightness = fBrightness;
    d.m_fContrast = fContrast;
    d.m_bNormalize = bNormalize;
    // Rebuilding the grid means reading the image, so an undo that leaves all six values alone
    // skips it. The new values are in the record by then, because the loader receives nothing but
    // the record.
    if (bChanged)
        LoadDisplacementImage(d);
}

void CAssets::ReadMaskXml(LumMasterXMLInterface& xml, SReadState& state)
{
    const std::string name = xml.ReadAttributeString("Name", kUnknownName);
    const int32_t nId = xml.ReadAttributeInt("ID", -1);
    // Stricter than the other kinds: a mask with id 0 is skipped as well.
    if (name == kUnknownName || nId <= 0)
        return;
    SMaskAsset& m = m_vMasks[AddMask(name, nId)];
    state.m_maskIds.insert(nId);
    state.m_vMaskOrder.push_back(nId);
    m.m_bExclusive = xml.ReadChildBool("Exclusive", false);
    m.m_fFuzziness = xml.ReadChildFloat("Fuzziness", 0.0f);
    m.m_nType = xml.ReadChildInt("Type", 0);
    m.m_fMinElevation = xml.ReadChildFloat("MinElevation", 0.0f);
    m.m_fMaxElevation = xml.ReadChildFloat("MaxElevation", 1.0f);
    m.m_fMinSlope = xml.ReadChildFloat("MinSlope", 0.0f);
    m.m_fMaxSlope = xml.ReadChildFloat("MaxSlope", 1.0f);
    m.m_fMinU = xml.ReadChildFloat("MinU", 0.0f);
    m.m_fMaxU = xml.ReadChildFloat("MaxU", 1.0f);
    m.m_fMinV = xml.ReadChildFloat("MinV", 0.0f);
    m.m_fMaxV = xml.ReadChildFloat("MaxV", 1.0f);
    m.m_fAbsMinElevation = xml.ReadChildFloat("AbsMinElevation", 0.0f);
    m.m_fAbsMaxElevation = xml.ReadChildFloat("AbsMaxElevation", 1.0f);
    m.m_bUseRelative = xml.ReadChildBool("UseRelative", true);
    m.m_nLayer = xml.ReadChildInt("Layer", 0);
    const int32_t nChannel = xml.ReadChildInt("Channel", 0);
    const std::string file = ResolveStoredAssetPath(xml.ReadChildString("Filename", std::string()), PathFolder());
    // Only the channel and the file affect the stored picture; the ranges and the other values
    // above are taken over without loading it again.
    if (nChannel != m.m_nChannel || file != m.m_sFilename)
    {
        m.m_nChannel = nChannel;
        m.m_sFilename = file;
        LoadMaskImage(m);
    }
}

// ---------------------------------------------------------------------------- older forms

void CAssets::ReadColorSetXml(LumMasterXMLInterface& xml, SReadState& state)
{
    const std::string name = xml.ReadAttributeString("Name", kUnknownName);
    SLegacyColorSet set;
    set.m_nID = xml.ReadAttributeInt("ID", -1);
    // Id 0 is refused because ReadLegacyMaterialXml uses it as the fallback of "ColorID". A
    // material without that child therefore matches no set.
    if (name == kUnknownName || set.m_nID <= 0)
        return;
    // Colours are stored as signed numbers. The fallback -1 becomes 0xFFFFFFFF, which is white.
    set.m_uiDiffuse = static_cast<uint32_t>(xml.ReadChildInt("Diffuse", -1));
    set.m_uiSpecular = static_cast<uint32_t>(xml.ReadChildInt("Specular", static_cast<int>(0xff191919u)));
    set.m_fShininess = xml.ReadChildFloat("Shininess", 13.7f);
    set.m_nCulling = xml.ReadChildInt("Culling", 0);
    set.m_bUseSpecular = xml.ReadChildBool("UseSpecular", true);
    set.m_bUseTransmission = xml.ReadChildBool("UseTransmission", true);
    set.m_uiTransmission = static_cast<uint32_t>(xml.ReadChildInt("Transmission", static_cast<int>(0xff545454u)));
    if (!xml.ReadChildBool("Transmission_v6.0", false))
    {
        // The older scale: brightened by 10/7, then drawn a third of the way towards its grey.
        uint32_t c1[3];
        // With the channels 70, 140 and 210 the first step gives 100, 200 and 300, the last
        // limited to 255. Their mean is (100 + 200 + 255) / 3 = 185, and two parts colour with one
        // part mean give 128, 195 and 231. All divisions round down.
        for (int k = 0; k < 3; ++k)
            c1[k] = std::min<uint32_t>(255u, PackedColorByte(set.m_uiTransmission, 8 * k) * 10 / 7);
        const uint32_t a = (c1[0] + c1[1] + c1[2]) / 3;
        // The top byte is carried over unchanged, only the three colour bytes are rebuilt.
        uint32_t packed = set.m_uiTransmission & 0xFF000000u;
        for (int k = 0; k < 3; ++k)
            packed |= ((a + 2 * c1[k]) / 3) << (8 * k);
        set.m_uiTransmission = packed;
    }
    state.m_vColorSets.push_back(set);
}

void CAssets::ReadLegacyMaterialXml(LumMasterXMLInterface& xml, SReadState& state)
{
    // Set before the checks, because the mere presence of the element marks the older form.
    state.m_bLegacyMaterialRead = true;
    const int32_t nId = xml.ReadAttributeInt("ID", -1);
    const std::string name = xml.ReadAttributeString("Name", kUnknownName);
    if (name == kUnknownName || nId < 0)
        return;
    const std::string userData = xml.ReadChildString("UserData", std::string());
    const int32_t nColorId = xml.ReadChildInt("ColorID", 0);
    const float fUnwrapScale = xml.ReadChildFloat("UnwrapScale", 1.0f);
    // Layers without a stored name end up as whatever the path resolver returns for an empty text.
    // Only the first two are used below.
    std::string layers[NUM_TEXTURE_LAYERS];
    if (xml.GoToChild("Textures"))
    {
        for (int i = 0; i < NUM_TEXTURE_LAYERS; ++i)
            layers[i] = ResolveStoredAssetPath(xml.ReadChildString(GetTextureLayerName(i), std::string()), PathFolder());
        xml.GoToParent();
    }
    SMaterialAsset& m = m_vMaterials[AddMaterial(name, nId)];
    state.m_materialIds.insert(nId);
    state.m_vMaterialOrder.push_back(nId);
    m.m_sUserData = userData;
    m.m_fUnwrapScale = fUnwrapScale;
    m.m_aMaps[MAP_COLOR].m_sTexFilename = layers[0];
    // The older form has no opacity picture of its own, so the colour picture serves both maps,
    // with a different texture source for opacity.
    m.m_aMaps[MAP_OPACITY].m_sTexFilename = layers[0];
    m.m_aMaps[MAP_OPACITY].m_nTexSource = 4;
    m.m_aMaps[MAP_NORMAL].m_sTexFilename = layers[1];

    const SLegacyColorSet* pSet = nullptr;
    for (const SLegacyColorSet& s : state.m_vColorSets)
        if (s.m_nID == nColorId)
        {
            pSet = &s;
            break;
        }
    // Without a matching set the material becomes two-sided, the same result as a set with culling
    // 0, and the colours stay as the record has them.
    if (!pSet)
    {
        m.m_bTwoSided = true;
        return;
    }
    auto channel = [](uint32_t c, int k) { return PackedColorByte(c, 8 * k) / 255.0f; };
    m.m_bTwoSided = pSet->m_nCulling == 0;
    SMaterialMap& color = m.m_aMaps[MAP_COLOR];
    color.m_fColorX = channel(pSet->m_uiDiffuse, 0);
    color.m_fColorY = channel(pSet->m_uiDiffuse, 1);
    color.m_fColorZ = channel(pSet->m_uiDiffuse, 2);
    if (pSet->m_bUseSpecular)
    {
        // Shininess 64 gives log2 = 6 and a gloss of (6 - 2) * 0.1 = 0.4; the default 13.7 gives
        // about 0.18. From 8 downwards the lower limit 0.1 applies. It also catches zero and
        // negative values, whose logarithm is minus infinity or NaN, because 0.1 is the first
        // argument of std::max.
        m.m_aMaps[MAP_GLOSS].m_fColorX =
            std::max(0.1f, static_cast<float>((std::log(pSet->m_fShininess) / std::log(2.0f) - 2.0f) * 0.1f));
        SMaterialMap& shine = m.m_aMaps[MAP_SPECULAR];
        // Squeezes the full range of a channel into 0.7 to 0.8. The default byte 25 is 0.098 and
        // becomes about 0.71.
        shine.m_fColorX = (channel(pSet->m_uiSpecular, 0) - 0.5f) * 0.1f + 0.75f;
        shine.m_fColorY = (channel(pSet->m_uiSpecular, 1) - 0.5f) * 0.1f + 0.75f;
        shine.m_fColorZ = (channel(pSet->m_uiSpecular, 2) - 0.5f) * 0.1f + 0.75f;
    }
    if (pSet->m_bUseTransmission)
    {
        const float r = channel(pSet->m_uiTransmission, 0), g = channel(pSet->m_uiTransmission, 1),
                    b = channel(pSet->m_uiTransmission, 2);
        const float mx = std::max({r, g, b});
        // The brightest channel divides the others below, so a black or nearly black transmission
        // is left out and the two maps keep their values.
        if (mx > 0.001f)
        {
            // Splits the colour into strength and hue. For a grey of 120, mx is 0.47 and the
            // amount 0.235; each ratio is then 1, so the tint becomes 0.875, 1 and 0.625, the mean
            // of white and the fixed colour (0.75, 1, 0.25).
            m.m_aMaps[MAP_SUBSURFACE_AMOUNT].m_fColorX = mx * 0.5f;
            SMaterialMap& sub = m.m_aMaps[MAP_SUBSURFACE_COLOR];
            sub.m_fColorX = (r / mx + 0.75f) * 0.5f;
            sub.m_fColorY = (g / mx + 1.0f) * 0.5f;
            sub.m_fColorZ = (b / mx + 0.25f) * 0.5f;
        }
    }
}
