// What the user made comes back exactly: after a property edit and its undo, the model saves the
// same bytes and computes the same geometry, bit for bit; a saved model reopened and saved again
// gives the same file and the same geometry. Over every sample and every generator kind in it.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/node_core/SpineVertex.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_geometry/ExportSettings.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/support/CurveProperties.h"
#include "tests/support/TestFiles.h"

namespace {

// Number properties edited per generator: every property would take minutes over all samples,
// so each generator's number properties are taken with a stride that gives at most this many,
// starting at an offset that moves with the sample, so that the samples together cover more.
constexpr size_t kEditsPerGenerator = 6;

template <typename T>
void Append(std::string& bytes, const T& value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Everything of a vertex that the model computes (the render id names the drawing, not the shape).
void AppendVertex(std::string& bytes, const CSkinVertex& v)
{
    bytes.append(reinterpret_cast<const char*>(&v), offsetof(CSkinVertex, m_uiVertexId));
    Append(bytes, v.m_uiColor);
}

// The geometry the export walk gathers, one string per chunk (sorted: node lists follow the
// creation order, which depends on the scheduling): kind, material, placement and the vertices
// and indices of its mesh.
std::vector<std::string> GeometryOf(CTreeModel& model)
{
    SExportSettings settings;
    CTreeGeometry geometry(&model, settings);
    model.GatherExportGeometry(geometry);
    std::vector<std::string> chunks;
    for (const SGeometryChunk& chunk : geometry.m_vecChunks)
    {
        std::string bytes;
        for (int32_t n : {chunk.m_nLod, chunk.m_eGeometryType, chunk.m_nPart, chunk.m_nMeshAssetId, chunk.m_nMeshLod,
                          chunk.m_nMaterialId, chunk.m_nSeamMaterialId, chunk.m_nTriangleStart, chunk.m_nTriangleEnd,
                          chunk.m_nQuadStart, chunk.m_nQuadEnd})
            Append(bytes, n);
        Append(bytes, chunk.m_vecPosition);
        Append(bytes, chunk.m_vecRotationAxis);
        Append(bytes, chunk.m_fRotationAngle);
        Append(bytes, chunk.m_fScale);
        Append(bytes, chunk.m_vecUvOffset);
        for (const CNodeSkin* pSkin : {chunk.m_pMesh, chunk.m_pSeamMesh})
        {
            if (pSkin == nullptr)
                continue;
            for (uint32_t i = 0; i < pSkin->m_uiNumVertices; ++i)
                AppendVertex(bytes, pSkin->m_pVertices[i]);
            bytes.append(reinterpret_cast<const char*>(pSkin->m_pIndices), sizeof(uint32_t) * pSkin->m_uiNumIndices);
            if (pSkin->m_pQuadIndices != nullptr)
                bytes.append(reinterpret_cast<const char*>(pSkin->m_pQuadIndices),
                             sizeof(uint32_t) * pSkin->m_uiNumQuadIndices);
        }
        if (chunk.m_pSpine != nullptr)
            for (const SSpineVertex& v : *chunk.m_pSpine)
                Append(bytes, v.m_vecPosition);
        chunks.push_back(std::move(bytes));
    }
    std::sort(chunks.begin(), chunks.end());
    return chunks;
}

// How many chunks one geometry has that the other lacks, for the message.
size_t CountDifferent(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::vector<std::string> only;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only));
    return only.size();
}

// The committed models, the test models and the plant samples, by name (a sorted listing: the
// order never depends on the folder).
std::vector<std::string> SampleFiles()
{
    std::vector<std::string> v;
    for (const char* pszFolder : {SYLVA_TEST_DATA_DIR "/models", SYLVA_SOURCE_DIR "/data/samples"})
        for (const auto& entry : std::filesystem::directory_iterator(pszFolder))
            if (entry.path().extension() == ".vpm")
                v.push_back(entry.path().string());
    std::sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) {
        return std::filesystem::path(a).filename() < std::filesystem::path(b).filename();
    });
    return v;
}

// The number properties of a generator: reals, integers and the values of curve properties.
std::vector<LumProperty*> NumberProperties(const CGenerator& generator)
{
    std::vector<LumProperty*> v;
    for (int i = 0; i < generator.GetPropertyCount(); ++i)
    {
        LumProperty* p = generator.GetProperty(i);
        // What the property bar does not show (the Tree's hidden records) is not the user's to edit.
        if (p == nullptr || !p->IsSavedWithObject() || !const_cast<CGenerator&>(generator).IsPropertyShown(p))
            continue;
        if (dynamic_cast<CSplineProperty*>(p) != nullptr || p->GetType() == LUM_PROPERTY_REAL ||
            p->GetType() == LUM_PROPERTY_INTEGER)
            v.push_back(p);
    }
    return v;
}

// A different value, as an edit in the property bar gives it.
void GiveNewValue(LumProperty& property)
{
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(&property))
    {
        pCurve->m_fValue = pCurve->m_fValue * 0.75f + 0.125f;
        pCurve->NotifyChanged();
    }
    else if (property.GetType() == LUM_PROPERTY_INTEGER)
        property.SetInt(property.GetInt() + 1);
    else
        property.SetFloat(static_cast<double>(property.GetFloat()) * 0.75 + 0.125);
}

class ExactUndoTest : public SylvaFileTest, public testing::WithParamInterface<std::string>
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        InstallCurvePropertyFactory(App());
    }
    // A copy of the sample as "model.vpm" (the document is named after its file), opened and
    // computed.
    std::unique_ptr<CTreeDocument> OpenCopy(const std::string& sample)
    {
        std::filesystem::copy_file(sample, PathOf("model.vpm"), std::filesystem::copy_options::overwrite_existing);
        return Open(PathOf("model.vpm"));
    }
    std::unique_ptr<CTreeDocument> Open(const std::string& path)
    {
        auto pDoc = std::make_unique<CTreeDocument>();
        SampleModels::PrepareModel(pDoc->GetModel());
        EXPECT_TRUE(pDoc->Load(path)) << App().AllText();
        EXPECT_TRUE(pDoc->GetModel().Compute());
        return pDoc;
    }
    std::string Saved(CTreeDocument& doc, const std::string& name)
    {
        const std::string path = PathOf(name);
        EXPECT_TRUE(doc.Save(path, false, false)) << App().AllText();
        return ReadFileBytes(path);
    }
};

// Per sample: one generator of each kind (the first in the list), each of its sampled number
// properties set to a new value, computed, undone and computed again.
TEST_P(ExactUndoTest, AnEditAndItsUndoGiveBackTheSavedBytesAndTheGeometry)
{
    const std::vector<std::string> vSamples = SampleFiles();
    const size_t nSample = static_cast<size_t>(std::find(vSamples.begin(), vSamples.end(), GetParam()) - vSamples.begin());
    auto pDoc = OpenCopy(GetParam());
    CTreeModel& model = pDoc->GetModel();
    const std::string original = Saved(*pDoc, "model.vpm");
    const std::vector<std::string> geometry = GeometryOf(model);

    // One generator of each kind, by its place in the list (undo re-creates objects).
    std::map<std::string, size_t> mapKinds;
    for (size_t i = 0; i < model.GetGenerators().size(); ++i)
        mapKinds.emplace(model.GetGenerators()[i]->GetTypeName(), i);
    for (const auto& kind : mapKinds)
    {
        const size_t nCount = NumberProperties(*model.GetGenerators()[kind.second]).size();
        const size_t nStride = std::max<size_t>(1, (nCount + kEditsPerGenerator - 1) / kEditsPerGenerator);
        size_t nEdits = 0;
        for (size_t nProperty = nSample % nStride; nProperty < nCount; nProperty += nStride)
        {
            CGenerator* pGenerator = model.GetGenerators()[kind.second];
            LumProperty* pProperty = NumberProperties(*pGenerator)[nProperty];
            SCOPED_TRACE(kind.first + " " + pProperty->GetName());
            pDoc->AddUndoStep(pGenerator, "property change", false);
            GiveNewValue(*pProperty);
            pDoc->FinishUndoStep();
            ASSERT_TRUE(model.Compute());
            pDoc->Undo();
            ASSERT_TRUE(model.Compute());
            ++nEdits;
            // Stop at the first difference: the state it leaves would fail every later edit.
            ASSERT_TRUE(Saved(*pDoc, "model.vpm") == original) << "the saved file differs after the undo";
            const std::vector<std::string> after = GeometryOf(model);
            ASSERT_TRUE(after == geometry) << CountDifferent(after, geometry) << " of " << geometry.size()
                                           << " chunks differ after the undo";
        }
        EXPECT_GT(nEdits, 0u) << kind.first;
    }
}

TEST_P(ExactUndoTest, ASavedModelReopensAndSavesAgainTheSame)
{
    auto pFirst = OpenCopy(GetParam());
    const std::string first = Saved(*pFirst, "model.vpm");
    const std::vector<std::string> geometry = GeometryOf(pFirst->GetModel());

    auto pSecond = Open(PathOf("model.vpm"));
    EXPECT_TRUE(Saved(*pSecond, "model.vpm") == first) << "the file saved again differs";
    const std::vector<std::string> reopened = GeometryOf(pSecond->GetModel());
    EXPECT_TRUE(reopened == geometry) << CountDifferent(reopened, geometry) << " of " << geometry.size()
                                      << " chunks differ after the reopen";
}

INSTANTIATE_TEST_SUITE_P(Samples, ExactUndoTest, testing::ValuesIn(SampleFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return std::filesystem::path(info.param).stem().string();
                         });

} // namespace
