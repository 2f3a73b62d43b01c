// The world building export (its File menu entry stays hidden, so the tests run its command):
// the options dialog starts from the stored options, the
// file dialog offers the chosen format's files, the export writes what the model writes for
// those options, and the options are kept whether or not a file was chosen (not when the
// options dialog is cancelled).
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include "dadedor/document/TreeDocument.h"
#include "dadedor/shell/ExportSummaryDialog.h"
#include "dadedor/shell/VxfExportDialog.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

using VxfDialog = InputDialog<Ui_VxfExportDialog>;

class WorldBuildingExportTest : public ShellWindowTest
{
protected:
    // Opens a copy of the sample and waits until its statistics are in and the actions follow.
    CTreeDocument* Open(MainWindow& window, const char* sample)
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window) || !window.LoadModelFile(CopyOfSample(sample, sample), false))
            return nullptr;
        CTreeDocument* pTree = window.FindCurrentTreeWindow();
        QElapsedTimer clock;
        clock.start();
        while (pTree->GetModel().GetDrawState().m_sStatistics.m_nProxies == 0 && clock.elapsed() < 5000)
            Wait(50);
        Wait(100);
        window.RebuildUndoMenu();
        return pTree;
    }

    // What the options dialog showed when it was answered.
    struct SShown
    {
        bool m_bShown = false;
        QString m_sTitle;
        QWidget* m_pParent = nullptr;
        QStringList m_vLabels, m_vNameSources, m_vFormats;
        int m_aValues[3] = {-1, -1, -1};
        int m_nMaxTiles = 0;
    };

    // The next options dialog: records it, types the tile count, steps each combo box by a key
    // press (down when positive) and presses OK, or Cancel when bAccept is false.
    static void AnswerOptions(SShown* pShown, const char* pszTiles, int nNameSourceSteps, int nFormatSteps,
                              bool bAccept)
    {
        AnswerNextModal<QDialog>([=](QDialog* pDialog) {
            auto* pVxf = dynamic_cast<VxfDialog*>(pDialog);
            if (pVxf == nullptr)
            {
                pDialog->reject();
                return;
            }
            pShown->m_bShown = true;
            pShown->m_sTitle = pVxf->windowTitle();
            pShown->m_pParent = pVxf->parentWidget();
            for (const QLabel* pLabel : {pVxf->m_pNameSourceLabel, pVxf->m_pTileLabel, pVxf->m_pFormatLabel})
                pShown->m_vLabels << pLabel->text();
            for (int i = 0; i < pVxf->m_pNameSource->count(); ++i)
                pShown->m_vNameSources << pVxf->m_pNameSource->itemText(i);
            for (int i = 0; i < pVxf->m_pFormat->count(); ++i)
                pShown->m_vFormats << pVxf->m_pFormat->itemText(i);
            pShown->m_aValues[0] = pVxf->m_pNameSource->currentIndex();
            pShown->m_aValues[1] = pVxf->m_pTile->value();
            pShown->m_aValues[2] = pVxf->m_pFormat->currentIndex();
            pShown->m_nMaxTiles = pVxf->m_pTile->maximum();

            const auto step = [](QWidget* pWidget, int nSteps) {
                for (int i = 0; i < std::abs(nSteps); ++i)
                    QTest::keyClick(pWidget, nSteps > 0 ? Qt::Key_Down : Qt::Key_Up);
            };
            step(pVxf->m_pNameSource, nNameSourceSteps);
            step(pVxf->m_pFormat, nFormatSteps);
            if (pszTiles != nullptr)
            {
                pVxf->m_pTile->setFocus();
                QTest::keyClick(pVxf->m_pTile, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(pVxf->m_pTile, QString::fromUtf8(pszTiles));
            }
            QPushButton* pButton =
                pVxf->buttonBox->button(bAccept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
            QTest::mouseClick(pButton, Qt::LeftButton);
        });
    }

    static void StoreOptions(int nNameSource, int nTiles, int nFormat)
    {
        QSettings settings;
        settings.setValue(QStringLiteral("WorldExport_NameSource"), nNameSource);
        settings.setValue(QStringLiteral("WorldExport_Tile"), nTiles);
        settings.setValue(QStringLiteral("WorldExport_Format"), nFormat);
    }
    static std::vector<int> StoredOptions()
    {
        QSettings settings;
        return {settings.value(QStringLiteral("WorldExport_NameSource")).toInt(),
                settings.value(QStringLiteral("WorldExport_Tile")).toInt(),
                settings.value(QStringLiteral("WorldExport_Format")).toInt()};
    }
};

// The entry stays in the File menu, hidden, whatever the tree holds.
TEST_F(WorldBuildingExportTest, TheMenuEntryStaysHidden)
{
    for (const char* pszSample : {"zone_tree.vpm", "two_level_tree.vpm"})
    {
        MainWindow window(true, false);
        ASSERT_NE(Open(window, pszSample), nullptr) << pszSample;
        QAction* pAction = window.Form().Action("actionExport_world_building_data");
        EXPECT_FALSE(pAction->isVisible()) << pszSample;
        EXPECT_TRUE(window.Form().menuFile->actions().contains(pAction)) << pszSample;
    }
}

TEST_F(WorldBuildingExportTest, OptionsDialogThenFileDialogThenExport)
{
    MainWindow window(true, false);
    CTreeDocument* pTree = Open(window, "zone_tree.vpm");
    ASSERT_NE(pTree, nullptr);

    // The file dialog starts in the documents folder, as a user's account has one.
    std::filesystem::create_directories(
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
    // Generator names, one tile, VWA stored; the user types 2 tiles and picks VXF.
    StoreOptions(3, 1, 0);
    SShown shown;
    SFileDialogSeen seen;
    AnswerOptions(&shown, "2", 0, 1, true);
    AnswerFileDialog(QString::fromStdString(PathOf("forest")), &seen);
    window.SlotExportViz();
    ASSERT_TRUE(shown.m_bShown);
    EXPECT_EQ(shown.m_sTitle, "World Building Export");
    EXPECT_EQ(shown.m_pParent, &window);
    EXPECT_EQ(shown.m_vLabels, (QStringList{"Object name source", "Tile", "Format"}));
    EXPECT_EQ(shown.m_vNameSources,
              (QStringList{"Mesh asset filename", "Mesh asset name", "Material name", "Generator name"}));
    EXPECT_EQ(shown.m_vFormats, (QStringList{"VWA (ascii v6.0)", "VXF (ascii v5.2)"}));
    EXPECT_EQ((std::vector<int>(shown.m_aValues, shown.m_aValues + 3)), (std::vector<int>{3, 1, 0}));
    EXPECT_EQ(shown.m_nMaxTiles, 100000);
    ASSERT_TRUE(seen.m_bShown);
    EXPECT_EQ(seen.m_sCaption, "Export World Building Data");
    EXPECT_EQ(seen.m_sSelectedFilter, "Sylvaform Forest Files (*.vxf)");
    EXPECT_EQ(StoredOptions(), (std::vector<int>{3, 2, 1}));

    // The file is what the model writes for the same options.
    ASSERT_TRUE(pTree->GetModel().ExportWorldBuilding(PathOf("direct.vxf"), 3, 2, 1));
    const std::string written = ReadFileBytes(PathOf("forest.vxf"));
    EXPECT_FALSE(written.empty());
    EXPECT_EQ(written, ReadFileBytes(PathOf("direct.vxf")));

    // Back to VWA with mesh asset names; the file dialog is cancelled, the options stay.
    AnswerOptions(&shown, nullptr, -2, -1, true);
    SFileDialogSeen cancelled;
    AnswerFileDialog(QString(), &cancelled);
    window.SlotExportViz();
    ASSERT_TRUE(cancelled.m_bShown);
    EXPECT_EQ(cancelled.m_sSelectedFilter, "Sylvaform World Building Files - ASCII (*.vwa)");
    EXPECT_EQ(StoredOptions(), (std::vector<int>{1, 2, 0}));
    EXPECT_FALSE(std::filesystem::exists(PathOf("forest.vwa")));

    // Cancel in the options dialog: no file question, nothing stored.
    SShown rejected;
    AnswerOptions(&rejected, "7", 1, 1, false);
    window.SlotExportViz();
    EXPECT_TRUE(rejected.m_bShown);
    EXPECT_EQ(rejected.m_aValues[0], 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(StoredOptions(), (std::vector<int>{1, 2, 0}));
}

}  // namespace

// Without a suggested name and with no documents folder yet, the file dialog proposes no name:
// the folder is never taken for one.
TEST_F(WorldBuildingExportTest, AMissingDocumentsFolderIsNoFileName)
{
    const std::string documents = PathOf("no_documents");
    std::filesystem::create_directories(PathOf("config"));
    WriteFileBytes(PathOf("config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"" + documents + "\"\n");
    ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString(), documents);
    ASSERT_FALSE(std::filesystem::exists(documents));
    MainWindow window(true, false);
    ASSERT_NE(Open(window, "zone_tree.vpm"), nullptr);
    StoreOptions(3, 1, 0);
    SShown shown;
    SFileDialogSeen seen;
    AnswerOptions(&shown, nullptr, 0, 0, true);
    AnswerFileDialog(QString(), &seen);
    window.SlotExportViz();
    ASSERT_TRUE(seen.m_bShown);
    EXPECT_EQ(seen.m_sFileName.toStdString(), "");
}
