// The material pane's edits of the current material: map colours, values, switches, images
// and the map popup, cutout-mesh rows, the season curve and the material settings.
#include <algorithm>
#include <cmath>

#include <QtCore/QUrl>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/asset_panes/AssetMaterialPane.h"
#include "dadedor/asset_panes/AssetPaneServices.h"
#include "dadedor/asset_panes/MapDialog.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/ColorButton.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/SplineButton.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumQuestion.h"

namespace {

// The kinds of map widget that SlotOf tells apart.
enum EMapWidget
{
    // The colour button of a colour slot or the number box of a value slot; both kinds share the
    // array m_pMapValues.
    WIDGET_VALUE,
    WIDGET_ENABLED,
    WIDGET_TEXTURE,
};

// The suffixes offered when the colour map's file changes in the map popup.
const char* const kOfferedSuffixes[] = {"_Opacity", "_NRM", "_Normal", "_AO", "_AmbientOcclusion",
                                        "_Subsurface", "_SubsurfaceColor", "_SubsurfaceAmount"};

} // namespace

// Compares addresses only, so a sender that is not one of the pane's own map widgets, such as a
// colour dialog, gives -1. Callers then keep m_nCurrentMap as the slot to act on.
int CAssetMaterialPane::SlotOf(QObject* pSender, int nKind) const
{
    for (int i = 0; i < NUM_MATERIAL_MAPS; ++i)
    {
        // Any kind other than the first two is taken as a texture button. The casts to QObject*
        // give the branches one common type, since the three arrays hold different widget classes.
        const QObject* pWidget = nKind == WIDGET_VALUE     ? static_cast<QObject*>(m_pMapValues[i])
                                 : nKind == WIDGET_ENABLED ? static_cast<QObject*>(m_pMapEnabled[i])
                                                           : static_cast<QObject*>(m_pMapTextures[i]);
        if (pWidget == pSender)
            return i;
    }
    return -1;
}

// ---- map colours ----

void CAssetMaterialPane::MapColorButton()
{
    auto* pButton = qobject_cast<CColorButton*>(sender());
    if (m_bUpdating || pButton == nullptr || Current() == nullptr)
        return;
    // Remembers the slot for the time the dialog is open: ColorChanged falls back on m_nCurrentMap
    // when its sender is not a map widget.
    const int nSlot = SlotOf(pButton, WIDGET_VALUE);
    if (nSlot >= 0)
        m_nCurrentMap = nSlot;
    PaneShowColorDialog(QString(), pButton->GetColor(), pButton->mapToGlobal(pButton->rect().bottomLeft()), this,
                        SLOT(ColorChanged(QColor)));
    // Arms a single undo step. The first ColorChanged uses it up, so trying many colours in one
    // opening of the dialog can be undone at once, and opening the dialog without picking a colour
    // records nothing.
    m_bPendingUndo = true;
}

// Reached from the dialog opened by MapColorButton. Works on the slot of the sending widget if
// there is one, otherwise on the slot that was current when the dialog opened.
void CAssetMaterialPane::ColorChanged(QColor cColor)
{
    SMaterialAsset* pMaterial = Current();
    if (m_bUpdating || pMaterial == nullptr)
        return;
    const int nSlot = SlotOf(sender(), WIDGET_VALUE);
    if (nSlot >= 0)
        m_nCurrentMap = nSlot;
    // The cast fails for slots whose value widget is a number box; those take their value through
    // MapValueChanged, so a colour must not be written to them.
    auto* pButton = qobject_cast<CColorButton*>(m_pMapValues[m_nCurrentMap]);
    if (pButton == nullptr)
        return;
    m_pMapTextures[m_nCurrentMap]->RepaintPreview();
    pButton->SetColor(cColor);
    if (m_bPendingUndo)
    {
        // Must come before the writes below, so that the step holds the old colour. pMaterial was
        // fetched earlier and is used again afterwards, so recording a step has to leave the
        // library's records where they are.
        RecordSlotUndo(m_nCurrentMap);
        m_bPendingUndo = false;
    }
    SMaterialMap& map = pMaterial->m_aMaps[m_nCurrentMap];
    map.m_fColorX = static_cast<float>(cColor.redF());
    map.m_fColorY = static_cast<float>(cColor.greenF());
    map.m_fColorZ = static_cast<float>(cColor.blueF());
    RefreshPreviews();
    PaneRequestUpdate();
}

// ---- map values ----

void CAssetMaterialPane::MapValueStartScroll()
{
    // Both flags together turn a drag into one undo step: m_bScrolling holds back the step per
    // change, and m_bPendingUndo lets the first change through.
    m_bScrolling = true;
    m_bPendingUndo = true;
}

// Stores a number box's value. Typed changes record a step each, while a drag records one: with
// three changes after MapValueStartScroll, the first finds m_bPendingUndo set and records, and the
// other two only write.
void CAssetMaterialPane::MapValueChanged(double dValue)
{
    SMaterialAsset* pMaterial = Current();
    if (m_bUpdating || pMaterial == nullptr)
        return;
    const int nSlot = SlotOf(sender(), WIDGET_VALUE);
    if (nSlot >= 0)
        m_nCurrentMap = nSlot;
    m_pMapTextures[m_nCurrentMap]->RepaintPreview();
    if (!m_bScrolling || m_bPendingUndo)
    {
        RecordSlotUndo(m_nCurrentMap);
        m_bPendingUndo = false;
    }
    // A value slot keeps its single number in the X component of the colour; Y and Z are left as
    // they are.
    pMaterial->m_aMaps[m_nCurrentMap].m_fColorX = static_cast<float>(dValue);
    RefreshPreviews();
    PaneRequestUpdate();
}

// Ends the drag. The pending flag is cleared too, because a drag that changed nothing would
// otherwise leave it set for a later edit.
void CAssetMaterialPane::MapValueDone()
{
    m_bScrolling = false;
    m_bPendingUndo = false;
}

// ---- enabling a map ----

void CAssetMaterialPane::MapEnabledButton()
{
    auto* pToggle = qobject_cast<QToolButton*>(sender());
    SMaterialAsset* pMaterial = Current();
    if (m_bUpdating || pToggle == nullptr || pMaterial == nullptr)
        return;
    const int nSlot = SlotOf(pToggle, WIDGET_ENABLED);
    if (nSlot >= 0)
        m_nCurrentMap = nSlot;
    // Recorded without the pending flag, as one click is one complete edit.
    RecordSlotUndo(m_nCurrentMap);
    SMaterialMap& map = pMaterial->m_aMaps[m_nCurrentMap];
    // The button has already flipped when its click arrives, so isChecked() is the new state and
    // is stored directly.
    const bool bOn = m_pMapEnabled[m_nCurrentMap]->isChecked();
    map.Set(MAP_LOAD_IMMEDIATELY, true);
    map.Set(MAP_TEX_ENABLED, bOn);
    // The reload is asked for when switching off as well as on, since both change which texture
    // the material should show.
    map.Set(MAP_NEEDS_RELOAD, true);
    // The texture button is usable only while its map is on, so the popup cannot be opened by
    // clicking the button of a disabled map.
    m_pMapTextures[m_nCurrentMap]->setEnabled(bOn);
    m_pMapTextures[m_nCurrentMap]->UpdatePreview(pMaterial, m_nCurrentMap);
    RefreshPreviews();
    PaneRequestUpdate();
}

// ---- the map popup ----

void CAssetMaterialPane::MapImageButton()
{
    auto* pButton = qobject_cast<QPushButton*>(sender());
    SMaterialAsset* pMaterial = Current();
    if (m_bUpdating || pButton == nullptr || pMaterial == nullptr)
        return;
    const int nSlot = SlotOf(pButton, WIDGET_TEXTURE);
    if (nSlot >= 0)
        m_nCurrentMap = nSlot;
    // Created at the first use and then kept for later openings. The pane is its parent, so Qt
    // deletes it together with the pane.
    if (m_pMapDialog == nullptr)
        m_pMapDialog = new CMapDialog(this);
    // The colour map's file at the time of opening. MapEdited compares against it to see whether
    // the colour map was given another file, which is the only case where sibling maps are
    // offered.
    m_strColorMapFile = pMaterial->m_aMaps[MAP_COLOR].m_sTexFilename;
    // The popup is given the material's ID rather than the record's address, because it stays open
    // across edits that may replace the record.
    m_pMapDialog->EditMaterialMap(m_pAssets, pMaterial->m_nID, m_nCurrentMap, this, SLOT(MapEdited(bool, bool)),
                                  pButton->mapToGlobal(pButton->rect().topRight()));
}

// Called by the popup for its edits. It copies the popup's fields into the record, offers sibling
// maps if the colour file is a new one, and then refreshes the pane. The popup may decline the
// undo step with bSaveForUndo, for instance to keep several calls within one step.
void CAssetMaterialPane::MapEdited(bool bSaveForUndo, bool bForceReload)
{
    // The popup's own material and slot: the pane may show another material by now.
    if (m_bUpdating || m_pMapDialog == nullptr || m_pAssets == nullptr || m_pMapDialog->GetAssets() != m_pAssets)
        return;
    SMaterialAsset* pMaterial = m_pAssets->GetMaterial(m_pMapDialog->GetMaterialId());
    if (pMaterial == nullptr)
        return;
    const int nSlot = m_pMapDialog->GetSlot();
    if (bSaveForUndo)
        RecordUndo("map change");
    SMaterialMap& map = pMaterial->m_aMaps[nSlot];
    m_pMapDialog->ApplyToMaterial(map);
    // Written after ApplyToMaterial so that the caller's choice wins. Passing false clears the
    // flag rather than leaving it alone.
    map.Set(MAP_NEEDS_RELOAD, bForceReload);
    bool bStored = false;
    const std::string colorFile = pMaterial->m_aMaps[MAP_COLOR].m_sTexFilename;
    // An emptied colour file has no siblings to look for, so clearing the map never raises the
    // question.
    if (colorFile != m_strColorMapFile && !colorFile.empty())
    {
        bool bFound = false;
        // Only looks for the files: bStore is false, so MAP_COLOR merely fills the slot parameter
        // and the material is not changed. Storing is left to StoreSiblings, after the user
        // agrees.
        for (const char* pszSuffix : kOfferedSuffixes)
            bFound = TrySiblingMap(colorFile, pszSuffix, *pMaterial, MAP_COLOR, false) || bFound;
        if (bFound)
        {
            SLumQuestion question;
            question.m_sText = "Maps for other material slots detected.\n\nUse them?";
            question.m_vButtons = {"Yes", "No"};
            question.m_nDefaultAnswer = 1;
            // The question takes the focus from the popup, which would otherwise hide itself as it
            // is deactivated. The flag is put back as soon as the answer is in.
            m_pMapDialog->m_bHideOnDeactivate = false;
            const int nAnswer = LumAskQuestion(question);
            m_pMapDialog->m_bHideOnDeactivate = true;
            // Events may run while the question is open, and the record may be replaced or removed
            // by them. It is therefore looked up again, and the reference map from above must not
            // be used from here on.
            pMaterial = m_pAssets->GetMaterial(m_pMapDialog->GetMaterialId());
            if (pMaterial == nullptr)
                return;
            // Answers are indexes into m_vButtons, so 0 is "Yes" and the default, 1, is "No".
            if (nAnswer == 0)
            {
                StoreSiblings(colorFile, *pMaterial, false);
                pMaterial->m_aMaps[nSlot].Set(MAP_LOAD_IMMEDIATELY, true);
                bStored = true;
            }
        }
    }
    // After "Yes" the edited slot already has this flag, so only the other paths need it, and then
    // only for a forced reload.
    if (!bStored && bForceReload)
        pMaterial->m_aMaps[nSlot].Set(MAP_LOAD_IMMEDIATELY, true);
    RefreshPreviews();
    UpdateFromAssets();
    PaneRequestUpdate();
}

void CAssetMaterialPane::TextureFileDropped(QString strFile)
{
    SMaterialAsset* pMaterial = Current();
    if (m_bUpdating || pMaterial == nullptr)
        return;
    const int nSlot = SlotOf(sender(), WIDGET_TEXTURE);
    if (nSlot >= 0)
        m_nCurrentMap = nSlot;
    // A dropped URL arrives as its local file; anything else names no file.
    const QString local = strFile.startsWith(QStringLiteral("file:")) ? QUrl(strFile).toLocalFile() : strFile;
    // An empty name covers URLs that have no local path. It is refused before the record is
    // touched, so a bad drop leaves the slot's file as it was.
    const std::string fileName = PaneText(local);
    if (fileName.empty() || !CAssets::IsValidFilename(fileName))
        return;
    SMaterialMap& map = pMaterial->m_aMaps[m_nCurrentMap];
    map.m_sTexFilename = fileName;
    map.Set(MAP_NEEDS_RELOAD, true);
    map.Set(MAP_LOAD_IMMEDIATELY, true);
    RefreshPreviews();
    UpdateFromAssets();
    PaneRequestUpdate();
}

// ---- cutout meshes ----

int32_t& CAssetMaterialPane::MeshRowField(SMaterialAsset& material, int nRow)
{
    return nRow == 0 ? material.m_nCutoutMeshID
                     : material.m_vSupplementalCutoutMeshIDs[static_cast<size_t>(nRow - 1)];
}

int CAssetMaterialPane::MeshRowOf(QObject* pSender) const
{
    auto* pWidget = qobject_cast<QWidget*>(pSender);
    if (pWidget == nullptr)
        return -1;
    // Relies on the combo and the buttons being direct children of the row widget. Wrapping them
    // in a further container would make the lookup return -1 and the row's slots do nothing.
    for (size_t i = 0; i < m_vMeshRows.size(); ++i)
        if (pWidget->parentWidget() == m_vMeshRows[i])
            return static_cast<int>(i);
    return -1;
}

// Brings the number of rows to one main row plus one per supplemental mesh, then refills them from
// the record. Rows are reused, so a widget is not tied to a mesh; only its position in m_vMeshRows
// says which entry it edits.
void CAssetMaterialPane::RebuildMeshRows(const SMaterialAsset& material)
{
    const size_t n = 1 + material.m_vSupplementalCutoutMeshIDs.size();
    // Which rows go does not matter, as the rest are refilled below. Going from three rows to two
    // drops the front one, and the former rows 1 and 2 become 0 and 1, in the vector and in the
    // layout alike.
    while (m_vMeshRows.size() > n)
    {
        QWidget* pRow = m_vMeshRows.front();
        m_pUi->m_pMeshLayout->removeWidget(pRow);
        pRow->hide();
        pRow->deleteLater();  // the row may be the sender of the signal being handled
        // Leaves the vector at once although the widget lives until the event loop deletes it, so
        // a late signal from it finds no row in MeshRowOf.
        m_vMeshRows.erase(m_vMeshRows.begin());
    }
    while (m_vMeshRows.size() < n)
    {
        auto* pRow = new QWidget(m_pUi->groupBox_2);
        auto* pLayout = new QHBoxLayout(pRow);
        pLayout->setSpacing(4);
        pLayout->setContentsMargins(0, 0, 0, 0);
        auto* pCombo = new QComboBox(pRow);
        auto* pEdit = new QPushButton(QStringLiteral("Edit..."), pRow);
        // The object names are needed because a row holds two QToolButtons; findChild tells them
        // apart by name below.
        pEdit->setObjectName(QStringLiteral("m_pEditMeshButton"));
        auto* pGoTo = new QToolButton(pRow);
        pGoTo->setObjectName(QStringLiteral("m_pGoToMesh"));
        pGoTo->setIcon(AssetBarIcon("goto.png"));
        auto* pDelete = new QToolButton(pRow);
        pDelete->setObjectName(QStringLiteral("m_pDeleteMesh"));
        pLayout->addWidget(pCombo, 1);
        pLayout->addWidget(pEdit);
        pLayout->addWidget(pGoTo);
        pLayout->addWidget(pDelete);
        connect(pCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CAssetMaterialPane::CutoutMeshChanged);
        connect(pEdit, &QPushButton::clicked, this, &CAssetMaterialPane::GenerateMesh);
        connect(pGoTo, &QToolButton::clicked, this, &CAssetMaterialPane::GoToMesh);
        connect(pDelete, &QToolButton::clicked, this, &CAssetMaterialPane::DeleteSupplementalMesh);
        m_pUi->m_pMeshLayout->addWidget(pRow);
        m_vMeshRows.push_back(pRow);
    }
    const std::vector<SMeshAsset>& vMeshes = m_pAssets->GetMeshes();
    for (size_t i = 0; i < m_vMeshRows.size(); ++i)
    {
        QWidget* pRow = m_vMeshRows[i];
        auto* pCombo = pRow->findChild<QComboBox*>();
        const int32_t nMesh = i == 0 ? material.m_nCutoutMeshID : material.m_vSupplementalCutoutMeshIDs[i - 1];
        // Clearing and filling emit currentIndexChanged, so m_bUpdating must be set by now.
        // Otherwise CutoutMeshChanged would run on the empty combo, whose currentData() converts
        // to 0, and write that as the mesh ID.
        pCombo->clear();
        // The first item added becomes the current one, so a row whose ID is -1 or is not in the
        // library shows "None".
        pCombo->addItem(QStringLiteral("None"), -1);
        for (const SMeshAsset& mesh : vMeshes)
        {
            pCombo->addItem(QString::fromStdString(mesh.m_sName), mesh.m_nID);
            if (mesh.m_nID == nMesh)
                pCombo->setCurrentIndex(pCombo->count() - 1);
        }
        auto* pDelete = pRow->findChild<QToolButton*>(QStringLiteral("m_pDeleteMesh"));
        pDelete->setEnabled(i > 0);
        pDelete->setText(i > 0 ? QStringLiteral("X") : QString());
    }
}

void CAssetMaterialPane::CutoutMeshChanged(int)
{
    SMaterialAsset* pMaterial = Current();
    if (m_bUpdating || pMaterial == nullptr)
        return;
    const int nRow = MeshRowOf(sender());
    if (nRow >= 0 && nRow <= static_cast<int>(pMaterial->m_vSupplementalCutoutMeshIDs.size()))
    {
        RecordUndo("material change");
        auto* pCombo = m_vMeshRows[static_cast<size_t>(nRow)]->findChild<QComboBox*>();
        // The items carry mesh IDs as their data, with -1 for "None", so the combo's order and
        // names have no effect on what is stored.
        MeshRowField(*pMaterial, nRow) = pCombo->currentData().toInt();
    }
    if (m_pModel != nullptr)
        m_pModel->RefreshMeshChoices(true, true, true);
}

void CAssetMaterialPane::AddMesh()
{
    SMaterialAsset* pMaterial = Current();
    if (m_bUpdating || pMaterial == nullptr)
        return;
    RecordUndo("material change");
    // The new entry starts as "None"; the user picks a mesh in the new row or has GenerateMesh
    // create one.
    pMaterial->m_vSupplementalCutoutMeshIDs.push_back(-1);
    UpdateFromAssets();
    PaneRequestUpdate();
}

void CAssetMaterialPane::GenerateMesh()
{
    SMaterialAsset* pMaterial = Current();
    const int nRow = MeshRowOf(sender());
    if (m_bUpdating || pMaterial == nullptr || nRow < 0 ||
        nRow > static_cast<int>(pMaterial->m_vSupplementalCutoutMeshIDs.size()))
        return;
    if (auto* pButton = qobject_cast<QPushButton*>(sender()))
        pButton->setDown(false);
    // Copied now because the refresh further down may lead to other records being shown; the last
    // call needs just the ID.
    const int32_t nMaterialId = pMaterial->m_nID;
    int32_t nMesh = MeshRowField(*pMaterial, nRow);
    if (nMesh == -1)
    {
        // AddMesh returns an index into the mesh list, whereas materials refer to meshes by ID.
        // The ID is read from the new record and stored in the row's field.
        const uint32_t uiMesh = m_pAssets->AddMesh(pMaterial->m_sName + " Cutout", -1);
        SMeshAsset& mesh = m_pAssets->GetMeshes()[uiMesh];
        mesh.m_bEmbedded = true;
        mesh.m_nCutoutMaterialID = nMaterialId;
        nMesh = mesh.m_nID;
        MeshRowField(*pMaterial, nRow) = nMesh;
        // Done after the new mesh is filled in and linked, and before the panes and mesh choices
        // are refreshed, so that lookups by ID made there can find it.
        m_pAssets->RebuildIdMaps();
        PaneAttachAssetPanes();
        if (m_pModel != nullptr)
            m_pModel->RefreshMeshChoices(true, true, true);
        UpdateFromAssets();
    }
    PaneShowAssetInPane(2, nMesh, false);
    PaneEditCutout(nMaterialId);
}

void CAssetMaterialPane::GoToMesh()
{
    SMaterialAsset* pMaterial = Current();
    const int nRow = MeshRowOf(sender());
    if (m_bUpdating || pMaterial == nullptr || nRow < 0 ||
        nRow > static_cast<int>(pMaterial->m_vSupplementalCutoutMeshIDs.size()))
        return;
    const int32_t nMesh = MeshRowField(*pMaterial, nRow);
    if (nMesh >= 0)
        PaneShowAssetInPane(2, nMesh, false);
}

void CAssetMaterialPane::DeleteSupplementalMesh()
{
    SMaterialAsset* pMaterial = Current();
    const int nRow = MeshRowOf(sender());
    // Row 0 is refused here as well as by its disabled button: the main mesh can be set to "None"
    // but not removed.
    if (m_bUpdating || pMaterial == nullptr || nRow < 1 ||
        nRow > static_cast<int>(pMaterial->m_vSupplementalCutoutMeshIDs.size()))
        return;
    RecordUndo("material change");
    // Row 1 is entry 0, hence the minus one. Later entries move up by one, so the rows must be
    // refilled before they are used again.
    pMaterial->m_vSupplementalCutoutMeshIDs.erase(pMaterial->m_vSupplementalCutoutMeshIDs.begin() + (nRow - 1));
    PaneAttachAssetPanes();
    if (m_pModel != nullptr)
        m_pModel->RefreshMeshChoices(true, true, true);
    UpdateFromAssets();
}

// ---- season curve ----

void CAssetMaterialPane::SlotSeasonCurve()
{
    if (m_bUpdating || Current() == nullptr)
        return;
    // The editor works on the pane's own curve property, not on the record. Update copies the
    // result into the material.
    PaneShowCurveEditor({m_pSeasonCurve}, m_pUi->m_pwSeason->mapToGlobal(m_pUi->m_pwSeason->rect().topRight()));
}

void CAssetMaterialPane::Update()
{
    SMaterialAsset* pMaterial = Current();
    if (m_bUpdating || pMaterial == nullptr)
        return;
    // The curve object must exist before it is dereferenced on the next line.
    m_pSeasonCurve->EnsureCurve();
    pMaterial->m_SeasonCurve.Get().Assign(*m_pSeasonCurve->m_pProfileCurve);
    m_pUi->m_pwSeason->SetSplines({m_pSeasonCurve}, true, false);
    // The copy above runs at each call, but the tree is invalidated only for a real change. The
    // flag is cleared first, so one edit causes one invalidation.
    if (m_pSeasonCurve->IsChanged())
    {
        m_pSeasonCurve->SetChanged(false);
        if (m_pModel != nullptr && m_pModel->GetRootNode() != nullptr)
            m_pModel->GetRootNode()->Invalidate();
    }
    PaneAttachMaterialSetPane();
}

// ---- material settings ----

void CAssetMaterialPane::TwoSidedToggled(bool bState)
{
    SMaterialAsset* pMaterial = Current();
    if (m_bUpdating || pMaterial == nullptr)
        return;
    RecordUndo("material change");
    pMaterial->m_bTwoSided = bState;
    UpdateFromAssets();
    RefreshPreviews();
    PaneRequestUpdate();
}

void CAssetMaterialPane::VariationAmountChange(int)
{
    SMaterialAsset* pMaterial = Current();
    if (m_bUpdating || pMaterial == nullptr)
        return;
    RecordUndo("material change");
    // The slider runs to 10000 and the square root is stored: 2500 gives 0.25 and is kept as 0.5.
    // Showing a stored amount therefore takes its square times 10000. The clamp keeps the result
    // within 0 to 1.
    const float f = std::max(0.0f, std::min(static_cast<float>(m_pUi->m_pVariationAmount->value()) / 10000.0f, 1.0f));
    pMaterial->m_fVariationAmount = std::sqrt(f);
    PaneRequestUpdate();
}

void CAssetMaterialPane::VariationColorClicked()
{
    auto* pButton = qobject_cast<CColorButton*>(sender());
    if (m_bUpdating || pButton == nullptr || Current() == nullptr)
        return;
    m_pVariationButton = pButton;
    PaneShowColorDialog(QString(), pButton->GetColor(), pButton->mapToGlobal(pButton->rect().bottomLeft()), this,
                        SLOT(VariationColorChanged(QColor)));
    m_bPendingUndo = true;
}

void CAssetMaterialPane::VariationColorChanged(QColor cColor)
{
    SMaterialAsset* pMaterial = Current();
    if (m_bUpdating || pMaterial == nullptr)
        return;
    CColorButton* pButton = qobject_cast<CColorButton*>(sender());
    // When the dialog is the sender, the button remembered by VariationColorClicked is used.
    if (pButton == nullptr)
        pButton = m_pVariationButton;
    const CColorButton* apButtons[3] = {m_pUi->m_pVariation1, m_pUi->m_pVariation2, m_pUi->m_pVariation3};
    // std::find returns the end for a button that is not one of the three, or for null, giving 3.
    // The return below then also protects the use of pButton further down.
    const int nEntry = static_cast<int>(std::find(apButtons, apButtons + 3, pButton) - apButtons);
    if (nEntry >= 3)
        return;
    if (m_bPendingUndo)
    {
        RecordUndo("variation change");
        m_bPendingUndo = false;
    }
    pButton->SetColor(cColor);
    // Three floats per colour, so the third button, entry 2, fills elements 6 to 8.
    pMaterial->m_afVariations[3 * nEntry + 0] = static_cast<float>(cColor.redF());
    pMaterial->m_afVariations[3 * nEntry + 1] = static_cast<float>(cColor.greenF());
    pMaterial->m_afVariations[3 * nEntry + 2] = static_cast<float>(cColor.blueF());
    PaneRequestUpdate();
}

void CAssetMaterialPane::UnwrapScaleStartScroll()
{
    if (m_bUpdating || Current() == nullptr)
        return;
    // The step is taken before the first change of a drag, so UnwrapScaleDone can write the values
    // that follow without recording more.
    RecordUndo("unwrap scale change");
    m_bScrolling = true;
}

// Follows the box live only during a drag; a typed value waits for UnwrapScaleDone. The value is
// read from the box there, so the parameter is not needed.
void CAssetMaterialPane::UnwrapScaleChanged(double)
{
    if (m_bScrolling)
        UnwrapScaleDone();
}

void CAssetMaterialPane::UnwrapScaleDone()
{
    SMaterialAsset* pMaterial = Current();
    if (m_bUpdating || pMaterial == nullptr)
        return;
    const float fValue = static_cast<float>(m_pUi->m_pwUnwrapScale->value());
    if (!m_bScrolling)
    {
        if (fValue == pMaterial->m_fUnwrapScale)
            return;  // leaving the box without a change
        RecordUndo("unwrap scale change");
    }
    pMaterial->m_fUnwrapScale = fValue;
    PaneRequestUpdate();
}

void CAssetMaterialPane::UnwrapActionChanged(int)
{
    SMaterialAsset* pMaterial = Current();
    if (m_bUpdating || pMaterial == nullptr)
        return;
    RecordUndo("material change");
    // The combo index is the stored value, so reordering the items would change the meaning of
    // existing materials. AtlasChanged works the same way.
    pMaterial->m_nUnwrapAction = m_pUi->m_pUnwrapAction->currentIndex();
}

void CAssetMaterialPane::AtlasChanged(int)
{
    SMaterialAsset* pMaterial = Current();
    if (m_bUpdating || pMaterial == nullptr)
        return;
    RecordUndo("material change");
    pMaterial->m_nAtlas = m_pUi->m_pAtlas->currentIndex();
}

void CAssetMaterialPane::ResolutionComboChanged(int nSelection)
{
    SMaterialAsset* pMaterial = Current();
    if (m_bUpdating || pMaterial == nullptr)
        return;
    RecordUndo("material change");
    if (nSelection == pMaterial->m_nResolution)
        return;
    pMaterial->m_nResolution = nSelection;
    // The resolution applies to the whole material, so its maps are all marked for reload, but
    // without the immediate flag that edits of a single map set.
    for (SMaterialMap& map : pMaterial->m_aMaps)
    {
        map.Set(MAP_LOAD_IMMEDIATELY, false);
        map.Set(MAP_NEEDS_RELOAD, true);
    }
    UpdateFromAssets();
    m_pUi->m_pwPreview->Invalidate();
    PaneRequestUpdate();
}

void CAssetMaterialPane::UserData()
{
    SMaterialAsset* pMaterial = Current();
    if (m_bUpdating || pMaterial == nullptr)
        return;
    const std::string text = PaneText(m_pUi->m_pwUserData->text());
    if (text == pMaterial->m_sUserData)
        return;  // leaving the field without a change
    RecordUndo("user data change");
    pMaterial->m_sUserData = text;
}
