#pragma once
// CTriangulator2d: incremental Delaunay triangulation (Bowyer-Watson insertion) of a cutout's
// outline points inside a large virtual rectangle, with pruning against packed bit grids, edge
// flips towards a fold line and refinement by splitting the largest triangle. Plain value class
// without GL; one instance per run of the cutout editor's pipeline, GUI thread only.
//
// Points are added in unscaled coordinates (image coordinates 0..1) and stored scaled by the
// two factors of ScaleToUnitBox, so the Delaunay criterion holds in the image's own aspect.
// All geometry is single precision; the pixel tests of the grids are integer.
#include <cstdint>
#include <utility>
#include <vector>

#include "lumcommon_source/LumVector.h"

// One triangle: corners a, b, c (indices into the point list; -1..-4 name the virtual corners),
// the circumcircle, the refinement priority (twice the area minus 1; -1 with a virtual corner)
// and the point refinement inserts into it.
struct STriangle2d
{
    int m_nA = 0, m_nB = 0, m_nC = 0;
    float m_fCentreX = 0.0f, m_fCentreY = 0.0f;
    float m_fRadiusSquared = 0.0f;
    float m_fPriority = 0.0f;
    float m_fSplitX = 0.0f, m_fSplitY = 0.0f;
};

class CTriangulator2d
{
public:
    // Empty lists, factors 1 and 1, then Reset.
    CTriangulator2d();

    // Clears the points and seeds the two triangles (-1, -2, -3) and (-1, -3, -4) of the
    // virtual rectangle (-100..101 on both axes). Keeps the factors.
    void Reset();
    // Factors width / m and height / m with m the larger of the two; call before adding points.
    // Both values 0 (or less) leave the factors at 1 and 1.
    void ScaleToUnitBox(float fWidth, float fHeight);
    // Fills the circumcircle, priority and split point of tri from its corners.
    void CircumcircleOf(STriangle2d& tri) const;

    // Inserts one point given unscaled. A point outside every circumcircle joins no triangle.
    void AddPoint(float fX, float fY);
    // AddPoint(x, y) for every element in order; z is ignored.
    void AddPoints(const std::vector<LumVector3>& points);
    // Deletes every triangle with a virtual corner; the others keep their order.
    void RemoveOuterTriangles();
    // Deletes every triangle for which TriangleCoversMask is false. Nothing when nWidth or
    // nHeight is 0 or less. pBits holds nWidth x nHeight bits, bit y * nWidth + x in word
    // index / 32 at position index % 32 (least significant first); it may be null only with a
    // size of 0.
    void RemoveFailingTriangles(const uint32_t* pBits, int nWidth, int nHeight, bool bStrict);
    // Strict: true when every grid cell the triangle covers is set. Loose: true when at least
    // one is set. A triangle with a virtual corner fails.
    bool TriangleCoversMask(const STriangle2d& tri, const uint32_t* pBits, int nWidth, int nHeight, bool bStrict) const;
    // Flips interior edges that cross the line through (fPointX, fPointY) along (fDirX, fDirY),
    // both scaled, whenever the other diagonal crosses it at a shallower angle or not at all and
    // the quadrilateral is convex. Each edge key is flipped at most once, so the call ends.
    void ConformToLine(float fPointX, float fPointY, float fDirX, float fDirY);
    // Inserts the split point of the triangle with the highest priority (the first of equal
    // ones); the cavity grows through neighbours only. Always appends one point unless the
    // list is empty.
    void RefineLargest();
    // RefineLargest nCount times; nothing for 0 or less.
    void Refine(int nCount);

    // Every stored point unscaled, (x, y, 0), also points no triangle uses.
    void GetPoints(std::vector<LumVector3>& points) const;
    // Index triples of the triangles without virtual corners, in list order, as (a, c, b):
    // counter-clockwise with y up.
    void GetTriangles(std::vector<int>& indices) const;

    // ---- state, for tests ----
    const std::vector<STriangle2d>& GetTriangleList() const { return m_vTriangles; }
    int GetPointCount() const { return static_cast<int>(m_vPoints.size() / 2); }
    float GetScaleX() const { return m_fScaleX; }
    float GetScaleY() const { return m_fScaleY; }
    // The stored (scaled) coordinates of point i, or of a virtual corner for -1..-4.
    void PointAt(int nIndex, float& fX, float& fY) const;
    // w(A, B, C) = (xB - xA)(yA - yC) - (xA - xC)(yB - yA): minus the cross product; >= 0 for
    // the clockwise corners the list holds.
    float Orientation(int nA, int nB, int nC) const;
    // The edge keys the last ConformToLine flipped, in flip order.
    const std::vector<std::pair<int, int>>& GetFlippedEdges() const { return m_vFlipped; }

private:
    // Computes the record of (a, b, c) and puts it in clockwise order (w >= 0).
    STriangle2d MakeTriangle(int nA, int nB, int nC) const;
    void FixOrientation(STriangle2d& tri) const;

    std::vector<float> m_vPoints;  // x, y pairs, scaled
    std::vector<STriangle2d> m_vTriangles;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    std::vector<std::pair<int, int>> m_vFlipped;
};
