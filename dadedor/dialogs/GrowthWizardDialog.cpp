/*
 * Builds the dialog entirely in its constructor: a "Style" group with two radio buttons and their
 * descriptions, a "Note" group with a warning, and an OK/Cancel row. Nothing is stored apart from
 * the state of the radio buttons, which IsRevealChecked reads directly. Widgets are created with a
 * parent, so Qt deletes them together with the dialog.
 */
#include "dadedor/dialogs/GrowthWizardDialog.h"

#include <algorithm>

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace {

QLabel* WrappedLabel(const char* pszName, const QString& text, QWidget* pParent)
{
    auto* pLabel = new QLabel(text, pParent);
    pLabel->setObjectName(QString::fromLatin1(pszName));
    pLabel->setWordWrap(true);
    // Shown as written: the note's quotation marks are text, not markup.
    pLabel->setTextFormat(Qt::PlainText);
    return pLabel;
}

}  // namespace

CGrowthWizardDialog::CGrowthWizardDialog(QWidget* pParent)
    : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName(QStringLiteral("CGrowthWizardDialog"));
    setWindowTitle(QStringLiteral("Growth Wizard"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setSpacing(5);
    pLayout->setContentsMargins(5, 5, 5, 5);

    auto* pStyle = new QGroupBox(QStringLiteral("Style"), this);
    auto* pGrid = new QGridLayout(pStyle);
    pGrid->setHorizontalSpacing(6);
    pGrid->setVerticalSpacing(3);
    pGrid->setContentsMargins(6, 0, 6, 0);
    // Column 1 takes all spare width, so the descriptions wrap as late as possible while the
    // button column keeps its natural width.
    pGrid->setColumnStretch(1, 1);
    m_pwGrow = new QRadioButton(QStringLiteral("Grow"), pStyle);
    m_pwGrow->setObjectName(QStringLiteral("m_pwGrow"));
    // Both radio buttons have the group box as parent, which makes them mutually exclusive.
    // Checking one here means a style is selected from the start, so a single bool is enough to
    // report the choice.
    m_pwGrow->setChecked(true);
    pGrid->addWidget(m_pwGrow, 0, 0);
    pGrid->addWidget(WrappedLabel("label",
                                  QStringLiteral("The model will develop into its final form gradually with branches "
                                                 "and leaves beginning to grow once their parents have started "
                                                 "growing."),
                                  pStyle),
                     0, 1);
    m_pwReveal = new QRadioButton(QStringLiteral("Reveal  "), pStyle);
    m_pwReveal->setObjectName(QStringLiteral("m_pwReveal"));
    pGrid->addWidget(m_pwReveal, 2, 0);
    pGrid->addWidget(WrappedLabel("label_2",
                                  QStringLiteral("The model will appear to be traced out into its final form.  This "
                                                 "style is commonly used when branches grow around meshes (e.g., "
                                                 "vines on a trellis)."),
                                  pStyle),
                     2, 1);
    pLayout->addWidget(pStyle, 1);

    auto* pNote = new QGroupBox(QStringLiteral("Note"), this);
    auto* pNoteLayout = new QVBoxLayout(pNote);
    pNoteLayout->addWidget(WrappedLabel(
        "label_3",
        QStringLiteral("\"Batched Leaf\" generators will be converted to \"Leaf Mesh\" generators.  This may result in "
                       "slight changes to the model and all node edits on these generators will be lost."),
        pNote));
    pLayout->addWidget(pNote);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    pButtons->setObjectName(QStringLiteral("buttonBox"));
    pLayout->addWidget(pButtons);
    // The button box only emits signals; these two connections are what close the dialog and set
    // its result code.
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The form's size, taller where the font needs more lines for the descriptions.
    const int nHeight = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(400) : 0;
    // Must come after all widgets are added, since the height is computed from the finished
    // layout. At width 400, a needed height of 300 gives 300, while 210, or 0 for a layout without
    // height-for-width, gives 245.
    resize(400, std::max(245, nHeight));
}

CGrowthWizardDialog::~CGrowthWizardDialog() = default;

// Reads the live button state whatever way the dialog was closed, so a caller has to check the
// dialog's result before acting on it.
bool CGrowthWizardDialog::IsRevealChecked() const { return m_pwReveal->isChecked(); }
