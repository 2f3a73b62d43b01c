// A kind added from its own folder with one registration line: the registry takes it once and
// refuses clashes, the model builds its template, and its generator reads back from a model
// file as itself with its value.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeKind.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/dadedor/example_kind/MarkerNode.h"
#include "tests/support/TestFiles.h"

namespace {

class MarkerKindTest : public SylvaFileTest
{
protected:
    static void SetUpTestSuite() { RegisterNodeKind(MarkerKind()); }
};

SNodeKind Renamed(const SNodeKind& kind, uint32_t uiId, const char* pszTypeName)
{
    SNodeKind copy = kind;
    copy.m_uiFileId = uiId;
    copy.m_szTypeName = pszTypeName;
    return copy;
}

} // namespace

TEST_F(MarkerKindTest, RegistryTakesEachKindOnceAndRefusesClashes)
{
    const size_t uCount = GetNodeKinds().size();
    EXPECT_TRUE(RegisterNodeKind(MarkerKind()));
    EXPECT_EQ(GetNodeKinds().size(), uCount);
    EXPECT_EQ(FindNodeKind(MarkerKind().m_uiFileId), &MarkerKind());
    // The kinds stay ordered by id, and the model's template table has a slot for every one.
    const std::vector<const SNodeKind*> kinds = GetNodeKinds();
    EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end(),
                               [](const SNodeKind* a, const SNodeKind* b) { return a->m_uiFileId < b->m_uiFileId; }));
    EXPECT_GT(GetNodeKindSlotCount(), MarkerKind().m_uiFileId);

    // Descriptors that must not register: another kind's id, another kind's type name, no
    // factory, no type name, children taken but no attach points for them.
    const SNodeKind sameId = Renamed(MarkerKind(), 9, "Other Marker");
    const SNodeKind sameName = Renamed(MarkerKind(), 40, "Branch");
    const SNodeKind noFactory = [] {
        SNodeKind kind = Renamed(MarkerKind(), 41, "Unmade");
        kind.m_pfnCreate = nullptr;
        return kind;
    }();
    const SNodeKind noName = Renamed(MarkerKind(), 42, "");
    const SNodeKind noAttachPoints = [] {
        SNodeKind kind = Renamed(MarkerKind(), 43, "Parent Marker");
        kind.m_uiFlags |= NODE_KIND_TAKES_CHILDREN;
        return kind;
    }();
    for (const SNodeKind* pKind : {&sameId, &sameName, &noFactory, &noName, &noAttachPoints})
    {
        SCOPED_TRACE(pKind->m_szTypeName);
        EXPECT_FALSE(RegisterNodeKind(*pKind));
    }
    EXPECT_EQ(GetNodeKinds().size(), uCount);
    EXPECT_EQ(FindNodeKind(40), nullptr);
}

TEST_F(MarkerKindTest, ItsGeneratorReadsBackFromAModelFile)
{
    auto pDoc = std::make_unique<CTreeDocument>();
    CTreeModel& model = pDoc->GetModel();
    const CNode* pTemplate = model.GetNodeTemplate(MarkerKind().m_uiFileId);
    ASSERT_NE(pTemplate, nullptr);
    EXPECT_EQ(pTemplate->LumBase::GetName(), "CMarkerNode Template");
    EXPECT_FALSE(pTemplate->CanHaveChildGenerators());

    CGenerator* pMarkers =
        SampleModels::AddGenerator(model, model.FindTreeGenerator(), MarkerKind().m_uiFileId, 1.0f);
    ASSERT_NE(pMarkers, nullptr);
    LumProperty* pSize = pMarkers->FindProperty("Marker:Size");
    ASSERT_NE(pSize, nullptr);
    ASSERT_TRUE(pSize->SetFloat(2.5f));
    pMarkers->LumBase::SetName("Markers");

    const std::string path = PathOf("markers.vpm");
    ASSERT_TRUE(pDoc->Save(path, false, false)) << App().AllText();
    auto pReader = std::make_unique<CTreeDocument>();
    ASSERT_TRUE(pReader->Load(path)) << App().AllText();
    const CGenerator* pRead = nullptr;
    for (const CGenerator* pGenerator : pReader->GetModel().GetGenerators())
    {
        if (pGenerator->GetName() == "Markers")
            pRead = pGenerator;
    }
    ASSERT_NE(pRead, nullptr);
    ASSERT_NE(pRead->m_pTemplate, nullptr);
    EXPECT_EQ(&pRead->m_pTemplate->GetKind(), &MarkerKind());
    EXPECT_EQ(pRead->GetTypeName(), "Marker Generator");
    LumProperty* pReadSize = const_cast<CGenerator*>(pRead)->FindProperty("Marker:Size");
    ASSERT_NE(pReadSize, nullptr);
    EXPECT_NEAR(pReadSize->GetFloat(), 2.5, 1e-6);
}
