// The smaller node operations of a branch: the value order of older files, the reference
// length through the graph, the state of "Physics:Bones" by bone style, the generator
// property copy and the template resets.
#include <cmath>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "tests/dadedor/branch/BranchFixture.h"

namespace {

using namespace BranchValue;

// These tests set property values directly, call one template or node operation, and then read the
// same property objects back to see what changed. Some work on the fixture's m_pTemplate and
// m_pGenerator; those that need two generators build a local CTreeModel and create them, and any
// links, through ObjectManager. Curve is the shared way to a numeric property: it yields null for
// a property of another type and its callers dereference the result at once, so the number passed
// must name a CSplineProperty.
class BranchOperationsTest : public BranchTest
{
protected:
    static CSplineProperty* Curve(CGenerator* g, int n) { return dynamic_cast<CSplineProperty*>(g->GetProperty(n)); }
};

TEST_F(BranchOperationsTest, OlderValueOrderMapsToRecords)
{
    // Orders 55, 56, 61 and 62 have no record, and each pair moves the later records down by two:
    // 57 maps to 57 - 2 = 55, and 63 to 63 - 4 = 59. The rows sit on both sides of each gap.
    const struct
    {
        int nOrder;
        int nRecord;
    } cases[] = {{0, 0}, {54, 54}, {55, -1}, {56, -1}, {57, 55}, {60, 58}, {61, -1}, {62, -1}, {63, 59}, {67, 63}};
    for (const auto& c : cases)
        EXPECT_EQ(m_pTemplate->GetValueIndexByOrder(c.nOrder), c.nRecord) << c.nOrder;
}

TEST_F(BranchOperationsTest, ReferenceLengthAddsTheParentsShare)
{
    CTreeModel model;
    CNode* pTemplate = model.GetNodeTemplate(BranchKind().m_uiFileId);
    ASSERT_NE(pTemplate, nullptr);
    CGenerator* pTrunk = ObjectManager::CreateGenerator(&model, pTemplate);
    CGenerator* pBranch = ObjectManager::CreateGenerator(&model, pTemplate);
    // The parent comes first and the child second; the lengths expected below depend on this
    // direction.
    ObjectManager::CreateLink(&model, pTrunk, pBranch);
    Curve(pTrunk, SPINE_LENGTH_ABSOLUTE)->m_fValue = 20.0f;
    Curve(pTrunk, 73)->m_fValue = 0.0f;
    Curve(pBranch, SPINE_LENGTH_ABSOLUTE)->m_fValue = 2.0f;
    // The share is read from the child, so this 0.5 scales the trunk's length while the trunk's
    // own 0 plays no part in the branch's result.
    Curve(pBranch, 73)->m_fValue = 0.5f;
    EXPECT_FLOAT_EQ(AttachOf(*pTemplate).GetReferenceLength(*pTemplate, pTrunk), 20.0f);
    EXPECT_FLOAT_EQ(AttachOf(*pTemplate).GetReferenceLength(*pTemplate, pBranch), 2.0f + 0.5f * 20.0f);
    // A negative parent share adds nothing.
    Curve(pTrunk, SPINE_LENGTH_ABSOLUTE)->m_fValue = -20.0f;
    // Without the lower limit the sum would be 2 + 0.5 * -20 = -8.
    EXPECT_FLOAT_EQ(AttachOf(*pTemplate).GetReferenceLength(*pTemplate, pBranch), 2.0f);
    // A loop in the graph cannot recurse forever.
    ObjectManager::CreateLink(&model, pBranch, pTrunk);
    // Each generator is now the other's parent. Only a return with a finite number is required;
    // the value itself is left open.
    EXPECT_TRUE(std::isfinite(AttachOf(*pTemplate).GetReferenceLength(*pTemplate, pBranch)));
}

TEST_F(BranchOperationsTest, BoneStyleDecidesWhetherBonesAreReal)
{
    NodePropertyTable& vTable = m_pGenerator->m_vProperties;
    CSplineProperty* pBones = dynamic_cast<CSplineProperty*>(vTable[52]);
    ASSERT_NE(pBones, nullptr);
    // The style must be set before the callback, which reads it from the table. Going to 1 first
    // and back to 0 shows that the switch works in both directions. pBones is held throughout, so
    // the callback has to change that object in place.
    vTable[59]->SetInt(1);
    m_pTemplate->OnGeneratorPropertiesChanged(vTable);
    EXPECT_FALSE(pBones->m_bInteger);
    EXPECT_EQ(pBones->m_fValueMin, 0.0f);
    vTable[59]->SetInt(0);
    m_pTemplate->OnGeneratorPropertiesChanged(vTable);
    EXPECT_TRUE(pBones->m_bInteger);
}

TEST_F(BranchOperationsTest, GeneratorCopyTakesOnlyTheSkinType)
{
    CTreeModel model;
    CNode* pTemplate = model.GetNodeTemplate(BranchKind().m_uiFileId);
    CGenerator* a = ObjectManager::CreateGenerator(&model, pTemplate);
    CGenerator* b = ObjectManager::CreateGenerator(&model, pTemplate);
    a->m_vProperties[SKIN_TYPE]->SetInt(3);
    Curve(a, SPINE_LENGTH_ABSOLUTE)->m_fValue = 7.0f;
    // The destination table comes first, the source second.
    pTemplate->CopyGeneratorProperties(b->m_vProperties, a->m_vProperties);
    EXPECT_EQ(b->m_vProperties[SKIN_TYPE]->GetInt(), 3);
    // This holds only while a new generator's default length differs from 7.
    EXPECT_NE(Curve(b, SPINE_LENGTH_ABSOLUTE)->m_fValue, 7.0f);
}

TEST_F(BranchOperationsTest, TemplateResets)
{
    NodePropertyTable& vTable = m_pGenerator->m_vProperties;
    CSplineProperty* pLightmap = Curve(m_pGenerator.get(), LIGHTMAP_WEIGHT);
    pLightmap->m_fValue = 3.0f;
    m_pTemplate->ResetLightmapScalars(vTable);
    EXPECT_EQ(pLightmap->m_fValue, 1.0f);
    // The curve is dereferenced next, so a missing one must end the test here.
    ASSERT_TRUE(pLightmap->m_pProfileCurve);
    EXPECT_NEAR(pLightmap->m_pProfileCurve->SampleValue(1.0f), 0.5f, 1e-3f) << "preset 9 falls to one half";

    // A nonzero start is needed for the zeros below to prove that OnHandDrawn wrote them.
    Curve(m_pGenerator.get(), 93)->m_fValue = 0.4f;
    Curve(m_pGenerator.get(), 96)->m_fValue = 0.4f;
    m_pTemplate->OnHandDrawn(vTable);
    EXPECT_EQ(Curve(m_pGenerator.get(), 93)->m_fValue, 0.0f);
    EXPECT_EQ(Curve(m_pGenerator.get(), 96)->m_fValue, 0.0f);
}

TEST_F(BranchOperationsTest, StrokeLengthBecomesTheGeneratorsLength)
{
    CSplineProperty* P = Curve(m_pGenerator.get(), SPINE_LENGTH_ABSOLUTE);
    // Two nodes are needed at first, because the rule for a stroke shorter than the current length
    // depends on whether the generator has other nodes.
    CBranchNode* a = NewSeededBranch();
    CBranchNode* b = NewSeededBranch();
    P->m_fValue = 20.0f;
    a->m_fLength = 5.0f;
    a->FinishDrawing();
    EXPECT_EQ(P->m_fValue, 20.0f) << "a shorter stroke with two nodes leaves it alone";
    // With two nodes a stroke can only raise the length: 5 left 20 alone, 25 replaces it.
    a->m_fLength = 25.0f;
    a->FinishDrawing();
    EXPECT_EQ(P->m_fValue, 25.0f);
    EXPECT_EQ(P->m_fVariance, 0.0f);
    m_pGenerator->RemoveNode(b);
    a->m_fLength = 5.0f;
    a->FinishDrawing();
    EXPECT_EQ(P->m_fValue, 5.0f) << "the only node sets it either way";
    // This drops the last entry of the fixture's list to match the removal of b, the branch made
    // last.
    m_vRegistered.pop_back();
}

}  // namespace

// The branch's share of the manipulator's handle list: none without a spine (first index -1),
// otherwise one record per force record plus 8, or plus 2 for the control points of a
// hand-drawn branch, starting where the list stood.
TEST_F(BranchOperationsTest, ManipulatorsTakeTheirShareOfTheHandleList)
{
    struct
    {
        bool bSpine, bHandDrawn;
        int nFirst;
        // Counts only what the call appends. No force records are set up here, so the plain spine
        // gives 0 + 8 and the hand-drawn one 0 + 2.
        size_t uAdded;
    } cases[] = {{false, false, -1, 0}, {true, false, 2, 8}, {true, true, 2, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "spine " << c.bSpine << " hand drawn " << c.bHandDrawn);
        CBranchNode* p = NewBranch();
        if (c.bSpine)
        {
            PlaceStraight(p, 5.0f, 0.5f);
            p->BuildGeometry();
        }
        // Attached after BuildGeometry, so the spine is built as for an ordinary branch; a default
        // record is enough to change the count.
        if (c.bHandDrawn)
            p->m_pHandDrawn = std::make_unique<SHandDrawnRecord>();
        // Two entries already in the list make the expected first index 2 and show that the branch
        // appends instead of starting afresh.
        std::vector<SPropertyHandle> vHandles(2);
        p->AddManipulators(vHandles);
        EXPECT_EQ(p->GetFirstHandleIndex(), c.nFirst);
        EXPECT_EQ(vHandles.size(), 2u + c.uAdded);
    }
}
