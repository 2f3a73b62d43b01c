// Property evaluation along a node's ancestry, seeds, season presence and materials, and the
// generator's reaction to changed properties, including the parallel re-seeding of its nodes.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/generation/ParentCurveRead.h"
#include "tests/dadedor/generation/GenerationTestKinds.h"

namespace {

class EvaluationTest : public GenerationTest
{
};

// With the curve switch off every service answers the plain value, whatever the position.
TEST_F(EvaluationTest, CurveSwitchOffGivesThePlainValue)
{
    CGenerator* pGenerator = Generator();
    CSplineProperty* p = Curve(pGenerator, "Shape:Curve");
    p->m_bHasParentCurves = false;
    p->m_fValue = 0.7f;
    p->m_fVariance = 0.5f;
    CGenTestNode* pNode = Parent();
    for (SRandomPosition start : {0u, 17u, 9998u})
    {
        SRandomPosition position = start;
        EXPECT_EQ(pGenerator->EvaluateNodeValue(pNode, p, &position, 3.0f), 0.7f);
        EXPECT_EQ(pGenerator->EvaluateVariedCurve(pNode, p, &position, 0.3f, 0.1f, 22.0f), 0.7f);
        EXPECT_EQ(pGenerator->EvaluateCurveChain(pNode, p, 0.3f), 0.7f);
        EXPECT_EQ(position, start);
    }
}

// The node value skips an ancestor without a position (-100); the curve chain does not.
TEST_F(EvaluationTest, AncestorsWithoutPositionAreSkippedByTheNodeValue)
{
    CGenerator* pGenerator = Generator();
    CSplineProperty* p = Curve(pGenerator, "Shape:Curve");
    p->m_bHasVariance = false;
    p->m_fValue = 2.0f;
    p->EnsureCurveCount(3);
    p->m_vecParentCurves[0].SetPreset(1);
    p->m_vecParentCurves[1].SetPreset(4);  // rising line
    p->m_vecParentCurves[2].SetPreset(4);
    CGenTestNode* pGrand = Parent();
    CGenTestNode* pParent = Parent();
    CGenTestNode* pNode = Parent();
    pParent->LinkTo(pGrand, true);
    pNode->LinkTo(pParent, true);
    pGrand->SetRelativeStart(0.2f);
    pParent->SetRelativeStart(-100.0f);
    pNode->SetRelativeStart(0.5f);
    // Node value: curve 0 at the node (1), curve 1 skipped at the parent, curve 2 at the
    // grandparent (0.2).
    EXPECT_FLOAT_EQ(pGenerator->EvaluateNodeValue(pNode, p, nullptr, 0.0f), 2.0f * 0.2f);
    // Chain at x = 0.25: curve 0 at x (1), curve 1 at the node (0.5), curve 2 at the parent (0).
    EXPECT_FLOAT_EQ(pGenerator->EvaluateCurveChain(pNode, p, 0.25f), 0.0f);
    pParent->SetRelativeStart(0.8f);
    EXPECT_FLOAT_EQ(pGenerator->EvaluateCurveChain(pNode, p, 0.25f), 0.5f * 0.8f);
}

// A first-level generator samples the variance noise at the node's polar position.
TEST_F(EvaluationTest, FirstLevelNoiseAtThePolarPosition)
{
    CGenerator* pGenerator = Generator();
    CSplineProperty* p = Curve(pGenerator, "Shape:Curve");
    p->m_fCohesion = 1.0f;
    p->m_fVariance = 0.5f;
    CGenTestNode* pNode = Parent();
    pNode->SetRelativeStart(0.5f);
    pNode->m_fAngleStartPercent = 0.25f;
    const float fOffset = static_cast<float>(static_cast<int32_t>(pGenerator->GetGenerationSeedValue())) / 1000.0f;
    SRandomPosition a = 5, b = 5;
    pGenerator->SetLevel(1);
    const float fLevelOne = pGenerator->EvaluateNodeValue(pNode, p, &a, 0.0f);
    EXPECT_FLOAT_EQ(fLevelOne, p->EvaluateRandomized(1.0f, 0.5f * std::cos(6.2831855f * 0.25f),
                                                      0.5f * std::sin(6.2831855f * 0.25f), fOffset, &b,
                                                      &pGenerator->m_cNoise));
    a = b = 5;
    pGenerator->SetLevel(2);
    EXPECT_FLOAT_EQ(pGenerator->EvaluateNodeValue(pNode, p, &a, 0.0f),
                    p->EvaluateRandomized(1.0f, 0.5f, 0.25f, fOffset, &b, &pGenerator->m_cNoise));
}

// The varied curve's noise offset (the node's seed hash, the salt and the generation seed)
// reaches the value through the cohesion of a varied draw, and only there: every combination
// answers as the randomized evaluation with that offset.
TEST_F(EvaluationTest, VariedCurveTakesTheSeedOffsetWhereTheCohesionReadsIt)
{
    CGenerator* pGenerator = Generator();
    CSplineProperty* p = Curve(pGenerator, "Shape:Curve");
    ASSERT_NE(p, nullptr);
    p->m_bHasParentCurves = true;
    p->m_fValue = 0.8f;
    p->m_fVariance = 0.5f;
    CGenTestNode* pParent = Parent();
    CGenTestNode* pNode = Parent();
    pNode->LinkTo(pParent, true);
    pParent->SetSeedId(7);
    pNode->SetSeedId(3);
    struct SCase
    {
        bool bVariance;
        float fCohesion;
        bool bPosition;
    };
    const SCase cases[] = {{true, 0.6f, true}, {true, 0.0f, true}, {false, 0.6f, true}, {true, 0.6f, false}};
    const float fSalt = 20.0f;
    const float g = static_cast<float>(static_cast<int32_t>(pGenerator->GetGenerationSeedValue()));
    const float fOffset = static_cast<float>(pNode->GetSeedHash()) / 1000.0f + fSalt + g / 1000.0f;
    for (const SCase& c : cases)
    {
        p->m_bHasVariance = c.bVariance;
        p->m_fCohesion = c.fCohesion;
        SRandomPosition a = 11, b = 11;
        const float fChain = pGenerator->EvaluateCurveChain(pNode, p, 0.3f);
        const float fExpected = p->EvaluateRandomized(fChain, 0.3f, 0.1f, fOffset, c.bPosition ? &b : nullptr,
                                                      &pGenerator->m_cNoise);
        const float fValue = pGenerator->EvaluateVariedCurve(pNode, p, c.bPosition ? &a : nullptr, 0.3f, 0.1f, fSalt);
        EXPECT_EQ(fValue, fExpected) << c.bVariance << " " << c.fCohesion << " " << c.bPosition;
        EXPECT_EQ(a, b);
    }
    // The offset matters where the cohesion reads it.
    p->m_bHasVariance = true;
    p->m_fCohesion = 0.6f;
    SRandomPosition a = 11, b = 11;
    EXPECT_NE(pGenerator->EvaluateVariedCurve(pNode, p, &a, 0.3f, 0.1f, fSalt),
              pGenerator->EvaluateVariedCurve(pNode, p, &b, 0.3f, 0.1f, fSalt + 50.0f));
}

// A curve read once for a parent answers the generator's chain and varied evaluation bit for
// bit and draws as they draw: no curve, no chain, chains shorter and longer than the ancestry,
// a chain longer than the read keeps, the cohesion's seed offset, with and without a position.
TEST_F(EvaluationTest, ParentCurveReadAnswersTheGeneratorsEvaluation)
{
    CGenerator* pGenerator = Generator();
    CSplineProperty* p = Curve(pGenerator, "Shape:Curve");
    ASSERT_NE(p, nullptr);
    // Ten nodes, each the parent of the next, at starts 0.05 to 0.95.
    std::vector<CGenTestNode*> vChain;
    for (int i = 0; i < 10; ++i)
    {
        vChain.push_back(Parent());
        if (i > 0)
            vChain[static_cast<size_t>(i)]->LinkTo(vChain[static_cast<size_t>(i) - 1], true);
        vChain.back()->SetRelativeStart(0.05f + 0.1f * static_cast<float>(i));
        vChain.back()->SetSeedId(static_cast<uint32_t>(3 * i + 1));
    }
    struct SCase
    {
        bool bProperty;
        bool bChain;
        int nCurves;
        int nDepth;  // the parent's ancestors and itself; 0: no parent
        float fCohesion;
    };
    const SCase cases[] = {
        {false, true, 1, 3, 0.0f}, {true, false, 1, 3, 0.0f}, {true, true, 0, 3, 0.0f}, {true, true, 1, 1, 0.0f},
        {true, true, 3, 10, 0.6f}, {true, true, 5, 2, 0.0f},  {true, true, 7, 10, 0.6f}, {true, true, 9, 10, 0.6f},
        {true, true, 3, 0, 0.6f},
    };
    const int aiPresets[] = {1, 4, 7, 12};
    const float afX[] = {-0.5f, 0.0f, 0.37f, 1.0f, 1.5f, std::nanf("")};
    for (const SCase& c : cases)
    {
        p->m_bHasParentCurves = c.bChain;
        p->m_bHasVariance = true;
        p->m_fVariance = 0.3f;
        p->m_fCohesion = c.fCohesion;
        p->m_fValue = 0.8f;
        p->m_vecParentCurves.clear();
        p->EnsureCurveCount(c.nCurves);
        for (int nPreset : aiPresets)
        {
            for (int k = 0; k < c.nCurves; ++k)
                p->m_vecParentCurves[static_cast<size_t>(k)].SetPreset(k == 0 ? nPreset : 4 + k);
            const CSplineProperty* pProperty = c.bProperty ? p : nullptr;
            const CNode* pParent = c.nDepth > 0 ? vChain[static_cast<size_t>(c.nDepth) - 1] : nullptr;
            const CParentCurveRead read(*pGenerator, pParent, pProperty, 24.0f);
            for (float x : afX)
            {
                const auto Bits = [](float f) {
                    uint32_t u = 0;
                    std::memcpy(&u, &f, sizeof(u));
                    return u;
                };
                const std::string where = std::to_string(c.nCurves) + " curves, depth " + std::to_string(c.nDepth) +
                                          ", preset " + std::to_string(nPreset) + ", x " + std::to_string(x);
                EXPECT_EQ(Bits(read.Chain(x)), Bits(pGenerator->EvaluateCurveChain(pParent, pProperty, x))) << where;
                for (bool bPosition : {false, true})
                {
                    SRandomPosition a = 11, b = 11;
                    const float fRead = read.Varied(x, 0.2f, bPosition ? &a : nullptr);
                    const float fValue =
                        pGenerator->EvaluateVariedCurve(pParent, pProperty, bPosition ? &b : nullptr, x, 0.2f, 24.0f);
                    EXPECT_EQ(Bits(fRead), Bits(fValue)) << where << ", position " << bPosition;
                    EXPECT_EQ(a, b) << where;
                }
            }
        }
    }
}

TEST_F(EvaluationTest, RandomizeDrawsFromTheCallersPosition)
{
    CGenerator* pGenerator = Generator();
    SRandomPosition position = 9999;
    pGenerator->Randomize(&position);
    const auto Seed = [](uint32_t i) { return static_cast<int>(static_cast<double>(RandomTable[i]) * 1073741824.0); };
    EXPECT_EQ(pGenerator->FindProperty("Random Seeds:Generation")->GetInt(), Seed(0));
    EXPECT_EQ(pGenerator->FindProperty("Random Seeds:Forces")->GetInt(), Seed(1));
    EXPECT_EQ(pGenerator->FindProperty("Random Seeds:Placement")->GetInt(), Seed(2));
    EXPECT_EQ(pGenerator->FindProperty("Random Seeds:Skin")->GetInt(), Seed(3));
    EXPECT_EQ(position, 3u);
    ASSERT_FALSE(App().m_vUndoSteps.empty());
    EXPECT_EQ(App().m_vUndoSteps.back().m_sText, "randomize");
    // A hand-drawn generator keeps its generation seed.
    pGenerator->m_bHandDrawn = true;
    const int nKept = pGenerator->FindProperty("Random Seeds:Generation")->GetInt();
    pGenerator->Randomize(&position);
    EXPECT_EQ(pGenerator->FindProperty("Random Seeds:Generation")->GetInt(), nKept);
    EXPECT_EQ(pGenerator->FindProperty("Random Seeds:Forces")->GetInt(), Seed(4));
    for (const char* pszSeed : {"Random Seeds:Generation", "Random Seeds:Forces", "Random Seeds:Skin"})
        EXPECT_LT(pGenerator->FindProperty(pszSeed)->GetInt(), 1 << 30);
}

TEST_F(EvaluationTest, SeasonPresence)
{
    CGenerator* pGenerator = Generator();
    std::vector<CGenTestNode*> v = AddNodes(pGenerator, m_pModel.get(), 2);
    LumBezierSpline& active = *Curve(pGenerator, "Generation:Shared:Active")->m_pProfileCurve;
    active.Invalidate();
    active.AddControlPoint(LumVector2{0.0f, 0.5f}, LumVector2{1.0f, 0.0f}, 0.0f);
    active.AddControlPoint(LumVector2{1.0f, 0.5f}, LumVector2{1.0f, 0.0f}, 0.0f);
    ASSERT_FLOAT_EQ(active.SampleValue(0.3f), 0.5f);
    const int nBefore = v[0]->m_nInvalidations;
    pGenerator->UpdateSeasonPresence();
    EXPECT_TRUE(pGenerator->m_bSeasonPresent);
    EXPECT_EQ(v[0]->m_nInvalidations, nBefore);
    active.SetPreset(2);
    pGenerator->UpdateSeasonPresence();
    EXPECT_FALSE(pGenerator->m_bSeasonPresent);
    EXPECT_EQ(v[0]->m_nInvalidations, nBefore + 1);
    pGenerator->UpdateSeasonPresence();
    EXPECT_EQ(v[0]->m_nInvalidations, nBefore + 1);
}

struct SSeasonCase
{
    const char* m_pszName;
    bool m_bDropped;
    bool m_bAllowsNoMaterial;
    int m_nRows;
    float m_fWeight;
    int32_t m_nMaterial;
    int32_t m_nSecond;
    const char* m_pszMessage;  // null: none
};

TEST_F(EvaluationTest, SeasonMaterials)
{
    const SSeasonCase cases[] = {
        // Material 0 names no record of the library: its cutout pick "Any" stays -10.
        {"one row", false, false, 1, 1.0f, 0, -10, nullptr},
        {"dropped by the season", true, false, 1, 1.0f, -9, -9, "2Leaf dropped due to season settings"},
        {"all weights zero", false, false, 2, 0.0f, -9, -9, "2No material passed the season test"},
        {"one row of weight zero", false, false, 1, 0.0f, -9, -9, "2No material passed the season test"},
        {"no rows", false, false, 0, 1.0f, -9, -9, "2No material passed the season test"},
        {"no rows and none needed", false, true, 0, 1.0f, 0, 0, nullptr},
    };
    for (const SSeasonCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        SGenTestKindRules rules;
        rules.m_bSeasonDropped = c.m_bDropped;
        rules.m_bAllowsNoMaterial = c.m_bAllowsNoMaterial;
        CGenerator* pGenerator = Generator(rules);
        auto* pRows = static_cast<LumMultiProperty*>(pGenerator->m_vProperties[GREC_ROWS]);
        while (pRows->GetRowCount() > c.m_nRows)
            pRows->RemoveRow(-1);
        while (pRows->GetRowCount() < c.m_nRows)
            pRows->AddRow();
        for (int r = 0; r < pRows->GetRowCount(); ++r)
            static_cast<CSplineProperty*>(pRows->GetRow(r)[2])->m_fValue = c.m_fWeight;
        pGenerator->Refresh();
        CGenTestNode* pNode = AddNodes(pGenerator, m_pModel.get(), 1)[0];
        int32_t nMaterial = 7, nSecond = 7;
        pGenerator->GetSeasonMaterialForNode(pNode, GREC_ROWS, nMaterial, nSecond);
        EXPECT_EQ(nMaterial, c.m_nMaterial);
        EXPECT_EQ(nSecond, c.m_nSecond);
        pGenerator->m_cMessages.Merge();
        if (c.m_pszMessage == nullptr)
        {
            EXPECT_TRUE(pGenerator->m_cMessages.GetEntries().empty());
        }
        else
        {
            ASSERT_EQ(pGenerator->m_cMessages.GetEntries().size(), 1u);
            EXPECT_STREQ(pGenerator->m_cMessages.GetEntries()[0].m_pszMessage, c.m_pszMessage);
        }
    }
}

// A material record that names no seed slot (-1) draws from the node's hash: no slot is
// indexed with -1 and no seed position of the node changes.
TEST_F(EvaluationTest, SeasonMaterialWithoutASeedSlot)
{
    CGenerator* pGenerator = Generator();
    // The model's library holds the three materials, each present in every season.
    for (int32_t nId : {11, 12, 13})
    {
        m_pModel->GetAssets().AddMaterial(std::string(1, static_cast<char>('a' + nId - 11)), nId);
        m_pModel->GetAssets().GetMaterial(nId)->m_SeasonCurve.Get().SetPreset(1);
    }
    pGenerator->UpdateMaterialProperties({{"a", 11}, {"b", 12}, {"c", 13}});
    auto* pRows = static_cast<LumMultiProperty*>(pGenerator->m_vProperties[GREC_ROWS]);
    pRows->AddRow();
    pRows->AddRow();
    for (int r = 0; r < 3; ++r)
        pRows->GetRow(r)[1]->SetInt(11 + r);
    pGenerator->Refresh();
    pGenerator->m_vPropertyRecords.Own(GREC_ROWS).m_nUpdateGroup = -1;
    std::vector<CGenTestNode*> v = AddNodes(pGenerator, m_pModel.get(), 40);
    std::vector<int32_t> vFirst;
    for (CGenTestNode* pNode : v)
    {
        pNode->m_auiSeeds[0] = 123;
        pNode->m_auiSeeds[1] = 456;
        int32_t nMaterial = 0, nSecond = 0;
        pGenerator->GetSeasonMaterialForNode(pNode, GREC_ROWS, nMaterial, nSecond);
        EXPECT_GE(nMaterial, 11);
        EXPECT_LE(nMaterial, 13);
        EXPECT_EQ(pNode->m_auiSeeds[0], 123u);
        EXPECT_EQ(pNode->m_auiSeeds[1], 456u);
        vFirst.push_back(nMaterial);
        pGenerator->GetSeasonMaterialForNode(pNode, GREC_ROWS, nMaterial, nSecond);
        EXPECT_EQ(nMaterial, vFirst.back());
    }
    // Different nodes get different rows.
    EXPECT_NE(std::count(vFirst.begin(), vFirst.end(), vFirst[0]), static_cast<long>(vFirst.size()));
}

// A row's material as a plain material, a set drawn among its members or a set without members
// (material 0); the second id is the material's cutout mesh, for material 0 the row's
// geometry column.
TEST_F(EvaluationTest, SeasonMaterialOfSets)
{
    struct
    {
        const char* m_pszName;
        int32_t m_nId;
        std::vector<int32_t> m_vMaterials;  // the materials the nodes get
    } const kCases[] = {
        {"plain", 11, {11}},
        {"set", 20, {11, 12}},
        {"set without members", 21, {0}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        CGenerator* pGenerator = Generator();
        CAssets& assets = m_pModel->GetAssets();
        for (int32_t nId : {11, 12, 20, 21})
        {
            if (assets.GetMaterial(nId) == nullptr)
                assets.AddMaterial("m" + std::to_string(nId), nId);
            assets.GetMaterial(nId)->m_SeasonCurve.Get().SetPreset(1);
            assets.GetMaterial(nId)->m_nCutoutMeshID = nId + 20;
        }
        assets.GetMaterial(20)->m_bIsGroup = true;
        assets.GetMaterial(20)->m_vMembers = {{11, 1.0f}, {12, 1.0f}};
        assets.GetMaterial(21)->m_bIsGroup = true;
        assets.GetMaterial(21)->m_vMembers.clear();
        pGenerator->UpdateMaterialProperties({{"m11", 11}, {"m12", 12}, {"m20", 20}, {"m21", 21}});
        auto* pRows = static_cast<LumMultiProperty*>(pGenerator->m_vProperties[GREC_ROWS]);
        pRows->GetRow(0)[1]->SetInt(c.m_nId);
        pGenerator->Refresh();
        const int32_t nGeometry = pRows->GetRow(0)[0]->GetInt();
        std::set<int32_t> seen;
        for (CGenTestNode* pNode : AddNodes(pGenerator, m_pModel.get(), 40))
        {
            int32_t nMaterial = -7, nSecond = -7;
            pGenerator->GetSeasonMaterialForNode(pNode, GREC_ROWS, nMaterial, nSecond);
            EXPECT_EQ(nSecond, nMaterial == 0 ? nGeometry : nMaterial + 20) << "material " << nMaterial;
            seen.insert(nMaterial);
        }
        EXPECT_EQ(std::vector<int32_t>(seen.begin(), seen.end()), c.m_vMaterials);
    }
}

// A random-fraction record gives the property's value times one draw from the record's seed
// slot (never a constant 0).
TEST_F(EvaluationTest, RandomFractionScalesTheValue)
{
    CGenerator* pGenerator = Generator();
    pGenerator->m_vPropertyRecords.Own(GREC_CURVE).m_bFlagC1 = true;
    CGenTestNode* pNode = AddNodes(pGenerator, m_pModel.get(), 1)[0];
    pNode->m_auiSeeds[0] = 40;
    pGenerator->ApplyRecordToNode(pNode, GREC_CURVE);
    EXPECT_FLOAT_EQ(pNode->m_aValues[GREC_CURVE].GetRawFloat(), 2.0f * RandomTable[41]);
    EXPECT_EQ(pNode->m_auiSeeds[0], 41u);
}

// Seeding a whole node reads its ancestry once; each curve value must equal the record applied
// alone, which walks the ancestors itself: on both level kinds, with an ancestor without a
// position, and with more curves and ancestors than the seeding keeps at hand.
TEST_F(EvaluationTest, SeedingANodeGivesTheValuesOfSingleRecords)
{
    struct
    {
        const char* m_pszName;
        int m_nDepth;
        size_t m_nCurves;
        int m_nLevel;
    } cases[] = {{"root", 1, 3, 2},         {"shallow", 3, 3, 2},  {"first level", 3, 3, 1},
                 {"fewer curves", 6, 2, 2}, {"deep", 20, 24, 2},   {"deep, few curves", 20, 3, 1},
                 {"long chain", 17, 17, 2}, {"short chain", 4, 24, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        CGenerator* pGenerator = Generator();
        pGenerator->SetLevel(c.m_nLevel);
        CSplineProperty* p = Curve(pGenerator, "Shape:Curve");
        p->m_fVariance = 0.5f;
        p->m_fCohesion = 0.5f;
        p->EnsureCurveCount(static_cast<int>(c.m_nCurves));
        for (size_t i = 0; i < c.m_nCurves; ++i)
            p->m_vecParentCurves[i].SetPreset(i % 2 == 0 ? 4 : 1);
        std::vector<CGenTestNode*> vChain = AddNodes(pGenerator, nullptr, c.m_nDepth);
        for (size_t i = 0; i < vChain.size(); ++i)
        {
            vChain[i]->LinkTo(i > 0 ? static_cast<LumDisplayObject*>(vChain[i - 1]) : m_pModel.get(), true);
            vChain[i]->SetRelativeStart(i == 1 ? -100.0f : 0.1f + 0.04f * static_cast<float>(i));
            vChain[i]->m_fAngleStartPercent = 0.3f;
        }
        CGenTestNode* pNode = vChain.back();
        pGenerator->ApplySeedsAndCurves(pNode, false, true);
        const float fSeeded = pNode->m_aValues[GREC_CURVE].GetRawFloat();
        // The record drew one entry of slot 0: draw it again alone.
        ASSERT_GT(pNode->m_auiSeeds[0], 0u);
        --pNode->m_auiSeeds[0];
        pGenerator->ApplyRecordToNode(pNode, GREC_CURVE);
        EXPECT_EQ(pNode->m_aValues[GREC_CURVE].GetRawFloat(), fSeeded);
    }
}

// A new node (its invalidations gathered, its values written into its array) gets the values,
// linked values and seed positions a computed node gets at the same place, whatever the curve
// record is.
TEST_F(EvaluationTest, NewNodeValuesAreThoseOfTheRecordByRecordApply)
{
    struct
    {
        const char* m_pszName;
        bool m_bAncestorCurves;
        bool m_bInteger;
        bool m_bRandomScale;   // the record's value scaled by a random fraction
        bool m_bLinkedVariance; // the record keeps its variance for the node
    } cases[] = {{"fixed curve", false, false, false, false},
                 {"fixed integer curve", false, true, false, false},
                 {"ancestor curves", true, false, false, false},
                 {"random scale", false, false, true, false},
                 {"linked variance", false, false, false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        SGenTestKindRules rules;
        rules.m_bValuesInPlace = true;
        CGenerator* pGenerator = Generator(rules);
        CSplineProperty* p = Curve(pGenerator, "Shape:Curve");
        ASSERT_NE(p, nullptr);
        p->m_fValue = 3.6f;
        p->m_fVariance = 0.5f;
        p->m_bInteger = c.m_bInteger;
        p->m_bHasParentCurves = c.m_bAncestorCurves;
        if (c.m_bAncestorCurves)
        {
            p->EnsureCurveCount(2);
            p->m_vecParentCurves[0].SetPreset(4); // rising line
            p->m_vecParentCurves[1].SetPreset(4);
        }
        pGenerator->FindProperty("Shape:Length")->SetFloat(42.5);
        pGenerator->FindProperty("Shape:Count")->SetInt(7);
        pGenerator->FindProperty("Shape:Type")->SetInt(1);
        pGenerator->Refresh();
        // The kind's own table unless the case changes a record (a generator's own copy of the
        // table takes every record through the dispatch).
        if (c.m_bRandomScale || c.m_bLinkedVariance)
        {
            SPropertyRecord& record = pGenerator->m_vPropertyRecords.Own(GREC_CURVE);
            record.m_bFlagC1 = c.m_bRandomScale;
            record.m_bCurveFlagC7 = c.m_bLinkedVariance;
            record.m_nPairedRecord = c.m_bLinkedVariance ? GREC_LENGTH : -1;
        }
        CGenTestNode* pParent = Parent();
        pParent->SetRelativeStart(0.4f);
        std::vector<CGenTestNode*> v = AddNodes(pGenerator, pParent, 2);
        for (CGenTestNode* pNode : v)
        {
            pNode->SetSeedId(5);
            pNode->SetRelativeStart(0.3f);
            pNode->m_fAngleStartPercent = 0.6f;
        }
        v[1]->MarkComputed();
        for (CGenTestNode* pNode : v)
            pGenerator->ApplySeedsAndCurves(pNode, false, true);
        for (int r = 0; r < GREC_COUNT_ALL; ++r)
        {
            EXPECT_EQ(v[0]->m_aValues[r].GetRawValue(), v[1]->m_aValues[r].GetRawValue()) << "record " << r;
            EXPECT_EQ(v[0]->m_aLinked[r], v[1]->m_aLinked[r]) << "record " << r;
        }
        EXPECT_EQ(v[0]->m_aValues[GREC_LENGTH].GetRawFloat(), 42.5f);
        EXPECT_EQ(v[0]->m_aValues[GREC_COUNT].GetRawInt(), 7);
        EXPECT_EQ(v[0]->m_auiSeeds[0], v[1]->m_auiSeeds[0]);
        EXPECT_EQ(v[0]->m_auiSeeds[1], v[1]->m_auiSeeds[1]);
        if (!c.m_bAncestorCurves && !c.m_bRandomScale)
        {
            if (c.m_bInteger)
                EXPECT_EQ(v[0]->m_aValues[GREC_CURVE].GetRawInt(), 3);
            else
                EXPECT_EQ(v[0]->m_aValues[GREC_CURVE].GetRawFloat(), 3.6f);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Update

class UpdateTest : public GenerationTest
{
protected:
    // A generator with nodes under the model, their values applied.
    CGenerator* WithNodes(int n, const SGenTestKindRules& rules = SGenTestKindRules())
    {
        CGenerator* pGenerator = Generator(rules);
        m_vNodes = AddNodes(pGenerator, m_pModel.get(), n);
        for (CGenTestNode* pNode : m_vNodes)
            pGenerator->ApplySeedsAndCurves(pNode, false, true);
        return pGenerator;
    }
    std::vector<CGenTestNode*> m_vNodes;
};

TEST_F(UpdateTest, GenerationSeedChangeDeletesTheNodes)
{
    struct
    {
        const char* m_pszName;
        bool m_bTree;
        bool m_bUndo;
        size_t m_nLeft;
    } cases[] = {{"plain", false, false, 0}, {"undoing", false, true, 3}, {"tree", true, false, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        SGenTestKindRules rules;
        rules.m_bTree = c.m_bTree;
        CGenerator* pGenerator = WithNodes(3, rules);
        m_pModel->Activity().m_bUndoing = c.m_bUndo;
        SetInt(pGenerator, "Random Seeds:Generation", 4242);
        m_pModel->Activity().m_bUndoing = false;
        EXPECT_EQ(pGenerator->m_vNodes.size(), c.m_nLeft);
    }
}

// A changed slot seed re-seeds and re-applies only the records of that slot.
TEST_F(UpdateTest, SlotSeedReappliesItsRecordsOnly)
{
    CGenerator* pGenerator = WithNodes(4);
    CGenTestNode* pNode = m_vNodes[2];
    const uint32_t uiPlacement = pNode->m_auiSeeds[0];
    const uint32_t uiSkin = pNode->m_auiSeeds[1];
    const float fCurve = pNode->m_aValues[GREC_CURVE].GetRawFloat();
    pNode->m_aValues[GREC_LENGTH].SetRawFloat(77.0f);

    SetInt(pGenerator, "Random Seeds:Placement", 1234567);
    const uint32_t uiHash = pNode->GetSeedHash();
    // The slot is (hash x seed) mod 9999, advanced by the one variance draw of its record.
    EXPECT_EQ(pNode->m_auiSeeds[0], (uiHash * 1234567u) % 9999u + 1u);
    EXPECT_NE(pNode->m_aValues[GREC_CURVE].GetRawFloat(), fCurve);
    EXPECT_NE(pNode->m_auiSeeds[0], uiPlacement);
    EXPECT_EQ(pNode->m_auiSeeds[1], uiSkin);
    EXPECT_EQ(pNode->m_aValues[GREC_LENGTH].GetRawFloat(), 77.0f);
}

// A changed forces seed re-applies the force records and nothing else.
TEST_F(UpdateTest, ForcesSeedReappliesForceRecordsOnly)
{
    ObjectManager::CreateForce(m_pModel.get(), CForceObject::FORCE_DIRECTION);
    CGenerator* pGenerator = WithNodes(2);
    CSplineProperty* pGroup = pGenerator->m_vForceGroups[0].m_pProperty;
    pGroup->m_fValue = 0.7f;
    pGroup->m_bEnabled = true;
    CGenTestNode* pNode = m_vNodes[1];
    pNode->m_aValues[GREC_LENGTH].SetRawFloat(77.0f);
    const float fCurve = pNode->m_aValues[GREC_CURVE].GetRawFloat();
    SetInt(pGenerator, "Random Seeds:Forces", 555);
    ASSERT_EQ(pNode->GetForceProperties().size(), 1u);
    EXPECT_FLOAT_EQ(pNode->GetForceProperties()[0].m_fStrength, 0.7f);
    EXPECT_TRUE(pNode->GetForceProperties()[0].IsEnabled());
    EXPECT_EQ(pNode->m_aValues[GREC_LENGTH].GetRawFloat(), 77.0f);
    EXPECT_EQ(pNode->m_aValues[GREC_CURVE].GetRawFloat(), fCurve);
}

// A seeded record that needs no invalidation keeps the model's caches and its nodes; one that
// does clears the keep flag and invalidates.
TEST_F(UpdateTest, NoInvalidationFlagKeepsTheModel)
{
    for (bool bKeeps : {true, false})
    {
        SCOPED_TRACE(bKeeps);
        CGenerator* pGenerator = WithNodes(2);
        m_pModel->m_bKeepCounters = true;
        m_pModel->m_bRebuildAllLevels = false;
        pGenerator->m_vPropertyRecords.Own(GREC_CURVE).m_bCurveFlagE0 = bKeeps;
        pGenerator->m_vPropertyRecords.Own(GREC_CURVE).m_bInvalidatesNode = true;
        const int nBefore = m_vNodes[0]->m_nInvalidations;
        SetCurveValue(pGenerator, "Shape:Curve", 3.0f);
        EXPECT_EQ(m_pModel->m_bKeepCounters, bKeeps);
        EXPECT_TRUE(m_pModel->m_bRebuildAllLevels);
        EXPECT_EQ(m_vNodes[0]->m_nInvalidations > nBefore, !bKeeps);
        EXPECT_FALSE(pGenerator->m_bSuppressInvalidate);
    }
}

TEST_F(UpdateTest, ModeChangeSelectsTheAlgorithm)
{
    CGenerator* pGenerator = WithNodes(1);
    SetInt(pGenerator, "Generation:Mode", CGenerator::MODE_PHYLLOTAXY);
    EXPECT_EQ(pGenerator->GetMode(), CGenerator::MODE_PHYLLOTAXY);
    SetInt(pGenerator, "Generation:Mode", 42);
    EXPECT_GE(pGenerator->GetMode(), 0);
    EXPECT_LT(pGenerator->GetMode(), CGenerator::kAlgorithmCount);
    pGenerator->ResetGenerationMode(6);
    EXPECT_EQ(pGenerator->GetMode(), CGenerator::MODE_CLASSIC);
    EXPECT_EQ(Curve(pGenerator, "Generation:Frequency")->m_fValue, 6.0f);
}

// Re-seeding the visible nodes runs in parallel: each node's linked material rows follow that
// node's own primary choice, and the values are the same with 1 and 8 threads.
TEST_F(UpdateTest, ParallelReseedingKeepsEachNodesPrimaryChoice)
{
    SGenTestKindRules rules;
    rules.m_bSharesPrimary = true;
    CGenerator* pGenerator = WithNodes(600, rules);
    pGenerator->UpdateMaterialProperties({{"a", 11}, {"b", 12}, {"c", 13}, {"x", 21}, {"y", 22}, {"z", 23}});
    auto* pPrimary = static_cast<LumMultiProperty*>(pGenerator->m_vProperties[GREC_ROWS]);
    auto* pLinked = static_cast<LumMultiProperty*>(pGenerator->m_vProperties[GREC_LINKED]);
    for (int r = 0; r < 3; ++r)
    {
        if (r > 0)
        {
            pPrimary->AddRow();
            pLinked->AddRow();
        }
        pPrimary->GetRow(r)[1]->SetInt(11 + r);
        pLinked->GetRow(r)[0]->SetInt(21 + r);
    }
    pGenerator->Refresh();
    const auto Reseed = [&](int nThreads, int nSeed) {
        omp_set_num_threads(nThreads);
        SetInt(pGenerator, "Random Seeds:Skin", nSeed);
        std::vector<std::pair<int32_t, int32_t>> v;
        for (CGenTestNode* pNode : m_vNodes)
            v.emplace_back(pNode->m_aValues[GREC_ROWS].GetRawInt(), pNode->m_aValues[GREC_LINKED].GetRawInt());
        return v;
    };
    const auto vOne = Reseed(1, 1001);
    Reseed(1, 7);
    const auto vMany = Reseed(8, 1001);
    EXPECT_EQ(vOne, vMany);
    int nDistinct[3] = {0, 0, 0};
    for (const auto& values : vMany)
    {
        ASSERT_GE(values.first, 11);
        ASSERT_LE(values.first, 13);
        EXPECT_EQ(values.second, values.first + 10);
        ++nDistinct[values.first - 11];
    }
    for (int n : nDistinct)
        EXPECT_GT(n, 100);
    // Another seed moves the choices, identically on any thread count.
    const auto vOther = Reseed(8, 2002);
    EXPECT_NE(vOther, vOne);
    Reseed(8, 7);
    EXPECT_EQ(Reseed(1, 2002), vOther);
}

// A row record's choice follows its weights as they are at each re-seeding: an edited weight
// moves every node's choice.
TEST_F(UpdateTest, RowChoicesFollowTheWeightsOfEachReseeding)
{
    CGenerator* pGenerator = WithNodes(64);
    pGenerator->UpdateMaterialProperties({{"a", 11}, {"b", 12}});
    auto* pRows = static_cast<LumMultiProperty*>(pGenerator->m_vProperties[GREC_ROWS]);
    pRows->AddRow();
    pRows->GetRow(0)[1]->SetInt(11);
    pRows->GetRow(1)[1]->SetInt(12);
    auto* pFirst = static_cast<CSplineProperty*>(pRows->GetRow(0)[2]);
    auto* pSecond = static_cast<CSplineProperty*>(pRows->GetRow(1)[2]);
    pGenerator->Refresh();
    const struct
    {
        float m_fFirst;
        float m_fSecond;
        int m_nFirstChosen;  // -1: either row, each at least once
    } cases[] = {{1.0f, 0.0f, 64}, {0.0f, 1.0f, 0}, {1.0f, 1.0f, -1}, {2.0f, 0.0f, 64}};
    int nSeed = 100;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_fFirst << " " << c.m_fSecond);
        pFirst->m_fValue = c.m_fFirst;
        pFirst->OnEdited();
        pSecond->m_fValue = c.m_fSecond;
        pSecond->OnEdited();
        SetInt(pGenerator, "Random Seeds:Skin", ++nSeed);
        int nFirst = 0;
        for (CGenTestNode* pNode : m_vNodes)
        {
            const int32_t nId = pNode->m_aValues[GREC_ROWS].GetRawInt();
            ASSERT_TRUE(nId == 11 || nId == 12) << nId;
            nFirst += nId == 11 ? 1 : 0;
        }
        if (c.m_nFirstChosen >= 0)
        {
            EXPECT_EQ(nFirst, c.m_nFirstChosen);
        }
        else
        {
            EXPECT_GT(nFirst, 0);
            EXPECT_LT(nFirst, 64);
        }
    }
}

// Work that must not run on compute threads waits for the end of the parallel re-seeding:
// control points go afterwards, and a negative row weight is set to 0 before it.
TEST_F(UpdateTest, ParallelReseedingLeavesSharedWorkToTheCallingThread)
{
    CGenerator* pGenerator = WithNodes(64);
    pGenerator->m_vPropertyRecords.Own(GREC_CURVE).m_bRefitsHandDrawn = true;
    pGenerator->UpdateMaterialProperties({{"a", 11}, {"b", 12}});
    auto* pRows = static_cast<LumMultiProperty*>(pGenerator->m_vProperties[GREC_ROWS]);
    pRows->AddRow();
    pRows->GetRow(0)[1]->SetInt(11);
    pRows->GetRow(1)[1]->SetInt(12);
    auto* pWeight = static_cast<CSplineProperty*>(pRows->GetRow(0)[2]);
    pGenerator->Refresh();
    pWeight->m_fValue = -1.0f;
    for (CGenTestNode* pNode : m_vNodes)
        pNode->AddCountedControlPoint();
    omp_set_num_threads(8);
    SetCurveValue(pGenerator, "Shape:Curve", 4.0f);
    SetInt(pGenerator, "Random Seeds:Skin", 31337);
    EXPECT_EQ(pWeight->m_fValue, 0.0f);
    for (CGenTestNode* pNode : m_vNodes)
    {
        EXPECT_EQ(pNode->m_pPointTally->m_nGone, 1);
        EXPECT_FALSE(pNode->m_pPointTally->m_bGoneInParallel);
        EXPECT_EQ(pNode->m_aValues[GREC_ROWS].GetRawInt(), 12);
    }
}

} // namespace
