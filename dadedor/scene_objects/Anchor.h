#pragma once
// CAnchor: the in-view handle of one node's attachment. The tree window makes one for a node,
// places it where the node sits and oriented like it; moving or turning the anchor rewrites
// the node's "Common:Anchor:" offset and rotation and makes the node recompute. It can also
// move its node to a clicked point, turn it towards one, or snap a stitch node into the middle
// of its parent branch. Drawn as a small axis triad (AnchorDraw.cpp). GUI thread only.
#include <cstdint>
#include <string>

#include "dadedor/node_core/SylvaformBaseObject.h"
#include "lumcommon_source/LumBase.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumVector.h"

class CNode;

class CAnchor : public LumDisplayObject, public CSylvaformBaseObject
{
public:
    CAnchor();
    ~CAnchor() override;

    // 0xd2b39af1 0x4ba9b2c9 0xd5e3ddb5 0xf2987ef2.
    LumTypeId GetTypeId() const override;
    std::string GetTypeName() const override { return "Anchor"; }
    void InitGraphics() override;
    // One child "guidID": the identifier in Base64.
    void SaveXml(LumMasterXMLInterface& xml) override;
    // A non-empty "guidID" replaces the identifier.
    void LoadXml(LumMasterXMLInterface& xml) override;
    // Invalidates the bound node (and the parent of a stitch node).
    void Update() override;
    void OnActionProperty(LumProperty* pProperty) override;
    bool IsActionProperty(LumProperty* pProperty) override;
    // The transform changed: writes the node's anchor offset and rotation (not while reading,
    // not without a node, not for a propagated call).
    void UpdateFrame(bool bFromParent) override;
    bool IsIncludedInBounds() const override { return false; }
    bool Supports3dRendering() const override { return true; }
    bool IsDrawnFirst() const override { return true; }
    // The transform manipulator moves an anchor through its local matrix.
    bool UsesLocalTranslation() const { return true; }
    void Render(int nValue, bool bPickMode, const SViewParameters* pView, int nPass) override;
    using DrawHook = void (*)(CAnchor& anchor, const SViewParameters* pView, int nPass);
    static void SetDrawHook(DrawHook pDraw);
    // The identity (no node kind supplies an anchor parent matrix yet).
    void GetParentMatrix(LumMatrix4& out) const override;
    // Translate mode (bOrient false) moves the node's anchor offset by the point; rotate mode
    // turns the node towards it; a stitch node snaps into its parent branch at the point.
    void MoveToPoint(LumVector3 vecPoint, bool bOrient) override;

    // Binds the node and reads its state.
    void AttachToNode(CNode* pNode);
    // Reads the bound node's state again.
    void UpdateFromNode();
    CNode* GetNode() const { return m_pNode; }
    const LumGuid& GetIdentifier() const { return m_guid; }
    bool IsReading() const { return m_bReading; }

private:
    void ReadNode();
    // The inverse of the base frame; false (and nothing written) when it is singular.
    bool InverseBaseFrame(LumMatrix3& out) const;
    void InvalidateNode();
    void MarkAnchorsStale();
    void MoveNodeBy(const LumVector3& vecPoint);
    void OrientNodeTowards(const LumVector3& vecDirection);
    void SnapStitchNode(const LumVector3& vecPoint);
    void WriteRotation(const LumMatrix3& rotation, const LumMatrix3& inverseBase);

    LumProperty* m_pAlign = nullptr;
    LumGuid m_guid;
    CNode* m_pNode = nullptr;
    LumVector3 m_vecBasePosition;
    LumMatrix3 m_matBaseFrame;
    LumVector3 m_vecBaseOffset;
    bool m_bReading = true;
};

// Installs the GL drawing of every anchor (the GL layer; called once at start-up).
void InstallAnchorDrawing();
