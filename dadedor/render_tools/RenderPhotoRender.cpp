// The photo render: a depth map, then one render per aperture sample into a multisampled float
// target, resolved and summed by additive blending into a 32-bit float target, read back once,
// smoothed where out of focus and divided by the sample count. Then the effect chain of
// PhotoEffects.h. Everything runs on the GUI thread with the shared context current; only the
// pixel loops are parallel.
#include <GL/glew.h>

#include <memory>
#include <vector>

#include <FreeImage.h>
#include <QtCore/QElapsedTimer>
#include <QtOpenGL/QGLContext>
#include <QtOpenGL/QGLFramebufferObject>
#include <QtOpenGL/QGLWidget>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>

#include "dadedor/dialogs/ProgressDialog.h"
#include "dadedor/node_core/ViewParameters.h"
#include "dadedor/property_ui/ColorButton.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/ThumbWheelNumber.h"
#include "dadedor/render_tools/PhotoEffects.h"
#include "dadedor/render_tools/RenderModeImageDialog.h"
#include "dadedor/render_tools/RenderPhotoDialog.h"
#include "dadedor/render_tools/RenderPhotoSizes.h"
#include "dadedor/shell_interface/ShellWindow.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumQuestion.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
// Both the depth map and the aperture samples are drawn with this mode, so the depth fits the
// colour pixel for pixel.
const char* const kPhotoRenderMode = "_____Standard.fx";
// Constant-block floats of the photo (vector 88 x, y; 89 y, z, w; 90 x, y, z).
constexpr int kLinearOutput = 352, kPhotoLens = 353, kFocusDistance = 357, kFocusRange = 358, kFocusBlur = 359;
// An index is the vector number times 4 plus the component, x being 0: vector 89 y gives 89 * 4 +
// 1 = 357, and vector 90 x, y, z give 360, 361 and 362.
constexpr int kSampleX = 360, kSampleY = 361, kShadowSoftness = 362;

using FramebufferPtr = std::unique_ptr<QGLFramebufferObject>;

// With nSamples at 0 the colour lands in a texture that can be sampled and read back. Above 0 Qt
// uses a multisampled renderbuffer instead, so such a target has to be blitted into a plain one
// first. Construction does not throw on failure; the caller has to test isValid().
FramebufferPtr MakeTarget(unsigned uiWidth, unsigned uiHeight, GLenum eInternal, int nSamples)
{
    QGLFramebufferObjectFormat format;
    format.setAttachment(QGLFramebufferObject::Depth);
    format.setTextureTarget(GL_TEXTURE_2D);
    format.setMipmap(false);
    format.setInternalTextureFormat(eInternal);
    format.setSamples(nSamples);
    return std::make_unique<QGLFramebufferObject>(static_cast<int>(uiWidth), static_cast<int>(uiHeight), format);
}

// The multisampled sample target: 8 samples, else what the driver manages (Mesa's software
// rasteriser offers fewer), else none.
FramebufferPtr MakeSampleTarget(unsigned uiWidth, unsigned uiHeight)
{
    // Starts at 0 so that a failed query leaves just the attempt without multisampling. With a
    // limit of 4, the 8 is skipped, 4 is tried, and 0 follows if that target is invalid. The last
    // attempt is returned even when invalid.
    GLint nMaxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &nMaxSamples);
    FramebufferPtr pTarget;
    for (int nSamples : {8, 4, 0})
    {
        if (nSamples > nMaxSamples)
            continue;
        pTarget = MakeTarget(uiWidth, uiHeight, GL_RGBA16F, nSamples);
        if (pTarget->isValid())
            break;
    }
    return pTarget;
}

// Sets the pack state in full, because a skip, swap or row length left by earlier drawing would
// shift or scramble the rows read back. The row length stays at uiWidth afterwards, so both
// readers put it back to 0 after their loops.
void PackRows(unsigned uiWidth)
{
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(uiWidth));
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

float* Pixels(FIBITMAP* p)
{
    return reinterpret_cast<float*>(FreeImage_GetBits(p));
}
// In bytes, not floats: an RGBF row of 100 pixels takes 1200. Loops over the pixels have to step
// from row to row by this value.
int Pitch(FIBITMAP* p)
{
    return static_cast<int>(FreeImage_GetPitch(p));
}

void ReportMemory(unsigned uiWidth, unsigned uiHeight)
{
    LumSysApp::PrintMessage("<alert>There is not enough memory for a %u x %u photo; the render stopped and the "
                            "previous photo is kept.\n",
                            uiWidth, uiHeight);
}

// What the render changes for its length and puts back at its end, whichever way it ends: the
// rendering flag, the wait cursor, the photo's constants, the wind switch and the selection.
class CPhotoRenderScope
{
public:
    // The flag and the model are held by reference, so both have to outlive the scope.
    CPhotoRenderScope(bool& bRendering, CTreeModel& model) : m_bRendering(bRendering), m_model(model)
    {
        m_bRendering = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (CFan* pFan = model.GetFan())
            if (LumProperty* pEnabled = pFan->FindProperty("Settings:Enabled"))
            {
                // ToggleEnabled flips the switch rather than setting it, so it is called just when
                // the wind is on, and m_bWindSwitchedOff remembers that. Without the flag the
                // destructor would start a wind that was off before the photo.
                pEnabled->Refresh();
                if (pEnabled->GetRawValue().m_ucBool != 0)
                {
                    pFan->ToggleEnabled();
                    m_bWindSwitchedOff = true;
                }
            }
        // The selection has to be collected before it is cleared, or there would be nothing to
        // restore. The pointers are borrowed: the selected objects must stay alive until the scope
        // ends.
        model.CollectSelection(m_vSelected, false);
        model.SetAllSelected(false);
        if (LumSysApp* pApp = LumSysApp::GetInstance())
            pApp->RequestPropertyBarRefresh(true, false);
    }
    // Runs on every return from RenderPhoto once the scope exists, including a stop or a failed
    // allocation. The targets and the progress dialog are declared after the scope, so they are
    // already destroyed at this point.
    ~CPhotoRenderScope()
    {
        for (int i : {kLinearOutput, kPhotoLens, kFocusDistance, kFocusRange, kFocusBlur, kSampleX, kSampleY})
            g_ShaderConstants[static_cast<size_t>(i)] = 0.0f;
        if (m_bWindSwitchedOff)
            if (CFan* pFan = m_model.GetFan())
                pFan->ToggleEnabled();
        for (LumDisplayObject* pObject : m_vSelected)
            pObject->SetSelected(true);
        if (LumSysApp* pApp = LumSysApp::GetInstance())
        {
            pApp->RequestPropertyBarRefresh(true, false);
            pApp->RequestUpdate();
        }
        QApplication::restoreOverrideCursor();
        // Cleared last, so the dialog counts as rendering until everything else is restored.
        m_bRendering = false;
    }

private:
    bool& m_bRendering;
    CTreeModel& m_model;
    std::vector<LumDisplayObject*> m_vSelected;
    bool m_bWindSwitchedOff = false;
};
// One render of the photo's render mode into pTarget, cleared first; false when the render
// mode could not be built.
bool RenderPhotoPass(CTreeWindow& window, QGLContext* pContext, QGLFramebufferObject* pTarget, unsigned uiWidth,
                     unsigned uiHeight)
{
    const float afNoBackground[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The context is made current before the bind, since a framebuffer can only be bound in a
    // current context. The zero alpha of the clear matches the background handed to
    // RenderOffscreen.
    pContext->makeCurrent();
    pTarget->bind();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return window.RenderOffscreen(0, static_cast<int32_t>(uiWidth), static_cast<int32_t>(uiHeight), true, true,
                                  kPhotoRenderMode, false, afNoBackground, pContext, pTarget);
}

// Adds the resolved sample (its texture drawn over the whole target) into the accumulation.
void AddSampleToSum(QGLFramebufferObject& accumulation, GLuint uiTexture, unsigned uiWidth, unsigned uiHeight)
{
    // Draws with the fixed-function pipeline, so no shader program may be bound on entry; the
    // caller unbinds it first. The unit-square projection and equal sizes map one texel to one
    // pixel, and nearest filtering keeps neighbours from mixing. Blending and texturing are
    // switched off again at the end, while the matrices and the disabled tests stay as set here.
    accumulation.bind();
    glViewport(0, 0, static_cast<GLsizei>(uiWidth), static_cast<GLsizei>(uiHeight));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glEnable(GL_BLEND);
    // Source and destination both count in full, so the sum grows by each sample: a pixel of 0.5
    // in three samples reaches 1.5, which NormalizeSampleSums later divides by 3.
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    // The texture is multiplied by the current colour under the default texture environment, so
    // anything but white would tint or scale the sum.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(0, 0, 0);
    glTexCoord2f(1, 0);
    glVertex3f(1, 0, 0);
    glTexCoord2f(1, 1);
    glVertex3f(1, 1, 0);
    glTexCoord2f(0, 1);
    glVertex3f(0, 1, 0);
    glEnd();
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    accumulation.release();
}

}  // namespace

// Runs the whole render synchronously but pumps events on the way, so buttons can set
// m_bStopRequested in the middle. The earlier m_pPhoto stays untouched until FinishPhoto has
// succeeded; every earlier return keeps it.
void CRenderPhotoDialog::RenderPhoto(unsigned uiWidth, unsigned uiHeight, bool bPreview)
{
    // The m_bRendering test keeps a second render from starting inside the first, which the event
    // pumping below would otherwise allow.
    if (m_bRendering || m_pWindow == nullptr || uiWidth == 0 || uiHeight == 0)
        return;
    CTreeWindow& window = *m_pWindow;
    m_bStopRequested = false;
    const CPhotoRenderScope scope(m_bRendering, window.GetModel());
    LumSysApp* pApp = LumSysApp::GetInstance();
    const Ui_CRenderPhotoDialog& ui = *m_pUi;

    // Focus, range, blur and shadow softness for the whole render.
    float fFocusDistance = static_cast<float>(ui.m_pFocusDistance->value());
    CShaderConstants& cb = g_ShaderConstants;
    // A range control at 0.5 gives 0.5 * 10 + 1 = 6 and at 0 gives 1. A blur control at 0.5 gives
    // 0.05.
    cb[kFocusRange] = ui.m_pFocusRange->GetValue() * 10.0f + 1.0f;
    cb[kFocusBlur] = ui.m_pFocusMaxBlur->GetValue() * 0.1f;
    // Sharpness works inversely and through a square root: 0 gives 5, 0.25 gives 5 - 4.99 * 0.5 =
    // 2.505, and 1 gives 0.01, so the softness stays above zero over that span.
    cb[kShadowSoftness] = 5.0f - 4.99f * std::sqrt(ui.m_pShadowSharpness->GetValue());
    const float fRangeExponent = cb[kFocusRange];
    // The grid depends on the blur constant, so that has to be set first. The size of the
    // resulting list, not the grid number, is the sample count used for progress and for the final
    // division.
    const int nGrid = ApertureGridHalfSize(uiWidth, uiHeight, cb[kFocusBlur], bPreview);
    const std::vector<SApertureSample> vSamples =
        BuildApertureSamples(ApertureSides(ui.m_pApertureShape->currentIndex()), nGrid, uiWidth, uiHeight);
    const int nSamples = static_cast<int>(vSamples.size());

    std::unique_ptr<CProgressDialog> pProgress = std::make_unique<CProgressDialog>(this, nSamples, true);
    pProgress->setWindowTitle(QStringLiteral("Rendering photo"));
    // The clock starts ahead of the depth map, so the time spent there counts towards the delay
    // before the progress dialog appears.
    double dLast = pApp != nullptr ? pApp->GetSecondsSinceStart() : 0.0;
    QApplication::processEvents();
    if (m_bStopRequested)
        return;

    CShellWindow* pMain = FindMainWindow(this);
    QGLWidget* pWidget = pMain != nullptr ? pMain->GetSharedGLWidget() : nullptr;
    // Falls back to the tree window's own GL widget when the dialog has no main window above it or
    // the shared widget is not valid.
    if (pWidget == nullptr || !pWidget->isValid())
        pWidget = window.m_pGLWidget;
    QGLContext* pContext = pWidget != nullptr ? const_cast<QGLContext*>(pWidget->context()) : nullptr;
    if (pContext == nullptr)
        return;
    pContext->makeCurrent();

    FramebufferPtr pSample = MakeSampleTarget(uiWidth, uiHeight);
    // Serves twice: first as the target of the depth pass, because glReadPixels cannot read a
    // multisampled framebuffer, then as the destination of each resolve. Its colour format equals
    // that of the sample target, which a multisample blit may require.
    FramebufferPtr pResolve = MakeTarget(uiWidth, uiHeight, GL_RGBA16F, 0);
    // 32-bit floats because the sum grows with the sample count: a 16-bit float near 100 moves in
    // steps of 0.0625, which would swallow small contributions.
    FramebufferPtr pAccumulation = MakeTarget(uiWidth, uiHeight, GL_RGBA32F, 0);
    if (pSample == nullptr || !pSample->isValid() || !pResolve->isValid() || !pAccumulation->isValid())
    {
        ReportFramebufferFailure();
        return;
    }
    // The depth map of this size; a first render after Open stops after it.
    if (!RenderDepthMap(window, pContext, *pResolve, uiWidth, uiHeight, fFocusDistance))
        return;

    // The samples, summed on the card.
    pAccumulation->bind();
    glViewport(0, 0, static_cast<GLsizei>(uiWidth), static_cast<GLsizei>(uiHeight));
    // The sum has to start at zero, since each sample is added to what the target already holds.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    pAccumulation->release();
    if (pApp != nullptr)
        pApp->BeginProgress("Rendering Photo", nSamples, true);
    const QRect rect(0, 0, static_cast<int>(uiWidth), static_cast<int>(uiHeight));
    QElapsedTimer pump;
    pump.start();
    for (int j = 0; j < nSamples; ++j)
    {
        // The dialog's buttons answer between any two samples.
        if (!PumpPhotoProgress(*pProgress, j, dLast, pump))
            return;

        cb[kFocusDistance] = fFocusDistance;
        cb[kSampleX] = vSamples[static_cast<size_t>(j)].x;
        cb[kSampleY] = vSamples[static_cast<size_t>(j)].y;
        cb[kLinearOutput] = cb[kPhotoLens] = 1.0f;
        RenderPhotoPass(window, pContext, pSample.get(), uiWidth, uiHeight);
        // Waits for the card, so the elapsed time and a stop request between samples relate to
        // finished work and not to a queue of pending draws.
        glFinish();
        // Back to zero before the next pump, so anything drawn while events are processed does not
        // pick up this sample's offset or the photo output. Hence the loop sets all five again for
        // every sample.
        cb[kFocusDistance] = cb[kSampleX] = cb[kSampleY] = cb[kLinearOutput] = cb[kPhotoLens] = 0.0f;
        pSample->release();
        // The quad in AddSampleToSum relies on fixed-function drawing; a program left bound would
        // take over its shading.
        UnbindShaderProgram();

        // The whole rectangle: the last row and column belong to the photo too.
        QGLFramebufferObject::blitFramebuffer(pResolve.get(), rect, pSample.get(), rect, GL_COLOR_BUFFER_BIT,
                                              GL_NEAREST);

        AddSampleToSum(*pAccumulation, pResolve->texture(), uiWidth, uiHeight);
    }
    pProgress->SetProgress(nSamples, QStringLiteral("Saving image"));
    QApplication::processEvents();
    // The progress dialog is closed here on success; on failure its unique_ptr destroys it on
    // return.
    if (FinishPhoto(pContext, *pAccumulation, uiWidth, uiHeight, nSamples, fFocusDistance, fRangeExponent))
        pProgress->close();
}

// Tells that the render targets could not be made and closes the dialog.
void CRenderPhotoDialog::ReportFramebufferFailure()
{
    // Suspends what the render scope has set, so the question appears with a normal cursor while
    // the dialog does not count as rendering.
    QApplication::restoreOverrideCursor();
    m_bRendering = false;
    SLumQuestion question;
    question.m_sTitle = "Warning";
    question.m_sText = "Initialization of rendering framebuffers failed.";
    question.m_vButtons = {"Ok"};
    LumAskQuestion(question);
    // Puts the cursor and the flag back because the scope is still alive: its destructor pops one
    // override cursor, and the push here keeps that stack balanced.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_bRendering = true;
    // Queued, so the close runs from the event loop later and not while RenderPhoto is still on
    // the stack.
    QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
}

// Renders the depth map of the size and linearises it; the first render after Open also focuses
// on what lies at the centre. False when the map or the render mode failed.
bool CRenderPhotoDialog::RenderDepthMap(CTreeWindow& window, QGLContext* pContext, QGLFramebufferObject& resolve,
                                        unsigned uiWidth, unsigned uiHeight, float& fFocusDistance)
{
    QGLFramebufferObject* pResolve = &resolve;
    // Noted before the allocation below, which would make a first render look like a later one.
    // The bitmap is reused while the size is unchanged, but its depths are rendered anew for each
    // photo.
    const bool bHadDepthMap = m_pDepthMap != nullptr;
    if (m_pDepthMap == nullptr || FreeImage_GetWidth(m_pDepthMap) != uiWidth ||
        FreeImage_GetHeight(m_pDepthMap) != uiHeight)
    {
        if (m_pDepthMap != nullptr)
            FreeImage_Unload(m_pDepthMap);
        m_pDepthMap = FreeImage_AllocateT(FIT_FLOAT, static_cast<int>(uiWidth), static_cast<int>(uiHeight));
        if (m_pDepthMap == nullptr)
        {
            ReportMemory(uiWidth, uiHeight);
            return false;
        }
    }
    // Runs before the sample loop sets the lens and offset constants, so the depth belongs to the
    // view without an aperture offset.
    if (!RenderPhotoPass(window, pContext, pResolve, uiWidth, uiHeight))
    {
        LumSysApp::PrintMessage("<alert>The render mode [%s] could not be built; no photo was rendered.\n",
                                kPhotoRenderMode);
        return false;
    }
    glFinish();
    pResolve->bind();
    PackRows(uiWidth);
    // One row at a time, each to its own scan line, so the bitmap's pitch does not matter. OpenGL
    // and FreeImage both count rows from the bottom, so no flip is needed.
    for (unsigned r = 0; r < uiHeight; ++r)
        glReadPixels(0, static_cast<GLint>(r), static_cast<GLsizei>(uiWidth), 1, GL_DEPTH_COMPONENT, GL_FLOAT,
                     FreeImage_GetScanLine(m_pDepthMap, static_cast<int>(r)));
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    pResolve->release();
    const SViewParameters* pView = window.GetCurrentPaneView();
    const SViewParameters defaults;
    // The planes have to be those the depth was drawn with, or the linear distances come out
    // wrong; a default view stands in when the window has no current pane view.
    const float fNear = pView != nullptr ? pView->m_fNear : defaults.m_fNear;
    const float fFar = pView != nullptr ? pView->m_fFar : defaults.m_fFar;
    LinearizeDepth(Pixels(m_pDepthMap), static_cast<int>(uiWidth), static_cast<int>(uiHeight), Pitch(m_pDepthMap),
                   fNear, fFar);
    if (!bHadDepthMap)
    {
        // The first render of a use focuses on what lies at the centre and goes on at once.
        int nColumn = 0, nRow = 0;
        // For 1920 x 1080 the cell is column 960, row 540: 1920 * 0.5 + 0.5 = 960.5 is truncated.
        // The map is already linear, so the value read is a distance.
        PhotoDepthCell(static_cast<int>(uiWidth), static_cast<int>(uiHeight), 0.5f, 0.5f, nColumn, nRow);
        fFocusDistance = reinterpret_cast<const float*>(FreeImage_GetScanLine(m_pDepthMap, nRow))[nColumn];
        m_pUi->m_pFocusDistance->setValue(fFocusDistance);
        // The spin box rounds to its decimals and clamps to its range. Reading the value back
        // makes the render use exactly the distance shown, and the reference hands it to
        // RenderPhoto.
        fFocusDistance = static_cast<float>(m_pUi->m_pFocusDistance->value());
    }
    return true;
}

// Keeps the dialog answering and the progress shown between two samples; false when the
// render was stopped or cancelled.
bool CRenderPhotoDialog::PumpPhotoProgress(CProgressDialog& progress, int j, double& dLast, QElapsedTimer& pump)
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    CProgressDialog* pProgress = &progress;
    // Events are pumped at most about every 50 ms, so quick samples do not spend their time in the
    // event loop.
    if (pump.elapsed() >= 50)
    {
        QApplication::processEvents();
        pump.restart();
    }
    if (m_bStopRequested)
        return false;
    const double dNow = pApp != nullptr ? pApp->GetSecondsSinceStart() : 0.0;
    // A visible dialog is refreshed after more than 1 s, a hidden one shown after more than 3 s.
    // With samples of 0.4 s, counted from dLast, it appears after 3.2 s and then updates every
    // third sample, at 1.2 s.
    if (pProgress->isVisible() && dNow - dLast > 1.0)
    {
        pProgress->SetProgress(j, QStringLiteral("Computing focus"));
        QApplication::processEvents();
        dLast = dNow;
    }
    else if (!pProgress->isVisible() && dNow - dLast > 3.0)
    {
        clearFocus();
        setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        pProgress->SetProgress(j, QStringLiteral("Computing focus"));
        pProgress->show();
        pProgress->repaint();
        QApplication::processEvents();
        dLast = dNow;
    }
    // Tested again because the processEvents calls above may have delivered a stop or a cancel.
    if (pProgress->IsCancelled() || m_bStopRequested)
        return false;
    return true;
}

// One read-back of the sums (blue, green, red), then smoothing and normalisation into the
// photo; false when memory ran out.
bool CRenderPhotoDialog::FinishPhoto(QGLContext* pContext, QGLFramebufferObject& accumulation, unsigned uiWidth,
                                     unsigned uiHeight, int nSamples, float fFocusDistance, float fRangeExponent)
{
    QGLFramebufferObject* pAccumulation = &accumulation;
    // Three floats a pixel: at 4000 x 3000 that is 144 MB, and the blurred clone below doubles it
    // until it is unloaded.
    FIBITMAP* pSums = FreeImage_AllocateT(FIT_RGBF, static_cast<int>(uiWidth), static_cast<int>(uiHeight));
    if (pSums == nullptr)
    {
        ReportMemory(uiWidth, uiHeight);
        return false;
    }
    pContext->makeCurrent();
    pAccumulation->bind();
    PackRows(uiWidth);
    for (unsigned r = 0; r < uiHeight; ++r)
        glReadPixels(0, static_cast<GLint>(r), static_cast<GLsizei>(uiWidth), 1, GL_BGR, GL_FLOAT,
                     FreeImage_GetScanLine(pSums, static_cast<int>(r)));
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    pAccumulation->release();
    // The smoothing needs sharp and blurred sums side by side, so the blur works on a copy. On
    // failure pSums is freed here, since m_pPhoto does not own it yet.
    FIBITMAP* pBlurred = FreeImage_Clone(pSums);
    if (pBlurred == nullptr)
    {
        FreeImage_Unload(pSums);
        ReportMemory(uiWidth, uiHeight);
        return false;
    }
    const int nWidth = static_cast<int>(uiWidth), nHeight = static_cast<int>(uiHeight);
    BlurRgbF<float>(2.0f, Pixels(pBlurred), nWidth, nHeight, Pitch(pBlurred), false);
    ApplyDefocusSmoothing(Pixels(pSums), Pixels(pBlurred), nWidth, nHeight, Pitch(pSums), Pixels(m_pDepthMap),
                          static_cast<int>(FreeImage_GetWidth(m_pDepthMap)),
                          static_cast<int>(FreeImage_GetHeight(m_pDepthMap)), Pitch(m_pDepthMap), fFocusDistance,
                          fRangeExponent);
    FreeImage_Unload(pBlurred);
    // Comes after the smoothing, which works on sums in both bitmaps; dividing just one of them
    // earlier would mix two scales.
    NormalizeSampleSums(Pixels(pSums), nWidth, nHeight, Pitch(pSums), nSamples);
    // The old photo is released only now that nothing can fail any more; m_pPhoto then takes over
    // pSums.
    if (m_pPhoto != nullptr)
        FreeImage_Unload(m_pPhoto);
    m_pPhoto = pSums;
    return true;
}

// Turns the float photo into a new 24-bit bitmap from the current controls, so an effect can
// change without rendering again. The bitmap is not kept here: the caller has to unload it. Null
// means no photo yet or not enough memory.
FIBITMAP* CRenderPhotoDialog::ProcessPhoto(bool bPreviewLayout)
{
    if (m_pPhoto == nullptr)
        return nullptr;
    const Ui_CRenderPhotoDialog& ui = *m_pUi;
    const int nWidth = static_cast<int>(FreeImage_GetWidth(m_pPhoto));
    const int nHeight = static_cast<int>(FreeImage_GetHeight(m_pPhoto));
    SPhotoEffectControls controls;
    controls.m_fBloomAmount = ui.m_pBloomAmount->GetValue();
    controls.m_fBloomCutoff = ui.m_pBloomCutoff->GetValue();
    controls.m_fBloomBlur = ui.m_pBloomBlur->GetValue();
    controls.m_fExposure = ui.m_pExposure->GetValue();
    controls.m_fBrightness = ui.m_pBrightness->GetValue();
    controls.m_fContrast = ui.m_pContrast->GetValue();
    controls.m_fSaturation = ui.m_pSaturation->GetValue();
    controls.m_fVignette = ui.m_pVignette->GetValue();
    controls.m_fSepia = ui.m_pSepia->GetValue();
    const QColor& sepia = ui.m_pSepiaColor->GetColor();
    controls.m_afSepiaColor[0] = static_cast<float>(sepia.redF());
    controls.m_afSepiaColor[1] = static_cast<float>(sepia.greenF());
    controls.m_afSepiaColor[2] = static_cast<float>(sepia.blueF());
    const SPhotoEffectParameters params = ComputePhotoEffectParameters(controls, nWidth, nHeight);

    FIBITMAP* pBright = nullptr;
    // Without bloom weight the extra float bitmap and its blur are skipped, and the null pBright
    // tells ProcessPhotoPixels that there is no bloom layer.
    if (params.m_fBloomWeight > 0.0f)
    {
        pBright = FreeImage_AllocateT(FIT_RGBF, nWidth, nHeight);
        if (pBright == nullptr)
        {
            ReportMemory(static_cast<unsigned>(nWidth), static_cast<unsigned>(nHeight));
            return nullptr;
        }
        BloomBrightPass(Pixels(m_pPhoto), Pixels(pBright), nWidth, nHeight, Pitch(m_pPhoto), params.m_fBloomThreshold);
        BlurRgbF<double>(params.m_fBloomDiameter, Pixels(pBright), nWidth, nHeight, Pitch(pBright), false);
    }
    // Rows of a 24-bit bitmap are padded to 4 bytes: 5 pixels take 15 bytes but a pitch of 16, so
    // the pitch is passed along with the pixels.
    FIBITMAP* pOut = FreeImage_Allocate(nWidth, nHeight, 24);
    if (pOut != nullptr)
        ProcessPhotoPixels(Pixels(m_pPhoto), nWidth, nHeight, Pitch(m_pPhoto),
                           pBright != nullptr ? Pixels(pBright) : nullptr, params, bPreviewLayout,
                           FreeImage_GetBits(pOut), static_cast<int>(FreeImage_GetPitch(pOut)));
    else
        ReportMemory(static_cast<unsigned>(nWidth), static_cast<unsigned>(nHeight));
    // Reached with or without an output bitmap, so the bright layer is freed on both paths.
    if (pBright != nullptr)
        FreeImage_Unload(pBright);
    return pOut;
}
