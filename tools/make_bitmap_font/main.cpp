// Writes the bitmap font of the GL views (data/app_data/verdana_large.fnt) from a free font:
// DejaVu Sans, rendered with Qt into the font format that LumTextureText reads
// (lumcommon_source/LumFontFile.h). Only the bytes 32 to 126 get glyphs, so that drawing and
// measuring agree; other bytes draw nothing.
//
//   SylvaformMakeBitmapFont [--font file.ttf] --output out.fnt
//   SylvaformMakeBitmapFont [--font file.ttf] --check existing.fnt   (exit 1 when it differs)
//
// The output depends only on the font file and the library versions (no hinting, no sub-pixel
// rendering), so a run on the same system reproduces the checked-in file byte for byte.
#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kTextureWidth = 512;
// 512 rows: the drawing shifts texture coordinates up by 1/512, exactly one row here, so the
// stored cell rows sit one row lower than the pixels they show.
constexpr int kTextureHeight = 512;
constexpr int kNominalHeight = 48;   // cell height in pixels
constexpr int kPixelSize = 38;       // font size: ascent and descent fit the cell
constexpr int kBaseline = 9;         // 0.19 of the cell above its bottom (alignments 6 to 8)
constexpr int kPadding = 4;          // empty pixels around each cell, against mipmap bleeding
constexpr int kFirstGlyph = 32;
constexpr int kLastGlyph = 126;

void PutU32(std::vector<unsigned char>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

void PutF32(std::vector<unsigned char>& out, size_t at, float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    PutU32(out, at, u);
}

bool BuildFont(const QString& fontFile, std::vector<unsigned char>& out)
{
    const int id = QFontDatabase::addApplicationFont(fontFile);
    if (id < 0 || QFontDatabase::applicationFontFamilies(id).isEmpty())
    {
        std::fprintf(stderr, "cannot read the font %s\n", fontFile.toLocal8Bit().constData());
        return false;
    }
    QFont font(QFontDatabase::applicationFontFamilies(id).first());
    font.setPixelSize(kPixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    font.setKerning(false);
    const QFontMetrics metrics(font);

    QImage image(kTextureWidth, kTextureHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    out.assign(16 + 256 * 24 + size_t(kTextureWidth) * kTextureHeight, 0);
    PutU32(out, 0, 6666);
    PutU32(out, 4, kTextureWidth);
    PutU32(out, 8, kTextureHeight);
    PutU32(out, 12, kNominalHeight);

    int x = kPadding;
    int y = kPadding;  // top of the current cell row, counted from the image's top
    for (int c = kFirstGlyph; c <= kLastGlyph; ++c)
    {
        const QString text(QChar(static_cast<char16_t>(c)));
        const int advance = metrics.horizontalAdvance(text);
        if (x + advance + kPadding > kTextureWidth)
        {
            x = kPadding;
            y += kNominalHeight + kPadding;
        }
        if (y + kNominalHeight + kPadding > kTextureHeight)
        {
            std::fprintf(stderr, "the glyphs do not fit the texture\n");
            return false;
        }
        painter.save();
        painter.setClipRect(x, y, advance, kNominalHeight);
        painter.drawText(QPoint(x, y + kNominalHeight - kBaseline), text);
        painter.restore();

        // Rows counted from the texture's bottom (GL order), one lower for the 1/512 shift.
        const uint32_t top = uint32_t(kTextureHeight - y - 1);
        const uint32_t bottom = uint32_t(kTextureHeight - y - kNominalHeight - 1);
        const size_t at = 16 + size_t(c) * 24;
        PutU32(out, at, top);
        PutU32(out, at + 4, uint32_t(x));
        PutU32(out, at + 8, bottom);
        PutU32(out, at + 12, uint32_t(x + advance));
        PutU32(out, at + 16, 1);
        PutF32(out, at + 20, static_cast<float>(advance) / kNominalHeight);
        x += advance + kPadding;
    }
    painter.end();

    // Coverage rows bottom first, as GL reads texture rows.
    const size_t coverage = 16 + 256 * 24;
    for (int row = 0; row < kTextureHeight; ++row)
    {
        const QRgb* pLine = reinterpret_cast<const QRgb*>(image.constScanLine(kTextureHeight - 1 - row));
        for (int col = 0; col < kTextureWidth; ++col)
            out[coverage + size_t(row) * kTextureWidth + col] = static_cast<unsigned char>(qRed(pLine[col]));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QString fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    QString output, check;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--font")
            fontFile = QString::fromLocal8Bit(argv[i + 1]);
        else if (option == "--output")
            output = QString::fromLocal8Bit(argv[i + 1]);
        else if (option == "--check")
            check = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (output.isEmpty() == check.isEmpty())
    {
        std::fprintf(stderr, "usage: %s [--font file.ttf] (--output out.fnt | --check existing.fnt)\n", argv[0]);
        return 2;
    }
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);

    std::vector<unsigned char> bytes;
    if (!BuildFont(fontFile, bytes))
        return 1;
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    if (!check.isEmpty())
    {
        QFile file(check);
        if (!file.open(QIODevice::ReadOnly))
        {
            std::fprintf(stderr, "cannot read %s\n", check.toLocal8Bit().constData());
            return 1;
        }
        if (file.readAll() != data)
        {
            std::fprintf(stderr, "%s differs from the font this tool makes\n", check.toLocal8Bit().constData());
            return 1;
        }
        return 0;
    }
    QFile file(output);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() || !file.flush())
    {
        std::fprintf(stderr, "cannot write %s\n", output.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
