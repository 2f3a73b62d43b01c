// The SubDiv sample grown by the model's compute: a SubDiv trunk under a "Cage" generator with
// SubDiv branches cut into it. The cage the cage node receives is closed except the trunk's
// base ring, each branch sits in its parent's hole, the skins are the same on one and several
// threads, and the file reads back with the same SubDiv generators and nodes.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/SurfaceSamples.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/surfaces/CageNode.h"
#include "dadedor/surfaces/SubDivNode.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "tests/support/CurveProperties.h"
#include "tests/dadedor/surfaces/SubDivTestModels.h"
#include "tests/support/TestFiles.h"

namespace {

using SubDivModelTest = SubDivFileTest;

CCageNode* CageOf(CTreeModel& model)
{
    for (CGenerator* pGenerator : model.GetGenerators())
        if (pGenerator->GetName() == "Cage" && !pGenerator->m_vNodes.empty())
            return dynamic_cast<CCageNode*>(pGenerator->m_vNodes[0]);
    return nullptr;
}

// The edges of the welded cage that only one quad uses.
std::vector<std::pair<int32_t, int32_t>> OpenEdges(const Subdivision::SCage& cage)
{
    std::map<std::pair<int32_t, int32_t>, int> edges;
    for (size_t q = 0; q < cage.QuadCount(); ++q)
        for (int k = 0; k < 4; ++k)
        {
            const int32_t a = cage.m_vFaceVertices[4 * q + k], b = cage.m_vFaceVertices[4 * q + (k + 1) % 4];
            if (a != b)
                ++edges[{std::min(a, b), std::max(a, b)}];
        }
    std::vector<std::pair<int32_t, int32_t>> v;
    for (const auto& e : edges)
        if (e.second == 1)
            v.push_back(e.first);
    return v;
}

// The bytes of every SubDiv node's two skins, in node order.
std::string SkinBytes(CTreeModel& model)
{
    std::string bytes;
    for (CSubDivNode* p : SubDivNodes(model))
        for (int nSkin : {0, 1})
        {
            const CNodeSkin& skin = *p->GetSkin(nSkin);
            bytes.append(reinterpret_cast<const char*>(skin.m_pVertices), skin.m_uiNumVertices * sizeof(CSkinVertex));
            bytes.append(reinterpret_cast<const char*>(skin.m_pIndices), skin.m_uiNumIndices * sizeof(uint32_t));
        }
    return bytes;
}

TEST_F(SubDivModelTest, SampleCageIsClosedExceptTheTrunksBase)
{
    CTreeDocument document;
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, "subdiv")) << App().AllText();
    CTreeModel& model = document.GetModel();
    const std::vector<CSubDivNode*> vTrunk = SubDivNodes(model, "SubDiv trunk");
    const std::vector<CSubDivNode*> vBranches = SubDivNodes(model, "SubDiv branches");
    ASSERT_EQ(vTrunk.size(), 1u);
    ASSERT_EQ(vBranches.size(), 3u);
    CCageNode* pCage = CageOf(model);
    ASSERT_NE(pCage, nullptr);
    EXPECT_EQ(pCage->GetCageInputCount(), 4);
    for (CSubDivNode* p : vBranches)
    {
        EXPECT_FALSE(p->HasFailedCageAttach());
        EXPECT_FALSE(p->m_vJunctionLoop.empty());
        EXPECT_EQ(p->m_vJunctionFaces.empty(), false);
    }
    EXPECT_NE(vBranches[1]->GetHandDrawnRecord(), nullptr);
    EXPECT_EQ(vTrunk[0]->m_vFlares.size(), 5u);

    const std::vector<std::pair<int32_t, int32_t>> vOpen = OpenEdges(pCage->GetCage());
    const int nBase = vTrunk[0]->m_vCageSpine.front().m_nRingCount;
    EXPECT_EQ(vOpen.size(), static_cast<size_t>(nBase));
    // Every open edge lies on the trunk's base ring.
    const LumVector3 base = vTrunk[0]->m_vCageSpine.front().m_vecPosition;
    const LumVector3 axis = vTrunk[0]->m_vCageSpine.front().m_matFrame.GetRow(2);
    for (const auto& e : vOpen)
        for (int32_t k : {e.first, e.second})
            EXPECT_NEAR((pCage->GetCage().m_vPoints[static_cast<size_t>(k)] - base).Dot(axis), 0.0f, 1e-3f);
    for (CSubDivNode* p : SubDivNodes(model))
    {
        EXPECT_GT(p->GetSkin(0)->m_uiNumIndices, 0u);
        EXPECT_GT(p->GetSkin(1)->m_uiNumIndices, 0u);
    }
}


TEST_F(SubDivModelTest, TheCageAloneIsPreviewedWhileTheSpaceBarIsHeldDuringAnEdit)
{
    CTreeDocument document;
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, "subdiv")) << App().AllText();
    CCageNode* pCage = CageOf(document.GetModel());
    ASSERT_NE(pCage, nullptr);
    const int nLevel = pCage->GetSubdivisionLevel();
    ASSERT_GT(nLevel, 0);
    const struct
    {
        const char* m_pszKeys;
        bool m_bInteracting;
        int m_nExpectedLevel;
    } kCases[] = {
        {" ", true, 0},
        {" ", false, nLevel},  // the key alone
        {"", true, nLevel},    // an edit without the key
        {"X", true, nLevel},
    };
    for (const auto& c : kCases)
    {
        App().m_sKeysDown = c.m_pszKeys;
        App().m_bInteracting = c.m_bInteracting;
        pCage->MarkCageDirty();
        pCage->PostCompute();
        EXPECT_EQ(pCage->GetLastLevel(), c.m_nExpectedLevel) << "'" << c.m_pszKeys << "' " << c.m_bInteracting;
        // The preview writes the cage itself: one output quad per cage quad.
        if (c.m_nExpectedLevel == 0)
        {
            size_t uiQuads = 0;
            for (CSubDivNode* p : SubDivNodes(document.GetModel()))
                uiQuads += (p->GetSkin(0)->m_uiNumIndices + p->GetSkin(1)->m_uiNumIndices) / 6;
            EXPECT_EQ(uiQuads, static_cast<size_t>(pCage->GetCageFaceCount()));
        }
    }
    App().m_sKeysDown.clear();
    App().m_bInteracting = false;
}

TEST_F(SubDivModelTest, TheFirstFailingQuadsSourceAndEveryLaterSourceAreToldTheCageFailed)
{
    CTreeDocument document;
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, "subdiv")) << App().AllText();
    CCageNode* pCage = CageOf(document.GetModel());
    ASSERT_NE(pCage, nullptr);
    ASSERT_GT(pCage->GetSubdivisionLevel(), 0);
    const std::vector<CNode*> vSources = pCage->GetBuiltSources();
    ASSERT_GE(vSources.size(), 3u);
    for (CNode* p : vSources)
        ASSERT_FALSE(static_cast<CSubDivNode*>(p)->HasSubdivisionError());
    // The second source's first quad connects a corner to itself; the first source's quads
    // come before it and join the mesh.
    auto* pSecond = static_cast<CSubDivNode*>(vSources[1]);
    ASSERT_NE(pSecond->GetCageFaces(), nullptr);
    auto& vFaces = const_cast<std::vector<SCageFaceRecord>&>(*pSecond->GetCageFaces());
    size_t uiFace = 0;
    while (uiFace < vFaces.size() && vFaces[uiFace].m_ucFree == 0)
        ++uiFace;
    ASSERT_LT(uiFace, vFaces.size());
    vFaces[uiFace].SetCornerPosition(1, vFaces[uiFace].CornerPosition(0));
    pCage->MarkCageDirty();
    pCage->PostCompute();
    EXPECT_TRUE(pCage->IsErrorMarkerShown());
    EXPECT_FALSE(static_cast<CSubDivNode*>(vSources[0])->HasSubdivisionError());
    for (size_t i = 1; i < vSources.size(); ++i)
        EXPECT_TRUE(static_cast<CSubDivNode*>(vSources[i])->HasSubdivisionError()) << "source " << i;
}

// With a collection switched on in the cage's generator, the SubDiv nodes hand the relaxed
// cage, in triangles, to that collection mesh; with it off, or with the nodes' "Branch:Contribute
// to collections" off, the mesh stays empty. The cage is built again for the surfaces after.
TEST_F(SubDivModelTest, TheCageFeedsTheCollectionsOfItsGenerator)
{
    const struct
    {
        bool m_bToggle;
        bool m_bContribute;
        bool m_bExpected;
    } kCases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(std::to_string(c.m_bToggle) + std::to_string(c.m_bContribute));
        CTreeDocument document;
        ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(document, "subdiv")) << App().AllText();
        CTreeModel& model = document.GetModel();
        CCageNode* pCage = CageOf(model);
        ASSERT_NE(pCage, nullptr);
        CGenerator* pCageGenerator = pCage->GetGenerator();
        CAssets& assets = model.GetAssets();
        const uint32_t uiPosition = assets.AddMesh("Collection", -1);
        CAssets::SetMeshCollection(assets.GetMeshes()[uiPosition], true);
        AssetChoiceList vMaterials, vDisplacements, vMeshes;
        model.GetAssetChoices(vMaterials, vDisplacements, vMeshes);
        pCageGenerator->UpdateMeshProperties(vMeshes);
        LumProperty* pToggle = pCageGenerator->FindProperty("Generation:Collections:Collection");
        ASSERT_NE(pToggle, nullptr);
        pToggle->SetBool(c.m_bToggle);
        for (CGenerator* pGenerator : model.GetGenerators())
            if (LumProperty* pContribute = pGenerator->FindProperty("Branch:Contribute to collections"))
                pContribute->SetBool(c.m_bContribute);
        for (CSubDivNode* p : SubDivNodes(model))
            p->Invalidate();
        ASSERT_TRUE(model.Compute());
        const SMeshAsset& mesh = assets.GetMeshes()[uiPosition];
        ASSERT_FALSE(mesh.m_vLods.empty());
        const size_t uiCollected = mesh.m_vLods[0].m_vIndices.size();
        if (!c.m_bExpected)
        {
            EXPECT_EQ(uiCollected, 0u);
            continue;
        }
        ASSERT_NE(pCage->GetCageSkin(), nullptr);
        // Two triangles per quad of the whole cage, once (the later hand-offs replace the
        // earlier ones).
        EXPECT_EQ(pCage->GetCageSkin()->m_uiNumIndices, 6u * static_cast<uint32_t>(pCage->GetCageFaceCount()));
        EXPECT_EQ(uiCollected, pCage->GetCageSkin()->m_uiNumIndices);
        EXPECT_GT(pCage->GetCageFaceCount(), 0) << "the surfaces' build follows the hand-off";
        for (CSubDivNode* p : SubDivNodes(model))
            EXPECT_GT(p->GetSkin(0)->m_uiNumIndices, 0u);
    }
}

// The sample's text as the XML interface writes it, without the document's own window record.
std::string ModelText(const std::string& path, const std::string& plainPath)
{
    LumMasterXMLInterface xml;
    if (!xml.LoadFile(path) || !xml.SaveFile(plainPath, false))
        return "<not read>";
    std::string text = ReadFileBytes(plainPath);
    const size_t a = text.find("<Window>"), b = text.find("</Window>");
    if (a != std::string::npos && b != std::string::npos)
        text.erase(a, b - a);
    return text;
}

// The lines of a model text that a reload keeps: GUIDs are the document's own or new (links,
// the asset library) and curve tangents are normalised again on reading.
std::vector<std::string> ComparableLines(const std::string& text)
{
    std::vector<std::string> v;
    size_t at = 0;
    while (at < text.size())
    {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        if (line.find("GUID>") == std::string::npos && line.find("<Tangent") == std::string::npos)
            v.push_back(line);
        at = end + 1;
    }
    return v;
}

TEST_F(SubDivModelTest, SampleReadsBackWithItsSubDivGeneratorsAndNodes)
{
    CTreeDocument built;
    ASSERT_TRUE(SurfaceSamples::BuildSurfaceSample(built, "subdiv"));
    // A load gives the Tree one level of detail.
    if (LumProperty* p = built.GetModel().FindTreeGenerator()->FindProperty("Level of Detail:Count"))
        p->SetInt(1);
    const std::string path = PathOf("subdiv.vpm");
    ASSERT_TRUE(built.Save(path, false, false));
    const std::string text = ModelText(path, PathOf("subdiv.xml"));

    App().Reset();
    InstallCurvePropertyFactory(App());
    CTreeDocument reader;
    SampleModels::PrepareModel(reader.GetModel());
    ASSERT_TRUE(reader.Load(path)) << App().AllText();
    EXPECT_EQ(App().AllText().find("skipped"), std::string::npos) << App().AllText();
    ASSERT_TRUE(reader.GetModel().Compute());
    CTreeModel& a = built.GetModel();
    CTreeModel& b = reader.GetModel();
    ASSERT_EQ(a.GetGenerators().size(), b.GetGenerators().size());
    for (const char* pszName : {"SubDiv trunk", "SubDiv branches"})
    {
        const std::vector<CSubDivNode*> vA = SubDivNodes(a, pszName), vB = SubDivNodes(b, pszName);
        ASSERT_EQ(vA.size(), vB.size()) << pszName;
        for (size_t i = 0; i < vA.size(); ++i)
        {
            EXPECT_EQ(vA[i]->GetUniqueId(), vB[i]->GetUniqueId());
            EXPECT_EQ(vA[i]->m_vSpine.size(), vB[i]->m_vSpine.size());
            EXPECT_EQ(vA[i]->GetHandDrawnRecord() != nullptr, vB[i]->GetHandDrawnRecord() != nullptr);
            for (int k = 0; k < SubDivValue::COUNT; ++k)
                EXPECT_EQ(vA[i]->m_aValues[k].GetRawValue(), vB[i]->m_aValues[k].GetRawValue()) << k;
            // The file keeps its numbers as text: the same skin up to rounding.
            for (int nSkin : {0, 1})
            {
                const CNodeSkin& sa = *vA[i]->GetSkin(nSkin);
                const CNodeSkin& sb = *vB[i]->GetSkin(nSkin);
                ASSERT_EQ(sa.m_uiNumVertices, sb.m_uiNumVertices);
                ASSERT_EQ(sa.m_uiNumIndices, sb.m_uiNumIndices);
                float fMax = 0.0f;
                for (uint32_t v = 0; v < sa.m_uiNumVertices; ++v)
                    fMax = std::max(fMax, (sa.m_pVertices[v].m_vPosition - sb.m_pVertices[v].m_vPosition).Length());
                EXPECT_LT(fMax, 1e-3f);
            }
        }
    }
    // Saved again, the same text.
    const std::string again = PathOf("again.vpm");
    ASSERT_TRUE(reader.Save(again, false, false));
    EXPECT_TRUE(ComparableLines(ModelText(again, PathOf("again.xml"))) == ComparableLines(text));
}


bool Finite(const LumVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST_F(SubDivModelTest, SkinsAreTheSameOnOneAndEightThreadsAlsoWithOverlappingSiblings)
{
    // Four branches at one height, each nearly as wide as the trunk: their footprints overlap.
    const std::vector<std::pair<std::string, SampleModels::GeneratorValues>> vOverlap = {
        {"SubDiv branches",
         {{"Generation:Frequency", 4.0f}, {"Generation:First", 0.5f}, {"Generation:Last", 0.5f},
          {"Branch:Absolute radius", 0.8f}}}};
    for (bool bOverlap : {false, true})
    {
        SCOPED_TRACE(bOverlap ? "overlapping" : "sample");
        std::string bytes[2];
        int nJoined[2] = {0, 0}, nUnjoined[2] = {0, 0};
        for (int t = 0; t < 2; ++t)
        {
            omp_set_num_threads(t == 0 ? 1 : 8);
            CTreeDocument document;
            ASSERT_TRUE(LoadChangedSample(document, PathOf("sample.vpm"), bOverlap ? vOverlap : decltype(vOverlap){}));
            bytes[t] = SkinBytes(document.GetModel());
            for (CSubDivNode* p : SubDivNodes(document.GetModel(), "SubDiv branches"))
                ++(p->HasFailedCageAttach() ? nUnjoined : nJoined)[t];
            if (bOverlap && t == 0)
            {
                EXPECT_TRUE(HasMessage(document.GetModel(), CSubDivNode::kUnjoinedMessage));
            }
            // A cut that failed put its faces back: the trunk lacks exactly the joined holes.
            CSubDivNode* pTrunk = SubDivNodes(document.GetModel(), "SubDiv trunk")[0];
            std::vector<uint8_t> vCut(pTrunk->m_vCageFaces.size(), 0);
            for (CSubDivNode* p : SubDivNodes(document.GetModel(), "SubDiv branches"))
            {
                if (p->HasFailedCageAttach())
                {
                    EXPECT_TRUE(p->m_vJunctionFaces.empty());
                }
                for (uint32_t f : p->m_vJunctionFaces)
                    if (f < vCut.size())
                        vCut[f] = 1;
            }
            for (size_t f = 0; f < vCut.size(); ++f)
                ASSERT_EQ(pTrunk->m_vCageFaces[f].m_ucFree, vCut[f] == 0 ? 1 : 0) << f;
        }
        EXPECT_FALSE(bytes[0].empty());
        EXPECT_TRUE(bytes[0] == bytes[1]);
        EXPECT_EQ(nJoined[0], nJoined[1]);
        EXPECT_GE(nJoined[0], 1);
        EXPECT_EQ(nUnjoined[0], nUnjoined[1]);
        if (bOverlap)
            EXPECT_GE(nUnjoined[0], 1);
        else
            EXPECT_EQ(nUnjoined[0], 0);
    }
}

// Values a file or an edit may hold give a defined result or a node message: never a NaN, a
// hang or an unbounded cage.
TEST_F(SubDivModelTest, DegenerateValuesGiveDefinedResults)
{
    struct SCase
    {
        const char* pszName;
        std::vector<std::pair<std::string, SampleModels::GeneratorValues>> vChanges;
        const char* pszMessage;
    };
    const float fMax = std::numeric_limits<float>::max();
    const std::pair<std::string, SampleModels::GeneratorValues> kFlatCage = {"Cage", {{"Subdivision:Level", 0.0f}}};
    const SCase cases[] = {
        {"accuracy 0", {{"SubDiv branches", {{"Segments:Accuracy", 0.0f}}}}, nullptr},
        {"accuracy 1", {{"SubDiv trunk", {{"Segments:Accuracy", 1.0f}}}}, nullptr},
        {"length 0", {{"SubDiv branches", {{"Spine:Length", 0.0f}}}}, nullptr},
        {"radius 0", {{"SubDiv trunk", {{"Branch:Absolute radius", 0.0f}}}}, nullptr},
        {"negative seed", {{"SubDiv branches", {{"Spine:Perturbance:Seed", -2000000000.0f}}}}, nullptr},
        {"largest seed", {{"SubDiv branches", {{"Spine:Perturbance:Seed", 2147483520.0f}}}}, nullptr},
        // The bounded cases keep the cage node at level 0: a quarter of a million quads is enough.
        {"float-max relative rings",
         {kFlatCage,
          {"SubDiv trunk", {{"Segments:Radial", 1000.0f}, {"Segments:Length Style", 0.0f}, {"Segments:Relative length", fMax}}}},
         CSubDivNode::kCageBoundedMessage},
        {"most radial points", {kFlatCage, {"SubDiv trunk", {{"Segments:Radial", 100000.0f}}}}, CSubDivNode::kCageBoundedMessage},
        {"float-max flares", {{"SubDiv trunk", {{"Branch:Flares:Number", fMax}}}}, CSubDivNode::kCageBoundedMessage},
        {"most cap rings", {kFlatCage, {"SubDiv trunk", {{"Segments:Cap rings", 100000.0f}}}}, CSubDivNode::kCageBoundedMessage},
        {"absolute rings",
         {kFlatCage,
          {"SubDiv trunk", {{"Segments:Radial", 1000.0f}, {"Segments:Length Style", 1.0f}, {"Segments:Absolute length", 100000.0f}}}},
         CSubDivNode::kCageBoundedMessage},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CTreeDocument document;
        ASSERT_TRUE(LoadChangedSample(document, PathOf("degenerate.vpm"), c.vChanges));
        CTreeModel& model = document.GetModel();
        for (CSubDivNode* p : SubDivNodes(model))
        {
            EXPECT_TRUE(std::isfinite(p->m_fSpineLength));
            EXPECT_LE(p->m_vCageFaces.size(), CSubDivNode::kMaxCageFaces + 4096u);
            for (const SSpineVertex& v : p->m_vCageSpine)
                EXPECT_TRUE(Finite(v.m_vecPosition) && std::isfinite(v.m_fRadius));
            for (const SCageFaceRecord& face : p->m_vCageFaces)
                for (int k = 0; k < 4; ++k)
                    ASSERT_TRUE(Finite(face.CornerPosition(k)));
            for (int nSkin : {0, 1})
                for (uint32_t v = 0; v < p->GetSkin(nSkin)->m_uiNumVertices; ++v)
                    ASSERT_TRUE(Finite(p->GetSkin(nSkin)->m_pVertices[v].m_vPosition));
        }
        if (c.pszMessage != nullptr)
        {
            EXPECT_TRUE(HasMessage(model, c.pszMessage));
        }
    }
}

// A SubDiv generator on the Tree has no cage node above it: its nodes are not placed and say so.
TEST_F(SubDivModelTest, SubDivUnderTheTreeIsNotPlaced)
{
    CTreeDocument document;
    CTreeModel& model = document.GetModel();
    ASSERT_TRUE(SampleModels::PrepareModel(model));
    model.DeleteAllObjects(true, false);
    model.CreateRootGenerator();
    CGenerator* pGenerator = SampleModels::AddGenerator(model, model.FindTreeGenerator(), SubDivKind().m_uiFileId, 2.0f);
    ASSERT_NE(pGenerator, nullptr);
    ASSERT_TRUE(model.Compute());
    ASSERT_FALSE(SubDivNodes(model).empty());
    for (CSubDivNode* p : SubDivNodes(model))
    {
        EXPECT_FALSE(p->HasValidPosition());
        EXPECT_TRUE(p->m_vSpine.empty());
        EXPECT_TRUE(p->m_vCageFaces.empty());
    }
    EXPECT_TRUE(HasMessage(model, CSubDivNode::kNoCageMessage));
}

}  // namespace
