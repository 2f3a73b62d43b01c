/*
 * Builds the sketch dialog, keeps the tracing image's placement in the settings and passes the
 * user's choices to the canvas. Ui_CSketchPad creates the widgets and holds pointers to them;
 * CSketchPad connects them, and its slots change the background fields of the canvas and ask for a
 * repaint. The canvas owns that state, so the constructor loads the settings into it and the
 * destructor reads them back from it. RunSketchPad ties this together: model and window are set
 * before the dialog runs, because OK builds the generators while exec is still on the stack.
 */
#include "dadedor/generation_editor/SketchPad.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/generation_editor/SketchCanvas.h"
#include "dadedor/property_ui/ThumbWheel.h"
#include "dadedor/shell_interface/ShellWindow.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/LumImage.h"
#include "lumcommon_source/LumSysApp.h"

// The widgets get the dialog or a group box as parent, so Qt deletes them with the dialog and the
// form object only points to them. The order in which items are added fixes the indices used by
// the stretch calls.
void Ui_CSketchPad::setupUi(QDialog* pDialog)
{
    // A name given by the caller is kept.
    if (pDialog->objectName().isEmpty())
        pDialog->setObjectName(QStringLiteral("CSketchPad"));
    pDialog->resize(801, 910);
    verticalLayout = new QVBoxLayout(pDialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_pwHint = new QLabel(pDialog);
    m_pwHint->setObjectName(QStringLiteral("m_pwHint"));
    verticalLayout->addWidget(m_pwHint);
    m_pwSketch = new CSketch(pDialog);
    m_pwSketch->setObjectName(QStringLiteral("m_pwSketch"));
    verticalLayout->addWidget(m_pwSketch);

    // Made without a parent; the vertical layout takes it over when it is added below.
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    groupBox_2 = new QGroupBox(pDialog);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    groupBox_2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    formLayout = new QFormLayout(groupBox_2);
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label = new QLabel(groupBox_2);
    label->setObjectName(QStringLiteral("label"));
    label->setLayoutDirection(Qt::LeftToRight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    formLayout->setWidget(0, QFormLayout::LabelRole, label);
    m_pwChooseImage = new QPushButton(groupBox_2);
    m_pwChooseImage->setObjectName(QStringLiteral("m_pwChooseImage"));
    formLayout->setWidget(0, QFormLayout::FieldRole, m_pwChooseImage);
    label_2 = new QLabel(groupBox_2);
    label_2->setObjectName(QStringLiteral("label_2"));
    formLayout->setWidget(1, QFormLayout::LabelRole, label_2);
    m_pwXWheel = new CThumbWheel(groupBox_2);
    m_pwXWheel->setObjectName(QStringLiteral("m_pwXWheel"));
    formLayout->setWidget(1, QFormLayout::FieldRole, m_pwXWheel);
    label_3 = new QLabel(groupBox_2);
    label_3->setObjectName(QStringLiteral("label_3"));
    formLayout->setWidget(2, QFormLayout::LabelRole, label_3);
    m_pwYWheel = new CThumbWheel(groupBox_2);
    m_pwYWheel->setObjectName(QStringLiteral("m_pwYWheel"));
    formLayout->setWidget(2, QFormLayout::FieldRole, m_pwYWheel);
    label_4 = new QLabel(groupBox_2);
    label_4->setObjectName(QStringLiteral("label_4"));
    formLayout->setWidget(3, QFormLayout::LabelRole, label_4);
    m_pwScaleWheel = new CThumbWheel(groupBox_2);
    m_pwScaleWheel->setObjectName(QStringLiteral("m_pwScaleWheel"));
    formLayout->setWidget(3, QFormLayout::FieldRole, m_pwScaleWheel);
    horizontalLayout->addWidget(groupBox_2);
    // The spacer is item 1 of the row, so the second group box is item 2 for the stretch factors.
    horizontalLayout->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));

    groupBox = new QGroupBox(pDialog);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    formLayout_2 = new QFormLayout(groupBox);
    formLayout_2->setObjectName(QStringLiteral("formLayout_2"));
    formLayout_2->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label_5 = new QLabel(groupBox);
    label_5->setObjectName(QStringLiteral("label_5"));
    formLayout_2->setWidget(0, QFormLayout::LabelRole, label_5);
    doubleSpinBox = new QDoubleSpinBox(groupBox);
    doubleSpinBox->setObjectName(QStringLiteral("doubleSpinBox"));
    // The minimum of 0 carries a meaning: the box shows its special text there, and a height of 0
    // makes ApplyAttributes leave the scale alone.
    doubleSpinBox->setRange(0.0, 10000.0);
    doubleSpinBox->setDecimals(2);
    formLayout_2->setWidget(0, QFormLayout::FieldRole, doubleSpinBox);
    label_7 = new QLabel(groupBox);
    label_7->setObjectName(QStringLiteral("label_7"));
    formLayout_2->setWidget(1, QFormLayout::LabelRole, label_7);
    comboBox_2 = new QComboBox(groupBox);
    comboBox_2->setObjectName(QStringLiteral("comboBox_2"));
    formLayout_2->setWidget(1, QFormLayout::FieldRole, comboBox_2);
    label_6 = new QLabel(groupBox);
    label_6->setObjectName(QStringLiteral("label_6"));
    formLayout_2->setWidget(2, QFormLayout::LabelRole, label_6);
    comboBox = new QComboBox(groupBox);
    comboBox->setObjectName(QStringLiteral("comboBox"));
    formLayout_2->setWidget(2, QFormLayout::FieldRole, comboBox);
    horizontalLayout->addWidget(groupBox);
    // Of the spare width the image group gets one third and the attributes group two thirds; the
    // gap between them stays fixed.
    horizontalLayout->setStretch(0, 1);
    horizontalLayout->setStretch(1, 0);
    horizontalLayout->setStretch(2, 2);
    verticalLayout->addLayout(horizontalLayout);

    m_pwButtonBox = new QDialogButtonBox(pDialog);
    m_pwButtonBox->setObjectName(QStringLiteral("m_pwButtonBox"));
    m_pwButtonBox->setOrientation(Qt::Horizontal);
    m_pwButtonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    verticalLayout->addWidget(m_pwButtonBox);
    // Item 1 is the canvas, the only item with a stretch, so it takes the extra height when the
    // dialog grows.
    verticalLayout->setStretch(1, 1);

    // Needs every widget to exist, since it writes texts and list entries into them.
    retranslateUi(pDialog);
    // Connected here, before CSketchPad adds its own slot to the same signal. Qt calls slots in
    // the order of connection, so the dialog is accepted first and the generators are built after
    // that.
    QObject::connect(m_pwButtonBox, &QDialogButtonBox::accepted, pDialog, &QDialog::accept);
    QObject::connect(m_pwButtonBox, &QDialogButtonBox::rejected, pDialog, &QDialog::reject);
    // Finds slots by names of the form on_object_signal. CSketchPad has none of these, which is
    // why its constructor connects each slot itself.
    QMetaObject::connectSlotsByName(pDialog);
}

// Sets the visible texts and refills both lists. As the lists are cleared first, a later call
// would put their selection back to the first entry.
void Ui_CSketchPad::retranslateUi(QDialog* pDialog)
{
    // The form is not a QObject and has no tr of its own, so the context name is given by hand.
    auto tr = [](const char* pszText) { return QCoreApplication::translate("CSketchPad", pszText); };
    pDialog->setWindowTitle(tr("New from Sketch"));
    m_pwHint->setText(tr("Drag with the left button to draw: a stroke starts on the ground line or on an earlier "
                         "stroke. Middle button pans, the wheel zooms."));
    // Shown in place of the number when the box stands at its minimum, 0.
    doubleSpinBox->setSpecialValueText(tr("As drawn"));
    doubleSpinBox->setToolTip(tr("The height of the plant; \"As drawn\" keeps one unit per unit of the drawing."));
    groupBox_2->setTitle(tr("Background image"));
    label->setText(tr("Image"));
    m_pwChooseImage->setText(tr("Choose..."));
    label_2->setText(tr("X position"));
    label_3->setText(tr("Y position"));
    label_4->setText(tr("Scale"));
    groupBox->setTitle(tr("Attributes"));
    label_5->setText(tr("Height"));
    label_7->setText(tr("Target"));
    comboBox_2->clear();
    // The index of an entry is what GetAttributes passes on as the target, so a new entry or
    // another order changes the meaning of the numbers: Real-time is 2.
    comboBox_2->insertItems(0, QStringList{tr("VFX (polygonal)"), tr("VFX (subdivision surface)"), tr("Real-time")});
    label_6->setText(tr("Leaf style"));
    comboBox->clear();
    // The index is passed on as the leaf style, 0 or 1. Neither is negative, so ApplyAttributes
    // dresses every plant made from this dialog that has at least one level.
    comboBox->insertItems(0, QStringList{tr("Broadleaf"), tr("Needles")});
}

CSketchPad::CSketchPad(QWidget* pParent) : QDialog(pParent), m_pForm(new Ui_CSketchPad)
{
    m_pForm->setupUi(this);
    // Runs after QDialog::accept, which setupUi connected earlier. Accepting only hides the
    // dialog, so the fields can still be read.
    connect(m_pForm->m_pwButtonBox, &QDialogButtonBox::accepted, this, &CSketchPad::MakeGenerators);
    connect(m_pForm->m_pwChooseImage, &QPushButton::clicked, this, &CSketchPad::ChooseImage);
    connect(m_pForm->m_pwXWheel, &CThumbWheel::SignalValueChanged, this, &CSketchPad::XMoved);
    connect(m_pForm->m_pwYWheel, &CThumbWheel::SignalValueChanged, this, &CSketchPad::YMoved);
    connect(m_pForm->m_pwScaleWheel, &CThumbWheel::SignalValueChanged, this, &CSketchPad::ScaleMoved);

    QSettings settings;
    CSketch* pSketch = m_pForm->m_pwSketch;
    const QString image = settings.value(QStringLiteral("SketchImage"), QString()).toString();
    // With no image stored, nothing is loaded and only the placement is restored.
    if (!image.isEmpty())
        pSketch->LoadBackgroundImage(image.toStdString());
    // After the load, which resets the placement, so that the stored placement wins.
    pSketch->m_fBackgroundX = settings.value(QStringLiteral("SketchX"), 0.0).toFloat();
    pSketch->m_fBackgroundY = settings.value(QStringLiteral("SketchY"), 0.0).toFloat();
    // The default is 1, not 0 as for the position, so that a first run shows an image at its own
    // scale.
    pSketch->m_fBackgroundScale = settings.value(QStringLiteral("SketchScale"), 1.0).toFloat();
}

// Runs after OK and Cancel alike, so the placement is remembered in both cases. The canvas is a
// child widget and still exists here, as Qt deletes children later, in the base class; deleting
// the form frees only the struct of pointers.
CSketchPad::~CSketchPad()
{
    QSettings settings;
    const CSketch* pSketch = m_pForm->m_pwSketch;
    settings.setValue(QStringLiteral("SketchImage"), QString::fromStdString(pSketch->m_strBackgroundImage));
    settings.setValue(QStringLiteral("SketchX"), pSketch->m_fBackgroundX);
    settings.setValue(QStringLiteral("SketchY"), pSketch->m_fBackgroundY);
    settings.setValue(QStringLiteral("SketchScale"), pSketch->m_fBackgroundScale);
    delete m_pForm;
}

// The dialog keeps no copy: the model, like the window below, is stored in the canvas, which uses
// it when it builds.
void CSketchPad::SetTreeModel(CTreeModel* pModel)
{
    m_pForm->m_pwSketch->m_pTreeModel = pModel;
}

void CSketchPad::SetTreeWindow(CTreeWindow* pWindow)
{
    m_pForm->m_pwSketch->m_pTreeWindow = pWindow;
}

CSketch* CSketchPad::GetSketch() const
{
    return m_pForm->m_pwSketch;
}

// The texture folder is not set here and keeps its default.
SSketchAttributes CSketchPad::GetAttributes() const
{
    SSketchAttributes attributes;
    attributes.m_fHeight = static_cast<float>(m_pForm->doubleSpinBox->value());
    attributes.m_nTarget = m_pForm->comboBox_2->currentIndex();
    attributes.m_nLeafStyle = m_pForm->comboBox->currentIndex();
    return attributes;
}

void CSketchPad::MakeGenerators()
{
    m_pForm->m_pwSketch->MakeGenerators(GetAttributes());
}

void CSketchPad::ChooseImage()
{
    // The file dialog belongs to the shell window, so without one the button does nothing.
    auto* pWindow = dynamic_cast<CShellWindow*>(LumSysApp::GetInstance());
    if (pWindow == nullptr)
        return;
    const QStringList files = pWindow->GetOpenFileNames(this, QStringLiteral("Open Image"),
                                                        QString::fromStdString(LumImage::FileFilter()), QString());
    // Empty when the user cancels; the present image and its placement then stay.
    if (files.isEmpty())
        return;
    // Only the first file counts if several were picked. Loading also resets the placement.
    m_pForm->m_pwSketch->LoadBackgroundImage(files.first().toStdString());
    m_pForm->m_pwSketch->update();
}

// The wheel reports a change, not a position, so the amount is added to what is there.
void CSketchPad::XMoved(int nAmount)
{
    m_pForm->m_pwSketch->m_fBackgroundX += static_cast<float>(nAmount);
    m_pForm->m_pwSketch->update();
}

void CSketchPad::YMoved(int nAmount)
{
    m_pForm->m_pwSketch->m_fBackgroundY += static_cast<float>(nAmount);
    m_pForm->m_pwSketch->update();
}

void CSketchPad::ScaleMoved(int nAmount)
{
    // One step of the wheel is a hundredth: an amount of 25 takes the scale from 1.0 to 1.25.
    m_pForm->m_pwSketch->m_fBackgroundScale += static_cast<float>(nAmount) / 100.0f;
    m_pForm->m_pwSketch->update();
}

void RunSketchPad(CTreeWindow* pWindow)
{
    if (pWindow == nullptr)
        return;
    // Made without a parent, so nothing else deletes it; the delete at the end of this function
    // does, and that also writes the settings.
    auto* pPad = new CSketchPad(nullptr);
    pPad->SetTreeModel(&pWindow->GetModel());
    pPad->SetTreeWindow(pWindow);
    // The result is not looked at: OK has already built the generators by the time exec returns,
    // and the graph is arranged after Cancel as well.
    pPad->exec();
    if (auto* pMain = dynamic_cast<CShellWindow*>(LumSysApp::GetInstance()))
        if (CGenerationEditor* pEditor = pMain->GetGenerationEditor())
            pEditor->Arrange();
    delete pPad;
}
