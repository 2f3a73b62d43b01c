/*
 * Builds and drives the dock that edits one mesh record of the bound library at a time. setupUi
 * creates the widgets, the constructor connects them to slots, and UpdateFromAssets copies the
 * selected record into them. In the other direction, an edit slot looks the record up through
 * Current, records an undo step, writes its field and then refreshes the model, after a reload or
 * refill where the change needs one. m_bUpdating is set while a refill writes to the widgets, and
 * the slots test it so that those writes aren't taken for user edits. The record is remembered by
 * ID, since its address can change whenever the library's list does.
 */
#include "dadedor/asset_panes/AssetMeshPane.h"

#include <QtCore/QSettings>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/asset_panes/AssetPaneRefill.h"
#include "dadedor/asset_panes/AssetPaneServices.h"
#include "dadedor/asset_panes/MeshPaneValues.h"
#include "dadedor/asset_panes/RecordListEdits.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/MyLineEdit.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Settings key shared by the constructor, which reads it, and SlotAlignmentHelp, which writes it.
// Changing the text would orphan the stored preference.
const char* const kAlignmentSetting = "preferences/meshpane/showalignmenthelp";

// One row of the orientation combo: the text shown and the code that a mesh record stores for it.
struct SOrientEntry
{
    const char* m_pszText;
    int m_nCode;
};
// The combo is filled in this order, so a row number and its code differ: row 0 stores 6, and row
// 4, "XYZ", stores 0. UpdateFromAssets goes back from code to row through OrientPositionOf, which
// must agree with the order here. The codes are kept in records, so reorder rows if needed but
// leave each text with its code.
const SOrientEntry kOrientEntries[] = {
    {"Z-Up Right-handed", 6}, {"Y-Up Right-handed", 7}, {"Z-Up Left-handed", 8}, {"Y-Up Left-handed", 9},
    {"XYZ", 0}, {"XZY", 1}, {"YXZ", 2}, {"YZX", 3}, {"ZXY", 4}, {"ZYX", 5},
};

// Returns the pointer it was given, with its own type, so a widget or layout can be created, named
// and assigned in one expression.
template <typename T>
T* Named(T* pWidget, const char* pszName)
{
    pWidget->setObjectName(QString::fromLatin1(pszName));
    return pWidget;
}

// Passing the box to the layout's constructor installs the layout on it, so the box owns the form
// and rows added later become the box's children.
QFormLayout* BoxForm(QGroupBox* pBox, const char* pszName)
{
    auto* pForm = Named(new QFormLayout(pBox), pszName);
    pForm->setHorizontalSpacing(5);
    pForm->setVerticalSpacing(3);
    pForm->setContentsMargins(5, 5, 5, 5);
    return pForm;
}

// With bFixed the button is exactly 25 x 23. Otherwise its width may shrink to 21, which gives a
// narrow dock a little slack, while the height stays 23.
QPushButton* SmallButton(QWidget* pParent, const char* pszName, bool bFixed)
{
    auto* pButton = Named(new QPushButton(pParent), pszName);
    if (bFixed)
        pButton->setFixedSize(25, 23);
    else
    {
        pButton->setMinimumSize(21, 23);
        pButton->setMaximumSize(25, 23);
    }
    return pButton;
}

} // namespace

// Qt file dialog filter: ";;" separates the entries and the first is the one preselected by
// default. A new mesh format needs its pattern in that combined entry as well as an entry of its
// own.
const char* const CAssetMeshPane::kMeshFileFilter =
    "Supported meshes (*.vxm *.obj *.vrt *.fbx *.xml);;Sylvaform mesh (*.vxm);;Wavefront object (*.obj);;"
    "Autodesk FBX (*.fbx);;Sylvaform raw file (*.xml);;All files (*.*)";

// Creates the whole form from top to bottom: header, geometry grid, preview, display row, then the
// property boxes in two columns. It makes no connections, so the values set here reach no slot of
// the pane.
void Ui_AssetMeshPane::setupUi(QDockWidget* pPane)
{
    pPane->setObjectName(QStringLiteral("AssetMeshPane"));
    pPane->resize(383, 673);
    pPane->setFocusPolicy(Qt::StrongFocus);
    dockWidgetContents = Named(new QWidget(), "dockWidgetContents");
    dockWidgetContents->setMinimumSize(200, 120);
    verticalLayout_2 = Named(new QVBoxLayout(dockWidgetContents), "verticalLayout_2");
    verticalLayout_2->setSpacing(4);
    verticalLayout_2->setContentsMargins(4, 2, 4, 4);
    SAssetPaneHeader::setupUi(dockWidgetContents, verticalLayout_2, true, false);

    m_pwGeometryGroupBox = Named(new QGroupBox(dockWidgetContents), "m_pwGeometryGroupBox");
    gridLayout_2 = Named(new QGridLayout(m_pwGeometryGroupBox), "gridLayout_2");
    gridLayout_2->setSpacing(4);
    gridLayout_2->setContentsMargins(4, 4, 4, 4);
    m_pMakeCutout = Named(new QPushButton(m_pwGeometryGroupBox), "m_pMakeCutout");
    gridLayout_2->addWidget(m_pMakeCutout, 1, 1);
    // These tables hold the addresses of the member pointers, not the pointers themselves, so the
    // loop below can assign the members. Index 0 is High, 1 is Med and 2 is Low, the same
    // numbering that FileField, RowOf and m_vLods use.
    QLabel** appLabels[3] = {&m_pwMainLabel, &m_pwLOD1Label, &m_pwLOD2Label};
    CMyLineEdit** appFields[3] = {&m_pwFilename, &m_pwFilenameLevel1, &m_pwFilenameLevel2};
    QPushButton** appBrowse[3] = {&m_pwBrowse, &m_pwBrowseLevel1, &m_pwBrowseLevel2};
    QPushButton** appReload[3] = {&m_pwReload, &m_pwReloadLevel1, &m_pwReloadLevel2};
    QPushButton** appExport[3] = {&m_pwExport, &m_pwExportLevel1, &m_pwExportLevel2};
    const char* const apszNames[3][5] = {
        {"m_pwMainLabel", "m_pwFilename", "m_pwBrowse", "m_pwReload", "m_pwExport"},
        {"m_pwLOD1Label", "m_pwFilenameLevel1", "m_pwBrowseLevel1", "m_pwReloadLevel1", "m_pwExportLevel1"},
        {"m_pwLOD2Label", "m_pwFilenameLevel2", "m_pwBrowseLevel2", "m_pwReloadLevel2", "m_pwExportLevel2"}};
    // Grid rows of the three levels. Row 1 holds the edit button, and rows 6 and 8 are taken
    // further down, so a level's row is not simply its index plus a constant.
    const int anRows[3] = {2, 3, 5};
    for (int n = 0; n < 3; ++n)
    {
        *appLabels[n] = Named(new QLabel(m_pwGeometryGroupBox), apszNames[n][0]);
        *appFields[n] = Named(new CMyLineEdit(m_pwGeometryGroupBox), apszNames[n][1]);
        (*appFields[n])->setMaximumHeight(21);
        *appBrowse[n] = SmallButton(m_pwGeometryGroupBox, apszNames[n][2], false);
        *appReload[n] = SmallButton(m_pwGeometryGroupBox, apszNames[n][3], true);
        (*appReload[n])->setIcon(QIcon(QStringLiteral(":/ASSET_RELOAD")));
        *appExport[n] = SmallButton(m_pwGeometryGroupBox, apszNames[n][4], true);
        gridLayout_2->addWidget(*appLabels[n], anRows[n], 0);
        gridLayout_2->addWidget(*appFields[n], anRows[n], 1);
        gridLayout_2->addWidget(*appBrowse[n], anRows[n], 2);
        gridLayout_2->addWidget(*appReload[n], anRows[n], 3);
        gridLayout_2->addWidget(*appExport[n], anRows[n], 4);
    }
    m_pMoreLodsLabel = Named(new QLabel(m_pwGeometryGroupBox), "m_pMoreLodsLabel");
    m_pMoreLods = Named(new QComboBox(m_pwGeometryGroupBox), "m_pMoreLods");
    gridLayout_2->addWidget(m_pMoreLodsLabel, 6, 0);
    gridLayout_2->addWidget(m_pMoreLods, 6, 1);
    m_pDraftLabel = Named(new QLabel(m_pwGeometryGroupBox), "m_pDraftLabel");
    m_pDraft = Named(new QWidget(m_pwGeometryGroupBox), "m_pDraft");
    auto* pDraftRow = new QHBoxLayout(m_pDraft);
    pDraftRow->setSpacing(5);
    pDraftRow->setContentsMargins(0, 0, 0, 0);
    m_pSimpleAtDraft = Named(new QCheckBox(m_pDraft), "m_pSimpleAtDraft");
    pDraftRow->addWidget(m_pSimpleAtDraft);
    pDraftRow->addItem(new QSpacerItem(109, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    gridLayout_2->addWidget(m_pDraftLabel, 8, 0);
    gridLayout_2->addWidget(m_pDraft, 8, 1);
    verticalLayout_2->addWidget(m_pwGeometryGroupBox);

    m_pwPreview = Named(new COpenGLPreview(dockWidgetContents), "m_pwPreview");
    m_pwPreview->setMinimumSize(20, 20);
    m_pwPreview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The stretch factor of 1 gives the preview the spare height when the dock grows, ahead of the
    // rows added here without a factor.
    verticalLayout_2->addWidget(m_pwPreview, 1);

    horizontalLayout_4 = Named(new QHBoxLayout(), "horizontalLayout_4");
    horizontalLayout_4->setSpacing(4);
    label_8 = Named(new QLabel(dockWidgetContents), "label_8");
    m_pwLodCombo = Named(new QComboBox(dockWidgetContents), "m_pwLodCombo");
    // The row number is used directly as the level of detail by LodIndexChanged, so the order must
    // stay High, Med, Low.
    m_pwLodCombo->addItems({QStringLiteral("High"), QStringLiteral("Med"), QStringLiteral("Low")});
    m_pwShowAlignmentHelp = Named(new QCheckBox(dockWidgetContents), "m_pwShowAlignmentHelp");
    m_pwShowAlignmentHelp->setChecked(true);
    m_pwStats = Named(new QLabel(dockWidgetContents), "m_pwStats");
    m_pwStats->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    horizontalLayout_4->addWidget(label_8);
    horizontalLayout_4->addWidget(m_pwLodCombo);
    horizontalLayout_4->addWidget(m_pwShowAlignmentHelp);
    horizontalLayout_4->addItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Item 3 is the spacer just added, after the label, combo and check box. The call must follow
    // addItem, because QBoxLayout ignores a stretch for an index it doesn't hold yet, and a widget
    // inserted earlier in the row would shift the index.
    horizontalLayout_4->setStretch(3, 10);
    horizontalLayout_4->addWidget(m_pwStats);
    verticalLayout_2->addLayout(horizontalLayout_4);

    horizontalLayout_3 = Named(new QHBoxLayout(), "horizontalLayout_3");
    horizontalLayout_3->setSpacing(4);
    auto* pLeft = new QVBoxLayout();
    pLeft->setSpacing(4);
    auto* pRight = new QVBoxLayout();
    pRight->setSpacing(4);

    groupBox_2 = Named(new QGroupBox(dockWidgetContents), "groupBox_2");
    QFormLayout* pTransform = BoxForm(groupBox_2, "formLayout");
    label_3 = Named(new QLabel(groupBox_2), "label_3");
    m_pwOrient = Named(new CNoWheelComboBox(groupBox_2), "m_pwOrient");
    pTransform->addRow(label_3, m_pwOrient);
    label_7 = Named(new QLabel(groupBox_2), "label_7");
    m_pwFlip = Named(new CNoWheelComboBox(groupBox_2), "m_pwFlip");
    // The row number itself is stored as m_nFlip, so the order is part of the data: 0 is no flip
    // and 4 is "-X -Y Z". Reordering would change the meaning of existing records.
    for (const char* pszFlip : {"X Y Z", "-X Y Z", "X -Y Z", "X Y -Z", "-X -Y Z", "-X Y -Z", "X -Y -Z", "-X -Y -Z"})
        m_pwFlip->addItem(QString::fromLatin1(pszFlip));
    pTransform->addRow(label_7, m_pwFlip);
    label_6 = Named(new QLabel(groupBox_2), "label_6");
    m_pwFlipNormals = Named(new QCheckBox(groupBox_2), "m_pwFlipNormals");
    pTransform->addRow(label_6, m_pwFlipNormals);
    label_4 = Named(new QLabel(groupBox_2), "label_4");
    m_pwFixWinding = Named(new QCheckBox(groupBox_2), "m_pwFixWinding");
    pTransform->addRow(label_4, m_pwFixWinding);
    pLeft->addWidget(groupBox_2, 1);

    m_pwCollectionGroupBox = Named(new QGroupBox(dockWidgetContents), "m_pwCollectionGroupBox");
    // The title's check box stands for the record's m_bCollection. Qt also disables the children
    // of an unchecked box, so the two combos inside follow it.
    m_pwCollectionGroupBox->setCheckable(true);
    m_pwCollectionGroupBox->setChecked(false);
    m_pwCollectionGroupBox->setAlignment(Qt::AlignLeft);
    QFormLayout* pCollection = BoxForm(m_pwCollectionGroupBox, "formLayout_2");
    m_pwSpineLabel = Named(new QLabel(m_pwCollectionGroupBox), "m_pwSpineLabel");
    m_pwSpineCollectionStyle = Named(new QComboBox(m_pwCollectionGroupBox), "m_pwSpineCollectionStyle");
    // Stored by row number as m_nSpineStyle, just as the pivot rows below are stored as
    // m_nPivotStyle. Add new choices at the end to keep existing records valid.
    m_pwSpineCollectionStyle->addItems({QStringLiteral("Branches"), QStringLiteral("Fronds"), QStringLiteral("Both")});
    pCollection->addRow(m_pwSpineLabel, m_pwSpineCollectionStyle);
    m_pwPivotLabel = Named(new QLabel(m_pwCollectionGroupBox), "m_pwPivotLabel");
    m_pwPivotStyle = Named(new QComboBox(m_pwCollectionGroupBox), "m_pwPivotStyle");
    m_pwPivotStyle->addItems({QStringLiteral("Origin"), QStringLiteral("First")});
    pCollection->addRow(m_pwPivotLabel, m_pwPivotStyle);
    pLeft->addWidget(m_pwCollectionGroupBox, 1);

    m_pwWindGroupBox = Named(new QGroupBox(dockWidgetContents), "m_pwWindGroupBox");
    QFormLayout* pWind = BoxForm(m_pwWindGroupBox, "formLayout_3");
    label_11 = Named(new QLabel(m_pwWindGroupBox), "label_11");
    m_pwWind = Named(new CNoWheelComboBox(m_pwWindGroupBox), "m_pwWind");
    // These rows, and the ripple rows below, are converted by the Store...Position and
    // ...PositionOf helpers, so a change of order here has to be matched there.
    for (const char* pszAxis : {"+X", "+Y", "+Z", "-X", "-Y", "-Z"})
        m_pwWind->addItem(QString::fromLatin1(pszAxis));
    pWind->addRow(label_11, m_pwWind);
    label_12 = Named(new QLabel(m_pwWindGroupBox), "label_12");
    m_pwRipple = Named(new CNoWheelComboBox(m_pwWindGroupBox), "m_pwRipple");
    for (const char* pszAxis : {"Normal", "X", "Y", "Z"})
        m_pwRipple->addItem(QString::fromLatin1(pszAxis));
    pWind->addRow(label_12, m_pwRipple);
    pRight->addWidget(m_pwWindGroupBox, 1);

    groupBox = Named(new QGroupBox(dockWidgetContents), "groupBox");
    QFormLayout* pProxy = BoxForm(groupBox, "formLayout_4");
    label_5 = Named(new QLabel(groupBox), "label_5");
    m_pwCollisionScale = Named(new CDoubleSpinBox(groupBox), "m_pwCollisionScale");
    label_2 = Named(new QLabel(groupBox), "label_2");
    m_pwWeight = Named(new CDoubleSpinBox(groupBox), "m_pwWeight");
    for (CDoubleSpinBox* pBox : {m_pwCollisionScale, m_pwWeight})
    {
        // Decimals come first because QDoubleSpinBox rounds its range and value to them. With Qt's
        // default of two decimals a step of 0.001 would be rounded away and the arrows would do
        // nothing.
        pBox->setDecimals(3);
        pBox->setRange(0.0, 100.0);
        pBox->setSingleStep(0.001);
        // Both values are multipliers, so 1.0 is the neutral start; the refill replaces it with
        // the record's value.
        pBox->setValue(1.0);
    }
    pProxy->addRow(label_5, m_pwCollisionScale);
    pProxy->addRow(label_2, m_pwWeight);
    pRight->addWidget(groupBox, 1);
    horizontalLayout_3->addLayout(pLeft);
    horizontalLayout_3->addLayout(pRight);
    verticalLayout_2->addLayout(horizontalLayout_3);
    // The contents widget was created without a parent. setWidget hands it, and with it the whole
    // form, to the dock, which then deletes it.
    pPane->setWidget(dockWidgetContents);
    retranslateUi(pPane);
}

// Sets titles, texts and tool tips and touches no values. It dereferences widgets from both the
// header and the form, so it can run only after they all exist, which is why setupUi calls it
// last.
void Ui_AssetMeshPane::retranslateUi(QDockWidget* pPane)
{
    pPane->setWindowTitle(QStringLiteral("Meshes"));
    m_pwDrag->setToolTip(QStringLiteral("Drag this mesh and drop it on the model or a generator to use it."));
    m_pwNameCombo->setToolTip(QStringLiteral(
        "Select a mesh to edit.\nMeshes are used as leaf, frond, and terrain geometry.  They can also be used\n"
        "with force meshes to shape tree geometry or become part of the model."));
    m_pwAddRemove->setToolTip(QStringLiteral("Manage the meshes."));
    m_pwAddSpecial->setToolTip(QStringLiteral("Browse for a mesh and add it to the list automatically..."));
    m_pwCopyPaste->setToolTip(QStringLiteral("Copy/Paste menu..."));
    m_pwGeometryGroupBox->setTitle(QStringLiteral("Geometry"));
    m_pwGeometryGroupBox->setToolTip(
        QStringLiteral("Specify the mesh file and what processing should be applied to it."));
    m_pMakeCutout->setText(QStringLiteral("Edit Mesh..."));
    m_pwMainLabel->setText(QStringLiteral("   High"));
    m_pwLOD1Label->setText(QStringLiteral("Med"));
    m_pwLOD1Label->setToolTip(QStringLiteral("Middle LOD mesh file."));
    m_pwLOD2Label->setText(QStringLiteral("Low"));
    m_pwLOD2Label->setToolTip(QStringLiteral("Lowest LOD mesh file."));
    m_pwFilename->setToolTip(QStringLiteral("Highest LOD mesh file."));
    m_pwFilenameLevel1->setToolTip(QStringLiteral("Middle LOD mesh file."));
    m_pwFilenameLevel2->setToolTip(QStringLiteral("Lowest LOD mesh file."));
    for (QPushButton* pButton : {m_pwBrowse, m_pwBrowseLevel1, m_pwBrowseLevel2})
    {
        pButton->setText(QStringLiteral("..."));
        pButton->setToolTip(QStringLiteral("Browse..."));
    }
    for (QPushButton* pButton : {m_pwReload, m_pwReloadLevel1, m_pwReloadLevel2})
        pButton->setToolTip(QStringLiteral("Reload this mesh."));
    for (QPushButton* pButton : {m_pwExport, m_pwExportLevel1, m_pwExportLevel2})
        pButton->setToolTip(QStringLiteral("Export this mesh..."));
    m_pMoreLodsLabel->setText(QStringLiteral("More"));
    m_pDraftLabel->setText(QStringLiteral("Draft"));
    m_pSimpleAtDraft->setText(QStringLiteral("Switch to simple mesh"));
    label_8->setText(QStringLiteral("Show"));
    m_pwLodCombo->setToolTip(QStringLiteral("Choose which LOD mesh is displayed."));
    m_pwShowAlignmentHelp->setText(QStringLiteral("Alignment"));
    m_pwShowAlignmentHelp->setToolTip(
        QStringLiteral("For best results, use the \"Orientation\" and \"Flip\" options to orient\nthe mesh based on "
                       "its intended use as indicated by the figure."));
    // Placeholder until LodIndexChanged writes the counts of a real mesh.
    m_pwStats->setText(QStringLiteral("V:0 F:0"));
    m_pwStats->setToolTip(QStringLiteral("Reports the number of vertices in the mesh."));
    groupBox_2->setTitle(QStringLiteral("Transform"));
    label_3->setText(QStringLiteral("Orient"));
    m_pwOrient->setToolTip(QStringLiteral("Reorient the mesh, if necessary.  Often used to convert coordinate systems "
                                          "and align the mesh for use as a frond or leaf."));
    label_7->setText(QStringLiteral("Flip"));
    m_pwFlip->setToolTip(QStringLiteral("Flip the model around the specified axis.  Often used to convert coordinate "
                                        "systems and align the mesh for use as a frond or leaf."));
    label_6->setText(QStringLiteral("Flip normals"));
    m_pwFlipNormals->setToolTip(QStringLiteral("Make the models normals point in the opposite direction."));
    label_4->setText(QStringLiteral("Fix winding"));
    m_pwFixWinding->setToolTip(QStringLiteral("Ensure that the winding of each face matches the surface normals "
                                              "(ensures proper face culling in real-time rendering)."));
    m_pwCollectionGroupBox->setTitle(QStringLiteral("Collection"));
    m_pwCollectionGroupBox->setToolTip(QStringLiteral(
        "Collections are meshes built dynamically when a tree is computed.\nUse them for things like making vines "
        "cling to a mesh generated from the trunk.\nMake generators contribute to collections by checking them in "
        "the \"Generation\" group."));
    m_pwSpineLabel->setText(QStringLiteral("Spines"));
    m_pwSpineCollectionStyle->setToolTip(QStringLiteral("Specifies which type of spine geometry is collected."));
    m_pwPivotLabel->setText(QStringLiteral("Pivot"));
    m_pwPivotStyle->setToolTip(QStringLiteral(
        "Use \"Origin\" if you want the collected mesh to lie on top of the originating geometry.\nUse \"First\" to "
        "make the pivot relative to the first object in the collection."));
    m_pwWindGroupBox->setTitle(QStringLiteral("Wind direction"));
    m_pwWindGroupBox->setToolTip(QStringLiteral("These options provide data about this mesh to the wind system."));
    label_11->setText(QStringLiteral("Growth"));
    // One string for both the label and its control, so hovering over either shows the same help.
    const QString windTip = QStringLiteral("Specifies the axis that will align with the wind direction.");
    label_11->setToolTip(windTip);
    m_pwWind->setToolTip(windTip);
    label_12->setText(QStringLiteral("Ripple"));
    const QString rippleTip = QStringLiteral("Specifies the vector along which rippling will occur.");
    label_12->setToolTip(rippleTip);
    m_pwRipple->setToolTip(rippleTip);
    groupBox->setTitle(QStringLiteral("Proxy collision"));
    groupBox->setToolTip(
        QStringLiteral("These properties are relevant only when this mesh is used as a proxy for world-building."));
    label_5->setText(QStringLiteral("Scale"));
    const QString scaleTip = QStringLiteral("Multiplies the collision distance for each instance of this mesh.");
    label_5->setToolTip(scaleTip);
    m_pwCollisionScale->setToolTip(scaleTip);
    label_2->setText(QStringLiteral("Weight"));
    const QString weightTip = QStringLiteral(
        "Multiplies the weight (likelihood) that this mesh will be chosen when it collides with another mesh.");
    label_2->setToolTip(weightTip);
    m_pwWeight->setToolTip(weightTip);
}

// The order matters here: build the form, fill the orientation combo, connect the signals, restore
// the stored setting, then do a first refill. Filling and restoring happen before their own
// signals are connected, so neither is taken for an edit.
CAssetMeshPane::CAssetMeshPane(QWidget* pParent) : QDockWidget(pParent), m_pUi(new Ui_AssetMeshPane)
{
    // The pane uses -1 for "no record" in its IDs, so an empty clipboard refers to no mesh and no
    // material.
    m_Clipboard.m_nID = -1;
    m_Clipboard.m_nCutoutMaterialID = -1;
    m_Clipboard.m_nMoreLodsMeshID = -1;
    m_pUi->setupUi(this);
    // The code travels with each row as item data, and OrientChange reads it from there.
    m_pUi->m_pwOrient->clear();
    for (const SOrientEntry& entry : kOrientEntries)
        m_pUi->m_pwOrient->addItem(QString::fromLatin1(entry.m_pszText), entry.m_nCode);
    connect(m_pUi->m_pwCollectionGroupBox, &QGroupBox::toggled, this, &CAssetMeshPane::SlotCollection);
    connect(m_pUi->m_pwSpineCollectionStyle, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAssetMeshPane::SlotSpineStyle);
    connect(m_pUi->m_pwPivotStyle, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAssetMeshPane::SlotPivotStyle);
    setAcceptDrops(true);
    m_pUi->m_pwPreview->show();
    // The menu's actions all go to one slot. The list is kept because each refill passes it to
    // EnablePaneControls together with the clipboard state.
    m_vActions = BuildCopyPasteMenu(this, m_pUi->m_pwCopyPaste);
    for (QAction* pAction : m_vActions)
        connect(pAction, &QAction::triggered, this, &CAssetMeshPane::slotCopyPaste);
    const auto intSignal = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(m_pUi->m_pwNameCombo, intSignal, this, &CAssetMeshPane::NameComboChange);
    connect(m_pUi->m_pwAddSpecial, &QPushButton::clicked, this, &CAssetMeshPane::AddSpecial);
    connect(m_pUi->m_pwAddRemove, &QPushButton::clicked, this, &CAssetMeshPane::AddRemove);
    for (int n = 0; n < 3; ++n)
    {
        // The three levels share one slot per kind of control. RowOf gives the level that belongs
        // to a sending widget.
        connect(FileField(n), &QLineEdit::editingFinished, this, &CAssetMeshPane::Filename);
        FileField(n)->m_pBuddy = this;
    }
    for (QPushButton* pButton : {m_pUi->m_pwBrowse, m_pUi->m_pwBrowseLevel1, m_pUi->m_pwBrowseLevel2})
        connect(pButton, &QPushButton::clicked, this, &CAssetMeshPane::Browse);
    for (QPushButton* pButton : {m_pUi->m_pwReload, m_pUi->m_pwReloadLevel1, m_pUi->m_pwReloadLevel2})
        connect(pButton, &QPushButton::clicked, this, &CAssetMeshPane::Reload);
    for (QPushButton* pButton : {m_pUi->m_pwExport, m_pUi->m_pwExportLevel1, m_pUi->m_pwExportLevel2})
        connect(pButton, &QPushButton::clicked, this, &CAssetMeshPane::Export);
    connect(m_pUi->m_pwFixWinding, &QCheckBox::toggled, this, &CAssetMeshPane::FixWinding);
    connect(m_pUi->m_pwFlipNormals, &QCheckBox::toggled, this, &CAssetMeshPane::FlipNormals);
    connect(m_pUi->m_pSimpleAtDraft, &QCheckBox::toggled, this, &CAssetMeshPane::DraftIsSimple);
    const auto doubleSignal = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    // A drag on a spin box arrives as StartSpin, several valueChanged and EndSpin, while typed
    // input ends in editingFinished. Routing them separately lets a whole drag become one undo
    // step and still update the model as it moves.
    connect(m_pUi->m_pwCollisionScale, &CDoubleSpinBox::StartSpin, this, &CAssetMeshPane::CollisionScaleStartScroll);
    connect(m_pUi->m_pwWeight, &CDoubleSpinBox::StartSpin, this, &CAssetMeshPane::WeightStartScroll);
    connect(m_pUi->m_pwCollisionScale, doubleSignal, this, &CAssetMeshPane::CollisionScaleChanged);
    connect(m_pUi->m_pwWeight, doubleSignal, this, &CAssetMeshPane::WeightChanged);
    connect(m_pUi->m_pwCollisionScale, &QDoubleSpinBox::editingFinished, this, &CAssetMeshPane::CollisionScaleDone);
    connect(m_pUi->m_pwWeight, &QDoubleSpinBox::editingFinished, this, &CAssetMeshPane::WeightDone);
    connect(m_pUi->m_pwCollisionScale, &CDoubleSpinBox::EndSpin, this, &CAssetMeshPane::EndScroll);
    connect(m_pUi->m_pwWeight, &CDoubleSpinBox::EndSpin, this, &CAssetMeshPane::EndScroll);
    connect(m_pUi->m_pwDrag, &QPushButton::pressed, this, &CAssetMeshPane::Drag);
    connect(m_pUi->m_pwFlip, intSignal, this, &CAssetMeshPane::FlipChange);
    connect(m_pUi->m_pwOrient, intSignal, this, &CAssetMeshPane::OrientChange);
    connect(m_pUi->m_pwWind, intSignal, this, &CAssetMeshPane::WindChange);
    connect(m_pUi->m_pwRipple, intSignal, this, &CAssetMeshPane::RippleChange);
    connect(m_pUi->m_pwLodCombo, intSignal, this, &CAssetMeshPane::LodIndexChanged);
    // EditCutout is overloaded, so the version without arguments has to be named. It also drops
    // the checked flag that clicked carries.
    connect(m_pUi->m_pMakeCutout, &QPushButton::clicked, this, QOverload<>::of(&CAssetMeshPane::EditCutout));
    connect(m_pUi->m_pMoreLods, intSignal, this, &CAssetMeshPane::MoreChanged);
    SetHeaderIcons(*m_pUi);
    for (QPushButton* pButton : {m_pUi->m_pwExport, m_pUi->m_pwExportLevel1, m_pUi->m_pwExportLevel2})
        pButton->setIcon(AssetBarIcon("export.png"));

    const QSettings settings;
    // Without a stored value the box keeps the checked state from setupUi. Testing contains first
    // avoids reading a missing key as false.
    if (settings.contains(QString::fromLatin1(kAlignmentSetting)))
        m_pUi->m_pwShowAlignmentHelp->setChecked(settings.value(QString::fromLatin1(kAlignmentSetting)).toBool());
    // The preview draws the alignment figure as the stored setting says (shown without one).
    m_pUi->m_pwPreview->update();
    // Connected after the restore above, so that reading the preference doesn't write it straight
    // back.
    connect(m_pUi->m_pwShowAlignmentHelp, &QCheckBox::toggled, this, &CAssetMeshPane::SlotAlignmentHelp);
    m_pUi->m_pMoreLods->hide();
    m_pUi->m_pMoreLodsLabel->hide();
    // Brings the form into a consistent first state. While no library is bound this takes the "No
    // meshes" branch.
    UpdateFromAssets();
}

CAssetMeshPane::~CAssetMeshPane()
{
    // The clipboard holds a mesh record of its own, apart from the library's, so what it acquired
    // has to be released here.
    ReleaseMeshSearchMeshes(m_Clipboard);
    // Frees the struct of pointers. The widgets themselves are children of the dock and are
    // deleted by Qt.
    delete m_pUi;
}

// Maps level 0, 1 or 2 to its file name field, and gives null for any other level. Callers that
// loop from 0 to 2 can use the result directly.
CMyLineEdit* CAssetMeshPane::FileField(int nLevel) const
{
    CMyLineEdit* apFields[3] = {m_pUi->m_pwFilename, m_pUi->m_pwFilenameLevel1, m_pUi->m_pwFilenameLevel2};
    return nLevel >= 0 && nLevel < 3 ? apFields[nLevel] : nullptr;
}

// Finds the level whose field, browse, reload or export button is pSender. Returns -1 when it is
// none of them, so a caller must test the result before using it as an index.
int CAssetMeshPane::RowOf(QObject* pSender) const
{
    const QObject* const apRows[3][4] = {
        {m_pUi->m_pwFilename, m_pUi->m_pwBrowse, m_pUi->m_pwReload, m_pUi->m_pwExport},
        {m_pUi->m_pwFilenameLevel1, m_pUi->m_pwBrowseLevel1, m_pUi->m_pwReloadLevel1, m_pUi->m_pwExportLevel1},
        {m_pUi->m_pwFilenameLevel2, m_pUi->m_pwBrowseLevel2, m_pUi->m_pwReloadLevel2, m_pUi->m_pwExportLevel2}};
    for (int n = 0; n < 3; ++n)
        for (const QObject* pWidget : apRows[n])
            if (pWidget == pSender)
                return n;
    return -1;
}

bool CAssetMeshPane::event(QEvent* pEvent) { return QDockWidget::event(pEvent); }

void CAssetMeshPane::resizeEvent(QResizeEvent* pEvent)
{
    QDockWidget::resizeEvent(pEvent);
    // Keeps at least a fifth of the dock's height for the preview, replacing the minimum of 20
    // from setupUi. At a height of 673 that is 134 pixels.
    m_pUi->m_pwPreview->setMinimumHeight(height() / 5);
}

// Finds the record by ID at each call and returns null when there is no library, no selection or
// no such ID any more. The pointer leads into the library's mesh vector, so use it at once and
// fetch it again after anything that may add, remove or reorder meshes.
SMeshAsset* CAssetMeshPane::Current() const
{
    if (m_pAssets == nullptr || m_nCurrentId < 0)
        return nullptr;
    const int32_t nIndex = MeshIndexOf(*m_pAssets, m_nCurrentId);
    return nIndex >= 0 ? &m_pAssets->GetMeshes()[static_cast<size_t>(nIndex)] : nullptr;
}

// Call this before changing the record, so that the step holds the old value.
void CAssetMeshPane::RecordUndo(const std::string& text) { PaneUndoStep(m_pAssets, text); }

// Tells the model that mesh data or choices changed. Without a bound model it does nothing, so
// slots can call it unconditionally.
void CAssetMeshPane::RefreshModel()
{
    if (m_pModel != nullptr)
        m_pModel->RefreshMeshChoices(true, true, true);
}

// Ignores an index outside the list. Passing -1 on to the combo would clear its selection instead.
void CAssetMeshPane::SelectIndex(int nIndex)
{
    if (nIndex >= 0 && nIndex < m_pUi->m_pwNameCombo->count())
        m_pUi->m_pwNameCombo->setCurrentIndex(nIndex);
}

// Binds the pane to a model and its library, or unbinds it on null. Both are kept as plain
// pointers, so the pane has to be given another model or null before the current one is destroyed.
void CAssetMeshPane::SetModel(CTreeModel* pModel)
{
    m_pModel = pModel;
    m_pAssets = pModel != nullptr ? &pModel->GetAssets() : nullptr;
    // The picked ID is that of a material, not a mesh. If the material exists and has a cutout
    // mesh, that mesh is shown; otherwise the combo's present choice stays.
    if (m_pAssets != nullptr && pModel->m_nPickedAssetId != -1)
    {
        const SMaterialAsset* pMaterial = m_pAssets->GetMaterial(pModel->m_nPickedAssetId);
        const int32_t nMesh = pMaterial != nullptr ? MeshIndexOf(*m_pAssets, pMaterial->m_nCutoutMeshID) : -1;
        if (nMesh >= 0 && pMaterial->m_nCutoutMeshID >= 0)
        {
            // UpdateFromAssets starts from the combo's current index, so the choice must be made
            // before it. The blocker keeps NameComboChange from running a refill of its own in
            // between.
            const QSignalBlocker block(m_pUi->m_pwNameCombo);
            SelectIndex(nMesh);
        }
    }
    UpdateFromAssets();
}

// Rebuilds every control from the library. The combo's current index decides which record is
// shown, and that record's ID becomes the one that edits go to. It is called after edits, on idle
// and when the model changes, so it must not write to the record.
void CAssetMeshPane::UpdateFromAssets()
{
    ++m_nRefills;
    // From here on the setters below emit their change signals, and the slots return at once
    // because of this flag. Without it a mere refill would record undo steps and reload the mesh.
    m_bUpdating = true;
    const bool bAny = m_pAssets != nullptr && !m_pAssets->GetMeshes().empty();
    // Sets the general enabled state first. The setEnabled calls further down depend on the record
    // and must come later to have the last word.
    EnablePaneControls(*m_pUi->dockWidgetContents, m_pAssets != nullptr, bAny,
                       {m_pUi->m_pwAddRemove, m_pUi->m_pwAddSpecial, m_pUi->m_pwCopyPaste}, m_vActions,
                       m_bClipboardFull);
    CNoWheelComboBox* pCombo = m_pUi->m_pwNameCombo;
    if (bAny)
    {
        std::vector<SMeshAsset>& vMeshes = m_pAssets->GetMeshes();
        // The returned index is used on the vector straight away. The bAny test guarantees that
        // there is at least one mesh for it to name.
        m_nCurrent = RefillNameCombo(*pCombo, vMeshes, pCombo->currentIndex());
        SMeshAsset& r = vMeshes[static_cast<size_t>(m_nCurrent)];
        m_nCurrentId = r.m_nID;
        // A level counts as having geometry when it has indices; a file name alone is not enough.
        auto hasGeometry = [&r](int n) { return !r.m_vLods[static_cast<size_t>(n)].m_vIndices.empty(); };
        // Embedded and collection meshes have no source file to load again. Their file names,
        // reload buttons and load-time transforms are therefore locked.
        const bool bFixed = r.m_bEmbedded || r.m_bCollection;
        for (int n = 0; n < 3; ++n)
        {
            // Embedded is tested first, so a record with both flags shows "Embedded". A collection
            // shows "<Embedded>" just for the levels that hold geometry and leaves the others
            // blank.
            if (r.m_bEmbedded)
                FileField(n)->setText(QStringLiteral("Embedded"));
            else if (r.m_bCollection)
                FileField(n)->setText(hasGeometry(n) ? QStringLiteral("<Embedded>") : QString());
            else
                FileField(n)->setText(QString::fromStdString(r.m_vLods[static_cast<size_t>(n)].m_sFilename));
            FileField(n)->setEnabled(!bFixed);
        }
        if (bFixed)
        {
            // Shows neutral values for a locked mesh. The record's own transform settings stay as
            // they are, because the slots ignore these changes during a refill.
            m_pUi->m_pwFixWinding->setChecked(false);
            m_pUi->m_pwFlipNormals->setChecked(false);
            m_pUi->m_pwFlip->setCurrentIndex(0);
            m_pUi->m_pwOrient->setCurrentIndex(0);
        }
        else
        {
            m_pUi->m_pwFixWinding->setChecked(r.m_bFixWinding);
            m_pUi->m_pwFlipNormals->setChecked(r.m_bFlipNormals);
            // A stored flip outside 0 to 7 has no row, so 9, for example, is shown as row 0. The
            // record keeps its 9 until the user picks a row.
            m_pUi->m_pwFlip->setCurrentIndex(r.m_nFlip >= 0 && r.m_nFlip < 8 ? r.m_nFlip : 0);
            m_pUi->m_pwOrient->setCurrentIndex(OrientPositionOf(r.m_nOrient));
        }
        for (QWidget* pWidget : std::initializer_list<QWidget*>{
                 m_pUi->m_pwReload, m_pUi->m_pwReloadLevel1, m_pUi->m_pwReloadLevel2, m_pUi->m_pwFixWinding,
                 m_pUi->m_pwFlipNormals, m_pUi->m_pwFlip, m_pUi->m_pwOrient})
            pWidget->setEnabled(!bFixed);
        // Browsing is looser than the other file controls: an embedded mesh still allows it, and a
        // collection doesn't.
        for (QPushButton* pButton : {m_pUi->m_pwBrowse, m_pUi->m_pwBrowseLevel1, m_pUi->m_pwBrowseLevel2})
            pButton->setEnabled(!r.m_bCollection);
        QPushButton* apExport[3] = {m_pUi->m_pwExport, m_pUi->m_pwExportLevel1, m_pUi->m_pwExportLevel2};
        for (int n = 0; n < 3; ++n)
            apExport[n]->setEnabled(hasGeometry(n));
        // Read before SetMesh and applied again below, so that a refill doesn't change the level
        // the user is looking at.
        const int nShown = m_pUi->m_pwPreview->GetLevelOfDetail();
        // Kept so that OnIdle can compare it with what Current finds. The address may be stale by
        // then, so compare it and don't dereference it.
        m_pShownMesh = &r;
        m_pUi->m_pwPreview->SetMesh(&r, false);
        // LodIndexChanged returns early while the flag is set, so the flag is lifted for this one
        // call, which updates the statistics and the preview but not the record. It must be set
        // again before the next setter, or that setter's signal would count as an edit.
        m_bUpdating = false;
        LodIndexChanged(nShown);
        m_bUpdating = true;
        m_pUi->m_pwCollectionGroupBox->setChecked(r.m_bCollection);
        m_pUi->m_pwSpineCollectionStyle->setCurrentIndex(r.m_nSpineStyle);
        m_pUi->m_pwPivotStyle->setCurrentIndex(r.m_nPivotStyle);
        m_pUi->m_pwSpineCollectionStyle->setEnabled(r.m_bCollection);
        m_pUi->m_pwPivotStyle->setEnabled(r.m_bCollection);
        m_pUi->m_pwWind->setCurrentIndex(WindPositionOf(r));
        m_pUi->m_pwRipple->setCurrentIndex(RipplePositionOf(r));
        // If this happens in the middle of a drag, the change signal gets as far as SpinDone and
        // is stopped there by m_bUpdating.
        m_pUi->m_pwCollisionScale->setValue(r.m_fCollisionScale);
        m_pUi->m_pwWeight->setValue(r.m_fWeight);
        m_pUi->m_pSimpleAtDraft->setChecked(r.m_bDraftIsSimple);
        // Off while the program has no cutout editor.
        m_pUi->m_pMakeCutout->setEnabled(!r.m_bCollection && PaneHasCutoutEditor());
        // Lists every mesh but this one, with its ID as item data. With meshes 3, 5 and 8 and 5
        // selected, the rows are "None", 3 and 8.
        m_pUi->m_pMoreLods->clear();
        m_pUi->m_pMoreLods->addItem(QStringLiteral("None"), -1);
        for (const SMeshAsset& other : vMeshes)
            if (other.m_nID != r.m_nID)
                m_pUi->m_pMoreLods->addItem(QString::fromStdString(other.m_sName), other.m_nID);
        // findData gives 0 for "None" and -1 for an ID that no longer exists, and both end up on
        // row 0. In the example above a stored 8 gives row 2, while a stored 7 shows "None".
        const int nMore = m_pUi->m_pMoreLods->findData(r.m_nMoreLodsMeshID);
        m_pUi->m_pMoreLods->setCurrentIndex(nMore > 0 ? nMore : 0);
    }
    else
    {
        // With no meshes the combo shows one placeholder row. Setting the ID to -1 makes Current
        // return null, which turns the edit slots into no-ops, and the null m_pShownMesh agrees
        // with that in OnIdle.
        pCombo->clear();
        pCombo->addItem(QStringLiteral("No meshes"));
        pCombo->setCurrentIndex(0);
        m_nCurrent = -1;
        m_nCurrentId = -1;
        m_pShownMesh = nullptr;
        m_pUi->m_pwPreview->SetMesh(nullptr, false);
    }
    m_bUpdating = false;
}

// Skips the signals of a refill, the -1 of an emptied combo and a choice that is already shown.
// The refill reads the new index from the combo, so nothing needs to be passed to it.
void CAssetMeshPane::NameComboChange(int iCurrentIndex)
{
    if (m_bUpdating || iCurrentIndex < 0 || iCurrentIndex == m_nCurrent || m_pAssets == nullptr)
        return;
    UpdateFromAssets();
    // A newly chosen mesh starts at High. The combo emits nothing if it is already at row 0, so
    // the direct call below makes sure that the statistics and preview are brought up to date in
    // that case too.
    m_pUi->m_pwLodCombo->setCurrentIndex(0);
    LodIndexChanged(0);
}

// Shows one level of the current mesh. The range test protects the index into m_vLods, and the
// m_bUpdating test is why UpdateFromAssets lifts the flag around its call.
void CAssetMeshPane::LodIndexChanged(int nLevel)
{
    if (m_bUpdating || nLevel < 0 || nLevel > 2)
        return;
    if (const SMeshAsset* pMesh = Current())
    {
        // The text depends on the model's leaf geometry type; with no model bound it is built as
        // if that were false.
        const bool bQuads = m_pModel != nullptr && m_pModel->GetLeafGeometryType();
        m_pUi->m_pwStats->setText(
            QString::fromStdString(MeshStatsText(pMesh->m_vLods[static_cast<size_t>(nLevel)], bQuads)));
    }
    // Runs even without a current mesh, so the preview holds the level, and the next refill reads
    // it back from there.
    m_pUi->m_pwPreview->SetLevelOfDetail(nLevel);
}

// Switches the display to the level whose file name field is passed in. Other line edits are
// ignored.
void CAssetMeshPane::OnLineEditFocus(CMyLineEdit* pEdit)
{
    int nLevel = -1;
    for (int n = 0; n < 3; ++n)
        if (FileField(n) == pEdit)
            nLevel = n;
    const SMeshAsset* pMesh = Current();
    if (nLevel < 0 || pMesh == nullptr)
        return;
    // A level with neither vertices nor a name has nothing to show, so the display stays where it
    // is. A name without geometry still switches.
    if (pMesh->m_vLods[static_cast<size_t>(nLevel)].m_vVertices.empty() && pEdit->text().isEmpty())
        return;
    // Goes through the combo rather than calling LodIndexChanged, so the combo, the statistics and
    // the preview stay on the same level.
    m_pUi->m_pwLodCombo->setCurrentIndex(nLevel);
}

// This is a user preference and not part of the mesh, so it goes to the settings, with no undo
// step and no model refresh.
void CAssetMeshPane::SlotAlignmentHelp(bool bOn)
{
    if (m_bUpdating)
        return;
    QSettings().setValue(QString::fromLatin1(kAlignmentSetting), bOn);
    m_pUi->m_pwPreview->update();
}

void CAssetMeshPane::OnIdle(bool bInvalidatePreview)
{
    // An undo or a list change since the last refill may have moved the record.
    if (Current() != m_pShownMesh)
    {
        // The refill hands the record's new address to the preview, so the remaining steps aren't
        // needed in this pass.
        UpdateFromAssets();
        return;
    }
    if (bInvalidatePreview)
        m_pUi->m_pwPreview->Invalidate();
    m_pUi->m_pwPreview->update();
    UpdateFromAssets();
}

// Loads the current mesh again so that changed transform settings take effect. The refill must
// follow the load to show the new counts and export buttons, and the model comes last so that it
// sees the finished geometry. Without a current mesh the load is skipped and the rest still runs.
void CAssetMeshPane::ReloadAll()
{
    if (SMeshAsset* pMesh = Current())
        CAssets::LoadMesh(*pMesh, -1);
    UpdateFromAssets();
    RefreshModel();
}

// Pattern for the transform slots: leave if a refill is running or no record is selected, record
// the undo step while the old value is still there, store the new one, then reload. Storing alone
// wouldn't change the geometry already in memory.
void CAssetMeshPane::FixWinding(bool bOn)
{
    SMeshAsset* pMesh = Current();
    if (m_bUpdating || pMesh == nullptr)
        return;
    RecordUndo("winding fix change");
    pMesh->m_bFixWinding = bOn;
    ReloadAll();
}

void CAssetMeshPane::FlipNormals(bool bOn)
{
    SMeshAsset* pMesh = Current();
    if (m_bUpdating || pMesh == nullptr)
        return;
    RecordUndo("flip normals change");
    pMesh->m_bFlipNormals = bOn;
    ReloadAll();
}

// Stores the row number as it is. The test for a negative index covers a combo that has lost its
// selection, here and in the slots below.
void CAssetMeshPane::FlipChange(int nIndex)
{
    SMeshAsset* pMesh = Current();
    if (m_bUpdating || pMesh == nullptr || nIndex < 0)
        return;
    RecordUndo("flip change");
    pMesh->m_nFlip = nIndex;
    ReloadAll();
}

void CAssetMeshPane::OrientChange(int nIndex)
{
    SMeshAsset* pMesh = Current();
    if (m_bUpdating || pMesh == nullptr || nIndex < 0)
        return;
    RecordUndo("orient change");
    // Stores the code attached to the row, not the row number: row 1, "Y-Up Right-handed", stores
    // 7.
    pMesh->m_nOrient = m_pUi->m_pwOrient->itemData(nIndex).toInt();
    ReloadAll();
}

// Wind data describes the mesh without altering its geometry, so the model is refreshed but the
// file isn't loaded again. The same holds for the ripple direction.
void CAssetMeshPane::WindChange(int nIndex)
{
    SMeshAsset* pMesh = Current();
    if (m_bUpdating || pMesh == nullptr || nIndex < 0)
        return;
    RecordUndo("wind direction change");
    StoreWindPosition(*pMesh, nIndex);
    RefreshModel();
}

void CAssetMeshPane::RippleChange(int nIndex)
{
    SMeshAsset* pMesh = Current();
    if (m_bUpdating || pMesh == nullptr || nIndex < 0)
        return;
    RecordUndo("ripple direction change");
    StoreRipplePosition(*pMesh, nIndex);
    RefreshModel();
}

void CAssetMeshPane::SlotSpineStyle(int nIndex)
{
    SMeshAsset* pMesh = Current();
    if (m_bUpdating || pMesh == nullptr || nIndex < 0)
        return;
    RecordUndo("spine collection change");
    // The row number is the stored value: 2 is "Both".
    pMesh->m_nSpineStyle = nIndex;
    RefreshModel();
}

void CAssetMeshPane::SlotPivotStyle(int nIndex)
{
    SMeshAsset* pMesh = Current();
    if (m_bUpdating || pMesh == nullptr || nIndex < 0)
        return;
    RecordUndo("pivot style change");
    pMesh->m_nPivotStyle = nIndex;
    RefreshModel();
}

void CAssetMeshPane::DraftIsSimple(bool bOn)
{
    SMeshAsset* pMesh = Current();
    if (m_bUpdating || pMesh == nullptr)
        return;
    RecordUndo("draft mesh change");
    pMesh->m_bDraftIsSimple = bOn;
    UpdateFromAssets();
    RefreshModel();
}

void CAssetMeshPane::MoreChanged(int nIndex)
{
    SMeshAsset* pMesh = Current();
    if (m_bUpdating || pMesh == nullptr || nIndex < 0)
        return;
    RecordUndo("mesh lod change");
    // The item data is the other mesh's ID, or -1 for "None". A row number would be wrong here,
    // since the rows shift with the selected mesh.
    pMesh->m_nMoreLodsMeshID = m_pUi->m_pMoreLods->currentData().toInt();
    RefreshModel();
}

// Turns the current mesh into a collection or back. The refill is needed because this flag decides
// which file, transform and collection controls are enabled.
void CAssetMeshPane::SlotCollection(bool bOn)
{
    SMeshAsset* pMesh = Current();
    if (m_bUpdating || pMesh == nullptr)
        return;
    RecordUndo("toggle collection");
    CAssets::SetMeshCollection(*pMesh, bOn);
    UpdateFromAssets();
    RefreshModel();
    // The application object may be absent, in which case the property bar is simply not
    // refreshed.
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestPropertyBarRefresh(true, false);
}

void CAssetMeshPane::SpinDone(CDoubleSpinBox* pBox, const char* pszUndo, float SMeshAsset::*pField)
{
    SMeshAsset* pMesh = Current();
    if (m_bUpdating || pMesh == nullptr)
        return;
    if (!m_bScrolling)
        RecordUndo(pszUndo);
    // The undo snapshot may not move records, but look up again to be safe.
    pMesh = Current();
    if (pMesh == nullptr)
        return;
    pMesh->*pField = static_cast<float>(pBox->value());
    RefreshModel();
}

// Records the undo step before the first value of the drag is stored, then sets the flag that lets
// value changes through. With no record selected the flag stays off.
void CAssetMeshPane::CollisionScaleStartScroll()
{
    if (m_bUpdating || Current() == nullptr)
        return;
    RecordUndo("collision scale change");
    m_bScrolling = true;
}

void CAssetMeshPane::WeightStartScroll()
{
    if (m_bUpdating || Current() == nullptr)
        return;
    RecordUndo("weight change");
    m_bScrolling = true;
}

// Passes values on while a drag is running. Typed digits wait for editingFinished; otherwise
// typing 12.5 would store 1 and 12 on the way and record a step for each.
void CAssetMeshPane::CollisionScaleChanged(double)
{
    if (m_bScrolling)
        CollisionScaleDone();
}

void CAssetMeshPane::WeightChanged(double)
{
    if (m_bScrolling)
        WeightDone();
}

void CAssetMeshPane::CollisionScaleDone()
{
    SpinDone(m_pUi->m_pwCollisionScale, "collision scale change", &SMeshAsset::m_fCollisionScale);
}

void CAssetMeshPane::WeightDone() { SpinDone(m_pUi->m_pwWeight, "weight change", &SMeshAsset::m_fWeight); }

// Until the next StartSpin, a finished edit records its own undo step again.
void CAssetMeshPane::EndScroll() { m_bScrolling = false; }
