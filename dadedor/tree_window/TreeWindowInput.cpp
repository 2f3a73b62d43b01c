// The tree window's keys, drops and hand-drawing step.
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGLWidget>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/HandDrawn.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{

// The formats of an asset drag from the asset panes.
const char* const kAssetFormats[] = {"VX_Material", "VX_Mesh", "VX_Roughness", "VX_Mask"};

// Keys that switch one draw-flag bit group.
struct SDrawFlagKey
{
    int m_nKey;
    // All bits of the mask are handed to ToggleDrawFlags in one call.
    uint32_t m_uiBits;
};
// Consulted in the default branch of HandleKey, so a key with its own case there would not reach
// this table. Shift makes no difference to these keys; Control or Alt leaves them unhandled.
const SDrawFlagKey kDrawFlagKeys[] = {
    {Qt::Key_1, 0x3},    // leaves
    {Qt::Key_2, 0x8},    // fronds
    {Qt::Key_3, 0x4},    // branches
    {Qt::Key_4, 0x200},  // zones
    {Qt::Key_5, 0x400},  // targets
    {Qt::Key_9, 0x1000}, // proxies
    {Qt::Key_N, 0x100},  // normals
};

} // namespace

// Accepts exactly three 32-bit integers, 12 bytes in the machine's own byte order. On any other
// size the output is left untouched. The copy avoids reading integers from a buffer that may not
// be aligned for them.
bool ReadAssetPayload(const std::string& bytes, int32_t anOut[3])
{
    if (bytes.size() != 3 * sizeof(int32_t))
        return false;
    std::memcpy(anOut, bytes.data(), bytes.size());
    return true;
}

// Returns true when the key was used up, which includes repeats that are swallowed on purpose. The
// four handle keys break out of the switch to share the update at the end; all other cases return
// directly.
bool CTreeWindow::HandleKey(int nKey, bool bShift, bool bControl, bool bAlt, bool bAutoRepeat)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    switch (nKey)
    {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    {
        // The codes are left 2, up 4, right 1 and down 0, as ModelNavigateSelection takes them.
        const int32_t nCode = nKey == Qt::Key_Left ? 2 : nKey == Qt::Key_Up ? 4 : nKey == Qt::Key_Right ? 1 : 0;
        ModelNavigateSelection(nCode);
        NotifySelectionChanged();
        return true;
    }
    case Qt::Key_D:
        if (bControl || bAlt)
            return false;
        ModelStepResolution(!bShift);
        RequestViewUpdate();
        return true;
    case Qt::Key_B:
        // Repeats are skipped, or holding the key would flicker the guides. Releasing B shows them
        // again unless Shift is down at that moment, in which case the toggled state stays.
        if (!bAutoRepeat && pApp != nullptr)
            pApp->SetGuidesHidden(!pApp->AreGuidesHidden());
        RequestViewUpdate();
        return true;
    case Qt::Key_Space:
        // OnKeyRelease and OnFocusOut clear this flag.
        m_bSpaceHeld = true;
        RequestViewUpdate();
        return true;
    case Qt::Key_Delete:
        // A repeat is reported as handled, so a held key deletes once and its repeats do not
        // travel on to another widget.
        if (bAutoRepeat)
            return true;
        DeleteSelection();
        return true;
    case Qt::Key_W:
        m_transformManipulator.SetHandleFlags(CTransformManipulator::kMoveHandles);
        break;
    case Qt::Key_E:
        m_transformManipulator.SetHandleFlags(CTransformManipulator::kTurnHandles);
        break;
    case Qt::Key_R:
        m_transformManipulator.SetHandleFlags(CTransformManipulator::kScaleHandles);
        break;
    case Qt::Key_Q:
        m_transformManipulator.SetHandleFlags(0);
        break;
    case Qt::Key_Tab:
        // The comparison relies on the order of the edit modes: node editing and whatever ranks
        // above it switch back to generator editing.
        if (GetEditMode() >= CPropertyManipulator::kNodeEditing)
            SetGeneratorEditMode();
        else
            SetNodeEditMode();
        return true;
    case Qt::Key_H:
        ModelApplyVisibilityCommand(0);
        RequestViewUpdate();
        return true;
    case Qt::Key_I:
        ModelApplyVisibilityCommand(1);
        RequestViewUpdate();
        return true;
    case Qt::Key_F:
        // Control takes precedence over Shift here. Without Control the node under the mouse is
        // isolated, and Shift changes the mode passed from 0 to 1.
        if (bControl)
            ModelUnhideAll();
        else
            ModelIsolateNodes(GetHoveredNode(), bShift ? 1 : 0);
        RequestViewUpdate();
        return true;
    case Qt::Key_C:
        // Control+C, like Control+X below, is declined and left to other handlers.
        if (bControl)
            return false;
        ModelHideLastLevel();
        RequestViewUpdate();
        return true;
    case Qt::Key_X:
        if (bControl)
            return false;
        ModelRevealNextLevel();
        RequestViewUpdate();
        return true;
    case Qt::Key_S:
        // Alone among these keys, S needs Alt; plain S, Control+Alt+S and repeats are declined.
        if (!bAlt || bControl || bAutoRepeat)
            return false;
        SlotSeasonMouse();
        return true;
    case Qt::Key_8:
        if (CFan* pFan = GetModel().GetFan())
            pFan->ToggleEnabled();
        RequestViewUpdate();
        return true;
    default:
        for (const SDrawFlagKey& key : kDrawFlagKeys)
            if (key.m_nKey == nKey && !bControl && !bAlt)
            {
                ToggleDrawFlags(key.m_uiBits);
                return true;
            }
        return false;
    }
    // The handle keys.
    UpdateManipulators();
    RequestViewUpdate();
    return true;
}

void CTreeWindow::OnKeyPress(QKeyEvent* pEvent)
{
    if (pEvent == nullptr)
        return;
    const Qt::KeyboardModifiers mods = pEvent->modifiers();
    // Ignoring the event lets Qt offer the key to the parent widget.
    if (!HandleKey(pEvent->key(), (mods & Qt::ShiftModifier) != 0, (mods & Qt::ControlModifier) != 0,
                   (mods & Qt::AltModifier) != 0, pEvent->isAutoRepeat()))
        pEvent->ignore();
}

void CTreeWindow::OnKeyRelease(QKeyEvent* pEvent)
{
    // Qt also sends releases for the repeats of a held key. Acting on them would drop the space
    // bar state while the bar is still down.
    if (pEvent == nullptr || pEvent->isAutoRepeat())
        return;
    LumSysApp* pApp = LumSysApp::GetInstance();
    if (pEvent->key() == Qt::Key_B && (pEvent->modifiers() & Qt::ShiftModifier) == 0 && pApp != nullptr)
        pApp->SetGuidesHidden(false);
    else if (pEvent->key() == Qt::Key_Space)
        m_bSpaceHeld = false;
    else
        return;
    RequestViewUpdate();
}

// The first format of kAssetFormats found in the data decides, and later ones are not looked at.
// Without a match the event is not accepted here.
void CTreeWindow::OnDrop(QDropEvent* pEvent)
{
    if (pEvent == nullptr || pEvent->mimeData() == nullptr)
        return;
    const QMimeData* pData = pEvent->mimeData();
    for (const char* pszFormat : kAssetFormats)
    {
        if (!pData->hasFormat(QLatin1String(pszFormat)))
            continue;
        const QByteArray bytes = pData->data(QLatin1String(pszFormat));
        int32_t anPayload[3] = {0, 0, 0};
        // A payload of the wrong size ends the drop without trying the other formats.
        if (!ReadAssetPayload(std::string(bytes.constData(), static_cast<size_t>(bytes.size())), anPayload))
            return;
        DropPayload(anPayload);
        pEvent->acceptProposedAction();
        return;
    }
}

// An explicit drop node wins over the hovered object; with neither, the target passed on is null.
// The drop node serves one drop and is then cleared, so that the next one cannot land on it by
// mistake.
void CTreeWindow::DropPayload(const int32_t anPayload[3])
{
    LumDisplayObject* pTarget = m_pDropNode;
    if (pTarget == nullptr)
        pTarget = GetModel().GetDrawState().m_pHoverObject;
    ModelDropAsset(anPayload, pTarget);
    m_pDropNode = nullptr;
    RequestViewUpdate();
    GetModel().SetHoverObject(nullptr);
}

// Accepts the move whatever the drag carries; the format is checked in OnDrop.
void CTreeWindow::OnDragMove(QDragMoveEvent* pEvent)
{
    if (pEvent == nullptr)
        return;
    m_display.SetPendingPick(5);
    RequestViewUpdate();
    pEvent->acceptProposedAction();
}

void CTreeWindow::OnLeave(QEvent*)
{
    GetModel().SetHoverObject(nullptr);
    RequestViewUpdate();
}

// Once the focus is gone, the releases of Space and B go elsewhere, so their effects are undone
// here.
void CTreeWindow::OnFocusOut(QFocusEvent*)
{
    m_bSpaceHeld = false;
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->SetGuidesHidden(false);
}

// Only records the click; HandDrawingStep does the work later. The node pointer may be stale by
// then and is checked there before use. A second click before that step replaces the first.
void CTreeWindow::OnHandDrawnStrokeStart(CNode* pNode, const LumVector3& vecPoint, const LumVector3& vecDirection)
{
    if (!IsHandDrawing())
        return;
    m_pStrokeNode = pNode;
    m_vecStrokeStart = vecPoint;
    m_vecStrokeDirection = vecDirection;
    RequestViewUpdate();
}

// Finds where on the node a stroke from the given point attaches. For a node other than the root,
// the position runs from 0 to 1 along the spine and the angle is a fraction of a full turn. On
// false the outputs must not be used.
bool FindHandDrawnStart(CNode& node, const LumVector3& vecPoint, float& fPosition, float& fAngle)
{
    // The root places its children on the ground by its own rule.
    if (node.IsTreeRoot())
    {
        const CNodeTreeSettings* pSettings = TreeSettingsOf(&node);
        return pSettings != nullptr && pSettings->FindHandDrawnAttachment(node, vecPoint, fPosition, fAngle);
    }
    // The nearest of evenly spaced spine points, then a finer search around it.
    const auto SpinePoint = [&node](float t, LumVector3& p, LumMatrix3& frame) {
        LumMatrix3 rotated;
        float fParameter = 0.0f, fRadius = 0.0f;
        return AttachOf(node).FindAttachPoint(node, t, 0.0f, -1, p, rotated, frame, fParameter, fRadius, nullptr, 0, nullptr, false);
    };
    // The coarse pass tests 65 points, 1/64 apart. The fine pass covers one coarse step to each
    // side in steps of 1/2048: a best of 0.3125 is refined between 0.296875 and 0.328125.
    constexpr int kCoarse = 64;
    constexpr int kFine = 32;
    // Real positions are not negative, so -1 means that no point has been found yet.
    float fBest = -1.0f, fBestDistance = 0.0f;
    const auto Try = [&](float t) {
        LumVector3 p;
        LumMatrix3 frame;
        // Positions where the attachment code gives no point are passed over.
        if (!SpinePoint(t, p, frame))
            return;
        const float fDistance = (vecPoint - p).Length();
        if (fBest < 0.0f || fDistance < fBestDistance)
        {
            fBest = t;
            fBestDistance = fDistance;
        }
    };
    for (int i = 0; i <= kCoarse; ++i)
        Try(static_cast<float>(i) / kCoarse);
    if (fBest < 0.0f)
        return false;
    // Try changes fBest during the fine pass, so the centre is held separately to keep the range
    // from drifting.
    const float fCentre = fBest;
    for (int i = -kFine; i <= kFine; ++i)
        Try(std::clamp(fCentre + static_cast<float>(i) / (kCoarse * kFine), 0.0f, 1.0f));
    fPosition = fBest;
    // The frame's first row turns by the angle about the spine (its third row).
    LumVector3 p;
    LumMatrix3 frame;
    // The frames seen by Try were local to it, so the point and frame are worked out again for the
    // chosen position.
    SpinePoint(fPosition, p, frame);
    const LumVector3 d = vecPoint - p;
    const float fX = d.Dot(frame.GetRow(0));
    const float fY = d.Dot(frame.GetRow(1));
    // An offset along the second row gives a quarter turn, 0.25; the opposite one gives -0.25,
    // which becomes 0.75 below. A point exactly on the spine has no direction and takes 0.
    float fTurn = fX == 0.0f && fY == 0.0f ? 0.0f : std::atan2(fY, fX) / (2.0f * static_cast<float>(M_PI));
    if (fTurn < 0.0f)
        fTurn += 1.0f;
    fAngle = fTurn;
    return true;
}

bool CTreeWindow::ModelStartHandDrawnNode(CNode* pParent, float fPosition, float fSecond, const LumVector3& vecStart,
                                          const LumVector3& vecDirection)
{
    return GetModel().StartHandDrawnNode(pParent, fPosition, fSecond, vecStart, vecDirection);
}

// Applies the points to the node being extended or, when that is null, to the one being drawn. A
// node without a hand-drawn record is left alone. The node's own curve fit and control point style
// are used.
void CTreeWindow::OnHandDrawnStrokeChanged(CNode* pExtended, const std::vector<LumVector3>& vPoints)
{
    CNode* pNode = pExtended != nullptr ? pExtended : GetModel().GetHandDrawNode();
    if (pNode == nullptr || pNode->GetHandDrawnRecord() == nullptr)
        return;
    pNode->SetHandDrawnPoints(vPoints, pNode->GetNewCurveFit(), pNode->GetNewControlPointStyle());
    GetModel().RequestCompute();
    RequestViewUpdate();
}

// Does nothing without a node in progress, so an extra call has no effect.
void CTreeWindow::OnHandDrawnStrokeEnd()
{
    if (GetModel().GetHandDrawNode() == nullptr)
        return;
    ModelFinishHandDrawnNode();
    NotifySelectionChanged();
    RequestViewUpdate();
}

// Turns a click recorded by OnHandDrawnStrokeStart into a new hand-drawn node. It first closes an
// abandoned stroke, then checks the mode and the node, finds the attachment, starts the node and
// hands the drag to the display.
void CTreeWindow::HandDrawingStep()
{
    // The click is taken out before any check, so it is tried once, whichever return follows.
    CNode* pNode = m_pStrokeNode;
    m_pStrokeNode = nullptr;
    // A stroke the display dropped without a release (the button let go elsewhere) ends here.
    if (GetModel().GetHandDrawNode() != nullptr && !m_display.IsStrokeActive())
        OnHandDrawnStrokeEnd();
    if (!IsHandDrawing())
    {
        // Leaving hand drawing clears the refusal, so the next time it is entered may try, and
        // warn, again.
        m_bHandDrawingRefused = false;
        return;
    }
    if (pNode == nullptr || m_bHandDrawingRefused || !HasModelOperation(OP_HAND_DRAWN))
        return;
    CTreeModel& model = GetModel();
    if (model.GetHandDrawNode() != nullptr)
        return;
    // The clicked node may have gone since the pick (a compute, an undo): it is looked up by
    // pointer among the live nodes first.
    CGenerator* pGenerator = nullptr;
    // The search compares pointers without following pNode, which may point to a deleted node
    // until it is found here.
    for (CGenerator* pCandidate : model.GetGenerators())
        if (pCandidate != nullptr &&
            std::find(pCandidate->m_vNodes.begin(), pCandidate->m_vNodes.end(), pNode) != pCandidate->m_vNodes.end())
            pGenerator = pCandidate;
    if (pGenerator == nullptr || !pGenerator->m_bHandDrawnSource)
        return;
    float fPosition = 0.0f, fAngle = 0.0f;
    if (!FindHandDrawnStart(*pNode, m_vecStrokeStart, fPosition, fAngle))
        return;
    if (ModelStartHandDrawnNode(pNode, fPosition, fAngle, m_vecStrokeStart, m_vecStrokeDirection))
    {
        // With the button still down the drag draws the stroke from the attachment point;
        // a plain click keeps the default stroke.
        CNode* pNew = model.GetHandDrawNode();
        const SHandDrawnRecord* pRecord = pNew != nullptr ? pNew->GetHandDrawnRecord() : nullptr;
        // A trunk drawn from the ground stands up: its plane holds the world up axis.
        if (pRecord == nullptr || !m_display.BeginHandDrawnStroke(pRecord->m_vecStartPos, pNode->IsTreeRoot()))
        {
            // With no stroke running there will be no stroke end to complete the node, so it is
            // finished at once.
            ModelFinishHandDrawnNode();
            NotifySelectionChanged();
        }
        return;
    }
    // Once per press of the space bar.
    m_bHandDrawingRefused = true;
    // The refusal is noted before the box opens: a modal box runs its own event loop, from which
    // this step could be reached again. In batch mode no box is shown, as it would wait for an
    // answer.
    if (m_pGLWidget != nullptr && LumSysApp::GetInstance() != nullptr && !LumSysApp::GetInstance()->IsBatchMode())
        QMessageBox::warning(m_pGLWidget, QStringLiteral("Hand Drawing"),
                             QStringLiteral("Hand drawing templates are not installed. Reinstall the application or "
                                            "make sure that '<installaction location>/templates/Hand Drawn/' exists "
                                            "and is populated."));
}
