#pragma once
// Branches that lose radial segments with the level of detail: every generator's "Dynamic
// LOD:Radial segments" curve falls from 1 at full detail to 0.3 at the coarsest level.
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"

inline void KeepAThirdOfTheRadialSegmentsAtTheCoarsestLevel(CTreeModel& model)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        if (auto* pCurve = dynamic_cast<CSplineProperty*>(pGenerator->FindProperty("Dynamic LOD:Radial segments")))
        {
            pCurve->EnsureCurve();
            pCurve->m_pProfileCurve->Reset();
            pCurve->m_pProfileCurve->AddControlPoint(LumVector2{0.0f, 1.0f}, LumVector2{1.0f, -0.7f}, 0.3f);
            pCurve->m_pProfileCurve->AddControlPoint(LumVector2{1.0f, 0.3f}, LumVector2{1.0f, -0.7f}, 0.3f);
            pCurve->OnEdited();
        }
}
