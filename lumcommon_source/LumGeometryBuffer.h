#pragma once
// Vertex buffers: per-vertex arrays (positions, colours, normals, up to eight texture-coordinate
// sets) and an index list, either drawn vertex by vertex in immediate mode or packed once into
// one interleaved GL vertex buffer. LumImmediateModeBuffer is the one concrete form.
//
// The buffers themselves need no GL: the GL calls (upload, deletion, immediate-mode drawing)
// go through the LumGeometryBufferGl that the GL framework installs
// (LumInstallGeometryBufferGl, lumcommon_source/gl/LumGeometryBufferGl.h). Until one is
// installed FinishVertices packs without uploading and Render draws nothing.
// Threads: GUI thread only, with a GL context current for FinishVertices and Render; the shared
// packing buffer makes FinishVertices non-reentrant.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The arrays an immediate-mode draw reads; sizes are floats per element.
struct SLumVertexArrays
{
    int32_t m_nCoordSize = 0;
    const std::vector<float>* m_pCoords = nullptr;
    const std::vector<uint32_t>* m_pColors = nullptr;  // RGBA, red in the low byte
    const std::vector<float>* m_pNormals = nullptr;
    const std::vector<float>* m_apTexCoords[8] = {};
    int32_t m_anTexCoordSizes[8] = {};
};

class LumGeometryBufferGl
{
public:
    virtual ~LumGeometryBufferGl() = default;
    // Creates a static GL array buffer holding the bytes; answers its name and, in sFailure, the
    // text for the application services' ReportRenderingFailure ("" when the upload went
    // through).
    virtual uint32_t UploadVertexBuffer(const void* pData, size_t nBytes, std::string& sFailure) = 0;
    // Deletes the buffer when GL knows the name.
    virtual void DeleteBuffer(uint32_t uiName) = 0;
    // Draws the primitive kind (0 points, 1 line strip, 2 line loop, 3 lines, 4 triangle strip,
    // 5 triangle fan, 7 quad strip, 8 quads, any other triangles) through the indexed vertices;
    // every index is below the vertex count.
    virtual void DrawImmediate(int32_t nKind, const SLumVertexArrays& arrays, const std::vector<int32_t>& vIndices) = 0;

    // The installed GL side (null until one is installed); the caller keeps it alive.
    static void Install(LumGeometryBufferGl* pGl);
    static LumGeometryBufferGl* Get();
};

class LumGeometryBuffer
{
public:
    LumGeometryBuffer(const LumGeometryBuffer&) = delete;
    LumGeometryBuffer& operator=(const LumGeometryBuffer&) = delete;
    // Deletes the GL buffers when the application services allow GL buffer objects.
    virtual ~LumGeometryBuffer();

    // --- virtual operations, in table order ---
    // Packs the per-vertex arrays into one interleaved vertex buffer and empties them.
    virtual void FinishVertices() = 0;
    virtual int32_t GetVertexCount() = 0;
    // Draws the indexed vertices as the primitive kind; false here.
    virtual bool Render(int32_t nKind);

    // The list of vertex indices Render draws.
    void SetIndices(std::vector<int32_t> vIndices);
    const std::vector<int32_t>& GetIndices() const;
    // Bytes per interleaved vertex (-1 before packing) and the byte offsets of the attributes
    // inside it (-1 for an attribute the buffer does not have).
    int32_t GetVertexSize() const;
    int32_t GetPositionOffset() const;
    int32_t GetColorOffset() const;
    int32_t GetNormalOffset() const;
    int32_t GetTexCoordOffset(int nSet) const;
    // The GL vertex buffer (0 when none) and the bytes uploaded into it.
    uint32_t GetVertexBufferName() const;
    int32_t GetVertexBufferBytes() const;

protected:
    struct LumGeometryBufferDef;
    LumGeometryBuffer();
    LumGeometryBufferDef& Def() const { return *m_pDef; }

private:
    std::unique_ptr<LumGeometryBufferDef> m_pDef;
};

class LumImmediateModeBuffer : public LumGeometryBuffer
{
public:
    // Reserves room for nVertices vertices when it is above 0.
    explicit LumImmediateModeBuffer(int32_t nVertices);
    ~LumImmediateModeBuffer() override;

    // The positions' float count divided by the coordinate size, once positions exist.
    int32_t GetVertexCount() override;
    // Only when the application services allow GL buffer objects and there are vertices: checks
    // that every array holds one element per vertex (an internal error, and nothing packed,
    // when one does not), interleaves position, colour (4 bytes), normal (3 floats) and each
    // texture-coordinate set into the shared packing buffer, uploads it through the GL side,
    // reports a failed upload through ReportRenderingFailure, and empties the arrays.
    void FinishVertices() override;
    // Draws the indexed vertices in immediate mode through the GL side and answers true, or
    // true without drawing for an empty index list. Draws nothing and answers false when the
    // arrays were packed away by FinishVertices or an index is outside the vertex count.
    bool Render(int32_t nKind) override;

    // A value kept for the owner; nothing in the framework reads it.
    void SetPrimitive(int32_t nValue);
    int32_t GetPrimitive() const;

    // Filling the arrays (the framework's own buffers stay empty). nCoordSize: 3 or 4 floats a
    // position; nSize: 1 to 4 floats a texture coordinate of set nSet (0 to 7; other sets and
    // sizes are ignored).
    void SetPositions(std::vector<float> vCoords, int32_t nCoordSize);
    void SetColors(std::vector<uint32_t> vColors);
    void SetNormals(std::vector<float> vNormals);
    void SetTexCoords(int nSet, std::vector<float> vCoords, int32_t nSize);
    // True once FinishVertices has packed the arrays away.
    bool IsPacked() const;

private:
    struct LumImmediateModeBufferDef;
    std::unique_ptr<LumImmediateModeBufferDef> m_pImmediateDef;
};
