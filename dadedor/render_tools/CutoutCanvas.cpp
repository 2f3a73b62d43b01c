/*
 * Keeps outline points, anchors, a mask bit grid and a colour grid, and turns mouse input into
 * edits of them. Positions are stored in image coordinates from 0 to 1, while hit radii and brush
 * sizes are in window pixels; m_view links the two. Zoom and pan requests only change members, and
 * UpdateView must run before the conversions follow them. Move also tracks what is under the
 * mouse, and Press uses that selection to choose between grabbing a point and adding one.
 */
#include "dadedor/render_tools/CutoutCanvas.h"

#include <algorithm>
#include <cmath>

#include "dadedor/render_tools/CutoutCard.h"

namespace
{
constexpr int kDefaultGridSide = 256;
constexpr float kPointRadius = 7.0f;
constexpr float kPivotRadius = 10.0f;

float Distance2(const LumVector3& a, const LumVector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Rounds down, so side * side does not exceed the count and cell indices stay inside the grid: 70
// cells give side 8 and indices up to 63.
int GridSide(size_t nCount) { return static_cast<int>(std::sqrt(static_cast<double>(nCount))); }
}  // namespace

CCutoutCanvas::CCutoutCanvas()
{
    // The order matters: ResetPoints replaces the list with just the pivot, so the outline has to
    // be appended afterwards, behind index 0. ResetAnchors comes last and leaves the canvas in
    // MODE_ADD_ANCHORS.
    ResetPoints();
    const LumVector3 outline[5] = {{0.5f, 0.25f, 0}, {0.1f, 0.1f, 0}, {0.9f, 0.1f, 0}, {0.9f, 0.9f, 0}, {0.1f, 0.9f, 0}};
    m_vPoints.insert(m_vPoints.end(), outline, outline + 5);
    ResetMask();
    ResetAnchors();
}

// ---- view ----

void CCutoutCanvas::SetViewSize(int nWidth, int nHeight)
{
    // At least one pixel, because the view formulas divide by the width and height.
    m_nWidth = std::max(1, nWidth);
    m_nHeight = std::max(1, nHeight);
}

void CCutoutCanvas::SetImageSize(float fWidth, float fHeight)
{
    m_fImageWidth = std::isfinite(fWidth) ? fWidth : 0.0f;
    m_fImageHeight = std::isfinite(fHeight) ? fHeight : 0.0f;
}

CCutoutCanvas::SView CCutoutCanvas::BuildView(float fZoom, float fPanX, float fPanY) const
{
    SView v;
    v.m_fWidth = static_cast<float>(m_nWidth);
    v.m_fHeight = static_cast<float>(m_nHeight);
    // E and D become the shares of the window's width and height that the image covers at zoom 1.
    // A 200 x 100 window and a 100 x 100 image give a = 10000 and b = 20000, so E = 0.5 and D = 1.
    const float a = v.m_fHeight * m_fImageWidth, b = v.m_fWidth * m_fImageHeight;
    const float m = std::max(a, b);
    if (!(m >= 0.001f))
        v.m_fE = v.m_fD = 1.0f;
    else
    {
        v.m_fE = a / m;
        v.m_fD = b / m;
    }
    v.m_fZoom = fZoom;
    v.m_fPanX = fPanX;
    v.m_fPanY = fPanY;
    return v;
}

// Centres the image with (1 - E) / 2 and adds the pan as a share of the window. With width 200, E
// = 0.5, zoom 1 and no pan, x = 0 lands at 50 and x = 1 at 150.
LumVector3 CCutoutCanvas::Forward(const SView& v, const LumVector3& p)
{
    return {v.m_fWidth * (v.m_fE * v.m_fZoom * p.x + v.m_fPanX + (1.0f - v.m_fE) / 2.0f),
            v.m_fHeight * (v.m_fD * v.m_fZoom * p.y + v.m_fPanY + (1.0f - v.m_fD) / 2.0f), v.m_fZoom * p.z};
}

// The algebraic inverse of Forward; a change to one formula has to be made in both.
LumVector3 CCutoutCanvas::Backward(const SView& v, const LumVector3& p)
{
    return {(p.x / v.m_fWidth - v.m_fPanX - (1.0f - v.m_fE) / 2.0f) / (v.m_fE * v.m_fZoom),
            (p.y / v.m_fHeight - v.m_fPanY - (1.0f - v.m_fD) / 2.0f) / (v.m_fD * v.m_fZoom), p.z / v.m_fZoom};
}

void CCutoutCanvas::UpdateView()
{
    const float W = static_cast<float>(m_nWidth), H = static_cast<float>(m_nHeight);
    // Zooms about the window centre: takes the image point shown there, changes the zoom, finds
    // where that point would land and shifts the pan back by the difference. With E = 1, width 200
    // and zoom going from 1 to 2, the point 0.5 would land at 200, so the pan drops by 0.5.
    if (m_fPendingZoom != 0.0f)
    {
        // m_view must still be the one from the previous UpdateView here, since it tells which
        // point was in the centre.
        const LumVector3 c = Backward(m_view, {W / 2.0f, H / 2.0f, 0.0f});
        m_fZoom += m_fPendingZoom;
        if (!(m_fZoom >= 1.0f))
            m_fZoom = 1.0f;
        m_fPendingZoom = 0.0f;
        const LumVector3 wc = Forward(BuildView(m_fZoom, m_fPanX, m_fPanY), c);
        m_fPanX -= (wc.x - W / 2.0f) / W;
        m_fPanY -= (wc.y - H / 2.0f) / H;
    }
    const SView v = BuildView(m_fZoom, m_fPanX, m_fPanY);
    auto clampPan = [this](float& fPan, float fE) {
        // Grows from 0 at zoom 1 to 1 at zoom 1 / E, where the image spans the window on this
        // axis. With E = 0.5, zoom 1 holds the pan at 0 and so keeps the image centred; zoom 1.5
        // gives t = 0.5.
        float t = fE >= 1.0f ? 1.0f : (m_fZoom - 1.0f) / (1.0f / fE - 1.0f);
        t = std::min(1.0f, std::max(0.0f, t));
        // At t = 1 the two limits keep at least the share E of the window covered: with E = 0.5
        // and zoom 2 the pan may run from -0.75 to 0.25.
        if (fPan > t * (1.0f - fE) / 2.0f)
            fPan = t * (1.0f - fE) / 2.0f;
        if (fPan < t * ((1.0f - m_fZoom) * fE - (1.0f - fE) / 2.0f))
            fPan = t * ((1.0f - m_fZoom) * fE - (1.0f - fE) / 2.0f);
        // NaN fails both comparisons above and would otherwise stay in the pan.
        if (!std::isfinite(fPan))
            fPan = 0.0f;
    };
    clampPan(m_fPanX, v.m_fE);
    clampPan(m_fPanY, v.m_fD);
    m_view = BuildView(m_fZoom, m_fPanX, m_fPanY);
}

// m_view keeps the old zoom and pan until UpdateView is called.
void CCutoutCanvas::ResetView()
{
    m_fZoom = 1.0f;
    m_fPendingZoom = 0.0f;
    m_fPanX = m_fPanY = 0.0f;
}

LumVector3 CCutoutCanvas::ImageToWindow(const LumVector3& p) const { return Forward(m_view, p); }
LumVector3 CCutoutCanvas::WindowToImage(const LumVector3& p) const { return Backward(m_view, p); }

LumVector3 CCutoutCanvas::ImagePosition(float fX, float fY) const
{
    LumVector3 p = WindowToImage({fX, fY, 0.0f});
    p.x = std::min(1.0f, std::max(0.0f, p.x));
    p.y = std::min(1.0f, std::max(0.0f, p.y));
    return p;
}

// ---- edits ----

void CCutoutCanvas::EndDrag()
{
    m_bDrag = m_bAnchorDrag = false;
    // The selection is dropped with the drag, because an index could point past the end once a
    // list is replaced.
    m_nSelectedPoint = m_nSelectedAnchorPoint = -1;
}

void CCutoutCanvas::SetMode(int nMode)
{
    EndDrag();
    m_nMode = std::max(0, std::min(6, nMode));
}

bool CCutoutCanvas::ResetPoints()
{
    m_nMode = MODE_ADD_POINTS;
    EndDrag();
    // Index 0 is the pivot, which Press reads without a check when it adds an anchor; ordinary
    // points start at 1.
    m_vPoints.assign(1, LumVector3{0.5f, 0.25f, 0.0f});
    m_vAnchorPoints.clear();
    m_vAnchorIds.clear();
    m_vAnchorSides.clear();
    return true;
}

bool CCutoutCanvas::ResetAnchors()
{
    m_nMode = MODE_ADD_ANCHORS;
    EndDrag();
    m_vAnchorPoints.clear();
    m_vAnchorIds.clear();
    m_vAnchorSides.clear();
    return true;
}

bool CCutoutCanvas::ResetMask()
{
    // A set bit means not masked: painting in MODE_ADD_MASK clears bits and in MODE_REMOVE_MASK
    // sets them. The grid keeps its size.
    std::fill(m_vMaskWords.begin(), m_vMaskWords.end(), 0xFFFFFFFFu);
    m_bMaskChanged = true;
    return true;
}

bool CCutoutCanvas::ResetColor()
{
    std::fill(m_vColors.begin(), m_vColors.end(), m_uiPaintColor);
    m_bColorChanged = true;
    return true;
}

void CCutoutCanvas::GetPoints(std::vector<LumVector3>& points) const
{
    points.assign(m_vPoints.begin() + (m_vPoints.empty() ? 0 : 1), m_vPoints.end());
}

bool CCutoutCanvas::SetPoints(const std::vector<LumVector3>& points)
{
    EndDrag();
    // Keeps the pivot, which GetPoints leaves out of its result, so four new points make a list of
    // five.
    m_vPoints.resize(1);
    for (const LumVector3& p : points)
        m_vPoints.push_back(ClampToImage(p));
    return true;
}

void CCutoutCanvas::GetAnchors(std::vector<LumVector3>& points, std::vector<int>& ids, std::vector<int>& sides) const
{
    points = m_vAnchorPoints;
    ids = m_vAnchorIds;
    sides = m_vAnchorSides;
}

bool CCutoutCanvas::SetAnchors(const std::vector<LumVector3>& points, const std::vector<int>& ids,
                               const std::vector<int>& sides)
{
    EndDrag();
    // Anchor i owns points 2i and 2i + 1 and entry i of the ids and sides. Taking the smallest
    // count keeps the lists matched: 5 points, 3 ids and 2 sides give 2 anchors with 4 points.
    const size_t n = std::min({points.size() / 2, ids.size(), sides.size()});
    m_vAnchorPoints.clear();
    for (size_t i = 0; i < 2 * n; ++i)
        m_vAnchorPoints.push_back(ClampToImage(points[i]));
    m_vAnchorIds.assign(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(n));
    m_vAnchorSides.assign(sides.begin(), sides.begin() + static_cast<std::ptrdiff_t>(n));
    return true;
}

void CCutoutCanvas::GetMask(std::vector<uint32_t>& words, int& nBits) const
{
    words = m_vMaskWords;
    nBits = m_nMaskBits;
}

bool CCutoutCanvas::SetMask(const std::vector<uint32_t>& words, int nBits)
{
    // The bits must form a square grid and fit into the words: 4096 bits need 128 words. Otherwise
    // the mask becomes 256 x 256 with all bits set, which takes 2048 words.
    if (nBits > 0 && IsSquareCount(static_cast<size_t>(nBits)) && static_cast<size_t>(nBits) <= words.size() * 32)
    {
        m_vMaskWords = words;
        m_nMaskBits = nBits;
    }
    else
    {
        m_nMaskBits = kDefaultGridSide * kDefaultGridSide;
        m_vMaskWords.assign(static_cast<size_t>(m_nMaskBits) / 32, 0xFFFFFFFFu);
    }
    m_bMaskChanged = true;
    return true;
}

bool CCutoutCanvas::SetColors(const std::vector<uint32_t>& colors)
{
    if (IsSquareCount(colors.size()))
        m_vColors = colors;
    else
        m_vColors.assign(static_cast<size_t>(kDefaultGridSide) * kDefaultGridSide, 0xFFFFFFFFu);
    m_bColorChanged = true;
    return true;
}

void CCutoutCanvas::SetOutlineMesh(const std::vector<LumVector3>& points, const std::vector<int>& indices)
{
    m_vOutlinePoints = points;
    m_vOutlineIndices = indices;
}

void CCutoutCanvas::SetTessellatedMesh(const std::vector<LumVector3>& points, const std::vector<int>& indices)
{
    m_vTessellatedPoints = points;
    m_vTessellatedIndices = indices;
}

bool CCutoutCanvas::MaskBit(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_nMaskBits || static_cast<size_t>(nIndex >> 5) >= m_vMaskWords.size())
        return false;
    // Bit 37 is found in word 1 at position 5, counted from the lowest bit.
    return ((m_vMaskWords[nIndex >> 5] >> (nIndex & 31)) & 1u) != 0;
}

// ---- hits and brushes ----

int CCutoutCanvas::HitPoint(float fX, float fY, float fPivotRadius, float fRadius, int nFirst, float* pfDistance2) const
{
    // Returns the first hit in list order, not the nearest. pfDistance2 works both ways: on entry
    // it is an extra limit a hit has to beat, on success it receives the squared distance.
    const LumVector3 mouse{fX, fY, 0.0f};
    for (int i = nFirst; i < static_cast<int>(m_vPoints.size()); ++i)
    {
        const float r = i == 0 ? fPivotRadius : fRadius;
        const float d2 = Distance2(ImageToWindow(m_vPoints[i]), mouse);
        if (d2 < r * r && (pfDistance2 == nullptr || d2 < *pfDistance2))
        {
            if (pfDistance2 != nullptr)
                *pfDistance2 = d2;
            return i;
        }
    }
    return -1;
}

int CCutoutCanvas::HitAnchorPoint(float fX, float fY, float fRadius, float* pfDistance2) const
{
    // Here pfDistance2 is output only and stays untouched without a hit. An even result is an
    // anchor, an odd one its handle.
    const LumVector3 mouse{fX, fY, 0.0f};
    for (int i = 0; i < static_cast<int>(m_vAnchorPoints.size()); ++i)
    {
        const float d2 = Distance2(ImageToWindow(m_vAnchorPoints[i]), mouse);
        if (d2 < fRadius * fRadius)
        {
            if (pfDistance2 != nullptr)
                *pfDistance2 = d2;
            return i;
        }
    }
    return -1;
}

template <typename FSet>
bool CCutoutCanvas::Brush(const LumVector3& a, const LumVector3& b, float fRadius, int nSide, FSet set)
{
    if (nSide <= 0 || !(fRadius > 0.0f))
        return false;
    // Dabs are set about half a radius apart so that the stroke has no gaps: 100 pixels sideways
    // with radius 10 make 20 steps of 5 pixels. A press has equal ends and would give 0 steps, so
    // the minimum of 1 prevents a division by zero below.
    int nSteps = static_cast<int>(2.0f * std::fabs(a.x - b.x) / fRadius + 2.0f * std::fabs(a.y - b.y) / fRadius);
    if (nSteps < 2)
        nSteps = 1;
    const float fSide = static_cast<float>(nSide);
    bool bAny = false;
    for (int j = 0; j <= nSteps; ++j)
    {
        const float t = static_cast<float>(j) / static_cast<float>(nSteps);
        const LumVector3 c{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0.0f};
        // Only the cells inside the square around the dab.
        const LumVector3 lo = WindowToImage({c.x - fRadius, c.y - fRadius, 0.0f});
        const LumVector3 hi = WindowToImage({c.x + fRadius, c.y + fRadius, 0.0f});
        // Widened by a cell for rounding and cut to the grid: with side 256, a span from 0.25 to
        // 0.30 covers cells 63 to 78.
        const int i0 = std::max(0, static_cast<int>(std::floor(std::min(lo.x, hi.x) * fSide)) - 1);
        const int i1 = std::min(nSide - 1, static_cast<int>(std::ceil(std::max(lo.x, hi.x) * fSide)) + 1);
        const int k0 = std::max(0, static_cast<int>(std::floor(std::min(lo.y, hi.y) * fSide)) - 1);
        const int k1 = std::min(nSide - 1, static_cast<int>(std::ceil(std::max(lo.y, hi.y) * fSide)) + 1);
        for (int k = k0; k <= k1; ++k)
            for (int i = i0; i <= i1; ++i)
            {
                // Measured in window pixels, so the brush stays round and keeps its size at any
                // zoom or aspect ratio. A cell counts by its corner at i / side, not its centre.
                const LumVector3 w = ImageToWindow({static_cast<float>(i) / fSide, static_cast<float>(k) / fSide, 0.0f});
                if (Distance2(w, c) < fRadius * fRadius)
                {
                    set(k * nSide + i);
                    bAny = true;
                }
            }
    }
    return bAny;
}

bool CCutoutCanvas::PaintMask(const LumVector3& a, const LumVector3& b, float fRadius, bool bSet)
{
    // Limited by the words present as well as the bit count, so that no cell index reaches past
    // the words.
    const int nBits = std::min<int>(m_nMaskBits, static_cast<int>(m_vMaskWords.size() * 32));
    const bool bAny = Brush(a, b, fRadius, GridSide(static_cast<size_t>(std::max(0, nBits))), [&](int n) {
        if (bSet)
            m_vMaskWords[n >> 5] |= 1u << (n & 31);
        else
            m_vMaskWords[n >> 5] &= ~(1u << (n & 31));
    });
    m_bMaskChanged = true;
    (void)bAny;
    return true;
}

bool CCutoutCanvas::PaintColor(const LumVector3& a, const LumVector3& b, float fRadius, uint32_t uiColor)
{
    Brush(a, b, fRadius, GridSide(m_vColors.size()), [&](int n) { m_vColors[n] = uiColor; });
    m_bColorChanged = true;
    return true;
}

// ---- mouse ----

CCutoutCanvas::SPressResult CCutoutCanvas::Press(int nButton, int nButtons, float fX, float fY)
{
    SPressResult result;
    const LumVector3 p = ImagePosition(fX, fY);
    m_lastMouse = {fX, fY, 0.0f};
    const int nAnchorPoints = static_cast<int>(m_vAnchorPoints.size());
    if (nButton == BUTTON_RIGHT)
    {
        // Relies on the selection left by the last Move, so the menu belongs to the anchor or
        // handle under the mouse.
        result.m_bAnchorMenu = m_nMode == MODE_ADD_ANCHORS && m_nSelectedAnchorPoint >= 0 &&
                               m_nSelectedAnchorPoint < nAnchorPoints;
        return result;
    }
    // Left together with middle is the zoom gesture in Move, so it must not edit anything here.
    if (nButton != BUTTON_LEFT || (nButtons & BUTTON_MIDDLE) != 0)
        return result;
    if (m_nMode == MODE_ADD_POINTS || m_nMode == MODE_ADD_ANCHORS)
    {
        // The other kind of handle can be grabbed for this drag.
        float fAnchorDistance2 = 0.0f;
        const int nAnchor = HitAnchorPoint(fX, fY, kPointRadius, &fAnchorDistance2);
        // The anchor's distance becomes the limit a point has to beat: with the anchor 4 pixels
        // away, a point at 3 is taken and one at 5 is not. The search starts at index 1, which
        // excludes the pivot.
        float fPointDistance2 = nAnchor >= 0 ? fAnchorDistance2 : kPointRadius * kPointRadius;
        const int nPoint = HitPoint(fX, fY, kPointRadius, kPointRadius, 1, &fPointDistance2);
        if (nPoint >= 0 && m_nMode == MODE_ADD_ANCHORS)
        {
            m_nMode = MODE_ADD_POINTS;
            m_nSelectedPoint = nPoint;
            m_bTemporarySwitch = true;
            m_nSavedMode = MODE_ADD_ANCHORS;
        }
        else if (nPoint < 0 && nAnchor >= 0 && m_nMode == MODE_ADD_POINTS)
        {
            m_nMode = MODE_ADD_ANCHORS;
            m_nSelectedAnchorPoint = nAnchor;
            m_bTemporarySwitch = true;
            m_nSavedMode = MODE_ADD_POINTS;
        }
    }
    switch (m_nMode)
    {
    case MODE_ADD_POINTS:
        // A valid index, from the last Move or the switch above, means an existing point gets
        // dragged. Otherwise a point is added and selected, so the same drag can go on moving it.
        if (m_nSelectedPoint < 0 || m_nSelectedPoint >= static_cast<int>(m_vPoints.size()))
        {
            m_vPoints.push_back(p);
            m_nSelectedPoint = static_cast<int>(m_vPoints.size()) - 1;
            result.m_bSignal = true;
        }
        m_bDrag = true;
        break;
    // The press itself erases nothing; Move does that while the button is held.
    case MODE_REMOVE_POINTS: m_bDrag = true; break;
    case MODE_ADD_MASK:
        result.m_bSignal = PaintMask(m_lastMouse, m_lastMouse, 10.0f, false);
        m_bDrag = true;
        break;
    case MODE_REMOVE_MASK:
        result.m_bSignal = PaintMask(m_lastMouse, m_lastMouse, 20.0f, true);
        m_bDrag = true;
        break;
    case MODE_ADD_ANCHORS:
        if (m_nSelectedAnchorPoint < 0 || m_nSelectedAnchorPoint >= nAnchorPoints)
        {
            const LumVector3& pivot = m_vPoints[0];
            LumVector3 handle = p;
            const float l = std::sqrt(Distance2(p, pivot));
            // Puts the handle 0.05 beyond the new point, away from the pivot: with the pivot at
            // (0.5, 0.25) and the point at (0.5, 0.65) it lands at (0.5, 0.70). A point exactly on
            // the pivot gives no direction, so the handle stays on it.
            if (l > 0.0f)
                handle = ClampToImage(p + (p - pivot) * (0.05f / l));
            m_vAnchorPoints.push_back(p);
            m_vAnchorPoints.push_back(handle);
            m_vAnchorIds.push_back(1);
            m_vAnchorSides.push_back(0);
            m_nSelectedAnchorPoint = static_cast<int>(m_vAnchorPoints.size()) - 2;
            result.m_bSignal = true;
        }
        m_bAnchorDrag = true;
        break;
    case MODE_REMOVE_ANCHORS: m_bAnchorDrag = true; break;
    case MODE_COLOR:
        result.m_bSignal = PaintColor(m_lastMouse, m_lastMouse, 20.0f, m_uiPaintColor);
        m_bDrag = true;
        break;
    default: break;
    }
    return result;
}

bool CCutoutCanvas::Move(int nButtons, float fX, float fY, bool bReversePanning, bool bReverseZooming)
{
    m_eCursor = CURSOR_ARROW;
    const float dx = fX - m_lastMouse.x, dy = fY - m_lastMouse.y;
    const LumVector3 here{fX, fY, 0.0f};
    bool bSignal = false;
    if ((nButtons & BUTTON_MIDDLE) != 0 && (nButtons & BUTTON_LEFT) != 0)
    {
        m_eCursor = CURSOR_SIZE_VERTICAL;
        // Collected until UpdateView applies it. Moving 50 pixels down gives -0.5, or +0.5 with
        // reversed zooming.
        m_fPendingZoom += (bReverseZooming ? 0.01f : -0.01f) * dy;
    }
    else if ((nButtons & BUTTON_MIDDLE) != 0)
    {
        m_eCursor = CURSOR_SIZE_ALL;
        const float s = bReversePanning ? -1.0f : 1.0f;
        // The pan is a share of the window, so the picture follows the mouse pixel for pixel until
        // UpdateView applies the limits.
        m_fPanX += s * dx / static_cast<float>(m_nWidth);
        m_fPanY += s * dy / static_cast<float>(m_nHeight);
    }
    else
    {
        const LumVector3 p = ImagePosition(fX, fY);
        const int nPoints = static_cast<int>(m_vPoints.size());
        const int nAnchorPoints = static_cast<int>(m_vAnchorPoints.size());
        if (m_bDrag && (m_nMode == MODE_ADD_POINTS || m_nMode == MODE_ADD_MASK || m_nMode == MODE_REMOVE_MASK ||
                        m_nMode == MODE_COLOR))
        {
            // Paints from the previous position to this one, which closes the gap between two
            // mouse events.
            if (m_nMode == MODE_ADD_MASK)
                PaintMask(m_lastMouse, here, 10.0f, false);
            else if (m_nMode == MODE_REMOVE_MASK)
                PaintMask(m_lastMouse, here, 20.0f, true);
            else if (m_nMode == MODE_COLOR)
                PaintColor(m_lastMouse, here, 20.0f, m_uiPaintColor);
            else if (m_nSelectedPoint >= 0 && m_nSelectedPoint < nPoints)
                m_vPoints[m_nSelectedPoint] = p;
            bSignal = true;
        }
        else if (m_bAnchorDrag && m_nMode == MODE_ADD_ANCHORS)
        {
            const int n = m_nSelectedAnchorPoint;
            if (n >= 0 && n < nAnchorPoints)
            {
                // A handle has an odd index and moves alone. An anchor takes its handle along by
                // the same offset, which must be computed before the anchor is overwritten.
                if (n % 2 == 1)
                    m_vAnchorPoints[n] = p;
                else
                {
                    const LumVector3 offset = p - m_vAnchorPoints[n];
                    m_vAnchorPoints[n] = p;
                    if (n + 1 < nAnchorPoints)
                        m_vAnchorPoints[n + 1] = ClampToImage(m_vAnchorPoints[n + 1] + offset);
                }
            }
            bSignal = true;
        }
        else
        {
            if (m_nMode == MODE_ADD_POINTS || m_nMode == MODE_REMOVE_POINTS)
            {
                // The selection follows the mouse here, with a longer reach in the remove modes:
                // 27 pixels for points and 30 for the pivot.
                const float fExtra = m_nMode == MODE_REMOVE_POINTS ? 20.0f : 0.0f;
                m_nSelectedPoint = HitPoint(fX, fY, kPivotRadius + fExtra, kPointRadius + fExtra, 0, nullptr);
            }
            else if (m_nMode == MODE_ADD_ANCHORS || m_nMode == MODE_REMOVE_ANCHORS)
                m_nSelectedAnchorPoint =
                    HitAnchorPoint(fX, fY, kPointRadius + (m_nMode == MODE_REMOVE_ANCHORS ? 20.0f : 0.0f), nullptr);
            // Index 0 is excluded, so the pivot cannot be erased.
            if (m_nMode == MODE_REMOVE_POINTS && m_bDrag && m_nSelectedPoint > 0 &&
                m_nSelectedPoint < static_cast<int>(m_vPoints.size()))
            {
                m_vPoints.erase(m_vPoints.begin() + m_nSelectedPoint);
                // Later points have moved down by one, so the old index would now name a different
                // point.
                m_nSelectedPoint = -1;
                bSignal = true;
            }
            if (m_nMode == MODE_REMOVE_ANCHORS && m_bAnchorDrag && m_nSelectedAnchorPoint >= 0 &&
                m_nSelectedAnchorPoint % 2 == 0 && m_nSelectedAnchorPoint + 1 < static_cast<int>(m_vAnchorPoints.size()))
            {
                // Point index 4 belongs to anchor 2: points 4 and 5 go together with entry 2 of
                // the ids and sides, which keeps the lists matched.
                const size_t a = static_cast<size_t>(m_nSelectedAnchorPoint / 2);
                m_vAnchorPoints.erase(m_vAnchorPoints.begin() + static_cast<std::ptrdiff_t>(2 * a),
                                      m_vAnchorPoints.begin() + static_cast<std::ptrdiff_t>(2 * a + 2));
                if (a < m_vAnchorIds.size())
                    m_vAnchorIds.erase(m_vAnchorIds.begin() + static_cast<std::ptrdiff_t>(a));
                if (a < m_vAnchorSides.size())
                    m_vAnchorSides.erase(m_vAnchorSides.begin() + static_cast<std::ptrdiff_t>(a));
                m_nSelectedAnchorPoint = -1;
                bSignal = true;
            }
        }
    }
    m_lastMouse = here;
    return bSignal;
}

void CCutoutCanvas::Release()
{
    m_bDrag = m_bAnchorDrag = false;
    // Ends the switch Press made for one drag. Clearing the flag keeps a later Release from
    // overriding a mode chosen since.
    if (m_bTemporarySwitch)
    {
        m_nMode = m_nSavedMode;
        m_bTemporarySwitch = false;
    }
}

// A delta of 120 lowers the pending zoom by 0.12; several events add up until UpdateView.
void CCutoutCanvas::Wheel(int nDelta) { m_fPendingZoom -= 0.001f * static_cast<float>(nDelta); }

bool CCutoutCanvas::SetAnchorId(int nAnchor, int nId)
{
    // nAnchor counts anchors, so it is half the index of the anchor's point.
    if (nAnchor < 0 || static_cast<size_t>(nAnchor) >= m_vAnchorIds.size())
        return false;
    m_vAnchorIds[nAnchor] = std::max(1, std::min(5, nId));
    return true;
}

bool CCutoutCanvas::SetAnchorSide(int nAnchor, int nSide)
{
    if (nAnchor < 0 || static_cast<size_t>(nAnchor) >= m_vAnchorSides.size())
        return false;
    // An unknown anchor is refused, but a side out of range is clamped: 5 is stored as 2.
    m_vAnchorSides[nAnchor] = std::max(0, std::min(2, nSide));
    return true;
}
