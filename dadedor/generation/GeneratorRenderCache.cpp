// The GL-free half of the generator's render cache: the parallel build of a level, reset and
// clear, the pick lookup, the selection lists and the statistics.
#include "dadedor/generation/GeneratorRenderCache.h"

#include <omp.h>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/NodeSubdivision.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/SceneStatistics.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

CRenderCacheBuffer::CRenderCacheBuffer() : CMeshRenderBuffer(1024, 1024) {}

// FindOrCreateRenderCacheEntry adds to these three counts for each call, so they must return to 0
// with the geometry. Otherwise every rebuild would add to the previous totals.
void CRenderCacheBuffer::Clear()
{
    CMeshRenderBuffer::Clear();
    m_nProxyCount = 0;
    m_nBoneCount = 0;
    m_nThirdCount = 0;
}

CRenderCacheBuffer::~CRenderCacheBuffer()
{
    // A name of 0 means the buffer was never made. The function pointer is null where GL was not
    // loaded, so a cache that was never drawn can be destroyed without GL. Otherwise a GL context
    // has to be current, which ClearRenderCache sees to.
    const uint32_t auiNames[2] = {m_uiSelectionBuffer, m_uiCurrentBuffer};
    for (uint32_t uiName : auiNames)
        if (uiName != 0 && s_pfnDeleteBuffers != nullptr)
            s_pfnDeleteBuffers(1, &uiName);
}

SRenderCacheGroup::~SRenderCacheGroup()
{
    const uint32_t auiNames[2] = {m_uiVertexBuffer, m_uiElementBuffer};
    for (uint32_t uiName : auiNames)
        if (uiName != 0 && CMeshRenderBuffer::s_pfnDeleteBuffers != nullptr)
            CMeshRenderBuffer::s_pfnDeleteBuffers(1, &uiName);
}

// The group can be drawn only while it still matches its members: the same buffers in the same
// order, each with a shared copy that lives in this group's vertex buffer. A member whose copy has
// moved elsewhere makes the group unusable.
bool SRenderCacheGroup::Serves(const std::vector<CRenderCacheBuffer*>& vBuffers) const
{
    if (m_uiVertexBuffer == 0 || m_uiElementBuffer == 0 || vBuffers != m_vMembers)
        return false;
    for (const CRenderCacheBuffer* pBuffer : m_vMembers)
        if (!pBuffer->HasSharedCopy() || pBuffer->m_uiSharedVertexBuffer != m_uiVertexBuffer)
            return false;
    return true;
}

const SRenderCacheGroup* SGeneratorRenderCache::FindGroup(int nLevel, const SRenderCacheKey& key) const
{
    if (nLevel < 0 || nLevel >= static_cast<int>(m_vGroups.size()))
        return nullptr;
    // The key offers only an ordering, so two keys are equal when neither is less than the other.
    for (const std::unique_ptr<SRenderCacheGroup>& pGroup : m_vGroups[static_cast<size_t>(nLevel)])
        if (!(pGroup->m_key < key) && !(key < pGroup->m_key))
            return pGroup.get();
    return nullptr;
}

namespace {

bool InNodeEditing()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr && pApp->GetEditMode() >= 4;
}

uint32_t ModelDrawFlags(const CTreeModel* pModel)
{
    return pModel != nullptr ? pModel->GetDrawState().m_uiDrawFlags : kDefaultDrawFlags;
}

bool KindShown(int nKind, uint32_t uiDrawFlags)
{
    // The range tests come first because nKind indexes the table; a negative or too large kind is
    // simply not shown.
    return nKind >= 0 && nKind < kGeometryKindCount && (kGeometryKindDrawBits[nKind] & uiDrawFlags) != 0;
}

} // namespace

// The cache is made on first use and, through the const overload, even by a call that only reads.
// That first call is not protected against other threads, so BuildRenderCaches makes it before its
// parallel loop starts.
SGeneratorRenderCache& CGenerator::GetRenderCache()
{
    if (!m_pRenderCache)
        m_pRenderCache = std::make_unique<SGeneratorRenderCache>();
    return *m_pRenderCache;
}

const SGeneratorRenderCache& CGenerator::GetRenderCache() const
{
    return const_cast<CGenerator*>(this)->GetRenderCache();
}

CRenderCacheBuffer* CGenerator::FindOrCreateRenderCacheEntry(int nKind, int nNodeIndex, int nMaterialPropertyIndex,
                                                             int nLevel, int nColumn, uint32_t uiMaterialId,
                                                             CNodeSkin* pSkin, int nProxyCount, int nBoneCount,
                                                             int nThirdCount)
{
    SGeneratorRenderCache& cache = GetRenderCache();
    // A level or column that does not exist gives null instead of being added. Growing the vectors
    // here would move them while other workers are filling their own columns.
    if (nLevel < 0 || nLevel >= static_cast<int>(cache.m_vLevels.size()))
        return nullptr;
    RenderCacheLevel& level = cache.m_vLevels[static_cast<size_t>(nLevel)];
    if (nColumn < 0 || nColumn >= static_cast<int>(level.size()))
        return nullptr;
    // Kind and material choose the buffer within a column, and a missing key is inserted as null
    // and filled just below. The insertion has no lock, so a column must be used by one thread at
    // a time. The same key in two columns gives two separate buffers.
    std::unique_ptr<CRenderCacheBuffer>& pEntry = level[static_cast<size_t>(nColumn)][SRenderCacheKey{nKind, uiMaterialId}];
    if (!pEntry)
        pEntry = std::make_unique<CRenderCacheBuffer>();
    CRenderCacheBuffer& buffer = *pEntry;
    buffer.m_nKind = nKind;
    buffer.m_nThirdCount += nThirdCount;
    if (pSkin != nullptr && pSkin->m_uiNumVertices > 0 && pSkin->m_pVertices != nullptr)
    {
        // BuildSelectionLists and BuildCurrentObjectLists later find the skin's buffer through
        // this pointer. It does not own the buffer and goes stale once ClearRenderCache has run.
        pSkin->m_apRenderBuffer[0] = &buffer;
        pSkin->m_apRenderBuffer[1] = &buffer;
        buffer.AppendSkin(*pSkin, nNodeIndex, false);
    }
    if (nKind == GeometryKind::GROUND_LINES)
    {
        // The ground outline holds line pairs.
        buffer.m_bGround = true;
        buffer.m_bDrawAsLines = true;
    }
    buffer.m_nProxyCount += nProxyCount;
    buffer.m_nBoneCount += nBoneCount;
    buffer.m_nMaterialPropertyIndex = nMaterialPropertyIndex;
    return &buffer;
}

void CGenerator::BuildRenderCache(int nLevel, int nLevelCount) { BuildRenderCaches({this}, nLevel, nLevelCount); }

// Prepares all levels and columns on the calling thread, then fills them in parallel. Generators
// that are hidden or unchanged since their last full build are skipped. A generator may appear in
// the list only once, as a second entry would hand the same columns to two workers.
void BuildRenderCaches(const std::vector<CGenerator*>& vGenerators, int nLevel, int nLevelCount)
{
    std::vector<CGenerator*> vBuilt;
    std::vector<RenderCacheLevel*> vLevels;
    for (CGenerator* pGenerator : vGenerators)
    {
        if (pGenerator == nullptr || pGenerator->IsHidden() || !pGenerator->m_bChanged.load())
            continue;
        SGeneratorRenderCache& cache = pGenerator->GetRenderCache();
        if (nLevel < 0)
            continue;
        if (nLevel >= static_cast<int>(cache.m_vLevels.size()))
            cache.m_vLevels.resize(static_cast<size_t>(nLevel) + 1);
        RenderCacheLevel& level = cache.m_vLevels[static_cast<size_t>(nLevel)];
        // A fixed column count: the buffers, and so the drawing order, never follow the thread count.
        if (level.size() != static_cast<size_t>(kRenderCacheColumns))
            level.resize(kRenderCacheColumns);
        vBuilt.push_back(pGenerator);
        // The pointer stays valid through the loop because the levels have already been resized
        // and are not resized again before it ends.
        vLevels.push_back(&level);
    }
    // One loop for all the generators: a generator of few nodes leaves most columns empty, and
    // every loop wakes and joins the workers once.
    const int nTasks = static_cast<int>(vBuilt.size()) * kRenderCacheColumns;
// Columns are taken as workers come free: each column is one worker's, whichever it is.
#pragma omp parallel for schedule(dynamic, 1)
    for (int t = 0; t < nTasks; ++t)
    {
        // Splits the task number into generator and column: if there were 8 columns, task 19 would
        // be generator 2, column 3.
        const size_t g = static_cast<size_t>(t / kRenderCacheColumns);
        const int i = t % kRenderCacheColumns;
        // Buffers are emptied but their keys remain, so an entry may end up with no indices. The
        // later passes test the index count for that reason.
        for (auto& entry : (*vLevels[g])[static_cast<size_t>(i)])
            entry.second->Clear();
        const std::vector<CNode*>& vNodes = vBuilt[g]->m_vNodes;
        // Column i takes nodes i, i + kRenderCacheColumns and so on, which puts each node in
        // exactly one column.
        for (size_t k = static_cast<size_t>(i); k < vNodes.size(); k += kRenderCacheColumns)
            if (CNode* pNode = vNodes[k])
                if (const CNodeGeometry* pGeometry = GeometryOf(pNode))
                    pGeometry->ComputeSlice(*pNode, nLevel, static_cast<int>(k), i, kRenderCacheColumns);
    }
    // The flag is dropped only after the last level. With three levels, clearing it after level 0
    // would make the test at the top skip levels 1 and 2. The last level must therefore be built
    // last.
    if (nLevelCount == nLevel + 1)
        for (CGenerator* pGenerator : vBuilt)
            pGenerator->m_bChanged = false;
}

void CGenerator::ResetRenderCache(int nLevelCount)
{
    m_bChanged = true;
    SGeneratorRenderCache& cache = GetRenderCache();
    if (nLevelCount < 0)
        nLevelCount = 0;
    // With an unchanged level count the buffers are kept and just emptied below. Otherwise
    // everything goes through ClearRenderCache, because resizing alone could destroy buffers
    // without a current GL context.
    if (cache.m_vLevels.size() != static_cast<size_t>(nLevelCount))
    {
        ClearRenderCache();
        GetRenderCache().m_vLevels.resize(static_cast<size_t>(nLevelCount));
    }
    m_bChanged = true;
    for (RenderCacheLevel& level : GetRenderCache().m_vLevels)
        for (RenderCacheColumn& column : level)
            for (auto& entry : column)
                entry.second->Clear();
}

void CGenerator::ClearRenderCache()
{
    if (!m_pRenderCache)
        return;
    // Spares the context switch when there are no buffers to destroy.
    bool bAnyBuffer = false;
    for (const RenderCacheLevel& level : m_pRenderCache->m_vLevels)
        for (const RenderCacheColumn& column : level)
            bAnyBuffer = bAnyBuffer || !column.empty();
    // The GL buffers go with the shared context current.
    if (bAnyBuffer && CModelDrawHooks::Get().IsGlReady())
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->MakeGLContextCurrent();
    // The groups point at the buffers: they go first.
    m_pRenderCache->m_vGroups.clear();
    m_pRenderCache->m_vLevels.clear();
}

bool CGenerator::LookupNodeGeometry(int nLevel, uint32_t uiPickId, uint32_t& uiMaterialId,
                                    int32_t& nMaterialPropertyIndex)
{
    if (IsHidden())
        return false;
    bool bFound = false;
    GetRenderCache().ForEach(nLevel, [&](const SRenderCacheKey& key, const CRenderCacheBuffer& buffer) {
        // ForEach goes on after a match, so bFound keeps the first one. Without a match the two
        // output arguments are left untouched.
        if (!bFound && buffer.m_uiPickId == uiPickId)
        {
            uiMaterialId = key.m_uiMaterialId;
            nMaterialPropertyIndex = buffer.m_nMaterialPropertyIndex;
            bFound = true;
        }
    });
    return bFound;
}

void CGenerator::AccumulateStatistics(int nLevel, SSceneStatistics& totals, SSceneStatistics& selection)
{
    // The Tree and cage generators count their deferred nodes only (none drawn here); SubDiv
    // nodes are deferred but draw their skins.
    if (m_pTemplate != nullptr && m_pTemplate->HasKindFlag(NODE_KIND_DEFERRED_PASS) && !HasSubdivisionSkin(m_pTemplate))
        return;
    const uint32_t uiFlags = ModelDrawFlags(m_pModel);
    const bool bNodeEditing = InNodeEditing();
    const bool bSelected = IsSelected();
    GetRenderCache().ForEach(nLevel, [&](const SRenderCacheKey&, const CRenderCacheBuffer& buffer) {
        const int nKind = buffer.m_nKind;
        if (!KindShown(nKind, uiFlags))
            return;
        // Bones count even when the buffer has no indices; primitives, bounds and proxies need
        // some.
        totals.m_nBones += buffer.m_nBoneCount;
        if (buffer.GetIndexCount() > 0)
        {
            totals.m_anPrimitives[nKind] += buffer.GetPrimitiveCount();
            totals.m_anPrimitiveTypes[nKind] = static_cast<int32_t>(buffer.m_uiPrimitiveType);
            totals.GrowBounds(buffer.m_boxBounds);
            totals.m_nProxies += buffer.m_nProxyCount;
        }
        if (bNodeEditing)
        {
            // In node editing the selection is taken from the lists that BuildSelectionLists
            // fills, so that has to run first. Outside it, a selected generator counts as a whole.
            selection.m_nBones += buffer.m_nSelectedBones;
            if (!buffer.m_vSelection.empty())
            {
                selection.m_anPrimitiveTypes[nKind] = static_cast<int32_t>(buffer.m_uiPrimitiveType);
                // Twelve selected indices make 4 triangles, or 3 primitives of any other type,
                // which are counted with four indices each.
                const size_t uiPer = buffer.m_uiPrimitiveType == CMeshRenderBuffer::kTriangles ? 3 : 4;
                selection.m_anPrimitives[nKind] += static_cast<int32_t>(buffer.m_vSelection.size() / uiPer);
                selection.m_nProxies += buffer.m_nSelectedProxies;
            }
        }
        else if (bSelected && buffer.GetIndexCount() > 0)
        {
            selection.m_anPrimitives[nKind] += buffer.GetPrimitiveCount();
            selection.m_anPrimitiveTypes[nKind] = static_cast<int32_t>(buffer.m_uiPrimitiveType);
            selection.GrowBounds(buffer.m_boxBounds);
            selection.m_nProxies += buffer.m_nProxyCount;
            selection.m_nBones += buffer.m_nBoneCount;
        }
    });
}

void CGenerator::BuildSelectionLists(int nLevel)
{
    SGeneratorRenderCache& cache = GetRenderCache();
    cache.ForEach(nLevel, [](const SRenderCacheKey&, const CRenderCacheBuffer& constBuffer) {
        CRenderCacheBuffer& buffer = const_cast<CRenderCacheBuffer&>(constBuffer);
        // The lists are emptied before the edit mode is tested, so leaving node editing also
        // removes the old selection.
        buffer.m_vSelection.clear();
        buffer.m_nSelectedBones = buffer.m_nSelectedProxies = 0;
    });
    if (!InNodeEditing())
        return;
    for (CNode* pNode : m_vNodes)
    {
        if (pNode == nullptr || !pNode->IsSelected())
            continue;
        std::vector<CNodeSkin*> vSkins;
        pNode->BuildLodGeometry(nLevel, vSkins);
        bool bFirst = true;
        for (CNodeSkin* pSkin : vSkins)
        {
            // The skin's index range is only meaningful against the buffer contents it was built
            // into, so this has to follow the build of the same level.
            auto* pBuffer = pSkin != nullptr ? static_cast<CRenderCacheBuffer*>(pSkin->m_apRenderBuffer[0]) : nullptr;
            if (pBuffer == nullptr)
                continue;
            // A collider node counts as one proxy however many skins it has; it is booked on the
            // first skin that has a buffer.
            if (bFirst)
                pBuffer->m_nSelectedProxies += pNode->HasKindFlag(NODE_KIND_COLLIDER) ? 1 : 0;
            bFirst = false;
            AppendIndexRange(pBuffer->m_vIndices, pBuffer->m_vSelection, pSkin->m_uiRenderFirstIndex,
                             pSkin->m_uiRenderEndIndex);
        }
    }
}

// Returns true when the whole generator is the current object. Its entries are then drawn entire
// and no indices are copied. When only a node is current, its index ranges are collected and the
// result is false.
bool CGenerator::BuildCurrentObjectLists(int nLevel, CNode* pCurrentNode, CGenerator* pCurrentGenerator)
{
    GetRenderCache().ForEach(nLevel, [](const SRenderCacheKey&, const CRenderCacheBuffer& constBuffer) {
        CRenderCacheBuffer& buffer = const_cast<CRenderCacheBuffer&>(constBuffer);
        buffer.m_vCurrent.clear();
        buffer.m_nCurrentBones = buffer.m_nCurrentProxies = 0;
    });
    if (pCurrentGenerator == this)
    {
        m_bDrawWholeEntries = true;
        return true;
    }
    m_bDrawWholeEntries = false;
    if (pCurrentNode == nullptr || pCurrentNode->GetGenerator() != this)
        return false;
    std::vector<CNodeSkin*> vSkins;
    pCurrentNode->BuildLodGeometry(nLevel, vSkins);
    for (CNodeSkin* pSkin : vSkins)
    {
        auto* pBuffer = pSkin != nullptr ? static_cast<CRenderCacheBuffer*>(pSkin->m_apRenderBuffer[0]) : nullptr;
        if (pBuffer != nullptr)
            AppendIndexRange(pBuffer->m_vIndices, pBuffer->m_vCurrent, pSkin->m_uiRenderFirstIndex,
                             pSkin->m_uiRenderEndIndex);
    }
    return false;
}

// Appends to three lists that run in parallel, one entry per non-empty buffer, over all levels of
// the cache. The buffers still belong to the cache, so the pointers are good only until it is
// cleared.
void CGenerator::CollectOcclusionGeometry(std::vector<CMeshRenderBuffer*>& vBuffers,
                                          std::vector<uint32_t>& vMaterialIds, std::vector<bool>& vLeafFlags)
{
    if (m_nLevel == 0)
        return;
    const bool bLeaf = m_pTemplate != nullptr && m_pTemplate->HasKindFlag(NODE_KIND_LEAVES);
    const SGeneratorRenderCache& cache = GetRenderCache();
    for (size_t l = 0; l < cache.m_vLevels.size(); ++l)
        cache.ForEach(static_cast<int>(l), [&](const SRenderCacheKey& key, const CRenderCacheBuffer& buffer) {
            if (buffer.GetIndexCount() == 0)
                return;
            vBuffers.push_back(const_cast<CRenderCacheBuffer*>(&buffer));
            vMaterialIds.push_back(key.m_uiMaterialId);
            vLeafFlags.push_back(bLeaf);
        });
}
