// The "Meshes" pane over a test library: import with the mesh wizard and its follow-ups, the
// add/remove dialog, copy, paste and duplicate, each one undo step that restores the library;
// settings edits; level files typed, browsed and dropped; OBJ export; bad input.
#include <functional>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolButton>

#include "dadedor/asset_panes/AssetAddRemoveDialog.h"
#include "dadedor/asset_panes/MeshWizardDialog.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/MyLineEdit.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModelHost.h"
#include "tests/dadedor/asset_panes/AssetPaneFixture.h"
#include "tests/support/ImageCompare.h"

namespace {

// The window side of the model: forces made for the wizard's answers.
class CForceHost : public CTreeModelHost
{
public:
    explicit CForceHost(CTreeModel& model) : m_model(model) {}
    // The host owns the forces it hands out; callers of AddForce get a plain pointer and must not
    // delete it.
    ~CForceHost() override
    {
        for (CForceObject* pForce : m_vForces)
            delete pForce;
    }
    // The kind is recorded even when no force is made, so a test can tell a refused request from
    // one that never came.
    CForceObject* AddForce(int32_t nKind) override
    {
        m_vKinds.push_back(nKind);
        if (!m_bMake)
            return nullptr;
        m_vForces.push_back(new CForceObject(&m_model));
        return m_vForces.back();
    }
    CTreeModel& m_model;
    // When false, AddForce returns null, which stands for a window that declines to make a force.
    bool m_bMake = true;
    std::vector<int32_t> m_vKinds;
    std::vector<CForceObject*> m_vForces;
};

// Puts a shown mesh pane over the base fixture's library, with a force host attached to the model
// and two imported meshes, Fern and Rock. Each test starts with Fern current and with undo texts,
// snapshots and messages empty, so whatever it finds there comes from its own actions.
class MeshPaneTest : public AssetPaneTest
{
protected:
    void SetUp() override
    {
        AssetPaneTest::SetUp();
        m_quad = QString::fromLatin1(SYLVA_TEST_DATA_DIR) + QStringLiteral("/meshes/quad.obj");
        m_pForceHost = std::make_unique<CForceHost>(*m_pModel);
        // The force host is attached before the pane gets the model, so it is there for any wizard
        // answer that asks for a force.
        m_pModel->SetHost(m_pForceHost.get());
        m_pPane = std::make_unique<CAssetMeshPane>();
        m_host.m_pMeshPane = m_pPane.get();
        m_pPane->resize(383, 673);
        m_pPane->show();
        m_pPane->SetModel(m_pModel.get());
        // Two meshes made from the quad: Fern and Rock.
        m_pPane->AddMeshFiles({Copy("Fern.obj"), Copy("Rock.obj")}, false);
        // An import makes the last added mesh current, so Fern has to be chosen again. The steps
        // recorded by the imports are then dropped.
        m_pPane->Form()->m_pwNameCombo->setCurrentIndex(0);
        m_vUndoTexts.clear();
        m_vSnapshots.clear();
        ClearMessages();
    }
    // Forgets the messages so far; undo steps are still snapshotted.
    void ClearMessages()
    {
        // Reset would also drop the callback that records undo steps, so it is saved and put back
        // around it.
        auto fnOnUndoStep = App().m_fnOnUndoStep;
        App().Reset();
        App().m_fnOnUndoStep = fnOnUndoStep;
    }
    void TearDown() override
    {
        // Pointers are cleared before what they point to goes: the host forgets the pane, the pane
        // is destroyed while its model still exists, and the model then lets go of the force host.
        m_host.m_pMeshPane = nullptr;
        m_pPane.reset();
        m_pModel->SetHost(nullptr);
        AssetPaneTest::TearDown();
    }
    QString Copy(const char* pszName)
    {
        const QString path = m_folder.filePath(QString::fromLatin1(pszName));
        // QFile::copy does not overwrite, so an earlier copy of the same name is removed first.
        // The tests import Quad.obj repeatedly and rely on this.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(m_quad, path));
        return path;
    }
    std::vector<std::string> MeshNames()
    {
        std::vector<std::string> names;
        for (const SMeshAsset& m : Assets().GetMeshes())
            names.push_back(m.m_sName);
        return names;
    }
    // The pane must have a current mesh, since the index is cast unchecked. Call it again after
    // each edit and do not keep the reference, because adding, removing or pasting can change the
    // list or the current mesh.
    SMeshAsset& CurrentMesh() { return Assets().GetMeshes()[static_cast<size_t>(m_pPane->GetCurrent())]; }
    void Drop(QWidget* pOn, const QStringList& vFiles)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : vFiles)
            urls.append(QUrl::fromLocalFile(file));
        data.setUrls(urls);
        // The events go to the pane itself, so the position alone tells it which field was hit.
        // mapTo needs pOn to be a descendant of the pane.
        const QPoint at = pOn->mapTo(m_pPane.get(), pOn->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_pPane.get(), &enter);
        // Qt sends no drop after a refused entry, so a refusal ends the gesture here as well.
        if (!enter.isAccepted())
            return;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_pPane.get(), &drop);
    }
    // Imports the quad as "Quad" with the wizard answered by fnAnswer (then OK).
    void ImportWithWizard(std::function<void(CMeshWizardDialog&)> fnAnswer)
    {
        // Without this flag a wizard that never appeared would go unnoticed, because the
        // expectations inside fnAnswer would simply not run. Capturing it by reference works
        // because the modal wizard opens and closes within AddMeshFiles. Every call adds one more
        // mesh, which callers find at the end of the list.
        bool bShown = false;
        AnswerNextModal<CMeshWizardDialog>([fnAnswer, &bShown](CMeshWizardDialog* pWizard) {
            bShown = true;
            fnAnswer(*pWizard);
            pWizard->Form()->m_pOK->click();
        });
        m_pPane->AddMeshFiles({Copy("Quad.obj")}, true);
        EXPECT_TRUE(bShown);
    }

    QString m_quad;
    std::unique_ptr<CForceHost> m_pForceHost;
    std::unique_ptr<CAssetMeshPane> m_pPane;
};

TEST_F(MeshPaneTest, ImportOffersTheWizardAndShowsTheLevel)
{
    ASSERT_EQ(MeshNames(), (std::vector<std::string>{"Fern", "Rock"}));
    SFileDialogSeen seen;
    // Both answers, for the file dialog and for the wizard, are queued before AddSpecial opens the
    // dialogs.
    AnswerFileDialog(Copy("Quad.obj"), &seen);
    bool bWizard = false;
    AnswerNextModal<CMeshWizardDialog>([&bWizard](CMeshWizardDialog* pWizard) {
        bWizard = true;
        // Enter at once: "Do nothing additional right now".
        int nMaterial = -1;
        EXPECT_EQ(pWizard->GetChoice(nMaterial), 0);
        EXPECT_EQ(pWizard->Form()->m_pMaterial->count(), 3);  // the set Mix is not offered
        // Row 2 of the combo is Moss, but its data is 3: with Mix left out, rows and library
        // positions differ, and the data carries the position.
        EXPECT_EQ(pWizard->Form()->m_pMaterial->itemData(2).toInt(), 3);
        EXPECT_FALSE(pWizard->Form()->m_pMaterial->isEnabled());
        pWizard->Form()->m_pOK->click();
    });
    m_pPane->m_bOfferWizard = true;
    m_pPane->AddSpecial();
    EXPECT_EQ(seen.m_sCaption, "Open Mesh");
    EXPECT_TRUE(bWizard);
    EXPECT_EQ(MeshNames().back(), "Quad");
    EXPECT_EQ(m_pPane->Form()->m_pwNameCombo->currentText(), "Quad");
    // The quad has four vertices and two triangles; elsewhere the same level is checked by its six
    // indices.
    EXPECT_EQ(m_pPane->Form()->m_pwStats->text(), "V:4  F:2");
    EXPECT_EQ(m_vUndoTexts, std::vector<std::string>{"add mesh"});
    EXPECT_EQ(App().AllText().find("not available"), std::string::npos);

    // The preview of level 0 against its picture.
    m_pPane->Form()->m_pwShowAlignmentHelp->setChecked(false);
    COpenGLPreview* pPreview = m_pPane->Form()->m_pwPreview;
    pPreview->setFixedSize(200, 200);
    QCoreApplication::processEvents();
    EXPECT_TRUE(MatchesReferenceImage(pPreview->grabFrameBuffer(),
                                      std::string(SYLVA_TEST_DATA_DIR) + "/images/asset_panes/mesh_preview_quad.png"));

    // Two files, or the property rows' add, offer no wizard.
    m_vUndoTexts.clear();
    // The wizard is asked for here, but two files suppress it, and no answer is queued for one.
    // The return value counts the added meshes, and the last of them becomes current.
    EXPECT_EQ(m_pPane->AddMeshFiles({Copy("a.obj"), Copy("b.obj")}, true), 2);
    EXPECT_EQ(m_pPane->Form()->m_pwNameCombo->currentText(), "b");
    EXPECT_EQ(m_vUndoTexts, (std::vector<std::string>{"add mesh", "add mesh"}));
    EXPECT_EQ(m_pPane->AddMeshFiles({Copy("c.obj")}, false), 1);
}

TEST_F(MeshPaneTest, WizardAnswersMakeTheirObjects)
{
    // 1: the chosen material takes the mesh as its cutout mesh.
    ImportWithWizard([](CMeshWizardDialog& wizard) {
        // The combo is disabled until this answer is picked, so the click has to come before the
        // choice of Moss at row 2.
        wizard.Form()->m_pAssignToMaterial->click();
        EXPECT_TRUE(wizard.Form()->m_pMaterial->isEnabled());
        wizard.Form()->m_pMaterial->setCurrentIndex(2);
    });
    EXPECT_EQ(Assets().GetMaterial(m_nMoss)->m_nCutoutMeshID, Assets().GetMeshes().back().m_nID);

    // 2 and 5: a zone or proxy generator at level 1 naming the mesh, made in the add's step.
    const size_t nGenerators = m_pModel->GetGenerators().size();
    // Pointers to members let one loop press two different radio buttons. The generator count was
    // taken before the loop, so the first pass expects one more and the second two more.
    for (QRadioButton* Ui_MeshWizardDialog::*pAnswer : {&Ui_MeshWizardDialog::m_pOff, &Ui_MeshWizardDialog::m_pProxy})
    {
        App().m_vUndoSteps.clear();
        ImportWithWizard([pAnswer](CMeshWizardDialog& wizard) { (wizard.Form()->*pAnswer)->click(); });
        ASSERT_EQ(m_pModel->GetGenerators().size(), nGenerators + (pAnswer == &Ui_MeshWizardDialog::m_pOff ? 1 : 2));
        CGenerator* pNew = m_pModel->GetGenerators().back();
        EXPECT_EQ(pNew->GetLevel(), 1);
        EXPECT_TRUE(pNew->IsSelected());
        bool bCreated = false;
        // Every step must carry the import's text, and one of them must name the new generator
        // with the force flag set. That shows its creation belongs to the import and adds no step
        // of its own name.
        for (const auto& step : App().m_vUndoSteps)
        {
            EXPECT_EQ(step.m_sText, "add mesh");
            bCreated = bCreated || (step.m_pObject == pNew && step.m_bForce);
        }
        EXPECT_TRUE(bCreated);
    }

    // 3 and 4: a mesh force of the new mesh (index + 11), attracting and obstructing; 4 also
    // includes it as an occluder.
    for (bool bScene : {false, true})
    {
        ImportWithWizard([bScene](CMeshWizardDialog& wizard) {
            (bScene ? wizard.Form()->m_pScenePic : wizard.Form()->m_pAroundPic)->click();
            int nMaterial = 0;
            EXPECT_EQ(wizard.GetChoice(nMaterial), bScene ? 4 : 3);
        });
        ASSERT_FALSE(m_pForceHost->m_vForces.empty());
        // By the first pass the library holds six meshes: Fern, Rock, three earlier imports and
        // this one. The new index is 5, so the kind is 5 + 11 = 16; the second pass gives 17.
        EXPECT_EQ(m_pForceHost->m_vKinds.back(), static_cast<int32_t>(Assets().GetMeshes().size()) - 1 + 11);
        CForceObject* pForce = m_pForceHost->m_vForces.back();
        EXPECT_EQ(pForce->FindProperty("Mesh:Force action")->GetInt(), CForceObject::MESH_ATTRACT);
        EXPECT_EQ(pForce->FindProperty("Mesh:Collide action")->GetInt(), CForceObject::COLLIDE_OBSTRUCT);
        EXPECT_EQ(pForce->FindProperty("Mesh:Ambient occluder")->GetInt() != 0, bScene);
    }
    // Without a new force nothing else is touched.
    m_pForceHost->m_bMake = false;
    // The import itself still succeeds with a null force, so the code after AddForce has to cope
    // with null.
    const size_t nForces = m_pForceHost->m_vForces.size();
    ImportWithWizard([](CMeshWizardDialog& wizard) { wizard.Form()->m_pAround->click(); });
    EXPECT_EQ(m_pForceHost->m_vForces.size(), nForces);

    // A position that is no material of this library assigns nothing.
    const std::string before = LibraryXml();
    // The second argument is a library position, not a combo row: 2 is the set Mix here, although
    // row 2 of the wizard's combo is Moss. 99 lies past the end. Both must be ignored.
    m_pPane->ApplyWizardChoice(1, 2, Assets().GetMeshes().back().m_nID);  // the set Mix
    m_pPane->ApplyWizardChoice(1, 99, Assets().GetMeshes().back().m_nID);
    EXPECT_TRUE(SameText(LibraryXml(), before));
}

TEST_F(MeshPaneTest, EveryAddRemoveEditIsOneUndoStepThatRestoresTheLibrary)
{
    struct SCase
    {
        const char* m_pszWhat;
        std::function<void(CAssetAddRemoveDialog&)> m_fnEdit;
        std::vector<std::string> m_vNames;
    };
    auto select = [](CAssetAddRemoveDialog& d, int nRow) {
        d.Form()->m_pwList->clearSelection();
        d.Form()->m_pwList->item(nRow)->setSelected(true);
    };
    // Meshes have no sets among them, so a dialog row equals a library position, and each case
    // lists the whole library as it should be afterwards.
    const std::vector<SCase> kCases = {
        {"add", [](CAssetAddRemoveDialog& d) { d.Form()->m_pwAdd->click(); }, {"Fern", "Rock", "Mesh"}},
        {"rename", [](CAssetAddRemoveDialog& d) { d.Form()->m_pwList->item(1)->setText(QStringLiteral("Stone")); },
         {"Fern", "Stone"}},
        {"move",
         [select](CAssetAddRemoveDialog& d) {
             select(d, 1);
             d.Form()->m_pwMoveUp->click();
         },
         {"Rock", "Fern"}},
        {"duplicate",
         [select](CAssetAddRemoveDialog& d) {
             select(d, 0);
             d.Form()->m_pwDuplicate->click();
         },
         {"Fern", "Rock", "Fern Copy"}},
        {"remove",
         [select](CAssetAddRemoveDialog& d) {
             select(d, 0);
             d.Form()->m_pwRemove->click();
         },
         {"Rock"}},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszWhat);
        const std::string before = LibraryXml();
        // Cleared for each case so that exactly one step is proved. Undo then returns the library
        // to Fern and Rock, which every expected list assumes as its start.
        m_vUndoTexts.clear();
        AnswerNextModal<CAssetAddRemoveDialog>([&c](CAssetAddRemoveDialog* pDialog) {
            c.m_fnEdit(*pDialog);
            QCoreApplication::processEvents();
            pDialog->Form()->okButton->click();
        });
        m_pPane->Form()->m_pwAddRemove->click();
        EXPECT_EQ(MeshNames(), c.m_vNames);
        ASSERT_EQ(m_vUndoTexts, std::vector<std::string>{"meshes change"});
        Undo();
        m_pPane->UpdateFromAssets();
        EXPECT_TRUE(SameText(LibraryXml(), before));
    }
    // The duplicate took the source's geometry and files.
    AnswerNextModal<CAssetAddRemoveDialog>([select](CAssetAddRemoveDialog* pDialog) {
        select(*pDialog, 0);
        pDialog->Form()->m_pwDuplicate->click();
        pDialog->Form()->okButton->click();
    });
    m_pPane->Form()->m_pwAddRemove->click();
    const SMeshAsset& copy = Assets().GetMeshes().back();
    // Six indices show that the geometry was copied in memory along with the file name. The search
    // mesh pointer is not copied, so source and copy never share one.
    EXPECT_EQ(copy.m_vLods[0].m_vIndices.size(), 6u);
    EXPECT_EQ(copy.m_vLods[0].m_sFilename, Assets().GetMeshes()[0].m_vLods[0].m_sFilename);
    EXPECT_EQ(copy.m_vLods[0].m_pSearchMesh, nullptr);
}

TEST_F(MeshPaneTest, CopyPasteAndDuplicate)
{
    QAction* pCopy = m_pPane->CopyPasteActions()[0];
    QAction* pPaste = m_pPane->CopyPasteActions()[1];
    QAction* pDuplicate = m_pPane->CopyPasteActions()[2];
    // Paste stays disabled until something has been copied.
    EXPECT_FALSE(pPaste->isEnabled());
    // These values are written straight into Fern so that they can be recognised after the paste.
    // The search mesh is built to prove that the paste leaves it behind.
    Assets().GetMeshes()[0].m_nFlip = 3;
    Assets().GetMeshes()[0].m_fWeight = 2.5f;
    Assets().GetMeshes()[0].BuildSearchMesh(0);
    pCopy->trigger();
    ASSERT_TRUE(pPaste->isEnabled());

    m_pPane->Form()->m_pwNameCombo->setCurrentIndex(1);
    const int32_t nRock = CurrentMesh().m_nID;
    // Taken after the direct changes to Fern, so the later comparison covers the paste alone.
    const std::string before = LibraryXml();
    pPaste->trigger();
    // Paste replaces the settings and geometry but keeps the target's name and ID, so references
    // to Rock by ID remain valid.
    EXPECT_EQ(CurrentMesh().m_sName, "Rock");
    EXPECT_EQ(CurrentMesh().m_nID, nRock);
    EXPECT_EQ(CurrentMesh().m_nFlip, 3);
    EXPECT_EQ(CurrentMesh().m_fWeight, 2.5f);
    EXPECT_EQ(CurrentMesh().m_vLods[0].m_pSearchMesh, nullptr);
    ASSERT_EQ(m_vUndoTexts, std::vector<std::string>{"paste mesh"});
    Undo();
    m_pPane->UpdateFromAssets();
    EXPECT_TRUE(SameText(LibraryXml(), before));

    m_vUndoTexts.clear();
    // A new baseline is needed because it must match the library just before the duplicate is
    // made. The copy is of Rock, the current mesh, and becomes current itself.
    const std::string beforeDuplicate = LibraryXml();
    pDuplicate->trigger();
    EXPECT_EQ(MeshNames().back(), "Rock Copy");
    EXPECT_EQ(m_pPane->Form()->m_pwNameCombo->currentText(), "Rock Copy");
    ASSERT_EQ(m_vUndoTexts, std::vector<std::string>{"duplicate mesh"});
    Undo();
    m_pPane->UpdateFromAssets();
    EXPECT_TRUE(SameText(LibraryXml(), beforeDuplicate));
    EXPECT_EQ(m_pPane->DragPayload().m_nKind, 2);
}

TEST_F(MeshPaneTest, SettingsEditsRecordTheirSteps)
{
    Ui_AssetMeshPane& ui = *m_pPane->Form();
    // Combo rows are not the stored orientation numbers: a stored 2 shows as "YXZ", while the
    // first case below picks row 1 and expects 7 to be stored.
    CurrentMesh().m_nOrient = 2;
    m_pPane->UpdateFromAssets();
    EXPECT_EQ(ui.m_pwOrient->currentText(), "YXZ");
    struct SCase
    {
        const char* m_pszUndo;
        std::function<void()> m_fnEdit;
        std::function<bool(const SMeshAsset&)> m_fnStored;
    };
    // Each case pairs an edit with the value it must store. The clicked boxes toggle, so they
    // depend on the previous value; the draft case, for instance, turns its flag off. This works
    // because every case is undone before the next one runs.
    const std::vector<SCase> kCases = {
        {"orient change", [&] { ui.m_pwOrient->setCurrentIndex(1); },
         [](const SMeshAsset& m) { return m.m_nOrient == 7; }},
        {"flip change", [&] { ui.m_pwFlip->setCurrentIndex(5); }, [](const SMeshAsset& m) { return m.m_nFlip == 5; }},
        {"wind direction change", [&] { ui.m_pwWind->setCurrentIndex(4); },
         [](const SMeshAsset& m) { return m.m_fWindX == 0 && m.m_fWindY == -1 && m.m_fWindZ == 0; }},
        {"ripple direction change", [&] { ui.m_pwRipple->setCurrentIndex(3); },
         [](const SMeshAsset& m) { return !m.m_bRippleDirectionIsNormal && m.m_fRippleDirZ == 1; }},
        {"winding fix change", [&] { ui.m_pwFixWinding->click(); }, [](const SMeshAsset& m) { return m.m_bFixWinding; }},
        {"flip normals change", [&] { ui.m_pwFlipNormals->click(); },
         [](const SMeshAsset& m) { return m.m_bFlipNormals; }},
        {"draft mesh change", [&] { ui.m_pSimpleAtDraft->click(); },
         [](const SMeshAsset& m) { return !m.m_bDraftIsSimple; }},
        {"weight change",
         [&] {
             // Setting the value does not emit the signal, so it is emitted by hand to stand for
             // the end of typing. 0.25 is exact in a float, which makes the plain comparison
             // valid.
             ui.m_pwWeight->setValue(0.25);
             emit ui.m_pwWeight->editingFinished();
         },
         [](const SMeshAsset& m) { return m.m_fWeight == 0.25f; }},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszUndo);
        m_vUndoTexts.clear();
        const std::string before = LibraryXml();
        c.m_fnEdit();
        // The mesh is fetched after the edit, so the check sees the record now in the library.
        EXPECT_TRUE(c.m_fnStored(CurrentMesh()));
        ASSERT_EQ(m_vUndoTexts, std::vector<std::string>{c.m_pszUndo});
        Undo();
        m_pPane->UpdateFromAssets();
        EXPECT_TRUE(SameText(LibraryXml(), before));
    }
    // A reload after the orientation change keeps the level's geometry.
    EXPECT_EQ(CurrentMesh().m_vLods[0].m_vIndices.size(), 6u);

    // A collection shows "<Embedded>" only where a level has triangles; embedded shows
    // "Embedded" everywhere, and both disable the transform.
    CurrentMesh().m_bCollection = true;
    m_pPane->UpdateFromAssets();
    EXPECT_EQ(ui.m_pwFilename->text(), "<Embedded>");
    // Only level 0 was loaded for this mesh, so level 1 has no triangles and its field stays
    // empty.
    EXPECT_EQ(ui.m_pwFilenameLevel1->text(), "");
    EXPECT_FALSE(ui.m_pwBrowse->isEnabled());
    EXPECT_TRUE(ui.m_pwSpineCollectionStyle->isEnabled());
    CurrentMesh().m_bCollection = false;
    CurrentMesh().m_bEmbedded = true;
    m_pPane->UpdateFromAssets();
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(m_pPane->FileField(n)->text(), "Embedded");
    EXPECT_FALSE(ui.m_pwOrient->isEnabled());
    // Browsing remains possible for an embedded mesh, unlike for a collection, because choosing a
    // file is how it becomes file based again.
    EXPECT_TRUE(ui.m_pwBrowse->isEnabled());
    // The editor is not part of this build: its command stays off.
    EXPECT_FALSE(ui.m_pMakeCutout->isEnabled());

    // The more-LODs list never holds the current mesh; an unknown ID shows "None".
    CurrentMesh().m_bEmbedded = false;
    CurrentMesh().m_nMoreLodsMeshID = 98765;
    m_pPane->UpdateFromAssets();
    // The two entries are "None" and Rock; Fern is current and therefore left out.
    EXPECT_EQ(ui.m_pMoreLods->count(), 2);
    EXPECT_EQ(ui.m_pMoreLods->currentText(), "None");
    EXPECT_EQ(ui.m_pMoreLods->findText(QStringLiteral("Fern")), -1);

    // A pane 500 pixels high gives the preview a minimum height of 100; 499 gives 99.
    for (int nHeight : {500, 499})
    {
        m_pPane->resize(383, nHeight);
        // The resize must be handled before the minimum height is read. The fifth is an integer
        // division, so 499 gives 99.
        QCoreApplication::processEvents();
        EXPECT_EQ(ui.m_pwPreview->minimumHeight(), nHeight / 5);
    }
}

TEST_F(MeshPaneTest, LevelFilesTypedBrowsedAndDropped)
{
    Ui_AssetMeshPane& ui = *m_pPane->Form();
    // Dropped on the Med field: level 1 loads from it under one "load mesh".
    const QString leaf = Copy("leaf.obj");
    Drop(ui.m_pwFilenameLevel1, {leaf});
    EXPECT_EQ(CurrentMesh().m_vLods[1].m_sFilename, leaf.toStdString());
    EXPECT_EQ(CurrentMesh().m_vLods[1].m_vIndices.size(), 6u);
    EXPECT_EQ(m_vUndoTexts, std::vector<std::string>{"load mesh"});
    // The level combo follows the drop, so the statistics below describe the level just loaded.
    EXPECT_EQ(ui.m_pwLodCombo->currentIndex(), 1);
    EXPECT_EQ(ui.m_pwStats->text(), "V:4  F:2");

    // Dropped on the preview while it shows Low: level 2.
    ui.m_pwLodCombo->setCurrentIndex(2);
    Drop(ui.m_pwPreview, {leaf});
    EXPECT_EQ(CurrentMesh().m_vLods[2].m_sFilename, leaf.toStdString());

    // Elsewhere on the pane: new meshes under one "add mesh", no wizard.
    m_vUndoTexts.clear();
    // The upper-case extension shows that file types are matched without regard to case. Unlike
    // the direct AddMeshFiles call with two files, which records "add mesh" twice, the drop
    // records it once for both.
    Drop(ui.m_pwStats, {Copy("x.obj"), Copy("y.OBJ")});
    EXPECT_EQ(MeshNames(), (std::vector<std::string>{"Fern", "Rock", "x", "y"}));
    EXPECT_EQ(m_vUndoTexts, std::vector<std::string>{"add mesh"});
    // A text file is refused at the drag's entry.
    m_vUndoTexts.clear();
    Drop(ui.m_pwStats, {m_folder.filePath(QStringLiteral("notes.txt"))});
    EXPECT_TRUE(m_vUndoTexts.empty());

    // Bad names, typed, browsed and dropped, leave the library as it was with the message.
    ui.m_pwNameCombo->setCurrentIndex(0);
    // The control character is what makes the name invalid. The content is a copy of the good
    // quad, so the refusal is about the name and not the geometry.
    const QString bad = m_folder.filePath(QStringLiteral("bad\x01name.obj"));
    QFile::copy(m_quad, bad);
    const std::string before = LibraryXml();
    // Older messages are dropped so that the text found below must come from these attempts.
    ClearMessages();
    ui.m_pwFilename->setText(bad);
    emit ui.m_pwFilename->editingFinished();
    // After a refused name the field goes back to the stored file name, so pane and library still
    // agree.
    EXPECT_EQ(ui.m_pwFilename->text().toStdString(), CurrentMesh().m_vLods[0].m_sFilename);
    AnswerFileDialog(bad);
    ui.m_pwBrowse->click();
    Drop(ui.m_pwFilename, {bad});
    Drop(ui.m_pwStats, {bad});
    EXPECT_TRUE(SameText(LibraryXml(), before));
    EXPECT_NE(App().AllText().find("contains invalid characters"), std::string::npos);

    // An embedded mesh takes no dropped file; browsing asks first, and No keeps it embedded.
    CurrentMesh().m_bEmbedded = true;
    m_pPane->UpdateFromAssets();
    // The dropped file is a valid one, so only the embedded state can be the reason for refusing
    // it.
    Drop(ui.m_pwFilenameLevel1, {leaf});
    EXPECT_TRUE(CurrentMesh().m_bEmbedded);
    // The number is the answer given to the question: 1 stands for No here, and 0 for Yes further
    // down.
    App().AnswerWith(1);
    ui.m_pwBrowse->click();
    EXPECT_TRUE(CurrentMesh().m_bEmbedded);
    // Yes and a file: the mesh is file based again, undoable in one step.
    App().AnswerWith(0);
    m_vUndoTexts.clear();
    // Taken between the No and the Yes, while the mesh is still embedded. The final comparison
    // therefore shows that one Undo takes back the whole change, although "load mesh" was recorded
    // twice.
    const std::string embedded = LibraryXml();
    AnswerFileDialog(leaf);
    ui.m_pwBrowse->click();
    EXPECT_FALSE(CurrentMesh().m_bEmbedded);
    EXPECT_EQ(CurrentMesh().m_vLods[0].m_sFilename, leaf.toStdString());
    EXPECT_EQ(m_vUndoTexts, (std::vector<std::string>{"load mesh", "load mesh"}));
    m_vSnapshots.resize(m_vSnapshots.size() - 1);  // the open step holds the first snapshot only
    Undo();
    EXPECT_TRUE(SameText(LibraryXml(), embedded));
}

TEST_F(MeshPaneTest, ExportWritesTheLevelAsObj)
{
    Ui_AssetMeshPane& ui = *m_pPane->Form();
    const QString out = m_folder.filePath(QStringLiteral("exported.obj"));
    SFileDialogSeen seen;
    AnswerFileDialog(out, &seen);
    ui.m_pwExport->click();
    EXPECT_EQ(seen.m_sCaption, "Save Mesh");
    ASSERT_TRUE(QFile::exists(out));
    // Exporting also points the level at the written file, while its geometry stays loaded.
    EXPECT_EQ(CurrentMesh().m_vLods[0].m_sFilename, out.toStdString());
    EXPECT_EQ(CurrentMesh().m_vLods[0].m_vIndices.size(), 6u);
    // The written file reads back with the same counts, here and in the assimp tool.
    SMeshAsset back;
    back.m_vLods[0].m_sFilename = out.toStdString();
    ASSERT_TRUE(CAssets::LoadMesh(back, 0));
    EXPECT_EQ(back.m_vLods[0].m_vVertices.size(), 4u);
    EXPECT_EQ(back.m_vLods[0].m_vIndices.size(), 6u);
    // The cross-check with the external tool is optional and is skipped where the tool is not
    // installed.
    if (QFile::exists(QStringLiteral("/usr/bin/assimp")))
    {
        QProcess assimp;
        assimp.start(QStringLiteral("/usr/bin/assimp"), {QStringLiteral("info"), out});
        ASSERT_TRUE(assimp.waitForFinished(30000));
        const QString info = QString::fromLocal8Bit(assimp.readAllStandardOutput());
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Faces:\\s+2\\b")))) << info.toStdString();
        // Both counts are right for two triangles: four when they share corners, or 2 x 3 = 6 when
        // each keeps its own.
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Vertices:\\s+[46]\\b")))) << info.toStdString();
    }

    // A folder that cannot be written (here a file stands in its place, which no user can
    // write into): the message, and the level keeps its file.
    const std::string before = LibraryXml();
    ClearMessages();
    // Fern.obj is the regular file copied in SetUp, so a path that goes through it as if it were a
    // folder cannot be created.
    m_host.m_sSaveAnswer = m_folder.filePath(QStringLiteral("Fern.obj/x.obj"));
    ui.m_pwExport->click();
    // The level still names the file from the successful export above, so a failed save changes
    // neither the name nor the geometry.
    EXPECT_TRUE(SameText(LibraryXml(), before));
    EXPECT_EQ(CurrentMesh().m_vLods[0].m_vIndices.size(), 6u);
    EXPECT_NE(App().AllText().find("Could not save file"), std::string::npos);
}

TEST_F(MeshPaneTest, ATruncatedFileWarnsAndLeavesAnEmptyLevel)
{
    const QString truncated = m_folder.filePath(QStringLiteral("truncated.obj"));
    QFile file(truncated);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The face breaks off after its second corner, and it refers to texture coordinates and
    // normals that the file does not define.
    file.write("v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1/1/1 2/2");
    // Closing flushes the buffered text to disk before the pane reads the file.
    file.close();
    // The mesh is still added and counted as 1; only its level stays empty. The three valid
    // vertices are not kept either, hence V:0 below, and with nothing to write the export button
    // is disabled.
    EXPECT_EQ(m_pPane->AddMeshFiles({truncated}, false), 1);
    EXPECT_NE(App().AllText().find("failed to load"), std::string::npos) << App().AllText();
    EXPECT_EQ(m_pPane->Form()->m_pwStats->text(), "V:0  F:0");
    EXPECT_FALSE(m_pPane->Form()->m_pwExport->isEnabled());
}

} // namespace
