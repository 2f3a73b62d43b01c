#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "dadedor/exporters/ExportManager.h"
#include "dadedor/exporters/TreeGeometryFBXExporter.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "platform/fbx/FbxReader.h"
#include "platform/fbx/FbxScene.h"
#include "tests/support/FbxRecordWalker.h"
#include "tests/support/TestFiles.h"

#include <unistd.h>

namespace
{
SExportVertex Vertex(float x, float y, float z, int32_t nBone)
{
    SExportVertex vertex;
    vertex.m_vecAnchor = {x, y, 0.0f};
    vertex.m_vecOffset = {0.0f, 0.0f, z};
    vertex.m_vecNormal = {0.0f, -2.0f, 0.0f};
    vertex.m_afTexCoords[0] = x;
    vertex.m_afTexCoords[1] = z / 2.0f;
    vertex.m_fBlend = 0.5f;
    vertex.m_fAmbientOcclusion = 0.75f;
    vertex.m_nBoneId = nBone;
    return vertex;
}

SExportFace Face(std::initializer_list<int32_t> indices)
{
    SExportFace face;
    int k = 0;
    for (int32_t i : indices)
    {
        face.m_anPoints[k] = i;
        face.m_anVertices[k] = i;
        ++k;
    }
    return face;
}

void AddObjectVertices(SExportObject& object, std::initializer_list<SExportVertex> vertices)
{
    for (const SExportVertex& v : vertices)
    {
        object.m_vecPoints.push_back(static_cast<int32_t>(object.m_vecVertices.size()));
        object.m_vecVertices.push_back(v);
    }
}

void AddBone(CTreeGeometry& geometry, int32_t nId, int32_t nParent, LumVector3 start, LumVector3 end)
{
    SExportBone& bone = geometry.m_mapBones[nId];
    bone.m_nId = nId;
    bone.m_nParentId = nParent;
    bone.m_vecStart = start;
    bone.m_vecEnd = end;
    bone.m_fRadius = 0.1f * static_cast<float>(nId);
    if (nParent != 0)
        geometry.m_mapBones[nParent].m_vecChildren.push_back(nId);
}

// The finished geometry of a small tree, as the object builder leaves it (no model): the root
// "tree" with a quad and a triangle of the textured material 1 and one leaf reference of
// material 2; its child "Branch" with a triangle of material 2 and a three-point spine; two
// bones along z, the second on the first; bones, spines and leaf references included.
std::unique_ptr<CTreeGeometry> MakeFixture(SExportSettings settings = {}, bool bDefaults = false)
{
    if (!bDefaults)
    {
        settings.m_bIncludeBones = true;
        settings.m_bIncludeBranchSpines = true;
        settings.m_bIncludeLeafReferences = true;
    }
    settings.m_bTextureSkipWriting = true;
    auto pGeometry = std::make_unique<CTreeGeometry>(nullptr, settings);
    SExportObject& root = pGeometry->m_RootObject;
    root.m_sName = "tree";
    AddObjectVertices(root, {Vertex(0, 0, 0, 1), Vertex(1, 0, 0, 1), Vertex(1, 0, 1, 2), Vertex(0, 0, 1, 2),
                             Vertex(0.5f, 0, 2, 2)});
    root.m_mapFaces[1] = {Face({0, 1, 2, 3}), Face({3, 2, 4})};

    SGeometryChunk leaf;
    leaf.m_eGeometryType = kExportLeaf;
    leaf.m_nMaterialId = 2;
    leaf.m_vecPosition = {0.0f, 1.0f, 1.5f};
    leaf.m_vecRotationAxis = {0.0f, 0.0f, 1.0f};
    leaf.m_fRotationAngle = 90.0f;
    leaf.m_fScale = 0.5f;
    pGeometry->m_vecChunks.push_back(leaf);
    root.m_mapLeafReferences[2].push_back(&pGeometry->m_vecChunks.back());
    root.m_nLeafReferenceCount = 1;

    auto* pBranch = new SExportObject;
    pBranch->m_sName = "Branch";
    pBranch->m_vecAbsPosition = {2.0f, 0.0f, 1.0f};
    pBranch->m_vecRelPosition = {2.0f, 0.0f, 1.0f};
    AddObjectVertices(*pBranch, {Vertex(2, 0, 1, 2), Vertex(3, 0, 1, 2), Vertex(2, 0, 2, 2)});
    pBranch->m_mapFaces[2] = {Face({0, 1, 2})};
    for (float z : {1.0f, 1.5f, 2.0f})
    {
        SExportSpinePoint point;
        point.m_vecPosition = {2.0f + (z - 1.0f), 0.0f, z};
        pBranch->m_vecSpinePoints.push_back(point);
    }
    root.m_vecChildren.push_back(pBranch);

    AddBone(*pGeometry, 1, 0, {0, 0, 0}, {0, 0, 1});
    AddBone(*pGeometry, 2, 1, {0, 0, 1}, {0, 0, 2});

    SMaterialAsset& bark = pGeometry->m_mapMaterials[1];
    bark.m_sName = "Bark";
    bark.m_nID = 1;
    SMaterialAsset& leafMaterial = pGeometry->m_mapMaterials[2];
    leafMaterial.m_sName = "Leaf";
    leafMaterial.m_nID = 2;
    for (SMaterialAsset* p : {&bark, &leafMaterial})
        for (SMaterialMap& map : p->m_aMaps)
        {
            map.Set(MAP_TEX_ENABLED, false);
            map.m_sTexFilename.clear();
        }
    bark.m_aMaps[MAP_COLOR].Set(MAP_TEX_ENABLED, true);
    bark.m_aMaps[MAP_COLOR].m_sTexFilename = std::string(SYLVA_TEST_DATA_DIR) + "/images/rgb24.png";
    leafMaterial.m_aMaps[MAP_COLOR].m_fColorX = 0.25f;
    leafMaterial.m_aMaps[MAP_COLOR].m_fColorY = 0.5f;
    pGeometry->BuildMaterialNames();
    return pGeometry;
}

// The records of a written file by id, with their names and OO parents.
struct SFbxView
{
    SFbxFile file;
    std::map<int64_t, const SFbxRecord*> objects;
    std::multimap<int64_t, int64_t> parents;    // source to destination
    std::multimap<int64_t, int64_t> children;   // destination to source
    std::multimap<std::string, int64_t> named;  // "Model:Branch" to id

    static std::string NameOf(const SFbxRecord& record)
    {
        const std::string text = record.Text(1);
        const size_t at = text.find(std::string("\0\1", 2));
        return at == std::string::npos ? text : text.substr(0, at);
    }
    std::vector<int64_t> Ids(const std::string& key) const
    {
        std::vector<int64_t> out;
        const auto range = named.equal_range(key);
        for (auto it = range.first; it != range.second; ++it)
            out.push_back(it->second);
        return out;
    }
    int64_t Id(const std::string& key) const
    {
        const std::vector<int64_t> ids = Ids(key);
        return ids.size() == 1 ? ids[0] : -1;
    }
    // The model (or root 0) an object hangs on; -1 when none.
    int64_t ParentModel(int64_t nId) const
    {
        const auto range = parents.equal_range(nId);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == 0 || (objects.count(it->second) != 0 && objects.at(it->second)->m_sName == "Model"))
                return it->second;
        return -1;
    }
    // The sources of kind (record name, class) connected to the object.
    std::vector<const SFbxRecord*> Sources(int64_t nId, const std::string& record) const
    {
        std::vector<const SFbxRecord*> out;
        const auto range = children.equal_range(nId);
        for (auto it = range.first; it != range.second; ++it)
            if (objects.count(it->second) != 0 && objects.at(it->second)->m_sName == record)
                out.push_back(objects.at(it->second));
        return out;
    }
};

using FBXExporterTest = SylvaFileTest;

// Walks the file (every file these tests write goes through the walker) and indexes it.
bool ViewFile(const std::string& path, SFbxView& view)
{
    std::string error;
    if (!WalkFbx(ReadFileBytes(path), view.file, error))
    {
        ADD_FAILURE() << path << ": " << error;
        return false;
    }
    if (const SFbxRecord* pObjects = view.file.m_Top.Find("Objects"))
        for (const SFbxRecord& object : pObjects->m_vecChildren)
        {
            const int64_t nId = object.m_vecProperties.at(0).m_nInt;
            view.objects[nId] = &object;
            view.named.emplace(object.m_sName + ":" + SFbxView::NameOf(object), nId);
        }
    if (const SFbxRecord* pConnections = view.file.m_Top.Find("Connections"))
        for (const SFbxRecord& c : pConnections->m_vecChildren)
            if (c.Text(0) == "OO")
            {
                view.parents.emplace(c.m_vecProperties[1].m_nInt, c.m_vecProperties[2].m_nInt);
                view.children.emplace(c.m_vecProperties[2].m_nInt, c.m_vecProperties[1].m_nInt);
            }
    return true;
}

const SFbxProperty* Array(const SFbxRecord* pRecord, const std::string& child)
{
    const SFbxRecord* p = pRecord != nullptr ? pRecord->Find(child) : nullptr;
    return p != nullptr && !p->m_vecProperties.empty() ? &p->m_vecProperties[0] : nullptr;
}

// The three values of a node's Properties70 row, or nothing.
std::vector<double> Row(const SFbxRecord* pModel, const std::string& name)
{
    std::vector<double> out;
    const SFbxRecord* p70 = pModel != nullptr ? pModel->Find("Properties70") : nullptr;
    if (p70 != nullptr)
        for (const SFbxRecord& row : p70->m_vecChildren)
            if (row.Text(0) == name)
                for (size_t i = 4; i < row.m_vecProperties.size(); ++i)
                    out.push_back(row.m_vecProperties[i].m_dReal);
    return out;
}

std::string GoldenPath()
{
    return std::string(SYLVA_TEST_DATA_DIR) + "/fbx/small_tree.fbx";
}
}  // namespace

// The small tree's file is pinned byte for byte (regenerate with SYLVA_UPDATE_GOLDEN=1 after an
// intended change of the writer), is the same on a second export, and writes its material file.
TEST_F(FBXExporterTest, SmallTreeMatchesItsGoldenBytes)
{
    auto pGeometry = MakeFixture();
    ASSERT_TRUE(TheFBXExporter().Export(pGeometry.get(), PathOf("tree.fbx")));
    const std::vector<std::string> files = {"tree.fbx", "tree.vxmat"};
    EXPECT_EQ(Listing(), files);
    const std::string bytes = ReadFileBytes(PathOf("tree.fbx"));
    SFbxView view;
    ASSERT_TRUE(ViewFile(PathOf("tree.fbx"), view));
    if (std::getenv("SYLVA_UPDATE_GOLDEN") != nullptr)
        WriteFileBytes(GoldenPath(), bytes);
    EXPECT_EQ(bytes, ReadFileBytes(GoldenPath())) << "the writer's output changed";

    auto pAgain = MakeFixture();
    ASSERT_TRUE(TheFBXExporter().Export(pAgain.get(), PathOf("again.fbx")));
    EXPECT_EQ(ReadFileBytes(PathOf("again.fbx")), bytes);
    EXPECT_EQ(RunTool({"xmllint", "--noout", PathOf("tree.vxmat")}), 0);
}

// Read back through assimp into the object model: names, parents, corners, materials, texture
// names and the weights of every point are what was written.
TEST_F(FBXExporterTest, SmallTreeReadsBackThroughAssimp)
{
    auto pGeometry = MakeFixture();
    const std::string path = PathOf("tree.fbx");
    ASSERT_TRUE(TheFBXExporter().Export(pGeometry.get(), path));
    fbx::Scene scene;
    std::string error;
    ASSERT_TRUE(fbx::ReadFile(path, scene, error)) << error;

    std::map<std::string, const fbx::Node*> nodes;
    for (const auto& p : scene.GetObjects())
        if (p->GetType() == fbx::ObjectType::Node && p->GetId() != 0)
            nodes.emplace(p->GetName(), static_cast<const fbx::Node*>(p.get()));
    struct SParent
    {
        const char* node;
        const char* parent;
    } parents[] = {
        {"tree", "RootNode"},        {"Branch", "tree"},          {"Branch_Spine", "tree"},
        {"Leaf_Mat", "tree"},        {"Leaf_Mat Instance", "Leaf_Mat"}, {"Root", "RootNode"},
        {"Bone_2_Start", "Root"},    {"Bone_2_End", "Bone_2_Start"},
    };
    for (const SParent& p : parents)
    {
        ASSERT_EQ(nodes.count(p.node), 1u) << p.node;
        EXPECT_EQ(nodes.at(p.node)->GetParent()->GetName(), p.parent) << p.node;
    }

    // The tree's mesh: a quad and a triangle of the textured bark, one corner per point read.
    const fbx::Node& tree = *nodes.at("tree");
    ASSERT_NE(tree.GetNodeAttribute(), nullptr);
    const auto& mesh = static_cast<const fbx::Mesh&>(*tree.GetNodeAttribute());
    ASSERT_EQ(mesh.GetPolygonCount(), 2);
    EXPECT_EQ(mesh.GetPolygonSize(0), 4);
    EXPECT_EQ(mesh.GetPolygonSize(1), 3);
    ASSERT_EQ(tree.GetMaterials().size(), 1u);
    EXPECT_EQ(tree.GetMaterials()[0]->GetName(), "Bark_Mat");
    const fbx::FileTexture* pTexture = tree.GetMaterials()[0]->GetTexture("DiffuseColor");
    ASSERT_NE(pTexture, nullptr);
    EXPECT_EQ(pTexture->m_sRelativeFileName, pGeometry->m_mapMaterials[1].m_aMaps[MAP_COLOR].m_sTexFilename);
    EXPECT_EQ(nodes.at("Branch")->GetMaterials().at(0)->GetName(), "Leaf_Mat");
    EXPECT_EQ(nodes.at("Leaf_Mat Instance")->GetMaterials().at(0)->GetName(), "Leaf_Mat");

    // Weights: along bone 1 (z 0 to 1) and bone 2 (z 1 to 2), smoothed onto the parent: each
    // point's weights add up to 1 (as floats).
    ASSERT_EQ(mesh.GetDeformers().size(), 1u);
    std::map<int, double> sums;
    for (const fbx::Cluster* pCluster : static_cast<const fbx::Skin&>(*mesh.GetDeformers()[0]).GetClusters())
        for (size_t i = 0; i < pCluster->GetControlPointIndices().size(); ++i)
            sums[pCluster->GetControlPointIndices()[i]] += pCluster->GetControlPointWeights()[i];
    ASSERT_EQ(sums.size(), static_cast<size_t>(mesh.GetControlPointsCount()));
    for (const auto& entry : sums)
    {
        const fbx::Vector4& p = mesh.GetControlPointArray()[static_cast<size_t>(entry.first)];
        EXPECT_NEAR(entry.second, 1.0, 1e-6) << p.x << " " << p.z;
    }
}

// Material values as readers map them: no reflection (which readers take for metal) unless the
// material's metallic value says so, the specular colour and the window's highlight exponent
// 4 + 60 x gloss.
TEST_F(FBXExporterTest, MaterialsShineAsTheWindowShowsThem)
{
    const struct
    {
        const char* name;
        float gloss;
        float specular[3];
        float metallic;
        double shininess;
        double reflection;
    } cases[] = {{"Bark_Mat", 0.0f, {0.1f, 0.2f, 0.3f}, 0.0f, 4.0, 0.0},
                 {"Leaf_Mat", 0.5f, {0.75f, 0.75f, 0.75f}, 0.8f, 34.0, 0.8}};
    auto pGeometry = MakeFixture();
    for (const auto& c : cases)
        for (auto& entry : pGeometry->m_mapMaterials)
            if (entry.second.m_sName == c.name)
            {
                SMaterialAsset& material = entry.second;
                material.m_aMaps[MAP_GLOSS].m_fColorX = c.gloss;
                material.m_aMaps[MAP_SPECULAR].m_fColorX = c.specular[0];
                material.m_aMaps[MAP_SPECULAR].m_fColorY = c.specular[1];
                material.m_aMaps[MAP_SPECULAR].m_fColorZ = c.specular[2];
                material.m_aMaps[MAP_METALLIC].m_fColorX = c.metallic;
            }
    ASSERT_TRUE(TheFBXExporter().Export(pGeometry.get(), PathOf("tree.fbx")));
    SFbxView view;
    ASSERT_TRUE(ViewFile(PathOf("tree.fbx"), view));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SFbxRecord* pMaterial = view.objects[view.Id(std::string("Material:") + c.name)];
        ASSERT_NE(pMaterial, nullptr);
        const std::vector<double> reflection = Row(pMaterial, "ReflectionFactor");
        ASSERT_EQ(reflection.size(), 1u);
        EXPECT_NEAR(reflection[0], c.reflection, 1e-6);
        for (const char* row : {"ShininessExponent", "Shininess"})
        {
            const std::vector<double> shininess = Row(pMaterial, row);
            ASSERT_EQ(shininess.size(), 1u) << row;
            EXPECT_NEAR(shininess[0], c.shininess, 1e-5) << row;
        }
        const std::vector<double> specular = Row(pMaterial, "SpecularColor");
        ASSERT_EQ(specular.size(), 3u);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(specular[k], c.specular[k], 1e-6);
        EXPECT_EQ(Row(pMaterial, "SpecularFactor"), std::vector<double>{1.0});
    }
}

// The file's structure for the options: translations, where points live, which parts exist,
// and the spine's control points and knots.
TEST_F(FBXExporterTest, OptionsShapeTheScene)
{
    struct SCase
    {
        const char* what;
        bool bBones, bGeometry;
    } cases[] = {{"bones", true, true}, {"no bones", false, true}, {"no geometry", false, false}};
    for (const SCase& c : cases)
    {
        SExportSettings settings;
        settings.m_bInclude3dGeometry = c.bGeometry;
        auto pGeometry = MakeFixture(settings);
        pGeometry->m_Settings.m_bIncludeBones = c.bBones;
        const std::string path = PathOf(std::string(c.what) + ".fbx");
        ASSERT_TRUE(TheFBXExporter().Export(pGeometry.get(), path)) << c.what;
        SFbxView view;
        ASSERT_TRUE(ViewFile(path, view));
        const SFbxRecord* pBranch = view.objects[view.Id("Model:Branch")];
        const SFbxRecord* pSpine = view.objects[view.Id("Model:Branch_Spine")];
        ASSERT_NE(pBranch, nullptr) << c.what;
        ASSERT_NE(pSpine, nullptr) << c.what;
        // Object and spine nodes carry their place unless bones are included.
        const std::vector<double> expected = c.bBones ? std::vector<double>{0, 0, 0} : std::vector<double>{2, 0, 1};
        EXPECT_EQ(Row(pBranch, "Lcl Translation"), expected) << c.what;
        EXPECT_EQ(Row(pSpine, "Lcl Translation"), expected) << c.what;
        EXPECT_EQ(view.ParentModel(view.Id("Model:Branch_Spine")), view.Id("Model:tree")) << c.what;
        EXPECT_EQ(view.Ids("Model:Root").size(), c.bBones ? 1u : 0u) << c.what;

        // The spine: 3 points give 7 control points, relative to the object without bones.
        const std::vector<const SFbxRecord*> curves = view.Sources(view.Id("Model:Branch_Spine"), "Geometry");
        ASSERT_EQ(curves.size(), 1u) << c.what;
        const SFbxProperty* pPoints = Array(curves[0], "Points");
        ASSERT_NE(pPoints, nullptr);
        ASSERT_EQ(pPoints->m_vecReals.size(), 28u);
        const double x0 = c.bBones ? 2.0 : 0.0;
        const double z0 = c.bBones ? 1.0 : 0.0;
        const double expectedPoints[] = {x0, 0, z0, 1, x0 + 0.125, 0, z0 + 0.125, 1, x0 + 0.375, 0, z0 + 0.375, 1};
        for (int i = 0; i < 12; ++i)
            EXPECT_DOUBLE_EQ(pPoints->m_vecReals[i], expectedPoints[i]) << c.what << " " << i;
        EXPECT_EQ(Array(curves[0], "KnotVector")->m_vecReals,
                  (std::vector<double>{0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4}));

        // Leaf groups are written with or without meshes; object nodes have no mesh without them.
        EXPECT_EQ(view.Sources(view.Id("Model:Branch"), "Geometry").size(), c.bGeometry ? 1u : 0u) << c.what;
        EXPECT_EQ(view.Ids("Model:Leaf_Mat Instance").size(), 1u) << c.what;
        const SFbxRecord* pInstance = view.objects[view.Id("Model:Leaf_Mat Instance")];
        const std::vector<double> translation = Row(pInstance, "Lcl Translation");
        ASSERT_EQ(translation.size(), 3u);
        EXPECT_DOUBLE_EQ(translation[1], 1.0);
        EXPECT_DOUBLE_EQ(translation[2], 1.5);
        const std::vector<double> rotation = Row(pInstance, "Lcl Rotation");
        ASSERT_EQ(rotation.size(), 3u);
        EXPECT_NEAR(rotation[2], 90.0, 1e-4);
        EXPECT_EQ(Row(pInstance, "Lcl Scaling"), (std::vector<double>{0.5, 0.5, 0.5}));

        // Mesh points: absolute with bones, relative to the object without.
        if (c.bGeometry)
        {
            const std::vector<const SFbxRecord*> meshes = view.Sources(view.Id("Model:Branch"), "Geometry");
            const SFbxProperty* pVertices = Array(meshes[0], "Vertices");
            ASSERT_NE(pVertices, nullptr);
            EXPECT_EQ(pVertices->m_vecReals[0], c.bBones ? 2.0 : 0.0) << c.what;
            EXPECT_EQ(pVertices->m_vecReals[2], c.bBones ? 1.0 : 0.0) << c.what;
        }
    }
}

// The header's axis system is that of the data written: the model's up (+Z), front (-Y) and
// right (+X) through the export frame; units are metres (100 cm) whatever the frame.
TEST_F(FBXExporterTest, AxisSystemAndUnitMatchTheWrittenData)
{
    struct SCase
    {
        const char* what;
        bool bSwap, bFlipX, bFlipY, bFlipZ;
        int anAxes[6];  // up axis, sign, front axis, sign, coord axis, sign
    } cases[] = {
        {"z up", false, false, false, false, {2, 1, 1, -1, 0, 1}},
        {"swapped: y up", true, false, false, false, {1, 1, 2, 1, 0, 1}},
        {"swapped, y flipped: y down", true, false, true, false, {1, -1, 2, 1, 0, 1}},
        {"z flipped", false, false, false, true, {2, -1, 1, -1, 0, 1}},
        {"x flipped", false, true, false, false, {2, 1, 1, -1, 0, -1}},
    };
    const char* const names[6] = {"UpAxis", "UpAxisSign", "FrontAxis", "FrontAxisSign", "CoordAxis", "CoordAxisSign"};
    for (const SCase& c : cases)
    {
        SExportSettings settings;
        settings.m_bTransformSwapYZ = c.bSwap;
        settings.m_bTransformFlipX = c.bFlipX;
        settings.m_bTransformFlipY = c.bFlipY;
        settings.m_bTransformFlipZ = c.bFlipZ;
        auto pGeometry = MakeFixture(settings);
        const std::string path = PathOf("axes.fbx");
        ASSERT_TRUE(TheFBXExporter().Export(pGeometry.get(), path)) << c.what;
        SFbxView view;
        ASSERT_TRUE(ViewFile(path, view));
        const SFbxRecord* pGlobal = view.file.m_Top.Find("GlobalSettings");
        ASSERT_NE(pGlobal, nullptr);
        const SFbxRecord* p70 = pGlobal->Find("Properties70");
        ASSERT_NE(p70, nullptr);
        std::map<std::string, double> rows;
        for (const SFbxRecord& row : p70->m_vecChildren)
            if (row.m_vecProperties.size() > 4)
            {
                const SFbxProperty& value = row.m_vecProperties[4];
                rows[row.Text(0)] = value.m_cType == 'D' || value.m_cType == 'F' ? value.m_dReal
                                                                                  : static_cast<double>(value.m_nInt);
            }
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(rows[names[i]], c.anAxes[i]) << c.what << " " << names[i];
            if (i < 2)
            {
                EXPECT_EQ(rows[std::string("Original") + names[i]], c.anAxes[i]) << c.what << " " << names[i];
            }
        }
        EXPECT_EQ(rows["UnitScaleFactor"], 100.0) << c.what;
        EXPECT_EQ(rows["OriginalUnitScaleFactor"], 100.0) << c.what;
    }
}

// Every branch filed into an object has its own curve, whatever the grouping put together: the
// first keeps the object's spine name, the others are numbered; a one-point spine makes none.
TEST_F(FBXExporterTest, OneSpineCurvePerBranchOfAnObject)
{
    auto pGeometry = MakeFixture();
    SExportObject& branch = *pGeometry->m_RootObject.m_vecChildren[0];
    const std::vector<SExportSpinePoint> first = branch.m_vecSpinePoints;
    for (float z : {1.0f, 3.0f, 5.0f, 7.0f})
    {
        SExportSpinePoint point;
        point.m_vecPosition = {4.0f, 0.0f, z};
        branch.m_vecSpinePoints.push_back(point);
    }
    branch.m_vecSpinePoints.push_back(first.front());  // a third branch of one point
    branch.m_vecSpineStarts = {0, first.size(), first.size() + 4};
    ASSERT_TRUE(TheFBXExporter().Export(pGeometry.get(), PathOf("spines.fbx")));
    SFbxView view;
    ASSERT_TRUE(ViewFile(PathOf("spines.fbx"), view));
    struct SCase
    {
        const char* name;
        size_t points;
    } cases[] = {{"Model:Branch_Spine", 7}, {"Model:Branch_Spine_1", 10}};
    for (const SCase& c : cases)
    {
        ASSERT_EQ(view.Ids(c.name).size(), 1u) << c.name;
        const std::vector<const SFbxRecord*> curves = view.Sources(view.Id(c.name), "Geometry");
        ASSERT_EQ(curves.size(), 1u) << c.name;
        EXPECT_EQ(Array(curves[0], "Points")->m_vecReals.size(), 4 * c.points) << c.name;
        EXPECT_EQ(view.ParentModel(view.Id(c.name)), view.Id("Model:tree")) << c.name;
    }
    EXPECT_EQ(view.Ids("Model:Branch_Spine_2").size(), 0u);
    const std::vector<const SFbxRecord*> second = view.Sources(view.Id("Model:Branch_Spine_1"), "Geometry");
    EXPECT_EQ(Array(second[0], "Points")->m_vecReals[2], 1.0);   // its first point: z 1
    EXPECT_EQ(Array(second[0], "Points")->m_vecReals[38], 7.0);  // its last
}

// Faces: a quad with two equal neighbouring corners is a triangle, one folded to fewer than
// three corners is dropped (with one material index per polygon written), a material id
// without a material gets "Default", an object without vertices gets an empty mesh.
TEST_F(FBXExporterTest, FacesAndMaterialsOfAMesh)
{
    auto pGeometry = MakeFixture();
    SExportObject& root = pGeometry->m_RootObject;
    root.m_mapFaces[1].push_back(Face({0, 0, 1, 2}));  // a triangle written as a quad
    root.m_mapFaces[1].push_back(Face({1, 1, 2, 2}));  // folds to two corners
    root.m_mapFaces[7].push_back(Face({0, 1, 4}));     // no material 7
    root.m_mapLeafReferences[9] = root.m_mapLeafReferences[2];  // no material 9 either
    auto* pEmpty = new SExportObject;
    pEmpty->m_sName = "empty";
    root.m_vecChildren.push_back(pEmpty);
    pEmpty->m_vecSpinePoints.resize(1);  // one point is no curve
    const std::string path = PathOf("faces.fbx");
    ASSERT_TRUE(TheFBXExporter().Export(pGeometry.get(), path));
    SFbxView view;
    ASSERT_TRUE(ViewFile(path, view));

    const std::vector<const SFbxRecord*> meshes = view.Sources(view.Id("Model:tree"), "Geometry");
    ASSERT_EQ(meshes.size(), 1u);
    const std::vector<int64_t>& corners = Array(meshes[0], "PolygonVertexIndex")->m_vecInts;
    EXPECT_EQ(corners, (std::vector<int64_t>{0, 1, 2, ~3, 3, 2, ~4, 0, 1, ~2, 0, 1, ~4}));
    const SFbxRecord* pMaterials = meshes[0]->Find("LayerElementMaterial");
    ASSERT_NE(pMaterials, nullptr);
    EXPECT_EQ(Array(pMaterials, "Materials")->m_vecInts, (std::vector<int64_t>{0, 0, 0, 1}));
    const std::vector<const SFbxRecord*> materials = view.Sources(view.Id("Model:tree"), "Material");
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(SFbxView::NameOf(*materials[0]), "Bark_Mat");
    EXPECT_EQ(SFbxView::NameOf(*materials[1]), "Default");
    EXPECT_EQ(view.Ids("Model:Default").size(), 1u);  // the leaf group of material 9
    // Corner arrays of the per-corner elements match the corners written.
    for (const char* pszElement : {"LayerElementNormal", "LayerElementColor"})
    {
        const SFbxRecord* p = meshes[0]->Find(pszElement);
        ASSERT_NE(p, nullptr);
        const SFbxRecord& indices = p->m_vecChildren.back();
        EXPECT_EQ(indices.m_vecProperties[0].m_vecInts.size(), corners.size()) << pszElement;
    }
    // The empty object: a mesh without points, no spine.
    const std::vector<const SFbxRecord*> empty = view.Sources(view.Id("Model:empty"), "Geometry");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(Array(empty[0], "Vertices")->m_vecReals.empty());
    EXPECT_EQ(view.Ids("Model:empty_Spine").size(), 0u);
}

// The skeleton and the weights of single points, which always sum to 1: with smoothing a point
// at a bone's start weighs 0.00001 on the bone and the rest on the parent, one at or past the
// end 1 on the bone; without smoothing, or without a parent bone node, the bone takes it whole;
// a point of no bone node (id 0 or unknown) follows the root bone; no cluster hangs on no node.
TEST_F(FBXExporterTest, BonesAndSkinWeights)
{
    struct SCase
    {
        const char* what;
        float z;
        int32_t nBone;
        bool bSmooth;
        std::map<std::string, double> weights;  // by linked node
    } cases[] = {
        {"at the start", 1.0f, 2, true, {{"Bone_2_Start", 0.00001}, {"Root", 0.99999}}},
        {"halfway", 1.5f, 2, true, {{"Bone_2_Start", 0.5}, {"Root", 0.5}}},
        {"past the end", 3.0f, 2, true, {{"Bone_2_Start", 1.0}}},
        {"halfway, not smooth", 1.5f, 2, false, {{"Bone_2_Start", 1.0}}},
        {"no bone", 1.5f, 0, true, {{"Root", 1.0}}},
        {"unknown bone", 1.5f, 7, true, {{"Root", 1.0}}},
        {"parent unknown", 0.5f, 5, true, {{"Bone_5_Start", 1.0}}},
    };
    for (const SCase& c : cases)
    {
        SExportSettings settings;
        settings.m_bBonesSmooth = c.bSmooth;
        auto pGeometry = MakeFixture(settings);
        SExportObject& root = pGeometry->m_RootObject;
        delete root.m_vecChildren[0];
        root.m_vecChildren.clear();
        root.m_vecVertices.assign(1, Vertex(0, 0, c.z, c.nBone));
        root.m_vecPoints.assign(1, 0);
        root.m_mapFaces.clear();
        // Bone 5 hangs on bone 2 but names a parent (6) that is no bone.
        AddBone(*pGeometry, 5, 2, {0, 0, 0}, {0, 0, 1});
        pGeometry->m_mapBones[5].m_nParentId = 6;
        const std::string path = PathOf("bones.fbx");
        ASSERT_TRUE(TheFBXExporter().Export(pGeometry.get(), path)) << c.what;
        SFbxView view;
        ASSERT_TRUE(ViewFile(path, view));

        std::map<std::string, double> weights;
        for (const auto& entry : view.objects)
        {
            const SFbxRecord& record = *entry.second;
            if (record.m_sName != "Deformer" || record.Text(2) != "Cluster")
                continue;
            std::string linked;
            const auto range = view.children.equal_range(entry.first);
            for (auto it = range.first; it != range.second; ++it)
                if (view.objects.count(it->second) != 0 && view.objects.at(it->second)->m_sName == "Model")
                    linked = SFbxView::NameOf(*view.objects.at(it->second));
            ASSERT_FALSE(linked.empty()) << c.what << ": a cluster linked to no node";
            const std::vector<double>& w = Array(&record, "Weights")->m_vecReals;
            ASSERT_EQ(w.size(), 1u) << c.what;
            weights[linked] = w[0];
        }
        ASSERT_EQ(weights.size(), c.weights.size()) << c.what;
        for (const auto& entry : c.weights)
            EXPECT_NEAR(weights[entry.first], entry.second, 1e-6) << c.what << " " << entry.first;
    }
}

// Joints: a child bone of the same tree node that starts where its parent ends shares the
// parent's end node; one of another node, or starting elsewhere, gets its own start node under
// the parent's start node. Every bone without a parent is a root of its own: the first "Root",
// the others "Root_" and their id.
TEST_F(FBXExporterTest, BoneJointsAndRoots)
{
    CNode* const pOther = reinterpret_cast<CNode*>(0x10);  // a tree node identity, never used
    struct SCase
    {
        const char* what;
        CNode* pNode;
        LumVector3 start;
        const char* parentOfEnd;
    } cases[] = {
        {"same node, at the end", nullptr, {0, 0, 2}, "Bone_2_End"},
        {"other node", pOther, {0, 0, 2}, "Bone_3_Start"},
        {"elsewhere", nullptr, {0, 1, 2}, "Bone_3_Start"},
    };
    for (const SCase& c : cases)
    {
        auto pGeometry = MakeFixture();
        AddBone(*pGeometry, 3, 2, c.start, c.start + LumVector3{0, 0, 1});
        pGeometry->m_mapBones[3].m_pNode = c.pNode;
        AddBone(*pGeometry, 4, 0, {5, 0, 0}, {5, 0, 1});
        const std::string path = PathOf("joints.fbx");
        ASSERT_TRUE(TheFBXExporter().Export(pGeometry.get(), path)) << c.what;
        SFbxView view;
        ASSERT_TRUE(ViewFile(path, view));
        EXPECT_EQ(view.Ids("Model:Root").size(), 1u) << c.what;
        EXPECT_EQ(view.Ids("Model:Root_4").size(), 1u) << c.what;
        const int64_t nEnd = view.Id("Model:Bone_3_End");
        ASSERT_NE(nEnd, -1) << c.what;
        EXPECT_EQ(SFbxView::NameOf(*view.objects.at(view.ParentModel(nEnd))), c.parentOfEnd) << c.what;
        if (std::string(c.parentOfEnd) == "Bone_3_Start")
        {
            EXPECT_EQ(view.ParentModel(view.Id("Model:Bone_3_Start")), view.Id("Model:Bone_2_Start")) << c.what;
        }
        else
        {
            EXPECT_EQ(view.Ids("Model:Bone_3_Start").size(), 0u) << c.what;
        }
        // Skeleton sizes are the radii times 100.
        const std::vector<const SFbxRecord*> attributes = view.Sources(nEnd, "NodeAttribute");
        ASSERT_EQ(attributes.size(), 1u);
        EXPECT_NEAR(Row(attributes[0], "Size").at(0), 30.0, 1e-4) << c.what;
    }
}

// A skeleton with several roots (a model with several trees) is read back by assimp: every
// bone keeps a name of its own.
TEST_F(FBXExporterTest, SeveralRootBonesReadBackThroughAssimp)
{
    auto pGeometry = MakeFixture();
    AddBone(*pGeometry, 4, 0, {5, 0, 0}, {5, 0, 1});
    AddBone(*pGeometry, 5, 4, {5, 0, 1}, {5, 0, 2});
    AddBone(*pGeometry, 6, 0, {-5, 0, 0}, {-5, 0, 1});
    // A second tree's skin on the other roots.
    auto* pSecond = new SExportObject;
    pSecond->m_sName = "Second";
    AddObjectVertices(*pSecond, {Vertex(5, 0, 0, 4), Vertex(6, 0, 0, 4), Vertex(5, 0, 1, 5), Vertex(-5, 0, 0, 6),
                                 Vertex(-4, 0, 0, 6), Vertex(-5, 0, 1, 6)});
    pSecond->m_mapFaces[2] = {Face({0, 1, 2}), Face({3, 4, 5})};
    pGeometry->m_RootObject.m_vecChildren.push_back(pSecond);
    const std::string path = PathOf("roots.fbx");
    ASSERT_TRUE(TheFBXExporter().Export(pGeometry.get(), path));
    EXPECT_EQ(RunTool({"assimp", "info", path}), 0);
}

// The older file version is asked for by CacheFBXCompatible.
TEST_F(FBXExporterTest, CompatibleFilesAreVersion73)
{
    for (bool bCompatible : {false, true})
    {
        SExportSettings settings;
        settings.m_bCacheFBXCompatible = bCompatible;
        auto pGeometry = MakeFixture(settings);
        const std::string path = PathOf(bCompatible ? "old.fbx" : "new.fbx");
        ASSERT_TRUE(TheFBXExporter().Export(pGeometry.get(), path));
        SFbxView view;
        ASSERT_TRUE(ViewFile(path, view));
        EXPECT_EQ(view.file.m_uiVersion, bCompatible ? 7300u : 7400u);
    }
}

// A cancel or an unwritable target answers false and leaves no FBX: an earlier file keeps its
// bytes, no temporary file stays, and an unwritable target gets no material file either.
TEST_F(FBXExporterTest, CancelAndFailureLeaveNoFbx)
{
    WriteFileBytes(PathOf("tree.fbx"), "earlier export\n");
    auto pGeometry = MakeFixture();
    CExportManager::GetInstance()->Cancel();
    EXPECT_FALSE(TheFBXExporter().Export(pGeometry.get(), PathOf("tree.fbx")));
    CExportManager::GetInstance()->ResetProgress();
    EXPECT_EQ(ReadFileBytes(PathOf("tree.fbx")), "earlier export\n");
    const std::vector<std::string> files = {"tree.fbx", "tree.vxmat"};
    EXPECT_EQ(Listing(), files);

    std::filesystem::create_directories(PathOf("locked"));
    std::filesystem::permissions(PathOf("locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    auto pOther = MakeFixture();
    EXPECT_FALSE(TheFBXExporter().Export(pOther.get(), PathOf("no/such/folder/tree.fbx")));
    if (::geteuid() != 0)  // root writes anywhere
    {
        EXPECT_FALSE(TheFBXExporter().Export(pOther.get(), PathOf("locked/tree.fbx")));
        EXPECT_TRUE(std::filesystem::is_empty(PathOf("locked")));
    }
    std::filesystem::permissions(PathOf("locked"), std::filesystem::perms::owner_all);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"locked", "tree.fbx", "tree.vxmat"}));
}
