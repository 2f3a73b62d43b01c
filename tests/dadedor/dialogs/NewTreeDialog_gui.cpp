// The "New Tree" start dialog over fixture folders: the template and recent rows, the recent
// list's limits and seeding, the labels, the thumbnails (embedded, side file, none, hostile),
// stopping while thumbnails load, and its picture.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSettings>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>

#include "dadedor/dialogs/NewTreeDialog.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/dadedor/property_ui/WidgetTest.h"
#include "tests/support/ImageCompare.h"
#include "tests/support/RecordingSysApp.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// Lays out a small installation under one temporary root: the application folder is bin, and
// tree_templates, samples and app_data are its siblings, where the dialog finds its files. Tests
// write models and the recent list first and construct the dialog afterwards, because it reads
// both while being built.
class NewTreeDialogTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The process id keeps test programs running at the same time apart; the removal that
        // follows clears what an earlier process with the same id may have left.
        m_root = fs::temp_directory_path() / ("newtree_" + std::to_string(QCoreApplication::applicationPid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "bin");
        fs::create_directories(m_root / "tree_templates");
        fs::create_directories(m_root / "samples/more");
        fs::create_directories(m_root / "app_data");
        fs::copy_file(SYLVA_SOURCE_DIR "/data/app_data/sylvaform.png", m_root / "app_data/sylvaform.png");
        // The application object is shared beyond this test, so its folder is kept here and put
        // back in TearDown.
        m_sOldAppFolder = App().m_sApplicationFolder;
        App().m_sApplicationFolder = (m_root / "bin").string();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((m_root / "config").string()));
        // Drops keys stored by a previous test, so each one starts with no recent files and no
        // startup choice.
        QSettings().clear();
    }
    void TearDown() override
    {
        App().m_sApplicationFolder = m_sOldAppFolder;
        fs::remove_all(m_root);
        WidgetTest::TearDown();
    }

    // A model file holding only a thumbnail of the given image bytes (and stated size).
    std::string Model(const std::string& relative, const QByteArray& image = QByteArray(), int nStated = -1)
    {
        const fs::path path = m_root / relative;
        fs::create_directories(path.parent_path());
        LumMasterXMLInterface xml;
        xml.NewDocument("Sylvaform");
        // A negative nStated means the real byte count. Any other value is written as it stands,
        // so the stated size can disagree with the data, for example 2000000000 for a small JPEG.
        xml.WriteChildInt("ThumbnailSize", nStated >= 0 ? nStated : image.size());
        if (!image.isEmpty())
            xml.WriteChildBinary("Thumbnail", image.constData(), static_cast<size_t>(image.size()));
        EXPECT_TRUE(xml.SaveFile(path.string(), true));
        return path.string();
    }
    static QByteArray Jpeg(QColor color, int nWidth = 64, int nHeight = 64)
    {
        QImage image(nWidth, nHeight, QImage::Format_RGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer device(&bytes);
        device.open(QIODevice::WriteOnly);
        image.save(&device, "JPG", 90);
        return bytes;
    }
    // Thumbnails arrive after the dialog is built, so icons may be compared only after this. The
    // buttons must stay alive during the call; an empty list passes at once.
    static void WaitForThumbnails(const std::vector<COpenTreeButton*>& vButtons)
    {
        // qWaitFor keeps processing events between checks, so results can reach the buttons while
        // the test waits. A timeout is recorded as a failure but does not stop the calling test.
        EXPECT_TRUE(QTest::qWaitFor(
            [&vButtons] {
                for (COpenTreeButton* p : vButtons)
                    if (p->IsLoading())
                        return false;
                return true;
            },
            20000));
    }
    // The colour in the middle of a button's icon.
    static QColor IconColor(COpenTreeButton* pButton)
    {
        // QIcon may return a pixmap smaller than the 90 x 90 asked for, so the middle is worked
        // out from the actual image size.
        const QImage image = pButton->icon().pixmap(QSize(90, 90)).toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

    fs::path m_root;
    std::string m_sOldAppFolder;
};

TEST_F(NewTreeDialogTest, RowsLabelsAndRecentList)
{
    // The b file is written before the a file, yet "a template" is expected first, so the row is
    // ordered by name. The .txt file holds a valid model and is still left out, because the
    // extension decides.
    Model("tree_templates/b_template.vpm");
    Model("tree_templates/a_template.vpm");
    Model("tree_templates/not_a_model.txt");
    QStringList recent;
    for (int i = 0; i < 20; ++i)
        recent.push_back(QString::fromStdString(Model("recent/tree_" + std::to_string(100 + i) + ".vpm")));
    QSettings().setValue("recentFileList", recent);

    CNewTreeDialog dialog;
    const std::vector<COpenTreeButton*> templates = dialog.TemplateButtons();
    ASSERT_EQ(templates.size(), 2u);
    EXPECT_EQ(templates[0]->text(), "a template");
    const std::vector<COpenTreeButton*> recents = dialog.RecentButtons();
    // Of the 20 stored paths 16 get a button, in stored order from the first. The limit applies to
    // the display only: the settings still hold all 20.
    EXPECT_EQ(recents.size(), 16u);
    EXPECT_EQ(QSettings().value("recentFileList").toStringList().size(), 20);
    EXPECT_EQ(recents[0]->property("filename").toString(), recent[0]);
    // With no stored choice the box is ticked; the Picture test covers a stored false.
    EXPECT_TRUE(dialog.IsShowOnStartupChecked());
    WaitForThumbnails(templates);
    WaitForThumbnails(recents);

    const struct
    {
        const char* pszFile;
        // Only the last extension is cut, so "a.b.vpm" keeps its inner dot. Underscores become
        // spaces and the ends are trimmed: "_edge_.vpm" turns into " edge " and then "edge".
        const char* pszLabel;
    } labels[] = {{"my_oak_tree.vpm", "my oak tree"}, {"a.b.vpm", "a.b"}, {"_edge_.vpm", "edge"}};
    for (const auto& l : labels)
        EXPECT_EQ(COpenTreeButton::LabelOf(QString::fromLatin1(l.pszFile)), l.pszLabel) << l.pszFile;
    // Created without a parent widget, so the test has to own the button and delete it.
    std::unique_ptr<COpenTreeButton> pLong(
        COpenTreeButton::Create(QString::fromStdString(Model("a_very_long_name_of_a_model_file_indeed.vpm"))));
    // A label too wide for the button is cut to at most 85 pixels and carries an ellipsis, U+2026.
    // The tooltip keeps the whole label, with the full path on its second line.
    EXPECT_LE(pLong->fontMetrics().horizontalAdvance(pLong->text()), 85);
    EXPECT_TRUE(pLong->text().contains(QChar(0x2026)));
    EXPECT_EQ(pLong->toolTip(), "a very long name of a model file indeed\n" +
                                    QString::fromStdString((m_root / "a_very_long_name_of_a_model_file_indeed.vpm").string()));
}

TEST_F(NewTreeDialogTest, EmptyRecentListIsSeededFromTheSamples)
{
    const std::string a = Model("samples/b.vpm");
    // Lies one folder deeper, so the count of two below holds only if the samples are searched
    // with their subfolders and readme.txt is skipped.
    const std::string b = Model("samples/more/a.vpm");
    Model("samples/readme.txt");
    CNewTreeDialog dialog;
    // Read back from the settings, not from the dialog: seeding also stores the list, and does so
    // during construction.
    const QStringList stored = QSettings().value("recentFileList").toStringList();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(dialog.RecentButtons().size(), 2u);
    WaitForThumbnails(dialog.RecentButtons());
}

TEST_F(NewTreeDialogTest, ThumbnailsEmbeddedSideFileNoneAndHostile)
{
    const std::string embedded = Model("recent/red.vpm", Jpeg(Qt::red));
    // Has no embedded picture, so a green icon can come only from the side file Thumb_green.jpg
    // written next.
    const std::string side = Model("recent/green.vpm");
    {
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(Qt::green);
        image.save(QString::fromStdString((m_root / "recent/Thumb_green.jpg").string()), "JPG", 95);
    }
    const std::string none = Model("recent/none.vpm");
    // States far more bytes than its text holds.
    const std::string hostile = Model("recent/hostile.vpm", Jpeg(Qt::blue), 2000000000);
    const std::string garbage = (m_root / "recent/garbage.vpm").string();
    WriteFileBytes(garbage, "\x1f\x8b not really gzip");
    // Only the path is made; no file is ever written there.
    const std::string missing = (m_root / "recent/missing.vpm").string();
    QSettings().setValue("recentFileList", QStringList{QString::fromStdString(embedded), QString::fromStdString(side),
                                                       QString::fromStdString(none), QString::fromStdString(hostile),
                                                       QString::fromStdString(garbage), QString::fromStdString(missing)});

    CNewTreeDialog dialog;
    const std::vector<COpenTreeButton*> buttons = dialog.RecentButtons();
    ASSERT_EQ(buttons.size(), 6u);
    // Button 2 belongs to the model without any picture, so its icon is the placeholder even
    // before loading ends. Comparing button 2 again after the wait shows that loading left it
    // unchanged.
    const QColor placeholder = IconColor(buttons[2]);
    WaitForThumbnails(buttons);
    EXPECT_GT(IconColor(buttons[0]).red(), 200);
    EXPECT_LT(IconColor(buttons[0]).green(), 60);
    EXPECT_GT(IconColor(buttons[1]).green(), 200);
    EXPECT_LT(IconColor(buttons[1]).red(), 60);
    // The indices follow the order of the stored list: none, hostile, garbage, missing. All four
    // must end with the placeholder.
    for (size_t i : {2u, 3u, 4u, 5u})
        EXPECT_EQ(IconColor(buttons[i]), placeholder) << i;
    // The missing model left the recent list; its button stays.
    const QStringList stored = QSettings().value("recentFileList").toStringList();
    // Six paths were stored and one was dropped. A file that exists but cannot be read, such as
    // garbage.vpm, stays in the list.
    EXPECT_EQ(stored.size(), 5);
    EXPECT_FALSE(stored.contains(QString::fromStdString(missing)));
}

TEST_F(NewTreeDialogTest, ClosingWhileThumbnailsLoadReturnsPromptly)
{
    QStringList recent;
    for (int i = 0; i < 16; ++i)
    {
        // Sixteen separate copies, as many as the recent row shows, so every button has a large
        // model of its own to load.
        const std::string path = (m_root / ("big/large_" + std::to_string(i) + ".vpm")).string();
        fs::create_directories(fs::path(path).parent_path());
        fs::copy_file(SYLVA_SOURCE_DIR "/tests/data/models/large_tree.vpm", path);
        recent.push_back(QString::fromStdString(path));
    }
    QSettings().setValue("recentFileList", recent);
    QElapsedTimer clock;
    // Started after the copying, so that the time covers only building and destroying the dialog.
    clock.start();
    {
        // The inner block destroys the dialog before the clock is read. Nothing waits for the
        // thumbnails here, so the destructor runs while loads may still be pending.
        CNewTreeDialog dialog;
        EXPECT_EQ(dialog.RecentButtons().size(), 16u);
    }
    // One parse of a large model at most, with every core busy with the others.
    EXPECT_LT(clock.elapsed(), 15000);
}

TEST_F(NewTreeDialogTest, Picture)
{
    // One template has a picture and the other has none, so the reference image shows both a
    // thumbnail and the placeholder.
    Model("tree_templates/sapling.vpm", Jpeg(QColor(40, 120, 40)));
    Model("tree_templates/palm_tree.vpm");
    QSettings().setValue("recentFileList", QStringList{QString::fromStdString(Model("recent/oak.vpm", Jpeg(Qt::darkYellow)))});
    QSettings().setValue("ShowNewOnStart", false);
    CNewTreeDialog dialog;
    EXPECT_FALSE(dialog.IsShowOnStartupChecked());
    // Both rows must finish loading before the grab, or the image would depend on how many
    // thumbnails had arrived by then.
    WaitForThumbnails(dialog.TemplateButtons());
    WaitForThumbnails(dialog.RecentButtons());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Checked ahead of the image, so a changed window size is reported as such and not just as a
    // picture that differs.
    EXPECT_EQ(dialog.size(), QSize(600, 400));
    EXPECT_TRUE(MatchesReferenceImage(dialog.grab().toImage(),
                                      std::string(SYLVA_TEST_DATA_DIR) + "/dialogs/new_tree.png"));
}

}  // namespace
