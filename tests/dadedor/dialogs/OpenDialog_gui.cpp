// The program's "Open" dialog and its directory view over a fixture folder: first-use defaults,
// bookmarks and recent folders kept in the settings, typed paths, the content keys, the view's
// layout table and captions, and pictures of the three view kinds.
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/time.h>

#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QToolButton>

#include "dadedor/dialogs/DirectoryView.h"
#include "dadedor/dialogs/DriveScanner.h"
#include "dadedor/dialogs/IconLoader.h"
#include "dadedor/dialogs/OpenDialog.h"
#include "tests/dadedor/property_ui/WidgetTest.h"
#include "tests/support/DialogAnswers.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

class OpenDialogTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        m_root = fs::temp_directory_path() / ("opendialog_" + std::to_string(QCoreApplication::applicationPid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "content/sub");
        for (const char* psz : {"oak_tree_01.vpm", "notes.txt", "leaf.png"})
            WriteFileBytes((m_root / "content" / psz).string(), "x");
        QImage image(64, 32, QImage::Format_RGB32);
        image.fill(QColor(200, 60, 40));
        image.save(QString::fromStdString((m_root / "content/leaf.png").string()));
        m_sOldAppFolder = App().m_sApplicationFolder;
        App().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((m_root / "config").string()));
        QSettings().clear();
    }
    void TearDown() override
    {
        App().m_sApplicationFolder = m_sOldAppFolder;
        fs::remove_all(m_root);
        WidgetTest::TearDown();
    }
    QString Content() const { return QString::fromStdString((m_root / "content").string()); }
    static void WaitForEntries(CDirectoryView* pView, int nCount)
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [pView, nCount] {
                pView->Scanner()->wait(10);
                QCoreApplication::processEvents();
                return pView->EntryCount() == nCount && !pView->Scanner()->isRunning();
            },
            10000))
            << pView->EntryCount();
    }
    // Runs the dialog answered by fnAnswer, as the shell does; the answer.
    static QString Ask(const QString& folder, std::function<void(COpenDialog*)> fnAnswer)
    {
        AnswerNextModal<COpenDialog>(std::move(fnAnswer));
        return COpenDialog::GetOpenFileName(nullptr, QStringLiteral("Open"), QStringLiteral("Models (*.vpm);;All Files (*.*)"),
                                            folder);
    }

    fs::path m_root;
    std::string m_sOldAppFolder;
};

TEST_F(OpenDialogTest, FirstUseDefaultsAndStoredChoices)
{
    {
        COpenDialog dialog(QStringLiteral("Open"), QStringLiteral("(*.vpm)"), Content());
        EXPECT_EQ(dialog.ViewKind(), 1);
        EXPECT_EQ(dialog.findChild<QComboBox*>("m_pSort")->currentIndex(), 0);
        EXPECT_EQ(dialog.findChild<QSlider*>("m_pIconSize")->value(), 100);
        EXPECT_EQ(dialog.Recent()->count(), 0);
        ASSERT_EQ(dialog.Bookmarks()->count(), 1);
        EXPECT_EQ(dialog.Bookmarks()->item(0)->text(), "Samples");
        dialog.findChild<QToolButton*>("m_pViewDetailed")->click();
        dialog.findChild<QComboBox*>("m_pSort")->setCurrentIndex(3);
        dialog.findChild<QSlider*>("m_pIconSize")->setValue(300);
    }
    // A user bookmark named "Samples" is dropped; the built-in one comes back first.
    QSettings().setValue("OpenDialog/Bookmarks",
                         QStringList{"Samples@@@/elsewhere", "mine@@@" + Content(), "broken", "a@@@b@@@c"});
    COpenDialog dialog(QStringLiteral("Open"), QStringLiteral("(*.vpm)"), Content());
    EXPECT_EQ(dialog.ViewKind(), 2);
    EXPECT_EQ(dialog.findChild<QComboBox*>("m_pSort")->currentIndex(), 3);
    EXPECT_EQ(dialog.findChild<QSlider*>("m_pIconSize")->value(), 300);
    ASSERT_EQ(dialog.Bookmarks()->count(), 2);
    EXPECT_EQ(dialog.Bookmarks()->item(0)->text(), "Samples");
    EXPECT_TRUE(dialog.Bookmarks()->item(0)->data(Qt::UserRole).toString().endsWith("/../samples"));
    EXPECT_EQ(dialog.Bookmarks()->item(1)->text(), "mine");
}

TEST_F(OpenDialogTest, RecentFoldersTypedPathsAndAnswers)
{
    // A typed file path is the answer; its folder goes to the front of the recent folders.
    const QString model = Content() + "/oak_tree_01.vpm";
    EXPECT_EQ(Ask(Content(), [&model](COpenDialog* p) {
                  p->findChild<QLineEdit*>("m_pCustomPath")->setText(model);
                  QTest::keyClick(p->findChild<QLineEdit*>("m_pCustomPath"), Qt::Key_Return);
              }),
              model);
    EXPECT_EQ(QSettings().value("OpenDialog/Recents").toStringList(), QStringList{Content()});
    // Cancel answers nothing and keeps the list.
    EXPECT_EQ(Ask(Content(), [](COpenDialog* p) { p->reject(); }), QString());
    // Seventeen folders: the oldest drops, a chosen folder moves to the front without a duplicate.
    for (int i = 0; i < 17; ++i)
    {
        const fs::path folder = m_root / ("f" + std::to_string(i));
        fs::create_directories(folder);
        WriteFileBytes((folder / "t.vpm").string(), "x");
        const QString file = QString::fromStdString((folder / "t.vpm").string());
        EXPECT_EQ(Ask(Content(), [file](COpenDialog* p) { p->CurrentClicked(file); }), file);
    }
    QStringList recents = QSettings().value("OpenDialog/Recents").toStringList();
    ASSERT_EQ(recents.size(), 16);
    EXPECT_TRUE(recents.front().endsWith("/f16"));
    EXPECT_FALSE(recents.contains(Content()));
    const QString again = QString::fromStdString((m_root / "f5/t.vpm").string());
    Ask(Content(), [again](COpenDialog* p) { p->CurrentClicked(again); });
    recents = QSettings().value("OpenDialog/Recents").toStringList();
    EXPECT_EQ(recents.size(), 16);
    EXPECT_TRUE(recents.front().endsWith("/f5"));
    EXPECT_EQ(recents.count(recents.front()), 1);

    // A typed folder is entered, not answered.
    COpenDialog dialog(QStringLiteral("Open"), QString(), Content());
    dialog.findChild<QLineEdit*>("m_pCustomPath")->setText(Content() + "/sub");
    QTest::keyClick(dialog.findChild<QLineEdit*>("m_pCustomPath"), Qt::Key_Return);
    EXPECT_EQ(dialog.View()->GetFolder(), Content() + "/sub");
    EXPECT_EQ(dialog.result(), 0);
}

// A start folder that is gone (a model's texture folder moved away) opens on its nearest parent
// that exists, with that folder's entries.
TEST_F(OpenDialogTest, AGoneStartFolderOpensOnItsNearestParent)
{
    COpenDialog dialog(QStringLiteral("Open"), QString(), Content() + "/textures/bark");
    EXPECT_EQ(dialog.View()->GetFolder().toStdString(), Content().toStdString());
    EXPECT_EQ(dialog.findChild<QLineEdit*>("m_pCustomPath")->text().toStdString(), Content().toStdString());
    WaitForEntries(dialog.View(), 4);
}

// Typing a path at a person's pace while the folder tree is still loading (and folders appear
// beside it): every key lands, none is taken back by the view's reloads.
TEST_F(OpenDialogTest, APathTypedSlowlyStaysWhileTheFoldersLoad)
{
    const QString model = Content() + "/oak_tree_01.vpm";
    QString typed;
    const QString answer = Ask(Content(), [&](COpenDialog* p) {
        auto* pPath = p->findChild<QLineEdit*>("m_pCustomPath");
        pPath->setFocus();
        pPath->selectAll();
        int nMade = 0;
        QTimer appear;
        QObject::connect(&appear, &QTimer::timeout, [&] {
            fs::create_directories(m_root / "content" / ("new_" + std::to_string(nMade++)));
        });
        appear.start(250);
        QTest::keyClicks(pPath, model, Qt::NoModifier, 35);
        appear.stop();
        // Long enough for a reload started by the last key to come.
        QTest::qWait(700);
        typed = pPath->text();
        QTest::keyClick(pPath, Qt::Key_Return);
        // A path that lost keys may name a folder, which is entered instead of answered.
        if (p->isVisible())
            p->reject();
    });
    EXPECT_EQ(typed.toStdString(), model.toStdString());
    EXPECT_EQ(answer.toStdString(), model.toStdString());
}

TEST_F(OpenDialogTest, ViewLayoutCaptionsAndSizes)
{
    const struct
    {
        double dBytes;
        const char* pszText;
    } sizes[] = {{512, "512.0B"}, {1024, "1024.0B"}, {1536, "1.5kB"}, {5.0 * 1024 * 1024, "5.0MB"},
                 {3000.0 * 1024 * 1024 * 1024, "3000.0GB"}};
    for (const auto& s : sizes)
        EXPECT_EQ(CDirectoryView::FormatFileSize(s.dBytes), s.pszText);

    CDirectoryView view;
    view.resize(300, 200);
    view.SetViewType(1);
    view.SetFolder(Content(), QString());
    WaitForEntries(&view, 4);
    const struct
    {
        int nType, nWidth, nIcon, nCellWidth, nCellHeight;
    } layouts[] = {{1, 300, 100, 96, -1}, {1, 300, 512, 296, -1}, {1, 10, 100, 28, -1}, {2, 300, 64, 300, 16},
                   {2, 300, 512, 300, 128}};
    for (const auto& l : layouts)
    {
        view.m_eViewType = l.nType;
        view.resize(l.nWidth, 200);
        view.SetIconSize(l.nIcon);
        const QRect r = view.EntryRect(0);
        EXPECT_EQ(r.width(), l.nCellWidth) << l.nType << " " << l.nWidth << " " << l.nIcon;
        if (l.nCellHeight > 0)
        {
            EXPECT_EQ(r.height(), l.nCellHeight);
        }
    }
    // Icons: the file's name; browser: its name without extension, underscores as blanks.
    view.m_eViewType = 1;
    view.SetFolder(Content(), QString());
    WaitForEntries(&view, 4);
    EXPECT_EQ(view.EntryCaption(3), "oak_tree_01.vpm");
    EXPECT_EQ(view.EntryKind(0), CDirectoryView::ENTRY_FOLDER);
    view.SetViewType(0);
    view.SetFolder(Content(), QString());
    WaitForEntries(&view, 3);
    EXPECT_EQ(view.EntryCaption(2), "oak tree 01");
}

TEST_F(OpenDialogTest, ContentKeysMoveTheScrollBarAndPictures)
{
    for (int i = 0; i < 40; ++i)
        WriteFileBytes((m_root / "content" / ("m" + std::to_string(i) + ".vpm")).string(), "x");
    COpenDialog dialog(QStringLiteral("Open"), QString(), Content());
    dialog.resize(1000, 750);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    CDirectoryView* pView = dialog.View();
    WaitForEntries(pView, 44);
    QTest::qWait(50);
    QScrollBar* pBar = dialog.findChild<QScrollArea*>("m_pViewScroll")->verticalScrollBar();
    ASSERT_GT(pBar->maximum(), 0);
    QTest::keyClick(pView, Qt::Key_End);
    EXPECT_EQ(pBar->value(), pBar->maximum());
    QTest::keyClick(pView, Qt::Key_Home);
    EXPECT_EQ(pBar->value(), 0);
    QTest::keyClick(pView, Qt::Key_PageDown);
    EXPECT_EQ(pBar->value(), std::min(pBar->maximum(), pBar->pageStep()));

    // The three kinds of a small folder, thumbnails loaded.
    fs::remove_all(m_root / "pictures");
    fs::create_directories(m_root / "pictures/folder");
    fs::copy_file(m_root / "content/leaf.png", m_root / "pictures/leaf.png");
    WriteFileBytes((m_root / "pictures/a_model.vpm").string(), "x");
    WriteFileBytes((m_root / "pictures/readme.txt").string(), "x");
    // The detailed rows show the entries' times: one fixed instant, shown in UTC.
    qputenv("TZ", "UTC");
    tzset();
    for (const char* pszEntry : {"folder", "leaf.png", "a_model.vpm", "readme.txt"})
    {
        const timeval aTimes[2] = {{1767323040, 0}, {1767323040, 0}};  // 2026-01-02 03:04 UTC
        ASSERT_EQ(utimes((m_root / "pictures" / pszEntry).c_str(), aTimes), 0) << pszEntry;
    }
    const struct
    {
        const char* pszButton;
        const char* pszReference;
        int nEntries;
    } kinds[] = {{"m_pViewIcons", "open_icons", 4}, {"m_pViewDetailed", "open_detailed", 4},
                 {"m_pViewBrowser", "open_browser", 3}};
    for (const auto& k : kinds)
    {
        CDirectoryView view;
        view.resize(420, 300);
        view.SetViewType(k.pszButton == std::string("m_pViewDetailed") ? 2 : k.pszButton == std::string("m_pViewIcons") ? 1 : 0);
        view.SetIconSize(100);
        view.SetFolder(QString::fromStdString((m_root / "pictures").string()), QString());
        WaitForEntries(&view, k.nEntries);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Thumbnails are asked for while painting and arrive through the loader.
        EXPECT_TRUE(QTest::qWaitFor([&view] {
            view.repaint();
            view.Loader()->wait(50);
            QCoreApplication::processEvents();
            for (int i = 0; i < view.EntryCount(); ++i)
                if (view.EntryPath(i).endsWith("leaf.png") && view.EntryKind(i) != CDirectoryView::ENTRY_THUMBNAIL)
                    return false;
            return true;
        }, 10000));
        EXPECT_TRUE(MatchesReferenceImage(view.grab().toImage(),
                                          std::string(SYLVA_TEST_DATA_DIR) + "/dialogs/" + k.pszReference + ".png"));
    }
}

}  // namespace
