// The animation of an export: growth frames (the model recomputed and gathered again per
// timeline frame), the wind state stepped per frame, and the wind-displaced positions of an
// export object's entries.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TimelineSettings.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"

namespace
{
// The timeline's "Wind Strength" curve at x; 0 without a curve.
float WindCurveAt(const STimelineSettings& timeline, const CTreeModel* pModel, float x)
{
    const CSplineProperty* pCurve = timeline.m_pWindCurve;
    if (pCurve == nullptr && pModel != nullptr)
        pCurve = pModel->GetWindStrengthCurve();
    return pCurve != nullptr ? pCurve->Evaluate(x, nullptr, nullptr) : 0.0f;
}

const STimelineSettings& NoTimeline()
{
    static const STimelineSettings s_Timeline;
    return s_Timeline;
}

// The number of entries of a source.
size_t EntryCount(int nSource, const SExportObject& object)
{
    switch (nSource)
    {
    case 0: return object.m_vecVertices.size();
    case 1: return object.m_vecPoints.size();
    case 2: return object.m_vecSpinePoints.size();
    default: return 0;
    }
}

// The vertex index of entry i of sources 0 and 1; SIZE_MAX for a point that names no vertex.
size_t EntryVertexIndex(int nSource, const SExportObject& object, size_t i)
{
    if (nSource == 0)
        return i;
    const int32_t n = object.m_vecPoints[i];
    return n >= 0 && static_cast<size_t>(n) < object.m_vecVertices.size() ? static_cast<size_t>(n) : SIZE_MAX;
}

// The vertex of entry i of sources 0 and 1; null for a point that names no vertex.
const SExportVertex* EntryVertex(int nSource, const SExportObject& object, size_t i)
{
    const size_t n = EntryVertexIndex(nSource, object, i);
    return n != SIZE_MAX ? &object.m_vecVertices[n] : nullptr;
}

// The position of entry i without wind.
LumVector3 UndisplacedPosition(int nSource, const SExportObject& object, size_t i)
{
    if (nSource == 2)
        return object.m_vecSpinePoints[i].m_vecPosition;
    const SExportVertex* pVertex = EntryVertex(nSource, object, i);
    return pVertex != nullptr ? pVertex->GetPosition() : LumVector3{};
}

// Fills the entry block of the record from entry i; false for a point without a vertex.
bool SetEntry(SWindEvalRecord& record, int nSource, const SExportObject& object, size_t i)
{
    if (nSource == 2)
    {
        const SExportSpinePoint& point = object.m_vecSpinePoints[i];
        record.SetSpinePoint(point.m_vecPosition, point.m_afWind);
        return true;
    }
    const size_t n = EntryVertexIndex(nSource, object, i);
    if (n == SIZE_MAX)
        return false;
    record.SetVertex(object.m_vecVertices[n], object.GetWindData(n));
    return true;
}
}  // namespace

bool CTreeGeometry::BeginAnimation(float fStart, float fWarmUp, const LumVector3* pDirection,
                                   const CWindStateMgr* pState, const CWindStateMgr* pSource,
                                   const STimelineSettings* pTimeline)
{
    if (pTimeline == nullptr)
        pTimeline = m_pTreeModel != nullptr ? &m_pTreeModel->m_sTimelineData : &NoTimeline();
    m_pAnimationTimeline = pTimeline;
    bool bResult = false;
    if (m_Settings.m_bAnimationGrowth && m_pTreeModel != nullptr)
    {
        m_pTreeModel->SetCurrentFrame(0);
        bResult = true;
    }
    if (!m_Settings.m_bAnimationWind)
        return bResult;

    if (pState != nullptr)
    {
        m_WindState = *pState;
    }
    else
    {
        if (pSource == nullptr && m_pTreeModel != nullptr)
            pSource = &m_pTreeModel->GetWindState();
        if (pSource == nullptr)
        {
            if (m_pFirstWindState == nullptr)
                m_pFirstWindState = std::make_unique<CWindStateMgr>(m_WindState);
            pSource = m_pFirstWindState.get();
        }
        m_WindState = *pSource;
        m_WindState.ResetTime();
        bool bWarmUp = true;
        if (m_Settings.m_eAnimationWindStrengthFrom == 1 && pTimeline->m_bWind)
        {
            m_WindState.TakeGusting();
            m_WindState.SetStrengthImmediate(WindCurveAt(*pTimeline, m_pTreeModel, 0.0f));
            m_fWindWarmUpTime = 0.0f;
            bWarmUp = false;
        }
        else
        {
            m_WindState.SetStrengthImmediate(m_Settings.m_fAnimationWindStrength);
            if (!m_Settings.m_bAnimationWindGusting)
                m_WindState.SetGustFrequency(0.0f);
        }
        if (pDirection != nullptr)
            m_WindState.SetDirection(*pDirection);
        if (bWarmUp)
        {
            m_fWindWarmUpTime = fStart + fWarmUp;
            m_WindState.Simulate(0.0f, fStart + fWarmUp, 1.0f / m_Settings.m_fAnimationFPS);
        }
    }
    m_PrevWindState = m_WindState;
    m_nWindFrame = 0;
    return true;
}

bool CTreeGeometry::NextFrame()
{
    bool bResult = false;
    if (m_Settings.m_bAnimationGrowth && m_pTreeModel != nullptr)
    {
        CTreeModel& model = *m_pTreeModel;
        Reset(false);
        if (CNode* pRoot = model.GetRootNode())
            pRoot->Invalidate();
        model.Compute();
        model.OnIdleStep(true);
        // The frame's leaves are solved here, on the export's thread, before they are gathered;
        // then the growth pass that the pending solve held back.
        if (model.IsCollisionSolvePending())
        {
            model.SolveCollisionNow();
            if (model.m_sTimelineData.m_bGrowth)
                model.ComputeLodData();
        }
        // The wind object and the tree-level wind data follow the grown tree.
        if (CFan* pFan = model.GetFan())
            pFan->Update();
        model.UpdateWindFromTree();

        model.GatherExportGeometry(*this);
        CollectMaterials(nullptr);
        BuildObjects();
        m_nObjectCount = 0;
        m_nPolygonTotal = 0;
        FinalizeObject(m_RootObject, LumVector3{});

        // The bones as Export leaves them: in the export frame, with their child lists.
        FinalizeBones();

        const STimelineSettings& timeline = model.m_sTimelineData;
        bResult = timeline.m_uiCurrentFrame < timeline.m_uiEndFrame;
        if (bResult)
            model.SetCurrentFrame(timeline.m_uiCurrentFrame + 1);
    }

    if (m_Settings.m_bAnimationWind)
    {
        const STimelineSettings& timeline = m_pAnimationTimeline != nullptr ? *m_pAnimationTimeline : NoTimeline();
        m_PrevWindState = m_WindState;
        if (m_Settings.m_eAnimationWindStrengthFrom == 1 && timeline.m_bWind)
        {
            const float fTime = m_WindState.m_fTime - m_fWindWarmUpTime;
            const float x = m_Settings.m_fAnimationLength > 0.0f ? fTime / m_Settings.m_fAnimationLength : 0.0f;
            m_WindState.SetStrengthImmediate(WindCurveAt(timeline, m_pTreeModel, x));
        }
        if (m_Settings.m_bAdvanceWindEachFrame)
            m_WindState.Advance(m_WindState.m_fTime + 1.0f / m_Settings.m_fAnimationFPS, true);
        // Counted: the wind time, a float sum of 1 / fps, drifts by whole frames over a long
        // animation (600 s at 1000 fps lost 288 of them, 600 s at 30 fps gained 2).
        if (!m_Settings.m_bAnimationGrowth)
            bResult = m_nWindFrame++ < AnimationFrameCount(m_Settings.m_fAnimationFPS, m_Settings.m_fAnimationLength);
    }
    return bResult;
}

void CTreeGeometry::ComputeWindData(int nSource, const SExportObject& object, int nThreads, int& nThreadsUsed,
                                    const SWindPlacement& placement, std::vector<LumVector3>& out,
                                    std::vector<LumVector3>* pNormalsOut, std::vector<LumVector3>* pPreviousOut) const
{
    nThreadsUsed = -1;
    if (nThreads < 1)
        nThreads = omp_get_num_procs();
    const size_t n = EntryCount(nSource, object);
    const int nType = m_WindState.GetType();
    const bool bEvaluated = m_Settings.m_bAnimationWind && m_pWindEvaluator != nullptr &&
                            ((nType >= kWindTypeLegacyCustom && nType <= kWindTypeLegacyPalm) ||
                             nType == kWindTypeVfx || nType == kWindTypeLumberyard);
    // No wind, wind off, the run-time SDK mode and unknown types: the positions as they stand.
    if (!bEvaluated)
    {
        out.resize(n);
        for (size_t i = 0; i < n; ++i)
            out[i] = UndisplacedPosition(nSource, object, i);
        if (pPreviousOut != nullptr)
            *pPreviousOut = out;
        return;
    }

    const CWindEvaluator& evaluator = *m_pWindEvaluator;
    const long long nCount = static_cast<long long>(n);
    // The per-call block of a record, from one wind state.
    auto makeTemplate = [&](const CWindStateMgr& state) {
        SWindEvalRecord record;
        record.m_Placement = placement;
        record.m_bWindDataFlag = m_Settings.m_bWindDataFlag;
        record.m_vWindDataOffset = m_Settings.m_vWindDataOffset;
        record.m_bDraftQuality = m_Settings.m_bWindDraftQuality;
        record.m_fNoiseScale = m_Settings.m_fWindNoiseScale;
        record.m_nWindType = state.GetType();
        const float* pBlock = state.GetRuntimeBlock();
        const int nSize = pBlock != nullptr ? std::min(state.GetRuntimeBlockSize(), SWindEvalRecord::kMaxRuntimeFloats) : 0;
        record.m_nRuntimeSize = nSize;
        std::copy(pBlock, pBlock + nSize, record.m_afRuntime);
        if (record.m_nWindType <= kWindTypeLegacyPalm)
        {
            CWindStateMgr copy(state);  // the option flags are read through the block's owner
            std::copy(copy.GetLegacyConfig().m_abOptions, copy.GetLegacyConfig().m_abOptions + kWindOptionCount,
                      record.m_abLegacyOptions);
        }
        return record;
    };

    if (nType != kWindTypeVfx)
    {
        SWindEvalRecord base = makeTemplate(m_WindState);
        const bool bLumberyard = nType == kWindTypeLumberyard;
        out.resize(n);
#pragma omp parallel for schedule(static) num_threads(nThreads) firstprivate(base) if (nCount >= 256)
        for (long long i = 0; i < nCount; ++i)
        {
            SWindEvalRecord& record = base;
            if (!SetEntry(record, nSource, object, static_cast<size_t>(i)))
            {
                out[static_cast<size_t>(i)] = LumVector3{};
                continue;
            }
            if (bLumberyard)
                evaluator.EvaluateLumberyard(record);
            else
                evaluator.EvaluateLegacy(record);
            out[static_cast<size_t>(i)] = record.m_vecResult;
        }
        if (pPreviousOut != nullptr)
            *pPreviousOut = out;
        return;
    }

    // VFX: the previous frame from the state stepped back (pass 0, when asked), then this one.
    for (int nPass = pPreviousOut != nullptr ? 0 : 1; nPass < 2; ++nPass)
    {
        std::vector<LumVector3>& target = nPass == 0 ? *pPreviousOut : out;
        target.resize(n);
        std::vector<LumVector3>* pNormals = nPass == 1 ? pNormalsOut : nullptr;
        if (pNormals != nullptr)
            pNormals->resize(n);

        SWindEvalRecord base;
        if (nPass == 0)
        {
            CWindStateMgr previous(kWindTypeSdk);
            previous = m_WindState;
            previous.StepBack(1.0f / m_Settings.m_fAnimationFPS);
            base = makeTemplate(previous);
        }
        else
        {
            base = makeTemplate(m_WindState);
        }
        const int t = std::max(1, std::min(nThreads, static_cast<int>(n / 125 + 1)));
        nThreadsUsed = t;
        std::vector<SWindEvalRecord> records(static_cast<size_t>(t), base);

        if (nSource == 2)
        {
            SWindEvalRecord& record = records[0];
            for (size_t i = 0; i < n; ++i)
            {
                SetEntry(record, nSource, object, i);
                evaluator.EvaluateVfx(record);
                target[i] = record.m_vecResult;
                if (pNormals != nullptr)
                    (*pNormals)[i] = record.m_vecResultNormal;
            }
            continue;
        }
#pragma omp parallel for schedule(dynamic, 1) num_threads(t)
        for (long long i = 0; i < nCount; ++i)
        {
            SWindEvalRecord& record = records[static_cast<size_t>(omp_get_thread_num()) % records.size()];
            const size_t k = static_cast<size_t>(i);
            if (!SetEntry(record, nSource, object, k))
            {
                target[k] = LumVector3{};
                if (pNormals != nullptr)
                    (*pNormals)[k] = LumVector3{};
                continue;
            }
            evaluator.EvaluateVfx(record);
            target[k] = record.m_vecResult;
            if (pNormals != nullptr)
                (*pNormals)[k] = record.m_vecResultNormal;
        }
    }
}
