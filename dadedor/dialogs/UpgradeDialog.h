#pragma once
// The "Upgrade" dialog: asks how legacy generators are replaced. A "Spine Generators" group
// (caps, fronds, extensions, all checked at first) and a "Leaf Generators" group whose "Favor"
// choice is "Faster computing" (batched leaves, the first entry) or "Individual control & LOD"
// (leaf meshes). Accepted only through "Upgrade now". GUI thread only.
#include <QtWidgets/QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

class UpgradeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit UpgradeDialog(QWidget* pParent = nullptr);
    ~UpgradeDialog() override;

    // Shows the spine group when bSpines, the leaf group when bLeaves; hidden groups still answer.
    void ShowGroups(bool bSpines, bool bLeaves);
    bool IsCreateCapsChecked() const;
    bool IsCreateFrondsChecked() const;
    bool IsEnableExtensionsChecked() const;
    // True for "Individual control & LOD".
    bool IsIndividualControlChosen() const;

private:
    QGroupBox* m_pwSpinesGroup = nullptr;
    QGroupBox* m_pwLeavesGroup = nullptr;
    QCheckBox* m_pwCaps = nullptr;
    QCheckBox* m_pwFronds = nullptr;
    QCheckBox* m_pwExtensions = nullptr;
    QComboBox* m_pwLeaves = nullptr;
    QPushButton* m_pwUpgradeNow = nullptr;
    QPushButton* m_pwCancel = nullptr;
};
