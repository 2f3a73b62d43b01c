/*
 * Builds a fixed form for upgrading generators and reports what was chosen in it. The constructor
 * creates the widgets with their starting values and ties the two buttons to accept and reject;
 * ShowGroups then hides the part that does not apply. Nothing is copied out when the dialog
 * closes: the query methods read the widgets directly, so the caller must ask while the dialog
 * object still exists.
 */
#include "dadedor/dialogs/UpgradeDialog.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

namespace {

// Captions are separate labels in the left column, so the check boxes beside them carry no text of
// their own.
QLabel* GridLabel(const char* pszText, QWidget* pParent)
{
    auto* pLabel = new QLabel(QString::fromLatin1(pszText), pParent);
    pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return pLabel;
}

// Makes a paragraph label. Word wrap keeps the long texts from dictating the dialog's width, and
// the format is set to rich text explicitly, so Qt need not detect the markup.
QLabel* TextLabel(const char* pszName, const QString& html, QWidget* pParent)
{
    auto* pLabel = new QLabel(html, pParent);
    pLabel->setObjectName(QString::fromLatin1(pszName));
    pLabel->setWordWrap(true);
    pLabel->setTextFormat(Qt::RichText);
    return pLabel;
}

}  // namespace

UpgradeDialog::UpgradeDialog(QWidget* pParent) : QDialog(pParent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName(QStringLiteral("UpgradeDialog"));
    setWindowTitle(QStringLiteral("Upgrade"));
    resize(378, 526);
    auto* pOuter = new QVBoxLayout(this);
    auto* pInner = new QVBoxLayout();
    // Stretch 1 gives spare height to the inner column, while the button row added later stays at
    // the bottom with its own height.
    pOuter->addLayout(pInner, 1);

    pInner->addWidget(TextLabel(
        "label",
        QStringLiteral("<p>Selected generators will be replaced with their equivalent, newer versions.</p>"
                       "<p><br/><span style=\"font-weight:600;\">WARNING</span>: This action will provide access "
                       "to new features and faster computing, but will change your model.</p>"
                       "<p>You will lose node edits and the upgraded generators will be randomized.</p>"),
        this));
    // This spacer and the one below the groups take up height, including what is freed when
    // ShowGroups hides a group.
    pInner->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_pwSpinesGroup = new QGroupBox(QStringLiteral("Spine Generators"), this);
    m_pwSpinesGroup->setObjectName(QStringLiteral("m_pwSpinesGroup"));
    auto* pSpines = new QGridLayout(m_pwSpinesGroup);
    // Each entry holds the address of a member pointer, so the loop can create the box and store
    // it in the right field. A new option needs one more entry here besides its field and getter.
    const struct
    {
        const char* pszLabel;
        const char* pszName;
        QCheckBox** ppBox;
    } boxes[] = {{"Create caps", "m_pwCaps", &m_pwCaps},
                 {"Create fronds", "m_pwFronds", &m_pwFronds},
                 {"Enable externsions (new feature)", "m_pwExtensions", &m_pwExtensions}};
    int nRow = 0;
    for (const auto& b : boxes)
    {
        pSpines->addWidget(GridLabel(b.pszLabel, m_pwSpinesGroup), nRow, 0);
        *b.ppBox = new QCheckBox(m_pwSpinesGroup);
        (*b.ppBox)->setObjectName(QString::fromLatin1(b.pszName));
        (*b.ppBox)->setChecked(true);
        // The row number moves on only after the box is placed, so caption and box share a row:
        // caps 0, fronds 1, extensions 2.
        pSpines->addWidget(*b.ppBox, nRow++, 1);
    }
    pInner->addWidget(m_pwSpinesGroup);

    m_pwLeavesGroup = new QGroupBox(QStringLiteral("Leaf Generators"), this);
    m_pwLeavesGroup->setObjectName(QStringLiteral("m_pwLeavesGroup"));
    auto* pLeaves = new QGridLayout(m_pwLeavesGroup);
    pLeaves->addWidget(GridLabel("Favor", m_pwLeavesGroup), 0, 0);
    m_pwLeaves = new QComboBox(m_pwLeavesGroup);
    m_pwLeaves->setObjectName(QStringLiteral("m_pwLeaves"));
    // The order matters: IsIndividualControlChosen compares with index 1, the second entry.
    m_pwLeaves->addItem(QStringLiteral("Faster computing"));
    m_pwLeaves->addItem(QStringLiteral("Individual control & LOD"));
    m_pwLeaves->setCurrentIndex(0);
    pLeaves->addWidget(m_pwLeaves, 0, 1);
    pInner->addWidget(m_pwLeavesGroup);
    pInner->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    pInner->addWidget(TextLabel(
        "label_2",
        QStringLiteral(
            "<p><span style=\"font-weight:600;\">Best Practices</span>: Upgrading generators is the first step.  "
            "Here are some things to look for when you tune the result:</p>"
            "<p>-Check for high variance values on properties like radius and length</p>"
            "<p>-Generators cannot inherit materials from different generator types.  Upgrade all of the "
            "generators or reassign materials as necessary.</p>"
            "<p>-In some cases upgrading is not the best option.  For example, it is easier to decorate trunks "
            "using knot or fin generators than to upgrade an old approach.</p>"
            "<p>-Upgrading generators means that similar properties are copied; however, this does not mean that "
            "all of the new generator features are being used!  You will certainly want to edit the generator "
            "after the conversion for the best results. <br/></p>"),
        this));

    auto* pButtons = new QHBoxLayout();
    pButtons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pwUpgradeNow = new QPushButton(QStringLiteral("Upgrade now"), this);
    m_pwUpgradeNow->setObjectName(QStringLiteral("m_pwUpgradeNow"));
    m_pwCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pwCancel->setObjectName(QStringLiteral("m_pwCancel"));
    pButtons->addWidget(m_pwUpgradeNow);
    pButtons->addWidget(m_pwCancel);
    pOuter->addLayout(pButtons);
    // accept and reject end exec() with Accepted or Rejected, which is how the caller tells the
    // two buttons apart.
    connect(m_pwUpgradeNow, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pwCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The widgets belong to the dialog through their Qt parents and are deleted with it, so the raw
// pointers need no cleanup.
UpgradeDialog::~UpgradeDialog() = default;

// Both groups are visible until this is called. Hiding one does not reset it: an untouched spine
// group still answers true three times, and an untouched leaf group still answers false, so the
// caller should use just the answers of the groups it showed.
void UpgradeDialog::ShowGroups(bool bSpines, bool bLeaves)
{
    m_pwSpinesGroup->setVisible(bSpines);
    m_pwLeavesGroup->setVisible(bLeaves);
}

bool UpgradeDialog::IsCreateCapsChecked() const { return m_pwCaps->isChecked(); }

bool UpgradeDialog::IsCreateFrondsChecked() const { return m_pwFronds->isChecked(); }

bool UpgradeDialog::IsEnableExtensionsChecked() const { return m_pwExtensions->isChecked(); }

bool UpgradeDialog::IsIndividualControlChosen() const { return m_pwLeaves->currentIndex() == 1; }
