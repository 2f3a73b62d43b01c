// The tree model's own element of a model file (the timeline record, the season labels, the
// collision quality, the two curves and four model-wide settings) and the timeline setter.
#include <cmath>

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumSysApp.h"

namespace {

// Stands for a missing playback text while it is read.
constexpr const char* kMissingText = "@@@@";

// Frames are stored through the integer reader; a negative one (a damaged file) keeps the
// current value.
uint32_t ReadFrame(const LumMasterXMLInterface& xml, const std::string& name, uint32_t uiCurrent)
{
    // A current frame above 2147483647 becomes negative as the default; if it comes back, the next
    // line returns the unsigned original, so the value survives.
    const int nValue = xml.ReadChildInt(name, static_cast<int>(uiCurrent));
    return nValue < 0 ? uiCurrent : static_cast<uint32_t>(nValue);
}

// A null curve writes no element at all, which ReadCurve takes as "keep the present curve". The
// element is opened and closed here, so the caller's position in the tree is unchanged.
void WriteCurve(LumMasterXMLInterface& xml, const std::string& name, const CSplineProperty* pCurve)
{
    if (pCurve == nullptr)
        return;
    xml.AddChild(name);
    pCurve->WriteXml(xml);
    xml.GoToParent();
}

// Returns without moving when the curve is null or the element is absent; GoToParent is called
// only after a successful GoToChild, otherwise the caller would end up one level too high.
void ReadCurve(LumMasterXMLInterface& xml, const std::string& name, CSplineProperty* pCurve)
{
    if (pCurve == nullptr || !xml.GoToChild(name))
        return;
    pCurve->ReadXml(xml);
    xml.GoToParent();
    pCurve->GetFloat();
}

} // namespace

// Writes below the element that is current on entry and ends on that same element. The names are
// keys of the file format and have to match those in LoadXml letter for letter, whatever the
// members are called; a key changed on one side only would make the setting fall back to its
// default on load.
void CTreeModel::SaveXml(LumMasterXMLInterface& xml)
{
    const STimelineSettings& t = m_sTimelineData;
    xml.WriteChildBool("m_sTimelineData.m_bGrowth", t.m_bGrowth);
    xml.WriteChildFloat("m_sTimelineData.m_fBranchRate", t.m_fBranchRate);
    xml.WriteChildFloat("m_sTimelineData.m_fLeafRate", t.m_fLeafRate);
    xml.WriteChildFloat("m_sTimelineData.m_fBranchRateGUI", t.m_fBranchRateGUI);
    xml.WriteChildFloat("m_sTimelineData.m_fLeafRateGUI", t.m_fLeafRateGUI);
    // Frames are unsigned here but stored as int; ReadFrame is the counterpart that refuses
    // negative values.
    xml.WriteChildInt("m_sTimelineData.m_uiEndFrame", static_cast<int>(t.m_uiEndFrame));
    xml.WriteChildInt("m_sTimelineData.m_uiCurrentFrame", static_cast<int>(t.m_uiCurrentFrame));
    xml.WriteChildFloat("m_sTimelineData.m_fSeason", t.m_fSeason);
    xml.WriteChildBool("m_sTimelineData.m_bSeasonShowDroppedLeaves", t.m_bSeasonShowDroppedLeaves);
    xml.WriteChildBool("m_sTimelineData.m_bForces", t.m_bForces);
    xml.WriteChildInt("m_sTimelineData.m_nForceIterations", t.m_nForceIterations);
    xml.WriteChildBool("m_sTimelineData.m_bWind", t.m_bWind);
    xml.WriteChildString("m_sTimelineData.m_strPlaybackFPS", t.m_strPlaybackFPS);

    xml.AddChild("SeasonLabels");
    // Labels are written in list order, and LoadXml appends them in the order it meets them. The
    // GoToParent in each round makes the labels siblings; without it each label would be nested in
    // the one before.
    for (const SSeasonLabel& label : t.m_vSeasonLabels)
    {
        xml.AddChild("Label");
        xml.WriteAttributeString("Name", label.m_sName);
        xml.WriteAttributeFloat("Position", label.m_fPosition);
        xml.GoToParent();
    }
    xml.GoToParent();

    xml.WriteChildInt("m_eCollisionQuality", m_eCollisionQuality);
    WriteCurve(xml, "GrowthCurve", m_pGrowthCurve);
    WriteCurve(xml, "WindCurve", m_pWindStrengthCurve);
    xml.WriteChildFloat("resolution", m_fResolution);
    xml.WriteChildFloat("clusterplanescale", m_fClusterPlaneScale);
    xml.WriteChildBool("m_bSphericalTests", m_bSphericalTests);
    xml.WriteChildBool("m_bComputeVertexColors", m_bComputeVertexColors);
}

// Reads back what SaveXml wrote. Most reads pass the present value as the default, so a setting
// absent from the file stays as it was. The playback text and the season labels follow rules of
// their own below. Nothing here requests a compute, unlike SetTimelineData.
void CTreeModel::LoadXml(LumMasterXMLInterface& xml)
{
    STimelineSettings& t = m_sTimelineData;
    t.m_bGrowth = xml.ReadChildBool("m_sTimelineData.m_bGrowth", t.m_bGrowth);
    t.m_fBranchRate = xml.ReadChildFloat("m_sTimelineData.m_fBranchRate", t.m_fBranchRate);
    t.m_fLeafRate = xml.ReadChildFloat("m_sTimelineData.m_fLeafRate", t.m_fLeafRate);
    t.m_fBranchRateGUI = xml.ReadChildFloat("m_sTimelineData.m_fBranchRateGUI", t.m_fBranchRateGUI);
    t.m_fLeafRateGUI = xml.ReadChildFloat("m_sTimelineData.m_fLeafRateGUI", t.m_fLeafRateGUI);
    t.m_uiEndFrame = ReadFrame(xml, "m_sTimelineData.m_uiEndFrame", t.m_uiEndFrame);
    t.m_uiCurrentFrame = ReadFrame(xml, "m_sTimelineData.m_uiCurrentFrame", t.m_uiCurrentFrame);
    t.m_fSeason = xml.ReadChildFloat("m_sTimelineData.m_fSeason", t.m_fSeason);
    // The season is held twice, in the record and in the model; SetTimelineData keeps the same
    // pair equal.
    m_fSeason = t.m_fSeason;
    t.m_bSeasonShowDroppedLeaves =
        xml.ReadChildBool("m_sTimelineData.m_bSeasonShowDroppedLeaves", t.m_bSeasonShowDroppedLeaves);
    t.m_bForces = xml.ReadChildBool("m_sTimelineData.m_bForces", t.m_bForces);
    t.m_nForceIterations = xml.ReadChildInt("m_sTimelineData.m_nForceIterations", t.m_nForceIterations);
    t.m_bWind = xml.ReadChildBool("m_sTimelineData.m_bWind", t.m_bWind);
    t.m_strPlaybackFPS = xml.ReadChildString("m_sTimelineData.m_strPlaybackFPS", kMissingText);
    // Forces are off after a load whatever the file says, the same rule that SetTimelineData
    // applies.
    t.m_bForces = false;
    // A missing playback text ends up empty instead of keeping the earlier value; the marker must
    // not stay in the record, or SaveXml would write it out.
    if (t.m_strPlaybackFPS == kMissingText)
        t.m_strPlaybackFPS.clear();

    // Without this element the present labels stay. With an element that holds no labels the list
    // ends up empty, because the clear comes before the search for the first label.
    if (xml.GoToChild("SeasonLabels"))
    {
        t.m_vSeasonLabels.clear();
        if (xml.GoToChild("Label"))
        {
            do
            {
                // The sibling walk is not limited to one name, so other elements between the
                // labels are skipped here. A label without attributes becomes "New" at position 0.
                if (xml.GetElementName() == "Label")
                    t.m_vSeasonLabels.push_back(
                        {xml.ReadAttributeString("Name", "New"), xml.ReadAttributeFloat("Position", 0.0f)});
            } while (xml.GoToNextSibling());
            // Climbs from the last label to SeasonLabels; the second GoToParent below then returns
            // to the model's element. Both are needed for the reads that follow to find their
            // keys.
            xml.GoToParent();
        }
        xml.GoToParent();
    }

    m_eCollisionQuality = xml.ReadChildInt("m_eCollisionQuality", m_eCollisionQuality);
    ReadCurve(xml, "GrowthCurve", m_pGrowthCurve);
    ReadCurve(xml, "WindCurve", m_pWindStrengthCurve);
    m_fResolution = xml.ReadChildFloat("resolution", m_fResolution);
    m_fClusterPlaneScale = xml.ReadChildFloat("clusterplanescale", m_fClusterPlaneScale);
    m_bSphericalTests = xml.ReadChildBool("m_bSphericalTests", m_bSphericalTests);
    m_bComputeVertexColors = xml.ReadChildBool("m_bComputeVertexColors", m_bComputeVertexColors);
    // The tree settings carry their own copy of this flag, which has to follow the loaded value.
    m_sTreeSettings.m_bComputeVertexColors = m_bComputeVertexColors;
}

// Takes over a whole timeline record and recomputes the tree only if the change can matter. With
// growth on in the new record, every call counts as relevant; otherwise a new season or a switched
// dropped-leaves flag is needed. A change of the current frame alone, with growth off, is stored
// without a recompute.
void CTreeModel::SetTimelineData(const STimelineSettings& data)
{
    // A NaN season compares unequal, so it counts as a change.
    const bool bRelevant = data.m_bGrowth || !(data.m_fSeason == m_sTimelineData.m_fSeason) ||
                           data.m_bSeasonShowDroppedLeaves != m_sTimelineData.m_bSeasonShowDroppedLeaves;
    // The comparison above needs the old record, so it must stay before this assignment, while the
    // corrections below must stay after it or they would be overwritten.
    m_sTimelineData = data;
    // The record's curves are always this model's own, whatever record the caller copied from.
    m_sTimelineData.m_pGrowthCurve = m_pGrowthCurve;
    m_sTimelineData.m_pWindCurve = m_pWindStrengthCurve;
    m_sTimelineData.m_bForces = false;
    m_fSeason = m_sTimelineData.m_fSeason;
    m_sTimelineData.m_fLeafRate = m_sTimelineData.m_fBranchRateGUI / 100.0f;
    m_sTimelineData.m_fBranchRate = m_sTimelineData.m_fBranchRateGUI / 10.0f;
    if (bRelevant)
    {
        // The root is invalidated before the compute is requested; without a root the request is
        // still made.
        if (m_pRootNode != nullptr)
            m_pRootNode->Invalidate();
        RequestCompute();
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->RequestUpdate();
    }
}
