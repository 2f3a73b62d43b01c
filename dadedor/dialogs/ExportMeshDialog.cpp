/*
 * Builds the export form in code and keeps it in step with one options object through a table of
 * controls indexed by option key. The constructor binds a control to every key and shows the
 * defaults; SetFormat then reads the stored settings and hides what does not apply. An edit makes
 * a round trip: the controls are pulled into m_Options, the rules run, and the result is pushed
 * back, while m_bPushing holds off the signals that the push itself raises. Options files are read
 * into and written from m_Options, not the controls. OK pulls once more before storing.
 */
#include "dadedor/dialogs/ExportMeshDialog.h"

#include <QtCore/QSettings>
#include <QtWidgets/QAction>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/shell_interface/ShellWindow.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumQuestion.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
const char* const kOptionsFilter = "Export Options (*.ini)";

// For key literals only: callers index m_vControls with the result straight away, so the literal
// has to be a real key. Names from elsewhere go through KeyWidget, which tests for a negative
// index.
int Key(const char* pszKey)
{
    return CExportMeshOptions::GetKeyIndex(pszKey);
}

// The key "TextureFlipV" gives the object name "m_pTextureFlipV".
QString ObjectName(const char* pszKey)
{
    return QStringLiteral("m_p") + QLatin1String(pszKey);
}

// Creating the layout with the box as parent installs it there, which is what lets CheckRow and
// ComboRow get the box back through parentWidget().
QFormLayout* MakeFormLayout(QGroupBox* pGroup, const char* pszName, int nHorizontal)
{
    auto* pForm = new QFormLayout(pGroup);
    pForm->setObjectName(QLatin1String(pszName));
    pForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pForm->setHorizontalSpacing(nHorizontal);
    pForm->setVerticalSpacing(5);
    return pForm;
}

QVBoxLayout* MakeButtonColumn(QGroupBox* pGroup, const char* pszName)
{
    auto* pColumn = new QVBoxLayout(pGroup);
    pColumn->setObjectName(QLatin1String(pszName));
    pColumn->setSpacing(5);
    pColumn->setContentsMargins(15, 5, 5, 5);
    return pColumn;
}

// Shows or hides a field together with its label. The label is null for controls that carry their
// own text.
void ShowRow(QWidget* pField, QLabel* pLabel, bool bShown)
{
    if (pField != nullptr)
        pField->setVisible(bShown);
    if (pLabel != nullptr)
        pLabel->setVisible(bShown);
}
}  // namespace

CExportMeshDialog::CExportMeshDialog(QWidget* pParent)
    : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CExportMeshDialog"));
    setWindowTitle(tr("Export Mesh"));
    resize(536, 612);
    // Sized before BuildForm, because Bind writes its entry by key index and does not grow the
    // vector.
    m_vControls.resize(static_cast<size_t>(CExportMeshOptions::GetKeyCount()));
    BuildForm();
    // Qt emits accepted for OK but not for Cancel, so a cancelled dialog stores no settings.
    connect(this, &QDialog::accepted, this, &CExportMeshDialog::WasAccepted);
}

CExportMeshDialog::~CExportMeshDialog() = default;

// The small builders the form's boxes share: a named group box, a field bound to its option
// key (and refreshing the form when it changes), labels, check and list rows, spin boxes.
struct CExportMeshDialog::SFormBuilder
{
    // Through this reference the const methods can still fill the dialog's table. Signals are
    // connected to the dialog and not to the builder, so the builder can be a local of BuildForm.
    CExportMeshDialog& dialog;

    QGroupBox* Group(const char* pszName, const QString& title) const
    {
        auto* pGroup = new QGroupBox(title, &dialog);
        pGroup->setObjectName(QLatin1String(pszName));
        return pGroup;
    }
    // Registers a field as the control of a key and makes its changes call UpdateGui. From then on
    // a change signal pulls the whole form, which needs every key bound, so entries and ranges
    // have to be set before this call. For example, addItems on an empty combo box moves its index
    // from -1 to 0 and would signal at once.
    void Bind(const char* pszKey, QWidget* pField, QLabel* pLabel) const
    {
        pField->setObjectName(ObjectName(pszKey));
        // One slot per key: a second control bound to the same key would replace the first, which
        // would then no longer follow the options.
        dialog.m_vControls[static_cast<size_t>(Key(pszKey))] = SKeyControl{pField, pLabel};
        // Check boxes and radio buttons share this branch. A field of a type not listed here would
        // be registered without a signal, and its value would be passed over by both pull and
        // push.
        if (auto* pButton = qobject_cast<QAbstractButton*>(pField))
            QObject::connect(pButton, &QAbstractButton::toggled, &dialog, &CExportMeshDialog::UpdateGui);
        else if (auto* pCombo = qobject_cast<QComboBox*>(pField))
            QObject::connect(pCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), &dialog,
                             &CExportMeshDialog::UpdateGui);
        else if (auto* pSpin = qobject_cast<QDoubleSpinBox*>(pField))
            QObject::connect(pSpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), &dialog,
                             &CExportMeshDialog::UpdateGui);
    }
    static QLabel* Label(QWidget* pParent, const char* pszName, const QString& text)
    {
        auto* pLabel = new QLabel(text, pParent);
        pLabel->setObjectName(QLatin1String(pszName));
        return pLabel;
    }
    // The check box has no text of its own, as the label in the left column carries it. The box is
    // returned so that the caller can add a tooltip.
    QCheckBox* CheckRow(QFormLayout* pForm, const char* pszKey, const char* pszLabel, const QString& text) const
    {
        QWidget* pParent = pForm->parentWidget();
        QLabel* pLabel = Label(pParent, pszLabel, text);
        auto* pCheck = new QCheckBox(pParent);
        pForm->addRow(pLabel, pCheck);
        Bind(pszKey, pCheck, pLabel);
        return pCheck;
    }
    // The option's value is the index of the chosen entry, so the order of the entries is part of
    // what a stored setting means. An entry inserted in the middle would shift the ones after it.
    QComboBox* ComboRow(QFormLayout* pForm, const char* pszKey, const char* pszLabel, const QString& text,
                        const QStringList& entries) const
    {
        QWidget* pParent = pForm->parentWidget();
        QLabel* pLabel = Label(pParent, pszLabel, text);
        auto* pCombo = new QComboBox(pParent);
        pCombo->addItems(entries);
        pForm->addRow(pLabel, pCombo);
        Bind(pszKey, pCombo, pLabel);
        return pCombo;
    }
    // Decimals come first because Qt rounds the range to them; with one decimal a minimum of 0.1
    // stays 0.1. Setting the range can move the initial value 0, for instance to 1.0 for a range
    // from 1 to 1000. The dialog does not hear of it, since Bind follows later.
    static CDoubleSpinBox* Spin(QWidget* pParent, double dMin, double dMax, double dStep, int nDecimals)
    {
        auto* pSpin = new CDoubleSpinBox(pParent);
        pSpin->setDecimals(nDecimals);
        pSpin->setSingleStep(dStep);
        pSpin->setRange(dMin, dMax);
        return pSpin;
    }
};

// Each stage creates one box and binds its keys, then the grid places the boxes. All stages have
// to be done before the closing PushToControls, which visits every key and uses its field without
// a null test.
void CExportMeshDialog::BuildForm()
{
    m_pGrid = new QGridLayout(this);
    m_pGrid->setObjectName(QStringLiteral("gridLayout"));
    m_pGrid->setSpacing(5);
    m_pGrid->setContentsMargins(5, 5, 5, 5);

    const SFormBuilder b{*this};
    BuildGroupBy(b);
    BuildInclude(b);
    BuildTransform(b);
    BuildTextures(b);
    BuildAnimation(b);
    BuildFormatOptions(b);
    // A layout without a parent until addLayout hands it to the grid below; its widgets are
    // already children of the dialog or of its controls.
    QHBoxLayout* pButtons = BuildButtonRow(b);

    m_pGrid->addWidget(m_pGroupBy, 0, 0);
    m_pGrid->addWidget(m_pInclude, 0, 1);
    m_pGrid->addWidget(m_pTransform, 1, 0);
    m_pGrid->addWidget(m_pTextures, 1, 1);
    m_pGrid->addWidget(m_pAnimation, 2, 0);
    m_pGrid->addWidget(m_pFormatOptions, 2, 1);
    // The button row spans both columns and gets no stretch, so spare height goes to the three
    // rows of boxes.
    m_pGrid->addLayout(pButtons, 3, 0, 1, 2);
    for (int i = 0; i < 3; ++i)
        m_pGrid->setRowStretch(i, 1);
    m_pGrid->setColumnStretch(0, 1);
    m_pGrid->setColumnStretch(1, 1);

    // The form starts at the options' defaults.
    PushToControls();
}

// The "Group By" box: hierarchy (with its level), material or geometry type.
void CExportMeshDialog::BuildGroupBy(const SFormBuilder& b)
{
    m_pGroupBy = b.Group("m_pGroupByGroup", tr("Group By"));
    QVBoxLayout* pColumn = MakeButtonColumn(m_pGroupBy, "verticalLayout_2");
    // Makes the three buttons exclusive and is owned by the box. None is checked here;
    // PushToControls checks the one that the options hold.
    auto* pExclusive = new QButtonGroup(m_pGroupBy);
    auto* pHierarchy = new QRadioButton(tr("Hierarchy"), m_pGroupBy);
    auto* pLevel = new QComboBox(m_pGroupBy);
    // The index is the level itself: entry "5" has index 5, and index 0 takes all levels.
    pLevel->addItems({tr("0 - All"), tr("1 - Trunk"), tr("2 - Major branches"), "3", "4", "5", "6", "7", "8", "9"});
    auto* pLevelRow = new QHBoxLayout();
    pLevelRow->addSpacing(15);
    pLevelRow->addWidget(pLevel);
    auto* pMaterial = new QRadioButton(tr("Material"), m_pGroupBy);
    auto* pGeometry = new QRadioButton(tr("Geometry type"), m_pGroupBy);
    for (QRadioButton* pButton : {pHierarchy, pMaterial, pGeometry})
        pExclusive->addButton(pButton);
    pColumn->addWidget(pHierarchy);
    pColumn->addLayout(pLevelRow);
    pColumn->addWidget(pMaterial);
    pColumn->addWidget(pGeometry);
    pColumn->addStretch(1);
    b.Bind("GroupHierarchy", pHierarchy, nullptr);
    b.Bind("GroupHierarchyLevel", pLevel, nullptr);
    b.Bind("GroupMaterial", pMaterial, nullptr);
    b.Bind("GroupGeometryType", pGeometry, nullptr);
}

// The "Include" box: one check box per part of the export.
void CExportMeshDialog::BuildInclude(const SFormBuilder& b)
{
    m_pInclude = b.Group("m_pIncludeGroup", tr("Include"));
    QVBoxLayout* pColumn = MakeButtonColumn(m_pInclude, "verticalLayout");
    // Key and text of each check box, in display order. A further row needs a key that
    // CExportMeshOptions knows, as Bind looks it up.
    const struct
    {
        const char* m_pszKey;
        const char* m_pszText;
    } rows[] = {{"Include3dGeometry", "Geometry"},
                {"IncludeBranchSeamBlending", "Branch seam blending"},
                {"IncludeBones", "Bones/Skeleton"},
                {"IncludeLeafReferences", "Leaf references"},
                {"IncludeBranchSpines", "Branch spines"}};
    for (const auto& row : rows)
    {
        auto* pCheck = new QCheckBox(tr(row.m_pszText), m_pInclude);
        pColumn->addWidget(pCheck);
        b.Bind(row.m_pszKey, pCheck, nullptr);
    }
    pColumn->addStretch(1);
}

// The "Transform" box: scale, axis swap and flips.
void CExportMeshDialog::BuildTransform(const SFormBuilder& b)
{
    m_pTransform = b.Group("m_pOrientationGroup", tr("Transform"));
    QFormLayout* pForm = MakeFormLayout(m_pTransform, "formLayout", 15);
    CDoubleSpinBox* pScale = b.Spin(m_pTransform, 0.0, 1e9, 0.001, 2);
    QLabel* pScaleLabel = b.Label(m_pTransform, "label_8", tr("Scale"));
    pForm->addRow(pScaleLabel, pScale);
    b.Bind("TransformScale", pScale, pScaleLabel);
    b.CheckRow(pForm, "TransformSwapYZ", "label_4", tr("Swap YZ"));
    b.CheckRow(pForm, "TransformFlipX", "label_5", tr("Flip X"));
    b.CheckRow(pForm, "TransformFlipY", "label_6", tr("Flip Y"));
    b.CheckRow(pForm, "TransformFlipZ", "label_7", tr("Flip Z"));
    // Named as a texture option but placed in this box, so it disappears with the box for formats
    // that show no transform.
    b.CheckRow(pForm, "TextureFlipV", "label_12", tr("Flip V texcoord"));
}

// The "Textures" box: format, size and texture options.
void CExportMeshDialog::BuildTextures(const SFormBuilder& b)
{
    m_pTextures = b.Group("groupBox_3", tr("Textures"));
    QFormLayout* pForm = MakeFormLayout(m_pTextures, "formLayout_2", 15);
    // The indices run from 0 for BMP to 6 for TIFF.
    b.ComboRow(pForm, "TextureSaveFormat", "label_9", tr("Format"), {"BMP", "DDS", "EXR", "JPEG", "PNG", "TGA", "TIFF"})
        ->setMinimumWidth(50);
    // Index 0 is "Original"; from 1 on the size halves with each step, so index 3 is 1024 and
    // index 5 is 256.
    b.ComboRow(pForm, "TextureMaxSize", "label", tr("Max size"), {tr("Original"), "4096", "2048", "1024", "512", "256"});
    b.CheckRow(pForm, "TextureUnwrapUVs", "m_pTextureUnwrapUVsLabel", tr("Unwrap UVs"));
    b.CheckRow(pForm, "TextureVariations", "m_pTextureVariationsLabel", tr("Include variations"));
    b.CheckRow(pForm, "TextureFlipOpacity", "label_13", tr("Flip opacity"));
    b.CheckRow(pForm, "TextureFlipNormalG", "label_14", tr("Flip normal G"));
    b.CheckRow(pForm, "TextureSkipWriting", "m_pTextureSkipWritingLabel", tr("Skip texture save"));
}

// The "Animation" box: growth, wind, strength, frame rate, length and the frame count.
void CExportMeshDialog::BuildAnimation(const SFormBuilder& b)
{
    m_pAnimation = b.Group("m_pAnimationGroup", tr("Animation"));
    QFormLayout* pForm = MakeFormLayout(m_pAnimation, "formLayout_5", 5);
    b.CheckRow(pForm, "AnimationGrowth", "m_pAnimationGrowthLabel", tr("Growth"));
    b.CheckRow(pForm, "AnimationWind", "m_pAnimationWindLabel", tr("Wind"));
    b.CheckRow(pForm, "AnimationWindGusting", "m_pAnimationWindGustingLabel", tr("Wind gusting"));
    // One label serves the two controls of this row. It is bound with the strength value, so its
    // enabled state follows AnimationWindStrength and not the list beside it.
    QLabel* pStrengthLabel = b.Label(m_pAnimation, "m_pAnimationWindStrengthLabel", tr("Wind strength"));
    auto* pFrom = new QComboBox(m_pAnimation);
    pFrom->addItems({tr("Custom"), tr("Timeline")});
    CDoubleSpinBox* pStrength = b.Spin(m_pAnimation, 0.0, 1.0, 0.001, 3);
    pStrength->setMinimumWidth(60);
    auto* pStrengthRow = new QHBoxLayout();
    pStrengthRow->setSpacing(5);
    // With stretch 1 against 100 the spin box takes nearly all the spare width.
    pStrengthRow->addWidget(pFrom, 1);
    pStrengthRow->addWidget(pStrength, 100);
    pForm->addRow(pStrengthLabel, pStrengthRow);
    b.Bind("AnimationWindStrengthFrom", pFrom, nullptr);
    b.Bind("AnimationWindStrength", pStrength, pStrengthLabel);
    // The lower bounds of 1 fps here and 0.1 seconds for the length below keep both above zero in
    // the form.
    CDoubleSpinBox* pFps = b.Spin(m_pAnimation, 1.0, 1000.0, 0.1, 1);
    pFps->setMinimumWidth(75);
    QLabel* pFpsLabel = b.Label(m_pAnimation, "m_pAnimationFPSLabel", tr("Frame rate (fps)"));
    pForm->addRow(pFpsLabel, pFps);
    b.Bind("AnimationFPS", pFps, pFpsLabel);
    CDoubleSpinBox* pLength = b.Spin(m_pAnimation, 0.1, 600.0, 0.1, 1);
    pLength->setMinimumWidth(75);
    QLabel* pLengthLabel = b.Label(m_pAnimation, "m_pAnimationLengthLabel", tr("Length(sec)"));
    pForm->addRow(pLengthLabel, pLength);
    b.Bind("AnimationLength", pLength, pLengthLabel);
    // The frame count has no option key, so it is not bound: PushToControls fills it with the text
    // that the options work out.
    m_pTotalFramesLabel = b.Label(m_pAnimation, "m_pAnimationTotalFramesLabel", tr("Total frames"));
    m_pTotalFrames = b.Label(m_pAnimation, "m_pAnimationTotalFrames", QStringLiteral("0"));
    pForm->addRow(m_pTotalFramesLabel, m_pTotalFrames);
}

// The "Format Options" box: cache formats and per-format switches.
void CExportMeshDialog::BuildFormatOptions(const SFormBuilder& b)
{
    m_pFormatOptions = b.Group("m_pCacheOptions", tr("Format Options"));
    QFormLayout* pForm = MakeFormLayout(m_pFormatOptions, "formLayout_7", 5);
    b.ComboRow(pForm, "CacheAlembicFormat", "m_pCacheAlembicFormatLabel", tr("Format"), {"Ogawa", "HDF5"})
        ->setToolTip(tr("Internal alembic format. Ogawa is faster, but HDF5 may be more compatible."));
    b.ComboRow(pForm, "CacheFBXFormat", "m_pCacheFBXFormatLabel", tr("Cache format"), {"MCC", "MCX", "PC2"})
        ->setToolTip(tr("Format of the point cache saved. MCX is recommended, as it can handle very large files "
                        "native to FBX."));
    b.ComboRow(pForm, "CacheAlembicLeafRefs", "m_pCacheAlembicLeafRefsLabel", tr("Leaf references"),
             {tr("Transforms"), tr("Particles")});
    QCheckBox* pCompatible = b.CheckRow(pForm, "CacheFBXCompatible", "m_pCacheFBXCompatibleLabel", tr("Compatible"));
    pCompatible->setToolTip(tr("Save an older version of the point cache that may be more compatible with certain "
                               "applications"));
    // The label is reached through the table, which CheckRow filled through Bind just above, so
    // this has to come after it.
    m_vControls[static_cast<size_t>(Key("CacheFBXCompatible"))].m_pLabel->setToolTip(
        tr("Save the FBX file in a format more compatible with older versions"));
    b.CheckRow(pForm, "AnimationVelocities", "m_pAnimationVelocitiesLabel", tr("Include velocity"))
        ->setToolTip(tr("When vertices are moving due to wind or growth, include velocity vector informaiton"));
    b.CheckRow(pForm, "CacheFBXFilePerFrame", "m_pCacheFBXFilePerFrameLabel", tr("File per frame"));
    b.CheckRow(pForm, "CacheAlembicExtraAttributes", "m_pCacheAlembicExtraAttributesLabel", tr("Extra attributes"))
        ->setToolTip(tr("Include extra attributes such as geometry type and hierarchy information"));
    b.CheckRow(pForm, "BonesSmooth", "m_pBonesSmoothLabel", tr("Smooth bones"))
        ->setToolTip(tr("Adjust bone weighting for a smoother rigging"));
}

// The button row: save and load of the options, the summary switch, OK and Cancel.
QHBoxLayout* CExportMeshDialog::BuildButtonRow(const SFormBuilder& b)
{
    auto* pButtons = new QHBoxLayout();
    pButtons->setObjectName(QStringLiteral("horizontalLayout"));
    pButtons->setSpacing(0);
    m_pSaveLoad = new QToolButton(this);
    m_pSaveLoad->setObjectName(QStringLiteral("m_pSaveLoad"));
    m_pSaveLoad->setText(tr("Save/Load"));
    m_pSaveLoad->setMinimumHeight(23);
    // A click opens the menu at once; the button has no action of its own.
    m_pSaveLoad->setPopupMode(QToolButton::InstantPopup);
    auto* pMenu = new QMenu(m_pSaveLoad);
    QAction* pSave = pMenu->addAction(tr("Save options..."));
    pSave->setData(0);
    QAction* pLoad = pMenu->addAction(tr("Load options..."));
    pLoad->setData(1);
    m_pSaveLoad->setMenu(pMenu);
    connect(pSave, &QAction::triggered, this, &CExportMeshDialog::Save);
    connect(pLoad, &QAction::triggered, this, &CExportMeshDialog::Load);
    auto* pSummary = new QCheckBox(tr("Show summary"), this);
    // Puts the box to the right of its text.
    pSummary->setLayoutDirection(Qt::RightToLeft);
    // An option key like those in the boxes, but outside them, so SetFormat does not hide it for
    // any format.
    b.Bind("ShowSummary", pSummary, nullptr);
    auto* pBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pBox->setObjectName(QStringLiteral("buttonBox"));
    connect(pBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pButtons->addWidget(m_pSaveLoad);
    pButtons->addStretch(1);
    pButtons->addWidget(pSummary);
    pButtons->addSpacing(3);
    pButtons->addWidget(pBox);
    return pButtons;
}

QWidget* CExportMeshDialog::KeyWidget(const std::string& key) const
{
    const int nIndex = CExportMeshOptions::GetKeyIndex(key);
    return nIndex < 0 ? nullptr : m_vControls[static_cast<size_t>(nIndex)].m_pField;
}

// The settings are read before the layout is applied, and the controls are written last, from the
// complete m_Options. Boxes and rows are only hidden: their controls stay bound and are still
// pulled and stored with the visible ones.
void CExportMeshDialog::SetFormat(CTreeModel* pModel, const std::string& path)
{
    m_pModel = pModel;
    m_Options.TakeModelWind(pModel);
    m_Options.SetFormat(pModel, path);
    const std::string& extension = m_Options.GetExtension();
    {
        // WasAccepted writes under the name that the same SettingsGroup call gives, so what OK
        // stored for an extension is found again here.
        QSettings settings;
        settings.beginGroup(QString::fromStdString(CExportMeshOptions::SettingsGroup(extension)));
        m_Options.ReadOptions(settings);
        settings.endGroup();
    }

    const SExportMeshLayout layout = SExportMeshLayout::ForExtension(extension);
    // A row lies inside a box, so it stays out of sight while its box is hidden, even if its own
    // switch is true.
    auto row = [this](const char* pszKey, bool bShown) {
        const SKeyControl& control = m_vControls[static_cast<size_t>(Key(pszKey))];
        ShowRow(control.m_pField, control.m_pLabel, bShown);
    };
    m_pGroupBy->setVisible(layout.m_bGroupBy);
    m_pInclude->setVisible(layout.m_bInclude);
    for (const char* pszKey : {"Include3dGeometry", "IncludeBranchSeamBlending", "IncludeLeafReferences", "IncludeBranchSpines"})
        row(pszKey, layout.m_bIncludeRows);
    row("IncludeBones", layout.m_bIncludeBones);
    m_pTransform->setVisible(layout.m_bTransform);
    // The Textures box itself is not switched here and stays visible; these two rows are what
    // varies in it.
    row("TextureUnwrapUVs", layout.m_bUnwrapAndVariations);
    row("TextureVariations", layout.m_bUnwrapAndVariations);
    m_pAnimation->setVisible(layout.m_bAnimation);
    row("AnimationGrowth", layout.m_bGrowthRow);
    m_pFormatOptions->setVisible(layout.m_bFormatOptions);
    for (const char* pszKey : {"CacheAlembicFormat", "CacheAlembicLeafRefs", "AnimationVelocities", "CacheAlembicExtraAttributes"})
        row(pszKey, layout.m_bAlembicRows);
    for (const char* pszKey : {"CacheFBXFormat", "CacheFBXCompatible", "CacheFBXFilePerFrame", "BonesSmooth"})
        row(pszKey, layout.m_bFbxRows);
    m_pSaveLoad->setVisible(layout.m_bSaveLoad);
    if (layout.m_bAnimationMoved)
    {
        // BuildForm put the Transform box into cell (1, 0) as well. A grid cell can hold both, but
        // they would overlap if both were visible, so a moved Animation box needs a layout with
        // the Transform box hidden. The move is not undone, which fits one SetFormat per dialog.
        m_pGrid->removeWidget(m_pAnimation);
        m_pGrid->addWidget(m_pAnimation, 1, 0);
    }
    PushToControls();
    // Qt raises the zero size to the minimum of the layout, so the window shrinks to the rows that
    // are left.
    resize(0, 0);
}

// The slot behind every bound control. The rules may change other controls than the one edited, so
// the whole form is pulled and pushed each time.
void CExportMeshDialog::UpdateGui()
{
    // A push raises change signals of its own. Pulling in the middle of one would read a form that
    // is half old and half new back into the options.
    if (m_bPushing)
        return;
    PullFromControls();
    m_Options.Apply();
    PushToControls();
}

// Copies the form into m_Options without running the rules, so both callers follow it with Apply.
// Buttons give 1 or 0, combo boxes their index and spin boxes their number. Visibility is not
// looked at, so hidden controls are read too.
void CExportMeshDialog::PullFromControls()
{
    const int nHierarchy = Key("GroupHierarchy"), nMaterial = Key("GroupMaterial"), nGeometry = Key("GroupGeometryType");
    int nChecked = 0;
    // The casts need no check because BuildGroupBy binds these three keys to radio buttons.
    for (int n : {nHierarchy, nMaterial, nGeometry})
        nChecked += static_cast<QAbstractButton*>(m_vControls[static_cast<size_t>(n)].m_pField)->isChecked() ? 1 : 0;
    for (size_t i = 0; i < m_vControls.size(); ++i)
    {
        const int nIndex = static_cast<int>(i);
        QWidget* pField = m_vControls[i].m_pField;
        // A radio button switch passes through a state with none or two checked: skip it.
        if ((nIndex == nHierarchy || nIndex == nMaterial || nIndex == nGeometry) && nChecked != 1)
            continue;
        // A disabled field shows the rules' cleared state, not a choice: the options keep
        // their value for when the field applies again.
        if (!pField->isEnabled())
            continue;
        if (auto* pButton = qobject_cast<QAbstractButton*>(pField))
            m_Options.SetValueAt(nIndex, pButton->isChecked() ? 1.0 : 0.0);
        else if (auto* pCombo = qobject_cast<QComboBox*>(pField))
            m_Options.SetValueAt(nIndex, pCombo->currentIndex());
        else if (auto* pSpin = qobject_cast<QDoubleSpinBox*>(pField))
            m_Options.SetValueAt(nIndex, pSpin->value());
    }
}

// Writes values, enabled states and the frame count from m_Options into the form. The flag stays
// set for the whole pass, so UpdateGui ignores each signal raised on the way and the options
// remain as they are.
void CExportMeshDialog::PushToControls()
{
    m_bPushing = true;
    for (size_t i = 0; i < m_vControls.size(); ++i)
    {
        const int nIndex = static_cast<int>(i);
        const SKeyControl& control = m_vControls[i];
        const double dValue = m_Options.GetValueAt(nIndex);
        // Tested before the general button case, since a radio button is an abstract button too.
        // Only a nonzero value is written: checking one button clears the others of its group, and
        // Qt ignores a request to uncheck the checked button of an exclusive group.
        if (auto* pRadio = qobject_cast<QRadioButton*>(control.m_pField))
        {
            if (dValue != 0.0)
                pRadio->setChecked(true);
        }
        else if (auto* pButton = qobject_cast<QAbstractButton*>(control.m_pField))
        {
            pButton->setChecked(dValue != 0.0);
        }
        else if (auto* pCombo = qobject_cast<QComboBox*>(control.m_pField))
        {
            pCombo->setCurrentIndex(static_cast<int>(dValue));
        }
        else if (auto* pSpin = qobject_cast<QDoubleSpinBox*>(control.m_pField))
        {
            // Setting even an equal value makes Qt format the text anew, which would disturb a
            // number while it is being typed.
            if (pSpin->value() != dValue)
                pSpin->setValue(dValue);
        }
        // The next pull relies on this state to tell choices from cleared fields. The label is
        // asked about separately and may differ from its field.
        control.m_pField->setEnabled(m_Options.IsEnabled(nIndex));
        if (control.m_pLabel != nullptr)
            control.m_pLabel->setEnabled(m_Options.IsLabelEnabled(nIndex));
    }
    const bool bAnimated = m_Options.IsAnimated();
    m_pTotalFrames->setText(QString::fromStdString(m_Options.GetTotalFramesText()));
    m_pTotalFrames->setEnabled(bAnimated);
    m_pTotalFramesLabel->setEnabled(bAnimated);
    m_bPushing = false;
}

// Pulls and runs the rules once more, so that the stored set matches the form at the moment of OK.
// GetSettings reads the same m_Options afterwards.
void CExportMeshDialog::WasAccepted()
{
    PullFromControls();
    m_Options.Apply();
    QSettings settings;
    settings.beginGroup(QString::fromStdString(CExportMeshOptions::SettingsGroup(m_Options.GetExtension())));
    m_Options.WriteOptions(settings);
    settings.endGroup();
}

// Writes m_Options as it stands, without a pull, since each edit has already gone through
// UpdateGui.
void CExportMeshDialog::Save()
{
    // The file dialog belongs to the shell window; when the application object is not one, the
    // command does nothing.
    auto* pWindow = dynamic_cast<CShellWindow*>(LumSysApp::GetInstance());
    if (pWindow == nullptr)
        return;
    const QString path = pWindow->GetSaveFileName(this, tr("Save Options"), QLatin1String(kOptionsFilter), QString());
    if (path.isEmpty())
        return;
    QSettings file(path, QSettings::IniFormat);
    // An existing file may hold other entries. Clearing it first leaves this set alone in the
    // file.
    file.clear();
    file.beginGroup(QStringLiteral("Options"));
    m_Options.WriteOptions(file);
    file.endGroup();
    // QSettings would otherwise write later, at the latest when it is destroyed. Forcing the write
    // now lets status() report on it.
    file.sync();
    if (file.status() != QSettings::NoError)
        LumSysApp::PrintMessage("<error>The export options could not be written to \"%s\".\n", path.toUtf8().constData());
}

void CExportMeshDialog::Load()
{
    auto* pWindow = dynamic_cast<CShellWindow*>(LumSysApp::GetInstance());
    if (pWindow == nullptr)
        return;
    const QString path = pWindow->GetOpenFileName(this, tr("Load Options"), QLatin1String(kOptionsFilter), QString());
    // Without a chosen file the options and the form stay untouched.
    if (!path.isEmpty())
        LoadOptionsFile(path.toStdString());
}

// The controls are pushed before the status is tested, so a warning appears over a form that
// already shows what could be read.
void CExportMeshDialog::LoadOptionsFile(const std::string& path)
{
    QSettings file(QString::fromStdString(path), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("Options"));
    m_Options.ReadOptions(file);
    file.endGroup();
    PushToControls();
    // QSettings does not count a missing file as an error, so that case also ends here without a
    // message.
    if (file.status() == QSettings::NoError)
        return;
    // Returning here keeps batch runs from reaching the question, which waits for an answer. With
    // no application object the question is asked.
    if (LumSysApp* pApp = LumSysApp::GetInstance(); pApp != nullptr && pApp->IsBatchMode())
    {
        LumSysApp::PrintMessage("<sylvaform error> Export option file is malformed, and some options may not have been "
                                "loaded.\n");
        return;
    }
    SLumQuestion question;
    question.m_sTitle = "Warning";
    question.m_sText = "This option file is malformed, and some options may not have been loaded.";
    question.m_vButtons = {"OK"};
    LumAskQuestion(question);
}
