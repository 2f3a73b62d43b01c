// The drawing of the curve editor: fixed-function GL in curve units, every size times the
// display scale, colours from the widget's palette.
#include <GL/glew.h>

#include "dadedor/property_ui/BezierSplineEditor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QtGui/QColor>
#include <QtGui/QPalette>

#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/gl/LumTextureText.h"

namespace {

// An RGBA colour in floats from 0 to 1, opaque unless given an alpha. Apply sets GL's current
// colour, which holds for every later vertex until the next colour call, so a helper applies its
// colour before it draws.
struct SColor
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
    void Apply() const { glColor4f(r, g, b, a); }
};

SColor FromQt(const QColor& c)
{
    return {static_cast<float>(c.redF()), static_cast<float>(c.greenF()), static_cast<float>(c.blueF()),
            static_cast<float>(c.alphaF())};
}

const SColor kVarianceBand{0.7f, 1.0f, 0.8f, 0.15f};
const SColor kGhost{0.3f, 0.3f, 0.3f, 0.15f};
const SColor kScaleLine{0.6f, 0.6f, 0.0f, 1.0f};
const SColor kHalo{1.0f, 1.0f, 0.0f, 1.0f};
const SColor kOutline{0.0f, 0.0f, 0.0f, 0.5f};
const SColor kPoint{0.0f, 0.85f, 0.0f, 1.0f};
const SColor kPointHovered{0.0f, 1.0f, 0.0f, 1.0f};
const SColor kHandle{0.6f, 0.6f, 1.0f, 1.0f};
const SColor kHandleHovered{0.5f, 0.7f, 1.0f, 1.0f};
const SColor kBandBar{0.35f, 0.35f, 0.35f, 1.0f};
const SColor kLabelActive{1.0f, 1.0f, 1.0f, 1.0f};
const SColor kLabelInactive{0.7f, 0.7f, 0.7f, 1.0f};

float Clamp01(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}

// The curve's values at x = i / W, i = 0..W, from its sample table.
std::vector<float> Samples(const LumBezierSpline& curve, int nWidth, bool bClamp)
{
    // There is one value more than pixels, so both ends of the curve are included: a width of 400
    // gives 401 values, and index 100 is x = 0.25. The width must be at least 1, because it is the
    // divisor; paintGL returns early for smaller sizes.
    std::vector<float> v(static_cast<size_t>(nWidth) + 1);
    for (int i = 0; i <= nWidth; ++i)
    {
        const float f = curve.SampleValue(static_cast<float>(i) / static_cast<float>(nWidth));
        v[static_cast<size_t>(i)] = bClamp ? Clamp01(f) : f;
    }
    return v;
}

// The width is recovered as the count less one, so the table must come from Samples and hold at
// least two values. The shifts are in curve units, not pixels.
void Strip(const std::vector<float>& v, float fShiftX, float fShiftY)
{
    const float fW = static_cast<float>(v.size() - 1);
    glBegin(GL_LINE_STRIP);
    for (size_t i = 0; i < v.size(); ++i)
        glVertex2f(static_cast<float>(i) / fW + fShiftX, v[i] + fShiftY);
    glEnd();
}

// The result of the load is not looked at here. BeginBandLabels asks whether a font was built, and
// without one the bars are drawn unlabelled.
void LoadFont()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    LumTextureText::InitFontFromFile((pApp != nullptr ? pApp->GetApplicationFolder() : std::string()) +
                                     "/../app_data/verdana_large.fnt");
}

// The fixed-function state of the plot: smooth blended lines, no depth, culling, lighting or
// textures, no shader program.
void SetPlotState(float s)
{
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // A program left bound would replace the fixed-function colours and matrices used here. The
    // entry point is loaded through GLEW and is null until that has happened, hence both tests
    // before the call.
    if (CDisplaySystemWidget::IsGlewReady() && glUseProgram != nullptr)
        glUseProgram(0);
    glLineWidth(s);
}

// The sunken edge along the left and top of the plot.
void DrawInsetShadow(const SColor& shadow, float s, float m, float fXMin, float fXMax, float fYMin, float fYMax)
{
    shadow.Apply();
    glLineWidth(5.0f * s);
    glBegin(GL_LINE_STRIP);
    glVertex2f(fXMin, fYMin);
    glVertex2f(fXMin, fYMax - m);
    glVertex2f(fXMax, fYMax - m);
    glEnd();
    glLineWidth(s);
}

// The unit square of the plot and grid lines halved until they are at most 100 pixels apart.
void DrawPlotAndGrid(int W, int H, float fXMin, float fXMax, float fYMin, float fYMax, const SColor& plot,
                     const SColor& grid)
{
    plot.Apply();
    glBegin(GL_QUADS);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(1.0f, 0.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(0.0f, 1.0f);
    glEnd();
    // Smoothing stays off after this function, so the scale line is drawn unsmoothed too; paintGL
    // turns it on again before the ghost and the curve.
    glDisable(GL_LINE_SMOOTH);
    grid.Apply();
    glBegin(GL_LINES);
    // Each halving doubles the number of lines. With 800 pixels over a range of 1 the spacing goes
    // 800, 400, 200, 100 and stops there, since 100 is not above the limit, leaving g = 0.125. The
    // range must be positive or the loop has no meaningful end.
    float g = 1.0f;
    while (static_cast<float>(W) * g / (fXMax - fXMin) > 100.0f)
        g *= 0.5f;
    // Starting at a multiple of g keeps the lines fixed to the curve's units rather than to the
    // edge of the view: with fXMin = -0.2 and g = 0.125, -1.6 rounds up to -1 and the first line
    // is at -0.125.
    for (float x = std::ceil(fXMin / g) * g; x < fXMax; x += g)
    {
        glVertex2f(x, fYMin);
        glVertex2f(x, fYMax);
    }
    g = 1.0f;
    while (static_cast<float>(H) * g / (fYMax - fYMin) > 100.0f)
        g *= 0.5f;
    for (float y = std::ceil(fYMin / g) * g; y < fYMax; y += g)
    {
        glVertex2f(fXMin, y);
        glVertex2f(fXMax, y);
    }
    glEnd();
}

// The band of the curve plus and minus the variance v.
void DrawVarianceBand(const std::vector<float>& vCurve, int W, float v, bool bClamp)
{
    kVarianceBand.Apply();
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i <= W; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(W);
        const float c = vCurve[static_cast<size_t>(i)];
        glVertex2f(x, bClamp ? Clamp01(c - v) : c - v);
        glVertex2f(x, bClamp ? Clamp01(c + v) : c + v);
    }
    glEnd();
}

// The shadows of the shown curve, handle lines, handles and points, offset by m.
void DrawEditShadows(const std::vector<SEditPoint>& vPoints, const std::vector<float>& vShown, float m, float s,
                     const SColor& shadow)
{
    shadow.Apply();
    glLineWidth(3.0f * s);
    Strip(vShown, m, -m);
    glBegin(GL_LINES);
    for (const SEditPoint& point : vPoints)
        if (point.hasHandles)
        {
            glVertex2f(point.in.x + m, point.in.y - m);
            glVertex2f(point.out.x + m, point.out.y - m);
        }
    glEnd();
    glPointSize(10.0f * s);
    glBegin(GL_POINTS);
    for (const SEditPoint& point : vPoints)
        for (const SEditHandle* pHandle : {&point.in, &point.out})
            if (pHandle->visible)
                glVertex2f(pHandle->x + m, pHandle->y - m);
    glEnd();
    glPointSize(13.0f * s);
    glBegin(GL_POINTS);
    for (const SEditPoint& point : vPoints)
        glVertex2f(point.point.x + m, point.point.y - m);
    glEnd();
}

// The curve's colour by its kind.
SColor CurveColour(const CSplineProperty& property, bool bProfileCurve, bool bDashedCurve)
{
    SColor colour{0.616f, 0.753f, 0.447f, 1.0f};
    if (bProfileCurve)
    {
        if (property.m_bDistributionCurve)
            colour = {0.9f, 0.7f, 0.0f, 1.0f};
        else if (property.m_bLodCurve)
            colour = {0.8f, 0.4f, 0.3f, 1.0f};
        else if (property.m_bForceCurve)
            colour = {0.270588f, 0.415686f, 0.94902f, 1.0f};
        else if (property.m_bWindCurve)
            colour = {1.0f, 1.0f, 1.0f, 1.0f};
        else if (!bDashedCurve)
            colour = {0.49f, 0.588f, 0.647f, 1.0f};
    }
    else if (property.m_bGeneratorCurve)
        colour = {0.705882f, 0.0f, 0.705882f, 1.0f};
    return colour;
}

// Handle lines, then handles and points: a halo for the selected, an outline, the fill.
void DrawHandlesAndPoints(const std::vector<SEditPoint>& vPoints, float s, const SColor& handleLine)
{
    handleLine.Apply();
    glBegin(GL_LINES);
    for (const SEditPoint& point : vPoints)
        if (point.hasHandles)
        {
            glVertex2f(point.in.x, point.in.y);
            glVertex2f(point.out.x, point.out.y);
        }
    glEnd();
    // One pass draws one size, because GL does not allow the point size to change between glBegin
    // and glEnd, while the colour may. A null colour means that each handle picks its fill by its
    // hovered state.
    auto handles = [&](float fSize, bool bSelectedOnly, const SColor* pColour) {
        glPointSize(fSize * s);
        glBegin(GL_POINTS);
        for (const SEditPoint& point : vPoints)
            for (const SEditHandle* pHandle : {&point.in, &point.out})
            {
                if (!pHandle->visible || (bSelectedOnly && !pHandle->selected))
                    continue;
                (pColour != nullptr ? *pColour : (pHandle->hovered ? kHandleHovered : kHandle)).Apply();
                glVertex2f(pHandle->x, pHandle->y);
            }
        glEnd();
    };
    // The passes go from large to small, each covering the middle of the one before. Sizes 11, 8
    // and 6 leave a halo rim of 1.5 and an outline rim of 1; in another order the larger discs
    // would hide the fill.
    handles(11.0f, true, &kHalo);
    handles(8.0f, false, &kOutline);
    handles(6.0f, false, nullptr);
    auto points = [&](float fSize, bool bSelectedOnly, const SColor* pColour) {
        glPointSize(fSize * s);
        glBegin(GL_POINTS);
        for (const SEditPoint& point : vPoints)
        {
            if (bSelectedOnly && !point.point.selected)
                continue;
            (pColour != nullptr ? *pColour : (point.point.hovered ? kPointHovered : kPoint)).Apply();
            glVertex2f(point.point.x, point.point.y);
        }
        glEnd();
    };
    points(14.0f, true, &kHalo);
    points(11.0f, false, &kOutline);
    points(9.0f, false, nullptr);
}

// The rubber band, red while Alt takes points out of the selection.
void DrawRubberBand(float fX0, float fY0, float fX1, float fY1)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Alt is read at painting time, so the colour follows the key only at the next repaint.
    // Without an application object the band stays yellow.
    const bool bAlt = pApp != nullptr && pApp->IsAltDown();
    glColor4f(0.7f, bAlt ? 0.0f : 0.7f, 0.0f, 1.0f);
    glEnable(GL_LINE_STIPPLE);
    // The pattern is read from its lowest bit: eight pixels off, then eight on.
    glLineStipple(1, 0xFF00);
    glBegin(GL_LINE_STRIP);
    glVertex2f(fX0, fY0);
    glVertex2f(fX1, fY0);
    glVertex2f(fX1, fY1);
    glVertex2f(fX0, fY1);
    glVertex2f(fX0, fY0);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
}

} // namespace

void CBezierSplineEditor::initializeGL()
{
    LoadFont();
}

// Later drawing covers earlier drawing, so the order matters: plot and grid, bands, scale line,
// ghost, variance band, shadows, curve, handles and points, and last the rubber band. The setup
// calls before them fix the state and the projection that all the helpers rely on.
void CBezierSplineEditor::paintGL()
{
    const int W = width(), H = height();
    if (W < 1 || H < 1)
        return;
    SetViewportSize(W, H);
    const float s = LineUnit();
    const QColor window = palette().color(QPalette::Window);
    const SColor background{FromQt(window).r, FromQt(window).g, FromQt(window).b, 1.0f};
    const SColor plot = FromQt(window.lighter(150));
    const SColor grid{0.5f * (plot.r + background.r), 0.5f * (plot.g + background.g), 0.5f * (plot.b + background.b),
                      1.0f};
    const SColor shadow{background.r * 0.95f, background.g * 0.95f, background.b * 0.95f, 0.2f};
    // Handle lines are half as bright as the grid unless that would be too dark to see. A grid of
    // 0.8 per channel gives 0.4, a length of about 0.69, and is kept; 0.4 gives 0.2, about 0.35,
    // and is replaced by light grey.
    SColor handleLine{0.5f * grid.r, 0.5f * grid.g, 0.5f * grid.b, 1.0f};
    if (std::sqrt(handleLine.r * handleLine.r + handleLine.g * handleLine.g + handleLine.b * handleLine.b) < 0.5f)
        handleLine = {0.7f, 0.7f, 0.7f, 1.0f};

    SetPlotState(s);

    glClearColor(background.r, background.g, background.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(1, 1, W - 1, H - 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // From here on vertices are given in curve units over the visible range, so sizes meant in
    // pixels must be converted, while line widths and point sizes remain in pixels.
    glOrtho(m_fXMin, m_fXMax, m_fYMin, m_fYMax, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // About two scaled pixels along the longer side, expressed in curve units. For a 400 by 200
    // widget with both ranges 1 and s = 1 it is 0.005, which is 2 pixels across and 1 pixel down.
    const float m = 2.0f * s * std::min(m_fXMax - m_fXMin, m_fYMax - m_fYMin) / static_cast<float>(std::max(W, H));
    const auto insetShadow = [&] { DrawInsetShadow(shadow, s, m, m_fXMin, m_fXMax, m_fYMin, m_fYMax); };
    // Everything below needs the property, so this exit must stay ahead of the reference taken
    // from it. Only the cleared background and the edge shadow are shown in this case.
    if (m_bDisabled || m_pSplineProperty == nullptr)
    {
        insetShadow();
        return;
    }
    CSplineProperty& property = *m_pSplineProperty;
    LumBezierSpline& curve = GetCurve();
    const bool bClamp = ClampFlag();
    // A frozen curve is shown as a bare line: the inset shadow, the edit shadows, the handles and
    // the points are all left out.
    const bool bDrawn = curve.IsFrozen();

    // Plot area and grid.
    DrawPlotAndGrid(W, H, m_fXMin, m_fXMax, m_fYMin, m_fYMax, plot, grid);
    if (property.m_bLodCurve)
        DrawLodBands(W, H);
    else if (property.m_bWindCurve)
        DrawWindBands(W, H);

    if (m_bScaling)
    {
        kScaleLine.Apply();
        glBegin(GL_LINES);
        glVertex2f(m_fXMin, m_fScaleReference);
        glVertex2f(m_fXMax, m_fScaleReference);
        glEnd();
    }

    glEnable(GL_LINE_SMOOTH);
    // The ghost is the backup curve, drawn beneath the current one for comparison. Its line obeys
    // the clamp flag, but its control points are drawn at their stored positions.
    if (m_bDragBackup || m_bScaling)
    {
        kGhost.Apply();
        Strip(Samples(m_backupCurve, W, bClamp), 0.0f, 0.0f);
        glPointSize(7.0f * s);
        glBegin(GL_POINTS);
        for (const SLumControlPoint& cp : m_backupCurve.GetControlPoints())
            glVertex2f(cp.m_fX, cp.m_fY);
        glEnd();
    }

    // The unclamped values are kept for the variance band, which clamps only after adding the
    // variance; the line and its shadow use the clamped copy made below.
    const std::vector<float> vCurve = Samples(curve, W, false);
    if (!m_bProfileCurve && property.m_bHasVariance)
    {
        // The variance is turned into a share of the property's value to fit the plot's units: 5
        // on a value of 50 gives 0.1. A value of 0 would divide by zero, so the variance is then
        // used as it is. The sign is dropped, and a result of 0 draws no band.
        const float v = std::fabs(property.m_fValue != 0.0f ? property.m_fVariance / property.m_fValue
                                                            : property.m_fVariance);
        if (v > 0.0f)
            DrawVarianceBand(vCurve, W, v, bClamp);
    }

    std::vector<float> vShown = vCurve;
    if (bClamp)
        for (float& f : vShown)
            f = Clamp01(f);

    if (!bDrawn)
    {
        insetShadow();
        DrawEditShadows(m_vecPoints, vShown, m, s, shadow);
    }

    // The curve, in the colour of its kind.
    const SColor colour = CurveColour(property, m_bProfileCurve, m_bDashedCurve);
    glLineWidth(s);
    colour.Apply();
    const bool bDashed = m_bProfileCurve && m_bDashedCurve;
    if (bDashed)
    {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, 0xFFF0);
    }
    Strip(vShown, 0.0f, 0.0f);
    // Stippling must end here even if it was not turned on, or the handle lines that follow would
    // be dashed too.
    glDisable(GL_LINE_STIPPLE);

    if (!bDrawn)
        DrawHandlesAndPoints(m_vecPoints, s, handleLine);
    if (m_bRubberBand)
        DrawRubberBand(m_fBandX0, m_fBandY0, m_fBandX1, m_fBandY1);
}

namespace {

// One vertical band bar at x = p with its label, in the frame the bands helpers set up.
void DrawBandBar(LumTextureText* pText, float p, float t, float fScaleX, float fAlong, const std::string& label,
                 const SColor& labelColour)
{
    glPushMatrix();
    glTranslatef(p, 0.0f, 0.0f);
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    // The previous bar's label leaves texturing on, and the bar has to be plain colour.
    glDisable(GL_TEXTURE_2D);
    kBandBar.Apply();
    glBegin(GL_QUADS);
    glVertex2f(0.0f, t / 2.0f);
    glVertex2f(1.0f, t / 2.0f);
    glVertex2f(1.0f, -t / 2.0f);
    glVertex2f(0.0f, -t / 2.0f);
    glEnd();
    if (pText != nullptr)
    {
        glEnable(GL_TEXTURE_2D);
        // Undoes the plot's stretching of the text. At 400 by 200 with unit ranges, local x spans
        // 200 pixels per unit and local y 400; the factor 2 makes both 400. The shift comes after
        // the scale, so fAlong is in these scaled units.
        glScalef(fScaleX, 1.0f, 1.0f);
        glTranslatef(fAlong, 0.0f, 0.0f);
        labelColour.Apply();
        pText->Draw(label, 0.0f);
    }
    glPopMatrix();
}

} // namespace

// Null tells the callers to draw bars without labels. The text object is made at first use and
// kept by the widget, so the returned pointer is only borrowed. Callers save the enable flags
// beforehand and restore them when the bands are done.
LumTextureText* CBezierSplineEditor::BeginBandLabels(int nAlignment, float fSize)
{
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (!LumTextureText::IsFontBuilt())
        return nullptr;
    if (!m_pText)
        m_pText = std::make_unique<LumTextureText>();
    m_pText->SetAlignment(nAlignment);
    m_pText->SetSize(fSize);
    m_pText->SetLeaveMatrix(false);
    m_pText->Begin(true);
    return m_pText.get();
}

void CBezierSplineEditor::DrawLodBands(int nWidth, int nHeight)
{
    if (nWidth == 0 || nHeight == 0)
        return;
    glPushAttrib(GL_ENABLE_BIT);
    // Twenty pixels as a fraction of the width: 0.05 at 400 pixels. It is both the bar's thickness
    // and the label size, and a quarter of it, 5 pixels, is the label's distance from the bar's
    // end.
    const float t = 20.0f / static_cast<float>(nWidth);
    LumTextureText* pText = BeginBandLabels(3, t);
    const float afPosition[] = {0.0f, 0.333f, 0.667f, 1.0f};
    const char* const apszName[] = {"High", "Medium", "Low", "Draft"};
    const float fScaleX = static_cast<float>(nWidth) / static_cast<float>(nHeight);
    for (int i = 0; i < 4; ++i)
    {
        // The comparison is exact: a resolution of 0.333f marks Medium, while 0.34f marks none of
        // the bars as active.
        const bool bActive = m_fResolution == afPosition[i];
        const std::string label = std::string(apszName[i]) + (bActive ? " (active)" : "");
        DrawBandBar(pText, afPosition[i], t, fScaleX, t / 4.0f, label, bActive ? kLabelActive : kLabelInactive);
    }
    glPopAttrib();
}

void CBezierSplineEditor::DrawWindBands(int nWidth, int nHeight)
{
    if (nWidth == 0 || nHeight == 0)
        return;
    glPushAttrib(GL_ENABLE_BIT);
    const float t = 20.0f / static_cast<float>(nWidth);
    LumTextureText* pText = BeginBandLabels(5, t);
    const float fScaleX = static_cast<float>(nWidth) / static_cast<float>(nHeight);
    // Places the labels at the top end. At 400 by 200, t is 0.05 and this is 0.5 - 0.0125 =
    // 0.4875; scaled by 2 it is 0.975 of the height, 5 pixels below the top.
    const float fAlong = static_cast<float>(nHeight) / static_cast<float>(nWidth) - t / 4.0f;
    DrawBandBar(pText, 0.0f, t, fScaleX, fAlong, "Calm", kLabelActive);
    DrawBandBar(pText, 1.0f, t, fScaleX, fAlong, "Stormy", kLabelActive);
    glDisable(GL_TEXTURE_2D);
    // The strength line is drawn only when the property belongs to a fan; the cast gives null for
    // another or an absent container.
    if (m_pSplineProperty != nullptr)
        if (auto* pFan = dynamic_cast<CFan*>(m_pSplineProperty->GetContainer()))
        {
            const float x = pFan->GetCurrentStrength();
            glLineWidth(3.0f);
            glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
            glBegin(GL_LINES);
            glVertex2f(x, 0.0f);
            glVertex2f(x, 1.0f);
            glEnd();
            // The saved attributes cover the enable flags but not the line width, so the width is
            // restored by hand.
            glLineWidth(LineUnit());
        }
    glPopAttrib();
}
