#pragma once
// The private part of LumGrid, shared by its state file and its drawing file.
#include <memory>
#include <vector>

#include "lumcommon_source/LumGrid.h"

struct LumGrid::LumGridDef
{
    explicit LumGridDef(LumGrid& owner) : m_owner(owner) {}

    // No value NaN or infinite, minimum below maximum on both axes.
    static bool IsValid(const LumRect& r);
    void RecomputeGridStep();
    bool HasMapSize() const;
    // The guarded view update (see LumGrid.h).
    void SetViewChecked(LumRect r);
    // Grows the rectangle about its centre to the viewport's aspect; unchanged without a map
    // size.
    LumRect FitRectToAspect(const LumRect& r) const;
    void PushZoom();
    void PopZoom();
    // A pixel box as SetMouseFromPixel maps pixels.
    LumRect PixelsToWorld(const LumRect& pixels) const;
    // The common end of ZoomToRect and ZoomToFit.
    void ZoomToTarget(const LumRect& grown, bool bKeepStack);

    LumGrid& m_owner;
    LumRect m_cView{-50.0f, -50.0f, 50.0f, 50.0f};
    LumRect m_cTarget;
    LumRect m_cOriginal;
    LumRect m_cZoom;  // start x, start y, end x, end y (pixels)
    float m_fDensity = 1.0f;
    float m_fUnits = 1.0f;
    float m_fGridDensity = 1.0f;
    LumVector2 m_vecMouse;
    LumVector2 m_vecAnchor;
    int32_t m_nSpacing = 1;
    int32_t m_nMapWidth = 0;
    int32_t m_nMapHeight = 0;
    int32_t m_nOverlayMode = 0;
    int32_t m_eGridType = 0;
    LumColorRGBA m_vecGridColor{0.4f, 0.4f, 0.4f, 1.0f};
    bool m_bTransSnap = false;
    bool m_bRotSnap = false;
    bool m_bScaleSnap = false;
    float m_fRotUnits = 15.0f;
    float m_fScaleUnits = 0.5f;
    float m_fNearClip = -100.0f;
    float m_fFarClip = 100.0f;
    float m_fUnitsScale = 1.0f;
    float m_fZoomThreshhold = 1.0f;
    std::vector<std::unique_ptr<LumRect>> m_vZoomStack;
    bool m_bEnableRendering = true;
    bool m_bBackwardsStipple = true;
};
