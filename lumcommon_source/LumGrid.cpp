// The grid view's state, navigation and XML. Its XML, at the caller's cursor, is a list of
// child elements: "m_cView", "m_cTarget", "m_cOriginal" and "m_cZoom" (each with "min_x",
// "min_y", "max_x", "max_y"), "m_fDensity", "m_fUnits", "m_fGridDensity", "m_vecMouse" and
// "m_vecAnchor" (each with "x", "y"), "m_nSpacing", "m_nMapWidth", "m_nMapHeight",
// "m_eGridType", "m_vecGridColor" ("x", "y", "z": red, green, blue), "m_bTransSnap",
// "m_bRotSnap", "m_bScaleSnap", "m_fRotUnits", "m_fScaleUnits", "m_fNearClip", "m_fFarClip",
// "m_fUnitsScale", "m_fZoomThreshhold", "m_bEnableRendering".
#include "lumcommon_source/LumGrid.h"

#include <algorithm>
#include <cmath>

#include "lumcommon_source/LumGridDef.h"
#include "lumcommon_source/LumMasterXMLInterface.h"

namespace {

// Signed difference: a rectangle whose corners are swapped gives a negative width, so callers sort
// or validate first.
float Width(const LumRect& r) { return r.m_fMaxX - r.m_fMinX; }
float Height(const LumRect& r) { return r.m_fMaxY - r.m_fMinY; }

// The positions k x step for k from the first multiple after lo (see GetGridPositions) to the
// last one not above hi; false when there are none to draw or more than the cap.
bool AxisPositions(float fLo, float fHi, float fStep, std::vector<float>& vOut)
{
    // Emptied before the checks, so a refused axis leaves an empty list; GetGridPositions relies
    // on that because it ignores the result.
    vOut.clear();
    // Written as a negated comparison so that a NaN step is refused along with zero and negative
    // ones.
    if (!(fStep > 0.0f) || !std::isfinite(fStep) || !std::isfinite(fLo) || !std::isfinite(fHi))
        return false;
    const double s = fStep;
    // A multiple lying exactly on lo is kept when lo is negative and skipped otherwise. With step
    // 1, lo -2 starts at -2 and lo -2.5 also at -2, while lo 2 and lo 2.5 both start at 3.
    const double first = fLo < 0.0f ? std::ceil(fLo / s) : std::floor(fLo / s) + 1.0;
    const double last = std::floor(fHi / s);
    const double count = last - first + 1.0;
    // The cap is tested while the count is still a double, since converting a huge value to int
    // would be undefined.
    if (!(count >= 1.0) || count > LumGrid::kMaxGridLinesPerAxis)
        return false;
    const int n = static_cast<int>(count);
    vOut.reserve(n);
    // Each position is multiplied out from its index rather than added up, so rounding errors do
    // not build up along the axis.
    for (int i = 0; i < n; ++i)
        vOut.push_back(static_cast<float>((first + i) * s));
    return true;
}

void WriteRect(LumMasterXMLInterface& xml, const char* pszName, const LumRect& r)
{
    // A successful AddChild moves the cursor into the new element, so GoToParent must pair with
    // it; on failure there is no level to leave.
    if (!xml.AddChild(pszName))
        return;
    xml.WriteChildFloat("min_x", r.m_fMinX);
    xml.WriteChildFloat("min_y", r.m_fMinY);
    xml.WriteChildFloat("max_x", r.m_fMaxX);
    xml.WriteChildFloat("max_y", r.m_fMaxY);
    xml.GoToParent();
}

LumRect ReadRect(LumMasterXMLInterface& xml, const char* pszName)
{
    // A missing element yields the all-zero rectangle, which IsValid refuses because it has no
    // width or height.
    LumRect r{0.0f, 0.0f, 0.0f, 0.0f};
    if (!xml.GoToChild(pszName))
        return r;
    r.m_fMinX = xml.ReadChildFloat("min_x", 0.0f);
    r.m_fMinY = xml.ReadChildFloat("min_y", 0.0f);
    r.m_fMaxX = xml.ReadChildFloat("max_x", 0.0f);
    r.m_fMaxY = xml.ReadChildFloat("max_y", 0.0f);
    xml.GoToParent();
    return r;
}

void WriteVector(LumMasterXMLInterface& xml, const char* pszName, LumVector2 v)
{
    if (!xml.AddChild(pszName))
        return;
    xml.WriteChildFloat("x", v.x);
    xml.WriteChildFloat("y", v.y);
    xml.GoToParent();
}

LumVector2 ReadVector(LumMasterXMLInterface& xml, const char* pszName)
{
    LumVector2 v;
    if (!xml.GoToChild(pszName))
        return v;
    v.x = xml.ReadChildFloat("x", 0.0f);
    v.y = xml.ReadChildFloat("y", 0.0f);
    xml.GoToParent();
    return v;
}

} // namespace

// --- the private part ---

bool LumGrid::LumGridDef::IsValid(const LumRect& r)
{
    const float afValues[4] = {r.m_fMinX, r.m_fMinY, r.m_fMaxX, r.m_fMaxY};
    for (float f : afValues)
        if (!std::isfinite(f))
            return false;
    // Strict comparisons: a rectangle with zero width or height, or with swapped corners, is not
    // valid.
    return r.m_fMinX < r.m_fMaxX && r.m_fMinY < r.m_fMaxY;
}

// The spacing of the drawn lines: density 0.5, units 2 and spacing 4 give 4. The setters that
// change density or spacing must call this, because the product is stored.
void LumGrid::LumGridDef::RecomputeGridStep() { m_fGridDensity = m_fDensity * m_fUnits * m_nSpacing; }

bool LumGrid::LumGridDef::HasMapSize() const { return m_nMapWidth > 0 && m_nMapHeight > 0; }

// Makes the rectangle the view, first growing a side that is shorter than the zoom threshold. An
// invalid rectangle leaves the view as it was.
void LumGrid::LumGridDef::SetViewChecked(LumRect r)
{
    if (!IsValid(r))
        return;
    bool bWidened = false;
    if (m_fZoomThreshhold > Width(r))
    {
        // Half the shortfall goes on either edge, which keeps the centre, plus a thousandth of the
        // threshold so that rounding does not leave the side short. Threshold 1 and width 0.6 grow
        // by 0.201 an edge, to 1.002.
        const float fGrow = (m_fZoomThreshhold - Width(r)) * 0.5f + m_fZoomThreshhold * 0.001f;
        r.m_fMinX -= fGrow;
        r.m_fMaxX += fGrow;
        bWidened = true;
    }
    if (m_fZoomThreshhold > Height(r))
    {
        const float fGrow = (m_fZoomThreshhold - Height(r)) * 0.5f + m_fZoomThreshhold * 0.001f;
        r.m_fMinY -= fGrow;
        r.m_fMaxY += fGrow;
        bWidened = true;
    }
    // Tested again because growing can push an edge out of the finite range.
    if (!IsValid(r))
        return;
    m_cView = r;
    // Widening one side changes the proportions, so the aspect is restored, after m_cView is set
    // because FitViewsToAspect works on the stored view. That method writes m_cView directly and
    // does not come back here.
    if (bWidened)
        m_owner.FitViewsToAspect();
}

// Grows the shorter side about the centre until height / width matches the map, so the result
// still covers the input. On a 200 x 100 map a 10 x 10 rectangle becomes 20 x 10, and a 40 x 10
// one becomes 40 x 20. Without a map size the input comes back unchanged.
LumRect LumGrid::LumGridDef::FitRectToAspect(const LumRect& r) const
{
    if (!HasMapSize())
        return r;
    const float fAspect = static_cast<float>(m_nMapHeight) / static_cast<float>(m_nMapWidth);
    const float fCentreX = (r.m_fMinX + r.m_fMaxX) * 0.5f;
    const float fCentreY = (r.m_fMinY + r.m_fMaxY) * 0.5f;
    float fWidth = Width(r);
    float fHeight = fWidth * fAspect;
    // Keeping the width would cut the height, so the height is kept and the width derived from it
    // instead.
    if (fHeight < Height(r))
    {
        fHeight = Height(r);
        fWidth = fHeight / fAspect;
    }
    return {fCentreX - fWidth * 0.5f, fCentreY - fHeight * 0.5f, fCentreX + fWidth * 0.5f,
            fCentreY + fHeight * 0.5f};
}

void LumGrid::LumGridDef::PushZoom() { m_vZoomStack.push_back(std::make_unique<LumRect>(m_cView)); }

// Returns to the most recently pushed view and drops it from the stack; does nothing when the
// stack is empty.
void LumGrid::LumGridDef::PopZoom()
{
    if (m_vZoomStack.empty())
        return;
    // Copied out before pop_back, which destroys the stored rectangle.
    m_cTarget = *m_vZoomStack.back();
    m_cOriginal = m_cView;
    m_vZoomStack.pop_back();
    SetViewChecked(m_cTarget);
}

// Maps a pixel rectangle to the same fractions of the current view. With a view from -10 to 10 on
// a 200 pixel wide map, pixels 50 to 150 become -5 to 5. Without a map size the fractions stay 0
// and the result shrinks to the view's minimum corner, which IsValid refuses.
LumRect LumGrid::LumGridDef::PixelsToWorld(const LumRect& pixels) const
{
    float fU0 = 0.0f, fV0 = 0.0f, fU1 = 0.0f, fV1 = 0.0f;
    if (HasMapSize())
    {
        fU0 = pixels.m_fMinX / m_nMapWidth;
        fU1 = pixels.m_fMaxX / m_nMapWidth;
        fV0 = pixels.m_fMinY / m_nMapHeight;
        fV1 = pixels.m_fMaxY / m_nMapHeight;
    }
    const LumRect& v = m_cView;
    return {v.m_fMinX + Width(v) * fU0, v.m_fMinY + Height(v) * fV0, v.m_fMinX + Width(v) * fU1,
            v.m_fMinY + Height(v) * fV1};
}

// Uses m_cView as a scratch area: the grown rectangle is checked and fitted there, copied to
// m_cTarget, and the earlier view is put back and recorded as m_cOriginal before the target is
// applied. When the grown rectangle is refused, the target is the earlier view fitted to the
// aspect.
void LumGrid::LumGridDef::ZoomToTarget(const LumRect& grown, bool bKeepStack)
{
    const LumRect earlier = m_cView;
    SetViewChecked(grown);
    // This also refits the rectangles on the zoom stack, even if they are dropped a few steps
    // later.
    m_owner.FitViewsToAspect();
    m_cTarget = m_cView;
    m_cView = earlier;
    m_cOriginal = earlier;
    if (!bKeepStack)
        m_vZoomStack.clear();
    SetViewChecked(m_cTarget);
}

// --- the grid ---

LumGrid::LumGrid() : m_pDef(std::make_unique<LumGridDef>(*this)) {}

LumGrid::~LumGrid() = default;

LumRect LumGrid::GetView() const { return m_pDef->m_cView; }
// Stores the rectangle as given, without the validity test, minimum size or aspect fit that
// SetViewChecked applies.
void LumGrid::SetView(const LumRect& view) { m_pDef->m_cView = view; }
void LumGrid::ResetView() { m_pDef->m_cView = {-10.0f, -10.0f, 10.0f, 10.0f}; }
LumVector2 LumGrid::GetMousePosition() const { return m_pDef->m_vecMouse; }
int32_t LumGrid::GetSpacing() const { return m_pDef->m_nSpacing; }
void LumGrid::SetGridType(int32_t nType) { m_pDef->m_eGridType = nType; }
int32_t LumGrid::GetOverlayMode() const { return m_pDef->m_nOverlayMode; }
void LumGrid::SetOverlayMode(int32_t nMode) { m_pDef->m_nOverlayMode = nMode; }
void LumGrid::SetGridColor(const LumColorRGBA& color) { m_pDef->m_vecGridColor = color; }
LumColorRGBA LumGrid::GetGridColor() const { return m_pDef->m_vecGridColor; }

void LumGrid::SetClipPlanes(float fNear, float fFar)
{
    m_pDef->m_fNearClip = fNear;
    m_pDef->m_fFarClip = fFar;
}

// Takes effect the next time SetViewChecked runs; the present view is not tested against the new
// value.
void LumGrid::SetZoomThreshold(float fThreshold) { m_pDef->m_fZoomThreshhold = fThreshold; }
void LumGrid::SetRenderingEnabled(bool bEnabled) { m_pDef->m_bEnableRendering = bEnabled; }
bool LumGrid::IsRenderingEnabled() const { return m_pDef->m_bEnableRendering; }
void LumGrid::SetBackwardsStipple(bool bStipple) { m_pDef->m_bBackwardsStipple = bStipple; }

// Records the size alone. The view and the zoom stack keep their proportions until a later call
// such as FitViewsToAspect or FitWidthToAspect.
void LumGrid::SetMapSize(int32_t nWidth, int32_t nHeight)
{
    m_pDef->m_nMapWidth = nWidth;
    m_pDef->m_nMapHeight = nHeight;
}

// Measured along the width: a view 20 units wide on a 200 pixel map gives 0.1. Answers 0 while
// there is no map width to divide by.
float LumGrid::GetUnitsPerPixel() const
{
    if (m_pDef->m_nMapWidth <= 0)
        return 0.0f;
    return Width(m_pDef->m_cView) / static_cast<float>(m_pDef->m_nMapWidth);
}

// The moving corner is kept in the max fields even when it lies left of or below the start;
// EndZoomBox sorts the corners and needs the unsorted order to tell the drag direction.
void LumGrid::SetZoomBoxEnd(float fX, float fY)
{
    m_pDef->m_cZoom.m_fMaxX = fX;
    m_pDef->m_cZoom.m_fMaxY = fY;
}

float LumGrid::GetGridStep() const { return m_pDef->m_fGridDensity; }
LumRect LumGrid::GetZoomBox() const { return m_pDef->m_cZoom; }
LumRect LumGrid::GetTarget() const { return m_pDef->m_cTarget; }
LumRect LumGrid::GetOriginal() const { return m_pDef->m_cOriginal; }
size_t LumGrid::GetZoomStackSize() const { return m_pDef->m_vZoomStack.size(); }

// The snap distance is the grid density itself, so setting it also moves the drawn lines, even
// when snapping is being turned off.
void LumGrid::SetTransSnap(bool bSnap, float fDistance)
{
    m_pDef->m_bTransSnap = bSnap;
    m_pDef->m_fDensity = fDistance;
    m_pDef->RecomputeGridStep();
}

void LumGrid::GetTransSnap(bool& bSnap, float& fDistance) const
{
    bSnap = m_pDef->m_bTransSnap;
    fDistance = m_pDef->m_fDensity;
}

void LumGrid::SetRotSnap(bool bSnap, float fStep)
{
    m_pDef->m_bRotSnap = bSnap;
    m_pDef->m_fRotUnits = fStep;
}

void LumGrid::GetRotSnap(bool& bSnap, float& fStep) const
{
    bSnap = m_pDef->m_bRotSnap;
    fStep = m_pDef->m_fRotUnits;
}

void LumGrid::SetScaleSnap(bool bSnap, float fStep)
{
    m_pDef->m_bScaleSnap = bSnap;
    m_pDef->m_fScaleUnits = fStep;
}

void LumGrid::GetScaleSnap(bool& bSnap, float& fStep) const
{
    bSnap = m_pDef->m_bScaleSnap;
    fStep = m_pDef->m_fScaleUnits;
}

void LumGrid::SetDensity(float fDensity)
{
    m_pDef->m_fDensity = fDensity;
    m_pDef->RecomputeGridStep();
}

void LumGrid::SetSpacing(int32_t nSpacing)
{
    m_pDef->m_nSpacing = nSpacing;
    m_pDef->RecomputeGridStep();
}

// Scales the density in place, so successive calls multiply: density 1 with scales 2 and then 3
// becomes 6, while m_fUnitsScale holds 3.
void LumGrid::SetUnitsScale(float fScale)
{
    m_pDef->m_fUnitsScale = fScale;
    m_pDef->m_fDensity *= fScale;
    m_pDef->RecomputeGridStep();
}

// Converts a pixel to world coordinates in the current view; pixel y 0 is the view's minimum y,
// with no flip. The result is stored, so a later pan or zoom does not update it.
void LumGrid::SetMouseFromPixel(float fX, float fY)
{
    float fU = 0.0f, fV = 0.0f;
    if (m_pDef->HasMapSize())
    {
        fU = fX / static_cast<float>(m_pDef->m_nMapWidth);
        fV = fY / static_cast<float>(m_pDef->m_nMapHeight);
    }
    const LumRect& v = m_pDef->m_cView;
    m_pDef->m_vecMouse = {v.m_fMinX + Width(v) * fU, v.m_fMinY + Height(v) * fV};
}

void LumGrid::GetSnappedMouse(float afOut[2], bool bNoSnap) const
{
    afOut[0] = m_pDef->m_vecMouse.x;
    afOut[1] = m_pDef->m_vecMouse.y;
    // Leaves out m_nSpacing, so with a spacing above 1 the mouse also snaps to points between the
    // drawn lines.
    const float fStep = m_pDef->m_fDensity * m_pDef->m_fUnits;
    // The unsnapped position is already in afOut at this point, so returning early still gives the
    // caller a usable result; a zero or NaN step must not reach the division.
    if (!m_pDef->m_bTransSnap || bNoSnap || !(fStep > 0.0f) || !std::isfinite(fStep))
        return;
    // Halves round away from zero: with step 0.5, 1.25 becomes 1.5 and -1.25 becomes -1.5.
    for (int i = 0; i < 2; ++i)
        afOut[i] = std::round(afOut[i] / fStep) * fStep;
}

void LumGrid::PanPixels(float fDx, float fDy)
{
    if (!m_pDef->HasMapSize())
        return;
    LumRect r = m_pDef->m_cView;
    // Negated so that the content follows the drag: 20 pixels to the right on a 200 pixel map
    // showing 20 units moves the view by -2.
    const float fShiftX = -fDx / static_cast<float>(m_pDef->m_nMapWidth) * Width(r);
    const float fShiftY = -fDy / static_cast<float>(m_pDef->m_nMapHeight) * Height(r);
    r.m_fMinX += fShiftX;
    r.m_fMaxX += fShiftX;
    r.m_fMinY += fShiftY;
    r.m_fMaxY += fShiftY;
    m_pDef->SetViewChecked(r);
}

void LumGrid::ZoomPixels(float fDx, float fDy)
{
    if (!m_pDef->HasMapSize())
        return;
    const float fW = static_cast<float>(m_pDef->m_nMapWidth);
    const float fH = static_cast<float>(m_pDef->m_nMapHeight);
    LumRect r = m_pDef->m_cView;
    // The amount added at either edge, as a share of the height before the change; positive zooms
    // out. With a map 100 pixels high and a view 20 units high, fDy 10 gives 2, and the height
    // becomes 24. A strong zoom in makes the edges meet or cross, and SetViewChecked then refuses
    // it, leaving the view alone.
    const float x = (fDy / fH - fDx / fW) * Height(r);
    r.m_fMaxY += x;
    r.m_fMinY -= x;
    // Divided by the map's aspect so that the width changes in proportion: on a 200 x 100 map, 2
    // units vertically go with 4 horizontally.
    const float xw = x / (fH / fW);
    r.m_fMaxX += xw;
    r.m_fMinX -= xw;
    m_pDef->SetViewChecked(r);
}

void LumGrid::ZoomToRect(const LumRect& rect)
{
    // A margin of about ten pixels at the rectangle's own scale: 20 units across 200 pixels gives
    // 1. With a map width of 0 it is not finite, and SetViewChecked refuses the grown rectangle.
    const float m = Width(rect) / static_cast<float>(m_pDef->m_nMapWidth) * 10.0f;
    m_pDef->ZoomToTarget({rect.m_fMinX - m, rect.m_fMinY - m, rect.m_fMaxX + m, rect.m_fMaxY + m}, false);
}

// Like ZoomToRect, but saves the present view on the zoom stack first and keeps the stack, and can
// demand a minimum height through fA / fB.
void LumGrid::ZoomToFit(const LumRect& rect, float fA, float fB)
{
    m_pDef->PushZoom();
    float g = 0.0f;
    // Half of what the rectangle's height lacks to reach map height x fA / fB. Map height 100, fA
    // 1, fB 2 and a height of 30 give 10 on either side. The max keeps a taller rectangle from
    // being cut, and a zero in either value turns this off.
    if (fA != 0.0f && fB != 0.0f)
        g = std::max(0.0f, (static_cast<float>(m_pDef->m_nMapHeight) * fA / fB - Height(rect)) * 0.5f);
    const float m = Width(rect) / static_cast<float>(m_pDef->m_nMapWidth) * 10.0f;
    m_pDef->ZoomToTarget(
        {rect.m_fMinX - m, rect.m_fMinY - (m + g), rect.m_fMaxX + m, rect.m_fMaxY + (m + g)}, true);
}

void LumGrid::BeginZoomBox(float fX, float fY, int32_t nMode)
{
    m_pDef->m_nOverlayMode = nMode;
    // Both corners start at the same point, so the box is empty until SetZoomBoxEnd moves the end.
    m_pDef->m_cZoom = {fX, fY, fX, fY};
    // Saved at the start of the drag; EndZoomBox pops it again if the box is too narrow, and a
    // completed zoom leaves it on the stack.
    if (nMode == kOverlayZoom)
        m_pDef->PushZoom();
}

// Finishes the drag and answers whether it ran backwards. Zoom mode changes the view, select mode
// hands the world rectangle to pOut, and pOut is left untouched in other cases.
bool LumGrid::EndZoomBox(LumRect* pOut)
{
    const LumRect& z = m_pDef->m_cZoom;  // start in min, end in max
    const LumRect box{std::min(z.m_fMinX, z.m_fMaxX), std::min(z.m_fMinY, z.m_fMaxY),
                      std::max(z.m_fMinX, z.m_fMaxX), std::max(z.m_fMinY, z.m_fMaxY)};
    // False when the end is right of the start and its y is not greater: from (10, 50) to (60, 20)
    // is forwards. A drag with no horizontal movement counts as backwards.
    const bool bBackwards = z.m_fMaxX <= z.m_fMinX || z.m_fMaxY > z.m_fMinY;
    const int32_t nMode = m_pDef->m_nOverlayMode;
    // Less than 10 pixels wide is taken as no zoom, whatever the height, and the view pushed by
    // BeginZoomBox is restored.
    if (nMode == kOverlayZoom && Width(box) < 10.0f)
    {
        m_pDef->m_nOverlayMode = kOverlayNone;
        m_pDef->PopZoom();
        return bBackwards;
    }
    // Must be computed before the view changes, because the pixels refer to the view the box was
    // drawn over.
    m_pDef->m_cTarget = m_pDef->PixelsToWorld(box);
    if (nMode == kOverlayZoom)
    {
        m_pDef->m_cTarget = m_pDef->FitRectToAspect(m_pDef->m_cTarget);
        m_pDef->m_cOriginal = m_pDef->m_cView;
        m_pDef->m_nOverlayMode = kOverlayNone;
        m_pDef->SetViewChecked(m_pDef->m_cTarget);
    }
    else if (nMode == kOverlaySelect)
    {
        // The selection is not fitted to the aspect, and the view stays where it is.
        m_pDef->m_nOverlayMode = kOverlayNone;
        if (pOut != nullptr)
            *pOut = m_pDef->m_cTarget;
    }
    return bBackwards;
}

// Refits the saved views along with the current one, so that stepping back after a resize still
// matches the map. A result that is not valid leaves its rectangle as it was; m_cTarget and
// m_cOriginal are not touched.
void LumGrid::FitViewsToAspect()
{
    for (std::unique_ptr<LumRect>& pRect : m_pDef->m_vZoomStack)
    {
        const LumRect fitted = m_pDef->FitRectToAspect(*pRect);
        if (LumGridDef::IsValid(fitted))
            *pRect = fitted;
    }
    const LumRect fitted = m_pDef->FitRectToAspect(m_pDef->m_cView);
    if (LumGridDef::IsValid(fitted))
        m_pDef->m_cView = fitted;
}

// Keeps the heights and derives the widths, so unlike FitViewsToAspect it can also narrow a view.
// On a 200 x 100 map a height of 10 gets a width of 20. False means the current view was not
// changed, though saved views may have been.
bool LumGrid::FitWidthToAspect()
{
    // Without a map width the views become square. A map height of 0 gives aspect 0, and the
    // infinite width that follows is refused by IsValid.
    const float fAspect = m_pDef->m_nMapWidth < 1
                              ? 1.0f
                              : static_cast<float>(m_pDef->m_nMapHeight) / static_cast<float>(m_pDef->m_nMapWidth);
    auto fit = [fAspect](const LumRect& r) {
        const float fCentre = (r.m_fMinX + r.m_fMaxX) * 0.5f;
        const float fHalf = Height(r) / fAspect * 0.5f;
        return LumRect{fCentre - fHalf, r.m_fMinY, fCentre + fHalf, r.m_fMaxY};
    };
    for (std::unique_ptr<LumRect>& pRect : m_pDef->m_vZoomStack)
    {
        const LumRect fitted = fit(*pRect);
        if (LumGridDef::IsValid(fitted))
            *pRect = fitted;
    }
    const LumRect fitted = fit(m_pDef->m_cView);
    if (!LumGridDef::IsValid(fitted))
        return false;
    m_pDef->m_cView = fitted;
    return true;
}

void LumGrid::GetGridPositions(std::vector<float>& vX, std::vector<float>& vY) const
{
    const LumRect& v = m_pDef->m_cView;
    // The axes are handled separately, so one with too many lines comes out empty while the other
    // can still be filled.
    AxisPositions(v.m_fMinX, v.m_fMaxX, m_pDef->m_fGridDensity, vX);
    AxisPositions(v.m_fMinY, v.m_fMaxY, m_pDef->m_fGridDensity, vY);
}

// The zoom stack, the overlay mode and the backwards stipple flag are not written.
void LumGrid::SaveXml(LumMasterXMLInterface& xml)
{
    const LumGridDef& d = *m_pDef;
    WriteRect(xml, "m_cView", d.m_cView);
    WriteRect(xml, "m_cTarget", d.m_cTarget);
    WriteRect(xml, "m_cOriginal", d.m_cOriginal);
    WriteRect(xml, "m_cZoom", d.m_cZoom);
    xml.WriteChildFloat("m_fDensity", d.m_fDensity);
    xml.WriteChildFloat("m_fUnits", d.m_fUnits);
    xml.WriteChildFloat("m_fGridDensity", d.m_fGridDensity);
    WriteVector(xml, "m_vecMouse", d.m_vecMouse);
    WriteVector(xml, "m_vecAnchor", d.m_vecAnchor);
    xml.WriteChildInt("m_nSpacing", d.m_nSpacing);
    xml.WriteChildInt("m_nMapWidth", d.m_nMapWidth);
    xml.WriteChildInt("m_nMapHeight", d.m_nMapHeight);
    xml.WriteChildInt("m_eGridType", d.m_eGridType);
    if (xml.AddChild("m_vecGridColor"))
    {
        xml.WriteChildFloat("x", d.m_vecGridColor.r);
        xml.WriteChildFloat("y", d.m_vecGridColor.g);
        xml.WriteChildFloat("z", d.m_vecGridColor.b);
        xml.GoToParent();
    }
    xml.WriteChildBool("m_bTransSnap", d.m_bTransSnap);
    xml.WriteChildBool("m_bRotSnap", d.m_bRotSnap);
    xml.WriteChildBool("m_bScaleSnap", d.m_bScaleSnap);
    xml.WriteChildFloat("m_fRotUnits", d.m_fRotUnits);
    xml.WriteChildFloat("m_fScaleUnits", d.m_fScaleUnits);
    xml.WriteChildFloat("m_fNearClip", d.m_fNearClip);
    xml.WriteChildFloat("m_fFarClip", d.m_fFarClip);
    xml.WriteChildFloat("m_fUnitsScale", d.m_fUnitsScale);
    xml.WriteChildFloat("m_fZoomThreshhold", d.m_fZoomThreshhold);
    xml.WriteChildBool("m_bEnableRendering", d.m_bEnableRendering);
}

// Replaces the saved fields, using the given defaults for missing elements; the zoom stack and
// overlay mode keep their values. The views are stored directly, without SetViewChecked, so an
// absent "m_cView" leaves an all-zero view.
void LumGrid::LoadXml(LumMasterXMLInterface& xml)
{
    LumGridDef& d = *m_pDef;
    d.m_cView = ReadRect(xml, "m_cView");
    d.m_cTarget = ReadRect(xml, "m_cTarget");
    d.m_cOriginal = ReadRect(xml, "m_cOriginal");
    d.m_cZoom = ReadRect(xml, "m_cZoom");
    d.m_fDensity = xml.ReadChildFloat("m_fDensity", 1.0f);
    d.m_fUnits = xml.ReadChildFloat("m_fUnits", 1.0f);
    // Taken from the XML rather than recomputed, so it holds until a setter next calls
    // RecomputeGridStep.
    d.m_fGridDensity = xml.ReadChildFloat("m_fGridDensity", 1.0f);
    d.m_vecMouse = ReadVector(xml, "m_vecMouse");
    d.m_vecAnchor = ReadVector(xml, "m_vecAnchor");
    d.m_nSpacing = xml.ReadChildInt("m_nSpacing", 1);
    d.m_nMapWidth = xml.ReadChildInt("m_nMapWidth", 0);
    d.m_nMapHeight = xml.ReadChildInt("m_nMapHeight", 0);
    d.m_eGridType = xml.ReadChildInt("m_eGridType", 0);
    if (xml.GoToChild("m_vecGridColor"))
    {
        d.m_vecGridColor.r = xml.ReadChildFloat("x", 0.0f);
        d.m_vecGridColor.g = xml.ReadChildFloat("y", 0.0f);
        d.m_vecGridColor.b = xml.ReadChildFloat("z", 0.0f);
        xml.GoToParent();
    }
    else
    {
        // Only red, green and blue are reset, matching the three components that are saved.
        d.m_vecGridColor.r = d.m_vecGridColor.g = d.m_vecGridColor.b = 0.0f;
    }
    d.m_bTransSnap = xml.ReadChildBool("m_bTransSnap", false);
    d.m_bRotSnap = xml.ReadChildBool("m_bRotSnap", false);
    d.m_bScaleSnap = xml.ReadChildBool("m_bScaleSnap", false);
    d.m_fRotUnits = xml.ReadChildFloat("m_fRotUnits", 15.0f);
    d.m_fScaleUnits = xml.ReadChildFloat("m_fScaleUnits", 0.5f);
    d.m_fNearClip = xml.ReadChildFloat("m_fNearClip", -100.0f);
    d.m_fFarClip = xml.ReadChildFloat("m_fFarClip", 100.0f);
    d.m_fUnitsScale = xml.ReadChildFloat("m_fUnitsScale", 1.0f);
    d.m_fZoomThreshhold = xml.ReadChildFloat("m_fZoomThreshhold", 1.0f);
    d.m_bEnableRendering = xml.ReadChildBool("m_bEnableRendering", true);
}
