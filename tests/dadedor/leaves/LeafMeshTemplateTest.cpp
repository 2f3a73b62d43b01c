// The leaf-mesh class template: the table's invariants and a few anchored rows, the display
// order, the older files' value indices, the property rules and the "AltOffset" file data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <set>

#include "dadedor/leaves/LeafMeshNode.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/support/TestFixtures.h"

namespace {

const PropertyRecordTable& Template()
{
    static CLeafMeshNode s_template;
    s_template.RegisterProperties();
    return s_template.GetPropertyRecords();
}

}  // namespace

TEST(LeafMeshTemplateTest, EveryValueAndDisplayPositionOnce)
{
    const PropertyRecordTable& v = Template();
    ASSERT_EQ(v.size(), 89u);
    std::set<std::string> paths;
    for (const SPropertyRecord& r : v)
    {
        EXPECT_FALSE(r.m_sPath.empty());
        EXPECT_TRUE(paths.insert(r.m_sPath).second) << r.m_sPath;
        EXPECT_GE(r.m_nUpdateGroup, -1);
        EXPECT_LE(r.m_nUpdateGroup, 2);
        EXPECT_TRUE(r.m_bSaved) << r.m_sPath;
    }
    // The display order as the property bar shows it.
    const int anOrder[89] = {1,  0,  86, 2,  3,  54, 71, 4,  55, 49, 48, 73, 5,  6,  7,  8,  9,  74, 10, 11, 12, 13, 14,
                             15, 66, 19, 20, 21, 16, 17, 18, 83, 22, 75, 23, 72, 68, 70, 69, 24, 88, 25, 47, 87, 26, 82,
                             34, 27, 28, 29, 30, 32, 31, 33, 77, 78, 80, 81, 79, 35, 36, 37, 38, 39, 40, 41, 42, 43, 45,
                             44, 57, 58, 56, 59, 60, 61, 62, 63, 64, 76, 65, 50, 51, 85, 84, 52, 53, 67, 46};
    CLeafMeshNode node;
    node.RegisterProperties();
    ASSERT_EQ(node.GetPropertyOrder().size(), 89u);
    for (int i = 0; i < 89; ++i)
        EXPECT_EQ(node.GetPropertyOrder()[static_cast<size_t>(i)], anOrder[i]) << "position " << i;
    // Seed groups: the three seed names, and only the dynamic LOD and vertex-colour values use
    // groups 1 and 2.
    EXPECT_EQ(node.GetSeedSlots(), (std::vector<std::string>{"Random Seeds:Leaves", "Random Seeds:LOD",
                                                              "Random Seeds:Vertex colors"}));
    for (const SPropertyRecord& r : v)
    {
        if (r.m_nUpdateGroup == 1)
        {
            EXPECT_EQ(r.m_sPath.rfind("Dynamic LOD:", 0), 0u) << r.m_sPath;
        }
        if (r.m_nUpdateGroup == 2)
        {
            EXPECT_EQ(r.m_sPath.rfind("Vertex Color:", 0), 0u) << r.m_sPath;
        }
    }
}

TEST(LeafMeshTemplateTest, AnchoredRows)
{
    const PropertyRecordTable& v = Template();
    using namespace LeafMeshValue;
    // "Leaves:Size": real curve over parent levels, 0..FLT_MAX, default 1.
    EXPECT_EQ(v[SIZE].m_sPath, "Leaves:Size");
    EXPECT_TRUE(v[SIZE].m_bGeneratorCurve);
    EXPECT_FALSE(v[SIZE].m_bCurve);
    EXPECT_EQ(v[SIZE].m_fUpperLimit, FLT_MAX);
    EXPECT_EQ(v[SIZE].m_defaultValue.m_fReal, 1.0f);
    // "Leaves:Type": material rows with a mesh column, indexed-value slot 0.
    EXPECT_TRUE(v[TYPE].m_bMaterialList);
    EXPECT_TRUE(v[TYPE].m_bMeshColumn);
    EXPECT_TRUE(v[TYPE].m_bSimpleLeafChoice);
    EXPECT_FALSE(v[TYPE].m_bGeometryColumn);
    EXPECT_EQ(v[TYPE].m_nColumnOverrideIndex, 0);
    // "Leaves:Resolution:Mesh LOD offset": an integer curve of -2.4..2.4.
    EXPECT_EQ(v[MESH_LOD_OFFSET].m_nType, LUM_PROPERTY_INTEGER);
    EXPECT_FLOAT_EQ(v[MESH_LOD_OFFSET].m_fLowerLimit, -2.4f);
    // Enumerations with their options; the unification range 1..1000.
    EXPECT_EQ(v[GROWTH_ORIENTATION_STYLE].m_vOptionNames.size(), 4u);
    EXPECT_EQ(v[GROWTH_STYLE].m_vOptionNames.back(), "Parent's start and end");
    EXPECT_EQ(v[LOCAL_UNIFICATION].m_vOptionNames.back(), "None");
    EXPECT_EQ(v[LOCAL_UNIFICATION].m_fUpperLimit, 1000.0f);
    EXPECT_EQ(v[SENSITIVITY_PARENT_ANCHOR].m_defaultValue.m_nInt, 2);
    // Seed-like integer curves carry flags2 bit 1.
    EXPECT_TRUE(v[VERTEX_SEED].m_bFlagE1);
    EXPECT_TRUE(v[WIND_SEED].m_bFlagE1);
    EXPECT_EQ(v[WIND_SEED].m_defaultVariance.m_nInt, 15000);
    // "Leaves:Weld" and "Leaves:Cross" refresh the bar when selected.
    EXPECT_TRUE(v[WELD].m_bRefreshBarWhenSelected);
    EXPECT_TRUE(v[CROSS].m_bRefreshBarWhenSelected);
    EXPECT_FALSE(v[FLIP].m_bRefreshBarWhenSelected);
    EXPECT_EQ(v[WIND_CROSS].m_nProfilePreset, 2);
    EXPECT_TRUE(v[DEFORM_FOLD].m_bCurve);
}

// Older files number their values differently; every answer names one of the 89 values or is
// dropped (-1), however large or negative the stored index.
TEST(LeafMeshTemplateTest, LegacyValueIndicesMapInsideTheTable)
{
    const int anCases[][2] = {{0, 0},   {8, 8},   {9, -1},  {10, -1}, {11, 9},  {23, 21}, {24, -1},
                              {25, -1}, {26, 22}, {92, 88}, {93, -1}, {5000, -1}, {-1, -1}, {-2147483647, -1},
                              {2147483647, -1}};
    for (const auto& c : anCases)
        EXPECT_EQ(CLeafMeshNode::MapLegacyValueIndex(c[0]), c[1]) << c[0];
    for (int n = -100; n < 300; ++n)
    {
        const int m = CLeafMeshNode::MapLegacyValueIndex(n);
        EXPECT_TRUE(m == -1 || (m >= 0 && m < LeafMeshValue::COUNT)) << n;
    }
}

class LeafMeshFileTest : public SylvaTest
{
};

// "AltOffset" is written only for a choice override, and a node read without it has none.
TEST_F(LeafMeshFileTest, ChoiceOverrideRoundTripsAsAltOffset)
{
    for (int32_t nOverride : {0, 7, -1})
    {
        CLeafMeshNode node;
        node.RegisterProperties();
        node.SetColumnOverride(0, nOverride);
        LumMasterXMLInterface xml;
        xml.NewDocument("Node");
        xml.SetBookmark();
        node.SaveXml(xml);
        xml.ReturnToBookmark();
        const bool bWritten = xml.GoToChild("AltOffset");
        EXPECT_EQ(bWritten, nOverride != 0);
        if (bWritten)
            xml.GoToParent();
        CLeafMeshNode read;
        read.RegisterProperties();
        read.SetColumnOverride(0, 3);
        read.LoadXml(xml);
        EXPECT_EQ(read.GetChoiceOverride(), nOverride);
        EXPECT_EQ(read.GetMeshChoice(), ResolveIntOverride(0, nOverride));
    }
}
