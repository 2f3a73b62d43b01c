/*
 * Turns a curve into a small picture in two stages. Sampling first gives one row for each column
 * of an oversized image, with high curve values near the top. The build then joins neighbouring
 * rows with line segments, adds the darker dashes if the style asks for them, and shrinks the
 * result to the wanted width.
 */
#include "dadedor/property_ui/SplineMiniature.h"

#include <algorithm>

#include <QtGui/QPainter>
#include <QtGui/QPen>

#include "lumcommon_source/LumBezierSpline.h"

void SampleMiniatureRows(const LumBezierSpline& curve, int W, int H, bool bClamp, std::vector<int>& rowsOut)
{
    rowsOut.clear();
    if (W < 2)
        return;
    std::vector<float> values(static_cast<size_t>(W));
    float fLo = 0.0f, fHi = 1.0f;
    for (int i = 0; i < W; ++i)
    {
        // Image rows grow downwards, so the value is flipped. W is at least 2 here, which keeps
        // the divisor above zero.
        float v = 1.0f - curve.SampleValue(static_cast<float>(i) / static_cast<float>(W - 1));
        if (bClamp)
            v = std::min(std::max(v, 0.0f), 1.0f);
        values[static_cast<size_t>(i)] = v;
        fLo = std::min(fLo, v);
        fHi = std::max(fHi, v);
    }
    // With H = 88 and flipped values from -0.5 to 1 the span is 1.5: -0.5 lands on row 0 and 1 on
    // row 80.
    const float fSpan = fHi - fLo;
    rowsOut.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i)
    {
        float y = values[i] - fLo;
        if (fSpan != 0.0f)
            y = y * static_cast<float>(H - 8) / fSpan;
        // y is never negative, so adding a half and truncating rounds to the nearest row.
        rowsOut[i] = static_cast<int>(y + 0.5f);
    }
}

QImage BuildSplineMiniature(const LumBezierSpline& curve, int nWidth, int nHeight,
                            const SSplineMiniatureStyle& style)
{
    if (nWidth < 1 || nHeight < 1)
        return QImage();
    const int W = 4 * nWidth, H = 4 * nHeight;
    std::vector<int> rows;
    SampleMiniatureRows(curve, W, H, style.m_bClamp, rows);

    QImage image(W, H, QImage::Format_ARGB32);
    image.fill(style.m_background);
    {
        // The inner block ends the painter before the image is read for scaling.
        QPainter painter(&image);
        QPen pen(QColor::fromRgba(style.m_pen));
        pen.setWidth(static_cast<int>(4.0f * style.m_fScale + 0.5f));
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const int nLast = static_cast<int>(rows.size()) - 1;
        // The offset of 4 centres the fitted rows, leaving room for the pen at both edges.
        for (int i = 0; i < nLast; ++i)
            painter.drawLine(i, rows[i] + 4, i + 1, rows[i + 1] + 4);
        if (style.m_bDashed)
        {
            pen.setColor(QColor::fromRgba(style.m_pen).darker(200));
            painter.setPen(pen);
            // Segments 0 to 14 are darkened, 15 to 29 keep the base colour, and so on.
            for (int i = 0; i < nLast; ++i)
                if ((i / 15) % 2 == 0)
                    painter.drawLine(i, rows[i] + 4, i + 1, rows[i + 1] + 4);
        }
    }
    return image.scaledToWidth(nWidth, Qt::SmoothTransformation);
}
