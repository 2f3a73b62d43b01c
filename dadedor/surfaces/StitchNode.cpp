// The stitch node: construction and identity, the property template, values and curves, the
// property rules and tabs, file data, small answers and the output to render caches and export.
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/surfaces/StitchNode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dadedor/details/DetailCommon.h"
#include "dadedor/details/NodeExport.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/node_core/NodeBones.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeChanges.h"
#include "dadedor/node_core/NodeWind.h"
#include "dadedor/node_core/PropertyTableEdits.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/surfaces/SplitTriangleByPlane.h"
#include "dadedor/tree_geometry/GeometryChunk.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

using namespace StitchValue;
using DetailKinds::SPropertyRow;

namespace {

// Stands in the rows for "no limit" at that end of the range.
constexpr float kMax = FLT_MAX;

// Flags: 0 a profile curve, 1 a parent curve, 4-5 a value with variance, 6 a node edit
// invalidates the node, 7 the geometry, 14 a change rebuilds the property bar, 16 re-adjusts the
// property states, 24 saved. Seed slot 0 Geometry, 1 the LOD weight's.
const SPropertyRow kRows[] = {
    {0, "Blend Region:Geometry:Child shaping", 'R', 1, 0, 0.001f, kMax, 0, 0, 5, "0,4-6,24", "", nullptr},
    {1, "Blend Region:Height", 'R', 0.05f, 0, 0.001f, kMax, 0, 0, 1, "0,4-6,24", "", nullptr},
    {2, "Blend Region:Clearance", 'R', 1.2f, 0, 1, kMax, 0, 0, 0, "6,24", "", nullptr},
    {3, "Blend Region:Opacity:Noise:Amount", 'R', 1, 0, 0, 1, 0, 0, 0, "6,24", "", nullptr},
    {4, "Blend Region:Opacity:Noise:Scale", 'R', 1, 0, -kMax, kMax, 0, 0, 0, "6,24", "", nullptr},
    {5, "Blend Region:Opacity:Noise:Contrast", 'R', 1, 0, -kMax, kMax, 0, 0, 12, "0,6,24", "", nullptr},
    {6, "Blend Region:Opacity:Fade", 'R', 1, 0, -kMax, kMax, 0, 0, 5, "0,6,24", "", nullptr},
    {7, "Settings:Tools:Center", 'B', 0, 0, 0, 1, -1, 0, 0, "6,16,24", "", nullptr},
    {8, "Settings:Tools:Orient to look vector", 'B', 0, 0, 0, 1, -1, 0, 0, "6,16,24", "", nullptr},
    {9, "Blend Region:Opacity:Enable", 'B', 1, 0, 0, 1, -1, 0, 0, "6,24", "", nullptr},
    {10, "Blend Region:Geometry:Seal", 'R', 0, 0, 0, 1, 0, 0, 4, "0,4-6,24", "", nullptr},
    {11, "Blend Region:Geometry:Tesselate", 'R', 0, 0, 0, kMax, 0, 0, 0, "6,24", "", nullptr},
    {12, "Blend Region:Opacity:Noise:Seed", 'I', 15000, 15000, 0, 30000, 0, 0, 0, "4-5,7,24", "", nullptr},
    {13, "Blend Region:Geometry:Minimum gap", 'R', 0, 0, 0, 1, 0, 0, 10, "0,4-6,24", "", nullptr},
    {14, "Lightmap:Weight", 'R', 1, 0, 0, kMax, 0, 0, 9, "0,4-6,24", "", nullptr},
    {15, "Blend Region:Geometry:Segments", 'I', 1, 0, 1, 15, 0, 0, 1, "0,4-6,24", "", nullptr},
    {16, "Settings:Style", 'E', 0, 0, 0, 3, 0, 0, 0, "6,14,16,24", "",
     "Extend (blend geometry)|Extend (blend with texture band)|Cut|Disabled"},
    {17, "Weld:Spread:Amount", 'R', 0.05f, 0, 0, kMax, 0, 0, 5, "0,4-6,24", "", nullptr},
    {18, "Weld:Spread:+ Upper", 'R', 0, 0, 0, kMax, 0, 0, 0, "6,24", "", nullptr},
    {19, "Weld:Spread:+ Lower", 'R', 0, 0, 0, kMax, 0, 0, 0, "6,24", "", nullptr},
    {20, "Weld:Enabled", 'B', 1, 0, 0, 1, -1, 0, 0, "6,24", "", nullptr},
    {21, "Weld:Geometry:Offset", 'R', 0.1f, 0, 0, kMax, 0, 0, 0, "6,24", "", nullptr},
    {22, "Weld:Geometry:Stretch", 'R', 0.5f, 0, 0, 1, 0, 0, 0, "6,24", "", nullptr},
    {23, "Weld:Blend:Amount", 'R', 0.5f, 0, 0, 1, 0, 0, 4, "0,6,24", "", nullptr},
    {24, "Weld:Blend:Contrast", 'R', 5, 0, 0, kMax, 0, 0, 0, "6,24", "", nullptr},
    {25, "Weld:Blend:Noise", 'R', 2, 0, 0, kMax, 0, 0, 0, "6,24", "", nullptr},
    {26, "Weld:Blend:Enabled", 'B', 1, 0, 0, 1, -1, 0, 0, "6,24", "", nullptr},
    {27, "Band Region:Band Material:Material", 'M', 0, 0, 0, 1, 0, 0, 0, "5-9,24", "2", nullptr},
    {28, "Band Region:Geometry:Tesselate", 'R', 0, 0, 0, kMax, 0, 0, 0, "6,24", "", nullptr},
    {29, "Band Region:Band Material:Generate textures...", 'B', 1, 0, 0, 1, -1, 0, 0, "6,24", "", nullptr},
    {30, "Blend Region:Show", 'B', 1, 0, 0, 1, -1, 0, 0, "6,24", "", nullptr},
    {31, "Band Region:Geometry:Pinch V:Low", 'R', 0, 0, 0, 1, 0, 0, 0, "6,24", "", nullptr},
    {32, "Band Region:Geometry:Pinch V:High", 'R', 0, 0, 0, 1, 0, 0, 0, "6,24", "", nullptr},
    {33, "Band Region:Geometry:Segments", 'I', 1, 0, 1, 15, 0, 0, 1, "0,4-6,24", "", nullptr},
    {34, "Blend Region:Texture Blend:Noise scale", 'R', 10, 0, 0, kMax, 0, 0, 0, "24", "", nullptr},
    {35, "Blend Region:Texture Blend:Pinch", 'R', 0.1f, 0, 0, 1, 0, 0, 0, "24", "", nullptr},
    {36, "Blend Region:Texture Blend:Normal map amount", 'R', 0.3f, 0, 0, kMax, 0, 0, 0, "24", "", nullptr},
    {37, "Blend Region:Texture Blend:Normal map sharpness", 'R', 0.15f, 0, 0, 1, 0, 0, 0, "24", "", nullptr},
    {38, "Blend Region:Texture Blend:Custom map amount", 'R', 0, 0, 0, 1, 0, 0, 0, "24", "", nullptr},
    {39, "Blend Region:Texture Blend:5", 'R', 0, 0, 0, 1, 0, 0, 0, "24", "", nullptr},
    {40, "Blend Region:Texture Blend:Sharpness", 'R', 0.1f, 0, 0, 1, 0, 0, 0, "24", "", nullptr},
    {41, "Blend Region:Texture Blend:Randomize", 'B', 1, 0, 0, 1, -1, 0, 0, "6,24", "", nullptr},
    {42, "Band Region:Band Material:Texture size", 'E', 0, 0, 0, 3, 0, 0, 0, "24", "", "4096|2048|1024|512"},
    {43, "Band Region:Enable", 'B', 1, 0, 0, 1, -1, 0, 0, "6,24", "", nullptr},
    {44, "Band Region:Geometry:Overlap", 'R', 0, 0, 0, kMax, 0, 0, 12, "0,6,24", "", nullptr},
    {45, "Dynamic LOD:Weight", 'R', 1, 0, 0, kMax, 1, 1, 0, "1,4-6,24", "", nullptr},
    {46, "Dynamic LOD:Restich lower LODs", 'B', 0, 0, 0, 1, -1, 0, 0, "6,24", "", nullptr},
    {47, "Dynamic LOD:Segments", 'R', 1, 0, 0, 1, -1, 0, 1, "0,7,24", "", nullptr},
    {48, "Dynamic LOD:Tesselation", 'R', 1, 0, 0, 1, -1, 0, 1, "0,7,24", "", nullptr},
};
// This proves only the number of rows. The order matters as well: the number at the start of a row
// is the index by which the code below addresses its value, so a new row needs its StitchValue
// entry at the same place and an entry in DisplayOrder.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == StitchValue::COUNT, "one row per stitch value");

}  // namespace

// The texts are constants with static storage, so a pointer to one stays valid for the whole run.
// This one and kCannotStitchMessage are formats that take one string argument; the others are
// complete as they stand.
const char* const CStitchNode::kTemplateMismatchMessage =
    "<alert>[INTERNAL ERROR - %s]StitchNode template does not have matching property order and property record "
    "vectors.\n";
const char* const CStitchNode::kCannotStitchMessage = "0Geometry made by the '%s' generator type cannot be stitched.\n";
const char* const CStitchNode::kInvalidLocationMessage =
    "0Stitch is not valid at its current location.  Please move it (in node editing mode) into the geometry of the "
    "parent until all of the red indicators change to green.";
const char* const CStitchNode::kInsufficientVerticesMessage =
    "0Insufficient vertices to stitch the parent to the child.  Consider moving the stitch or the child (in node "
    "editing mode) to fix the probelm.\n";
const char* const CStitchNode::kStitchFailedMessage =
    "0Stitch failed. Consider moving the child (in node editing mode) to fix it.\n";
const char* const CStitchNode::kLoopBrokenMessage =
    "0Stitch failed. This can be caused by holes or deformed geometry where the stitch is placed. Consider moving "
    "the sticth or fixing the mesh asset.";
const char* const CStitchNode::kBandChildMissMessage =
    "0Failed to compute the band geometry between parent and child. Move the child of the stitch (swith to node "
    "editing mode) until it is centered over the stitch.  You may also need to move it further down into the parent "
    "geometry to ensure that it can properly influence the shape of the band.\n";
const char* const CStitchNode::kBandParentMissMessage =
    "0Failed to compute the band geometry between parent and child.  You may need to move the stitch itself (swith "
    "to node editing mode) further down on the parent to ensure enough geometry remains above the stitch to properly "
    "blend onto the child.\n";
const char* const CStitchNode::kBlendRayMessage =
    "1Ray cast failed when computing blend region (see red indicator on stitch geometry).  This may result in errors "
    "in the blend region.\n";
const char* const CStitchNode::kMultipleStitchesAlert =
    "<alert>This generator has created multiple stitches.  Please select a single stitch in node editing mode to "
    "generate textures.\n";
const char* const CStitchNode::kNoBakerAlert =
    "<alert>Band textures cannot be generated: this build has no texture baker.\n";
const char* const CStitchNode::kNotReadyAlert =
    "<alert>This stitch node is not ready for textures. Please make sure it is in a valid location and that the band "
    "geometry is correct.\n";

CStitchNode::CStitchNode() = default;

CStitchNode::~CStitchNode() = default;

LumTypeId CStitchNode::GetTypeId() const
{
    // {A53013A2-E584-4C84-9043-7DD6CB2F9F1C}
    return LumMakeTypeId(0xA53013A2u, 0x4C84E584u, 0xD67D4390u, 0x1C9F2FCBu);
}

const std::array<int, StitchValue::COUNT>& CStitchNode::DisplayOrder()
{
    // Maps a place in the display to a record number: the first place holds 16, the style. Each
    // record from 0 to 48 must stand here exactly once. The array type rejects too many numbers
    // but not too few: a forgotten one would leave a 0 at the end, listing record 0 twice and the
    // missing record nowhere.
    static const std::array<int, StitchValue::COUNT> s_order = {
        16, 7,  8,  30, 1,  2,  9,  6,  3,  4,  12, 5,  34, 35, 36, 37, 38, 39, 40, 41, 10, 13, 0,  15, 11,
        43, 33, 44, 28, 31, 32, 42, 29, 27, 20, 17, 18, 19, 22, 21, 26, 23, 24, 25, 45, 46, 47, 48, 14};
    return s_order;
}

void CStitchNode::RegisterProperties()
{
    // The rows end up in the class's record table, from which SampleCurve later takes the preset
    // of a curve that the generator does not supply. The template check runs only when the fill
    // returns true.
    if (DetailKinds::FillTemplate(Records(), SeedNames(), {"Random Seeds:Geometry", ""}, COUNT, kRows, BAND_MATERIAL))
        CheckPropertyTemplate();
}

// ---- Values and curves ----

LumBezierSpline* CStitchNode::GetProfileCurve(int nIndex) const
{
    // Null comes back without a generator, for an index outside its properties, and for a property
    // that is not a spline property or has no profile curve. The curve stays the property's own,
    // so the caller must neither delete it nor keep it beyond the property's life.
    if (m_pGenerator != nullptr && nIndex >= 0 && static_cast<size_t>(nIndex) < m_pGenerator->m_vProperties.size())
        if (auto* pSpline = dynamic_cast<CSplineProperty*>(m_pGenerator->m_vProperties[static_cast<size_t>(nIndex)]))
            return pSpline->m_pProfileCurve.get();
    return nullptr;
}

float CStitchNode::SampleCurve(int nIndex, float t) const
{
    if (nIndex < 0 || nIndex >= COUNT)
        return 0.0f;
    const LumBezierSpline* pCurve = GetProfileCurve(nIndex);
    // Without a curve from the generator the record's preset is sampled, and preset 1 when the
    // record table is too short to hold the index. So a valid index gets a curve even on a node
    // that has no generator.
    if (pCurve == nullptr)
        pCurve = &PresetProfileCurve(Records().size() > static_cast<size_t>(nIndex)
                                         ? Records()[static_cast<size_t>(nIndex)].m_nProfilePreset
                                         : 1);
    float f = pCurve->SampleValue(t);
    const SNodeEdit* pEdit = m_aValues[nIndex].FindEdit(m_vEdits);
    // A node's own profile is an offset on top of the generator's curve, not a replacement: a
    // curve value of 0.6 and an edit value of -0.2 give 0.4. The sum is not clamped here, so a
    // caller that needs a range limits it itself, as AdjustStitchValue does.
    if (pEdit != nullptr && pEdit->m_pProfile)
        f = pEdit->m_pProfile->SampleValue(t) + f;
    return std::isfinite(f) ? f : 0.0f;
}

int CStitchNode::GetWindType() const
{
    const CTreeModel* pModel = GetModel();
    return pModel != nullptr ? pModel->m_nWindStateType : 0;
}

// ---- Property rules, tabs and file data ----

bool CStitchNode::IsPropertyShown(LumProperty* pProperty) { return DetailKinds::IsDetailPropertyShown(*this, pProperty); }

bool CStitchNode::IsPropertyAvailable(const std::string& name, int nRecord, int nStyle, bool& bDisabled)
{
    using DetailKinds::NameHas;
    bDisabled = false;
    // The tests run from the general to the particular and the first match decides, so their order
    // is part of the rule. The names refused here are hidden whatever the style is.
    if (NameHas(name, "Forces:") || NameHas(name, "Settings:Tools:") || NameHas(name, "Weld:"))
        return false;
    // These two have to be let through before the next test, since both names contain ":Weight" as
    // well. The lightmap weight would also fail the last line of the method, which refuses the
    // rest of the "Lightmap:" names.
    if (NameHas(name, "LOD:Weight") || NameHas(name, "Lightmap:Weight"))
        return true;
    if (NameHas(name, ":Weight"))
        return false;
    if (nRecord == 39)
        return false;
    // The three lower-level settings return ahead of the style tests, so they are listed in every
    // style, but greyed out through bDisabled.
    if (nRecord >= 46 && nRecord <= 48)
    {
        bDisabled = true;
        return true;
    }
    // Record 39 is missing from this set because it has already been refused above.
    const bool bTextureBlend = (nRecord >= 34 && nRecord <= 38) || nRecord == 40 || nRecord == 41;
    if (nStyle == STITCH_BLEND_GEOMETRY && (NameHas(name, "Band Region:") || bTextureBlend))
        return false;
    // A cut keeps one texture blend setting, record 41, while the blend geometry style above hides
    // that one too.
    if (nStyle == STITCH_CUT && (NameHas(name, "Band Region:") || (bTextureBlend && nRecord != 41)))
        return false;
    // With the template's names the record numbers repeat what the two name tests catch: record 0
    // is a "Blend Region:Geometry:" name, and 3, 4, 5, 9 and 12 are "Blend Region:Opacity:" names.
    // Record 10, the seal, is therefore hidden in this style but shown for a cut. The disabled
    // style meets none of the three style tests and keeps both regions listed.
    if (nStyle == STITCH_TEXTURE_BAND &&
        (nRecord == 0 || nRecord == 9 || nRecord == 3 || nRecord == 5 || nRecord == 4 || nRecord == 12 ||
         NameHas(name, "Blend Region:Opacity:") || NameHas(name, "Blend Region:Geometry:")))
        return false;
    return !NameHas(name, "Lightmap:");
}

bool CStitchNode::GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool, bool)
{
    if (pProperty == nullptr)
        return true;
    // The record number is the property's place in the table, found by comparing pointers. A
    // property that is not in the table keeps -1, and then only the tests on its name can hide it.
    int nRecord = -1;
    for (size_t i = 0; i < vTable.size(); ++i)
        if (vTable[i] == pProperty)
            nRecord = static_cast<int>(i);
    // The style is read from the table being shown rather than from m_nStyle, so the answer
    // follows the values in that table. A table too short to hold the style, or with a null there,
    // counts as blend geometry.
    int nStyle = STITCH_BLEND_GEOMETRY;
    if (static_cast<size_t>(STYLE) < vTable.size() && vTable[STYLE] != nullptr)
        nStyle = vTable[STYLE]->GetInt();
    bool bDisabled = false;
    const bool bAvailable = IsPropertyAvailable(pProperty->GetName(), nRecord, nStyle, bDisabled);
    // This only switches a property off. For the other properties the enabled state is left as the
    // caller set it.
    if (bDisabled)
        pProperty->SetEnabled(false);
    return bAvailable;
}

void CStitchNode::GetPropertyGroups(std::vector<SPropertyGroup>& vGroups)
{
    // A tab collects names by their prefix. The "Weld:" rows have no tab here, in step with
    // IsPropertyAvailable, which refuses them in every style.
    static const DetailKinds::SPropertyTab kTabs[] = {{"Settings", "Settings:"},
                                                      {"Blend", "Blend Region:"},
                                                      {"Band", "Band Region:"},
                                                      {"Lightmap", "Lightmap:"},
                                                      {"LOD", "Dynamic LOD:"}};
    DetailKinds::FillPropertyTabs(vGroups, DetailKinds::AreGeneratorsEdited(), kTabs);
}

void CStitchNode::ResetLightmapValues()
{
    // Works on this node alone, by applying the generator's record to it again.
    // ResetLightmapScalars is the counterpart for the curve in a property table.
    if (m_pGenerator != nullptr)
        m_pGenerator->ApplyRecordToNode(this, LIGHTMAP_WEIGHT);
}

void CStitchNode::ResetLightmapScalars(NodePropertyTable& vTable)
{
    if (CSplineProperty* p = PropertyTableEdits::TableCurve(vTable, LIGHTMAP_WEIGHT))
        PropertyTableEdits::ResetLightmapWeight(*p);
}

void CStitchNode::SaveXml(LumMasterXMLInterface& xml)
{
    // The name has to match the one LoadXml reads, or the saved offset is lost without a message.
    xml.WriteChildFloat("m_fGizmoOffset", m_fGizmoOffset);
    CNode::SaveXml(xml);
}

void CStitchNode::LoadXml(LumMasterXMLInterface& xml)
{
    const float f = xml.ReadChildFloat("m_fGizmoOffset", m_fGizmoOffset);
    // A value that is not finite is refused and the offset the node already has is kept, so a
    // damaged file cannot put a NaN into the gizmo's place.
    m_fGizmoOffset = std::isfinite(f) ? f : m_fGizmoOffset;
    CNode::LoadXml(xml);
    // Comes last so that the rebuild it asks for, of the parent's surface as well as of the
    // stitch, sees the loaded values.
    Invalidate();
}

bool CStitchNode::IsActionProperty(LumProperty* pProperty)
{
    // The null test is needed for more than the base call: if GetEditProperty gave null for one of
    // the records, a null argument would compare equal and pass for a button. The comparison is by
    // identity, so a property of the same name on another node is left to the base class.
    if (pProperty != nullptr)
        for (int nRecord : {TOOL_CENTER, TOOL_ORIENT, GENERATE_TEXTURES})
            if (pProperty == GetEditProperty(nRecord))
                return true;
    return CNode::IsActionProperty(pProperty);
}

// ---- Kind answers ----

float CStitchNode::GetLength() const
{
    // A stitch has no length of its own and answers with its parent's, or 0 when it has no parent.
    const CNode* pParent = GetParentNode();
    return pParent != nullptr ? pParent->GetLength() : 0.0f;
}

bool CStitchNode::GetChildShaping(int& nIndex, float& fLength, float& fClearanceRadius) const
{
    // The index is written even when the answer is false; fLength and fClearanceRadius are then
    // left as the caller had them. Only the blend geometry style at a valid position shapes
    // children.
    nIndex = 0;
    if (m_nStyle != STITCH_BLEND_GEOMETRY || !HasValidPosition())
        return false;
    const float R = m_sShape.m_fOuterRadius;
    // Both settings are multiples of the stitch's outer radius. With the template's values, 1 for
    // the shaping and 1.2 for the clearance, a radius of 2 gives a length of 2 and a clearance
    // radius of 2.4. The floor of 0.001 keeps the length above zero when the radius or the setting
    // is 0.
    fLength = std::max(GetFloatValue(CHILD_SHAPING) * R, 0.001f);
    fClearanceRadius = GetFloatValue(BLEND_CLEARANCE) * R;
    return true;
}

bool CStitchNode::GetStitchTarget(int& nIndex, LumVector3& vecPoint, float& fValue) const
{
    float fClearance = 0.0f;
    // The shaping length travels out through fValue, while the clearance radius is dropped;
    // AdjustStitchValue fetches that one itself. On false vecPoint stays unwritten.
    if (!GetChildShaping(nIndex, fValue, fClearance))
        return false;
    vecPoint = m_vecPosition;
    return true;
}

float CStitchNode::EvaluateChildShaping(float t) const { return SampleCurve(CHILD_SHAPING, t); }

float CStitchNode::AdjustStitchValue(float t, float fRadius) const
{
    int nIndex = 0;
    float fLength = 0.0f, fClearance = 0.0f;
    // Written as a negated range test so that a NaN also returns the radius unchanged. At t = 1
    // the child has left the shaped stretch and keeps its own radius.
    if (!GetChildShaping(nIndex, fLength, fClearance) || !(t >= 0.0f && t < 1.0f))
        return fRadius;
    const float w = std::min(std::max(EvaluateChildShaping(t), 0.0f), 1.0f);
    // Moves from the child's radius to the clearance radius by the curve's value: a radius of 1, a
    // clearance of 2.4 and a weight of 0.5 give 1.7. Weight 0 keeps the child's radius and weight
    // 1 gives the clearance in full.
    const float f = fRadius + (fClearance - fRadius) * w;
    // A result that is zero, negative or not finite falls back to the radius passed in, so a
    // clearance of zero cannot collapse the child.
    return std::isfinite(f) && f > 0.0f ? f : fRadius;
}

void CStitchNode::Invalidate()
{
    // The stitch's region is cut out of the parent's surface mesh, so a change here makes that
    // mesh stale as well. Invalidating only the stitch would leave the parent with the old hole.
    if (CNode* pParent = GetParentNode())
        if (CNode* pSurface = AttachOf(*pParent).GetSurfaceNode(*pParent))
            pSurface->Invalidate();
    CNode::Invalidate();
}

void CStitchNode::GetAnchorColor(float afColor[3], float fPosition, int nAnchorIndex, bool bAttachMode,
                                 const LumVector3& vecPoint) const
{
    if (const CNode* pParent = GetParentNode())
        return AnchorColorAt(*pParent, afColor, fPosition, nAnchorIndex, bAttachMode, vecPoint);
    afColor[0] = afColor[1] = afColor[2] = 0.0f;
}

bool CStitchNode::IntersectRay(const LumVector3& vecOrigin, const LumVector3& vecDirection, float& fDistance)
{
    CNode* pParent = GetParentNode();
    CNode* pSurface = pParent != nullptr ? AttachOf(*pParent).GetSurfaceNode(*pParent) : nullptr;
    if (pSurface == nullptr || !AttachOf(*pSurface).IntersectRay(*pSurface, vecOrigin, vecDirection, fDistance))
        return false;
    // The stitch has no surface of its own to hit, so the ray is tested against the parent's, and
    // a hit beyond the top plane is turned down. A hit exactly on the plane counts. After such a
    // refusal fDistance still holds the parent's hit, so read it only when the answer is true.
    return !(PlaneDistance(m_sShape.m_afTopPlane, vecOrigin + vecDirection * fDistance) > 0.0f);
}

bool CStitchNode::FindAttachPoint(float, float, int, LumVector3& vecPosition, LumMatrix3& matFrame,
                                  LumMatrix3& matAttachFrame, float& fParameter, float& fRadius, const SChildPlacement*,
                                  uint32_t, CGenerator*, bool)
{
    // The placement arguments are ignored: the children start at one point, the stitch's centre,
    // with its frame and inner radius, whatever position or angle was asked for.
    vecPosition = m_vecPosition;
    matFrame = m_matFrame;
    matAttachFrame = m_matFrame;
    fParameter = 0.0f;
    fRadius = m_sShape.m_fInnerRadius;
    return true;
}

// ---- Output ----

void CStitchNode::ComputeSlice(int nLod, int nRow, int nSlice, int nSliceCount)
{
    // Hidden and deleted nodes offer nothing, and a column takes only its own nodes.
    CGenerator* pGenerator = GetGenerator();
    // The test of nSliceCount has to stand before the remainder, which would otherwise divide by
    // zero. Rows are dealt out in turn: with 4 slices, row 6 belongs to slice 2 and the other
    // three skip it.
    if (pGenerator == nullptr || DetailKinds::IsHiddenOrGone(*this, false) || nSliceCount <= 0 || nRow % nSliceCount != nSlice)
        return;
    std::vector<CNodeSkin*> vSkins;
    BuildLodGeometry(nLod, vSkins);
    SThreeSkinLod* pRecord = GetLodRecord(nLod);
    if (pRecord == nullptr)
        return;
    const LumBoundingBox& box = GetBoundingBox();
    for (CNodeSkin* pSkin : vSkins)
    {
        int32_t nMaterial = 0;
        // The skins of a level are 0 for the parent's part, 1 for the band and 2 for the child's
        // part. A band that has no material of its own borrows the child's. The ring indicator
        // matches none of the three and keeps material 0.
        if (pSkin == &pRecord->m_acSkins[0])
            nMaterial = m_nParentMaterialId;
        else if (pSkin == &pRecord->m_acSkins[2])
            nMaterial = m_nChildMaterialId;
        else if (pSkin == &pRecord->m_acSkins[1])
            nMaterial = m_nBandMaterialId > 0 ? m_nBandMaterialId : m_nChildMaterialId;
        if (box.IsValid())
            pSkin->SetBounds(box);
        // The blend region fades by its opacity (float 22), like a branch's weld blend.
        const int nKind = m_nStyle == STITCH_BLEND_GEOMETRY && pSkin == &pRecord->m_acSkins[0]
                              ? GeometryKind::BRANCH_BLEND
                              : GeometryKind::BRANCH;
        // A negative material number becomes 0 before the cast, since -1 would turn into
        // 4294967295.
        pGenerator->FindOrCreateRenderCacheEntry(nKind, nRow, BAND_MATERIAL, nLod, nSlice,
                                                 static_cast<uint32_t>(nMaterial < 0 ? 0 : nMaterial), pSkin, 0, 0, 0);
    }
}

SThreeSkinLod* CStitchNode::GetLodRecord(int nLevel)
{
    return FindThreeSkinLevel(m_cLod0, m_pLods, nLevel);
}

void CStitchNode::SetLodCount(int nCount)
{
    // Pointers that GetLodRecord gave for the old lower levels are dead after this. The new levels
    // hold no geometry from the old ones, so BuildLod has to run for them again.
    m_pLods.reset();
    m_pLods = MakeThreeSkinLevels(nCount);
}

void CStitchNode::BuildLod(int nLevel, float)
{
    if (!PrepareLevelBuild(*this, m_pLods != nullptr, nLevel))
        return;
    SThreeSkinLod* pRecord = GetLodRecord(nLevel);
    if (pRecord == nullptr)
        return;
    // Each level starts as a copy of level 0, so the early returns below still leave it with
    // usable skins.
    for (int k = 0; k < SThreeSkinLod::SKIN_COUNT; ++k)
        pRecord->m_acSkins[k].Assign(m_cLod0.m_acSkins[k]);
    // BuildLodGeometry reads this flag and offers nothing for such a level, not even the ring
    // indicator.
    pRecord->SetSkipped(!HasValidPosition());
    if (!HasValidPosition() || (m_nStyle != STITCH_BLEND_GEOMETRY && m_nStyle != STITCH_CUT))
        return;
    // The parent part is cut again from the parent's mesh of this level, which loses the
    // region as its level-0 mesh did; without such a mesh the level keeps the level-0 copy.
    CNode* pParent = GetParentNode();
    CNode* pSurface = pParent != nullptr ? AttachOf(*pParent).GetSurfaceNode(*pParent) : nullptr;
    CNodeSkin* pReference = nullptr;
    CNodeSkin* pSkin = nullptr;
    // The order counts: pSkin is null until GetStitchSkins has succeeded, and its index count may
    // be read only after that.
    if (!CanBeStitched(pSurface) || !GetStitchSkins(pSurface, nLevel, pReference, pSkin) ||
        pSkin->m_uiNumIndices == 0)
        return;
    const LumBoundingBox box = GetBoundingBox();
    const int32_t nParentMaterial = m_nParentMaterialId;
    // Replaces the copied parent part. The shaping must follow it because it works on the freshly
    // cut skin; a cut stitch leaves the region as it was cut.
    BuildParentRegion(pRecord->m_acSkins[0], nLevel, pSurface);
    if (m_nStyle == STITCH_BLEND_GEOMETRY)
        ShapeBlendRegion(pRecord->m_acSkins[0]);
    // The node's box and material stay those of level 0.
    SetBoundingBox(box);
    m_nParentMaterialId = nParentMaterial;
}

void CStitchNode::BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut)
{
    SThreeSkinLod* pRecord = GetLodRecord(nLod);
    if (pRecord == nullptr || pRecord->IsSkipped() || DetailKinds::IsHiddenOrGone(*this, false))
        return;
    // Skins without triangles are held back here, so the caller gets only skins it can draw. The
    // pointers stay the node's property.
    const auto Offer = [&](CNodeSkin& skin) {
        if (skin.m_uiNumIndices > 0)
            vOut.push_back(&skin);
    };
    Offer(m_cRingIndicator);
    if (m_nStyle == STITCH_TEXTURE_BAND || m_nStyle == STITCH_DISABLED)
    {
        Offer(pRecord->m_acSkins[0]);
        Offer(pRecord->m_acSkins[2]);
        Offer(pRecord->m_acSkins[1]);
    }
    else
        Offer(pRecord->m_acSkins[0]);
}

void CStitchNode::CollectSkins(std::vector<CNodeSkin*>& vSkins)
{
    if (DetailKinds::IsHiddenOrGone(*this, false))
        return;
    // Without a valid position the indicator is the only thing handed out, and with one it is left
    // out. Unlike BuildLodGeometry, this method reads level 0 only and adds the part skins even
    // when they are empty.
    if (!HasValidPosition())
    {
        if (m_cRingIndicator.m_uiNumVertices > 0)
            vSkins.push_back(&m_cRingIndicator);
        return;
    }
    if (m_nStyle == STITCH_TEXTURE_BAND || m_nStyle == STITCH_DISABLED)
    {
        vSkins.push_back(&m_cLod0.m_acSkins[0]);
        vSkins.push_back(&m_cLod0.m_acSkins[2]);
        vSkins.push_back(&m_cLod0.m_acSkins[1]);
    }
    else
        vSkins.push_back(&m_cLod0.m_acSkins[0]);
}

void CStitchNode::AddToExportGeometry(CTreeGeometry& geometry)
{
    SThreeSkinLod* pRecord = GetLodRecord(geometry.m_Settings.m_nCurrentLod);
    if (!IsNodeExported(*this, geometry.m_Settings) || pRecord == nullptr)
        return;
    const CNode* pParent = GetParentNode();
    // The whole stitch follows one bone, the parent's at the stitch's start position, so it moves
    // as a rigid piece with the parent. Without a parent the bone is 0.
    const int32_t nBone = pParent != nullptr ? BoneIdAt(*pParent, GetClampedStartPercent(), GetSeedId()) : 0;
    const auto Add = [&](CNodeSkin& skin, int32_t nMaterial, int nPart, CNodeSkin* pSeam, int32_t nSeamMaterial) {
        if (skin.m_uiNumIndices == 0)
            return;
        // The bone goes into the skin's own side records, not into a copy, and must be there
        // before the chunk is made from the skin.
        for (uint32_t i = 0; i < skin.m_uiNumVertices; ++i)
            skin.m_pSideRecords[i].m_nBoneId = nBone;
        SGeometryChunk chunk = MakeNodeChunk(*this, LIGHTMAP_WEIGHT, kExportBranch, nPart, skin, nMaterial);
        if (pSeam != nullptr && pSeam->m_uiNumIndices > 0)
        {
            chunk.m_pSeamMesh = pSeam;
            chunk.m_nSeamMaterialId = nSeamMaterial < 0 ? 0 : nSeamMaterial;
        }
        geometry.AddChunk(chunk);
    };
    SThreeSkinLod& record = *pRecord;
    switch (m_nStyle)
    {
    case STITCH_BLEND_GEOMETRY:
    case STITCH_CUT:
        // One chunk carries the region, with skin 1 attached as its seam mesh in the same
        // material. An empty seam is left off by Add.
        Add(record.m_acSkins[0], m_nParentMaterialId, 0, &record.m_acSkins[1], m_nParentMaterialId);
        break;
    case STITCH_TEXTURE_BAND:
        // While the band has no material yet, or its textures are being made, the band is exported
        // as its child-side source with the blend skin as seam instead of the finished parts. The
        // test on skin 1 makes sure there is a band at all.
        if (m_nBandMaterialId <= 0 || m_bGeneratingTextures)
        {
            if (record.m_acSkins[1].m_uiNumIndices > 0)
                Add(m_cChildBandSource, m_nChildMaterialId, 0, &m_cBlendSkin, m_nBlendMaterialId);
        }
        else
        {
            // With a band material the three skins go out as parts 0, 1 and 2: band, parent and
            // child, an order that differs from the skin numbers.
            Add(record.m_acSkins[1], m_nBandMaterialId, 0, nullptr, 0);
            Add(record.m_acSkins[0], m_nParentMaterialId, 1, nullptr, 0);
            Add(record.m_acSkins[2], m_nChildMaterialId, 2, nullptr, 0);
        }
        break;
    // A disabled stitch ends here and exports nothing, although its skins are still offered for
    // drawing.
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// The kind

namespace {
// A stitch joins its children: they shape their starts toward its centre and do not weld.
class CStitchJoining final : public CNodeJoining
{
public:
    // The cast is unchecked. It holds because this table is installed only in the stitch's own
    // kind, so the nodes passed in are stitch nodes; installing it in another kind would break
    // that.
    static const CStitchNode& Of(const CNode& node) { return static_cast<const CStitchNode&>(node); }

    bool JoinsChildren(const CNode& node) const override { return Of(node).JoinsChildren(); }
    bool GetShapingTarget(const CNode& node, int& nIndex, LumVector3& vecPoint, float& fLength) const override
    {
        return Of(node).GetStitchTarget(nIndex, vecPoint, fLength);
    }
    float ShapeChildRadius(const CNode& node, float t, float fRadius) const override
    {
        // For styles other than blend geometry this hands the radius back unchanged.
        return Of(node).AdjustStitchValue(t, fRadius);
    }
    bool KeepsExtensionMaterial(const CNode& node) const override { return Of(node).IsStitchExtensionBlocker(); }
};

// The tables from here on hold no state and serve every stitch node at once. The descriptor below
// stores their addresses as constant expressions, which requires static storage, so they cannot
// become locals or members of a node.
const CStitchJoining kJoining{};
// A stitch builds its band before the children's bones.
const TNodeBones<CStitchNode> kBones{};
const TNodeLevels<CStitchNode> kLevels{};
const TNodeGeneratorEditing<CStitchNode> kGeneratorEditing{};
const TNodeChildren<CStitchNode> kChildren{};
const TNodeWind<CStitchNode> kWind{};
const TNodePropertyTables<CStitchNode> kPropertyTables{};
class CStitchChanges : public CNodeChanges
{
public:
    void ScaleValues(CNode& node, float fFactor, const std::string&) const override
    {
        // Relies on the same rule as the joining table: only stitch nodes reach it through their
        // kind. The name argument is ignored.
        static_cast<CStitchNode&>(node).ScaleOwnValues(fFactor);
    }
};
const CStitchChanges kChanges{};
// The buttons of the stitch's generators.
const TNodeHandles<CStitchNode> kHandles{};
// A stitch's band.
const TNodeGeometry<CStitchNode> kGeometry{};
// The initialisers must follow the order in which SNodeKind declares its members. A member not
// named here keeps its default, so a new capability table takes effect only once it is listed.
constexpr SNodeKind kStitchKind{
    .m_uiFileId = 16,
    .m_szTypeName = "Stitch",
    .m_szClassName = "CStitchNode",
    .m_szDisplayName = "Stitch",
    .m_classId = DetailKinds::MeshClassId(),
    .m_pfnCreate = &CreateNodeOfKind<CStitchNode>,
    .m_szIcon = "generator_stitch_node.tga",
    .m_uiFlags = NODE_KIND_TAKES_CHILDREN | NODE_KIND_BETA | NODE_KIND_JOINS_PARENT | NODE_KIND_LOD_INTO_PARENT,
    .m_pPropertyTables = &kPropertyTables,
    .m_pChanges = &kChanges,
    .m_pJoining = &kJoining,
    .m_pLevels = &kLevels,
    .m_pChildren = &kChildren,
    .m_pBones = &kBones,
    .m_pWind = &kWind,
    .m_pHandles = &kHandles,
    .m_pGeneratorEditing = &kGeneratorEditing,
    .m_pGeometry = &kGeometry,
};
} // namespace

// Gives the same object as GetKind, so the kind can be had without a node and the two answers
// compare equal by address.
const SNodeKind& StitchKind()
{
    return kStitchKind;
}

const SNodeKind& CStitchNode::GetKind() const
{
    return kStitchKind;
}
