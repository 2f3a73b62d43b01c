#pragma once
// Polyline resampling: even spacing by arc length, evaluation of a cubic Bezier chain at even
// parameters, and the fit of a Bezier chain through the significant points of a noisy path.
//
// A Bezier chain of m segments is 3m + 1 points: key, outgoing handle, incoming handle, key, ...
// All functions work on their arguments and local arrays only; they are safe on worker threads.
#include <cstdint>
#include <vector>

#include "lumcommon_source/LumVector.h"

// Empties pointsOut and writes nCount points spaced evenly by arc length along source; the first
// and last are copied exactly. nCount -1 keeps the source's point count. Returns the source's
// total length. A source of fewer than 2 points, or a count below 2, leaves pointsOut empty
// (the answer is then 0, respectively the length). A source of zero length gives nCount copies
// of its point.
float PolylineResample(const std::vector<LumVector3>& source, std::vector<LumVector3>& pointsOut, int32_t nCount);

// Empties pointsOut and writes nCount points of the Bezier chain controlPoints (3m + 1 points,
// m >= 1) at the parameters i / (nCount - 1), the chain's parameter spread evenly over its
// segments. Trailing points beyond the last whole segment are ignored; fewer than 4 control
// points or a count below 2 leave pointsOut empty.
void PolylineResampleByParameter(const std::vector<LumVector3>& controlPoints, int32_t nCount,
                                 std::vector<LumVector3>& pointsOut);

// Fits a Bezier chain through source: resamples it evenly, keeps the points that stray from
// their neighbourhood (fSmoothness scales the tolerance and the minimum gap between keys; 0 and
// negative values count as 0), thins keys that are close where the path hardly turns, fills long
// stretches and gives each key handles. nTangentMode 0: separate incoming and outgoing
// directions; 1: one direction through the key; 2: as 1 with equal handle lengths at interior
// keys (other values count as 0). bUpwardStart points the first handle along +z, keeping its
// length. Writes 3D - 2 points for D keys into pointsOut and answers the key indices (into the
// internal resampled polyline, first 0, last n - 1). Fewer than 2 source points give empty
// results; a source of zero length gives the keys 0 and n - 1 with all four points at its point.
std::vector<int32_t> PolylineSmoothResample(const std::vector<LumVector3>& source, float fSmoothness,
                                            int32_t nTangentMode, bool bUpwardStart,
                                            std::vector<LumVector3>& pointsOut);
