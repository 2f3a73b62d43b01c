/*
 * Eases wind strength, direction and gusts over time and turns them into the block of floats that
 * belongs to the current wind type. The Set...Config calls store a record and point
 * m_pConfigCommon at its common part, SetStrength and SetDirection start transitions from it, and
 * Advance moves the clock and evaluates them. Advance runs in a fixed order: gusts, direction,
 * strength, table position, then the one Update...Runtime method for the type. Motion builds up
 * from one Advance to the next through the time step, so the blocks depend on the sequence of
 * calls and not just on the last time.
 */
#include "runtime_core/WindStateMgr.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <type_traits>

// A name too few here still compiles and leaves a null pointer at the end; one too many does not
// compile.
const char* const kWindLegacyOptionNames[kWindOptionNamedCount] = {
    "GLOBAL_WIND",
    "GLOBAL_PRESERVE_SHAPE",
    "BRANCH_1_SIMPLE",
    "BRANCH_1_DIRECTIONAL",
    "BRANCH_1_DIRECTIONAL_FROND",
    "BRANCH_1_TURBULENCE",
    "BRANCH_1_WHIP",
    "BRANCH_1_OSC_COMPLEX",
    "BRANCH_2_SIMPLE",
    "BRANCH_2_DIRECTIONAL",
    "BRANCH_2_DIRECTIONAL_FROND",
    "BRANCH_2_TURBULENCE",
    "BRANCH_2_WHIP",
    "BRANCH_2_OSC_COMPLEX",
    "LEAF_RIPPLE_VERTEX_NORMAL_1",
    "LEAF_RIPPLE_COMPUTED_1",
    "LEAF_TUMBLE_1",
    "LEAF_TWITCH_1",
    "LEAF_OCCLUSION_1",
    "LEAF_RIPPLE_VERTEX_NORMAL_2",
    "LEAF_RIPPLE_COMPUTED_2",
    "LEAF_TUMBLE_2",
    "LEAF_TWITCH_2",
    "LEAF_OCCLUSION_2",
    "FROND_RIPPLE_ONE_SIDED",
    "FROND_RIPPLE_TWO_SIDED",
    "FROND_RIPPLE_ADJUST_LIGHTING",
    "ROLLING",
};

namespace {

void DefaultAssertHandler(const char* pszFile, int nLine, const char* pszExpression)
{
    std::fprintf(stderr, "<error>[INTERNAL ERROR - assertion failed] %s(%d): %s\n", pszFile, nLine, pszExpression);
}

// Shared by every CWindStateMgr in the process; atomic so that SetAssertHandler can swap it while
// another thread is failing an assertion.
std::atomic<CWindStateMgr::AssertHandler> s_pAssertHandler{&DefaultAssertHandler};

void AssertFailed(const char* pszFile, int nLine, const char* pszExpression)
{
    s_pAssertHandler.load()(pszFile, nLine, pszExpression);
}

// A failed check calls the handler and, if that returns, execution goes on. Code that cannot
// continue therefore needs its own test after the assertion, as SetStrength has.
#define WIND_ASSERT(expr) ((expr) ? static_cast<void>(0) : AssertFailed(__FILE__, __LINE__, #expr))

// The ease 1 / (1 + e^-(12x - 6)), not rescaled: 0.00247 at 0, 0.99753 at 1.
float Ease(float x)
{
    return 1.0f / (1.0f + std::exp(-(12.0f * x - 6.0f)));
}

float Clamp01(float x)
{
    // A value that is not a number fails both comparisons and comes out unchanged; Advance deals
    // with it where it forms the table position.
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// 1 / height, 1 for a height of 0.
float InverseHeight(float fHeight)
{
    return fHeight == 0.0f ? 1.0f : 1.0f / fHeight;
}

// An independence divided by the tree height; scaled by 0.05 when the height is not above 0.
float PerHeight(float fIndependence, float fHeight)
{
    // With an independence of 2, a height of 20 gives 0.1, and so does a height of 0, since the
    // 0.05 acts like a height of 20.
    return fHeight > 0.0f ? fIndependence / fHeight : fIndependence * 0.05f;
}

void Put(float* pBlock, int nIndex, const LumVector3& v)
{
    pBlock[nIndex] = v.x;
    pBlock[nIndex + 1] = v.y;
    pBlock[nIndex + 2] = v.z;
}

// An offset that moves against the wind: offset -= direction x amount.
void MoveBack(float* pBlock, int nIndex, const LumVector3& vDirection, float fAmount)
{
    // Adds to what the block already holds, so the entry is a running total over all steps and
    // must survive from one Advance to the next.
    pBlock[nIndex] -= vDirection.x * fAmount;
    pBlock[nIndex + 1] -= vDirection.y * fAmount;
    pBlock[nIndex + 2] -= vDirection.z * fAmount;
}

} // namespace

// The seed has a resolution of one second, so objects constructed within the same second draw the
// same gust sequence.
CWindStateMgr::CWindStateMgr(int nType)
    : m_nType(nType), m_uRandom(static_cast<uint32_t>(std::time(nullptr)))
{
}

CWindStateMgr::CWindStateMgr(const CWindStateMgr& other)
{
    *this = other;
}

CWindStateMgr& CWindStateMgr::operator=(const CWindStateMgr& other)
{
    // Copying an object onto itself would hand memcpy overlapping ranges, which is undefined.
    if (this == &other)
        return *this;
    // The record is plain data apart from the pointer into itself, which is re-bound below.
    static_assert(std::is_trivially_copyable<SWindConfigVfx>::value && std::is_trivially_copyable<SWindConfigLegacy>::value &&
                      std::is_trivially_copyable<LumVector3>::value,
                  "one memory copy copies the record");
    // Clock, transitions, phases and random state all come along, so the copy goes on exactly as
    // the source would. Until BindOwnBlock runs, m_pConfigCommon still points into the other
    // object.
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(CWindStateMgr));
    BindOwnBlock();
    return *this;
}

CWindStateMgr::~CWindStateMgr()
{
    m_pConfigCommon = nullptr;
}

// Chooses the block by m_nType alone; any type other than the three named ones gets the legacy
// record.
void CWindStateMgr::BindOwnBlock()
{
    switch (m_nType)
    {
    case kWindTypeSdk: m_pConfigCommon = &m_sSdk.m_sCommon; break;
    case kWindTypeVfx: m_pConfigCommon = &m_sVfx.m_sCommon; break;
    case kWindTypeLumberyard: m_pConfigCommon = &m_sLumberyard.m_sCommon; break;
    default: m_pConfigCommon = &m_sLegacy.m_sCommon; break;
    }
}

// Refills the runtime block for the new type at the present time. The step is 0, so no phase or
// offset moves. m_pConfigCommon is left where it was; the Set...Config calls are what move it.
void CWindStateMgr::SetType(int nType)
{
    m_nType = nType;
    if (m_pConfigCommon)
        Advance(m_fTime, true);
}

// Stores the record and makes its common part the source of response times and gust settings. The
// type does not change, and the runtime block shows the new values only after the next Advance.
// The other three Set...Config methods work the same way.
void CWindStateMgr::SetLegacyConfig(const SWindConfigLegacy& config)
{
    // The caller may pass this object's own record, in which case only the binding is left to do.
    if (&config != &m_sLegacy)
        m_sLegacy = config;
    m_pConfigCommon = &m_sLegacy.m_sCommon;
}

void CWindStateMgr::SetSdkConfig(const SWindConfigSdk& config)
{
    if (&config != &m_sSdk)
        m_sSdk = config;
    m_pConfigCommon = &m_sSdk.m_sCommon;
}

void CWindStateMgr::SetVfxConfig(const SWindConfigVfx& config)
{
    if (&config != &m_sVfx)
        m_sVfx = config;
    m_pConfigCommon = &m_sVfx.m_sCommon;
}

void CWindStateMgr::SetLumberyardConfig(const SWindConfigLumberyard& config)
{
    if (&config != &m_sLumberyard)
        m_sLumberyard = config;
    m_pConfigCommon = &m_sLumberyard.m_sCommon;
}

// The pointer leads into this object and is valid only as long as the object is. An unknown type
// gives null here and a size of 0 from GetRuntimeBlockSize, so the two switches must be kept in
// step.
const float* CWindStateMgr::GetRuntimeBlock() const
{
    // The range test relies on the legacy types being numbered without a gap from
    // kWindTypeLegacyCustom to kWindTypeLegacyPalm.
    if (m_nType >= kWindTypeLegacyCustom && m_nType <= kWindTypeLegacyPalm)
        return m_sRuntimeLegacy.m_afValues;
    switch (m_nType)
    {
    case kWindTypeSdk: return m_sRuntimeSdk.m_afValues;
    case kWindTypeVfx: return m_sRuntimeVfx.m_afValues;
    case kWindTypeLumberyard: return m_sRuntimeLumberyard.m_afValues;
    default: return nullptr;
    }
}

int CWindStateMgr::GetRuntimeBlockSize() const
{
    if (m_nType >= kWindTypeLegacyCustom && m_nType <= kWindTypeLegacyPalm)
        return SWindRuntimeLegacy::kFloatCount;
    switch (m_nType)
    {
    case kWindTypeSdk: return SWindRuntimeSdk::kFloatCount;
    case kWindTypeVfx: return SWindRuntimeVfx::kFloatCount;
    case kWindTypeLumberyard: return SWindRuntimeLumberyard::kFloatCount;
    default: return 0;
    }
}

void CWindStateMgr::SetStrength(float fStrength)
{
    WIND_ASSERT(m_pConfigCommon);
    if (!m_pConfigCommon)
        return;
    // Compared with the target, not the eased value: owners pass the same strength every frame,
    // and an ended ease rests just short of its target.
    if (fStrength == m_fTargetStrength)
        return;
    const float fResponse = m_pConfigCommon->m_fStrengthResponseTime;
    m_fStrengthStartTime = m_fTime;
    // Starts from the strength reached so far, so a new target in the middle of an ease carries on
    // from there.
    m_fStartStrength = m_fStrength;
    m_fTargetStrength = fStrength;
    // Half the response time is always spent, the other half in proportion to the change: with a
    // response of 4, going from 0.2 to 0.7 takes 2 + 0.5 x 2 = 3.
    m_fStrengthEndTime = m_fTime + fResponse / 2.0f + std::fabs(fStrength - m_fStrength) * fResponse / 2.0f;
}

void CWindStateMgr::SetDirection(const LumVector3& vDirection)
{
    WIND_ASSERT(m_pConfigCommon);
    if (!m_pConfigCommon)
        return;
    // Compares bytes, so 0.0 and -0.0 count as different and restart the transition.
    if (std::memcmp(&vDirection, &m_vTargetDirection, sizeof(LumVector3)) == 0)
        return;
    const float fResponse = m_pConfigCommon->m_fDirectionResponseTime;
    // Runs from 0 for no turn to 1 for a reversal, provided both vectors have unit length; the
    // argument is not normalised here. A right angle gives 0.5, so a response of 4 makes the turn
    // last 2 + 2 x 0.5 = 3.
    const float fTurn = 1.0f - (m_vDirection.Dot(vDirection) + 1.0f) / 2.0f;
    m_vTargetDirection = vDirection;
    m_vStartDirection = m_vDirection;
    m_fDirectionStartTime = m_fTime;
    m_fDirectionEndTime = m_fTime + fResponse / 2.0f + fResponse / 2.0f * fTurn;
    // Opposite directions meet in the zero vector, which Normalized keeps.
    m_vMidDirection = ((m_vStartDirection + m_vTargetDirection) * 0.5f).Normalized();
}

// Start and target become equal, so Advance gets this strength whatever is left of the old
// transition's times. Any gust is dropped as well, and an end time of 0 keeps UpdateGusts out of
// its fall branch until a new gust starts.
void CWindStateMgr::SetStrengthImmediate(float fStrength)
{
    m_fStrength = fStrength;
    m_fTargetStrength = fStrength;
    m_fStartStrength = fStrength;
    m_fEffectiveStrength = fStrength;
    m_fGustStrength = 0.0f;
    m_fGustTarget = 0.0f;
    m_fGustRiseEnd = 0.0f;
    m_fGustEnd = 0.0f;
}

// Reports whether gusting was on and switches it off in the same call, so a second call returns
// false unless gusting was turned on in between. A pending request and the running gust are
// discarded too.
bool CWindStateMgr::TakeGusting()
{
    const bool bWas = m_bGusting;
    m_bGusting = false;
    m_bGustRequested = false;
    m_fGustStrength = 0.0f;
    m_fGustTarget = 0.0f;
    m_fGustRiseEnd = 0.0f;
    m_fGustEnd = 0.0f;
    return bWas;
}

// Writes into the bound config record itself, so storing another record of that type later
// replaces the value. With no record bound the call does nothing.
void CWindStateMgr::SetGustFrequency(float fFrequency)
{
    if (m_pConfigCommon)
        m_pConfigCommon->m_fGustFrequency = fFrequency;
}

void CWindStateMgr::ResetTime()
{
    // -1 marks that there is no previous time, which makes the next step 0. Phases, offsets and
    // the times of running transitions are kept.
    m_fTime = -1.0f;
    m_fTimeStep = 0.0f;
}

// Moves the clock to fTime and rebuilds the runtime block. Time may go backwards: the step is then
// negative and phases and offsets run in reverse.
void CWindStateMgr::Advance(float fTime, bool bAnimate)
{
    const float t = fTime < 0.0f ? 0.0f : fTime;
    // After ResetTime, an Advance to 5 has a step of 0 and one to 5.5 then has 0.5. Clamping times
    // to 0 first keeps a real time from being mistaken for the -1 mark.
    m_fTimeStep = m_fTime == -1.0f ? 0.0f : t - m_fTime;
    m_fTime = t;
    if (!bAnimate)
    {
        // The clock has moved, but strength, direction and gust stay as they were. The SDK and VFX
        // offsets live in the runtime block and restart from 0 after this; the legacy phases live
        // in m_afPhases and survive.
        ResetRuntimeBlock();
        return;
    }

    if (m_bGusting && m_nType != kWindTypeLumberyard)
        UpdateGusts(t, m_fTimeStep);
    else
        m_fGustStrength = 0.0f;

    // Direction: through the midpoint, eased over the transition, then normalised.
    {
        const float fSpan = m_fDirectionEndTime - m_fDirectionStartTime;
        // A span of 0 counts as already arrived, which also avoids dividing by 0.
        const float x = fSpan == 0.0f ? 1.0f : Clamp01((t - m_fDirectionStartTime) / fSpan);
        // The mean of a straight line and the ease: x = 0.25 gives (0.25 + 0.047) / 2, about
        // 0.149.
        const float g = (x + Ease(x)) / 2.0f;
        // Two straight legs, start to midpoint and midpoint to target. For opposite directions the
        // midpoint is zero, so the first leg only shrinks the start vector; once normalised, the
        // wind keeps its old direction until g reaches 0.5 and then flips.
        const LumVector3 v = g < 0.5f ? m_vStartDirection + (m_vMidDirection - m_vStartDirection) * (2.0f * g)
                                      : m_vMidDirection + (m_vTargetDirection - m_vMidDirection) * (2.0f * (g - 0.5f));
        m_vDirection = v.Normalized();
    }

    // Strength.
    {
        const float fSpan = m_fStrengthEndTime - m_fStrengthStartTime;
        const float x = fSpan == 0.0f ? 0.0f : Clamp01((t - m_fStrengthStartTime) / fSpan);
        // Computed from the start value and the time, not from the previous result, so the number
        // of steps taken does not matter.
        m_fStrength = m_fStartStrength + (m_fTargetStrength - m_fStartStrength) * Ease(x);
    }
    // Lumberyard strength takes no gust and no clamp, and it can go above 1; it never reads a
    // table. For the other types the clamp keeps the table position in range.
    m_fEffectiveStrength = m_nType == kWindTypeLumberyard ? m_fStrength : Clamp01(m_fStrength + m_fGustStrength);

    // Where the strength tables are read.
    const int n = m_nType == kWindTypeVfx ? kWindVfxTableSize : (m_nType == kWindTypeSdk ? kWindSdkTableSize : kWindLegacyTableSize);
    // If a table had 11 entries, a strength of 0.25 would give 2.5: entries 2 and 3, with a
    // fraction of 0.5.
    const float w = static_cast<float>(n - 1) * m_fEffectiveStrength;
    STablePosition pos;
    if (!(w > -1.0f))  // also a strength that is not a number
        pos = STablePosition{};
    else if (w >= static_cast<float>(n - 1))
        pos = STablePosition{n - 1, n - 1, 0.0f};
    else
    {
        pos.m_nA = static_cast<int>(w);
        // Cannot run past the table, because a position at or beyond the last entry was handled in
        // the branch before.
        pos.m_nB = pos.m_nA + 1;
        pos.m_fFraction = w - static_cast<float>(pos.m_nA);
    }

    // Only the current type's block is written; the others keep their last contents. Each method
    // must read tables of the size that n was chosen for above, or the position would not fit
    // them.
    if (m_nType >= kWindTypeLegacyCustom && m_nType <= kWindTypeLegacyPalm)
        UpdateLegacyRuntime(pos);
    else if (m_nType == kWindTypeSdk)
        UpdateSdkRuntime(pos);
    else if (m_nType == kWindTypeVfx)
        UpdateVfxRuntime(pos);
    else if (m_nType == kWindTypeLumberyard)
        UpdateLumberyardRuntime();
}

void CWindStateMgr::Simulate(float fStart, float fDuration, float fStep)
{
    WIND_ASSERT(fStep > 0.0f);
    ResetTime();
    const float fEnd = fStart + fDuration;
    for (float t = fStart; t <= fEnd;)
    {
        Advance(t, true);
        const float fNext = t + fStep;
        // The assertion does not stop a bad step, so this ends the loop after a single advance
        // instead of letting it run forever.
        if (!(fNext > t))  // a step that is not positive, or too small to move the sum
            break;
        t = fNext;
    }
}

// Phases go back at the frequency of the earlier time, while the forward step used that of the
// later one, so they return exactly only if the strength was the same at both. Going back past 0
// stops at 0.
void CWindStateMgr::StepBack(float fDelta)
{
    Advance(m_fTime - fDelta, true);
}

CWindStateMgr::AssertHandler CWindStateMgr::SetAssertHandler(AssertHandler pHandler)
{
    // Null restores the default, so the stored handler is never null and AssertFailed can call it
    // unchecked. The return value is the previous handler, which can be passed back to reinstate
    // it.
    return s_pAssertHandler.exchange(pHandler ? pHandler : &DefaultAssertHandler);
}

void CWindStateMgr::ResetRuntimeBlock()
{
    if (m_nType >= kWindTypeLegacyCustom && m_nType <= kWindTypeLegacyPalm)
    {
        float* rt = m_sRuntimeLegacy.m_afValues;
        std::fill(rt, rt + SWindRuntimeLegacy::kFloatCount, 0.0f);
        // These are plain positions in the block, not the named offsets the Update methods use, so
        // a change of layout has to be carried over here by hand; the same goes for the other
        // types below.
        for (int i : {0, 10, 11, 34, 46, 59})
            rt[i] = 1.0f;
    }
    else if (m_nType == kWindTypeSdk)
    {
        float* rt = m_sRuntimeSdk.m_afValues;
        std::fill(rt, rt + SWindRuntimeSdk::kFloatCount, 0.0f);
        rt[0] = rt[4] = 1.0f;
        for (int i = 0; i < 3; ++i)
        {
            rt[8 + i] = -0.5f;
            rt[12 + i] = 0.5f;
        }
    }
    else if (m_nType == kWindTypeVfx)
    {
        float* rt = m_sRuntimeVfx.m_afValues;
        std::fill(rt, rt + SWindRuntimeVfx::kFloatCount, 0.0f);
        for (int i : {0, 4, 8, 9, 10, 11})
            rt[i] = 1.0f;
    }
    else if (m_nType == kWindTypeLumberyard)
    {
        float* rt = m_sRuntimeLumberyard.m_afValues;
        std::fill(rt, rt + SWindRuntimeLumberyard::kFloatCount, 0.0f);
        rt[0] = 1.0f;
    }
}

// 32-bit xorshift; the draw in single precision.
float CWindStateMgr::NextRandom()
{
    // A state of 0 would stay 0 through all three shifts, and every draw would then be 0.
    uint32_t r = m_uRandom;
    r ^= r << 13;
    r ^= r >> 17;
    r ^= r << 5;
    m_uRandom = r;
    // The largest states round up to 2^32 in the conversion, so a draw can be exactly 1.
    return static_cast<float>(r) * 0x1p-32f;
}

// A gust rises to a target, holds, falls, and is idle until the next one. Its four times are fixed
// when it starts, and later advances only compare the time with them.
void CWindStateMgr::UpdateGusts(float fTime, float fStep)
{
    WIND_ASSERT(m_pConfigCommon);
    if (!m_pConfigCommon)
        return;
    const SWindConfigCommon& c = *m_pConfigCommon;
    const float t = fTime;
    const float s = m_fStrength;  // eased strength of the previous advance

    // Idle after the end, or holding: a new gust may begin.
    const bool bMayStart = m_bGustRequested || t > m_fGustEnd || (t > m_fGustRiseEnd && t < m_fGustFallStart);
    if (bMayStart)
    {
        bool bStart = m_bGustRequested;
        if (!bStart)
        {
            // u < 0.1 f^2 on a forward step, reversed on a backward one, never on a step of 0.
            const float u = NextRandom();
            // The size of the step cancels out, so the chance applies per advance: a frequency of
            // 2 gives 0.4.
            bStart = 0.1f * c.m_fGustFrequency * c.m_fGustFrequency * fStep > u * fStep;
        }
        if (bStart)
        {
            const float u1 = NextRandom();
            const float u2 = NextRandom();
            const float u3 = NextRandom();
            const float u4 = NextRandom();
            m_fGustStart = t;
            // A gust that replaces one still being held starts from its strength, so there is no
            // jump.
            m_fGustStartStrength = m_fGustStrength;
            m_fGustTarget = c.m_fGustStrengthMin + u1 * (c.m_fGustStrengthMax - c.m_fGustStrengthMin);
            // Keeps strength plus gust within 1: at a strength of 0.8, a drawn target of 0.5
            // becomes 0.2.
            if (m_fGustTarget > 1.0f - s)
                m_fGustTarget = 1.0f - s;
            const float d = c.m_fStrengthResponseTime / 2.0f + std::fabs(m_fGustTarget - s) * c.m_fStrengthResponseTime / 2.0f;
            // With a response of 2, a target of 0.5 and a strength of 0.3, d is 1 + 0.2 = 1.2, so
            // the rise lasts 1.2 to 2.4 before scaling. A target below the present gust is really
            // a drop and uses the fall scalar.
            const float fRise = (d + u2 * d) * (m_fGustTarget > m_fGustStartStrength ? c.m_fGustRiseScalar : c.m_fGustFallScalar);
            m_fGustRiseEnd = t + fRise;
            const float fHold = c.m_fGustDurationMin + u3 * (c.m_fGustDurationMax - c.m_fGustDurationMin);
            m_fGustFallStart = m_fGustRiseEnd + fHold;
            const float fFall = (2.0f * d + u4 * d) * c.m_fGustFallScalar;
            m_fGustEnd = m_fGustFallStart + fFall;
        }
    }

    if (t < m_fGustRiseEnd)
    {
        const float x = (t - m_fGustStart) / (m_fGustRiseEnd - m_fGustStart);
        // While the gust holds, neither branch runs and the last value set here stays.
        m_fGustStrength = m_fGustStartStrength + (m_fGustTarget - m_fGustStartStrength) * Ease(x);
    }
    else if (t > m_fGustFallStart && m_fGustEnd > 0.0f && m_fGustEnd > m_fGustFallStart)
    {
        // Not limited to 1: after the end x keeps growing, g passes 1 and the result turns
        // negative, which the clamp below holds at 0 through the idle time.
        const float x = (t - m_fGustFallStart) / (m_fGustEnd - m_fGustFallStart);
        const float g = (x + Ease(x)) / 2.0f;
        m_fGustStrength = m_fGustTarget * (1.0f - g);
    }
    m_fGustStrength = Clamp01(m_fGustStrength);
    m_bGustRequested = false;
}

void CWindStateMgr::UpdateLegacyRuntime(const STablePosition& pos)
{
    const SWindConfigLegacy& cfg = m_sLegacy;
    using R = SWindRuntimeLegacy;
    float* rt = m_sRuntimeLegacy.m_afValues;
    const float dt = m_fTimeStep;

    float afFrequency[kWindLegacyMotionCount];
    for (int i = 0; i < kWindLegacyMotionCount; ++i)
    {
        afFrequency[i] = pos.Read(cfg.m_aafFrequency[i]);
        // Adds frequency x step instead of using frequency x time. At time 100, a change of
        // frequency from 1 to 1.1 would make the product jump by 10; here only the speed changes.
        m_afPhases[i] += afFrequency[i] * dt;
    }

    Put(rt, R::kDirection, m_vDirection);
    rt[R::kStrength] = m_fEffectiveStrength;
    const float fAnchorLength = cfg.m_fLongestBranch1 * cfg.m_fAnchorDistanceScale;
    // With a centre of (0, 0, 20), wind along x, a length of 10 and a vertical offset of 0.5, the
    // anchor is (10, 0, 25).
    Put(rt, R::kAnchor, cfg.m_vTrunkCentre + (m_vDirection + LumVector3{0.0f, 0.0f, cfg.m_fAnchorVerticalOffset}) * fAnchorLength);
    rt[R::kTime] = m_fTime;
    rt[R::kGlobalPhase] = m_afPhases[kWindLegacyGlobal];
    rt[R::kGlobalDistance] = pos.Read(cfg.m_afGlobalDistance);
    rt[R::kTreeHeight] = cfg.m_fTreeHeight == 0.0f ? 1.0f : cfg.m_fTreeHeight;
    rt[R::kHeightExponent] = cfg.m_fHeightExponent;
    rt[R::kGlobalDirectionAdherence] = pos.Read(cfg.m_afGlobalDirectionAdherence);

    const struct
    {
        int m_nBase, m_nPhase, m_nDirectional;
    } kBranches[2] = {
        {R::kBranch1, kWindLegacyBranch1, kWindOptionBranch1Directional},
        {R::kBranch2, kWindLegacyBranch2, kWindOptionBranch2Directional},
    };
    for (int b = 0; b < 2; ++b)
    {
        const SWindLegacyBranch& br = cfg.m_asBranch[b];
        float* p = rt + kBranches[b].m_nBase;
        p[R::kBranchPhase] = m_afPhases[kBranches[b].m_nPhase];
        p[R::kBranchDistance] = pos.Read(br.m_afDistance);
        p[R::kBranchSwayBias] = br.m_fSwayBias;
        p[R::kBranchSwayFrequency] = br.m_fSwayFrequency;
        p[R::kBranchWhip] = pos.Read(br.m_afWhip);
        float fAdherence = pos.Read(br.m_afDirectionAdherence);
        if (cfg.m_abOptions[kBranches[b].m_nDirectional])
            fAdherence *= cfg.m_fLongestBranch1;  // both levels scale by the level-1 length
        p[R::kBranchDirectionAdherence] = fAdherence;
        p[R::kBranchTurbulence] = br.m_fTurbulence;
    }

    const struct
    {
        int m_nBase, m_nRipple, m_nTumble, m_nTwitch;
    } kLeaves[2] = {
        {R::kLeaf1, kWindLegacyLeaf1Ripple, kWindLegacyLeaf1Tumble, kWindLegacyLeaf1Twitch},
        {R::kLeaf2, kWindLegacyLeaf2Ripple, kWindLegacyLeaf2Tumble, kWindLegacyLeaf2Twitch},
    };
    for (int g = 0; g < 2; ++g)
    {
        const SWindLegacyLeaf& leaf = cfg.m_asLeaf[g];
        float* p = rt + kLeaves[g].m_nBase;
        p[R::kLeafRipplePhase] = m_afPhases[kLeaves[g].m_nRipple];
        p[R::kLeafRippleDistance] = pos.Read(leaf.m_afRippleDistance);
        p[R::kLeafLeewardFactor] = leaf.m_fLeewardFactor;
        p[R::kLeafTumblePhase] = m_afPhases[kLeaves[g].m_nTumble];
        p[R::kLeafTumbleFlip] = pos.Read(leaf.m_afTumbleFlip);
        p[R::kLeafTumbleTwist] = pos.Read(leaf.m_afTumbleTwist);
        p[R::kLeafTumbleDirectionAdherence] = pos.Read(leaf.m_afTumbleDirectionAdherence);
        p[R::kLeafTwitchThrow] = pos.Read(leaf.m_afTwitchThrow);
        const float v = afFrequency[kLeaves[g].m_nTwitch];
        // Sharpness falls as the twitch gets faster: 2 at a frequency of 4 gives 10 x 2 / 4 = 5. A
        // frequency near 0 gives 0 instead of a huge quotient.
        p[R::kLeafTwitchSharpness] = v < 1.1920929e-7f ? 0.0f : 10.0f * leaf.m_fTwitchSharpness / v;
        p[R::kLeafTwitchPhase] = m_afPhases[kLeaves[g].m_nTwitch];
    }

    rt[R::kFrondRipplePhase] = m_afPhases[kWindLegacyFrondRipple];
    rt[R::kFrondRippleDistance] = pos.Read(cfg.m_afFrondRippleDistance);
    rt[R::kFrondRippleTile] = cfg.m_fFrondRippleTile;
    rt[R::kFrondRippleLighting] = cfg.m_fFrondRippleLighting;
}

void CWindStateMgr::UpdateSdkRuntime(const STablePosition& pos)
{
    const SWindConfigSdk& cfg = m_sSdk;
    using R = SWindRuntimeSdk;
    float* rt = m_sRuntimeSdk.m_afValues;
    const float dt = m_fTimeStep;
    const LumVector3 d = m_vDirection;
    // Speeds up the shared and branch motion tenfold; the ripple below does not use it.
    const float fGrass = cfg.m_fGrass > 0.0f ? 10.0f : 1.0f;

    {
        const SWindBranchMotion<kWindSdkTableSize>& m = cfg.m_sShared;
        const float f = pos.Read(m.m_afFrequency) * fGrass;
        // The running phase is stored only in the runtime block, so this entry must not be cleared
        // between advances. It decreases, in step with the offset that moves against the wind.
        rt[R::kSharedPhase] -= f * dt;
        MoveBack(rt, R::kSharedOffset, d, f * dt);
        rt[R::kSharedStart] = m.m_fIndependence;
        rt[R::kSharedBend] = pos.Read(m.m_afBend);
        rt[R::kSharedTurbulence] = pos.Read(m.m_afTurbulence);
        rt[R::kSharedTwist] = pos.Read(m.m_afFlexibility);
    }
    {
        const SWindBranchMotion<kWindSdkTableSize>& m = cfg.m_sBranches;
        const float f = pos.Read(m.m_afFrequency) * fGrass;
        rt[R::kBranchPhase] -= f * dt;
        MoveBack(rt, R::kBranchOffset, d, f * dt);
        rt[R::kBranchIndependence] = m.m_fIndependence;
        rt[R::kBranchBend] = pos.Read(m.m_afBend);
        rt[R::kBranchTurbulence] = pos.Read(m.m_afTurbulence);
        rt[R::kBranchFlexibility] = pos.Read(m.m_afFlexibility);
    }
    {
        const SWindSdkRipple& m = cfg.m_sRipple;
        const float f = pos.Read(m.m_afTurbulenceFrequency);
        rt[R::kRipplePhase] -= f * dt;
        MoveBack(rt, R::kRippleOffset, d, f * dt);
        rt[R::kRippleIndependence] = PerHeight(m.m_fTurbulenceIndependence, cfg.m_fTreeHeight);
        rt[R::kRippleBend] = pos.Read(m.m_afBend);
        rt[R::kRippleTurbulence] = pos.Read(m.m_afTurbulenceAmount);
    }

    // Wind along x gives a side of (0, -1, 0) and an up of (0, 0, 1). For vertical wind the cross
    // product is zero, and side and up are both zero.
    const LumVector3 vSide = d.Cross(LumVector3{0.0f, 0.0f, 1.0f}).Normalized();
    const LumVector3 vUp = vSide.Cross(d).Normalized();
    Put(rt, R::kDirection, d);
    rt[R::kStrength] = m_fEffectiveStrength;
    rt[R::kInverseHeight] = InverseHeight(cfg.m_fTreeHeight);
    rt[R::kLongestBranch1] = cfg.m_fLongestBranch1;
    rt[R::kLargestFrondExtent] = cfg.m_fLargestFrondExtent;
    Put(rt, R::kBoundsMin, cfg.m_vBoundsMin);
    rt[R::kStiffnessAmount] = cfg.m_fStiffnessAmount;
    Put(rt, R::kBoundsMax, cfg.m_vBoundsMax);
    rt[R::kStiffnessUp] = cfg.m_fStiffnessUp;
    Put(rt, R::kDirectionAgain, d);
    rt[R::kStretch] = cfg.m_fStretch;
    Put(rt, R::kSide, vSide);
    rt[R::kShimmer] = cfg.m_fShimmer;
    Put(rt, R::kUp, vUp);
    rt[R::kGrass] = cfg.m_fGrass;
}

void CWindStateMgr::UpdateVfxRuntime(const STablePosition& pos)
{
    const SWindConfigVfx& cfg = m_sVfx;
    using R = SWindRuntimeVfx;
    float* rt = m_sRuntimeVfx.m_afValues;
    const float dt = m_fTimeStep;
    const LumVector3 d = m_vDirection;
    const float h = cfg.m_fTreeHeight;

    // Shared record (0) and branch levels 1 to 4: offset, start or independence, bend (at most
    // 1), turbulence, twist or flexibility.
    for (int k = 0; k < 5; ++k)
    {
        const SWindBranchMotion<kWindVfxTableSize>& m = cfg.m_asBranch[k];
        // The shared record has a place of its own, and levels 1 to 4 follow at a fixed stride
        // from kLevel1. All five must have the same inner layout for the indexes 0 to 6 to hold.
        float* p = rt + (k == 0 ? R::kShared : R::kLevel1 + (k - 1) * R::kLevelStride);
        MoveBack(p, 0, d, pos.Read(m.m_afFrequency) * dt);
        p[3] = k == 0 ? m.m_fIndependence : PerHeight(m.m_fIndependence, h);
        const float fBend = pos.Read(m.m_afBend);
        p[4] = fBend > 1.0f ? 1.0f : fBend;
        p[5] = pos.Read(m.m_afTurbulence);
        p[6] = pos.Read(m.m_afFlexibility);
    }

    for (int g = 0; g < 2; ++g)
    {
        const SWindVfxLeaf& leaf = cfg.m_asLeaf[g];
        // Each leaf group carries two separate offsets, turbulence at 0 and flutter at 4, each
        // three floats long with a single value in the slot after it.
        float* p = rt + R::kLeaf1 + g * R::kLeafStride;
        MoveBack(p, 0, d, pos.Read(leaf.m_afTurbulenceFrequency) * dt);
        p[3] = PerHeight(leaf.m_fTurbulenceIndependence, h);
        MoveBack(p, 4, d, pos.Read(leaf.m_afFlutterFrequency) * dt);
        p[7] = pos.Read(leaf.m_afBend);
        p[8] = pos.Read(leaf.m_afTurbulenceAmount);
        p[9] = pos.Read(leaf.m_afFlutterAmount);
    }

    {
        const SWindVfxFrond& frond = cfg.m_sFrond;
        float* p = rt + R::kFrond;
        MoveBack(p, 0, d, pos.Read(frond.m_afTurbulenceFrequency) * dt);
        p[3] = PerHeight(frond.m_fTurbulenceIndependence, h);
        p[4] = pos.Read(frond.m_afBend);
        p[5] = pos.Read(frond.m_afTurbulenceAmount);
        p[6] = frond.m_fRipple;
    }

    Put(rt, R::kDirection, d);
    rt[R::kStrength] = m_fEffectiveStrength;
    rt[R::kInverseHeight] = InverseHeight(h);
    for (int k = 0; k < 4; ++k)
        rt[R::kLongestBranch + k] = cfg.m_afLongestBranch[k];
}

// Takes no table position and accumulates nothing: the block holds the absolute time and plain
// settings, so it depends only on the present state.
void CWindStateMgr::UpdateLumberyardRuntime()
{
    const SWindConfigLumberyard& cfg = m_sLumberyard;
    using R = SWindRuntimeLumberyard;
    float* rt = m_sRuntimeLumberyard.m_afValues;
    Put(rt, R::kDirection, m_vDirection);
    rt[R::kStrength] = m_fEffectiveStrength;
    rt[R::kTime] = m_fTime;
    rt[R::kBending] = cfg.m_fBending;
    rt[R::kBranchAmplitude] = cfg.m_fBranchAmplitude;
    rt[R::kEdgesAmplitude] = cfg.m_fEdgesAmplitude;
    rt[R::kDetailFrequency] = cfg.m_fDetailFrequency;
    rt[R::kInverseHeight] = InverseHeight(cfg.m_fTreeHeight);
}
