// The model's asset side: the default leaf cards, the asset-reference walk and the removal of
// unused assets.
#include <algorithm>
#include <memory>

#include "dadedor/assets/Assets.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "tests/dadedor/tree_model/ModelTestKinds.h"
#include "tests/support/TestFixtures.h"

namespace {

// A property container that is nothing else.
class CPropertyBag : public LumDisplayObject
{
public:
    LumTypeId GetTypeId() const override { return {}; }
    std::string GetTypeName() const override { return "Bag"; }

    // An Integer property with options naming the value.
    LumProperty* AddChoice(const std::string& name, int32_t nValue, bool bOptions = true)
    {
        // Options go in before the value, so the property already has its list when SetInt stores
        // nValue. With bOptions false the property holds the bare integer, which shows whether a
        // reference can be recognised by its name alone.
        LumProperty* pProperty = CreateProperty(name, LUM_PROPERTY_INTEGER, true);
        if (bOptions)
            pProperty->SetOptions({"None", "Chosen"}, {0, nValue});
        pProperty->SetInt(nValue);
        return pProperty;
    }
};

// A node kind with a material record, a displacement record and a mesh value.
class CAssetTestNode : public CModelTestNode
{
public:
    // These positions index both Records() and m_aAssetValues, so a new record goes before
    // REC_COUNT, which sizes the two arrays alike.
    enum
    {
        REC_MATERIAL = 0,
        REC_DISPLACEMENT,
        REC_COUNT
    };
    // The base node reads values through the array handed over here. It is a member of this same
    // node, so it lives exactly as long as its user.
    CAssetTestNode() { SetValueArray(m_aAssetValues); }
    static PropertyRecordTable& Records()
    {
        // The lambda fills the table once, on the first call, and every later call returns the
        // same table by reference, so a change made through it would show in all nodes of this
        // kind.
        static PropertyRecordTable s_vRecords = [] {
            PropertyRecordTable v(REC_COUNT);
            v[REC_MATERIAL].m_sPath = "Material:Own";
            v[REC_MATERIAL].m_nType = 3;
            v[REC_MATERIAL].m_bResetsFirstRow = true;
            // Both records have the same m_nType; the path and the flags tell a displacement from
            // a material.
            v[REC_DISPLACEMENT].m_sPath = "Displacement:Own";
            v[REC_DISPLACEMENT].m_nType = 3;
            v[REC_DISPLACEMENT].m_bDisplacementSource = true;
            return v;
        }();
        return s_vRecords;
    }
    class CGeometry : public TTestGeometry<CModelTestNode>
    {
    public:
        int32_t GetMeshAssetValue(const CNode& node) const override
        {
            // The cast holds because GetKind attaches this geometry only to the kind of
            // CAssetTestNode.
            return static_cast<const CAssetTestNode&>(node).m_nMesh;
        }
    };
    const SNodeKind& GetKind() const override
    {
        // The kind receives the address of the geometry, so the geometry is static too and is
        // constructed first.
        static const CGeometry s_geometry;
        static const SNodeKind s_kind = WithGeometry(KindWithChildren<CAssetTestNode>(TestKindOf<CAssetTestNode>()), &s_geometry);
        return s_kind;
    }

    SNodeValue m_aAssetValues[REC_COUNT];
    int32_t m_nMesh = -1;
};

// Each case puts the value 17 into a fresh bag under one property name and expects it in one
// reference set at most. The name decides the set: "Materials:Branch:1:Weight" has the same
// options as the material row above it, yet counts as no reference.
TEST(TreeModelAssetReferenceTest, PropertyNamesAgainstTheReferenceTable)
{
    struct SCase
    {
        const char* m_pszName;
        bool m_bOptions;
        int m_nSet;  // 0 materials, 1 meshes, 2 displacements, 3 masks, -1 none
    };
    const SCase kCases[] = {
        {"Materials:Branch:1:Material", true, 0},
        {"Leaves:Type:0:Geometry", true, 1},
        {"Leaves:Type:0:Material", true, 0},
        // The second text is searched from the colon that ends the first.
        {"Mesh:Mesh", true, 1},
        {"Masks:2:Mask", true, 3},
        {"Displacement:Source", true, 2},
        {"Meshes:Meshes:1:Geometry", true, 1},
        {"Geometry:Mesh:0:Material", true, 0},
        {"Shape:Length", true, -1},
        {"Materials:Branch:1:Weight", true, -1},
        // A row without an option list of its own still names its material.
        {"Materials:Branch:1:Material", false, 0},
    };
    for (const SCase& c : kCases)
    {
        CPropertyBag bag;
        bag.AddChoice(c.m_pszName, 17, c.m_bOptions);
        SAssetReferences refs;
        CollectAssetReferences(bag, refs);
        // The order must match the numbering of m_nSet, because the loop compares the array
        // position with it.
        const std::set<int32_t>* apSets[] = {&refs.m_setMaterials, &refs.m_setMeshes, &refs.m_setDisplacements,
                                             &refs.m_setMasks};
        // All four sets are checked, so an id that lands in a second set fails as well. For m_nSet
        // -1 no position matches and 17 must be absent everywhere.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(apSets[i]->count(17), i == c.m_nSet ? 1u : 0u) << c.m_pszName << " set " << i;
    }
}

// Gives each test a new model with the test node kinds and one generator below the Tree generator,
// plus short helpers to add assets and to make the generator refer to them.
class TreeModelAssetsTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_pModel = std::make_unique<CTreeModel>();
        // The kinds are installed before the generator is added, so the model already has them
        // when the generator and its nodes come in.
        InstallModelTestKinds(*m_pModel);
        m_pGenerator = AddTestGenerator(*m_pModel, m_pModel->FindTreeGenerator(), 1, 1.0f);
    }

    CAssets& Assets() { return m_pModel->GetAssets(); }
    int32_t Material(const std::string& name, int32_t nId)
    {
        // AddMaterial returns a position in the list, not an id; the id is read back from the
        // stored material, so the tests use the one the library really holds.
        return Assets().GetMaterials()[Assets().AddMaterial(name, nId)].m_nID;
    }
    int32_t Mesh(const std::string& name, int32_t nId) { return Assets().GetMeshes()[Assets().AddMesh(name, nId)].m_nID; }
    bool HasMaterial(int32_t nId) { return Assets().GetMaterial(nId) != nullptr; }
    bool HasMesh(int32_t nId) { return Assets().GetMesh(nId) != nullptr; }
    // A property of the generator choosing the id.
    void Use(const std::string& name, int32_t nId)
    {
        // The property is of the kind the reference walk looks for, and name selects the asset
        // type. With nId 0 both options carry 0, and the property still refers to id 0.
        LumProperty* pProperty = m_pGenerator->CreateProperty(name, LUM_PROPERTY_INTEGER, true);
        pProperty->SetOptions({"None", "Chosen"}, {0, nId});
        pProperty->SetInt(nId);
    }

    std::unique_ptr<CTreeModel> m_pModel;
    CGenerator* m_pGenerator = nullptr;
};

// Builds one asset for each way of being referred to or left alone, then checks the users, the
// list of removed assets, the library itself and the undo step. Five assets go: Moss, Unused mix,
// Leaf B, Forced and Loose.
TEST_F(TreeModelAssetsTest, RemovesWhatNothingRefersTo)
{
    const int32_t nUsed = Material("Bark", 11);
    const int32_t nUnused = Material("Moss", 12);
    const int32_t nSet = Material("Mix", 13);
    const int32_t nMember = Material("Leaf A", 14);
    const int32_t nUnusedSet = Material("Unused mix", 15);
    const int32_t nUnusedMember = Material("Leaf B", 16);
    const int32_t nNodeOnly = Material("Node bark", 17);
    const int32_t nOnForce = Material("Forced", 18);
    // A set is a material flagged as a group that names its members by id. Leaf A and Leaf B are
    // named by nothing but their sets, so each shares the fate of its set.
    Assets().GetMaterial(nSet)->m_bIsGroup = true;
    Assets().GetMaterial(nSet)->m_vMembers = {{nMember, 1.0f}};
    Assets().GetMaterial(nUnusedSet)->m_bIsGroup = true;
    Assets().GetMaterial(nUnusedSet)->m_vMembers = {{nUnusedMember, 1.0f}};
    const int32_t nCutout = Mesh("Cutout", 21);
    const int32_t nLooseMesh = Mesh("Loose", 22);
    const int32_t nMeshOnNode = Mesh("Node mesh", 23);
    const int32_t nMeshOnForce = Mesh("Force mesh", 24);
    // No property names the cutout mesh. It stays only through a chain: the generator uses Bark,
    // and Bark uses the mesh.
    Assets().GetMaterial(nUsed)->m_nCutoutMeshID = nCutout;

    Use("Materials:Branch:0:Material", nUsed);
    Use("Leaves:Type:0:Material", nSet);

    // A node below the Tree node refers by its own values.
    auto* pNode = new CAssetTestNode();
    // This node covers two routes that need no property: the material id 17 sits in its value
    // array, where the record table describes it, and the mesh id 23 comes from the geometry's
    // GetMeshAssetValue.
    pNode->m_aAssetValues[CAssetTestNode::REC_MATERIAL].SetRawInt(nNodeOnly);
    pNode->m_nMesh = nMeshOnNode;
    m_pModel->GetRootNode()->AddChild(pNode, true);

    // Only Mesh forces are walked.
    auto* pDirection = new CForceObject(m_pModel.get());
    m_pModel->AddForce(pDirection, "Force");
    // The property name and options would do for a reference on a generator. The force keeps its
    // initial type, so material 18 is still removed.
    LumProperty* pForceMaterial = pDirection->CreateProperty("Mesh:Material:Material", LUM_PROPERTY_INTEGER, true);
    pForceMaterial->SetOptions({"None", "x"}, {0, nOnForce});
    pForceMaterial->SetInt(nOnForce);
    auto* pMeshForce = new CForceObject(m_pModel.get());
    m_pModel->AddForce(pMeshForce, "Force");
    // The type makes the difference to the first force: with FORCE_MESH its properties count and
    // mesh 24 stays.
    pMeshForce->SetForceType(CForceObject::FORCE_MESH);
    LumProperty* pForceMesh = pMeshForce->CreateProperty("Mesh:Mesh", LUM_PROPERTY_INTEGER, true);
    pForceMesh->SetOptions({"None", "x"}, {0, nMeshOnForce});
    pForceMesh->SetInt(nMeshOnForce);

    // Who uses a material: its generator, also through a set.
    const std::vector<std::string> vGenerator{m_pGenerator->GetName()};
    // The answer is a list of generator names. Leaf A reports the generator although only its set
    // is chosen there, while Leaf B, whose set is unused, reports nobody.
    EXPECT_EQ(m_pModel->GetMaterialUsers(nUsed), vGenerator);
    EXPECT_EQ(m_pModel->GetMaterialUsers(nMember), vGenerator);
    EXPECT_EQ(m_pModel->GetMaterialUsers(nSet), vGenerator);
    EXPECT_TRUE(m_pModel->GetMaterialUsers(nUnused).empty());
    EXPECT_TRUE(m_pModel->GetMaterialUsers(nUnusedMember).empty());

    // Adding assets and forces may have left a request behind. Clearing it means the request
    // checked after the removal comes from the removal.
    m_pModel->ClearComputeRequest();
    const std::vector<std::string> vRemoved = m_pModel->RemoveUnusedAssets();
    // Lines are compared whole, with their prefix, so a group listed as "Material: " instead of
    // "Material set: " would not be found.
    const auto Removed = [&vRemoved](const std::string& line) {
        return std::find(vRemoved.begin(), vRemoved.end(), line) != vRemoved.end();
    };
    EXPECT_TRUE(Removed("Material: Moss"));
    EXPECT_TRUE(Removed("Material set: Unused mix"));
    EXPECT_TRUE(Removed("Material: Leaf B"));
    EXPECT_TRUE(Removed("Mesh: Loose"));
    EXPECT_FALSE(Removed("Material: Bark"));
    EXPECT_FALSE(Removed("Mesh: Cutout"));

    // The returned lines are only a report; these checks ask the library what is really left.
    EXPECT_TRUE(HasMaterial(nUsed));
    EXPECT_TRUE(HasMaterial(nSet));
    EXPECT_TRUE(HasMaterial(nMember)) << "member of a set in use";
    EXPECT_TRUE(HasMaterial(nNodeOnly)) << "a node's own value";
    EXPECT_FALSE(HasMaterial(nUnused));
    EXPECT_FALSE(HasMaterial(nUnusedSet));
    EXPECT_FALSE(HasMaterial(nUnusedMember)) << "member of a set nobody uses";
    EXPECT_FALSE(HasMaterial(nOnForce)) << "named only by a force that is not a Mesh force";
    EXPECT_TRUE(HasMesh(nCutout)) << "the mesh of a material in use";
    EXPECT_TRUE(HasMesh(nMeshOnNode));
    EXPECT_TRUE(HasMesh(nMeshOnForce));
    EXPECT_FALSE(HasMesh(nLooseMesh));
    EXPECT_TRUE(m_pModel->IsComputeRequested());

    // The whole removal is a single undo step on the asset library, however many assets went.
    ASSERT_EQ(App().m_vUndoSteps.size(), 1u);
    EXPECT_EQ(App().m_vUndoSteps[0].m_sText, "remove unused assets");
    EXPECT_EQ(App().m_vUndoSteps[0].m_pObject, &Assets());

    // Nothing left to remove: no further undo step.
    EXPECT_TRUE(m_pModel->RemoveUnusedAssets().empty());
    EXPECT_EQ(App().m_vUndoSteps.size(), 1u);
}

// Zero is also the value of the "None" option, so the removal must not take a reference to 0 as no
// reference at all.
TEST_F(TreeModelAssetsTest, AnAssetWithIdZeroInUseStays)
{
    const int32_t nZero = Material("Zero", 0);
    const int32_t nOther = Material("Other", 31);
    // Checks that the library kept the requested id; with another id the property set below would
    // refer to nothing.
    ASSERT_EQ(nZero, 0);
    Use("Materials:Branch:0:Material", 0);
    m_pModel->RemoveUnusedAssets();
    EXPECT_TRUE(HasMaterial(nZero));
    EXPECT_FALSE(HasMaterial(nOther));
}

// The two default cards are flat squares on either side of y = 0: card 0 spans y from -1 to 0 and
// card 1 from 0 to 1, and the sign of m_fWindY follows the side.
TEST_F(TreeModelAssetsTest, DefaultLeafCardsFollowTheLeafGeometryType)
{
    for (int i = 0; i < 2; ++i)
    {
        const SMeshAsset& mesh = m_pModel->GetDefaultLeafMesh(i);
        EXPECT_EQ(mesh.m_sName, "Simple leaf");
        EXPECT_EQ(mesh.m_nOrient, 6);
        EXPECT_EQ(mesh.m_fWindY, i == 0 ? -1.0f : 1.0f);
        const SMeshLod& lod = mesh.m_vLods[0];
        ASSERT_EQ(lod.m_vVertices.size(), 4u);
        // Two triangles share the diagonal from corner 0 to corner 2. The quad list checked
        // further down names the same four corners.
        EXPECT_EQ(lod.m_vIndices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
        // Entries 1 and 4 of the extents are the lowest and highest y; the vertex check below
        // relies on this.
        EXPECT_EQ(lod.m_afExtents[1], i == 0 ? -1.0f : 0.0f);
        EXPECT_EQ(lod.m_afExtents[4], i == 0 ? 0.0f : 1.0f);
        for (const SMeshVertex& v : lod.m_vVertices)
        {
            EXPECT_EQ(v.m_afPosition[2], 0.0f);
            EXPECT_TRUE(v.m_afPosition[1] >= lod.m_afExtents[1] && v.m_afPosition[1] <= lod.m_afExtents[4]);
        }
    }
    // The type decides which card has a quad list: with 0 card 0 has none and card 1 has one, with
    // 1 card 0 gains it. The meshes are fetched again after each change.
    m_pModel->SetLeafGeometryType(0);
    EXPECT_TRUE(m_pModel->GetDefaultLeafMesh(0).m_vLods[0].m_vQuadIndices.empty());
    EXPECT_EQ(m_pModel->GetDefaultLeafMesh(1).m_vLods[0].m_vQuadIndices, (std::vector<uint32_t>{0, 1, 2, 3}));
    m_pModel->SetLeafGeometryType(1);
    EXPECT_EQ(m_pModel->GetDefaultLeafMesh(0).m_vLods[0].m_vQuadIndices, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(m_pModel->GetLeafGeometryType());
}

TEST_F(TreeModelAssetsTest, MaskChangesReachTheWholeTreeAndRequestACompute)
{
    // The generator has no node until the first compute, and the refresh of a node below the root
    // is what shows that the whole tree was reached.
    m_pModel->Compute();
    ASSERT_EQ(m_pGenerator->m_vNodes.size(), 1u);
    for (const bool bToGenerators : {false, true})
    {
        // Cleared in each round, otherwise the request of the first round would satisfy the check
        // of the second.
        m_pModel->ClearComputeRequest();
        m_pModel->RefreshMaskChoices(bToGenerators);
        EXPECT_TRUE(m_pModel->IsComputeRequested());
    }
    const auto* pRoot = static_cast<const CModelTestNode*>(m_pModel->GetRootNode());
    // One refresh for each of the two calls: the root and the generator's node are reached
    // whatever bToGenerators says, and neither is refreshed twice by one call.
    EXPECT_EQ(pRoot->m_nMaskRefreshes, 2);
    EXPECT_EQ(static_cast<const CModelTestNode*>(m_pGenerator->m_vNodes[0])->m_nMaskRefreshes, 2);
}

// Id -3 must give exactly 0.5 at this position. Id -2 is compared with the library's own answer
// for the same coordinates, so the test does not fix its value.
TEST_F(TreeModelAssetsTest, DisplacementGoesToTheLibrary)
{
    EXPECT_EQ(m_pModel->EvaluateDisplacement(-3, 0.2f, 0.7f), 0.5f);
    EXPECT_EQ(m_pModel->EvaluateDisplacement(-2, 0.2f, 0.7f), Assets().EvaluateDisplacement(-2, 0.2f, 0.7f));
}

} // namespace
