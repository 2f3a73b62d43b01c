// The asset panes in the main window: they list the current model's materials, sets, meshes,
// masks and displacements; File > "Import material asset..." adds an image with its sibling
// maps, File > "Import mesh asset..." a mesh after the mesh wizard; the saved model names the
// files.
#include <QtGui/QImage>
#include <QtWidgets/QAction>
#include <QtWidgets/QComboBox>

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "dadedor/asset_panes/AssetDisplacementPane.h"
#include "dadedor/asset_panes/AssetMaskPane.h"
#include "dadedor/asset_panes/AssetMaterialPane.h"
#include "dadedor/asset_panes/AssetMaterialSetPane.h"
#include "dadedor/asset_panes/AssetMeshPane.h"
#include "dadedor/asset_panes/MeshWizardDialog.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

using AssetPanesInWindowTest = ShellWindowTest;

// Texts in display order, so one comparison with a QStringList checks order, count and repeated
// names together. An empty combo gives an empty list.
QStringList ComboTexts(const QComboBox* pCombo)
{
    QStringList texts;
    for (int i = 0; i < pCombo->count(); ++i)
        texts << pCombo->itemText(i);
    return texts;
}

// One chain of steps on one window: the imported "bark" material is what the new set is made from
// and what the saved XML is searched for, so a step cannot be moved or dropped alone.
TEST_F(AssetPanesInWindowTest, ThePanesFollowTheModelAndImportAnImage)
{
    MainWindow window(true, false);
    window.resize(1400, 1000);
    window.show();
    // qobject_cast yields null for a dock of another class as well as for a null pointer, so the
    // asserts below cover both before the panes are used.
    auto* pMaterials = qobject_cast<CAssetMaterialPane*>(window.Dock("AssetMaterialPane"));
    auto* pSets = qobject_cast<CAssetMaterialSetPane*>(window.Dock("AssetMaterialSetPane"));
    ASSERT_NE(pMaterials, nullptr);
    ASSERT_NE(pSets, nullptr);
    EXPECT_EQ(pMaterials->windowTitle(), "Materials");
    EXPECT_EQ(pSets->windowTitle(), "Material Sets");
    EXPECT_FALSE(pMaterials->Form()->dockWidgetContents->isEnabled());  // no model yet

    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("panes.vpm", "spine_fronds.vpm"), false));
    CTreeDocument* pTree = window.FindCurrentTreeWindow();
    ASSERT_NE(pTree, nullptr);
    // A reference into the open document, not a copy: the material imported further down is read
    // through it, so the tree has to stay open until then.
    CAssets& assets = pTree->GetModel().GetAssets();
    // The expected names come from the loaded model, not from a fixed list. Groups are left out
    // because this pane lists single materials only.
    QStringList expected;
    for (const SMaterialAsset& material : assets.GetMaterials())
        if (!material.m_bIsGroup)
            expected << QString::fromStdString(material.m_sName);
    // With no materials in the sample, two empty lists would compare equal and the check below
    // would prove nothing.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(ComboTexts(pMaterials->Form()->m_pwNameCombo), expected);
    EXPECT_EQ(pMaterials->GetAssets(), &assets);

    // File > Import material asset...
    std::filesystem::create_directories(PathOf("maps"));
    // The same picture is saved under four names, so the maps can be told apart only by their file
    // names. A new QImage has uninitialised pixels, hence the fill.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // Two candidates for the normal map, "_Normal" and "_NRM", lie side by side; the expectation
    // on MAP_NORMAL below wants "_Normal" to be chosen.
    for (const char* pszName : {"bark.png", "bark_Normal.png", "bark_NRM.png", "bark_Roughness.png"})
        ASSERT_TRUE(image.save(QString::fromStdString(PathOf(std::string("maps/") + pszName)), "PNG"));
    // Prepared before the trigger, which runs the import before it returns and would otherwise
    // meet an open dialog with no answer.
    AnswerOpenDialog(QString::fromStdString(PathOf("maps/bark.png")));
    window.Form().Action("actionImport_material_asset")->trigger();
    // back() relies on the import appending its material to the list.
    const SMaterialAsset& bark = assets.GetMaterials().back();
    ASSERT_EQ(bark.m_sName, "bark");
    EXPECT_EQ(bark.m_aMaps[MAP_NORMAL].m_sTexFilename, PathOf("maps/bark_Normal.png"));
    EXPECT_EQ(pMaterials->Form()->m_pwNameCombo->currentText(), "bark");
    EXPECT_EQ(RecordingSysApp::Get().AllText().find("not available"), std::string::npos);

    // A set made from it shows in the set pane.
    pMaterials->Form()->m_pMakeNewGroup->click();
    // The whole list is compared, so this also requires that the sample brings no sets of its own.
    EXPECT_EQ(ComboTexts(pSets->Form()->m_pwNameCombo), QStringList{QStringLiteral("bark Set")});

    // The saved model is well-formed XML that names the map files.
    AnswerFileDialog(QString::fromStdString(PathOf("saved.vpm")));
    ASSERT_TRUE(window.SaveAs(false));
    // The saved model is gzip-compressed, so it is unpacked before xmllint and the text searches
    // can read it. The shell is there for the redirection.
    ASSERT_EQ(RunTool({"sh", "-c", "gzip -dc '" + PathOf("saved.vpm") + "' > '" + PathOf("saved.xml") + "'"}), 0);
    std::string output;
    EXPECT_EQ(RunTool({"xmllint", "--noout", PathOf("saved.xml")}, output), 0) << output;
    const std::string xml = ReadFileBytes(PathOf("saved.xml"));
    // Only the bare file name is searched for, so the test does not fix how the folder is written
    // in the model.
    EXPECT_NE(xml.find("bark_Normal.png"), std::string::npos);
    EXPECT_NE(xml.find("bark_Roughness.png"), std::string::npos);

    // A look at the window with the set pane in front.
    pSets->raise();
    // Lets the raised pane be laid out and painted before the window is grabbed.
    QCoreApplication::processEvents();
    // Unset, the variable reads as an empty string and no picture is written.
    const QString shot = qEnvironmentVariable("SYLVA_PANES_SCREENSHOT");
    if (!shot.isEmpty())
        window.grab().save(shot);
}

TEST_F(AssetPanesInWindowTest, MeshImportWithTheWizardAndTheImagePanes)
{
    MainWindow window(true, false);
    window.resize(1400, 1000);
    window.show();
    auto* pMeshes = qobject_cast<CAssetMeshPane*>(window.Dock("AssetMeshPane"));
    auto* pMasks = qobject_cast<CAssetMaskPane*>(window.Dock("AssetMaskPane"));
    auto* pDisplacements = qobject_cast<CAssetDisplacementPane*>(window.Dock("AssetDisplacementPane"));
    ASSERT_NE(pMeshes, nullptr);
    ASSERT_NE(pMasks, nullptr);
    ASSERT_NE(pDisplacements, nullptr);
    EXPECT_EQ(pMeshes->windowTitle(), "Meshes");
    EXPECT_EQ(pMasks->windowTitle(), "Masks");
    EXPECT_EQ(pDisplacements->windowTitle(), "Displacements");

    ASSERT_TRUE(window.LoadModelFile(CopyOfSample("meshes.vpm", "spine_fronds.vpm"), false));
    CAssets& assets = window.FindCurrentTreeWindow()->GetModel().GetAssets();
    QStringList meshes, masks;
    for (const SMeshAsset& mesh : assets.GetMeshes())
        meshes << QString::fromStdString(mesh.m_sName);
    for (const SMaskAsset& mask : assets.GetMasks())
        masks << QString::fromStdString(mask.m_sName);
    // Only the meshes are guarded against an empty list; the mask comparison also holds for a
    // sample without masks.
    ASSERT_FALSE(meshes.isEmpty());
    EXPECT_EQ(ComboTexts(pMeshes->Form()->m_pwNameCombo), meshes);
    EXPECT_EQ(ComboTexts(pMasks->Form()->m_pwNameCombo), masks);
    // With nothing to list, the combo holds this one placeholder entry; it has to give way to
    // "bumps" further down.
    EXPECT_EQ(ComboTexts(pDisplacements->Form()->m_pwNameCombo), QStringList{QStringLiteral("No displacements")});

    // File > Import mesh asset...: the wizard, then the mesh in "Meshes".
    const std::string quad = std::string(SYLVA_TEST_DATA_DIR) + "/meshes/quad.obj";
    std::filesystem::copy_file(quad, PathOf("quad.obj"));
    AnswerOpenDialog(QString::fromStdString(PathOf("quad.obj")));
    bool bWizard = false;
    const QString shot = qEnvironmentVariable("SYLVA_PANES_SCREENSHOT");
    // Runs while the trigger below is still inside the import, so capturing bWizard by reference
    // is sound. The flag proves that the wizard really appeared, and the OK click lets the import
    // finish.
    AnswerNextModal<CMeshWizardDialog>([&bWizard, shot](CMeshWizardDialog* pWizard) {
        bWizard = true;
        if (!shot.isEmpty())
            pWizard->grab().save(shot + QStringLiteral(".wizard.png"));
        pWizard->Form()->m_pOK->click();
    });
    window.Form().Action("actionImport_mesh_asset")->trigger();
    EXPECT_TRUE(bWizard);
    EXPECT_EQ(assets.GetMeshes().back().m_sName, "quad");
    EXPECT_EQ(pMeshes->Form()->m_pwNameCombo->currentText(), "quad");
    EXPECT_EQ(pMeshes->Form()->m_pwStats->text(), "V:4  F:2");
    EXPECT_EQ(RecordingSysApp::Get().AllText().find("not available"), std::string::npos);

    // A displacement made from an image lists in its pane.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::gray);
    ASSERT_TRUE(image.save(QString::fromStdString(PathOf("bumps.png")), "PNG"));
    // Hands the file straight to the pane, so no dialog answer is prepared here.
    pDisplacements->AddImageFiles({QString::fromStdString(PathOf("bumps.png"))});
    EXPECT_EQ(ComboTexts(pDisplacements->Form()->m_pwNameCombo), QStringList{QStringLiteral("bumps")});

    // The saved model is well-formed and names the mesh and image files.
    AnswerFileDialog(QString::fromStdString(PathOf("saved.vpm")));
    ASSERT_TRUE(window.SaveAs(false));
    ASSERT_EQ(RunTool({"sh", "-c", "gzip -dc '" + PathOf("saved.vpm") + "' > '" + PathOf("saved.xml") + "'"}), 0);
    std::string output;
    EXPECT_EQ(RunTool({"xmllint", "--noout", PathOf("saved.xml")}, output), 0) << output;
    const std::string xml = ReadFileBytes(PathOf("saved.xml"));
    EXPECT_NE(xml.find("quad.obj"), std::string::npos);
    EXPECT_NE(xml.find("bumps.png"), std::string::npos);

    pMeshes->raise();
    QCoreApplication::processEvents();
    // Each pane is raised and its events processed before its grab, or the picture would still
    // show the previous one. Suffixes are appended to the full name: "a.png" also gives
    // "a.png.masks.png".
    if (!shot.isEmpty())
    {
        window.grab().save(shot);
        pMasks->raise();
        QCoreApplication::processEvents();
        window.grab().save(shot + QStringLiteral(".masks.png"));
        pDisplacements->raise();
        QCoreApplication::processEvents();
        window.grab().save(shot + QStringLiteral(".displacements.png"));
    }
}

} // namespace
