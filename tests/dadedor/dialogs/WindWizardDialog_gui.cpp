// The "Wind Wizard" dialog: the first run's answers, the leaf description that follows the
// plant, the remembered answers (accept stores the six, cancel none), the answers record it
// fills, and its pictures in a fixed style and font.
#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QFont>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

#include "dadedor/dialogs/WindWizardDialog.h"
#include "dadedor/wind/WindWizard.h"
#include "tests/dadedor/property_ui/WidgetTest.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/RecordingSysApp.h"

namespace {

// Runs the wind wizard dialog against a private settings store and checks its defaults, what it
// remembers, the record it fills and how it looks. The fixture redirects QSettings to a temporary
// directory and fixes the font before a test builds a dialog, because the dialog starts from
// stored answers and the pictures depend on text size. Answers pass from one dialog to the next
// through QSettings alone, while identification rows go in through AddIdentificationRows and come
// back through ReadAnswers.
class WindWizardDialogTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        ASSERT_TRUE(m_settings.isValid());
        // setPath() affects only QSettings objects created later, so it must run before the first
        // one, which is on the next line.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings().clear();
        QFont font(QStringLiteral("DejaVu Sans"));
        // A size in pixels, unlike one in points, does not change with the screen's resolution,
        // which keeps the grabbed pictures comparable.
        font.setPixelSize(11);
        QApplication::setFont(font);
        App().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
    }
    void TearDown() override
    {
        QSettings().clear();
        WidgetTest::TearDown();
    }
    // Runs the dialog and presses the button once it shows.
    static int Press(CWindWizardDialog& dialog, QDialogButtonBox::StandardButton eButton)
    {
        // The zero timer fires inside the event loop of exec(), so it has to be set before that
        // call blocks. The result is the dialog code, Accepted or Rejected.
        QTimer::singleShot(0, &dialog, [&dialog, eButton] { dialog.Form().m_pwButtonBox->button(eButton)->click(); });
        return dialog.exec();
    }
    static std::string Reference(const char* pszName)
    {
        return std::string(SYLVA_TEST_DATA_DIR) + "/dialogs/" + pszName + ".png";
    }

    // A member of the fixture, so each test gets its own directory, which is removed with the
    // fixture.
    QTemporaryDir m_settings;
};

// Builds one row per name in the given order, with the choice guessed from the name; the other
// members of a row keep their defaults.
std::vector<SWindWizardRow> Rows(std::initializer_list<const char*> names)
{
    std::vector<SWindWizardRow> v;
    for (const char* p : names)
    {
        SWindWizardRow row;
        row.m_sName = p;
        row.m_nChoice = GuessWindWizardChoice(p);
        v.push_back(row);
    }
    return v;
}

}  // namespace

TEST_F(WindWizardDialogTest, FirstRunAndTheLeafDescriptionThatFollows)
{
    CWindWizardDialog dialog;
    Ui_WindWizardDialog& ui = dialog.Form();
    EXPECT_EQ("Wind Wizard", dialog.windowTitle());
    EXPECT_EQ(7, ui.m_pwModelCombo->count());
    EXPECT_EQ("Stately shade tree", ui.m_pwModelCombo->currentText());
    EXPECT_FALSE(ui.m_pwModelCombo->itemIcon(6).isNull());
    EXPECT_EQ("Set them for me", ui.m_pwWeightsAndLevels->currentText());
    EXPECT_EQ("Breezy", ui.m_pwConditions->currentText());
    EXPECT_EQ("Small, rustly leaves (e.g., oak leaves)", ui.m_pwLeafDescriptionCombo->currentText());
    EXPECT_FALSE(ui.m_pwIndividualLeaves->isChecked());
    EXPECT_EQ(3, ui.m_pwFavorSlider->value());
    // The dialog is not shown in this test, so isVisible() would be false for any child;
    // isHidden() tells whether the slider itself is hidden. It still holds the value 3.
    EXPECT_TRUE(ui.m_pwFavorSlider->isHidden());

    ui.m_pwModelCombo->setCurrentIndex(1);
    EXPECT_EQ("Pine needles", ui.m_pwLeafDescriptionCombo->currentText());
    // Plant 6 has no leaf description of its own here: the "Pine needles" set by plant 1 stays.
    ui.m_pwModelCombo->setCurrentIndex(6);
    EXPECT_EQ("Pine needles", ui.m_pwLeafDescriptionCombo->currentText());
    ui.m_pwModelCombo->setCurrentIndex(3);
    EXPECT_EQ(3, ui.m_pwLeafDescriptionCombo->currentIndex());
}

// Accept stores the six answers and the next dialog starts from them (the hidden favor value
// too); cancel stores nothing; the model key keeps its missing "w".
TEST_F(WindWizardDialogTest, RemembersAcceptedAnswersOnly)
{
    {
        CWindWizardDialog dialog;
        Ui_WindWizardDialog& ui = dialog.Form();
        // The plant comes first because choosing it also sets the leaf description: plant 3 would
        // replace the 1 chosen on the next line with 3.
        ui.m_pwModelCombo->setCurrentIndex(3);
        ui.m_pwLeafDescriptionCombo->setCurrentIndex(1);
        ui.m_pwWeightsAndLevels->setCurrentIndex(1);
        ui.m_pwConditions->setCurrentIndex(4);
        ui.m_pwIndividualLeaves->setChecked(true);
        ui.m_pwFavorSlider->setValue(1);
        EXPECT_EQ(QDialog::Accepted, Press(dialog, QDialogButtonBox::Ok));
    }
    EXPECT_EQ(3, QSettings().value("WindWizard/m_pModelCombo").toInt());
    // The check box is stored as its check state, where Qt::Checked is 2, not as a bool.
    EXPECT_EQ(2, QSettings().value("WindWizard/m_pwIndividualLeaves").toInt());
    {
        CWindWizardDialog dialog;
        Ui_WindWizardDialog& ui = dialog.Form();
        EXPECT_EQ("Palm tree", ui.m_pwModelCombo->currentText());
        EXPECT_EQ("Large, floppy leaves (e.g., magnolia leaves)", ui.m_pwLeafDescriptionCombo->currentText());
        EXPECT_EQ(1, ui.m_pwWeightsAndLevels->currentIndex());
        EXPECT_EQ(4, ui.m_pwConditions->currentIndex());
        EXPECT_TRUE(ui.m_pwIndividualLeaves->isChecked());
        EXPECT_EQ(1, ui.m_pwFavorSlider->value());
        // A changed plant before the cancel gives the last dialog something to disprove: had
        // cancel stored it, that dialog would open on plant 0 instead of "Palm tree".
        ui.m_pwModelCombo->setCurrentIndex(0);
        EXPECT_EQ(QDialog::Rejected, Press(dialog, QDialogButtonBox::Cancel));
    }
    CWindWizardDialog dialog;
    EXPECT_EQ("Palm tree", dialog.Form().m_pwModelCombo->currentText());
}

// The record: rows keep their order and generators, names are plain text, choices come back.
TEST_F(WindWizardDialogTest, FillsTheAnswersRecord)
{
    SWindWizardAnswers answers;
    answers.m_vRows = Rows({"Fruit & Nuts", "Rose Petals", "Thorns"});
    CWindWizardDialog dialog;
    dialog.AddIdentificationRows(answers.m_vRows);
    ASSERT_EQ(3u, dialog.IdentificationCombos().size());
    EXPECT_EQ(WIND_WIZARD_FRUIT, dialog.IdentificationCombos()[0]->currentIndex());
    EXPECT_EQ(WIND_WIZARD_FLOWERS, dialog.IdentificationCombos()[1]->currentIndex());
    // Four form rows come before the identification rows, so three names make 4 + 3 = 7 and the
    // first name sits at row 4.
    EXPECT_EQ(7, dialog.Form().m_pLeavesLayout->rowCount());
    auto* pLabel = qobject_cast<QLabel*>(
        dialog.Form().m_pLeavesLayout->itemAt(4, QFormLayout::LabelRole)->widget());
    ASSERT_NE(nullptr, pLabel);
    EXPECT_EQ("Fruit & Nuts", pLabel->text());
    // Plain text keeps a generator name that looks like markup from being rendered as rich text.
    EXPECT_EQ(Qt::PlainText, pLabel->textFormat());
    dialog.IdentificationCombos()[2]->setCurrentIndex(WIND_WIZARD_LEAVES);
    dialog.Form().m_pwConditions->setCurrentIndex(5);
    // Combos and rows are matched by position, so the choice made in combo 2 lands in m_vRows[2].
    dialog.ReadAnswers(answers);
    EXPECT_EQ(WIND_WIZARD_LEAVES, answers.m_vRows[2].m_nChoice);
    EXPECT_EQ(5, answers.m_nConditions);
}

TEST_F(WindWizardDialogTest, Pictures)
{
    struct SCase
    {
        const char* m_pszName;
        // Plant to select, or -1 to keep the one the dialog starts with.
        int m_nModel;
        std::vector<SWindWizardRow> m_vRows;
        bool m_bIndividual;
    };
    const SCase cases[] = {
        {"wind_wizard_first_run", -1, Rows({"Leaves"}), true},
        {"wind_wizard_tall_pine", 1, Rows({"Needles"}), true},
        {"wind_wizard_three_rows", -1, Rows({"Oak Leaves", "Cherry Blossoms", "Thorns"}), true},
        {"wind_wizard_visual_effects", -1, Rows({"Leaves"}), false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        CWindWizardDialog dialog;
        // Rows and plant are settled before show(), so the picture is taken of the final layout.
        dialog.SetIndividualRowShown(c.m_bIndividual);
        dialog.AddIdentificationRows(c.m_vRows);
        if (c.m_nModel >= 0)
            dialog.Form().m_pwModelCombo->setCurrentIndex(c.m_nModel);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(!c.m_bIndividual, dialog.Form().m_pwIndividualLeaves->isHidden());
        EXPECT_TRUE(MatchesReferenceImage(dialog.grab().toImage(), Reference(c.m_pszName)));
    }
}
