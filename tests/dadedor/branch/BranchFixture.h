#pragma once
// Drives branch nodes in tests in place of the placement pass: a model, a generator with the
// branch template, nodes whose values come from the record defaults (the generator's seeding
// is not needed here), a straight master spine and, where a test asks for it, another preset
// for the profile curve of one of the generator's curve properties.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/branch/BranchNode.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeKind.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/TestFixtures.h"
#include "tests/support/TestNodeKind.h"

// A root node kind standing in for the "Tree" node: children that grow from it get a
// reversed spine.
class CTestRootNode : public CTestNodeKind<CTestRootNode>
{
public:
    LumTypeId GetTypeId() const override
    {
        LumTypeId id;
        id.m_auiWords[0] = 0x524f4f54;
        return id;
    }
    std::string GetTypeName() const override { return "TestRoot"; }
    static constexpr const char* kDisplayName = "Test Root";
    static constexpr uint32_t kKindFlags = NODE_KIND_TREE_ROOT;
};

// A root that owns a cage node: itself. It records the nodes registered with it and builds
// no surfaces.
class CTestCageRoot : public CTestRootNode
{
public:
    const SNodeKind& GetKind() const override;
    std::vector<CNode*> m_vSources;
};

class CTestCage final : public CNodeCage
{
public:
    bool HasSources(const CNode&) const override { return false; }
    void BuildSurfaces(CNode&) const override {}
    int GetSubdivisionLevel(const CNode&) const override { return 0; }
    void AddSource(CNode& cage, CNode& source) const override
    {
        static_cast<CTestCageRoot&>(cage).m_vSources.push_back(&source);
    }
};

inline const SNodeKind& CTestCageRoot::GetKind() const
{
    static const CTestCage s_cage{};
    static const SNodeKind s_kind = [] {
        SNodeKind kind = TestKindOf<CTestCageRoot>();
        kind.m_pCage = &s_cage;
        return kind;
    }();
    return s_kind;
}

class BranchTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pTemplate = std::make_unique<CBranchNode>();
        m_pTemplate->RegisterProperties();
        m_pGenerator = std::make_unique<CGenerator>(&m_model, m_pTemplate.get());
    }

    void TearDown() override
    {
        for (CNode* p : m_vRegistered)
            m_pGenerator->RemoveNode(p);
        for (auto it = m_vOwned.rbegin(); it != m_vOwned.rend(); ++it)
            delete *it;
        m_vOwned.clear();
    }

    // A node of the generator with every value at its record's default.
    CBranchNode* NewBranch() { return Defaulted(static_cast<CBranchNode*>(m_pGenerator->NewNode())); }

    // The same for a node of a branch kind a test derives (scripted answers).
    template <class T>
    T* NewBranchOf()
    {
        return static_cast<T*>(Defaulted(new T()));
    }

    // A straight parent of length 20 and radius 1 up the Z axis with its spine and skin built.
    template <class T = CBranchNode>
    T* BuiltParent()
    {
        T* p = NewBranchOf<T>();
        SetInt(p, BranchValue::RADIAL_SEGMENTS_ABSOLUTE, 24);
        PlaceStraight(p, 20.0f, 1.0f, 41);
        Build(p);
        EXPECT_GT(p->m_sLod0.m_cSkin.m_uiNumIndices, 0u);
        return p;
    }

    // A node seeded by the generator from its property table (variances drawn per node).
    CBranchNode* NewSeededBranch()
    {
        auto* pNode = static_cast<CBranchNode*>(m_pGenerator->NewNode());
        pNode->SetGenerator(m_pGenerator.get());
        m_pGenerator->AddNode(pNode);
        m_pGenerator->ApplySeedsAndCurves(pNode, true, true);
        m_vOwned.push_back(pNode);
        m_vRegistered.push_back(pNode);
        return pNode;
    }

    static void SetFloat(CBranchNode* p, int n, float f)
    {
        SNodeValue v;
        v.SetRawFloat(f);
        p->SetNodeValue(n, v);
    }
    static void SetInt(CBranchNode* p, int n, int32_t i)
    {
        SNodeValue v;
        v.SetRawInt(i);
        p->SetNodeValue(n, v);
    }
    static void SetBool(CBranchNode* p, int n, bool b) { SetInt(p, n, b ? 1 : 0); }

    // Gives the generator's curve property of record n the preset as its profile curve (for
    // every node of the generator).
    LumBezierSpline& SetCurve(int n, int nPreset)
    {
        CSplineProperty* p = dynamic_cast<CSplineProperty*>(m_pGenerator->GetProperty(n));
        if (p == nullptr)
        {
            ADD_FAILURE() << "record " << n << " has no curve property";
            static LumBezierSpline s_unused;
            return s_unused;
        }
        p->EnsureCurve();
        p->m_pProfileCurve->SetPreset(nPreset);
        return *p->m_pProfileCurve;
    }

    // A straight master spine from the base along the direction, nSamples samples, frames with
    // Z along it, and the placement values a trunk of that length and radius gets.
    static void PlaceStraight(CBranchNode* p, float fLength, float fRadius, int nSamples = 21,
                              LumVector3 base = {0.0f, 0.0f, 0.0f}, LumVector3 dir = {0.0f, 0.0f, 1.0f})
    {
        p->m_vSpineSamples.clear();
        dir = dir.Normalized();
        LumMatrix3 frame;
        LumVector3 x = std::fabs(dir.z) < 0.9f ? LumVector3{0, 0, 1}.Cross(dir).Normalized() : LumVector3{1, 0, 0};
        LumVector3 y = dir.Cross(x).Normalized();
        x = y.Cross(dir);
        frame.SetRow(0, x);
        frame.SetRow(1, y);
        frame.SetRow(2, dir);
        for (int i = 0; i < nSamples; ++i)
        {
            SBranchSpineSample v;
            v.m_matFrame = frame;
            v.m_vecPosition = base + dir * (fLength * static_cast<float>(i) / static_cast<float>(nSamples - 1));
            p->m_vSpineSamples.push_back(v);
        }
        p->m_vecPosition = base;
        p->m_matFrame = frame;
        p->m_fSpineLength = fLength;
        p->m_fLength = fLength;
        p->m_fBranchRadius = fRadius;
        p->m_fStartRadius = fRadius;
        p->m_ucStateFlags |= CNode::STATE_VALID_POSITION;
    }

    static void Build(CBranchNode* p, float fLodFraction = 0.0f)
    {
        p->BuildSpine(p->m_sLod0, fLodFraction);
        p->BuildSkin(p->m_sLod0, fLodFraction, 0, nullptr);
    }

    // Every message posted to the generator, in order.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> v;
        for (int i = 0; i < m_pGenerator->m_cMessages.GetListCount(); ++i)
            for (const auto& pair : m_pGenerator->m_cMessages.GetPairs(i))
                v.push_back(pair.first);
        return v;
    }
    // The messages posted for one node, in order.
    std::vector<std::string> MessagesOf(const CNode* pNode) const
    {
        std::vector<std::string> v;
        for (int i = 0; i < m_pGenerator->m_cMessages.GetListCount(); ++i)
            for (const auto& pair : m_pGenerator->m_cMessages.GetPairs(i))
                if (pair.second == pNode)
                    v.push_back(pair.first);
        return v;
    }
    // The node posted exactly the message, or nothing when it is null.
    void ExpectOnlyMessage(const CNode* pNode, const char* pszMessage) const
    {
        const std::vector<std::string> messages = MessagesOf(pNode);
        if (pszMessage == nullptr)
        {
            EXPECT_TRUE(messages.empty()) << messages.front();
            return;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], pszMessage);
    }
    bool HasMessage(const std::string& text) const
    {
        for (const std::string& s : Messages())
            if (s == text)
                return true;
        return false;
    }

    // Joins the generator, takes every value from its record's default, and is owned here.
    CBranchNode* Defaulted(CBranchNode* pNode)
    {
        pNode->SetGenerator(m_pGenerator.get());
        const PropertyRecordTable& records = pNode->GetPropertyRecords();
        for (size_t i = 0; i < records.size(); ++i)
        {
            SNodeValue v;
            v.m_uiValue = records[i].m_defaultValue.m_uiBits;
            pNode->SetNodeValue(static_cast<int>(i), v);
        }
        m_vOwned.push_back(pNode);
        return pNode;
    }

    CTreeModel m_model;
    std::unique_ptr<CBranchNode> m_pTemplate;
    std::unique_ptr<CGenerator> m_pGenerator;
    std::vector<CNode*> m_vOwned;
    std::vector<CNode*> m_vRegistered;
};
