/*
 * Builds the mask dock and keeps its form in step with the mask records of the library.
 * UpdateFromAssets carries a record to the widgets, and the edit slots carry a widget's value
 * back. The slots find the record through m_nCurrentId, and m_bUpdating keeps them quiet while the
 * form is being filled. The spin boxes share one table and one set of slots, with m_bScrolling
 * marking a drag whose undo step is already recorded. Copy, paste and the list dialog run through
 * TImagePaneCommands, with SMaskPaneKind supplying the mask side.
 */
#include "dadedor/asset_panes/AssetMaskPane.h"

#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/asset_panes/AssetAddRemoveDialog.h"
#include "dadedor/asset_panes/AssetFileDrops.h"
#include "dadedor/asset_panes/AssetPaneRefill.h"
#include "dadedor/asset_panes/AssetPaneServices.h"
#include "dadedor/asset_panes/ImagePaneCommands.h"
#include "dadedor/asset_panes/ImagePaneValues.h"
#include "dadedor/asset_panes/RecordListEdits.h"
#include "dadedor/assets/AssetText.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumImage.h"

// The mask pane's record edits and texts for the commands it shares with its sibling.
struct SMaskPaneKind
{
    using Record = SMaskAsset;
    static constexpr const char* kSingular = "Mask";
    static constexpr const char* kPlural = "Masks";
    static constexpr const char* kPasteUndo = "paste mask";
    static constexpr const char* kDuplicateUndo = "duplicate mask";
    static constexpr const char* kListUndo = "masks change";
    static Record Clipboard(const Record& record) { return ClipboardMask(record); }
    static void CopySettings(Record& target, const Record& source) { CopyMaskSettings(target, source); }
    static uint32_t Duplicate(CAssets& assets, uint32_t uiSource) { return DuplicateMask(assets, uiSource); }
    static std::vector<SAssetEditEntry> Entries(const CAssets& assets) { return MaskEntries(assets); }
    static void ApplyEntries(CAssets& assets, std::vector<SAssetEditEntry>& vEntries)
    {
        ApplyMaskEntries(assets, vEntries);
    }
};

namespace {

// Returns the pointer it was given with its own type, so a widget can be created, named and stored
// in one expression.
template <typename T>
T* Named(T* pWidget, const char* pszName)
{
    pWidget->setObjectName(QString::fromLatin1(pszName));
    return pWidget;
}

QLabel* RightLabel(QWidget* pParent, const char* pszName)
{
    auto* pLabel = Named(new QLabel(pParent), pszName);
    pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return pLabel;
}

QLabel* HeadLabel(QWidget* pParent, const char* pszName)
{
    auto* pLabel = Named(new QLabel(pParent), pszName);
    pLabel->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    return pLabel;
}

CDoubleSpinBox* Spin(QWidget* pParent, const char* pszName, EMaskField eRange)
{
    auto* pBox = Named(new CDoubleSpinBox(pParent), pszName);
    // The decimals come before the range because QDoubleSpinBox rounds its limits to the decimals
    // in force; with Qt's default of two, a limit of 0.125 would lose its last digit.
    pBox->setDecimals(3);
    pBox->setSingleStep(0.001);
    const SSpinRange range = MaskFieldRange(eRange);
    pBox->setRange(range.m_dMin, range.m_dMax);
    return pBox;
}

void SetRange(CDoubleSpinBox* pBox, EMaskField eField)
{
    const SSpinRange range = MaskFieldRange(eField);
    pBox->setRange(range.m_dMin, range.m_dMax);
}

} // namespace

void Ui_AssetMaskPane::setupUi(QDockWidget* pPane)
{
    if (pPane->objectName().isEmpty())
        pPane->setObjectName(QStringLiteral("AssetMaskPane"));
    pPane->resize(557, 627);
    pPane->setFocusPolicy(Qt::StrongFocus);
    // Created without a parent: setWidget at the end of this method hands it to the dock, which
    // then owns it and the widgets below it.
    dockWidgetContents = Named(new QWidget(), "dockWidgetContents");
    dockWidgetContents->setMinimumSize(200, 120);
    verticalLayout_2 = Named(new QVBoxLayout(dockWidgetContents), "verticalLayout_2");
    verticalLayout_2->setSpacing(4);
    verticalLayout_2->setContentsMargins(4, 2, 4, 4);
    // The shared header enters the layout before the grid and the stack, which puts it at the top.
    // retranslateUi later sets tooltips on its widgets, so they have to exist by then.
    SAssetPaneHeader::setupUi(dockWidgetContents, verticalLayout_2, true, true);

    gridLayout = Named(new QGridLayout(), "gridLayout");
    gridLayout->setSpacing(5);
    gridLayout->setContentsMargins(0, 0, 0, 5);
    // The label columns 0 and 2 get a stretch of 1, the field columns 1 and 3 get 5.
    for (int i = 0; i < 4; ++i)
        gridLayout->setColumnStretch(i, i % 2 == 0 ? 1 : 5);
    label_6 = RightLabel(dockWidgetContents, "label_6");
    m_pwBehavior = Named(new CNoWheelComboBox(dockWidgetContents), "m_pwBehavior");
    m_pwBehavior->addItems({QStringLiteral("Inclusive"), QStringLiteral("Exclusive")});
    label_7 = RightLabel(dockWidgetContents, "label_7");
    m_pwFuzziness = Spin(dockWidgetContents, "m_pwFuzziness", MASK_FUZZINESS);
    label_5 = RightLabel(dockWidgetContents, "label_5");
    m_pwType = Named(new CNoWheelComboBox(dockWidgetContents), "m_pwType");
    // The row number is stored as m_nType: 0 terrain, 1 texcoord, 2 image. Existing records depend
    // on this order, so rows must not be swapped.
    m_pwType->addItems({QStringLiteral("Terrain"), QStringLiteral("Texcoord"), QStringLiteral("Image")});
    gridLayout->addWidget(label_6, 0, 0);
    gridLayout->addWidget(m_pwBehavior, 0, 1);
    gridLayout->addWidget(label_7, 0, 2);
    gridLayout->addWidget(m_pwFuzziness, 0, 3);
    gridLayout->addWidget(label_5, 1, 0);
    gridLayout->addWidget(m_pwType, 1, 1);
    verticalLayout_2->addLayout(gridLayout);

    // The pages are added as image 0, terrain 1, texcoord 2, which is not the order of the type
    // combo. UpdateFromAssets maps one to the other by hand: type 0 shows page 1, type 1 shows
    // page 2 and type 2 shows page 0.
    m_pwStack = Named(new QStackedWidget(dockWidgetContents), "m_pwStack");

    page = Named(new QWidget(), "page");
    auto* pImage = Named(new QGridLayout(page), "gridLayout_2");
    pImage->setHorizontalSpacing(4);
    pImage->setVerticalSpacing(3);
    pImage->setContentsMargins(0, 5, 0, 0);
    pImage->setColumnStretch(1, 1);
    pImage->setColumnStretch(3, 1);
    pImage->setRowStretch(2, 1);
    label_8 = RightLabel(page, "label_8");
    label_8->setStyleSheet(QStringLiteral("margin-right: 2px;"));
    auto* pFileRow = new QHBoxLayout();
    pFileRow->setSpacing(3);
    m_pwFilename = Named(new QLineEdit(page), "m_pwFilename");
    m_pwFilename->setMaximumHeight(21);
    m_pwBrowse = Named(new QPushButton(page), "m_pwBrowse");
    m_pwBrowse->setMinimumSize(21, 23);
    m_pwBrowse->setMaximumSize(25, 23);
    m_pwReload = Named(new QPushButton(page), "m_pwReload");
    m_pwReload->setFixedSize(25, 23);
    m_pwReload->setIcon(QIcon(QStringLiteral(":/ASSET_RELOAD")));
    pFileRow->addWidget(m_pwFilename);
    pFileRow->addWidget(m_pwBrowse);
    pFileRow->addWidget(m_pwReload);
    pImage->addWidget(label_8, 0, 0);
    pImage->addLayout(pFileRow, 0, 1, 1, 3);
    label_9 = RightLabel(page, "label_9");
    m_pwChannel = Named(new CNoWheelComboBox(page), "m_pwChannel");
    m_pwChannel->setStyleSheet(QStringLiteral("margin-top: 0;"));
    // The row is stored as m_nChannel. A further channel belongs at the end, and the limit of 5 in
    // UpdateFromAssets has to grow with it, else the new row would be shown as Greyscale.
    for (const char* pszChannel : {"Greyscale", "Red", "Green", "Blue", "Alpha"})
        m_pwChannel->addItem(QString::fromLatin1(pszChannel));
    label = RightLabel(page, "label");
    m_pwImageLayerCombo = Named(new QComboBox(page), "m_pwImageLayerCombo");
    m_pwImageLayerCombo->addItems({QStringLiteral("Base"), QStringLiteral("Detail")});
    pImage->addWidget(label_9, 1, 0);
    pImage->addWidget(m_pwChannel, 1, 1);
    pImage->addWidget(label, 1, 2);
    pImage->addWidget(m_pwImageLayerCombo, 1, 3);
    m_pwPreview = Named(new COpenGLPreview(page), "m_pwPreview");
    m_pwPreview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pwPreview->setMinimumSize(20, 20);
    pImage->addWidget(m_pwPreview, 2, 0, 1, 4);
    pImage->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
    m_pwStack->addWidget(page);

    page_2 = Named(new QWidget(), "page_2");
    auto* pTerrain = Named(new QGridLayout(page_2), "gridLayout_3");
    pTerrain->setHorizontalSpacing(4);
    pTerrain->setVerticalSpacing(3);
    pTerrain->setContentsMargins(0, 5, 0, 0);
    pTerrain->setColumnStretch(1, 5);
    pTerrain->setColumnStretch(2, 5);
    label_3 = HeadLabel(page_2, "label_3");
    label_4 = HeadLabel(page_2, "label_4");
    m_pwLabel1 = RightLabel(page_2, "m_pwLabel1");
    m_pwMin1 = Spin(page_2, "m_pwMin1", MASK_SLOPE);
    m_pwMax1 = Spin(page_2, "m_pwMax1", MASK_SLOPE);
    // Both radio buttons have page_2 as parent, so Qt makes them exclude each other without a
    // button group.
    m_pwRelative = Named(new QRadioButton(page_2), "m_pwRelative");
    m_pwRelative->setChecked(true);
    m_pwMin2 = Spin(page_2, "m_pwMin2", MASK_RELATIVE_ELEVATION);
    m_pwMax2 = Spin(page_2, "m_pwMax2", MASK_RELATIVE_ELEVATION);
    m_pwAbsolute = Named(new QRadioButton(page_2), "m_pwAbsolute");
    m_pwAbsMin = Spin(page_2, "m_pwAbsMin", MASK_ABSOLUTE_ELEVATION);
    m_pwAbsMax = Spin(page_2, "m_pwAbsMax", MASK_ABSOLUTE_ELEVATION);
    pTerrain->addWidget(label_3, 0, 1);
    pTerrain->addWidget(label_4, 0, 2);
    pTerrain->addWidget(m_pwLabel1, 1, 0);
    pTerrain->addWidget(m_pwMin1, 1, 1);
    pTerrain->addWidget(m_pwMax1, 1, 2);
    pTerrain->addWidget(m_pwRelative, 2, 0);
    pTerrain->addWidget(m_pwMin2, 2, 1);
    pTerrain->addWidget(m_pwMax2, 2, 2);
    pTerrain->addWidget(m_pwAbsolute, 3, 0);
    pTerrain->addWidget(m_pwAbsMin, 3, 1);
    pTerrain->addWidget(m_pwAbsMax, 3, 2);
    pTerrain->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 2);
    m_pwStack->addWidget(page_2);

    page_3 = Named(new QWidget(), "page_3");
    auto* pTexcoord = Named(new QGridLayout(page_3), "gridLayout_4");
    pTexcoord->setHorizontalSpacing(4);
    pTexcoord->setVerticalSpacing(3);
    pTexcoord->setContentsMargins(0, 0, 0, 0);
    label_11 = HeadLabel(page_3, "label_11");
    label_10 = HeadLabel(page_3, "label_10");
    m_pwLabel1_2 = RightLabel(page_3, "m_pwLabel1_2");
    m_pwLabel1_2->setFixedSize(110, 20);
    m_pwMinU = Spin(page_3, "m_pwMinU", MASK_TEXCOORD);
    m_pwMaxU = Spin(page_3, "m_pwMaxU", MASK_TEXCOORD);
    m_pwLabel2_2 = RightLabel(page_3, "m_pwLabel2_2");
    m_pwLabel2_2->setFixedSize(112, 20);
    m_pwMinV = Spin(page_3, "m_pwMinV", MASK_TEXCOORD);
    m_pwMaxV = Spin(page_3, "m_pwMaxV", MASK_TEXCOORD);
    for (CDoubleSpinBox* pBox : {m_pwMinU, m_pwMaxU, m_pwMinV, m_pwMaxV})
        pBox->setMinimumWidth(100);
    label_2 = RightLabel(page_3, "label_2");
    m_pwUVLayerCombo = Named(new QComboBox(page_3), "m_pwUVLayerCombo");
    m_pwUVLayerCombo->addItems({QStringLiteral("Base"), QStringLiteral("Detail")});
    pTexcoord->addWidget(label_11, 0, 1);
    pTexcoord->addWidget(label_10, 0, 2);
    pTexcoord->addWidget(m_pwLabel1_2, 1, 0);
    pTexcoord->addWidget(m_pwMinU, 1, 1);
    pTexcoord->addWidget(m_pwMaxU, 1, 2);
    pTexcoord->addWidget(m_pwLabel2_2, 2, 0);
    pTexcoord->addWidget(m_pwMinV, 2, 1);
    pTexcoord->addWidget(m_pwMaxV, 2, 2);
    pTexcoord->addWidget(label_2, 3, 1);
    pTexcoord->addWidget(m_pwUVLayerCombo, 3, 2);
    pTexcoord->addItem(new QSpacerItem(100, 42, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 2);
    m_pwStack->addWidget(page_3);
    verticalLayout_2->addWidget(m_pwStack, 1);
    m_pwStack->setCurrentIndex(0);
    pPane->setWidget(dockWidgetContents);
    // Comes last, since it dereferences widgets of all three pages and of the header.
    retranslateUi(pPane);
}

// Sets titles, labels and tooltips only. The combo rows are filled in setupUi, so calling this
// again leaves the selections as they are and sends no index signals.
void Ui_AssetMaskPane::retranslateUi(QDockWidget* pPane)
{
    pPane->setWindowTitle(QStringLiteral("Masks"));
    m_pwDrag->setToolTip(QStringLiteral("Drag this mask and drop it on the model or a generator to use it."));
    m_pwNameCombo->setToolTip(QStringLiteral(
        "Select a mask to edit.\nMasks are applied in the 'Generation' group to control where children can grow."));
    m_pwAddRemove->setToolTip(QStringLiteral("Manage the masks."));
    m_pwAddRemove->setFocusPolicy(Qt::TabFocus);
    m_pwAddSpecial->setToolTip(QStringLiteral("Browse to an image and add it as a mask."));
    m_pwCopyPaste->setToolTip(QStringLiteral("Copy/Paste menu."));
    const QString behaviorTip = QStringLiteral("Control whether this mask controls what passes or what fails.");
    label_6->setText(QStringLiteral("Behavior"));
    label_6->setToolTip(behaviorTip);
    m_pwBehavior->setToolTip(behaviorTip);
    const QString typeTip = QStringLiteral("Select the mask type (objects must pass all applied masks).");
    label_5->setText(QStringLiteral("Type"));
    label_5->setToolTip(typeTip);
    m_pwType->setToolTip(typeTip);
    const QString fuzzTip = QStringLiteral("Adds noise to the result to make mask edges more organic.");
    label_7->setText(QStringLiteral("Fuzziness"));
    label_7->setToolTip(fuzzTip);
    m_pwFuzziness->setToolTip(fuzzTip);
    const QString fileTip = QStringLiteral("Select the filename for the image.");
    label_8->setText(QStringLiteral("Filename"));
    label_8->setToolTip(fileTip);
    m_pwFilename->setToolTip(fileTip);
    m_pwBrowse->setText(QStringLiteral("..."));
    m_pwBrowse->setToolTip(QStringLiteral("Browse to a file."));
    m_pwReload->setToolTip(QStringLiteral("Reload this file."));
    const QString channelTip = QStringLiteral("Select which channel of the image to use.");
    label_9->setText(QStringLiteral("Channel   "));
    label_9->setToolTip(channelTip);
    m_pwChannel->setToolTip(channelTip);
    const QString layerTip =
        QStringLiteral("Selects the texture layer from which to pull the UV coordinates for this mask.");
    label->setText(QStringLiteral("Layer  "));
    label->setToolTip(layerTip);
    m_pwImageLayerCombo->setToolTip(layerTip);
    label_3->setText(QStringLiteral("Min"));
    label_4->setText(QStringLiteral("Max"));
    m_pwLabel1->setText(QStringLiteral("Slope"));
    m_pwLabel1->setToolTip(QStringLiteral("Restrict growth based on the slope."));
    m_pwRelative->setText(QStringLiteral(" Relative elevation"));
    m_pwRelative->setToolTip(
        QStringLiteral("Restrict growth based on relative elevation (0.0 = bottom, 1.0 = top)."));
    m_pwAbsolute->setText(QStringLiteral("Absolute elevation"));
    m_pwAbsolute->setToolTip(
        QStringLiteral("Restrict growth based on the height of the parent mesh in the mesh's units."));
    label_11->setText(QStringLiteral("Min"));
    label_10->setText(QStringLiteral("Max"));
    m_pwLabel1_2->setText(QStringLiteral("U"));
    m_pwLabel1_2->setToolTip(QStringLiteral("Restrict growth based on the U tex coord."));
    m_pwLabel2_2->setText(QStringLiteral("V "));
    m_pwLabel2_2->setToolTip(QStringLiteral("Restrict growth based on the V tex coord."));
    label_2->setText(QStringLiteral("Layer "));
    m_pwUVLayerCombo->setToolTip(QStringLiteral("Selects the texture layer for this mask."));
}

// The order of the steps counts: setupUi creates the widgets, BindForm passes the shared ones to
// the base class, the signals are connected to widgets that now exist, and the last call fills the
// form from whatever library is bound.
CAssetMaskPane::CAssetMaskPane(QWidget* pParent)
    : CImageAssetPane(pParent, {"mask", "Open Mask", "VX_Mask", 4}), m_pUi(new Ui_AssetMaskPane)
{
    // The clipboard record lives outside the library, so it carries no library ID.
    m_Clipboard.m_nID = -1;
    m_pUi->setupUi(this);
    BindForm(*m_pUi, m_pUi->m_pwFilename, m_pUi->m_pwBrowse, m_pUi->m_pwReload);
    // currentIndexChanged is overloaded in Qt 5, so the int version has to be picked by name.
    const auto intSignal = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(m_pUi->m_pwType, intSignal, this, &CAssetMaskPane::TypeChanged);
    connect(m_pUi->m_pwBehavior, intSignal, this, &CAssetMaskPane::Behavior);
    connect(m_pUi->m_pwChannel, intSignal, this, &CAssetMaskPane::Channel);
    connect(m_pUi->m_pwImageLayerCombo, intSignal, this, &CAssetMaskPane::Layer);
    // Both layer combos edit the one m_nLayer through the same slot; they sit on different stack
    // pages, so one of them at most is visible.
    connect(m_pUi->m_pwUVLayerCombo, intSignal, this, &CAssetMaskPane::Layer);
    // clicked comes from the user and not from setChecked, so filling the form does not trigger
    // these two slots.
    connect(m_pUi->m_pwRelative, &QRadioButton::clicked, this, &CAssetMaskPane::TerrainRelative);
    connect(m_pUi->m_pwAbsolute, &QRadioButton::clicked, this, &CAssetMaskPane::TerrainAbsolute);
    // Each row ties a box to a float field of the record and to the undo text of its edits. A new
    // box needs a row here but no slot of its own, as SpinOf finds the row by the sending box.
    // SpinOf returns pointers into this table, so it should stay unchanged after construction.
    m_vSpins = {
        {m_pUi->m_pwFuzziness, &SMaskAsset::m_fFuzziness, "fuzziness change"},
        {m_pUi->m_pwMin1, &SMaskAsset::m_fMinSlope, "min slope change"},
        {m_pUi->m_pwMax1, &SMaskAsset::m_fMaxSlope, "max slope change"},
        {m_pUi->m_pwMin2, &SMaskAsset::m_fMinElevation, "min elevation change"},
        {m_pUi->m_pwMax2, &SMaskAsset::m_fMaxElevation, "max elevation change"},
        {m_pUi->m_pwAbsMin, &SMaskAsset::m_fAbsMinElevation, "abs min elevation change"},
        {m_pUi->m_pwAbsMax, &SMaskAsset::m_fAbsMaxElevation, "abs max elevation change"},
        {m_pUi->m_pwMinU, &SMaskAsset::m_fMinU, "min U change"},
        {m_pUi->m_pwMaxU, &SMaskAsset::m_fMaxU, "max U change"},
        {m_pUi->m_pwMinV, &SMaskAsset::m_fMinV, "min V change"},
        {m_pUi->m_pwMaxV, &SMaskAsset::m_fMaxV, "max V change"},
    };
    // StartSpin and EndSpin bracket a drag, valueChanged delivers the steps in between, and
    // editingFinished delivers a typed value.
    for (const SSpinField& spin : m_vSpins)
    {
        connect(spin.m_pBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &CAssetMaskPane::SpinChanged);
        connect(spin.m_pBox, &QDoubleSpinBox::editingFinished, this, &CAssetMaskPane::SpinDone);
        connect(spin.m_pBox, &CDoubleSpinBox::StartSpin, this, &CAssetMaskPane::SpinStartScroll);
        connect(spin.m_pBox, &CDoubleSpinBox::EndSpin, this, &CAssetMaskPane::EndScroll);
    }
    // Inside a constructor a virtual call reaches this class's version, so an override in a
    // derived class would not run here.
    UpdateFromAssets();
}

CAssetMaskPane::~CAssetMaskPane()
{
    m_Clipboard.m_pGrid.reset();
    // Frees the form struct. The widgets belong to the dock through their Qt parents and go later,
    // in the base class destructors.
    delete m_pUi;
}

// Finds the record by ID each time, because the result points into the library's vector and goes
// stale once records are added, removed or replaced. Null means no library, no selection (ID -1)
// or an ID that the library no longer holds. Use the result at once and do not store it.
SMaskAsset* CAssetMaskPane::Current() const
{
    if (m_pAssets == nullptr || m_nCurrentId < 0)
        return nullptr;
    const int32_t nIndex = MaskIndexOf(*m_pAssets, m_nCurrentId);
    return nIndex >= 0 ? &m_pAssets->GetMasks()[static_cast<size_t>(nIndex)] : nullptr;
}

// The pointer leads into the record itself, so writing through it changes the library. It lives no
// longer than the result of Current().
std::string* CAssetMaskPane::CurrentFilename() const
{
    SMaskAsset* pMask = Current();
    return pMask != nullptr ? &pMask->m_sFilename : nullptr;
}

// Needs a bound library, since m_pAssets is dereferenced here; Current() tests for that itself.
int32_t CAssetMaskPane::IndexOfId(int32_t nId) const { return MaskIndexOf(*m_pAssets, nId); }

void CAssetMaskPane::LoadCurrentImage()
{
    if (SMaskAsset* pMask = Current())
        CAssets::LoadMaskImage(*pMask);
}

int32_t CAssetMaskPane::AddFromFile(const std::string& fileName)
{
    const uint32_t uiIndex = m_pAssets->AddMask(AssetNameFromFile(fileName), -1);
    // Taken after AddMask, because growing the vector may move its records. The returned ID stays
    // usable when this reference no longer is.
    SMaskAsset& mask = m_pAssets->GetMasks()[uiIndex];
    mask.m_sFilename = fileName;
    mask.m_nType = 2;
    // The load receives nothing but the record, so the file name has to be in it beforehand.
    CAssets::LoadMaskImage(mask);
    return mask.m_nID;
}

void CAssetMaskPane::RefreshModel()
{
    if (m_pModel != nullptr)
        m_pModel->RefreshMaskChoices(true, true);
}

// Fills the whole form from the library: it switches the controls on or off, refills the name
// combo, takes the record of the resulting row and shows the stack page of its type. The edit
// slots call it after a change, so it has to cope with an absent library and an empty list as
// well.
void CAssetMaskPane::UpdateFromAssets()
{
    // setCurrentIndex and setValue send the same signals as a user's edit. Without this flag the
    // slots would treat the refill as edits and write to the record while the form is half filled.
    // An early return below would leave the flag set and the slots deaf.
    m_bUpdating = true;
    const bool bAny = m_pAssets != nullptr && !m_pAssets->GetMasks().empty();
    EnablePaneControls(*m_pUi->dockWidgetContents, m_pAssets != nullptr, bAny,
                       {m_pUi->m_pwAddRemove, m_pUi->m_pwAddSpecial, m_pUi->m_pwCopyPaste}, m_vActions,
                       m_bClipboardFull);
    CNoWheelComboBox* pCombo = m_pUi->m_pwNameCombo;
    if (bAny)
    {
        std::vector<SMaskAsset>& v = m_pAssets->GetMasks();
        // The combo row decides the record here and the ID follows from it, not the other way
        // round. The slots then work with the ID, which still names the same mask if its row
        // shifts.
        m_nCurrent = RefillNameCombo(*pCombo, v, pCombo->currentIndex());
        SMaskAsset& r = v[static_cast<size_t>(m_nCurrent)];
        m_nCurrentId = r.m_nID;
        m_pUi->m_pwBehavior->setCurrentIndex(r.m_bExclusive ? 1 : 0);
        m_pUi->m_pwFuzziness->setValue(r.m_fFuzziness);
        // An unknown type is shown as texcoord, in line with the last branch below: type 7 selects
        // row 1 here and stack page 2 there. The record keeps its 7.
        m_pUi->m_pwType->setCurrentIndex(r.m_nType >= 0 && r.m_nType <= 2 ? r.m_nType : 1);
        // Any layer other than 1 is shown as Base.
        const int nLayer = r.m_nLayer == 1 ? 1 : 0;
        if (r.m_nType == 2)
        {
            m_pUi->m_pwStack->setCurrentIndex(0);
            m_pUi->m_pwFilename->setText(QString::fromStdString(r.m_sFilename));
            // A channel outside 0 to 4 is shown as Greyscale, without changing the record.
            m_pUi->m_pwChannel->setCurrentIndex(r.m_nChannel >= 0 && r.m_nChannel < 5 ? r.m_nChannel : 0);
            m_pUi->m_pwImageLayerCombo->setCurrentIndex(nLayer);
            // The preview gets the address of an element of the library's vector, so the form has
            // to be updated again after anything that moves or removes records.
            m_pUi->m_pwPreview->SetMask(&r);
        }
        else
        {
            // The preview keeps no record it does not show.
            m_pUi->m_pwPreview->SetMask(nullptr);
            if (r.m_nType == 0)
            {
                // The limits go in before the values, because a spin box clamps a value to the
                // limits in force when it is set.
                SetRange(m_pUi->m_pwMin1, MASK_SLOPE);
                SetRange(m_pUi->m_pwMax1, MASK_SLOPE);
                SetRange(m_pUi->m_pwMin2, MASK_RELATIVE_ELEVATION);
                SetRange(m_pUi->m_pwMax2, MASK_RELATIVE_ELEVATION);
                m_pUi->m_pwMin1->setValue(r.m_fMinSlope);
                m_pUi->m_pwMax1->setValue(r.m_fMaxSlope);
                m_pUi->m_pwMin2->setValue(r.m_fMinElevation);
                m_pUi->m_pwMax2->setValue(r.m_fMaxElevation);
                m_pUi->m_pwAbsMin->setValue(r.m_fAbsMinElevation);
                m_pUi->m_pwAbsMax->setValue(r.m_fAbsMaxElevation);
                m_pUi->m_pwRelative->setChecked(r.m_bUseRelative);
                m_pUi->m_pwAbsolute->setChecked(!r.m_bUseRelative);
                m_pUi->m_pwStack->setCurrentIndex(1);
                // Only the pair of the chosen mode can be edited. The other pair stays visible
                // with its stored values, which come into use again when the mode is switched
                // back.
                m_pUi->m_pwMin2->setEnabled(r.m_bUseRelative);
                m_pUi->m_pwMax2->setEnabled(r.m_bUseRelative);
                m_pUi->m_pwAbsMin->setEnabled(!r.m_bUseRelative);
                m_pUi->m_pwAbsMax->setEnabled(!r.m_bUseRelative);
            }
            else
            {
                for (CDoubleSpinBox* pBox : {m_pUi->m_pwMinU, m_pUi->m_pwMaxU, m_pUi->m_pwMinV, m_pUi->m_pwMaxV})
                    SetRange(pBox, MASK_TEXCOORD);
                m_pUi->m_pwMinU->setValue(r.m_fMinU);
                m_pUi->m_pwMaxU->setValue(r.m_fMaxU);
                m_pUi->m_pwMinV->setValue(r.m_fMinV);
                m_pUi->m_pwMaxV->setValue(r.m_fMaxV);
                m_pUi->m_pwStack->setCurrentIndex(2);
                m_pUi->m_pwUVLayerCombo->setCurrentIndex(nLayer);
            }
        }
    }
    else
    {
        // With no library or no masks the combo holds one placeholder row. The ID of -1 makes
        // Current() return null, so the edit slots ignore that row.
        pCombo->clear();
        pCombo->addItem(QStringLiteral("No masks"));
        pCombo->setCurrentIndex(0);
        m_nCurrent = -1;
        m_nCurrentId = -1;
        m_pUi->m_pwStack->setCurrentIndex(1);
        // The record shown before may be gone by now, so the preview must not hold on to its
        // address.
        m_pUi->m_pwPreview->SetMask(nullptr);
    }
    m_bUpdating = false;
}

void CAssetMaskPane::TypeChanged(int nIndex)
{
    SMaskAsset* pMask = Current();
    if (m_bUpdating || pMask == nullptr || nIndex < 0)
        return;
    pMask->m_nType = nIndex;
    // Another type means another stack page, so the form is filled again. The fields of the former
    // type stay in the record and reappear when the user switches back.
    UpdateFromAssets();
}

void CAssetMaskPane::Behavior(int nIndex)
{
    // A combo reports index -1 when it has no current row, which is not a value to store.
    if (m_bUpdating || Current() == nullptr || nIndex < 0)
        return;
    // The undo step has to hold the state before the edit, so it is recorded ahead of the write.
    // The record is looked up again afterwards and no pointer is carried across the call.
    RecordUndo("behavior change");
    if (SMaskAsset* pMask = Current())
    {
        pMask->m_bExclusive = nIndex == 1;
        CAssets::LoadMaskImage(*pMask);
    }
    UpdateFromAssets();
    RefreshModel();
}

void CAssetMaskPane::Channel(int nIndex)
{
    if (m_bUpdating || Current() == nullptr || nIndex < 0)
        return;
    RecordUndo("channel change");
    if (SMaskAsset* pMask = Current())
    {
        // Written before the load, which gets just the record and so can find the new channel only
        // there.
        pMask->m_nChannel = nIndex;
        CAssets::LoadMaskImage(*pMask);
    }
    // Hands the preview the record again now that its image has been loaded anew.
    UpdateFromAssets();
    RefreshModel();
}

void CAssetMaskPane::Layer(int nIndex)
{
    if (m_bUpdating || Current() == nullptr || nIndex < 0)
        return;
    RecordUndo("layer change");
    if (SMaskAsset* pMask = Current())
    {
        pMask->m_nLayer = nIndex;
        // Texcoord masks use the layer too, but only an image mask has a picture to load.
        if (pMask->m_nType == 2)
            CAssets::LoadMaskImage(*pMask);
    }
    UpdateFromAssets();
    RefreshModel();
}

void CAssetMaskPane::TerrainRelative(bool bChecked)
{
    SMaskAsset* pMask = Current();
    if (m_bUpdating || pMask == nullptr)
        return;
    // A click leaves an exclusive radio button checked, even if it was checked before, so this
    // slot stores true and TerrainAbsolute stores false.
    pMask->m_bUseRelative = bChecked;
    RefreshModel();
    UpdateFromAssets();
}

void CAssetMaskPane::TerrainAbsolute(bool bChecked)
{
    SMaskAsset* pMask = Current();
    if (m_bUpdating || pMask == nullptr)
        return;
    pMask->m_bUseRelative = !bChecked;
    RefreshModel();
    // The refill also swaps which pair of elevation boxes is enabled.
    UpdateFromAssets();
}

// Matches by address. A sender that is none of the boxes gives null, and so does a null sender, as
// when a slot is called directly and not by a signal; the callers then do nothing.
const CAssetMaskPane::SSpinField* CAssetMaskPane::SpinOf(QObject* pSender) const
{
    for (const SSpinField& spin : m_vSpins)
        if (spin.m_pBox == pSender)
            return &spin;
    return nullptr;
}

void CAssetMaskPane::SpinStartScroll()
{
    const SSpinField* pSpin = SpinOf(sender());
    if (m_bUpdating || pSpin == nullptr || Current() == nullptr)
        return;
    // The one undo step of a whole drag, recorded before its first value arrives. The flag set
    // next tells SpinDone to store the steps without recording more: a drag from 0.1 to 0.2 is
    // undone in one go.
    RecordUndo(pSpin->m_pszUndo);
    m_bScrolling = true;
}

void CAssetMaskPane::SpinChanged(double)
{
    // valueChanged can also fire while a number is being typed. Outside a drag it is ignored, and
    // the value waits for editingFinished. Inside the direct call sender() still names the box,
    // which SpinDone relies on.
    if (m_bScrolling)
        SpinDone();
}

void CAssetMaskPane::SpinDone()
{
    const SSpinField* pSpin = SpinOf(sender());
    if (m_bUpdating || pSpin == nullptr || Current() == nullptr)
        return;
    const float fValue = static_cast<float>(pSpin->m_pBox->value());
    // editingFinished also comes when a box merely loses focus, and an unchanged value should not
    // leave an undo step. The comparison is between floats, as 0.1 held as a double differs from
    // 0.1 held as a float. During a drag the test is skipped.
    if (Current()->*pSpin->m_pField == fValue && !m_bScrolling)
        return;
    if (!m_bScrolling)
        RecordUndo(pSpin->m_pszUndo);
    if (SMaskAsset* pMask = Current())
        pMask->*pSpin->m_pField = fValue;
    // The form is not refilled, since the box already shows the new value.
    RefreshModel();
}

// Nothing is left to store, as SpinChanged has written each step. With the flag down, the next
// typed value records its own undo step again.
void CAssetMaskPane::EndScroll() { m_bScrolling = false; }

void CAssetMaskPane::CopyPaste(int nAction)
{
    // The action number is passed on unread; its meaning is settled in the shared template, so a
    // change there reaches each pane that uses it.
    TImagePaneCommands<CAssetMaskPane, SMaskPaneKind>::CopyPaste(*this, nAction);
}

void CAssetMaskPane::AddRemove() { TImagePaneCommands<CAssetMaskPane, SMaskPaneKind>::AddRemove(*this); }
