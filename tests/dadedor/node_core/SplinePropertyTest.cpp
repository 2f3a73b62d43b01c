/*
 * Checks a property that multiplies its input by a value, can add a random deviation or noise, and
 * can hold a list of parent curves and one profile curve. Tests make properties in a box, set
 * their public fields and compare results with expectations worked out by hand or from the same
 * random table and noise. The XML tests send text or compressed documents through the readers and
 * writers and often compare written bytes. Flags on a property select the parts it reads, so they
 * are set before a read. The loading state, the messages and the upgrade switch outlive a property
 * and are reset around the cases that use them.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "dadedor/node_core/GradientNoise.h"
#include "dadedor/node_core/PropertyBounds.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "tests/support/TestFixtures.h"

namespace {

// The smallest concrete container: it supplies a type id and a type name so that a box can stand
// as the owner of the properties under test.
class CBox : public LumPropertyContainer
{
public:
    CBox() { SetName("Box"); }
    LumTypeId GetTypeId() const override { return {{3, 1, 4, 1}}; }
    std::string GetTypeName() const override { return "Curve Box"; }
};

// Holds one box per test. Tests keep plain references to the properties in it and delete none of
// them.
class SplinePropertyTest : public SylvaTest
{
protected:
    // A property owned by the box, as owners make them.
    CSplineProperty& Make(const std::string& name = "Generation:Size")
    {
        // The box is named twice: the constructor gets it as the owner, which is how an edit can
        // mark the box stale, and AddProperty puts the property on its list. Loops call this
        // repeatedly with the same name, and each call gives a new property with default settings,
        // so nothing leaks from one case into the next.
        auto* pProperty = new CSplineProperty(name, &m_box);
        m_box.AddProperty(pProperty);
        return *pProperty;
    }

    // Builds a curve from a preset number. Two of them serve as known functions below: 4 returns
    // its input, and 3 gives 0.5 at the position where it is evaluated.
    static LumBezierSpline Preset(int nCode)
    {
        LumBezierSpline curve;
        curve.SetPreset(nCode);
        return curve;
    }

    CBox m_box;
};

// ---------------------------------------------------------------- evaluation

TEST_F(SplinePropertyTest, NewPropertyEvaluatesToItsInput)
{
    CSplineProperty& p = Make();
    EXPECT_TRUE(p.IsCurve());
    EXPECT_EQ(p.GetType(), LUM_PROPERTY_REAL);
    SRandomPosition cursor = 5;
    // A new property multiplies by 1 and has no variance, so the input comes back exactly and the
    // cursor stays at 5.
    EXPECT_EQ(p.EvaluateRandomized(0.37f, 0.1f, 0.2f, 0.3f, &cursor, nullptr), 0.37f);
    EXPECT_EQ(cursor, 5u);
    // Without an own curve, evaluation gives 0, a pick reports failure and a distribution leaves
    // the caller's list alone, so the 7 survives.
    EXPECT_EQ(p.Evaluate(0.5f, nullptr, nullptr), 0.0f);
    LumVector2 pick;
    EXPECT_FALSE(p.RandomPick(cursor, pick, nullptr));
    std::vector<float> list = {7};
    p.DistributePositions(4, list, nullptr, false);
    EXPECT_EQ(list, std::vector<float>{7});

    // IsCurve already held above; this call changes the reported type alone.
    p.MarkAsCurveType();
    EXPECT_EQ(p.GetType(), LUM_PROPERTY_CURVE);
}

// Expected Gaussian deviation for unit variance from entry i onwards, written out.
float Gaussian(uint32_t i)
{
    // Brings an index past the table's last entry, 9999, back to 1 and not to 0: 10000 becomes 1,
    // 19998 becomes 9999 and 19999 becomes 1 again. The cursor itself wraps differently, from 9999
    // to 0.
    auto wrap = [](uint32_t k) { return k <= 9999 ? k : k - 9999 * ((k - 10000) / 9999 + 1); };
    // Each pass tries another pair of entries until one is accepted. From entry 1 the first pair
    // is 1 and 528, the second 135 and 529. The retries read at offsets from i, which is why a
    // Gaussian draw moves the cursor by one step however many passes it takes.
    for (uint32_t j = 133;; ++j)
    {
        const float g = 2 * (j == 133 ? RandomTable[i] : RandomTable[wrap(i + j)]) - 1;
        const float h = 2 * RandomTable[wrap(i + j + 394)] - 1;
        // The polar method: g and h form a point in the square from -1 to 1, and points outside
        // the unit circle are rejected. The accepted g is scaled to a normal deviate and divided
        // by 3.5, so a variance setting of 3.5 stands for a standard deviation of 1.
        const float s = g * g + h * h;
        if (s < 1)
            return g * std::sqrt(-2 * std::log(s) / s) / 3.5f;
    }
}

TEST_F(SplinePropertyTest, RandomDeviation)
{
    // The cursor moves first and the entry it lands on is read: from 41 the uniform case uses
    // entry 42. With variance 0.3 the uniform deviation is 0.6 times the entry minus 0.3, so it
    // runs from -0.3 to 0.3. Distributions other than 0 and 1 add nothing and leave the cursor in
    // place. An integer property adds 0.5 with or without a deviation: 1 * 2 + 0.5 = 2.5.
    const struct
    {
        const char* m_pszCase;
        int m_nDistribution;
        bool m_bInteger, m_bClampInput;
        float m_fX;
        // Cursor before the call and where it must stand afterwards; they are equal in the rows
        // that draw nothing.
        SRandomPosition m_start, m_after;
        float m_fExpected;
    } kCases[] = {
        {"uniform", 0, false, false, 0.5f, 41, 42, 0.5f * 2 + (2 * 0.3f * RandomTable[42] - 0.3f)},
        {"uniform wraps from 9999 to entry 0", 0, false, false, 1, 9999, 0, 2 + (2 * 0.3f * RandomTable[0] - 0.3f)},
        {"uniform, integer", 0, true, false, 1, 7, 8, 2 + (2 * 0.3f * RandomTable[8] - 0.3f) + 0.5f},
        {"gaussian moves one step", 1, false, false, 1, 0, 1, 2 + Gaussian(1) * 0.3f},
        {"gaussian near the end wraps its passes", 1, false, false, 1, 9990, 9991, 2 + Gaussian(9991) * 0.3f},
        {"other distributions draw nothing", 2, false, false, 1, 12, 12, 2},
        {"integer without deviation", 7, true, false, 1, 12, 12, 2.5f},
        {"input clamped", 2, false, true, 3, 12, 12, 2},
    };
    for (const auto& c : kCases)
    {
        CSplineProperty& p = Make(c.m_pszCase);
        p.m_fValue = 2.0f;
        p.m_bHasVariance = true;
        p.m_fVariance = 0.3f;
        p.m_eDistribution = c.m_nDistribution;
        p.m_bInteger = c.m_bInteger;
        p.m_bClampInput = c.m_bClampInput;
        SRandomPosition cursor = c.m_start;
        EXPECT_FLOAT_EQ(p.EvaluateRandomized(c.m_fX, 0, 0, 0, &cursor, nullptr), c.m_fExpected) << c.m_pszCase;
        EXPECT_EQ(cursor, c.m_after) << c.m_pszCase;
        // Variance is still switched on here, but without a cursor there is nothing to draw from,
        // so just the scaled input remains. The inner min applies the upper clamp where the row
        // asks for it: input 3 becomes 1 and gives 2.
        EXPECT_EQ(p.EvaluateRandomized(c.m_fX, 0, 0, 0, nullptr, nullptr),
                  std::min(c.m_fX, c.m_bClampInput ? 1.0f : c.m_fX) * 2 + (c.m_bInteger ? 0.5f : 0))
            << c.m_pszCase << ": no cursor, no deviation";
    }
}

TEST_F(SplinePropertyTest, GaussianDeviationHasTheStatedSpread)
{
    CSplineProperty& p = Make();
    // Value 0 and input 0 leave the deviation as the whole result.
    p.m_fValue = 0.0f;
    p.m_bHasVariance = true;
    p.m_fVariance = 3.5f;  // unit standard deviation
    p.m_eDistribution = 1;
    SRandomPosition cursor = 0;
    double dSum = 0, dSquares = 0;
    // Starting from cursor 0, 9999 draws begin at entries 1 to 9999, once each. The mean of that
    // many unit deviates has a standard error of about 0.01, so the tolerance of 0.05 leaves room
    // for about five of them.
    const int n = 9999;
    for (int i = 0; i < n; ++i)
    {
        const double d = p.EvaluateRandomized(0, 0, 0, 0, &cursor, nullptr);
        dSum += d;
        dSquares += d * d;
    }
    EXPECT_NEAR(dSum / n, 0.0, 0.05);
    // The root of the mean square is taken about 0, not about the measured mean; the check above
    // keeps the two close.
    EXPECT_NEAR(std::sqrt(dSquares / n), 1.0, 0.05);
}

TEST_F(SplinePropertyTest, CohesionBlendsNoiseIntoTheDeviation)
{
    // A reference noise whose value is worked out here by hand, so the expectations do not depend
    // on how the property picks its noise position. It is seeded before use, and the same object
    // is then passed to the property.
    CGradientNoise noise(1, 0.8f, 1.0f);
    SRandomPosition seed = 0;
    FoldSeed(seed, 31);
    noise.Init(seed);
    const float u = 0.3f, v = 0.7f, w = 0.15f, fScale = 2.0f, fOffset = 5.0f;
    // The position the property must use: scale times u or v, shifted by w on both axes and by the
    // offset on the second axis alone. Here that is (2 * 0.3 + 0.15, 0.15 + 5 + 2 * 0.7) = (0.75,
    // 6.55).
    float point[2] = {fScale * u + w, w + fOffset + fScale * v};
    const float n = noise.FractalAtPoint(point);
    // A noise of 0 would make the cohesion rows pass even if the property ignored the noise.
    ASSERT_NE(n, 0.0f);

    // The noise part is n / 0.6 times the variance, and cohesion c mixes it as c * noise + (1 - c)
    // * random. At 1 the distribution no longer matters, at 0 the plain uniform deviation remains,
    // and distribution 2 has no random part, so at 0.5 it yields half the noise part.
    const struct
    {
        int m_nDistribution;
        float m_fCohesion;
        float m_fDeviation;  // expected d for variance 0.4 from entry 11
    } kCases[] = {
        {0, 1.0f, n / 0.6f * 0.4f},
        {1, 1.0f, n / 0.6f * 0.4f},
        {0, 0.5f, 0.5f * (n / 0.6f * 0.4f) + 0.5f * (2 * 0.4f * RandomTable[11] - 0.4f)},
        {2, 0.5f, 0.5f * (n / 0.6f * 0.4f)},
        {0, 0.0f, 2 * 0.4f * RandomTable[11] - 0.4f},
    };
    for (const auto& c : kCases)
    {
        CSplineProperty& p = Make();
        p.m_bHasVariance = true;
        p.m_fVariance = 0.4f;
        p.m_eDistribution = c.m_nDistribution;
        p.m_fCohesion = c.m_fCohesion;
        p.m_fCohesionScale = fScale;
        p.m_fCohesionOffset = fOffset;
        // One below entry 11, because the cursor moves before the table is read.
        SRandomPosition cursor = 10;
        // Value and input are both 1, so the result is 1 plus the deviation.
        EXPECT_FLOAT_EQ(p.EvaluateRandomized(1.0f, u, v, w, &cursor, &noise), 1.0f + c.m_fDeviation)
            << "distribution " << c.m_nDistribution << " cohesion " << c.m_fCohesion;
    }
}

TEST_F(SplinePropertyTest, OwnCurveEvaluationPicksAndDistributions)
{
    CSplineProperty& p = Make();
    // With the identity curve, evaluation at 0.3 has to give 0.3.
    p.SetCurve(Preset(4));
    const LumBezierSpline half = Preset(3);
    EXPECT_FLOAT_EQ(p.Evaluate(0.3f, nullptr, nullptr), 0.3f);
    // The curve passed in is added to the own curve: 0.8 + 0.5 = 1.3. Clamping the output,
    // switched on next, applies to that sum and brings it to 1.
    EXPECT_FLOAT_EQ(p.Evaluate(0.8f, nullptr, &half), 1.3f);
    p.m_bClampOutput = true;
    EXPECT_EQ(p.Evaluate(0.8f, nullptr, &half), 1.0f);

    SRandomPosition cursor = 3;
    LumVector2 pick;
    EXPECT_TRUE(p.RandomPick(cursor, pick, nullptr));
    // A pick moves the cursor by one step, as a random deviation does.
    EXPECT_EQ(cursor, 4u);
    std::vector<float> list;
    p.DistributePositions(2, list, nullptr, false);
    // Dividing into 2 parts gives 3 positions, both ends included.
    ASSERT_EQ(list.size(), 3u);
    // The middle position halves the area under the curve. Under y = x the area up to t is t * t /
    // 2, and half of the total 0.5 is reached at t = sqrt(0.5), about 0.707. The tolerance is
    // three steps of a curve sampled at every 0.001.
    EXPECT_NEAR(list[1], std::sqrt(0.5f), 3e-3f);
}

TEST_F(SplinePropertyTest, RangeMask)
{
    // Bit 1 says that there is a lower bound and bit 2 that there is an upper one, so both give 3.
    // A bound at plus or minus FLT_MAX counts as none, and so does an infinite one.
    const struct
    {
        float m_fMin, m_fMax;
        int m_nMask;
    } kCases[] = {
        {-FLT_MAX, FLT_MAX, 0}, {0, FLT_MAX, 1}, {-FLT_MAX, 5, 2}, {0, 5, 3}, {-INFINITY, INFINITY, 0},
    };
    for (const auto& c : kCases)
    {
        CSplineProperty& p = Make();
        p.m_fValueMin = c.m_fMin;
        p.m_fValueMax = c.m_fMax;
        float fMin = 0, fMax = 0;
        EXPECT_EQ(p.GetRange(fMin, fMax), c.m_nMask) << c.m_fMin << " " << c.m_fMax;
        // The bounds are returned whether or not their bit is set, with infinities brought to the
        // largest finite float.
        EXPECT_EQ(fMin, std::max(c.m_fMin, -FLT_MAX));
        EXPECT_EQ(fMax, std::min(c.m_fMax, FLT_MAX));
    }
}

// ---------------------------------------------------------------- editing

TEST_F(SplinePropertyTest, OnEditedClampsUnlessADocumentIsRead)
{
    CSplineProperty& p = Make();
    p.m_fValueMin = 0.0f;
    p.m_fValueMax = 2.0f;
    p.m_fVarianceMin = 0.0f;
    p.m_fVarianceMax = 1.0f;
    // Clears the stale mark left by the setup, so that a mark seen later comes from the call under
    // test. The same step stands before each later check.
    m_box.Refresh();

    p.m_fValue = 5.0f;
    p.m_fVariance = -1.0f;
    // During a load the values 5 and -1 stay outside their ranges 0 to 2 and 0 to 1, but the edit
    // is still recorded on the property and on the box.
    App().m_bLoading = true;
    p.OnEdited();
    EXPECT_EQ(p.m_fValue, 5.0f);
    EXPECT_EQ(p.m_fVariance, -1.0f);
    EXPECT_TRUE(m_box.IsStale());
    EXPECT_TRUE(p.IsChanged());

    // With the load over, the same call moves 5 to the upper bound 2 and -1 to the lower bound 0.
    App().m_bLoading = false;
    m_box.Refresh();
    p.OnEdited();
    EXPECT_EQ(p.m_fValue, 2.0f);
    EXPECT_EQ(p.m_fVariance, 0.0f);
    EXPECT_TRUE(m_box.IsStale());

    m_box.Refresh();
    // A new property's combo is already 0, so the box must not be marked for this.
    p.SetEnabledCombo(0);  // unchanged: nothing happens
    EXPECT_FALSE(m_box.IsStale());
    p.SetEnabledCombo(2);
    EXPECT_EQ(p.m_nEnabledCombo, 2);
    EXPECT_TRUE(m_box.IsStale());
}

TEST_F(SplinePropertyTest, CurvesAreMadeOnDemand)
{
    CSplineProperty& p = Make();
    int nIndex = -1;
    // Looks for the first curve in the list that is not constant one. On an empty list it adds one
    // curve, and with no shaped curve to be found it falls back to entry 0.
    LumBezierSpline* pFirst = p.GetFirstShapedCurve(nIndex);
    EXPECT_EQ(p.m_vecParentCurves.size(), 1u);
    EXPECT_EQ(nIndex, 0);
    EXPECT_EQ(pFirst, &p.m_vecParentCurves[0]);
    EXPECT_TRUE(pFirst->IsConstantOne());

    // pFirst points at an entry of the list, so it is not used again once the list grows.
    p.EnsureCurveCount(3);
    p.EnsureCurveCount(2);  // never shrinks
    ASSERT_EQ(p.m_vecParentCurves.size(), 3u);
    // Entries 0 and 1 are still constant one, so the search has to pass over both and report index
    // 2.
    p.m_vecParentCurves[2].SetPreset(11);
    EXPECT_EQ(p.GetFirstShapedCurve(nIndex), &p.m_vecParentCurves[2]);
    EXPECT_EQ(nIndex, 2);

    // A second property, because this part needs a list that is still empty. EnsureListCurve fills
    // it with the identity curve, whereas the calls above add constant ones.
    CSplineProperty& q = Make();
    q.EnsureListCurve();
    ASSERT_EQ(q.m_vecParentCurves.size(), 1u);
    EXPECT_TRUE(q.m_vecParentCurves[0].IsSameShape(Preset(4)));
    // Replaces entry 0 and does not append, so the list still has one curve.
    q.SetListCurve(Preset(11));
    EXPECT_EQ(q.m_vecParentCurves.size(), 1u);
    EXPECT_TRUE(q.m_vecParentCurves[0].IsSameShape(Preset(11)));

    // The profile curve is separate from the list and begins as constant one.
    q.EnsureCurve();
    ASSERT_TRUE(q.m_pProfileCurve);
    EXPECT_TRUE(q.m_pProfileCurve->IsConstantOne());
}

TEST_F(SplinePropertyTest, CopyFromKeepsWhatItMust)
{
    CSplineProperty& source = Make("A");
    // The source is moved away from the defaults, so a field that CopyFrom leaves out shows up as
    // a default in the target.
    source.m_fValue = 3;
    source.m_fVariance = 0.5f;
    source.m_fValueMin = 1;
    source.m_bHasVariance = true;
    source.m_bInteger = true;
    source.m_bLodCurve = true;
    source.m_bWindCurve = true;
    source.m_bDashed = true;
    source.m_bEnabled = true;
    source.m_nEnabledCombo = 2;
    source.m_eDistribution = 1;
    source.m_fCohesion = 0.7f;
    source.EnsureCurveCount(2);
    source.m_vecParentCurves[1].SetPreset(11);
    source.SetCurve(Preset(6));

    for (bool bLegacy : {false, true})
    {
        SCOPED_TRACE(bLegacy ? "legacy upgrade" : "plain copy");
        CSplineProperty& target = Make("B");
        // Differs both from the default 0 and from the source's 1, so the later check can tell a
        // kept value from a copied or a reset one.
        target.m_eDistribution = 2;
        // The switch is static and affects copies between any properties, so it goes back to false
        // right after the copy. Left on, it would change the copies made later, such as the one at
        // the end of this test.
        CSplineProperty::SetLegacyUpgrade(bLegacy);
        target.CopyFrom(source);
        CSplineProperty::SetLegacyUpgrade(false);

        // Both modes copy the curves, the value, the variance and the enabled state.
        ASSERT_EQ(target.m_vecParentCurves.size(), 2u);
        EXPECT_TRUE(target.m_vecParentCurves[1].IsSameShape(Preset(11)));
        ASSERT_TRUE(target.m_pProfileCurve);
        EXPECT_TRUE(target.m_pProfileCurve->IsSameShape(Preset(6)));
        EXPECT_EQ(target.m_fValue, 3);
        EXPECT_EQ(target.m_fVariance, 0.5f);
        EXPECT_EQ(target.m_bEnabled, true);
        EXPECT_EQ(target.m_nEnabledCombo, 2);
        // Distribution, wind curve and dashed belong to the target in both modes and are not taken
        // from the source.
        EXPECT_EQ(target.m_eDistribution, 2);
        EXPECT_FALSE(target.m_bWindCurve);
        EXPECT_FALSE(target.m_bDashed);
        // The modes differ from here on: a plain copy takes the bounds, the part flags and the
        // cohesion as well, while a legacy upgrade leaves the target's own, which are the defaults
        // here.
        EXPECT_EQ(target.m_fValueMin, bLegacy ? -FLT_MAX : 1);
        EXPECT_EQ(target.m_bHasVariance, !bLegacy);
        EXPECT_EQ(target.m_bInteger, !bLegacy);
        EXPECT_EQ(target.m_bLodCurve, !bLegacy);
        EXPECT_EQ(target.m_fCohesion, bLegacy ? 0.0f : 0.7f);
    }

    // Without an own curve in the source the target keeps its own.
    CSplineProperty& bare = Make("C");
    // A copy must not clear what the source does not have: the target's profile curve survives a
    // source without one.
    CSplineProperty& keeper = Make("D");
    keeper.SetCurve(Preset(11));
    keeper.CopyFrom(bare);
    ASSERT_TRUE(keeper.m_pProfileCurve);
    EXPECT_TRUE(keeper.m_pProfileCurve->IsSameShape(Preset(11)));
}

// ---------------------------------------------------------------- XML

std::string Saved(LumMasterXMLInterface& xml)
{
    size_t nBytes = 0;
    // The buffer belongs to the caller and is released with delete[] below. The length is passed
    // on explicitly because compressed bytes may contain zeros.
    unsigned char* pData = xml.SaveToCompressedBuffer(nBytes);
    std::string bytes(reinterpret_cast<const char*>(pData), nBytes);
    delete[] pData;
    return bytes;
}

// Gives a property as the bytes of its document, so that two properties can be compared with one
// string comparison. Parts that are not written do not show in it, and tests that care about those
// compare the fields as well.
std::string Written(const CSplineProperty& p)
{
    LumMasterXMLInterface xml;
    xml.NewDocument("SplineProperty");
    p.WriteXml(xml);
    return Saved(xml);
}

void ReadInto(CSplineProperty& p, const std::string& compressed)
{
    LumMasterXMLInterface xml;
    // A failed ASSERT leaves this helper alone: the calling test goes on with a property that was
    // not read, and its own checks then fail too.
    ASSERT_TRUE(xml.LoadFromCompressedBuffer(compressed.data(), compressed.size()));
    p.ReadXml(xml);
}

// Wraps the body in the same root element that Written uses, so a test spells out just the
// children.
void ReadText(CSplineProperty& p, const std::string& body)
{
    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFromString("<SplineProperty>" + body + "</SplineProperty>"));
    p.ReadXml(xml);
}

// Compares the points byte by byte, which tells -0 from 0 and accepts a NaN with the same bits as
// equal. Samples are compared for frozen curves, since there they are data of their own beside the
// points.
void ExpectSameCurve(const LumBezierSpline& a, const LumBezierSpline& b, const std::string& what)
{
    // Must stop the helper on a difference, because the loop below indexes both lists with the
    // size of the first.
    ASSERT_EQ(a.GetControlPoints().size(), b.GetControlPoints().size()) << what;
    for (size_t i = 0; i < a.GetControlPoints().size(); ++i)
        EXPECT_EQ(0, std::memcmp(&a.GetControlPoints()[i], &b.GetControlPoints()[i], sizeof(SLumControlPoint)))
            << what << " point " << i;
    EXPECT_EQ(a.IsFrozen(), b.IsFrozen()) << what;
    if (a.IsFrozen())
    {
        EXPECT_EQ(a.GetSamples(), b.GetSamples()) << what;
    }
}

// Flags that say which parts exist are set by the owner, not read; both sides share them.
void ConfigureParts(CSplineProperty& p)
{
    // The value flag is not among these because a new property already has that part on.
    p.m_bHasVariance = true;
    p.m_bHasEnabled = true;
    p.m_bHasEnabledCombo = true;
    p.m_bHasParentCurves = true;
    p.m_bHasProfileCurve = true;
}

TEST_F(SplinePropertyTest, XmlRoundTripsExactly)
{
    CSplineProperty& source = Make();
    ConfigureParts(source);
    source.m_fValue = 2.5f;
    source.m_fVariance = 0.125f;
    source.m_bEnabled = true;
    source.m_nEnabledCombo = 1;
    source.m_fCohesion = 0.75f;
    source.m_fCohesionScale = 3;
    source.m_fCohesionOffset = -1.5f;
    source.m_eDistribution = 1;
    source.EnsureCurveCount(3);
    source.m_vecParentCurves[0].Invalidate();
    // Numbers such as 0.6, 0.8 and 0.2 have no exact binary form, so the bitwise comparison
    // further down passes only if the written text restores the very same floats.
    source.m_vecParentCurves[0].AddControlPoint({0, 0.25f}, {0.6f, 0.8f}, 0.125f);
    source.m_vecParentCurves[0].AddControlPoint({0.5f, 1}, {1, 0}, 0.2f);
    source.m_vecParentCurves[0].AddControlPoint({1, 0.5f}, {0.6f, -0.8f}, 0.3f);
    source.m_vecParentCurves[1].SetPreset(4);
    source.m_vecParentCurves[2].SetPreset(3);
    source.m_vecParentCurves[2].SetFrozen(true);  // hand drawn
    // A sawtooth from 0 to 0.49 that repeats 20 times. Samples rebuilt from the control points
    // would not match it, so the comparison shows that they came from the document.
    std::vector<float> drawn(1000);
    for (int k = 0; k < 1000; ++k)
        drawn[k] = static_cast<float>(k % 50) / 100.0f;
    ASSERT_TRUE(source.m_vecParentCurves[2].SetFrozenValues(drawn));
    source.SetCurve(Preset(14));

    const std::string text = Written(source);
    CSplineProperty& copy = Make("Other");
    // Has to come before the read, which skips parts the property does not have.
    ConfigureParts(copy);
    ReadInto(copy, text);

    EXPECT_EQ(copy.m_fValue, 2.5f);
    EXPECT_EQ(copy.m_fVariance, 0.125f);
    EXPECT_TRUE(copy.m_bEnabled);
    EXPECT_EQ(copy.m_nEnabledCombo, 1);
    EXPECT_EQ(copy.m_fCohesion, 0.75f);
    EXPECT_EQ(copy.m_fCohesionScale, 3);
    EXPECT_EQ(copy.m_fCohesionOffset, -1.5f);
    EXPECT_EQ(copy.m_eDistribution, 1);
    ASSERT_EQ(copy.m_vecParentCurves.size(), 3u);
    for (int i = 0; i < 3; ++i)
        ExpectSameCurve(copy.m_vecParentCurves[i], source.m_vecParentCurves[i], "parent curve " + std::to_string(i));
    EXPECT_EQ(copy.m_vecParentCurves[2].SampleValue(0.7f), source.m_vecParentCurves[2].SampleValue(0.7f));
    ASSERT_TRUE(copy.m_pProfileCurve);
    ExpectSameCurve(*copy.m_pProfileCurve, *source.m_pProfileCurve, "profile");
    // Writing the copy again also covers fields not checked one by one. The two properties have
    // different names, so equal bytes show that the name is not part of the element.
    EXPECT_EQ(Written(copy), text);
    EXPECT_TRUE(App().Messages().empty());
}

TEST_F(SplinePropertyTest, XmlWritesOnlyThePartsThatExist)
{
    CSplineProperty& p = Make();  // value only, cohesion 0, no list, no own curve
    const std::string text = Written(p);
    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFromCompressedBuffer(text.data(), text.size()));
    // The optional parts are off in a new property, and Cohesion is left out because it is 0,
    // while its scale and offset are still written. The list element is there even for an empty
    // list.
    const struct
    {
        const char* m_pszChild;
        bool m_bPresent;
    } kCases[] = {
        {"Value", true},          {"Variance", false},       {"Enabled", false},        {"Cohesion", false},
        {"CohesionScale", true},  {"CohesionOffset", true},  {"Distribution", true},    {"EnabledCombo", false},
        {"CompoundParentSpline", true}, {"ProfileSpline", false},
    };
    for (const auto& c : kCases)
    {
        // A failed GoToChild leaves the position at the root, so the step back up is made only for
        // children that exist.
        EXPECT_EQ(xml.GoToChild(c.m_pszChild), c.m_bPresent) << c.m_pszChild;
        if (c.m_bPresent)
            xml.GoToParent();
    }
    ASSERT_TRUE(xml.GoToChild("CompoundParentSpline"));
    // The default -1 tells a missing attribute from a written 0.
    EXPECT_EQ(xml.ReadAttributeInt("Count", -1), 0);
}

TEST_F(SplinePropertyTest, XmlReadDefaultsAndLists)
{
    // Two points at height 0.5 without tangents. These default to horizontal, so the curve is flat
    // and any position samples to exactly 0.5.
    const std::string spline = "<Spline DrawMode=\"false\"><ControlPoint><X>0</X><Y>0.5</Y></ControlPoint>"
                               "<ControlPoint><X>1</X><Y>0.5</Y></ControlPoint></Spline>";
    // Count says how many curves are read, not how long the list ends up. Count 3 fills entries 0
    // to 2 of five, passing over the unknown element and ignoring the fourth spline. Count 4 with
    // one child grows the list to 4 and leaves entries 1 to 3 constant one. Count 0 still ends
    // with one curve.
    const struct
    {
        const char* m_pszCase;
        int m_nListBefore;
        std::string m_body;
        size_t m_nListAfter;
        std::vector<int> m_readEntries;  // entries that hold the half-height curve afterwards
    } kCases[] = {
        {"count 3 into five curves", 5,
         "<CompoundParentSpline Count=\"3\">" + spline + "<Other/>" + spline + spline + spline + "</CompoundParentSpline>", 5,
         {0, 1, 2}},
        {"count 0 leaves one curve", 0, "<CompoundParentSpline Count=\"0\"/>", 1, {}},
        {"no list leaves it as it is", 2, "", 2, {}},
        {"count beyond the children", 0, "<CompoundParentSpline Count=\"4\">" + spline + "</CompoundParentSpline>", 4, {0}},
    };
    for (const auto& c : kCases)
    {
        CSplineProperty& p = Make();
        p.m_bHasParentCurves = true;
        p.EnsureCurveCount(c.m_nListBefore);
        ReadText(p, c.m_body);
        ASSERT_EQ(p.m_vecParentCurves.size(), c.m_nListAfter) << c.m_pszCase;
        for (size_t i = 0; i < c.m_nListAfter; ++i)
        {
            const bool bRead = std::count(c.m_readEntries.begin(), c.m_readEntries.end(), static_cast<int>(i)) != 0;
            // Entries that received no curve must still be constant one, which catches a spline
            // stored at the wrong index.
            EXPECT_EQ(p.m_vecParentCurves[i].IsConstantOne(), !bRead) << c.m_pszCase << " entry " << i;
            if (bRead)
            {
                EXPECT_EQ(p.m_vecParentCurves[i].SampleValue(0.3f), 0.5f) << c.m_pszCase << " entry " << i;
            }
        }
    }

    // Missing items take their defaults.
    CSplineProperty& p = Make();
    ConfigureParts(p);
    // Set away from the defaults first, since a missing item has to reset the field rather than
    // leave the old value: 9 becomes 1.
    p.m_fValue = 9;
    p.m_bEnabled = true;
    p.m_fCohesionScale = 4;
    ReadText(p, "<ProfileSpline><ControlPoint/><ControlPoint><X>1</X></ControlPoint></ProfileSpline>");
    EXPECT_EQ(p.m_fValue, 1.0f);
    EXPECT_FALSE(p.m_bEnabled);
    EXPECT_EQ(p.m_fCohesionScale, 1.0f);
    ASSERT_TRUE(p.m_pProfileCurve);
    const LumBezierSpline::ControlPointList& points = p.m_pProfileCurve->GetControlPoints();
    ASSERT_EQ(points.size(), 2u);
    // The first control point element is empty, so its position, horizontal tangent and length of
    // 0.001 are all defaults.
    EXPECT_EQ(points[0].m_fX, 0.0f);
    EXPECT_EQ(points[0].m_fTangentX, 1.0f);
    EXPECT_EQ(points[0].m_fTangentY, 0.0f);
    EXPECT_EQ(points[0].m_fLength, 0.001f);
}

// Each item is the first child of its name, wherever it stands: children in another order,
// repeated (the later ones do not count) or among unknown ones read as the ordered element.
TEST_F(SplinePropertyTest, XmlReadTakesTheFirstChildOfEachName)
{
    const std::string point = "<ControlPoint><X>0.25</X><Y>0.5</Y><TangentX>0.6</TangentX><TangentY>0.8</TangentY>"
                              "<Length>0.3</Length></ControlPoint>";
    // The same point as above with its items reordered. The second X, 0.75, comes after 0.25 and
    // must be ignored.
    const std::string shuffled = "<ControlPoint><Length>0.3</Length><Y>0.5</Y><Other>7</Other><TangentY>0.8</TangentY>"
                                 "<X>0.25</X><TangentX>0.6</TangentX><X>0.75</X></ControlPoint>";
    const std::string last = "<ControlPoint><X>1</X><Y>1</Y></ControlPoint>";
    const std::string ordered =
        "<Name>n</Name><Value>2.5</Value><Variance>0.5</Variance><Enabled>true</Enabled><Cohesion>0.5</Cohesion>"
        "<CohesionScale>2</CohesionScale><CohesionOffset>3</CohesionOffset><Distribution>1</Distribution>"
        "<EnabledCombo>2</EnabledCombo><CompoundParentSpline Count=\"1\"><Spline>" + point + last +
        "</Spline></CompoundParentSpline><ProfileSpline>" + point + last + "</ProfileSpline>";
    // In the repeated case the later duplicates carry other values or are empty, so a reader that
    // takes the last child would end with value 7 and an empty profile curve. None of the rows has
    // the Name element of the ordered text, and the results must still agree.
    const struct
    {
        const char* m_pszCase;
        std::string m_body;
    } kCases[] = {
        {"reversed", "<ProfileSpline>" + point + last + "</ProfileSpline><CompoundParentSpline Count=\"1\"><Spline>" +
                         point + last + "</Spline></CompoundParentSpline><EnabledCombo>2</EnabledCombo>"
                         "<Distribution>1</Distribution><CohesionOffset>3</CohesionOffset><CohesionScale>2</CohesionScale>"
                         "<Cohesion>0.5</Cohesion><Enabled>true</Enabled><Variance>0.5</Variance><Value>2.5</Value>"},
        {"repeated and unknown", "<Value>2.5</Value><Other/><Value>9</Value><Variance>0.5</Variance><Enabled>true</Enabled>"
                                 "<Enabled>false</Enabled><Cohesion>0.5</Cohesion><CohesionScale>2</CohesionScale>"
                                 "<CohesionOffset>3</CohesionOffset><Distribution>1</Distribution><EnabledCombo>2</EnabledCombo>"
                                 "<CompoundParentSpline Count=\"1\"><Spline>" + point + last +
                                 "</Spline></CompoundParentSpline><CompoundParentSpline Count=\"1\"><Spline/>"
                                 "</CompoundParentSpline><ProfileSpline>" + point + last + "</ProfileSpline><ProfileSpline/>"
                                 "<Value>7</Value><Variance>0.25</Variance>"},
        {"points out of order", "<Value>2.5</Value><Variance>0.5</Variance><Enabled>true</Enabled><Cohesion>0.5</Cohesion>"
                                "<CohesionScale>2</CohesionScale><CohesionOffset>3</CohesionOffset>"
                                "<Distribution>1</Distribution><EnabledCombo>2</EnabledCombo><CompoundParentSpline "
                                "Count=\"1\"><Spline>" + shuffled + last + "</Spline></CompoundParentSpline>"
                                "<ProfileSpline>" + shuffled + last + "</ProfileSpline>"},
    };
    // The ordered text is checked against plain numbers first. Otherwise the rows below could
    // agree with a reference that was itself read wrongly.
    CSplineProperty& expected = Make("Generation:Expected");
    ConfigureParts(expected);
    ReadText(expected, ordered);
    ASSERT_TRUE(expected.m_pProfileCurve);
    ASSERT_EQ(expected.m_vecParentCurves.size(), 1u);
    EXPECT_EQ(expected.m_fValue, 2.5f);
    EXPECT_EQ(expected.m_fVariance, 0.5f);
    EXPECT_EQ(expected.m_fCohesionOffset, 3.0f);
    EXPECT_EQ(expected.m_nEnabledCombo, 2);
    EXPECT_EQ(expected.m_pProfileCurve->GetControlPoints().front().m_fX, 0.25f);
    EXPECT_EQ(expected.m_vecParentCurves[0].GetControlPoints().front().m_fLength, 0.3f);
    for (const auto& c : kCases)
    {
        CSplineProperty& p = Make("Generation:Read");
        ConfigureParts(p);
        ReadText(p, c.m_body);
        EXPECT_EQ(Written(p), Written(expected)) << c.m_pszCase;
    }
}

TEST_F(SplinePropertyTest, XmlOlderCascadeForm)
{
    // One curve at parent level 2 with a cascade of 0.5: levels 0 and 1 get it blended
    // halfway toward 1, level 2 keeps it.
    const std::string body = "<ParentLevel>2</ParentLevel><ParentCascade>0.5</ParentCascade>"
                             "<ParentSpline><ControlPoint><X>0</X><Y>0</Y><TangentX>1</TangentX><TangentY>1</TangentY>"
                             "<Length>0.25</Length></ControlPoint><ControlPoint><X>1</X><Y>0.5</Y><TangentX>1</TangentX>"
                             "<TangentY>0</TangentY><Length>0.25</Length></ControlPoint></ParentSpline>";
    // The rebuilt height is c * y + (1 - c) for a cascade c. With 0.5 the first point's 0 becomes
    // 0.5. With -0.5 a generation property gets 0 + 1.5 = 1.5, but the size property mirrors the
    // curve and uses 0.5, so the last point's 0.5 becomes 0.75 and lands at x = 0.
    const struct
    {
        const char* m_pszName;
        std::string m_body;
        LumVector2 m_blendedFirst;  // first point of the rebuilt curves
    } kCases[] = {
        {"Generation:Frequency", body, {0, 0.5f}},
        {"Size:Length", body, {0, 0.5f}},
        {"Size:Length", "<ParentLevel>1</ParentLevel><ParentCascade>-0.5</ParentCascade>" + body.substr(body.find("<ParentSpline>")),
         {0, 0.75f}},  // mirrored: the first point comes from the last, at 1 - x
        {"Generation:Frequency",
         "<ParentLevel>1</ParentLevel><ParentCascade>-0.5</ParentCascade>" + body.substr(body.find("<ParentSpline>")),
         {0, 1.5f}},  // not mirrored for generation properties
    };
    for (const auto& c : kCases)
    {
        CSplineProperty& p = Make(c.m_pszName);
        p.m_bHasParentCurves = true;
        p.EnsureCurveCount(1);
        ReadText(p, c.m_body);
        ASSERT_GE(p.m_vecParentCurves.size(), 2u) << c.m_pszName;
        EXPECT_TRUE(p.m_bCascadeConverted);
        // The curve from the document sits at its own parent level, the last entry, and keeps its
        // points as read.
        const LumBezierSpline& read = p.m_vecParentCurves.back();
        EXPECT_EQ(read.GetControlPoints()[1].m_fY, 0.5f);
        // Covers the levels below the read one, which must all hold the same blend whatever their
        // distance from it. Writing the limit as k + 1 keeps the unsigned size from being
        // decremented.
        for (size_t k = 0; k + 1 < p.m_vecParentCurves.size(); ++k)
        {
            const LumBezierSpline::ControlPointList& points = p.m_vecParentCurves[k].GetControlPoints();
            ASSERT_EQ(points.size(), 2u);
            EXPECT_FLOAT_EQ(points[0].m_fX, c.m_blendedFirst.x) << c.m_pszName << " level " << k;
            EXPECT_FLOAT_EQ(points[0].m_fY, c.m_blendedFirst.y) << c.m_pszName << " level " << k;
        }
    }
}

TEST_F(SplinePropertyTest, XmlHandDrawnCurveNeedsAllSamples)
{
    // One number short of the 1000 samples a hand-drawn curve needs; the rows below complete,
    // exceed or break the list.
    std::string values;
    for (int k = 0; k < 999; ++k)
        values += "0.25 ";
    const struct
    {
        const char* m_pszCase;
        std::string m_drawn;
        bool m_bFrozen;
    } kCases[] = {
        {"999 numbers", values, false},
        {"1000 numbers", values + "0.75 ", true},
        {"1001 numbers", values + "0.75 0.5", false},
        {"a word among them", values.substr(0, 100) + "x " + values, false},
    };
    for (const auto& c : kCases)
    {
        // Drops the messages of the previous case, so the text checked below belongs to this one.
        App().Reset();
        CSplineProperty& p = Make();
        p.m_bHasProfileCurve = true;
        // The control points lie flat at 1 and the drawn samples at 0.25, so sampling at 0.5 shows
        // which of them the curve uses. When the samples are refused, the points are kept and take
        // over.
        ReadText(p, "<ProfileSpline DrawMode=\"true\"><ControlPoint><X>0</X><Y>1</Y></ControlPoint>"
                    "<ControlPoint><X>1</X><Y>1</Y></ControlPoint><DrawnCurve>" +
                        c.m_drawn + "</DrawnCurve></ProfileSpline>");
        ASSERT_TRUE(p.m_pProfileCurve);
        EXPECT_EQ(p.m_pProfileCurve->IsFrozen(), c.m_bFrozen) << c.m_pszCase;
        EXPECT_EQ(p.m_pProfileCurve->GetControlPoints().size(), 2u) << c.m_pszCase;
        EXPECT_EQ(App().AllText(), c.m_bFrozen ? "" : "doh!\n") << c.m_pszCase;
        EXPECT_EQ(p.m_pProfileCurve->SampleValue(0.5f), c.m_bFrozen ? 0.25f : 1.0f) << c.m_pszCase;
        if (c.m_bFrozen)
        {
            // The last of the 1000 samples stands at x = 0.999, one step before 1, and holds the
            // one number that differs from the rest.
            EXPECT_EQ(p.m_pProfileCurve->GetSamples()[999], (LumVector2{0.999f, 0.75f}));
        }
    }
}

TEST_F(SplinePropertyTest, XmlHostileCountsAreBounded)
{
    // A count above the maximum is cut to it. A negative count or a level out of range leaves the
    // list at the single curve it had before the read.
    const struct
    {
        const char* m_pszCase;
        std::string m_body;
        size_t m_nList;
    } kCases[] = {
        {"huge count", "<CompoundParentSpline Count=\"2000000000\"><Spline/></CompoundParentSpline>",
         static_cast<size_t>(CSplineProperty::kMaxParentCurves)},
        {"negative count", "<CompoundParentSpline Count=\"-5\"><Spline/></CompoundParentSpline>", 1},
        {"negative level", "<ParentLevel>-3</ParentLevel><ParentSpline/>", 1},
        {"huge level", "<ParentLevel>2000000000</ParentLevel><ParentSpline/>", 1},
    };
    for (const auto& c : kCases)
    {
        App().Reset();
        CSplineProperty& p = Make();
        p.m_bHasParentCurves = true;
        p.EnsureCurveCount(1);
        ReadText(p, c.m_body);
        EXPECT_EQ(p.m_vecParentCurves.size(), c.m_nList) << c.m_pszCase;
        // The negative count is the one case without a warning, and it is recognised by its name,
        // so renaming that row changes what is expected of it.
        const bool bReported = std::string(c.m_pszCase).find("negative count") == std::string::npos;
        // What is read past the bounds is dropped and said so: a warning, not an error.
        EXPECT_EQ(App().AllText().find("<warning>") != std::string::npos, bReported) << c.m_pszCase << App().AllText();
        EXPECT_EQ(App().AllText().find("<error>"), std::string::npos) << c.m_pszCase << App().AllText();
    }
}

// A curve point read from a file keeps every coordinate of magnitude up to the file limit and
// has any other (beyond it, infinite, NaN) bounded, with one warning; each coordinate of the
// point in turn, on a parent curve and on the profile curve.
TEST_F(SplinePropertyTest, BoundCurveBoundsEachCoordinatePastTheFileLimit)
{
    const float fMax = PropertyBounds::kLargestFileValue;
    const float fInf = std::numeric_limits<float>::infinity();
    // Values exactly at the limit must pass untouched and the next float beyond must be bounded,
    // which pins the comparison down to a single float step.
    const struct
    {
        const char* m_pszCase;
        float m_fRead;
        bool m_bBounded;
        float m_fBounded;  // X, Y and Length after bounding (NaN: the coordinate's default)
    } kCases[] = {
        {"zero", 0.0f, false, 0.0f},
        {"minus zero", -0.0f, false, -0.0f},
        {"the limit", fMax, false, fMax},
        {"minus the limit", -fMax, false, -fMax},
        {"just past the limit", std::nextafter(fMax, fInf), true, fMax},
        {"just past minus the limit", std::nextafter(-fMax, -fInf), true, -fMax},
        {"1e38", 1e38f, true, fMax},
        {"inf", fInf, true, fMax},
        {"-inf", -fInf, true, -fMax},
        {"nan", std::numeric_limits<float>::quiet_NaN(), true, std::numeric_limits<float>::quiet_NaN()},
    };
    // In the order of the point's fields: X, Y, the two parts of the tangent, Length. They are the
    // same defaults that a point takes for missing XML items.
    const float afDefaults[5] = {0.0f, 0.0f, 1.0f, 0.0f, 0.001f};
    for (const auto& c : kCases)
        for (int nCoordinate = 0; nCoordinate < 5; ++nCoordinate)
            for (const bool bProfile : {false, true})
            {
                const std::string what = std::string(c.m_pszCase) + " coordinate " + std::to_string(nCoordinate) +
                                         (bProfile ? " profile" : " parent");
                App().Reset();
                CSplineProperty& p = Make();
                p.m_bHasParentCurves = true;
                p.EnsureCurveCount(1);
                p.EnsureCurve();
                SLumControlPoint aPoints[2] = {{0.0f, 0.0f, 1.0f, 0.0f, 0.25f}, {1.0f, 1.0f, 0.6f, 0.8f, 0.25f}};
                // Steps from X to the coordinate under test by its index, so the numbering follows
                // the order of the fields in the point.
                float* pCoordinate = &aPoints[1].m_fX + nCoordinate;
                *pCoordinate = c.m_fRead;
                const uint8_t aucStored[2] = {1, 1};
                LumBezierSpline& curve = bProfile ? *p.m_pProfileCurve : p.m_vecParentCurves[0];
                // Puts the points in directly, without going through XML, so the value reaches
                // BoundCurve as it stands. The other curve holds ordinary values, and any warning
                // comes from this one.
                curve.ResetToControlPoints(aPoints, aucStored, 2);
                // Copied before the call, since an acceptable curve must come out bit for bit the
                // same, a -0 included.
                const LumBezierSpline before = curve;
                EXPECT_EQ(PropertyBounds::BoundCurve(p, "Owner"), c.m_bBounded) << what;
                const bool bWarned = App().AllText().find("not finite or too large") != std::string::npos;
                EXPECT_EQ(bWarned, c.m_bBounded) << what << App().AllText();
                ASSERT_EQ(curve.GetControlPoints().size(), 2u) << what;
                if (!c.m_bBounded)
                {
                    ExpectSameCurve(curve, before, what);
                    continue;
                }
                // The condition is written so that a NaN fails it too, as any comparison with NaN
                // is false.
                for (const SLumControlPoint& q : curve.GetControlPoints())
                    for (const float f : {q.m_fX, q.m_fY, q.m_fTangentX, q.m_fTangentY, q.m_fLength})
                        EXPECT_TRUE(std::fabs(f) <= fMax) << what << " " << f;
                // The tangent is made a unit again; the other coordinates are bounded alone.
                if (nCoordinate == 2 || nCoordinate == 3)
                    continue;
                // NaN has no nearer bound, so it turns into the coordinate's default: 0 for X or Y
                // and 0.001 for Length.
                const float fExpected = std::isnan(c.m_fBounded) ? afDefaults[nCoordinate] : c.m_fBounded;
                // The point is still expected at index 1 even when its X has been moved to minus
                // the limit, so bounding must not reorder the points.
                EXPECT_EQ((&curve.GetControlPoints()[1].m_fX)[nCoordinate], fExpected) << what;
            }
}

// A load decodes curve elements before their properties exist, so it reads every item and
// the property takes only its own: that must set the property exactly as ReadXml does, with
// the same messages, whatever parts the property has.
TEST_F(SplinePropertyTest, XmlDecodedAheadReadsAsReadXml)
{
    std::string drawn;
    for (int k = 0; k < 1000; ++k)
        drawn += k % 7 == 0 ? "0.5 " : "0.125 ";
    // The tangent (3, 4) is not of unit length and the second point lists Y before X without a
    // tangent, so both ways of reading have to treat such input alike.
    const std::string points = "<ControlPoint><X>0</X><Y>0.25</Y><TangentX>3</TangentX><TangentY>4</TangentY>"
                               "<Length>0.2</Length></ControlPoint><ControlPoint><Y>1</Y><X>1</X></ControlPoint>";
    // Between them the bodies cover the older single curve and the newer list, drawn samples that
    // are complete and too few, a count far above the children, a negative level, a value that is
    // not a number, and nothing at all.
    const std::string bodies[] = {
        "<Value>2.5</Value><Variance>0.5</Variance><Enabled>true</Enabled><EnabledCombo>2</EnabledCombo>"
        "<Cohesion>0.5</Cohesion><Distribution>1</Distribution><ParentLevel>2</ParentLevel>"
        "<ParentSpline>" + points + "</ParentSpline><ProfileSpline DrawMode=\"true\">" + points +
            "<DrawnCurve>" + drawn + "</DrawnCurve></ProfileSpline>",
        "<CompoundParentSpline Count=\"2\"><Spline>" + points + "</Spline><Other/><Spline/><Spline>" + points +
            "</Spline></CompoundParentSpline><ParentCascade>-0.5</ParentCascade>",
        "<CompoundParentSpline Count=\"900\"><Spline DrawMode=\"true\">" + points +
            "<DrawnCurve>1 2</DrawnCurve></Spline></CompoundParentSpline><ProfileSpline/>",
        "<ParentLevel>-1</ParentLevel><ParentSpline>" + points + "</ParentSpline><Value>x</Value><Variance/>",
        "",
    };
    // Steps of 7 give ten of the 64 combinations, from 0 with no part to 63 with all six, and each
    // flag is seen both on and off. For example 35 = 1 + 2 + 32 has value, variance and profile
    // curve.
    for (int nParts = 0; nParts < 64; nParts += 7)
    {
        for (const std::string& body : bodies)
        {
            auto configure = [nParts](CSplineProperty& p) {
                p.m_bHasValue = (nParts & 1) != 0;
                p.m_bHasVariance = (nParts & 2) != 0;
                p.m_bHasEnabled = (nParts & 4) != 0;
                p.m_bHasEnabledCombo = (nParts & 8) != 0;
                p.m_bHasParentCurves = (nParts & 16) != 0;
                p.m_bHasProfileCurve = (nParts & 32) != 0;
            };
            const std::string what = "parts " + std::to_string(nParts) + " body " + body.substr(0, 40);
            App().Reset();
            CSplineProperty& read = Make("Generation:Read");
            configure(read);
            ReadText(read, body);
            std::string readMessages = App().AllText();
            // Messages carry the property's name, and the two names differ. Replacing the four
            // letters of the first name by the second makes the texts comparable, and the search
            // ends because a replaced spot no longer matches.
            for (size_t n = readMessages.find("Read - "); n != std::string::npos; n = readMessages.find("Read - ", n))
                readMessages.replace(n, 4, "Applied");

            App().Reset();
            CSplineProperty& applied = Make("Generation:Applied");
            configure(applied);
            LumMasterXMLInterface xml;
            ASSERT_TRUE(xml.LoadFromString("<SplineProperty>" + body + "</SplineProperty>"));
            CSplineProperty::SXmlElement element;
            // Decoding takes no property, so it is asked for every item; ApplyXml then picks those
            // that the property's flags allow.
            CSplineProperty::DecodeXml(xml, CSplineProperty::Everything(), element);
            applied.ApplyXml(element);
            EXPECT_EQ(App().AllText(), readMessages) << what;

            // Parts that are switched off may not be written, so the fields are compared directly
            // as well. This catches a value applied to a part that the property does not have.
            EXPECT_EQ(Written(applied), Written(read)) << what;
            EXPECT_EQ(applied.m_fValue, read.m_fValue) << what;
            EXPECT_EQ(applied.m_fVariance, read.m_fVariance) << what;
            EXPECT_EQ(applied.m_bEnabled, read.m_bEnabled) << what;
            EXPECT_EQ(applied.m_nEnabledCombo, read.m_nEnabledCombo) << what;
            ASSERT_EQ(applied.m_vecParentCurves.size(), read.m_vecParentCurves.size()) << what;
            for (size_t i = 0; i < read.m_vecParentCurves.size(); ++i)
                ExpectSameCurve(applied.m_vecParentCurves[i], read.m_vecParentCurves[i], what);
            // Both profile curves must be present or both absent before either one is
            // dereferenced.
            ASSERT_EQ(applied.m_pProfileCurve != nullptr, read.m_pProfileCurve != nullptr) << what;
            if (read.m_pProfileCurve)
                ExpectSameCurve(*applied.m_pProfileCurve, *read.m_pProfileCurve, what);
        }
    }
}

TEST_F(SplinePropertyTest, CohesionZeroIsNotWrittenAndReadsBackAsZero)
{
    CSplineProperty& p = Make();
    p.m_fCohesion = 0.0f;
    CSplineProperty& q = Make("Q");
    // Starts at 0.9 because the document has no cohesion element: the reader has to take its
    // absence as 0, and a reader that left missing items alone would keep 0.9.
    q.m_fCohesion = 0.9f;
    ReadInto(q, Written(p));
    EXPECT_EQ(q.m_fCohesion, 0.0f);
}

} // namespace
