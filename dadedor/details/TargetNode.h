#pragma once
// CTargetNode: the node kind of the "Target" generator. A target sits beside its parent (placed
// by its anchor and gizmo offset), finds a target point on the parent's surface (a laser along
// its own Z axis, the closest surface point, its own place, or the point kept from the last
// compute) and an orientation there; its children attach at that point with that frame. A small
// gizmo mesh shows the node.
//
// Files: TargetNode.cpp (everything headless), TargetNodeDraw.cpp (overlays, GL).
//
// Threads: AttachToParent and BuildGeometry run on one compute worker per node and read the
// parent's surface; LinkTo runs under the children lock on a worker, so it reads the two tree
// window flags from a copy the GUI thread takes before the compute (SetWindowFlags). The gizmo
// meshes are loaded once on the GUI thread (LoadGizmoMeshes) and only read afterwards.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/ValueTableNode.h"
#include "dadedor/node_core/NodeSkin.h"

struct SMeshLod;

namespace TargetValue
{
enum : int
{
    SIZE = 0,
    STYLE = 1,
    POINT_AXIS = 2,
    POINT_TOWARDS = 3,
    ALIGN_AXIS = 4,
    ALIGN_WITH = 5,
    COUNT = 6
};
}  // namespace TargetValue

class CTargetNode : public TValueTableNode<CTargetNode, TargetValue::COUNT, 1>
{
public:
    enum EStyle : int
    {
        STYLE_LASER = 0,
        STYLE_CLOSEST = 1,
        STYLE_MANUAL = 2,
        STYLE_LOCKED = 3,
        STYLE_DISABLED = 4
    };
    static const char* const kTemplateMismatchMessage;

    CTargetNode();
    ~CTargetNode() override;

    // ---- Identity and class tables ----
    LumTypeId GetTypeId() const override;
    const SNodeKind& GetKind() const override;
    static const std::vector<std::string>& SeedSlotNames();
    void RegisterProperties() override;
    static const std::array<int, TargetValue::COUNT>& DisplayOrder();

    // ---- Kind answers ----
    // Placed from the parent's position and frame, the anchor values and the gizmo offset.
    LumVector3 GetBoxAttachOffset() const { return m_vecGizmoOffset; }
    float GetLength() const override;
    CNode* GetSurfaceNode();
    bool CastRayOnSkin(const SLumRay& ray, CSkinVertex& hitVertex, SSkinHitRecord& hit, float fSearchLength,
                       const std::array<int32_t, 3>* pHint) const;
    bool AcceptsPass(int nPass) const;
    bool IsPropertyShown(LumProperty* pProperty) override;
    bool GetPropertyState(LumProperty* pProperty, NodePropertyTable& vTable, bool bHandDrawn,
                          bool bVertexColors);
    void GetPropertyGroups(std::vector<SPropertyGroup>& vGroups) override;
    void OnActionProperty(LumProperty* pProperty) override;
    void SaveXml(LumMasterXMLInterface& xml) override;
    void LoadXml(LumMasterXMLInterface& xml) override;
    // Re-parents, then (unless a window flag is set) sets the gizmo offset beside the parent.
    void LinkTo(LumDisplayObject* pNewParent, bool bLink) override;

    // The two tree-window flags as the GUI thread read them before the compute.
    static void SetWindowFlags(bool bFlagA, bool bFlagB);
    static bool AnyWindowFlag();

    // ---- Compute ----
    void AttachToParent();
    void BuildGeometry();
    bool FindAttachPoint(float fPosition, float fAngle, int nAnchorIndex, LumVector3& vecPosition,
                         LumMatrix3& matFrame, LumMatrix3& matAttachFrame, float& fParameter, float& fRadius,
                         const SChildPlacement* pPlacement, uint32_t uiSeedId, CGenerator* pGenerator,
                         bool bFlag);
    // The direction table of "Settings:Point:Towards" and "Settings:Align:With".
    static LumVector3 Direction(int nChoice, const CSkinVertex* pRecord, const LumMatrix3& parentFrame,
                                const LumVector3& target, const LumVector3& position);
    static LumVector3 PointAxis(int nChoice);
    // Point, then Align, on the target frame.
    void OrientTarget(const CSkinVertex* pRecord, const LumMatrix3& parentFrame);
    // The closest point of the surface node's level-0 skins to p; false without one.
    static bool FindClosestSurfacePoint(CNode& surface, const LumVector3& p, LumVector3& q, float& fDistance);

    // Hand placement in front of a clicked point p along the view direction v: the anchor values
    // in the parent's axes and the anchor rotation. False, and nothing written, without a parent
    // or when the parent's frame cannot be inverted.
    bool PlaceByHand(const LumVector3& p, const LumVector3& v);

    // The two gizmo meshes (laser, closest point), loaded once from the application folder.
    static void LoadGizmoMeshes(const std::string& applicationFolder);
    static SMeshLod& GizmoMesh(bool bLaser);

    // ---- Output ----
    void BuildLodGeometry(int nLod, std::vector<CNodeSkin*>& vOut);
    void CollectSkins(std::vector<CNodeSkin*>& vSkins) {}
    // GL (TargetNodeDraw.cpp): the sphere and the red line to the target.
    void DrawTargetOverlays(bool bSphere);

    // ---- Values ----
    bool HasTarget() const { return m_bHasTarget; }

    // ---- State ----
    int32_t m_aiClassValues[2] = {0, 0};
    int32_t m_nStyle = STYLE_CLOSEST;
    CNodeSkin m_cSkin;
    LumVector3 m_vecGizmoOffset;
    LumVector3 m_vecTarget;
    LumVector3 m_vecMiss;
    LumMatrix3 m_matTarget;
    bool m_bHasTarget = false;

    using CNode::m_matFrame;
    using CNode::m_ucStateFlags;
    using CNode::m_vecPosition;
    using CNode::m_vEdits;
};

// The Target kind's descriptor (TargetNode.cpp).
const SNodeKind& TargetKind();
