// Outline tracing is a shrink-wrap: an n-gon starts on the image border, every corner is drawn
// towards its neighbours and the outline's centre with a decaying step, and every edge that
// crosses opaque pixels is pushed back out a pixel at a time. Pixel walks are Bresenham lines.
#include "dadedor/render_tools/CutoutGeometry.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumImage.h"

namespace
{
float Length(const LumVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

LumVector3 Cross(const LumVector3& a, const LumVector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A zero vector comes back unchanged instead of being divided by zero; BuildOutline and BuildCard
// test for that result.
LumVector3 Normalised(const LumVector3& v)
{
    const float l = Length(v);
    return l != 0.0f ? LumVector3{v.x / l, v.y / l, v.z / l} : v;
}

LumVector3 Abs(const LumVector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

void Clamp01(LumVector3& p)
{
    p.x = std::min(1.0f, std::max(0.0f, p.x));
    p.y = std::min(1.0f, std::max(0.0f, p.y));
    p.z = 0.0f;
}

LumVector3 Get(const float* pf) { return {pf[0], pf[1], pf[2]}; }
void Put(float* pf, const LumVector3& v)
{
    pf[0] = v.x;
    pf[1] = v.y;
    pf[2] = v.z;
}

// Where the card's axes go (x, y, z each: output axis and sign) and how many reflections that is.
struct SOrientation
{
    int m_anAxis[3];
    float m_afSign[3];
    // Only its parity matters: together with the mirrored axes, an odd number of reflections
    // reverses the triangles' winding in BuildCard.
    int m_nReflections;
};
const SOrientation kOrientations[6] = {
    {{0, 1, 2}, {1, 1, 1}, 0},    // 0: as built
    {{0, 2, 1}, {1, 1, 1}, 1},    // 1: x +X, y +Z, z +Y
    {{1, 0, 2}, {1, 1, 1}, 1},    // 2: x +Y, y +X, z +Z
    {{2, 0, 1}, {-1, 1, -1}, 0},  // 3: x -Z, y +X, z -Y
    {{1, 2, 0}, {1, -1, -1}, 0},  // 4: x +Y, y -Z, z -X
    {{2, 1, 0}, {1, 1, 1}, 1},    // 5: x +Z, y +Y, z +X
};
// Negated output axes of the mirror codes 0..7 (bit 0 X, bit 1 Y, bit 2 Z).
const int kMirrorAxes[8] = {0, 1, 2, 4, 3, 5, 6, 7};

// The signs follow the input axes, while the mirror bits act on the output axes afterwards. With
// orientation 3, (1, 2, 3) becomes (2, -3, -1), and mirror mask 4 then gives (2, -3, 1).
LumVector3 Orient(const LumVector3& v, const SOrientation& o, int nMirror)
{
    LumVector3 out;
    for (int i = 0; i < 3; ++i)
        out[o.m_anAxis[i]] = v[i] * o.m_afSign[i];
    for (int k = 0; k < 3; ++k)
        if ((nMirror >> k) & 1)
            out[k] = -out[k];
    return out;
}
}  // namespace

// Keeps the pointer and copies no pixels, so the image must stay alive while this object uses it.
void CutoutGeometry::SetImage(const LumImage* pImage)
{
    LUM_ASSERT(pImage);
    m_pData = pImage;
}

bool CutoutGeometry::PixelOpaque(int nColumn, int nRow) const
{
    const int w = m_pData->GetWidth(), h = m_pData->GetHeight();
    if (nColumn < 0 || nRow < 0 || nColumn >= w || nRow >= h || m_pData->GetChannels() != 4 ||
        m_pData->GetPixels() == nullptr)
        return false;
    return m_pData->GetPixels()[(static_cast<size_t>(nRow) * w + nColumn) * 4 + 3] > 10;
}

bool CutoutGeometry::IsOpaque(float fX, float fY) const
{
    LUM_ASSERT(m_pData);
    if (m_pData == nullptr)
        return false;
    return PixelOpaque(static_cast<int>(m_pData->GetWidth() * fX + 0.5f),
                       static_cast<int>(m_pData->GetHeight() * fY + 0.5f));
}

// The swaps make the walk follow the longer axis from its lower end. The pixel at the higher end
// is not tested, so two points in the same pixel give false. From pixel (0, 0) to (4, 2) it tests
// (0, 0), (1, 0), (2, 1) and (3, 1).
bool CutoutGeometry::SegmentInsideAlpha(const LumVector3& a, const LumVector3& b) const
{
    LUM_ASSERT(m_pData);
    if (m_pData == nullptr)
        return false;
    const float w = static_cast<float>(m_pData->GetWidth()), h = static_cast<float>(m_pData->GetHeight());
    int x0 = static_cast<int>(w * a.x + 0.5f), y0 = static_cast<int>(h * a.y + 0.5f);
    int x1 = static_cast<int>(w * b.x + 0.5f), y1 = static_cast<int>(h * b.y + 0.5f);
    const bool bSteep = std::abs(y1 - y0) > std::abs(x1 - x0);
    if (bSteep)
    {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x0 > x1)
    {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int dx = x1 - x0, dy = std::abs(y1 - y0);
    int error = dx / 2;
    const int step = y0 < y1 ? 1 : -1;
    for (int x = x0, y = y0; x < x1; ++x)
    {
        if (bSteep ? PixelOpaque(y, x) : PixelOpaque(x, y))
            return true;
        error -= dy;
        if (error < 0)
        {
            y += step;
            error += dx;
        }
    }
    return false;
}

// Sums half the length of each cross product, so winding does not matter and overlapping triangles
// count twice. Triples with an index outside the points are skipped.
float CutoutGeometry::ComputeArea(const std::vector<LumVector3>& points, const std::vector<int>& indices)
{
    float fArea = 0.0f;
    const int n = static_cast<int>(points.size());
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n)
            continue;
        fArea += 0.5f * Length(Cross(points[b] - points[a], points[c] - points[a]));
    }
    return fArea;
}

// Leaves the points in 0..1; Build maps them to -1..1 afterwards. The corners run
// counter-clockwise, and the push-out needs that order to find the outer side of an edge.
void CutoutGeometry::BuildOutline(int nCorners, int eAddCenter, float fPivotX, float fPivotY)
{
    LUM_ASSERT(m_pData);
    if (m_pData == nullptr)
        return;
    // Four or more corners put at least one on each image corner. With n = 6 the integer divisions
    // place 1, 2, 1 and 2 points at (1, 1), (0, 1), (0, 0) and (1, 0).
    const int n = std::min(20, std::max(4, nCorners));
    m_vecPoints.assign(static_cast<size_t>(n), LumVector3{});
    for (int i = 0; i < n; ++i)
    {
        if (i < n / 4)
            m_vecPoints[i] = {1.0f, 1.0f, 0.0f};
        else if (i < n / 2)
            m_vecPoints[i] = {0.0f, 1.0f, 0.0f};
        else if (i < 3 * n / 4)
            m_vecPoints[i] = {0.0f, 0.0f, 0.0f};
        else
            m_vecPoints[i] = {1.0f, 0.0f, 0.0f};
    }
    // o is the step factor and t one pixel of the longer side. With 8 corners o falls from 0.08 to
    // about 0.0064 in 100 passes, so a 512-pixel image, where t / 2 is about 0.001, stops at the
    // pass limit.
    float o = 0.01f * static_cast<float>(n);
    const float t = 1.0f / static_cast<float>(std::max(m_pData->GetWidth(), m_pData->GetHeight()));
    std::vector<LumVector3> moves(static_cast<size_t>(n));
    m_nOutlineIterations = 0;
    for (; o > t / 2.0f && m_nOutlineIterations < 100; ++m_nOutlineIterations)
    {
        LumVector3 c;
        for (const LumVector3& p : m_vecPoints)
            c += p;
        c *= 1.0f / static_cast<float>(n);
        // All moves are computed from the same old positions before any is applied, so the corner
        // order does not affect them.
        for (int i = 0; i < n; ++i)
        {
            const LumVector3& p = m_vecPoints[i];
            const LumVector3& a = m_vecPoints[(i + n - 1) % n];
            const LumVector3& b = m_vecPoints[(i + 1) % n];
            LumVector3 m = ((a - p) + (b - p) + (c - p) * 2.0f) * o;
            float l = Length(m);
            if (l > 1.0f)
                m *= 1.0f / l;
            l = Length(m);
            // A pull shorter than a pixel is stretched to one, so corners keep closing in while o
            // shrinks. If the pulls nearly cancel, the corner goes one pixel towards the centre
            // instead, or stays if it is already there.
            if (l < t)
            {
                if (l < 0.000001f)
                {
                    const LumVector3 towards = c - p;
                    const float lt = Length(towards);
                    m = lt != 0.0f ? towards * (t / lt) : LumVector3{};
                }
                else
                    m *= t / l;
            }
            moves[i] = m;
        }
        o *= 0.975f;
        for (int i = 0; i < n; ++i)
        {
            m_vecPoints[i] += moves[i];
            Clamp01(m_vecPoints[i]);
        }
        // Push-out: edges that cross opaque pixels move outwards a pixel at a time.
        for (int nSweep = 0; nSweep < 9; ++nSweep)
        {
            // Edges share corners, so pushing one out can drag its neighbour across opaque pixels.
            // The sweeps repeat until one moves nothing, nine at most.
            bool bMoved = false;
            for (int k = 0; k < n; ++k)
            {
                LumVector3& a = m_vecPoints[k];
                LumVector3& b = m_vecPoints[(k + 1) % n];
                if (a.x == b.x && a.y == b.y && a.z == b.z)
                    continue;
                for (int nTry = 0; nTry < 9; ++nTry)
                {
                    if (!SegmentInsideAlpha(a, b))
                        break;
                    const LumVector3 mid = (a + b) * 0.5f;
                    // Adds the edge's right-hand normal, which points outwards on a
                    // counter-clockwise outline, to the direction away from the centre. For the
                    // edge from (1, 1) to (0, 1) the normal part is (0, 1).
                    LumVector3 d = (mid - c) * 2.0f + LumVector3{b.y - a.y, -(b.x - a.x), b.z - a.z};
                    d = Normalised(d);
                    if (Length(d) != 0.0f)
                        d *= t;
                    const LumVector3 before = a + b;
                    a += d;
                    Clamp01(a);
                    b += d;
                    Clamp01(b);
                    // Both ends move by t, so their sum changes by 2t, about 0.0039 at 512 pixels,
                    // unless clamping holds them back. A change shorter than 0.001 ends the tries,
                    // as when the border stops both ends.
                    const LumVector3 change = (a + b) - before;
                    if (change.x * change.x + change.y * change.y + change.z * change.z < 0.000001f)
                        break;
                    bMoved = true;
                }
            }
            if (!bMoved)
                break;
        }
    }

    std::vector<SPoint2d> polygon;
    for (const LumVector3& p : m_vecPoints)
        polygon.push_back({p.x, p.y});
    SPoint2d centre;
    if (eAddCenter == 2)
    {
        for (const SPoint2d& p : polygon)
        {
            centre.x += p.x;
            centre.y += p.y;
        }
        centre.x /= static_cast<float>(polygon.size());
        centre.y /= static_cast<float>(polygon.size());
    }
    else
        centre = {fPivotX * 0.5f + 0.5f, fPivotY * 0.5f + 0.5f};
    TriangulatePolygon2D(polygon, m_vecIndices, eAddCenter != 0, centre);
    // The indices refer to polygon as it comes back, so when its point count has changed the
    // points are copied from it to keep both in step.
    if (polygon.size() != m_vecPoints.size())
    {
        m_vecPoints.clear();
        for (const SPoint2d& p : polygon)
            m_vecPoints.push_back({p.x, p.y, 0.0f});
    }
}

// Lays rows and columns over the bounds of the opaque pixels, draws the row ends in and merges
// equal points. eAddCenter 1 adds a column at the pivot's x, 2 one halfway between the left and
// right bounds.
void CutoutGeometry::BuildGrid(int nWidthSteps, int nHeightSteps, int eAddCenter, float fPivotX)
{
    LUM_ASSERT(m_pData);
    if (m_pData == nullptr)
        return;
    // One pixel of the longer side. Each bound moves in from its border by this much until its
    // walk across the image meets an opaque pixel.
    const float u = 1.0f / static_cast<float>(std::max(1, std::max(m_pData->GetWidth(), m_pData->GetHeight())));
    float top = 1.0f;
    while (top > 0.0f && !SegmentInsideAlpha({0.0f, top, 0.0f}, {1.0f, top, 0.0f}))
        top -= u;
    float bottom = 0.0f;
    while (bottom < 1.0f && !SegmentInsideAlpha({0.0f, bottom, 0.0f}, {1.0f, bottom, 0.0f}))
        bottom += u;
    float right = 1.0f;
    while (right > 0.0f && !SegmentInsideAlpha({right, 0.0f, 0.0f}, {right, 1.0f, 0.0f}))
        right -= u;
    float left = 0.0f;
    while (left < 1.0f && !SegmentInsideAlpha({left, 0.0f, 0.0f}, {left, 1.0f, 0.0f}))
        left += u;

    const int columns = std::min(20, std::max(2, nWidthSteps));
    const int rows = std::min(20, std::max(2, nHeightSteps));
    const bool bCentre = eAddCenter == 1 || eAddCenter == 2;
    const float w = eAddCenter == 2 ? (left + right) / 2.0f : (eAddCenter == 1 ? fPivotX * 0.5f + 0.5f : 0.5f);

    std::vector<float> columnX(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i)
        columnX[i] = static_cast<float>(i) * (right - left) / static_cast<float>(columns - 1) + left;
    // The centre point goes in front of the first column right of the centre line.
    int nCentre = -1;
    // With columns at 0.2, 0.4, 0.6 and 0.8 and w at 0.5, nCentre is 2 and a row becomes 0.2, 0.4,
    // 0.5, 0.6, 0.8. If no column lies right of w, the point is appended last. Either way nCentre
    // is its index in the row.
    if (bCentre)
    {
        nCentre = columns;
        for (int i = 0; i < columns && nCentre == columns; ++i)
            if (columnX[i] > w)
                nCentre = i;
    }
    std::vector<std::vector<LumVector3>> grid(static_cast<size_t>(rows));
    for (int j = 0; j < rows; ++j)
    {
        const float y = static_cast<float>(j) * (top - bottom) / static_cast<float>(rows - 1) + bottom;
        for (int i = 0; i < columns; ++i)
        {
            if (i == nCentre)
                grid[j].push_back({w, y, 0.0f});
            grid[j].push_back({columnX[i], y, 0.0f});
        }
        if (nCentre == columns)
            grid[j].push_back({w, y, 0.0f});
    }
    const int P = static_cast<int>(grid[0].size());

    // Row ends move in while no pixel walk to the neighbouring rows' ends meets opaque pixels;
    // an end stops at the image border, where nothing else would stop it.
    for (int nSide = 0; nSide < 2; ++nSide)
    {
        const int nEnd = nSide == 0 ? 0 : P - 1;
        const float step = nSide == 0 ? u : -u;
        for (bool bMoved = true; bMoved;)
        {
            bMoved = false;
            for (int j = 0; j < rows; ++j)
            {
                LumVector3 candidate = grid[j][nEnd];
                candidate.x += step;
                if (candidate.x < 0.0f || candidate.x > 1.0f)
                    continue;
                // An end may reach the centre line but not pass it, which keeps the row in x
                // order.
                if (bCentre && (nSide == 0 ? candidate.x > w : candidate.x < w))
                    continue;
                if (j > 0 && SegmentInsideAlpha(candidate, grid[j - 1][nEnd]))
                    continue;
                if (j < rows - 1 && SegmentInsideAlpha(candidate, grid[j + 1][nEnd]))
                    continue;
                grid[j][nEnd] = candidate;
                bMoved = true;
            }
        }
    }
    // Columns that an end has moved past are brought along with it, so no cell folds over. With
    // the left end at 0.45, a row starting 0.2, 0.4, 0.5 becomes 0.45, 0.45, 0.5.
    for (std::vector<LumVector3>& row : grid)
    {
        if (!bCentre)
        {
            for (int i = 1; i < P; ++i)
                row[i].x = std::max(row[i].x, row[0].x);
            for (int i = 0; i < P - 1; ++i)
                row[i].x = std::min(row[i].x, row[P - 1].x);
        }
        else
        {
            for (int i = 1; i < nCentre; ++i)
                row[i].x = std::max(row[i].x, row[0].x);
            for (int i = nCentre + 1; i <= P - 2; ++i)
                row[i].x = std::min(row[i].x, row[P - 1].x);
        }
    }

    m_vecPoints.clear();
    for (const std::vector<LumVector3>& row : grid)
        m_vecPoints.insert(m_vecPoints.end(), row.begin(), row.end());
    m_vecIndices.clear();
    for (int j = 0; j < rows - 1; ++j)
        for (int i = 0; i < P - 1; ++i)
        {
            // Rows are stored bottom first, so F + P is the point above F. With P = 5, j = 1 and i
            // = 2, F is 7 and the cell gives (7, 8, 13) and (7, 13, 12), both counter-clockwise.
            const int F = j * P + i;
            m_vecIndices.insert(m_vecIndices.end(), {F, F + 1, F + 1 + P, F, F + 1 + P, F + P});
        }

    // Equal points merge: each distinct point's rank in (x, y, z) order.
    std::map<std::tuple<float, float, float>, int> ranks;
    for (const LumVector3& p : m_vecPoints)
        ranks.emplace(std::make_tuple(p.x, p.y, p.z), 0);
    std::vector<LumVector3> distinct;
    for (auto& entry : ranks)
    {
        entry.second = static_cast<int>(distinct.size());
        distinct.push_back({std::get<0>(entry.first), std::get<1>(entry.first), std::get<2>(entry.first)});
    }
    // The ranks are looked up through the old points, so the swap must come last. Collapsed cells
    // keep triangles with a repeated corner, which BuildCard drops from the mesh for lack of a
    // normal.
    for (int& index : m_vecIndices)
    {
        const LumVector3& p = m_vecPoints[index];
        index = ranks[std::make_tuple(p.x, p.y, p.z)];
    }
    m_vecPoints.swap(distinct);
}

// Clears the earlier result first, so an unusable image or one without an opaque pixel leaves no
// points, triangles or levels. A type other than 0 or 1 yields one empty level.
void CutoutGeometry::Build(const SCutoutSettings& settings)
{
    m_vecPoints.clear();
    m_vecIndices.clear();
    m_mesh.m_vLods.clear();
    LUM_ASSERT(m_pData);
    if (m_pData == nullptr || m_pData->GetPixels() == nullptr || m_pData->GetChannels() != 4 ||
        m_pData->GetWidth() <= 0 || m_pData->GetHeight() <= 0)
        return;
    const unsigned char* pPixels = m_pData->GetPixels();
    const size_t nPixels = static_cast<size_t>(m_pData->GetWidth()) * m_pData->GetHeight();
    bool bAnyOpaque = false;
    for (size_t i = 0; i < nPixels && !bAnyOpaque; ++i)
        bAnyOpaque = pPixels[i * 4 + 3] > 10;
    if (!bAnyOpaque)
        return;

    if (settings.m_eType == 0)
        BuildOutline(settings.m_nCorners, settings.m_eAddCenter, settings.m_fPivotX, settings.m_fPivotY);
    else if (settings.m_eType == 1)
        BuildGrid(settings.m_nWidthSteps, settings.m_nHeightSteps, settings.m_eAddCenter, settings.m_fPivotX);
    // Measured while the points are still in 0..1, where the full image has area 1; after the
    // mapping below it would be 4.
    m_fArea = ComputeArea(m_vecPoints, m_vecIndices);
    for (LumVector3& p : m_vecPoints)
        p = {2.0f * p.x - 1.0f, 2.0f * p.y - 1.0f, 2.0f * p.z};
    BuildCard(settings);
}

// The order of steps matters. The back side is copied once the normals are ready and before the
// card is turned, so its offset turns too. Tangent frames come last, from the final winding and
// the triangles that remain.
void CutoutGeometry::BuildCard(const SCutoutSettings& settings)
{
    float bx = 0.0f, by = 0.0f;
    if (settings.m_eBendCenter == 0)
    {
        bx = settings.m_fPivotX;
        by = settings.m_fPivotY;
    }
    else if (settings.m_eBendCenter == 1 && !m_vecPoints.empty())
    {
        for (const LumVector3& p : m_vecPoints)
        {
            bx += p.x;
            by += p.y;
        }
        bx /= static_cast<float>(m_vecPoints.size());
        by /= static_cast<float>(m_vecPoints.size());
    }
    const float w = static_cast<float>(m_pData->GetWidth()), h = static_cast<float>(m_pData->GetHeight());
    // The longer side keeps scale 1, so the card has the image's proportions: 512 x 256 gives sx 1
    // and sy 0.5.
    const float sx = w > h ? 1.0f : w / h;
    const float sy = w > h ? h / w : 1.0f;

    m_mesh.m_vLods.assign(1, SMeshLod());
    SMeshLod& lod = m_mesh.m_vLods[0];
    const bool bGrid = settings.m_eType == 1;
    auto bendTerm = [&](const LumVector3& p) {
        // A grid ignores y and so bends about a vertical line, while an outline bends about a
        // point.
        const float dx = p.x - bx, dy = bGrid ? 0.0f : p.y - by;
        return dx * dx + dy * dy + p.z * p.z;
    };
    float S = 0.0f;
    for (const LumVector3& p : m_vecPoints)
        S = std::max(S, bendTerm(p));
    for (const LumVector3& p : m_vecPoints)
    {
        SMeshVertex v;
        v.m_afPosition[0] = sx * (p.x - settings.m_fPivotX);
        v.m_afPosition[1] = sy * (p.y - settings.m_fPivotY);
        // The farthest point, whose term equals S, gets m_fBend / S: bend 0.5 and S 2 give 0.25. S
        // is 0 when every point lies on the bend centre, and the test then avoids a division by
        // zero.
        v.m_afPosition[2] = S > 0.0f ? settings.m_fBend * bendTerm(p) / (S * S) : 0.0f;
        v.m_afTexcoord[0] = (p.x + 1.0f) / 2.0f;
        v.m_afTexcoord[1] = (p.y + 1.0f) / 2.0f;
        lod.m_vVertices.push_back(v);
    }
    const size_t N = lod.m_vVertices.size();
    for (size_t i = 0; i + 2 < m_vecIndices.size(); i += 3)
    {
        const int a = m_vecIndices[i], b = m_vecIndices[i + 1], c = m_vecIndices[i + 2];
        if (a < 0 || b < 0 || c < 0 || static_cast<size_t>(std::max({a, b, c})) >= N)
            continue;
        lod.m_vIndices.insert(lod.m_vIndices.end(), {static_cast<uint32_t>(a), static_cast<uint32_t>(b),
                                                     static_cast<uint32_t>(c)});
    }
    std::vector<SMeshVertex>& verts = lod.m_vVertices;
    for (size_t i = 0; i + 2 < lod.m_vIndices.size(); i += 3)
    {
        const uint32_t a = lod.m_vIndices[i], b = lod.m_vIndices[i + 1], c = lod.m_vIndices[i + 2];
        const LumVector3 pa = Get(verts[a].m_afPosition);
        const LumVector3 f = Normalised(Cross(Get(verts[b].m_afPosition) - pa, Get(verts[c].m_afPosition) - pa));
        for (uint32_t k : {a, b, c})
            Put(verts[k].m_afNormal, Get(verts[k].m_afNormal) + f);
    }
    for (SMeshVertex& v : verts)
        Put(v.m_afNormal, Normalised(Get(v.m_afNormal)));

    if (settings.m_bDoubleSided)
    {
        for (size_t i = 0; i < N; ++i)
        {
            SMeshVertex v = verts[i];
            v.m_afPosition[2] -= 0.001f;
            Put(v.m_afNormal, -Get(v.m_afNormal));
            verts.push_back(v);
        }
        const size_t nFront = lod.m_vIndices.size();
        for (size_t i = 0; i + 2 < nFront; i += 3)
        {
            // The back copy of vertex i is N + i, and b and c change places so the copy faces the
            // other way. With N = 4, (0, 1, 2) adds (4, 6, 5).
            const uint32_t a = lod.m_vIndices[i], b = lod.m_vIndices[i + 1], c = lod.m_vIndices[i + 2];
            const uint32_t n = static_cast<uint32_t>(N);
            lod.m_vIndices.insert(lod.m_vIndices.end(), {n + a, n + c, n + b});
        }
    }

    const int nOrientation = settings.m_eOrientation >= 1 && settings.m_eOrientation <= 5 ? settings.m_eOrientation : 0;
    // The table turns the code into a bit mask: 3 mirrors Z alone, 4 mirrors X and Y. Orientation
    // 1 with code 4 makes 1 + 2 = 3 reflections, so the winding is swapped below.
    const int nMirror = settings.m_eMirror >= 1 && settings.m_eMirror <= 7 ? kMirrorAxes[settings.m_eMirror] : 0;
    const SOrientation& orientation = kOrientations[nOrientation];
    int nReflections = orientation.m_nReflections;
    for (int k = 0; k < 3; ++k)
        nReflections += (nMirror >> k) & 1;
    for (SMeshVertex& v : verts)
    {
        Put(v.m_afPosition, Orient(Get(v.m_afPosition), orientation, nMirror));
        Put(v.m_afNormal, Orient(Get(v.m_afNormal), orientation, nMirror));
    }

    // The cross product's length is twice the triangle's area, so the limit is doubled and squared
    // to compare with fArea2: 0.01 becomes 0.0004.
    const float fMin2 = (2.0f * settings.m_fMinTriangleArea) * (2.0f * settings.m_fMinTriangleArea);
    std::vector<uint32_t>& indices = lod.m_vIndices;
    for (size_t i = 0; i + 2 < indices.size();)
    {
        if (nReflections & 1)
            std::swap(indices[i + 1], indices[i + 2]);
        SMeshVertex& v0 = verts[indices[i]];
        SMeshVertex& v1 = verts[indices[i + 1]];
        SMeshVertex& v2 = verts[indices[i + 2]];
        const LumVector3 p0 = Get(v0.m_afPosition), p1 = Get(v1.m_afPosition), p2 = Get(v2.m_afPosition);
        const LumVector3 f = Normalised(Cross(p1 - p0, p2 - p0));
        const LumVector3 area = Cross(p0 - p1, p0 - p2);
        const float fArea2 = area.x * area.x + area.y * area.y + area.z * area.z;
        // The dropped triangle's vertices stay in the level. i does not advance, because the next
        // triple has moved into its place.
        if (fMin2 > fArea2 || (f.x == 0.0f && f.y == 0.0f && f.z == 0.0f))
        {
            indices.erase(indices.begin() + static_cast<std::ptrdiff_t>(i),
                          indices.begin() + static_cast<std::ptrdiff_t>(i + 3));
            continue;
        }
        const LumVector3 e1 = p1 - p0, e2 = p2 - p0;
        const float du1 = v1.m_afTexcoord[0] - v0.m_afTexcoord[0], dv1 = v1.m_afTexcoord[1] - v0.m_afTexcoord[1];
        const float du2 = v2.m_afTexcoord[0] - v0.m_afTexcoord[0], dv2 = v2.m_afTexcoord[1] - v0.m_afTexcoord[1];
        const float det = du1 * dv2 - du2 * dv1;
        // B points along growing v and A against growing u, which is why the tangent sum is
        // negated later. With texture steps (1, 0) along e1 and (0, 1) along e2, det is 1, B is e2
        // and A is -e1.
        LumVector3 B = e2 * du1 - e1 * du2;
        LumVector3 A = e2 * dv1 - e1 * dv2;
        if (det != 0.0f)
        {
            B *= 1.0f / det;
            A *= 1.0f / det;
        }
        for (SMeshVertex* pv : {&v0, &v1, &v2})
        {
            Put(pv->m_afBinormal, Get(pv->m_afBinormal) + B);
            Put(pv->m_afTangent, Get(pv->m_afTangent) + A);
        }
        i += 3;
    }
    for (SMeshVertex& v : verts)
    {
        const LumVector3 n = Get(v.m_afNormal);
        const LumVector3 T = -Get(v.m_afTangent);
        const LumVector3 Bn = Get(v.m_afBinormal);
        // The cross products give the size of each component, and the summed T and Bn give its
        // sign. For n (0, 0, 1), T (1, 0, 0) and Bn (0, 1, 0), t is (1, 0, 0) and b is (0, 1, 0).
        LumVector3 t = Normalised(Abs(Cross(n, -Bn)));
        LumVector3 b = Normalised(Abs(Cross(t, -n)));
        for (int k = 0; k < 3; ++k)
        {
            if (T[k] < 0.0f)
                t[k] = -t[k];
            if (Bn[k] < 0.0f)
                b[k] = -b[k];
        }
        Put(v.m_afTangent, t);
        Put(v.m_afBinormal, b);
    }
}

// After Build these points are in -1..1, without the card's pivot offset, bend or orientation, and
// the triangles that BuildCard drops are still among the indices.
void CutoutGeometry::GetResult(std::vector<LumVector3>& points, std::vector<int>& indices) const
{
    points = m_vecPoints;
    indices = m_vecIndices;
}
