// The GL half of the generator's render cache: uploads, the selection and current-object
// element buffers, drawing per render pass and the node pick.
#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "dadedor/assets/Assets.h"

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/GeneratorRenderCache.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeKind.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/NodeKindDrawing.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

bool InNodeEditing()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr && pApp->GetEditMode() >= 4;
}

// Uploads an index list into its element buffer; a failure goes to the rendering-failure report.
void UploadIndexList(uint32_t& uiName, const std::vector<uint32_t>& vIndices)
{
    CMeshRenderBuffer::CreateBufferName(uiName);
    const size_t uiBytes = (vIndices.size() * sizeof(uint32_t)) & ~size_t(3);
    CMeshRenderBuffer::AllocateBound(GL_ELEMENT_ARRAY_BUFFER, uiName, vIndices.data(), uiBytes);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

SModelDrawState* DrawStateOf(CTreeModel* pModel)
{
    return pModel != nullptr ? &pModel->GetDrawState() : nullptr;
}

// The drawing of a batched generator's batch node (its kind draws the batch), or null.
const INodeKindDrawing* BatchDrawingOf(const CGenerator& generator)
{
    if (generator.m_pTemplate == nullptr || !generator.m_pTemplate->HasKindFlag(NODE_KIND_BATCHED) ||
        generator.m_pBatchNode == nullptr)
        return nullptr;
    const INodeKindDrawing* pDrawing = GetNodeKindDrawing(generator.m_pBatchNode->GetKind());
    return pDrawing != nullptr && pDrawing->DrawsBatches() ? pDrawing : nullptr;
}

// Gives the bound GL buffer room for uiBytes when it holds another size (the same size keeps
// its storage) and maps it for writing the whole of it; null when GL refuses (an allocation
// failure goes to the rendering-failure report). The buffer stays bound.
void* MapWhole(GLenum eTarget, uint32_t& uiName, size_t& uiAllocated, size_t uiBytes)
{
    CMeshRenderBuffer::CreateBufferName(uiName);
    if (uiAllocated == uiBytes)
    {
        glBindBuffer(eTarget, uiName);
    }
    else
    {
        uiAllocated = 0;
        if (!CMeshRenderBuffer::AllocateBound(eTarget, uiName, nullptr, uiBytes))
            return nullptr;
        uiAllocated = uiBytes;
    }
    // Invalidating the whole buffer lets the driver hand out storage without waiting for draws.
    if (glMapBufferRange != nullptr)
        return glMapBufferRange(eTarget, 0, static_cast<GLsizeiptr>(uiBytes),
                                GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    return glMapBuffer(eTarget, GL_WRITE_ONLY);
}

// A software GL (Mesa's llvmpipe) bins the primitives on the drawing thread and rasterises
// them on threads of its own only once they are flushed, so a frame drawn without a flush
// rasterises everything after its last draw. The merged draws are cut into index ranges and
// flushed every kMergedDrawRangeIndices indices (a multiple of 12: whole lines, triangles and
// quads), so that the rasteriser works on the earlier ranges while the later ones bin. The
// ranges draw the same primitives in the same order with the same state: the same picture.
constexpr uint32_t kIndicesPerFlush = kMergedDrawRangeIndices;
static_assert(kIndicesPerFlush % 12 == 0, "ranges of whole lines, triangles and quads");

void DrawGroup(const SRenderCacheGroup& group, uint32_t& uiIndicesSinceFlush)
{
    for (uint32_t uiFirst = 0; uiFirst < group.m_uiIndexCount;)
    {
        const uint32_t uiCount = std::min(kIndicesPerFlush, group.m_uiIndexCount - uiFirst);
        CMeshRenderBuffer::DrawBufferRange(group.m_uiVertexBuffer, group.m_uiElementBuffer,
                                           static_cast<size_t>(uiFirst) * sizeof(uint32_t), uiCount,
                                           group.m_uiPrimitiveType, group.m_bLines);
        uiFirst += uiCount;
        uiIndicesSinceFlush += uiCount;
        if (uiIndicesSinceFlush >= kIndicesPerFlush)
        {
            glFlush();
            uiIndicesSinceFlush = 0;
        }
    }
}

// True when the buffers can draw from one merged pair: own arrays, one primitive kind and
// line mode.
bool Shareable(const std::vector<CRenderCacheBuffer*>& vBuffers)
{
    return !vBuffers.empty() && std::all_of(vBuffers.begin(), vBuffers.end(), [&](const CRenderCacheBuffer* p) {
        return p->m_pAttachedSkin == nullptr && p->m_uiPrimitiveType == vBuffers.front()->m_uiPrimitiveType &&
               p->m_bDrawAsLines == vBuffers.front()->m_bDrawAsLines;
    });
}

// Below this many bytes a level's buffers are copied on the calling thread.
constexpr size_t kParallelCopyBytes = size_t(1) << 20;

// One member's place in its group's mapped buffers.
struct SGroupCopy
{
    CRenderCacheBuffer* m_pBuffer;
    uint8_t* m_pVertices;
    uint32_t* m_puiIndices;
    uint32_t m_uiFirstVertex;
};

// A level's upload between the mapping of its merged buffers and their unmapping.
struct SLevelUpload
{
    SGeneratorRenderCache* m_pCache = nullptr;
    int m_nLevel = 0;
    std::vector<SRenderCacheGroup*> m_vMapped;
    // The buffers that upload their own GL buffers.
    std::vector<CRenderCacheBuffer*> m_vOwn;
};

// Makes the level's groups again from its buffers and maps their GL buffers; the copies into
// them go to vCopies. GL calls: this thread.
void MapGroups(SGeneratorRenderCache& cache, int nLevel, SLevelUpload& upload, std::vector<SGroupCopy>& vCopies)
{
    upload.m_pCache = &cache;
    upload.m_nLevel = nLevel;
    RenderCacheLevel& level = cache.m_vLevels[static_cast<size_t>(nLevel)];
    if (cache.m_vGroups.size() <= static_cast<size_t>(nLevel))
        cache.m_vGroups.resize(static_cast<size_t>(nLevel) + 1);
    std::vector<std::unique_ptr<SRenderCacheGroup>>& vGroups = cache.m_vGroups[static_cast<size_t>(nLevel)];

    // The buffers with indices of each key, in column order.
    std::map<SRenderCacheKey, std::vector<CRenderCacheBuffer*>> mapMembers;
    for (RenderCacheColumn& column : level)
        for (auto& entry : column)
        {
            CRenderCacheBuffer& buffer = *entry.second;
            buffer.m_uiSharedVertexBuffer = 0;
            buffer.m_uiSharedElementBuffer = 0;
            if (!buffer.IsEmpty() && buffer.GetIndexCount() > 0)
                mapMembers[entry.first].push_back(&buffer);
        }

    std::vector<std::unique_ptr<SRenderCacheGroup>> vPrevious = std::move(vGroups);
    vGroups.clear();
    std::vector<CRenderCacheBuffer*>& vOwn = upload.m_vOwn;
    for (auto& keyMembers : mapMembers)
    {
        const std::vector<CRenderCacheBuffer*>& vMembers = keyMembers.second;
        const CRenderCacheBuffer& first = *vMembers.front();
        if (!Shareable(vMembers))
        {
            vOwn.insert(vOwn.end(), vMembers.begin(), vMembers.end());
            continue;
        }
        // A key seen before keeps its GL buffers (and their storage, at the same size).
        std::unique_ptr<SRenderCacheGroup> pGroup;
        for (std::unique_ptr<SRenderCacheGroup>& pOld : vPrevious)
            if (pOld && !(pOld->m_key < keyMembers.first) && !(keyMembers.first < pOld->m_key))
                pGroup = std::move(pOld);
        if (!pGroup)
            pGroup = std::make_unique<SRenderCacheGroup>();
        pGroup->m_key = keyMembers.first;
        pGroup->m_vMembers = vMembers;
        pGroup->m_uiPrimitiveType = first.m_uiPrimitiveType;
        pGroup->m_bLines = first.m_bDrawAsLines;
        vGroups.push_back(std::move(pGroup));
    }
    vPrevious.clear();

    for (std::unique_ptr<SRenderCacheGroup>& pGroup : vGroups)
    {
        SRenderCacheGroup& group = *pGroup;
        size_t uiVertices = 0, uiIndices = 0;
        for (const CRenderCacheBuffer* pBuffer : group.m_vMembers)
        {
            uiVertices += pBuffer->GetVertexCount();
            uiIndices += pBuffer->GetIndexCount();
        }
        group.m_uiIndexCount = 0;
        auto* pVertices = static_cast<uint8_t*>(MapWhole(GL_ARRAY_BUFFER, group.m_uiVertexBuffer, group.m_uiVertexBytes,
                                                         uiVertices * CMeshRenderBuffer::kVertexBytes));
        auto* puiIndices = pVertices == nullptr ? nullptr
                                                : static_cast<uint32_t*>(MapWhole(GL_ELEMENT_ARRAY_BUFFER,
                                                                                  group.m_uiElementBuffer,
                                                                                  group.m_uiIndexBytes,
                                                                                  uiIndices * sizeof(uint32_t)));
        if (puiIndices == nullptr)
        {
            if (pVertices != nullptr)
            {
                glBindBuffer(GL_ARRAY_BUFFER, group.m_uiVertexBuffer);
                glUnmapBuffer(GL_ARRAY_BUFFER);
            }
            vOwn.insert(vOwn.end(), group.m_vMembers.begin(), group.m_vMembers.end());
            continue;
        }
        uint32_t uiFirstVertex = 0;
        size_t uiFirstIndex = 0;
        for (CRenderCacheBuffer* pBuffer : group.m_vMembers)
        {
            vCopies.push_back({pBuffer, pVertices + static_cast<size_t>(uiFirstVertex) * CMeshRenderBuffer::kVertexBytes,
                               puiIndices + uiFirstIndex, uiFirstVertex});
            uiFirstVertex += pBuffer->GetVertexCount();
            uiFirstIndex += pBuffer->GetIndexCount();
        }
        group.m_uiIndexCount = static_cast<uint32_t>(uiIndices);
        upload.m_vMapped.push_back(&group);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The copies into the mapped buffers, on OpenMP workers (no GL call).
void CopyIntoGroups(const std::vector<SGroupCopy>& vCopies)
{
    const int nCopies = static_cast<int>(vCopies.size());
    size_t uiBytes = 0;
    for (const SGroupCopy& copy : vCopies)
        uiBytes += copy.m_pBuffer->m_vVertices.size() + 4 * copy.m_pBuffer->m_vIndices.size();
    // Waking the workers costs more than copying a small generator.
#pragma omp parallel for schedule(dynamic, 1) if (uiBytes > kParallelCopyBytes)
    for (int i = 0; i < nCopies; ++i)
    {
        const SGroupCopy& copy = vCopies[static_cast<size_t>(i)];
        const CRenderCacheBuffer& buffer = *copy.m_pBuffer;
        std::memcpy(copy.m_pVertices, buffer.m_vVertices.data(), buffer.m_vVertices.size());
        const uint32_t* puiSource = buffer.m_vIndices.data();
        const size_t uiCount = buffer.m_vIndices.size();
        for (size_t k = 0; k < uiCount; ++k)
            copy.m_puiIndices[k] = puiSource[k] + copy.m_uiFirstVertex;
    }
}

// Unmaps the level's merged buffers, points the members' shared copies at them and uploads the
// buffers that keep their own. GL calls: this thread.
void UnmapGroups(SLevelUpload& upload)
{
    for (SRenderCacheGroup* pGroup : upload.m_vMapped)
    {
        glBindBuffer(GL_ARRAY_BUFFER, pGroup->m_uiVertexBuffer);
        const bool bVertices = glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pGroup->m_uiElementBuffer);
        const bool bIndices = glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER) == GL_TRUE;
        if (!bVertices || !bIndices)
        {
            // The contents were lost while mapped: the members draw from their own buffers.
            pGroup->m_uiIndexCount = 0;
            upload.m_vOwn.insert(upload.m_vOwn.end(), pGroup->m_vMembers.begin(), pGroup->m_vMembers.end());
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (const std::unique_ptr<SRenderCacheGroup>& pGroup : upload.m_pCache->m_vGroups[static_cast<size_t>(upload.m_nLevel)])
    {
        if (pGroup->m_uiIndexCount == 0)
            continue;
        uint32_t uiFirstVertex = 0, uiFirstIndex = 0;
        for (CRenderCacheBuffer* pBuffer : pGroup->m_vMembers)
        {
            pBuffer->m_uiSharedVertexBuffer = pGroup->m_uiVertexBuffer;
            pBuffer->m_uiSharedElementBuffer = pGroup->m_uiElementBuffer;
            pBuffer->m_uiSharedFirstVertex = uiFirstVertex;
            pBuffer->m_uiSharedFirstIndex = uiFirstIndex;
            pBuffer->m_uiSharedCounter = pBuffer->m_uiChangeCounter;
            uiFirstVertex += pBuffer->GetVertexCount();
            uiFirstIndex += pBuffer->GetIndexCount();
        }
    }
    for (CRenderCacheBuffer* pBuffer : upload.m_vOwn)
        pBuffer->Upload();
}

// The level's merged buffers made again from its buffers (buffer-object mode). The copies run
// on OpenMP workers, into the mapped GL buffers; the GL calls stay on this thread.
void UploadGroups(SGeneratorRenderCache& cache, int nLevel)
{
    SLevelUpload upload;
    std::vector<SGroupCopy> vCopies;
    MapGroups(cache, nLevel, upload, vCopies);
    CopyIntoGroups(vCopies);
    UnmapGroups(upload);
}

} // namespace

void CGenerator::UploadRenderCache(int nLevel) { UploadRenderCaches({this}, nLevel); }

void UploadRenderCaches(const std::vector<CGenerator*>& vGenerators, int nLevel)
{
    // Every level mapped first, then one loop of copies for all of them, then the unmapping.
    std::vector<SLevelUpload> vUploads;
    std::vector<SGroupCopy> vCopies;
    if (CMeshRenderBuffer::UsesBufferObjects() && nLevel >= 0)
    {
        vUploads.reserve(vGenerators.size());
        for (CGenerator* pGenerator : vGenerators)
        {
            SGeneratorRenderCache& cache = pGenerator->GetRenderCache();
            if (nLevel >= static_cast<int>(cache.m_vLevels.size()))
                continue;
            vUploads.emplace_back();
            MapGroups(cache, nLevel, vUploads.back(), vCopies);
        }
    }
    CopyIntoGroups(vCopies);
    for (SLevelUpload& upload : vUploads)
        UnmapGroups(upload);
    for (CGenerator* pGenerator : vGenerators)
        if (const INodeKindDrawing* pBatchDrawing = BatchDrawingOf(*pGenerator))
            pBatchDrawing->UploadBatch(*pGenerator->m_pBatchNode);
}

void CGenerator::UploadVertexBuffers(int nLevel)
{
    BuildSelectionLists(nLevel);
    GetRenderCache().ForEach(nLevel, [](const SRenderCacheKey&, const CRenderCacheBuffer& constBuffer) {
        CRenderCacheBuffer& buffer = const_cast<CRenderCacheBuffer&>(constBuffer);
        if (!buffer.m_vSelection.empty())
            UploadIndexList(buffer.m_uiSelectionBuffer, buffer.m_vSelection);
    });
}

void CGenerator::UploadNodeVertexBuffers(int nLevel, CNode* pCurrentNode, CGenerator* pCurrentGenerator)
{
    if (BuildCurrentObjectLists(nLevel, pCurrentNode, pCurrentGenerator))
        return;
    GetRenderCache().ForEach(nLevel, [](const SRenderCacheKey&, const CRenderCacheBuffer& constBuffer) {
        CRenderCacheBuffer& buffer = const_cast<CRenderCacheBuffer&>(constBuffer);
        if (!buffer.m_vCurrent.empty())
            UploadIndexList(buffer.m_uiCurrentBuffer, buffer.m_vCurrent);
    });
}

void CGenerator::DrawCacheEntry(int nPass, int nKind, CRenderCacheBuffer& buffer, uint32_t& uiPickCounter)
{
    SModelDrawState* pState = DrawStateOf(m_pModel);
    if (pState == nullptr || nKind < 0 || nKind >= kGeometryKindCount)
        return;
    if ((nKind == GeometryKind::GROUND_LINES || nKind == GeometryKind::GROUND_SHADOW) && pState->m_bRendersOffscreen)
        return;
    const SRenderModeProgramSet& programs = pState->m_aKindPrograms[nKind];
    switch (nPass)
    {
    case 0:
        programs.m_RenderMode.Use();
        buffer.Draw();
        break;
    case 1:
    case 2:
        programs.m_Solid.Use();
        buffer.Draw();
        break;
    case 3:
    {
        buffer.m_uiPickId = uiPickCounter++;
        g_ShaderConstants.SetPickId(buffer.m_uiPickId);
        programs.m_Depth.Use();
        buffer.Draw();
        break;
    }
    case 4:
        programs.m_Depth.Use();
        buffer.Draw();
        break;
    case 7:
    case 8:
    case 9:
        programs.m_Solid.Use();
        buffer.DrawEdges();
        break;
    default:
        break;
    }
}

void CGenerator::DrawCacheEntryRange(int nPass, int nKind, CRenderCacheBuffer& buffer, uint32_t uiIndexBuffer,
                                     uint32_t uiIndexCount)
{
    SModelDrawState* pState = DrawStateOf(m_pModel);
    if (pState == nullptr || nKind < 0 || nKind >= kGeometryKindCount)
        return;
    pState->m_aKindPrograms[nKind].m_Solid.Use();
    const bool bLines = nPass == 7 || nPass == 8 || nPass == 9;
    if (bLines)
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    buffer.DrawWithIndexBuffer(uiIndexBuffer, uiIndexCount);
    if (bLines)
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

bool CGenerator::RenderNodes(int nPass, int nLevel, int nSubPass, uint32_t& uiPickCounter)
{
    if (IsHidden())
        return false;
    if (const INodeKindDrawing* pBatchDrawing = BatchDrawingOf(*this))
    {
        const bool bDraws = nPass == 0 || nPass == 3 || nPass == 4 || nPass == 7 ||
                            ((nPass == 1 || nPass == 8) && IsSelected()) || (nPass == 2 && m_bDrawWholeEntries);
        if (nSubPass == 0 && bDraws)
        {
            glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT);
            pBatchDrawing->DrawBatch(*m_pBatchNode, nPass, uiPickCounter);
            glPopAttrib();
        }
        return false;
    }
    SModelDrawState* pState = DrawStateOf(m_pModel);
    SGeneratorRenderCache& cache = GetRenderCache();
    if (pState == nullptr || nLevel < 0 || nLevel >= static_cast<int>(cache.m_vLevels.size()))
        return false;
    const bool bNodeEditing = InNodeEditing();
    if ((nPass == 1 || nPass == 8) && !IsSelected() && !bNodeEditing)
        return false;
    if (nPass == 3 && m_bPassThrough)
    {
        cache.ForEach(nLevel, [](const SRenderCacheKey&, const CRenderCacheBuffer& buffer) {
            const_cast<CRenderCacheBuffer&>(buffer).m_uiPickId = 0xFFFFFFFFu;
        });
        return false;
    }
    // The buffers to draw, grouped by (kind, material), each group in column order: one set of
    // state changes, one material and one program per group.
    struct SEntry
    {
        SRenderCacheKey m_key;
        CRenderCacheBuffer* m_pBuffer;
    };
    std::vector<SEntry> vEntries;
    bool bLater = false;
    for (RenderCacheColumn& column : cache.m_vLevels[static_cast<size_t>(nLevel)])
    {
        for (auto& entry : column)
        {
            CRenderCacheBuffer& buffer = *entry.second;
            const int nKind = entry.first.m_nKind;
            if (nPass == 3)
                buffer.m_uiPickId = 0xFFFFFFFFu;
            if (nKind < 0 || nKind >= kGeometryKindCount)
                continue;
            if (nKind == GeometryKind::BRANCH_SPINE_ONLY && !bNodeEditing)
                continue;
            if (buffer.IsEmpty())
                continue;
            const SRenderModeProgramSet& programs = pState->m_aKindPrograms[nKind];
            if (nPass == 0 && programs.m_nStage > nSubPass)
            {
                bLater = true;
                continue;
            }
            // A later stage draws the earlier stages' pieces again only where that can change the
            // picture (SModelDrawState::m_bRedrawEarlierStages); the weld, drawn with GL_LEQUAL,
            // would pass at its own depth and is always drawn again.
            if (nPass == 0 && programs.m_nStage < nSubPass && !pState->m_bRedrawEarlierStages &&
                nKind != GeometryKind::BRANCH_BLEND)
                continue;
            if ((programs.m_uiDrawBit & pState->m_uiDrawFlags) == 0 || buffer.GetIndexCount() == 0)
                continue;
            vEntries.push_back({entry.first, &buffer});
        }
    }
    std::stable_sort(vEntries.begin(), vEntries.end(),
                     [](const SEntry& a, const SEntry& b) { return a.m_key < b.m_key; });
    const bool bBuffered = CMeshRenderBuffer::UsesBufferObjects();
    bool bRegrouped = false;
    for (size_t uiFirst = 0; uiFirst < vEntries.size();)
    {
        const SRenderCacheKey key = vEntries[uiFirst].m_key;
        size_t uiEnd = uiFirst + 1;
        while (uiEnd < vEntries.size() && !(key < vEntries[uiEnd].m_key))
            ++uiEnd;
        const int nKind = key.m_nKind;
        // Every entry of a group makes the same state changes; the group starts from the
        // generator's state and leaves it as it found it.
        glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT);
        // Passes 0 and 4 draw the group's buffers one after another with the same state: one
        // draw of the merged buffers gives the same picture.
        const bool bMerging = (nPass == 0 || nPass == 4) && bBuffered;
        std::vector<CRenderCacheBuffer*> vBuffers;
        if (bMerging || nPass == 0)
        {
            vBuffers.reserve(uiEnd - uiFirst);
            for (size_t i = uiFirst; i < uiEnd; ++i)
                vBuffers.push_back(vEntries[i].m_pBuffer);
        }
        const SRenderCacheGroup* pGroup = nullptr;
        if (bMerging)
        {
            pGroup = cache.FindGroup(nLevel, key);
            // Buffers changed since the last upload, or never uploaded through it (built
            // before GL was ready): the level's merged buffers are made again, once a call.
            if ((pGroup == nullptr || !pGroup->Serves(vBuffers)) && !bRegrouped && Shareable(vBuffers))
            {
                UploadGroups(cache, nLevel);
                bRegrouped = true;
                pGroup = cache.FindGroup(nLevel, key);
            }
            if (pGroup != nullptr && !pGroup->Serves(vBuffers))
                pGroup = nullptr;
        }
        if (nPass == 0)
            DrawShadedEntries(nKind, key.m_uiMaterialId, vBuffers, pGroup, uiPickCounter);
        for (size_t i = uiFirst; i < uiEnd && nPass != 0; ++i)
        {
            CRenderCacheBuffer& buffer = *vEntries[i].m_pBuffer;
            switch (nPass)
            {
            case 1:
            case 8:
                if (nKind == GeometryKind::GROUND_SHADOW)
                    break;
                if (!bNodeEditing)
                    DrawCacheEntry(nPass, nKind, buffer, uiPickCounter);
                else if (!buffer.m_vSelection.empty())
                    DrawCacheEntryRange(nPass, nKind, buffer, buffer.m_uiSelectionBuffer,
                                        static_cast<uint32_t>(buffer.m_vSelection.size()));
                break;
            case 2:
            case 9:
                if (nKind == GeometryKind::GROUND_SHADOW)
                    break;
                if (m_bDrawWholeEntries)
                    DrawCacheEntry(nPass, nKind, buffer, uiPickCounter);
                else if (!buffer.m_vCurrent.empty())
                    DrawCacheEntryRange(nPass, nKind, buffer, buffer.m_uiCurrentBuffer,
                                        static_cast<uint32_t>(buffer.m_vCurrent.size()));
                break;
            case 3:
                if (i == uiFirst)
                    m_pModel->BindMaterialForDrawing(static_cast<int32_t>(key.m_uiMaterialId),
                                                     nKind == GeometryKind::PROXY);
                // The weld is picked where the shaded picture shows it: over its parent's skin.
                if (nKind == GeometryKind::BRANCH_BLEND)
                    glDepthFunc(GL_LEQUAL);
                DrawCacheEntry(nPass, nKind, buffer, uiPickCounter);
                glDepthFunc(GL_LESS);
                break;
            case 4:
                if (nKind == GeometryKind::GROUND_LINES || nKind == GeometryKind::GROUND_SHADOW)
                    break;
                glEnable(GL_POLYGON_OFFSET_FILL);
                if (i == uiFirst)
                    m_pModel->BindMaterialForDrawing(static_cast<int32_t>(key.m_uiMaterialId),
                                                     nKind == GeometryKind::PROXY);
                if (nKind == GeometryKind::BRANCH || nKind == GeometryKind::BRANCH_BLEND)
                {
                    glEnable(GL_CULL_FACE);
                    glCullFace(GL_FRONT);
                }
                if (pGroup == nullptr)
                    DrawCacheEntry(nPass, nKind, buffer, uiPickCounter);
                else if (i == uiFirst)
                {
                    pState->m_aKindPrograms[nKind].m_Depth.Use();
                    DrawGroup(*pGroup, pState->m_uiIndicesSinceFlush);
                }
                glCullFace(GL_BACK);
                break;
            case 7:
                if (nKind != GeometryKind::GROUND_SHADOW)
                    DrawCacheEntry(nPass, nKind, buffer, uiPickCounter);
                break;
            default:
                break;
            }
        }
        glPopAttrib();
        uiFirst = uiEnd;
    }
    return bLater;
}

void CGenerator::DrawShadedEntries(int nKind, uint32_t uiMaterialId, const std::vector<CRenderCacheBuffer*>& vBuffers,
                                   const SRenderCacheGroup* pGroup, uint32_t& uiPickCounter)
{
    g_ShaderConstants[322] = m_bPassThrough ? 1.0f : 0.0f;
    glDepthFunc(GL_LESS);
    const bool bBlendKind = nKind == GeometryKind::BRANCH_BLEND || nKind == GeometryKind::ZONE;
    const bool bNoOffset = nKind == 3 || nKind == 5 || (nKind >= 11 && nKind <= 14) || nKind == 19 ||
                           nKind == GeometryKind::GROUND_LINES || nKind == GeometryKind::GROUND_SHADOW;
    if (nKind == GeometryKind::ZONE)
    {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2.0f, 4.0f);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
    }
    else if (!bNoOffset)
    {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 2.0f);
    }
    if (bBlendKind)
    {
        if (nKind == GeometryKind::BRANCH_BLEND)
            glDepthFunc(GL_LEQUAL);
        glDisable(GL_ALPHA_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    }
    const float fSaved = g_ShaderConstants[318];
    if (nKind == GeometryKind::GROUND_LINES || nKind == GeometryKind::GROUND_SHADOW)
    {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_ALPHA_TEST);
        const float afWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const float afShadow[4] = {0.0f, 0.0f, 0.0f, 0.35f};
        m_pModel->SetDrawColor(nKind == GeometryKind::GROUND_LINES ? afWhite : afShadow);
    }
    else if (nKind == GeometryKind::BRANCH_SPINE_ONLY)
    {
        m_pModel->GetAssets().ApplyDefaultMaterial();
    }
    else
    {
        m_pModel->BindMaterialForDrawing(static_cast<int32_t>(uiMaterialId), nKind == GeometryKind::PROXY);
    }
    if (pGroup != nullptr)
    {
        SModelDrawState* pState = DrawStateOf(m_pModel);
        const bool bGround = nKind == GeometryKind::GROUND_LINES || nKind == GeometryKind::GROUND_SHADOW;
        if (pState != nullptr && !(bGround && pState->m_bRendersOffscreen))
        {
            pState->m_aKindPrograms[nKind].m_RenderMode.Use();
            DrawGroup(*pGroup, pState->m_uiIndicesSinceFlush);
        }
    }
    else
        for (CRenderCacheBuffer* pBuffer : vBuffers)
            DrawCacheEntry(0, nKind, *pBuffer, uiPickCounter);
    g_ShaderConstants[318] = fSaved;
    if (bBlendKind)
    {
        glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
    }
}

CNode* CGenerator::PickNodeInEntry(int nLevel, uint32_t uiPickId, int x, int y)
{
    if (IsHidden() || m_pBatchNode != nullptr)
        return nullptr;
    SModelDrawState* pState = DrawStateOf(m_pModel);
    SGeneratorRenderCache& cache = GetRenderCache();
    if (pState == nullptr || nLevel < 0 || nLevel >= static_cast<int>(cache.m_vLevels.size()))
        return nullptr;
    for (RenderCacheColumn& column : cache.m_vLevels[static_cast<size_t>(nLevel)])
    {
        for (auto& entry : column)
        {
            CRenderCacheBuffer& buffer = *entry.second;
            if (buffer.m_uiPickId != uiPickId)
                continue;
            const int nKind = entry.first.m_nKind;
            if (nKind < 0 || nKind >= kGeometryKindCount)
                return nullptr;
            m_pModel->BindMaterialForDrawing(static_cast<int32_t>(entry.first.m_uiMaterialId),
                                             nKind == GeometryKind::PROXY);
            pState->m_aKindPrograms[nKind].m_Depth.Use();
            buffer.Draw();
            glFinish();
            unsigned char aucPixel[4] = {0, 0, 0, 0};
            glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aucPixel);
            const uint32_t uiIndex = aucPixel[0] | (aucPixel[1] << 8) | (aucPixel[2] << 16);
            return uiIndex < m_vNodes.size() ? m_vNodes[uiIndex] : nullptr;
        }
    }
    return nullptr;
}
