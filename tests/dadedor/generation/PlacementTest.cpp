// Placing children on a parent: the sources (anchors, algorithm, one per parent), knock-out,
// containers, extensions at the parent's ends, the clip range and the guards.
#include "dadedor/node_core/NodeMessageBuckets.h"
#include "tests/dadedor/generation/GenerationTestKinds.h"

namespace {

// Each test sets a generator's properties first, then runs PlaceChildren through Place on a test
// parent and reads the returned records. The records come back in one vector: ordinary children
// first, in ordinal order, then extensions. A removed child stays in its slot with a flag, so the
// tests check the vector's size and the count of removed records separately.
class PlacementTest : public GenerationTest
{
protected:
    // A classic generator with a fixed count of children.
    CGenerator* Counted(int nCount, const SGenTestKindRules& rules = SGenTestKindRules())
    {
        CGenerator* pGenerator = Generator(rules);
        // The count is a curve like other generation settings, so the whole number goes in as a
        // float; 3 becomes 3.0f and yields ordinals 0, 1 and 2.
        SetCurveValue(pGenerator, "Generation:Frequency", static_cast<float>(nCount));
        return pGenerator;
    }
    // Starts from an empty vector on each call, so index 0 is the first record placed now, and
    // passes the parent's own length. The success flag leaves through pbResult because an empty
    // vector alone does not tell a refused placement from one that had nothing to place.
    static std::vector<SChildPlacement> Place(CGenerator* pGenerator, CNode* pParent, bool bForce = false,
                                              bool* pbResult = nullptr)
    {
        std::vector<SChildPlacement> v;
        const bool bResult = pGenerator->PlaceChildren(3u, v, pParent->GetLength(), pParent, bForce);
        if (pbResult != nullptr)
            *pbResult = bResult;
        return v;
    }
    // Counts the flagged records without shrinking the list: after a full knock-out of 20 children
    // this gives 20 while the vector's size is still 20.
    static int Removed(const std::vector<SChildPlacement>& v)
    {
        int n = 0;
        for (const SChildPlacement& p : v)
            n += p.IsRemoved() ? 1 : 0;
        return n;
    }
    static int Extensions(const std::vector<SChildPlacement>& v)
    {
        int n = 0;
        for (const SChildPlacement& p : v)
            n += (p.m_uFlags & SChildPlacement::FLAG_EXTENSION) != 0 ? 1 : 0;
        return n;
    }
};

TEST_F(PlacementTest, WithoutGenerationPropertiesNothingChanges)
{
    // The null template is what leaves the generator without generation properties, which the
    // check two lines below confirms before placement is tried.
    CGenerator* pGenerator = ObjectManager::CreateGenerator(m_pModel.get(), nullptr);
    ASSERT_NE(pGenerator, nullptr);
    EXPECT_FALSE(pGenerator->HasGenerationProperties());
    std::vector<SChildPlacement> v(2);
    v[0].m_nSeed = 77;
    // Having nothing to compute counts as success here, unlike the guards in GuardsStopPlacement,
    // which return false. The two records and the seed of 77 must come through untouched.
    EXPECT_TRUE(pGenerator->PlaceChildren(0u, v, 10.0f, Parent(), false));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].m_nSeed, 77);
    EXPECT_NE(App().AllText().find("No template node, computing for this generator disabled."), std::string::npos);
}

// Records already in the vector stay as they are; the new ones are numbered from 0.
TEST_F(PlacementTest, AppendsAfterExistingRecords)
{
    CGenerator* pGenerator = Counted(3);
    // The one record already present holds values that placement would not give it by chance, 42
    // and 9.0. With three children added the size is 1 + 3 = 4, and the first new record at index
    // 1 has ordinal 0, not 1.
    std::vector<SChildPlacement> v(1);
    v[0].m_nOrdinal = 42;
    v[0].m_fAnglePercent = 9.0f;
    pGenerator->PlaceChildren(3u, v, 10.0f, Parent(), false);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].m_nOrdinal, 42);
    EXPECT_EQ(v[0].m_fAnglePercent, 9.0f);
    EXPECT_EQ(v[1].m_nOrdinal, 0);
    EXPECT_EQ(v[3].m_nOrdinal, 2);
}

// One guard situation per row. An expected count of 0 also demands that PlaceChildren returns
// false; for the rows that place 3 children the returned flag is not checked.
struct SGuardCase
{
    const char* m_pszName;
    bool m_bHandDrawn;
    bool m_bBatched;
    bool m_bForce;
    float m_fActive;  // the Active curve's flat value at the season
    size_t m_nExpected;
};

TEST_F(PlacementTest, GuardsStopPlacement)
{
    const SGuardCase cases[] = {
        {"plain", false, false, false, 1.0f, 3},
        {"hand drawn", true, false, false, 1.0f, 0},
        {"batched unforced", false, true, false, 1.0f, 0},
        {"batched forced", false, true, true, 1.0f, 3},
        {"absent in the season", false, false, false, 0.0f, 0},
    };
    for (const SGuardCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        SGenTestKindRules rules;
        // The kind's rules are handed over when the generator is created, so they are filled in
        // before Counted, while the hand-drawn flag is a member of the generator and can be set
        // afterwards.
        rules.m_bBatched = c.m_bBatched;
        CGenerator* pGenerator = Counted(3, rules);
        pGenerator->m_bHandDrawn = c.m_bHandDrawn;
        // m_fActive is not written to the curve; it only picks a profile shape. 1.0 is above 0.5
        // and takes preset 1, which keeps the generator present, while 0.0 takes preset 2, which
        // makes it absent.
        Curve(pGenerator, "Generation:Shared:Active")->m_pProfileCurve->SetPreset(c.m_fActive > 0.5f ? 1 : 2);
        // The profile was changed directly on the curve, so the presence in the season has to be
        // worked out again before placement can respect it.
        pGenerator->UpdateSeasonPresence();
        // Starts as true so that the later EXPECT_FALSE can pass only if Place has written the
        // flag.
        bool bResult = true;
        EXPECT_EQ(Place(pGenerator, Parent(), c.m_bForce, &bResult).size(), c.m_nExpected);
        if (c.m_nExpected == 0)
        {
            EXPECT_FALSE(bResult);
        }
    }
}

struct SKnockoutCase
{
    const char* m_pszName;
    float m_fKnockout;
    int m_nResolutionPreset;  // profile shape of Resolution at the season
    int m_nExpectedRemoved;
};

// Two independent ways to lose children are tried on 20 records: the knock-out value, and the
// Resolution profile with knock-out at 0. Preset 2 of the profile keeps all 20 and preset 1
// removes all 20, so rows that test the knock-out value use preset 2.
TEST_F(PlacementTest, KnockOut)
{
    const SKnockoutCase cases[] = {
        {"zero everywhere keeps all", 0.0f, 2, 0},
        {"full knock-out removes all", 1.0f, 2, 20},
        {"resolution alone removes all", 0.0f, 1, 20},
    };
    for (const SKnockoutCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        CGenerator* pGenerator = Counted(20);
        SetCurveValue(pGenerator, "Generation:Knockout", c.m_fKnockout);
        Curve(pGenerator, "Generation:Resolution")->m_pProfileCurve->SetPreset(c.m_nResolutionPreset);
        const std::vector<SChildPlacement> v = Place(pGenerator, Parent());
        ASSERT_EQ(v.size(), 20u);
        EXPECT_EQ(Removed(v), c.m_nExpectedRemoved);
    }
}

// A knock-out of one half removes records by the generator's own stream: the same records on
// every call, and about half of them.
TEST_F(PlacementTest, PartialKnockOutIsRepeatable)
{
    CGenerator* pGenerator = Counted(200);
    SetCurveValue(pGenerator, "Generation:Knockout", 0.5f);
    // Both calls use the same generator with nothing reset between them, so equal results mean
    // that placement restarts its random stream on each call instead of continuing it.
    const std::vector<SChildPlacement> a = Place(pGenerator, Parent());
    const std::vector<SChildPlacement> b = Place(pGenerator, Parent());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].IsRemoved(), b[i].IsRemoved());
    // With a chance of one half, 200 records lose about 100. If the draws are independent the
    // standard deviation is about 7, so the bounds of 60 and 140 are more than five deviations
    // away and still catch a stream that is heavily one-sided.
    EXPECT_GT(Removed(a), 60);
    EXPECT_LT(Removed(a), 140);
}

// Include and Exclude hold force names separated by spaces. An empty Include sets no condition,
// but a name that matches no mesh force removes every record, so the two must not be treated
// alike.
struct SContainerCase
{
    const char* m_pszName;
    const char* m_pszInclude;
    const char* m_pszExclude;
    // Makes the parent fail to give an attach point. Without a point nothing can be shown to lie
    // inside a container, so an include list removes all four records and an exclude list keeps
    // all four.
    bool m_bRefuseAttach;
    // Expected removed flags of the 4 records at 0.125, 0.375, 0.625, 0.875 of a parent of
    // length 8 (points at z 1, 3, 5, 7); the slab forces hold z 0-4 ("Low") and 4-8 ("High").
    bool m_abRemoved[4];
};

// Exclusion wins over inclusion: with both slabs included and "High" excluded, the records at z 5
// and 7 are removed although they lie in an included slab.
TEST_F(PlacementTest, Containers)
{
    const SContainerCase cases[] = {
        {"include low", "Low", "", false, {false, false, true, true}},
        {"include both", "Low High", "", false, {false, false, false, false}},
        {"include names no mesh force", "Nothing", "", false, {true, true, true, true}},
        {"exclude high", "", "High", false, {false, false, true, true}},
        {"include all exclude high", "Low High", "High", false, {false, false, true, true}},
        {"attach point not found", "Low", "", true, {true, true, true, true}},
        {"exclude without attach point", "", "Low", true, {false, false, false, false}},
    };
    for (const SContainerCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        // Each case starts with a new model so that the forces of the previous case are not found
        // by name. It has to be replaced before the forces and the generator are made, as both
        // belong to the current model.
        m_pModel = std::make_unique<CTreeModel>();
        auto* pLow = new CSlabForce(m_pModel.get(), 0.0f, 4.0f);
        m_pModel->AddForce(pLow, "Low");
        auto* pHigh = new CSlabForce(m_pModel.get(), 4.0f, 8.0f);
        m_pModel->AddForce(pHigh, "High");
        // A new force takes its type name at its first update; the containers name these.
        pLow->SetName("Low");
        pHigh->SetName("High");
        CGenerator* pGenerator = Counted(4);
        SetBool(pGenerator, "Generation:Orientation:Balanced", true);
        // Positions from the steps: four steps of one child at their middles.
        SetBool(pGenerator, "Generation:Steps:Enabled", true);
        // Four children over four steps leave one per step, at (i + 0.5) / 4: 0.125, 0.375, 0.625
        // and 0.875. On the parent of length 8 they fall at 1, 3, 5 and 7, clear of the slab
        // border at 4.
        SetCurveValue(pGenerator, "Generation:Steps:Number", 4.0f);
        pGenerator->FindProperty("Generation:Shared:Force Mesh Containers:Include")->SetString(c.m_pszInclude);
        pGenerator->FindProperty("Generation:Shared:Force Mesh Containers:Exclude")->SetString(c.m_pszExclude);
        pGenerator->Refresh();
        pGenerator->UpdateGenerationState();
        CGenTestNode* pParent = Parent(8.0f);
        pParent->m_bRefuseAttach = c.m_bRefuseAttach;
        const std::vector<SChildPlacement> v = Place(pGenerator, pParent);
        ASSERT_EQ(v.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(v[i].IsRemoved(), c.m_abRemoved[i]) << i;
    }
}

// m_vSources gives the index of the parent's end that each extension grows from, or -5 for the one
// at the bottom. m_fPosition is 1.0 for the ends and 0.0 for the bottom, and has no effect in rows
// without extensions.
struct SExtensionCase
{
    const char* m_pszName;
    int m_nExtend;
    std::vector<SNodeEndInfo> m_vEnds;
    // Expected extension records: their anchor sources, in order.
    std::vector<int> m_vSources;
    float m_fPosition;
};

TEST_F(PlacementTest, ExtensionsAtTheParentsEnds)
{
    // As the rows below use them, the values are the number of points, the base radius, the tip
    // radius, the skinny flag and the broken flag. Each constant differs from this one in what its
    // row tests.
    const SNodeEndInfo fat{3, 0.4f, 0.3f, false, false};
    const SNodeEndInfo skinny{3, 0.4f, 0.1f, true, false};
    const SNodeEndInfo broken{3, 0.4f, 0.3f, false, true};
    const SNodeEndInfo closed{3, 0.4f, 0.0f, false, false};
    const SNodeEndInfo empty{0, 0.0f, 0.0f, false, false};
    const SNodeEndInfo flatBase{3, 0.0f, 0.3f, false, false};
    // An end that is passed over keeps its number: with a closed end before a fat one, the single
    // extension has source 1, not 0. The bottom rule ignores how many ends there are and gives one
    // record for a fork, or none when the base radius is 0.
    const SExtensionCase cases[] = {
        {"none", CGenerator::EXTEND_NONE, {fat}, {}, 1.0f},
        {"split 1 on one end", CGenerator::EXTEND_SPLIT_1, {fat}, {0}, 1.0f},
        {"split 1 on a fork", CGenerator::EXTEND_SPLIT_1, {fat, fat}, {0}, 1.0f},
        {"split 2 on a fork", CGenerator::EXTEND_SPLIT_2, {fat, fat}, {1}, 1.0f},
        {"any", CGenerator::EXTEND_ANY, {fat, skinny, broken}, {0, 1, 2}, 1.0f},
        {"skinny", CGenerator::EXTEND_SKINNY, {fat, skinny}, {1}, 1.0f},
        {"fat", CGenerator::EXTEND_FAT, {fat, skinny}, {0}, 1.0f},
        {"breaks only", CGenerator::EXTEND_BREAKS_ONLY, {fat, broken}, {1}, 1.0f},
        {"zero tip radius", CGenerator::EXTEND_ANY, {closed, fat}, {1}, 1.0f},
        {"no points", CGenerator::EXTEND_ANY, {empty}, {}, 1.0f},
        {"bottom", CGenerator::EXTEND_BOTTOM, {fat, fat}, {-5}, 0.0f},
        {"bottom of zero radius", CGenerator::EXTEND_BOTTOM, {flatBase}, {}, 0.0f},
    };
    for (const SExtensionCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        SGenTestKindRules rules;
        CGenerator* pGenerator = Counted(2, rules);
        SetInt(pGenerator, "Generation:Shared:Extend parent", c.m_nExtend);
        CGenTestNode* pParent = Parent();
        pParent->m_vEnds = c.m_vEnds;
        const std::vector<SChildPlacement> v = Place(pGenerator, pParent);
        // The two ordinary children come first, so the extensions start at index 2; the "any" row
        // with three ends gives 5 records.
        ASSERT_EQ(v.size(), 2u + c.m_vSources.size());
        for (size_t i = 0; i < c.m_vSources.size(); ++i)
        {
            const SChildPlacement& p = v[2 + i];
            EXPECT_EQ(p.m_nAnchorSource, c.m_vSources[i]);
            // Compares the whole flag word, so a second flag next to the extension flag would fail
            // too.
            EXPECT_EQ(p.m_uFlags, SChildPlacement::FLAG_EXTENSION);
            EXPECT_EQ(p.m_fRelativePercent, c.m_fPosition);
            EXPECT_EQ(p.m_fAbsolutePercent, c.m_fPosition);
            // Extensions continue the numbering of the ordinary children, so after ordinals 0 and
            // 1 the first extension has ordinal 2.
            EXPECT_EQ(p.m_nOrdinal, static_cast<int>(2 + i));
        }
    }
}

// The clip range is First - c .. Last + c: records outside it are removed, not clamped, and
// extensions are never clipped.
TEST_F(PlacementTest, ClipRange)
{
    CGenerator* pGenerator = Counted(4);
    SetBool(pGenerator, "Generation:Steps:Enabled", true);
    SetCurveValue(pGenerator, "Generation:Steps:Number", 4.0f);
    SetCurveValue(pGenerator, "Generation:Last", 0.5f);
    SetInt(pGenerator, "Generation:Shared:Extend parent", CGenerator::EXTEND_ANY);
    CSplineProperty* pClip = Curve(pGenerator, "Generation:Shared:Boundaries:Clip");

    // Without the switch nothing is clipped.
    std::vector<SChildPlacement> v = Place(pGenerator, Parent());
    // Four stepped children plus one extension, which is always the last record, at index 4.
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(Removed(v), 0);

    // The switch and the margin are written straight into the curve's members, so OnEdited and
    // Refresh follow to make the generator take them. A margin of 0 leaves the clip range at
    // exactly First to Last.
    pClip->m_bEnabled = true;
    pClip->m_fValue = 0.0f;
    pClip->OnEdited();
    pGenerator->Refresh();
    // Relative 0.125 .. 0.875 give absolute 0.0625 .. 0.4375: all inside [0, 0.5].
    v = Place(pGenerator, Parent());
    EXPECT_EQ(Removed(v), 0);

    // Position pushes everything down by 0.25: the two lowest fall below 0 and are removed.
    SetCurveValue(pGenerator, "Generation:Shared:Position", -0.25f);
    // The absolute positions are now -0.1875, -0.0625, 0.0625 and 0.1875. The first record must
    // keep its negative position, which shows that it was removed and not moved to the border.
    v = Place(pGenerator, Parent());
    ASSERT_EQ(v.size(), 5u);
    EXPECT_TRUE(v[0].IsRemoved());
    EXPECT_TRUE(v[1].IsRemoved());
    EXPECT_FALSE(v[2].IsRemoved());
    EXPECT_LT(v[0].m_fAbsolutePercent, 0.0f);
    EXPECT_FALSE(v[4].IsRemoved());
    EXPECT_EQ(v[4].m_uFlags, SChildPlacement::FLAG_EXTENSION);

    // Last 0.25 with no margin: the extension at 1.0 still stays.
    SetCurveValue(pGenerator, "Generation:Shared:Position", 0.0f);
    SetCurveValue(pGenerator, "Generation:Last", 0.25f);
    v = Place(pGenerator, Parent());
    EXPECT_FALSE(v[4].IsRemoved());
}

TEST_F(PlacementTest, AnchorsOfTheParent)
{
    // The count of 3 is there to be overruled: while the parent offers anchors, its 2 records
    // decide how many children there are.
    CGenerator* pGenerator = Counted(3);
    SetCurveValue(pGenerator, "Generation:First", 0.2f);
    SetInt(pGenerator, "Generation:Anchors", 2);
    CGenTestNode* pParent = Parent();
    pParent->m_bAnchors = true;
    pParent->m_nAnchorRecords = 2;

    std::vector<SChildPlacement> v = Place(pGenerator, pParent);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].m_nAnchorSource, 1);
    // The test parent notes what it was asked: the First and Last range, here 0.2 to the untouched
    // 1.0, and the anchor choice set on the generator.
    EXPECT_FLOAT_EQ(pParent->m_fAnchorFirst, 0.2f);
    EXPECT_FLOAT_EQ(pParent->m_fAnchorLast, 1.0f);
    EXPECT_EQ(pParent->m_nAnchorChoice, 2);
    // Placement itself sets this flag, and the property bar follows it: the Anchors property
    // appears and the Mode property goes, so what is shown depends on the last parent placed on.
    EXPECT_TRUE(pGenerator->m_bAnchorsUsed);
    EXPECT_TRUE(pGenerator->IsPropertyShown(pGenerator->m_pAnchorsProperty));
    EXPECT_FALSE(pGenerator->IsPropertyShown(pGenerator->m_pModeProperty));

    // No usable anchor: nothing placed and the warning posted for the parent.
    pParent->m_nAnchorRecords = 0;
    v = Place(pGenerator, pParent);
    EXPECT_TRUE(v.empty());
    // Posted messages are merged before the entries are read; the entry must then name the parent
    // in its set of nodes.
    pGenerator->m_cMessages.Merge();
    ASSERT_EQ(pGenerator->m_cMessages.GetEntries().size(), 1u);
    const SNodeMessageEntry& entry = pGenerator->m_cMessages.GetEntries()[0];
    // Compares the first 30 characters only, with the leading "1" that is part of the stored text,
    // so the rest of the message may change.
    EXPECT_EQ(std::string(entry.m_pszMessage).substr(0, 30), "1Unable to find anchor for nod");
    EXPECT_EQ(entry.m_setNodes.count(pParent), 1u);

    // A parent without anchors goes back to the algorithm, and the anchor choice is hidden again.
    pParent->m_bAnchors = false;
    EXPECT_EQ(Place(pGenerator, pParent).size(), 3u);
    EXPECT_FALSE(pGenerator->m_bAnchorsUsed);
    EXPECT_FALSE(pGenerator->IsPropertyShown(pGenerator->m_pAnchorsProperty));
}

TEST_F(PlacementTest, OnePerParentKinds)
{
    SGenTestKindRules frond;
    frond.m_bOnePerParent = true;
    // Neither the count of 5 nor the extension setting has an effect on a one-per-parent kind: it
    // gets a single plain record at the end of the parent, with source -1 because no anchor or end
    // supplied it.
    CGenerator* pGenerator = Counted(5, frond);
    SetInt(pGenerator, "Generation:Shared:Extend parent", CGenerator::EXTEND_ANY);
    std::vector<SChildPlacement> v = Place(pGenerator, Parent());
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].m_fRelativePercent, 1.0f);
    EXPECT_EQ(v[0].m_nAnchorSource, -1);
    EXPECT_EQ(v[0].m_uFlags, 0);

    // An end-only kind gets its child through the extension rule instead.
    SGenTestKindRules cap = frond;
    // Copied from the frond rules, so the kind is still one per parent. There is one record again
    // at 1.0, but it now carries the extension flag, and no plain record stands beside it.
    cap.m_bEndOnly = true;
    pGenerator = Counted(5, cap);
    SetInt(pGenerator, "Generation:Shared:Extend parent", CGenerator::EXTEND_ANY);
    v = Place(pGenerator, Parent());
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].m_fRelativePercent, 1.0f);
    EXPECT_EQ(v[0].m_uFlags, SChildPlacement::FLAG_EXTENSION);
}

} // namespace
