// Leaf cards: the class template, the mesh-row and flip rules, cards grown on the card sample
// (cutout and built-in meshes, one and many threads), degenerate settings, the leaf-collision
// entry, the render-buffer clear and the "AltOffset" file data of cards that are not editable.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/node_core/ChildPlacement.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/leaves/CardNode.h"
#include "dadedor/leaves/LeafMeshNode.h"
#include "dadedor/node_core/MeshRenderBuffer.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/PropertyHandle.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/ModelNodes.h"
#include "tests/support/TestFiles.h"

namespace {

class CardNodeTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
    void TearDown() override
    {
        omp_set_num_threads(omp_get_num_procs());
        SylvaFileTest::TearDown();
    }
};

std::vector<CCardNode*> Cards(CTreeModel& model) { return NodesOf<CCardNode>(model); }

bool FiniteSkin(const CNodeSkin& skin)
{
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
    {
        const CSkinVertex& v = skin.m_pVertices[i];
        for (const LumVector3& p : {v.m_vPosition, v.m_vNormal, v.m_vAnchor, v.m_vLodPosition})
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return false;
    }
    return true;
}

// Every card's skin as bytes, sorted (node lists follow the scheduling).
std::vector<std::string> CardBytes(CTreeModel& model)
{
    std::vector<std::string> v;
    for (const CCardNode* pCard : Cards(model))
    {
        const CNodeSkin& skin = pCard->m_sLod0.m_cFirst;
        std::string bytes(reinterpret_cast<const char*>(skin.m_pVertices), sizeof(CSkinVertex) * skin.m_uiNumVertices);
        bytes.append(reinterpret_cast<const char*>(skin.m_pIndices), sizeof(uint32_t) * skin.m_uiNumIndices);
        v.push_back(bytes);
    }
    std::sort(v.begin(), v.end());
    return v;
}

// A trunk with cards along it: the sample's two materials (cutout and plain); the edit runs
// before the compute.
struct SCardTree
{
    CTreeDocument document;
    CGenerator* pCards = nullptr;

    bool Build(float fCards, const SampleModels::GeneratorValues& values = {},
               const std::function<void(SCardTree&)>& edit = nullptr)
    {
        CTreeModel& model = document.GetModel();
        CGenerator* pTrunk = SampleModels::StartTree(model, 1.0f, 0.5f, 10.0f);
        if (pTrunk == nullptr)
            return false;
        pCards = SampleModels::AddSampleCards(model, pTrunk, fCards);
        if (pCards == nullptr)
            return false;
        SampleModels::SetGeneratorValues(*pCards, values);
        SampleModels::RandomizeSeeds(model, 5);
        if (edit)
            edit(*this);
        return model.Compute();
    }
    int32_t Material(const char* pszName)
    {
        for (const SMaterialAsset& m : document.GetModel().GetAssets().GetMaterials())
            if (m.m_sName == pszName)
                return m.m_nID;
        return -1;
    }
};

const PropertyRecordTable& Template()
{
    static CCardNode s_template;
    s_template.RegisterProperties();
    return s_template.GetPropertyRecords();
}

}  // namespace

// 45 records, each path once, a second registration changes nothing; the display order is a
// permutation; the card shares the leaf mesh's type id but not its class id or name.
TEST(CardTemplateTest, RecordsOrderAndIdentity)
{
    const PropertyRecordTable& v = Template();
    ASSERT_EQ(v.size(), 45u);
    std::set<std::string> paths;
    for (const SPropertyRecord& r : v)
        EXPECT_TRUE(paths.insert(r.m_sPath).second) << r.m_sPath;
    CCardNode node;
    node.RegisterProperties();
    EXPECT_EQ(&node.GetPropertyRecords(), &v);
    EXPECT_EQ(v.size(), 45u);
    std::vector<int> order = node.GetPropertyOrder();
    ASSERT_EQ(order.size(), 45u);
    EXPECT_EQ(order[3], CardValue::FIX_WINDING);
    EXPECT_EQ(order.back(), CardValue::LIGHTMAP_WEIGHT);
    std::sort(order.begin(), order.end());
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    // Anchored rows.
    EXPECT_EQ(v[CardValue::TYPE].m_sPath, "Leaves:Type");
    EXPECT_TRUE(v[CardValue::TYPE].m_bMaterialList);
    EXPECT_FALSE(v[CardValue::TYPE].m_bMeshColumn);
    EXPECT_EQ(v[CardValue::TYPE].m_nColumnOverrideIndex, 0);
    EXPECT_FLOAT_EQ(v[CardValue::MESH_LOD_OFFSET].m_fLowerLimit, -2.4f);
    EXPECT_FLOAT_EQ(v[CardValue::MESH_LOD_OFFSET].m_fUpperLimit, 2.4f);
    EXPECT_EQ(v[CardValue::PARENT_PUFFINESS_ANCHOR].m_vOptionNames.size(), 5u);
    EXPECT_EQ(v[CardValue::DYNAMIC_LOD_WEIGHT].m_nUpdateGroup, 1);
    EXPECT_EQ(v[CardValue::BLUE_VALUE].m_nUpdateGroup, 2);
    EXPECT_TRUE(v[CardValue::WELD].m_bRefreshBarWhenSelected);

    CLeafMeshNode leaf;
    EXPECT_TRUE(node.GetTypeId() == leaf.GetTypeId());
    EXPECT_FALSE(node.GetKind().m_classId == leaf.GetKind().m_classId);
    EXPECT_EQ(node.GetTypeName(), "Card");
}

// The mesh row: three rows (or no mesh) take int(2 - 2mx + 0.75), other counts
// int((N - 1)(1 - mx) + 0.5), plus the offset, clamped; m <= 0 with a simple draft gives the
// built-in mesh (for other row counts only when no child generator is shown).
TEST(CardTemplateTest, ChooseMeshRowTable)
{
    struct
    {
        float m;
        int d, nRows;
        bool bDraft, bNoChild;
        float x;
        int nRow;
    } cases[] = {
        {0.5f, 0, 3, false, false, 1.0f, 1}, {0.5f, 0, 4, false, false, 1.0f, 2}, {1.0f, 0, 3, false, false, 1.0f, 0},
        {1.0f, 0, 3, false, false, 0.0f, 2}, {1.0f, 0, 4, false, false, 0.0f, 3}, {1.0f, 0, 5, false, false, 1.0f, 0},
        {0.5f, 2, 3, false, false, 1.0f, 2}, {0.5f, -2, 4, false, false, 1.0f, 0}, {0.5f, 2, 4, false, false, 1.0f, 3},
        {0.0f, 0, 3, true, false, 1.0f, -2}, {0.0f, 0, 4, true, false, 1.0f, 3}, {0.0f, 0, 4, true, true, 1.0f, -2},
        {0.0f, 0, 3, false, true, 1.0f, 2},  {0.5f, 0, 0, false, false, 1.0f, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCardNode::ChooseMeshRow(c.m, c.d, c.nRows, c.bDraft, c.bNoChild, c.x), c.nRow)
            << c.m << " " << c.d << " " << c.nRows << " " << c.bDraft << c.bNoChild << " " << c.x;
}

// The card sample's cards: every card is placed and built with finite vertices; cards of the
// plain material use the built-in card mesh stretched to the material's aspect, cards of the
// leaf material the cutout mesh; one and eight threads build the same skins.
TEST_F(CardNodeTest, CardsBuildAlikeOnOneAndManyThreads)
{
    std::vector<std::string> bytes[2];
    int n = 0;
    for (int nThreads : {1, 8})
    {
        omp_set_num_threads(nThreads);
        SCardTree tree;
        ASSERT_TRUE(tree.Build(40.0f, {}, [](SCardTree& t) {
            // A 2:1 texture on the plain material.
            for (SMaterialAsset& m : t.document.GetModel().GetAssets().GetMaterials())
                if (m.m_sName == "Card plain")
                {
                    m.m_aMaps[MAP_COLOR].m_fTexSizeX = 2.0f;
                    m.m_aMaps[MAP_COLOR].m_fTexSizeY = 1.0f;
                }
        }));
        const std::vector<CCardNode*> cards = Cards(tree.document.GetModel());
        ASSERT_EQ(cards.size(), 40u);
        const int32_t nPlain = tree.Material("Card plain");
        int nBuiltIn = 0, nCutout = 0;
        for (CCardNode* pCard : cards)
        {
            const CNodeSkin& skin = pCard->m_sLod0.m_cFirst;
            ASSERT_TRUE(pCard->HasValidPosition());
            ASSERT_GT(skin.m_uiNumIndices, 0u);
            ASSERT_TRUE(FiniteSkin(skin));
            EXPECT_EQ(skin.m_pVertices[0].m_vAnchor, pCard->m_vecCardPosition);
            if (pCard->m_nMaterialId == nPlain)
            {
                ++nBuiltIn;
                EXPECT_EQ(pCard->m_nCutoutMeshId, CCardNode::kBuiltInCardMesh);
                ASSERT_EQ(skin.m_uiNumVertices, 4u);
                // Corners 0 and 1 span the card's width, 1 and 2 its height.
                const float fWidth = (skin.m_pVertices[1].m_vPosition - skin.m_pVertices[0].m_vPosition).Length();
                const float fHeight = (skin.m_pVertices[2].m_vPosition - skin.m_pVertices[1].m_vPosition).Length();
                EXPECT_NEAR(fWidth / fHeight, 2.0f, 1e-3f);
            }
            else
            {
                ++nCutout;
                EXPECT_GT(pCard->m_nCutoutMeshId, 0);
                EXPECT_EQ(skin.m_uiNumVertices, 16u);
            }
        }
        EXPECT_GT(nBuiltIn, 5);
        EXPECT_GT(nCutout, 5);
        for (CGenerator* pGenerator : tree.document.GetModel().GetGenerators())
            EXPECT_TRUE(pGenerator->m_cMessages.GetEntries().empty()) << pGenerator->GetName();
        bytes[n++] = CardBytes(tree.document.GetModel());
    }
    EXPECT_TRUE(bytes[0] == bytes[1]);
}

// "Leaves:Flip": an edit of 1 always mirrors, 2 never; with the property off and no edit no
// card is mirrored, with it on some are and some are not.
TEST_F(CardNodeTest, FlipRule)
{
    struct
    {
        float fProperty;
        int nEdit;  // 0 none
        int nFlipped;  // -1 some but not all
    } cases[] = {{0.0f, 0, 0}, {1.0f, 0, -1}, {0.0f, 1, 1}, {1.0f, 2, 0}};
    for (const auto& c : cases)
    {
        SCardTree tree;
        ASSERT_TRUE(tree.Build(30.0f, {{"Leaves:Flip", c.fProperty}}));
        int nFlipped = 0;
        std::vector<CCardNode*> cards = Cards(tree.document.GetModel());
        for (CCardNode* pCard : cards)
        {
            if (c.nEdit != 0)
            {
                pCard->SetNodeEnumValue(c.nEdit, CardValue::FLIP);
                pCard->Compute();
                ASSERT_NE(pCard->m_aValues[CardValue::FLIP].FindEdit(pCard->m_vEdits), nullptr);
                LumMatrix3 frame;
                pCard->ComputeCardFrame(frame);
            }
            nFlipped += (pCard->m_ucCardFlags & CCardNode::CARD_FLIPPED) != 0 ? 1 : 0;
        }
        const int nAll = static_cast<int>(cards.size());
        if (c.nFlipped == -1)
        {
            EXPECT_GT(nFlipped, 0);
            EXPECT_LT(nFlipped, nAll);
        }
        else
        {
            EXPECT_EQ(nFlipped, c.nFlipped * nAll) << c.fProperty << " " << c.nEdit;
        }
    }
}

// Degenerate settings give empty skins (never NaN, a hang or a crash).
TEST_F(CardNodeTest, DegenerateSettingsGiveEmptySkins)
{
    struct
    {
        const char* pszCase;
        SampleModels::GeneratorValues values;
        int nEdit;  // 1 cutout mesh naming no mesh, 2 every row of the cutout mesh empty
    } cases[] = {
        {"size 0", {{"Leaves:Size", 0.0f}}, 0},
        {"drop time 0", {{"Season:Drop time", 0.0f}, {"Season:Start offset", 0.1f}}, 0},
        {"no mesh", {}, 1},
        {"empty rows", {}, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        SCardTree tree;
        ASSERT_TRUE(tree.Build(10.0f, c.values, [&](SCardTree& t) {
            CAssets& assets = t.document.GetModel().GetAssets();
            const int32_t nLeaf = t.Material("Card leaf");
            const SMaterialAsset* pMaterial = assets.GetMaterial(nLeaf);
            ASSERT_NE(pMaterial, nullptr);
            if (c.nEdit == 1)
                assets.SetMaterialCutoutMesh(nLeaf, 9999, false);
            if (c.nEdit == 2)
                if (SMeshAsset* pMesh = assets.GetMesh(pMaterial->m_nCutoutMeshID))
                    for (SMeshLod& lod : pMesh->m_vLods)
                    {
                        lod.m_vVertices.clear();
                        lod.m_vIndices.clear();
                        lod.m_vQuadIndices.clear();
                    }
        }));
        const int32_t nLeaf = tree.Material("Card leaf");
        for (CCardNode* pCard : Cards(tree.document.GetModel()))
        {
            const CNodeSkin& skin = pCard->m_sLod0.m_cFirst;
            EXPECT_TRUE(FiniteSkin(skin));
            if (c.nEdit == 0 || pCard->m_nMaterialId == nLeaf)
            {
                EXPECT_EQ(skin.m_uiNumVertices, 0u) << pCard->m_nMaterialId;
            }
            // Levels of detail of an empty card are excluded.
            pCard->SetLodCount(2);
            pCard->BuildLod(1, 0.5f);
            if (skin.m_uiNumVertices == 0)
            {
                EXPECT_TRUE(pCard->GetLodRecord(1)->IsExcluded());
            }
        }
    }
}

// The collision entry: a cube around the card position of half-width the largest extent of the
// placed vertices, pivot size twice that, tolerance the fourth power of the sphere threshold.
TEST_F(CardNodeTest, CollisionEntryBoxAndPivot)
{
    SCardTree tree;
    ASSERT_TRUE(tree.Build(1.0f, {{"Collision:Sphere threshold", 0.5f}}));
    CCardNode* pCard = Cards(tree.document.GetModel()).front();
    CNodeSkin& skin = pCard->m_sLod0.m_cFirst;
    ASSERT_GE(skin.m_uiNumVertices, 3u);
    // Three vertices spanning 2 along X and 1 along Y.
    const LumVector3 positions[3] = {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
    {
        skin.m_pVertices[i].m_vPosition = positions[std::min(i, 2u)];
        skin.m_pVertices[i].m_vAnchor = LumVector3{5.0f, 6.0f, 7.0f};
    }
    pCard->m_vecCardPosition = LumVector3{1.0f, 2.0f, 3.0f};
    LeafCollisionPassMap map;
    pCard->ApplyCollisionPass(&map, false);
    ASSERT_EQ(map.size(), 1u);
    const SLeafCollisionGroup& group = map.begin()->second;
    ASSERT_EQ(group.m_vEntries.size(), 1u);
    const SLeafCollisionEntry& e = group.m_vEntries.front();
    const float afBox[6] = {-1.0f, 0.0f, 1.0f, 3.0f, 4.0f, 5.0f};
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(e.m_afBox[k], afBox[k]) << k;
    EXPECT_FLOAT_EQ(e.m_fPivotSize, 4.0f);
    EXPECT_FLOAT_EQ(e.m_fTolerance, 0.0625f);
    EXPECT_EQ(e.m_ucCard, 1);
    EXPECT_EQ(e.m_pLeaf, pCard);
    // "Nothing" files no entry.
    pCard->SetNodeEnumValue(4, CardValue::COLLISION_STYLE);
    pCard->Compute();
    LeafCollisionPassMap none;
    pCard->ApplyCollisionPass(&none, false);
    EXPECT_TRUE(none.empty());
}

// The render-buffer clear zeroes the card's vertices in the buffer it was appended to, and
// leaves a buffer alone whose range no longer fits (it was cleared or rebuilt).
TEST_F(CardNodeTest, ClearGeometryChecksTheRenderRange)
{
    SCardTree tree;
    ASSERT_TRUE(tree.Build(2.0f));
    std::vector<CCardNode*> cards = Cards(tree.document.GetModel());
    ASSERT_EQ(cards.size(), 2u);
    CMeshRenderBuffer buffer(64, 64);
    for (CCardNode* pCard : cards)
    {
        buffer.AppendSkin(pCard->m_sLod0.m_cFirst, 0, false);
        pCard->m_sLod0.m_cFirst.m_apRenderBuffer[0] = &buffer;
    }
    cards[1]->ClearGeometryRecursive();
    const auto* pVertices = reinterpret_cast<const CSkinVertex*>(buffer.m_vVertices.data());
    const CNodeSkin& first = cards[0]->m_sLod0.m_cFirst;
    const CNodeSkin& second = cards[1]->m_sLod0.m_cFirst;
    for (uint32_t i = second.m_uiRenderFirstVertex; i < second.m_uiRenderEndVertex; ++i)
        EXPECT_EQ(pVertices[i].m_vPosition, LumVector3{});
    EXPECT_FALSE(pVertices[first.m_uiRenderFirstVertex].m_vPosition == LumVector3{});
    // A stale range: the buffer now holds only the first card.
    buffer.Clear();
    buffer.AppendSkin(cards[0]->m_sLod0.m_cFirst, 0, false);
    cards[1]->m_sLod0.m_cFirst.m_uiRenderFirstVertex = 16;
    cards[1]->m_sLod0.m_cFirst.m_uiRenderEndVertex = 32;
    cards[1]->ClearGeometryRecursive();
    EXPECT_EQ(buffer.GetVertexCount(), cards[0]->m_sLod0.m_cFirst.m_uiNumVertices);
    for (CCardNode* pCard : cards)
        pCard->m_sLod0.m_cFirst.m_apRenderBuffer[0] = nullptr;
}

// "AltOffset" is written whenever the choice override is set, also for a card that is culled
// or hidden (not editable), and read back; without it a card reads 0.
TEST_F(CardNodeTest, AltOffsetRoundTripsForCardsThatAreNotEditable)
{
    struct
    {
        int32_t nOverride;
        bool bCulled;
        bool bHidden;
    } cases[] = {{0, false, false}, {7, false, false}, {7, true, false}, {-1, true, false}, {3, false, true}};
    for (const auto& c : cases)
    {
        CCardNode node;
        node.RegisterProperties();
        node.SetColumnOverride(0, c.nOverride);
        node.SetCulled(c.bCulled);
        if (c.bHidden)
            node.SetHidden(true);
        EXPECT_FALSE(node.IsEditable(true));
        LumMasterXMLInterface xml;
        xml.NewDocument("Node");
        xml.SetBookmark();
        node.SaveXml(xml);
        xml.ReturnToBookmark();
        const bool bWritten = xml.GoToChild("AltOffset");
        EXPECT_EQ(bWritten, c.nOverride != 0) << c.nOverride;
        if (bWritten)
            xml.GoToParent();
        CCardNode read;
        read.RegisterProperties();
        read.SetColumnOverride(0, 3);
        read.LoadXml(xml);
        EXPECT_EQ(read.m_nChoiceOverride, c.nOverride);
        EXPECT_EQ(read.GetMeshChoice(), ResolveIntOverride(0, c.nOverride));
    }
}

// The six handles of a card: four rings scaled by half the card size at the card's attach point,
// then "Position" and "Rotation"; a list too short for the rings warns and stays partly filled.
TEST_F(CardNodeTest, HandlesAreFilledHeadless)
{
    SCardTree tree;
    ASSERT_TRUE(tree.Build(1.0f, {{"Leaves:Size", 2.0f}}));
    CCardNode* pCard = Cards(tree.document.GetModel()).front();
    std::vector<SPropertyHandle> vHandles(3);
    pCard->AddManipulators(vHandles);
    ASSERT_EQ(vHandles.size(), 9u);
    const char* const apszLabels[6] = {"Up rotation", "Right rotation", "Out rotation", "Size", "Position", "Rotation"};
    const float w = 0.5f * pCard->m_fSize;
    for (int i = 0; i < 6; ++i)
    {
        const SPropertyHandle& h = vHandles[static_cast<size_t>(3 + i)];
        EXPECT_EQ(h.m_sLabel, apszLabels[i]);
        EXPECT_EQ(h.m_pOwner, pCard);
        EXPECT_FLOAT_EQ(h.m_fSize, 0.05f * w);
    }
    EXPECT_FLOAT_EQ(vHandles[3].m_afValueScale[0], w);
    EXPECT_FLOAT_EQ(vHandles[6].m_fInnerRadius, 2.6f * w);
    EXPECT_FLOAT_EQ(vHandles[6].m_fOuterRadius, 3.05f * w);
    EXPECT_EQ(vHandles[6].m_nValueIndex, CardValue::SIZE);
    EXPECT_EQ(vHandles[7].m_nKind, SPropertyHandle::KIND_POSITION);
    EXPECT_FLOAT_EQ(vHandles[7].m_afValueScale[0], 0.25f * w);
    // Room for two rings only.
    vHandles.resize(5);
    const size_t nBefore = App().Messages().size();
    pCard->FillManipulators(vHandles);
    const std::vector<std::string> vMessages = App().Messages();
    ASSERT_GT(vMessages.size(), nBefore);
    EXPECT_NE(vMessages.back().find("Node manipulator out of bounds [5 of 5]"), std::string::npos);
}

// Children on a cutout card's vertex anchors: restriction ids and the parameter window filter
// them; an anchor whose triangle lies outside the skin's index list (from a file) or an anchor
// index outside the list fails with the node message instead of reading past the lists; cards
// with the built-in mesh offer no anchors.
TEST_F(CardNodeTest, AnchorsAreCheckedAndFiltered)
{
    SCardTree tree;
    ASSERT_TRUE(tree.Build(20.0f));
    CCardNode* pCutout = nullptr;
    CCardNode* pBuiltIn = nullptr;
    for (CCardNode* pCard : Cards(tree.document.GetModel()))
        (pCard->m_nCutoutMeshId > 0 ? pCutout : pBuiltIn) = pCard;
    ASSERT_NE(pCutout, nullptr);
    ASSERT_NE(pBuiltIn, nullptr);
    struct
    {
        float fFirst, fLast;
        int nRestriction;
        size_t nPlacements;
    } cases[] = {{0.0f, 1.0f, 0, 3}, {0.0f, 1.0f, 1, 3}, {0.0f, 1.0f, 2, 0}, {0.5f, 1.0f, 0, 1}};
    for (const auto& c : cases)
    {
        std::vector<SChildPlacement> v;
        pCutout->PlaceOnMeshAnchors(v, tree.pCards, 1, c.fFirst, c.fLast, c.nRestriction);
        EXPECT_EQ(v.size(), c.nPlacements) << c.fFirst << " " << c.nRestriction;
        std::vector<SChildPlacement> none;
        pBuiltIn->PlaceOnMeshAnchors(none, tree.pCards, 1, c.fFirst, c.fLast, c.nRestriction);
        EXPECT_TRUE(none.empty());
    }
    LumVector3 point;
    LumMatrix3 frame, attach;
    float fParameter = 0.0f, fRadius = 0.0f;
    ASSERT_TRUE(pCutout->FindAttachPoint(0.0f, 0.0f, 1, point, frame, attach, fParameter, fRadius, nullptr, 0, nullptr, true));
    EXPECT_TRUE(std::isfinite(point.x + point.y + point.z));
    EXPECT_FALSE(pCutout->FindAttachPoint(0.0f, 0.0f, 7, point, frame, attach, fParameter, fRadius, nullptr, 0, nullptr, true));
    SMeshAsset* pMesh = tree.document.GetModel().GetAssets().GetMesh(pCutout->m_nCutoutMeshId);
    ASSERT_NE(pMesh, nullptr);
    pMesh->m_vLods[static_cast<size_t>(pCutout->m_sLod0.m_nMeshLod)].m_vAnchors[0].m_nId = 1 << 30;
    EXPECT_FALSE(pCutout->FindAttachPoint(0.0f, 0.0f, 0, point, frame, attach, fParameter, fRadius, nullptr, 0, nullptr, true));
    float afColor[3] = {1.0f, 1.0f, 1.0f};
    AnchorColorAt(*pCutout, afColor, 0.0f, 0, false, point);
    EXPECT_EQ(afColor[0] + afColor[1] + afColor[2], 0.0f);
    tree.pCards->m_cMessages.Merge();
    bool bMessage = false;
    for (const auto& entry : tree.pCards->m_cMessages.GetEntries())
        bMessage = bMessage || std::string(entry.m_pszMessage) == CCardNode::kAnchorOutOfBoundsMessage;
    EXPECT_TRUE(bMessage);
}
