#pragma once
// CNodeSkin: the one mesh container of the node kinds. One skin per geometry part and level of
// detail, owned by its node. It holds the GPU vertices (CSkinVertex, laid out as the render
// buffers upload them), a parallel array of side records, a triangle index list, an optional
// quad index list, an anchor, a bounding box, flags and two search structures built on
// request (the triangle cache and the triangle octree).
//
// A skin is a plain object with public fields: the render buffers and exporters read the
// arrays directly. It has no lock: one thread writes a skin at a time; the searches only read
// it (ClosestTriangleCached builds the cache on first use, so a caller that searches one skin
// from several threads builds the cache or the octree first). A few passes split their loop
// over OpenMP threads internally and return when all are done.
//
// Growth never keeps contents: a reserve that has to grow frees the old storage and makes a
// new block, zero-filled so that render copies never carry stray bytes; the ...ForOverwrite
// forms leave a new block as it comes, for builders that write every word they count. Callers
// keep counts within capacities; the index-count setters hold a count to the capacity and
// report the caller's fault as an internal error.
#include <cstdint>
#include <string>
#include <vector>

#include "dadedor/node_core/SkinVertex.h"
#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumRay.h"
#include "lumcommon_source/LumVector.h"

class CMeshRenderBuffer;
class COctree;
class LumMasterXMLInterface;
struct LumMatrix4;
struct SOctreeHit;

// Per-triangle planes, normals and edges from the stored positions (anchor not added), built
// by CNodeSkin::BuildTriangleCache. Entry i belongs to the triangle at index position 3i.
struct STriangleCache
{
    std::vector<LumVector4> m_vecPlanes;        // unit normal and d = -normal . P0; (0, 0, 1, 0) if unset
    std::vector<LumVector3> m_vecNormals;       // the same unit normal
    std::vector<LumVector3> m_vecFirstEdges;    // P1 - P0
    std::vector<LumVector3> m_vecSecondEdges;   // P2 - P0
};

class CNodeSkin
{
public:
    // --- construction and copying ---
    // Empty: no storage, anchor 0, bounds empty, strip state reset, only m_bStripForward set.
    CNodeSkin();
    // Constructs empty, then Assign(other).
    CNodeSkin(const CNodeSkin& other);
    CNodeSkin& operator=(const CNodeSkin& other) { return Assign(other); }
    // Frees the vertex block, both index lists, the octree and the triangle cache.
    ~CNodeSkin();

    // Copies vertices, side records, triangle and quad indices (storage reused when large
    // enough, freed when other has none), flags except m_bSubtractAnchorInRender and bit 7,
    // the anchor, the pending occlusion and the strip state. A triangle cache is rebuilt from
    // the new triangles when other has one; the octree is released, never copied. The render
    // index range becomes 0; bounds, render vertex range and render buffer links stay.
    CNodeSkin& Assign(const CNodeSkin& other);

    // --- growth and counts ---
    // Capacity below n: the old block is freed and a new zeroed one for n vertices and side
    // records made. In every case the vertex count becomes n.
    void ReserveVertices(uint32_t n);
    // ReserveVertices without zeroing a new block: for a caller that writes every word of
    // vertices and side records 0 to n - 1 before anything reads them (a reused block keeps the
    // previous contents either way).
    void ReserveVerticesForOverwrite(uint32_t n);
    // The same for the triangle and quad index lists.
    void ReserveIndices(uint32_t n);
    void ReserveQuadIndices(uint32_t n);
    // ReserveIndices without zeroing a new list: for a caller that writes every index below the
    // count it finally sets (SetIndexCount).
    void ReserveIndicesForOverwrite(uint32_t n);
    // With bRelease the storage is freed (null, count and capacity 0); otherwise count 0.
    void ClearVertices(bool bRelease);
    void ClearIndices(bool bRelease);
    void ClearQuadIndices(bool bRelease);
    // All three counts and the four render range fields become 0; storage stays.
    void ResetCounts();
    // Lowers the vertex count to n. A larger n changes nothing and prints
    // "<error>[INTERNAL ERROR] Actual vertices used greater than number computed.\n".
    void SetVertexCount(uint32_t n);
    // Lowers the vertex count by n, to 0 when n exceeds it.
    void ReleaseVertices(uint32_t n);
    // Sets the triangle index count (held to the capacity, see the file comment).
    void SetIndexCount(uint32_t n);
    uint32_t GetTriangleCount() const { return m_uiNumIndices / 3; }

    // --- anchor, flags, bounds, per-vertex fills ---
    void SetAnchor(const LumVector3& anchor, bool bAdded);
    // Unless m_bNoAnchor: writes the anchor into the anchor copy of every vertex in use.
    void ApplyAnchor();
    void SetBounds(const LumBoundingBox& box) { m_boxBounds = box; }
    // Starts a new strip for AddStripIndex.
    void BeginStrip();
    // Adds one strip index; writes a triangle at uiWritePos (advancing it by 3) once the strip
    // has three pairwise different indices, alternating the winding. The caller reserves the
    // list and sets the index count from the final write position.
    void AddStripIndex(int32_t nIndex, uint32_t& uiWritePos);
    // Writes nValue into the bone id of every side record in use.
    void SetSideRecordField(int32_t nValue);
    // Writes fValue into the refinement weight of every vertex in use.
    void SetVertexLodValue(float fValue);

    // --- bounds and measures ---
    // Grows box by every vertex the triangle list references (NaN positions skipped), with the
    // anchor added when m_bAnchorAdded.
    void ComputeBounds(LumBoundingBox& box) const;
    // The same with each position transformed by the matrix first.
    void ComputeWorldBounds(LumBoundingBox& box, const LumMatrix4& matrix) const;
    // Sum of the triangle areas.
    float ComputeArea() const;
    // Centre (mean of the vertices in use) and radius (largest distance from it) into
    // pSphere[0..3]; returns the radius. An empty skin gives 0, 0, 0, 0.
    float ComputeBoundingSphere(float* pSphere) const;

    // --- passes over all vertices ---
    // Unless the point is 0: subtracts it from every position and LOD position.
    void OffsetPositions(const LumVector3& offset);
    // Position := stored position of the side record, for every vertex (parallel).
    void RestoreStoredPositions();
    // The plain-data half of reading the skin back from its render copy: for each vertex i of
    // this skin's render range, the position of pBufferVertices[m_uiRenderFirstVertex + i] is
    // copied and its occlusion a becomes lo + (hi - lo) clamp((a + b - 0.5) c + 0.5, 0, 1).
    // Nothing happens when the range does not lie inside the uiBufferCount vertices given.
    void CopyBackFromRenderVertices(const CSkinVertex* pBufferVertices, uint32_t uiBufferCount, float fBrightness,
                                    float fContrast, float fMinimum, float fMaximum);
    // Area-weighted vertex normals blended into the old ones (blend held to 0..1), then
    // tangent and binormal made orthogonal; bFlipTangent negates the tangent.
    void ComputeNormals(float fBlend, bool bFlipTangent);

    // --- winding and facing ---
    // Exchanges the second and third index of every triangle and the second and fourth of
    // every quad.
    void FlipWinding();
    // Negates every normal, then flips the winding (only when there are vertices and indices).
    void InvertFaces();
    // Over the triangles from uiFirst to uiEnd (index positions; uiEnd 0 = all): in test mode
    // the range is flipped when at least half of its triangles face against their vertex
    // normals (*pbFlipped true); otherwise it is always flipped (*pbFlipped false).
    // pbFlipped may be null.
    void FixTriangleWinding(bool bTest, bool* pbFlipped, uint32_t uiFirst, uint32_t uiEnd);
    // Assign(other), then normals and tangents negated and the winding flipped.
    void CopyInverted(const CNodeSkin& other);
    // Appends a back copy of the whole skin (normals negated, winding flipped).
    void MakeDoubleSided();

    // --- filling a skin ---
    // Reserves and copies the vertices; side records are not touched.
    void CopyVertices(const std::vector<CSkinVertex>& vecVertices);
    // vecQuads holds whole quads. The triangle list becomes (q0, q1, q2), (q0, q2, q3) per
    // quad; with bKeepQuads the quad list takes the quads, otherwise it is freed.
    void CopyIndices(const std::vector<uint32_t>& vecQuads, bool bKeepQuads);
    // Appends vertices (side records in the reset state) and indices, which already count the
    // skin's existing vertices. Existing contents are kept.
    void AppendGeometry(const std::vector<CSkinVertex>& vecVertices, const std::vector<uint32_t>& vecIndices);
    // Reads a raw skin file (little-endian: uint32 n, n vertices of 164 bytes, uint32 m, m
    // uint32 indices). A missing file gives false with the skin unchanged; a short file, counts
    // the file cannot hold or an index at or above n give false with a "<error>" message and
    // the skin unchanged. On success side records are zero except the occlusion, which takes
    // word 3 of its vertex.
    bool LoadRawFile(const std::string& path);
    // Writes the vertices in use and the triangle list in the raw form above, through a
    // temporary file renamed over the old one. False with a "<error>" message on failure.
    bool SaveRawFile(const std::string& path) const;

    // --- render copy ---
    // Writes the anchor copy (unless m_bNoAnchor), the occlusion from the side record and nId
    // into the skin's own vertices, copies them to pOut (room for the vertex count), subtracts
    // the anchor from the copies when m_bSubtractAnchorInRender, puts the alternate
    // coordinates in place of the copies' binormal when bUseAlternate, and grows box by the
    // skin's bounds when those are valid.
    void FillRenderVertices(CSkinVertex* pOut, LumBoundingBox& box, int32_t nId, bool bUseAlternate);

    // --- packed form: a finished skin kept small (NodeSkinPacked.cpp) ---
    // Packs the vertex block: of the 61 words of a vertex and its side record, a word that every
    // vertex holds alike is kept once, a word that always equals an earlier one is kept as that
    // word's number, and every other word as a column of its own (a finished branch skin varies
    // in 14 words). The block is freed: until Unpack the skin has no vertices (count and
    // capacity 0, m_pVertices and m_pSideRecords null), so readers see an empty skin; indices,
    // quads, anchor, bounds and flags stay. Nothing for an empty or packed skin, for one whose
    // packed form would not be smaller (a few vertices, words that all differ), nor (the skin
    // left as it was) when the packed storage cannot be had. Every later growth, clear or count
    // reset drops the packed form: a skin built again starts from nothing.
    void Pack();
    // Gives a packed skin its vertex block back, every word as it was packed (capacity = count).
    // Nothing unless packed. Throws as ReserveVertices does, the skin then still packed.
    void Unpack();
    bool IsPacked() const { return m_pPackedWords != nullptr; }
    // The vertex count, packed or not.
    uint32_t GetVertexCountAnyForm() const { return m_pPackedWords != nullptr ? m_uiPackedVertices : m_uiNumVertices; }
    // Word nWord (0..40 the vertex, 41..60 its side record) of vertex i, packed or not; i below
    // GetVertexCountAnyForm().
    float GetVertexWord(uint32_t i, int nWord) const;

    // --- debug drawing (GL, immediate mode; needs a current context; in NodeSkinDraw.cpp) ---
    // One point per triangle-list entry with all generic attributes set.
    void DrawPoints() const;
    // Normal (blue), tangent (red) and binormal (green) lines at every vertex of the quad list
    // (else the triangle list). pMatrix may be null.
    void DrawVertexFrames(float fLength, bool bAnchored, const LumMatrix4* pMatrix, bool bIgnoreVertexAnchors) const;

    // --- searches (read only, except that ClosestTriangleCached builds the cache) ---
    // Nearest hit of the ray on a triangle's back side over all triangles. On a hit out
    // receives the interpolated vertex and hit words 0, 1, 7, 8 the interpolated side-record
    // words; false and nothing written otherwise.
    bool IntersectTriangles(const SLumRay& ray, CSkinVertex& out, SSkinHitRecord& hit, bool bAnchored) const;
    // Nearest front-side hit from index position uiFirst on; fFacingLimit below 1 ignores hits
    // whose mean vertex normal n gives n . d >= fFacingLimit; bStopEarly stops at the first hit
    // nearer than fStopDistance.
    bool WalkTriangles(const SLumRay& ray, CSkinVertex& out, SSkinHitRecord& hit, float& fDistance,
                       float fStopDistance, uint32_t uiFirst, bool bAnchored, bool bStopEarly,
                       float fFacingLimit) const;
    // What WalkTriangles writes for a hit on the triangle at index position uiTriangle (its
    // indices valid) with corner weights afW = {1 - u - v, u, v}.
    void BlendWalkHit(uint32_t uiTriangle, const float (&afW)[3], bool bAnchored, CSkinVertex& out,
                      SSkinHitRecord& hit) const;
    // Index position of the triangle nearest to p (stored positions), -1 when none qualifies;
    // without bBothSides triangles whose plane p lies behind are skipped. fDistance receives
    // the distance (sqrt(FLT_MAX) when none); closest the point, only when found.
    int32_t ClosestTriangle(const LumVector3& p, LumVector3& closest, float& fDistance, bool bBothSides) const;
    // Builds or refreshes m_pTriangleCache.
    void BuildTriangleCache();
    // ClosestTriangle through the triangle cache (built when missing).
    int32_t ClosestTriangleCached(const LumVector3& p, LumVector3& closest, float& fDistance, bool bBothSides);
    // Through the octree when there is one, else ClosestTriangleCached.
    int32_t ClosestTriangleFast(const LumVector3& p, LumVector3& closest, float& fDistance, bool bBothSides);
    // Replaces the octree by a new one over every triangle within the box (stored positions).
    void BuildOctree(const LumBoundingBox& box);
    // Nearest ray hit through the octree; false when there is no octree.
    bool IntersectOctree(const SLumRay& ray, CSkinVertex& out, SSkinHitRecord& hit, float& fDistance,
                         bool bTwoSided) const;
    // Every ray hit through the octree, appended to vecHits; nothing without an octree.
    void QueryOctree(const SLumRay& ray, std::vector<SOctreeHit>& vecHits, bool bTwoSided) const;

    // --- XML (NodeSkinXml.cpp) ---
    // Appends the element "<prefix>Skin" under the cursor (cursor unchanged afterwards): the
    // full form with every array when bFull, else the occlusion form. Returns false when the
    // interface refused a write.
    bool SaveXml(bool bFull, LumMasterXMLInterface& xml, const std::string& prefix, int32_t nMaterial,
                 bool bWithWindExtra) const;
    // The occlusion form: vertex count and one occlusion byte per vertex.
    bool SaveCompressedAO(LumMasterXMLInterface& xml, const std::string& prefix) const;
    // Reads "<prefix>Skin" (else "<altPrefix>Skin"); a missing element is no error and changes
    // nothing (true). The occlusion is kept as pending records; bFull also restores the
    // geometry. Counts that the arrays present cannot hold, arrays of the wrong length and
    // indices at or above the vertex count give false with a "<error>" message and leave the
    // skin unchanged.
    bool LoadXml(LumMasterXMLInterface& xml, const std::string& prefix, const std::string& altPrefix, bool bFull);
    // Moves the pending occlusion records into side-record words 2-5 (the neutral record when
    // their number does not match the vertex count); with no pending records and
    // bResetWhenNone every vertex gets the neutral record. Either flag drops the records.
    void ApplyLoadedAO(bool bResetWhenNone, bool bDiscard);

    // --- refinement and quads (NodeSkinRefine.cpp) ---
    // Splits refinable triangles (a corner with refinement weight above -0.5), worst-shaped
    // large ones first, until their count is about (fAmount + 1) times what it was.
    void RefineEdges(float fAmount);
    // Rebuilds the quad list by pairing neighbouring triangles, most rectangular pairs first;
    // unpaired triangles become degenerate quads (i0, i1, i2, i2). The triangle list stays.
    // Independent of the thread count.
    void BuildQuadsFromTriangles();

    // --- fields ---
    CSkinVertex* m_pVertices;             // capacity vertices, then the side records; null when empty
    CSkinSideRecord* m_pSideRecords;      // inside the vertex block, record i beside vertex i
    uint32_t* m_pIndices;                 // three per triangle
    uint32_t* m_pQuadIndices;             // four per quad; null without quads
    uint32_t m_uiNumVertices;
    uint32_t m_uiVertexCapacity;
    uint32_t m_uiNumIndices;
    uint32_t m_uiIndexCapacity;
    uint32_t m_uiNumQuadIndices;
    uint32_t m_uiQuadIndexCapacity;
    LumVector3 m_vAnchor;                 // where the part attaches to its parent
    std::vector<SAmbientOcclusionRecord> m_vecPendingAO;  // read from a file, not yet applied
    int32_t m_iStripLast;
    int32_t m_iStripPrevious;
    STriangleCache* m_pTriangleCache;     // owned; null until built
    COctree* m_pOctree;                   // owned; null until built
    LumBoundingBox m_boxBounds;
    uint32_t m_uiRenderFirstIndex;
    uint32_t m_uiRenderEndIndex;
    uint32_t m_uiRenderFirstVertex;
    uint32_t m_uiRenderEndVertex;
    CMeshRenderBuffer* m_apRenderBuffer[2];  // not owned
    uint32_t m_uiIndicesPerInstance;      // set and read by the leaf generators
    uint32_t m_uiQuadIndicesPerInstance;
    bool m_bHasWindExtra : 1;             // words 17, 18 and 38 came from the file
    bool m_bUserFlag1 : 1;                // carried for the node kinds
    bool m_bUserFlag2 : 1;
    bool m_bStripForward : 1;             // strip parity of AddStripIndex
    bool m_bAnchorAdded : 1;              // positions are relative to the anchor
    bool m_bSubtractAnchorInRender : 1;   // the render copy gets position - anchor
    bool m_bNoAnchor : 1;                 // the anchor copy of the vertices is not written
    bool m_bUnusedFlag : 1;
    uint32_t* m_pPackedWords;             // owned: the packed form (Pack); null unless packed
    uint32_t m_uiPackedVertices;          // the vertex count of the packed form

private:
    // Frees the vertex block and drops a packed form.
    void FreeVertexBlock();
    // Frees the packed form, if any.
    void DropPacked();
    // Replaces this skin's packed form by a copy of other's (which is packed).
    void CopyPackedWords(const CNodeSkin& other);
    void GrowVertexBlock(uint32_t n, bool bZero);
    // Position of vertex i as the anchored operations see it.
    LumVector3 AnchoredPosition(uint32_t i) const;
};

// The weld order of RefineEdges: points snapped to a grid of the tolerance, then compared
// lexicographically by x, y, z. A strict weak ordering; a tolerance of 0, below 0 or not
// finite compares exactly.
struct WeldLess
{
    float m_fTolerance = 0.0f;
    bool operator()(const LumVector3& a, const LumVector3& b) const;
};

// The first of i0, i1, i2 that equals neither edge index; -1 when there is none.
int64_t OppositeVertex(uint32_t i0, uint32_t i1, uint32_t i2, uint32_t uiEdgeA, uint32_t uiEdgeB);

// Inline: the branch skins add every strip index through it.
inline void CNodeSkin::AddStripIndex(int32_t nIndex, uint32_t& uiWritePos)
{
    if (m_iStripLast == -1)
    {
        m_iStripLast = nIndex;
        return;
    }
    if (m_iStripPrevious == -1)
    {
        m_iStripPrevious = m_iStripLast;
        m_iStripLast = nIndex;
        return;
    }
    const bool bForward = m_bStripForward;
    m_bStripForward = !bForward;
    if (m_iStripLast != m_iStripPrevious && m_iStripLast != nIndex && m_iStripPrevious != nIndex)
    {
        const bool bRoom = uint64_t(uiWritePos) + 3 <= m_uiIndexCapacity && m_pIndices != nullptr;
        LUM_ASSERT(bRoom);
        if (bRoom)
        {
            uint32_t* p = m_pIndices + uiWritePos;
            if (bForward)
            {
                p[0] = uint32_t(m_iStripPrevious);
                p[1] = uint32_t(m_iStripLast);
                p[2] = uint32_t(nIndex);
            }
            else
            {
                p[0] = uint32_t(nIndex);
                p[1] = uint32_t(m_iStripLast);
                p[2] = uint32_t(m_iStripPrevious);
            }
            uiWritePos += 3;
        }
    }
    m_iStripPrevious = m_iStripLast;
    m_iStripLast = nIndex;
}
