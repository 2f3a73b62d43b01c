/*
 * Shows one material set at a time in a dock pane, with a season override on top and a row for
 * each member below. Rows and members are paired by position: m_vChildren[i] stands for
 * m_vMembers[i] of the current set, so code that adds or removes one must do the same to the
 * other. UpdateFromAssets carries data from the assets to the widgets, with m_bUpdating raised so
 * that signals from its own widget changes are not taken for edits. Member edits go the other way:
 * a slot finds its row through sender(), writes the member, invalidates the root node and requests
 * an update. Season curves are edited as copies held by properties, and Update writes them back to
 * the assets.
 */
#include "dadedor/asset_panes/AssetMaterialSetPane.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QBuffer>
#include <QtGui/QImageReader>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/asset_panes/AssetAddRemoveDialog.h"
#include "dadedor/asset_panes/AssetDragPayload.h"
#include "dadedor/asset_panes/AssetPaneRefill.h"
#include "dadedor/asset_panes/AssetPaneServices.h"
#include "dadedor/asset_panes/MaterialGroupChildWidget.h"
#include "dadedor/asset_panes/MaterialListEdits.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "dadedor/property_ui/SplineButton.h"
#include "dadedor/tree_model/TreeModel.h"

namespace {

// The largest thumbnail a model file may declare; the rows show 50 pixels.
constexpr int kMaxPreviewSide = 1024;

} // namespace

// Builds the header, the season group and the scrolling member list, then sets the texts last,
// because retranslateUi writes to widgets from all three.
void Ui_AssetMaterialSetPane::setupUi(QDockWidget* pPane)
{
    pPane->setObjectName(QStringLiteral("AssetMaterialSetPane"));
    pPane->resize(425, 686);
    pPane->setFocusPolicy(Qt::StrongFocus);
    dockWidgetContents = new QWidget();
    dockWidgetContents->setObjectName(QStringLiteral("dockWidgetContents"));
    // The dock area keeps the width it is given; the pane squeezes rather than widening it.
    dockWidgetContents->setMinimumSize(200, 120);
    verticalLayout_3 = new QVBoxLayout(dockWidgetContents);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(4);
    verticalLayout_3->setContentsMargins(4, 2, 4, 4);
    // Has to run before the next line: m_pwAddRemove is not created in this function but comes
    // with the header.
    SAssetPaneHeader::setupUi(dockWidgetContents, verticalLayout_3, false, true);
    m_pwAddRemove->setFocusPolicy(Qt::TabFocus);

    m_pGroupMaterial = new QWidget(dockWidgetContents);
    m_pGroupMaterial->setObjectName(QStringLiteral("m_pGroupMaterial"));
    auto* verticalLayout_7 = new QVBoxLayout(m_pGroupMaterial);
    verticalLayout_7->setObjectName(QStringLiteral("verticalLayout_7"));
    verticalLayout_7->setSpacing(4);
    verticalLayout_7->setContentsMargins(0, 0, 0, 0);
    groupBox_2 = new QGroupBox(m_pGroupMaterial);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    auto* horizontalLayout_3b = new QHBoxLayout(groupBox_2);
    horizontalLayout_3b->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3b->setContentsMargins(5, 5, 5, 5);
    label_3 = new QLabel(groupBox_2);
    label_3->setObjectName(QStringLiteral("label_3"));
    m_pOverrideSeason = new QCheckBox(groupBox_2);
    m_pOverrideSeason->setObjectName(QStringLiteral("m_pOverrideSeason"));
    m_pwSeason_2 = new CSplineButton(groupBox_2);
    m_pwSeason_2->setObjectName(QStringLiteral("m_pwSeason_2"));
    horizontalLayout_3b->addWidget(label_3);
    horizontalLayout_3b->addWidget(m_pOverrideSeason);
    horizontalLayout_3b->addWidget(m_pwSeason_2);
    horizontalLayout_3b->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Item 3 is the spacer, after the label, the check box and the curve button. It takes the
    // spare width, so those three stay together on the left.
    horizontalLayout_3b->setStretch(3, 1);
    verticalLayout_7->addWidget(groupBox_2);

    m_pChildren = new QGroupBox(m_pGroupMaterial);
    m_pChildren->setObjectName(QStringLiteral("m_pChildren"));
    auto* verticalLayout_6 = new QVBoxLayout(m_pChildren);
    verticalLayout_6->setObjectName(QStringLiteral("verticalLayout_6"));
    verticalLayout_6->setSpacing(4);
    verticalLayout_6->setContentsMargins(2, 2, 2, 2);
    auto* horizontalLayout_8 = new QHBoxLayout();
    horizontalLayout_8->setObjectName(QStringLiteral("horizontalLayout_8"));
    horizontalLayout_8->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pAddChild = new QPushButton(m_pChildren);
    m_pAddChild->setObjectName(QStringLiteral("m_pAddChild"));
    horizontalLayout_8->addWidget(m_pAddChild);
    horizontalLayout_8->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_6->addLayout(horizontalLayout_8);
    m_pChildrenScroll = new QScrollArea(m_pChildren);
    m_pChildrenScroll->setObjectName(QStringLiteral("m_pChildrenScroll"));
    // The contents follow the size of the scroll area, so the geometry set on them below is no
    // more than a starting size.
    m_pChildrenScroll->setWidgetResizable(true);
    scrollAreaWidgetContents_2 = new QWidget();
    scrollAreaWidgetContents_2->setObjectName(QStringLiteral("scrollAreaWidgetContents_2"));
    scrollAreaWidgetContents_2->setGeometry(0, 0, 408, 507);
    verticalLayout_8 = new QVBoxLayout(scrollAreaWidgetContents_2);
    verticalLayout_8->setObjectName(QStringLiteral("verticalLayout_8"));
    verticalLayout_8->setSpacing(0);
    verticalLayout_8->setContentsMargins(0, 0, 0, 0);
    // Keeps the rows at the top. AddMemberRow takes out the last item of this layout before it
    // adds a row, so the layout must end with a spacer from the start; otherwise a real row would
    // be removed.
    verticalLayout_8->addItem(new QSpacerItem(0, 231, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_pChildrenScroll->setWidget(scrollAreaWidgetContents_2);
    verticalLayout_6->addWidget(m_pChildrenScroll);
    verticalLayout_7->addWidget(m_pChildren);
    verticalLayout_3->addWidget(m_pGroupMaterial, 1);
    pPane->setWidget(dockWidgetContents);
    retranslateUi(pPane);
}

void Ui_AssetMaterialSetPane::retranslateUi(QDockWidget* pPane)
{
    pPane->setWindowTitle(QStringLiteral("Material Sets"));
    m_pwDrag->setToolTip(QStringLiteral("Drag this material and drop it on the model or a generator to use it"));
    m_pwNameCombo->setToolTip(QStringLiteral("Select a material to edit.\nMaterials are applied to geometry by "
                                             "dragging/dropping\nor selecting them from material properties."));
    m_pwAddRemove->setToolTip(QStringLiteral("Manage the materials."));
    groupBox_2->setTitle(QStringLiteral("Settings"));
    label_3->setText(QStringLiteral("Override season"));
    m_pChildren->setTitle(QStringLiteral("Members"));
    m_pAddChild->setText(QStringLiteral("Add"));
}

// The order matters: setupUi creates the widgets that BindHeader and the connections use, and the
// season property must exist before UpdateFromAssets, which clears its changed flag even when
// there are no assets.
CAssetMaterialSetPane::CAssetMaterialSetPane(QWidget* pParent)
    : CMaterialAssetPane(pParent, true), m_pUi(new Ui_AssetMaterialSetPane)
{
    m_pUi->setupUi(this);
    BindHeader(*m_pUi);
    // toggled also fires when a refill calls setChecked; OverrideChanged ignores that through
    // m_bUpdating.
    connect(m_pUi->m_pOverrideSeason, &QCheckBox::toggled, this, &CAssetMaterialSetPane::OverrideChanged);
    connect(m_pUi->m_pAddChild, &QPushButton::clicked, this, &CAssetMaterialSetPane::AddChild);
    LumPropertyContainer::SetName("MaterialSet");
    m_pSeasonCurve = MakeSeasonCurveProperty(this);
    // Replaces the object name given in setupUi, so a lookup or style rule by name has to use
    // CurveButton.
    m_pUi->m_pwSeason_2->setObjectName(QStringLiteral("CurveButton"));
    connect(m_pUi->m_pwSeason_2, &QPushButton::clicked, this, &CAssetMaterialSetPane::SlotSeasonCurve);
    UpdateFromAssets();
}

// Deleting a row also takes it out of its Qt parent, so the base class does not delete it a second
// time. Rows removed earlier by DeleteRow are no longer in the vector and are freed by their own
// deleteLater.
CAssetMaterialSetPane::~CAssetMaterialSetPane()
{
    // The rows' curve properties report to this container: they go first.
    for (CMaterialGroupChildWidget* pRow : m_vChildren)
        delete pRow;
    m_vChildren.clear();
    delete m_pUi;
    delete m_pSeasonCurve;
}

LumTypeId CAssetMaterialSetPane::GetTypeId() const
{
    return LumTypeId{{0x2B87D4F1u, 0x4C3E61A9u, 0x9F05B2E7u, 0x73D8C41Au}};
}

// Does nothing without a model or a root node, so the slots can call it without testing for
// either.
void CAssetMaterialSetPane::Invalidate()
{
    if (m_pModel != nullptr && m_pModel->GetRootNode() != nullptr)
        m_pModel->GetRootNode()->Invalidate();
}

// Decodes a PNG and scales it to nWidth with its proportions kept: a 200 by 100 image at width 50
// becomes 50 by 25. Empty, oversized or undecodable data gives a null pixmap, which the caller has
// to test for.
QPixmap CAssetMaterialSetPane::PreviewPixmap(const std::vector<unsigned char>& vPng, int nWidth)
{
    if (vPng.empty())
        return QPixmap();
    QByteArray bytes(reinterpret_cast<const char*>(vPng.data()), static_cast<int>(vPng.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    // The size comes from the image header, before any pixels are decoded, so an oversized image
    // is refused before memory is spent on it. The limit itself is allowed: a side of 1024 passes,
    // 1025 does not.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPreviewSide || size.height() > kMaxPreviewSide)
        return QPixmap();
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return QPixmap();
    // scaledToWidth returns a null image for a width of zero or less, hence the lower bound of 1.
    return QPixmap::fromImage(image.scaledToWidth(std::max(1, nWidth), Qt::SmoothTransformation));
}

void CAssetMaterialSetPane::SetRowPreview(CMaterialGroupChildWidget& row, const SMaterialAsset* pMaterial)
{
    // Cleared first, so that a missing material or a failed decode leaves the button blank instead
    // of showing the previous material's picture.
    row.m_pPreview->setIcon(QIcon());
    if (pMaterial == nullptr || pMaterial->m_vPreview.empty())
        return;
    // The width follows the display scale: at 1.5 the thumbnail is 75 pixels wide.
    const QPixmap pixmap =
        PreviewPixmap(pMaterial->m_vPreview, static_cast<int>(std::lround(50.0f * PaneDisplayScale())));
    if (!pixmap.isNull())
        row.m_pPreview->setIcon(QIcon(pixmap));
}

// Creates a row showing material nId, connects it and appends it to the layout and m_vChildren.
// The set's member list is not touched: AddChild pushes the member itself, and UpdateFromAssets
// passes -1 to get a row that it fills afterwards. m_pAssets must not be null here.
void CAssetMaterialSetPane::AddMemberRow(int32_t nId)
{
    auto* pRow = new CMaterialGroupChildWidget(this);
    pRow->m_pMaterial->clear();
    int nPosition = -1;
    const SMaterialAsset* pMaterial = nullptr;
    const SMaterialAsset* pFirst = nullptr;
    for (const SMaterialAsset& material : m_pAssets->GetMaterials())
    {
        if (material.m_bIsGroup)
            continue;
        // The id is stored as item data because the combo index is not the index in the material
        // list, as sets are skipped. With a material, a set and another material, the last is
        // entry 2 in the list but item 1 in the combo.
        pRow->m_pMaterial->addItem(QString::fromStdString(material.m_sName), material.m_nID);
        if (pFirst == nullptr)
            pFirst = &material;
        // The test on nPosition keeps the first match if an id occurs twice.
        if (material.m_nID == nId && nPosition < 0)
        {
            nPosition = pRow->m_pMaterial->count() - 1;
            pMaterial = &material;
        }
    }
    // Without a match the index is -1 and the combo shows no selection, while the preview falls
    // back to the first plain material.
    pRow->m_pMaterial->setCurrentIndex(nPosition);
    SetRowPreview(*pRow, pMaterial != nullptr ? pMaterial : pFirst);
    pRow->m_pPreview->show();
    if (pMaterial != nullptr)
        pRow->m_pSeasonCurve->SetCurve(pMaterial->m_SeasonCurve.Get());
    pRow->m_pSeason->SetSplines({pRow->m_pSeasonCurve}, true, false);
    // A member's own curve can be opened only while the set does not override the season.
    pRow->m_pSeason->setEnabled(!m_pUi->m_pOverrideSeason->isChecked());
    // Connected after the combo has been filled, so filling it does not reach ChildMaterialChanged
    // and get recorded as an edit.
    connect(pRow->m_pDelete, &QToolButton::clicked, this, &CAssetMaterialSetPane::ChildMaterialDelete);
    connect(pRow->m_pMaterial, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAssetMaterialSetPane::ChildMaterialChanged);
    connect(pRow->m_pPreview, &QPushButton::clicked, this, &CAssetMaterialSetPane::ChildMaterialPreviewClicked);
    connect(pRow->m_pWeight, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &CAssetMaterialSetPane::ChildMaterialWeightChanged);
    connect(pRow->m_pWeight, &QDoubleSpinBox::editingFinished, this, &CAssetMaterialSetPane::ChildMaterialWeightDone);
    connect(pRow->m_pWeight, &CDoubleSpinBox::StartSpin, this, &CAssetMaterialSetPane::ChildMaterialWeightStartScroll);
    connect(pRow->m_pWeight, &CDoubleSpinBox::EndSpin, this, &CAssetMaterialSetPane::EndScroll);
    connect(pRow->m_pSeason, &QPushButton::clicked, this, &CAssetMaterialSetPane::ChildMaterialSeasonCurve);

    QWidget* pContents = m_pUi->m_pChildrenScroll->widget();
    if (pContents == nullptr)
    {
        pContents = new QWidget();
        m_pUi->m_pChildrenScroll->setWidget(pContents);
        m_pUi->m_pChildrenScroll->setContentsMargins(0, 0, 0, 0);
    }
    auto* pLayout = qobject_cast<QVBoxLayout*>(pContents->layout());
    if (pLayout == nullptr)
    {
        pLayout = new QVBoxLayout(pContents);
        pLayout->setContentsMargins(0, 0, 0, 0);
    }
    // Removes the closing spacer so that the new row goes above a fresh one. takeAt hands the item
    // over to the caller, which therefore has to delete it.
    if (pLayout->count() > 0)
    {
        pLayout->setStretch(pLayout->count() - 1, 0);
        QLayoutItem* pLast = pLayout->takeAt(pLayout->count() - 1);
        if (pLast->widget() != nullptr)
            pLast->widget()->deleteLater();
        delete pLast;
    }
    pLayout->addWidget(pRow);
    pLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // The rows have no stretch of their own, so the spare height goes to the spacer and they keep
    // their natural height.
    pLayout->setStretch(pLayout->count() - 1, 10);
    m_vChildren.push_back(pRow);
}

// Removes only the widget; the caller takes care of the member. uiRow must be a valid index. Once
// the row is out of m_vChildren, RowOfSender no longer finds it, so a late signal from it is
// ignored.
void CAssetMaterialSetPane::DeleteRow(size_t uiRow)
{
    CMaterialGroupChildWidget* pRow = m_vChildren[uiRow];
    m_vChildren.erase(m_vChildren.begin() + static_cast<std::ptrdiff_t>(uiRow));
    pRow->hide();
    pRow->setParent(nullptr);
    // The row may be the sender of the signal being handled.
    pRow->deleteLater();
}

// Finds the row by looking exactly one level up, so a control must be a direct child of its row
// widget. A null sender, or one that belongs to no current row, gives -1, which the slots treat as
// nothing to do.
int CAssetMaterialSetPane::RowOfSender(QObject* pSender) const
{
    auto* pWidget = qobject_cast<QWidget*>(pSender);
    if (pWidget == nullptr)
        return -1;
    for (size_t i = 0; i < m_vChildren.size(); ++i)
        if (pWidget->parentWidget() == m_vChildren[i])
            return static_cast<int>(i);
    return -1;
}

// If an asset has been picked in the model, selects the first set that contains it. This happens
// before UpdateFromAssets, because the refill takes the set to show from the combo's current
// index.
void CAssetMaterialSetPane::SetModel(CTreeModel* pModel)
{
    m_pModel = pModel;
    // Only the address is kept, so the assets must stay alive until SetModel is called again.
    m_pAssets = pModel != nullptr ? &pModel->GetAssets() : nullptr;
    if (pModel != nullptr && pModel->m_nPickedAssetId != -1)
    {
        // Counts the sets passed before the match, which equals the combo index, since the combo
        // lists sets only. If the second set holds the picked asset, one set was passed and index
        // 1 is selected.
        int nSets = 0;
        bool bFound = false;
        for (const SMaterialAsset& set : m_pAssets->GetMaterials())
        {
            if (!set.m_bIsGroup)
                continue;
            for (const SMaterialMember& member : set.m_vMembers)
                bFound = bFound || member.m_nID == pModel->m_nPickedAssetId;
            if (bFound)
                break;
            ++nSets;
        }
        if (bFound && nSets < m_pUi->m_pwNameCombo->count())
            m_pUi->m_pwNameCombo->setCurrentIndex(nSets);
    }
    UpdateFromAssets();
}

// Refills the whole pane from the assets. Existing rows are reused: only the difference in number
// is created or deleted, at the end of the list, and then every remaining row is rewritten. With
// five rows and three members, rows 4 and 3 go.
void CAssetMaterialSetPane::UpdateFromAssets()
{
    ++m_nRefills;
    // Setting values, refilling combos and toggling the check box below all raise signals. Without
    // this flag the slots would record undo steps and write half-filled rows back to the set.
    m_bUpdating = true;
    // The conditional in the loop selects which flag to set: a set raises bSets, a plain material
    // bMaterials.
    bool bSets = false, bMaterials = false;
    if (m_pAssets != nullptr)
        for (const SMaterialAsset& material : m_pAssets->GetMaterials())
            (material.m_bIsGroup ? bSets : bMaterials) = true;
    EnablePaneControls(*m_pUi->dockWidgetContents, m_pAssets != nullptr, bSets,
                       {m_pUi->m_pwAddRemove, m_pUi->m_pwCopyPaste}, m_vActions, m_bClipboardFull);
    CNoWheelComboBox* pCombo = m_pUi->m_pwNameCombo;
    if (m_pAssets != nullptr && bSets)
    {
        const std::vector<SMaterialAsset>& vMaterials = m_pAssets->GetMaterials();
        // The result is used as an index into the full material list, not as a combo index. With
        // one material followed by two sets, the second set is combo item 1 but m_nCurrent 2.
        m_nCurrent = RefillNameCombo(*pCombo, vMaterials, pCombo->currentIndex(),
                                     [](const SMaterialAsset& material) { return material.m_bIsGroup; });
        const SMaterialAsset& set = vMaterials[static_cast<size_t>(m_nCurrent)];
        m_nCurrentId = set.m_nID;
        while (m_vChildren.size() > set.m_vMembers.size())
            DeleteRow(m_vChildren.size() - 1);
        while (m_vChildren.size() < set.m_vMembers.size())
            AddMemberRow(-1);
        for (size_t i = 0; i < set.m_vMembers.size(); ++i)
        {
            const SMaterialMember& member = set.m_vMembers[i];
            CMaterialGroupChildWidget& row = *m_vChildren[i];
            row.m_pWeight->setValue(member.m_fWeight);
            row.m_pSeason->SetSplines({row.m_pSeasonCurve}, true, false);
            row.m_pMaterial->clear();
            bool bFound = false;
            for (const SMaterialAsset& material : vMaterials)
            {
                if (material.m_bIsGroup)
                    continue;
                row.m_pMaterial->addItem(QString::fromStdString(material.m_sName), material.m_nID);
                if (material.m_nID == member.m_nID && !bFound)
                {
                    bFound = true;
                    SetRowPreview(row, &material);
                    row.m_pMaterial->setCurrentIndex(row.m_pMaterial->count() - 1);
                    row.m_pSeasonCurve->SetCurve(material.m_SeasonCurve.Get());
                    // The reverse of the set's own curve button further down: either the set's
                    // curve or those of its members can be opened, not both.
                    row.m_pSeason->setEnabled(!set.m_bOverrideSeason);
                }
            }
            if (!bFound)
            {
                // The member's material no longer exists or is itself a set. The row says so
                // instead of showing some other material, and the stored member id is left alone
                // until the user picks a new one.
                row.m_pMaterial->addItem(QStringLiteral("<INVALID>"), -1);
                row.m_pMaterial->setCurrentIndex(row.m_pMaterial->count() - 1);
                SetRowPreview(row, nullptr);
                row.m_pSeason->setEnabled(false);
            }
        }
        m_pSeasonCurve->SetCurve(set.m_SeasonCurve.Get());
        m_pUi->m_pwSeason_2->SetSplines({m_pSeasonCurve}, true, false);
        m_pUi->m_pwSeason_2->setEnabled(set.m_bOverrideSeason);
        m_pUi->m_pOverrideSeason->setChecked(set.m_bOverrideSeason);
        m_pUi->m_pAddChild->setEnabled(bMaterials);
    }
    else
    {
        pCombo->clear();
        pCombo->addItem(QStringLiteral("No material sets"));
        pCombo->setCurrentIndex(0);
        m_nCurrent = -1;
        m_nCurrentId = -1;
    }
    // The refill's own curve copies are no edits: nothing is left for Update to write back,
    // so a later read of a curve does not start Update (and another refill) again.
    m_pSeasonCurve->SetChanged(false);
    for (CMaterialGroupChildWidget* pRow : m_vChildren)
        pRow->m_pSeasonCurve->SetChanged(false);
    ClearStale();
    m_bUpdating = false;
}

// Copies the edited curves from the properties back into the assets. The copying happens on every
// call, but the root node is invalidated only if one of the curves was marked as changed.
void CAssetMaterialSetPane::Update()
{
    SMaterialAsset* pSet = Current();
    if (m_bUpdating || pSet == nullptr)
        return;
    // Must come before the next line, which dereferences m_pProfileCurve.
    m_pSeasonCurve->EnsureCurve();
    pSet->m_SeasonCurve.Get().Assign(*m_pSeasonCurve->m_pProfileCurve);
    m_pUi->m_pwSeason_2->SetSplines({m_pSeasonCurve}, true, false);
    bool bChanged = m_pSeasonCurve->IsChanged();
    for (size_t i = 0; i < m_vChildren.size() && i < pSet->m_vMembers.size(); ++i)
    {
        CMaterialGroupChildWidget& row = *m_vChildren[i];
        row.m_pSeason->SetSplines({row.m_pSeasonCurve}, true, false);
        bChanged = row.m_pSeasonCurve->IsChanged() || bChanged;
        // The row's curve belongs to the material, not to the membership, so an edit made here
        // also shows in every other set that uses this material.
        SMaterialAsset* pMaterial = m_pAssets->GetMaterial(pSet->m_vMembers[i].m_nID);
        if (pMaterial == nullptr || pMaterial->m_bIsGroup)
            continue;
        row.m_pSeasonCurve->EnsureCurve();
        pMaterial->m_SeasonCurve.Get().Assign(*row.m_pSeasonCurve->m_pProfileCurve);
    }
    // Cleared only after bChanged has collected the flags; clearing them earlier would lose the
    // invalidation.
    m_pSeasonCurve->SetChanged(false);
    for (CMaterialGroupChildWidget* pRow : m_vChildren)
        pRow->m_pSeasonCurve->SetChanged(false);
    if (bChanged)
        Invalidate();
    PaneAttachAssetPanes();
}

void CAssetMaterialSetPane::AddChild()
{
    SMaterialAsset* pSet = Current();
    if (m_bUpdating || pSet == nullptr)
        return;
    RecordUndo("child material change");
    if (m_pModel != nullptr)
        m_pModel->RefreshMaterialChoices(true, true);
    Invalidate();
    // Fetched again, so that nothing below relies on a pointer obtained before the undo record and
    // the refresh of the material choices.
    pSet = Current();
    if (pSet == nullptr)
        return;
    // Stays -1 when there is no plain material. The next refill would show such a member as
    // <INVALID>, but it also disables the Add button in that situation.
    int32_t nFirst = -1;
    for (const SMaterialAsset& material : m_pAssets->GetMaterials())
        if (!material.m_bIsGroup)
        {
            nFirst = material.m_nID;
            break;
        }
    pSet->m_vMembers.push_back(SMaterialMember{nFirst, 1.0f});
    // Follows the push_back directly, so rows and members are equal in number again before the
    // update is requested.
    AddMemberRow(nFirst);
    Invalidate();
    PaneRequestUpdate();
}

void CAssetMaterialSetPane::OverrideChanged(bool bState)
{
    SMaterialAsset* pSet = Current();
    if (m_bUpdating || pSet == nullptr)
        return;
    pSet->m_bOverrideSeason = bState;
    Invalidate();
    // Refilled at once because the override swaps which curve buttons are enabled, on the set and
    // on each row.
    UpdateFromAssets();
}

void CAssetMaterialSetPane::SlotSeasonCurve()
{
    if (m_bUpdating || m_pAssets == nullptr)
        return;
    // The editor receives the pane's copy of the curve, not the one in the set; Update carries the
    // result over.
    PaneShowCurveEditor({m_pSeasonCurve}, m_pUi->m_pwSeason_2->mapToGlobal(m_pUi->m_pwSeason_2->rect().topRight()));
}

void CAssetMaterialSetPane::ChildMaterialChanged(int)
{
    SMaterialAsset* pSet = Current();
    const int nRow = RowOfSender(sender());
    if (m_bUpdating || pSet == nullptr || nRow < 0 || nRow >= static_cast<int>(pSet->m_vMembers.size()))
        return;
    RecordUndo("child material change");
    CMaterialGroupChildWidget& row = *m_vChildren[static_cast<size_t>(nRow)];
    // An empty selection has no valid data and counts as -1, the same id that the <INVALID> item
    // carries.
    const int32_t nId = row.m_pMaterial->currentData().isValid() ? row.m_pMaterial->currentData().toInt() : -1;
    pSet->m_vMembers[static_cast<size_t>(nRow)].m_nID = nId;
    const SMaterialAsset* pMaterial = nId >= 0 ? m_pAssets->GetMaterial(nId) : nullptr;
    if (pMaterial != nullptr)
    {
        SetRowPreview(row, pMaterial);
        // Needed for more than display: Update writes the row's curve into the member's material,
        // so a curve left over from the previous material would overwrite that of the new one.
        // Clearing the flag keeps the switch from counting as a curve edit.
        row.m_pSeasonCurve->SetCurve(pMaterial->m_SeasonCurve.Get());
        row.m_pSeasonCurve->SetChanged(false);
    }
    Invalidate();
    PaneRequestUpdate();
}

void CAssetMaterialSetPane::ChildMaterialDelete()
{
    SMaterialAsset* pSet = Current();
    const int nRow = RowOfSender(sender());
    if (m_bUpdating || pSet == nullptr || nRow < 0 || nRow >= static_cast<int>(pSet->m_vMembers.size()))
        return;
    RecordUndo("child material change");
    DeleteRow(static_cast<size_t>(nRow));
    pSet = Current();
    // Uses the same index as the deleted row, which keeps the pairing: removing row 1 of A, B, C
    // leaves A and C on both sides.
    pSet->m_vMembers.erase(pSet->m_vMembers.begin() + nRow);
    Invalidate();
    PaneRequestUpdate();
}

void CAssetMaterialSetPane::ChildMaterialSeasonCurve()
{
    SMaterialAsset* pSet = Current();
    const int nRow = RowOfSender(sender());
    if (m_bUpdating || pSet == nullptr || nRow < 0)
        return;
    // Recorded before the editor opens, because the edited curve arrives later through Update,
    // which records no undo step.
    RecordUndo("child material change");
    CMaterialGroupChildWidget& row = *m_vChildren[static_cast<size_t>(nRow)];
    PaneShowCurveEditor({row.m_pSeasonCurve}, row.m_pSeason->mapToGlobal(row.m_pSeason->rect().topRight()));
}

// Takes one undo record for the whole spin. While m_bScrolling is set, ChildMaterialWeightDone
// adds none, so going from 1.0 to 2.0 in many small steps is undone in one.
void CAssetMaterialSetPane::ChildMaterialWeightStartScroll()
{
    if (m_bUpdating || RowOfSender(sender()) < 0 || Current() == nullptr)
        return;
    RecordUndo("child material change");
    m_bScrolling = true;
}

// Passes on values only during a spin, for a live result. Typed digits are ignored here and arrive
// once through editingFinished. The direct call leaves sender() unchanged, so the row is still
// found.
void CAssetMaterialSetPane::ChildMaterialWeightChanged(double)
{
    if (m_bScrolling)
        ChildMaterialWeightDone();
}

void CAssetMaterialSetPane::ChildMaterialWeightDone()
{
    SMaterialAsset* pSet = Current();
    const int nRow = RowOfSender(sender());
    if (m_bUpdating || pSet == nullptr || nRow < 0 || nRow >= static_cast<int>(pSet->m_vMembers.size()))
        return;
    // Narrowed to the member's own type before the comparison below. A typed 0.1 kept as a double
    // would differ from the stored float 0.1, and merely leaving the box would look like a change.
    const float fWeight = static_cast<float>(m_vChildren[static_cast<size_t>(nRow)]->m_pWeight->value());
    SMaterialMember& member = pSet->m_vMembers[static_cast<size_t>(nRow)];
    if (!m_bScrolling)
    {
        if (fWeight == member.m_fWeight)
            return;  // leaving the box without a change
        RecordUndo("child material change");
    }
    member.m_fWeight = fWeight;
    Invalidate();
    PaneRequestUpdate();
}

// Opens the member's material in another pane, using the id stored in the set. Nothing is
// modified, so there is no undo record and no invalidation.
void CAssetMaterialSetPane::ChildMaterialPreviewClicked()
{
    SMaterialAsset* pSet = Current();
    const int nRow = RowOfSender(sender());
    if (m_bUpdating || pSet == nullptr || nRow < 0 || nRow >= static_cast<int>(pSet->m_vMembers.size()))
        return;
    PaneShowAssetInPane(1, pSet->m_vMembers[static_cast<size_t>(nRow)].m_nID, false);
}
