// The spine sample: a Tree with a flared spine trunk beside the branch trunk. The spine trunk
// carries bifurcating, breaking (capped) spine branches welded to it, with welded branches and
// leaves on them, and one hand-drawn spine; welded spines also grow on the branch trunk. All of
// it under the sample's Direction and obstructing Mesh forces.
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/HandDrawn.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_model/NodeKinds.h"
#include "dadedor/tree_model/TreeModel.h"

namespace SampleModels {

namespace {

// The drawn spine: two cubic segments that rise, lean out and curl back up, in the node's
// start frame (z along the spine).
const std::vector<LumVector3>& DrawnControlPoints()
{
    static const std::vector<LumVector3> s_v = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.4f, 1.0f}, {0.3f, 1.2f, 1.8f},
                                                {0.6f, 1.6f, 2.6f}, {0.9f, 2.0f, 3.4f}, {0.6f, 1.8f, 4.2f},
                                                {0.2f, 1.4f, 4.8f}};
    return s_v;
}

}  // namespace

const std::vector<SSampleShape>& GetSpineSampleShapes()
{
    static const std::vector<SSampleShape> s_vShapes = [] {
        SSampleShape shape;
        shape.m_sName = "spine_tree";
        shape.m_vBranchCounts = {6.0f};
        shape.m_uSeed = 5;
        shape.m_bForces = true;
        shape.m_bSpine = true;
        return std::vector<SSampleShape>{shape};
    }();
    return s_vShapes;
}

bool BuildSpineSample(CTreeDocument& document, const SSampleShape& shape)
{
    CTreeModel& model = document.GetModel();
    CGenerator* pTrunk = StartTree(model, shape.m_fTrunkCount, shape.m_fTrunkRadius, shape.m_fTrunkLength);
    if (pTrunk == nullptr)
        return false;
    CGenerator* pSpineTrunk = AddGenerator(model, model.FindTreeGenerator(), NODE_KIND_SPINE, 1.0f);
    if (pSpineTrunk == nullptr)
        return false;
    pSpineTrunk->SetName("Spine trunk");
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
        pParent = AddGenerator(model, pParent, NODE_KIND_SPINE, fCount);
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
    SetGeneratorValues(*pTwigs, {{"Spine:Length:Absolute", 1.5f},
                                 {"Skin:Radius:Absolute", 0.06f},
                                 {"Skin:Welding:Enabled", 1.0f},
                                 {"Generation:First", 0.3f},
                                 {"Generation:Last", 0.7f}});
    const int32_t nLeafMaterial = AddSampleLeafMaterial(model, AddSampleLeafMesh(model));
    if (AddLeafMeshGenerator(model, pFirstLevel, nLeafMaterial, 4.0f, 0.5f) == nullptr)
        return false;

    // Welded spines on the branch trunk.
    CGenerator* pOnBranch = AddGenerator(model, pTrunk, NODE_KIND_SPINE, 3.0f);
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
    CGenerator* pDrawn = AddGenerator(model, pSpineTrunk, NODE_KIND_SPINE, 1.0f);
    if (pDrawn == nullptr)
        return false;
    pDrawn->SetName("Drawn spine");
    SetGeneratorValues(*pDrawn, {{"Spine:Start angle", 0.25f},
                                 {"Branch:Radius", 0.15f},
                                 {"Branch:Radius style", 0.0f},
                                 {"Segments:Accuracy", 30.0f},
                                 {"Generation:First", 0.85f},
                                 {"Generation:Last", 0.85f}});

    if (shape.m_bForces && !AddSampleForces(model))
        return false;
    RandomizeSeeds(model, shape.m_uSeed);
    if (!model.Compute())
        return false;
    if (pDrawn->m_vNodes.empty())
        return true;
    CNode* pNode = pDrawn->m_vNodes.front();
    pNode->SetHandDrawn(true, pNode->GetPosition(), pNode->GetFrame(), 1.0f);
    if (SHandDrawnRecord* pRecord = pNode->GetHandDrawnRecord())
    {
        pRecord->m_vTransformedControlPoints = DrawnControlPoints();
        pRecord->m_vControlPointStyles.assign(DrawnControlPoints().size(), 2);
        pNode->Invalidate();
        model.RequestCompute();
    }
    return model.Compute();
}

}  // namespace SampleModels
