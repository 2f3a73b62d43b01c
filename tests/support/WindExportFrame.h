#pragma once
// The export's wind at one frame: an animated export at the fan's strength (30 frames a second)
// stepped to the frame, and the wind pass's move of every exported vertex there.
#include <functional>
#include <vector>

#include "dadedor/tree_geometry/GeometryChunk.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_geometry/WindData.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"

// Calls fnMove(vertex, move) for each exported vertex at frame nFrame; pFrameState, when given,
// takes that frame's wind state.
inline void ForEachExportWindMove(CTreeModel& model, int nFrame,
                                  const std::function<void(const SExportVertex&, const LumVector3&)>& fnMove,
                                  CWindStateMgr* pFrameState = nullptr)
{
    SExportSettings settings;
    settings.m_bAnimationWind = true;
    settings.m_fAnimationFPS = 30.0f;
    settings.m_fAnimationLength = 2.0f;
    settings.m_fAnimationWindStrength = static_cast<float>(model.GetFan()->m_pStrength->GetFloat());
    CTreeGeometry geometry(&model, settings);
    model.GatherExportGeometry(geometry);
    geometry.CollectMaterials(nullptr);
    geometry.BuildObjects();
    geometry.FinalizeObject(geometry.m_RootObject, LumVector3{});
    // The point caches' warm-up, then a step a frame.
    geometry.BeginAnimation(0.0f, 10.0f);
    for (int n = 0; n <= nFrame; ++n)
        geometry.NextFrame();
    if (pFrameState != nullptr)
        *pFrameState = geometry.m_WindState;
    std::vector<const SExportObject*> vObjects = {&geometry.m_RootObject};
    for (size_t k = 0; k < vObjects.size(); ++k)
        vObjects.insert(vObjects.end(), vObjects[k]->m_vecChildren.begin(), vObjects[k]->m_vecChildren.end());
    for (const SExportObject* pObject : vObjects)
    {
        std::vector<LumVector3> vOut;
        int nUsed = 0;
        geometry.ComputeWindData(0, *pObject, 1, nUsed, SWindPlacement::Exporters(), vOut);
        for (size_t i = 0; i < vOut.size() && i < pObject->m_vecVertices.size(); ++i)
            fnMove(pObject->m_vecVertices[i], vOut[i] - pObject->m_vecVertices[i].GetPosition());
    }
}
