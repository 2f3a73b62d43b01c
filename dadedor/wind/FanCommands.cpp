// The wind object's commands: switches, gust controls, conditions, the property clipboard,
// wind-level selection and the developer dump of the Visual Effects curves.
#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "dadedor/node_core/PropertySnapshot.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumQuestion.h"
#include "lumcommon_source/LumSaveFile.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Asks the application for an update and a redraw after a switch has changed. Without an
// application instance it does nothing, so the property change of the calling command still
// stands.
void RequestViewAndIdle()
{
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->RequestUpdate();
        pApp->RequestRedraw();
    }
}

void SetCurveValue(CSplineProperty* p, float fValue)
{
    SetFanCurveValue(p, fValue);
}

// The variance is a plain field of the curve property, so writing it tells nobody; OnEdited has to
// follow by hand. The comparison keeps an unchanged value from raising an edit notification, and a
// null handle is ignored.
void SetCurveVariance(CSplineProperty* p, float fVariance)
{
    if (p != nullptr && p->m_fVariance != fVariance)
    {
        p->m_fVariance = fVariance;
        p->OnEdited();
    }
}

}  // namespace

void CFan::ToggleEnabled()
{
    if (m_pEnabled == nullptr)
        return;
    // The new value comes from IsEnabled, which refreshes the property before answering, so the
    // inversion works on the current state.
    m_pEnabled->SetBool(!IsEnabled());
    RequestViewAndIdle();
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestGenerationEditorRefresh(0xFFFFFFFFu);
}

// Inverts the stored switch rather than the answer of IsGustingEnabled. That method reports false
// under Lumberyard whatever is stored, so inverting its answer there could switch gusting on but
// never off again.
void CFan::ToggleGusting()
{
    if (m_pGustEnabled == nullptr)
        return;
    m_pGustEnabled->SetBool(m_pGustEnabled->GetInt() == 0);
    RequestViewAndIdle();
}

void CFan::DisableGusting()
{
    if (m_pGustEnabled == nullptr)
        return;
    m_pGustEnabled->SetBool(false);
    RequestViewAndIdle();
}

// Lumberyard counts as not gusting, yet the stored switch is left alone and counts again once
// another algorithm is selected.
bool CFan::IsGustingEnabled()
{
    if (m_pAlgorithm != nullptr && m_pAlgorithm->GetInt() == ALGORITHM_LUMBERYARD)
        return false;
    return m_pGustEnabled != nullptr && m_pGustEnabled->GetInt() != 0;
}

float CFan::GetGustFrequency()
{
    return m_pGustFrequency != nullptr ? static_cast<float>(m_pGustFrequency->GetFloat()) : 0.0f;
}

void CFan::SetGustFrequency(float fFrequency)
{
    if (m_pGustFrequency != nullptr)
        m_pGustFrequency->SetFloat(fFrequency);
}

// Strength and variance are two fields of the same curve property, so a null m_pGustStrength makes
// both getters return 0 and both setters do nothing.
float CFan::GetGustStrength()
{
    return m_pGustStrength != nullptr ? m_pGustStrength->m_fValue : 0.0f;
}

float CFan::GetGustVariance()
{
    return m_pGustStrength != nullptr ? m_pGustStrength->m_fVariance : 0.0f;
}

void CFan::SetGustStrength(float fStrength)
{
    SetCurveValue(m_pGustStrength, fStrength);
}

void CFan::SetGustVariance(float fVariance)
{
    SetCurveVariance(m_pGustStrength, fVariance);
}

// Writes one row of the table into the gust properties and the wind strength. Condition 4, for
// example, switches gusting on with frequency 1, strength 0.25 and variance 0.25, then sets the
// wind strength to 0.65. An index outside 0 to 4 writes no setting, but wind is still switched on.
void CFan::ApplyWindCondition(int nCondition)
{
    struct SCondition
    {
        bool m_bGusting;
        float m_fFrequency, m_fStrength, m_fStrengthVariance, m_fDuration, m_fDurationVariance, m_fRise, m_fFall;
        float m_fWind;
    };
    // The row position is the condition number, so the order must stay as it is. The gust zeros of
    // row 3 are placeholders: its gusting flag is false, which skips the gust writes.
    static const SCondition kConditions[5] = {
        {true, 1.0f, 0.2f, 0.25f, 0.25f, 0.25f, 1.0f, 0.5f, 0.25f},      // Breezy
        {true, 0.35f, 0.4f, 0.15f, 0.0f, 0.25f, 0.75f, 0.5f, 0.15f},     // Calm, occasional gusts
        {true, 0.35f, 0.15f, 0.075f, 0.0f, 0.25f, 1.0f, 0.5f, 0.15f},    // Calm, occasional breezes
        {false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.15f},        // Calm
        {true, 1.0f, 0.25f, 0.25f, 0.0f, 0.25f, 0.75f, 0.5f, 0.65f},     // Stormy
    };
    if (nCondition >= 0 && nCondition < 5)
    {
        const SCondition& c = kConditions[nCondition];
        if (m_pGustEnabled != nullptr)
            m_pGustEnabled->SetBool(c.m_bGusting);
        // A condition without gusts leaves the gust frequency, strength, duration, rise and fall
        // as they were, so they are still there when gusting is switched on again.
        if (c.m_bGusting)
        {
            if (m_pGustFrequency != nullptr)
                m_pGustFrequency->SetFloat(c.m_fFrequency);
            SetCurveValue(m_pGustStrength, c.m_fStrength);
            SetCurveVariance(m_pGustStrength, c.m_fStrengthVariance);
            SetCurveValue(m_pGustDuration, c.m_fDuration);
            SetCurveVariance(m_pGustDuration, c.m_fDurationVariance);
            if (m_pGustRise != nullptr)
                m_pGustRise->SetFloat(c.m_fRise);
            if (m_pGustFall != nullptr)
                m_pGustFall->SetFloat(c.m_fFall);
        }
        if (m_pStrength != nullptr)
            m_pStrength->SetFloat(c.m_fWind);
    }
    // ToggleEnabled inverts, so without this test a condition chosen while wind is on would switch
    // it off.
    if (!IsEnabled())
        ToggleEnabled();
}

void CFan::CopySettings()
{
    std::vector<LumProperty*> vProperties;
    GetPropertyList(vProperties, false);
    PropertyCopyBufferName() = kClipboardOwner;
    // Snapshots are collected in the buffer one property at a time, so the previous contents have
    // to go first or they would be pasted along with the new ones.
    PropertyCopyBuffer().clear();
    for (LumProperty* p : vProperties)
        CapturePropertySnapshot(p, PropertyCopyBuffer());
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestPropertyBarRefresh(true, false);
}

// The owner tag tells wind settings from those another kind of object has put into the shared
// buffer.
bool CFan::CanPaste() const
{
    return PropertyCopyBufferName() == kClipboardOwner && !PropertyCopyBuffer().empty();
}

// Holds m_bPasting for the whole paste. OnActionProperty returns at once while it is set, so a
// command property touched by the paste cannot start a command, such as a second paste.
void CFan::PasteSettings()
{
    m_bPasting = true;
    LumSysApp* pApp = LumSysApp::GetInstance();
    // The undo step must come before the first record is applied, so that it is taken while the
    // old settings are still in place.
    if (pApp != nullptr)
        pApp->AddUndoStep(this, "wind object paste", false);
    std::vector<LumProperty*> vProperties;
    GetPropertyList(vProperties, false);
    for (const SPropertySnapshot& record : PropertyCopyBuffer())
        record.ApplyToObjects(vProperties);
    if (m_pStrength != nullptr)
        m_pStrength->GetFloat();
    m_bPasting = false;
    if (pApp != nullptr)
        pApp->RequestPropertyBarRefresh(true, false);
}

// Gathers the matching generators before touching the selection, so a level that nobody uses
// brings up the message and leaves the current selection intact.
void CFan::SelectWindLevelGenerators(int nLevel)
{
    if (m_pModel == nullptr)
        return;
    std::vector<CGenerator*> vQualifying;
    for (CGenerator* pGenerator : m_pModel->GetGenerators())
    {
        if (pGenerator == nullptr)
            continue;
        for (CNode* pNode : pGenerator->m_vNodes)
        {
            if (pNode != nullptr && WindLevelOf(*pNode) == nLevel)
            {
                vQualifying.push_back(pGenerator);
                // One matching node is enough. Stopping here keeps a generator with, say, 30 nodes
                // of this level from being listed 30 times.
                break;
            }
        }
    }
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (vQualifying.empty())
    {
        SLumQuestion question;
        question.m_sTitle = "Wind level selction";
        question.m_sText = "No generators currently use this wind level.";
        question.m_vButtons = {"OK"};
        LumAskQuestion(question);
        return;
    }
    // The old selection is cleared first, so that the matching generators end up as the whole
    // selection.
    if (pApp != nullptr)
        pApp->SelectAll(false);
    for (CGenerator* pGenerator : vQualifying)
        pGenerator->SetSelected(true);
    if (pApp != nullptr)
        pApp->SceneChanged();
}

// Appends one braced block of source text; the braces let every block declare its own cSpline.
// With "m_asVfxBranches", 2 and "m_pBend" the assignment reads
// *m_asVfxBranches[2].m_pBend->GetProfileSpline( ) = cSpline. A null curve still gives a block,
// with a spline that has no points.
void CFan::PrintCurveCode(std::string& out, const char* pszArray, int nIndex, const char* pszMember,
                          CSplineProperty* pCurve)
{
    out += "\t{ ";
    out += "\t\tLumBezierSpline cSpline; ";
    if (pCurve != nullptr)
    {
        // Has to run before m_pProfileCurve is dereferenced on the next line.
        pCurve->EnsureCurve();
        for (const SLumControlPoint& p : pCurve->m_pProfileCurve->GetControlPoints())
            out += FormatString("\t\tcSpline.AddControlPoint(LumVec2(%8.4ff, %8.4ff), LumVec2(%8.4ff, %8.4ff), %8.4ff); ",
                                p.m_fX, p.m_fY, p.m_fTangentX, p.m_fTangentY, p.m_fLength);
    }
    out += FormatString("\t\t*%s[%d].%s->GetProfileSpline( ) = cSpline; ", pszArray, nIndex, pszMember);
    // The printed value is the constant 1.0f; the curve's current value does not appear in the
    // text.
    out += FormatString("\t\t%s[%d].%s->SetValue(1.0f); ", pszArray, nIndex, pszMember);
    out += "\t}\n";
}

std::string CFan::WriteWizardHelp()
{
    // Prints a scalar property as a SetAsFloat call with four decimals, so 0.25 becomes 0.2500f. A
    // null handle prints as 0.
    auto Float = [](std::string& out, const char* pszArray, int nIndex, const char* pszMember, LumProperty* p) {
        out += "\t{ ";
        out += FormatString("\t\t%s[%d].%s->SetAsFloat(%8.4ff); ", pszArray, nIndex, pszMember,
                            p != nullptr ? p->GetFloat() : 0.0);
        out += "\t}\n";
    };
    std::string text = "////////// BRANCHES /////////////\n";
    for (int i = 0; i < 5; ++i)
    {
        SVfxBranch& r = m_asVfxBranches[i];
        PrintCurveCode(text, "m_asVfxBranches", i, "m_pBend", r.m_pBend);
        PrintCurveCode(text, "m_asVfxBranches", i, "m_pFrequency", r.m_pFrequency);
        PrintCurveCode(text, "m_asVfxBranches", i, "m_pTurbulence", r.m_pTurbulence);
        PrintCurveCode(text, "m_asVfxBranches", i, "m_pFlexibility", r.m_pFlexibility);
        Float(text, "m_asVfxBranches", i, "m_pIndependence", r.m_pIndependence);
    }
    text += "////////// LEAVES /////////////\n";
    for (int j = 0; j < 2; ++j)
    {
        SVfxLeafGroup& r = m_asVfxLeafGroups[j];
        PrintCurveCode(text, "m_asVfxLeafGroups", j, "m_pBend", r.m_pBend);
        PrintCurveCode(text, "m_asVfxLeafGroups", j, "m_pTurbulenceFrequency", r.m_pTurbulenceFrequency);
        PrintCurveCode(text, "m_asVfxLeafGroups", j, "m_pTurbulence", r.m_pTurbulence);
        Float(text, "m_asVfxLeafGroups", j, "m_pTurbulenceIndependence", r.m_pTurbulenceIndependence);
        PrintCurveCode(text, "m_asVfxLeafGroups", j, "m_pFlutterFrequency", r.m_pFlutterFrequency);
        PrintCurveCode(text, "m_asVfxLeafGroups", j, "m_pFlutter", r.m_pFlutter);
    }
    text += "////////// FRONDS /////////////\n";
    SVfxFrondGroup& f = m_asVfxFrondGroups[0];
    PrintCurveCode(text, "m_asVfxFrondGroups", 0, "m_pBend", f.m_pBend);
    PrintCurveCode(text, "m_asVfxFrondGroups", 0, "m_pTurbulenceFrequency", f.m_pTurbulenceFrequency);
    PrintCurveCode(text, "m_asVfxFrondGroups", 0, "m_pTurbulence", f.m_pTurbulence);
    Float(text, "m_asVfxFrondGroups", 0, "m_pTurbulenceIndependence", f.m_pTurbulenceIndependence);
    Float(text, "m_asVfxFrondGroups", 0, "m_pTurbulenceFlexibility", f.m_pTurbulenceFlexibility);

    std::error_code error;
    // The error_code overload reports a failure instead of throwing, which lets the fallback
    // folder take over.
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        folder = "/tmp";
    const std::string path = (folder / "wizard_help").string();
    LumSaveFile file;
    // The steps run in order and stop at the first failure, so Commit is reached only after the
    // whole text has been written. Any failure ends in the error message and an empty path.
    if (!file.Open(path) || !file.Write(text.data(), text.size()) || !file.Commit())
    {
        LumSysApp::PrintMessage("<error>[INTERNAL]Couldn't open CFan::InternalUse( ) file.\n");
        return std::string();
    }
    LumSysApp::PrintMessage("The wind curves were written to %s.\n", path.c_str());
    return path;
}

// Finds the command by comparing the property's address with the stored handles. Handles may be
// null, so the null test has to come first: a null argument would otherwise match a missing
// command.
void CFan::OnActionProperty(LumProperty* pProperty)
{
    if (m_bPasting || pProperty == nullptr)
        return;
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pProperty == m_apCommands[0])
        return CopySettings();
    if (pProperty == m_apCommands[1])
        return PasteSettings();
    if (pProperty == m_apCommands[2])
    {
        ResetDefaults();
        if (pApp != nullptr)
            pApp->RequestPropertyBarRefresh(true, false);
        return;
    }
    if (pProperty == m_apCommands[3])
    {
        // This command acts on the model's wind curves, not on the settings of the wind object.
        if (m_pModel != nullptr)
            m_pModel->ResetWindCurves();
        return;
    }
    if (pProperty == m_apCommands[4])
    {
        WriteWizardHelp();
        return;
    }
    if (pProperty == m_pWizard)
        return RunWindWizard();
    // Starts at 1 because record 0 has no select button. The record index is passed on as the wind
    // level.
    for (int b = 1; b < 5; ++b)
        if (pProperty == m_asVfxBranches[b].m_pSelect)
            return SelectWindLevelGenerators(b);
    // The transform's own reset buttons.
    LumTransform::OnActionProperty(pProperty);
    // The rotation is the wind direction, so a transform reset can turn the wind and the model's
    // wind state is filled again. The commands above return before reaching this point.
    if (m_pModel != nullptr)
        FillWindState(m_pModel->GetWindState());
}
