#pragma once
// CutoutGeometry: traces the opaque pixels of a rendered shot (an 8-bit, 4-channel image with
// alpha in the fourth byte, row 0 at the bottom) into a light card: an adaptive outline with a
// few corners ("Adaptive") or a grid of rows pulled in to the opaque area ("Grid"), then a one-
// level mesh asset with positions, normals, tangent frame and texture coordinates that map the
// image onto the card. No GL; GUI thread, run by the shot maker on every repaint.
#include <vector>

#include "dadedor/assets/MeshAsset.h"
#include "dadedor/render_tools/Polygon2d.h"
#include "lumcommon_source/LumVector.h"

class LumImage;

// The tracing settings of one shot, copied whole; the constructor gives the defaults.
struct SCutoutSettings
{
    int m_eType = 0;          // 0 "Adaptive", 1 "Grid"; other values build nothing
    int m_eAddCenter = 0;     // 0 "None", 1 "Pivot", 2 "Mesh center"
    int m_eBendCenter = 0;    // 0 the pivot, 1 the mean of the points, other values the image centre
    int m_eOrientation = 0;   // axis permutation of the finished card, 0..5
    int m_eMirror = 0;        // axes negated after the permutation, 0..7
    int m_nCorners = 6;       // "Adaptive" outline points, clamped to 4..20
    int m_nWidthSteps = 3;    // grid columns, clamped to 2..20
    int m_nHeightSteps = 3;   // grid rows, clamped to 2..20
    float m_fPivotX = 0.5f;   // -1 left edge .. 1 right edge
    float m_fPivotY = 0.0f;   // -1 bottom edge .. 1 top edge
    float m_fMinTriangleArea = 0.01f;
    float m_fBend = 0.0f;     // displacement along the card normal at the farthest point, times S
    bool m_bDoubleSided = false;

    SCutoutSettings() = default;
};

class CutoutGeometry
{
public:
    CutoutGeometry() = default;

    // The image to trace; not owned, it must outlive the builds. Null fails the assertion.
    void SetImage(const LumImage* pImage);
    // Clears points, indices and the mesh's levels, then traces, triangulates and builds the
    // card. An image without pixels, with other than 4 channels or without a pixel of alpha
    // above 10 builds nothing (the area keeps its previous value, the mesh has no level).
    void Build(const SCutoutSettings& settings);
    // The points in -1..1 and the triangulation (before the card's own area filter and back
    // faces).
    void GetResult(std::vector<LumVector3>& points, std::vector<int>& indices) const;

    // The "Adaptive" outline and its triangulation, in 0..1.
    void BuildOutline(int nCorners, int eAddCenter, float fPivotX, float fPivotY);
    // The "Grid" points and triangles, in 0..1.
    void BuildGrid(int nWidthSteps, int nHeightSteps, int eAddCenter, float fPivotX);
    // True when the pixel walk from a to b (normalised coordinates) meets an opaque pixel; the
    // end pixel itself is not visited.
    bool SegmentInsideAlpha(const LumVector3& a, const LumVector3& b) const;
    // Summed area of the whole triangles of indices.
    static float ComputeArea(const std::vector<LumVector3>& points, const std::vector<int>& indices);
    // Alpha above 10 at the pixel of (x, y); pixels outside the image are never opaque.
    bool IsOpaque(float fX, float fY) const;

    const LumImage* m_pData = nullptr;
    float m_fArea = 0.0f;
    SMeshAsset m_mesh;
    std::vector<LumVector3> m_vecPoints;
    std::vector<int> m_vecIndices;

    // Shrink iterations of the last outline, for tests.
    int GetOutlineIterations() const { return m_nOutlineIterations; }

private:
    int m_nOutlineIterations = 0;
    bool PixelOpaque(int nColumn, int nRow) const;
    void BuildCard(const SCutoutSettings& settings);
};
