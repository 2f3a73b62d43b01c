// The animation of an export geometry: the answers of NextFrame under growth and wind, the
// warm-up, the timeline strength, and the positions ComputeWindData hands out for every wind
// type (through a stub evaluator that moves entries by what it was given).
#include <omp.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/TestFixtures.h"

namespace
{
// A wind state of the type with its block bound, gusting off, a fixed seed.
CWindStateMgr MakeBound(int nType)
{
    CWindStateMgr mgr(nType);
    if (nType == kWindTypeSdk)
        mgr.SetSdkConfig(mgr.GetSdkConfig());
    else if (nType == kWindTypeVfx)
    {
        // A shared motion whose noise offset moves with time.
        for (float& f : mgr.GetVfxConfig().m_asBranch[0].m_afFrequency)
            f = 1.0f;
        mgr.SetVfxConfig(mgr.GetVfxConfig());
    }
    else if (nType == kWindTypeLumberyard)
        mgr.SetLumberyardConfig(SWindConfigLumberyard());
    else
    {
        mgr.GetLegacyConfig().m_abOptions[kWindOptionGlobalWind] = true;
        mgr.SetLegacyConfig(mgr.GetLegacyConfig());
    }
    mgr.EnableGusting(false);
    mgr.m_uRandom = 12345u;
    return mgr;
}

// Moves an entry by what its record carries: x by its kind, y by its first wind value plus its
// twelfth, z by the sum of the runtime block (which changes with time and strength); the
// legacy path adds the first option flag, the VFX normal is doubled.
class CStubWind : public CWindEvaluator
{
public:
    static LumVector3 Offset(const SWindEvalRecord& r)
    {
        float fSum = 0.0f;
        for (int i = 0; i < r.m_nRuntimeSize; ++i)
            fSum += r.m_afRuntime[i];
        return {static_cast<float>(r.m_nKind), r.m_afWind[0] + r.m_afWind[11], 0.001f * fSum};
    }
    void EvaluateLegacy(SWindEvalRecord& r) const override
    {
        r.m_vecResult = r.m_vecPosition + Offset(r) + LumVector3{r.m_abLegacyOptions[0] ? 100.0f : 0.0f, 0, 0};
    }
    void EvaluateVfx(SWindEvalRecord& r) const override
    {
        r.m_vecResult = r.m_vecPosition + Offset(r);
        r.m_vecResultNormal = r.m_vecNormal * 2.0f;
    }
    void EvaluateLumberyard(SWindEvalRecord& r) const override { r.m_vecResult = r.m_vecPosition + Offset(r); }
};

SExportSettings WindSettings()
{
    SExportSettings settings;
    settings.m_bAnimationWind = true;
    settings.m_fAnimationWindStrength = 0.5f;
    settings.m_fAnimationFPS = 30.0f;
    settings.m_fAnimationLength = 2.0f;
    return settings;
}

// An object of n vertices cycling through the geometry types and part flags, its point list
// naming them backwards plus one point that names no vertex, and a three-point spine.
void FillObject(SExportObject& object, int n)
{
    for (int i = 0; i < n; ++i)
    {
        SExportVertex v;
        v.m_vecAnchor = {static_cast<float>(i), 0.0f, 0.0f};
        v.m_vecOffset = {0.0f, 0.5f, static_cast<float>(i % 7)};
        v.m_vecNormal = {0.0f, 0.0f, 1.0f};
        v.m_ucGeometryType = static_cast<uint8_t>(i % 8);
        v.m_bPartFlag = (i / 8) % 2 == 1;
        object.m_vecVertices.push_back(v);
        object.m_vecWindData.resize(object.m_vecWindData.size() + 16);
        object.m_vecWindData[16 * static_cast<size_t>(i)] = 0.25f * static_cast<float>(i);
    }
    for (int i = n - 1; i >= 0; --i)
        object.m_vecPoints.push_back(i);
    object.m_vecPoints.push_back(n + 5);
    for (int k = 0; k < 3; ++k)
    {
        SExportSpinePoint point;
        point.m_vecPosition = {1.0f, 2.0f, static_cast<float>(k)};
        point.m_afWind[0][0] = 10.0f + static_cast<float>(k);
        point.m_afWind[2][3] = 0.5f;
        object.m_vecSpinePoints.push_back(point);
    }
}

bool SameBits(const std::vector<LumVector3>& a, const std::vector<LumVector3>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(LumVector3)) == 0);
}

LumVector3 Undisplaced(int nSource, const SExportObject& object, size_t i)
{
    if (nSource == 2)
        return object.m_vecSpinePoints[i].m_vecPosition;
    const int32_t n = nSource == 0 ? static_cast<int32_t>(i) : object.m_vecPoints[i];
    return n >= 0 && static_cast<size_t>(n) < object.m_vecVertices.size() ? object.m_vecVertices[static_cast<size_t>(n)].GetPosition()
                                                                            : LumVector3{};
}

class AnimationTest : public SylvaTest
{
protected:
    void TearDown() override { omp_set_num_threads(omp_get_num_procs()); }

    CStubWind m_Stub;
};
}  // namespace

// The answers of NextFrame under the three kinds of animation (Part's edge cases).
TEST_F(AnimationTest, NextFrameAnswerSequences)
{
    // Nothing animated: false at once; an exporter still writes one frame.
    {
        CTreeGeometry geometry(nullptr, SExportSettings{});
        EXPECT_FALSE(geometry.BeginAnimation(0.0f, 10.0f));
        EXPECT_FALSE(geometry.NextFrame());
    }
    // Growth from frame 0 to the end frame 300: 300 times true, then false, each call gathering
    // the frame current before it. (One thread: 301 computes of a small model, whose parallel
    // regions only wait on a busy machine.)
    {
        omp_set_num_threads(1);
        CTreeModel model;
        model.m_sTimelineData.m_bGrowth = true;
        model.m_sTimelineData.m_uiEndFrame = 300;
        model.m_sTimelineData.m_uiCurrentFrame = 300;
        SExportSettings settings;
        settings.m_bAnimationGrowth = true;
        CTreeGeometry geometry(&model, settings);
        EXPECT_TRUE(geometry.BeginAnimation(0.0f, 10.0f));
        EXPECT_EQ(model.m_sTimelineData.m_uiCurrentFrame, 0u);
        std::vector<uint32_t> gathered;
        int nTrue = 0;
        for (int i = 0; i < 400; ++i)
        {
            gathered.push_back(model.m_sTimelineData.m_uiCurrentFrame);
            if (!geometry.NextFrame())
                break;
            ++nTrue;
        }
        EXPECT_EQ(nTrue, 300);
        ASSERT_EQ(gathered.size(), 301u);
        for (uint32_t f = 0; f <= 300; ++f)
            EXPECT_EQ(gathered[f], f);
        EXPECT_EQ(model.m_sTimelineData.m_uiCurrentFrame, 300u);
    }
    // Wind, Custom strength 0.5, 30 fps, 2 s after the exporters' warm-up of 10 s: the warm-up
    // ends after 300 advances (about 9.967 s); then 60 times true and false on the 61st call.
    {
        const CWindStateMgr source = MakeBound(kWindTypeVfx);
        CTreeGeometry geometry(nullptr, WindSettings());
        EXPECT_TRUE(geometry.BeginAnimation(0.0f, 10.0f, nullptr, nullptr, &source));
        EXPECT_NEAR(geometry.m_WindState.m_fTime, 299.0f / 30.0f, 1e-4f);
        EXPECT_FLOAT_EQ(geometry.m_fWindWarmUpTime, 10.0f);
        EXPECT_FLOAT_EQ(geometry.m_WindState.m_fStrength, 0.5f);
        EXPECT_EQ(std::memcmp(static_cast<const void*>(&geometry.m_PrevWindState.m_fTime),
                              static_cast<const void*>(&geometry.m_WindState.m_fTime), sizeof(float)), 0);
        int nTrue = 0;
        float fPreviousTime = geometry.m_WindState.m_fTime;
        for (int i = 0; i < 100 && geometry.NextFrame(); ++i)
        {
            ++nTrue;
            EXPECT_EQ(geometry.m_PrevWindState.m_fTime, fPreviousTime);  // copied before the step
            fPreviousTime = geometry.m_WindState.m_fTime;
        }
        EXPECT_EQ(nTrue, 60);
    }
}

// Timeline strength: no warm-up, gusting off for the whole export, each frame's strength the
// curve at (frame time) / length, the frames at 0, 1/fps, 2/fps ...
TEST_F(AnimationTest, TimelineStrengthSkipsTheWarmUp)
{
    CSplineProperty curve("Wind Strength", nullptr);
    LumBezierSpline shape;
    shape.AddControlPoint({0.0f, 0.2f}, {1.0f, 0.0f}, 0.3f);
    shape.AddControlPoint({1.0f, 0.9f}, {1.0f, 0.0f}, 0.3f);
    curve.SetCurve(shape);
    STimelineSettings timeline;
    timeline.m_bWind = true;
    timeline.m_pWindCurve = &curve;
    SExportSettings settings = WindSettings();
    settings.m_eAnimationWindStrengthFrom = 1;
    CWindStateMgr source = MakeBound(kWindTypeLumberyard);
    source.EnableGusting(true);

    CTreeGeometry geometry(nullptr, settings);
    ASSERT_TRUE(geometry.BeginAnimation(0.0f, 10.0f, nullptr, nullptr, &source, &timeline));
    EXPECT_EQ(geometry.m_fWindWarmUpTime, 0.0f);
    EXPECT_EQ(geometry.m_WindState.m_fTime, -1.0f);
    EXPECT_FALSE(geometry.m_WindState.m_bGusting);
    EXPECT_FLOAT_EQ(geometry.m_WindState.m_fTargetStrength, curve.Evaluate(0.0f, nullptr, nullptr));

    std::vector<float> times, strengths;
    for (int i = 0; i < 100; ++i)
    {
        const float fBefore = geometry.m_WindState.m_fTime;
        if (!geometry.NextFrame())
            break;
        times.push_back(geometry.m_WindState.m_fTime);
        strengths.push_back(geometry.m_WindState.m_fTargetStrength);
        EXPECT_FLOAT_EQ(strengths.back(), curve.Evaluate(fBefore / 2.0f, nullptr, nullptr)) << "frame " << i;
        EXPECT_FALSE(geometry.m_WindState.m_bGusting);
    }
    // The frames that fit the length at the rate: 2 s at 30 fps. The float sum of the frame
    // steps stays below 2 for a 61st frame, which the count leaves out.
    ASSERT_EQ(times.size(), 60u);
    EXPECT_LT(times.back(), 2.0f);
    EXPECT_EQ(times[0], 0.0f);
    EXPECT_NEAR(times[1], 1.0f / 30.0f, 1e-6f);
    EXPECT_NEAR(times[59], 59.0f / 30.0f, 1e-4f);
    EXPECT_LT(strengths.front(), strengths.back());
}

// Every wind type and source: one position per entry, always; the undisplaced ones without
// wind, under type 6 and type 9; legacy and Lumberyard spine points evaluated as branch points
// from their own wind values; previous positions a copy except under VFX.
TEST_F(AnimationTest, PositionsOfEverySourceAndType)
{
    SExportObject object;
    FillObject(object, 40);
    const size_t anCounts[3] = {40, 41, 3};
    struct SCase
    {
        int m_nType;
        bool m_bWind;
        bool m_bDisplaced;
    };
    const SCase cases[] = {
        {kWindTypeLegacyBest, false, false}, {kWindTypeLegacyCustom, true, true}, {kWindTypeLegacyPalm, true, true},
        {kWindTypeSdk, true, false},         {kWindTypeVfx, true, true},          {kWindTypeLumberyard, true, true},
        {kWindTypeOff, true, false},
    };
    for (const SCase& c : cases)
    {
        SExportSettings settings = WindSettings();
        settings.m_bAnimationWind = c.m_bWind;
        CTreeGeometry geometry(nullptr, settings);
        geometry.m_pWindEvaluator = &m_Stub;
        const CWindStateMgr source = MakeBound(c.m_nType);
        geometry.BeginAnimation(0.0f, 1.0f, nullptr, nullptr, &source);
        if (!c.m_bWind)
            geometry.m_WindState = source;
        geometry.NextFrame();
        for (int nSource = 0; nSource < 3; ++nSource)
        {
            SCOPED_TRACE(testing::Message() << "type " << c.m_nType << " wind " << c.m_bWind << " source " << nSource);
            std::vector<LumVector3> out, previous;
            int nUsed = 0;
            geometry.ComputeWindData(nSource, object, 4, nUsed, SWindPlacement::Exporters(), out, nullptr, &previous);
            ASSERT_EQ(out.size(), anCounts[nSource]);
            ASSERT_EQ(previous.size(), anCounts[nSource]);
            for (size_t i = 0; i < out.size(); ++i)
            {
                const LumVector3 p = Undisplaced(nSource, object, i);
                const bool bNamed = nSource != 1 || static_cast<size_t>(object.m_vecPoints[i]) < object.m_vecVertices.size();
                if (!c.m_bDisplaced || !bNamed)
                {
                    EXPECT_EQ(out[i], p) << i;
                    continue;
                }
                // The legacy path sees the option flags (the first one is set).
                const float fFlag = c.m_nType <= kWindTypeLegacyPalm ? 100.0f : 0.0f;
                if (nSource == 2)
                {
                    // Kind 1 and the spine point's wind rows: values 1 and 12.
                    EXPECT_EQ(out[i].x - p.x, 1.0f + fFlag) << i;
                    EXPECT_EQ(out[i].y - p.y, 10.0f + static_cast<float>(i) + 0.5f) << i;
                }
                else
                {
                    const int32_t n = nSource == 0 ? static_cast<int32_t>(i) : object.m_vecPoints[i];
                    const SExportVertex& v = object.m_vecVertices[static_cast<size_t>(n)];
                    EXPECT_EQ(out[i].x - p.x, static_cast<float>(GetWindKind(v.m_ucGeometryType, v.m_bPartFlag)) + fFlag)
                        << i;
                }
            }
            if (c.m_nType != kWindTypeVfx || !c.m_bDisplaced)
            {
                EXPECT_TRUE(SameBits(previous, out));
            }
            EXPECT_EQ(nUsed, c.m_nType == kWindTypeVfx && c.m_bDisplaced ? 1 : -1);
        }
    }
}

// VFX: previous positions are the same frame computed from the state stepped back by 1 / fps;
// the thread count is capped at one per 125 entries plus one; 1 and N threads agree.
TEST_F(AnimationTest, VfxPreviousPositionsAndThreads)
{
    SExportObject small, large;
    FillObject(small, 100);
    FillObject(large, 1000);
    CTreeGeometry geometry(nullptr, WindSettings());
    geometry.m_pWindEvaluator = &m_Stub;
    const CWindStateMgr source = MakeBound(kWindTypeVfx);
    geometry.BeginAnimation(0.0f, 10.0f, nullptr, nullptr, &source);
    geometry.NextFrame();
    geometry.NextFrame();

    std::vector<LumVector3> out, previous, normals;
    int nUsed = 0;
    geometry.ComputeWindData(1, large, 16, nUsed, SWindPlacement::Exporters(), out, &normals, &previous);
    EXPECT_EQ(nUsed, 9);
    ASSERT_EQ(normals.size(), out.size());
    EXPECT_EQ(normals[0], (LumVector3{0.0f, 0.0f, 2.0f}));
    EXPECT_FALSE(SameBits(previous, out));

    CTreeGeometry stepped(nullptr, WindSettings());
    stepped.m_pWindEvaluator = &m_Stub;
    stepped.m_WindState = geometry.m_WindState;
    stepped.m_WindState.StepBack(1.0f / 30.0f);
    std::vector<LumVector3> expected;
    stepped.ComputeWindData(1, large, 16, nUsed, SWindPlacement::Exporters(), expected);
    EXPECT_TRUE(SameBits(previous, expected));

    geometry.ComputeWindData(1, small, 16, nUsed, SWindPlacement::Exporters(), out);
    EXPECT_EQ(nUsed, 1);
    geometry.ComputeWindData(0, large, 4, nUsed, SWindPlacement::Exporters(), out);
    EXPECT_EQ(nUsed, 4);

    // 1 and N threads, every evaluated type.
    for (int nType : {kWindTypeLegacyFast, kWindTypeVfx, kWindTypeLumberyard})
    {
        const CWindStateMgr state = MakeBound(nType);
        CTreeGeometry g(nullptr, WindSettings());
        g.m_pWindEvaluator = &m_Stub;
        g.BeginAnimation(0.0f, 10.0f, nullptr, nullptr, &state);
        g.NextFrame();
        for (int nSource = 0; nSource < 3; ++nSource)
        {
            std::vector<LumVector3> one, many, onePrevious, manyPrevious;
            g.ComputeWindData(nSource, large, 1, nUsed, SWindPlacement::Exporters(), one, nullptr, &onePrevious);
            g.ComputeWindData(nSource, large, 8, nUsed, SWindPlacement::Exporters(), many, nullptr, &manyPrevious);
            EXPECT_TRUE(SameBits(one, many)) << "type " << nType << " source " << nSource;
            EXPECT_TRUE(SameBits(onePrevious, manyPrevious)) << "type " << nType << " source " << nSource;
        }
    }
}
