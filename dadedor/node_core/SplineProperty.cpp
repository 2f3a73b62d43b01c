/*
 * Keeps a numeric property with a random variance, a profile curve and a list of parent curves,
 * and carries it to and from XML. Reading has two stages: DecodeXml gathers the element into plain
 * lists without changing the property, then ApplyXml stores the values, rebuilds the curves and
 * runs the parent cascade. ApplyXml and the curve and combo setters end in OnEdited, which applies
 * the limits unless the owning model is being read, and then notifies the container and the
 * application. The draw functions advance a cursor owned by the caller, so their results depend on
 * the order of calls. A process-wide legacy flag narrows what CopyFrom takes over.
 */
#include "dadedor/node_core/SplineProperty.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <typeinfo>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/GradientNoise.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumNumberText.h"
#include "lumcommon_source/LumPropertyContainer.h"
#include "lumcommon_source/LumSaturate.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Shared by the whole process, not per thread or per property; it stays as set until
// SetLegacyUpgrade is called again.
bool g_bLegacyUpgrade = false;

// Whether the document of the model that holds the curve is reading it (a file, a template,
// a paste, an undo step): the stored values stand as they are. A curve outside a model asks
// the application.
bool ContainerIsBeingRead(const LumPropertyContainer* pContainer)
{
    // Most curves belong to generators: asked first, as a failed cast costs a walk of the
    // class tree. A generator itself (no class derived from it) is told by its type alone.
    const CTreeModel* pModel = nullptr;
    if (pContainer != nullptr && typeid(*pContainer) == typeid(CGenerator))
        pModel = static_cast<const CGenerator*>(pContainer)->m_pModel;
    else if (const auto* pGenerator = dynamic_cast<const CGenerator*>(pContainer))
        pModel = pGenerator->m_pModel;
    else if (const auto* pNode = dynamic_cast<const CNode*>(pContainer))
        pModel = pNode->GetModel();
    else if (const auto* pTreeModel = dynamic_cast<const CTreeModel*>(pContainer))
        pModel = pTreeModel;
    else if (const auto* pForce = dynamic_cast<const CForceObject*>(pContainer))
        pModel = pForce->GetTreeModel();
    else if (const auto* pFan = dynamic_cast<const CFan*>(pContainer))
        pModel = pFan->GetModel();
    if (pModel != nullptr)
        return pModel->GetActivity().m_bReading;
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr && pApp->IsLoading();
}

// Index into the random table for a Gaussian pass: k up to 9999 as it is, beyond folded
// into 1..9999.
uint32_t WrapIndex(uint32_t k)
{
    // 10000 becomes 1, 19998 becomes 9999 and 19999 becomes 1 again. Entry 0 is reached by k = 0
    // alone, so the folded range has a period of 9999.
    return k <= 9999u ? k : k - 9999u * ((k - 10000u) / 9999u + 1u);
}

// One standard normal value (polar method) divided by 3.5, from the random table. The cursor
// advances by exactly one entry however many passes the rejection takes.
float GaussianDeviation(SRandomPosition& cursor)
{
    DrawRandom(cursor);
    // The passes below work from this copy and leave the cursor alone, which is what keeps the
    // advance at one entry.
    const uint32_t i = cursor;
    for (uint32_t j = 133; j < 133u + 2u * kRandomTableSize; ++j)
    {
        // The first pass pairs entry i with entry i + 527; later passes pair i + j with i + j +
        // 394, j counting up from 134.
        const float a = j == 133 ? RandomTable[i] : RandomTable[WrapIndex(i + j)];
        const float b = RandomTable[WrapIndex(i + j + 394)];
        const float g = 2.0f * a - 1.0f;
        const float h = 2.0f * b - 1.0f;
        const float s = g * g + h * h;
        // Points outside the unit circle are rejected too: the method needs them uniform within
        // it, and s below 1 makes the logarithm negative and the root real. With a = b = 0.75, g
        // and h are 0.5, s is 0.5 and the result is about 0.238.
        if (s < 1.0f && s > 0.0f)  // s = 0 would divide by zero
            return g * std::sqrt(-2.0f * std::log(s) / s) / 3.5f;
    }
    // The pass limit guarantees an end; if no pair was accepted, the deviation is zero.
    return 0.0f;
}

} // namespace

CSplineProperty::CSplineProperty(const std::string& name, LumPropertyContainer* pContainer)
    : LumProperty(name, pContainer, LUM_PROPERTY_REAL, true)
{
    m_bCurveKind = true;
}

CSplineProperty::CSplineProperty(LumSharedName name, LumPropertyContainer* pContainer)
    : LumProperty(name, pContainer, LUM_PROPERTY_REAL, true)
{
    m_bCurveKind = true;
}

CSplineProperty::~CSplineProperty() = default;

// Adds a deviation to r: even within plus or minus the variance for distribution 0, Gaussian for
// 1, none for other values. For 0 and 1 the table entry is drawn even when the variance is 0, so
// changing the variance does not shift the draws that follow on the same cursor. Cohesion then
// replaces a share of the deviation with noise that depends on position.
__attribute__((noinline)) float CSplineProperty::WithDrawnDeviation(float r, float u, float v, float w,
                                                                    SRandomPosition& cursor,
                                                                    const CGradientNoise* pNoise) const
{
    float d = 0.0f;
    if (m_eDistribution == 0)
        d = 2.0f * m_fVariance * DrawRandom(cursor) - m_fVariance;
    else if (m_eDistribution == 1)
        d = GaussianDeviation(cursor) * m_fVariance;
    if (m_fCohesion != 0.0f)
    {
        const float s = m_fCohesionScale;
        // w moves both coordinates, while the cohesion offset moves the second alone.
        float afPoint[2] = {s * u + w, w + m_fCohesionOffset + s * v};
        const float n = pNoise ? pNoise->FractalAtPoint(afPoint) : 0.0f;
        // A cross-fade: cohesion 0 would leave the draw as it is and 1 would leave pure noise.
        // With variance 10, cohesion 0.25, n = 0.3 and d = 4, the noise part is 0.5 * 10 * 0.25 =
        // 1.25 and the drawn part 3, together 4.25. Without a noise object the drawn part is still
        // reduced.
        d = (n / 0.6f) * m_fVariance * m_fCohesion + (1.0f - m_fCohesion) * d;
    }
    r += d;
    // The value stays a float: 3.7 comes back as 4.2, whose whole part is the nearest integer.
    if (m_bInteger)
        r += 0.5f;
    return r;
}

// A property without a profile curve evaluates to 0; the output clamp applies to the sampled
// value, after the second curve has had its part.
float CSplineProperty::Evaluate(float x, const void* /*pUnused*/, const LumBezierSpline* pSecond) const
{
    if (!m_pProfileCurve)
        return 0.0f;
    const float fValue = m_pProfileCurve->SampleValue(x, pSecond);
    return m_bClampOutput ? std::clamp(fValue, 0.0f, 1.0f) : fValue;
}

// Without a profile curve this returns false before the cursor is used, so no random entry is
// consumed.
bool CSplineProperty::RandomPick(SRandomPosition& cursor, LumVector2& pickOut, const LumBezierSpline* pSecond) const
{
    return m_pProfileCurve && m_pProfileCurve->RandomPick(cursor, pickOut, pSecond);
}

// Without a profile curve listOut keeps whatever it held; the caller must not take it for cleared.
void CSplineProperty::DistributePositions(uint32_t nCount, std::vector<float>& listOut, const LumBezierSpline* pSecond,
                                          bool bInverted) const
{
    if (m_pProfileCurve)
        m_pProfileCurve->GetDistribution(nCount, listOut, pSecond, bInverted);
}

// The result is a bit set: 1 for a lower limit, 2 for an upper one. Infinite limits are brought to
// the largest float and count as no limit, so a minimum of 0 with an infinite maximum returns 1.
int CSplineProperty::GetRange(float& fMin, float& fMax) const
{
    fMin = std::clamp(m_fValueMin, -FLT_MAX, FLT_MAX);
    fMax = std::clamp(m_fValueMax, -FLT_MAX, FLT_MAX);
    return (fMin > -FLT_MAX ? 1 : 0) | (fMax < FLT_MAX ? 2 : 0);
}

void CSplineProperty::OnEdited()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    // During a read the stored numbers may lie outside the limits, and the application gets no
    // edit notice. The changed mark, the container's notice and the update request below still
    // happen.
    if (!ContainerIsBeingRead(GetContainer()))
    {
        if (pApp)
            pApp->OnPropertyEdited(GetName());
        // The limits come before the notifications, so a listener that reads the property sees the
        // limited values. Where the minimum lies above the maximum, the maximum wins, being tested
        // last.
        if (m_fValue < m_fValueMin)
            m_fValue = m_fValueMin;
        if (m_fValue > m_fValueMax)
            m_fValue = m_fValueMax;
        if (m_fVariance < m_fVarianceMin)
            m_fVariance = m_fVarianceMin;
        if (m_fVariance > m_fVarianceMax)
            m_fVariance = m_fVarianceMax;
    }
    SetChanged(true);
    if (LumPropertyContainer* pContainer = GetContainer())
        pContainer->PostPropertyChange(LumPropertyContainer::kChangeValue, this);
    if (pApp)
        pApp->RequestUpdate();
}

void CSplineProperty::SetEnabledCombo(int nChoice)
{
    // Setting the current choice again causes no notification and no update.
    if (nChoice == m_nEnabledCombo)
        return;
    m_nEnabledCombo = nChoice;
    OnEdited();
}

void CSplineProperty::EnsureCurve()
{
    if (!m_pProfileCurve)
    {
        m_pProfileCurve = std::make_unique<LumBezierSpline>();
        m_pProfileCurve->SetPreset(1);
    }
}

void CSplineProperty::SetCurve(const LumBezierSpline& curve)
{
    EnsureCurve();
    // Copies into the existing curve object instead of replacing it, so the address held by
    // m_pProfileCurve stays the same.
    m_pProfileCurve->Assign(curve);
    OnEdited();
}

// Gives an empty list its first curve with preset 4, where EnsureCurveCount uses preset 1.
// Whichever runs first on an empty list decides the shape; the other then finds a curve and leaves
// it.
void CSplineProperty::EnsureListCurve()
{
    if (m_vecParentCurves.empty())
    {
        m_vecParentCurves.emplace_back();
        m_vecParentCurves.back().SetPreset(4);
    }
}

// Grows the list and never shortens it; existing curves keep their shape. Growth can move the
// curves in memory, so pointers from GetFirstShapedCurve do not outlast it.
void CSplineProperty::EnsureCurveCount(int nCount)
{
    while (static_cast<int>(m_vecParentCurves.size()) < nCount)
    {
        m_vecParentCurves.emplace_back();
        m_vecParentCurves.back().SetPreset(1);
    }
}

void CSplineProperty::SetListCurve(const LumBezierSpline& curve)
{
    EnsureListCurve();
    m_vecParentCurves[0].Assign(curve);
    OnEdited();
}

// Finds the first curve that is not constant one, or falls back to curve 0, which the call below
// guarantees to exist. The result is therefore never null, but it points into the list and is
// valid until the list is resized.
LumBezierSpline* CSplineProperty::GetFirstShapedCurve(int& nIndexOut)
{
    EnsureCurveCount(1);
    for (size_t i = 0; i < m_vecParentCurves.size(); ++i)
        if (!m_vecParentCurves[i].IsConstantOne())
        {
            nIndexOut = static_cast<int>(i);
            return &m_vecParentCurves[i];
        }
    nIndexOut = 0;
    return &m_vecParentCurves[0];
}

// Copies without calling OnEdited: no limits are applied and nobody is notified, so that is left
// to the caller.
CSplineProperty& CSplineProperty::CopyFrom(const CSplineProperty& other)
{
    if (&other == this)
        return *this;
    m_vecParentCurves = other.m_vecParentCurves;
    // A source without a profile curve leaves the one here in place instead of removing it.
    if (other.m_pProfileCurve)
    {
        if (!m_pProfileCurve)
            m_pProfileCurve = std::make_unique<LumBezierSpline>();
        m_pProfileCurve->Assign(*other.m_pProfileCurve);
    }
    m_fValue = other.m_fValue;
    m_fVariance = other.m_fVariance;
    // During a legacy upgrade the target keeps its own limits, feature flags and cohesion
    // settings; the curves, value, variance, combo choice and enabled state are taken over
    // regardless.
    if (!g_bLegacyUpgrade)
    {
        m_fValueMin = other.m_fValueMin;
        m_fValueMax = other.m_fValueMax;
        m_fVarianceMin = other.m_fVarianceMin;
        m_fVarianceMax = other.m_fVarianceMax;
        m_bHasValue = other.m_bHasValue;
        m_bHasVariance = other.m_bHasVariance;
        m_bHasParentCurves = other.m_bHasParentCurves;
        m_bHasProfileCurve = other.m_bHasProfileCurve;
        m_bDistributionCurve = other.m_bDistributionCurve;
        m_bClampInput = other.m_bClampInput;
        m_bClampOutput = other.m_bClampOutput;
        m_bHasEnabled = other.m_bHasEnabled;
        m_bInteger = other.m_bInteger;
        m_bGeneratorCurve = other.m_bGeneratorCurve;
        m_bForceCurve = other.m_bForceCurve;
        m_bNameButton = other.m_bNameButton;
        m_bHasEnabledCombo = other.m_bHasEnabledCombo;
        m_bLodCurve = other.m_bLodCurve;
        m_bLockFirstPoint = other.m_bLockFirstPoint;
        m_bCascadeConverted = other.m_bCascadeConverted;
        m_fCohesion = other.m_fCohesion;
        m_fCohesionScale = other.m_fCohesionScale;
        m_fCohesionOffset = other.m_fCohesionOffset;
    }
    m_nEnabledCombo = other.m_nEnabledCombo;
    m_bEnabled = other.m_bEnabled;
    return *this;
}

// Rebuilds every parent curve before the last from the last one's points, with their distance from
// 1 scaled by c. The last curve stays as it is. A point at height 0.5 with c = 0.5 moves to 0.75,
// and heights that would fall below 0 are held at 0.
void CSplineProperty::ApplyParentCascade(float c, bool bGeneration)
{
    // Set ahead of the early return, so a property with fewer than two curves counts as converted
    // too.
    m_bCascadeConverted = true;
    const size_t n = m_vecParentCurves.size();
    if (n < 2)
        return;
    const LumBezierSpline::ControlPointList points = m_vecParentCurves.back().GetControlPoints();
    // A negative c turns the curve left to right instead of upside down, except for generation
    // curves, which keep the signed scaling.
    const bool bMirror = !bGeneration && c < 0.0f;
    for (size_t k = 0; k + 1 < n; ++k)
    {
        LumBezierSpline& curve = m_vecParentCurves[k];
        curve.Invalidate();
        for (size_t i = 0; i < points.size(); ++i)
        {
            // Mirroring maps x to 1 - x, so the points are walked backwards to keep x rising: 0,
            // 0.3, 1 become 0, 0.7, 1. With c = -0.5 a point (0.2, 0.5) lands at (0.8, 0.75).
            const SLumControlPoint& p = points[bMirror ? points.size() - 1 - i : i];
            const LumVector2 position = bMirror ? LumVector2{1.0f - p.m_fX, std::max(0.0f, 1.0f - (p.m_fY - 1.0f) * c)}
                                                : LumVector2{p.m_fX, std::max(0.0f, (p.m_fY - 1.0f) * c + 1.0f)};
            // Scaling the tangent's Y by c scales the slope with the heights. In the mirrored case
            // the negative c also reverses the slope, as the flipped x axis requires.
            curve.AddControlPoint(position, {p.m_fTangentX, p.m_fTangentY * c}, p.m_fLength);
        }
    }
}

void CSplineProperty::SetLegacyUpgrade(bool bActive)
{
    g_bLegacyUpgrade = bActive;
}

bool CSplineProperty::IsLegacyUpgrade()
{
    return g_bLegacyUpgrade;
}

void CSplineProperty::WriteXml(LumMasterXMLInterface& xml) const
{
    if (m_bHasValue)
        xml.WriteChildDouble("Value", m_fValue);
    if (m_bHasVariance)
        xml.WriteChildDouble("Variance", m_fVariance);
    if (m_bHasEnabled)
        xml.WriteChildBool("Enabled", m_bEnabled);
    // A value left out here reads back as 0, the default in DecodeXml.
    if (m_fCohesion > 0.0f)
        xml.WriteChildFloat("Cohesion", m_fCohesion);
    xml.WriteChildFloat("CohesionScale", m_fCohesionScale);
    xml.WriteChildFloat("CohesionOffset", m_fCohesionOffset);
    xml.WriteChildInt("Distribution", m_eDistribution);
    if (m_bHasEnabledCombo)
        xml.WriteChildInt("EnabledCombo", m_nEnabledCombo);
    // AddChild moves the cursor into the new element, so each one that succeeds needs its own
    // GoToParent; a missing one would nest the following elements too deep.
    if (xml.AddChild("CompoundParentSpline"))
    {
        // The reader takes no more than this many Spline children, so the count has to match the
        // curves written below.
        xml.WriteAttributeInt("Count", static_cast<int>(m_vecParentCurves.size()));
        for (const LumBezierSpline& curve : m_vecParentCurves)
            if (xml.AddChild("Spline"))
            {
                WriteBezierSplineXml(xml, curve);
                xml.GoToParent();
            }
        xml.GoToParent();
    }
    if (m_bHasProfileCurve && m_pProfileCurve && xml.AddChild("ProfileSpline"))
    {
        WriteBezierSplineXml(xml, *m_pProfileCurve);
        xml.GoToParent();
    }
}

// Resets every field but keeps the memory of the lists: they are moved aside, the object is set to
// its defaults, and they are moved back and emptied. A list added to the struct needs the same
// treatment to keep its capacity between reads.
void CSplineProperty::SXmlElement::Clear()
{
    std::vector<SCurveText> vParentCurves = std::move(m_vParentCurves);
    std::vector<SLumControlPoint> vPoints = std::move(m_vPoints);
    std::vector<uint8_t> vExactTangents = std::move(m_vExactTangents);
    std::vector<float> vDrawn = std::move(m_vDrawn);
    *this = SXmlElement();
    m_vParentCurves = std::move(vParentCurves);
    m_vParentCurves.clear();
    m_vPoints = std::move(vPoints);
    m_vPoints.clear();
    m_vExactTangents = std::move(vExactTangents);
    m_vExactTangents.clear();
    m_vDrawn = std::move(vDrawn);
    m_vDrawn.clear();
}

void CSplineProperty::ReadXml(LumMasterXMLInterface& xml)
{
    // One element's lists serve every read on this thread (a read within a read gets its own).
    static thread_local SXmlElement s_element;
    static thread_local bool s_bInUse = false;
    SXmlElement own;
    // ApplyXml ends in notifications, which may start another read on this thread. That inner read
    // must not clear the lists the outer one is still using.
    SXmlElement& element = s_bInUse ? own : s_element;
    const bool bShared = !s_bInUse;
    s_bInUse = true;
    element.Clear();
    // The element is decoded completely before the property changes, so the notification at the
    // end of ApplyXml comes after the XML has been consumed.
    DecodeXml(xml, ItemsRead(), element);
    ApplyXml(element);
    if (bShared)
        s_bInUse = false;
}

// Hands the decoder the features this property has, so that DecodeXml needs no property. ApplyXml
// tests the same flags again, and a value skipped in decoding is therefore not applied.
CSplineProperty::SXmlItems CSplineProperty::ItemsRead() const
{
    SXmlItems items;
    items.m_bValue = m_bHasValue;
    items.m_bVariance = m_bHasVariance;
    items.m_bEnabled = m_bHasEnabled;
    items.m_bEnabledCombo = m_bHasEnabledCombo;
    items.m_bParentCurves = m_bHasParentCurves;
    items.m_bProfileCurve = m_bHasProfileCurve;
    return items;
}

namespace {

// The library's compare takes a name of a dozen letters ("ControlPoint", every point of a
// curve) in fewer steps than a loop over its letters, its call included.
bool IsNamedText(const char* pszName, const char* pszWanted)
{
    return std::strcmp(pszName, pszWanted) == 0;
}

// Whether the text (null: none) has at most six characters.
bool IsShortText(const char* pszText)
{
    if (pszText == nullptr)
        return true;
    // The scan stops at the terminator, so it does not read past a shorter text. "0.5432" ends at
    // index 6 and is short; one more character makes it long.
    for (int i = 0; i <= 6; ++i)
        if (pszText[i] == 0)
            return true;
    return false;
}

// One curve element: its "ControlPoint" children, the "DrawMode" attribute and the first
// "DrawnCurve" child, read in one walk over the children into e's lists.
void DecodeCurveXml(const LumXMLNodeView& element, CSplineProperty::SXmlElement& e, CSplineProperty::SCurveText& curve)
{
    // Curves are recorded as start and count, not as pointers, because the shared lists may move
    // while later curves are appended.
    curve.m_nFirstPoint = e.m_vPoints.size();
    const char* pszDrawn = nullptr;
    for (LumXMLNodeView x = element.FirstChild(); x; x = x.NextSibling())
    {
        const char* pszName = x.Name();
        if (IsNamedText(pszName, "ControlPoint"))
        {
            static const char* const s_apszNames[5] = {"X", "Y", "TangentX", "TangentY", "Length"};
            static const LumXMLChildNames s_names(s_apszNames, 5);
            const char* apszTexts[5];
            x.FindChildTexts(s_names, apszTexts);
            SLumControlPoint point;
            point.m_fX = LumMasterXMLInterface::TextFloat(apszTexts[0], 0.0f);
            point.m_fY = LumMasterXMLInterface::TextFloat(apszTexts[1], 0.0f);
            point.m_fTangentX = LumMasterXMLInterface::TextFloat(apszTexts[2], 1.0f);
            point.m_fTangentY = LumMasterXMLInterface::TextFloat(apszTexts[3], 0.0f);
            point.m_fLength = LumMasterXMLInterface::TextFloat(apszTexts[4], 0.001f);
            e.m_vPoints.push_back(point);
            // Six characters hold six significant digits at most: such texts are not exact.
            const bool bShort = IsShortText(apszTexts[2]) && IsShortText(apszTexts[3]);
            // One flag is pushed for each point, which keeps this list in step with m_vPoints:
            // ApplyCurveText uses the same start index for both.
            e.m_vExactTangents.push_back(!bShort && LumBezierSpline::IsExactTangentText(
                                                        apszTexts[2] != nullptr ? apszTexts[2] : "",
                                                        apszTexts[3] != nullptr ? apszTexts[3] : "")
                                             ? 1
                                             : 0);
        }
        else if (pszDrawn == nullptr && IsNamedText(pszName, "DrawnCurve"))
            pszDrawn = x.Text();
    }
    curve.m_nPoints = e.m_vPoints.size() - curve.m_nFirstPoint;
    curve.m_bDrawMode = LumMasterXMLInterface::TextBool(element.Attribute("DrawMode"), false);
    curve.m_nFirstDrawn = e.m_vDrawn.size();
    // Without draw mode a DrawnCurve child is ignored and no samples are added.
    if (!curve.m_bDrawMode)
        return;
    // A string view must not be built from a null pointer, so a missing child becomes an empty
    // text, which yields no samples.
    std::string_view rest(pszDrawn != nullptr ? pszDrawn : "");
    float fValue = 0.0f;
    size_t nConsumed = 0;
    // One more than a table's worth is enough to tell a wrong count.
    while (e.m_vDrawn.size() - curve.m_nFirstDrawn <= static_cast<size_t>(LumBezierSpline::kSampleCount) &&
           LumParseFloat(rest, fValue, &nConsumed))
    {
        // A NaN sample counts as a wrong count: the curve keeps its control points.
        if (std::isnan(fValue))
            break;
        e.m_vDrawn.push_back(fValue);
        rest.remove_prefix(nConsumed);
    }
    // Text that does not parse also ends the loop, leaving here the number of samples read up to
    // that point.
    curve.m_nDrawn = e.m_vDrawn.size() - curve.m_nFirstDrawn;
}

void ApplyCurveText(const CSplineProperty::SXmlElement& e, const CSplineProperty::SCurveText& text,
                    LumBezierSpline& curve)
{
    // The control points go in first even for a drawn curve, so that a wrong sample count still
    // leaves a usable shape.
    curve.ResetToControlPoints(e.m_vPoints.data() + text.m_nFirstPoint,
                               e.m_vExactTangents.data() + text.m_nFirstPoint, text.m_nPoints);
    if (!text.m_bDrawMode)
        return;
    // The count must match exactly; a shorter or longer list is dropped whole and the curve is not
    // frozen.
    if (text.m_nDrawn != static_cast<size_t>(LumBezierSpline::kSampleCount))
    {
        LumSysApp::PrintMessage("doh!\n");
        return;
    }
    curve.SetFrozen(true);
    curve.SetFrozenValues(std::vector<float>(e.m_vDrawn.begin() + static_cast<std::ptrdiff_t>(text.m_nFirstDrawn),
                                             e.m_vDrawn.begin() +
                                                 static_cast<std::ptrdiff_t>(text.m_nFirstDrawn + text.m_nDrawn)));
}

} // namespace

// Fills e from the element at the cursor and touches no property. The parent curves come in two
// forms: a single ParentSpline with a level, or a CompoundParentSpline with a count. Which one was
// found is kept in m_nParentForm, where ApplyXml looks for it.
void CSplineProperty::DecodeXml(LumMasterXMLInterface& xml, const SXmlItems& items, SXmlElement& e)
{
    // One walk over the children: the first child of each name counts. The names are listed
    // in the order WriteXml writes them (the "Name" the document reads is passed over).
    enum
    {
        // The order must match s_apszNames, as these values index the result of FindChildren.
        // Names before kTexts are read as plain text; those from kTexts on hold curves, so a new
        // text entry belongs before it.
        kName,
        kValue,
        kVariance,
        kEnabled,
        kCohesion,
        kCohesionScale,
        kCohesionOffset,
        kDistribution,
        kEnabledCombo,
        kParentLevel,
        kParentCascade,
        kTexts,
        kParentSpline = kTexts,
        kCompoundParentSpline,
        kProfileSpline,
        kNames
    };
    static const char* const s_apszNames[kNames] = {"Name", "Value", "Variance", "Enabled", "Cohesion",
                                                    "CohesionScale", "CohesionOffset", "Distribution",
                                                    "EnabledCombo", "ParentLevel", "ParentCascade",
                                                    "ParentSpline", "CompoundParentSpline", "ProfileSpline"};
    static const LumXMLChildNames s_names(s_apszNames, kNames);
    LumXMLNodeView children[kNames];
    xml.GetCursorView().FindChildren(s_names, children);
    // An absent child leaves its entry null, and the conversions below receive that together with
    // their default.
    const char* t[kTexts] = {};
    for (int k = kValue; k < kTexts; ++k)
        if (children[k])
            t[k] = children[k].Text();
    const LumXMLNodeView* curves = children + kTexts;
    if (items.m_bValue)
        e.m_dValue = LumMasterXMLInterface::TextDouble(t[kValue], 1.0);
    if (items.m_bVariance)
        e.m_dVariance = LumMasterXMLInterface::TextDouble(t[kVariance], 0.0);
    if (items.m_bEnabled)
        e.m_bEnabled = LumMasterXMLInterface::TextBool(t[kEnabled], false);
    e.m_fCohesion = LumMasterXMLInterface::TextFloat(t[kCohesion], 0.0f);
    e.m_fCohesionScale = LumMasterXMLInterface::TextFloat(t[kCohesionScale], 1.0f);
    e.m_fCohesionOffset = LumMasterXMLInterface::TextFloat(t[kCohesionOffset], 0.0f);
    e.m_nDistribution = LumMasterXMLInterface::TextInt(t[kDistribution], 0);
    e.m_nParentLevel = LumMasterXMLInterface::TextInt(t[kParentLevel], 0);
    e.m_fParentCascade = LumMasterXMLInterface::TextFloat(t[kParentCascade], 0.0f);
    if (items.m_bEnabledCombo)
        e.m_nEnabledCombo = LumMasterXMLInterface::TextInt(t[kEnabledCombo], 0);
    const LumXMLNodeView& single = curves[kParentSpline - kTexts];
    const LumXMLNodeView& compound = curves[kCompoundParentSpline - kTexts];
    // When both forms are present, the single one is taken and the compound one ignored.
    if (items.m_bParentCurves && single)
    {
        e.m_nParentForm = 1;
        e.m_vParentCurves.emplace_back();
        DecodeCurveXml(single, e, e.m_vParentCurves.back());
    }
    else if (items.m_bParentCurves && compound)
    {
        e.m_nParentForm = 2;
        // The count is kept as written so that ApplyXml can warn about it, while nMost limits how
        // many curves are decoded. A zero or negative count starts no walk.
        e.m_nCompoundCount = LumMasterXMLInterface::TextInt(compound.Attribute("Count"), 0);
        const int nMost = std::min(e.m_nCompoundCount, kMaxParentCurves);
        // The walk ends at the last curve wanted: no step to the node after it.
        for (LumXMLNodeView x = nMost > 0 ? compound.FirstChild() : LumXMLNodeView(); x; x = x.NextSibling())
        {
            // Children with other names are passed over and do not use up the count.
            if (IsNamedText(x.Name(), "Spline"))
            {
                e.m_vParentCurves.emplace_back();
                DecodeCurveXml(x, e, e.m_vParentCurves.back());
                if (static_cast<int>(e.m_vParentCurves.size()) >= nMost)
                    break;
            }
        }
    }
    const LumXMLNodeView& profile = curves[kProfileSpline - kTexts];
    if (items.m_bProfileCurve && profile)
    {
        e.m_bHasProfile = true;
        DecodeCurveXml(profile, e, e.m_profile);
    }
}

void CSplineProperty::ApplyXml(const SXmlElement& e)
{
    // Value and variance are decoded as doubles and brought into float range here.
    if (m_bHasValue)
        m_fValue = LumSaturateFloat(e.m_dValue);
    if (m_bHasVariance)
        m_fVariance = LumSaturateFloat(e.m_dVariance);
    if (m_bHasEnabled)
        m_bEnabled = e.m_bEnabled;
    m_fCohesion = e.m_fCohesion;
    m_fCohesionScale = e.m_fCohesionScale;
    m_fCohesionOffset = e.m_fCohesionOffset;
    m_eDistribution = e.m_nDistribution;
    const int nParentLevel = e.m_nParentLevel;
    if (m_bHasEnabledCombo)
        m_nEnabledCombo = e.m_nEnabledCombo;

    if (m_bHasParentCurves)
    {
        if (e.m_nParentForm == 1)
        {
            // The level comes from the document and decides how far the list grows, so it is
            // checked first. Level 2 on an empty list creates three curves; 0 and 1 keep their
            // preset and curve 2 gets the one that was read.
            if (nParentLevel >= 0 && nParentLevel < kMaxParentCurves)
            {
                EnsureCurveCount(nParentLevel + 1);
                ApplyCurveText(e, e.m_vParentCurves.front(), m_vecParentCurves[static_cast<size_t>(nParentLevel)]);
            }
            else
                PrintWarning("parent level %d is outside 0..%d; its curve is not read", nParentLevel,
                             kMaxParentCurves - 1);
        }
        else if (e.m_nParentForm == 2)
        {
            int nCount = e.m_nCompoundCount;
            if (nCount > kMaxParentCurves)
            {
                PrintWarning("%d parent curves is more than %d; the rest are not read", nCount, kMaxParentCurves);
                nCount = kMaxParentCurves;
            }
            // Even an empty compound element leaves the property with at least one parent curve.
            if (nCount <= 0)
                EnsureCurveCount(1);
            else
            {
                EnsureCurveCount(nCount);
                // Fewer Spline children than the count is allowed: with a count of 3 and two
                // children, the third curve keeps the shape it had or its preset.
                for (size_t i = 0; i < e.m_vParentCurves.size() && static_cast<int>(i) < nCount; ++i)
                    ApplyCurveText(e, e.m_vParentCurves[i], m_vecParentCurves[i]);
            }
        }
    }
    if (m_bHasProfileCurve && e.m_bHasProfile)
    {
        EnsureCurve();
        ApplyCurveText(e, e.m_profile, *m_pProfileCurve);
    }
    // Must follow the reading of the parent curves, since it derives the others from the last one.
    // WriteXml stores the resulting curves and no ParentCascade, so a saved property is not
    // cascaded a second time.
    if (e.m_fParentCascade != 0.0f)
        ApplyParentCascade(e.m_fParentCascade, GetName().find("Generation:") != std::string::npos);
    // Runs once after all fields are in place, so listeners do not see a half-read property.
    OnEdited();
}

void CSplineProperty::WriteBezierSplineXml(LumMasterXMLInterface& xml, const LumBezierSpline& curve)
{
    // The attribute first: a compressed save writes out elements before the next ones begin.
    xml.WriteAttributeBool("DrawMode", curve.IsFrozen());
    for (const SLumControlPoint& p : curve.GetControlPoints())
        if (xml.AddChild("ControlPoint"))
        {
            xml.WriteChildDouble("X", p.m_fX);
            xml.WriteChildDouble("Y", p.m_fY);
            xml.WriteChildDouble("TangentX", p.m_fTangentX);
            xml.WriteChildDouble("TangentY", p.m_fTangentY);
            xml.WriteChildDouble("Length", p.m_fLength);
            xml.GoToParent();
        }
    // The samples are written in addition to the control points, which the reader falls back on
    // when the sample count is wrong. Only the heights are stored; the reader takes them by
    // position and splits them at the spaces.
    if (curve.IsFrozen())
    {
        std::string text;
        for (const LumVector2& s : curve.GetSamples())
        {
            text += LumPrintFloatExact(s.y);
            text += ' ';
        }
        xml.WriteChildString("DrawnCurve", text);
    }
}

// Uses lists of its own, so it does not disturb those ReadXml shares on the thread. It changes the
// curve passed in and notifies nobody.
void CSplineProperty::ReadBezierSplineXml(LumMasterXMLInterface& xml, LumBezierSpline& curve)
{
    SXmlElement element;
    SCurveText text;
    DecodeCurveXml(xml.GetCursorView(), element, text);
    ApplyCurveText(element, text, curve);
}
