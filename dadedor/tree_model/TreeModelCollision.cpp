// The collision solve: leaf entries grouped by their grandparent, tested inside each group
// (and against nearby branch chunks), across groups and by the cluster-plane pass; the losers
// lose their geometry. Runs on the model's collision thread between computes, or on the
// calling thread before an export. The stop flag is read after every unit of work.
#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <atomic>
#include <deque>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/LeafCollision.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeCollisionPass.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/scene_objects/CollisionThread.h"
#include "dadedor/tree_model/ShareOut.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

using Entry = SLeafCollisionEntry;

// An untouched box holds FLT_MAX as minimum and -FLT_MAX as maximum, and either marks it as empty.
// The negated comparison also turns away a NaN bound, which a plain greater-than test would let
// through.
bool BoxValid(const float* b)
{
    for (int k = 0; k < 3; ++k)
        if (b[k] == FLT_MAX || b[k + 3] == -FLT_MAX || !(b[k] <= b[k + 3]))
            return false;
    return true;
}

// Boxes that only touch count as overlapping. An empty box, with FLT_MAX minima and -FLT_MAX
// maxima, overlaps no finite box, so a group without valid entries drops out of the group tests
// without a special case.
bool BoxesOverlap(const float* a, const float* b)
{
    for (int k = 0; k < 3; ++k)
        if (!(a[k] <= b[k + 3] && b[k] <= a[k + 3]))
            return false;
    return true;
}

// One entry is the leaf the other grows on and ignores.
bool ParentRelation(const Entry& f, const Entry& g)
{
    // The null checks matter because an entry for a leaf inside a batch has no leaf node. Without
    // them a null leaf would match a null parent and the pair would be skipped as related.
    return (f.m_ucIgnoreParent != 0 && g.m_pLeaf != nullptr && g.m_pLeaf == f.m_pParent) ||
           (g.m_ucIgnoreParent != 0 && f.m_pLeaf != nullptr && f.m_pLeaf == g.m_pParent);
}

// An entry can lose in two ways: the tests inside a group set m_ucExcluded, the later passes set
// m_ucHit. Once either is set the entry takes no further part, so it can no longer knock out
// others.
bool Culled(const Entry& e)
{
    return e.m_ucExcluded != 0 || e.m_ucHit != 0;
}

// One side of a mesh test: the faces of an index range.
struct SSide
{
    // The side borrows the vertex and index arrays of its entry or chunk and owns nothing, so it
    // must not outlive them.
    const CSkinVertex* m_pVertices = nullptr;
    const uint32_t* m_pIndices = nullptr;
    int32_t m_nFirst = 0;
    int32_t m_nCount = 0;
    // Positions already stand in model space, so the anchor is not added to them.
    bool m_bAbsolute = false;
    bool m_bQuads = false;
    // Set for branch chunks. Their positions also go without the anchor, and the tolerance is then
    // measured from the anchor of the other side's face.
    bool m_bFixed = false;
};

SSide SideOf(const Entry& e)
{
    SSide s;
    s.m_pVertices = e.m_pVertices;
    s.m_pIndices = e.m_pIndices;
    s.m_nFirst = e.m_nFirstIndex;
    s.m_nCount = e.m_nIndexCount;
    s.m_bAbsolute = e.m_ucFrond != 0;
    s.m_bQuads = e.m_ucQuads != 0;
    return s;
}

SSide SideOf(const SBranchCollisionChunk& c)
{
    SSide s;
    s.m_pVertices = c.m_pVertices;
    s.m_pIndices = c.m_pIndices;
    s.m_nFirst = c.m_nFirstIndex;
    // A chunk stores an end index where an entry stores a count. A chunk from 12 to 36 gives 24
    // indices.
    s.m_nCount = c.m_nEndIndex - c.m_nFirstIndex;
    s.m_bQuads = c.m_ucQuads != 0;
    s.m_bFixed = true;
    return s;
}

// Calls fn(a, b, c) with the vertex indices of every triangle of the side.
template <typename F>
bool ForEachTriangle(const SSide& side, F fn)
{
    // A missing array or an empty range yields no triangles, so any test against such a side
    // answers false.
    if (side.m_pVertices == nullptr || side.m_pIndices == nullptr || side.m_nCount <= 0)
        return false;
    const uint32_t* p = side.m_pIndices + side.m_nFirst;
    const int nStep = side.m_bQuads ? 4 : 3;
    // Leftover indices that do not fill a face are ignored: 10 indices of quads give two faces and
    // the last two are not read.
    for (int i = 0; i + nStep <= side.m_nCount; i += nStep)
    {
        if (fn(p[i], p[i + 1], p[i + 2], p[i]))
            return true;
        // A quad 0, 1, 2, 3 is tested as the triangles 0, 1, 2 and 0, 2, 3. The fourth argument
        // stays the face's first vertex in both halves. A true answer from fn ends the walk early.
        if (side.m_bQuads && fn(p[i], p[i + 2], p[i + 3], p[i]))
            return true;
    }
    return false;
}

// The edges of A's triangles against B's triangles (one direction of MeshesCross).
bool EdgesCross(float fTolerance, const SSide& A, const SSide& B, bool bBFixed)
{
    const bool bAZero = A.m_bAbsolute || A.m_bFixed;
    const bool bBOwn = !(B.m_bAbsolute || B.m_bFixed);
    return ForEachTriangle(A, [&](uint32_t a, uint32_t b, uint32_t c, uint32_t) {
        const uint32_t edges[3][2] = {{a, b}, {b, c}, {c, a}};
        for (const auto& edge : edges)
        {
            // Both ends of the edge are moved by the anchor of its first vertex, so the edge keeps
            // its own length and direction even where the two vertices carry different anchors.
            const LumVector3 anchor = bAZero ? LumVector3{} : A.m_pVertices[edge[0]].m_vAnchor;
            const LumVector3 S = A.m_pVertices[edge[0]].m_vPosition + anchor;
            const LumVector3 E = A.m_pVertices[edge[1]].m_vPosition + anchor;
            const float L = (E - S).Length();
            // A zero-length edge has no direction and would divide by zero below. Leaves already
            // shrunk to a point consist of such edges.
            if (!(L > 0.0f))
                continue;
            const LumVector3 D = (E - S) * (1.0f / L);
            const bool bHit = ForEachTriangle(B, [&](uint32_t p, uint32_t q, uint32_t r, uint32_t first) {
                auto world = [&](uint32_t v) {
                    return bBOwn ? B.m_pVertices[v].m_vPosition + B.m_pVertices[v].m_vAnchor : B.m_pVertices[v].m_vPosition;
                };
                const LumVector3 P = world(p), Q = world(q), R = world(r);
                const LumVector3 e1 = Q - P, e2 = R - P;
                // From here on this is the Möller–Trumbore ray and triangle test. Because D has
                // unit length, d comes out as a distance along the edge and can be compared with L
                // directly.
                const LumVector3 pvec = D.Cross(e2);
                const float det = pvec.Dot(e1);
                // The edge runs parallel to the triangle's plane, or the triangle has no area.
                // Dividing by such a small det would give meaningless u, v and d.
                if (det > -1e-6f && det < 1e-6f)
                    return false;
                const LumVector3 t = S - P;
                const float u = t.Dot(pvec) / det;
                if (u < 0.0f || u > 1.0f)
                    return false;
                const LumVector3 qvec = t.Cross(e1);
                const float v = D.Dot(qvec) / det;
                if (v < 0.0f || u + v > 1.0f)
                    return false;
                const float d = e2.Dot(qvec) / det;
                // The start of the edge counts and its end does not. An edge from z = -1 to z = 1
                // has L = 2: a triangle at z = 0 gives d = 1 and is hit, one at z = 1 gives d = 2
                // and is not.
                if (d < 0.0f || !(d < L))
                    return false;
                // The reference point: the edge's anchor; for edges of a fixed side the anchor
                // of the tested face's first vertex.
                LumVector3 reference = anchor;
                if (A.m_bFixed)
                    reference = B.m_bAbsolute ? LumVector3{} : B.m_pVertices[first].m_vAnchor;
                (void)bBFixed;
                // A crossing within fTolerance of the reference point is forgiven, so that leaves
                // may touch near where they are attached. With a tolerance of 0.5, a crossing 0.4
                // away is ignored and the search goes on; one 0.6 away is a collision.
                return ((S + D * d) - reference).Length() > fTolerance;
            });
            if (bHit)
                return true;
        }
        return false;
    });
}

bool MeshesCross(float fTolerance, const SSide& A, const SSide& B)
{
    // Both directions are needed. When a small triangle pierces the middle of a large one, only
    // the small one's edges pass through a face, and testing the large one's edges alone would
    // miss it.
    return EdgesCross(fTolerance, A, B, B.m_bFixed) || EdgesCross(fTolerance, B, A, false);
}

bool VertexSetsOverlap(float fFactor, const SSide& A, const SSide& B)
{
    // Besides guarding the pointers, this keeps the count above zero for the division in measure.
    if (A.m_nCount <= 0 || B.m_nCount <= 0 || A.m_pIndices == nullptr || B.m_pIndices == nullptr ||
        A.m_pVertices == nullptr || B.m_pVertices == nullptr)
        return false;
    auto measure = [](const SSide& s, LumVector3& centre, float& radius) {
        LumVector3 sum;
        radius = 0.0f;
        for (int i = 0; i < s.m_nCount; ++i)
        {
            const CSkinVertex& v = s.m_pVertices[s.m_pIndices[s.m_nFirst + i]];
            const LumVector3 p = v.m_vPosition + v.m_vAnchor;
            sum += p;
            radius = std::max(radius, p.Length());
        }
        // The mean runs over indices, not distinct vertices. A quad stored as triangles 0, 1, 2
        // and 0, 2, 3 counts corners 0 and 2 twice, which pulls the centre along that diagonal
        // only as far as those corners are uneven.
        centre = sum * (1.0f / static_cast<float>(s.m_nCount));
    };
    LumVector3 cA, cB;
    float rA = 0.0f, rB = 0.0f;
    measure(A, cA, rA);
    measure(B, cB, rB);
    return (cA - cB).Length() < (rA + rB) * fFactor;
}


} // namespace

bool CTreeModel::TestCollisionPair(const SLeafCollisionEntry& a, const SLeafCollisionEntry& b) const
{
    // A card entry, or any entry while m_bSphericalTests is set, is compared by centre and radius
    // instead of by its faces. The tolerance of the pair is taken from a alone, so the order of
    // the arguments can change the answer.
    const bool bSphereA = m_bSphericalTests || a.m_ucCard != 0;
    const bool bSphereB = m_bSphericalTests || b.m_ucCard != 0;
    if (bSphereA && bSphereB)
        return VertexSetsOverlap(a.m_fTolerance, SideOf(a), SideOf(b));
    if (!bSphereA && !bSphereB)
        return MeshesCross(a.m_fPivotSize, SideOf(a), SideOf(b));
    // One entry is spherical and the other a mesh: such a pair is never reported as colliding.
    return false;
}

bool CTreeModel::ReadCollisionStop() const
{
    // An atomic read: the workers poll it after every entry, and a mutex shared by all of them
    // made the solve slower on more threads.
    return m_bCollisionStop.load(std::memory_order_acquire);
}

void CTreeModel::SolveCollision()
{
    // Both results of the previous solve are dropped first, since registration adds to the map and
    // the last stage adds to the face count.
    m_uiCulledFaces = 0;
    m_mapCollision.clear();
    bool bStopped = ReadCollisionStop();
    // 2. Registration.
    for (CGenerator* pGenerator : m_vWalkOrder)
    {
        if (bStopped)
            break;
        pGenerator->ApplyToNodes(&m_mapCollision, true);
        bStopped = ReadCollisionStop();
    }
    // 4.
    std::vector<SBranchCollisionChunk> vChunks;
    // Branch chunks are used from quality 2 upwards. At quality 1 the list stays empty and leaves
    // are tested against each other only.
    if (m_eCollisionQuality > 1 && !bStopped && m_pRootNode != nullptr)
    {
        vChunks.reserve(100000);
        // The node tree is walked breadth first with a queue instead of recursion, so a deep tree
        // costs no call stack. Children that are not nodes are passed over together with whatever
        // hangs below them.
        std::deque<CNode*> queue{m_pRootNode};
        while (!queue.empty())
        {
            CNode* pNode = queue.front();
            queue.pop_front();
            CollisionPassOrDefault(*pNode).AddBranchCollisionChunks(*pNode, vChunks);
            for (LumDisplayObject* pChild : pNode->GetChildList())
                if (pChild != nullptr && pChild->IsNode())
                    queue.push_back(static_cast<CNode*>(pChild));
        }
    }
    // The two answers have opposite senses: SolveCollisionMap returns true when it ran to the end.
    // If registration was already stopped, the short circuit skips the solve altogether.
    m_bLastSolveStopped = bStopped || !SolveCollisionMap(m_mapCollision, vChunks);
}

bool CTreeModel::SolveCollisionMap(LeafCollisionPassMap& map, const std::vector<SBranchCollisionChunk>& vChunks)
{
    bool bStopped = ReadCollisionStop();
    // 3.
    std::vector<SLeafCollisionGroup*> vGroups;
    // The groups are reached through pointers into the map, so nothing may be erased from it until
    // the last stage has finished.
    vGroups.reserve(map.size());
    for (auto& entry : map)
        vGroups.push_back(&entry.second);
    const int nGroups = static_cast<int>(vGroups.size());
    // One worker that sees the stop request raises this flag for the others. It carries no data
    // besides itself, so relaxed access is enough.
    std::atomic<bool> bSharedStop{bStopped};
    // 5. and 6. Per group, independent of the others: its box, its entry order and branch
    // chunks, then the tests inside it. Each group is worked by one thread, so the sharing
    // changes no result.
    const auto SolveGroup = [&](int g) {
        SLeafCollisionGroup& group = *vGroups[static_cast<size_t>(g)];
        for (int k = 0; k < 3; ++k)
        {
            group.m_afBounds[k] = FLT_MAX;
            group.m_afBounds[k + 3] = -FLT_MAX;
        }
        for (const Entry& e : group.m_vEntries)
        {
            // An empty box is left out, so an entry without geometry does not affect the group's
            // bounds.
            if (!BoxValid(e.m_afBox))
                continue;
            for (int k = 0; k < 3; ++k)
            {
                group.m_afBounds[k] = std::min(group.m_afBounds[k], e.m_afBox[k]);
                group.m_afBounds[k + 3] = std::max(group.m_afBounds[k + 3], e.m_afBox[k + 3]);
            }
        }
        // Heavier first, then the higher anchor; further ties keep the registration order, so
        // that the culled set never depends on the sort or the thread count.
        auto anchorZ = [](const Entry& e) {
            if (e.m_pIndices == nullptr || e.m_pVertices == nullptr || e.m_nIndexCount <= 0)
                return -FLT_MAX;
            return e.m_pVertices[e.m_pIndices[e.m_nFirstIndex]].m_vAnchor.z;
        };
        // Weights 0.5, 0.9 and 0.9 with anchor heights 3, 1 and 2 are sorted to 0.9 at height 2,
        // 0.9 at height 1, then 0.5. Entries without indices come last among equal weights. The
        // order decides the result, because an excluded entry no longer tests against the rest.
        std::stable_sort(group.m_vEntries.begin(), group.m_vEntries.end(), [&](const Entry& a, const Entry& b) {
            if (a.m_fWeight != b.m_fWeight)
                return a.m_fWeight > b.m_fWeight;
            return anchorZ(a) > anchorZ(b);
        });
        group.m_vBranchChunks.clear();
        // The chunk list is narrowed to the group's bounds once, so each entry below runs through
        // the nearby chunks and not through those of the whole tree.
        if (m_eCollisionQuality > 1)
            for (const SBranchCollisionChunk& chunk : vChunks)
                if (BoxesOverlap(chunk.m_afBox, group.m_afBounds))
                    group.m_vBranchChunks.push_back(chunk);
        if (ReadCollisionStop())
            bSharedStop.store(true, std::memory_order_relaxed);
        if (bSharedStop.load(std::memory_order_relaxed))
            return;
        std::vector<Entry>& v = group.m_vEntries;
        for (size_t i = 0; i < v.size() && !bSharedStop.load(std::memory_order_relaxed); ++i)
        {
            Entry& s = v[i];
            // Branches come before the other leaves, so a leaf lost to a branch cannot knock out a
            // neighbour first. Fronds and entries that only knock out others are never removed by
            // a branch.
            if (m_eCollisionQuality > 1 && s.m_ucFrond == 0 && s.m_ucKnockOutOthersOnly == 0 && s.m_ucExcluded == 0)
            {
                const bool bSpherical = m_bSphericalTests || s.m_ucCard != 0;
                for (const SBranchCollisionChunk& chunk : group.m_vBranchChunks)
                {
                    if (s.m_ucExcluded != 0 || bSpherical)
                        break;
                    // A leaf naturally touches the branch it grows on, so with m_ucIgnoreParent
                    // set that branch's chunks are skipped.
                    if (s.m_ucIgnoreParent != 0 && chunk.m_pBranch == s.m_pParent)
                        continue;
                    if (!BoxesOverlap(s.m_afBox, chunk.m_afBox))
                        continue;
                    if (MeshesCross(s.m_fPivotSize, SideOf(s), SideOf(chunk)))
                        s.m_ucExcluded = 1;
                }
            }
            // The scan starts at 0 and not at i + 1, so a pair whose members both survive is
            // tested in both orders, each time with the tolerance of its first entry. It ends as
            // soon as s itself is excluded.
            for (size_t j = 0; j < v.size() && s.m_ucExcluded == 0; ++j)
            {
                if (j == i)
                    continue;
                Entry& p = v[j];
                // The flag checks and the box test come first because TestCollisionPair walks the
                // faces or vertices of both entries. Two entries of weight zero never remove each
                // other.
                if (p.m_ucExcluded != 0 || (s.m_fWeight == 0.0f && p.m_fWeight == 0.0f) ||
                    (s.m_ucIgnoreSiblings != 0 && s.m_pParent == p.m_pParent) ||
                    (s.m_ucKnockOutOthersOnly != 0 && p.m_ucKnockOutOthersOnly != 0) ||
                    (s.m_ucIgnoreParent != 0 && p.m_pLeaf != nullptr && p.m_pLeaf == s.m_pParent) ||
                    (p.m_ucIgnoreParent != 0 && s.m_pLeaf != nullptr && s.m_pLeaf == p.m_pParent) ||
                    !BoxesOverlap(s.m_afBox, p.m_afBox))
                    continue;
                if (!TestCollisionPair(s, p))
                    continue;
                // Exactly one of the two is excluded. An entry that only knocks out others always
                // survives; the filter above has ruled out two of them meeting. Otherwise the
                // lighter one goes: with s at 0.9 and p at 0.5, p is lost, and at equal weights it
                // is s.
                if (s.m_ucKnockOutOthersOnly != 0)
                    p.m_ucExcluded = 1;
                else if (p.m_ucKnockOutOthersOnly != 0)
                    s.m_ucExcluded = 1;
                else if (p.m_fWeight < s.m_fWeight)
                    p.m_ucExcluded = 1;
                else
                    s.m_ucExcluded = 1;
            }
            if (ReadCollisionStop())
            {
                bSharedStop.store(true, std::memory_order_relaxed);
                break;
            }
        }
    };
    ModelThreads::ShareOut(nGroups, omp_get_max_threads(), SolveGroup);
    // The helper stages below return true when they were stopped, the reverse of this method's own
    // answer. Each runs only if the one before it finished.
    bStopped = bSharedStop.load();
    // 7. Across groups.
    if (!bStopped)
        bStopped = CollideAcrossGroups(vGroups);
    // 8. The cluster-plane pass.
    if (!bStopped && m_fClusterPlaneScale > 0.0f)
        bStopped = CollideClusterPlanes(vGroups);
    // 9. Apply.
    if (!bStopped)
        bStopped = ApplyCollisionCulls(vGroups);
    return !bStopped;
}

// SolveCollisionMap's tests of the entries of overlapping groups against each other (qualities
// 1 to 3); answers whether the solve was stopped.
bool CTreeModel::CollideAcrossGroups(const std::vector<SLeafCollisionGroup*>& vGroups) const
{
    const int nGroups = static_cast<int>(vGroups.size());
    bool bStopped = false;
    // At these qualities a collision between groups costs both entries, whatever their weights,
    // except one that only knocks out others. Entries weighing 0.9 and 0.2 are both marked here,
    // while quality 3 keeps the heavier.
    if (m_eCollisionQuality == 1 || m_eCollisionQuality == 2)
    {
        for (int a = 0; a < nGroups && !bStopped; ++a)
            for (int b = 0; b < nGroups && !bStopped; ++b)
            {
                // Each overlapping pair of groups comes up twice, as (a, b) and as (b, a). The
                // marks set in the first round are respected in the second, so it only tests the
                // survivors.
                if (a == b || !BoxesOverlap(vGroups[a]->m_afBounds, vGroups[b]->m_afBounds))
                    continue;
                for (Entry& f : vGroups[a]->m_vEntries)
                {
                    if (bStopped)
                        break;
                    if (Culled(f))
                        continue;
                    for (Entry& g : vGroups[b]->m_vEntries)
                    {
                        // A knock-out-only f is never marked itself, so it carries on through the
                        // whole group and can remove several entries, whereas an ordinary f stops
                        // at its first collision.
                        if (f.m_ucHit != 0)
                            break;
                        if (Culled(g) || (f.m_ucKnockOutOthersOnly != 0 && g.m_ucKnockOutOthersOnly != 0) ||
                            ParentRelation(f, g) || (f.m_fWeight == 0.0f && g.m_fWeight == 0.0f) ||
                            !BoxesOverlap(f.m_afBox, g.m_afBox))
                            continue;
                        if (TestCollisionPair(f, g))
                        {
                            if (f.m_ucKnockOutOthersOnly == 0)
                                f.m_ucHit = 1;
                            if (g.m_ucKnockOutOthersOnly == 0)
                                g.m_ucHit = 1;
                        }
                    }
                    bStopped = ReadCollisionStop();
                }
            }
    }
    else if (m_eCollisionQuality == 3)
    {
        for (int a = 0; a < nGroups && !bStopped; ++a)
            for (int b = 0; b < nGroups && !bStopped; ++b)
            {
                if (a == b || !BoxesOverlap(vGroups[a]->m_afBounds, vGroups[b]->m_afBounds))
                    continue;
                for (Entry& g : vGroups[a]->m_vEntries)
                {
                    if (bStopped)
                        break;
                    if (Culled(g))
                        continue;
                    for (Entry& o : vGroups[b]->m_vEntries)
                    {
                        // Checked again for every o, because g may have lost to the previous one.
                        if (Culled(g) || bStopped)
                            break;
                        if (Culled(o) || (g.m_ucKnockOutOthersOnly != 0 && o.m_ucKnockOutOthersOnly != 0) ||
                            ParentRelation(g, o) || (g.m_fWeight == 0.0f && o.m_fWeight == 0.0f))
                            continue;
                        if (BoxesOverlap(g.m_afBox, o.m_afBox) && TestCollisionPair(g, o))
                        {
                            if (g.m_ucKnockOutOthersOnly != 0)
                                o.m_ucHit = 1;
                            else if (o.m_ucKnockOutOthersOnly != 0)
                                g.m_ucHit = 1;
                            else if (g.m_fWeight > o.m_fWeight)
                                o.m_ucHit = 1;
                            else
                                g.m_ucHit = 1;
                        }
                        // The stop flag is read after each candidate here, while the branch for
                        // qualities 1 and 2 reads it once per outer entry.
                        bStopped = ReadCollisionStop();
                    }
                }
            }
    }
    return bStopped;
}

// SolveCollisionMap's cluster-plane pass: entries whose footprints lie too close in the plane;
// answers whether the solve was stopped.
bool CTreeModel::CollideClusterPlanes(const std::vector<SLeafCollisionGroup*>& vGroups) const
{
    const int nGroups = static_cast<int>(vGroups.size());
    bool bStopped = false;
    // Reduces a box to a circle in the xy plane: the middle of the box and half its diagonal. A
    // box from (0, 0) to (6, 8) gives the centre (3, 4) and the radius 5. An empty box gives
    // zeros.
    auto plane = [](const Entry& e, float& x, float& y, float& r) {
        x = y = r = 0.0f;
        if (!BoxValid(e.m_afBox))
            return;
        x = (e.m_afBox[0] + e.m_afBox[3]) * 0.5f;
        y = (e.m_afBox[1] + e.m_afBox[4]) * 0.5f;
        r = std::hypot(e.m_afBox[3] - x, e.m_afBox[4] - y);
    };
    auto centreZ = [](const Entry& e) { return (e.m_afBox[2] + e.m_afBox[5]) * 0.5f; };
    for (int x = 0; x < nGroups && !bStopped; ++x)
        for (Entry& e : vGroups[x]->m_vEntries)
        {
            if (bStopped)
                break;
            if (Culled(e))
                continue;
            float ex, ey, er;
            plane(e, ex, ey, er);
            // Unlike the pass across groups, this one also compares entries of the same group, and
            // it ignores height when deciding whether two are too close.
            for (int y = 0; y < nGroups && !bStopped && e.m_ucHit == 0; ++y)
                for (Entry& p : vGroups[y]->m_vEntries)
                {
                    if (&p == &e)
                        continue;
                    if (e.m_ucHit != 0 || bStopped)
                        break;
                    if (Culled(p) || (e.m_ucKnockOutOthersOnly != 0 && p.m_ucKnockOutOthersOnly != 0) ||
                        ParentRelation(e, p) || (e.m_fWeight == 0.0f && p.m_fWeight == 0.0f))
                        continue;
                    float px, py, pr;
                    plane(p, px, py, pr);
                    // The scale applies to p's radius only. With a scale of 0.5, er = 5 and pr =
                    // 4, the pair collides when the centres are closer than 0.5 * 4 + 5 = 7.
                    if (std::hypot(ex - px, ey - py) < m_fClusterPlaneScale * pr + er)
                    {
                        if (e.m_ucKnockOutOthersOnly != 0)
                            p.m_ucHit = 1;
                        else if (p.m_ucKnockOutOthersOnly != 0)
                            e.m_ucHit = 1;
                        else if (e.m_fWeight != p.m_fWeight)
                            (e.m_fWeight < p.m_fWeight ? e : p).m_ucHit = 1;
                        else if (centreZ(e) != centreZ(p))
                            (centreZ(e) < centreZ(p) ? e : p).m_ucHit = 1;
                        else
                            e.m_ucHit = 1;
                    }
                    bStopped = ReadCollisionStop();
                }
        }
    return bStopped;
}

// SolveCollisionMap's last stage: the culled entries' leaves lose their geometry (a batched
// leaf shrinks to a point); answers whether the solve was stopped.
bool CTreeModel::ApplyCollisionCulls(const std::vector<SLeafCollisionGroup*>& vGroups)
{
    const int nGroups = static_cast<int>(vGroups.size());
    bool bStopped = false;
    // The earlier stages only set marks on the entries; the geometry itself changes here for the
    // first time. A stop during this loop leaves the entries already handled without their
    // geometry.
    for (int g = 0; g < nGroups && !bStopped; ++g)
        for (Entry& e : vGroups[g]->m_vEntries)
        {
            if (bStopped)
                break;
            if (Culled(e))
            {
                if (e.m_pLeaf != nullptr)
                {
                    e.m_pLeaf->MarkChildrenDirty();
                    e.m_pLeaf->ClearGeometryRecursive();
                    // Growth frames rebuild a leaf from its growth record: the flag keeps it removed.
                    CollisionPassOrDefault(*e.m_pLeaf).MarkCollisionChanged(*e.m_pLeaf);
                }
                else if (e.m_pIndices != nullptr && e.m_pVertices != nullptr)
                {
                    // A leaf inside a batch shrinks to a point; its index entries stay.
                    CSkinVertex* pVertices = const_cast<CSkinVertex*>(e.m_pVertices);
                    // Vertices are reached through the index list, so a shared vertex is simply
                    // cleared more than once. Keeping the indices leaves the ranges of the other
                    // leaves in the batch valid.
                    for (int i = 0; i < e.m_nIndexCount; ++i)
                    {
                        CSkinVertex& v = pVertices[e.m_pIndices[e.m_nFirstIndex + i]];
                        v.m_vPosition = LumVector3{};
                        v.m_vNormal = LumVector3{};
                    }
                    // Only faces of batched leaves are counted: 8 indices of quads or 6 of
                    // triangles both add 2. Leaves with a node of their own do not add to the
                    // number.
                    m_uiCulledFaces += static_cast<uint32_t>(e.m_nIndexCount / (e.m_ucQuads != 0 ? 4 : 3));
                }
                // A frond entry, or one flagged with m_ucTakeParent, removes its parent node's
                // geometry along with its own.
                if ((e.m_ucFrond != 0 || e.m_ucTakeParent != 0) && e.m_pParent != nullptr)
                {
                    e.m_pParent->ClearGeometryRecursive();
                    CollisionPassOrDefault(*e.m_pParent).MarkCollisionChanged(*e.m_pParent);
                }
            }
            bStopped = ReadCollisionStop();
        }
    return bStopped;
}

void CTreeModel::OnCollisionSolved(bool bStopped)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    // A stopped solve ends after the compute that stopped it asked for a new one: that request
    // stays, and the next idle step solves the new leaves.
    if (bStopped)
    {
        if (pApp != nullptr)
            pApp->RequestUpdate();
        return;
    }
    // Cleared only after a complete solve. ComputeLodData does nothing while this is set.
    m_bCollisionSolvePending = false;
    if (m_sTimelineData.m_bGrowth)
        RequestCompute();
    m_bRenderStateStale = true;
    m_bRenderCachesInvalidate = true;
    // The running count is reset when the next solve begins, so the total of the last completed
    // one is kept separately.
    m_uiLastCulledFaces = m_uiCulledFaces;
    m_bLodCachesStale = true;
    m_bLodLevelsStale = true;
    if (pApp != nullptr)
        pApp->RequestUpdate();
}

void CTreeModel::StopCollisionThread()
{
    {
        // The lock covers only the flag and is released before the wait below. Holding it while
        // waiting would deadlock if the solve needed the same mutex to finish.
        std::lock_guard<std::mutex> lock(m_mutexModel);
        m_bCollisionStop = true;
    }
    LumSysApp* pApp = LumSysApp::GetInstance();
    // StartCollisionThread never starts the thread in batch mode, so there is nothing to wait for.
    if (pApp != nullptr && pApp->IsBatchMode())
        return;
    if (m_pCollisionThread && m_pCollisionThread->isRunning())
        m_pCollisionThread->wait();
}

void CTreeModel::WaitForCollisionThread()
{
    // Lets a running solve finish, without raising the stop flag as StopCollisionThread does.
    if (m_pCollisionThread && m_pCollisionThread->isRunning())
        m_pCollisionThread->wait();
}

bool CTreeModel::IsCollisionStopRequested() const
{
    return ReadCollisionStop();
}

bool CTreeModel::IsCollisionSolveRunning() const
{
    return m_pCollisionThread && m_pCollisionThread->isRunning();
}

bool CTreeModel::StartCollisionThread()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    // A false answer means no thread was started: batch mode, no solve pending, collision switched
    // off, or a solve still running. The thread object is created on first use and kept for later
    // solves.
    if ((pApp != nullptr && pApp->IsBatchMode()) || !m_bCollisionSolvePending || m_eCollisionQuality == 0 ||
        IsCollisionSolveRunning())
        return false;
    if (!m_pCollisionThread)
        m_pCollisionThread = std::make_unique<CCollisionThread>(this);
    // Cleared here, before the thread starts, so that a stop asked before run() holds.
    {
        std::lock_guard<std::mutex> lock(m_mutexModel);
        m_bCollisionStop = false;
    }
    m_pCollisionThread->start(QThread::InheritPriority);
    return true;
}

void CTreeModel::SolveCollisionNow()
{
    if (m_eCollisionQuality == 0)
        return;
    // A running solve has to end first, since both would work on the same collision map. Stopping
    // raises the flag, so it must be lowered again below or the solve on this thread would give up
    // at once.
    StopCollisionThread();
    m_bCollisionStop = false;
    SolveCollision();
    OnCollisionSolved(m_bLastSolveStopped);
}

void CTreeModel::ComputeLodData()
{
    // Runs only for growth models and only once no solve is pending, so the growth pass sees the
    // leaves after the collision has removed its losers.
    if (!m_sTimelineData.m_bGrowth || m_bCollisionSolvePending || m_pRootNode == nullptr)
        return;
    // The flag is raised only for the duration of this pass and must be lowered again afterwards.
    m_bWalkingLevels = true;
    ComputeGrowthPass();
    m_bWalkingLevels = false;
}
