// The wind wizard's driver on the wind object: the answers it asks for, its one undo step, the
// generators' wind flags and weights, the model measure and the three preset families (legacy
// for UE4 and Unity, the run-time SDK, Visual Effects) with their leaf steps. The preset values
// are the tables of FanPresetTables.cpp.
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "dadedor/wind/FanPresetTables.h"
#include "dadedor/wind/WindWizard.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumQuestion.h"
#include "lumcommon_source/LumSysApp.h"
#include "runtime_core/WindStateMgr.h"

using namespace FanPresetTables;

// ---------------------------------------------------------------------------------------------
// Answers and the service

namespace {

// The static lives inside the function, so it is constructed on first use and can be set during
// the start-up of another unit, whatever the initialization order.
WindWizardService& Service()
{
    static WindWizardService service;
    return service;
}

// Kept apart from the service, because a hook is asked first and also answers in batch mode.
WindWizardService& AnswerHook()
{
    static WindWizardService hook;
    return hook;
}

// A plain substring search that respects case, so the caller lowers the text first and the word
// lists must be lower case.
bool Contains(const std::string& text, const char* const* ppszWords, size_t nWords)
{
    for (size_t i = 0; i < nWords; ++i)
        if (text.find(ppszWords[i]) != std::string::npos)
            return true;
    return false;
}

}  // namespace

// Guesses from words inside the generator's name. The lists are tried in order and the first hit
// wins: "Pear Blossom" becomes fruit, because fruit is tested before flowers. Stems such as
// "cherr" cover both "cherry" and "cherries".
int GuessWindWizardChoice(const std::string& name)
{
    static const char* const kFruit[] = {
        "apple",  "pear",      "peach",  "lemon",   "cone",      "blueberr", "cherr",     "coconut", "mango",  "olive",
        "persimmon", "plum",   "pomegranate", "pecan", "walnut",  "orange",   "lime",      "banana",  "plantain",
        "fruit",  "apricot",   "carambola", "abiu",  "almond",    "avocado",  "cashew",    "durian",  "guava",  "grape",
        "jujube", "kiwi",      "lychee", "medlar",  "nectarine", "sapodilla", "soursop",  "tamarillo", "bud",   "acorn"};
    static const char* const kFlowers[] = {"flower", "petal", "blossom"};
    static const char* const kStationary[] = {"clip", "thorn"};
    std::string lower = name;
    // Lowers the letters A to Z by hand, so the result does not depend on the locale and other
    // bytes, such as those of UTF-8 characters, pass unchanged.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (Contains(lower, kFruit, std::size(kFruit)))
        return WIND_WIZARD_FRUIT;
    if (Contains(lower, kFlowers, std::size(kFlowers)))
        return WIND_WIZARD_FLOWERS;
    if (Contains(lower, kStationary, std::size(kStationary)))
        return WIND_WIZARD_STATIONARY;
    // A name without a known word, an empty one included, counts as leaves.
    return WIND_WIZARD_LEAVES;
}

// Replaces the earlier service. An empty function removes it, after which AskWindWizard reports
// false unless a hook is set.
void SetWindWizardService(WindWizardService service)
{
    Service() = std::move(service);
}

void SetWindWizardAnswerHook(WindWizardService hook)
{
    AnswerHook() = std::move(hook);
}

// Tries the hook, then gives up in batch mode, then asks the service. False means that there are
// no answers to apply, and RunWindWizard then changes nothing.
bool AskWindWizard(SWindWizardAnswers& answers)
{
    if (AnswerHook())
        return AnswerHook()(answers);
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Nobody can answer a dialog in a batch run, so the service must not be reached there.
    if (pApp != nullptr && pApp->IsBatchMode())
        return false;
    return Service() ? Service()(answers) : false;
}

// ---------------------------------------------------------------------------------------------
// Small property edits

namespace {

// The setters skip missing properties, which lets the presets write their values without testing
// each pointer.
void SetReal(LumProperty* p, double dValue)
{
    if (p != nullptr)
        p->SetFloat(dValue);
}

void SetBool(LumProperty* p, bool bValue)
{
    if (p != nullptr)
        p->SetBool(bValue);
}

void SetInt(LumProperty* p, int nValue)
{
    if (p != nullptr)
        p->SetInt(nValue);
}

// The switch is a plain field, so the edit has to be announced by hand. A curve that is already on
// is left alone and sends no notice.
void SetSwitchOn(CSplineProperty* p)
{
    if (p != nullptr && !p->m_bEnabled)
    {
        p->m_bEnabled = true;
        p->OnEdited();
    }
}

// A generator's wind curve property, null when the kind has none or the entry is no curve.
CSplineProperty* WindCurveOf(CGenerator& generator)
{
    if (generator.m_pTemplate == nullptr)
        return nullptr;
    // The index comes from the template's kind while the list belongs to the generator, so both
    // ends of the range are checked before use.
    const int n = GeneratorEditing(*generator.m_pTemplate).GetWindCurveIndex(*generator.m_pTemplate);
    if (n < 0 || static_cast<size_t>(n) >= generator.m_vProperties.size())
        return nullptr;
    return dynamic_cast<CSplineProperty*>(generator.m_vProperties[static_cast<size_t>(n)]);
}

// Changes the shape of the profile but not the curve's value. EnsureCurve must come first, since
// the profile is dereferenced right after it, and OnEdited announces the finished shape.
void SetGeneratorCurve(CSplineProperty* p, const FanCurve& points)
{
    if (p == nullptr)
        return;
    p->EnsureCurve();
    LumBezierSpline& curve = *p->m_pProfileCurve;
    curve.Invalidate();
    for (const SFanCurvePoint& c : points)
        curve.AddControlPoint({c.m_fX, c.m_fY}, {c.m_fTx, c.m_fTy}, c.m_fWeight);
    p->OnEdited();
}

// Same order as for explicit points: make sure that the profile exists, change it, then announce
// the edit. The number selects one of the spline's own presets.
void SetGeneratorPreset(CSplineProperty* p, int nPreset)
{
    if (p == nullptr)
        return;
    p->EnsureCurve();
    p->m_pProfileCurve->SetPreset(nPreset);
    p->OnEdited();
}

// Accepts null, because it also serves as the predicate over ancestor lists.
bool HasBranchWind(const CGenerator* pGenerator)
{
    return pGenerator != nullptr && pGenerator->m_pTemplate != nullptr && pGenerator->m_pTemplate->HasBranchWind();
}

bool IsLeafLike(const CGenerator* pGenerator)
{
    return pGenerator != nullptr && pGenerator->m_pTemplate != nullptr &&
           GeneratorEditing(*pGenerator->m_pTemplate).IsLeafLike(*pGenerator->m_pTemplate, pGenerator->m_vProperties);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The driver

SWindWizardAnswers CFan::PrepareWindWizard() const
{
    // Builds the questions without changing the tree: one row for each leaf-like generator, with a
    // choice guessed from its name that the user can correct.
    SWindWizardAnswers answers;
    // Visual Effects wind does not offer the choice between individual leaves and groups; its leaf
    // step passes a fixed 1 to the generators instead.
    answers.m_bShowIndividual = m_pAlgorithm == nullptr || m_pAlgorithm->GetInt() != ALGORITHM_VFX;
    if (m_pModel != nullptr)
        for (CGenerator* pGenerator : m_pModel->GetGenerators())
            if (IsLeafLike(pGenerator))
            {
                SWindWizardRow row;
                row.m_pGenerator = pGenerator;
                row.m_sName = pGenerator->GetName();
                row.m_nChoice = GuessWindWizardChoice(row.m_sName);
                answers.m_vRows.push_back(row);
            }
    return answers;
}

// Lumberyard has no presets, so it shows a hint and stops. The other algorithms go through
// prepare, ask and apply, and a declined question ends the run before any undo step or edit is
// made.
void CFan::RunWindWizard()
{
    const int nAlgorithm = m_pAlgorithm != nullptr ? m_pAlgorithm->GetInt() : ALGORITHM_UE4;
    if (nAlgorithm == ALGORITHM_LUMBERYARD)
    {
        SLumQuestion question;
        question.m_sTitle = "Wind Wizard";
        question.m_sText =
            "For Lumberyard wind, simply check the \"Wind:Apply\" property on the branch levels where branch bending "
            "should apply. Use the windcurves to adjust how wind motion is distributed across the geometry.\n\n"
            "Custom vertex colors can be computed by enabling \"Compute Flags:Vertex color\" on the 'Tree' generator "
            "and using each generator's vertex color properties.";
        question.m_vButtons = {"OK"};
        question.m_eIcon = SLumQuestion::EIcon::Information;
        LumAskQuestion(question);
        return;
    }
    SWindWizardAnswers answers = PrepareWindWizard();
    if (!AskWindWizard(answers))
        return;
    ApplyWindWizard(answers);
}

// Carries out the answers in a fixed order: drop stale rows, record undo, apply the preset for the
// algorithm, enable the wind, refresh the object and then update the tree. The preset methods rely
// on the rows that are left here.
void CFan::ApplyWindWizard(const SWindWizardAnswers& given)
{
    if (m_pModel == nullptr)
        return;
    // Rows whose generator has gone while the question was open are dropped.
    SWindWizardAnswers answers = given;
    const std::vector<CGenerator*>& vGenerators = m_pModel->GetGenerators();
    // A row's pointer may refer to a deleted generator, so it is compared with the model's list
    // and not dereferenced. The leaf steps later use the remaining pointers without a test.
    answers.m_vRows.erase(std::remove_if(answers.m_vRows.begin(), answers.m_vRows.end(),
                                         [&vGenerators](const SWindWizardRow& row) {
                                             return row.m_pGenerator == nullptr ||
                                                    std::find(vGenerators.begin(), vGenerators.end(),
                                                              row.m_pGenerator) == vGenerators.end();
                                         }),
                          answers.m_vRows.end());

    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp != nullptr)
    {
        // Undo is recorded for the generators and the wind object before the first edit, so that
        // it holds the old values. The loop runs over a copy, so a change to the model's list
        // while recording cannot invalidate it.
        const std::vector<CGenerator*> vRecorded = vGenerators;
        for (CGenerator* pGenerator : vRecorded)
            pApp->AddUndoStep(pGenerator, "Wind wizard", false);
        pApp->AddUndoStep(this, "Wind wizard", false);
    }

    const int nAlgorithm = m_pAlgorithm != nullptr ? m_pAlgorithm->GetInt() : ALGORITHM_UE4;
    // The model number is used as a table index in the presets. Out of range, the preset is
    // skipped, but the switches are still set and the wind is still enabled.
    const bool bPreset = answers.m_nModel >= 0 && answers.m_nModel < WIND_WIZARD_MODEL_COUNT;
    if (nAlgorithm == ALGORITHM_VFX)
    {
        for (LumProperty* p : m_apVfxBranchScalars)
            SetReal(p, 1.0);
        // Clears the switches before the preset runs, because the preset may set some of them
        // again for grass and fern.
        SetBool(m_asVfxBranches[0].m_pDisable, false);
        SetBool(m_asVfxBranches[1].m_pDisable, false);
        if (bPreset)
            ApplyVfxPreset(answers);
    }
    else if (nAlgorithm == ALGORITHM_SDK)
    {
        SetBool(m_sSdkShared.m_pDisable, false);
        SetBool(m_sSdkBranches.m_pDisable, false);
        if (bPreset)
            ApplySdkPreset(answers);
    }
    else if (bPreset)
    {
        ApplyLegacyPreset(answers);
    }
    SetBool(m_pEnabled, true);
    // Refreshing the switch itself lets whatever depends on it follow before the wind object is
    // refreshed.
    if (m_pEnabled != nullptr)
        m_pEnabled->Refresh();
    // The wind object's update brings the state's type up to date; then the tree-level data
    // follows, so that the views sway at once.
    Refresh();
    m_pModel->UpdateWindFromTree();
    if (pApp != nullptr)
    {
        pApp->RequestPropertyBarRefresh(true, false);
        pApp->RequestUpdate();
        pApp->RequestRedraw();
    }
}

// Rebuilds the tree from its root and then brings the tree-level wind data up to date. Both steps
// are needed before MeasureTree, which reads the bounds and the longest branch.
void CFan::RecomputeForWizard()
{
    if (m_pModel == nullptr)
        return;
    if (CNode* pRoot = m_pModel->GetRootNode())
        pRoot->InvalidateAndRecompute();
    m_pModel->Compute();
    m_pModel->UpdateWindFromTree();
}

// The outputs are set before any test, so a caller gets height 0 and length 1 even without a
// model. The length is kept above 0 because the legacy preset takes its root and scales motion by
// it.
void CFan::MeasureTree(float& fHeight, float& fLength)
{
    fHeight = 0.0f;
    fLength = 1.0f;
    if (m_pModel == nullptr)
        return;
    const LumBoundingBox& box = m_pModel->GetModelBounds();
    if (box.IsValid() && std::isfinite(box.m_vecMax.z))
        fHeight = std::max(0.0f, box.m_vecMax.z);
    CWindStateMgr& state = m_pModel->GetWindState();
    const int nType = state.GetType();
    // The longest level-1 branch is stored in the block of the active type. Any type other than
    // Visual Effects and SDK reads the legacy block, so the type must already be set.
    float f = 0.0f;
    if (nType == kWindTypeVfx)
        f = state.GetVfxConfig().m_afLongestBranch[0];
    else if (nType == kWindTypeSdk)
        f = state.GetSdkConfig().m_fLongestBranch1;
    else
        f = state.GetLegacyConfig().m_fLongestBranch1;
    // A length that is zero, negative or not finite is replaced by 1, which makes the blended
    // measures of the legacy preset neutral.
    fLength = std::isfinite(f) && f > 0.0f ? f : 1.0f;
}

// Decides for each generator with branch wind whether wind applies to it, then shapes its weight
// curve. The legacy and the newer presets share the walk but differ in the rules for both steps.
void CFan::ShapeGeneratorWind(const SWindWizardAnswers& answers, bool bLegacy)
{
    if (m_pModel == nullptr)
        return;
    // The reset must precede the loop, which writes a weight curve in some cases only and would
    // otherwise leave shapes from an earlier run in the rest.
    m_pModel->ResetWindCurves();
    const int nModel = answers.m_nModel;
    const std::vector<CGenerator*>& vGenerators = m_pModel->GetGenerators();
    for (CGenerator* pGenerator : vGenerators)
    {
        if (!HasBranchWind(pGenerator))
            continue;
        std::vector<CGenerator*> vAncestors;
        m_pModel->GetAncestorGenerators(pGenerator, vAncestors);
        // Depth counts just the ancestors that carry branch wind: 0 for a trunk, 1 for the
        // branches on it, whatever other generators lie between.
        const int nDepth = static_cast<int>(std::count_if(vAncestors.begin(), vAncestors.end(), HasBranchWind));
        bool bApply = false;
        std::vector<CGenerator*> vChildren;
        if (nDepth == 0)
        {
            // At depth 0 wind stays off as a rule. Legacy turns it on when the model has exactly
            // two generators, the newer modes for grass and fern.
            bApply = bLegacy ? vGenerators.size() == 2 : nModel == WIND_WIZARD_GRASS || nModel == WIND_WIZARD_FERN;
        }
        else
        {
            for (const CNode* pNode : pGenerator->m_vNodes)
            {
                const CNode* pParent = pNode != nullptr ? pNode->GetParentNode() : nullptr;
                // One node longer than 15 % of its parent is enough for the whole generator. On a
                // parent of length 10, a node of 1.6 qualifies and one of 1.4 does not.
                if (pParent != nullptr && pNode->GetLength() > 0.15f * pParent->GetLength())
                {
                    bApply = true;
                    break;
                }
            }
            if (bLegacy)
            {
                m_pModel->GetChildGenerators(pGenerator, vChildren);
                // In legacy modes a deeper generator loses its wind when it has children and none
                // of them is leaf-like. Palm and fern are exempt.
                if (nDepth > 1 && bApply && !vChildren.empty() && std::none_of(vChildren.begin(), vChildren.end(), IsLeafLike) &&
                    nModel != WIND_WIZARD_PALM && nModel != WIND_WIZARD_FERN)
                    bApply = false;
            }
            // A single node reaching below z = 0 switches the generator off, which keeps roots
            // still. Ferns are exempt, since their fronds may hang below the ground plane.
            if (nModel != WIND_WIZARD_FERN)
                for (const CNode* pNode : pGenerator->m_vNodes)
                {
                    if (!bApply)
                        break;
                    if (pNode != nullptr && pNode->GetBoundingBox().m_vecMin.z < 0.0f)
                        bApply = false;
                }
        }
        // The result is written for false too, so that a flag from an earlier run does not
        // survive.
        GeneratorEditing(*pGenerator->m_pTemplate)
            .SetWindApply(*pGenerator->m_pTemplate, pGenerator->m_vProperties, bApply);
        CSplineProperty* pWeight = WindCurveOf(*pGenerator);
        if (pWeight == nullptr)
            continue;
        // The newer modes shape the curve just where wind applies, and they leave before the
        // legacy rules for the model types.
        if (!bLegacy)
        {
            if (bApply)
            {
                SetGeneratorPreset(pWeight, 4);
                SetFanCurveValue(pWeight, 1.0f);
            }
            continue;
        }
        if (nModel == WIND_WIZARD_PALM || nModel == WIND_WIZARD_FERN)
        {
            // Childless generators below the first branch level get one preset and the first level
            // another. Depth 0 and deeper generators with children keep what the reset gave them.
            if (nDepth > 1 && vChildren.empty())
                SetGeneratorPreset(pWeight, 4);
            else if (nDepth == 1)
                SetGeneratorPreset(pWeight, 6);
        }
        else if (nModel == WIND_WIZARD_GRASS)
        {
            SetGeneratorPreset(pWeight, 6);
        }
        else if (nModel == WIND_WIZARD_SHADE_TREE || nModel == WIND_WIZARD_ORNAMENTAL)
        {
            // The legacy weight is written whether or not wind applies, so it is already in place
            // if the flag is switched on by hand.
            SetGeneratorCurve(pWeight, kLegacyBranchWeight);
        }
    }
}

// Used by the SDK and the Visual Effects presets, which follow the same rules for flags and
// weights.
void CFan::SetGeneratorWindFlags(const SWindWizardAnswers& answers)
{
    ShapeGeneratorWind(answers, false);
}

void CFan::SetLegacyGeneratorWindFlags(const SWindWizardAnswers& answers)
{
    ShapeGeneratorWind(answers, true);
}

// ---------------------------------------------------------------------------------------------
// Legacy presets (UE4, Unity)

void CFan::ApplyLegacyPreset(const SWindWizardAnswers& answers)
{
    const int nModel = answers.m_nModel;
    // An answer of 0 lets the wizard set flags and weights. Any other value keeps the ones the
    // user has made.
    if (answers.m_nWeightsAndLevels == 0)
        SetLegacyGeneratorWindFlags(answers);
    // The branches get their wind levels only in a legacy wind mode: the preset's style goes
    // first, so that the measure sees the levels also when wind was off ("No wind").
    SetInt(m_pStyle, LegacyStyleOf(nModel));
    Refresh();
    // The new flags and style reach the measures through this rebuild, so it has to stand before
    // MeasureTree.
    RecomputeForWizard();
    float ht = 0.0f, len = 1.0f;
    MeasureTree(ht, len);
    SLegacyMeasures m;
    m.m_fHeight = ht;
    // A tree without height would divide by zero; its ratio is taken as 1. A height of 20 with a
    // longest branch of 5 gives 0.25.
    m.m_fRatio = ht != 0.0f ? len / ht : 1.0f;
    const float s = std::sqrt(len);
    // Blends of the root and the length, so that motion grows more slowly than the branches do. A
    // length of 4 gives 2.6, 2.4 and 2.2, and a length of 1 gives 1 for all three.
    m.m_fM7 = 0.7f * s + 0.3f * len;
    m.m_fM8 = 0.8f * s + 0.2f * len;
    m.m_fM9 = 0.9f * s + 0.1f * len;

    for (const SLegacyRow& row : LegacyRows())
    {
        const SLegacyCell& cell = row.m_aCells[nModel];
        // A skipped cell leaves the property as the user or an earlier preset set it.
        if (cell.m_eTerm == LEGACY_SKIP)
            continue;
        // The table holds a factor and the name of a measure: a factor of 0.1 on a measure of 2.4
        // writes 0.24.
        float fValue = cell.m_fK * LegacyTerm(cell.m_eTerm, m);
        // The fern's level-1 adherence follows the leaf description.
        if (row.m_eTarget == LT_L1_ADHERENCE && nModel == WIND_WIZARD_FERN)
            fValue = answers.m_nLeafDescription == 4 ? 0.3f : 0.15f;
        WriteLegacyTarget(row.m_eTarget, fValue, cell.m_pShape, cell.m_bSwitchOn);
    }
    if (nModel == WIND_WIZARD_PALM || nModel == WIND_WIZARD_FERN)
    {
        if (answers.m_bIndividualLeaves)
        {
            SetFanCurve(m_pFrondDistance, Shape('M'), 0.005f * m.m_fM8);
            SetFanCurve(m_pFrondFrequency, Shape('M'), 3.0f);
            SetReal(m_pFrondTile, 1.0);
        }
        else
        {
            const bool bNarrow = nModel == WIND_WIZARD_PALM || answers.m_nLeafDescription == 4;
            // Three cases: palm, a fern with leaf description 4 and any other fern. With the blend
            // at 2.4, a palm's distance becomes 0.025 * 2.4 = 0.06.
            const float fDistance = nModel == WIND_WIZARD_PALM ? 0.025f : (bNarrow ? 0.05f : 0.0125f);
            SetFanCurveValue(m_pFrondFrequency, bNarrow ? 2.0f : 3.0f);
            SetReal(m_pFrondTile, bNarrow ? 3.0 : 1.0);
            SetFanCurve(m_pFrondDistance, Shape('B'), fDistance * m.m_fM8);
            SetFanCurve(m_pFrondFrequency, Shape('G'), bNarrow ? 2.0f : 3.0f);
        }
        SetBool(m_pFrondAdjustLighting, true);
        SetReal(m_pFrondLightingScalar, 2.0);
    }
    SetInt(m_pStyle, LegacyStyleOf(nModel));
    // The leaf motion, the wind condition and the style follow the table, so their edits come on
    // top of it. The closing rebuild then carries the final values to the tree.
    SetupLegacyLeafMotion(answers, 3);
    ApplyWindCondition(answers.m_nConditions);
    ApplyLegacyStyle();
    RecomputeForWizard();
}

// Turns a table target into the property it stands for, so that LegacyRows can describe a whole
// preset as data. A target without a case is ignored.
void CFan::WriteLegacyTarget(int nTarget, float fValue, const FanCurve* pShape, bool bSwitchOn)
{
    // Sets the value in any case and the shape just when the cell has one, so a cell without a
    // shape keeps the present profile. A curve is switched on if the cell asks for it, never off.
    auto Curve = [&](CSplineProperty* p) {
        if (p == nullptr)
            return;
        if (bSwitchOn)
            SetSwitchOn(p);
        SetFanCurveValue(p, fValue);
        if (pShape != nullptr)
            SetFanCurve(p, *pShape, fValue);
    };
    SBranchLevel& l1 = m_asBranchLevels[0];
    SBranchLevel& l2 = m_asBranchLevels[1];
    switch (nTarget)
    {
    case LT_STRENGTH_RESPONSE: return SetReal(m_pStrengthResponse, fValue);
    case LT_DIRECTION_RESPONSE: return SetReal(m_pDirectionResponse, fValue);
    // One table value serves all three object-wide scalars.
    case LT_SCALARS:
        SetReal(m_pScalarDistance, fValue);
        SetReal(m_pScalarFrequency, fValue);
        return SetReal(m_pScalarAdherence, fValue);
    case LT_ANCHOR_OFFSET: return SetReal(m_pAnchorOffset, fValue);
    case LT_ANCHOR_SCALE: return SetReal(m_pAnchorScale, fValue);
    case LT_GLOBAL_ENABLED: return SetBool(m_pGlobalEnabled, fValue != 0.0f);
    case LT_GLOBAL_PRESERVE: return SetBool(m_pGlobalPreserveShape, fValue != 0.0f);
    case LT_GLOBAL_EXPONENT: return SetReal(m_pGlobalHeightExponent, fValue);
    case LT_GLOBAL_DISTANCE: return Curve(m_pGlobalDistance);
    case LT_GLOBAL_FREQUENCY: return Curve(m_pGlobalFrequency);
    case LT_GLOBAL_ADHERENCE: return Curve(m_pGlobalDirectionAdherence);
    // Style numbers travel through the table as floats and are cut back to whole numbers here.
    case LT_L1_STYLE: return SetInt(l1.m_pStyle, static_cast<int>(fValue));
    case LT_L1_DISTANCE: return Curve(l1.m_pDistance);
    case LT_L1_FREQUENCY: return Curve(l1.m_pFrequency);
    case LT_L1_WHIP: return Curve(l1.m_pWhip);
    case LT_L1_TURBULENCE: return Curve(l1.m_pTurbulence);
    case LT_L1_ADHERENCE: return Curve(l1.m_pDirectionAdherence);
    // Both sway targets use fixed settings and ignore the value of the cell; the target merely
    // picks the branch level.
    case LT_L1_SWAY:
    case LT_L2_SWAY:
    {
        SBranchLevel& l = nTarget == LT_L1_SWAY ? l1 : l2;
        SetInt(l.m_pOscillationStyle, 1);
        SetReal(l.m_pSwayBias, 0.75);
        return SetReal(l.m_pSwayFreq, 0.3);
    }
    case LT_L2_STYLE: return SetInt(l2.m_pStyle, static_cast<int>(fValue));
    case LT_L2_DISTANCE: return Curve(l2.m_pDistance);
    case LT_L2_FREQUENCY: return Curve(l2.m_pFrequency);
    case LT_L2_TURBULENCE: return Curve(l2.m_pTurbulence);
    case LT_L2_ADHERENCE: return Curve(l2.m_pDirectionAdherence);
    case LT_L2_WHIP: return Curve(l2.m_pWhip);
    case LT_FROND_STYLE: return SetInt(m_pFrondStyle, static_cast<int>(fValue));
    default: return;
    }
}

void CFan::SetupLegacyLeafMotion(const SWindWizardAnswers& answers, int /*nMode*/)
{
    // Works in two passes: the rows give the mean leaf size and tell whether fruit or flowers
    // exist, and then the two leaf groups are filled from that.
    const bool bIndividual = answers.m_bIndividualLeaves;
    const bool bGrass = answers.m_nModel == WIND_WIZARD_GRASS;
    bool bFruit = false, bFlowers = false;
    double dSum = 0.0;
    int nCounted = 0;
    for (const SWindWizardRow& row : answers.m_vRows)
    {
        // The pointer is used without a test, because ApplyWindWizard has removed the rows whose
        // generator is null or gone.
        CGenerator& generator = *row.m_pGenerator;
        const int ch = row.m_nChoice;
        generator.TemplatePropertyHook(ch > 0 ? 1 : 0, bIndividual ? 1 : 0);
        if (ch == WIND_WIZARD_LEAVES)
        {
            for (const CNode* pNode : generator.m_vNodes)
            {
                if (pNode == nullptr || !IsSelectableForEdit(*pNode, true))
                    continue;
                ++nCounted;
                const LumBoundingBox& box = pNode->GetBoundingBox();
                if (box.IsValid())
                {
                    const LumVector3 size = box.m_vecMax - box.m_vecMin;
                    // A leaf's size is the longest side of its box: sides of 0.1, 0.4 and 0.2
                    // count as 0.4.
                    const float fExtent = std::max({size.x, size.y, size.z});
                    if (std::isfinite(fExtent))
                        dSum += fExtent;
                }
            }
            if (bGrass)
                SetGeneratorPreset(WindCurveOf(generator), 6);
        }
        else if (ch == WIND_WIZARD_FRUIT)
        {
            bFruit = true;
        }
        else if (ch == WIND_WIZARD_FLOWERS)
        {
            bFlowers = true;
        }
        else if (ch == WIND_WIZARD_STATIONARY)
        {
            // A value of 0 on the weight curve holds the generator still, whatever the groups are
            // set to.
            SetFanCurveValue(WindCurveOf(generator), 0.0f);
        }
    }
    // Without any counted leaf the size is 0, which avoids a division by zero and makes the
    // size-driven distances 0.
    const float sz = nCounted > 0 ? static_cast<float>(dSum / nCounted) : 0.0f;
    // Grass takes precedence, so its variant is used even if individual leaves were chosen.
    const int nVariant = bGrass ? LEAF_GRASS : (bIndividual ? LEAF_INDIVIDUAL : LEAF_GROUPS);
    const SLegacyLeafFactors f = LegacyLeafFactors(nVariant, answers.m_nLeafDescription);

    SLeafGroup& g1 = m_asLeafGroups[0];
    SetInt(g1.m_pRippleStyle, 1);
    SetBool(g1.m_pTumbleEnabled, true);
    SetBool(g1.m_pTwitchEnabled, true);
    SetBool(g1.m_pOcclusionEnabled, false);
    // The order must match the first eight rows of LegacyLeafRows, as the loop pairs them by
    // index. The ninth row holds the twitch sharpness, a bare number without a curve.
    CSplineProperty* const apCurves[8] = {g1.m_pRippleDistance, g1.m_pRippleFrequency, g1.m_pTumbleFlip,
                                          g1.m_pTumbleTwist,    g1.m_pTumbleFrequency, g1.m_pTumbleDirectionAdherence,
                                          g1.m_pTwitchThrow,    g1.m_pTwitchFrequency};
    const SLegacyLeafRow* pRows = LegacyLeafRows(nVariant);
    for (int i = 0; i < 8; ++i)
    {
        const SLegacyLeafRow& r = pRows[i];
        SetFanCurve(apCurves[i], *r.m_pShape, r.m_fK * LegacyLeafTerm(r.m_eFactor, f, sz));
    }
    SetReal(g1.m_pTwitchSharpness, pRows[8].m_fK);

    // Group 2: fruit, flowers, fronds.
    const bool bFlowersOnly = bFlowers && !bFruit;
    const bool bPalm = answers.m_nModel == WIND_WIZARD_PALM;
    const bool bFern = answers.m_nModel == WIND_WIZARD_FERN;
    SLeafGroup& g2 = m_asLeafGroups[1];
    // Group 2 ripples just when the rows contain flowers and no fruit; with both present the fruit
    // settings win. A mean leaf size of 0.5 then gives a ripple distance of 0.1.
    SetInt(g2.m_pRippleStyle, bFlowersOnly ? 1 : 0);
    SetFanCurve(g2.m_pRippleDistance, Shape('C'), bFlowersOnly ? 0.2f * sz : 0.0f);
    SetFanCurve(g2.m_pRippleFrequency, Shape('D'), 6.0f);
    SetBool(g2.m_pTumbleEnabled, true);
    // Palms and ferns get a small, slow tumble in place of the 10 used for fruit and flowers.
    const float t = bPalm ? 1.5f : (bFern ? 0.5f : 10.0f);
    const float fq = bPalm || bFern ? 0.5f : (bFlowersOnly ? 2.0f : 1.0f);
    SetFanCurve(g2.m_pTumbleFlip, Shape('N'), t);
    SetFanCurve(g2.m_pTumbleTwist, Shape('N'), t);
    SetFanCurve(g2.m_pTumbleFrequency, Shape('Q'), fq);
    SetFanCurve(g2.m_pTumbleDirectionAdherence, Shape('R'), 0.5f);
    SetBool(g2.m_pTwitchEnabled, true);
    SetFanCurve(g2.m_pTwitchThrow, Shape('N'), 5.0f);
    SetFanCurve(g2.m_pTwitchFrequency, Shape('S'), 0.3f);
    SetReal(g2.m_pTwitchSharpness, 1.0);
    SetBool(g2.m_pOcclusionEnabled, false);
}

// ---------------------------------------------------------------------------------------------
// Run-time SDK presets

void CFan::ApplySdkPreset(const SWindWizardAnswers& answers)
{
    // The branch tables are shared with Visual Effects wind. After them come the leaf rows, the
    // wind condition and the style, and a final rebuild carries the result to the tree.
    const int nModel = answers.m_nModel;
    if (answers.m_nWeightsAndLevels == 0)
        SetGeneratorWindFlags(answers);
    const SBranchColumn& c = BranchColumn(nModel);
    SetReal(m_pStrengthResponse, c.m_fResponse);
    SetReal(m_pDirectionResponse, c.m_fResponse);
    // The run-time SDK's shared motion and branches are the shared level and level 1 of the
    // Visual Effects table.
    SetFanCurve(m_sSdkShared.m_pBend, c.m_aaCurves[0][0], 1.0f);
    // The second index runs bend, frequency, turbulence, flexibility, the same order as in
    // WriteVfxBranches.
    SetFanCurve(m_sSdkShared.m_pFrequency, c.m_aaCurves[0][1], 1.0f);
    SetFanCurve(m_sSdkShared.m_pTurbulence, c.m_aaCurves[0][2], 1.0f);
    SetFanCurve(m_sSdkShared.m_pFlexibility, c.m_aaCurves[0][3], 1.0f);
    SetReal(m_sSdkShared.m_pIndependence, c.m_afIndependence[0]);
    SetFanCurve(m_sSdkBranches.m_pBend, c.m_aaCurves[1][0], 1.0f);
    SetFanCurve(m_sSdkBranches.m_pFrequency, c.m_aaCurves[1][1], 1.0f);
    SetFanCurve(m_sSdkBranches.m_pTurbulence, c.m_aaCurves[1][2], 1.0f);
    SetFanCurve(m_sSdkBranches.m_pFlexibility, c.m_aaCurves[1][3], 1.0f);
    SetReal(m_sSdkBranches.m_pIndependence, c.m_afIndependence[1]);
    // These models sway without the shared motion. Setting the switch is enough, since
    // ApplyWindWizard has cleared it before each preset.
    if (nModel == WIND_WIZARD_GRASS || nModel == WIND_WIZARD_FERN)
        SetBool(m_sSdkShared.m_pDisable, true);
    ApplyWizardLeafRows(answers);
    ApplyWindCondition(answers.m_nConditions);
    ApplyLegacyStyle();
    RecomputeForWizard();
}

void CFan::ApplyWizardLeafRows(const SWindWizardAnswers& answers)
{
    SetBool(m_pSdkRippleDisable, false);
    for (const SWindWizardRow& row : answers.m_vRows)
    {
        row.m_pGenerator->TemplatePropertyHook(row.m_nChoice > 0 ? 1 : 0, 1);
        // Stationary parts keep their generator but get a weight of 0.
        if (row.m_nChoice == WIND_WIZARD_STATIONARY)
            SetFanCurveValue(WindCurveOf(*row.m_pGenerator), 0.0f);
    }
    const int nDescription = answers.m_nLeafDescription;
    // Just the descriptions 0 to 2 have a column. Any other leaves the ripple curves untouched,
    // though the rows above have already been applied.
    if (nDescription < 0 || nDescription > 2)
        return;
    const SLeafColumn& c = LeafColumn(nDescription);
    SetFanCurve(m_pSdkRippleBend, c.m_aCurves[0], 1.0f);
    SetFanCurve(m_pSdkRippleTurbulenceFrequency, c.m_aCurves[1], 1.0f);
    SetFanCurve(m_pSdkRippleTurbulenceAmount, c.m_aCurves[2], 1.0f);
    SetReal(m_pSdkRippleTurbulenceIndependence, c.m_fIndependence);
}

// ---------------------------------------------------------------------------------------------
// Visual Effects presets

void CFan::WriteVfxBranches(const SBranchColumn& c)
{
    // Writes the shared level at index 0 and the four branch levels from one column, without
    // touching the disable switches, which ApplyVfxPreset sets afterwards.
    for (int b = 0; b < 5; ++b)
    {
        SVfxBranch& r = m_asVfxBranches[b];
        SetFanCurve(r.m_pBend, c.m_aaCurves[b][0], 1.0f);
        SetFanCurve(r.m_pFrequency, c.m_aaCurves[b][1], 1.0f);
        SetFanCurve(r.m_pTurbulence, c.m_aaCurves[b][2], 1.0f);
        SetFanCurve(r.m_pFlexibility, c.m_aaCurves[b][3], 1.0f);
        SetReal(r.m_pIndependence, c.m_afIndependence[b]);
    }
}

void CFan::WriteVfxFronds(const SFrondColumn& c)
{
    // Group 0 is the one FillWindState reads for the fronds.
    SVfxFrondGroup& f = m_asVfxFrondGroups[0];
    // The order must match the values and curves of the column, which the loop pairs by index.
    CSplineProperty* const ap[3] = {f.m_pBend, f.m_pTurbulenceFrequency, f.m_pTurbulence};
    for (int i = 0; i < 3; ++i)
    {
        SetFanCurveValue(ap[i], c.m_afValues[i]);
        SetFanCurve(ap[i], c.m_aCurves[i], c.m_afValues[i]);
    }
    SetReal(f.m_pTurbulenceIndependence, c.m_fIndependence);
    SetReal(f.m_pTurbulenceFlexibility, c.m_fRipple);
}

void CFan::ApplyVfxPreset(const SWindWizardAnswers& answers)
{
    // Picks the branch column, sets the level switches, then writes fronds and leaves. Palms are
    // handled apart, because their column depends on the levels at which the fronds sit.
    const int nModel = answers.m_nModel;
    if (answers.m_nWeightsAndLevels == 0)
        SetGeneratorWindFlags(answers);
    if (nModel == WIND_WIZARD_PALM)
    {
        bool abFrondLevel[5] = {};
        if (m_pModel != nullptr)
            for (CGenerator* pGenerator : m_pModel->GetGenerators())
            {
                if (pGenerator == nullptr || pGenerator->m_pTemplate == nullptr ||
                    !pGenerator->m_pTemplate->HasKindFlag(NODE_KIND_WIND_LEVELS))
                    continue;
                // A generator counts with the deepest wind level among its parents, and negative
                // levels are treated as 0. Parents at levels 1 and 2 mark level 2 alone.
                int nLevel = 0;
                for (const CNode* pNode : pGenerator->m_vNodes)
                    if (const CNode* pParent = pNode != nullptr ? pNode->GetParentNode() : nullptr)
                        nLevel = std::max(nLevel, std::max(0, WindLevelOf(*pParent)));
                // Level 0 marks nothing, and the upper bound keeps the index inside the five
                // entries.
                if (nLevel >= 1 && nLevel <= 4)
                    abFrondLevel[nLevel] = true;
            }
        // Held by value because it is put together for this tree, while the other models refer to
        // a ready column.
        const SBranchColumn palm = PalmBranchColumn(abFrondLevel);
        SetReal(m_pStrengthResponse, palm.m_fResponse);
        SetReal(m_pDirectionResponse, palm.m_fResponse);
        WriteVfxBranches(palm);
    }
    else
    {
        const SBranchColumn& c = BranchColumn(nModel);
        SetReal(m_pStrengthResponse, c.m_fResponse);
        SetReal(m_pDirectionResponse, c.m_fResponse);
        WriteVfxBranches(c);
    }
    // Grass and fern sway with level 1 alone; every other preset switches the levels back on,
    // so that no run depends on the one before.
    const bool bSingleLevel = nModel == WIND_WIZARD_GRASS || nModel == WIND_WIZARD_FERN;
    // Level 1 is absent from the list because ApplyWindWizard has already switched it on.
    for (int b : {0, 2, 3, 4})
        SetBool(m_asVfxBranches[b].m_pDisable, bSingleLevel);
    WriteVfxFronds(FrondColumn(nModel));
    ApplyVfxLeafDescription(answers);
    ApplyWindCondition(answers.m_nConditions);
    ApplyLegacyStyle();
    RecomputeForWizard();
}

void CFan::ApplyVfxLeafDescription(const SWindWizardAnswers& answers)
{
    // First applies the rows and notes whether there is fruit or flowers, then writes the leaf
    // groups, going from the general settings to the special ones.
    bool bFruit = false, bFlowers = false;
    for (const SWindWizardRow& row : answers.m_vRows)
    {
        const int c = row.m_nChoice;
        row.m_pGenerator->TemplatePropertyHook(c >= 1 ? 1 : 0, 1);
        if (c == WIND_WIZARD_FRUIT)
            bFruit = true;
        else if (c == WIND_WIZARD_FLOWERS)
            bFlowers = true;
        else if (c == WIND_WIZARD_STATIONARY)
            SetFanCurveValue(WindCurveOf(*row.m_pGenerator), 0.0f);
    }
    const int nDescription = answers.m_nLeafDescription;
    if (nDescription >= 0 && nDescription <= 2)
    {
        WriteVfxLeafGroup(0, LeafColumn(nDescription));
        // The second group gets its general settings first, and fruit or flowers then replace them
        // below. In the reverse order the special settings would be lost.
        WriteVfxLeafGroup(1, SecondLeafGroup());
    }
    // Fruit wins over flowers, as both use the second group. This step also runs when the leaf
    // description has no column.
    if (bFruit)
        WriteVfxLeafGroup(1, FruitLeafGroup());
    else if (bFlowers)
        WriteVfxLeafGroup(1, FlowerLeafGroup());
}

void CFan::WriteVfxLeafGroup(int nGroup, const SLeafColumn& c)
{
    SVfxLeafGroup& r = m_asVfxLeafGroups[nGroup];
    // The order must match the columns, and the loop relies on the flutter pair starting at index
    // 3.
    CSplineProperty* const ap[5] = {r.m_pBend, r.m_pTurbulenceFrequency, r.m_pTurbulence, r.m_pFlutterFrequency,
                                    r.m_pFlutter};
    for (int i = 0; i < 5; ++i)
    {
        if (i == 3)
            SetReal(r.m_pTurbulenceIndependence, c.m_fIndependence);
        // Value and shape are written together, so the curve shows the preset's number as well as
        // its profile.
        SetFanCurveValue(ap[i], c.m_afValues[i]);
        SetFanCurve(ap[i], c.m_aCurves[i], c.m_afValues[i]);
    }
}
