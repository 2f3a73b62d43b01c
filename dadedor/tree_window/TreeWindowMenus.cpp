// The tree window's context menu and visibility pop-up.
#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QGLWidget>
#include <QMenu>

#include <functional>
#include <memory>

#include "dadedor/3d_display_system/Projection.h"
#include "dadedor/3d_display_system/ShaderSources.h"
#include "dadedor/assets/Assets.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/render_tools/RenderModeList.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "dadedor/wind/Fan.h"

namespace
{

// Appends one action to pMenu and wires it to fn. The connection uses pMenu as its context object,
// so it ends when the menu is destroyed. The text is copied into a QString, so a caller may pass
// the c_str() of a short-lived string. Text after a tab is shown by Qt in the shortcut column but
// registers no shortcut, so the key has to be handled elsewhere.
QAction* AddEntry(QMenu* pMenu, const char* pszText, bool bEnabled, std::function<void()> fn)
{
    QAction* pAction = pMenu->addAction(QString::fromUtf8(pszText));
    pAction->setEnabled(bEnabled);
    QObject::connect(pAction, &QAction::triggered, pMenu, [fn]() { fn(); });
    return pAction;
}

// Builds on AddEntry and adds a check mark. setChecked does not emit triggered, so showing the
// current state while the menu is built never runs fn; only a user's choice does.
QAction* AddCheck(QMenu* pMenu, const char* pszText, bool bChecked, bool bEnabled, std::function<void()> fn)
{
    QAction* pAction = AddEntry(pMenu, pszText, bEnabled, std::move(fn));
    pAction->setCheckable(true);
    pAction->setChecked(bChecked);
    return pAction;
}

// The position in this array is the code handed to ModelNavigateSelection, so reordering the texts
// changes what each entry does.
const char* const kSelectEntries[7] = {"Parent\tDown", "Next sibling\tRight", "Previous sibling\tLeft", "All siblings",
                                       "Child\tUp",    "All children",        "Descendants"};
// The index is the command given to ModelApplyVisibilityCommand. Index 0 is the same command that
// the pop-up's "Hide/unhide selected" sends.
const char* const kVisibilityEntries[3] = {"Toggle selected\tH", "Toggle isolation\tI", "Show all"};
// The index is the collision quality itself: 0 for "None" up to 3 for "High quality".
const char* const kQualityEntries[4] = {"None", "Low quality", "Medium quality", "High quality"};
const struct
{
    const char* m_pszText;
    float m_fScale;
} kClusterEntries[4] = {{"None", 0.0f}, {"Low", 0.15f}, {"Medium", 0.35f}, {"High", 0.8f}};
// The index is passed to CFan::ApplyWindCondition, so the order has to match the conditions the
// fan knows.
const char* const kWindConditions[5] = {"Breezy", "Calm, occasional gusts", "Calm, occasional breezes", "Calm",
                                        "Stormy"};
// Each entry toggles a mask, which may cover more than one bit: "Leaves" covers two. The entry is
// ticked only if the whole mask is set, so draw flags of 0x1 leave "Leaves" unticked because 0x1 &
// 0x3 is 0x1, not 0x3.
const struct
{
    const char* m_pszText;
    uint32_t m_uiBits;
} kDrawFlagEntries[] = {{"Leaves\t1", 0x3},   {"Fronds\t2", 0x8},  {"Branches\t3", 0x4},  {"Zones\t4", 0x200},
                        {"Targets\t5", 0x400}, {"Proxies\t9", 0x1000}, {"Normals\tN", 0x100}};

} // namespace

// Returns a new menu whose parent is the GL widget. What the model supports is asked once here and
// decides which entries are enabled, while the actions themselves run against the model as it is
// when the entry is chosen. BuildContextMenu reuses this menu as its "Focus" submenu.
QMenu* CTreeWindow::BuildVisibilityPopup()
{
    auto* pMenu = new QMenu(m_pGLWidget);
    const bool bVisibility = HasModelOperation(OP_VISIBILITY);
    const bool bIsolate = HasModelOperation(OP_ISOLATE);
    const bool bLevels = HasModelOperation(OP_LEVELS);
    AddEntry(pMenu, "Hide/unhide selected\tH", bVisibility, [this]() { ModelApplyVisibilityCommand(0); RequestViewUpdate(); });
    pMenu->addSeparator();
    for (int nMode = 0; nMode < 3; ++nMode)
    {
        const char* const apszText[3] = {"Focus\tF", "Focus siblings\tShift+F", "Focus ancestors"};
        AddEntry(pMenu, apszText[nMode], bIsolate, [this, nMode]() {
            // The hovered node is looked up when the entry is chosen, not when the menu is built.
            // nMode is captured by value, so each of the three entries keeps its own mode from 0
            // to 2.
            ModelIsolateNodes(GetHoveredNode(), nMode);
            RequestViewUpdate();
        });
    }
    AddEntry(pMenu, "Clear focus\tCtrl+F", bIsolate, [this]() { ModelUnhideAll(); RequestViewUpdate(); });
    pMenu->addSeparator();
    AddEntry(pMenu, "Conceal\tC", bLevels, [this]() { ModelHideLastLevel(); RequestViewUpdate(); });
    AddEntry(pMenu, "E&xpose\tX", bLevels, [this]() { ModelRevealNextLevel(); RequestViewUpdate(); });
    return pMenu;
}

// Builds the whole menu from the model's present state: ticks and enabled states are a snapshot,
// so the menu has to be built anew for each showing. Entries capture this and small values such as
// an index, a mask or a scale, and call back into the window when triggered.
QMenu* CTreeWindow::BuildContextMenu()
{
    CTreeModel& model = GetModel();
    auto* pMenu = new QMenu(m_pGLWidget);

    QMenu* pSelect = pMenu->addMenu(QStringLiteral("Select"));
    // Navigation changes the selection, so each entry also announces the change after the model
    // has moved it.
    for (int nCode = 0; nCode < 7; ++nCode)
        AddEntry(pSelect, kSelectEntries[nCode], HasModelOperation(OP_NAVIGATE_SELECTION), [this, nCode]() {
            ModelNavigateSelection(nCode);
            NotifySelectionChanged();
        });
    QMenu* pVisibility = pMenu->addMenu(QStringLiteral("Visibility"));
    for (int nKind = 0; nKind < 3; ++nKind)
        AddEntry(pVisibility, kVisibilityEntries[nKind], HasModelOperation(OP_VISIBILITY), [this, nKind]() {
            ModelApplyVisibilityCommand(nKind);
            RequestViewUpdate();
        });
    QMenu* pPopup = BuildVisibilityPopup();
    pPopup->setTitle(QStringLiteral("Focus"));
    pMenu->addMenu(pPopup);
    pMenu->addSeparator();

    // Edit modes.
    const bool bNodes = GetEditMode() >= CPropertyManipulator::kNodeEditing;
    // Node editing covers kNodeEditing and every mode above it, so exactly one of these two
    // entries is ticked whatever the mode.
    AddCheck(pMenu, "Edit generators", !bNodes, true, [this]() { SlotGeneratorEdit(); });
    AddCheck(pMenu, "Edit nodes", bNodes, true, [this]() { SlotNodeEdit(); });
    AddEntry(pMenu, "Allow node editing\tTab", true, [this]() { SlotAllowNodeEditing(); });
    AddEntry(pMenu, "Convert to hand drawn", HasModelOperation(OP_HAND_DRAWN), [this]() { SlotConvertToHandDrawn(); });
    pMenu->addSeparator();

    // Clipboard.
    AddEntry(pMenu, "Cut", true, [this]() { SlotCut(); });
    AddEntry(pMenu, "Copy", true, [this]() { SlotCopy(); });
    AddEntry(pMenu, "Paste", true, [this]() { SlotPaste(); });
    AddEntry(pMenu, "Duplicate", true, [this]() { SlotDuplicate(); });
    pMenu->addSeparator();

    // Scene objects.
    QMenu* pForces = pMenu->addMenu(QStringLiteral("Add force"));
    // Built-in force kinds run from 0 to FORCE_KNOCKOUT inclusive; the numbers above that are used
    // below for mesh assets.
    for (int nKind = 0; nKind <= CForceObject::FORCE_KNOCKOUT; ++nKind)
    {
        const std::string name = CForceObject::ForceTypeName(nKind);
        QAction* pAction = AddEntry(pForces, name.c_str(), true, [this, nKind]() { AddForce(nKind); });
        SetForceActionIcon(pAction, nKind);
    }
    const std::vector<SMeshAsset>& vMeshes = model.GetAssets().GetMeshes();
    if (!vMeshes.empty())
        pForces->addSeparator();
    for (size_t i = 0; i < vMeshes.size(); ++i)
    {
        // A mesh force has no constant of its own: its kind is its index in the asset list, offset
        // past the built-in kinds. The mesh at index 2 becomes FORCE_KNOCKOUT + 3, and AddForce
        // receives that number. All mesh entries share the FORCE_MESH icon, since the offset kind
        // names one asset and not a type of force.
        const int32_t nKind = CForceObject::FORCE_KNOCKOUT + 1 + static_cast<int32_t>(i);
        const std::string text = "Mesh: " + vMeshes[i].m_sName;
        QAction* pAction = AddEntry(pForces, text.c_str(), true, [this, nKind]() { AddForce(nKind); });
        SetForceActionIcon(pAction, CForceObject::FORCE_MESH);
    }
    QMenu* pCollisionObjects = pMenu->addMenu(QStringLiteral("Add collision object"));
    AddEntry(pCollisionObjects, "Sphere", true, [this]() { SlotAddCollisionSphere(); });
    AddEntry(pCollisionObjects, "Capsule", true, [this]() { SlotAddCollisionCapsule(); });
    AddEntry(pCollisionObjects, "Generate collision primitives...", true,
             [this]() { EditCollisionPrimitiveSettings(); });

    // Leaf collision.
    QMenu* pCollision = pMenu->addMenu(QStringLiteral("Collision"));
    const int nQuality = model.GetCollisionQuality();
    for (int i = 0; i < 4; ++i)
        AddCheck(pCollision, kQualityEntries[i], nQuality == i, true, [this, i]() { SetCollisionQuality(i); });
    QMenu* pCluster = pCollision->addMenu(QStringLiteral("Cluster plane overlap prevention"));
    // Overlap prevention can be chosen only with a collision quality above "None". The entries
    // below are disabled by the same test.
    pCluster->setEnabled(nQuality > 0);
    for (const auto& entry : kClusterEntries)
    {
        const float fScale = entry.m_fScale;
        // The comparison is exact, so a scale that is not one of the four table values leaves
        // every entry unticked.
        AddCheck(pCluster, entry.m_pszText, model.GetClusterPlaneScale() == fScale, nQuality > 0,
                 [this, fScale]() { SetClusterPlaneScale(fScale); });
    }
    AddCheck(pCollision, "Use spherical test for leaves", model.GetSphericalTests(), true,
             [this]() { ToggleSphericalTests(); });

    // Wind.
    QMenu* pWind = pMenu->addMenu(QStringLiteral("Wind"));
    // This pointer serves only to set ticks and enabled states. The actions fetch the fan again
    // and test it, so they do nothing if the model has no fan by then.
    CFan* pFan = model.GetFan();
    QMenu* pConditions = pWind->addMenu(QStringLiteral("Set conditions"));
    pConditions->setEnabled(pFan != nullptr);
    for (int i = 0; i < 5; ++i)
        AddEntry(pConditions, kWindConditions[i], pFan != nullptr, [this, i]() {
            if (CFan* p = GetModel().GetFan())
                p->ApplyWindCondition(i);
            RequestViewUpdate();
        });
    // The null test comes first in each tick expression, because without a fan there is no state
    // to ask for; the entry is then unticked and disabled.
    AddCheck(pWind, "Enabled\t8", pFan != nullptr && pFan->IsEnabled(), pFan != nullptr, [this]() {
        if (CFan* p = GetModel().GetFan())
            p->ToggleEnabled();
        RequestViewUpdate();
    });
    AddCheck(pWind, "Gusting", pFan != nullptr && pFan->IsGustingEnabled(), pFan != nullptr, [this]() {
        if (CFan* p = GetModel().GetFan())
            p->ToggleGusting();
        RequestViewUpdate();
    });
    AddEntry(pWind, "Wind wizard...", pFan != nullptr, [this]() {
        if (CFan* p = GetModel().GetFan())
            p->RunWindWizard();
    });
    AddEntry(pWind, "Copy", pFan != nullptr, [this]() {
        if (CFan* p = GetModel().GetFan())
            p->CopySettings();
    });
    // Whether there is something to paste is decided while the menu is being built, not when the
    // entry is chosen.
    AddEntry(pWind, "Paste", pFan != nullptr && pFan->CanPaste(), [this]() {
        if (CFan* p = GetModel().GetFan())
            p->PasteSettings();
        RequestViewUpdate();
    });
    AddEntry(pMenu, "Season...", true, [this]() { SlotSeasonMouse(); });
    pMenu->addSeparator();

    // Drawing.
    QMenu* pShow = pMenu->addMenu(QStringLiteral("Show"));
    const uint32_t uiFlags = model.GetDrawFlags();
    for (const auto& entry : kDrawFlagEntries)
    {
        const uint32_t uiBits = entry.m_uiBits;
        AddCheck(pShow, entry.m_pszText, (uiFlags & uiBits) == uiBits, true, [this, uiBits]() { ToggleDrawFlags(uiBits); });
    }
    QMenu* pModes = pMenu->addMenu(QStringLiteral("Render mode"));
    const std::string current = model.GetDrawState().m_sRenderModeName;
    // The modes the image dialogs offer, those in sub-folders (the material modes) included,
    // under their display names.
    SRenderModeList& modes = RenderModes();
    // The list is rescanned each time the menu is built, so the entries follow the modes present
    // at that moment.
    ScanRenderModes(modes);
    for (int i = 0; i < modes.Size(); ++i)
    {
        // Paths and display names are parallel arrays. The path identifies the mode and is copied
        // into the action, while the name is only shown. The tick compares paths exactly,
        // including case.
        const std::string mode = modes.m_vPaths[static_cast<size_t>(i)];
        AddCheck(pModes, modes.m_vNames[static_cast<size_t>(i)].c_str(), mode == current, true,
                 [this, mode]() { SetRenderMode(mode); });
    }
    pModes->setEnabled(!pModes->isEmpty());
    // The Tree's level-of-detail settings.
    QMenu* pDetail = pMenu->addMenu(QStringLiteral("Level of detail"));
    const CNode* pTree = model.GetRootNode();
    const CNodeTreeSettings* pSettings = TreeSettingsOf(pTree);
    // All three switches need both the settings and a generator on the root node. isOn returns
    // false without touching the settings when either is absent, and the entries are then
    // disabled.
    const bool bTree = pSettings != nullptr && pTree->GetGenerator() != nullptr;
    const auto isOn = [&](CNodeTreeSettings::ESwitch eSwitch) { return bTree && pSettings->IsOn(*pTree, eSwitch); };
    AddCheck(pDetail, "Dynamic LOD", isOn(CNodeTreeSettings::SWITCH_DYNAMIC_LOD), bTree,
             [this]() { SlotToggleDynamicLod(); });
    AddCheck(pDetail, "Interactive degradation", isOn(CNodeTreeSettings::SWITCH_INTERACTIVE_DEGRADATION), bTree,
             [this]() { SlotToggleInteractiveDegradation(); });
    AddCheck(pDetail, "Low detail navigation", isOn(CNodeTreeSettings::SWITCH_LOW_DETAIL_NAVIGATION), bTree,
             [this]() { SlotToggleLowDetailNavigation(); });

    // The cameras of the window's FBX camera file, in the file's order.
    QMenu* pCameras = pMenu->addMenu(QStringLiteral("Camera"));
    pCameras->setObjectName(QStringLiteral("m_pCameraMenu"));
    const std::vector<std::string> cameras = FbxCameraNames();
    const CProjection* pProjection = m_display.GetProjection(m_display.GetCurrentPane());
    // Projection type 5 is the FBX camera, the same number ReadFbxCameras and ChooseFbxCamera give
    // to SetPaneProjection. The downcast is valid only after this test. With another projection in
    // the current pane pCurrent is null and no camera is ticked.
    const std::string* pCurrent = pProjection != nullptr && pProjection->GetProjectionType() == 5
                                      ? &static_cast<const CFbxCamera*>(pProjection)->GetCameraName()
                                      : nullptr;
    // The entry's index is what ChooseFbxCamera expects, as both sides take their order from
    // FbxCameraNames. The tick goes by name, so cameras sharing a name are ticked together.
    for (size_t i = 0; i < cameras.size(); ++i)
        AddCheck(pCameras, cameras[i].c_str(), pCurrent != nullptr && *pCurrent == cameras[i], true,
                 [this, i]() { ChooseFbxCamera(static_cast<int>(i)); });
    pCameras->setEnabled(!pCameras->isEmpty());
    AddCheck(pMenu, "Toggle highlighting", model.GetDrawState().m_bHighlight, true, [this]() { SlotToggleHighlighting(); });
    return pMenu;
}

// Shows the menu at the mouse pointer and does nothing without a GL widget, which is the menu's
// parent.
void CTreeWindow::ShowContextMenu()
{
    if (m_pGLWidget == nullptr)
        return;
    std::unique_ptr<QMenu> pMenu(BuildContextMenu());
    // exec blocks until the menu closes, so pMenu has to stay alive until this call returns.
    pMenu->exec(QCursor::pos());
}
