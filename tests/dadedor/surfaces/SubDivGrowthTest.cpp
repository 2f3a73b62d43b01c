// The grown spine of a SubDiv branch (vertex counts, a straight spine without perturbance, the
// start on its parent's surface, the verdicts of a force's collisions), its flares and the texture tiling of its cage rings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dadedor/node_core/HandDrawn.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "tests/dadedor/surfaces/SubDivTestModels.h"

namespace {

using namespace SubDivValue;
using SubDivGrowthTest = SubDivFileTest;

constexpr float kPi = 3.14159265358979f;

bool BuildSample(CTreeDocument& document)
{
    return SurfaceSamples::BuildSurfaceSample(document, "subdiv") && document.GetModel().Compute();
}

// A branch of the sample with perturbance, roll and return off.
CSubDivNode* PlainBranch(CTreeModel& model)
{
    CSubDivNode* p = SubDivNodes(model, "SubDiv branches")[0];
    p->m_aValues[PERTURBANCE_ENABLED].SetRawInt(0);
    p->m_aValues[ROLL].SetRawFloat(0.0f);
    p->m_aValues[RETURN].SetRawFloat(0.0f);
    return p;
}

TEST_F(SubDivGrowthTest, SpineVertexCountsAndAStraightSpine)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CSubDivNode* p = PlainBranch(document.GetModel());
    struct SCase
    {
        int nAccuracy;
        size_t uiVertices;
    } cases[] = {{-3, 2}, {0, 2}, {1, 2}, {2, 2}, {7, 7}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.nAccuracy);
        p->m_aValues[SEGMENTS_ACCURACY].SetRawInt(c.nAccuracy);
        p->GrowSpine();
        ASSERT_EQ(p->m_vSpine.size(), c.uiVertices);
        ASSERT_GT(p->m_fSpineLength, 0.0f);
        // Straight along the start direction, one segment apart.
        const float fSegment = p->m_fSpineLength / static_cast<float>(c.uiVertices - 1);
        const LumVector3 d = p->m_vSpine[0].m_matFrame.GetRow(2);
        for (size_t i = 1; i < p->m_vSpine.size(); ++i)
        {
            const LumVector3 step = p->m_vSpine[i].m_vecPosition - p->m_vSpine[i - 1].m_vecPosition;
            EXPECT_NEAR(step.Length(), fSegment, 1e-4f * p->m_fSpineLength) << i;
            EXPECT_NEAR(step.Normalized().Dot(d), 1.0f, 1e-4f) << i;
        }
    }
}

// On a SubDiv parent the spine starts on its surface: the full radius out at a start angle of
// 0, none at 90 degrees.
TEST_F(SubDivGrowthTest, StartOffsetOnTheParentsSurface)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CSubDivNode* p = PlainBranch(document.GetModel());
    struct SCase
    {
        float fStartAngle;
        float fOffsetInRadii;
    } cases[] = {{0.5f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.fStartAngle);
        p->m_aValues[START_ANGLE].SetRawFloat(c.fStartAngle);
        p->GrowSpine();
        ASSERT_FALSE(p->m_vSpine.empty());
        ASSERT_GT(p->m_fRadius, 0.0f);
        const LumVector3 offset = p->m_vSpine[0].m_vecPosition - p->m_vecPosition;
        const LumVector3 sink = p->m_vSpine[0].m_matFrame.GetRow(2) * p->GetScaledSink();
        EXPECT_NEAR((offset + sink).Length(), c.fOffsetInRadii * p->m_fRadius, 1e-4f);
    }
}

// A drawn edit of 4 points is one Bezier segment: N samples from its first point to its last,
// the spine steps as long as the samples' and the last two frames alike; the drawn spine
// record is made once.
TEST_F(SubDivGrowthTest, DrawnSpineSamples)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CSubDivNode* p = SubDivNodes(document.GetModel(), "SubDiv branches")[1];
    ASSERT_NE(p->m_pHandDrawn, nullptr);
    p->m_aValues[PERTURBANCE_ENABLED].SetRawInt(0);
    p->m_aValues[ROLL].SetRawFloat(0.0f);
    p->m_pHandDrawn->m_vTransformedControlPoints = {{0, 0, 0}, {0, 0.5f, 1.0f}, {0, 1.0f, 2.0f}, {0, 1.0f, 3.0f}};
    p->m_pHandDrawn->m_vControlPointOffsets.clear();
    const SHandDrawnSpine* pRecord = nullptr;
    struct SCase
    {
        int nAccuracy;
        size_t uiSamples;
    } cases[] = {{4, 4}, {9, 9}, {0, 2}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.nAccuracy);
        p->m_aValues[SEGMENTS_ACCURACY].SetRawInt(c.nAccuracy);
        p->PlaceHandDrawn();
        ASSERT_NE(p->m_pHandDrawnSpine, nullptr);
        if (pRecord != nullptr)
        {
            EXPECT_EQ(p->m_pHandDrawnSpine.get(), pRecord);
        }
        pRecord = p->m_pHandDrawnSpine.get();
        const std::vector<LumVector3>& C = pRecord->m_vControlPoints;
        const std::vector<LumVector3>& Q = pRecord->m_vSamples;
        ASSERT_EQ(C.size(), 4u);
        ASSERT_EQ(Q.size(), c.uiSamples);
        EXPECT_NEAR((Q.front() - C[0]).Length(), 0.0f, 1e-4f);
        EXPECT_NEAR((Q.back() - C[3]).Length(), 0.0f, 1e-4f);
        ASSERT_EQ(p->m_vSpine.size(), c.uiSamples);
        EXPECT_NEAR((p->m_vSpine[0].m_vecPosition - p->m_vecPosition).Length(), 0.0f, 1e-5f);
        for (size_t i = 1; i < Q.size(); ++i)
            EXPECT_NEAR((p->m_vSpine[i].m_vecPosition - p->m_vSpine[i - 1].m_vecPosition).Length(),
                        (Q[i] - Q[i - 1]).Length(), 1e-4f) << i;
        EXPECT_EQ(p->m_vSpine[c.uiSamples - 1].m_matFrame.GetRow(2), p->m_vSpine[c.uiSamples - 2].m_matFrame.GetRow(2));
    }
}

// A force that pushes along +X and answers one verdict from a distance along the spine on.
class CStubForce : public CForceObject
{
public:
    CStubForce(CTreeModel* pModel, int nVerdict, float fFrom) : CForceObject(pModel), m_nVerdict(nVerdict), m_fFrom(fFrom) {}
    LumVector3 ComputeForce(float, const LumVector3&, const LumMatrix3&, const LumVector3&, const LumMatrix3&,
                            const LumVector3&, const LumVector3&) const override
    {
        return LumVector3{0.3f, 0.0f, 0.0f};
    }
    int ComputeCollision(const LumVector3&, const LumVector3&, LumVector3&, float, float, float,
                         float fAlong) const override
    {
        return fAlong >= m_fFrom ? m_nVerdict : COLLISION_CLEAR;
    }

private:
    int m_nVerdict;
    float m_fFrom;
};

// A pruned spine keeps its length, unbent after the verdict; a destroyed one is gone.
TEST_F(SubDivGrowthTest, CollisionVerdicts)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CTreeModel& model = document.GetModel();
    CSubDivNode* p = PlainBranch(model);
    p->m_aValues[SEGMENTS_ACCURACY].SetRawInt(11);
    p->m_ucModelFlags |= CNode::MODEL_ALLOW_FORCES;
    p->GrowSpine();
    ASSERT_EQ(p->m_vSpine.size(), 11u);
    const float fSegment = p->m_fSpineLength / 10.0f;
    const auto Turn = [&](size_t i) {
        const LumVector3 a = (p->m_vSpine[i].m_vecPosition - p->m_vSpine[i - 1].m_vecPosition).Normalized();
        const LumVector3 b = (p->m_vSpine[i + 1].m_vecPosition - p->m_vSpine[i].m_vecPosition).Normalized();
        return 1.0f - a.Dot(b);
    };

    // Pruned at vertex 4: the pushes bend the spine before, none after.
    CStubForce prune(&model, CForceObject::COLLISION_PRUNE, 4.0f * fSegment - 1e-4f * fSegment);
    p->AddForceProperty(&prune, true);
    p->GrowSpine();
    ASSERT_EQ(p->m_vSpine.size(), 11u);
    float fLength = 0.0f;
    for (size_t i = 1; i < p->m_vSpine.size(); ++i)
        fLength += (p->m_vSpine[i].m_vecPosition - p->m_vSpine[i - 1].m_vecPosition).Length();
    EXPECT_NEAR(fLength, p->m_fSpineLength, 1e-3f * p->m_fSpineLength);
    EXPECT_GT(Turn(2), 1e-5f);
    for (size_t i = 6; i + 1 < p->m_vSpine.size(); ++i)
        EXPECT_LT(Turn(i), 1e-6f) << i;

    CStubForce destroy(&model, CForceObject::COLLISION_DESTROY, 2.0f * fSegment);
    p->SyncForceProperties({});
    p->AddForceProperty(&destroy, true);
    p->GrowSpine();
    EXPECT_TRUE(p->m_vSpine.empty());
    EXPECT_EQ(p->m_fSpineLength, 0.0f);
    EXPECT_FALSE(p->HasValidPosition());
    LumBoundingBox box;
    p->GetBounds(box);
    EXPECT_FALSE(box.IsValid());
    p->SyncForceProperties({});
}

// No flares for a count of 0 or below; with a balance of 1 they stand a quarter turn apart.
TEST_F(SubDivGrowthTest, Flares)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CSubDivNode* p = SubDivNodes(document.GetModel(), "SubDiv trunk")[0];
    for (int n : {0, -4})
    {
        p->m_aValues[FLARES_NUMBER].SetRawInt(n);
        p->BuildFlares();
        EXPECT_TRUE(p->m_vFlares.empty()) << n;
    }
    p->m_aValues[FLARES_NUMBER].SetRawInt(4);
    p->m_aValues[FLARES_BALANCE].SetRawFloat(1.0f);
    p->BuildFlares();
    ASSERT_EQ(p->m_vFlares.size(), 4u);
    const float c0 = p->m_vFlares[0].m_fAngle;
    for (size_t i = 0; i < 4; ++i)
    {
        const float a = p->m_vFlares[i].m_fAngle;
        EXPECT_GE(a, 0.0f);
        EXPECT_LE(a, 2.0f * kPi + 1e-5f);
        const float fTurn = std::fmod(a - c0 + 4.0f * kPi, 2.0f * kPi);
        const float fExpected = static_cast<float>(i) * kPi / 2.0f;
        EXPECT_NEAR(std::min(std::fabs(fTurn - fExpected), 2.0f * kPi - std::fabs(fTurn - fExpected)), 0.0f, 1e-4f) << i;
    }
}

// Whole U tiles of at least one; the seam copy is one full tiling past the ring's first point.
TEST_F(SubDivGrowthTest, RingTextureTiling)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CSubDivNode* p = SubDivNodes(document.GetModel(), "SubDiv trunk")[0];
    struct SCase
    {
        int nStyle;  // 3 "Absolute": U tile as it stands
        float fUTile;
        float fExpected;
    } cases[] = {{3, 0.0f, 1.0f}, {3, 0.4f, 1.0f}, {3, 2.6f, 3.0f}, {3, -0.2f, 1.0f}, {0, 0.0f, 1.0f}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.fUTile);
        p->m_aValues[BASE_STYLE].SetRawInt(c.nStyle);
        p->m_aValues[BASE_U_TILE].SetRawFloat(c.fUTile);
        p->BuildCageRings();
        EXPECT_EQ(p->m_fUTiles, c.fExpected);
        ASSERT_EQ(p->m_vSeamVertices.size(), p->m_vCageSpine.size());
        const size_t D = p->m_vCageVertices.size() / p->m_vCageSpine.size();
        for (size_t k = 0; k < p->m_vCageSpine.size(); ++k)
            EXPECT_NEAR(p->m_vSeamVertices[k].m_afTexCoords[0] - p->m_vCageVertices[k * D].m_afTexCoords[0],
                        p->m_fUTiles, 1e-4f) << k;
    }
}

}  // namespace
