/*
 * Collects shots of a source generator's nodes, each with a camera, cutout settings and a mesh,
 * and passes them with the shared options to Simplify::Run. The constructor picks the output
 * folder, builds the controls, records the model's state and adds a first shot. Later edits go
 * from a control's slot to the view, and from there into the selected entry of m_vShots. List
 * items point to shots by an index in Qt::UserRole, not by row. Several flags keep signals raised
 * by the dialog's own control changes from being taken for user edits.
 */
#include "dadedor/generation_editor/SimplifyDialog.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <ctime>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumQuestion.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// The text goes into the form's label column rather than onto the check box, so it lines up with
// the other rows. The parent widget owns the box.
QCheckBox* AddCheckRow(QFormLayout* pForm, QWidget* pParent, const char* pszObject, const char* pszLabel,
                       const char* pszTooltip)
{
    auto* pBox = new QCheckBox(pParent);
    pBox->setObjectName(QString::fromLatin1(pszObject));
    pBox->setMinimumHeight(20);
    pBox->setToolTip(QString::fromUtf8(pszTooltip));
    pForm->addRow(QString::fromUtf8(pszLabel), pBox);
    return pBox;
}

CDoubleSpinBox* AddCountRow(QFormLayout* pForm, QWidget* pParent, const char* pszObject, const char* pszLabel,
                            double dMin, double dMax, int nDecimals, double dValue, const char* pszTooltip)
{
    auto* pBox = new CDoubleSpinBox(pParent);
    pBox->setObjectName(QString::fromLatin1(pszObject));
    // Range and decimals are set before the value because setValue clamps and rounds to whatever
    // is in force at that moment.
    pBox->setRange(dMin, dMax);
    pBox->setDecimals(nDecimals);
    pBox->setSingleStep(1.0);
    pBox->setValue(dValue);
    pBox->setToolTip(QString::fromUtf8(pszTooltip));
    auto* pLabel = new QLabel(QString::fromUtf8(pszLabel), pParent);
    pLabel->setMinimumWidth(70);
    pForm->addRow(pLabel, pBox);
    return pBox;
}

} // namespace

// Only builds and arranges the widgets; the signals are connected by the dialog's constructor
// afterwards, so values set here trigger none of its slots. A null pShotView is allowed.
void Ui_SimplifyDialog::setupUi(QDialog* pDialog, QWidget* pShotView)
{
    pDialog->setObjectName(QStringLiteral("SimplifyDialog"));
    pDialog->setWindowTitle(QStringLiteral("Simplification Tool"));
    pDialog->resize(662, 568);
    pDialog->setMaximumSize(10000, 10000);
    auto* pTop = new QVBoxLayout(pDialog);
    pTop->setObjectName(QStringLiteral("verticalLayout"));
    pTop->setSpacing(3);
    auto* pRow = new QHBoxLayout();
    pRow->setObjectName(QStringLiteral("horizontalLayout"));
    pTop->addLayout(pRow);
    auto* pLeft = new QVBoxLayout();
    pLeft->setObjectName(QStringLiteral("verticalLayout_3"));
    pRow->addLayout(pLeft, 1);

    auto* pShots = new QGroupBox(QStringLiteral("Shots"), pDialog);
    pShots->setObjectName(QStringLiteral("groupBox_3"));
    pShots->setToolTip(QStringLiteral(
        "<html><body><p>Entries in this list represent images/meshes that will be generated during the 'Simplify' "
        "operation.  Press 'Add' to add a random shot to this list.  Then use the controls in the 'Editor' group to "
        "change the source, line up the image in the window, and create cutout meshes.</p><p><b>Note:</b> There "
        "must be at least one saved image for the operation to work.</p></body></html>"));
    auto* pShotsLayout = new QVBoxLayout(pShots);
    pShotsLayout->setSpacing(3);
    m_pwList = new QListWidget(pShots);
    m_pwList->setObjectName(QStringLiteral("m_pwList"));
    // These triggers only work on items that carry Qt::ItemIsEditable, which SlotAdd sets on each
    // new shot.
    m_pwList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_pwList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pwList->setSpacing(0);
    pShotsLayout->addWidget(m_pwList, 1);
    auto* pButtons = new QHBoxLayout();
    m_pwAdd = new QPushButton(QStringLiteral("Add"), pShots);
    m_pwAdd->setObjectName(QStringLiteral("m_pwAdd"));
    m_pwAdd->setToolTip(QStringLiteral("Add a new shot"));
    m_pwRemove = new QPushButton(QStringLiteral("Remove"), pShots);
    m_pwRemove->setObjectName(QStringLiteral("m_pwRemove"));
    m_pwRemove->setToolTip(QStringLiteral("Remove the selected shot."));
    pButtons->addWidget(m_pwAdd);
    pButtons->addWidget(m_pwRemove);
    pShotsLayout->addLayout(pButtons);
    pLeft->addWidget(pShots, 1);

    m_pwOptions = new QGroupBox(QStringLiteral("Options"), pDialog);
    m_pwOptions->setObjectName(QStringLiteral("m_pwOptions"));
    m_pwOptions->setToolTip(QStringLiteral("Properties shared by all shots."));
    auto* pOptions = new QFormLayout(m_pwOptions);
    pOptions->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pOptions->setSpacing(3);
    m_pwResolution = new QComboBox(m_pwOptions);
    m_pwResolution->setObjectName(QStringLiteral("m_pwResolution"));
    // The position in this list is what the options store and load, not the number shown: index 3
    // means "1024". Changing the order or adding entries at the front would change the meaning of
    // saved indices.
    m_pwResolution->addItems({"8192", "4096", "2048", "1024", "512", "256", "128", "64"});
    m_pwResolution->setToolTip(QStringLiteral(
        "<html><body><p>Choose the largest dimension for the output images.  You can always scale the results "
        "manually later so it is often a good idea to choose a resolution higher than which you will actually "
        "use.</p></body></html>"));
    pOptions->addRow(QStringLiteral("Resolution"), m_pwResolution);
    m_pwNormalIntensity = new CDoubleSpinBox(m_pwOptions);
    m_pwNormalIntensity->setObjectName(QStringLiteral("m_pwNormalIntensity"));
    m_pwNormalIntensity->setRange(0.0, 1.0);
    m_pwNormalIntensity->setDecimals(2);
    m_pwNormalIntensity->setSingleStep(0.01);
    // This starting value reaches LoadOptions through CurrentOptions, as the constructor sets no
    // other one.
    m_pwNormalIntensity->setValue(0.75);
    pOptions->addRow(QStringLiteral("Normal intensity"), m_pwNormalIntensity);
    m_pwBranches = AddCheckRow(pOptions, m_pwOptions, "m_pwBranches", "Include branches",
                               "<html><body><p>Render branches/caps in this view.</p></body></html>");
    m_pwFronds = AddCheckRow(pOptions, m_pwOptions, "m_pwFronds", "Include fronds",
                             "<html><body><p>Render fronds in this view.</p></body></html>");
    m_pwLeaves = AddCheckRow(pOptions, m_pwOptions, "m_pwLeaves", "Include leaves",
                             "<html><body><p>Render leaves in this view.</p></body></html>");
    m_pwExtraMaps = AddCheckRow(
        pOptions, m_pwOptions, "m_pwExtraMaps", "Enable extra maps",
        "<html><body><p>Normal and specular maps are always generated. This option will enable them on the new "
        "materials.  You can enable/disable them manually on the 'Materials' bar.</p></body></html>");
    m_pwCrossPieces = AddCheckRow(
        pOptions, m_pwOptions, "m_pwCrossPieces", "Add cross pieces",
        "<html><body><p>A second generator will be used to add meshes at a 90 degree angle to each piece of new "
        "geometry (forming a cross-hatch style final mesh).</p></body></html>");
    m_pwFoldMeshes = AddCheckRow(
        pOptions, m_pwOptions, "m_pwFoldMeshes", "Fold output meshes",
        "Output meshes will be folded along their center line.  This option prevents the output meshes from being "
        "perfectly flat by default.  There must be vertices near the center line of each cutout mesh for this "
        "technique to be effective.");
    auto* pNote = new QLabel(QStringLiteral(
        "<html><body><p><b>Note: </b>Folded meshes work best when the mesh geometry has vertices on or near the "
        "center line.  Use the 'Add center' option on your cutouts for best results.</p></body></html>"),
        m_pwOptions);
    pNote->setObjectName(QStringLiteral("label_6"));
    pNote->setWordWrap(true);
    QFont small = pNote->font();
    small.setPointSize(8);
    pNote->setFont(small);
    pOptions->addRow(pNote);
    pLeft->addWidget(m_pwOptions);

    m_pwTextureMaps = new QGroupBox(QStringLiteral("Editor"), pDialog);
    m_pwTextureMaps->setObjectName(QStringLiteral("m_pwTextureMaps"));
    auto* pEditor = new QVBoxLayout(m_pwTextureMaps);
    pEditor->setSpacing(3);
    // Without a view widget an empty one takes its place, so the layout stays the same. The
    // setParent call hands a supplied widget to the group box, which makes it a child that is
    // destroyed along with the dialog.
    m_pwShotMaker = pShotView != nullptr ? pShotView : new QWidget(m_pwTextureMaps);
    m_pwShotMaker->setParent(m_pwTextureMaps);
    m_pwShotMaker->setObjectName(QStringLiteral("m_pwShotMaker"));
    m_pwShotMaker->setMinimumSize(200, 200);
    pEditor->addWidget(m_pwShotMaker, 1);
    auto* pHelp = new QLabel(QStringLiteral(
        "<html><body><p align=\"center\">Use the mouse to align the model (<u>hover here for alignment "
        "controls</u>)</p></body></html>"), m_pwTextureMaps);
    pHelp->setObjectName(QStringLiteral("label_8"));
    pHelp->setToolTip(QStringLiteral(
        "<html><body><table><tr><td>Rotate</td><td>Left click &amp; drag</td></tr><tr><td>Pan</td><td>Middle "
        "click &amp; drag</td></tr><tr><td>Tilt</td><td>Right click &amp; drag</td></tr><tr><td>Zoom</td><td>"
        "Left+Middle click &amp; drag<br/>Mouse wheel</td></tr><tr><td>Left Double-Click</td><td>Fit current view "
        "to window</td></tr></table><p>The dot in the bottom center indicates where this image will attach to its "
        "parent object</p></body></html>"));
    pEditor->addWidget(pHelp);
    auto* pEditorRow = new QHBoxLayout();
    pEditorRow->setObjectName(QStringLiteral("horizontalLayout_5"));
    auto* pSource = new QGroupBox(QStringLiteral("Source Node"), m_pwTextureMaps);
    pSource->setObjectName(QStringLiteral("groupBox"));
    auto* pSourceLayout = new QVBoxLayout(pSource);
    pSourceLayout->setSpacing(3);
    m_pwRandomize = new QPushButton(QStringLiteral("Random"), pSource);
    m_pwRandomize->setObjectName(QStringLiteral("m_pwRandomize"));
    m_pwRandomize->setToolTip(QStringLiteral("Switch to a random child and its descendants."));
    m_pwPrevious = new QPushButton(QStringLiteral("Previous"), pSource);
    m_pwPrevious->setObjectName(QStringLiteral("m_pwPrevious"));
    m_pwPrevious->setToolTip(QStringLiteral("Switch to the previous child and its descendants."));
    m_pwNext = new QPushButton(QStringLiteral("Next"), pSource);
    m_pwNext->setObjectName(QStringLiteral("m_pwNext"));
    m_pwNext->setToolTip(QStringLiteral("Switch to the next child and its descendants."));
    for (QPushButton* pButton : {m_pwRandomize, m_pwPrevious, m_pwNext})
        pSourceLayout->addWidget(pButton);
    pSourceLayout->addStretch(1);
    pEditorRow->addWidget(pSource);
    m_pwGenerateMeshes = new QGroupBox(QStringLiteral("Cutout Mesh"), m_pwTextureMaps);
    m_pwGenerateMeshes->setObjectName(QStringLiteral("m_pwGenerateMeshes"));
    // A checkable group box disables its contents when unticked, so the cutout controls cannot be
    // edited while mesh generation is off.
    m_pwGenerateMeshes->setCheckable(true);
    m_pwGenerateMeshes->setChecked(true);
    m_pwGenerateMeshes->setToolTip(QStringLiteral(
        "<html><body><p>Enable this group to automatically generate meshes for the images created.  The settings "
        "in this group control the algorithm and resolution of the resulting geometry.</p></body></html>"));
    auto* pCutout = new QFormLayout(m_pwGenerateMeshes);
    pCutout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pCutout->setSpacing(3);
    m_pwType = new QComboBox(m_pwGenerateMeshes);
    m_pwType->setObjectName(QStringLiteral("m_pwType"));
    // Index 0 is tested as the adaptive type in UpdateCutoutControlStates, so the order of the
    // entries matters.
    m_pwType->addItems({"Adaptive", "Grid"});
    pCutout->addRow(QStringLiteral("Type"), m_pwType);
    m_pwAddCenter = new QComboBox(m_pwGenerateMeshes);
    m_pwAddCenter->setObjectName(QStringLiteral("m_pwAddCenter"));
    // The constructor preselects the third entry by its index, 2, and the index itself is stored
    // in the shot's cutout settings.
    m_pwAddCenter->addItems({"None", "Pivot", "Mesh center"});
    pCutout->addRow(QStringLiteral("Add center"), m_pwAddCenter);
    m_pwCorners = AddCountRow(pCutout, m_pwGenerateMeshes, "m_pwCorners", "Corners", 4, 100, 0, 6,
                              "<html><body><p>Specifies the number of vertices along the perimeter of 'adpative' "
                              "meshes.</p></body></html>");
    m_pwWidthSteps = AddCountRow(pCutout, m_pwGenerateMeshes, "m_pwWidthSteps", "Width steps", 2, 20, 2, 5,
                                 "<html><body><p>Specifies the number of columns used on 'grid' "
                                 "meshes.</p></body></html>");
    m_pwHeightSteps = AddCountRow(pCutout, m_pwGenerateMeshes, "m_pwHeightSteps", "Height steps", 2, 20, 2, 5,
                                  "<html><body><p>Specifies the number of rows used on 'grid' "
                                  "meshes.</p></body></html>");
    pEditorRow->addWidget(m_pwGenerateMeshes, 1);
    pEditor->addLayout(pEditorRow);
    pRow->addWidget(m_pwTextureMaps, 100);

    auto* pBottom = new QHBoxLayout();
    pBottom->setObjectName(QStringLiteral("horizontalLayout_4"));
    pBottom->addStretch(1);
    m_pwButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, pDialog);
    m_pwButtonBox->setObjectName(QStringLiteral("m_pwButtonBox"));
    pBottom->addWidget(m_pwButtonBox);
    pTop->addLayout(pBottom);

    QWidget::setTabOrder(m_pwList, m_pwAdd);
    // setTabOrder places its second widget right after its first, so the chain is built from front
    // to back, each call starting at the widget the last one placed. The 19 entries make 18 pairs,
    // and testing i + 1 keeps the last pair inside the array.
    QWidget* aOrder[] = {m_pwAdd,         m_pwRemove,        m_pwResolution, m_pwNormalIntensity, m_pwBranches,
                         m_pwFronds,      m_pwLeaves,        m_pwExtraMaps,  m_pwCrossPieces,     m_pwFoldMeshes,
                         m_pwRandomize,   m_pwPrevious,      m_pwNext,       m_pwGenerateMeshes,  m_pwType,
                         m_pwAddCenter,   m_pwCorners,       m_pwWidthSteps, m_pwHeightSteps};
    for (size_t i = 0; i + 1 < std::size(aOrder); ++i)
        QWidget::setTabOrder(aOrder[i], aOrder[i + 1]);
}

// Source of the seed for the random shot choice, in whole seconds cut to 32 bits. As a static
// std::function it can be replaced, for example by one returning a fixed number to get repeatable
// shots.
std::function<uint32_t()> CSimplifyDialog::s_fnClock = [] { return static_cast<uint32_t>(std::time(nullptr)); };

// The order of the steps matters: the tree window must be known before the output folder is
// chosen, the widgets must exist before they are connected, and the model's state must be recorded
// before anything is hidden. A null source leaves the model null too, and the model steps are then
// skipped.
CSimplifyDialog::CSimplifyDialog(CGenerator* pSource, QWidget* pParent, Simplify::IShotView* pView,
                                 QWidget* pViewWidget)
    : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint), m_pSource(pSource), m_pView(pView)
{
    FoldSeed(m_randomIndex, 0);
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        m_pTreeWindow = dynamic_cast<CTreeWindow*>(pApp->GetCurrentTreeDocument());
    m_pModel = pSource != nullptr ? pSource->m_pModel : nullptr;
    ChooseOutputFolder();
    m_ui.setupUi(this, pViewWidget);
    if (m_pView != nullptr)
        m_pView->SetOwnerDialog(this);
    connect(m_ui.m_pwButtonBox, &QDialogButtonBox::accepted, this, &CSimplifyDialog::SlotOK);
    connect(m_ui.m_pwButtonBox, &QDialogButtonBox::rejected, this, &CSimplifyDialog::SlotCancel);
    connect(m_ui.m_pwRandomize, &QPushButton::clicked, this, &CSimplifyDialog::SlotRandomize);
    connect(m_ui.m_pwNext, &QPushButton::clicked, this, &CSimplifyDialog::SlotNext);
    connect(m_ui.m_pwPrevious, &QPushButton::clicked, this, &CSimplifyDialog::SlotPrevious);
    connect(m_ui.m_pwList, &QListWidget::itemChanged, this, &CSimplifyDialog::ItemChanged);
    connect(m_ui.m_pwList, &QListWidget::itemSelectionChanged, this, &CSimplifyDialog::SlotSelectionChanged);
    connect(m_ui.m_pwGenerateMeshes, &QGroupBox::toggled, this, &CSimplifyDialog::SlotGenerateMeshes);
    for (CDoubleSpinBox* pBox : {m_ui.m_pwCorners, m_ui.m_pwWidthSteps, m_ui.m_pwHeightSteps})
    {
        // The start and end signals bracket a spin on the control. In between,
        // SlotMeshValueChanged applies every step at once, while typed values wait for
        // editingFinished.
        connect(pBox, &CDoubleSpinBox::StartSpin, this, &CSimplifyDialog::SlotStartScroll);
        connect(pBox, &CDoubleSpinBox::EndSpin, this, &CSimplifyDialog::SlotEndScroll);
        connect(pBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &CSimplifyDialog::SlotMeshValueChanged);
        connect(pBox, &QDoubleSpinBox::editingFinished, this, &CSimplifyDialog::SlotMeshValueDone);
    }
    connect(m_ui.m_pwType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CSimplifyDialog::SlotMeshTypeChanged);
    connect(m_ui.m_pwAddCenter, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CSimplifyDialog::SlotMeshCenterChanged);
    connect(m_ui.m_pwBranches, &QCheckBox::toggled, this, &CSimplifyDialog::SlotBranches);
    connect(m_ui.m_pwFronds, &QCheckBox::toggled, this, &CSimplifyDialog::SlotFronds);
    connect(m_ui.m_pwLeaves, &QCheckBox::toggled, this, &CSimplifyDialog::SlotLeaves);
    connect(m_ui.m_pwAdd, &QPushButton::clicked, this, &CSimplifyDialog::SlotAdd);
    connect(m_ui.m_pwRemove, &QPushButton::clicked, this, &CSimplifyDialog::SlotRemove);

    // Taken before generators are hidden and shots are made, so that ShowSummary has the untouched
    // model to compare with.
    TakeStatisticsSnapshot();
    if (m_pView != nullptr)
        m_pView->SetScene(m_pTreeWindow, m_pModel);
    if (m_pModel != nullptr)
    {
        // Hidden states are remembered for the whole model before the generators above the source
        // are hidden. In the opposite order RestoreHiddenStates would bring back the hiding done
        // here instead of the user's own state.
        for (CGenerator* pGenerator : m_pModel->GetGenerators())
            pGenerator->RememberHiddenState();
        std::vector<CGenerator*> vAbove;
        m_pModel->GetAncestorGenerators(pSource, vAbove);
        for (CGenerator* pGenerator : vAbove)
            pGenerator->SetHidden(true);
    }
    FoldSeed(m_randomIndex, s_fnClock());
    const uint32_t uiFlags = m_pModel != nullptr ? m_pModel->GetDrawFlags() : 0;
    // The boxes are already connected, so the flag stops their toggled signals from writing to the
    // model. With draw flags of 1, for example, the leaves box gets ticked, and without the guard
    // ApplyDrawFlags would turn the 1 into 3 just by opening the dialog.
    m_bApplyingDrawFlags = true;
    m_ui.m_pwBranches->setChecked((uiFlags & 4) != 0);
    m_ui.m_pwFronds->setChecked((uiFlags & 8) != 0);
    m_ui.m_pwLeaves->setChecked((uiFlags & 3) != 0);
    m_bApplyingDrawFlags = false;
    // These defaults have to be in the controls before LoadOptions, which reads them as its
    // starting values. Index 3 is "1024".
    m_ui.m_pwResolution->setCurrentIndex(3);
    m_ui.m_pwExtraMaps->setChecked(true);
    m_ui.m_pwFoldMeshes->setChecked(true);
    m_ui.m_pwCrossPieces->setChecked(false);
    LoadOptions();
    // Setting the combo box would otherwise run SlotMeshCenterChanged and apply the settings. The
    // flag holds that back, and the finished settings go to the view in one call below.
    m_bApplyingCutout = true;
    m_ui.m_pwAddCenter->setCurrentIndex(2);
    m_bApplyingCutout = false;
    if (m_pView != nullptr)
        m_pView->SetCutoutSettings(m_ui.m_pwGenerateMeshes->isChecked(), ReadCutoutSettings());
    UpdateCutoutControlStates();
    // The list starts with one shot, the least that SlotRemove lets the user go down to. Without
    // an output folder none is added.
    if (m_bFolderChosen)
        SlotAdd();
}

CSimplifyDialog::~CSimplifyDialog()
{
    // The view's widget may still paint while the dialog's children go.
    if (m_pView != nullptr)
        m_pView->SetOwnerDialog(nullptr);
}

// First tries a new folder named after the current time below the model's folder. If there is no
// model folder or it cannot be created, the user is asked until a writable folder is picked or the
// choice is given up. The outcome is also kept in m_bFolderChosen, which the constructor reads
// later.
bool CSimplifyDialog::ChooseOutputFolder()
{
    m_bFolderChosen = false;
    const std::string start = m_pTreeWindow != nullptr ? m_pTreeWindow->m_sModelFolder : std::string();
    if (!start.empty())
    {
        std::string folder = start;
        // Adds the separator only where it is missing, so "/trees" and "/trees/" lead to the same
        // output path.
        if (folder.back() != '/')
            folder += '/';
        m_strOutputFolder = folder + Simplify::OutputFolderName(QDateTime::currentDateTime());
        m_bFolderChosen = QDir().mkpath(QString::fromStdString(m_strOutputFolder));
    }
    while (!m_bFolderChosen)
    {
        QFileDialog chooser(nullptr, QStringLiteral("Please choose an output folder"), QDir::currentPath());
        chooser.setFileMode(QFileDialog::Directory);
        chooser.setOption(QFileDialog::ShowDirsOnly, true);
        chooser.setOption(QFileDialog::DontUseNativeDialog, true);
        if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
            break;
        const std::string answer = chooser.selectedFiles().first().toStdString();
        if (answer.empty())
            break;
        // An existing folder picked by hand may be read-only, so it is tested before being
        // accepted; m_strOutputFolder is set only once the test passes.
        if (Simplify::IsWritableFolder(answer))
        {
            m_strOutputFolder = answer;
            m_bFolderChosen = true;
            break;
        }
        SLumQuestion question;
        question.m_sTitle = "Warning";
        question.m_sText = "You do not have permission to write to this folder.";
        question.m_sInformativeText = "Choose another folder?";
        question.m_vButtons = {"Yes", "No"};
        question.m_nDefaultAnswer = 0;
        // Answer 0 is "Yes", the first button, and goes round the loop to a new folder prompt. Any
        // other answer leaves with no folder chosen.
        if (LumAskQuestion(question) != 0)
            break;
    }
    return m_bFolderChosen;
}

// Returns ids instead of pointers because the list from opening time is compared after a run, when
// some of those generators may have been replaced. Without a model the list is empty.
std::vector<LumGuid> CSimplifyDialog::GeneratorsBelowTree() const
{
    std::vector<LumGuid> vIds;
    if (m_pModel == nullptr)
        return vIds;
    std::vector<CGenerator*> vBelow;
    m_pModel->GetDescendantGenerators(m_pModel->FindTreeGenerator(), vBelow);
    for (CGenerator* pGenerator : vBelow)
        vIds.push_back(pGenerator->GetUniqueId());
    return vIds;
}

void CSimplifyDialog::TakeStatisticsSnapshot()
{
    if (m_pModel == nullptr)
        return;
    const SSceneStatistics& statistics = m_pModel->GetDrawState().m_sStatistics;
    // The counters are copied, since the draw state they belong to goes on changing with the
    // model. The length 21 must match both m_anStatisticsAtOpen and the array in ShowSummary.
    std::copy(statistics.m_anPrimitives, statistics.m_anPrimitives + 21, m_anStatisticsAtOpen.begin());
    m_vGeneratorsAtOpen = GeneratorsBelowTree();
}

// Builds the settings from the controls as they stand, whether or not the cutout group is ticked;
// that state is passed on separately.
SCutoutSettings CSimplifyDialog::ReadCutoutSettings() const
{
    SCutoutSettings settings;
    settings.m_eType = m_ui.m_pwType->currentIndex();
    settings.m_eAddCenter = m_ui.m_pwAddCenter->currentIndex();
    // The casts cut off the fraction rather than round, so a width of 5.75 steps counts as 5. The
    // lower limits repeat the minimums of the spin boxes.
    settings.m_nCorners = std::max(static_cast<int32_t>(m_ui.m_pwCorners->value()), 4);
    settings.m_nWidthSteps = std::max(static_cast<int32_t>(m_ui.m_pwWidthSteps->value()), 2);
    settings.m_nHeightSteps = std::max(static_cast<int32_t>(m_ui.m_pwHeightSteps->value()), 2);
    // The remaining fields have no control in this dialog and get the same values for every shot.
    settings.m_eBendCenter = 0;
    settings.m_eOrientation = 0;
    settings.m_eMirror = 0;
    settings.m_fPivotX = 0.0f;
    settings.m_fPivotY = -1.0f;
    settings.m_fMinTriangleArea = 0.01f;
    settings.m_fBend = 0.0f;
    settings.m_bDoubleSided = false;
    return settings;
}

// Corners apply to adaptive meshes and the step counts to grids, so only the controls of the
// chosen type are enabled. Disabled ones keep their values and are still read into the settings.
void CSimplifyDialog::UpdateCutoutControlStates()
{
    const bool bAdaptive = m_ui.m_pwType->currentIndex() == 0;
    m_ui.m_pwCorners->setEnabled(bAdaptive);
    m_ui.m_pwWidthSteps->setEnabled(!bAdaptive);
    m_ui.m_pwHeightSteps->setEnabled(!bAdaptive);
}

// Shows a shot's settings without applying them. Under the flag, the signal from the type box
// cannot trigger ApplyCutoutSettings while the controls below it still show the previous shot's
// values.
void CSimplifyDialog::ShowCutoutSettings(const SCutoutSettings& settings)
{
    m_bApplyingCutout = true;
    m_ui.m_pwType->setCurrentIndex(settings.m_eType);
    m_ui.m_pwAddCenter->setCurrentIndex(settings.m_eAddCenter);
    m_ui.m_pwCorners->setValue(settings.m_nCorners);
    m_ui.m_pwWidthSteps->setValue(settings.m_nWidthSteps);
    m_ui.m_pwHeightSteps->setValue(settings.m_nHeightSteps);
    UpdateCutoutControlStates();
    m_bApplyingCutout = false;
}

// Takes an edit from the controls to the view and then into the selected shot. The view has to
// come first, because StoreShot fetches the cutout mesh from it and would otherwise save the mesh
// made with the old settings.
void CSimplifyDialog::ApplyCutoutSettings()
{
    m_bApplyingCutout = true;
    if (m_pView != nullptr)
        m_pView->SetCutoutSettings(m_ui.m_pwGenerateMeshes->isChecked(), ReadCutoutSettings());
    UpdateCutoutControlStates();
    StoreShot();
    m_bApplyingCutout = false;
}

// Changes just the bits that belong to the three boxes: 4 for branches, 8 for fronds and the pair
// 3 for leaves. Starting from 31 with only fronds ticked, the steps give 27, 27 and 24, so the bit
// 16 survives.
void CSimplifyDialog::ApplyDrawFlags()
{
    if (m_pModel == nullptr)
        return;
    m_bApplyingDrawFlags = true;
    uint32_t uiFlags = m_pModel->GetDrawFlags();
    uiFlags = m_ui.m_pwBranches->isChecked() ? (uiFlags | 4u) : (uiFlags & ~4u);
    uiFlags = m_ui.m_pwFronds->isChecked() ? (uiFlags | 8u) : (uiFlags & ~8u);
    uiFlags = m_ui.m_pwLeaves->isChecked() ? (uiFlags | 3u) : (uiFlags & ~3u);
    m_pModel->SetDrawFlags(uiFlags);
    if (m_pView != nullptr)
        m_pView->Repaint();
    m_bApplyingDrawFlags = false;
}

// Shows one node of the source generator on its own and frames it in the view. An index out of
// range or an empty slot changes nothing, not even m_nSourceIndex. Callers pass true for bKeepView
// when they go on to set a stored camera themselves, which saves a repaint with the wrong one.
void CSimplifyDialog::SelectSource(int nIndex, bool bKeepView)
{
    if (m_pSource == nullptr || nIndex < 0 || static_cast<size_t>(nIndex) >= m_pSource->m_vNodes.size() ||
        m_pSource->m_vNodes[static_cast<size_t>(nIndex)] == nullptr)
        return;
    CNode* pNode = m_pSource->m_vNodes[static_cast<size_t>(nIndex)];
    m_nSourceIndex = nIndex;
    // The isolation of the node shown before is lifted first, so that only the new node's
    // isolation is in effect.
    m_pModel->UnhideAll();
    m_pModel->IsolateNodes({pNode}, 0);
    LumBoundingBox box;
    LumMatrix4 identity;
    pNode->TransformBounds(box, identity, false);
    // The frame has its position at the origin and unit axes, in line with the identity matrix
    // used to get the bounds.
    const float afPosition[3] = {0.0f, 0.0f, 0.0f};
    const float afOrientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float afBounds[6] = {box.m_vecMin.x, box.m_vecMin.y, box.m_vecMin.z,
                               box.m_vecMax.x, box.m_vecMax.y, box.m_vecMax.z};
    m_pModel->RequestCompute();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->SelectAll(false);
    if (m_pView != nullptr)
    {
        m_pView->SetShotFrame(afPosition, afOrientation, afBounds);
        if (!bKeepView)
            m_pView->Repaint();
    }
}

// Picks a position from a span of ten rounds through the nodes and reduces it to an index. With 7
// nodes and a draw of 0.33 the position is 23, which selects node 2. The unreduced position is
// kept, and SlotNext and SlotPrevious step on from it.
void CSimplifyDialog::SlotRandomize()
{
    const size_t n = m_pSource != nullptr ? m_pSource->m_vNodes.size() : 0;
    if (n == 0)
        return;
    const float fDraw = DrawRandom(m_randomIndex);
    m_nSourcePosition = static_cast<uint32_t>(10.0f * static_cast<float>(n) * fDraw);
    SelectSource(static_cast<int>(m_nSourcePosition % n), false);
    StoreShot();
}

// Stepping past the last node comes round to the first through the remainder: with 7 nodes,
// position 27 selects node 6 and position 28 selects node 0.
void CSimplifyDialog::SlotNext()
{
    const size_t n = m_pSource != nullptr ? m_pSource->m_vNodes.size() : 0;
    if (n == 0)
        return;
    ++m_nSourcePosition;
    SelectSource(static_cast<int>(m_nSourcePosition % static_cast<uint32_t>(n)), false);
    StoreShot();
}

void CSimplifyDialog::SlotPrevious()
{
    const size_t n = m_pSource != nullptr ? m_pSource->m_vNodes.size() : 0;
    if (n == 0)
        return;
    // Moves the shared position rather than the index, so from position 23 with 7 nodes it goes to
    // 22 and selects node 1.
    --m_nSourcePosition;
    SelectSource(static_cast<int>(m_nSourcePosition % static_cast<uint32_t>(n)), false);
    StoreShot();
}

// Renaming a shot needs no work here, because SlotOK reads the names from the list items when the
// run starts.
void CSimplifyDialog::ItemChanged(QListWidgetItem*) {}

// Loads the selected shot into the model, the view and the controls. SlotAdd also causes a
// selection change, but its shot is already on display, so that case is skipped.
void CSimplifyDialog::SlotSelectionChanged()
{
    if (m_bAddingShot)
        return;
    // Turns StoreShot off while the shot is loaded. The setChecked call below can reach it through
    // SlotGenerateMeshes and ApplyCutoutSettings at a time when m_nSelectedShot still names the
    // previous shot, which would then be overwritten with the new one's state.
    m_bUpdatingSelection = true;
    QListWidgetItem* pItem = m_ui.m_pwList->currentItem();
    // The index stored in the item leads to the shot. The row would not do, as rows move up when
    // an item is removed and the entries of m_vShots do not.
    const int nIndex = pItem != nullptr ? pItem->data(Qt::UserRole).toInt() : -1;
    if (pItem != nullptr && nIndex >= 0 && static_cast<size_t>(nIndex) < m_vShots.size())
    {
        const Simplify::SShot& shot = m_vShots[static_cast<size_t>(nIndex)];
        // The source comes first and the camera after it, so the stored view is applied to the
        // node it was made for.
        SelectSource(shot.m_nSource, true);
        if (m_pView != nullptr)
            m_pView->SetCamera(shot.m_camera);
        ShowCutoutSettings(shot.m_cutout);
        if (m_pView != nullptr)
            m_pView->SetCutoutSettings(shot.m_bGenerateMesh, shot.m_cutout);
        m_ui.m_pwGenerateMeshes->setChecked(shot.m_bGenerateMesh);
        // Set last, once the controls and the view agree with the shot. The value -1 stands for no
        // selection and makes StoreShot do nothing.
        m_nSelectedShot = nIndex;
    }
    else
        m_nSelectedShot = -1;
    m_bUpdatingSelection = false;
}

// The new tick state is read from the group box inside ApplyCutoutSettings, so the argument is not
// needed.
void CSimplifyDialog::SlotGenerateMeshes(bool)
{
    if (!m_bApplyingCutout)
        ApplyCutoutSettings();
}

void CSimplifyDialog::SlotStartScroll()
{
    m_bScrolling = true;
}

void CSimplifyDialog::SlotEndScroll()
{
    m_bScrolling = false;
}

// Applies changes live only between SlotStartScroll and SlotEndScroll. Outside a spin, a value
// still being typed would otherwise rebuild the cutout at each key.
void CSimplifyDialog::SlotMeshValueChanged(double)
{
    if (m_bScrolling && !m_bApplyingCutout)
        ApplyCutoutSettings();
}

// Applies a value once its editing is finished. The combo box slots come through here as well,
// since a choice in a list is complete at once.
void CSimplifyDialog::SlotMeshValueDone()
{
    if (!m_bApplyingCutout)
        ApplyCutoutSettings();
}

void CSimplifyDialog::SlotMeshTypeChanged(int)
{
    SlotMeshValueDone();
}

void CSimplifyDialog::SlotMeshCenterChanged(int)
{
    SlotMeshValueDone();
}

// The three visibility boxes share ApplyDrawFlags, which reads all of them together, so it makes
// no difference which one was toggled. Changes made under m_bApplyingDrawFlags are ignored.
void CSimplifyDialog::SlotBranches(bool)
{
    if (!m_bApplyingDrawFlags)
        ApplyDrawFlags();
}

void CSimplifyDialog::SlotFronds(bool)
{
    if (!m_bApplyingDrawFlags)
        ApplyDrawFlags();
}

void CSimplifyDialog::SlotLeaves(bool)
{
    if (!m_bApplyingDrawFlags)
        ApplyDrawFlags();
}

// Picks a random source node, then records the resulting view and control state as a new shot and
// makes it the current one.
void CSimplifyDialog::SlotAdd()
{
    m_bAddingShot = true;
    // SlotRandomize ends in StoreShot, which this flag turns into a no-op. Without it, the shot
    // selected so far would take over the source and camera meant for the new one.
    m_bUpdatingSelection = true;
    SlotRandomize();
    // The counter only goes up, so default names do not repeat: after shot_2 is removed, the next
    // one is still shot_3.
    ++m_nShotCounter;
    auto* pItem = new QListWidgetItem(QStringLiteral("shot_%1").arg(m_nShotCounter), m_ui.m_pwList);
    pItem->setFlags(pItem->flags() | Qt::ItemIsEditable);
    Simplify::SShot shot;
    shot.m_nSource = m_nSourceIndex;
    if (m_pView != nullptr)
    {
        // Read after the random choice, so the camera and mesh belong to the new source node.
        shot.m_camera = m_pView->GetCamera();
        shot.m_cutoutMesh = m_pView->GetCutoutMesh();
    }
    shot.m_bGenerateMesh = m_ui.m_pwGenerateMeshes->isChecked();
    shot.m_cutout = ReadCutoutSettings();
    m_vShots.push_back(shot);
    // The new entry is the last in m_vShots. Its index stays valid in the item because SlotRemove
    // takes away items only and leaves the vector as it is.
    m_nSelectedShot = static_cast<int32_t>(m_vShots.size()) - 1;
    pItem->setData(Qt::UserRole, m_nSelectedShot);
    // This raises the selection signal, so both flags stay set until after the call.
    m_ui.m_pwList->setCurrentItem(pItem);
    m_bAddingShot = false;
    m_bUpdatingSelection = false;
}

void CSimplifyDialog::SlotRemove()
{
    // The last remaining shot is not removed; the user gets a message and can change that shot
    // instead.
    if (m_ui.m_pwList->count() == 1)
    {
        SLumQuestion question;
        question.m_sTitle = "Unsupported Action";
        question.m_sText = "There must be at least one shot. Use the controls in the 'Editor' group to randomize or "
                           "align the shot.";
        question.m_vButtons = {"OK"};
        question.m_eIcon = SLumQuestion::EIcon::Information;
        LumAskQuestion(question);
        return;
    }
    // Deleting the item takes it out of the list. Its entry stays in m_vShots so that the indices
    // in other items still hold: after removing the second of three shots, the remaining items
    // carry 0 and 2. The run follows the items, so the leftover entry is not listed for it.
    delete m_ui.m_pwList->currentItem();
}

// Writes the current source, camera, mesh and settings over the selected shot. It does nothing
// while a shot is being loaded or added, or when none is selected.
void CSimplifyDialog::StoreShot()
{
    if (m_bUpdatingSelection || m_nSelectedShot < 0 || static_cast<size_t>(m_nSelectedShot) >= m_vShots.size())
        return;
    Simplify::SShot& shot = m_vShots[static_cast<size_t>(m_nSelectedShot)];
    shot.m_nSource = m_nSourceIndex;
    if (m_pView != nullptr)
    {
        shot.m_camera = m_pView->GetCamera();
        shot.m_cutoutMesh = m_pView->GetCutoutMesh();
    }
    shot.m_bGenerateMesh = m_ui.m_pwGenerateMeshes->isChecked();
    shot.m_cutout = ReadCutoutSettings();
}

// Counterpart of the RememberHiddenState calls in the constructor; it undoes the hiding of the
// generators above the source.
void CSimplifyDialog::RestoreHiddenStates()
{
    if (m_pModel != nullptr)
        for (CGenerator* pGenerator : m_pModel->GetGenerators())
            pGenerator->RestoreHiddenState();
}

// The resolution is given as the position in the combo box, not as a pixel count.
Simplify::SOptions CSimplifyDialog::CurrentOptions() const
{
    Simplify::SOptions options;
    options.m_nResolution = m_ui.m_pwResolution->currentIndex();
    options.m_bExtraMaps = m_ui.m_pwExtraMaps->isChecked();
    options.m_bFoldMeshes = m_ui.m_pwFoldMeshes->isChecked();
    options.m_bCrossPieces = m_ui.m_pwCrossPieces->isChecked();
    options.m_dNormalIntensity = m_ui.m_pwNormalIntensity->value();
    return options;
}

void CSimplifyDialog::SaveOptions()
{
    Simplify::SaveOptions(CurrentOptions());
}

// Starts from what the controls show, so a setting that the load leaves untouched keeps its
// present value.
void CSimplifyDialog::LoadOptions()
{
    Simplify::SOptions options = CurrentOptions();
    Simplify::LoadOptions(options);
    m_ui.m_pwResolution->setCurrentIndex(options.m_nResolution);
    m_ui.m_pwExtraMaps->setChecked(options.m_bExtraMaps);
    m_ui.m_pwFoldMeshes->setChecked(options.m_bFoldMeshes);
    m_ui.m_pwCrossPieces->setChecked(options.m_bCrossPieces);
    m_ui.m_pwNormalIntensity->setValue(options.m_dNormalIntensity);
}

// Gathers the shots, options and callbacks into a run, executes it and closes the dialog unless
// the run could not get started.
void CSimplifyDialog::SlotOK()
{
    // Keeps the cutout slots from applying settings and rewriting the selected shot while the run
    // is going on. It is cleared on both ways out below.
    m_bApplyingCutout = true;
    Simplify::SRun run;
    run.m_pDocument = m_pTreeWindow;
    run.m_pSource = m_pSource;
    run.m_pView = m_pView;
    run.m_vShots = m_vShots;
    run.m_options = CurrentOptions();
    run.m_sOutputFolder = m_strOutputFolder;
    LumSysApp* pApp = LumSysApp::GetInstance();
    run.m_sTemplateFolder = (pApp != nullptr ? pApp->GetApplicationFolder() : std::string()) + "/../app_data";
    run.m_fnMakeMaterial = m_fnMakeMaterial;
    // Brings a shot back on screen for the run: its source node, then its camera, then the
    // visibility boxes, whose flags are set again for each shot.
    run.m_fnShowShot = [this](const Simplify::SShot& shot) {
        SelectSource(shot.m_nSource, true);
        if (m_pView != nullptr)
            m_pView->SetCamera(shot.m_camera);
        ApplyDrawFlags();
    };
    // Puts the remembered hidden states back and lifts the isolation before the model is changed,
    // so the dialog's temporary hiding does not carry over into the result.
    run.m_fnBeforeReplace = [this] {
        RestoreHiddenStates();
        if (m_pModel != nullptr)
            m_pModel->UnhideAll();
    };
    for (int i = 0; i < m_ui.m_pwList->count(); ++i)
    {
        QListWidgetItem* pItem = m_ui.m_pwList->item(i);
        // Passes the name as the user last edited it together with the shot's index. Items go in
        // list order, and only these pairs tell the run which entries of m_vShots are still
        // wanted.
        run.m_vItems.push_back({pItem->text().toStdString(), pItem->data(Qt::UserRole).toInt()});
    }
    if (run.m_pDocument == nullptr)
    {
        m_bApplyingCutout = false;
        return;
    }
    const Simplify::EOutcome outcome = Simplify::Run(run);
    m_bApplyingCutout = false;
    // With no shots or an unusable folder the dialog stays open, and the user can correct the
    // setup and try again.
    if (outcome == Simplify::EOutcome::NoShots || outcome == Simplify::EOutcome::FolderFailed)
        return;
    m_pSource = run.m_pSource;  // null once replaced
    setResult(QDialog::Accepted);
    accept();
}

// Leaves the model's visibility as it was before the dialog, with the same two steps in the same
// order as before a replacement.
void CSimplifyDialog::SlotCancel()
{
    RestoreHiddenStates();
    if (m_pModel != nullptr)
        m_pModel->UnhideAll();
    done(QDialog::Rejected);
}

// Compares the model as it is now with the snapshot from opening. It goes through m_pModel and not
// m_pSource, which is null once the source has been replaced.
void CSimplifyDialog::ShowSummary()
{
    if (m_pModel == nullptr)
        return;
    const SSceneStatistics& statistics = m_pModel->GetDrawState().m_sStatistics;
    std::array<int32_t, 21> anNow{};
    std::copy(statistics.m_anPrimitives, statistics.m_anPrimitives + 21, anNow.begin());
    const std::vector<LumGuid> vNow = GeneratorsBelowTree();
    // The run adds one generator, or two with cross pieces, and these must not hide the number
    // taken away. With 8 at opening, 3 replaced and no cross pieces, 6 remain and 8 + 0 - 6 + 1
    // gives 3; with cross pieces 7 remain and 8 + 1 - 7 + 1 gives 3 again.
    const int nReplaced = static_cast<int>(m_vGeneratorsAtOpen.size()) + (m_ui.m_pwCrossPieces->isChecked() ? 1 : 0) -
                          static_cast<int>(vNow.size()) + 1;
    std::vector<std::string> vUnaffected;
    std::vector<CGenerator*> vBelow;
    m_pModel->GetDescendantGenerators(m_pModel->FindTreeGenerator(), vBelow);
    // A generator counts as unaffected if its id was already there at opening, so newly created
    // ones are left out of the list of names.
    for (CGenerator* pGenerator : vBelow)
        if (std::find(m_vGeneratorsAtOpen.begin(), m_vGeneratorsAtOpen.end(), pGenerator->GetUniqueId()) !=
            m_vGeneratorsAtOpen.end())
            vUnaffected.push_back(pGenerator->GetName());
    SLumQuestion question;
    question.m_sTitle = "Simplification Tool";
    question.m_sText = Simplify::SummaryText(Simplify::CountedPolygons(anNow),
                                             Simplify::CountedPolygons(m_anStatisticsAtOpen), nReplaced, vUnaffected);
    question.m_vButtons = {"OK"};
    question.m_eIcon = SLumQuestion::EIcon::Information;
    LumAskQuestion(question);
}
