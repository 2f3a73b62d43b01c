// A node's XML: edits, indices, flags and the hand-drawn record, written and read back, and
// node elements from untrusted files.
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <limits>
#include <string>

#include "dadedor/scene_objects/ForceObject.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/dadedor/node_core/NodeTestKinds.h"

namespace {

// Saves nodes to XML text and loads saved or hand-written XML into nodes, then checks the edit
// table, the slots that point into it, and the hand-drawn record. SetUp takes two nodes from one
// computed model: m_pNode is mostly the one saved and m_pOther the one loaded. Save and Load each
// bracket the node's call with a bookmark, so the document is back at its starting element
// afterwards. A slot holds the place of a record in the node's own m_vEdits, or -1 for none, so
// most checks look at the table and its slots together.
class NodeXmlTest : public NodeModelFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp and Compute come first because the nodes are looked up under m_pRoot. The
        // root needs at least three children, since places 0 and 2 are read without a check.
        NodeModelFixture::SetUp();
        Compute();
        m_pNode = ChildrenOf(m_pRoot)[0];
        m_pOther = ChildrenOf(m_pRoot)[2];
    }

    // The text comes from a second document loaded from the compressed buffer, not from the one
    // the node wrote. Each test that calls Save therefore also covers the compressed form.
    static std::string Save(CNode* pNode)
    {
        LumMasterXMLInterface xml;
        xml.NewDocument("Node");
        xml.SetBookmark();
        pNode->SaveXml(xml);
        xml.ReturnToBookmark();
        size_t nBytes = 0;
        std::unique_ptr<unsigned char[]> pData(xml.SaveToCompressedBuffer(nBytes));
        LumMasterXMLInterface copy;
        EXPECT_TRUE(copy.LoadFromCompressedBuffer(pData.get(), nBytes));
        return Text(copy);
    }

    // The document's text, through a plain file written and read back, in a folder of the
    // call's own that goes with it.
    static std::string Text(LumMasterXMLInterface& xml)
    {
        const QTemporaryDir folder;
        EXPECT_TRUE(folder.isValid());
        const std::string path = folder.filePath("node.xml").toStdString();
        EXPECT_TRUE(xml.SaveFile(path, false));
        // Binary mode keeps the bytes as written, so two saves can be compared character by
        // character.
        FILE* pFile = std::fopen(path.c_str(), "rb");
        std::string text;
        // An unopened file gives an empty string, which makes the callers' searches for expected
        // elements fail instead of crashing here.
        if (pFile == nullptr)
            return text;
        char buffer[4096];
        size_t n;
        // Only the n bytes just read are appended, so a short last block adds nothing left over
        // from the one before: 5000 bytes arrive as 4096 and then 904.
        while ((n = std::fread(buffer, 1, sizeof buffer, pFile)) > 0)
            text.append(buffer, n);
        std::fclose(pFile);
        return text;
    }

    // The ASSERT needs a void function and leaves only this one. After text that does not parse,
    // the node stays unloaded and the calling test runs on into its own checks.
    static void Load(CNode* pNode, const std::string& text)
    {
        LumMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString(text));
        xml.SetBookmark();
        pNode->LoadXml(xml);
        xml.ReturnToBookmark();
    }

    // Borrowed from the children of m_pRoot; the fixture does not delete them here.
    CTestNode* m_pNode = nullptr;
    CTestNode* m_pOther = nullptr;
};

TEST_F(NodeXmlTest, NodeWithoutEditsWritesNoEditsOrIndices)
{
    const std::string text = Save(m_pNode);
    // The searches leave out the closing bracket, so an element with attributes or an empty one
    // would be found too.
    EXPECT_EQ(text.find("<Edits"), std::string::npos);
    EXPECT_EQ(text.find("<Indices"), std::string::npos);
    EXPECT_NE(text.find("<m_bValidPosition>true</m_bValidPosition>"), std::string::npos);
    EXPECT_NE(text.find("<m_nAnchorIndex>-1</m_nAnchorIndex>"), std::string::npos);
}

TEST_F(NodeXmlTest, EditsSurviveARoundTripBitForBit)
{
    CForceObject force(m_pModel.get());
    m_pNode->AddForceProperty(&force, true);
    // The loading node needs the force as well: the file names it only by its place, which="0",
    // and the slot is checked on m_pOther's first force property.
    m_pOther->AddForceProperty(&force, true);
    // Values whose bits text would not keep, a state, a profile, an unused flat profile.
    const float afValues[] = {0.5f, 0.1f, -3.3333333f, std::numeric_limits<float>::denorm_min(), 1e30f};
    for (float f : afValues)
    {
        m_pNode->m_vEdits.emplace_back();
        m_pNode->m_vEdits.back().SetFloat(f);
    }
    m_pNode->m_vEdits[1].m_nState = 2;
    m_pNode->m_vEdits[2].EnsureProfile().SetPreset(11);
    // This is the flat profile. Its record and slot must survive the trip, but the loaded record
    // has no profile.
    m_pNode->m_vEdits[3].EnsureProfile().SetPreset(2);
    // Each of the five records gets exactly one holder: position 0, force 1, curve 2, length 3,
    // anchor angle 4. Loading drops records that no slot names and renumbers the rest, so a record
    // without a holder would break the comparisons by index below.
    m_pNode->m_anCommonEditSlots[CNode::COMMON_POSITION] = 0;
    m_pNode->m_anCommonEditSlots[CNode::COMMON_ANCHOR_ANGLE] = 4;
    m_pNode->m_aValues[REC_CURVE].m_nEditSlot = 2;
    m_pNode->m_aValues[REC_LENGTH].m_nEditSlot = 3;
    const_cast<SForceProperty&>(m_pNode->GetForceProperties()[0]).m_nEditSlot = 1;

    const std::string text = Save(m_pNode);
    // The float 0.5 has the bits 0x3F000000, which is 1056964608 in decimal.
    EXPECT_NE(text.find("offset=\"1056964608\""), std::string::npos) << "0.5 is written as its bits";
    EXPECT_NE(text.find("override=\"2\""), std::string::npos);
    EXPECT_NE(text.find("<derived which_name=\"Shape:Curve\" index=\"2\""), std::string::npos);
    EXPECT_NE(text.find("<force which=\"0\" index=\"1\""), std::string::npos);
    EXPECT_NE(text.find("<anchor_angle index=\"4\""), std::string::npos);

    Load(m_pOther, text);
    // The sizes must match before the loop, which indexes both tables with the same i.
    ASSERT_EQ(m_pOther->m_vEdits.size(), m_pNode->m_vEdits.size());
    for (size_t i = 0; i < m_pNode->m_vEdits.size(); ++i)
    {
        // Comparing the stored words rather than floats also catches a change in the last bit, as
        // in 0.1 or the denormal.
        EXPECT_EQ(m_pOther->m_vEdits[i].m_uiValue, m_pNode->m_vEdits[i].m_uiValue) << i;
        EXPECT_EQ(m_pOther->m_vEdits[i].m_nState, m_pNode->m_vEdits[i].m_nState) << i;
    }
    ASSERT_TRUE(m_pOther->m_vEdits[2].m_pProfile);
    EXPECT_TRUE(m_pOther->m_vEdits[2].m_pProfile->IsSameShape(*m_pNode->m_vEdits[2].m_pProfile));
    EXPECT_FALSE(m_pOther->m_vEdits[3].m_pProfile) << "a flat profile is not written";
    EXPECT_EQ(m_pOther->m_anCommonEditSlots, m_pNode->m_anCommonEditSlots);
    for (int r = 0; r < REC_TEST_COUNT; ++r)
        EXPECT_EQ(m_pOther->m_aValues[r].m_nEditSlot, m_pNode->m_aValues[r].m_nEditSlot) << r;
    EXPECT_EQ(m_pOther->GetForceProperties()[0].m_nEditSlot, 1);
    EXPECT_EQ(Save(m_pOther), text) << "saving the loaded node gives the same text";
    // The force is a local and dies at the end of this body, before the fixture's nodes, so both
    // nodes are synced to an empty list while it still exists.
    m_pNode->SyncForceProperties({});
    m_pOther->SyncForceProperties({});
}

TEST_F(NodeXmlTest, LoadedIndicesNameTheRecordsReadForThisNode)
{
    // The node already holds an edit of its length; the file brings its own length and count.
    m_pOther->m_vEdits.emplace_back();
    m_pOther->m_vEdits.back().SetFloat(7.0f);
    m_pOther->m_aValues[REC_LENGTH].m_nEditSlot = 0;
    m_pOther->m_vEdits.emplace_back();
    m_pOther->m_vEdits.back().SetFloat(9.0f);
    m_pOther->m_anCommonEditSlots[CNode::COMMON_X] = 1;
    // An index counts from the first record in the file, not from the start of the node's table.
    // Offset 1073741824 is the bits of 2.0, while the count's 5 is a plain integer. The table goes
    // from two records to four, then loses the old length record with 7.0, which no slot names any
    // more.
    Load(m_pOther,
         "<Node><Edits><Edit offset=\"1073741824\"/><Edit offset=\"5\"/></Edits>"
         "<Indices><derived which_name=\"Shape:Length\" index=\"0\"/>"
         "<derived which_name=\"Shape:Count\" index=\"1\"/></Indices></Node>");
    const NodeEditTable& vEdits = m_pOther->m_vEdits;
    EXPECT_FLOAT_EQ(m_pOther->m_aValues[REC_LENGTH].GetFloat(vEdits), 4.0f + 2.0f) << "the file's 2.0, not 7.0";
    EXPECT_EQ(m_pOther->m_aValues[REC_COUNT].GetInt(vEdits), 5);
    EXPECT_FLOAT_EQ(m_pOther->GetCommonOffset(CNode::COMMON_X), 9.0f) << "the untouched edit stays";
    EXPECT_EQ(vEdits.size(), 3u) << "the replaced record is dropped";
    EXPECT_EQ(App().AllText(), "");
}

TEST_F(NodeXmlTest, UntrustedIndicesAreChecked)
{
    // A holder that cannot be found, or a negative index, is passed over silently; an index past
    // the records read is reported. An unknown which_name falls back to the number in "which", so
    // "Old:Name" with 0 reaches the length. When two holders name one record, the first keeps it
    // and the second is refused with the out of range message.
    struct
    {
        const char* pszName;
        const char* pszXml;
        const char* pszMessage;  // null: no message
        // The slots expected after loading, where -1 means the property has no edit.
        int nCommonPositionSlot;
        int nLengthSlot;
    } aCases[] = {
        {"position index past the records read",
         "<Node><Edits><Edit offset=\"1\"/><Edit offset=\"2\"/></Edits><Indices><position index=\"3\"/></Indices></Node>",
         "Node edit index out of range for 'position'.  Edit removed.", -1, -1},
        {"derived index past the records read",
         "<Node><Edits><Edit/></Edits><Indices><derived which_name=\"Shape:Length\" index=\"1\"/></Indices></Node>",
         "Node edit index out of range for property Shape:Length.  Edit removed.", -1, -1},
        {"derived by order of an older file",
         "<Node><Edits><Edit/></Edits><Indices><derived which_name=\"Old:Name\" which=\"0\" index=\"0\"/></Indices></Node>",
         nullptr, -1, 0},
        {"derived naming no record",
         "<Node><Edits><Edit/></Edits><Indices><derived which=\"99\" index=\"0\"/></Indices></Node>", nullptr, -1, -1},
        {"two holders of one record",
         "<Node><Edits><Edit/></Edits><Indices><position index=\"0\"/><derived which_name=\"Shape:Length\" "
         "index=\"0\"/></Indices></Node>",
         "Node edit index out of range for property Shape:Length.  Edit removed.", 0, -1},
        {"force naming no record",
         "<Node><Edits><Edit/></Edits><Indices><force which=\"4\" index=\"0\"/></Indices></Node>", nullptr, -1, -1},
        {"negative index", "<Node><Edits><Edit/></Edits><Indices><position index=\"-7\"/></Indices></Node>", nullptr, -1,
         -1},
        {"index without any edit", "<Node><Indices><position index=\"0\"/></Indices></Node>",
         "Node edit index out of range for 'position'.  Edit removed.", -1, -1},
    };
    for (const auto& c : aCases)
    {
        // Clears the messages of the case before, which would otherwise satisfy or spoil this
        // one's check.
        App().Reset();
        // A new node for each case starts without slots or records from the last one. The test
        // deletes it itself, and the checks in the loop are EXPECTs so that the delete is reached
        // after a failure.
        CTestNode* pNode = static_cast<CTestNode*>(m_pBranchGen->NewNode());
        pNode->SetGenerator(m_pBranchGen);
        Load(pNode, c.pszXml);
        EXPECT_EQ(pNode->GetCommonEditSlot(CNode::COMMON_POSITION), c.nCommonPositionSlot) << c.pszName;
        EXPECT_EQ(pNode->m_aValues[REC_LENGTH].m_nEditSlot, c.nLengthSlot) << c.pszName;
        if (c.pszMessage != nullptr)
            EXPECT_NE(App().AllText().find(c.pszMessage), std::string::npos) << c.pszName << ": " << App().AllText();
        else
            EXPECT_EQ(App().AllText(), "") << c.pszName;
        // Every slot names a record of the table.
        for (int16_t nSlot : pNode->m_anCommonEditSlots)
            EXPECT_LT(nSlot, static_cast<int>(pNode->m_vEdits.size())) << c.pszName;
        delete pNode;
    }
}

TEST_F(NodeXmlTest, EditCountStaysWithinWhatSlotsCanName)
{
    // More records than a 16-bit slot can name: the rest are ignored, and an index into them
    // is out of range.
    std::string text = "<Node><Edits>";
    // A signed 16-bit slot reaches 32767, so 32800 records run past it. Index 32790 lies within
    // the file's list but beyond the records kept.
    for (int i = 0; i < 32800; ++i)
        text += "<Edit offset=\"1\"/>";
    text += "</Edits><Indices><x index=\"32790\"/><y index=\"5\"/></Indices></Node>";
    Load(m_pOther, text);
    EXPECT_EQ(m_pOther->GetCommonEditSlot(CNode::COMMON_X), -1);
    // The file's index 5 becomes slot 0, because dropping the unnamed records leaves this one
    // alone in the table.
    EXPECT_EQ(m_pOther->GetCommonEditSlot(CNode::COMMON_Y), 0) << "the unnamed records were dropped";
    EXPECT_EQ(m_pOther->m_vEdits.size(), 1u);
    EXPECT_NE(App().AllText().find("Too many node edits"), std::string::npos);
    EXPECT_NE(App().AllText().find("Node edit index out of range for 'x'."), std::string::npos);
}

TEST_F(NodeXmlTest, ProfilesTakeTheirDefaults)
{
    // The first point omits its tangent and length, the second only its tangent. Both records are
    // named by an index, since otherwise they would be dropped and the size would not be 2.
    Load(m_pOther,
         "<Node><Edits><Edit offset=\"0\"><profile><ControlPoint><X>0</X><Y>0.5</Y></ControlPoint>"
         "<ControlPoint><X>1</X><Y>0.5</Y><Length>0.25</Length></ControlPoint></profile></Edit><Edit/></Edits>"
         "<Indices><derived which_name=\"Shape:Curve\" index=\"0\"/><x index=\"1\"/></Indices></Node>");
    ASSERT_EQ(m_pOther->m_vEdits.size(), 2u);
    ASSERT_TRUE(m_pOther->m_vEdits[0].m_pProfile);
    const auto& vPoints = m_pOther->m_vEdits[0].m_pProfile->GetControlPoints();
    ASSERT_EQ(vPoints.size(), 2u);
    EXPECT_FLOAT_EQ(vPoints[0].m_fTangentX, 1.0f);
    EXPECT_FLOAT_EQ(vPoints[0].m_fTangentY, 0.0f);
    EXPECT_FLOAT_EQ(vPoints[0].m_fLength, 0.001f);
    EXPECT_FLOAT_EQ(vPoints[1].m_fLength, 0.25f);
    EXPECT_FALSE(m_pOther->m_vEdits[1].m_pProfile);
    // Both points sit at 0.5 with level tangents, so the curve is 0.5 all the way along, whatever
    // the two lengths are.
    EXPECT_NEAR(m_pOther->m_vEdits[0].m_pProfile->SampleValue(0.3f, nullptr), 0.5f, 1e-5f);
}

TEST_F(NodeXmlTest, UndoReplacesEditsInsteadOfAppending)
{
    m_pOther->m_vEdits.emplace_back();
    m_pOther->m_anCommonEditSlots[CNode::COMMON_Y] = 0;
    // Must be set before Load. In an ordinary load the edit of COMMON_Y would stay beside the new
    // one, giving two records; while undoing, the table holds just what the file brings.
    m_pModel->Activity().m_bUndoing = true;
    Load(m_pOther, "<Node><Edits><Edit offset=\"3\"/></Edits><Indices><num_children index=\"0\"/></Indices></Node>");
    ASSERT_EQ(m_pOther->m_vEdits.size(), 1u);
    EXPECT_EQ(m_pOther->GetCommonEditSlot(CNode::COMMON_Y), -1);
    EXPECT_EQ(m_pOther->GetCommonOffsetInt(CNode::COMMON_NUM_CHILDREN), 3);
}

TEST_F(NodeXmlTest, HandDrawnRecordRoundTripsAndCountsAreBounded)
{
    m_pNode->SetHandDrawn(true, {1.0f, 2.0f, 3.0f}, LumMatrix3(), 1.0f);
    SHandDrawnRecord& record = *m_pNode->m_pHandDrawn;
    // One third has no short decimal form, so its bits show whether the points are stored exactly.
    record.m_vDrawnPoints = {{0.0f, 0.0f, 0.0f}, {0.1f, 0.2f, 0.3f}, {1.0f / 3.0f, 5.0f, 7.0f}};
    record.m_vTransformedControlPoints = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    // One style for each of the four control points. The offsets are left unset, to check that an
    // empty list comes back empty.
    record.m_vControlPointStyles = {1, 2, 1, 0};
    record.m_matStart.RotateZ(33.0f);
    // The inverse is copied from the finished start matrix and then inverted in place, so it has
    // to follow the rotation.
    record.m_matStartInverse = record.m_matStart;
    record.m_matStartInverse.Invert();
    const std::string text = Save(m_pNode);

    // Gives the node a control point whose removal is counted, so that the tally can show that
    // loading discarded it.
    m_pOther->AddCountedControlPoint();
    Load(m_pOther, text);
    ASSERT_NE(m_pOther->m_pHandDrawn, nullptr);
    const SHandDrawnRecord& read = *m_pOther->m_pHandDrawn;
    ASSERT_EQ(read.m_vDrawnPoints.size(), 3u);
    EXPECT_EQ(FloatBits(read.m_vDrawnPoints[2].x), FloatBits(1.0f / 3.0f));
    EXPECT_EQ(read.m_vTransformedControlPoints.size(), 4u);
    EXPECT_EQ(read.m_vControlPointStyles, record.m_vControlPointStyles);
    EXPECT_TRUE(read.m_vControlPointOffsets.empty());
    EXPECT_TRUE(read.m_matStart == record.m_matStart);
    EXPECT_EQ(read.m_vecStartPos, (LumVector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(m_pOther->m_pPointTally->m_nGone, 1) << "the control points are made again from the record";

    // A count far beyond the data is cut to the points present, and reported.
    App().Reset();
    // The point text holds one point against a stated 2000000000, so the size comes from the data
    // and not from the count. The style text yields nothing, which leaves that list empty despite
    // its count of 3.
    Load(m_pOther,
         "<Node><HandDrawn><NumHandDrawnPoints>2000000000</NumHandDrawnPoints>"
         "<HandDrawnPoints>AAAAAAAAAAAAAAAA</HandDrawnPoints>"
         "<NumControlPointStyles>3</NumControlPointStyles><ControlPointStyles>!!!!!!!!!!!!!!!!</ControlPointStyles>"
         "</HandDrawn></Node>");
    ASSERT_NE(m_pOther->m_pHandDrawn, nullptr);
    EXPECT_EQ(m_pOther->m_pHandDrawn->m_vDrawnPoints.size(), 1u);
    EXPECT_TRUE(m_pOther->m_pHandDrawn->m_vControlPointStyles.empty());
    EXPECT_NE(App().AllText().find("HandDrawnPoints"), std::string::npos);

    // Without "HandDrawn" the record goes.
    Load(m_pOther, "<Node/>");
    EXPECT_EQ(m_pOther->m_pHandDrawn, nullptr);
}

} // namespace
