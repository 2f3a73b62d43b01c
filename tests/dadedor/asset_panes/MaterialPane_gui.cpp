// The "Materials" pane over a test library: the add/remove dialog's edits, copy, paste and
// duplicate, each one undo step that restores the library; the import of an image with its
// sibling maps; map edits and the map popup.
#include <functional>

#include <QtCore/QMimeData>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>

#include "dadedor/asset_panes/AssetAddRemoveDialog.h"
#include "dadedor/asset_panes/MapDialog.h"
#include "dadedor/asset_panes/MaterialListEdits.h"
#include "dadedor/property_ui/ColorButton.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "tests/dadedor/asset_panes/AssetPaneFixture.h"
#include "tests/support/ImageCompare.h"

namespace {

// Works the material pane through its combo box, buttons, actions and map popup, and checks the
// library records behind it. The fixture's library holds Bark, Leaf, the set Mix and Moss at
// indices 0 to 3; the pane's lists leave out the set, so their rows and the library indices differ
// from Moss on. Edits made in the pane are expected to record one undo step or none, which the
// tests read from m_vUndoTexts. Edits in the map popup reach the library only after a timer or
// when the popup closes, so those tests wait or close before they look.
class MaterialPaneTest : public AssetPaneTest
{
protected:
    void SetUp() override
    {
        AssetPaneTest::SetUp();
        m_pPane = std::make_unique<CAssetMaterialPane>();
        // A borrowed pointer, which TearDown() clears before the pane is destroyed.
        m_host.m_pMaterialPane = m_pPane.get();
        m_pPane->resize(300, 900);
        m_pPane->show();
        m_pPane->SetModel(m_pModel.get());
    }
    void TearDown() override
    {
        m_host.m_pMaterialPane = nullptr;
        m_pPane.reset();
        AssetPaneTest::TearDown();
    }
    // Runs the add/remove dialog: fnEdit works on it, then OK (or Cancel).
    void RunAddRemove(std::function<void(CAssetAddRemoveDialog&)> fnEdit, bool bAccept = true)
    {
        // Has to be queued ahead of the click below, which blocks while the modal dialog is open.
        AnswerNextModal<CAssetAddRemoveDialog>([fnEdit, bAccept](CAssetAddRemoveDialog* pDialog) {
            fnEdit(*pDialog);
            QCoreApplication::processEvents();
            bAccept ? pDialog->Form()->okButton->click() : pDialog->Form()->cancelButton->click();
        });
        m_pPane->Form()->m_pwAddRemove->click();
    }
    // Leaves nRow as the only selected row. Rows count the dialog's own list, in which sets do not
    // appear, so row 2 is Moss and not Mix.
    static void SelectRow(CAssetAddRemoveDialog& dialog, int nRow)
    {
        dialog.Form()->m_pwList->clearSelection();
        dialog.Form()->m_pwList->item(nRow)->setSelected(true);
    }
    // Matches the whole text, so "Moss" does not find "Moss Copy". The result is -1 when the name
    // is not listed, and selecting that would clear the combo box.
    int ComboIndexOf(const char* pszName) { return m_pPane->Form()->m_pwNameCombo->findText(QString::fromLatin1(pszName)); }

    std::unique_ptr<CAssetMaterialPane> m_pPane;
};

TEST_F(MaterialPaneTest, TheComboListsMaterialsWithTheirLibraryIndex)
{
    QComboBox* pCombo = m_pPane->Form()->m_pwNameCombo;
    ASSERT_EQ(pCombo->count(), 3);
    EXPECT_EQ(pCombo->itemText(2), "Moss");
    EXPECT_EQ(pCombo->itemData(0, Qt::UserRole).toInt(), 0);
    EXPECT_EQ(pCombo->itemData(2, Qt::UserRole).toInt(), 3);  // the set at index 2 is skipped
    pCombo->setCurrentIndex(2);
    // GetCurrent() gives the library index, 3 for combo row 2.
    EXPECT_EQ(m_pPane->GetCurrent(), 3);
    EXPECT_EQ(m_pPane->DragPayload().m_nAssetId, m_nMoss);

    // A remembered position beyond a shorter list falls back to the first material.
    Assets().RemoveMaterial(3);
    // The higher index went first, because removing Leaf at 1 would have moved Moss from 3 to 2.
    // Bark and the set remain, which leaves one combo row, so the remembered row 2 no longer
    // exists.
    Assets().RemoveMaterial(1);
    m_pPane->UpdateFromAssets();
    EXPECT_EQ(pCombo->currentIndex(), 0);
    EXPECT_EQ(m_pPane->GetCurrent(), 0);
}

// The cases all start from the same library, since each one is undone and the pane refilled before
// the next.
TEST_F(MaterialPaneTest, EveryAddRemoveEditIsOneUndoStepThatRestoresTheLibrary)
{
    struct SCase
    {
        const char* m_pszWhat;
        std::function<void(CAssetAddRemoveDialog&)> m_fnEdit;
        std::vector<std::string> m_vNames;  // the library afterwards
    };
    const std::vector<SCase> kCases = {
        {"add", [](CAssetAddRemoveDialog& d) { d.Form()->m_pwAdd->click(); },
         {"Bark", "Leaf", "Mix", "Moss", "Material"}},
        {"rename",
         [](CAssetAddRemoveDialog& d) { d.Form()->m_pwList->item(0)->setText(QStringLiteral("Old Bark")); },
         {"Old Bark", "Leaf", "Mix", "Moss"}},
        {"move",
         [](CAssetAddRemoveDialog& d) {
             // The dialog lists Bark, Leaf, Moss. Moving row 2 up twice gives Moss, Bark, Leaf,
             // and these fill the library's places 0, 1 and 3 around the set at 2.
             SelectRow(d, 2);
             d.Form()->m_pwMoveUp->click();
             d.Form()->m_pwMoveUp->click();
         },
         {"Moss", "Bark", "Mix", "Leaf"}},  // the set keeps its place
        {"duplicate",
         [](CAssetAddRemoveDialog& d) {
             SelectRow(d, 0);
             d.Form()->m_pwDuplicate->click();
         },
         {"Bark", "Leaf", "Mix", "Moss", "Bark Copy"}},
        {"remove",
         [](CAssetAddRemoveDialog& d) {
             // Row 1 is Leaf.
             SelectRow(d, 1);
             d.Form()->m_pwRemove->click();
         },
         {"Bark", "Mix", "Moss"}},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszWhat);
        const std::string before = LibraryXml();
        m_vUndoTexts.clear();
        RunAddRemove(c.m_fnEdit);
        EXPECT_EQ(MaterialNames(), c.m_vNames);
        // Ends the test on a mismatch, because back() and Undo() below need a step to have been
        // recorded.
        ASSERT_EQ(m_vUndoTexts, std::vector<std::string>{"materials change"});
        EXPECT_TRUE(SameText(m_vSnapshots.back(), before));  // recorded before the change
        Undo();
        m_pPane->UpdateFromAssets();
        EXPECT_TRUE(SameText(LibraryXml(), before));
    }
    // The copy of the duplicate case took Bark's settings.
    RunAddRemove([](CAssetAddRemoveDialog& d) {
        SelectRow(d, 0);
        d.Form()->m_pwDuplicate->click();
    });
    const SMaterialAsset& copy = Assets().GetMaterials().back();
    EXPECT_EQ(copy.m_aMaps[MAP_OPACITY].m_sTexFilename, "/maps/bark_a.png");
    // A copy shares the settings but must have an ID of its own, or lookups by ID could not tell
    // the two apart.
    EXPECT_NE(copy.m_nID, m_nBark);
}

TEST_F(MaterialPaneTest, CancelLeavesTheLibraryAndRecordsNothing)
{
    const std::string before = LibraryXml();
    RunAddRemove(
        [](CAssetAddRemoveDialog& d) {
            // Two edits are made in the dialog before it is cancelled, so nothing may reach the
            // library while it is still open.
            d.Form()->m_pwAdd->click();
            SelectRow(d, 0);
            d.Form()->m_pwRemove->click();
        },
        false);
    EXPECT_TRUE(SameText(LibraryXml(), before));
    EXPECT_TRUE(m_vUndoTexts.empty());
}

TEST_F(MaterialPaneTest, CopyPasteAndDuplicate)
{
    QAction* pCopy = m_pPane->CopyPasteActions()[0];
    QAction* pPaste = m_pPane->CopyPasteActions()[1];
    QAction* pDuplicate = m_pPane->CopyPasteActions()[2];
    // Paste stays disabled until a material has been copied.
    EXPECT_FALSE(pPaste->isEnabled());
    SMaterialAsset& bark = *Assets().GetMaterial(m_nBark);
    // Gives Bark values that can be recognised in Leaf after the paste.
    bark.m_nResolution = 5;
    bark.m_nUnwrapAction = 1;
    bark.m_nCutoutMeshID = 4242;  // a mesh this library does not hold
    pCopy->trigger();
    EXPECT_TRUE(pPaste->isEnabled());
    bark.m_nCutoutMeshID = -1;  // the clipboard keeps the unknown mesh

    m_pPane->Form()->m_pwNameCombo->setCurrentIndex(ComboIndexOf("Leaf"));
    // Taken after the direct changes to Bark, so undoing the paste must keep those.
    const std::string before = LibraryXml();
    pPaste->trigger();
    const SMaterialAsset& leaf = *Assets().GetMaterial(m_nLeaf);
    EXPECT_EQ(leaf.m_sName, "Leaf");
    EXPECT_EQ(leaf.m_aMaps[MAP_OPACITY].m_sTexFilename, "/maps/bark_a.png");
    EXPECT_EQ(leaf.m_nResolution, 5);
    EXPECT_EQ(leaf.m_nUnwrapAction, 1);
    // The copied ID 4242 names no mesh in this library, so the paste leaves -1 in its place.
    EXPECT_EQ(leaf.m_nCutoutMeshID, -1);
    // All the pasted maps are marked for an immediate reload, because their file names may have
    // changed along with the settings.
    for (const SMaterialMap& map : leaf.m_aMaps)
        EXPECT_TRUE(map.Has(MAP_NEEDS_RELOAD) && map.Has(MAP_LOAD_IMMEDIATELY));
    ASSERT_EQ(m_vUndoTexts, std::vector<std::string>{"paste material"});
    Undo();
    EXPECT_TRUE(SameText(LibraryXml(), before));

    // Undo() restored the records behind the pane, so its widgets are refilled before Moss is
    // chosen.
    m_pPane->UpdateFromAssets();
    m_pPane->Form()->m_pwNameCombo->setCurrentIndex(ComboIndexOf("Moss"));
    const std::string beforeDuplicate = LibraryXml();
    m_vUndoTexts.clear();
    pDuplicate->trigger();
    EXPECT_EQ(MaterialNames().back(), "Moss Copy");
    EXPECT_EQ(m_pPane->Form()->m_pwNameCombo->currentText(), "Moss Copy");
    // The copy is appended at library index 4, after Bark, Leaf, Mix and Moss, and becomes the
    // current material.
    EXPECT_EQ(m_pPane->GetCurrent(), 4);
    ASSERT_EQ(m_vUndoTexts, std::vector<std::string>{"duplicate material"});
    Undo();
    EXPECT_TRUE(SameText(LibraryXml(), beforeDuplicate));
}

// The folder holds both a _Normal and a _NRM file for bark, which compete for one slot, and a
// leaf.png without siblings for the second import.
TEST_F(MaterialPaneTest, AnImageImportsWithItsSiblingMaps)
{
    const QString folder = m_folder.path();
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    for (const char* pszName : {"bark.png", "bark_Normal.png", "bark_NRM.png", "bark_Roughness.png",
                                "bad\x01name.png", "leaf.png"})
        ASSERT_TRUE(image.save(folder + QLatin1Char('/') + QString::fromLatin1(pszName), "PNG"));

    SFileDialogSeen seen;
    AnswerFileDialog(folder + QStringLiteral("/bark.png"), &seen);
    m_pPane->AddSpecial();
    EXPECT_EQ(seen.m_sCaption, "Open Map");
    ASSERT_EQ(MaterialNames().back(), "bark");
    const SMaterialAsset& bark = Assets().GetMaterials().back();
    const std::string base = folder.toStdString() + "/bark";
    EXPECT_EQ(bark.m_aMaps[MAP_COLOR].m_sTexFilename, base + ".png");
    EXPECT_EQ(bark.m_aMaps[MAP_NORMAL].m_sTexFilename, base + "_Normal.png");  // the later suffix wins
    EXPECT_EQ(bark.m_aMaps[MAP_GLOSS].m_sTexFilename, base + "_Roughness.png");
    // Roughness is the opposite of gloss, so the file goes into the gloss slot with the invert
    // flag set.
    EXPECT_TRUE(bark.m_aMaps[MAP_GLOSS].Has(MAP_TEX_INVERT));
    EXPECT_EQ(bark.m_aMaps[MAP_GLOSS].m_fColorX, 1.0f);
    // The slots listed below are compared with a fresh record, so the check holds whatever file
    // names a record starts with.
    const SMaterialAsset defaults;
    for (int nSlot : {1, 4, 5, 6, 7, 8, 9})
        EXPECT_EQ(bark.m_aMaps[nSlot].m_sTexFilename, defaults.m_aMaps[nSlot].m_sTexFilename) << nSlot;
    EXPECT_EQ(m_vUndoTexts, std::vector<std::string>{"add material"});
    ASSERT_FALSE(m_host.m_vShown.empty());
    // The host is asked to show the new material, identified by its ID and not by its position.
    EXPECT_EQ(m_host.m_vShown.back().m_nId, bark.m_nID);
    EXPECT_EQ(m_pPane->Form()->m_pwNameCombo->currentText(), "bark");
    EXPECT_EQ(App().AllText().find("not available"), std::string::npos);

    // A name with a control byte is skipped with its message; the others are added.
    m_vUndoTexts.clear();
    // The bad name comes first in the list, so this also shows that skipping it does not stop the
    // import of the files after it.
    m_pPane->ImportImageFiles({folder + QStringLiteral("/bad\x01name.png"), folder + QStringLiteral("/leaf.png")});
    EXPECT_NE(App().AllText().find("contains invalid characters"), std::string::npos);
    EXPECT_EQ(MaterialNames().back(), "leaf");
    EXPECT_EQ(m_vUndoTexts, std::vector<std::string>{"add material"});

    // A cancelled dialog adds nothing.
    m_vUndoTexts.clear();
    AnswerFileDialog(QString());
    m_pPane->AddSpecial();
    EXPECT_TRUE(m_vUndoTexts.empty());
}

TEST_F(MaterialPaneTest, MapValuesColoursAndDrops)
{
    // A colour pasted onto the Specular button records nothing and lands in slot 4.
    auto* pSpecular = qobject_cast<CColorButton*>(m_pPane->MapValue(MAP_SPECULAR));
    // The cast gives null if the widget is of another class, and the emit below needs a real
    // button.
    ASSERT_NE(pSpecular, nullptr);
    // The signal is emitted directly in place of a paste by the user; red 255 is stored as 1.0.
    emit pSpecular->pasteColor(QColor(255, 0, 0));
    EXPECT_TRUE(m_vUndoTexts.empty());
    EXPECT_EQ(Assets().GetMaterial(m_nBark)->m_aMaps[MAP_SPECULAR].m_fColorX, 1.0f);

    // Turning AO off disables its button, clears TexEnabled and asks for a reload at once.
    QToolButton* pAo = m_pPane->MapEnabled(MAP_AO);
    // The click toggles, so the button must start checked for it to mean turning AO off.
    ASSERT_TRUE(pAo->isChecked());
    pAo->click();
    const SMaterialMap& ao = Assets().GetMaterial(m_nBark)->m_aMaps[MAP_AO];
    EXPECT_FALSE(ao.Has(MAP_TEX_ENABLED));
    EXPECT_TRUE(ao.Has(MAP_LOAD_IMMEDIATELY) && ao.Has(MAP_NEEDS_RELOAD));
    EXPECT_FALSE(m_pPane->MapTexture(MAP_AO)->isEnabled());
    EXPECT_EQ(m_vUndoTexts, std::vector<std::string>{"ao change"});

    // Drops: an unusable name changes nothing; a local file is stored.
    COpenGLPushButton* pNormal = m_pPane->MapTexture(MAP_NORMAL);
    // Neither the empty name nor the one with a control byte may reach the record, so the field is
    // still empty after both.
    emit pNormal->FileDropped(QString());
    emit pNormal->FileDropped(QStringLiteral("/maps/n\x02rm.png"));
    EXPECT_EQ(Assets().GetMaterial(m_nBark)->m_aMaps[MAP_NORMAL].m_sTexFilename, "");
    // A file URL is stored as a plain local path, without its scheme.
    emit pNormal->FileDropped(QStringLiteral("file:///maps/bark_n.png"));
    EXPECT_EQ(Assets().GetMaterial(m_nBark)->m_aMaps[MAP_NORMAL].m_sTexFilename, "/maps/bark_n.png");
}

TEST_F(MaterialPaneTest, MakeNewSetFromAMaterial)
{
    m_pPane->Form()->m_pwNameCombo->setCurrentIndex(ComboIndexOf("Moss"));
    m_pPane->Form()->m_pMakeNewGroup->click();
    // The new set is appended at the end of the library. The combo box does not list sets, so its
    // selection stays on Moss.
    const SMaterialAsset& set = Assets().GetMaterials().back();
    EXPECT_EQ(set.m_sName, "Moss Set");
    EXPECT_TRUE(set.m_bIsGroup);
    ASSERT_EQ(set.m_vMembers.size(), 1u);
    EXPECT_EQ(set.m_vMembers[0].m_nID, m_nMoss);
    EXPECT_EQ(m_pPane->Form()->m_pwNameCombo->currentText(), "Moss");
    EXPECT_EQ(m_vUndoTexts, std::vector<std::string>{"add material set"});
}

TEST_F(MaterialPaneTest, CutoutRowsAddDeleteAndMakeAMesh)
{
    // AddMesh() returns a position, which is used here to read the new mesh's ID.
    const int32_t nMesh = Assets().GetMeshes()[Assets().AddMesh("Twig", -1)].m_nID;
    m_pPane->UpdateFromAssets();
    // Two clicks add two rows to the one that is already there, hence three delete buttons.
    m_pPane->Form()->m_pAddMeshButton->click();
    m_pPane->Form()->m_pAddMeshButton->click();
    QList<QToolButton*> vDeletes = m_pPane->Form()->groupBox_2->findChildren<QToolButton*>(QStringLiteral("m_pDeleteMesh"));
    ASSERT_EQ(vDeletes.size(), 3);
    // The first row stands for the material's main cutout mesh and cannot be deleted; the rows
    // after it stand for the supplemental IDs.
    EXPECT_FALSE(vDeletes[0]->isEnabled());
    EXPECT_EQ(vDeletes[1]->text(), "X");
    // Gives the two supplemental rows different values, so it shows which one is deleted: taking
    // out row 1, the -1, must leave nMesh.
    Assets().GetMaterial(m_nBark)->m_vSupplementalCutoutMeshIDs = {-1, nMesh};
    m_pPane->UpdateFromAssets();
    vDeletes[1]->click();  // deletes row 1 inside its own click
    // Carries out pending deleteLater() calls now, so that the search below does not find buttons
    // of a deleted row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Assets().GetMaterial(m_nBark)->m_vSupplementalCutoutMeshIDs, std::vector<int32_t>{nMesh});

    // "Edit..." on a row without a mesh makes an embedded cutout mesh for the material.
    auto vEdits = m_pPane->Form()->groupBox_2->findChildren<QPushButton*>(QStringLiteral("m_pEditMeshButton"));
    ASSERT_FALSE(vEdits.isEmpty());
    vEdits[0]->click();
    const SMeshAsset& cutout = Assets().GetMeshes().back();
    EXPECT_EQ(cutout.m_sName, "Bark Cutout");
    EXPECT_TRUE(cutout.m_bEmbedded);
    EXPECT_EQ(cutout.m_nCutoutMaterialID, m_nBark);
    EXPECT_EQ(Assets().GetMaterial(m_nBark)->m_nCutoutMeshID, cutout.m_nID);
    // The host is told to open the cutout by the material's ID, not the mesh's.
    EXPECT_EQ(m_host.m_vCutouts, std::vector<int>{m_nBark});
}

// Adds opening and closing of the map popup. Its slider moves are gathered by a timer, so a test
// must wait for the timer or call Close() before it checks a stored value.
class MapPopupTest : public MaterialPaneTest
{
protected:
    // Clicks the map's button and returns the popup. For a slot without a file the click opens a
    // file dialog first, so the caller must have queued an answer with AnswerFileDialog().
    CMapDialog& Open(int nSlot)
    {
        m_pPane->MapTexture(nSlot)->click();
        EXPECT_NE(m_pPane->MapDialog(), nullptr);
        // The tests share one display: another program's window must not close the popup.
        m_pPane->MapDialog()->m_bHideOnDeactivate = false;
        return *m_pPane->MapDialog();
    }
    // Turns the hiding back on, so that the popup acts on the deactivate event as it would when
    // the user clicks elsewhere, and then hides it in any case.
    static void Close(CMapDialog& dialog)
    {
        dialog.m_bHideOnDeactivate = true;
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(&dialog, &deactivate);
        dialog.hide();
    }
};

TEST_F(MapPopupTest, SliderMovesWithinATimerGiveOneEmission)
{
    CMapDialog& dialog = Open(MAP_OPACITY);
    // Counts the popup's emissions, each of which carries two flags; the first asks for an undo
    // step.
    QSignalSpy spy(&dialog, &CMapDialog::MapEdited);
    QSlider* pContrast = dialog.Form()->m_apSliders[1];
    // The three moves fall within one timer period, so only the last of them, 5000, is stored, as
    // 0.25.
    pContrast->setValue(1000);
    pContrast->setValue(2000);
    pContrast->setValue(5000);
    ASSERT_TRUE(WaitForTimersDue(100));
    // Must stop the test on failure, because the next line reads the first emission.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toBool(), false);  // moved by program: no press, no undo asked
    EXPECT_FLOAT_EQ(Assets().GetMaterial(m_nBark)->m_aMaps[MAP_OPACITY].m_fTexContrast, 0.25f);
    EXPECT_TRUE(m_vUndoTexts.empty());

    // A press, then moves over several timer periods: one undo step.
    spy.clear();
    // setValue() does not count as a press, so the press is signalled by hand.
    emit pContrast->sliderPressed();
    for (int i = 0; i < 3; ++i)
    {
        // Moves to 6000, 7000 and 8000 with a wait after each, so each one gets an emission of its
        // own.
        pContrast->setValue(6000 + 1000 * i);
        ASSERT_TRUE(WaitForTimersDue(100));
    }
    ASSERT_EQ(spy.count(), 3);
    // The first emission uses up the press: it asks for an undo step and the two after it do not,
    // which leaves a single "map change".
    EXPECT_TRUE(spy[0][0].toBool());
    EXPECT_FALSE(spy[1][0].toBool());
    EXPECT_FALSE(spy[2][1].toBool());
    EXPECT_EQ(m_vUndoTexts, std::vector<std::string>{"map change"});
    Close(dialog);
}

TEST_F(MapPopupTest, OpeningOnASlotChangesNoStoredValue)
{
    const std::string before = LibraryXml();
    CMapDialog& dialog = Open(MAP_OPACITY);  // brightness 0.3 does not survive the slider mapping
    // The spy and the reference stay in use over the later openings, which works because the pane
    // keeps one popup and reopens it.
    QSignalSpy spy(&dialog, &CMapDialog::MapEdited);
    // Waits well past the timer period, so a late emission caused merely by filling the widgets
    // would be counted.
    ASSERT_TRUE(WaitForTimersDue(150));
    Close(dialog);
    AnswerFileDialog(QString());  // the Normal slot has no file: the file dialog opens, cancelled
    Open(MAP_NORMAL);
    ASSERT_TRUE(WaitForTimersDue(150));
    Close(dialog);
    Open(MAP_OPACITY);
    ASSERT_TRUE(WaitForTimersDue(150));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(SameText(LibraryXml(), before));

    // An edit writes only the field the user touched.
    dialog.Form()->m_pInvert->click();
    ASSERT_TRUE(WaitForTimersDue(100));
    const SMaterialMap& opacity = Assets().GetMaterial(m_nBark)->m_aMaps[MAP_OPACITY];
    EXPECT_TRUE(opacity.Has(MAP_TEX_INVERT));
    // An exact comparison: had the click on invert also written the sliders back, 0.3 would have
    // come out changed.
    EXPECT_EQ(opacity.m_fTexBrightness, 0.3f);
    Close(dialog);
}

TEST_F(MapPopupTest, EditsGoToTheMaterialThePopupOpenedOn)
{
    CMapDialog& dialog = Open(MAP_OPACITY);
    // The timer has not fired yet, so the edit is still pending when the pane changes to Leaf.
    dialog.Form()->m_apSliders[1]->setValue(5000);
    // The pane moves on to another material before the timer fires.
    m_pPane->Form()->m_pwNameCombo->setCurrentIndex(ComboIndexOf("Leaf"));
    ASSERT_TRUE(WaitForTimersDue(100));
    EXPECT_FLOAT_EQ(Assets().GetMaterial(m_nBark)->m_aMaps[MAP_OPACITY].m_fTexContrast, 0.25f);
    EXPECT_EQ(Assets().GetMaterial(m_nLeaf)->m_aMaps[MAP_OPACITY].m_fTexContrast, 0.0f);

    // After the material went, an edit reaches no record.
    dialog.Form()->m_apSliders[1]->setValue(100);
    // Removes the material while an edit of it is pending. The wait that follows lets the timer
    // fire with no record to write to.
    Assets().RemoveMaterial(static_cast<uint32_t>(MaterialIndexOf(Assets(), m_nBark)));
    ASSERT_TRUE(WaitForTimersDue(100));
    Close(dialog);
}

TEST_F(MapPopupTest, RepeatedOpeningsAndClosings)
{
    for (int i = 0; i < 100; ++i)
    {
        // Odd rounds open the colour slot and need an answer queued before the click; even rounds
        // open the opacity slot, which has a file.
        if (i % 2 == 1)
            AnswerFileDialog(QString());  // the colour slot has no file: the file dialog opens
        CMapDialog& dialog = Open(i % 2 == 0 ? MAP_OPACITY : MAP_COLOR);
        // The popup closes before the timer is due, so the value has to be stored by the closing
        // itself.
        dialog.Form()->m_apSliders[1]->setValue(i * 10);
        Close(dialog);  // flushes the pending edit before it hides
    }
    // The last even round is 98, which set the slider to 980; the later edit in round 99 went to
    // the colour map.
    EXPECT_FLOAT_EQ(Assets().GetMaterial(m_nBark)->m_aMaps[MAP_OPACITY].m_fTexContrast,
                    SignedSliderToField(980));
}

} // namespace

namespace {

// The ten map boxes of a fixture material laid out for two viewports: three columns of
// 96 x 129 boxes in 300 x 600, two columns of 146 x 196 boxes in 300 x 2000.
TEST_F(MaterialPaneTest, MapBoxesAgainstTheirPictures)
{
    SMaterialAsset& bark = *Assets().GetMaterial(m_nBark);
    // A fixed colour for the box, so the picture does not depend on the fixture's default.
    bark.m_aMaps[MAP_COLOR].m_fColorX = 0.55f;
    bark.m_aMaps[MAP_COLOR].m_fColorY = 0.35f;
    bark.m_aMaps[MAP_COLOR].m_fColorZ = 0.2f;
    // Turns one map off, so a disabled box is part of the picture too.
    bark.m_aMaps[MAP_AO].Set(MAP_TEX_ENABLED, false);
    struct SCase
    {
        int m_nHeight;
        const char* m_pszReference;
        // The expected size of one box. Three columns take 3 * 96 = 288 of the 300 pixels and two
        // take 2 * 146 = 292. Ten boxes then need four rows, 4 * 129 = 516 of 600, or five rows, 5
        // * 196 = 980 of 2000.
        QSize m_boxSize;
    };
    const SCase kCases[] = {
        {600, "material_maps_300x600.png", QSize(96, 129)},
        {2000, "material_maps_300x2000.png", QSize(146, 196)},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszReference);
        QScrollArea* pScroll = m_pPane->Form()->m_pMapsScroll;
        // Without a frame and a scroll bar the viewport is exactly as large as the scroll area,
        // whatever the widget style.
        pScroll->setFrameShape(QFrame::NoFrame);
        pScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pScroll->setFixedSize(300, c.m_nHeight);
        // The pane is made larger than the scroll area, so the fixed size has room.
        m_pPane->resize(320, c.m_nHeight + 520);
        QCoreApplication::processEvents();
        // Checked before the picture is taken, because the box layout follows from the viewport's
        // size.
        ASSERT_EQ(pScroll->viewport()->size(), QSize(300, c.m_nHeight));
        // Refills the boxes from the changed record at the new size, and the second
        // processEvents() lets layout and painting finish before the grab.
        m_pPane->UpdateFromAssets();
        QCoreApplication::processEvents();
        EXPECT_EQ(m_pPane->MapBox(MAP_CUSTOM)->size(), c.m_boxSize);
        // Grabs the widget inside the scroll area, so the picture does not depend on the scroll
        // position.
        const QImage picture = m_pPane->Form()->m_pMaps->grab().toImage();
        EXPECT_TRUE(MatchesReferenceImage(picture, std::string(SYLVA_TEST_DATA_DIR) + "/images/asset_panes/" +
                                                       c.m_pszReference));
    }
}

} // namespace
