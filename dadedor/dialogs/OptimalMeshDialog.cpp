// The cutout editor: its form, the slots that drive the canvas, the triangulation preview, the
// coverage grid of the chosen material and the save into a level of detail.
#include <GL/glew.h>

#include "dadedor/dialogs/OptimalMeshDialog.h"
#include "dadedor/dialogs/OptimalMeshDialogForm.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QtCore/QElapsedTimer>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QHideEvent>
#include <QtGui/QIcon>
#include <QtGui/QKeyEvent>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtOpenGL/QGLPixelBuffer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/assets/Assets.h"
#include "dadedor/assets/MaterialAsset.h"
#include "dadedor/assets/MeshAsset.h"
#include "dadedor/property_ui/ColorButton.h"
#include "dadedor/property_ui/MiniColorDialog.h"
#include "dadedor/property_ui/ThumbWheel.h"
#include "dadedor/render_tools/CutoutCard.h"
#include "dadedor/render_tools/CutoutDrawing.h"
#include "dadedor/render_tools/OpenGLPreview.h"
#include "dadedor/render_tools/OptimalMeshWidget.h"
#include "dadedor/render_tools/RenderModeImageDialog.h"
#include "dadedor/shell_interface/ShellWindow.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumQuestion.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
// Sets the object name and hands back the same pointer with its concrete type, so a widget can be
// created, named and assigned to its form member in one expression.
template <typename T>
T* Named(T* pWidget, const char* pszName)
{
    pWidget->setObjectName(QString::fromLatin1(pszName));
    return pWidget;
}

// The button starts without a parent; it gets one when the layout holding it is set on a group
// box. A null tip leaves the tooltip empty, and the dialog's constructor fills it in from its own
// table.
QToolButton* Tool(const char* pszName, const char* pszTip, bool bCheckable)
{
    auto* pButton = Named(new QToolButton, pszName);
    pButton->setCheckable(bCheckable);
    if (pszTip != nullptr)
        pButton->setToolTip(QString::fromLatin1(pszTip));
    return pButton;
}

// setLayout also makes the widgets already in pLayout children of the box, so they are deleted
// with it and need no owner of their own before this call.
QGroupBox* Group(const char* pszTitle, QLayout* pLayout)
{
    auto* pGroup = new QGroupBox(QString::fromLatin1(pszTitle));
    pLayout->setSpacing(4);
    pLayout->setContentsMargins(4, 0, 4, 4);
    pGroup->setLayout(pLayout);
    return pGroup;
}

// Builds one level-of-detail row: Load and Save on the left, the preview with its count label on
// the right. The two expanding spacers keep the buttons centred vertically, and the stretch of 1
// gives the preview column the extra width.
QGroupBox* LodGroup(const char* pszTitle, QToolButton* pLoad, QToolButton* pSave, COpenGLPreview* pPreview, QLabel* pLabel)
{
    auto* pButtons = new QVBoxLayout;
    pButtons->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    pButtons->addWidget(pLoad);
    pButtons->addWidget(pSave);
    pButtons->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* pView = new QVBoxLayout;
    pPreview->setMinimumSize(100, 100);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The flag only tells the layout to ask the preview for a height that suits its width; the
    // ratio itself comes from the widget's heightForWidth().
    policy.setHeightForWidth(true);
    pPreview->setSizePolicy(policy);
    pView->addWidget(pPreview);
    pLabel->setAlignment(Qt::AlignCenter);
    pView->addWidget(pLabel);
    auto* pRow = new QHBoxLayout;
    pRow->addLayout(pButtons);
    pRow->addLayout(pView, 1);
    return Group(pszTitle, pRow);
}

// Three indices make one triangle, so 4 vertices and 6 indices read "V:4  F:2".
QString Counts(size_t nVertices, size_t nIndices)
{
    return QStringLiteral("V:%1  F:%2").arg(nVertices).arg(nIndices / 3);
}
}  // namespace

// Creates the widgets and fills the form's pointers. No signal is connected yet, so the initial
// values set here run none of the dialog's slots.
void Ui_OptimalMeshDialog::setupUi(QDialog* pDialog)
{
    pDialog->setObjectName(QStringLiteral("OptimalMeshDialog"));
    pDialog->setWindowTitle(QStringLiteral("Edit Mesh"));
    pDialog->resize(COptimalMeshDialog::kDefaultWidth, COptimalMeshDialog::kDefaultHeight);
    auto* pTop = new QVBoxLayout(pDialog);
    pTop->setSpacing(5);
    pTop->setContentsMargins(5, 5, 5, 5);
    auto* pGrid = new QGridLayout;
    pTop->addLayout(pGrid);

    // Mode buttons are checkable, reset buttons are not. No button group ties the modes together;
    // SetMode keeps one of the seven checked.
    m_pAddPoints = Tool("m_pAddPoints", "Add/Move points", true);
    m_pRemovePoints = Tool("m_pRemovePoints", "Remove points", true);
    m_pResetPoints = Tool("m_pResetPoints", "Reset points", false);
    auto* pPoints = new QHBoxLayout;
    // The casts give the braced list a single element type; without them the range-for could not
    // deduce one.
    for (QWidget* p : {static_cast<QWidget*>(m_pAddPoints), static_cast<QWidget*>(m_pRemovePoints), static_cast<QWidget*>(m_pResetPoints)})
        pPoints->addWidget(p);
    pGrid->addWidget(Group("Points", pPoints), 0, 0);

    m_pAddMask = Tool("m_pAddMask", "Paint mask to remove triangles", true);
    m_pRemoveMask = Tool("m_pRemoveMask", "Erase mask", true);
    m_pResetMask = Tool("m_pResetMask", "Reset mask", false);
    auto* pMask = new QHBoxLayout;
    for (QWidget* p : {static_cast<QWidget*>(m_pAddMask), static_cast<QWidget*>(m_pRemoveMask), static_cast<QWidget*>(m_pResetMask)})
        pMask->addWidget(p);
    pGrid->addWidget(Group("Mask", pMask), 0, 1);

    m_pAddAnchors = Tool("m_pAddAnchors", nullptr, true);
    m_pRemoveAnchors = Tool("m_pRemoveAnchors", nullptr, true);
    m_pResetAnchors = Tool("m_pResetAnchors", nullptr, false);
    auto* pAnchors = new QHBoxLayout;
    for (QWidget* p : {static_cast<QWidget*>(m_pAddAnchors), static_cast<QWidget*>(m_pRemoveAnchors), static_cast<QWidget*>(m_pResetAnchors)})
        pAnchors->addWidget(p);
    pGrid->addWidget(Group("Anchors", pAnchors), 1, 0);

    m_pPaint = Tool("m_pPaint", nullptr, true);
    m_pPaintColor = Named(new CColorButton(nullptr, QColor(255, 0, 0)), "m_pPaintColor");
    m_pResetColor = Tool("m_pResetColor", nullptr, false);
    auto* pColor = new QHBoxLayout;
    for (QWidget* p : {static_cast<QWidget*>(m_pPaint), static_cast<QWidget*>(m_pPaintColor), static_cast<QWidget*>(m_pResetColor)})
        pColor->addWidget(p);
    pGrid->addWidget(Group("Color", pColor), 1, 1);

    m_pMaterial = Named(new QComboBox, "m_pMaterial");
    m_pShowColor = Named(new QRadioButton(QStringLiteral("Show color")), "m_pShowColor");
    // The two radio buttons exclude each other once they share the "Material" box as parent, so
    // the slots need only ask whether m_pShowOpacity is checked.
    m_pShowColor->setChecked(true);
    m_pShowOpacity = Named(new QRadioButton(QStringLiteral("Show opacity")), "m_pShowOpacity");
    m_pShowAll = Named(new QCheckBox(QStringLiteral("Show all  meshes")), "m_pShowAll");
    auto* pMaterial = new QGridLayout;
    pMaterial->addWidget(m_pMaterial, 0, 0, 1, 2);
    pMaterial->addWidget(m_pShowColor, 1, 0);
    pMaterial->addWidget(m_pShowOpacity, 1, 1);
    pMaterial->addWidget(m_pShowAll, 2, 0, 1, 2);
    pGrid->addWidget(Group("Material", pMaterial), 0, 2, 2, 1);

    m_pTessellation = Named(new QSlider(Qt::Horizontal), "m_pTessellation");
    // The slider holds whole steps of 1/10000 for a tessellation from 0 to 1. LoadButton
    // multiplies by 10000 and EditFromCanvas by 0.0001, so 0.25 is position 2500; a new range
    // needs both changed.
    m_pTessellation->setRange(0, 10000);
    m_pTessellation->setPageStep(100);
    m_pTessellation->setValue(0);
    m_pwThumbWheel = Named(new CThumbWheel, "m_pwThumbWheel");
    m_pwThumbWheel->setMinimumSize(80, 18);
    m_pwDoubleSided = Named(new QCheckBox, "m_pwDoubleSided");
    m_pImproveFolding = Named(new QCheckBox, "m_pImproveFolding");
    auto* pOptions = new QGridLayout;
    pOptions->addWidget(new QLabel(QStringLiteral("Tessellation")), 0, 0);
    pOptions->addWidget(m_pTessellation, 0, 1);
    pOptions->addWidget(new QLabel(QStringLiteral("Angle")), 1, 0);
    pOptions->addWidget(m_pwThumbWheel, 1, 1);
    pOptions->addWidget(new QLabel(QStringLiteral("Double-sided")), 2, 0);
    pOptions->addWidget(m_pwDoubleSided, 2, 1);
    pOptions->addWidget(new QLabel(QStringLiteral("Improve folding")), 3, 0);
    pOptions->addWidget(m_pImproveFolding, 3, 1);
    pGrid->addWidget(Group("Options", pOptions), 0, 3, 2, 1);
    pGrid->setColumnStretch(2, 2);
    pGrid->setColumnStretch(3, 1);

    m_pSplitter = Named(new QSplitter(Qt::Horizontal), "m_pSplitter");
    pTop->addWidget(m_pSplitter, 1);
    auto* pLeft = new QWidget;
    auto* pLeftLayout = new QVBoxLayout(pLeft);
    pLeftLayout->setContentsMargins(0, 0, 0, 0);
    // pDialog is only the first parent: adding the canvas to the layout of pLeft moves it under
    // that widget.
    m_pwPreview = Named(new COptimalMeshWidget(pDialog), "m_pwPreview");
    m_pwPreview->setMinimumSize(10, 10);
    pLeftLayout->addWidget(m_pwPreview, 1);
    m_pMainLabel = Named(new QLabel(QStringLiteral("v:  f:")), "m_pMainLabel");
    m_pMainLabel->setAlignment(Qt::AlignCenter);
    pLeftLayout->addWidget(m_pMainLabel);
    m_pSplitter->addWidget(pLeft);

    auto* pRight = new QWidget;
    auto* pRightLayout = new QVBoxLayout(pRight);
    pRightLayout->setContentsMargins(0, 0, 0, 0);
    // One table row per level of detail. It holds addresses of the form's pointers, not the
    // pointers, because the loop below creates the widgets and stores them through these. The
    // names are in the order load, save, preview, label.
    struct SLod
    {
        const char* m_pszTitle;
        const char* m_apszNames[4];
        QToolButton** m_ppLoad;
        QToolButton** m_ppSave;
        COpenGLPreview** m_ppPreview;
        QLabel** m_ppLabel;
    };
    const SLod lods[3] = {
        {"High", {"m_pLoadHigh", "m_pSaveHigh", "m_pwMeshPreviewHigh", "m_pLabelHigh"}, &m_pLoadHigh, &m_pSaveHigh, &m_pwMeshPreviewHigh, &m_pLabelHigh},
        {"Med", {"m_pLoadMed", "m_pSaveMed", "m_pwMeshPreviewMed", "m_pLabelMed"}, &m_pLoadMed, &m_pSaveMed, &m_pwMeshPreviewMed, &m_pLabelMed},
        {"Low", {"m_pLoadLow", "m_pSaveLow", "m_pwMeshPreviewLow", "m_pLabelLow"}, &m_pLoadLow, &m_pSaveLow, &m_pwMeshPreviewLow, &m_pLabelLow},
    };
    for (const SLod& lod : lods)
    {
        *lod.m_ppLoad = Tool(lod.m_apszNames[0], nullptr, false);
        (*lod.m_ppLoad)->setText(QStringLiteral("Load"));
        *lod.m_ppSave = Tool(lod.m_apszNames[1], nullptr, false);
        (*lod.m_ppSave)->setText(QStringLiteral("Save"));
        *lod.m_ppPreview = Named(new COpenGLPreview(pDialog), lod.m_apszNames[2]);
        *lod.m_ppLabel = Named(new QLabel(QStringLiteral("v:  f:")), lod.m_apszNames[3]);
        pRightLayout->addWidget(LodGroup(lod.m_pszTitle, *lod.m_ppLoad, *lod.m_ppSave, *lod.m_ppPreview, *lod.m_ppLabel));
    }
    m_pSplitter->addWidget(pRight);
    // Only the canvas side has a stretch factor, so it takes up the width gained when the dialog
    // grows.
    m_pSplitter->setStretchFactor(0, 1);
    m_pSplitter->setSizes({600, 100});
}

// Builds the form first, then connects it, then loads icons, and last enters a mode, since SetMode
// touches buttons and canvas that must exist by then.
COptimalMeshDialog::COptimalMeshDialog(QWidget* pParent) : CClickAwayDialog(pParent), m_pUi(new Ui_OptimalMeshDialog)
{
    m_pUi->setupUi(this);
    Ui_OptimalMeshDialog& ui = *m_pUi;
    connect(ui.m_pAddPoints, &QToolButton::clicked, this, &COptimalMeshDialog::ModeAddPoints);
    connect(ui.m_pRemovePoints, &QToolButton::clicked, this, &COptimalMeshDialog::ModeRemovePoints);
    connect(ui.m_pAddMask, &QToolButton::clicked, this, &COptimalMeshDialog::ModeAddMask);
    connect(ui.m_pRemoveMask, &QToolButton::clicked, this, &COptimalMeshDialog::ModeRemoveMask);
    connect(ui.m_pAddAnchors, &QToolButton::clicked, this, &COptimalMeshDialog::ModeAddAnchors);
    connect(ui.m_pRemoveAnchors, &QToolButton::clicked, this, &COptimalMeshDialog::ModeRemoveAnchors);
    connect(ui.m_pPaint, &QToolButton::clicked, this, &COptimalMeshDialog::ModeColor);
    connect(ui.m_pResetPoints, &QToolButton::clicked, this, &COptimalMeshDialog::ResetPoints);
    connect(ui.m_pResetMask, &QToolButton::clicked, this, &COptimalMeshDialog::ResetMask);
    connect(ui.m_pResetColor, &QToolButton::clicked, this, &COptimalMeshDialog::ResetColor);
    connect(ui.m_pResetAnchors, &QToolButton::clicked, this, &COptimalMeshDialog::ResetAnchors);
    connect(ui.m_pPaintColor, &QPushButton::clicked, this, &COptimalMeshDialog::ColorClicked);
    // clicked is sent for a user's click and not for setChecked from code. It also comes once per
    // change of radio button, where toggled would come from both the old and the new one.
    for (QAbstractButton* p : {static_cast<QAbstractButton*>(ui.m_pShowColor), static_cast<QAbstractButton*>(ui.m_pShowOpacity),
                               static_cast<QAbstractButton*>(ui.m_pShowAll)})
        connect(p, &QAbstractButton::clicked, this, &COptimalMeshDialog::ColorTypeChanged);
    // This signal also fires when code changes the combo box, which is why EditCutout fills the
    // list with m_bLoading set. QOverload picks the int version of the signal.
    connect(ui.m_pMaterial, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &COptimalMeshDialog::MaterialChanged);
    // valueChanged and stateChanged fire for changes made by code too; LoadButton holds them off
    // with m_bLoading.
    connect(ui.m_pTessellation, &QSlider::valueChanged, this, &COptimalMeshDialog::IntChanged);
    connect(ui.m_pwDoubleSided, &QCheckBox::stateChanged, this, &COptimalMeshDialog::IntChanged);
    connect(ui.m_pwThumbWheel, &CThumbWheel::SignalValueChanged, this, &COptimalMeshDialog::AngleChanged);
    connect(ui.m_pwPreview, &COptimalMeshWidget::PivotMoved, this, &COptimalMeshDialog::Other);
    connect(ui.m_pImproveFolding, &QCheckBox::clicked, this, &COptimalMeshDialog::Other);
    // The three Load buttons share a slot, as do the three Save buttons. LodOfSender tells them
    // apart, so a new button must be added there as well.
    for (QToolButton* p : {ui.m_pLoadHigh, ui.m_pLoadMed, ui.m_pLoadLow})
        connect(p, &QToolButton::clicked, this, &COptimalMeshDialog::LoadButton);
    for (QToolButton* p : {ui.m_pSaveHigh, ui.m_pSaveMed, ui.m_pSaveLow})
        connect(p, &QToolButton::clicked, this, &COptimalMeshDialog::SaveButton);
    ui.m_pPaintColor->SetColor(QColor(255, 0, 0));
    ui.m_pwThumbWheel->SetStepPixels(2);
    // The editor is a work window: a click on the main window leaves it open with its edits.
    m_bHideOnDeactivate = false;
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Without an application object the path starts from the working directory. The trailing slash
    // matters, as the icon names are appended directly.
    const QString folder = QString::fromStdString((pApp != nullptr ? pApp->GetApplicationFolder() : std::string(".")) +
                                                  "/../app_data/Cutout Editor/");
    // A null tip keeps the one given in setupUi; the anchor and colour tools were created without
    // a tip and get theirs here.
    const struct
    {
        QToolButton* m_pButton;
        const char* m_pszIcon;
        const char* m_pszTip;
    } tools[] = {
        {ui.m_pAddPoints, "add_points.png", nullptr},       {ui.m_pRemovePoints, "remove_points.png", nullptr},
        {ui.m_pResetPoints, "reset_points.png", nullptr},   {ui.m_pAddMask, "add_mask.png", nullptr},
        {ui.m_pRemoveMask, "remove_mask.png", nullptr},     {ui.m_pResetMask, "reset_mask.png", nullptr},
        {ui.m_pAddAnchors, "add_anchors.png", "Add/Move anchors"},
        {ui.m_pRemoveAnchors, "remove_anchors.png", "Remove anchors"},
        {ui.m_pResetAnchors, "reset_anchors.png", "Reset anchors"},
        {ui.m_pPaint, "paint.png", "Paint vertex color"},   {ui.m_pResetColor, "reset_color.png", "Reset color"},
    };
    for (const auto& tool : tools)
    {
        tool.m_pButton->setIcon(QIcon(folder + QLatin1String(tool.m_pszIcon)));
        tool.m_pButton->setIconSize(QSize(22, 22));
        if (tool.m_pszTip != nullptr)
            tool.m_pButton->setToolTip(QString::fromLatin1(tool.m_pszTip));
    }
    // Puts canvas and buttons into the same mode from the start, so one tool is shown as active
    // before the first click.
    ModeAddPoints();
}

// Deletes only the form object with its pointers; the widgets are children of the dialog and go
// with the base class.
COptimalMeshDialog::~COptimalMeshDialog() { delete m_pUi; }

COptimalMeshWidget* COptimalMeshDialog::Canvas() const { return m_pUi->m_pwPreview; }

// The mesh is kept as an id and looked up on each use, so no pointer into the assets is held
// between events. Callers must handle null, which is the answer when nothing is being edited.
SMeshAsset* COptimalMeshDialog::EditedMesh() const
{
    return m_pAssets != nullptr && m_nMeshId >= 0 ? m_pAssets->GetMesh(m_nMeshId) : nullptr;
}

// Reads one cell of the grid that BuildCoverage packs row by row, 32 cells to a word, lowest bit
// first. With a width of 64, cell (5, 2) is number 2 * 64 + 5 = 133, which is bit 5 of word 4.
// Cells outside the grid count as not covered.
bool COptimalMeshDialog::CoverageBit(int nX, int nY) const
{
    if (nX < 0 || nY < 0 || nX >= m_nCoverageWidth || nY >= m_nCoverageHeight)
        return false;
    const size_t n = static_cast<size_t>(nY) * m_nCoverageWidth + nX;
    return n / 32 < m_vecCoverage.size() && ((m_vecCoverage[n / 32] >> (n % 32)) & 1u) != 0;
}

// Works only while a slot runs in answer to a signal, because sender() is null otherwise. Anything
// but the Med and Low buttons gives 0, the High level, so a direct call to a slot would also act
// on High.
int COptimalMeshDialog::LodOfSender() const
{
    const QObject* pSender = sender();
    if (pSender == m_pUi->m_pLoadMed || pSender == m_pUi->m_pSaveMed)
        return 1;
    if (pSender == m_pUi->m_pLoadLow || pSender == m_pUi->m_pSaveLow)
        return 2;
    return 0;
}

// ---- opening and loading ----

void COptimalMeshDialog::EditCutout(CAssets* pAssets, SMeshAsset* pMesh)
{
    // A check still pending from an earlier load must not be applied to the mesh opened now.
    m_bCheckLod = false;
    m_pAssets = pMesh != nullptr ? pAssets : nullptr;
    m_nMeshId = pMesh != nullptr && pAssets != nullptr ? pMesh->m_nID : -1;
    SMeshAsset* pEdited = EditedMesh();
    // With nothing to edit, previews and canvas are emptied and the shown pair is forgotten, so
    // that opening the former mesh again takes the full loading path and not the shortcut below.
    if (pEdited == nullptr)
    {
        m_pAssets = nullptr;
        m_nMeshId = -1;
        for (COpenGLPreview* p : {m_pUi->m_pwMeshPreviewHigh, m_pUi->m_pwMeshPreviewMed, m_pUi->m_pwMeshPreviewLow})
            p->SetMesh(nullptr, false);
        m_pUi->m_pwPreview->SetMaterial(nullptr, false, -1);
        m_pShownAssets = nullptr;
        m_nShownMeshId = -1;
        hide();
        return;
    }
    // Assets and id are compared together, since an id alone does not tell which CAssets it
    // belongs to.
    if (pAssets == m_pShownAssets && pEdited->m_nID == m_nShownMeshId)
    {
        // The same mesh again: its unsaved edits are still on the canvas.
        RestoreSize();
        show();
        raise();
        activateWindow();
        return;
    }
    m_pShownAssets = pAssets;
    m_nShownMeshId = pEdited->m_nID;
    // Comes before UpdatePreviews and the High load, which both read the mesh's levels of detail.
    pEdited->InitDefaultCutouts();
    setWindowTitle(QStringLiteral("Edit Cutout - ") + QString::fromStdString(pEdited->m_sName));
    UpdatePreviews();

    // Filling the combo box emits currentIndexChanged. Without the flag, adding "None" to the
    // empty list would make it current, and MaterialChanged would write -1 into
    // m_nCutoutMaterialID before the loop below has compared it, losing the mesh's material.
    m_bLoading = true;
    QComboBox* pCombo = m_pUi->m_pMaterial;
    pCombo->clear();
    pCombo->addItem(QStringLiteral("None"), -1);
    // Row 0 is "None" and stays current if no listed material has the mesh's material id.
    int nCurrent = 0;
    const std::vector<SMaterialAsset>& materials = m_pAssets->GetMaterials();
    for (size_t i = 0; i < materials.size(); ++i)
    {
        if (materials[i].m_bIsGroup)
            continue;
        // The item's data is the index into the material vector, which differs from the row
        // because of "None" and the skipped groups. For a leaf material, a group and a bark
        // material, bark is row 2 with data 2, but leaf is row 1 with data 0.
        pCombo->addItem(QString::fromStdString(materials[i].m_sName), static_cast<int>(i));
        if (materials[i].m_nID == pEdited->m_nCutoutMaterialID)
            nCurrent = pCombo->count() - 1;
    }
    pCombo->setCurrentIndex(nCurrent);
    m_pUi->m_pwPreview->SetMaterial(nullptr, false, -1);
    m_bLoading = false;
    // click() and not a plain call, because LoadButton finds its level through sender().
    m_pUi->m_pLoadHigh->click();

    RestoreSize();
    show();
    raise();
    activateWindow();
    setFocus();
    // LoadButton has already reset the view, but before RestoreSize and show() could change the
    // size of the canvas.
    m_pUi->m_pwPreview->ResetView();
    // Makes up for the signal held back while the list was filled; the argument is ignored, as the
    // slot reads the combo box. The timer repeats the call once the event loop has had a turn, and
    // is dropped if the dialog is destroyed first.
    MaterialChanged(0);
    QTimer::singleShot(10, this, &COptimalMeshDialog::TimerFirstShow);
}

// Reads the cutout record of the clicked level into an SCutoutEdit, spreads it over form and
// canvas, and ends with a single rebuild. What was on the canvas is replaced without a question.
void COptimalMeshDialog::LoadButton()
{
    SMeshAsset* pMesh = EditedMesh();
    if (pMesh == nullptr)
        return;
    // setValue and setChecked lead to Other through their signals. The flag stops that, so no mesh
    // is built from a mix of old and new values.
    m_bLoading = true;
    // Kept for the check in Rebuild only. SaveButton takes the level from its own sender, so a
    // cutout loaded from High can be saved into Low.
    m_nLod = LodOfSender();
    SCutoutEdit edit;
    ReadCutoutForEditing(pMesh->m_vLods[m_nLod], edit);
    // Rounded and not cut off, so a product that lands just below a whole step does not lose that
    // step on each load and save.
    m_pUi->m_pTessellation->setValue(static_cast<int>(std::lround(edit.m_fTessellation * 10000.0f)));
    m_pUi->m_pwDoubleSided->setChecked(edit.m_bDoubleSided);
    m_pUi->m_pImproveFolding->setChecked(edit.m_bImproveFolding);
    COptimalMeshWidget* pCanvas = m_pUi->m_pwPreview;
    // Element 0 of the canvas points is the pivot, and EditFromCanvas reads it back from there;
    // the outline points go through SetPoints and GetPoints. The list must already have an element
    // here.
    pCanvas->GetCanvas().m_vPoints[0] = {edit.m_fPivotX, edit.m_fPivotY, 0.0f};
    pCanvas->SetMask(edit.m_vMaskWords, edit.m_nMaskBits);
    pCanvas->SetColors(edit.m_vColors);
    pCanvas->GetCanvas().m_fAngle = edit.m_fAngle;
    pCanvas->SetPoints(edit.m_vPoints);
    pCanvas->SetAnchors(edit.m_vAnchorPoints, edit.m_vAnchorIds, edit.m_vAnchorSides);
    // Asks the next Rebuild to compare the loaded record with the stored mesh. m_bLoading has to
    // be cleared before Other, which would otherwise return at once.
    m_bCheckLod = true;
    m_bLoading = false;
    Other();
    pCanvas->ResetView();
}

// ---- the preview ----

SMaterialAsset* COptimalMeshDialog::ChosenMaterial() const
{
    // The result points into the material vector, so use it at once and do not keep it across
    // changes to the materials. "None" carries -1 as its data and gives null.
    if (m_pAssets == nullptr)
        return nullptr;
    const int nIndex = m_pUi->m_pMaterial->currentData().toInt();
    std::vector<SMaterialAsset>& materials = m_pAssets->GetMaterials();
    return nIndex >= 0 && static_cast<size_t>(nIndex) < materials.size() ? &materials[nIndex] : nullptr;
}

// The reverse of LoadButton. Rebuild and SaveButton both use it, so the preview and the saved card
// start from the same values; a new cutout property has to be added here and in LoadButton.
void COptimalMeshDialog::EditFromCanvas(SCutoutEdit& edit) const
{
    const COptimalMeshWidget* pCanvas = m_pUi->m_pwPreview;
    const CCutoutCanvas& canvas = pCanvas->GetCanvas();
    pCanvas->GetPoints(edit.m_vPoints);
    // A canvas without points has no pivot to read, so (0.5, 0.25) stands in for it.
    edit.m_fPivotX = canvas.m_vPoints.empty() ? 0.5f : canvas.m_vPoints[0].x;
    edit.m_fPivotY = canvas.m_vPoints.empty() ? 0.25f : canvas.m_vPoints[0].y;
    pCanvas->GetMask(edit.m_vMaskWords, edit.m_nMaskBits);
    edit.m_vColors = pCanvas->GetColors();
    pCanvas->GetAnchors(edit.m_vAnchorPoints, edit.m_vAnchorIds, edit.m_vAnchorSides);
    edit.m_fAngle = canvas.m_fAngle;
    edit.m_bImproveFolding = m_pUi->m_pImproveFolding->isChecked();
    edit.m_bDoubleSided = m_pUi->m_pwDoubleSided->isChecked();
    edit.m_fTessellation = static_cast<float>(m_pUi->m_pTessellation->value()) * 0.0001f;
}

// Fills in only what is at hand: the texture size when a material is chosen, the grid when there
// is one. m_pCoverage borrows the storage of m_vecCoverage, so the backdrop must be used up before
// MaterialChanged or BuildCoverage runs again.
void COptimalMeshDialog::Backdrop(SCutoutBackdrop& backdrop) const
{
    if (const SMaterialAsset* pMaterial = ChosenMaterial())
    {
        backdrop.m_bHasMaterial = true;
        backdrop.m_fMaterialWidth = pMaterial->m_afTextureSizes[0][0];
        backdrop.m_fMaterialHeight = pMaterial->m_afTextureSizes[0][1];
    }
    if (m_nCoverageWidth > 0 && m_nCoverageHeight > 0 && !m_vecCoverage.empty())
    {
        backdrop.m_pCoverage = m_vecCoverage.data();
        backdrop.m_nCoverageWidth = m_nCoverageWidth;
        backdrop.m_nCoverageHeight = m_nCoverageHeight;
    }
}

// Edits in the form and canvas signals come through here. If the last rebuild took no longer than
// kSlowRebuildMs, the next one runs at once; otherwise it waits for the event loop. Rebuild
// measures itself each time, so the choice follows the cost of the current cutout.
void COptimalMeshDialog::Other()
{
    if (m_bLoading)
        return;
    // A load (m_bCheckLod) is rebuilt at once, so that its check sees the loaded record.
    if (m_dLastRebuildMs > kSlowRebuildMs && !m_bCheckLod)
    {
        // One queued call serves many edits: IdleRebuild reads the canvas when it runs, so twenty
        // changes before that lead to one rebuild with the latest state.
        if (!m_bRebuildQueued)
        {
            m_bRebuildQueued = true;
            QTimer::singleShot(0, this, &COptimalMeshDialog::IdleRebuild);
        }
        return;
    }
    Rebuild();
}

void COptimalMeshDialog::IdleRebuild()
{
    // A direct Rebuild since the call was queued has cleared the flag and already used the newest
    // state, so there is nothing left to do.
    if (!m_bRebuildQueued)
        return;
    m_bRebuildQueued = false;
    if (!m_bLoading)
        Rebuild();
}

// Collects the edit and the backdrop, triangulates them and hands the meshes to the canvas. It
// works on the canvas side only; the mesh asset is read for the check but changed only by
// SaveButton.
void COptimalMeshDialog::Rebuild()
{
    QElapsedTimer clock;
    clock.start();
    // This run covers what a queued IdleRebuild would do, so that one is called off.
    m_bRebuildQueued = false;
    SCutoutEdit edit;
    EditFromCanvas(edit);
    SCutoutBackdrop backdrop;
    Backdrop(backdrop);
    SCutoutMeshes meshes;
    TriangulateCutout(edit, backdrop, meshes);
    COptimalMeshWidget* pCanvas = m_pUi->m_pwPreview;
    pCanvas->SetOutlineMesh(meshes.m_outline.m_vPoints, meshes.m_outline.m_vIndices);
    pCanvas->SetTessellatedMesh(meshes.m_tessellated.m_vPoints, meshes.m_tessellated.m_vIndices);
    const SCutoutMesh& result = meshes.Result();
    if (m_bCheckLod)
    {
        // Cleared before the message appears, so that a rebuild started while it is open does not
        // ask a second time.
        m_bCheckLod = false;
        const SMeshAsset* pMesh = EditedMesh();
        if (pMesh != nullptr && !pMesh->m_vLods[0].m_vIndices.empty())
        {
            // A double-sided card stores its vertices once for each side: 40 points in the result
            // mean 80 vertices in the mesh. A different count only brings up the message; the
            // loaded cutout stays on the canvas.
            const size_t nExpected = result.m_vPoints.size() * (edit.m_bDoubleSided ? 2 : 1);
            if (pMesh->m_vLods[m_nLod].m_vVertices.size() != nExpected)
            {
                SLumQuestion question;
                question.m_sTitle = "Cutout";
                question.m_sText = "This cutout information has been updated from an older version. It may not match this LOD.";
                question.m_vButtons = {"OK"};
                question.m_eIcon = SLumQuestion::EIcon::Information;
                LumAskQuestion(question);
            }
        }
    }
    m_pUi->m_pMainLabel->setText(Counts(result.m_vPoints.size(), result.m_vIndices.size()));
    pCanvas->update();
    // Nanoseconds divided by 1e6 give milliseconds with a fraction; Other compares this with
    // kSlowRebuildMs.
    m_dLastRebuildMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The value is ignored because EditFromCanvas reads the widgets themselves.
void COptimalMeshDialog::IntChanged(int) { Other(); }

// The wheel gives a relative turn: each step takes 0.005 off the canvas angle, so 10 steps change
// it by -0.05. The canvas holds the only current angle, and a load replaces it.
void COptimalMeshDialog::AngleChanged(int)
{
    m_pUi->m_pwPreview->GetCanvas().m_fAngle -= static_cast<float>(m_pUi->m_pwThumbWheel->m_nSteps) * 0.005f;
    Other();
}

// Shows the levels stored in the mesh and not the canvas, so edits appear here only after a save.
// Without a mesh it does nothing, which covers SetMode being called before one is opened.
void COptimalMeshDialog::UpdatePreviews()
{
    const SMeshAsset* pMesh = EditedMesh();
    if (pMesh == nullptr)
        return;
    // The position in both arrays is the index into m_vLods, so the order High, Med, Low must
    // stay.
    COpenGLPreview* apPreviews[3] = {m_pUi->m_pwMeshPreviewHigh, m_pUi->m_pwMeshPreviewMed, m_pUi->m_pwMeshPreviewLow};
    QLabel* apLabels[3] = {m_pUi->m_pLabelHigh, m_pUi->m_pLabelMed, m_pUi->m_pLabelLow};
    for (int i = 0; i < 3; ++i)
    {
        apPreviews[i]->SetMesh(pMesh, m_pUi->m_pPaint->isChecked());
        apPreviews[i]->SetLevelOfDetail(i);
        const SMeshLod& lod = pMesh->m_vLods[i];
        apLabels[i]->setText(Counts(lod.m_vVertices.size(), lod.m_vIndices.size()));
    }
}

// ---- saving ----

void COptimalMeshDialog::SaveButton()
{
    SMeshAsset* pMesh = EditedMesh();
    if (pMesh == nullptr)
        return;
    const int nLod = LodOfSender();
    // The undo step is added before the first change to the mesh, so it precedes the whole save.
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->AddUndoStep(m_pAssets, "edit mesh", false);
    pMesh = EditedMesh();  // the undo step may not move the record, but look it up again
    if (pMesh == nullptr)
        return;
    // These settings belong to the whole mesh: although one level is written, every level loses
    // its file name and the mesh counts as embedded from now on.
    pMesh->m_bEmbedded = true;
    pMesh->m_bFixWinding = false;
    pMesh->m_bFlipNormals = false;
    for (SMeshLod& lod : pMesh->m_vLods)
        lod.m_sFilename.clear();
    // Taken fresh from the canvas and not from the last preview, so a save is up to date even
    // while a slow rebuild is still queued.
    SCutoutEdit edit;
    EditFromCanvas(edit);
    SCutoutBackdrop backdrop;
    Backdrop(backdrop);
    SCutoutMeshes meshes;
    // Writes the clicked level only; the cutout records of the other two are not touched here.
    WriteCutoutCard(edit, backdrop, pMesh->m_vLods[nLod], meshes);
    // The mesh is loaded from its new content first, then the id maps and the choices that depend
    // on it are renewed. UpdatePreviews comes last because it reads the final vertex and index
    // counts.
    CAssets::LoadMesh(*pMesh, -1);
    m_pAssets->RebuildIdMaps();
    if (CAssetsOwner* pOwner = m_pAssets->GetOwner())
        pOwner->RefreshMeshChoices(true, true, true);
    if (CShellWindow* pMain = FindMainWindow(this))
        pMain->AttachAssetPanes();
    UpdatePreviews();
}

// ---- modes and resets ----

void COptimalMeshDialog::SetMode(int nMode)
{
    // Switches canvas and tool buttons together; change the mode through here so that the two
    // agree.
    m_pUi->m_pwPreview->SetMode(nMode);
    // A button's position must equal the value of its CCutoutCanvas mode, since the loop checks
    // the one where i == nMode. Adding or reordering modes means changing this list too.
    QToolButton* apButtons[7] = {m_pUi->m_pAddPoints, m_pUi->m_pRemovePoints, m_pUi->m_pAddMask, m_pUi->m_pRemoveMask,
                                 m_pUi->m_pAddAnchors, m_pUi->m_pRemoveAnchors, m_pUi->m_pPaint};
    // Clicking the active tool makes Qt uncheck it; setting all seven states checks it again, so a
    // mode cannot be switched off without choosing another.
    for (int i = 0; i < 7; ++i)
        apButtons[i]->setChecked(i == nMode);
    // The previews take the state of the paint button as an argument, so they follow a switch into
    // or out of colour mode.
    UpdatePreviews();
}

void COptimalMeshDialog::ModeAddPoints() { SetMode(CCutoutCanvas::MODE_ADD_POINTS); }
void COptimalMeshDialog::ModeRemovePoints() { SetMode(CCutoutCanvas::MODE_REMOVE_POINTS); }
void COptimalMeshDialog::ModeAddMask() { SetMode(CCutoutCanvas::MODE_ADD_MASK); }
void COptimalMeshDialog::ModeRemoveMask() { SetMode(CCutoutCanvas::MODE_REMOVE_MASK); }
void COptimalMeshDialog::ModeAddAnchors() { SetMode(CCutoutCanvas::MODE_ADD_ANCHORS); }
void COptimalMeshDialog::ModeRemoveAnchors() { SetMode(CCutoutCanvas::MODE_REMOVE_ANCHORS); }
void COptimalMeshDialog::ModeColor() { SetMode(CCutoutCanvas::MODE_COLOR); }

// The answer is the index into m_vButtons: 0 is "Yes", and any other value leaves the data alone.
// "No" is the default, so a hasty Return resets nothing.
bool COptimalMeshDialog::AskReset(const char* pszTitle, const char* pszText)
{
    SLumQuestion question;
    question.m_sTitle = pszTitle;
    question.m_sText = pszText;
    question.m_vButtons = {"Yes", "No"};
    question.m_nDefaultAnswer = 1;
    const int nAnswer = LumAskQuestion(question);
    return nAnswer == 0;
}

// As with the other three resets, a confirmed reset also switches to the matching drawing tool,
// while a refused one leaves both data and mode as they were.
void COptimalMeshDialog::ResetPoints()
{
    if (!AskReset("Reset Points", "Are you sure you wish to reset the points?\nThis cannot be undone"))
        return;
    m_pUi->m_pwPreview->ResetPoints();
    ModeAddPoints();
}

void COptimalMeshDialog::ResetMask()
{
    if (!AskReset("Reset Mask", "Are you sure you wish to reset the mask?\nThis cannot be undone"))
        return;
    m_pUi->m_pwPreview->ResetMask();
    ModeAddMask();
}

void COptimalMeshDialog::ResetColor()
{
    if (!AskReset("Reset Color", "Are you sure you wish to reset the color?\nThis cannot be undone"))
        return;
    m_pUi->m_pwPreview->ResetColor();
    ModeColor();
}

void COptimalMeshDialog::ResetAnchors()
{
    if (!AskReset("Reset Anchors", "Are you sure you wish to reset the Anchors?\nThis cannot be undone"))
        return;
    m_pUi->m_pwPreview->ResetAnchors();
    ModeAddAnchors();
}

// ---- colour ----

void COptimalMeshDialog::ColorClicked()
{
    // The picker is created on first use and then reused; as a child of the dialog it is deleted
    // with it.
    if (m_pColorPicker == nullptr)
        m_pColorPicker = new CMiniColorDialog(this);
    CColorButton* pButton = m_pUi->m_pPaintColor;
    // The slot is passed as text, so the compiler does not check it: renaming ColorChanged or
    // changing its parameter breaks the connection only at run time. The picker opens at the
    // button's lower left corner, in screen coordinates.
    m_pColorPicker->OpenFor(QString(), pButton->GetColor(), this, SLOT(ColorChanged(QColor)),
                            pButton->mapToGlobal(pButton->rect().bottomLeft()));
}

void COptimalMeshDialog::ColorChanged(QColor color)
{
    m_pUi->m_pPaintColor->SetColor(color);
    const uint32_t r = static_cast<uint32_t>(std::floor(color.redF() * 255.0));
    const uint32_t g = static_cast<uint32_t>(std::floor(color.greenF() * 255.0));
    const uint32_t b = static_cast<uint32_t>(std::floor(color.blueF() * 255.0));
    // Packs red into the lowest byte and sets alpha to 255, so pure blue becomes 0xFFFF0000. This
    // is the colour for painting from now on; no geometry depends on it, so a repaint is enough.
    m_pUi->m_pwPreview->GetCanvas().m_uiPaintColor = r | (g << 8) | (b << 16) | 0xFF000000u;
    m_pUi->m_pwPreview->update();
}

// Changes only how the material is shown. The coverage grid comes from the opacity image whichever
// view is chosen, so neither it nor the triangulation is rebuilt. For "Show all" the mesh id is
// passed, otherwise -1.
void COptimalMeshDialog::ColorTypeChanged()
{
    SMaterialAsset* pMaterial = ChosenMaterial();
    if (pMaterial == nullptr)
        return;
    m_pUi->m_pwPreview->SetMaterial(pMaterial, m_pUi->m_pShowOpacity->isChecked(),
                                    m_pUi->m_pShowAll->isChecked() ? m_nMeshId : -1);
    m_pUi->m_pwPreview->update();
}

// ---- material and coverage ----

void COptimalMeshDialog::TimerFirstShow() { MaterialChanged(0); }

// Takes the chosen material into the mesh and the canvas, then builds its coverage and
// triangulates again. The index argument is ignored; ChosenMaterial reads the combo box.
void COptimalMeshDialog::MaterialChanged(int)
{
    if (m_bLoading)
        return;
    // The old grid goes first, so that the early returns here and in BuildCoverage leave no grid
    // instead of that of the previous material.
    m_nCoverageWidth = m_nCoverageHeight = 0;
    m_vecCoverage.clear();
    SMeshAsset* pMesh = EditedMesh();
    SMaterialAsset* pMaterial = ChosenMaterial();
    const bool bOpacity = m_pUi->m_pShowOpacity->isChecked();
    const int nShown = m_pUi->m_pShowAll->isChecked() ? m_nMeshId : -1;
    if (pMaterial == nullptr)
    {
        if (pMesh != nullptr)
            pMesh->m_nCutoutMaterialID = -1;
        m_pUi->m_pwPreview->SetMaterial(nullptr, bOpacity, nShown);
        Other();
        return;
    }
    // The choice is written to the mesh right away and does not wait for a Save button.
    if (pMesh != nullptr)
        pMesh->m_nCutoutMaterialID = pMaterial->m_nID;
    m_pUi->m_pwPreview->SetMaterial(pMaterial, bOpacity, nShown);
    CShellWindow* pMain = FindMainWindow(this);
    if (pMain == nullptr || pMain->FindCurrentTreeWindow(true) == nullptr)
        return;
    BuildCoverage(*pMaterial);
    Other();
}

// Draws the material's opacity image into an off-screen buffer, reads it back and keeps one bit
// per pixel. An early return leaves the grid as the caller made it, which is empty.
void COptimalMeshDialog::BuildCoverage(SMaterialAsset& material)
{
    CShellWindow* pMain = FindMainWindow(this);
    CTreeDocument* pDocument = pMain != nullptr ? pMain->FindCurrentTreeWindow(true) : nullptr;
    if (pDocument == nullptr || m_pAssets == nullptr)
        return;
    // The opacity map's size is known once its image is loaded: bring the textures up to date
    // in the shared context first (a material chosen before anything drew it has size 0 yet).
    if (QGLWidget* pShared = pMain->GetSharedGLWidget())
    {
        pShared->makeCurrent();
        m_pAssets->UpdateMaterialTextures(material);
    }
    int nWidth = static_cast<int>(material.m_aMaps[1].m_fTexSizeX);
    int nHeight = static_cast<int>(material.m_aMaps[1].m_fTexSizeY);
    // An opacity map without a size has nothing to cover.
    if (nWidth <= 0 || nHeight <= 0)
        return;
    // Halving both sides keeps the proportions: 2048 x 1024 becomes 1024 x 512, then 512 x 256. A
    // very narrow image can reach 0 on its short side, which the max calls below raise to 1.
    while (nWidth > 512 || nHeight > 512)
    {
        nWidth /= 2;
        nHeight /= 2;
    }
    nWidth = std::max(1, nWidth);
    nHeight = std::max(1, nHeight);
    // Starts from the main window's format. Without multisampling and with a single buffer,
    // glReadPixels reads the very pixels that were drawn.
    QGLFormat format = pMain->GetGLFormat();
    format.setRgba(true);
    format.setAlpha(true);
    format.setAlphaBufferSize(8);
    format.setDoubleBuffer(false);
    format.setDirectRendering(true);
    format.setSampleBuffers(false);
    format.setStencil(false);
    format.setStencilBufferSize(8);
    format.setAccum(false);
    // The buffer lives for one read-back only.
    std::unique_ptr<QGLPixelBuffer> pBuffer(new QGLPixelBuffer(nWidth, nHeight, format, pMain->GetSharedGLWidget()));
    // The buffer shares textures with the shared GL widget, so those loaded there can be drawn
    // here. If it cannot be created or made current, the cutout goes on without coverage.
    if (!pBuffer->isValid() || !pBuffer->makeCurrent())
        return;
    m_pAssets->UpdateMaterialTextures(material);
    // Made current again in case the texture update switched to another context; the calls below
    // must reach this buffer.
    pBuffer->makeCurrent();
    // Rows are read without padding, so pixel (x, y) starts at byte (y * nWidth + x) * 4, which
    // the packing loop relies on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, nWidth);
    // Depth, alpha test, lighting and culling could drop or tint parts of the quad, so they are
    // off whatever state the context was in.
    for (GLenum e : {GLenum(GL_DEPTH_TEST), GLenum(GL_ALPHA_TEST), GLenum(GL_LIGHTING), GLenum(GL_CULL_FACE)})
        glDisable(e);
    glEnable(GL_TEXTURE_2D);
    glViewport(0, 0, nWidth, nHeight);
    // With both matrices at identity, the quad from -1 to 1 fills the viewport exactly, one buffer
    // pixel to one grid cell.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The buffer is cleared to 0 so that a material whose image cannot be prepared reads back as
    // uncovered everywhere.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> pixels(static_cast<size_t>(nWidth) * nHeight * 4, 0);
    if (PrepareMaterialImage(material, true))
    {
        UseTexturePreviewProgram(pDocument->GetModel());
        DrawImageQuad(-1.0f, -1.0f, 1.0f, 1.0f);
        FinishMaterialImage(true);
    }
    glFinish();
    // OpenGL returns the bottom row first, so y = 0 in the grid is the lower edge of the image.
    glReadPixels(0, 0, nWidth, nHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glFinish();
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // The read-back is complete, so the buffer is released before the packing, which needs only
    // the pixel copy.
    pBuffer->doneCurrent();
    pBuffer.reset();

    m_nCoverageWidth = nWidth;
    m_nCoverageHeight = nHeight;
    // Rounds up to whole words: 10 x 5 cells are 50 bits and need (50 + 31) / 32 = 2 words.
    m_vecCoverage.assign((static_cast<size_t>(nWidth) * nHeight + 31) / 32, 0u);
    // Whole words per thread: no two threads write one word.
    const int nWords = static_cast<int>(m_vecCoverage.size());
    const size_t nCells = static_cast<size_t>(nWidth) * nHeight;
#pragma omp parallel for schedule(static)
    for (int w = 0; w < nWords; ++w)
    {
        // Gathered in a local variable and stored once, so threads share nothing but the pixels
        // they read.
        uint32_t uiWord = 0;
        for (int b = 0; b < 32; ++b)
        {
            const size_t i = static_cast<size_t>(w) * 32 + b;
            // The last word may be partly used; with 50 cells its bits 18 to 31 stay 0.
            if (i >= nCells)
                break;
            const int x = static_cast<int>(i % nWidth), y = static_cast<int>(i / nWidth);
            // The border never counts as opaque.
            const bool bBorder = x == 0 || y == 0 || x == nWidth - 1 || y == nHeight - 1;
            // The first byte of a BGRA pixel is blue, and only this channel is tested. A value of
            // 10 of 255 or less counts as transparent, so faint traces do not become coverage.
            if (!bBorder && pixels[i * 4] > 10)
                uiWord |= 1u << b;
        }
        m_vecCoverage[w] = uiWord;
    }
}

// Runs for every way of hiding the dialog, so the size is stored however it is closed. RestoreSize
// reads the same key; an empty size is not stored.
void COptimalMeshDialog::hideEvent(QHideEvent* pEvent)
{
    if (width() > 0 && height() > 0)
        QSettings().setValue(QLatin1String(kSizeKey), size());
    CClickAwayDialog::hideEvent(pEvent);
}

// Escape, Space, Return and Enter only hide the editor. The canvas keeps its edits, and EditCutout
// shows them again if the same mesh is opened next. While m_nKeysToIgnore is not 0, these keys go
// to the base class like all others.
void COptimalMeshDialog::keyPressEvent(QKeyEvent* pEvent)
{
    const int nKey = pEvent->key();
    const bool bClosing =
        nKey == Qt::Key_Escape || nKey == Qt::Key_Space || nKey == Qt::Key_Return || nKey == Qt::Key_Enter;
    if (bClosing && m_nKeysToIgnore == 0)
        hide();  // the main window's activation no longer hides the editor
    else
        CClickAwayDialog::keyPressEvent(pEvent);
}

// Fits the stored size to the screen of the parent, or to the dialog's own without one. A stored
// 3000 x 2000 on a screen with 1920 x 1040 available becomes 1880 x 1000.
void COptimalMeshDialog::RestoreSize()
{
    QSize wanted = QSettings().value(QLatin1String(kSizeKey), QSize(kDefaultWidth, kDefaultHeight)).toSize();
    QSize smallest(kMinimumWidth, kMinimumHeight);
    if (const QScreen* pScreen = parentWidget() != nullptr ? parentWidget()->screen() : screen())
    {
        // The minimum is cut to the same room as the wanted size; otherwise, on a small screen,
        // expandedTo below would push the dialog past the edge again.
        const QSize room = pScreen->availableGeometry().size() - QSize(40, 40);
        wanted = wanted.boundedTo(room);
        smallest = smallest.boundedTo(room);
    }
    setMinimumSize(smallest);
    resize(wanted.expandedTo(smallest));
}
