// The upgrade of legacy leaf generators: the new generator takes the old one's place, level,
// parent link, name and mapped settings; card rows (no mesh) are dropped and the mesh row's
// material gets the mesh as its cutout; one undo brings the old generator back.
#include <algorithm>
#include <memory>
#include <string>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MaterialAsset.h"
#include "dadedor/document/LegacyUpgrade.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFixtures.h"

namespace {

class LegacyUpgradeTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
};

CGenerator* Named(CTreeModel& model, const std::string& name)
{
    for (CGenerator* p : model.GetGenerators())
        if (p->GetName() == name)
            return p;
    return nullptr;
}

size_t IndexOf(CTreeModel& model, const CGenerator* p)
{
    const auto& v = model.GetGenerators();
    return static_cast<size_t>(std::find(v.begin(), v.end(), p) - v.begin());
}

}  // namespace

TEST_F(LegacyUpgradeTest, LeafGeneratorsBecomeLeafMeshOrBatchedLeafGenerators)
{
    const struct
    {
        bool bLeafMeshes;
        const char* pszType;
    } cases[] = {{true, "Leaf Mesh"}, {false, "BatchedLeaf"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszType);
        auto pDocument = std::make_unique<CTreeDocument>();
        ASSERT_TRUE(SampleModels::BuildSample(*pDocument, SampleModels::GetLegacySampleShapes().front()));
        CTreeModel& model = pDocument->GetModel();
        CGenerator* pOld = Named(model, "Legacy leaves");
        ASSERT_NE(pOld, nullptr);
        const size_t uiIndex = IndexOf(model, pOld);
        const int nLevel = pOld->GetLevel();
        const LumGuid oldId = pOld->GetUniqueId();
        std::vector<CLink*> vInto;
        model.GetLinksInto(pOld, vInto);
        ASSERT_EQ(vInto.size(), 1u);
        CGenerator* pParent = vInto.front()->GetSource();
        auto* pSize = dynamic_cast<CSplineProperty*>(pOld->FindProperty("Leaves:Size"));
        ASSERT_NE(pSize, nullptr);
        pSize->m_fValue = 2.5f;
        pOld->FindProperty("Placement:Weld")->SetBool(true);
        auto* pRows = dynamic_cast<LumMultiProperty*>(pOld->FindProperty("Leaves:Type"));
        ASSERT_NE(pRows, nullptr);
        int32_t nMesh = 0, nMaterial = 0;
        int nMeshRows = 0;
        for (int r = 0; r < pRows->GetRowCount(); ++r)
            if (pRows->GetChild(r, 0)->GetInt() != 0 && pRows->GetChild(r, 1)->GetInt() != 0)
            {
                nMesh = pRows->GetChild(r, 0)->GetInt();
                nMaterial = pRows->GetChild(r, 1)->GetInt();
                ++nMeshRows;
            }
        ASSERT_EQ(nMeshRows, 1);
        ASSERT_GT(pRows->GetRowCount(), 1) << "the sample has a card row too";
        pDocument->FinishUndoStep();
        pOld->SetSelected(true);

        EXPECT_EQ(UpgradeLegacyGenerators(*pDocument, c.bLeafMeshes), 1);
        pDocument->FinishUndoStep();
        CGenerator* pNew = model.GetGenerators()[uiIndex];
        ASSERT_NE(pNew->m_pTemplate, nullptr);
        EXPECT_EQ(pNew->m_pTemplate->GetTypeName(), c.pszType);
        EXPECT_EQ(pNew->GetName(), "Legacy leaves");
        EXPECT_EQ(pNew->GetLevel(), nLevel);
        vInto.clear();
        model.GetLinksInto(pNew, vInto);
        ASSERT_EQ(vInto.size(), 1u);
        EXPECT_EQ(vInto.front()->GetSource(), pParent);
        auto* pNewSize = dynamic_cast<CSplineProperty*>(pNew->FindProperty("Leaves:Size"));
        ASSERT_NE(pNewSize, nullptr);
        EXPECT_FLOAT_EQ(pNewSize->m_fValue, 2.5f);
        EXPECT_NE(pNew->FindProperty("Leaves:Weld")->GetRawValue().m_ucBool, 0);
        EXPECT_EQ(pNew->FindProperty("Lighting:Parent Puffiness:Anchor")->GetInt(), 2);
        auto* pNewRows = dynamic_cast<LumMultiProperty*>(pNew->FindProperty("Leaves:Type"));
        ASSERT_NE(pNewRows, nullptr);
        ASSERT_EQ(pNewRows->GetRowCount(), 1);
        EXPECT_EQ(pNewRows->GetChild(0, 0)->GetInt(), nMaterial);
        ASSERT_NE(model.GetAssets().GetMaterial(nMaterial), nullptr);
        EXPECT_EQ(model.GetAssets().GetMaterial(nMaterial)->m_nCutoutMeshID, nMesh);
        EXPECT_EQ(Named(model, "Legacy leaves"), pNew) << "the old generator left the list";
        ASSERT_TRUE(model.Compute());
        EXPECT_TRUE(!pNew->m_vNodes.empty() || pNew->m_pBatchNode != nullptr) << "the new generator grows";

        // One step, and undo brings the legacy generator back in its place.
        ASSERT_FALSE(pDocument->GetUndoStack().empty());
        EXPECT_EQ(pDocument->GetUndoStack().back().m_sDescription, "Upgrade generator");
        pDocument->Undo();
        pDocument->FinishUndoStep();
        CGenerator* pBack = model.GetGenerators()[uiIndex];
        ASSERT_NE(pBack->m_pTemplate, nullptr);
        EXPECT_EQ(pBack->m_pTemplate->GetTypeName(), "Leaf");
        EXPECT_TRUE(pBack->GetUniqueId() == oldId);
        EXPECT_EQ(App().AllText().find("<error>"), std::string::npos) << App().AllText();
    }
}

// Nothing selected: no generator changes.
TEST_F(LegacyUpgradeTest, NothingSelectedChangesNothing)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetLegacySampleShapes().front()));
    const std::vector<CGenerator*> before = document.GetModel().GetGenerators();
    EXPECT_EQ(UpgradeLegacyGenerators(document, true), 0);
    EXPECT_EQ(document.GetModel().GetGenerators(), before);
}
