/*
 * Checks LumMasterXMLInterface mostly in memory: typed reads and writes, cursor moves, node views
 * and compressed snapshots. Documents come from short XML strings or from write calls, and
 * DocumentText turns a document back into text by way of a snapshot, so that results can be
 * compared literally. Children are found either by one name at a time or by a LumXMLChildNames
 * list in a single walk, and both ways must give equal answers. Reads and writes act on the
 * element under the cursor, so the order of the moves decides what each call touches. Failures
 * come back as return values and error texts.
 */
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <QtCore/QByteArray>
#include <QtCore/QTemporaryDir>

#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumNumberText.h"
#include "tests/support/TestFixtures.h"

namespace {

using MasterXMLInterfaceTest = SylvaTest;

// The serialised text of a document, taken out of its snapshot with Qt's own decoder.
std::string DocumentText(LumMasterXMLInterface& xml)
{
    // The snapshot buffer is the caller's to release with delete[]. The decoded text is a separate
    // copy, so the buffer can go before the text is used. An object that gives no snapshot yields
    // a marker text that no document produces.
    size_t nBytes = 0;
    unsigned char* pBuffer = xml.SaveToCompressedBuffer(nBytes);
    if (pBuffer == nullptr)
        return "<null>";
    // qUncompress expects four bytes of big-endian length followed by a zlib stream, so decoding
    // succeeds only if the snapshot has that layout.
    const QByteArray text = qUncompress(pBuffer, static_cast<int>(nBytes));
    delete[] pBuffer;
    return std::string(text.constData(), static_cast<size_t>(text.size()));
}

// Holds a child or attribute for each reading rule checked below. No child is named Missing, Dup
// occurs twice, and Inner exists only one level further down.
const char kReadFixture[] =
    "<Root i=\"12abc\" neg=\" -7\" b=\"TRUE\" no=\"yes\" f=\"0.5\" s=\"x &amp; y\" empty=\"\">"
    "<Int>12abc</Int><Neg>  -42</Neg><Plus>+8</Plus><Empty/><Word>abc</Word>"
    "<Caps>TRUE</Caps><Mixed>tRuE</Mixed><One>1</One><Yes>yes</Yes>"
    "<Float>0.1</Float><Exp>1.5e3</Exp><Big>1e+100</Big><Comma>2,5</Comma>"
    "<Text>a &lt; b</Text><Cdata><![CDATA[<raw> & ]]></Cdata><Blank> </Blank>"
    "<Dup>1</Dup><Dup>2</Dup><Nest><Inner>5</Inner></Nest>"
    "</Root>";

struct SIntCase
{
    const char* m_pszName;
    int m_nExpected;
};
// The default of 99 is for an absent child only; a child that is empty or holds no number gives 0.
// Reading stops at the first character that does not fit, so 12abc gives 12 and 0.1 gives 0. Of
// two children with the same name the first counts.
const SIntCase kIntCases[] = {
    {"Missing", 99}, {"Empty", 0}, {"Int", 12}, {"Neg", -42}, {"Plus", 8},
    {"Word", 0},     {"Float", 0}, {"Dup", 1},  {"Inner", 99},  // not searched deeper
};

struct SBoolCase
{
    const char* m_pszName;
    bool m_bExpected;
};
// Only the word true, in upper or lower case, reads as true; 1 and yes do not. Missing gives true
// because that is the default passed in.
const SBoolCase kBoolCases[] = {
    {"Caps", true}, {"Mixed", true}, {"One", false}, {"Yes", false}, {"Empty", false}, {"Missing", true},
};

struct SRealCase
{
    const char* m_pszName;
    double m_dExpected;
};
// The decimal sign is the point whatever follows, so 2,5 reads as 2. As with integers, an empty
// child gives 0 and an absent one gives the default.
const SRealCase kRealCases[] = {
    {"Float", 0.1}, {"Exp", 1500.0}, {"Empty", 0.0}, {"Word", 0.0}, {"Comma", 2.0}, {"Missing", -1.0},
};

struct SStringCase
{
    const char* m_pszName;
    const char* m_pszExpected;
};
// Entities are decoded, CDATA content comes back without its wrapping, and a text of one blank is
// kept. An empty child gives an empty string, not the default.
const SStringCase kStringCases[] = {
    {"Text", "a < b"}, {"Cdata", "<raw> & "}, {"Blank", " "}, {"Empty", ""}, {"Missing", "default"},
};

TEST_F(MasterXMLInterfaceTest, ChildReadsTakeTheTextOrTheDefault)
{
    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFromString(kReadFixture));
    for (const SIntCase& c : kIntCases)
        EXPECT_EQ(xml.ReadChildInt(c.m_pszName, 99), c.m_nExpected) << c.m_pszName;
    for (const SBoolCase& c : kBoolCases)
        EXPECT_EQ(xml.ReadChildBool(c.m_pszName, true), c.m_bExpected) << c.m_pszName;
    for (const SRealCase& c : kRealCases)
    {
        EXPECT_EQ(xml.ReadChildDouble(c.m_pszName, -1.0), c.m_dExpected) << c.m_pszName;
        EXPECT_EQ(xml.ReadChildFloat(c.m_pszName, -1.0f), static_cast<float>(c.m_dExpected)) << c.m_pszName;
    }
    // Read as a double only, since 1e100 is beyond the range of a float.
    EXPECT_EQ(xml.ReadChildDouble("Big", 0.0), 1e100);
    for (const SStringCase& c : kStringCases)
        EXPECT_EQ(xml.ReadChildString(c.m_pszName, "default"), c.m_pszExpected) << c.m_pszName;
    EXPECT_TRUE(App().Messages().empty());

    // One pass for all the names reads what a search per name reads.
    std::vector<const char*> vNames;
    for (const SIntCase& c : kIntCases)
        vNames.push_back(c.m_pszName);
    for (const SBoolCase& c : kBoolCases)
        vNames.push_back(c.m_pszName);
    for (const SRealCase& c : kRealCases)
        vNames.push_back(c.m_pszName);
    for (const SStringCase& c : kStringCases)
        vNames.push_back(c.m_pszName);
    // The joined list names Missing, Empty, Word and Float more than once, so repeated names are
    // covered here as well.
    const LumXMLChildNames names(vNames.data(), vNames.size());
    // The filler shows up any entry the search does not write; an absent child must be stored as
    // nullptr.
    std::vector<const char*> vTexts(vNames.size(), "stale");
    xml.FindChildTexts(names, vTexts.data());
    for (size_t k = 0; k < vNames.size(); ++k)
    {
        const char* pszName = vNames[k];
        const char* pszText = vTexts[k];
        // Two defaults together recognise an absent child. A text that really was a dash would
        // read as the integer 0, and a text of 99 is not a dash, so both defaults come back only
        // when there is no child.
        EXPECT_EQ(pszText == nullptr, xml.ReadChildString(pszName, "-") == "-" && xml.ReadChildInt(pszName, 99) == 99)
            << pszName;
        // The static readers turn nullptr into the default and any other text into a value, so one
        // walk plus these calls can replace a separate search for each name.
        EXPECT_EQ(LumMasterXMLInterface::TextInt(pszText, 99), xml.ReadChildInt(pszName, 99)) << pszName;
        EXPECT_EQ(LumMasterXMLInterface::TextBool(pszText, true), xml.ReadChildBool(pszName, true)) << pszName;
        EXPECT_EQ(LumMasterXMLInterface::TextDouble(pszText, -1.0), xml.ReadChildDouble(pszName, -1.0)) << pszName;
        EXPECT_EQ(LumMasterXMLInterface::TextFloat(pszText, -1.0f), xml.ReadChildFloat(pszName, -1.0f)) << pszName;
        if (pszText != nullptr)
        {
            EXPECT_EQ(std::string(pszText), xml.ReadChildString(pszName, "default")) << pszName;
        }
    }
    // The same walk for the children: the node whose text was found, named as asked.
    std::vector<LumXMLNodeView> vChildren(vNames.size());
    xml.GetCursorView().FindChildren(names, vChildren.data());
    for (size_t k = 0; k < vNames.size(); ++k)
    {
        ASSERT_EQ(static_cast<bool>(vChildren[k]), vTexts[k] != nullptr) << vNames[k];
        if (vChildren[k])
        {
            EXPECT_STREQ(vChildren[k].Name(), vNames[k]);
            // Compares addresses, not characters: both walks must hand out the same text inside
            // the document.
            EXPECT_EQ(vChildren[k].Text(), vTexts[k]) << vNames[k];
        }
    }
    const char* const apszNone[2] = {"Int", "Dup"};
    const LumXMLChildNames none(apszNone, 2);
    const char* apszNoDocument[2] = {"stale", "stale"};
    // Without a document the search must still set each output to nullptr, so that a caller is not
    // left with an old pointer. The empty view below has to behave in the same way.
    LumMasterXMLInterface().FindChildTexts(none, apszNoDocument);
    EXPECT_EQ(apszNoDocument[0], nullptr);
    EXPECT_EQ(apszNoDocument[1], nullptr);
    LumXMLNodeView aNoChildren[2];
    LumXMLNodeView().FindChildren(none, aNoChildren);
    EXPECT_FALSE(aNoChildren[0] || aNoChildren[1]);
}

// A root element whose children have these names, each child's text its place among them.
std::string ChildrenText(const std::vector<std::string>& vChildren)
{
    // The names a and b give <R><a>0</a><b>1</b></R>, so the text of a found child tells which one
    // it was. Names are inserted as they are and must be valid XML names.
    std::string text = "<R>";
    for (size_t i = 0; i < vChildren.size(); ++i)
        text += "<" + vChildren[i] + ">" + std::to_string(i) + "</" + vChildren[i] + ">";
    return text + "</R>";
}

// m_vNames and m_vExpected run in parallel, one expected place for each listed name.
struct SChildSearchCase
{
    const char* m_pszWhat;
    std::string m_sDocument;
    std::vector<std::string> m_vNames;
    std::vector<int> m_vExpected;  // the place of each name's first child, -1 for none
};

// Many names: forty children found in order, each followed by a repeat of one of the first
// three, a missing name listed after each; the tenth listed again (past any fixed count of
// found names) and one name listed forty times and never found.
SChildSearchCase ManyNamesCase()
{
    SChildSearchCase c{"many names", "", {}, {}};
    std::vector<std::string> vChildren;
    for (int i = 0; i < 40; ++i)
    {
        vChildren.push_back("N" + std::to_string(i));
        c.m_vNames.push_back("N" + std::to_string(i));
        // Each round adds two children, so the child N5, for example, is at place 10. The repeats
        // use only N0, N1 and N2, and come after the first child of that name, so they do not
        // change any expected place.
        c.m_vExpected.push_back(2 * i);
        c.m_vNames.push_back("M" + std::to_string(i));
        c.m_vExpected.push_back(-1);
        vChildren.push_back("N" + std::to_string(i % 3));
    }
    c.m_vNames.push_back("N9");
    // N9 was first added at place 2 * 9 = 18, and its second listing must get that same child.
    c.m_vExpected.push_back(18);
    for (int i = 0; i < 40; ++i)
    {
        c.m_vNames.push_back("Q");
        c.m_vExpected.push_back(-1);
    }
    c.m_sDocument = ChildrenText(vChildren);
    return c;
}

// The one walk's search for children of several names: each listing of a name gets the first
// child of that name, whatever the order of the children, whether the name is listed once or
// more, found or missing; and it answers what a search of one name at a time answers.
TEST_F(MasterXMLInterfaceTest, ChildSearchGivesEveryListingTheFirstChildOfItsName)
{
    // Each row gives the children in document order, the names in listing order and the place
    // expected for each name. For children a, b, b and names b, a, b the answer is 1, 0, 1: both
    // listings of b get the earlier b. Cohesion beside CohesionScale shows that a shared beginning
    // is no match.
    std::vector<SChildSearchCase> vCases = {
        {"in order", ChildrenText({"a", "b", "c"}), {"a", "b", "c"}, {0, 1, 2}},
        {"reversed", ChildrenText({"c", "b", "a"}), {"a", "b", "c"}, {2, 1, 0}},
        {"missing between, names sharing a start",
         ChildrenText({"Name", "CohesionScale", "Distribution", "ProfileSpline"}),
         {"Name", "Value", "Cohesion", "CohesionScale", "CohesionOffset", "Distribution", "ParentSpline",
          "ProfileSpline"},
         {0, -1, -1, 1, -1, 2, -1, 3}},
        {"a child repeated", ChildrenText({"a", "a", "b", "b"}), {"b", "a"}, {2, 0}},
        {"a name listed twice", ChildrenText({"a", "b", "a"}), {"a", "b", "a"}, {0, 1, 0}},
        {"listed twice, children out of order", ChildrenText({"a", "b", "b"}), {"b", "a", "b"}, {1, 0, 1}},
        {"listed three times, missing", ChildrenText({"x", "x"}), {"a", "x", "a", "a"}, {-1, 0, -1, -1}},
        {"listed twice, missing child between", ChildrenText({"b", "c", "b"}), {"b", "a", "c", "a", "b"},
         {0, -1, 1, -1, 0}},
        {"texts between the children", "<R>t<a>0</a>u<b>1</b>v</R>", {"b", "a"}, {1, 0}},
        {"no children", "<R/>", {"a", "b", "a"}, {-1, -1, -1}},
        {"no names", ChildrenText({"a"}), {}, {}},
        ManyNamesCase(),
    };
    for (const SChildSearchCase& c : vCases)
    {
        SCOPED_TRACE(c.m_pszWhat);
        // Stops on a table row whose two lists differ in length, before the loop below would index
        // past the shorter one.
        ASSERT_EQ(c.m_vNames.size(), c.m_vExpected.size());
        LumMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString(c.m_sDocument));
        std::vector<const char*> vNames;
        // These pointers refer to the strings of the table row, which stays unchanged while names
        // is in use.
        for (const std::string& name : c.m_vNames)
            vNames.push_back(name.c_str());
        const LumXMLChildNames names(vNames.data(), vNames.size());
        ASSERT_EQ(names.size(), vNames.size());
        // One entry more than there are names serves as a guard at the end. It also gives the row
        // without names a real array to pass.
        std::vector<LumXMLNodeView> vChildren(vNames.size() + 1);
        std::vector<const char*> vTexts(vNames.size() + 1, "stale"), vViewTexts(vNames.size() + 1, "stale");
        const LumXMLNodeView root = xml.GetCursorView();
        root.FindChildren(names, vChildren.data());
        root.FindChildTexts(names, vViewTexts.data());
        xml.FindChildTexts(names, vTexts.data());
        for (size_t k = 0; k < vNames.size(); ++k)
        {
            // One name at a time: the first element child of that name.
            LumXMLNodeView first;
            // The plain search that the single walk is measured against. The test of first in the
            // loop condition stops at the first match, so a later child of the same name cannot
            // replace it.
            for (LumXMLNodeView x = root.FirstChild(); x && !first; x = x.NextSibling())
                if (std::strcmp(x.Name(), vNames[k]) == 0)
                    first = x;
            const int nExpected = c.m_vExpected[k];
            ASSERT_EQ(static_cast<bool>(first), nExpected >= 0) << k << " " << vNames[k];
            ASSERT_EQ(static_cast<bool>(vChildren[k]), nExpected >= 0) << k << " " << vNames[k];
            if (nExpected < 0)
            {
                EXPECT_EQ(vTexts[k], nullptr) << k;
                EXPECT_EQ(vViewTexts[k], nullptr) << k;
                // With no child there is no text to compare, and calling Text on the null views
                // below would make no sense.
                continue;
            }
            EXPECT_EQ(first.Text(), std::to_string(nExpected)) << k << " " << vNames[k];
            // Each child's text is its own.
            EXPECT_STREQ(vChildren[k].Text(), first.Text()) << k << " " << vNames[k];
            EXPECT_STREQ(vTexts[k], first.Text()) << k << " " << vNames[k];
            EXPECT_STREQ(vViewTexts[k], first.Text()) << k << " " << vNames[k];
        }
        // Nothing is written past the listed names.
        EXPECT_FALSE(vChildren.back());
        EXPECT_STREQ(vTexts.back(), "stale");
        EXPECT_STREQ(vViewTexts.back(), "stale");
    }
}

// The readers of child texts take the short whole numbers most files hold on a path of their
// own: every text reads as the general number readers read it, to the bit.
TEST_F(MasterXMLInterfaceTest, TextReadersAgreeWithTheNumberReaders)
{
    // The rows surround the limits of a short path: seven and eight digits, leading zeros, signs,
    // blanks and trailing characters. 16777217 is 2^24 + 1, the first whole number a float cannot
    // hold, and the last row exceeds a 32-bit int. Only agreement with the general readers is
    // asked for, not a particular value.
    const char* const apszTexts[] = {"0",  "7",   "007",        "1234567", "9999999", "12345678", "16777217",
                                     "-0", "+3",  " 5",         "5 ",      "1.",      "25x",      "",
                                     "08", "1e3", "0000000001", "99999999999"};
    for (const char* pszText : apszTexts)
    {
        SCOPED_TRACE(std::string("\"") + pszText + "\"");
        EXPECT_EQ(LumMasterXMLInterface::TextInt(pszText, 99), LumToInt(pszText));
        // A text without a number makes LumParseFloat return false. The text reader must then give
        // 0 and not its default of -1, because the text is present.
        float fExpected = 0.0f;
        if (!LumParseFloat(pszText, fExpected))
            fExpected = 0.0f;
        const float fRead = LumMasterXMLInterface::TextFloat(pszText, -1.0f);
        const double dRead = LumMasterXMLInterface::TextDouble(pszText, -1.0);
        // Compares the bytes because == treats -0 and 0 as equal, and the row "-0" has to keep its
        // sign.
        EXPECT_EQ(std::memcmp(&fRead, &fExpected, sizeof fRead), 0) << fRead << " " << fExpected;
        const double dExpected = LumToDouble(pszText);
        EXPECT_EQ(std::memcmp(&dRead, &dExpected, sizeof dRead), 0) << dRead << " " << dExpected;
    }
    struct SBoolText
    {
        const char* m_pszText;
        bool m_bTrue;
    };
    const SBoolText kBools[] = {{"true", true}, {"TRUE", true}, {"tRuE", true},   {"t", false},     {"truex", false},
                                {"false", false}, {"1", false}, {" true", false}, {"", false}};
    // Passes the opposite of the expected answer as the default, so a reader that fell back on it
    // would fail in each row.
    for (const SBoolText& c : kBools)
        EXPECT_EQ(LumMasterXMLInterface::TextBool(c.m_pszText, !c.m_bTrue), c.m_bTrue) << c.m_pszText;
}

TEST_F(MasterXMLInterfaceTest, AttributeReadsAndReadsWithoutDocument)
{
    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFromString(kReadFixture));
    EXPECT_EQ(xml.ReadAttributeInt("i", 99), 12);
    EXPECT_EQ(xml.ReadAttributeInt("neg", 99), -7);
    EXPECT_EQ(xml.ReadAttributeInt("missing", 99), 99);
    // An attribute that is present but empty reads as 0; the default is for an absent one, the
    // same rule as for children.
    EXPECT_EQ(xml.ReadAttributeInt("empty", 99), 0);
    EXPECT_TRUE(xml.ReadAttributeBool("b", false));
    EXPECT_FALSE(xml.ReadAttributeBool("no", true));
    EXPECT_TRUE(xml.ReadAttributeBool("missing", true));
    EXPECT_EQ(xml.ReadAttributeFloat("f", 9.0f), 0.5f);
    EXPECT_EQ(xml.ReadAttributeFloat("missing", 9.0f), 9.0f);
    EXPECT_EQ(xml.ReadAttributeString("s", "d"), "x & y");
    EXPECT_EQ(xml.ReadAttributeString("empty", "d"), "");

    // Without a document reads return their defaults, names and texts are empty, and writes, moves
    // and saving return false. Callers can therefore use an object whose load failed without
    // testing it before each call.
    LumMasterXMLInterface none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.ReadChildInt("Int", 5), 5);
    EXPECT_EQ(none.ReadChildString("Text", "d"), "d");
    EXPECT_EQ(none.ReadAttributeFloat("f", 2.0f), 2.0f);
    unsigned char buffer[2] = {1, 2};
    EXPECT_FALSE(none.ReadChildBinary("GUID", buffer, 2));
    EXPECT_EQ(none.GetTopName(), "");
    EXPECT_EQ(none.GetElementName(), "");
    EXPECT_EQ(none.GetElementText(), "");
    EXPECT_FALSE(none.WriteChildInt("A", 1));
    EXPECT_FALSE(none.WriteAttributeInt("A", 1));
    EXPECT_FALSE(none.AddChild("A"));
    EXPECT_FALSE(none.GoToTop());
    EXPECT_FALSE(none.GoToFirstChild());
    EXPECT_FALSE(none.GoToChild("A"));
    EXPECT_FALSE(none.GoToParent());
    EXPECT_FALSE(none.GoToNextSibling());
    EXPECT_FALSE(none.SaveFile("/nonexistent-dir/never.xml", false));
}

TEST_F(MasterXMLInterfaceTest, WritesAppendInOrderWithTabIndentation)
{
    LumMasterXMLInterface xml;
    xml.NewDocument("Root", "made by a test");
    // The bytes 40 00 FF become the base64 text QAD/ in the result. They include a zero byte,
    // which must not end the data, and a value above 127.
    const unsigned char guid[3] = {0x40, 0x00, 0xFF};
    EXPECT_TRUE(xml.WriteAttributeInt("Version", 6));
    EXPECT_TRUE(xml.WriteAttributeString("Name", "a \"b\" <c> & 'd'"));
    EXPECT_TRUE(xml.WriteAttributeBool("On", false));
    EXPECT_TRUE(xml.WriteAttributeFloat("Scale", 0.25f));
    EXPECT_TRUE(xml.WriteChildInt("Count", -3));
    EXPECT_TRUE(xml.WriteChildFloat("A", 0.1f));
    // Written in full as 1234567; the usual six significant digits would give 1.23457e+06 and lose
    // the last ones.
    EXPECT_TRUE(xml.WriteChildFloat("B", 1234567.0f));
    EXPECT_TRUE(xml.WriteChildDouble("C", 1e-5));
    EXPECT_TRUE(xml.WriteChildBool("D", true));
    EXPECT_TRUE(xml.WriteChildString("E", "x<y & z"));
    // A length of 0 is a valid write and leaves an empty element, although reading such a child
    // back as binary reports failure.
    EXPECT_TRUE(xml.WriteChildBinary("F", guid, 0));
    EXPECT_TRUE(xml.WriteChildBinary("G", guid, 3));
    // From here the writes go into Group, because AddChild moves the cursor to the new element.
    // Leaf adds another level, so two moves to the parent are needed to get back to Root.
    EXPECT_TRUE(xml.AddChild("Group"));
    EXPECT_TRUE(xml.WriteChildString("Name", "inner"));
    EXPECT_TRUE(xml.AddChild("Leaf"));
    EXPECT_TRUE(xml.GoToParent());
    EXPECT_TRUE(xml.GoToParent());
    EXPECT_FALSE(xml.GoToParent());  // at the top
    // Writing appends and does not replace: the first Count stays and a second one follows at the
    // end.
    EXPECT_TRUE(xml.WriteChildInt("Count", 4));
    // An element needs a name, so this is refused, and the text below shows that nothing was
    // added.
    EXPECT_FALSE(xml.WriteChildInt("", 4));
    // The whole text is compared, so order, tabs and escapes all matter. In values <, & and the
    // double quote are escaped, while > and the apostrophe stay as they are.
    EXPECT_EQ(DocumentText(xml),
              "<?xml version=\"1.0\"?>\n"
              "<!--made by a test-->\n"
              "<Root Version=\"6\" Name=\"a &quot;b&quot; &lt;c> &amp; 'd'\" On=\"false\" Scale=\"0.25\">\n"
              "\t<Count>-3</Count>\n"
              "\t<A>0.1</A>\n"
              "\t<B>1234567</B>\n"
              "\t<C>1e-05</C>\n"
              "\t<D>true</D>\n"
              "\t<E>x&lt;y &amp; z</E>\n"
              "\t<F />\n"
              "\t<G>QAD/</G>\n"
              "\t<Group>\n"
              "\t\t<Name>inner</Name>\n"
              "\t\t<Leaf />\n"
              "\t</Group>\n"
              "\t<Count>4</Count>\n"
              "</Root>\n");
}

// A node a view walk found takes the cursor back to it, as the cursor's own walk would.
TEST_F(MasterXMLInterfaceTest, CursorGoesBackToANodeAViewFound)
{
    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFromString("<Doc><A><V>1</V></A><B><V>2</V><W>3</W></B></Doc>"));
    std::vector<LumXMLNodeView> vChildren;
    // Collects the views without moving the cursor, which is still on Doc when GoToView is first
    // called.
    for (LumXMLNodeView x = xml.GetCursorView().FirstChild(); x; x = x.NextSibling())
        vChildren.push_back(x);
    ASSERT_EQ(vChildren.size(), 2u);
    // Last one first: the cursor follows the view, not its own walk.
    ASSERT_TRUE(xml.GoToView(vChildren[1]));
    EXPECT_EQ(xml.GetElementName(), "B");
    EXPECT_EQ(xml.ReadChildInt("W", 0), 3);
    // B is the last child, so the failed move shows that the cursor's own position changed and not
    // just the name it reports.
    EXPECT_FALSE(xml.GoToNextSibling());
    ASSERT_TRUE(xml.GoToView(vChildren[0]));
    EXPECT_EQ(xml.ReadChildInt("V", 0), 1);
    // From A the cursor goes on to B by itself, so a position taken from a view serves for
    // ordinary moves as well.
    ASSERT_TRUE(xml.GoToNextSibling());
    EXPECT_EQ(xml.GetElementName(), "B");
    ASSERT_TRUE(xml.GoToParent());
    EXPECT_EQ(xml.GetElementName(), "Doc");
    // A null view, or no document: the cursor stays.
    EXPECT_FALSE(xml.GoToView(LumXMLNodeView()));
    EXPECT_EQ(xml.GetElementName(), "Doc");
    // The view is valid but points into the document of xml; an object without a document has to
    // refuse it.
    EXPECT_FALSE(LumMasterXMLInterface().GoToView(vChildren[0]));
}

TEST_F(MasterXMLInterfaceTest, CursorAndBookmarkKeepAnObjectInsideItsBlock)
{
    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFromString("<Doc><Object><Name>first</Name><Part/></Object><Object/>tail</Doc>"));
    EXPECT_EQ(xml.GetTopName(), "Doc");
    ASSERT_TRUE(xml.GoToChild("Object"));
    // Makes the first Object the top: until ReturnToBookmark the cursor cannot leave it upwards,
    // and GetTopName gives its name instead of Doc.
    xml.SetBookmark();
    ASSERT_TRUE(xml.GoToChild("Part"));
    xml.SetBookmark();  // a second bookmark is ignored
    // Still Object and not Part, so the earlier bookmark stayed in force.
    EXPECT_EQ(xml.GetTopName(), "Object");
    EXPECT_TRUE(xml.GoToParent());
    EXPECT_EQ(xml.GetElementName(), "Object");
    EXPECT_FALSE(xml.GoToParent()) << "the bookmark is the top";
    // A search that fails must leave the cursor where it was, as the next check shows.
    EXPECT_FALSE(xml.GoToChild("Missing"));
    EXPECT_EQ(xml.GetElementName(), "Object");

    // The text of an element is a child node too.
    ASSERT_TRUE(xml.GoToChild("Name"));
    // Moves onto the text itself, a node with a text but no name. Nothing can be added below it,
    // so the writes that follow must fail.
    ASSERT_TRUE(xml.GoToFirstChild());
    EXPECT_EQ(xml.GetElementName(), "");
    EXPECT_EQ(xml.GetElementText(), "first");
    EXPECT_FALSE(xml.GoToFirstChild());
    EXPECT_FALSE(xml.AddChild("Under")) << "a text node takes no children";
    EXPECT_FALSE(xml.WriteChildInt("Under", 1));
    ASSERT_TRUE(xml.GoToParent());
    ASSERT_TRUE(xml.GoToNextSibling());
    EXPECT_EQ(xml.GetElementName(), "Part");
    EXPECT_FALSE(xml.GoToNextSibling());

    // With a bookmark set, the top is the bookmarked element and not the root of the document.
    EXPECT_TRUE(xml.GoToTop());
    EXPECT_EQ(xml.GetElementName(), "Object");
    // Removes the bookmark, so Doc is the top again. The cursor is on the first Object, and its
    // next sibling is the second one.
    xml.ReturnToBookmark();
    EXPECT_EQ(xml.GetTopName(), "Doc");
    ASSERT_TRUE(xml.GoToNextSibling());
    xml.SetBookmark();  // takes effect after the return
    EXPECT_EQ(xml.GetTopName(), "Object");
    // Only with the bookmark gone can the next move reach Doc, the parent of the marked element.
    xml.ReturnToBookmark();
    EXPECT_TRUE(xml.GoToParent());
    EXPECT_EQ(xml.GetElementName(), "Doc");
    EXPECT_FALSE(xml.GoToParent()) << "the root is the top";

    xml.Clear();
    EXPECT_FALSE(xml.IsValid());
    EXPECT_EQ(xml.GetTopName(), "");
}

// A reader of one node of another object's document: reads there, stays inside the node,
// writes nothing, and leaves the document as it was.
TEST_F(MasterXMLInterfaceTest, NodeViewsReadInsideTheNodeOnly)
{
    LumMasterXMLInterface xml;
    EXPECT_EQ(xml.GetCursorNode(), nullptr);
    ASSERT_TRUE(xml.LoadFromString("<Root><A><X>1.5</X><B>inner</B></A><A><X>2</X></A><C/></Root>"));
    const std::string before = DocumentText(xml);
    ASSERT_TRUE(xml.GoToChild("A"));
    // A bare pointer into the document of xml, so that document has to stay in place as long as
    // the view below reads through it.
    const void* pFirst = xml.GetCursorNode();
    ASSERT_NE(pFirst, nullptr);
    ASSERT_TRUE(xml.GoToNextSibling());
    EXPECT_NE(xml.GetCursorNode(), pFirst);

    LumMasterXMLInterface view;
    // The cursor of xml is already on the second A. The view works from the pointer alone, so it
    // reads the first A with its X of 1.5.
    view.ViewNode(pFirst);
    EXPECT_TRUE(view.IsValid());
    EXPECT_TRUE(view.IsElementNamed("A"));
    EXPECT_EQ(view.ReadChildFloat("X", 0.0f), 1.5f);
    EXPECT_FALSE(view.GoToNextSibling());  // the second A is outside
    EXPECT_FALSE(view.GoToParent());
    ASSERT_TRUE(view.GoToChild("B"));
    EXPECT_EQ(view.GetElementText(), "inner");
    EXPECT_TRUE(view.GoToTop());
    // The top of a view is the viewed node, not the root of the document around it.
    EXPECT_EQ(view.GetCursorNode(), pFirst);
    EXPECT_FALSE(view.AddChild("New"));
    EXPECT_FALSE(view.WriteChildInt("N", 1));
    EXPECT_FALSE(view.WriteAttributeInt("N", 1));
    // Compares the whole text, so a write that returned false but still changed something would be
    // found.
    EXPECT_EQ(DocumentText(xml), before);
    // A view is not a document: saving it fails and leaves no file.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath(QStringLiteral("view.xml")).toStdString();
    EXPECT_FALSE(view.SaveFile(path, false));
    EXPECT_EQ(view.GetLastError(), "there is no document to save");
    EXPECT_FALSE(std::filesystem::exists(path));
    // Starts at 1 so that the 0 expected below must have been set by the refused call.
    size_t nBytes = 1;
    EXPECT_EQ(view.SaveToCompressedBuffer(nBytes), nullptr);
    EXPECT_EQ(nBytes, 0u);

    // Viewing nullptr ends the view, and reads go back to returning their defaults.
    view.ViewNode(nullptr);
    EXPECT_FALSE(view.IsValid());
    EXPECT_EQ(view.ReadChildFloat("X", 7.0f), 7.0f);
}

TEST_F(MasterXMLInterfaceTest, LoadFromStringEmptyTextMalformedTextAndReplacement)
{
    LumMasterXMLInterface xml;
    xml.NewDocument("Old");
    // Success does not imply a document: an empty text returns true and still removes the old
    // content. Callers have to ask IsValid as well.
    EXPECT_TRUE(xml.LoadFromString(""));
    EXPECT_FALSE(xml.IsValid()) << "an empty text loads as no document";
    EXPECT_FALSE(xml.LoadFromString("<a><b></a>"));
    EXPECT_FALSE(xml.IsValid());
    EXPECT_NE(xml.GetLastError(), "");
    // The length of 12 keeps the zero byte and the <b> behind it in the string. The load succeeds
    // only if reading stops at the zero byte, since the unclosed <b> would otherwise be an error.
    EXPECT_TRUE(xml.LoadFromString(std::string("<a>1</a>\0<b>", 12)));
    EXPECT_EQ(xml.GetTopName(), "a");
    EXPECT_EQ(xml.GetElementText(), "1");
    // A document declaration, comments and a leading byte-order mark are not nodes.
    EXPECT_TRUE(xml.LoadFromString("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!-- c --><Top>\r\n<X>line\r\nend</X></Top>"));
    EXPECT_EQ(xml.GetTopName(), "Top");
    // A carriage return with line feed inside a text is read as a single line feed.
    EXPECT_EQ(xml.ReadChildString("X", ""), "line\nend");
}

TEST_F(MasterXMLInterfaceTest, BinaryChildrenAndTheirLengthRules)
{
    LumMasterXMLInterface xml;
    xml.NewDocument("Object");
    unsigned char guid[16];
    for (int i = 0; i < 16; ++i)
        guid[i] = static_cast<unsigned char>(0xF0 - i * 13);
    ASSERT_TRUE(xml.WriteChildBinary("GUID", guid, 16));
    ASSERT_TRUE(xml.WriteChildBinary("Nothing", guid, 0));
    // Eight characters are enough for six bytes, so the length check passes and only the character
    // outside the base64 alphabet can make the read fail.
    ASSERT_TRUE(xml.WriteChildString("Bad", "QU!DQUJD"));

    // Three bytes longer than the data and filled with a pattern, so that both a write past the
    // end and an untouched buffer can be recognised.
    unsigned char back[19];
    std::memset(back, 0x55, sizeof(back));
    EXPECT_TRUE(xml.ReadChildBinary("GUID", back, 16));
    EXPECT_EQ(std::memcmp(back, guid, 16), 0);
    // Sixteen bytes are stored as six groups of four characters, which have room for 18 bytes. The
    // pattern after byte 15 shows that the requested length bounds the writing, not the length of
    // the text.
    EXPECT_EQ(back[16], 0x55);

    // 24 characters count as 18 bytes (padding included), so 19 bytes are too many.
    std::memset(back, 0x55, sizeof(back));
    EXPECT_FALSE(xml.ReadChildBinary("GUID", back, 19)) << "text too short for 19 bytes";
    EXPECT_NE(xml.GetLastError().find("GUID"), std::string::npos) << xml.GetLastError();
    EXPECT_EQ(back[0], 0x55) << "a short text leaves the buffer untouched";
    // An empty child gives no binary data, not even when zero bytes are asked for. A caller cannot
    // tell it from an absent child by the return value.
    EXPECT_FALSE(xml.ReadChildBinary("Nothing", back, 0));
    EXPECT_FALSE(xml.ReadChildBinary("Nothing", back, 4));
    EXPECT_FALSE(xml.ReadChildBinary("Missing", back, 4));
    EXPECT_FALSE(xml.ReadChildBinary("Bad", back, 6));
    EXPECT_NE(xml.GetLastError().find("alphabet"), std::string::npos) << xml.GetLastError();
    EXPECT_TRUE(App().Messages().empty());
}

// The qCompress form of "<a>1</a>" with a stored (uncompressed) deflate block, put together
// by hand: length 8, zlib header 78 01, block header, the text, Adler-32 09750217.
const unsigned char kStoredSnapshot[] = {0x00, 0x00, 0x00, 0x08, 0x78, 0x01, 0x01, 0x08, 0x00, 0xF7, 0xFF,
                                         '<',  'a',  '>',  '1',  '<',  '/',  'a',  '>',  0x09, 0x75, 0x02, 0x17};

TEST_F(MasterXMLInterfaceTest, SnapshotsRoundTripAndUseTheQtBufferFormat)
{
    LumMasterXMLInterface xml;
    // The buffer did not come from the class itself, so this load checks the format and not merely
    // that saving and loading agree with each other.
    ASSERT_TRUE(xml.LoadFromCompressedBuffer(kStoredSnapshot, sizeof(kStoredSnapshot)));
    EXPECT_EQ(xml.GetTopName(), "a");
    EXPECT_EQ(xml.GetElementText(), "1");

    xml.NewDocument("Snapshot");
    std::vector<unsigned char> bytes(1000);
    // Only the low eight bits are kept, so the data runs over zero bytes and values above 127.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * i);
    xml.WriteChildBinary("Data", bytes.data(), bytes.size());
    xml.WriteChildDouble("Value", 0.125);
    const std::string text = DocumentText(xml);

    size_t nBytes = 0;
    unsigned char* pBuffer = xml.SaveToCompressedBuffer(nBytes);
    ASSERT_NE(pBuffer, nullptr);
    ASSERT_GT(nBytes, 4u);
    // Big-endian: the bytes 00 00 00 08 give 8. The casts come before the shifts because a byte of
    // 128 or more, promoted to int, would not fit after a shift by 24.
    const size_t nStored = (size_t(pBuffer[0]) << 24) | (size_t(pBuffer[1]) << 16) | (size_t(pBuffer[2]) << 8) | pBuffer[3];
    EXPECT_EQ(nStored, text.size());
    const QByteArray qt = qCompress(reinterpret_cast<const uchar*>(text.data()), static_cast<int>(text.size()));
    // Asks for the very bytes qCompress makes at its default level, so the compression settings
    // have to match Qt's and not just the layout.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(pBuffer), static_cast<int>(nBytes)), qt);

    LumMasterXMLInterface back;
    ASSERT_TRUE(back.LoadFromCompressedBuffer(pBuffer, nBytes));
    EXPECT_EQ(DocumentText(back), text);
    std::vector<unsigned char> restored(bytes.size());
    EXPECT_TRUE(back.ReadChildBinary("Data", restored.data(), restored.size()));
    EXPECT_EQ(restored, bytes);
    EXPECT_EQ(back.ReadChildDouble("Value", 0.0), 0.125);

    // Every truncation of the snapshot, and a flipped byte, fail cleanly.
    for (size_t n = 0; n < nBytes; ++n)
    {
        LumMasterXMLInterface cut;
        // The cuts include lengths below four, where even the stored length is incomplete.
        ASSERT_FALSE(cut.LoadFromCompressedBuffer(pBuffer, n)) << n;
        ASSERT_FALSE(cut.IsValid());
        ASSERT_NE(cut.GetLastError(), "") << n;
    }
    std::vector<unsigned char> flipped(pBuffer, pBuffer + nBytes);
    // The middle of the buffer lies in the zlib stream, where the decoder or the Adler-32 checksum
    // at its end must notice the change. back still holds a document from before, and the failed
    // load has to drop it.
    flipped[nBytes / 2] ^= 0x10;
    EXPECT_FALSE(back.LoadFromCompressedBuffer(flipped.data(), flipped.size()));
    EXPECT_FALSE(back.IsValid());
    // Released only here, because the truncations and the flipped copy above still read from it.
    delete[] pBuffer;

    // Without a document the snapshot is the declaration line alone.
    LumMasterXMLInterface none;
    // An empty object does give a snapshot, unlike a view, for which SaveToCompressedBuffer
    // returns nullptr.
    EXPECT_EQ(DocumentText(none), "<?xml version=\"1.0\"?>\n");
    EXPECT_FALSE(none.LoadFromCompressedBuffer(nullptr, 10));
}

TEST_F(MasterXMLInterfaceTest, SnapshotSizeIsCappedWhateverTheStoredLengthSays)
{
    // 200 kB of text in a few hundred compressed bytes.
    const std::string text = "<a>" + std::string(200000, 'x') + "</a>";
    QByteArray packed = qCompress(reinterpret_cast<const uchar*>(text.data()), static_cast<int>(text.size()));
    LumMasterXMLInterface xml;
    // The text has 3 + 200000 + 4 = 200007 bytes, about twice this limit.
    xml.SetMaxTextBytes(100000);
    EXPECT_FALSE(xml.LoadFromCompressedBuffer(packed.constData(), static_cast<size_t>(packed.size())));
    EXPECT_NE(xml.GetLastError().find("limit"), std::string::npos) << xml.GetLastError();

    // A stored length that lies low does not get past the cap either.
    packed[0] = packed[1] = 0;
    packed[2] = 0;
    packed[3] = 16;
    // The stored length now says 16, far below the limit, so only counting the bytes that really
    // come out can stop this load.
    EXPECT_FALSE(xml.LoadFromCompressedBuffer(packed.constData(), static_cast<size_t>(packed.size())));
    xml.SetMaxTextBytes(LumMasterXMLInterface::kDefaultMaxTextBytes);
    // With room for the whole text the same buffer loads, so the output has to grow past the 16
    // bytes announced.
    EXPECT_TRUE(xml.LoadFromCompressedBuffer(packed.constData(), static_cast<size_t>(packed.size())))
        << "the stored length is only a hint, as for qUncompress";
    EXPECT_EQ(xml.GetElementText().size(), 200000u);

    // A stored length far beyond the cap is refused before anything is allocated.
    packed[0] = 0x7F;
    packed[1] = packed[2] = packed[3] = static_cast<char>(0xFF);
    // The stored length is now 0x7FFFFFFF, one byte short of 2 GiB. The stream behind it is
    // intact, so the refusal comes from that number alone.
    EXPECT_FALSE(xml.LoadFromCompressedBuffer(packed.constData(), static_cast<size_t>(packed.size())));
}

} // namespace
