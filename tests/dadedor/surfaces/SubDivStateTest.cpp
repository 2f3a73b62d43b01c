// The SubDiv node's reactions to changed rows, which rows the property bar shows and enables,
// and its value queries (radius, spine length, reference length, materials).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "tests/dadedor/surfaces/SubDivTestModels.h"

namespace {

using namespace SubDivValue;
using SubDivStateTest = SubDivFileTest;

// The && runs Compute only after the sample was built, so a true result means that nodes and
// geometry are both ready. Callers assert on it before they take the first node of a generator
// with [0].
bool BuildSample(CTreeDocument& document)
{
    return SurfaceSamples::BuildSurfaceSample(document, "subdiv") && document.GetModel().Compute();
}

// Both ends of a range belong to it: {5, 26} adds 22 numbers and {88, 88} adds one. A number given
// twice counts once, which the sum of the set sizes in the test below relies on.
std::set<int> Records(std::initializer_list<std::pair<int, int>> ranges)
{
    std::set<int> s;
    for (const auto& range : ranges)
        for (int n = range.first; n <= range.second; ++n)
            s.insert(n);
    return s;
}

// Every record has one reaction: the node, its geometry and descendants, or only a compute.
TEST_F(SubDivStateTest, RecordReactions)
{
    CSubDivNode node;
    node.RegisterProperties();
    const PropertyRecordTable& v = node.GetPropertyRecords();
    // An ASSERT, because the loop below indexes the table with 0 to 103 and a shorter table would
    // be read past its end.
    ASSERT_EQ(v.size(), 104u);
    const std::set<int> node_ = Records({{0, 3}, {5, 26}, {36, 41}, {64, 65}, {81, 83}, {88, 88}, {90, 90},
                                         {92, 92}, {94, 94}, {99, 103}});
    const std::set<int> geometry = Records({{4, 4}, {27, 35}, {42, 63}, {66, 80}, {95, 98}});
    const std::set<int> compute = Records({{84, 87}, {89, 89}, {91, 91}, {93, 93}});
    const std::set<int> bar = {1, 6, 11, 26, 103};
    const std::set<int> states = {1, 88, 94};
    // 46 node rows, 51 geometry rows and 7 compute rows make 104. A row added to the table but to
    // none of the three lists breaks this sum, so a new record has to be sorted into one of them.
    EXPECT_EQ(node_.size() + geometry.size() + compute.size(), 104u);
    for (int n = 0; n < 104; ++n)
    {
        const SPropertyRecord& r = v[static_cast<size_t>(n)];
        SCOPED_TRACE(std::to_string(n) + " " + r.m_sPath);
        EXPECT_EQ(r.m_bInvalidatesNode, node_.count(n) == 1);
        // A row that invalidates the node may carry the geometry flag as well, so the geometry
        // list holds the rows with that flag and without the node flag.
        EXPECT_EQ(r.m_bInvalidatesGeometry && !r.m_bInvalidatesNode, geometry.count(n) == 1);
        if (compute.count(n) == 1)
        {
            EXPECT_FALSE(r.m_bInvalidatesGeometry);
        }
        EXPECT_EQ(r.m_bRefreshBarWhenSelected, bar.count(n) == 1);
        EXPECT_EQ(r.m_bUpdatesPropertyStates, states.count(n) == 1);
        // A record may be a plain enumeration or clear the highlight, or neither, but not both.
        EXPECT_FALSE(r.m_bPlainEnumeration && r.m_bClearsHighlight);
    }
}

// Rows changed together react with the strongest of them, whatever their order: a compute-only
// row never hides a geometry row after it.
TEST_F(SubDivStateTest, ChangedRowsReactWithTheStrongest)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CTreeModel& model = document.GetModel();
    CGenerator* pTrunkGenerator = FindGenerator(model, "SubDiv trunk");
    ASSERT_NE(pTrunkGenerator, nullptr);
    CSubDivNode* pTrunk = SubDivNodes(model, "SubDiv trunk")[0];
    CSubDivNode* pBranch = SubDivNodes(model, "SubDiv branches")[0];
    constexpr uint8_t kPlacement = CNode::STATE_PLACEMENT_DIRTY;
    constexpr uint8_t kGeometry = CNode::STATE_GEOMETRY_DIRTY;
    constexpr uint8_t kChildren = CNode::STATE_CHILDREN_DIRTY;
    // The state flags may hold other bits too, so the comparisons below go through this mask and
    // look at these three alone.
    constexpr uint8_t kAll = kPlacement | kGeometry | kChildren;
    struct SCase
    {
        std::vector<int> vRows;
        uint8_t ucTrunk;
        // Compared with the geometry bit alone, unlike the trunk's value. The 0 in the last two
        // cases therefore says that the branch's own geometry was not marked, and says nothing
        // about its placement.
        uint8_t ucBranch;
    } cases[] = {
        {{SEGMENTS_RADIAL}, kGeometry, kGeometry},
        {{AO_OFFSET}, 0, 0},
        {{AO_OFFSET, PHYSICS_BONES}, 0, 0},
        {{PHYSICS_BONES, BREAKABLE_CHANCE}, kGeometry, kGeometry},
        // The node itself is placed again and its children with it.
        {{SEGMENTS_ACCURACY, SEGMENTS_RADIAL}, kPlacement | kGeometry | kChildren, 0},
        {{AO_MAX, DENSITY, CONTRIBUTE_TO_COLLECTIONS}, kPlacement | kGeometry | kChildren, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.vRows.front()) + " and " + std::to_string(c.vRows.size() - 1) + " more");
        // The cases share one model. Whatever the case before left dirty is refreshed and computed
        // away first, or its flags would be taken for the reaction to this case. The two asserts
        // after Compute confirm the clean start.
        for (CGenerator* pGenerator : model.GetGenerators())
            pGenerator->Refresh();
        ASSERT_TRUE(model.Compute());
        ASSERT_EQ(pTrunk->GetStateFlags() & kAll, 0);
        ASSERT_EQ(pBranch->GetStateFlags() & kAll, 0);
        for (int n : c.vRows)
            pTrunkGenerator->m_vProperties[static_cast<size_t>(n)]->SetChanged(true);
        // One Refresh after all rows are marked makes them a single change. With a Refresh after
        // each row, the rows would be handled one by one and their combination would not be
        // tested.
        pTrunkGenerator->Refresh();
        EXPECT_EQ(pTrunk->GetStateFlags() & kAll, c.ucTrunk);
        EXPECT_EQ(pBranch->GetStateFlags() & kGeometry, c.ucBranch);
    }
}

// A new "Segments:Radial" rebuilds the cage and the skins of the node and its children.
TEST_F(SubDivStateTest, RadialChangeRebuildsTheSkins)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CTreeModel& model = document.GetModel();
    CGenerator* pTrunkGenerator = FindGenerator(model, "SubDiv trunk");
    CSubDivNode* pTrunk = SubDivNodes(model, "SubDiv trunk")[0];
    // The sizes are copied before the change, since Compute rebuilds the cage and the skin in
    // place and the old counts are gone afterwards.
    const size_t uiFaces = pTrunk->m_vCageFaces.size();
    const uint32_t uiVertices = pTrunk->m_cBranchSkin.m_uiNumVertices;
    ASSERT_GT(uiVertices, 0u);
    auto* pRadial = dynamic_cast<CSplineProperty*>(pTrunkGenerator->m_vProperties[SEGMENTS_RADIAL]);
    ASSERT_NE(pRadial, nullptr);
    // Writing the field does not mark the row as changed, so SetChanged has to follow before
    // Refresh can react to the new value.
    pRadial->m_fValue += 6.0f;
    pRadial->SetChanged(true);
    pTrunkGenerator->Refresh();
    ASSERT_TRUE(model.Compute());
    // Read through the pointer taken before the change, so the test also needs the trunk node
    // itself to live through Refresh and Compute. A geometry change rebuilds what the node holds
    // and does not replace the node.
    EXPECT_GT(pTrunk->m_vCageFaces.size(), uiFaces);
    EXPECT_GT(pTrunk->m_cBranchSkin.m_uiNumVertices, uiVertices);
    // The branches are cut again into the new cage.
    for (CSubDivNode* p : SubDivNodes(model, "SubDiv branches"))
    {
        // The loop comes from cutting the branch into the trunk's cage. An empty one would mean
        // that the branch was left without a junction after the trunk's faces were replaced.
        EXPECT_FALSE(p->m_vJunctionLoop.empty());
        EXPECT_GT(p->m_cBranchSkin.m_uiNumVertices, 0u);
    }
}

// Which rows the property bar shows for the choices of a generator's table, and which of the
// perturbance rows it enables.
TEST_F(SubDivStateTest, PropertyVisibility)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CGenerator* pGenerator = FindGenerator(document.GetModel(), "SubDiv branches");
    auto* pTemplate = dynamic_cast<CSubDivNode*>(pGenerator->m_pTemplate);
    ASSERT_NE(pTemplate, nullptr);
    // A reference, so that Shown sees what Set writes through the generator. With a copy of the
    // table, later changes to its rows would depend on what the copy shares.
    NodePropertyTable& vTable = pGenerator->m_vProperties;
    // The lambda finds the row's name by its number and sets the value by that name. A failing
    // ASSERT inside it leaves the lambda only, so the test reports the failure and goes on with
    // the old value.
    const auto Set = [&](int n, float f) {
        ASSERT_TRUE(SampleModels::SetGeneratorValue(*pGenerator, vTable[static_cast<size_t>(n)]->GetName().c_str(), f));
    };
    // The template node answers for the generator's table, so the choice that decides is read from
    // vTable and not from the values of a grown node.
    const auto Shown = [&](int n) { return pTemplate->GetPropertyState(vTable[static_cast<size_t>(n)], vTable, false, false); };
    struct SCase
    {
        int nChoice;
        float fValue;
        int nRow;
        bool bShown;
    } cases[] = {
        {SEGMENTS_LENGTH_STYLE, 1, SEGMENTS_RELATIVE_LENGTH, false}, {SEGMENTS_LENGTH_STYLE, 1, SEGMENTS_ABSOLUTE_LENGTH, true},
        {SEGMENTS_LENGTH_STYLE, 0, SEGMENTS_RELATIVE_LENGTH, true},  {SEGMENTS_LENGTH_STYLE, 0, SEGMENTS_ABSOLUTE_LENGTH, false},
        {SPINE_LENGTH_STYLE, 1, SPINE_LENGTH, false},               {SPINE_LENGTH_STYLE, 1, SPINE_LENGTH_PERCENT, true},
        {SPINE_LENGTH_STYLE, 0, SPINE_LENGTH, true},                {SPINE_LENGTH_STYLE, 0, SPINE_LENGTH_PERCENT, false},
        {RADIUS_STYLE, 0, RELATIVE_RADIUS, false},                  {RADIUS_STYLE, 0, ABSOLUTE_RADIUS, true},
        {RADIUS_STYLE, 1, RELATIVE_RADIUS, true},                   {RADIUS_STYLE, 1, ABSOLUTE_RADIUS, false},
        {RADIUS_STYLE, 1, BREAKABLE_CHANCE, false},                 {RADIUS_STYLE, 0, BREAKABLE_CHANCE, false},
        {RADIUS_STYLE, 0, LIGHTMAP_WEIGHT, false},                  {RADIUS_STYLE, 0, SEGMENTS_RADIAL, true},
    };
    // Each case sets one choice and asks about one row, and nothing is reset in between. The
    // radius cases, for example, run with both length styles left at 0 by the cases before them.
    for (const SCase& c : cases)
    {
        Set(c.nChoice, c.fValue);
        EXPECT_EQ(Shown(c.nRow), c.bShown) << c.nChoice << " = " << c.fValue << ": " << vTable[c.nRow]->GetName();
    }
    for (bool bOn : {false, true})
    {
        Set(PERTURBANCE_ENABLED, bOn ? 1.0f : 0.0f);
        for (int n : {DISTURBANCE, JINK_AMOUNT, JINK_FREQUENCY})
        {
            EXPECT_TRUE(Shown(n)) << n;
            // Nothing but Set and Shown runs before this check, so the enabled state must be up to
            // date by then. The rows stay visible with perturbance off and are merely disabled.
            EXPECT_EQ(vTable[static_cast<size_t>(n)]->IsEnabled(), bOn) << n;
        }
    }
    // "Physics:Bones" is disabled for the relative bone style, with no upper limit.
    for (int nStyle : {0, 1})
    {
        Set(BONE_STYLE, static_cast<float>(nStyle));
        // This call brings the bone row in line with the style just set, so it must come before
        // the row is read. Style 0 leaves the row enabled and style 1 disables it, and the maximum
        // is FLT_MAX for both.
        pTemplate->OnGeneratorPropertiesChanged(vTable);
        auto* pBones = dynamic_cast<CSplineProperty*>(vTable[PHYSICS_BONES]);
        ASSERT_NE(pBones, nullptr);
        EXPECT_EQ(pBones->IsEnabled(), nStyle != 1);
        EXPECT_EQ(pBones->m_fValueMax, FLT_MAX);
    }
}

// A node with its own properties: the hand-drawn toggle is its action, the bone row follows
// its length style, and its rows are shown by its own values.
TEST_F(SubDivStateTest, NodeOwnProperties)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CSubDivNode* p = SubDivNodes(document.GetModel(), "SubDiv branches")[0];
    // Gives the node rows of its own, which the GetEditProperty calls below look up, so it has to
    // come first.
    p->BuildNodeProperties(p->GetPropertyRecords());
    ASSERT_TRUE(p->HasNodeProperties());
    EXPECT_TRUE(p->IsActionProperty(p->GetEditProperty(TOGGLE_HAND_DRAWN)));
    EXPECT_FALSE(p->IsActionProperty(p->GetEditProperty(SEGMENTS_RADIAL)));
    LumProperty* pBones = p->GetEditProperty(PHYSICS_BONES);
    ASSERT_NE(pBones, nullptr);
    // Style 1 comes first, so the row is disabled and then has to be enabled again. In the other
    // order a row that was enabled from the start would pass the first step without any update.
    for (int nStyle : {1, 0})
    {
        p->m_aValues[SEGMENTS_LENGTH_STYLE].SetRawInt(nStyle);
        // The raw write changes the value but tells no row about it. UpdatePropertyStates carries
        // it over to the bone row's enabled state. The loop after this one needs no such call,
        // because IsPropertyShown answers from the current values.
        p->UpdatePropertyStates();
        EXPECT_EQ(pBones->IsEnabled(), nStyle != 1) << nStyle;
    }
    for (int nStyle : {0, 1})
    {
        p->m_aValues[RADIUS_STYLE].SetRawInt(nStyle);
        EXPECT_EQ(p->IsPropertyShown(p->GetEditProperty(RELATIVE_RADIUS)), nStyle == 1) << nStyle;
        EXPECT_EQ(p->IsPropertyShown(p->GetEditProperty(ABSOLUTE_RADIUS)), nStyle == 0) << nStyle;
    }
    EXPECT_FALSE(p->IsPropertyShown(p->GetEditProperty(LIGHTMAP_WEIGHT)));
}

// The radius is capped by the parent's, the relative spine length follows the parent's length
// and size, and materials answer only their two records.
TEST_F(SubDivStateTest, ValueQueries)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CTreeModel& model = document.GetModel();
    CSubDivNode* pTrunk = SubDivNodes(model, "SubDiv trunk")[0];
    CSubDivNode* p = SubDivNodes(model, "SubDiv branches")[0];
    // Style 1 multiplies the radius by the parent's and caps the product at the parent's: 0.5 * 3
    // = 1.5, while 2 * 3 = 6 becomes 3. Style 0 takes the radius as it is, with the same cap, so 4
    // becomes 3. A parent radius of -1 switches off both the factor and the cap: 0.5 stays 0.5 and
    // 4 stays 4.
    struct SRadius
    {
        int nStyle;
        float fRadius, fParent, fExpected;
    } radii[] = {
        {1, 2.0f, 3.0f, 3.0f}, {1, 0.5f, 3.0f, 1.5f}, {1, 0.5f, -1.0f, 0.5f},
        {0, 2.0f, 3.0f, 2.0f}, {0, 4.0f, 3.0f, 3.0f}, {0, 4.0f, -1.0f, 4.0f},
    };
    for (const SRadius& c : radii)
    {
        p->m_aValues[RADIUS_STYLE].SetRawInt(c.nStyle);
        // Writes the row that the chosen style reads. The other row keeps its value from an
        // earlier case, which must not show in the result.
        p->m_aValues[c.nStyle == 1 ? RELATIVE_RADIUS : ABSOLUTE_RADIUS].SetRawFloat(c.fRadius);
        p->m_fParentRadius = c.fParent;
        EXPECT_FLOAT_EQ(p->GetRadius(), c.fExpected) << c.nStyle << " " << c.fRadius << " " << c.fParent;
    }

    p->m_aValues[SPINE_LENGTH_STYLE].SetRawInt(1);
    // The sign of the percentage is dropped, so -0.25 counts as 0.25. With a parent of length 8
    // and size scalar 2 the result would be 8 * 0.25 / 2 = 1.
    p->m_aValues[SPINE_LENGTH_PERCENT].SetRawFloat(-0.25f);
    ASSERT_GT(pTrunk->GetLength(), 0.0f);
    EXPECT_FLOAT_EQ(p->GetSpineLengthValue(), pTrunk->GetLength() * 0.25f / pTrunk->GetSizeScalar());
    // The parent's size scalar is the divisor. At zero the query gives 0 instead of an infinite
    // length.
    pTrunk->SetLocalSizeScalar(0.0f);
    EXPECT_EQ(p->GetSpineLengthValue(), 0.0f);
    p->m_aValues[SPINE_LENGTH_STYLE].SetRawInt(0);
    // The absolute style drops the sign as well and does not read the parent, whose size scalar is
    // still 0 here.
    p->m_aValues[SPINE_LENGTH].SetRawFloat(-3.0f);
    EXPECT_EQ(p->GetSpineLengthValue(), 3.0f);

    p->m_nBranchMaterial = 7;
    p->m_nCapMaterial = 9;
    EXPECT_EQ(p->GetMaterialChoice(MATERIALS_BRANCH), 7);
    EXPECT_EQ(p->GetMaterialChoice(MATERIALS_CAP), 9);
    // Record numbers other than the two material rows give 0, a negative one included, so a caller
    // may ask about any row.
    EXPECT_EQ(p->GetMaterialChoice(MATERIALS_BRANCH + 2), 0);
    EXPECT_EQ(p->GetMaterialChoice(-1), 0);
}

// The reference length follows relative lengths up the generators: absolute at the top, 0 with
// no single parent generator.
TEST_F(SubDivStateTest, ReferenceLength)
{
    CTreeDocument document;
    ASSERT_TRUE(BuildSample(document));
    CTreeModel& model = document.GetModel();
    CGenerator* pTrunk = FindGenerator(model, "SubDiv trunk");
    CGenerator* pBranches = FindGenerator(model, "SubDiv branches");
    const CNode* pTemplate = pBranches->m_pTemplate;
    ASSERT_TRUE(SampleModels::SetGeneratorValues(*pTrunk, {{"Spine:Length style", 0.0f}, {"Spine:Length", 8.0f}}));
    ASSERT_TRUE(SampleModels::SetGeneratorValues(*pBranches, {{"Spine:Length style", 0.0f}, {"Spine:Length", 2.0f}}));
    // An absolute length ends the search at the generator itself: the result is its own 2 and the
    // trunk's 8 plays no part.
    EXPECT_FLOAT_EQ(AttachOf(*pTemplate).GetReferenceLength(*pTemplate, pBranches), 2.0f);
    ASSERT_TRUE(SampleModels::SetGeneratorValues(*pBranches, {{"Spine:Length style", 1.0f}, {"Spine:Length %", 0.25f}}));
    // Now relative, the branches take a quarter of the trunk's absolute length: 8 * 0.25 = 2.
    EXPECT_FLOAT_EQ(AttachOf(*pTemplate).GetReferenceLength(*pTemplate, pBranches), 2.0f);
    ASSERT_TRUE(SampleModels::SetGeneratorValues(*pTrunk, {{"Spine:Length style", 1.0f}, {"Spine:Length %", 0.5f}}));
    // The trunk's parent is the cage generator, whose reference length is its own.
    const float fCage = AttachOf(*FindGenerator(model, "Cage")->m_pTemplate).GetReferenceLength(*FindGenerator(model, "Cage")->m_pTemplate, FindGenerator(model, "Cage"));
    // Both generators are relative now, so the search goes two steps up and multiplies on the way.
    // A cage length of 16 would give 16 * 0.5 * 0.25 = 2. A negative product is expected as 0.
    EXPECT_FLOAT_EQ(AttachOf(*pTemplate).GetReferenceLength(*pTemplate, pBranches), std::max(0.0f, fCage * 0.5f * 0.25f));

    // Without a parent generator, and for relative generators that lead to each other (a file
    // may hold them: the editor keeps one link into each generator), 0.
    CGenerator* pA = SampleModels::AddGenerator(model, nullptr, SubDivKind().m_uiFileId, 1.0f);
    CGenerator* pB = SampleModels::AddGenerator(model, pA, SubDivKind().m_uiFileId, 1.0f);
    ASSERT_TRUE(pA != nullptr && pB != nullptr);
    for (CGenerator* pGenerator : {pA, pB})
        ASSERT_TRUE(SampleModels::SetGeneratorValues(*pGenerator, {{"Spine:Length style", 1.0f}, {"Spine:Length %", 0.5f}}));
    // pA was added with no parent, so its relative length has nothing to refer to and the result
    // is 0, not its own 0.5.
    EXPECT_EQ(AttachOf(*pA->m_pTemplate).GetReferenceLength(*pA->m_pTemplate, pA), 0.0f);
    // The link makes pB a parent of pA while pA is already the parent of pB. Following parents
    // would now go round without reaching an absolute length, so the two checks below also test
    // that the search ends.
    ASSERT_NE(ObjectManager::CreateLink(&model, pB, pA), nullptr);
    EXPECT_EQ(AttachOf(*pA->m_pTemplate).GetReferenceLength(*pA->m_pTemplate, pA), 0.0f);
    EXPECT_EQ(AttachOf(*pB->m_pTemplate).GetReferenceLength(*pB->m_pTemplate, pB), 0.0f);
}

}  // namespace
