// Force evaluation: the eleven type models, attenuation, the animation profile, containers and
// the knockout cone, on forces prepared as the model prepares them before a compute.
#include <cmath>
#include <memory>

#include "dadedor/document/SampleModels.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/dadedor/scene_objects/ForceTestMeshes.h"
#include "tests/support/TestFixtures.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumBezierSpline.h"

namespace {

class ForceEvaluationTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pModel = std::make_unique<CTreeModel>();
    }
    // A force of the type at the position, its axis turned onto the direction (local -Z).
    CForceObject* MakeForce(int nType, const LumVector3& position = LumVector3{})
    {
        CForceObject* pForce = ObjectManager::CreateForce(m_pModel.get(), nType);
        pForce->SetTranslation(position);
        return pForce;
    }
    static void Set(CForceObject* pForce, const char* pszName, double dValue)
    {
        LumProperty* p = pForce->FindProperty(pszName);
        ASSERT_NE(p, nullptr) << pszName;
        if (p->GetType() == LUM_PROPERTY_REAL)
            p->SetFloat(dValue);
        else if (p->GetType() == LUM_PROPERTY_BOOLEAN)
            p->SetBool(dValue != 0.0);
        else
            p->SetInt(static_cast<int32_t>(dValue));
    }
    void Prepare() { m_pModel->PrepareForces(); }
    static LumMatrix3 Frame(const LumVector3& forward)
    {
        LumMatrix3 m;
        const LumVector3 z = forward.Normalized();
        const LumVector3 helper = std::fabs(z.z) < 0.9f ? LumVector3{0, 0, 1} : LumVector3{1, 0, 0};
        const LumVector3 x = helper.Cross(z).Normalized();
        m.SetRow(0, x);
        m.SetRow(1, z.Cross(x));
        m.SetRow(2, z);
        return m;
    }
    static LumVector3 Eval(const CForceObject* pForce, float w, const LumVector3& p, const LumVector3& d,
                           const LumVector3& r = LumVector3{0, 0, 1})
    {
        const LumMatrix3 G = Frame(d);
        return pForce->ComputeForce(w, p, G, p, G, r, r);
    }
    std::unique_ptr<CTreeModel> m_pModel;
};

void ExpectNear(const LumVector3& a, const LumVector3& b, const char* pszWhat)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << pszWhat;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << pszWhat;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << pszWhat;
}

// Each type's model with strength 2, weight 0.5 (k = 1), no attenuation: a force at (0, 0, 10)
// with its axis down (-Z), a sample at (3, 0, 0) growing along +X.
TEST_F(ForceEvaluationTest, TypeModelsFollowTheirFormulas)
{
    struct SCase
    {
        int m_nType;
        LumVector3 m_vecExpected;
    };
    const float s = 1.0f / std::sqrt(109.0f);
    const SCase kCases[] = {
        {CForceObject::FORCE_DIRECTION, {0, 0, -1}},
        {CForceObject::FORCE_SEASON_WIND, {0, 0, -1}},
        {CForceObject::FORCE_MAGNET, {-3 * s, 0, 10 * s}},
        // d x A = (1, 0, 0) x (0, 0, -1) = (0, 1, 0).
        {CForceObject::FORCE_GNARL, {0, 1, 0}},
        // Planar keeps the growth direction with its axis part removed.
        {CForceObject::FORCE_PLANAR, {1, 0, 0}},
        // Return pushes along the reference direction (0, 0, 1).
        {CForceObject::FORCE_RETURN, {0, 0, 1}},
        // Season light pulls from the node position (the sample here).
        {CForceObject::FORCE_SEASON_LIGHT, {-3 * s, 0, 10 * s}},
    };
    for (const SCase& c : kCases)
    {
        SetUp();
        CForceObject* pForce = MakeForce(c.m_nType, LumVector3{0, 0, 10});
        Set(pForce, "Force:Strength", 2.0);
        Prepare();
        ExpectNear(Eval(pForce, 0.5f, LumVector3{3, 0, 0}, LumVector3{1, 0, 0}), c.m_vecExpected,
                   CForceObject::ForceTypeName(c.m_nType).c_str());
    }
    // Twist: growth along the axis taken into the node frame has no effect; across it, full.
    SetUp();
    CForceObject* pTwist = MakeForce(CForceObject::FORCE_TWIST);
    Prepare();
    const LumVector3 along = Eval(pTwist, 1.0f, LumVector3{}, LumVector3{0, 0, -1});
    EXPECT_NEAR(along.Length(), 0.0f, 1e-5f);
    // Curl turns about the second axis (-X) taken into the growth frame.
    CForceObject* pCurl = MakeForce(CForceObject::FORCE_CURL);
    Prepare();
    const LumVector3 curl = Eval(pCurl, 1.0f, LumVector3{}, LumVector3{0, 0, 1});
    EXPECT_NEAR(curl.Length(), 0.5f, 1e-4f);
    EXPECT_NEAR(curl.Dot(LumVector3{0, 0, 1}), 0.0f, 1e-5f);
}

// Hard 15 / 15.001, Linear 10 / 12.5 / 15 (distance 15, falloff 5), Quadratic at 12.5, and an
// empty falloff, which must not divide 0 by 0.
TEST_F(ForceEvaluationTest, AttenuationTable)
{
    struct SCase
    {
        int m_nType;
        double m_dDistance, m_dFalloff;
        float m_fAt, m_fExpected;
    };
    const SCase kCases[] = {
        {CForceObject::ATTENUATION_HARD, 15, 5, 15.0f, 1.0f},
        {CForceObject::ATTENUATION_HARD, 15, 5, 15.001f, 0.0f},
        {CForceObject::ATTENUATION_LINEAR, 15, 5, 10.0f, 1.0f},
        {CForceObject::ATTENUATION_LINEAR, 15, 5, 12.5f, 0.5f},
        {CForceObject::ATTENUATION_LINEAR, 15, 5, 15.0f, 0.0f},
        {CForceObject::ATTENUATION_QUADRATIC, 15, 5, 12.5f, 0.25f},
        {CForceObject::ATTENUATION_LINEAR, 15, 0, 14.9f, 1.0f},
        {CForceObject::ATTENUATION_LINEAR, 15, 0, 15.1f, 0.0f},
        {CForceObject::ATTENUATION_QUADRATIC, 0, 0, 0.0f, 1.0f},
        {CForceObject::ATTENUATION_QUADRATIC, 0, 0, 1.0f, 0.0f},
        // A falloff beyond the distance gives an inner distance of 0.
        {CForceObject::ATTENUATION_LINEAR, 10, 20, 5.0f, 0.5f},
    };
    for (const SCase& c : kCases)
    {
        SetUp();
        CForceObject* pForce = MakeForce(CForceObject::FORCE_DIRECTION);
        Set(pForce, "Attenuation:Type", c.m_nType);
        Set(pForce, "Attenuation:Distance", c.m_dDistance);
        Set(pForce, "Attenuation:Falloff distance", c.m_dFalloff);
        Prepare();
        const float f = pForce->Attenuate(c.m_fAt, false);
        EXPECT_FALSE(std::isnan(f));
        EXPECT_NEAR(f, c.m_fExpected, 1e-5f) << c.m_nType << " at " << c.m_fAt;
        // The evaluation itself applies it toward the force's position.
        const LumVector3 v = Eval(pForce, 1.0f, LumVector3{c.m_fAt, 0, 0}, LumVector3{1, 0, 0});
        EXPECT_NEAR(v.Length(), 0.5f * c.m_fExpected, 1e-5f);
    }
    // None: full in plain mode, nothing in container mode.
    SetUp();
    CForceObject* pNone = MakeForce(CForceObject::FORCE_DIRECTION);
    Prepare();
    EXPECT_EQ(pNone->Attenuate(1000.0f, false), 1.0f);
    EXPECT_EQ(pNone->Attenuate(0.0f, true), 0.0f);
}

// The profile is read at (frame - start) / duration: start 10, duration 100; a negative start
// counts as negative (no unsigned wrap); duration 0 applies no profile.
TEST_F(ForceEvaluationTest, AnimationProfileParameter)
{
    struct SCase
    {
        int m_nStart, m_nDuration;
        uint32_t m_uiFrame;
        float m_fExpected;
    };
    const SCase kCases[] = {
        {10, 100, 60, 0.5f}, {10, 100, 5, 0.0f},   {10, 100, 200, 1.0f},
        {10, 0, 5, 1.0f},    {-50, 100, 0, 0.5f},  {-50, 100, 60, 1.0f},
    };
    for (const SCase& c : kCases)
    {
        SetUp();
        CForceObject* pForce = MakeForce(CForceObject::FORCE_DIRECTION);
        Set(pForce, "Force:Strength", 1.0);
        Set(pForce, "Animation:Start frame", c.m_nStart);
        Set(pForce, "Animation:Duration", c.m_nDuration);
        // A straight profile, so that the factor is the parameter.
        auto* pProfile = static_cast<CSplineProperty*>(pForce->FindProperty("Animation:Profile"));
        ASSERT_NE(pProfile, nullptr);
        pProfile->EnsureCurve();
        pProfile->m_pProfileCurve->SetPreset(0);
        STimelineSettings timeline = m_pModel->GetTimelineData();
        m_pModel->m_sTimelineData.m_bForces = true;
        m_pModel->m_sTimelineData.m_uiCurrentFrame = c.m_uiFrame;
        (void)timeline;
        Prepare();
        const float fLinear = pProfile->m_pProfileCurve->SampleValue(c.m_fExpected);
        const float fLength = Eval(pForce, 1.0f, LumVector3{}, LumVector3{1, 0, 0}).Length();
        if (c.m_nDuration == 0)
            EXPECT_NEAR(fLength, 1.0f, 1e-5f);
        else
            EXPECT_NEAR(fLength, std::fabs(fLinear), 1e-4f) << c.m_nStart << " " << c.m_uiFrame;
    }
}

// Knockout: strength 1 knocks out every direction but the opposite one; 0.5 those within 90
// degrees of the axis; a disabled force or a weight of 0 never knocks out, and every type gives
// a zero vector then.
TEST_F(ForceEvaluationTest, KnockoutConeAndDisabledForces)
{
    CForceObject* pForce = MakeForce(CForceObject::FORCE_KNOCKOUT);
    Set(pForce, "Force:Strength", 1.0);
    Prepare();
    const LumVector3 axis = pForce->GetEvaluationAxis();
    EXPECT_EQ(Eval(pForce, 1.0f, LumVector3{}, LumVector3{1, 0, 0}, LumVector3{1, 0, 0}).x, 1.0f);
    EXPECT_EQ(Eval(pForce, 1.0f, LumVector3{}, LumVector3{1, 0, 0}, -axis).x, 0.0f);
    Set(pForce, "Force:Strength", 0.5);
    Prepare();
    EXPECT_EQ(Eval(pForce, 1.0f, LumVector3{}, LumVector3{1, 0, 0}, axis).x, 1.0f);
    EXPECT_EQ(Eval(pForce, 1.0f, LumVector3{}, LumVector3{1, 0, 0}, (axis + LumVector3{0.1f, 0, 0}).Normalized()).x,
              1.0f);
    EXPECT_EQ(Eval(pForce, 1.0f, LumVector3{}, LumVector3{1, 0, 0}, LumVector3{1, 0, 0}).x, 0.0f);
    EXPECT_EQ(Eval(pForce, 0.0f, LumVector3{}, LumVector3{1, 0, 0}, axis).x, 0.0f);

    for (int nType = 0; nType < CForceObject::FORCE_TYPE_COUNT; ++nType)
    {
        SetUp();
        CForceObject* p = MakeForce(nType, LumVector3{1, 2, 3});
        Set(p, "Force:Enabled", 0);
        Prepare();
        EXPECT_EQ(Eval(p, 1.0f, LumVector3{}, LumVector3{1, 0, 0}, p->GetEvaluationAxis()), LumVector3{}) << nType;
    }
}

// Containers: a text that names no mesh force changes nothing; inside an include container a
// force acts fully; with attenuation None it does nothing outside every include container, and
// an exclude container removes it inside.
TEST_F(ForceEvaluationTest, ContainerForces)
{
    CForceObject* pForce = MakeForce(CForceObject::FORCE_DIRECTION);
    Set(pForce, "Force:Strength", 1.0);
    pForce->FindProperty("Attenuation:Container forces:Include")->SetString("Nothing here");
    Set(pForce, "Attenuation:Type", CForceObject::ATTENUATION_HARD);
    Set(pForce, "Attenuation:Distance", 5.0);
    Prepare();
    EXPECT_NEAR(Eval(pForce, 1.0f, LumVector3{4, 0, 0}, LumVector3{1, 0, 0}).Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(Eval(pForce, 1.0f, LumVector3{6, 0, 0}, LumVector3{1, 0, 0}).Length(), 0.0f, 1e-5f);

    // A cube of half size 2 at (20, 0, 0) as the container "Box".
    const int32_t nCube = AddCubeMesh(*m_pModel, 2.0f);
    CForceObject* pBox = MakeForce(CForceObject::FORCE_MESH, LumVector3{20, 0, 0});
    pBox->FindProperty("Mesh:Mesh")->SetInt(nCube);
    // The first update names a force after its type; the user's name comes after it.
    pBox->Refresh();
    pBox->SetName("Box");
    pForce->FindProperty("Attenuation:Container forces:Include")->SetString("Nothing Bo");
    Set(pForce, "Attenuation:Type", CForceObject::ATTENUATION_NONE);
    Prepare();
    float fDistance = -1.0f;
    EXPECT_TRUE(pBox->ContainsPoint(LumVector3{20.5f, 0.3f, -0.2f}, fDistance));
    EXPECT_EQ(fDistance, 0.0f);
    EXPECT_FALSE(pBox->ContainsPoint(LumVector3{25, 0, 0}, fDistance));
    EXPECT_NEAR(fDistance, 3.0f, 1e-4f);
    // Far from the force's own position, but inside the container: the full force.
    EXPECT_NEAR(Eval(pForce, 1.0f, LumVector3{20.5f, 0.3f, -0.2f}, LumVector3{1, 0, 0}).Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(Eval(pForce, 1.0f, LumVector3{4, 0, 0}, LumVector3{1, 0, 0}).Length(), 0.0f, 1e-5f);
    // Linear container mode: half the force at the middle of the falloff from the mesh.
    Set(pForce, "Attenuation:Type", CForceObject::ATTENUATION_LINEAR);
    Set(pForce, "Attenuation:Distance", 4.0);
    Set(pForce, "Attenuation:Falloff distance", 2.0);
    Prepare();
    EXPECT_NEAR(Eval(pForce, 1.0f, LumVector3{25, 0, 0}, LumVector3{1, 0, 0}).Length(), 0.5f, 1e-4f);
    // Exclude: nothing inside the box, the attenuated rest outside.
    pForce->FindProperty("Attenuation:Container forces:Include")->SetString("");
    pForce->FindProperty("Attenuation:Container forces:Exclude")->SetString("Box");
    Set(pForce, "Attenuation:Type", CForceObject::ATTENUATION_NONE);
    Prepare();
    EXPECT_NEAR(Eval(pForce, 1.0f, LumVector3{20.3f, 0.4f, -0.1f}, LumVector3{1, 0, 0}).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR(Eval(pForce, 1.0f, LumVector3{0, 0, 0}, LumVector3{1, 0, 0}).Length(), 1.0f, 1e-5f);
}

} // namespace
