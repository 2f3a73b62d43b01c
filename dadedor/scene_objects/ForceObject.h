#pragma once
// CForceObject: a force of the model that bends, attracts, twists, curls, flattens, returns,
// knocks out, obstructs or prunes the growth of generator nodes. Nodes match their force
// records to the model's force list by the force's unique id.
//
// Threads: the force is created, edited and prepared on the GUI thread. Before every compute
// the model calls PrepareForEvaluation on every force; from then until the compute ends the
// evaluation calls (ComputeForce, ComputeCollision, ContainsPoint, IntersectMesh,
// EvaluateGrowthLifetime) only read the prepared state, so compute threads call them without a
// lock. Drawing lives in ForceObjectDraw.cpp.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/ObjectToggles.h"
#include "dadedor/node_core/SylvaformBaseObject.h"
#include "lumcommon_source/LumBoundingBox.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumMatrix4.h"
#include "lumcommon_source/LumVector.h"

class CTreeModel;
class CTreeGeometry;
class CSplineProperty;
class LumBezierSpline;
struct SMeshAsset;
struct SSceneStatistics;
struct SViewParameters;

// One model level of detail of a mesh force: its copy of the mesh and the counts.
struct SForceMeshLod
{
    CNodeSkin m_cSkin;
    int32_t m_nVertexCount = 0;
    int32_t m_nTriangleCount = 0;
};

class CForceObject : public LumDisplayObject, public CSylvaformBaseObject
{
public:
    // Values of "Force:Type".
    enum EForceType
    {
        FORCE_DIRECTION = 0,
        FORCE_MAGNET,
        FORCE_GNARL,
        FORCE_TWIST,
        FORCE_CURL,
        FORCE_PLANAR,
        FORCE_MESH,
        FORCE_RETURN,
        FORCE_SEASON_LIGHT,
        FORCE_SEASON_WIND,
        FORCE_KNOCKOUT,
        FORCE_TYPE_COUNT
    };
    // Values of "Attenuation:Type".
    enum EAttenuation
    {
        ATTENUATION_NONE = 0,
        ATTENUATION_LINEAR,
        ATTENUATION_QUADRATIC,
        ATTENUATION_HARD
    };
    // Values of "Mesh:Force action", "Mesh:Collide action" and "Mesh:Keep action".
    enum EMeshForceAction { MESH_AVOID = 0, MESH_ATTRACT, MESH_NO_FORCE };
    enum ECollideAction { COLLIDE_NONE = 0, COLLIDE_OBSTRUCT, COLLIDE_PRUNE, COLLIDE_STOP };
    enum EKeepAction { KEEP_ALL = 0, KEEP_HITS, KEEP_MISSES };
    // Collision verdicts of ComputeCollision.
    enum ECollision
    {
        COLLISION_CLEAR = 0,
        COLLISION_DEFLECTED,
        COLLISION_PRUNE,
        COLLISION_STOP,
        COLLISION_DESTROY
    };
    // "Mesh:Max iterations" accepts up to 1073741823 from files; the obstruction loop runs at
    // most this many rounds per growth step (the update step says so when it cuts a value).
    static constexpr int kMaxObstructIterations = 256;

    // Builds the property template with its defaults, the colour of the colour cycle and the
    // transform properties. The model is not told about the force until CreateForce adds it.
    explicit CForceObject(CTreeModel* pModel);
    ~CForceObject() override;

    // The fixed type identifier 0x2D9CDDE9 0x4AE630E3 0x1502FD8C 0xCA17F4D5.
    LumTypeId GetTypeId() const override;
    std::string GetTypeName() const override { return "Force"; }
    // Made unique among the model's forces first; true.
    bool SetName(const std::string& name) override;
    // Selecting also shows the force.
    void SetSelected(bool bSelected) override;
    // The property update step (enabled states, cached values, whom a change reaches).
    void Update() override;
    // After the transform changed: the evaluation mesh is stale.
    void UpdateFrame(bool bFromParent) override;
    // The mesh properties only for a mesh force; a collection toggle only for a collection mesh.
    bool IsPropertyShown(LumProperty* pProperty) override;
    // Only mesh forces widen the scene box.
    bool IsIncludedInBounds() const override;
    bool Supports3dRendering() const override { return true; }
    void RenderBoundingBox(int, bool) override {}
    // Reads nothing: resets the derived state (one level, display and render meshes stale).
    void LoadXml(LumMasterXMLInterface& xml) override;

    // "Force:Type" (the cached value once the force was updated).
    int GetForceType() const { return m_nType; }
    void SetForceType(int nType);
    // The option text of a type ("Direction" ... "Knockout"); empty out of range.
    static std::string ForceTypeName(int nType);
    std::string GetForceTypeName() const { return ForceTypeName(m_nType); }
    // "Mesh:Mesh" for a mesh force, else -1.
    int32_t GetMeshAssetId() const;
    // Multiplies both attenuation distances and the translation (and a mesh force's uniform
    // scale) by the factor.
    void Scale(float fFactor);

    // ---- Evaluation (ForceEvaluation.cpp) ----
    // Once per compute, before any node computes: position, axes, mesh, matrices, container
    // lists and every value the evaluation reads. GUI thread (the model runs it for all forces
    // in one parallel loop, after bringing every force up to date).
    void PrepareForEvaluation();
    // Looks up the mesh and builds its search mesh; caches the world matrix and its inverse.
    void PrepareMesh();
    // The force on a growth sample: the weight, the node position and frame, the sample
    // position, the growth frame (its third row the growth direction), a reference direction
    // and a second one that no type reads. For Knockout the first component is the verdict
    // (1: knocked out). A disabled force, or a weight of 0, gives the zero vector.
    virtual LumVector3 ComputeForce(float fWeight, const LumVector3& vecNode, const LumMatrix3& matNode,
                            const LumVector3& vecSample, const LumMatrix3& matGrowth, const LumVector3& vecReference,
                            const LumVector3& vecReference2) const;
    // The attenuation factor of "Attenuation:Type" at a distance; container mode answers 0 for
    // None. Never NaN: when the falloff is empty the factor is that of Hard.
    float Attenuate(float fDistance, bool bContainerMode) const;
    // Whether the point lies inside the force's mesh (distance 0), else the distance to the
    // mesh's nearest point. False with distance 0 without a mesh.
    bool ContainsPoint(const LumVector3& vecPoint, float& fDistance) const;
    virtual bool ContainsPoint(const LumVector3& vecPoint) const
    {
        float fDistance = 0.0f;
        return ContainsPoint(vecPoint, fDistance);
    }
    // The "Animation:Growth:Lifetime %" curve at x; 1 without that curve.
    virtual float EvaluateGrowthLifetime(float x) const;
    // Appends the model's mesh forces (in force-list order, each once) whose names contain one
    // of the space-separated words of the text; pExcluded is never appended.
    static void FindContainerForces(const CTreeModel* pModel, const std::string& text,
                                    std::vector<CForceObject*>& vOut, const CForceObject* pExcluded);

    // ---- Mesh forces and collision (ForceCollision.cpp) ----
    // The verdict of the force's mesh for one growth segment: the undisturbed direction, the
    // segment start, the direction (an obstruction may rewrite it), the segment length, the
    // clearance, the stop distance and the blend distance. Clear without a collide action,
    // without a mesh or when the force is disabled.
    virtual int ComputeCollision(const LumVector3& vecReference, const LumVector3& vecStart, LumVector3& vecDirection,
                         float fLength, float fClearance, float fStopDistance, float fBlendDistance) const;
    int CollideObstruct(const LumVector3& g, const LumVector3& S, LumVector3& D, float L, float R, float b) const;
    int CollidePrune(const LumVector3& S, const LumVector3& D, float L) const;
    int CollideStop(const LumVector3& S, const LumVector3& D, float L, float r) const;
    // "Mesh:Collide action" and "Mesh:Keep action" as cached by the update step.
    virtual int GetCollideAction() const { return m_nCollideAction; }
    virtual int GetKeepAction() const { return m_nKeepAction; }
    // The nearest hit of the ray on the force's mesh, in world space: point, unit normal and
    // the world distance from the origin. False without a mesh or a hit.
    virtual bool IntersectMesh(const LumVector3& vecOrigin, const LumVector3& vecDirection, LumVector3& vecHit,
                       LumVector3& vecNormal, float& fDistance) const;
    // The model's mesh level-of-detail count.
    void SetLevelOfDetail(int nCount);
    int GetLevelOfDetail() const { return m_nLodCount; }
    // The mesh asset changed: its search mesh is built again.
    void OnMeshAssetChanged(int32_t nMeshId);
    // Rebuilds one SForceMeshLod per model level from the mesh asset and the level curve.
    void BuildMeshLods();
    const std::vector<SForceMeshLod>& GetMeshLods() const { return m_vMeshLods; }
    const LumBoundingBox& GetMeshBox() const { return m_boxMesh; }
    bool IsRenderMeshStale() const { return m_bRenderMeshStale; }
    // Option lists of "Mesh:Mesh" (and the collection toggles) and "Mesh:Material:Material".
    void UpdateMeshChoices(const std::vector<std::pair<std::string, int32_t>>& vMeshes);
    void UpdateMaterialChoices(const std::vector<std::pair<std::string, int32_t>>& vMaterials);
    // Collection toggles.
    void SelectCollection(int32_t nId);
    void CollectSelectedCollections(std::vector<int>& vIds) const;
    void PushMeshToCollections();
    bool IsCollectionsPushPending() const { return m_bCollectionsPushPending; }
    // The levels of an included or occluding mesh force for ambient occlusion.
    void CollectMeshGeometry(std::vector<const CNodeSkin*>& vSkins, std::vector<int32_t>& vMaterials,
                             std::vector<bool>& vFlags, std::vector<LumMatrix4>& vMatrices);
    // Adds the force's mesh to an export (ForceObjectGeometry.cpp, in the export layer).
    void AddToGeometry(CTreeGeometry& geometry);

    // ---- Editing entry points of the views and panes ----
    void DropMaterial(int32_t nMaterialId);
    void DropMesh(int32_t nMeshId);
    void SetAttractAndObstruct();
    void IncludeAsOccluder();
    void ResetLightmapScale();
    // ---- Display (ForceObjectDraw.cpp installs the drawing; nothing is drawn until then) ----
    void Render(int nValue, bool bPickMode, const SViewParameters* pView, int nPass) override;
    // The level-of-detail preview: the vertex frames of one level of a shown, selected mesh force.
    void DrawMeshLod(int nLevel);
    struct SDrawHooks
    {
        void (*m_pRender)(CForceObject& force, bool bPickMode, const SViewParameters* pView, int nPass) = nullptr;
        void (*m_pDrawMeshLod)(CForceObject& force, int nLevel) = nullptr;
    };
    static void SetDrawHooks(const SDrawHooks& hooks);
    // Segments of an attenuation ring of the radius: trunc(20 r), held to 24 .. 400.
    static int RingSegments(float fRadius);
    // "Attenuation:Indicator" against the selection: 1 draws the rings, 0 not, -1 for a value
    // that names no indicator mode. Never with attenuation None.
    int AttenuationIndicatorShown() const;
    // An included mesh force with a material draws opaque with it and gets no translucent shell.
    bool IsIncludedWithMaterial() const;
    // The material the mesh draws with: "Mesh:Material:Material" while included, else -1.
    int32_t GetDrawMaterial() const;
    // The mesh indicator's lines, six floats a vertex (position, alpha): for every triangle of
    // level 0, from its centroid along the unit face normal to the inner distance (opaque), then
    // on to the outer distance (fading out). Rebuilt while the attenuation indicator is stale.
    const std::vector<float>& GetAttenuationLines();
    // Adds the shown level of an included mesh force to the model's statistics (and to the
    // selection's while selected): triangles and the world box of the level.
    void AddToStatistics(int nLevel, SSceneStatistics& model, SSceneStatistics& selection) const;
    // "Force:Color" and "Force:Indicator scale".
    void GetColor(float afColor[4]) const;
    float GetIndicatorScale() const;
    const std::vector<LumProperty*>& GetProperties() const { return m_apProperties; }
    CTreeModel* GetTreeModel() const { return m_pTreeModel; }
    bool IsCollectionMesh() const { return m_bCollectionMesh; }
    bool IsEvaluationMeshStale() const { return m_bEvaluationMeshStale; }
    // "Force:Enabled".
    bool IsForceEnabled() const;

    // The world matrix the evaluation uses (identity until prepared).
    const LumMatrix4& GetEvaluationMatrix() const { return m_matWorld; }
    LumVector3 GetEvaluationPosition() const { return m_vecPosition; }
    LumVector3 GetEvaluationAxis() const { return m_vecAxis; }
    bool HasEvaluationMesh() const { return static_cast<bool>(m_pSearchMesh); }
    float GetOuterDistance() const { return m_fOuterDistance; }
    float GetInnerDistance() const { return m_fInnerDistance; }

    // Set when the force acts on at least one node (CNode::MarkActiveForces).
    bool m_bActsOnNodes = false;
    // Set by the model while it highlights objects related to the selection.
    bool m_bHighlighted = false;
    // Display state that the drawing keeps (ForceObjectDraw.cpp).
    bool m_bDisplayModelsStale = true;
    bool m_bAttenuationIndicatorStale = true;
    // GL display lists of the force model and its indicator (shared by forces of one type).
    uint32_t m_uiModelList = 0;
    uint32_t m_uiIndicatorList = 0;
    // The indicator scale times the view's screen scale at the last draw.
    float m_fIndicatorSize = 1.0f;

protected:
    // The nearest point of the search mesh to a world point, in world space.
    bool NearestMeshPoint(const LumVector3& vecPoint, LumVector3& vecNearest) const;
    // Every ray hit (world points and unit normals) of the world ray on the search mesh.
    void CollectHits(const LumVector3& S, const LumVector3& D, std::vector<std::pair<LumVector3, LumVector3>>& vHits) const;
    // The force type's model with the attenuated weight.
    LumVector3 ApplyType(float w, const LumVector3& vecNode, const LumMatrix3& matNode, const LumVector3& p,
                         const LumMatrix3& matGrowth, const LumVector3& r) const;
    LumVector3 ApplyMeshAvoid(float w, const LumVector3& p, const LumVector3& d) const;
    LumVector3 ApplyMeshAttract(float w, const LumVector3& p) const;
    LumProperty* P(int nIndex) const { return m_apProperties[nIndex]; }

    CTreeModel* m_pTreeModel = nullptr;
    // The template's properties, in creation order.
    std::vector<LumProperty*> m_apProperties;
    CSplineProperty* m_pLodCurve = nullptr;
    CSplineProperty* m_pProfileCurve = nullptr;
    CSplineProperty* m_pLifetimeCurve = nullptr;

    // Flags.
    bool m_bRenderMeshStale = true;
    bool m_bCollectionsAfterRebuild = false;
    bool m_bConstructed = false;
    bool m_bEvaluationMeshStale = true;
    bool m_bCollectionMesh = false;
    bool m_bCollectionsPushPending = false;

    // Cached values that follow the properties.
    int m_nType = FORCE_DIRECTION;
    int m_nCollideAction = COLLIDE_NONE;
    int m_nKeepAction = KEEP_ALL;
    float m_fOuterDistance = 15.0f;
    float m_fInnerDistance = 10.0f;
    int32_t m_nStartFrame = 0;
    int32_t m_nDuration = 300;
    int32_t m_nLodCount = 1;

    // Evaluation state (PrepareForEvaluation and PrepareMesh).
    LumVector3 m_vecPosition;
    LumVector3 m_vecAxis{0.0f, 0.0f, -1.0f};
    LumVector3 m_vecSecondAxis{-1.0f, 0.0f, 0.0f};
    std::shared_ptr<CNodeSkin> m_pSearchMesh;
    LumMatrix4 m_matWorld;
    LumMatrix4 m_matInverse;
    std::vector<CForceObject*> m_vInclude;
    std::vector<CForceObject*> m_vExclude;
    bool m_bHasInclude = false;
    bool m_bHasExclude = false;
    // Property values read by the evaluation.
    struct SEvaluationValues
    {
        bool m_bEnabled = true;
        float m_fStrength = 0.5f;
        int m_nAttenuation = ATTENUATION_NONE;
        int m_nMeshForceAction = MESH_NO_FORCE;
        float m_fObstructionDistance = 0.0f;
        int m_nMaxIterations = 30;
        float m_fMaxAngle = 90.0f;
        int m_nGiveUpAction = 0;
        bool m_bAnimateForces = false;
        uint32_t m_uiCurrentFrame = 0;
        const LumBezierSpline* m_pProfile = nullptr;
        const LumBezierSpline* m_pLifetime = nullptr;
    };
    SEvaluationValues m_sValues;

    // Mesh levels of detail and collections.
    std::vector<SForceMeshLod> m_vMeshLods;
    LumBoundingBox m_boxMesh;
    std::vector<SObjectToggle> m_vCollectionToggles;
    std::vector<float> m_vAttenuationLines;
};

// Installs the force drawing (GL layer, once at start-up).
void InstallForceDrawing();
