#pragma once
// CExportMeshDialogGame: the options window of a game-engine export. A view of
// CGameExportOptions: Init restores what was stored for the target's extension
// ("ExportMeshDialog2_<ext>game") into the controls an exporter's hook left enabled and lists
// the packing files; the preset list, Reset and OK run the options' rules on the controls'
// states. The form is open to the exporter's PrepareGameDialog: any control may be set, hidden
// or disabled by its object name (FormWidget), and a disabled control is locked. GUI thread
// only; made for one export and destroyed after it.
#include <string>

#include <QtWidgets/QDialog>

#include "dadedor/exporters/GameExportOptions.h"

class CTreeGeometryExporter;
class CTreeModel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class CExportMeshDialogGame : public QDialog
{
    Q_OBJECT

public:
    explicit CExportMeshDialogGame(QWidget* pParent);
    ~CExportMeshDialogGame() override;

    // Prepares the dialog for one export: the unwrapped-mesh dialog gets the model (may be null)
    // and is reset for a game export; stored options and packing lists are read; the
    // "Variations" group shows only with bShowVariations. Called once, before the dialog shows.
    void Init(CTreeModel* pModel, CTreeGeometryExporter* pExporter, const std::string& exportPath,
              bool bShowVariations);
    // The options now shown as an export record; resets the unwrapped-mesh dialog for a game
    // export with the chosen atlas size.
    SExportSettings GetSettings();
    bool CombineOpenModels() const;
    bool UsesFirstNaming() const;
    QString GetAtlasName() const;

    // The form's control of an object name ("m_pTransformScale", ...), or null.
    QWidget* FormWidget(const char* pszObjectName) const;
    // The options as the controls now hold them (states, locks and packing lists).
    CGameExportOptions PullOptions() const;

public slots:
    void WasAccepted();
    void Reset();
    void Preset(int nIndex);

private:
    void BuildForm();
    void PushOptions(const CGameExportOptions& options);

    std::string m_sGroupSuffix;
    CTreeGeometryExporter* m_pExporter = nullptr;
    QComboBox* m_pPreset = nullptr;
    QGroupBox* m_pVariationsGroup = nullptr;
    QCheckBox* m_pCombinedTrees = nullptr;
    QLineEdit* m_pAtlasName = nullptr;
    QComboBox* m_pCombinedFilenames = nullptr;
    QPushButton* m_pReset = nullptr;

    // The stages of BuildForm (ExportMeshDialogGame.cpp).
    void BuildPresetRow(QVBoxLayout* pMain);
    void BuildVariations(QVBoxLayout* pMain);
    QGroupBox* BuildLodBox();
    QGroupBox* BuildIncludeBox();
    QGroupBox* BuildAtlasBox();
    QGroupBox* BuildGeometryBox();
    QGroupBox* BuildTexturesBox();
    void BuildButtonRow(QVBoxLayout* pMain);
    void SetFormTabOrder();
};
