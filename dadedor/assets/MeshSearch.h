#pragma once
// The search meshes of mesh asset levels (triangle meshes with an octree, in file units) and
// the snapping of a level's leaf references onto its surface.
#include "dadedor/assets/MeshLoading.h"

// For each leaf reference of level nLevel, already read in file coordinates: turns its
// position and frame by M, records its distance from the origin times fUnit, finds the nearest
// triangle of the level's search mesh and replaces the position by the barycentric weights of
// the nearest point in that triangle. A reference that finds no triangle keeps triangle -1.
void SnapLeafReferences(SMeshAsset& mesh, int nLevel, const SMeshTransform& M, float fUnit);
