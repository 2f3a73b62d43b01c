/*
 * Runs the wind questionnaire, from building the form to handing the answers back.
 * RunWindWizardDialog drives it: the constructor builds the widgets through Ui_WindWizardDialog,
 * fills the lists and restores the last accepted choices, then the rows for the leaf generators
 * are added, and after an accepted exec() ReadAnswers copies the widgets into the caller's
 * structure. Choices travel as list indices, in the answers as well as in QSettings, so the order
 * of the list entries is part of the stored format. Accepting writes the settings; rejecting
 * leaves them as they were.
 */
#include "dadedor/dialogs/WindWizardDialog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtGui/QIcon>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

#include "dadedor/shell/UsageRecords.h"
#include "dadedor/wind/WindWizard.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Looks texts up under one fixed context, so that the form class and the dialog class share the
// same translations.
QString Tr(const char* pszText)
{
    return QCoreApplication::translate("WindWizardDialog", pszText);
}

// Makes a caption without text. retranslateUi fills it in later, reaching it through a member or
// by the object name given here.
QLabel* FormLabel(const QString& name, QWidget* pParent)
{
    auto* pLabel = new QLabel(pParent);
    pLabel->setObjectName(name);
    pLabel->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    return pLabel;
}

// The stored settings: key, and the default when the key is absent.
const char* const kModelKey = "WindWizard/m_pModelCombo";  // without the "w" of the widget's name
// The keys tie the constructor's restore to SlotAccepted's save. Changing one makes the value
// stored under the old key go unread, and the widget then keeps its default.
const char* const kWeightsKey = "WindWizard/m_pwWeightsAndLevels";
const char* const kConditionsKey = "WindWizard/m_pwConditions";
const char* const kLeafKey = "WindWizard/m_pwLeafDescriptionCombo";
const char* const kIndividualKey = "WindWizard/m_pwIndividualLeaves";
const char* const kFavorKey = "WindWizard/m_pwFavorSlider";

}  // namespace

// Creates the widgets and layouts, leaving the signals and the model list to the dialog's
// constructor. It is meant to run once per dialog, before anything else touches the members it
// sets.
void Ui_WindWizardDialog::setupUi(QDialog* pDialog)
{
    if (pDialog->objectName().isEmpty())
        pDialog->setObjectName(QStringLiteral("WindWizardDialog"));
    pDialog->resize(489, 470);
    pDialog->setMinimumHeight(439);
    auto* pLayout = new QVBoxLayout(pDialog);
    pLayout->setContentsMargins(6, 6, 6, 6);

    auto* pGeneral = new QGroupBox(pDialog);
    pGeneral->setObjectName(QStringLiteral("groupBox"));
    auto* pForm = new QFormLayout(pGeneral);
    pForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    pForm->setLabelAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    pForm->setContentsMargins(6, 4, 6, 6);
    m_pwModelCombo = new QComboBox(pGeneral);
    m_pwModelCombo->setObjectName(QStringLiteral("m_pwModelCombo"));
    m_pwModelCombo->setMinimumWidth(286);
    m_pwModelCombo->setIconSize(QSize(64, 64));
    pForm->addRow(FormLabel(QStringLiteral("label"), pGeneral), m_pwModelCombo);
    m_pwWeightsAndLevels = new QComboBox(pGeneral);
    m_pwWeightsAndLevels->setObjectName(QStringLiteral("m_pwWeightsAndLevels"));
    m_pwWeightsAndLevels->setMinimumWidth(286);
    pForm->addRow(FormLabel(QStringLiteral("label_2"), pGeneral), m_pwWeightsAndLevels);
    m_pwConditions = new QComboBox(pGeneral);
    m_pwConditions->setObjectName(QStringLiteral("m_pwConditions"));
    m_pwConditions->setMinimumWidth(286);
    pForm->addRow(FormLabel(QStringLiteral("label_3"), pGeneral), m_pwConditions);
    m_pwFavorLabel = FormLabel(QStringLiteral("m_pwFavorLabel"), pGeneral);
    auto* pFavorRow = new QHBoxLayout();
    m_pwSpeedLabel = new QLabel(pGeneral);
    m_pwSpeedLabel->setObjectName(QStringLiteral("m_pwSpeedLabel"));
    m_pwFavorSlider = new QSlider(Qt::Horizontal, pGeneral);
    m_pwFavorSlider->setObjectName(QStringLiteral("m_pwFavorSlider"));
    m_pwFavorSlider->setRange(0, 3);
    // The slider has four positions, 0 to 3. Qt's default page step of 10 would jump from one end
    // to the other.
    m_pwFavorSlider->setPageStep(1);
    m_pwFavorSlider->setTickPosition(QSlider::NoTicks);
    m_pwFavorSlider->setValue(3);
    m_pwQuality = new QLabel(pGeneral);
    m_pwQuality->setObjectName(QStringLiteral("m_pwQuality"));
    pFavorRow->addWidget(m_pwSpeedLabel);
    pFavorRow->addWidget(m_pwFavorSlider);
    pFavorRow->addWidget(m_pwQuality);
    pForm->addRow(m_pwFavorLabel, pFavorRow);
    pLayout->addWidget(pGeneral);

    m_pwLeavesGroup = new QGroupBox(pDialog);
    m_pwLeavesGroup->setObjectName(QStringLiteral("m_pwLeavesGroup"));
    m_pLeavesLayout = new QFormLayout(m_pwLeavesGroup);
    m_pLeavesLayout->setLabelAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    m_pwLeafLikeLabel = FormLabel(QStringLiteral("m_pwLeafLikeLabel"), m_pwLeavesGroup);
    m_pwLeafDescriptionCombo = new QComboBox(m_pwLeavesGroup);
    m_pwLeafDescriptionCombo->setObjectName(QStringLiteral("m_pwLeafDescriptionCombo"));
    m_pwLeafDescriptionCombo->setMinimumWidth(237);
    // The fixed part of this form uses explicit rows 0 to 3. AddIdentificationRows appends after
    // them, so its first row is row 4, directly under the sentence that introduces the list.
    m_pLeavesLayout->setWidget(0, QFormLayout::LabelRole, m_pwLeafLikeLabel);
    m_pLeavesLayout->setWidget(0, QFormLayout::FieldRole, m_pwLeafDescriptionCombo);
    m_pwIndividualLabel = FormLabel(QStringLiteral("m_pwIndividualLabel"), m_pwLeavesGroup);
    m_pwIndividualLeaves = new QCheckBox(m_pwLeavesGroup);
    m_pwIndividualLeaves->setObjectName(QStringLiteral("m_pwIndividualLeaves"));
    m_pLeavesLayout->setWidget(1, QFormLayout::LabelRole, m_pwIndividualLabel);
    m_pLeavesLayout->setWidget(1, QFormLayout::FieldRole, m_pwIndividualLeaves);
    m_pLeavesLayout->setItem(2, QFormLayout::LabelRole, new QSpacerItem(20, 30, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_pwIdentifyLabel = new QLabel(m_pwLeavesGroup);
    m_pwIdentifyLabel->setObjectName(QStringLiteral("label_4"));
    m_pwIdentifyLabel->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    m_pLeavesLayout->setWidget(3, QFormLayout::SpanningRole, m_pwIdentifyLabel);
    pLayout->addWidget(m_pwLeavesGroup);

    pLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_pwNote = new QLabel(pDialog);
    m_pwNote->setObjectName(QStringLiteral("label_5"));
    m_pwNote->setWordWrap(true);
    m_pwNote->setFrameShape(QFrame::NoFrame);
    pLayout->addWidget(m_pwNote);
    m_pwButtonBox = new QDialogButtonBox(pDialog);
    m_pwButtonBox->setObjectName(QStringLiteral("m_pwButtonBox"));
    m_pwButtonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_pwButtonBox->setCenterButtons(false);
    pLayout->addWidget(m_pwButtonBox);

    // Must come last, as it writes to the widgets created above.
    retranslateUi(pDialog);
}

// Sets the texts and fills three of the lists. Clearing and refilling a list puts it back on its
// first entry, so this has to run before stored choices are restored, and a later call would lose
// the user's selections.
void Ui_WindWizardDialog::retranslateUi(QDialog* pDialog)
{
    pDialog->setWindowTitle(Tr("Wind Wizard"));
    // The group box and its three captions have no members of their own, so they are found by
    // object name. Those names must match the ones given in setupUi.
    auto* pGeneral = pDialog->findChild<QGroupBox*>(QStringLiteral("groupBox"));
    if (pGeneral != nullptr)
    {
        pGeneral->setTitle(Tr("General"));
        if (auto* p = pGeneral->findChild<QLabel*>(QStringLiteral("label")))
            p->setText(Tr("This model most closely resembles a"));
        if (auto* p = pGeneral->findChild<QLabel*>(QStringLiteral("label_2")))
            p->setText(Tr("Generator wind weights and levels"));
        if (auto* p = pGeneral->findChild<QLabel*>(QStringLiteral("label_3")))
            p->setText(Tr("Conditions"));
    }
    m_pwWeightsAndLevels->clear();
    // Entry positions are what gets stored and returned: here 1 means leaving the weights alone,
    // and in the conditions list 5 means leaving the conditions alone. Inserting an entry in the
    // middle would change the meaning of saved settings.
    m_pwWeightsAndLevels->addItems({Tr("Set them for me"), Tr("Do nothing, mine are fine")});
    m_pwConditions->clear();
    m_pwConditions->addItems({Tr("Breezy"), Tr("Calm, occasional gusts"), Tr("Calm, occasional breezes"), Tr("Calm"),
                              Tr("Stormy"), Tr("Do nothing (my conditions are fine)")});
    m_pwFavorLabel->setText(Tr("Favor"));
    m_pwSpeedLabel->setText(Tr("speed"));
    m_pwQuality->setText(Tr("quality"));
    m_pwLeavesGroup->setTitle(Tr("Leaves/Needles"));
    m_pwLeafLikeLabel->setText(Tr("The leaves/fronds of this model are most like"));
    m_pwLeafDescriptionCombo->clear();
    m_pwLeafDescriptionCombo->addItems({Tr("Small, rustly leaves (e.g., oak leaves)"),
                                        Tr("Large, floppy leaves (e.g., magnolia leaves)"), Tr("Pine needles"),
                                        Tr("Wide, flat fronds (e.g., banana tree)"),
                                        Tr("Long, narrow leaves (e.g., coconut palm)")});
    m_pwIndividualLabel->setText(Tr("Individually modeled leaves/needles"));
    m_pwIdentifyLabel->setText(Tr("Please identify what each of the following leaf generators represent:"));
    m_pwNote->setText(Tr("NOTE:  The Wind Wizard makes assumptions about the structure of your model and may not "
                         "always produce the desired result.  Please see the Wind Wizard section of the "
                         "documentation for information about fine tuning wind behavior."));
}

CWindWizardDialog::CWindWizardDialog(QWidget* pParent)
    : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint), m_pUi(new Ui_WindWizardDialog)
{
    m_pUi->setupUi(this);
    // The order fixes the model index, from 0 for the shade tree to 6 for the fern, and
    // SlotModelChanged's table is laid out by the same order.
    static const struct
    {
        const char* m_pszText;
        const char* m_pszPicture;
    } kModels[] = {{"Stately shade tree", "shade_tree.png"}, {"Tall pine tree", "tall_pine.png"},
                   {"Ornamental, cultivated tree", "ornamental.png"}, {"Palm tree", "palm.png"},
                   {"Bush", "bush.png"}, {"Grass", "grass.png"}, {"Fern", "fern.png"}};
    LumSysApp* pApp = LumSysApp::GetInstance();
    // The pictures are looked up relative to the application folder. Without an application object
    // the folder part is empty; an entry whose picture is not found still shows its text.
    const QString folder = QString::fromStdString(pApp != nullptr ? pApp->GetApplicationFolder() : std::string()) +
                           QStringLiteral("/../app_data/Wind Wizard/");
    for (const auto& model : kModels)
    {
        m_pUi->m_pwModelCombo->addItem(Tr(model.m_pszText));
        m_pUi->m_pwModelCombo->setItemIcon(m_pUi->m_pwModelCombo->count() - 1,
                                           QIcon(folder + QLatin1String(model.m_pszPicture)));
    }
    connect(m_pUi->m_pwButtonBox, &QDialogButtonBox::accepted, this, &CWindWizardDialog::SlotAccepted);
    connect(m_pUi->m_pwButtonBox, &QDialogButtonBox::rejected, this, &CWindWizardDialog::SlotRejected);
    // Connected after the list is filled, because adding the first entry already changes the
    // current index, but before the restore, which relies on the slot. QOverload picks the int
    // form of the signal.
    connect(m_pUi->m_pwModelCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CWindWizardDialog::SlotModelChanged);
    m_pUi->m_pwFavorSlider->setValue(3);

    QSettings settings;
    // Runs the setter just for keys that exist, so an absent key keeps the widget's default. A
    // stored value that is not a number is read as 0.
    auto Restore = [&settings](const char* pszKey, auto fnSet) {
        if (settings.contains(QLatin1String(pszKey)))
            fnSet(settings.value(QLatin1String(pszKey)).toInt());
    };
    // The model has to be restored before the leaf description, since changing it makes
    // SlotModelChanged choose a description. With model 3 and description 4 stored, the slot first
    // sets 3 and the later restore puts back 4; the other way round the user's 4 would be lost.
    Restore(kModelKey, [this](int n) { m_pUi->m_pwModelCombo->setCurrentIndex(n); });
    Restore(kWeightsKey, [this](int n) { m_pUi->m_pwWeightsAndLevels->setCurrentIndex(n); });
    Restore(kConditionsKey, [this](int n) { m_pUi->m_pwConditions->setCurrentIndex(n); });
    Restore(kLeafKey, [this](int n) { m_pUi->m_pwLeafDescriptionCombo->setCurrentIndex(n); });
    // Stored as a Qt::CheckState, so a checked box is 2 and an unchecked one 0, not 1 and 0.
    Restore(kIndividualKey, [this](int n) { m_pUi->m_pwIndividualLeaves->setCheckState(static_cast<Qt::CheckState>(n)); });
    Restore(kFavorKey, [this](int n) { m_pUi->m_pwFavorSlider->setValue(n); });

    // The favour row is hidden but still takes part: its slider holds 3 or the stored value, and
    // ReadAnswers and SlotAccepted go on reading it.
    for (QWidget* p : {static_cast<QWidget*>(m_pUi->m_pwFavorSlider), static_cast<QWidget*>(m_pUi->m_pwFavorLabel),
                       static_cast<QWidget*>(m_pUi->m_pwSpeedLabel), static_cast<QWidget*>(m_pUi->m_pwQuality)})
        p->hide();
    // Reported when the dialog is built, so runs that end in Cancel are counted too.
    ReportAnalyticsEvent(QStringLiteral("wizard"), QStringLiteral("wind"), QString());
}

CWindWizardDialog::~CWindWizardDialog()
{
    // Frees the structure of pointers. The widgets have the dialog or its group boxes as parents,
    // and Qt deletes them afterwards.
    delete m_pUi;
}

// Changes visibility and nothing else: a hidden box keeps its restored state, and ReadAnswers
// still returns it.
void CWindWizardDialog::SetIndividualRowShown(bool bShown)
{
    m_pUi->m_pwIndividualLabel->setVisible(bShown);
    m_pUi->m_pwIndividualLeaves->setVisible(bShown);
}

void CWindWizardDialog::AddIdentificationRows(const std::vector<SWindWizardRow>& vRows)
{
    for (const SWindWizardRow& row : vRows)
    {
        auto* pLabel = new QLabel(QString::fromStdString(row.m_sName), m_pUi->m_pwLeavesGroup);
        // Names come from the model, so they are shown literally; a name with angle brackets is
        // not taken for markup.
        pLabel->setTextFormat(Qt::PlainText);
        pLabel->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        auto* pCombo = new QComboBox(m_pUi->m_pwLeavesGroup);
        pCombo->addItems({Tr("Leaves/Needles"), Tr("Fruit"), Tr("Flowers"), Tr("Stationary object")});
        pCombo->setCurrentIndex(row.m_nChoice);
        m_pUi->m_pLeavesLayout->addRow(pLabel, pCombo);
        // Combos are kept in the order of vRows, because ReadAnswers pairs them with the answers
        // by position. A second call would append further rows, not replace these.
        m_vRowCombos.push_back(pCombo);
    }
}

// Expects answers to hold the same rows, in the same order, as were given to
// AddIdentificationRows. The loop stops at the shorter of the two lists, so surplus rows keep
// their earlier choice.
void CWindWizardDialog::ReadAnswers(SWindWizardAnswers& answers) const
{
    answers.m_nModel = m_pUi->m_pwModelCombo->currentIndex();
    answers.m_nWeightsAndLevels = m_pUi->m_pwWeightsAndLevels->currentIndex();
    answers.m_nConditions = m_pUi->m_pwConditions->currentIndex();
    answers.m_nLeafDescription = m_pUi->m_pwLeafDescriptionCombo->currentIndex();
    answers.m_bIndividualLeaves = m_pUi->m_pwIndividualLeaves->isChecked();
    answers.m_nFavor = m_pUi->m_pwFavorSlider->value();
    for (size_t i = 0; i < answers.m_vRows.size() && i < m_vRowCombos.size(); ++i)
        answers.m_vRows[i].m_nChoice = m_vRowCombos[i]->currentIndex();
}

// Saves the choices before closing, for the constructor to restore next time. The choices of the
// identification rows are not saved, as they belong to one model's generators.
void CWindWizardDialog::SlotAccepted()
{
    QSettings settings;
    settings.setValue(QLatin1String(kModelKey), m_pUi->m_pwModelCombo->currentIndex());
    settings.setValue(QLatin1String(kWeightsKey), m_pUi->m_pwWeightsAndLevels->currentIndex());
    settings.setValue(QLatin1String(kConditionsKey), m_pUi->m_pwConditions->currentIndex());
    settings.setValue(QLatin1String(kLeafKey), m_pUi->m_pwLeafDescriptionCombo->currentIndex());
    settings.setValue(QLatin1String(kIndividualKey), static_cast<int>(m_pUi->m_pwIndividualLeaves->checkState()));
    settings.setValue(QLatin1String(kFavorKey), m_pUi->m_pwFavorSlider->value());
    setResult(QDialog::Accepted);
    accept();
}

void CWindWizardDialog::SlotRejected()
{
    setResult(QDialog::Rejected);
    reject();
}

// Runs for the user's choice as well as for the restore in the constructor, and replaces whatever
// leaf description was set. A pine (index 1) selects entry 2, "Pine needles"; a palm (index 3)
// selects entry 3, the wide fronds.
void CWindWizardDialog::SlotModelChanged(int nIndex)
{
    // The leaf description that goes with the plant; the fern keeps the current one.
    static const int kDescriptions[6] = {0, 2, 0, 3, 3, 0};
    // The table covers indices 0 to 5. The test lets the fern (6) and an empty selection (-1) pass
    // without a change.
    if (nIndex >= 0 && nIndex < 6)
        m_pUi->m_pwLeafDescriptionCombo->setCurrentIndex(kDescriptions[nIndex]);
}

// Of the incoming answers just the rows and m_bShowIndividual are used; the other choices start
// from the stored settings. When the dialog is rejected the structure is left untouched and the
// result is false.
bool RunWindWizardDialog(SWindWizardAnswers& answers)
{
    CWindWizardDialog dialog;
    dialog.SetIndividualRowShown(answers.m_bShowIndividual);
    dialog.AddIdentificationRows(answers.m_vRows);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // exec() closes the window but does not destroy the dialog object, so its widgets can still be
    // read here.
    dialog.ReadAnswers(answers);
    return true;
}
