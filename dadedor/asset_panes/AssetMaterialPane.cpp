/*
 * Builds the materials dock and fills it from one material record of the bound model's library.
 * SetModel binds the library and picks a position, then UpdateFromAssets refills the widgets from
 * the record at that position, with m_bUpdating set for the duration. Imports from image files and
 * new material sets follow one path: record undo, add the record, fill it, rebuild the ID maps,
 * then refill. The name combo lists materials but not groups, so a combo position and an index
 * into the materials vector are different numbers. The map boxes have no layout manager and are
 * placed by LayoutMapBoxes.
 */
#include "dadedor/asset_panes/AssetMaterialPane.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <QtCore/QBuffer>
#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtCore/QVector>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/asset_panes/AssetAddRemoveDialog.h"
#include "dadedor/asset_panes/AssetDragPayload.h"
#include "dadedor/asset_panes/AssetPaneRefill.h"
#include "dadedor/asset_panes/MaterialImport.h"
#include "dadedor/asset_panes/AssetPaneServices.h"
#include "dadedor/asset_panes/MapDialog.h"
#include "dadedor/asset_panes/MaterialListEdits.h"
#include "dadedor/assets/AssetText.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/property_ui/ColorButton.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "dadedor/property_ui/SplineButton.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumImage.h"

namespace {

// One row for each map slot; the row's position in the table is the slot number.
struct SMapSlotRow
{
    const char* m_pszTitle;
    // Chooses the value widget in CreateMapBox: a color button when true, a number box when false.
    bool m_bColor;
};
// The constructor passes the row index to CreateMapBox as the slot, so reordering rows would put
// titles and value widgets on the wrong maps.
const SMapSlotRow kMapSlots[NUM_MATERIAL_MAPS] = {
    {"Color", true},  {"Opacity", false},    {"Normal", false},      {"Gloss", false}, {"Specular", true},
    {"Metallic", false}, {"Subsurface", true}, {"Subsurface%", false}, {"AO", false}, {"Custom", true},
};

// The sibling files an import looks for, in order; a later match replaces an earlier one.
struct SSibling
{
    // Text handed to FindSiblingMap together with the chosen file's name; the empty suffix belongs
    // to the color row.
    const char* m_pszSuffix;
    int m_nSlot;
    int m_nInvert;  // 1 set TexInvert, 0 clear it, -1 leave it
    bool m_bOffered;  // also offered when the colour map's file changes in the map dialog
};
// The order settles conflicts, for the file and for the invert flag alike. If both a _Roughness
// and a _Gloss sibling exist, the first stores its file with invert set, then the second
// overwrites the file and clears invert, so the gloss file is used as it is. With _Roughness
// alone, invert stays set.
const SSibling kSiblings[] = {
    {"", MAP_COLOR, -1, false},
    {"_Opacity", MAP_OPACITY, -1, true},
    {"_NRM", MAP_NORMAL, -1, true},
    {"_Normal", MAP_NORMAL, -1, true},
    {"_AO", MAP_AO, -1, true},
    {"_AmbientOcclusion", MAP_AO, -1, true},
    {"_Subsurface", MAP_SUBSURFACE_COLOR, -1, true},
    {"_SubsurfaceColor", MAP_SUBSURFACE_COLOR, -1, true},
    {"_SubsurfaceAmount", MAP_SUBSURFACE_AMOUNT, -1, true},
    {"_Roughness", MAP_GLOSS, 1, false},
    {"_Gloss", MAP_GLOSS, 0, false},
};

QLabel* Label(QWidget* pParent, const char* pszName)
{
    auto* pLabel = new QLabel(pParent);
    pLabel->setObjectName(QString::fromLatin1(pszName));
    return pLabel;
}

// Clamps each channel to 0..1, the range QColor::fromRgbF accepts, so a stored 1.5 is shown as
// 1.0. Only the displayed color is clamped; the record keeps its value. Alpha is fixed at opaque.
QColor SlotColor(const SMaterialMap& map)
{
    auto unit = [](float f) { return static_cast<double>(std::max(0.0f, std::min(f, 1.0f))); };
    return QColor::fromRgbF(unit(map.m_fColorX), unit(map.m_fColorY), unit(map.m_fColorZ), 1.0);
}

// Lays the settings' boxes out in two columns when the viewport is wide enough for them at their
// minimum widths, else in one.
class CSettingsColumns : public QObject
{
public:
    // Being a child of the viewport, the object is deleted with it, so the creator need not keep
    // the pointer. The order of the boxes decides their cells.
    CSettingsColumns(QWidget* pViewport, QGridLayout* pGrid, std::initializer_list<QWidget*> boxes)
        : QObject(pViewport), m_pGrid(pGrid), m_vBoxes(boxes)
    {
        pViewport->installEventFilter(this);
    }
    // Watches without consuming: the event goes on to the viewport's normal handling. By the time
    // a resize event arrives, width() already gives the new width.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Resize)
            Arrange(static_cast<QWidget*>(pWatched)->width());
        return QObject::eventFilter(pWatched, pEvent);
    }

private:
    // Even-numbered boxes share the left column and odd ones the right, so each column needs the
    // widest minimum among its own boxes. With minimums 150, 200, 180 and 170, spacing 4 and no
    // margins, two columns need 180 + 200 + 4 = 384: a viewport 384 wide gets two columns, one of
    // 383 gets one.
    void Arrange(int nWidth)
    {
        int anColumn[2] = {0, 0};
        for (int i = 0; i < m_vBoxes.size(); ++i)
            anColumn[i % 2] = std::max(anColumn[i % 2], m_vBoxes[i]->minimumSizeHint().width());
        const QMargins m = m_pGrid->contentsMargins();
        const int nTwoColumns = anColumn[0] + anColumn[1] + m_pGrid->horizontalSpacing() + m.left() + m.right();
        const int nColumns = nTwoColumns <= nWidth ? 2 : 1;
        // Most resizes do not cross the threshold, and returning here spares the grid from being
        // rebuilt on each of them.
        if (nColumns == m_nColumns)
            return;
        m_nColumns = nColumns;
        for (int i = 0; i < m_vBoxes.size(); ++i)
        {
            // Each box leaves its old cell before taking the new one. Box 3 goes to row 1, column
            // 1 with two columns, and to row 3, column 0 with one.
            m_pGrid->removeWidget(m_vBoxes[i]);
            m_pGrid->addWidget(m_vBoxes[i], i / nColumns, i % nColumns);
        }
        // An empty second column that kept its stretch would still claim half of the width, so the
        // stretch is dropped in the single-column case.
        m_pGrid->setColumnStretch(1, nColumns == 2 ? 1 : 0);
    }

    QGridLayout* m_pGrid;
    QVector<QWidget*> m_vBoxes;
    // Must agree with the arrangement setupUi makes, which is two columns; otherwise the early
    // return in Arrange would skip a rearrangement that is needed.
    int m_nColumns = 2;
};

} // namespace

// Creates the widgets from top to bottom: header, preview, scrolling settings, scrolling maps. The
// map boxes are not made here, since they need m_pMaps to exist first; the constructor adds them
// afterwards.
void Ui_AssetMaterialPane::setupUi(QDockWidget* pPane)
{
    pPane->setObjectName(QStringLiteral("AssetMaterialPane"));
    pPane->resize(455, 782);
    pPane->setFocusPolicy(Qt::StrongFocus);
    pPane->setAcceptDrops(true);
    dockWidgetContents = new QWidget();
    dockWidgetContents->setObjectName(QStringLiteral("dockWidgetContents"));
    // The dock area keeps the width it is given; the pane squeezes rather than widening it.
    dockWidgetContents->setMinimumSize(200, 120);
    verticalLayout_3 = new QVBoxLayout(dockWidgetContents);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(4);
    verticalLayout_3->setContentsMargins(4, 2, 4, 4);
    SAssetPaneHeader::setupUi(dockWidgetContents, verticalLayout_3, true, false);
    m_pwAddSpecial->setIcon(QIcon());  // the material form has none: the style sheet draws it
    m_pwAddSpecial->setLayoutDirection(Qt::RightToLeft);
    m_pwAddSpecial->setAutoFillBackground(false);

    m_pwPreview = new COpenGLPreview(dockWidgetContents);
    m_pwPreview->setObjectName(QStringLiteral("m_pwPreview"));
    m_pwPreview->setMinimumSize(10, 0);
    verticalLayout_3->addWidget(m_pwPreview);

    // The settings keep their sizes and scroll when the pane is smaller than they are.
    m_pSettingsScroll = new QScrollArea(dockWidgetContents);
    m_pSettingsScroll->setObjectName(QStringLiteral("m_pSettingsScroll"));
    m_pSettingsScroll->setFrameShape(QFrame::NoFrame);
    m_pSettingsScroll->setWidgetResizable(true);
    m_pSettingsScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* pSettings = new QWidget();
    pSettings->setObjectName(QStringLiteral("m_pSettings"));
    m_pSettingsScroll->setWidget(pSettings);
    gridLayout = new QGridLayout(pSettings);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(4);
    gridLayout->setColumnStretch(0, 1);
    gridLayout->setColumnStretch(1, 1);

    groupBox = new QGroupBox(pSettings);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* verticalLayout_4 = new QVBoxLayout(groupBox);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    verticalLayout_4->setContentsMargins(4, 2, 4, 4);
    auto* horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(4);
    label = Label(groupBox, "label");
    label->setLayoutDirection(Qt::RightToLeft);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pwTwoSided = new QCheckBox(groupBox);
    m_pwTwoSided->setObjectName(QStringLiteral("m_pwTwoSided"));
    label_4 = Label(groupBox, "label_4");
    m_pwSeason = new CSplineButton(groupBox);
    m_pwSeason->setObjectName(QStringLiteral("m_pwSeason"));
    horizontalLayout_2->addWidget(label);
    horizontalLayout_2->addWidget(m_pwTwoSided);
    horizontalLayout_2->addItem(new QSpacerItem(4, 4, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_2->addWidget(label_4);
    horizontalLayout_2->addWidget(m_pwSeason);
    verticalLayout_4->addLayout(horizontalLayout_2);
    m_pMakeNewGroup = new QPushButton(groupBox);
    m_pMakeNewGroup->setObjectName(QStringLiteral("m_pMakeNewGroup"));
    verticalLayout_4->addWidget(m_pMakeNewGroup);
    verticalLayout_4->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    gridLayout->addWidget(groupBox, 0, 0);

    groupBox_2 = new QGroupBox(pSettings);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    auto* verticalLayout_6 = new QVBoxLayout(groupBox_2);
    verticalLayout_6->setObjectName(QStringLiteral("verticalLayout_6"));
    verticalLayout_6->setSpacing(4);
    verticalLayout_6->setContentsMargins(4, 2, 4, 4);
    m_pMeshLayout = new QVBoxLayout();
    m_pMeshLayout->setObjectName(QStringLiteral("m_pMeshLayout"));
    m_pMeshLayout->setSpacing(4);
    verticalLayout_6->addLayout(m_pMeshLayout, 1);
    auto* horizontalLayout_5 = new QHBoxLayout();
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setSpacing(4);
    auto* label_2 = Label(groupBox_2, "label_2");
    label_2->setText(QStringLiteral("Unwrap"));
    m_pUnwrapAction = new QComboBox(groupBox_2);
    m_pUnwrapAction->setObjectName(QStringLiteral("m_pUnwrapAction"));
    // The entry's index is the value compared with m_nUnwrapAction during a refill, so entries
    // must keep their order. The same holds for the atlas combo below.
    m_pUnwrapAction->addItems({QStringLiteral("Share"), QStringLiteral("Separate")});
    m_pAddMeshButton = new QPushButton(groupBox_2);
    m_pAddMeshButton->setObjectName(QStringLiteral("m_pAddMeshButton"));
    horizontalLayout_5->addWidget(label_2);
    horizontalLayout_5->addWidget(m_pUnwrapAction);
    horizontalLayout_5->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_5->setStretch(2, 1);
    horizontalLayout_5->addWidget(m_pAddMeshButton);
    verticalLayout_6->addLayout(horizontalLayout_5);
    gridLayout->addWidget(groupBox_2, 0, 1);

    groupBox_4 = new QGroupBox(pSettings);
    groupBox_4->setObjectName(QStringLiteral("groupBox_4"));
    auto* formLayout_2 = new QFormLayout(groupBox_4);
    formLayout_2->setObjectName(QStringLiteral("formLayout_2"));
    formLayout_2->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    formLayout_2->setHorizontalSpacing(4);
    formLayout_2->setVerticalSpacing(4);
    formLayout_2->setContentsMargins(4, 2, 4, 4);
    auto* horizontalLayout_4 = new QHBoxLayout();
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->setSpacing(4);
    m_pVariation1 = new CColorButton(groupBox_4);
    m_pVariation1->setObjectName(QStringLiteral("m_pVariation1"));
    m_pVariation2 = new CColorButton(groupBox_4);
    m_pVariation2->setObjectName(QStringLiteral("m_pVariation2"));
    m_pVariation3 = new CColorButton(groupBox_4);
    m_pVariation3->setObjectName(QStringLiteral("m_pVariation3"));
    horizontalLayout_4->addWidget(m_pVariation1);
    horizontalLayout_4->addWidget(m_pVariation2);
    horizontalLayout_4->addWidget(m_pVariation3);
    formLayout_2->setLayout(0, QFormLayout::SpanningRole, horizontalLayout_4);
    label_13 = Label(groupBox_4, "label_13");
    m_pVariationAmount = new QSlider(Qt::Horizontal, groupBox_4);
    m_pVariationAmount->setObjectName(QStringLiteral("m_pVariationAmount"));
    // The slider carries the square of the variation amount times 10000, as UpdateFromAssets
    // computes it, so the range stands for amounts from 0 to 1.
    m_pVariationAmount->setRange(0, 10000);
    formLayout_2->setWidget(1, QFormLayout::LabelRole, label_13);
    formLayout_2->setWidget(1, QFormLayout::FieldRole, m_pVariationAmount);
    gridLayout->addWidget(groupBox_4, 1, 0);

    groupBox_3 = new QGroupBox(pSettings);
    groupBox_3->setObjectName(QStringLiteral("groupBox_3"));
    auto* formLayout = new QFormLayout(groupBox_3);
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    formLayout->setHorizontalSpacing(0);
    formLayout->setVerticalSpacing(4);
    formLayout->setContentsMargins(4, 2, 4, 4);
    auto* label_12 = Label(groupBox_3, "label_12");
    label_12->setText(QStringLiteral("Max resolution"));
    m_pwResolutionCombo = new QComboBox(groupBox_3);
    m_pwResolutionCombo->setObjectName(QStringLiteral("m_pwResolutionCombo"));
    m_pwResolutionCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The record stores the entry's index, not the pixel size: a stored 2 selects "4096".
    // Inserting or reordering entries would change the meaning of saved materials.
    for (const char* pszItem : {"Default", "Original", "4096", "2048", "1024", "512", "256"})
        m_pwResolutionCombo->addItem(QString::fromLatin1(pszItem));
    formLayout->addRow(label_12, m_pwResolutionCombo);
    label_7 = Label(groupBox_3, "label_7");
    label_7->setMinimumWidth(80);
    m_pwUnwrapScale = new CDoubleSpinBox(groupBox_3);
    m_pwUnwrapScale->setObjectName(QStringLiteral("m_pwUnwrapScale"));
    m_pwUnwrapScale->setDecimals(3);
    m_pwUnwrapScale->setRange(0.0, 99.99);
    m_pwUnwrapScale->setSingleStep(0.001);
    formLayout->addRow(label_7, m_pwUnwrapScale);
    m_pwUserDataLabel = Label(groupBox_3, "m_pwUserDataLabel");
    m_pwUserData = new QLineEdit(groupBox_3);
    m_pwUserData->setObjectName(QStringLiteral("m_pwUserData"));
    formLayout->addRow(m_pwUserDataLabel, m_pwUserData);
    m_pAtlasLabel = Label(groupBox_3, "m_pAtlasLabel");
    m_pAtlas = new QComboBox(groupBox_3);
    m_pAtlas->setObjectName(QStringLiteral("m_pAtlas"));
    m_pAtlas->addItems({QStringLiteral("Default"), QStringLiteral("Force in"), QStringLiteral("Force out")});
    formLayout->addRow(m_pAtlasLabel, m_pAtlas);
    gridLayout->addWidget(groupBox_3, 1, 1);
    // The boxes are listed in the order of the cells they were just given, row by row, so the
    // starting grid matches what Arrange would produce for two columns.
    new CSettingsColumns(m_pSettingsScroll->viewport(), gridLayout, {groupBox, groupBox_2, groupBox_4, groupBox_3});
    verticalLayout_3->addWidget(m_pSettingsScroll);

    m_pMapsScroll = new QScrollArea(dockWidgetContents);
    m_pMapsScroll->setObjectName(QStringLiteral("m_pMapsScroll"));
    m_pMapsScroll->setWidgetResizable(true);
    m_pMapsScroll->setMinimumHeight(1);  // the pane may shrink to its settings; the maps scroll
    scrollAreaWidgetContents = new QWidget();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollAreaWidgetContents->setGeometry(0, 0, 445, 480);
    auto* verticalLayout_2 = new QVBoxLayout(scrollAreaWidgetContents);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    // This widget gets no layout of its own: LayoutMapBoxes positions its children and sets its
    // minimum height, from which the scroll area learns when to scroll.
    m_pMaps = new QWidget(scrollAreaWidgetContents);
    m_pMaps->setObjectName(QStringLiteral("m_pMaps"));
    m_pMaps->setMinimumSize(10, 10);
    verticalLayout_2->addWidget(m_pMaps);
    m_pMapsScroll->setWidget(scrollAreaWidgetContents);
    // Stretch 1 gives the maps the height left over by the preview and the settings, which are
    // added with no stretch.
    verticalLayout_3->addWidget(m_pMapsScroll, 1);
    pPane->setWidget(dockWidgetContents);
    retranslateUi(pPane);
}

// Sets the texts of widgets that are members of the form. The "Unwrap" and "Max resolution" labels
// are locals of setupUi and get their texts there.
void Ui_AssetMaterialPane::retranslateUi(QDockWidget* pPane)
{
    pPane->setWindowTitle(QStringLiteral("Materials"));
    m_pwDrag->setToolTip(QStringLiteral("Drag this material and drop it on the model or a generator to use it"));
    m_pwNameCombo->setToolTip(QStringLiteral("Select a material to edit.\nMaterials are applied to geometry by "
                                             "dragging/dropping\nor selecting them from material properties."));
    m_pwAddRemove->setToolTip(QStringLiteral("Manage the materials."));
    m_pwAddSpecial->setToolTip(QStringLiteral("Broswe for a material and add it the list automatically."));
    groupBox->setTitle(QStringLiteral("Settings"));
    label->setText(QStringLiteral("Two-sided"));
    label->setToolTip(QStringLiteral("Face culling."));
    label_4->setText(QStringLiteral("Season"));
    m_pMakeNewGroup->setText(QStringLiteral("Make New Set..."));
    groupBox_2->setTitle(QStringLiteral("Meshes"));
    m_pAddMeshButton->setText(QStringLiteral("Add"));
    groupBox_4->setTitle(QStringLiteral("Variations"));
    label_13->setText(QStringLiteral("Amount"));
    groupBox_3->setTitle(QStringLiteral("Other"));
    label_7->setText(QStringLiteral("Unwrapping scale"));
    const QString unwrapTip = QStringLiteral("Scale the size of this material in unwrapped maps.");
    label_7->setToolTip(unwrapTip);
    m_pwUnwrapScale->setToolTip(unwrapTip);
    m_pwUserDataLabel->setText(QStringLiteral("User data"));
    const QString userTip = QStringLiteral("String associated with this material that can be retrieved via the SDK.");
    m_pwUserDataLabel->setToolTip(userTip);
    m_pwUserData->setToolTip(userTip);
    m_pAtlasLabel->setText(QStringLiteral("Atlas"));
}

// The order matters: the form comes first, then the map boxes that live inside it, then the season
// curve, and last the refill, which writes to all of them.
CAssetMaterialPane::CAssetMaterialPane(QWidget* pParent)
    : CMaterialAssetPane(pParent, false), m_pUi(new Ui_AssetMaterialPane)
{
    m_pUi->setupUi(this);
    for (int i = 0; i < NUM_MATERIAL_MAPS; ++i)
        CreateMapBox(kMapSlots[i].m_pszTitle, i, kMapSlots[i].m_bColor);
    BindHeader(*m_pUi);
    connect(m_pUi->m_pwAddSpecial, &QPushButton::clicked, this, &CAssetMaterialPane::AddSpecial);
    connect(m_pUi->m_pwUserData, &QLineEdit::editingFinished, this, &CAssetMaterialPane::UserData);
    connect(m_pUi->m_pwTwoSided, &QCheckBox::toggled, this, &CAssetMaterialPane::TwoSidedToggled);
    connect(m_pUi->m_pwUnwrapScale, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &CAssetMaterialPane::UnwrapScaleChanged);
    connect(m_pUi->m_pwUnwrapScale, &QDoubleSpinBox::editingFinished, this, &CAssetMaterialPane::UnwrapScaleDone);
    connect(m_pUi->m_pwUnwrapScale, &CDoubleSpinBox::StartSpin, this, &CAssetMaterialPane::UnwrapScaleStartScroll);
    connect(m_pUi->m_pwUnwrapScale, &CDoubleSpinBox::EndSpin, this, &CAssetMaterialPane::EndScroll);
    connect(m_pUi->m_pwResolutionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAssetMaterialPane::ResolutionComboChanged);
    connect(m_pUi->m_pMakeNewGroup, &QPushButton::clicked, this, &CAssetMaterialPane::MakeGroup);
    connect(m_pUi->m_pVariationAmount, &QSlider::valueChanged, this, &CAssetMaterialPane::VariationAmountChange);
    for (CColorButton* pButton : {m_pUi->m_pVariation1, m_pUi->m_pVariation2, m_pUi->m_pVariation3})
        connect(pButton, &QPushButton::clicked, this, &CAssetMaterialPane::VariationColorClicked);
    connect(m_pUi->m_pAddMeshButton, &QPushButton::clicked, this, &CAssetMaterialPane::AddMesh);
    connect(m_pUi->m_pUnwrapAction, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAssetMaterialPane::UnwrapActionChanged);
    connect(m_pUi->m_pAtlas, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAssetMaterialPane::AtlasChanged);
    // Replaces the object name given in setupUi, so style sheet selectors and findChild must use
    // "CurveButton" for this widget.
    m_pUi->m_pwSeason->setObjectName(QStringLiteral("CurveButton"));
    connect(m_pUi->m_pwSeason, &QPushButton::clicked, this, &CAssetMaterialPane::SlotSeasonCurve);

    LumPropertyContainer::SetName("Material");
    // Has to exist before UpdateFromAssets, which touches the curve even when there is no material
    // to show.
    m_pSeasonCurve = new CSplineProperty("SeasonCurve", this);
    m_pSeasonCurve->m_bHasParentCurves = false;
    m_pSeasonCurve->m_bHasProfileCurve = true;
    m_pSeasonCurve->OnEdited();
    UpdateFromAssets();
    LayoutMapBoxes();
}

// Frees the struct of widget pointers, not the widgets: those are children of the dock and are
// deleted by the QWidget destructor afterwards.
CAssetMaterialPane::~CAssetMaterialPane()
{
    delete m_pUi;
    delete m_pSeasonCurve;
}

LumTypeId CAssetMaterialPane::GetTypeId() const { return LumTypeId{{0x6A1C27E3u, 0x4F0B9D12u, 0x8E73A5C4u, 0x1D29B650u}}; }

// Builds the box of one slot: a value widget, a texture button and a small toggle for the map's
// image. All boxes are connected to the same slots of the pane, with no slot number in the
// connection. The widgets are kept in arrays indexed by nSlot, and UpdateFromAssets finds out by
// qobject_cast which kind of value widget a slot has.
void CAssetMaterialPane::CreateMapBox(const char* pszTitle, int nSlot, bool bColor)
{
    auto* pBox = new QGroupBox(QString::fromLatin1(pszTitle), this);
    auto* pLayout = new QVBoxLayout(pBox);
    pLayout->setContentsMargins(1, 1, 1, 1);
    pLayout->setSpacing(3);
    if (bColor)
    {
        auto* pButton = new CColorButton(pBox);
        pButton->setObjectName(QStringLiteral("MapColor"));
        pButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        connect(pButton, &QPushButton::clicked, this, &CAssetMaterialPane::MapColorButton);
        connect(pButton, &CColorButton::pasteColor, this, &CAssetMaterialPane::ColorChanged);
        m_pMapValues[nSlot] = pButton;
    }
    else
    {
        auto* pNumber = new CDoubleSpinBox(pBox);
        pNumber->setObjectName(QStringLiteral("MapNumber"));
        pNumber->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // With the spin box's default of two decimals, a step of 0.001 would be rounded away.
        pNumber->setDecimals(3);
        pNumber->setSingleStep(0.001);
        pNumber->setRange(0.0, 99.99);
        connect(pNumber, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &CAssetMaterialPane::MapValueChanged);
        connect(pNumber, &QDoubleSpinBox::editingFinished, this, &CAssetMaterialPane::MapValueDone);
        connect(pNumber, &CDoubleSpinBox::StartSpin, this, &CAssetMaterialPane::MapValueStartScroll);
        connect(pNumber, &CDoubleSpinBox::EndSpin, this, &CAssetMaterialPane::EndScroll);
        m_pMapValues[nSlot] = pNumber;
    }
    pLayout->addWidget(m_pMapValues[nSlot]);
    auto* pTexture = new COpenGLPushButton(pBox);
    pTexture->setObjectName(QStringLiteral("MapTexture"));
    pTexture->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    pTexture->SetAcceptDrops(true);
    connect(pTexture, &QPushButton::clicked, this, &CAssetMaterialPane::MapImageButton);
    connect(pTexture, &COpenGLPushButton::FileDropped, this, &CAssetMaterialPane::TextureFileDropped);
    pLayout->addWidget(pTexture);
    m_pMapTextures[nSlot] = pTexture;
    // Left out of the box's layout on purpose, because it lies on top of the texture button;
    // LayoutMapBoxes moves it there once the button's place is known.
    auto* pEnabled = new QToolButton(pBox);
    pEnabled->setObjectName(QStringLiteral("MapEnabled"));
    pEnabled->setCheckable(true);
    pEnabled->setFixedSize(16, 16);
    pEnabled->setToolTip(QStringLiteral("Use the map's image"));
    pEnabled->raise();
    connect(pEnabled, &QToolButton::clicked, this, &CAssetMaterialPane::MapEnabledButton);
    m_pMapEnabled[nSlot] = pEnabled;
    m_pMapBoxes[nSlot] = pBox;
    // Changing the parent hides a widget, so the box stays invisible until LayoutMapBoxes calls
    // show() on it.
    pBox->setParent(m_pUi->m_pMaps);
}

// Finds the widest box, with a height of 4/3 of its width, at which all maps fit into the viewport
// without scrolling. The result depends only on the arguments. For 445 by 480 at scale 1, doubling
// stops between 80 and 160 and the bisection ends at 111: four columns, three rows of 148, 444 in
// total. At 112 only three columns fit, and four rows of 149 are too high.
CAssetMaterialPane::SMapGrid CAssetMaterialPane::ComputeMapGrid(int nWidth, int nHeight, float fDisplayScale)
{
    // A larger w can only raise the box height and the number of rows, so once a width fails,
    // wider ones fail too; the bisection relies on this. The row count is rounded up: ten maps in
    // four columns take three rows. Callers start at 10, so w is not zero.
    auto fits = [nWidth, nHeight](int w) {
        const int h = (4 * w) / 3;
        const int c = std::max(1, nWidth / w);
        const int r = (NUM_MATERIAL_MAPS + c - 1) / c;
        return r * h <= nHeight;
    };
    int w = 10, f = 10;
    // Leaves f at the last width that fits and w at the first that does not. The bound keeps 4 * w
    // far from integer overflow. If not even 10 fits, as with a viewport of no height, both stay
    // at 10.
    while (fits(w) && w < (1 << 20))
    {
        f = w;
        w *= 2;
    }
    // Ten halvings narrow a gap of up to 1024 to a single pixel; further passes then change
    // nothing.
    for (int i = 0; i < 10; ++i)
    {
        const int m = (f + w) / 2;
        if (fits(m))
            f = m;
        else
            w = m;
    }
    SMapGrid grid;
    // The lower limit keeps boxes usable: 100 pixels at scale 1, 150 at scale 2. When it wins over
    // the fitted width, the grid becomes higher than the viewport and the maps scroll. A 200 by
    // 100 viewport at scale 1 gets two columns and five rows of 133.
    grid.m_nBoxWidth = std::max(f, static_cast<int>((static_cast<double>(fDisplayScale) + 1.0) * 50.0));
    grid.m_nColumns = std::max(1, nWidth / grid.m_nBoxWidth);
    // Shares the leftover width among the columns: 350 pixels with boxes of 100 give three columns
    // of 116. The cell height still follows from the box width, so this widening does not undo the
    // vertical fit.
    grid.m_nCellWidth = nWidth / grid.m_nColumns;
    grid.m_nCellHeight = (4 * grid.m_nBoxWidth) / 3;
    const int nRows = (NUM_MATERIAL_MAPS + grid.m_nColumns - 1) / grid.m_nColumns;
    // Equal to all rows less 4 pixels, because the gap below the last row is not needed: three
    // rows of 148 give 440.
    grid.m_nMinimumHeight = (nRows - 1) * grid.m_nCellHeight + grid.m_nCellHeight - 4;
    return grid;
}

// Places the boxes row by row from the viewport's current size. It runs in the constructor and on
// resize, show and refill, and calling it again with the same size gives the same result.
void CAssetMaterialPane::LayoutMapBoxes()
{
    const QWidget* pViewport = m_pUi->m_pMapsScroll->viewport();
    const SMapGrid grid = ComputeMapGrid(pViewport->width(), pViewport->height(), PaneDisplayScale());
    for (int i = 0; i < NUM_MATERIAL_MAPS; ++i)
    {
        QGroupBox* pBox = m_pMapBoxes[i];
        if (pBox == nullptr)
            continue;
        const int nColumn = i % grid.m_nColumns, nRow = i / grid.m_nColumns;
        // Takes 4 pixels off each cell as the gap to the next box on the right and below.
        pBox->setFixedSize(grid.m_nCellWidth - 4, grid.m_nCellHeight - 4);
        pBox->move(nColumn * grid.m_nCellWidth, nRow * grid.m_nCellHeight);
        // Applies the box's layout at once. Without this the texture button could still report its
        // old position, and the toggle would be moved to the wrong place on the next step.
        if (pBox->layout() != nullptr)
            pBox->layout()->activate();
        // Both widgets are children of the same box, so the position can be taken over unchanged;
        // this puts the toggle in the image's top left corner.
        m_pMapEnabled[i]->move(m_pMapTextures[i]->pos());
        m_pMapEnabled[i]->raise();
        pBox->show();
    }
    m_pUi->m_pMaps->setMinimumHeight(grid.m_nMinimumHeight);
}

// Limits the preview to a fifth of the pane's height, for example 156 pixels of 782, which leaves
// the rest to the settings and maps.
void CAssetMaterialPane::resizeEvent(QResizeEvent* pEvent)
{
    QDockWidget::resizeEvent(pEvent);
    m_pUi->m_pwPreview->setMaximumHeight(height() / 5);
    LayoutMapBoxes();
}

// Sizes read before the first show may not have been laid out yet, so the boxes are placed again
// here.
void CAssetMaterialPane::showEvent(QShowEvent* pEvent)
{
    QDockWidget::showEvent(pEvent);
    LayoutMapBoxes();
}

// Builds the undo text from the slot's map name in lower case, followed by " change". Call it
// before altering the slot, as the undo step is recorded ahead of the edit elsewhere in this pane.
void CAssetMaterialPane::RecordSlotUndo(int nSlot)
{
    std::string text = GetMaterialMapName(nSlot);
    MakeLowerCase(text);
    RecordUndo(text + " change");
}

// Compares record addresses, so the main preview is handed a material only when the record is
// another one or has moved. The map buttons are updated on each call, because their maps may have
// changed within the same record. A null material is passed on as null.
void CAssetMaterialPane::PointPreviews()
{
    SMaterialAsset* pMaterial = Current();
    if (pMaterial != m_pShownMaterial)
    {
        m_pShownMaterial = pMaterial;
        m_pUi->m_pwPreview->SetMaterial(pMaterial);
    }
    for (int i = 0; i < NUM_MATERIAL_MAPS; ++i)
        m_pMapTextures[i]->UpdatePreview(pMaterial, i);
}

// Binds the library, or unbinds it for a null model, and refills the pane. If the model names a
// picked asset, that material becomes the selection. The position skips groups, as the combo does:
// with material A, group S and material B, picking B gives position 1, not its vector index 2.
void CAssetMaterialPane::SetModel(CTreeModel* pModel)
{
    m_pModel = pModel;
    m_pAssets = pModel != nullptr ? &pModel->GetAssets() : nullptr;
    if (pModel != nullptr && pModel->m_nPickedAssetId != -1)
    {
        int nPosition = 0;
        for (const SMaterialAsset& material : m_pAssets->GetMaterials())
        {
            if (material.m_bIsGroup)
                continue;
            if (material.m_nID == pModel->m_nPickedAssetId)
            {
                // The combo still holds the entries of the previous refill, so a change of index
                // must not reach the connected slots before the new refill.
                const QSignalBlocker block(m_pUi->m_pwNameCombo);
                // If the old entries are too few for the position, setCurrentIndex could not hold
                // it. It is then parked in a property that UpdateFromAssets reads in place of the
                // current index.
                if (nPosition < m_pUi->m_pwNameCombo->count())
                    m_pUi->m_pwNameCombo->setCurrentIndex(nPosition);
                else
                    m_pUi->m_pwNameCombo->setProperty("pendingPosition", nPosition);
                break;
            }
            ++nPosition;
        }
    }
    UpdateFromAssets();
}

// Copies the current record into every widget, or shows the empty state when there is no library
// or it holds nothing but groups. The selection is kept by combo position, unless SetModel has
// parked another one.
void CAssetMaterialPane::UpdateFromAssets()
{
    ++m_nRefills;
    // Setting values below emits the same signals as an edit by the user. The flag marks them as
    // part of a refill and must stay set until the last widget is written.
    m_bUpdating = true;
    LayoutMapBoxes();
    bool bAny = false;
    if (m_pAssets != nullptr)
        for (const SMaterialAsset& material : m_pAssets->GetMaterials())
            bAny = bAny || !material.m_bIsGroup;
    EnablePaneControls(*m_pUi->dockWidgetContents, m_pAssets != nullptr, bAny,
                       {m_pUi->m_pwAddRemove, m_pUi->m_pwAddSpecial, m_pUi->m_pwCopyPaste}, m_vActions,
                       m_bClipboardFull);
    CNoWheelComboBox* pCombo = m_pUi->m_pwNameCombo;
    if (m_pAssets != nullptr && bAny)
    {
        int nPosition = pCombo->currentIndex();
        const QVariant pending = pCombo->property("pendingPosition");
        if (pending.isValid())
        {
            nPosition = pending.toInt();
            // Storing an invalid QVariant removes the property, so the parked position is used for
            // one refill and later ones follow the combo again.
            pCombo->setProperty("pendingPosition", QVariant());
        }
        // The result is an index into the whole materials vector, groups included, while nPosition
        // counts combo entries. The bAny test above ensures that the filter accepts at least one
        // record.
        m_nCurrent = RefillNameCombo(*pCombo, m_pAssets->GetMaterials(), nPosition,
                                     [](const SMaterialAsset& material) { return !material.m_bIsGroup; });
        SMaterialAsset& material = m_pAssets->GetMaterials()[static_cast<size_t>(m_nCurrent)];
        m_nCurrentId = material.m_nID;
        for (int i = 0; i < NUM_MATERIAL_MAPS; ++i)
        {
            const SMaterialMap& map = material.m_aMaps[i];
            if (auto* pButton = qobject_cast<CColorButton*>(m_pMapValues[i]))
                pButton->SetColor(SlotColor(map));
            else if (auto* pNumber = qobject_cast<CDoubleSpinBox*>(m_pMapValues[i]))
                pNumber->setValue(map.m_fColorX);
            m_pMapTextures[i]->setEnabled(map.Has(MAP_TEX_ENABLED));
            m_pMapEnabled[i]->setChecked(map.Has(MAP_TEX_ENABLED));
        }
        m_pUi->m_pwTwoSided->setChecked(material.m_bTwoSided);
        // The amount is squared before scaling, which spreads small amounts less and large ones
        // more along the slider: 0.5 becomes 2500 and 1.0 becomes 10000. Turning a slider value
        // back into an amount therefore takes a square root.
        m_pUi->m_pVariationAmount->setValue(
            static_cast<int>(material.m_fVariationAmount * material.m_fVariationAmount * 10000.0f));
        CColorButton* apVariations[3] = {m_pUi->m_pVariation1, m_pUi->m_pVariation2, m_pUi->m_pVariation3};
        for (int i = 0; i < 3; ++i)
        {
            // The three colors lie one after another in a flat array of RGB triples, so the second
            // one starts at element 3.
            const float* p = material.m_afVariations + 3 * i;
            apVariations[i]->SetColor(QColor::fromRgbF(std::max(0.0f, std::min(p[0], 1.0f)),
                                                       std::max(0.0f, std::min(p[1], 1.0f)),
                                                       std::max(0.0f, std::min(p[2], 1.0f)), 1.0));
        }
        m_pUi->m_pwUnwrapScale->setValue(material.m_fUnwrapScale);
        m_pUi->m_pwUserData->setText(QString::fromStdString(material.m_sUserData));
        m_pUi->m_pwResolutionCombo->setCurrentIndex(material.m_nResolution);
        PointPreviews();
        RebuildMeshRows(material);
        m_pSeasonCurve->SetCurve(material.m_SeasonCurve.Get());
        m_pUi->m_pwSeason->SetSplines({m_pSeasonCurve}, true, false);
        m_pUi->m_pwSeason->setEnabled(true);
        m_pUi->m_pUnwrapAction->setCurrentIndex(material.m_nUnwrapAction);
        m_pUi->m_pAtlas->setCurrentIndex(material.m_nAtlas);
    }
    else
    {
        pCombo->clear();
        pCombo->addItem(QStringLiteral("No materials"));
        pCombo->setCurrentIndex(0);
        m_nCurrent = -1;
        m_nCurrentId = -1;
        // Forgetting the shown record makes the next PointPreviews with a material hand it to the
        // preview, even if that record has the same address as before.
        m_pShownMaterial = nullptr;
        m_pUi->m_pwPreview->SetMaterial(nullptr);
        for (int i = 0; i < NUM_MATERIAL_MAPS; ++i)
        {
            m_pMapTextures[i]->setEnabled(false);
            m_pMapTextures[i]->UpdatePreview(nullptr, i);
        }
    }
    // The refill's own curve copy is no edit: nothing is left for Update to write back.
    m_pSeasonCurve->SetChanged(false);
    ClearStale();
    m_bUpdating = false;
}

// Stores the preview as PNG bytes in the material record. A hidden preview, a first texture ID of
// 0 (no OpenGL texture yet) or a null thumbnail leaves the stored image as it was.
void CAssetMaterialPane::RenderPreviewImage()
{
    SMaterialAsset* pMaterial = Current();
    if (pMaterial == nullptr || m_pUi->m_pwPreview->isHidden() || !m_pUi->m_pwPreview->isVisible())
        return;
    if (pMaterial->m_auiTextureIds[0] == 0)
        return;
    const QPixmap thumbnail = m_pUi->m_pwPreview->RenderThumbnail();
    if (thumbnail.isNull())
        return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG is lossless, so the low quality number costs no detail; Qt takes it as a request for
    // stronger compression.
    thumbnail.save(&buffer, "PNG", 10);
    pMaterial->m_vPreview.assign(bytes.begin(), bytes.end());
    PaneAttachMaterialSetPane();
}

void CAssetMaterialPane::RepaintPreviews()
{
    // An add, removal or undo since the last refill may have moved the record: the previews
    // are pointed at it again (and only then, which resets their views).
    if (Current() != m_pShownMaterial)
        PointPreviews();
    m_pUi->m_pwPreview->update();
    for (COpenGLPushButton* pButton : m_pMapTextures)
        pButton->RepaintPreview();
    // The map dialog may not have been created yet, and a hidden one has nothing to redraw.
    if (m_pMapDialog != nullptr && m_pMapDialog->isVisible())
        m_pMapDialog->UpdatePreview();
}

// Uses repaint(), which paints before it returns; update() would only queue the paint, and the
// thumbnail would be taken ahead of it.
void CAssetMaterialPane::RefreshPreviews()
{
    m_pUi->m_pwPreview->Invalidate();
    m_pUi->m_pwPreview->repaint();
    RenderPreviewImage();
}

// Looks for one companion file and returns whether it exists. With bStore false the material is
// left untouched, so the call serves as a mere test. A null suffix counts as empty.
bool CAssetMaterialPane::TrySiblingMap(const std::string& fileName, const char* pszSuffix, SMaterialAsset& material,
                                       int nSlot, bool bStore)
{
    const std::string candidate = FindSiblingMap(fileName, pszSuffix != nullptr ? pszSuffix : "");
    const bool bExists = !candidate.empty();
    if (bExists && bStore)
    {
        material.m_aMaps[nSlot].m_sTexFilename = candidate;
        // The file name alone does not load anything here; the flag marks the map for loading.
        material.m_aMaps[nSlot].Set(MAP_NEEDS_RELOAD, true);
    }
    return bExists;
}

// Fills the slots for which companions of fileName exist and leaves the files of the others alone.
// Without bImport the color row is skipped, so the material's color map is not replaced.
void CAssetMaterialPane::StoreSiblings(const std::string& fileName, SMaterialAsset& material, bool bImport)
{
    for (const SSibling& sibling : kSiblings)
    {
        if (!bImport && sibling.m_nSlot == MAP_COLOR)
            continue;
        // The invert flag changes only when the file was found and the row has an opinion; a row
        // with -1 keeps whatever was set.
        if (TrySiblingMap(fileName, sibling.m_pszSuffix, material, sibling.m_nSlot, true) && sibling.m_nInvert >= 0)
            material.m_aMaps[sibling.m_nSlot].Set(MAP_TEX_INVERT, sibling.m_nInvert == 1);
    }
    // A gloss or subsurface amount map gets the value 1, which its number box shows as 1.000. The
    // test is for a file name in the slot, so one that was there before this call counts too.
    for (int nSlot : {int(MAP_GLOSS), int(MAP_SUBSURFACE_AMOUNT)})
        if (!material.m_aMaps[nSlot].m_sTexFilename.empty())
        {
            material.m_aMaps[nSlot].m_fColorX = 1.0f;
            material.m_aMaps[nSlot].m_fColorY = 0.0f;
            material.m_aMaps[nSlot].m_fColorZ = 0.0f;
        }
}

void CAssetMaterialPane::AddSpecial()
{
    if (m_pAssets == nullptr)
        return;
    // Releases the button's pressed look before the file dialog opens.
    m_pUi->m_pwAddSpecial->setDown(false);
    ImportImageFiles(
        PaneGetOpenFileNames(this, QStringLiteral("Open Map"), QString::fromStdString(LumImage::FileFilter())));
}

// Adds one material for each usable file, each with its own undo step, then refills once and
// selects the last one added. Empty and invalid names are skipped without stopping the rest.
void CAssetMaterialPane::ImportImageFiles(const QStringList& vFiles)
{
    if (m_pAssets == nullptr)
        return;
    int32_t nLastId = -1;
    for (const QString& file : vFiles)
    {
        const std::string fileName = PaneText(file);
        if (fileName.empty() || !CAssets::IsValidFilename(fileName))
            continue;
        RecordUndo("add material");
        // Names the material after the file without folder and extension: maps/oak.png gives
        // "oak".
        const uint32_t uiIndex =
            m_pAssets->AddMaterial(TextAfterLastOfOrAll(TextBeforeLast(fileName, '.'), "/\\"), -1);
        // Fetched again on each pass, since adding a record may move the others and leave an older
        // reference dangling. For the same reason only the ID is kept across passes.
        SMaterialAsset& material = m_pAssets->GetMaterials()[uiIndex];
        nLastId = material.m_nID;
        InitNewMaterial(material);
        StoreSiblings(fileName, material, true);
        // Comes after StoreSiblings, so that the material's color and opacity files are already in
        // place.
        UseAlphaAsOpacity(material);
    }
    // No file was accepted, so nothing was added and the pane is neither refilled nor raised.
    if (nLastId == -1)
        return;
    // The ID maps must know the new records before the refill and the lookup by ID that follow.
    m_pAssets->RebuildIdMaps();
    UpdateFromAssets();
    show();
    raise();
    if (m_pModel != nullptr)
        m_pModel->RefreshMaterialChoices(true, true);
    PaneShowAssetInPane(1, nLastId, false);
    // Selected here too: the pane may stand without a main window.
    const int nItem = m_pUi->m_pwNameCombo->findData(MaterialIndexOf(*m_pAssets, nLastId), Qt::UserRole);
    // findData returns -1 when no entry carries the material's vector index; the selection then
    // stays where it is.
    if (nItem >= 0)
        m_pUi->m_pwNameCombo->setCurrentIndex(nItem);
    PaneAttachAssetPanes();
}

// Makes a new group record with the current material as its only member and does nothing when
// there is none. Groups are filtered out of this pane's combo, so the new set does not appear in
// it.
void CAssetMaterialPane::MakeGroup()
{
    SMaterialAsset* pMaterial = Current();
    if (pMaterial == nullptr)
        return;
    RecordUndo("add material set");
    // Copied before AddMaterial, which may move the records and leave pMaterial dangling. The name
    // passed to that call is a temporary string built beforehand, so it is not affected.
    const int32_t nMaterialId = pMaterial->m_nID;
    const uint32_t uiSet = m_pAssets->AddMaterial(pMaterial->m_sName + " Set", -1);
    SMaterialAsset& set = m_pAssets->GetMaterials()[uiSet];
    InitNewMaterial(set);
    // Set after InitNewMaterial, so that its defaults cannot overwrite the group flag or the
    // member list.
    set.m_bIsGroup = true;
    set.m_vMembers.assign(1, SMaterialMember{nMaterialId, 1.0f});
    m_pAssets->RebuildIdMaps();
    UpdateFromAssets();
    PaneAttachAssetPanes();
    PaneShowAssetInPane(1, static_cast<int>(uiSet), true);
    if (m_pModel != nullptr)
        m_pModel->RefreshMaterialChoices(true, true);
}
