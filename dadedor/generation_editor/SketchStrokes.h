#pragma once
// The strokes of the sketch pad and what is measured from them. The ground line is the root
// stroke; every stroke starts on the ground line or on an earlier stroke, so the strokes form a
// tree whose depth is the level (1 trunks, 2 their branches, ...). CSketchStrokes captures
// strokes from mouse positions, finds the stroke under the mouse, smooths a finished stroke,
// measures every stroke (length, relative length, start angle, droop, noise amount and
// frequency, with a curvature and a noise profile) and sums the strokes of one level
// (SSketchLevel) for the generators made from them (SketchGenerators.cpp).
//
// All positions are in view units (x right, y up); the ground line runs from (-10, 0) to
// (10, 0). No GL, no widgets: the canvas (CSketch) derives from this class and calls the
// capture operations from its mouse handlers.
//
// Ownership: a stroke owns its children; the root is a member and lives as long as the object.
// The hover and current-stroke pointers point into that tree. GUI thread only.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "lumcommon_source/LumVector.h"

class CGenerator;
class CTreeDocument;

// One captured point.
struct SSketchPoint
{
    float x = 0.0f, y = 0.0f;
    // The drawing direction turned a quarter turn clockwise.
    float normalX = 0.0f, normalY = 0.0f;
    // Along the twice-smoothed curve; 0 until the stroke is finished.
    float arcLength = 0.0f;
    // arcLength / stroke length; 0 until finished and for a stroke of length 0.
    float arcFraction = 0.0f;
};

// Indices into the six measures of a stroke.
enum ESketchMeasure
{
    SKETCH_LENGTH = 0,
    SKETCH_RELATIVE_LENGTH,
    SKETCH_START_ANGLE,
    SKETCH_DROOP,
    SKETCH_NOISE_AMOUNT,
    SKETCH_NOISE_FREQUENCY,
    SKETCH_MEASURE_COUNT
};

// How one stroke-or-ancestor compares with its level: per measure, x = where it starts on its
// parent, y = the ratio of the measure among the strokes of the sampled stroke's level.
struct SSketchAncestorSample
{
    std::array<LumVector2, SKETCH_MEASURE_COUNT> m_aPairs{};
};

struct SSketchStroke
{
    std::vector<SSketchPoint> m_vPoints;
    std::vector<LumVector2> m_vSmoothed;      // after two smoothing passes, one per point
    std::vector<LumVector2> m_vSmoothedOnce;  // after the first pass
    SSketchStroke* m_pParent = nullptr;       // null only for the root
    std::vector<std::unique_ptr<SSketchStroke>> m_vChildren;
    float m_fLength = 0.0f;
    float m_fPosition = 0.0f;  // where it starts along its parent, 0..1
    int m_nLevel = -1;
    int m_nAttachSegment = -1;
    float m_fAttachFraction = 0.0f;
    std::array<float, SKETCH_MEASURE_COUNT> m_afMeasures{};
    std::vector<SSketchAncestorSample> m_vAncestorSamples;  // depth 0 .. level - 1
    std::vector<LumVector2> m_vCurvatureProfile;            // x along the stroke, y bending
    std::vector<LumVector2> m_vNoiseProfile;                // x along the stroke, y wobble
};

// Seven points summed with weights, and the weight total.
struct SWeightedProfile
{
    std::array<LumVector2, 7> m_aPoints{};
    float m_fWeight = 0.0f;
};

// What one level of strokes adds up to.
struct SSketchLevel
{
    explicit SSketchLevel(int nLevel);
    // Entry k, list j: (position, ratio) of ancestor sample k, measure j, one per stroke.
    std::vector<std::array<std::vector<LumVector2>, SKETCH_MEASURE_COUNT>> m_vDepthLists;
    std::array<float, SKETCH_MEASURE_COUNT> m_afMax;  // starts at the lowest float
    float m_fFirst = 1.0f;                            // smallest start position
    float m_fLast = 0.0f;                             // largest start position
    int m_nCount = 0;
    SWeightedProfile m_droopProfile;
    SWeightedProfile m_noiseProfile;
};

// The sketch pad's attribute fields, applied to what the drawing makes.
struct SSketchAttributes
{
    // The plant's height after the build (the top of the computed model); 0 keeps the drawing's
    // size, one unit per view unit.
    float m_fHeight = 0.0f;
    // 0 VFX (polygonal), 1 VFX (subdivision surface), 2 real-time (levels of detail).
    int m_nTarget = 0;
    // -1 none, 0 broadleaf leaves, 1 needles, hung on the last level.
    int m_nLeafStyle = -1;
    // The folder of the bark and leaf pictures, ending with '/'; empty: the bark and leaves are
    // not dressed with materials.
    std::string m_sTextureFolder;
};

class CSketchStrokes
{
public:
    // The root stroke: the ground line, level 0, length 20.
    CSketchStrokes();
    virtual ~CSketchStrokes();
    CSketchStrokes(const CSketchStrokes&) = delete;
    CSketchStrokes& operator=(const CSketchStrokes&) = delete;

    // ---- capture (m_vecMouse set by the caller before each call) ----
    // Tests the stroke and its descendants against the mouse (hover radius 1, ties to the later
    // candidate); does not clear the hover state first.
    void UpdateHover(SSketchStroke* pStroke);
    // A new stroke at the hover point, child of the hovered stroke; nothing when none is hovered.
    void BeginStroke();
    // Adds the mouse position to the current stroke when it lies more than 1 unit from the
    // last point.
    void ExtendStroke();
    // Smooths the current stroke, computes its arc lengths and ends it.
    void FinishStroke();

    // ---- measurement; MeasureStrokes, then ComputeAncestorSamples, once each from the root ----
    void MeasureStrokes(SSketchStroke* pStroke);
    void ComputeAncestorSamples(SSketchStroke* pStroke);
    void MeasureDroop(SSketchStroke* pStroke);
    void MeasureNoise(SSketchStroke* pStroke);
    // The parent's direction at the stroke's attachment: (0, 1) on the ground line, (0, 0)
    // without an attachment segment or terms to average.
    LumVector2 ParentDirection(const SSketchStroke* pStroke) const;
    // Raises each maximum to the measures of the level-nLevel strokes in the subtree.
    static void CollectLevelMaxima(const SSketchStroke* pStroke, int nLevel, std::array<float, 6>& afMax);

    // ---- levels ----
    // Adds every stroke of the level in the subtree to the record.
    void GatherLevel(const SSketchStroke* pStroke, int nLevel, SSketchLevel& level) const;
    // Resamples the lists, normalises the profiles, widens the position range, damps droop.
    static void FinishLevel(SSketchLevel& level);

    // ---- helpers ----
    static float ClosestPointOnSegment(LumVector2 p, LumVector2 a, LumVector2 b, LumVector2& closest);
    // One smoothing pass over the points, into the current stroke's m_vSmoothed.
    void SmoothCurve(const std::vector<LumVector2>& vPoints);
    // The pass itself: moving average of n/5 either side, blended back to the raw points over
    // the first and last thirds.
    static std::vector<LumVector2> SmoothedCopy(const std::vector<LumVector2>& vPoints);
    // Each y becomes the mean of itself and its existing neighbours.
    static void SmoothValues(std::vector<LumVector2>& vPoints);
    // Normalised sum of the segment vectors first .. last (clipped to the curve); (0, 0) for a
    // zero sum.
    static LumVector2 AverageDirection(const std::vector<LumVector2>& vCurve, int nFirst, int nLast);
    // n points of a smooth curve through the points (sorted, extended to x = 0 and 1).
    static void ResampleCurve(std::vector<LumVector2>& vPoints, int n);
    static void AccumulateProfile(SWeightedProfile& profile, const std::vector<LumVector2>& vCurve, float fWeight);
    static void NormalizeProfile(SWeightedProfile& profile);
    // The angle between two vectors in degrees (0 when either has length 0).
    static float AngleBetween(LumVector2 a, LumVector2 b);

    // ---- generators (SketchGenerators.cpp) ----
    // The drawing as part of the document's model: the forces "Down", "Return" and "Up", then
    // one generator per non-empty level from the templates "trunk.vxt" (level 1) and
    // "branch.vxt" in sketchFolder, each linked under the previous one from the Tree generator.
    // Everything made is recorded as created in one undo step ("sketch"), closed at the end. A
    // template that does not load ends the build at that level with one "<error>" line. Runs
    // the measurement, so it runs once per drawing. The attributes then dress the levels (bark,
    // leaves under the last level, the target's settings) and scale the plant to their height,
    // in the same undo step. Returns the generators made, in level order, the leaves last.
    std::vector<CGenerator*> MakeGeneratorsIn(CTreeDocument& document, const std::string& sketchFolder,
                                              const SSketchAttributes& attributes = SSketchAttributes());
    // Dresses the levels made (vMade, trunk first; the leaves are appended) and scales the plant
    // to the attributes' height.
    void ApplyAttributes(CTreeDocument& document, std::vector<CGenerator*>& vMade, const SSketchAttributes& attributes);
    // The template's last generator linked under pParent and named; null when it does not load.
    static CGenerator* LoadSketchTemplates(CTreeDocument& document, CGenerator* pParent, const SSketchLevel& level,
                                           int nLevel, const std::string& sketchFolder);
    static void SetGenerationCounts(CGenerator* pGenerator, const SSketchLevel& level, int nLevel);
    static void ApplyLevelProperty(CGenerator* pGenerator, int nIndex, const SSketchLevel& level, int nLevel);
    // Curve k of the property's parent-level list becomes the points (y / divisor); nothing
    // for no points.
    static void SetPropertyCurve(CGenerator* pGenerator, int k, const char* pszName,
                                 const std::vector<LumVector2>& vPoints, float fDivisor);
    static void SetPropertyOwnCurve(CGenerator* pGenerator, const char* pszName, const std::vector<LumVector2>& vPoints);
    // The property names of the measures, by measure index.
    static const char* const kLevelPropertyNames[SKETCH_MEASURE_COUNT];
    // The undo text of a build.
    static const char* const kUndoText;

    SSketchStroke& GetRoot() { return m_root; }
    const SSketchStroke& GetRoot() const { return m_root; }

    // ---- hover state ----
    SSketchStroke* m_pHoverStroke = nullptr;
    SSketchStroke* m_pCurrentStroke = nullptr;
    LumVector2 m_vecHoverPoint;
    float m_fHoverPosition = 0.0f;
    int m_nHoverSegment = -1;
    float m_fHoverFraction = 0.0f;
    LumVector2 m_vecMouse;

protected:
    SSketchStroke m_root;
};
