// The export object tree: filing chunks into objects, converting their triangles and quads
// into export vertices and faces, and the finishing pass (ids, shared points, bounds, V flip,
// winding, face order, positions).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <tuple>
#include <unordered_map>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinMemory.h"
#include "dadedor/node_core/SkinWindData.h"
#include "dadedor/node_core/SpineVertex.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumFormat.h"

namespace
{
constexpr float kDegenerateCross = 1e-9f;
constexpr float kRadiansToDegrees = 57.295776f;

bool IsLeafType(int32_t nType)
{
    return nType == kExportLeaf || nType == kExportFacingLeaf;
}

// Unit vector unless the squared length is 0.
LumVector3 Unit(LumVector3 v)
{
    const float fSquared = v.Dot(v);
    return fSquared != 0.0f ? v * (1.0f / std::sqrt(fSquared)) : v;
}

bool IsDegenerate(LumVector3 cross)
{
    return cross.Dot(cross) <= kDegenerateCross;
}

// A triangle without area: the edges at one of its corners (at any of them, so that the answer
// does not depend on which corner comes first) are parallel. Two corners at almost one place
// leave the third corner such an angle.
bool IsFlatTriangle(const LumVector3& a, const LumVector3& b, const LumVector3& c)
{
    return IsDegenerate(Unit(a - b).Cross(Unit(a - c))) || IsDegenerate(Unit(b - c).Cross(Unit(b - a))) ||
           IsDegenerate(Unit(c - a).Cross(Unit(c - b)));
}

// The bits of a float as positions compare when points are shared: -0 is 0, and every NaN is one
// NaN (and equal to no number).
uint32_t CanonicalBits(float f)
{
    if (std::isnan(f))
        return 0x7FC00000u;
    if (f == 0.0f)
        return 0;
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// What the finishing pass reads of an object's vertices, in whichever form the object keeps
// them.
class CVertexKeys
{
public:
    explicit CVertexKeys(const SExportObject& object)
        : m_object(object), m_bBasic(!object.m_vecBasicVertices.empty())
    {
    }

    uint8_t GeometryType(size_t i) const
    {
        return m_bBasic ? Basic(i).m_ucGeometryType : m_object.m_vecVertices[i].m_ucGeometryType;
    }
    uint64_t ElementKey(size_t i) const
    {
        return m_bBasic ? m_object.m_vecElementKeys[Basic(i).m_uElement] : m_object.m_vecVertices[i].m_uElementKey;
    }
    uint16_t Shell(size_t i) const { return m_bBasic ? Basic(i).m_uShell : m_object.m_vecVertices[i].m_uShell; }
    bool IsBlended(size_t i) const
    {
        return m_bBasic ? Basic(i).m_bBlended : m_object.m_vecVertices[i].m_fBlend < 1.0f;
    }
    LumVector3 Position(size_t i) const { return m_object.GetVertexPosition(i); }

private:
    const SExportBasicVertex& Basic(size_t i) const { return m_object.m_vecBasicVertices[i]; }

    const SExportObject& m_object;
    bool m_bBasic;
};

// Points by (element key, position), positions compared by CanonicalBits: an open-addressing
// table in which the first insertion of a key wins. A slot holds a point and the 32-bit hash of
// its key; the key itself is read back from the point's vertex (its element key, 0 for
// SubDBranch vertices, or always 0 in a table of positions alone), which keeps a slot at 8
// bytes for tables as large as an object's vertices.
class CPointTable
{
public:
    // The points index vertices (SExportObject::m_vecPoints); both lists must outlive the
    // table, and a point must be in the list before it is inserted.
    CPointTable(size_t uExpected, bool bKeyed, const std::vector<int32_t>& vecPoints, const CVertexKeys& vertices)
        : m_bKeyed(bKeyed), m_vecPoints(vecPoints), m_vertices(vertices)
    {
        Resize(Capacity(uExpected));
    }

    // The point of (key, shell, position), or -1; a table of positions alone ignores the shell.
    int32_t Find(uint64_t uKey, uint16_t uShell, const LumVector3& p) const
    {
        const SKey probe = MakeKey(uKey, m_bKeyed ? uShell : 0, p);
        const uint32_t uHash = Hash(probe);
        for (size_t i = uHash & m_uMask;; i = (i + 1) & m_uMask)
        {
            const SSlot& slot = m_vecSlots[i];
            if (slot.m_nPoint < 0)
                return -1;
            if (slot.m_uHash == uHash && SameKey(KeyOf(slot.m_nPoint), probe))
                return slot.m_nPoint;
        }
    }
    // Files the point unless the key holds one already.
    void Insert(uint64_t uKey, uint16_t uShell, const LumVector3& p, int32_t nPoint)
    {
        if ((m_uCount + 1) * 10 > m_vecSlots.size() * 7)
            Resize(m_vecSlots.size() * 2);
        const SKey key = MakeKey(uKey, m_bKeyed ? uShell : 0, p);
        if (Place({Hash(key), nPoint}, &key))
            ++m_uCount;
    }

private:
    struct SKey
    {
        uint64_t m_uKey;
        uint32_t m_uShell;
        uint32_t m_auBits[3];
    };
    struct SSlot
    {
        uint32_t m_uHash;
        int32_t m_nPoint;  // -1: empty
    };

    static size_t Capacity(size_t uExpected)
    {
        size_t uCapacity = 16;
        while (uCapacity * 7 < uExpected * 10)
            uCapacity *= 2;
        return uCapacity;
    }
    static SKey MakeKey(uint64_t uKey, uint32_t uShell, const LumVector3& p)
    {
        return {uKey, uShell, {CanonicalBits(p.x), CanonicalBits(p.y), CanonicalBits(p.z)}};
    }
    static bool SameKey(const SKey& a, const SKey& b)
    {
        return a.m_uKey == b.m_uKey && a.m_uShell == b.m_uShell && a.m_auBits[0] == b.m_auBits[0] &&
               a.m_auBits[1] == b.m_auBits[1] && a.m_auBits[2] == b.m_auBits[2];
    }
    static uint32_t Hash(const SKey& s)
    {
        uint64_t h = (s.m_uKey + s.m_uShell) * 0x9E3779B97F4A7C15ull;
        for (uint32_t u : s.m_auBits)
            h = (h ^ u) * 0xFF51AFD7ED558CCDull;
        return static_cast<uint32_t>(h ^ (h >> 32));
    }
    // The key the point was filed under, from its vertex.
    SKey KeyOf(int32_t nPoint) const
    {
        const size_t uVertex = static_cast<size_t>(m_vecPoints[static_cast<size_t>(nPoint)]);
        const bool bKeyed = m_bKeyed && m_vertices.GeometryType(uVertex) != kExportSubDBranch;
        return MakeKey(bKeyed ? m_vertices.ElementKey(uVertex) : 0, bKeyed ? m_vertices.Shell(uVertex) : 0,
                       m_vertices.Position(uVertex));
    }
    // Places the slot unless a slot of the same key is there; pKey null: known to be new.
    bool Place(const SSlot& entry, const SKey* pKey)
    {
        for (size_t i = entry.m_uHash & m_uMask;; i = (i + 1) & m_uMask)
        {
            SSlot& slot = m_vecSlots[i];
            if (slot.m_nPoint < 0)
            {
                slot = entry;
                return true;
            }
            if (pKey != nullptr && slot.m_uHash == entry.m_uHash && SameKey(KeyOf(slot.m_nPoint), *pKey))
                return false;
        }
    }
    void Resize(size_t uCapacity)
    {
        std::vector<SSlot> vecOld;
        vecOld.swap(m_vecSlots);
        m_vecSlots.assign(uCapacity, SSlot{0, -1});
        m_uMask = uCapacity - 1;
        for (const SSlot& slot : vecOld)
            if (slot.m_nPoint >= 0)
                Place(slot, nullptr);
    }

    bool m_bKeyed;
    const std::vector<int32_t>& m_vecPoints;
    const CVertexKeys& m_vertices;
    std::vector<SSlot> m_vecSlots;
    size_t m_uMask = 0;
    size_t m_uCount = 0;
};

bool IsStartNode(const CNode* pNode)
{
    return pNode != nullptr && pNode->IsOfKind(TreeKind());
}

std::string NameOf(const LumBase* pObject)
{
    return pObject != nullptr ? pObject->GetName() : std::string("undefined");
}

bool HasFaces(const SExportObject& object)
{
    for (const auto& entry : object.m_mapFaces)
        if (!entry.second.empty())
            return true;
    return false;
}

SExportObject* AddChild(SExportObject& parent, const std::string& name)
{
    SExportObject* pChild = new SExportObject;
    pChild->m_sName = name;
    parent.m_vecChildren.push_back(pChild);
    return pChild;
}

// The index range [first, end) of a chunk's pass, held inside the list; uiStep indices per face.
struct SIndexRange
{
    const uint32_t* m_pIndices = nullptr;
    uint32_t m_uiFirst = 0;
    uint32_t m_uiEnd = 0;
    uint32_t m_uiStep = 3;
};

SIndexRange ClampRange(const uint32_t* pIndices, uint32_t uiCount, int32_t nStart, int32_t nEnd, uint32_t uiStep)
{
    SIndexRange range;
    range.m_pIndices = pIndices;
    range.m_uiStep = uiStep;
    if (pIndices == nullptr)
        return range;
    const int64_t nFirst = std::max<int64_t>(0, nStart);
    const int64_t nLast = std::min<int64_t>(uiCount, nEnd);
    if (nLast > nFirst)
    {
        range.m_uiFirst = static_cast<uint32_t>(nFirst);
        range.m_uiEnd = static_cast<uint32_t>(nLast);
    }
    return range;
}

// The legacy wind layout's decoded vector, three floats.
void PutDecoded(float* pOut, float fPacked)
{
    const LumVector3 v = DecodePackedVector(fPacked);
    pOut[0] = v.x;
    pOut[1] = v.y;
    pOut[2] = v.z;
}

void FillWindData(float* pOut, const CSkinVertex& v, int nWindType)
{
    const float* w = v.m_afWindData;
    const float fE1 = v.m_fWindExtra1, fE2 = v.m_fWindExtra2, fAW = v.m_fWindExtra3, fBW = v.m_fBinormalW;
    if (nWindType == kWindTypeVfx)
    {
        const float afData[16] = {w[0], w[3], w[6], w[9], w[1], w[4], w[7], w[10],
                                  w[2], w[5], w[8], w[11], fE1, fE2, fAW, fBW};
        std::copy(afData, afData + 16, pOut);
    }
    else if (nWindType == kWindTypeSdk)
    {
        const float afData[16] = {w[8], w[9], w[10], w[0], w[1], w[2], w[4], fE1, 0, 0, 0, 0, 0, 0, 0, 0};
        std::copy(afData, afData + 16, pOut);
    }
    else
    {
        pOut[0] = w[0];
        pOut[1] = w[1];
        pOut[2] = w[2];
        pOut[3] = w[3];
        PutDecoded(pOut + 4, fE1);
        pOut[7] = fAW;
        pOut[8] = fE2;
        pOut[9] = fE1;
        PutDecoded(pOut + 10, fE2);
        PutDecoded(pOut + 13, fAW);
    }
}

bool IsFaceBlended(const SExportFace& face, const CVertexKeys& vertices, size_t uVertexCount)
{
    const int nCorners = face.IsQuad() ? 4 : 3;
    for (int k = 0; k < nCorners; ++k)
    {
        const int32_t n = face.m_anVertices[k];
        if (n >= 0 && static_cast<size_t>(n) < uVertexCount && vertices.IsBlended(static_cast<size_t>(n)))
            return true;
    }
    return false;
}

// A face's points in ascending order; a triangle's fourth is -1.
std::array<int32_t, 4> SortedFacePoints(const SExportFace& face)
{
    std::array<int32_t, 4> key = {face.m_anPoints[0], face.m_anPoints[1], face.m_anPoints[2],
                                  face.IsQuad() ? face.m_anPoints[3] : -1};
    std::sort(key.begin(), key.end());
    return key;
}

// The faces of one material kept so far, found by their sorted points: open addressing over
// places in the face list, whose faces hold the points (4 bytes a slot, at most half full,
// where a node set of the keys took 48 bytes a face).
class CKeptFaces
{
public:
    explicit CKeptFaces(const std::vector<SExportFace>& faces) : m_faces(faces)
    {
        size_t uSlots = 16;
        while (uSlots < 2 * faces.size())
            uSlots <<= 1;
        m_vecSlots.assign(uSlots, kEmpty);
    }

    // Records place uPlace of the face list (whose face has these sorted points) and answers
    // true, or answers false when a kept face has the same points.
    bool Insert(const std::array<int32_t, 4>& key, uint32_t uPlace)
    {
        const size_t uMask = m_vecSlots.size() - 1;
        for (size_t s = Hash(key) & uMask;; s = (s + 1) & uMask)
        {
            const uint32_t uKept = m_vecSlots[s];
            if (uKept == kEmpty)
            {
                m_vecSlots[s] = uPlace;
                return true;
            }
            if (SortedFacePoints(m_faces[uKept]) == key)
                return false;
        }
    }

private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    static size_t Hash(const std::array<int32_t, 4>& key)
    {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        for (int32_t n : key)
            h = (h ^ static_cast<uint32_t>(n)) * 0xFF51AFD7ED558CCDull;
        return static_cast<size_t>(h ^ (h >> 29));
    }

    const std::vector<SExportFace>& m_faces;
    std::vector<uint32_t> m_vecSlots;
};
// Triangles before quads, unblended before blended; equal faces keep their order. The
// four classes are placed by counting (a stable sort by class), and the faces moved to
// their places in the list itself, along the cycles of the permutation: room for a place
// per face, not for a second face list. A list already in order stays where it is.
void OrderFacesByClass(SExportObject& object, const CVertexKeys& vertices, size_t uVertexCount)
{
    std::vector<uint8_t> vecClass;
    std::vector<uint32_t> vecPlace;
    for (auto& entry : object.m_mapFaces)
    {
        std::vector<SExportFace>& faces = entry.second;
        vecClass.resize(faces.size());
        size_t auCount[4] = {0, 0, 0, 0};
        bool bOrdered = true;
        for (size_t i = 0; i < faces.size(); ++i)
        {
            const uint8_t c = static_cast<uint8_t>((faces[i].IsQuad() ? 2 : 0) +
                                                   (IsFaceBlended(faces[i], vertices, uVertexCount) ? 1 : 0));
            vecClass[i] = c;
            ++auCount[c];
            bOrdered = bOrdered && (i == 0 || vecClass[i - 1] <= c);
        }
        if (bOrdered)
            continue;
        size_t auNext[4] = {0, auCount[0], auCount[0] + auCount[1], auCount[0] + auCount[1] + auCount[2]};
        vecPlace.resize(faces.size());
        for (size_t i = 0; i < faces.size(); ++i)
            vecPlace[i] = static_cast<uint32_t>(auNext[vecClass[i]]++);
        for (size_t i = 0; i < faces.size(); ++i)
            while (vecPlace[i] != i)
            {
                const uint32_t j = vecPlace[i];
                std::swap(faces[i], faces[j]);
                std::swap(vecPlace[i], vecPlace[j]);
            }
    }
    std::vector<uint8_t>().swap(vecClass);
    std::vector<uint32_t>().swap(vecPlace);
}

}  // namespace

int CTreeGeometry::GetKindRow() const
{
    switch (GetModelWindType())
    {
    case 1: return 4;
    case 2: return 3;
    case 3: return 2;
    case 4: return 1;
    case 5: return 5;
    default: return 0;
    }
}

int32_t CTreeGeometry::GetKindIndex(const SGeometryChunk& chunk, int nRow) const
{
    const int nLodCount = m_pTreeModel != nullptr ? m_pTreeModel->GetLodCount() : 1;
    const int32_t nSmooth = (!m_Settings.m_bIgnoreSmoothLod && (m_Settings.m_eLodMode == 1 || m_Settings.m_eLodMode == 2) &&
                             nLodCount >= 2)
                                ? kExportKindLeaves
                                : kExportKindBranches;
    switch (chunk.m_eGeometryType)
    {
    case kExportLeaf:
        return nRow <= 1 ? nSmooth : kExportKindLeaves;
    case kExportFacingLeaf:
        return kExportKindFacingLeaves;
    case kExportBranch:
    case kExportSubDBranch:
    case kExportCap:
    case kExportFrond:
    case kExportMesh:
        return nRow == 5 ? kExportKindFronds : kExportKindBranches;
    default:
        return kExportKindBranches;
    }
}

std::string CTreeGeometry::MakeUniqueObjectName(const std::string& nameIn, std::map<std::string, int32_t>& mapNameCounts)
{
    std::string name = nameIn;
    std::replace(name.begin(), name.end(), ' ', '_');
    const auto it = mapNameCounts.find(name);
    if (it == mapNameCounts.end())
    {
        mapNameCounts.emplace(name, 1);
        return name;
    }
    ++it->second;
    return FormatString("%s_%d", name.c_str(), it->second);
}

SExportObject* CTreeGeometry::FileChunk(const SGeometryChunk& chunk, std::map<std::string, int32_t>& mapNames, int nRow)
{
    SExportObject* pObject = &m_RootObject;

    if (m_Settings.m_bGameExport)
    {
        const size_t uLod = static_cast<size_t>(std::max<int32_t>(0, chunk.m_nLod));
        while (m_RootObject.m_vecChildren.size() <= uLod)
            AddChild(m_RootObject, FormatString("LOD%d", static_cast<int>(m_RootObject.m_vecChildren.size())));
        pObject = m_RootObject.m_vecChildren[uLod];
    }

    switch (m_Settings.m_eGrouping)
    {
    case 3:
    {
        const int32_t nKind = GetKindIndex(chunk, nRow);
        SExportObject* pFound = nullptr;
        for (SExportObject* pChild : pObject->m_vecChildren)
            if (pChild->m_nKind == nKind)
            {
                pFound = pChild;
                break;
            }
        if (pFound == nullptr)
        {
            pFound = AddChild(*pObject, GetExportKindName(nKind));
            pFound->m_nKind = nKind;
        }
        pObject = pFound;
        break;
    }
    case 0:
    {
        if (chunk.m_pGenerator == nullptr || chunk.m_pNode == nullptr)
        {
            if (m_Settings.m_nGroupHierarchyLevel > 0)
                pObject = AddChild(*pObject, MakeUniqueObjectName(NameOf(chunk.m_pSourceObject), mapNames));
            break;
        }
        // The chain of nodes below the Tree node, ending with the chunk's node.
        std::vector<CNode*> vecChain;
        if (!IsStartNode(chunk.m_pNode))
        {
            vecChain.push_back(chunk.m_pNode);
            CNode* pUp = chunk.m_pHierarchyParent != nullptr ? chunk.m_pHierarchyParent : chunk.m_pNode->GetParentNode();
            while (pUp != nullptr && !IsStartNode(pUp))
            {
                vecChain.push_back(pUp);
                pUp = pUp->GetParentNode();
            }
            std::reverse(vecChain.begin(), vecChain.end());
        }
        const size_t uKeep = static_cast<size_t>(std::max<int32_t>(0, m_Settings.m_nGroupHierarchyLevel));
        if (vecChain.size() > uKeep)
            vecChain.resize(uKeep);
        for (CNode* pKey : vecChain)
        {
            SExportObject* pFound = nullptr;
            for (SExportObject* pChild : pObject->m_vecChildren)
                if (pChild->m_pHierarchyKey == pKey)
                {
                    pFound = pChild;
                    break;
                }
            if (pFound == nullptr)
            {
                pFound = AddChild(*pObject, MakeUniqueObjectName(NameOf(chunk.m_pGenerator), mapNames));
                pFound->m_pHierarchyKey = pKey;
            }
            pObject = pFound;
        }
        break;
    }
    case 1:
    {
        SExportObject* pFound = nullptr;
        for (SExportObject* pChild : pObject->m_vecChildren)
            if (HasFaces(*pChild) && pChild->m_mapFaces.begin()->first == chunk.m_nMaterialId)
            {
                pFound = pChild;
                break;
            }
        if (pFound == nullptr)
        {
            auto itMaterial = m_mapMaterials.find(chunk.m_nMaterialId);
            if (itMaterial == m_mapMaterials.end())
            {
                itMaterial = m_mapMaterials.find(-1);
                if (itMaterial == m_mapMaterials.end())
                    itMaterial = m_mapMaterials.emplace(-1, SMaterialAsset()).first;
            }
            pFound = AddChild(*pObject, MakeUniqueObjectName(itMaterial->second.m_sName, mapNames));
        }
        pObject = pFound;
        break;
    }
    case 2:
    {
        const std::string typeName = GetExportGeometryTypeName(chunk.m_eGeometryType);
        SExportObject* pFound = nullptr;
        for (SExportObject* pChild : pObject->m_vecChildren)
            if (pChild->m_sName == typeName)
            {
                pFound = pChild;
                break;
            }
        pObject = pFound != nullptr ? pFound : AddChild(*pObject, typeName);
        break;
    }
    default:
        break;
    }
    return pObject;
}

void CTreeGeometry::BuildObjects(bool bReleaseMeshes, bool bBasicVertices)
{
    m_bBuildingBasicVertices = bBasicVertices;
    std::map<std::string, int32_t> mapNames;
    const int nRow = GetKindRow();
    // Filing by material looks at the faces built so far. The other groupings file every chunk
    // first, so that each object is given room for all its vertices at once: growing it chunk
    // by chunk held the old and the new copy of a large object together.
    const bool bFileFirst = m_Settings.m_eGrouping != 1;
    std::vector<SExportObject*> vecFiled;
    if (bFileFirst)
    {
        vecFiled.reserve(m_vecChunks.size());
        std::unordered_map<SExportObject*, SExportBounds> mapBounds;
        for (SGeometryChunk& chunk : m_vecChunks)
        {
            vecFiled.push_back(FileChunk(chunk, mapNames, nRow));
            if (!(m_Settings.m_bIncludeLeafReferences && IsLeafType(chunk.m_eGeometryType)))
                AddBounds(chunk, mapBounds[vecFiled.back()]);
        }
        for (const auto& [pObject, bounds] : mapBounds)
        {
            if (bBasicVertices)
                pObject->m_vecBasicVertices.reserve(pObject->m_vecBasicVertices.size() + bounds.m_uVertices);
            else
                pObject->m_vecVertices.reserve(pObject->m_vecVertices.size() + bounds.m_uVertices);
            if (m_Settings.m_bAnimationWind)
                pObject->m_vecWindData.reserve(pObject->m_vecWindData.size() + 16 * bounds.m_uVertices);
            for (const auto& [nMaterial, uFaces] : bounds.m_mapFaces)
            {
                std::vector<SExportFace>& faces = pObject->m_mapFaces[nMaterial];
                faces.reserve(faces.size() + uFaces);
            }
        }
    }
    // The last chunk that copies each mesh, when the meshes go as they are copied.
    std::unordered_map<const CNodeSkin*, size_t> mapLastUse;
    // And the last chunk of each node, whose geometry then goes too.
    std::unordered_map<CNode*, size_t> mapNodeLastUse;
    if (bReleaseMeshes)
        for (size_t uChunk = 0; uChunk < m_vecChunks.size(); ++uChunk)
        {
            for (const CNodeSkin* pMesh : {m_vecChunks[uChunk].m_pMesh, m_vecChunks[uChunk].m_pSeamMesh})
                if (pMesh != nullptr)
                    mapLastUse[pMesh] = uChunk;
            if (m_vecChunks[uChunk].m_pNode != nullptr)
                mapNodeLastUse[m_vecChunks[uChunk].m_pNode] = uChunk;
        }
    // Pages go back once this much is freed, and at the end: often enough that the export's
    // growing arrays take the pages of the meshes before them.
    constexpr size_t kReturnBytes = 4u << 20;
    size_t uFreed = 0;

    std::set<std::pair<const SExportObject*, const void*>> setSpines;
    for (size_t uChunk = 0; uChunk < m_vecChunks.size(); ++uChunk)
    {
        SGeometryChunk& chunk = m_vecChunks[uChunk];
        SExportObject* pObject = bFileFirst ? vecFiled[uChunk] : FileChunk(chunk, mapNames, nRow);

        // Every branch filed into an object adds its spine, once (a branch may come in several
        // chunks, its seam part for one).
        if (m_Settings.m_bIncludeBranchSpines && m_Settings.m_eGrouping == 0 &&
            (chunk.m_eGeometryType == kExportBranch || chunk.m_eGeometryType == kExportSubDBranch) &&
            setSpines.insert({pObject, chunk.m_pSpine}).second)
            AddSpinePoints(*pObject, chunk.m_pSpine);

        if (m_Settings.m_bIncludeLeafReferences && IsLeafType(chunk.m_eGeometryType))
        {
            ++pObject->m_nLeafReferenceCount;
            pObject->m_mapLeafReferences[GameMaterialId(chunk.m_nMaterialId)].push_back(&chunk);
        }
        else
        {
            BuildObjectGeometry(*pObject, chunk);
        }
        pObject->m_vecChunks.push_back(&chunk);

        if (!bReleaseMeshes)
            continue;
        for (CNodeSkin* pMesh : {chunk.m_pMesh, chunk.m_pSeamMesh})
        {
            const auto itLast = pMesh != nullptr ? mapLastUse.find(pMesh) : mapLastUse.end();
            if (itLast == mapLastUse.end() || itLast->second != uChunk)
                continue;
            const size_t uHeld = GetSkinMemoryInUse();
            pMesh->ClearVertices(true);
            pMesh->ClearIndices(true);
            pMesh->ClearQuadIndices(true);
            uFreed += uHeld - std::min(uHeld, GetSkinMemoryInUse());
            mapLastUse.erase(itLast);
        }
        if (const auto itNode = chunk.m_pNode != nullptr ? mapNodeLastUse.find(chunk.m_pNode) : mapNodeLastUse.end();
            itNode != mapNodeLastUse.end() && itNode->second == uChunk)
        {
            const size_t uHeld = GetSkinMemoryInUse();
            if (const CNodeGeometry* pGeometry = GeometryOf(chunk.m_pNode))
                pGeometry->ReleaseExportedGeometry(
                    *chunk.m_pNode, [&mapLastUse](const CNodeSkin& skin) { return mapLastUse.count(&skin) != 0; });
            uFreed += uHeld - std::min(uHeld, GetSkinMemoryInUse());
            mapNodeLastUse.erase(itNode);
        }
        if (uFreed >= kReturnBytes)
        {
            ReturnFreePages();
            uFreed = 0;
        }
    }
    std::vector<SExportVertex>().swap(m_vecChunkVertices);
    m_bBuildingBasicVertices = false;
    if (uFreed > 0)
        ReturnFreePages();
}

int CTreeGeometry::PassCount(const SGeometryChunk& chunk, const SBakeGroup* pGroup) const
{
    if (pGroup != nullptr && pGroup->m_bUnwrapped)
        return 1;
    return m_Settings.m_bIncludeBranchSeamBlending && chunk.m_eGeometryType == kExportBranch &&
                   chunk.m_pSeamMesh != nullptr
               ? 2
               : 1;
}

namespace {

// The faces a chunk's pass exports: pass 0 the chunk's quads (or else its triangles) of its
// mesh, pass 1 every face of the seam mesh.
SIndexRange PassRange(const SGeometryChunk& chunk, const CNodeSkin& mesh, int nPass)
{
    const bool bHasQuads = mesh.m_pQuadIndices != nullptr && mesh.m_uiNumQuadIndices > 0;
    if (nPass == 0)
    {
        SIndexRange range = ClampRange(mesh.m_pQuadIndices, mesh.m_uiNumQuadIndices, chunk.m_nQuadStart, chunk.m_nQuadEnd, 4);
        if (!bHasQuads || range.m_uiEnd <= range.m_uiFirst)
            range = ClampRange(mesh.m_pIndices, mesh.m_uiNumIndices, chunk.m_nTriangleStart, chunk.m_nTriangleEnd, 3);
        return range;
    }
    if (bHasQuads)
        return ClampRange(mesh.m_pQuadIndices, mesh.m_uiNumQuadIndices, 0, INT32_MAX, 4);
    return ClampRange(mesh.m_pIndices, mesh.m_uiNumIndices, 0, INT32_MAX, 3);
}

// The faces a pass over the range may add: a game export splits each quad in two.
size_t FaceBound(const SIndexRange& range, bool bGameExport)
{
    return (range.m_uiEnd - range.m_uiFirst) / range.m_uiStep * (range.m_uiStep == 4 && bGameExport ? 2 : 1);
}

}  // namespace

void CTreeGeometry::AddBounds(SGeometryChunk& chunk, SExportBounds& bounds)
{
    const int nPasses = PassCount(chunk, FindBakeGroup(chunk));
    for (int nPass = 0; nPass < nPasses; ++nPass)
    {
        const CNodeSkin* pMesh = nPass == 0 ? chunk.m_pMesh : chunk.m_pSeamMesh;
        if (pMesh == nullptr || pMesh->GetVertexCountAnyForm() == 0 || (pMesh->m_pVertices == nullptr && !pMesh->IsPacked()))
            continue;
        const SIndexRange range = PassRange(chunk, *pMesh, nPass);
        bounds.m_uVertices += std::min<size_t>(range.m_uiEnd - range.m_uiFirst, pMesh->GetVertexCountAnyForm());
        bounds.m_mapFaces[GameMaterialId(nPass == 0 ? chunk.m_nMaterialId : chunk.m_nSeamMaterialId)] +=
            FaceBound(range, m_Settings.m_bGameExport);
    }
}

void CTreeGeometry::BuildObjectGeometry(SExportObject& object, SGeometryChunk& chunk)
{
    // Basic vertices are built whole in a list of the chunk's own, then kept in their basic form.
    if (m_bBuildingBasicVertices)
    {
        m_vecChunkVertices.clear();
        object.m_vecVertices.swap(m_vecChunkVertices);
    }
    const size_t uVertexCountAtEntry = object.m_vecVertices.size();
    const SBakeGroup* pGroup = FindBakeGroup(chunk);
    const int nPasses = PassCount(chunk, pGroup);

    for (int nPass = 0; nPass < nPasses; ++nPass)
    {
        CNodeSkin* pMesh = nPass == 0 ? chunk.m_pMesh : chunk.m_pSeamMesh;
        if (pMesh == nullptr)
            continue;
        // A packed mesh is read unpacked and packed again after the pass.
        struct SRepack
        {
            CNodeSkin* m_pMesh;
            bool m_bPacked;
            ~SRepack()
            {
                if (m_bPacked)
                    m_pMesh->Pack();
            }
        } repack{pMesh, pMesh->IsPacked()};
        pMesh->Unpack();
        pMesh->ApplyAnchor();
        if (pMesh->m_uiNumVertices == 0 || pMesh->m_pVertices == nullptr)
            continue;

        const SIndexRange range = PassRange(chunk, *pMesh, nPass);
        // Occlusion is refreshed from the render cache, which exports without a display never
        // build; the stored occlusion is used as it stands.

        if (nPass == 0 && !m_Settings.m_bGameExport && m_Settings.m_eGrouping == 0 && object.m_nPolygonCount == 0)
        {
            object.m_vecAbsPosition = pMesh->m_vAnchor;
            if (IsLeafType(chunk.m_eGeometryType) && range.m_uiEnd > range.m_uiFirst)
            {
                const uint32_t uiFirst = range.m_pIndices[range.m_uiFirst];
                if (uiFirst < pMesh->m_uiNumVertices)
                    object.m_vecAbsPosition += pMesh->m_pVertices[uiFirst].m_vAnchor;
            }
        }

        int32_t nMaterial = nPass == 0 ? chunk.m_nMaterialId : chunk.m_nSeamMaterialId;
        const bool bTwoSided = IsMaterialTwoSided(nMaterial);
        nMaterial = GameMaterialId(nMaterial);
        std::vector<SExportFace>& faces = object.m_mapFaces[nMaterial];

        const CSkinVertex* pVertices = pMesh->m_pVertices;
        const uint32_t uiVertexCount = pMesh->m_uiNumVertices;
        // Export vertex of each mesh vertex of this pass, -1 until made.
        std::vector<int32_t> vecVertices(uiVertexCount, -1);
        // Room for every face of the range and every vertex it may use, at least doubled so that
        // many chunks filed into one object copy no more than growing one at a time would.
        const size_t uFaces = FaceBound(range, m_Settings.m_bGameExport);
        const size_t uCorners = static_cast<size_t>(range.m_uiEnd - range.m_uiFirst);
        auto reserveFor = [](auto& vec, size_t uMore) {
            const size_t uNeed = vec.size() + uMore;
            if (uNeed > vec.capacity())
                vec.reserve(std::max(uNeed, 2 * vec.capacity()));
        };
        reserveFor(faces, uFaces);
        reserveFor(object.m_vecVertices, std::min<size_t>(uCorners, uiVertexCount));
        auto addTriangle = [&](uint32_t a, uint32_t b, uint32_t c) {
            SExportFace face;
            const uint32_t auiCorners[3] = {a, b, c};
            for (int k = 0; k < 3; ++k)
                face.m_anVertices[k] = AddExportVertex(object, auiCorners[k], *pMesh, chunk, vecVertices, pGroup,
                                                       m_WindState, bTwoSided);
            faces.push_back(face);
            ++object.m_nTriangleCount;
            ++object.m_nPolygonCount;
        };

        const uint32_t uiStep = range.m_uiStep;
        for (uint32_t i = range.m_uiFirst; i + uiStep <= range.m_uiEnd; i += uiStep)
        {
            const uint32_t* pIndices = range.m_pIndices + i;
            bool bValid = true;
            for (uint32_t k = 0; k < uiStep; ++k)
                bValid = bValid && pIndices[k] < uiVertexCount;
            if (!bValid)
                continue;
            // Readers light a face from the side its winding faces: a face wound against its
            // vertex normals (some generators build cards and fins the other way round) is
            // turned over, keeping its first corner.
            uint32_t auiFace[4] = {pIndices[0], pIndices[1], pIndices[2], uiStep == 4 ? pIndices[3] : 0u};
            {
                const LumVector3 a = pVertices[auiFace[0]].m_vPosition;
                LumVector3 winding = (pVertices[auiFace[1]].m_vPosition - a).Cross(pVertices[auiFace[2]].m_vPosition - a);
                LumVector3 normals = pVertices[auiFace[0]].m_vNormal + pVertices[auiFace[1]].m_vNormal +
                                     pVertices[auiFace[2]].m_vNormal;
                if (uiStep == 4)
                {
                    winding += (pVertices[auiFace[2]].m_vPosition - a).Cross(pVertices[auiFace[3]].m_vPosition - a);
                    normals += pVertices[auiFace[3]].m_vNormal;
                }
                if (winding.x * normals.x + winding.y * normals.y + winding.z * normals.z < 0.0f)
                    std::swap(auiFace[1], auiFace[uiStep - 1]);
            }
            const uint32_t* pFace = auiFace;
            const LumVector3 pA = pVertices[pFace[0]].m_vPosition;
            const LumVector3 pB = pVertices[pFace[1]].m_vPosition;
            const LumVector3 pC = pVertices[pFace[2]].m_vPosition;
            if (uiStep == 3)
            {
                if (!IsFlatTriangle(pA, pB, pC))
                    addTriangle(pFace[0], pFace[1], pFace[2]);
                continue;
            }
            const LumVector3 pD = pVertices[pFace[3]].m_vPosition;
            const bool bFirst = !IsFlatTriangle(pA, pB, pC);
            const bool bSecond = !IsFlatTriangle(pA, pC, pD);
            if (bFirst && bSecond)
            {
                if (m_Settings.m_bGameExport)
                {
                    addTriangle(pFace[0], pFace[1], pFace[2]);
                    addTriangle(pFace[0], pFace[2], pFace[3]);
                }
                else
                {
                    SExportFace face;
                    for (int k = 0; k < 4; ++k)
                        face.m_anVertices[k] = AddExportVertex(object, pFace[k], *pMesh, chunk, vecVertices, pGroup,
                                                               m_WindState, bTwoSided);
                    faces.push_back(face);
                    ++object.m_nQuadCount;
                    ++object.m_nPolygonCount;
                }
            }
            else if (bFirst)
            {
                addTriangle(pFace[0], pFace[1], pFace[2]);
            }
            else if (bSecond)
            {
                addTriangle(pFace[0], pFace[2], pFace[3]);
            }
        }
    }

    // Mesh forces carry their own transform.
    if (chunk.m_eGeometryType == kExportMesh && chunk.m_pSourceObject != nullptr)
    {
        LumDisplayObject* pSource = chunk.m_pSourceObject;
        LumMatrix4 matLocal;
        if (!pSource->GetMatrix(matLocal))
            matLocal = LumMatrix4();
        LumMatrix4 matRotation;
        matRotation.RotateAxisAngleRecord(pSource->GetRotation());
        const LumVector3 vecScale = pSource->GetScale();
        LumMatrix4 matScaled = matRotation;
        for (int c = 0; c < 3; ++c)
        {
            matScaled.At(0, c) *= vecScale.x;
            matScaled.At(1, c) *= vecScale.y;
            matScaled.At(2, c) *= vecScale.z;
        }
        for (size_t i = uVertexCountAtEntry; i < object.m_vecVertices.size(); ++i)
        {
            SExportVertex& v = object.m_vecVertices[i];
            v.m_vecAnchor = matLocal.TransformPoint(v.m_vecAnchor);
            v.m_vecOffset = matScaled.TransformDirection(v.m_vecOffset);
            v.m_vecNormal = Unit(matRotation.TransformDirection(v.m_vecNormal));
            v.m_vecBinormal = Unit(matRotation.TransformDirection(v.m_vecBinormal));
            v.m_vecTangent = Unit(matRotation.TransformDirection(v.m_vecTangent));
        }
    }
    if (m_bBuildingBasicVertices)
    {
        KeepBasicVertices(object);
        object.m_vecVertices.swap(m_vecChunkVertices);
    }
}

void CTreeGeometry::KeepBasicVertices(SExportObject& object)
{
    for (const SExportVertex& v : object.m_vecVertices)
    {
        SExportBasicVertex basic;
        basic.m_vecPosition = v.GetPosition();
        basic.m_vecNormal = v.m_vecNormal;
        basic.m_afTexCoords[0] = v.m_afTexCoords[0];
        basic.m_afTexCoords[1] = v.m_afTexCoords[1];
        // A chunk's vertices have one key: runs of one key share an entry (points compare the
        // keys, not their places).
        if (object.m_vecElementKeys.empty() || object.m_vecElementKeys.back() != v.m_uElementKey)
            object.m_vecElementKeys.push_back(v.m_uElementKey);
        basic.m_uElement = static_cast<uint32_t>(object.m_vecElementKeys.size() - 1);
        basic.m_uShell = v.m_uShell;
        basic.m_ucGeometryType = v.m_ucGeometryType;
        basic.m_bBlended = v.m_fBlend < 1.0f;
        if (v.m_ucGeometryType == kExportFacingLeaf)
            object.m_vecFacingExtents.push_back({v.m_vecAnchor, v.m_vecOffset.Length()});
        object.m_vecBasicVertices.push_back(basic);
    }
    object.m_vecVertices.clear();
}

int32_t CTreeGeometry::AddExportVertex(SExportObject& object, uint32_t uiIndex, const CNodeSkin& mesh,
                                       const SGeometryChunk& chunk, std::vector<int32_t>& vecVertices,
                                       const SBakeGroup* pGroup, const CWindStateMgr& windState, bool bTwoSided)
{
    if (vecVertices[uiIndex] >= 0)
        return vecVertices[uiIndex];
    const int32_t nIndex = static_cast<int32_t>(object.GetVertexCount());
    vecVertices[uiIndex] = nIndex;

    const CSkinVertex& mv = mesh.m_pVertices[uiIndex];
    static const CSkinSideRecord s_defaultSide;
    const CSkinSideRecord& side = mesh.m_pSideRecords != nullptr ? mesh.m_pSideRecords[uiIndex] : s_defaultSide;
    const int32_t nType = chunk.m_eGeometryType;
    const bool bLeaf = IsLeafType(nType);

    SExportVertex v;
    v.m_vecAnchor = (bLeaf || nType == kExportFrond) ? mv.m_vAnchor : mesh.m_vAnchor;
    // Positions of a skin that stores them relative to its anchor are moved back to model space.
    const LumVector3 vecAdded = mesh.m_bAnchorAdded ? mesh.m_vAnchor : LumVector3{};
    if (bLeaf)
    {
        v.m_vecLodOffset = mv.m_vLodPosition;
        v.m_vecOffset = mv.m_vPosition;
    }
    else
    {
        v.m_vecLodOffset = mv.m_vLodPosition + vecAdded - v.m_vecAnchor;
        v.m_vecOffset = mv.m_vPosition + vecAdded - v.m_vecAnchor;
    }
    v.m_vecNormal = mv.m_vNormal;
    v.m_vecBinormal = mv.m_vBinormal;
    v.m_vecTangent = mv.m_vTangent;
    v.m_fAmbientOcclusion = mv.m_fOcclusion;
    v.m_afTexCoords2[0] = side.m_afTexCoords[0];
    v.m_afTexCoords2[1] = side.m_afTexCoords[1];

    float u = mv.m_afTexCoords[0] + chunk.m_vecUvOffset.x;
    float t = mv.m_afTexCoords[1] + chunk.m_vecUvOffset.y;
    if (pGroup != nullptr)
    {
        const SBakeGroup& g = *pGroup;
        const float us = g.m_bUnwrapped ? u - side.m_afSurfaceCoords[0] : u;
        const float vs = t;
        const float fCos = std::cos(g.m_fAngle), fSin = std::sin(g.m_fAngle);
        const float ur = fCos * us - fSin * vs;
        const float vr = fSin * us + fCos * vs;
        // A box without extent maps onto its minimum rather than dividing by zero.
        const float fBoxU = g.m_fMaxU - g.m_fMinU, fBoxV = g.m_fMaxV - g.m_fMinV;
        const float un = fBoxU != 0.0f ? (ur - g.m_fMinU) / fBoxU : 0.0f;
        const float vn = g.m_bWrapV ? vr : (fBoxV != 0.0f ? (vr - g.m_fMinV) / fBoxV : 0.0f);
        if (g.m_nTile < 1)
        {
            u = g.m_fPlaceX + un * g.m_fPlaceWidth;
            t = g.m_bWrapV ? vn : g.m_fPlaceY + vn * g.m_fPlaceHeight;
        }
        else
        {
            const int nTile = g.m_nTile - 1001;
            u = un + static_cast<float>(nTile % 10);
            t = vn + static_cast<float>(nTile / 10);
        }
        if (g.m_fAngle != 0.0f)
        {
            LumMatrix3 rotation;
            rotation.RotateAxisAngle(v.m_vecNormal, -g.m_fAngle * kRadiansToDegrees);
            v.m_vecBinormal = Unit(rotation.Transform(v.m_vecBinormal));
            v.m_vecTangent = Unit(rotation.Transform(v.m_vecTangent));
        }
    }
    v.m_afTexCoords[0] = u;
    v.m_afTexCoords[1] = t;

    if (m_Settings.m_bAnimationWind)
    {
        object.m_vecWindData.resize(object.m_vecWindData.size() + 16);
        FillWindData(object.m_vecWindData.data() + object.m_vecWindData.size() - 16, mv, windState.GetType());
    }
    v.m_vecGrowthOffset = side.m_vGrowthReference;
    v.m_fBlend = std::min(1.0f, std::max(0.0f, mv.m_fRefineWeight));
    v.m_afColor[0] = static_cast<float>(mv.m_uiColor & 0xFFu) / 255.0f;
    v.m_afColor[1] = static_cast<float>((mv.m_uiColor >> 8) & 0xFFu) / 255.0f;
    v.m_afColor[2] = static_cast<float>((mv.m_uiColor >> 16) & 0xFFu) / 255.0f;
    v.m_uElementKey = chunk.m_pSourceObject != nullptr
                          ? static_cast<uint64_t>(reinterpret_cast<uintptr_t>(chunk.m_pSourceObject))
                          : static_cast<uint64_t>(reinterpret_cast<uintptr_t>(chunk.m_pNode)) +
                                static_cast<uint64_t>(static_cast<int64_t>(chunk.m_nPart));
    v.m_ucGeometryType = static_cast<uint8_t>(nType);
    v.m_bPartFlag = chunk.m_bPartFlag;
    if (chunk.m_uiShellVertices != 0 && chunk.m_uiShellCount != 0)
        v.m_uShell = static_cast<uint16_t>((uiIndex / chunk.m_uiShellVertices) % chunk.m_uiShellCount);
    v.m_nBoneId = side.m_nBoneId;
    v.m_bTwoSided = bTwoSided;
    object.m_vecVertices.push_back(v);
    return nIndex;
}

void CTreeGeometry::FinalizeObject(SExportObject& object, const LumVector3& parentPosition)
{
    object.m_nId = m_nObjectCount++;

    // Shared points: one per (element, shell, position); SubDBranch vertices (key 0) share with any
    // vertex at their position, and any vertex shares with a key-0 point at its position.
    // The tables and the vertex-to-point map are freed before the faces are worked on and
    // before the children are finished, so that no two objects' tables are held at once.
    const size_t uVertexCount = object.GetVertexCount();
    const CVertexKeys vertices(object);
    const bool bBasic = !object.m_vecBasicVertices.empty();
    std::vector<int32_t> vecVertexPoint(uVertexCount, -1);
    {
        object.m_vecPoints.clear();
        // Only key-0 vertices look points up by position alone: without them that table stays
        // empty.
        bool bAnyKeyZero = false;
        for (size_t i = 0; i < uVertexCount && !bAnyKeyZero; ++i)
        {
            const uint8_t ucType = vertices.GeometryType(i);
            bAnyKeyZero = !IsLeafType(ucType) && (ucType == kExportSubDBranch || vertices.ElementKey(i) == 0);
        }
        CPointTable tableKeyed(uVertexCount, true, object.m_vecPoints, vertices);
        CPointTable tableAnyKey(bAnyKeyZero ? uVertexCount : 0, false, object.m_vecPoints, vertices);
        CPointTable tableZeroKey(0, false, object.m_vecPoints, vertices);
        size_t uFacing = 0;
        for (size_t i = 0; i < uVertexCount; ++i)
        {
            const uint8_t ucType = vertices.GeometryType(i);
            const LumVector3 p = vertices.Position(i);
            const int32_t nNewPoint = static_cast<int32_t>(object.m_vecPoints.size());
            if (IsLeafType(ucType))
            {
                vecVertexPoint[i] = nNewPoint;
                object.m_vecPoints.push_back(static_cast<int32_t>(i));
                if (ucType == kExportFacingLeaf)
                {
                    const SExportFacingExtent extent =
                        bBasic ? object.m_vecFacingExtents[uFacing++]
                               : SExportFacingExtent{object.m_vecVertices[i].m_vecAnchor,
                                                     object.m_vecVertices[i].m_vecOffset.Length()};
                    const float r = extent.m_fRadius;
                    for (int a = 0; a < 3; ++a)
                        for (float s : {-r, r})
                        {
                            LumVector3 q = extent.m_vecAnchor;
                            q[a] += s;
                            object.m_boxBounds.GrowToInclude(q);
                        }
                }
                else
                {
                    object.m_boxBounds.GrowToInclude(p);
                }
                continue;
            }
            const uint64_t uKey = ucType == kExportSubDBranch ? 0 : vertices.ElementKey(i);
            const uint16_t uShell = uKey == 0 ? 0 : vertices.Shell(i);
            int32_t nPoint = -1;
            if (uKey == 0)
            {
                nPoint = tableAnyKey.Find(0, 0, p);
            }
            else
            {
                nPoint = tableKeyed.Find(uKey, uShell, p);
                if (nPoint < 0)
                    nPoint = tableZeroKey.Find(0, 0, p);
            }
            if (nPoint < 0)
            {
                nPoint = nNewPoint;
                object.m_vecPoints.push_back(static_cast<int32_t>(i));
                tableKeyed.Insert(uKey, uShell, p, nPoint);
                if (bAnyKeyZero)
                    tableAnyKey.Insert(0, 0, p, nPoint);
                if (uKey == 0)
                    tableZeroKey.Insert(0, 0, p, nPoint);
                object.m_boxBounds.GrowToInclude(p);
            }
            vecVertexPoint[i] = nPoint;
        }
    }

    // A face of a material on the same points as one before it (in any corner order) is a
    // duplicate that readers drop or draw twice; a triangle with two corners at one place has no
    // area. Neither is kept. (Seam-blend parts, of their own material, may lie on the faces they
    // blend.)
    for (auto& entry : object.m_mapFaces)
    {
        std::vector<SExportFace>& faces = entry.second;
        CKeptFaces keptFaces(faces);
        size_t uKept = 0;
        for (size_t i = 0; i < faces.size(); ++i)
        {
            SExportFace face = faces[i];
            for (int k = 0; k < 4; ++k)
            {
                const int32_t n = face.m_anVertices[k];
                face.m_anPoints[k] = (n >= 0 && static_cast<size_t>(n) < uVertexCount) ? vecVertexPoint[static_cast<size_t>(n)] : -1;
            }
            const bool bQuad = face.IsQuad();
            const std::array<int32_t, 4> key = SortedFacePoints(face);
            const bool bMapped = key[bQuad ? 0 : 1] >= 0;
            // Points of other elements may lie at one place: a triangle on two of them is flat too.
            auto at = [&object](int32_t nPoint) {
                return object.GetVertexPosition(static_cast<size_t>(object.m_vecPoints[static_cast<size_t>(nPoint)]));
            };
            const bool bFlat = !bQuad && bMapped &&
                               (key[1] == key[2] || key[2] == key[3] || at(key[1]) == at(key[2]) ||
                                at(key[2]) == at(key[3]) || at(key[1]) == at(key[3]));
            if (bMapped && (bFlat || !keptFaces.Insert(key, static_cast<uint32_t>(uKept))))
            {
                --object.m_nPolygonCount;
                --(bQuad ? object.m_nQuadCount : object.m_nTriangleCount);
                continue;
            }
            faces[uKept++] = face;
        }
        faces.resize(uKept);
        m_nPolygonTotal += static_cast<int32_t>(faces.size());
    }
    std::vector<int32_t>().swap(vecVertexPoint);

    if (m_Settings.m_bTextureFlipV)
    {
        const int64_t nCount = static_cast<int64_t>(uVertexCount);
        if (bBasic)
        {
#pragma omp parallel for
            for (int64_t i = 0; i < nCount; ++i)
            {
                SExportBasicVertex& v = object.m_vecBasicVertices[static_cast<size_t>(i)];
                v.m_afTexCoords[1] = 1.0f - v.m_afTexCoords[1];
            }
        }
        else
        {
#pragma omp parallel for
            for (int64_t i = 0; i < nCount; ++i)
            {
                SExportVertex& v = object.m_vecVertices[static_cast<size_t>(i)];
                v.m_afTexCoords2[1] = 1.0f - v.m_afTexCoords2[1];
                v.m_afTexCoords[1] = 1.0f - v.m_afTexCoords[1];
            }
        }
    }

    const int nFlips = (m_Settings.m_bTransformFlipX ? 1 : 0) + (m_Settings.m_bTransformFlipY ? 1 : 0) +
                       (m_Settings.m_bTransformFlipZ ? 1 : 0);
    if (nFlips % 2 == 1)
    {
        for (auto& entry : object.m_mapFaces)
        {
            std::vector<SExportFace>& faces = entry.second;
            const int64_t nCount = static_cast<int64_t>(faces.size());
#pragma omp parallel for
            for (int64_t i = 0; i < nCount; ++i)
            {
                SExportFace& face = faces[static_cast<size_t>(i)];
                const int nOther = face.IsQuad() ? 3 : 2;
                std::swap(face.m_anPoints[1], face.m_anPoints[nOther]);
                std::swap(face.m_anVertices[1], face.m_anVertices[nOther]);
            }
        }
    }

    OrderFacesByClass(object, vertices, uVertexCount);

    object.m_vecRelPosition = object.m_vecAbsPosition - parentPosition;
    object.m_boxTotalBounds = object.m_boxBounds;
    for (SExportObject* pChild : object.m_vecChildren)
    {
        FinalizeObject(*pChild, object.m_vecAbsPosition);
        if (pChild->m_boxTotalBounds.IsValid())
            object.m_boxTotalBounds.GrowToInclude(pChild->m_boxTotalBounds);
    }
}

void CTreeGeometry::FinalizeBones()
{
    for (auto& entry : m_mapBones)
    {
        SExportBone& bone = entry.second;
        bone.m_vecStart = m_matExport.Transform(bone.m_vecStart);
        bone.m_vecEnd = m_matExport.Transform(bone.m_vecEnd);
        bone.m_fRadius *= m_Settings.m_fTransformScale;
        const auto parent = m_mapBones.find(bone.m_nParentId);
        if (parent != m_mapBones.end() && parent->first != entry.first)
            parent->second.m_vecChildren.push_back(bone.m_nId);
        else
            bone.m_nParentId = 0;
    }
}

void CTreeGeometry::AddSpinePoints(SExportObject& object, const std::vector<SSpineVertex>* pSpine)
{
    if (pSpine == nullptr || pSpine->empty())
        return;
    const size_t uFirst = object.m_vecSpinePoints.size();
    const int64_t nCount = static_cast<int64_t>(pSpine->size());
    object.m_vecSpineStarts.push_back(uFirst);
    object.m_vecSpinePoints.resize(uFirst + pSpine->size());
#pragma omp parallel for
    for (int64_t i = 0; i < nCount; ++i)
    {
        const SSpineVertex& sv = (*pSpine)[static_cast<size_t>(i)];
        SExportSpinePoint& point = object.m_vecSpinePoints[uFirst + static_cast<size_t>(i)];
        point.m_vecPosition = sv.m_vecPosition;
        point.m_fRadius = sv.m_fRadius;
        for (int k = 0; k < 3; ++k)
            for (int nLevel = 0; nLevel < 4; ++nLevel)
                point.m_afWind[k][nLevel] = sv.m_afWind[3 * nLevel + k];
    }
}
