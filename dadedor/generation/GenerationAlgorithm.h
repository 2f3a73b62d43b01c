#pragma once
// CGenerationAlgorithm: one way of deciding how many children a parent node receives from a
// generator and where they sit. A generator owns one object of each of the ten algorithms
// for its whole life (index = its "Generation:Mode" value); only the selected one places
// children, the others keep their properties hidden.
//
// An algorithm registers its properties on its generator (the generator's container owns
// them, the algorithm only points at them) and keeps nothing between calls of
// FillPlacements but those pointers and its three change flags.
//
// Threads: FillPlacements runs for many parents at once on compute threads; it writes only
// the record vector it was given and its locals (every random stream is opened per call from
// the generator's seed and the seed index). Everything else runs on the GUI thread.
#include <cstdint>
#include <string>
#include <vector>

#include "dadedor/node_core/ChildPlacement.h"
#include "lumcommon_source/LumBase.h"
#include "lumcommon_source/LumRandomTable.h"

class CGenerator;
class CNode;
class CParentCurveRead;
class CSplineProperty;
class LumProperty;

class CGenerationAlgorithm
{
public:
    // The four random streams of one FillPlacements call.
    struct SStreams
    {
        SRandomPosition m_uMain = 0;     // properties, counts, positions, jitter, angles, pruning
        SRandomPosition m_uSize = 0;     // "Generation:Size scalar"
        SRandomPosition m_uSink = 0;     // "Generation:Sink"
        SRandomPosition m_uStepRoll = 0; // the per-step roll of the step modes
    };

    // Stores the generator (not owned) and clears the three change flags.
    explicit CGenerationAlgorithm(CGenerator* pGenerator);
    virtual ~CGenerationAlgorithm();
    CGenerationAlgorithm(const CGenerationAlgorithm&) = delete;
    CGenerationAlgorithm& operator=(const CGenerationAlgorithm&) = delete;

    // --- the interface, in this order ---
    // Creates the algorithm's properties on the generator, in the algorithm's order.
    virtual void RegisterProperties() = 0;
    // Gives every property its default value, variance, range, settings and curve presets.
    virtual void SetDefaults() = 0;
    // Clears the three flags, then sets the placement flag when one of the algorithm's own
    // properties changed (an algorithm may also adjust related settings).
    virtual void OnPropertiesChanged();
    // Appends the records of the children of one parent. False after a normal run (also when
    // every count came out zero); true when it stopped early (no amount, an empty range, an
    // internal error). pfFirst and pfLast, when given, receive the First and Last values the
    // call used.
    virtual bool FillPlacements(uint32_t uiSeedIndex, std::vector<SChildPlacement>& vRecords, float fLength,
                                CNode* pParent, float* pfFirst, float* pfLast) = 0;
    // True when the property is one of this algorithm's and either the algorithm is not the
    // generator's current one or bHideOwnToo is set.
    virtual bool HidesProperty(const LumProperty* pProperty, bool bHideOwnToo, bool bIsCurrent) const;
    // Only Classic acts: defaults, then a fixed count of n children.
    virtual void ResetToCount(int nCount);
    virtual bool NodesChanged() const { return m_bNodesChanged; }
    virtual bool PlacementChanged() const { return m_bPlacementChanged; }
    virtual bool LayoutChanged() const { return m_bLayoutChanged; }
    // True for the algorithms that read the parent's shape (bends, bifurcations).
    virtual bool UsesParentShape() const { return false; }
    virtual void ClearAlignment() {}
    // One step fewer or more children of the main amount property (see StepAmount).
    virtual void DecreaseAmount(int nMode) {}
    virtual void IncreaseAmount(int nMode) {}
    virtual CSplineProperty* GetJumbleProperty() const { return nullptr; }
    virtual CSplineProperty* GetSpreadProperty() const { return nullptr; }

    CGenerator* GetGenerator() const { return m_pGenerator; }

    // A display text and an option list kept for the program's life (made once per content),
    // for the properties of every generator to share instead of copying. Any thread.
    static const std::string& KeptText(const std::string& text);
    static const std::vector<std::string>& KeptOptions(const std::vector<std::string>& options);

protected:
    // --- shared helpers of the algorithms ---
    // The four streams of a call: main FoldSeed(g + s), size FoldSeed(g + s), sink
    // FoldSeed(g - s), step roll FoldSeed(g + 2s), g the generation seed, s the seed index
    // (unsigned arithmetic).
    SStreams OpenStreams(uint32_t uiSeedIndex) const;

    // The opening every placement mode shares: where the new records start, the amount factor
    // and the seed streams.
    struct SPlacementStart
    {
        size_t m_nStart = 0;
        float m_fAmount = 0.0f;
        SStreams m_streams;
    };
    // False when there is nothing to place (no amount or no parent); the caller then answers
    // true from FillPlacements.
    bool BeginPlacement(uint32_t uiSeedIndex, const std::vector<SChildPlacement>& vRecords, float fLength,
                        const CNode* pParent, SPlacementStart& start) const;
    // BeginPlacement, then the First and Last range (EvaluateRange), for the modes that read
    // the range before anything else.
    bool BeginPlacementInRange(uint32_t uiSeedIndex, const std::vector<SChildPlacement>& vRecords, float fLength,
                               CNode* pParent, SPlacementStart& start, float& fFirst, float& fLast, float* pfFirst,
                               float* pfLast) const;
    // The amount factor: length times the template's count factor for the generator.
    float AmountFactor(float fLength) const;
    // The parent's length / size scalar / the reference length of its generator's template;
    // 0 for a size scalar of exactly 0, 1 when the reference length is not above 0.
    float DensityRatio(const CNode* pParent) const;
    // The pruning test over records [nFirst, nEnd): removed when a draw exceeds the Pruning
    // curve chain at the record's relative position.
    void CullByProbability(std::vector<SChildPlacement>& vRecords, size_t nFirst, size_t nEnd,
                           SRandomPosition& stream, CNode* pParent) const;
    // The roll (a fraction of a turn) that turns a child at the absolute position towards
    // world up; 0 when the attach point search fails.
    float AlignmentRoll(float fPosition, CNode* pParent) const;
    // count positions along the parent that crowd where it bends (empty for a parent without
    // bend samples).
    void DistributeByCurve(std::vector<float>& vPositions, float fFavor, CNode* pParent,
                           CSplineProperty* pWeight, uint32_t uiCount, CSplineProperty* pSecond) const;
    // The user's per-node correction of the child count.
    static int GetFrequencyEditOffset(const CNode* pNode);
    // First and Last of the generator for this parent, drawn from the main stream (First
    // first); also stored through pfFirst / pfLast when given.
    void EvaluateRange(CNode* pParent, SStreams& streams, float& fFirst, float& fLast, float* pfFirst,
                       float* pfLast) const;
    // Size and sink of a record from the size and sink streams at its relative position and
    // angle; called right before the record is appended.
    void ApplySizeAndSink(SChildPlacement& record, CNode* pParent, SStreams& streams) const;
    // The same from the size and sink curves read once for the parent (SizeRead, SinkRead), for
    // the loops over its records.
    void ApplySizeAndSink(SChildPlacement& record, const CParentCurveRead& size, const CParentCurveRead& sink,
                          SStreams& streams) const;
    CParentCurveRead SizeRead(const CNode* pParent) const;
    CParentCurveRead SinkRead(const CNode* pParent) const;

    // Property creation on the generator; each created property is remembered as one of the
    // algorithm's own. Null when the generator refuses it.
    CSplineProperty* CreateCurve(const std::string& name, const std::string& alias);
    LumProperty* CreateInteger(const std::string& name, const std::string& alias,
                               const std::vector<std::string>& options);
    LumProperty* CreateBoolean(const std::string& name, const std::string& alias);
    // The same with a name whose text outlives the generator (a literal): the property shares it.
    CSplineProperty* CreateCurve(LumSharedName name, const std::string& alias);
    LumProperty* CreateInteger(LumSharedName name, const std::string& alias, const std::vector<std::string>& options);
    LumProperty* CreateBoolean(LumSharedName name, const std::string& alias);
    // prefix + part + last as a name kept for the program's life (made once per text), for
    // the properties of every generator to share. Any thread.
    static LumSharedName JoinedName(const char* pszPrefix, const char* pszPart, const char* pszLast = "");
    // Whether the property is one the algorithm created.
    bool Owns(const LumProperty* pProperty) const;
    bool AnyOwnChanged() const;
    // HidesProperty for the usual rule.
    bool HidesOwn(const LumProperty* pProperty, bool bHideOwnToo, bool bIsCurrent) const;
    // Steps the value of a curve property: as a count (decrease max(0, trunc(v + 0.5) - 1),
    // increase trunc(v + 0.5) + 1) or as a real amount (x 0.9, x 1.1); bReversed swaps the
    // directions. A changed value runs OnEdited; then the property's group is shown.
    void StepAmount(CSplineProperty* pProperty, bool bCount, bool bIncrease, bool bReversed) const;
    // Curve property defaults: value and variance 0 before the caller's values, every
    // setting named by the arguments, the rest off.
    struct SCurveDefaults
    {
        float m_fValue = 0.0f;
        bool m_bVariance = false;
        bool m_bInteger = false;
        bool m_bParentCurves = false;
        int m_nParentPreset = 1;
        bool m_bProfile = false;
        int m_nProfilePreset = 1;
        bool m_bDistribution = false;
        bool m_bClampOutput = false;
        bool m_bRangeFromZero = false;  // range 0 .. the largest float, else unbounded
    };
    static void ApplyCurveDefaults(CSplineProperty* pProperty, const SCurveDefaults& defaults);
    // The defaults the count and step modes share: jumble (parent curves), sweep (1, variance,
    // parent curves, profile) and roll (variance, parent curves, profile preset 2).
    static void ApplyOrientationDefaults(CSplineProperty* pJumble, CSplineProperty* pSweep, CSplineProperty* pRoll);

    CGenerator* m_pGenerator;
    bool m_bNodesChanged = false;
    bool m_bPlacementChanged = false;
    bool m_bLayoutChanged = false;

private:
    // Takes a created property (null passes through) as one of the algorithm's own, with its
    // alias and its options when given.
    LumProperty* Adopt(LumProperty* pProperty, const std::string& alias, const std::vector<std::string>* pOptions);

    std::vector<LumProperty*> m_vOwnProperties;
};
