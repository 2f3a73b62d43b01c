#pragma once
// The "Wind Wizard" dialog: what the plant resembles (seven pictures), whether to set the
// generators' wind weights and levels, the weather, the kind of leaves, and one identification
// row per leaf-type generator. It remembers its answers in the settings ("WindWizard/") when
// accepted; it changes nothing in the model. RunWindWizardDialog is the application's service
// for the wind object's wizard (SetWindWizardService). GUI thread only.
#include <vector>

#include <QtWidgets/QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QSlider;
struct SWindWizardAnswers;
struct SWindWizardRow;

// The form; its widgets are public to the service that reads the answers.
class Ui_WindWizardDialog
{
public:
    QComboBox* m_pwModelCombo = nullptr;
    QComboBox* m_pwWeightsAndLevels = nullptr;
    QComboBox* m_pwConditions = nullptr;
    QLabel* m_pwFavorLabel = nullptr;
    QLabel* m_pwSpeedLabel = nullptr;
    QSlider* m_pwFavorSlider = nullptr;
    QLabel* m_pwQuality = nullptr;
    QGroupBox* m_pwLeavesGroup = nullptr;
    QFormLayout* m_pLeavesLayout = nullptr;
    QLabel* m_pwLeafLikeLabel = nullptr;
    QComboBox* m_pwLeafDescriptionCombo = nullptr;
    QLabel* m_pwIndividualLabel = nullptr;
    QCheckBox* m_pwIndividualLeaves = nullptr;
    QLabel* m_pwIdentifyLabel = nullptr;
    QLabel* m_pwNote = nullptr;
    QDialogButtonBox* m_pwButtonBox = nullptr;

    void setupUi(QDialog* pDialog);
    void retranslateUi(QDialog* pDialog);
};

class CWindWizardDialog : public QDialog
{
    Q_OBJECT

public:
    // Builds the form with the seven model entries (pictures from the application folder's
    // "/../app_data/Wind Wizard/"; a missing picture leaves its entry without an icon) and the
    // answers of the last accepted run.
    explicit CWindWizardDialog(QWidget* pParent = nullptr);
    ~CWindWizardDialog() override;

    // Shows or hides the "Individually modeled leaves/needles" row.
    void SetIndividualRowShown(bool bShown);
    // One identification row per entry, below the fixed rows, in order; the name is shown as
    // plain text ("&" is no mnemonic).
    void AddIdentificationRows(const std::vector<SWindWizardRow>& vRows);
    // The identification combo boxes, in row order.
    const std::vector<QComboBox*>& IdentificationCombos() const { return m_vRowCombos; }
    // Copies the dialog's answers into the record (its rows keep their generators).
    void ReadAnswers(SWindWizardAnswers& answers) const;

    Ui_WindWizardDialog& Form() { return *m_pUi; }

public slots:
    void SlotAccepted();
    void SlotRejected();
    void SlotModelChanged(int nIndex);

private:
    Ui_WindWizardDialog* m_pUi;
    std::vector<QComboBox*> m_vRowCombos;
};

// The wind wizard's dialog service: shows the dialog with the record's rows, modally, and
// copies the answers back when it is accepted.
bool RunWindWizardDialog(SWindWizardAnswers& answers);
