/*
 * Replaces the selected "Leaf", "Spine" and "SubDiv" generators of a model by generators of the
 * current kinds, as one undoable step. UpgradeLegacyGenerators checks the needed templates, then
 * visits the generators level by level; for each one SUpgradeRun::Replace creates the successor,
 * maps the old rows onto it by property name, removes the old generator or its links, and links
 * the successor in its place. The small helpers skip rows that either side lacks, so one map
 * serves templates with different rows. Order matters inside the maps: a row is copied first and
 * then scaled, zeroed or switched in place.
 */
#include "dadedor/document/LegacyUpgrade.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "dadedor/assets/Assets.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/Link.h"
#include "dadedor/generation/ObjectManager.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumMultiProperty.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSaturate.h"
#include "lumcommon_source/LumSysApp.h"

const char* const kUpgradeUndoText = "Upgrade generator";

namespace {

// Sets the switch of the curve copies for the whole run, also on an early return.
struct SUpgradeSwitch
{
    SUpgradeSwitch() { CSplineProperty::SetLegacyUpgrade(true); }
    ~SUpgradeSwitch() { CSplineProperty::SetLegacyUpgrade(false); }
};


bool IsNumberType(int32_t nType)
{
    return nType == LUM_PROPERTY_BOOLEAN || nType == LUM_PROPERTY_INTEGER || nType == LUM_PROPERTY_REAL;
}

// The value of a plain property into another, which keeps its own type: the same type copies
// the value; between Boolean, integer and real the value is converted (a real rounds to the
// nearest integer, a number is true when it is not 0, true is 1); any other pair of types is
// skipped, and the target keeps its value (reported).
void CopyValue(LumProperty& from, LumProperty& to)
{
    from.Refresh();
    const int32_t nFrom = from.GetType(), nTo = to.GetType();
    if (nFrom == nTo)
    {
        to.SetRawValue(from.GetRawValue());
        return;
    }
    if (!IsNumberType(nFrom) || !IsNumberType(nTo))
    {
        const LumPropertyContainer* pOwner = to.GetContainer();
        LumSysApp::PrintMessage("<warning> Upgrade: [%s] of [%s] kept its value; the legacy value is of another type.\n",
                                to.GetName().c_str(), pOwner != nullptr ? pOwner->GetName().c_str() : "");
        return;
    }
    // Numbers pass through double, which covers all mixed pairs with one read and one write: a
    // real 2.6 becomes integer 3 or Boolean true, and a Boolean true becomes 1 or 1.0.
    const LumPropertyValue raw = from.GetRawValue();
    const double dValue = nFrom == LUM_PROPERTY_BOOLEAN   ? (raw.m_ucBool != 0 ? 1.0 : 0.0)
                          : nFrom == LUM_PROPERTY_INTEGER ? static_cast<double>(raw.m_nInt)
                                                          : static_cast<double>(raw.m_fReal);
    if (nTo == LUM_PROPERTY_BOOLEAN)
        to.SetBool(dValue != 0.0);
    else if (nTo == LUM_PROPERTY_INTEGER)
        to.SetInt(LumSaturateRound(dValue));
    else
        to.SetFloat(dValue);
}

// Curves go to curves and plain values to plain values. When just one side is a curve nothing is
// copied or reported, and the target keeps what its template gave it.
void CopyCurveOrValue(LumProperty& from, LumProperty& to)
{
    auto* pFrom = dynamic_cast<CSplineProperty*>(&from);
    auto* pTo = dynamic_cast<CSplineProperty*>(&to);
    if (pFrom != nullptr && pTo != nullptr)
    {
        pTo->CopyFrom(*pFrom);
        pTo->OnEdited();
    }
    else if (pFrom == nullptr && pTo == nullptr)
    {
        CopyValue(from, to);
    }
}

// Copies the whole curve property, then notifies once. A name that is missing on either side, or
// that is not a curve there, makes the call do nothing, so callers need not test for rows first.
// Scaling with ChangeCurveValue has to come after this call, since the copy replaces the value.
void MapCurve(CGenerator& from, const char* pszFrom, CGenerator& to, const char* pszTo)
{
    auto* pFrom = dynamic_cast<CSplineProperty*>(from.FindProperty(pszFrom));
    auto* pTo = dynamic_cast<CSplineProperty*>(to.FindProperty(pszTo));
    if (pFrom == nullptr || pTo == nullptr)
        return;
    pTo->CopyFrom(*pFrom);
    pTo->OnEdited();
}

// The old row must be a Boolean; an integer or real of that name is left alone instead of being
// converted.
void MapBool(CGenerator& from, const char* pszFrom, CGenerator& to, const char* pszTo)
{
    LumProperty* pFrom = from.FindProperty(pszFrom);
    LumProperty* pTo = to.FindProperty(pszTo);
    if (pFrom == nullptr || pTo == nullptr || pFrom->GetType() != LUM_PROPERTY_BOOLEAN)
        return;
    pFrom->Refresh();
    pTo->SetBool(pFrom->GetRawValue().m_ucBool != 0);
}

// Null when no template has the type name. UpgradeLegacyGenerators stops on a missing branch or
// leaf template that a selected generator needs, while a missing cap or frond template merely
// means that AddDetail makes nothing.
CNode* FindTemplate(const CTreeModel& model, const std::string& typeName)
{
    CNode* pFound = nullptr;
    for (uint32_t i = 0; i < model.GetNodeTemplateCount(); ++i)
        if (CNode* p = model.GetNodeTemplate(i))
            if (p->GetTypeName() == typeName)
                pFound = p;  // the last one counts
    return pFound;
}

// Gives the list's size when the generator is not in it.
size_t IndexOf(const CTreeModel& model, const CGenerator* pGenerator)
{
    const std::vector<CGenerator*>& v = model.GetGenerators();
    return static_cast<size_t>(std::find(v.begin(), v.end(), pGenerator) - v.begin());
}

CSplineProperty* Curve(CGenerator& generator, const char* pszName)
{
    return dynamic_cast<CSplineProperty*>(generator.FindProperty(pszName));
}

// A missing row counts as false. Where absence must mean something else, the caller tests
// FindProperty first, as the skin map does for "Geometry Types:Branch". The row is expected to be
// a Boolean, because the raw Boolean member is read without a look at the type.
bool LegacyBool(CGenerator& generator, const char* pszName)
{
    LumProperty* p = generator.FindProperty(pszName);
    if (p == nullptr)
        return false;
    p->Refresh();
    return p->GetRawValue().m_ucBool != 0;
}

int LegacyInt(CGenerator& generator, const char* pszName, int nDefault)
{
    LumProperty* p = generator.FindProperty(pszName);
    return p == nullptr ? nDefault : p->GetInt();
}

// A curve's value, or a plain number.
float LegacyValue(CGenerator& generator, const char* pszName, float fDefault)
{
    LumProperty* p = generator.FindProperty(pszName);
    if (p == nullptr)
        return fDefault;
    // A curve counts by its central value alone; its variance and its profile play no part in the
    // numbers derived from it.
    if (auto* pCurve = dynamic_cast<CSplineProperty*>(p))
        return pCurve->m_fValue;
    p->Refresh();
    return static_cast<float>(p->GetFloat());
}

// Value and variance changes notify only when something changed.
void SetCurveValue(CGenerator& generator, const char* pszName, float fValue)
{
    CSplineProperty* p = Curve(generator, pszName);
    if (p == nullptr || p->m_fValue == fValue)
        return;
    p->m_fValue = fValue;
    p->OnEdited();
}

// Applies the function to the value the new row holds now, so it belongs after the MapCurve that
// filled the row, and a second call would scale twice. A result equal to the old value, such as 0
// times anything finite, causes no notification.
template <typename F>
void ChangeCurveValue(CGenerator& generator, const char* pszName, F fn)
{
    if (CSplineProperty* p = Curve(generator, pszName))
        SetCurveValue(generator, pszName, fn(p->m_fValue));
}

// Clears value and variance but leaves the curves. The maps use it on one row of an absolute and
// relative pair, so that the legacy amount sits in the other row only and the template's default
// does not add to it.
void Zero(CGenerator& generator, const char* pszName)
{
    CSplineProperty* p = Curve(generator, pszName);
    if (p == nullptr || (p->m_fValue == 0.0f && p->m_fVariance == 0.0f))
        return;
    p->m_fValue = 0.0f;
    p->m_fVariance = 0.0f;
    p->OnEdited();
}

// Sets only the whole-number flag; the value is not rounded here.
void Whole(CGenerator& generator, const char* pszName)
{
    CSplineProperty* p = Curve(generator, pszName);
    if (p == nullptr || p->m_bInteger)
        return;
    p->m_bInteger = true;
    p->OnEdited();
}

void PerLevel(CGenerator& generator, const char* pszName)
{
    CSplineProperty* p = Curve(generator, pszName);
    if (p == nullptr || (p->m_bHasParentCurves && !p->m_bHasProfileCurve))
        return;
    // Turns the row from a profile curve to parent curves. EnsureListCurve comes before the
    // notification, so whoever reacts to the edit finds the list curve in place.
    p->m_bHasProfileCurve = false;
    p->m_bHasParentCurves = true;
    p->EnsureListCurve();
    p->OnEdited();
}

// The profile curve only, without a notification; both get the default shape when missing.
void Profile(CGenerator& from, const char* pszFrom, CGenerator& to, const char* pszTo)
{
    CSplineProperty* pFrom = Curve(from, pszFrom);
    CSplineProperty* pTo = Curve(to, pszTo);
    if (pFrom == nullptr || pTo == nullptr)
        return;
    // Assign below dereferences both profile pointers, so both curves must exist by then. This can
    // also give the old generator's row a curve it did not have.
    pFrom->EnsureCurve();
    pTo->EnsureCurve();
    pTo->m_pProfileCurve->Assign(*pFrom->m_pProfileCurve);
}

void MapNumber(CGenerator& from, const char* pszFrom, CGenerator& to, const char* pszTo)
{
    LumProperty* pFrom = from.FindProperty(pszFrom);
    LumProperty* pTo = to.FindProperty(pszTo);
    if (pFrom != nullptr && pTo != nullptr)
        pTo->SetInt(pFrom->GetInt());
}

void SetNumber(CGenerator& generator, const char* pszName, int32_t nValue)
{
    if (LumProperty* p = generator.FindProperty(pszName))
        p->SetInt(nValue);
}

// Legacy material rows (mesh, material, third) become (material, third) rows; a row without a
// mesh or a material is dropped. The first pairing of a material or a mesh in one upgrade sets
// the material's cutout mesh.
void MapMaterialRows(CTreeModel& model, CGenerator& from, const char* pszFrom, CGenerator& to, const char* pszTo,
                     bool bFlip, std::set<int>& setUsedMaterials, std::set<int>& setUsedMeshes)
{
    auto* pOldRows = dynamic_cast<LumMultiProperty*>(from.FindProperty(pszFrom));
    auto* pNewRows = dynamic_cast<LumMultiProperty*>(to.FindProperty(pszTo));
    if (pOldRows == nullptr || pNewRows == nullptr)
        return;
    // Rows that came with the new template go first; otherwise they would stay in front of the
    // converted ones.
    while (pNewRows->GetRowCount() > 0)
        pNewRows->RemoveRow(-1);
    for (int nRow = 0; nRow < pOldRows->GetRowCount(); ++nRow)
    {
        LumProperty* pMesh = pOldRows->GetChild(nRow, 0);
        LumProperty* pMaterial = pOldRows->GetChild(nRow, 1);
        LumProperty* pThird = pOldRows->GetChild(nRow, 2);
        if (pMesh == nullptr || pMaterial == nullptr)
            continue;
        const int32_t nMesh = pMesh->GetInt(), nMaterial = pMaterial->GetInt();
        if (nMesh == 0 || nMaterial == 0)
            continue;
        // Both the material and the mesh must be unused. With rows (mesh 5, material 9) and (mesh
        // 5, material 12), the first pairs 9 with 5, and the second sets no cutout because mesh 5
        // is taken, yet 12 still gets its row. The sets belong to the whole run, so the rule spans
        // all generators converted in it.
        if (setUsedMaterials.count(nMaterial) == 0 && setUsedMeshes.count(nMesh) == 0)
        {
            model.GetAssets().SetMaterialCutoutMesh(nMaterial, nMesh, bFlip);
            setUsedMaterials.insert(nMaterial);
            setUsedMeshes.insert(nMesh);
        }
        if (pNewRows->AddRow() == nullptr)
            continue;
        // Dropped rows make the two lists drift apart, so the new row is addressed as the last one
        // and not by the old row's number.
        const int nNew = pNewRows->GetRowCount() - 1;
        if (LumProperty* p = pNewRows->GetChild(nNew, 0))
            p->SetInt(nMaterial);
        if (LumProperty* p = pNewRows->GetChild(nNew, 1); p != nullptr && pThird != nullptr)
            CopyCurveOrValue(*pThird, *p);
    }
}

// The length rows shared by spine and subdivision generators.
void MapLength(CGenerator& g, CGenerator& n)
{
    // Style 0, also assumed when the row is missing, means an absolute length; other styles mean a
    // percentage of the parent. The row not used is zeroed. The profile goes to the absolute row
    // in both cases, even when the length itself is a percentage.
    if (LegacyInt(g, "Spine:Length style", 0) == 0)
    {
        MapCurve(g, "Spine:Length", n, "Spine:Length:Absolute");
        Zero(n, "Spine:Length:+ % of parent");
        Profile(g, "Spine:Length", n, "Spine:Length:Absolute");
    }
    else
    {
        MapCurve(g, "Spine:Length %", n, "Spine:Length:+ % of parent");
        Zero(n, "Spine:Length:Absolute");
        Profile(g, "Spine:Length %", n, "Spine:Length:Absolute");
    }
}

// The start angle with the trunk shift and the absolute value in one change, so that the new
// property's limits clamp only the result (a legacy angle may be negative).
void MapStartAngle(CGenerator& g, CGenerator& n, bool bTrunk, bool bAbsoluteFirst)
{
    CSplineProperty* pFrom = Curve(g, "Spine:Start angle");
    CSplineProperty* pTo = Curve(n, "Spine:Orientation:Start angle");
    if (pFrom == nullptr || pTo == nullptr)
        return;
    // CopyFrom is followed by the arithmetic and one OnEdited, not by MapCurve, whose notification
    // would come before the shift. A legacy angle of -0.2 on a trunk becomes |-0.2 + 0.5| = 0.3
    // for a spine, but |-0.2| + 0.5 = 0.7 for a subdivision generator, which takes the absolute
    // value first.
    pTo->CopyFrom(*pFrom);
    float f = pTo->m_fValue;
    if (bAbsoluteFirst)
        f = std::fabs(f);
    if (bTrunk)
        f += 0.5f;
    pTo->m_fValue = std::fabs(f);
    pTo->OnEdited();
}

void MapNoise(CGenerator& g, CGenerator& n, bool bOn, const char* pszDisturbance, const char* pszJinkAmount,
              const char* pszJinkFrequency)
{
    // With the legacy switch off both amounts are cleared, because the new template may bring
    // noise of its own; the early threshold is left as it is.
    if (!bOn)
    {
        Zero(n, "Spine:Noise:Late:Amount");
        Zero(n, "Spine:Noise:Early:Amount");
        return;
    }
    MapCurve(g, pszDisturbance, n, "Spine:Noise:Late:Amount");
    MapCurve(g, pszJinkAmount, n, "Spine:Noise:Early:Amount");
    // Frequency and threshold run in opposite directions: 0.25 becomes 0.75. The row is tested
    // first, since the default of 0 would otherwise write a threshold of 1 for a generator without
    // it.
    if (g.FindProperty(pszJinkFrequency) != nullptr)
        SetCurveValue(n, "Spine:Noise:Early:Threshold", 1.0f - LegacyValue(g, pszJinkFrequency, 0.0f));
}

void SyncForces(CTreeModel& model, CGenerator& g, CGenerator& n)
{
    // The new generator is brought in line with the model's forces before the old one copies its
    // group curves over, so that the copy has groups to go to.
    n.SyncForceGroups(model.GetForces());
    g.CopyForceGroupCurves(&n);
}

// Displacement and texture-coordinate rows shared by spine and subdivision generators.
void MapDisplacementAndUv(CGenerator& g, CGenerator& n)
{
    MapNumber(g, "Displacement:Branch:Source", n, "Displacement:Source");
    MapCurve(g, "Displacement:Branch:Amount", n, "Displacement:Amount");
    MapCurve(g, "Displacement:Branch:U tile", n, "Displacement:U scale");
    MapCurve(g, "Displacement:Branch:V tile", n, "Displacement:V scale");
    // The new amount is half the legacy one, 0.8 becoming 0.4; it follows the copy of the same row
    // above.
    ChangeCurveValue(n, "Displacement:Amount", [](float f) { return f * 0.5f; });
    CopyMultiProperty(g, "Materials:Branch", n, "Materials:Branch");
    // One legacy style sets both directions. Style 0 gives relative U and V style 1, style 1
    // relative U and V style 0, style 2 absolute U and V style 1, style 3 absolute U and V style
    // 0. A missing row is treated as 0 for U.
    const int nStyle = LegacyInt(g, "Texture Coordinates:Base:Style", 0);
    if (nStyle != 0 && nStyle != 1)
    {
        MapCurve(g, "Texture Coordinates:Base:U tile", n, "UV Mapping:U:Absolute");
        Whole(n, "UV Mapping:U:Absolute");
        Zero(n, "UV Mapping:U:+ Relative");
    }
    else
    {
        MapCurve(g, "Texture Coordinates:Base:U tile", n, "UV Mapping:U:+ Relative");
        Zero(n, "UV Mapping:U:Absolute");
    }
    MapCurve(g, "Texture Coordinates:Base:Twist", n, "UV Mapping:U:Twist:Amount");
    MapBool(g, "Texture Coordinates:Base:Flip twist", n, "UV Mapping:U:Twist:Random flip");
    // Without a legacy style row the V style keeps the template's value instead of being set from
    // the assumed 0.
    if (g.FindProperty("Texture Coordinates:Base:Style") != nullptr)
        SetNumber(n, "UV Mapping:V:Style", (nStyle != 0 && nStyle != 2) ? 0 : 1);
    MapCurve(g, "Texture Coordinates:Base:V tile", n, "UV Mapping:V:Scale");
    MapCurve(g, "Texture Coordinates:Base:V offset", n, "UV Mapping:V:Offset");
}

void MapFlares(CGenerator& g, CGenerator& n)
{
    // With number 4 and length 0.5 the radius becomes 5 and the noise scale 1.4. Number 0 switches
    // the flares off through a radius of 0, whatever length the legacy rows still hold. The pinch
    // is the same for all.
    const float f = LegacyValue(g, "Branch:Flares:Number", 0.0f);
    if (f > 0.0f)
        SetCurveValue(n, "Displacement:Flares:Radius", LegacyValue(g, "Branch:Flares:Length", 0.0f) * 10.0f);
    else
        SetCurveValue(n, "Displacement:Flares:Radius", 0.0f);
    SetCurveValue(n, "Displacement:Flares:Noise scale", f * 0.35f);
    SetCurveValue(n, "Displacement:Flares:Pinch", 0.9f);
}

// Walks the generators above, and their children, for the first material of the named rows
// that is neither 0 nor -2; 0 when there is none.
int32_t FindRowMaterial(CTreeModel& model, CGenerator& generator, const char* pszRows)
{
    std::vector<CGenerator*> vAncestors;
    model.GetAncestorGenerators(&generator, vAncestors);
    for (CGenerator* pAncestor : vAncestors)
    {
        // Taking the children of each ancestor reaches the siblings of the starting generator as
        // well. Generators without the named row are passed over.
        std::vector<CGenerator*> vChildren;
        model.GetChildGenerators(pAncestor, vChildren);
        for (CGenerator* pChild : vChildren)
        {
            auto* pRows = dynamic_cast<LumMultiProperty*>(pChild->FindProperty(pszRows));
            if (pRows == nullptr)
                continue;
            for (int r = 0; r < pRows->GetRowCount(); ++r)
                if (LumProperty* p = pRows->GetChild(r, 0))
                {
                    const int32_t n = p->GetInt();
                    if (n != 0 && n != -2)
                        return n;
                }
        }
    }
    return 0;
}

// Gives an empty row list one row with the material found, or fills just the rows that hold 0 or
// -2, so materials mapped from the legacy generator stay. The search climbs from the parent, which
// therefore must already be linked to its sources when this is called.
void FillRowMaterial(CTreeModel& model, CGenerator& parent, CGenerator& target, const char* pszRows)
{
    auto* pRows = dynamic_cast<LumMultiProperty*>(target.FindProperty(pszRows));
    if (pRows == nullptr)
        return;
    const int32_t nFound = FindRowMaterial(model, parent, pszRows);
    if (nFound == 0 || nFound == -2)
        return;
    if (pRows->GetRowCount() == 0)
    {
        if (pRows->AddRow() != nullptr)
            if (LumProperty* p = pRows->GetChild(0, 0))
                p->SetInt(nFound);
        return;
    }
    for (int r = 0; r < pRows->GetRowCount(); ++r)
        if (LumProperty* p = pRows->GetChild(r, 0); p != nullptr && (p->GetInt() == 0 || p->GetInt() == -2))
            p->SetInt(nFound);
}

// What one upgrade carries from generator to generator: the target templates, the materials and
// meshes already paired for cutouts, and the generators to be reordered at the end. It refers to
// the document and model and must not outlive them.
struct SUpgradeRun
{
    SUpgradeRun(CTreeDocument& rDocument, CTreeModel& rModel, const SUpgradeOptions& rOptions)
        : document(rDocument), model(rModel), options(rOptions)
    {
    }

    CTreeDocument& document;
    CTreeModel& model;
    SUpgradeOptions options;
    CNode* pBranch = nullptr;
    CNode* pCap = nullptr;
    CNode* pFrond = nullptr;
    CNode* pLeaf = nullptr;
    std::set<int> setMaterials, setMeshes;
    // Without the option to keep old generators these pointers serve only for comparison by
    // address; they are not followed after the deletion.
    std::vector<CGenerator*> vReplaced;
    std::vector<CGenerator*> vExtra;

    // For objects the upgrade has just made, hence the true; objects that exist already are passed
    // to AddUndoStep with false before they change.
    void Record(LumPropertyContainer* pObject) { document.AddUndoStep(pObject, kUpgradeUndoText, true); }

    // A detail generator (cap or frond) below the new branch generator, linked and recorded.
    CGenerator* AddDetail(CGenerator& branch, CNode* pTemplate, std::vector<CGenerator*>& vMade)
    {
        // No template means no detail, and the conversion goes on without it. The detail is only
        // created here and noted in vMade; Replace links and records it after the old generator's
        // removal has succeeded, and deletes it again if the removal fails.
        if (pTemplate == nullptr)
            return nullptr;
        CGenerator* pDetail = ObjectManager::CreateGenerator(&model, pTemplate);
        if (pDetail == nullptr)
            return nullptr;
        pDetail->SetLevel(branch.GetLevel());
        vMade.push_back(pDetail);
        SetNumber(*pDetail, "Generation:Shared:Extend parent", 1);
        return pDetail;
    }

    // Spine and subdivision generators name the cap's shape rows differently but share the
    // displacement and material rows, so the flag picks the name only where they differ. A
    // subdivision's "Cap:Lip" and a spine's "Branch:Cap:Border" both end in "Cap:Lip:Thickness".
    void MapCap(CGenerator& g, CGenerator& c, bool bSpine)
    {
        MapCurve(g, bSpine ? "Segments:Cap" : "Segments:Cap rings", c, "Segments:Rings");
        MapCurve(g, bSpine ? "Branch:Cap:Angle" : "Texture Coordinates:Cap:Angle", c, "Cap:Angle");
        MapCurve(g, bSpine ? "Branch:Cap:Scale" : "Texture Coordinates:Cap:Coverage", c, "Cap:Scale");
        MapCurve(g, bSpine ? "Branch:Cap:Offset" : "Cap:Offset", c, "Cap:Offset");
        MapCurve(g, bSpine ? "Branch:Cap:Slope" : "Cap:Slope", c, "Cap:Slope");
        MapCurve(g, bSpine ? "Branch:Cap:Border" : "Cap:Lip", c, "Cap:Lip:Thickness");
        MapNumber(g, "Displacement:Cap:Source", c, "Displacement:Source");
        MapCurve(g, "Displacement:Cap:Amount", c, "Displacement:Amount");
        MapCurve(g, "Displacement:Cap:U offset", c, "Displacement:U offset");
        MapCurve(g, "Displacement:Cap:V offset", c, "Displacement:V offset");
        MapCurve(g, "Displacement:Cap:UV tile", c, "Displacement:UV tile");
        MapCurve(g, "Displacement:Cap:Angle", c, "Displacement:Angle");
        CopyMultiProperty(g, "Materials:Cap", c, "Cap:Material");
    }

    void MapFrond(CGenerator& g, CGenerator& f)
    {
        MapCurve(g, "Frond:Shape:Width", f, "Shape:Scale:Width");
        MapCurve(g, "Frond:Shape:Height", f, "Shape:Scale:Height");
        MapCurve(g, "Frond:Start", f, "Shape:Boundary:Start");
        MapCurve(g, "Frond:End", f, "Shape:Boundary:End");
        MapCurve(g, "Frond:Roll", f, "Shape:Roll");
        // A legacy roll of 1 is a new roll of 0, so 1.25 becomes 0.25.
        ChangeCurveValue(f, "Shape:Roll", [](float v) { return v - 1.0f; });
        MapCurve(g, "Frond:Normals:Alignment", f, "Lighting:Alignment");
        MapCurve(g, "Frond:Normals:Spread", f, "Lighting:Spread");
        MapCurve(g, "Segments:Frond shape", f, "Segments:Width:Absolute");
        // The legacy segment count went to the absolute row, so the template's relative share is
        // set to 0 to keep it from adding to that count.
        SetCurveValue(f, "Segments:Width: + Relative", 0.0f);
        MapMaterialRows(model, g, "Materials:Frond", f, "Material:Frond", false, setMaterials, setMeshes);
    }

    // G replaced by a generator of the template in its place, with its links, settings and the
    // kind's map (run while G still stands). Null when nothing changed.
    CGenerator* Replace(CGenerator& old, CNode& newTemplate, const std::string& legacyType)
    {
        // Links, their other ends and the list position are collected before anything changes,
        // because the deletion further down removes the links that hold this information.
        std::vector<CLink*> vInto, vOut;
        model.GetLinksInto(&old, vInto);
        model.GetLinksOutOf(&old, vOut);
        std::vector<CGenerator*> vSources, vTargets;
        bool bTrunk = false;
        for (CLink* pLink : vInto)
        {
            CGenerator* pSource = pLink->GetSource();
            vSources.push_back(pSource);
            if (pSource != nullptr && pSource->m_pTemplate != nullptr)
            {
                const std::string type = pSource->m_pTemplate->GetTypeName();
                // One source of type "Tree" or "Zone" is enough to make this a trunk, even when
                // other links come from ordinary generators. The maps then shift the start angle
                // and, for spines, take the radius as absolute.
                bTrunk = bTrunk || type == "Tree" || type == "Zone";
            }
        }
        for (CLink* pLink : vOut)
            vTargets.push_back(pLink->GetTarget());
        const size_t uiIndex = IndexOf(model, &old);

        CGenerator* pNew = ObjectManager::CreateGenerator(&model, &newTemplate);
        if (pNew == nullptr)
            return nullptr;
        pNew->SetLevel(old.GetLevel());
        old.CopySettingsTo(pNew);
        // Runs before the kind's own map, so where both write the same row the map has the last
        // word.
        CopyGenerationProperties(old, *pNew);
        std::vector<CGenerator*> vMade;
        if (legacyType == "Leaf")
        {
            MapLeafProperties(model, old, *pNew, setMaterials, setMeshes);
        }
        else
        {
            if (options.bExtendParent)
            {
                // Set after the generation rows were copied, since a legacy row of the same name
                // would otherwise overwrite it.
                SetNumber(*pNew, "Generation:Shared:Extend parent", 1);
            }
            const bool bSpine = legacyType == "Spine";
            if (bSpine)
            {
                MapSpineProperties(model, old, *pNew, bTrunk);
                MapSpineSkinProperties(old, *pNew, bTrunk);
            }
            else
            {
                MapSubDivProperties(model, old, *pNew, bTrunk);
            }
            // A subdivision generator gets a cap whenever the option is on, a spine only when its
            // own cap switch was set. The template is written as this->pCap because the new local
            // of the same name is already in scope inside its own initializer and would be read
            // there before it has a value.
            if (options.bCreateCaps && (!bSpine || LegacyBool(old, "Geometry Types:Cap")))
                if (CGenerator* pCap = AddDetail(*pNew, this->pCap, vMade))
                    MapCap(old, *pCap, bSpine);
            if (bSpine && options.bCreateFronds && LegacyBool(old, "Geometry Types:Frond"))
                if (CGenerator* pFrond = AddDetail(*pNew, this->pFrond, vMade))
                    MapFrond(old, *pFrond);
        }

        // Without keep old the old generator and its links go as a recorded deletion, so that
        // undo brings them back; with it only its links go.
        std::vector<LumDisplayObject*> vGone;
        if (options.bKeepOld)
        {
            vGone.insert(vGone.end(), vInto.begin(), vInto.end());
            vGone.insert(vGone.end(), vOut.begin(), vOut.end());
        }
        else
        {
            vGone.push_back(&old);
        }
        if (options.bKeepOld)
        {
            // The step is taken while the kept generator still has its nodes, before they are
            // detached and deleted.
            document.AddUndoStep(&old, kUpgradeUndoText, false);
            old.DetachAndDeleteNodes();
        }
        // A kept generator without links leaves nothing to delete, so the call is skipped. If the
        // deletion fails, the new generator and its details are removed again without recording,
        // as no undo step mentions them yet, and the caller does not count a conversion.
        if (!vGone.empty() && !model.DeleteObjects(vGone, true))
        {
            vMade.push_back(pNew);
            model.DeleteObjects(std::vector<LumDisplayObject*>(vMade.begin(), vMade.end()), false);
            return nullptr;
        }
        // Recording starts only now that the removal has succeeded. The generator is recorded
        // before the links that refer to it, and each link only if CreateLink made one.
        Record(pNew);
        for (CGenerator* pSource : vSources)
            if (CLink* pLink = ObjectManager::CreateLink(&model, pSource, pNew))
                Record(pLink);
        for (CGenerator* pTarget : vTargets)
            if (CLink* pLink = ObjectManager::CreateLink(&model, pNew, pTarget))
                Record(pLink);
        // Takes over the old position, so the list keeps its order and the caller's loop finds the
        // replacement at the index it is visiting. A kept old generator is still in the list as
        // well, which is why that loop consults vReplaced.
        model.MoveGeneratorTo(pNew, uiIndex);
        for (CGenerator* pDetail : vMade)
        {
            Record(pDetail);
            if (CLink* pLink = ObjectManager::CreateLink(&model, pNew, pDetail))
                Record(pLink);
            // Comes after the links from the sources to the new branch were made above; without
            // them the search for a material would find no ancestors.
            if (legacyType != "Leaf")
                FillRowMaterial(model, *pNew, *pDetail,
                                pDetail->m_pTemplate->GetTypeName() == "Cap" ? "Cap:Material" : "Material:Frond");
            vExtra.push_back(pDetail);
        }
        vReplaced.push_back(&old);
        return pNew;
    }
};

}  // namespace

void CopyGenerationProperties(CGenerator& oldGenerator, CGenerator& newGenerator)
{
    std::vector<LumProperty*> vProperties;
    oldGenerator.GetPropertyList(vProperties, false);
    for (LumProperty* pFrom : vProperties)
    {
        // The text may stand anywhere in the row's name, not just at its start. Rows the new
        // generator lacks are dropped silently.
        if (pFrom == nullptr || pFrom->GetName().find("Generation") == std::string::npos)
            continue;
        if (LumProperty* pTo = newGenerator.FindProperty(pFrom->GetName()))
            CopyCurveOrValue(*pFrom, *pTo);
    }
}

void CopyMultiProperty(CGenerator& oldGenerator, const char* pszOld, CGenerator& newGenerator, const char* pszNew)
{
    auto* pOld = dynamic_cast<LumMultiProperty*>(oldGenerator.FindProperty(pszOld));
    auto* pNew = dynamic_cast<LumMultiProperty*>(newGenerator.FindProperty(pszNew));
    if (pOld == nullptr || pNew == nullptr)
        return;
    // Clears the template's rows so that the copied ones are the whole list.
    while (pNew->GetRowCount() > 0)
        pNew->RemoveRow(-1);
    for (int nRow = 0; nRow < pOld->GetRowCount(); ++nRow)
    {
        if (pNew->AddRow() == nullptr)
            continue;
        const std::vector<LumProperty*> vFrom = pOld->GetRow(nRow);
        const std::vector<LumProperty*> vTo = pNew->GetRow(pNew->GetRowCount() - 1);
        // Columns are matched by position, not by name, up to the shorter row: from three old
        // columns to two new ones the third is lost.
        for (size_t c = 0; c < std::min(vFrom.size(), vTo.size()); ++c)
            if (vFrom[c] != nullptr && vTo[c] != nullptr)
                CopyCurveOrValue(*vFrom[c], *vTo[c]);
    }
}

void MapLeafProperties(CTreeModel& model, CGenerator& oldGenerator, CGenerator& newGenerator,
                       std::set<int>& setUsedMaterials, std::set<int>& setUsedMeshes)
{
    // Leaf rows pass true for the flip of the cutout mesh, where the frond map passes false. The
    // sets are shared with the fronds, so a material already paired by either kind keeps its first
    // mesh.
    MapMaterialRows(model, oldGenerator, "Leaves:Type", newGenerator, "Leaves:Type", true, setUsedMaterials,
                    setUsedMeshes);
    MapCurve(oldGenerator, "Leaves:Size", newGenerator, "Leaves:Size");
    MapBool(oldGenerator, "Leaves:Flip", newGenerator, "Leaves:Flip");
    MapBool(oldGenerator, "Leaves:Use actual size", newGenerator, "Leaves:Use actual size");
    MapBool(oldGenerator, "Placement:Weld", newGenerator, "Leaves:Weld");
    MapCurve(oldGenerator, "Meshes:Hang", newGenerator, "Local Orientation:Sky influence");
    MapCurve(oldGenerator, "Meshes:Alignment", newGenerator, "Local Orientation:Align");
    MapCurve(oldGenerator, "Meshes:Up rotation", newGenerator, "Final Adjustments:Up");
    MapCurve(oldGenerator, "Meshes:Out rotation", newGenerator, "Final Adjustments:Out");
    MapCurve(oldGenerator, "Meshes:Right rotation", newGenerator, "Final Adjustments:Right");
    MapCurve(oldGenerator, "Lighting:Puffiness", newGenerator, "Lighting:Puffiness");
    MapCurve(oldGenerator, "Lighting:Global smoothing", newGenerator, "Lighting:Parent Puffiness:Amount");
    // No legacy row is read for the anchor; the value 2 is written for each converted leaf
    // generator.
    if (LumProperty* pAnchor = newGenerator.FindProperty("Lighting:Parent Puffiness:Anchor"))
        pAnchor->SetInt(2);
}

// The segment length rows: absolute for length styles other than 0 and 1 (with the profile of
// the absolute row where bProfileAbsolute), else relative, scaled by 0.04, with its profile.
void MapSegmentLength(CGenerator& g, CGenerator& n, int nStyle, const char* pszAbsolute, const char* pszRelative,
                      bool bProfileAbsolute)
{
    if (nStyle != 0 && nStyle != 1)
    {
        MapCurve(g, pszAbsolute, n, "Segments:Length:Absolute");
        // Only absolute lengths are marked as whole numbers; a scaled relative one such as 0.2 has
        // to keep its fraction.
        Whole(n, "Segments:Length:Absolute");
        Zero(n, "Segments:Length: + Relative");
        if (bProfileAbsolute)
            Profile(g, pszAbsolute, n, "Segments:Length:Absolute");
    }
    else
    {
        MapCurve(g, pszRelative, n, "Segments:Length: + Relative");
        Zero(n, "Segments:Length:Absolute");
        // A legacy 5 becomes 0.2. The spine map later multiplies this by the segment multiplier,
        // so with a multiplier of 2 the row ends at 0.4.
        ChangeCurveValue(n, "Segments:Length: + Relative", [](float f) { return f * 0.04f; });
        Profile(g, pszRelative, n, "Segments:Length:Absolute");
    }
}

void MapSpineProperties(CTreeModel& model, CGenerator& g, CGenerator& n, bool bTrunk)
{
    MapLength(g, n);
    MapStartAngle(g, n, bTrunk, false);
    MapCurve(g, "Spine:Alignment", n, "Spine:Orientation:Alignment");
    MapCurve(g, "Spine:Roll", n, "Spine:Orientation:Roll");
    MapCurve(g, "Spine:Break chance", n, "Spine:Break:Chance");
    MapCurve(g, "Spine:Break spot", n, "Spine:Break:Spot");
    const bool bPerturbance = LegacyBool(g, "Spine:Perturbance");
    MapNoise(g, n, bPerturbance, "Spine:Disturbance", "Spine:Jink amount", "Spine:Jink frequency");
    // Late noise is raised by half, 0.2 becoming 0.3, for spines only. With perturbance off the
    // row was just zeroed and needs no scaling.
    if (bPerturbance)
        ChangeCurveValue(n, "Spine:Noise:Late:Amount", [](float f) { return f * 1.5f; });
    SyncForces(model, g, n);
}

void MapSpineSkinProperties(CGenerator& g, CGenerator& n, bool bTrunk)
{
    // Read once and applied at the end to the segment rows; a generator without the row gets 1,
    // which changes nothing.
    const float fMultiplier = LegacyValue(g, "Segments:Multiplier", 1.0f);
    // LegacyBool gives false for a missing row too, so the first test keeps a generator without
    // this switch from being given skin type 3.
    if (g.FindProperty("Geometry Types:Branch") != nullptr && !LegacyBool(g, "Geometry Types:Branch"))
        SetNumber(n, "Skin:Type", 3);
    // A trunk takes the absolute radius whatever its style says. In the other case the percentage
    // row is also switched to parent curves, which the absolute row is not.
    if (LegacyInt(g, "Branch:Radius style", 0) == 0 || bTrunk)
    {
        MapCurve(g, "Branch:Radius", n, "Skin:Radius:Absolute");
        Zero(n, "Skin:Radius:+ % of parent");
    }
    else
    {
        MapCurve(g, "Branch:Radius", n, "Skin:Radius:+ % of parent");
        Zero(n, "Skin:Radius:Absolute");
        PerLevel(n, "Skin:Radius:+ % of parent");
    }
    Profile(g, "Branch:Radius", n, "Skin:Radius:Absolute");
    MapBool(g, "Branch:Clamp radius", n, "Skin:Radius:Clamp to parent");
    MapBool(g, "Branch:Welding:Enabled", n, "Skin:Welding:Enabled");
    MapCurve(g, "Branch:Light seam reduction", n, "Skin:Light seam reduction");
    MapCurve(g, "Branch:Roll", n, "Skin:Roll");
    MapDisplacementAndUv(g, n);
    MapNumber(g, "Segments:Accuracy", n, "Segments:Accuracy");
    // The style decides length and radial segments separately: 0 makes both relative, 1 length
    // relative and radial absolute, 2 length absolute and radial relative, 3 both absolute.
    const int nStyle = LegacyInt(g, "Segments:Style", 0);
    MapSegmentLength(g, n, nStyle, "Segments:Length", "Segments:Length", true);
    MapCurve(g, "Segments:Optimization", n, "Segments:Length:Optimization");
    if (nStyle != 0 && nStyle != 2)
    {
        MapCurve(g, "Segments:Radial", n, "Segments:Radial:Absolute");
        Zero(n, "Segments:Radial: + Relative");
    }
    else
    {
        MapCurve(g, "Segments:Radial", n, "Segments:Radial: + Relative");
        Zero(n, "Segments:Radial:Absolute");
    }
    // All four rows can be scaled without asking for the style: the two unused ones hold 0 and
    // stay 0. This must follow the copies above, which would replace a value scaled earlier.
    for (const char* pszName : {"Segments:Radial:Absolute", "Segments:Radial: + Relative", "Segments:Length:Absolute",
                                "Segments:Length: + Relative"})
        ChangeCurveValue(n, pszName, [fMultiplier](float f) { return f * fMultiplier; });
    PerLevel(n, "Segments:Radial: + Relative");
    PerLevel(n, "Segments:Length: + Relative");
    MapFlares(g, n);
}

void MapSubDivProperties(CTreeModel& model, CGenerator& g, CGenerator& n, bool bTrunk)
{
    MapLength(g, n);
    // The last argument asks for the absolute angle before the trunk shift, unlike the spine map.
    MapStartAngle(g, n, bTrunk, true);
    MapCurve(g, "Spine:Roll", n, "Spine:Orientation:Roll");
    const bool bPerturbance = LegacyBool(g, "Spine:Perturbance:Enabled");
    MapNoise(g, n, bPerturbance, "Spine:Perturbance:Disturbance", "Spine:Perturbance:Jink amount",
             "Spine:Perturbance:Jink frequency");
    // Here the early noise is scaled, to a tenth, and the late one is taken as it is; the spine
    // map does the reverse and scales only the late one.
    if (bPerturbance)
        ChangeCurveValue(n, "Spine:Noise:Early:Amount", [](float f) { return f * 0.1f; });
    SyncForces(model, g, n);
    SetNumber(n, "Skin:Type", 1);
    // The two styles read different legacy rows, while a spine keeps one radius row for both.
    // Being a trunk has no influence on the choice here.
    if (LegacyInt(g, "Branch:Radius style", 0) == 0)
    {
        MapCurve(g, "Branch:Absolute radius", n, "Skin:Radius:Absolute");
        Zero(n, "Skin:Radius:+ % of parent");
    }
    else
    {
        MapCurve(g, "Branch:Relative radius", n, "Skin:Radius:+ % of parent");
        Zero(n, "Skin:Radius:Absolute");
        PerLevel(n, "Skin:Radius:+ % of parent");
        Profile(g, "Branch:Relative radius", n, "Skin:Radius:Absolute");
    }
    MapDisplacementAndUv(g, n);
    MapNumber(g, "Segments:Accuracy", n, "Segments:Accuracy");
    // The last argument is false, so for an absolute length no separate profile copy follows; the
    // relative case still copies its profile.
    MapSegmentLength(g, n, LegacyInt(g, "Segments:Length Style", 0), "Segments:Absolute length",
                     "Segments:Relative length", false);
    // Radial segments are absolute for each length style, so the relative row is zeroed without a
    // test.
    MapCurve(g, "Segments:Radial", n, "Segments:Radial:Absolute");
    Zero(n, "Segments:Radial: + Relative");
    PerLevel(n, "Segments:Radial: + Relative");
    PerLevel(n, "Segments:Length: + Relative");
    MapFlares(g, n);
    MapCurve(g, "Branch:Intersection:Relax scale", n, "Skin:Subdivision:Relax scale");
    Zero(n, "Skin:Subdivision:Smooth");
    MapCurve(g, "Branch:Intersection:Upper spread", n, "Skin:Subdivision:Upper spread");
    MapCurve(g, "Branch:Intersection:Lower spread", n, "Skin:Subdivision:Lower spread");
    ChangeCurveValue(n, "Skin:Subdivision:Relax scale", [](float f) { return f * 0.5f; });
    // Legacy spreads count from 1 and new ones from 0: 1.6 becomes 0.6, while 0.8 would give -0.2
    // and is held at 0.
    for (const char* pszName : {"Skin:Subdivision:Upper spread", "Skin:Subdivision:Lower spread"})
        ChangeCurveValue(n, pszName, [](float f) { return std::max(0.0f, f - 1.0f); });
}

int UpgradeLegacyGenerators(CTreeDocument& document, const SUpgradeOptions& options)
{
    CTreeModel& model = document.GetModel();
    SUpgradeRun run{document, model, options};
    run.pBranch = FindTemplate(model, "Branch");
    run.pCap = FindTemplate(model, "Cap");
    run.pFrond = FindTemplate(model, "Frond");
    run.pLeaf = FindTemplate(model, options.bLeafMeshes ? "Leaf Mesh" : "BatchedLeaf");
    // Starts at 0, so with no generator at level 1 or above the conversion loop does not run and
    // the result is 0.
    int nHighest = 0;
    for (const CGenerator* pGenerator : model.GetGenerators())
        nHighest = std::max(nHighest, pGenerator->GetLevel());
    // A selected legacy generator whose replacement kind the model lacks stops the whole
    // upgrade before anything changes.
    for (const CGenerator* pGenerator : model.GetGenerators())
    {
        // The same conditions as in the conversion loop below, so that no generator is refused
        // there for want of a template after others have already been changed.
        if (pGenerator->GetLevel() < 1 || !pGenerator->IsSelected() || pGenerator->m_pTemplate == nullptr)
            continue;
        const std::string type = pGenerator->m_pTemplate->GetTypeName();
        const bool bLeaf = type == "Leaf";
        if (!bLeaf && type != "Spine" && type != "SubDiv")
            continue;
        if ((bLeaf ? run.pLeaf : run.pBranch) == nullptr)
        {
            LumSysApp::PrintMessage("<error> The legacy generators were not upgraded: the model has no [%s] generator kind.\n",
                                    bLeaf ? (options.bLeafMeshes ? "Leaf Mesh" : "BatchedLeaf") : "Branch");
            return 0;
        }
    }
    // Placed after the check that can return early; from here the destructor turns the curve
    // copies back to normal when the function ends.
    SUpgradeSwitch upgrading;
    // The deletions of the replaced generators belong to this step too.
    model.SetUndoRecorder(
        [&document](LumPropertyContainer* pObject, const std::string&) { document.RecordDeletion(pObject, kUpgradeUndoText); });
    // The model, its root node and its assets are recorded before the first change, all under the
    // same text as the later steps.
    document.AddUndoStep(&model, kUpgradeUndoText, false);
    if (CNode* pRoot = model.GetRootNode())
        document.AddUndoStep(pRoot, kUpgradeUndoText, false);
    // The cutout pairings of the leaf and frond materials change the library.
    document.AddUndoStep(&model.GetAssets(), kUpgradeUndoText, false);

    int nConverted = 0;
    // Lower levels go first, so when a cap or frond of a higher level looks for a material, the
    // details made for the lower levels are already in the model.
    for (int nLevel = 1; nLevel <= nHighest; ++nLevel)
    {
        // A converted generator's place holds its replacement, which is not legacy; a kept old
        // one is not visited twice.
        for (size_t i = 0; i < model.GetGenerators().size(); ++i)
        {
            // The list is read afresh at each step, because Replace adds and removes generators.
            // Caps and fronds it adds may be reached by this loop too, but they are of no legacy
            // type and fall through.
            CGenerator* pGenerator = model.GetGenerators()[i];
            if (pGenerator->GetLevel() != nLevel || !pGenerator->IsSelected() || pGenerator->m_pTemplate == nullptr ||
                std::find(run.vReplaced.begin(), run.vReplaced.end(), pGenerator) != run.vReplaced.end())
                continue;
            const std::string type = pGenerator->m_pTemplate->GetTypeName();
            CNode* pTemplate = type == "Leaf" ? run.pLeaf : (type == "Spine" || type == "SubDiv") ? run.pBranch : nullptr;
            // A generator of a current kind stays as it is.
            if (pTemplate == nullptr)
                continue;
            if (run.Replace(*pGenerator, *pTemplate, type) != nullptr)
                ++nConverted;
        }
    }
    // Kept old generators, then caps and fronds, go after every other generator.
    if (options.bKeepOld)
        for (CGenerator* pOld : run.vReplaced)
            model.MoveGeneratorTo(pOld, model.GetGenerators().size());
    // Each one is moved to the end in turn, which keeps their order among themselves and puts them
    // behind kept old generators.
    for (CGenerator* pExtra : run.vExtra)
        model.MoveGeneratorTo(pExtra, model.GetGenerators().size());
    // Later deletions are recorded under the text the model passes; with the recorder set above
    // they would go on being filed as part of this upgrade.
    model.SetUndoRecorder([&document](LumPropertyContainer* pObject, const std::string& text) {
        document.RecordDeletion(pObject, text);
    });
    // The nodes are invalidated and the computation requested once, after the whole run, and not
    // for each generator.
    if (CNode* pRoot = model.GetRootNode())
        pRoot->Invalidate();
    model.RefreshMaterialChoices(true, false);
    model.RequestCompute();
    // Without an application object there is no editor to refresh, and the upgrade still counts as
    // done.
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->RefreshGenerationEditor();
        pApp->RequestUpdate();
    }
    return nConverted;
}
