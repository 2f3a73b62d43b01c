#include "dadedor/document/SurfaceSamples.h"

#include <algorithm>
#include <cmath>

#include "dadedor/assets/AssetIds.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/document/SampleModels.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumProperty.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "dadedor/tree_model/TreeModel.h"

namespace SurfaceSamples {

namespace {

using SampleModels::SetGeneratorValues;

// "Skin:Type" of a SubD surface whose children cut arbitrary holes.
constexpr float kSubdArbitrary = 2.0f;

bool BuildSubdTree(CTreeModel& model, int nTreeLevel)
{
    CGenerator* pTrunk = SampleModels::StartTree(model, 1.0f, 1.0f, 20.0f);
    CGenerator* pTree = model.FindTreeGenerator();
    if (pTrunk == nullptr || pTree == nullptr)
        return false;
    SetGeneratorValues(*pTree, {{"Subdivision:Level", nTreeLevel >= 0 ? static_cast<float>(nTreeLevel) : 2.0f},
                                {"Subdivision:Relax", 0.25f}});
    // Blunt ends: a tip that closes to a point would fold its cage's last ring onto itself.
    SetGeneratorValues(*pTrunk, {{"Skin:Type", kSubdArbitrary}});
    SampleModels::MakeEndsBlunt(*pTrunk);
    CGenerator* pBranches = SampleModels::AddBranchGenerator(model, pTrunk, 4.0f);
    if (pBranches == nullptr)
        return false;
    pBranches->SetName("Branches 1");
    SetGeneratorValues(*pBranches, {{"Skin:Type", kSubdArbitrary},
                                    {"Spine:Length:Absolute", 0.0f},
                                    {"Spine:Length:+ % of parent", 0.4f},
                                    {"Spine:Orientation:Start angle", 0.3f},
                                    {"Generation:First", 0.3f},
                                    {"Generation:Last", 0.7f}});
    SampleModels::MakeEndsBlunt(*pBranches);
    // A cage of its own on the trunk, with branches that refine to its level.
    CGenerator* pCage = SampleModels::AddGenerator(model, pTrunk, "Cage", 1.0f);
    if (pCage == nullptr)
        return false;
    pCage->SetName("Cage");
    SetGeneratorValues(*pCage, {{"Subdivision:Level", 1.0f}, {"Subdivision:Relax", 0.0f}});
    CGenerator* pCaged = SampleModels::AddBranchGenerator(model, pCage, 2.0f);
    if (pCaged == nullptr)
        return false;
    pCaged->SetName("Caged branches");
    SetGeneratorValues(*pCaged, {{"Skin:Type", kSubdArbitrary},
                                 {"Spine:Length:Absolute", 5.0f},
                                 {"Spine:Length:+ % of parent", 0.0f},
                                 {"Spine:Orientation:Start angle", 0.25f},
                                 {"Generation:First", 0.8f},
                                 {"Generation:Last", 0.9f}});
    SampleModels::MakeEndsBlunt(*pCaged);
    // The blunt ends closed: a cap on the trunk's top and on every branch end, refined with the
    // branch it closes.
    for (CGenerator* pParent : {pTrunk, pBranches, pCaged})
    {
        CGenerator* pCap = SampleModels::AddCapGenerator(model, pParent, false, 0);
        if (pCap == nullptr)
            return false;
        pCap->SetName(pParent->GetName() + " cap");
    }
    return true;
}

// A sixteen-sided tube of radius 0.15 along +Y from 0 to 1, embedded in the model file, three
// levels (9, 5 and 2 rings) and two oriented anchors on its side. Answers its id.
int32_t AddSampleTubeMesh(CTreeModel& model)
{
    CAssets& assets = model.GetAssets();
    const uint32_t uiPosition = assets.AddMesh("Sample tube", -1);
    if (uiPosition >= assets.GetMeshes().size())
        return -1;
    SMeshAsset& mesh = assets.GetMeshes()[uiPosition];
    mesh.m_bEmbedded = true;
    mesh.m_bUnitized = true;
    const int anRings[3] = {9, 5, 2};
    const int nSides = 16;
    for (size_t k = 0; k < 3 && k < mesh.m_vLods.size(); ++k)
    {
        SMeshLod& lod = mesh.m_vLods[k];
        lod.m_sFilename.clear();
        lod.m_vVertices.clear();
        lod.m_vIndices.clear();
        lod.m_vQuadIndices.clear();
        for (int r = 0; r < anRings[k]; ++r)
            for (int c = 0; c <= nSides; ++c)
            {
                const float y = static_cast<float>(r) / static_cast<float>(anRings[k] - 1);
                const float a = 6.2831853f * static_cast<float>(c) / static_cast<float>(nSides);
                SMeshVertex v;
                v.m_afPosition[0] = 0.15f * std::cos(a);
                v.m_afPosition[1] = y;
                v.m_afPosition[2] = 0.15f * std::sin(a);
                v.m_afNormal[0] = std::cos(a);
                v.m_afNormal[2] = std::sin(a);
                v.m_afBinormal[1] = 1.0f;
                v.m_afTangent[0] = -std::sin(a);
                v.m_afTangent[2] = std::cos(a);
                v.m_afTexcoord[0] = static_cast<float>(c) / static_cast<float>(nSides);
                v.m_afTexcoord[1] = y;
                lod.m_vVertices.push_back(v);
            }
        for (int r = 0; r + 1 < anRings[k]; ++r)
            for (int c = 0; c < nSides; ++c)
            {
                const uint32_t a = static_cast<uint32_t>(r * (nSides + 1) + c), b = a + 1;
                const uint32_t d = a + static_cast<uint32_t>(nSides + 1), e = d + 1;
                for (uint32_t i : {a, d, e, a, e, b})
                    lod.m_vIndices.push_back(i);
                for (uint32_t i : {a, d, e, b})
                    lod.m_vQuadIndices.push_back(i);
            }
        SMeshLod::ResetBox(lod.m_afExtents);
        for (const SMeshVertex& v : lod.m_vVertices)
            SMeshLod::GrowBox(lod.m_afExtents, v.m_afPosition);
        std::copy(lod.m_afExtents, lod.m_afExtents + 6, lod.m_afOrigExtents);
        lod.m_fOrigScale = 1.0f;
    }
    CAssets::LoadMesh(mesh, -1);
    return mesh.m_nID;
}

// Two oriented anchors per level of the tube on the side facing +X, at heights 0.5 and 0.8: on
// the first triangle of the quad of column 0 there, their Y row pointing out of the side. The
// model file keeps them with the embedded levels.
void AddTubeAnchors(SMeshAsset& mesh)
{
    const int anRings[3] = {9, 5, 2};
    const int nSides = 16;
    for (size_t k = 0; k < 3 && k < mesh.m_vLods.size(); ++k)
    {
        SMeshLod& lod = mesh.m_vLods[k];
        lod.m_vLeafReferences.clear();
        const float fRows = static_cast<float>(anRings[k] - 1);
        for (float y : {0.5f, 0.8f})
        {
            const int r = std::min(static_cast<int>(y * fRows), anRings[k] - 2);
            const float f = y * fRows - static_cast<float>(r);
            SMeshLeafReference ref;
            ref.m_nTriangle = 6 * r * nSides;
            ref.m_fDistance = y;
            ref.m_afPosition[0] = 1.0f - f;
            ref.m_afPosition[1] = f;
            ref.m_afPosition[2] = 0.0f;
            const float afFrame[9] = {0, 1, 0, 1, 0, 0, 0, 0, -1};
            std::copy(afFrame, afFrame + 9, ref.m_afFrame);
            lod.m_vLeafReferences.push_back(ref);
        }
    }
}

CGenerator* AddBranchMeshGenerator(CTreeModel& model, CGenerator* pParent, int32_t nMaterialId, float fCount,
                                   const char* pszName)
{
    CGenerator* pGenerator = SampleModels::AddGenerator(model, pParent, "BranchMesh", fCount);
    if (pGenerator == nullptr)
        return nullptr;
    pGenerator->SetName(pszName);
    if (auto* pRows = dynamic_cast<LumMultiProperty*>(pGenerator->FindProperty("Mesh:Material")))
    {
        if (pRows->GetRowCount() == 0)
            pRows->AddRow();
        if (LumProperty* pMaterial = pRows->GetChild(0, 0))
            pMaterial->SetInt(nMaterialId);
        if (LumProperty* pMesh = pRows->GetChild(0, 1))
            pMesh->SetInt(AssetIds::kCutoutPrimary);
    }
    return pGenerator;
}

bool BuildMeshTree(CTreeModel& model, bool bMeshes)
{
    CGenerator* pTrunk = SampleModels::StartTree(model, 1.0f, 1.0f, 20.0f);
    if (pTrunk == nullptr)
        return false;
    CGenerator* pBranches = SampleModels::AddBranchGenerator(model, pTrunk, 4.0f);
    if (pBranches == nullptr)
        return false;
    pBranches->SetName("Branches 1");
    SetGeneratorValues(*pBranches, {{"Spine:Length:Absolute", 0.0f},
                                    {"Spine:Length:+ % of parent", 0.4f},
                                    {"Spine:Orientation:Start angle", 0.3f},
                                    {"Generation:First", 0.3f},
                                    {"Generation:Last", 0.8f}});
    if (!bMeshes)
        return true;
    const int32_t nTube = AddSampleTubeMesh(model);
    const int32_t nMaterial = SampleModels::AddSampleLeafMaterial(model, nTube);
    if (SMeshAsset* pTube = model.GetAssets().GetMesh(nTube))
        AddTubeAnchors(*pTube);
    // Bent along each branch, not locked to its length.
    CGenerator* pBent = AddBranchMeshGenerator(model, pBranches, nMaterial, 1.0f, "Bent meshes");
    // Rigid on the Tree's base, where no branch is above them.
    CGenerator* pRigid = AddBranchMeshGenerator(model, model.FindTreeGenerator(), nMaterial, 2.0f, "Rigid meshes");
    if (pBent == nullptr || pRigid == nullptr)
        return false;
    SetGeneratorValues(*pBent, {{"Deformation:Lock to parent", 0.0f}, {"Mesh:Scale", 4.0f}});
    SetGeneratorValues(*pRigid, {{"Mesh:Scale", 5.0f}, {"Generation:First", 0.5f}, {"Generation:Last", 0.9f}});
    // Children of the bent meshes on their anchors: small rigid tubes standing out of the side,
    // their feet welded onto it.
    CGenerator* pWelded = AddBranchMeshGenerator(model, pBent, nMaterial, 2.0f, "Welded meshes");
    if (pWelded == nullptr)
        return false;
    SetGeneratorValues(*pWelded, {{"Mesh:Scale", 1.5f},
                                  {"Weld:Enabled", 1.0f},
                                  {"Weld:Start", 1.0f},
                                  {"Weld:Distance", 1.0f},
                                  {"Weld:Clearance", 0.3f}});
    return true;
}

// A SubDiv radius that narrows to 0.35 of the base instead of to a point: the cap closes a ring.
void MakeSubDivEndsBlunt(CGenerator& generator)
{
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(generator.FindProperty("Branch:Absolute radius")))
    {
        pCurve->EnsureCurve();
        pCurve->m_pProfileCurve->Reset();
        pCurve->m_pProfileCurve->AddControlPoint(LumVector2{0.0f, 1.0f}, LumVector2{1.0f, -0.65f}, 0.3f);
        pCurve->m_pProfileCurve->AddControlPoint(LumVector2{1.0f, 0.35f}, LumVector2{1.0f, -0.65f}, 0.3f);
    }
}

// Tree -> Cage -> a SubDiv trunk with flares and a cap -> SubDiv branches.
bool BuildSubDivTree(CTreeModel& model, int nTreeLevel)
{
    if (!SampleModels::PrepareModel(model) || !SampleModels::HasKind(model, "SubDiv"))
        return false;
    model.DeleteAllObjects(true, false);
    model.CreateRootGenerator();
    CGenerator* pCage = SampleModels::AddGenerator(model, model.FindTreeGenerator(), "Cage", 1.0f);
    if (pCage == nullptr)
        return false;
    pCage->SetName("Cage");
    SetGeneratorValues(*pCage, {{"Subdivision:Level", nTreeLevel >= 0 ? static_cast<float>(nTreeLevel) : 2.0f},
                                {"Subdivision:Relax", 0.25f}});
    CGenerator* pTrunk = SampleModels::AddGenerator(model, pCage, "SubDiv", 1.0f);
    if (pTrunk == nullptr)
        return false;
    pTrunk->SetName("SubDiv trunk");
    SetGeneratorValues(*pTrunk, {{"Spine:Length", 14.0f},
                                 {"Branch:Absolute radius", 1.0f},
                                 {"Segments:Radial", 12.0f},
                                 {"Segments:Relative length", 10.0f},
                                 {"Branch:Flares:Number", 5.0f},
                                 {"Branch:Flares:Length", 0.6f},
                                 {"Branch:Flares:Height", 2.5f},
                                 {"Cap:Lip", 0.2f},
                                 {"Generation:First", 0.0f},
                                 {"Generation:Last", 0.0f}});
    MakeSubDivEndsBlunt(*pTrunk);
    CGenerator* pBranches = SampleModels::AddGenerator(model, pTrunk, "SubDiv", 3.0f);
    if (pBranches == nullptr)
        return false;
    pBranches->SetName("SubDiv branches");
    SetGeneratorValues(*pBranches, {{"Spine:Length", 6.0f},
                                    {"Branch:Absolute radius", 0.35f},
                                    {"Spine:Start angle", 0.4f},
                                    {"Segments:Radial", 6.0f},
                                    {"Generation:First", 0.35f},
                                    {"Generation:Last", 0.75f}});
    MakeSubDivEndsBlunt(*pBranches);
    return true;
}

// Draws the middle SubDiv branch by hand: a stroke that rises and bends to one side.
void DrawOneBranch(CTreeModel& model)
{
    for (CGenerator* pGenerator : model.GetGenerators())
    {
        if (pGenerator->GetName() != "SubDiv branches" || pGenerator->m_vNodes.size() < 2)
            continue;
        CNode* pNode = pGenerator->m_vNodes[1];
        pNode->SetHandDrawn(true, pNode->GetPosition(), pNode->GetFrame(), 1.0f);
        const LumVector3 start = pNode->GetPosition();
        const LumVector3 out = pNode->GetFrame().GetRow(1), up{0.0f, 0.0f, 1.0f};
        std::vector<LumVector3> vStroke;
        for (int i = 0; i <= 20; ++i)
        {
            const float t = static_cast<float>(i) / 20.0f;
            vStroke.push_back(start + out * (5.0f * t) + up * (2.5f * t * t) + pNode->GetFrame().GetRow(0) * (t * (1.0f - t)));
        }
        pNode->SetHandDrawnPoints(vStroke, 1.0f, 2);
        pNode->Invalidate();
    }
}

// A trunk joined near its top to a thinner child along its axis by a "Stitch" generator of
// the style (0 blend geometry, 1 texture band, 2 cut, 3 disabled); with bMesh the child is the
// tube mesh instead of a branch.
bool BuildStitchTree(CTreeModel& model, int nStyle, bool bMesh, const std::string& variant)
{
    const float fTesselate = variant == "_tesselated" ? 1e30f : 0.0f;
    CGenerator* pTrunk = SampleModels::StartTree(model, 1.0f, 1.0f, 20.0f);
    if (pTrunk == nullptr)
        return false;
    SampleModels::MakeEndsBlunt(*pTrunk);
    CGenerator* pStitch = SampleModels::AddGenerator(model, pTrunk, "Stitch", 1.0f);
    if (pStitch == nullptr)
        return false;
    pStitch->SetName("Stitch");
    SetGeneratorValues(*pStitch, {{"Settings:Style", static_cast<float>(nStyle)},
                                  {"Generation:First", 0.97f},
                                  {"Generation:Last", 0.97f},
                                  {"Blend Region:Height", fTesselate > 0.0f ? 3.0f : 0.3f},
                                  {"Blend Region:Geometry:Tesselate", fTesselate}});
    if (variant == "_sealed")
        SetGeneratorValues(*pStitch, {{"Blend Region:Geometry:Seal", 1.0f}, {"Blend Region:Geometry:Minimum gap", 1.0f}});
    if (bMesh)
    {
        const int32_t nTube = AddSampleTubeMesh(model);
        const int32_t nMaterial = SampleModels::AddSampleLeafMaterial(model, nTube);
        CGenerator* pMesh = AddBranchMeshGenerator(model, pStitch, nMaterial, 1.0f, "Stitched mesh");
        if (pMesh == nullptr)
            return false;
        SetGeneratorValues(*pMesh, {{"Mesh:Scale", 4.0f}});
        return true;
    }
    CGenerator* pChild = SampleModels::AddBranchGenerator(model, pStitch, 1.0f);
    if (pChild == nullptr)
        return false;
    pChild->SetName("Stitched branch");
    const bool bRelative = variant == "_relative";
    SetGeneratorValues(*pChild, {{"Spine:Length:Absolute", bRelative ? 0.0f : 8.0f},
                                 {"Spine:Length:+ % of parent", bRelative ? 2.0f : 0.0f},
                                 {"Spine:Orientation:Start angle", 0.5f}});
    return true;
}

struct SStitchSample
{
    const char* pszName;
    int nStyle;
    bool bMesh;
};

const SStitchSample kStitchSamples[] = {
    {"stitch_blend", 0, false}, {"stitch_band", 1, false}, {"stitch_cut", 2, false}, {"stitch_mesh", 2, true},
};

}  // namespace

const std::vector<std::string>& GetSurfaceSampleNames()
{
    static const std::vector<std::string> s_vNames = {"subd_tree",   "mesh_tree",  "subdiv",     "stitch_blend",
                                                      "stitch_band", "stitch_cut", "stitch_mesh"};
    return s_vNames;
}

bool BuildSurfaceSample(CTreeDocument& document, const std::string& name, int nTreeLevel)
{
    CTreeModel& model = document.GetModel();
    bool bBuilt = false;
    if (name == "subd_tree")
        bBuilt = BuildSubdTree(model, nTreeLevel);
    else if (name == "mesh_tree" || name == "mesh_tree_bare")
        bBuilt = BuildMeshTree(model, name == "mesh_tree");
    else if (name == "subdiv")
        bBuilt = BuildSubDivTree(model, nTreeLevel);
    // "<name>_disabled": the same stitch sample with the stitch set to "Disabled"; "_tesselated"
    // with a blend region three radii high and its "Tesselate" at 1e30; "_sealed" with "Seal"
    // and "Minimum gap" at 1; "_relative" with a child twice as long as its parent's length.
    for (const SStitchSample& sample : kStitchSamples)
    {
        const std::string base = sample.pszName;
        for (const char* pszVariant : {"", "_disabled", "_tesselated", "_sealed", "_relative"})
            if (name == base + pszVariant)
                bBuilt = BuildStitchTree(model, name == base + "_disabled" ? 3 : sample.nStyle, sample.bMesh,
                                         pszVariant);
    }
    if (!bBuilt)
        return false;
    // Fixed seeds, so that the same build writes the same file.
    SampleModels::RandomizeSeeds(model, 7);
    // The generation editor's order values, so that opening the sample changes none.
    model.UpdateOrderValues();
    if (!model.Compute())
        return false;
    if (name == "subdiv")
    {
        DrawOneBranch(model);
        return model.Compute();
    }
    return true;
}

}  // namespace SurfaceSamples
