#pragma once
// CExportMeshDialog: the options window of every plain mesh export ("Export Mesh"). A view of
// CExportMeshOptions: every control mirrors one of its 38 keys, every edit runs the options'
// rules and shows their result (cleared and disabled controls, the frame count). SetFormat
// restores what was stored for the target's extension and shows only the groups that apply;
// OK stores the options again ("ExportMeshDialog2_<ext>"); "Save/Load" writes and reads options
// files. GUI thread only; made for one export and destroyed after it.
#include <string>
#include <vector>

#include <QtWidgets/QDialog>

#include "dadedor/exporters/ExportMeshOptions.h"

class CTreeModel;
class QAbstractButton;
class QComboBox;
class QCheckBox;
class QDoubleSpinBox;
class QGridLayout;
class QHBoxLayout;
class QGroupBox;
class QLabel;
class QToolButton;

class CExportMeshDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CExportMeshDialog(QWidget* pParent);
    ~CExportMeshDialog() override;

    // Prepares the dialog for the model (not owned, may be null) and the target path: the
    // model's wind, then the options stored for the lower-case extension, the layout of that
    // extension and the rules. Called once, before anything else.
    void SetFormat(CTreeModel* pModel, const std::string& path);
    // Applies an options file ("Options" section); a malformed one leaves what was read applied
    // and warns (batch mode: a "<sylvaform error>" line).
    void LoadOptionsFile(const std::string& path);
    // The record of the options now shown.
    SExportSettings GetSettings() const { return m_Options.GetSettings(); }
    const CExportMeshOptions& GetOptions() const { return m_Options; }

    // The control of a key (null for a name that is no key), for exporters' hooks and tests.
    QWidget* KeyWidget(const std::string& key) const;
    QLabel* TotalFramesLabel() const { return m_pTotalFrames; }

public slots:
    void UpdateGui();
    void WasAccepted();
    void Save();
    void Load();

private:
    struct SKeyControl
    {
        QWidget* m_pField = nullptr;  // check box, radio button, combo box or spin box
        QLabel* m_pLabel = nullptr;   // null when the control carries its own text
    };
    void BuildForm();
    void PullFromControls();
    void PushToControls();

    CExportMeshOptions m_Options;
    std::vector<SKeyControl> m_vControls;  // by key index
    CTreeModel* m_pModel = nullptr;
    QGridLayout* m_pGrid = nullptr;
    QGroupBox* m_pGroupBy = nullptr;
    QGroupBox* m_pInclude = nullptr;
    QGroupBox* m_pTransform = nullptr;
    QGroupBox* m_pTextures = nullptr;
    QGroupBox* m_pAnimation = nullptr;
    QGroupBox* m_pFormatOptions = nullptr;
    QLabel* m_pTotalFrames = nullptr;
    QLabel* m_pTotalFramesLabel = nullptr;
    QToolButton* m_pSaveLoad = nullptr;
    bool m_bPushing = false;

    // The stages of BuildForm, one per box (ExportMeshDialog.cpp).
    struct SFormBuilder;
    void BuildGroupBy(const SFormBuilder& b);
    void BuildInclude(const SFormBuilder& b);
    void BuildTransform(const SFormBuilder& b);
    void BuildTextures(const SFormBuilder& b);
    void BuildAnimation(const SFormBuilder& b);
    void BuildFormatOptions(const SFormBuilder& b);
    QHBoxLayout* BuildButtonRow(const SFormBuilder& b);
};
