// The root "Tree" node: its table of whole-tree settings, how each change reaches the tree
// model, the enabled and hidden rules of the Tree generator's properties, its buttons, its
// XML keys and its attachment of children.
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/generation/StartNode.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/dadedor/generation/GenerationTestKinds.h"
#include "tests/support/TestFixtures.h"

namespace {

// A model that writes down every whole-tree call it receives.
class CRecordingModel : public CTreeModel
{
public:
    std::string Calls() const { return m_sCalls; }
    void Clear() { m_sCalls.clear(); }

    // The overrides log their argument and do not call the base class, so a test sees the request
    // without the model acting on it. %g prints 0.3f as "0.3" and 2.0f as "2", which keeps the
    // expected strings short.
    void SetLeafCullTolerance(float f) override { Log(FormatString("tolerance %g", f)); }
    void SetLeafSpreadFactor(float f) override { Log(FormatString("spread %g", f)); }
    void SetLeafCollisionAutomatic(int n) override { Log(FormatString("automatic %d", n)); }
    void SetLeafCollisionEnabled(bool b) override { Log(FormatString("leaf %d", b ? 1 : 0)); }
    void SetLeafCollisionStyle(int n) override { Log(FormatString("style %d", n)); }
    void ResetInteraction(bool b) override { Log(FormatString("interaction %d", b ? 1 : 0)); }
    void SetAutomaticProxyCulling(bool b) override { Log(FormatString("proxy auto %d", b ? 1 : 0)); }
    void SetProxyCollisionScale(float f, bool b) override { Log(FormatString("proxy scale %g %d", f, b ? 1 : 0)); }
    void SetBranchGeometryType(int n) override { Log(FormatString("branch type %d", n)); }
    void SetLeafGeometryType(int n) override { Log(FormatString("leaf type %d", n)); }
    void SetSubdivisionGeometryType(int n) override { Log(FormatString("subd type %d", n)); }
    void RandomizeAll(int n) override
    {
        Log(FormatString("randomize %d", n));
        if (m_bForwardRandomize)
            CTreeModel::RandomizeAll(n);
    }
    // Off by default, so a randomize request is only logged. The seed test turns it on because it
    // needs the base class to draw the seeds.
    bool m_bForwardRandomize = false;
    void ResetToSingleLod() override { Log("single lod"); }
    void SetComputeVertexColors(bool b) override { Log(FormatString("vertex colors %d", b ? 1 : 0)); }
    void OnIdleStep(bool b) override { Log(FormatString("idle %d", b ? 1 : 0)); }
    void RestoreCulledLeaves() override { Log("restore culled"); }
    void RestoreLeafPositions() override { Log("restore spread"); }
    void CullProxies() override { Log("cull proxies"); }
    void RestoreProxies() override { Log("restore proxies"); }

private:
    // Joins calls with "; " in the order they arrive, so comparing the text checks number, order
    // and arguments together, and an empty text means that no logged call was made.
    void Log(const std::string& text)
    {
        if (!m_sCalls.empty())
            m_sCalls += "; ";
        m_sCalls += text;
    }
    std::string m_sCalls;
};

SNodeValue FloatValue(float f)
{
    SNodeValue value;
    value.SetRawFloat(f);
    return value;
}

SNodeValue IntValue(int32_t n)
{
    SNodeValue value;
    value.SetRawInt(n);
    return value;
}

// m_template supplies the record table and m_node is the node under test. Both are plain members
// tied together by a generator that holds no live property bar, so the tests call the node's hooks
// directly with a table from MakeTable.
class StartNodeTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        // The records have to exist before the generator is built from the template, and the node
        // is given its generator last.
        m_template.RegisterProperties();
        m_pGenerator = std::make_unique<CGenerator>(&m_model, &m_template);
        m_node.SetGenerator(m_pGenerator.get());
    }

    // A property per record, named by the record, outside any container, as the generator's
    // table hands them to the template hooks.
    NodePropertyTable MakeTable()
    {
        // The table follows the record order, so entry 12 is the property of record 12 and the
        // tests can use record numbers as positions.
        const PropertyRecordTable& vRecords = m_template.GetPropertyRecords();
        NodePropertyTable vTable;
        for (const SPropertyRecord& record : vRecords)
        {
            // m_vOwned owns the properties and the returned table only points at them. The
            // pointers stay valid while m_vOwned grows, because the vector moves the unique
            // pointers and not the properties.
            m_vOwned.push_back(std::make_unique<LumProperty>(record.m_sPath, nullptr, record.m_nType, true));
            m_vOwned.back()->SetRawValue(record.m_defaultValue);
            vTable.push_back(m_vOwned.back().get());
        }
        return vTable;
    }

    // Members are destroyed in reverse order, so the node goes before the generator it points to,
    // and the generator before the template and the model it was built from.
    CRecordingModel m_model;
    CStartNode m_template;
    std::unique_ptr<CGenerator> m_pGenerator;
    CStartNode m_node;
    std::vector<std::unique_ptr<LumProperty>> m_vOwned;
};

TEST_F(StartNodeTest, RecordTableHasItsOrderDefaultsAndSettings)
{
    const PropertyRecordTable& vRecords = m_template.GetPropertyRecords();
    ASSERT_EQ(vRecords.size(), 61u);

    // The order names every record once.
    const std::vector<int>& vOrder = m_template.GetPropertyOrder();
    ASSERT_EQ(vOrder.size(), 61u);
    // Counts how often each record number occurs. With 61 entries, all within 0 to 60, and each
    // count equal to 1, the order is a true permutation: nothing is missing or repeated.
    std::vector<int> vSeen(61, 0);
    for (int n : vOrder)
    {
        // These must be ASSERTs, because the number is used as an index right after.
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 61);
        ++vSeen[static_cast<size_t>(n)];
    }
    EXPECT_EQ(std::vector<int>(61, 1), vSeen);
    EXPECT_EQ(30, vOrder.front());
    EXPECT_EQ(46, vOrder[6]);
    EXPECT_EQ(25, vOrder.back());

    // One float column carries the default of every type; the check casts it back to a whole
    // number for rows that are not of type 4. The values used are small enough for a float to hold
    // them exactly where they are whole.
    struct SRow
    {
        int nIndex;
        const char* pszPath;
        int nType;
        float fDefault;
        float fMin, fMax;
    };
    // Anchored rows: the defaults a new model offers and the ranges at their edges.
    const SRow aRows[] = {
        {0, "Shape:Radius", 4, 10.0f, 0.0f, FLT_MAX},
        {1, "Shape:Sink", 4, 0.0f, -FLT_MAX, FLT_MAX},
        {3, "Level of Detail:Count", 3, 3.0f, 1.0f, 10000.0f},
        {4, "Level of Detail:Near", 4, 100.0f, 0.0f, FLT_MAX},
        {5, "Level of Detail:Far", 4, 300.0f, 0.0f, FLT_MAX},
        {6, "Level of Detail:Billboard start", 4, 400.0f, 0.0f, FLT_MAX},
        {7, "Level of Detail:Billboard end", 4, 500.0f, 0.0f, FLT_MAX},
        {11, "Leaf Collision:Cull tolerance", 4, 0.45f, 0.0f, FLT_MAX},
        {16, "Leaf Collision:Automatic", 3, 4.0f, 0.0f, 1.0f},
        {18, "Leaf Collision:Enabled", 2, 0.0f, 0.0f, 1.0f},
        {21, "File:Use compression", 2, 1.0f, 0.0f, 1.0f},
        {33, "Leaf Collision:Style", 3, 2.0f, 0.0f, 1.0f},
        {36, "Compile:Billboard atlas size", 3, 4.0f, 0.0f, 1.0f},
        {39, "Level of Detail:Screen area scale", 4, 1.0f, 0.0f, 5.0f},
        {40, "Lightmap:Target resolution", 3, 3.0f, 0.0f, 1.0f},
        {42, "Lightmap:World units scale", 4, 30.48f, 0.0f, FLT_MAX},
        {43, "Global:Randomize with seed", 3, 0.0f, 0.0f, 10000000.0f},
        {46, "Subdivision:Level", 3, 0.0f, 0.0f, 12.0f},
        {52, "Dynamic LOD:Leaf Settings:Grow scale", 4, 2.0f, 1.0f, FLT_MAX},
        {59, "Dynamic LOD:Leaf Settings:Seed", 3, 15000.0f, 0.0f, 30000.0f},
        {60, "Sylvaform SDK:User data", 6, 0.0f, 0.0f, 1.0f},
    };
    for (const SRow& row : aRows)
    {
        SCOPED_TRACE(row.pszPath);
        const SPropertyRecord& record = vRecords[static_cast<size_t>(row.nIndex)];
        EXPECT_EQ(row.pszPath, record.m_sPath);
        EXPECT_EQ(row.nType, record.m_nType);
        if (row.nType == 4)
            EXPECT_FLOAT_EQ(row.fDefault, record.m_defaultValue.m_fReal);
        else
            EXPECT_EQ(static_cast<int32_t>(row.fDefault), record.m_defaultValue.m_nInt);
        EXPECT_EQ(row.fMin, record.m_fLowerLimit);
        EXPECT_EQ(row.fMax, record.m_fUpperLimit);
    }

    // Option lists that the edge cases name, read through the default index.
    const auto Option = [&](int nIndex) {
        // Uses at() so that a default outside the option list throws and fails the test instead of
        // reading past the end. For record 36 the default 4 selects the fifth name, "1024x1024".
        const SPropertyRecord& record = vRecords[static_cast<size_t>(nIndex)];
        return record.m_vOptionNames.at(static_cast<size_t>(record.m_defaultValue.m_nInt));
    };
    EXPECT_EQ("Cull then spread", Option(16));
    EXPECT_EQ("Best guess", Option(33));
    EXPECT_EQ("1024x1024", Option(36));
    EXPECT_EQ("128", Option(40));
    EXPECT_EQ("x1 (Same as target)", Option(41));
    EXPECT_EQ(11u, vRecords[36].m_vOptionNames.size());
    EXPECT_EQ("2048x4096", vRecords[36].m_vOptionNames[1]);
    EXPECT_EQ("128x128", vRecords[36].m_vOptionNames.back());

    // Flag rules over the whole table.
    for (int i = 0; i < 61; ++i)
    {
        // Each flag is compared with a condition on the record number, so a flag set on a wrong
        // record fails just as a missing one does. A record inserted in the middle of the table
        // shifts these numbers and needs every condition looked at again.
        SCOPED_TRACE(i);
        const SPropertyRecord& r = vRecords[static_cast<size_t>(i)];
        EXPECT_TRUE(r.m_bSaved);
        EXPECT_EQ(i == 59, r.m_bFlagA4);  // variance enabled
        EXPECT_EQ(i == 59, r.m_bFlagE1);  // randomize button
        EXPECT_EQ(!(i == 48 || i == 49 || i == 50 || i == 53), r.m_bShowValue);
        EXPECT_EQ(i == 45 || (i >= 48 && i <= 50) || i == 52 || i == 53, r.m_bCurve);
        EXPECT_EQ((i >= 48 && i <= 50) || i == 53, r.m_bCurveDisplayB);  // drawn blue
        EXPECT_FALSE(r.m_bGeneratorCurve);
        // The group is an index into the seed slots, and -1 means none. Records 45 and 46 share
        // slot 0, the one slot that GetSeedSlots returns.
        EXPECT_EQ(i == 45 || i == 46 ? 0 : -1, r.m_nUpdateGroup);  // "Random Seeds:Physics"
        const bool bInvalidates = i <= 2 || i == 45 || i == 46 || (i >= 55 && i <= 57);
        EXPECT_EQ(bInvalidates, r.m_bInvalidatesNode);
        // The shape records 0 to 2 invalidate the node but not its geometry; the other
        // invalidating records do both.
        EXPECT_EQ(bInvalidates && i > 2, r.m_bInvalidatesGeometry);
        // A change of one of these records makes the generator update every property's state.
        // Records 10, 18, 22 and 34 have to be here, since other settings are enabled or disabled
        // by them.
        const bool bWholeTable = i == 10 || i == 18 || i == 19 || i == 22 || i == 34 || i == 35 || i == 37 ||
                                 i == 44 || i == 51 || i == 54;
        EXPECT_EQ(bWholeTable, r.m_bUpdatesPropertyStates);
    }
    EXPECT_EQ(4, vRecords[45].m_nProfilePreset);
    EXPECT_EQ(9, vRecords[48].m_nProfilePreset);
    EXPECT_EQ(1, vRecords[52].m_nProfilePreset);
    EXPECT_EQ(std::vector<std::string>{"Random Seeds:Physics"}, m_template.GetSeedSlots());
}

TEST_F(StartNodeTest, RegisteringTwiceKeepsOneTable)
{
    // Compares addresses, not contents: the table is shared between instances, so a second
    // registration must neither append another 61 records nor rebuild the table at a new place.
    const SPropertyRecord* pFirst = &m_template.GetPropertyRecords()[0];
    CStartNode other;
    other.RegisterProperties();
    EXPECT_EQ(61u, other.GetPropertyRecords().size());
    EXPECT_EQ(pFirst, &other.GetPropertyRecords()[0]);
    EXPECT_EQ(60, other.GetPropertyRecordIndex().at("Sylvaform SDK:User data"));
}

TEST_F(StartNodeTest, EveryChangeReachesTheModel)
{
    // The three settings before nIndex are the state from which the change is made, because the
    // same record can cause different calls. pszCalls must match the whole log, and an empty
    // string demands silence.
    struct SCase
    {
        const char* pszName;
        int nAutomatic;    // "Leaf Collision:Automatic" before the change
        bool bLeaf;        // "Leaf Collision:Enabled" before the change
        bool bProxyAuto;   // "Proxy Collision:Automatic" before the change
        int nIndex;
        SNodeValue value;
        const char* pszCalls;
    };
    // The idle step follows only when the automatic mode uses the changed value: the tolerance
    // counts in modes 1 and 4, the spread factor in mode 3 but not 1. "leaf 0; leaf 1" switches
    // leaf collision off and on again so that it starts over, which happens only if it was on.
    const SCase aCases[] = {
        {"tolerance, culling mode", 4, false, false, 11, FloatValue(0.3f), "tolerance 0.3; idle 1"},
        {"tolerance, cull mode", 1, false, false, 11, FloatValue(0.3f), "tolerance 0.3; idle 1"},
        {"tolerance, spread mode", 2, false, false, 11, FloatValue(0.3f), "tolerance 0.3"},
        {"tolerance, no mode", 0, false, false, 11, FloatValue(0.3f), "tolerance 0.3"},
        {"spread factor, spreading mode", 3, false, false, 15, FloatValue(2.0f), "spread 2; idle 1"},
        {"spread factor, cull mode", 1, false, false, 15, FloatValue(2.0f), "spread 2"},
        {"automatic mode", 0, false, false, 16, IntValue(3), "automatic 3"},
        {"leaf collision on", 0, false, false, 18, IntValue(1), "leaf 1"},
        {"leaf style", 0, false, false, 33, IntValue(1), "style 1"},
        {"view based, collision off", 4, false, false, 37, IntValue(1), ""},
        {"view based, collision on", 4, true, false, 37, IntValue(1), "leaf 0; leaf 1"},
        {"collision test, collision on", 4, true, false, 38, IntValue(1), "leaf 0; leaf 1"},
        {"cull siblings, collision on", 4, true, false, 44, IntValue(0), "leaf 0; leaf 1"},
        {"degradation", 0, false, false, 19, IntValue(1), "interaction 0"},
        {"low detail navigation", 0, false, false, 20, IntValue(1), "interaction 0"},
        {"proxy automatic", 0, false, false, 26, IntValue(1), "proxy auto 1"},
        {"proxy scale, manual culling", 0, false, false, 29, FloatValue(2.0f), "proxy scale 2 1"},
        {"proxy scale, automatic culling", 0, false, true, 29, FloatValue(2.0f), "proxy scale 2 0; idle 1"},
        {"branch geometry", 0, false, false, 30, IntValue(1), "branch type 1"},
        {"leaf geometry", 0, false, false, 31, IntValue(1), "leaf type 1"},
        {"subdivision geometry", 0, false, false, 32, IntValue(1), "subd type 1"},
        {"randomize with 0", 0, false, false, 43, IntValue(0), ""},
        {"randomize with a seed", 0, false, false, 43, IntValue(77), "randomize 77"},
        {"dynamic lod number", 0, false, false, 47, IntValue(2), "single lod"},
        {"dynamic lod decorations", 0, false, false, 53, FloatValue(0.5f), "single lod"},
        {"dynamic lod jumble", 0, false, false, 58, FloatValue(0.5f), "single lod"},
        {"dynamic lod seed", 0, false, false, 59, IntValue(5), "single lod"},
        {"vertex colours", 0, false, false, 54, IntValue(1), "vertex colors 1"},
        {"radius", 0, false, false, 0, FloatValue(12.0f), ""},
        {"near distance", 0, false, false, 4, FloatValue(50.0f), ""},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        // These three go through the same setter as the tested change and are logged as well, so
        // the log is cleared after them and not before.
        m_node.SetNodeValue(CStartNode::REC_LEAF_AUTOMATIC, IntValue(c.nAutomatic));
        m_node.SetNodeValue(CStartNode::REC_LEAF_ENABLED, IntValue(c.bLeaf ? 1 : 0));
        m_node.SetNodeValue(CStartNode::REC_PROXY_AUTOMATIC, IntValue(c.bProxyAuto ? 1 : 0));
        m_model.Clear();
        m_node.SetNodeValue(c.nIndex, c.value);
        EXPECT_EQ(c.pszCalls, m_model.Calls());
        // The value is stored even in rows that call nothing. Comparing raw bits serves float and
        // whole-number records alike.
        EXPECT_EQ(c.value.GetRawValue(), m_node.GetValue(c.nIndex).GetRawValue());
    }

    // The float setter resets the levels of detail for the dynamic level-of-detail values only.
    m_model.Clear();
    // Two values are set but one call is expected: the branch value resets the levels of detail,
    // and the sink is merely stored.
    m_node.SetNodeValueFloat(CStartNode::REC_DLOD_BRANCHES, 0.5f);
    m_node.SetNodeValueFloat(CStartNode::REC_SHAPE_SINK, 0.5f);
    EXPECT_EQ("single lod", m_model.Calls());
    EXPECT_FLOAT_EQ(0.5f, m_node.GetValue(CStartNode::REC_SHAPE_SINK).GetRawFloat());

    // The lightmap settings invalidate the Tree node itself.
    m_model.Clear();
    // Earlier changes in this test may have left a request standing, so it is cleared first;
    // otherwise the next check could pass without the lightmap change doing anything.
    m_model.ClearComputeRequest();
    m_node.SetNodeValue(CStartNode::REC_LIGHTMAP_RESOLUTION, IntValue(4));
    EXPECT_TRUE(m_model.IsComputeRequested());
    EXPECT_EQ("", m_model.Calls());

    // Out of the table: nothing stored, nothing called.
    m_node.SetNodeValue(61, IntValue(1));
    // Together with 61 this tests both sides of the valid range, 0 to 60.
    m_node.SetNodeValue(-1, IntValue(1));
    EXPECT_EQ("", m_model.Calls());
}

TEST_F(StartNodeTest, ButtonsActByTheAutomaticMode)
{
    NodePropertyTable vTable = MakeTable();
    struct SCase
    {
        int nButton;
        int nAutomatic;
        const char* pszCalls;
    };
    // Button 12 starts an idle step in modes 1 and 4 and button 13 in modes 2 and 3; outside their
    // modes they do nothing. Buttons 14, 17, 27 and 28 call the model whatever the mode, and
    // record 11 is no button at all.
    const SCase aCases[] = {
        {12, 0, ""},          {12, 2, ""},          {12, 1, "idle 1"},           {12, 4, "idle 1"},
        {13, 1, ""},          {13, 2, "idle 1"},    {13, 3, "idle 1"},           {14, 0, "restore culled"},
        {17, 0, "restore spread"}, {27, 0, "cull proxies"}, {28, 0, "restore proxies"}, {11, 4, ""},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(FormatString("button %d, mode %d", c.nButton, c.nAutomatic));
        // The mode is set on the node, while the table keeps its default of 4 throughout. Button
        // 12 must stay silent in mode 0, so the node's own value decides and the table only
        // identifies the button.
        m_node.SetNodeValue(CStartNode::REC_LEAF_AUTOMATIC, IntValue(c.nAutomatic));
        m_model.Clear();
        m_node.OnPropertyButton(vTable[static_cast<size_t>(c.nButton)], vTable);
        EXPECT_EQ(c.pszCalls, m_model.Calls());
    }
    for (int i = 0; i < 61; ++i)
    {
        const bool bButton = i == 12 || i == 13 || i == 14 || i == 17 || i == 27 || i == 28;
        EXPECT_EQ(bButton, m_node.IsGeneratorActionProperty(vTable[static_cast<size_t>(i)], vTable)) << i;
    }
}

TEST_F(StartNodeTest, SwitchesEnableTheirDependentSettings)
{
    NodePropertyTable vTable = MakeTable();
    const auto Enabled = [&](int i) { return vTable[static_cast<size_t>(i)]->IsEnabled(); };
    const auto Set = [&](int i, bool b) { vTable[static_cast<size_t>(i)]->SetBool(b); };
    // Settings that follow the level-of-detail switch alone. Records 35 and 36 are left out
    // because they also need record 34, the billboard switch.
    const int aLod[] = {8, 3, 4, 5, 9, 6, 7, 39, 34};
    const int aLeaf[] = {11, 12, 13, 14, 15, 16, 17, 33, 38, 37};

    struct SCase
    {
        bool bLod, bBillboards, bLeaf, bEmbed;
    };
    const SCase aCases[] = {
        {false, true, false, true}, {true, true, false, true}, {true, false, true, false}, {false, false, true, false}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(FormatString("lod %d, billboards %d, leaf %d, embed %d", c.bLod, c.bBillboards, c.bLeaf,
                                  c.bEmbed));
        // Start from the opposite states so that every switch must be set.
        for (LumProperty* p : vTable)
            p->SetEnabled(!c.bLod);
        // The handler reads the switches from the table it is given, so they are set on the
        // properties and not on the node.
        Set(10, c.bLod);
        Set(34, c.bBillboards);
        Set(18, c.bLeaf);
        Set(22, c.bEmbed);
        m_node.OnGeneratorPropertiesChanged(vTable);
        for (int i : aLod)
            EXPECT_EQ(c.bLod, Enabled(i)) << i;
        // Both conditions are needed: in the first case billboards are on but level of detail is
        // off, and the two settings stay disabled.
        EXPECT_EQ(c.bLod && c.bBillboards, Enabled(35));
        EXPECT_EQ(c.bLod && c.bBillboards, Enabled(36));
        for (int i : aLeaf)
            EXPECT_EQ(c.bLeaf, Enabled(i)) << i;
        // Works the other way round from the other switches: embedding the geometry disables
        // record 23.
        EXPECT_EQ(!c.bEmbed, Enabled(23));
        // In the cases with level of detail on, every property was disabled at the start, so the
        // handler itself must enable record 20, whatever the four switches say.
        EXPECT_TRUE(Enabled(20));
    }
}

TEST_F(StartNodeTest, PropertyBarHidesTheSettingsSetElsewhere)
{
    NodePropertyTable vTable = MakeTable();
    std::vector<int> vShown;
    for (int i = 0; i < 61; ++i)
    {
        // A true result means the property is shown, so the collected numbers are what remains
        // visible and the comparison catches records wrongly hidden as well as wrongly shown.
        if (m_node.GetPropertyState(vTable[static_cast<size_t>(i)], vTable, false, false))
            vShown.push_back(i);
    }
    // Shape, proxy collision, geometry types, subdivision, vertex colours and user data remain.
    const std::vector<int> vExpected = {0, 1, 2, 26, 27, 28, 29, 30, 31, 32, 45, 46, 54, 55, 56, 57, 60};
    EXPECT_EQ(vExpected, vShown);

    // Other properties of the generator go by their names.
    LumProperty masks("Generation:Masks", nullptr, 3, true);
    // These two are not in the table, so no record number exists for them and the decision has to
    // come from the property's name.
    LumProperty size("Generation:Size scalar", nullptr, 4, true);
    EXPECT_FALSE(m_node.GetPropertyState(&masks, vTable, false, false));
    EXPECT_TRUE(m_node.GetPropertyState(&size, vTable, true, true));
}

TEST_F(StartNodeTest, CompileOptionsFollowTheValues)
{
    bool bHorizontal = false;
    int32_t nAtlas = -1;
    // A node without applied values has both level of detail and billboards off, so there is
    // nothing to report. The later call returns true only after both have been switched on.
    EXPECT_FALSE(m_node.GetCompileOptions(bHorizontal, nAtlas));
    m_node.SetNodeValue(CStartNode::REC_LOD_ENABLED, IntValue(1));
    m_node.SetNodeValue(CStartNode::REC_COMPILE_MAKE_BILLBOARDS, IntValue(1));
    m_node.SetNodeValue(CStartNode::REC_COMPILE_HORIZONTAL_BILLBOARD, IntValue(1));
    // The atlas size is handed out as the option index, here 6, and not as a size in pixels.
    m_node.SetNodeValue(CStartNode::REC_COMPILE_ATLAS_SIZE, IntValue(6));
    EXPECT_TRUE(m_node.GetCompileOptions(bHorizontal, nAtlas));
    EXPECT_TRUE(bHorizontal);
    EXPECT_EQ(6, nAtlas);
    // Level of detail is still on at this point, so the false result comes from the billboard
    // switch alone.
    m_node.SetNodeValue(CStartNode::REC_COMPILE_MAKE_BILLBOARDS, IntValue(0));
    EXPECT_FALSE(m_node.GetCompileOptions(bHorizontal, nAtlas));
}

TEST_F(StartNodeTest, XmlKeepsOnlyTheRadius)
{
    m_node.SetNodeValue(CStartNode::REC_SHAPE_RADIUS, FloatValue(4.0f));
    m_node.SetNodeValue(CStartNode::REC_LOD_NEAR, FloatValue(75.0f));
    m_node.SetNodeValue(CStartNode::REC_FILE_EMBED_GEOMETRY, IntValue(1));
    // The disc radius is worked out when the node attaches, not when the value is set; without
    // this call the stored radius of 4 would not yet be in GetDiscRadius.
    m_node.AttachToParent();
    ASSERT_FLOAT_EQ(4.0f, m_node.GetDiscRadius());

    LumMasterXMLInterface xml;
    xml.NewDocument("Node");
    // The bookmark marks the "Node" element, so that the checks and the later load can come back
    // to it after SaveXml has moved the reader.
    xml.SetBookmark();
    m_node.SaveXml(xml);
    xml.ReturnToBookmark();
    // The fallback given to each read differs from the expected value, such as -1 for the radius
    // and true for a switch that must be false, so a missing key cannot pass for a saved one.
    EXPECT_FLOAT_EQ(4.0f, xml.ReadChildFloat("m_fRadius", -1.0f));
    EXPECT_FLOAT_EQ(75.0f, xml.ReadChildFloat("LOD_near", -1.0f));
    EXPECT_FALSE(xml.ReadChildBool("LOD_enabled", true));
    EXPECT_TRUE(xml.ReadChildBool("GeometryEmbedded", false));

    CStartNode loaded;
    loaded.SetGenerator(m_pGenerator.get());
    xml.ReturnToBookmark();
    loaded.LoadXml(xml);
    // No AttachToParent comes before this, so loading must set the disc radius directly.
    EXPECT_FLOAT_EQ(4.0f, loaded.GetDiscRadius());
    // The file does hold 75 under "LOD_near", yet the loaded node keeps 0: the key is written but
    // not read back into the node.
    EXPECT_FLOAT_EQ(0.0f, loaded.GetValue(CStartNode::REC_LOD_NEAR).GetRawFloat());

    // An element without the key gives a radius of 0.
    LumMasterXMLInterface empty;
    empty.NewDocument("Node");
    loaded.LoadXml(empty);
    EXPECT_EQ(0.0f, loaded.GetDiscRadius());
}

TEST_F(StartNodeTest, ChildrenSitOnTheDiscTurnedByTheRoll)
{
    m_node.SetNodeValue(CStartNode::REC_SHAPE_RADIUS, FloatValue(10.0f));
    m_node.SetNodeValue(CStartNode::REC_SHAPE_SINK, FloatValue(2.0f));
    struct SCase
    {
        float fRoll, t, s;
        float x, y;
    };
    // t is the distance from the centre as a part of the radius, and s the angle as a part of a
    // full turn, to which the roll adds half turns. t 0.5 and s 0.25 give 5 at 90 degrees, so (0,
    // 5); roll 0.5 with s 0 also turns by 90 degrees and gives (0, 10).
    const SCase aCases[] = {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                            {0.0f, 1.0f, 0.0f, 10.0f, 0.0f},
                            {0.0f, 0.5f, 0.25f, 0.0f, 5.0f},
                            {0.5f, 1.0f, 0.0f, 0.0f, 10.0f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(FormatString("roll %g, t %g, s %g", c.fRoll, c.t, c.s));
        m_node.SetNodeValue(CStartNode::REC_SHAPE_ROLL, FloatValue(c.fRoll));
        // Takes over the new roll; without it the next attach point would still be computed with
        // the roll of the previous case.
        m_node.AttachToParent();
        // The length is the radius of 10 plus 0.001.
        EXPECT_FLOAT_EQ(10.001f, m_node.GetLength());
        LumVector3 point;
        LumMatrix3 frame, attach;
        float fParameter = 1.0f, fRadius = 0.0f;
        ASSERT_TRUE(m_node.FindAttachPoint(c.t, c.s, -1, point, frame, attach, fParameter, fRadius, nullptr, 0,
                                           nullptr, false));
        EXPECT_NEAR(c.x, point.x, 1e-4f);
        EXPECT_NEAR(c.y, point.y, 1e-4f);
        // Children start below the origin by the sink of 2, at the same height over the whole
        // disc.
        EXPECT_FLOAT_EQ(-2.0f, point.z);
        EXPECT_FLOAT_EQ(-1.0f, fRadius);
        LumMatrix3 expected;
        // The frame is turned about z by the child's angle plus a quarter turn. For s 0.25 without
        // roll that is 90 + 90 = 180 degrees, and roll 0.5 with s 0 gives the same.
        expected.RotateAxisAngle(0.0f, 0.0f, 1.0f, c.s * 360.0f + 90.0f + c.fRoll * 180.0f);
        for (int r = 0; r < 3; ++r)
        {
            EXPECT_NEAR(expected.GetRow(r).x, frame.GetRow(r).x, 1e-6f);
            EXPECT_NEAR(expected.GetRow(r).y, frame.GetRow(r).y, 1e-6f);
            EXPECT_NEAR(expected.GetRow(r).x, attach.GetRow(r).x, 1e-6f);
        }
    }
}

TEST_F(StartNodeTest, AStrokeOnTheGroundAttachesWhereItStartsInsideTheDisc)
{
    m_node.SetNodeValue(CStartNode::REC_SHAPE_RADIUS, FloatValue(10.0f));
    m_node.SetNodeValue(CStartNode::REC_SHAPE_SINK, FloatValue(2.0f));
    float afPlane[4] = {};
    // The four numbers are the plane equation a*x + b*y + c*z + d = 0. With (0, 0, 1, 2) it reads
    // z + 2 = 0, so strokes are drawn at the height where children attach.
    ASSERT_TRUE(m_node.GetDrawingPlane(afPlane));
    EXPECT_EQ(0.0f, afPlane[0]);
    EXPECT_EQ(0.0f, afPlane[1]);
    EXPECT_EQ(1.0f, afPlane[2]);
    EXPECT_EQ(2.0f, afPlane[3]);  // z = -sink
    // Asked as the window asks the model's root.
    const CNode& base = m_node;
    // The settings interface is reached from a plain CNode reference, so this also checks that the
    // root node offers that capability.
    const CNodeTreeSettings* pSettings = TreeSettingsOf(&base);
    ASSERT_NE(pSettings, nullptr);
    struct SCase
    {
        float fRoll, x, y;
        bool bAttaches;
    };
    // The edge belongs to the disc: a distance of exactly 10 attaches, while (7.1, 7.1) is about
    // 10.04 away and does not. The rolled rows need the roll taken off the angle: with roll 1.5,
    // (2, 1) lies at about 26.6 degrees, less 270 is -243.4, which wraps to 116.6 or an angle of
    // about 0.324.
    const SCase aCases[] = {{0.0f, 3.0f, 4.0f, true},   {0.0f, -6.0f, -0.5f, true}, {0.5f, 0.0f, -9.0f, true},
                            {1.5f, 2.0f, 1.0f, true},   {0.0f, 0.0f, 0.0f, true},   {0.0f, 10.0f, 0.0f, true},
                            {0.0f, 7.1f, 7.1f, false},  {0.5f, 0.0f, 11.0f, false}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(FormatString("roll %g, (%g, %g)", c.fRoll, c.x, c.y));
        m_node.SetNodeValue(CStartNode::REC_SHAPE_ROLL, FloatValue(c.fRoll));
        m_node.AttachToParent();
        // Starts outside the valid range so that a call which reports success without writing its
        // results fails the range checks below.
        float fPosition = -1.0f, fAngle = -1.0f;
        ASSERT_EQ(c.bAttaches, pSettings->FindHandDrawnAttachment(base, {c.x, c.y, -2.0f}, fPosition, fAngle));
        if (!c.bAttaches)
            continue;
        EXPECT_GE(fPosition, 0.0f);
        EXPECT_LE(fPosition, 1.0f);
        EXPECT_GE(fAngle, 0.0f);
        // The angle is strictly below 1, because a full turn is the same direction as 0; the
        // position may reach 1 at the edge.
        EXPECT_LT(fAngle, 1.0f);
        // The child placed there starts at the point.
        LumVector3 point;
        LumMatrix3 frame, attach;
        float fParameter = 0.0f, fRadius = 0.0f;
        // Feeds the result back into FindAttachPoint, so the two methods are held to be inverses
        // without the test repeating their formulas. At the centre this works for any angle, as
        // the distance is 0.
        ASSERT_TRUE(m_node.FindAttachPoint(fPosition, fAngle, -1, point, frame, attach, fParameter, fRadius, nullptr,
                                           0, nullptr, false));
        EXPECT_NEAR(c.x, point.x, 1e-4f);
        EXPECT_NEAR(c.y, point.y, 1e-4f);
        EXPECT_FLOAT_EQ(-2.0f, point.z);
    }

    // A disc of radius 0 offers no place.
    m_node.SetNodeValue(CStartNode::REC_SHAPE_RADIUS, FloatValue(0.0f));
    // The radius reaches the disc here, so the node must attach again before the last question is
    // asked.
    m_node.AttachToParent();
    float fPosition = -1.0f, fAngle = -1.0f;
    // Even the centre, which lies on such a disc, is refused: a position is a part of the radius,
    // and no such part exists when the radius is 0.
    EXPECT_FALSE(pSettings->FindHandDrawnAttachment(base, {0.0f, 0.0f, -2.0f}, fPosition, fAngle));
}

// The Tree generator of a model with its one Tree node, as a new model has them.
class TreeGeneratorTest : public GenerationTest
{
protected:
    void SetUp() override
    {
        // The base fixture runs first, and its model is then replaced by a recording one before
        // anything is added to it.
        GenerationTest::SetUp();
        m_pModel = std::make_unique<CRecordingModel>();
        auto* pTemplate = new CStartNode();
        // The generator builds its properties from the template's records, so registration comes
        // before CreateGenerator.
        pTemplate->RegisterProperties();
        m_pModel->AddNodeTemplate(pTemplate);
        m_pTree = ObjectManager::CreateGenerator(m_pModel.get(), pTemplate);
        // The cast is unchecked and holds only because this generator was made from a CStartNode
        // template.
        m_pRoot = static_cast<CStartNode*>(m_pTree->NewNode());
        m_pRoot->SetGenerator(m_pTree);
        m_pRoot->LinkTo(m_pModel.get(), true);
        m_pTree->AddNode(m_pRoot);
        m_pModel->m_pRootNode = m_pRoot;
        m_pTree->Refresh();
        // Gives the root its first values from the generator's properties, which is why the later
        // tests find the defaults on the node.
        m_pTree->ApplySeedsAndCurves(m_pRoot, false, true);
        // Building the tree already reports settings to the model; clearing the log here lets the
        // tests see their own changes only.
        Model().Clear();
    }

    // Valid as long as m_pModel is the object made in SetUp; a test that replaces the model with
    // another type must not call this.
    CRecordingModel& Model() { return static_cast<CRecordingModel&>(*m_pModel); }
    // Indexed by record number, not by the order shown in the property bar, which differs.
    LumProperty* Record(int nIndex) { return m_pTree->m_vProperties.at(static_cast<size_t>(nIndex)); }
    // Sets a Boolean, Integer or Real table property and lets the generator apply it.
    void Change(int nIndex, double dValue)
    {
        LumProperty* p = Record(nIndex);
        if (p->GetType() == LUM_PROPERTY_BOOLEAN)
            p->SetBool(dValue != 0.0);
        else if (p->GetType() == LUM_PROPERTY_INTEGER)
            p->SetInt(static_cast<int32_t>(dValue));
        else
            p->SetFloat(dValue);
        // Setting the property changes the property alone; Refresh carries the value to the node
        // and from there to the model.
        m_pTree->Refresh();
    }

    CGenerator* m_pTree = nullptr;
    CStartNode* m_pRoot = nullptr;
};

TEST_F(TreeGeneratorTest, PropertiesFollowTheOrderAfterTheSeeds)
{
    ASSERT_EQ(61u, m_pTree->m_vProperties.size());
    // The seed properties come first (insert position 0), then the records in property order.
    std::vector<std::string> vExpected = {"Random Seeds:Generation", "Random Seeds:Forces", "Random Seeds:Physics",
                                          "Random Seeds:Randomize all"};
    for (int n : m_pRoot->GetPropertyOrder())
        vExpected.push_back(m_pRoot->GetPropertyRecords()[static_cast<size_t>(n)].m_sPath);
    std::vector<std::string> vNames;
    const LumPropertyContainer& container = *m_pTree;
    for (int i = 0; i < container.GetPropertyCount(); ++i)
    {
        const std::string name = container.GetProperty(i)->GetName();
        // The container also holds properties that are not under test. Skipping those by name
        // keeps the relative order of the rest, and a property listed twice would still show up as
        // a mismatch.
        if (std::find(vExpected.begin(), vExpected.end(), name) != vExpected.end())
            vNames.push_back(name);
    }
    EXPECT_EQ(vExpected, vNames);
    for (int i = 0; i < 61; ++i)
        EXPECT_EQ(m_pRoot->GetPropertyRecords()[static_cast<size_t>(i)].m_sPath, Record(i)->GetName()) << i;
}

TEST_F(TreeGeneratorTest, NewModelOffersTheDefaults)
{
    struct SCase
    {
        int nIndex;
        double dValue;
    };
    const SCase aCases[] = {{0, 10.0}, {3, 3.0},  {4, 100.0}, {5, 300.0},   {6, 400.0}, {7, 500.0},
                            {18, 0.0}, {16, 4.0}, {33, 2.0},  {36, 4.0},    {40, 3.0},  {42, 30.48},
                            {59, 15000.0}, {21, 1.0}, {22, 1.0}, {44, 1.0}, {45, 0.25}, {52, 2.0}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(Record(c.nIndex)->GetName());
        LumProperty* p = Record(c.nIndex);
        // Curves are tested first because their value is in m_fValue and not in GetFloat; records
        // 45 and 52 in the list take this branch.
        if (p->IsCurve())
            EXPECT_FLOAT_EQ(static_cast<float>(c.dValue), static_cast<CSplineProperty*>(p)->m_fValue);
        else if (p->GetType() == LUM_PROPERTY_REAL)
            EXPECT_NEAR(c.dValue, p->GetFloat(), 1e-5);
        else if (p->GetType() == LUM_PROPERTY_INTEGER)
            EXPECT_EQ(static_cast<int32_t>(c.dValue), p->GetInt());
        else
            EXPECT_EQ(c.dValue != 0.0, p->GetRawValue().m_ucBool != 0);
    }
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(Record(36)->GetOptions(vNames, vValues));
    EXPECT_EQ("1024x1024", vNames.at(4));
    // Reuses both vectors. Index 3 must now be "128", so the second call has to replace the
    // previous list of atlas sizes and not append to it.
    ASSERT_TRUE(Record(40)->GetOptions(vNames, vValues));
    EXPECT_EQ("128", vNames.at(3));
    // The node holds the values the generator applied.
    EXPECT_FLOAT_EQ(10.0f, m_pRoot->GetValue(CStartNode::REC_SHAPE_RADIUS).GetRawFloat());
    EXPECT_EQ(15000, m_pRoot->GetValue(CStartNode::REC_DLOD_SEED).GetRawInt());
    EXPECT_TRUE(m_pTree->HasRandomizeButton(Record(59)));
    EXPECT_FALSE(m_pTree->HasRandomizeButton(Record(58)));
    // Record 12 is a button and acts when pressed, whereas 18 is an ordinary switch that keeps a
    // value.
    EXPECT_TRUE(m_pTree->IsActionProperty(Record(12)));
    EXPECT_FALSE(m_pTree->IsActionProperty(Record(18)));
}

TEST_F(TreeGeneratorTest, SwitchesEnableAndThePropertyBarHides)
{
    // A new model: level of detail and leaf collision off, geometry embedded.
    EXPECT_FALSE(Record(4)->IsEnabled());
    EXPECT_FALSE(Record(11)->IsEnabled());
    EXPECT_FALSE(Record(23)->IsEnabled());
    EXPECT_TRUE(Record(20)->IsEnabled());

    Change(CStartNode::REC_LOD_ENABLED, 1);
    for (int i : {8, 3, 4, 5, 9, 6, 7, 39, 34, 35, 36})
        EXPECT_TRUE(Record(i)->IsEnabled()) << i;
    // Only the two settings that depend on billboards go; the switch itself depends on level of
    // detail alone and must stay enabled, or it could not be turned on again.
    Change(CStartNode::REC_COMPILE_MAKE_BILLBOARDS, 0);
    EXPECT_TRUE(Record(34)->IsEnabled());
    EXPECT_FALSE(Record(35)->IsEnabled());
    EXPECT_FALSE(Record(36)->IsEnabled());
    Change(CStartNode::REC_FILE_EMBED_GEOMETRY, 0);
    EXPECT_TRUE(Record(23)->IsEnabled());

    // The property bar shows none of the settings other parts of the program set by name.
    for (int i = 0; i < 61; ++i)
    {
        const std::string name = Record(i)->GetName();
        // Works out the hidden set from the paths and not from a list of numbers, so it
        // cross-checks the fixed list in PropertyBarHidesTheSettingsSetElsewhere.
        const bool bHidden = name.find("Level of Detail:") != std::string::npos ||
                             name.find("Leaf Collision:") != std::string::npos || name.find("File:") == 0 ||
                             name.find("Compile:") == 0 || name.find("Lightmap:") == 0 ||
                             name.find("Dynamic LOD:") == 0 || name.find("Interactive Degradation:") == 0 ||
                             name == "Global:Randomize with seed";
        EXPECT_EQ(!bHidden, m_pTree->IsPropertyShown(Record(i))) << name;
    }
}

TEST_F(TreeGeneratorTest, EveryChangeReachesTheModel)
{
    struct SCase
    {
        int nIndex;
        double dValue;
        const char* pszCall;
    };
    // The rows share one tree and build on each other. Record 11 gets its idle step from the
    // default mode 4, before record 16 changes it; record 26 turns automatic proxy culling on,
    // which record 29 needs for "proxy scale 3 0; idle 1". Reordering the rows changes the
    // expected calls.
    const SCase aCases[] = {
        {11, 0.3, "tolerance 0.3; idle 1"}, {15, 2.0, "spread 2; idle 1"}, {16, 1.0, "automatic 1"},
        {33, 0.0, "style 0"},               {26, 1.0, "proxy auto 1"},     {29, 3.0, "proxy scale 3 0; idle 1"},
        {30, 1.0, "branch type 1"},         {31, 1.0, "leaf type 1"},      {32, 1.0, "subd type 1"},
        {43, 5.0, "randomize 5"},           {47, 4.0, "single lod"},       {58, 0.5, "single lod"},
        {54, 1.0, "vertex colors 1"},       {18, 1.0, "leaf 1"},           {19, 1.0, "interaction 0"},
        {20, 1.0, "interaction 0"},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(Record(c.nIndex)->GetName());
        Model().Clear();
        Change(c.nIndex, c.dValue);
        // Looks for the call within the log, because a refresh may report more than the one
        // change; the full log is printed on failure.
        EXPECT_NE(std::string::npos, Model().Calls().find(c.pszCall)) << Model().Calls();
    }
    // A whole-table record re-applies every record to the Tree node, so each reaction runs again.
    Model().Clear();
    Change(CStartNode::REC_LEAF_CULL_SIBLINGS, 0);
    // Relies on the rows above: leaf collision was left on and the branch type at 1, and both
    // reactions must appear although neither record was touched here.
    EXPECT_NE(std::string::npos, Model().Calls().find("leaf 0; leaf 1")) << Model().Calls();
    EXPECT_NE(std::string::npos, Model().Calls().find("branch type 1")) << Model().Calls();
    // A Boolean fills just the low byte of the raw value, so the other bytes are masked off.
    EXPECT_EQ(0, m_pRoot->GetValue(CStartNode::REC_LEAF_CULL_SIBLINGS).GetRawInt() & 0xFF);
}

TEST_F(TreeGeneratorTest, RandomizingWithASeedDrawsNewSeedsForEveryGenerator)
{
    // Without forwarding, the request would only be logged and no seed would change.
    Model().m_bForwardRandomize = true;
    // A second generator in the same model, so the test sees seeds change outside the Tree
    // generator on which the record is set.
    CGenerator* pOther = Generator();
    const auto Seeds = [&] {
        return std::vector<int32_t>{pOther->FindProperty("Random Seeds:Generation")->GetInt(),
                                    pOther->FindProperty("Random Seeds:Forces")->GetInt(),
                                    m_pTree->FindProperty("Random Seeds:Physics")->GetInt()};
    };
    const std::vector<int32_t> vBefore = Seeds();
    Change(CStartNode::REC_RANDOMIZE_WITH_SEED, 0);
    // 0 means that no seed was chosen, so nothing is drawn.
    EXPECT_EQ(vBefore, Seeds());
    Change(CStartNode::REC_RANDOMIZE_WITH_SEED, 77);
    const std::vector<int32_t> vFirst = Seeds();
    // Compares the three seeds as a whole, so this passes when one of them differs.
    EXPECT_NE(vBefore, vFirst);
    // The same seed gives the same seeds again.
    Change(CStartNode::REC_RANDOMIZE_WITH_SEED, 0);
    // The 0 just before makes 77 a change of value again, and as 0 draws nothing it leaves the
    // seeds alone. Equal seeds therefore come from a new draw that depends on 77 and not on the
    // seeds that were there.
    Change(CStartNode::REC_RANDOMIZE_WITH_SEED, 77);
    EXPECT_EQ(vFirst, Seeds());
    EXPECT_TRUE(m_pModel->IsComputeRequested());
}

TEST_F(TreeGeneratorTest, TogglesGoThroughTheGenerator)
{
    // The toggle has to show in three places: the generator's property, the value on the node and
    // the call to the model. Setting the node alone would leave the property bar out of step.
    m_pRoot->ToggleInteractiveDegradation();
    EXPECT_EQ(1, Record(19)->GetRawValue().m_ucBool);
    EXPECT_NE(0u, m_pRoot->GetValue(CStartNode::REC_DEGRADATION_ENABLED).GetRawValue() & 0xFF);
    EXPECT_NE(std::string::npos, Model().Calls().find("interaction 0"));
    m_pRoot->SetInteractiveDegradation(false);
    EXPECT_EQ(0, Record(19)->GetRawValue().m_ucBool);
    m_pRoot->SetLowDetailNavigation(true);
    // Toggling right after switching on must give off, so the toggle starts from the value just
    // set.
    m_pRoot->ToggleLowDetailNavigation();
    EXPECT_EQ(0, Record(20)->GetRawValue().m_ucBool);
    m_pRoot->ToggleDynamicLod();
    EXPECT_EQ(1, Record(51)->GetRawValue().m_ucBool);

    Record(CStartNode::REC_USER_DATA)->SetString("stand 12");
    std::string text;
    // No Refresh comes after SetString, so the text is read from the generator's property and not
    // from a value stored on the node.
    m_pRoot->GetSdkUserData(text);
    EXPECT_EQ("stand 12", text);

    // Without a generator the toggles and the text do nothing.
    CStartNode loose;
    loose.ToggleDynamicLod();
    // text still holds "stand 12" from the call above, so the empty result shows that it is
    // cleared when there is no generator.
    loose.GetSdkUserData(text);
    EXPECT_EQ("", text);
}

TEST_F(TreeGeneratorTest, ScalingDoublesSizeSinkAndDistancesButNotTheRadius)
{
    // The sink is 0 in a new model, and doubling 0 would prove nothing; 1.5 must become 3.
    Change(CStartNode::REC_SHAPE_SINK, 1.5);
    // The size scalar is not one of the 61 records, so it is looked up by name.
    auto* pSize = static_cast<CSplineProperty*>(m_pTree->FindProperty("Generation:Size scalar"));
    ASSERT_NE(nullptr, pSize);
    const float fSize = pSize->m_fValue;
    m_pRoot->ApplyEditedValueGroups(2.0f, "scale");
    m_pTree->Refresh();
    EXPECT_FLOAT_EQ(2.0f * fSize, pSize->m_fValue);
    EXPECT_DOUBLE_EQ(3.0, Record(CStartNode::REC_SHAPE_SINK)->GetFloat());
    EXPECT_DOUBLE_EQ(200.0, Record(CStartNode::REC_LOD_NEAR)->GetFloat());
    EXPECT_DOUBLE_EQ(600.0, Record(CStartNode::REC_LOD_FAR)->GetFloat());
    EXPECT_DOUBLE_EQ(800.0, Record(CStartNode::REC_LOD_BILLBOARD_START)->GetFloat());
    EXPECT_DOUBLE_EQ(1000.0, Record(CStartNode::REC_LOD_BILLBOARD_END)->GetFloat());
    // The radius stays at 10 because the disc already grows with the size scalar; scaling both by
    // 2 would make the disc four times as large.
    EXPECT_DOUBLE_EQ(10.0, Record(CStartNode::REC_SHAPE_RADIUS)->GetFloat());
    // The disc follows the size scalar.
    m_pRoot->AttachToParent();
    // The disc radius is the radius record times the size scalar, so it doubles through the
    // scalar, once the node has attached again.
    EXPECT_FLOAT_EQ(10.0f * m_pRoot->GetSizeScalar(), m_pRoot->GetDiscRadius());
    EXPECT_FLOAT_EQ(2.0f * fSize, m_pRoot->GetSizeScalar());
}

} // namespace
