// The navigation schemes and the camera object: wheel and drag steps, framing, the distance
// stop, state copies between schemes, the view-state XML and the guards on loaded values.
#include <cmath>

#include "dadedor/3d_camera/3dCamera.h"
#include "dadedor/3d_camera/Navigation.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumMouseState.h"
#include "lumcommon_source/LumNavigationFlags.h"
#include "tests/support/TestFixtures.h"

namespace {

using NavigationMath::Row;

// Fixture for cameras driven by simulated input. Gestures, keys and reverse preferences are global
// state held in App() and the display flags, so tests set them there before calling OnWheel or
// OnDrag.
class NavigationTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        SetGlobalDisplayFlags(false, false, false);
    }
    void TearDown() override { SetGlobalDisplayFlags(false, false, false); }

    // A camera 10 units from the pivot at the origin, looking along +Y, longest extent 10.
    void PlaceCamera(C3dCamera& camera)
    {
        LumBoundingBox box({-5, -5, -5}, {5, 5, 5});
        // Framing is done for the longest extent of 10, on which the distance stop depends; the
        // pose it gives is replaced by SetFromMatrix.
        camera.FrameBox(box, {1, 0, 0}, {0, 0, 1}, 1.0f);
        // A quarter turn about X takes the camera's back axis, row 2, from +Z to -Y, so it looks
        // along +Y; row 3 is the translation, giving (0, -10, 0).
        LumMatrix4 m = NavigationMath::Rot({1, 0, 0}, 90.0f);
        m.At(3, 1) = -10.0f;
        camera.SetFromMatrix(m);
        camera.GetNavigation()->SetPivot({0, 0, 0});
    }
    static float Distance(C3dCamera& camera)
    {
        LumMatrix4 m;
        camera.GetMatrix(m);
        return (m.GetTranslation() - camera.GetNavigation()->GetPivot()).Length();
    }
    LumMouseState m_mouse;
};

void ExpectNear(LumVector3 a, LumVector3 b, float fTolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

} // namespace

TEST_F(NavigationTest, WheelAndZoomDragScaleTheDistanceAndStopAtAThousandthOfTheExtent)
{
    // Expected distances start from 10. A wheel delta of 120 adds or removes 1.2 and a drag of 10
    // pixels 1.0; scheme 1 takes dy - dx = 10 - 4 = 6, hence 10.6. At those rates -30000 and -500
    // would pass through the pivot, so the result is the stop, 0.001 * 10 = 0.01.
    struct SCase
    {
        const char* m_pszName;
        int m_nScheme;
        bool m_bReverseZoom;
        int m_nDelta;       // wheel delta, or 0 for a zoom drag
        float m_fDragDx, m_fDragDy;
        float m_fExpected;  // distance after, from 10
    } const kCases[] = {
        {"wheel 120 scheme 0", 0, false, 120, 0, 0, 11.2f},
        {"wheel 120 reverse zooming", 0, true, 120, 0, 0, 8.8f},
        {"wheel 120 scheme 1 inverts", 1, false, 120, 0, 0, 8.8f},
        {"wheel far in stops at 0.001 L", 0, false, -30000, 0, 0, 0.01f},
        {"zoom drag dy 10", 0, false, 0, 0, 10, 11.0f},
        {"zoom drag scheme 1 uses dy - dx", 1, false, 0, 4, 10, 10.6f},
        {"zoom drag scheme 2 inverted", 2, false, 0, 0, 10, 9.0f},
        {"zoom drag far in stops", 0, false, 0, 0, -500, 0.01f},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        App().m_nControlScheme = c.m_nScheme;
        // A delta of 0 marks a drag row, which needs the zoom gesture switched on.
        App().m_bZoomGesture = c.m_nDelta == 0;
        SetGlobalDisplayFlags(false, false, c.m_bReverseZoom);
        C3dCamera camera;
        PlaceCamera(camera);
        ASSERT_NEAR(Distance(camera), 10.0f, 1e-4f);
        if (c.m_nDelta != 0)
            camera.OnWheel(m_mouse, static_cast<int16_t>(c.m_nDelta));
        else
        {
            bool bHandled = false;
            camera.OnDrag(m_mouse, c.m_fDragDx, c.m_fDragDy, &bHandled);
            EXPECT_TRUE(bHandled);
        }
        EXPECT_NEAR(Distance(camera), c.m_fExpected, 1e-3f);
        App().m_bZoomGesture = false;
    }
}

TEST_F(NavigationTest, StandardRotationOfTenPixelsTurnsMinusFiveDegreesAboutWorldZ)
{
    C3dCamera camera;
    PlaceCamera(camera);
    App().m_bRotateGesture = true;
    bool bHandled = false;
    camera.OnDrag(m_mouse, 10.0f, 0.0f, &bHandled);
    EXPECT_TRUE(bHandled);
    LumMatrix4 m;
    camera.GetMatrix(m);
    // Ten pixels at half a degree each, in radians: a is about -0.0873, so the right axis is
    // expected at (0.9962, -0.0872, 0).
    const float a = -5.0f / 57.295776f;
    // The right axis (1, 0, 0) turned by -5 degrees about Z; the camera orbits the pivot.
    ExpectNear(Row(m, 0), {std::cos(a), std::sin(a), 0.0f});
    EXPECT_NEAR(m.GetTranslation().Length(), 10.0f, 1e-3f);
    // Reverse rotating turns the other way.
    SetGlobalDisplayFlags(false, true, false);
    // Two drags are needed to get past the start: the first goes from -5 degrees back to 0, the
    // second on to +5.
    camera.OnDrag(m_mouse, 10.0f, 0.0f, &bHandled);
    camera.OnDrag(m_mouse, 10.0f, 0.0f, &bHandled);
    camera.GetMatrix(m);
    ExpectNear(Row(m, 0), {std::cos(-a), std::sin(-a), 0.0f});
}

TEST_F(NavigationTest, FramingPlacesTheCameraByScheme)
{
    const LumBoundingBox box({-1, -2, 0}, {3, 2, 1});  // longest side 4, centre (1, 0, 0.5)
    const LumVector3 centre{1.0f, 0.0f, 0.5f};
    {
        SCOPED_TRACE("trackball: along (-1, -1, 0.5) from the pivot at twice the longest side");
        C3dCamera camera;
        camera.FindCameraProperty("Navigation type")->SetInt(1);
        camera.Refresh();
        ASSERT_EQ(camera.GetNavigation()->GetType(), 1);
        // The cross product of the two axes passed here, (1, -1, 0) x (0.25, 0.25, 1), is (-1, -1,
        // 0.5), the direction expected below.
        camera.FrameBox(box, {1, -1, 0}, {0.25f, 0.25f, 1}, 1.0f);
        LumMatrix4 m;
        camera.GetMatrix(m);
        // The vector has length 1.5, so z is about (-0.667, -0.667, 0.333); 8 units along it from
        // the centre is about (-4.333, -5.333, 3.167).
        const LumVector3 z = LumVector3{-1, -1, 0.5f}.Normalized();
        ExpectNear(m.GetTranslation(), centre + z * 8.0f, 1e-3f);
        ExpectNear(Row(m, 2), z, 1e-3f);
        EXPECT_FLOAT_EQ(camera.GetNavigation()->GetLongestExtent(), 4.0f);
        EXPECT_FLOAT_EQ(camera.GetNavigation()->GetTranslationStep(), 0.04f);
    }
    {
        SCOPED_TRACE("standard: level, looking along (1, 1, 0)");
        C3dCamera camera;
        camera.FrameBox(box, {1, -1, 0}, {0.25f, 0.25f, 1}, 1.0f);
        LumMatrix4 m;
        camera.GetMatrix(m);
        // The tilt of the second axis is dropped in this scheme: forward has no z part, and the
        // camera stands at about (-4.657, -5.657, 0.5), level with the centre.
        const LumVector3 forward = LumVector3{1, 1, 0}.Normalized();
        ExpectNear(-Row(m, 2), forward, 1e-3f);
        ExpectNear(m.GetTranslation(), centre - forward * 8.0f, 1e-3f);
    }
    {
        SCOPED_TRACE("an empty box: longest extent 1, the camera at the pivot");
        C3dCamera camera;
        camera.FrameBox(LumBoundingBox(), {1, 0, 0}, {0, 0, 1}, 1.0f);
        LumMatrix4 m;
        camera.GetMatrix(m);
        // The extent falls back to 1 but the twofold distance does not follow: the camera is
        // expected at the origin, not 2 units away.
        EXPECT_FLOAT_EQ(camera.GetNavigation()->GetLongestExtent(), 1.0f);
        ExpectNear(m.GetTranslation(), {0, 0, 0});
    }
    {
        SCOPED_TRACE("scale 2 doubles the box");
        C3dCamera camera;
        camera.FrameBox(box, {1, -1, 0}, {0.25f, 0.25f, 1}, 2.0f);
        EXPECT_FLOAT_EQ(camera.GetNavigation()->GetLongestExtent(), 8.0f);
    }
}

TEST_F(NavigationTest, TravelerWalksLevelUnlessShiftAndIgnoresReversePreferences)
{
    C3dCamera camera;
    camera.FindCameraProperty("Navigation type")->SetInt(2);
    camera.Refresh();
    camera.FrameBox(LumBoundingBox({-5, -5, 0}, {5, 5, 10}), {1, -1, 0}, {0.25f, 0.25f, 1}, 1.0f);
    LumMatrix4 before;
    camera.GetMatrix(before);
    SetGlobalDisplayFlags(true, true, true);
    App().m_abMouseButtons[0] = true;
    bool bHandled = false;
    camera.OnDrag(m_mouse, 0.0f, 100.0f, &bHandled);
    EXPECT_TRUE(bHandled);
    LumMatrix4 after;
    camera.GetMatrix(after);
    const LumVector3 step = after.GetTranslation() - before.GetTranslation();
    EXPECT_NEAR(step.z, 0.0f, 1e-4f);
    // The view direction flattened onto the ground. The test pins the sign of the step along it,
    // not its length.
    LumVector3 walk = -Row(before, 2);
    walk.z = 0.0f;
    EXPECT_GT(step.Dot(walk), 0.0f);  // forward, whatever the reverse preferences say
}

TEST_F(NavigationTest, SchemeChangeKeepsTheStateAndTheViewStateReloadsEqual)
{
    C3dCamera camera;
    camera.FrameBox(LumBoundingBox({-2, -2, 0}, {2, 2, 6}), {1, -1, 0}, {0.25f, 0.25f, 1}, 1.0f);
    // The box centre is (0, 0, 3), so a pivot of (1, 2, 3) shows that loading restores the stored
    // one rather than deriving it from the box.
    camera.GetNavigation()->SetPivot({1, 2, 3});
    LumMasterXMLInterface xml;
    xml.NewDocument("Camera");
    // Written while the camera still has its first navigation type, so the type 1 found after
    // loading has to come from the attributes saved further down.
    camera.SaveXml(xml);
    camera.FindCameraProperty("Navigation type")->SetInt(1);  // saved as trackball below
    camera.Refresh();
    camera.SaveCameraAttributes(xml);
    LumMatrix4 saved;
    camera.GetMatrix(saved);

    C3dCamera loaded;
    xml.GoToTop();
    loaded.LoadXml(xml);
    ASSERT_TRUE(loaded.LoadCameraAttributes(xml));
    EXPECT_EQ(loaded.GetNavigation()->GetType(), 1);
    ExpectNear(loaded.GetNavigation()->GetPivot(), {1, 2, 3});
    EXPECT_FLOAT_EQ(loaded.GetNavigation()->GetLongestExtent(), 6.0f);
    LumMatrix4 m;
    loaded.GetMatrix(m);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], saved[i], 1e-4f) << i;
}

TEST_F(NavigationTest, LoadedCameraMatricesThatAreNotFiniteOrSingularAreRefused)
{
    // Each row spoils one element of an identity matrix. The last stays finite, but a 0 at (2, 2)
    // makes the third row all zeros and the determinant 0.
    struct SCase
    {
        const char* m_pszName;
        const char* m_pszElement;
        const char* m_pszValue;
    } const kCases[] = {
        {"NaN", "transform_0_0", "nan"},
        {"infinite", "transform_3_1", "inf"},
        {"singular", "transform_2_2", "0"},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        // Clears messages of the row before, which could otherwise satisfy the search for the text
        // at the end.
        App().Reset();
        C3dCamera source;
        LumMasterXMLInterface xml;
        xml.NewDocument("Camera");
        source.SaveCameraAttributes(xml);
        xml.GoToTop();
        // Confirms that a saved camera uses the element name on which the hand-written text below
        // relies.
        ASSERT_TRUE(xml.GoToChild("Special_Camera_Attributes"));
        // Replace the element by the hostile one (the first of a name is the one read).
        LumMasterXMLInterface hostile;
        std::string text = "<Camera><Special_Camera_Attributes><" + std::string(c.m_pszElement) + ">" + c.m_pszValue +
                           "</" + c.m_pszElement + ">";
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                text += "<transform_" + std::to_string(i) + "_" + std::to_string(j) + ">" + (i == j ? "1" : "0") +
                        "</transform_" + std::to_string(i) + "_" + std::to_string(j) + ">";
        text += "</Special_Camera_Attributes></Camera>";
        ASSERT_TRUE(hostile.LoadFromString(text));
        C3dCamera camera;
        // Moves the view away from the identity in the text, so a load that refused but still
        // stored something would show up as a difference.
        camera.FrameBox(LumBoundingBox({-1, -1, -1}, {1, 1, 1}), {1, -1, 0}, {0.25f, 0.25f, 1}, 1.0f);
        LumMatrix4 before;
        camera.GetMatrix(before);
        EXPECT_FALSE(camera.LoadCameraAttributes(hostile));
        LumMatrix4 after;
        camera.GetMatrix(after);
        EXPECT_EQ(before, after);
        EXPECT_NE(App().AllText().find("Invalid camera matrix in 'Special_Camera_Attributes'"), std::string::npos);
    }
    App().Reset();
    C3dCamera camera;
    LumMasterXMLInterface empty;
    empty.NewDocument("Camera");
    EXPECT_FALSE(camera.LoadCameraAttributes(empty));
    EXPECT_NE(App().AllText().find("Failed to find child node 'Special_Camera_Attributes'"), std::string::npos);
}

TEST_F(NavigationTest, FieldOfViewZoomStepsByKeysAndStaysBelowAHalfTurn)
{
    // The wheel delta of 120 changes a 45 degree field of view by 4.8. Alt multiplies the step by
    // 4 (45 + 19.2 = 64.2), Control divides it by 4 (45 + 1.2 = 46.2), both together cancel out,
    // and reverse zooming subtracts it (45 - 4.8 = 40.2).
    struct SCase
    {
        bool m_bAlt, m_bControl, m_bReverse;
        float m_fExpected;
    } const kCases[] = {
        {false, false, false, 49.8f}, {true, false, false, 64.2f}, {false, true, false, 46.2f},
        {true, true, false, 49.8f},   {false, false, true, 40.2f},
    };
    for (const SCase& c : kCases)
    {
        App().m_bAltDown = c.m_bAlt;
        App().m_bControlDown = c.m_bControl;
        SetGlobalDisplayFlags(false, false, c.m_bReverse);
        C3dCamera camera;
        camera.FindCameraProperty("Handle zooming by")->SetInt(1);
        camera.OnWheel(m_mouse, 120);
        EXPECT_NEAR(camera.GetFieldOfView(), c.m_fExpected, 1e-3f);
    }
    App().m_bAltDown = App().m_bControlDown = false;
    SetGlobalDisplayFlags(false, false, false);
    C3dCamera camera;
    camera.FindCameraProperty("Handle zooming by")->SetInt(1);
    // An enormous step in both directions: the first must stop below 180 and the second, from
    // there, at no less than 0.001. A NaN would fail both comparisons too.
    camera.FindCameraProperty("Translation scale")->SetFloat(1e30);
    camera.OnWheel(m_mouse, 120);
    EXPECT_LT(camera.GetFieldOfView(), 180.0f);
    camera.OnWheel(m_mouse, -32000);
    EXPECT_GE(camera.GetFieldOfView(), 0.001f);
}
