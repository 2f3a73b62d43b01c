// The GL-free half of the model's drawing: the drawing state, the statistics, the camera and
// light entries of the shader constant block, the common define block of the render-mode
// programs and the render-mode listing. The GL half is TreeModelDraw.cpp.
#include <QtCore/QDir>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/node_core/NodeCapabilities.h"
#include "dadedor/node_core/NodeHandDrawing.h"
#include "dadedor/tree_model/TreeModelHost.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumSysApp.h"
#include "runtime_core/WindStateMgr.h"

namespace {

// Stands in until an implementation is installed, so s_pHooks is never null and callers use Get()
// without a test.
CModelDrawHooks s_neutralHooks;
CModelDrawHooks* s_pHooks = &s_neutralHooks;

} // namespace

CModelDrawHooks& CModelDrawHooks::Get()
{
    return *s_pHooks;
}

// Passing null goes back to the neutral hooks. The pointer is kept without taking ownership, so
// the installed object has to outlive every later draw and statistics call.
void CModelDrawHooks::Install(CModelDrawHooks* pHooks)
{
    s_pHooks = pHooks != nullptr ? pHooks : &s_neutralHooks;
}

SModelDrawState::SModelDrawState()
{
    // The draw bit and the stage come from two parallel tables indexed by geometry kind, so a new
    // kind needs an entry at the same position in both.
    for (int i = 0; i < kGeometryKindCount; ++i)
    {
        m_aKindPrograms[i].m_uiDrawBit = kGeometryKindDrawBits[i];
        m_aKindPrograms[i].m_nStage = kGeometryKindStages[i];
    }
    ResetStatisticsRecord(m_sStatistics);
    ResetStatisticsRecord(m_sSelectionStatistics);
}

// Builds a right-handed camera frame with world z as up: right is d x (0,0,1), and up is right x
// d. Looking along +y, d = (0,1,0) gives right = (1,0,0) and up = (0,0,1).
SModelDrawView SModelDrawView::LookAt(const LumVector3& position, const LumVector3& target, float fFovY, int nWidth,
                                      int nHeight, float fNear, float fFar)
{
    SModelDrawView view;
    LumVector3 d = target - position;
    const float fLength = d.Length();
    // Position and target may coincide; the test avoids dividing by a zero length.
    if (fLength > 0.0f)
        d = d * (1.0f / fLength);
    LumVector3 right = LumVector3{d.y, -d.x, 0.0f};
    // A view straight up or down has no horizontal part, so right would be zero and the
    // normalisation below would divide by zero. With d = (0,0,-1) the x axis is taken instead, and
    // up becomes (0,1,0).
    if (right.Length() < 1e-6f)
        right = LumVector3{1.0f, 0.0f, 0.0f};
    right = right * (1.0f / right.Length());
    const LumVector3 up{right.y * d.z - right.z * d.y, right.z * d.x - right.x * d.z, right.x * d.y - right.y * d.x};
    view.m_matModelView.LookAt(position, target, up);
    // The cast keeps the aspect ratio from being an integer division: 1920 by 1080 gives 1.78, not
    // 1. A window of zero height uses 1.
    view.m_matProjection.Perspective(fFovY, nHeight > 0 ? static_cast<float>(nWidth) / nHeight : 1.0f, fNear, fFar);
    view.m_matInverseModelView = view.m_matModelView;
    view.m_matInverseModelView.Invert();
    view.m_vecPosition = position;
    view.m_vecDirection = d;
    view.m_vecRight = right;
    view.m_vecUp = up;
    view.m_fFar = fFar;
    view.m_anViewport[2] = nWidth;
    view.m_anViewport[3] = nHeight;
    return view;
}

// Only pass 0 draws, and the view parameters are ignored: the hook receives a null view in their
// place.
void CTreeModel::Render(int, bool, const SViewParameters*, int nPass)
{
    if (nPass != 0)
        return;
    CModelDrawHooks::Get().RenderModel(*this, nullptr, nPass);
}

void CTreeModel::SetDrawFlags(uint32_t uiFlags)
{
    m_pDrawState->m_uiDrawFlags = uiFlags;
    // The statistics have to be counted again after a flag change; UpdateStatistics clears this
    // mark.
    m_pDrawState->m_bStatisticsDirty = true;
    if (LumSysApp* pApp = LumSysApp::GetInstance())
    {
        pApp->RequestPropertyBarRefresh(false, false);
        pApp->RequestUpdate();
    }
}

uint32_t CTreeModel::GetOwnerDrawFlags() const
{
    return m_pDrawState->m_uiDrawFlags;
}

std::string CTreeModel::GetOwnerPathFolder() const
{
    return m_pHost != nullptr ? m_pHost->GetFilesFolder() : std::string();
}

uint32_t CTreeModel::GetDrawFlags() const
{
    return m_pDrawState->m_uiDrawFlags;
}

// Recounts both records from nothing. The contributors add to what is already there, so clearing
// must come first or each update would pile onto the last one. Generators, forces and batches all
// count at m_nShownLod.
void CTreeModel::UpdateStatistics()
{
    SModelDrawState& state = *m_pDrawState;
    ClearStatisticsRecord(state.m_sStatistics);
    ClearStatisticsRecord(state.m_sSelectionStatistics);
    for (CGenerator* pGenerator : m_vGenerators)
        if (pGenerator != nullptr)
            pGenerator->AccumulateStatistics(state.m_nShownLod, state.m_sStatistics, state.m_sSelectionStatistics);
    for (CForceObject* pForce : m_vForces)
        if (pForce != nullptr)
            pForce->AddToStatistics(state.m_nShownLod, state.m_sStatistics, state.m_sSelectionStatistics);
    // Batch geometry is counted through the hooks, because this half has no GL. It is added on top
    // of what the same generator reported in the first loop.
    for (CGenerator* pGenerator : m_vGenerators)
        if (pGenerator != nullptr && pGenerator->m_pBatchNode != nullptr)
            CModelDrawHooks::Get().AddBatchStatistics(*pGenerator, state.m_sStatistics, state.m_sSelectionStatistics);
    state.m_bStatisticsDirty = false;
}

// Turns the view direction into a pitch about x followed by a yaw about z. A level view along +y,
// d = (0,1,0), gives yaw 90 - 90 = 0 and pitch 270 - 0 = 270; a level view along +x gives yaw 180
// - 90 = 90 with the same pitch.
void CTreeModel::UpdateFacingMatrix(const SModelDrawView& view)
{
    constexpr float kDegrees = 57.2957795f;
    const LumVector3& d = view.m_vecDirection;
    const float fYaw = std::atan2(d.y, -d.x) * kDegrees - 90.0f;
    // Rounding can leave a unit vector's z slightly beyond 1, where asin returns NaN; the clamp
    // prevents that.
    const float fPitch = 270.0f - std::asin(std::clamp(d.z, -1.0f, 1.0f)) * kDegrees;
    LumMatrix4 pitch;
    pitch.RotateAxisAngle(LumVector3{1.0f, 0.0f, 0.0f}, fPitch);
    LumMatrix4 yaw;
    yaw.RotateAxisAngle(LumVector3{0.0f, 0.0f, 1.0f}, fYaw);
    m_pDrawState->m_matFacing = pitch * yaw;
}

// Fills the camera part of the shared constant block. Indices count floats, so matrix n starts at
// 16 * n. The facing matrix, the shadow flag and the light-space matrix are read from the draw
// state, so UpdateFacingMatrix and any change of pass have to come before this call.
void CTreeModel::SetShaderCameraConstants(const SModelDrawView& view)
{
    SModelDrawState& state = *m_pDrawState;
    CShaderConstants& cb = g_ShaderConstants;
    cb[343] = 0.0f;
    cb[344] = 0.0f;
    cb[345] = 0.0f;
    cb[346] = 1.0f;
    // Matrix 0: the model-view acts first, then the projection.
    const LumMatrix4 worldToClip = state.m_bShadowPass ? state.m_matLightSpace : view.m_matModelView * view.m_matProjection;
    std::copy(worldToClip.m_af, worldToClip.m_af + 16, cb.Data());
    LumVector3 p = view.m_vecPosition;
    // An orthographic view has no real eye point, so the shader's camera is moved back along the
    // view direction by the far distance. With far 1000, looking along +y from y = 5, it receives
    // y = -995.
    if (view.m_bOrthographic)
        p = p - view.m_vecDirection * view.m_fFar;
    cb[80] = p.x;
    cb[81] = p.y;
    cb[82] = p.z;
    cb[83] = 1.0f;
    cb[84] = view.m_vecDirection.x;
    cb[85] = view.m_vecDirection.y;
    cb[86] = view.m_vecDirection.z;
    cb[87] = 0.0f;
    // The draw state keeps the position without the orthographic shift, unlike constants 80 to 82.
    state.m_vecCameraPosition = view.m_vecPosition;
    state.m_vecViewDirection = view.m_vecDirection;
    cb[91] = 0.0f;
    cb[324] = cb[325] = cb[326] = 0.0f;
    cb[323] = state.m_bShadowPass ? 1.0f : 0.0f;
    std::copy(state.m_matFacing.m_af, state.m_matFacing.m_af + 16, cb.Data() + 64);
    std::copy(view.m_matInverseModelView.m_af, view.m_matInverseModelView.m_af + 16, cb.Data() + 16);
    // The tree's caches hold world positions: matrix 2 is the identity while the model draws
    // (the object draws write their own transform there).
    const LumMatrix4 identity;
    std::copy(identity.m_af, identity.m_af + 16, cb.Data() + 32);
    cb[311] = state.m_fLodTransition;
    cb[312] = state.m_fLodAmount;
    cb[313] = cb[314] = 0.0f;
    for (int i = 0; i < 4; ++i)
        cb[375 + i] = state.m_afUserConstants[i];
    for (int i = 0; i < 12; ++i)
        cb[391 + i] = state.m_afScreenshotAssist[i];
    cb[331] = 0.0f;
    const CNodeTreeSettings* pSettings = TreeSettingsOf(m_pRootNode);
    // The root node is dereferenced only when settings were found for it.
    cb[332] = pSettings != nullptr ? pSettings->GetVertexGreen(*m_pRootNode) : 0.0f;
    cb[333] = cb[334] = 0.0f;
    const LumBoundingBox& box = GetBoundingBox();
    LumVector3 c{0.0f, 0.0f, 0.0f}, s{0.0f, 0.0f, 0.0f};
    // An invalid box leaves centre and size at zero, so its meaningless corners never reach the
    // shader.
    if (box.IsValid())
    {
        c = (box.m_vecMin + box.m_vecMax) * 0.5f;
        s = box.m_vecMax - box.m_vecMin;
    }
    cb[339] = c.x;
    cb[340] = c.y;
    cb[341] = c.z;
    const LumVector3& d = view.m_vecDirection;
    // Half the box's extent along the view direction, so the box lies within this distance of its
    // centre in depth. A size of (2,4,10) seen along (0.6,0.8,0) gives 0.5 * (1.2 + 3.2) = 2.2.
    cb[342] = 0.5f * (std::fabs(d.x) * s.x + std::fabs(d.y) * s.y + std::fabs(d.z) * s.z);
    for (int i = 403; i <= 410; ++i)
        cb[static_cast<size_t>(i)] = 0.0f;
    cb[356] = state.m_nTransparencyStyle == 0 ? 1.0f : 0.0f;
}

// Uses constants 92 to 104, none of which SetShaderCameraConstants writes, so the two can run in
// either order.
void CTreeModel::SetLightShaderConstants(const float afFirst[4], const float afSecond[4], const float afThird[4],
                                         float fValue)
{
    for (int i = 0; i < 4; ++i)
    {
        g_ShaderConstants[92 + i] = afFirst[i];
        g_ShaderConstants[96 + i] = afSecond[i];
        g_ShaderConstants[100 + i] = afThird[i];
    }
    g_ShaderConstants[104] = fValue;
}

std::string CTreeModel::BuildWindShaderDefines() const
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    // Without an application object, as in a tool or test, one shadow sample is assumed.
    const int nSamples = pApp != nullptr ? pApp->GetShadowSampleCount() : 1;
    std::string text = FormatString("#define NUM_SHADOW_SAMPLES %d\n", nSamples);
    text += "#define VX_OPENGL 1\n#define VX_WIND_DADEDOR 1\n";
    if (m_pDrawState->m_bWindInPrograms)
        text += "#define VX_WIND_CODE_GPU\n";
    const int nType = m_windState.GetType();
    // Wind types outside 0 to 5 get no legacy option defines at all. Inside the range every option
    // is written, as true or false.
    if (nType >= 0 && nType <= 5)
    {
        // The cast is there because this method is const while the config is fetched through a
        // non-const reference.
        const SWindConfigLegacy& legacy = const_cast<CWindStateMgr&>(m_windState).GetLegacyConfig();
        for (int i = 0; i < kWindOptionCount; ++i)
        {
            const char* pName = i < kWindOptionNamedCount ? kWindLegacyOptionNames[i] : "VFX";
            text += FormatString("#define VX_WIND_LEGACY_%s %s\n", pName, legacy.m_abOptions[i] ? "true" : "false");
        }
    }
    if (m_pDrawState->m_afScreenshotAssist[0] > 0.0f)
        text += "#define SCREENSHOT_ASSIST true\n";
    return text;
}

// Returns bare file names with their extension. A folder that does not exist gives an empty list.
std::vector<std::string> CTreeModel::ListRenderModes(const std::string& folder)
{
    const QDir dir(QString::fromStdString(folder));
    const QStringList entries =
        dir.entryList(QStringList() << "*.fx", QDir::Files | QDir::Readable | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                      QDir::NoSort);
    std::vector<std::string> vNames;
    for (const QString& entry : entries)
        if (entry.endsWith(".fx"))
            vNames.push_back(entry.toStdString());
    // Upper-cased, "_" sorts after the letters, which is how leading underscores order modes.
    auto upper = [](std::string text) {
        // toupper is undefined for negative values, which a plain char can hold for non-ASCII
        // names; hence the unsigned cast.
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    std::sort(vNames.begin(), vNames.end(), [&](const std::string& a, const std::string& b) {
        const std::string ua = upper(a), ub = upper(b);
        // Names that differ only in case compare equal in upper case. The raw comparison then
        // decides, so the order does not depend on how the folder was listed: "A.fx" comes before
        // "a.fx".
        return ua != ub ? ua < ub : a < b;
    });
    return vNames;
}

void CTreeModel::SetRenderModeName(const std::string& name)
{
    SModelDrawState& state = *m_pDrawState;
    state.m_sRenderModeName = name;
    // The marker counts anywhere in the name, not just at its end.
    state.m_bScribed = name.find("_scribed") != std::string::npos;
    state.m_bProgramsStale = true;
}

// Null clears the hover. The pointer is stored without ownership.
void CTreeModel::SetHoverObject(LumDisplayObject* pObject)
{
    SModelDrawState& state = *m_pDrawState;
    // While the window hand-draws, only a node a stroke may start on is hovered.
    const bool bHandDrawing = m_pHost != nullptr && m_pHost->IsHandDrawing();
    if (pObject != nullptr && bHandDrawing)
    {
        auto* pNode = dynamic_cast<CNode*>(pObject);
        const CGenerator* pGenerator = pNode != nullptr ? pNode->GetGenerator() : nullptr;
        if (pNode == nullptr || !CanBeHandDrawn(*pNode) || pGenerator == nullptr || !pGenerator->m_bHandDrawnSource)
            pObject = nullptr;
    }
    // Hovering the same object again does nothing, so the buffers go stale and control points are
    // created only on a change.
    if (state.m_pHoverObject != pObject)
    {
        state.m_pHoverObject = pObject;
        state.m_bHoverBuffersStale = true;
        // A hovered hand-drawn node shows its control points, so a stroke can extend it.
        if (bHandDrawing)
            if (auto* pNode = dynamic_cast<CNode*>(pObject))
                HandDrawingOrDefault(*pNode).CreateControlPoints(*pNode);
    }
}
