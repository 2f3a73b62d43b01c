// Writes the images of the property bar, the curve editor and the message lists into
// data/app_data/Property Bar/: the big buttons of the empty page (22 x 25), the message kinds,
// the row buttons, the variance mark, the curve editor's parent-level, preset and pin images,
// and under Presets/ one picture of each curve preset (24 x 16, drawn from the presets
// themselves, compiled into the program as the ":/PRESET_..." resources). Only shapes are
// drawn, with no font, so the files are the same on every run:
//     SylvaformMakePropertyIcons data/app_data
#include <cmath>
#include <cstdio>
#include <functional>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "lumcommon_source/LumBezierSpline.h"

namespace {

// main sets this once from its argument, after the application object exists and before the first
// Save. Save appends "/Property Bar/" itself, so the value is the app_data folder and not the
// image folder.
QString g_folder;
// Cleared by a failed write and never set back to true. One bad file therefore doesn't stop the
// run: the remaining pictures are still tried, and main turns the flag into the exit code at the
// end.
bool g_bOk = true;

void Save(const QImage& image, const QString& name)
{
    const QString path = g_folder + QStringLiteral("/Property Bar/") + name;
    // The folder is taken from the full path and not from g_folder, because a name may carry a
    // subfolder: "Presets/PRESET_MAX.png" needs "Property Bar/Presets" to exist before the save.
    // An existing folder is fine for mkpath.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QImage::save picks the file format from the suffix, so the name passed in must end in one,
    // such as ".png".
    if (!image.save(path))
    {
        std::printf("could not write %s\n", path.toLocal8Bit().constData());
        g_bOk = false;
        return;
    }
    std::printf("wrote %s\n", path.toLocal8Bit().constData());
}

// A transparent picture painted by fnPaint with antialiasing.
QImage Draw(int nWidth, int nHeight, const std::function<void(QPainter&)>& fnPaint)
{
    QImage image(nWidth, nHeight, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels. Without this fill the places a shape leaves uncovered
    // would hold leftover memory instead of being transparent.
    image.fill(Qt::transparent);
    // Each picture gets its own painter, so the translate and rotate calls in Fan and Pin, and any
    // pen or brush left set, end with that picture. The paint functions can start from the default
    // state: no brush and no transform.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    fnPaint(p);
    return image;
}

const QColor kInk(215, 215, 215);
const QColor kAccent(120, 190, 90);

// The round cap adds half the width beyond both ends of a line. A 2.0 wide line from x 4 to x 12
// covers about 3 to 13, which matters when a shape is placed near the image edge.
QPen Pen(const QColor& colour, double fWidth)
{
    return QPen(colour, fWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// ---- the big buttons (22 x 25; the shapes sit in the middle 22 x 22) ----

void Fan(QPainter& p)
{
    // The origin moves to the middle of the 22 x 25 image so that p.rotate turns the blades about
    // the hub. The three turns of 120 degrees add up to a full circle, and the hub is painted last
    // to cover the point where the blades meet.
    p.translate(11, 12.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    for (int i = 0; i < 3; ++i)
    {
        QPainterPath blade;
        blade.moveTo(0, 0);
        blade.cubicTo(3, -2, 8, -4, 8, -8);
        blade.cubicTo(5, -9, 1, -6, 0, 0);
        p.drawPath(blade);
        p.rotate(120);
    }
    p.setBrush(kAccent);
    p.drawEllipse(QPointF(0, 0), 2.2, 2.2);
}

void Light(QPainter& p)
{
    p.setPen(Pen(kInk, 1.4));
    p.setBrush(QColor(250, 220, 110));
    p.drawEllipse(QPointF(11, 10), 5, 5);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(8.5, 17.5), QPointF(13.5, 17.5));
    p.drawLine(QPointF(9, 20), QPointF(13, 20));
    for (int i = 0; i < 8; ++i)
    {
        const double a = i * M_PI / 4.0 + M_PI / 8.0;
        if (std::sin(a) > 0.6)
            continue;  // no rays into the base
        p.drawLine(QPointF(11 + 6.8 * std::cos(a), 10 - 6.8 * std::sin(a)),
                   QPointF(11 + 9.0 * std::cos(a), 10 - 9.0 * std::sin(a)));
    }
}

void Tree(QPainter& p)
{
    // With no outline the three crown ellipses merge into one shape. The trunk goes first: it
    // starts at y 14 while the large ellipse reaches down to 15.5, so the crown hides its top
    // edge.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 110, 70));
    p.drawRect(QRectF(9.5, 14, 3, 9));
    p.setBrush(kAccent);
    p.drawEllipse(QPointF(11, 9), 7.5, 6.5);
    p.drawEllipse(QPointF(6.5, 12.5), 4, 3.5);
    p.drawEllipse(QPointF(15.5, 12.5), 4, 3.5);
}

void Window(QPainter& p)
{
    p.setPen(Pen(kInk, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2.5, 4.5, 17, 15), 1.5, 1.5);
    p.fillRect(QRectF(3, 5, 16, 3.5), kInk);
    p.setPen(Pen(kAccent, 1.4));
    p.drawLine(QPointF(6, 16), QPointF(10, 12));
    p.drawLine(QPointF(10, 12), QPointF(12.5, 14.5));
    p.drawLine(QPointF(12.5, 14.5), QPointF(16, 11));
}

void WindLines(QPainter& p)
{
    p.setPen(Pen(kInk, 1.6));
    p.setBrush(Qt::NoBrush);
    QPainterPath a;
    a.moveTo(2, 9);
    a.lineTo(14, 9);
    a.cubicTo(18, 9, 18, 4, 14.5, 4.5);
    p.drawPath(a);
    QPainterPath b;
    b.moveTo(2, 13.5);
    b.lineTo(17, 13.5);
    b.cubicTo(21, 13.5, 21, 19, 17, 18.5);
    p.drawPath(b);
    p.drawLine(QPointF(4, 18), QPointF(11, 18));
}

// Draws the wind lines first and then puts the star over their upper right. WindLines leaves its
// own pen and brush set, so both are replaced before the star is filled.
void WindWizard(QPainter& p)
{
    WindLines(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 220, 110));
    QPainterPath star;
    for (int i = 0; i < 10; ++i)
    {
        // Even points lie on the outer radius 4, odd ones on the inner 1.6, in steps of 36
        // degrees. The start at -90 degrees points up because y grows downwards: i = 0 gives (16,
        // 1.5), i = 1 about (16.9, 4.2).
        const double r = i % 2 == 0 ? 4.0 : 1.6, a = -M_PI / 2.0 + i * M_PI / 5.0;
        const QPointF q(16 + r * std::cos(a), 5.5 + r * std::sin(a));
        // The first point must be a moveTo, or the path would begin with a line from (0, 0).
        i == 0 ? star.moveTo(q) : star.lineTo(q);
    }
    star.closeSubpath();
    p.drawPath(star);
}

void AmbientOcclusion(QPainter& p)
{
    // The gradient is centred up and left of the ball's own centre (11, 12.5), which puts the
    // highlight off-centre. The ball's far edge lies about 11.9 from it, beyond the radius of 10,
    // and there the last colour simply continues.
    QRadialGradient shade(QPointF(8.5, 9.5), 10);
    shade.setColorAt(0.0, QColor(240, 240, 240));
    shade.setColorAt(1.0, QColor(70, 70, 70));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(QPointF(11, 21), 8, 2);
    p.setBrush(shade);
    p.drawEllipse(QPointF(11, 12.5), 8, 8);
}

// A die showing five, in the rectangle.
void Die(QPainter& p, const QRectF& r, double fDot)
{
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(QColor(90, 90, 90));
    p.drawRoundedRect(r, r.width() * 0.18, r.width() * 0.18);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    // The dots sit a quarter of the width from the centre, so a 15 wide die places them 3.75 away
    // and the 11 wide row button 2.75. The width serves for both directions, so the rectangle is
    // expected to be square. fDot is a radius and doesn't scale with the rectangle.
    const double w = r.width() / 4.0;
    const QPointF c = r.center();
    for (const QPointF& d : {QPointF(-w, -w), QPointF(w, -w), QPointF(0, 0), QPointF(-w, w), QPointF(w, w)})
        p.drawEllipse(c + d, fDot, fDot);
}

void Randomize(QPainter& p)
{
    Die(p, QRectF(3.5, 5, 15, 15), 1.4);
}

void Export(QPainter& p)
{
    // The box is deliberately not closed: it runs from (8, 8) round to (16, 16), and the arrow
    // passes out through the open upper right corner.
    p.setPen(Pen(kInk, 1.4));
    p.setBrush(Qt::NoBrush);
    QPainterPath box;
    box.moveTo(8, 8);
    box.lineTo(3, 8);
    box.lineTo(3, 21);
    box.lineTo(16, 21);
    box.lineTo(16, 16);
    p.drawPath(box);
    p.setPen(Pen(kAccent, 1.8));
    p.drawLine(QPointF(8, 16), QPointF(18, 6));
    p.drawLine(QPointF(12, 5.5), QPointF(18.5, 5.5));
    p.drawLine(QPointF(18.5, 5.5), QPointF(18.5, 12));
}

QPainterPath Page()
{
    QPainterPath page;
    page.moveTo(5, 3);
    page.lineTo(13, 3);
    page.lineTo(18, 8);
    page.lineTo(18, 22);
    page.lineTo(5, 22);
    page.closeSubpath();
    return page;
}

void New(QPainter& p)
{
    p.setPen(Pen(kInk, 1.3));
    p.setBrush(QColor(90, 90, 90));
    p.drawPath(Page());
    p.setBrush(Qt::NoBrush);
    // The fold starts and ends on the cut corner of Page(), at (13, 3) and (18, 8). If the page
    // outline changes, these points must change with it.
    p.drawPolyline(QPolygonF({QPointF(13, 3), QPointF(13, 8), QPointF(18, 8)}));
    p.setPen(Pen(kAccent, 1.8));
    p.drawLine(QPointF(11.5, 11.5), QPointF(11.5, 18.5));
    p.drawLine(QPointF(8, 15), QPointF(15, 15));
}

void Open(QPainter& p)
{
    p.setPen(Pen(kInk, 1.3));
    p.setBrush(QColor(200, 160, 80));
    // This path stays open. Filling closes it with an invisible diagonal from (18, 11) to (2, 20),
    // without a stroke, and the front panel painted afterwards covers that edge.
    QPainterPath back;
    back.moveTo(2, 20);
    back.lineTo(2, 6);
    back.lineTo(8, 6);
    back.lineTo(10, 8);
    back.lineTo(18, 8);
    back.lineTo(18, 11);
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(2, 20);
    front.lineTo(5.5, 11);
    front.lineTo(21, 11);
    front.lineTo(17.5, 20);
    front.closeSubpath();
    p.setBrush(QColor(230, 190, 100));
    p.drawPath(front);
}

void Browse(QPainter& p)
{
    p.setPen(Pen(kInk, 1.2));
    const QColor tiles[] = {kAccent, QColor(110, 150, 210), QColor(210, 170, 90), QColor(170, 110, 170)};
    for (int i = 0; i < 4; ++i)
    {
        p.setBrush(tiles[i]);
        // i % 2 is the column and i / 2 the row. The step of 9.5 is a 7.5 tile plus a gap of 2, so
        // tile 3 starts at (12, 13.5).
        p.drawRoundedRect(QRectF(2.5 + (i % 2) * 9.5, 4 + (i / 2) * 9.5, 7.5, 7.5), 1.2, 1.2);
    }
}

void Documentation(QPainter& p)
{
    p.setPen(Pen(kInk, 1.3));
    p.setBrush(QColor(90, 90, 90));
    QPainterPath left;
    left.moveTo(11, 7);
    left.cubicTo(8, 5, 5, 5, 2, 6);
    left.lineTo(2, 20);
    left.cubicTo(5, 19, 8, 19, 11, 21);
    left.closeSubpath();
    p.drawPath(left);
    // Maps x to 22 - x and leaves y alone. The spine at x 11 stays in place, so both pages share
    // it, and the outer edge goes from 2 to 20.
    QTransform mirror(-1, 0, 0, 1, 22, 0);
    p.drawPath(mirror.map(left));
    p.setPen(Pen(kInk, 0.9));
    for (int i = 0; i < 3; ++i)
    {
        const double y = 10 + i * 3;
        p.drawLine(QPointF(4, y), QPointF(9, y + 0.8));
        p.drawLine(QPointF(13, y + 0.8), QPointF(18, y));
    }
}

void VideoTutorials(QPainter& p)
{
    p.setPen(Pen(kInk, 1.3));
    p.setBrush(QColor(90, 90, 90));
    p.drawRoundedRect(QRectF(2, 6, 18, 13), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 80, 70));
    p.drawPolygon(QPolygonF({QPointF(9, 9), QPointF(15, 12.5), QPointF(9, 16)}));
}

void Forum(QPainter& p)
{
    p.setPen(Pen(kInk, 1.3));
    p.setBrush(QColor(90, 90, 90));
    QPainterPath back;
    back.addRoundedRect(QRectF(7, 4, 13, 9), 3, 3);
    p.drawPath(back);
    QPainterPath front;
    front.addRoundedRect(QRectF(2, 9, 13, 9), 3, 3);
    // The speech bubble's tail is a second subpath that starts inside the rounded rectangle.
    // simplified() merges the two; drawn as they are, the overlap would be a hole under the
    // default odd-even fill, with outlines crossing it.
    front.moveTo(5, 17);
    front.lineTo(4, 22);
    front.lineTo(9, 17.5);
    p.setBrush(QColor(110, 150, 210));
    p.drawPath(front.simplified());
}

void Shop(QPainter& p)
{
    p.setPen(Pen(kInk, 1.3));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from the right, so this is the
    // upper half of the ellipse. Its ends lie at y 8 (3.5 + 9 / 2), on the bag's top edge, where
    // the two short lines below continue the handle.
    p.drawArc(QRectF(7, 3.5, 8, 9), 0, 180 * 16);
    p.setBrush(kAccent);
    p.drawPolygon(QPolygonF({QPointF(3.5, 8), QPointF(18.5, 8), QPointF(17, 21.5), QPointF(5, 21.5)}));
    p.drawLine(QPointF(7, 8), QPointF(7, 10.5));
    p.drawLine(QPointF(15, 8), QPointF(15, 10.5));
}

// ---- the small images (16 x 16 unless named otherwise) ----

void Error(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 50, 45));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(Pen(Qt::white, 2.0));
    p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
}

void Warning(QPainter& p)
{
    p.setPen(Pen(QColor(120, 90, 0), 1.0));
    p.setBrush(QColor(245, 200, 40));
    p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(15, 14.5), QPointF(1, 14.5)}));
    p.setPen(Pen(Qt::black, 2.0));
    p.drawLine(QPointF(8, 6), QPointF(8, 9.5));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(8, 12.3), 1.1, 1.1);
}

void Note(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 120, 210));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 4.8), 1.3, 1.3);
    p.drawRoundedRect(QRectF(6.9, 7, 2.2, 5.8), 0.8, 0.8);
}

// Without the vertical stroke this is the minus sign, which main uses for the remove button.
void Plus(QPainter& p, bool bVertical)
{
    p.setPen(Pen(kInk, 2.0));
    p.drawLine(QPointF(4, 8), QPointF(12, 8));
    if (bVertical)
        p.drawLine(QPointF(8, 4), QPointF(8, 12));
}

void Delete(QPainter& p)
{
    p.setPen(Pen(kInk, 1.8));
    p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
    p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
}

// A small bell with its spread marked, for the variance field's left edge (10 x 16).
void Variance(QPainter& p)
{
    QPainterPath bell;
    for (int i = 0; i <= 20; ++i)
    {
        // A Gaussian centred on 0.5: the middle sample gives y = 1 and lands at image y 5, while
        // the ends give about 0.002 and rest near y 12. x covers 1 to 9, which leaves a one pixel
        // margin in the 10 wide image.
        const double x = i / 20.0, y = std::exp(-std::pow((x - 0.5) / 0.2, 2.0));
        const QPointF q(1 + 8 * x, 12 - 7 * y);
        i == 0 ? bell.moveTo(q) : bell.lineTo(q);
    }
    p.setPen(Pen(QColor(120, 200, 150), 1.3));
    p.drawPath(bell);
    p.setPen(Pen(kInk, 0.9));
    p.drawLine(QPointF(1, 13.5), QPointF(9, 13.5));
}

// Two linked nodes with a curve beside them: the curve along the parent.
void ParentCurve(QPainter& p)
{
    p.setPen(Pen(kInk, 1.2));
    p.drawLine(QPointF(4, 12), QPointF(4, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(4, 4), 2, 2);
    p.drawEllipse(QPointF(4, 13), 2, 2);
    QPainterPath curve;
    curve.moveTo(8, 14);
    curve.cubicTo(11, 14, 11, 3, 15, 3);
    p.setPen(Pen(kAccent, 1.5));
    // The brush from the nodes is still set here. Left on, it would fill the area between the
    // curve and its chord.
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
}

// A curve preset's picture: the curve over x 0..1, y 0..1 in a frame.
QImage PresetPicture(int nCode, int nWidth, int nHeight, const QColor& colour)
{
    LumBezierSpline curve;
    curve.SetPreset(nCode);
    return Draw(nWidth, nHeight, [&](QPainter& p) {
        // The half-pixel inset lets the 1.0 wide frame line cover whole pixels. For 24 x 16 the
        // frame runs from (1.5, 1.5) to (22.5, 14.5).
        const QRectF frame(1.5, 1.5, nWidth - 3.0, nHeight - 3.0);
        p.setPen(Pen(QColor(150, 150, 150), 1.0));
        p.setBrush(QColor(60, 60, 60));
        p.drawRect(frame);
        QPainterPath path;
        const int nSteps = 64;
        for (int i = 0; i <= nSteps; ++i)
        {
            const float x = static_cast<float>(i) / nSteps;
            // Values outside 0 to 1 are flattened to the limit, so that the curve can't leave the
            // frame.
            const float y = std::min(std::max(curve.SampleValue(x), 0.0f), 1.0f);
            // Keeps one pixel clear inside the frame and flips y, as image rows count downwards.
            // At 24 x 16, (0, 0) goes to (2.5, 13.5), (1, 1) to (21.5, 2.5) and (0.5, 0.5) to (12,
            // 8).
            const QPointF q(frame.left() + 1 + x * (frame.width() - 2), frame.bottom() - 1 - y * (frame.height() - 2));
            i == 0 ? path.moveTo(q) : path.lineTo(q);
        }
        p.setPen(Pen(colour, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    });
}

// Three presets over each other: the list's resting entry (24 x 16).
void Presets(QPainter& p)
{
    // The same codes as in main's preset table: LINEAR_GROWTH, BELL and EXP_DECAY. The first layer
    // keeps its frame and background, which serve the other two as well.
    const int anCodes[] = {4, 11, 7};
    const QColor colours[] = {kAccent, QColor(110, 150, 210), QColor(210, 170, 90)};
    for (int i = 0; i < 3; ++i)
    {
        const QImage layer = PresetPicture(anCodes[i], 24, 16, colours[i]);
        if (i == 0)
            p.drawImage(0, 0, layer);
        else
        {
            // Only the curve of the later layers: no second frame over the first curve.
            QImage curve = layer;
            for (int y = 0; y < curve.height(); ++y)
                for (int x = 0; x < curve.width(); ++x)
                {
                    const QColor c = curve.pixelColor(x, y);
                    // Grey pixels are taken as frame or background and cleared. This works because
                    // the curve colours are far from grey: (110, 150, 210) has channel steps of 40
                    // and 60. A replacement colour needs a step of at least 8 or its curve
                    // vanishes. Faint antialiased edges go too: a tenth of that blue over the grey
                    // 60 is about (65, 69, 75), with steps of 4 and 6.
                    if (std::abs(c.red() - c.green()) < 8 && std::abs(c.green() - c.blue()) < 8)
                        curve.setPixelColor(x, y, Qt::transparent);
                }
            p.drawImage(0, 0, curve);
        }
    }
}

void Pin(QPainter& p)
{
    // The pin is described upright around (0, 0) and then turned 45 degrees clockwise about the
    // image centre. Its tip at (0, 7.5) ends up near (2.7, 13.3), at the lower left.
    p.translate(8, 8);
    p.rotate(45);
    p.setPen(Pen(kInk, 1.0));
    p.setBrush(QColor(220, 70, 60));
    p.drawRoundedRect(QRectF(-3, -7, 6, 3), 1, 1);
    p.drawPolygon(QPolygonF({QPointF(-2, -4), QPointF(2, -4), QPointF(3.5, 1), QPointF(-3.5, 1)}));
    p.setPen(Pen(kInk, 1.3));
    p.drawLine(QPointF(0, 1), QPointF(0, 7.5));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::printf("usage: %s <app_data folder>\n", argv[0]);
        return 1;
    }
    // Must come before the QGuiApplication is constructed, since the platform plugin is chosen
    // there. With "offscreen" the tool runs on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    g_folder = QString::fromLocal8Bit(argv[1]);

    const struct
    {
        const char* m_pszName;
        // A plain function pointer, so the table takes functions with just a painter parameter.
        // Die and Plus need more arguments and are wrapped in lambdas further down.
        void (*m_fnPaint)(QPainter&);
    } big[] = {
        {"fan", Fan},
        {"light", Light},
        {"tree", Tree},
        {"window", Window},
        {"wind_wizard", WindWizard},
        {"ao", AmbientOcclusion},
        {"randomize", Randomize},
        {"export", Export},
        {"new", New},
        {"open", Open},
        {"browse", Browse},
        {"documentation", Documentation},
        {"video_tutorials", VideoTutorials},
        {"forum", Forum},
        {"shop", Shop},
    };
    for (const auto& b : big)
        Save(Draw(22, 25, b.m_fnPaint), QStringLiteral("unselected_%1.png").arg(QString::fromLatin1(b.m_pszName)));

    Save(Draw(16, 16, Error), QStringLiteral("error.png"));
    Save(Draw(16, 16, Warning), QStringLiteral("warning.png"));
    Save(Draw(16, 16, Note), QStringLiteral("Note.png"));
    Save(Draw(16, 16, [](QPainter& p) { Die(p, QRectF(2.5, 2.5, 11, 11), 1.0); }), QStringLiteral("RandomizeButton.png"));
    Save(Draw(16, 16, Delete), QStringLiteral("Property_Delete_dark.png"));
    Save(Draw(16, 16, [](QPainter& p) { Plus(p, true); }), QStringLiteral("Property_Add_dark.png"));
    Save(Draw(16, 16, [](QPainter& p) { Plus(p, false); }), QStringLiteral("Property_Remove_dark.png"));
    Save(Draw(10, 16, Variance), QStringLiteral("VarianceIcon.png"));
    Save(Draw(16, 16, ParentCurve), QStringLiteral("ParentCurve.png"));
    Save(Draw(24, 16, Presets), QStringLiteral("Presets.png"));
    Save(Draw(16, 16, Pin), QStringLiteral("pin.png"));

    const struct
    {
        // Goes to SetPreset and decides which curve is drawn, while the name beside it only forms
        // the file name. Nothing checks that the two agree, so a new row must pair them correctly.
        int m_nCode;
        const char* m_pszName;
    } presets[] = {
        {1, "MAX"},          {2, "MIN"},     {4, "LINEAR_GROWTH"}, {5, "LINEAR_DECAY"}, {6, "EXP_GROWTH"},
        {7, "EXP_DECAY"},    {8, "RISE"},    {9, "DROOP"},         {10, "ROUND"},       {11, "BELL"},
        {12, "S_CURVE"},     {13, "CONICAL"}, {14, "FADE_IN_OUT"},
    };
    for (const auto& preset : presets)
        Save(PresetPicture(preset.m_nCode, 24, 16, kAccent),
             QStringLiteral("Presets/PRESET_%1.png").arg(QString::fromLatin1(preset.m_pszName)));
    return g_bOk ? 0 : 1;
}
