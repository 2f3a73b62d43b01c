#pragma once
// A small grown tree for the model's commands: Tree -> Trunk -> Branches 1 (three per trunk)
// -> Branches 2 (two per branch), the first branch of Branches 1 hand drawn, a Direction and a
// ground Mesh force and a capsule along the trunk, in a document that hosts the model.
#include <algorithm>
#include <string>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeHandDrawing.h"
#include "dadedor/scene_objects/ControlPoint.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "tests/support/TestFiles.h"

class ModelFixture : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        SampleModels::SSampleShape shape;
        shape.m_sName = "fixture";
        shape.m_vBranchCounts = {3.0f, 2.0f};
        shape.m_fTrunkRadius = 0.5f;
        shape.m_fTrunkLength = 8.0f;
        shape.m_uSeed = 3;
        shape.m_bForces = true;
        ASSERT_TRUE(SampleModels::BuildSample(m_doc, shape));
        m_pTree = Named("Tree");
        m_pTrunk = Named("Trunk");
        m_pLevel1 = Named("Branches 1");
        m_pLevel2 = Named("Branches 2");
        ASSERT_NE(m_pTree, nullptr);
        ASSERT_NE(m_pTrunk, nullptr);
        ASSERT_NE(m_pLevel1, nullptr);
        ASSERT_NE(m_pLevel2, nullptr);
        ASSERT_EQ(m_pLevel1->m_vNodes.size(), 3u);
        ASSERT_EQ(m_pLevel2->m_vNodes.size(), 6u);
        ASSERT_EQ(Model().GetForces().size(), 2u);
        m_pHandDrawn = m_pLevel1->m_vNodes[0];
        Model().ToggleNodeHandDrawn(m_pHandDrawn, false, false, false);
        ASSERT_NE(m_pHandDrawn->GetHandDrawnRecord(), nullptr);
        ASSERT_TRUE(Model().Compute());
        App().Reset();
        Model().SetAllSelected(false);
    }

    CTreeModel& Model() { return m_doc.GetModel(); }
    CGenerator* Named(const std::string& name)
    {
        for (CGenerator* p : Model().GetGenerators())
            if (p->GetName() == name || (name == "Tree" && p->m_bIsTreeGenerator))
                return p;
        return nullptr;
    }
    CNode* Trunk() { return m_pTrunk->m_vNodes.front(); }
    // The hand-drawn branch's control points, made and listed as node editing makes them.
    const std::vector<CControlPoint*>& ControlPoints()
    {
        HandDrawingOrDefault(*m_pHandDrawn).CreateControlPoints(*m_pHandDrawn);
        return m_pHandDrawn->GetControlPointObjects();
    }
    // The names of the objects, "?" for one without a name.
    static std::vector<std::string> Names(const std::vector<LumDisplayObject*>& v)
    {
        std::vector<std::string> out;
        for (LumDisplayObject* p : v)
            out.push_back(p != nullptr ? p->GetName() : "?");
        return out;
    }
    std::vector<CNode*> SelectedNodes()
    {
        std::vector<CNode*> v;
        Model().CollectSelectedNodes(Model().GetRootNode(), v);
        return v;
    }
    std::vector<CGenerator*> SelectedGenerators()
    {
        std::vector<CGenerator*> v;
        for (CGenerator* p : Model().GetGenerators())
            if (p->IsSelected())
                v.push_back(p);
        return v;
    }

    CTreeDocument m_doc;
    CGenerator* m_pTree = nullptr;
    CGenerator* m_pTrunk = nullptr;
    CGenerator* m_pLevel1 = nullptr;
    CGenerator* m_pLevel2 = nullptr;
    CNode* m_pHandDrawn = nullptr;
};
