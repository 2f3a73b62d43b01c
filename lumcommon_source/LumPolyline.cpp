/*
 * Resamples polylines evenly by length and fits them with chains of cubic Bezier segments. The
 * smoothing routine first resamples its source evenly, picks keys where that path bends, thins and
 * fills them, then places handles around each key. Its output has a key at every third point with
 * two handles between keys, which is the layout the by-parameter routine evaluates. Both
 * length-based routines rely on the same cumulative length table.
 */
#include "lumcommon_source/LumPolyline.h"
#include "lumcommon_source/LumSaturate.h"

#include <algorithm>
#include <cmath>

namespace {

// The handle factor is this literal, not exactly one third.
constexpr float kHandleFactor = 0.33333f;

// Entry k is the path length from the first point to point k, so the last entry is the total and
// the differences are segment lengths.
std::vector<float> CumulativeLengths(const std::vector<LumVector3>& points)
{
    std::vector<float> lengths(points.size(), 0.0f);
    for (size_t k = 1; k < points.size(); ++k)
        lengths[k] = lengths[k - 1] + (points[k] - points[k - 1]).Length();
    return lengths;
}

// Projects p onto the line through a and b and clamps to the ends; a chord without length counts
// as the point a, which avoids dividing by zero.
float DistanceToSegment(LumVector3 p, LumVector3 a, LumVector3 b)
{
    const LumVector3 d = b - a;
    const float fLengthSq = d.Dot(d);
    if (fLengthSq <= 0.0f)
        return (p - a).Length();
    const float t = (p - a).Dot(d) / fLengthSq;
    if (t <= 0.0f)
        return (p - a).Length();
    if (t >= 1.0f)
        return (p - b).Length();
    return (p - (a + d * t)).Length();
}

// Angle in degrees between two directions; 0 when either has no length.
float TurnAngle(LumVector3 a, LumVector3 b)
{
    const float fLengths = a.Length() * b.Length();
    if (fLengths <= 0.0f)
        return 0.0f;
    const float fCos = a.Dot(b) / fLengths;
    // Rounding can push the cosine slightly past 1 or -1, where acos would give NaN.
    if (fCos >= 1.0f)
        return 0.0f;
    if (fCos <= -1.0f)
        return 180.0f;
    return std::acos(fCos) * 57.295776f;
}

} // namespace

// Returns the source length even when a count below 2 leaves the output empty; -1 means as many
// points as the source. With lengths 0, 1, 4 and three points, the middle one lies at d = 2, a
// third of the way along the second segment.
float PolylineResample(const std::vector<LumVector3>& source, std::vector<LumVector3>& pointsOut, int32_t nCount)
{
    pointsOut.clear();
    const size_t n = source.size();
    if (n < 2)
        return 0.0f;
    const std::vector<float> lengths = CumulativeLengths(source);
    const float fTotal = lengths[n - 1];
    if (nCount == -1)
        nCount = static_cast<int32_t>(n);
    if (nCount < 2)
        return fTotal;

    pointsOut.reserve(static_cast<size_t>(nCount));
    pointsOut.push_back(source[0]);
    size_t k = 0;
    for (int32_t j = 1; j < nCount - 1; ++j)
    {
        const float d = static_cast<float>(j) / static_cast<float>(nCount - 1) * fTotal;
        // Forward to the segment with lengths[k] <= d < lengths[k + 1]; zero-length segments
        // never match. The last segment takes whatever rounding leaves beyond it.
        while (k + 2 < n && lengths[k + 1] <= d)
            ++k;
        const float fSegment = lengths[k + 1] - lengths[k];
        if (fSegment > 0.0f)
            pointsOut.push_back(source[k] + (source[k + 1] - source[k]) * ((d - lengths[k]) / fSegment));
        else
            pointsOut.push_back(source[k + 1]);
    }
    pointsOut.push_back(source[n - 1]);
    return fTotal;
}

// Steps evenly in parameter, not in length: each cubic gets an equal share of u. Control points
// beyond the last complete segment are ignored.
void PolylineResampleByParameter(const std::vector<LumVector3>& controlPoints, int32_t nCount,
                                 std::vector<LumVector3>& pointsOut)
{
    pointsOut.clear();
    const int nSegments = static_cast<int>((controlPoints.size() - 1) / 3);
    if (controlPoints.size() < 4 || nCount < 2)
        return;
    const int nLast = 3 * nSegments;  // index of the last key used
    const float fLast = static_cast<float>(nLast);
    pointsOut.reserve(static_cast<size_t>(nCount));
    for (int32_t i = 0; i < nCount; ++i)
    {
        const float u = static_cast<float>(i) / static_cast<float>(nCount - 1);
        const int nFirst = 3 * std::min(static_cast<int>(static_cast<float>(nSegments) * u), nSegments);
        // Reached at u = 1, where no segment starts; the last key is then copied exactly.
        if (nFirst >= nLast)
        {
            pointsOut.push_back(controlPoints[static_cast<size_t>(nLast)]);
            continue;
        }
        const float fStart = static_cast<float>(nFirst) / fLast;
        // With 7 control points and u = 0.75, nFirst is 3, fStart 0.5 and t 0.5: the middle of the
        // second cubic.
        const float t = (u - fStart) / (static_cast<float>(nFirst + 3) / fLast - fStart);
        const float s = 1.0f - t;
        const LumVector3* q = &controlPoints[static_cast<size_t>(nFirst)];
        pointsOut.push_back(q[0] * (s * s * s) + q[1] * (3.0f * t * s * s) + q[2] * (3.0f * t * t * s) +
                            q[3] * (t * t * t));
    }
}

// Returns the key indexes, which count points of the evenly resampled path, not of pointsOut; key
// i stands at pointsOut[3 * i].
std::vector<int32_t> PolylineSmoothResample(const std::vector<LumVector3>& source, float fSmoothness,
                                            int32_t nTangentMode, bool bUpwardStart,
                                            std::vector<LumVector3>& pointsOut)
{
    pointsOut.clear();
    std::vector<int32_t> keys;
    if (source.size() < 2)
        return keys;

    const std::vector<float> sourceLengths = CumulativeLengths(source);
    const float fTotal = sourceLengths.back();
    const float fMean = fTotal / static_cast<float>(source.size());
    if (!(fMean > 0.0f))
    {
        // All points coincide: one degenerate segment instead of a division by zero.
        keys = {0, static_cast<int32_t>(source.size()) - 1};
        pointsOut.assign(4, source[0]);
        return keys;
    }

    const int n = std::max(2, LumSaturateInt(fTotal / fMean + 0.5f));
    std::vector<LumVector3> r;
    PolylineResample(source, r, n);
    const std::vector<float> s = CumulativeLengths(r);

    // Window and gap are capped where larger values change nothing (and before they overflow
    // an int); a gap of 0 would make the filling below insert the same key forever.
    const float a = std::max(fSmoothness, 0.0f);
    const float fCap = 3.0f * static_cast<float>(n) + 3.0f;
    const int w = static_cast<int>(std::clamp(a * 10.0f, 2.0f, fCap));
    float h = 0.75f * fMean;
    int g = 8;
    // More smoothness lowers the deviation threshold h and the key gap g, giving more keys: 1
    // gives g = 8, 4 gives g = 4. Zero keeps the presets, since both formulas divide by it.
    if (a != 0.0f)
    {
        h = 0.75f * fMean / a;
        g = static_cast<int>(std::clamp(8.0f / std::sqrt(a) + 0.5f, 1.0f, fCap));
    }

    // Weighted deviation of each interior point from the chords around it.
    std::vector<float> rel(static_cast<size_t>(n), 0.0f);
    for (int l = 1; l < n - 1; ++l)
    {
        float fWeighted = 0.0f, fWeights = 0.0f;
        // Wider chords weigh more. Interior points always have the chord e = 1, so the weight sum
        // is never zero.
        for (int e = 1; l - e >= 0 && l + e < n && e <= w; ++e)
        {
            fWeighted += static_cast<float>(e) * DistanceToSegment(r[l], r[l - e], r[l + e]);
            fWeights += static_cast<float>(e);
        }
        rel[l] = fWeighted / fWeights / h;
    }

    keys.push_back(0);
    for (int l = 1; l < n - 1; ++l)
        if (rel[l] > 1.0f)
            keys.push_back(l);
    keys.push_back(n - 1);

    // Thinning: drop one of two close keys where the path hardly turns.
    if (keys.size() >= 4)
    {
        const int g3 = g / 3;
        size_t i = 1;
        // The bound keeps next off the last key and i starts at 1, so both path ends survive.
        while (i + 2 < keys.size())
        {
            const int prev = keys[i - 1], cur = keys[i], next = keys[i + 1];
            const int gap = next - cur;
            if (gap >= g)
            {
                ++i;
                continue;
            }
            // The allowed turn shrinks as the gap nears g: with g = 8 and a gap of 5, q is 0.5, f
            // 0.75 and the limit 90 degrees.
            float f = 1.0f;
            if (gap > g3)
            {
                const float q = static_cast<float>(gap - g3) / static_cast<float>(g - g3);
                f = 1.0f - q * q;
            }
            // Drops the key with the smaller deviation and leaves i in place, so the survivor is
            // tested against its new neighbour.
            if (TurnAngle(r[cur] - r[prev], r[next] - r[cur]) < f * 120.0f)
                keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(rel[next] > rel[cur] ? i : i + 1));
            else
                ++i;
        }
    }

    // Filling: cut long stretches into steps of 2g.
    for (size_t j = 0; j + 1 < keys.size(); ++j)
    {
        const int k = keys[j];
        // The inserted key is visited next, so a long stretch is cut repeatedly: with g = 8, a gap
        // of 40 becomes 16 and 24.
        if (keys[j + 1] - k > 3 * g && k + 2 * g < n)
            keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(j + 1), k + 2 * g);
    }

    // Handles.
    const size_t nKeys = keys.size();
    const int nRadius = w / 2;
    pointsOut.reserve(3 * nKeys - 2);
    for (size_t i = 0; i < nKeys; ++i)
    {
        const int k = keys[i];
        const LumVector3 p = r[k];
        LumVector3 back, fwd;
        // Averages the directions to nearby path points, farther ones weighing more; the window is
        // cut off at the path ends.
        for (int j = 1; j <= nRadius; ++j)
        {
            if (k - j >= 0)
                back += (p - r[k - j]).Normalized() * static_cast<float>(j);
            if (k + j < n)
                fwd += (r[k + j] - p).Normalized() * static_cast<float>(j);
        }
        const LumVector3 both = (back + fwd).Normalized();
        back = back.Normalized();
        fwd = fwd.Normalized();

        float fIn = i > 0 ? s[k] - s[keys[i - 1]] : 0.0f;
        float fOut = i + 1 < nKeys ? s[keys[i + 1]] - s[k] : 0.0f;
        if (fIn == 0.0f)
            fIn = fOut;
        if (fOut == 0.0f)
            fOut = fIn;

        // Other modes keep separate directions, so a key may be a corner; 1 aligns the two
        // handles, and 2 also gives interior keys equal handle lengths.
        LumVector3 dirIn = back, dirOut = fwd;
        if (nTangentMode == 1 || nTangentMode == 2)
        {
            dirIn = dirOut = both;
            if (nTangentMode == 2 && i > 0 && i + 1 < nKeys)
                fIn = fOut = std::min(fIn, fOut);
        }
        if (i > 0)
            pointsOut.push_back(p - dirIn * (fIn * kHandleFactor));
        pointsOut.push_back(p);
        if (i + 1 < nKeys)
            pointsOut.push_back(p + dirOut * (fOut * kHandleFactor));
    }

    // Turns the first handle to +z and keeps its length; there are at least two keys here, so
    // pointsOut[1] exists.
    if (bUpwardStart)
        pointsOut[1] = pointsOut[0] + LumVector3{0.0f, 0.0f, (pointsOut[1] - pointsOut[0]).Length()};
    return keys;
}
