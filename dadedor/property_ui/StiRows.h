#pragma once
// The property rows for everything that is not a number or a curve: action buttons, check
// boxes, colours, texts and paths, and multi-property groups with add and remove buttons.
// Every edit goes to every bound property.
#include <QtGui/QColor>

#include "dadedor/property_ui/StiProperty.h"

class CMiniColorDialog;

class CStiButton : public CStiProperty
{
    Q_OBJECT

public:
    void Reset() override;
    void BuildWidgets(int nDepth, bool bForce) override;
    void PaintLabel(QPainter& painter) override;

public slots:
    void Pressed();
};

class CStiCheckbox : public CStiProperty
{
    Q_OBJECT

public:
    void Reset() override;
    void BuildWidgets(int nDepth, bool bForce) override;
    void Activate() override;

public slots:
    void Checked(int iState);
};

class CStiColor : public CStiProperty
{
    Q_OBJECT

public:
    void Reset() override;
    void BuildWidgets(int nDepth, bool bForce) override;
    // The one colour picker of the rows, created on first use.
    static CMiniColorDialog* ColorPicker();

    bool m_bUndoPending = false;

public slots:
    void ButtonPressed();
    void ColorChanged(QColor cColor);
    // A colour pasted onto the button: one undo step of its own.
    void PasteColor(QColor cColor);
};

class CStiString : public CStiProperty
{
    Q_OBJECT

public:
    void Reset() override;
    void BuildWidgets(int nDepth, bool bForce) override;

    QWidget* m_pwBrowseButton = nullptr;

public slots:
    void TextChanged();
    void Browse();

protected:
    std::vector<QWidget*> RowWidgets() const override { return {m_pwWidget, m_pwBrowseButton}; }
};

class CStiMultiGroup : public CStiProperty
{
    Q_OBJECT

public:
    void Reset() override;
    void Paint(QPainter& painter, int nDepth) override;
    void BuildWidgets(int nDepth, bool bForce) override;

    QWidget* m_pwRemoveButton = nullptr;

public slots:
    void PressedPlus();
    void PressedMinus();
};
