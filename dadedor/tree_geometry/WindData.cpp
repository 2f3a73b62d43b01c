/*
 * Fills the per-entry part of a wind evaluation record from an export vertex or a spine point, and
 * supplies an evaluator that leaves entries in place. The record is filled first, then passed to
 * an evaluator, which writes its results into the same record.
 */
#include "dadedor/tree_geometry/WindData.h"

#include "dadedor/tree_geometry/ExportObject.h"
#include "dadedor/tree_geometry/GeometryChunk.h"
#include "dadedor/wind/WindEvaluation.h"

SWindPlacement SWindPlacement::Exporters()
{
    SWindPlacement placement;
    const float afValues[15] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1};
    for (int i = 0; i < 15; ++i)
        placement.m_afValues[i] = afValues[i];
    return placement;
}

int GetWindKind(int nGeometryType, bool bPartFlag)
{
    return WindKindOfGeometry(nGeometryType, bPartFlag);
}

// pWindData must hold at least 16 floats. The per-call fields are left alone, so one record can be
// refilled entry after entry.
void SWindEvalRecord::SetVertex(const SExportVertex& vertex, const float* pWindData)
{
    m_vecPosition = vertex.GetPosition();
    m_vecAnchor = vertex.m_vecAnchor;
    m_vecNormal = vertex.m_vecNormal;
    m_vecBinormal = vertex.m_vecBinormal;
    m_vecTangent = vertex.m_vecTangent;
    m_afTexCoords[0] = vertex.m_afTexCoords[0];
    m_afTexCoords[1] = vertex.m_afTexCoords[1];
    for (int i = 0; i < 16; ++i)
        m_afWind[i] = pWindData[i];
    for (int i = 0; i < 3; ++i)
        m_afColor[i] = vertex.m_afColor[i];
    m_nKind = GetWindKind(vertex.m_ucGeometryType, vertex.m_bPartFlag);
}

void SWindEvalRecord::SetSpinePoint(const LumVector3& position, const float (&afWind)[3][4])
{
    m_vecPosition = position;
    m_vecAnchor = m_vecNormal = m_vecBinormal = m_vecTangent = LumVector3{};
    m_afTexCoords[0] = m_afTexCoords[1] = 0.0f;
    // Row 2, column 3 lands in index 11. The four floats behind it are zeroed next, so nothing
    // survives from an earlier vertex.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m_afWind[4 * r + c] = afWind[r][c];
    for (int i = 12; i < 16; ++i)
        m_afWind[i] = 0.0f;
    m_afColor[0] = m_afColor[1] = m_afColor[2] = 0.0f;
    m_nKind = 1;
}

void CUndisplacedWindEvaluator::EvaluateLegacy(SWindEvalRecord& record) const
{
    record.m_vecResult = record.m_vecPosition;
}

// Unlike the other two, this also sets the result normal.
void CUndisplacedWindEvaluator::EvaluateVfx(SWindEvalRecord& record) const
{
    record.m_vecResult = record.m_vecPosition;
    record.m_vecResultNormal = record.m_vecNormal;
}

void CUndisplacedWindEvaluator::EvaluateLumberyard(SWindEvalRecord& record) const
{
    record.m_vecResult = record.m_vecPosition;
}
