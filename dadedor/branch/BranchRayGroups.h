#pragma once
// The nearest front-side hit of a ray over triangles prepared in groups of four lanes, as
// CBranchNode::PrepareRayRange lays them out: 36 floats a group, nine rows of four lanes
// (corner 0 x, y, z, edge 1 x, y, z, edge 2 x, y, z), and beside them each lane's triangle
// (0xFFFFFFFF for a padding lane). A lane counts when IntersectRayTriangle hits its triangle
// with t >= 0; the nearest is the first such lane, in lane order, of the smallest t. Four lanes
// at a time (SSE2), or eight (two groups) where the processor has AVX; every lane does the
// one-triangle test's float operations in their order, so both paths give its lane, t, u and v
// bit for bit. Plain functions, safe on any thread.
#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "lumcommon_source/LumVector.h"

namespace BranchRayGroups {

enum class EPath
{
    FourLanes,
    EightLanes,  // AVX; runs as FourLanes on a processor without it
};

// True when this processor runs the path as itself.
bool HasPath(EPath path);
// The fastest path this processor has.
EPath BestPath();

struct SNearestHit
{
    uint32_t m_uiTriangle = 0xFFFFFFFFu;  // the lane's triangle; 0xFFFFFFFF: no lane counts
    float m_fT = FLT_MAX;
    float m_fU = 0.0f;  // u and v divided by the test's det, as IntersectRayTriangle gives them
    float m_fV = 0.0f;
};

// uLanes is a multiple of 4 (whole groups).
SNearestHit Nearest(const float* pGroups, const uint32_t* pLanes, size_t uLanes, const LumVector3& origin,
                    const LumVector3& direction, EPath path);

}  // namespace BranchRayGroups
