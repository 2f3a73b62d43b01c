// The force object: its property template, the update step, naming, scaling, loading and the
// editing entry points. Evaluation is ForceEvaluation.cpp, mesh collision ForceCollision.cpp.
#include "dadedor/scene_objects/ForceObject.h"

#include <algorithm>
#include <atomic>

#include "dadedor/scene_objects/ForceProperties.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/tree_model/SceneStatistics.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumAssert.h"
#include "lumcommon_source/LumBezierSpline.h"
#include "lumcommon_source/LumPackedColor.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSaturate.h"
#include "lumcommon_source/LumSysApp.h"

using namespace ForceProperty;

namespace {

// Counts constructed forces to pick the next default color; being atomic, it tolerates forces
// built on several threads.
std::atomic<unsigned> g_uiForceCount{0};

// Indexed by the force type value, so the order must follow the type enumeration. The same strings
// fill the type list and become the name of a force whose type changes.
const char* const kTypeNames[CForceObject::FORCE_TYPE_COUNT] = {
    "Direction", "Magnet", "Gnarl", "Twist", "Curl", "Planar", "Mesh", "Return", "Season light", "Season wind", "Knockout"};

// The mesh properties that only a mesh force shows.
const int kMeshOnly[] = {MESH_MESH,       MESH_FORCE_ACTION,   MESH_COLLIDE_ACTION, MESH_MAX_ITERATIONS,
                         MESH_MATERIAL,   MESH_MAX_ANGLE,      MESH_GIVE_UP_ACTION, MESH_INCLUDE,
                         MESH_KEEP_ACTION, MESH_MATERIAL_COLOR, MESH_OCCLUDER,       MESH_LOD,
                         MESH_OBSTRUCTION_DISTANCE};

// A document loading a model or template, pasting or cloning: stored names stand.
bool DocumentReading(const CTreeModel* pModel)
{
    return pModel != nullptr && pModel->GetActivity().m_bReading;
}

// Makes a spline property that offers a profile curve without value, variance or parent curves. A
// negative preset leaves the curve as EnsureCurve made it. Returns null if the force does not
// accept the property, so callers must check.
CSplineProperty* CreateCurveOnly(CForceObject& force, const char* pszName, int nPreset)
{
    auto* pCurve = new CSplineProperty(pszName, &force);
    // A refused property has no owner, so it is deleted here.
    if (!force.AddProperty(pCurve))
    {
        delete pCurve;
        return nullptr;
    }
    pCurve->m_bHasValue = false;
    pCurve->m_bHasVariance = false;
    pCurve->m_bHasParentCurves = false;
    pCurve->m_bHasProfileCurve = true;
    // The curve has to exist before SetPreset is called through its pointer.
    pCurve->EnsureCurve();
    if (nPreset >= 0)
        pCurve->m_pProfileCurve->SetPreset(nPreset);
    return pCurve;
}

} // namespace

// Builds the property template with its ranges, options and defaults. Each property goes into the
// slot of its enumeration value, which is how the rest of the class finds it, and a slot can stay
// null if creation fails.
CForceObject::CForceObject(CTreeModel* pModel) : m_pTreeModel(pModel)
{
    LUM_ASSERT(m_pTreeModel);
    m_apProperties.assign(PROPERTY_COUNT, nullptr);
    // Stores the property even when it is null, and returns it so that each block below sets
    // defaults only on a property that exists.
    auto make = [this](int nIndex, const char* pszName, int32_t nType) {
        m_apProperties[nIndex] = CreateProperty(pszName, nType, true);
        return m_apProperties[nIndex];
    };
    if (LumProperty* p = make(FORCE_ENABLED, "Force:Enabled", LUM_PROPERTY_BOOLEAN))
        p->SetBool(true);
    if (LumProperty* p = make(FORCE_TYPE, "Force:Type", LUM_PROPERTY_INTEGER))
    {
        std::vector<std::string> vNames;
        std::vector<int32_t> vValues;
        // The list order is for display only: Mesh, value 6, comes last, and Return, value 7,
        // takes the seventh place. The values are passed beside the names, so the stored number is
        // the type and not the position.
        for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 6})
        {
            vNames.push_back(kTypeNames[n]);
            vValues.push_back(n);
        }
        p->SetOptions(vNames, vValues);
        p->SetInt(FORCE_DIRECTION);
    }
    if (LumProperty* p = make(FORCE_STRENGTH, "Force:Strength", LUM_PROPERTY_REAL))
        p->SetFloat(0.5);
    if (LumProperty* p = make(FORCE_COLOR, "Force:Color", LUM_PROPERTY_COLOR))
    {
        static const float kCycle[4][4] = {
            {0.75f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.88f, 0.75f, 1.0f}, {0.75f, 1.0f, 0.75f, 1.0f}, {1.0f, 0.75f, 1.0f, 1.0f}};
        // fetch_add returns the count before the increment, so the first force takes row 0 and the
        // fifth takes row 0 again. Wrapping of the unsigned counter does not disturb the cycle,
        // since its range is a multiple of 4.
        const float* c = kCycle[g_uiForceCount.fetch_add(1) % 4];
        p->SetColor(c[0], c[1], c[2], c[3]);
    }
    if (LumProperty* p = make(FORCE_INDICATOR_SCALE, "Force:Indicator scale", LUM_PROPERTY_REAL))
    {
        // The upper limit is the largest float, so in effect only negative values are cut off.
        p->SetClampFloat(0.0f, 3.4028235e38f);
        p->SetFloat(1.0);
    }
    if (LumProperty* p = make(MESH_INCLUDE, "Mesh:Include in model", LUM_PROPERTY_BOOLEAN))
        p->SetBool(false);
    if (LumProperty* p = make(MESH_MESH, "Mesh:Mesh", LUM_PROPERTY_INTEGER))
    {
        p->SetOptions({"None"}, {0});
        p->SetInt(0);
    }
    if (LumProperty* p = make(MESH_FORCE_ACTION, "Mesh:Force action", LUM_PROPERTY_INTEGER))
    {
        p->SetOptions({"Avoid", "Attract", "None"}, {0, 1, 2});
        // A new mesh force neither attracts nor repels until an action is chosen, so it can serve
        // purely as a container or collider.
        p->SetInt(MESH_NO_FORCE);
    }
    if (LumProperty* p = make(MESH_COLLIDE_ACTION, "Mesh:Collide action", LUM_PROPERTY_INTEGER))
    {
        p->SetOptions({"None", "Obstruct", "Prune", "Stop"}, {0, 1, 2, 3});
        p->SetInt(COLLIDE_NONE);
    }
    if (LumProperty* p = make(MESH_KEEP_ACTION, "Mesh:Keep action", LUM_PROPERTY_INTEGER))
    {
        p->SetOptions({"All", "Hits", "Misses"}, {0, 1, 2});
        p->SetInt(KEEP_ALL);
    }
    if (LumProperty* p = make(MESH_OBSTRUCTION_DISTANCE, "Mesh:Obstruction distance", LUM_PROPERTY_REAL))
        p->SetFloat(0.0);
    if (LumProperty* p = make(MESH_MAX_ITERATIONS, "Mesh:Max iterations", LUM_PROPERTY_INTEGER))
    {
        // This range goes well past what is used: PrepareForEvaluation caps the count at
        // kMaxObstructIterations, and Update warns when the entered value is higher.
        p->SetClamp(1, 1073741823);
        p->SetInt(30);
    }
    if (LumProperty* p = make(MESH_MAX_ANGLE, "Mesh:Max angle", LUM_PROPERTY_REAL))
    {
        // A fraction of 180 degrees; the default 0.5 is 90 degrees.
        p->SetClampFloat(0.0f, 1.0f);
        p->SetFloat(0.5);
    }
    if (LumProperty* p = make(MESH_GIVE_UP_ACTION, "Mesh:Give up action", LUM_PROPERTY_INTEGER))
    {
        // The values skip 1, so that Prune and Stop keep the numbers 2 and 3 they have in the
        // collide action. The second entry of the list therefore stores 2.
        p->SetOptions({"None", "Prune", "Stop", "Destroy"}, {0, 2, 3, 4});
        p->SetInt(0);
    }
    if (LumProperty* p = make(MESH_OCCLUDER, "Mesh:Ambient occluder", LUM_PROPERTY_BOOLEAN))
        p->SetBool(false);
    m_pLodCurve = CreateCurveOnly(*this, "Mesh:Level of detail", 5);
    // Curve properties do not pass through make, so their slots are filled by hand. The typed
    // pointer is kept as well, for direct access to the curve.
    m_apProperties[MESH_LOD] = m_pLodCurve;
    if (m_pLodCurve != nullptr)
        m_pLodCurve->m_bLodCurve = true;
    if (LumProperty* p = make(MESH_MATERIAL, "Mesh:Material:Material", LUM_PROPERTY_INTEGER))
    {
        p->SetOptions({"None"}, {0});
        p->SetInt(0);
    }
    if (LumProperty* p = make(MESH_MATERIAL_COLOR, "Mesh:Material:Color", LUM_PROPERTY_COLOR))
        p->SetRawInt(static_cast<int32_t>(0xFF8C7F7Fu));
    if (LumProperty* p = make(MESH_LIGHTMAP_SCALE, "Mesh:Material:Lightmap:Scale", LUM_PROPERTY_REAL))
    {
        p->SetClampFloat(0.0f, 3.4028235e38f);
        p->SetFloat(1.0);
    }
    if (LumProperty* p = make(ATTENUATION_TYPE, "Attenuation:Type", LUM_PROPERTY_INTEGER))
    {
        p->SetOptions({"None", "Linear", "Quadratic", "Hard"}, {0, 1, 2, 3});
        p->SetInt(ATTENUATION_NONE);
    }
    if (LumProperty* p = make(ATTENUATION_DISTANCE, "Attenuation:Distance", LUM_PROPERTY_REAL))
    {
        p->SetClampFloat(0.0f, 3.4028235e38f);
        // Together with the falloff of 5 below, this gives full strength up to 10 and none from 15
        // on once a linear or quadratic type is chosen.
        p->SetFloat(15.0);
    }
    if (LumProperty* p = make(ATTENUATION_FALLOFF, "Attenuation:Falloff distance", LUM_PROPERTY_REAL))
    {
        p->SetClampFloat(0.0f, 3.4028235e38f);
        p->SetFloat(5.0);
    }
    if (LumProperty* p = make(ATTENUATION_INDICATOR, "Attenuation:Indicator", LUM_PROPERTY_INTEGER))
    {
        p->SetOptions({"Selected", "Always", "Never"}, {0, 1, 2});
        p->SetInt(0);
    }
    make(CONTAINER_INCLUDE, "Attenuation:Container forces:Include", LUM_PROPERTY_STRING);
    make(CONTAINER_EXCLUDE, "Attenuation:Container forces:Exclude", LUM_PROPERTY_STRING);
    if (LumProperty* p = make(ANIMATION_START, "Animation:Start frame", LUM_PROPERTY_INTEGER))
        p->SetInt(0);
    if (LumProperty* p = make(ANIMATION_DURATION, "Animation:Duration", LUM_PROPERTY_INTEGER))
    {
        p->SetClamp(0, 1073741823);
        p->SetInt(300);
    }
    m_pProfileCurve = CreateCurveOnly(*this, "Animation:Profile", -1);
    m_apProperties[ANIMATION_PROFILE] = m_pProfileCurve;
    m_pLifetimeCurve = CreateCurveOnly(*this, "Animation:Growth:Lifetime %", -1);
    m_apProperties[ANIMATION_LIFETIME] = m_pLifetimeCurve;
    CreateTransformProperties(true, true, true);

    LumBoundingBox box;
    box.m_vecMin = LumVector3{};
    box.m_vecMax = LumVector3{};
    SetBoundingBox(box);
    m_nLodCount = 1;
    // Set last, because SetName and Update test it before they report to the model; a half-built
    // force is thus not announced as changed.
    m_bConstructed = true;
}

CForceObject::~CForceObject() = default;

LumTypeId CForceObject::GetTypeId() const
{
    LumTypeId id;
    id.m_auiWords[0] = 0x2D9CDDE9u;
    id.m_auiWords[1] = 0x4AE630E3u;
    id.m_auiWords[2] = 0x1502FD8Cu;
    id.m_auiWords[3] = 0xCA17F4D5u;
    return id;
}

std::string CForceObject::ForceTypeName(int nType)
{
    return nType >= 0 && nType < FORCE_TYPE_COUNT ? kTypeNames[nType] : std::string();
}

// A value out of range still goes into the property but leaves the cached type alone. Update
// replaces such a value with Direction when it handles the property change.
void CForceObject::SetForceType(int nType)
{
    if (LumProperty* p = P(FORCE_TYPE))
        p->SetInt(nType);
    // The cache follows at once, so that the model's lists see the type before the next update.
    if (nType >= 0 && nType < FORCE_TYPE_COUNT)
        m_nType = nType;
}

// Gives -1 if the force is not a mesh force, whereas 0 means a mesh force with "None" selected.
// Callers have to treat both as no mesh.
int32_t CForceObject::GetMeshAssetId() const
{
    if (m_nType != FORCE_MESH || P(MESH_MESH) == nullptr)
        return -1;
    return P(MESH_MESH)->GetInt();
}

// The stored name can differ from the requested one, since the model makes it unique first.
// Callers that need the result must read the name back.
bool CForceObject::SetName(const std::string& name)
{
    LUM_ASSERT(m_pTreeModel);
    const std::string unique = m_pTreeModel != nullptr ? m_pTreeModel->MakeUniqueForceName(name, this) : name;
    LumBase::SetName(unique);
    if (m_bConstructed && m_pTreeModel != nullptr)
        m_pTreeModel->MarkForceNamesChanged();
    return true;
}

// Selecting a hidden force also shows it; deselecting does not hide it again.
void CForceObject::SetSelected(bool bSelected)
{
    LumDisplayObject::SetSelected(bSelected);
    if (bSelected)
        SetHidden(false);
}

bool CForceObject::IsIncludedInBounds() const
{
    return m_nType == FORCE_MESH;
}

// Carries property changes into the cached members, the stale flags and the model. The steps
// depend on their order: the cached type and collide action are refreshed before later steps read
// them, and the model is told near the end, once the kind of change is known.
void CForceObject::Update()
{
    LUM_ASSERT(m_pTreeModel);
    LumDisplayObject::Update();
    LumSysApp* pApp = LumSysApp::GetInstance();
    const bool bReading = DocumentReading(m_pTreeModel);
    auto changed = [this](int n) { return P(n) != nullptr && P(n)->IsChanged(); };
    auto enable = [this](int n, bool bOn) {
        if (P(n) != nullptr)
            P(n)->SetEnabled(bOn);
    };
    auto boolValue = [this](int n) { return P(n) != nullptr && P(n)->GetRawValue().m_ucBool != 0; };
    auto intValue = [this](int n) { return P(n) != nullptr ? P(n)->GetRawValue().m_nInt : 0; };
    auto realValue = [this](int n) { return P(n) != nullptr ? P(n)->GetRawValue().m_fReal : 0.0f; };
    // Raised by steps 5 and 7 for changes that affect only the display; step 14 reads it to decide
    // whether the model must treat the force as changed.
    bool bDisplayOnly = false;
    bool bLightRefresh = false;

    // 1.
    if (IsMatrixRebuildPending() && m_nType == FORCE_MESH)
        m_bEvaluationMeshStale = true;
    // 2.
    const bool bInclude = boolValue(MESH_INCLUDE);
    // The occluder switch is open only while the mesh is not included in the model, and the
    // material only while it is.
    enable(MESH_OCCLUDER, !bInclude);
    enable(MESH_MATERIAL, bInclude);
    // 3.
    if (changed(FORCE_TYPE))
    {
        const int nType = intValue(FORCE_TYPE);
        // The cache must stay a valid index, because ForceTypeName and the type checks rely on it.
        // An unknown value falls back to Direction.
        m_nType = nType >= 0 && nType < FORCE_TYPE_COUNT ? nType : FORCE_DIRECTION;
        // Changing the type replaces the current name with the type's name, made unique by
        // SetName. While a document is being read this would overwrite the stored name, so it is
        // skipped.
        if (!bReading)
            SetName(ForceTypeName(m_nType));
        m_bDisplayModelsStale = true;
        m_bEvaluationMeshStale = true;
        if (pApp != nullptr)
            pApp->RequestPropertyBarRefresh(true, false);
        m_bAttenuationIndicatorStale = true;
    }
    // 4.
    if (changed(MESH_MESH) && m_nType == FORCE_MESH)
    {
        // The mesh feeds three caches: the display models, the attenuation lines built from their
        // first level, and the search mesh for evaluation. A new mesh invalidates all of them.
        m_bDisplayModelsStale = true;
        m_bAttenuationIndicatorStale = true;
        m_bEvaluationMeshStale = true;
    }
    // 5.
    if (changed(MESH_MATERIAL_COLOR) || changed(MESH_MATERIAL) || changed(MESH_INCLUDE))
    {
        if (m_pTreeModel != nullptr)
            m_pTreeModel->ClearHighlightIfPreferred();
        m_bRenderMeshStale = true;
        if (pApp != nullptr)
            pApp->RequestUpdate();
        bDisplayOnly = true;
    }
    // 6.
    if (changed(MESH_INCLUDE) && m_pTreeModel != nullptr)
    {
        m_pTreeModel->MarkMeshForcesChanged();
        bLightRefresh = true;
    }
    // 7.
    if (changed(FORCE_COLOR) || changed(FORCE_INDICATOR_SCALE) || changed(MESH_OCCLUDER))
        bDisplayOnly = true;
    // 8.
    if (changed(ATTENUATION_FALLOFF) || changed(ATTENUATION_DISTANCE))
    {
        // Same formula as in PrepareForEvaluation, repeated so that the indicator follows an edit
        // without waiting for the next evaluation.
        m_fOuterDistance = realValue(ATTENUATION_DISTANCE);
        m_fInnerDistance = std::max(0.0f, m_fOuterDistance - realValue(ATTENUATION_FALLOFF));
        m_bAttenuationIndicatorStale = true;
    }
    // 9.
    if (changed(MESH_COLLIDE_ACTION))
    {
        // The cache is renewed here because step 13 enables the obstruction settings from it.
        m_nCollideAction = intValue(MESH_COLLIDE_ACTION);
        enable(MESH_OBSTRUCTION_DISTANCE, m_nCollideAction == COLLIDE_OBSTRUCT);
        if (pApp != nullptr)
            pApp->RequestPropertyBarRefresh(false, false);
    }
    // 10.
    if (changed(MESH_KEEP_ACTION))
        m_nKeepAction = intValue(MESH_KEEP_ACTION);
    if (changed(MESH_MAX_ITERATIONS) && intValue(MESH_MAX_ITERATIONS) > kMaxObstructIterations)
        LumSysApp::PrintMessage("<warning>Force [%s]: \"Mesh:Max iterations\" %d is more than the obstruction "
                                "runs; %d rounds are used.\n",
                                GetName().c_str(), intValue(MESH_MAX_ITERATIONS), kMaxObstructIterations);
    // 11, 12.
    const bool bAnyToggle = AnyObjectToggleOn(m_vCollectionToggles);
    // A new mesh or type matters to the collections only if at least one of their toggles is on;
    // otherwise no compute is requested for them.
    if (bAnyToggle && (changed(MESH_MESH) || changed(FORCE_TYPE)))
    {
        m_bCollectionsPushPending = true;
        if (m_pTreeModel != nullptr)
            m_pTreeModel->RequestCompute();
    }
    if (!bReading)
    {
        for (const SObjectToggle& toggle : m_vCollectionToggles)
        {
            // An untouched toggle needs no push, and a toggle may lack its property.
            if (toggle.m_pProperty == nullptr || !toggle.m_pProperty->IsChanged())
                continue;
            m_bCollectionsPushPending = true;
            if (m_pTreeModel != nullptr)
            {
                m_pTreeModel->RequestCompute();
                m_pTreeModel->m_setChangedCollections.insert(toggle.m_nID);
            }
            break;
        }
    }
    // 13.
    const int nAttenuation = intValue(ATTENUATION_TYPE);
    // These states are set on each update, not only after a change, so they also match values that
    // were loaded or set by code.
    enable(ATTENUATION_FALLOFF, nAttenuation == ATTENUATION_LINEAR || nAttenuation == ATTENUATION_QUADRATIC);
    enable(ATTENUATION_DISTANCE, nAttenuation != ATTENUATION_NONE);
    enable(ATTENUATION_INDICATOR, nAttenuation != ATTENUATION_NONE);
    const bool bObstruct = m_nCollideAction == COLLIDE_OBSTRUCT;
    enable(MESH_MAX_ITERATIONS, bObstruct);
    enable(MESH_MAX_ANGLE, bObstruct);
    enable(MESH_GIVE_UP_ACTION, bObstruct);
    enable(MESH_KEEP_ACTION, m_nCollideAction != COLLIDE_NONE);
    // The plain color counts only without a material, that is, while the material id is 0.
    enable(MESH_MATERIAL_COLOR, intValue(MESH_MATERIAL) == 0);
    // 14.
    bool bChangedForce = false;
    // Everything not marked as display only is treated as a change of the force itself, so an edit
    // of the strength, for instance, needs no case of its own.
    if (m_bConstructed && !bDisplayOnly)
    {
        m_bRenderMeshStale = true;
        m_bCollectionsAfterRebuild = true;
        bChangedForce = true;
    }
    // 15.
    if (changed(ANIMATION_START) || changed(ANIMATION_DURATION) || changed(ANIMATION_PROFILE) ||
        changed(ANIMATION_LIFETIME))
    {
        // Animation edits mark the force as changed on their own account, even if step 14 was held
        // back by a display change in the same update.
        m_nStartFrame = intValue(ANIMATION_START);
        m_nDuration = intValue(ANIMATION_DURATION);
        bChangedForce = true;
    }
    // Steps 14 and 15 share this one call, so the model is told once per update.
    if (bChangedForce && m_pTreeModel != nullptr)
        m_pTreeModel->MarkForceChanged(this);
    // 16.
    if ((changed(MESH_MATERIAL) || bLightRefresh) && pApp != nullptr)
        pApp->RequestPropertyBarRefresh(false, false);
}

// A moved force needs new matrices for its mesh queries, so the stale flag makes the next
// PrepareForEvaluation run PrepareMesh. Collections that contain the force, and the model's mesh
// forces if it is visible and included, are notified too.
void CForceObject::UpdateFrame(bool bFromParent)
{
    LumDisplayObject::UpdateFrame(bFromParent);
    m_bEvaluationMeshStale = true;
    if (!m_bCollectionMesh && AnyObjectToggleOn(m_vCollectionToggles))
    {
        m_bCollectionsPushPending = true;
        if (m_pTreeModel != nullptr)
            m_pTreeModel->RequestCompute();
    }
    if (m_nType == FORCE_MESH && P(MESH_INCLUDE) != nullptr && P(MESH_INCLUDE)->GetRawValue().m_ucBool != 0 &&
        !IsHidden() && m_pTreeModel != nullptr)
        m_pTreeModel->MarkMeshForcesChanged();
}

// Hides the mesh properties from the other force types, and shows a collection toggle only while
// its id still denotes a mesh collection.
bool CForceObject::IsPropertyShown(LumProperty* pProperty)
{
    if (pProperty == nullptr)
        return false;
    if (m_nType != FORCE_MESH)
    {
        // The slots are compared by pointer. The null check above ensures that an empty slot
        // cannot match.
        for (int n : kMeshOnly)
            if (P(n) == pProperty)
                return false;
    }
    for (const SObjectToggle& toggle : m_vCollectionToggles)
    {
        if (toggle.m_pProperty == pProperty)
            return m_pTreeModel != nullptr && m_pTreeModel->GetAssets().IsMeshCollection(toggle.m_nID);
    }
    return true;
}

// Scales what is measured in length and leaves the strength alone. Factor 2 turns distance 15 and
// falloff 5 into 30 and 10, so the inner distance goes from 10 to 20 and the ramp keeps its
// proportions.
void CForceObject::Scale(float fFactor)
{
    if (LumProperty* p = P(ATTENUATION_FALLOFF))
        p->SetFloat(p->GetFloat() * fFactor);
    if (LumProperty* p = P(ATTENUATION_DISTANCE))
        p->SetFloat(p->GetFloat() * fFactor);
    SetTranslation(GetTranslation() * fFactor);
    // Only a mesh force has a size of its own that must grow with the model.
    if (m_nType == FORCE_MESH)
    {
        if (LumProperty* p = GetTransformProperty(SCALE_UNIFORM))
            p->SetFloat(p->GetFloat() * fFactor);
    }
}

// Leaves one mesh level and marks the display and render meshes as stale, so that they are rebuilt
// from the current properties.
void CForceObject::LoadXml(LumMasterXMLInterface&)
{
    m_nLodCount = 1;
    m_vMeshLods.resize(1);
    m_bDisplayModelsStale = true;
    m_bRenderMeshStale = true;
    m_bCollectionsAfterRebuild = true;
}

// ---- Editing entry points ----

void CForceObject::DropMaterial(int32_t nMaterialId)
{
    if (m_nType != FORCE_MESH)
        return;
    // The undo step is recorded before the property is touched, so that it can hold the state to
    // return to.
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->AddUndoStep(this, "dropped material", false);
    if (P(MESH_MATERIAL) != nullptr)
        P(MESH_MATERIAL)->SetInt(nMaterialId);
    // GetDrawMaterial ignores the material of a mesh that is not included, so without this the
    // dropped material would have no effect.
    if (P(MESH_INCLUDE) != nullptr)
        P(MESH_INCLUDE)->SetBool(true);
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestPropertyBarRefresh(false, false);
}

// Sets only the property; Update notices the change and marks the dependent meshes as stale. Other
// force types ignore the drop.
void CForceObject::DropMesh(int32_t nMeshId)
{
    if (m_nType != FORCE_MESH)
        return;
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->AddUndoStep(this, "dropped mesh", false);
    if (P(MESH_MESH) != nullptr)
        P(MESH_MESH)->SetInt(nMeshId);
}

// Writes the properties only. The cached collide action follows in Update or PrepareForEvaluation.
void CForceObject::SetAttractAndObstruct()
{
    if (P(MESH_FORCE_ACTION) != nullptr)
        P(MESH_FORCE_ACTION)->SetInt(MESH_ATTRACT);
    if (P(MESH_COLLIDE_ACTION) != nullptr)
        P(MESH_COLLIDE_ACTION)->SetInt(COLLIDE_OBSTRUCT);
}

void CForceObject::IncludeAsOccluder()
{
    if (P(MESH_INCLUDE) != nullptr)
        P(MESH_INCLUDE)->SetBool(true);
    if (P(MESH_OCCLUDER) != nullptr)
        P(MESH_OCCLUDER)->SetBool(true);
}

void CForceObject::ResetLightmapScale()
{
    if (P(MESH_LIGHTMAP_SCALE) != nullptr)
        P(MESH_LIGHTMAP_SCALE)->SetFloat(1.0);
}

// ---- Display state (the drawing itself is in ForceObjectDraw.cpp) ----

namespace {
// One set of hooks serves all forces. A null entry turns the matching draw call into a no-op, so
// the class works without any drawing code attached.
CForceObject::SDrawHooks s_sDrawHooks;
}

void CForceObject::SetDrawHooks(const SDrawHooks& hooks) { s_sDrawHooks = hooks; }

void CForceObject::Render(int /*nValue*/, bool bPickMode, const SViewParameters* pView, int nPass)
{
    if (s_sDrawHooks.m_pRender != nullptr)
        s_sDrawHooks.m_pRender(*this, bPickMode, pView, nPass);
}

void CForceObject::DrawMeshLod(int nLevel)
{
    if (s_sDrawHooks.m_pDrawMeshLod != nullptr)
        s_sDrawHooks.m_pDrawMeshLod(*this, nLevel);
}

// Twenty segments per unit of radius, kept within 24 and 400: radius 1 gives 24, 5 gives 100 and
// 30 gives 400. The product is formed in double and saturated before the limits apply, which keeps
// huge radii from overflowing the integer.
int CForceObject::RingSegments(float fRadius)
{
    const int n = LumSaturateInt(static_cast<double>(fRadius) * 20.0);
    return std::min(std::max(n, 24), 400);
}

// Returns 1 for shown, 0 for hidden and -1 for an unknown indicator mode. Since -1 is not zero,
// callers should not test the result as a plain boolean.
int CForceObject::AttenuationIndicatorShown() const
{
    if (P(ATTENUATION_TYPE) == nullptr || P(ATTENUATION_TYPE)->GetRawValue().m_nInt == ATTENUATION_NONE)
        return 0;
    const int nMode = P(ATTENUATION_INDICATOR) != nullptr ? P(ATTENUATION_INDICATOR)->GetRawValue().m_nInt : 0;
    switch (nMode)
    {
    case 0:
        return IsSelected() ? 1 : 0;
    case 1:
        return 1;
    case 2:
        return 0;
    default:
        return -1;
    }
}

// Returns -1 when the mesh is not included or its material is "None", which is stored as id 0.
// IsIncludedWithMaterial relies on this to test both conditions at once.
int32_t CForceObject::GetDrawMaterial() const
{
    if (P(MESH_INCLUDE) == nullptr || P(MESH_INCLUDE)->GetRawValue().m_ucBool == 0 || P(MESH_MATERIAL) == nullptr)
        return -1;
    const int32_t nId = P(MESH_MATERIAL)->GetRawValue().m_nInt;
    return nId != 0 ? nId : -1;
}

bool CForceObject::IsIncludedWithMaterial() const { return m_nType == FORCE_MESH && GetDrawMaterial() >= 0; }

// Without the property all color bits are set before unpacking.
void CForceObject::GetColor(float afColor[4]) const
{
    LumUnpackColor(P(FORCE_COLOR) != nullptr ? P(FORCE_COLOR)->GetRawValue().m_uiBits : 0xffffffffu, afColor);
}

// Reads the property directly, with the same rule as PrepareForEvaluation: a missing property
// counts as enabled. The answer is therefore current even between evaluations.
bool CForceObject::IsForceEnabled() const
{
    return P(FORCE_ENABLED) == nullptr || P(FORCE_ENABLED)->GetRawValue().m_ucBool != 0;
}

float CForceObject::GetIndicatorScale() const
{
    return P(FORCE_INDICATOR_SCALE) != nullptr ? P(FORCE_INDICATOR_SCALE)->GetRawValue().m_fReal : 1.0f;
}

// Builds the indicator lines on demand and returns the same buffer until the stale flag is raised.
// A caller holding the reference sees its contents replaced by the next rebuild.
const std::vector<float>& CForceObject::GetAttenuationLines()
{
    if (!m_bAttenuationIndicatorStale)
        return m_vAttenuationLines;
    m_bAttenuationIndicatorStale = false;
    m_vAttenuationLines.clear();
    if (m_vMeshLods.empty())
        return m_vAttenuationLines;
    const CNodeSkin& skin = m_vMeshLods.front().m_cSkin;
    // Keeps the solid part of each line from running past its faded end.
    const float fInner = std::min(m_fInnerDistance, m_fOuterDistance);
    const float fOuter = m_fOuterDistance;
    // Each vertex takes six floats: the position, two constant ones and the alpha. Drawing code
    // must use the same stride.
    const auto push = [this](const LumVector3& p, float fAlpha) {
        m_vAttenuationLines.insert(m_vAttenuationLines.end(), {p.x, p.y, p.z, 1.0f, 1.0f, fAlpha});
    };
    // Four vertices of six floats make 24 floats per triangle.
    m_vAttenuationLines.reserve(static_cast<size_t>(skin.GetTriangleCount()) * 24);
    // The bound drops an incomplete triangle at the end of the index list.
    for (uint32_t t = 0; t + 2 < skin.m_uiNumIndices; t += 3)
    {
        const uint32_t a = skin.m_pIndices[t], b = skin.m_pIndices[t + 1], c = skin.m_pIndices[t + 2];
        // A bad index skips its triangle, so the vertex reads below stay within the array.
        if (a >= skin.m_uiNumVertices || b >= skin.m_uiNumVertices || c >= skin.m_uiNumVertices)
            continue;
        const LumVector3& A = skin.m_pVertices[a].m_vPosition;
        const LumVector3& B = skin.m_pVertices[b].m_vPosition;
        const LumVector3& C = skin.m_pVertices[c].m_vPosition;
        LumVector3 n = (B - A).Cross(C - A);
        const float fLength = n.Length();
        // A triangle without area has no normal. Written as a negation, the test also rejects NaN.
        if (!(fLength > 0.0f))
            continue;
        n = n * (1.0f / fLength);
        const LumVector3 centre = (A + B + C) * (1.0f / 3.0f);
        const LumVector3 inner = centre + n * fInner;
        // Two segments per triangle run outward along its normal: an opaque one to the inner
        // distance, then one fading to alpha 0 at the outer distance. With 10 and 15, the solid
        // part spans the full-strength range and the fade spans the ramp in Attenuate.
        push(centre, 1.0f);
        push(inner, 1.0f);
        push(inner, 1.0f);
        push(centre + n * fOuter, 0.0f);
    }
    return m_vAttenuationLines;
}

// Counts only visible mesh forces that are included in the model. A selected force is added to
// both records, so the selection is a subset of the model's total.
void CForceObject::AddToStatistics(int nLevel, SSceneStatistics& model, SSceneStatistics& selection) const
{
    if (m_nType != FORCE_MESH || IsHidden() || P(MESH_INCLUDE) == nullptr ||
        P(MESH_INCLUDE)->GetRawValue().m_ucBool == 0)
        return;
    // The sign is tested first because a negative level would become a huge index in the cast.
    if (nLevel < 0 || static_cast<size_t>(nLevel) >= m_vMeshLods.size())
        return;
    const SForceMeshLod& level = m_vMeshLods[static_cast<size_t>(nLevel)];
    LumBoundingBox box;
    // The box is computed from the cached world matrix, and only when there are triangles. The
    // same condition guards GrowBounds below, so an unfilled box does not enlarge the totals.
    if (level.m_nTriangleCount > 0)
        level.m_cSkin.ComputeWorldBounds(box, m_matWorld);
    const auto add = [&](SSceneStatistics& record) {
        record.m_nMeshForcePrimitives += level.m_nTriangleCount;
        if (level.m_nTriangleCount > 0)
            record.GrowBounds(box);
    };
    add(model);
    if (IsSelected())
        add(selection);
}
