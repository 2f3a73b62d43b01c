// The geometry buffers without GL: packing, the array checks and what reaches the GL side,
// through a GL side that records its calls.
#include <cstring>

#include "lumcommon_source/LumGeometryBuffer.h"
#include "tests/support/TestFixtures.h"

namespace {

class RecordingGl : public LumGeometryBufferGl
{
public:
    uint32_t UploadVertexBuffer(const void* pData, size_t nBytes, std::string& sFailure) override
    {
        const unsigned char* p = static_cast<const unsigned char*>(pData);
        m_vUploaded.assign(p, p + nBytes);
        sFailure = m_sFailure;
        return 42;
    }
    void DeleteBuffer(uint32_t uiName) override { m_vDeleted.push_back(uiName); }
    void DrawImmediate(int32_t nKind, const SLumVertexArrays& arrays, const std::vector<int32_t>& vIndices) override
    {
        m_vKinds.push_back(nKind);
        m_vDrawnIndices = vIndices;
        m_nCoordSize = arrays.m_nCoordSize;
    }

    std::vector<unsigned char> m_vUploaded;
    std::vector<uint32_t> m_vDeleted;
    std::vector<int32_t> m_vKinds;
    std::vector<int32_t> m_vDrawnIndices;
    int32_t m_nCoordSize = 0;
    std::string m_sFailure;
};

class GeometryBufferTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        App().m_bUseGLBufferObjects = true;
        LumGeometryBufferGl::Install(&m_gl);
    }
    void TearDown() override { LumGeometryBufferGl::Install(nullptr); }

    // Ten vertices: positions of three floats, colours and normals.
    static void FillTen(LumImmediateModeBuffer& buffer)
    {
        std::vector<float> coords, normals;
        std::vector<uint32_t> colors;
        for (int i = 0; i < 10; ++i)
        {
            coords.insert(coords.end(), {float(i), 0.5f, -1.0f});
            normals.insert(normals.end(), {0.0f, 0.0f, float(i)});
            colors.push_back(0xFF000000u | uint32_t(i));
        }
        buffer.SetPositions(coords, 3);
        buffer.SetColors(colors);
        buffer.SetNormals(normals);
    }

    RecordingGl m_gl;
};

float FloatAt(const std::vector<unsigned char>& bytes, size_t at)
{
    float f;
    std::memcpy(&f, bytes.data() + at, 4);
    return f;
}

TEST_F(GeometryBufferTest, BufferWithoutPositionsPacksNothing)
{
    LumImmediateModeBuffer buffer(200);
    EXPECT_EQ(buffer.GetVertexCount(), 0);
    buffer.FinishVertices();
    EXPECT_TRUE(m_gl.m_vUploaded.empty());
    EXPECT_EQ(buffer.GetVertexSize(), -1);
    EXPECT_FALSE(buffer.IsPacked());
}

TEST_F(GeometryBufferTest, PositionsColoursAndNormalsInterleaveInTwentyEightBytes)
{
    LumImmediateModeBuffer buffer(10);
    FillTen(buffer);
    EXPECT_EQ(buffer.GetVertexCount(), 10);
    buffer.FinishVertices();
    EXPECT_EQ(buffer.GetVertexSize(), 28);
    EXPECT_EQ(buffer.GetPositionOffset(), 0);
    EXPECT_EQ(buffer.GetColorOffset(), 12);
    EXPECT_EQ(buffer.GetNormalOffset(), 16);
    EXPECT_EQ(buffer.GetTexCoordOffset(0), -1);
    EXPECT_EQ(buffer.GetVertexBufferBytes(), 280);
    EXPECT_EQ(buffer.GetVertexBufferName(), 42u);
    ASSERT_EQ(m_gl.m_vUploaded.size(), 280u);
    // Vertex 7: position (7, 0.5, -1), colour byte 7, normal z 7.
    EXPECT_EQ(FloatAt(m_gl.m_vUploaded, 7 * 28), 7.0f);
    EXPECT_EQ(FloatAt(m_gl.m_vUploaded, 7 * 28 + 8), -1.0f);
    EXPECT_EQ(m_gl.m_vUploaded[7 * 28 + 12], 7);
    EXPECT_EQ(m_gl.m_vUploaded[7 * 28 + 15], 0xFF);
    EXPECT_EQ(FloatAt(m_gl.m_vUploaded, 7 * 28 + 24), 7.0f);
    EXPECT_TRUE(buffer.IsPacked());
    EXPECT_TRUE(App().Messages().empty());
    EXPECT_TRUE(App().m_vRenderingFailures.empty());
}

TEST_F(GeometryBufferTest, TextureCoordinateSetsFollowInSetOrder)
{
    LumImmediateModeBuffer buffer(0);
    buffer.SetPositions({0, 0, 0, 1, 1, 1, 1, 1}, 4);
    buffer.SetTexCoords(3, {0.25f, 0.75f}, 1);
    buffer.SetTexCoords(1, {1, 2, 3, 4}, 2);
    buffer.SetTexCoords(2, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 5);  // five floats: ignored
    buffer.FinishVertices();
    EXPECT_EQ(buffer.GetVertexSize(), 16 + 8 + 4);
    EXPECT_EQ(buffer.GetTexCoordOffset(1), 16);
    EXPECT_EQ(buffer.GetTexCoordOffset(3), 24);
    EXPECT_EQ(buffer.GetTexCoordOffset(2), -1);
    ASSERT_EQ(m_gl.m_vUploaded.size(), 56u);
    EXPECT_EQ(FloatAt(m_gl.m_vUploaded, 28 + 20), 4.0f);
    EXPECT_EQ(FloatAt(m_gl.m_vUploaded, 28 + 24), 0.75f);
}

TEST_F(GeometryBufferTest, ArraysOfTheWrongLengthAreReportedAndNotPacked)
{
    const struct
    {
        const char* m_pszWhat;
        std::vector<uint32_t> m_vColors;
        std::vector<float> m_vNormals;
        std::vector<float> m_vTexCoords;
        const char* m_pszRule;
    } kCases[] = {
        {"colours", {1, 2}, {}, {}, "m_vColors.empty( )"},
        {"normals", {}, {0, 0, 1}, {}, "m_vNormals.empty( )"},
        {"texture coordinates", {}, {}, {0, 1, 2}, "m_avTexCoords[i].empty( )"},
    };
    for (const auto& c : kCases)
    {
        App().Reset();
        App().m_bUseGLBufferObjects = true;
        m_gl.m_vUploaded.clear();
        LumImmediateModeBuffer buffer(4);
        buffer.SetPositions({0, 0, 0, 1, 0, 0, 1, 1, 0}, 3);
        buffer.SetColors(c.m_vColors);
        buffer.SetNormals(c.m_vNormals);
        if (!c.m_vTexCoords.empty())
            buffer.SetTexCoords(0, c.m_vTexCoords, 2);
        buffer.SetIndices({0, 1, 2});
        buffer.FinishVertices();
        EXPECT_TRUE(m_gl.m_vUploaded.empty()) << c.m_pszWhat;
        EXPECT_FALSE(buffer.IsPacked()) << c.m_pszWhat;
        EXPECT_NE(App().AllText().find(c.m_pszRule), std::string::npos) << c.m_pszWhat << ": " << App().AllText();
        EXPECT_FALSE(buffer.Render(6)) << c.m_pszWhat << ": drawing would read past the short array";
        EXPECT_TRUE(m_gl.m_vKinds.empty()) << c.m_pszWhat;
    }
}

TEST_F(GeometryBufferTest, NothingIsPackedWithoutBufferObjects)
{
    App().m_bUseGLBufferObjects = false;
    LumImmediateModeBuffer buffer(10);
    FillTen(buffer);
    buffer.FinishVertices();
    EXPECT_TRUE(m_gl.m_vUploaded.empty());
    EXPECT_FALSE(buffer.IsPacked());
    EXPECT_EQ(buffer.GetVertexBufferBytes(), 0);
}

TEST_F(GeometryBufferTest, FailedUploadIsReportedAndItsSizeKept)
{
    m_gl.m_sFailure = "OpenGL failed to allocate 0.0 MB of video RAM\n";
    {
        LumImmediateModeBuffer buffer(10);
        FillTen(buffer);
        buffer.FinishVertices();
        EXPECT_EQ(buffer.GetVertexBufferBytes(), 280);
        ASSERT_EQ(App().m_vRenderingFailures.size(), 1u);
        EXPECT_EQ(App().m_vRenderingFailures[0], m_gl.m_sFailure);
    }
    EXPECT_EQ(m_gl.m_vDeleted, (std::vector<uint32_t>{42})) << "the buffer object goes with the buffer";
}

TEST_F(GeometryBufferTest, RenderDrawsOnlyCheckedIndicesOfArraysStillThere)
{
    LumImmediateModeBuffer buffer(10);
    EXPECT_TRUE(buffer.Render(6)) << "an empty index list draws nothing and answers true";
    EXPECT_TRUE(m_gl.m_vKinds.empty());

    FillTen(buffer);
    buffer.SetIndices({0, 9, 5});
    EXPECT_TRUE(buffer.Render(6));
    EXPECT_EQ(m_gl.m_vKinds, (std::vector<int32_t>{6}));
    EXPECT_EQ(m_gl.m_vDrawnIndices, (std::vector<int32_t>{0, 9, 5}));
    EXPECT_EQ(m_gl.m_nCoordSize, 3);

    const std::vector<int32_t> kBadLists[] = {{0, 10, 1}, {-1, 0, 1}};
    for (const std::vector<int32_t>& vBad : kBadLists)
    {
        buffer.SetIndices(vBad);
        EXPECT_FALSE(buffer.Render(6)) << vBad[0] << "," << vBad[1];
    }
    EXPECT_EQ(m_gl.m_vKinds.size(), 1u);

    buffer.SetIndices({0, 1, 2});
    buffer.FinishVertices();
    ASSERT_TRUE(buffer.IsPacked());
    EXPECT_FALSE(buffer.Render(6)) << "the arrays were packed away";
    EXPECT_EQ(m_gl.m_vKinds.size(), 1u);
}

} // namespace
