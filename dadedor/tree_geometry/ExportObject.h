#pragma once
// The export object tree that every exporter walks: SExportObject nodes with their export
// vertices (SExportVertex), shared points, faces per material (SExportFace) and spine points
// (SExportSpinePoint). CTreeGeometry builds and finishes the tree (BuildObjects,
// FinalizeObject); exporters only read it. Vertices and bounds stay in model space: exporters
// apply the geometry's export matrix when they write.
//
// Ownership: an object owns its children (deleted by Clear); chunk pointers point into the
// geometry's chunk list and stay valid until the geometry is reset. Not thread safe.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumVector.h"

class CNode;
struct SGeometryChunk;

// One vertex of an export object. The position is anchor + offset. Its wind floats are kept
// beside it in the object (SExportObject::GetWindData).
struct SExportVertex
{
    LumVector3 m_vecLodOffset;      // LOD position minus the anchor (leaves: the LOD position)
    LumVector3 m_vecAnchor;         // leaves and fronds: the vertex's anchor; others: the mesh's
    LumVector3 m_vecOffset;         // position minus the anchor (leaves: the position)
    LumVector3 m_vecNormal;
    LumVector3 m_vecBinormal;
    LumVector3 m_vecTangent;
    float m_fAmbientOcclusion = 1.0f;
    float m_afTexCoords2[2] = {0.0f, 0.0f};  // second texture coordinates
    float m_afTexCoords[2] = {0.0f, 0.0f};   // u, v (v already flipped when asked)
    LumVector3 m_vecGrowthOffset;
    float m_fBlend = 1.0f;                   // 1 opaque; seam-blend bands fall below 1
    float m_afColor[3] = {1.0f, 1.0f, 1.0f}; // red, green, blue in 0..1
    uint64_t m_uElementKey = 0;              // source object, else node address plus part
    uint8_t m_ucGeometryType = 7;            // EExportGeometryType
    bool m_bPartFlag = false;
    bool m_bTwoSided = false;
    uint16_t m_uShell = 0;                   // vertices of other shells of one element share no points
    int32_t m_nBoneId = 0;                   // 1-based; 0 none

    LumVector3 GetPosition() const { return m_vecAnchor + m_vecOffset; }
};

// An export vertex as a writer of positions, normals and texture coordinates alone keeps it
// (CTreeGeometryExporter::ReadsVertexBasicsOnly), with what the finishing pass reads of it to
// share points and order faces: 40 bytes where SExportVertex takes 144.
struct SExportBasicVertex
{
    LumVector3 m_vecPosition;                // SExportVertex::GetPosition
    LumVector3 m_vecNormal;
    float m_afTexCoords[2] = {0.0f, 0.0f};
    uint32_t m_uElement = 0;                 // its element key's place in SExportObject::m_vecElementKeys
    uint16_t m_uShell = 0;
    uint8_t m_ucGeometryType = 7;
    bool m_bBlended = false;                 // SExportVertex::m_fBlend below 1
};

// What the bounds take of a camera-facing leaf's basic vertex: the box around its anchor
// reaches as far as the corner.
struct SExportFacingExtent
{
    LumVector3 m_vecAnchor;
    float m_fRadius = 0.0f;
};

// A triangle or quad: point indices, then vertex indices. A triangle has -1 in both fourth
// places.
struct SExportFace
{
    int32_t m_anPoints[4] = {-1, -1, -1, -1};
    int32_t m_anVertices[4] = {-1, -1, -1, -1};

    bool IsQuad() const { return m_anPoints[3] != -1 && m_anVertices[3] != -1; }
};

// One point of a branch spine.
struct SExportSpinePoint
{
    LumVector3 m_vecPosition;
    float m_afUnused[3] = {0.0f, 0.0f, 0.0f};
    float m_fRadius = 0.0f;
    // Row k holds component k of the wind triples of levels 0, 1, 2 and 3.
    float m_afWind[3][4] = {};
};

// Kind indices of kind grouping (m_nKind); kExportKindNone for every other grouping.
enum EExportObjectKind : int32_t
{
    kExportKindBranches = 0,
    kExportKindFronds = 1,
    kExportKindLeaves = 2,
    kExportKindFacingLeaves = 3,
    kExportKindBillboards = 4,
    kExportKindNone = 5,
};

struct SExportObject
{
    // Everything empty, counters 0, boxes empty, kind none.
    SExportObject() = default;
    SExportObject(const SExportObject&) = delete;
    SExportObject& operator=(const SExportObject&) = delete;
    // Frees the object's own containers; children are freed by Clear, which the geometry calls
    // on the root before destroying it (done here too, so no child is ever leaked).
    ~SExportObject();

    // Clears and deletes every child, empties every list, zeroes the counters and positions,
    // nulls the hierarchy key and empties both boxes. Name and kind stay.
    void Clear();

    // The number of branch spines and the points [first, end) of spine k; spine points
    // without starts are one spine.
    size_t GetSpineCount() const
    {
        return m_vecSpineStarts.empty() ? (m_vecSpinePoints.empty() ? 0 : 1) : m_vecSpineStarts.size();
    }
    // The 16 wind floats of vertex i, or 16 zeros when the object keeps none for it.
    const float* GetWindData(size_t i) const;

    // The object's vertices, whichever form it keeps them in (m_vecVertices or
    // m_vecBasicVertices): their count and what every writer reads of vertex i.
    size_t GetVertexCount() const { return m_vecVertices.size() + m_vecBasicVertices.size(); }
    LumVector3 GetVertexPosition(size_t i) const
    {
        return m_vecBasicVertices.empty() ? m_vecVertices[i].GetPosition() : m_vecBasicVertices[i].m_vecPosition;
    }
    const LumVector3& GetVertexNormal(size_t i) const
    {
        return m_vecBasicVertices.empty() ? m_vecVertices[i].m_vecNormal : m_vecBasicVertices[i].m_vecNormal;
    }
    const float* GetVertexTexCoords(size_t i) const
    {
        return m_vecBasicVertices.empty() ? m_vecVertices[i].m_afTexCoords : m_vecBasicVertices[i].m_afTexCoords;
    }

    void GetSpineRange(size_t k, size_t& first, size_t& end) const
    {
        first = k < m_vecSpineStarts.size() ? m_vecSpineStarts[k] : 0;
        end = k + 1 < m_vecSpineStarts.size() ? m_vecSpineStarts[k + 1] : m_vecSpinePoints.size();
    }

    int32_t m_nId = 0;                          // pre-order number, the root 0
    std::string m_sName;
    LumVector3 m_vecAbsPosition;
    LumVector3 m_vecRelPosition;                // absolute minus the parent's absolute position
    LumBoundingBox m_boxBounds;                 // the object's own points
    LumBoundingBox m_boxTotalBounds;            // the object and its descendants
    std::vector<SExportObject*> m_vecChildren;  // creation order; owned
    std::vector<SGeometryChunk*> m_vecChunks;   // chunks filed here, in chunk order
    std::vector<SExportVertex> m_vecVertices;
    // Or, built for a writer of the basic vertex alone, these in their place (m_vecVertices is
    // then empty): the vertices, the element keys they name, and per camera-facing leaf vertex,
    // in vertex order, its extent.
    std::vector<SExportBasicVertex> m_vecBasicVertices;
    std::vector<uint64_t> m_vecElementKeys;
    std::vector<SExportFacingExtent> m_vecFacingExtents;
    // Per vertex, in vertex order: its 16 wind floats, arranged by the wind type. Only animated
    // wind reads them, so only an export of animated wind keeps them; otherwise empty.
    std::vector<float> m_vecWindData;
    std::vector<int32_t> m_vecPoints;           // per point: the vertex that carries it
    std::map<int32_t, std::vector<SExportFace>> m_mapFaces;  // per material, ascending id
    int32_t m_nQuadCount = 0;
    int32_t m_nTriangleCount = 0;
    int32_t m_nPolygonCount = 0;
    int32_t m_nLeafReferenceCount = 0;
    std::map<int32_t, std::vector<SGeometryChunk*>> m_mapLeafReferences;
    // The spine points of every branch filed here, one branch after the other; spine k runs
    // from m_vecSpineStarts[k] up to the next start (or the end).
    std::vector<SExportSpinePoint> m_vecSpinePoints;
    std::vector<size_t> m_vecSpineStarts;
    CNode* m_pHierarchyKey = nullptr;           // node the object stands for (hierarchy grouping)
    int32_t m_nKind = kExportKindNone;
};

// Kind names by index ("Branches" ... "Billboards"); empty outside 0..4.
const char* GetExportKindName(int nKind);
// Geometry type names ("Branches", "SubDivBranches", "Caps", "Fronds", "Leaves",
// "CameraFacingLeaves", "Meshes"); empty outside 0..6.
const char* GetExportGeometryTypeName(int nType);
