/*
 * Works out how an image or map sits in the preview widget and how mouse input changes zoom, pan
 * and angles. The two fit functions reduce the sizes to half extents and pass them to Frame, which
 * limits the pan through PreviewPanLimit. DragPreviewPan does not clamp, so the limit takes effect
 * when a frame is fitted.
 */
#include "dadedor/render_tools/AssetPreviewFit.h"

#include <algorithm>
#include <cmath>

namespace
{
SPreviewImageFrame Frame(float fHalfX, float fHalfY, float fZoom, float fPanX, float fPanY)
{
    SPreviewImageFrame frame;
    frame.m_fHalfX = fHalfX;
    frame.m_fHalfY = fHalfY;
    const float mx = PreviewPanLimit(fZoom, fHalfX), my = PreviewPanLimit(fZoom, fHalfY);
    frame.m_fPanX = std::min(std::max(fPanX, -mx), mx);
    frame.m_fPanY = std::min(std::max(fPanY, -my), my);
    return frame;
}
}  // namespace

float PreviewPanLimit(float fZoom, float fHalfExtent)
{
    // Negated comparisons refuse NaN too. Half extent 1.25 gives 0.75 / 1.25 / 2 = 0.3 at zoom 2,
    // and 0 at zoom 1, which pins the pan.
    if (!(fHalfExtent > 0.0f) || !(fZoom > 0.0f))
        return 0.0f;
    return std::max(fZoom - fHalfExtent, 0.0f) / fHalfExtent / fZoom;
}

bool FitPreviewImage(int nWidth, int nHeight, float fImageWidth, float fImageHeight, float fZoom, float fPanX,
                     float fPanY, SPreviewImageFrame& frame)
{
    if (nWidth <= 0 || nHeight <= 0 || !(fImageWidth > 0.0f) || !(fImageHeight > 0.0f))
        return false;
    const float a = static_cast<float>(nHeight) / fImageHeight;
    const float b = static_cast<float>(nWidth) / fImageWidth;
    // The axis with room to spare gets the longer half extent: a 200 x 100 widget and a 100 x 100
    // image give a = 1, b = 2 and half extents (2, 1).
    frame = a > b ? Frame(1.0f, a / b, fZoom, fPanX, fPanY) : Frame(b / a, 1.0f, fZoom, fPanX, fPanY);
    return true;
}

bool FitPreviewMap(int nWidth, int nHeight, float fTexSizeX, float fTexSizeY, float fZoom, float fPanX, float fPanY,
                   SPreviewImageFrame& frame)
{
    if (nWidth <= 0 || nHeight <= 0 || !(fTexSizeX > 0.0f) || !(fTexSizeY > 0.0f))
        return false;
    const float a = static_cast<float>(nWidth) / fTexSizeX;
    const float b = static_cast<float>(nHeight) / fTexSizeY;
    // Here a is the horizontal fit, the reverse of FitPreviewImage, so the comparison is reversed
    // as well.
    frame = a < b ? Frame(1.0f, b / a, fZoom, fPanX, fPanY) : Frame(a / b, 1.0f, fZoom, fPanX, fPanY);
    return true;
}

float AutoFitMapZoom(int nWidth, int nHeight, float fTexSizeX, float fTexSizeY)
{
    if (nWidth <= 0 || nHeight <= 0 || !(fTexSizeX > 0.0f) || !(fTexSizeY > 0.0f))
        return 1.0f;
    const float a = static_cast<float>(nWidth) / fTexSizeX;
    const float b = static_cast<float>(nHeight) / fTexSizeY;
    const float fRatio = std::max(a, b) / std::min(a, b);
    // A 1024 x 64 map in a 256 x 256 widget has fits 0.25 and 4, so the zoom is 16.
    return fRatio < 3.0f ? 1.0f : fRatio;
}

int PreviewHeightForWidth(int nWidth, bool bVisible, bool bHasImage, float fImageWidth, float fImageHeight)
{
    if (!bVisible)
        return nWidth;
    float r = 1.0f;
    // A wide image still gets a square: width 300 gives 300 for a 200 x 100 image and 450 for 100
    // x 150.
    if (bHasImage && fImageWidth > 0.0f && fImageHeight > 0.0f)
        r = std::max(1.0f, fImageHeight / fImageWidth);
    return static_cast<int>(std::floor(static_cast<float>(nWidth) * r + 0.5f));
}

void DragPreviewMaterial(float& fYaw, float& fPitch, int nDx, int nDy)
{
    fYaw -= 0.01f * static_cast<float>(nDx);
    fPitch = std::min(std::max(fPitch + 0.01f * static_cast<float>(nDy), kPreviewMinPitch), kPreviewMaxPitch);
}

float DragPreviewZoom(float fZoom, int nDy, bool bReverse)
{
    const float fStep = 0.01f * static_cast<float>(nDy);
    return std::max(1.0f, fZoom + (bReverse ? -fStep : fStep));
}

float WheelPreviewZoom(float fZoom, int nDelta, bool bReverse)
{
    const float fStep = -0.001f * static_cast<float>(nDelta);
    return std::max(1.0f, fZoom + (bReverse ? -fStep : fStep));
}

void DragPreviewPan(float& fPanX, float& fPanY, int nDx, int nDy, int nWidth, int nHeight, float fZoom, bool bReverse)
{
    if (nWidth <= 0 || nHeight <= 0 || !(fZoom > 0.0f))
        return;
    // The quad is 2 units wide, so at zoom 1 a drag across the whole widget moves the pan by 2.
    const float g = (bReverse ? -2.0f : 2.0f) / fZoom;
    fPanX += static_cast<float>(nDx) * g / static_cast<float>(nWidth);
    fPanY -= static_cast<float>(nDy) * g / static_cast<float>(nHeight);
}
