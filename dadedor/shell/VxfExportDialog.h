#pragma once
// The world-building export's options: the value record the main window keeps in the settings
// and the form of the dialog that edits it ("World Building Export"). GUI thread.
#include <QtCore/QString>

class QComboBox;
class QDialog;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QSettings;
class QSpinBox;
class QVBoxLayout;

// The options of CTreeModel::ExportWorldBuilding, with their defaults.
struct SWorldExportOptions
{
    static constexpr int kMaxTiles = 100000;

    int m_nNameSource = 0;  // 0 mesh asset filename, 1 mesh asset name, 2 material name, 3 generator name
    int m_nTiles = 1;       // tile count, 1 to kMaxTiles
    int m_nFormat = 0;      // 0 VWA (ascii 6.0), 1 VXF (ascii 5.2)

    // From "WorldExport_NameSource", "WorldExport_Tile" and "WorldExport_Format"; a missing key
    // keeps its default, a tile count out of range is clamped and an unknown index is the default.
    static SWorldExportOptions Load(const QSettings& settings);
    // Writes the three keys.
    void Save(QSettings& settings) const;
    // The file dialog's filter for the format.
    QString FileFilter() const;
};

// The form: "Object name source" (the four name sources in index order), "Tile" (a spin box of
// 1 to 100000) and "Format" (the two formats), with OK and "Cancel". The dialog is named
// "VxfExportDialog", its controls m_pNameSource, m_pTile, m_pFormat (each with a label
// named after it plus "Label") and buttonBox.
class Ui_VxfExportDialog
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFormLayout* formLayout = nullptr;
    QLabel* m_pNameSourceLabel = nullptr;
    QComboBox* m_pNameSource = nullptr;
    QLabel* m_pTileLabel = nullptr;
    QSpinBox* m_pTile = nullptr;
    QLabel* m_pFormatLabel = nullptr;
    QComboBox* m_pFormat = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    // Builds the widgets into the dialog and connects the buttons to accept and reject.
    void setupUi(QDialog* pDialog);
    void retranslateUi(QDialog* pDialog);

    // The controls from the record (after Load, its values are in range).
    void SetOptions(const SWorldExportOptions& options);
    // The record from the controls.
    SWorldExportOptions Options() const;
};
