/*
 * Shared groundwork for the generation modes: it opens a placement pass, derives range, density
 * and alignment from the parent, completes child records, and creates, tracks and steps a mode's
 * properties. A mode such as the step modes begins with BeginPlacementInRange, which supplies the
 * start index and seeded streams, sets position and angle on each record, calls ApplySizeAndSink,
 * and ends with CullByProbability. The property creators pass through Adopt, whose list later
 * answers questions of ownership, visibility and change. Names, texts and option lists live in
 * mutex-guarded static sets, because properties keep pointing at them.
 */
#include "dadedor/generation/GenerationAlgorithm.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation/ParentCurveRead.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeBones.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/SplineProperty.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Mᵀ·v: component j is the sum over i of M[i][j] v[i].
LumVector3 TransposeTimes(const LumMatrix3& m, LumVector3 v)
{
    LumVector3 out;
    for (int j = 0; j < 3; ++j)
        out[j] = m.At(0, j) * v[0] + m.At(1, j) * v[1] + m.At(2, j) * v[2];
    return out;
}

// a·b as matrices.
LumMatrix3 Product(const LumMatrix3& a, const LumMatrix3& b)
{
    LumMatrix3 out;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            out.At(i, j) = a.At(i, 0) * b.At(0, j) + a.At(i, 1) * b.At(1, j) + a.At(i, 2) * b.At(2, j);
    }
    return out;
}

// The angle in degrees between two vectors; 0 when a length is 0.
float AngleBetween(LumVector3 a, LumVector3 b)
{
    const float fLengths = a.Length() * b.Length();
    if (fLengths == 0.0f)
        return 0.0f;
    // Rounding can push the cosine slightly beyond 1, where acos would return NaN, hence the
    // clamp.
    const float c = std::clamp(a.Dot(b) / fLengths, -1.0f, 1.0f);
    return std::acos(c) * 57.295776f;
}

} // namespace

CGenerationAlgorithm::CGenerationAlgorithm(CGenerator* pGenerator) : m_pGenerator(pGenerator) {}

CGenerationAlgorithm::~CGenerationAlgorithm() = default;

// The base takes no action on a requested count.
void CGenerationAlgorithm::ResetToCount(int) {}

CGenerationAlgorithm::SStreams CGenerationAlgorithm::OpenStreams(uint32_t uiSeedIndex) const
{
    // Separate streams keep size, sink and step roll draws from disturbing positions. With g = 100
    // and index 3 the seeds are 103, 103, 97 and 106; the subtraction may wrap, which is well
    // defined for unsigned values.
    const uint32_t g = m_pGenerator->GetGenerationSeedValue();
    SStreams streams;
    FoldSeed(streams.m_uMain, g + uiSeedIndex);
    FoldSeed(streams.m_uSize, g + uiSeedIndex);
    FoldSeed(streams.m_uSink, g - uiSeedIndex);
    FoldSeed(streams.m_uStepRoll, g + 2u * uiSeedIndex);
    return streams;
}

float CGenerationAlgorithm::AmountFactor(float fLength) const
{
    // Without a template the length counts unchanged, as if the factor were 1.
    const CNode* pTemplate = m_pGenerator->m_pTemplate;
    return fLength *
           (pTemplate != nullptr ? GeneratorEditing(*pTemplate).GetCountFactor(*pTemplate, m_pGenerator) : 1.0f);
}

// Compares the parent's length, freed of its size scalar, with the reference length of its
// generator: length 6, scalar 2 and reference 1.5 give 6 / 2 / 1.5 = 2. Step counts are multiplied
// by this, so a parent that is merely scaled up keeps its number of steps.
float CGenerationAlgorithm::DensityRatio(const CNode* pParent) const
{
    if (pParent == nullptr)
        return 0.0f;
    // A zero scalar would be divided by below, so such a parent gets a density of 0 and thus no
    // scaled count.
    const float s = pParent->GetSizeScalar();
    if (s == 0.0f)
        return 0.0f;
    const CGenerator* pParentGenerator = pParent->GetGenerator();
    const float R = pParentGenerator != nullptr && pParentGenerator->m_pTemplate != nullptr
                        ? AttachOf(*pParentGenerator->m_pTemplate)
                              .GetReferenceLength(*pParentGenerator->m_pTemplate, pParentGenerator)
                        : 1.0f;
    // Written as a negated comparison so that a NaN reference also falls back to the neutral ratio
    // 1, like zero and negative ones.
    if (!(R > 0.0f))
        return 1.0f;
    return pParent->GetLength() / s / R;
}

// Marks records instead of erasing them, so indices stay valid. The range is half open and cut off
// at the end of the vector.
void CGenerationAlgorithm::CullByProbability(std::vector<SChildPlacement>& vRecords, size_t nFirst, size_t nEnd,
                                             SRandomPosition& stream, CNode* pParent) const
{
    const CParentCurveRead pruning(*m_pGenerator, pParent, m_pGenerator->m_pPruningProperty, 0.0f);
    for (size_t i = nFirst; i < nEnd && i < vRecords.size(); ++i)
    {
        const float v = pruning.Chain(vRecords[i].m_fRelativePercent);
        // One number is drawn per record whatever the curve says, so editing the curve does not
        // shift later draws. A value of 0.7 keeps the records that draw 0.7 or less.
        const float u = DrawRandom(stream);
        if (u > v)
            vRecords[i].m_uFlags |= SChildPlacement::FLAG_REMOVED;
    }
}

// Finds the roll, as a fraction of a turn, that lines the attach frame at this position up with
// the world Z axis. Returns 0 when there is no parent or attach point, or when the frame is
// already lined up; otherwise the result lies between 1 and 2, where the extra whole turn does not
// change the direction.
float CGenerationAlgorithm::AlignmentRoll(float fPosition, CNode* pParent) const
{
    if (pParent == nullptr)
        return 0.0f;
    LumVector3 vecPoint;
    LumMatrix3 M;
    LumMatrix3 matAttach;
    float fParameter = 0.0f;
    float fRadius = 0.0f;
    if (!AttachOf(*pParent).FindAttachPoint(*pParent, fPosition, 0.0f, pParent->GetAnchorIndex(), vecPoint, M,
                                            matAttach, fParameter, fRadius, nullptr, pParent->GetSeedId(), m_pGenerator,
                                            false))
        return 0.0f;
    const LumVector3 Y{0.0f, 1.0f, 0.0f};
    const LumVector3 Z{0.0f, 0.0f, 1.0f};
    const LumVector3 u = TransposeTimes(M, Y);
    if (u.Length() * Z.Length() == 0.0f)
        return 0.0f;
    const float c = u.Dot(Z) / (u.Length() * Z.Length());
    // Within 0.001 degrees counts as lined up. Testing c against 1 and -1 first keeps acos inside
    // its domain, and an exactly opposite vector goes on to be turned.
    if (c >= 1.0f || (c > -1.0f && std::acos(c) * 57.295776f <= 0.001f))
        return 0.0f;
    const LumVector3 w = TransposeTimes(M, Z);
    // The two cross products leave in k the part of Z at right angles to w, the direction closest
    // to up that a roll about w can reach.
    const LumVector3 n = w.Cross(Z).Normalized();
    const LumVector3 k = n.Cross(w).Normalized();
    // The angle carries no sign, so both directions are tried below and the one that brings the
    // turned Y closer to Z wins.
    const float fTheta = AngleBetween(k, u);
    LumMatrix3 plus;
    plus.RotateAxisAngle(0.0f, 0.0f, 1.0f, fTheta);
    LumMatrix3 minus;
    minus.RotateAxisAngle(0.0f, 0.0f, 1.0f, -fTheta);
    // Because the product is transposed, the turn acts on Y before M does, so it amounts to a roll
    // about w and leaves w itself unmoved.
    const float fPlus = AngleBetween(TransposeTimes(Product(plus, M), Y), Z);
    const float fMinus = AngleBetween(TransposeTimes(Product(minus, M), Y), Z);
    // For an angle of 90 degrees the result is 1 - 0.25 + 0.5 = 1.25 here, or 1.75 for the other
    // direction, which also takes ties.
    if (fMinus < fPlus)
        return 1.0f - fTheta / 360.0f + 0.5f;
    return 1.0f + fTheta / 360.0f + 0.5f;
}

// Spreads uiCount positions by how strongly the parent bends along its length, optionally weighted
// by a curve. With no parent, no samples or no weighted bend of at least 0.1, it returns with the
// positions and the second curve untouched.
void CGenerationAlgorithm::DistributeByCurve(std::vector<float>& vPositions, float fFavor, CNode* pParent,
                                             CSplineProperty* pWeight, uint32_t uiCount, CSplineProperty* pSecond) const
{
    if (pParent == nullptr)
        return;
    std::vector<std::pair<float, float>> vSamples;
    if (const CNodeBones* pBones = BonesOf(pParent))
        pBones->GetBendSamples(*pParent, vSamples);
    if (vSamples.empty())
        return;
    float b = 0.0f;
    for (auto& sample : vSamples)
    {
        sample.second *= pWeight != nullptr ? pWeight->Evaluate(sample.first, nullptr, nullptr) : 1.0f;
        // Weak bends become slightly negative, which sets them apart from real ones: 0.05, 0.4 and
        // 0.8 turn into -0.1, 0.4 and 0.8, and after division by the peak into -0.125, 0.5 and 1.
        if (sample.second < 0.1f)
            sample.second = -0.1f;
        b = std::max(b, sample.second);
    }
    if (!(b > 0.0f))
        return;
    LumBezierSpline curve;
    if (pSecond != nullptr)
    {
        // The profile curve can still be null, so it has to be ensured before it is used here and
        // in the loop.
        pSecond->EnsureCurve();
        pSecond->m_pProfileCurve->Invalidate();
    }
    for (const auto& sample : vSamples)
    {
        curve.AddControlPoint(LumVector2{sample.first, sample.second / b}, LumVector2{1.0f, 0.0f}, 0.0f);
        if (pSecond != nullptr)
            pSecond->m_pProfileCurve->AddControlPoint(
                LumVector2{sample.first, std::pow(sample.second / b, fFavor * 5.0f)}, LumVector2{1.0f, 0.0f}, 0.0f);
    }
    // fFavor sharpens both results: 0.4 passes 4 here, and raises the samples of the second curve
    // to the power 2, so 0.5 becomes 0.25.
    curve.BuildDistribution(uiCount, vPositions, fFavor * 10.0f);
}

int CGenerationAlgorithm::GetFrequencyEditOffset(const CNode* pNode)
{
    return pNode != nullptr ? pNode->GetCommonOffsetInt(CNode::COMMON_NUM_CHILDREN) : 0;
}

// Notes where this pass's records will begin and opens the streams. On false the streams have not
// been opened, so the caller must stop there.
bool CGenerationAlgorithm::BeginPlacement(uint32_t uiSeedIndex, const std::vector<SChildPlacement>& vRecords,
                                          float fLength, const CNode* pParent, SPlacementStart& start) const
{
    start.m_nStart = vRecords.size();
    start.m_fAmount = AmountFactor(fLength);
    // The negated comparison rejects a NaN amount along with zero and negative ones.
    if (!(start.m_fAmount > 0.0f) || pParent == nullptr)
        return false;
    start.m_streams = OpenStreams(uiSeedIndex);
    return true;
}

bool CGenerationAlgorithm::BeginPlacementInRange(uint32_t uiSeedIndex, const std::vector<SChildPlacement>& vRecords,
                                                 float fLength, CNode* pParent, SPlacementStart& start, float& fFirst,
                                                 float& fLast, float* pfFirst, float* pfLast) const
{
    if (!BeginPlacement(uiSeedIndex, vRecords, fLength, pParent, start))
        return false;
    // First and Last are the first reads from the main stream, ahead of the mode's own values.
    EvaluateRange(pParent, start.m_streams, fFirst, fLast, pfFirst, pfLast);
    return true;
}

void CGenerationAlgorithm::EvaluateRange(CNode* pParent, SStreams& streams, float& fFirst, float& fLast,
                                         float* pfFirst, float* pfLast) const
{
    const CGenerator& g = *m_pGenerator;
    fFirst = g.EvaluateNodeValue(pParent, g.m_pFirstProperty, &streams.m_uMain, 0.0f);
    fLast = g.EvaluateNodeValue(pParent, g.m_pLastProperty, &streams.m_uMain, 0.0f);
    // Either output pointer may be null. When given, it is filled before placing starts, so the
    // caller learns the range even if no child follows.
    if (pfFirst != nullptr)
        *pfFirst = fFirst;
    if (pfLast != nullptr)
        *pfLast = fLast;
}

// Builds both curve reads for a single record; a loop over many children of one parent can build
// them once and call the other overload.
void CGenerationAlgorithm::ApplySizeAndSink(SChildPlacement& record, CNode* pParent, SStreams& streams) const
{
    ApplySizeAndSink(record, SizeRead(pParent), SinkRead(pParent), streams);
}

void CGenerationAlgorithm::ApplySizeAndSink(SChildPlacement& record, const CParentCurveRead& size,
                                            const CParentCurveRead& sink, SStreams& streams) const
{
    // Both reads use the record's relative position and angle, so these must be set beforehand.
    // Size and sink each draw from their own stream.
    record.m_fSizeScalar = size.Varied(record.m_fRelativePercent, record.m_fAnglePercent, &streams.m_uSize);
    record.m_fSink = sink.Varied(record.m_fRelativePercent, record.m_fAnglePercent, &streams.m_uSink);
}

CParentCurveRead CGenerationAlgorithm::SizeRead(const CNode* pParent) const
{
    return CParentCurveRead(*m_pGenerator, pParent, m_pGenerator->m_pSizeScalarProperty, 22.0f);
}

CParentCurveRead CGenerationAlgorithm::SinkRead(const CNode* pParent) const
{
    return CParentCurveRead(*m_pGenerator, pParent, m_pGenerator->m_pSinkProperty, 25.0f);
}

// ---------------------------------------------------------------------------------------------
// Properties

namespace {

// A curve property added to the generator; null (and deleted) when the generator refuses it.
template <typename Name>
CSplineProperty* AddCurve(CGenerator* pGenerator, const Name& name)
{
    auto* pProperty = new CSplineProperty(name, pGenerator);
    // A refused property is released through the generator, and the null travels on through Adopt
    // to the caller, which is why users of the members test for null.
    if (!pGenerator->AddProperty(pProperty))
    {
        pGenerator->DeleteProperty(pProperty);
        return nullptr;
    }
    return pProperty;
}

}  // namespace

// Attaches the kept alias and options and enters the property in the list that Owns and
// AnyOwnChanged search. Null passes straight through, so callers need no check of their own.
LumProperty* CGenerationAlgorithm::Adopt(LumProperty* pProperty, const std::string& alias,
                                         const std::vector<std::string>* pOptions)
{
    if (pProperty == nullptr)
        return nullptr;
    if (!alias.empty())
        pProperty->ShareDefaultString(KeptText(alias));
    if (pOptions != nullptr && !pOptions->empty())
        pProperty->ShareOptions(KeptOptions(*pOptions));
    // An algorithm owns up to a dozen properties: one block instead of one per doubling.
    if (m_vOwnProperties.empty())
        m_vOwnProperties.reserve(16);
    m_vOwnProperties.push_back(pProperty);
    return pProperty;
}

// Joins the parts in a stack buffer and looks them up as a view, so a name that is already stored
// normally costs no allocation. Equal names share one stored text.
LumSharedName CGenerationAlgorithm::JoinedName(const char* pszPrefix, const char* pszPart, const char* pszLast)
{
    // A set's elements never move, so their texts stay where the properties point.
    static std::mutex s_mutex;
    // The transparent comparator is what allows a search by string_view without building a string.
    static std::set<std::string, std::less<>> s_names;
    std::string_view parts[3] = {pszPrefix, pszPart, pszLast};
    char buffer[256];
    size_t nLength = 0;
    for (std::string_view part : parts)
    {
        if (nLength + part.size() > sizeof(buffer))
        {
            // 257 marks a name that does not fit; exactly 256 characters still do. The parts are
            // then joined on the heap.
            nLength = sizeof(buffer) + 1;
            break;
        }
        part.copy(buffer + nLength, part.size());
        nLength += part.size();
    }
    // Declared outside the branch because key may point into it until the lookup is done.
    std::string joined;
    if (nLength > sizeof(buffer))
        joined = std::string(parts[0]) + std::string(parts[1]) + std::string(parts[2]);
    const std::string_view key = nLength > sizeof(buffer) ? std::string_view(joined) : std::string_view(buffer, nLength);
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = s_names.find(key);
    if (it == s_names.end())
        it = s_names.emplace(key).first;
    return LumSharedName{it->c_str()};
}

// Inserting a text that is already there returns the stored one, so repeated registrations do not
// make the set grow.
const std::string& CGenerationAlgorithm::KeptText(const std::string& text)
{
    // A set's elements never move, so the properties' pointers stay valid.
    static std::mutex s_mutex;
    static std::set<std::string> s_texts;
    std::lock_guard<std::mutex> lock(s_mutex);
    return *s_texts.insert(text).first;
}

// Lists are compared as a whole, so the same options in another order are stored as a separate
// list.
const std::vector<std::string>& CGenerationAlgorithm::KeptOptions(const std::vector<std::string>& options)
{
    static std::mutex s_mutex;
    static std::set<std::vector<std::string>> s_lists;
    std::lock_guard<std::mutex> lock(s_mutex);
    return *s_lists.insert(options).first;
}

CSplineProperty* CGenerationAlgorithm::CreateCurve(const std::string& name, const std::string& alias)
{
    // The downcast holds because Adopt hands back the very pointer it was given, null included.
    return static_cast<CSplineProperty*>(Adopt(AddCurve(m_pGenerator, name), alias, nullptr));
}

CSplineProperty* CGenerationAlgorithm::CreateCurve(LumSharedName name, const std::string& alias)
{
    return static_cast<CSplineProperty*>(Adopt(AddCurve(m_pGenerator, name), alias, nullptr));
}

LumProperty* CGenerationAlgorithm::CreateInteger(const std::string& name, const std::string& alias,
                                                 const std::vector<std::string>& options)
{
    return Adopt(m_pGenerator->CreateProperty(name, LUM_PROPERTY_INTEGER, true), alias, &options);
}

LumProperty* CGenerationAlgorithm::CreateInteger(LumSharedName name, const std::string& alias,
                                                 const std::vector<std::string>& options)
{
    return Adopt(m_pGenerator->CreateProperty(name, LUM_PROPERTY_INTEGER, true), alias, &options);
}

LumProperty* CGenerationAlgorithm::CreateBoolean(const std::string& name, const std::string& alias)
{
    return Adopt(m_pGenerator->CreateProperty(name, LUM_PROPERTY_BOOLEAN, true), alias, nullptr);
}

LumProperty* CGenerationAlgorithm::CreateBoolean(LumSharedName name, const std::string& alias)
{
    return Adopt(m_pGenerator->CreateProperty(name, LUM_PROPERTY_BOOLEAN, true), alias, nullptr);
}

bool CGenerationAlgorithm::Owns(const LumProperty* pProperty) const
{
    return pProperty != nullptr &&
           std::find(m_vOwnProperties.begin(), m_vOwnProperties.end(), pProperty) != m_vOwnProperties.end();
}

bool CGenerationAlgorithm::AnyOwnChanged() const
{
    for (LumProperty* pProperty : m_vOwnProperties)
    {
        if (pProperty->IsChanged())
            return true;
    }
    return false;
}

// A property of another algorithm is never hidden here. An own one is hidden while this mode is
// not current, or on request even when it is.
bool CGenerationAlgorithm::HidesOwn(const LumProperty* pProperty, bool bHideOwnToo, bool bIsCurrent) const
{
    return Owns(pProperty) && (!bIsCurrent || bHideOwnToo);
}

void CGenerationAlgorithm::OnPropertiesChanged()
{
    // The flags describe the latest call only, so they are cleared first. This version raises just
    // the placement flag; an override that needs the others has to set them after calling it.
    m_bNodesChanged = false;
    m_bPlacementChanged = false;
    m_bLayoutChanged = false;
    if (AnyOwnChanged())
        m_bPlacementChanged = true;
}

bool CGenerationAlgorithm::HidesProperty(const LumProperty* pProperty, bool bHideOwnToo, bool bIsCurrent) const
{
    return HidesOwn(pProperty, bHideOwnToo, bIsCurrent);
}

// Moves a property one notch. bReversed serves values where larger means fewer children, so that
// increasing the amount lowers the value.
void CGenerationAlgorithm::StepAmount(CSplineProperty* pProperty, bool bCount, bool bIncrease, bool bReversed) const
{
    if (pProperty == nullptr)
        return;
    const bool bUp = bReversed ? !bIncrease : bIncrease;
    const float v = pProperty->m_fValue;
    float fNew = v;
    if (bCount)
    {
        // Rounds before stepping: 2.6 counts as 3 and goes to 4 or 2. Going down ends at 0.
        const int n = static_cast<int>(v + 0.5f);
        fNew = static_cast<float>(bUp ? n + 1 : std::max(0, n - 1));
    }
    else
    {
        // The factors do not cancel out: 10 goes up to 11 and back down to 9.9. A value of 0 stays
        // 0.
        fNew = v * (bUp ? 1.1f : 0.9f);
    }
    // An unchanged value, such as a count already at 0, reports no edit, but its property group is
    // still shown below.
    if (fNew != v)
    {
        pProperty->m_fValue = fNew;
        pProperty->OnEdited();
    }
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->ShowPropertyGroup(pProperty->GetDefaultString());
}

// Overwrites value, flags, curves and limits of one property. Null is accepted, since the
// generator may have refused the property.
void CGenerationAlgorithm::ApplyCurveDefaults(CSplineProperty* pProperty, const SCurveDefaults& defaults)
{
    if (pProperty == nullptr)
        return;
    CSplineProperty& p = *pProperty;
    p.m_fValue = defaults.m_fValue;
    // The variance amount starts at 0 even where variance is enabled, so defaults do not scatter
    // until someone raises it.
    p.m_fVariance = 0.0f;
    p.m_bHasVariance = defaults.m_bVariance;
    p.m_bInteger = defaults.m_bInteger;
    p.m_bHasParentCurves = defaults.m_bParentCurves;
    // A new curve takes its preset at once instead of the ensured one's first (preset 0 keeps
    // a curve that has points, so it goes the long way).
    if (defaults.m_bParentCurves)
    {
        if (defaults.m_nParentPreset != 0 && p.m_vecParentCurves.empty())
            p.m_vecParentCurves.emplace_back();
        else
            p.EnsureListCurve();
        // Both branches above leave at least one parent curve, so index 0 exists.
        p.m_vecParentCurves[0].SetPreset(defaults.m_nParentPreset);
    }
    p.m_bHasProfileCurve = defaults.m_bProfile;
    if (defaults.m_bProfile)
    {
        if (defaults.m_nProfilePreset != 0 && !p.m_pProfileCurve)
            p.m_pProfileCurve = std::make_unique<LumBezierSpline>();
        else
            p.EnsureCurve();
        p.m_pProfileCurve->SetPreset(defaults.m_nProfilePreset);
    }
    p.m_bDistributionCurve = defaults.m_bDistribution;
    p.m_bClampOutput = defaults.m_bClampOutput;
    p.m_fValueMin = defaults.m_bRangeFromZero ? 0.0f : -FLT_MAX;
    p.m_fValueMax = FLT_MAX;
    // Comes last so that whatever reacts to the edit finds all the defaults in place.
    p.OnEdited();
}

void CGenerationAlgorithm::ApplyOrientationDefaults(CSplineProperty* pJumble, CSplineProperty* pSweep,
                                                    CSplineProperty* pRoll)
{
    // Jumble gets no profile curve here, unlike sweep and roll.
    SCurveDefaults jumble;
    jumble.m_bParentCurves = true;
    ApplyCurveDefaults(pJumble, jumble);

    SCurveDefaults sweep;
    // In the step modes a sweep of 1 spreads a ring over a whole turn, and 0.5 would confine it to
    // half.
    sweep.m_fValue = 1.0f;
    sweep.m_bVariance = true;
    sweep.m_bParentCurves = true;
    sweep.m_bProfile = true;
    ApplyCurveDefaults(pSweep, sweep);

    SCurveDefaults roll;
    roll.m_bVariance = true;
    roll.m_bParentCurves = true;
    roll.m_bProfile = true;
    roll.m_nProfilePreset = 2;
    ApplyCurveDefaults(pRoll, roll);
}
