#include "dadedor/node_core/MeshRenderBuffer.h"

#include <cstring>

#include "dadedor/node_core/NodeSkin.h"

static_assert(sizeof(CSkinVertex) == CMeshRenderBuffer::kVertexBytes, "the render vertex is the skin vertex");

CMeshRenderBuffer::CMeshRenderBuffer(uint32_t uiIndexReserve, uint32_t uiVertexReserve)
{
    m_vIndices.reserve(uiIndexReserve);
    m_vVertices.reserve(static_cast<size_t>(uiVertexReserve) * kVertexBytes);
}

CMeshRenderBuffer::BufferDeleter CMeshRenderBuffer::s_pfnDeleteBuffers = nullptr;

CMeshRenderBuffer::~CMeshRenderBuffer()
{
    const uint32_t auiNames[3] = {m_uiElementBuffer, m_uiVertexBuffer, m_uiEdgeBuffer};
    for (uint32_t uiName : auiNames)
        if (uiName != 0 && s_pfnDeleteBuffers != nullptr)
            s_pfnDeleteBuffers(1, &uiName);
}

void CMeshRenderBuffer::AttachSkin(CNodeSkin* pSkin)
{
    ++m_uiChangeCounter;
    m_bEdgesBuilt = false;
    m_pAttachedSkin = pSkin;
    if (pSkin == nullptr)
        return;
    m_uiPrimitiveType = (pSkin->m_pQuadIndices != nullptr && pSkin->m_uiNumQuadIndices != 0) ? kQuads : kTriangles;
    if (pSkin->m_pVertices != nullptr)
        pSkin->FillRenderVertices(pSkin->m_pVertices, m_boxBounds, 0, false);
}

void CMeshRenderBuffer::AppendSkin(CNodeSkin& skin, int32_t nPickId, bool bCopyExtra)
{
    ++m_uiChangeCounter;
    m_bEdgesBuilt = false;
    m_pAttachedSkin = nullptr;
    const uint32_t uiBase = static_cast<uint32_t>(m_vVertices.size() / kVertexBytes);
    skin.m_uiRenderFirstIndex = static_cast<uint32_t>(m_vIndices.size());
    const bool bQuads = skin.m_uiNumQuadIndices != 0 && skin.m_pQuadIndices != nullptr;
    const uint32_t* puiSource = bQuads ? skin.m_pQuadIndices : skin.m_pIndices;
    const uint32_t uiCount = bQuads ? skin.m_uiNumQuadIndices : (skin.m_pIndices != nullptr ? skin.m_uiNumIndices : 0);
    m_uiPrimitiveType = bQuads ? kQuads : kTriangles;
    const size_t uiFirst = m_vIndices.size();
    m_vIndices.resize(uiFirst + uiCount);
    uint32_t* puiOut = m_vIndices.data() + uiFirst;
    for (uint32_t i = 0; i < uiCount; ++i)
        puiOut[i] = puiSource[i] + uiBase;
    skin.m_uiRenderEndIndex = static_cast<uint32_t>(m_vIndices.size());
    skin.m_uiRenderFirstVertex = uiBase;

    const uint32_t uiSkinVertices = skin.m_pVertices != nullptr ? skin.m_uiNumVertices : 0;
    const size_t uiNeeded = (static_cast<size_t>(uiBase) + uiSkinVertices) * kVertexBytes;
    size_t uiCapacity = m_vVertices.capacity();
    if (uiCapacity != 0 && uiCapacity < uiNeeded)
    {
        while (uiCapacity < uiNeeded)
            uiCapacity *= 2;
        m_vVertices.reserve(uiCapacity);
    }
    m_vVertices.resize(uiNeeded);
    if (!m_vVertices.empty() && uiSkinVertices > 0)
        skin.FillRenderVertices(reinterpret_cast<CSkinVertex*>(m_vVertices.data()) + uiBase, m_boxBounds, nPickId,
                                bCopyExtra);
    skin.m_uiRenderEndVertex = static_cast<uint32_t>(m_vVertices.size() / kVertexBytes);
}

void CMeshRenderBuffer::Clear()
{
    m_uiSharedVertexBuffer = 0;
    m_uiSharedElementBuffer = 0;
    m_vIndices.clear();
    m_vVertices.clear();
    m_boxBounds.SetEmpty();
    m_nPrimitiveCountOverride = 0;
    m_nCounterA = m_nCounterB = m_nCounterC = 0;
}

void AppendIndexRange(const std::vector<uint32_t>& vSource, std::vector<uint32_t>& vDestination, uint32_t uiFirst,
                      uint32_t uiEnd)
{
    if (uiEnd > vSource.size() || uiFirst >= uiEnd)
        return;
    vDestination.insert(vDestination.end(), vSource.begin() + uiFirst, vSource.begin() + uiEnd);
}

uint32_t CMeshRenderBuffer::GetVertexCount() const
{
    if (m_pAttachedSkin != nullptr)
        return m_pAttachedSkin->m_uiNumVertices;
    return static_cast<uint32_t>(m_vVertices.size() / kVertexBytes);
}

uint32_t CMeshRenderBuffer::GetIndexCount() const
{
    if (m_pAttachedSkin != nullptr)
        return m_uiPrimitiveType == kQuads ? m_pAttachedSkin->m_uiNumQuadIndices : m_pAttachedSkin->m_uiNumIndices;
    return static_cast<uint32_t>(m_vIndices.size());
}

int32_t CMeshRenderBuffer::GetPrimitiveCount() const
{
    const int32_t nPerPrimitive = m_uiPrimitiveType == kQuads ? 4 : 3;
    if (m_pAttachedSkin != nullptr)
    {
        const uint32_t uiCount =
            m_uiPrimitiveType == kQuads ? m_pAttachedSkin->m_uiNumQuadIndices : m_pAttachedSkin->m_uiNumIndices;
        return static_cast<int32_t>(uiCount) / nPerPrimitive - m_nHiddenCount;
    }
    if (m_nPrimitiveCountOverride != 0)
        return m_nPrimitiveCountOverride - m_nHiddenCount;
    return static_cast<int32_t>(m_vIndices.size()) / nPerPrimitive - m_nHiddenCount;
}

void CMeshRenderBuffer::SetIndexedVertexW(float fValue, uint32_t uiFirst, uint32_t uiEnd)
{
    if (m_pAttachedSkin != nullptr || uiEnd > m_vIndices.size() || uiFirst >= uiEnd)
        return;
    const size_t uiVertices = m_vVertices.size() / kVertexBytes;
    for (uint32_t i = uiFirst; i < uiEnd; ++i)
        if (m_vIndices[i] < uiVertices)
            std::memcpy(m_vVertices.data() + static_cast<size_t>(m_vIndices[i]) * kVertexBytes + 28, &fValue,
                        sizeof(float));
}

void CMeshRenderBuffer::BuildEdgeIndices(const uint32_t* puiIndices, uint32_t uiCount, bool bQuads,
                                         std::vector<uint32_t>& vEdges)
{
    vEdges.clear();
    vEdges.reserve(static_cast<size_t>(uiCount) * 2);
    if (puiIndices == nullptr)
        return;
    if (bQuads)
    {
        for (uint32_t i = 0; i + 3 < uiCount; i += 4)
        {
            const uint32_t* q = puiIndices + i;
            vEdges.insert(vEdges.end(), {q[0], q[1], q[1], q[2], q[2], q[3], q[3], q[0]});
        }
    }
    else
    {
        for (uint32_t i = 0; i + 2 < uiCount; i += 3)
        {
            const uint32_t* t = puiIndices + i;
            vEdges.insert(vEdges.end(), {t[0], t[1], t[1], t[2], t[0], t[2]});
        }
    }
}

const uint32_t* CMeshRenderBuffer::DrawnIndices(uint32_t& uiCount) const
{
    if (m_pAttachedSkin != nullptr)
    {
        if (m_uiPrimitiveType == kQuads)
        {
            uiCount = m_pAttachedSkin->m_uiNumQuadIndices;
            return m_pAttachedSkin->m_pQuadIndices;
        }
        uiCount = m_pAttachedSkin->m_uiNumIndices;
        return m_pAttachedSkin->m_pIndices;
    }
    uiCount = static_cast<uint32_t>(m_vIndices.size());
    return m_vIndices.data();
}
