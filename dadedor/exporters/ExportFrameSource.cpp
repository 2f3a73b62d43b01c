/*
 * Fills an exporter's position vectors either by copying what the object stores or by having the
 * geometry compute them for its current animation step. The growth flag is the one piece of state
 * kept between calls: BeginAnimation clears it and NextFrame sets it, so a second run must start
 * with BeginAnimation again.
 */
#include "dadedor/exporters/ExportFrameSource.h"

#include "dadedor/tree_geometry/TreeGeometry.h"

void CStaticFrameSource::ComputePointPositions(const CTreeGeometry& geometry, const SExportObject& object,
                                               std::vector<LumVector3>& current, std::vector<LumVector3>* pPrevious)
{
    const size_t nVertices = object.m_vecVertices.size();
    current.resize(object.m_vecPoints.size());
    for (size_t i = 0; i < current.size(); ++i)
    {
        const int32_t n = object.m_vecPoints[i];
        // A bad index yields a zero vector instead of being skipped, so results stay parallel to
        // the point list: with 4 vertices, entries 3, 4 and -1 give vertex 3's position and two
        // zeros.
        current[i] = n >= 0 && static_cast<size_t>(n) < nVertices ? object.m_vecVertices[static_cast<size_t>(n)].GetPosition()
                                                                   : LumVector3{};
    }
    if (pPrevious != nullptr)
        *pPrevious = current;
}

void CStaticFrameSource::ComputeSpinePositions(const CTreeGeometry& geometry, const SExportObject& object,
                                               std::vector<LumVector3>& current)
{
    current.resize(object.m_vecSpinePoints.size());
    for (size_t i = 0; i < current.size(); ++i)
        current[i] = object.m_vecSpinePoints[i].m_vecPosition;
}

void CGeometryFrameSource::BeginAnimation(CTreeGeometry& geometry)
{
    m_bGrowthEnded = false;
    geometry.BeginAnimation(0.0f, 10.0f);
}

bool CGeometryFrameSource::NextFrame(CTreeGeometry& geometry)
{
    // Keeps the geometry from being stepped again once its end frame was delivered.
    if (m_bGrowthEnded)
        return false;
    const bool bMore = geometry.NextFrame();
    // Without growth, the geometry's answer passes straight through; with it, answers true, false
    // become true, true, then false on the third call.
    if (!geometry.m_Settings.m_bAnimationGrowth)
        return bMore;
    // The step that answers false has still gathered the end frame.
    m_bGrowthEnded = !bMore;
    return true;
}

void CGeometryFrameSource::ComputePointPositions(const CTreeGeometry& geometry, const SExportObject& object,
                                                 std::vector<LumVector3>& current, std::vector<LumVector3>* pPrevious)
{
    int nThreadsUsed = -1;
    // The leading 1 requests point positions; ComputeSpinePositions passes 2.
    geometry.ComputeWindData(1, object, -1, nThreadsUsed, SWindPlacement::Exporters(), current, nullptr, pPrevious);
}

void CGeometryFrameSource::ComputeSpinePositions(const CTreeGeometry& geometry, const SExportObject& object,
                                                 std::vector<LumVector3>& current)
{
    int nThreadsUsed = -1;
    geometry.ComputeWindData(2, object, -1, nThreadsUsed, SWindPlacement::Exporters(), current);
}
