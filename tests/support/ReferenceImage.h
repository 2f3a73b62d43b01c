#pragma once
// Comparison of a rendered picture with a reference image of tests/data/images: every channel
// of a pixel may differ by at most the stated tolerance, on at least the stated share of the
// pixels. On a failure, or when the reference is missing, the actual, expected and difference
// images are written to build/test_images/ (next to build/bin) and the message names them.
// With SYLVA_UPDATE_REFERENCES=1 in the environment the actual picture becomes the reference.
#include <string>

#include <QtGui/QImage>

struct SImageTolerance
{
    int m_nChannel = 8;            // per channel, out of 255
    double m_dPixelShare = 0.99;  // share of pixels that must be within it
};

// Empty when the picture matches; otherwise the reason and where the three images went.
std::string CompareWithReference(const QImage& actual, const std::string& referenceName,
                                 const SImageTolerance& tolerance = SImageTolerance());
