#pragma once
// Picture comparisons of the widget and view tests. A picture matches its reference when at
// most a fraction of its pixels differ from it by more than a tolerance in some channel
// (alpha included). On a mismatch, or without a reference, the actual, expected and
// difference pictures are written to image_failures/ in the working folder. With the
// environment variable SYLVA_UPDATE_REFERENCES set, a missing or differing reference is replaced
// by the actual picture (to review and commit).
#include <algorithm>
#include <cstdlib>
#include <string>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <gtest/gtest.h>

namespace ImageCompareDetail {

inline std::string WriteFailureImages(const QImage& actual, const QImage& expected, const QImage& difference,
                                      const QString& name)
{
    QDir().mkpath("image_failures");
    const QString base = QDir("image_failures").absoluteFilePath(name);
    actual.save(base + "_actual.png");
    if (!expected.isNull())
        expected.save(base + "_expected.png");
    if (!difference.isNull())
        difference.save(base + "_difference.png");
    return base.toStdString() + "_{actual,expected,difference}.png";
}

// The pixels of actual and expected (same size) that differ by more than the tolerance, and a
// difference picture (red where they do).
inline long CountDifferingPixels(const QImage& actual, const QImage& expected, int nTolerance, QImage& difference)
{
    difference = QImage(actual.size(), QImage::Format_ARGB32);
    long nOff = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
        {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                    std::abs(qBlue(a) - qBlue(e)), std::abs(qAlpha(a) - qAlpha(e))});
            if (d > nTolerance)
                ++nOff;
            const int v = std::min(255, d * 4);
            difference.setPixel(x, y, qRgba(v, d > nTolerance ? 0 : v, d > nTolerance ? 0 : v, 255));
        }
    return nOff;
}

} // namespace ImageCompareDetail

// The pixels of a and b whose red, green or blue differ by more than the tolerance (alpha
// aside); every pixel of a when the sizes differ or a is empty.
inline long CountColourDifferences(const QImage& a, const QImage& b, int nTolerance)
{
    if (a.size() != b.size() || a.isNull())
        return static_cast<long>(a.width()) * a.height();
    long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
        {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > nTolerance || std::abs(qGreen(p) - qGreen(q)) > nTolerance ||
                std::abs(qBlue(p) - qBlue(q)) > nTolerance)
                ++n;
        }
    return n;
}

// Two pictures drawn in the same run (no reference file): failures are written as <name>_*.
inline ::testing::AssertionResult MatchesImage(const QImage& actualIn, const QImage& expectedIn, const std::string& name,
                                               int nTolerance = 8, double dMaxFraction = 0.01)
{
    const QImage actual = actualIn.convertToFormat(QImage::Format_ARGB32);
    const QImage expected = expectedIn.convertToFormat(QImage::Format_ARGB32);
    const QString qName = QString::fromStdString(name);
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << "sizes differ; wrote " << ImageCompareDetail::WriteFailureImages(actual, expected, QImage(), qName);
    QImage difference;
    const long nOff = ImageCompareDetail::CountDifferingPixels(actual, expected, nTolerance, difference);
    if (nOff <= static_cast<long>(dMaxFraction * actual.width() * actual.height()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << nOff << " of " << actual.width() * actual.height()
                                         << " pixels differ by more than " << nTolerance << "; wrote "
                                         << ImageCompareDetail::WriteFailureImages(actual, expected, difference, qName);
}

inline ::testing::AssertionResult MatchesReferenceImage(const QImage& actualIn, const std::string& referencePath,
                                                        int nTolerance = 8, double dMaxFraction = 0.01)
{
    const QImage actual = actualIn.convertToFormat(QImage::Format_ARGB32);
    const QString path = QString::fromStdString(referencePath);
    const QString name = QFileInfo(path).completeBaseName();
    const bool bAdopt = std::getenv("SYLVA_UPDATE_REFERENCES") != nullptr;
    const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32);

    if (expected.isNull() || expected.size() != actual.size())
    {
        if (bAdopt)
        {
            QDir().mkpath(QFileInfo(path).absolutePath());
            actual.save(path);
            return ::testing::AssertionSuccess() << "adopted " << referencePath;
        }
        const std::string written = ImageCompareDetail::WriteFailureImages(actual, expected, QImage(), name);
        return ::testing::AssertionFailure()
               << (expected.isNull() ? "no reference picture " : "size differs from ") << referencePath
               << "; wrote " << written;
    }

    QImage difference;
    const long nOff = ImageCompareDetail::CountDifferingPixels(actual, expected, nTolerance, difference);
    const long nAllowed = static_cast<long>(dMaxFraction * actual.width() * actual.height());
    if (nOff <= nAllowed)
        return ::testing::AssertionSuccess();
    if (bAdopt)
    {
        actual.save(path);
        return ::testing::AssertionSuccess() << "adopted " << referencePath;
    }
    const std::string written = ImageCompareDetail::WriteFailureImages(actual, expected, difference, name);
    return ::testing::AssertionFailure() << nOff << " of " << actual.width() * actual.height()
                                         << " pixels differ by more than " << nTolerance << " from "
                                         << referencePath << "; wrote " << written;
}
