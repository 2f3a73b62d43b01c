/*
 * Computes ambient occlusion for vertices from depth images of a model seen from many directions
 * above it. BuildOcclusionViews places the views around a box; their depths lie as tiles in one
 * square buffer, which BuildOcclusionGrid turns into a grid of cells, each with a direction in x,
 * y, z and a visibility in w. WriteOcclusionToVertices then samples that grid at each vertex and
 * stores one factor. The same settings and view list must serve the depth buffer and the grid,
 * since tile positions and depth ranges come from them.
 */
#include "dadedor/tree_model/AmbientOcclusion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The stride of one vertex, 41 floats. Floats 0-2 are read as position, 4-6 as normal and 35-37 as
// anchor; float 3 receives the occlusion.
constexpr size_t kVertexBytes = 164;
// Compared with linearised depths, where 1 means that nothing was drawn; values from here up count
// as empty.
constexpr float kEmpty = 0.999f;

float Linearise(float z, float fNear, float fFar)
{
    // Rises with z and reaches 1 at z = 1: with near 1 and far 3, z = 0 gives 2 / 4 = 0.5 and z =
    // 1 gives 2 / 2 = 1. Stored depths and cell depths both pass through here, so they can be
    // compared.
    return 2.0f * fNear / (fFar + fNear - (fFar - fNear) * z);
}

// A zero vector stays zero instead of dividing by its length; sums of opposing directions can end
// up so.
LumVector3 NormalisedOrZero(const LumVector3& v)
{
    const float fLength = v.Length();
    return fLength > 0.0f ? v * (1.0f / fLength) : LumVector3{0.0f, 0.0f, 0.0f};
}
}  // namespace

SOcclusionSettings OcclusionSettings(int nMode)
{
    // Any mode other than 1, known or not, gets the second set.
    if (nMode == 1)
        return SOcclusionSettings{512, 64, 2, 50};
    return SOcclusionSettings{1024, 102, 1, 64};
}

bool GrowOcclusionBox(const LumBoundingBox& bounds, LumVector3& vecMin, LumVector3& vecExtent)
{
    vecMin = LumVector3{0.0f, 0.0f, 0.0f};
    vecExtent = LumVector3{0.0f, 0.0f, 0.0f};
    if (!bounds.IsValid())
        return false;
    const LumVector3 size = bounds.GetExtent();
    // The margin is 5% of the longest side, the same on every axis, so a flat box gains thickness:
    // 10 x 2 x 0 grows by 0.5 on each side to 11 x 3 x 1.
    const float fGrow = 0.05f * std::max({size.x, size.y, size.z});
    const LumVector3 grow{fGrow, fGrow, fGrow};
    vecMin = bounds.m_vecMin - grow;
    vecExtent = size + grow * 2.0f;
    // Valid bounds that are a single point have no side to grow from and fail here.
    return vecExtent.Length() >= 1e-9f;
}

std::vector<SOcclusionView> BuildOcclusionViews(const LumVector3& vecMin, const LumVector3& vecExtent, int nViews)
{
    std::vector<SOcclusionView> vViews(static_cast<size_t>(std::max(nViews, 0)));
    const LumVector3 centre = vecMin + vecExtent * 0.5f;
    const float fL = vecExtent.Length();
    // The height is a third of the box diagonal above its floor, not a third of its height. Only
    // the eye positions are arranged around this point; the views look at the box centre.
    const LumVector3 target{centre.x, centre.y, vecMin.z + 0.3333f * fL};
    const double dDistance = 4.0 * fL;
    // The golden angle, about 137.5 degrees: successive views turn by it, which spreads them
    // without lining them up in columns.
    const double dGolden = (3.0 - std::sqrt(5.0)) * M_PI;
    LumBoundingBox box(vecMin, vecMin + vecExtent);
#pragma omp parallel for schedule(static)
    for (int v = 0; v < nViews; ++v)
    {
        SOcclusionView& view = vViews[static_cast<size_t>(v)];
        // Runs in even steps strictly between -1 and 0, so every eye lies above the target. Four
        // views give -0.875, -0.625, -0.375 and -0.125, that is heights of 3.5, 2.5, 1.5 and 0.5
        // diagonals.
        const double o = (v + 0.5) / nViews - 1.0;
        const double s = std::sqrt(1.0 - o * o);
        const LumVector3 p{static_cast<float>(target.x + dDistance * s * std::cos(v * dGolden)),
                           static_cast<float>(target.y + dDistance * s * std::sin(v * dGolden)),
                           static_cast<float>(target.z - dDistance * o)};
        const LumVector3 d = NormalisedOrZero(centre - p);
        float fAngle = 0.0f, fMin = 1e30f, fMax = 0.0f;
        // Finds the widest angle between the view axis and a box corner. Twice that angle is the
        // field of view, so the whole box fits in the tile.
        for (int c = 0; c < 8; ++c)
        {
            const LumVector3 toCorner = box.GetCorner(c) - p;
            const float fDistance = toCorner.Length();
            fMin = std::min(fMin, fDistance);
            fMax = std::max(fMax, fDistance);
            const float fCos = fDistance > 0.0f ? d.Dot(toCorner) / fDistance : 1.0f;
            // Rounding can push the cosine just past 1 or -1, where acos would return NaN.
            const float fDegrees =
                fCos >= 1.0f ? 0.0f : (fCos <= -1.0f ? 180.0f : static_cast<float>(std::acos(fCos) * 180.0 / M_PI));
            fAngle = std::max(fAngle, fDegrees);
        }
        // The margins are needed because a face can be nearer to the eye than any corner, and
        // depth along the axis is shorter than the distance to a corner off it.
        view.m_fNear = 0.75f * fMin;
        view.m_fFar = 1.25f * fMax;
        view.m_vecPosition = p;
        view.m_vecDirection = d;
        // The eye is always off the vertical through the centre, as o stays above -1, so this
        // cross product does not vanish.
        const LumVector3 right = NormalisedOrZero(d.Cross(LumVector3{0.0f, 0.0f, 1.0f}));
        const LumVector3 up = NormalisedOrZero(right.Cross(d));
        view.m_matModelView.SetIdentity();
        view.m_matModelView.LookAt(p, centre, up);
        view.m_matProjection.SetIdentity();
        view.m_matProjection.Perspective(2.0f * fAngle, 1.0f, view.m_fNear, view.m_fFar);
        // EvaluateOcclusionCells reads this matrix as a flat array, for a row vector, with the
        // translation in elements 12 to 14.
        view.m_matCombined = view.m_matModelView * view.m_matProjection;
    }
    return vViews;
}

// Overwrites the buffer in place, so it may run only once per rendered buffer; a second run would
// convert values that are already linear.
void LineariseOcclusionDepth(std::vector<float>& vDepth, const SOcclusionSettings& settings,
                             const std::vector<SOcclusionView>& vViews)
{
    const int nRow = settings.ViewsPerRow(), nTile = settings.m_nTile, nBuffer = settings.m_nBuffer;
    const int nViews = std::min(static_cast<int>(vViews.size()), settings.Views());
    if (vDepth.size() < static_cast<size_t>(nBuffer) * nBuffer)
        return;
#pragma omp parallel for schedule(static)
    for (int v = 0; v < nViews; ++v)
    {
        const SOcclusionView& view = vViews[static_cast<size_t>(v)];
        // With 10 views per row and tiles of 102, view 23 is in column 3, row 2 and starts at x =
        // 306, y = 204. Tiles do not overlap, so the threads write separate texels.
        const int x0 = (v % nRow) * nTile, y0 = (v / nRow) * nTile;
        for (int y = y0; y < y0 + nTile; ++y)
            for (int x = x0; x < x0 + nTile; ++x)
            {
                float& z = vDepth[static_cast<size_t>(y) * nBuffer + x];
                // Untouched background is kept at exactly 1, so that it still tests as empty
                // later.
                z = z >= 1.0f ? 1.0f : Linearise(z, view.m_fNear, view.m_fFar);
            }
    }
}

// Gives each empty texel the nearest depth among its neighbours, which closes pinholes and widens
// outlines by one texel per call. Texels that hold a depth are not changed.
void DilateOcclusionDepth(std::vector<float>& vDepth, int nBuffer)
{
    if (nBuffer <= 0 || vDepth.size() < static_cast<size_t>(nBuffer) * nBuffer)
        return;
    // Reading from a copy limits the growth to one texel per pass and keeps the threads from
    // reading texels that others are writing.
    const std::vector<float> vCopy(vDepth);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nBuffer; ++y)
        for (int x = 0; x < nBuffer; ++x)
        {
            float& value = vDepth[static_cast<size_t>(y) * nBuffer + x];
            if (value <= kEmpty)
                continue;
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, nBuffer - 1); ++ny)
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, nBuffer - 1); ++nx)
                    value = std::min(value, vCopy[static_cast<size_t>(ny) * nBuffer + nx]);
        }
}

void EvaluateOcclusionCells(const std::vector<float>& vDepth, const SOcclusionSettings& settings,
                            const std::vector<SOcclusionView>& vViews, const LumVector3& vecMin,
                            const LumVector3& vecExtent, std::vector<LumVector4>& vGrid)
{
    const int n = settings.m_nGrid;
    // Filled before the checks, so an early return still leaves a grid that reads as fully visible
    // with no direction.
    vGrid.assign(static_cast<size_t>(n) * n * n, LumVector4{0.0f, 0.0f, 0.0f, 1.0f});
    const int nRow = settings.ViewsPerRow(), nTile = settings.m_nTile, nBuffer = settings.m_nBuffer;
    const int nViews = std::min(static_cast<int>(vViews.size()), settings.Views());
    if (n < 2 || vDepth.size() < static_cast<size_t>(nBuffer) * nBuffer)
        return;
    // The first and last cells of an axis lie on the box faces: n = 5 gives steps of 0.25. This
    // needs n of at least 2.
    const float fStep = 1.0f / static_cast<float>(n - 1);
    const double dQuantum = 16777216.0;
    auto pixel = [nTile](float fNdc) {
        // Maps -1..1 to a texel of the tile: for a tile of 64, 0 gives 32 and 1 gives 64, which
        // the clamp lowers to 63. Without the clamp the lookup would land in the next view's tile.
        const int i = static_cast<int>((fNdc * 0.5f + 0.5f) * static_cast<float>(nTile) + 0.5f);
        return std::clamp(i, 0, nTile - 1);
    };
    const int nCells = n * n * n;
#pragma omp parallel for schedule(static)
    for (int c = 0; c < nCells; ++c)
    {
        // x runs fastest, then y, then z: with n = 4, cell 27 is i = 3, j = 2, k = 1.
        // SmoothOcclusionGrid and SampleOcclusionGrid index the grid the same way.
        const int i = c % n, j = (c / n) % n, k = c / (n * n);
        const LumVector3 p{vecMin.x + i * fStep * vecExtent.x, vecMin.y + j * fStep * vecExtent.y,
                           vecMin.z + k * fStep * vecExtent.z};
        int nCovering = 0, nVisible = 0;
        LumVector3 sum{0.0f, 0.0f, 0.0f};
        for (int v = 0; v < nViews; ++v)
        {
            const SOcclusionView& view = vViews[static_cast<size_t>(v)];
            const float* m = view.m_matCombined.m_af;
            const float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
            const float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
            const float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
            const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
            if (w == 0.0f)
                continue;
            const int px = (v % nRow) * nTile + pixel(x / w), py = (v / nRow) * nTile + pixel(y / w);
            const float fStored = vDepth[static_cast<size_t>(py) * nBuffer + px];
            // A view that shows nothing at this texel counts neither for nor against the cell.
            if (fStored >= kEmpty)
                continue;
            ++nCovering;
            // Rounds the cell's depth to steps of 1 / 2^24 after moving it from -1..1 to 0..1, the
            // range Linearise is given for the stored depths.
            const double dQuantised =
                static_cast<double>(static_cast<int64_t>(((z / w + 1.0) * 0.5) * dQuantum + 0.5)) / dQuantum;
            if (fStored >= Linearise(static_cast<float>(dQuantised), view.m_fNear, view.m_fFar))
            {
                ++nVisible;
                // These directions run from the eye towards the model, so the sum points inwards;
                // WriteOcclusionToVertices negates its dot product for that reason.
                sum = sum + view.m_vecDirection;
            }
        }
        // Stays 1 when no view covers the cell, which means open space.
        float fVisibility = 1.0f;
        if (nCovering > 0)
        {
            // The factor 1.1 makes about 91% of the covering views count as all of them. The
            // S-curve then gives about 0.018 for r = 0 and 0.9997 for r = 1; 20 visible of 50
            // gives r = 0.44 and about 0.78.
            const float r = std::min(1.0f, std::max(0.0f, 1.1f * nVisible / nCovering));
            fVisibility = 1.0f - 1.0f / (std::exp(12.0f * r - 4.0f) + 1.0f);
        }
        const LumVector3 d = NormalisedOrZero(sum);
        vGrid[static_cast<size_t>(c)] = LumVector4{d.x, d.y, d.z, fVisibility};
    }
}

void SmoothOcclusionGrid(std::vector<LumVector4>& vGrid, int n)
{
    if (n <= 0 || vGrid.size() != static_cast<size_t>(n) * n * n)
        return;
    // The averages need the unsmoothed neighbours, so they read a copy while the grid is
    // overwritten.
    const std::vector<LumVector4> vCopy(vGrid);
    auto at = [n](int i, int j, int k) { return static_cast<size_t>(i) + static_cast<size_t>(n) * (j + n * k); };
#pragma omp parallel for schedule(static)
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
            {
                LumVector3 direction{0.0f, 0.0f, 0.0f};
                float fSum = 0.0f, fWeights = 0.0f;
                for (int c = std::max(k - 1, 0); c <= std::min(k + 1, n - 1); ++c)
                    for (int b = std::max(j - 1, 0); b <= std::min(j + 1, n - 1); ++b)
                        for (int a = std::max(i - 1, 0); a <= std::min(i + 1, n - 1); ++a)
                        {
                            const LumVector4& cell = vCopy[at(a, b, c)];
                            // The weight is 1 for a fully visible cell, 0.5 for a hidden one and
                            // lowest, 0.4375, at visibility 0.25. It is never zero, so the
                            // division by fWeights holds; at the grid's border fewer cells simply
                            // enter both sums.
                            const float w = (cell.w - 0.25f) * (cell.w - 0.25f) + 0.4375f;
                            direction = direction + LumVector3{cell.x, cell.y, cell.z} * w;
                            fSum += w * cell.w;
                            fWeights += w;
                        }
                direction = NormalisedOrZero(direction);
                vGrid[at(i, j, k)] = LumVector4{direction.x, direction.y, direction.z, fSum / fWeights};
            }
}

// The order matters: dilation and evaluation test against kEmpty, which is meant for linear
// depths. vDepth is used as working space and no longer holds the rendered depths afterwards.
void BuildOcclusionGrid(std::vector<float>& vDepth, const SOcclusionSettings& settings,
                        const std::vector<SOcclusionView>& vViews, const LumVector3& vecMin,
                        const LumVector3& vecExtent, std::vector<LumVector4>& vGrid)
{
    LineariseOcclusionDepth(vDepth, settings, vViews);
    for (int i = 0; i < settings.m_nDilation; ++i)
        DilateOcclusionDepth(vDepth, settings.m_nBuffer);
    EvaluateOcclusionCells(vDepth, settings, vViews, vecMin, vecExtent, vGrid);
    SmoothOcclusionGrid(vGrid, settings.m_nGrid);
}

// Scales each axis by its own size, 12.5% on either side, so a side of 8 becomes 10 and a flat
// axis stays flat. GrowOcclusionBox gives a different box for the same bounds.
bool OcclusionMappingBox(const LumBoundingBox& bounds, LumVector3& vecMin, LumVector3& vecSize)
{
    vecMin = LumVector3{0.0f, 0.0f, 0.0f};
    vecSize = LumVector3{0.0f, 0.0f, 0.0f};
    if (!bounds.IsValid())
        return false;
    const LumVector3 centre = (bounds.m_vecMin + bounds.m_vecMax) * 0.5f;
    vecSize = bounds.GetExtent() * 1.25f;
    vecMin = centre - vecSize * 0.5f;
    return vecSize.Length() >= 1e-9f;
}

void SampleOcclusionGrid(const std::vector<LumVector4>& vGrid, int n, const LumVector3& vecMin,
                         const LumVector3& vecSize, const LumVector3& p, float& fVisibility, LumVector3& vecDirection)
{
    fVisibility = 1.0f;
    vecDirection = LumVector3{0.0f, 0.0f, 0.0f};
    // A grid whose size does not match n leaves the defaults: fully visible, no direction.
    if (n < 2 || vGrid.size() != static_cast<size_t>(n) * n * n)
        return;
    int anIndex[3];
    float afFraction[3];
    const float afP[3] = {p.x, p.y, p.z}, afMin[3] = {vecMin.x, vecMin.y, vecMin.z},
                afSize[3] = {vecSize.x, vecSize.y, vecSize.z};
    for (int a = 0; a < 3; ++a)
    {
        // A flat axis would divide by zero, so it uses the first layer of cells.
        const float g = afSize[a] != 0.0f ? (afP[a] - afMin[a]) / afSize[a] * static_cast<float>(n - 1) : 0.0f;
        // Stops at n - 2 because the next cell is read too. On the far face, g = n - 1 gives index
        // n - 2 with fraction 1, which is the last cell.
        anIndex[a] = std::clamp(static_cast<int>(g), 0, n - 2);
        const float fFraction = g - static_cast<float>(anIndex[a]);
        afFraction[a] = fFraction > 0.0f ? fFraction : 0.0f;
    }
    float fW = 0.0f;
    LumVector3 b{0.0f, 0.0f, 0.0f};
    for (int c = 0; c < 8; ++c)
    {
        // The bits of c pick one of the eight surrounding cells: c = 5 takes the upper one in x
        // and z and the lower one in y. The eight weights add up to 1.
        const int di = c & 1, dj = (c >> 1) & 1, dk = (c >> 2) & 1;
        const float w = (di ? afFraction[0] : 1.0f - afFraction[0]) * (dj ? afFraction[1] : 1.0f - afFraction[1]) *
                        (dk ? afFraction[2] : 1.0f - afFraction[2]);
        const LumVector4& cell = vGrid[static_cast<size_t>(anIndex[0] + di) +
                                       static_cast<size_t>(n) * (anIndex[1] + dj + n * (anIndex[2] + dk))];
        fW += w * cell.w;
        b = b + LumVector3{cell.x, cell.y, cell.z} * w;
    }
    fVisibility = fW;
    // The blended direction is not of unit length; the caller normalises it.
    vecDirection = b;
}

// Changes only float 3 of each vertex. The threads divide the work by target, so two targets must
// not share vertex memory.
void WriteOcclusionToVertices(const std::vector<SOcclusionTarget>& vTargets, const std::vector<LumVector4>& vGrid,
                              int nGrid, const LumVector3& vecMin, const LumVector3& vecSize)
{
    const int nTargets = static_cast<int>(vTargets.size());
#pragma omp parallel for schedule(static)
    for (int t = 0; t < nTargets; ++t)
    {
        const SOcclusionTarget& target = vTargets[static_cast<size_t>(t)];
        for (size_t v = 0; v < target.m_uiCount; ++v)
        {
            float* pWords = reinterpret_cast<float*>(target.m_pVertices + v * kVertexBytes);
            LumVector3 p{pWords[0], pWords[1], pWords[2]};
            // For these vertices the position is an offset from the anchor; the sum has to be
            // formed before the world transform.
            if (target.m_bAnchored)
                p = p + LumVector3{pWords[35], pWords[36], pWords[37]};
            if (target.m_bWorld)
                p = target.m_matWorld.TransformPoint(p);
            float fVisibility = 1.0f;
            LumVector3 b;
            SampleOcclusionGrid(vGrid, nGrid, vecMin, vecSize, p, fVisibility, b);
            pWords[3] = fVisibility;
            // At full visibility the factor stays 1 and the normal plays no part.
            if (fVisibility < 1.0f)
            {
                b = NormalisedOrZero(b);
                // 1 when the normal faces the views that see this place, -1 when it faces away,
                // and 0 when there is no direction.
                float s = -b.Dot(LumVector3{pWords[4], pWords[5], pWords[6]});
                // Either face of a two-sided surface may catch the light, so the factor then stays
                // between half and full visibility.
                if (target.m_bTwoSided && s < 0.0f)
                    s = -s;
                // Maps s from -1..1 to 0..1 before scaling: s = 0.5 with visibility 0.8 gives 0.75
                // * 0.8 = 0.6.
                pWords[3] = (0.5f * s + 0.5f) * fVisibility;
            }
        }
    }
}

void ClearOcclusionOfVertices(const std::vector<SOcclusionTarget>& vTargets)
{
    const int nTargets = static_cast<int>(vTargets.size());
#pragma omp parallel for schedule(static)
    for (int t = 0; t < nTargets; ++t)
    {
        const SOcclusionTarget& target = vTargets[static_cast<size_t>(t)];
        for (size_t v = 0; v < target.m_uiCount; ++v)
        {
            const float fOne = 1.0f;
            // Byte 12 is float 3, the value WriteOcclusionToVertices sets; 1 means unoccluded.
            std::memcpy(target.m_pVertices + v * kVertexBytes + 12, &fOne, sizeof(float));
        }
    }
}
