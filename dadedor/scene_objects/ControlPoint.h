#pragma once
// CControlPoint: one point or tangent handle of a hand-drawn spine, a chain of cubic Bezier
// segments P0, O0, I1, P1, O1, I2, P2 ... (a point at every index divisible by 3, its
// out-handle after it, the next point's in-handle before that point). The node whose spine it
// edits creates it ("cp.%d"), sets its links and owns it; the tree model lists it and shows it
// in the model's view. Every move of the point is written back into the node as a local offset
// at the point's index, and the node recomputes. The handles of a Linear or Smooth point follow
// each other. Drawn as a camera-facing icon (ControlPointDraw.cpp). GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "dadedor/node_core/SylvaformBaseObject.h"
#include "lumcommon_source/LumDisplayObject.h"
#include "lumcommon_source/LumMatrix3.h"
#include "lumcommon_source/LumVector.h"

class CNode;
class CTreeModel;

class CControlPoint : public LumDisplayObject, public CSylvaformBaseObject
{
public:
    // The role of a chain entry: its index modulo 3 gives 1, 2, 0.
    enum ERole
    {
        ROLE_IN_HANDLE = 0,
        ROLE_POINT = 1,
        ROLE_OUT_HANDLE = 2
    };
    // "Settings:Style".
    enum EStyle
    {
        STYLE_CORNER = 0,
        STYLE_LINEAR = 1,
        STYLE_SMOOTH = 2
    };
    // The command properties, in creation order (after "Settings:Style").
    enum ECommand
    {
        CMD_EDIT_GLOBAL = 0,
        CMD_SELECT_NEXT,
        CMD_SELECT_PREVIOUS,
        CMD_SELECT_TO_END,
        CMD_SELECT_GROW,
        CMD_SELECT_SHRINK,
        CMD_SELECT_ALL,
        CMD_ADD_AFTER,
        CMD_ADD_BEFORE,
        CMD_SMOOTH,
        CMD_ALIGN,
        CMD_FIT_TO_MESH,
        CMD_COUNT
    };

    CControlPoint();
    ~CControlPoint() override;

    // 0x5ce6ffcc 0x4a6d9f1e 0x8f7feebc 0x2f3ca1cd.
    LumTypeId GetTypeId() const override;
    std::string GetTypeName() const override { return "Control Point"; }
    // A point takes its handles along (same state, its style); with Alt held a newly selected
    // point selects every point after it. Ending deselected tells the owner its edit changed.
    void SetSelected(bool bSelected) override;
    // A changed style of a point goes to the owner and to its handles.
    void Update() override;
    void OnActionProperty(LumProperty* pProperty) override;
    // True for the twelve command properties, else the transform's answer.
    bool IsActionProperty(LumProperty* pProperty) override;
    bool IsPropertyShown(LumProperty* pProperty) override;
    // The first point of a chain never moves.
    bool IsTranslatable() const override { return m_nIndex > 0; }
    // The transform-changed hook: a move becomes the owner's local offset at the index.
    void UpdateFrame(bool bFromParent) override;
    bool Supports3dRendering() const override { return true; }
    void Render(int nValue, bool bPickMode, const SViewParameters* pView, int nPass) override;
    using DrawHook = void (*)(CControlPoint& point, const SViewParameters* pView, int nPass);
    static void SetDrawHook(DrawHook pDraw);

    // ---- Set up by the creating node ----
    void SetOwner(CNode* pOwner, int nIndex);
    // The role and the four links (null where the chain has none), as the node derives them.
    void SetLinks(int nRole, CControlPoint* pFirstLink, CControlPoint* pSecondLink, CControlPoint* pPrevious,
                  CControlPoint* pNext);
    // Gives every entry of a node's chain its role (index mod 3: 1, 2, 0) and its links to the
    // neighbouring entries; a link that would fall outside the chain stays null, so a chain
    // whose length is not 3m + 1 links nothing out of range.
    static void LinkChain(const std::vector<CControlPoint*>& vChain);
    // "Settings:Style", clamped to 0..2.
    void SetStyle(int nStyle);
    // Stores the own frame (in which moves are measured) and its inverse. A singular frame is
    // refused: the previous frame stays, false is answered and moves are refused until a
    // frame that can be inverted arrives. The node's frame is not used further.
    bool SetFrames(const LumMatrix3& matNodeFrame, const LumMatrix3& matOwnFrame);
    // Stores the frame origin (the world position of local offset zero) and moves the point to
    // the world position; that move is not written back, and neither is a later matrix rebuild
    // at the same position.
    void SetPlacement(const LumVector3& vecLocalOffset, const LumVector3& vecWorld, const LumVector3& vecFrameOrigin);
    // Added to every drawn position.
    void SetDisplayOffset(const LumVector3& vecOffset) { m_vecDisplayOffset = vecOffset; }
    // The tree model registered the point: its present position is accepted as it stands
    // (not a move, no recompute of the owner).
    void MarkRegistered();
    // A point only: each handle H moves to P + (H - P) x (1 + 0.1 x); the transform manipulator's
    // scale drag.
    void UpdateHandles(float fAmount);

    // ---- Queries ----
    CNode* GetOwner() const { return m_pOwner; }
    int GetIndex() const { return m_nIndex; }
    int GetRole() const { return m_nRole; }
    int GetStyle();
    CControlPoint* GetFirstLink() const { return m_pFirstLink; }
    CControlPoint* GetSecondLink() const { return m_pSecondLink; }
    CControlPoint* GetPreviousPoint() const { return m_pPrevious; }
    CControlPoint* GetNextPoint() const { return m_pNext; }
    const LumVector3& GetDisplayOffset() const { return m_vecDisplayOffset; }
    const LumVector3& GetFrameOrigin() const { return m_vecFrameOrigin; }
    bool HasValidFrame() const { return m_bFrameValid; }
    // The translation, the point's world position.
    LumVector3 GetPosition();
    // A point when selected; a handle when its point is selected. A role outside 0..2 is
    // reported and inactive.
    bool IsActive() const;
    // The command property of the index (CMD_*), or null.
    LumProperty* GetCommandProperty(int nCommand) const;
    LumProperty* GetStyleProperty() const { return m_pStyle; }
    // The tree model of the owner, or null.
    CTreeModel* GetModel() const;

private:
    void SyncOppositeHandle();
    void MoveTo(const LumVector3& vecPosition);
    void RefreshCommandStates();
    void SelectToEnd(bool bForward, bool bBackward);
    void OnStyleChanged();
    // Exactly one point (role 1) of the model is selected.
    bool IsOnlySelectedPoint() const;

    int m_nRole = ROLE_POINT;
    int m_nIndex = -1;
    CControlPoint* m_pFirstLink = nullptr;
    CControlPoint* m_pSecondLink = nullptr;
    CNode* m_pOwner = nullptr;
    CControlPoint* m_pPrevious = nullptr;
    CControlPoint* m_pNext = nullptr;
    LumMatrix3 m_matFrame;
    LumMatrix3 m_matInverseFrame;
    LumVector3 m_vecLastPosition;
    LumVector3 m_vecFrameOrigin;
    LumVector3 m_vecDisplayOffset;
    bool m_bSynced = false;
    bool m_bPlaced = false;
    bool m_bFrameValid = true;
    bool m_bFrameWarned = false;

    LumProperty* m_pStyle = nullptr;
    LumProperty* m_apCommands[CMD_COUNT] = {};
};

// Installs the GL drawing of every control point (the GL layer; called once at start-up).
void InstallControlPointDrawing();
