// The "Material Sets" pane over a test library: its list, the add/remove dialog's edits as
// single undo steps, the member rows, the drag payload and the thumbnail guard.
#include <functional>

#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtGui/QImage>
#include <QtWidgets/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include "dadedor/asset_panes/AssetAddRemoveDialog.h"
#include "dadedor/asset_panes/MaterialGroupChildWidget.h"
#include "dadedor/asset_panes/MaterialListEdits.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "dadedor/property_ui/SplineButton.h"
#include "tests/dadedor/asset_panes/AssetPaneFixture.h"

namespace {

// Puts a shown set pane over the base fixture's library. Tests reach the library in two ways: by
// driving the pane's widgets, which may record undo texts, or by writing to Assets() directly,
// after which they call UpdateFromAssets or SetModel so that the pane reads the change.
class MaterialSetPaneTest : public AssetPaneTest
{
protected:
    void SetUp() override
    {
        // The base goes first, since the model handed to the pane below comes from it.
        AssetPaneTest::SetUp();
        m_pPane = std::make_unique<CAssetMaterialSetPane>();
        m_host.m_pSetPane = m_pPane.get();
        m_pPane->resize(420, 600);
        m_pPane->show();
        m_pPane->SetModel(m_pModel.get());
    }
    void TearDown() override
    {
        // The host holds a plain pointer to the pane, so it is cleared before the pane is
        // destroyed. The pane in turn goes before the base's teardown, because it was given the
        // base's model as a plain pointer.
        m_host.m_pSetPane = nullptr;
        m_pPane.reset();
        AssetPaneTest::TearDown();
    }
    void RunAddRemove(std::function<void(CAssetAddRemoveDialog&)> fnEdit)
    {
        // The answer is queued before the click, because the modal dialog holds the click until it
        // closes. Once this method returns, the edit has been accepted with OK and the library can
        // be checked.
        AnswerNextModal<CAssetAddRemoveDialog>([fnEdit](CAssetAddRemoveDialog* pDialog) {
            fnEdit(*pDialog);
            // Lets events posted by the edit run before OK closes the dialog.
            QCoreApplication::processEvents();
            pDialog->Form()->okButton->click();
        });
        m_pPane->Form()->m_pwAddRemove->click();
    }
    std::vector<std::string> SetNames()
    {
        std::vector<std::string> names;
        for (const SMaterialAsset& m : Assets().GetMaterials())
            if (m.m_bIsGroup)
                names.push_back(m.m_sName);
        return names;
    }
    // Looked up by ID on each call, so it still finds the set after edits that move records. The
    // lookup is dereferenced unchecked, so the set must exist.
    SMaterialAsset& Mix() { return *Assets().GetMaterial(m_nMix); }

    std::unique_ptr<CAssetMaterialSetPane> m_pPane;
};

TEST_F(MaterialSetPaneTest, SetsInTheNameComboMaterialsInTheRows)
{
    QComboBox* pCombo = m_pPane->Form()->m_pwNameCombo;
    ASSERT_EQ(pCombo->count(), 1);
    EXPECT_EQ(pCombo->itemText(0), "Mix");
    // The entry's data is 2 although its row is 0: it matches the position of Mix in the library
    // order Bark, Leaf, Mix, Moss. The member combo leaves Mix out, which gives three entries with
    // Moss at row 2.
    EXPECT_EQ(pCombo->itemData(0, Qt::UserRole).toInt(), 2);
    ASSERT_EQ(m_pPane->Rows().size(), 2u);
    const QComboBox* pMembers = m_pPane->Rows()[0]->m_pMaterial;
    ASSERT_EQ(pMembers->count(), 3);
    EXPECT_EQ(pMembers->itemText(0), "Bark");
    EXPECT_EQ(pMembers->itemText(2), "Moss");
    EXPECT_EQ(m_pPane->Rows()[1]->m_pMaterial->currentText(), "Leaf");
    EXPECT_DOUBLE_EQ(m_pPane->Rows()[1]->m_pWeight->value(), 0.5);
}

TEST_F(MaterialSetPaneTest, TheDragPayloadOfASet)
{
    Assets().EmptyLibrary();
    Assets().AddMaterial("A", 3);
    Assets().AddMaterial("B", 4);
    // AddMaterial's result is used as an index into the list. The ID maps are rebuilt once all
    // records are in place.
    Assets().GetMaterials()[Assets().AddMaterial("S", 5)].m_bIsGroup = true;
    Assets().RebuildIdMaps();
    // The library was replaced behind the pane's back, so the model is set again to make the pane
    // show S, the one set left.
    m_pPane->SetModel(m_pModel.get());
    std::unique_ptr<QMimeData> pData(MakeAssetMimeData("VX_Material", m_pPane->DragPayload()));
    // The explicit length is needed because the payload contains zero bytes; without it the array
    // would end at the first of them.
    const QByteArray expected("\x01\x00\x00\x00\x02\x00\x00\x00\x05\x00\x00\x00", 12);
    EXPECT_EQ(pData->data(QStringLiteral("VX_Material")), expected);
    EXPECT_EQ(pData->formats(), QStringList{QStringLiteral("VX_Material")});
}

TEST_F(MaterialSetPaneTest, EveryAddRemoveEditIsOneUndoStepThatRestoresTheLibrary)
{
    // A second set after the last material, so that sets have somewhere to move.
    SMaterialAsset& pair = Assets().GetMaterials()[Assets().AddMaterial("Pair", -1)];
    pair.m_bIsGroup = true;
    pair.m_vMembers = {{m_nMoss, 2.0f}};
    Assets().RebuildIdMaps();
    m_pPane->UpdateFromAssets();
    // Clearing first leaves exactly one row selected, so the button pressed next acts on that row
    // alone.
    auto select = [](CAssetAddRemoveDialog& d, int nRow) {
        d.Form()->m_pwList->clearSelection();
        d.Form()->m_pwList->item(nRow)->setSelected(true);
    };
    struct SCase
    {
        const char* m_pszWhat;
        std::function<void(CAssetAddRemoveDialog&)> m_fnEdit;
        std::vector<std::string> m_vAll;  // the whole list afterwards
    };
    // Dialog rows count sets only, while the expected lists hold the whole library. Row 0 is Mix
    // and row 1 is Pair, so renaming row 1 changes the fifth record and leaves the plain materials
    // alone.
    const std::vector<SCase> kCases = {
        {"add", [](CAssetAddRemoveDialog& d) { d.Form()->m_pwAdd->click(); },
         {"Bark", "Leaf", "Mix", "Moss", "Pair", "Material Set"}},
        {"rename", [](CAssetAddRemoveDialog& d) { d.Form()->m_pwList->item(1)->setText(QStringLiteral("Duo")); },
         {"Bark", "Leaf", "Mix", "Moss", "Duo"}},
        {"move",
         [&select](CAssetAddRemoveDialog& d) {
             select(d, 1);
             d.Form()->m_pwMoveUp->click();
         },
         {"Bark", "Leaf", "Pair", "Moss", "Mix"}},  // whole records trade the set positions
        {"duplicate",
         [&select](CAssetAddRemoveDialog& d) {
             select(d, 0);
             d.Form()->m_pwDuplicate->click();
         },
         {"Bark", "Leaf", "Mix", "Moss", "Pair", "Mix Copy"}},
        {"remove",
         [&select](CAssetAddRemoveDialog& d) {
             select(d, 0);
             d.Form()->m_pwRemove->click();
         },
         {"Bark", "Leaf", "Moss", "Pair"}},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszWhat);
        const std::string before = LibraryXml();
        // Emptied for each case, so the comparison below proves that the edit recorded one step
        // and no more.
        m_vUndoTexts.clear();
        RunAddRemove(c.m_fnEdit);
        EXPECT_EQ(MaterialNames(), c.m_vAll);
        ASSERT_EQ(m_vUndoTexts, std::vector<std::string>{"material sets change"});
        // The step's snapshot must show the library as it was before the edit, since that is what
        // Undo goes back to.
        EXPECT_TRUE(SameText(m_vSnapshots.back(), before));
        for (const SMaterialAsset& m : Assets().GetMaterials())
        {
            // Only the add and duplicate cases produce these names; in the other cases the loop
            // checks nothing.
            if (m.m_sName == "Material Set" || m.m_sName == "Mix Copy")
            {
                EXPECT_TRUE(m.m_bIsGroup);
            }
        }
        Undo();
        // Refills the pane from the restored library, so each case starts from the same five
        // records whatever the order of the cases.
        m_pPane->UpdateFromAssets();
        EXPECT_TRUE(SameText(LibraryXml(), before));
    }
    // The duplicate is a set with the same members.
    RunAddRemove([&select](CAssetAddRemoveDialog& d) {
        select(d, 0);
        d.Form()->m_pwDuplicate->click();
    });
    // A duplicate is appended at the end and not next to its source, so it is the last record.
    const SMaterialAsset& copy = Assets().GetMaterials().back();
    ASSERT_EQ(copy.m_vMembers.size(), 2u);
    EXPECT_EQ(copy.m_vMembers[1].m_nID, m_nLeaf);
    EXPECT_EQ(copy.m_vMembers[1].m_fWeight, 0.5f);
}

TEST_F(MaterialSetPaneTest, MemberRowsAddDeleteAndWeigh)
{
    Mix().m_vMembers.push_back({m_nMoss, 3.0f});
    m_pPane->UpdateFromAssets();
    ASSERT_EQ(m_pPane->Rows().size(), 3u);

    // The "X" of the second row deletes that row inside its own click.
    QPointer<CMaterialGroupChildWidget> pSecond = m_pPane->Rows()[1];
    pSecond->m_pDelete->click();
    // Deferred deletions are not carried out by ordinary event processing at this loop level, so
    // they are sent explicitly. Only then can the pointer be expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pSecond.isNull());
    ASSERT_EQ(Mix().m_vMembers.size(), 2u);
    // Moss moves up from index 2 to 1 and must bring its own weight of 3 along.
    EXPECT_EQ(Mix().m_vMembers[1].m_nID, m_nMoss);
    EXPECT_EQ(Mix().m_vMembers[1].m_fWeight, 3.0f);
    ASSERT_EQ(m_pPane->Rows().size(), 2u);
    EXPECT_EQ(m_pPane->Rows()[1]->m_pMaterial->currentText(), "Moss");
    EXPECT_EQ(m_vUndoTexts, std::vector<std::string>{"child material change"});

    // A typed weight is one step when editing finishes; leaving the box unchanged is none.
    m_vUndoTexts.clear();
    CDoubleSpinBox* pWeight = m_pPane->Rows()[0]->m_pWeight;
    pWeight->setValue(0.25);
    emit pWeight->editingFinished();
    // Qt can emit this signal twice for one edit, on Enter and again when focus leaves. The second
    // one finds the value already stored and must add no step. The box is used again here, so its
    // row has to outlast the first signal.
    emit pWeight->editingFinished();
    EXPECT_EQ(Mix().m_vMembers[0].m_fWeight, 0.25f);
    EXPECT_EQ(m_vUndoTexts, std::vector<std::string>{"child material change"});

    // Add names the first material with weight 1.
    m_vUndoTexts.clear();
    m_pPane->Form()->m_pAddChild->click();
    ASSERT_EQ(Mix().m_vMembers.size(), 3u);
    EXPECT_EQ(Mix().m_vMembers[2].m_nID, m_nBark);
    EXPECT_EQ(Mix().m_vMembers[2].m_fWeight, 1.0f);
    EXPECT_EQ(m_pPane->Rows().size(), 3u);
    EXPECT_EQ(m_vUndoTexts, std::vector<std::string>{"child material change"});

    // A member whose material went shows "<INVALID>".
    Assets().RemoveMaterial(static_cast<uint32_t>(MaterialIndexOf(Assets(), m_nMoss)));
    m_pPane->UpdateFromAssets();
    EXPECT_EQ(m_pPane->Rows()[1]->m_pMaterial->currentText(), "<INVALID>");
    EXPECT_FALSE(m_pPane->Rows()[1]->m_pSeason->isEnabled());
}

TEST_F(MaterialSetPaneTest, OverrideSwitchesTheCurveButtonsWithoutAnUndoStep)
{
    // Override decides which side is editable: while it is on, the set's own curve button is
    // enabled and the rows' buttons are disabled. The second click must give the rows theirs back.
    QCheckBox* pOverride = m_pPane->Form()->m_pOverrideSeason;
    EXPECT_FALSE(m_pPane->Form()->m_pwSeason_2->isEnabled());
    pOverride->click();
    EXPECT_TRUE(Mix().m_bOverrideSeason);
    EXPECT_TRUE(m_pPane->Form()->m_pwSeason_2->isEnabled());
    EXPECT_FALSE(m_pPane->Rows()[0]->m_pSeason->isEnabled());
    pOverride->click();
    EXPECT_TRUE(m_pPane->Rows()[0]->m_pSeason->isEnabled());
    EXPECT_TRUE(m_vUndoTexts.empty());
}

TEST_F(MaterialSetPaneTest, ARowsCurveEditReachesItsMaterialOnceAndTheIdlePaneStaysIdle)
{
    CMaterialGroupChildWidget& row = *m_pPane->Rows()[1];  // Leaf
    LumBezierSpline curve;
    curve.AddControlPoint({0.0f, 0.2f}, {1.0f, 0.0f}, 0.1f);
    curve.AddControlPoint({1.0f, 0.9f}, {1.0f, 0.0f}, 0.1f);
    const int nBefore = m_pPane->RefillCount();
    const int nAttaches = m_host.m_nAttaches;
    // What the curve editor does: the edit, then a read of the property.
    row.m_pSeasonCurve->SetCurve(curve);
    // The row is fetched anew and not through the reference above, because the edit refills the
    // pane and may replace its rows.
    m_pPane->Rows()[1]->m_pSeasonCurve->GetFloat();
    EXPECT_EQ(m_host.m_nAttaches, nAttaches + 1);
    EXPECT_EQ(Assets().GetMaterial(m_nLeaf)->m_SeasonCurve.Get().GetControlPoints().size(), 2u);
    // This count is the baseline for the idle check. The test above only asks for more refills
    // than before, as their exact number for one edit is not fixed.
    const int nAfterEdit = m_pPane->RefillCount();
    EXPECT_GT(nAfterEdit, nBefore);

    // Repaints and reads of the refilled curves start nothing again.
    for (int i = 0; i < 5; ++i)
    {
        for (CMaterialGroupChildWidget* pRow : m_pPane->Rows())
        {
            pRow->m_pSeason->repaint();
            pRow->m_pSeasonCurve->GetFloat();
        }
        m_pPane->Form()->m_pwSeason_2->repaint();
        // Gives timers and queued work time to run, about one second over the five rounds. If
        // reading a curve caused a refill and the refill caused a read, the counts below would
        // keep growing.
        Wait(200);
    }
    EXPECT_EQ(m_pPane->RefillCount(), nAfterEdit);
    EXPECT_EQ(m_host.m_nAttaches, nAttaches + 1);
}

TEST_F(MaterialSetPaneTest, ThumbnailsDecodeOnlyWithinTheirSizeLimit)
{
    // Encodes a plain red image of the given size as PNG in memory, so that the size is the only
    // thing that varies between the accepted and refused pictures.
    auto png = [](int nWidth, int nHeight) {
        QImage image(nWidth, nHeight, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return std::vector<unsigned char>(bytes.begin(), bytes.end());
    };
    // The limit is 1024 pixels for either side: a width of 1024 is still scaled to the requested
    // 75, while 1025 wide or 4000 high gives a null pixmap. Broken and empty data give null too.
    EXPECT_EQ(CAssetMaterialSetPane::PreviewPixmap(png(60, 60), 50).width(), 50);
    EXPECT_EQ(CAssetMaterialSetPane::PreviewPixmap(png(1024, 8), 75).width(), 75);
    EXPECT_TRUE(CAssetMaterialSetPane::PreviewPixmap(png(1025, 8), 50).isNull());
    EXPECT_TRUE(CAssetMaterialSetPane::PreviewPixmap(png(8, 4000), 50).isNull());
    EXPECT_TRUE(CAssetMaterialSetPane::PreviewPixmap({0x89, 'P', 'N', 'G', 1, 2}, 50).isNull());
    EXPECT_TRUE(CAssetMaterialSetPane::PreviewPixmap({}, 50).isNull());

    // The row shows the member material's picture, 50 pixels times the display scale.
    Assets().GetMaterial(m_nBark)->m_vPreview = png(50, 50);
    // Set before the refill, which builds the row's icon: 50 times 1.5 gives the expected width of
    // 75.
    App().m_fDisplayScale = 1.5f;
    m_pPane->UpdateFromAssets();
    const QList<QSize> vSizes = m_pPane->Rows()[0]->m_pPreview->icon().availableSizes();
    ASSERT_FALSE(vSizes.isEmpty());
    EXPECT_EQ(vSizes.first().width(), 75);
}

TEST_F(MaterialSetPaneTest, PasteIntoAnotherModelDropsMeshesItLacks)
{
    // The other library has no mesh with this ID, so the paste must turn the reference into -1.
    Mix().m_nCutoutMeshID = 77;
    m_pPane->CopyPasteActions()[0]->trigger();
    CTreeModel other;
    other.GetAssets().EmptyLibrary();
    SMaterialAsset& target = other.GetAssets().GetMaterials()[other.GetAssets().AddMaterial("Other", -1)];
    target.m_bIsGroup = true;
    // The ID is kept by value so that the target can be looked up again after the paste, without
    // relying on a reference into the list.
    const int32_t nTarget = target.m_nID;
    other.GetAssets().RebuildIdMaps();
    // Host and pane are switched together so that both work on the same model.
    m_host.m_pModel = &other;
    m_pPane->SetModel(&other);
    m_pPane->CopyPasteActions()[1]->trigger();
    const SMaterialAsset& pasted = *other.GetAssets().GetMaterial(nTarget);
    EXPECT_EQ(pasted.m_sName, "Other");
    EXPECT_EQ(pasted.m_nCutoutMeshID, -1);
    ASSERT_EQ(pasted.m_vMembers.size(), 2u);  // members the library lacks show "<INVALID>"
    EXPECT_EQ(m_pPane->Rows()[0]->m_pMaterial->currentText(), "<INVALID>");
    // The other model is a local that dies at the end of this test, before TearDown destroys the
    // pane. The pane must let go of it here, and the host gets the fixture's model back.
    m_pPane->SetModel(nullptr);
    m_host.m_pModel = m_pModel.get();
}

} // namespace
