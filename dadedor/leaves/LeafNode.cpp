// The leaf node: construction and identity, values and curves, the property rules and tabs,
// the generator-property hooks, file data, choices and the level-of-detail test.
#include "dadedor/leaves/LeafNode.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "dadedor/assets/Assets.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/PropertyChanges.h"
#include "dadedor/leaves/LeafValues.h"
#include "dadedor/node_core/NodeCollisionPass.h"
#include "dadedor/node_core/NodeColumns.h"
#include "dadedor/node_core/NodeGeneratorEditing.h"
#include "dadedor/node_core/NodeGeometry.h"
#include "dadedor/node_core/NodeHandles.h"
#include "dadedor/node_core/NodePasses.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumBase64.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumMasterXMLInterface.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

using namespace LeafValue;

namespace {

// Plain substring search: the text may sit anywhere in the name, not just at its start.
bool NameHas(const std::string& name, const char* psz) { return name.find(psz) != std::string::npos; }

// A property belongs to a hidden group when its name contains one of these prefixes. Both property
// rules use this as their last test, so it decides only for rows that no earlier rule has
// answered.
bool IsHiddenGroup(const std::string& name)
{
    return NameHas(name, "Season:") || NameHas(name, "Growth:") || NameHas(name, "Lightmap:") ||
           NameHas(name, "Level of Detail:");
}

// Gives null for an index outside the table, an empty entry or a property that is not a spline,
// since dynamic_cast turns the last two into null. The hooks below test that one result instead of
// checking the table themselves.
CSplineProperty* TableCurve(NodePropertyTable& vTable, int n)
{
    return (n >= 0 && static_cast<size_t>(n) < vTable.size()) ? dynamic_cast<CSplineProperty*>(vTable[n]) : nullptr;
}

// Bounds-checked read. A null result means the index is out of range or the entry is empty.
LumProperty* TableEntry(NodePropertyTable& vTable, int n)
{
    return (n >= 0 && static_cast<size_t>(n) < vTable.size()) ? vTable[n] : nullptr;
}

// The LOD basis pairs. Written only by the serial preparation of a compute (before the level
// walk) and read by the builds; each entry also keeps the "Leaves:Size" property it was made
// from, so that a generator made at a deleted one's address never reads the old pair.
struct SLodBasis
{
    const LumProperty* m_pSizeProperty = nullptr;
    float m_fMax = 0.0f;
    float m_fMin = 0.0f;
};

// A function-local static is built on first use, and the language makes that construction
// thread-safe. Access to the map itself is not covered by this, so callers hold BasisMutex() while
// they touch it.
std::map<const CGenerator*, SLodBasis>& BasisMap()
{
    static std::map<const CGenerator*, SLodBasis> s_map;
    return s_map;
}

std::mutex& BasisMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

// Buttons do nothing while the document loads, reads an object or undoes.
bool DocumentBusy(const CTreeModel* pModel)
{
    // A node without a model does not count as busy.
    return pModel != nullptr && pModel->GetActivity().IsRestoring();
}

}  // namespace

// The two %s take the template's name and then the generator's name, in the order ComputeLods
// passes them.
const char* const CLeafNode::kMissingBasisMessage =
    "<error>[INTERNAL ERROR - %s]Failed to find LOD basis data for generator '%s'.\n";

CLeafNode::CLeafNode() = default;

// Deleting the skins held by unique_ptr needs the complete CNodeSkin type, which this source file
// includes. Both members are released before the base class destructors run.
CLeafNode::~CLeafNode()
{
    m_pHitBuffer.reset();
    m_vLods.clear();
}

// The words are the GUID's bytes read as little-endian integers. The second word holds the group
// 4B6D above 874D, and the bytes BB 26 F6 6D become 0x6DF626BB. The class id in the kind table
// below is packed the same way but is a different id.
LumTypeId CLeafNode::GetTypeId() const
{
    // {19E97B12-874D-4B6D-BB26-F66D425C9830} in its stored byte order, four words.
    return LumMakeTypeId(0x19E97B12u, 0x4B6D874Du, 0x6DF626BBu, 0x30985C42u);
}

// ---- Values and curves ----

int32_t CLeafNode::GetTriState(int nIndex) const
{
    // An index out of range, a value with no edit and an edit other than 1 or 2 all read as 0, so
    // callers need to handle just three states.
    if (nIndex < 0 || nIndex >= COUNT)
        return 0;
    const SNodeEdit* pEdit = m_aValues[nIndex].FindEdit(m_vEdits);
    if (pEdit == nullptr)
        return 0;
    const int32_t n = pEdit->GetInt();
    return (n == 1 || n == 2) ? n : 0;
}

bool CLeafNode::HasLeafEdits() const { return HasEditTable(); }

float CLeafNode::GetDistanceSpan() const
{
    // The inner max stops a maximum below the minimum from giving a negative span. Maximum 5 and
    // minimum 2 give 4, while maximum 1 and minimum 2 give 1, so finite values yield at least 1.
    const float fMax = GetFloatValue(MAX_DISTANCE), fMin = GetFloatValue(MIN_DISTANCE);
    return 1.0f + (std::max(fMax, fMin) - fMin);
}

// ---- Property rules and tabs ----

bool CLeafNode::IsPropertyShown(LumProperty* pProperty)
{
    // Null is turned away first, so the pointer comparisons below cannot match a property that
    // GetEditProperty fails to find.
    if (pProperty == nullptr || pProperty == GetCommonProperty(PROP_NUM_CHILDREN))
        return false;
    // Raw value indices of rows hidden on a single leaf whatever its other values are. They
    // include the distance rule (15 to 17), the card offsets (6 to 9) and the collision button
    // (35).
    for (int n : {15, 16, 17, 6, 7, 8, 9, 43, 52, 35})
        if (pProperty == GetEditProperty(n))
            return false;
    // The orientation mode picks one of two row sets: 0 shows alignment and hang, 1 shows the four
    // sensitivity rows. With another mode both sets are hidden.
    const int32_t nMode = GetEnumValue(ORIENTATION);
    if (pProperty == GetEditProperty(ALIGNMENT) || pProperty == GetEditProperty(HANG))
        return nMode == 0;
    for (int n : {int(SENS_PARENT), int(SENS_SKY), int(SENS_ANGLE), int(SENS_PARENT_AMOUNT)})
        if (pProperty == GetEditProperty(n))
            return nMode == 1;
    if (pProperty == GetEditProperty(GLOBAL_REFERENCE))
        return GetEnumValue(GLOBAL_STYLE) == 0;
    if (pProperty == GetEditProperty(GLOBAL_ANCHOR))
        return GetEnumValue(GLOBAL_STYLE) == 1;
    return !IsHiddenGroup(pProperty->GetName());
}

// The generator's counterpart of IsPropertyShown. It reads the deciding values from vTable instead
// of the node, and besides its answer it has a side effect: some rows are enabled or disabled on
// the way. The two bool parameters are not used.
bool CLeafNode::GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool, bool)
{
    if (pProperty == nullptr)
        return false;
    // Compares by address. pProperty is known to be non-null here, so a missing table entry cannot
    // match.
    const auto Is = [&](int n) { return pProperty == TableEntry(vTable, n); };
    // A missing entry reads as 0, and BoolOf likewise reads it as false, so a short table behaves
    // as if these choices were at their zero setting.
    const auto IntOf = [&](int n) {
        LumProperty* p = TableEntry(vTable, n);
        return p != nullptr ? p->GetInt() : 0;
    };
    const auto BoolOf = [&](int n) {
        LumProperty* p = TableEntry(vTable, n);
        return p != nullptr && p->GetRawValue().m_ucBool != 0;
    };
    for (int n : {int(DISTANCE), int(IGNORE_SPREAD), int(OFFSET_A), int(OFFSET_B), int(OFFSET_C), int(OFFSET_D), 43, 52,
                  int(LOD_KEEP_OVERRIDE)})
        if (Is(n))
            return false;
    // Welding swaps which rows can be edited: the distance rows are enabled without it, surface
    // adhesion with it. SetEnabled is called for both outcomes, so a row recovers when the weld is
    // switched back. These rows do not return here but go on to the group test at the end, so
    // disabling one does not hide it.
    const bool bWeld = BoolOf(WELD);
    if (Is(MAX_DISTANCE) || Is(MIN_DISTANCE) || Is(EXPONENT))
        pProperty->SetEnabled(!bWeld);
    if (Is(SIZE))
        pProperty->SetEnabled(!BoolOf(USE_ACTUAL_SIZE));
    if (Is(SURFACE_ADHESION))
        pProperty->SetEnabled(bWeld);
    if (Is(HANG) || Is(ALIGNMENT))
        return IntOf(ORIENTATION) == 0;
    if (Is(SENS_PARENT) || Is(SENS_SKY) || Is(SENS_ANGLE) || Is(SENS_PARENT_AMOUNT))
        return IntOf(ORIENTATION) == 1;
    if (Is(GLOBAL_REFERENCE))
        return IntOf(GLOBAL_STYLE) == 0;
    if (Is(GLOBAL_ANCHOR))
        return IntOf(GLOBAL_STYLE) == 1;
    return !IsHiddenGroup(pProperty->GetName());
}

void CLeafNode::GetPropertyGroups(std::vector<SPropertyGroup>& vGroups)
{
    // The list is rebuilt from nothing, so calling this again on the same vector does not add the
    // tabs twice.
    vGroups.clear();
    LumSysApp* pApp = LumSysApp::GetInstance();
    // The "Gen" tab is added when there is no application object or its edit mode is below 4.
    if (pApp == nullptr || pApp->GetEditMode() < 4)
        AddPropertyGroup(vGroups, "Gen", "Generation:");
    AddPropertyGroup(vGroups, "Placement", "Generation:|Placement:|Leaves:|Meshes:");
    AddPropertyGroup(vGroups, "Meshes", "Leaves:|Meshes:");
    AddPropertyGroup(vGroups, "Cards", "Leaves:|Cards:");
    AddPropertyGroup(vGroups, "Lighting", "Normal|Ambient|Lighting|Lightmap");
    AddPropertyGroup(vGroups, "LOD", "Level of Detail:");
    AddPropertyGroup(vGroups, "Animation", "Wind|Growth|Season");
}

void CLeafNode::GetGeneratorPropertyGroups(std::vector<SPropertyGroup>& vGroups, NodePropertyTable&)
{
    GetPropertyGroups(vGroups);
}

// ---- Generator-property hooks ----

void CLeafNode::ResetWindCurves(NodePropertyTable& vTable)
{
    CSplineProperty* p = TableCurve(vTable, WIND_SCALAR);
    if (p == nullptr)
        return;
    p->m_fValue = 1.0f;
    p->m_fVariance = 0.0f;
    // Preset 1 replaces just the first parent curve. Further entries in the list stay as they are.
    LumBezierSpline curve;
    curve.SetPreset(1);
    if (p->m_vecParentCurves.empty())
        p->m_vecParentCurves.push_back(curve);
    else
        p->m_vecParentCurves[0] = curve;
    // EnsureCurve has to come before the profile curve is dereferenced. The profile is then
    // emptied and rebuilt from two control points, running from (0, 0) to (1, 1).
    p->EnsureCurve();
    p->m_pProfileCurve->Reset();
    p->m_pProfileCurve->AddControlPoint(LumVector2{0.0f, 0.0f}, LumVector2{1.0f, 0.0f}, 0.5f);
    p->m_pProfileCurve->AddControlPoint(LumVector2{1.0f, 1.0f}, LumVector2{0.25f, 1.0f}, 0.75f);
    // Reported once, after value, variance and both curves are set, so that the edit covers the
    // finished state.
    p->OnEdited();
}

void CLeafNode::ResetLightmapScalars(NodePropertyTable& vTable)
{
    if (CSplineProperty* p = TableCurve(vTable, LIGHTMAP_WEIGHT))
    {
        p->m_fValue = 0.0f;
        // EnsureListCurve comes first because the next line indexes entry 0 of the list.
        p->EnsureListCurve();
        p->m_vecParentCurves[0].SetPreset(1);
        p->OnEdited();
    }
}

void CLeafNode::OnGeneratorProperties(NodePropertyTable& vTable, int nLevel, int nFlag)
{
    const bool bForce = nFlag != 0;
    CSplineProperty* pScalar = TableCurve(vTable, WIND_SCALAR);
    // This branch returns before the group is written. With nLevel 3 and a scalar of 0.7, the
    // scalar becomes 0 and the group keeps its old value. A scalar already at 0 is not reported as
    // edited again.
    if (nLevel > 1)
    {
        if (pScalar != nullptr && pScalar->m_fValue != 0.0f)
        {
            pScalar->m_fValue = 0.0f;
            pScalar->OnEdited();
        }
        return;
    }
    if (LumProperty* pGroup = TableEntry(vTable, WIND_GROUP))
        pGroup->SetInt(nLevel);
    // Level 0 without the flag stops after setting the group and keeps the curve. The scalar's
    // value is not changed here, just its profile curve; ResetWindCurves is the method that sets
    // the value to 1.
    if ((nLevel == 1 || bForce) && pScalar != nullptr)
    {
        pScalar->EnsureCurve();
        pScalar->m_pProfileCurve->SetPreset(1);
        pScalar->OnEdited();
    }
}

void CLeafNode::ResetWindValues()
{
    // The leaf's value is taken again from its generator's record for this index. A leaf without a
    // generator keeps what it has.
    if (m_pGenerator != nullptr)
        m_pGenerator->ApplyRecordToNode(this, WIND_SCALAR);
}

void CLeafNode::ResetLightmapValues()
{
    if (m_pGenerator != nullptr)
        m_pGenerator->ApplyRecordToNode(this, LIGHTMAP_WEIGHT);
}

// ---- Change reactions ----

void CLeafNode::Update()
{
    if (IsDeleted())
        return;
    // The changed records, read before the node base turns them into edits.
    std::vector<int> vChanged;
    // The indices are collected in ascending order, which the loop after the base update relies
    // on.
    if (HasNodeProperties())
        for (int n = 0; n < COUNT; ++n)
            if (PropertyOrCellChanged(GetEditProperty(n)))
                vChanged.push_back(n);
    // The base update must run after the scan above, because a record it has already turned into
    // an edit would no longer show up as changed.
    CNode::Update();
    const PropertyRecordTable& records = GetPropertyRecords();
    LumSysApp* pApp = LumSysApp::GetInstance();
    bool bBar = false;
    for (int n : vChanged)
    {
        // The indices ascend, so once one lies beyond the record table the rest do too, and the
        // loop can end.
        if (static_cast<size_t>(n) >= records.size())
            break;
        const SPropertyRecord& record = records[static_cast<size_t>(n)];
        // A plain enumeration asks for a property-bar refresh whether or not the leaf is selected,
        // and skips the invalidation flags below.
        if (record.m_bPlainEnumeration)
        {
            if (pApp != nullptr)
                pApp->RequestPropertyBarRefresh(true, false);
            continue;
        }
        // Invalidating the node takes precedence; the geometry flag is looked at just when the
        // node flag is not set.
        if (record.m_bInvalidatesNode)
            Invalidate();
        else if (record.m_bInvalidatesGeometry)
            InvalidateGeometry();
        // The wish is gathered over all changed records, so several changes lead to one refresh
        // request after the loop.
        bBar = bBar || record.m_bRefreshBarWhenSelected;
    }
    if (bBar && IsSelected() && pApp != nullptr)
        pApp->RequestPropertyBarRefresh(true, false);
}

// ---- Buttons ----

bool CLeafNode::IsActionProperty(LumProperty* pProperty)
{
    if (pProperty != nullptr && HasNodeProperties() &&
        (pProperty == GetEditProperty(EDIT_COLLISION) || pProperty == GetEditProperty(EDIT_WIND)))
        return true;
    return CNode::IsActionProperty(pProperty);
}

void CLeafNode::OnActionProperty(LumProperty* pProperty)
{
    if (DocumentBusy(GetModel()))
        return;
    // After the wind button is handled, control still goes on to the base class. While the
    // document is busy, neither runs.
    if (pProperty != nullptr && HasNodeProperties() && pProperty == GetEditProperty(EDIT_WIND))
        EditGlobalWind();
    CNode::OnActionProperty(pProperty);
}

bool CLeafNode::IsGeneratorActionProperty(LumProperty* pProperty, NodePropertyTable& vTable)
{
    // Buttons are recognised by address in the table passed in, so pProperty must come from that
    // same table.
    return pProperty != nullptr &&
           (pProperty == TableEntry(vTable, EDIT_COLLISION) || pProperty == TableEntry(vTable, EDIT_WIND));
}

void CLeafNode::OnPropertyButton(LumProperty* pProperty, NodePropertyTable& vTable)
{
    if (pProperty == nullptr || DocumentBusy(GetModel()))
        return;
    if (pProperty == TableEntry(vTable, EDIT_COLLISION))
        EditLeafCollision();
    else if (pProperty == TableEntry(vTable, EDIT_WIND))
        EditGlobalWind();
}

void CLeafNode::EditGlobalWind()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp == nullptr)
        return;
    // Everything is deselected first; done after the fan is selected, this would drop the fan as
    // well. Without a fan in the model the selection stays empty, and the scene change is still
    // reported.
    pApp->SelectAll(false);
    if (CTreeModel* pModel = GetModel())
        if (CFan* pFan = pModel->GetFan())
            pFan->SetSelected(true);
    pApp->RequestPropertyFilter(std::string());
    pApp->SceneChanged();
}

void CLeafNode::EditLeafCollision()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pApp == nullptr)
        return;
    pApp->RequestPropertyFilter("Leaf Collision");
    // Deselecting comes before the Tree generator is selected, for the same reason as in
    // EditGlobalWind.
    pApp->SelectAll(false);
    if (CTreeModel* pModel = GetModel())
        if (CGenerator* pTree = pModel->FindTreeGenerator())
            pTree->SetSelected(true);
    pApp->SceneChanged();
}

void CLeafNode::PrepareGeneratorProperties(CGenerator* pGenerator, NodePropertyTable& vTable)
{
    PrepareLodBasis(pGenerator, vTable);
}

// ---- Level of detail ----

void CLeafNode::PrepareLodBasis(const CGenerator* pGenerator, NodePropertyTable& vTable)
{
    // Without a generator or a spline at the size index nothing is stored, so an entry in the map
    // always has a non-null size property. ComputeLods depends on that.
    CSplineProperty* p = TableCurve(vTable, SIZE);
    if (pGenerator == nullptr || p == nullptr)
        return;
    p->EnsureListCurve();
    const LumBezierSpline& curve = p->m_vecParentCurves[0];
    // The samples are brought up to date before they are read, so the extremes below belong to the
    // current curve.
    curve.UpdateSamples(false);
    // With no samples both factors stay 1 and the range comes from value and variance alone.
    // Otherwise they become the curve's highest and lowest sample.
    float cMax = 1.0f, cMin = 1.0f;
    const std::vector<LumVector2>& vSamples = curve.GetSamples();
    if (!vSamples.empty())
    {
        cMax = -FLT_MAX;
        cMin = FLT_MAX;
        for (const LumVector2& s : vSamples)
        {
            cMax = std::max(cMax, s.y);
            cMin = std::min(cMin, s.y);
        }
    }
    // The absolute value keeps a negative variance from narrowing the range. With value 10,
    // variance 2 and samples from 0.5 to 1, the pair is 10 x 1 + 2 = 12 and 10 x 0.5 - 2 = 3.
    const float v = p->m_fValue, w = std::fabs(p->m_fVariance);
    SLodBasis basis;
    basis.m_pSizeProperty = p;
    basis.m_fMax = v * cMax + w;
    basis.m_fMin = v * cMin - w;
    // The lock is taken just for the store, after the curve work is done. Preparing the same
    // generator again overwrites its entry.
    std::lock_guard<std::mutex> lock(BasisMutex());
    BasisMap()[pGenerator] = basis;
}

bool CLeafNode::ComputeLods(const CGenerator* pGenerator, std::pair<float, float>& basis)
{
    {
        // The inner block limits the lock to the lookup, so the mutex is free again before the
        // message below is printed.
        std::lock_guard<std::mutex> lock(BasisMutex());
        auto it = BasisMap().find(pGenerator);
        const LumProperty* pSize = nullptr;
        if (pGenerator != nullptr && static_cast<size_t>(SIZE) < pGenerator->m_vProperties.size())
            pSize = pGenerator->m_vProperties[SIZE];
        // The entry counts only if it was made from the size property the generator holds now. A
        // null generator or a table too short leaves pSize null, which matches no stored entry, so
        // the call fails and leaves basis unchanged.
        if (it != BasisMap().end() && it->second.m_pSizeProperty == pSize)
        {
            basis = {it->second.m_fMax, it->second.m_fMin};
            return true;
        }
    }
    const CNode* pTemplate = pGenerator != nullptr ? pGenerator->m_pTemplate : nullptr;
    // A missing template or generator is printed as an empty name, so %s does not receive a null
    // pointer.
    LumSysApp::PrintMessage(kMissingBasisMessage, pTemplate != nullptr ? pTemplate->GetName().c_str() : "",
                            pGenerator != nullptr ? pGenerator->GetName().c_str() : "");
    return false;
}

bool CLeafNode::IsCulledAtLod(float x) const
{
    // c is the leaf's size turned round within the generator's range: 0 for the largest leaf, 1
    // for the smallest. With the pair (12, 3) and size 6 it is 1 - 3 / 9, about 0.67. It stays 1
    // when there is no basis or when both ends are equal, which would divide by zero.
    float c = 1.0f;
    std::pair<float, float> basis;
    if (m_pGenerator != nullptr && ComputeLods(m_pGenerator, basis) && basis.first != basis.second)
        c = 1.0f - (GetFloatValue(SIZE) - basis.second) / (basis.first - basis.second);
    // Forced on keeps the leaf at every x. Forced off drops it just at x exactly 1; below that the
    // curve test still decides.
    const int32_t nOverride = GetTriState(LOD_KEEP_OVERRIDE);
    if (nOverride == 1)
        return false;
    if (nOverride == 2 && x == 1.0f)
        return true;
    // The size influence z blends from the position term 1 - p (z = 0) to c (z = 1), and the
    // fuzziness shifts the result. With p 0.25, c 0.67, z 0.5 and fuzziness 0.1, m is 0.1 + 0.75 -
    // 0.04, about 0.81.
    const float p = GetFloatValue(LOD_POSITION_INFLUENCE), z = GetFloatValue(LOD_SIZE_INFLUENCE);
    float m = GetFloatValue(LOD_FUZZINESS) + ((1.0f - p) + (c - (1.0f - p)) * z);
    // Must come before the wrap, since infinity minus its own truncation is NaN.
    if (!std::isfinite(m))
        m = 0.0f;
    // Keeps the fractional part, so the shift wraps round instead of piling up at an end: 1.3
    // becomes 0.3, -0.2 becomes 0.8 and exactly 1 becomes 0.
    m -= std::trunc(m);
    if (m < 0.0f)
        m += 1.0f;
    // Adding 1 to a tiny negative number can round to 1; the clamp holds m to the curve's range.
    m = std::min(std::max(m, 0.0f), 1.0f);
    const SLeafCurve keep = GetCurve(LOD_KEEP);
    // u is this leaf's own threshold, read from the keep curve at m. The same curve is sampled
    // again at x for the level being tested.
    const float u = std::min(std::max(keep.Sample(m), 0.0f), 1.0f);
    const float k = GetFloatValue(LOD_KEEP);
    // This equals (1 - k) x (1 - sample at x). With k 0.2 and a sample of 0.25, e is 0.6 and
    // leaves with u below 0.6 are culled. With k = 1, e is 0 and the curve test culls nothing,
    // because the comparison is strict and u is not negative.
    const float e = 1.0f - ((1.0f - k) * keep.Sample(x) + k);
    return std::max(e, 0.0f) > u;
}

// ---- File data ----

void CLeafNode::SaveXml(LumMasterXMLInterface& xml)
{
    CNode::SaveXml(xml);
    if (xml.AddChild("Collision"))
    {
        // Copied into a plain array so that exactly three floats are written, the 12 bytes LoadXml
        // asks for.
        const float af[3] = {m_vecCollisionOffset.x, m_vecCollisionOffset.y, m_vecCollisionOffset.z};
        xml.WriteChildBinary("CollisionOffset", af, sizeof af);
        xml.WriteChildBool("Culled", IsCulled());
        xml.GoToParent();
    }
    // The alternate geometry is the user's choice: written for every leaf, culled or hidden
    // too, so that no save loses it.
    if (m_nAltGeometry != 0)
        xml.WriteChildInt("AltOffset", m_nAltGeometry);
    LumSysApp* pApp = LumSysApp::GetInstance();
    const CTreeModel* pModel = GetModel();
    // Leaves that are not editable, autosaves and saves during an undo end here. The collision
    // result and alternate geometry are already written by then; wind group, facing and the LOD
    // skins are left out.
    if (!IsEditable(false) || (pApp != nullptr && pApp->IsAutosaving()) ||
        (pModel != nullptr && pModel->GetActivity().m_bUndoing))
        return;
    // Stored counting from 1, so the first wind group (value 0) is written as 1.
    xml.WriteChildInt("WindGroup", GetEnumValue(WIND_GROUP) + 1);
    xml.WriteChildBool("Facing", IsCardFacing());
    if (xml.AddChild("LODs"))
    {
        xml.WriteAttributeInt("Count", static_cast<int>(m_vLods.size()));
        for (size_t i = 0; i < m_vLods.size(); ++i)
        {
            if (!xml.AddChild("LOD"))
                continue;
            // The level is written even for a record without a skin, so each element names its own
            // index and LoadXml does not depend on their order.
            xml.WriteAttributeInt("Level", static_cast<int>(i));
            if (m_vLods[i].m_pSkin)
                m_vLods[i].m_pSkin->SaveCompressedAO(xml, "LeafMesh");
            xml.GoToParent();
        }
        xml.GoToParent();
    }
}

void CLeafNode::LoadXml(LumMasterXMLInterface& xml)
{
    // Read before the node base's data, whose reading leaves the cursor where it ends.
    if (xml.GoToChild("Collision"))
    {
        // Exactly 12 bytes or nothing: a short or malformed text keeps the offset.
        float af[3] = {0.0f, 0.0f, 0.0f};
        if (xml.ReadChildBinary("CollisionOffset", af, sizeof af) && std::isfinite(af[0]) && std::isfinite(af[1]) &&
            std::isfinite(af[2]))
            m_vecCollisionOffset = LumVector3{af[0], af[1], af[2]};
        // Runs only when the Collision element exists; without it the leaf keeps its present
        // culled state. If the element is there but lacks the flag, the leaf becomes unculled.
        SetCulled(xml.ReadChildBool("Culled", false));
        xml.GoToParent();
    }
    // The default of 0 matches SaveXml, which leaves the element out when the value is 0.
    m_nAltGeometry = xml.ReadChildInt("AltOffset", 0);
    if (xml.GoToChild("LODs"))
    {
        // The file's count is limited to 0 or 1, so a count of 5 gives one record and -2 gives
        // none. This also bounds the resize that follows.
        const int nCount = std::min(std::max(xml.ReadAttributeInt("Count", 0), 0), 1);
        m_vLods.resize(static_cast<size_t>(nCount));
        if (xml.GoToFirstChild())
        {
            do
            {
                // In a do-while loop, continue jumps to the condition, so a skipped element still
                // advances to the next sibling.
                if (xml.GetElementName() != "LOD")
                    continue;
                const int nLevel = xml.ReadAttributeInt("Level", -1);
                // An element without a level reads as -1 and is skipped, as is one beyond the
                // limited count. This protects the index into m_vLods.
                if (nLevel < 0 || nLevel >= nCount)
                    continue;
                SLeafLodRecord& record = m_vLods[static_cast<size_t>(nLevel)];
                if (!record.m_pSkin)
                    record.m_pSkin = std::make_unique<CNodeSkin>();
                record.m_pSkin->LoadXml(xml, "LeafMesh", "LeafMesh", false);
            } while (xml.GoToNextSibling());
            // Leaves the list of LOD elements; the second call below leaves LODs itself. Both are
            // needed to bring the cursor back to the leaf's element before the next read.
            xml.GoToParent();
        }
        xml.GoToParent();
    }
    CNode::LoadXml(xml);
    Invalidate();
}

// ---- Choices ----

void CLeafNode::SetColumnOverride(int nIndex, int32_t nValue)
{
    // Column 0 is the one choice a leaf has. Other indices are ignored here and read as 0 in
    // GetColumnOverride.
    if (nIndex == 0)
        m_nAltGeometry = nValue;
}

int32_t CLeafNode::GetColumnOverride(int nIndex) const { return nIndex == 0 ? m_nAltGeometry : 0; }

int32_t CLeafNode::GetMeshChoice() const { return ResolveIntOverride(m_nRowGeometry, m_nAltGeometry); }

void CLeafNode::AddMaterialIds(std::set<int32_t>& setIds) const
{
    // Ids of 0 and below are not collected.
    if (m_nMaterialId > 0)
        setIds.insert(m_nMaterialId);
}

// ---------------------------------------------------------------------------------------------
// The kind

namespace {
// A leaf's pass culls and spreads it; a restore puts back its unspread position.
class CLeafCollisionPass final : public TNodeCollisionPass<CLeafNode>
{
public:
    void RestorePosition(CNode& node) const override { static_cast<CLeafNode&>(node).ResetSpread(); }
};
// These helper objects have static storage, so their addresses are constant expressions and can be
// stored in the constexpr kind table below.
const CLeafCollisionPass kCollisionPass{};
const TNodePropertyTables<CLeafNode> kPropertyTables{};
// The leaf's three handles, and its generators' buttons.
const TNodeHandles<CLeafNode> kHandles{};
const TNodeGeneratorEditing<CLeafNode> kGeneratorEditing{};
// A leaf's skins; the collision pass culls it.
const TNodeGeometry<CLeafNode> kGeometry{};
const TNodeColumns<CLeafNode> kColumns{};
const TNodePasses<CLeafNode> kPasses{};
// Designated initializers must follow the declaration order of SNodeKind's members, so a new entry
// has to go in its matching place.
constexpr SNodeKind kLeafKind{
    .m_uiFileId = 2,
    .m_szTypeName = "Leaf",
    .m_szClassName = "CLeafNode",
    .m_szDisplayName = "Leaf",
    .m_classId = LumMakeTypeId(0xFF6D32DCu, 0x4B703D7Cu, 0xD7B594BDu, 0x4A4A3165u),
    .m_pfnCreate = &CreateNodeOfKind<CLeafNode>,
    .m_szIcon = "generator_leaf.tga",
    .m_uiFlags = NODE_KIND_LEGACY | NODE_KIND_LEAVES | NODE_KIND_COLLISION_PASS,
    .m_pPropertyTables = &kPropertyTables,
    .m_pColumns = &kColumns,
    .m_pPasses = &kPasses,

    .m_pCollisionPass = &kCollisionPass,
    .m_pHandles = &kHandles,
    .m_pGeneratorEditing = &kGeneratorEditing,
    .m_pGeometry = &kGeometry,};
} // namespace

const SNodeKind& LeafKind()
{
    return kLeafKind;
}

const SNodeKind& CLeafNode::GetKind() const
{
    // The same object LeafKind() returns, so every leaf reports a kind at one address.
    return kLeafKind;
}
