// The simplification run without a display, on a sample saved in a test folder: output and shot
// folders, shot names, options, the run with the library's material maker (which makes none) and
// with a test maker, its one undo step, and the summary.
#include <QtCore/QSettings>

#include <filesystem>
#include <string>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation_editor/SimplifyRun.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumQuestion.h"
#include "tests/support/TestFiles.h"

namespace {

// Records what the run asks of the shot view.
class CFakeShotView : public Simplify::IShotView
{
public:
    void SetOwnerDialog(CSimplifyDialog*) override {}
    void SetScene(CTreeWindow*, CTreeModel*) override {}
    Simplify::SShotCamera GetCamera() const override { return m_camera; }
    void SetCamera(const Simplify::SShotCamera& camera) override { m_camera = camera; }
    SMeshAsset GetCutoutMesh() const override { return SMeshAsset(); }
    void SetCutoutSettings(bool, const SCutoutSettings&) override {}
    void SetShotFrame(const float*, const float*, const float*) override {}
    // Writes no file: each call becomes one line, path#kind@resolution/intensity, with the values
    // in force at that moment, so a test can check which settings came before which save.
    // std::to_string prints a float with six decimals, hence 1024 pixels at 0.75 end in
    // "@1024/0.750000".
    void SaveShot(const std::string& path, int nMapKind) override
    {
        m_vSaves.push_back(path + "#" + std::to_string(nMapKind) + "@" + std::to_string(m_nResolution) + "/" +
                           std::to_string(m_fIntensity));
    }
    void SetResolution(int nPixels) override { m_nResolution = nPixels; }
    void SetNormalIntensity(float fIntensity) override { m_fIntensity = fIntensity; }
    void SetBusy(bool bBusy) override { m_vBusy.push_back(bBusy); }
    void Repaint() override {}

    Simplify::SShotCamera m_camera;
    std::vector<std::string> m_vSaves;
    std::vector<bool> m_vBusy;
    int m_nResolution = 0;
    float m_fIntensity = 0.0f;
};

// Gives each test a five-generator document on disk, a recording shot view and an answer hook in
// place of message boxes. Tests take a run from MakeRun(), change what they need, call
// Simplify::Run() and then read the model, the recorded saves and m_vAsked. Model states are
// compared as saved bytes, through Saved() and SameModel().
class SimplifyRunTest : public SylvaFileTest
{
protected:
    void SetUp() override
    {
        SylvaFileTest::SetUp();
        // Frond rows hold curve properties, which the program's application makes.
        App().m_fnCreateCurveProperty = &CreateCurvePropertyIn;
        // On Unix Qt keeps user settings under this folder. It has to be set before the QSettings
        // below is made, as clear() would otherwise empty the settings of the user who runs the
        // tests.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(PathOf("config")));
        QSettings().clear();
        // Answers each question with its default at once, so no run waits for input, and records
        // it as "title: text". The lambda holds this, which is why TearDown() takes the hook away
        // before the fixture goes.
        LumSetAnswerHook([this](const SLumQuestion& question) {
            m_vAsked.push_back(question.m_sTitle + ": " + question.m_sText);
            return question.m_nDefaultAnswer;
        });
        // The large sample (Tree, Trunk, Branches 1, 2, 3) saved and opened from the test folder.
        CTreeDocument built;
        ASSERT_TRUE(SampleModels::BuildSample(built, SampleModels::GetSampleShapes()[1]));
        m_sModel = PathOf("model/tree.vpm");
        std::filesystem::create_directories(PathOf("model"));
        ASSERT_TRUE(built.Save(m_sModel, false, false));
        ASSERT_TRUE(m_document.Load(m_sModel));
        // The document takes the name of the file it saves to: from now on always check.vpm.
        ASSERT_TRUE(m_document.Save(PathOf("check.vpm"), false, false));
        m_document.ClearUndo(true, true);
        ASSERT_EQ(Model().GetGenerators().size(), 5u);
    }
    void TearDown() override
    {
        LumSetAnswerHook(nullptr);
        SylvaFileTest::TearDown();
    }
    CTreeModel& Model() { return m_document.GetModel(); }
    // Answers the first match, or nullptr, which tests use to show that a generator is gone. Look
    // a generator up again after a run or an undo, since both change the set of generators.
    CGenerator* Named(const std::string& name)
    {
        for (CGenerator* pGenerator : Model().GetGenerators())
            if (pGenerator->GetName() == name)
                return pGenerator;
        return nullptr;
    }
    // A run of nShots shots on "Branches 1" into the folder "out".
    Simplify::SRun MakeRun(int nShots)
    {
        Simplify::SRun run;
        run.m_pDocument = &m_document;
        run.m_pSource = Named("Branches 1");
        run.m_pView = &m_view;
        run.m_sOutputFolder = PathOf("out");
        run.m_sTemplateFolder = SYLVA_SOURCE_DIR "/data/app_data";
        std::filesystem::create_directories(run.m_sOutputFolder);
        for (int i = 0; i < nShots; ++i)
        {
            run.m_vShots.emplace_back();
            run.m_vItems.push_back({"shot_" + std::to_string(i + 1), i});
        }
        return run;
    }
    // Makes a plain material per image, as a real maker would.
    Simplify::MaterialMaker TestMaker()
    {
        return [this](const std::string& path, int nId, bool) {
            CAssets& assets = Model().GetAssets();
            // AddMaterial() answers a position in the material list, while the run wants the
            // material's ID, so it is read back from that position. The name is the file name
            // without folder and extension: a path ending in shot_1.tga gives "shot_1".
            const uint32_t uiAt = assets.AddMaterial(std::filesystem::path(path).stem().string(), nId);
            return static_cast<int>(assets.GetMaterials()[uiAt].m_nID);
        };
    }
    // Saves the model (always to the same file, whose name the file holds) and keeps a copy
    // under the name; answers the copy's path.
    std::string Saved(const std::string& name)
    {
        EXPECT_TRUE(m_document.Save(PathOf("check.vpm"), false, false));
        WriteFileBytes(PathOf(name), ReadFileBytes(PathOf("check.vpm")));
        return PathOf(name);
    }
    // Whether two saved models hold the same bytes (the differing lines of their XML otherwise).
    static ::testing::AssertionResult SameModel(const std::string& a, const std::string& b)
    {
        if (ReadFileBytes(a) == ReadFileBytes(b))
            return ::testing::AssertionSuccess();
        std::string diff;
        // The files are gzip data, so their text is unpacked for diff. Process substitution needs
        // bash, and bash -c hands the first two further arguments to the script as $0 and $1, here
        // a and b.
        RunTool({"bash", "-c", "diff <(zcat \"$0\") <(zcat \"$1\") | head -20", a, b}, diff);
        return ::testing::AssertionFailure() << a << " and " << b << " differ:\n" << diff;
    }
    // The generator count below the Tree generator.
    int Below()
    {
        std::vector<CGenerator*> v;
        Model().GetDescendantGenerators(Model().FindTreeGenerator(), v);
        return static_cast<int>(v.size());
    }

    CTreeDocument m_document;
    CFakeShotView m_view;
    std::string m_sModel;
    std::vector<std::string> m_vAsked;
};

TEST_F(SimplifyRunTest, FoldersAreUniqueAndProbingLeavesTheUsersFiles)
{
    EXPECT_EQ(Simplify::OutputFolderName(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4))), "Simplified_07_03_26_9_5_4");
    const std::string shot = PathOf("shot_1");
    // The call also creates the folder it names, which is why the same request right after it
    // finds shot_1 taken and moves on to _01.
    EXPECT_EQ(Simplify::MakeUniqueFolder(shot), shot);
    EXPECT_EQ(Simplify::MakeUniqueFolder(shot), shot + "_01");
    // Takes _02 to _98 by hand, leaving _99 as the last free name. After that the answer is an
    // empty string, which callers must treat as failure.
    for (int i = 2; i <= 98; ++i)
        std::filesystem::create_directories(shot + (i < 10 ? "_0" : "_") + std::to_string(i));
    EXPECT_EQ(Simplify::MakeUniqueFolder(shot), shot + "_99");
    EXPECT_EQ(Simplify::MakeUniqueFolder(shot), "") << "all 99 taken";

    std::filesystem::create_directories(PathOf("mine"));
    // A probe that wrote to this name without looking would destroy the file; the checks below
    // want its text unchanged and still a single entry in the folder.
    WriteFileBytes(PathOf("mine/test.txt"), "the user's own file");
    EXPECT_TRUE(Simplify::IsWritableFolder(PathOf("mine")));
    EXPECT_EQ(ReadFileBytes(PathOf("mine/test.txt")), "the user's own file");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathOf("mine")), {}), 1) << "no probe left";
    EXPECT_FALSE(Simplify::IsWritableFolder(PathOf("missing")));
}

TEST_F(SimplifyRunTest, ShotNamesMustStayInsideTheOutputFolder)
{
    // A shot name becomes both a folder and a file name (out/shot_1/shot_1.tga), so separators,
    // the directory names "." and "..", the empty string and control characters are refused. "..."
    // passes because it is an ordinary file name.
    struct
    {
        const char* pszName;
        bool bSafe;
    } aCases[] = {{"shot_1", true}, {"my shot.v2", true}, {"", false},       {".", false},
                  {"..", false},     {"../x", false},     {"a/b", false},    {"a\\b", false},
                  {"tab\there", false}, {"bell\x07", false}, {"del\x7f", false}, {"...", true}};
    for (const auto& c : aCases)
        EXPECT_EQ(Simplify::IsSafeShotName(c.pszName), c.bSafe) << c.pszName;
}

TEST_F(SimplifyRunTest, OptionsHaveDefaultsAndPersist)
{
    Simplify::SOptions options;
    Simplify::LoadOptions(options);
    EXPECT_EQ(options.m_nResolution, 3);
    EXPECT_TRUE(options.m_bExtraMaps);
    EXPECT_TRUE(options.m_bFoldMeshes);
    EXPECT_FALSE(options.m_bCrossPieces);
    EXPECT_DOUBLE_EQ(options.m_dNormalIntensity, 0.75);
    // Each value differs from its default, so a field that was not stored or not read back shows
    // up. The braces fill the fields in declaration order: resolution, extra maps, folded meshes,
    // cross pieces, intensity.
    options = {5, false, false, true, 0.4};
    Simplify::SaveOptions(options);
    Simplify::SOptions read;
    Simplify::LoadOptions(read);
    EXPECT_EQ(read.m_nResolution, 5);
    EXPECT_FALSE(read.m_bExtraMaps);
    EXPECT_FALSE(read.m_bFoldMeshes);
    EXPECT_TRUE(read.m_bCrossPieces);
    EXPECT_DOUBLE_EQ(read.m_dNormalIntensity, 0.4);
}

TEST_F(SimplifyRunTest, WithoutMaterialsTheModelStaysAsItWas)
{
    const std::string before = Saved("before.vpm");
    Simplify::SRun run = MakeRun(1);
    EXPECT_EQ(Simplify::Run(run), Simplify::EOutcome::NoMaterials);
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("out/shot_1")));
    EXPECT_TRUE(std::filesystem::is_empty(PathOf("out/shot_1"))) << "the shot view writes no file";
    ASSERT_EQ(m_vAsked.size(), 1u);
    EXPECT_EQ(m_vAsked[0], "Warning: Unable to create any of the saved materials.");
    // Four saves at 1024 pixels; the normal map at the run's intensity, the others at 1.
    const std::string base = PathOf("out/shot_1/shot_1");
    // Order matters here as well as content. The first entry's 0.000000 is the fake's own start
    // value, and the two _Spec.tga entries differ only in map kind.
    EXPECT_EQ(m_view.m_vSaves, (std::vector<std::string>{base + ".tga#1@1024/0.000000",
                                                        base + "_Normal.tga#2@1024/0.750000",
                                                        base + "_Spec.tga#3@1024/1.000000",
                                                        base + "_Spec.tga#4@1024/1.000000"}));
    EXPECT_EQ(m_view.m_vBusy, (std::vector<bool>{true, false}));
    EXPECT_TRUE(SameModel(Saved("after.vpm"), before));
    EXPECT_TRUE(m_document.GetUndoStack().empty());
    EXPECT_TRUE(QSettings().contains(QStringLiteral("Simplify/m_pwNormalIntensity")));
    EXPECT_EQ(QSettings().allKeys().filter(QStringLiteral("Simplify/")).size(), 5);
}

TEST_F(SimplifyRunTest, OneRunIsOneUndoStepThatRestoresTheModel)
{
    for (const bool bCross : {false, true})
    {
        SCOPED_TRACE(bCross ? "with cross pieces" : "without");
        const std::string before = Saved(bCross ? "before2.vpm" : "before1.vpm");
        const int nAtOpen = Below();
        Simplify::SRun run = MakeRun(3);
        run.m_options.m_bCrossPieces = bCross;
        run.m_fnMakeMaterial = TestMaker();
        const size_t uiSteps = m_document.GetUndoStack().size();
        ASSERT_EQ(Simplify::Run(run), Simplify::EOutcome::Replaced);
        EXPECT_TRUE(m_vAsked.empty());
        EXPECT_EQ(Named("Branches 1"), nullptr);
        EXPECT_EQ(Named("Branches 2"), nullptr);
        CGenerator* pNew = Named("Branches 1 (Simplified)");
        std::string names;
        for (CGenerator* pGenerator : Model().GetGenerators())
            names += pGenerator->GetName() + "; ";
        ASSERT_NE(pNew, nullptr) << names;
        EXPECT_EQ(Named("Branches 1 (Cross)") != nullptr, bCross);
        // A missing property and one of another type both end as nullptr here. Three shots must
        // give three rows.
        auto* pRows = dynamic_cast<LumMultiProperty*>(pNew->FindProperty("Materials:Frond"));
        ASSERT_NE(pRows, nullptr);
        EXPECT_EQ(pRows->GetRowCount(), 3);
        // Works out the replaced count from the model instead of taking the run's word. Below()
        // falls from 4 to 2 (Trunk and the new generator): 4 + 0 - 2 + 1 = 3. With cross pieces
        // one more is added: 4 + 1 - 3 + 1 = 3. The last 1 makes up for the new generator that
        // took the place of the old ones.
        const int nReplaced = nAtOpen + (bCross ? 1 : 0) - Below() + 1;
        EXPECT_NE(Simplify::SummaryText(0, 0, nReplaced, {}).find("3 generators replaced.<br />"), std::string::npos);
        ASSERT_EQ(m_document.GetUndoStack().size(), uiSteps + 1);
        EXPECT_EQ(m_document.GetUndoStack().back().m_sDescription, "Simplify");
        m_document.Undo();
        EXPECT_TRUE(SameModel(Saved(bCross ? "undone2.vpm" : "undone1.vpm"), before));
        m_document.ClearUndo(true, true);
    }
}

TEST_F(SimplifyRunTest, BadShotNamesAndMissingTemplatesChangeNothing)
{
    const std::string before = Saved("before.vpm");
    Simplify::SRun run = MakeRun(2);
    run.m_fnMakeMaterial = TestMaker();
    // Only the second name is bad. Joined to the output folder it would point to x beside out,
    // which is the path checked below.
    run.m_vItems[1].m_sName = "../x";
    EXPECT_EQ(Simplify::Run(run), Simplify::EOutcome::FolderFailed);
    EXPECT_FALSE(std::filesystem::exists(PathOf("x")));
    // rfind(prefix, 0) looks at position 0 alone, so it tests that the path starts with the output
    // folder. The loop accepts saves made for the good first shot.
    for (const std::string& save : m_view.m_vSaves)
        EXPECT_EQ(save.rfind(PathOf("out/"), 0), 0u) << save;
    ASSERT_EQ(m_vAsked.size(), 1u);
    EXPECT_EQ(m_vAsked[0].rfind("Warning: The shot name '../x'", 0), 0u) << m_vAsked[0];

    m_vAsked.clear();
    const size_t uiSteps = m_document.GetUndoStack().size();
    const std::string kept = Saved("kept.vpm");
    Simplify::SRun missing = MakeRun(1);
    missing.m_fnMakeMaterial = TestMaker();
    // Without the templates no new generator can be made, even though materials can. The source
    // generator, the undo stack and the saved bytes must then be as they were.
    missing.m_sTemplateFolder = PathOf("no templates");
    EXPECT_EQ(Simplify::Run(missing), Simplify::EOutcome::NoGenerator);
    ASSERT_EQ(m_vAsked.size(), 1u);
    EXPECT_EQ(m_vAsked[0], "Error: Unable to locate or create new 'Simplified' generator.");
    EXPECT_NE(Named("Branches 1"), nullptr) << "the source stays";
    EXPECT_EQ(m_document.GetUndoStack().size(), uiSteps);
    EXPECT_TRUE(SameModel(Saved("unchanged.vpm"), kept));
}

TEST(SimplifySummary, CountsTheListedKindsAndNamesTheUnaffected)
{
    std::array<int32_t, 21> an{};
    for (size_t i = 0; i < an.size(); ++i)
        an[i] = 1000;
    // With 1000 in each counter the sum tells how many are included: 9000 / 1000 = 9.
    EXPECT_EQ(Simplify::CountedPolygons(an), 9000) << "9 of the 21 counters";
    // The first argument is the count that remains and the second the count before: 1,300,000 -
    // 1,234,567 = 65,433 removed.
    EXPECT_EQ(Simplify::SummaryText(1234567, 1300000, 2, {"Trunk"}),
              "<b>RESULTS:</b><br />1,234,567 triangles remaining in the current model.<br />65,433 triangles "
              "removed.<br />2 generators replaced.<br /><br /><br /><b>UNAFFECTED GENERATORS:</b><br />Trunk<br "
              "/><p>Edit the polygonal resolution of these generators by selecting them and editing the "
              "properties in the 'Segments' group.</p>");
}

} // namespace
