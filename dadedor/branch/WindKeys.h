#pragma once
// The packed anchor key of a wind level: one float that carries a point's distance from the
// origin (whole tenths) and its direction (two angles) for the wind shaders. Pure; any thread.
#include "lumcommon_source/LumVector.h"

// floor(10 |p|) + floor(100 a) / 100 + e / 100, with a = (atan2(y, x) + pi) / (2 pi) and
// e = (atan2(z, sqrt(x^2 + y^2)) + pi) / (2 pi), both clamped to [0.01, 0.99]. The origin gives
// 0.505; a point with a non-finite coordinate is keyed as the origin.
float PackPositionKey(const LumVector3& p);
