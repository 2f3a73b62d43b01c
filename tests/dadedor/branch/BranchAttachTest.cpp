// Attaching a branch to its parent (the placement pass): the edge cases of the pass with their
// node messages — material dropped by the season, the resolution that turns welding off, an
// extension of a spine that ends in radius 0, subdivision branches with and without the cage
// step, the cage results and their hints, and the children of a branch whose cage failed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dadedor/branch/BranchSpineValues.h"
#include "dadedor/node_core/NodeSubdivision.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "tests/dadedor/branch/BranchFixture.h"
#include "tests/support/CurveProperties.h"

namespace {

using namespace BranchValue;

// A parent that is not a branch: a straight vertical stand-in of length 10 that places its
// children on the z axis with a frame whose row 1 points away from it, and may claim a
// subdivision skin (it has no cage a child could cut into).
class CCageParent : public CTestRootNode
{
public:
    static constexpr uint32_t kKindFlags = 0;
    float GetLength() const override { return 10.0f; }
    bool FindAttachPoint(float fPosition, float fAngle, int, LumVector3& vecPosition, LumMatrix3& matFrame,
                         LumMatrix3& matAttachFrame, float& fParameter, float& fRadius, const SChildPlacement*,
                         uint32_t, CGenerator*, bool)
    {
        vecPosition = {0.0f, 0.0f, 10.0f * fPosition};
        matFrame.SetIdentity();
        matFrame.RotateZ(fAngle * 360.0f);
        matAttachFrame = matFrame;
        fParameter = 10.0f * fPosition;
        fRadius = 0.85f;
        return true;
    }
    const SNodeKind& GetKind() const override;

    bool m_bSubd = true;
};

class CCageParentSubdivision final : public CNodeSubdivision
{
public:
    bool HasSubdivisionSkin(const CNode& node) const override { return static_cast<const CCageParent&>(node).m_bSubd; }
};

const SNodeKind& CCageParent::GetKind() const
{
    static const CCageParentSubdivision s_subdivision{};
    static const SNodeKind s_kind = [] {
        SNodeKind kind = TestKindOf<CCageParent>();
        kind.m_pSubdivision = &s_subdivision;
        return kind;
    }();
    return KindWithChildren<CCageParent>(s_kind);
}

// A knockout force whose result at every point is positive (the branch is knocked out).
class CKnockoutForce : public CForceObject
{
public:
    explicit CKnockoutForce(CTreeModel* pModel) : CForceObject(pModel) { SetForceType(FORCE_KNOCKOUT); }
    LumVector3 ComputeForce(float, const LumVector3&, const LumMatrix3&, const LumVector3&, const LumMatrix3&,
                            const LumVector3&, const LumVector3&) const override
    {
        return {1.0f, 0.0f, 0.0f};
    }
};

using CCageRoot = CTestCageRoot;

class BranchAttachTest : public BranchTest
{
protected:
    void SetUp() override
    {
        BranchTest::SetUp();
        InstallCurvePropertyFactory(App());
    }

    void TearDown() override
    {
        for (auto it = m_vLinked.rbegin(); it != m_vLinked.rend(); ++it)
            if (auto* pParent = (*it)->GetParent())
                pParent->RemoveChild(*it, true);
        BranchTest::TearDown();
    }

    // A child of the parent at t, straight out from it, of length 4, welding on.
    CBranchNode* Child(CNode* pParent, float t = 0.5f)
    {
        CBranchNode* c = NewBranch();
        pParent->AddChild(c, true);
        m_vLinked.push_back(c);
        c->m_fAbsoluteStartPercent = t;
        SetFloat(c, SPINE_LENGTH_ABSOLUTE, 4.0f);
        SetFloat(c, BranchSpineValue::LENGTH_PERCENT_OF_PARENT, 0.0f);
        SetFloat(c, START_ANGLE, 0.5f);
        SetInt(c, SEGMENTS_ACCURACY, 9);
        SetInt(c, RADIAL_SEGMENTS_ABSOLUTE, 7);
        SetFloat(c, RADIAL_SEGMENTS_RELATIVE, 0.0f);
        SetBool(c, WELDING_ENABLED, true);
        return c;
    }

    // Whether a polygon child at the middle of the branch attaches, and that it says nothing
    // when it does not.
    bool ChildAttaches(CBranchNode* c)
    {
        CBranchNode* g = Child(c, 0.5f);
        SetBool(g, WELDING_ENABLED, false);
        SetFloat(g, SPINE_LENGTH_ABSOLUTE, 1.0f);
        SetFloat(g, BranchSpineValue::LENGTH_KILL_RATIO, 0.0f);
        m_pGenerator->m_cMessages.Clear();
        g->AttachToParent();
        const bool bAttached = g->HasValidPosition();
        if (!bAttached)
        {
            EXPECT_TRUE(MessagesOf(g).empty()) << MessagesOf(g)[0];
        }
        return bAttached;
    }

    // Gives the branch generator one "Materials:Branch" row of the weight: weight 0 lets no
    // material pass the season test.
    void SetBranchMaterialRow(float fWeight)
    {
        auto* pRows = dynamic_cast<LumMultiProperty*>(m_pGenerator->m_vProperties[MATERIALS_BRANCH]);
        ASSERT_NE(pRows, nullptr);
        if (pRows->GetRowCount() < 1)
            pRows->AddRow();
        ASSERT_EQ(pRows->GetRowCount(), 1);
        bool bWeight = false;
        for (LumProperty* pCell : pRows->GetRow(0))
            if (pCell != nullptr && pCell->IsCurve())
            {
                static_cast<CSplineProperty*>(pCell)->m_fValue = fWeight;
                bWeight = true;
            }
        ASSERT_TRUE(bWeight);
        m_pGenerator->CaptureComputeSettings();
    }

    std::vector<CNode*> m_vLinked;
    // Forces outlive the nodes that name them.
    std::vector<std::unique_ptr<CForceObject>> m_vForces;
    // The root of a SubD parent whose cage children cut into; it outlives the links to it.
    std::unique_ptr<CCageRoot> m_pCageRoot = std::make_unique<CCageRoot>();
};

// The edge cases of the placement pass: whether the branch is attached, whether it welds, the
// one message of the node (or none), whether it has geometry, whether its cage attachment
// failed, and whether a child of the branch can attach to it.
TEST_F(BranchAttachTest, AttachmentEdgeCasesWithTheirMessages)
{
    enum EParent
    {
        BRANCH,       // a built branch
        NO_SUBD,      // a stand-in without a subdivision skin
        SUBD          // a stand-in with a subdivision skin
    };
    struct SCase
    {
        const char* pszName;
        EParent eParent;
        std::function<void(CNode*, CBranchNode*)> setup;
        bool bAttached;
        bool bWelded;
        const char* pszMessage;  // null: none
        bool bFailedCage;
        bool bChildAttaches;     // a polygon child of the branch at its middle
        bool bCleared = false;   // the geometry of an earlier compute is gone
    };
    auto subd = [](CNode*, CBranchNode* c) { SetInt(c, SKIN_TYPE, CBranchNode::SKIN_SUBD_ARBITRARY); };
    auto extension = [](float fTipRadius) {
        return [fTipRadius](CNode* p, CBranchNode* c) {
            c->m_ucPlacementFlags |= CNode::PLACE_TIP_CHILD;
            c->m_nPlacementKey = -1;
            static_cast<CBranchNode*>(p)->m_sLod0.m_vSpine.back().m_fRadius = fTipRadius;
        };
    };
    const SCase cases[] = {
        {"placed and welded", BRANCH, [](CNode*, CBranchNode*) {}, true, true, nullptr, false, true},
        {"welding off", BRANCH, [](CNode*, CBranchNode* c) { SetBool(c, WELDING_ENABLED, false); }, true, false,
         nullptr, false, true},
        {"material dropped by the season", BRANCH, [this](CNode*, CBranchNode*) { SetBranchMaterialRow(0.0f); },
         false, false, "2No material passed the season test", false, false, true},
        {"resolution 1.0 welds nothing", BRANCH, [this](CNode*, CBranchNode*) { m_model.m_fResolution = 1.0f; },
         true, false, nullptr, false, true},
        {"resolution 0.667 still welds", BRANCH, [this](CNode*, CBranchNode*) { m_model.m_fResolution = 0.667f; },
         true, true, nullptr, false, true},
        {"hidden by the growth pass before", BRANCH, [](CNode*, CBranchNode* c) { c->ComputeGrowth(); }, true, true,
         nullptr, false, true},
        {"knocked out", BRANCH,
         [this](CNode*, CBranchNode* c) {
             m_vForces.push_back(std::make_unique<CKnockoutForce>(&m_model));
             c->AddForceProperty(m_vForces.back().get(), true);
             c->SetForceProperty(0, true, 1.0f, nullptr);
         },
         false, false, nullptr, false, false, true},
        {"extension of a tip of radius 0", BRANCH, extension(0.0f), false, false, nullptr, false, false},
        {"extension of a tip of radius 0.5 (never welds)", BRANCH, extension(0.5f), true, false, nullptr, false,
         true},
        {"extension of a parent without spine samples", BRANCH,
         [](CNode* p, CBranchNode* c) {
             c->m_ucPlacementFlags |= CNode::PLACE_TIP_CHILD;
             c->m_nPlacementKey = -1;
             static_cast<CBranchNode*>(p)->m_sLod0.m_vSpine.clear();
         },
         false, false, nullptr, false, false},
        {"SubD branch on a non-SubD parent: no cage step", NO_SUBD, subd, true, false, nullptr, false, true},
        {"SubD branch on a SubD parent that is no branch: no cage to cut", SUBD, subd, true, false,
         "2Failed to attach to parent (cannot attach to parent at this position)", true, false},
        {"SubD branch on a SubD branch outside any cage", BRANCH,
         [subd](CNode* p, CBranchNode* c) {
             SetInt(static_cast<CBranchNode*>(p), SKIN_TYPE, CBranchNode::SKIN_SUBD_ARBITRARY);
             subd(p, c);
         },
         true, false, nullptr, true, false},
        {"SubD extension: no cage step", SUBD,
         [subd](CNode* p, CBranchNode* c) {
             subd(p, c);
             c->m_ucPlacementFlags |= CNode::PLACE_TIP_CHILD;
         },
         false, false, nullptr, false, false},
    };
    for (const SCase& k : cases)
    {
        SCOPED_TRACE(k.pszName);
        m_pGenerator->m_cMessages.Clear();
        m_model.m_fResolution = 0.0f;
        SetBranchMaterialRow(1.0f);
        CCageParent stand;
        stand.m_bSubd = k.eParent == SUBD;
        CNode* pParent = k.eParent == BRANCH ? static_cast<CNode*>(BuiltParent()) : &stand;
        CBranchNode* c = Child(pParent);
        k.setup(pParent, c);
        // Stale geometry and flags from an earlier compute.
        PlaceStraight(c, 4.0f, 0.2f, 9, {5.0f, 0.0f, 0.0f});
        Build(c);
        c->m_ucStateFlags |= CNode::STATE_VALID_POSITION;
        c->m_bWeldActive = true;

        c->AttachToParent();

        EXPECT_EQ(c->HasValidPosition(), k.bAttached);
        EXPECT_EQ(c->GetModelFlags() & CNode::MODEL_NOT_GROWN, 0) << "the growth-hidden flag is placement state";
        EXPECT_EQ(c->IsWelded(), k.bWelded);
        if (!k.bWelded)
        {
            EXPECT_FALSE(c->m_bWeldActive);
        }
        ExpectOnlyMessage(c, k.pszMessage);
        EXPECT_EQ(c->HasFailedCageAttach(), k.bFailedCage);
        if (k.bAttached)
        {
            // Placed: a grown spine from the start point.
            ASSERT_FALSE(c->m_vSpineSamples.empty());
            EXPECT_EQ(c->m_vSpineSamples.front().m_vecPosition, c->m_vecPosition);
            EXPECT_TRUE(c->m_bSpineGrown);
            EXPECT_TRUE(c->GetBoundingBox().IsValid());
        }
        if (!k.bAttached)
        {
            // Neither drawn nor exported, whatever it kept.
            EXPECT_FALSE(c->IsEditable(true));
        }
        if (k.bCleared)
        {
            // No geometry once the geometry step of the compute ran.
            c->BuildGeometry();
            EXPECT_TRUE(c->m_sLod0.m_vSpine.empty());
            EXPECT_EQ(c->m_sLod0.m_cSkin.m_uiNumVertices, 0u);
            EXPECT_FALSE(c->HasSkin());
        }
        if (k.bFailedCage)
        {
            ASSERT_TRUE(c->m_pCage != nullptr);
            EXPECT_FALSE(c->m_pCage->m_bAttachShown);
        }
        if (c->m_bSubdivisionSkin && k.bAttached)
        {
            ASSERT_TRUE(c->m_pCage != nullptr);
            EXPECT_EQ(c->m_pCage->m_vecStartPoint, c->m_vSpineSamples.front().m_vecPosition);
        }
        if (k.bWelded)
        {
            ASSERT_TRUE(c->m_bWeldRayHint);
            EXPECT_TRUE(c->m_pWeld->m_bDone);
        }

        // A polygon child of the branch, with the branch's geometry built as far as it is.
        if (k.bAttached)
            Build(c);
        SetBranchMaterialRow(1.0f);
        EXPECT_EQ(ChildAttaches(c), k.bChildAttaches);
        c->RemoveChild(m_vLinked.back(), true);
        m_vLinked.pop_back();
        pParent->RemoveChild(c, true);
        m_vLinked.pop_back();
    }
}

// Placement state is rebuilt from nothing on every compute: a branch removed in one compute
// (its material dropped by the season) comes back in the next when the material passes again.
TEST_F(BranchAttachTest, RemovedBranchComesBackWhenItsPropertiesAllow)
{
    CBranchNode* pParent = BuiltParent();
    CBranchNode* c = Child(pParent);
    SetBranchMaterialRow(1.0f);
    c->AttachToParent();
    ASSERT_TRUE(c->HasValidPosition());
    c->BuildGeometry();
    ASSERT_TRUE(c->HasSkin());
    ASSERT_TRUE(c->IsWelded());

    SetBranchMaterialRow(0.0f);
    c->AttachToParent();
    EXPECT_FALSE(c->HasValidPosition());
    EXPECT_FALSE(c->IsWelded());
    EXPECT_TRUE(c->m_sLod0.m_vSpine.empty());
    EXPECT_EQ(c->m_sLod0.m_cSkin.m_uiNumVertices, 0u);
    c->BuildGeometry();
    EXPECT_FALSE(c->HasSkin());
    EXPECT_EQ(c->m_sLod0.m_cSkin.m_uiNumVertices, 0u);

    SetBranchMaterialRow(1.0f);
    c->AttachToParent();
    EXPECT_TRUE(c->HasValidPosition());
    EXPECT_TRUE(c->IsWelded());
    c->BuildGeometry();
    EXPECT_TRUE(c->HasSkin());
}

// Two SubD siblings at one spot of a SubD parent's cage: the first cuts its hole, the second
// conflicts with it, keeps its placement and spine, gets the sibling hint, and none of its own
// children attach; the first one's children do.
TEST_F(BranchAttachTest, SubdBranchThatConflictsWithASiblingKeepsItsChildrenOff)
{
    CCageRoot& root = *m_pCageRoot;
    CBranchNode* pParent = NewBranch();
    root.AddChild(pParent, true);
    m_vLinked.insert(m_vLinked.begin(), pParent);
    SetInt(pParent, SKIN_TYPE, CBranchNode::SKIN_SUBD_ARBITRARY);
    pParent->m_bSubdivisionSkin = true;
    pParent->m_pSubdivision = std::make_unique<SBranchSubdivisionInput>();
    PlaceStraight(pParent, 20.0f, 1.0f);
    pParent->BuildGeometry();
    ASSERT_TRUE(pParent->m_pCage != nullptr);
    ASSERT_FALSE(pParent->m_sLod0.m_vSpine.empty());

    // The sibling sits just above the first: on a face already cut there is no spot (3), the
    // first free face above overlaps the first hole (1).
    CBranchNode* aChildren[2] = {};
    const char* pszNoSpot = "2Failed to attach to parent (could not find a valid spot on parent)";
    for (int k = 0; k < 2; ++k)
        for (float t = 0.5f; t < 0.6f; t += 0.0025f)
        {
            m_pGenerator->m_cMessages.Clear();
            CBranchNode* c = Child(pParent, t);
            SetInt(c, SKIN_TYPE, CBranchNode::SKIN_SUBD_ARBITRARY);
            c->AttachToParent();
            EXPECT_TRUE(c->HasValidPosition());
            EXPECT_FALSE(c->m_vSpineSamples.empty());
            EXPECT_FALSE(c->IsWelded());
            aChildren[k] = c;
            if (k == 0 || MessagesOf(c).empty() || MessagesOf(c)[0] != pszNoSpot)
                break;
            EXPECT_TRUE(c->HasFailedCageAttach());
        }
    EXPECT_FALSE(aChildren[0]->HasFailedCageAttach());
    EXPECT_TRUE(MessagesOf(aChildren[0]).empty());
    EXPECT_TRUE(aChildren[1]->HasFailedCageAttach());
    ASSERT_EQ(MessagesOf(aChildren[1]).size(), 1u);
    EXPECT_EQ(MessagesOf(aChildren[1])[0], "2Failed to attach to parent (conflicted with sibling)");

    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(k);
        CBranchNode* c = aChildren[k];
        c->BuildGeometry();
        EXPECT_EQ(ChildAttaches(c), k == 0);
    }
}

}  // namespace
