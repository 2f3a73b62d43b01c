#pragma once
// The miniature of a curve button: the curve drawn at four times the size with an
// antialiased pen and scaled down smoothly. The curve is sampled once per build. Needs no
// widget (QImage and QPainter only); any thread that owns its images.
#include <vector>

#include <QtGui/QColor>
#include <QtGui/QImage>

class LumBezierSpline;

struct SSplineMiniatureStyle
{
    QColor m_background;
    QRgb m_pen = 0xFF7C95A4;
    bool m_bClamp = false;    // values clamped to 0..1 before fitting
    bool m_bDashed = false;   // 15-pixel dashes of the darker pen over the line
    float m_fScale = 1.0f;    // display scale: pen width 4 s
};

// Rows of the supersampled miniature W pixels wide and H high: for i = 0 .. W - 1 the row of
// 1 - value at t = i / (W - 1) (clamped with bClamp), fitted so that the range
// [min(0, least), max(1, greatest)] spans H - 8 rows. Empty when W < 2.
void SampleMiniatureRows(const LumBezierSpline& curve, int W, int H, bool bClamp, std::vector<int>& rowsOut);

// The miniature for an inner rectangle of nWidth x nHeight pixels (nWidth wide after the
// smooth scaling); a null image when either is below 1.
QImage BuildSplineMiniature(const LumBezierSpline& curve, int nWidth, int nHeight,
                            const SSplineMiniatureStyle& style);
