// The object element: frame, GUID text, value encodings, and reading an element back into the
// object it came from.
#include <string>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/dadedor/node_core/NodeTestKinds.h"
#include "tests/support/TestFiles.h"

namespace {

// Each test starts from one generator that holds a property of every value type used here, already
// written as XML into m_cXml by SetUp. The tests then either walk that element and check its text,
// or change the generator and let ReadObject bring the written values back. The XML object keeps a
// current position that all readers share, so each walk begins with GoToTop. Tests that need other
// content build their own XML object and leave m_cXml alone.
class ObjectElementTest : public SylvaFileTest
{
protected:
    // A node kind for the generators, kept by the model.
    CNode* Template()
    {
        // The kind is made on the first call and registered with the model once; later calls
        // return the same pointer.
        if (m_pTemplate == nullptr)
        {
            m_pTemplate = new CTestNode();
            m_cDoc.GetModel().AddNodeTemplate(m_pTemplate);
        }
        return m_pTemplate;
    }
    CNode* m_pTemplate = nullptr;

    void SetUp() override
    {
        SylvaFileTest::SetUp();
        m_pGenerator = new CGenerator(&m_cDoc.GetModel(), Template());
        m_pGenerator->SetName("Trunk");
        m_pGenerator->SetLevel(2);
        m_pGenerator->CreateProperty("Flag", LUM_PROPERTY_BOOLEAN, true)->SetBool(true);
        m_pGenerator->CreateProperty("Count", LUM_PROPERTY_INTEGER, true)->SetInt(-7);
        m_pGenerator->CreateProperty("Ratio", LUM_PROPERTY_REAL, true)->SetFloat(0.75);
        m_pGenerator->CreateProperty("Label", LUM_PROPERTY_STRING, true)->SetString("a <b> & c");
        // No value is set here, so the written property has a Name but no Value, which ValueText
        // reports as "(none)".
        m_pGenerator->CreateProperty("Texture", LUM_PROPERTY_FILENAME, true);
        m_pGenerator->CreateProperty("Red", LUM_PROPERTY_COLOR, true)->SetColor(1.0f, 0.0f, 0.0f, 1.0f);
        // With alpha 0 the top byte of the packed colour is zero and red fills the lowest byte.
        // The hex text drops leading zeros, so this is written as "ff", while the opaque red above
        // gives "ff0000ff".
        m_pGenerator->CreateProperty("Faint", LUM_PROPERTY_COLOR, true)->SetColor(1.0f, 0.0f, 0.0f, 0.0f);
        // The last argument is false here, unlike for the other properties, and this one is
        // expected to be left out of the element.
        m_pGenerator->CreateProperty("Scratch", LUM_PROPERTY_REAL, false)->SetFloat(3.0);
        // The generator joins the model before it is written; the read-back tests count on
        // ReadObject finding this same object there.
        m_cDoc.GetModel().AddGenerator(m_pGenerator);
        m_cDoc.WriteHeader(m_cXml);
        ASSERT_TRUE(m_cDoc.WriteObject(m_cXml, m_pGenerator));
    }

    // The value text of the named property in the written element; "(none)" without Value,
    // "(absent)" without the property.
    std::string ValueText(const std::string& name)
    {
        m_cXml.GoToTop();
        std::string result = "(absent)";
        // Each step moves the position one level down and the chain stops at the first that fails,
        // so a missing level leaves the result at "(absent)".
        if (m_cXml.GoToChild("Generators") && m_cXml.GoToChild("Generator") && m_cXml.GoToChild("Properties") &&
            m_cXml.GoToFirstChild())
        {
            // GoToFirstChild already stands on a property, so the body runs before the first move.
            // The loop doesn't stop at a match: with two properties of one name, the later value
            // is returned.
            do
                if (m_cXml.ReadChildString("Name", "") == name)
                    result = m_cXml.ReadChildString("Value", "(none)");
            while (m_cXml.GoToNextSibling());
        }
        m_cXml.GoToTop();
        return result;
    }

    CTreeDocument m_cDoc;
    CGenerator* m_pGenerator = nullptr;
    LumMasterXMLInterface m_cXml;
};

TEST_F(ObjectElementTest, ValuesAreEncodedByType)
{
    const struct
    {
        const char* m_pszName;
        // Label is compared with its markup characters as set, because reading the text undoes the
        // XML escaping.
        const char* m_pszText;
    } cases[] = {{"Flag", "true"},    {"Count", "-7"},  {"Ratio", "0.75"},   {"Label", "a <b> & c"},
                 {"Texture", "(none)"}, {"Red", "ff0000ff"}, {"Faint", "ff"}, {"Scratch", "(absent)"}};
    for (const auto& c : cases)
        EXPECT_EQ(ValueText(c.m_pszName), c.m_pszText) << c.m_pszName;
}

TEST_F(ObjectElementTest, FrameHoldsNameIdAndHiddenInOrder)
{
    m_cXml.GoToTop();
    EXPECT_EQ(m_cXml.GetElementName(), "Sylvaform");
    EXPECT_EQ(m_cXml.ReadAttributeString("VersionString", ""), "8.4.0");
    EXPECT_EQ(m_cXml.ReadAttributeString("Version", ""), "8");
    ASSERT_TRUE(m_cXml.GoToChild("Generators"));
    ASSERT_TRUE(m_cXml.GoToChild("Generator"));
    // The default of -1 can't be mistaken for the written level, so a missing child fails the
    // check.
    EXPECT_EQ(m_cXml.ReadChildInt("Level", -1), 2);
    EXPECT_EQ(m_cXml.ReadChildString("Name", ""), "Trunk");
    const std::string guid = m_cXml.ReadChildString("GUID", "");
    // Sixteen bytes in base64 take 22 characters and two of padding, which gives 24 ending in
    // "==".
    EXPECT_EQ(guid.size(), 24u);
    EXPECT_EQ(guid.substr(22), "==");
    EXPECT_EQ(m_cXml.ReadChildString("Hidden", ""), "false");
    std::string order;
    // The child reads above leave the position on the Generator element, so this enters its own
    // children.
    ASSERT_TRUE(m_cXml.GoToFirstChild());
    do
        order += m_cXml.GetElementName() + " ";
    while (m_cXml.GoToNextSibling());
    EXPECT_EQ(order, "Level Name GUID Hidden Extra Properties ");
}

TEST_F(ObjectElementTest, CompressedFilePassesOutsideCheckers)
{
    const std::string path = PathOf("model.vpm");
    ASSERT_TRUE(m_cXml.SaveFile(path, true));
    EXPECT_EQ(RunTool({"gzip", "-t", path}), 0);
    // A pipe returns the status of its last command, here xmllint, so the gzip check above covers
    // the archive itself. The path is passed as $0 and quoted, which keeps spaces in it from
    // splitting it.
    EXPECT_EQ(RunTool({"sh", "-c", "zcat \"$0\" | xmllint --noout -", path}), 0);
}

TEST_F(ObjectElementTest, ElementReadsBackIntoTheSameObject)
{
    // Every value checked below is first moved away from what was written, so a read that did
    // nothing would fail. The name changes too, so the object can't be found by the name in the
    // element.
    m_pGenerator->FindProperty("Count")->SetInt(5);
    m_pGenerator->FindProperty("Ratio")->SetFloat(0.5);
    m_pGenerator->FindProperty("Label")->SetString("changed");
    m_pGenerator->FindProperty("Red")->SetColor(0.0f, 0.0f, 1.0f, 1.0f);
    m_pGenerator->SetName("Renamed");
    m_pGenerator->SetLevel(0);
    m_cXml.GoToTop();
    ASSERT_TRUE(m_cXml.GoToChild("Generators"));
    ASSERT_TRUE(m_cXml.GoToChild("Generator"));
    EXPECT_EQ(m_cDoc.ReadObject(m_cXml, true), nullptr);  // updated in place
    EXPECT_EQ(m_pGenerator->FindProperty("Count")->GetInt(), -7);
    EXPECT_FLOAT_EQ(m_pGenerator->FindProperty("Ratio")->GetFloat(), 0.75f);
    EXPECT_EQ(m_pGenerator->FindProperty("Label")->GetString(), "a <b> & c");
    EXPECT_EQ(m_pGenerator->FindProperty("Red")->GetRawValue().m_uiBits, 0xff0000ffu);
    EXPECT_EQ(m_pGenerator->GetName(), "Trunk");
    EXPECT_EQ(m_pGenerator->GetLevel(), 2);
}

// A reading looks properties up by name through an index once an element holds more than a
// few: every one is found, and of two properties with one name the first takes both values,
// as FindProperty answers.
TEST_F(ObjectElementTest, ManyPropertiesAndTwinNamesReadAsFindPropertyAnswers)
{
    for (int i = 0; i < 40; ++i)
        m_pGenerator->CreateProperty("Extra " + std::to_string(i), LUM_PROPERTY_INTEGER, true)->SetInt(i);
    // The twins are written as 1 and 2. On reading, both values go to the first twin, which ends
    // at 2, while the second keeps the 8 it was given in between.
    LumProperty* pFirstTwin = m_pGenerator->CreateProperty("Twin", LUM_PROPERTY_INTEGER, true);
    LumProperty* pSecondTwin = m_pGenerator->CreateProperty("Twin", LUM_PROPERTY_INTEGER, true);
    pFirstTwin->SetInt(1);
    pSecondTwin->SetInt(2);
    // SetUp filled m_cXml before these properties existed, so the generator is written again into
    // a fresh object.
    LumMasterXMLInterface xml;
    m_cDoc.WriteHeader(xml);
    ASSERT_TRUE(m_cDoc.WriteObject(xml, m_pGenerator));

    // -1 lies outside the written values 0 to 39, so a property that the reading missed shows up.
    for (int i = 0; i < 40; ++i)
        m_pGenerator->FindProperty("Extra " + std::to_string(i))->SetInt(-1);
    pFirstTwin->SetInt(7);
    pSecondTwin->SetInt(8);
    xml.GoToTop();
    ASSERT_TRUE(xml.GoToChild("Generators"));
    ASSERT_TRUE(xml.GoToChild("Generator"));
    EXPECT_EQ(m_cDoc.ReadObject(xml, true), nullptr);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(m_pGenerator->FindProperty("Extra " + std::to_string(i))->GetInt(), i) << i;
    EXPECT_EQ(pFirstTwin->GetInt(), 2);
    EXPECT_EQ(pSecondTwin->GetInt(), 8);
}

TEST_F(ObjectElementTest, ElementsThatCannotBeRestoredAreReported)
{
    // A generator of a kind the model has no template for cannot be made; an unknown element
    // is skipped. Both say so.
    struct SCase
    {
        const char* m_pszXml;
        const char* m_pszMessage;
    };
    const SCase cases[] = {
        {"<Generator Type=\"NoSuchKind\"><Name>Gone</Name><GUID>AAAAAAAAAAAAAAAAAAAAAA==</GUID></Generator>",
         "<warning> A generator of the unknown type [NoSuchKind] was skipped.\n"},
        {"<Gizmo><Name>x</Name></Gizmo>", "<error>Unknown object [Gizmo] found in XML file.\n"},
    };
    for (const SCase& c : cases)
    {
        // Earlier output is cleared so that AllText holds just this case's message.
        App().Reset();
        LumMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString(c.m_pszXml));
        // An update in place returns null as well, so the message is what tells a skipped element
        // from a restored one.
        EXPECT_EQ(m_cDoc.ReadObject(xml, true), nullptr);
        EXPECT_EQ(App().AllText(), c.m_pszMessage);
    }
}

} // namespace
