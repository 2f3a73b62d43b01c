// Writes the window's images into a data folder (data/app_data): the sub-window and dock
// button icons of AppStyle/, the Help menu's link icons, the MDI background, the two
// manipulator cursors (1-bit image and mask), the asset panes' button icons and their drag
// cursor, the cutout editor's tool buttons and the wind wizard's seven plant pictures. Only
// shapes are drawn, with no font, so the files are the same on every run:
//     SylvaformMakeAppData data/app_data
#include <cmath>
#include <cstdio>
#include <string>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace {

// Draws each picture in memory with QPainter and writes it below one folder. main sets this folder
// from its argument before the first Save, and Save puts it in front of the relative names it is
// given. The drawing functions touch no shared state: each takes at most small kind numbers and
// returns a finished image, so main alone ties a number to a file name. Only the two bitmap
// cursors go another way, as paths that SaveCursor turns into an image and a mask.
QString g_folder;

// The file format follows from the suffix of the name (.png or .bmp), as no format is passed to
// QImage::save. A failed write is printed and returned as false, so the caller can go on with the
// other images.
bool Save(const QImage& image, const char* pszName)
{
    const QString path = g_folder + QLatin1Char('/') + QLatin1String(pszName);
    // QImage::save does not create folders, so names with a subfolder such as "Wind
    // Wizard/palm.png" need theirs made first. mkpath also succeeds when the folder is already
    // there.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path))
    {
        std::printf("could not write %s\n", path.toLocal8Bit().constData());
        return false;
    }
    std::printf("wrote %s\n", path.toLocal8Bit().constData());
    return true;
}

// The pictures with a see-through ground start from this square.
QImage Canvas(int nSide)
{
    QImage image(nSide, nSide, QImage::Format_ARGB32);
    // A QImage made from a size holds undefined pixels, so without this fill the places no shape
    // covers would show garbage.
    image.fill(Qt::transparent);
    return image;
}

// The small light-grey buttons of the sub-window menu and the dock title bars.
QImage ButtonIcon(int nKind)
{
    QImage image = Canvas(16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(210, 210, 210), 1.6, Qt::SolidLine, Qt::RoundCap));
    switch (nKind)
    {
    case 0:  // close: a cross
        p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
        break;
    case 1:  // float: two overlapping frames
        // Thinner than the strokes of the other two kinds, as two frames have to stay apart within
        // 16 pixels.
        p.setPen(QPen(QColor(210, 210, 210), 1.2));
        p.drawRect(QRectF(6.5, 3.5, 6, 6));
        // Covers the corner of the rear frame that lies inside the front one (6.5 to 9.5 both
        // ways), so the front frame looks solid. It has to come after the rear frame and before
        // the front outline.
        p.fillRect(QRectF(3.5, 6.5, 6, 6), QColor(70, 70, 70));
        p.drawRect(QRectF(3.5, 6.5, 6, 6));
        break;
    default:  // minimise: a bar
        p.drawLine(QPointF(4.5, 11.5), QPointF(11.5, 11.5));
        break;
    }
    return image;
}

// The link icons: a rounded tile of one colour with a white sign.
QImage LinkIcon(int nKind)
{
    QImage image = Canvas(16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tiles[] = {QColor(64, 150, 210), QColor(200, 50, 50), QColor(60, 90, 160), QColor(70, 140, 70)};
    p.setPen(Qt::NoPen);
    // nKind indexes the four tiles directly, so it must be 0 to 3; the default case of the switch
    // below does not catch a larger number.
    p.setBrush(tiles[nKind]);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setBrush(Qt::white);
    switch (nKind)
    {
    case 0:  // news: a speech bubble
    {
        QPainterPath bubble;
        bubble.addEllipse(QRectF(3, 3.5, 10, 7));
        bubble.moveTo(5, 9);
        bubble.lineTo(4, 13);
        bubble.lineTo(8, 10);
        p.drawPath(bubble.simplified());
        break;
    }
    case 1:  // videos: a play triangle
    {
        const QPointF tri[] = {QPointF(6, 4), QPointF(12, 8), QPointF(6, 12)};
        p.drawPolygon(tri, 3);
        break;
    }
    case 2:  // community: two heads
        p.drawEllipse(QRectF(3, 4, 4, 4));
        p.drawEllipse(QRectF(9, 4, 4, 4));
        p.drawRoundedRect(QRectF(2, 9, 6, 4), 2, 2);
        p.drawRoundedRect(QRectF(8, 9, 6, 4), 2, 2);
        break;
    default:  // the program's own: a leaf
    {
        QPainterPath leaf;
        leaf.moveTo(3, 13);
        leaf.cubicTo(3, 5, 8, 3, 13, 3);
        leaf.cubicTo(13, 9, 10, 13, 3, 13);
        p.drawPath(leaf);
        // The vein takes the colour of the tile behind the leaf, so it looks cut out of the white.
        // A change to the last tile colour carries over to it.
        p.setPen(QPen(tiles[3], 1));
        p.drawLine(QPointF(4, 12), QPointF(10, 6));
        break;
    }
    }
    return image;
}

// A faint tree in the middle of the empty MDI area (drawn over the grey of the theme).
QImage Background()
{
    QImage image = Canvas(360);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // An alpha of 18 out of 255 is about 7 percent cover. The shapes are painted one after
    // another, so where two overlap, such as the trunk's top and the large crown, the white adds
    // up to about 14 percent.
    const QColor ink(255, 255, 255, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    QPainterPath trunk;
    trunk.moveTo(168, 330);
    // The trunk narrows from 24 pixels at the ground (168 to 192) to 8 at the top (176 to 184),
    // evenly about x = 180, the middle of the canvas.
    trunk.cubicTo(172, 260, 170, 220, 176, 170);
    trunk.lineTo(184, 170);
    trunk.cubicTo(190, 220, 188, 260, 192, 330);
    trunk.closeSubpath();
    p.drawPath(trunk);
    // Three rounded crowns.
    p.drawEllipse(QPointF(180, 130), 92, 78);
    // The side crowns sit 52 pixels to either side of x = 180; move both to keep the tree even.
    p.drawEllipse(QPointF(128, 170), 58, 46);
    p.drawEllipse(QPointF(232, 170), 58, 46);
    // A ground line.
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(110, 332), QPointF(250, 332));
    return image;
}

// Cursors: a 32 x 32 black shape with a white border (image: black where drawn; mask: black
// where the cursor is opaque), as 1-bit images.
void SaveCursor(const QPainterPath& shape, const char* pszImage, const char* pszMask)
{
    // Image and mask are painted from the same path and differ only in the pen. Read together,
    // black in both gives a black pixel, white in the image over black in the mask gives the white
    // border, and white in both leaves the screen visible. Neither painter turns on antialiasing,
    // so the edges stay pure black or white.
    QImage ink(32, 32, QImage::Format_ARGB32);
    ink.fill(Qt::white);
    QImage mask(32, 32, QImage::Format_ARGB32);
    mask.fill(Qt::white);
    {
        QPainter p(&mask);
        // The pen is centred on the outline, so a width of 3 makes the mask reach 1.5 pixels past
        // the shape. That rim is the white border, as the image is painted without a pen.
        p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::black);
        p.drawPath(shape);
    }
    {
        QPainter p(&ink);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(shape);
    }
    // ThresholdDither sends each pixel to black or white by its own brightness; a diffusing dither
    // could scatter dots once a grey came in.
    Save(ink.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), pszImage);
    Save(mask.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), pszMask);
}

// Four arrows around the hot spot (13, 13).
QPainterPath SizeAllShape()
{
    QPainterPath path;
    // The middle of pixel 13, so that the shape is centred on the hot spot's pixel and not on its
    // corner.
    const double c = 13.5;
    for (int i = 0; i < 4; ++i)
    {
        QTransform t;
        // Qt applies the transform added last first: the arrow is turned about its own origin and
        // then moved to the centre. For i = 1 the tip (0, -12) turns to (12, 0) and lands at
        // (25.5, 13.5), the arrow to the right. With the two calls swapped the arrows would swing
        // around the image's corner.
        t.translate(c, c);
        t.rotate(90.0 * i);
        QPainterPath arrow;
        arrow.moveTo(0, -12);
        arrow.lineTo(4, -7);
        arrow.lineTo(1, -7);
        arrow.lineTo(1, -1);
        arrow.lineTo(-1, -1);
        arrow.lineTo(-1, -7);
        arrow.lineTo(-4, -7);
        arrow.closeSubpath();
        path.addPath(t.map(arrow));
    }
    // The shafts stop one pixel short of the centre; this square fills the middle where the four
    // meet.
    path.addRect(QRectF(c - 2, c - 2, 4, 4));
    return path.simplified();
}

// A circular arrow around the hot spot (12, 12).
QPainterPath RotateShape()
{
    const double c = 12.5;
    QPainterPath ring;
    ring.addEllipse(QPointF(c, c), 10, 10);
    QPainterPath hole;
    hole.addEllipse(QPointF(c, c), 7, 7);
    QPainterPath gap;
    // The upper right quarter, from the centre outwards. Its side of 11 is more than the ring's
    // radius of 10, so it cuts the 3 pixel band right through and leaves three quarters of a
    // circle.
    gap.addRect(QRectF(c, c - 11, 11, 11));
    QPainterPath arc = ring.subtracted(hole).subtracted(gap);
    QPainterPath head;
    head.moveTo(c + 0.5, c - 14);
    // The tip lies 8.5 above the centre, halfway between the radii 7 and 10, so the head continues
    // the middle line of the band into the gap.
    head.lineTo(c + 6.5, c - 8.5);
    head.lineTo(c + 0.5, c - 3);
    head.closeSubpath();
    QPainterPath dot;
    dot.addEllipse(QPointF(c, c), 1.5, 1.5);
    return arc.united(head).united(dot).simplified();
}

// The asset panes' buttons: 0 drag handle (four arrows), 1 copy/paste (two sheets), 2 move up,
// 3 move down (triangles), 4 go to (an arrow to the right), 5 import (a plus on a sheet).
QImage AssetBarIcon(int nKind)
{
    // The drag handle alone is 32 pixels wide; its coordinates below run to 30, those of the other
    // kinds stay within 16.
    const int nSide = nKind == 0 ? 32 : 16;
    QImage image = Canvas(nSide);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor light(215, 215, 215);
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    switch (nKind)
    {
    case 0:
    {
        p.setPen(QPen(light, 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 6), QPointF(16, 26));
        p.drawLine(QPointF(6, 16), QPointF(26, 16));
        p.setPen(Qt::NoPen);
        // Each triangle reaches from 2 to 8 pixels off its edge of the image, while the shafts end
        // at 6, so the heads cover the round caps of the lines.
        const QPointF heads[4][3] = {{{16, 2}, {11, 8}, {21, 8}},
                                     {{16, 30}, {11, 24}, {21, 24}},
                                     {{2, 16}, {8, 11}, {8, 21}},
                                     {{30, 16}, {24, 11}, {24, 21}}};
        for (const auto& head : heads)
            p.drawPolygon(head, 3);
        break;
    }
    case 1:
        p.setPen(QPen(light, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2.5, 2.5, 7, 9));
        // The front sheet is filled, unlike the one behind it, and so hides the lines of the rear
        // sheet that pass under it.
        p.setBrush(QColor(90, 90, 90));
        p.drawRect(QRectF(6.5, 5.5, 7, 9));
        break;
    case 2:
    {
        const QPointF up[3] = {{8, 3}, {14, 12}, {2, 12}};
        p.drawPolygon(up, 3);
        break;
    }
    case 3:
    {
        const QPointF down[3] = {{8, 13}, {14, 4}, {2, 4}};
        p.drawPolygon(down, 3);
        break;
    }
    case 4:
    {
        p.setPen(QPen(light, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2.5, 8), QPointF(10, 8));
        p.setPen(Qt::NoPen);
        const QPointF head[3] = {{14.5, 8}, {9, 3}, {9, 13}};
        p.drawPolygon(head, 3);
        break;
    }
    case 6:  // export: an arrow leaving a tray
    {
        p.setPen(QPen(light, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(2.5, 13.5), QPointF(13.5, 13.5), QPointF(13.5, 8.5)}));
        p.drawLine(QPointF(8, 10), QPointF(8, 3));
        p.setPen(Qt::NoPen);
        p.setBrush(light);
        const QPointF head[3] = {{8, 1.5}, {4.5, 5.5}, {11.5, 5.5}};
        p.drawPolygon(head, 3);
        break;
    }
    case 7:  // reload: a circling arrow
    {
        p.setPen(QPen(light, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // arc starts at the top (90) and runs 270 degrees by way of the left and the bottom, which
        // leaves the upper right quarter open.
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(light);
        const QPointF head[3] = {{12, 1}, {12, 7}, {7.5, 4}};
        p.drawPolygon(head, 3);
        break;
    }
    // Kind 5, the plus on a sheet, ends here along with numbers that have no case of their own; 6
    // and 7 are handled above.
    default:
        p.setPen(QPen(light, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        p.setPen(QPen(light, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 5), QPointF(8, 11));
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
        break;
    }
    return image;
}

// The four 200 x 200 pictures of the mesh wizard: 0 growing off a mesh, 1 growing around it,
// 2 the mesh in the scene, 3 a world populated with it. The mesh is a grey rock.
QImage WizardPicture(int nKind)
{
    QImage image(200, 200, QImage::Format_ARGB32);
    // Opaque from the start, unlike the icons, so these pictures bring their own background.
    image.fill(QColor(52, 56, 60));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor rock(150, 150, 145), rockEdge(90, 90, 88), green(90, 160, 70), brown(120, 90, 60);
    // Draws with the outer painter and leaves its own pen and brush set, so a case has to choose
    // its colours again after the call. The points are multiples of r around the centre, which
    // lets one outline serve every size.
    const auto Rock = [&](QPointF centre, double r) {
        QPainterPath path;
        path.moveTo(centre + QPointF(-r, 0.3 * r));
        path.cubicTo(centre + QPointF(-r, -0.8 * r), centre + QPointF(-0.2 * r, -r), centre + QPointF(0.4 * r, -0.8 * r));
        path.cubicTo(centre + QPointF(r, -0.6 * r), centre + QPointF(1.1 * r, 0.2 * r), centre + QPointF(0.8 * r, 0.5 * r));
        path.cubicTo(centre + QPointF(0.3 * r, 0.7 * r), centre + QPointF(-0.6 * r, 0.7 * r), centre + QPointF(-r, 0.3 * r));
        p.setPen(QPen(rockEdge, 2.0));
        p.setBrush(rock);
        p.drawPath(path);
    };
    p.fillRect(QRectF(0, 150, 200, 50), QColor(70, 80, 62));
    switch (nKind)
    {
    case 0:
        Rock(QPointF(100, 130), 60);
        p.setPen(QPen(brown, 4.0, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 5; ++i)
        {
            const double x = 60 + 20 * i;
            // The stems fan out from the middle one: i = 0 leans from x = 60 to 44, i = 2 stands
            // upright at 100 and i = 4 leans from 140 to 156.
            p.drawLine(QPointF(x, 95), QPointF(x + (i - 2) * 8, 40));
            p.setPen(Qt::NoPen);
            p.setBrush(green);
            p.drawEllipse(QPointF(x + (i - 2) * 8, 36), 12, 10);
            // The crown needed the pen off; without this line the stems after the first would not
            // be drawn.
            p.setPen(QPen(brown, 4.0, Qt::SolidLine, Qt::RoundCap));
        }
        break;
    case 1:
        Rock(QPointF(100, 115), 55);
        p.setPen(QPen(green, 3.0, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Each round moves the box in by 6 and 8 and shrinks it by twice that, so all three arcs
        // keep the centre (100, 110). Their starts step by 40 degrees (20, 60, 100), which makes
        // the tendrils cross the rock at different places.
        for (int i = 0; i < 3; ++i)
            p.drawArc(QRectF(35 + 6 * i, 55 + 8 * i, 130 - 12 * i, 110 - 16 * i), (20 + 40 * i) * 16, 220 * 16);
        break;
    case 2:
        Rock(QPointF(100, 140), 45);
        p.setPen(QPen(brown, 7.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(40, 150), QPointF(40, 70));
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawEllipse(QPointF(40, 60), 28, 30);
        p.setPen(QPen(QColor(220, 220, 220), 1.5, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(45, 85, 110, 80));
        break;
    default:
        // Three rows of four, back to front, so that nearer rocks cover those behind. The integer
        // division i / 4 is the row, and each row is shifted 10 to the right. For i = 5 the centre
        // is (85, 145) and the radius 12 + 35 % 6 = 17; the remainder varies the sizes without a
        // random number.
        for (int i = 0; i < 12; ++i)
            Rock(QPointF(25 + (i % 4) * 50 + (i / 4) * 10, 120 + (i / 4) * 25), 12 + (i * 7) % 6);
        break;
    }
    return image;
}

// The drag cursor of an asset drag: an arrow with a plus badge, black with a white border.
QImage DragCursor()
{
    QImage image = Canvas(32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    // The arrow's point is near the upper left corner, and the badge stays in the lower right
    // quarter, clear of it.
    arrow.moveTo(1, 1);
    arrow.lineTo(1, 19);
    arrow.lineTo(6, 14.5);
    arrow.lineTo(9.5, 22);
    arrow.lineTo(12.5, 20.5);
    arrow.lineTo(9, 13.5);
    arrow.lineTo(15, 13.5);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(Qt::black);
    p.drawPath(arrow);
    p.setBrush(QColor(40, 140, 60));
    // The white pen of the arrow is still set and gives the badge its border. The disc is centred
    // on (24, 24), as is the plus drawn over it.
    p.drawEllipse(QRectF(17.5, 17.5, 13, 13));
    p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 20.5), QPointF(24, 27.5));
    p.drawLine(QPointF(20.5, 24), QPointF(27.5, 24));
    return image;
}

// The open dialog's pictures: the five kinds of entry (64 x 64) and the tool buttons (16 x 16).
QImage FileKindIcon(int nKind)
{
    QImage image = Canvas(64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The folder returns early because everything from here to the switch draws the page that the
    // other kinds share.
    if (nKind == 0)  // folder: a tabbed manila folder
    {
        QPainterPath back;
        back.moveTo(6, 14);
        back.lineTo(24, 14);
        back.lineTo(29, 20);
        back.lineTo(58, 20);
        back.lineTo(58, 52);
        back.lineTo(6, 52);
        back.closeSubpath();
        p.fillPath(back, QColor(196, 150, 60));
        // The front panel covers the back from y = 26 down, so only the tab and a darker strip
        // stay visible above it.
        p.fillRect(QRectF(6, 26, 52, 26), QColor(232, 186, 88));
        return image;
    }
    // A page with a folded corner, then the kind's mark.
    QPainterPath page;
    page.moveTo(14, 6);
    page.lineTo(40, 6);
    page.lineTo(52, 18);
    page.lineTo(52, 58);
    page.lineTo(14, 58);
    page.closeSubpath();
    p.fillPath(page, QColor(236, 236, 236));
    // This pen stays set after the page is outlined, and the text lines of kind 1 are drawn with
    // it.
    p.setPen(QPen(QColor(120, 120, 120), 1.5));
    p.drawPath(page);
    p.drawLine(QPointF(40, 6), QPointF(40, 18));
    p.drawLine(QPointF(40, 18), QPointF(52, 18));
    switch (nKind)
    {
    case 1:  // plain file: text lines
        for (int y = 26; y <= 50; y += 6)
            p.drawLine(QPointF(20, y), QPointF(46, y));
        break;
    case 2:  // model: a small tree
        // The trunk goes first: the crown reaches down to y = 45 and hides its top end at 40.
        p.fillRect(QRectF(31, 40, 4, 14), QColor(110, 70, 40));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 140, 60));
        p.drawEllipse(QPointF(33, 34), 12, 11);
        break;
    case 3:  // image: a landscape
    {
        p.fillRect(QRectF(18, 26, 30, 26), QColor(120, 170, 220));
        QPainterPath hill;
        hill.moveTo(18, 52);
        hill.lineTo(30, 36);
        hill.lineTo(38, 46);
        hill.lineTo(48, 38);
        hill.lineTo(48, 52);
        hill.closeSubpath();
        p.fillPath(hill, QColor(70, 130, 60));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 220, 80));
        p.drawEllipse(QPointF(42, 31), 3, 3);
        break;
    }
    default:  // mesh: a wire cube
        p.setPen(QPen(QColor(70, 90, 120), 1.5));
        // Two equal squares, the second moved by (8, -8); the four lines join matching corners, so
        // a change to one square has to be carried into them.
        p.drawRect(QRectF(20, 32, 18, 18));
        p.drawRect(QRectF(28, 24, 18, 18));
        p.drawLine(QPointF(20, 32), QPointF(28, 24));
        p.drawLine(QPointF(38, 32), QPointF(46, 24));
        p.drawLine(QPointF(20, 50), QPointF(28, 42));
        p.drawLine(QPointF(38, 50), QPointF(46, 42));
        break;
    }
    return image;
}

// main numbers the signs by their place in its list of names, 0 to 11. Strokes share the pen set
// at the top, while the squares are filled without it.
QImage FileToolIcon(int nKind)
{
    QImage image = Canvas(16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(200, 200, 200);
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Draws the shaft from tail to tip and then the two barbs from the tip to a and b, which the
    // caller places back along the shaft.
    const auto Arrow = [&p](QPointF tip, QPointF tail, QPointF a, QPointF b) {
        p.drawLine(tail, tip);
        p.drawLine(tip, a);
        p.drawLine(tip, b);
    };
    switch (nKind)
    {
    case 0:  // add
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case 1:  // delete
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case 2:  // back
        Arrow(QPointF(3, 8), QPointF(13, 8), QPointF(7, 4), QPointF(7, 12));
        break;
    case 3:  // forward
        Arrow(QPointF(13, 8), QPointF(3, 8), QPointF(9, 4), QPointF(9, 12));
        break;
    case 4:  // up
        Arrow(QPointF(8, 3), QPointF(8, 13), QPointF(4, 7), QPointF(12, 7));
        break;
    case 5:  // icons: four squares
        for (int y : {3, 9})
            for (int x : {3, 9})
                p.fillRect(QRectF(x, y, 4, 4), ink);
        break;
    case 6:  // details: rows
        for (int y : {4, 8, 12})
        {
            p.fillRect(QRectF(2, y - 1, 2, 2), ink);
            p.drawLine(QPointF(6, y), QPointF(14, y));
        }
        break;
    case 7:  // browser: a grid under a bar
        p.drawLine(QPointF(2, 3), QPointF(14, 3));
        // Three columns of two cells each; the comma makes both fills one statement, so the loop
        // without braces runs them together.
        for (int x : {2, 6, 10})
            p.fillRect(QRectF(x, 7, 3, 3), ink), p.fillRect(QRectF(x, 11, 3, 3), ink);
        break;
    case 8:  // sort down
        Arrow(QPointF(8, 13), QPointF(8, 3), QPointF(4, 9), QPointF(12, 9));
        break;
    // The same strokes as kind 4, kept as a kind of its own because it goes to a different file.
    case 9:  // sort up
        Arrow(QPointF(8, 3), QPointF(8, 13), QPointF(4, 7), QPointF(12, 7));
        break;
    case 10:  // small
        p.fillRect(QRectF(6, 6, 4, 4), ink);
        break;
    default:  // large
        p.fillRect(QRectF(2, 2, 12, 12), ink);
        break;
    }
    return image;
}

// The cutout editor's tool buttons, 22 x 22: a sign of what is edited (0 points, 1 mask,
// 2 anchors, 3 colour) with a badge of the action (0 add, 1 remove, 2 reset) at the lower right.
QImage CutoutToolIcon(int nSubject, int nAction)
{
    // The subject is drawn first, towards the upper left, and the badge last, over whatever
    // reaches into its corner. The two numbers are independent, so any subject can be paired with
    // any action.
    QImage image = Canvas(22);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(215, 215, 215);
    p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (nSubject)
    {
    case 0:  // points: an outline with its points
    {
        const QPointF apt[] = {{3, 12}, {8, 3}, {15, 5}, {14, 13}};
        p.drawPolygon(apt, 4);
        // Set only after the outline, which therefore stays hollow; the brush fills just the four
        // points.
        p.setBrush(ink);
        for (const QPointF& pt : apt)
            p.drawEllipse(pt, 1.8, 1.8);
        break;
    }
    case 1:  // mask: a brush stroke
        p.setPen(QPen(ink, 4.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 12), QPointF(13, 4));
        p.setPen(QPen(ink, 1.2));
        p.drawLine(QPointF(2, 15), QPointF(5, 12));
        break;
    case 2:  // anchors: a ring with a cross
        p.drawEllipse(QPointF(9, 8.5), 5, 5);
        p.drawLine(QPointF(9, 1.5), QPointF(9, 15.5));
        p.drawLine(QPointF(2, 8.5), QPointF(16, 8.5));
        break;
    default:  // colour: a drop
    {
        QPainterPath drop;
        drop.moveTo(9, 2);
        drop.cubicTo(13, 8, 14, 10, 14, 11.5);
        // Starts at angle 0, which is (14, 11.5) and so the end of the curve before it, and sweeps
        // clockwise under the drop to (4, 11.5), where the last curve takes over. Changing the box
        // without the curves would put a straight joint between them.
        drop.arcTo(QRectF(4, 7, 10, 9), 0, -180);
        drop.cubicTo(4, 10, 5, 8, 9, 2);
        p.setBrush(QColor(200, 60, 50));
        p.drawPath(drop);
        break;
    }
    }
    // The badge: a dark disc with a light sign.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(16.5, 16.5), 5, 5);
    // The green of adding is the starting value; removing and resetting replace it below.
    p.setPen(QPen(QColor(120, 220, 120), 1.6, Qt::SolidLine, Qt::RoundCap));
    if (nAction == 1)
        p.setPen(QPen(QColor(235, 110, 100), 1.6, Qt::SolidLine, Qt::RoundCap));
    else if (nAction == 2)
        p.setPen(QPen(QColor(120, 180, 240), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    switch (nAction)
    {
    case 0:
        p.drawLine(QPointF(16.5, 13.5), QPointF(16.5, 19.5));
        p.drawLine(QPointF(13.5, 16.5), QPointF(19.5, 16.5));
        break;
    case 1:
        p.drawLine(QPointF(13.5, 16.5), QPointF(19.5, 16.5));
        break;
    default:  // a turning arrow
        p.drawArc(QRectF(13.5, 13.5, 6, 6), 90 * 16, 270 * 16);
        p.drawLine(QPointF(16.5, 13.5), QPointF(18.2, 12.3));
        p.drawLine(QPointF(16.5, 13.5), QPointF(18.2, 14.9));
        break;
    }
    return image;
}

// The wind wizard's plant pictures, 64 x 64 on a pale sky over a strip of ground: 0 shade
// tree, 1 tall pine, 2 ornamental tree, 3 palm, 4 bush, 5 grass, 6 fern.
QImage WindWizardPicture(int nKind)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(QColor(222, 234, 244));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, 54, 64, 10), QColor(150, 178, 110));
    const QColor bark(112, 82, 56), leaf(62, 128, 58), dark(40, 96, 46), light(96, 160, 72);
    // Tapers from twice fWidth at the foot to 0.45 of that at yTop: a width of 4.5 gives 9 pixels
    // at the bottom and about 4 at the top. The foot is at y = 56, two pixels into the ground
    // strip, so no sky shows under it.
    auto Trunk = [&](double x, double yTop, double fWidth) {
        QPainterPath path;
        path.moveTo(x - fWidth, 56);
        path.lineTo(x - fWidth * 0.45, yTop);
        path.lineTo(x + fWidth * 0.45, yTop);
        path.lineTo(x + fWidth, 56);
        path.closeSubpath();
        p.fillPath(path, bark);
    };
    // Slightly flattened: r = 12 gives a blob 24 wide and 21.6 high. The pen is left off
    // afterwards, so a case that draws lines has to set one.
    auto Blob = [&](double x, double y, double r, const QColor& c) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(x, y), r, r * 0.9);
    };
    switch (nKind)
    {
    case 0:  // a broad round crown on a stout trunk
        Trunk(32, 30, 4.5);
        for (const QPointF& c : {QPointF(20, 28), QPointF(44, 28), QPointF(32, 18), QPointF(25, 20), QPointF(39, 20)})
            Blob(c.x(), c.y(), 12, leaf);
        Blob(27, 17, 6, light);
        Blob(40, 24, 5, light);
        break;
    case 1:  // a narrow cone of tiers
        Trunk(32, 44, 2.5);
        for (int i = 0; i < 4; ++i)
        {
            // Tiers go from the bottom up, 11 apart but 16 high, so each covers the top 5 pixels
            // of the one below. The first has its base at y = 50 with half width 14, the last at y
            // = 17 with half width 5 and its point at y = 1.
            const double y = 50 - i * 11.0, w = 14 - i * 3.0;
            QPainterPath tier;
            tier.moveTo(32 - w, y);
            tier.lineTo(32, y - 16);
            tier.lineTo(32 + w, y);
            tier.closeSubpath();
            p.fillPath(tier, i % 2 == 0 ? dark : leaf);
        }
        break;
    case 2:  // a small clipped crown with blossoms
        Trunk(32, 36, 2.5);
        Blob(32, 28, 15, leaf);
        Blob(28, 24, 6, light);
        for (const QPointF& c : {QPointF(24, 30), QPointF(36, 20), QPointF(40, 32), QPointF(30, 36), QPointF(29, 18)})
            Blob(c.x(), c.y(), 2.2, QColor(236, 150, 182));
        break;
    case 3:  // a leaning trunk with drooping fronds
    {
        QPainterPath trunk;
        trunk.moveTo(28, 56);
        trunk.cubicTo(29, 40, 34, 28, 38, 16);
        p.setPen(QPen(bark, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(trunk);
        p.setPen(QPen(leaf, 2.6, Qt::SolidLine, Qt::RoundCap));
        // Degrees from the crown at (38, 16). As y grows downwards, -90 points straight up and 10
        // slightly below the horizontal.
        const double angles[] = {-160, -125, -90, -55, -20, 10};
        for (double a : angles)
        {
            const double r = a * 3.14159265 / 180.0;
            // The added 12 pulls the tip down, while the bend point of the curve is lifted by 2,
            // so each frond rises and then droops. At -90 degrees the bend point is (38, 0) and
            // the tip (38, 8).
            const QPointF tip(38 + 20 * std::cos(r), 16 + 20 * std::sin(r) + 12);
            QPainterPath frond;
            frond.moveTo(38, 16);
            frond.quadTo(QPointF(38 + 14 * std::cos(r), 16 + 14 * std::sin(r) - 2), tip);
            p.drawPath(frond);
        }
        break;
    }
    case 4:  // a low, wide mound
        for (const QPointF& c : {QPointF(20, 46), QPointF(44, 46), QPointF(32, 40), QPointF(26, 44), QPointF(38, 44)})
            Blob(c.x(), c.y(), 11, leaf);
        Blob(28, 38, 5, light);
        break;
    case 5:  // blades of grass
        p.setPen(QPen(leaf, 1.8, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 9; ++i)
        {
            // Remainders of i vary lean and height, so the tuft looks uneven yet comes out the
            // same on every run. For i = 4 the blade stands at x = 32 with no lean and is 22 + (28
            // % 5) * 4 = 34 high; heights stay between 22 and 38.
            const double x = 12 + i * 5.0, bend = (i % 3 - 1) * 5.0, h = 22 + (i * 7 % 5) * 4.0;
            QPainterPath blade;
            blade.moveTo(x, 56);
            blade.quadTo(QPointF(x, 56 - h * 0.6), QPointF(x + bend, 56 - h));
            p.drawPath(blade);
        }
        break;
    default:  // arching fern fronds with leaflets
        for (int side : {-1, 1})
            for (int k = 0; k < 2; ++k)
            {
                // side mirrors the frond to the left or right. The second one on each side is
                // longer and lower: reach 24 and height 20 against 16 and 30, which puts its right
                // tip at (56, 45).
                const double reach = side * (16 + k * 8), height = 30 - k * 10;
                QPainterPath rachis;
                rachis.moveTo(32, 56);
                rachis.quadTo(QPointF(32 + reach * 0.3, 56 - height), QPointF(32 + reach, 56 - height * 0.55));
                // Set anew for each frond, because the leaflets of the one before leave the
                // lighter pen behind.
                p.setPen(QPen(dark, 1.4));
                p.setBrush(Qt::NoBrush);
                p.drawPath(rachis);
                p.setPen(QPen(light, 1.6, Qt::SolidLine, Qt::RoundCap));
                for (int j = 1; j < 8; ++j)
                {
                    // Takes points at 1/8 to 7/8 of the rachis, so neither the foot nor the very
                    // tip carries leaflets.
                    const QPointF at = rachis.pointAtPercent(j / 8.0);
                    // Leaflets shorten towards the tip, from 4.5 at j = 1 to 1.5 at j = 7.
                    const double len = 5.0 * (1.0 - j / 10.0);
                    p.drawLine(at, at + QPointF(-3 * side * 0.3, -len));
                    p.drawLine(at, at + QPointF(3 * side * 0.6, len * 0.5));
                }
            }
        break;
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::printf("usage: %s <app_data folder>\n", argv[0]);
        return 1;
    }
    // Has to come before the QGuiApplication, which picks its platform plugin while it is
    // constructed. With "offscreen" the tool runs on a machine without a display, and a value
    // already in the environment is overwritten.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    g_folder = QString::fromLocal8Bit(argv[1]);
    bool bOk = true;
    // The &= does not short-circuit as && would: Save is called even after an earlier one failed,
    // so one bad file does not keep the rest from being written.
    bOk &= Save(ButtonIcon(0), "AppStyle/close-button.png");
    bOk &= Save(ButtonIcon(1), "AppStyle/float-button.png");
    bOk &= Save(ButtonIcon(2), "AppStyle/minimize.png");
    bOk &= Save(LinkIcon(0), "twitter.png");
    bOk &= Save(LinkIcon(1), "youtube.png");
    bOk &= Save(LinkIcon(2), "facebook.png");
    bOk &= Save(LinkIcon(3), "sylvaform.png");
    bOk &= Save(Background(), "background_dark.png");
    // The place in the list is the kind passed to AssetBarIcon, so a name moved here gets another
    // picture. The lists for the wizards and the file dialog below work the same way.
    const char* const apszAssetBar[] = {"drag.png", "copy_paste.png",  "move_up.png", "move_down.png",
                                        "goto.png", "add_options.png", "export.png",  "reload.png"};
    for (int i = 0; i < 8; ++i)
        bOk &= Save(AssetBarIcon(i), (std::string("Asset Bars/") + apszAssetBar[i]).c_str());
    const char* const apszWizard[] = {"GrowOffOf.png", "GrowAround.png", "AddToScene.png", "PopulateTerrain.png"};
    for (int i = 0; i < 4; ++i)
        bOk &= Save(WizardPicture(i), (std::string("MeshWizard/") + apszWizard[i]).c_str());
    bOk &= Save(DragCursor(), "Cursors/dragdrop_true.png");
    const char* const kinds[] = {"folder.png", "file.png", "tree_file.png", "image_file.png", "mesh_file.png"};
    for (int i = 0; i < 5; ++i)
        bOk &= Save(FileKindIcon(i), (std::string("FileDialog/") + kinds[i]).c_str());
    const char* const tools[] = {"add.png",     "delete.png",    "back.png",      "forward.png",
                                 "up.png",      "Icons.png",     "Details.png",   "Browser.png",
                                 "sort_down.png", "sort_up.png", "small.png",     "large.png"};
    for (int i = 0; i < 12; ++i)
        bOk &= Save(FileToolIcon(i), (std::string("FileDialog/") + tools[i]).c_str());
    // Lists subject and action for each file instead of counting through them, because the colour
    // subject has no remove button.
    struct SCutoutTool
    {
        int m_nSubject, m_nAction;
        const char* m_pszName;
    };
    const SCutoutTool cutoutTools[] = {
        {0, 0, "add_points.png"},  {0, 1, "remove_points.png"},  {0, 2, "reset_points.png"},
        {1, 0, "add_mask.png"},    {1, 1, "remove_mask.png"},    {1, 2, "reset_mask.png"},
        {2, 0, "add_anchors.png"}, {2, 1, "remove_anchors.png"}, {2, 2, "reset_anchors.png"},
        {3, 0, "paint.png"},       {3, 2, "reset_color.png"},
    };
    for (const SCutoutTool& tool : cutoutTools)
        bOk &= Save(CutoutToolIcon(tool.m_nSubject, tool.m_nAction), (std::string("Cutout Editor/") + tool.m_pszName).c_str());
    SaveCursor(SizeAllShape(), "Cursors/size_all.bmp", "Cursors/size_all_mask.bmp");
    SaveCursor(RotateShape(), "Cursors/rotate.bmp", "Cursors/rotate_mask.bmp");
    const char* const plants[] = {"shade_tree.png", "tall_pine.png", "ornamental.png", "palm.png",
                                  "bush.png",       "grass.png",     "fern.png"};
    for (int i = 0; i < 7; ++i)
        bOk &= Save(WindWizardPicture(i), (std::string("Wind Wizard/") + plants[i]).c_str());
    return bOk ? 0 : 1;
}
