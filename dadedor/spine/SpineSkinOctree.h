#pragma once
// The ray casts onto a spine's branch skin (welding, leaves, knots, masks) go through an octree
// of the skin once the skin holds kSpineOctreeTriangles triangles or more: a weld casts one ray
// per ring vertex of the child, which over a whole large skin grows with the product of the two
// segment counts. The octree only narrows the triangles tried; the walk over them keeps the
// index order of the plain walk, so a cast finds exactly the same hit either way.
#include <cstdint>

class CNodeSkin;
struct SLumRay;
struct SSkinHitRecord;
struct CSkinVertex;

inline constexpr uint32_t kSpineOctreeTriangles = 4096;

// Builds the skin's octree when it is large enough and bCastUpon (the node has children, whose
// welds, anchors and masks cast onto it), drops it otherwise. Called once the skin is complete,
// on the thread that built it, before any cast.
void RefreshSpineSkinOctree(CNodeSkin& skin, bool bCastUpon);

// CNodeSkin::WalkTriangles(ray, out, hit, fDistance, fStop, uiFirst, false, true, fFacing) over
// the triangles of the skin's octree that the ray's cells hold: the same answer, in less time.
// The skin must have an octree.
bool WalkSpineSkinOctree(const CNodeSkin& skin, const SLumRay& ray, CSkinVertex& out, SSkinHitRecord& hit,
                         float& fDistance, float fStop, uint32_t uiFirst, float fFacing);
