/*
 * Checks how a shader compiler's message leads to a line of the source, and how the code editor
 * behaves. The line number is first parsed from the message alone, then the dialog is built from
 * message and source and has to select that line, or nothing if the number fits no line. Further
 * tests cover the dialog's form and results, and drive an editor of its own for gutter width,
 * indentation and cursor keys. Each test builds its own widgets, so no state passes between them.
 */
#include <QtGui/QTextBlock>
#include <QtTest/QTest>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "dadedor/dialogs/CodeEdit.h"
#include "dadedor/dialogs/ShaderErrorDialog.h"
#include "tests/support/TestFixtures.h"

namespace {

// The numbers start at 1, so the text of a line names its own position. No line break follows the
// last line, which keeps the count at exactly n.
QString Lines(int n)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines << QString("line %1").arg(i);
    return lines.join("\n");
}

using ShaderErrorDialogTest = SylvaTest;

TEST_F(ShaderErrorDialogTest, TheSecondIntegerOfTheMessageNamesTheLine)
{
    const struct
    {
        // In "0:37(12)" the integers are 0, 37 and 12, and the second one counts. -1 stands for no
        // line found.
        const char* m_pszMessage;
        int m_nLine;
    } kCases[] = {
        {"Failed to compile [fs.fx]: 0:37(12): error: syntax error", 37},  // Mesa
        {"Failed to compile [fs.fx]: 0(37) : error C0000: syntax error", 37},
        {"Failed to read [/x/fs.fx]\n", -1},
        {"error 12", 12},  // one integer, the last word
        {"12 errors", -1},
        {"", -1},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(CShaderErrorDialog::ErrorLineFromMessage(c.m_pszMessage), c.m_nLine) << c.m_pszMessage;
}

TEST_F(ShaderErrorDialogTest, SelectsTheNamedLineOrNothing)
{
    const struct
    {
        const char* m_pszMessage;
        const char* m_pszSelected;
    } kCases[] = {
        {"Failed to compile [fs.fx]: 0:37(12): error: x", "line 37"},
        {"Failed to compile [fs.fx]: 0:40(1): error: x", "line 40"},
        {"Failed to compile [fs.fx]: 0:0(1): error: x", ""},   // no line 0
        {"Failed to compile [fs.fx]: 0:41(1): error: x", ""},  // one past the last line
        {"Failed to read [fs.fx]", ""},
    };
    for (const auto& c : kCases)
    {
        CShaderErrorDialog dialog(c.m_pszMessage, Lines(40));
        EXPECT_EQ(dialog.Details()->textCursor().selectedText(), QString(c.m_pszSelected)) << c.m_pszMessage;
        EXPECT_EQ(dialog.ErrorLabel()->text(), QString(c.m_pszMessage));
        EXPECT_FALSE(dialog.DetailsBox()->isHidden());
    }
}

TEST_F(ShaderErrorDialogTest, FormAndButtons)
{
    CShaderErrorDialog dialog("Failed to read [fs.fx]\n", "");
    // An empty source hides the whole box. The dialog is not shown yet, so isVisible would be
    // false either way; isHidden tells the two cases apart.
    EXPECT_TRUE(dialog.DetailsBox()->isHidden());
    EXPECT_EQ(dialog.windowTitle(), "Shader Error");
    EXPECT_EQ(dialog.objectName(), "CShaderErrorDialog");
    EXPECT_EQ(dialog.size(), QSize(878, 438));
    EXPECT_TRUE(dialog.Details()->isReadOnly());
    EXPECT_EQ(dialog.Details()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(dialog.findChild<QGroupBox*>("groupBox_2")->title(), "Error");
    EXPECT_EQ(dialog.DetailsBox()->title(), "Shader Source");

    const struct
    {
        QDialogButtonBox::StandardButton m_eButton;
        int m_nResult;
    } kButtons[] = {{QDialogButtonBox::Retry, QDialog::Accepted}, {QDialogButtonBox::Abort, QDialog::Rejected}};
    for (const auto& b : kButtons)
    {
        // A new dialog for each button, so that no result carries over from the row before.
        CShaderErrorDialog shown("message", "source");
        shown.show();
        QTest::mouseClick(shown.ButtonBox()->button(b.m_eButton), Qt::LeftButton);
        EXPECT_EQ(shown.result(), b.m_nResult);
    }
}

TEST_F(ShaderErrorDialogTest, GutterGrowsWithTheDigits)
{
    CCodeEdit edit;
    edit.setPlainText(Lines(9));
    const int nNine = edit.LineNumberAreaWidth();
    edit.setPlainText(Lines(10));
    const int nTen = edit.LineNumberAreaWidth();
    // One digit plus 6 pixels of padding. The tenth line adds exactly one digit's width, so the
    // padding does not grow with it.
    EXPECT_EQ(nNine, edit.fontMetrics().horizontalAdvance('9') + 6);
    EXPECT_EQ(nTen - nNine, edit.fontMetrics().horizontalAdvance('9'));
    // The text area has to move along with the gutter, or the numbers would cover the text.
    EXPECT_EQ(edit.viewport()->geometry().left() - edit.contentsRect().left(), nTen);
}

TEST_F(ShaderErrorDialogTest, TabKeysIndentWholeLines)
{
    CCodeEdit edit;
    edit.setPlainText("a\n b\nc\nd");
    QTextCursor cursor(edit.document());
    cursor.setPosition(1);
    cursor.setPosition(6, QTextCursor::KeepAnchor);  // from line 1 into line 3
    edit.setTextCursor(cursor);
    QTest::keyClick(&edit, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(edit.toPlainText(), "a\nb\nc\nd");
    EXPECT_EQ(edit.textCursor().selectedText(), QString("a\u2029b\u2029c"));
    QTest::keyClick(&edit, Qt::Key_Tab);
    EXPECT_EQ(edit.toPlainText(), "\ta\n\tb\n\tc\nd");
    edit.document()->undo();
    EXPECT_EQ(edit.toPlainText(), "a\nb\nc\nd");  // one undo step

    // Return keeps the indentation; Left and Right collapse a selection to its ends.
    edit.setPlainText("    x");
    cursor = QTextCursor(edit.document());
    cursor.movePosition(QTextCursor::End);
    edit.setTextCursor(cursor);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(edit.toPlainText(), "    x\n    ");
    // The editor works on its own copy of the cursor, so this selection takes effect only with
    // setTextCursor. Left then goes to its start, 1, and not one step back from 3.
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    QTest::keyClick(&edit, Qt::Key_Left);
    EXPECT_FALSE(edit.textCursor().hasSelection());
    EXPECT_EQ(edit.textCursor().position(), 1);
}

} // namespace
