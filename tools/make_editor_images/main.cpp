// Writes the images of the generation editor into a data folder (data/app_data): the diagram's
// textures, the generator icons of the node kinds (Targa), the editor's ribbon and menu icons and its two hand cursors (1-bit image and mask). Only
// shapes are drawn, with no font, so the files are the same on every run:
//     SylvaformMakeEditorImages data/app_data
#include <cmath>
#include <cstdio>
#include <functional>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

namespace {

// Draws a fixed set of small pictures with QPainter or with per-pixel formulas and writes them
// below one folder. main sets that folder and then calls four group functions, which build each
// image, mostly through Draw, and hand it to Save, SaveTga or SaveCursor. The savers turn a
// relative name into a path with PathOf and give the outcome to Report, which prints it and
// gathers failures in a shared flag. A file that fails does not stop the ones after it; the flag
// decides the exit code at the end.
QString g_folder;
// Starts true and is read once, at the end of main, where false becomes exit code 1.
bool g_bOk = true;

// Names may contain a subfolder, as "Legacy/generator_spine.tga" does, so the parent folder is
// created first. mkpath also succeeds when the folder exists already; one that cannot be made
// shows up as the failed write that follows.
QString PathOf(const char* pszName)
{
    const QString path = g_folder + QLatin1Char('/') + QLatin1String(pszName);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

void Report(bool bOk, const QString& path)
{
    std::printf("%s %s\n", bOk ? "wrote" : "could not write", path.toLocal8Bit().constData());
    // And-ing makes a failure stick: a later success cannot set the flag back to true.
    g_bOk &= bOk;
}

// No format is passed to QImage::save, so the suffix of pszName selects it: .png writes PNG and
// .bmp writes BMP. Names ending in .tga have to go through SaveTga instead.
void Save(const QImage& image, const char* pszName)
{
    const QString path = PathOf(pszName);
    Report(image.save(path), path);
}

// Uncompressed 32-bit Targa, rows from the top (Qt writes no Targa).
void SaveTga(const QImage& source, const char* pszName)
{
    // Gives one QRgb per pixel with colours not multiplied by alpha. The cast of the scan lines
    // below depends on this layout.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // The Targa header is 18 bytes long. The bytes left at zero mean no id text, no colour map and
    // an origin of 0, 0; type 2 is uncompressed true colour.
    QByteArray data(18, '\0');
    data[2] = 2;
    // Sizes are 16-bit with the low byte first: a width of 64 gives 64 and 0, one of 300 would
    // give 44 and 1. Sides above 65535 do not fit the header.
    data[12] = char(image.width() & 0xff);
    data[13] = char(image.width() >> 8);
    data[14] = char(image.height() & 0xff);
    data[15] = char(image.height() >> 8);
    data[16] = 32;
    data[17] = 0x28;  // 8 alpha bits, top-left origin
    // Row 0 goes out first, which has to agree with the top-left origin bit in the header;
    // changing just one of the two would turn the image upside down.
    for (int y = 0; y < image.height(); ++y)
    {
        const QRgb* pRow = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb c = pRow[x];
            // Targa stores blue first. Taking the channels out by name keeps the file the same
            // whatever the byte order of the machine.
            const char bgra[4] = {char(qBlue(c)), char(qGreen(c)), char(qRed(c)), char(qAlpha(c))};
            data.append(bgra, 4);
        }
    }
    const QString path = PathOf(pszName);
    QFile file(path);
    // The && makes sure nothing is written to a file that did not open, and a short write counts
    // as a failure. A 64 x 64 icon has 18 + 64 * 64 * 4 = 16402 bytes.
    Report(file.open(QIODevice::WriteOnly) && file.write(data) == data.size(), path);
}

QImage Canvas(int nWidth, int nHeight)
{
    QImage image(nWidth, nHeight, QImage::Format_ARGB32);
    // The memory of a new QImage is not initialised, so without this fill the undrawn parts would
    // hold random pixels.
    image.fill(Qt::transparent);
    return image;
}

// Draws into a fresh antialiased canvas.
QImage Draw(int nWidth, int nHeight, const std::function<void(QPainter&)>& fnDraw)
{
    QImage image = Canvas(nWidth, nHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // fnDraw starts with Qt's default pen and no brush, and sets what else it needs. It runs
    // before Draw returns, so the lambdas passed in can capture the caller's locals by reference.
    fnDraw(p);
    return image;
}

// White with an alpha that falls off from the centre: shadows and glows, tinted by the caller.
QImage SoftDisc(int nSide, double dInner, double dOuter, double dPeak)
{
    QImage image = Canvas(nSide, nSide);
    const double c = nSide / 2.0;
    for (int y = 0; y < nSide; ++y)
        for (int x = 0; x < nSide; ++x)
        {
            // Distance of the pixel's centre from the image's centre, where 1 is the middle of a
            // side and the corners reach about 1.41. The 0.5 keeps the disc symmetric: with nSide
            // 64, columns 31 and 32 both lie half a pixel from c = 32.
            const double r = std::hypot(x + 0.5 - c, y + 0.5 - c) / c;
            double a = 0.0;
            // Alpha is full up to dInner and then follows half a cosine wave down to 0 at dOuter,
            // without a visible edge at either end. With dInner 0.15 and dOuter 1.0 it is one half
            // at r = 0.575. When both radii are equal the division is not reached, as r is then
            // below dInner too.
            if (r < dOuter)
                a = r <= dInner ? 1.0 : 0.5 + 0.5 * std::cos(M_PI * (r - dInner) / (dOuter - dInner));
            // dPeak scales the whole disc and has to stay within 0 to 1, or the alpha leaves the
            // range of a byte.
            image.setPixel(x, y, qRgba(255, 255, 255, int(std::lround(255 * a * dPeak))));
        }
    return image;
}

// A white ring glow peaking at radius dPeak (fraction of the half side).
QImage SoftRing(int nSide, double dPeak, double dWidth)
{
    QImage image = Canvas(nSide, nSide);
    const double c = nSide / 2.0;
    for (int y = 0; y < nSide; ++y)
        for (int x = 0; x < nSide; ++x)
        {
            const double r = std::hypot(x + 0.5 - c, y + 0.5 - c) / c;
            const double d = (r - dPeak) / dWidth;
            // A bell curve: 1 at the peak and about 0.37 at one dWidth to either side. With dPeak
            // 0.9 and dWidth 0.12, a pixel at r = 0.78 gets d = -1 and alpha 94.
            const double a = std::exp(-d * d);
            image.setPixel(x, y, qRgba(255, 255, 255, int(std::lround(255 * a))));
        }
    return image;
}

// Round caps and joins let separately drawn lines meet without notches. A cap reaches half of
// dWidth past the end point, which counts when a line ends near the image's border.
QPen Ink(const QColor& colour, double dWidth)
{
    return QPen(colour, dWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

const QColor kDark(55, 55, 55);

// A generator icon: a shaded disc of the kind's colour with a dark pictogram on it.
QImage GeneratorIcon(const QColor& colour, const std::function<void(QPainter&)>& fnSymbol)
{
    return Draw(64, 64, [&](QPainter& p) {
        // The light centre sits up and left of the disc's centre (32, 32), so the disc looks lit
        // from there.
        QRadialGradient shade(QPointF(26, 24), 34);
        shade.setColorAt(0.0, colour.lighter(125));
        shade.setColorAt(1.0, colour.darker(115));
        p.setPen(QPen(colour.darker(170), 2.0));
        p.setBrush(shade);
        // Radius 29 plus half of the 2 pixel outline is 30, which leaves 2 empty pixels on each
        // side of the 64 pixel canvas.
        p.drawEllipse(QPointF(32, 32), 29, 29);
        // Clears the gradient brush before the symbol is drawn; otherwise closed shapes and paths
        // in the symbol would be filled with the disc's shade. Symbols can rely on starting with
        // no brush and a dark 3 pixel pen.
        p.setBrush(Qt::NoBrush);
        p.setPen(Ink(kDark, 3.0));
        fnSymbol(p);
    });
}

QPainterPath LeafPath(QPointF base, QPointF tip, double dWidth)
{
    const QPointF d = tip - base;
    // The leaf's direction turned by a right angle and scaled, so dWidth is a fraction of the
    // leaf's length and not a number of pixels. From (32, 50) to (32, 14) with 0.3, d is (0, -36)
    // and n is (10.8, 0).
    const QPointF n(-d.y() * dWidth, d.x() * dWidth);
    QPainterPath leaf;
    leaf.moveTo(base);
    // The two curves are mirror images, with n added on one side and subtracted on the other. The
    // curve stays inside its control points: the leaf bulges to about 0.6 of n per side, roughly
    // 6.5 pixels in the example above.
    leaf.cubicTo(base + d * 0.3 + n, base + d * 0.8 + n * 0.6, tip);
    leaf.cubicTo(base + d * 0.8 - n * 0.6, base + d * 0.3 - n, base);
    return leaf;
}

// save and restore keep the caller's pen and brush, so further strokes after a leaf look as they
// would have without it.
void FillLeaf(QPainter& p, QPointF base, QPointF tip, double dWidth, const QColor& fill)
{
    p.save();
    p.setBrush(fill);
    p.setPen(Ink(kDark, 2.0));
    p.drawPath(LeafPath(base, tip, dWidth));
    // The middle vein stops at 85 percent of the length, short of the tip, where the two outlines
    // already run together.
    p.drawLine(base, base + (tip - base) * 0.85);
    p.restore();
}

// Draws with whatever pen is set, so callers choose the line width beforehand. Its signature is
// that of a symbol callback, which lets it be passed to GeneratorIcon directly. Both side branches
// start on the stem, at y = 34 and y = 38.
void YBranch(QPainter& p)
{
    p.drawLine(QPointF(32, 52), QPointF(32, 32));
    p.drawLine(QPointF(32, 34), QPointF(19, 16));
    p.drawLine(QPointF(32, 38), QPointF(46, 18));
}

// The stem runs from a to b with a pair of side strokes at each tick. It uses the current pen and
// changes no painter state.
void Fern(QPainter& p, QPointF a, QPointF b, int nTicks)
{
    p.drawLine(a, b);
    const QPointF d = b - a;
    const QPointF n(-d.y() * 0.28, d.x() * 0.28);
    for (int i = 1; i <= nTicks; ++i)
    {
        // Dividing by nTicks + 1 keeps the ticks off both ends: five ticks lie at 1/6 to 5/6 of
        // the stem.
        const double t = double(i) / (nTicks + 1);
        const QPointF m = a + d * t;
        // Side strokes shrink towards b, from 0.9 of full size at t = 1/6 to 0.5 at t = 5/6. The
        // added part of d leans them towards b as well.
        const double s = 1.0 - 0.6 * t;
        p.drawLine(m, m + (n + d * 0.12) * s);
        p.drawLine(m, m + (-n + d * 0.12) * s);
    }
}

// Everything is scaled by the body's width w. The shackle rises 0.45 w above the body plus half
// its 0.14 w pen, so callers must leave about 0.52 w free on top: for a body 10 wide with its top
// at 7, the lock begins near y = 1.8.
void Padlock(QPainter& p, QRectF body, const QColor& fill)
{
    p.save();
    const double w = body.width();
    p.setPen(Ink(kDark, w * 0.14));
    p.setBrush(Qt::NoBrush);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock, so this is
    // the upper half. The box is 0.9 w high and centred on the body's top edge, which is where
    // both ends of the arc land.
    p.drawArc(QRectF(body.left() + w * 0.2, body.top() - w * 0.45, w * 0.6, w * 0.9), 0, 180 * 16);
    p.drawLine(QPointF(body.left() + w * 0.2, body.top() - w * 0.02), QPointF(body.left() + w * 0.2, body.top()));
    p.drawLine(QPointF(body.right() - w * 0.2, body.top() - w * 0.02), QPointF(body.right() - w * 0.2, body.top()));
    p.setPen(Ink(kDark, w * 0.08));
    p.setBrush(fill);
    // Painted after the shackle, so that the body covers its lower ends.
    p.drawRoundedRect(body, w * 0.12, w * 0.12);
    p.setBrush(kDark);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(body.center().x(), body.center().y() - body.height() * 0.05), w * 0.09, w * 0.09);
    p.restore();
}

void Bullseye(QPainter& p, QPointF c, double r, const QColor& ring)
{
    p.save();
    p.setPen(Qt::NoPen);
    const QColor fills[] = {ring, Qt::white, ring};
    for (int i = 0; i < 3; ++i)
    {
        p.setBrush(fills[i]);
        // Discs of 1.0, 0.68 and 0.36 times r, largest first, as each paints over the middle of
        // the one before. For r = 17 these are about 17, 11.6 and 6.1.
        p.drawEllipse(c, r * (1.0 - i * 0.32), r * (1.0 - i * 0.32));
    }
    p.restore();
}

void Pencil(QPainter& p, QPointF tip, double dLength, double dWidth)
{
    p.save();
    p.translate(tip);
    // y grows downwards in Qt, so minus 45 degrees turns the x axis to the upper right. The pencil
    // is then drawn along that axis with its tip at the origin; a length of 26 from (26, 42) ends
    // near (44.4, 23.6).
    p.rotate(-45);
    p.setPen(Ink(kDark, 1.5));
    p.setBrush(QColor(240, 190, 60));
    p.drawRect(QRectF(dWidth * 1.2, -dWidth / 2, dLength - dWidth * 1.2, dWidth));
    p.setBrush(QColor(235, 215, 180));
    const QPointF cone[] = {QPointF(0, 0), QPointF(dWidth * 1.2, -dWidth / 2), QPointF(dWidth * 1.2, dWidth / 2)};
    p.drawPolygon(cone, 3);
    p.setBrush(QColor(230, 120, 140));
    // The last 0.6 widths are drawn over the end of the shaft, so this has to come after the
    // shaft's rectangle.
    p.drawRect(QRectF(dLength - dWidth * 0.6, -dWidth / 2, dWidth * 0.6, dWidth));
    p.restore();
}

// The generator icons of the node kinds.
void GeneratorIcons()
{
    const QColor green(150, 205, 120), bark(200, 165, 120), leaf(170, 220, 110), steel(170, 190, 210);
    const QColor sand(225, 205, 150), violet(190, 170, 220), legacy(185, 185, 175), rose(225, 170, 160);

    SaveTga(GeneratorIcon(QColor(235, 235, 225), [&](QPainter& p) {
                p.drawLine(QPointF(32, 52), QPointF(32, 34));
                p.setBrush(green);
                p.setPen(Ink(kDark, 2.5));
                // The crown reaches down to y = 38 and covers the top of the trunk, which starts
                // at 34, so no gap shows between them.
                p.drawEllipse(QPointF(32, 26), 14, 12);
                p.drawLine(QPointF(22, 52), QPointF(42, 52));
            }),
            "generator_tree.tga");
    SaveTga(GeneratorIcon(bark, YBranch), "generator_branch_node.tga");
    SaveTga(GeneratorIcon(bark, [&](QPainter& p) {
                YBranch(p);
                p.setBrush(kDark);
                // These are the two tips and the foot of the lines in YBranch; moving those lines
                // means moving the dots too.
                for (QPointF c : {QPointF(19, 16), QPointF(46, 18), QPointF(32, 52)})
                    p.drawEllipse(c, 3.5, 3.5);
            }),
            "generator_branch_node_decorator.tga");
    SaveTga(GeneratorIcon(bark, [&](QPainter& p) {
                p.setPen(Ink(kDark, 1.5));
                p.drawRoundedRect(QRectF(14, 14, 36, 36), 9, 9);
                // Back to the thick pen after the thin frame, because YBranch takes the pen it
                // finds.
                p.setPen(Ink(kDark, 3.0));
                YBranch(p);
            }),
            "generator_branches_subd.tga");
    SaveTga(GeneratorIcon(bark, [&](QPainter& p) {
                p.setPen(Ink(kDark, 1.5));
                YBranch(p);
                p.setBrush(kDark);
                // One dot on each line of YBranch: (39, 28), for example, is the midpoint of the
                // line from (32, 38) to (46, 18).
                for (QPointF c : {QPointF(32, 44), QPointF(26, 26), QPointF(39, 28)})
                    p.drawEllipse(c, 2.5, 2.5);
            }),
            "generator_branch_spine.tga");
    SaveTga(GeneratorIcon(leaf, [&](QPainter& p) { Fern(p, QPointF(22, 52), QPointF(42, 12), 5); }),
            "generator_new_frond.tga");
    SaveTga(GeneratorIcon(bark, [&](QPainter& p) {
                p.drawLine(QPointF(32, 54), QPointF(32, 10));
                p.setBrush(bark.darker(130));
                p.drawEllipse(QPointF(32, 32), 10, 7);
            }),
            "generator_knot.tga");
    SaveTga(GeneratorIcon(bark, [&](QPainter& p) {
                p.drawLine(QPointF(22, 50), QPointF(22, 34));
                p.drawLine(QPointF(42, 50), QPointF(42, 34));
                p.setBrush(bark.darker(125));
                // The upper half of an ellipse, closed by a straight line. Its box runs from y =
                // 18 to 50, so the flat side lies at y = 34, where the two vertical lines begin.
                p.drawChord(QRectF(18, 18, 28, 32), 0, 180 * 16);
            }),
            "generator_cap.tga");
    SaveTga(GeneratorIcon(sand, [&](QPainter& p) {
                p.drawLine(QPointF(20, 50), QPointF(44, 50));
                const QPointF fin[] = {QPointF(22, 50), QPointF(34, 16), QPointF(44, 50)};
                p.setBrush(sand.darker(125));
                p.drawPolygon(fin, 3);
            }),
            "generator_fin.tga");
    SaveTga(GeneratorIcon(steel, [&](QPainter& p) {
                p.setPen(QPen(kDark, 3.0, Qt::DashLine));
                p.drawRect(QRectF(18, 18, 28, 28));
                p.setPen(Ink(kDark, 3.0));
                p.drawLine(QPointF(26, 32), QPointF(38, 32));
                p.drawLine(QPointF(32, 26), QPointF(32, 38));
            }),
            "generator_proxy.tga");
    SaveTga(GeneratorIcon(rose, [&](QPainter& p) { Bullseye(p, QPointF(32, 32), 17, QColor(200, 60, 60)); }),
            "generator_target.tga");
    SaveTga(GeneratorIcon(sand, [&](QPainter& p) {
                p.setPen(QPen(kDark, 3.0, Qt::DashLine));
                p.drawEllipse(QPointF(32, 38), 18, 9);
                p.setPen(Ink(kDark, 3.0));
                p.drawLine(QPointF(32, 38), QPointF(32, 14));
            }),
            "generator_zone.tga");
    SaveTga(GeneratorIcon(sand, [&](QPainter& p) {
                p.setPen(Ink(kDark, 2.0));
                p.drawEllipse(QPointF(32, 32), 18, 12);
                p.drawLine(QPointF(14, 32), QPointF(50, 32));
                p.drawLine(QPointF(32, 20), QPointF(32, 44));
                p.drawEllipse(QPointF(32, 32), 9, 12);
            }),
            "generator_zone_mesh.tga");
    SaveTga(GeneratorIcon(green, [&](QPainter& p) {
                // The middle leaf is painted first, so the two side leaves overlap it at their
                // common base.
                FillLeaf(p, QPointF(32, 50), QPointF(32, 14), 0.3, leaf);
                FillLeaf(p, QPointF(32, 50), QPointF(14, 26), 0.3, leaf);
                FillLeaf(p, QPointF(32, 50), QPointF(50, 26), 0.3, leaf);
            }),
            "generator_leaf_batch.tga");
    SaveTga(GeneratorIcon(green, [&](QPainter& p) {
                p.setPen(Ink(kDark, 2.0));
                p.setBrush(QColor(245, 245, 235));
                p.drawRect(QRectF(17, 14, 30, 36));
                FillLeaf(p, QPointF(32, 46), QPointF(32, 18), 0.35, leaf);
            }),
            "generator_leaf_card.tga");
    SaveTga(GeneratorIcon(green, [&](QPainter& p) {
                FillLeaf(p, QPointF(20, 48), QPointF(46, 16), 0.32, leaf);
                p.setPen(Ink(kDark, 1.5));
                p.drawLine(QPointF(30, 36), QPointF(26, 26));
                p.drawLine(QPointF(36, 29), QPointF(42, 34));
            }),
            "generator_leaf_mesh.tga");
    SaveTga(GeneratorIcon(legacy, [&](QPainter& p) { FillLeaf(p, QPointF(22, 48), QPointF(44, 16), 0.3, leaf); }),
            "generator_leaf.tga");
    SaveTga(GeneratorIcon(steel, [&](QPainter& p) {
                p.setPen(Ink(kDark, 2.5));
                p.drawEllipse(QPointF(32, 18), 11, 4);
                // Only the lower half of the bottom ellipse, as the far half would be hidden. Its
                // box is centred on y = 46 and spans x = 21 to 43, so the arc meets the ends of
                // the two walls.
                p.drawArc(QRectF(21, 42, 22, 8), 180 * 16, 180 * 16);
                p.drawLine(QPointF(21, 18), QPointF(21, 46));
                p.drawLine(QPointF(43, 18), QPointF(43, 46));
                p.drawLine(QPointF(32, 22), QPointF(32, 50));
            }),
            "generator_branch_mesh_node.tga");
    SaveTga(GeneratorIcon(violet, [&](QPainter& p) {
                const QPointF zig[] = {QPointF(14, 40), QPointF(22, 24), QPointF(30, 40), QPointF(38, 24),
                                       QPointF(46, 40), QPointF(50, 32)};
                p.drawPolyline(zig, 6);
            }),
            "generator_stitch_node.tga");
    SaveTga(GeneratorIcon(violet, [&](QPainter& p) {
                p.setPen(Ink(kDark, 2.5));
                p.drawRect(QRectF(18, 24, 22, 22));
                p.drawRect(QRectF(26, 16, 22, 22));
                // Joins the matching corners of the two squares, which are shifted against each
                // other by (8, -8).
                p.drawLine(QPointF(18, 24), QPointF(26, 16));
                p.drawLine(QPointF(40, 24), QPointF(48, 16));
                p.drawLine(QPointF(40, 46), QPointF(48, 38));
                p.drawLine(QPointF(18, 46), QPointF(26, 38));
            }),
            "generator_cage.tga");
    SaveTga(GeneratorIcon(violet, [&](QPainter& p) {
                p.setPen(Ink(kDark, 2.0));
                p.drawRect(QRectF(16, 16, 32, 32));
                p.setPen(Ink(kDark, 3.0));
                p.drawRoundedRect(QRectF(21, 21, 22, 22), 9, 9);
            }),
            "generator_subdiv.tga");

    // The legacy spine generator by its geometry: branch, frond, frond of leaf style, and both.
    const auto spine = [&](QPainter& p) {
        QPainterPath curve;
        curve.moveTo(30, 54);
        curve.cubicTo(26, 40, 38, 28, 34, 10);
        // Relies on the empty brush left by GeneratorIcon: drawPath would otherwise fill the area
        // between the open curve and its chord.
        p.drawPath(curve);
    };
    SaveTga(GeneratorIcon(legacy, spine), "Legacy/generator_spine.tga");
    SaveTga(GeneratorIcon(legacy, YBranch), "Legacy/generator_branch.tga");
    SaveTga(GeneratorIcon(legacy, [&](QPainter& p) { Fern(p, QPointF(24, 52), QPointF(40, 12), 4); }),
            "Legacy/generator_frond.tga");
    SaveTga(GeneratorIcon(legacy,
                          [&](QPainter& p) { FillLeaf(p, QPointF(26, 52), QPointF(38, 12), 0.25, leaf); }),
            "Legacy/generator_frond_leaf.tga");
    SaveTga(GeneratorIcon(legacy, [&](QPainter& p) {
                YBranch(p);
                p.setPen(Ink(kDark, 2.0));
                Fern(p, QPointF(32, 36), QPointF(46, 18), 3);
            }),
            "Legacy/generator_branch-frond.tga");
    SaveTga(GeneratorIcon(legacy, [&](QPainter& p) {
                YBranch(p);
                FillLeaf(p, QPointF(38, 30), QPointF(48, 14), 0.3, leaf);
            }),
            "Legacy/generator_branch-frond-leaf.tga");
}

// Group marks under a collapsed icon: the rim of the icon and the edges of a stack of
// discs below it (the image's middle row lies on the icon's lowest point).
QImage GroupMark(bool bTop, const QColor& colour)
{
    return Draw(64, 32, [&](QPainter& p) {
        p.setPen(Ink(colour, 4.0));
        // Both kinds of arc are centred on 270 degrees, straight down: 215 + 110 / 2 and 220 + 100
        // / 2. The rim's lowest point is at y = 14; the stack's arcs follow at 20 and 27 and
        // narrow from 44 to 34, like discs further back.
        if (bTop)
            p.drawArc(QRectF(6, -38, 52, 52), 215 * 16, 110 * 16);
        else
            for (int i = 0; i < 2; ++i)
                p.drawArc(QRectF(10 + 5 * i, -26 + 7 * i, 44 - 10 * i, 46), 220 * 16, 100 * 16);
    });
}

// A list icon of the diagram (forces, mesh forces, collision objects).
QImage ListIcon(int nKind, bool bHover)
{
    return Draw(64, 64, [&](QPainter& p) {
        // Hovering changes just the base colour; shade, outline and pictogram are the same in both
        // states.
        const QColor base = bHover ? QColor(250, 230, 140) : QColor(210, 220, 230);
        QRadialGradient shade(QPointF(26, 24), 34);
        shade.setColorAt(0.0, base.lighter(115));
        shade.setColorAt(1.0, base.darker(115));
        p.setPen(QPen(base.darker(170), 2.0));
        p.setBrush(shade);
        p.drawEllipse(QPointF(32, 32), 29, 29);
        p.setBrush(Qt::NoBrush);
        p.setPen(Ink(kDark, 3.0));
        switch (nKind)
        {
        case 0:  // forces: three streaks and an arrow head
            // The i % 2 starts the middle streak 4 pixels further right, at x = 20. That streak
            // lies at y = 32, the height of the arrow's tip.
            for (int i = 0; i < 3; ++i)
                p.drawLine(QPointF(16 + 4 * (i % 2), 22 + 10 * i), QPointF(40, 22 + 10 * i));
            p.drawLine(QPointF(40, 22), QPointF(48, 32));
            p.drawLine(QPointF(40, 42), QPointF(48, 32));
            break;
        case 1:  // mesh forces: a mesh patch with an arrow out of it
            p.setPen(Ink(kDark, 2.0));
            // Three lines each way, 10 pixels apart, give a patch of 2 x 2 cells from (16, 26) to
            // (36, 46). The arrow starts at its upper right corner.
            for (int i = 0; i < 3; ++i)
            {
                p.drawLine(QPointF(16, 26 + 10 * i), QPointF(36, 26 + 10 * i));
                p.drawLine(QPointF(16 + 10 * i, 26), QPointF(16 + 10 * i, 46));
            }
            p.setPen(Ink(kDark, 3.0));
            p.drawLine(QPointF(36, 26), QPointF(48, 14));
            p.drawLine(QPointF(48, 14), QPointF(40, 15));
            p.drawLine(QPointF(48, 14), QPointF(47, 22));
            break;
        default:  // collision objects: a ball
            p.setBrush(QColor(160, 170, 185));
            p.drawEllipse(QPointF(32, 32), 14, 14);
            p.setPen(Ink(Qt::white, 2.0));
            p.drawArc(QRectF(23, 23, 14, 14), 100 * 16, 70 * 16);
            break;
        }
    });
}

// The diagram's textures.
void DiagramTextures()
{
    Save(Draw(256, 64,
              [](QPainter& p) {
                  QLinearGradient soil(0, 0, 0, 64);
                  soil.setColorAt(0.0, QColor(120, 160, 90, 0));
                  soil.setColorAt(0.45, QColor(110, 150, 80, 200));
                  soil.setColorAt(1.0, QColor(95, 75, 55, 255));
                  p.fillRect(QRectF(0, 0, 256, 64), soil);
                  // Fade out to both sides.
                  p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                  // DestinationIn multiplies what is already painted by the alpha of the new
                  // paint, so the black in these colours has no effect. At x = 25.6, halfway to
                  // the first full stop, the ground keeps about half its alpha.
                  QLinearGradient sides(0, 0, 256, 0);
                  sides.setColorAt(0.0, QColor(0, 0, 0, 0));
                  sides.setColorAt(0.2, QColor(0, 0, 0, 255));
                  sides.setColorAt(0.8, QColor(0, 0, 0, 255));
                  sides.setColorAt(1.0, QColor(0, 0, 0, 0));
                  p.fillRect(QRectF(0, 0, 256, 64), sides);
              }),
         "generation_ground.png");
    Save(SoftDisc(64, 0.15, 1.0, 1.0), "generator_shadow.png");
    Save(Draw(64, 64,
              [](QPainter& p) {
                  p.setPen(QPen(Qt::white, 3.0));
                  // The outer edge is at 29.5 + 1.5 = 31, which keeps the ring one pixel inside
                  // the canvas.
                  p.drawEllipse(QPointF(32, 32), 29.5, 29.5);
              }),
         "generator_ring.png");
    Save(Draw(32, 32,
              [](QPainter& p) {
                  p.setPen(Qt::NoPen);
                  p.setBrush(Qt::white);
                  p.drawEllipse(QPointF(16, 16), 12, 12);
              }),
         "generator_link.png");
    Save(Draw(32, 32,
              [](QPainter& p) {
                  p.setPen(Ink(QColor(255, 220, 80), 3.0));
                  p.drawLine(QPointF(6, 16), QPointF(24, 16));
                  p.drawLine(QPointF(18, 9), QPointF(25, 16));
                  p.drawLine(QPointF(18, 23), QPointF(25, 16));
              }),
         "ForceIndicator.png");
    Save(Draw(32, 32,
              [](QPainter& p) {
                  p.setPen(QPen(kDark, 2.0));
                  p.setBrush(QColor(120, 220, 255));
                  p.drawEllipse(QPointF(16, 16), 9, 9);
              }),
         "NodeIndicator.png");
    // The glow peaks at 0.9 * 32 = 28.8 pixels from the centre, close to the radius 29 of the
    // discs that GeneratorIcon draws.
    SaveTga(SoftRing(64, 0.9, 0.12), "generator_highlight.tga");
    // Points down, at the generator under the first-use hint.
    Save(Draw(32, 32,
              [](QPainter& p) {
                  const QPointF head[] = {QPointF(4, 6), QPointF(28, 6), QPointF(16, 28)};
                  p.setPen(Qt::NoPen);
                  p.setBrush(QColor(230, 230, 230));
                  p.drawPolygon(head, 3);
              }),
         "arrow.png");
    Save(Draw(64, 64, [](QPainter& p) { Pencil(p, QPointF(26, 42), 26, 8); }), "generator_hand-drawn.png");
    Save(Draw(64, 64, [](QPainter& p) { Bullseye(p, QPointF(40, 24), 8, QColor(210, 50, 50)); }),
         "generator_target.png");
    Save(Draw(32, 32, [](QPainter& p) { Padlock(p, QRectF(8, 14, 16, 13), QColor(200, 200, 200)); }),
         "generator_not_hand_drawn_source.png");
    Save(Draw(64, 64,
              [](QPainter& p) {
                  p.setPen(Qt::NoPen);
                  p.setBrush(QColor(40, 40, 40, 150));
                  p.drawEllipse(QPointF(32, 32), 29, 29);
                  p.setBrush(Qt::NoBrush);
                  p.setPen(Ink(QColor(235, 235, 235), 3.0));
                  // The lids span 20 to 160 and 200 to 340 degrees, which leaves the corners of
                  // the eye open. The slash comes last so that it crosses both.
                  p.drawArc(QRectF(16, 22, 32, 22), 20 * 16, 140 * 16);
                  p.drawArc(QRectF(16, 20, 32, 22), 200 * 16, 140 * 16);
                  p.drawLine(QPointF(18, 48), QPointF(46, 16));
              }),
         "generator_hidden.png");
    Save(Draw(64, 64,
              [](QPainter& p) {
                  p.setPen(QPen(Qt::white, 3.0, Qt::DashLine));
                  p.drawEllipse(QPointF(32, 32), 27, 27);
                  p.setPen(Ink(Qt::white, 5.0));
                  p.drawLine(QPointF(32, 20), QPointF(32, 44));
                  p.drawLine(QPointF(20, 32), QPointF(44, 32));
              }),
         "generator_drop.png");
    const QColor plain(235, 235, 235), selected(255, 240, 90);
    Save(GroupMark(true, plain), "generator_group_top.png");
    Save(GroupMark(true, selected), "generator_group_top_selected.png");
    Save(GroupMark(false, plain), "generator_group_bottom.png");
    Save(GroupMark(false, selected), "generator_group_bottom_selected.png");
    // The first argument picks the pictogram: 1 is the mesh patch, 0 the streaks, and 2 reaches
    // the default case with the ball.
    Save(ListIcon(1, false), "mesh_force_icon.png");
    Save(ListIcon(1, true), "mesh_force_icon_hover.png");
    Save(ListIcon(0, false), "force_icon.png");
    Save(ListIcon(0, true), "force_icon_hover.png");
    Save(ListIcon(2, false), "collision_object_icon.png");
    Save(ListIcon(2, true), "collision_object_icon_hover.png");
    Save(Draw(64, 64,
              [](QPainter& p) {
                  p.setPen(Ink(Qt::white, 3.0));
                  p.drawEllipse(QPointF(32, 32), 24, 24);
                  for (int i = 0; i < 4; ++i)
                  {
                      // A new transform for each stroke, so the angles do not add up. map rotates
                      // about the origin first and then moves to the centre: for i = 1, (0, -30)
                      // becomes (30, 0) and then (62, 32).
                      QTransform t;
                      t.translate(32, 32);
                      t.rotate(90.0 * i);
                      p.drawLine(t.map(QPointF(0, -30)), t.map(QPointF(0, -16)));
                  }
              }),
         "generator_crosshair.png");
    Save(SoftRing(64, 0.82, 0.22), "object_selected.png");
    SaveTga(GeneratorIcon(QColor(150, 160, 175), [](QPainter& p) {
                p.setPen(Ink(QColor(240, 240, 240), 3.0));
                const double sizes[] = {14, 10, 7};
                const QPointF corners[] = {QPointF(14, 26), QPointF(32, 34), QPointF(44, 18)};
                for (int i = 0; i < 3; ++i)
                {
                    const double s = sizes[i];
                    const QPointF c = corners[i];
                    // Four points in the order of a letter Z: along the top, down the diagonal to
                    // the lower left, then along the bottom.
                    const QPointF z[] = {c, c + QPointF(s, 0), c + QPointF(0, s), c + QPointF(s, s)};
                    p.drawPolyline(z, 4);
                }
            }),
            "zzz.tga");
    Save(Draw(64, 64,
              [](QPainter& p) {
                  const QPointF band[] = {QPointF(30, 2), QPointF(44, 2), QPointF(62, 20), QPointF(62, 34)};
                  p.setPen(QPen(QColor(150, 70, 0), 1.5));
                  p.setBrush(QColor(245, 140, 30));
                  p.drawPolygon(band, 4);
                  p.setPen(Qt::NoPen);
                  p.setBrush(Qt::white);
                  for (int i = 0; i < 3; ++i)
                      p.drawEllipse(QPointF(43 + 5 * i, 11 + 5 * i), 1.8, 1.8);
              }),
         "beta_overlay.png");
    // The lock stays in the lower left of the 64 pixel square and the rest is transparent, so an
    // icon beneath it remains visible.
    Save(Draw(64, 64, [](QPainter& p) { Padlock(p, QRectF(8, 40, 18, 15), QColor(240, 200, 80)); }),
         "lock_overlay.png");
}

// The ribbon buttons and the hand-drawing menu icons.
void ToolBarIcons()
{
    const QColor light(215, 215, 215);
    Save(Draw(32, 32,
              [&](QPainter& p) {
                  p.setPen(Ink(light, 3.0));
                  for (int i = 0; i < 3; ++i)
                      p.drawLine(QPointF(5, 8 + 8 * i), QPointF(19, 8 + 8 * i));
                  const QPointF tri[] = {QPointF(22, 13), QPointF(30, 13), QPointF(26, 19)};
                  // Without a pen the triangle keeps its exact size; the 3 pixel pen used for the
                  // bars would thicken and round it.
                  p.setPen(Qt::NoPen);
                  p.setBrush(light);
                  p.drawPolygon(tri, 3);
              }),
         "Generation ToolBar/actions.png");
    Save(Draw(32, 32,
              [&](QPainter& p) {
                  p.setPen(Ink(light, 2.0));
                  p.setBrush(Qt::NoBrush);
                  p.drawRoundedRect(QRectF(4, 4, 24, 24), 5, 5);
                  p.setPen(Qt::NoPen);
                  p.setBrush(light);
                  for (QPointF c : {QPointF(10, 10), QPointF(22, 10), QPointF(16, 16), QPointF(10, 22), QPointF(22, 22)})
                      p.drawEllipse(c, 2.5, 2.5);
              }),
         "Generation ToolBar/randomize.png");
    Save(Draw(32, 32,
              [&](QPainter& p) {
                  p.setPen(Ink(light, 2.0));
                  const QPointF tree[] = {QPointF(9, 26), QPointF(9, 6), QPointF(3, 16)};
                  p.drawPolygon(tree, 3);
                  // The arrow between the two shapes: a shaft and two strokes that meet at its
                  // right end, (19, 16).
                  p.drawLine(QPointF(13, 16), QPointF(19, 16));
                  p.drawLine(QPointF(16, 13), QPointF(19, 16));
                  p.drawLine(QPointF(16, 19), QPointF(19, 16));
                  p.drawRect(QRectF(22, 7, 7, 18));
              }),
         "Generation ToolBar/simplify.png");
    Save(Draw(32, 32,
              [&](QPainter& p) {
                  p.setPen(Ink(light, 2.0));
                  p.drawEllipse(QPointF(16, 16), 13, 13);
                  p.setPen(Ink(light, 3.0));
                  p.drawLine(QPointF(16, 24), QPointF(16, 9));
                  p.drawLine(QPointF(10, 15), QPointF(16, 9));
                  p.drawLine(QPointF(22, 15), QPointF(16, 9));
              }),
         "Generation ToolBar/Upgrade.png");
    Save(Draw(16, 16, [](QPainter& p) { Bullseye(p, QPointF(8, 8), 7, QColor(210, 50, 50)); }),
         "Generation ToolBar/target.png");
    Save(Draw(16, 16, [](QPainter& p) { Padlock(p, QRectF(3, 7, 10, 8), QColor(240, 200, 80)); }),
         "Generation ToolBar/lock.png");
}

// Cursors: a 32 x 32 black shape with a white border (image: black where drawn; mask: black
// where the cursor is opaque), as 1-bit images.
void SaveCursor(const QPainterPath& shape, const QPainterPath& lines, const char* pszImage, const char* pszMask)
{
    QImage ink(32, 32, QImage::Format_ARGB32);
    ink.fill(Qt::white);
    QImage mask(32, 32, QImage::Format_ARGB32);
    mask.fill(Qt::white);
    {
        QPainter p(&mask);
        // The 3 pixel pen grows the shape by 1.5 pixels on each side. In that rim the mask is
        // black while the ink image stays white, which gives the cursor its white border.
        p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::black);
        p.drawPath(shape);
    }
    {
        QPainter p(&ink);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(shape);
        // White lines inside the black shape separate the fingers. The mask is not changed there,
        // so the lines show as opaque white and not as gaps.
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(lines);
    }
    // Both painters have ended with their blocks before the images are read here. They draw
    // without antialiasing, so the pixels are pure black or white, and the threshold conversion
    // adds no dither pattern.
    Save(ink.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), pszImage);
    Save(mask.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), pszMask);
}

// A hand pointing up with the tip of its finger at the hot spot (5, 0).
void HandCursors()
{
    QPainterPath point;
    point.addRoundedRect(QRectF(3, 1, 5, 14), 2.5, 2.5);
    point.addRoundedRect(QRectF(3, 11, 15, 14), 4, 4);
    // Three bent fingers, each 3.5 pixels further right and 1 lower than the one before. They are
    // 4 wide, so neighbours overlap by half a pixel.
    for (int i = 0; i < 3; ++i)
        point.addRoundedRect(QRectF(8 + 3.5 * i, 8 + i, 4, 8), 2, 2);
    point.addRoundedRect(QRectF(0, 14, 5, 7), 2.5, 2.5);
    QPainterPath pointLines;
    for (int i = 0; i < 3; ++i)
    {
        // Each line follows the left edge of a bent finger, at x = 8, 11.5 and 15.
        pointLines.moveTo(8 + 3.5 * i, 12 + i);
        pointLines.lineTo(8 + 3.5 * i, 16);
    }
    // simplified merges the overlapping rectangles into one outline. A QPainterPath fills by the
    // odd-even rule by default, so unmerged overlaps would come out as holes.
    SaveCursor(point.simplified(), pointLines, "Generation ToolBar/hand_point.bmp",
               "Generation ToolBar/hand_point_mask.bmp");

    // A closed fist below the same point, the knuckles at the top.
    QPainterPath grab;
    for (int i = 0; i < 4; ++i)
        grab.addRoundedRect(QRectF(2 + 3.8 * i, 1, 4.4, 8), 2.2, 2.2);
    grab.addRoundedRect(QRectF(2, 5, 16, 14), 4, 4);
    grab.addRoundedRect(QRectF(-0.5, 8, 5, 7), 2.5, 2.5);
    QPainterPath grabLines;
    // Starts at 1 because the lines mark the left edges of the second to fourth finger, at x =
    // 5.8, 9.6 and 13.4; the first finger's left edge is the outline itself.
    for (int i = 1; i < 4; ++i)
    {
        grabLines.moveTo(2 + 3.8 * i, 2);
        grabLines.lineTo(2 + 3.8 * i, 7);
    }
    SaveCursor(grab.simplified(), grabLines, "Generation ToolBar/hand_grab.bmp", "Generation ToolBar/hand_grab_mask.bmp");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::printf("usage: %s <app_data folder>\n", argv[0]);
        return 1;
    }
    // Has to come before the QGuiApplication, which chooses its platform plugin when it is
    // constructed. The offscreen plugin lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Must be set before the first group function runs: with an empty folder, PathOf would build
    // paths that start at the root.
    g_folder = QString::fromLocal8Bit(argv[1]);
    // The four groups share nothing but the folder and the result flag, so none needs another to
    // have run first.
    DiagramTextures();
    GeneratorIcons();
    ToolBarIcons();
    HandCursors();
    return g_bOk ? 0 : 1;
}
