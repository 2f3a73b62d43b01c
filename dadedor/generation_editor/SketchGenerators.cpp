// The generators made from a sketch: three forces, then one generator per level of strokes
// (Trunk/Trunks, then Branches), whose generation settings, values and curves come from the
// measured strokes. No GL.
#include <algorithm>
#include <cmath>
#include <set>

#include "dadedor/document/PlantSamples.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/generation_editor/SketchStrokes.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/shell_interface/ProgramConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumAxisAngle.h"
#include "lumcommon_source/LumSysApp.h"

// Turns a finished drawing into generators in the tree document. MakeGeneratorsIn creates the
// forces, measures the strokes and then goes level by level: the strokes of a level are gathered
// and finished, a template is loaded and linked under the generator of the level before, and its
// counts, values and curves are written. ApplyAttributes then dresses the plant and scales it to
// the height asked for. The objects made on the way are recorded for one undo step, which is
// closed at the end. The names below are indexed by the SKETCH_ measures, so their order must
// match that of the measure arrays.
const char* const CSketchStrokes::kLevelPropertyNames[SKETCH_MEASURE_COUNT] = {
    "Spine:Length:Absolute", "Spine:Length:+ % of parent", "Spine:Orientation:Start angle",
    "Forces:Down",           "Spine:Noise:Late:Amount",    "Spine:Noise:Late:Turbulence",
};

const char* const CSketchStrokes::kUndoText = "sketch";

namespace {

// The forces, in the order they are made: type, position, turned over about X.
struct SSketchForce
{
    int m_nType;
    float m_fZ;
    bool m_bTurned;
};
// Parallel to kSketchForceNames: entry i here gets name i there, so both lists must change
// together.
const SSketchForce kForces[3] = {
    {CForceObject::FORCE_DIRECTION, -5.0f, false},
    {CForceObject::FORCE_RETURN, -10.0f, false},
    {CForceObject::FORCE_DIRECTION, -15.0f, true},
};

// Writes a value when it differs from the present one.
void SetValue(CGenerator* pGenerator, const char* pszName, float fValue)
{
    // A generator without this property is left as it is, without a message.
    LumProperty* pProperty = pGenerator->FindProperty(pszName);
    if (pProperty == nullptr)
        return;
    // The value of a spline property is written straight into its field, so OnEdited has to be
    // called by hand; other properties go through SetFloat.
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(pProperty))
    {
        if (pCurve->m_fValue != fValue)
        {
            pCurve->m_fValue = fValue;
            pCurve->OnEdited();
        }
    }
    else if (pProperty->GetFloat() != static_cast<double>(fValue))
        pProperty->SetFloat(fValue);
}

// Unlike SetValue this writes even when the number is already the same. A missing property is
// skipped.
void SetInt(CGenerator* pGenerator, const char* pszName, int nValue)
{
    if (LumProperty* pProperty = pGenerator->FindProperty(pszName))
        pProperty->SetInt(nValue);
}

// Only the values are divided, the positions stay: with a divisor of 2 the point (0.5, 3) becomes
// (0.5, 1.5). The divisor must not be zero; SetPropertyCurve replaces a zero before it calls this.
void FillCurve(LumBezierSpline& curve, const std::vector<LumVector2>& vPoints, float fDivisor)
{
    curve.Invalidate();
    for (LumVector2 point : vPoints)
        curve.AddControlPoint({point.x, point.y / fDivisor}, {1.0f, 0.0f}, 0.0f);
}

} // namespace

std::vector<CGenerator*> CSketchStrokes::MakeGeneratorsIn(CTreeDocument& document, const std::string& sketchFolder,
                                                          const SSketchAttributes& attributes)
{
    CTreeModel& model = document.GetModel();
    std::vector<CGenerator*> vMade;
    for (size_t i = 0; i < 3; ++i)
    {
        CForceObject* pForce = ObjectManager::CreateForce(&model, kForces[i].m_nType);
        // A force that cannot be made is skipped and the others are still tried.
        if (pForce == nullptr)
            continue;
        pForce->SetName(kSketchForceNames[i]);
        if (LumProperty* pType = pForce->FindProperty("Force:Type"))
            pType->SetInt(kForces[i].m_nType);
        pForce->SetTranslation({0.0f, 0.0f, kForces[i].m_fZ});
        if (kForces[i].m_bTurned)
        {
            SLumAxisAngle rotation;
            rotation.SetAxis({1.0f, 0.0f, 0.0f});
            rotation.m_fAngle = 180.0f;
            pForce->SetRotation(rotation);
        }
        // One undo step takes back the whole sketch: the forces are recorded as made.
        document.AddUndoStep(pForce, kUndoText, true);
        document.AddDisplayObject(pForce);
    }

    // The order matters: the ancestor samples are ratios of the measures, so every stroke must
    // have been measured before the second walk starts.
    MeasureStrokes(&m_root);
    ComputeAncestorSamples(&m_root);
    // The first level hangs on the Tree generator, each later one on the generator made just
    // before it.
    CGenerator* pParent = model.FindTreeGenerator();
    // There is no fixed number of levels. A stroke of level L + 1 needs a parent of level L, so
    // the first level without strokes proves that nothing lies deeper.
    for (int L = 1;; ++L)
    {
        SSketchLevel level(L);
        GatherLevel(&m_root, L, level);
        if (level.m_nCount == 0)
            break;
        // Must come after the gathering and before the values are written: it widens the first and
        // last positions, averages the profiles and lowers the droop, all of which is read below.
        FinishLevel(level);
        // Used only for the message; LoadSketchTemplates builds the same path for itself.
        const std::string file = sketchFolder + (L == 1 ? "/trunk.vxt" : "/branch.vxt");
        CGenerator* pGenerator = LoadSketchTemplates(document, pParent, level, L, sketchFolder);
        if (pGenerator == nullptr)
        {
            LumSysApp::PrintMessage("<error>The sketch's level %d was not made: the template [%s] did not load.\n", L,
                                    file.c_str());
            // The levels made so far stay and are still dressed, scaled and returned. Deeper
            // levels are not tried, as they would have no generator to hang on.
            break;
        }
        SetGenerationCounts(pGenerator, level, L);
        for (int nIndex = 0; nIndex < SKETCH_MEASURE_COUNT; ++nIndex)
            ApplyLevelProperty(pGenerator, nIndex, level, L);
        vMade.push_back(pGenerator);
        pParent = pGenerator;
    }
    // Without any level the attributes are not applied; the forces made above remain in the
    // document.
    if (!vMade.empty())
        ApplyAttributes(document, vMade, attributes);
    document.FinishUndoStep();
    return vMade;
}

// Two independent parts: dressing runs when a texture folder or a leaf style is given, scaling
// when a height above zero is given. The generators that dressing returns are appended to vMade,
// so the caller hands them back together with the levels.
void CSketchStrokes::ApplyAttributes(CTreeDocument& document, std::vector<CGenerator*>& vMade,
                                     const SSketchAttributes& attributes)
{
    CTreeModel& model = document.GetModel();
    // The drawing's height: the top of the strokes above the ground line.
    float fDrawnHeight = 0.0f;
    // Walks the whole stroke tree with its own stack instead of recursion. The order of the visits
    // does not matter, as only the greatest y is kept; points below zero never count.
    std::vector<const SSketchStroke*> vStack{&m_root};
    while (!vStack.empty())
    {
        const SSketchStroke* pStroke = vStack.back();
        vStack.pop_back();
        for (const SSketchPoint& point : pStroke->m_vPoints)
            fDrawnHeight = std::max(fDrawnHeight, point.y);
        for (const auto& pChild : pStroke->m_vChildren)
            vStack.push_back(pChild.get());
    }
    if (!attributes.m_sTextureFolder.empty() || attributes.m_nLeafStyle >= 0)
    {
        PlantSamples::SPlantLook look;
        look.m_nFoliage = attributes.m_nLeafStyle;
        look.m_nTarget = attributes.m_nTarget;
        // A drawing lower than one unit is treated as one unit high.
        look.m_fHeight = std::max(fDrawnHeight, 1.0f);
        if (!attributes.m_sTextureFolder.empty())
            look.m_sTextureFolder = attributes.m_sTextureFolder;
        // Taken before dressing so that the new objects can be told apart afterwards: generators
        // by their index past the old count, links by their absence from the set.
        const size_t uiGenerators = model.GetGenerators().size();
        const std::set<CLink*> setLinksBefore(model.GetLinks().begin(), model.GetLinks().end());
        // The levels are in the step as made already; the Tree generator may take levels of
        // detail.
        if (CGenerator* pTree = model.FindTreeGenerator())
            document.AddUndoStep(pTree, kUndoText, false);
        for (CGenerator* pLeaves : PlantSamples::DressPlant(model, vMade, look))
            vMade.push_back(pLeaves);
        // Recorded from the model's own list, so a generator that was added but is not in the
        // returned list still joins the undo step.
        const std::vector<CGenerator*>& vGenerators = model.GetGenerators();
        for (size_t i = uiGenerators; i < vGenerators.size(); ++i)
            document.AddUndoStep(vGenerators[i], kUndoText, true);
        for (CLink* pLink : model.GetLinks())
            if (setLinksBefore.count(pLink) == 0)
                document.AddUndoStep(pLink, kUndoText, true);
    }
    // Written as a negation so that a height that is not a number also ends here; zero keeps the
    // size as drawn.
    if (!(attributes.m_fHeight > 0.0f))
        return;
    // The whole plant is scaled to the height asked for, measured on the computed model (the
    // trunk's droop and the branches above its tip make it differ from the drawing).
    CGenerator* pTree = model.FindTreeGenerator();
    auto* pScale = pTree != nullptr ? dynamic_cast<CSplineProperty*>(pTree->FindProperty("Generation:Size scalar"))
                                    : nullptr;
    if (pScale == nullptr)
        return;
    // Each pass computes the model, measures its top and multiplies the scale by what is still
    // lacking. With 30 asked for and a top at 20 the factor is 1.5; the second pass measures again
    // and corrects the rest, unless it is already within a thousandth.
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        model.Compute();
        const LumBoundingBox& bounds = model.GetModelBounds();
        // Without valid bounds, or with nothing above z = 0, there is no height to divide by.
        if (!bounds.IsValid() || !(bounds.m_vecMax.z > 0.0f))
            return;
        const float fFactor = attributes.m_fHeight / bounds.m_vecMax.z;
        if (std::fabs(fFactor - 1.0f) < 0.001f)
            return;
        document.AddUndoStep(pTree, kUndoText, false);
        pScale->m_fValue *= fFactor;
        pScale->OnEdited();
        model.MarkTreeDirty();
    }
}

// Returns the generator that stands for the level, linked under pParent and named, or null when
// the template does not load or adds no generator. As in ApplyAttributes, the new objects are
// found by comparing the model before and after.
CGenerator* CSketchStrokes::LoadSketchTemplates(CTreeDocument& document, CGenerator* pParent,
                                                const SSketchLevel& level, int nLevel,
                                                const std::string& sketchFolder)
{
    CTreeModel& model = document.GetModel();
    const std::string path = sketchFolder + (nLevel == 1 ? "/trunk.vxt" : "/branch.vxt");
    const size_t uiGenerators = model.GetGenerators().size();
    const std::set<CLink*> setLinksBefore(model.GetLinks().begin(), model.GetLinks().end());
    if (!document.LoadTemplate(path, true, true))
        return nullptr;
    // The quiet merge records nothing: what it made joins the sketch's step as made.
    const std::vector<CGenerator*>& vGenerators = model.GetGenerators();
    for (size_t i = uiGenerators; i < vGenerators.size(); ++i)
        document.AddUndoStep(vGenerators[i], kUndoText, true);
    for (CLink* pLink : model.GetLinks())
        if (setLinksBefore.count(pLink) == 0)
            document.AddUndoStep(pLink, kUndoText, true);
    if (vGenerators.size() <= uiGenerators)
        return nullptr;
    // When a template brings several generators, the last one in the list is the one linked to the
    // parent, named and given the measured values.
    CGenerator* pGenerator = vGenerators.back();
    // This link is made after the scan above, so it has to be recorded separately.
    if (CLink* pLink = ObjectManager::CreateLink(&model, pParent, pGenerator))
        document.AddUndoStep(pLink, kUndoText, true);
    if (nLevel == 1)
        pGenerator->SetName(level.m_nCount == 1 ? "Trunk" : "Trunks");
    else
        pGenerator->SetName("Branches");
    return pGenerator;
}

// First and last come from the positions where the strokes start. Only the trunks take their
// number from the drawing, so three strokes on the ground give 3; deeper levels get a fixed
// frequency and count, however many strokes were drawn.
void CSketchStrokes::SetGenerationCounts(CGenerator* pGenerator, const SSketchLevel& level, int nLevel)
{
    SetValue(pGenerator, "Generation:First", level.m_fFirst);
    SetValue(pGenerator, "Generation:Last", level.m_fLast);
    if (nLevel == 1)
    {
        SetInt(pGenerator, "Generation:Mode", 3);  // Absolute: one trunk per stroke
        SetValue(pGenerator, "Generation:Absolute:Number", static_cast<float>(level.m_nCount));
    }
    else
    {
        SetInt(pGenerator, "Generation:Mode", 6);  // Interval
        SetValue(pGenerator, "Generation:Interval:Frequency", 1.0f);
        SetValue(pGenerator, "Generation:Interval:Count", 3.0f);
    }
}

void CSketchStrokes::ApplyLevelProperty(CGenerator* pGenerator, int nIndex, const SSketchLevel& level, int nLevel)
{
    const char* pszName = kLevelPropertyNames[nIndex];
    // A level uses one of the two lengths: trunks the absolute one, branches the share of the
    // parent's length. The other is set to 0, whatever the template held.
    if ((nIndex == SKETCH_LENGTH && nLevel != 1) || (nIndex == SKETCH_RELATIVE_LENGTH && nLevel == 1))
    {
        SetValue(pGenerator, pszName, 0.0f);
        return;
    }
    // A trunk grows from the Tree at its start angle from the ground plane (0.5 is upright),
    // while the drawing measures it from straight up: the trunk takes the complement, and no
    // parent curve, which would scale it towards the ground.
    if (nIndex == SKETCH_START_ANGLE && nLevel == 1)
    {
        // A stroke leaning 18 degrees from upright measures 0.1 and gives 0.4; an upright one
        // gives 0.5; one at 90 degrees or more gives 0.
        SetValue(pGenerator, pszName, std::max(0.5f - level.m_afMax[SKETCH_START_ANGLE], 0.0f));
        return;
    }
    // The property holds the greatest measure of the level. The parent curves set below hold
    // ratios to such maxima, so they bring the value down where smaller strokes were drawn.
    SetValue(pGenerator, pszName, level.m_afMax[static_cast<size_t>(nIndex)]);
    auto* pProperty = dynamic_cast<CSplineProperty*>(pGenerator->FindProperty(pszName));
    if (pProperty == nullptr)
        return;
    pProperty->EnsureCurveCount(nLevel);
    if (nIndex == SKETCH_DROOP)
    {
        pProperty->m_bEnabled = true;
        pProperty->OnEdited();
        const std::vector<LumVector2> vProfile(level.m_droopProfile.m_aPoints.begin(),
                                               level.m_droopProfile.m_aPoints.end());
        SetPropertyOwnCurve(pGenerator, pszName, vProfile);
    }
    else if (nIndex == SKETCH_NOISE_AMOUNT)
    {
        const std::vector<LumVector2> vProfile(level.m_noiseProfile.m_aPoints.begin(),
                                               level.m_noiseProfile.m_aPoints.end());
        SetPropertyOwnCurve(pGenerator, pszName, vProfile);
    }
    // List 0 runs along the direct parent, list 1 along the grandparent, and so on up to the
    // ground line. The values are ratios already, hence the divisor of 1.
    for (int k = 0; k < nLevel && static_cast<size_t>(k) < level.m_vDepthLists.size(); ++k)
        SetPropertyCurve(pGenerator, k, pszName, level.m_vDepthLists[static_cast<size_t>(k)][static_cast<size_t>(nIndex)],
                         1.0f);
}

// Fills parent curve k. With no points, a negative k or a property that is not a spline property,
// nothing is touched.
void CSketchStrokes::SetPropertyCurve(CGenerator* pGenerator, int k, const char* pszName,
                                      const std::vector<LumVector2>& vPoints, float fDivisor)
{
    auto* pProperty = dynamic_cast<CSplineProperty*>(pGenerator->FindProperty(pszName));
    if (pProperty == nullptr || vPoints.empty() || k < 0)
        return;
    if (fDivisor == 0.0f)
        fDivisor = 1.0f;
    // The curves up to index k must exist before the element is referred to in the next line.
    pProperty->EnsureCurveCount(k + 1);
    FillCurve(pProperty->m_vecParentCurves[static_cast<size_t>(k)], vPoints, fDivisor);
}

// The property's own curve is created if needed, but an empty list of points leaves its content
// alone.
void CSketchStrokes::SetPropertyOwnCurve(CGenerator* pGenerator, const char* pszName,
                                         const std::vector<LumVector2>& vPoints)
{
    auto* pProperty = dynamic_cast<CSplineProperty*>(pGenerator->FindProperty(pszName));
    if (pProperty == nullptr)
        return;
    pProperty->EnsureCurve();
    if (pProperty->m_pProfileCurve != nullptr && !vPoints.empty())
        FillCurve(*pProperty->m_pProfileCurve, vPoints, 1.0f);
}
