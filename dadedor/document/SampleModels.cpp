/*
 * Grows small procedural trees in a document's model from SSampleShape tables, mostly so that each
 * feature has a tree that shows it. BuildSample is the main path: StartTree clears the graph and
 * makes the trunk, a loop hangs one branch generator under the last, and flags in the shape add
 * foliage, wind, forces, caps, fins, fronds and knots. Assets come before the generators that name
 * them by ID. The helpers report failure by null, a negative or zero ID, or false, and the
 * builders stop there. Seeds are fixed after the last generator is in place, and Compute comes at
 * the very end.
 */
#include "dadedor/document/SampleModels.h"

#include <algorithm>
#include <cmath>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshLoading.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/wind/Fan.h"
#include "dadedor/scene_objects/CollisionObject.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumRandomTable.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/LumSaturate.h"

namespace SampleModels {

// Rows are filled by position, so inserting or reordering a field of SSampleShape shifts these
// values without a name to warn of it. The braces inside a row are the branch counts: "large_tree"
// has 14, 10 and 6, so BuildSample makes three branch levels below its trunk. The vector is built
// on the first call and shared by later ones.
const std::vector<SSampleShape>& GetSampleShapes()
{
    static const std::vector<SSampleShape> s_vShapes = {
        {"two_level_tree", 1.0f, {6.0f, 4.0f}, 1.0f, 20.0f, 1, 0.0f, 0, 256},     // UE4 "Best"
        {"large_tree", 1.0f, {14.0f, 10.0f, 6.0f}, 1.5f, 30.0f, 2, 0.0f, 2, 1},  // Visual Effects
    };
    return s_vShapes;
}

// The first row stops early and leaves its remaining fields at their defaults, while the second
// has to spell out the fields in between to reach its last one.
const std::vector<SSampleShape>& GetLeafSampleShapes()
{
    static const std::vector<SSampleShape> s_vShapes = {
        {"leaf_tree", 1.0f, {6.0f, 4.0f}, 1.0f, 20.0f, 3, 8.0f},
        {"leaf_tree_collision", 1.0f, {6.0f, 4.0f}, 1.0f, 20.0f, 3, 8.0f, 0, 1, 3},
    };
    return s_vShapes;
}

const std::vector<SSampleShape>& GetForceSampleShapes()
{
    static const std::vector<SSampleShape> s_vShapes = {
        {"force_tree", 1.0f, {6.0f, 4.0f}, 1.0f, 20.0f, 1, 0.0f, 0, 1, 0, true},
    };
    return s_vShapes;
}

const std::vector<SSampleShape>& GetDetailSampleShapes()
{
    static const std::vector<SSampleShape> s_vShapes = {
        {"detail_tree", 1.0f, {6.0f, 4.0f}, 1.0f, 20.0f, 4, 0.0f, 0, 1, 0, false, true},
    };
    return s_vShapes;
}

const std::vector<SSampleShape>& GetFrondSampleShapes()
{
    static const std::vector<SSampleShape> s_vShapes = {
        {"frond_tree", 1.0f, {6.0f, 4.0f}, 1.0f, 20.0f, 5, 0.0f, 0, 1, 0, false, false, true},
    };
    return s_vShapes;
}

// The table is made by a lambda so that the one flag that matters can be set by name after the
// common values. That avoids writing out every field that stands before it, as the positional
// tables above do.
const std::vector<SSampleShape>& GetCardSampleShapes()
{
    static const std::vector<SSampleShape> s_vShapes = [] {
        SSampleShape shape{"card_tree", 1.0f, {6.0f, 4.0f}, 1.0f, 20.0f, 6};
        shape.m_bCards = true;
        return std::vector<SSampleShape>{shape};
    }();
    return s_vShapes;
}

// The file name carries a "#Cube" part that selects an object inside the file.
// AddSampleFileMeshForce splits it off again, so the string can't be handed on as a plain path.
const std::vector<SSampleShape>& GetFbxSampleShapes()
{
    static const std::vector<SSampleShape> s_vShapes = [] {
        SSampleShape shape{"fbx_mesh_force", 1.0f, {6.0f, 4.0f}, 1.0f, 20.0f, 1};
        shape.m_sMeshForceFile = "fbx_fixture.fbx#Cube";
        return std::vector<SSampleShape>{shape};
    }();
    return s_vShapes;
}

// Makes a mesh force whose shape comes from a file and not from generated vertices. The mesh asset
// is added first, then its file name and orientation are set, then it is loaded, and its ID goes
// into the force's mesh choice last. Answers null when the force, the mesh or the material can't
// be made.
CForceObject* AddSampleFileMeshForce(CTreeModel& model, const std::string& levelFile)
{
    CForceObject* pForce = ObjectManager::CreateForce(&model, CForceObject::FORCE_MESH);
    if (pForce == nullptr)
        return nullptr;
    CAssets& assets = model.GetAssets();
    const std::string name = "FBX mesh";
    const uint32_t uiPosition = assets.AddMesh(name, -1);
    // AddMesh answers a position in the mesh list, not an ID, and a position past the end means
    // that nothing was added. The ID that properties store is read from the entry itself, as
    // further down.
    if (uiPosition >= assets.GetMeshes().size())
        return nullptr;
    SMeshAsset& mesh = assets.GetMeshes()[uiPosition];
    mesh.m_bEmbedded = false;
    mesh.m_nOrient = 6;
    mesh.m_nFlip = 0;
    // The application makes a relative file absolute; the "#" part stays as it is.
    std::string path, selection;
    SplitMeshFilename(levelFile, path, selection);
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        path = pApp->MakeAbsolutePath(path);
    // The "#" is put back only when there was a selection, so a plain file name doesn't end in a
    // stray "#". For "fbx_fixture.fbx#Cube" the result is the absolute path of the file followed
    // by "#Cube".
    mesh.m_vLods[0].m_sFilename = selection.empty() ? path : path + "#" + selection;
    LoadMeshAsset(mesh, 0);
    // The mesh choices are rebuilt between adding the mesh and choosing it, so the new ID is
    // already among them when the next line sets it. The material below follows the same order.
    model.RefreshMeshChoices(true, false);
    pForce->FindProperty("Mesh:Mesh")->SetInt(mesh.m_nID);
    // Included in the model (exported) with a material of its own.
    const uint32_t uiMaterial = assets.AddMaterial(name, -1);
    if (uiMaterial >= assets.GetMaterials().size())
        return nullptr;
    model.RefreshMaterialChoices(true, false);
    pForce->DropMaterial(assets.GetMaterials()[uiMaterial].m_nID);
    // Beside the trunk, so that the mesh shows.
    pForce->SetTranslation(LumVector3{6.0f, 0.0f, 0.0f});
    pForce->SetName(name);
    return pForce;
}

const std::vector<SSampleShape>& GetLegacySampleShapes()
{
    static const std::vector<SSampleShape> s_vShapes = [] {
        SSampleShape shape{"legacy_tree", 1.0f, {6.0f, 4.0f}, 1.0f, 20.0f, 8};
        shape.m_bLegacyLeaves = true;
        return std::vector<SSampleShape>{shape};
    }();
    return s_vShapes;
}

// The leaves themselves come from AddSampleBatchedLeaves, which BuildSample calls on the last
// branch level when this flag is set.
const std::vector<SSampleShape>& GetBatchedSampleShapes()
{
    static const std::vector<SSampleShape> s_vShapes = [] {
        SSampleShape shape{"batched_tree", 1.0f, {6.0f, 4.0f}, 1.0f, 20.0f, 7};
        shape.m_bBatchedLeaves = true;
        return std::vector<SSampleShape>{shape};
    }();
    return s_vShapes;
}

// Makes a flat square grid centred on the origin, facing +Z, and answers its mesh ID or -1. With 4
// cells a side each level has 25 vertices, 32 triangles and 16 quads. A side of 60 spans -30 to 30
// in steps of 15. Every level of detail gets the same grid.
int32_t AddSampleGroundMesh(CTreeModel& model, float fSide)
{
    CAssets& assets = model.GetAssets();
    const uint32_t uiPosition = assets.AddMesh("Ground", -1);
    if (uiPosition >= assets.GetMeshes().size())
        return -1;
    SMeshAsset& mesh = assets.GetMeshes()[uiPosition];
    mesh.m_bEmbedded = true;
    const int n = 4;
    for (SMeshLod& lod : mesh.m_vLods)
    {
        lod.m_vVertices.clear();
        lod.m_vIndices.clear();
        lod.m_vQuadIndices.clear();
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
            {
                // Just the non-zero components are written, so the height and the rest of the
                // normal, binormal and tangent rely on a new SMeshVertex starting out at zero.
                SMeshVertex v;
                // The index is cast to float before the division, since an integer i / n would be
                // 0 for every column but the last. With a side of 60, i = 1 gives 60 * (0.25 -
                // 0.5) = -15.
                v.m_afPosition[0] = fSide * (static_cast<float>(i) / n - 0.5f);
                v.m_afPosition[1] = fSide * (static_cast<float>(j) / n - 0.5f);
                v.m_afNormal[2] = 1.0f;
                v.m_afBinormal[1] = 1.0f;
                v.m_afTangent[0] = 1.0f;
                v.m_afTexcoord[0] = static_cast<float>(i) / n;
                v.m_afTexcoord[1] = static_cast<float>(j) / n;
                lod.m_vVertices.push_back(v);
            }
        for (uint32_t j = 0; j < static_cast<uint32_t>(n); ++j)
            for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i)
            {
                // A row holds n + 1 = 5 vertices, so one row up is 5 further on. Cell i = 2, j = 1
                // has a = 7, b = 8, c = 13 and d = 12. The corners run counter-clockwise seen from
                // +Z, which agrees with the normals, and both index lists keep that order.
                const uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
                lod.m_vIndices.insert(lod.m_vIndices.end(), {a, b, c, a, c, d});
                lod.m_vQuadIndices.insert(lod.m_vQuadIndices.end(), {a, b, c, d});
            }
        // The box is reset before it grows around the vertices, so that no older extents widen it.
        // The original box is then a copy of it at scale 1, because the grid is made at its final
        // size.
        SMeshLod::ResetBox(lod.m_afExtents);
        for (const SMeshVertex& v : lod.m_vVertices)
            SMeshLod::GrowBox(lod.m_afExtents, v.m_afPosition);
        std::copy(lod.m_afExtents, lod.m_afExtents + 6, lod.m_afOrigExtents);
        lod.m_fOrigScale = 1.0f;
        lod.m_sFilename.clear();
    }
    return mesh.m_nID;
}

// Adds a directional force, a ground mesh that branches avoid and a collision capsule, then gives
// the branch levels their force weights. It works on the generators that exist at the time of the
// call, so the branches must already be there. Generators added later get no weights from it.
bool AddSampleForces(CTreeModel& model)
{
    CForceObject* pDirection = ObjectManager::CreateForce(&model, CForceObject::FORCE_DIRECTION);
    CForceObject* pGround = ObjectManager::CreateForce(&model, CForceObject::FORCE_MESH);
    CCollisionObject* pCapsule = ObjectManager::CreateCollisionObject(&model);
    if (pDirection == nullptr || pGround == nullptr || pCapsule == nullptr)
        return false;
    // The axis is the force's local -Z: turned 120 degrees about Y it points sideways and down.
    SLumAxisAngle turn;
    turn.SetAxis(LumVector3{0.0f, 1.0f, 0.0f});
    turn.m_fAngle = 120.0f;
    pDirection->SetRotation(turn);
    pDirection->FindProperty("Force:Strength")->SetFloat(1.5);

    const int32_t nMesh = AddSampleGroundMesh(model, 60.0f);
    CAssets& assets = model.GetAssets();
    const uint32_t uiMaterial = assets.AddMaterial("Ground", -1);
    // Two separate failures meet here: AddSampleGroundMesh answers -1 when it can't add its mesh,
    // and a material position past the end of the list means that no material was added.
    if (nMesh < 0 || uiMaterial >= assets.GetMaterials().size())
        return false;
    const int32_t nMaterial = assets.GetMaterials()[uiMaterial].m_nID;
    model.RefreshMeshChoices(true, false);
    model.RefreshMaterialChoices(true, false);
    pGround->FindProperty("Mesh:Mesh")->SetInt(nMesh);
    pGround->SetAttractAndObstruct();
    // The action is chosen after SetAttractAndObstruct, so that call can't overwrite MESH_AVOID.
    pGround->FindProperty("Mesh:Force action")->SetInt(CForceObject::MESH_AVOID);
    pGround->DropMaterial(nMaterial);
    // The ground is an obstacle the branches avoid, not part of the tree: dropping the material
    // included it in the model, so exports wrote it; they leave it out now.
    if (LumProperty* pInclude = pGround->FindProperty("Mesh:Include in model"))
        pInclude->SetBool(false);
    pGround->SetTranslation(LumVector3{0.0f, 0.0f, 3.0f});

    pCapsule->SetName("Trunk capsule");
    pCapsule->SetFromPoints(LumVector3{0.0f, 0.0f, 0.0f}, 1.5f, true, LumVector3{0.0f, 0.0f, 16.0f});

    // Every generator below the trunk takes both forces at full weight.
    model.RebindForces();
    for (CGenerator* pGenerator : model.GetGenerators())
    {
        // AddGenerator gives a child its parent's level plus one. With the Tree generator at 0 the
        // trunk is 1 and the first branches are 2, so this test leaves both the Tree and the trunk
        // without force weights.
        if (pGenerator->GetLevel() < 2)
            continue;
        // The index is the force's place in the model's list and also the number of its weight
        // property on the generator. That pairing is why RebindForces runs after the forces are
        // created and before this loop. A generator without a weight for a force is skipped, which
        // isn't an error.
        for (size_t i = 0; i < model.GetForces().size(); ++i)
        {
            CSplineProperty* pWeight = pGenerator->GetForceGroupProperty(static_cast<int>(i));
            if (pWeight == nullptr)
                continue;
            // The fields are written directly and not through a setter, so OnEdited has to follow
            // them to announce the change.
            pWeight->m_bEnabled = true;
            pWeight->m_fValue = 1.0f;
            pWeight->OnEdited();
        }
    }
    return true;
}

// Checks that the generator kinds a sample can't do without are registered: the Tree template and
// the "Branch" kind. Other kinds are checked when AddGenerator asks for them, so a model can pass
// here and still fail later for want of, say, "Knot".
bool PrepareModel(CTreeModel& model)
{
    if (model.GetNodeTemplate(TreeKind().m_uiFileId) == nullptr ||
        !HasKind(model, "Branch"))
    {
        LumSysApp::PrintMessage("<error> The model has no Tree or branch kind to grow a sample from (the "
                                "generator kinds were not registered).\n");
        return false;
    }
    return true;
}

CGenerator* AddBranchGenerator(CTreeModel& model, CGenerator* pParent, float fCount)
{
    return AddGenerator(model, pParent, "Branch", fCount);
}

// Creates a generator from the template numbered nKind and links it under pParent. The level is
// set before the link is made. Without a parent the generator is still created, but it gets no
// link and keeps the level it was created with, so a caller whose parent may be null must check
// that first. Answers null for a missing template.
CGenerator* AddGenerator(CTreeModel& model, CGenerator* pParent, int nKind, float fCount)
{
    CNode* pTemplate = model.GetNodeTemplate(static_cast<uint32_t>(nKind));
    if (pTemplate == nullptr)
        return nullptr;
    CGenerator* pGenerator = ObjectManager::CreateGenerator(&model, pTemplate);
    if (pGenerator == nullptr)
        return nullptr;
    if (pParent != nullptr)
    {
        pGenerator->SetLevel(pParent->GetLevel() + 1);
        ObjectManager::CreateLink(&model, pParent, pGenerator);
    }
    // The answer is ignored on purpose of the design here: a kind that has no frequency property
    // is still a usable generator, and fCount then has no effect.
    SetGeneratorValue(*pGenerator, "Generation:Frequency", fCount);
    return pGenerator;
}

CGenerator* AddGenerator(CTreeModel& model, CGenerator* pParent, const char* pszKind, float fCount)
{
    if (!HasKind(model, pszKind))
        return nullptr;
    // HasKind has just shown that the lookup finds the kind, so its result can be dereferenced
    // without a second test.
    return AddGenerator(model, pParent, static_cast<int>(FindNodeKindByTypeName(pszKind)->m_uiFileId), fCount);
}

// A kind counts as present when its type name is known and the model holds a template for it. The
// tests stand in this order because the file ID can be read only from a kind that was found, and
// is used as an index only once it is below the template count.
bool HasKind(const CTreeModel& model, const char* pszKind)
{
    const SNodeKind* pKind = FindNodeKindByTypeName(pszKind);
    return pKind != nullptr && pKind->m_uiFileId < model.GetNodeTemplateCount() &&
           model.GetNodeTemplate(pKind->m_uiFileId) != nullptr;
}

// Sets a property by its full name whatever its type is, so one table of floats can fill curves,
// switches and integers. For example, 1.0 on a boolean property turns it on and 3.0 on an integer
// one becomes 3. Answers false for a name the generator doesn't have.
bool SetGeneratorValue(CGenerator& generator, const char* pszName, float fValue)
{
    LumProperty* pProperty = generator.FindProperty(pszName);
    // The curve case comes first because such a property keeps its number in fields of its own. A
    // missing property gives null from the cast too, and is caught by the test after this block.
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
    {
        pCurve->m_fValue = fValue;
        // The variance is cleared with the value, so that the number given isn't spread at random
        // from node to node.
        pCurve->m_fVariance = 0.0f;
        return true;
    }
    if (pProperty == nullptr)
        return false;
    switch (pProperty->GetType())
    {
    case LUM_PROPERTY_BOOLEAN: return pProperty->SetBool(fValue != 0.0f);
    case LUM_PROPERTY_INTEGER: return pProperty->SetInt(LumSaturateInt(fValue));
    default: return pProperty->SetFloat(fValue);
    }
}

// Applies a list of name and value pairs in order and answers true only if each name was found and
// accepted its value. An empty list answers true.
bool SetGeneratorValues(CGenerator& generator, const GeneratorValues& values)
{
    bool bAll = true;
    // The call stands to the left of &&. The other way round, the first failure would
    // short-circuit the rest and leave the later values unset.
    for (const auto& value : values)
        bAll = SetGeneratorValue(generator, value.first, value.second) && bAll;
    return bAll;
}

// Replaces the whole graph by a Tree generator with one trunk generator and answers the trunk, or
// null. Branches, leaves and forces are added to the result by the callers.
CGenerator* StartTree(CTreeModel& model, float fCount, float fRadius, float fLength)
{
    // This check comes before anything is deleted, so a model without the needed kinds keeps its
    // present graph.
    if (!PrepareModel(model))
        return nullptr;
    // A fresh graph: the Tree generator with its Tree node.
    model.DeleteAllObjects(true, false);
    // The root has to exist before the next line, because FindTreeGenerator supplies the parent
    // that the trunk is linked to.
    model.CreateRootGenerator();
    CGenerator* pTrunk = AddBranchGenerator(model, model.FindTreeGenerator(), fCount);
    if (pTrunk == nullptr)
        return nullptr;
    pTrunk->SetName("Trunk");
    // Upright, from the centre of the Tree's base.
    SetGeneratorValues(*pTrunk, {{"Skin:Radius:Absolute", fRadius},
                                 {"Spine:Length:Absolute", fLength},
                                 {"Spine:Orientation:Start angle", 0.5f},
                                 {"Generation:First", 0.0f},
                                 {"Generation:Last", 0.0f}});
    return pTrunk;
}

SMeshVertex FlatMeshVertex(float x, float y)
{
    SMeshVertex v;
    v.m_afPosition[0] = x;
    v.m_afPosition[1] = y;
    v.m_afNormal[2] = 1.0f;
    v.m_afBinormal[1] = 1.0f;
    v.m_afTangent[0] = 1.0f;
    v.m_afTexcoord[0] = 0.5f + x;
    v.m_afTexcoord[1] = y;
    return v;
}

// Measures the vertices the level holds at the time of the call, and records the same box as its
// original one at scale 1.
void SetMeshLevelBox(SMeshLod& lod)
{
    SMeshLod::ResetBox(lod.m_afExtents);
    for (const SMeshVertex& v : lod.m_vVertices)
        SMeshLod::GrowBox(lod.m_afExtents, v.m_afPosition);
    std::copy(lod.m_afExtents, lod.m_afExtents + 6, lod.m_afOrigExtents);
    lod.m_fOrigScale = 1.0f;
}

namespace {

// One level of the sample leaf: rows along +Y (y from 0 to 1) of three vertices (left, midrib,
// right) whose half-width follows a leaf outline; a single row at the tip.
void BuildLeafLevel(SMeshLod& lod, int nRows)
{
    // Needs nRows of at least 2, because nRows - 1 is a divisor and the tip triangles need a full
    // row below them. Six rows give 5 * 3 + 1 = 16 vertices and 4 * 4 + 2 = 18 triangles.
    lod.m_vVertices.clear();
    lod.m_vIndices.clear();
    lod.m_vQuadIndices.clear();
    const auto Add = [&](float x, float y) { lod.m_vVertices.push_back(FlatMeshVertex(x, y)); };
    // Rows 0 .. nRows - 2 have three vertices; the last row is the tip.
    for (int r = 0; r + 1 < nRows; ++r)
    {
        const float y = static_cast<float>(r) / static_cast<float>(nRows - 1);
        // The half-width is 0.05 at the base, so the stem end keeps some width, and reaches its
        // greatest value of 0.40 at y = 0.5. With six rows, the row at y = 0.4 gets 0.05 + 0.35 *
        // 0.951, about 0.38. The angle is in radians, with y = 1 at half a turn.
        const float w = 0.05f + 0.35f * std::sin(3.14159265f * y);
        Add(-w, y);
        Add(0.0f, y);
        Add(w, y);
    }
    Add(0.0f, 1.0f);
    const uint32_t uTip = static_cast<uint32_t>(lod.m_vVertices.size() - 1);
    for (int r = 0; r + 2 < nRows; ++r)
    {
        // a is the left vertex of row r and b the left one of the row above. k = 0 fills the half
        // left of the midrib and k = 1 the right half. For r = 1 and k = 1 the triangles are 4, 5,
        // 8 and 4, 8, 7, counter-clockwise seen from +Z. AddSampleLeafMesh picks its anchor
        // triangles by this order, so changing it moves the anchors.
        const uint32_t a = static_cast<uint32_t>(3 * r), b = a + 3;
        for (uint32_t k = 0; k < 2; ++k)
        {
            lod.m_vIndices.insert(lod.m_vIndices.end(), {a + k, a + k + 1, b + k + 1});
            lod.m_vIndices.insert(lod.m_vIndices.end(), {a + k, b + k + 1, b + k});
        }
    }
    // Here a is the left vertex of the last full row, which two triangles join to the single tip
    // vertex. With six rows a = 12 and the tip is 15, giving 12, 13, 15 and 13, 14, 15.
    const uint32_t a = static_cast<uint32_t>(3 * (nRows - 2));
    lod.m_vIndices.insert(lod.m_vIndices.end(), {a, a + 1, uTip});
    lod.m_vIndices.insert(lod.m_vIndices.end(), {a + 1, a + 2, uTip});
    SetMeshLevelBox(lod);
}

}  // namespace

// Adds an embedded mesh entry with the settings shared by leaf shapes and leaves filling its
// levels to the caller. The pointer refers to the entry in the model's asset list, not to a copy,
// so the caller must not delete it. Null means that the mesh wasn't added.
SMeshAsset* AddLeafShapedMesh(CTreeModel& model, const char* pszName)
{
    CAssets& assets = model.GetAssets();
    const uint32_t uiPosition = assets.AddMesh(pszName, -1);
    if (uiPosition >= assets.GetMeshes().size())
        return nullptr;
    SMeshAsset& mesh = assets.GetMeshes()[uiPosition];
    mesh.m_bEmbedded = true;
    mesh.m_bUnitized = true;
    mesh.m_fWindY = 1.0f;
    return &mesh;
}

// Builds the leaf in up to three levels of detail, with fewer rows on each, adds anchors to level
// 0 and answers the mesh ID, or -1 if the mesh can't be added. The loop is bounded by both the
// constant and the real number of levels, so a mesh with fewer levels is filled as far as it goes.
int32_t AddSampleLeafMesh(CTreeModel& model)
{
    SMeshAsset* pMesh = AddLeafShapedMesh(model, "Sample leaf");
    if (pMesh == nullptr)
        return -1;
    SMeshAsset& mesh = *pMesh;
    const int anRows[SMeshAsset::kLodCount] = {6, 4, 2};
    for (int k = 0; k < SMeshAsset::kLodCount && static_cast<size_t>(k) < mesh.m_vLods.size(); ++k)
    {
        // Row counts below 3 are raised to 3, so the table's 2 yields a seven-vertex leaf on level
        // 2. The diamond below then replaces that level's vertices and triangles.
        BuildLeafLevel(mesh.m_vLods[k], anRows[k] < 3 ? 3 : anRows[k]);
        mesh.m_vLods[k].m_sFilename.clear();
    }
    // Level 2: a diamond of four vertices.
    if (mesh.m_vLods.size() > 2)
    {
        SMeshLod& lod = mesh.m_vLods[2];
        // The earlier seven vertices are cut to four and all four are overwritten. The index list
        // has to be replaced with them, since the old one refers to vertices up to 6.
        lod.m_vVertices.resize(4);
        const float afPoints[4][2] = {{0.0f, 0.0f}, {0.35f, 0.5f}, {0.0f, 1.0f}, {-0.35f, 0.5f}};
        for (int i = 0; i < 4; ++i)
            lod.m_vVertices[i] = FlatMeshVertex(afPoints[i][0], afPoints[i][1]);
        lod.m_vIndices = {0, 1, 2, 0, 2, 3};
    }
    // Three vertex anchors on level 0, each at the centre of a midrib triangle, pointing to the
    // triangle's corner nearest the tip.
    if (!mesh.m_vLods.empty())
    {
        SMeshLod& lod = mesh.m_vLods[0];
        // Each band between two full rows has four triangles, so 4, 8 and 12 are the first
        // triangles of bands 1, 2 and 3, just left of the midrib. Triangle 4 uses vertices 3, 4
        // and 7.
        for (uint32_t t : {4u, 8u, 12u})
        {
            const uint32_t i = 3 * t;
            // The six-row level has 54 indices, so the last anchor, at 36, fits. With four rows
            // there would be 30 and that anchor would be left out, not read past the end.
            if (i + 2 >= lod.m_vIndices.size())
                continue;
            SMeshAnchor anchor;
            // The ID is the position of the triangle's first entry in the index list, so three
            // times the triangle number: 12, 24 and 36.
            anchor.m_nId = static_cast<int32_t>(i);
            int nTop = 0;
            float fParameter = 0.0f;
            for (int c = 0; c < 3; ++c)
            {
                // The first three values weight the corners equally, which puts the anchor at the
                // centre. The next three are zero but for a 1 at the corner with the greatest y,
                // and the seventh is the mean y. For triangle 4 the heights are 0.2, 0.2 and 0.4,
                // so corner 2 gets the 1 and the mean is about 0.267.
                anchor.m_afValues[c] = 1.0f / 3.0f;
                const float y = lod.m_vVertices[lod.m_vIndices[i + c]].m_afPosition[1];
                fParameter += y / 3.0f;
                if (y > lod.m_vVertices[lod.m_vIndices[i + nTop]].m_afPosition[1])
                    nTop = c;
            }
            anchor.m_afValues[3 + nTop] = 1.0f;
            anchor.m_afValues[6] = fParameter;
            anchor.m_nCount = 1;
            anchor.m_ucFlag = 1;
            lod.m_vAnchors.push_back(anchor);
        }
    }
    // The load call comes last, when the levels and the anchors are filled in.
    CAssets::LoadMesh(mesh, -1);
    return mesh.m_nID;
}

// Failure is answered with 0 here, while the mesh makers answer -1, so the two results need
// different tests. The season preset shapes the material's season curve.
int32_t AddSampleMaterial(CTreeModel& model, const char* pszName, int nSeasonPreset)
{
    CAssets& assets = model.GetAssets();
    const uint32_t uiPosition = assets.AddMaterial(pszName, -1);
    if (uiPosition >= assets.GetMaterials().size())
        return 0;
    SMaterialAsset& material = assets.GetMaterials()[uiPosition];
    material.m_SeasonCurve.Get().SetPreset(nSeasonPreset);
    return material.m_nID;
}

// Fills the first row of a table whose columns are material, then mesh, adding the row if the
// table is empty. A mesh ID of 0 leaves the mesh column as it is, which caps and procedural fronds
// make use of. A generator without the named table is left unchanged. The "Leaf" kind has its
// columns in another order and can't be filled this way.
void SetFirstRow(CGenerator& generator, const char* pszRows, int32_t nMaterialId, int32_t nMeshId)
{
    auto* pRows = dynamic_cast<LumMultiProperty*>(generator.FindProperty(pszRows));
    if (pRows == nullptr)
        return;
    if (pRows->GetRowCount() == 0)
        pRows->AddRow();
    if (LumProperty* pMaterial = pRows->GetChild(0, 0))
        pMaterial->SetInt(nMaterialId);
    if (nMeshId != 0)
        if (LumProperty* pMesh = pRows->GetChild(0, 1))
            pMesh->SetInt(nMeshId);
}

// Ties the leaf mesh to the material as its cutout, so that generators can name the material alone
// and use kCutoutPrimary in the mesh column. Answers 0 when the material can't be made.
int32_t AddSampleLeafMaterial(CTreeModel& model, int32_t nMeshId)
{
    const int32_t nId = AddSampleMaterial(model, "Leaf");
    if (nId != 0)
        model.GetAssets().SetMaterialCutoutMesh(nId, nMeshId, false);
    return nId;
}

CGenerator* AddLeafMeshGenerator(CTreeModel& model, CGenerator* pParent, int32_t nMaterialId, float fCount,
                                 float fSize)
{
    CGenerator* pGenerator = AddGenerator(model, pParent, "Leaf Mesh", fCount);
    if (pGenerator == nullptr)
        return nullptr;
    SetGeneratorValue(*pGenerator, "Leaves:Size", fSize);
    // The mesh column gets kCutoutPrimary and not a mesh ID, so the leaf shape comes with the
    // material. The material therefore needs a cutout mesh, as AddSampleLeafMaterial gives it.
    SetFirstRow(*pGenerator, "Leaves:Type", nMaterialId, AssetIds::kCutoutPrimary);
    return pGenerator;
}

CGenerator* AddCardGenerator(CTreeModel& model, CGenerator* pParent, const std::vector<int32_t>& vMaterialIds,
                             float fCount, float fSize)
{
    CGenerator* pGenerator = AddGenerator(model, pParent, "Card", fCount);
    if (pGenerator == nullptr)
        return nullptr;
    SetGeneratorValue(*pGenerator, "Leaves:Size", fSize);
    if (auto* pRows = dynamic_cast<LumMultiProperty*>(pGenerator->FindProperty("Leaves:Type")))
    {
        // Rows are added until there is one for each material and none are taken away, so rows
        // beyond the list would keep their contents. The columns here are material and weight;
        // equal weights of 1 favour none of the materials.
        while (pRows->GetRowCount() < static_cast<int>(vMaterialIds.size()))
            pRows->AddRow();
        for (size_t r = 0; r < vMaterialIds.size(); ++r)
        {
            if (LumProperty* pMaterial = pRows->GetChild(static_cast<int>(r), 0))
                pMaterial->SetInt(vMaterialIds[r]);
            if (auto* pWeight = dynamic_cast<CSplineProperty*>(pRows->GetChild(static_cast<int>(r), 1)))
            {
                pWeight->m_fValue = 1.0f;
                pWeight->m_fVariance = 0.0f;
            }
        }
    }
    return pGenerator;
}

// Makes cards with two materials in equal weight, one with the leaf mesh as its cutout and one
// without any. Answers null if either material or the generator can't be made.
CGenerator* AddSampleCards(CTreeModel& model, CGenerator* pParent, float fCount)
{
    CAssets& assets = model.GetAssets();
    int32_t anIds[2] = {0, 0};
    const char* const apszNames[2] = {"Card leaf", "Card plain"};
    for (int i = 0; i < 2; ++i)
        if ((anIds[i] = AddSampleMaterial(model, apszNames[i])) == 0)
            return nullptr;
    const int32_t nCutout = anIds[0], nPlain = anIds[1];
    assets.SetMaterialCutoutMesh(nCutout, AddSampleLeafMesh(model), false);
    model.RefreshMaterialChoices(true, false);
    CGenerator* pCards = AddCardGenerator(model, pParent, {nCutout, nPlain}, fCount, 1.0f);
    if (pCards == nullptr)
        return nullptr;
    pCards->SetName("Cards");
    SetGeneratorValues(*pCards, {{"Generation:First", 0.2f},
                                 {"Generation:Last", 1.0f},
                                 {"Final Adjustments:Up", 0.1f},
                                 {"Leaves:Weld", 1.0f}});
    return pCards;
}

// Works like AddCardGenerator, but this kind has a mesh column between material and weight, so the
// weight is column 2 and not 1. Each row takes its mesh through the material's cutout.
CGenerator* AddBatchedLeafGenerator(CTreeModel& model, CGenerator* pParent, const std::vector<int32_t>& vMaterialIds,
                                    float fCount, float fSize)
{
    CGenerator* pGenerator = AddGenerator(model, pParent, "BatchedLeaf", fCount);
    if (pGenerator == nullptr)
        return nullptr;
    SetGeneratorValue(*pGenerator, "Leaves:Size", fSize);
    if (auto* pRows = dynamic_cast<LumMultiProperty*>(pGenerator->FindProperty("Leaves:Type")))
    {
        while (pRows->GetRowCount() < static_cast<int>(vMaterialIds.size()))
            pRows->AddRow();
        for (size_t r = 0; r < vMaterialIds.size(); ++r)
        {
            const int nRow = static_cast<int>(r);
            if (LumProperty* pMaterial = pRows->GetChild(nRow, 0))
                pMaterial->SetInt(vMaterialIds[r]);
            if (LumProperty* pMesh = pRows->GetChild(nRow, 1))
                pMesh->SetInt(AssetIds::kCutoutPrimary);
            if (auto* pWeight = dynamic_cast<CSplineProperty*>(pRows->GetChild(nRow, 2)))
            {
                pWeight->m_fValue = 1.0f;
                pWeight->m_fVariance = 0.0f;
            }
        }
    }
    return pGenerator;
}

CGenerator* AddSampleLegacyLeaves(CTreeModel& model, CGenerator* pParent, float fCount)
{
    int32_t anMaterials[2] = {0, 0};
    const char* const apszNames[2] = {"Legacy card", "Legacy leaf"};
    for (int i = 0; i < 2; ++i)
        if ((anMaterials[i] = AddSampleMaterial(model, apszNames[i])) == 0)
            return nullptr;
    // The geometry is matched to the materials by index: 0, so no mesh, for "Legacy card", and the
    // sample leaf mesh for "Legacy leaf". Here the mesh ID goes straight into the row and not
    // through a material cutout.
    const int32_t anGeometry[2] = {0, AddSampleLeafMesh(model)};
    model.RefreshMaterialChoices(true, false);
    CGenerator* pLeaves = AddGenerator(model, pParent, "Leaf", fCount);
    if (pLeaves == nullptr)
        return nullptr;
    pLeaves->SetName("Legacy leaves");
    SetGeneratorValue(*pLeaves, "Leaves:Size", 0.8f);
    // Rows: Geometry, Material, Weight.
    if (auto* pRows = dynamic_cast<LumMultiProperty*>(pLeaves->FindProperty("Leaves:Type")))
    {
        while (pRows->GetRowCount() < 2)
            pRows->AddRow();
        for (int r = 0; r < 2; ++r)
        {
            if (LumProperty* pGeometry = pRows->GetChild(r, 0))
                pGeometry->SetInt(anGeometry[r]);
            if (LumProperty* pMaterial = pRows->GetChild(r, 1))
                pMaterial->SetInt(anMaterials[r]);
            if (auto* pWeight = dynamic_cast<CSplineProperty*>(pRows->GetChild(r, 2)))
            {
                pWeight->m_fValue = 1.0f;
                pWeight->m_fVariance = 0.0f;
            }
        }
    }
    SetGeneratorValues(*pLeaves, {{"Generation:First", 0.2f},
                                  {"Generation:Last", 1.0f},
                                  {"Placement:Max distance", 0.6f},
                                  {"Placement:Min distance", 0.1f}});
    return pLeaves;
}

CGenerator* AddSampleBatchedLeaves(CTreeModel& model, CGenerator* pParent, float fCount)
{
    CAssets& assets = model.GetAssets();
    int32_t anIds[2] = {0, 0};
    const char* const apszNames[2] = {"Batched leaf", "Batched plain"};
    // Preset 1 flat at 1, preset 5 falling from 1 to 0.
    const int anSeasonPresets[2] = {1, 5};
    for (int i = 0; i < 2; ++i)
        if ((anIds[i] = AddSampleMaterial(model, apszNames[i], anSeasonPresets[i])) == 0)
            return nullptr;
    // The leaf mesh is tied to the first material alone, which leaves the second without a cutout.
    // The IDs, the names and the season presets above are matched by index.
    assets.SetMaterialCutoutMesh(anIds[0], AddSampleLeafMesh(model), false);
    model.RefreshMaterialChoices(true, false);
    CGenerator* pLeaves = AddBatchedLeafGenerator(model, pParent, {anIds[0], anIds[1]}, fCount, 0.8f);
    if (pLeaves == nullptr)
        return nullptr;
    pLeaves->SetName("Batched leaves");
    SetGeneratorValues(*pLeaves, {{"Generation:First", 0.2f},
                                  {"Generation:Last", 1.0f},
                                  {"Local Orientation:Sky influence", 0.3f},
                                  {"Deformation:Fold", 0.3f},
                                  {"Final Adjustments:Up", 0.1f}});
    return pLeaves;
}

// Builds an upright fin that narrows towards the top, as a regular grid on each level. The table
// gives 20 vertices and 24 triangles for level 0, 9 and 8 for level 1, and 4 and 2 for level 2.
// Answers the mesh ID or -1.
int32_t AddSampleFinMesh(CTreeModel& model)
{
    CAssets& assets = model.GetAssets();
    const uint32_t uiPosition = assets.AddMesh("Sample fin", -1);
    if (uiPosition >= assets.GetMeshes().size())
        return -1;
    SMeshAsset& mesh = assets.GetMeshes()[uiPosition];
    mesh.m_bEmbedded = true;
    mesh.m_bUnitized = true;
    // Columns across and rows up per level.
    const int anGrid[SMeshAsset::kLodCount][2] = {{5, 4}, {3, 3}, {2, 2}};
    for (int k = 0; k < SMeshAsset::kLodCount && static_cast<size_t>(k) < mesh.m_vLods.size(); ++k)
    {
        SMeshLod& lod = mesh.m_vLods[k];
        lod.m_sFilename.clear();
        const int nColumns = anGrid[k][0], nRows = anGrid[k][1];
        lod.m_vVertices.clear();
        lod.m_vIndices.clear();
        for (int r = 0; r < nRows; ++r)
            for (int c = 0; c < nColumns; ++c)
            {
                const float y = static_cast<float>(r) / static_cast<float>(nRows - 1);
                const float u = static_cast<float>(c) / static_cast<float>(nColumns - 1);
                SMeshVertex v;
                // The width shrinks from 1 at the base to 0.4 at the top, so the right edge goes
                // from x = 0.5 to x = 0.2. The texture u is taken from the column and not from x,
                // so the picture still spans 0 to 1 at the top and narrows with the fin.
                v.m_afPosition[0] = (u - 0.5f) * (1.0f - 0.6f * y);
                v.m_afPosition[1] = y;
                v.m_afNormal[2] = 1.0f;
                v.m_afBinormal[1] = 1.0f;
                v.m_afTangent[0] = 1.0f;
                v.m_afTexcoord[0] = u;
                v.m_afTexcoord[1] = y;
                lod.m_vVertices.push_back(v);
            }
        for (int r = 0; r + 1 < nRows; ++r)
            for (int c = 0; c + 1 < nColumns; ++c)
            {
                // a and b are the lower corners of a cell, d and e the ones above them, one row of
                // nColumns further on. On level 0, r = 1 and c = 2 give a = 7, b = 8, d = 12 and e
                // = 13, split into 7, 8, 13 and 7, 13, 12.
                const uint32_t a = static_cast<uint32_t>(r * nColumns + c), b = a + 1;
                const uint32_t d = a + static_cast<uint32_t>(nColumns), e = d + 1;
                for (uint32_t i : {a, b, e, a, e, d})
                    lod.m_vIndices.push_back(i);
            }
        // Starting the box at zero works because the origin lies on the fin's base edge and so
        // inside its true box. A shape that lies away from the origin would need ResetBox, or its
        // box would be stretched to reach the origin.
        std::fill(lod.m_afExtents, lod.m_afExtents + 6, 0.0f);
        for (const SMeshVertex& v : lod.m_vVertices)
            SMeshLod::GrowBox(lod.m_afExtents, v.m_afPosition);
        std::copy(lod.m_afExtents, lod.m_afExtents + 6, lod.m_afOrigExtents);
        lod.m_fOrigScale = 1.0f;
    }
    CAssets::LoadMesh(mesh, -1);
    return mesh.m_nID;
}

// Gives the radius a profile that falls from 1 at the start to 0.4 at the end, so a branch of
// radius 1 still measures 0.4 at its tip and has an end face for a cap. Both radius properties are
// treated, because the trunk uses the absolute one while branches can also take theirs from the
// parent.
void MakeEndsBlunt(CGenerator& branches)
{
    for (const char* pszRadius : {"Skin:Radius:Absolute", "Skin:Radius:+ % of parent"})
        if (auto* pCurve = dynamic_cast<CSplineProperty*>(branches.FindProperty(pszRadius)))
        {
            // EnsureCurve comes first because the following lines use the profile curve's pointer.
            // Reset then drops the old points, which would otherwise bend the new line. Both
            // handles have the direction (1, -0.6), the slope from 1 down to 0.4, so the profile
            // is straight.
            pCurve->EnsureCurve();
            pCurve->m_pProfileCurve->Reset();
            pCurve->m_pProfileCurve->AddControlPoint(LumVector2{0.0f, 1.0f}, LumVector2{1.0f, -0.6f}, 0.3f);
            pCurve->m_pProfileCurve->AddControlPoint(LumVector2{1.0f, 0.4f}, LumVector2{1.0f, -0.6f}, 0.3f);
        }
}

// One cap generator serves either the base or the ends of its parent, depending on bBottom. A
// parent that needs both gets two generators, as the trunk does in AddSampleDetails.
CGenerator* AddCapGenerator(CTreeModel& model, CGenerator* pParent, bool bBottom, int32_t nMaterialId)
{
    CGenerator* pGenerator = AddGenerator(model, pParent, "Cap", 1.0f);
    if (pGenerator == nullptr)
        return nullptr;
    // The enum value travels as a float because SetGeneratorValue takes no other type, and is
    // converted back there according to the property.
    SetGeneratorValue(*pGenerator, "Generation:Shared:Extend parent",
                      static_cast<float>(bBottom ? CGenerator::EXTEND_BOTTOM : CGenerator::EXTEND_ANY));
    SetFirstRow(*pGenerator, "Cap:Material", nMaterialId, 0);
    return pGenerator;
}

CGenerator* AddFinGenerator(CTreeModel& model, CGenerator* pParent, int32_t nMaterialId, int32_t nMeshId,
                            float fCount)
{
    CGenerator* pGenerator = AddGenerator(model, pParent, "Fin", fCount);
    if (pGenerator == nullptr)
        return nullptr;
    SetFirstRow(*pGenerator, "Fins:Type", nMaterialId, nMeshId);
    return pGenerator;
}

// nMeshId decides the kind of frond: 0 leaves the mesh column alone and gives procedural ribbons,
// while kCutoutPrimary bends the material's cutout mesh along the branch.
CGenerator* AddFrondGenerator(CTreeModel& model, CGenerator* pParent, int32_t nMaterialId, int32_t nMeshId)
{
    CGenerator* pGenerator = AddGenerator(model, pParent, "Frond", 1.0f);
    if (pGenerator == nullptr)
        return nullptr;
    SetFirstRow(*pGenerator, "Material:Frond", nMaterialId, nMeshId);
    return pGenerator;
}

CGenerator* AddKnotGenerator(CTreeModel& model, CGenerator* pParent, float fCount)
{
    return AddGenerator(model, pParent, "Knot", fCount);
}

// Seeds the random numbers once and then lets the generators draw from them in list order. The
// result depends on the number and order of the generators, so call it after the last one is added
// or moved; the same graph and seed then give the same plant.
void RandomizeSeeds(CTreeModel& model, uint32_t uSeed)
{
    SylvaSrand(uSeed);
    for (CGenerator* pGenerator : model.GetGenerators())
        pGenerator->Randomize(nullptr);
}

namespace {

// Caps on the ends of every branch level and on the trunk's base; fins along the trunk.
bool AddSampleDetails(CTreeModel& model)
{
    // The branches are gathered before any cap is added. Adding generators while walking the
    // model's list could upset the walk, and the later loop would meet its own caps.
    std::vector<CGenerator*> vBranches;
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->HasKindFlag(NODE_KIND_WIND_BRANCH))
            vBranches.push_back(pGenerator);
    // The first branch generator is taken as the trunk, which holds because StartTree creates the
    // trunk before any other branch level.
    CGenerator* pTrunk = vBranches.empty() ? nullptr : vBranches.front();
    if (pTrunk == nullptr)
        return false;
    const int32_t nCapMaterial = AddSampleMaterial(model, "Cap");
    for (CGenerator* pBranches : vBranches)
    {
        // The ends are made blunt before their caps are added, so that there is a face to close.
        MakeEndsBlunt(*pBranches);
        CGenerator* pCaps = AddCapGenerator(model, pBranches, false, nCapMaterial);
        if (pCaps == nullptr)
            return false;
        pCaps->SetName(pBranches->GetName() + " caps");
        SetGeneratorValues(*pCaps, {{"Segments:Rings", 3.0f}, {"Cap:Slope", 0.3f}});
    }
    CGenerator* pBase = AddCapGenerator(model, pTrunk, true, nCapMaterial);
    if (pBase == nullptr)
        return false;
    pBase->SetName("Trunk base");
    const int32_t nFinMesh = AddSampleFinMesh(model);
    const int32_t nFinMaterial = AddSampleMaterial(model, "Fin");
    model.GetAssets().SetMaterialCutoutMesh(nFinMaterial, nFinMesh, false);
    CGenerator* pFins = AddFinGenerator(model, pTrunk, nFinMaterial, AssetIds::kCutoutPrimary, 8.0f);
    if (pFins == nullptr)
        return false;
    pFins->SetName("Fins");
    SetGeneratorValues(*pFins, {{"Generation:First", 0.05f},
                                {"Generation:Last", 0.6f},
                                {"Fins:Size", 0.3f},
                                {"Orientation:Roll", 0.5f},
                                {"Deformation:Curl", 0.2f}});
    return true;
}

// Procedural fronds on the last branch level, bent leaf-mesh fronds with leaves on their anchors
// on the first, knots on the trunk and the first level.
bool AddSampleFronds(CTreeModel& model)
{
    std::vector<CGenerator*> vBranches;
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->HasKindFlag(NODE_KIND_WIND_BRANCH))
            vBranches.push_back(pGenerator);
    // Three branch generators are needed so that the trunk, the first level and the last level are
    // different ones. With exactly three, vBranches[1] carries the mesh fronds and vBranches[2]
    // the procedural ones. Branch counts of 6 and 4 plus the trunk just meet this.
    if (vBranches.size() < 3)
        return false;
    const int32_t nFrondMaterial = AddSampleMaterial(model, "Frond");
    CGenerator* pRibbons = AddFrondGenerator(model, vBranches.back(), nFrondMaterial, 0);
    if (pRibbons == nullptr)
        return false;
    pRibbons->SetName("Fronds");
    SetGeneratorValues(*pRibbons, {{"Shape:Boundary:Start", 0.2f},
                                   {"Shape:Scale:Width", 0.15f},
                                   {"Shape:Gravity", 0.5f},
                                   {"Shape:Fold", 0.2f},
                                   {"Segments:Accuracy", 6.0f}});
    const int32_t nLeafMaterial = AddSampleLeafMaterial(model, AddSampleLeafMesh(model));
    CGenerator* pBent = AddFrondGenerator(model, vBranches[1], nLeafMaterial, AssetIds::kCutoutPrimary);
    if (pBent == nullptr)
        return false;
    pBent->SetName("Mesh fronds");
    SetGeneratorValues(*pBent, {{"Shape:Boundary:Start", 0.5f},
                                {"Shape:Scale:Width", 0.3f},
                                {"Shape:Curl", 0.3f},
                                {"Segments:Accuracy", 8.0f}});
    // The parent is the mesh frond generator and not a branch, since the leaves are to sit on the
    // anchors of its leaf mesh. The same material serves both.
    CGenerator* pLeaves = AddLeafMeshGenerator(model, pBent, nLeafMaterial, 1.0f, 0.4f);
    if (pLeaves == nullptr)
        return false;
    pLeaves->SetName("Frond leaves");
    for (CGenerator* pParent : {vBranches[0], vBranches[1]})
    {
        CGenerator* pKnots = AddKnotGenerator(model, pParent, pParent == vBranches[0] ? 5.0f : 1.0f);
        if (pKnots == nullptr)
            return false;
        pKnots->SetName(pParent->GetName() + " knots");
        SetGeneratorValues(*pKnots, {{"Generation:First", 0.3f}, {"Generation:Last", 0.7f}});
    }
    return true;
}

}  // namespace

// Builds the whole sample in the document's model, replacing its graph, and answers false at the
// first part that fails, with the parts made so far still in the model. The features are
// independent flags, so a shape may combine them. A spine shape is handed to BuildSpineSample and
// uses none of the steps below.
bool BuildSample(CTreeDocument& document, const SSampleShape& shape)
{
    if (shape.m_bSpine)
        return BuildSpineSample(document, shape);
    CTreeModel& model = document.GetModel();
    CGenerator* pParent = StartTree(model, shape.m_fTrunkCount, shape.m_fTrunkRadius, shape.m_fTrunkLength);
    if (pParent == nullptr)
        return false;
    int nLevel = 1;
    for (float fCount : shape.m_vBranchCounts)
    {
        // The parent moves down with each pass, so counts of 6 and 4 put "Branches 1" on the trunk
        // and "Branches 2" on "Branches 1". After the loop it is the last level, which carries the
        // foliage. With no counts it stays the trunk.
        pParent = AddBranchGenerator(model, pParent, fCount);
        if (pParent == nullptr)
            return false;
        pParent->SetName("Branches " + std::to_string(nLevel++));
        // The absolute length is set to zero so that the share of the parent's length alone
        // decides. A trunk of 20 gives first branches of 8 and second ones of 3.2. The range 0.3
        // to 0.85 places them between 6 and 17 along such a trunk.
        SetGeneratorValues(*pParent, {{"Spine:Length:Absolute", 0.0f},
                                      {"Spine:Length:+ % of parent", 0.4f},
                                      {"Spine:Orientation:Start angle", 0.3f},
                                      {"Generation:First", 0.3f},
                                      {"Generation:Last", 0.85f},
                                      {"Skin:Welding:Enabled", 1.0f}});
    }
    if (shape.m_fLeafCount > 0.0f)
    {
        const int32_t nMaterial = AddSampleLeafMaterial(model, AddSampleLeafMesh(model));
        CGenerator* pLeaves = AddLeafMeshGenerator(model, pParent, nMaterial, shape.m_fLeafCount, 1.2f);
        if (pLeaves == nullptr)
            return false;
        pLeaves->SetName("Leaves");
        SetGeneratorValues(*pLeaves, {{"Generation:First", 0.2f},
                                      {"Generation:Last", 1.0f},
                                      {"Local Orientation:Sky influence", 0.3f},
                                      {"Deformation:Fold", 0.4f}});
        // The leaflets hang on the leaves generator, one level further down, and share its
        // material, so one cutout mesh serves both sizes.
        CGenerator* pLeaflets = AddLeafMeshGenerator(model, pLeaves, nMaterial, 1.0f, 0.35f);
        if (pLeaflets == nullptr)
            return false;
        pLeaflets->SetName("Leaflets");
    }
    if (shape.m_bCards && AddSampleCards(model, pParent, 12.0f) == nullptr)
        return false;
    if (shape.m_bBatchedLeaves && AddSampleBatchedLeaves(model, pParent, 24.0f) == nullptr)
        return false;
    if (shape.m_bLegacyLeaves && AddSampleLegacyLeaves(model, pParent, 12.0f) == nullptr)
        return false;
    // The fan and its two properties may each be absent, and the sample is then built without that
    // setting. Refresh follows once both values are in.
    if (CFan* pFan = model.GetFan())
    {
        if (pFan->m_pAlgorithm != nullptr)
            pFan->m_pAlgorithm->SetInt(shape.m_nWindAlgorithm);
        if (pFan->m_pStyle != nullptr)
            pFan->m_pStyle->SetInt(shape.m_nWindStyle);
        pFan->Refresh();
    }
    // Forces come after the branches and the foliage, because AddSampleForces gives weights to the
    // generators it finds. Caps, fins, fronds and knots are added further down and so take none
    // from it.
    if (shape.m_bForces && !AddSampleForces(model))
        return false;
    if (!shape.m_sMeshForceFile.empty() && AddSampleFileMeshForce(model, shape.m_sMeshForceFile) == nullptr)
        return false;
    model.SetCollisionQuality(shape.m_nCollisionQuality);
    if (shape.m_bDetails && !AddSampleDetails(model))
        return false;
    if (shape.m_bFronds && !AddSampleFronds(model))
        return false;
    if (shape.m_bZones && !AddSampleZones(model))
        return false;
    // Fixed seeds instead of the clock's, so that the same build writes the same files.
    RandomizeSeeds(model, shape.m_uSeed);
    // The generation editor's order values, so that opening the sample changes none.
    model.UpdateOrderValues();
    // Compute is the last step, after the seeds and the order values are settled, and its answer
    // is the sample's: false when the model couldn't be grown.
    return model.Compute();
}

// Extends the legacy leaf sample with "Spine" and "SubDiv" generators, so that one model holds
// several legacy kinds beside the current ones. BuildSample has already computed the tree by then,
// so seeds, order values and Compute are all repeated for the larger graph.
bool BuildLegacyUpgradeSample(CTreeDocument& document)
{
    // The shape is copied, so the new name and the smaller counts don't alter the shared table
    // behind GetLegacySampleShapes.
    SSampleShape shape = GetLegacySampleShapes().front();
    shape.m_sName = "legacy_upgrade";
    shape.m_vBranchCounts = {4.0f, 3.0f};
    if (!BuildSample(document, shape))
        return false;
    CTreeModel& model = document.GetModel();
    CGenerator* pTree = model.FindTreeGenerator();
    CGenerator* pSpine = AddGenerator(model, pTree, "Spine", 1.0f);
    // The parent is tested here because AddGenerator accepts a null parent and would create twigs
    // that hang on nothing. The combined test below then catches the null.
    CGenerator* pTwigs = pSpine != nullptr ? AddGenerator(model, pSpine, "Spine", 3.0f) : nullptr;
    CGenerator* pSubDiv = AddGenerator(model, pTree, "SubDiv", 1.0f);
    if (pSpine == nullptr || pTwigs == nullptr || pSubDiv == nullptr)
        return false;
    pSpine->SetName("Spine trunk");
    pTwigs->SetName("Spine twigs");
    pSubDiv->SetName("Subdivision trunk");
    SetGeneratorValues(*pSpine, {{"Spine:Length style", 0.0f},
                                 {"Spine:Length", 12.0f},
                                 {"Spine:Start angle", 0.1f},
                                 {"Branch:Radius", 0.6f},
                                 {"Geometry Types:Cap", 1.0f},
                                 {"Geometry Types:Frond", 1.0f}});
    // Caps and fronds are switched on for the spine trunk above and off for its twigs, so both
    // settings occur within one spine hierarchy.
    SetGeneratorValues(*pTwigs, {{"Geometry Types:Cap", 0.0f}, {"Geometry Types:Frond", 0.0f}});
    SetGeneratorValues(*pSubDiv, {{"Spine:Start angle", 0.3f}, {"Branch:Intersection:Upper spread", 1.5f}});
    // Legacy and current generators alternate in the list.
    model.MoveGeneratorTo(pSpine, 2);
    // The seeds are drawn after the move, since they are handed out in list order. Drawing them
    // before it would pair them with other generators.
    RandomizeSeeds(model, shape.m_uSeed);
    model.UpdateOrderValues();
    return model.Compute();
}

} // namespace SampleModels
