#pragma once
// SViewParameters: the view record of one pane of the 3-D display. The pane's projection (or
// the camera it looks through) fills it before each draw; drawing, picking, input routing, the
// model's passes and the manipulators read it. A plain record: copying copies every field, the
// camera and hover objects are references that the record does not own.
// Threads: GUI thread only.
#include <cstdint>

#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumVector.h"

class LumDisplayObject;

struct SViewParameters
{
    // The pane's camera object (null for plane views).
    LumDisplayObject* m_pCameraObject = nullptr;
    LumVector3 m_vecCameraPosition;
    LumVector3 m_vecViewDirection{0.0f, -1.0f, 0.0f};
    LumVector3 m_vecRight{1.0f, 0.0f, 0.0f};
    LumVector3 m_vecUp{0.0f, 0.0f, 1.0f};
    // World to view, view to world (the inverse) and the projection.
    LumMatrix4 m_matView;
    LumMatrix4 m_matCamera;
    LumMatrix4 m_matProjection;
    // The operands of gluProject / gluUnProject (zero until a projection captured them).
    double m_adView[16] = {};
    double m_adProjection[16] = {};
    double m_adPickProjection[16] = {};
    float m_fFieldOfView = 45.0f;
    float m_fNear = 0.1f;
    float m_fFar = 100.0f;
    bool m_bAutomaticClipping = true;
    bool m_bOrthographic = false;
    // x, y, width, height in window pixels.
    int32_t m_anViewport[4] = {0, 0, 0, 0};
    // The GL viewport at the end of the label drawing.
    int32_t m_anLabelViewport[4] = {0, 0, 0, 0};
    int32_t m_nPaneWidth = 0;
    int32_t m_nPaneHeight = 0;
    // True while this pane is drawn as the current pane.
    bool m_bCurrentPane = false;
    float m_fIconScale = 1.0f;
    // World size of 3-D icons.
    float m_fIconSize = 1.0f;
    // At a tenth of the far distance.
    float m_fWorldUnitsPerPixel = 1.0f;
    int32_t m_nIconMode = 2;
    // Panes of the current layout (1, 2 or 4) and this pane's drawing order within it.
    int32_t m_nPaneCount = 1;
    int32_t m_nPaneSlot = 0;
    bool m_bPickRender = false;
    // Set while the display system renders a plain picture (no grid, labels or indicators).
    bool m_bPlainRender = false;
    bool m_bDragging = false;
    LumDisplayObject* m_pHoverObject = nullptr;
    LumVector3 m_vecCursorPoint;
    // When set, the projection does not read the GL viewport into the record.
    bool m_bKeepViewport = false;
    bool m_bHandDrawing = false;
};
