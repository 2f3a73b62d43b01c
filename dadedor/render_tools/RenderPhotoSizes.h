#pragma once
// The size arithmetic of the "Render Photo" dialog, in single precision as the dialog computes
// it: the view size capped at the driver's renderbuffer limit, the aspect-locked width and height
// edits, the preview render size that fits the photo's aspect into the preview widget, and the
// depth-map cell under a click. Pure functions, no GL or widgets.

// Caps a view size at the limit L a side, keeping its aspect (each side truncated).
void CapPhotoSize(float fLimit, unsigned& uiWidth, unsigned& uiHeight);
// The aspect-locked edit of the width (bWidthEdited) or the height, for a view of w0 x h0: the
// other side follows, and a side past the limit is held at it with the edited side following.
// False, with W and H unchanged, when the view has no size.
bool KeepPhotoAspect(bool bWidthEdited, float fViewWidth, float fViewHeight, float fLimit, int& nWidth, int& nHeight);
// The render size of the preview: the photo's aspect W x H fitted into the widget pw x ph. A
// widget or photo without size gives the widget size.
void PhotoPreviewSize(int nPreviewWidth, int nPreviewHeight, float fPhotoWidth, float fPhotoHeight, int& nWidth,
                      int& nHeight);
// The depth-map cell of a click at fractions (fX, fY) (fY from the bottom): trunc(size x f + 0.5),
// limited to the last column and row (and to 0).
void PhotoDepthCell(int nDepthWidth, int nDepthHeight, float fX, float fY, int& nColumn, int& nRow);
