#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "dadedor/branch/BranchRingDisplacement.h"
#include "dadedor/branch/BranchSkinFrames.h"
#include "dadedor/branch/BranchWeldedV.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMatrix3.h"
#include "tests/dadedor/node_core/SkinTestMeshes.h"
#include "tests/support/TestFixtures.h"

namespace {

using skintest::CRandom;
using namespace SkinFrames;

// Inputs for the frame tests: special values in any coordinate, ordinary vectors, and the
// degenerate cases (zero vectors, parallel tangent and up, a target opposite the frame).
class CFrameInputs
{
public:
    explicit CFrameInputs(uint32_t uiSeed) : m_rnd(uiSeed) {}

    LumVector3 Vector(int nKind)
    {
        switch (nKind)
        {
        case 0: return {Coordinate(), Coordinate(), Coordinate()};
        case 1: return m_rnd.Point(3.0f);
        default: return m_rnd.Direction() * m_rnd.Uniform(1e-6f, 2.0f);
        }
    }
    // A frame whose three rows are Vector(nKind)'s.
    LumMatrix3 Frame(int nKind)
    {
        LumMatrix3 m;
        for (int r = 0; r < 3; ++r)
            m.SetRow(r, Vector(nKind));
        return m;
    }
    float Coordinate()
    {
        static const float kSpecial[] = {0.0f,
                                         -0.0f,
                                         1e-45f,
                                         -1e-45f,
                                         1e-38f,
                                         1e-20f,
                                         1.0f,
                                         -1.0f,
                                         3e38f,
                                         -3e38f,
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::quiet_NaN()};
        const uint32_t k = m_rnd.Next() >> 24;
        return k < 100 ? kSpecial[k % (sizeof(kSpecial) / sizeof(kSpecial[0]))] : m_rnd.Uniform(-2.0f, 2.0f);
    }
    // A weight from the ends of its range or inside it.
    float Weight()
    {
        static const float kWeights[] = {0.0f, 1.0f, 0.99999f, 0.5f};
        const uint32_t k = m_rnd.Next() >> 28;
        return k < 4 ? kWeights[k] : m_rnd.Uniform(0.0f, 1.0f);
    }
    CRandom m_rnd;
};

// Word for word; a NaN matches any NaN (which NaN two NaN operands give depends on the operand
// order the compiler picks).
bool SameBits(const SFrameOutput& a, const SFrameOutput& b)
{
    const float* pa = &a.normal.x;
    const float* pb = &b.normal.x;
    for (int i = 0; i < 9; ++i)
        if (std::memcmp(pa + i, pb + i, sizeof(float)) != 0 && !(std::isnan(pa[i]) && std::isnan(pb[i])))
            return false;
    return true;
}

// The three vectors of a frame, for a failure's message.
std::string Describe(const SFrameOutput& a)
{
    std::string s;
    for (const LumVector3& v : {a.normal, a.binormal, a.tangent})
        s += "(" + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + ")";
    return s;
}

// The paths this processor runs: each must give the one-vertex bits.
std::vector<EKernelPath> Paths()
{
    std::vector<EKernelPath> v = {EKernelPath::Default};
    for (EKernelPath path : {EKernelPath::Wide, EKernelPath::Widest})
        if (HasKernelPath(path))
            v.push_back(path);
    return v;
}

// Lane i of rows c0, c0 + 1, c0 + 2 of a block.
LumVector3 RowVector(const std::vector<float>& v, size_t uStride, int c0, size_t i)
{
    return {v[c0 * uStride + i], v[(c0 + 1) * uStride + i], v[(c0 + 2) * uStride + i]};
}

void SetRowVector(std::vector<float>& v, size_t uStride, int c0, size_t i, const LumVector3& a)
{
    v[c0 * uStride + i] = a.x;
    v[(c0 + 1) * uStride + i] = a.y;
    v[(c0 + 2) * uStride + i] = a.z;
}

// Blocks of 8 to 24 lanes at a stride above the count, so that a lane or row out of place shows;
// the kernel without the fallback rows beside the one with them.
TEST(BranchSkinFramesTest, RingFrameRowsGiveTheOneVertexBitsOnEveryPath)
{
    for (const EKernelPath path : Paths())
    {
        CFrameInputs inputs(45);
        int nFallbacks = 0, nClean = 0;
        for (int nRound = 0; nRound < 2000; ++nRound)
        {
            const int nKind = nRound % 3;
            const size_t uCount = 8 * (1 + nRound % 3), uStride = uCount + 8;
            std::vector<SFrameInput> vIn(uCount);
            std::vector<LumVector3> vFallback(uCount), vSpine(uCount);
            std::vector<float> vWeight(uCount);
            std::vector<float> vRows(kSkinFrameInputRows * uStride, -7.0f), vOut(kFrameOutputRows * uStride, -7.0f);
            // Each lane its own ring's fallback, spine direction and weight, or every lane the same.
            const bool bOneRing = (nRound & 8) != 0;
            for (size_t i = 0; i < uCount; ++i)
            {
                SFrameInput& in = vIn[i];
                in.tangent = inputs.Vector(nKind);
                const uint32_t uiShape = inputs.m_rnd.Next() >> 29;
                // Up along the tangent, zero, or free.
                in.up = uiShape == 0 ? in.tangent * 2.0f : uiShape == 1 ? LumVector3{} : inputs.Vector(nKind);
                if (i == 0 || !bOneRing)
                {
                    vFallback[i] = inputs.Vector(nKind).Normalized();
                    vSpine[i] = inputs.Vector(nKind).Normalized();
                    vWeight[i] = inputs.Weight();
                }
                else
                {
                    vFallback[i] = vFallback[0];
                    vSpine[i] = vSpine[0];
                    vWeight[i] = vWeight[0];
                }
                SetRowVector(vRows, uStride, 0, i, in.tangent);
                SetRowVector(vRows, uStride, 3, i, in.up);
                SetRowVector(vRows, uStride, 6, i, vFallback[i]);
                SetRowVector(vRows, uStride, 9, i, vSpine[i]);
                vRows[12 * uStride + i] = vWeight[i];
            }
            const bool bFlipped = (nRound & 4) != 0;
            SkinFrameRows(vRows.data(), vOut.data(), uStride, uCount, bFlipped, path);
            for (size_t i = 0; i < uStride; ++i)
            {
                if (i >= uCount)
                {
                    for (int c = 0; c < 9; ++c)
                        ASSERT_EQ(vOut[c * uStride + i], -7.0f) << "padding written, round " << nRound;
                    continue;
                }
                const SFrameOutput out = {RowVector(vOut, uStride, 0, i), RowVector(vOut, uStride, 3, i),
                                          RowVector(vOut, uStride, 6, i)};
                const SFrameOutput expected = SkinFrame(vIn[i], vFallback[i], vSpine[i], vWeight[i], bFlipped);
                ASSERT_TRUE(SameBits(out, expected)) << Describe(out) << " against " << Describe(expected) << " path "
                                                     << static_cast<int>(path) << " round " << nRound << " lane " << i;
                nFallbacks += vIn[i].tangent.Cross(vIn[i].up).Normalized() == LumVector3{};
            }
            // Without the fallback rows (poisoned): true exactly when no lane below uValid needs
            // its fallback, and then those lanes' bits; lanes from uValid on do not count.
            const size_t uValid = (nRound & 16) != 0 ? uCount : static_cast<size_t>(1 + nRound % 3);
            bool bNeeded = false;
            for (size_t i = 0; i < uValid; ++i)
                bNeeded |= vIn[i].tangent.Cross(vIn[i].up).Normalized() == LumVector3{};
            std::vector<float> vPoisoned = vRows, vOutWithout(kFrameOutputRows * uStride, -7.0f);
            for (size_t k = 6 * uStride; k < 9 * uStride; ++k)
                vPoisoned[k] = std::numeric_limits<float>::quiet_NaN();
            // Without the tangents (odd rounds) their rows keep their bits.
            const bool bTangents = (nRound & 1) == 0;
            const bool bAnswer = SkinFrameRowsWithoutFallback(vPoisoned.data(), vOutWithout.data(), uStride, uCount, uValid,
                                                              bFlipped, bTangents, path);
            ASSERT_EQ(bAnswer, !bNeeded) << "round " << nRound;
            nClean += bAnswer;
            for (size_t i = 0; i < uValid && bAnswer; ++i)
                for (int c = 0; c < 9; ++c)
                {
                    const float fExpected = bTangents || c < 6 ? vOut[c * uStride + i] : -7.0f;
                    ASSERT_EQ(std::memcmp(&vOutWithout[c * uStride + i], &fExpected, sizeof(float)), 0)
                        << "round " << nRound << " lane " << i << " row " << c;
                }
        }
        EXPECT_GT(nFallbacks, 1500);
        EXPECT_GT(nClean, 300);
    }
}

TEST(BranchSkinFramesTest, WeldBlendRowsGiveTheOneVertexBitsOnEveryPath)
{
    for (const EKernelPath path : Paths())
    {
        CFrameInputs inputs(46);
        int nOpposite = 0;
        for (int nRound = 0; nRound < 2000; ++nRound)
        {
            const int nKind = nRound % 3;
            const size_t uCount = 8 * (1 + nRound % 3), uStride = uCount + 8;
            std::vector<SBlendInput> vIn(uCount);
            std::vector<float> vFraction(uCount);
            std::vector<float> vRows(kBlendFrameInputRows * uStride, -7.0f), vOut(kFrameOutputRows * uStride, -7.0f);
            for (size_t i = 0; i < uCount; ++i)
            {
                SBlendInput& in = vIn[i];
                in.normal = inputs.Vector(nKind);
                in.binormal = inputs.Vector(nKind);
                // A target opposite the frame cancels it half way.
                const bool bOpposite = (inputs.m_rnd.Next() >> 29) == 0;
                in.targetNormal = bOpposite ? -in.normal : inputs.Vector(nKind);
                in.targetBinormal = bOpposite ? -in.binormal : inputs.Vector(nKind);
                nOpposite += bOpposite;
                vFraction[i] = (nRound & 1) != 0 ? 0.5f : inputs.Weight();
                SetRowVector(vRows, uStride, 0, i, in.normal);
                SetRowVector(vRows, uStride, 3, i, in.binormal);
                SetRowVector(vRows, uStride, 6, i, in.targetNormal);
                SetRowVector(vRows, uStride, 9, i, in.targetBinormal);
                vRows[12 * uStride + i] = vFraction[i];
            }
            BlendFrameRows(vRows.data(), vOut.data(), uStride, uCount, path);
            for (size_t i = 0; i < uCount; ++i)
            {
                const SFrameOutput out = {RowVector(vOut, uStride, 0, i), RowVector(vOut, uStride, 3, i),
                                          RowVector(vOut, uStride, 6, i)};
                ASSERT_TRUE(SameBits(out, BlendFrame(vIn[i], vFraction[i])))
                    << "path " << static_cast<int>(path) << " round " << nRound << " lane " << i;
            }
        }
        EXPECT_GT(nOpposite, 3000);
    }
}

}  // namespace

// A tip ring's tangent against RotateZ's second row, bit for bit (a NaN matches any NaN), at
// each sample's turn of rings of several counts, with RotateZ's cosine and sine taken from the
// turned identity: frames with signed zeros, infinities and NaN (which RotateZ's own zero turn
// treats apart) and ordinary ones; TurnedRows the same in every lane of a ring, four lanes at a
// time from four samples on, the lanes beside the ring untouched.
TEST(BranchSkinFramesTest, TurnedRowIsRotateZsSecondRow)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<LumMatrix3> vFrames = {LumMatrix3(),
                                       LumMatrix3::FromArray(std::vector<float>{-0.0f, 1, 0, -1, -0.0f, 0, 0, 0, -1}.data()),
                                       LumMatrix3::FromArray(std::vector<float>{0, -0.0f, 1, 1, 0, -0.0f, 0, 1, 0}.data()),
                                       LumMatrix3::FromArray(std::vector<float>{1, 0, 0, 0, 1, 0, inf, 0, -inf}.data()),
                                       LumMatrix3::FromArray(std::vector<float>{nan, 0, 0, 0, 1, 0, 0, 0, 1}.data()),
                                       LumMatrix3::FromArray(std::vector<float>{3e38f, -3e38f, 1, 1e-45f, 2, -0.0f, 0, nan, 1}.data())};
    CFrameInputs inputs(31);
    for (int i = 0; i < 20; ++i)
        vFrames.push_back(inputs.Frame(i % 3));
    for (int nCount : {2, 3, 4, 5, 7, 12, 33})
    {
        // A ring's (cosine, sine) pairs, and TurnedRows of each frame at lane 3 of rows with
        // guard lanes.
        std::vector<float> vTurn;
        const size_t uStride = static_cast<size_t>(nCount) + 8;
        std::vector<std::vector<float>> vRows(vFrames.size(), std::vector<float>(3 * uStride, -7.0f));
        for (int k = 0; k < nCount; ++k)
        {
            LumMatrix3 turn;
            turn.RotateZ(360.0f * (static_cast<float>(k) / static_cast<float>(nCount - 1)));
            vTurn.push_back(turn.m_af[0]);
            vTurn.push_back(turn.m_af[1]);
        }
        for (size_t f = 0; f < vFrames.size(); ++f)
            TurnedRows(vFrames[f].m_af, vTurn.data(), nCount, vRows[f].data() + 3, uStride);
        for (int k = 0; k < nCount; ++k)
        {
            const float fDegrees = 360.0f * (static_cast<float>(k) / static_cast<float>(nCount - 1));
            for (size_t f = 0; f < vFrames.size(); ++f)
            {
                LumMatrix3 expected = vFrames[f];
                expected.RotateZ(fDegrees);
                const LumVector3 row = TurnedRow1(vFrames[f].m_af, vTurn[2 * k], vTurn[2 * k + 1]);
                for (int j = 0; j < 3; ++j)
                {
                    const float a = row[j], b = expected.At(1, j), c = vRows[f][j * uStride + 3 + k];
                    EXPECT_TRUE(std::memcmp(&a, &b, sizeof(a)) == 0 || (std::isnan(a) && std::isnan(b)))
                        << "frame " << f << " sample " << k << " of " << nCount << " word " << j << ": " << a << " against "
                        << b;
                    EXPECT_TRUE(std::memcmp(&c, &b, sizeof(c)) == 0 || (std::isnan(c) && std::isnan(b)))
                        << "rows, frame " << f << " sample " << k << " of " << nCount << " word " << j;
                }
            }
        }
        // The lanes around the ring's keep their bits.
        for (size_t f = 0; f < vFrames.size(); ++f)
            for (size_t j = 0; j < 3; ++j)
                for (size_t l = 0; l < uStride; ++l)
                {
                    const bool bBeside = l < 3 || l >= 3 + static_cast<size_t>(nCount);
                    EXPECT_TRUE(!bBeside || vRows[f][j * uStride + l] == -7.0f) << "frame " << f << " word " << j << " lane " << l;
                }
    }
}

// TurnedRowsEight from the turns as rows against TurnedRows from the (cosine, sine) pairs, bit
// for bit, on every path: rings of 1 to 8 samples written at lanes 0 and 5 of rows with guard
// lanes, frames with signed zeros, infinities and NaN; the lanes beside the ring untouched.
TEST(BranchSkinFramesTest, TurnedRowsEightGiveTurnedRowsBits)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<LumMatrix3> vFrames = {LumMatrix3(),
                                       LumMatrix3::FromArray(std::vector<float>{-0.0f, 1, 0, -1, -0.0f, 0, 0, 0, -1}.data()),
                                       LumMatrix3::FromArray(std::vector<float>{1, 0, 0, 0, 1, 0, inf, 0, -inf}.data()),
                                       LumMatrix3::FromArray(std::vector<float>{3e38f, -3e38f, 1, 1e-45f, 2, -0.0f, 0, nan, 1}.data())};
    CFrameInputs inputs(53);
    for (int i = 0; i < 12; ++i)
        vFrames.push_back(inputs.Frame(i % 3));
    for (EKernelPath path : Paths())
        for (int nCount = 1; nCount <= 8; ++nCount)
            for (size_t uLane : {size_t(0), size_t(5)})
            {
                SCOPED_TRACE("path " + std::to_string(static_cast<int>(path)) + ", " + std::to_string(nCount) +
                             " samples, lane " + std::to_string(uLane));
                std::vector<float> vTurn;
                float afTurnRows[16] = {};
                for (int k = 0; k < nCount; ++k)
                {
                    LumMatrix3 turn;
                    turn.RotateZ(nCount > 1 ? 360.0f * (static_cast<float>(k) / static_cast<float>(nCount - 1)) : 0.0f);
                    vTurn.push_back(turn.m_af[0]);
                    vTurn.push_back(turn.m_af[1]);
                    afTurnRows[k] = turn.m_af[0];
                    afTurnRows[8 + k] = -turn.m_af[1];
                }
                const size_t uStride = 16;
                for (const LumMatrix3& frame : vFrames)
                {
                    std::vector<float> vExpected(3 * uStride, -7.0f), vRows(3 * uStride, -7.0f);
                    TurnedRows(frame.m_af, vTurn.data(), nCount, vExpected.data() + uLane, uStride);
                    TurnedRowsEight(frame.m_af, afTurnRows, nCount, vRows.data() + uLane, uStride, path);
                    EXPECT_EQ(0, std::memcmp(vExpected.data(), vRows.data(), vRows.size() * sizeof(float)));
                }
            }
}

// The ring rows from the gathered positions against the rows read vertex by vertex: rings of 2
// to 17 vertices, first, middle and last in the skin and out of order, written at lane 0 and at
// lane 5 of a block whose other lanes must keep their bits; positions with special values.
TEST(BranchSkinFramesTest, RingTangentRowsFromGatheredPositionsGiveThePlainBits)
{
    struct SLayout
    {
        const char* name;
        int start, next, prev;  // in rings of the skin's layout
        int gap;                // vertices before the first ring
    };
    const SLayout kLayouts[] = {{"middle", 1, 2, 0, 0}, {"first", 0, 1, 0, 0}, {"last", 2, 2, 1, 0},
                                {"out of order", 1, 0, 2, 3}};
    CFrameInputs inputs(47);
    for (int n : {2, 3, 4, 5, 7, 8, 9, 12, 17})
        for (const SLayout& layout : kLayouts)
            for (size_t uLane : {size_t(0), size_t(5)})
            {
                SCOPED_TRACE(std::string(layout.name) + ", " + std::to_string(n) + " vertices, lane " + std::to_string(uLane));
                const size_t uVertices = static_cast<size_t>(layout.gap + 3 * n);
                std::vector<CSkinVertex> vSkin(uVertices);
                for (size_t v = 0; v < uVertices; ++v)
                {
                    vSkin[v].m_vPosition = inputs.Vector(static_cast<int>(v % 3));
                    vSkin[v].m_fOcclusion = inputs.Coordinate();
                }
                const size_t uPosStride = uVertices + 8;
                std::vector<float> vPos(3 * uPosStride, -7.0f);
                GatherPositions(vSkin.data(), uVertices, vPos.data() + 4, uPosStride);
                for (size_t v = 0; v < uVertices; ++v)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(std::memcmp(&vPos[4 + c * uPosStride + v], &vSkin[v].m_vPosition[c], sizeof(float)), 0)
                            << "vertex " << v << " word " << c;
                for (size_t c = 0; c < 3; ++c)
                    for (size_t k : {c * uPosStride + 3, c * uPosStride + 4 + uVertices})
                        ASSERT_EQ(vPos[k], -7.0f) << "padding lane " << k;

                const int nStart = layout.gap + layout.start * n, nNext = layout.gap + layout.next * n,
                          nPrev = layout.gap + layout.prev * n;
                const size_t uStride = uLane + static_cast<size_t>(n) + 6;
                std::vector<float> vPlain(6 * uStride), vLanes;
                for (size_t k = 0; k < vPlain.size(); ++k)
                    vPlain[k] = static_cast<float>(k) + 0.25f;
                vLanes = vPlain;
                RingTangentRowsPlain(vSkin.data(), nStart, nNext, nPrev, n, vPlain.data() + uLane, uStride);
                RingTangentRows(vPos.data() + 4, uPosStride, nStart, nNext, nPrev, n, vLanes.data() + uLane, uStride);
                for (size_t k = 0; k < vPlain.size(); ++k)
                    ASSERT_EQ(std::memcmp(&vPlain[k], &vLanes[k], sizeof(float)), 0)
                        << "row " << k / uStride << " lane " << k % uStride << ": " << vPlain[k] << " against " << vLanes[k];
                // The plain rows are the ring's own differences (the seam vertices share one).
                const CSkinVertex* ring = vSkin.data() + nStart;
                LumVector3 seam = ring[1].m_vPosition - ring[n - 2].m_vPosition;
                LumVector3 middle = n > 2 ? ring[2].m_vPosition - ring[0].m_vPosition : seam;
                LumVector3 up = vSkin[static_cast<size_t>(nNext + 1)].m_vPosition - vSkin[static_cast<size_t>(nPrev + 1)].m_vPosition;
                for (int c = 0; c < 3; ++c)
                {
                    EXPECT_EQ(std::memcmp(&vPlain[c * uStride + uLane], &seam[c], sizeof(float)), 0);
                    EXPECT_EQ(std::memcmp(&vPlain[c * uStride + uLane + n - 1], &seam[c], sizeof(float)), 0);
                    EXPECT_EQ(std::memcmp(&vPlain[c * uStride + uLane + 1], &middle[c], sizeof(float)), 0);
                    EXPECT_EQ(std::memcmp(&vPlain[(3 + c) * uStride + uLane + 1], &up[c], sizeof(float)), 0);
                }
            }
}

// The frame rows to their vertices on every path, from lanes 0 and 3 to ends that leave 0 to 7
// lanes after the last group of eight: each stored vertex's nine frame words are its lane's,
// bit for bit, and every other word of every vertex keeps its bits.
TEST(BranchSkinFramesTest, FrameRowsStoreOnlyTheFrameWords)
{
    CFrameInputs inputs(59);
    for (EKernelPath path : Paths())
        for (size_t uBegin : {size_t(0), size_t(3)})
            for (size_t uEnd = uBegin; uEnd <= uBegin + 27; ++uEnd)
            {
                SCOPED_TRACE("lanes " + std::to_string(uBegin) + " to " + std::to_string(uEnd) + ", path " +
                             std::to_string(static_cast<int>(path)));
                const size_t uVertices = uEnd + 2, uStride = uVertices + 5;
                std::vector<float> vRows(kFrameOutputRows * uStride);
                for (float& f : vRows)
                    f = inputs.Coordinate();
                std::vector<CSkinVertex> vBefore(uVertices);
                for (CSkinVertex& v : vBefore)
                    for (int w = 0; w < CSkinVertex::kWordCount; ++w)
                        SetSkinWord(v, w, inputs.Coordinate());
                std::vector<CSkinVertex> vAfter = vBefore;
                StoreFrameRows(vAfter.data(), vRows.data(), uStride, uBegin, uEnd, path);
                for (size_t q = 0; q < uVertices; ++q)
                    for (int w = 0; w < CSkinVertex::kWordCount; ++w)
                    {
                        const bool bFrameWord = w >= 4 && w < 15 && w % 4 != 3;
                        float fExpected = SkinWord(vBefore[q], w);
                        if (bFrameWord && q >= uBegin && q < uEnd)
                            fExpected = vRows[static_cast<size_t>(3 * ((w - 4) / 4) + (w - 4) % 4) * uStride + q];
                        const float fActual = SkinWord(vAfter[q], w);
                        ASSERT_EQ(std::memcmp(&fActual, &fExpected, sizeof(float)), 0) << "vertex " << q << " word " << w;
                    }
            }
}

// A welded skin's frames blended in place and stored in one call, on every path, for 1 to 104
// vertices (sets of two to five groups of sixteen made at once, sets of four before them, a group
// of sixteen alone and of eight, two groups of eight at once, the last full or not), flipped or
// not for every ring and tail, the up vectors from position rows of rings
// of 2 to 9: true exactly when no vertex needs its fallback normal, and then each
// vertex's nine frame words are BlendFrame of SkinFrame's normal and binormal, bit for bit (a NaN
// matches any NaN), its other words and the vertices after the last keep their bits.
TEST(BranchSkinFramesTest, BlendedFramesToVerticesGiveTheOneVertexBitsOnEveryPath)
{
    for (const EKernelPath path : Paths())
    {
        CFrameInputs inputs(67);
        int nClean = 0, nNeeded = 0;
        for (int nRound = 0; nRound < 1200; ++nRound)
        {
            const int nKind = nRound % 3;
            const size_t uValid = 1 + static_cast<size_t>(nRound) % 104, uStride = (uValid + 7) & ~size_t(7);
            const int n = 2 + nRound % 8;
            // Positions with a ring and eight lanes of room on either side, every lane set.
            const size_t uRoom = static_cast<size_t>(n) + 8, uPosStride = uStride + 2 * uRoom;
            std::vector<float> vPos(3 * uPosStride);
            for (float& f : vPos)
                f = nKind == 0 ? inputs.Coordinate() : inputs.m_rnd.Uniform(-2.0f, 2.0f);
            const float* const pPos = vPos.data() + uRoom;
            // Up along the tangent (no normal of its own) in few rounds, so that most are clean.
            const bool bMayNeed = nRound % 5 == 0;
            std::vector<float> vIn(kSkinFrameInputRows * uStride, 0.0f);
            std::vector<float> vOut((kBlendFrameInputRows + kFrameOutputRows) * uStride, -7.0f);
            std::vector<SFrameInput> vFrameIn(uValid);
            std::vector<LumVector3> vSpine(uValid), vTargetNormal(uValid), vTargetBinormal(uValid);
            std::vector<float> vWeight(uValid), vFraction(uValid);
            bool bNeeded = false;
            for (size_t i = 0; i < uValid; ++i)
            {
                SFrameInput& in = vFrameIn[i];
                for (int c = 0; c < 3; ++c)
                    (&in.up.x)[c] = pPos[c * uPosStride + i + n] - pPos[c * uPosStride + i - n];
                in.tangent = bMayNeed && (inputs.m_rnd.Next() >> 29) == 0 ? in.up * 2.0f : inputs.Vector(nKind);
                bNeeded |= in.tangent.Cross(in.up).Normalized() == LumVector3{};
                vSpine[i] = inputs.Vector(nKind).Normalized();
                vWeight[i] = inputs.Weight();
                vTargetNormal[i] = inputs.Vector(nKind);
                vTargetBinormal[i] = inputs.Vector(nKind);
                vFraction[i] = inputs.Weight();
                SetRowVector(vIn, uStride, 0, i, in.tangent);
                // Neither the up rows (which the Default path writes) nor the fallback rows are read.
                SetRowVector(vIn, uStride, 3, i, LumVector3{1.0f, 1.0f, 1.0f} * std::numeric_limits<float>::quiet_NaN());
                SetRowVector(vIn, uStride, 6, i, LumVector3{1.0f, 1.0f, 1.0f} * std::numeric_limits<float>::quiet_NaN());
                SetRowVector(vIn, uStride, 9, i, vSpine[i]);
                vIn[12 * uStride + i] = vWeight[i];
                SetRowVector(vOut, uStride, 6, i, vTargetNormal[i]);
                SetRowVector(vOut, uStride, 9, i, vTargetBinormal[i]);
                vOut[12 * uStride + i] = vFraction[i];
            }
            std::vector<CSkinVertex> vBefore(uValid + 3);
            for (CSkinVertex& v : vBefore)
                for (int w = 0; w < CSkinVertex::kWordCount; ++w)
                    SetSkinWord(v, w, inputs.Coordinate());
            std::vector<CSkinVertex> vAfter = vBefore;
            const bool bFlipped = (nRound / 8 & 1) != 0;  // independent of n and the tail's length
            const bool bAnswer = BlendedFramesToVertices(vIn.data(), pPos, uPosStride, n, vOut.data(), uStride, uValid,
                                                         bFlipped, vAfter.data(), path);
            ASSERT_EQ(bAnswer, !bNeeded) << "round " << nRound << " path " << static_cast<int>(path);
            if (!bAnswer)
            {
                ++nNeeded;
                continue;
            }
            ++nClean;
            for (size_t q = 0; q < vAfter.size(); ++q)
            {
                SFrameOutput expected = {};
                if (q < uValid)
                {
                    const SFrameOutput frame = SkinFrame(vFrameIn[q], LumVector3{}, vSpine[q], vWeight[q], bFlipped);
                    expected = BlendFrame({frame.normal, frame.binormal, vTargetNormal[q], vTargetBinormal[q]}, vFraction[q]);
                }
                const float* pExpected = &expected.normal.x;
                for (int w = 0; w < CSkinVertex::kWordCount; ++w)
                {
                    const bool bFrameWord = q < uValid && w >= 4 && w < 15 && w % 4 != 3;
                    const float fExpected = bFrameWord ? pExpected[3 * ((w - 4) / 4) + (w - 4) % 4] : SkinWord(vBefore[q], w);
                    const float fActual = SkinWord(vAfter[q], w);
                    ASSERT_TRUE(std::memcmp(&fActual, &fExpected, sizeof(float)) == 0 ||
                                (bFrameWord && std::isnan(fActual) && std::isnan(fExpected)))
                        << "round " << nRound << " path " << static_cast<int>(path) << " vertex " << q << " word " << w;
                }
            }
        }
        EXPECT_GT(nClean, 600);
        EXPECT_GT(nNeeded, 50);
    }
}

// The per-ring inputs from the rings' words give the bits of the same inputs in rows, on every
// path: rings of 2 to 8 vertices, 1 to 13 rings (groups of eight starting at every vertex of a
// ring), ring 0's targets and fraction from the rows, lanes that need their fallback.
TEST(BranchSkinFramesTest, BlendedFramesFromRingWordsGiveTheRowBits)
{
    for (const EKernelPath path : Paths())
    {
        CFrameInputs inputs(71);
        int nClean = 0, nNeeded = 0;
        for (int n = 2; n <= kMostRingInputLanes; ++n)
            for (int nRound = 0; nRound < 3 * 13; ++nRound)
            {
                const int nKind = nRound % 3, nRings = 1 + nRound / 3;
                const size_t un = static_cast<size_t>(n), uRings = static_cast<size_t>(nRings);
                const size_t uValid = un * uRings, uStride = (uValid + 7) & ~size_t(7);
                const size_t uRoom = un + 8, uPosStride = uStride + 2 * uRoom;
                std::vector<float> vPos(3 * uPosStride);
                for (float& f : vPos)
                    f = nKind == 0 ? inputs.Coordinate() : inputs.m_rnd.Uniform(-2.0f, 2.0f);
                const float* const pPos = vPos.data() + uRoom;
                // The words' rows and the fractions with eight words of room, the table eight floats.
                const size_t uWordStride = uRings + 8;
                std::vector<float> vWords(4 * uWordStride), vFractions(uRings + 8), vTable(6 * un + 8);
                for (size_t r = 0; r < uRings; ++r)
                {
                    const LumVector3 spine = inputs.Vector(nKind).Normalized();
                    for (size_t c = 0; c < 3; ++c)
                        vWords[c * uWordStride + r] = (&spine.x)[c];
                    vWords[3 * uWordStride + r] = inputs.Weight();
                    vFractions[r] = inputs.Weight();
                }
                for (size_t k = 0; k < 6 * un; ++k)
                    vTable[k] = inputs.Coordinate();
                std::vector<float> vIn(kSkinFrameInputRows * uStride, 0.0f);
                std::vector<float> vOut((kBlendFrameInputRows + kFrameOutputRows) * uStride, 0.0f);
                for (size_t i = 0; i < uValid; ++i)
                {
                    const LumVector3 up = {pPos[i + un] - pPos[i - un], pPos[uPosStride + i + un] - pPos[uPosStride + i - un],
                                           pPos[2 * uPosStride + i + un] - pPos[2 * uPosStride + i - un]};
                    // Up along the tangent now and then, special values in a third of the rounds.
                    const bool bParallel = nKind == 1 && (inputs.m_rnd.Next() >> 27) == 0;
                    SetRowVector(vIn, uStride, 0, i, bParallel ? up * 2.0f : inputs.Vector(nKind));
                }
                // Ring 0's targets and fraction, in the rows both forms read.
                for (size_t i = 0; i < un; ++i)
                {
                    SetRowVector(vOut, uStride, 6, i, inputs.Vector(nKind));
                    SetRowVector(vOut, uStride, 9, i, inputs.Vector(nKind));
                    vOut[12 * uStride + i] = inputs.Weight();
                }
                // The row form: every lane's inputs of its ring.
                std::vector<float> vRowIn = vIn, vRowOut = vOut;
                for (size_t i = 0; i < uValid; ++i)
                {
                    const size_t r = i / un, k = i % un;
                    for (size_t c = 0; c < 4; ++c)
                        vRowIn[(9 + c) * uStride + i] = vWords[c * uWordStride + r];
                    if (r == 0)
                        continue;
                    for (size_t c = 0; c < 6; ++c)
                        vRowOut[(6 + c) * uStride + i] = vTable[c * un + k];
                    vRowOut[12 * uStride + i] = vFractions[r];
                }
                std::vector<CSkinVertex> vBefore(uValid + 3);
                for (CSkinVertex& v : vBefore)
                    for (int w = 0; w < CSkinVertex::kWordCount; ++w)
                        SetSkinWord(v, w, inputs.Coordinate());
                std::vector<CSkinVertex> vRows = vBefore, vWordsOut = vBefore;
                const bool bFlipped = (nRound & 4) != 0;
                const bool bRows = BlendedFramesToVertices(vRowIn.data(), pPos, uPosStride, n, vRowOut.data(), uStride,
                                                           uValid, bFlipped, vRows.data(), path);
                const SRingInputs rings{vWords.data(), uWordStride, vTable.data(), vFractions.data()};
                const std::vector<float> vWordsIn = vIn, vWordsRows = vOut;
                const bool bWords = BlendedFramesToVertices(vIn.data(), pPos, uPosStride, n, rings, vOut.data(), uStride,
                                                            uValid, bFlipped, vWordsOut.data(), path);
                ASSERT_EQ(bWords, bRows) << "n " << n << " rings " << nRings << " path " << static_cast<int>(path);
                if (!bRows)
                {
                    ++nNeeded;
                    continue;
                }
                ++nClean;
                // Where v's words differ from vRows' (both NaN counts as the same), else empty.
                const auto differing = [&](const std::vector<CSkinVertex>& v) {
                    for (size_t q = 0; q < vBefore.size(); ++q)
                        for (int w = 0; w < CSkinVertex::kWordCount; ++w)
                        {
                            const float fRows = SkinWord(vRows[q], w), f = SkinWord(v[q], w);
                            if (std::memcmp(&fRows, &f, sizeof(float)) != 0 && !(std::isnan(fRows) && std::isnan(f)))
                                return "vertex " + std::to_string(q) + " word " + std::to_string(w);
                        }
                    return std::string();
                };
                ASSERT_EQ(differing(vWordsOut), "")
                    << "n " << n << " rings " << nRings << " path " << static_cast<int>(path);
                // Lanes 0-7's frames given in the rows, made first as the frame pass makes them
                // (without tangents, up and ring rows of those lanes, each lane checked).
                std::vector<float> vFirstIn = vIn;
                UpRows(pPos, uPosStride, n, vFirstIn.data() + 3 * uStride, uStride, 8, path);
                for (size_t i = 0; i < 8; ++i)
                    for (size_t c = 0; c < 4; ++c)
                        vFirstIn[(9 + c) * uStride + i] = vWords[c * uWordStride + i / un];
                // With a block whose lines the kernel asks for as it runs (a weld blend skin's
                // vertices and side records): the same bits whatever the block, one at an
                // unmapped address (a load there would fault, a hint does not), and without
                // lanes 0-7's frames given.
                const std::vector<CSkinSideRecord> vAheadSides(vBefore.size());
                const SRingInputs::SBytes vertices{vBefore.data(), vBefore.size() * sizeof(CSkinVertex)};
                const SRingInputs::SBytes sides{vAheadSides.data(), vAheadSides.size() * sizeof(CSkinSideRecord)};
                const struct
                {
                    SRingInputs::SBytes first, second;
                    bool bFirstFrames;
                } aAheadCases[] = {
                    {vertices, sides, true},
                    {{}, {}, true},
                    {{vertices.p, 0}, {sides.p, 0}, true},
                    {{nullptr, vertices.uBytes}, {nullptr, sides.uBytes}, true},
                    {{reinterpret_cast<const void*>(64), size_t(1) << 20}, sides, true},
                    {vertices, sides, false},
                };
                for (size_t uCase = 0; uCase < std::size(aAheadCases); ++uCase)
                {
                    SRingInputs ahead = rings;
                    ahead.bFirstFrames = aAheadCases[uCase].bFirstFrames;
                    ahead.aAhead[0] = aAheadCases[uCase].first;
                    ahead.aAhead[1] = aAheadCases[uCase].second;
                    std::vector<float> vAheadIn = ahead.bFirstFrames ? vFirstIn : vWordsIn;
                    std::vector<float> vAheadOut = ahead.bFirstFrames ? vOut : vWordsRows;
                    std::vector<CSkinVertex> vAhead = vBefore;
                    const bool bAhead = (!ahead.bFirstFrames ||
                                         SkinFrameRowsWithoutFallback(vAheadIn.data(), vAheadOut.data(), uStride, 8,
                                                                      std::min<size_t>(8, uValid), bFlipped, false,
                                                                      path)) &&
                                        BlendedFramesToVertices(vAheadIn.data(), pPos, uPosStride, n, ahead,
                                                                vAheadOut.data(), uStride, uValid, bFlipped,
                                                                vAhead.data(), path);
                    ASSERT_TRUE(bAhead) << "ahead case " << uCase << ", n " << n << " rings " << nRings << " path "
                                        << static_cast<int>(path);
                    ASSERT_EQ(differing(vAhead), "") << "ahead case " << uCase << ", n " << n << " rings " << nRings
                                                     << " path " << static_cast<int>(path);
                }
            }
        EXPECT_GT(nClean, 120);
        EXPECT_GT(nNeeded, 20);
    }
}

// Lanes 0-7's frames before the blend, from the positions and the ring words, give the answer and
// the bits of the rows the frame pass reads them from otherwise (FewUpRows, FirstRingRows, then
// SkinFrameRowsWithoutFallback without tangents), on every path: rings of 2 to 8 vertices, one to
// three rings more than the eight lanes take, flipped frames, lanes that need their fallback.
TEST(BranchSkinFramesTest, FirstRingFramesGiveTheRowFramesBits)
{
    for (const EKernelPath path : Paths())
    {
        CFrameInputs inputs(89);
        int nClean = 0, nNeeded = 0;
        for (int n = 2; n <= kMostRingInputLanes; ++n)
            for (int nRound = 0; nRound < 24; ++nRound)
            {
                const int nKind = nRound % 3;
                const size_t un = static_cast<size_t>(n), uRings = (8 + un - 1) / un + static_cast<size_t>(nRound % 3);
                const size_t uValid = un * uRings, uStride = (uValid + 7) & ~size_t(7);
                const size_t uRoom = un + 8, uPosStride = uStride + 2 * uRoom;
                std::vector<float> vPos(3 * uPosStride);
                for (float& f : vPos)
                    f = nKind == 0 ? inputs.Coordinate() : inputs.m_rnd.Uniform(-2.0f, 2.0f);
                const float* const pPos = vPos.data() + uRoom;
                const size_t uWordStride = uRings + 8;
                std::vector<float> vWords(4 * uWordStride);
                for (size_t r = 0; r < uRings; ++r)
                {
                    const LumVector3 spine = inputs.Vector(nKind).Normalized();
                    for (size_t c = 0; c < 3; ++c)
                        vWords[c * uWordStride + r] = (&spine.x)[c];
                    vWords[3 * uWordStride + r] = inputs.Weight();
                }
                std::vector<float> vIn(kSkinFrameInputRows * uStride, 0.0f), vOut(kFrameOutputRows * uStride, 0.0f);
                for (size_t i = 0; i < uValid; ++i)
                {
                    const LumVector3 up = {pPos[i + un] - pPos[i - un], pPos[uPosStride + i + un] - pPos[uPosStride + i - un],
                                           pPos[2 * uPosStride + i + un] - pPos[2 * uPosStride + i - un]};
                    const bool bParallel = nKind == 1 && (inputs.m_rnd.Next() >> 28) == 0;
                    SetRowVector(vIn, uStride, 0, i, bParallel ? up * 2.0f : inputs.Vector(nKind));
                }
                const bool bFlipped = (nRound & 4) != 0;
                std::vector<float> vRowIn = vIn, vRowOut = vOut, vWordOut = vOut;
                FewUpRows(pPos, uPosStride, n, vRowIn.data() + 3 * uStride, uStride, 8, path);
                FirstRingRows(vRowIn.data() + 9 * uStride, uStride, n, vWords.data(), uWordStride, path);
                const bool bRows =
                    SkinFrameRowsWithoutFallback(vRowIn.data(), vRowOut.data(), uStride, 8, 8, bFlipped, false, path);
                const bool bWords = FirstRingFrames(vIn.data(), pPos, uPosStride, n, vWords.data(), uWordStride,
                                                    vWordOut.data(), uStride, 8, bFlipped, path);
                ASSERT_EQ(bRows, bWords) << "n " << n << " round " << nRound << " path " << static_cast<int>(path);
                ++(bRows ? nClean : nNeeded);
                for (size_t c = 0; c < 6 && bRows; ++c)
                    for (size_t i = 0; i < 8; ++i)
                    {
                        const float a = vRowOut[c * uStride + i], b = vWordOut[c * uStride + i];
                        EXPECT_TRUE(std::memcmp(&a, &b, sizeof(a)) == 0 || (std::isnan(a) && std::isnan(b)))
                            << "n " << n << " round " << nRound << " path " << static_cast<int>(path) << " row " << c
                            << " lane " << i;
                    }
            }
        EXPECT_GT(nClean, 40);
        EXPECT_GT(nNeeded, 10);
    }
}

// The frame pass leaves the rows' lanes past the samples as the last skin left them: no
// kernel's answer nor any frame of a lane below the count may read those lanes. Each kernel
// on rows whose lanes from the count on hold a plain frame's inputs, then on the same rows with
// every one of those lanes a special value or a tangent along its up (no normal of its own,
// which a fallback test that took the lane would count), and the ring words past the last ring
// special values too: the same answers and the same bits.
TEST(BranchSkinFramesTest, LanesPastTheCountChangeNoAnswerNorFrame)
{
    struct SCase
    {
        int n;
        size_t uValid;
    };
    const SCase aCases[] = {{2, 6}, {3, 9}, {4, 12}, {5, 15}, {4, 20}, {5, 35}, {7, 21}, {8, 40}, {3, 3}};
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float kPoison[] = {fNaN, std::numeric_limits<float>::infinity(), -0.0f, 3e38f, 1e-45f, -2.0f};
    for (const EKernelPath path : Paths())
        for (const SCase& c : aCases)
        {
            SCOPED_TRACE("n " + std::to_string(c.n) + " count " + std::to_string(c.uValid) + " path " +
                         std::to_string(static_cast<int>(path)));
            CFrameInputs inputs(static_cast<uint32_t>(29 + c.uValid));
            const size_t un = static_cast<size_t>(c.n), uRings = c.uValid / un;
            const size_t uStride = (c.uValid + 7) & ~size_t(7);
            const size_t uRoom = un + 8, uPosStride = uStride + 2 * uRoom;
            std::vector<float> vPos(3 * uPosStride);
            for (float& f : vPos)
                f = inputs.m_rnd.Uniform(-2.0f, 2.0f);
            const float* const pPos = vPos.data() + uRoom;
            const size_t uWordStride = uRings + 8;
            std::vector<float> vWords(4 * uWordStride), vFractions(uRings + 8), vTable(6 * un + 8);
            for (float& f : vWords)
                f = inputs.Weight();
            for (float& f : vFractions)
                f = inputs.Weight();
            for (float& f : vTable)
                f = inputs.m_rnd.Uniform(-1.0f, 1.0f);
            // Every input row and the blend's rows 6-12 (pOut's); past the count the frame of
            // tangent x and up y (fallback and spine z), its targets x and y.
            const LumVector3 aPlain[4] = {
                {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}};
            std::vector<float> vIn(kSkinFrameInputRows * uStride, 0.5f);
            std::vector<float> vOut((kBlendFrameInputRows + kFrameOutputRows) * uStride, 0.5f);
            for (size_t i = 0; i < uStride; ++i)
            {
                const bool bPast = i >= c.uValid;
                for (int r = 0; r < 12; r += 3)
                    SetRowVector(vIn, uStride, r, i, bPast ? aPlain[r / 3] : inputs.Vector(1));
                SetRowVector(vOut, uStride, 6, i, bPast ? LumVector3{1.0f, 0.0f, 0.0f} : inputs.Vector(1));
                SetRowVector(vOut, uStride, 9, i, bPast ? LumVector3{0.0f, 1.0f, 0.0f} : inputs.Vector(1));
                if (bPast)
                    continue;
                vIn[12 * uStride + i] = inputs.Weight();
                vOut[12 * uStride + i] = inputs.Weight();
            }
            const auto poison = [&](size_t i) { return kPoison[i % (sizeof(kPoison) / sizeof(kPoison[0]))]; };
            std::vector<float> vPoisonedIn = vIn, vPoisonedOut = vOut;
            for (size_t i = c.uValid; i < uStride; ++i)
            {
                const float f = poison(i);
                for (int r = 0; r < kSkinFrameInputRows; ++r)
                    vPoisonedIn[r * uStride + i] = f;
                for (int r = 6; r < kBlendFrameInputRows; ++r)
                    vPoisonedOut[r * uStride + i] = f;
                if (i % 2 == 0)
                    SetRowVector(vPoisonedIn, uStride, 0, i, RowVector(vPoisonedIn, uStride, 3, i) * 2.0f);
            }
            // The ring words past the last ring and the table's floats past its rows.
            std::vector<float> vPoisonedWords = vWords, vPoisonedFractions = vFractions, vPoisonedTable = vTable;
            for (size_t r = uRings; r < uWordStride; ++r)
            {
                for (size_t w = 0; w < 4; ++w)
                    vPoisonedWords[w * uWordStride + r] = poison(r + w);
                vPoisonedFractions[r] = poison(r);
            }
            for (size_t k = 6 * un; k < vTable.size(); ++k)
                vPoisonedTable[k] = poison(k);
            std::vector<CSkinVertex> vBefore(c.uValid);
            for (CSkinVertex& v : vBefore)
                for (int w = 0; w < CSkinVertex::kWordCount; ++w)
                    SetSkinWord(v, w, inputs.Coordinate());
            // Each kernel's answers and the words it leaves (the frame rows' lanes below the count,
            // the vertices).
            const auto run = [&](std::vector<float> in, std::vector<float> out, const std::vector<float>& words,
                                 const std::vector<float>& fractions, const std::vector<float>& table, bool bFlipped) {
                std::vector<float> v;
                const auto keep = [&](const std::vector<float>& rows) {
                    for (size_t r = 0; r < kFrameOutputRows; ++r)
                        v.insert(v.end(), rows.begin() + r * uStride, rows.begin() + r * uStride + c.uValid);
                };
                std::vector<float> frames(kFrameOutputRows * uStride, 0.0f);
                v.push_back(SkinFrameRowsWithoutFallback(in.data(), frames.data(), uStride, uStride, c.uValid, bFlipped,
                                                         true, path));
                keep(frames);
                SkinFrameRows(in.data(), frames.data(), uStride, uStride, bFlipped, path);
                keep(frames);
                std::vector<CSkinVertex> vertices = vBefore;
                std::vector<float> blend = out;
                v.push_back(BlendedFramesToVertices(in.data(), pPos, uPosStride, c.n, blend.data(), uStride, c.uValid,
                                                    bFlipped, vertices.data(), path));
                const SRingInputs rings{words.data(), uWordStride, table.data(), fractions.data()};
                std::vector<CSkinVertex> fromWords = vBefore;
                v.push_back(BlendedFramesToVertices(in.data(), pPos, uPosStride, c.n, rings, out.data(), uStride,
                                                    c.uValid, bFlipped, fromWords.data(), path));
                for (const std::vector<CSkinVertex>* p : {&vertices, &fromWords})
                    for (const CSkinVertex& vertex : *p)
                        for (int w = 0; w < CSkinVertex::kWordCount; ++w)
                            v.push_back(SkinWord(vertex, w));
                return v;
            };
            for (const bool bFlipped : {false, true})
            {
                const std::vector<float> vPlain = run(vIn, vOut, vWords, vFractions, vTable, bFlipped);
                const std::vector<float> vPoisoned = run(vPoisonedIn, vPoisonedOut, vPoisonedWords, vPoisonedFractions,
                                                         vPoisonedTable, bFlipped);
                ASSERT_EQ(vPlain.size(), vPoisoned.size());
                for (size_t k = 0; k < vPlain.size(); ++k)
                    ASSERT_TRUE(std::memcmp(&vPlain[k], &vPoisoned[k], sizeof(float)) == 0 ||
                                (std::isnan(vPlain[k]) && std::isnan(vPoisoned[k])))
                        << "word " << k << " flipped " << bFlipped << ": " << vPlain[k] << " against " << vPoisoned[k];
            }
        }
}

// The blend's target and fraction rows of rings of one count on every path: each ring's lanes
// hold the table and its fraction; the lanes before the first ring keep their bits, and so do
// those after the last ring but for the groups of eight the Wide path may run over.
TEST(BranchSkinFramesTest, RingTargetRowsRepeatTheTableRingByRing)
{
    CFrameInputs inputs(61);
    for (EKernelPath path : Paths())
        for (int n : {2, 3, 4, 5, 8, 9, 17})
            for (int nRings : {1, 2, 5})
            {
                SCOPED_TRACE(std::to_string(nRings) + " rings of " + std::to_string(n) + ", path " +
                             std::to_string(static_cast<int>(path)));
                const size_t uFirst = 3, uEnd = uFirst + static_cast<size_t>(n * nRings), uStride = uEnd + 12;
                std::vector<float> vTable(6 * static_cast<size_t>(n) + 8), vFractions(static_cast<size_t>(nRings));
                for (float& f : vTable)
                    f = inputs.Coordinate();
                for (float& f : vFractions)
                    f = inputs.Weight();
                std::vector<float> vRows(7 * uStride + 8);
                for (size_t k = 0; k < vRows.size(); ++k)
                    vRows[k] = static_cast<float>(k) + 0.25f;
                const std::vector<float> vBefore = vRows;
                RingTargetRows(vRows.data(), uStride, uFirst, nRings, n, vTable.data(), vFractions.data(), path);
                const size_t uRunOver = path != EKernelPath::Default ? 7 : 0;
                for (size_t c = 0; c < 7; ++c)
                    for (size_t q = 0; q < uStride; ++q)
                    {
                        const float fActual = vRows[c * uStride + q];
                        if (q >= uFirst && q < uEnd)
                        {
                            const size_t r = (q - uFirst) / static_cast<size_t>(n), i = (q - uFirst) % static_cast<size_t>(n);
                            const float fExpected = c < 6 ? vTable[c * static_cast<size_t>(n) + i] : vFractions[r];
                            ASSERT_EQ(std::memcmp(&fActual, &fExpected, sizeof(float)), 0) << "row " << c << " lane " << q;
                        }
                        else if (q < uFirst || q >= uEnd + uRunOver)
                        {
                            ASSERT_EQ(fActual, vBefore[c * uStride + q]) << "row " << c << " lane " << q;
                        }
                    }
            }
}

// The ring rows of rings of one count on every path: each ring's lanes hold its four words,
// and no lane after the last ring (nor in the rows' padding) is written; FirstRingRows gives
// the first eight lanes' words.
TEST(BranchSkinFramesTest, RingRowsHoldEachRingsWords)
{
    CFrameInputs inputs(71);
    for (EKernelPath path : Paths())
        for (int n : {2, 3, 4, 5, 7, 8, 9, 13})
            for (int nRings : {1, 2, 3, 4, 7})
            {
                SCOPED_TRACE(std::to_string(nRings) + " rings of " + std::to_string(n) + ", path " +
                             std::to_string(static_cast<int>(path)));
                const size_t uEnd = static_cast<size_t>(n * nRings), uStride = uEnd + 3;
                const size_t uWordStride = static_cast<size_t>(nRings) + 1;
                std::vector<float> vWords(4 * uWordStride + 8);
                for (float& f : vWords)
                    f = inputs.Coordinate();
                std::vector<float> vRows(4 * uStride);
                for (size_t k = 0; k < vRows.size(); ++k)
                    vRows[k] = static_cast<float>(k) + 0.25f;
                const std::vector<float> vBefore = vRows;
                RingRows(vRows.data(), uStride, nRings, n, vWords.data(), uWordStride, path);
                for (size_t c = 0; c < 4; ++c)
                    for (size_t q = 0; q < uStride; ++q)
                    {
                        const float fActual = vRows[c * uStride + q];
                        const float fExpected =
                            q < uEnd ? vWords[c * uWordStride + q / static_cast<size_t>(n)] : vBefore[c * uStride + q];
                        ASSERT_EQ(std::memcmp(&fActual, &fExpected, sizeof(float)), 0) << "row " << c << " lane " << q;
                    }
                // The first eight lanes alone, rows eight lanes long, where the rings have them.
                if (n > kMostRingInputLanes || uEnd < 8)
                    continue;
                std::vector<float> vFirst(4 * 8, -7.0f);
                FirstRingRows(vFirst.data(), 8, n, vWords.data(), uWordStride, path);
                for (size_t c = 0; c < 4; ++c)
                    for (size_t q = 0; q < 8; ++q)
                        ASSERT_EQ(std::memcmp(&vFirst[c * 8 + q], &vRows[c * uStride + q], sizeof(float)), 0)
                            << "first lanes, row " << c << " lane " << q;
            }
}

// The weld targets spread from ring 0's rows on every path, for rings of 2 to 8 at the places
// of a ring 0 of the same count or another, bit for bit the plain sum lane by lane.
TEST(BranchSkinFramesTest, SpreadRowsGiveThePlainBits)
{
    CFrameInputs inputs(73);
    for (EKernelPath path : Paths())
        for (int n = 2; n <= 8; ++n)
            for (int n0 : {n, 2, 8})
            {
                SCOPED_TRACE(std::to_string(n) + " from " + std::to_string(n0) + ", path " +
                             std::to_string(static_cast<int>(path)));
                SSpreadPlaces places = {};
                for (int i = 0; i < n; ++i)
                {
                    const float fPos = static_cast<float>(n0 - 1) * (static_cast<float>(i) / static_cast<float>(n - 1));
                    places.a[i] = std::min(static_cast<int>(fPos), n0 - 1);
                    places.b[i] = std::min(places.a[i] + 1, n0 - 1);
                    places.g[i] = i % 3 == 2 ? inputs.Weight() : fPos - static_cast<float>(places.a[i]);
                }
                const size_t uStride = 11;
                std::vector<float> vRows(6 * uStride);
                for (float& f : vRows)
                    f = inputs.Coordinate();
                std::vector<float> vOut(6 * static_cast<size_t>(n) + 8, -7.0f);
                SpreadRows(vRows.data(), uStride, places, n, vOut.data(), path);
                for (size_t c = 0; c < 6; ++c)
                    for (int i = 0; i < n; ++i)
                    {
                        const float* pRow = vRows.data() + c * uStride;
                        const float fA = pRow[places.a[i]];
                        const float fExpected = fA + (pRow[places.b[i]] - fA) * places.g[i];
                        const float fActual = vOut[c * static_cast<size_t>(n) + static_cast<size_t>(i)];
                        ASSERT_TRUE(std::memcmp(&fActual, &fExpected, sizeof(float)) == 0 ||
                                    (std::isnan(fActual) && std::isnan(fExpected)))
                            << "row " << c << " lane " << i;
                    }
            }
}

// A ring's frames between rows and vectors on every path, for 1 to 10 lanes (the Wide path
// takes up to eight, the frames to the rows four at a time from four, the last four
// overlapping): each word the row's or the vertex's bit for bit, the vector after the last pair
// and the rows' lanes from n on kept.
TEST(BranchSkinFramesTest, RingFramesBetweenRowsAndVectorsKeepTheirBits)
{
    CFrameInputs inputs(79);
    const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; };
    for (EKernelPath path : Paths())
        for (int n = 1; n <= 10; ++n)
        {
            SCOPED_TRACE(std::to_string(n) + " lanes, path " + std::to_string(static_cast<int>(path)));
            const size_t un = static_cast<size_t>(n), uStride = 13;
            std::vector<float> vRows(6 * uStride);
            for (float& f : vRows)
                f = inputs.Coordinate();
            std::vector<LumVector3> vPairs(2 * un + 1, LumVector3{-7.0f, -7.0f, -7.0f});
            RowsToVectorPairs(vRows.data(), uStride, n, vPairs.data(), path);
            for (size_t k = 0; k < un; ++k)
                for (size_t c = 0; c < 6; ++c)
                    ASSERT_TRUE(same(vPairs[2 * k + c / 3][static_cast<int>(c % 3)], vRows[c * uStride + k]))
                        << "lane " << k << " row " << c;
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(vPairs[2 * un][c], -7.0f);

            std::vector<CSkinVertex> vVertices(un);
            for (CSkinVertex& v : vVertices)
                for (int w = 0; w < CSkinVertex::kWordCount; ++w)
                    SetSkinWord(v, w, inputs.Coordinate());
            std::vector<float> vOut(6 * uStride, -7.0f);
            FramesToRows(vVertices.data(), n, vOut.data(), uStride, path);
            for (size_t c = 0; c < 6; ++c)
                for (size_t l = 0; l < uStride; ++l)
                {
                    // Normal words 4-6 to rows 0-2, binormal words 8-10 to rows 3-5.
                    const float fExpected = l < un ? SkinWord(vVertices[l], static_cast<int>(c < 3 ? 4 + c : 5 + c)) : -7.0f;
                    ASSERT_TRUE(same(vOut[c * uStride + l], fExpected)) << "row " << c << " lane " << l;
                }
        }
}

// The positions' rows on every path for 0 to 27 vertices: each row word the vertex's, bit for
// bit, and the lanes on either side kept.
TEST(BranchSkinFramesTest, PositionRowsHoldEachVertexsWords)
{
    CFrameInputs inputs(67);
    for (EKernelPath path : Paths())
        for (size_t uVertices = 0; uVertices <= 27; ++uVertices)
        {
            SCOPED_TRACE(std::to_string(uVertices) + " vertices, path " + std::to_string(static_cast<int>(path)));
            std::vector<CSkinVertex> vSkin(uVertices);
            for (CSkinVertex& v : vSkin)
            {
                v.m_vPosition = inputs.Vector(0);
                v.m_fOcclusion = inputs.Coordinate();
            }
            const size_t uStride = uVertices + 8;
            std::vector<float> vPos(3 * uStride, -7.0f);
            GatherPositionRows(vSkin.data(), uVertices, vPos.data() + 4, uStride, path);
            for (size_t c = 0; c < 3; ++c)
            {
                for (size_t v = 0; v < uVertices; ++v)
                    ASSERT_EQ(std::memcmp(&vPos[4 + c * uStride + v], &vSkin[v].m_vPosition[static_cast<int>(c)], sizeof(float)), 0)
                        << "vertex " << v << " word " << c;
                for (size_t k : {c * uStride + 3, c * uStride + 4 + uVertices})
                    ASSERT_EQ(vPos[k], -7.0f) << "lane " << k;
            }
        }
}

// The rows of a whole skin of rings of one count against each ring's rows read vertex by
// vertex (the first and the last ring beside themselves): one ring to several, rings of 2 to
// 17 vertices, on every path; the lanes after the skin's keep their bits.
TEST(BranchSkinFramesTest, SkinTangentRowsGiveEachRingsPlainBits)
{
    CFrameInputs inputs(53);
    for (EKernelPath path : Paths())
        for (int n : {2, 3, 4, 5, 6, 7, 8, 9, 17})
            for (int nRings : {1, 2, 3, 6, 13})
            {
                SCOPED_TRACE(std::to_string(nRings) + " rings of " + std::to_string(n) + ", path " +
                             std::to_string(static_cast<int>(path)));
                const size_t uVertices = static_cast<size_t>(n * nRings);
                std::vector<CSkinVertex> vSkin(uVertices);
                for (size_t v = 0; v < uVertices; ++v)
                    vSkin[v].m_vPosition = inputs.Vector(static_cast<int>(v % 3));
                // Eight lanes of room on either side of each row.
                const size_t uPosStride = uVertices + 16;
                std::vector<float> vPos(3 * uPosStride, -7.0f);
                GatherPositions(vSkin.data(), uVertices, vPos.data() + 8, uPosStride);
                const size_t uStride = uVertices + 6;
                std::vector<float> vPlain(6 * uStride);
                for (size_t k = 0; k < vPlain.size(); ++k)
                    vPlain[k] = static_cast<float>(k) + 0.25f;
                std::vector<float> vWhole = vPlain;
                for (int r = 0; r < nRings; ++r)
                    RingTangentRowsPlain(vSkin.data(), r * n, std::min(r + 1, nRings - 1) * n, std::max(r - 1, 0) * n, n,
                                         vPlain.data() + r * n, uStride);
                std::vector<float> vTangentsOnly = vWhole;
                SkinTangentRows(vPos.data() + 8, uPosStride, nRings, n, vWhole.data(), uStride, path);
                for (size_t k = 0; k < vPlain.size(); ++k)
                    ASSERT_EQ(std::memcmp(&vPlain[k], &vWhole[k], sizeof(float)), 0)
                        << "row " << k / uStride << " lane " << k % uStride << ": " << vPlain[k] << " against " << vWhole[k];
                // The tangent rows alone, then the up rows from the positions with the end rings
                // copied beside them (FewUpRows for the first groups of four).
                SkinTangentRows(vPos.data() + 8, uPosStride, nRings, n, vTangentsOnly.data(), uStride, path, false);
                const size_t uRoom = static_cast<size_t>(n) + 8, uRoomStride = uVertices + 2 * uRoom;
                std::vector<float> vRoomy(3 * uRoomStride, -7.0f);
                GatherPositions(vSkin.data(), uVertices, vRoomy.data() + uRoom, uRoomStride);
                CopyEndRings(vRoomy.data() + uRoom, uRoomStride, nRings, n, path);
                std::vector<float> vFew = vTangentsOnly;
                UpRows(vRoomy.data() + uRoom, uRoomStride, n, vTangentsOnly.data() + 3 * uStride, uStride, uVertices, path);
                const size_t uFew = uVertices & ~size_t(3);
                FewUpRows(vRoomy.data() + uRoom, uRoomStride, n, vFew.data() + 3 * uStride, uStride, uFew, path);
                for (size_t k = 0; k < vPlain.size(); ++k)
                {
                    ASSERT_EQ(std::memcmp(&vPlain[k], &vTangentsOnly[k], sizeof(float)), 0)
                        << "row " << k / uStride << " lane " << k % uStride << " from the copied end rings";
                    // Up lanes past the groups of four keep their first bits.
                    const bool bKept = k >= 3 * uStride && k % uStride >= uFew;
                    const float fExpected = bKept ? static_cast<float>(k) + 0.25f : vPlain[k];
                    ASSERT_EQ(std::memcmp(&fExpected, &vFew[k], sizeof(float)), 0)
                        << "row " << k / uStride << " lane " << k % uStride << " of FewUpRows";
                }
            }
}

#if defined(SYLVA_RING_DISPLACEMENT_AVX)
// RingDisplacement::ScalesOfTwoFromMain's lanes of the main values pMain (eight floats), the form
// with the fade or without it.
__attribute__((target("avx"))) void StoreScalesOfTwoFromMain(const float* pMain, const RingDisplacement::SRing& a,
                                                             const RingDisplacement::SRing& b, bool bFaded, float* pOut)
{
    const __m256 fMain = _mm256_loadu_ps(pMain);
    _mm256_storeu_ps(pOut, bFaded ? RingDisplacement::ScalesOfTwoFromMain<true>(fMain, a, b)
                                  : RingDisplacement::ScalesOfTwoFromMain<false>(fMain, a, b));
}
#endif

// The plain ring's displacement through a pass-through sharpness in lanes against the one-vertex
// loop: rings of 1 to 13 vertices, noise and ring values with signed zeros, infinities and NaN;
// every word of every vertex, and the vertex after the ring untouched; the same for the form of
// one group of known count, the form that takes the noise's main values, and two rings' factors in
// eight lanes against each ring's four (without the fade where the rings have none). Clamped is
// what a curve of the identity shape samples.
TEST(BranchRingDisplacementTest, ClampedLanesGiveThePlainBits)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LumBezierSpline identity;
    identity.SetPreset(4);
    identity.SampleValue(0.5f);
    ASSERT_EQ(identity.GetShapeClass(), LumBezierSpline::ShapeIdentity);
    for (float t : {0.0f, -0.0f, 1e-45f, 0.3f, 0.99999994f, 1.0f, 1.5f, -0.5f, inf, -inf, nan})
    {
        const float a = identity.SampleValue(t), b = RingDisplacement::Clamped(t);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof(float)), 0) << t;
    }

    struct SRingCase
    {
        float fScale, fAmount, fFineTerm, fWeldScale;
    };
    const SRingCase kRings[] = {{0.5f, 0.3f, 0.0f, 1.0f},  {1.0f, -2.0f, -0.0f, 0.25f}, {0.0f, 0.3f, 0.0f, 1.0f},
                                {2.0f, 3e38f, 0.0f, 1.0f}, {inf, 1.0f, 0.0f, 0.5f},     {1.0f, nan, 0.0f, 1.0f},
                                {-0.0f, 0.0f, -0.0f, 0.0f}, {inf, 0.0f, -0.0f, 1.0f},  {-0.0f, -1.0f, -0.0f, 1.0f}};
    CFrameInputs inputs(53);
    for (int n : {1, 2, 3, 4, 5, 7, 8, 13})
        for (const SRingCase& rc : kRings)
        {
            SCOPED_TRACE(std::to_string(n) + " vertices, scale " + std::to_string(rc.fScale) + ", amount " +
                         std::to_string(rc.fAmount));
            RingDisplacement::SRing ring;
            ring.centre = inputs.Vector(static_cast<int>(inputs.m_rnd.Next() % 3));
            ring.fScale = rc.fScale;
            ring.fAmount = rc.fAmount;
            ring.fFineTerm = rc.fFineTerm;
            ring.fWeldScale = rc.fWeldScale;
            // Noise in and beyond the sums' range (the sharpness clamps), and special values.
            std::vector<float> vNoise((static_cast<size_t>(n) + 3) & ~size_t(3));
            for (float& f : vNoise)
                f = inputs.m_rnd.Next() % 4 == 0 ? inputs.Coordinate() : inputs.m_rnd.Uniform(-1.2f, 1.2f);
            std::vector<CSkinVertex> vPlain(static_cast<size_t>(n) + 1);
            for (CSkinVertex& v : vPlain)
            {
                v.m_vPosition = inputs.Vector(static_cast<int>(inputs.m_rnd.Next() % 3));
                v.m_fOcclusion = inputs.Coordinate();
                v.m_vLodPosition = inputs.Vector(1);
                v.m_fRefineWeight = inputs.Coordinate();
            }
            const std::vector<CSkinVertex> vBefore = vPlain;
            std::vector<CSkinVertex> vLanes = vPlain;
            RingDisplacement::DisplacePlain(vPlain.data(), n, vNoise.data(), ring, RingDisplacement::Clamped);
            RingDisplacement::DisplaceClamped(vLanes.data(), n, vNoise.data(), ring);
            for (size_t v = 0; v < vPlain.size(); ++v)
                for (int w = 0; w < CSkinVertex::kWordCount; ++w)
                {
                    const float a = vPlain[v].Words()[w], b = vLanes[v].Words()[w];
                    ASSERT_EQ(std::memcmp(&a, &b, sizeof(float)), 0)
                        << "vertex " << v << " word " << w << ": " << a << " against " << b;
                }
            EXPECT_EQ(std::memcmp(&vBefore.back(), &vLanes.back(), sizeof(CSkinVertex)), 0);
            // The main values made first (lanes, then one at a time past the last group of four).
            std::vector<float> vMains(vNoise.begin(), vNoise.begin() + n);
            RingDisplacement::ToClampedMains(vMains.data(), vMains.size());
            vMains.resize(vNoise.size());
            std::vector<CSkinVertex> vOfMains = vBefore;
            RingDisplacement::DisplaceClamped<true>(vOfMains.data(), n, vMains.data(), ring);
            EXPECT_EQ(std::memcmp(vOfMains.data(), vPlain.data(), vPlain.size() * sizeof(CSkinVertex)), 0);
#if defined(__SSE2__)
            // A ring of one group by its count known, its centre's fourth lane a NaN (not stored).
            if (n > 4)
                continue;
            std::vector<CSkinVertex> vGroup = vBefore;
            const __m128 centre = _mm_setr_ps(ring.centre.x, ring.centre.y, ring.centre.z, nan);
            __m128 first = _mm_setzero_ps();
            switch (n)
            {
            case 1: first = RingDisplacement::DisplaceClampedGroup<1>(vGroup.data(), vNoise.data(), ring, centre); break;
            case 2: first = RingDisplacement::DisplaceClampedGroup<2>(vGroup.data(), vNoise.data(), ring, centre); break;
            case 3: first = RingDisplacement::DisplaceClampedGroup<3>(vGroup.data(), vNoise.data(), ring, centre); break;
            default: first = RingDisplacement::DisplaceClampedGroup<4>(vGroup.data(), vNoise.data(), ring, centre); break;
            }
            EXPECT_EQ(std::memcmp(vGroup.data(), vPlain.data(), vGroup.size() * sizeof(CSkinVertex)), 0);
            alignas(16) float afFirst[4];
            _mm_store_ps(afFirst, first);
            EXPECT_EQ(std::memcmp(afFirst, vPlain[0].Words(), 3 * sizeof(float)), 0);
#endif
        }
#if defined(SYLVA_RING_DISPLACEMENT_AVX)
    // Two rings' scale factors in eight lanes, each half the four-lane factors of its ring.
    if (!__builtin_cpu_supports("avx"))
        return;
    for (const SRingCase& ca : kRings)
        for (const SRingCase& cb : kRings)
        {
            RingDisplacement::SRing a, b;
            a.fScale = ca.fScale, a.fAmount = ca.fAmount, a.fFineTerm = ca.fFineTerm, a.fWeldScale = ca.fWeldScale;
            b.fScale = cb.fScale, b.fAmount = cb.fAmount, b.fFineTerm = cb.fFineTerm, b.fWeldScale = cb.fWeldScale;
            float afNoise[8];
            for (float& f : afNoise)
                f = inputs.m_rnd.Next() % 4 == 0 ? inputs.Coordinate() : inputs.m_rnd.Uniform(-1.2f, 1.2f);
            float afTwo[8], afOne[8];
            _mm_storeu_ps(afOne, RingDisplacement::CClampedLanes(a).Scales(afNoise));
            _mm_storeu_ps(afOne + 4, RingDisplacement::CClampedLanes(b).Scales(afNoise + 4));
            float afMains[8];
            std::copy(afNoise, afNoise + 8, afMains);
            RingDisplacement::ToClampedMains(afMains, 8);
            StoreScalesOfTwoFromMain(afMains, a, b, true, afTwo);
            EXPECT_EQ(std::memcmp(afTwo, afOne, sizeof(afOne)), 0) << ca.fAmount << " and " << cb.fAmount << ", faded";
            if (a.fFineTerm != 0.0f || b.fFineTerm != 0.0f || a.fWeldScale != 1.0f || b.fWeldScale != 1.0f)
                continue;
            StoreScalesOfTwoFromMain(afMains, a, b, false, afTwo);
            EXPECT_EQ(std::memcmp(afTwo, afOne, sizeof(afOne)), 0) << ca.fAmount << " and " << cb.fAmount << ", not faded";
        }
#endif
}

#if defined(SYLVA_RING_DISPLACEMENT_AVX)
// The main values eight at a time against ToClampedMains: counts with every tail past the groups
// of eight, values in and beyond the clamp's range with signed zeros, infinities and NaN; the
// word after the count untouched.
TEST(BranchRingDisplacementTest, EightLaneMainsGiveTheFourLaneBits)
{
    if (!__builtin_cpu_supports("avx"))
        GTEST_SKIP() << "no AVX";
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float kSpecial[] = {0.0f, -0.0f, -0.81f, 0.81f, 1e-45f, -2.0f, 2.0f, inf, -inf, nan, 3e38f};
    CFrameInputs inputs(89);
    for (size_t uCount : {0u, 1u, 3u, 7u, 8u, 9u, 13u, 16u, 23u})
    {
        std::vector<float> vFour(uCount + 1);
        for (size_t i = 0; i < vFour.size(); ++i)
            vFour[i] = i % 3 == 0 ? kSpecial[(i / 3) % std::size(kSpecial)] : inputs.m_rnd.Uniform(-1.2f, 1.2f);
        std::vector<float> vEight = vFour;
        RingDisplacement::ToClampedMains(vFour.data(), uCount);
        RingDisplacement::ToClampedMainsAvx(vEight.data(), uCount);
        EXPECT_EQ(std::memcmp(vFour.data(), vEight.data(), vFour.size() * sizeof(float)), 0) << uCount << " values";
    }
}
#endif

TEST(BranchWeldedVTest, LanesGiveThePlainBits)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CFrameInputs inputs(71);
    // Rings of one to three groups of four with every tail; pairs at no distance (the sum skips
    // them) beside pairs of zeros, tiny, huge and infinite coordinates and NaN, and slopes of such values.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13})
        for (float fSlope : {0.0f, -0.0f, 0.75f, -3.5f, 3e38f, inf, nan})
        {
            SCOPED_TRACE(std::to_string(n) + " vertices, slope " + std::to_string(fSlope));
            std::vector<CSkinVertex> vA(static_cast<size_t>(n)), vB(vA.size());
            for (size_t i = 0; i < vA.size(); ++i)
            {
                vA[i].m_vPosition = inputs.Vector(static_cast<int>(inputs.m_rnd.Next() % 3));
                vA[i].m_fOcclusion = inputs.Coordinate();
                vB[i].m_vPosition = inputs.m_rnd.Next() % 4 == 0
                                        ? vA[i].m_vPosition
                                        : inputs.Vector(static_cast<int>(inputs.m_rnd.Next() % 3));
                vB[i].m_fOcclusion = inputs.Coordinate();
                vA[i].m_afTexCoords[1] = inputs.Coordinate();
                // V of several magnitudes, so that a sum in another order rounds otherwise.
                const float kMagnitudes[] = {1.0f, 1e-3f, 1e3f, 1e7f};
                vB[i].m_afTexCoords[1] = inputs.m_rnd.Next() % 4 == 0
                                             ? inputs.Coordinate()
                                             : inputs.m_rnd.Uniform(0.0f, 4.0f) * kMagnitudes[inputs.m_rnd.Next() % 4];
            }
            const WeldedV::SSlopeSum plain = WeldedV::SlopeSumPlain(vA.data(), vB.data(), n);
            const WeldedV::SSlopeSum lanes = WeldedV::SlopeSum(vA.data(), vB.data(), n);
            // Of a NaN sum only that it is NaN counts: which NaN an add of two answers is the
            // compiler's choice of operand order, and every V made from it is 0.
            if (!std::isnan(plain.fSum) || !std::isnan(lanes.fSum))
            {
                EXPECT_EQ(std::memcmp(&plain.fSum, &lanes.fSum, sizeof(float)), 0)
                    << plain.fSum << " against " << lanes.fSum;
            }
            EXPECT_EQ(plain.nPairs, lanes.nPairs);

            std::vector<CSkinVertex> vPlain = vA, vLanes = vA;
            std::vector<CSkinSideRecord> vPlainSides(vA.size()), vLaneSides(vA.size());
            for (size_t i = 0; i < vA.size(); ++i)
            {
                vPlainSides[i].m_afTexCoords[0] = inputs.Coordinate();
                vPlainSides[i].m_afTexCoords[1] = inputs.Coordinate();
            }
            vLaneSides = vPlainSides;
            const std::vector<CSkinVertex> vBBefore = vB;
            WeldedV::ContinueRingPlain(vPlain.data(), vPlainSides.data(), vB.data(), n, fSlope);
            WeldedV::ContinueRing(vLanes.data(), vLaneSides.data(), vB.data(), n, fSlope);
            for (size_t v = 0; v < vPlain.size(); ++v)
            {
                for (int w = 0; w < CSkinVertex::kWordCount; ++w)
                {
                    const float a = vPlain[v].Words()[w], b = vLanes[v].Words()[w];
                    ASSERT_EQ(std::memcmp(&a, &b, sizeof(float)), 0)
                        << "vertex " << v << " word " << w << ": " << a << " against " << b;
                }
                EXPECT_EQ(std::memcmp(&vPlainSides[v], &vLaneSides[v], sizeof(CSkinSideRecord)), 0)
                    << "side record " << v;
            }
            EXPECT_EQ(std::memcmp(vBBefore.data(), vB.data(), vB.size() * sizeof(CSkinVertex)), 0);
        }
}
