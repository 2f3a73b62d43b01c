/*
 * Keeps three process-wide booleans in one array; the setter overwrites all three together and the
 * getter copies them out, so both must use the same index order.
 */
#include "lumcommon_source/LumNavigationFlags.h"

namespace {

bool s_abFlags[3] = {false, false, false};  // panning, rotating, zooming

} // namespace

void SetGlobalDisplayFlags(bool bReversePanning, bool bReverseRotating, bool bReverseZooming)
{
    s_abFlags[0] = bReversePanning;
    s_abFlags[1] = bReverseRotating;
    s_abFlags[2] = bReverseZooming;
}

void GetGlobalDisplayFlags(bool& bReversePanning, bool& bReverseRotating, bool& bReverseZooming)
{
    bReversePanning = s_abFlags[0];
    bReverseRotating = s_abFlags[1];
    bReverseZooming = s_abFlags[2];
}
