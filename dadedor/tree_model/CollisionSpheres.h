#pragma once
// The sphere reduction of the collision-primitive generation: thinning to the largest spheres
// and merging the closest pairs until few remain. Plain functions on values; any thread.
#include <vector>

#include "lumcommon_source/LumVector.h"

struct SCollisionSphere
{
    LumVector3 m_vecCentre;
    float m_fRadius = 0.0f;
};

// The sphere enclosing both: centre (ci + cj + u (rj - ri)) / 2 with u the unit direction from
// ci to cj (the difference itself when the centres coincide), radius (ri + rj + d) / 2.
SCollisionSphere EncloseSpheres(const SCollisionSphere& a, const SCollisionSphere& b);
// Keeps the min(k, max(trunc(k x fPercentage x 0.5 + 0.5), nTarget)) largest spheres (in order of
// size, equal sizes in their order) when that is fewer than all k, then merges while more than
// nTarget remain: each time the pair i < j of least |ci - cj|^2 - (ri + rj) (the first such pair
// in index order) becomes sphere i, and j goes. Each next pair is found from every sphere's
// best partner, kept up to date, so a merge costs about one pass over the spheres.
void ReduceCollisionSpheres(std::vector<SCollisionSphere>& vSpheres, int nTarget, float fPercentage);
// The same merge by rescanning every pair (cubic): the reference of the tests.
void MergeCollisionSpheresByScan(std::vector<SCollisionSphere>& vSpheres, int nTarget);
