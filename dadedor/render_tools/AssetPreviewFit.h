#pragma once
// The view arithmetic of the asset preview: how an image or material map is fitted into the
// widget (half extents of the orthographic frame, pan limits), the map zoom that auto-fit
// chooses, the preview's height for a width, and the limits of the mouse controls. Pure
// functions without GL, safe on any thread.

// The orthographic frame of an image drawn on the quad (-1, -1)..(1, 1): half extents, and the
// pan after clamping to what the zoom leaves to see.
struct SPreviewImageFrame
{
    float m_fHalfX = 1.0f;
    float m_fHalfY = 1.0f;
    float m_fPanX = 0.0f;
    float m_fPanY = 0.0f;
};

// Displacement and mask images (W x H pixels) in a widget of nWidth x nHeight: a = height / H,
// b = width / W; the image fills the shorter fit. False, with the frame untouched, when a size
// is not positive (nothing can be fitted).
bool FitPreviewImage(int nWidth, int nHeight, float fImageWidth, float fImageHeight, float fZoom, float fPanX,
                     float fPanY, SPreviewImageFrame& frame);
// One material map (TexSizeX x TexSizeY) in the widget: a = width / TexSizeX, b = height /
// TexSizeY. The same pan rule; false when a size is not positive.
bool FitPreviewMap(int nWidth, int nHeight, float fTexSizeX, float fTexSizeY, float fZoom, float fPanX, float fPanY,
                   SPreviewImageFrame& frame);
// The zoom auto-fit gives a map: 1 while the ratio of the two fits is below 3, else that ratio
// (1 when a size is not positive).
float AutoFitMapZoom(int nWidth, int nHeight, float fTexSizeX, float fTexSizeY);

// Pan limit for one axis: max(zoom - half extent, 0) / half extent / zoom.
float PreviewPanLimit(float fZoom, float fHalfExtent);

// heightForWidth: the width while hidden; else round(width x max(1, H / W)) for an image of W x H
// (bHasImage false, or a size that is not positive, gives ratio 1).
int PreviewHeightForWidth(int nWidth, bool bVisible, bool bHasImage, float fImageWidth, float fImageHeight);

// The material view's default angles and the limits of its pitch (radians).
constexpr float kPreviewDefaultYaw = -1.5707964f;
constexpr float kPreviewDefaultPitch = -1.7278761f;
constexpr float kPreviewMinPitch = -2.3561945f;
constexpr float kPreviewMaxPitch = -0.31415927f;

// A drag of (dx, dy) pixels on the material view: yaw -= 0.01 dx, pitch += 0.01 dy, clamped.
void DragPreviewMaterial(float& fYaw, float& fPitch, int nDx, int nDy);
// Image zoom by the two-button drag (0.01 per pixel) or the wheel (-0.001 per unit of delta);
// bReverse negates the step; the zoom never drops below 1.
float DragPreviewZoom(float fZoom, int nDy, bool bReverse);
float WheelPreviewZoom(float fZoom, int nDelta, bool bReverse);
// Image pan by a one-button drag: pan x += dx g / width, pan y -= dy g / height, g = 2 / zoom
// (negated with reverse panning). A widget size that is not positive leaves the pan.
void DragPreviewPan(float& fPanX, float& fPanY, int nDx, int nDy, int nWidth, int nHeight, float fZoom, bool bReverse);
