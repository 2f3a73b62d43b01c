#pragma once
// A node kind and a fixture that drive the generation graph in tests. The kind has a small
// record table (a plain real, a clamped integer, a seeded curve, weighted material rows and an
// enumeration) and two seeds; each node answers the placement questions (length, ends,
// anchors, splits, attach points) from plain fields the tests set. The fixture owns a model
// with a fixed seed clock and builds generators through the object manager.
#include <omp.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/node_core/ChildPlacement.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/generation/SeedClock.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeChanges.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeGrowth.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "tests/support/CountedControlPoint.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFixtures.h"
#include "tests/support/TestNodeKind.h"

// Record indices of the test kind.
enum EGenTestRecord
{
    GREC_LENGTH = 0,  // Real, 0..100, default 10
    GREC_COUNT,       // Integer, range -0.5..9.9
    GREC_CURVE,       // curve with both curves, seeded by slot 0
    GREC_ROWS,        // weighted material rows with a geometry column, seeded by slot 1
    GREC_TYPE,        // Integer enumeration
    GREC_LINKED,      // weighted material rows without a geometry column, seeded by slot 1
    GREC_COUNT_ALL
};

// How the test kind answers as a template.
struct SGenTestKindRules
{
    bool m_bOnePerParent = false;
    bool m_bEndOnly = false;
    bool m_bBatched = false;
    bool m_bTree = false;
    bool m_bSharesPrimary = false;
    int m_nSeedInsertPosition = 0;
    bool m_bAllowsNoMaterial = false;
    bool m_bSeasonDropped = false;
    bool m_bValuesInPlace = false;  // the generator writes the values into the array directly
};

// The kind of the default rules; defined below the node.
inline const SNodeKind& GenTestKind();

class CGenTestNode : public CTestNodeKind<CGenTestNode>
{
public:
    CGenTestNode() : CGenTestNode(SGenTestKindRules()) {}
    explicit CGenTestNode(const SGenTestKindRules& rules) : m_rules(rules)
    {
        SetValueArray(m_aValues);
        SNodeEndInfo end;
        end.m_uPointCount = 2;
        end.m_fFirstRadius = 0.5f;
        end.m_fLastRadius = 0.2f;
        m_vEnds.push_back(end);
    }
    ~CGenTestNode() override
    {
        if (s_pDestroyed != nullptr && !m_sTag.empty())
            s_pDestroyed->push_back(m_sTag);
    }
    // Tagged nodes write their tag here when destroyed (while it is set).
    static inline std::vector<std::string>* s_pDestroyed = nullptr;
    std::string m_sTag;

    LumTypeId GetTypeId() const override
    {
        LumTypeId id;
        id.m_auiWords[0] = m_rules.m_bBatched ? 0x42415443 : 0x47544B4E;
        return id;
    }
    std::string GetTypeName() const override { return m_rules.m_bBatched ? "GenTestBatch" : "GenTest"; }
    static constexpr const char* kDisplayName = "Gen Test";
    static const std::vector<std::string>& SeedSlots()
    {
        static const std::vector<std::string> s_vSlots{"Random Seeds:Placement", "Random Seeds:Skin"};
        return s_vSlots;
    }
    static const std::vector<int>& Order() { return s_vOrder; }
    SRandomPosition* SeedPosition(int nSlot) { return nSlot >= 0 && nSlot < 2 ? &m_auiSeeds[nSlot] : nullptr; }

    static PropertyRecordTable& Records()
    {
        static PropertyRecordTable s_vRecords = [] {
            PropertyRecordTable v(GREC_COUNT_ALL);
            v[GREC_LENGTH].m_sPath = "Shape:Length";
            v[GREC_LENGTH].m_nType = LUM_PROPERTY_REAL;
            v[GREC_LENGTH].m_defaultValue.m_fReal = 10.0f;
            v[GREC_LENGTH].m_fUpperLimit = 100.0f;
            v[GREC_COUNT].m_sPath = "Shape:Count";
            v[GREC_COUNT].m_nType = LUM_PROPERTY_INTEGER;
            v[GREC_COUNT].m_fLowerLimit = -0.5f;
            v[GREC_COUNT].m_fUpperLimit = 9.9f;
            v[GREC_CURVE].m_sPath = "Shape:Curve";
            v[GREC_CURVE].m_nType = LUM_PROPERTY_REAL;
            v[GREC_CURVE].m_bCurve = true;
            v[GREC_CURVE].m_bGeneratorCurve = true;
            v[GREC_CURVE].m_bFlagA4 = true;
            v[GREC_CURVE].m_bShowValue = true;
            v[GREC_CURVE].m_defaultValue.m_fReal = 2.0f;
            v[GREC_CURVE].m_defaultVariance.m_fReal = 0.5f;
            v[GREC_CURVE].m_fUpperLimit = 10.0f;
            v[GREC_CURVE].m_nUpdateGroup = 0;
            v[GREC_ROWS].m_sPath = "Material:Rows";
            v[GREC_ROWS].m_nType = LUM_PROPERTY_INTEGER;
            v[GREC_ROWS].m_bMaterialList = true;
            v[GREC_ROWS].m_bResetsFirstRow = true;
            v[GREC_ROWS].m_bGeometryColumn = true;
            v[GREC_ROWS].m_bSimpleLeafChoice = true;
            v[GREC_ROWS].m_nUpdateGroup = 1;
            v[GREC_ROWS].m_nPairedRecord = GREC_TYPE;
            v[GREC_TYPE].m_sPath = "Shape:Type";
            v[GREC_TYPE].m_nType = LUM_PROPERTY_INTEGER;
            v[GREC_TYPE].m_vOptionNames = {"Round", "Flat"};
            v[GREC_LINKED].m_sPath = "Material:Linked";
            v[GREC_LINKED].m_nType = LUM_PROPERTY_INTEGER;
            v[GREC_LINKED].m_bMaterialList = true;
            v[GREC_LINKED].m_bResetsFirstRow = true;
            v[GREC_LINKED].m_nUpdateGroup = 1;
            return v;
        }();
        return s_vRecords;
    }
    static std::vector<int> s_vOrder;

    // The generator editing hooks, answered from the rules.
    class CEditing final : public CNodeGeneratorEditing
    {
    public:
        int GetSeedInsertPosition(const CNode& node) const override { return Of(node).m_rules.m_nSeedInsertPosition; }
        bool SharesPrimaryChoice(const CNode& node, const NodePropertyTable&) const override
        {
            return Of(node).m_rules.m_bSharesPrimary;
        }
        bool AllowsNoMaterial(const CNode& node) const override { return Of(node).m_rules.m_bAllowsNoMaterial; }
        void SetLinkedValue(CNode& node, int nIndex, const SNodeValue& value) const override
        {
            static_cast<CGenTestNode&>(node).SetLinkedValue(nIndex, value);
        }

    private:
        static const CGenTestNode& Of(const CNode& node) { return static_cast<const CGenTestNode&>(node); }
    };
    // Template answers. The kind follows the rules (batched, tree, in place, one per parent, end
    // only), with children answered by TNode; a node takes the rules of its generator's template
    // when it joins the generator.
    const SNodeKind& GetKind() const override;
    template <class TNode>
    const SNodeKind& KindOfRules() const
    {
        return KindWithChildren<TNode>(RulesKind(m_rules));
    }
    static const SNodeKind& RulesKind(const SGenTestKindRules& rules);

    // Parent answers.
    float GetLength() const override { return m_fLength; }
    int GetEndCount() const { return static_cast<int>(m_vEnds.size()); }
    void GetEndInfo(int nEnd, SNodeEndInfo& info) const
    {
        info = nEnd >= 0 && nEnd < static_cast<int>(m_vEnds.size()) ? m_vEnds[static_cast<size_t>(nEnd)] : SNodeEndInfo();
    }
    void GetDefaultCountAndScale(int& nCount, float& fScale) const
    {
        nCount = m_nSplits;
        fScale = m_fSplitPosition;
    }
    bool UsesMeshAnchors() const { return m_bAnchors; }
    void PlaceOnMeshAnchors(std::vector<SChildPlacement>& vPlacements, CGenerator* pGenerator, uint32_t, float fFirst,
                            float fLast, int nChoice)
    {
        m_fAnchorFirst = fFirst;
        m_fAnchorLast = fLast;
        m_nAnchorChoice = nChoice;
        for (int i = 0; i < m_nAnchorRecords; ++i)
        {
            SChildPlacement p;
            p.m_fAbsolutePercent = p.m_fRelativePercent = 0.25f * static_cast<float>(i);
            p.m_pGenerator = pGenerator;
            p.m_nAnchorSource = i;
            p.m_nAnchorIndex = i;
            vPlacements.push_back(p);
        }
    }
    // Children sit along the local z axis at t x length, turned about it by the angle.
    bool FindAttachPoint(float fPosition, float fAngle, int, LumVector3& vecPosition, LumMatrix3& matFrame,
                         LumMatrix3& matAttachFrame, float& fParameter, float& fRadius, const SChildPlacement*,
                         uint32_t, CGenerator*, bool)
    {
        if (m_bRefuseAttach)
            return false;
        vecPosition = m_vecPosition + LumVector3{0.0f, 0.0f, fPosition * m_fLength};
        LumMatrix3 turn;
        turn.RotateZ(fAngle * 360.0f);
        matAttachFrame = turn;
        matFrame = m_matChildFrame * turn;
        fParameter = fPosition;
        fRadius = 0.1f;
        return true;
    }
    void SetNodeValue(int nIndex, const SNodeValue& value) override
    {
        ++m_nValueWrites;
        CNode::SetNodeValue(nIndex, value);
    }
    void SetLinkedValue(int nIndex, const SNodeValue& value)
    {
        if (nIndex >= 0 && nIndex < GREC_COUNT_ALL)
            m_aLinked[nIndex] = value.GetRawInt();
    }
    void Invalidate() override
    {
        ++m_nInvalidations;
        CNode::Invalidate();
    }
    void AttachToParent() { m_ucStateFlags |= STATE_VALID_POSITION; }
    // Gives the node one control point whose going the tally counts.
    void AddCountedControlPoint() { m_vControlPointObjects.push_back(new CCountedControlPoint(m_pPointTally)); }
    void SetChildCountEdit(int n) { EnsureCommonEdit(COMMON_NUM_CHILDREN).SetInt(n); }
    void SetRelativeStart(float f) { m_fRelativeStartPercent = f; }
    void SetSeedId(uint32_t ui) { m_uiSeedId = ui; }
    void MarkComputed() { m_ucModelFlags |= MODEL_COMPUTED; }

    // The size scalar children are placed with (the local one).
    void SetSizeScalar(float f) { m_fLocalSizeScalar = f; }

    using CNode::m_fAbsoluteStartPercent;
    using CNode::m_fAngleStartPercent;
    using CNode::m_fRelativeStartPercent;

    SGenTestKindRules m_rules;
    SNodeValue m_aValues[GREC_COUNT_ALL];
    int32_t m_aLinked[GREC_COUNT_ALL] = {};
    SRandomPosition m_auiSeeds[2] = {0, 0};
    float m_fLength = 10.0f;
    std::vector<SNodeEndInfo> m_vEnds;
    int m_nSplits = 1;
    float m_fSplitPosition = 1.0f;
    bool m_bAnchors = false;
    int m_nAnchorRecords = 0;
    float m_fAnchorFirst = -1.0f;
    float m_fAnchorLast = -1.0f;
    int m_nAnchorChoice = -1;
    bool m_bRefuseAttach = false;
    LumMatrix3 m_matChildFrame;
    int m_nValueWrites = 0;
    std::shared_ptr<SPointTally> m_pPointTally = std::make_shared<SPointTally>();
    int m_nInvalidations = 0;
};

// The season a test node's rules give: 0, dropped as they say.
class CGenTestGrowth final : public CNodeGrowth
{
public:
    void EvaluateSeason(const CNode& node, float& fSeason, bool& bDropped) const override
    {
        fSeason = 0.0f;
        bDropped = static_cast<const CGenTestNode&>(node).m_rules.m_bSeasonDropped;
    }
};

inline const SNodeKind& CGenTestNode::RulesKind(const SGenTestKindRules& rules)
{
    // In place the generator writes into m_aValues without the setters below, which only
    // count and pass on.
    class CTables : public TTestPropertyTables<CGenTestNode>
    {
    public:
        explicit CTables(bool bInPlace) : m_bInPlace(bInPlace) {}
        bool WritesValuesInPlace() const override { return m_bInPlace; }
        bool m_bInPlace;
    };
    class CChanges : public CNodeChanges
    {
    public:
        void OnGeneratorSet(CNode& node, CGenerator* pGenerator) const override
        {
            if (pGenerator != nullptr && pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate != &node)
                static_cast<CGenTestNode&>(node).m_rules = static_cast<const CGenTestNode*>(pGenerator->m_pTemplate)->m_rules;
        }
    };
    static const CTables s_tables[2] = {CTables(false), CTables(true)};
    static const CChanges s_changes;
    static const CGenTestGrowth s_growth;
    static const CEditing s_editing;
    static const std::vector<SNodeKind> s_kinds = [] {
        std::vector<SNodeKind> v;
        for (int i = 0; i < 32; ++i)
        {
            SNodeKind kind = TestKindOf<CGenTestNode>();
            if ((i & 1) != 0)
            {
                kind.m_uiFileId = kFirstTestKindId;
                kind.m_szTypeName = "GenTestBatch";
                kind.m_szClassName = "CGenTestNode";
                kind.m_uiFlags |= NODE_KIND_BATCHED;
            }
            if ((i & 2) != 0)
                kind.m_uiFlags |= NODE_KIND_TREE_ROOT;
            if ((i & 8) != 0)
                kind.m_uiFlags |= NODE_KIND_ONE_PER_PARENT;
            if ((i & 16) != 0)
                kind.m_uiFlags |= NODE_KIND_END_ONLY;
            kind.m_pPropertyTables = &s_tables[(i & 4) != 0 ? 1 : 0];
            kind.m_pChanges = &s_changes;
            kind.m_pGrowth = &s_growth;
            kind.m_pGeneratorEditing = &s_editing;
            v.push_back(kind);
        }
        return v;
    }();
    return s_kinds[(rules.m_bBatched ? 1 : 0) | (rules.m_bTree ? 2 : 0) | (rules.m_bValuesInPlace ? 4 : 0) |
                   (rules.m_bOnePerParent ? 8 : 0) | (rules.m_bEndOnly ? 16 : 0)];
}

// The kind of the default rules.
inline const SNodeKind& GenTestKind()
{
    return CGenTestNode::RulesKind(SGenTestKindRules());
}

inline const SNodeKind& CGenTestNode::GetKind() const
{
    return KindOfRules<CGenTestNode>();
}

inline std::vector<int> CGenTestNode::s_vOrder = {0, 1, 2, 3, 4, 5};

// A mesh force that contains the points whose z lies in [m_fLow, m_fHigh].
class CSlabForce : public CForceObject
{
public:
    CSlabForce(CTreeModel* pModel, float fLow, float fHigh) : CForceObject(pModel), m_fLow(fLow), m_fHigh(fHigh)
    {
        SetForceType(FORCE_MESH);
    }
    bool ContainsPoint(const LumVector3& p) const override { return p.z >= m_fLow && p.z <= m_fHigh; }
    float m_fLow;
    float m_fHigh;
};

class GenerationTest : public SylvaTest
{
protected:
    static uint32_t FixedClock() { return 1700000000u; }

    void SetUp() override
    {
        SylvaTest::SetUp();
        SetSeedClock(&FixedClock);
        InstallCurvePropertyFactory(App());
        m_pModel = std::make_unique<CTreeModel>();
        // The tests build their own graphs: the model's Tree generator goes.
        m_pModel->DeleteAllObjects(true, false);
    }

    void TearDown() override
    {
        m_vParents.clear();
        m_pModel.reset();
        SetSeedClock(nullptr);
        CGenTestNode::s_vOrder = {0, 1, 2, 3, 4, 5};
        omp_set_num_threads(1);
    }

    // A template of the rules, owned by the model.
    CGenTestNode* Template(const SGenTestKindRules& rules = SGenTestKindRules())
    {
        auto* pTemplate = new CGenTestNode(rules);
        m_pModel->AddNodeTemplate(pTemplate);
        return pTemplate;
    }
    CGenerator* Generator(const SGenTestKindRules& rules = SGenTestKindRules())
    {
        return ObjectManager::CreateGenerator(m_pModel.get(), Template(rules));
    }
    // A parent node that belongs to no generator, owned by the fixture.
    CGenTestNode* Parent(float fLength = 10.0f)
    {
        m_vParents.push_back(std::make_unique<CGenTestNode>());
        m_vParents.back()->m_fLength = fLength;
        return m_vParents.back().get();
    }

    // n new nodes of the generator, registered with it and linked under the parent object.
    static std::vector<CGenTestNode*> AddNodes(CGenerator* pGenerator, LumDisplayObject* pParent, int n)
    {
        std::vector<CGenTestNode*> v;
        for (int i = 0; i < n; ++i)
        {
            auto* pNode = static_cast<CGenTestNode*>(pGenerator->NewNode());
            pNode->SetGenerator(pGenerator);
            pGenerator->AddNode(pNode);
            if (pParent != nullptr)
                pNode->LinkTo(pParent, true);
            pNode->SetSeedId(static_cast<uint32_t>(i));
            v.push_back(pNode);
        }
        return v;
    }

    static CSplineProperty* Curve(CGenerator* pGenerator, const std::string& name)
    {
        LumProperty* p = pGenerator->FindProperty(name);
        return p != nullptr && p->IsCurve() ? static_cast<CSplineProperty*>(p) : nullptr;
    }
    // Sets a curve property's value and lets the generator react.
    static void SetCurveValue(CGenerator* pGenerator, const std::string& name, float fValue)
    {
        CSplineProperty* p = Curve(pGenerator, name);
        ASSERT_NE(p, nullptr) << name;
        p->m_fValue = fValue;
        p->OnEdited();
        pGenerator->Refresh();
    }
    static void SetInt(CGenerator* pGenerator, const std::string& name, int n)
    {
        LumProperty* p = pGenerator->FindProperty(name);
        ASSERT_NE(p, nullptr) << name;
        p->SetInt(n);
        pGenerator->Refresh();
    }
    static void SetBool(CGenerator* pGenerator, const std::string& name, bool b)
    {
        LumProperty* p = pGenerator->FindProperty(name);
        ASSERT_NE(p, nullptr) << name;
        p->SetBool(b);
        pGenerator->Refresh();
    }

    std::unique_ptr<CTreeModel> m_pModel;
    std::vector<std::unique_ptr<CGenTestNode>> m_vParents;
};

// The bits of a float, for exact comparisons.
inline uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Every field of two records, floats by their bits.
inline bool SameRecord(const SChildPlacement& a, const SChildPlacement& b)
{
    return Bits(a.m_fAbsolutePercent) == Bits(b.m_fAbsolutePercent) &&
           Bits(a.m_fRelativePercent) == Bits(b.m_fRelativePercent) &&
           Bits(a.m_fAnglePercent) == Bits(b.m_fAnglePercent) && Bits(a.m_fSizeScalar) == Bits(b.m_fSizeScalar) &&
           a.m_pGenerator == b.m_pGenerator && Bits(a.m_fSink) == Bits(b.m_fSink) && a.m_nSide == b.m_nSide &&
           a.m_nAnchorSource == b.m_nAnchorSource && a.m_nOrdinal == b.m_nOrdinal && a.m_nSeed == b.m_nSeed &&
           a.m_nAnchorIndex == b.m_nAnchorIndex && a.m_uFlags == b.m_uFlags;
}
