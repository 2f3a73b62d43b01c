/*
 * Collects vertex arrays and either draws them directly or packs them into one interleaved vertex
 * buffer. The setters move arrays in; FinishVertices then interleaves, uploads and frees them,
 * while Render draws from arrays that have not been packed. The application's buffer-object
 * setting decides whether packing happens at all. Stride, offsets, indices and buffer names live
 * in the base definition, which the immediate-mode definition reaches through a pointer. GL work
 * goes through one installed interface, and all buffers share one packing area.
 */
#include "lumcommon_source/LumGeometryBuffer.h"

#include <cstring>

#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Not owned: nothing here deletes it, so whoever installs the interface must keep it alive while
// buffers draw, pack or are destroyed. Null means no GL work is done.
LumGeometryBufferGl* s_pGl = nullptr;

// The packing buffer all buffers share; it only grows.
std::vector<unsigned char>& PackingBuffer()
{
    // Holds one buffer's data only during a FinishVertices call; the next call overwrites it, so
    // two calls must not overlap.
    static std::vector<unsigned char> s_buffer;
    return s_buffer;
}

bool UseBufferObjects()
{
    // Asked afresh on each call, so the answer follows the current setting; without an application
    // object it is false.
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr && pApp->UseGLBufferObjects();
}

// An assertion whose text is given: it names the array rule that failed.
#define LUM_CHECK(expr, text) ((expr) ? true : (LumAssertFailed(__FILE__, __LINE__, text), false))

} // namespace

void LumGeometryBufferGl::Install(LumGeometryBufferGl* pGl) { s_pGl = pGl; }

LumGeometryBufferGl* LumGeometryBufferGl::Get() { return s_pGl; }

// --- the base ---

struct LumGeometryBuffer::LumGeometryBufferDef
{
    explicit LumGeometryBufferDef(LumGeometryBuffer& owner) : m_owner(owner) {}

    ~LumGeometryBufferDef()
    {
        // Names are released only if buffer objects are still in use and the interface is still
        // installed at this moment, so buffers should be destroyed before either goes away. A name
        // of 0 means nothing was created.
        if (!UseBufferObjects() || s_pGl == nullptr)
            return;
        if (m_uiVertexBuffer != 0)
            s_pGl->DeleteBuffer(m_uiVertexBuffer);
        if (m_uiIndexBuffer != 0)
            s_pGl->DeleteBuffer(m_uiIndexBuffer);
    }

    LumGeometryBuffer& m_owner;
    uint32_t m_uiVertexBuffer = 0;
    uint32_t m_uiIndexBuffer = 0;
    // Bytes from one vertex to the next; stays -1 until FinishVertices has worked it out.
    int32_t m_nVertexSize = -1;
    int32_t m_nMaxCoordSize = 0;
    // Floats per vertex in each texture set; 0 marks a set that was never given, and the stride
    // calculation skips it.
    int32_t m_anMaxTexCoordSize[8] = {};
    int32_t m_nPositionOffset = -1;
    // Byte offsets within a packed vertex; -1 says the attribute is not in the layout.
    int32_t m_nColorOffset = -1;
    int32_t m_nNormalOffset = -1;
    int32_t m_anTexCoordOffsets[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<int32_t> m_vIndices;
    int32_t m_nVertexBufferBytes = 0;
};

LumGeometryBuffer::LumGeometryBuffer() : m_pDef(std::make_unique<LumGeometryBufferDef>(*this)) {}

LumGeometryBuffer::~LumGeometryBuffer() = default;

bool LumGeometryBuffer::Render(int32_t) { return false; }

void LumGeometryBuffer::SetIndices(std::vector<int32_t> vIndices) { m_pDef->m_vIndices = std::move(vIndices); }
const std::vector<int32_t>& LumGeometryBuffer::GetIndices() const { return m_pDef->m_vIndices; }
int32_t LumGeometryBuffer::GetVertexSize() const { return m_pDef->m_nVertexSize; }
int32_t LumGeometryBuffer::GetPositionOffset() const { return m_pDef->m_nPositionOffset; }
int32_t LumGeometryBuffer::GetColorOffset() const { return m_pDef->m_nColorOffset; }
int32_t LumGeometryBuffer::GetNormalOffset() const { return m_pDef->m_nNormalOffset; }

int32_t LumGeometryBuffer::GetTexCoordOffset(int nSet) const
{
    // A set number outside 0 to 7 answers -1, the same as a set that is not in the layout.
    return nSet >= 0 && nSet < 8 ? m_pDef->m_anTexCoordOffsets[nSet] : -1;
}

uint32_t LumGeometryBuffer::GetVertexBufferName() const { return m_pDef->m_uiVertexBuffer; }
int32_t LumGeometryBuffer::GetVertexBufferBytes() const { return m_pDef->m_nVertexBufferBytes; }

// --- the immediate-mode buffer ---

struct LumImmediateModeBuffer::LumImmediateModeBufferDef
{
    // The raw pointer stays valid because the base part, which owns the definition, is destroyed
    // after the derived members.
    explicit LumImmediateModeBufferDef(LumGeometryBufferDef& father) : m_pFather(&father) {}

    SLumVertexArrays Arrays() const
    {
        // The record points at the member vectors instead of copying them, so it must be used
        // before any setter or FinishVertices changes them. Render builds it for a single draw
        // call.
        SLumVertexArrays arrays;
        arrays.m_nCoordSize = m_pFather->m_nMaxCoordSize;
        arrays.m_pCoords = &m_vCoords;
        arrays.m_pColors = &m_vColors;
        arrays.m_pNormals = &m_vNormals;
        for (int i = 0; i < 8; ++i)
        {
            arrays.m_apTexCoords[i] = &m_avTexCoords[i];
            arrays.m_anTexCoordSizes[i] = m_pFather->m_anMaxTexCoordSize[i];
        }
        return arrays;
    }

    // The array rules of FinishVertices, in order; false at the first that fails.
    bool CheckArrays() const
    {
        // Uses the stored count, so GetVertexCount must have run after the last SetPositions; both
        // callers do that first.
        const int32_t n = m_nNumVertices;
        if (!LUM_CHECK(m_vColors.empty() || int(m_vColors.size()) == n,
                       "m_vColors.empty( ) || int(m_vColors.size( )) == m_nNumVertices"))
            return false;
        if (!LUM_CHECK(m_vNormals.empty() || int(m_vNormals.size()) == 3 * n,
                       "m_vNormals.empty( ) || int(m_vNormals.size( )) / 3 == m_nNumVertices"))
            return false;
        for (int i = 0; i < 8; ++i)
        {
            // Empty sets pass. A filled one needs a positive size and exactly that many floats per
            // vertex: 4 vertices with size 2 need 8 floats.
            const int32_t nSize = m_pFather->m_anMaxTexCoordSize[i];
            const bool bOk = m_avTexCoords[i].empty() ? true
                             : nSize > 0                ? int(m_avTexCoords[i].size()) == nSize * n
                                                        : false;
            if (!LUM_CHECK(bOk, "m_avTexCoords[i].empty( ) || int(m_avTexCoords[i].size( )) / "
                                "m_pFather->m_anMaxTexCoordSize[i] == m_nNumVertices"))
                return false;
        }
        return true;
    }

    LumGeometryBufferDef* m_pFather;
    std::vector<float> m_vCoords;
    std::vector<uint32_t> m_vColors;
    std::vector<float> m_vNormals;
    std::vector<float> m_avTexCoords[8];
    int32_t m_nNumVertices = 0;
    int32_t m_nPrimitive = 0;
    bool m_bPacked = false;
};

LumImmediateModeBuffer::LumImmediateModeBuffer(int32_t nVertices)
    : m_pImmediateDef(std::make_unique<LumImmediateModeBufferDef>(Def()))
{
    if (nVertices <= 0)
        return;
    // The count is only a capacity hint and adds no vertices. Positions and texture sets reserve
    // four floats per vertex, the largest size they can have.
    const size_t n = static_cast<size_t>(nVertices);
    LumImmediateModeBufferDef& d = *m_pImmediateDef;
    d.m_vCoords.reserve(4 * n);
    d.m_vColors.reserve(n);
    d.m_vNormals.reserve(3 * n);
    for (std::vector<float>& v : d.m_avTexCoords)
        v.reserve(4 * n);
}

LumImmediateModeBuffer::~LumImmediateModeBuffer() = default;

void LumImmediateModeBuffer::SetPrimitive(int32_t nValue) { m_pImmediateDef->m_nPrimitive = nValue; }
int32_t LumImmediateModeBuffer::GetPrimitive() const { return m_pImmediateDef->m_nPrimitive; }
bool LumImmediateModeBuffer::IsPacked() const { return m_pImmediateDef->m_bPacked; }

void LumImmediateModeBuffer::SetPositions(std::vector<float> vCoords, int32_t nCoordSize)
{
    m_pImmediateDef->m_vCoords = std::move(vCoords);
    Def().m_nMaxCoordSize = nCoordSize;
    // New positions make the arrays drawable again, so Render stops refusing. This is the only
    // setter that clears the flag.
    m_pImmediateDef->m_bPacked = false;
}

void LumImmediateModeBuffer::SetColors(std::vector<uint32_t> vColors) { m_pImmediateDef->m_vColors = std::move(vColors); }

void LumImmediateModeBuffer::SetNormals(std::vector<float> vNormals)
{
    m_pImmediateDef->m_vNormals = std::move(vNormals);
}

void LumImmediateModeBuffer::SetTexCoords(int nSet, std::vector<float> vCoords, int32_t nSize)
{
    // A bad set number or size is ignored silently and the earlier contents of the set stay.
    if (nSet < 0 || nSet >= 8 || nSize < 1 || nSize > 4)
        return;
    m_pImmediateDef->m_avTexCoords[nSet] = std::move(vCoords);
    Def().m_anMaxTexCoordSize[nSet] = nSize;
}

int32_t LumImmediateModeBuffer::GetVertexCount()
{
    LumImmediateModeBufferDef& d = *m_pImmediateDef;
    // Derived from the positions while they exist: 12 floats of size 3 give 4 vertices, and an
    // incomplete last vertex is dropped. After FinishVertices has released them, the last count is
    // kept and returned.
    if (d.m_pFather->m_nMaxCoordSize > 0 && !d.m_vCoords.empty())
        d.m_nNumVertices = static_cast<int32_t>(d.m_vCoords.size() / d.m_pFather->m_nMaxCoordSize);
    return d.m_nNumVertices;
}

void LumImmediateModeBuffer::FinishVertices()
{
    // Without buffer objects nothing is packed, and the arrays stay in place for Render to draw.
    if (!UseBufferObjects())
        return;
    if (GetVertexCount() <= 0)
        return;
    LumImmediateModeBufferDef& d = *m_pImmediateDef;
    LumGeometryBufferDef& f = *d.m_pFather;
    if (f.m_nMaxCoordSize < 1)
    {
        LumSysApp::PrintMessage(
            "<warning> CKslImmediateModeBuffer::FinishVertices, m_nMaxCoordSize < 1, cannot run sanity test\n");
        return;
    }
    if (!d.CheckArrays())
        return;
    if (!LUM_CHECK(f.m_nMaxCoordSize == 3 || f.m_nMaxCoordSize == 4,
                   "m_pFather->m_nMaxCoordSize == 3 || m_pFather->m_nMaxCoordSize == 4"))
        return;

    const bool bColors = !d.m_vColors.empty();
    const bool bNormals = !d.m_vNormals.empty();
    // Four bytes per float or packed colour. Three coordinates, a colour, a normal and one
    // two-float texture set give 12 + 4 + 12 + 8 = 36 bytes.
    int32_t nVertexSize = 4 * f.m_nMaxCoordSize;
    if (bColors)
        nVertexSize += 4;
    if (bNormals)
        nVertexSize += 12;
    for (int i = 0; i < 8; ++i)
        if (f.m_anMaxTexCoordSize[i] > 0)
        {
            // A set with a recorded size but no data would add to the stride while the packing
            // loop skips it, so every later vertex would sit at the wrong place.
            if (!LUM_CHECK(!d.m_avTexCoords[i].empty(), "int(pBufferPtr - pWholeBuffer) == c_nBufferSize"))
                return;
            nVertexSize += 4 * f.m_anMaxTexCoordSize[i];
        }
    f.m_nVertexSize = nVertexSize;

    const size_t nVertices = static_cast<size_t>(d.m_nNumVertices);
    const size_t nTotal = size_t(nVertexSize) * nVertices;
    std::vector<unsigned char>& buffer = PackingBuffer();
    // The shared area may be larger than this buffer needs, so the upload below must pass nTotal
    // and not the vector's size.
    if (buffer.size() < nTotal)
        buffer.resize(nTotal);
    unsigned char* p = buffer.data();
    for (size_t v = 0; v < nVertices; ++v)
    {
        const unsigned char* pVertex = p;
        // The lambda captures p by reference and moves it on, so the order of the put calls is the
        // memory layout. It must match what was added to the stride above.
        auto put = [&p](const void* pData, size_t nBytes) {
            std::memcpy(p, pData, nBytes);
            p += nBytes;
        };
        if (v == 0)
            f.m_nPositionOffset = 0;
        put(&d.m_vCoords[v * f.m_nMaxCoordSize], 4 * size_t(f.m_nMaxCoordSize));
        if (bColors)
        {
            // All vertices share one layout, so offsets are taken from the first alone. In the
            // 36-byte example colour lands at 12, the normal at 16 and the texture set at 28.
            if (v == 0)
                f.m_nColorOffset = static_cast<int32_t>(p - pVertex);
            put(&d.m_vColors[v], 4);
        }
        if (bNormals)
        {
            if (v == 0)
                f.m_nNormalOffset = static_cast<int32_t>(p - pVertex);
            put(&d.m_vNormals[3 * v], 12);
        }
        for (int i = 0; i < 8; ++i)
        {
            const int32_t nSize = f.m_anMaxTexCoordSize[i];
            if (nSize <= 0 || d.m_avTexCoords[i].empty())
                continue;
            if (v == 0)
                f.m_anTexCoordOffsets[i] = static_cast<int32_t>(p - pVertex);
            put(&d.m_avTexCoords[i][v * nSize], 4 * size_t(nSize));
        }
    }

    if (UseBufferObjects() && s_pGl != nullptr)
    {
        std::string sFailure;
        f.m_uiVertexBuffer = s_pGl->UploadVertexBuffer(buffer.data(), nTotal, sFailure);
        // A non-empty text is the sign of failure. GetInstance needs no null test here, since
        // UseBufferObjects has just answered true, which requires an application object.
        if (!sFailure.empty())
            LumSysApp::GetInstance()->ReportRenderingFailure(sFailure);
        f.m_nVertexBufferBytes = static_cast<int32_t>(nTotal);
    }

    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<float>().swap(d.m_vCoords);
    std::vector<uint32_t>().swap(d.m_vColors);
    std::vector<float>().swap(d.m_vNormals);
    for (std::vector<float>& vSet : d.m_avTexCoords)
        std::vector<float>().swap(vSet);
    d.m_bPacked = true;
}

// True means drawn or nothing to draw; false means this path cannot draw the buffer. The
// empty-index test comes first, so a packed buffer without indices still answers true.
bool LumImmediateModeBuffer::Render(int32_t nKind)
{
    const std::vector<int32_t>& vIndices = Def().m_vIndices;
    if (vIndices.empty())
        return true;
    LumImmediateModeBufferDef& d = *m_pImmediateDef;
    // After packing the arrays are gone, so there is nothing left to draw from here.
    if (d.m_bPacked)
        return false;
    // Must come before CheckArrays, because it refreshes the count those rules compare against.
    const int32_t nVertices = GetVertexCount();
    const int32_t nCoordSize = d.m_pFather->m_nMaxCoordSize;
    if ((nCoordSize != 3 && nCoordSize != 4) || d.m_vCoords.empty() || !d.CheckArrays())
        return false;
    // Checked before anything is drawn, because an index outside the arrays would read beyond
    // them. With 4 vertices only 0 to 3 are accepted, and one bad index rejects the whole draw.
    for (int32_t b : vIndices)
        if (b < 0 || b >= nVertices)
            return false;
    // With no interface installed the data still counts as valid and the result is true, though
    // nothing is drawn.
    if (s_pGl != nullptr)
        s_pGl->DrawImmediate(nKind, d.Arrays(), vIndices);
    return true;
}
