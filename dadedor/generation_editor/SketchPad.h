#pragma once
// CSketchPad: the modal dialog in which the user sketches a new plant. The canvas (CSketch)
// fills most of it; under it the "Background image" group places an optional tracing image
// (Choose..., X and Y position and scale thumb wheels) and the "Attributes" group sets the
// plant's Height (0: as drawn), Target and Leaf style. A line above the canvas says how to
// draw. OK closes the dialog and then builds the generators from the drawing
// (CSketch::MakeGenerators) with the attributes.
//
// The tracing image and its placement are remembered in the settings "SketchImage",
// "SketchX", "SketchY" and "SketchScale": read when the dialog is made, written when it goes
// (also after Cancel). GUI thread only.
#include <QtWidgets/QDialog>

#include "dadedor/generation_editor/SketchStrokes.h"

class CSketch;
class CThumbWheel;
class CTreeModel;
class CTreeWindow;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The form of the dialog, as a form file would build it.
class Ui_CSketchPad
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* m_pwHint = nullptr;
    CSketch* m_pwSketch = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QFormLayout* formLayout = nullptr;
    QLabel* label = nullptr;
    QPushButton* m_pwChooseImage = nullptr;
    QLabel* label_2 = nullptr;
    CThumbWheel* m_pwXWheel = nullptr;
    QLabel* label_3 = nullptr;
    CThumbWheel* m_pwYWheel = nullptr;
    QLabel* label_4 = nullptr;
    CThumbWheel* m_pwScaleWheel = nullptr;
    QGroupBox* groupBox = nullptr;
    QFormLayout* formLayout_2 = nullptr;
    QLabel* label_5 = nullptr;
    QDoubleSpinBox* doubleSpinBox = nullptr;
    QLabel* label_7 = nullptr;
    QComboBox* comboBox_2 = nullptr;
    QLabel* label_6 = nullptr;
    QComboBox* comboBox = nullptr;
    QDialogButtonBox* m_pwButtonBox = nullptr;

    void setupUi(QDialog* pDialog);
    void retranslateUi(QDialog* pDialog);
};

class CSketchPad : public QDialog
{
    Q_OBJECT

public:
    explicit CSketchPad(QWidget* pParent);
    ~CSketchPad() override;

    // The model that receives the generators and the window whose document and scene are
    // used; not owned.
    void SetTreeModel(CTreeModel* pModel);
    void SetTreeWindow(CTreeWindow* pWindow);
    CSketch* GetSketch() const;
    // The attribute fields as they stand.
    SSketchAttributes GetAttributes() const;
    Ui_CSketchPad* GetForm() const { return m_pForm; }

public slots:
    void MakeGenerators();
    void ChooseImage();
    void XMoved(int nAmount);
    void YMoved(int nAmount);
    void ScaleMoved(int nAmount);

private:
    Ui_CSketchPad* m_pForm = nullptr;
};

// Runs the sketch pad modally on the window (nothing without one), then arranges the
// generation editor's graph.
void RunSketchPad(CTreeWindow* pWindow);
