#pragma once
// CMeshRenderBuffer: the unit of drawing of model geometry. One list of 164-byte render
// vertices (CSkinVertex as the GL sees it) with one index list of one primitive kind
// (triangles or quads), drawn through the twelve fixed vertex attributes. A buffer either draws
// one node skin in place (AttachSkin; the skin is not owned and must outlive the buffer's use)
// or holds its own copy of several skins appended one after another (AppendSkin).
//
// The application setting decides (LumSysApp::UseGLBufferObjects) whether drawing reads GL
// buffer objects or client memory. Clear, AttachSkin and AppendSkin make no GL call and may run
// on OpenMP workers, one thread per buffer. The GL half (Upload*, Bind*, Draw*, and the
// destructor's buffer deletion) lives in MeshRenderBufferGl.cpp and needs a current context;
// GUI thread only.
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "lumcommon_source/LumBoundingBox.h"

class CNodeSkin;

// An allocator whose resize leaves new elements as they come (no zero fill): for lists that
// are written in full right after they grow.
template <typename T> struct SGrowWithoutFill : std::allocator<T>
{
    template <typename U> struct rebind
    {
        using other = SGrowWithoutFill<U>;
    };
    SGrowWithoutFill() = default;
    template <typename U> SGrowWithoutFill(const SGrowWithoutFill<U>&) noexcept {}
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

class CMeshRenderBuffer
{
public:
    static constexpr uint32_t kTriangles = 4;  // GL_TRIANGLES
    static constexpr uint32_t kQuads = 7;      // GL_QUADS
    static constexpr uint32_t kVertexBytes = 164;

    CMeshRenderBuffer(uint32_t uiIndexReserve, uint32_t uiVertexReserve);
    CMeshRenderBuffer(const CMeshRenderBuffer&) = delete;
    CMeshRenderBuffer& operator=(const CMeshRenderBuffer&) = delete;
    // Deletes the GL buffers that exist, through the deleter the GL half installs at its first
    // buffer creation (a buffer that never uploaded makes no GL call).
    ~CMeshRenderBuffer();

    // Draws the skin in place: the skin rewrites its vertices as render vertices (pick id 0).
    void AttachSkin(CNodeSkin* pSkin);
    // Appends a copy of the skin's vertices (with the pick id; bCopyExtra puts the alternate
    // coordinates in the binormal) and of its quads, or else its triangles, offset by the
    // vertices already held; records in the skin where they landed. The last appended skin
    // decides the primitive kind.
    void AppendSkin(CNodeSkin& skin, int32_t nPickId, bool bCopyExtra);
    // Empties the own arrays (capacity kept) and resets the bounds and the counters, and drops
    // the shared copy. The hidden count, primitive kind, line mode, attached skin, own GL
    // buffers and edge list stay.
    void Clear();

    // --- GL (MeshRenderBufferGl.cpp) ---
    // Creates the element and vertex buffers when missing and fills them (static draw). An
    // allocation failure goes to the application's rendering-failure handler.
    void Upload();
    // Refills the existing vertex buffer (after vertex changes).
    void UploadVertices();
    // Upload in buffer-object mode only.
    void UploadIfBuffered();
    // True in buffer-object mode (the application setting; false without an application).
    static bool UsesBufferObjects();
    // Creates a GL buffer name where uiName is 0 (the names go back through s_pfnDeleteBuffers).
    static void CreateBufferName(uint32_t& uiName);
    // Binds the buffer to uiTarget and gives it uiBytes of storage (static draw), filled from
    // pData unless null; false, with the failure reported, when GL refuses. The buffer stays bound.
    static bool AllocateBound(uint32_t uiTarget, uint32_t uiName, const void* pData, size_t uiBytes);
    bool BindVertexArrays();
    void UnbindVertexArrays();
    bool BindIndexBuffer();
    void UnbindIndexBuffer();
    // Draws the primitives (GL_LINES in line mode). In buffer-object mode a buffer that was
    // never uploaded, or not since the last attach or append, uploads first.
    bool Draw();
    // Own arrays only: draws uiCount indices of the caller's element buffer (buffer-object mode).
    bool DrawWithIndexBuffer(uint32_t uiBuffer, uint32_t uiCount);
    // Draws every edge of every primitive as lines, from an edge buffer built on first use.
    void DrawEdges();
    // Draws uiCount indices (GL_UNSIGNED_INT) from byte uiIndexOffset of the element buffer over
    // the vertex buffer through the twelve attributes (GL_LINES when bLines, else uiPrimitiveType).
    static void DrawBufferRange(uint32_t uiVertexBuffer, uint32_t uiElementBuffer, size_t uiIndexOffset,
                                uint32_t uiCount, uint32_t uiPrimitiveType, bool bLines);

    // --- counts ---
    uint32_t GetVertexCount() const;
    uint32_t GetIndexCount() const;
    // Primitives to draw, less the hidden count.
    int32_t GetPrimitiveCount() const;
    bool IsEmpty() const { return m_vIndices.empty() || m_vVertices.empty(); }
    // Own arrays only: writes fValue into the normal's w (byte 28) of every vertex that
    // indices [uiFirst, uiEnd) name; nothing when the range is empty or leaves the list.
    void SetIndexedVertexW(float fValue, uint32_t uiFirst, uint32_t uiEnd);

    // The message of a failed glBufferData: the allocation text for GL_OUT_OF_MEMORY, the GLU
    // text otherwise (GL layer).
    static std::string AllocationFailureText(uint32_t uiError, size_t uiBytes);
    // The edge list of the primitives: (a, b), (b, c), (a, c) per triangle; (a, b), (b, c),
    // (c, d), (d, a) per quad. Two entries per index.
    static void BuildEdgeIndices(const uint32_t* puiIndices, uint32_t uiCount, bool bQuads,
                                 std::vector<uint32_t>& vEdges);

    // --- fields ---
    uint32_t m_uiChangeCounter = 0;
    CNodeSkin* m_pAttachedSkin = nullptr;    // not owned
    std::vector<uint32_t> m_vIndices;
    // 164 bytes per vertex; AppendSkin writes every byte it adds.
    std::vector<uint8_t, SGrowWithoutFill<uint8_t>> m_vVertices;
    bool m_bEdgesBuilt = false;
    std::vector<uint32_t> m_vEdgeIndices;
    uint32_t m_uiElementBuffer = 0;          // GL names, owned
    uint32_t m_uiVertexBuffer = 0;
    uint32_t m_uiEdgeBuffer = 0;
    LumBoundingBox m_boxBounds;              // min +FLT_MAX, max -FLT_MAX when empty
    int32_t m_nCounterA = 0;                 // kept for the callers; not used here
    int32_t m_nCounterB = 0;
    int32_t m_nPrimitiveCountOverride = 0;
    int32_t m_nCounterC = 0;
    int32_t m_nHiddenCount = 0;
    uint32_t m_uiPrimitiveType = kTriangles;
    bool m_bDrawAsLines = false;
    // The change counter at the last upload; a different value makes Draw upload again.
    uint32_t m_uiUploadedCounter = UINT32_MAX;
    // The copy of the own arrays inside shared GL buffers (a render cache's merged buffers,
    // which own the names): its first vertex and first index there, the indices offset by the
    // first vertex, and the change counter it was made at. Draw, the vertex bindings and
    // UploadVertices use it instead of own buffers while it is current.
    uint32_t m_uiSharedVertexBuffer = 0;
    uint32_t m_uiSharedElementBuffer = 0;
    uint32_t m_uiSharedFirstVertex = 0;
    uint32_t m_uiSharedFirstIndex = 0;
    uint32_t m_uiSharedCounter = UINT32_MAX;
    // True while the shared copy holds the own arrays as they are.
    bool HasSharedCopy() const
    {
        return m_uiSharedVertexBuffer != 0 && m_pAttachedSkin == nullptr && m_uiSharedCounter == m_uiChangeCounter;
    }

    // Deletes GL buffer names; set by the GL half when it first creates a buffer.
    using BufferDeleter = void (*)(int32_t nCount, const uint32_t* puiNames);
    static BufferDeleter s_pfnDeleteBuffers;

private:
    const uint32_t* DrawnIndices(uint32_t& uiCount) const;
};

// Appends source[first, end) to destination; nothing when end passes the source's size or
// first >= end.
void AppendIndexRange(const std::vector<uint32_t>& vSource, std::vector<uint32_t>& vDestination, uint32_t uiFirst,
                      uint32_t uiEnd);
