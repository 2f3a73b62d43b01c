#pragma once
// The example kind's test tree: nTrunks upright trunks (SampleModels::StartTree) and, when asked,
// the Quad generator "Quads" below them (QuadNode.h), in a model emptied first.
#include "dadedor/document/SampleModels.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/example_kind/QuadNode.h"

struct SQuadSample
{
    CGenerator* pBranches = nullptr;  // the trunks
    CGenerator* pQuads = nullptr;  // null without quads
};

inline SQuadSample MakeQuadSample(CTreeModel& model, bool bQuads, float fSize, float fTrunks)
{
    SQuadSample sample;
    sample.pBranches = SampleModels::StartTree(model, fTrunks, 0.3f, 6.0f);
    if (bQuads && sample.pBranches != nullptr)
    {
        sample.pQuads = SampleModels::AddGenerator(model, sample.pBranches, QuadKind().m_uiFileId, 1.0f);
        if (sample.pQuads != nullptr)
        {
            sample.pQuads->LumBase::SetName("Quads");
            SampleModels::SetGeneratorValue(*sample.pQuads, "Quad:Size", fSize);
        }
    }
    return sample;
}
