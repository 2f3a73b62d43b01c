// Transforms: property groups, setters and getters, the cached matrix (scale, then rotation,
// then translation) and the reset buttons.
#include <cmath>

#include "lumcommon_source/LumProperty.h"
#include "tests/lumcommon_source/SceneFixtures.h"

namespace {

using TransformTest = SylvaTest;

void ExpectNear(LumVector3 actual, LumVector3 expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// ---------------------------------------------------------------------------------------------
// Groups

struct SGroupCase
{
    bool m_bTranslation, m_bRotation, m_bScale;
    std::vector<std::string> m_vNames;
};

const std::vector<std::string> kTranslationNames = {"Transform:Translation:X", "Transform:Translation:Y",
                                                    "Transform:Translation:Z", "Transform:Translation:Reset translation"};
const std::vector<std::string> kRotationNames = {"Transform:Rotation:Axis X", "Transform:Rotation:Axis Y",
                                                 "Transform:Rotation:Axis Z", "Transform:Rotation:Angle",
                                                 "Transform:Rotation:Reset rotation"};
const std::vector<std::string> kScaleNames = {"Transform:Scale:X", "Transform:Scale:Y", "Transform:Scale:Z",
                                              "Transform:Scale:Uniform", "Transform:Scale:Reset scaling"};

// The parts are passed by address so that the list holds no copies. They are joined in the order
// given, which is the order the object must create its groups in.
std::vector<std::string> Join(std::initializer_list<const std::vector<std::string>*> parts)
{
    std::vector<std::string> all;
    for (const auto* p : parts)
        all.insert(all.end(), p->begin(), p->end());
    return all;
}

TEST_F(TransformTest, GroupsAreCreatedWholeInTheirOrderAndSaved)
{
    const SGroupCase cases[] = {
        {false, false, false, {}},
        {true, false, false, kTranslationNames},
        {false, true, false, kRotationNames},
        {false, false, true, kScaleNames},
        {true, false, true, Join({&kTranslationNames, &kScaleNames})},
        {true, true, true, Join({&kTranslationNames, &kRotationNames, &kScaleNames})},
    };
    for (const SGroupCase& c : cases)
    {
        TestObject object("Object", c.m_bTranslation, c.m_bRotation, c.m_bScale);
        std::vector<std::string> names;
        for (int i = 0; i < object.GetPropertyCount(); ++i)
        {
            LumProperty* p = object.GetProperty(i);
            names.push_back(p->GetName());
            EXPECT_TRUE(p->IsSavedWithObject()) << p->GetName();
            // The button of each group is the one name holding "Reset". It must be a boolean
            // property and an action; the rest are real numbers and not actions.
            const bool bButton = p->GetName().find("Reset") != std::string::npos;
            EXPECT_EQ(p->GetType(), bButton ? LUM_PROPERTY_BOOLEAN : LUM_PROPERTY_REAL) << p->GetName();
            EXPECT_EQ(object.IsActionProperty(p), bButton) << p->GetName();
        }
        // One comparison of the whole list finds a missing, extra or misplaced property:
        // translation with scale must give 4 + 5 = 9 names.
        EXPECT_EQ(names, c.m_vNames);
        EXPECT_EQ(object.HasTranslationGroup(), c.m_bTranslation);
        EXPECT_EQ(object.HasRotationGroup(), c.m_bRotation);
        EXPECT_EQ(object.HasScaleGroup(), c.m_bScale);
    }
    EXPECT_EQ(App().AllText(), "");
}

struct SInitialCase
{
    const char* m_pszName;
    double m_dValue;
};

TEST_F(TransformTest, PropertiesStartAtTheIdentityTransform)
{
    TestObject object("Object", true, true, true);
    // The axis starts as (0, 0, 1), not zero. With angle 0 any axis gives the identity, so the
    // matrix below can be compared exactly.
    const SInitialCase cases[] = {
        {"Transform:Translation:X", 0}, {"Transform:Translation:Y", 0}, {"Transform:Translation:Z", 0},
        {"Transform:Rotation:Axis X", 0}, {"Transform:Rotation:Axis Y", 0}, {"Transform:Rotation:Axis Z", 1},
        {"Transform:Rotation:Angle", 0}, {"Transform:Scale:X", 1}, {"Transform:Scale:Y", 1},
        {"Transform:Scale:Z", 1}, {"Transform:Scale:Uniform", 1},
    };
    for (const SInitialCase& c : cases)
    {
        LumProperty* p = object.FindProperty(c.m_pszName);
        ASSERT_NE(p, nullptr) << c.m_pszName;
        EXPECT_EQ(p->GetFloat(), c.m_dValue) << c.m_pszName;
    }
    LumMatrix4 m;
    ASSERT_TRUE(object.GetMatrix(m));
    EXPECT_EQ(m, LumMatrix4::Identity());
}

TEST_F(TransformTest, MissingGroupsGiveDefaultsAndIgnoreSetters)
{
    // Only the rotation group: translation and scale read as defaults, their setters do nothing,
    // and the matrix is a pure rotation.
    TestObject object("Object", false, true, false);
    object.SetTranslation({5, 6, 7});
    object.SetScale({2, 3, 4});
    object.SetRotation({0, 0, 1, 90});
    EXPECT_EQ(object.GetTranslation(), (LumVector3{0, 0, 0}));
    EXPECT_EQ(object.GetScale(), (LumVector3{1, 1, 1}));
    EXPECT_EQ(object.GetPropertyCount(), 5);
    LumMatrix4 m;
    ASSERT_TRUE(object.GetMatrix(m));
    LumMatrix4 expected;
    expected.RotateAxisAngle({0, 0, 1}, 90);
    EXPECT_EQ(m, expected);

    // No groups at all: rotation reads axis (1, 0, 0) and angle 0, the matrix is the identity.
    TestObject bare("Bare");
    // This fallback differs from the axis (0, 0, 1) that an object with a rotation group starts
    // with.
    const SLumAxisAngle r = bare.GetRotation();
    EXPECT_EQ(r.GetAxis(), (LumVector3{1, 0, 0}));
    EXPECT_EQ(r.m_fAngle, 0.0f);
    ASSERT_TRUE(bare.GetMatrix(m));
    EXPECT_EQ(m, LumMatrix4::Identity());
}

// ---------------------------------------------------------------------------------------------
// Setters and getters

struct SRotationSetCase
{
    SLumAxisAngle m_in;
    SLumAxisAngle m_stored;
};

TEST_F(TransformTest, RotationAxisIsStoredNormalisedAndNeverZero)
{
    // A zero axis falls back to x. (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). The angle is
    // kept as given: 400 is not wrapped to 40.
    const SRotationSetCase cases[] = {
        {{0, 0, 0, 30}, {1, 0, 0, 30}},
        {{0, 3, 4, -45}, {0, 0.6f, 0.8f, -45}},
        {{0, 0, 2, 400}, {0, 0, 1, 400}},
        {{1, 0, 0, 0}, {1, 0, 0, 0}},
    };
    for (const SRotationSetCase& c : cases)
    {
        TestObject object("Object", false, true, false);
        object.SetRotation(c.m_in);
        // The properties are read directly as well, because GetRotation normalises on reading and
        // would hide an axis stored at the wrong length.
        const SLumAxisAngle properties{static_cast<float>(object.FindProperty("Transform:Rotation:Axis X")->GetFloat()),
                                       static_cast<float>(object.FindProperty("Transform:Rotation:Axis Y")->GetFloat()),
                                       static_cast<float>(object.FindProperty("Transform:Rotation:Axis Z")->GetFloat()),
                                       static_cast<float>(object.FindProperty("Transform:Rotation:Angle")->GetFloat())};
        for (const SLumAxisAngle& a : {properties, object.GetRotation()})
        {
            ExpectNear(a.GetAxis(), c.m_stored.GetAxis(), "axis");
            EXPECT_EQ(a.m_fAngle, c.m_stored.m_fAngle);
        }
    }

    // An axis edited through the properties is normalised when read.
    TestObject object("Object", false, true, false);
    // The axis starts at (0, 0, 1), so Z has to be cleared for the result to lie along Y. It is
    // zero for a moment, but is read only after the second edit: (0, -5, 0) gives (0, -1, 0).
    object.FindProperty("Transform:Rotation:Axis Z")->SetFloat(0.0);
    object.FindProperty("Transform:Rotation:Axis Y")->SetFloat(-5.0);
    ExpectNear(object.GetRotation().GetAxis(), {0, -1, 0}, "edited axis");
}

TEST_F(TransformTest, ScaleIsEachAxisTimesUniform)
{
    TestObject object("Object", false, false, true);
    object.SetScale({2, 2, 2});
    // Set after SetScale, which would write Uniform back to 1. Each axis then reads 2 * 0.5 = 1.
    object.FindProperty("Transform:Scale:Uniform")->SetFloat(0.5);
    EXPECT_EQ(object.GetScale(), (LumVector3{1, 1, 1}));
    LumMatrix4 m;
    ASSERT_TRUE(object.GetMatrix(m));
    EXPECT_EQ(m, LumMatrix4::Identity());

    // SetScale writes Uniform back to 1.
    object.SetScale({3, 4, 5});
    // With Uniform left at 0.5 the scale would read (1.5, 2, 2.5) instead of what was set.
    EXPECT_EQ(object.FindProperty("Transform:Scale:Uniform")->GetFloat(), 1.0);
    EXPECT_EQ(object.GetScale(), (LumVector3{3, 4, 5}));
}

TEST_F(TransformTest, SettersNotifyTheFrameOnce)
{
    TestObject object("Object", true, true, true);
    // Drops calls recorded while the object was being built, so that only those of the three
    // setters are counted.
    object.m_vFrameCalls.clear();
    object.SetTranslation({1, 2, 3});
    object.SetRotation({0, 1, 0, 10});
    object.SetScale({2, 2, 2});
    // One entry per setter, although each writes three or more properties.
    EXPECT_EQ(object.m_vFrameCalls, (std::vector<bool>{false, false, false}));
}

// ---------------------------------------------------------------------------------------------
// The matrix

struct SMatrixCase
{
    const char* m_pszName;
    LumVector3 m_vecTranslation;
    SLumAxisAngle m_rotation;
    LumVector3 m_vecScale;
    LumVector3 m_vecPoint;
    LumVector3 m_vecExpected;
};

// First row: (1, 0, 0) scales to (2, 0, 0), turns to (0, 2, 0) and moves to (1, 4, 3); turning
// before scaling would give (1, 3, 3). Third row: (1, 0, 0) turns to (-1, 0, 0) and moves to (9,
// 0, 0); moving first would give (-11, 0, 0). Fourth row: (0, 1, 0) scales to (0, 3, 0) and turns
// to (0, 0, 3); turning first would leave it at (0, 0, 1).
const SMatrixCase kMatrixCases[] = {
    {"scale, then rotate, then move", {1, 2, 3}, {0, 0, 1, 90}, {2, 1, 1}, {1, 0, 0}, {1, 4, 3}},
    {"translation only", {1, 2, 3}, {0, 0, 1, 0}, {1, 1, 1}, {0, 0, 0}, {1, 2, 3}},
    {"rotation about the origin, not about the translated point", {10, 0, 0}, {0, 0, 1, 180}, {1, 1, 1}, {1, 0, 0}, {9, 0, 0}},
    {"non-uniform scale in the object's own axes", {0, 0, 0}, {1, 0, 0, 90}, {1, 3, 1}, {0, 1, 0}, {0, 0, 3}},
    {"mirror", {0, 0, 0}, {0, 0, 1, 0}, {-1, 1, 1}, {2, 1, 0}, {-2, 1, 0}},
};

TEST_F(TransformTest, MatrixMapsPointsByScaleThenRotationThenTranslation)
{
    for (const SMatrixCase& c : kMatrixCases)
    {
        TestObject object("Object", true, true, true);
        object.SetTranslation(c.m_vecTranslation);
        object.SetRotation(c.m_rotation);
        object.SetScale(c.m_vecScale);
        LumMatrix4 m;
        ASSERT_TRUE(object.GetMatrix(m));
        ExpectNear(m.TransformPoint(c.m_vecPoint), c.m_vecExpected, c.m_pszName);
    }

    TestObject object("Object", true, true, true);
    object.SetTranslation({1, 2, 3});
    LumMatrix4 m;
    ASSERT_TRUE(object.GetMatrix(m));
    // The translation sits in elements 12 to 14, as in OpenGL's column-major layout.
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 3.0f);
}

TEST_F(TransformTest, PropertyEditsRebuildTheMatrixAtTheNextRead)
{
    TestObject object("Object", true, true, true);
    LumMatrix4 m;
    // The first read builds the matrix, so the flags and frame calls checked below come from the
    // edits alone.
    ASSERT_TRUE(object.GetMatrix(m));
    object.m_vFrameCalls.clear();

    // A user edit marks the container stale; the matrix is not rebuilt until it is read.
    object.FindProperty("Transform:Scale:Y")->SetFloat(3.0);
    // Two flags are at work. An edit sets only the stale one; Refresh turns that into a pending
    // rebuild, and GetMatrix does both steps, so a read straight after an edit still returns the
    // new value.
    EXPECT_TRUE(object.IsStale());
    EXPECT_FALSE(object.IsMatrixRebuildPending());
    EXPECT_TRUE(object.m_vFrameCalls.empty());

    ASSERT_TRUE(object.GetMatrix(m));
    EXPECT_EQ(m.At(1, 1), 3.0f);
    EXPECT_FALSE(object.IsStale());
    EXPECT_EQ(object.m_vFrameCalls, (std::vector<bool>{false}));

    // Reading again without a change uses the cached matrix.
    ASSERT_TRUE(object.GetMatrix(m));
    EXPECT_EQ(object.m_vFrameCalls.size(), 1u);

    // A refresh by another reader (the property bar) still leaves the rebuild pending.
    object.FindProperty("Transform:Translation:Z")->SetFloat(-4.0);
    // The rebuild has to be remembered apart from the stale flag; otherwise a refresh made by
    // someone else would hide the edit and the next GetMatrix would return the old Z.
    object.Refresh();
    EXPECT_TRUE(object.IsMatrixRebuildPending());
    ASSERT_TRUE(object.GetMatrix(m));
    EXPECT_EQ(m[14], -4.0f);

    // Setting a property to the value it has changes nothing.
    object.m_vFrameCalls.clear();
    object.FindProperty("Transform:Translation:Z")->SetFloat(-4.0);
    ASSERT_TRUE(object.GetMatrix(m));
    EXPECT_TRUE(object.m_vFrameCalls.empty());
}

TEST_F(TransformTest, ObjectsThatAreNotTransformableHaveNoMatrix)
{
    TestObject object("Node", true, true, true);
    object.m_bTransformable = false;
    object.SetTranslation({1, 2, 3});
    LumMatrix4 m;
    // A marker that no valid result here would have; on failure the caller's matrix must come back
    // untouched.
    m[5] = 42.0f;
    const LumMatrix4 before = m;
    EXPECT_FALSE(object.GetMatrix(m));
    EXPECT_EQ(m, before);
}

// ---------------------------------------------------------------------------------------------
// Reset buttons

struct SResetCase
{
    const char* m_pszButton;
    const char* m_pszUndoText;
    // This and the next two fields hold the full state after the press: defaults for the button's
    // own group, and the values set beforehand for the other two.
    LumVector3 m_vecTranslation;
    SLumAxisAngle m_rotation;
    LumVector3 m_vecScale;
};

TEST_F(TransformTest, ResetButtonsRecordAnUndoStepAndRestoreTheirGroup)
{
    // Resetting the rotation restores the axis (0, 0, 1) that the group starts with, not the x
    // axis used for a zero axis.
    const SResetCase cases[] = {
        {"Transform:Translation:Reset translation", "reset translation", {0, 0, 0}, {1, 0, 0, 30}, {2, 3, 4}},
        {"Transform:Rotation:Reset rotation", "reset rotation", {5, 6, 7}, {0, 0, 1, 0}, {2, 3, 4}},
        {"Transform:Scale:Reset scaling", "reset scaling", {5, 6, 7}, {1, 0, 0, 30}, {1, 1, 1}},
    };
    for (const SResetCase& c : cases)
    {
        // Clears the undo steps of the previous case, since exactly one is expected after the
        // press.
        App().Reset();
        TestObject object("Object", true, true, true);
        object.SetTranslation({5, 6, 7});
        object.SetRotation({1, 0, 0, 30});
        object.SetScale({2, 3, 4});
        LumMatrix4 m;
        // Building the matrix here clears the pending flag, so that finding it set later is the
        // button's doing.
        ASSERT_TRUE(object.GetMatrix(m));

        ASSERT_TRUE(object.FindProperty(c.m_pszButton)->SetBool(true));
        ASSERT_EQ(App().m_vUndoSteps.size(), 1u) << c.m_pszButton;
        EXPECT_EQ(App().m_vUndoSteps[0].m_pObject, &object);
        EXPECT_EQ(App().m_vUndoSteps[0].m_sText, c.m_pszUndoText);
        // Checked before GetMatrix runs, which would clear it. Unlike a plain edit, a press sets
        // this flag without waiting for a refresh.
        EXPECT_TRUE(object.IsMatrixRebuildPending()) << c.m_pszButton;

        EXPECT_EQ(object.GetTranslation(), c.m_vecTranslation) << c.m_pszButton;
        EXPECT_EQ(object.GetRotation().GetAxis(), c.m_rotation.GetAxis()) << c.m_pszButton;
        EXPECT_EQ(object.GetRotation().m_fAngle, c.m_rotation.m_fAngle) << c.m_pszButton;
        EXPECT_EQ(object.GetScale(), c.m_vecScale) << c.m_pszButton;

        // A second object brought to the same state through the setters gives the reference
        // matrix. Both are built from the same values, so they can be compared exactly.
        TestObject expected("Expected", true, true, true);
        expected.SetTranslation(c.m_vecTranslation);
        expected.SetRotation(c.m_rotation);
        expected.SetScale(c.m_vecScale);
        LumMatrix4 e;
        ASSERT_TRUE(expected.GetMatrix(e));
        ASSERT_TRUE(object.GetMatrix(m));
        EXPECT_EQ(m, e) << c.m_pszButton;
    }
}

TEST_F(TransformTest, OtherPropertiesAreNotActions)
{
    TestObject object("Object", true, true, true);
    object.FindProperty("Transform:Translation:X")->SetFloat(2.0);
    EXPECT_TRUE(App().m_vUndoSteps.empty());
    EXPECT_EQ(object.GetTranslation(), (LumVector3{2, 0, 0}));

    TestObject other("Other", true, false, false);
    // The other object's button has the same name, so the test has to be on the property itself
    // and not on its name.
    EXPECT_FALSE(object.IsActionProperty(other.FindProperty("Transform:Translation:Reset translation")));
    // A property that belongs to another object is ignored: no undo step, and X keeps its 2.
    object.OnActionProperty(other.FindProperty("Transform:Translation:Reset translation"));
    EXPECT_TRUE(App().m_vUndoSteps.empty());
    EXPECT_EQ(object.GetTranslation(), (LumVector3{2, 0, 0}));
}

}  // namespace
