#pragma once
// One level of detail of a mesh asset: vertices, triangle and quad index lists, boxes, unit
// scale, anchors, leaf references, the lazily built search mesh and the cutout settings.
// Plain value type; copies share the search mesh (a handle), everything else is copied deeply.
// Not locked: a level is changed on one thread while nobody else reads it.
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CNodeSkin;

// The 37-float vertex record (148 bytes, stored in files exactly as held).
struct SMeshVertex
{
    float m_afPosition[3] = {0.0f, 0.0f, 0.0f};
    float m_afNormal[3] = {0.0f, 0.0f, 0.0f};
    float m_afBinormal[3] = {0.0f, 0.0f, 0.0f};
    float m_afTangent[3] = {0.0f, 0.0f, 0.0f};
    float m_afTexcoord[2] = {0.0f, 0.0f};
    float m_afTexcoord2[2] = {0.0f, 0.0f};
    float m_afColor[3] = {1.0f, 1.0f, 1.0f};
    // Carried along into the search mesh's side record.
    float m_afCarried[2] = {0.0f, 0.0f};
    float m_afExtra[16] = {};

    float* Data() { return m_afPosition; }
    const float* Data() const { return m_afPosition; }
};
static_assert(sizeof(SMeshVertex) == 148, "the vertex record is stored byte for byte");
static_assert(offsetof(SMeshVertex, m_afTexcoord) == 12 * 4 && offsetof(SMeshVertex, m_afColor) == 16 * 4 &&
                  offsetof(SMeshVertex, m_afExtra) == 21 * 4,
              "vertex record layout");

// Orders vertex records over position, normal, texture coordinate, second pair and colour
// (13 values, ordinary float less-than), for merging identical vertices.
struct SMeshVertexLess
{
    bool operator()(const SMeshVertex& a, const SMeshVertex& b) const;
};

// Merges identical vertices while a file is read: two records are the same vertex when neither
// is SMeshVertexLess than the other (equal in the 13 values; +0 and -0 alike). Hashed, so a
// corner costs one look-up; indices are handed out in order of first appearance.
class CMeshVertexIndexMap
{
public:
    // The index in vertices of the record identical to v; v is appended when it is new.
    uint32_t Add(const SMeshVertex& v, std::vector<SMeshVertex>& vertices);

private:
    struct SKey
    {
        float m_af[13];
        bool operator==(const SKey& o) const;
    };
    struct SKeyHash
    {
        size_t operator()(const SKey& k) const;
    };
    std::unordered_map<SKey, uint32_t, SKeyHash> m_map;
};

// One attachment anchor (40 bytes in files).
struct SMeshAnchor
{
    int32_t m_nId = -1;
    float m_afValues[7] = {};
    int32_t m_nCount = 1;
    uint8_t m_ucFlag = 1;
    uint8_t m_aucPad[3] = {};
};
static_assert(sizeof(SMeshAnchor) == 40, "the anchor record is stored byte for byte");

// One leaf placement read from a raw mesh file and snapped onto the level when it loads.
struct SMeshLeafReference
{
    int32_t m_nTriangle = -1;        // position in Indices of the nearest triangle's first index
    float m_fDistance = 0.0f;        // distance of the oriented position from the origin, unit-scaled
    float m_afPosition[3] = {};      // as read: position; after loading: barycentric weights
    float m_afFrame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // three rows of three
    int32_t m_nMaterial = 0;         // material number, counted from 1 in order of appearance
};
static_assert(sizeof(SMeshLeafReference) == 60, "the leaf reference record is stored byte for byte");

struct SMeshLod
{
    SMeshLod();

    std::vector<SMeshVertex> m_vVertices;
    std::vector<uint32_t> m_vIndices;           // three per triangle
    std::vector<float> m_vNormalizedRadii;      // one per vertex, 0..1
    std::vector<uint32_t> m_vQuadIndices;       // four per quad; c == d marks a triangle
    std::string m_sFilename;                    // absolute in memory; may end in "#selection"
    float m_afExtents[6];                       // min x, y, z, max x, y, z (unit-scaled)
    float m_afOrigExtents[6];                   // the same box in file units
    float m_fOrigScale = 1.0f;
    bool m_bFileConfirmed = true;
    std::vector<SMeshAnchor> m_vAnchors;
    std::vector<SMeshLeafReference> m_vLeafReferences;
    // Triangle search structure with octree, in file units; built on demand, shared by copies.
    std::shared_ptr<CNodeSkin> m_pSearchMesh;

    // Cutout.
    bool m_bHasCutout = false;
    bool m_bCutoutTwoSided = false;
    bool m_bImproveFolding = false;
    float m_fTessellation = 0.0f;
    float m_fAngle = 0.0f;
    float m_fPivotX = 0.0f;
    float m_fPivotY = 0.0f;
    std::vector<float> m_vPoints;               // (x, y) pairs of the outline
    std::vector<bool> m_vMaskBits;
    std::vector<float> m_vCutoutAnchors;        // (x, y) pairs
    std::vector<int32_t> m_vAnchorIds;
    std::vector<int32_t> m_vAnchorSides;
    std::vector<uint32_t> m_vCutoutColors;      // packed, red in the lowest byte

    // Reads Filename (its path before a "#" selection suffix chooses the reader) into the level
    // without any processing: quads become triangles, Extents grows by the positions read (it is
    // not reset first). True when the level then has vertices and triangles. No message.
    bool LoadFile();

    // Compiles the level's triangles (normal, texture coordinate and unit-scaled position of
    // every index) into a new GL display list and returns its name. GUI thread, GL current.
    uint32_t BuildDisplayList() const;

    // Sets every radius to the vertex's distance from the origin over the largest distance.
    void ComputeNormalizedRadii();
    // Copies everything but the search mesh, which this level then no longer has.
    SMeshLod& CopyFrom(const SMeshLod& other);

    // Brings triangles and quads into agreement: without bKeepQuads, a level with both lists
    // pairs its triangles into quads, appends the quads read and rebuilds the triangles from all
    // quads; then an empty list is derived from the other.
    void SyncFaceLists(bool bKeepQuads);
    // Replaces the quads by quads paired from the triangles (squarest pairs first; lone
    // triangles become (a, b, c, c)). The result does not depend on the thread count.
    void BuildQuadsFromTriangles();
    // Appends the triangles of every quad: (a, b, d) and (b, c, d), each when its corners differ.
    void AppendTrianglesFromQuads();
    // True when every triangle and quad index names one of the level's vertices.
    bool IndicesInRange() const;

    // Box helpers: the empty box (+FLT_MAX minimum, -FLT_MAX maximum) and growing by a point.
    static void ResetBox(float afBox[6]);
    static void GrowBox(float afBox[6], const float afPoint[3]);
    // True when no value is a sentinel and the minimum is not above the maximum on any axis.
    static bool IsRealBox(const float afBox[6]);
};

// The display list of a small icon model in mesh vertex text, positions as stored. When the
// name is empty or the file cannot be opened: "<error>Failed to load model '%s'." and a new,
// empty list, so that callers can draw the result unconditionally. GUI thread, GL current.
uint32_t LoadModelDisplayList(const std::string& fileName);

// Largest interior angle of the triangle (a, b, c) in degrees; 0 for a zero-length edge.
float TriangleCornerAngle(const float afA[3], const float afB[3], const float afC[3]);
