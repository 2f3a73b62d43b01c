/*
 * Shrinks a list of spheres in place by dropping the smallest and then replacing the closest pairs
 * with one sphere around both. The two merge loops share the pair measure and the enclosing step,
 * and both settle ties by index order. The faster one caches a best partner per sphere, so after
 * each merge it must repair the entries that the merge touched.
 */
#include "dadedor/tree_model/CollisionSpheres.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

float PairValue(const SCollisionSphere& a, const SCollisionSphere& b)
{
    const LumVector3 d = a.m_vecCentre - b.m_vecCentre;
    return d.Dot(d) - (a.m_fRadius + b.m_fRadius);
}

} // namespace

// Example: centres 0 and 10 on one axis with radii 1 and 3 give centre 6 and radius 7, which spans
// -1 to 13.
SCollisionSphere EncloseSpheres(const SCollisionSphere& a, const SCollisionSphere& b)
{
    const LumVector3 diff = b.m_vecCentre - a.m_vecCentre;
    const float d = diff.Length();
    // Coinciding centres would divide by zero; the zero difference leaves the centre where it is.
    const LumVector3 u = d != 0.0f ? diff * (1.0f / d) : diff;
    SCollisionSphere out;
    out.m_vecCentre = (a.m_vecCentre + b.m_vecCentre + u * (b.m_fRadius - a.m_fRadius)) * 0.5f;
    out.m_fRadius = (a.m_fRadius + b.m_fRadius + d) * 0.5f;
    return out;
}

void MergeCollisionSpheresByScan(std::vector<SCollisionSphere>& v, int nTarget)
{
    while (static_cast<int>(v.size()) > std::max(nTarget, 0) && v.size() > 1)
    {
        size_t bi = 0, bj = 1;
        float fBest = std::numeric_limits<float>::infinity();
        for (size_t i = 0; i < v.size(); ++i)
            for (size_t j = i + 1; j < v.size(); ++j)
            {
                const float f = PairValue(v[i], v[j]);
                // Strict comparison keeps the first pair in index order on ties.
                if (f < fBest)
                {
                    fBest = f;
                    bi = i;
                    bj = j;
                }
            }
        v[bi] = EncloseSpheres(v[bi], v[bj]);
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(bj));
    }
}

void ReduceCollisionSpheres(std::vector<SCollisionSphere>& v, int nTarget, float fPercentage)
{
    const int k = static_cast<int>(v.size());
    const int m = std::max(nTarget, 0);
    // Example: 100 spheres at 0.5 give 25; with a target of 10, 25 are kept and then merged down
    // to 10.
    const int nKeep = std::min(k, std::max(static_cast<int>(static_cast<float>(k) * fPercentage * 0.5f + 0.5f), m));
    if (nKeep != k)
    {
        std::stable_sort(v.begin(), v.end(), [](const SCollisionSphere& a, const SCollisionSphere& b) {
            return a.m_fRadius > b.m_fRadius;
        });
        v.resize(static_cast<size_t>(std::max(nKeep, 0)));
    }
    const size_t n = v.size();
    if (static_cast<int>(n) <= m || n < 2)
        return;
    // Spheres keep their places; a merged-away one is marked dead, so index order stays the
    // order of the survivors. best[i]: the partner j > i of least value (the first on ties).
    const float kNone = std::numeric_limits<float>::infinity();
    std::vector<uint8_t> vAlive(n, 1);
    // The value n means no living partner, as for the last sphere.
    std::vector<size_t> vBest(n, n);
    std::vector<float> vValue(n, kNone);
    auto refresh = [&](size_t i) {
        vBest[i] = n;
        vValue[i] = kNone;
        for (size_t j = i + 1; j < n; ++j)
        {
            if (!vAlive[j])
                continue;
            const float f = PairValue(v[i], v[j]);
            if (vBest[i] == n || f < vValue[i])
            {
                vBest[i] = j;
                vValue[i] = f;
            }
        }
    };
    for (size_t i = 0; i < n; ++i)
        refresh(i);
    size_t nAlive = n;
    while (static_cast<int>(nAlive) > m && nAlive > 1)
    {
        size_t i = n;
        for (size_t a = 0; a < n; ++a)
            if (vAlive[a] && vBest[a] != n && (i == n || vValue[a] < vValue[i]))
                i = a;
        if (i == n)
            break;
        const size_t j = vBest[i];
        v[i] = EncloseSpheres(v[i], v[j]);
        vAlive[j] = 0;
        --nAlive;
        // Must follow marking j dead, or i could choose j again.
        refresh(i);
        for (size_t a = 0; a < i; ++a)
        {
            if (!vAlive[a])
                continue;
            if (vBest[a] == i || vBest[a] == j)
            {
                refresh(a);
                continue;
            }
            // The grown sphere i may now be a's best partner.
            const float f = PairValue(v[a], v[i]);
            // On a tie the lower index wins, as a full refresh would choose.
            if (f < vValue[a] || (f == vValue[a] && i < vBest[a]))
            {
                vBest[a] = i;
                vValue[a] = f;
            }
        }
        // Partners have higher indices, so spheres after i never point at i; only the loss of j
        // matters here.
        for (size_t a = i + 1; a < n; ++a)
            if (vAlive[a] && vBest[a] == j)
                refresh(a);
    }
    // Compacts in place: w never passes a, so no unread survivor is overwritten.
    size_t w = 0;
    for (size_t a = 0; a < n; ++a)
        if (vAlive[a])
            v[w++] = v[a];
    v.resize(w);
}
