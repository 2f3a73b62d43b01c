#pragma once
// CCutoutCanvas: the edit state of the cutout editor's canvas without GL or widgets: the view
// transform between image coordinates (0..1, y up) and window pixels (origin bottom left, y up),
// the point list (element 0 the pivot), anchors, mask and colour grid, the seven edit modes and
// what presses, drags, hovers, releases and wheel turns do to them. COptimalMeshWidget forwards
// its Qt events here and draws the result. GUI thread only.
#include <cstdint>
#include <vector>

#include "lumcommon_source/LumVector.h"

class CCutoutCanvas
{
public:
    enum EMode
    {
        MODE_ADD_POINTS = 0,
        MODE_REMOVE_POINTS = 1,
        MODE_ADD_MASK = 2,
        MODE_REMOVE_MASK = 3,
        MODE_ADD_ANCHORS = 4,
        MODE_REMOVE_ANCHORS = 5,
        MODE_COLOR = 6,
    };
    // Mouse buttons as bits.
    enum EButton
    {
        BUTTON_LEFT = 1,
        BUTTON_RIGHT = 2,
        BUTTON_MIDDLE = 4,
    };
    enum ECursor
    {
        CURSOR_ARROW,
        CURSOR_SIZE_VERTICAL,
        CURSOR_SIZE_ALL,
    };
    // What a press asks of the widget besides a repaint.
    struct SPressResult
    {
        bool m_bSignal = false;      // the cutout changed
        bool m_bAnchorMenu = false;  // open the anchor menu for GetSelectedAnchorPoint() / 2
    };

    // The pivot (0.5, 0.25) and the outline (0.1, 0.1) .. (0.9, 0.9) after a point reset, an
    // empty mask and colour grid, no anchors, mode 4 (the anchor reset comes last).
    CCutoutCanvas();

    // ---- view ----
    // Widget size in pixels and the material's stored width and height (1, 1 without one).
    void SetViewSize(int nWidth, int nHeight);
    void SetImageSize(float fWidth, float fHeight);
    // Start of a paint: applies the pending zoom about the widget centre (zoom at least 1),
    // clamps the pan and rebuilds the transform the mouse handlers then use.
    void UpdateView();
    void ResetView();
    LumVector3 ImageToWindow(const LumVector3& p) const;
    LumVector3 WindowToImage(const LumVector3& p) const;
    float GetZoom() const { return m_fZoom; }
    float GetPendingZoom() const { return m_fPendingZoom; }
    float GetPanX() const { return m_fPanX; }
    float GetPanY() const { return m_fPanY; }

    // ---- edits (each returns true when the cutout changed: the widget emits PivotMoved) ----
    void SetMode(int nMode);
    int GetMode() const { return m_nMode; }
    bool ResetPoints();
    bool ResetAnchors();
    bool ResetMask();
    bool ResetColor();
    // Outline points without the pivot.
    void GetPoints(std::vector<LumVector3>& points) const;
    // Keeps the pivot, appends the points clamped into the image; ends a drag.
    bool SetPoints(const std::vector<LumVector3>& points);
    void GetAnchors(std::vector<LumVector3>& points, std::vector<int>& ids, std::vector<int>& sides) const;
    // Copies cut to the shortest of points / 2, ids and sides, points clamped; ends a drag.
    bool SetAnchors(const std::vector<LumVector3>& points, const std::vector<int>& ids, const std::vector<int>& sides);
    void GetMask(std::vector<uint32_t>& words, int& nBits) const;
    // A count that is not a square, or more bits than the words hold, gives the default
    // 256 x 256 grid, all set.
    bool SetMask(const std::vector<uint32_t>& words, int nBits);
    const std::vector<uint32_t>& GetColors() const { return m_vColors; }
    // A count that is not a square gives the default 256 x 256 grid, all white.
    bool SetColors(const std::vector<uint32_t>& colors);
    void SetOutlineMesh(const std::vector<LumVector3>& points, const std::vector<int>& indices);
    void SetTessellatedMesh(const std::vector<LumVector3>& points, const std::vector<int>& indices);

    // ---- mouse (window pixels, y up) ----
    SPressResult Press(int nButton, int nButtons, float fX, float fY);
    // bReversePanning, bReverseZooming: the user's preferences. Returns true on a change.
    bool Move(int nButtons, float fX, float fY, bool bReversePanning, bool bReverseZooming);
    void Release();
    void Wheel(int nDelta);
    // The anchor menu's choices for anchor nAnchor: id 1..5, side 0..2.
    bool SetAnchorId(int nAnchor, int nId);
    bool SetAnchorSide(int nAnchor, int nSide);
    ECursor GetCursor() const { return m_eCursor; }

    // Brushes from window position a to b with radius fRadius (pixels); true when any cell
    // was inside the grid.
    bool PaintMask(const LumVector3& a, const LumVector3& b, float fRadius, bool bSet);
    bool PaintColor(const LumVector3& a, const LumVector3& b, float fRadius, uint32_t uiColor);

    // ---- state ----
    std::vector<LumVector3> m_vPoints;        // element 0 the pivot
    std::vector<LumVector3> m_vAnchorPoints;  // position, handle per anchor
    std::vector<int> m_vAnchorIds;
    std::vector<int> m_vAnchorSides;
    std::vector<uint32_t> m_vMaskWords;
    int m_nMaskBits = 0;
    std::vector<uint32_t> m_vColors;
    uint32_t m_uiPaintColor = 0xFF0000FFu;    // bytes 255, 0, 0, 255
    float m_fAngle = 0.0f;                    // fold angle, radians
    bool m_bMaskChanged = true;
    bool m_bColorChanged = false;
    std::vector<LumVector3> m_vOutlinePoints, m_vTessellatedPoints;
    std::vector<int> m_vOutlineIndices, m_vTessellatedIndices;
    LumVector3 m_lastMouse;

    bool IsDragging() const { return m_bDrag; }
    bool IsAnchorDragging() const { return m_bAnchorDrag; }
    bool IsTemporarySwitch() const { return m_bTemporarySwitch; }
    int GetSelectedPoint() const { return m_nSelectedPoint; }
    int GetSelectedAnchorPoint() const { return m_nSelectedAnchorPoint; }
    int GetViewWidth() const { return m_nWidth; }
    int GetViewHeight() const { return m_nHeight; }
    bool MaskBit(int nIndex) const;

private:
    struct SView
    {
        float m_fE = 1.0f, m_fD = 1.0f, m_fZoom = 1.0f, m_fPanX = 0.0f, m_fPanY = 0.0f;
        float m_fWidth = 1.0f, m_fHeight = 1.0f;
    };
    SView BuildView(float fZoom, float fPanX, float fPanY) const;
    static LumVector3 Forward(const SView& v, const LumVector3& p);
    static LumVector3 Backward(const SView& v, const LumVector3& p);
    LumVector3 ImagePosition(float fX, float fY) const;
    int HitPoint(float fX, float fY, float fPivotRadius, float fRadius, int nFirst, float* pfDistance2) const;
    int HitAnchorPoint(float fX, float fY, float fRadius, float* pfDistance2) const;
    void EndDrag();
    template <typename FSet>
    bool Brush(const LumVector3& a, const LumVector3& b, float fRadius, int nSide, FSet set);

    int m_nMode = MODE_ADD_POINTS;
    bool m_bDrag = false;
    bool m_bAnchorDrag = false;
    int m_nSelectedPoint = -1;
    int m_nSelectedAnchorPoint = -1;
    bool m_bTemporarySwitch = false;
    int m_nSavedMode = 0;
    float m_fZoom = 1.0f;
    float m_fPendingZoom = 0.0f;
    float m_fPanX = 0.0f;
    float m_fPanY = 0.0f;
    int m_nWidth = 1;
    int m_nHeight = 1;
    float m_fImageWidth = 1.0f;
    float m_fImageHeight = 1.0f;
    SView m_view;  // the transform of the last paint
    ECursor m_eCursor = CURSOR_ARROW;
};
