// The GL half of the mesh render buffers: uploads and drawing through the twelve attributes.
#include <GL/glew.h>
#include <GL/glu.h>

#include "dadedor/node_core/MeshRenderBuffer.h"
#include "dadedor/node_core/NodeSkin.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Location, size, type and byte offset of the twelve attributes; stride 164.
struct SAttribute
{
    GLint m_nSize;
    GLenum m_eType;
    GLboolean m_bNormalised;
    size_t m_uiOffset;
};
// The index is the attribute location, and each offset is the previous one plus that attribute's
// size: location 3 has three floats at 48, so location 4 starts at 48 + 12 = 60. Location 11 ends
// at 160 + 4 = 164, the stride. The two byte attributes are normalised, so 255 reaches the shader
// as 1.0. A change to the vertex layout has to be repeated here.
const SAttribute kAttributes[12] = {
    {4, GL_FLOAT, GL_FALSE, 0},           {4, GL_FLOAT, GL_FALSE, 16},  {4, GL_FLOAT, GL_FALSE, 32},
    {3, GL_FLOAT, GL_FALSE, 48},          {4, GL_FLOAT, GL_FALSE, 60},  {4, GL_FLOAT, GL_FALSE, 76},
    {4, GL_FLOAT, GL_FALSE, 92},          {4, GL_FLOAT, GL_FALSE, 108}, {4, GL_FLOAT, GL_FALSE, 124},
    {4, GL_FLOAT, GL_FALSE, 140},         {4, GL_UNSIGNED_BYTE, GL_TRUE, 156},
    {4, GL_UNSIGNED_BYTE, GL_TRUE, 160}};

// A byte offset into the bound buffer object, in the pointer form the GL calls take.
const uint8_t* BufferOffset(size_t uiBytes) { return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(uiBytes)); }

// GLEW's entry point is a null pointer until GLEW has loaded it, so a delete before then does
// nothing instead of calling through null. CreateBufferName installs this function in
// s_pfnDeleteBuffers.
void DeleteBuffers(int32_t nCount, const uint32_t* puiNames)
{
    if (glDeleteBuffers != nullptr)
        glDeleteBuffers(nCount, puiNames);
}

bool UseBufferObjects()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr && pApp->UseGLBufferObjects();
}

// glGetError hands out recorded errors one at a time, and an old one left behind would be blamed
// on the next allocation. The limit of 16 ends the loop even when the call keeps returning an
// error, as it can without a current context.
void DrainErrors()
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
}

// The error read here belongs to the allocation only if DrainErrors ran just before it, which is
// the order AllocateBound keeps. The byte count serves the failure text alone.
bool CheckAllocation(size_t uiBytes)
{
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return true;
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->ReportRenderingFailure(CMeshRenderBuffer::AllocationFailureText(error, uiBytes));
    return false;
}

// Creates the buffer when missing and fills it with the bytes (static draw).
void FillBuffer(GLenum eTarget, uint32_t& uiName, const void* pData, size_t uiBytes, bool bCreate)
{
    // With bCreate false a missing buffer stays missing. UploadVertices relies on this to refresh
    // existing buffers without creating new ones.
    if (uiName == 0 && !bCreate)
        return;
    CMeshRenderBuffer::CreateBufferName(uiName);
    CMeshRenderBuffer::AllocateBound(eTarget, uiName, pData, uiBytes);
    // While a buffer stays bound, GL reads pointer arguments as offsets into it, so later drawing
    // from client memory needs the target back at 0.
    glBindBuffer(eTarget, 0);
}

} // namespace

std::string CMeshRenderBuffer::AllocationFailureText(uint32_t uiError, size_t uiBytes)
{
    // Running out of memory gets the size in units of 1024 * 1024 bytes: 3145728 bytes are
    // reported as 3.0 MB.
    if (uiError == GL_OUT_OF_MEMORY)
        return FormatString("OpenGL failed to allocate %.1f MB of video RAM\n",
                            static_cast<double>(uiBytes) / (1024.0 * 1024.0));
    // gluErrorString gives null for a code it does not know, and the text then falls back to the
    // code in hex.
    const GLubyte* pText = gluErrorString(uiError);
    return pText != nullptr ? std::string(reinterpret_cast<const char*>(pText)) : FormatString("GL error 0x%x", uiError);
}

// Fills both own buffers from the attached skin if there is one, otherwise from the own vectors.
// With nothing to draw it returns before touching buffers or counters, so callers cannot assume
// that the buffer names exist afterwards.
void CMeshRenderBuffer::Upload()
{
    uint32_t uiIndexCount = 0;
    const uint32_t* puiIndices = nullptr;
    const void* pVertices = nullptr;
    size_t uiVertexBytes = 0;
    if (m_pAttachedSkin != nullptr)
    {
        if (m_pAttachedSkin->m_uiNumIndices == 0)
            return;
        puiIndices = DrawnIndices(uiIndexCount);
        pVertices = m_pAttachedSkin->m_pVertices;
        // The skin counts vertices, so its size is multiplied by the stride; m_vVertices holds raw
        // bytes, so its size() below is already the byte count.
        uiVertexBytes = static_cast<size_t>(m_pAttachedSkin->m_uiNumVertices) * kVertexBytes;
    }
    else
    {
        if (m_vIndices.empty() || m_vVertices.empty())
            return;
        puiIndices = DrawnIndices(uiIndexCount);
        pVertices = m_vVertices.data();
        uiVertexBytes = m_vVertices.size();
    }
    FillBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uiElementBuffer, puiIndices, static_cast<size_t>(uiIndexCount) * 4, true);
    FillBuffer(GL_ARRAY_BUFFER, m_uiVertexBuffer, pVertices, uiVertexBytes, true);
    // BindVertexArrays and Draw compare these two counters and upload again when they differ, so a
    // change to the data has to move m_uiChangeCounter to become visible there.
    m_uiUploadedCounter = m_uiChangeCounter;
}

bool CMeshRenderBuffer::UsesBufferObjects() { return UseBufferObjects(); }

void CMeshRenderBuffer::CreateBufferName(uint32_t& uiName)
{
    if (uiName != 0)
        return;
    // The delete function is installed before the first name is generated, so a name made here can
    // be released through s_pfnDeleteBuffers.
    s_pfnDeleteBuffers = &DeleteBuffers;
    glGenBuffers(1, &uiName);
}

// Leaves the buffer bound to the target. DrawEdges draws from it straight away, while FillBuffer
// unbinds it itself.
bool CMeshRenderBuffer::AllocateBound(uint32_t uiTarget, uint32_t uiName, const void* pData, size_t uiBytes)
{
    glBindBuffer(uiTarget, uiName);
    DrainErrors();
    glBufferData(uiTarget, static_cast<GLsizeiptr>(uiBytes), pData, GL_STATIC_DRAW);
    return CheckAllocation(uiBytes);
}

// Refreshes vertex data without touching the indices: first the range in the shared buffer, then
// the own buffer if it exists.
void CMeshRenderBuffer::UploadVertices()
{
    if (HasSharedCopy() && !m_vVertices.empty())
    {
        glBindBuffer(GL_ARRAY_BUFFER, m_uiSharedVertexBuffer);
        // The shared copy is overwritten in place, starting at its first vertex times the stride:
        // first vertex 100 means byte 16400. glBufferSubData cannot enlarge a buffer, so the
        // vertices must still fit the space they were given.
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(m_uiSharedFirstVertex) * kVertexBytes,
                        static_cast<GLsizeiptr>(m_vVertices.size()), m_vVertices.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    if (m_pAttachedSkin != nullptr)
    {
        if (m_pAttachedSkin->m_uiNumIndices == 0)
            return;
        FillBuffer(GL_ARRAY_BUFFER, m_uiVertexBuffer, m_pAttachedSkin->m_pVertices,
                   static_cast<size_t>(m_pAttachedSkin->m_uiNumVertices) * kVertexBytes, false);
        return;
    }
    if (m_vIndices.empty() && m_uiVertexBuffer != 0)
        return;
    FillBuffer(GL_ARRAY_BUFFER, m_uiVertexBuffer, m_vVertices.data(), m_vVertices.size(), false);
}

void CMeshRenderBuffer::UploadIfBuffered()
{
    if (UseBufferObjects())
        Upload();
}

// Picks one vertex source in this order: shared copy, own buffer, attached skin, own vector. With
// a buffer bound, pBase is a byte offset (null for the start); otherwise it is a real address, and
// the memory must stay valid until the draw is done. The pushed client state stays on the stack
// until UnbindVertexArrays, so the two calls must be paired.
bool CMeshRenderBuffer::BindVertexArrays()
{
    const bool bBuffered = UseBufferObjects();
    const bool bShared = bBuffered && HasSharedCopy();
    // Own buffers uploaded before the last change would draw the old vertices.
    if (bBuffered && !bShared && m_uiVertexBuffer != 0 && m_uiUploadedCounter != m_uiChangeCounter)
        Upload();
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    const uint8_t* pBase = nullptr;
    if (bShared)
    {
        // The own indices name vertices from the copy's first one.
        glBindBuffer(GL_ARRAY_BUFFER, m_uiSharedVertexBuffer);
        pBase = BufferOffset(static_cast<size_t>(m_uiSharedFirstVertex) * kVertexBytes);
    }
    else if (bBuffered && m_uiVertexBuffer != 0)
        glBindBuffer(GL_ARRAY_BUFFER, m_uiVertexBuffer);
    else if (m_pAttachedSkin != nullptr)
        pBase = reinterpret_cast<const uint8_t*>(m_pAttachedSkin->m_pVertices);
    else
        pBase = m_vVertices.data();
    for (GLuint i = 0; i < 12; ++i)
    {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, kAttributes[i].m_nSize, kAttributes[i].m_eType, kAttributes[i].m_bNormalised,
                              kVertexBytes, pBase + kAttributes[i].m_uiOffset);
    }
    return true;
}

// The pop brings back the array pointers and enables saved by BindVertexArrays. A call without
// that partner would take another caller's entry off the stack or underflow it.
void CMeshRenderBuffer::UnbindVertexArrays()
{
    if (UseBufferObjects())
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    glPopClientAttrib();
}

// Binds the own indices even when BindVertexArrays chose the shared vertices, which fits because
// that method moves the base to the copy's first vertex. Without buffer objects nothing is bound
// and the indices have to come from client memory.
bool CMeshRenderBuffer::BindIndexBuffer()
{
    if (UseBufferObjects())
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uiElementBuffer);
    return true;
}

void CMeshRenderBuffer::UnbindIndexBuffer()
{
    if (UseBufferObjects())
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Draws from the shared copy, the own buffers or client memory, in that order of preference. True
// also comes back when there was nothing to draw.
bool CMeshRenderBuffer::Draw()
{
    uint32_t uiCount = 0;
    const uint32_t* puiIndices = DrawnIndices(uiCount);
    if (m_pAttachedSkin != nullptr ? m_pAttachedSkin->m_uiNumIndices == 0 : m_vIndices.empty())
        return true;
    if (m_pAttachedSkin == nullptr && m_vVertices.empty())
        return true;

    bool bBuffered = UseBufferObjects();
    if (bBuffered && HasSharedCopy())
    {
        // The first index is turned into a byte offset: index 300 starts at byte 1200.
        DrawBufferRange(m_uiSharedVertexBuffer, m_uiSharedElementBuffer,
                        static_cast<size_t>(m_uiSharedFirstIndex) * sizeof(uint32_t), uiCount, m_uiPrimitiveType,
                        m_bDrawAsLines);
        return true;
    }
    // A buffer drawn before its first upload, or changed since, would read from address 0.
    if (bBuffered && (m_uiElementBuffer == 0 || m_uiVertexBuffer == 0 || m_uiUploadedCounter != m_uiChangeCounter))
        Upload();
    // Upload may have returned without creating the names, so both are checked again. If either is
    // missing, vertices and indices are both taken from client memory, never one from each.
    bBuffered = bBuffered && m_uiElementBuffer != 0 && m_uiVertexBuffer != 0;

    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    const uint8_t* pBase = nullptr;
    if (bBuffered)
        glBindBuffer(GL_ARRAY_BUFFER, m_uiVertexBuffer);
    else
        pBase = m_pAttachedSkin != nullptr ? reinterpret_cast<const uint8_t*>(m_pAttachedSkin->m_pVertices)
                                           : m_vVertices.data();
    for (GLuint i = 0; i < 12; ++i)
    {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, kAttributes[i].m_nSize, kAttributes[i].m_eType, kAttributes[i].m_bNormalised,
                              kVertexBytes, pBase + kAttributes[i].m_uiOffset);
    }
    if (bBuffered)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uiElementBuffer);
    const GLenum eMode = m_bDrawAsLines ? GL_LINES : m_uiPrimitiveType;
    // With an element buffer bound the last argument is an offset, so null means its start;
    // without one it is the address of the indices.
    glDrawElements(eMode, static_cast<GLsizei>(uiCount), GL_UNSIGNED_INT, bBuffered ? nullptr : puiIndices);
    if (bBuffered)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    glPopClientAttrib();
    // Unbound after the pop, so the element binding ends at 0 whatever the pop restored.
    if (bBuffered)
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

// Needs no mesh state, just names, an offset and a count. The vertex base stays at the start of
// the buffer, so the indices in this range must count from the buffer's first vertex, unlike the
// own indices used with BindVertexArrays, which count from the mesh's first vertex.
void CMeshRenderBuffer::DrawBufferRange(uint32_t uiVertexBuffer, uint32_t uiElementBuffer, size_t uiIndexOffset,
                                        uint32_t uiCount, uint32_t uiPrimitiveType, bool bLines)
{
    if (uiCount == 0 || uiVertexBuffer == 0 || uiElementBuffer == 0)
        return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glBindBuffer(GL_ARRAY_BUFFER, uiVertexBuffer);
    const uint8_t* pBase = nullptr;
    for (GLuint i = 0; i < 12; ++i)
    {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, kAttributes[i].m_nSize, kAttributes[i].m_eType, kAttributes[i].m_bNormalised,
                              kVertexBytes, pBase + kAttributes[i].m_uiOffset);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiElementBuffer);
    glDrawElements(bLines ? GL_LINES : uiPrimitiveType, static_cast<GLsizei>(uiCount), GL_UNSIGNED_INT,
                   BufferOffset(uiIndexOffset));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glPopClientAttrib();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Draws the own vertices with the caller's index buffer, whose indices must count from the mesh's
// first vertex. A mesh with an attached skin is skipped. The draw call needs buffer objects in
// use, since these indices have no client copy here to fall back on.
bool CMeshRenderBuffer::DrawWithIndexBuffer(uint32_t uiBuffer, uint32_t uiCount)
{
    if (m_pAttachedSkin != nullptr)
        return true;
    BindVertexArrays();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiBuffer);
    if (UseBufferObjects())
        glDrawElements(m_bDrawAsLines ? GL_LINES : m_uiPrimitiveType, static_cast<GLsizei>(uiCount), GL_UNSIGNED_INT,
                       nullptr);
    UnbindVertexArrays();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

// Draws the outlines of the triangles or quads as lines over the same vertices. A mesh already
// drawn as lines has no faces to outline and is skipped.
void CMeshRenderBuffer::DrawEdges()
{
    uint32_t uiCount = 0;
    const uint32_t* puiIndices = DrawnIndices(uiCount);
    if (m_bDrawAsLines || uiCount == 0 || puiIndices == nullptr)
        return;
    if (m_pAttachedSkin == nullptr && m_vVertices.empty())
        return;
    BindVertexArrays();
    // The edge list is built once and reused while m_bEdgesBuilt stays set, so whatever changes
    // the indices has to clear the flag or the old edges are drawn. Both branches leave the edge
    // buffer bound for the draw below.
    if (!m_bEdgesBuilt)
    {
        BuildEdgeIndices(puiIndices, uiCount, m_uiPrimitiveType == kQuads, m_vEdgeIndices);
        CreateBufferName(m_uiEdgeBuffer);
        AllocateBound(GL_ELEMENT_ARRAY_BUFFER, m_uiEdgeBuffer, m_vEdgeIndices.data(), m_vEdgeIndices.size() * 4);
        m_bEdgesBuilt = true;
    }
    else
    {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uiEdgeBuffer);
    }
    glDrawElements(GL_LINES, static_cast<GLsizei>(m_vEdgeIndices.size()), GL_UNSIGNED_INT, nullptr);
    UnbindVertexArrays();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
