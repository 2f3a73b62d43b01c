// The "Displacements" and "Masks" panes over a test library: file drops and imports, the
// add/remove dialog, copy, paste and duplicate, value edits with their undo steps, the mask
// pages, ranges and enabled states, and bad images.
#include <functional>

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtGui/QImage>
#include <QtWidgets/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

#include "dadedor/asset_panes/AssetAddRemoveDialog.h"
#include "dadedor/property_ui/ClickSlider.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "tests/dadedor/asset_panes/AssetPaneFixture.h"

namespace {

// Drives the displacement and mask panes the way a user does, through their widgets, sent drag
// events and the modal add/remove dialog, and then checks the library records behind them. Both
// panes sit on one model, so an edit in either one shows in the same library XML. Undo steps are
// counted by clearing m_vUndoTexts, acting, and comparing the collected texts, which checks number
// and wording together. Undo() changes the records underneath the widgets, so the tests call
// UpdateFromAssets() on the pane before they compare or edit further.
class ImagePanesTest : public AssetPaneTest
{
protected:
    void SetUp() override
    {
        AssetPaneTest::SetUp();
        m_pDisplacements = std::make_unique<CAssetDisplacementPane>();
        m_pMasks = std::make_unique<CAssetMaskPane>();
        // The host only borrows these pointers; the fixture owns the panes, so TearDown() has to
        // clear them.
        m_host.m_pDisplacementPane = m_pDisplacements.get();
        m_host.m_pMaskPane = m_pMasks.get();
        // The casts give both list entries one type; a braced list of two different pointer types
        // would not compile here.
        for (QDockWidget* pPane : {static_cast<QDockWidget*>(m_pDisplacements.get()), static_cast<QDockWidget*>(m_pMasks.get())})
        {
            pPane->resize(420, 600);
            pPane->show();
        }
        // The model is set last, when both panes are shown and known to the host.
        m_pDisplacements->SetModel(m_pModel.get());
        m_pMasks->SetModel(m_pModel.get());
    }
    void TearDown() override
    {
        // The host lets go of its raw pointers before the panes are destroyed, and the base
        // fixture is torn down last because the panes still refer to its model until then.
        m_host.m_pDisplacementPane = nullptr;
        m_host.m_pMaskPane = nullptr;
        m_pDisplacements.reset();
        m_pMasks.reset();
        AssetPaneTest::TearDown();
    }
    // Clears the recorded messages but carries the undo hook across Reset(), so that steps made
    // afterwards are still reported.
    void ClearMessages()
    {
        auto fnOnUndoStep = App().m_fnOnUndoStep;
        App().Reset();
        App().m_fnOnUndoStep = fnOnUndoStep;
    }
    // Writes a square test picture and returns its path. The format is passed to save()
    // explicitly, so the file's extension can disagree with its content. Red rises with x and blue
    // with y: at side 8 the last column has 7 * 255 / 8 = 223, and at side 1 the single pixel has
    // both at 0.
    QString Image(const char* pszName, int nSide, const char* pszFormat = "PNG")
    {
        const QString path = m_folder.filePath(QString::fromLatin1(pszName));
        QImage image(nSide, nSide, QImage::Format_ARGB32);
        for (int y = 0; y < nSide; ++y)
            for (int x = 0; x < nSide; ++x)
                image.setPixel(x, y, qRgba(x * 255 / nSide, 128, y * 255 / nSide, 255));
        EXPECT_TRUE(image.save(path, pszFormat));
        return path;
    }
    // Plays a drag in two events, as Qt does: a widget that refuses the enter event gets no drop.
    // The result tells only whether the enter was accepted, not whether an asset was added. The
    // mime data can live on the stack because sendEvent() returns after the event is handled.
    static bool Drop(QDockWidget* pPane, const QStringList& vFiles)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : vFiles)
            urls.append(QUrl::fromLocalFile(file));
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pPane, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pPane, &drop);
        return true;
    }
    std::vector<std::string> DisplacementNames()
    {
        std::vector<std::string> names;
        for (const SDisplacementAsset& d : Assets().GetDisplacements())
            names.push_back(d.m_sName);
        return names;
    }
    std::vector<std::string> MaskNames()
    {
        std::vector<std::string> names;
        for (const SMaskAsset& m : Assets().GetMasks())
            names.push_back(m.m_sName);
        return names;
    }
    // Runs the add/remove dialog of pButton's pane: fnEdit works on it, then OK.
    static void RunAddRemove(QPushButton* pButton, std::function<void(CAssetAddRemoveDialog&)> fnEdit)
    {
        // The answer is queued before the click, because the click opens a modal dialog and does
        // not return until that is closed.
        AnswerNextModal<CAssetAddRemoveDialog>([fnEdit](CAssetAddRemoveDialog* pDialog) {
            fnEdit(*pDialog);
            // Events posted by the edit are handled before OK is pressed.
            QCoreApplication::processEvents();
            pDialog->Form()->okButton->click();
        });
        pButton->click();
    }
    // Clears the selection first, so the button pressed next works on this one row. The row must
    // exist, since item() gives null beyond the list.
    static void SelectRow(CAssetAddRemoveDialog& dialog, int nRow)
    {
        dialog.Form()->m_pwList->clearSelection();
        dialog.Form()->m_pwList->item(nRow)->setSelected(true);
    }

    std::unique_ptr<CAssetDisplacementPane> m_pDisplacements;
    std::unique_ptr<CAssetMaskPane> m_pMasks;
};

TEST_F(ImagePanesTest, DisplacementDropsAndImports)
{
    // The image plugins of this build write no TIFF; the reader goes by the content.
    const QString a = Image("a.PNG", 8), b = Image("b.tif", 8, "PNG");
    // The temporary QFile creates the file and closes it at the end of the statement, leaving it
    // with zero bytes.
    const QString c = m_folder.filePath(QStringLiteral("c.psd"));
    QFile(c).open(QIODevice::WriteOnly);
    EXPECT_FALSE(Drop(m_pDisplacements.get(), {a, b, c}));  // refused whole
    EXPECT_TRUE(Assets().GetDisplacements().empty());
    EXPECT_TRUE(Drop(m_pDisplacements.get(), {a, b}));
    // The asset name is the file name without its extension, whatever the extension's letter case.
    EXPECT_EQ(DisplacementNames(), (std::vector<std::string>{"a", "b"}));
    // Two files in one drop make a single step, while the two separate additions further down
    // leave two.
    EXPECT_EQ(m_vUndoTexts, std::vector<std::string>{"add displacement"});
    // The last file added becomes the current one.
    EXPECT_EQ(m_pDisplacements->Form()->m_pwNameCombo->currentText(), "b");
    EXPECT_EQ(Assets().GetDisplacements()[1].m_uiGridWidth, 8u);
    EXPECT_EQ(m_pDisplacements->DragPayload().m_nKind, 3);

    // The dialog adds one step per file; a name with a control byte is skipped with its message.
    m_vUndoTexts.clear();
    // A hex escape swallows every hex digit that follows it, so the letter after \x01 must lie
    // outside a to f; here the n ends it.
    const QString bad = Image("bad\x01name.png", 4);
    SFileDialogSeen seen;
    AnswerFileDialog(Image("d.png", 4), &seen);
    m_pDisplacements->AddSpecial();
    EXPECT_EQ(seen.m_sCaption, "Open Displacement");
    // The result counts the files added: the bad name is passed over and e.png still goes in,
    // which makes 1.
    EXPECT_EQ(m_pDisplacements->AddImageFiles({bad, Image("e.png", 4)}), 1);
    EXPECT_NE(App().AllText().find("contains invalid characters"), std::string::npos);
    EXPECT_EQ(DisplacementNames(), (std::vector<std::string>{"a", "b", "d", "e"}));
    EXPECT_EQ(m_vUndoTexts, (std::vector<std::string>{"add displacement", "add displacement"}));

    // A 1 x 1 image gives no grid and no crash; the record keeps its file for a reload.
    ClearMessages();
    m_pDisplacements->AddImageFiles({Image("tiny.png", 1)});
    EXPECT_EQ(Assets().GetDisplacements().back().m_pGrid, nullptr);
    EXPECT_EQ(Assets().GetDisplacements().back().m_sFilename, m_folder.filePath(QStringLiteral("tiny.png")).toStdString());
    // Reloading with a null grid only has to return; no value is checked after it.
    m_pDisplacements->Form()->m_pwReload->click();
}

TEST_F(ImagePanesTest, DisplacementEditsAndTheirSteps)
{
    m_pDisplacements->AddImageFiles({Image("moss.png", 16)});
    Ui_AssetDisplacementPane& ui = *m_pDisplacements->Form();
    // Looks the record up on each use, because a reference held across Undo() could outlive the
    // element it names.
    const auto record = [this]() -> SDisplacementAsset& { return Assets().GetDisplacements()[0]; };
    struct SCase
    {
        // The text of the one step the edit must record.
        const char* m_pszUndo;  // empty: no step
        std::function<void()> m_fnEdit;
        std::function<bool()> m_fnStored;
    };
    // The expected values show the slider scales: smoothing has 1000 units to 1.0, so 2500 is
    // stored as 2.5, while brightness and contrast have 10000, so -10000 is stored as -1.0. These
    // floats are exact, so == is enough. The normalize row expects false after one click, so the
    // record must start with it on.
    const std::vector<SCase> kCases = {
        {"displacement change", [&] { ui.m_pSmoothing->setValue(2500); }, [&] { return record().m_fSmooth == 2.5f; }},
        {"displacement change", [&] { ui.m_pBrightness->setValue(-10000); },
         [&] { return record().m_fBrightness == -1.0f; }},
        {"displacement change", [&] { ui.m_pContrast->setValue(10000); }, [&] { return record().m_fContrast == 1.0f; }},
        {"displacement change", [&] { ui.m_pNormalize->click(); }, [&] { return !record().m_bNormalize; }},
        {"channel change", [&] { ui.m_pwChannel->setCurrentIndex(4); }, [&] { return record().m_nChannel == 4; }},
        {"", [&] { emit ui.m_pwFilename->editingFinished(); }, [&] { return record().m_pGrid != nullptr; }},
        {"load displacement",
         [&] {
             // setText() does not emit editingFinished, so the end of typing is signalled by hand.
             ui.m_pwFilename->setText(Image("other.png", 4));
             emit ui.m_pwFilename->editingFinished();
         },
         [&] { return record().m_uiGridWidth == 4; }},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszUndo);
        m_vUndoTexts.clear();
        const std::string before = LibraryXml();
        c.m_fnEdit();
        EXPECT_TRUE(c.m_fnStored());
        if (*c.m_pszUndo == '\0')
        {
            // The unchanged file name reloads the grid without a step, so this case has nothing of
            // its own to undo.
            EXPECT_TRUE(m_vUndoTexts.empty());
            continue;
        }
        // Stops the test on a mismatch, because the Undo() below relies on exactly one recorded
        // step.
        ASSERT_EQ(m_vUndoTexts, std::vector<std::string>{c.m_pszUndo});
        Undo();
        // Puts the widgets back to the restored values. A slider left at the edited position would
        // not match the record that the next case starts from.
        m_pDisplacements->UpdateFromAssets();
        EXPECT_TRUE(SameText(LibraryXml(), before));
    }
    // The refill shows the stored values on the sliders' scales.
    record().m_fSmooth = 10.0f;
    // The record was written directly, past the pane, so only this refill moves the slider: 10.0 *
    // 1000 = 10000.
    m_pDisplacements->UpdateFromAssets();
    EXPECT_EQ(ui.m_pSmoothing->value(), 10000);
    EXPECT_EQ(ui.label_2->text(), "     Brightness");

    // A bad typed name is refused and the field shows the stored name again.
    ClearMessages();
    // Taken after the direct write to m_fSmooth, so that value belongs to the expected library.
    const std::string before = LibraryXml();
    // No file of this name is made in this test; the message looked for concerns the characters of
    // the name.
    ui.m_pwFilename->setText(m_folder.filePath(QStringLiteral("bad\x01.png")));
    emit ui.m_pwFilename->editingFinished();
    EXPECT_EQ(ui.m_pwFilename->text().toStdString(), record().m_sFilename);
    EXPECT_TRUE(SameText(LibraryXml(), before));
    EXPECT_NE(App().AllText().find("contains invalid characters"), std::string::npos);
}

// Runs the same dialog edits against both panes, each from the same starting lists because the
// loop undoes the previous edit, and then checks the copy, paste and duplicate actions.
TEST_F(ImagePanesTest, ListEditsAreOneUndoStepEach)
{
    m_pDisplacements->AddImageFiles({Image("moss.png", 8), Image("bark.png", 8)});
    m_pMasks->AddImageFiles({Image("leaf.png", 8)});
    // Drops what the imports above recorded, so the snapshots from here on belong to the edits
    // under test.
    m_vSnapshots.clear();
    struct SCase
    {
        const char* m_pszWhat;
        std::function<void(CAssetAddRemoveDialog&)> m_fnEdit;
        // The names expected in each list after the edit, in library order.
        std::vector<std::string> m_vDisplacements, m_vMasks;
    };
    // The masks start with leaf alone, so removing row 0 leaves them empty, while the
    // displacements keep bark.
    const std::vector<SCase> kCases = {
        {"add", [](CAssetAddRemoveDialog& d) { d.Form()->m_pwAdd->click(); }, {"moss", "bark", "Displacement"},
         {"leaf", "Mask"}},
        {"rename", [](CAssetAddRemoveDialog& d) { d.Form()->m_pwList->item(0)->setText(QStringLiteral("Renamed")); },
         {"Renamed", "bark"}, {"Renamed"}},
        {"duplicate",
         [](CAssetAddRemoveDialog& d) {
             SelectRow(d, 0);
             d.Form()->m_pwDuplicate->click();
         },
         {"moss", "bark", "moss Copy"}, {"leaf", "leaf Copy"}},
        {"remove",
         [](CAssetAddRemoveDialog& d) {
             SelectRow(d, 0);
             d.Form()->m_pwRemove->click();
         },
         {"bark"}, {}},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszWhat);
        for (bool bMasks : {false, true})
        {
            const std::string before = LibraryXml();
            m_vUndoTexts.clear();
            RunAddRemove(bMasks ? m_pMasks->Form()->m_pwAddRemove : m_pDisplacements->Form()->m_pwAddRemove, c.m_fnEdit);
            EXPECT_EQ(bMasks ? MaskNames() : DisplacementNames(), bMasks ? c.m_vMasks : c.m_vDisplacements);
            ASSERT_EQ(m_vUndoTexts, std::vector<std::string>{bMasks ? "masks change" : "displacements change"});
            Undo();
            // Both panes are refilled whichever one was edited, since the undo restores the
            // library they share.
            m_pDisplacements->UpdateFromAssets();
            m_pMasks->UpdateFromAssets();
            EXPECT_TRUE(SameText(LibraryXml(), before));
        }
    }

    // Copy, paste and duplicate: the target keeps its name and ID and builds its own grid.
    m_pDisplacements->Form()->m_pwNameCombo->setCurrentIndex(0);
    // Makes the source differ from the target, so a paste that copied nothing would be noticed.
    Assets().GetDisplacements()[0].m_fContrast = 0.5f;
    // The actions are taken by position: 0 copies, 1 pastes and 2 duplicates.
    m_pDisplacements->CopyPasteActions()[0]->trigger();
    m_pDisplacements->Form()->m_pwNameCombo->setCurrentIndex(1);
    const int32_t nBark = Assets().GetDisplacements()[1].m_nID;
    // Taken after the contrast of moss was changed, so the undo of the paste must leave that 0.5
    // in place.
    const std::string before = LibraryXml();
    m_vUndoTexts.clear();
    m_pDisplacements->CopyPasteActions()[1]->trigger();
    // Fetched after the paste and not used beyond the Undo() below, which may replace the record.
    const SDisplacementAsset& bark = Assets().GetDisplacements()[1];
    EXPECT_EQ(bark.m_sName, "bark");
    EXPECT_EQ(bark.m_nID, nBark);
    EXPECT_EQ(bark.m_fContrast, 0.5f);
    ASSERT_NE(bark.m_pGrid, nullptr);
    // Compares the pointers, not the pixels: the pasted record must not share the source's grid.
    EXPECT_NE(bark.m_pGrid, Assets().GetDisplacements()[0].m_pGrid);
    ASSERT_EQ(m_vUndoTexts, std::vector<std::string>{"paste displacement"});
    Undo();
    m_pDisplacements->UpdateFromAssets();
    EXPECT_TRUE(SameText(LibraryXml(), before));
    m_vUndoTexts.clear();
    m_pMasks->CopyPasteActions()[2]->trigger();
    EXPECT_EQ(MaskNames().back(), "leaf Copy");
    ASSERT_NE(Assets().GetMasks().back().m_pGrid, nullptr);
    EXPECT_NE(Assets().GetMasks().back().m_pGrid, Assets().GetMasks()[0].m_pGrid);
    EXPECT_EQ(m_vUndoTexts, std::vector<std::string>{"duplicate mask"});
}

// Starts with an empty library, imports two masks, and then works on the second one, which the
// import left current. The later blocks depend on that selection and on the Terrain type that the
// page loop ends with.
TEST_F(ImagePanesTest, MaskPagesRangesAndEnabledStates)
{
    Ui_AssetMaskPane& ui = *m_pMasks->Form();
    // An empty library: "No masks", the Terrain page, only the three header buttons enabled.
    EXPECT_EQ(ui.m_pwNameCombo->currentText(), "No masks");
    EXPECT_EQ(ui.m_pwStack->currentIndex(), 1);
    struct SEnabled
    {
        QWidget* m_pWidget;
        bool m_bEnabled;
    };
    const SEnabled kEmpty[] = {
        {ui.m_pwAddRemove, true}, {ui.m_pwAddSpecial, true}, {ui.m_pwCopyPaste, true}, {ui.m_pwDrag, false},
        {ui.m_pwNameCombo, false}, {ui.m_pwBehavior, false}, {ui.m_pwFuzziness, false}, {ui.m_pwMin1, false},
    };
    for (const SEnabled& e : kEmpty)
        EXPECT_EQ(e.m_pWidget->isEnabled(), e.m_bEnabled) << e.m_pWidget->objectName().toStdString();
    // With no mask to act on, copy, paste and duplicate are all disabled.
    for (QAction* pAction : m_pMasks->CopyPasteActions())
        EXPECT_FALSE(pAction->isEnabled());

    // A file of the same base name twice: bark.mask, then bark.mask 2, each an Image mask.
    m_pMasks->AddImageFiles({Image("bark.mask.png", 8)});
    // Passes the path of the file already written. Only the last extension is cut from
    // bark.mask.png, so the base name is taken by now and gets a 2 appended.
    m_pMasks->AddImageFiles({m_folder.filePath(QStringLiteral("bark.mask.png"))});
    EXPECT_EQ(MaskNames(), (std::vector<std::string>{"bark.mask", "bark.mask 2"}));
    EXPECT_EQ(ui.m_pwNameCombo->currentText(), "bark.mask 2");
    EXPECT_EQ(ui.m_pwStack->currentIndex(), 0);
    EXPECT_EQ(m_pMasks->DragPayload().m_nKind, 4);

    // The type picks the page without an undo step; behavior and the elevation choice.
    m_vUndoTexts.clear();
    struct SPage
    {
        int m_nType, m_nPage;
    };
    // Type and page numbers differ: type 0 shows page 1, type 1 page 2 and type 2 page 0. The last
    // entry returns to type 0, whose elevation widgets are used next.
    for (const SPage& p : {SPage{0, 1}, SPage{1, 2}, SPage{2, 0}, SPage{0, 1}})
    {
        ui.m_pwType->setCurrentIndex(p.m_nType);
        EXPECT_EQ(ui.m_pwStack->currentIndex(), p.m_nPage) << p.m_nType;
    }
    EXPECT_TRUE(m_vUndoTexts.empty());
    ui.m_pwAbsolute->click();
    // Index 1 is the second import, the pane's current mask.
    SMaskAsset& mask = Assets().GetMasks()[1];
    EXPECT_FALSE(mask.m_bUseRelative);
    // The absolute choice turns off the relative elevation boxes and turns on the absolute ones,
    // and like the type it records no step.
    EXPECT_FALSE(ui.m_pwMin2->isEnabled());
    EXPECT_FALSE(ui.m_pwMax2->isEnabled());
    EXPECT_TRUE(ui.m_pwAbsMin->isEnabled());
    EXPECT_TRUE(m_vUndoTexts.empty());
    ui.m_pwBehavior->setCurrentIndex(1);
    EXPECT_TRUE(Assets().GetMasks()[1].m_bExclusive);
    EXPECT_EQ(m_vUndoTexts, std::vector<std::string>{"behavior change"});

    // Each box's range, the value it clamps to, and its step's text.
    struct SRange
    {
        CDoubleSpinBox* m_pBox;
        // The mask type whose page holds the box.
        int m_nType;
        float m_fMin, m_fMax;
        const char* m_pszUndo;
    };
    // The largest finite float, so the U and V boxes are bounded only by the type itself.
    const float fMax = 3.4028234663852886e38f;
    const SRange kRanges[] = {
        {ui.m_pwFuzziness, 0, 0.0f, 1.0f, "fuzziness change"},
        {ui.m_pwMin1, 0, -1.0f, 1.0f, "min slope change"},
        {ui.m_pwMax2, 0, 0.0f, 1.0f, "max elevation change"},
        {ui.m_pwAbsMax, 0, -1000000.0f, 1000000.0f, "abs max elevation change"},
        {ui.m_pwMinU, 1, -fMax, fMax, "min U change"},
        {ui.m_pwMaxV, 1, -fMax, fMax, "max V change"},
    };
    for (const SRange& r : kRanges)
    {
        SCOPED_TRACE(r.m_pszUndo);
        ui.m_pwType->setCurrentIndex(r.m_nType);
        float fLow = 0, fHigh = 0;
        r.m_pBox->GetSoftRange(fLow, fHigh);
        EXPECT_EQ(fLow, r.m_fMin);
        EXPECT_EQ(fHigh, r.m_fMax);
        // The relative elevation box was turned off by the absolute choice above, so the loop
        // enables each box itself.
        r.m_pBox->setEnabled(true);
        m_vUndoTexts.clear();
        // Picks an end of the range that the box does not already show, so the edit is a real
        // change: a box at 1.0 with range 0 to 1 goes to 0, and at any other value it goes to 1.
        const float fTarget = static_cast<float>(r.m_pBox->value()) == r.m_fMax ? r.m_fMin : r.m_fMax;
        r.m_pBox->setValue(static_cast<double>(fTarget));
        // The value change and this signal together must leave exactly one step.
        emit r.m_pBox->editingFinished();
        EXPECT_EQ(m_vUndoTexts, std::vector<std::string>{r.m_pszUndo});
        // Refilling from the library first means the value read next is the stored one, not what
        // the box happened to hold.
        m_pMasks->UpdateFromAssets();
        EXPECT_EQ(static_cast<float>(r.m_pBox->value()), fTarget);
        // The largest float fits its box's text.
        EXPECT_LE(r.m_pBox->fontMetrics().horizontalAdvance(r.m_pBox->text()), 40 * r.m_pBox->fontMetrics().averageCharWidth());
    }
    // The last row went to the top of its range, and the stored float still equals it exactly
    // after passing through the box's double.
    EXPECT_EQ(Assets().GetMasks()[1].m_fMaxV, fMax);
}

TEST_F(ImagePanesTest, BadMaskImagesLeaveNoGrid)
{
    // A zero-byte PNG: the mask is made, without a grid; the preview shows nothing.
    const QString empty = m_folder.filePath(QStringLiteral("empty.png"));
    QFile(empty).open(QIODevice::WriteOnly);
    // The drop is accepted although the file holds no image, so acceptance does not rest on the
    // content being readable.
    EXPECT_TRUE(Drop(m_pMasks.get(), {empty}));
    ASSERT_EQ(MaskNames(), std::vector<std::string>{"empty"});
    EXPECT_EQ(Assets().GetMasks()[0].m_pGrid, nullptr);
    // The mask stays an Image mask, type 2, even without a grid.
    EXPECT_EQ(Assets().GetMasks()[0].m_nType, 2);
    // Lets pending paint events run while the grid is null.
    QCoreApplication::processEvents();

    // Typing the same name again reloads without a step; a bad name changes nothing.
    m_vUndoTexts.clear();
    emit m_pMasks->Form()->m_pwFilename->editingFinished();
    EXPECT_TRUE(m_vUndoTexts.empty());
    const std::string before = LibraryXml();
    for (const QString& bad : {m_folder.filePath(QStringLiteral("x\x02.png"))})
    {
        m_pMasks->Form()->m_pwFilename->setText(bad);
        emit m_pMasks->Form()->m_pwFilename->editingFinished();
        // The .psd drop is refused at the enter event. For the .png the result is ignored, because
        // what counts is that the library stays the same.
        EXPECT_FALSE(Drop(m_pMasks.get(), {m_folder.filePath(QStringLiteral("x\x02.psd"))}));
        Drop(m_pMasks.get(), {bad});
    }
    EXPECT_TRUE(SameText(LibraryXml(), before));

    // Pasting an Image mask onto a Terrain mask: the source's file, a fresh grid of its own.
    const QString leaf = Image("leaf.png", 8);
    // Gives the mask without a grid a readable file, so that there is a grid to copy from.
    m_pMasks->Form()->m_pwFilename->setText(leaf);
    emit m_pMasks->Form()->m_pwFilename->editingFinished();
    ASSERT_NE(Assets().GetMasks()[0].m_pGrid, nullptr);
    m_pMasks->CopyPasteActions()[0]->trigger();
    // Adds straight to the library, so the ID maps and the pane have to be brought up to date by
    // hand before the new mask can be selected.
    Assets().AddMask("Ground", -1);
    Assets().RebuildIdMaps();
    m_pMasks->UpdateFromAssets();
    m_pMasks->Form()->m_pwNameCombo->setCurrentIndex(1);
    // The new mask shows the Terrain page, so the type 2 checked after the paste can only come
    // from the source.
    EXPECT_EQ(m_pMasks->Form()->m_pwStack->currentIndex(), 1);
    m_pMasks->CopyPasteActions()[1]->trigger();
    const SMaskAsset& ground = Assets().GetMasks()[1];
    EXPECT_EQ(ground.m_sName, "Ground");
    EXPECT_EQ(ground.m_nType, 2);
    EXPECT_EQ(ground.m_sFilename, leaf.toStdString());
    ASSERT_NE(ground.m_pGrid, nullptr);
    EXPECT_NE(ground.m_pGrid, Assets().GetMasks()[0].m_pGrid);
}

} // namespace
