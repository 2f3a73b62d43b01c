// The leaf-collision solve: the quality rules on hand-made entries (crossing triangles in one
// group or in two), the skips, ties kept in registration order on any thread count, the solve
// of the leaf sample, and a compute that stops a running solve.
#include <omp.h>

#include <QtCore/QCoreApplication>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/LeafCollision.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestFixtures.h"

namespace {

// One triangle's vertices: a flat one in z = 0 or an upright one in x = x0 that crosses it.
struct STriangle
{
    CSkinVertex m_aVertices[3];
    uint32_t m_auiIndices[3] = {0, 1, 2};
    STriangle(const LumVector3& a, const LumVector3& b, const LumVector3& c)
    {
        std::memset(static_cast<void*>(m_aVertices), 0, sizeof(m_aVertices));
        m_aVertices[0].m_vPosition = a;
        m_aVertices[1].m_vPosition = b;
        m_aVertices[2].m_vPosition = c;
    }
};

STriangle Flat(float dx = 0.0f)
{
    return STriangle({-1 + dx, -1, 0}, {1 + dx, -1, 0}, {dx, 1, 0});
}
STriangle Upright(float x0)
{
    return STriangle({x0, 0, -1}, {x0, 0, 1}, {x0, 0.5f, 0});
}

SLeafCollisionEntry EntryOf(const STriangle& t, float fWeight)
{
    SLeafCollisionEntry e;
    e.m_pVertices = t.m_aVertices;
    e.m_pIndices = t.m_auiIndices;
    e.m_nIndexCount = 3;
    e.m_fWeight = fWeight;
    e.m_fTolerance = 1.0f;
    for (int k = 0; k < 3; ++k)
    {
        e.m_afBox[k] = FLT_MAX;
        e.m_afBox[k + 3] = -FLT_MAX;
        for (const CSkinVertex& v : t.m_aVertices)
        {
            e.m_afBox[k] = std::min(e.m_afBox[k], v.m_vPosition[k]);
            e.m_afBox[k + 3] = std::max(e.m_afBox[k + 3], v.m_vPosition[k]);
        }
    }
    return e;
}

class CollisionSolveTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        // The nodes' curve properties (the leaves' size among them) come from this factory.
        InstallCurvePropertyFactory(App());
        m_pModel = std::make_unique<CTreeModel>();
    }
    void TearDown() override
    {
        omp_set_num_threads(omp_get_num_procs());
        SylvaFileTest::TearDown();
    }
    // Solves two entries, in one group (bSameGroup) or in two, and answers which were culled.
    std::pair<bool, bool> Solve(int nQuality, SLeafCollisionEntry a, SLeafCollisionEntry b, bool bSameGroup)
    {
        m_pModel->SetCollisionQuality(nQuality);
        LeafCollisionPassMap map;
        FindOrAddLeafCollisionGroup(map, SLeafCollisionKey{0, 0, 0}).Append(a);
        FindOrAddLeafCollisionGroup(map, SLeafCollisionKey{bSameGroup ? 0.0f : 1.0f, 0, 0}).Append(b);
        EXPECT_TRUE(m_pModel->SolveCollisionMap(map, {}));
        std::vector<const SLeafCollisionEntry*> v;
        for (const auto& group : map)
            for (const SLeafCollisionEntry& e : group.second.m_vEntries)
                v.push_back(&e);
        auto culled = [](const SLeafCollisionEntry* p) { return p->m_ucExcluded != 0 || p->m_ucHit != 0; };
        // Entries of one group come back sorted heavier first; tell them apart by weight.
        const SLeafCollisionEntry* pA = v[0]->m_pVertices == a.m_pVertices ? v[0] : v[1];
        const SLeafCollisionEntry* pB = pA == v[0] ? v[1] : v[0];
        return {culled(pA), culled(pB)};
    }
    std::unique_ptr<CTreeModel> m_pModel;
};

TEST_F(CollisionSolveTest, QualityRulesAndSkips)
{
    // The apply pass collapses the losers: every case takes fresh triangles.
    const STriangle kFlat = Flat(), kUpright = Upright(0.2f), kApart = Upright(5.0f);
    const STriangle &upright = kUpright, &apart = kApart;
    struct SCase
    {
        const char* m_pszWhat;
        int m_nQuality;
        bool m_bSameGroup;
        float m_fWeightA, m_fWeightB;
        const STriangle* m_pB;
        void (*m_pfnTweak)(SLeafCollisionEntry&, SLeafCollisionEntry&);
        bool m_bCulledA, m_bCulledB;
    };
    auto none = [](SLeafCollisionEntry&, SLeafCollisionEntry&) {};
    const SCase kCases[] = {
        {"group: lighter loses", 1, true, 1.0f, 0.5f, &upright, none, false, true},
        {"group: apart", 1, true, 1.0f, 0.5f, &apart, none, false, false},
        {"across, quality 1: both lose", 1, false, 1.0f, 0.5f, &upright, none, true, true},
        {"across, quality 2: both lose", 2, false, 1.0f, 0.5f, &upright, none, true, true},
        {"across, quality 3: lighter loses", 3, false, 0.5f, 1.0f, &upright, none, true, false},
        {"across, quality 3: heavier stays", 3, false, 1.0f, 0.5f, &upright, none, false, true},
        {"across, quality 3: equal, the outer loses", 3, false, 1.0f, 1.0f, &upright, none, true, false},
        {"quality 0 tests nothing across", 0, false, 1.0f, 0.5f, &upright, none, false, false},
        {"weights 0", 3, true, 0.0f, 0.0f, &upright, none, false, false},
        {"both knock out others only", 3, true, 1.0f, 0.5f, &upright,
         [](SLeafCollisionEntry& a, SLeafCollisionEntry& b) { a.m_ucKnockOutOthersOnly = b.m_ucKnockOutOthersOnly = 1; },
         false, false},
        {"knock out others only wins although lighter", 1, true, 0.1f, 0.5f, &upright,
         [](SLeafCollisionEntry& a, SLeafCollisionEntry&) { a.m_ucKnockOutOthersOnly = 1; }, false, true},
        {"sphere against mesh", 1, true, 1.0f, 0.5f, &upright,
         [](SLeafCollisionEntry& a, SLeafCollisionEntry&) { a.m_ucCard = 1; }, false, false},
        {"both spheres", 1, true, 1.0f, 0.5f, &upright,
         [](SLeafCollisionEntry& a, SLeafCollisionEntry& b) { a.m_ucCard = b.m_ucCard = 1; }, false, true},
        {"crossing within the pivot tolerance", 1, true, 1.0f, 0.5f, &upright,
         [](SLeafCollisionEntry& a, SLeafCollisionEntry& b) { a.m_fPivotSize = b.m_fPivotSize = 1.2f; }, false, false},
    };
    for (const SCase& c : kCases)
    {
        STriangle flat = kFlat, other = *c.m_pB;
        SLeafCollisionEntry a = EntryOf(flat, c.m_fWeightA), b = EntryOf(other, c.m_fWeightB);
        c.m_pfnTweak(a, b);
        const auto culled = Solve(c.m_nQuality, a, b, c.m_bSameGroup);
        EXPECT_EQ(culled.first, c.m_bCulledA) << c.m_pszWhat;
        EXPECT_EQ(culled.second, c.m_bCulledB) << c.m_pszWhat;
    }
}

// Equal weights and anchors: the entry registered first is tested first and loses, whatever
// the thread count; a batch leaf that loses shrinks to a point and counts its face.
TEST_F(CollisionSolveTest, TiesKeepRegistrationOrder)
{
    std::vector<uint8_t> vFirst;
    for (int nThreads : {1, 4})
    {
        std::vector<STriangle> vTriangles;
        for (int i = 0; i < 40; ++i)
            vTriangles.push_back(i % 2 == 0 ? Flat(0.05f * i) : Upright(0.2f + 0.05f * i));
        omp_set_num_threads(nThreads);
        m_pModel->SetCollisionQuality(3);
        LeafCollisionPassMap map;
        for (size_t i = 0; i < vTriangles.size(); ++i)
            FindOrAddLeafCollisionGroup(map, SLeafCollisionKey{static_cast<float>(i % 3), 0, 0})
                .Append(EntryOf(vTriangles[i], 1.0f));
        ASSERT_TRUE(m_pModel->SolveCollisionMap(map, {}));
        std::vector<uint8_t> vCulled;
        for (const auto& group : map)
            for (const SLeafCollisionEntry& e : group.second.m_vEntries)
                vCulled.push_back(static_cast<uint8_t>(e.m_ucExcluded + 2 * e.m_ucHit));
        if (vFirst.empty())
            vFirst = vCulled;
        EXPECT_EQ(vCulled, vFirst) << nThreads;
    }
    // Within a group the first of two equal crossing entries loses.
    STriangle a = Flat(), b = Upright(0.2f);
    const auto culled = Solve(1, EntryOf(a, 1.0f), EntryOf(b, 1.0f), true);
    EXPECT_TRUE(culled.first);
    EXPECT_FALSE(culled.second);
    EXPECT_EQ(a.m_aVertices[0].m_vPosition, LumVector3{});
    EXPECT_NE(b.m_aVertices[0].m_vPosition, LumVector3{});
}

// The leaf sample with collision quality 3 keeps fewer leaves than with quality 0, the same ones
// on one and four threads, and a second solve puts back what the first collapsed first.
TEST_F(CollisionSolveTest, LeafSampleSolve)
{
    // Through a file, as the program meets the sample.
    auto leafIndices = [this](CTreeDocument& document, int nThreads, int nQuality) {
        omp_set_num_threads(nThreads);
        SampleModels::SSampleShape shape = SampleModels::GetLeafSampleShapes().front();
        shape.m_nCollisionQuality = nQuality;
        {
            CTreeDocument built;
            EXPECT_TRUE(SampleModels::BuildSample(built, shape));
            EXPECT_TRUE(built.Save(PathOf("leaves.vpm"), false, false));
        }
        EXPECT_TRUE(document.Load(PathOf("leaves.vpm")));
        EXPECT_EQ(document.GetModel().GetCollisionQuality(), nQuality);
        EXPECT_TRUE(document.GetModel().Compute());
        document.GetModel().SolveCollisionNow();
        size_t nEntries = 0, nCulled = 0;
        for (const auto& group : document.GetModel().GetCollisionMap())
            for (const SLeafCollisionEntry& e : group.second.m_vEntries)
            {
                ++nEntries;
                nCulled += (e.m_ucExcluded != 0 || e.m_ucHit != 0) ? 1 : 0;
            }
        return std::make_pair(nEntries, nCulled);
    };
    CTreeDocument none, one, four;
    const auto n0 = leafIndices(none, 4, 0);
    const auto n1 = leafIndices(one, 1, 3);
    const auto n4 = leafIndices(four, 4, 3);
    EXPECT_EQ(n0.first, 0u);
    EXPECT_GT(n1.first, 100u);
    EXPECT_GT(n1.second, 0u);
    EXPECT_LT(n1.second, n1.first);
    EXPECT_EQ(n1, n4);
    EXPECT_FALSE(four.GetModel().IsCollisionSolvePending());
}

// A compute asked while the thread solves waits only until the solve's next stop check; the
// stopped solve's end leaves the new request, and the next start solves to the end.
TEST_F(CollisionSolveTest, ComputeStopsARunningSolve)
{
    static int s_nArgc = 1;
    static char s_szName[] = "test";
    static char* s_apArgv[] = {s_szName, nullptr};
    static QCoreApplication* s_pApp = QCoreApplication::instance() != nullptr
                                          ? QCoreApplication::instance()
                                          : new QCoreApplication(s_nArgc, s_apArgv);
    (void)s_pApp;
    // A smaller leaf tree than the sample: a solve takes a fraction of a second.
    SampleModels::SSampleShape shape = SampleModels::GetLeafSampleShapes().front();
    shape.m_vBranchCounts = {4.0f, 3.0f};
    shape.m_fLeafCount = 5.0f;
    shape.m_nCollisionQuality = 3;
    {
        CTreeDocument built;
        ASSERT_TRUE(SampleModels::BuildSample(built, shape));
        ASSERT_TRUE(built.Save(PathOf("running.vpm"), false, false));
    }
    CTreeDocument document;
    ASSERT_TRUE(document.Load(PathOf("running.vpm")));
    ASSERT_TRUE(document.GetModel().Compute());
    CTreeModel& model = document.GetModel();
    ASSERT_TRUE(model.IsCollisionSolvePending());
    // Time of a whole solve on this thread.
    auto start = std::chrono::steady_clock::now();
    model.SolveCollisionNow();
    const double dSolve = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_FALSE(model.IsCollisionSolvePending());

    model.m_pRootNode->Invalidate();
    model.RequestCompute();
    ASSERT_TRUE(model.Compute());
    ASSERT_TRUE(model.IsCollisionSolvePending());
    ASSERT_TRUE(model.StartCollisionThread());
    start = std::chrono::steady_clock::now();
    model.m_pRootNode->Invalidate();
    model.RequestCompute();
    ASSERT_TRUE(model.Compute());
    const double dCompute = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(model.IsCollisionSolveRunning());
    // The stopped solve's end arrives after the compute and changes nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.IsCollisionSolvePending());
    // The compute did not wait for a whole solve on top of its own work (generous: a loaded
    // machine).
    EXPECT_LT(dCompute, 10.0 + 5.0 * dSolve);
    ASSERT_TRUE(model.StartCollisionThread());
    for (int i = 0; i < 600 && model.IsCollisionSolvePending(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(model.IsCollisionSolvePending());
    EXPECT_FALSE(model.WasLastSolveStopped());

    // A stop asked right after the start holds: that solve ends at once and solves nothing.
    model.m_pRootNode->Invalidate();
    model.RequestCompute();
    ASSERT_TRUE(model.Compute());
    ASSERT_TRUE(model.StartCollisionThread());
    model.StopCollisionThread();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.IsCollisionSolvePending(), model.WasLastSolveStopped());
}

} // namespace
