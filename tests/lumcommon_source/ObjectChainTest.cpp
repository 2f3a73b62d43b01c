/*
 * Checks what objects get from the base of the plugin chain: names, unique ids, selection and
 * visibility flags, and icon defaults. Names and raw guid bytes are tested on LumBase and LumGuid
 * directly, while ids and flags go through TestPlugin, a minimal concrete plugin. Each test builds
 * its own objects on the SylvaTest fixture.
 */
#include <set>

#include "lumcommon_source/LumPlugin.h"
#include "tests/support/TestFixtures.h"

namespace {

class TestPlugin : public LumPlugin
{
public:
    LumTypeId GetTypeId() const override { return {{1, 2, 3, 4}}; }
    // GetIconLabel is expected to fall back to this text in FlagsAndIconDefaults.
    std::string GetTypeName() const override { return "Test Plugin"; }
};

using ObjectChainTest = SylvaTest;

TEST_F(ObjectChainTest, NamesFollowTheBufferRules)
{
    LumBase object;
    EXPECT_EQ(object.GetName(), "undefined");
    // GetName answers a placeholder for an unnamed object, so HasName is what tells the two states
    // apart.
    EXPECT_FALSE(object.HasName());

    EXPECT_TRUE(object.SetName("Trunk"));
    EXPECT_EQ(object.GetName(), "Trunk");

    // Renaming to the object's own name, taken through GetName, keeps it.
    EXPECT_TRUE(object.SetName(object.GetName()));
    EXPECT_EQ(object.GetName(), "Trunk");

    EXPECT_TRUE(object.SetName(""));
    EXPECT_FALSE(object.HasName());
    EXPECT_EQ(object.GetName(), "undefined");

    LumBase named;
    named.SetName("Leaf");
    LumBase copy(named);
    // Renaming the original after the copy was made shows that the copy does not follow it.
    named.SetName("Other");
    EXPECT_EQ(copy.GetName(), "Leaf");
}

TEST_F(ObjectChainTest, UniqueIdsDifferAndComeFromTheServices)
{
    std::set<LumGuid> ids;
    std::vector<std::unique_ptr<TestPlugin>> objects;
    for (int i = 0; i < 50; ++i)
    {
        objects.push_back(std::make_unique<TestPlugin>());
        EXPECT_FALSE(objects.back()->GetUniqueId().IsNull());
        ids.insert(objects.back()->GetUniqueId());
    }
    // A set drops duplicates, so equal sizes mean that no two ids are the same.
    EXPECT_EQ(ids.size(), objects.size());

    // The document restores a stored id; the bytes round-trip through the stored form.
    uint8_t bytes[16];
    objects[0]->GetUniqueId().ToBytes(bytes);
    objects[1]->SetUniqueId(LumGuid::FromBytes(bytes));
    EXPECT_EQ(objects[0]->GetUniqueId(), objects[1]->GetUniqueId());
}

TEST_F(ObjectChainTest, GuidBytesUseTheStoredWordOrder)
{
    LumGuid guid;
    // Each integer is stored low byte first: 0x04030201 gives 1, 2, 3, 4. The last field continues
    // with 9 to 16, so byte i must hold i + 1.
    guid.m_uiData1 = 0x04030201;
    guid.m_usData2 = 0x0605;
    guid.m_usData3 = 0x0807;
    for (int i = 0; i < 8; ++i)
        guid.m_aucData4[i] = static_cast<uint8_t>(9 + i);
    uint8_t bytes[16];
    guid.ToBytes(bytes);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[i], i + 1) << "byte " << i;
}

TEST_F(ObjectChainTest, FlagsAndIconDefaults)
{
    TestPlugin plugin;
    EXPECT_TRUE(plugin.IsVisible());
    EXPECT_FALSE(plugin.IsSelected());
    plugin.ToggleSelected();
    EXPECT_TRUE(plugin.IsSelected());
    plugin.ToggleSelected();
    EXPECT_FALSE(plugin.IsSelected());
    plugin.SetSelected(true);
    plugin.SetVisible(false);
    EXPECT_TRUE(plugin.IsSelected());
    EXPECT_FALSE(plugin.IsVisible());

    EXPECT_TRUE(plugin.GetIconRect().IsEmpty());
    EXPECT_EQ(plugin.GetIconLabel(), "Test Plugin");
    EXPECT_EQ(plugin.GetIconColor(), LumSandboxIcon::kIconColorDefault);
    EXPECT_EQ(plugin.GetIconTexture(), nullptr);
    EXPECT_TRUE(plugin.GetChildIcons().empty());
    // Compared by address with a second plugin's list, so the list must be shared and not held per
    // object.
    EXPECT_EQ(&plugin.GetPluginList(), &TestPlugin().GetPluginList());

    LumSandboxIcon icon;
    EXPECT_EQ(icon.GetIconLabel(), "");
}

} // namespace
