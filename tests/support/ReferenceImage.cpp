/*
 * Decides whether two pictures are close enough and leaves evidence on disk when they are not.
 * Both are first brought to one pixel format; then come the checks for a missing reference, for a
 * different size and for the share of pixels within tolerance. Each failed check returns through
 * the fail lambda, which saves the images and completes the message. The update mode returns
 * before the old reference is read.
 */
#include "tests/support/ReferenceImage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace {

QString ReferencePath(const std::string& name)
{
    return QString::fromUtf8(SYLVA_TEST_DATA_DIR "/images/") + QString::fromStdString(name);
}

QString FailureFolder()
{
    // Relative to the executable, so a QCoreApplication must exist by now. The absolutePath call
    // below also removes the "..".
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../test_images");
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

} // namespace

std::string CompareWithReference(const QImage& actualIn, const std::string& referenceName,
                                 const SImageTolerance& tolerance)
{
    // Gives one QRgb per pixel, which the scan line casts below rely on, and leaves alpha out of
    // the comparison.
    const QImage actual = actualIn.convertToFormat(QImage::Format_RGB32);
    const QString referencePath = ReferencePath(referenceName);
    if (qEnvironmentVariable("SYLVA_UPDATE_REFERENCES") == QLatin1String("1"))
    {
        actual.save(referencePath);
        return std::string();
    }
    // A file that is missing or cannot be read gives a null image, which stays null through the
    // conversion and is caught below.
    const QImage expected = QImage(referencePath).convertToFormat(QImage::Format_RGB32);
    // Only the last suffix is dropped: "oak.front.png" gives "oak.front". References that share
    // this base name overwrite each other's failure images.
    const QString base = FailureFolder() + QLatin1Char('/') + QFileInfo(referencePath).completeBaseName();
    auto fail = [&](const std::string& reason, const QImage* pDifference) {
        actual.save(base + QStringLiteral("_actual.png"));
        if (!expected.isNull())
            expected.save(base + QStringLiteral("_expected.png"));
        if (pDifference != nullptr)
            pDifference->save(base + QStringLiteral("_difference.png"));
        return reason + "; actual, expected and difference images in " + base.toStdString() + "_*.png";
    };
    if (expected.isNull())
        return fail("no reference image " + referencePath.toStdString(), nullptr);
    if (expected.size() != actual.size())
        return fail("size " + std::to_string(actual.width()) + " x " + std::to_string(actual.height()) +
                        ", reference " + std::to_string(expected.width()) + " x " + std::to_string(expected.height()),
                    nullptr);
    QImage difference(actual.size(), QImage::Format_RGB32);
    long long nOutside = 0;
    int nWorst = 0;
    for (int y = 0; y < actual.height(); ++y)
    {
        const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        auto* d = reinterpret_cast<QRgb*>(difference.scanLine(y));
        for (int x = 0; x < actual.width(); ++x)
        {
            const int dr = std::abs(qRed(a[x]) - qRed(e[x]));
            const int dg = std::abs(qGreen(a[x]) - qGreen(e[x]));
            const int db = std::abs(qBlue(a[x]) - qBlue(e[x]));
            const int worst = std::max(dr, std::max(dg, db));
            nWorst = std::max(nWorst, worst);
            // The limit itself still passes: with a tolerance of 8, a difference of 8 is inside
            // and 9 is outside. One channel is enough to put the pixel outside.
            if (worst > tolerance.m_nChannel)
                ++nOutside;
            // Four times the difference makes small deviations visible; from 64 upwards a channel
            // shows 255.
            d[x] = qRgb(std::min(255, dr * 4), std::min(255, dg * 4), std::min(255, db * 4));
        }
    }
    const double dTotal = static_cast<double>(actual.width()) * actual.height();
    // For 100 x 100 pixels, 50 outside give 0.995, which passes a share of 0.99; 150 give 0.985,
    // which fails.
    const double dInside = dTotal > 0 ? 1.0 - nOutside / dTotal : 1.0;
    if (dInside >= tolerance.m_dPixelShare)
        return std::string();
    char text[200];
    std::snprintf(text, sizeof(text), "%.3f %% of the pixels within %d/255 (wanted %.3f %%), largest difference %d",
                  dInside * 100.0, tolerance.m_nChannel, tolerance.m_dPixelShare * 100.0, nWorst);
    return fail(text, &difference);
}
