// Property snapshots and the copy buffer; the object toggle lists.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/ObjectToggles.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/node_core/PropertySnapshot.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "tests/dadedor/node_core/NodeTestKinds.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/TestFixtures.h"

namespace {

class CBox : public LumPropertyContainer
{
public:
    explicit CBox(const std::string& name = "Box") { SetName(name); }
    LumTypeId GetTypeId() const override { return {{5, 5, 5, 5}}; }
    std::string GetTypeName() const override { return "Box"; }
};

using PropertySnapshotTest = SylvaTest;

TEST_F(PropertySnapshotTest, CurveCaptureGivesTheDefaultCurveAndAppliesEveryField)
{
    InstallCurvePropertyFactory(App());
    CTreeDocument document;
    CGenerator* pRoot = document.GetModel().FindTreeGenerator();
    auto* pSource = dynamic_cast<CSplineProperty*>(App().CreateCurveProperty(pRoot, "Copy:Source", true));
    auto* pTarget = dynamic_cast<CSplineProperty*>(App().CreateCurveProperty(pRoot, "Copy:Target", true));
    ASSERT_NE(pSource, nullptr);
    ASSERT_NE(pTarget, nullptr);
    pSource->m_pProfileCurve.reset();
    pSource->m_fValue = 3.5f;
    pSource->m_fVariance = 0.25f;
    pSource->m_bEnabled = true;
    std::vector<SPropertySnapshot> vList;
    CapturePropertySnapshot(pSource, vList);
    CapturePropertySnapshot(nullptr, vList);
    ASSERT_EQ(vList.size(), 1u) << "a null property appends nothing";
    EXPECT_NE(pSource->m_pProfileCurve, nullptr) << "capture gives the source its default curve";
    EXPECT_TRUE(vList[0].m_bCurve);

    vList[0].m_strPropertyName = "Copy:Target";
    std::vector<LumProperty*> vTargets = {pTarget};
    vList[0].ApplyToObjects(vTargets);
    EXPECT_FLOAT_EQ(pTarget->m_fValue, 3.5f);
    EXPECT_FLOAT_EQ(pTarget->m_fVariance, 0.25f);
    EXPECT_TRUE(pTarget->m_bEnabled);
    ASSERT_NE(pTarget->m_pProfileCurve, nullptr);
    EXPECT_TRUE(pTarget->m_pProfileCurve->IsSameShape(*pSource->m_pProfileCurve));
}

TEST_F(PropertySnapshotTest, MultiRowsGrowButNeverShrinkAndValuesCopyAfterTheSourceIsGone)
{
    CBox target;
    LumMultiProperty* pOne = target.CreateMultiProperty("Rows", {":%d:Weight"}, {LUM_PROPERTY_REAL}, true);
    pOne->AddRow();
    std::vector<SPropertySnapshot> vList;
    {
        CBox source;
        LumMultiProperty* pThree = source.CreateMultiProperty("Rows", {":%d:Weight"}, {LUM_PROPERTY_REAL}, true);
        for (int i = 0; i < 3; ++i)
            pThree->AddRow();
        LumProperty* pSize = source.CreateProperty("Size", LUM_PROPERTY_REAL, true);
        pSize->SetFloat(7.5);
        CapturePropertySnapshot(pThree, vList);
        CapturePropertySnapshot(pSize, vList);
    }  // the source is gone: the snapshots hold no pointers to it
    LumProperty* pTargetSize = target.CreateProperty("Size", LUM_PROPERTY_REAL, true);
    std::vector<LumProperty*> vProperties;
    target.GetPropertyList(vProperties, false);
    const size_t nBefore = vProperties.size();
    for (const SPropertySnapshot& snapshot : vList)
        snapshot.ApplyToObjects(vProperties);
    EXPECT_EQ(pOne->GetRowCount(), 3);
    EXPECT_EQ(vProperties.size(), nBefore + 2) << "the children of rows 2 and 3 join the list";
    EXPECT_DOUBLE_EQ(pTargetSize->GetFloat(), 7.5);

    CBox larger;
    LumMultiProperty* pFive = larger.CreateMultiProperty("Rows", {":%d:Weight"}, {LUM_PROPERTY_REAL}, true);
    for (int i = 0; i < 5; ++i)
        pFive->AddRow();
    std::vector<LumProperty*> vLarger = {pFive};
    vList[0].ApplyToObjects(vLarger);
    EXPECT_EQ(pFive->GetRowCount(), 5);
    EXPECT_EQ(vLarger.size(), 1u);
}

TEST_F(PropertySnapshotTest, BufferCopiesAndPastesWholeObjects)
{
    CBox source("Fan"), target("Other fan");
    source.CreateProperty("Strength", LUM_PROPERTY_REAL, true)->SetFloat(2.0);
    source.CreateProperty("Gusts", LUM_PROPERTY_INTEGER, true)->SetInt(4);
    target.CreateProperty("Strength", LUM_PROPERTY_REAL, true);
    target.CreateProperty("Gusts", LUM_PROPERTY_INTEGER, true);
    CopyObjectToBuffer(&source, "Fan object");
    EXPECT_EQ(PropertyCopyBufferName(), "Fan object");
    ASSERT_EQ(PropertyCopyBuffer().size(), 2u);
    ApplyBufferToObject(&target);
    ApplyBufferToObject(&target);  // pasting does not consume the buffer

    // A row's snapshot is named by the display path: it finds an aliased property too.
    LumProperty* pAliased = target.CreateProperty("Wind:Gusts", LUM_PROPERTY_INTEGER, true);
    pAliased->SetDefaultString("Main:Wind wizard...:Gusts");
    SPropertySnapshot byPath = PropertyCopyBuffer()[1];
    byPath.m_strPropertyName = "Main:Wind wizard...:Gusts";
    std::vector<LumProperty*> vAliased = {pAliased};
    byPath.ApplyToObjects(vAliased);
    EXPECT_EQ(pAliased->GetInt(), 4);
    EXPECT_DOUBLE_EQ(target.FindProperty("Strength")->GetFloat(), 2.0);
    EXPECT_EQ(target.FindProperty("Gusts")->GetInt(), 4);
    EXPECT_EQ(PropertyCopyBuffer().size(), 2u);
}

// ---- object toggle lists ----

std::string Toggles(LumPropertyContainer& box, const std::vector<SObjectToggle>& vToggles)
{
    std::string text;
    for (const SObjectToggle& toggle : vToggles)
        text += (text.empty() ? "" : " ") + toggle.m_pProperty->GetName() + "=" +
                (toggle.m_pProperty->GetRawValue().m_ucBool != 0 ? "1" : "0") + "#" + std::to_string(toggle.m_nID);
    (void)box;
    return text;
}

TEST_F(PropertySnapshotTest, ObjectTogglesKeepTicksById)
{
    CBox box;
    std::vector<SObjectToggle> vToggles;
    RebuildObjectToggleProperties(&box, vToggles, {{"a", 1}, {"b", 2}}, "P:");
    ASSERT_EQ(vToggles.size(), 2u);
    vToggles[1].m_pProperty->SetBool(true);
    EXPECT_TRUE(AnyObjectToggleOn(vToggles));

    // Renamed and reordered: the tick follows id 2.
    RebuildObjectToggleProperties(&box, vToggles, {{"c", 2}, {"a", 1}}, "P:");
    EXPECT_EQ(Toggles(box, vToggles), "P:c=1#2 P:a=0#1");
    std::vector<int> vIds;
    CollectObjectToggleIds(vToggles, vIds);
    EXPECT_EQ(vIds, std::vector<int>({2}));

    // Two members with the same id both take its tick.
    RebuildObjectToggleProperties(&box, vToggles, {{"x", 2}, {"y", 2}}, "P:");
    EXPECT_EQ(Toggles(box, vToggles), "P:x=1#2 P:y=1#2");

    // An empty member list deletes every toggle property.
    RebuildObjectToggleProperties(&box, vToggles, {}, "P:");
    EXPECT_TRUE(vToggles.empty());
    EXPECT_FALSE(AnyObjectToggleOn(vToggles));
    EXPECT_EQ(box.GetPropertyCount(), 0);
}

// Rows bound to toggle properties hold them raw: every owner that remakes them asks for a
// full property-bar rebuild.
TEST_F(PropertySnapshotTest, ToggleOwnersAskForAFullRebuildAfterEachRebuild)
{
    CTreeModel model;
    auto* pTemplate = new CTestNode();
    model.AddNodeTemplate(pTemplate);
    CGenerator* pGenerator = ObjectManager::CreateGenerator(&model, pTemplate);
    CForceObject* pForce = ObjectManager::CreateForce(&model, CForceObject::FORCE_MESH);
    ASSERT_NE(pGenerator, nullptr);
    ASSERT_NE(pForce, nullptr);
    const std::vector<std::pair<std::string, int32_t>> vMeshes = {{"Bark", 3}, {"Rock", 4}};
    struct
    {
        const char* m_pszOwner;
        std::function<void()> m_fnRebuild;
    } cases[] = {
        {"generator", [&] { pGenerator->UpdateMeshProperties(vMeshes); }},
        {"force", [&] { pForce->UpdateMeshChoices(vMeshes); }},
    };
    for (const auto& c : cases)
    {
        int nFull = 0;
        App().m_fnOnPropertyBarRefresh = [&nFull](bool bFull, bool bNow) { nFull += bFull && !bNow; };
        c.m_fnRebuild();
        App().m_fnOnPropertyBarRefresh = nullptr;
        EXPECT_GE(nFull, 1) << c.m_pszOwner;
    }
}

} // namespace
