/*
 * Checks the exact text that reaches the application object's message list from named objects,
 * direct print calls, failed assertions and a refused second registration. ParseLumMessage is then
 * tested as the reader of that text, splitting it into a kind, a flush flag and the plain
 * remainder. The tests inspect what App() has recorded, so their counts hold only if the list
 * starts empty. The last test does the same for questions, whose answers can be preset with
 * AnswerWith.
 */
#include <omp.h>

#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumBase.h"
#include "lumcommon_source/LumMessageTags.h"
#include "lumcommon_source/LumQuestion.h"
#include "tests/support/TestFixtures.h"

namespace {

using MessagesTest = SylvaTest;

struct SObjectMessageCase
{
    const char* m_pszLabel;
    const char* m_pszName;  // null: unnamed
    bool m_bError;
    const char* m_pszFormat;
    // Passed on every row, even when the format is empty or null and nothing consumes it.
    int m_nArgument;
    const char* m_pszExpected;
};

// The expected text is tag, name, " - ", formatted text, newline, "<flush>". The newline is added
// only when missing, so "bad count %d\n" still ends in one. Without a format the " - " goes too,
// leaving "<error>Trunk\n<flush>". The name must not be treated as a format, or the "% L" in "50%
// Leaf" would be read as a conversion.
const SObjectMessageCase kObjectMessageCases[] = {
    {"unnamed error with number", nullptr, true, "bad count %d", 7, "<error>undefined - bad count 7\n<flush>"},
    {"format already ends in newline", "Trunk", true, "bad count %d\n", 7, "<error>Trunk - bad count 7\n<flush>"},
    {"empty format sends tag and name", "Trunk", false, "", 0, "<warning>Trunk\n<flush>"},
    {"null format sends tag and name", "Trunk", true, nullptr, 0, "<error>Trunk\n<flush>"},
    {"percent in name stays", "50% Leaf", false, "ratio %d%%", 3, "<warning>50% Leaf - ratio 3%\n<flush>"},
};

TEST_F(MessagesTest, ObjectTaggedMessagesTable)
{
    for (const SObjectMessageCase& c : kObjectMessageCases)
    {
        // Clears the previous row's message; otherwise the count of 1 and index 0 below would fail
        // from the second row on.
        App().Reset();
        LumBase object;
        if (c.m_pszName != nullptr)
            object.SetName(c.m_pszName);
        if (c.m_bError)
            object.PrintError(c.m_pszFormat, c.m_nArgument);
        else
            object.PrintWarning(c.m_pszFormat, c.m_nArgument);
        // Stops the test here if nothing arrived, so that index 0 is not read from an empty list.
        ASSERT_EQ(App().Messages().size(), 1u) << c.m_pszLabel;
        EXPECT_EQ(App().Messages()[0], c.m_pszExpected) << c.m_pszLabel;
    }
}

TEST_F(MessagesTest, PrintMessageSendsWholeTextsAndNothingForEmptyFormats)
{
    const std::string empty;
    LumSysApp::PrintMessage(empty.c_str());
    LumSysApp::PrintMessage(nullptr);
    EXPECT_TRUE(App().Messages().empty());

    // A 300-character format that expands to 2,000 characters arrives whole.
    const std::string format = std::string(149, 'a') + "%s" + std::string(149, 'b');
    // 149 + 1702 + 149 = 2000, while the format is only 149 + 2 + 149 = 300, so a buffer sized
    // from the format length would cut the text.
    const std::string argument(1702, 'x');
    ASSERT_EQ(format.size(), 300u);
    LumSysApp::PrintMessage(format.c_str(), argument.c_str());
    const std::string expected = std::string(149, 'a') + argument + std::string(149, 'b');
    ASSERT_EQ(expected.size(), 2000u);
    ASSERT_EQ(App().Messages().size(), 1u);
    EXPECT_EQ(App().Messages()[0], expected);
}

TEST_F(MessagesTest, SecondRegistrationIsRefusedAndReported)
{
    class SecondApp : public LumSysApp
    {
    public:
        SecondApp() : LumSysApp(this) {}
        void NewUniqueId(LumGuid&) override {}
    };
    SecondApp second;
    // The second object is still constructed, but the first stays registered and receives the
    // report.
    EXPECT_EQ(LumSysApp::GetInstance(), &App());
    ASSERT_EQ(App().Messages().size(), 1u);
    EXPECT_EQ(App().Messages()[0], "[FATALERROR]Two classes have registered as the LumSysApp class!");
}

TEST_F(MessagesTest, MessagesFromParallelWorkersArriveOnceAndWhole)
{
#pragma omp parallel for num_threads(4)
    for (int i = 0; i < 200; ++i)
        LumSysApp::PrintMessage("<warning>worker line %03d\n", i);
    // The parallel loop ends with an implicit barrier, so all 200 calls have returned before the
    // list is copied.
    const std::vector<std::string> messages = App().Messages();
    ASSERT_EQ(messages.size(), 200u);
    std::vector<std::string> sorted = messages;
    // Threads finish in varying order. Zero padding makes text order equal number order ("002"
    // before "010"), so entry i must be line i, which exposes lost, repeated or mixed lines.
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(sorted[i], FormatString("<warning>worker line %03d\n", i));
}

struct STagCase
{
    const char* m_pszText;
    ELumMessageKind m_eKind;
    const char* m_pszPlain;
    bool m_bFlush;
};

// Known tags are removed and the rest is kept exactly, including the space after "<alert>".
// Bracketed markers such as "[INTERNAL ERROR - Trunk]" stay in the text and do not set the kind.
const STagCase kTagCases[] = {
    {"plain text\n", ELumMessageKind::Plain, "plain text\n", false},
    {"<error>Trunk - broken\n<flush>", ELumMessageKind::Error, "Trunk - broken\n", true},
    {"<warning>[INTERNAL WARNING]Node manipulator out of bounds [1 of 2].\n", ELumMessageKind::Warning,
     "[INTERNAL WARNING]Node manipulator out of bounds [1 of 2].\n", false},
    {"<alert> Meshes cannot be dropped.\n", ELumMessageKind::Alert, " Meshes cannot be dropped.\n", false},
    {"<error>[INTERNAL ERROR - Trunk]bad\n", ELumMessageKind::Error, "[INTERNAL ERROR - Trunk]bad\n", false},
    {"<fatal>stop", ELumMessageKind::Fatal, "stop", false},
    {"Default reached in DetermineProjection( )\n", ELumMessageKind::Plain,
     "Default reached in DetermineProjection( )\n", false},
    {"a < b <unknown> tag", ELumMessageKind::Plain, "a < b <unknown> tag", false},
};

TEST_F(MessagesTest, SinkTagReadingTable)
{
    for (const STagCase& c : kTagCases)
    {
        const SLumMessage message = ParseLumMessage(c.m_pszText);
        EXPECT_EQ(message.m_eKind, c.m_eKind) << c.m_pszText;
        EXPECT_EQ(message.m_sText, c.m_pszPlain) << c.m_pszText;
        EXPECT_EQ(message.m_bFlush, c.m_bFlush) << c.m_pszText;
    }
}

TEST_F(MessagesTest, AssertionsNameFileAndExpression)
{
    const int nCount = 0;
    LUM_ASSERT(nCount == 1);
    // This condition holds and adds nothing; the single message comes from the failed one above,
    // which lets execution continue.
    LUM_ASSERT(nCount == 0);
    ASSERT_EQ(App().Messages().size(), 1u);
    const std::string text = App().Messages()[0];
    EXPECT_EQ(ParseLumMessage(text).m_eKind, ELumMessageKind::Error);
    EXPECT_NE(text.find("MessagesTest.cpp"), std::string::npos);
    EXPECT_NE(text.find("nCount == 1"), std::string::npos);
}

TEST_F(MessagesTest, QuestionsAreAnsweredThroughTheHook)
{
    // No answer is preset yet, so this and the next call return their defaults, 3 and true.
    EXPECT_EQ(App().ResolveNodeGeneratorConflict(), 3);
    EXPECT_TRUE(App().ConfirmNodeEditLoss(2));
    App().AnswerWith(2);
    EXPECT_FALSE(App().ConfirmNodeEditLoss(1));
    App().AnswerWith(17);  // outside the buttons: the default answer
    EXPECT_EQ(App().ResolveNodeGeneratorConflict(), 3);

    // Questions are kept in call order, so indexes 1 and 2 are the two edit-loss prompts, covering
    // plural and singular wording.
    const std::vector<SLumQuestion> asked = App().Questions();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[1].m_sText, "Warning: this action will result in the loss of 2 node edits.");
    EXPECT_EQ(asked[2].m_sText, "Warning: this action will result in the loss of 1 node edit.");
}

} // namespace
