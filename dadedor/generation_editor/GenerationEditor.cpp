// The generation editor's lifetime, view control and icon animation.
#include "dadedor/generation_editor/GenerationEditor.h"

#include "dadedor/generation_editor/SimplifyDialog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include <QtCore/QSettings>
#include <QtGui/QCursor>

#include "dadedor/generation/Generator.h"
#include "dadedor/node_core/Node.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumNavigationFlags.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/gl/LumTexture.h"
#include "lumcommon_source/gl/LumTextureText.h"

namespace {

const char* const kLandscapeKey = "preferences/generation_editor_landscape";
const char* const kAutoLandscapeKey = "preferences/generation_editor_auto_landscape";

// Falls back to 0 without an application object, so callers need no null check of their own.
double Now()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr ? pApp->GetSecondsSinceStart() : 0.0;
}

} // namespace

CGenerationEditor::CGenerationEditor() : m_pLabelFont(std::make_unique<LumTextureText>())
{
    // Fills every slot with a texture object, so the array holds no null pointer once the
    // constructor is done.
    for (std::unique_ptr<LumTexture>& pTexture : m_apTextures)
        pTexture = std::make_unique<LumTexture>();
    setObjectName(QStringLiteral("Generation Editor"));
    SetName("Generation Editor");
    const QSettings settings;
    // The test for the key keeps the member's default (portrait) when the setting was never
    // stored.
    if (settings.contains(QLatin1String(kLandscapeKey)))
        m_bLandscape = settings.value(QLatin1String(kLandscapeKey)).toBool();
    if (settings.contains(QLatin1String(kAutoLandscapeKey)))
        m_bAutoLandscape = settings.value(QLatin1String(kAutoLandscapeKey)).toBool();
}

CGenerationEditor::~CGenerationEditor()
{
    delete m_pSimplifyDialog;
}

bool CGenerationEditor::ReleaseModel(const CTreeModel* pModel)
{
    // Null is refused first: while no model is shown m_pModel is null too, and the comparison
    // alone would report a match.
    if (pModel == nullptr || pModel != m_pModel)
        return false;
    // The summary reports on generators of this model.
    delete m_pSimplifyDialog;
    // The destructor deletes this pointer again, so it must not keep the old address.
    m_pSimplifyDialog = nullptr;
    SetTreeModel(nullptr);
    return true;
}

void CGenerationEditor::RequestRedraw()
{
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->RequestGenerationEditorRefresh(0);
}

LumTypeId CGenerationEditor::GetTypeId() const
{
    LumTypeId id;
    id.m_auiWords[0] = 0x934fccf0u;
    id.m_auiWords[1] = 0x4290e5f9u;
    id.m_auiWords[2] = 0x542ca086u;
    id.m_auiWords[3] = 0x7193d30du;
    return id;
}

// A call during a running animation starts over from t = 0 with the full duration.
void CGenerationEditor::StartAnimation()
{
    m_fAnimT = 0.0f;
    m_dAnimStart = Now();
    m_dAnimEnd = m_dAnimStart + kAnimationSeconds;
}

bool CGenerationEditor::Animate()
{
    const double dNow = Now();
    if (dNow >= m_dAnimEnd)
    {
        // Requests one last redraw for the final positions. As t becomes exactly 1 just below,
        // later idle calls ask for none.
        if (m_fAnimT != 1.0f)
            RequestRedraw();
        m_fAnimT = 1.0f;
        return false;
    }
    double f = (dNow - m_dAnimStart) / (m_dAnimEnd - m_dAnimStart);
    f = std::min(1.0, std::max(0.0, f));
    // Eases out: icons start fast and slow down toward the target. Halfway through, f = 0.5 gives
    // t = 1 - 0.25 = 0.75.
    m_fAnimT = static_cast<float>(1.0 - (1.0 - f) * (1.0 - f));
    return true;
}

void CGenerationEditor::ZoomAll()
{
    const LumRect& b = m_boxGraph;
    // Exchanges the axes without negating x, although landscape draws x as -x; bounds centred on x
    // = 0 are the same either way.
    m_cView.ZoomToRect(m_bLandscape ? LumRect{b.m_fMinY, b.m_fMinX, b.m_fMaxY, b.m_fMaxX} : b);
    RequestRedraw();
}

void CGenerationEditor::KeepSelectionInView()
{
    if (m_pModel == nullptr)
        return;
    // Starting from the current view means the rectangle can only grow; icons already inside
    // change nothing.
    LumRect r = m_cView.GetView();
    for (CGenerator* pGenerator : SelectedGenerators())
    {
        const LumVector2 p = pGenerator->InterpolateEditorPosition(m_fAnimT);
        // The label makes the box wider and taller than the icon: 2 to each side, 1 toward smaller
        // y and 1.725 toward larger y.
        const LumRect box{p.x - 2.0f, p.y - kRadius, p.x + 2.0f, p.y + kRadius - 0.1f + 0.75f + 0.075f};
        // One NaN or infinite position would otherwise spoil the rectangle for the whole view.
        if (!std::isfinite(box.m_fMinX) || !std::isfinite(box.m_fMinY) || !std::isfinite(box.m_fMaxX) ||
            !std::isfinite(box.m_fMaxY) || box.IsEmpty())
            continue;
        // The box's corners through the orientation, so that landscape keeps the icons in view too.
        const LumVector2 a = GraphToView({box.m_fMinX, box.m_fMinY});
        const LumVector2 c = GraphToView({box.m_fMaxX, box.m_fMaxY});
        // Both corners enter each minimum and maximum because landscape reverses an axis. An icon
        // at (0, 4) has the box (-2, 3) to (2, 5.725), whose corners become (3, 2) and (5.725,
        // -2), so the first one has the larger y.
        r.m_fMinX = std::min({r.m_fMinX, a.x, c.x});
        r.m_fMaxX = std::max({r.m_fMaxX, a.x, c.x});
        r.m_fMinY = std::min({r.m_fMinY, a.y, c.y});
        r.m_fMaxY = std::max({r.m_fMaxY, a.y, c.y});
    }
    // ZoomToRect adds its ten-pixel margin again.
    const float fMargin = 10.0f * m_cView.GetUnitsPerPixel();
    r.m_fMinX += fMargin;
    r.m_fMinY += fMargin;
    r.m_fMaxX -= fMargin;
    r.m_fMaxY -= fMargin;
    m_cView.ZoomToRect(r);
}

// Does not look at m_bAutoLandscape; whether the orientation may change is up to the caller.
void CGenerationEditor::UpdateAutoOrientation()
{
    int32_t nWidth = 0, nHeight = 0;
    GetViewportSize(nWidth, nHeight, false);
    const float fGraphHeight = m_boxGraph.m_fMaxY - m_boxGraph.m_fMinY;
    // Guards both divisions below. The negated comparison also rejects a NaN height, which a plain
    // <= 0 test would let through.
    if (nHeight == 0 || !(fGraphHeight > 0.0f))
        return;
    const bool bViewWide = static_cast<float>(nWidth) / static_cast<float>(nHeight) >= 1.0f;
    const bool bGraphWide = (m_boxGraph.m_fMaxX - m_boxGraph.m_fMinX) / fGraphHeight >= 1.0f;
    // An 800 x 400 view is wide and a graph 8 wide and 12 high is not, so they differ and
    // landscape is chosen. A ratio of exactly 1 counts as wide.
    const bool bLandscape = bViewWide != bGraphWide;
    // Without a change the view is left alone, which preserves the user's zoom and pan.
    if (bLandscape == m_bLandscape)
        return;
    m_bLandscape = bLandscape;
    ZoomAll();
}

void CGenerationEditor::OnMouseWheel(LumMouseState&, int32_t nDelta)
{
    // Only the low 16 bits count, read as signed. A delta of 120 gives 30 pixels and -120 gives
    // -30; deltas smaller than 4 give 0.
    int nStep = static_cast<int16_t>(nDelta) / 4;
    bool bReversePan = false, bReverseRotate = false, bReverseZoom = false;
    GetGlobalDisplayFlags(bReversePan, bReverseRotate, bReverseZoom);
    LumSysApp* pApp = LumSysApp::GetInstance();
    const int nScheme = pApp != nullptr ? pApp->GetControlScheme() : 0;
    const bool bExternalScheme = nScheme == 1 || nScheme == 2;
    // The user's reversal and that of schemes 1 and 2 cancel out: the step flips only when exactly
    // one applies.
    if (bReverseZoom != bExternalScheme)
        nStep = -nStep;
    m_cView.ZoomPixels(0.0f, static_cast<float>(nStep));
    RequestRedraw();
}

std::vector<CGenerator*> CGenerationEditor::SelectedGenerators() const
{
    std::vector<CGenerator*> vOut;
    if (m_pModel == nullptr)
        return vOut;
    for (CGenerator* pGenerator : m_pModel->GetGenerators())
        if (pGenerator->IsSelected())
            vOut.push_back(pGenerator);
    return vOut;
}

void CGenerationEditor::DeselectAllGenerators()
{
    if (LumSysApp* pApp = LumSysApp::GetInstance())
        pApp->SelectAll(false);
}

bool CGenerationEditor::HasLegacyGenerators(bool& bSpineSelected, bool& bLeafSelected) const
{
    if (m_pModel == nullptr)
        return false;
    bool bAny = false;
    for (const CGenerator* pGenerator : m_pModel->GetGenerators())
    {
        if (pGenerator->m_pTemplate == nullptr)
            continue;
        const std::string type = pGenerator->m_pTemplate->GetTypeName();
        const bool bSpineKind = type == "Spine" || type == "SubDiv";
        const bool bLeafKind = type == "Leaf";
        if (!bSpineKind && !bLeafKind)
            continue;
        // The loop goes on after the first hit, since a later generator may still have to set one
        // of the selection flags.
        bAny = true;
        // The flags are only ever set to true, so the caller must initialise both.
        if (pGenerator->IsSelected())
            (bSpineKind ? bSpineSelected : bLeafSelected) = true;
    }
    return bAny;
}
