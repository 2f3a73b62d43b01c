/*
 * Builds the mesh export dialog and answers questions about its choices. The constructor makes the
 * fixed options once, while RefillControls throws away and rebuilds the table of rows whenever the
 * model or the "Control by" choice changes. The widgets themselves hold the state: the getters and
 * GetOptions read radio buttons, combos and sliders at the moment of the call. m_vRows and
 * m_mapGeneratorRows describe the present table and must be emptied together with it. SetModel has
 * to come before the options are read, since the rows follow from the model.
 */
#include "dadedor/dialogs/UnwrappedMeshDialog.h"

#include <algorithm>
#include <string>

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/tree_geometry/UnwrapControls.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
// A QPointer turns null by itself when the dialog is destroyed, for instance by its parent, so
// GetInstance does not hand out a stale pointer.
QPointer<CUnwrappedMeshDialog> s_pInstance;

// The cast goes from the application object across to its widget side. It gives null when there is
// no application object or it is not a widget, and the dialog then has no parent.
QWidget* MainWindowWidget()
{
    return dynamic_cast<QWidget*>(LumSysApp::GetInstance());
}

// Stacks radio buttons and makes them exclusive among themselves. The group is needed because the
// layout and "Control by" buttons share one parent widget: without it Qt would treat the five as
// one exclusive set, and choosing UDIM would uncheck Material. pOwner owns the group; the returned
// column has no parent until addRow takes it.
QVBoxLayout* ButtonColumn(std::initializer_list<QRadioButton*> buttons, QObject* pOwner)
{
    auto* pColumn = new QVBoxLayout();
    pColumn->setSpacing(5);
    pColumn->setContentsMargins(0, 0, 0, 0);
    auto* pGroup = new QButtonGroup(pOwner);
    for (QRadioButton* pButton : buttons)
    {
        pGroup->addButton(pButton);
        pColumn->addWidget(pButton);
    }
    return pColumn;
}
}  // namespace

CUnwrappedMeshDialog* CUnwrappedMeshDialog::GetInstance(bool bRecreate)
{
    // Deleting clears s_pInstance, so the next test sees null and makes a new dialog with default
    // choices. Pointers handed out earlier are dead from here on.
    if (bRecreate && s_pInstance != nullptr)
        delete s_pInstance.data();
    if (s_pInstance == nullptr)
        s_pInstance = new CUnwrappedMeshDialog(MainWindowWidget());
    return s_pInstance.data();
}

CUnwrappedMeshDialog::CUnwrappedMeshDialog(QWidget* pParent)
    : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName(QStringLiteral("UnwrappedMeshDialog"));
    setWindowTitle(tr("Export Unwrapped Mesh"));
    resize(633, 315);
    auto* pOuter = new QVBoxLayout(this);
    pOuter->setSpacing(5);
    pOuter->setContentsMargins(5, 5, 5, 5);
    m_pMainLayout = new QHBoxLayout();
    m_pMainLayout->setObjectName(QStringLiteral("m_pMainLayout"));
    m_pMainLayout->setSpacing(5);
    pOuter->addLayout(m_pMainLayout);

    auto* pOptions = new QGroupBox(tr("Options"), this);
    pOptions->setObjectName(QStringLiteral("m_pOptions"));
    auto* pForm = new QFormLayout(pOptions);
    pForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pForm->setSpacing(5);
    pForm->setContentsMargins(5, 5, 5, 5);

    m_pTypeAtlas = new QRadioButton(tr("Atlas"), pOptions);
    m_pTypeAtlas->setObjectName(QStringLiteral("m_pTypeAtlas"));
    m_pTypeUDIM = new QRadioButton(tr("UDIM"), pOptions);
    m_pTypeUDIM->setObjectName(QStringLiteral("m_pTypeUDIM"));
    auto* pLayoutLabel = new QLabel(tr("Layout"), pOptions);
    pLayoutLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pForm->addRow(pLayoutLabel, ButtonColumn({m_pTypeAtlas, m_pTypeUDIM}, this));

    m_pSizeLabel = new QLabel(tr("Size"), pOptions);
    m_pSizeLabel->setObjectName(QStringLiteral("m_pSizeLabel"));
    m_pSize = new QComboBox(pOptions);
    m_pSize->setObjectName(QStringLiteral("m_pSize"));
    m_pSize->addItems({"4096", "2048", "1024", "512", "256"});
    // The entries run from large to small, so index 1 starts the choice at 2048.
    m_pSize->setCurrentIndex(1);
    pForm->addRow(m_pSizeLabel, m_pSize);

    auto* pFavor = new QHBoxLayout();
    pFavor->setObjectName(QStringLiteral("m_pAtlasFavor"));
    pFavor->setSpacing(4);
    pFavor->setContentsMargins(0, 0, 0, 0);
    auto* pSurface = new QLabel(tr("surface"), pOptions);
    pSurface->setObjectName(QStringLiteral("m_pAtlasFavorSurface"));
    pSurface->setMinimumWidth(std::max(40, pSurface->sizeHint().width()));
    pSurface->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pAtlasFavorSlider = new QSlider(Qt::Horizontal, pOptions);
    m_pAtlasFavorSlider->setObjectName(QStringLiteral("m_pAtlasFavorSlider"));
    m_pAtlasFavorSlider->setMinimumWidth(75);
    m_pAtlasFavorSlider->setRange(0, 100);
    m_pAtlasFavorSlider->setValue(25);
    auto* pTexture = new QLabel(tr("texture"), pOptions);
    pTexture->setObjectName(QStringLiteral("m_pAtlasFavorTexture"));
    pTexture->setMinimumWidth(std::max(40, pTexture->sizeHint().width()));
    pTexture->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pFavor->addWidget(pSurface);
    pFavor->addWidget(m_pAtlasFavorSlider, 1);
    pFavor->addWidget(pTexture);
    pForm->addRow(tr("Area to favor"), pFavor);

    m_pControlGeometryType = new QRadioButton(tr("Geometry type"), pOptions);
    m_pControlGeometryType->setObjectName(QStringLiteral("m_pControlGeometryType"));
    m_pControlMaterial = new QRadioButton(tr("Material"), pOptions);
    m_pControlMaterial->setObjectName(QStringLiteral("m_pControlMaterial"));
    m_pControlGenerator = new QRadioButton(tr("Generator"), pOptions);
    m_pControlGenerator->setObjectName(QStringLiteral("m_pControlGenerator"));
    auto* pControlLabel = new QLabel(tr("Control by"), pOptions);
    pControlLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pForm->addRow(pControlLabel, ButtonColumn({m_pControlGeometryType, m_pControlMaterial, m_pControlGenerator}, this));
    m_pMainLayout->addWidget(pOptions, 1);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->setObjectName(QStringLiteral("buttonBox"));
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pOuter->addWidget(pButtons);

    // clicked comes from the user and not from setChecked, so code that checks a button must
    // itself call UpdateType or RefillControls where it wants their effect. A click on a button
    // that is already checked emits it too.
    for (QRadioButton* pButton : {m_pTypeAtlas, m_pTypeUDIM})
        connect(pButton, &QRadioButton::clicked, this, &CUnwrappedMeshDialog::UpdateType);
    for (QRadioButton* pButton : {m_pControlGeometryType, m_pControlMaterial, m_pControlGenerator})
        connect(pButton, &QRadioButton::clicked, this, &CUnwrappedMeshDialog::RefillControls);

    m_pTypeAtlas->setChecked(true);
    m_pControlGeometryType->setChecked(true);
    // This first fill runs with a null m_pModel, which is passed on to UnwrapControlRows.
    RefillControls();
}

// pModel is kept for later refills, so it must stay alive until another one is set: a "Control by"
// click reads it again.
void CUnwrappedMeshDialog::SetModel(CTreeModel* pModel)
{
    // Taken before the assignment, because a null m_pModel is what marks the first call. Later
    // models leave the chosen size alone.
    const bool bFirst = m_pModel == nullptr;
    m_pModel = pModel;
    if (bFirst)
        UpdateType();
    RefillControls();
}

void CUnwrappedMeshDialog::ResetForGameExport(int nSizeIndex)
{
    m_pAtlasFavorSlider->setValue(50);
    m_pTypeAtlas->setChecked(true);
    // The label is written directly, since UpdateType would also put the size index through
    // UnwrapSizeAfterLayout. The index set next is the caller's, clamped: 7 becomes 4 (256) and -1
    // becomes 0 (4096).
    m_pSizeLabel->setText(tr("Size"));
    // An index outside the five sizes (edited settings) takes the nearest size.
    m_pSize->setCurrentIndex(std::clamp(nSizeIndex, 0, m_pSize->count() - 1));
    m_pControlMaterial->setChecked(true);
    RefillControls();
}

void CUnwrappedMeshDialog::UpdateType()
{
    const bool bAtlas = m_pTypeAtlas->isChecked();
    m_pSizeLabel->setText(bAtlas ? tr("Size") : tr("Tile Size"));
    m_pSize->setCurrentIndex(UnwrapSizeAfterLayout(m_pSize->currentIndex(), bAtlas));
}

void CUnwrappedMeshDialog::RefillControls()
{
    // Deleting the box takes its combos and sliders along, which leaves the pointers in m_vRows
    // dangling, so they are dropped at once. On the first call the pointer is null and delete does
    // nothing. The buttons that trigger this slot live in the options box, so the sender survives.
    delete m_pControls;
    m_vRows.clear();
    // Rows are rebuilt, so recorded rows go with them: a generator made later at a freed
    // generator's address must not inherit its row.
    m_mapGeneratorRows.clear();
    m_pControls = new QGroupBox(tr("Control"), this);
    m_pControls->setObjectName(QStringLiteral("m_pControls"));
    m_pMainLayout->addWidget(m_pControls, 3);
    auto* pForm = new QFormLayout(m_pControls);
    pForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pForm->setContentsMargins(5, 5, 5, 5);
    pForm->setSpacing(5);

    auto* pHeader = new QHBoxLayout();
    pHeader->setSpacing(5);
    for (const QString& text : {tr("Action"), tr("Scale")})
    {
        auto* pLabel = new QLabel(text, m_pControls);
        pLabel->setAlignment(Qt::AlignCenter);
        pHeader->addWidget(pLabel, 1);
    }
    // The empty label fills the caption column, so that the two headings stand over the fields.
    pForm->addRow(new QLabel(m_pControls), pHeader);
    auto* pLine = new QFrame(m_pControls);
    pLine->setFrameShape(QFrame::HLine);
    pLine->setFrameShadow(QFrame::Sunken);
    pForm->addRow(pLine);

    const int nControlBy = GetControlBy();
    std::vector<CGenerator*> generators;
    const std::vector<std::string> labels = UnwrapControlRows(m_pModel, nControlBy, &generators);
    for (size_t i = 0; i < labels.size(); ++i)
    {
        SRow row;
        row.m_pAction = new QComboBox(m_pControls);
        row.m_pAction->setObjectName(QStringLiteral("m_pRowAction%1").arg(i));
        row.m_pAction->addItems({tr("Stacked"), tr("Unwrapped")});
        row.m_pScale = new QSlider(Qt::Horizontal, m_pControls);
        row.m_pScale->setObjectName(QStringLiteral("m_pRowScale%1").arg(i));
        // Thousandths: a slider at 250 is a scale of 0.25 in GetRowScale, and the starting 1000 is
        // 1.0.
        row.m_pScale->setRange(0, 1000);
        row.m_pScale->setValue(1000);
        auto* pFields = new QHBoxLayout();
        pFields->setSpacing(5);
        pFields->setContentsMargins(0, 0, 0, 0);
        pFields->addWidget(row.m_pAction, 1);
        pFields->addWidget(row.m_pScale, 1);
        pForm->addRow(QString::fromStdString(labels[i]), pFields);
        m_vRows.push_back(row);
    }
    // The i-th generator is taken to own the i-th row. In the other two modes the map stays empty
    // after a rebuild.
    if (nControlBy == UNWRAP_BY_GENERATOR)
        for (size_t i = 0; i < generators.size(); ++i)
            m_mapGeneratorRows[generators[i]] = static_cast<int>(i);
}

int CUnwrappedMeshDialog::GetControlBy() const
{
    if (m_pControlGenerator->isChecked())
        return UNWRAP_BY_GENERATOR;
    return m_pControlGeometryType->isChecked() ? UNWRAP_BY_GEOMETRY_TYPE : UNWRAP_BY_MATERIAL;
}

bool CUnwrappedMeshDialog::IsRowActionSecond(int nRow) const
{
    // The range test comes first and short-circuits, so a bad row never reaches the vector. Index
    // 1 is "Unwrapped".
    return nRow >= 0 && nRow < GetRowCount() && m_vRows[static_cast<size_t>(nRow)].m_pAction->currentIndex() == 1;
}

float CUnwrappedMeshDialog::GetRowScale(int nRow) const
{
    if (nRow < 0 || nRow >= GetRowCount())
        return 1.0f;
    return static_cast<float>(m_vRows[static_cast<size_t>(nRow)].m_pScale->value()) / 1000.0f;
}

int CUnwrappedMeshDialog::GetGeneratorRow(CGenerator* pGenerator)
{
    // emplace leaves an existing entry as it is and returns it; otherwise it inserts row 0. The
    // inserted entry is also copied by GetOptions until the next rebuild clears the map, which is
    // why this getter is not const.
    return m_mapGeneratorRows.emplace(pGenerator, 0).first->second;
}

bool CUnwrappedMeshDialog::IsAtlas() const
{
    return m_pTypeAtlas->isChecked();
}

int CUnwrappedMeshDialog::GetTextureSize() const
{
    return UnwrapTextureSize(m_pSize->currentIndex());
}

float CUnwrappedMeshDialog::GetAtlasFavor() const
{
    return static_cast<float>(m_pAtlasFavorSlider->value()) / 100.0f;
}

// Copies the choices into a value that no longer depends on the widgets. Scale and favour stay raw
// slider positions (0 to 1000 and 0 to 100), unlike the fractions of GetRowScale and
// GetAtlasFavor, and the size goes out as an index rather than in pixels.
SUnwrapOptions CUnwrappedMeshDialog::GetOptions() const
{
    SUnwrapOptions options;
    options.m_nControlBy = GetControlBy();
    // Drops whatever rows a new SUnwrapOptions starts with, so row i here is row i of the dialog.
    options.m_vecRows.clear();
    for (const SRow& row : m_vRows)
    {
        SUnwrapRow value;
        value.m_bUnwrapped = row.m_pAction->currentIndex() == 1;
        value.m_nScale = row.m_pScale->value();
        options.m_vecRows.push_back(value);
    }
    for (const auto& entry : m_mapGeneratorRows)
        options.m_mapGeneratorRows[entry.first] = entry.second;
    options.m_bAtlas = IsAtlas();
    options.m_nSizeIndex = m_pSize->currentIndex();
    options.m_nFavor = m_pAtlasFavorSlider->value();
    return options;
}
