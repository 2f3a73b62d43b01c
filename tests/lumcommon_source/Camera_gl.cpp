// The camera base: its defaults, its icon colour and SetFromMatrix on a camera with all
// transform groups.
#include <limits>

#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/gl/Lum3dCamera.h"
#include "tests/support/GlTestWidget.h"
#include "tests/support/TestFixtures.h"

namespace {

class TestCamera : public Lum3dCamera
{
public:
    // Value dereferences the property it looks up without a check, so ask it only for groups
    // created here.
    explicit TestCamera(bool bScale = true) { CreateTransformProperties(true, true, bScale); }
    LumTypeId GetTypeId() const override { return {{3, 3, 3, 3}}; }
    std::string GetTypeName() const override { return "Test Camera"; }
    void SetupView(SViewParameters&) override {}
    bool IsTransformable() const override { return m_bTransformable; }
    // Counts the call, then hands it on, so the base class still does its own update.
    void UpdateFrame(bool bFromParent) override
    {
        ++m_nFrameCalls;
        Lum3dCamera::UpdateFrame(bFromParent);
    }

    float Value(ETransformProperty e) const { return float(GetTransformProperty(e)->GetFloat()); }

    bool m_bTransformable = true;
    int m_nFrameCalls = 0;
};

class CameraTest : public SylvaTest {};

TEST_F(CameraTest, BaseCameraAnswersItsDefaults)
{
    TestCamera camera;
    EXPECT_EQ(camera.GetProjectionType(), 0);
    camera.SetProjectionType(1);
    EXPECT_EQ(camera.GetProjectionType(), 1);
    EXPECT_EQ(camera.GetGridHalfSize(), 10.0f);
    EXPECT_EQ(camera.GetFrozenState(), 0);
    EXPECT_EQ(camera.GetFocalTarget(), nullptr);
    EXPECT_EQ(camera.PivotOnParent(), nullptr);
    EXPECT_EQ(camera.GetNavigationTypeProperty(), nullptr);
    std::vector<LumProperty*> vProperties;
    camera.GetNavigationProperties(vProperties);
    EXPECT_TRUE(vProperties.empty());
}

TEST_F(CameraTest, IconColourFollowsTheSelection)
{
    // The GL context must exist before the colour is applied and stay alive until the last
    // glGetFloatv.
    GlTestWidget gl;
    ASSERT_TRUE(gl.IsReady());
    TestCamera camera;
    // GL_CURRENT_COLOR returns four values, so the array needs room for alpha although only three
    // are compared.
    float c[4];
    camera.ApplyIconColor();
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_NEAR(c[0], 0.9f, 1e-6f);
    EXPECT_NEAR(c[1], 0.8f, 1e-6f);
    EXPECT_NEAR(c[2], 1.0f, 1e-6f);
    camera.SetSelected(true);
    // The colour is applied again after selecting, because the check reads the GL state and not
    // the camera.
    camera.ApplyIconColor();
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[1], 1.0f);
    EXPECT_EQ(c[2], 0.0f);
}

TEST_F(CameraTest, SetFromMatrixWritesTheTransformProperties)
{
    LumMatrix4 turned;
    turned.RotateAxisAngle(LumVector3{1, 2, 2}.Normalized(), 30.0f);
    LumMatrix4 placed = turned;
    for (int i = 0; i < 12; ++i)
        placed.m_af[i] *= 2.0f;
    // Set after the loop, which scales elements 0 to 11, so the translation stays unscaled.
    placed.m_af[12] = 1, placed.m_af[13] = -2, placed.m_af[14] = 3;

    // The expected scale for this matrix is positive, so the mirror is not kept as a negative
    // scale.
    LumMatrix4 mirrored;
    mirrored.m_af[0] = -1;
    LumMatrix4 zero;
    for (float& f : zero.m_af)
        f = 0;

    const struct
    {
        const char* m_pszName;
        LumMatrix4 m_matrix;
        LumVector3 m_vecScale;
        float m_fUniform;
    } kCases[] = {
        {"turned, scaled 2 and moved", placed, {1, 1, 1}, 2.0f},
        {"mirrored", mirrored, {1, 1, 1}, 1.0f},
        {"zero: the scale is left alone", zero, {3, 3, 3}, 1.0f},
    };
    for (const auto& c : kCases)
    {
        TestCamera camera;
        // Starting from 3 tells the outcomes apart: the first two cases must overwrite it with 1,
        // the zero matrix must leave it.
        camera.SetScale({3, 3, 3});
        // Reset so that calls made during construction or by SetScale do not count.
        camera.m_nFrameCalls = 0;
        ASSERT_TRUE(camera.SetFromMatrix(c.m_matrix)) << c.m_pszName;
        EXPECT_NEAR(camera.Value(LumTransform::SCALE_X), c.m_vecScale.x, 1e-5f) << c.m_pszName;
        EXPECT_NEAR(camera.Value(LumTransform::SCALE_Z), c.m_vecScale.z, 1e-5f) << c.m_pszName;
        EXPECT_NEAR(camera.Value(LumTransform::SCALE_UNIFORM), c.m_fUniform, 1e-5f) << c.m_pszName;
        EXPECT_EQ(camera.GetTranslation(), c.m_matrix.GetTranslation()) << c.m_pszName;
        EXPECT_GE(camera.m_nFrameCalls, 1) << c.m_pszName;
    }

    // The properties rebuild the matrix that was given.
    TestCamera camera;
    // Uses the matrix without a mirror: positive scales and a rotation cannot give back a negative
    // determinant.
    ASSERT_TRUE(camera.SetFromMatrix(placed));
    LumMatrix4 rebuilt;
    ASSERT_TRUE(camera.GetMatrix(rebuilt));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(rebuilt.m_af[i], placed.m_af[i], 1e-5f) << i;
}

TEST_F(CameraTest, MatricesThatAreNotFiniteLeaveTheCameraAsItWas)
{
    TestCamera camera;
    camera.SetTranslation({1, 2, 3});
    camera.SetScale({2, 2, 2});
    LumMatrix4 before;
    ASSERT_TRUE(camera.GetMatrix(before));
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        LumMatrix4 m;
        m.m_af[13] = bad;
        camera.m_nFrameCalls = 0;
        EXPECT_FALSE(camera.SetFromMatrix(m)) << bad;
        // A refused matrix must not even trigger an update, so the refusal has to come before the
        // frame is refreshed.
        EXPECT_EQ(camera.m_nFrameCalls, 0) << bad;
        LumMatrix4 after;
        ASSERT_TRUE(camera.GetMatrix(after));
        // Compared exactly, since a refusal should write nothing and therefore leaves no rounding
        // to allow for.
        EXPECT_EQ(after, before) << bad;
        EXPECT_EQ(camera.GetTranslation(), (LumVector3{1, 2, 3})) << bad;
    }

    TestCamera fixed;
    fixed.m_bTransformable = false;
    LumMatrix4 moved;
    moved.m_af[12] = 5;
    // Being fixed is not a failure: the call answers true and the translation stays at zero,
    // unlike the refusal of a matrix that is not finite.
    EXPECT_TRUE(fixed.SetFromMatrix(moved));
    EXPECT_EQ(fixed.GetTranslation(), (LumVector3{0, 0, 0})) << "a camera that is not transformable stays";
}

} // namespace
