#pragma once
// Cutting indexed triangle lists by a plane (the stitch cuts and the branch-mesh weld). A plane
// is four floats a, b, c, d; a point is on its positive side when a x + b y + c z + d > 0,
// strictly (a point on the plane and a NaN count as not positive). A triangle dropped from a
// working list has its three entries set to kDroppedIndex; RemoveDroppedIndices compacts the
// list. No state, no messages: safe on any thread.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dadedor/node_core/SkinVertex.h"
#include "lumcommon_source/LumVector.h"

constexpr uint32_t kDroppedIndex = 0xFFFFFFFFu;

// Float 22 of a vertex that a marking split found on the non-positive side, and of a vertex a
// marking split created on the plane.
constexpr float kSplitMarkBelow = -1.0f;
constexpr float kSplitMarkOnPlane = -2.0f;

// a x + b y + c z + d for the point.
float PlaneDistance(const float* pPlane, const LumVector3& p);

// The plane with the normalised normal through the point (d = -normal . point); a zero normal
// gives the zero plane.
void PlaneFromNormalAndPointLength(float* pPlane, const LumVector3& normal, const LumVector3& point);

// Splits the triangle whose corners are vIndices[i0], vIndices[i1], vIndices[i2] (positions in
// the index list) by the plane. A crossed triangle is dropped and its pieces appended with its
// winding: (A, B, p2), (A, p2, p1) on the side of the pair and (p1, p2, C) on the side of the
// lone corner C, p1 and p2 being new vertices interpolated (nWindType) on the edges A-C and
// B-C. bDiscardPositive leaves out the positive pieces and drops a triangle wholly on the
// positive side. bMark sets float 22 of the non-positive corners to kSplitMarkBelow and of the
// new vertices to kSplitMarkOnPlane. The two new positions go to pCutPoints when given.
// Positions outside the index list, dropped entries and vertex numbers outside the vertex
// list leave everything unchanged.
void SplitTriangleByPlane(const float* pPlane, std::vector<CSkinVertex>& vVertices, std::vector<uint32_t>& vIndices,
                          size_t i0, size_t i1, size_t i2, int nWindType, bool bDiscardPositive, bool bMark,
                          std::vector<LumVector3>* pCutPoints);

// One pass: splits every triangle the list holds when the pass begins (positions 0, 3, 6 ...),
// never those appended during it, then removes the dropped entries.
void SplitTrianglesByPlane(const float* pPlane, std::vector<CSkinVertex>& vVertices, std::vector<uint32_t>& vIndices,
                           int nWindType, bool bDiscardPositive, bool bMark, std::vector<LumVector3>* pCutPoints);

// Removes every kDroppedIndex entry, keeping the order of the others.
void RemoveDroppedIndices(std::vector<uint32_t>& vIndices);
