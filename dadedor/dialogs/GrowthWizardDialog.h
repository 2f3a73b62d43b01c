#pragma once
// The "Growth Wizard" dialog: asks whether a model's growth animation is set up in the "Grow"
// style (the default) or the "Reveal" style. It only collects the choice; the caller converts
// batched leaves, switches growth on and applies the style. GUI thread only.
#include <QtWidgets/QDialog>

class QRadioButton;

class CGrowthWizardDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CGrowthWizardDialog(QWidget* pParent = nullptr);
    ~CGrowthWizardDialog() override;

    // True for "Reveal", false for "Grow".
    bool IsRevealChecked() const;

private:
    QRadioButton* m_pwGrow = nullptr;
    QRadioButton* m_pwReveal = nullptr;
};
