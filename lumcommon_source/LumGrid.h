#pragma once
// The state of a flat, zoomable 2-D view and its background grid: a view rectangle in world
// units mapped onto a viewport of known pixel size, a grid of lines, points or crosses with
// the two axes, snapping of the mouse position, rubber-band boxes for zooming and selecting,
// and a stack of earlier views to zoom back to. The generation editor, the sketch pad and
// every orthographic pane of the 3-D view keep one each; the 3-D view stores its panes' grids
// through SaveXml and LoadXml.
//
// A rectangle (LumRect) is minimum x, minimum y, maximum x, maximum y (left, bottom, right,
// top). Every navigation ends in the guarded view update: a rectangle that is not valid (a
// value that is NaN or infinite, or a minimum not below its maximum) changes nothing; one
// narrower or lower than the zoom threshold is widened about its centre and then fitted to
// the viewport's aspect.
//
// With a map size of 0 (SetMapSize not called yet) GetUnitsPerPixel, PanPixels and ZoomPixels
// change nothing and answer 0. The drawing (Render, RenderFlat, DrawOverlay) is defined by the
// GL framework (lumcommon_source/gl/LumGridDraw.cpp); everything else needs no GL context.
// Threads: GUI thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "lumcommon_source/LumTypes.h"
#include "lumcommon_source/LumVector.h"

class LumMasterXMLInterface;

class LumGrid
{
public:
    // Grid kinds (SetGridType).
    static constexpr int32_t kGridLines = 0;
    static constexpr int32_t kGridPoints = 1;
    static constexpr int32_t kGridCrosses = 2;
    // Overlay modes (BeginZoomBox, GetOverlayMode).
    static constexpr int32_t kOverlayNone = 0;
    static constexpr int32_t kOverlayZoom = 1;
    static constexpr int32_t kOverlaySelect = 2;
    // The most grid lines (or point columns and rows) drawn along one axis; a denser grid is
    // not drawn.
    static constexpr int kMaxGridLinesPerAxis = 1024;

    // View (-50, -50, 50, 50), grid step 1, map size 0 x 0.
    LumGrid();
    LumGrid(const LumGrid&) = delete;
    LumGrid& operator=(const LumGrid&) = delete;
    virtual ~LumGrid();

    // Writes the grid's elements at the cursor (see the file comment of LumGrid.cpp).
    virtual void SaveXml(LumMasterXMLInterface& xml);
    // Reads them back; missing elements take their defaults. The grid step is taken as stored.
    virtual void LoadXml(LumMasterXMLInterface& xml);

    // --- plain accessors ---
    LumRect GetView() const;
    // Stored unchanged (no guard).
    void SetView(const LumRect& view);
    // View (-10, -10, 10, 10).
    void ResetView();
    LumVector2 GetMousePosition() const;
    int32_t GetSpacing() const;
    void SetGridType(int32_t nType);
    int32_t GetOverlayMode() const;
    void SetOverlayMode(int32_t nMode);
    void SetGridColor(const LumColorRGBA& color);
    LumColorRGBA GetGridColor() const;
    void SetClipPlanes(float fNear, float fFar);
    void SetZoomThreshold(float fThreshold);
    void SetRenderingEnabled(bool bEnabled);
    bool IsRenderingEnabled() const;
    void SetBackwardsStipple(bool bStipple);
    void SetMapSize(int32_t nWidth, int32_t nHeight);
    // View width / map width; 0 with a map width of 0.
    float GetUnitsPerPixel() const;
    // Moves the rubber band's moving corner (pixels).
    void SetZoomBoxEnd(float fX, float fY);
    // The grid step: density x units x spacing.
    float GetGridStep() const;
    LumRect GetZoomBox() const;
    LumRect GetTarget() const;
    LumRect GetOriginal() const;
    size_t GetZoomStackSize() const;

    // --- snapping ---
    void SetTransSnap(bool bSnap, float fDistance);
    void GetTransSnap(bool& bSnap, float& fDistance) const;
    void SetRotSnap(bool bSnap, float fStep);
    void GetRotSnap(bool& bSnap, float& fStep) const;
    void SetScaleSnap(bool bSnap, float fStep);
    void GetScaleSnap(bool& bSnap, float& fStep) const;
    void SetDensity(float fDensity);
    void SetSpacing(int32_t nSpacing);
    // Multiplies the density by fScale and remembers fScale.
    void SetUnitsScale(float fScale);

    // --- mouse ---
    // The pixel (y counted upwards from the viewport's bottom) in world units.
    void SetMouseFromPixel(float fX, float fY);
    // The mouse position, snapped to the translation step (halves away from zero) when
    // translation snapping is on and bNoSnap is false.
    void GetSnappedMouse(float afOut[2], bool bNoSnap) const;

    // --- navigation ---
    void PanPixels(float fDx, float fDy);
    void ZoomPixels(float fDx, float fDy);
    // Shows the rectangle with a ten-pixel margin; empties the zoom stack.
    void ZoomToRect(const LumRect& rect);
    // Pushes the view, then shows the rectangle with a ten-pixel margin and, when fA and fB are
    // both non-zero, a vertical margin that makes it at least fA / fB of the map height tall.
    void ZoomToFit(const LumRect& rect, float fA, float fB);
    // Starts a rubber band at the pixel; mode 1 (zoom) pushes the view.
    void BeginZoomBox(float fX, float fY, int32_t nMode);
    // Ends the rubber band (see LumGrid.cpp); true when it was dragged backwards. In mode 2 the
    // box in world units goes to pOut when given.
    bool EndZoomBox(LumRect* pOut);
    void FitViewsToAspect();
    // After a resize: keeps the heights and sets the widths to the aspect; true when the
    // view's result was valid.
    bool FitWidthToAspect();

    // --- drawing (GL context current) ---
    // Axes and grid over the view with its own orthographic projection (views with depth).
    void Render();
    // Axes and grid under the caller's projection.
    void RenderFlat();
    // The rubber band in viewport pixels; in pick mode only the colour index.
    void DrawOverlay(bool bPickMode);

    // The positions of the grid's vertical lines (x) and horizontal lines (y) over the view:
    // for an edge e the first is the smallest multiple of the step not below e when e < 0 and
    // strictly above e when e >= 0, the last the largest not above the far edge. Both are empty
    // when the step is not positive and finite, and an axis needing more than
    // kMaxGridLinesPerAxis positions gets none.
    void GetGridPositions(std::vector<float>& vX, std::vector<float>& vY) const;

private:
    struct LumGridDef;
    std::unique_ptr<LumGridDef> m_pDef;
};
