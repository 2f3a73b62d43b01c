// Render-cache and level-of-detail rules that need no GL context: which generators a rebuild
// refreshes, when the collision solve may start, and the dynamic level of detail from the
// model's size on screen.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/GeneratorRenderCache.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumGlHooks.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The projected radius is never taken as more than this many pixels.
constexpr double kMaxProjectedRadius = 1000000.0;
// d x d / area below this counts as the coarsest level.
constexpr double kSmallestArea = 0.004;

// out = m * in for a column-major 4 x 4 matrix, in double as the GL utility library does.
void Transform(const LumMatrix4& m, const double adIn[4], double adOut[4])
{
    for (int i = 0; i < 4; ++i)
        adOut[i] = m[i] * adIn[0] + m[4 + i] * adIn[1] + m[8 + i] * adIn[2] + m[12 + i] * adIn[3];
}

} // namespace

bool CTreeModel::UnbindGlProgram()
{
    return LumGlHooks::Get().UnbindProgram();
}

bool CTreeModel::ProjectToWindow(const SModelView& view, const LumVector3& point, LumVector3& windowOut)
{
    const double adPoint[4] = {point.x, point.y, point.z, 1.0};
    double adEye[4];
    double adClip[4];
    Transform(view.m_matModelView, adPoint, adEye);
    Transform(view.m_matProjection, adEye, adClip);
    if (adClip[3] == 0.0)
        return false;
    const double x = adClip[0] / adClip[3] * 0.5 + 0.5;
    const double y = adClip[1] / adClip[3] * 0.5 + 0.5;
    const double z = adClip[2] / adClip[3] * 0.5 + 0.5;
    windowOut = LumVector3{static_cast<float>(x * view.m_anViewport[2] + view.m_anViewport[0]),
                           static_cast<float>(y * view.m_anViewport[3] + view.m_anViewport[1]), static_cast<float>(z)};
    return true;
}

void CTreeModel::InvalidateRenderCaches()
{
    // Without GL (the command-line export) the caches are still built, only never uploaded.
    UnbindGlProgram();
    m_bRenderCachesRebuild = true;
    m_bRenderStateStale = true;
}

void CTreeModel::GetGeneratorsToRebuild(std::vector<CGenerator*>& vOut) const
{
    for (CGenerator* pGenerator : m_vWalkOrder)
    {
        if (pGenerator->GetLevel() <= m_nLevelLimit)
            vOut.push_back(pGenerator);
    }
}

void CTreeModel::UpdateRenderCaches(int nLod, bool bPreviewPass)
{
    // The solve writes the skins that the rebuild reads.
    StopCollisionThread();
    const bool bGl = UnbindGlProgram() && CModelDrawHooks::Get().IsGlReady();
    std::vector<CGenerator*> vRebuild;
    GetGeneratorsToRebuild(vRebuild);
    const int nLevels = std::max(m_nLodCount, 1);
    const int nLevel = std::clamp(nLod, 0, nLevels - 1);
    std::vector<CGenerator*> vChanged;
    for (CGenerator* pGenerator : vRebuild)
    {
        if (m_sTimelineData.m_bGrowth)
            pGenerator->m_bChanged = true;
        if (static_cast<int>(pGenerator->GetRenderCache().m_vLevels.size()) != nLevels)
            pGenerator->ResetRenderCache(nLevels);
        if (pGenerator->m_bChanged.load())
            vChanged.push_back(pGenerator);
    }
    // All the builds in one loop over their columns, then all the uploads.
    BuildRenderCaches(vRebuild, nLevel, nLevels);
    // Uploads need the GL context on this thread; the export builds without them.
    if (bGl && !vChanged.empty())
        CModelDrawHooks::Get().UploadRenderCaches(vChanged, nLevel);
    m_pDrawState->m_nShownLod = nLevel;
    ++m_pDrawState->m_uiRenderCacheStamp;
    m_pDrawState->m_bStatisticsDirty = true;
    m_pDrawState->m_bSelectionBuffersStale = true;
    m_pDrawState->m_bHoverBuffersStale = true;
    UpdateStatistics();
    m_bRenderCachesRebuild = false;
    m_bManipulatedValuePending = true;
    if (MayStartCollisionSolve(nLod, bPreviewPass))
        StartCollisionThread();
}

bool CTreeModel::MayStartCollisionSolve(int nLod, bool bPreviewPass) const
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    // In batch mode nothing may outlive the compute that asked for it: the export paths solve
    // on their own thread.
    if (pApp == nullptr || pApp->IsBatchMode() || pApp->IsInteracting())
        return false;
    std::lock_guard<std::mutex> lock(m_mutexModel);
    return !bPreviewPass && !m_bLodCachesStale && nLod == 0 && m_bCollisionSolvePending && m_eCollisionQuality != 0 &&
           !IsCollisionSolveRunning();
}

void CTreeModel::SetDynamicLodMode(int nMode, float fUserValue)
{
    m_nDynamicLodMode = nMode;
    m_fDynamicLodUserValue = fUserValue;
}

SDynamicLod CTreeModel::ComputeDynamicLod(int nMode, float fUserValue, float fRadius, double dProjected,
                                          double dArea, int nLodCount, bool bForceLowest)
{
    SDynamicLod lod;
    nLodCount = std::max(nLodCount, 1);
    if (nMode == 0)
    {
        lod.m_fValue = fUserValue;
    }
    else if (nMode == 1 || nMode == 2)
    {
        lod.m_fValue = 0.0f;
        if (fRadius > 0.0f && dArea >= 0.0)
        {
            const double d = std::min(dProjected, kMaxProjectedRadius);
            const double dThreshold = nMode == 1 ? 0.2 : 0.04;
            double c = (d * d / dArea - kSmallestArea) / (dThreshold - kSmallestArea);
            if (std::isnan(c))
                c = 0.0;
            lod.m_fValue = static_cast<float>(std::clamp(1.0 - c, 0.0, 1.0));
        }
    }
    const float fValue = lod.m_fValue;
    lod.m_nIndex = std::clamp(static_cast<int>(static_cast<float>(nLodCount - 1) * fValue), 0, nLodCount - 1);
    const float f = 1.0f - fValue;
    if (nLodCount == 1)
    {
        lod.m_fTransition = f > 1.0f ? 1.0f : f;
    }
    else
    {
        const float g = static_cast<float>(nLodCount - 1) * f;
        const float fRemainder = g - std::floor(g);
        lod.m_fTransition = (f >= 1.0f || fRemainder > 1.0f || fRemainder == 0.0f) ? 1.0f : fRemainder;
    }
    if (bForceLowest)
    {
        lod.m_fValue = nLodCount == 1 ? 0.0f : 1.0f;
        lod.m_fTransition = 1.0f;
        lod.m_nIndex = nLodCount - 1;
    }
    return lod;
}

void CTreeModel::UpdateDynamicLod(const SModelView* pView)
{
    const int nPreviousIndex = m_sDynamicLod.m_nIndex;
    if (m_bAmbientOcclusionDrawing || m_bFullDetailOverride)
    {
        m_sDynamicLod = SDynamicLod{};
        if (m_bForceLowestLod)
            m_sDynamicLod = ComputeDynamicLod(0, 0.0f, 0.0f, 0.0, 0.0, m_nLodCount, true);
    }
    else
    {
        float fRadius = 0.0f;
        double dProjected = 0.0;
        double dArea = 0.0;
        if (m_nDynamicLodMode == 1 || m_nDynamicLodMode == 2)
        {
            const LumBoundingBox& box = GetBoundingBox();
            const LumVector3 centre = box.IsValid() ? (box.m_vecMin + box.m_vecMax) * 0.5f : LumVector3{};
            fRadius = box.IsValid() ? 0.5f * box.GetExtent().Length() : 0.0f;
            if (pView != nullptr && fRadius > 0.0f)
            {
                dArea = static_cast<double>(pView->m_anViewport[2]) * static_cast<double>(pView->m_anViewport[3]);
                // The camera's up axis is the second row of the model-view rotation.
                const LumMatrix4& mv = pView->m_matModelView;
                const LumVector3 up{mv.At(0, 1), mv.At(1, 1), mv.At(2, 1)};
                LumVector3 a, b;
                if (ProjectToWindow(*pView, centre, a) && ProjectToWindow(*pView, centre + up * fRadius, b))
                    dProjected = static_cast<double>((b - a).Length());
            }
            else
            {
                fRadius = 0.0f;
            }
        }
        m_sDynamicLod = ComputeDynamicLod(m_nDynamicLodMode, m_fDynamicLodUserValue, fRadius, dProjected, dArea,
                                          m_nLodCount, m_bForceLowestLod);
    }
    if (m_sDynamicLod.m_nIndex != nPreviousIndex || m_bForceLowestLod)
        m_bRenderStateStale = true;
}

void CTreeModel::SetLodCount(int nCount)
{
    nCount = std::clamp(nCount, 1, kMaxLodLevels);
    if (nCount == m_nLodCount)
        return;
    m_nLodCount = nCount;
    m_bLodLevelsStale = true;
    m_bLodCachesStale = true;
}

float CTreeModel::LodFraction(int nLevel, int nLevelCount)
{
    if (nLevelCount <= 1)
        return 0.0f;
    return static_cast<float>(std::clamp(nLevel, 0, nLevelCount - 1)) / static_cast<float>(nLevelCount - 1);
}

void CTreeModel::BuildLodLevels()
{
    if (!m_bLodLevelsStale || m_nLodCount <= 1)
        return;
    // The solve writes the skins the levels copy.
    StopCollisionThread();
    m_bLodLevelsStale = false;
    const int nLevels = m_nLodCount;
    // Parents before children: a level of a node reads the same level of its parent.
    for (CGenerator* pGenerator : m_vWalkOrder)
    {
        const std::vector<CNode*>& vNodes = pGenerator->m_vNodes;
        const int nNodes = static_cast<int>(vNodes.size());
        // Each node writes its own records only, so the result does not follow the thread
        // count; kinds that also cut their parent's levels go one node at a time.
        const bool bParallel = pGenerator->m_pTemplate == nullptr || !pGenerator->m_pTemplate->HasKindFlag(NODE_KIND_LOD_INTO_PARENT);
        // No exception may leave the loop: out of memory is thrown after it, the levels stale.
        std::atomic<bool> bOutOfMemory{false};
#pragma omp parallel for schedule(dynamic, 8) if (bParallel)
        for (int k = 0; k < nNodes; ++k)
        {
            CNode* pNode = vNodes[static_cast<size_t>(k)];
            if (pNode == nullptr || pNode->IsDeleted() || bOutOfMemory.load(std::memory_order_relaxed))
                continue;
            const CNodeLevels* pLevels = LevelsOf(pNode);
            if (pLevels == nullptr)
                continue;
            try
            {
                pLevels->SetLodCount(*pNode, nLevels);
                for (int nLevel = 1; nLevel < nLevels; ++nLevel)
                    pLevels->BuildLod(*pNode, nLevel, LodFraction(nLevel, nLevels));
            }
            catch (const std::bad_alloc&)
            {
                bOutOfMemory.store(true, std::memory_order_relaxed);
            }
        }
        pGenerator->m_bChanged = true;
        if (bOutOfMemory.load())
        {
            m_bLodLevelsStale = true;
            throw std::bad_alloc();
        }
    }
}

void CTreeModel::RebuildLodRenderCaches(bool bForce)
{
    if (!(m_sDynamicLod.m_fValue > 0.0f || bForce) || !m_bLodCachesStale || !m_bLodPreview || m_nLodCount <= 1)
        return;
    BuildLodLevels();
    // Without a current GL context the caches are built and not uploaded (UpdateRenderCaches).
    m_bLodCachesStale = false;
    for (CGenerator* pGenerator : m_vWalkOrder)
        pGenerator->ResetRenderCache(m_nLodCount);
    for (int nLod = 0; nLod < m_nLodCount; ++nLod)
        UpdateRenderCaches(nLod, true);
    m_pDrawState->m_nShownLod = std::clamp(m_sDynamicLod.m_nIndex, 0, m_nLodCount - 1);
}
