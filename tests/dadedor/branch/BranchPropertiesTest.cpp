// The branch class's record table (its invariants and a few anchored rows), the property
// rules of nodes and generators, the tabs, the names and the template operations, and the
// curve sampler's read forms.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "tests/dadedor/branch/BranchFixture.h"

namespace {

using namespace BranchValue;

// Hands out the record table of one static node, so the reference stays valid after the call and
// the tests can keep it. The tests address records by position, so a record inserted in the middle
// of the table shifts the literal indices used throughout.
const PropertyRecordTable& Records()
{
    static CBranchNode s_node;
    // Registration runs on each call, not just the first, so callers such as IndexOf rely on a
    // repeated registration leaving the table as it was. SecondRegistrationChangesNothing checks
    // that.
    s_node.RegisterProperties();
    return s_node.GetPropertyRecords();
}

// Scans for an exact path match and gives the record's position, or -1 for an unknown name. A
// caller that indexes the table directly with the result needs a name known to exist.
int IndexOf(const std::string& name)
{
    const PropertyRecordTable& v = Records();
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].m_sPath == name)
            return static_cast<int>(i);
    return -1;
}

// A generator property table with one plain property per record, values at the defaults.
struct STable
{
    // Walks the records in table order, so that position n of the property table belongs to record
    // n. The filters and the tests below both count on this match.
    STable()
    {
        const PropertyRecordTable& v = Records();
        for (const SPropertyRecord& r : v)
        {
            auto p = std::make_unique<LumProperty>(r.m_sPath, nullptr, r.m_nType, true);
            p->SetRawValue(r.m_defaultValue);
            // The raw pointer has to be taken before the next line, because the move leaves p
            // null.
            m_vTable.push_back(p.get());
            m_vOwned.push_back(std::move(p));
        }
    }
    // Takes a record index from 0 to 175 and does no range check.
    LumProperty* operator[](int n) { return m_vTable[n]; }
    // Non-owning view in the form the template's methods take; the objects belong to m_vOwned and
    // live as long as the STable.
    NodePropertyTable m_vTable;
    std::vector<std::unique_ptr<LumProperty>> m_vOwned;
};

}  // namespace

TEST(BranchRecordTableTest, EveryIndexOnceAndOrderIsAPermutation)
{
    const PropertyRecordTable& v = Records();
    // An ASSERT, since the literal indices used in these tests mean nothing once the count is
    // different.
    ASSERT_EQ(v.size(), 176u);
    std::set<std::string> names;
    for (const SPropertyRecord& r : v)
    {
        EXPECT_FALSE(r.m_sPath.empty());
        // insert().second is false for a path already seen. Paths must be unique because IndexOf
        // stops at the first match and the name map holds one index per path.
        EXPECT_TRUE(names.insert(r.m_sPath).second) << r.m_sPath;
        EXPECT_TRUE(r.m_bSaved) << r.m_sPath;
        EXPECT_GE(r.m_nUpdateGroup, -1);
        EXPECT_LE(r.m_nUpdateGroup, 3);
        // Reads as an implication: a record with option names must be an Integer without a node
        // curve or a generator curve. Records without option names pass whatever their type.
        EXPECT_TRUE(r.m_vOptionNames.empty() || (r.m_nType == LUM_PROPERTY_INTEGER && !r.m_bCurve && !r.m_bGeneratorCurve))
            << r.m_sPath;
    }
    CBranchNode node;
    node.RegisterProperties();
    const std::vector<int>& order = node.GetPropertyOrder();
    ASSERT_EQ(order.size(), 176u);
    // The set drops duplicates. 176 entries that are still 176 distinct values, with a smallest of
    // 0 and a largest of 175, leave no gap, so each record index appears in the order exactly
    // once.
    std::set<int> seen(order.begin(), order.end());
    EXPECT_EQ(seen.size(), 176u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 175);
    // Anchored places of the display order.
    EXPECT_EQ(order[0], 71);
    EXPECT_EQ(order[1], 170);
    EXPECT_EQ(order[56], 12);
    EXPECT_EQ(order[175], 136);
    EXPECT_EQ(CBranchNode::GetSeedPropertyPosition(), 2);
    EXPECT_EQ(node.GetSeedSlots(),
              (std::vector<std::string>{"Random Seeds:Spine", "Random Seeds:Branch", "Random Seeds:LOD",
                                        "Random Seeds:Vertex colors"}));
}

TEST(BranchRecordTableTest, KeyIndicesAndNameMap)
{
    struct Case
    {
        int n;
        const char* psz;
    } cases[] = {{134, "Decorator:Enabled"}, {12, "Skin:Type"},          {18, "Materials:Branch"},
                 {159, "Materials:Extension"}, {56, "Wind:Weight"},      {0, "Segments:Accuracy"},
                 {151, "Spine:Length:Match one v tile"}, {175, "Growth:Unfurl"}, {160, "Vertex Color:Hidden Green:Value"}};
    CBranchNode node;
    node.RegisterProperties();
    for (const Case& c : cases)
    {
        // Each name is looked up two ways that must agree: by scanning the shared table, and
        // through the name map of a node registered here.
        EXPECT_EQ(IndexOf(c.psz), c.n);
        EXPECT_EQ(node.GetPropertyRecordIndex().at(c.psz), c.n);
    }
    EXPECT_EQ(CBranchNode::GetWindWeightIndex(), 56);
}

TEST(BranchRecordTableTest, SeedRowsCoverTheirWholeRange)
{
    for (const char* psz : {"Spine:Break:Seed", "Spine:Noise:Seed", "Skin:Splits:Seed", "Displacement:Seed",
                            "Displacement:Shape:Seed", "Displacement:Flares:Seed", "Growth:Noise:Seed"})
    {
        const SPropertyRecord& r = Records()[IndexOf(psz)];
        EXPECT_EQ(r.m_nType, LUM_PROPERTY_INTEGER) << psz;
        // The default and the variance together give the range: 15000 - 15000 = 0 and 15000 +
        // 15000 = 30000, which are the two limits checked below. Changing one of the four numbers
        // alone breaks that match.
        EXPECT_EQ(r.m_defaultValue.m_nInt, 15000) << psz;
        EXPECT_EQ(r.m_defaultVariance.m_nInt, 15000) << psz;
        EXPECT_EQ(r.m_fLowerLimit, 0.0f) << psz;
        EXPECT_EQ(r.m_fUpperLimit, 30000.0f) << psz;
        EXPECT_TRUE(r.m_bFlagE1) << psz;  // seed value
        EXPECT_TRUE(r.m_bGeneratorCurve) << psz;
    }
}

TEST(BranchRecordTableTest, AnchoredRows)
{
    const PropertyRecordTable& v = Records();
    // "Segments:Radial:Absolute": an Integer curve 0..100000, default 3, own and parent curves.
    const SPropertyRecord& radial = v[13];
    EXPECT_EQ(radial.m_nType, LUM_PROPERTY_INTEGER);
    EXPECT_EQ(radial.m_defaultValue.m_nInt, 3);
    EXPECT_TRUE(radial.m_bCurve && radial.m_bGeneratorCurve && radial.m_bShowValue && !radial.m_bFlagA4);
    EXPECT_EQ(radial.m_fUpperLimit, 100000.0f);
    EXPECT_EQ(v[0].m_defaultValue.m_nInt, 50);
    EXPECT_EQ(v[0].m_fUpperLimit, 100000.0f);
    // The alternative and paired fields hold record indices, so they must follow when records
    // move. Pairing need not be one to one: 18 and 159 both name 29.
    EXPECT_EQ(v[14].m_nAlternativeRecord, 13);
    EXPECT_EQ(v[16].m_nAlternativeRecord, 15);
    EXPECT_EQ(v[18].m_nPairedRecord, 29);
    EXPECT_EQ(v[159].m_nPairedRecord, 29);
    EXPECT_TRUE(v[18].m_bMaterialList);
    EXPECT_TRUE(v[29].m_bDisplacementSource);
    // 0.001 has no exact binary form, so it is compared within a few units in the last place; the
    // limits of -1 below are exact and use plain equality.
    EXPECT_FLOAT_EQ(v[62].m_fLowerLimit, 0.001f);  // "Physics:Radius scalar"
    EXPECT_EQ(v[72].m_fLowerLimit, -1.0f);          // "Skin:Roll"
    EXPECT_EQ(v[10].m_fLowerLimit, -1.0f);          // "Spine:Orientation:Roll"
    // The lowest finite float as the limit, which leaves this record unbounded below in practice.
    EXPECT_EQ(v[11].m_fLowerLimit, -FLT_MAX);
    EXPECT_EQ(v[3].m_nUpdateGroup, 0);              // spine seed
    EXPECT_EQ(v[150].m_nUpdateGroup, 2);            // LOD seed
    EXPECT_EQ(v[153].m_nUpdateGroup, 3);            // vertex colour seed
    EXPECT_EQ(v[108].m_nProfilePreset, 21);
    EXPECT_EQ(v[5].m_nListCurvePreset, 9);
    EXPECT_FLOAT_EQ(v[136].m_defaultValue.m_fReal, 1.05f);
    EXPECT_TRUE(v[48].m_defaultValue.m_ucBool);
    // Enumerations and their defaults.
    EXPECT_EQ(v[12].m_vOptionNames.size(), 4u);
    EXPECT_EQ(v[12].m_vOptionNames[0], "Polygons");
    EXPECT_EQ(v[12].m_defaultValue.m_nInt, 0);
    // Indexing the option list with the default value checks the text the default selects, not its
    // number. Options may be reordered as long as the default moves with them.
    EXPECT_EQ(v[24].m_vOptionNames[v[24].m_defaultValue.m_nInt], "Relative (keep aspect ratio)");
    EXPECT_EQ(v[163].m_vOptionNames[v[163].m_defaultValue.m_nInt], "All descendants");
    for (int n : {152, 154, 156})
        EXPECT_EQ(v[n].m_vOptionNames[v[n].m_defaultValue.m_nInt], "Offset from parent");
    EXPECT_EQ(v[86].m_vOptionNames[2], "Parent's start and end");
}

TEST(BranchRecordTableTest, ChangeFlagsDecideWhatRecomputes)
{
    const PropertyRecordTable& v = Records();
    struct Case
    {
        int n;
        // The initialisers below fill these five flags in this order. Row 71, for instance, reads
        // as: invalidates the node, not the geometry, not the root, no bar refresh, plain Boolean.
        bool bNode, bGeometry, bRoot, bBarIfSelected, bPlain;
    } cases[] = {
        {46, true, true, false, true, false},    // welding enabled refreshes the bar
        {128, true, true, true, false, false},   // stop shape control invalidates the root
        {151, true, true, true, false, false},   // match one v tile too
        {70, true, true, false, false, true},    // edit global wind stays a plain Boolean
        {55, true, true, false, false, false},   // wind apply becomes "Generated"/"True"/"False"
        {48, false, true, false, false, false},  // intersection blend enabled: geometry only
        {105, true, true, false, false, false},  // season rows: the placement accumulates them
        {53, false, false, false, false, false}, // dynamic LOD segments: no recompute
        {54, false, false, false, false, false},
        {150, true, false, false, false, false}, // dynamic LOD weight: recompute without G
        {66, false, false, false, false, false}, // hand drawn new curve fit
        {71, true, false, false, false, true},   // convert to hand drawn
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(v[c.n].m_bInvalidatesNode, c.bNode) << c.n;
        EXPECT_EQ(v[c.n].m_bInvalidatesGeometry, c.bGeometry) << c.n;
        EXPECT_EQ(v[c.n].m_bInvalidatesRoot, c.bRoot) << c.n;
        EXPECT_EQ(v[c.n].m_bRefreshBarWhenSelected, c.bBarIfSelected) << c.n;
        EXPECT_EQ(v[c.n].m_bPlainBoolean, c.bPlain) << c.n;
    }
    // "Hand Drawn:Resample:Curve fit scalar" only resets the control points.
    EXPECT_TRUE(v[68].m_bRefitsHandDrawn);
    // The negated OR requires both flags to be false.
    EXPECT_FALSE(v[68].m_bInvalidatesNode || v[68].m_bInvalidatesGeometry);
    // "Skin:Welding:Blend:Lighting": a profile curve without value or variance.
    EXPECT_TRUE(v[84].m_bCurve);
    EXPECT_FALSE(v[84].m_bShowValue || v[84].m_bFlagA4 || v[84].m_bInvalidatesNode);
}

TEST(BranchRecordTableTest, SecondRegistrationChangesNothing)
{
    CBranchNode node;
    node.RegisterProperties();
    // A copy rather than a reference, so the registrations that follow cannot change the values
    // compared against.
    const PropertyRecordTable before = node.GetPropertyRecords();
    node.RegisterProperties();
    CBranchNode other;
    other.RegisterProperties();
    // Read through a second node, which also shows that registering another node gives the same
    // table.
    const PropertyRecordTable& after = other.GetPropertyRecords();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_EQ(after[i].m_sPath, before[i].m_sPath);
        // Comparing the raw bits covers Integer, real and Boolean defaults with one check, without
        // looking at the record's type.
        EXPECT_EQ(after[i].m_defaultValue.m_uiBits, before[i].m_defaultValue.m_uiBits);
    }
    // A slot list that grew with each registration would hold more than four entries here.
    EXPECT_EQ(other.GetSeedSlots().size(), 4u);
}

// Adds nothing to BranchTest; it gives the rule tests a suite name of their own while they use the
// base fixture's model, template and generator.
class BranchPropertyRulesTest : public BranchTest
{
};

TEST_F(BranchPropertyRulesTest, GeneratorFilterVertexColoursAndDecorators)
{
    STable t;
    CBranchNode& tpl = *m_pTemplate;
    // Vertex colours off: none shown; on: all, the hidden green included.
    for (int n : {152, 153, 160})
    {
        EXPECT_FALSE(tpl.GetPropertyState(t[n], t.m_vTable, false, false)) << n;
        EXPECT_TRUE(tpl.GetPropertyState(t[n], t.m_vTable, false, true)) << n;
    }
    // These rows stay hidden on an ordinary generator even with the vertex colour switch on, so
    // the switch alone cannot explain a hidden row.
    for (int n : {134, 111, 48, 47, 74, 66, 67, 68, 69, 170, 6, 135, 136, 57, 58, 70, 91})
        EXPECT_FALSE(tpl.GetPropertyState(t[n], t.m_vTable, false, true)) << n;
    EXPECT_TRUE(tpl.GetPropertyState(t[12], t.m_vTable, false, true));
    EXPECT_TRUE(tpl.GetPropertyState(t[0], t.m_vTable, false, true));

    // A decorator generator shows only its decorator, branch material, UV and lightmap rows,
    // and of those still hides "Decorator:Enabled" and "Lightmap:Weight".
    t[134]->SetBool(true);
    // Gathers the visible records first, so they can be checked from both sides: nothing outside
    // the allowed names may appear, and certain rows must appear.
    std::set<int> shown;
    for (int n = 0; n < 176; ++n)
        if (tpl.GetPropertyState(t[n], t.m_vTable, false, true))
            shown.insert(n);
    for (int n : shown)
    {
        // find() == 0 is a prefix test: a name that holds the text further in gives a larger
        // position, and one without it gives npos.
        const std::string& name = Records()[n].m_sPath;
        EXPECT_TRUE(name.find("Decorator:") == 0 || name == "Materials:Branch" || name.find("UV Mapping:") == 0) << name;
    }
    // 135 and 136 were hidden above while the decorator was off, so this shows that the switch
    // brings them in. 134 and 91 stay hidden in both states.
    EXPECT_TRUE(shown.count(135) && shown.count(136) && shown.count(18) && shown.count(158));
    EXPECT_FALSE(shown.count(134) || shown.count(91));
}

TEST_F(BranchPropertyRulesTest, ShapeControlStyleAndFractionalU)
{
    STable t;
    struct Case
    {
        int nStyle;
        bool bPosition, bSize, bDistributionStyle, bDistribution;
    } cases[] = {{0, false, false, false, false}, {1, true, true, true, true}, {2, false, false, false, true}};
    // One table serves all three styles in turn. Style 1 enables the five rows, so the style 2
    // pass also shows that position, size and distribution style are disabled again and not merely
    // left at their start state.
    for (const Case& c : cases)
    {
        t[122]->SetInt(c.nStyle);
        // Called for its side effect, with the result ignored: a query about record 0 also
        // refreshes the enabled state of the dependent rows in the table. Without it the checks
        // below would read the state from before SetInt.
        m_pTemplate->GetPropertyState(t[0], t.m_vTable, false, true);
        EXPECT_EQ(t[123]->IsEnabled(), c.bPosition) << c.nStyle;
        EXPECT_EQ(t[124]->IsEnabled(), c.bSize) << c.nStyle;
        EXPECT_EQ(t[125]->IsEnabled(), c.bSize) << c.nStyle;
        EXPECT_EQ(t[163]->IsEnabled(), c.bDistributionStyle) << c.nStyle;
        EXPECT_EQ(t[126]->IsEnabled(), c.bDistribution) << c.nStyle;
    }
    t[164]->SetBool(true);
    // The new value of 164 reaches the rows that depend on it only through another filter call: 19
    // and 20 go off and 165 comes on.
    m_pTemplate->GetPropertyState(t[0], t.m_vTable, false, true);
    EXPECT_FALSE(t[19]->IsEnabled());
    EXPECT_FALSE(t[20]->IsEnabled());
    EXPECT_TRUE(t[165]->IsEnabled());
    // The generator filter never disables "Welding:" rows by the skin type.
    t[12]->SetInt(1);
    EXPECT_TRUE(m_pTemplate->GetPropertyState(t[46], t.m_vTable, false, true));
    EXPECT_TRUE(t[46]->IsEnabled());
    // Record 102, unlike the welding row, does follow the skin type: enabled at 1 and disabled at
    // 0.
    m_pTemplate->GetPropertyState(t[102], t.m_vTable, false, true);
    EXPECT_TRUE(t[102]->IsEnabled());
    t[12]->SetInt(0);
    m_pTemplate->GetPropertyState(t[102], t.m_vTable, false, true);
    EXPECT_FALSE(t[102]->IsEnabled());
}

TEST_F(BranchPropertyRulesTest, NodeFilterOnOverrideProperties)
{
    CBranchNode* p = NewBranch();
    // The edit properties have to be built before GetEditProperty can return one;
    // RemoveNodeProperties at the end takes them down again.
    p->BuildNodeProperties(p->GetPropertyRecords());
    ASSERT_NE(p->GetEditProperty(160), nullptr);
    // A node reads the vertex colour switch from the model, whereas the generator filter above is
    // passed it as an argument.
    m_model.m_bComputeVertexColors = true;
    EXPECT_FALSE(p->IsPropertyShown(p->GetEditProperty(160)));  // hidden green, nodes only
    EXPECT_TRUE(p->IsPropertyShown(p->GetEditProperty(153)));
    m_model.m_bComputeVertexColors = false;
    EXPECT_FALSE(p->IsPropertyShown(p->GetEditProperty(153)));
    for (int n : {134, 111, 48, 47, 74, 66, 67, 68, 69, 57, 58, 70})
        EXPECT_FALSE(p->IsPropertyShown(p->GetEditProperty(n))) << n;
    // Welding rows are disabled on nodes with a SubD skin.
    SetInt(p, 12, 2);
    // Shown and enabled are separate answers: with skin type 2 the row is still listed but cannot
    // be edited. On a generator the same row stays enabled.
    EXPECT_TRUE(p->IsPropertyShown(p->GetEditProperty(46)));
    EXPECT_FALSE(p->GetEditProperty(46)->IsEnabled());
    SetInt(p, 12, 0);
    // Only the side effect matters here: the query brings the enabled state up to date with the
    // new skin type.
    p->IsPropertyShown(p->GetEditProperty(46));
    EXPECT_TRUE(p->GetEditProperty(46)->IsEnabled());
    // "Wind:Level offset" is hidden while the run-time wind state's type is 8.
    m_model.m_nWindStateType = 8;
    EXPECT_FALSE(p->IsPropertyShown(p->GetEditProperty(138)));
    m_model.m_nWindStateType = 7;
    EXPECT_TRUE(p->IsPropertyShown(p->GetEditProperty(138)));
    p->RemoveNodeProperties();
}

TEST_F(BranchPropertyRulesTest, NamesIconsAndTabs)
{
    STable t;
    // Types 4 and -1 lie outside the four options (0 to 3) and fall back to the bare name and the
    // plain node icon. Types 1 and 2 share one name and one icon.
    struct Case
    {
        int nType;
        const char* pszName;
        const char* pszIcon;
    } cases[] = {
        {0, "Branch_Polygons", "/../app_data/generator_branch_node.tga"},
        {1, "Branch_SubD", "/../app_data/generator_branches_subd.tga"},
        {2, "Branch_SubD", "/../app_data/generator_branches_subd.tga"},
        {3, "Branch_Spine", "/../app_data/generator_branch_spine.tga"},
        {4, "Branch", "/../app_data/generator_branch_node.tga"},
        {-1, "Branch", "/../app_data/generator_branch_node.tga"},
    };
    for (const Case& c : cases)
    {
        t[12]->SetRawInt(c.nType);
        EXPECT_EQ(m_pTemplate->GetSuffixedTypeName(t.m_vTable), c.pszName) << c.nType;
        EXPECT_STREQ(CBranchNode::GetGeneratorIconFile(t.m_vTable), c.pszIcon) << c.nType;
    }
    t[134]->SetBool(true);
    // The skin type still holds -1 from the last case, so the decorator switch decides the icon
    // before the type is considered.
    EXPECT_STREQ(CBranchNode::GetGeneratorIconFile(t.m_vTable), "/../app_data/generator_branch_node_decorator.tga");
    EXPECT_EQ(m_pTemplate->GetTypeName(), "Branch");
    const LumTypeId id = m_pTemplate->GetTypeId();
    EXPECT_EQ(id.m_auiWords[0], 0x496fb9f8u);
    EXPECT_EQ(id.m_auiWords[3], 0x3217904bu);

    // The list starts with one recognisable entry, so that a call that leaves it alone can be told
    // from one that clears or replaces it.
    std::vector<SPropertyGroup> tabs(1);
    tabs[0].m_sTabName = "Kept";
    m_pTemplate->GetPropertyGroups(tabs, &t.m_vTable, true);  // decorator: list untouched
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(tabs[0].m_sTabName, "Kept");
    t[134]->SetBool(false);
    m_pTemplate->GetPropertyGroups(tabs, &t.m_vTable, true);
    // The ten tabs replace the old content: had they been appended, there would be eleven and
    // "Kept" would still come first.
    ASSERT_EQ(tabs.size(), 10u);
    EXPECT_EQ(tabs[0].m_sTabName, "Gen");
    // One tab can gather several name prefixes, joined by a bar.
    EXPECT_EQ(tabs[4].m_sPrefixes, "UV Mapping|Lightmap");
    // With the last argument false the list is rebuilt with nine tabs and begins with "Spine"
    // instead of "Gen".
    m_pTemplate->GetPropertyGroups(tabs, &t.m_vTable, false);
    ASSERT_EQ(tabs.size(), 9u);
    EXPECT_EQ(tabs[0].m_sTabName, "Spine");
    EXPECT_EQ(tabs[0].m_sPrefixes, "Spine:|Forces:");
}

TEST_F(BranchPropertyRulesTest, GrowthWizardAndWindCurveReset)
{
    std::vector<std::unique_ptr<CSplineProperty>> owned;
    // Full length, so that record indices work as positions, but only the eleven rows listed below
    // get a property and the rest stay null. If either operation starts to write another row, its
    // index belongs in the list.
    NodePropertyTable table(176, nullptr);
    for (int n : {56, 58, 75, 76, 77, 78, 85, 87, 88, 148, 149})
    {
        owned.push_back(std::make_unique<CSplineProperty>(Records()[n].m_sPath, nullptr));
        table[n] = owned.back().get();
    }
    // The cast holds because each entry that is set is a CSplineProperty. An index missing from
    // the list above would give a null pointer.
    auto curve = [&](int n) { return static_cast<CSplineProperty*>(table[n]); };
    struct Case
    {
        int nLevel;
        float fStart;
        bool bPreset12;
    } cases[] = {{1, 0.8f, true}, {3, 0.4f, false}, {10, 0.2f, false}};
    // The three levels run over the same properties, so each call must overwrite what the one
    // before it left.
    for (const Case& c : cases)
    {
        m_pTemplate->ApplyGrowthWizard(table, false, c.nLevel);
        EXPECT_FLOAT_EQ(curve(85)->m_fValue, c.fStart) << c.nLevel;
        EXPECT_FLOAT_EQ(curve(78)->m_fValue, 0.75f);
        LumBezierSpline preset12;
        preset12.SetPreset(12);
        ASSERT_TRUE(curve(75)->m_pProfileCurve);
        // Compares two truth values: at level 1 the sample must equal that of preset 12, and at
        // levels 3 and 10 it must differ. A single point, 0.25, stands for the whole curve.
        EXPECT_EQ(curve(75)->m_pProfileCurve->SampleValue(0.25f) == preset12.SampleValue(0.25f), c.bPreset12) << c.nLevel;
        // Still one parent curve after the second and third runs, so the wizard replaces the list
        // and does not add to it.
        EXPECT_EQ(curve(88)->m_vecParentCurves.size(), 1u);
    }
    m_pTemplate->ApplyGrowthWizard(table, true, 2);
    EXPECT_FLOAT_EQ(curve(87)->m_fValue, 15.0f);
    EXPECT_FLOAT_EQ(curve(85)->m_fValue, 1.0f);

    // Three parent curves beforehand make the cut to a single one visible after the reset.
    curve(56)->m_vecParentCurves.resize(3);
    m_pTemplate->ResetWindCurves(table);
    EXPECT_FLOAT_EQ(curve(56)->m_fValue, 1.0f);
    EXPECT_FLOAT_EQ(curve(56)->m_fVariance, 0.0f);
    ASSERT_EQ(curve(56)->m_vecParentCurves.size(), 1u);
    EXPECT_FLOAT_EQ(curve(56)->m_vecParentCurves[0].SampleValue(0.3f), 1.0f);
    // The profile rises from 0 at the start to 1 at the end, checked with a small tolerance, while
    // the single parent curve is flat at 1.
    EXPECT_NEAR(curve(56)->m_pProfileCurve->SampleValue(0.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(curve(56)->m_pProfileCurve->SampleValue(1.0f), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(curve(58)->m_fVariance, 1.0f);
}

TEST_F(BranchPropertyRulesTest, SeasonValueStaysInsideZeroToOne)
{
    struct Case
    {
        float fSeason, fTimeScale, fStart;
        // The expected values are season times scale plus start, held to 0 to 1: 0.5 * 0.5 + 0.1 =
        // 0.35, 1 * 1 + 0.25 = 1.25 gives 1, and 0 * 1 - 0.25 = -0.25 gives 0.
        float fExpected;
    } cases[] = {
        {0.5f, 1.0f, 0.0f, 0.5f},  {0.5f, 0.5f, 0.1f, 0.35f}, {1.0f, 1.0f, 0.25f, 1.0f},
        {0.0f, 1.0f, -0.25f, 0.0f}, {0.8f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        m_model.m_fSeason = c.fSeason;
        CBranchNode* p = NewBranch();
        SetFloat(p, SEASON_TIME_SCALE, c.fTimeScale);
        SetFloat(p, SEASON_START_OFFSET, c.fStart);
        // Starts as true so that the check below proves the call wrote false to it.
        bool bFlag = true;
        EXPECT_FLOAT_EQ(p->GetSeasonValue(bFlag), c.fExpected) << c.fSeason << " " << c.fStart;
        EXPECT_FALSE(bFlag);
    }
}

TEST_F(BranchPropertyRulesTest, GeneratorAsksTheBranchTemplate)
{
    // The generator's own filter reaches the branch rules with the model's vertex-colour switch.
    m_model.m_bComputeVertexColors = false;
    EXPECT_FALSE(m_pGenerator->IsPropertyShownAt(153));
    m_model.m_bComputeVertexColors = true;
    // Only the model's switch has changed since the query above, so the different answer for the
    // same record must come from it.
    EXPECT_TRUE(m_pGenerator->IsPropertyShownAt(153));
    EXPECT_FALSE(m_pGenerator->IsPropertyShownAt(134));
    EXPECT_EQ(m_pTemplate->GetSeedInsertPosition(), 2);
    EXPECT_EQ(m_pTemplate->GetSuffixedTypeName(m_pGenerator->m_vProperties), "Branch_Polygons");
}

// A value's curve as the builders find it: the generator's curve property, the record's preset
// where the generator has no curve there or the node none, the edit's profile over it; a
// one-off sample has the sampler's bits, and an index outside the values samples 0.
TEST_F(BranchPropertyRulesTest, OneSampleFindsTheSamplersCurve)
{
    using namespace BranchValue;
    CBranchNode* p = NewSeededBranch();
    const LumBezierSpline& radius = SetCurve(RADIUS_ABSOLUTE, 11);
    SetCurve(DISPLACEMENT_AMOUNT, 3);
    p->m_vEdits.emplace_back();
    p->m_vEdits.back().EnsureProfile().SetPreset(5);
    // A node value refers to its edit by position in m_vEdits, so slot 0 is the edit just added
    // only because the list was empty before. A slot of -1 means no edit.
    p->GetNodeValue(DISPLACEMENT_AMOUNT)->m_nEditSlot = 0;
    const PropertyRecordTable& vRecords = p->GetPropertyRecords();
    EXPECT_EQ(p->ProfileCurve(RADIUS_ABSOLUTE), &radius);
    // Compares addresses, not shapes: the node must return the shared preset curve itself, so
    // PresetProfileCurve has to give the same object for the same preset each time.
    EXPECT_EQ(p->ProfileCurve(MATCH_ONE_V_TILE), &PresetProfileCurve(vRecords[MATCH_ONE_V_TILE].m_nProfilePreset));
    EXPECT_EQ(m_pTemplate->ProfileCurve(RADIUS_ABSOLUTE), &PresetProfileCurve(vRecords[RADIUS_ABSOLUTE].m_nProfilePreset));
    const struct
    {
        const CBranchNode* m_pNode;
        int m_nIndex;
    } kCases[] = {{p, RADIUS_ABSOLUTE},           {p, DISPLACEMENT_AMOUNT}, {p, MATCH_ONE_V_TILE},
                  {m_pTemplate.get(), RADIUS_ABSOLUTE}, {p, -1},         {p, COUNT}};
    for (const auto& c : kCases)
    {
        // Runs t from -0.02 to 1.02, so positions just outside both ends of the curve are compared
        // as well.
        for (int i = -2; i <= 102; ++i)
        {
            const float t = static_cast<float>(i) / 100.0f;
            const float a = c.m_pNode->SampleCurve(c.m_nIndex, t), b = c.m_pNode->CurveSampler(c.m_nIndex).Sample(t);
            // memcmp compares bits: it tells -0 from 0, which == would treat as equal.
            ASSERT_EQ(std::memcmp(&a, &b, sizeof(a)), 0) << c.m_nIndex << " at " << t;
            if (c.m_nIndex < 0 || c.m_nIndex >= COUNT)
            {
                ASSERT_EQ(a, 0.0f);
            }
        }
    }
    // One sampler put again for every case, in both orders, keeps nothing of the case before
    // (an edit curve or a read form of another curve).
    CBranchNode::SCurveSampler reused;
    const size_t nCases = std::size(kCases);
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        for (size_t k = 0; k < nCases; ++k)
        {
            // The second pass runs backwards, so a case follows a different neighbour each time:
            // case 1, with the edit, comes after case 0 in the first pass and after case 2 in the
            // second.
            const auto& c = kCases[nPass == 0 ? k : nCases - 1 - k];
            c.m_pNode->PutCurveSampler(c.m_nIndex, reused);
            const CBranchNode::SCurveSampler fresh = c.m_pNode->CurveSampler(c.m_nIndex);
            ASSERT_EQ(reused.m_pBase, fresh.m_pBase) << c.m_nIndex << " pass " << nPass;
            ASSERT_EQ(reused.m_pEdit, fresh.m_pEdit) << c.m_nIndex << " pass " << nPass;
            ASSERT_EQ(reused.m_bRead, fresh.m_bRead) << c.m_nIndex << " pass " << nPass;
            ASSERT_EQ(reused.m_read.m_pTable, fresh.m_read.m_pTable) << c.m_nIndex << " pass " << nPass;
            for (int i = -2; i <= 102; ++i)
            {
                const float t = static_cast<float>(i) / 100.0f;
                const float a = c.m_pNode->SampleCurve(c.m_nIndex, t), b = reused.Sample(t);
                ASSERT_EQ(std::memcmp(&a, &b, sizeof(a)), 0) << c.m_nIndex << " at " << t << " pass " << nPass;
            }
        }
    }
    // Taken while the edit is still linked. Setting the slot to -1 then unlinks it without
    // removing it from m_vEdits, and the differing sample proves that the comparisons above did go
    // through the edit's profile.
    const float fEdited = p->SampleCurve(DISPLACEMENT_AMOUNT, 0.25f);
    p->GetNodeValue(DISPLACEMENT_AMOUNT)->m_nEditSlot = -1;
    EXPECT_NE(p->SampleCurve(DISPLACEMENT_AMOUNT, 0.25f), fEdited) << "the edit's profile is sampled";
}

// The sampler's read form against the sample through the curves, bit for bit: the shape
// classes, a table with values near the largest float, NaN and a signed zero (non-finite
// samples give 0); an edit curve or no curve keep the sample through the curves.
TEST(BranchCurveSamplerTest, ReadFormGivesTheCurvesSampleBits)
{
    LumBezierSpline one, identity, reverse, bell, wild;
    one.SetPreset(1);
    identity.SetPreset(4);
    reverse.SetPreset(5);
    bell.SetPreset(11);
    wild.SetPreset(3);
    wild.SetFrozen(true);
    // Filling with FLT_MAX and putting -FLT_MAX at 999 places two neighbours whose difference
    // exceeds the float range. The fixed positions need a sample count above 999.
    std::vector<float> values(LumBezierSpline::kSampleCount, FLT_MAX);
    values[0] = -0.0f;
    values[300] = std::nanf("");
    values[301] = -std::numeric_limits<float>::infinity();
    values[999] = -FLT_MAX;
    // An ASSERT, because with a refused table the last single-curve case would not test these
    // values.
    ASSERT_TRUE(wild.SetFrozenValues(values));
    const struct
    {
        const char* m_pszCase;
        const LumBezierSpline* m_pBase;
        const LumBezierSpline* m_pEdit;
        bool m_bRead;
    } kCases[] = {
        {"no curve", nullptr, nullptr, false},
        {"constant one", &one, nullptr, true},
        {"identity", &identity, nullptr, true},
        {"reverse", &reverse, nullptr, true},
        {"bell", &bell, nullptr, true},
        {"large values, infinity and NaN", &wild, nullptr, true},
        {"edit over a base", &identity, &bell, false},
    };
    for (const auto& c : kCases)
    {
        CBranchNode::SCurveSampler sampler;
        sampler.m_pBase = c.m_pBase;
        sampler.m_pEdit = c.m_pEdit;
        // Samples each curve once so that its table exists before TakeRead; otherwise the preset
        // cases that expect a read form would get none.
        for (const LumBezierSpline* p : {c.m_pBase, c.m_pEdit})
            if (p != nullptr)
                p->SampleValue(0.0f);
        sampler.TakeRead();
        EXPECT_EQ(sampler.m_bRead, c.m_bRead) << c.m_pszCase;
        for (int i = -10; i <= 10010; ++i)
        {
            // Steps of 1/9990 from about -0.001 to just past 1, where i = 9990 gives exactly 1;
            // the last step passes NaN as the position.
            const float t = i == 10010 ? std::nanf("") : static_cast<float>(i) / 9990.0f;
            // Sample uses the read form when there is one, while SampleCurves goes through the
            // curves, so the two can be compared within one sampler.
            const float a = sampler.Sample(t), b = sampler.SampleCurves(t);
            ASSERT_EQ(std::memcmp(&a, &b, sizeof(a)), 0) << c.m_pszCase << " at " << t;
        }
    }

    // A curve not yet built gives no read form: the first sample builds its table.
    LumBezierSpline fresh;
    fresh.SetPreset(12);
    CBranchNode::SCurveSampler sampler;
    sampler.m_pBase = &fresh;
    sampler.TakeRead();
    EXPECT_FALSE(sampler.m_bRead);
    // Without a read form the sampler still has to answer, through the base curve.
    EXPECT_EQ(sampler.Sample(0.5f), fresh.SampleValue(0.5f));
}
