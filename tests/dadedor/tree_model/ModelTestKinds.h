#pragma once
// Synthetic node kinds and a generator for driving the tree model without the real kinds: a
// root kind of fixed length standing at the origin, and a kind that places its children along
// its own z axis and builds a box from its base to its tip. The generator places a fixed number
// of children per parent, turned by draws from the shared random table seeded by the parent.
// Header only and free of the test framework, so the benchmark uses it too.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/node_core/ChildPlacement.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/StartNode.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeChanges.h"
#include "dadedor/node_core/NodeKind.h"
#include "dadedor/node_core/NodePasses.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumRandomTable.h"
#include "tests/support/TestNodeKind.h"

enum EModelTestRecord
{
    MODEL_REC_LENGTH = 0,
    MODEL_REC_COUNT
};

class CModelTestNode : public CTestNodeKind<CModelTestNode>
{
public:
    CModelTestNode() { SetValueArray(m_aValues); }

    LumTypeId GetTypeId() const override
    {
        LumTypeId id;
        id.m_auiWords[0] = 0x4D544E44;  // "MTND"
        return id;
    }
    std::string GetTypeName() const override { return "TestBranch"; }
    static constexpr const char* kDisplayName = "Test Branch";
    static PropertyRecordTable& Records()
    {
        static PropertyRecordTable s_vRecords = [] {
            PropertyRecordTable v(MODEL_REC_COUNT);
            v[MODEL_REC_LENGTH].m_sPath = "Shape:Length";
            v[MODEL_REC_LENGTH].m_nType = 4;
            return v;
        }();
        return s_vRecords;
    }
    static const std::vector<int>& Order()
    {
        static const std::vector<int> s_vOrder{0};
        return s_vOrder;
    }
    // Left empty: paths are not looked up.
    static PropertyRecordIndex& RecordIndex()
    {
        static PropertyRecordIndex s_map;
        return s_map;
    }

    float GetLength() const override { return m_aValues[MODEL_REC_LENGTH].GetFloat(m_vEdits); }

    void AttachToParent()
    {
        CNode* pParent = GetParentNode();
        if (pParent == nullptr)
        {
            m_vecPosition = LumVector3{};
            m_matFrame = LumMatrix3();
            m_ucStateFlags |= STATE_VALID_POSITION;
            return;
        }
        ComputeFromParent(pParent, nullptr, nullptr);
    }

    // Children sit along the local z axis at t x length, turned about it by the angle (a
    // fraction of a turn) and tilted by 40 degrees.
    bool FindAttachPoint(float fPosition, float fAngle, int, LumVector3& vecPosition, LumMatrix3& matFrame,
                         LumMatrix3& matAttachFrame, float& fParameter, float& fRadius, const SChildPlacement*,
                         uint32_t, CGenerator*, bool)
    {
        vecPosition = m_vecPosition + m_matFrame.GetRow(2) * (fPosition * GetLength());
        LumMatrix3 turn;
        turn.RotateZ(fAngle * 360.0f);
        LumMatrix3 tilt;
        tilt.RotateX(40.0f);
        matAttachFrame = turn * m_matFrame;
        matFrame = tilt * matAttachFrame;
        fParameter = fPosition;
        fRadius = 0.1f * GetLength();
        return true;
    }

    // A box from the base to the tip, widened by a tenth of the length across, after
    // s_nGeometryWork rounds of stand-in mesh work (0 unless a benchmark sets it).
    void BuildGeometry()
    {
        ++m_nBuilds;
        float fWork = 0.0f;
        for (int i = 0; i < s_nGeometryWork; ++i)
            fWork += std::sin(static_cast<float>(i) * 0.001f + m_vecPosition.z);
        m_fWork = fWork;
        const float fLength = GetLength();
        const LumVector3 tip = m_vecPosition + m_matFrame.GetRow(2) * fLength;
        const LumVector3 across{0.1f * fLength, 0.1f * fLength, 0.1f * fLength};
        LumBoundingBox box;
        box.GrowToInclude(m_vecPosition - across);
        box.GrowToInclude(tip + across);
        SetBoundingBox(box);
        m_ucStateFlags |= STATE_HAS_SKIN;
        if (m_bAsksLevelEnd)
            RequestLevelEnd();
    }

    bool ComputesSequentially() const { return m_bSequential; }
    // Every pass; a kind of a test may count them.
    virtual bool AcceptsPass(int nPass) const { return true; }
    // No id, names or flags: the passes answer by the two members above.
    const SNodeKind& GetKind() const override;

    // Counts the mask refreshes.
    static const CNodeChanges* KindChanges()
    {
        class CCounting : public CNodeChanges
        {
        public:
            void OnMasksChanged(CNode& node) const override { ++static_cast<CModelTestNode&>(node).m_nMaskRefreshes; }
        };
        static const CCounting s_changes;
        return &s_changes;
    }
    int m_nMaskRefreshes = 0;

    // Gives the node a node edit (a child-count override).
    void AddNodeEdit() { EnsureCommonEdit(COMMON_NUM_CHILDREN).SetInt(1); }

    using CNode::m_matFrame;
    using CNode::m_uiSeedId;
    using CNode::m_vecPosition;

    static inline int s_nGeometryWork = 0;

    SNodeValue m_aValues[MODEL_REC_COUNT];
    int m_nBuilds = 0;
    float m_fWork = 0.0f;
    bool m_bSequential = false;
    // Each build asks for the node's end of level (CNode::RequestLevelEnd).
    bool m_bAsksLevelEnd = false;
};

// The root kind: length m_fLength (10 unless set), standing upright at the origin.
// The passes of the model's test kinds: their own answers.
class CModelTestPasses final : public CNodePasses
{
public:
    bool ComputesSequentially(const CNode& node) const override
    {
        return static_cast<const CModelTestNode&>(node).ComputesSequentially();
    }
    bool AcceptsPass(const CNode& node, int nPass) const override
    {
        return static_cast<const CModelTestNode&>(node).AcceptsPass(nPass);
    }
};

// The descriptor of a model test kind T: its tables (TestKindOf), the passes above and
// children answered by T.
template <class T>
const SNodeKind& ModelTestKindOf()
{
    static const CModelTestPasses s_passes{};
    static const SNodeKind s_kind = [] {
        SNodeKind kind = TestKindOf<T>();
        kind.m_pPasses = &s_passes;
        return kind;
    }();
    return KindWithChildren<T>(s_kind);
}

inline const SNodeKind& CModelTestNode::GetKind() const
{
    return ModelTestKindOf<CModelTestNode>();
}

class CModelTestRoot : public CModelTestNode
{
public:
    std::string GetTypeName() const override { return "TestTree"; }
    static constexpr const char* kDisplayName = "Test Tree";
    static constexpr uint32_t kKindFlags = NODE_KIND_TREE_ROOT;
    const SNodeKind& GetKind() const override { return ModelTestKindOf<CModelTestRoot>(); }
    float GetLength() const override { return m_fLength; }

    float m_fLength = 10.0f;
};

// Places m_nCount children evenly along each parent, turned by draws from the shared random
// table seeded with the parent's seed key, and gives every node the length m_fLength.
class CModelTestGenerator : public CGenerator
{
public:
    CModelTestGenerator(CTreeModel* pModel, CNode* pTemplate, int nCount, float fLength)
        : CGenerator(pModel, pTemplate), m_nCount(nCount), m_fLength(fLength)
    {
    }

    bool PlaceChildren(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float, CNode*, bool) override
    {
        SRandomPosition position = 0;
        FoldSeed(position, uiSeedIndex + 17u);
        for (int i = 0; i < m_nCount; ++i)
        {
            SChildPlacement p;
            p.m_fAbsolutePercent = static_cast<float>(i + 1) / static_cast<float>(m_nCount + 1);
            p.m_fRelativePercent = p.m_fAbsolutePercent;
            p.m_fAnglePercent = DrawRandom(position);
            p.m_fSizeScalar = 0.5f + 0.5f * DrawRandom(position);
            p.m_pGenerator = this;
            p.m_nOrdinal = i;
            vRecords.push_back(p);
        }
        return false;
    }

    // The generator's own seeding, then the fixed length.
    void ApplySeedsAndCurves(CNode* pNode, bool bFlag, bool bAllValues) override
    {
        CGenerator::ApplySeedsAndCurves(pNode, bFlag, bAllValues);
        pNode->SetNodeValueFloat(MODEL_REC_LENGTH, m_fLength);
    }

    int m_nCount;
    float m_fLength;
};

// The model's graph replaced by one rooted in the test root kind, with the test branch kind
// installed as the branch kind.
inline void InstallModelTestKinds(CTreeModel& model)
{
    model.DeleteAllObjects(true, false);
    model.SetNodeTemplate(TreeKind().m_uiFileId, new CModelTestRoot());
    model.SetNodeTemplate(BranchKind().m_uiFileId, new CModelTestNode());
    model.CreateRootGenerator();
}

// A generator of nCount children per parent below pParent (a new link), at the next level.
inline CModelTestGenerator* AddTestGenerator(CTreeModel& model, CGenerator* pParent, int nCount, float fLength)
{
    auto* pGenerator = new CModelTestGenerator(&model, model.GetNodeTemplate(BranchKind().m_uiFileId), nCount, fLength);
    pGenerator->SetLevel(pParent != nullptr ? pParent->GetLevel() + 1 : 0);
    model.AddGenerator(pGenerator);
    if (pParent != nullptr)
    {
        auto* pLink = new CLink(&model);
        pLink->SetSource(pParent);
        pLink->SetTarget(pGenerator);
        model.AddLink(pLink);
    }
    return pGenerator;
}

// A link between two existing generators.
inline CLink* AddTestLink(CTreeModel& model, CGenerator* pSource, CGenerator* pTarget)
{
    auto* pLink = new CLink(&model);
    pLink->SetSource(pSource);
    pLink->SetTarget(pTarget);
    model.AddLink(pLink);
    return pLink;
}
