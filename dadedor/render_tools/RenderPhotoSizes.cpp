/*
 * Works out photo, preview and depth-cell sizes from plain numbers, with no state between calls.
 * Results go back through reference parameters, and fractions are truncated, so a derived side may
 * fall just short of the exact aspect.
 */
#include "dadedor/render_tools/RenderPhotoSizes.h"

#include <algorithm>

void CapPhotoSize(float fLimit, unsigned& uiWidth, unsigned& uiHeight)
{
    float w = static_cast<float>(uiWidth), h = static_cast<float>(uiHeight);
    // Both tests can apply: with a limit of 4096, 6000 x 8000 first becomes 4096 x 5461, then 3072
    // x 4096.
    if (w > fLimit)
    {
        h = static_cast<float>(static_cast<unsigned>(fLimit * h / w));
        w = fLimit;
    }
    if (h > fLimit)
    {
        w = static_cast<float>(static_cast<unsigned>(fLimit * w / h));
        h = fLimit;
    }
    uiWidth = static_cast<unsigned>(w);
    uiHeight = static_cast<unsigned>(h);
}

bool KeepPhotoAspect(bool bWidthEdited, float fViewWidth, float fViewHeight, float fLimit, int& nWidth, int& nHeight)
{
    // Written as a negated comparison so that NaN is refused as well as zero and negative sizes.
    if (!(fViewWidth > 0.0f) || !(fViewHeight > 0.0f))
        return false;
    float W = static_cast<float>(nWidth), H = static_cast<float>(nHeight);
    if (bWidthEdited)
    {
        // A 1600 x 900 view and a width of 1000 give 562. For a 900 x 1600 view with limit 4096,
        // width 3000 would need 5333, so the result is 2304 x 4096.
        H = static_cast<float>(static_cast<int>(W * fViewHeight / fViewWidth));
        if (H > fLimit)
        {
            H = fLimit;
            W = static_cast<float>(static_cast<int>(fLimit * fViewWidth / fViewHeight));
        }
    }
    else
    {
        W = static_cast<float>(static_cast<int>(H * fViewWidth / fViewHeight));
        if (W > fLimit)
        {
            W = fLimit;
            H = static_cast<float>(static_cast<int>(fLimit * fViewHeight / fViewWidth));
        }
    }
    nWidth = static_cast<int>(W);
    nHeight = static_cast<int>(H);
    return true;
}

void PhotoPreviewSize(int nPreviewWidth, int nPreviewHeight, float fPhotoWidth, float fPhotoHeight, int& nWidth,
                      int& nHeight)
{
    nWidth = nPreviewWidth;
    nHeight = nPreviewHeight;
    if (nPreviewWidth <= 0 || nPreviewHeight <= 0 || !(fPhotoWidth > 0.0f) || !(fPhotoHeight > 0.0f))
        return;
    // A 400 x 300 widget and a 1600 x 900 photo give ratios 4 and 3, so the height shrinks to 300
    // * 3 / 4 = 225.
    const float ax = fPhotoWidth / static_cast<float>(nPreviewWidth);
    const float ay = fPhotoHeight / static_cast<float>(nPreviewHeight);
    if (ax > ay)
        nHeight = static_cast<int>(static_cast<float>(nPreviewHeight) * ay / ax);
    else
        nWidth = static_cast<int>(static_cast<float>(nPreviewWidth) * ax / ay);
}

void PhotoDepthCell(int nDepthWidth, int nDepthHeight, float fX, float fY, int& nColumn, int& nRow)
{
    nColumn = static_cast<int>(static_cast<float>(nDepthWidth) * fX + 0.5f);
    nRow = static_cast<int>(static_cast<float>(nDepthHeight) * fY + 0.5f);
    // A fraction of 1 in 100 columns gives 100, held at 99.
    nColumn = std::max(0, std::min(nColumn, nDepthWidth - 1));
    nRow = std::max(0, std::min(nRow, nDepthHeight - 1));
}
