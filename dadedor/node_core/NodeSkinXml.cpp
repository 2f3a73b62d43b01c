// The XML forms of a CNodeSkin inside a node's element: the full form with Base64 arrays of
// every vertex group, and the occlusion form with one occlusion byte per vertex.
//
// Besides the reduced "WindData" array (the packed pairs cut to their first value) the full
// form writes "WindDataFull", the 12 wind words exactly, so that wind data comes back
// unchanged; files without it are read from "WindData" as before.
#include <cmath>
#include <cstring>
#include <vector>

#include "dadedor/node_core/NodeSkin.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

const char* const kWindDataFull = "WindDataFull";

// Upper bound of the bytes a Base64 text can hold (the bound DecodeBase64 checks).
size_t Base64Capacity(const std::string& text) { return text.size() * 6 / 8; }

// A missing child reads as empty text and so has capacity 0.
size_t Base64Capacity(const LumMasterXMLInterface& xml, const char* pszName)
{
    return Base64Capacity(xml.ReadChildString(pszName, std::string()));
}

// Reads n records of T from a child's Base64 text into vec. A missing or empty child leaves vec
// zero and *pbPresent false (the result is true); a child too short for n records or holding
// a character outside the alphabet gives false.
template <typename T>
bool ReadArray(const LumMasterXMLInterface& xml, const char* pszName, size_t n, std::vector<T>& vec,
               bool* pbPresent = nullptr)
{
    // Sized before any return, so that vec has n elements even when the result is false. LoadXml
    // relies on this when it fills pending from the compressed bytes.
    vec.assign(n, T{});
    const std::string text = n > 0 ? xml.ReadChildString(pszName, std::string()) : std::string();
    if (pbPresent != nullptr)
        *pbPresent = !text.empty();
    if (text.empty())
        return true;
    // Eight characters can hold 8 * 6 / 8 = 6 bytes. Longer text than needed is accepted.
    if (Base64Capacity(text) < n * sizeof(T))
        return false;
    return DecodeBase64(text, vec.data(), n * sizeof(T));
}

struct SFloat2
{
    float v[2];
};
struct SFloat3
{
    float v[3];
};
struct SFloat4
{
    float v[4];
};
struct SFloat12
{
    float v[12];
};

}  // namespace

// Writes either form into a child element named after the prefix. A failed write clears bOk, but
// the remaining writes still run, so the cursor gets back to the parent and the caller can go on
// from where it was. False without that step means the element could not be added.
bool CNodeSkin::SaveXml(bool bFull, LumMasterXMLInterface& xml, const std::string& prefix, int32_t nMaterial,
                        bool bWithWindExtra) const
{
    if (!bFull)
        return SaveCompressedAO(xml, prefix);
    if (!xml.AddChild(FormatString("%sSkin", prefix.c_str())))
        return false;
    bool bOk = xml.WriteChildInt("Material", nMaterial);
    bOk &= xml.WriteChildFloat("AnchorX", m_vAnchor.x);
    bOk &= xml.WriteChildFloat("AnchorY", m_vAnchor.y);
    bOk &= xml.WriteChildFloat("AnchorZ", m_vAnchor.z);
    const uint32_t n = m_uiNumVertices;
    bOk &= xml.WriteChildInt("m_uiNumVertices", int(n));
    if (n > 0)
    {
        // With m_bAnchorAdded set, the anchor goes onto both the positions and the LOD positions,
        // so the two stay in the same frame. LoadXml takes them as written and does not subtract
        // it.
        const LumVector3 offset = m_bAnchorAdded ? m_vAnchor : LumVector3{};
        std::vector<LumVector3> vec3(n);
        // Every three-component array goes through the one buffer vec3, so each is written out
        // before the next overwrites it.
        auto write3 = [&](const char* pszName, auto get) {
            for (uint32_t i = 0; i < n; ++i)
                vec3[i] = get(i);
            bOk &= xml.WriteChildBinary(pszName, vec3.data(), sizeof(LumVector3) * n);
        };
        write3("Positions", [&](uint32_t i) { return m_pVertices[i].m_vPosition + offset; });
        write3("Normals", [&](uint32_t i) { return m_pVertices[i].m_vNormal; });
        write3("Binormals", [&](uint32_t i) { return m_pVertices[i].m_vBinormal; });
        write3("Tangents", [&](uint32_t i) { return m_pVertices[i].m_vTangent; });
        std::vector<SFloat2> tex(n);
        for (uint32_t i = 0; i < n; ++i)
            tex[i] = {{m_pVertices[i].m_afTexCoords[0], m_pVertices[i].m_afTexCoords[1]}};
        bOk &= xml.WriteChildBinary("BaseTexCoords", tex.data(), sizeof(SFloat2) * n);
        write3("LodPositions", [&](uint32_t i) { return m_pVertices[i].m_vLodPosition + offset; });
        std::vector<SAmbientOcclusionRecord> ao(n);
        for (uint32_t i = 0; i < n; ++i)
            ao[i] = {m_pSideRecords[i].m_vGrowthReference, m_pSideRecords[i].m_fOcclusion};
        bOk &= xml.WriteChildBinary("AmbientOcclusion", ao.data(), sizeof(SAmbientOcclusionRecord) * n);
        std::vector<int32_t> bones(n);
        for (uint32_t i = 0; i < n; ++i)
            bones[i] = m_pSideRecords[i].m_nBoneId;
        bOk &= xml.WriteChildBinary("BoneIDs", bones.data(), sizeof(int32_t) * n);
        std::vector<SFloat4> wind(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            const float* w = m_pVertices[i].m_afWindData;
            // Drops the fraction of the first and third word and scales the rest down: 1500.25
            // becomes 1.5. The second and fourth are written as they are.
            wind[i] = {{std::trunc(w[0]) / 1000.0f, w[1], std::trunc(w[2]) / 1000.0f, w[3]}};
        }
        bOk &= xml.WriteChildBinary("WindData", wind.data(), sizeof(SFloat4) * n);
        std::vector<SFloat12> windFull(n);
        for (uint32_t i = 0; i < n; ++i)
            std::memcpy(windFull[i].v, m_pVertices[i].m_afWindData, sizeof(SFloat12));
        bOk &= xml.WriteChildBinary(kWindDataFull, windFull.data(), sizeof(SFloat12) * n);
        // Optional; LoadXml sets m_bHasWindExtra by whether this array is present.
        if (bWithWindExtra)
        {
            for (uint32_t i = 0; i < n; ++i)
                vec3[i] = {m_pVertices[i].m_fWindExtra1, m_pVertices[i].m_fWindExtra2, m_pVertices[i].m_fWindExtra3};
            bOk &= xml.WriteChildBinary("WindExtra", vec3.data(), sizeof(LumVector3) * n);
        }
    }
    bOk &= xml.WriteChildInt("m_uiNumIndices", int(m_uiNumIndices));
    if (m_uiNumIndices > 0)
        bOk &= xml.WriteChildBinary("m_pIndices", m_pIndices, sizeof(uint32_t) * m_uiNumIndices);
    xml.GoToParent();
    return bOk;
}

bool CNodeSkin::SaveCompressedAO(LumMasterXMLInterface& xml, const std::string& prefix) const
{
    if (!xml.AddChild(FormatString("%sSkin", prefix.c_str())))
        return false;
    const uint32_t n = m_uiNumVertices;
    bool bOk = xml.WriteChildInt("m_uiNumVertices", int(n));
    if (n > 0)
    {
        std::vector<unsigned char> bytes(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            const float a = m_pSideRecords[i].m_fOcclusion;
            // Brought into 0 to 1 first, because converting a float outside the byte's range, or
            // NaN, is undefined.
            const float c = std::isnan(a) ? 0.0f : std::min(std::max(a, 0.0f), 1.0f);
            // Rounded down: 0.5 becomes 127 and loads as 127 / 255, about 0.498. Exactly 0 and 1
            // survive the round trip.
            bytes[i] = static_cast<unsigned char>(std::trunc(c * 255.0f));
        }
        bOk &= xml.WriteChildBinary("CompressedAO", bytes.data(), n);
    }
    xml.GoToParent();
    return bOk;
}

// Decodes and checks everything into local arrays before it changes the skin, so damaged data
// leaves the old mesh in place. Having no skin element under either prefix is no error: the result
// is true and the skin is unchanged. The short form stores just the pending occlusion and leaves
// the vertices alone.
bool CNodeSkin::LoadXml(LumMasterXMLInterface& xml, const std::string& prefix, const std::string& altPrefix, bool bFull)
{
    if (!xml.GoToChild(FormatString("%sSkin", prefix.c_str())) &&
        (altPrefix.empty() || !xml.GoToChild(FormatString("%sSkin", altPrefix.c_str()))))
        return true;
    const std::string elementName = xml.GetElementName();
    // Steps back to the parent first, so that a failed load leaves the cursor where the caller had
    // it.
    auto fail = [&](const char* pszWhat) {
        xml.GoToParent();
        LumSysApp::PrintMessage("<error>The mesh \"%s\" in the file is damaged: %s.\n", elementName.c_str(), pszWhat);
        return false;
    };

    const int nVertices = xml.ReadChildInt("m_uiNumVertices", 0);
    if (nVertices < 0)
        return fail("negative vertex count");
    const size_t n = size_t(nVertices);

    // Every allocation below is bounded by the text that backs the vertex count.
    if (n > 0)
    {
        // A count of 1000 needs at least 1334 characters of compressed occlusion, since 1333 hold
        // 999 bytes. A forged or damaged count thus cannot ask for much more memory than the
        // file's own size suggests.
        const bool bBacked = bFull ? Base64Capacity(xml, "Positions") >= n * sizeof(LumVector3)
                                   : (Base64Capacity(xml, "AmbientOcclusion") >= n * sizeof(SAmbientOcclusionRecord) ||
                                      Base64Capacity(xml, "CompressedAO") >= n);
        if (!bBacked)
            return fail(bFull ? "fewer positions than its vertex count" : "less occlusion data than its vertex count");
    }

    std::vector<SAmbientOcclusionRecord> pending;
    bool bAO = false;
    // bAO separates the two ways to get here: absent data may end as default occlusion, while data
    // that is present but damaged is an error unless the compressed form replaces it.
    if (!ReadArray(xml, "AmbientOcclusion", n, pending, &bAO) || !bAO)
    {
        // A missing or short "AmbientOcclusion" falls back to "CompressedAO".
        std::vector<unsigned char> bytes;
        bool bCompressed = false;
        if (!ReadArray(xml, "CompressedAO", n, bytes, &bCompressed))
            return fail("the compressed occlusion does not match its vertex count");
        if (bCompressed)
            for (size_t i = 0; i < n; ++i)
                pending[i] = {LumVector3{}, float(bytes[i]) / 255.0f};
        else if (bAO)
            return fail("the occlusion does not match its vertex count");
        else
            pending.assign(n, SAmbientOcclusionRecord{});
    }

    if (!bFull)
    {
        m_vecPendingAO = std::move(pending);
        xml.GoToParent();
        return true;
    }

    std::vector<LumVector3> positions, normals, binormals, tangents, lods;
    std::vector<SFloat2> tex;
    std::vector<SFloat4> wind;
    std::vector<SFloat12> windFull;
    std::vector<int32_t> bones;
    std::vector<LumVector3> extra;
    bool bWindFull = false, bWindExtra = false;
    // Absent arrays are accepted and read as zeros, so files without some vertex groups still
    // load; an array that is present must be long enough for n.
    if (!ReadArray(xml, "Positions", n, positions) || !ReadArray(xml, "Normals", n, normals) ||
        !ReadArray(xml, "Binormals", n, binormals) || !ReadArray(xml, "Tangents", n, tangents) ||
        !ReadArray(xml, "BaseTexCoords", n, tex) || !ReadArray(xml, "LodPositions", n, lods) ||
        !ReadArray(xml, "WindData", n, wind) || !ReadArray(xml, kWindDataFull, n, windFull, &bWindFull) ||
        !ReadArray(xml, "BoneIDs", n, bones) || !ReadArray(xml, "WindExtra", n, extra, &bWindExtra))
        return fail("an array does not match its vertex count");

    const int nIndices = xml.ReadChildInt("m_uiNumIndices", 0);
    if (nIndices < 0 || nIndices % 3 != 0)
        return fail("the index count is not a whole number of triangles");
    const size_t m = size_t(nIndices);
    // ReadArray accepts missing text, so this check is what refuses a positive index count without
    // any index data.
    if (Base64Capacity(xml, "m_pIndices") < m * sizeof(uint32_t))
        return fail("fewer indices than its index count");
    std::vector<uint32_t> indices;
    if (!ReadArray(xml, "m_pIndices", m, indices))
        return fail("the index array does not decode");
    for (uint32_t i : indices)
        if (i >= n)
            return fail("an index is not below the vertex count");

    // The first change to the skin; every check that can refuse the file lies above. The loop
    // below reads m_vecPendingAO because pending has been moved from.
    m_vecPendingAO = std::move(pending);
    ReserveVertices(uint32_t(n));
    m_bHasWindExtra = bWindExtra;
    for (size_t i = 0; i < n; ++i)
    {
        // Starts from the default vertex, so members that have no array in the file get their
        // default values.
        CSkinVertex v;
        v.m_vPosition = positions[i];
        v.m_vNormal = normals[i];
        v.m_vBinormal = binormals[i];
        v.m_vTangent = tangents[i];
        v.m_afTexCoords[0] = tex[i].v[0];
        v.m_afTexCoords[1] = tex[i].v[1];
        v.m_vLodPosition = lods[i];
        // The full array restores all 12 words exactly. The reduced one fills the first four, as
        // they stand in the file, and the other eight keep their defaults.
        if (bWindFull)
            std::memcpy(v.m_afWindData, windFull[i].v, sizeof(windFull[i].v));
        else
            std::memcpy(v.m_afWindData, wind[i].v, sizeof(wind[i].v));
        if (bWindExtra)
        {
            v.m_fWindExtra1 = extra[i].x;
            v.m_fWindExtra2 = extra[i].y;
            v.m_fWindExtra3 = extra[i].z;
        }
        m_pVertices[i] = v;
        CSkinSideRecord s;
        s.m_vGrowthReference = m_vecPendingAO[i].m_vGrowthReference;
        s.m_fOcclusion = m_vecPendingAO[i].m_fOcclusion;
        s.m_nBoneId = bones[i];
        m_pSideRecords[i] = s;
    }
    if (m > 0)
    {
        ClearIndices(true);
        ReserveIndices(uint32_t(m));
        std::memcpy(m_pIndices, indices.data(), sizeof(uint32_t) * m);
    }
    else
        m_uiNumIndices = 0;
    xml.GoToParent();
    return true;
}
