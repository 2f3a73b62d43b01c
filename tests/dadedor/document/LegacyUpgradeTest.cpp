// The upgrade of legacy leaf generators: the new generator takes the old one's place, level,
// parent link, name and mapped settings; card rows (no mesh) are dropped and the mesh row's
// material gets the mesh as its cutout; one undo brings the old generator back.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MaterialAsset.h"
#include "dadedor/document/LegacyUpgrade.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/leaves/BatchedLeafNode.h"
#include "dadedor/leaves/CardNode.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestFixtures.h"

namespace {

// The base setup runs before the curve property factory is installed through App(). The tests
// below cast many properties to CSplineProperty to read or set a curve's value and variance, so
// each model must be built after this setup.
class LegacyUpgradeTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
};

// Returns the first generator in list order with that name, or null. When two share a name the
// earlier one wins, so a test that needs a certain one of them goes by index instead.
CGenerator* Named(CTreeModel& model, const std::string& name)
{
    for (CGenerator* p : model.GetGenerators())
        if (p->GetName() == name)
            return p;
    return nullptr;
}

// Gives the list size when the generator is absent, so the result may be used as an index only for
// one known to be in the list. The tests store indexes because a replacement sits at the same
// index while the pointer to it differs.
size_t IndexOf(CTreeModel& model, const CGenerator* p)
{
    const auto& v = model.GetGenerators();
    return static_cast<size_t>(std::find(v.begin(), v.end(), p) - v.begin());
}

// A null generator or one without a template gives an empty string. A comparison with a type name
// then fails as an ordinary test failure, where reading through the pointer would crash.
std::string TypeOf(const CGenerator* p)
{
    return p != nullptr && p->m_pTemplate != nullptr ? p->m_pTemplate->GetTypeName() : std::string();
}

// A missing generator, a missing property and a property that is not a curve all give -999. That
// is far from every expected value in the tests, which lie between -0.75 and 7, so a misspelt name
// shows up as a failed comparison.
float ValueOf(CGenerator* p, const char* pszName)
{
    auto* pCurve = p != nullptr ? dynamic_cast<CSplineProperty*>(p->FindProperty(pszName)) : nullptr;
    return pCurve != nullptr ? pCurve->m_fValue : -999.0f;
}

// Keeps the order in which the model lists the children. An empty result is also a meaningful
// answer: it is how the tests show that no cap or frond was made for a generator.
std::vector<CGenerator*> ChildrenOfType(CTreeModel& model, CGenerator* p, const std::string& type)
{
    std::vector<CGenerator*> vChildren, vOut;
    model.GetChildGenerators(p, vChildren);
    for (CGenerator* pChild : vChildren)
        if (TypeOf(pChild) == type)
            vOut.push_back(pChild);
    return vOut;
}

// Under the Tree: a trunk spine generator (cap and frond on) with a level-2 spine generator
// below it (cap off), and a subdivision generator. All three selected.
struct SLegacyBranches
{
    // These pointers are taken before the upgrade and own nothing. After it, a test finds the
    // replacements by index or name; only generators that were not replaced, such as the other cap
    // or a kept old one, are still reached through here.
    CGenerator* pSpine = nullptr;
    CGenerator* pTwig = nullptr;
    CGenerator* pSubDiv = nullptr;
    CGenerator* pOtherCap = nullptr;
    // The id under which the material is added, and the id that must later turn up in the first
    // row of the new cap's material list.
    static constexpr int32_t kCapMaterial = 77;

    // Returns false as soon as the tree, one of the three generators or the extra cap cannot be
    // made, so callers assert on it before they use the pointers. It leaves all three legacy
    // generators selected; a test that upgrades fewer must deselect the others.
    bool Build(CTreeModel& model)
    {
        if (SampleModels::StartTree(model, 1.0f, 0.5f, 10.0f) == nullptr)
            return false;
        CGenerator* pTree = model.FindTreeGenerator();
        pSpine = SampleModels::AddGenerator(model, pTree, SpineKind().m_uiFileId, 1.0f);
        pSubDiv = SampleModels::AddGenerator(model, pTree, SubDivKind().m_uiFileId, 1.0f);
        pTwig = SampleModels::AddGenerator(model, pSpine, SpineKind().m_uiFileId, 3.0f);
        if (pSpine == nullptr || pSubDiv == nullptr || pTwig == nullptr)
            return false;
        pSpine->SetName("Old spine");
        pTwig->SetName("Old twig");
        pSubDiv->SetName("Old subdivision");
        // The inputs are picked so that a plain copy and a proper conversion give different
        // results. For example a start angle of -0.7 must arrive as 0.2, a radial count of 3 with
        // multiplier 2 as 6, and a frond roll of 0.25 as -0.75.
        SampleModels::SetGeneratorValues(*pSpine, {{"Spine:Length style", 0.0f},
                                                   {"Spine:Length", 7.0f},
                                                   {"Spine:Start angle", -0.7f},
                                                   {"Spine:Perturbance", 0.0f},
                                                   {"Segments:Style", 0.0f},
                                                   {"Segments:Multiplier", 2.0f},
                                                   {"Segments:Length", 5.0f},
                                                   {"Segments:Radial", 3.0f},
                                                   {"Branch:Flares:Number", 2.0f},
                                                   {"Branch:Flares:Length", 0.3f},
                                                   {"Geometry Types:Cap", 1.0f},
                                                   {"Geometry Types:Frond", 1.0f},
                                                   {"Frond:Roll", 0.25f}});
        // With length style 0 the new generator is expected to use the absolute length alone. A
        // variance of 0.3 on the percentage makes the later check for zero mean something:
        // dropping just the value would leave the variance behind.
        if (auto* pRelative = dynamic_cast<CSplineProperty*>(pSpine->FindProperty("Spine:Length %")))
            pRelative->m_fVariance = 0.3f;
        // The twig is the counterexample: with cap and frond both off it must get neither child,
        // even when the options ask for caps and fronds.
        SampleModels::SetGeneratorValues(*pTwig, {{"Geometry Types:Cap", 0.0f}, {"Geometry Types:Frond", 0.0f}});
        // The expected results for these are 0.8 to 0.4 for the relax scale, 0.5 to 0 for the
        // upper spread and 1.5 to 0.5 for the lower spread.
        SampleModels::SetGeneratorValues(*pSubDiv, {{"Spine:Start angle", 0.3f},
                                                    {"Branch:Intersection:Relax scale", 0.8f},
                                                    {"Branch:Intersection:Upper spread", 0.5f},
                                                    {"Branch:Intersection:Lower spread", 1.5f}});
        // A cap generator elsewhere in the tree gives new caps without a material theirs.
        model.GetAssets().AddMaterial("Cap bark", kCapMaterial);
        model.RefreshMaterialChoices(true, false);
        pOtherCap = SampleModels::AddCapGenerator(model, pTree, false, kCapMaterial);
        // The upgrade works on the selection, so this decides what is converted. The extra cap
        // stays unselected and keeps its pointer.
        for (CGenerator* p : {pSpine, pTwig, pSubDiv})
            p->SetSelected(true);
        return pOtherCap != nullptr;
    }
};

// Sets just the choice between the two new leaf kinds, true for Leaf Mesh and false for
// BatchedLeaf; every other option keeps its default.
SUpgradeOptions Leaves(bool bLeafMeshes)
{
    SUpgradeOptions options;
    options.bLeafMeshes = bLeafMeshes;
    return options;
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
        // Each case builds its own document, because an upgrade replaces the legacy generator and
        // the second case needs an untouched one.
        auto pDocument = std::make_unique<CTreeDocument>();
        ASSERT_TRUE(SampleModels::BuildSample(*pDocument, SampleModels::GetLegacySampleShapes().front()));
        CTreeModel& model = pDocument->GetModel();
        CGenerator* pOld = Named(model, "Legacy leaves");
        ASSERT_NE(pOld, nullptr);
        // Index, level, id and parent are read now, since the old generator must not be read
        // through its pointer once the upgrade has replaced it.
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
        // This setting changes its path as well as its owner: it is read back below as
        // "Leaves:Weld".
        pOld->FindProperty("Placement:Weld")->SetBool(true);
        auto* pRows = dynamic_cast<LumMultiProperty*>(pOld->FindProperty("Leaves:Type"));
        ASSERT_NE(pRows, nullptr);
        int32_t nMesh = 0, nMaterial = 0;
        int nMeshRows = 0;
        // Column 0 holds the mesh id and column 1 the material id, with 0 for none. A row counts
        // as a mesh row when both are set. Exactly one must exist, or the ids kept here would be
        // those of the last match and the later checks would be ambiguous.
        for (int r = 0; r < pRows->GetRowCount(); ++r)
            if (pRows->GetChild(r, 0)->GetInt() != 0 && pRows->GetChild(r, 1)->GetInt() != 0)
            {
                nMesh = pRows->GetChild(r, 0)->GetInt();
                nMaterial = pRows->GetChild(r, 1)->GetInt();
                ++nMeshRows;
            }
        ASSERT_EQ(nMeshRows, 1);
        ASSERT_GT(pRows->GetRowCount(), 1) << "the sample has a card row too";
        // Closes the step for the setup edits, so that the single undo below takes back the
        // upgrade and not the size and weld values as well.
        pDocument->FinishUndoStep();
        pOld->SetSelected(true);

        // The result is the number of legacy generators converted, here the one selected.
        EXPECT_EQ(UpgradeLegacyGenerators(*pDocument, Leaves(c.bLeafMeshes)), 1);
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
        // The row layout changes: an old row of mesh and material becomes a new row with the
        // material in column 0. The mesh id moves out of the generator into the material's cutout,
        // so the library has to be checked together with the row.
        ASSERT_EQ(pNewRows->GetRowCount(), 1);
        EXPECT_EQ(pNewRows->GetChild(0, 0)->GetInt(), nMaterial);
        ASSERT_NE(model.GetAssets().GetMaterial(nMaterial), nullptr);
        EXPECT_EQ(model.GetAssets().GetMaterial(nMaterial)->m_nCutoutMeshID, nMesh);
        EXPECT_EQ(Named(model, "Legacy leaves"), pNew) << "the old generator left the list";
        ASSERT_TRUE(model.Compute());
        // Growth may show as ordinary nodes or as one batch node, depending on the kind, so either
        // is accepted for both cases.
        EXPECT_TRUE(!pNew->m_vNodes.empty() || pNew->m_pBatchNode != nullptr) << "the new generator grows";

        // One step, and undo brings the legacy generator back in its place.
        ASSERT_FALSE(pDocument->GetUndoStack().empty());
        EXPECT_EQ(pDocument->GetUndoStack().back().m_sDescription, "Upgrade generator");
        pDocument->Undo();
        pDocument->FinishUndoStep();
        CGenerator* pBack = model.GetGenerators()[uiIndex];
        ASSERT_NE(pBack->m_pTemplate, nullptr);
        EXPECT_EQ(pBack->m_pTemplate->GetTypeName(), "Leaf");
        // The same id shows that undo restores the identity of the old generator, where a fresh
        // one of the same type and name would differ.
        EXPECT_TRUE(pBack->GetUniqueId() == oldId);
        // Upgrade, compute and undo must all run without logging an error. The whole log is
        // printed on failure, so the message can be read in the test output.
        EXPECT_EQ(App().AllText().find("<error>"), std::string::npos) << App().AllText();
    }
}

// Nothing selected: no generator changes.
TEST_F(LegacyUpgradeTest, NothingSelectedChangesNothing)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetLegacySampleShapes().front()));
    // A copy of the pointer list: comparing it afterwards proves that the very same generators are
    // there in the same order, where names or types alone would not.
    const std::vector<CGenerator*> before = document.GetModel().GetGenerators();
    EXPECT_EQ(UpgradeLegacyGenerators(document, Leaves(true)), 0);
    EXPECT_EQ(document.GetModel().GetGenerators(), before);
}

// Spine and subdivision generators become branch generators in their places, with their maps,
// caps and fronds; one undo gives back the old graph.
TEST_F(LegacyUpgradeTest, SpineAndSubdivisionGeneratorsBecomeBranchGenerators)
{
    CTreeDocument document;
    CTreeModel& model = document.GetModel();
    SLegacyBranches legacy;
    ASSERT_TRUE(legacy.Build(model));
    // Taken before the upgrade, since both replacements are looked up by these places. The twig is
    // found by name instead.
    const size_t uiSpine = IndexOf(model, legacy.pSpine), uiSubDiv = IndexOf(model, legacy.pSubDiv);
    const size_t uiCount = model.GetGenerators().size();
    const LumGuid spineId = legacy.pSpine->GetUniqueId();
    ASSERT_TRUE(model.Compute());
    CGenerator* pTrunk = Named(model, "Trunk");
    ASSERT_NE(pTrunk, nullptr);
    pTrunk->SetSelected(true);  // not legacy: stays as it is
    document.FinishUndoStep();

    SUpgradeOptions options;
    options.bCreateCaps = true;
    options.bCreateFronds = true;
    // This option must reach each new branch generator and the new cap too, where the value 1 is
    // checked.
    options.bExtendParent = true;
    EXPECT_EQ(UpgradeLegacyGenerators(document, options), 3);
    document.FinishUndoStep();

    CGenerator* pSpine = model.GetGenerators()[uiSpine];
    CGenerator* pSubDiv = model.GetGenerators()[uiSubDiv];
    CGenerator* pTwig = Named(model, "Old twig");
    for (CGenerator* p : {pSpine, pSubDiv, pTwig})
    {
        ASSERT_EQ(TypeOf(p), "Branch");
        EXPECT_EQ(p->FindProperty("Generation:Shared:Extend parent")->GetInt(), 1);
    }
    EXPECT_EQ(pSpine->GetName(), "Old spine");
    EXPECT_EQ(pSubDiv->GetName(), "Old subdivision");
    EXPECT_EQ(pTwig->GetLevel(), 2);
    std::vector<CLink*> vInto;
    // Both ends of this link were replaced in the same run. The twig must hang below the new
    // spine, not below the removed one, whichever of the two was converted first.
    model.GetLinksInto(pTwig, vInto);
    ASSERT_EQ(vInto.size(), 1u);
    EXPECT_EQ(vInto.front()->GetSource(), pSpine) << "the link joins the two new branch generators";

    // Caps for the spine with its cap on and for the subdivision one, a frond for the spine only;
    // all after the generators that were there.
    const auto spineCaps = ChildrenOfType(model, pSpine, "Cap");
    const auto spineFronds = ChildrenOfType(model, pSpine, "Frond");
    ASSERT_EQ(spineCaps.size(), 1u);
    ASSERT_EQ(spineFronds.size(), 1u);
    EXPECT_TRUE(ChildrenOfType(model, pTwig, "Cap").empty());
    EXPECT_TRUE(ChildrenOfType(model, pTwig, "Frond").empty());
    ASSERT_EQ(ChildrenOfType(model, pSubDiv, "Cap").size(), 1u);
    EXPECT_TRUE(ChildrenOfType(model, pSubDiv, "Frond").empty());
    // The three conversions do not change the count, as each new generator takes an old one's
    // place. The extra three are the spine's cap and frond and the subdivision's cap.
    ASSERT_EQ(model.GetGenerators().size(), uiCount + 3);
    // New caps and fronds go to the end of the list. Inserting them in between would shift the
    // places of the generators that were there before.
    for (size_t i = uiCount; i < uiCount + 3; ++i)
        EXPECT_NE(TypeOf(model.GetGenerators()[i]), "Branch");
    EXPECT_EQ(spineCaps.front()->FindProperty("Generation:Shared:Extend parent")->GetInt(), 1);
    // First makes sure that the other cap really holds material 77. Without this the next check
    // could fail for a reason that has nothing to do with the upgrade.
    auto* pOtherRows = dynamic_cast<LumMultiProperty*>(legacy.pOtherCap->FindProperty("Cap:Material"));
    ASSERT_TRUE(pOtherRows != nullptr && pOtherRows->GetRowCount() > 0);
    ASSERT_EQ(pOtherRows->GetChild(0, 0)->GetInt(), SLegacyBranches::kCapMaterial);
    auto* pCapRows = dynamic_cast<LumMultiProperty*>(spineCaps.front()->FindProperty("Cap:Material"));
    ASSERT_TRUE(pCapRows != nullptr && pCapRows->GetRowCount() > 0);
    EXPECT_EQ(pCapRows->GetChild(0, 0)->GetInt(), SLegacyBranches::kCapMaterial)
        << "the cap takes the material of a cap nearby";

    // The order of steps matters for start angles. The spine adds 0.5 first: -0.7 + 0.5 = -0.2,
    // then absolute 0.2; the other order would give 1.2. The subdivision takes the absolute value
    // first: 0.3 + 0.5 = 0.8. The relative segment length is 5 * 0.04 * 2 = 0.4.
    const struct
    {
        CGenerator* pGenerator;
        const char* pszProperty;
        float fExpected;
    } cases[] = {
        {pSpine, "Spine:Length:Absolute", 7.0f},
        {pSpine, "Spine:Length:+ % of parent", 0.0f},
        {pSpine, "Spine:Orientation:Start angle", 0.2f},  // trunk: -0.7 + 0.5, then absolute
        {pSpine, "Spine:Noise:Late:Amount", 0.0f},         // no perturbance
        {pSpine, "Spine:Noise:Early:Amount", 0.0f},
        {pSpine, "Segments:Length: + Relative", 5.0f * 0.04f * 2.0f},
        {pSpine, "Segments:Radial: + Relative", 6.0f},  // multiplier 2
        {pSpine, "Segments:Radial:Absolute", 0.0f},
        {pSpine, "Displacement:Flares:Radius", 3.0f},
        {pSpine, "Displacement:Flares:Noise scale", 0.7f},
        {pSpine, "Displacement:Flares:Pinch", 0.9f},
        {spineFronds.front(), "Shape:Roll", -0.75f},
        {spineFronds.front(), "Segments:Width: + Relative", 0.0f},
        {pSubDiv, "Spine:Orientation:Start angle", 0.8f},  // absolute, then trunk + 0.5
        {pSubDiv, "Skin:Subdivision:Relax scale", 0.4f},
        {pSubDiv, "Skin:Subdivision:Upper spread", 0.0f},
        {pSubDiv, "Skin:Subdivision:Lower spread", 0.5f},
        {pSubDiv, "Skin:Subdivision:Smooth", 0.0f},
    };
    // A small tolerance is needed because the results come from float sums and products such as
    // -0.7 + 0.5, which are not exact.
    for (const auto& c : cases)
        EXPECT_NEAR(ValueOf(c.pGenerator, c.pszProperty), c.fExpected, 1e-5f) << c.pszProperty;
    auto* pRelative = dynamic_cast<CSplineProperty*>(pSpine->FindProperty("Spine:Length:+ % of parent"));
    ASSERT_NE(pRelative, nullptr);
    EXPECT_EQ(pRelative->m_fVariance, 0.0f);
    EXPECT_EQ(pSubDiv->FindProperty("Skin:Type")->GetInt(), 1);
    ASSERT_TRUE(model.Compute());
    EXPECT_FALSE(pSpine->m_vNodes.empty()) << "the new branch generator grows";
    EXPECT_FALSE(spineCaps.front()->m_vNodes.empty()) << "its cap grows";
    EXPECT_EQ(Named(model, "Trunk"), pTrunk);
    EXPECT_FALSE(pTrunk->m_vNodes.empty()) << "a selected current generator grows again";

    // One step; undo brings back the legacy generators and removes every one the upgrade made.
    ASSERT_FALSE(document.GetUndoStack().empty());
    EXPECT_EQ(document.GetUndoStack().back().m_sDescription, "Upgrade generator");
    document.Undo();
    document.FinishUndoStep();
    // Back at the old count, so the caps and the frond are gone together with the branch
    // generators.
    ASSERT_EQ(model.GetGenerators().size(), uiCount);
    EXPECT_EQ(TypeOf(model.GetGenerators()[uiSpine]), "Spine");
    EXPECT_TRUE(model.GetGenerators()[uiSpine]->GetUniqueId() == spineId);
    EXPECT_EQ(TypeOf(Named(model, "Old subdivision")), "SubDiv");
    CGenerator* pOldTwig = Named(model, "Old twig");
    ASSERT_EQ(TypeOf(pOldTwig), "Spine");
    vInto.clear();
    model.GetLinksInto(pOldTwig, vInto);
    ASSERT_EQ(vInto.size(), 1u);
    // Compares with the generator now in the list, not with the pointer from the setup, because
    // undo may bring it back as another object.
    EXPECT_EQ(vInto.front()->GetSource(), model.GetGenerators()[uiSpine]);
    EXPECT_EQ(App().AllText().find("<error>"), std::string::npos) << App().AllText();
}

// Keep old: the legacy generator stays, without links, after the new ones; undo removes the
// new generator and gives the old one back its links.
TEST_F(LegacyUpgradeTest, KeepOldKeepsTheLegacyGeneratorUnlinked)
{
    CTreeDocument document;
    CTreeModel& model = document.GetModel();
    SLegacyBranches legacy;
    ASSERT_TRUE(legacy.Build(model));
    // Only the spine stays selected. Its twig remains a legacy generator and a child, which shows
    // that links to generators outside the upgrade are moved too.
    legacy.pSubDiv->SetSelected(false);
    legacy.pTwig->SetSelected(false);
    const size_t uiSpine = IndexOf(model, legacy.pSpine);
    const size_t uiCount = model.GetGenerators().size();
    ASSERT_TRUE(model.Compute());
    ASSERT_FALSE(legacy.pTwig->m_vNodes.empty()) << "the kept generator has grown nodes with children";
    document.FinishUndoStep();

    SUpgradeOptions options;
    options.bKeepOld = true;
    EXPECT_EQ(UpgradeLegacyGenerators(document, options), 1);
    document.FinishUndoStep();
    // One more than before: the new generator sits at the old index and the old one is moved to
    // the end.
    ASSERT_EQ(model.GetGenerators().size(), uiCount + 1);
    CGenerator* pNew = model.GetGenerators()[uiSpine];
    EXPECT_EQ(TypeOf(pNew), "Branch");
    EXPECT_EQ(model.GetGenerators().back(), legacy.pSpine) << "kept at the end";
    std::vector<CLink*> vLinks;
    // Links in both directions are looked at, since a kept generator with either one left would
    // still be part of the tree.
    model.GetLinksInto(legacy.pSpine, vLinks);
    model.GetLinksOutOf(legacy.pSpine, vLinks);
    EXPECT_TRUE(vLinks.empty());
    std::vector<CLink*> vOut;
    model.GetLinksOutOf(pNew, vOut);
    // The single outgoing link goes to the twig, so its child moved to the new generator and no
    // cap or frond was added beside it.
    ASSERT_EQ(vOut.size(), 1u);
    EXPECT_EQ(vOut.front()->GetTarget(), legacy.pTwig);
    ASSERT_TRUE(model.Compute());
    EXPECT_TRUE(legacy.pSpine->m_vNodes.empty()) << "an unlinked generator grows nothing";

    document.Undo();
    document.FinishUndoStep();
    ASSERT_EQ(model.GetGenerators().size(), uiCount);
    // The count is back to what it was, so this name belongs to one spine again, and the twig's
    // link must start at it.
    CGenerator* pBack = Named(model, "Old spine");
    ASSERT_EQ(TypeOf(pBack), "Spine");
    std::vector<CLink*> vInto;
    model.GetLinksInto(Named(model, "Old twig"), vInto);
    ASSERT_EQ(vInto.size(), 1u);
    EXPECT_EQ(vInto.front()->GetSource(), pBack);
}

namespace {

// Its helpers describe a model by text and file bytes rather than by pointers, so states before
// and after undo or redo can be compared even when the objects differ.
class LegacyUpgradeFileTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
    // Prepares the model before loading into it and computes it afterwards, so callers get grown
    // nodes. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value; the document is returned even after a failed load.
    std::unique_ptr<CTreeDocument> Open(const std::string& path)
    {
        auto pDoc = std::make_unique<CTreeDocument>();
        SampleModels::PrepareModel(pDoc->GetModel());
        EXPECT_TRUE(pDoc->Load(path)) << App().AllText();
        EXPECT_TRUE(pDoc->GetModel().Compute());
        return pDoc;
    }
    // Writes to the same path on each call and reads it back at once, so a result is a copy that
    // later saves cannot change. The file first loaded from that path is overwritten too.
    std::string Saved(CTreeDocument& doc)
    {
        EXPECT_TRUE(doc.Save(PathOf("model.vpm"), false, false)) << App().AllText();
        return ReadFileBytes(PathOf("model.vpm"));
    }
    // Per generator in list order, its type and name, then every property's name and value
    // (a curve's value and variance), sorted by name.
    static std::vector<std::string> Values(CTreeModel& model)
    {
        std::vector<std::string> v;
        for (CGenerator* p : model.GetGenerators())
        {
            v.push_back(TypeOf(p) + " " + p->GetName());
            std::vector<LumProperty*> vProperties;
            p->GetPropertyList(vProperties, false);
            std::vector<std::string> vLines;
            for (LumProperty* pProperty : vProperties)
            {
                // Properties that are not saved are left out: a redo reads generators back as a
                // load does, so such values need not survive it.
                if (pProperty == nullptr || !pProperty->IsSavedWithObject())
                    continue;
                std::string line = pProperty->GetName() + " = ";
                if (auto* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
                    line += std::to_string(pCurve->m_fValue) + " ~ " + std::to_string(pCurve->m_fVariance);
                else if (pProperty->GetType() == LUM_PROPERTY_STRING || pProperty->GetType() == LUM_PROPERTY_FILENAME)
                    line += pProperty->GetString();
                else
                    line += std::to_string(pProperty->GetRawValue().m_uiBits);
                vLines.push_back(line);
            }
            // Sorted within one generator only. The order of properties may differ after a redo,
            // but the order of generators must still match.
            std::sort(vLines.begin(), vLines.end());
            v.insert(v.end(), vLines.begin(), vLines.end());
        }
        return v;
    }
    // The generator list as type and name, in order.
    static std::vector<std::string> Listing(CTreeModel& model)
    {
        std::vector<std::string> v;
        for (CGenerator* p : model.GetGenerators())
            v.push_back(TypeOf(p) + " " + p->GetName());
        return v;
    }
};

// A generator without a template counts as current, since its type name is empty.
bool IsLegacy(const CGenerator* p)
{
    const std::string type = TypeOf(p);
    return type == "Spine" || type == "SubDiv" || type == "Leaf";
}

}  // namespace

// The test model holds a Spine, a SubDiv and a Leaf generator between current ones; the spine
// sample holds spine generators. Upgrading every legacy generator (a selected current one stays
// as it is, nodes and all), then one undo gives back the saved file byte for byte, the generator
// order and the cutout pairing of the library included, and one redo the upgraded model.
TEST_F(LegacyUpgradeFileTest, OneUndoGivesBackTheSavedFileAndRedoTheUpgrade)
{
    const std::string samples = std::string(SYLVA_TEST_DATA_DIR) + "/models/";
    for (const std::string& source :
         {std::string(SYLVA_TEST_DATA_DIR) + "/models/legacy_upgrade.vpm", samples + "spine_tree.vpm"})
    {
        SCOPED_TRACE(source);
        // Works on a copy, so the sample itself is never written. The second sample uses the same
        // path, hence the overwriting.
        std::filesystem::copy_file(source, PathOf("model.vpm"), std::filesystem::copy_options::overwrite_existing);
        auto pDoc = Open(PathOf("model.vpm"));
        CTreeModel& model = pDoc->GetModel();
        // The reference is this document saved again, not the sample's own bytes, so differences
        // between an older file and today's writer do not count as undo failures.
        const std::string original = Saved(*pDoc);
        const std::vector<std::string> vBefore = Listing(model);
        std::set<std::string> setKinds;
        CGenerator* pCurrent = nullptr;
        for (CGenerator* p : model.GetGenerators())
        {
            if (IsLegacy(p))
            {
                setKinds.insert(TypeOf(p));
                p->SetSelected(true);
            }
            else if (TypeOf(p) == "Branch" && pCurrent == nullptr)
                pCurrent = p;
        }
        // Guards the sample itself: if it lost one of the three legacy kinds, the test would go on
        // passing while covering less. The other sample is not held to this.
        if (source.find("legacy_upgrade") != std::string::npos)
        {
            EXPECT_EQ(setKinds, (std::set<std::string>{"Leaf", "Spine", "SubDiv"}));
        }
        ASSERT_NE(pCurrent, nullptr);
        pCurrent->SetSelected(true);
        // Copies the node pointers for the check straight after the upgrade. That check has to
        // come before the next compute, since it is about what the upgrade alone leaves in place.
        const std::vector<CNode*> vCurrentNodes = pCurrent->m_vNodes;
        ASSERT_FALSE(vCurrentNodes.empty());

        SUpgradeOptions options;
        options.bCreateCaps = true;
        options.bCreateFronds = true;
        // The number depends on the sample, so it is only required that something was upgraded;
        // the loop below checks that no legacy generator is left.
        EXPECT_GT(UpgradeLegacyGenerators(*pDoc, options), 0);
        EXPECT_EQ(pCurrent->m_vNodes, vCurrentNodes) << "a generator of a current kind keeps its nodes";
        pDoc->FinishUndoStep();
        ASSERT_TRUE(model.Compute());
        for (CGenerator* p : model.GetGenerators())
            EXPECT_FALSE(IsLegacy(p)) << p->GetName();
        const std::vector<std::string> vUpgraded = Listing(model);
        const std::vector<std::string> vUpgradedValues = Values(model);
        const std::string upgraded = Saved(*pDoc);
        // Without a real difference here, the byte comparison after undo would prove nothing.
        EXPECT_FALSE(upgraded == original);

        pDoc->Undo();
        ASSERT_TRUE(model.Compute());
        EXPECT_EQ(Listing(model), vBefore);
        // Compared inside EXPECT_TRUE so that a failure prints the short message and not two whole
        // files.
        EXPECT_TRUE(Saved(*pDoc) == original) << "one undo does not give back the saved file";

        // The redo reads the new generators back as a load does, their rows and toggles listed in
        // the file's order rather than in the order the upgrade made them: their values compare.
        pDoc->Redo();
        ASSERT_TRUE(model.Compute());
        EXPECT_EQ(Listing(model), vUpgraded);
        EXPECT_EQ(Values(model), vUpgradedValues);
        EXPECT_EQ(App().AllText().find("<error>"), std::string::npos) << App().AllText();
    }
}

// A selected legacy generator whose new kind the model lacks refuses the whole upgrade with a
// message: no generator changes, no step is recorded.
TEST_F(LegacyUpgradeFileTest, AMissingKindRefusesTheWholeUpgrade)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetLegacySampleShapes().front()));
    CTreeModel& model = document.GetModel();
    // The batched-leaf kind replaced by a template of another kind.
    ASSERT_TRUE(model.SetNodeTemplate(BatchedLeafKind().m_uiFileId, new CCardNode()));
    document.FinishUndoStep();
    CGenerator* pLeaves = Named(model, "Legacy leaves");
    ASSERT_NE(pLeaves, nullptr);
    pLeaves->SetSelected(true);
    const std::vector<std::string> vBefore = Listing(model);
    const size_t uiSteps = document.GetUndoStack().size();
    const size_t uiNodes = pLeaves->m_vNodes.size();

    // False asks for the batched kind, the one just taken away.
    EXPECT_EQ(UpgradeLegacyGenerators(document, Leaves(false)), 0);
    document.FinishUndoStep();
    EXPECT_NE(App().AllText().find("<error> The legacy generators were not upgraded: the model has no [BatchedLeaf]"),
              std::string::npos)
        << App().AllText();
    // The three checks cover generators, undo steps and grown nodes: a refusal must come before
    // the first change, not be undone after it.
    EXPECT_EQ(Listing(model), vBefore);
    EXPECT_EQ(document.GetUndoStack().size(), uiSteps);
    EXPECT_EQ(pLeaves->m_vNodes.size(), uiNodes);
}

// A value whose type differs from its namesake's is converted between Boolean, integer and real
// (a real rounds to the nearest integer); any other pair is skipped with a warning, the target
// keeping its value; the target keeps its own type in every case.
TEST_F(LegacyUpgradeTest, CopiedValuesConvertToTheTargetTypeOrAreSkipped)
{
    CTreeDocument document;
    ASSERT_TRUE(SampleModels::BuildSample(document, SampleModels::GetLegacySampleShapes().front()));
    CTreeModel& model = document.GetModel();
    CGenerator* pFrom = Named(model, "Branches 1");
    CGenerator* pTo = Named(model, "Branches 2");
    ASSERT_NE(pFrom, nullptr);
    ASSERT_NE(pTo, nullptr);
    // The numbers tell rounding rules apart. 2.6 must give 3, where cutting off would give 2; -2.5
    // must give -3, so halves go away from zero. In the string case the source value is not read
    // and the target's 7 must remain.
    const struct
    {
        const char* pszName;
        int32_t nFromType;
        double dFrom;
        int32_t nToType;
        double dExpected;
        bool bWarning;
    } cases[] = {
        {"Generation:Test:Real to integer", LUM_PROPERTY_REAL, 2.6, LUM_PROPERTY_INTEGER, 3.0, false},
        {"Generation:Test:Negative real to integer", LUM_PROPERTY_REAL, -2.5, LUM_PROPERTY_INTEGER, -3.0, false},
        {"Generation:Test:Integer to real", LUM_PROPERTY_INTEGER, 4.0, LUM_PROPERTY_REAL, 4.0, false},
        {"Generation:Test:Boolean to integer", LUM_PROPERTY_BOOLEAN, 1.0, LUM_PROPERTY_INTEGER, 1.0, false},
        {"Generation:Test:Real to Boolean", LUM_PROPERTY_REAL, 0.0, LUM_PROPERTY_BOOLEAN, 0.0, false},
        {"Generation:Test:Real to real", LUM_PROPERTY_REAL, 0.125, LUM_PROPERTY_REAL, 0.125, false},
        {"Generation:Test:String to integer", LUM_PROPERTY_STRING, 0.0, LUM_PROPERTY_INTEGER, 7.0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // The log is searched for a warning in each case, so a message from the case before must
        // not be found again.
        App().Reset();
        LumProperty* pA = pFrom->CreateProperty(c.pszName, c.nFromType, false);
        LumProperty* pB = pTo->CreateProperty(c.pszName, c.nToType, false);
        ASSERT_NE(pA, nullptr);
        ASSERT_NE(pB, nullptr);
        switch (c.nFromType)
        {
        case LUM_PROPERTY_REAL: pA->SetFloat(c.dFrom); break;
        case LUM_PROPERTY_INTEGER: pA->SetInt(static_cast<int32_t>(c.dFrom)); break;
        case LUM_PROPERTY_BOOLEAN: pA->SetBool(c.dFrom != 0.0); break;
        default: pA->SetString("seven"); break;
        }
        // Integer and Boolean targets start with a value other than the converted one. Real 0.0 to
        // Boolean, for example, must turn true into false, so a copy that does nothing fails.
        if (c.nToType == LUM_PROPERTY_INTEGER)
            pB->SetInt(7);
        else if (c.nToType == LUM_PROPERTY_BOOLEAN)
            pB->SetBool(true);
        CopyGenerationProperties(*pFrom, *pTo);
        EXPECT_EQ(pB->GetType(), c.nToType);
        // Brings each target type to a double so that one exact comparison serves all cases; all
        // the expected numbers, 0.125 included, are exact in binary.
        const double dGot = c.nToType == LUM_PROPERTY_REAL      ? static_cast<double>(pB->GetFloat())
                            : c.nToType == LUM_PROPERTY_INTEGER ? static_cast<double>(pB->GetInt())
                                                                : (pB->GetRawValue().m_ucBool != 0 ? 1.0 : 0.0);
        EXPECT_EQ(dGot, c.dExpected);
        EXPECT_EQ(App().AllText().find("<warning> Upgrade:") != std::string::npos, c.bWarning) << App().AllText();
        // The copy works on whole generators, so a pair left behind would be copied again in the
        // next case. The string pair would then warn there too.
        pFrom->DeleteProperty(pA);
        pTo->DeleteProperty(pB);
    }
}
