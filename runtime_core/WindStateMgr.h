#pragma once
// The time-dependent wind of one model. CWindStateMgr keeps the wind parameters of every wind
// type as flat, pre-sampled parameter blocks, eases the wind strength and direction towards
// their targets, adds random gusts and, at each advance, writes the runtime block of the current
// type: the numbers the wind vertex shaders read and the processor evaluation of the same wind.
//
// Plain code: no virtual operations, no heap, no dependency on the rest of the program (the
// vector type is header-only). Nothing here is thread safe; one manager is used by one thread
// at a time, and distinct managers are independent.
#include <cstddef>
#include <cstdint>

#include "lumcommon_source/LumVector.h"

// Wind types (the wind shader modes the wind object chooses).
constexpr int kWindTypeLegacyCustom = 0;   // "LEGACY_CUSTOM"
constexpr int kWindTypeLegacyBest = 1;     // "LEGACY_BEST"
constexpr int kWindTypeLegacyBetter = 2;   // "LEGACY_BETTER"
constexpr int kWindTypeLegacyFast = 3;     // "LEGACY_FAST"
constexpr int kWindTypeLegacyFastest = 4;  // "LEGACY_FASTEST"
constexpr int kWindTypeLegacyPalm = 5;     // "LEGACY_PALM"
constexpr int kWindTypeSdk = 6;            // "FOUNDRY_8", the run-time SDK mode
constexpr int kWindTypeVfx = 7;            // "VFX"
constexpr int kWindTypeLumberyard = 8;     // "LUMBERYARD"
constexpr int kWindTypeOff = 9;            // "OFF"

// Entries of one strength table: entry i holds the value at wind strength i / (n - 1).
constexpr int kWindLegacyTableSize = 10;
constexpr int kWindSdkTableSize = 20;
constexpr int kWindVfxTableSize = 100;

// ---------------------------------------------------------------------------------------------
// Parameter blocks. Every block is a plain array of 32-bit floats (the legacy block is followed
// by its option flags); the named members below lie at the float index noted beside them, and
// Floats() gives index access. Defaults are set by the default constructor; tables default to 0.

// The first nine floats of every block.
struct SWindConfigCommon
{
    float m_fStrengthResponseTime = 5.0f;   // 0, seconds
    float m_fDirectionResponseTime = 2.5f;  // 1, seconds
    float m_fGustFrequency = 0.0f;          // 2
    float m_fGustStrengthMin = 0.5f;        // 3
    float m_fGustStrengthMax = 1.0f;        // 4
    float m_fGustDurationMin = 1.0f;        // 5, seconds
    float m_fGustDurationMax = 4.0f;        // 6, seconds
    float m_fGustRiseScalar = 1.0f;         // 7
    float m_fGustFallScalar = 1.0f;         // 8
};

// The ten motions of the legacy types, in the order of their frequency tables and phases.
enum EWindLegacyMotion : int
{
    kWindLegacyGlobal,
    kWindLegacyBranch1,
    kWindLegacyBranch2,
    kWindLegacyLeaf1Ripple,
    kWindLegacyLeaf1Tumble,
    kWindLegacyLeaf1Twitch,
    kWindLegacyLeaf2Ripple,
    kWindLegacyLeaf2Tumble,
    kWindLegacyLeaf2Twitch,
    kWindLegacyFrondRipple,
    kWindLegacyMotionCount
};

// The legacy shader options, in the order of their flag bytes (the last byte is spare).
enum EWindLegacyOption : int
{
    kWindOptionGlobalWind,
    kWindOptionGlobalPreserveShape,
    kWindOptionBranch1Simple,
    kWindOptionBranch1Directional,
    kWindOptionBranch1DirectionalFrond,
    kWindOptionBranch1Turbulence,
    kWindOptionBranch1Whip,
    kWindOptionBranch1OscComplex,
    kWindOptionBranch2Simple,
    kWindOptionBranch2Directional,
    kWindOptionBranch2DirectionalFrond,
    kWindOptionBranch2Turbulence,
    kWindOptionBranch2Whip,
    kWindOptionBranch2OscComplex,
    kWindOptionLeafRippleVertexNormal1,
    kWindOptionLeafRippleComputed1,
    kWindOptionLeafTumble1,
    kWindOptionLeafTwitch1,
    kWindOptionLeafOcclusion1,
    kWindOptionLeafRippleVertexNormal2,
    kWindOptionLeafRippleComputed2,
    kWindOptionLeafTumble2,
    kWindOptionLeafTwitch2,
    kWindOptionLeafOcclusion2,
    kWindOptionFrondRippleOneSided,
    kWindOptionFrondRippleTwoSided,
    kWindOptionFrondRippleAdjustLighting,
    kWindOptionRolling,
    kWindOptionNamedCount,      // 28 named options
    kWindOptionCount = 29       // flag bytes, the spare one included
};

// Shader option names of the legacy flags ("GLOBAL_WIND" ...), indexed by EWindLegacyOption.
extern const char* const kWindLegacyOptionNames[kWindOptionNamedCount];

// One branch level of the legacy block (33 floats).
struct SWindLegacyBranch
{
    float m_afDistance[kWindLegacyTableSize] = {};
    float m_afDirectionAdherence[kWindLegacyTableSize] = {};
    float m_afWhip[kWindLegacyTableSize] = {};
    float m_fTurbulence = 0.3f;
    float m_fSwayBias = 0.75f;
    float m_fSwayFrequency = 0.3f;
};

// One leaf group of the legacy block (52 floats).
struct SWindLegacyLeaf
{
    float m_afRippleDistance[kWindLegacyTableSize] = {};
    float m_afTumbleFlip[kWindLegacyTableSize] = {};
    float m_afTumbleTwist[kWindLegacyTableSize] = {};
    float m_afTumbleDirectionAdherence[kWindLegacyTableSize] = {};
    float m_afTwitchThrow[kWindLegacyTableSize] = {};
    float m_fTwitchSharpness = 20.0f;
    float m_fLeewardFactor = 1.0f;  // one minus the leeward dampening
};

// Types 0 to 5: 319 floats followed by 29 option flag bytes.
struct SWindConfigLegacy
{
    static constexpr int kFloatCount = 319;

    SWindConfigCommon m_sCommon;                                                   // 0-8
    float m_fAnchorVerticalOffset = 0.0f;                                          // 9
    float m_fAnchorDistanceScale = 1.0f;                                           // 10
    float m_aafFrequency[kWindLegacyMotionCount][kWindLegacyTableSize] = {};       // 11-110
    float m_fTreeHeight = 50.0f;                                                   // 111
    float m_fHeightExponent = 2.0f;                                                // 112
    float m_afGlobalDistance[kWindLegacyTableSize] = {};                           // 113-122
    float m_afGlobalDirectionAdherence[kWindLegacyTableSize] = {};                 // 123-132
    SWindLegacyBranch m_asBranch[2];                                               // 133-198
    LumVector3 m_vTrunkCentre;                                                     // 199-201
    float m_fLongestBranch1 = 0.0f;                                                // 202
    SWindLegacyLeaf m_asLeaf[2];                                                   // 203-306
    float m_afFrondRippleDistance[kWindLegacyTableSize] = {};                      // 307-316
    float m_fFrondRippleTile = 10.0f;                                              // 317
    float m_fFrondRippleLighting = 1.0f;                                           // 318
    bool m_abOptions[kWindOptionCount] = {};  // indexed by EWindLegacyOption

    float* Floats() { return &m_sCommon.m_fStrengthResponseTime; }
    const float* Floats() const { return &m_sCommon.m_fStrengthResponseTime; }
};

// Four tables and one value: a branch motion record of the SDK and VFX blocks. In the shared
// record the fourth table is the twist and the value the start; in the others they are the
// flexibility and the independence.
template <int N>
struct SWindBranchMotion
{
    float m_afFrequency[N] = {};
    float m_afBend[N] = {};
    float m_afTurbulence[N] = {};
    float m_afFlexibility[N] = {};  // twist in the shared record
    float m_fIndependence = 1.0f;   // start in the shared record
};

// Ripple motion of the SDK block (61 floats).
struct SWindSdkRipple
{
    float m_afBend[kWindSdkTableSize] = {};
    float m_afTurbulenceFrequency[kWindSdkTableSize] = {};
    float m_afTurbulenceAmount[kWindSdkTableSize] = {};
    float m_fTurbulenceIndependence = 1.0f;
};

// Type 6: 246 floats.
struct SWindConfigSdk
{
    static constexpr int kFloatCount = 246;

    SWindConfigCommon m_sCommon;                       // 0-8
    float m_fTreeHeight = 50.0f;                       // 9
    float m_fLongestBranch1 = 0.0f;                    // 10
    float m_fLargestFrondExtent = 0.0f;                // 11
    LumVector3 m_vBoundsMin;                           // 12-14
    LumVector3 m_vBoundsMax;                           // 15-17
    float m_fStiffnessAmount = 0.0f;                   // 18
    float m_fStiffnessUp = 0.0f;                       // 19
    float m_fStretch = 0.0f;                           // 20
    float m_fShimmer = 0.0f;                           // 21
    SWindBranchMotion<kWindSdkTableSize> m_sShared;    // 22-102
    SWindBranchMotion<kWindSdkTableSize> m_sBranches;  // 103-183
    SWindSdkRipple m_sRipple;                          // 184-244
    float m_fGrass = 0.0f;                             // 245, 1 for grass

    float* Floats() { return &m_sCommon.m_fStrengthResponseTime; }
    const float* Floats() const { return &m_sCommon.m_fStrengthResponseTime; }
};

// One leaf group of the VFX block (501 floats).
struct SWindVfxLeaf
{
    float m_afBend[kWindVfxTableSize] = {};
    float m_afTurbulenceFrequency[kWindVfxTableSize] = {};
    float m_afTurbulenceAmount[kWindVfxTableSize] = {};
    float m_fTurbulenceIndependence = 1.0f;
    float m_afFlutterFrequency[kWindVfxTableSize] = {};
    float m_afFlutterAmount[kWindVfxTableSize] = {};
};

// The frond group of the VFX block (302 floats).
struct SWindVfxFrond
{
    float m_afBend[kWindVfxTableSize] = {};
    float m_afTurbulenceFrequency[kWindVfxTableSize] = {};
    float m_afTurbulenceAmount[kWindVfxTableSize] = {};
    float m_fTurbulenceIndependence = 1.0f;
    float m_fRipple = 1.0f;
};

// Type 7: 3323 floats.
struct SWindConfigVfx
{
    static constexpr int kFloatCount = 3323;

    SWindConfigCommon m_sCommon;                            // 0-8
    float m_fTreeHeight = 50.0f;                            // 9
    float m_afLongestBranch[4] = {};                        // 10-13, wind levels 1 to 4
    SWindBranchMotion<kWindVfxTableSize> m_asBranch[5];     // 14-2018: shared, levels 1 to 4
    SWindVfxLeaf m_asLeaf[2];                               // 2019-3020
    SWindVfxFrond m_sFrond;                                 // 3021-3322

    float* Floats() { return &m_sCommon.m_fStrengthResponseTime; }
    const float* Floats() const { return &m_sCommon.m_fStrengthResponseTime; }
};

// Type 8: 14 floats.
struct SWindConfigLumberyard
{
    static constexpr int kFloatCount = 14;

    SWindConfigCommon m_sCommon;           // 0-8
    float m_fBending = 5.0f;               // 9
    float m_fBranchAmplitude = -0.1f;      // 10
    float m_fEdgesAmplitude = 0.1f;        // 11
    float m_fDetailFrequency = 5.0f;       // 12
    float m_fTreeHeight = 50.0f;           // 13

    float* Floats() { return &m_sCommon.m_fStrengthResponseTime; }
    const float* Floats() const { return &m_sCommon.m_fStrengthResponseTime; }
};

// ---------------------------------------------------------------------------------------------
// Runtime blocks: packed four-float vectors copied as raw floats into the shader constants.
// "Strength" is the effective strength (eased strength plus gust), "direction" the current unit
// wind direction, a "phase" the running integral of a frequency over time. Positions the lists
// below leave out are never written by an update.

struct SWindRuntimeLegacy
{
    static constexpr int kFloatCount = 60;
    enum : int
    {
        kDirection = 0,            // 0-2
        kStrength = 3,
        kAnchor = 4,               // 4-6
        kTime = 7,
        kGlobalPhase = 8,
        kGlobalDistance = 9,
        kTreeHeight = 10,          // 1 when the height is 0
        kHeightExponent = 11,
        kGlobalDirectionAdherence = 12,
        kBranch1 = 16,             // branch level records, offsets below
        kBranch2 = 24,
        kBranchPhase = 0, kBranchDistance = 1, kBranchSwayBias = 2, kBranchSwayFrequency = 3,
        kBranchWhip = 4, kBranchDirectionAdherence = 5, kBranchTurbulence = 6,
        kLeaf1 = 32,               // leaf group records, offsets below
        kLeaf2 = 44,
        kLeafRipplePhase = 0, kLeafRippleDistance = 1, kLeafLeewardFactor = 2, kLeafTumblePhase = 3,
        kLeafTumbleFlip = 4, kLeafTumbleTwist = 5, kLeafTumbleDirectionAdherence = 6,
        kLeafTwitchThrow = 7, kLeafTwitchSharpness = 8, kLeafTwitchPhase = 9,
        kFrondRipplePhase = 56,
        kFrondRippleDistance = 57,
        kFrondRippleTile = 58,
        kFrondRippleLighting = 59,
    };
    float m_afValues[kFloatCount] = {};
};

struct SWindRuntimeSdk
{
    static constexpr int kFloatCount = 52;
    enum : int
    {
        kDirection = 0,            // 0-2
        kStrength = 3,
        kInverseHeight = 4,        // 1 when the height is 0
        kLongestBranch1 = 5,
        kLargestFrondExtent = 6,
        kBoundsMin = 8,            // 8-10
        kStiffnessAmount = 11,
        kBoundsMax = 12,           // 12-14
        kStiffnessUp = 15,
        kSharedOffset = 16,        // 16-18
        kSharedStart = 19,
        kSharedBend = 20, kSharedTurbulence = 21, kSharedTwist = 22, kSharedPhase = 23,
        kBranchOffset = 24,        // 24-26
        kBranchIndependence = 27,
        kBranchBend = 28, kBranchTurbulence = 29, kBranchFlexibility = 30, kBranchPhase = 31,
        kRippleOffset = 32,        // 32-34
        kRippleIndependence = 35,  // divided by the tree height
        kRippleBend = 36, kRippleTurbulence = 37, kRipplePhase = 38,
        kDirectionAgain = 40,      // 40-42
        kStretch = 43,
        kSide = 44,                // 44-46
        kShimmer = 47,
        kUp = 48,                  // 48-50: side x direction
        kGrass = 51,
    };
    float m_afValues[kFloatCount] = {};
};

struct SWindRuntimeVfx
{
    static constexpr int kFloatCount = 84;
    enum : int
    {
        kDirection = 0,            // 0-2
        kStrength = 3,
        kInverseHeight = 4,        // 1 when the height is 0
        kLongestBranch = 8,        // 8-11, wind levels 1 to 4
        kShared = 12,              // offset 0-2, start 3, bend 4, turbulence 5, twist 6
        kLevel1 = 20,              // levels 1 to 4 at 20, 28, 36, 44: offset 0-2,
        kLevelStride = 8,          // independence 3, bend 4, turbulence 5, flexibility 6
        kFrond = 52,               // offset 0-2, independence 3, bend 4, turbulence 5, ripple 6
        kLeaf1 = 60,               // leaf groups at 60 and 72: turbulence offset 0-2,
        kLeafStride = 12,          // independence 3, flutter offset 4-6, bend 7,
                                   // turbulence 8, flutter 9
    };
    float m_afValues[kFloatCount] = {};
};

struct SWindRuntimeLumberyard
{
    static constexpr int kFloatCount = 12;
    enum : int
    {
        kDirection = 0,  // 0-2
        kStrength = 3,
        kTime = 4,
        kBending = 5,
        kBranchAmplitude = 6,
        kEdgesAmplitude = 7,
        kDetailFrequency = 8,
        kInverseHeight = 9,  // 1 when the height is 0
    };
    float m_afValues[kFloatCount] = {};
};

// ---------------------------------------------------------------------------------------------

class CWindStateMgr
{
public:
    // Receives a failed internal check: source file, line, the failed expression.
    using AssertHandler = void (*)(const char* pszFile, int nLine, const char* pszExpression);

    // Stores the type, gives every block its defaults, leaves the configuration unbound, zeroes
    // the runtime blocks, sets the clock to "not started" (time -1), gusting on, strengths and
    // transitions to 0, directions to (1, 0, 0), and seeds the random state with the calendar
    // time in seconds.
    explicit CWindStateMgr(int nType);
    // Copies the whole record and binds the copy to its own block of its type (the SDK block
    // for 6, VFX for 7, Lumberyard for 8, legacy otherwise), also when the source was unbound.
    // The random state is copied too, so a copy repeats the gusts of its source.
    CWindStateMgr(const CWindStateMgr& other);
    CWindStateMgr& operator=(const CWindStateMgr& other);
    ~CWindStateMgr();

    int GetType() const { return m_nType; }
    // Stores the type; when a configuration is bound, advances with animation to the current
    // time (time step 0; a clock not started moves to 0). Does not re-bind.
    void SetType(int nType);

    // The blocks themselves, to be filled in place (hand them back with the set operation).
    SWindConfigLegacy& GetLegacyConfig() { return m_sLegacy; }
    SWindConfigSdk& GetSdkConfig() { return m_sSdk; }
    SWindConfigVfx& GetVfxConfig() { return m_sVfx; }
    // Copy the block in (it may be the manager's own) and bind the configuration to its head.
    void SetLegacyConfig(const SWindConfigLegacy& config);
    void SetSdkConfig(const SWindConfigSdk& config);
    void SetVfxConfig(const SWindConfigVfx& config);
    void SetLumberyardConfig(const SWindConfigLumberyard& config);
    // The head of the bound block; null while unbound.
    const SWindConfigCommon* GetConfigCommon() const { return m_pConfigCommon; }

    // The runtime block of the current type (legacy for 0 to 5, SDK 6, VFX 7, Lumberyard 8);
    // null for a negative type or 9 and above. GetRuntimeBlockSize gives its length in floats
    // (60, 52, 84, 12, or 0 when there is none).
    const float* GetRuntimeBlock() const;
    int GetRuntimeBlockSize() const;

    // Starts an eased transition of the strength, or of the direction (a unit vector), unless
    // the value equals the current target (the direction bit for bit). Need a bound
    // configuration: unbound, the check is reported and nothing changes.
    void SetStrength(float fStrength);
    void SetDirection(const LumVector3& vDirection);
    // Sets the eased, target, start and effective strengths at once and clears the gust.
    void SetStrengthImmediate(float fStrength);
    void EnableGusting(bool bOn) { m_bGusting = bOn; }
    // Returns the gusting flag as it was, turns gusting off and clears the gust and a request.
    bool TakeGusting();
    // The next gust update starts a gust regardless of chance.
    void TriggerGust() { m_bGustRequested = true; }
    // Writes the gust frequency of the bound head; nothing while unbound.
    void SetGustFrequency(float fFrequency);

    // Clock "not started": time -1, time step 0.
    void ResetTime();
    // Moves to a time in seconds (a negative time counts as 0). The first advance after the
    // clock was not started has a time step of 0. Without animation the runtime block of the
    // type takes its reset values and nothing else moves.
    void Advance(float fTime, bool bAnimate);
    // ResetTime, then animated advances to start, start + step, ... while not past
    // start + duration, the sum kept in single precision. A step that is not positive, or a sum
    // that stops growing, ends the run after the advance it reached (reported when the step
    // is not positive).
    void Simulate(float fStart, float fDuration, float fStep);
    // An animated advance to the current time minus delta.
    void StepBack(float fDelta);

    // Replaces the receiver of failed checks (process-wide; the default writes an "<error>" line
    // to standard error) and returns the previous one. Null restores the default.
    static AssertHandler SetAssertHandler(AssertHandler pHandler);

private:
    // Where the strength tables are read: entry A and B with fraction f between them.
    struct STablePosition
    {
        int m_nA = 0, m_nB = 0;
        float m_fFraction = 0.0f;
        float Read(const float* pTable) const { return pTable[m_nA] + (pTable[m_nB] - pTable[m_nA]) * m_fFraction; }
    };

    void BindOwnBlock();
    void ResetRuntimeBlock();
    void UpdateGusts(float fTime, float fStep);
    float NextRandom();
    void UpdateLegacyRuntime(const STablePosition& pos);
    void UpdateSdkRuntime(const STablePosition& pos);
    void UpdateVfxRuntime(const STablePosition& pos);
    void UpdateLumberyardRuntime();

    int32_t m_nType;
    SWindConfigLegacy m_sLegacy;
    SWindConfigSdk m_sSdk;
    SWindConfigVfx m_sVfx;
    SWindConfigLumberyard m_sLumberyard;
    SWindConfigCommon* m_pConfigCommon = nullptr;  // into this record; not owned
    SWindRuntimeLegacy m_sRuntimeLegacy;
    SWindRuntimeSdk m_sRuntimeSdk;
    SWindRuntimeVfx m_sRuntimeVfx;
    SWindRuntimeLumberyard m_sRuntimeLumberyard;

public:
    // Simulation state. Owners read the time and the target strength directly; the rest is
    // open to read (and the random state to seed) but is kept by the operations.
    float m_fTime = -1.0f;      // seconds; -1 while not started
    float m_fTimeStep = 0.0f;   // of the last advance; negative when time went back
    bool m_bGusting = true;

    float m_fGustStrength = 0.0f;
    float m_fGustTarget = 0.0f;
    float m_fGustRiseEnd = 0.0f;
    float m_fGustEnd = 0.0f;
    float m_fGustStart = 0.0f;
    float m_fGustStartStrength = 0.0f;
    float m_fGustFallStart = 0.0f;
    bool m_bGustRequested = false;

    float m_fStrength = 0.0f;            // eased
    float m_fTargetStrength = 0.0f;
    float m_fEffectiveStrength = 0.0f;   // eased plus gust, clamped to 0..1 except for type 8
    float m_fStrengthStartTime = 0.0f;
    float m_fStrengthEndTime = 0.0f;
    float m_fStartStrength = 0.0f;

    LumVector3 m_vDirection{1.0f, 0.0f, 0.0f};
    LumVector3 m_vTargetDirection{1.0f, 0.0f, 0.0f};
    LumVector3 m_vStartDirection{1.0f, 0.0f, 0.0f};
    LumVector3 m_vMidDirection{1.0f, 0.0f, 0.0f};
    float m_fDirectionStartTime = 0.0f;
    float m_fDirectionEndTime = 0.0f;

    float m_afPhases[kWindLegacyMotionCount] = {};  // legacy types, by EWindLegacyMotion
    uint32_t m_uRandom = 0;                         // xorshift state
};

// The float indices of the named members, pinned.
static_assert(sizeof(SWindConfigCommon) == 9 * sizeof(float), "common head");
static_assert(offsetof(SWindConfigLegacy, m_fTreeHeight) == 111 * sizeof(float), "legacy layout");
static_assert(offsetof(SWindConfigLegacy, m_asBranch) == 133 * sizeof(float), "legacy layout");
static_assert(offsetof(SWindConfigLegacy, m_vTrunkCentre) == 199 * sizeof(float), "legacy layout");
static_assert(offsetof(SWindConfigLegacy, m_asLeaf) == 203 * sizeof(float), "legacy layout");
static_assert(offsetof(SWindConfigLegacy, m_abOptions) == 319 * sizeof(float), "legacy layout");
static_assert(offsetof(SWindConfigSdk, m_sShared) == 22 * sizeof(float), "SDK layout");
static_assert(offsetof(SWindConfigSdk, m_sBranches) == 103 * sizeof(float), "SDK layout");
static_assert(offsetof(SWindConfigSdk, m_sRipple) == 184 * sizeof(float), "SDK layout");
static_assert(sizeof(SWindConfigSdk) == 246 * sizeof(float), "SDK layout");
static_assert(offsetof(SWindConfigVfx, m_asBranch) == 14 * sizeof(float), "VFX layout");
static_assert(offsetof(SWindConfigVfx, m_asLeaf) == 2019 * sizeof(float), "VFX layout");
static_assert(offsetof(SWindConfigVfx, m_sFrond) == 3021 * sizeof(float), "VFX layout");
static_assert(sizeof(SWindConfigVfx) == 3323 * sizeof(float), "VFX layout");
static_assert(sizeof(SWindConfigLumberyard) == 14 * sizeof(float), "Lumberyard layout");
