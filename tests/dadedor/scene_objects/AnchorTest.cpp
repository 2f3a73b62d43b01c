// Anchors on a small node: reading the node, writing its anchor offset and rotation back,
// moving and orienting it to points, the degenerate frames, and the frame alignment they share.
#include <gtest/gtest.h>

#include <cmath>

#include "dadedor/node_core/GeometryHelpers.h"
#include "dadedor/scene_objects/Anchor.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/support/TestFixtures.h"
#include "tests/support/TestNodeKind.h"

namespace {

const char* const kAnchorNames[7] = {"Common:Anchor:X",      "Common:Anchor:Y",      "Common:Anchor:Z",
                                     "Common:Anchor:Axis X", "Common:Anchor:Axis Y", "Common:Anchor:Axis Z",
                                     "Common:Anchor:Angle"};

// A node that stands where the test puts it and counts its invalidations.
class CAnchorTestNode : public CTestNodeKind<CAnchorTestNode>
{
public:
    explicit CAnchorTestNode(bool bWithAxisX = true)
    {
        for (const char* pszName : kAnchorNames)
        {
            if (bWithAxisX || std::string(pszName) != "Common:Anchor:Axis X")
                CreateProperty(pszName, LUM_PROPERTY_REAL, true);
        }
    }
    LumTypeId GetTypeId() const override
    {
        LumTypeId id;
        id.m_auiWords[0] = 0x414e4348;
        return id;
    }
    std::string GetTypeName() const override { return "AnchorTest"; }
    std::string GetDisplayName() const override { return "Anchor Test"; }
    CNode* CreateInstance() const override { return new CAnchorTestNode(); }
    PropertyRecordTable& GetPropertyRecords() const override
    {
        static PropertyRecordTable s_table;
        return s_table;
    }
    const std::vector<int>& GetPropertyOrder() const override
    {
        static const std::vector<int> s_order;
        return s_order;
    }
    PropertyRecordIndex& GetPropertyRecordIndex() const override
    {
        static PropertyRecordIndex s_index;
        return s_index;
    }
    void Invalidate() override { ++m_nInvalidations; }

    void Place(const LumVector3& position, const LumMatrix3& attach, const LumMatrix3& frame)
    {
        m_vecPosition = position;
        m_matAttachFrame = attach;
        m_matFrame = frame;
    }
    float Value(const char* pszName) const
    {
        LumProperty* p = FindProperty(pszName);
        return p != nullptr ? static_cast<float>(p->GetFloat()) : -999.0f;
    }

    int m_nInvalidations = 0;
};

LumMatrix3 Turn(LumVector3 axis, float fAngle)
{
    LumMatrix3 m;
    m.RotateAxisAngle(axis, fAngle);
    return m;
}

class AnchorTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_node.Place({1, 2, 3}, Turn({0, 0, 1}, 90.0f), Turn({0, 0, 1}, 90.0f));
        m_node.FindProperty("Common:Anchor:X")->SetFloat(0.5);
        m_anchor.AttachToNode(&m_node);
        m_node.m_nInvalidations = 0;
    }
    CAnchorTestNode m_node;
    CAnchor m_anchor;
};

}  // namespace

TEST_F(AnchorTest, ReadsTheNodeAndWritesMovesBackInTheAttachmentFrame)
{
    EXPECT_FLOAT_EQ(m_anchor.GetTranslation().x, 1.0f);
    EXPECT_FLOAT_EQ(m_anchor.GetTranslation().z, 3.0f);
    EXPECT_NEAR(m_anchor.GetRotation().m_fAngle, 90.0f, 1e-3f);
    EXPECT_FALSE(m_anchor.IsReading());

    // One unit along world +x is one unit along the attachment frame's -y (a 90 degree turn).
    m_anchor.SetTranslation({2, 2, 3});
    EXPECT_NEAR(m_node.Value("Common:Anchor:X"), 0.5f, 1e-5f);
    EXPECT_NEAR(m_node.Value("Common:Anchor:Y"), -1.0f, 1e-5f);
    EXPECT_NEAR(m_node.Value("Common:Anchor:Z"), 0.0f, 1e-5f);
    // The rotation equals the attachment frame's: no anchor rotation of its own.
    EXPECT_NEAR(m_node.Value("Common:Anchor:Angle"), 0.0f, 1e-3f);
    EXPECT_GT(m_node.m_nInvalidations, 0);

    // Translate mode adds the point's offset; rotate mode turns the node's Z towards it.
    m_anchor.MoveToPoint({1, 2, 5}, false);
    EXPECT_NEAR(m_node.Value("Common:Anchor:Z"), 2.0f, 1e-5f);
    m_anchor.MoveToPoint({1, 5, 3}, true);  // along world +y
    LumMatrix3 rotation;
    rotation.RotateAxisAngle({m_node.Value("Common:Anchor:Axis X"), m_node.Value("Common:Anchor:Axis Y"),
                              m_node.Value("Common:Anchor:Axis Z")},
                             m_node.Value("Common:Anchor:Angle"));
    const LumVector3 z = (rotation * m_node.GetAttachFrame()).GetRow(2);
    EXPECT_NEAR(z.y, 1.0f, 1e-4f);

    // Saved identifiers come back; an empty one keeps the constructed identifier.
    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFromString("<Extra/>"));
    xml.GoToTop();
    m_anchor.SaveXml(xml);
    CAnchor other;
    const LumGuid before = other.GetIdentifier();
    xml.GoToTop();
    other.LoadXml(xml);
    EXPECT_EQ(0, std::memcmp(&other.GetIdentifier(), &m_anchor.GetIdentifier(), sizeof(LumGuid)));
    LumMasterXMLInterface empty;
    ASSERT_TRUE(empty.LoadFromString("<Extra/>"));
    empty.GoToTop();
    CAnchor third;
    const LumGuid own = third.GetIdentifier();
    third.LoadXml(empty);
    EXPECT_EQ(0, std::memcmp(&third.GetIdentifier(), &own, sizeof(LumGuid)));
    (void)before;
}

TEST_F(AnchorTest, DegenerateFramesAndMissingPropertiesWriteNothingWrong)
{
    // A singular attachment frame (a degenerate parent): nothing is written.
    LumMatrix3 flat;
    flat.SetRow(2, {0, 0, 0});
    m_node.Place({1, 2, 3}, flat, LumMatrix3());
    m_anchor.UpdateFromNode();
    m_anchor.SetTranslation({7, 7, 7});
    m_anchor.MoveToPoint({9, 9, 9}, false);
    m_anchor.MoveToPoint({9, 9, 9}, true);
    EXPECT_FLOAT_EQ(m_node.Value("Common:Anchor:X"), 0.5f);
    EXPECT_FLOAT_EQ(m_node.Value("Common:Anchor:Y"), 0.0f);
    EXPECT_FLOAT_EQ(m_node.Value("Common:Anchor:Angle"), 0.0f);
    for (const char* pszName : kAnchorNames)
        EXPECT_TRUE(std::isfinite(m_node.Value(pszName))) << pszName;

    // A node without "Common:Anchor:Axis X" keeps its other values; nothing is created.
    CAnchorTestNode partial(false);
    partial.Place({0, 0, 0}, LumMatrix3(), LumMatrix3());
    CAnchor anchor;
    anchor.AttachToNode(&partial);
    anchor.SetRotation(SLumAxisAngle{0, 0, 1, 30});
    EXPECT_EQ(partial.FindProperty("Common:Anchor:Axis X"), nullptr);
    EXPECT_NEAR(partial.Value("Common:Anchor:Angle"), 30.0f, 1e-3f);
    EXPECT_NEAR(partial.Value("Common:Anchor:Axis Z"), 1.0f, 1e-5f);
}

TEST(AlignFrameToDirection, TurnsTheAxisOntoTheDirection)
{
    struct SCase
    {
        const char* m_pszName;
        LumMatrix3 m_frame;
        LumVector3 m_axis, m_direction;
    } cases[] = {
        {"already along", LumMatrix3(), {0, 0, 1}, {0, 0, 2}},
        {"quarter turn", LumMatrix3(), {0, 0, 1}, {1, 0, 0}},
        {"turned frame", Turn({1, 0, 0}, 30.0f), {0, 1, 0}, {0.3f, -0.4f, 0.866f}},
        {"opposite", LumMatrix3(), {0, 0, 1}, {0, 0, -1}},
    };
    for (SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        LumMatrix3 frame = c.m_frame;
        AlignFrameToDirection(c.m_direction, c.m_axis, frame);
        const LumVector3 turned = frame.Transform(c.m_axis).Normalized();
        const LumVector3 want = c.m_direction.Normalized();
        EXPECT_NEAR(turned.Dot(want), 1.0f, 1e-4f);
        // Still a rotation: right-handed and orthonormal (also for the opposite direction).
        EXPECT_NEAR(frame.GetRow(0).Cross(frame.GetRow(1)).Dot(frame.GetRow(2)), 1.0f, 1e-4f);
        if (std::string(c.m_pszName) == "already along")
        {
            EXPECT_EQ(frame, c.m_frame);
        }
    }
}
