// The property bar's binding without widgets: which rows a selection shares, their classes,
// the title and the remembered tab; and which node messages a selection shows.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SylvaformBaseObject.h"
#include "dadedor/property_ui/MessagePane.h"
#include "dadedor/property_ui/PropertyBinding.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFixtures.h"

namespace {

// A plain container (no scene-object interface).
class CPlainBox : public LumPropertyContainer
{
public:
    explicit CPlainBox(const std::string& name) { SetName(name); }
    LumTypeId GetTypeId() const override { return {{9, 9, 1, 1}}; }
    std::string GetTypeName() const override { return "Plain"; }
    bool IsActionProperty(LumProperty* pProperty) override { return pProperty->GetName() == "Go"; }
};

// A scene object that hides properties whose names begin with "Hidden" and offers tabs.
class CSceneBox : public LumPropertyContainer, public CSylvaformBaseObject
{
public:
    CSceneBox(const std::string& name, const std::string& type) : m_type(type) { SetName(name); }
    LumTypeId GetTypeId() const override { return {{9, 9, 2, 2}}; }
    std::string GetTypeName() const override { return m_type; }
    bool IsPropertyShown(LumProperty* pProperty) override { return pProperty->GetName().rfind("Hidden", 0) != 0; }
    void GetPropertyGroups(std::vector<SPropertyGroup>& vGroups) override { vGroups = m_vGroups; }
    std::string m_type;
    std::vector<SPropertyGroup> m_vGroups;
};

struct SPropertyDef
{
    std::string m_name;
    int32_t m_nType;
    std::string m_alias;  // display path, empty for none
};

using ObjectDef = std::vector<SPropertyDef>;

std::string RowsText(const std::vector<SSharedRow>& vRows)
{
    std::string text;
    for (const SSharedRow& row : vRows)
        text += (text.empty() ? "" : " ") + row.m_strPath + "x" + std::to_string(row.m_vProperties.size());
    return text;
}

class PropertyBindingTest : public SylvaTest
{
protected:
    std::vector<std::unique_ptr<LumPropertyContainer>> m_vObjects;

    std::vector<LumPropertyContainer*> Make(const std::vector<ObjectDef>& defs, bool bScene)
    {
        std::vector<LumPropertyContainer*> vSelection;
        for (size_t i = 0; i < defs.size(); ++i)
        {
            const std::string name = "Object " + std::to_string(i);
            if (bScene)
                m_vObjects.push_back(std::make_unique<CSceneBox>(name, "Box"));
            else
                m_vObjects.push_back(std::make_unique<CPlainBox>(name));
            for (const SPropertyDef& def : defs[i])
            {
                LumProperty* pProperty = m_vObjects.back()->CreateProperty(def.m_name, def.m_nType, true);
                if (!def.m_alias.empty())
                    pProperty->SetDefaultString(def.m_alias);
            }
            vSelection.push_back(m_vObjects.back().get());
        }
        return vSelection;
    }
};

TEST_F(PropertyBindingTest, SharedRowsFollowPathsFilterAndSelection)
{
    const int32_t R = LUM_PROPERTY_REAL, I = LUM_PROPERTY_INTEGER, B = LUM_PROPERTY_BOOLEAN;
    struct
    {
        const char* m_pszCase;
        std::vector<ObjectDef> m_objects;
        bool m_bScene;
        std::string m_filter;
        std::string m_expected;
    } cases[] = {
        {"a path only one object has makes no row; Real and Integer share one",
         {{{"A:x", R, ""}, {"A:y", R, ""}}, {{"A:x", I, ""}}}, true, "", "A:xx2"},
        {"Reserved: anywhere in the path hides it",
         {{{"A:Reserved:z", R, ""}, {"Reserved:w", R, ""}, {"A:x", R, ""}}}, true, "", "A:xx1"},
        {"a typed filter is searched anywhere, case-sensitively",
         {{{"Gusting:Frequency", R, ""}, {"Main:Frequency Scale", R, ""}, {"Strength", R, ""}}}, true, "Frequency",
         "Gusting:Frequencyx1 Main:Frequency Scalex1"},
        {"the filter in lower case finds none",
         {{{"Gusting:Frequency", R, ""}, {"Strength", R, ""}}}, true, "frequency", ""},
        {"tab patterns join alternatives with |",
         {{{"Spine:Length", R, ""}, {"Forces:Gravity", R, ""}, {"Skin:Radius", R, ""}}}, true, "Spine:|Forces:",
         "Spine:Lengthx1 Forces:Gravityx1"},
        {"an invalid expression matches nothing", {{{"A:x", R, ""}}}, true, "(", ""},
        {"rows come in the first object's registration order",
         {{{"A:x", R, ""}, {"B:y", R, ""}, {"A:z", R, ""}}}, true, "", "A:xx1 B:yx1 A:zx1"},
        {"properties the scene object does not show are left out",
         {{{"Hidden:x", R, ""}, {"A:x", B, ""}}}, true, "", "A:xx1"},
        {"a plain container shows every property", {{{"Hidden:x", R, ""}, {"A:x", B, ""}}}, false, "",
         "Hidden:xx1 A:xx1"},
        {"an alias path is the row's path",
         {{{"Wind:Strength", R, "Main:Wind wizard...:Strength"}}, {{"Other", R, "Main:Wind wizard...:Strength"}}},
         true, "", "Main:Wind wizard...:Strengthx2"},
        {"one object with two properties on one path shows no row for it",
         {{{"A", R, "Shared"}, {"B", R, "Shared"}, {"C", R, ""}}}, true, "", "Cx1"},
        {"nothing selected", {}, true, "", ""},
    };
    for (const auto& c : cases)
    {
        m_vObjects.clear();
        const std::vector<LumPropertyContainer*> vSelection = Make(c.m_objects, c.m_bScene);
        std::vector<SSharedRow> vRows;
        CollectSharedRows(vSelection, c.m_filter, vRows);
        EXPECT_EQ(RowsText(vRows), c.m_expected) << c.m_pszCase;
        // The first selected object's property is the one the row reads.
        for (const SSharedRow& row : vRows)
            EXPECT_EQ(row.m_vProperties.front()->GetContainer(), vSelection.front()) << c.m_pszCase;
    }
}

TEST_F(PropertyBindingTest, RowClassByPropertyKind)
{
    InstallCurvePropertyFactory(App());
    CTreeDocument document;
    CGenerator* pRoot = document.GetModel().FindTreeGenerator();
    ASSERT_NE(pRoot, nullptr);
    CPlainBox box("Box");
    struct
    {
        LumProperty* m_pProperty;
        ERowClass m_eClass;
    } cases[] = {
        {nullptr, ERowClass::Plain},
        {box.CreateMultiProperty("Rows", {":%d:Weight"}, {LUM_PROPERTY_REAL}, true), ERowClass::MultiGroup},
        {App().CreateCurveProperty(pRoot, "Test:Curve", true), ERowClass::Spline},
        {box.CreateProperty("Go", LUM_PROPERTY_BOOLEAN, true), ERowClass::Button},
        {box.CreateProperty("Flag", LUM_PROPERTY_BOOLEAN, true), ERowClass::Checkbox},
        {box.CreateProperty("Count", LUM_PROPERTY_INTEGER, true), ERowClass::Number},
        {box.CreateProperty("Size", LUM_PROPERTY_REAL, true), ERowClass::Number},
        {box.CreateProperty("Name", LUM_PROPERTY_STRING, true), ERowClass::String},
        {box.CreateProperty("File", LUM_PROPERTY_FILENAME, true), ERowClass::String},
        {box.CreateProperty("Folder", LUM_PROPERTY_FOLDER, true), ERowClass::String},
        {box.CreateProperty("Tint", LUM_PROPERTY_COLOR, true), ERowClass::Color},
        {box.CreateProperty("Object", LUM_PROPERTY_CONTAINER_OBJECT, true), ERowClass::Plain},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(RowClassFor(c.m_pProperty), c.m_eClass)
            << (c.m_pProperty != nullptr ? c.m_pProperty->GetName() : std::string("group level"));
    }
}

TEST_F(PropertyBindingTest, TitleTypeAndRememberedTab)
{
    CSceneBox a("Trunk", "Branch"), b("Twig", "Branch"), c("Frond", "Fin");
    EXPECT_EQ(SelectionTitle("Properties", {}), "Properties");
    EXPECT_EQ(SelectionTitle("Properties", {&a}), "Properties - Trunk");
    EXPECT_EQ(SelectionTitle("Properties", {&a, &b, &c}), "Properties - (3 selected)");
    EXPECT_EQ(SelectionTypeName({&a, &b}), "Branch");
    EXPECT_EQ(SelectionTypeName({&a, &c}), "");

    const std::vector<SPropertyGroup> vGroups = {{"Spine", "", "Spine:|Forces:", ""}, {"Skin", "", "Skin:", ""}};
    std::map<std::string, std::string> remembered;
    EXPECT_EQ(ChooseFilterTab(vGroups, remembered, "Branch"), 0) << "nothing remembered: All";
    remembered["Branch"] = "Skin";
    remembered["Fin"] = "ALL";
    remembered[""] = "Skin";  // chosen once for a mixed selection
    EXPECT_EQ(ChooseFilterTab(vGroups, remembered, "Branch"), 2);
    EXPECT_EQ(ChooseFilterTab(vGroups, remembered, "Fin"), 0);
    EXPECT_EQ(ChooseFilterTab(vGroups, remembered, ""), 0) << "a mixed selection always starts on All";
}

// Messages of a generator with three nodes: "0Broken" from nodes 0 and 1, "2Note" from node 2,
// "3Quiet" (never shown) from node 0.
class MessagePaneCasesTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pDocument = std::make_unique<CTreeDocument>();
        m_pGenerator = m_pDocument->GetModel().FindTreeGenerator();
        ASSERT_NE(m_pGenerator, nullptr);
        for (int i = 0; i < 3; ++i)
        {
            CNode* pNode = m_pGenerator->NewNode();
            pNode->SetGenerator(m_pGenerator);
            m_pGenerator->AddNode(pNode);
            m_vNodes.push_back(pNode);
        }
        m_pGenerator->m_cMessages.Post("0Broken", m_vNodes[0]);
        m_pGenerator->m_cMessages.Post("0Broken", m_vNodes[1]);
        m_pGenerator->m_cMessages.Post("2Note", m_vNodes[2]);
        m_pGenerator->m_cMessages.Post("3Quiet", m_vNodes[0]);
        m_pGenerator->m_cMessages.Merge();
    }
    std::unique_ptr<CTreeDocument> m_pDocument;
    CGenerator* m_pGenerator = nullptr;
    std::vector<CNode*> m_vNodes;
};

TEST_F(MessagePaneCasesTest, SelectionDecidesMessagesAndCounts)
{
    CPlainBox other("Wind");
    struct
    {
        const char* m_pszCase;
        std::vector<LumPropertyContainer*> m_vSelection;
        std::string m_expected;  // text:count, in map order
    } cases[] = {
        {"one node shows only its own messages", {m_vNodes[2]}, "2Note:1"},
        {"node 0 reports the error and the quiet text", {m_vNodes[0]}, "0Broken:1 3Quiet:1"},
        {"the generator shows all, counted by reporting nodes", {m_pGenerator}, "0Broken:2 2Note:1 3Quiet:1"},
        {"generator and its nodes: counted once per node",
         {m_pGenerator, m_vNodes[0], m_vNodes[1], m_vNodes[2]},
         "0Broken:2 2Note:1 3Quiet:1"},
        {"objects without messages contribute nothing", {&other}, ""},
    };
    for (const auto& c : cases)
    {
        NodeMessageMap map;
        CollectNodeMessages(c.m_vSelection, map);
        std::string text;
        for (const auto& entry : map)
            text += (text.empty() ? "" : " ") + entry.first + ":" + std::to_string(entry.second.size());
        EXPECT_EQ(text, c.m_expected) << c.m_pszCase;
    }
    EXPECT_STREQ(MessageIconFile("0x"), "error.png");
    EXPECT_STREQ(MessageIconFile("1x"), "warning.png");
    EXPECT_STREQ(MessageIconFile("2x"), "Note.png");
    EXPECT_STREQ(MessageIconFile("7x"), "Note.png");
    EXPECT_STREQ(MessageIconFile("3x"), "");
}

} // namespace
