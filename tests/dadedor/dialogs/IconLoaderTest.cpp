// The open dialog's thumbnail loader on fixture files: image sizes, model pictures (side file
// first, embedded, none, hostile), the mesh size boundary, and results released by Stop.
#include <filesystem>
#include <string>

#include <FreeImage.h>
#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtTest/QTest>

#include "dadedor/assets/MeshLod.h"
#include "dadedor/dialogs/IconLoader.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestFixtures.h"

namespace {

// Supplies fixture makers that write into the test's own folder and return the full path, so a
// call can be passed straight to LoadThumbnail.
class IconLoaderTest : public SylvaFileTest
{
protected:
    std::string Image(const std::string& name, int nWidth, int nHeight, QColor color = Qt::red)
    {
        QImage image(nWidth, nHeight, QImage::Format_RGB32);
        image.fill(color);
        const std::string path = PathOf(name);
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }
    // ThumbnailSize is written in every case but Thumbnail only when there are bytes, so an empty
    // array gives a model that states size 0 and has no picture element.
    std::string Model(const std::string& name, const QByteArray& jpeg)
    {
        LumMasterXMLInterface xml;
        xml.NewDocument("Sylvaform");
        xml.WriteChildInt("ThumbnailSize", jpeg.size());
        if (!jpeg.isEmpty())
            xml.WriteChildBinary("Thumbnail", jpeg.constData(), static_cast<size_t>(jpeg.size()));
        const std::string path = PathOf(name);
        EXPECT_TRUE(xml.SaveFile(path, true));
        return path;
    }
    // The picture is 40 x 20, not square, so a scaled result also shows whether the proportions
    // were kept. JPEG is lossy, which is why the tests compare colours with thresholds instead of
    // exact values.
    static QByteArray Jpeg(QColor color)
    {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer device(&bytes);
        device.open(QIODevice::WriteOnly);
        image.save(&device, "JPG", 95);
        return bytes;
    }
    // The red, green and blue of the bitmap's middle pixel.
    static QColor Middle(FIBITMAP* p)
    {
        // The bitmap must not be null and must have more than 8 bits per pixel, as
        // FreeImage_GetPixelColor does not fill the colour for palette images. Callers assert the
        // pointer first.
        RGBQUAD c;
        FreeImage_GetPixelColor(p, FreeImage_GetWidth(p) / 2, FreeImage_GetHeight(p) / 2, &c);
        return QColor(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
};

TEST_F(IconLoaderTest, ImagesBecome512OnTheLongerSide)
{
    const struct
    {
        // w and h are the source size, ew and eh the expected one. 1024 x 256 is halved to 512 x
        // 128; 30 x 60 is enlarged by 512/60, giving 256 x 512, so small pictures grow as well.
        int w, h, ew, eh;
    } cases[] = {{256, 256, 512, 512}, {512, 512, 512, 512}, {1024, 256, 512, 128}, {30, 60, 256, 512}};
    for (const auto& c : cases)
    {
        const SIconRequest r = CIconLoader::LoadThumbnail(Image("i.png", c.w, c.h));
        // An assertion that ends the test, since the lines after it read from the bitmap.
        ASSERT_NE(r.m_pBitmap, nullptr) << c.w << "x" << c.h;
        EXPECT_EQ(FreeImage_GetWidth(r.m_pBitmap), static_cast<unsigned>(c.ew));
        EXPECT_EQ(FreeImage_GetHeight(r.m_pBitmap), static_cast<unsigned>(c.eh));
        EXPECT_EQ(FreeImage_GetBPP(r.m_pBitmap), 32u);
    }
    // Not an image, and a picture whose header claims 60000 x 60000: nothing.
    WriteFileBytes(PathOf("x.png"), "not a picture");
    EXPECT_EQ(CIconLoader::LoadThumbnail(PathOf("x.png")).m_pBitmap, nullptr);
    // The length 21 has to be given because the literal contains zero bytes and would otherwise
    // end at the first one. It covers a 4-byte length, the 4-byte chunk name and 13 header bytes,
    // in which 0x0000ea60 is 60000 for width and height. No pixel data follows.
    std::string huge = "\x89PNG\r\n\x1a\n" + std::string("\0\0\0\x0dIHDR\0\0\xea\x60\0\0\xea\x60\x08\x02\0\0\0", 21) +
                       std::string(4, '\0');
    WriteFileBytes(PathOf("huge.png"), huge);
    EXPECT_EQ(CIconLoader::LoadThumbnail(PathOf("huge.png")).m_pBitmap, nullptr);
}

TEST_F(IconLoaderTest, ModelPicturesSideFileFirst)
{
    const std::string both = Model("both.vpm", Jpeg(Qt::blue));
    // The side file is found by name, "Thumb_" plus the model's base name plus ".jpg". It is green
    // while the embedded picture is blue, so the colour tells which source was used.
    Image("Thumb_both.jpg", 64, 64, Qt::green);
    const SIconRequest side = CIconLoader::LoadThumbnail(both);
    ASSERT_NE(side.m_pBitmap, nullptr);
    EXPECT_GT(Middle(side.m_pBitmap).green(), 200);

    const SIconRequest embedded = CIconLoader::LoadThumbnail(Model("blue.vpm", Jpeg(Qt::blue)));
    ASSERT_NE(embedded.m_pBitmap, nullptr);
    EXPECT_GT(Middle(embedded.m_pBitmap).blue(), 200);
    // 40 x 20 scaled by 512/40 = 12.8 gives 512 x 256, the same rule as for plain image files.
    EXPECT_EQ(FreeImage_GetWidth(embedded.m_pBitmap), 512u);
    EXPECT_EQ(FreeImage_GetHeight(embedded.m_pBitmap), 256u);

    EXPECT_EQ(CIconLoader::LoadThumbnail(Model("none.vpm", QByteArray())).m_pBitmap, nullptr);
    // The content starts with the gzip signature and then breaks off into plain text, so unpacking
    // has to fail without yielding a bitmap.
    WriteFileBytes(PathOf("garbage.vpm"), "\x1f\x8b\x08 broken");
    EXPECT_EQ(CIconLoader::LoadThumbnail(PathOf("garbage.vpm")).m_pBitmap, nullptr);
}

TEST_F(IconLoaderTest, MeshSizeBoundaryAndStopReleasesResults)
{
    const std::string quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n";
    // The limit is inclusive: a file of exactly kMaxMeshBytes gives a mesh, one byte more gives
    // none.
    for (const qint64 nBytes : {CIconLoader::kMaxMeshBytes, CIconLoader::kMaxMeshBytes + 1})
    {
        std::string text = quad + "#";
        // Pads the file with one long OBJ comment line. The text so far and the final newline are
        // subtracted, so the total is exactly nBytes and the geometry is the same in both rounds.
        text += std::string(static_cast<size_t>(nBytes) - text.size() - 1, 'x') + "\n";
        WriteFileBytes(PathOf("m.obj"), text);
        const SIconRequest r = CIconLoader::LoadThumbnail(PathOf("m.obj"));
        EXPECT_EQ(r.m_pMesh != nullptr, nBytes == CIconLoader::kMaxMeshBytes) << nBytes;
        if (r.m_pMesh != nullptr)
        {
            // The single four-cornered face is split into two triangles, 2 x 3 = 6 indices.
            EXPECT_EQ(r.m_pMesh->m_vIndices.size(), 6u);
        }
    }

    // Results never taken are released by Stop (the sanitizer build finds a leak otherwise).
    CIconLoader loader;
    for (int i = 0; i < 7; ++i)
        loader.RequestIcon(QString::fromStdString(Image("r" + std::to_string(i) + ".png", 64, 32)));
    loader.RequestIcon(QString::fromStdString(PathOf("m.obj")));
    // TakeResult is asked only once below, without polling, so the work has to be finished before
    // that.
    loader.wait();
    SIconRequest first;
    // Takes just one result and leaves the others in the loader, which gives Stop something to
    // release.
    ASSERT_TRUE(loader.TakeResult(first));
    EXPECT_NE(first.m_pBitmap, nullptr);
    loader.Stop();
    SIconRequest none;
    // After Stop the queue must be empty, even though several results were never fetched.
    EXPECT_FALSE(loader.TakeResult(none));
}

}  // namespace
