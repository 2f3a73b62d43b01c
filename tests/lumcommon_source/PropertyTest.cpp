/*
 * Checks LumProperty by itself: what the setters store and report, how the getters clamp, and how
 * type changes, ranges, options, names and copies behave. Many tests are case tables that compare
 * the stored value as a raw 32-bit word, so integers, reals and colours fit in one column. Tests
 * that look at change marks place the property in a TestContainer and call Settle first; many of
 * the others use a loose property with a null container. Reading a value brings a stale container
 * up to date, so the marks have to be checked before the value.
 */
#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>

#include "lumcommon_source/LumProperty.h"
#include "tests/lumcommon_source/PropertyFixtures.h"

namespace {

using PropertyTest = SylvaTest;

// Returns the stored word whatever the property's type is. It counts as a read and so refreshes a
// stale container, which clears the marks.
uint32_t Bits(LumProperty& property) { return property.GetRawValue().m_uiBits; }
// Gives the word that a real property stores for f, by writing one member of the value and reading
// the same memory through another.
uint32_t FloatBits(float f)
{
    LumPropertyValue value;
    value.m_fReal = f;
    return value.m_uiBits;
}

// One setter call and what it must leave: the stored bits and whether the container heard of it.
struct SSetStep
{
    const char* pszWhat;
    std::function<void(LumProperty&)> fnSet;
    // For a string property this stays 0, because the text is not kept in the value word.
    uint32_t uiStoredBits;
    // Applies to the container's stale mark and the property's changed mark alike, and decides
    // whether the next read runs an update.
    bool bNotified;
};

// One property type with its steps. The steps run in order on the same property, so each starts
// from the value that the one before it left behind, and reordering them changes what is expected.
struct SSetterCase
{
    const char* pszName;
    int32_t nType;
    // Sets the limits. Null keeps the limits that a new property starts with.
    std::function<void(LumProperty&)> fnSetup;
    std::vector<SSetStep> vSteps;
};

// The numeric setters compare the argument as it was given with the stored value and clamp
// afterwards. An argument outside the limits therefore differs each time and is reported each
// time, even if the stored result stays the same. Strings are reported even when the text is
// equal.
TEST_F(PropertyTest, SettersClampAndNotifyOnlyWhenTheArgumentDiffers)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const double kInf = std::numeric_limits<double>::infinity();
    // Properties without limits of their own are still bounded. Integers stay within -2147483647
    // to 2147483647, so INT_MIN is stored one higher. Reals stay within -FLT_MAX to FLT_MAX, so
    // 1e300 and minus infinity end on those bounds. In the 0..5 case the stored value runs 0, 5,
    // 5, 5, 0 and then 99, as the raw setter does not clamp.
    const std::vector<SSetterCase> cases = {
        {"integer 0..5",
         LUM_PROPERTY_INTEGER,
         [](LumProperty& p) { p.SetClamp(0, 5); },
         {
             // 7 differs from the stored 5 each time, so it is clamped and reported again.
             {"7", [](LumProperty& p) { p.SetInt(7); }, 5, true},
             {"7 again", [](LumProperty& p) { p.SetInt(7); }, 5, true},
             {"5", [](LumProperty& p) { p.SetInt(5); }, 5, false},
             {"-3", [](LumProperty& p) { p.SetInt(-3); }, 0, true},
             {"raw 99 is not clamped", [](LumProperty& p) { p.SetRawInt(99); }, 99, true},
         }},
        {"unbounded integer",
         LUM_PROPERTY_INTEGER,
         nullptr,
         {
             {"INT_MIN", [](LumProperty& p) { p.SetInt(INT_MIN); }, static_cast<uint32_t>(-2147483647), true},
             {"INT_MAX", [](LumProperty& p) { p.SetInt(INT_MAX); }, 2147483647u, true},
         }},
        {"real 0..1",
         LUM_PROPERTY_REAL,
         [](LumProperty& p) { p.SetClampFloat(0.0f, 1.0f); },
         {
             {"2.0", [](LumProperty& p) { p.SetFloat(2.0); }, FloatBits(1.0f), true},
             {"2.0 again", [](LumProperty& p) { p.SetFloat(2.0); }, FloatBits(1.0f), true},
             {"1.0", [](LumProperty& p) { p.SetFloat(1.0); }, FloatBits(1.0f), false},
             {"-1", [](LumProperty& p) { p.SetFloat(-1.0); }, FloatBits(0.0f), true},
             {"NaN becomes the upper limit", [&](LumProperty& p) { p.SetFloat(kNaN); }, FloatBits(1.0f), true},
             {"0.25", [](LumProperty& p) { p.SetFloat(0.25); }, FloatBits(0.25f), true},
         }},
        {"unbounded real",
         LUM_PROPERTY_REAL,
         nullptr,
         {
             {"1e300", [](LumProperty& p) { p.SetFloat(1e300); }, FloatBits(FLT_MAX), true},
             {"-inf", [&](LumProperty& p) { p.SetFloat(-kInf); }, FloatBits(-FLT_MAX), true},
         }},
        {"boolean",
         LUM_PROPERTY_BOOLEAN,
         nullptr,
         {
             {"true", [](LumProperty& p) { p.SetBool(true); }, 1, true},
             {"true again", [](LumProperty& p) { p.SetBool(true); }, 1, false},
             {"false", [](LumProperty& p) { p.SetBool(false); }, 0, true},
         }},
        {"color",
         LUM_PROPERTY_COLOR,
         nullptr,
         {
             {"white is the initial value", [](LumProperty& p) { p.SetColor(1, 1, 1, 1); }, 0xFFFFFFFFu, false},
             {"red", [](LumProperty& p) { p.SetColor(1, 0, 0, 1); }, 0xFF0000FFu, true},
             {"red again", [](LumProperty& p) { p.SetColor(1, 0, 0, 1); }, 0xFF0000FFu, false},
         }},
        {"string",
         LUM_PROPERTY_STRING,
         nullptr,
         {
             {"text", [](LumProperty& p) { p.SetString("bark.png"); }, 0, true},
             {"same text still reports", [](LumProperty& p) { p.SetString("bark.png"); }, 0, true},
         }},
    };

    for (const SSetterCase& c : cases)
    {
        TestContainer box;
        LumProperty* pProperty = box.CreateProperty("Group:Value", c.nType, true);
        // Fatal, because the setup and the steps dereference the pointer.
        ASSERT_NE(pProperty, nullptr);
        if (c.fnSetup)
            c.fnSetup(*pProperty);
        // Creation and setup may leave marks of their own. They are cleared here so that the first
        // step is judged alone.
        box.Settle();
        for (const SSetStep& step : c.vSteps)
        {
            SCOPED_TRACE(std::string(c.pszName) + " / " + step.pszWhat);
            step.fnSet(*pProperty);
            EXPECT_EQ(box.IsStale(), step.bNotified);
            EXPECT_EQ(pProperty->IsChanged(), step.bNotified);
            EXPECT_EQ(Bits(*pProperty), step.uiStoredBits);  // this read brings the box up to date
            // A step that reported nothing leaves the box current, so the read above must not have
            // caused an update.
            EXPECT_EQ(box.m_nUpdates, step.bNotified ? 1 : 0);
            EXPECT_FALSE(pProperty->IsChanged());
            // Reset by hand, so that each step counts only its own update.
            box.m_nUpdates = 0;
        }
    }
}

TEST_F(PropertyTest, GettersClampWithoutChangingTheStoredValue)
{
    struct SCase
    {
        const char* pszName;
        int32_t nType;
        float fLower, fUpper;  // limits, set through the Real variant and kept by ChangeType
        int32_t nRaw;
        int32_t nExpectedInt;
    };
    // Limits are cut to integers towards zero: -2.7 and 3.9 become -2 and 3, so -100 reads as -2
    // and 100 as 3. Limits of -1e30 and 1e30 lie outside the integer range and become -2147483647
    // and 2147483647.
    const SCase cases[] = {
        {"above 0..5", LUM_PROPERTY_INTEGER, 0.0f, 5.0f, 99, 5},
        {"below 0..5", LUM_PROPERTY_INTEGER, 0.0f, 5.0f, -4, 0},
        {"fractional limits truncate toward zero", LUM_PROPERTY_INTEGER, -2.7f, 3.9f, -100, -2},
        {"fractional upper limit", LUM_PROPERTY_INTEGER, -2.7f, 3.9f, 100, 3},
        {"limits beyond the integer range saturate", LUM_PROPERTY_INTEGER, -1e30f, 1e30f, INT_MIN, -2147483647},
        {"no limits", LUM_PROPERTY_INTEGER, -FLT_MAX, FLT_MAX, INT_MIN, -2147483647},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // Starts as Real because SetClampFloat is the call that takes fractional limits, and on an
        // integer property it would log a warning.
        LumProperty property("Value", nullptr, LUM_PROPERTY_REAL, false);
        property.SetClampFloat(c.fLower, c.fUpper);
        property.ChangeType(c.nType);
        // Written after ChangeType, which would convert the value, and through the raw setter,
        // which lets a number outside the limits be stored.
        property.SetRawInt(c.nRaw);
        EXPECT_EQ(property.GetInt(), c.nExpectedInt);
        // A limit affects only the answer, so the stored number stays as it was. Option lists
        // differ: there a read also corrects the stored value.
        EXPECT_EQ(property.GetRawValue().m_nInt, c.nRaw);
    }

    LumProperty real("Value", nullptr, LUM_PROPERTY_REAL, false);
    real.SetClampFloat(0.0f, 1.0f);
    // SetFloat would clamp 3.5 to 1.0 before storing it, so its bits are put in directly.
    real.SetRawInt(static_cast<int32_t>(FloatBits(3.5f)));
    EXPECT_EQ(real.GetFloat(), 1.0);
    EXPECT_EQ(real.GetRawValue().m_fReal, 3.5f);
}

TEST_F(PropertyTest, ColorsPackRedLowAlphaHigh)
{
    struct SCase
    {
        float r, g, b, a;
        uint32_t uiWord;
    };
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Red takes the lowest byte, then green, blue and alpha. A component of 0.5 is 127.5 on the
    // byte scale and is cut to 0x7F, not rounded up, so blue 1 with alpha 0.5 packs as 0x7FFF0000.
    // NaN becomes 0 here, whereas SetFloat with limits turns NaN into the upper limit.
    const SCase cases[] = {
        {1, 0, 0, 1, 0xFF0000FFu},
        {0.5f, 0.5f, 0.5f, 1, 0xFF7F7F7Fu},
        {0, 0, 1, 0.5f, 0x7FFF0000u},
        {0, 1, 0, 0, 0x0000FF00u},
        // Components outside 0..1 (and NaN) are clamped instead of spilling into the next byte.
        {2.0f, -1.0f, kNaN, 1.0f, 0xFF0000FFu},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b << " " << c.a);
        LumProperty color("Color", nullptr, LUM_PROPERTY_COLOR, false);
        color.SetColor(c.r, c.g, c.b, c.a);
        EXPECT_EQ(Bits(color), c.uiWord);
    }
}

TEST_F(PropertyTest, OptionListsRevalidateOnRead)
{
    struct SCase
    {
        const char* pszName;
        std::vector<int32_t> vValues;  // empty: dense
        int32_t nStored;
        int32_t nRead;
    };
    // In a dense list the value is the position, so three names allow 0 to 2 and other values move
    // to the nearer end: 7 reads as 2 and -4 as 0. A sparse list allows only the listed values,
    // and both 15 and -1 read as 10.
    const SCase cases[] = {
        {"dense above", {}, 7, 2},
        {"dense below", {}, -4, 0},
        {"dense inside", {}, 1, 1},
        {"sparse unlisted", {10, 20, 40}, 15, 10},
        {"sparse listed", {10, 20, 40}, 40, 40},
        {"sparse negative", {10, 20, 40}, -1, 10},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        TestContainer box;
        LumProperty* pMode = box.CreateProperty("Generation:Mode", LUM_PROPERTY_INTEGER, true);
        // Fatal, since the reads below mean nothing if the list was refused.
        ASSERT_TRUE(pMode->SetOptions({"Low", "Medium", "High"}, c.vValues));
        // The raw setter lets a value outside the list in. Settle then clears the marks of this
        // edit, so a mark found after GetInt would come from the correction.
        pMode->SetRawInt(c.nStored);
        box.Settle();
        EXPECT_EQ(pMode->GetInt(), c.nRead);
        // The corrected value is kept, silently.
        EXPECT_EQ(pMode->GetRawValue().m_nInt, c.nRead);
        // If the correction were reported, merely reading a value would make the box stale again.
        EXPECT_FALSE(box.IsStale());
        EXPECT_FALSE(pMode->IsChanged());
    }

    LumProperty real("Real", nullptr, LUM_PROPERTY_REAL, false);
    // A real property refuses options and is left without any.
    EXPECT_FALSE(real.SetOptions({"A"}, {}));
    EXPECT_FALSE(real.HasOptions());

    LumProperty integer("Integer", nullptr, LUM_PROPERTY_INTEGER, false);
    std::vector<std::string> names;
    std::vector<int32_t> values;
    // The call succeeds, yet no list is in force afterwards, so the 9 stored below is read back
    // uncorrected.
    EXPECT_TRUE(integer.SetOptions({}, {4}));
    EXPECT_FALSE(integer.HasOptions());  // values without names are no option list
    EXPECT_FALSE(integer.GetOptions(names, values));
    integer.SetRawInt(9);
    EXPECT_EQ(integer.GetInt(), 9);
    EXPECT_TRUE(integer.SetOptions({"A", "B"}, {5, 6}));
    EXPECT_TRUE(integer.GetOptions(names, values));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(values, (std::vector<int32_t>{5, 6}));
}

TEST_F(PropertyTest, TypeChangesConvertNumbersOnly)
{
    struct SCase
    {
        const char* pszName;
        int32_t nFrom, nTo;
        // Raw words before and after, so reals are given as their bits. After a refused change the
        // word and the type must both be as they were.
        uint32_t uiBefore, uiAfter;
        int32_t nTypeAfter;
        // The one message expected in the log, or null if nothing may be logged.
        const char* pszError;
    };
    // Reals are cut towards zero, so 2.7 gives 2 and -2.7 gives -2, while 1e20 is beyond the
    // integer range and ends at 2147483647. The numbers in the error texts are the type numbers
    // from and to.
    const SCase cases[] = {
        {"real to integer truncates", LUM_PROPERTY_REAL, LUM_PROPERTY_INTEGER, FloatBits(2.7f), 2, LUM_PROPERTY_INTEGER,
         nullptr},
        {"negative real", LUM_PROPERTY_REAL, LUM_PROPERTY_INTEGER, FloatBits(-2.7f), static_cast<uint32_t>(-2),
         LUM_PROPERTY_INTEGER, nullptr},
        {"huge real saturates", LUM_PROPERTY_REAL, LUM_PROPERTY_INTEGER, FloatBits(1e20f), 2147483647u,
         LUM_PROPERTY_INTEGER, nullptr},
        {"NaN becomes 0", LUM_PROPERTY_REAL, LUM_PROPERTY_INTEGER, 0x7FC00000u, 0, LUM_PROPERTY_INTEGER, nullptr},
        {"integer to real", LUM_PROPERTY_INTEGER, LUM_PROPERTY_REAL, 5, FloatBits(5.0f), LUM_PROPERTY_REAL, nullptr},
        {"same type", LUM_PROPERTY_REAL, LUM_PROPERTY_REAL, FloatBits(2.7f), FloatBits(2.7f), LUM_PROPERTY_REAL,
         nullptr},
        {"string to integer", LUM_PROPERTY_STRING, LUM_PROPERTY_INTEGER, 0, 0, LUM_PROPERTY_STRING,
         "<error> INTERNAL: Unsupported type change (6 to 3)\n"},
        {"boolean to real", LUM_PROPERTY_BOOLEAN, LUM_PROPERTY_REAL, 1, 1, LUM_PROPERTY_BOOLEAN,
         "<error> INTERNAL: Unsupported type change (2 to 4)\n"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // The log is compared as a whole, so a message left from an earlier case would fail this
        // one.
        App().Reset();
        LumProperty property("Value", nullptr, c.nFrom, false);
        // Puts the word in without conversion whatever the type is, so the table can supply real
        // bits and NaN as well.
        property.SetRawInt(static_cast<int32_t>(c.uiBefore));
        property.ChangeType(c.nTo);
        EXPECT_EQ(property.GetType(), c.nTypeAfter);
        EXPECT_EQ(Bits(property), c.uiAfter);
        if (c.pszError)
            EXPECT_EQ(App().Messages(), std::vector<std::string>{c.pszError});
        else
            EXPECT_TRUE(App().Messages().empty());
    }
}

TEST_F(PropertyTest, RangesOfTheOtherTypeWarnButAreStored)
{
    TestContainer box("Camera");
    LumProperty* pFov = box.CreateProperty("View:Field of view", LUM_PROPERTY_REAL, true);
    LumProperty* pCount = box.CreateProperty("View:Count", LUM_PROPERTY_INTEGER, true);

    float fLower = 0, fUpper = 0;
    // The result tells which limits are set: 0 for none, 2 for an upper limit only, 3 for both.
    // The values -FLT_MAX and FLT_MAX count as no limit, and both outputs are filled in either
    // way.
    EXPECT_EQ(pFov->GetClamp(fLower, fUpper), 0);
    EXPECT_EQ(fLower, -FLT_MAX);
    EXPECT_EQ(fUpper, FLT_MAX);

    // The warning names the container, the property and its type, but the limits are kept and read
    // back as 10 and 120.
    pFov->SetClamp(10, 120);
    EXPECT_EQ(App().AllText(), "<warning> Integer version of LumProperty::SetClamp called on property "
                               "[Camera.View:Field of view] of type [Real]\n");
    EXPECT_EQ(pFov->GetClamp(fLower, fUpper), 3);
    EXPECT_EQ(fLower, 10.0f);
    EXPECT_EQ(fUpper, 120.0f);

    App().Reset();
    // -FLT_MAX leaves the lower side open, so only the limit of 8.5 counts and GetClamp answers 2.
    pCount->SetClampFloat(-FLT_MAX, 8.5f);
    EXPECT_EQ(App().AllText(), "<warning> Double/float version of LumProperty::SetClamp called on property "
                               "[Camera.View:Count] of type [Integer]\n");
    EXPECT_EQ(pCount->GetClamp(fLower, fUpper), 2);

    LumProperty flag("Flag", nullptr, LUM_PROPERTY_BOOLEAN, false);
    // A boolean has both limits from the start, 0 and 1, without a call to set them.
    EXPECT_EQ(flag.GetClamp(fLower, fUpper), 3);
    EXPECT_EQ(fLower, 0.0f);
    EXPECT_EQ(fUpper, 1.0f);
}

TEST_F(PropertyTest, NewPropertiesStartByType)
{
    struct SCase
    {
        int32_t nType;
        uint32_t uiBits;
        const char* pszTypeName;
    };
    // A colour starts with all bits set, which is opaque white, and the other types start at zero.
    // Types without a text of their own are called "Unknown".
    const SCase cases[] = {
        {LUM_PROPERTY_BOOLEAN, 0, "Boolean"},
        {LUM_PROPERTY_INTEGER, 0, "Integer"},
        {LUM_PROPERTY_REAL, 0, "Real"},
        {LUM_PROPERTY_COLOR, 0xFFFFFFFFu, "Color"},
        {LUM_PROPERTY_FOLDER, 0, "Folder"},
        {LUM_PROPERTY_INTERP_COLOR, 0, "Interpolated Color"},
        {LUM_PROPERTY_CONTAINER_OBJECT, 0, "Container Object"},
        {LUM_PROPERTY_UNINITIALIZED, 0, "Uninitialized"},
        {LUM_PROPERTY_CURVE, 0, "Unknown"},
        {5, 0, "Unknown"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszTypeName);
        // Two objects that differ in the last constructor argument, which decides whether
        // IsSavedWithObject is true.
        LumProperty saved("A", nullptr, c.nType, true);
        LumProperty unsaved("B", nullptr, c.nType, false);
        EXPECT_EQ(Bits(saved), c.uiBits);
        EXPECT_EQ(LumProperty::TypeName(c.nType), c.pszTypeName);
        EXPECT_TRUE(saved.IsEnabled());
        EXPECT_TRUE(saved.IsReportingChanges());
        // New properties start out as changed, so a test that looks for the mark after an edit has
        // to settle its container first.
        EXPECT_TRUE(saved.IsChanged());
        EXPECT_TRUE(saved.IsSavedWithObject());
        EXPECT_FALSE(unsaved.IsSavedWithObject());
        EXPECT_FALSE(saved.IsInterpColorMain());
        EXPECT_FALSE(saved.IsMulti());
        EXPECT_FALSE(saved.IsCurve());
        EXPECT_EQ(saved.GetString(), "");
    }
}

TEST_F(PropertyTest, NamesAreUniqueWithinTheContainer)
{
    TestContainer box("Leaf Mesh");
    LumProperty* pA = box.CreateProperty("Leaves:Size", LUM_PROPERTY_REAL, true);
    LumProperty* pB = box.CreateProperty("Leaves:Count", LUM_PROPERTY_INTEGER, true);

    EXPECT_EQ(pA->GetFullName(), "Leaf Mesh.Leaves:Size");
    // A refused rename returns false and leaves the old name in place.
    EXPECT_FALSE(pB->SetName("Leaves:Size"));
    EXPECT_EQ(pB->GetName(), "Leaves:Count");
    EXPECT_TRUE(pB->SetName("Leaves:Count"));  // its own name is free for it
    EXPECT_TRUE(pB->SetName("Leaves:Number"));
    EXPECT_EQ(box.FindProperty("Leaves:Number"), pB);

    LumProperty loose("Loose", nullptr, LUM_PROPERTY_REAL, false);
    // Without a container a fixed text takes the place of the container's name.
    EXPECT_EQ(loose.GetFullName(), "(no container).Loose");
    EXPECT_TRUE(loose.SetName("Leaves:Size"));  // no container, no test

    // While no display path is set, the property's name stands in for it, and setting an empty
    // path returns to that state.
    EXPECT_EQ(pA->GetDefaultString(), "Leaves:Size");
    pA->SetDefaultString("");
    EXPECT_EQ(pA->GetDefaultString(), "Leaves:Size");
    pA->SetDefaultString("Leaves:Shape");
    EXPECT_EQ(pA->GetDefaultString(), "Leaves:Shape");
}

// A shared name points at the given text; copies share it, a rename copies, and an object
// assigned from a named one owns its copy while the other keeps its own.
TEST_F(PropertyTest, SharedNamesPointAtTheirTextUntilRenamed)
{
    // Static because shared names point at this text without copying it, so it must outlive each
    // object that refers to it. The data() comparisons check for this very address.
    static const char s_szPath[] = "Leaves:Shared size";
    TestContainer box("Leaf Mesh");
    LumProperty* pShared = box.CreateProperty(LumSharedName{s_szPath}, LUM_PROPERTY_REAL, true);
    ASSERT_NE(pShared, nullptr);
    EXPECT_EQ(pShared->GetStoredName().data(), s_szPath);
    EXPECT_EQ(box.FindProperty("Leaves:Shared size"), pShared);
    EXPECT_EQ(pShared->GetFullName(), "Leaf Mesh.Leaves:Shared size");

    // Copies only the LumBase part of the property, which includes the pointer to the shared text.
    LumBase copy(*pShared);
    EXPECT_EQ(copy.GetStoredName().data(), s_szPath);
    EXPECT_TRUE(pShared->SetName("Leaves:Renamed"));
    EXPECT_EQ(pShared->GetName(), "Leaves:Renamed");
    // The rename moves the property to text of its own. The static text is untouched, so the copy
    // still reads the old name.
    EXPECT_NE(pShared->GetStoredName().data(), s_szPath);
    EXPECT_EQ(copy.GetName(), "Leaves:Shared size");

    LumBase owner;
    owner.SetName("Leaves:Own");
    // The source owns its text here, so assignment must duplicate it. A shared pointer would leave
    // the copy with a name that changes or vanishes along with the owner's.
    copy = owner;
    EXPECT_EQ(copy.GetName(), "Leaves:Own");
    EXPECT_NE(copy.GetStoredName().data(), owner.GetStoredName().data());
    // The owner gives up its own text and points at the static one, which must not reach the copy
    // assigned earlier.
    owner.ShareName(LumSharedName{s_szPath});
    EXPECT_EQ(copy.GetName(), "Leaves:Own");
    EXPECT_EQ(owner.GetStoredName().data(), s_szPath);

    // Empty text leaves no name, as SetName("") does.
    for (const char* pszEmpty : {static_cast<const char*>(nullptr), ""})
    {
        // Null and "" are both accepted and leave the property unnamed, so GetName answers its
        // placeholder.
        LumProperty unnamed(LumSharedName{pszEmpty}, nullptr, LUM_PROPERTY_INTEGER, false);
        EXPECT_FALSE(unnamed.HasName());
        EXPECT_EQ(unnamed.GetName(), "undefined");
        EXPECT_FALSE(unnamed.IsSavedWithObject());
    }
    // An interpolated colour takes a copy of the name.
    LumProperty* pColor = box.CreateProperty(LumSharedName{"Leaves:Tint"}, LUM_PROPERTY_INTERP_COLOR, true);
    ASSERT_NE(pColor, nullptr);
    EXPECT_EQ(pColor->GetName(), "Leaves:Tint");
    EXPECT_TRUE(pColor->IsInterpColorMain());
}

TEST_F(PropertyTest, CopyFromTakesValueStateAndOptionsButNotNameTextOrRange)
{
    TestContainer box;
    LumProperty* pSource = box.CreateProperty("Source", LUM_PROPERTY_INTEGER, false);
    pSource->SetClamp(0, 3);
    pSource->SetOptions({"A", "B", "C"}, {});
    pSource->SetDefaultString("Shown:Source");
    // 2 lies within the range and is a valid position in the three options, so a read does not
    // correct it.
    pSource->SetRawInt(2);
    pSource->SetEnabled(false);
    box.Settle();  // source no longer changed

    // Differs from the source in type, text, saved mark and enabled state, so what is copied can
    // be told from what is kept.
    LumProperty target("Target", nullptr, LUM_PROPERTY_STRING, true);
    target.SetString("kept");
    target.CopyFrom(*pSource);
    EXPECT_EQ(target.GetType(), LUM_PROPERTY_INTEGER);
    // The container pointer is copied as well. The box is declared before the target and so
    // outlives it.
    EXPECT_EQ(target.GetContainer(), &box);
    EXPECT_EQ(target.GetName(), "Target");
    EXPECT_EQ(target.GetString(), "kept");
    EXPECT_EQ(target.GetRawValue().m_nInt, 2);
    EXPECT_FALSE(target.IsEnabled());
    // The target was changed, as new properties are, and the settled source was not, so the
    // cleared mark must have come from the source.
    EXPECT_FALSE(target.IsChanged());
    EXPECT_TRUE(target.IsSavedWithObject());  // bits other than enabled and changed stay
    EXPECT_TRUE(target.HasOptions());
    EXPECT_EQ(target.GetDefaultString(), "Shown:Source");
    float fLower = 0, fUpper = 0;
    // The source's range of 0 to 3 is left behind, and the target still has no limits.
    EXPECT_EQ(target.GetClamp(fLower, fUpper), 0);

    // An empty source option list removes the target's.
    LumProperty plain("Plain", nullptr, LUM_PROPERTY_INTEGER, false);
    target.CopyFrom(plain);
    EXPECT_FALSE(target.HasOptions());
    // The plain property has no display path of its own, and that does not erase the target's
    // path, although its missing option list does erase the target's options.
    EXPECT_EQ(target.GetDefaultString(), "Shown:Source");
}

// Option lists and display paths are shared, by CopyFrom and with a record's own lists, but a
// change to one property never reaches another.
TEST_F(PropertyTest, SharedOptionsAndDisplayPathsChangeOnlyTheirOwnProperty)
{
    // Static, because the property may go on referring to the list and the path after the calls
    // that share them.
    static const std::vector<std::string> s_vRecordNames = {"Round", "Flat"};
    static const std::string s_sRecordPath = "Shape:Shown type";
    TestContainer box;
    LumProperty* pSource = box.CreateProperty("Source", LUM_PROPERTY_INTEGER, false);
    // Sets explicit values first, so that sharing a list of names has something to discard.
    ASSERT_TRUE(pSource->SetOptions({"A", "B", "C"}, {10, 20, 30}));
    ASSERT_TRUE(pSource->ShareOptions(s_vRecordNames));  // a shared list is dense
    pSource->ShareDefaultString(std::string());
    // A shared path that is empty behaves like a path that is not set: the name is shown.
    EXPECT_EQ(pSource->GetDefaultString(), "Source");
    pSource->ShareDefaultString(s_sRecordPath);
    std::vector<std::string> names;
    // The 99 must be gone after GetOptions, which shows that a dense list empties the values and
    // does not just skip them.
    std::vector<int32_t> values = {99};
    ASSERT_TRUE(pSource->GetOptions(names, values));
    EXPECT_EQ(names, s_vRecordNames);
    EXPECT_TRUE(values.empty());
    pSource->SetRawInt(5);
    // Two names allow 0 and 1, so the stored 5 is moved to the upper end. Had the old values
    // stayed, 5 would not have been read as 1.
    EXPECT_EQ(pSource->GetInt(), 1);
    EXPECT_EQ(pSource->GetDefaultString(), "Shape:Shown type");

    LumProperty copy("Copy", nullptr, LUM_PROPERTY_INTEGER, false);
    copy.CopyFrom(*pSource);
    // The copy still shares the list and path of its source here. It must get new ones of its own,
    // because writing into the shared ones would change the source and the static record too.
    ASSERT_TRUE(copy.SetOptions({"X", "Y", "Z"}, {7, 8, 9}));
    copy.SetDefaultString("Shape:Copy");
    ASSERT_TRUE(pSource->GetOptions(names, values));
    EXPECT_EQ(names, s_vRecordNames);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(pSource->GetDefaultString(), "Shape:Shown type");
    EXPECT_EQ(s_vRecordNames, (std::vector<std::string>{"Round", "Flat"}));

    LumProperty second("Second", nullptr, LUM_PROPERTY_INTEGER, false);
    // The same check for a list that was set and not shared: the second property takes it from the
    // copy, and then the copy is given another.
    second.CopyFrom(copy);
    ASSERT_TRUE(copy.SetOptions({"Only"}, {}));
    copy.SetDefaultString("Shape:Copy again");
    ASSERT_TRUE(second.GetOptions(names, values));
    EXPECT_EQ(names, (std::vector<std::string>{"X", "Y", "Z"}));
    EXPECT_EQ(values, (std::vector<int32_t>{7, 8, 9}));
    EXPECT_EQ(second.GetDefaultString(), "Shape:Copy");

    LumProperty real("Real", nullptr, LUM_PROPERTY_REAL, false);
    // Sharing follows the same type rule as SetOptions: a real property refuses the list.
    EXPECT_FALSE(real.ShareOptions(s_vRecordNames));
    EXPECT_FALSE(real.HasOptions());
}

} // namespace
