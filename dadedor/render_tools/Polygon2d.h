#pragma once
// Plane geometry for the cutout outline: an exact segment meeting test and an ear-cutting
// triangulation of a simple polygon with an optional centre point fanned in. Pure functions,
// no state; inputs are normalised image coordinates (0..1).
#include <vector>

struct SPoint2d
{
    float x = 0.0f;
    float y = 0.0f;
};

// True when the segments A-B and C-D meet: they cross, or an end lies on the other segment
// (shared ends, touching and overlapping collinear segments meet; collinear ones with a gap do
// not). Orientations are exact sign comparisons of the two products, without tolerance.
bool SegmentsIntersect2D(float fAx, float fAy, float fBx, float fBy, float fCx, float fCy, float fDx, float fDy);

// True when q lies inside the closed polygon: an odd number of its edges meet the segment from
// q to the far point (1000, 0). Touching counts, so a ray through a corner counts both edges.
bool PointInPolygon2D(const std::vector<SPoint2d>& polygon, SPoint2d q);

// Cuts the simple polygon points (at least 3 corners, in order) into triangles, cleared and
// filled with index triples in the polygon's own turning direction. With bAddCentre, a centre
// that the inside test counts inside is inserted as a corner beside its nearest visible
// corner, so that the triangles fan out around it; points then grows by one. A centre outside,
// or one that sees no corner, is ignored. Ears are cut by the shortest diagonal whose midpoint
// lies inside; crossings are not tested, and a polygon left without such an ear keeps only
// the triangle of its first three remaining corners.
void TriangulatePolygon2D(std::vector<SPoint2d>& points, std::vector<int>& triangles, bool bAddCentre,
                          SPoint2d centre);
