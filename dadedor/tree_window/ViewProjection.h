#pragma once
// World points to pane pixels and back through a pane's view record, for the manipulators'
// hit tests and drags. Window coordinates have their origin at the bottom left of the GL
// widget (the view record's viewport is in the same coordinates). No GL.
#include <cmath>

#include "dadedor/node_core/ViewParameters.h"
#include "lumcommon_source/LumVector.h"

// The window position (x, y) and depth (z, 0 near .. 1 far) of a world point; false for a
// point on the camera plane or behind the camera.
inline bool ProjectToWindow(const SViewParameters& view, const LumVector3& point, LumVector3& out)
{
    const LumMatrix4 m = view.m_matView * view.m_matProjection;
    float c[4];
    for (int j = 0; j < 4; ++j)
        c[j] = point.x * m.At(0, j) + point.y * m.At(1, j) + point.z * m.At(2, j) + m.At(3, j);
    if (!(c[3] > 1e-12f))
        return false;
    out.x = static_cast<float>(view.m_anViewport[0]) + (c[0] / c[3] * 0.5f + 0.5f) * static_cast<float>(view.m_anViewport[2]);
    out.y = static_cast<float>(view.m_anViewport[1]) + (c[1] / c[3] * 0.5f + 0.5f) * static_cast<float>(view.m_anViewport[3]);
    out.z = c[2] / c[3] * 0.5f + 0.5f;
    return true;
}

// The world point at a window position and depth (the inverse of ProjectToWindow); false when
// the view's matrices cannot be inverted.
inline bool UnprojectFromWindow(const SViewParameters& view, const LumVector3& window, LumVector3& out)
{
    LumMatrix4 m = view.m_matView * view.m_matProjection;
    if (!m.Invert() || view.m_anViewport[2] <= 0 || view.m_anViewport[3] <= 0)
        return false;
    const float n[4] = {(window.x - static_cast<float>(view.m_anViewport[0])) / static_cast<float>(view.m_anViewport[2]) * 2.0f - 1.0f,
                        (window.y - static_cast<float>(view.m_anViewport[1])) / static_cast<float>(view.m_anViewport[3]) * 2.0f - 1.0f,
                        window.z * 2.0f - 1.0f, 1.0f};
    float c[4];
    for (int j = 0; j < 4; ++j)
        c[j] = n[0] * m.At(0, j) + n[1] * m.At(1, j) + n[2] * m.At(2, j) + n[3] * m.At(3, j);
    if (!(std::fabs(c[3]) > 1e-12f))
        return false;
    out = LumVector3{c[0] / c[3], c[1] / c[3], c[2] / c[3]};
    return true;
}

// World units per window pixel at a world point (the pane's size at that depth).
inline float WorldUnitsPerPixel(const SViewParameters& view, const LumVector3& point)
{
    LumVector3 a, b;
    if (!ProjectToWindow(view, point, a) || !ProjectToWindow(view, point + view.m_vecRight, b))
        return 0.0f;
    const float fPixels = LumVector3{b.x - a.x, b.y - a.y, 0.0f}.Length();
    return fPixels > 1e-6f ? 1.0f / fPixels : 0.0f;
}
