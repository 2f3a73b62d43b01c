// Model files: a real model saved and read back, the file's form checked by gzip and xmllint,
// which nodes a save writes, the incremental names, the title, the version rules, and failed
// saves that keep the document as it was.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <map>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <zlib.h>

#include "dadedor/document/ModelFilePrefetch.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/StartNode.h"
#include "dadedor/generators/GeneratorKinds.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/dadedor/tree_model/ModelTestKinds.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ThreadCount.h"
#include "tests/support/TreeBytes.h"

namespace {

// The text of a file's XML as the XML interface writes it plainly, without the root's
// "Window" element (the document's own name differs between two documents).
std::string ModelText(const std::string& path, const std::string& plainPath)
{
    LumMasterXMLInterface xml;
    if (!xml.LoadFile(path))
        return "<not loaded>";
    if (!xml.SaveFile(plainPath, false))
        return "<not saved>";
    std::string text = ReadFileBytes(plainPath);
    const size_t a = text.find("<Window>");
    const size_t b = text.find("</Window>");
    if (a != std::string::npos && b != std::string::npos)
        text.erase(a, b - a);
    return text;
}

// "" when the texts are equal, else both texts around their first difference. The ids of the
// asset library and of the Tree node's parent (the tree model) are the document's own, and
// links read from a file get new ids.
std::string FirstDifference(std::string a, std::string b)
{
    for (std::string* p : {&a, &b})
    {
        for (const auto& owner : {std::make_pair("<Node Type=\"Tree\">", "ParentGUID"), std::make_pair("<Assets>", "GUID")})
        {
            const size_t element = p->find(owner.first);
            const size_t at = element == std::string::npos ? element : p->find(std::string("<") + owner.second + ">", element);
            if (at != std::string::npos)
                p->erase(at, p->find(std::string("</") + owner.second + ">", at) - at);
        }
        for (size_t link = p->find("<Link>"); link != std::string::npos; link = p->find("<Link>", link + 1))
        {
            const size_t at = p->find("<GUID>", link);
            if (at != std::string::npos && at < p->find("</Link>", link))
                p->erase(at, p->find("</GUID>", at) - at);
        }
    }
    // Numbers compare within the six digits a file keeps (a curve may round a tangent again).
    size_t i = 0, j = 0, n = 0;
    while (i < a.size() && j < b.size())
    {
        n = i;
        const bool bNumber = (a[i] == '-' || (a[i] >= '0' && a[i] <= '9')) && i > 0 && a[i - 1] == '>';
        if (bNumber && b[j] == a[i] ? true : bNumber && (b[j] == '-' || (b[j] >= '0' && b[j] <= '9')))
        {
            char* pEndA = nullptr;
            char* pEndB = nullptr;
            const double x = std::strtod(a.c_str() + i, &pEndA);
            const double y = std::strtod(b.c_str() + j, &pEndB);
            if (std::fabs(x - y) > 2e-6 * std::max(1.0, std::fabs(x)))
                break;
            i = static_cast<size_t>(pEndA - a.c_str());
            j = static_cast<size_t>(pEndB - b.c_str());
            continue;
        }
        if (a[i] != b[j])
            break;
        ++i;
        ++j;
    }
    if (i == a.size() && j == b.size())
        return "";
    const size_t from = n > 300 ? n - 300 : 0;
    return "first:\n" + a.substr(from, 500) + "\nsecond:\n" + b.substr(j > 300 ? j - 300 : 0, 500);
}

// The text of every element whose name ends in "GUID".
std::vector<std::string> GuidTexts(const std::string& text)
{
    std::vector<std::string> v;
    for (size_t at = 0; (at = text.find("GUID>", at)) != std::string::npos;)
    {
        const size_t open = text.rfind('<', at);
        at += 5;
        if (open == std::string::npos || text[open + 1] == '/')
            continue;
        const size_t end = text.find('<', at);
        if (end == std::string::npos)
            break;
        v.push_back(text.substr(at, end - at));
        at = end;
    }
    return v;
}

class ModelFileTest : public SylvaFileTest
{
protected:
    // A document holding a sample with a few edited properties.
    std::unique_ptr<CTreeDocument> MakeSample()
    {
        auto pDoc = std::make_unique<CTreeDocument>();
        EXPECT_TRUE(SampleModels::BuildSample(*pDoc, SampleModels::GetSampleShapes()[0]));
        CGenerator* pTrunk = pDoc->GetModel().GetGenerators()[1];
        if (auto* p = dynamic_cast<CSplineProperty*>(pTrunk->FindProperty("Generation:Frequency")))
            p->m_fValue = 3.0f;
        if (LumProperty* p = pTrunk->FindProperty("Generation:Mode"))
            p->SetInt(CGenerator::MODE_PHYLLOTAXY);
        pTrunk->SetHidden(true);
        // A load gives the root generator one level of detail.
        if (LumProperty* p = pDoc->GetModel().FindTreeGenerator()->FindProperty("Level of Detail:Count"))
            p->SetInt(1);
        return pDoc;
    }

    // A document that can read samples (it knows the branch kind).
    static std::unique_ptr<CTreeDocument> MakeReader()
    {
        auto pDoc = std::make_unique<CTreeDocument>();
        SampleModels::PrepareModel(pDoc->GetModel());
        return pDoc;
    }
};

// Generator names as typed or pasted (markup characters, letters outside ASCII, a tab, a
// control byte, a byte that is no UTF-8) load back from the file exactly as they were.
TEST_F(ModelFileTest, NamesLoadBackAsTheyWereTyped)
{
    const std::vector<std::string> names = {"Bark & <moss> \"old\" 'oak'", "Zweige \xc3\xa4\xc3\xb6\xc3\xbc \xe6\x9c\xa8",
                                            "tab\there", "bell\x07byte\xe9"};
    auto pDoc = MakeSample();
    std::vector<CGenerator*> generators = pDoc->GetModel().GetGenerators();
    ASSERT_GE(generators.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        generators[i]->SetName(names[i]);
    const std::string path = PathOf("names.vpm");
    ASSERT_TRUE(pDoc->Save(path, false, false));
    auto pReader = MakeReader();
    ASSERT_TRUE(pReader->Load(path)) << App().AllText();
    ASSERT_GE(pReader->GetModel().GetGenerators().size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(pReader->GetModel().GetGenerators()[i]->GetName(), names[i]) << i;
}

TEST_F(ModelFileTest, SavedModelPassesTheCheckersAndReadsBackEqual)
{
    auto pDoc = MakeSample();
    const std::string path = PathOf("tree.vpm");
    ASSERT_TRUE(pDoc->Save(path, false, false));
    EXPECT_EQ(RunTool({"gzip", "-t", path}), 0);
    EXPECT_EQ(RunTool({"xmllint", "--noout", path}), 0);

    // Every GUID is 24 Base64 characters.
    const std::string text = ModelText(path, PathOf("tree.xml"));
    const std::vector<std::string> guids = GuidTexts(text);
    EXPECT_GE(guids.size(), 12u);  // generators, links, nodes and their references
    for (const std::string& g : guids)
    {
        ASSERT_EQ(g.size(), 24u) << g;
        EXPECT_EQ(g.substr(22), "==") << g;
    }

    auto pReader = MakeReader();
    ASSERT_TRUE(pReader->Load(path)) << App().AllText();
    const CTreeModel& a = pDoc->GetModel();
    const CTreeModel& b = pReader->GetModel();
    ASSERT_EQ(a.GetGenerators().size(), b.GetGenerators().size());
    for (size_t i = 0; i < a.GetGenerators().size(); ++i)
    {
        EXPECT_EQ(a.GetGenerators()[i]->GetUniqueId(), b.GetGenerators()[i]->GetUniqueId());
        EXPECT_EQ(a.GetGenerators()[i]->GetName(), b.GetGenerators()[i]->GetName());
        EXPECT_EQ(a.GetGenerators()[i]->GetLevel(), b.GetGenerators()[i]->GetLevel());
    }
    EXPECT_TRUE(b.GetGenerators()[1]->IsHiddenSelf());
    ASSERT_EQ(b.GetLinks().size(), a.GetLinks().size());
    ASSERT_NE(b.GetRootNode(), nullptr);
    EXPECT_EQ(b.GetRootNode()->GetUniqueId(), a.GetRootNode()->GetUniqueId());
    EXPECT_EQ(b.GetRootNode()->GetGenerator(), b.FindTreeGenerator());
    EXPECT_FALSE(pReader->IsModified());
    EXPECT_EQ(pReader->GetName(), "tree.vpm");

    // Saved again, the model's content is the same text: properties, links, nodes and ids.
    const std::string again = PathOf("again.vpm");
    ASSERT_TRUE(pReader->Save(again, false, false));
    EXPECT_EQ(FirstDifference(ModelText(again, PathOf("again.xml")), text), "");

    // The plain XML form loads as well.
    auto pPlain = MakeReader();
    ASSERT_TRUE(pPlain->Load(PathOf("tree.xml"))) << App().AllText();
    EXPECT_EQ(pPlain->GetModel().GetGenerators().size(), a.GetGenerators().size());
}

// Every node kind is registered once, under an id, a class name and a type name of its own; its
// template and its nodes answer its descriptor, and a generator of each kind reads back from a
// model file as a generator of that kind.
TEST_F(ModelFileTest, EveryKindIsRegisteredOnceAndReadsBackAsItself)
{
    auto pDoc = MakeReader();
    CTreeModel& model = pDoc->GetModel();
    model.DeleteAllObjects(true, false);
    model.CreateRootGenerator();
    const std::vector<const SNodeKind*> kinds = GetNodeKinds();
    // The registry holds the kinds of the program's table, in its order (both by id).
    const std::vector<SGeneratorKind>& table = GeneratorKindTable();
    ASSERT_EQ(kinds.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(kinds[i], &table[i].m_pfnKind());
    EXPECT_EQ(model.GetNodeTemplateCount(), GetNodeKindSlotCount());
    std::set<uint32_t> ids;
    std::set<std::string> classNames, typeNames;
    std::vector<std::string> written;
    for (const SNodeKind* pKind : kinds)
    {
        SCOPED_TRACE(pKind->m_szTypeName);
        EXPECT_TRUE(ids.insert(pKind->m_uiFileId).second);
        EXPECT_TRUE(classNames.insert(pKind->m_szClassName).second);
        EXPECT_TRUE(typeNames.insert(pKind->m_szTypeName).second);
        EXPECT_EQ(FindNodeKind(pKind->m_uiFileId), pKind);
        EXPECT_EQ(FindNodeKindByTypeName(pKind->m_szTypeName), pKind);
        // The window and the exports read the whole-tree settings of the root alone.
        EXPECT_EQ(pKind->m_pTreeSettings != nullptr, pKind == &TreeKind());
        ASSERT_NE(pKind->m_pfnCreate, nullptr);
        std::unique_ptr<CNode> pNode(pKind->m_pfnCreate());
        EXPECT_EQ(&pNode->GetKind(), pKind);
        const CNode* pTemplate = model.GetNodeTemplate(pKind->m_uiFileId);
        ASSERT_NE(pTemplate, nullptr);
        EXPECT_EQ(&pTemplate->GetKind(), pKind);
        EXPECT_EQ(pTemplate->LumBase::GetName(), std::string(pKind->m_szClassName) + " Template");
        EXPECT_EQ(pTemplate->GetTypeName(), pKind->m_szTypeName);
        EXPECT_EQ(model.FindNodeTemplateByName(pKind->m_szTypeName), pTemplate);
        if (pKind == &TreeKind())
            continue;
        CGenerator* pGenerator = SampleModels::AddGenerator(model, model.FindTreeGenerator(), pKind->m_uiFileId, 1.0f);
        ASSERT_NE(pGenerator, nullptr);
        written.push_back(pGenerator->GetTypeName());
    }
    EXPECT_EQ(FindNodeKind(GetNodeKindSlotCount()), nullptr);
    EXPECT_EQ(FindNodeKindByTypeName("No such kind"), nullptr);
    EXPECT_EQ(FindNodeKindByTypeName(nullptr), nullptr);

    const std::string path = PathOf("kinds.vpm");
    ASSERT_TRUE(pDoc->Save(path, false, false)) << App().AllText();
    auto pReader = MakeReader();
    ASSERT_TRUE(pReader->Load(path)) << App().AllText();
    std::vector<std::string> read;
    for (const CGenerator* pGenerator : pReader->GetModel().GetGenerators())
    {
        if (pGenerator != pReader->GetModel().FindTreeGenerator())
            read.push_back(pGenerator->GetTypeName());
    }
    EXPECT_EQ(read, written);
}

// A large model is mostly compressed while its save is still writing it; the file is still one
// deflate of exactly the text the XML interface prints for it.
TEST_F(ModelFileTest, LargeModelFileIsOneDeflateOfItsPrintedText)
{
    CTreeDocument doc;
    ASSERT_TRUE(SampleModels::BuildSample(doc, SampleModels::GetSampleShapes().back()));
    CTreeModel& model = doc.GetModel();
    for (int i = 0; i < 6; ++i)
        SampleModels::AddBranchGenerator(model, model.GetGenerators()[1], 3.0f);
    ASSERT_TRUE(model.Compute());
    const std::string path = PathOf("large.vpm");
    ASSERT_TRUE(doc.Save(path, false, false));

    // Printed again from its own parse: a layout slip would be re-indented, a lost end tag
    // would not parse.
    LumMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFile(path)) << xml.GetLastError();
    ASSERT_TRUE(xml.SaveFile(PathOf("large.xml"), false));
    const std::string text = ReadFileBytes(PathOf("large.xml"));
    EXPECT_GT(text.size(), 1000000u);
    const std::string expected = GzipOnce(text);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(ReadFileBytes(path) == expected) << "the file is not one deflate of its text";
}

TEST_F(ModelFileTest, CommittedSamplesLoad)
{
    // The test models, as the sample tool writes them.
    for (const SampleModels::SSampleShape& shape : SampleModels::GetSampleShapes())
    {
        SCOPED_TRACE(shape.m_sName);
        const std::string path = std::string(SYLVA_TEST_DATA_DIR) + "/models/" + shape.m_sName + ".vpm";
        auto pReader = MakeReader();
        ASSERT_TRUE(pReader->Load(path)) << App().AllText();
        EXPECT_EQ(pReader->GetModel().GetGenerators().size(), shape.m_vBranchCounts.size() + 2);
        EXPECT_EQ(pReader->GetModel().GetLinks().size(), shape.m_vBranchCounts.size() + 1);
        EXPECT_NE(pReader->GetModel().GetRootNode(), nullptr);
    }
}

// A load decodes the generators' curves on several threads: the model it reads, saved
// again, and its messages are those of a load on one thread.
TEST_F(ModelFileTest, SamplesLoadTheSameOnOneAndOnManyThreads)
{
    for (const SampleModels::SSampleShape& shape : SampleModels::GetSampleShapes())
    {
        SCOPED_TRACE(shape.m_sName);
        const std::string path = std::string(SYLVA_TEST_DATA_DIR) + "/models/" + shape.m_sName + ".vpm";
        // Two threads: one worker decodes while the reading thread waits for it most often.
        const int anThreads[] = {1, 2, 4};
        std::string texts[3], messages[3];
        for (int nRun = 0; nRun < 3; ++nRun)
        {
            const SylvaThreadCount threads(anThreads[nRun]);
            App().Reset();
            auto pReader = MakeReader();
            ASSERT_TRUE(pReader->Load(path)) << App().AllText();
            messages[nRun] = App().AllText();
            const std::string saved = PathOf("threads" + std::to_string(nRun) + ".vpm");
            ASSERT_TRUE(pReader->Save(saved, false, false));
            texts[nRun] = ModelText(saved, PathOf("threads" + std::to_string(nRun) + ".xml"));
        }
        for (int nRun = 1; nRun < 3; ++nRun)
        {
            SCOPED_TRACE(testing::Message() << anThreads[nRun] << " threads");
            EXPECT_EQ(FirstDifference(texts[nRun], texts[0]), "");
            EXPECT_EQ(messages[nRun], messages[0]);
        }
    }
}

// A file read ahead while the program starts: a load of that file reads the same model from
// it, and reads the file itself when it changed since, when another file is loaded, or when
// the read ahead failed (with the same messages).
TEST_F(ModelFileTest, FileReadAheadLoadsAsTheFileItself)
{
    const std::string samples = std::string(SYLVA_TEST_DATA_DIR) + "/models/";
    const std::string first = samples + SampleModels::GetSampleShapes().front().m_sName + ".vpm";
    const std::string second = samples + SampleModels::GetSampleShapes().back().m_sName + ".vpm";
    const std::string path = PathOf("ahead.vpm");
    const std::string other = PathOf("other.vpm");
    enum EChange { kNone, kRewritten, kOtherLoaded, kMissing, kCorrupt };
    const struct
    {
        const char* m_pszName;
        EChange m_eChange;
        bool m_bTaken;
    } cases[] = {{"unchanged", kNone, true},
                 {"rewritten after the read", kRewritten, false},
                 {"another file loaded", kOtherLoaded, false},
                 {"missing", kMissing, false},
                 {"not gzip", kCorrupt, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        WriteFileBytes(path, c.m_eChange == kCorrupt ? std::string("<Sylvaform") : ReadFileBytes(first));
        WriteFileBytes(other, ReadFileBytes(second));
        if (c.m_eChange == kMissing)
            std::remove(path.c_str());
        const std::string loaded = c.m_eChange == kOtherLoaded ? other : path;
        std::string expected[2];  // text, messages of a load without reading ahead
        bool bExpected = false;
        {
            if (c.m_eChange == kRewritten)
                WriteFileBytes(path, ReadFileBytes(second));
            App().Reset();
            auto pReader = MakeReader();
            bExpected = pReader->Load(loaded);
            expected[1] = App().AllText();
            if (bExpected && pReader->Save(PathOf("plain.vpm"), false, false))
                expected[0] = ModelText(PathOf("plain.vpm"), PathOf("plain.xml"));
            if (c.m_eChange == kRewritten)
                WriteFileBytes(path, ReadFileBytes(first));
        }
        {
            CModelFilePrefetch prefetch(path);
            if (c.m_eChange == kRewritten)
            {
                // The read ahead has ended long before: the file it read is replaced.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                WriteFileBytes(path, ReadFileBytes(second));
            }
            if (c.m_bTaken)
            {
                // Taking it ends the read ahead.
                EXPECT_NE(CModelFilePrefetch::Take(path), nullptr);
                EXPECT_EQ(CModelFilePrefetch::Take(path), nullptr);
                continue;
            }
            App().Reset();
            auto pReader = MakeReader();
            EXPECT_EQ(pReader->Load(loaded), bExpected);
            EXPECT_EQ(App().AllText(), expected[1]);
            if (bExpected && pReader->Save(PathOf("ahead_saved.vpm"), false, false))
            {
                EXPECT_EQ(FirstDifference(ModelText(PathOf("ahead_saved.vpm"), PathOf("ahead.xml")), expected[0]), "");
            }
            EXPECT_EQ(CModelFilePrefetch::Take(path), nullptr);
        }
    }
    // The model read from what was read ahead.
    std::string texts[2];
    for (int nRun = 0; nRun < 2; ++nRun)
    {
        WriteFileBytes(path, ReadFileBytes(second));
        std::unique_ptr<CModelFilePrefetch> pPrefetch(nRun == 1 ? new CModelFilePrefetch(path) : nullptr);
        auto pReader = MakeReader();
        ASSERT_TRUE(pReader->Load(path));
        EXPECT_EQ(CModelFilePrefetch::Take(path), nullptr);
        ASSERT_TRUE(pReader->Save(PathOf("read.vpm"), false, false));
        texts[nRun] = ModelText(PathOf("read.vpm"), PathOf("read.xml"));
    }
    EXPECT_EQ(FirstDifference(texts[1], texts[0]), "");
}

// A sample read while the application reports loading (as the program's window does for the
// document it reads) grows the same tree as one read without, and as the tree that was saved.
TEST_F(ModelFileTest, ReadingStateLeavesTheGrownTreeAsSaved)
{
    const SampleModels::SSampleShape& shape = SampleModels::GetSampleShapes().front();
    CTreeDocument built;
    ASSERT_TRUE(SampleModels::BuildSample(built, shape));
    const std::string path = PathOf("tree.vpm");
    ASSERT_TRUE(built.Save(path, false, false));
    std::map<std::string, std::vector<std::string>> trees[2];
    for (bool bLoading : {false, true})
    {
        SCOPED_TRACE(testing::Message() << "loading reported " << bLoading);
        CTreeDocument document;
        App().m_bLoading = bLoading;
        const bool bRead = document.Load(path);
        App().m_bLoading = false;
        ASSERT_TRUE(bRead);
        ASSERT_TRUE(document.GetModel().Compute());
        trees[bLoading ? 1 : 0] = TreeBytes(document.GetModel());
        EXPECT_EQ(BranchesByGenerator(document.GetModel()).at("Trunk").front()->GetLength(),
                  BranchesByGenerator(built.GetModel()).at("Trunk").front()->GetLength());
    }
    EXPECT_GT(trees[0].at("Branches 2").size(), 10u);
    EXPECT_TRUE(trees[0] == trees[1]);
}

TEST_F(ModelFileTest, SaveWritesOnlyTheNodesThatCannotBeRegrown)
{
    struct SCase
    {
        const char* m_pszWhat;
        bool m_bLeafCollision;
        bool m_bEditDeepNode;
        int m_nNodes;
    };
    // Root, two children, four grandchildren.
    const SCase cases[] = {
        {"unedited", false, false, 3},
        {"leaf collision on", true, false, 7},
        {"a deleted grandchild", false, true, 5},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszWhat);
        CTreeDocument doc;
        CTreeModel& model = doc.GetModel();
        InstallModelTestKinds(model);
        CGenerator* pChildren = AddTestGenerator(model, model.FindTreeGenerator(), 2, 4.0f);
        CGenerator* pGrandchildren = AddTestGenerator(model, pChildren, 2, 2.0f);
        ASSERT_TRUE(model.Compute());
        ASSERT_EQ(pGrandchildren->m_vNodes.size(), 4u);
        model.m_sTreeSettings.m_bLeafCollisionEnabled = c.m_bLeafCollision;
        if (c.m_bEditDeepNode)
            pGrandchildren->m_vNodes[0]->Hide();

        const std::string path = PathOf(std::string(c.m_pszWhat) + ".vpm");
        ASSERT_TRUE(doc.Save(path, false, false));
        const std::string text = ModelText(path, path + ".xml");
        int nNodes = 0;
        for (size_t at = 0; (at = text.find("<Node Type=", at)) != std::string::npos; ++at)
            ++nNodes;
        EXPECT_EQ(nNodes, c.m_nNodes);
        // SmartSave: nodes carry no names.
        EXPECT_NE(text.find("<SmartSave>true</SmartSave>"), std::string::npos);
    }
}

TEST_F(ModelFileTest, FailedSaveKeepsTheDocumentAndTheOldFile)
{
    auto pDoc = MakeSample();
    const std::string path = PathOf("tree.vpm");
    ASSERT_TRUE(pDoc->Save(path, false, false));
    const std::string before = ReadFileBytes(path);
    pDoc->SetModified(true);
    pDoc->UpdateTitle();

    // A folder stands where the file should go: nothing can replace it.
    std::filesystem::create_directory(PathOf("folder.vpm"));
    App().Messages().clear();
    EXPECT_FALSE(pDoc->Save(PathOf("folder.vpm"), false, false));
    EXPECT_NE(App().AllText().find("<alert>There was an error saving to the file [" + PathOf("folder.vpm") + "]"),
              std::string::npos);
    EXPECT_FALSE(pDoc->Save(PathOf("missing/tree.vpm"), false, false));
    EXPECT_EQ(pDoc->m_sFileName, path);
    EXPECT_TRUE(pDoc->IsModified());
    EXPECT_EQ(pDoc->GetName(), "tree.vpm*");
    EXPECT_EQ(ReadFileBytes(path), before);
    // No temporary file is left beside the model.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"folder.vpm", "tree.vpm"}));

    // Busy serializer: refused with both lines.
    App().Messages().clear();
    pDoc->m_bBusy = true;
    EXPECT_FALSE(pDoc->Save(path, false, false));
    pDoc->m_bBusy = false;
    EXPECT_NE(App().AllText().find("<error>Serializer should not be used during another serialization."),
              std::string::npos);
    EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_F(ModelFileTest, TitleAndIncrementalNames)
{
    CTreeDocument doc;
    doc.UpdateTitle();
    EXPECT_EQ(doc.GetName(), "New Sylvaform");
    doc.SetModified(true);
    doc.UpdateTitle();
    EXPECT_EQ(doc.GetName(), "New Sylvaform*");
    EXPECT_FALSE(doc.SaveIncremental());
    EXPECT_NE(App().AllText().find("<alert>Cannot save incremental version with no current save file."),
              std::string::npos);

    struct SCase
    {
        const char* m_pszFrom;
        const char* m_pszTo;
    };
    const SCase cases[] = {
        {"tree.vpm", "tree_001.vpm"},   {"tree_001.vpm", "tree_002.vpm"}, {"tree_v2b.vpm", "tree_v2b_001.vpm"},
        {"tree_.vpm", "tree_001.vpm"},  {"tree", "tree_001."},           {"t_999.vpm", "t_1000.vpm"},
        {"t_7.vpm", "t_008.vpm"},
    };
    int nCase = 0;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszFrom);
        // A folder per case, so that no case finds the file of another.
        const std::string folder = PathOf(std::to_string(nCase++));
        std::filesystem::create_directory(folder);
        CTreeDocument d;
        d.m_sFileName = folder + "/" + c.m_pszFrom;
        d.SetModified(true);
        ASSERT_TRUE(d.SaveIncremental()) << App().AllText();
        EXPECT_EQ(d.m_sFileName, folder + "/" + c.m_pszTo);
        EXPECT_FALSE(d.IsModified());
        EXPECT_EQ(d.GetName(), c.m_pszTo);
    }
    // The next name is taken: nothing is written.
    WriteFileBytes(PathOf("tree_001.vpm"), "taken");
    CTreeDocument d;
    d.m_sFileName = PathOf("tree.vpm");
    App().Messages().clear();
    EXPECT_FALSE(d.SaveIncremental());
    EXPECT_NE(App().AllText().find("<alert>Incremented file already exists. File not saved."), std::string::npos);
    EXPECT_EQ(ReadFileBytes(PathOf("tree_001.vpm")), "taken");
}

TEST(ModelVersionTest, NewerVersionsAndTheFrondUpgrade)
{
    struct SCase
    {
        const char* m_pszVersion;
        bool m_bNewer;
        bool m_bFrondFix;
    };
    const SCase cases[] = {
        {"8.4.0", false, false}, {"8.4", false, false},  {"8.4.1", true, false}, {"8.5.0", true, false},
        {"9.0", true, false},    {"8.1.2", false, true}, {"8.0.5", false, true}, {"8.2.0", false, false},
        {"7.9.9", false, false}, {"", false, false},     {"8", false, false},    {"x.y", false, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszVersion);
        EXPECT_EQ(IsNewerVersion(c.m_pszVersion), c.m_bNewer);
        EXPECT_EQ(NeedsFrondCollisionFix(c.m_pszVersion), c.m_bFrondFix);
    }
}

} // namespace
