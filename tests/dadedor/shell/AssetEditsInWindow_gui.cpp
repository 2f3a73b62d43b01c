// Asset edits as a user makes them in the window: an undo of an asset edit gives back the model
// as it was (its file paths included), a model whose asset files are missing names them, an
// image imported as a material is usable at once, and removing assets says what goes.
#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <QtWidgets/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QPushButton>

#include "dadedor/asset_panes/AssetAddRemoveDialog.h"
#include "dadedor/asset_panes/AssetMaterialPane.h"
#include "dadedor/asset_panes/AssetMeshPane.h"
#include "dadedor/asset_panes/MeshWizardDialog.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/property_ui/MessagePane.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "dadedor/property_ui/PropertyBar.h"
#include "lumcommon_source/LumProperty.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"
#include "tests/support/PrivateDisplay.h"

namespace {

class AssetEditsInWindowTest : public ShellWindowTest
{
protected:
    void TearDown() override
    {
        RecordingSysApp::Get().m_fnMakeRelativePath = nullptr;
        RecordingSysApp::Get().m_fnMakeAbsolutePath = nullptr;
        ShellWindowTest::TearDown();
    }

    // The window answers the path questions, as it does in the program.
    static void UseWindowPaths(MainWindow& window)
    {
        RecordingSysApp& app = RecordingSysApp::Get();
        app.m_fnMakeRelativePath = [&window](const std::string& path) { return window.MakeRelativePath(path); };
        app.m_fnMakeAbsolutePath = [&window](const std::string& path) { return window.MakeAbsolutePath(path); };
    }

    // The textures of data/textures named in vNames, copied into folder.
    void CopyTextures(const std::string& folder, const std::vector<std::string>& vNames)
    {
        std::filesystem::create_directories(PathOf(folder));
        for (const std::string& name : vNames)
            std::filesystem::copy_file(std::string(SYLVA_SOURCE_DIR) + "/data/textures/" + name,
                                       PathOf(folder + "/" + name),
                                       std::filesystem::copy_options::overwrite_existing);
    }

    // The model file's XML without what tells when it was saved: the thumbnail (a picture of
    // the view), the window's name (the file's) and the small textures kept for streaming
    // (made once a texture is uploaded).
    std::string SavedXml(const std::string& file)
    {
        const std::string xml = PathOf(file + ".xml");
        EXPECT_EQ(RunTool({"sh", "-c", "gzip -dc '" + PathOf(file) + "' > '" + xml + "'"}), 0);
        std::string text = ReadFileBytes(xml), kept;
        size_t nStart = 0;
        bool bInPlaceholder = false;
        while (nStart < text.size())
        {
            size_t nEnd = text.find('\n', nStart);
            nEnd = nEnd == std::string::npos ? text.size() : nEnd + 1;
            const std::string line = text.substr(nStart, nEnd - nStart);
            const bool bPlaceholder = line.find("<StreamPlaceholder") != std::string::npos;
            bInPlaceholder = bInPlaceholder || bPlaceholder;
            if (!bInPlaceholder && line.find("<Thumbnail") == std::string::npos &&
                line.find(".vpm</Name>") == std::string::npos)
                kept += line;
            if (line.find("</StreamPlaceholder>") != std::string::npos ||
                (bPlaceholder && line.find("/>") != std::string::npos))
                bInPlaceholder = false;
            nStart = nEnd;
        }
        return kept;
    }

    bool SaveAs(MainWindow& window, const std::string& file)
    {
        AnswerFileDialog(QString::fromStdString(PathOf(file)));
        return window.SaveAs(false);
    }

    static void AnswerAddRemove(std::function<void(CAssetAddRemoveDialog&)> fnEdit)
    {
        AnswerNextModal<CAssetAddRemoveDialog>([fnEdit](CAssetAddRemoveDialog* pDialog) {
            fnEdit(*pDialog);
            QCoreApplication::processEvents();
            pDialog->Form()->okButton->click();
        });
    }
    static void SelectRow(CAssetAddRemoveDialog& dialog, int nRow)
    {
        dialog.Form()->m_pwList->clearSelection();
        dialog.Form()->m_pwList->item(nRow)->setSelected(true);
    }

    // The questions asked since the last call whose text or details hold the text.
    int AskedAbout(const std::string& text)
    {
        int n = 0;
        for (const SLumQuestion& question : m_vAsked)
            if ((question.m_sText + question.m_sInformativeText).find(text) != std::string::npos)
                ++n;
        return n;
    }
};

// The pane's Copy/Paste menu entry with the text.
QAction* MenuAction(CAssetMaterialPane* pPane, const char* pszText)
{
    for (QAction* pAction : pPane->Form()->m_pwCopyPaste->menu()->actions())
        if (pAction->text() == QLatin1String(pszText))
            return pAction;
    ADD_FAILURE() << "no menu entry " << pszText;
    static QAction none(nullptr);
    return &none;
}

// Triangles of the generator's nodes, and how many nodes have any.
struct SDrawn
{
    uint32_t m_uiTriangles = 0;
    uint32_t m_uiNodes = 0;
};
SDrawn DrawnBy(CGenerator& generator)
{
    SDrawn drawn;
    for (CNode* pNode : generator.m_vNodes)
    {
        std::vector<CNodeSkin*> vSkins;
        pNode->BuildLodGeometry(0, vSkins);
        uint32_t uiTriangles = 0;
        for (const CNodeSkin* pSkin : vSkins)
            uiTriangles += pSkin != nullptr ? pSkin->GetTriangleCount() : 0;
        drawn.m_uiTriangles += uiTriangles;
        drawn.m_uiNodes += uiTriangles > 0 ? 1 : 0;
    }
    return drawn;
}

// Idle passes until the model has computed what was asked (a minute at most: a busy machine may
// need many).
bool ComputeDone(MainWindow& window, CTreeDocument& tree)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000)
    {
        if (!RunIdlePass(window))
            return false;
        if (!tree.GetModel().IsComputeRequested())
            return RunIdlePass(window);
    }
    return false;
}

CGenerator* GeneratorNamed(CTreeDocument& tree, const std::string& name)
{
    for (CGenerator* pGenerator : tree.GetModel().GetGenerators())
        if (pGenerator->GetName() == name)
            return pGenerator;
    return nullptr;
}

// A textured model beside its textures, one of them named by an absolute path to another folder,
// with a mesh from a file: each asset edit, undone from the Edit menu, saves the file saved before it.
TEST_F(AssetEditsInWindowTest, UndoOfAnAssetEditSavesTheModelAsBefore)
{
    CopyTextures("plant/textures", {"grass_blades_color.png"});
    CopyTextures("elsewhere", {"grass_blades_normal.png"});
    {
        const std::string xml = PathOf("grass.xml");
        ASSERT_EQ(RunTool({"sh", "-c", "gzip -dc '" + PlantSample("grass_clump.vpm") + "' > '" + xml + "'"}), 0);
        std::string text = ReadFileBytes(xml);
        const std::string relative = "../textures/grass_blades_normal.png";
        const size_t nAt = text.find(relative);
        ASSERT_NE(nAt, std::string::npos);
        text.replace(nAt, relative.size(), PathOf("elsewhere/grass_blades_normal.png"));
        std::filesystem::create_directories(PathOf("plant/models"));
        WriteFileBytes(xml, text);
        ASSERT_EQ(RunTool({"sh", "-c", "gzip -c '" + xml + "' > '" + PathOf("plant/models/grass.vpm") + "'"}), 0);
    }
    std::filesystem::copy_file(std::string(SYLVA_TEST_DATA_DIR) + "/meshes/quad.obj", PathOf("plant/quad.obj"));

    MainWindow window(true, false);
    window.resize(1400, 1000);
    window.show();
    UseWindowPaths(window);
    auto* pMaterials = qobject_cast<CAssetMaterialPane*>(window.Dock("AssetMaterialPane"));
    auto* pMeshes = qobject_cast<CAssetMeshPane*>(window.Dock("AssetMeshPane"));
    ASSERT_NE(pMaterials, nullptr);
    ASSERT_NE(pMeshes, nullptr);
    ASSERT_TRUE(window.LoadModelFile(PathOf("plant/models/grass.vpm"), false));
    CTreeDocument* pTree = window.FindCurrentTreeWindow();
    ASSERT_NE(pTree, nullptr);
    MakeCurrent(pTree);
    EXPECT_EQ(AskedAbout("cannot be found"), 0) << "every file is there";
    CAssets& assets = pTree->GetModel().GetAssets();

    AnswerOpenDialog(QString::fromStdString(PathOf("plant/quad.obj")));
    AnswerNextModal<CMeshWizardDialog>([](CMeshWizardDialog* pWizard) { pWizard->Form()->m_pOK->click(); });
    window.Form().Action("actionImport_mesh_asset")->trigger();
    ASSERT_EQ(assets.GetMeshes().back().m_sName, "quad");
    // An unused material to remove.
    AnswerAddRemove([](CAssetAddRemoveDialog& d) { d.Form()->m_pwAdd->click(); });
    pMaterials->Form()->m_pwAddRemove->click();
    ASSERT_TRUE(RunIdlePass(window));
    ASSERT_TRUE(SaveAs(window, "plant/models/before.vpm"));
    const std::string before = SavedXml("plant/models/before.vpm");
    ASSERT_NE(before.find("<TexFilename>../textures/grass_blades_color.png</TexFilename>"), std::string::npos);
    ASSERT_NE(before.find("<TexFilename>../../elsewhere/grass_blades_normal.png</TexFilename>"), std::string::npos);
    ASSERT_NE(before.find("<Filename>../quad.obj</Filename>"), std::string::npos);

    struct SCase
    {
        const char* m_pszWhat;
        std::function<void()> m_fnEdit;
        const char* m_pszUndo;  // the Undo entry's text
    };
    const std::vector<SCase> kCases = {
        {"add a material",
         [&] {
             AnswerAddRemove([](CAssetAddRemoveDialog& d) { d.Form()->m_pwAdd->click(); });
             pMaterials->Form()->m_pwAddRemove->click();
         },
         "materials change"},
        {"paste a material",
         [&] {
             pMaterials->Form()->m_pwNameCombo->setCurrentIndex(0);
             MenuAction(pMaterials, "Copy")->trigger();
             pMaterials->Form()->m_pwNameCombo->setCurrentIndex(pMaterials->Form()->m_pwNameCombo->count() - 1);
             MenuAction(pMaterials, "Paste")->trigger();
         },
         "paste material"},
        {"remove a material",
         [&] {
             const int nLast = pMaterials->Form()->m_pwNameCombo->count() - 1;
             AnswerAddRemove([nLast](CAssetAddRemoveDialog& d) {
                 SelectRow(d, nLast);
                 d.Form()->m_pwRemove->click();
             });
             pMaterials->Form()->m_pwAddRemove->click();
         },
         "materials change"},
        {"add a mesh",
         [&] {
             AnswerAddRemove([](CAssetAddRemoveDialog& d) { d.Form()->m_pwAdd->click(); });
             pMeshes->Form()->m_pwAddRemove->click();
         },
         "meshes change"},
    };
    for (size_t i = 0; i < kCases.size(); ++i)
    {
        const SCase& c = kCases[i];
        SCOPED_TRACE(c.m_pszWhat);
        const size_t nMaterials = assets.GetMaterials().size(), nMeshes = assets.GetMeshes().size();
        c.m_fnEdit();
        ASSERT_TRUE(RunIdlePass(window));
        QAction* pUndo = window.Form().Action("actionUndo");
        EXPECT_NE(pUndo->text().toStdString().find(c.m_pszUndo), std::string::npos) << pUndo->text().toStdString();
        pUndo->trigger();
        ASSERT_TRUE(RunIdlePass(window));
        EXPECT_EQ(assets.GetMaterials().size(), nMaterials);
        EXPECT_EQ(assets.GetMeshes().size(), nMeshes);
        const std::string file = "plant/models/after_" + std::to_string(i) + ".vpm";
        ASSERT_TRUE(SaveAs(window, file));
        EXPECT_EQ(SavedXml(file), before);
        EXPECT_EQ(AskedAbout("cannot be found"), 0);
    }
    // The file saved last opens with every file found.
    m_vAsked.clear();
    ASSERT_TRUE(window.LoadModelFile(PathOf("plant/models/after_3.vpm"), false));
    EXPECT_EQ(AskedAbout("cannot be found"), 0);
}

// A model whose textures are not where it says is opened with a message that names each missing
// file; the same model beside its textures opens without one.
TEST_F(AssetEditsInWindowTest, AModelWithMissingFilesNamesThem)
{
    struct SCase
    {
        const char* m_pszWhat;
        std::vector<std::string> m_vTextures;  // copied beside the model
        std::vector<std::string> m_vMissing;   // named in the message
    };
    const std::vector<SCase> kCases = {
        {"all there", {"grass_blades_color.png", "grass_blades_normal.png"}, {}},
        {"one missing", {"grass_blades_color.png"}, {"grass_blades_normal.png"}},
        {"none there", {}, {"grass_blades_color.png", "grass_blades_normal.png"}},
    };
    MainWindow window(true, false);
    window.show();
    for (size_t i = 0; i < kCases.size(); ++i)
    {
        const SCase& c = kCases[i];
        SCOPED_TRACE(c.m_pszWhat);
        const std::string folder = "case" + std::to_string(i);
        CopyTextures(folder + "/textures", c.m_vTextures);
        std::filesystem::create_directories(PathOf(folder + "/models"));
        std::filesystem::copy_file(PlantSample("grass_clump.vpm"), PathOf(folder + "/models/grass.vpm"));
        m_vAsked.clear();
        ASSERT_TRUE(window.LoadModelFile(PathOf(folder + "/models/grass.vpm"), false));
        if (c.m_vMissing.empty())
        {
            EXPECT_EQ(AskedAbout("cannot be found"), 0);
            continue;
        }
        ASSERT_EQ(AskedAbout("cannot be found"), 1);
        for (const std::string& name : {std::string("grass_blades_color.png"), std::string("grass_blades_normal.png")})
        {
            const bool bMissing = std::find(c.m_vMissing.begin(), c.m_vMissing.end(), name) != c.m_vMissing.end();
            EXPECT_EQ(AskedAbout(PathOf(folder + "/textures/" + name)), bMissing ? 1 : 0) << name;
        }
    }
}

// File > Import material asset with a shipped leaf texture: the material finds the normal map
// beside it, takes the picture's alpha as its opacity, and a Leaf Mesh generator given it keeps
// every leaf (each now a card: the material has no cutout mesh).
TEST_F(AssetEditsInWindowTest, AnImportedLeafImageKeepsTheLeaves)
{
    // Upper case on disk: the sibling is found in any letter case.
    CopyTextures("maps", {"leaf_broadleaf_color.png"});
    std::filesystem::copy_file(std::string(SYLVA_SOURCE_DIR) + "/data/textures/leaf_broadleaf_normal.png",
                               PathOf("maps/Leaf_Broadleaf_NORMAL.png"));
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("leaf.vpm", "leaf_tree.vpm"), false));
    CTreeDocument* pTree = window.FindCurrentTreeWindow();
    ASSERT_NE(pTree, nullptr);
    MakeCurrent(pTree);
    ASSERT_TRUE(ComputeDone(window, *pTree));
    CGenerator* pLeaves = GeneratorNamed(*pTree, "Leaves");
    ASSERT_NE(pLeaves, nullptr);
    const SDrawn before = DrawnBy(*pLeaves);
    ASSERT_GT(before.m_uiNodes, 0u);

    AnswerOpenDialog(QString::fromStdString(PathOf("maps/leaf_broadleaf_color.png")));
    window.Form().Action("actionImport_material_asset")->trigger();
    CAssets& assets = pTree->GetModel().GetAssets();
    const SMaterialAsset& leaf = assets.GetMaterials().back();
    ASSERT_EQ(leaf.m_sName, "leaf_broadleaf_color");
    EXPECT_EQ(leaf.m_aMaps[MAP_COLOR].m_sTexFilename, PathOf("maps/leaf_broadleaf_color.png"));
    EXPECT_EQ(leaf.m_aMaps[MAP_NORMAL].m_sTexFilename, PathOf("maps/Leaf_Broadleaf_NORMAL.png"));
    EXPECT_EQ(leaf.m_aMaps[MAP_OPACITY].m_sTexFilename, PathOf("maps/leaf_broadleaf_color.png"));
    EXPECT_EQ(leaf.m_aMaps[MAP_OPACITY].m_nTexSource, 4) << "read from the alpha channel";
    EXPECT_FLOAT_EQ(leaf.m_SeasonCurve.Get().SampleValue(0.0f, nullptr), 1.0f);
    EXPECT_FLOAT_EQ(leaf.m_SeasonCurve.Get().SampleValue(0.7f, nullptr), 1.0f);

    LumProperty* pMaterial = pLeaves->FindProperty("Leaves:Type:0:Material");
    ASSERT_NE(pMaterial, nullptr);
    pMaterial->SetInt(leaf.m_nID);
    pTree->GetModel().RequestCompute();
    ASSERT_TRUE(ComputeDone(window, *pTree));
    EXPECT_EQ(pMaterial->GetInt(), leaf.m_nID);
    // Every leaf is drawn, with the card a material without a cutout mesh gets.
    const SDrawn after = DrawnBy(*pLeaves);
    EXPECT_EQ(after.m_uiNodes, before.m_uiNodes);
    EXPECT_GT(after.m_uiTriangles, 0u);
    EXPECT_EQ(RecordingSysApp::Get().AllText().find("No material passed the season test"), std::string::npos);
}

// The texts of the labels under the widget, one line each.
std::string LabelTexts(const QWidget* pWidget)
{
    std::string text;
    for (const QLabel* pLabel : pWidget->findChildren<QLabel*>())
        text += pLabel->text().toStdString() + "\n";
    return text;
}

// A Leaf Mesh generator whose material has an empty season curve (as a model saved with an
// imported material had) drops its leaves: the warning opens in the property bar of the
// selected generator, not only in a closed pane.
TEST_F(AssetEditsInWindowTest, ASeasonWarningOpensInThePropertyBar)
{
    // The window computes while it is the active one: on an X server of its own no window of
    // the tests beside it takes the activation.
    if (const int nCopy = RunOnPrivateDisplay(240000); nCopy != -2)
    {
        EXPECT_EQ(nCopy, 0) << "the test failed in its copy (its output is above)";
        return;
    }
    MainWindow window(true, false);
    window.resize(1400, 1000);
    window.show();
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("leaf.vpm", "leaf_tree.vpm"), false));
    CTreeDocument* pTree = window.FindCurrentTreeWindow();
    ASSERT_NE(pTree, nullptr);
    MakeCurrent(pTree);
    // The model's refresh requests reach the window, as in the program.
    RecordingSysApp::Get().m_fnOnPropertyBarRefresh = [&window](bool bFull, bool bNow) {
        window.RequestPropertyBarRefresh(bFull, bNow);
    };
    CGenerator* pLeaves = GeneratorNamed(*pTree, "Leaves");
    ASSERT_NE(pLeaves, nullptr);
    pTree->GetModel().SetAllSelected(false);
    pLeaves->SetSelected(true);
    window.SceneChanged(true);
    ASSERT_TRUE(ComputeDone(window, *pTree));
    CMessagePane* pMessages = window.GetPropertyBar()->GetMessagePane();
    ASSERT_NE(pMessages, nullptr);
    const char* const pszWarning = "No material passed the season test";
    ASSERT_EQ(LabelTexts(pMessages).find(pszWarning), std::string::npos);
    ASSERT_GT(DrawnBy(*pLeaves).m_uiNodes, 0u);

    CAssets& assets = pTree->GetModel().GetAssets();
    const int32_t nOld = assets.GetMaterials()[assets.AddMaterial("Old import", -1)].m_nID;
    ASSERT_EQ(assets.GetMaterial(nOld)->m_SeasonCurve.Get().GetControlPoints().size(), 0u);
    assets.RebuildIdMaps();
    pTree->GetModel().RefreshMaterialChoices(true, true);
    LumProperty* pMaterial = pLeaves->FindProperty("Leaves:Type:0:Material");
    ASSERT_NE(pMaterial, nullptr);
    pMaterial->SetInt(nOld);
    pTree->GetModel().RequestCompute();
    ASSERT_TRUE(ComputeDone(window, *pTree));
    EXPECT_EQ(DrawnBy(*pLeaves).m_uiNodes, 0u);
    EXPECT_TRUE(pMessages->isVisible());
    EXPECT_GT(pMessages->height(), 0);
    EXPECT_NE(LabelTexts(pMessages).find(pszWarning), std::string::npos) << LabelTexts(pMessages);
}

// Manage > Remove of a material in use asks first and names its users; "Remove unused assets"
// says what it removed, or that there was nothing.
TEST_F(AssetEditsInWindowTest, RemovingAssetsSaysWhatGoes)
{
    MainWindow window(true, false);
    window.resize(1400, 1000);
    window.show();
    auto* pMaterials = qobject_cast<CAssetMaterialPane*>(window.Dock("AssetMaterialPane"));
    ASSERT_NE(pMaterials, nullptr);
    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("leaf.vpm", "leaf_tree.vpm"), false));
    CTreeDocument* pTree = window.FindCurrentTreeWindow();
    ASSERT_NE(pTree, nullptr);
    MakeCurrent(pTree);
    CAssets& assets = pTree->GetModel().GetAssets();
    const SMaterialAsset* pLeaf = nullptr;
    for (const SMaterialAsset& material : assets.GetMaterials())
        if (material.m_sName == "Leaf")
            pLeaf = &material;
    ASSERT_NE(pLeaf, nullptr);
    const int32_t nLeaf = pLeaf->m_nID;
    int nLeafRow = -1;
    for (int i = 0; i < pMaterials->Form()->m_pwNameCombo->count(); ++i)
        if (pMaterials->Form()->m_pwNameCombo->itemText(i) == "Leaf")
            nLeafRow = i;
    ASSERT_GE(nLeafRow, 0);

    // Cancel keeps it, Remove removes it; both name the generators that use it.
    for (const int nAnswer : {1, 0})
    {
        SCOPED_TRACE(nAnswer == 0 ? "remove" : "cancel");
        m_vAsked.clear();
        Answer({nAnswer});
        AnswerAddRemove([nLeafRow](CAssetAddRemoveDialog& d) {
            SelectRow(d, nLeafRow);
            d.Form()->m_pwRemove->click();
        });
        pMaterials->Form()->m_pwAddRemove->click();
        ASSERT_EQ(m_vAsked.size(), 1u);
        const std::string asked = m_vAsked[0].m_sText + m_vAsked[0].m_sInformativeText;
        EXPECT_NE(asked.find("Leaf (used by Leaves"), std::string::npos) << asked;
        EXPECT_EQ(assets.GetMaterial(nLeaf) != nullptr, nAnswer == 1);
    }
    ASSERT_TRUE(RunIdlePass(window));
    window.Form().Action("actionUndo")->trigger();
    ASSERT_TRUE(RunIdlePass(window));
    ASSERT_NE(assets.GetMaterial(nLeaf), nullptr);

    // An unused material goes without a question.
    m_vAsked.clear();
    AnswerAddRemove([](CAssetAddRemoveDialog& d) { d.Form()->m_pwAdd->click(); });
    pMaterials->Form()->m_pwAddRemove->click();
    EXPECT_EQ(m_vAsked.size(), 0u);
    ASSERT_TRUE(RunIdlePass(window));

    QAction* pRemoveUnused = window.Form().Action("actionRemove_unused_assets");
    struct SCase
    {
        const char* m_pszWhat;
        const char* m_pszSaid;
    };
    for (const SCase& c : {SCase{"the new material", "Material: Material"}, SCase{"nothing", "nothing was removed"}})
    {
        SCOPED_TRACE(c.m_pszWhat);
        m_vAsked.clear();
        pRemoveUnused->trigger();
        ASSERT_EQ(m_vAsked.size(), 1u);
        const std::string said = m_vAsked[0].m_sText + m_vAsked[0].m_sInformativeText;
        EXPECT_NE(said.find(c.m_pszSaid), std::string::npos) << said;
        ASSERT_TRUE(RunIdlePass(window));
    }
    EXPECT_NE(assets.GetMaterial(nLeaf), nullptr);
}

} // namespace
