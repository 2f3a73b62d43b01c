/*
 * These tests drive CTextureStreamer in two ways: LoadTexture fills in one request on the calling
 * thread, while RequestTexture queues requests whose results are polled with TakeLoadedTexture.
 * Source images are written as PNG files into the fixture's temporary directory, and the results
 * are read from the request's own fields. The pixel buffer holds the levels back to back, largest
 * first, and the test frees it with delete[]. The queue tests therefore free two buffers for a
 * request, the placeholder after sending and the loaded pixels after taking.
 */
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <cmath>
#include <set>
#include <vector>

#include "dadedor/assets/TextureStreamer.h"
#include "tests/support/TestFixtures.h"
#include "tests/support/ThreadCount.h"

namespace {

class TextureStreamerTest : public SylvaTest
{
protected:
    // A PNG whose pixel (x, y) (y = 0 at the top) is colour(x, y).
    template <class F>
    std::string WritePng(const QString& name, int nWidth, int nHeight, F colour)
    {
        // Not premultiplied, so the QRgb values are stored exactly as given, even where the alpha
        // is 0.
        QImage image(nWidth, nHeight, QImage::Format_ARGB32);
        for (int y = 0; y < nHeight; ++y)
        {
            QRgb* pLine = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < nWidth; ++x)
                pLine[x] = colour(x, y);
        }
        const QString path = m_dir.filePath(name);
        // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function
        // returning void.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path.toStdString();
    }

    // The sizes of the chain's levels, from the top level down to the last at least 16 wide and high.
    static std::vector<std::pair<int, int>> Levels(const STextureLoadRequest& r)
    {
        std::vector<std::pair<int, int>> v;
        // Stops as soon as the shorter side drops below 16: 512 x 256 gives 256 x 128, 128 x 64,
        // 64 x 32 and 32 x 16, five levels in all, and 16 x 8 is left out.
        for (int w = static_cast<int>(r.m_fWidth), h = static_cast<int>(r.m_fHeight); w >= 16 && h >= 16; w /= 2, h /= 2)
            v.emplace_back(w, h);
        return v;
    }

    QTemporaryDir m_dir;
};

TEST_F(TextureStreamerTest, ChainSizesFollowTheImagesAndTheCap)
{
    // Each side grows to the next power of two, 300 to 512 and 200 to 256, before the cap applies.
    // Under cap 256 the result is square, as only the width is cut.
    const std::string wide = WritePng("wide.png", 300, 200, [](int, int) { return qRgba(200, 100, 50, 255); });
    // The alpha rises by column: 0, 60, 120, 180.
    const std::string tiny = WritePng("tiny.png", 4, 4, [](int x, int) { return qRgba(0, 0, 0, x * 60); });
    const struct
    {
        const char* m_pszName;
        std::string m_sColor, m_sAlpha;
        int m_nCap;
        int m_nWidth, m_nHeight;
        int m_nLevels;
    } kCases[] = {
        {"300 x 200, cap 4096", wide, "", 4096, 512, 256, 5},
        {"300 x 200, cap 256", wide, "", 256, 256, 256, 5},
        {"300 x 200, no cap (0)", wide, "", 0, 512, 256, 5},
        {"300 x 200, cap 4 is held to 16", wide, "", 4, 16, 16, 1},
        {"two 4 x 4 images", tiny, tiny, 4096, 16, 16, 1},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        STextureLoadRequest request;
        request.m_sColorFile = c.m_sColor;
        request.m_sAlphaFile = c.m_sAlpha;
        request.m_nSizeCap = c.m_nCap;
        CTextureStreamer::LoadTexture(request);
        EXPECT_TRUE(request.m_bLoaded);
        EXPECT_FALSE(request.m_bColorFailed);
        EXPECT_FALSE(request.m_bAlphaFailed);
        EXPECT_EQ(request.m_fWidth, c.m_nWidth);
        EXPECT_EQ(request.m_fHeight, c.m_nHeight);
        EXPECT_EQ(static_cast<int>(Levels(request).size()), c.m_nLevels);
        ASSERT_NE(request.m_puiPixels, nullptr);
        delete[] request.m_puiPixels;
    }
}

TEST_F(TextureStreamerTest, OpaqueColourImageGivesFullAlphaOnEveryLevel)
{
    STextureLoadRequest request;
    request.m_sColorFile = WritePng("wide.png", 300, 200, [](int, int) { return qRgba(200, 100, 50, 255); });
    request.m_nSizeCap = 4096;
    CTextureStreamer::LoadTexture(request);
    EXPECT_EQ(request.m_fColorWidth, 300.0f);
    EXPECT_EQ(request.m_fColorHeight, 200.0f);
    EXPECT_EQ(request.m_fAlphaMin, 1.0f);
    EXPECT_EQ(request.m_fAlphaMax, 1.0f);
    EXPECT_EQ(request.m_fAlphaAverage, 1.0f);
    // The levels lie without gaps, so one running index covers the whole chain: 131072 + 32768 +
    // 8192 + 2048 + 512 = 174592 texels.
    size_t uiTexels = 0;
    for (const auto& level : Levels(request))
        uiTexels += static_cast<size_t>(level.first) * level.second;
    EXPECT_EQ(uiTexels, 512u * 256 + 256 * 128 + 128 * 64 + 64 * 32 + 32 * 16);
    for (size_t i = 0; i < uiTexels; ++i)
        ASSERT_EQ(request.m_puiPixels[i] >> 24, 255u) << "texel " << i;
    // A flat colour stays that colour (B 50, G 100, R 200) through the resampling and the levels.
    const uint32_t uiLast = request.m_puiPixels[uiTexels - 1];
    // Blue is in the lowest byte, then green, red and alpha. The last texel belongs to the 32 x 16
    // level, so it has been through every reduction counted here; the tolerance of 1 allows for
    // rounding.
    EXPECT_NEAR(static_cast<int>(uiLast & 0xFF), 50, 1);
    EXPECT_NEAR(static_cast<int>((uiLast >> 8) & 0xFF), 100, 1);
    EXPECT_NEAR(static_cast<int>((uiLast >> 16) & 0xFF), 200, 1);
    delete[] request.m_puiPixels;
}

TEST_F(TextureStreamerTest, MissingNormalMapGivesFlatNormals)
{
    STextureLoadRequest request;
    request.m_nPairIndex = 1;
    request.m_sColorFile = m_dir.filePath("missing.png").toStdString();
    CTextureStreamer::LoadTexture(request);
    EXPECT_TRUE(request.m_bColorFailed);
    EXPECT_EQ(request.m_fWidth, 16.0f);
    EXPECT_EQ(request.m_fHeight, 16.0f);
    // 256 is the single 16 x 16 level. 0xFF8080FF is opaque with red and green at the middle and
    // blue full, a normal pointing straight out of the surface.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(request.m_puiPixels[i], 0xFF8080FFu) << i;
    delete[] request.m_puiPixels;
}

TEST_F(TextureStreamerTest, NormalLevelsKeepAFlatNormalWhereTheBlockCancels)
{
    // Texels alternate between two opposite normals, so every 2 x 2 block averages to grey.
    STextureLoadRequest request;
    request.m_nPairIndex = 1;
    // White and black stand for (1, 1, 1) and (-1, -1, -1), whose sum has no direction left to
    // normalise.
    request.m_sColorFile = WritePng("opposed.png", 32, 32, [](int x, int y) {
        return (x + y) % 2 ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 255);
    });
    CTextureStreamer::LoadTexture(request);
    ASSERT_EQ(Levels(request).size(), 2u);
    // The offset of 32 * 32 skips the top level, and the mask ignores alpha. Red and green are
    // 0x7F here, one less than the 0x80 of the missing map.
    for (int i = 0; i < 16 * 16; ++i)
        ASSERT_EQ(request.m_puiPixels[32 * 32 + i] & 0xFFFFFFu, 0x7F7FFFu) << i;
    delete[] request.m_puiPixels;
}

TEST_F(TextureStreamerTest, AlphaStatisticsDoNotDependOnTheThreads)
{
    STextureLoadRequest request;
    request.m_sColorFile = WritePng("colour.png", 300, 170, [](int x, int y) { return qRgba(x % 256, y, 7, 255); });
    // Only green varies, so the minimum can lie below the maximum only if green enters the
    // statistics.
    request.m_sAlphaFile = WritePng("alpha.png", 123, 77, [](int x, int y) { return qRgba(0, (x * y) % 256, 0, 255); });
    request.m_nAlphaChannel = 2;
    std::vector<float> vStats;
    std::vector<uint32_t> vFirstChain;
    for (int n : {1, 8})
    {
        const SylvaThreadCount threads(n);
        STextureLoadRequest r = request;
        CTextureStreamer::LoadTexture(r);
        vStats.insert(vStats.end(), {r.m_fAlphaMin, r.m_fAlphaMax, r.m_fAlphaAverage});
        // Each level has a quarter of the texels above it, so the sum tends to 4/3 of the top. For
        // 512 x 256 this gives 174762, which covers the levels down to 2 x 1.
        const size_t uiTexels = static_cast<size_t>(r.m_fWidth * r.m_fHeight * 4 / 3);
        std::vector<uint32_t> vChain(r.m_puiPixels, r.m_puiPixels + uiTexels);
        if (vFirstChain.empty())
            vFirstChain = vChain;
        else
            EXPECT_EQ(vChain, vFirstChain);
        delete[] r.m_puiPixels;
    }
    // Entries 0 to 2 come from one thread and 3 to 5 from eight. The comparison is exact, so even
    // the average must not shift with the way the work is split.
    EXPECT_EQ(vStats[0], vStats[3]);
    EXPECT_EQ(vStats[1], vStats[4]);
    EXPECT_EQ(vStats[2], vStats[5]);
    EXPECT_LT(vStats[0], vStats[1]);
    EXPECT_GT(vStats[2], 0.0f);
    EXPECT_LT(vStats[2], 1.0f);
}

TEST_F(TextureStreamerTest, RequestsGetPlaceholdersAndProgress)
{
    CTextureStreamer streamer;
    STextureLoadRequest none;
    none.m_nPairIndex = 1;
    // Four texels could not hold the 342 read below, so the call has to put another buffer in
    // place of this one.
    none.m_puiPixels = new uint32_t[4];
    streamer.RequestTexture(none, false);
    ASSERT_NE(none.m_puiPixels, nullptr);
    EXPECT_EQ(none.m_fWidth, 16.0f);
    // 16 x 16 x 4/3 is 341.3, rounded up to 342; the levels down to 1 x 1 take 341.
    for (int i = 0; i < 342; ++i)
        ASSERT_EQ(none.m_puiPixels[i], 0xFF8080FFu);
    delete[] none.m_puiPixels;
    float fProgress = 0.0f;
    EXPECT_FALSE(streamer.GetProgress(&fProgress));  // nothing was queued
    EXPECT_EQ(fProgress, 1.0f);

    // The values follow (100 - n) / (100 + n), for example 80 / 120 = 0.667 for 20, and stay at 0
    // from 100 on.
    const struct
    {
        size_t n;
        float f;
    } kProgress[] = {{0, 1.0f}, {1, 0.980f}, {20, 0.667f}, {50, 0.333f}, {100, 0.0f}, {500, 0.0f}};
    for (const auto& c : kProgress)
        EXPECT_NEAR(CTextureStreamer::ProgressForQueued(c.n), c.f, 0.0005f) << c.n;
}

TEST_F(TextureStreamerTest, EveryRequestSentWhileTheWorkerLeavesArrivesOnce)
{
    const std::string tiny = WritePng("tiny.png", 4, 4, [](int, int) { return qRgba(9, 9, 9, 255); });
    CTextureStreamer streamer;
    std::set<int> received;
    int nDuplicates = 0;
    const auto collect = [&] {
        STextureLoadRequest result;
        while (streamer.TakeLoadedTexture(result))
        {
            // The insertion reports false for an id already present, which counts as a duplicate.
            nDuplicates += received.insert(result.m_nMaterialId).second ? 0 : 1;
            delete[] result.m_puiPixels;
        }
    };
    const int kRequests = 400;
    // The pauses vary from 50 to 210 microseconds (50, 130, 210, 90, 170 for i = 0, 7, 14, 21,
    // 28), so that requests meet the worker at different moments.
    for (int i = 0; i < kRequests; ++i)
    {
        STextureLoadRequest request;
        request.m_nMaterialId = i;
        request.m_sColorFile = tiny;
        streamer.RequestTexture(request, false);
        delete[] request.m_puiPixels;  // the placeholder
        // Every few requests the queue runs dry, so requests meet a worker that is leaving.
        if (i % 7 == 0)
            QThread::usleep(static_cast<unsigned long>(50 + (i % 5) * 40));
        collect();
    }
    QElapsedTimer timer;
    timer.start();
    // The time limit turns a lost request into a failed count instead of an endless wait.
    while (static_cast<int>(received.size()) < kRequests && timer.elapsed() < 60000)
    {
        QThread::msleep(2);
        collect();
    }
    EXPECT_EQ(static_cast<int>(received.size()), kRequests);
    EXPECT_EQ(nDuplicates, 0);
}

TEST_F(TextureStreamerTest, ColourTexturesLoadFirst)
{
    const std::string tiny = WritePng("tiny.png", 4, 4, [](int, int) { return qRgba(9, 9, 9, 255); });
    // A large first texture keeps the worker busy while the others are queued, also on a
    // loaded machine (at 2048 x 2048 it did not, about once in twenty runs).
    const std::string large =
        WritePng("large.png", 4096, 4096, [](int x, int y) { return qRgba(x & 255, y & 255, (x ^ y) & 255, 255); });
    std::vector<int> vOrder;
    {
        CTextureStreamer streamer;
        STextureLoadRequest first;
        first.m_nMaterialId = 99;
        first.m_nPairIndex = 4;
        first.m_sColorFile = large;
        streamer.RequestTexture(first, false);
        delete[] first.m_puiPixels;
        // Queued while that one loads, the later requests are sorted before they start.
        for (int i = 0; i < 30; ++i)
        {
            STextureLoadRequest request;
            request.m_nMaterialId = i;
            // Pairs are queued as 4, 3, 2, 1, 0 over and over, against the expected order, so
            // arrival order alone cannot pass.
            request.m_nPairIndex = 4 - i % 5;
            request.m_sColorFile = tiny;
            if (i % 2)
                request.m_sAlphaFile = tiny;
            streamer.RequestTexture(request, false);
            delete[] request.m_puiPixels;
        }
        QElapsedTimer timer;
        timer.start();
        STextureLoadRequest result;
        while (vOrder.size() < 31 && timer.elapsed() < 60000)
        {
            if (streamer.TakeLoadedTexture(result))
            {
                // The pair index outweighs the file count: pair 3 with one file gives 31 and sorts
                // before pair 4 with one file, 41.
                vOrder.push_back(result.m_nPairIndex * 10 + result.FileCount());
                delete[] result.m_puiPixels;
            }
            else
            {
                QThread::msleep(1);
            }
        }
    }
    ASSERT_EQ(vOrder.size(), 31u);
    // After the large first one the order never goes back.
    int nDescents = 0;
    for (size_t i = 1; i < vOrder.size(); ++i)
        nDescents += vOrder[i] < vOrder[i - 1] ? 1 : 0;
    // The one descent allowed is the step from the large texture, 41, to the first of the sorted
    // requests.
    EXPECT_LE(nDescents, 1);
}

} // namespace
