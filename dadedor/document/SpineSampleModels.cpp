// The spine sample: a Tree with a flared spine trunk beside the branch trunk. The spine trunk
// carries bifurcating, breaking (capped) spine branches welded to it, with welded branches and
// leaves on them, and one hand-drawn spine; welded spines also grow on the branch trunk. All of
// it under the sample's Direction and obstructing Mesh forces. The frond variant adds ribbon,
// mesh and leaf-style fronds on spines of their own.
#include <algorithm>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/HandDrawn.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMultiProperty.h"

namespace SampleModels {

namespace {

// The drawn spine: two cubic segments that rise, lean out and curl back up, in the node's
// start frame (z along the spine).
const std::vector<LumVector3>& DrawnControlPoints()
{
    // Seven points make two cubics because neighbours share an end: points 0 to 3 are the first
    // segment and 3 to 6 the second. The steps into and out of point 3 are both (0.3, 0.4, 0.8),
    // which keeps the joint smooth. Another segment needs three more points.
    static const std::vector<LumVector3> s_v = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.4f, 1.0f}, {0.3f, 1.2f, 1.8f},
                                                {0.6f, 1.6f, 2.6f}, {0.9f, 2.0f, 3.4f}, {0.6f, 1.8f, 4.2f},
                                                {0.2f, 1.4f, 4.8f}};
    return s_v;
}

// The frond mesh: a leaflet in x-y (x across -0.5 .. 0.5, narrowing to the tip at y = 1,
// normal +z) of 4 x 8 quads on level 0 and 2 x 4 on level 1; level 2 stays empty.
int32_t AddSampleFrondMesh(CTreeModel& model)
{
    CAssets& assets = model.GetAssets();
    const uint32_t uiPosition = assets.AddMesh("Sample frond", -1);
    // AddMesh answers a position in the mesh list, and one past the end means that nothing was
    // added. The 0 returned then is the id SetFrondRow takes for the ribbon, so the frond spines
    // lose their mesh but the build goes on.
    if (uiPosition >= assets.GetMeshes().size())
        return 0;
    SMeshAsset& mesh = assets.GetMeshes()[uiPosition];
    mesh.m_bEmbedded = true;
    const int anColumns[2] = {4, 2};
    const int anRows[2] = {8, 4};
    // Every level the asset has is visited, not just the two that get geometry, so that the later
    // ones are emptied and get a fresh box too.
    for (size_t k = 0; k < mesh.m_vLods.size(); ++k)
    {
        SMeshLod& lod = mesh.m_vLods[k];
        lod.m_vVertices.clear();
        lod.m_vIndices.clear();
        lod.m_vQuadIndices.clear();
        lod.m_sFilename.clear();
        // This also guards anColumns and anRows, which have two entries each.
        if (k < 2)
        {
            const int nc = anColumns[k], nr = anRows[k];
            for (int j = 0; j <= nr; ++j)
                for (int i = 0; i <= nc; ++i)
                {
                    const float u = static_cast<float>(i) / static_cast<float>(nc);
                    const float v = static_cast<float>(j) / static_cast<float>(nr);
                    SMeshVertex vx;
                    // The width falls linearly from 1 at the base to 0.3 at the tip: for u = 1 and
                    // v = 1, x is 0.5 * 0.3 = 0.15.
                    vx.m_afPosition[0] = (u - 0.5f) * (1.0f - 0.7f * v);
                    vx.m_afPosition[1] = v;
                    // A shallow trough: 0 along the middle column and 0.05 * 0.25 = 0.0125 at both
                    // edges of a row.
                    vx.m_afPosition[2] = 0.05f * (u - 0.5f) * (u - 0.5f);
                    vx.m_afNormal[2] = 1.0f;
                    vx.m_afBinormal[1] = 1.0f;
                    vx.m_afTangent[0] = 1.0f;
                    vx.m_afTexcoord[0] = u;
                    vx.m_afTexcoord[1] = v;
                    lod.m_vVertices.push_back(vx);
                }
            for (uint32_t j = 0; j < static_cast<uint32_t>(nr); ++j)
                for (uint32_t i = 0; i < static_cast<uint32_t>(nc); ++i)
                {
                    // A row holds nc + 1 vertices, so that is the step from a to d above it. On
                    // level 0 with j = 1 and i = 2, a = 1 * 5 + 2 = 7, b = 8, c = 13 and d = 12.
                    // The order a, b, c, d runs counterclockwise seen from +z, in agreement with
                    // the normal.
                    const uint32_t a = j * static_cast<uint32_t>(nc + 1) + i, b = a + 1;
                    const uint32_t c = a + static_cast<uint32_t>(nc) + 2, d = a + static_cast<uint32_t>(nc) + 1;
                    // Both lists describe the same quads, here split along the diagonal a-c, and
                    // must be changed together. Level 0 gets 32 quads: 192 triangle indices and
                    // 128 quad indices over 45 vertices.
                    lod.m_vIndices.insert(lod.m_vIndices.end(), {a, b, c, a, c, d});
                    lod.m_vQuadIndices.insert(lod.m_vQuadIndices.end(), {a, b, c, d});
                }
        }
        // The box has to be reset before it grows, or old extents would survive in it. An empty
        // level keeps the box just as ResetBox leaves it.
        SMeshLod::ResetBox(lod.m_afExtents);
        for (const SMeshVertex& vx : lod.m_vVertices)
            SMeshLod::GrowBox(lod.m_afExtents, vx.m_afPosition);
        // The vertices are made at their final size, so the original box equals the current one
        // and the scale is 1.
        std::copy(lod.m_afExtents, lod.m_afExtents + 6, lod.m_afOrigExtents);
        lod.m_fOrigScale = 1.0f;
    }
    // Material and frond rows refer to assets by id, so the id goes out and not the position used
    // above.
    return mesh.m_nID;
}

// Answers the id of the new material, or 0 if it could not be added; the caller passes either on
// to SetFrondRow unchecked.
int32_t AddFrondMaterial(CTreeModel& model)
{
    CAssets& assets = model.GetAssets();
    const uint32_t uiPosition = assets.AddMaterial("Spine frond", -1);
    if (uiPosition >= assets.GetMaterials().size())
        return 0;
    SMaterialAsset& material = assets.GetMaterials()[uiPosition];
    material.m_SeasonCurve.Get().SetPreset(1);
    return material.m_nID;
}

// Row 0 of the generator's "Materials:Frond": the mesh (0: the ribbon) and the material.
void SetFrondRow(CGenerator& generator, int32_t nMeshId, int32_t nMaterialId)
{
    // The cast gives null both for a missing property and for one of another type; either way the
    // generator is left as it was.
    auto* pRows = dynamic_cast<LumMultiProperty*>(generator.FindProperty("Materials:Frond"));
    if (pRows == nullptr)
        return;
    // A row is added just when there is none, so that an existing row 0 is overwritten instead of
    // being followed by a second one.
    if (pRows->GetRowCount() == 0)
        pRows->AddRow();
    // Column 0 is the mesh and column 1 the material. The "Mesh:Material" rows filled in
    // SurfaceSamples.cpp have them the other way round.
    if (LumProperty* pMesh = pRows->GetChild(0, 0))
        pMesh->SetInt(nMeshId);
    if (LumProperty* pMaterial = pRows->GetChild(0, 1))
        pMaterial->SetInt(nMaterialId);
}

// Ribbon fronds (three around each spine, with bones that weigh them) and mesh fronds on the
// spine trunk, leaf-style fronds on the first spine level.
bool AddSpineFronds(CTreeModel& model, CGenerator& trunk, CGenerator& firstLevel)
{
    // One material serves all three frond generators.
    const int32_t nMaterial = AddFrondMaterial(model);
    CGenerator* pRibbons = AddGenerator(model, &trunk, "Spine", 8.0f);
    if (pRibbons == nullptr)
        return false;
    pRibbons->SetName("Ribbon frond spines");
    SetFrondRow(*pRibbons, 0, nMaterial);
    // "Geometry Types:Branch" is not set here, while the two generators below turn it off. The
    // range 0.5 to 0.8 keeps the ribbons clear of the mesh fronds at 0.3 to 0.45 on the same
    // parent.
    SetGeneratorValues(*pRibbons, {{"Spine:Length", 3.0f},
                                   {"Spine:Start angle", 0.4f},
                                   {"Bifurcation:Chance", 0.0f},
                                   {"Branch:Radius", 0.05f},
                                   {"Branch:Radius style", 0.0f},
                                   {"Geometry Types:Frond", 1.0f},
                                   {"Frond:Normals:Alignment", 0.0f},
                                   {"Frond:Count", 3.0f},
                                   {"Frond:Start", 0.2f},
                                   {"Frond:Shape:Width", 0.8f},
                                   {"Frond:Flip", 1.0f},
                                   {"Segments:Style", 3.0f},
                                   {"Segments:Frond shape", 8.0f},
                                   {"Segments:Length", 24.0f},
                                   {"Segments:Radial", 6.0f},
                                   {"Physics:Bones", 3.0f},
                                   {"Physics:Use frond geometry", 1.0f},
                                   {"Generation:First", 0.5f},
                                   {"Generation:Last", 0.8f}});
    CGenerator* pMeshes = AddGenerator(model, &trunk, "Spine", 4.0f);
    if (pMeshes == nullptr)
        return false;
    pMeshes->SetName("Mesh frond spines");
    SetFrondRow(*pMeshes, AddSampleFrondMesh(model), nMaterial);
    SetGeneratorValues(*pMeshes, {{"Spine:Length", 3.5f},
                                  {"Spine:Start angle", 0.45f},
                                  {"Bifurcation:Chance", 0.0f},
                                  {"Geometry Types:Branch", 0.0f},
                                  {"Geometry Types:Frond", 1.0f},
                                  {"Frond:Normals:Alignment", 0.0f},
                                  {"Segments:Style", 3.0f},
                                  {"Segments:Frond shape", 4.0f},
                                  {"Segments:Length", 12.0f},
                                  {"Generation:First", 0.3f},
                                  {"Generation:Last", 0.45f}});
    // The parent is the first level of spine branches, not the trunk, so the count of 3 applies to
    // that level's spines.
    CGenerator* pLeafStyle = AddGenerator(model, &firstLevel, "Spine", 3.0f);
    if (pLeafStyle == nullptr)
        return false;
    pLeafStyle->SetName("Leaf-style fronds");
    // Mesh id 0 again: these are ribbons too, and the "Leaf style fronds" value below is what sets
    // them apart.
    SetFrondRow(*pLeafStyle, 0, nMaterial);
    SetGeneratorValues(*pLeafStyle, {{"Spine:Length", 1.2f},
                                     {"Spine:Start angle", 0.3f},
                                     {"Bifurcation:Chance", 0.0f},
                                     {"Geometry Types:Branch", 0.0f},
                                     {"Geometry Types:Frond", 1.0f},
                                     {"Frond:Normals:Alignment", 0.0f},
                                     {"Geometry Types:Leaf style fronds", 1.0f},
                                     {"Segments:Style", 3.0f},
                                     {"Segments:Frond shape", 4.0f},
                                     {"Segments:Length", 8.0f},
                                     {"Generation:First", 0.4f},
                                     {"Generation:Last", 0.9f}});
    // False comes back just for a generator that could not be added; a failed material or mesh
    // passes through as id 0.
    return true;
}

}  // namespace

const std::vector<SSampleShape>& GetSpineSampleShapes()
{
    // The list is built once, on the first call, and the reference handed out stays valid until
    // the program ends.
    static const std::vector<SSampleShape> s_vShapes = [] {
        SSampleShape shape;
        shape.m_sName = "spine_tree";
        // Each entry becomes one level of spine branches in BuildSpineSample, so this is a single
        // level with a count of 6. At least one entry is needed, since twigs, leaves and fronds
        // are attached to the first level.
        shape.m_vBranchCounts = {6.0f};
        shape.m_uSeed = 5;
        shape.m_bForces = true;
        shape.m_bSpine = true;
        // The copy is taken after the shared values are set; a value assigned to shape below this
        // line would not reach the frond variant.
        SSampleShape fronds = shape;
        fronds.m_sName = "spine_fronds";
        fronds.m_bFronds = true;
        return std::vector<SSampleShape>{shape, fronds};
    }();
    return s_vShapes;
}

// Adds all generators and forces, seeds them, computes once to get nodes, then turns one node into
// a hand-drawn spine and computes again. A false return undoes nothing: what was added by then
// stays in the model.
bool BuildSpineSample(CTreeDocument& document, const SSampleShape& shape)
{
    CTreeModel& model = document.GetModel();
    CGenerator* pTrunk = StartTree(model, shape.m_fTrunkCount, shape.m_fTrunkRadius, shape.m_fTrunkLength);
    if (pTrunk == nullptr)
        return false;
    // Its parent is the Tree generator itself, which makes this trunk a sibling of the one
    // StartTree returned.
    CGenerator* pSpineTrunk = AddGenerator(model, model.FindTreeGenerator(), "Spine", 1.0f);
    if (pSpineTrunk == nullptr)
        return false;
    pSpineTrunk->SetName("Spine trunk");
    // First and Last are both 0, which puts the spine at the very start of its parent. With break
    // and bifurcation chances of 0 it stays one whole spine for the children below.
    SetGeneratorValues(*pSpineTrunk, {{"Spine:Length", 12.0f},
                                      {"Spine:Start angle", 0.0f},
                                      {"Spine:Disturbance", 0.05f},
                                      {"Spine:Break chance", 0.0f},
                                      {"Bifurcation:Chance", 0.0f},
                                      {"Branch:Radius", 0.6f},
                                      {"Branch:Radius style", 0.0f},
                                      {"Branch:Flares:Number", 4.0f},
                                      {"Branch:Flares:Height", 2.0f},
                                      {"Segments:Length", 50.0f},
                                      {"Segments:Radial", 16.0f},
                                      {"Generation:First", 0.0f},
                                      {"Generation:Last", 0.0f}});

    // Spine branches on the spine trunk, and spines of their own below them.
    int nLevel = 1;
    CGenerator* pParent = pSpineTrunk;
    CGenerator* pFirstLevel = nullptr;
    for (float fCount : shape.m_vBranchCounts)
    {
        // pParent moves on with each pass, so every level grows on the one before it and the first
        // on the spine trunk.
        pParent = AddGenerator(model, pParent, "Spine", fCount);
        if (pParent == nullptr)
            return false;
        pParent->SetName("Spine branches " + std::to_string(nLevel++));
        if (pFirstLevel == nullptr)
            pFirstLevel = pParent;
        SetGeneratorValues(*pParent, {{"Spine:Length", 5.0f},
                                      {"Spine:Start angle", 0.35f},
                                      {"Spine:Disturbance", 0.2f},
                                      {"Bifurcation:Chance", 0.6f},
                                      {"Spine:Break chance", 0.3f},
                                      {"Branch:Cap:Border", 0.2f},
                                      {"Segments:Cap", 3.0f},
                                      {"Segments:Length", 40.0f},
                                      {"Branch:Welding:Enabled", 1.0f},
                                      {"Generation:First", 0.3f},
                                      {"Generation:Last", 0.9f}});
    }

    // Welded branches and leaves on the first spine level.
    CGenerator* pTwigs = AddBranchGenerator(model, pFirstLevel, 2.0f);
    if (pTwigs == nullptr)
        return false;
    pTwigs->SetName("Branches on spines");
    // Branch generators name their properties differently from Spine generators:
    // "Spine:Length:Absolute" and "Skin:Welding:Enabled" here, "Spine:Length" and
    // "Branch:Welding:Enabled" there.
    SetGeneratorValues(*pTwigs, {{"Spine:Length:Absolute", 1.5f},
                                 {"Skin:Radius:Absolute", 0.06f},
                                 {"Skin:Welding:Enabled", 1.0f},
                                 {"Generation:First", 0.3f},
                                 {"Generation:Last", 0.7f}});
    // The mesh is added first because the material is built with its id.
    const int32_t nLeafMaterial = AddSampleLeafMaterial(model, AddSampleLeafMesh(model));
    if (AddLeafMeshGenerator(model, pFirstLevel, nLeafMaterial, 4.0f, 0.5f) == nullptr)
        return false;

    // Welded spines on the branch trunk.
    CGenerator* pOnBranch = AddGenerator(model, pTrunk, "Spine", 3.0f);
    if (pOnBranch == nullptr)
        return false;
    pOnBranch->SetName("Spines on the branch trunk");
    SetGeneratorValues(*pOnBranch, {{"Spine:Length", 4.0f},
                                    {"Spine:Start angle", 0.3f},
                                    {"Branch:Welding:Enabled", 1.0f},
                                    {"Bifurcation:Chance", 0.0f},
                                    {"Generation:First", 0.4f},
                                    {"Generation:Last", 0.8f}});

    // One hand-drawn spine near the top of the spine trunk.
    CGenerator* pDrawn = AddGenerator(model, pSpineTrunk, "Spine", 1.0f);
    if (pDrawn == nullptr)
        return false;
    pDrawn->SetName("Drawn spine");
    // No length is set, as the curve comes from DrawnControlPoints after the first compute. Equal
    // First and Last values pin the start at 0.85.
    SetGeneratorValues(*pDrawn, {{"Spine:Start angle", 0.25f},
                                 {"Branch:Radius", 0.15f},
                                 {"Branch:Radius style", 0.0f},
                                 {"Segments:Accuracy", 30.0f},
                                 {"Generation:First", 0.85f},
                                 {"Generation:Last", 0.85f}});

    // The optional parts come before the seeding and the first compute, so that both take them in.
    // A variant without fronds or forces skips the call and does not count as failed.
    if (shape.m_bFronds && !AddSpineFronds(model, *pSpineTrunk, *pFirstLevel))
        return false;
    if (shape.m_bForces && !AddSampleForces(model))
        return false;
    RandomizeSeeds(model, shape.m_uSeed);
    // The generation editor's order values, so that opening the sample changes none.
    model.UpdateOrderValues();
    // The nodes come out of this compute; the drawn spine's node cannot be edited before it.
    if (!model.Compute())
        return false;
    // With no node to draw on, the computed tree is still a valid result.
    if (pDrawn->m_vNodes.empty())
        return true;
    CNode* pNode = pDrawn->m_vNodes.front();
    // Passing the node's own position and frame keeps the drawn spine where the generator placed
    // it.
    pNode->SetHandDrawn(true, pNode->GetPosition(), pNode->GetFrame(), 1.0f);
    if (SHandDrawnRecord* pRecord = pNode->GetHandDrawnRecord())
    {
        pRecord->m_vTransformedControlPoints = DrawnControlPoints();
        // One style per control point, sized from the same list so that both arrays keep equal
        // lengths.
        pRecord->m_vControlPointStyles.assign(DrawnControlPoints().size(), 2);
        // The record was written to directly, so the node is invalidated and a compute requested
        // before the final Compute rebuilds the spine from its new points.
        pNode->Invalidate();
        model.RequestCompute();
    }
    return model.Compute();
}

}  // namespace SampleModels
