// Container operations of CNodeSkin: construction, copying, growth, counts, anchor, strips.
#include "dadedor/node_core/NodeSkin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dadedor/node_core/Octree.h"
#include "dadedor/node_core/SkinMemory.h"
#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Side records start at the first 8-byte boundary behind the vertices (they hold a pointer).
size_t SideRecordOffset(uint32_t uiCapacity)
{
    // Rounds the vertex bytes up to the record alignment. With 164-byte vertices and 8-byte
    // alignment, capacity 3 gives 492 bytes, so the records start at 496.
    const size_t nBytes = size_t(uiCapacity) * sizeof(CSkinVertex);
    return (nBytes + alignof(CSkinSideRecord) - 1) / alignof(CSkinSideRecord) * alignof(CSkinSideRecord);
}

// Bytes of an index list of that capacity (a list always holds at least one entry).
size_t IndexListBytes(uint32_t uiCapacity)
{
    return size_t(uiCapacity ? uiCapacity : 1) * sizeof(uint32_t);
}

// Bytes of a vertex block of that capacity: the vertices, then the side records.
size_t VertexBlockBytes(uint32_t uiCapacity)
{
    // The same formula sizes the block when it is taken and when it is given back, so callers must
    // pass the capacity the block was made with, not the vertex count.
    return std::max<size_t>(SideRecordOffset(uiCapacity) + size_t(uiCapacity) * sizeof(CSkinSideRecord), 1);
}

// Grows an index list to exactly n when its capacity is smaller (contents not kept). Throws
// (SkinMemory.h) with the list empty when the storage cannot be had.
void GrowIndexList(uint32_t*& pList, uint32_t& uiCapacity, uint32_t n, bool bZero = true)
{
    if (uiCapacity >= n)
        return;
    if (pList != nullptr)
        GiveSkinMemory(pList, IndexListBytes(uiCapacity));
    // Cleared before the new request because that may throw; otherwise the destructor would give
    // the old list back a second time.
    pList = nullptr;
    uiCapacity = 0;
    pList = static_cast<uint32_t*>(TakeSkinMemory(IndexListBytes(n), bZero));
    uiCapacity = n;
}

// Takes all three fields by reference so that pointer, count and capacity fall to empty together;
// a null list is accepted.
void FreeIndexList(uint32_t*& pList, uint32_t& uiCount, uint32_t& uiCapacity)
{
    if (pList != nullptr)
        GiveSkinMemory(pList, IndexListBytes(uiCapacity));
    pList = nullptr;
    uiCount = 0;
    uiCapacity = 0;
}

}  // namespace

CNodeSkin::CNodeSkin()
    : m_pVertices(nullptr),
      m_pSideRecords(nullptr),
      m_pIndices(nullptr),
      m_pQuadIndices(nullptr),
      m_uiNumVertices(0),
      m_uiVertexCapacity(0),
      m_uiNumIndices(0),
      m_uiIndexCapacity(0),
      m_uiNumQuadIndices(0),
      m_uiQuadIndexCapacity(0),
      m_vAnchor{0.0f, 0.0f, 0.0f},
      m_iStripLast(-1),
      m_iStripPrevious(-1),
      m_pTriangleCache(nullptr),
      m_pOctree(nullptr),
      m_uiRenderFirstIndex(0),
      m_uiRenderEndIndex(0),
      m_uiRenderFirstVertex(0),
      m_uiRenderEndVertex(0),
      m_apRenderBuffer{nullptr, nullptr},
      m_uiIndicesPerInstance(0),
      m_uiQuadIndicesPerInstance(0),
      m_bHasWindExtra(false),
      m_bUserFlag1(false),
      m_bUserFlag2(false),
      m_bStripForward(true),
      m_bAnchorAdded(false),
      m_bSubtractAnchorInRender(false),
      m_bNoAnchor(false),
      m_bUnusedFlag(false),
      m_pPackedWords(nullptr),
      m_uiPackedVertices(0)
{
}

// Delegating first gives Assign null pointers and zero capacities to work on. It also means the
// destructor runs if Assign throws, so storage already taken is given back.
CNodeSkin::CNodeSkin(const CNodeSkin& other) : CNodeSkin() { Assign(other); }

CNodeSkin::~CNodeSkin()
{
    FreeVertexBlock();
    FreeIndexList(m_pIndices, m_uiNumIndices, m_uiIndexCapacity);
    FreeIndexList(m_pQuadIndices, m_uiNumQuadIndices, m_uiQuadIndexCapacity);
    delete m_pOctree;
    delete m_pTriangleCache;
}

void CNodeSkin::FreeVertexBlock()
{
    DropPacked();
    if (m_pVertices != nullptr)
        GiveSkinMemory(m_pVertices, VertexBlockBytes(m_uiVertexCapacity));
    // The side records lie inside the vertex block, so their pointer is cleared with it and has no
    // release of its own.
    m_pVertices = nullptr;
    m_pSideRecords = nullptr;
    m_uiNumVertices = 0;
    m_uiVertexCapacity = 0;
}

CNodeSkin& CNodeSkin::Assign(const CNodeSkin& other)
{
    if (&other == this)
        return *this;

    // A packed source has a vertex count of 0 and lands in the else branch, which empties this
    // skin before its packed words are copied below.
    if (other.m_uiNumVertices > 0 && other.m_pVertices != nullptr)
    {
        ReserveVertices(other.m_uiNumVertices);
        std::memcpy(m_pVertices, other.m_pVertices, sizeof(CSkinVertex) * other.m_uiNumVertices);
        std::memcpy(m_pSideRecords, other.m_pSideRecords, sizeof(CSkinSideRecord) * other.m_uiNumVertices);
    }
    else
        FreeVertexBlock();
    // Must follow the vertex step: both of its branches drop this skin's packed form and would
    // discard the copy.
    if (other.m_pPackedWords != nullptr)
        CopyPackedWords(other);

    if (other.m_uiNumIndices > 0 && other.m_pIndices != nullptr)
    {
        // Growing sets the capacity but not the count, so the count is written separately. A list
        // already large enough is reused and keeps its larger capacity.
        GrowIndexList(m_pIndices, m_uiIndexCapacity, other.m_uiNumIndices);
        m_uiNumIndices = other.m_uiNumIndices;
        std::memcpy(m_pIndices, other.m_pIndices, sizeof(uint32_t) * m_uiNumIndices);
    }
    else
        FreeIndexList(m_pIndices, m_uiNumIndices, m_uiIndexCapacity);

    if (other.m_uiNumQuadIndices > 0 && other.m_pQuadIndices != nullptr)
    {
        GrowIndexList(m_pQuadIndices, m_uiQuadIndexCapacity, other.m_uiNumQuadIndices);
        m_uiNumQuadIndices = other.m_uiNumQuadIndices;
        std::memcpy(m_pQuadIndices, other.m_pQuadIndices, sizeof(uint32_t) * m_uiNumQuadIndices);
    }
    else
        FreeIndexList(m_pQuadIndices, m_uiNumQuadIndices, m_uiQuadIndexCapacity);

    m_bHasWindExtra = other.m_bHasWindExtra;
    m_bUserFlag1 = other.m_bUserFlag1;
    m_bUserFlag2 = other.m_bUserFlag2;
    m_bStripForward = other.m_bStripForward;
    m_bAnchorAdded = other.m_bAnchorAdded;
    m_bNoAnchor = other.m_bNoAnchor;

    m_vAnchor = other.m_vAnchor;
    m_vecPendingAO = other.m_vecPendingAO;
    m_iStripLast = other.m_iStripLast;
    m_iStripPrevious = other.m_iStripPrevious;

    // Comes after the vertices and indices are in place, since the cache is computed from them.
    if (other.m_pTriangleCache != nullptr)
        BuildTriangleCache();
    else
    {
        delete m_pTriangleCache;
        m_pTriangleCache = nullptr;
    }

    // The old octree was built over the triangles just replaced, so it cannot stay.
    delete m_pOctree;
    m_pOctree = nullptr;

    m_uiRenderFirstIndex = 0;
    m_uiRenderEndIndex = 0;
    return *this;
}

void CNodeSkin::GrowVertexBlock(uint32_t n, bool bZero)
{
    // Stands outside the capacity test because a packed skin has capacity 0: a request for 0
    // vertices would skip the branch and leave the packed form alive.
    DropPacked();
    // With capacity 100, a request for 80 keeps the block and its old contents, while one for 120
    // replaces it.
    if (m_uiVertexCapacity < n)
    {
        // Emptied first: a refused block leaves a consistent, empty skin behind.
        FreeVertexBlock();
        // Computed from the capacity, so a later smaller count leaves the records where they are;
        // record i is found through m_pSideRecords, not from the vertex count.
        const size_t nOffset = SideRecordOffset(n);
        unsigned char* pBlock = static_cast<unsigned char*>(TakeSkinMemory(VertexBlockBytes(n), bZero));
        m_pVertices = reinterpret_cast<CSkinVertex*>(pBlock);
        m_pSideRecords = reinterpret_cast<CSkinSideRecord*>(pBlock + nOffset);
        m_uiVertexCapacity = n;
    }
    // Set last, so that a throw above leaves the count at the 0 written by FreeVertexBlock.
    m_uiNumVertices = n;
}

void CNodeSkin::ReserveVertices(uint32_t n) { GrowVertexBlock(n, true); }

void CNodeSkin::ReserveVerticesForOverwrite(uint32_t n) { GrowVertexBlock(n, false); }

void CNodeSkin::ReserveIndices(uint32_t n)
{
    GrowIndexList(m_pIndices, m_uiIndexCapacity, n);
    m_uiNumIndices = n;
}

void CNodeSkin::ReserveIndicesForOverwrite(uint32_t n)
{
    GrowIndexList(m_pIndices, m_uiIndexCapacity, n, false);
    m_uiNumIndices = n;
}

void CNodeSkin::ReserveQuadIndices(uint32_t n)
{
    GrowIndexList(m_pQuadIndices, m_uiQuadIndexCapacity, n);
    m_uiNumQuadIndices = n;
}

void CNodeSkin::ClearVertices(bool bRelease)
{
    if (bRelease)
        FreeVertexBlock();
    else
        m_uiNumVertices = 0;
    // Needed for the branch that keeps the storage: without it IsPacked would stay true and Unpack
    // could bring the cleared vertices back.
    DropPacked();
}

void CNodeSkin::ClearIndices(bool bRelease)
{
    if (bRelease)
        FreeIndexList(m_pIndices, m_uiNumIndices, m_uiIndexCapacity);
    else
        m_uiNumIndices = 0;
}

void CNodeSkin::ClearQuadIndices(bool bRelease)
{
    if (bRelease)
        FreeIndexList(m_pQuadIndices, m_uiNumQuadIndices, m_uiQuadIndexCapacity);
    else
        m_uiNumQuadIndices = 0;
}

void CNodeSkin::ResetCounts()
{
    DropPacked();
    m_uiNumVertices = 0;
    m_uiNumIndices = 0;
    m_uiNumQuadIndices = 0;
    m_uiRenderFirstIndex = 0;
    m_uiRenderEndIndex = 0;
    m_uiRenderFirstVertex = 0;
    m_uiRenderEndVertex = 0;
}

void CNodeSkin::SetVertexCount(uint32_t n)
{
    // The limit is the current count, not the capacity. After reserving 100 and lowering to 90, a
    // call with 95 is refused although the block has room.
    if (n > m_uiNumVertices)
    {
        LumSysApp::PrintMessage("<error>[INTERNAL ERROR] Actual vertices used greater than number computed.\n");
        return;
    }
    m_uiNumVertices = n;
}

// The comparison keeps the unsigned subtraction from wrapping: releasing 8 of 5 vertices gives 0.
void CNodeSkin::ReleaseVertices(uint32_t n) { m_uiNumVertices = n > m_uiNumVertices ? 0 : m_uiNumVertices - n; }

void CNodeSkin::SetIndexCount(uint32_t n)
{
    LUM_ASSERT(n <= m_uiIndexCapacity);
    // Unlike the vertex count, this may rise again up to the capacity. The clamp still holds the
    // count in bounds where the assertion does not stop the program.
    m_uiNumIndices = n <= m_uiIndexCapacity ? n : m_uiIndexCapacity;
}

void CNodeSkin::SetAnchor(const LumVector3& anchor, bool bAdded)
{
    // Changes the skin's own fields alone; the copies inside the vertices keep their old value
    // until ApplyAnchor or FillRenderVertices writes them.
    m_vAnchor = anchor;
    m_bAnchorAdded = bAdded;
}

void CNodeSkin::ApplyAnchor()
{
    if (m_bNoAnchor)
        return;
    for (uint32_t i = 0; i < m_uiNumVertices; ++i)
        m_pVertices[i].m_vAnchor = m_vAnchor;
}

void CNodeSkin::BeginStrip()
{
    // The value -1 marks an empty slot, so the next two indices just fill the slots. Indices 5, 6,
    // 7, 8 then give triangles (5, 6, 7) and (8, 7, 6), which keeps the winding consistent. The
    // caller's write position is not touched, so several strips can share one list.
    m_bStripForward = true;
    m_iStripLast = -1;
    m_iStripPrevious = -1;
}

void CNodeSkin::SetSideRecordField(int32_t nValue)
{
    for (uint32_t i = 0; i < m_uiNumVertices; ++i)
        m_pSideRecords[i].m_nBoneId = nValue;
}

void CNodeSkin::SetVertexLodValue(float fValue)
{
    for (uint32_t i = 0; i < m_uiNumVertices; ++i)
        m_pVertices[i].m_fRefineWeight = fValue;
}

LumVector3 CNodeSkin::AnchoredPosition(uint32_t i) const
{
    // For a stored x of 2 and an anchor x of 10, the result is 12 when m_bAnchorAdded is set and 2
    // otherwise.
    return m_bAnchorAdded ? m_pVertices[i].m_vPosition + m_vAnchor : m_pVertices[i].m_vPosition;
}

void CNodeSkin::ApplyLoadedAO(bool bResetWhenNone, bool bDiscard)
{
    // Returns before the flags are looked at, so pending records outlive a call on a skin without
    // a vertex block, even with bDiscard, and can be applied once vertices exist.
    if (m_pVertices == nullptr)
        return;
    // The neutral record: growth reference zero and occlusion 1.
    auto setNeutral = [this]() {
        for (uint32_t i = 0; i < m_uiNumVertices; ++i)
        {
            m_pSideRecords[i].m_vGrowthReference = {0.0f, 0.0f, 0.0f};
            m_pSideRecords[i].m_fOcclusion = 1.0f;
        }
    };
    if (!m_vecPendingAO.empty())
    {
        // Record i belongs to vertex i, so the sizes must match exactly. With 500 records for 480
        // vertices none is applied and every vertex becomes neutral.
        if (m_vecPendingAO.size() == m_uiNumVertices)
            for (uint32_t i = 0; i < m_uiNumVertices; ++i)
            {
                m_pSideRecords[i].m_vGrowthReference = m_vecPendingAO[i].m_vGrowthReference;
                m_pSideRecords[i].m_fOcclusion = m_vecPendingAO[i].m_fOcclusion;
            }
        else if (m_uiNumVertices > 0)
            setNeutral();
        // With both flags false the records stay pending, and a later call applies them again, for
        // instance after the vertices have been rebuilt.
        if (bResetWhenNone || bDiscard)
            m_vecPendingAO.clear();
    }
    else if (bResetWhenNone && m_uiNumVertices > 0)
        setNeutral();
}
