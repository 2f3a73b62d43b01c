/*
 * Builds complete plant models in code, and gives existing branch generators bark and foliage.
 * BuildPlantSample looks a name up in kPlants, runs that entry's builder on the document's model,
 * then sets the seeds, updates the order values and computes. A builder makes its materials and
 * cut-out meshes, refreshes the material choices, and only then gives generators their material
 * ids. Generators are added parent first, because each one needs its parent's pointer. DressPlant
 * uses the same material and leaf helpers on branches made elsewhere, but does not compute the
 * model itself.
 */
#include "dadedor/document/PlantSamples.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "dadedor/assets/Assets.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/CollisionObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumSysApp.h"

namespace PlantSamples {

// Every picture name set here starts with this prefix. DressPlant looks for the same prefix to put
// another folder in its place, so the two uses have to stay in step.
const char* const kTextureFolder = "../textures/";

namespace {

using SampleModels::AddGenerator;
using SampleModels::SetFirstRow;
using SampleModels::SetGeneratorValues;

// ---- materials ----

// A material whose colour (and, for a cut-out, opacity from the same picture's alpha) and
// normal maps name the pictures "<stem>_color.png" and "<stem>_normal.png".
int32_t AddTexturedMaterial(CTreeModel& model, const char* pszName, const std::string& stem, bool bCutout)
{
    // The answer 0 means that there is no material; AddCutoutMaterial tests for it before it
    // attaches a mesh.
    SMaterialAsset* pMaterial = model.GetAssets().GetMaterial(SampleModels::AddSampleMaterial(model, pszName));
    if (pMaterial == nullptr)
        return 0;
    SMaterialAsset& material = *pMaterial;
    material.m_bTwoSided = bCutout;
    const std::string folder = kTextureFolder;
    material.m_aMaps[MAP_COLOR].m_sTexFilename = folder + stem + "_color.png";
    material.m_aMaps[MAP_NORMAL].m_sTexFilename = folder + stem + "_normal.png";
    if (bCutout)
    {
        SMaterialMap& opacity = material.m_aMaps[MAP_OPACITY];
        opacity.m_sTexFilename = folder + stem + "_color.png";
        opacity.m_nTexSource = 4;  // alpha
    }
    // A leaf lets some light through and shines a little; bark is matte.
    const float fSpecular = bCutout ? 0.25f : 0.08f;
    SMaterialMap& specular = material.m_aMaps[MAP_SPECULAR];
    specular.m_fColorX = specular.m_fColorY = specular.m_fColorZ = fSpecular;
    if (bCutout)
    {
        SMaterialMap& subsurface = material.m_aMaps[MAP_SUBSURFACE_AMOUNT];
        subsurface.m_fColorX = subsurface.m_fColorY = subsurface.m_fColorZ = 0.3f;
    }
    return material.m_nID;
}

// ---- meshes ----

// One level of a flat cut-out mesh along +Y (y from 0 to 1, face along +Z): nRows rows of
// nColumns + 1 vertices spanning the half-width fHalf(y) each side of x = 0, texture
// coordinates (0.5 + x, y), so that the picture's middle column runs up the mesh.
void BuildOutlineLevel(SMeshLod& lod, int nRows, int nColumns, const std::function<float(float)>& fHalf)
{
    // Whatever the level held before is dropped, because the vertices are appended below and the
    // indices count from the first of them.
    lod.m_vVertices.clear();
    lod.m_vIndices.clear();
    lod.m_vQuadIndices.clear();
    lod.m_sFilename.clear();
    // There is one more line of vertices than there are rows: 8 rows and 2 columns give 9 lines of
    // 3 vertices, 27 in all. Both counts are divisors and must be at least 1.
    for (int r = 0; r <= nRows; ++r)
    {
        const float y = static_cast<float>(r) / static_cast<float>(nRows);
        const float w = fHalf(y);
        for (int c = 0; c <= nColumns; ++c)
        {
            // For 2 columns the bracket gives -1, 0 and 1, so the vertices lie at -w, 0 and w; for
            // 1 column only the two edges remain.
            const float x = w * (2.0f * static_cast<float>(c) / static_cast<float>(nColumns) - 1.0f);
            lod.m_vVertices.push_back(SampleModels::FlatMeshVertex(x, y));
        }
    }
    const uint32_t uiRow = static_cast<uint32_t>(nColumns + 1);
    for (uint32_t r = 0; r < static_cast<uint32_t>(nRows); ++r)
        for (uint32_t c = 0; c < static_cast<uint32_t>(nColumns); ++c)
        {
            // Here a and b are the lower left and right corners of a cell, d and e the ones above
            // them. Both triangles and the quad run counter-clockwise seen from +Z, which makes
            // that side the face. With 2 columns uiRow is 3, and the cell r = 1, c = 0 gets a = 3,
            // b = 4, d = 6 and e = 7.
            const uint32_t a = r * uiRow + c, b = a + 1, d = a + uiRow, e = d + 1;
            lod.m_vIndices.insert(lod.m_vIndices.end(), {a, b, e, a, e, d});
            lod.m_vQuadIndices.insert(lod.m_vQuadIndices.end(), {a, b, e, d});
        }
    SampleModels::SetMeshLevelBox(lod);
}

// An embedded cut-out mesh of three levels (rows 8, 4 and 1), unit length, wind weights rising
// to the tip. Answers its id.
int32_t AddOutlineMesh(CTreeModel& model, const char* pszName, const std::function<float(float)>& fHalf,
                       int nColumns)
{
    // A missing mesh is answered with -1, whereas a missing material is answered with 0. Callers
    // must not mix up the two.
    SMeshAsset* pMesh = SampleModels::AddLeafShapedMesh(model, pszName);
    if (pMesh == nullptr)
        return -1;
    SMeshAsset& mesh = *pMesh;
    const int anRows[SMeshAsset::kLodCount] = {8, 4, 1};
    // The loop also stops at the levels the mesh really has. Only the finest level gets the
    // requested columns; the coarser ones span the width with a single cell.
    for (int k = 0; k < SMeshAsset::kLodCount && static_cast<size_t>(k) < mesh.m_vLods.size(); ++k)
        BuildOutlineLevel(mesh.m_vLods[k], anRows[k], k == 0 ? nColumns : 1, fHalf);
    CAssets::LoadMesh(mesh, -1);
    return mesh.m_nID;
}

// The broadleaf picture's outline (its blade from 0.1 to 0.97 of the height, half-width up to
// 0.36), widened a little so that the serrated edge stays inside the mesh.
float BroadleafHalfWidth(float y)
{
    // Below y = 0.1 t is held at 0, which leaves a strip of half-width 0.04 for the stalk. The
    // exponent 0.8 moves the sine's peak from t = 0.5 down to about 0.42, so the leaf is widest
    // below its middle, and the last factor takes more off towards the tip. For y = 0.5, t is
    // about 0.46 and the half-width about 0.36.
    const float t = std::min(std::max((y - 0.1f) / 0.87f, 0.0f), 1.0f);
    return 0.04f + 0.36f * std::sin(3.14159265f * std::pow(t, 0.8f)) * (1.0f - 0.25f * t);
}

// Makes the two-sided material with its opacity map and attaches the mesh when both ids are
// usable. A mesh id of -1 means no mesh: BuildPalm passes it because its picture goes on a frond
// generator, not on leaf meshes. A failed AddOutlineMesh gives the same value, so the material
// then still comes back, without a mesh.
int32_t AddCutoutMaterial(CTreeModel& model, const char* pszName, const std::string& stem, int32_t nMeshId)
{
    const int32_t nId = AddTexturedMaterial(model, pszName, stem, true);
    if (nId != 0 && nMeshId >= 0)
        model.GetAssets().SetMaterialCutoutMesh(nId, nMeshId, false);
    return nId;
}

// A branch level: nCount per parent between the positions, the length a share of the parent's.
CGenerator* AddBranches(CTreeModel& model, CGenerator* pParent, const char* pszName, float fCount,
                        const SampleModels::GeneratorValues& values)
{
    CGenerator* pBranches = AddGenerator(model, pParent, "Branch", fCount);
    if (pBranches == nullptr)
        return nullptr;
    pBranches->SetName(pszName);
    // The absolute length is cleared before the caller's values are set, so that a level's length
    // comes from the parent's share alone unless the caller says otherwise. The order matters:
    // BuildPalm sets an absolute length of 4.5 through values, which this line would wipe out if
    // it came second.
    SetGeneratorValues(*pBranches, {{"Spine:Length:Absolute", 0.0f}});
    SetGeneratorValues(*pBranches, values);
    return pBranches;
}

// The property's curve over the position on the parent (0 at the parent's base, 1 at its tip):
// a straight line from fBase to fTip, both as shares of the property's value.
void ShapeAlongParent(CGenerator& generator, const char* pszName, float fBase, float fTip)
{
    // A property that is missing, is no spline property or has no parent curves is left as it is,
    // without a message.
    auto* pCurve = dynamic_cast<CSplineProperty*>(generator.FindProperty(pszName));
    if (pCurve == nullptr || !pCurve->m_bHasParentCurves)
        return;
    LumBezierSpline curve;
    // Both control points take the direction of the line between them, which keeps the Bezier
    // curve straight. From 1.0 to 0.45 the slope is -0.55, and half way along the parent the curve
    // stands at 0.725.
    const LumVector2 slope{1.0f, fTip - fBase};
    curve.AddControlPoint(LumVector2{0.0f, fBase}, slope, 0.3f);
    curve.AddControlPoint(LumVector2{1.0f, fTip}, slope, 0.3f);
    pCurve->SetListCurve(curve);
}

// The property's variance (a random spread of ± fVariance around its value).
void SetVariance(CGenerator& generator, const char* pszName, float fVariance)
{
    // A name that leads to no spline property is passed over silently, so a misspelt one shows
    // only in the plant.
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(generator.FindProperty(pszName)))
        pCurve->m_fVariance = fVariance;
}

// Leaf meshes of the material's cut-out mesh.
CGenerator* AddLeaves(CTreeModel& model, CGenerator* pParent, const char* pszName, int32_t nMaterialId, float fCount,
                      float fSize, const SampleModels::GeneratorValues& values)
{
    CGenerator* pLeaves = SampleModels::AddLeafMeshGenerator(model, pParent, nMaterialId, fCount, fSize);
    if (pLeaves == nullptr)
        return nullptr;
    pLeaves->SetName(pszName);
    // The caller's values come after the count and size given at creation, so an entry for the
    // same property wins.
    SetGeneratorValues(*pLeaves, values);
    return pLeaves;
}

// Selects the wind algorithm and one of the CFan::STYLE_ values, each only where the fan has that
// property. The fan is refreshed once, after both are set, so that it works from the final pair. A
// model without a fan is passed over and does not make the builder fail.
void SetWind(CTreeModel& model, int nStyle)
{
    if (CFan* pFan = model.GetFan())
    {
        if (pFan->m_pAlgorithm != nullptr)
            pFan->m_pAlgorithm->SetInt(CFan::ALGORITHM_UE4);
        if (pFan->m_pStyle != nullptr)
            pFan->m_pStyle->SetInt(nStyle);
        pFan->Refresh();
    }
}

// Three levels of detail on the Tree generator, from the given distances.
void SetLevelsOfDetail(CTreeModel& model, float fNear, float fFar)
{
    CGenerator* pTree = model.FindTreeGenerator();
    if (pTree == nullptr)
        return;
    // The billboard distances follow from fFar: for 200 the change starts at 260 and ends at 320,
    // beyond the far distance. Without a Tree generator nothing is set.
    SetGeneratorValues(*pTree, {{"Level of Detail:Enabled", 1.0f},
                                {"Level of Detail:Count", 3.0f},
                                {"Level of Detail:Near", fNear},
                                {"Level of Detail:Far", fFar},
                                {"Level of Detail:Billboard start", fFar * 1.3f},
                                {"Level of Detail:Billboard end", fFar * 1.6f}});
}

// Adds a collision capsule that stands on the origin and reaches up the z axis to fHeight. The
// tree builders return its answer as their own, so a capsule that cannot be made fails the whole
// sample.
bool AddTrunkCapsule(CTreeModel& model, float fRadius, float fHeight)
{
    CCollisionObject* pCapsule = ObjectManager::CreateCollisionObject(&model);
    if (pCapsule == nullptr)
        return false;
    pCapsule->SetName("Trunk capsule");
    pCapsule->SetFromPoints(LumVector3{0.0f, 0.0f, 0.0f}, fRadius, true, LumVector3{0.0f, 0.0f, fHeight});
    return true;
}

// ---- the plants ----

// An upright trunk with three levels of welded branches, leaf meshes of the broadleaf picture on
// the last two levels.
bool BuildBroadleaf(CTreeModel& model)
{
    CGenerator* pTrunk = SampleModels::StartTree(model, 1.0f, 0.7f, 14.0f);
    if (pTrunk == nullptr)
        return false;
    const int32_t nBark = AddTexturedMaterial(model, "Furrowed bark", "bark_furrowed", false);
    const int32_t nLeaf = AddCutoutMaterial(model, "Broadleaf", "leaf_broadleaf",
                                            AddOutlineMesh(model, "Broadleaf", BroadleafHalfWidth, 2));
    // The choices are refreshed after the last material is made and before the first row names
    // one. The other builders and DressPlant keep this order too.
    model.RefreshMaterialChoices(true, false);
    SetFirstRow(*pTrunk, "Materials:Branch", nBark);
    SetGeneratorValues(*pTrunk, {{"UV Mapping:U:Absolute", 2.0f},
                                 {"UV Mapping:V:Scale", 1.0f},
                                 {"Segments:Radial:Absolute", 12.0f},
                                 {"Spine:Noise:Early:Amount", 0.15f},
                                 {"Displacement:Flares:Radius", 0.4f}});
    CGenerator* pLimbs = AddBranches(model, pTrunk, "Limbs", 9.0f,
                                     {{"Spine:Length:+ % of parent", 0.6f},
                                      {"Spine:Orientation:Start angle", 0.28f},
                                      {"Spine:Shape:Gravity", 0.08f},
                                      {"Spine:Noise:Early:Amount", 0.3f},
                                      {"Skin:Radius:+ % of parent", 0.55f},
                                      {"Segments:Radial:Absolute", 8.0f},
                                      {"Generation:First", 0.35f},
                                      {"Generation:Last", 0.95f},
                                      {"Skin:Welding:Enabled", 1.0f}});
    if (pLimbs == nullptr)
        return false;
    // The curve multiplies the share of 0.6. The limbs stand between 0.35 and 0.95 of the trunk,
    // where the curve gives about 0.81 and 0.48, so their lengths run from about 0.48 of the
    // trunk's down to 0.29 and the crown narrows upwards.
    ShapeAlongParent(*pLimbs, "Spine:Length:+ % of parent", 1.0f, 0.45f);
    CGenerator* pBranches = AddBranches(model, pLimbs, "Branches", 6.0f,
                                        {{"Spine:Length:+ % of parent", 0.5f},
                                         {"Spine:Orientation:Start angle", 0.25f},
                                         {"Spine:Shape:Gravity", 0.1f},
                                         {"Spine:Noise:Early:Amount", 0.4f},
                                         {"Skin:Radius:+ % of parent", 0.5f},
                                         {"Skin:Radius:Absolute", 0.012f},
                                         {"Segments:Radial:Absolute", 5.0f},
                                         {"Generation:First", 0.2f},
                                         {"Generation:Last", 0.95f}});
    // Branches and twigs keep a least radius: near their parents' tips they would otherwise be
    // too thin for their length and be removed (the length kill ratio).
    CGenerator* pTwigs = AddBranches(model, pBranches, "Twigs", 2.0f,
                                     {{"Spine:Length:+ % of parent", 0.45f},
                                      {"Spine:Orientation:Start angle", 0.25f},
                                      {"Spine:Noise:Early:Amount", 0.4f},
                                      {"Skin:Radius:+ % of parent", 0.5f},
                                      {"Skin:Radius:Absolute", 0.006f},
                                      {"Segments:Radial:Absolute", 3.0f},
                                      {"Generation:First", 0.15f},
                                      {"Generation:Last", 1.0f}});
    if (pBranches == nullptr || pTwigs == nullptr)
        return false;
    // The material row belongs to each generator, so the trunk's row above does not cover these
    // three levels.
    for (CGenerator* pBranch : {pLimbs, pBranches, pTwigs})
        SetFirstRow(*pBranch, "Materials:Branch", nBark);
    // One list serves both leaf generators, so a change here alters the outer and the inner leaves
    // alike.
    const SampleModels::GeneratorValues leafValues = {{"Generation:First", 0.1f},
                                                      {"Generation:Last", 1.0f},
                                                      {"Local Orientation:Sky influence", 0.5f},
                                                      {"Deformation:Fold", 0.25f},
                                                      {"Deformation:Curl", 0.15f}};
    // The test stops at the first failure: the inner leaves are not tried when those on the twigs
    // could not be made.
    if (AddLeaves(model, pTwigs, "Leaves", nLeaf, 13.0f, 1.3f, leafValues) == nullptr ||
        AddLeaves(model, pBranches, "Inner leaves", nLeaf, 6.0f, 1.3f, leafValues) == nullptr)
        return false;
    SetWind(model, CFan::STYLE_BEST);
    SetLevelsOfDetail(model, 60.0f, 200.0f);
    return AddTrunkCapsule(model, 0.7f, 8.0f);
}

// A straight trunk with whorls of near-level branches, shorter towards the top, that carry
// needle cards of the sprig picture.
bool BuildConifer(CTreeModel& model)
{
    CGenerator* pTrunk = SampleModels::StartTree(model, 1.0f, 0.4f, 16.0f);
    if (pTrunk == nullptr)
        return false;
    const int32_t nBark = AddTexturedMaterial(model, "Conifer bark", "bark_furrowed", false);
    // A half-width of 0.5 at every height makes a full square card: x runs from -0.5 to 0.5, so
    // the texture coordinate 0.5 + x covers the whole width of the picture.
    const int32_t nNeedles = AddCutoutMaterial(model, "Needles", "leaf_needles",
                                               AddOutlineMesh(model, "Needle sprig", [](float) { return 0.5f; }, 1));
    model.RefreshMaterialChoices(true, false);
    SetFirstRow(*pTrunk, "Materials:Branch", nBark);
    SetGeneratorValues(*pTrunk, {{"UV Mapping:U:Absolute", 2.0f}, {"Segments:Radial:Absolute", 10.0f}});
    CGenerator* pBranches = AddBranches(model, pTrunk, "Branches", 55.0f,
                                        {{"Spine:Length:+ % of parent", 0.3f},
                                         {"Spine:Orientation:Start angle", 0.4f},
                                         {"Spine:Shape:Gravity", 0.04f},
                                         {"Spine:Noise:Early:Amount", 0.2f},
                                         {"Skin:Radius:+ % of parent", 0.25f},
                                         {"Segments:Radial:Absolute", 4.0f},
                                         {"Generation:First", 0.15f},
                                         {"Generation:Last", 0.97f}});
    if (pBranches == nullptr)
        return false;
    // The curve drops to 0.12, much further than the broadleaf's 0.45, and this gives the conifer
    // its cone: the share falls from 0.3 at the trunk's base to 0.036 at its tip.
    ShapeAlongParent(*pBranches, "Spine:Length:+ % of parent", 1.0f, 0.12f);
    CGenerator* pShoots = AddBranches(model, pBranches, "Shoots", 6.0f,
                                      {{"Spine:Length:+ % of parent", 0.35f},
                                       {"Spine:Orientation:Start angle", 0.3f},
                                       {"Skin:Radius:+ % of parent", 0.5f},
                                       {"Skin:Radius:Absolute", 0.004f},  // none too thin to keep
                                       {"Segments:Radial:Absolute", 3.0f},
                                       {"Generation:First", 0.15f},
                                       {"Generation:Last", 0.9f}});
    if (pShoots == nullptr)
        return false;
    SetFirstRow(*pBranches, "Materials:Branch", nBark);
    SetFirstRow(*pShoots, "Materials:Branch", nBark);
    // Crossed sprig cards lying along the shoots, so that they show from every side.
    const SampleModels::GeneratorValues sprigValues = {{"Generation:First", 0.05f},
                                                       {"Generation:Last", 1.0f},
                                                       {"Local Orientation:Align", 0.8f},
                                                       {"Leaves:Cross", 1.0f},
                                                       {"Deformation:Fold", 0.2f}};
    // The branches and their shoots share the sprig values and differ in count and size: 5 cards
    // of size 1.6 against 2 of size 1.2.
    if (AddLeaves(model, pBranches, "Needle cards", nNeedles, 5.0f, 1.6f, sprigValues) == nullptr ||
        AddLeaves(model, pShoots, "Shoot needle cards", nNeedles, 2.0f, 1.2f, sprigValues) == nullptr)
        return false;
    SetWind(model, CFan::STYLE_BEST);
    SetLevelsOfDetail(model, 60.0f, 200.0f);
    return AddTrunkCapsule(model, 0.5f, 6.0f);
}

// A leaning spine trunk of ringed bark with a crown of drooping stalks, each carrying a frond of
// the frond picture.
bool BuildPalm(CTreeModel& model)
{
    if (!SampleModels::PrepareModel(model))
        return false;
    // The palm's trunk is a "Spine" generator, so the model is set up here without StartTree. The
    // old objects go before the new root is made, and the root has to exist before
    // FindTreeGenerator can supply the trunk's parent.
    model.DeleteAllObjects(true, false);
    model.CreateRootGenerator();
    const int32_t nBark = AddTexturedMaterial(model, "Palm bark", "bark_palm", false);
    const int32_t nFrond = AddCutoutMaterial(model, "Palm frond", "leaf_palm_frond", -1);
    model.RefreshMaterialChoices(true, false);
    CGenerator* pTrunk = AddGenerator(model, model.FindTreeGenerator(), "Spine", 1.0f);
    if (pTrunk == nullptr)
        return false;
    pTrunk->SetName("Trunk");
    SetFirstRow(*pTrunk, "Materials:Branch", nBark);
    // A "Spine" generator names its properties differently from a "Branch" one, for example
    // "Spine:Length" instead of "Spine:Length:Absolute", so value lists cannot be shared between
    // the two kinds. The chances of 0 for breaks and bifurcations keep the trunk in one piece
    // whatever the seed.
    SetGeneratorValues(*pTrunk, {{"Spine:Length", 11.0f},
                                 {"Spine:Start angle", 0.04f},
                                 {"Spine:Disturbance", 0.08f},
                                 {"Spine:Break chance", 0.0f},
                                 {"Bifurcation:Chance", 0.0f},
                                 {"Branch:Radius", 0.32f},
                                 {"Branch:Radius style", 0.0f},
                                 {"Branch:Flares:Number", 5.0f},
                                 {"Branch:Flares:Height", 0.8f},
                                 {"Texture Coordinates:Base:V tile", 4.0f},
                                 {"Segments:Length", 30.0f},
                                 {"Segments:Radial", 12.0f},
                                 {"Generation:First", 0.0f},
                                 {"Generation:Last", 0.0f}});
    // Length and radius are absolute here and the parent's shares are 0, so changing the trunk
    // does not resize the stalks. They all start in the top 4 % of the trunk, which leaves the
    // rest of it bare.
    CGenerator* pStalks = AddBranches(model, pTrunk, "Frond stalks", 14.0f,
                                      {{"Spine:Length:Absolute", 4.5f},
                                       {"Spine:Length:+ % of parent", 0.0f},
                                       {"Spine:Orientation:Start angle", 0.3f},
                                       {"Spine:Shape:Gravity", 0.5f},
                                       {"Skin:Radius:Absolute", 0.07f},
                                       {"Skin:Radius:+ % of parent", 0.0f},
                                       {"Segments:Radial:Absolute", 4.0f},
                                       {"Generation:First", 0.96f},
                                       {"Generation:Last", 1.0f}});
    if (pStalks == nullptr)
        return false;
    // With 0.3 ± 0.12 the start angles lie between 0.18 and 0.42, which opens the crown instead of
    // lining the stalks up in one cone.
    SetVariance(*pStalks, "Spine:Orientation:Start angle", 0.12f);
    SetFirstRow(*pStalks, "Materials:Branch", nBark);
    CGenerator* pFronds = SampleModels::AddFrondGenerator(model, pStalks, nFrond, 0);
    if (pFronds == nullptr)
        return false;
    pFronds->SetName("Fronds");
    SetGeneratorValues(*pFronds, {{"Shape:Boundary:Start", 0.05f},
                                  {"Shape:Scale:Width", 0.5f},
                                  {"Shape:Fold", 0.3f},
                                  {"Material:Two sided", 1.0f},
                                  {"Segments:Accuracy", 16.0f}});
    SetWind(model, CFan::STYLE_PALM);
    SetLevelsOfDetail(model, 60.0f, 200.0f);
    return AddTrunkCapsule(model, 0.4f, 10.0f);
}

// Five stems from one base, twiggy branches with small leaves and flower heads facing the sky.
bool BuildShrub(CTreeModel& model)
{
    CGenerator* pStems = SampleModels::StartTree(model, 6.0f, 0.07f, 2.2f);
    if (pStems == nullptr)
        return false;
    pStems->SetName("Stems");
    // The radius that spreads the stems belongs to the Tree generator, not to the stems. If there
    // is none, the shrub is still built.
    if (CGenerator* pTree = model.FindTreeGenerator())
        SetGeneratorValues(*pTree, {{"Shape:Radius", 0.4f}});
    SetGeneratorValues(*pStems, {{"Spine:Orientation:Start angle", 0.38f}, {"Spine:Noise:Early:Amount", 0.5f}});
    // The start angles of 0.38 ± 0.06 run from 0.32 to 0.44. Together with the varied lengths
    // below this keeps the stems from looking like copies of each other.
    SetVariance(*pStems, "Spine:Orientation:Start angle", 0.06f);
    SetVariance(*pStems, "Spine:Length:Absolute", 0.4f);
    const int32_t nBark = AddTexturedMaterial(model, "Shrub bark", "bark_furrowed", false);
    const int32_t nLeaf = AddCutoutMaterial(model, "Shrub leaf", "leaf_broadleaf",
                                            AddOutlineMesh(model, "Shrub leaf", BroadleafHalfWidth, 2));
    // The flower is a full square card like the conifer's sprig, so its shape comes from the
    // picture's alpha and not from the outline.
    const int32_t nFlower = AddCutoutMaterial(model, "Flower", "flower",
                                              AddOutlineMesh(model, "Flower", [](float) { return 0.5f; }, 2));
    model.RefreshMaterialChoices(true, false);
    SetFirstRow(*pStems, "Materials:Branch", nBark);
    CGenerator* pBranches = AddBranches(model, pStems, "Branches", 8.0f,
                                        {{"Spine:Length:+ % of parent", 0.5f},
                                         {"Spine:Orientation:Start angle", 0.25f},
                                         {"Spine:Noise:Early:Amount", 0.5f},
                                         {"Skin:Radius:+ % of parent", 0.6f},
                                         {"Skin:Radius:Absolute", 0.002f},  // none too thin to keep
                                         {"Segments:Radial:Absolute", 4.0f},
                                         {"Generation:First", 0.25f},
                                         {"Generation:Last", 0.95f}});
    if (pBranches == nullptr)
        return false;
    SetFirstRow(*pBranches, "Materials:Branch", nBark);
    // Leaves cover the branches almost from their base, while those on the stems begin at 0.3,
    // which keeps the foot of the shrub bare.
    if (AddLeaves(model, pBranches, "Leaves", nLeaf, 14.0f, 0.3f,
                  {{"Generation:First", 0.05f},
                   {"Generation:Last", 1.0f},
                   {"Local Orientation:Sky influence", 0.5f},
                   {"Deformation:Fold", 0.3f}}) == nullptr ||
        AddLeaves(model, pStems, "Stem leaves", nLeaf, 10.0f, 0.3f,
                  {{"Generation:First", 0.3f}, {"Generation:Last", 1.0f}, {"Local Orientation:Sky influence", 0.5f}}) ==
            nullptr)
        return false;
    // Flowers begin at 0.6 of a branch, so they gather in its outer part, among the leaves that
    // reach the tip as well.
    if (AddLeaves(model, pBranches, "Flowers", nFlower, 3.0f, 0.4f,
                  {{"Generation:First", 0.6f}, {"Generation:Last", 1.0f}, {"Local Orientation:Sky influence", 0.4f}}) ==
        nullptr)
        return false;
    SetWind(model, CFan::STYLE_BETTER);
    SetLevelsOfDetail(model, 30.0f, 100.0f);
    // Unlike the three trees the shrub gets no capsule, so no step after the flowers can make it
    // fail.
    return true;
}

// Blades of grass: short, hidden stems fanning out from one base, each with crossed tufts of the
// grass picture standing up.
bool BuildGrass(CTreeModel& model)
{
    CGenerator* pStems = SampleModels::StartTree(model, 9.0f, 0.02f, 0.5f);
    if (pStems == nullptr)
        return false;
    pStems->SetName("Tuft stems");
    if (CGenerator* pTree = model.FindTreeGenerator())
        SetGeneratorValues(*pTree, {{"Shape:Radius", 0.35f}});
    // The stems are only carriers: they fan the tufts out, and a visibility of 0 keeps their own
    // surface out of the picture. They need no bark material for that reason.
    SetGeneratorValues(*pStems, {{"Spine:Orientation:Start angle", 0.45f}, {"Skin:Visibility", 0.0f}});
    SetVariance(*pStems, "Spine:Orientation:Start angle", 0.05f);
    const int32_t nGrass = AddCutoutMaterial(model, "Grass", "grass_blades",
                                             AddOutlineMesh(model, "Grass tuft", [](float) { return 0.5f; }, 2));
    model.RefreshMaterialChoices(true, false);
    // First and last position are both 0, which puts the one tuft of each stem at the stem's base,
    // where the blades meet the ground.
    if (AddLeaves(model, pStems, "Tufts", nGrass, 1.0f, 0.9f,
                  {{"Generation:First", 0.0f},
                   {"Generation:Last", 0.0f},
                   {"Local Orientation:Align", 1.0f},
                   {"Leaves:Cross", 1.0f}}) == nullptr)
        return false;
    SetWind(model, CFan::STYLE_BETTER);
    // Small plants change level much sooner than the trees with their 60 and 200. Here the
    // billboard change runs from 65 to 80.
    SetLevelsOfDetail(model, 15.0f, 50.0f);
    return true;
}

// Ties the name a caller asks for to the builder that makes the plant and to the seed used after
// it. A builder answers false when a generator it depends on could not be made.
struct SPlant
{
    const char* m_pszName;
    bool (*m_pBuild)(CTreeModel&);
    uint32_t m_uSeed;
};

// A row added here is enough for a new plant: both the list of names and the lookup walk this
// table in its order. The names must stay unique, because the lookup ends at the first match.
// Changing a seed changes the plant that is built.
const SPlant kPlants[] = {
    {"broadleaf_tree", BuildBroadleaf, 11}, {"conifer", BuildConifer, 12},      {"palm", BuildPalm, 13},
    {"flowering_shrub", BuildShrub, 14},    {"grass_clump", BuildGrass, 15},
};

}  // namespace

// Gives every generator in vBranches the bark, but hangs foliage on the last one only, so the
// caller has to list the level that bears leaves last. The pointers are used unchecked and must
// not be null. The answer holds the one leaf generator made, or nothing; an empty input returns
// before the model is touched.
std::vector<CGenerator*> DressPlant(CTreeModel& model, const std::vector<CGenerator*>& vBranches,
                                    const SPlantLook& look)
{
    std::vector<CGenerator*> vMade;
    if (vBranches.empty())
        return vMade;
    // The materials name their pictures in the look's folder instead of the samples' one.
    const auto rename = [&model, &look](int32_t nId) {
        SMaterialAsset* pMaterial = model.GetAssets().GetMaterial(nId);
        if (pMaterial == nullptr)
            return;
        // Only names that begin with the samples' folder are changed, so maps without a picture
        // stay empty. The look's folder is put in front as it stands and has to bring its own
        // trailing slash: with "pics/", "../textures/leaf_needles_color.png" becomes
        // "pics/leaf_needles_color.png".
        const std::string relative = kTextureFolder;
        for (SMaterialMap& map : pMaterial->m_aMaps)
            if (map.m_sTexFilename.compare(0, relative.size(), relative) == 0)
                map.m_sTexFilename = look.m_sTextureFolder + map.m_sTexFilename.substr(relative.size());
    };
    const int32_t nBark = AddTexturedMaterial(model, "Bark", "bark_furrowed", false);
    rename(nBark);
    // For any other kind of foliage this stays 0, and neither a leaf material nor a leaf generator
    // is made.
    int32_t nLeaf = 0;
    if (look.m_nFoliage == SPlantLook::FOLIAGE_BROADLEAF)
        nLeaf = AddCutoutMaterial(model, "Broadleaf", "leaf_broadleaf",
                                  AddOutlineMesh(model, "Broadleaf", BroadleafHalfWidth, 2));
    else if (look.m_nFoliage == SPlantLook::FOLIAGE_NEEDLES)
        nLeaf = AddCutoutMaterial(model, "Needles", "leaf_needles",
                                  AddOutlineMesh(model, "Needle sprig", [](float) { return 0.5f; }, 1));
    rename(nLeaf);
    model.RefreshMaterialChoices(true, false);
    for (CGenerator* pBranch : vBranches)
    {
        SetFirstRow(*pBranch, "Materials:Branch", nBark);
        // Only the subdivision target changes the skin type; for the others it stays as the branch
        // came. A generator without that property is passed over.
        if (look.m_nTarget == SPlantLook::TARGET_SUBDIVISION)
            if (LumProperty* pSkin = pBranch->FindProperty("Skin:Type"))
                pSkin->SetInt(1);
    }
    // The distances grow with the plant: a height of 10 gives 40 and 140, and a billboard change
    // from 182 to 224. Other targets keep the levels of detail the model already has.
    if (look.m_nTarget == SPlantLook::TARGET_REAL_TIME)
        SetLevelsOfDetail(model, 4.0f * look.m_fHeight, 14.0f * look.m_fHeight);
    // Leaves about a tenth of a sample's height on it, as on the broadleaf and the conifer.
    const float fSize = 0.09f * look.m_fHeight;
    // For a height of 14 the size is 1.26, close to the 1.3 that BuildBroadleaf uses.
    CGenerator* pLeaves = nullptr;
    if (look.m_nFoliage == SPlantLook::FOLIAGE_BROADLEAF)
        pLeaves = AddLeaves(model, vBranches.back(), "Leaves", nLeaf, 16.0f, fSize,
                            {{"Generation:First", 0.1f},
                             {"Generation:Last", 1.0f},
                             {"Local Orientation:Sky influence", 0.5f},
                             {"Deformation:Fold", 0.25f},
                             {"Deformation:Curl", 0.15f}});
    else if (look.m_nFoliage == SPlantLook::FOLIAGE_NEEDLES)
        pLeaves = AddLeaves(model, vBranches.back(), "Needle cards", nLeaf, 12.0f, fSize,
                            {{"Generation:First", 0.05f},
                             {"Generation:Last", 1.0f},
                             {"Local Orientation:Align", 0.8f},
                             {"Leaves:Cross", 1.0f},
                             {"Deformation:Fold", 0.2f}});
    // Leaves that could not be made are not reported: the answer is empty, just as without
    // foliage, while the bark and the new materials stay in the model.
    if (pLeaves != nullptr)
        vMade.push_back(pLeaves);
    return vMade;
}

const std::vector<std::string>& GetPlantSampleNames()
{
    // The list is filled on the first call and kept until the program ends, so callers may hold on
    // to the reference.
    static const std::vector<std::string> s_vNames = [] {
        std::vector<std::string> v;
        for (const SPlant& plant : kPlants)
            v.push_back(plant.m_pszName);
        return v;
    }();
    return s_vNames;
}

bool BuildPlantSample(CTreeDocument& document, const std::string& name)
{
    for (const SPlant& plant : kPlants)
    {
        if (name != plant.m_pszName)
            continue;
        CTreeModel& model = document.GetModel();
        // A builder that fails part of the way leaves behind what it had made so far, since
        // nothing here restores the model.
        if (!plant.m_pBuild(model))
        {
            LumSysApp::PrintMessage("<error> The plant sample [%s] could not be built.\n", name.c_str());
            return false;
        }
        // Fixed seeds, so that the same build writes the same files.
        SampleModels::RandomizeSeeds(model, plant.m_uSeed);
        // Computing comes last, so that it works with the final seeds and order values, and its
        // answer decides whether the sample counts as built.
        model.UpdateOrderValues();
        return model.Compute();
    }
    LumSysApp::PrintMessage("<error> There is no plant sample [%s].\n", name.c_str());
    return false;
}

} // namespace PlantSamples
