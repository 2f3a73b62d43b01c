#pragma once
// The mouse-button kinds and navigation gestures of the three control schemes (0 default,
// 1 and 2 the schemes of two other 3D packages), decided from the held buttons and keys.
// Plain functions of the input, so the tables can be checked without a window.

struct SMouseInput
{
    bool m_bLeft = false;
    bool m_bMiddle = false;
    bool m_bRight = false;
    bool m_bExtra = false;  // either extra button
    bool m_bAlt = false;
    bool m_bControl = false;
    bool m_bShift = false;
    int m_nScheme = 0;
};

// Kind 0 select: the left button, except that in scheme 0 Alt + left (without Shift)
// navigates. Kind 1 navigate: that Alt + left, the middle or an extra button. Kind 2: the
// right button. False for any other kind.
bool IsMouseKindDown(const SMouseInput& input, int nKind);

// L, M and R below are kinds 0, 1 and 2; "only" means the other two are up.
// Scheme 0 L only; scheme 1 Alt and L only; scheme 2 Alt, no Control and M only.
bool IsRotateGesture(const SMouseInput& input);
// Scheme 0 M only; scheme 1 Alt and M only; scheme 2 M only without Alt. bAnyScheme: also
// M only without Alt in every scheme.
bool IsPanGesture(const SMouseInput& input, bool bAnyScheme);
// Scheme 0 L and M without R; scheme 1 Alt and either R only or L and M without R; scheme 2
// Alt, Control and M only. bAnyScheme: also L and M without R and without Alt.
bool IsZoomGesture(const SMouseInput& input, bool bAnyScheme);
