// What the leaf kinds share about their templates: the seed groups of the mesh leaf kinds and the
// start of a template.
#include "dadedor/leaves/LeafValues.h"

#include <utility>

#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumBezierSpline.h"

int MeshLeafSeedGroup(char cSeed)
{
    switch (cSeed)
    {
    case 'L': return 0;
    case 'D': return 1;
    case 'V': return 2;
    default: return -1;
    }
}

void ResetParentCurves(CSplineProperty& p, int nPreset)
{
    LumBezierSpline curve;
    curve.SetPreset(nPreset);
    p.m_vecParentCurves.assign(1, curve);
}

bool BeginLeafTemplate(PropertyRecordTable& vRecords, std::vector<std::string>& vSeedNames,
                       std::vector<std::string> vNames, int nCount)
{
    if (!vRecords.empty())
        return false;
    vSeedNames = std::move(vNames);
    vRecords.assign(static_cast<size_t>(nCount), SPropertyRecord());
    return true;
}
