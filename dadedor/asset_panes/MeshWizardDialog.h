#pragma once
// The question after a single mesh import: "What do you want to do with this mesh?". Six
// exclusive answers (four with a picture button) come back as a choice code with, for "Assign
// to material", the chosen material's position in the library's material list. The dialog only
// asks; the mesh pane acts on the answer. GUI thread only.
#include <QtWidgets/QDialog>

class CAssets;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// The form "MeshWizardDialog".
struct Ui_MeshWizardDialog
{
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QRadioButton* m_pNothing = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QRadioButton* m_pAssignToMaterial = nullptr;
    QComboBox* m_pMaterial = nullptr;
    QGridLayout* gridLayout = nullptr;
    QRadioButton* m_pOff = nullptr;
    QRadioButton* m_pAround = nullptr;
    QPushButton* m_pOffPic = nullptr;
    QPushButton* m_pAroundPic = nullptr;
    QRadioButton* m_pScene = nullptr;
    QRadioButton* m_pProxy = nullptr;
    QPushButton* m_pScenePic = nullptr;
    QPushButton* m_pProxyPic = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* m_pHelp = nullptr;
    QPushButton* m_pOK = nullptr;

    void setupUi(QDialog* pDialog);
    void retranslateUi(QDialog* pDialog);
};

class CMeshWizardDialog : public QDialog
{
    Q_OBJECT

public:
    enum EChoice
    {
        CHOICE_NOTHING = 0,
        CHOICE_ASSIGN_TO_MATERIAL = 1,
        CHOICE_GROW_OFF = 2,
        CHOICE_GROW_AROUND = 3,
        CHOICE_ADD_TO_SCENE = 4,
        CHOICE_POPULATE_WORLD = 5,
    };

    // pAssets: the library whose materials "Assign to material" offers (null: none).
    CMeshWizardDialog(QWidget* pParent, const CAssets* pAssets);
    ~CMeshWizardDialog() override;

    // The selected answer; nMaterial gets the chosen material's library position (0 without).
    int GetChoice(int& nMaterial) const;

    Ui_MeshWizardDialog* Form() const { return m_pUi; }

public slots:
    void ButtonPressed();
    void Help();

private:
    Ui_MeshWizardDialog* m_pUi;
};
