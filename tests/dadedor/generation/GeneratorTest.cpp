// The generator itself: construction and seeds, its "Extra" entries, the property table made
// from the template's records and its visibility rules, and node management.
#include "dadedor/assets/AssetIds.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MaskAsset.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/dadedor/generation/GenerationTestKinds.h"

namespace {

uint32_t g_uiClock = 1700000000u;
// The clock is read when a generator is made, so moving g_uiClock between two Generator() calls
// gives them different times. The variable outlives a test, so the test that uses it sets the
// starting value itself.
uint32_t MovableClock()
{
    return g_uiClock;
}

class GeneratorTest : public GenerationTest
{
protected:
    // The position of a property in the container's display order, -1 when absent.
    static int Position(CGenerator* pGenerator, const std::string& name)
    {
        std::vector<LumProperty*> v;
        pGenerator->GetPropertyList(v, false);
        for (size_t i = 0; i < v.size(); ++i)
        {
            if (v[i]->GetName() == name)
                return static_cast<int>(i);
        }
        return -1;
    }
    static int SeedValue(CGenerator* pGenerator, const char* pszName)
    {
        return pGenerator->FindProperty(pszName)->GetInt();
    }
};

// ---------------------------------------------------------------------------------------------
// Construction

TEST_F(GeneratorTest, SeedsComeFromTheSeedClock)
{
    // The clock has to be in place before the first generator is made. A generator takes its seeds
    // while it is constructed, not when a seed is read: pFirst keeps its values after the clock
    // has moved.
    SetSeedClock(&MovableClock);
    g_uiClock = 1700000000u;
    CGenerator* pFirst = Generator();
    CGenerator* pSecond = Generator();
    // The first two generators share a clock value and must agree. The third is 123 later, which
    // moves the generation index from 1018 to 1141 and the forces index from 318 to 441.
    g_uiClock = 1700000123u;
    CGenerator* pLater = Generator();
    for (const char* pszSeed :
         {"Random Seeds:Generation", "Random Seeds:Forces", "Random Seeds:Placement", "Random Seeds:Skin"})
    {
        SCOPED_TRACE(pszSeed);
        EXPECT_EQ(SeedValue(pFirst, pszSeed), SeedValue(pSecond, pszSeed));
        EXPECT_NE(SeedValue(pFirst, pszSeed), SeedValue(pLater, pszSeed));
        EXPECT_GE(SeedValue(pFirst, pszSeed), 0);
    }
    // The generation seed is the table entry at ((t + 1000) mod 9999) + 1, times 2^31.
    const uint32_t t = 1700000000u;
    // The modulo gives 0 to 9998 and the added 1 shifts this to 1 to 9999, so entry 0 is not
    // reached. For this t, 1700001000 mod 9999 is 1017 and entry 1018 is read. The cast to int
    // needs an entry below 1.0, since 2^31 itself does not fit.
    const double d = static_cast<double>(RandomTable[((t + 1000u) % 9999u) + 1u]) * 2147483648.0;
    EXPECT_EQ(SeedValue(pFirst, "Random Seeds:Generation"), static_cast<int>(d));
    // The forces seed is the first draw after FoldSeed(t + 300).
    const double f = static_cast<double>(RandomTable[((t + 300u) % 9999u) + 1u]) * 2147483648.0;
    EXPECT_EQ(SeedValue(pFirst, "Random Seeds:Forces"), static_cast<int>(f));
}

TEST_F(GeneratorTest, NameTypeAndTreeKind)
{
    SGenTestKindRules tree;
    tree.m_bTree = true;
    CGenerator* pTree = Generator(tree);
    EXPECT_TRUE(pTree->m_bIsTreeGenerator);
    EXPECT_EQ(pTree->GetName(), "Gen Test");
    EXPECT_EQ(pTree->GetTypeName(), "GenTest Generator");
    EXPECT_FALSE(Generator()->m_bIsTreeGenerator);
}

// New nodes get one force record per force group; a group whose property is on enables it,
// except on the Tree kind.
TEST_F(GeneratorTest, NewNodesGetForceRecords)
{
    ObjectManager::CreateForce(m_pModel.get(), CForceObject::FORCE_DIRECTION);
    SGenTestKindRules tree;
    tree.m_bTree = true;
    for (bool bTree : {false, true})
    {
        SCOPED_TRACE(bTree);
        CGenerator* pGenerator = bTree ? Generator(tree) : Generator();
        ASSERT_EQ(pGenerator->m_vForceGroups.size(), 1u);
        // Switched on before AddNodes, because a node's force record takes its state when the node
        // is made: on for the plain kind, off for the Tree kind.
        pGenerator->m_vForceGroups[0].m_pProperty->m_bEnabled = true;
        CNode* pNode = AddNodes(pGenerator, m_pModel.get(), 1)[0];
        ASSERT_EQ(pNode->GetForceProperties().size(), 1u);
        EXPECT_EQ(pNode->GetForceProperties()[0].IsEnabled(), !bTree);
    }
}

TEST_F(GeneratorTest, InvalidIndicesAndTemplates)
{
    CGenerator* pGenerator = Generator();
    const int nSize = static_cast<int>(pGenerator->m_vProperties.size());
    for (int nIndex : {-1, nSize})
    {
        App().Reset();
        EXPECT_EQ(pGenerator->GetProperty(nIndex), nullptr);
        EXPECT_NE(App().AllText().find("[INTERNAL ERROR]Property for index '" + std::to_string(nIndex) + "'"),
                  std::string::npos);
    }
    // A generator can be created without a template; the failure comes at NewNode, which reports
    // an error and returns null.
    CGenerator* pEmpty = ObjectManager::CreateGenerator(m_pModel.get(), nullptr);
    App().Reset();
    EXPECT_EQ(pEmpty->NewNode(), nullptr);
    EXPECT_NE(App().AllText().find("<error>Attempting to create nodes from an invalid generator"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// "Extra" entries

TEST_F(GeneratorTest, ExtraEntriesRoundTrip)
{
    SGenTestKindRules batched;
    batched.m_bBatched = true;
    CGenerator* pSource = Generator();
    pSource->m_bHasDescendants = true;
    pSource->m_bHandDrawn = true;
    pSource->m_bHandDrawnTarget = true;
    pSource->m_bHandDrawnSource = false;
    pSource->m_bEverBeenLinked = true;
    pSource->m_bCollapsed = true;
    pSource->m_bHiddenByCollapse = true;
    pSource->m_eFadePolicy = 3;
    pSource->m_nOrderValue = 17;

    LumMasterXMLInterface xml;
    xml.NewDocument("Extra");
    pSource->SaveXml(xml);
    EXPECT_FALSE(xml.GoToChild("Batched"));

    // A batch node is written as its own element and read back through the model's template.
    Template(batched);
    pSource->m_pBatchNode = new CGenTestNode(batched);
    LumMasterXMLInterface withBatch;
    withBatch.NewDocument("Extra");
    pSource->SaveXml(withBatch);
    ASSERT_TRUE(withBatch.GoToChild("Batched"));
    EXPECT_EQ(withBatch.ReadAttributeString("Type", ""), "GenTestBatch");
    // LoadXml reads from the element the cursor is on, so the cursor goes back from "Batched" to
    // "Extra" first. Otherwise the batch element would be read as if it were the generator's own.
    withBatch.GoToParent();

    // The reading flag makes LoadXml take the link flags from the document. It is cleared again
    // before the paste below, which depends on its being off.
    m_pModel->Activity().m_bReading = true;
    CGenerator* pLoaded = Generator();
    pLoaded->LoadXml(withBatch);
    m_pModel->Activity().m_bReading = false;
    EXPECT_TRUE(pLoaded->m_bHasDescendants);
    EXPECT_TRUE(pLoaded->m_bHandDrawn);
    EXPECT_TRUE(pLoaded->m_bHandDrawnTarget);
    EXPECT_FALSE(pLoaded->m_bHandDrawnSource);
    EXPECT_TRUE(pLoaded->m_bEverBeenLinked);
    EXPECT_TRUE(pLoaded->m_bCollapsed);
    EXPECT_TRUE(pLoaded->m_bHiddenByCollapse);
    EXPECT_EQ(pLoaded->m_eFadePolicy, 3);
    EXPECT_EQ(pLoaded->m_nOrderValue, 17);
    ASSERT_NE(pLoaded->m_pBatchNode, nullptr);
    EXPECT_EQ(pLoaded->m_pBatchNode->GetGenerator(), pLoaded);
    // LoadXml must leave the cursor where it found it, as the paste below loads the same document
    // a second time.
    EXPECT_EQ(withBatch.GetElementName(), "Extra");

    // A paste (neither loading nor undoing) keeps the three link flags of its own.
    CGenerator* pPasted = Generator();
    // The document says target true, source false and ever linked true. The pasted generator ends
    // with false, true and false, its own starting values, while m_bHandDrawn is still taken from
    // the document.
    pPasted->LoadXml(withBatch);
    EXPECT_TRUE(pPasted->m_bHandDrawn);
    EXPECT_FALSE(pPasted->m_bHandDrawnTarget);
    EXPECT_TRUE(pPasted->m_bHandDrawnSource);
    EXPECT_FALSE(pPasted->m_bEverBeenLinked);
}

TEST_F(GeneratorTest, LevelIsReadOnlyWhenPresent)
{
    CGenerator* pGenerator = Generator();
    pGenerator->SetLevel(4);
    LumMasterXMLInterface xml;
    xml.NewDocument("Extra");
    pGenerator->LoadXml(xml);
    EXPECT_EQ(pGenerator->GetLevel(), 4);
    // An explicit 0 counts as present: what matters is whether the element exists, not whether its
    // value is nonzero.
    xml.WriteChildInt("Level", 0);
    pGenerator->LoadXml(xml);
    EXPECT_EQ(pGenerator->GetLevel(), 0);
}

TEST_F(GeneratorTest, UnknownBatchTypeCreatesNothing)
{
    LumMasterXMLInterface xml;
    xml.NewDocument("Extra");
    xml.AddChild("Batched");
    xml.WriteAttributeString("Type", "NoSuchKind");
    xml.GoToParent();
    CGenerator* pGenerator = Generator();
    App().Reset();
    pGenerator->LoadXml(xml);
    EXPECT_EQ(pGenerator->m_pBatchNode, nullptr);
    // An unknown type is passed over quietly: the batch pointer stays null and no message appears.
    EXPECT_TRUE(App().Messages().empty());
}

// ---------------------------------------------------------------------------------------------
// Property table

TEST_F(GeneratorTest, SeedPropertiesGoWhereTheTemplateSays)
{
    SGenTestKindRules first;
    // The insert position counts records. With 0 the seeds are shown before "Shape:Length"; with
    // GREC_COUNT_ALL, which lies past the record indices, they come after "Material:Linked".
    first.m_nSeedInsertPosition = 0;
    SGenTestKindRules last;
    last.m_nSeedInsertPosition = GREC_COUNT_ALL;
    CGenerator* pFirst = Generator(first);
    CGenerator* pLast = Generator(last);
    EXPECT_EQ(Position(pFirst, "Random Seeds:Generation") + 1, Position(pFirst, "Random Seeds:Forces"));
    EXPECT_LT(Position(pFirst, "Random Seeds:Randomize all"), Position(pFirst, "Shape:Length"));
    EXPECT_GT(Position(pLast, "Random Seeds:Generation"), Position(pLast, "Material:Linked"));
    EXPECT_EQ(Position(pLast, "Random Seeds:Placement") + 1, Position(pLast, "Random Seeds:Skin"));
    EXPECT_EQ(Position(pLast, "Random Seeds:Skin") + 1, Position(pLast, "Random Seeds:Randomize all"));
}

TEST_F(GeneratorTest, RecordsBecomeProperties)
{
    CGenerator* pGenerator = Generator();
    // The table has one property per record, at the record's own index, and the GREC_ constants
    // used below rely on that. The size is asserted first because the following lines index
    // without a check.
    ASSERT_EQ(pGenerator->m_vProperties.size(), static_cast<size_t>(GREC_COUNT_ALL));
    // An Integer record with the range -0.5 .. 9.9 is clamped to 0 .. 9.
    LumProperty* pCount = pGenerator->m_vProperties[GREC_COUNT];
    // Both ends are cut toward zero: -0.5 becomes 0 and 9.9 becomes 9, where rounding would allow
    // 10. So -3 is raised to 0 and 12 is lowered to 9.
    pCount->SetInt(-3);
    EXPECT_EQ(pCount->GetInt(), 0);
    pCount->SetInt(12);
    EXPECT_EQ(pCount->GetInt(), 9);
    // The curve record takes the record's value, variance and curves.
    ASSERT_TRUE(pGenerator->m_vProperties[GREC_CURVE]->IsCurve());
    auto* pCurve = static_cast<CSplineProperty*>(pGenerator->m_vProperties[GREC_CURVE]);
    EXPECT_EQ(pCurve->m_fValue, 2.0f);
    EXPECT_EQ(pCurve->m_fVariance, 0.5f);
    EXPECT_TRUE(pCurve->m_bHasParentCurves);
    EXPECT_TRUE(pCurve->m_bHasProfileCurve);
    // A row record with a geometry column and the simple-leaf choice starts with (-3, 0, 1).
    ASSERT_TRUE(pGenerator->m_vProperties[GREC_ROWS]->IsMulti());
    auto* pRows = static_cast<LumMultiProperty*>(pGenerator->m_vProperties[GREC_ROWS]);
    ASSERT_EQ(pRows->GetRowCount(), 1);
    std::vector<LumProperty*> vRow = pRows->GetRow(0);
    // The columns are geometry (-3 here), material (0, which is "None") and a curve property with
    // the value 1. The material tests further down rely on the material being column 1.
    ASSERT_EQ(vRow.size(), 3u);
    EXPECT_EQ(vRow[0]->GetInt(), -3);
    EXPECT_EQ(vRow[1]->GetInt(), 0);
    EXPECT_EQ(static_cast<CSplineProperty*>(vRow[2])->m_fValue, 1.0f);
    EXPECT_EQ(pGenerator->m_nPrimaryRowsIndex, GREC_ROWS);
    // While a document is read the rows come from the file.
    m_pModel->Activity().m_bReading = true;
    // The flag has to be on while the generator is constructed, since the starting row is added
    // there. With it on no row is made, so rows loaded later do not end up behind a default one.
    CGenerator* pRead = Generator();
    m_pModel->Activity().m_bReading = false;
    EXPECT_EQ(static_cast<LumMultiProperty*>(pRead->m_vProperties[GREC_ROWS])->GetRowCount(), 0);
}

// The points and polygon of two curves, to the bit.
bool SameCurve(const LumBezierSpline& a, const LumBezierSpline& b)
{
    const auto& pa = a.GetControlPoints();
    const auto& pb = b.GetControlPoints();
    if (pa.size() != pb.size() || a.GetPolygon().size() != b.GetPolygon().size())
        return false;
    // memcmp allows no tolerance and even tells 0.0 from -0.0, so both curves have to come from
    // the same calculation and not merely be close. The sizes were compared first because b is
    // indexed up to the sizes of a.
    for (size_t i = 0; i < pa.size(); ++i)
        if (std::memcmp(&pa[i], &pb[i], sizeof(SLumControlPoint)) != 0)
            return false;
    for (size_t i = 0; i < a.GetPolygon().size(); ++i)
        if (std::memcmp(&a.GetPolygon()[i], &b.GetPolygon()[i], sizeof(LumVector2)) != 0)
            return false;
    return true;
}

TEST_F(GeneratorTest, CurveRecordsGetTheCurvesOfTheirPresets)
{
    // A new list curve starts as preset 4 and a new profile curve as preset 1: preset 0 keeps
    // those, any other code gives its own preset (an unknown one preset 1).
    const int kPresets[] = {0, 1, 2, 4, 9, -3, 9999};
    SPropertyRecord& record = CGenTestNode::Records()[GREC_CURVE];
    // The kind's table outlives the test: its presets go back however the test ends.
    struct SRestore
    {
        // The record is held by reference, but the two old codes are copied before the loop
        // overwrites them. The destructor also runs when a failing ASSERT leaves the test body
        // early.
        SPropertyRecord& m_record;
        const int m_nList, m_nProfile;
        ~SRestore()
        {
            m_record.m_nListCurvePreset = m_nList;
            m_record.m_nProfilePreset = m_nProfile;
        }
    } restore{record, record.m_nListCurvePreset, record.m_nProfilePreset};
    for (const int nPreset : kPresets)
    {
        record.m_nListCurvePreset = nPreset;
        record.m_nProfilePreset = nPreset;
        CGenerator* pGenerator = Generator();
        ASSERT_TRUE(pGenerator->m_vProperties[GREC_CURVE]->IsCurve());
        auto* pCurve = static_cast<CSplineProperty*>(pGenerator->m_vProperties[GREC_CURVE]);
        LumBezierSpline list, profile;
        // The expected curves repeat the construction in the same order: starting preset, then the
        // record's code. With code 0 the second call changes nothing, which leaves list at preset
        // 4 and profile at preset 1; with code 2 both end at preset 2.
        list.SetPreset(4);
        list.SetPreset(nPreset);
        profile.SetPreset(1);
        profile.SetPreset(nPreset);
        ASSERT_EQ(pCurve->m_vecParentCurves.size(), 1u) << nPreset;
        EXPECT_TRUE(SameCurve(pCurve->m_vecParentCurves[0], list)) << nPreset;
        ASSERT_NE(pCurve->m_pProfileCurve, nullptr) << nPreset;
        EXPECT_TRUE(SameCurve(*pCurve->m_pProfileCurve, profile)) << nPreset;
    }
}

TEST_F(GeneratorTest, MismatchedOrderMakesNoTable)
{
    // Three entries against a table of GREC_COUNT_ALL records. The order is a static of the kind
    // and is used when the generator is made, so it has to be set before that.
    CGenTestNode::s_vOrder = {0, 1, 2};
    CGenerator* pGenerator = Generator();
    EXPECT_NE(App().AllText().find("Property order vector does not match property record vector"), std::string::npos);
    EXPECT_TRUE(pGenerator->m_vProperties.empty());
    EXPECT_EQ(pGenerator->FindProperty("Random Seeds:Generation"), nullptr);
    EXPECT_FALSE(pGenerator->HasGenerationProperties());
}

// One property to look up, the two conditions that vary, and whether it is then shown.
// m_bOnePerParent belongs to the kind and goes in through the template's rules; m_bHandDrawn
// belongs to the single generator.
struct SShownCase
{
    const char* m_pszName;
    const char* m_pszProperty;
    bool m_bHandDrawn;
    bool m_bOnePerParent;
    bool m_bExpected;
};

TEST_F(GeneratorTest, VisibilityRules)
{
    // "Generation:First" is shown with both conditions off and hidden once m_bHandDrawn is on. The
    // last row sets both conditions and still expects true, because they act on shared generation
    // properties and leave the kind's own "Shape:Length" alone.
    const SShownCase cases[] = {
        {"anchors hidden without anchor placement", "Generation:Anchors", false, false, false},
        {"proximity range never", "Generation:Shared:Knockout:Proximity:Range", false, false, false},
        {"proximity weight never", "Generation:Shared:Knockout:Proximity:Weight", false, false, false},
        {"first shown", "Generation:First", false, false, true},
        {"first hidden when hand drawn", "Generation:First", true, false, false},
        {"classic frequency shown", "Generation:Frequency", false, false, true},
        {"classic frequency hidden when hand drawn", "Generation:Frequency", true, false, false},
        {"size scalar hidden one per parent", "Generation:Size scalar", false, true, false},
        {"sink shown", "Generation:Sink", false, false, true},
        {"forces seed hidden without forces", "Random Seeds:Forces", false, false, false},
        {"slot seed shown", "Random Seeds:Placement", false, false, true},
        {"own record shown", "Shape:Length", true, true, true},
    };
    for (const SShownCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        SGenTestKindRules rules;
        rules.m_bOnePerParent = c.m_bOnePerParent;
        CGenerator* pGenerator = Generator(rules);
        // Set after construction and still effective, so visibility is worked out when it is asked
        // for and not stored with the table. A hidden property stays in the table, which is why
        // the lookup below must succeed.
        pGenerator->m_bHandDrawn = c.m_bHandDrawn;
        LumProperty* pProperty = pGenerator->FindProperty(c.m_pszProperty);
        ASSERT_NE(pProperty, nullptr);
        EXPECT_EQ(pGenerator->IsPropertyShown(pProperty), c.m_bExpected);
    }
    // With a force the forces seed shows.
    ObjectManager::CreateForce(m_pModel.get(), 0);
    CGenerator* pGenerator = Generator();
    EXPECT_TRUE(pGenerator->IsPropertyShown(pGenerator->FindProperty("Random Seeds:Forces")));
}

TEST_F(GeneratorTest, RandomizeButtons)
{
    CGenerator* pGenerator = Generator();
    for (const char* pszName : {"Random Seeds:Generation", "Random Seeds:Forces", "Random Seeds:Skin"})
        EXPECT_TRUE(pGenerator->HasRandomizeButton(pGenerator->FindProperty(pszName))) << pszName;
    EXPECT_FALSE(pGenerator->HasRandomizeButton(pGenerator->FindProperty("Shape:Length")));
}

// ---------------------------------------------------------------------------------------------
// Node management

TEST_F(GeneratorTest, RemoveNodeOutsideTheListsKeepsTheChangedFlag)
{
    CGenerator* pGenerator = Generator();
    AddNodes(pGenerator, m_pModel.get(), 2);
    pGenerator->m_bChanged = false;
    CGenTestNode stranger;
    pGenerator->RemoveNode(&stranger);
    EXPECT_FALSE(pGenerator->m_bChanged);
    EXPECT_EQ(pGenerator->m_uNodeCount, 2u);
    // The unlisted node is the test's to delete.
    std::unique_ptr<CNode> pUnlisted(pGenerator->m_vNodes[0]);
    // RemoveNode takes the node off the lists and leaves both counts at 1, but does not delete it.
    // The pointer is taken before the call, as m_vNodes[0] is another node afterwards.
    pGenerator->RemoveNode(pUnlisted.get());
    EXPECT_TRUE(pGenerator->m_bChanged);
    EXPECT_EQ(pGenerator->m_uNodeCount, 1u);
    EXPECT_EQ(pGenerator->m_uVisibleNodeCount, 1u);
}

TEST_F(GeneratorTest, HidingAndShowingAllNodes)
{
    SGenTestKindRules tree;
    tree.m_bTree = true;
    CGenerator* pTree = Generator(tree);
    AddNodes(pTree, m_pModel.get(), 2);
    pTree->m_bChanged = false;
    // Hiding has no effect on the Tree kind: its nodes stay visible and the generator is not
    // marked changed.
    pTree->HideAllNodes();
    EXPECT_FALSE(pTree->m_vNodes[0]->IsHidden());
    EXPECT_FALSE(pTree->m_bChanged);

    CGenerator* pGenerator = Generator();
    AddNodes(pGenerator, m_pModel.get(), 3);
    pGenerator->m_bChanged = false;
    pGenerator->HideAllNodes();
    EXPECT_TRUE(pGenerator->m_bChanged);
    for (CNode* pNode : pGenerator->m_vNodes)
        EXPECT_TRUE(pNode->IsHidden());
    // HideAllNodes has just set the flag, so it is cleared to test ShowAllNodes alone. The two are
    // not symmetric: showing brings the nodes back without marking the generator changed.
    pGenerator->m_bChanged = false;
    pGenerator->ShowAllNodes();
    EXPECT_FALSE(pGenerator->m_bChanged);
    for (CNode* pNode : pGenerator->m_vNodes)
        EXPECT_FALSE(pNode->IsHidden());
}

TEST_F(GeneratorTest, CollectionNodesWrapAroundTheList)
{
    CGenerator* pGenerator = Generator();
    std::vector<CGenTestNode*> v = AddNodes(pGenerator, m_pModel.get(), 4);
    App().m_nEditMode = 4;
    v[1]->SetSelected(true);
    v[3]->SetSelected(true);
    // The collection keeps positions in the node list, here 1 and 3, and not node pointers, so
    // v[1] can be deleted below without leaving a dead pointer in it.
    pGenerator->StoreSelectionAsCollection();
    ObjectManager::DeleteNodeDescendants(v[0], true, false);
    ObjectManager::DeleteNodeDescendants(v[1], true, false);
    // After the two deletions the list is v[2], v[3]. Position 1 mod 2 and position 3 mod 2 are
    // both 1, so both give v[3], and the duplicate is kept.
    std::vector<CNode*> vOut;
    pGenerator->GetCollectionNodes(vOut);
    // Indices 1 and 3 over the two nodes left.
    EXPECT_EQ(vOut, (std::vector<CNode*>{v[3], v[3]}));
}

TEST_F(GeneratorTest, DeferredNodes)
{
    // Only a kind computed in the deferred pass defers its generator.
    CGenerator* pGenerator = Generator();
    AddNodes(pGenerator, m_pModel.get(), 2);
    EXPECT_FALSE(pGenerator->HasDeferredNodes());
}

TEST_F(GeneratorTest, NodeCountWithThousandsSeparators)
{
    CGenerator* pGenerator = Generator();
    CGenTestNode node;
    // One pointer repeated gives the length without making a million nodes. The node counters are
    // bypassed, so the text must come from the size of the list. The list is emptied again before
    // the node on the stack goes out of scope.
    pGenerator->m_vNodes.assign(1234567, &node);
    std::string text;
    pGenerator->DescribeNodeCount(text);
    pGenerator->m_vNodes.clear();
    EXPECT_EQ(text, "1,234,567");
    // The same string is passed again: its old text is replaced, not appended to.
    pGenerator->DescribeNodeCount(text);
    EXPECT_EQ(text, "0");
}

// One drop of material 9 on a generator whose rows are m_vBefore. m_nOld is the id to be replaced,
// and 0 in a row means no material.
struct SDropCase
{
    const char* m_pszName;
    bool m_bAlt;
    bool m_bSelected;
    std::vector<int32_t> m_vBefore;  // material ids of the rows
    int32_t m_nOld;
    std::vector<int32_t> m_vAfter;
};

TEST_F(GeneratorTest, MaterialDrops)
{
    // A row with the old id is replaced, unless Alt is held, which adds a row instead. Without a
    // match, an unselected generator fills a row holding 0, so {0, 6} becomes {9, 6}, and adds a
    // row if it has none. A selected one without such a row has its rows overwritten, so {5, 6}
    // becomes {9, 9}.
    const SDropCase cases[] = {
        {"replaces the old id", false, false, {5, 6}, 6, {5, 9}},
        {"alt held", true, false, {5, 6}, 6, {5, 6, 9}},
        {"unselected without a match adds", false, false, {5, 6}, 7, {5, 6, 9}},
        {"selected without a match replaces all", false, true, {5, 6}, 7, {9, 9}},
        {"empty rows take it", false, false, {0, 6}, 7, {9, 6}},
    };
    for (const SDropCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        CGenerator* pGenerator = Generator();
        pGenerator->UpdateMaterialProperties({{"a", 5}, {"b", 6}, {"c", 7}, {"d", 9}});
        auto* pRows = static_cast<LumMultiProperty*>(pGenerator->m_vProperties[GREC_ROWS]);
        // Takes away the row a new generator starts with, so that the rows are exactly those of
        // m_vBefore.
        pRows->RemoveRow(-1);
        for (int32_t nId : c.m_vBefore)
        {
            pRows->AddRow();
            pRows->GetRow(pRows->GetRowCount() - 1)[1]->SetInt(nId);
        }
        pGenerator->SetSelected(c.m_bSelected);
        App().m_bAltDown = c.m_bAlt;
        AssignAssetToPropertySlots(pGenerator, c.m_nOld, 9, GREC_ROWS, false, false);
        App().m_bAltDown = false;
        std::vector<int32_t> vAfter;
        for (int r = 0; r < pRows->GetRowCount(); ++r)
            vAfter.push_back(pRows->GetRow(r)[1]->GetInt());
        EXPECT_EQ(vAfter, c.m_vAfter);
    }
    CGenerator* pGenerator = Generator();
    App().Reset();
    AssignAssetToPropertySlots(pGenerator, 1, 2, GREC_LENGTH, false, false);
    EXPECT_NE(App().AllText().find("should be a multiproperty but isn't"), std::string::npos);
}

TEST_F(GeneratorTest, MaterialChoicesFollowTheLibrary)
{
    CGenerator* pGenerator = Generator();
    pGenerator->UpdateMaterialProperties({{"Bark", 4}, {"Old", 8}});
    auto* pRows = static_cast<LumMultiProperty*>(pGenerator->m_vProperties[GREC_ROWS]);
    pRows->AddRow();
    pRows->GetRow(0)[1]->SetInt(4);
    pRows->GetRow(1)[1]->SetInt(8);
    pGenerator->UpdateMaterialProperties({{"Bark", 4}, {"Moss", 5}});
    // A material that left the library turns its rows into 0.
    EXPECT_EQ(pRows->GetRow(0)[1]->GetInt(), 4);
    EXPECT_EQ(pRows->GetRow(1)[1]->GetInt(), 0);
    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(pRows->GetRow(0)[1]->GetOptions(vNames, vValues));
    // "None" with the value 0 comes first although the library list does not contain it, so a row
    // reset to 0 still names a valid choice.
    EXPECT_EQ(vNames, (std::vector<std::string>{"None", "Bark", "Moss"}));
    EXPECT_EQ(vValues, (std::vector<int32_t>{0, 4, 5}));
}

// The mask rows name the masks a new node's point must pass; a row naming no mask of the library
// lets every point through, and so does a generator without rows.
TEST_F(GeneratorTest, MaskRowsNameTheMasksANodeMustPass)
{
    CGenerator* pGenerator = Generator();
    CGenTestNode* pNode = AddNodes(pGenerator, nullptr, 1)[0];
    const LumVector3 point{0.0f, 0.0f, 1.0f};
    const LumMatrix3 frame;
    // A mask of no known type takes no point.
    m_pModel->GetAssets().AddMask("Nothing", 41);
    SMaskAsset* pNothing = m_pModel->GetAssets().GetMask(41);
    ASSERT_NE(pNothing, nullptr);
    pNothing->m_nType = 7;
    struct Case
    {
        const char* name;
        bool bDrop;     // a row added before the case,
        int32_t nDrop;  // naming this mask (-1: "None")
        std::vector<int32_t> vIds;
        bool bPasses;
    };
    // The cases run in order on one generator and their rows add up: the third still has the -1
    // row of the second, hence {-1, 41}. One refusing mask is enough to fail the point, even
    // beside a row that lets it through.
    const Case cases[] = {
        {"no rows", false, 0, {}, true},
        {"a row naming no mask", true, -1, {-1}, true},
        {"a mask that takes no point", true, 41, {-1, 41}, false},
    };
    for (const Case& c : cases)
    {
        if (c.bDrop)
            pGenerator->DropMask(c.nDrop);
        std::vector<int32_t> vIds;
        pGenerator->GetMaskIds(vIds);
        EXPECT_EQ(vIds, c.vIds) << c.name;
        EXPECT_EQ(pNode->PassesGeneratorMasks(point, frame, pGenerator), c.bPasses) << c.name;
    }
    // By now the node's own generator has the refusing row 41, yet a null generator lets the point
    // pass: the masks come from the argument.
    EXPECT_TRUE(pNode->PassesGeneratorMasks(point, frame, nullptr));
}

} // namespace
