/*
 * Builds the game export form in code and finds its controls by object name. The widgets
 * themselves are the state: PullOptions reads a new options object from them, PushOptions writes
 * one back, and Init, Preset and Reset each pull, change and push. The values that controls get
 * while being built also serve as defaults, which Reset reads from a second form that is not
 * shown. Init has to run before the dialog is accepted, because it sets the settings group under
 * which WasAccepted stores the options.
 */
#include "dadedor/dialogs/ExportMeshDialogGame.h"

#include <QtCore/QSettings>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/dialogs/UnwrappedMeshDialog.h"
#include "dadedor/exporters/TreeGeometryExporter.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "lumcommon_source/LumQuestion.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
// PullOptions and PushOptions find a control by this name: the key "ShowSummary" is looked up as
// "m_pShowSummary". A control with any other name would silently drop out of the options.
QString ObjectName(const char* pszKey)
{
    return QStringLiteral("m_p") + QLatin1String(pszKey);
}

// Indexed by EPacking, so the order has to follow that enum. For packing keys these names are used
// instead of the one built from the key.
const char* const kPackingWidgets[CGameExportOptions::PACKING_COUNT] = {"m_pTexturePacking", "m_pVertexPacking",
                                                                        "m_pBillboardVertexPacking"};

QFormLayout* MakeFormLayout(QGroupBox* pGroup)
{
    auto* pForm = new QFormLayout(pGroup);
    pForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pForm->setHorizontalSpacing(15);
    pForm->setVerticalSpacing(5);
    pForm->setContentsMargins(15, 5, 5, 5);
    return pForm;
}

QVBoxLayout* MakeButtonColumn(QGroupBox* pGroup)
{
    auto* pColumn = new QVBoxLayout(pGroup);
    pColumn->setSpacing(5);
    pColumn->setContentsMargins(15, 5, 5, 5);
    return pColumn;
}

// Resets the unwrapped mesh dialog for this export, if GetInstance returns one. bSetModel tells
// "set this model, even a null one" from "leave the model as it is", which a null pModel alone
// could not express.
void ResetUnwrappedDialog(CTreeModel* pModel, bool bSetModel, int nAtlasSize)
{
    CUnwrappedMeshDialog* pUnwrapped = CUnwrappedMeshDialog::GetInstance(false);
    if (pUnwrapped == nullptr)
        return;
    if (bSetModel)
        pUnwrapped->SetModel(pModel);
    pUnwrapped->ResetForGameExport(nAtlasSize);
}
// A group box with an object name.
QGroupBox* NamedGroup(QWidget* pParent, const char* pszName, const QString& title)
{
    auto* pGroup = new QGroupBox(title, pParent);
    pGroup->setObjectName(QLatin1String(pszName));
    return pGroup;
}

// A check box named after its option key.
QCheckBox* NamedCheck(QWidget* pParent, const char* pszKey, const QString& text, bool bChecked)
{
    auto* pBox = new QCheckBox(text, pParent);
    pBox->setObjectName(ObjectName(pszKey));
    pBox->setChecked(bChecked);
    return pBox;
}

// A radio button named after its option key, in the exclusive group.
QRadioButton* NamedRadio(QWidget* pParent, QButtonGroup* pExclusive, const char* pszKey, const QString& text,
                         bool bChecked)
{
    auto* pButton = new QRadioButton(text, pParent);
    pButton->setObjectName(ObjectName(pszKey));
    pButton->setChecked(bChecked);
    // A button that is already checked becomes the current one of the group when it is added, so
    // at most one button per group should start checked.
    pExclusive->addButton(pButton);
    return pButton;
}

// Takes the whole object name, as NamedList does, while the check box and radio button helpers add
// "m_p" to a key. For a list the name has to equal "m_p" plus its key, or the options will not
// find it.
QLabel* NamedLabel(QWidget* pParent, const char* pszName, const QString& text)
{
    auto* pLabel = new QLabel(text, pParent);
    pLabel->setObjectName(QLatin1String(pszName));
    return pLabel;
}

// A list with its entries and the current one.
QComboBox* NamedList(QWidget* pParent, const char* pszName, const QStringList& entries, int nCurrent)
{
    auto* pCombo = new QComboBox(pParent);
    pCombo->setObjectName(QLatin1String(pszName));
    pCombo->addItems(entries);
    // Adding entries makes the first one current, so the wanted index is set afterwards. An index
    // of -1 means no choice and suits a list that is still empty.
    pCombo->setCurrentIndex(nCurrent);
    return pCombo;
}

}  // namespace

CExportMeshDialogGame::CExportMeshDialogGame(QWidget* pParent)
    : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName(QStringLiteral("CExportMeshDialogGame"));
    setWindowTitle(tr("Export Mesh"));
    resize(455, 605);
    // Creates m_pReset and m_pPreset, so the connections to them come after it. Filling the preset
    // list moves its index from -1 to 0, and connecting later keeps that from reaching Preset.
    BuildForm();
    connect(this, &QDialog::accepted, this, &CExportMeshDialogGame::WasAccepted);
    connect(m_pReset, &QPushButton::clicked, this, &CExportMeshDialogGame::Reset);
    connect(m_pPreset, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CExportMeshDialogGame::Preset);
}

CExportMeshDialogGame::~CExportMeshDialogGame() = default;

// Builds the rows from top to bottom. The tab order comes last because it looks widgets up by
// name, and one that did not exist yet would be left out.
void CExportMeshDialogGame::BuildForm()
{
    auto* pMain = new QVBoxLayout(this);
    pMain->setSpacing(5);
    pMain->setContentsMargins(5, 5, 5, 5);
    BuildPresetRow(pMain);
    BuildVariations(pMain);

    // The option boxes.
    auto* pGrid = new QGridLayout();
    pGrid->setSpacing(10);
    QGroupBox* pLod = BuildLodBox();
    QGroupBox* pInclude = BuildIncludeBox();
    QGroupBox* pAtlas = BuildAtlasBox();
    QGroupBox* pGeometry = BuildGeometryBox();
    QGroupBox* pTextures = BuildTexturesBox();
    pGrid->addWidget(pLod, 0, 0);
    // Spans rows 0 and 1, so this box stands beside both the LOD and the Include box.
    pGrid->addWidget(pGeometry, 0, 1, 2, 1);
    pGrid->addWidget(pInclude, 1, 0);
    pGrid->addWidget(pAtlas, 2, 0);
    pGrid->addWidget(pTextures, 2, 1);
    pGrid->setRowStretch(0, 1);
    pGrid->setColumnStretch(0, 1);
    pMain->addLayout(pGrid, 1);

    BuildButtonRow(pMain);
    SetFormTabOrder();
}

// The preset row above the boxes.
void CExportMeshDialogGame::BuildPresetRow(QVBoxLayout* pMain)
{
    auto* pPresetRow = new QHBoxLayout();
    pPresetRow->setSpacing(5);
    pPresetRow->addStretch(1);
    auto* pPresetLabel = new QLabel(tr("Preset"), this);
    pPresetLabel->setObjectName(QStringLiteral("m_pPresetLabel"));
    pPresetRow->addWidget(pPresetLabel);
    m_pPreset = new QComboBox(this);
    m_pPreset->setObjectName(QStringLiteral("m_pPreset"));
    // Added in index order, so the list index can be handed to ApplyPreset unchanged. Entry 0 is
    // the resting position, for which Preset applies nothing.
    for (int i = 0; i < CGameExportOptions::GetPresetCount(); ++i)
        m_pPreset->addItem(tr(CGameExportOptions::GetPresetName(i)));
    pPresetRow->addWidget(m_pPreset, 2);
    pPresetRow->addStretch(1);
    pMain->addLayout(pPresetRow);
}

// "Variations": combining the open models.
void CExportMeshDialogGame::BuildVariations(QVBoxLayout* pMain)
{
    m_pVariationsGroup = new QGroupBox(tr("Variations"), this);
    m_pVariationsGroup->setObjectName(QStringLiteral("m_pVariationsGroup"));
    {
        auto* pGrid = new QGridLayout(m_pVariationsGroup);
        pGrid->setSpacing(5);
        pGrid->setContentsMargins(5, 5, 5, 5);
        // The two spacers sit in columns 0 and 3, which get stretch 10 each against 1 for the
        // fields, so the controls stay in the middle of a wide window.
        pGrid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
        pGrid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3);
        m_pCombinedTrees = new QCheckBox(tr("Combine all open models into the same atlas"), m_pVariationsGroup);
        m_pCombinedTrees->setObjectName(QStringLiteral("m_pCombinedTrees"));
        pGrid->addWidget(m_pCombinedTrees, 0, 1, 1, 2);
        auto* pAtlasLabel = new QLabel(tr("Atlas name"), m_pVariationsGroup);
        pAtlasLabel->setObjectName(QStringLiteral("label_4"));
        pAtlasLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        pGrid->addWidget(pAtlasLabel, 1, 1);
        // Only a starting text. Init resets the other two controls of this box but leaves the name
        // alone.
        m_pAtlasName = new QLineEdit(QStringLiteral("Atlas"), m_pVariationsGroup);
        m_pAtlasName->setObjectName(QStringLiteral("m_pAtlasName"));
        pGrid->addWidget(m_pAtlasName, 1, 2);
        auto* pNamesLabel = new QLabel(tr("Tree filenames"), m_pVariationsGroup);
        pNamesLabel->setObjectName(QStringLiteral("label_3"));
        pNamesLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        pGrid->addWidget(pNamesLabel, 2, 1);
        m_pCombinedFilenames = new QComboBox(m_pVariationsGroup);
        m_pCombinedFilenames->setObjectName(QStringLiteral("m_pCombinedFilenames"));
        // The order counts: UsesFirstNaming tests for index 0, which is "Sequential".
        m_pCombinedFilenames->addItems({tr("Sequential"), tr("Tree name")});
        pGrid->addWidget(m_pCombinedFilenames, 2, 2);
        pGrid->setColumnStretch(0, 10);
        pGrid->setColumnStretch(1, 0);
        pGrid->setColumnStretch(2, 1);
        pGrid->setColumnStretch(3, 10);
    }
    pMain->addWidget(m_pVariationsGroup);
}

// The "LOD" box: which levels of detail and billboards go out.
QGroupBox* CExportMeshDialogGame::BuildLodBox()
{
    QGroupBox* pLod = NamedGroup(this, "groupBox", tr("LOD"));
    QVBoxLayout* pColumn = MakeButtonColumn(pLod);
    // Each box of radio buttons has its own group, so a choice here does not touch the one in the
    // Atlas box. "All LODs" starts checked and is thereby the default, unless an exporter adapts
    // the form.
    auto* pExclusive = new QButtonGroup(pLod);
    pColumn->addWidget(NamedRadio(pLod, pExclusive, "LodHighest", tr("Highest only"), false));
    pColumn->addWidget(NamedRadio(pLod, pExclusive, "LodAll", tr("All LODs"), true));
    pColumn->addWidget(NamedRadio(pLod, pExclusive, "LodAllBillboard", tr("LODs + billboard"), false));
    pColumn->addWidget(NamedRadio(pLod, pExclusive, "LodBillboard", tr("Billboard only"), false));
    pColumn->addStretch(1);
    return pLod;
}

// The "Include" box.
QGroupBox* CExportMeshDialogGame::BuildIncludeBox()
{
    QGroupBox* pInclude = NamedGroup(this, "groupBox_4", tr("Include"));
    QVBoxLayout* pColumn = MakeButtonColumn(pInclude);
    // Variations start on, the other three off. The options find these boxes by name, so their
    // order matters for display alone.
    pColumn->addWidget(NamedCheck(pInclude, "TextureVariations", tr("Variations"), true));
    pColumn->addWidget(NamedCheck(pInclude, "IncludeBranchSeamBlending", tr("Seam blends"), false));
    pColumn->addWidget(NamedCheck(pInclude, "IncludeLeafReferences", tr("Leaf references"), false));
    pColumn->addWidget(NamedCheck(pInclude, "IncludeBones", tr("Bones/Skeleton"), false));
    pColumn->addStretch(1);
    return pInclude;
}

// The "Atlas" box: what shares the atlas, and its switches.
QGroupBox* CExportMeshDialogGame::BuildAtlasBox()
{
    QGroupBox* pAtlas = NamedGroup(this, "groupBox_2", tr("Atlas"));
    QVBoxLayout* pColumn = MakeButtonColumn(pAtlas);
    auto* pExclusive = new QButtonGroup(pAtlas);
    QRadioButton* pNone = NamedRadio(pAtlas, pExclusive, "AtlasNone", tr("None"), false);
    pNone->setToolTip(tr("Nothing is atlassed, everything uses separate materials/textures."));
    QRadioButton* pNonWrapping = NamedRadio(pAtlas, pExclusive, "AtlasNonWrapping", tr("Non-wrapping"), true);
    pNonWrapping->setToolTip(tr("Anything that doesn't wrap will be placed in the atlas, sharing materials."));
    QRadioButton* pEverything = NamedRadio(pAtlas, pExclusive, "AtlasEverything", tr("Everything"), false);
    pEverything->setToolTip(tr("Every material will use the atlas, sharing materials"));
    pColumn->addWidget(pNone);
    pColumn->addWidget(pNonWrapping);
    pColumn->addWidget(pEverything);
    // The fixed gap sets the exclusive choice above apart from the switches below, which can be
    // combined freely.
    pColumn->addItem(new QSpacerItem(10, 10, QSizePolicy::Fixed, QSizePolicy::Fixed));
    QCheckBox* pVWrap = NamedCheck(pAtlas, "TextureUnwrapAllowVWrapping", tr("Allow V wrapping"), false);
    pVWrap->setToolTip(tr("Any texture that needs to wrap in V will take up a vertical slice of the atlas. Useful "
                          "to keep texture resolution on branches in the atlas."));
    QCheckBox* pSplit = NamedCheck(pAtlas, "TextureUnwrapSplitMergedMaterials", tr("Separate materials"), false);
    pSplit->setToolTip(tr("Splits materials based on the two-sided flag. It will still be 1 texture, but two "
                          "materials for two-sided and opaque geometry."));
    pColumn->addWidget(pVWrap);
    pColumn->addWidget(pSplit);
    pColumn->addWidget(NamedCheck(pAtlas, "IgnoreSmoothLOD", tr("Ignore smooth LOD"), false));
    pColumn->addStretch(1);
    return pAtlas;
}

// The "Geometry" box: vertex packing, scale, axis swap and flips.
QGroupBox* CExportMeshDialogGame::BuildGeometryBox()
{
    QGroupBox* pGeometry = NamedGroup(this, "m_pOrientationGroup", tr("Geometry"));
    QFormLayout* pForm = MakeFormLayout(pGeometry);
    // Both packing lists start without entries. They get their names from the options in
    // PushOptions, not from this form.
    pForm->addRow(NamedLabel(pGeometry, "m_pVertexPackingLabel", tr("Vertex packing")),
                  NamedList(pGeometry, "m_pVertexPacking", {}, -1));
    pForm->addRow(NamedLabel(pGeometry, "m_pBillboardVertexPackingLabel", tr("BB vertex packing")),
                  NamedList(pGeometry, "m_pBillboardVertexPacking", {}, -1));
    auto* pScale = new CDoubleSpinBox(pGeometry);
    pScale->setObjectName(QStringLiteral("m_pTransformScale"));
    pScale->setDecimals(2);
    pScale->setSingleStep(0.001);
    pScale->setRange(0.0, 1e9);
    // Without this the spin box would start at 0, the lower bound, and Reset would take that as
    // the default scale.
    pScale->setValue(1.0);
    pForm->addRow(NamedLabel(pGeometry, "m_pTransformScaleLabel", tr("Scale")), pScale);
    // Swap YZ starts on and the flips start off. The check boxes get an empty text, as the label
    // column shows it.
    const struct
    {
        const char* m_pszKey;
        const char* m_pszLabel;
        const char* m_pszText;
        bool m_bChecked;
    } aRows[] = {{"TransformSwapYZ", "m_pTransformSwapYZLabel", "Swap YZ", true},
                 {"TransformFlipX", "m_pTransformFlipXLabel", "Flip X", false},
                 {"TransformFlipY", "m_pTransformFlipYLabel", "Flip Y", false},
                 {"TransformFlipZ", "m_pTransformFlipZLabel", "Flip Z", false},
                 {"TextureFlipV", "m_pTextureFlipVLabel", "Flip V texcoord", false}};
    for (const auto& row : aRows)
    {
        QCheckBox* pBox = NamedCheck(pGeometry, row.m_pszKey, QString(), row.m_bChecked);
        pBox->setLayoutDirection(Qt::LeftToRight);
        pForm->addRow(NamedLabel(pGeometry, row.m_pszLabel, tr(row.m_pszText)), pBox);
    }
    return pGeometry;
}

// The "Textures" box: packing, format, sizes and the billboard count.
QGroupBox* CExportMeshDialogGame::BuildTexturesBox()
{
    QGroupBox* pTextures = NamedGroup(this, "groupBox_3", tr("Textures"));
    QFormLayout* pForm = MakeFormLayout(pTextures);
    // Shared by three lists, but the same size can have different indices: 2048 is index 1 here
    // and index 2 in the "Max size" list, where "Original" comes first. The starting indices below
    // therefore all choose 2048.
    const QStringList sizes = {QStringLiteral("4096"), QStringLiteral("2048"), QStringLiteral("1024"),
                               QStringLiteral("512"), QStringLiteral("256")};
    pForm->addRow(NamedLabel(pTextures, "m_pTexturePackingLabel", tr("Packing")),
                  NamedList(pTextures, "m_pTexturePacking", {}, -1));
    // The starting index 4 is PNG, counted from BMP at 0.
    pForm->addRow(NamedLabel(pTextures, "m_pTextureSaveFormatLabel", tr("Format")),
                  NamedList(pTextures, "m_pTextureSaveFormat",
                       {QStringLiteral("BMP"), QStringLiteral("DDS"), QStringLiteral("EXR"), QStringLiteral("JPEG"),
                        QStringLiteral("PNG"), QStringLiteral("TGA"), QStringLiteral("TIFF")},
                       4));
    pForm->addRow(NamedLabel(pTextures, "label", tr("Max size")),
                  NamedList(pTextures, "m_pTextureMaxSize", QStringList{tr("Original")} + sizes, 2));
    pForm->addRow(NamedLabel(pTextures, "label_2", tr("Atlas size")), NamedList(pTextures, "m_pTextureAtlasSize", sizes, 1));
    pForm->addRow(NamedLabel(pTextures, "label_11", tr("Billboard atlas size")),
                  NamedList(pTextures, "m_pTextureBillboardSize", sizes, 1));
    QStringList counts;
    // Index n stands for n + 3 billboards, from 3 at index 0 to 12 at index 9. The starting index
    // 5 below therefore shows 8, while PullOptions passes on the index 5.
    for (int i = 3; i <= 12; ++i)
        counts << QString::number(i);
    auto* pCountRow = new QHBoxLayout();
    pCountRow->setSpacing(2);
    pCountRow->addWidget(NamedList(pTextures, "m_pTextureBillboardCount", counts, 5));
    QCheckBox* pTop = NamedCheck(pTextures, "TextureBillboardTopDown", tr("Top"), true);
    pTop->setLayoutDirection(Qt::RightToLeft);
    pCountRow->addWidget(pTop);
    pForm->addRow(NamedLabel(pTextures, "m_pTextureBillboardCountLabel", tr("Billboard count")), pCountRow);
    pForm->addRow(NamedLabel(pTextures, "m_pTextureSkipWritingLabel", tr("Skip texture save")),
                  NamedCheck(pTextures, "TextureSkipWriting", QString(), false));
    return pTextures;
}

// The button row: reset, the summary switch, OK and Cancel.
void CExportMeshDialogGame::BuildButtonRow(QVBoxLayout* pMain)
{
    auto* pButtons = new QHBoxLayout();
    m_pReset = new QPushButton(tr("Reset"), this);
    m_pReset->setObjectName(QStringLiteral("m_pReset"));
    pButtons->addWidget(m_pReset);
    pButtons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // A child of the dialog and not of a box. FormWidget searches all levels, so the option is
    // found like the others.
    QCheckBox* pSummary = NamedCheck(this, "ShowSummary", tr("Show summary"), false);
    pSummary->setLayoutDirection(Qt::RightToLeft);
    pButtons->addWidget(pSummary);
    pButtons->addItem(new QSpacerItem(3, 3, QSizePolicy::Fixed, QSizePolicy::Fixed));
    auto* pOk = new QPushButton(tr("OK"), this);
    pOk->setObjectName(QStringLiteral("m_pOK"));
    // Makes OK the button that the Enter key presses.
    pOk->setDefault(true);
    auto* pCancel = new QPushButton(tr("Cancel"), this);
    pCancel->setObjectName(QStringLiteral("m_pCancel"));
    pButtons->addWidget(pOk);
    pButtons->addWidget(pCancel);
    pMain->addLayout(pButtons);
    // Accepting leads on to WasAccepted through the accepted signal; rejecting closes the dialog
    // without storing anything.
    connect(pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The tab order through the form's controls.
void CExportMeshDialogGame::SetFormTabOrder()
{
    // Object names in tab order, beginning with the buttons at the bottom. The names have to match
    // those given when the controls were built.
    const char* const apOrder[] = {
        "m_pOK", "m_pCancel", "m_pReset", "m_pShowSummary", "m_pTextureSaveFormat", "m_pTextureMaxSize",
        "m_pTextureAtlasSize", "m_pTextureBillboardSize", "m_pTextureBillboardCount", "m_pTextureBillboardTopDown",
        "m_pTextureSkipWriting", "m_pLodHighest", "m_pLodAll", "m_pLodAllBillboard", "m_pLodBillboard",
        "m_pTextureVariations", "m_pIncludeBranchSeamBlending", "m_pIncludeLeafReferences", "m_pIncludeBones",
        "m_pVertexPacking", "m_pBillboardVertexPacking", "m_pTransformScale", "m_pTransformSwapYZ",
        "m_pTransformFlipX", "m_pTransformFlipY", "m_pTransformFlipZ", "m_pTextureFlipV", "m_pAtlasNone",
        "m_pAtlasNonWrapping", "m_pAtlasEverything", "m_pTextureUnwrapAllowVWrapping",
        "m_pTextureUnwrapSplitMergedMaterials", "m_pIgnoreSmoothLOD", "m_pPreset", "m_pTexturePacking",
        "m_pCombinedFilenames", "m_pCombinedTrees"};
    QWidget* pPrevious = nullptr;
    for (const char* pszName : apOrder)
    {
        QWidget* pWidget = FormWidget(pszName);
        // A name without a widget is left out and the chain goes on from the last one found: for
        // A, a missing B and then C, the call made is setTabOrder(A, C).
        if (pPrevious != nullptr && pWidget != nullptr)
            setTabOrder(pPrevious, pWidget);
        if (pWidget != nullptr)
            pPrevious = pWidget;
    }
}

// Searches all descendants and returns null when none has the name, which callers have to allow
// for. The search stays within this dialog, so the second form that Reset creates, with the same
// names, does not get mixed up with it.
QWidget* CExportMeshDialogGame::FormWidget(const char* pszObjectName) const
{
    return findChild<QWidget*>(QLatin1String(pszObjectName));
}

// Reads the form into a new options object. A key without a control keeps the value that object
// started with. Nothing is cached, so each call reflects the controls at that moment.
CGameExportOptions CExportMeshDialogGame::PullOptions() const
{
    CGameExportOptions options;
    for (int i = 0; i < CGameExportOptions::GetKeyCount(); ++i)
    {
        const int nPacking = CGameExportOptions::GetKeyPacking(i);
        // A packing key stands for a list with names, a current entry and an enabled state, so it
        // is handled here and does not reach SetValueAt.
        if (nPacking >= 0)
        {
            auto* pCombo = qobject_cast<QComboBox*>(FormWidget(kPackingWidgets[nPacking]));
            if (pCombo == nullptr)
                continue;
            SGamePackingList& packing = options.Packing(static_cast<CGameExportOptions::EPacking>(nPacking));
            // The name is taken from the item data. The visible text comes from ShownText and may
            // differ, so reading it back could change the name.
            for (int n = 0; n < pCombo->count(); ++n)
                packing.m_vNames.push_back(pCombo->itemData(n).toString().toStdString());
            packing.m_nCurrent = pCombo->currentIndex();
            // Takes in the control and the boxes around it but not the dialog itself, so disabling
            // the whole dialog does not make its options count as disabled.
            packing.m_bEnabled = pCombo->isEnabledTo(this);
            continue;
        }
        // The temporary byte array lives until the end of the statement, which is long enough for
        // the lookup.
        QWidget* pWidget = FormWidget(ObjectName(CGameExportOptions::GetKeyName(i)).toLatin1().constData());
        if (pWidget == nullptr)
            continue;
        // The value of a disabled control is still read below. Enabled states travel in this
        // direction only, as PushOptions does not write them back.
        options.SetEnabled(i, pWidget->isEnabledTo(this));
        if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget))
        {
            // Radio buttons as they stand: a false one must not be taken as "leave the group".
            if (pButton->isChecked() || qobject_cast<QRadioButton*>(pWidget) == nullptr)
                options.SetValueAt(i, pButton->isChecked() ? 1.0 : 0.0);
        }
        else if (auto* pCombo = qobject_cast<QComboBox*>(pWidget))
            options.SetValueAt(i, pCombo->currentIndex());
        else if (auto* pSpin = qobject_cast<QDoubleSpinBox*>(pWidget))
            options.SetValueAt(i, pSpin->value());
    }
    return options;
}

// The counterpart of PullOptions for values and packing lists. It leaves the enabled states of the
// controls as they are.
void CExportMeshDialogGame::PushOptions(const CGameExportOptions& options)
{
    for (int i = 0; i < CGameExportOptions::GetKeyCount(); ++i)
    {
        const int nPacking = CGameExportOptions::GetKeyPacking(i);
        if (nPacking >= 0)
        {
            auto* pCombo = qobject_cast<QComboBox*>(FormWidget(kPackingWidgets[nPacking]));
            if (pCombo == nullptr)
                continue;
            const SGamePackingList& packing = options.Packing(static_cast<CGameExportOptions::EPacking>(nPacking));
            // Clearing and refilling move the current index several times; the blocker keeps
            // listeners from seeing these steps.
            const QSignalBlocker block(pCombo);
            pCombo->clear();
            // Each entry shows the readable text and carries the raw name as its data, so a later
            // pull gives back the same names.
            for (const std::string& name : packing.m_vNames)
                pCombo->addItem(QString::fromStdString(SGamePackingList::ShownText(name)), QString::fromStdString(name));
            // The first addItem made entry 0 current, so the index has to be set again; -1 leaves
            // the list without a choice.
            pCombo->setCurrentIndex(packing.m_nCurrent);
            continue;
        }
        QWidget* pWidget = FormWidget(ObjectName(CGameExportOptions::GetKeyName(i)).toLatin1().constData());
        const double dValue = options.GetValueAt(i);
        // For a key without a control the pointer is null, all three casts give null as well, and
        // the key is passed over.
        if (auto* pButton = qobject_cast<QAbstractButton*>(pWidget))
        {
            // A zero is written to check boxes but not to radio buttons, because checking the
            // chosen radio button already clears the others of its group.
            if (dValue != 0.0 || qobject_cast<QRadioButton*>(pWidget) == nullptr)
                pButton->setChecked(dValue != 0.0);
        }
        else if (auto* pCombo = qobject_cast<QComboBox*>(pWidget))
            pCombo->setCurrentIndex(static_cast<int>(dValue));
        else if (auto* pSpin = qobject_cast<QDoubleSpinBox*>(pWidget))
            pSpin->setValue(dValue);
    }
}

// Prepares the form for one export. The options are pulled before the stored ones are read, so
// ReadStored starts from the form as it stands, with its packing lists and enabled states.
void CExportMeshDialogGame::Init(CTreeModel* pModel, CTreeGeometryExporter* pExporter, const std::string& exportPath,
                                 bool bShowVariations)
{
    // Kept for Reset, which has the same exporter adapt a fresh form, so the exporter has to live
    // as long as this dialog can be used.
    m_pExporter = pExporter;
    const std::string group = CGameExportOptions::SettingsGroup(exportPath);
    // Cuts off the 18 characters of the prefix, which WasAccepted puts back:
    // "ExportMeshDialog2_abc" leaves "abc". substr throws when the text is shorter than that, so
    // SettingsGroup has to return a name that begins with this prefix.
    m_sGroupSuffix = group.substr(std::string("ExportMeshDialog2_").size());
    CGameExportOptions options = PullOptions();
    // Uses the atlas size that the form shows before the stored options arrive. GetSettings
    // repeats the reset with the final choice.
    ResetUnwrappedDialog(pModel, true, static_cast<int>(options.GetValue("TextureAtlasSize")));
    QSettings settings;
    settings.beginGroup(QString::fromStdString(group));
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Without an application object the current directory takes the place of the application
    // folder.
    options.ReadStored(settings, pApp != nullptr ? pApp->GetApplicationFolder() : std::string("."));
    settings.endGroup();
    PushOptions(options);
    // Combining starts off with each Init, so CombineOpenModels gives false while the Variations
    // box is hidden from the user.
    m_pCombinedTrees->setChecked(false);
    m_pCombinedFilenames->setCurrentIndex(0);
    m_pVariationsGroup->setVisible(bShowVariations);
    // Shrinks the window to the minimum of its layout, which is lower when the Variations box is
    // hidden.
    resize(0, 0);
}

void CExportMeshDialogGame::Preset(int nIndex)
{
    // An index of -1 means no selection and 0 the resting entry. Setting the list back to 0 below
    // signals again and re-enters this slot, and this test ends that nested call.
    if (nIndex <= 0)
        return;
    m_pPreset->setCurrentIndex(0);  // the same preset can be chosen again
    // Pulled first, so that whatever the preset leaves alone keeps the value shown in the form.
    CGameExportOptions options = PullOptions();
    options.ApplyPreset(nIndex);
    PushOptions(options);
}

void CExportMeshDialogGame::Reset()
{
    SLumQuestion question;
    question.m_sTitle = "Sylvaform";
    question.m_sText = "Are you sure you wish to reset all settings to default?";
    question.m_vButtons = {"Yes", "No"};
    // Answers are counted from 0 in the order of the buttons, so the default answer and Escape
    // both mean "No". Only answer 0, "Yes", goes on.
    question.m_nDefaultAnswer = 1;
    question.m_nEscapeAnswer = 1;
    if (LumAskQuestion(question) != 0)
        return;
    // The defaults are the form's as the same exporter adapts it.
    CExportMeshDialogGame defaults(nullptr);
    // The second form exists just for this call. Without an exporter its starting values are used
    // as they were built.
    if (m_pExporter != nullptr)
        m_pExporter->PrepareGameDialog(&defaults);
    CGameExportOptions options = PullOptions();
    options.ResetTo(defaults.PullOptions());
    // Changes the controls only. The settings are written by WasAccepted, so cancelling after a
    // reset does not store the defaults.
    PushOptions(options);
}

// Reads the controls afresh and stores them in the group that Init read from, so the next export
// of that group starts with these choices.
void CExportMeshDialogGame::WasAccepted()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("ExportMeshDialog2_") + QString::fromStdString(m_sGroupSuffix));
    PullOptions().WriteStored(settings);
    settings.endGroup();
}

// More than a getter: it also resets the unwrapped mesh dialog to the atlas size now chosen and
// leaves that dialog's model alone. Both the reset and the returned record come from the same
// pull.
SExportSettings CExportMeshDialogGame::GetSettings()
{
    const CGameExportOptions options = PullOptions();
    ResetUnwrappedDialog(nullptr, false, static_cast<int>(options.GetValue("TextureAtlasSize")));
    return options.GetSettings();
}

// Read straight from the control, as are the two below, and not by way of an options object.
bool CExportMeshDialogGame::CombineOpenModels() const { return m_pCombinedTrees->isChecked(); }
bool CExportMeshDialogGame::UsesFirstNaming() const { return m_pCombinedFilenames->currentIndex() == 0; }
// The text as typed, so it can be empty.
QString CExportMeshDialogGame::GetAtlasName() const { return m_pAtlasName->text(); }
