/*
 * Decides from one input snapshot whether the held buttons and keys mean rotate, pan or zoom. The
 * gesture tests never read the buttons directly: Kinds first maps them through IsMouseKindDown,
 * then each test compares the kinds and modifier keys for the scheme. No state is kept between
 * calls.
 */
#include "dadedor/shell/MouseGestures.h"

namespace {

// Kinds 0, 1 and 2 in this order, which the braced return in Kinds relies on.
struct SKinds
{
    bool l, m, r;
};

SKinds Kinds(const SMouseInput& input)
{
    return {IsMouseKindDown(input, 0), IsMouseKindDown(input, 1), IsMouseKindDown(input, 2)};
}

} // namespace

bool IsMouseKindDown(const SMouseInput& input, int nKind)
{
    // Moves the left button from kind 0 to kind 1, never counting it as both: Alt + left in scheme
    // 0 pans, while Alt + Shift + left still rotates.
    const bool bAltNavigates = input.m_nScheme == 0 && input.m_bAlt && !input.m_bShift;
    switch (nKind)
    {
    case 0:
        return input.m_bLeft && !bAltNavigates;
    case 1:
        return (input.m_bLeft && bAltNavigates) || input.m_bMiddle || input.m_bExtra;
    case 2:
        return input.m_bRight;
    default:
        return false;
    }
}

bool IsRotateGesture(const SMouseInput& input)
{
    const SKinds k = Kinds(input);
    switch (input.m_nScheme)
    {
    case 0:
        return k.l && !k.m && !k.r;
    case 1:
        return input.m_bAlt && k.l && !k.m && !k.r;
    case 2:
        // Control separates this from scheme 2's zoom, which uses the same button and Alt.
        return input.m_bAlt && !input.m_bControl && k.m && !k.l && !k.r;
    default:
        return false;
    }
}

bool IsPanGesture(const SMouseInput& input, bool bAnyScheme)
{
    const SKinds k = Kinds(input);
    const bool bMiddleOnly = k.m && !k.l && !k.r;
    // Excluding Alt keeps scheme 2's Alt + middle for rotate and zoom.
    if (bAnyScheme && bMiddleOnly && !input.m_bAlt)
        return true;
    switch (input.m_nScheme)
    {
    case 0:
        return bMiddleOnly;
    case 1:
        return input.m_bAlt && bMiddleOnly;
    case 2:
        return bMiddleOnly && !input.m_bAlt;
    default:
        return false;
    }
}

bool IsZoomGesture(const SMouseInput& input, bool bAnyScheme)
{
    const SKinds k = Kinds(input);
    const bool bLeftAndMiddle = k.l && k.m && !k.r;
    // Tested before the switch, so it holds even for a scheme number outside 0 to 2.
    if (bAnyScheme && bLeftAndMiddle && !input.m_bAlt)
        return true;
    switch (input.m_nScheme)
    {
    case 0:
        return bLeftAndMiddle;
    case 1:
        return input.m_bAlt && ((k.r && !k.l && !k.m) || bLeftAndMiddle);
    case 2:
        return input.m_bAlt && input.m_bControl && k.m && !k.l && !k.r;
    default:
        return false;
    }
}
