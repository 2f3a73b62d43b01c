/*
 * Keeps the export options in the settings and shows them in a dialog form. Values travel from the
 * settings through Load into the record, from there through SetOptions into the controls, and back
 * through Options and Save. The two choices are stored as plain indexes into the label tables
 * below, so the tables, the combo boxes and the stored numbers share one order. The form must be
 * built by setupUi before its other methods are used, since they reach straight for the widgets.
 */
#include "dadedor/shell/VxfExportDialog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// The position of a label is the value stored in the settings, so reordering or inserting entries
// would change the meaning of options saved earlier. New entries belong at the end.
const char* const kNameSources[] = {"Mesh asset filename", "Mesh asset name", "Material name", "Generator name"};
const char* const kFormats[] = {"VWA (ascii v6.0)", "VXF (ascii v5.2)"};
// The counts follow the tables and serve both as the number of combo box items and as the limit
// for stored indexes.
constexpr int kNameSourceCount = static_cast<int>(std::size(kNameSources));
constexpr int kFormatCount = static_cast<int>(std::size(kFormats));

const QString kNameSourceKey = QStringLiteral("WorldExport_NameSource");
const QString kTileKey = QStringLiteral("WorldExport_Tile");
const QString kFormatKey = QStringLiteral("WorldExport_Format");

// Reads a stored index and falls back to nDefault when it is not a number or lies outside 0 to
// nCount - 1. With two formats, a stored 2 or -1 gives the default, not the nearest valid index.
int IndexOr(const QSettings& settings, const QString& key, int nCount, int nDefault)
{
    bool bOk = false;
    const int n = settings.value(key, nDefault).toInt(&bOk);
    return bOk && n >= 0 && n < nCount ? n : nDefault;
}

}  // namespace

SWorldExportOptions SWorldExportOptions::Load(const QSettings& settings)
{
    SWorldExportOptions options;
    options.m_nNameSource = IndexOr(settings, kNameSourceKey, kNameSourceCount, options.m_nNameSource);
    options.m_nFormat = IndexOr(settings, kFormatKey, kFormatCount, options.m_nFormat);
    bool bOk = false;
    // Read as 64 bits so that a number too large for int is still clamped: 5000000000 becomes
    // 100000, and 0 becomes 1. Text that is no number leaves the default.
    const qlonglong nTiles = settings.value(kTileKey, options.m_nTiles).toLongLong(&bOk);
    if (bOk)
        options.m_nTiles = static_cast<int>(std::clamp<qlonglong>(nTiles, 1, kMaxTiles));
    return options;
}

void SWorldExportOptions::Save(QSettings& settings) const
{
    // The values are written without a check; Load is where ranges are enforced.
    settings.setValue(kNameSourceKey, m_nNameSource);
    settings.setValue(kTileKey, m_nTiles);
    settings.setValue(kFormatKey, m_nFormat);
}

QString SWorldExportOptions::FileFilter() const
{
    // Only index 1 selects the VXF filter; any other value falls to the VWA one. A format added to
    // kFormats needs its own case here.
    return m_nFormat == 1 ? QStringLiteral("Sylvaform Forest Files (*.vxf);;All Files (*.*);;")
                          : QStringLiteral("Sylvaform World Building Files - ASCII (*.vwa);;All Files (*.*);;");
}

// Creates the controls first, then fills in their texts, then connects them. Everything is owned
// by the dialog through Qt's parent system, so the raw pointers in this class are not deleted here
// and must not be used after the dialog is gone.
void Ui_VxfExportDialog::setupUi(QDialog* pDialog)
{
    // A name the caller has already given the dialog is kept.
    if (pDialog->objectName().isEmpty())
        pDialog->setObjectName(QStringLiteral("VxfExportDialog"));
    verticalLayout = new QVBoxLayout(pDialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    formLayout = new QFormLayout();
    formLayout->setObjectName(QStringLiteral("formLayout"));
    m_pNameSource = new QComboBox(pDialog);
    m_pNameSource->setObjectName(QStringLiteral("m_pNameSource"));
    // The items start out blank because retranslateUi sets texts by index, which works only for
    // items that exist.
    for (int i = 0; i < kNameSourceCount; ++i)
        m_pNameSource->addItem(QString());
    m_pTile = new QSpinBox(pDialog);
    m_pTile->setObjectName(QStringLiteral("m_pTile"));
    m_pTile->setRange(1, SWorldExportOptions::kMaxTiles);
    m_pFormat = new QComboBox(pDialog);
    m_pFormat->setObjectName(QStringLiteral("m_pFormat"));
    for (int i = 0; i < kFormatCount; ++i)
        m_pFormat->addItem(QString());
    // Goes through the addresses of the members so that each pointer itself is filled in.
    for (QLabel** ppLabel : {&m_pNameSourceLabel, &m_pTileLabel, &m_pFormatLabel})
        *ppLabel = new QLabel(pDialog);
    m_pNameSourceLabel->setObjectName(QStringLiteral("m_pNameSourceLabel"));
    m_pTileLabel->setObjectName(QStringLiteral("m_pTileLabel"));
    m_pFormatLabel->setObjectName(QStringLiteral("m_pFormatLabel"));
    formLayout->addRow(m_pNameSourceLabel, m_pNameSource);
    formLayout->addRow(m_pTileLabel, m_pTile);
    formLayout->addRow(m_pFormatLabel, m_pFormat);
    // The form layout was made without a parent; adding it here hands it to the dialog's main
    // layout.
    verticalLayout->addLayout(formLayout);
    buttonBox = new QDialogButtonBox(pDialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    verticalLayout->addWidget(buttonBox);

    // Has to follow the creation of every control, including the standard buttons: the Cancel
    // button is looked up there and its pointer used directly.
    retranslateUi(pDialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, pDialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, pDialog, &QDialog::reject);
    // Connects slots of the dialog named on_<object name>_<signal> to its children, so the object
    // names must be set before this call.
    QMetaObject::connectSlotsByName(pDialog);
}

// Sets texts only and adds no items, so it can be called again after a language change without
// losing the current choices.
void Ui_VxfExportDialog::retranslateUi(QDialog* pDialog)
{
    pDialog->setWindowTitle(QCoreApplication::translate("VxfExportDialog", "World Building Export"));
    m_pNameSourceLabel->setText(QCoreApplication::translate("VxfExportDialog", "Object name source"));
    m_pTileLabel->setText(QCoreApplication::translate("VxfExportDialog", "Tile"));
    m_pFormatLabel->setText(QCoreApplication::translate("VxfExportDialog", "Format"));
    for (int i = 0; i < kNameSourceCount; ++i)
        m_pNameSource->setItemText(i, QCoreApplication::translate("VxfExportDialog", kNameSources[i]));
    for (int i = 0; i < kFormatCount; ++i)
        m_pFormat->setItemText(i, QCoreApplication::translate("VxfExportDialog", kFormats[i]));
    buttonBox->button(QDialogButtonBox::Cancel)->setText(QCoreApplication::translate("VxfExportDialog", "Cancel"));
}

void Ui_VxfExportDialog::SetOptions(const SWorldExportOptions& options)
{
    m_pNameSource->setCurrentIndex(options.m_nNameSource);
    // The spin box limits the value to its own range, so a count of 0 would show as 1.
    m_pTile->setValue(options.m_nTiles);
    m_pFormat->setCurrentIndex(options.m_nFormat);
}

SWorldExportOptions Ui_VxfExportDialog::Options() const
{
    SWorldExportOptions options;
    // currentIndex is -1 when nothing is selected; that becomes 0, the first entry, so the record
    // holds a usable index.
    options.m_nNameSource = std::max(0, m_pNameSource->currentIndex());
    options.m_nTiles = m_pTile->value();
    options.m_nFormat = std::max(0, m_pFormat->currentIndex());
    return options;
}
