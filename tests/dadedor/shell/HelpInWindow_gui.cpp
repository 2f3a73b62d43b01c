// The Help commands in the program's window: the manual shipped beside the program opens as
// local files (F1, Help > User manual, a property group's help), the web entries still ask for
// their web addresses, and an address no program opens is named to the user in a message.
// Each test runs in its own process (ctest), with its own settings folder.
#include <functional>
#include <string>
#include <vector>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtTest/QTest>
#include <QtWidgets/QAction>

#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

class HelpInWindowTest : public ShellWindowTest
{
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        MainWindow::SetUrlOpener([this](const QUrl& url) {
            m_vOpened.push_back(url);
            return m_bBrowser;
        });
    }
    void TearDown() override
    {
        MainWindow::SetUrlOpener(nullptr);
        ShellWindowTest::TearDown();
    }

    std::vector<QUrl> m_vOpened;
    bool m_bBrowser = true;
};

// The manual's file of a page, as the copy beside the test program's folder reaches it.
QString ManualFile(const QString& page)
{
    return QFileInfo(QStringLiteral(SYLVA_SOURCE_DIR "/docs/manual/") + page).canonicalFilePath();
}

}  // namespace

TEST_F(HelpInWindowTest, HelpOpensTheShippedManualAtThePageOfWhatIsAsked)
{
    MainWindow window(true, false);
    CTreeWindow* pTree = ShowWithCopy(window);
    ASSERT_NE(pTree, nullptr);
    CGenerator* pTreeGenerator = pTree->GetModel().FindTreeGenerator();
    ASSERT_NE(pTreeGenerator, nullptr);

    struct SCase
    {
        const char* how;
        std::function<void()> fnAsk;
        const char* file;
        const char* anchor;
    } cases[] = {
        {"F1", [&window] { QTest::keyClick(&window, Qt::Key_F1); }, "index.html", ""},
        {"Help > User manual", [&window] { window.Form().Action("actionUser_manual")->trigger(); }, "index.html", ""},
        {"a generator's group", [&window, pTreeGenerator] { window.ShowContextHelp(pTreeGenerator, "Generation"); },
         "generators.html", "tree_generator"},
        {"the tree window's group", [&window, pTree] { window.ShowContextHelp(pTree, "Viewport"); }, "window.html",
         "tree_window"},
    };
    // The key reaches the window's shortcuts when it is the active window (other test programs
    // may share the display, so the activation is not left to the window system).
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(QApplication::activeWindow(), &window);
    for (const SCase& c : cases)
    {
        m_vOpened.clear();
        c.fnAsk();
        ASSERT_EQ(m_vOpened.size(), 1u) << c.how;
        const QUrl& url = m_vOpened.front();
        ASSERT_TRUE(url.isLocalFile()) << c.how << ": " << url.toString().toStdString();
        const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
        EXPECT_FALSE(file.isEmpty()) << c.how << ": no file at " << url.toLocalFile().toStdString();
        EXPECT_EQ(file, ManualFile(QString::fromUtf8(c.file))) << c.how;
        EXPECT_EQ(url.fragment().toStdString(), c.anchor) << c.how;
    }
    EXPECT_TRUE(m_vAsked.empty()) << "a page that opened needs no message";
}

TEST_F(HelpInWindowTest, WebEntriesAskForTheirAddressesAndAMissingBrowserIsNamed)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    m_bBrowser = false;
    for (const char* pszAction : {"actionVideo_tutorials", "actionShop_for_tree_models_2", "actionSylvaform_com"})
    {
        m_vOpened.clear();
        m_vAsked.clear();
        window.Form().Action(pszAction)->trigger();
        ASSERT_EQ(m_vOpened.size(), 1u) << pszAction;
        const QUrl url = m_vOpened.front();
        EXPECT_TRUE(url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
            << pszAction << ": " << url.toString().toStdString();
        ASSERT_EQ(m_vAsked.size(), 1u) << pszAction << ": the user is told, not only the console";
        EXPECT_NE(m_vAsked.front().m_sText.find(url.toString().toStdString()), std::string::npos)
            << pszAction << ": " << m_vAsked.front().m_sText;
        EXPECT_NE(m_vAsked.front().m_sText.find("browser"), std::string::npos) << m_vAsked.front().m_sText;
    }

    // The manual itself: the message names the page's file.
    m_vAsked.clear();
    window.Help();
    ASSERT_EQ(m_vAsked.size(), 1u);
    EXPECT_NE(m_vAsked.front().m_sText.find("index.html"), std::string::npos) << m_vAsked.front().m_sText;
}
