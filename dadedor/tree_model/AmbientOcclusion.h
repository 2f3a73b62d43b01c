#pragma once
// Ambient occlusion, the steps without GL. The model's occlusion grid holds N^3 cells over the
// model's box, each (mean direction towards the views that see the cell, visibility 1 = open);
// cell (i, j, k) is element i + N (j + N k). It is computed from depth renders of the model
// from views spread over the upper hemisphere, all tiled into one square buffer (the GL half,
// AmbientOcclusionGl.cpp, draws and reads them), and interpolated into word 3 of every render
// vertex. The loops over views, pixels, cells and buffers run in parallel (static schedule).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumVector.h"

struct SOcclusionSettings
{
    int m_nBuffer = 1024;  // pixels, square
    int m_nTile = 102;
    int m_nDilation = 1;
    int m_nGrid = 64;

    int ViewsPerRow() const { return m_nTile > 0 ? m_nBuffer / m_nTile : 0; }
    int Views() const { return ViewsPerRow() * ViewsPerRow(); }
};

// Mode 0 (the command): 1024 / 102 / 1 pass / 64; mode 1 (on load): 512 / 64 / 2 / 50.
SOcclusionSettings OcclusionSettings(int nMode);

struct SOcclusionView
{
    float m_fNear = 0.0f;
    float m_fFar = 0.0f;
    LumVector3 m_vecPosition;
    LumVector3 m_vecDirection;
    LumMatrix4 m_matModelView;
    LumMatrix4 m_matProjection;
    // Model view, then projection (row vectors: p x combined).
    LumMatrix4 m_matCombined;
};

// The box of the computation: the bounds grown by 0.05 of their largest side on every side.
// False (nothing to compute) for an invalid box or one whose diagonal is below 1e-9.
bool GrowOcclusionBox(const LumBoundingBox& bounds, LumVector3& vecMin, LumVector3& vecExtent);

// nViews views on a golden-angle spiral over the upper hemisphere, looking at the box centre,
// with near and far planes and field of view that hold the whole box.
std::vector<SOcclusionView> BuildOcclusionViews(const LumVector3& vecMin, const LumVector3& vecExtent, int nViews);

// Depth buffer values of every tile to linear depth 2n / (f + n - (f - n) z); empty pixels
// (z = 1) become 1.
void LineariseOcclusionDepth(std::vector<float>& vDepth, const SOcclusionSettings& settings,
                             const std::vector<SOcclusionView>& vViews);

// One pass: every empty pixel (above 0.999) takes the smallest value of its 3 x 3 neighbours.
void DilateOcclusionDepth(std::vector<float>& vDepth, int nBuffer);

// The visibility of every cell from the linear depth tiles (grid resized to N^3).
void EvaluateOcclusionCells(const std::vector<float>& vDepth, const SOcclusionSettings& settings,
                            const std::vector<SOcclusionView>& vViews, const LumVector3& vecMin,
                            const LumVector3& vecExtent, std::vector<LumVector4>& vGrid);

// One weighted 3 x 3 x 3 pass; open cells weigh more.
void SmoothOcclusionGrid(std::vector<LumVector4>& vGrid, int nGrid);

// Steps after the depth readback: linearise, dilate, evaluate, smooth.
void BuildOcclusionGrid(std::vector<float>& vDepth, const SOcclusionSettings& settings,
                        const std::vector<SOcclusionView>& vViews, const LumVector3& vecMin,
                        const LumVector3& vecExtent, std::vector<LumVector4>& vGrid);

// The box that maps vertices onto the grid: the bounds scaled by 1.25 about their centre.
// False for an invalid box or a size below 1e-9.
bool OcclusionMappingBox(const LumBoundingBox& bounds, LumVector3& vecMin, LumVector3& vecSize);

// One list of 164-byte render vertices to write.
struct SOcclusionTarget
{
    uint8_t* m_pVertices = nullptr;
    size_t m_uiCount = 0;
    // Positions plus words 35 to 37 (leaf cards).
    bool m_bAnchored = false;
    bool m_bTwoSided = true;
    // Force meshes: positions go through their world transform.
    bool m_bWorld = false;
    LumMatrix4 m_matWorld;
};

// The grid's trilinear visibility and direction at a point (grid coordinates limited to the
// border cells below the box; the fraction may pass 1 above it).
void SampleOcclusionGrid(const std::vector<LumVector4>& vGrid, int nGrid, const LumVector3& vecMin,
                         const LumVector3& vecSize, const LumVector3& p, float& fVisibility, LumVector3& vecDirection);

// Word 3 of every vertex from the grid; directions shade faces turned away from the open side.
void WriteOcclusionToVertices(const std::vector<SOcclusionTarget>& vTargets, const std::vector<LumVector4>& vGrid,
                              int nGrid, const LumVector3& vecMin, const LumVector3& vecSize);

// Word 3 of every vertex to 1.
void ClearOcclusionOfVertices(const std::vector<SOcclusionTarget>& vTargets);
