// The open dialog's thumbnails of mesh files: the mesh drawn off screen, grey on the blue
// backdrop, for FBX files as for OBJ files.
#include <filesystem>
#include <string>

#include <QtGui/QImage>
#include <QtTest/QTest>

#include "dadedor/dialogs/DirectoryView.h"
#include "dadedor/dialogs/DriveScanner.h"
#include "tests/dadedor/property_ui/WidgetTest.h"
#include "tests/support/TestFiles.h"

namespace
{
namespace fs = std::filesystem;

using MeshThumbnailsTest = WidgetTest;

// The share of the picture's outer rows and columns (8 pixels deep) that are the backdrop
// (0.2, 0.3, 0.4 within 6 levels), and whether the middle has the grey of the lit mesh.
double BackdropShare(const QImage& image)
{
    int nBorder = 0, nBackdrop = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            if (x >= 8 && y >= 8 && x < image.width() - 8 && y < image.height() - 8)
                continue;
            const QRgb c = image.pixel(x, y);
            ++nBorder;
            nBackdrop += std::abs(qRed(c) - 51) <= 6 && std::abs(qGreen(c) - 76) <= 6 && std::abs(qBlue(c) - 102) <= 6;
        }
    return nBorder > 0 ? static_cast<double>(nBackdrop) / nBorder : 0.0;
}
int GreyPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb c = image.pixel(x, y);
            n += qRed(c) > 110 && std::abs(qRed(c) - qGreen(c)) <= 8 && std::abs(qGreen(c) - qBlue(c)) <= 8;
        }
    return n;
}
}  // namespace

// Stated tolerance: 98 % of the border is the backdrop, and at least 1 % of the picture is the
// mesh's grey.
TEST_F(MeshThumbnailsTest, FbxAndObjMeshesGetPicturesOfTheMesh)
{
    const fs::path folder = fs::temp_directory_path() / ("mesh_thumbnails_" + std::to_string(QCoreApplication::applicationPid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* pszFile : {"fbx/small_tree.fbx", "fbx/blender_fixture.fbx", "meshes/tent_no_normals.obj"})
        fs::copy_file(fs::path(SYLVA_TEST_DATA_DIR) / pszFile, folder / fs::path(pszFile).filename());
    CDirectoryView view;
    view.resize(800, 600);
    view.SetIconSize(128);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.SetFolder(QString::fromStdString(folder.string()), QString());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            view.update();
            int nDone = 0;
            for (int i = 0; i < view.EntryCount(); ++i)
                nDone += view.EntryKind(i) == CDirectoryView::ENTRY_THUMBNAIL;
            return view.EntryCount() == 3 && nDone == 3;
        },
        30000));
    for (int i = 0; i < view.EntryCount(); ++i)
    {
        SCOPED_TRACE(view.EntryPath(i).toStdString());
        const QImage picture = view.EntryThumbnail(i);
        ASSERT_EQ(picture.size(), QSize(512, 512));
        picture.save(QString::fromStdString((folder / ("thumbnail_" + std::to_string(i) + ".png")).string()));
        EXPECT_GE(BackdropShare(picture), 0.98);
        EXPECT_GE(GreyPixels(picture), 512 * 512 / 100);
    }
    fs::remove_all(folder);
}
