// The renderer behind "Render Images": every row of the dialog, every frame of a sequence,
// drawn off screen by the tree window into a multisample framebuffer, resolved and read back
// row by row into FreeImage bitmaps, then written through FreeImage or as one layered
// half-float EXR file per frame. Only the pixel loops run in parallel.
#include <GL/glew.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <FreeImage.h>
#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtOpenGL/QGLContext>
#include <QtOpenGL/QGLFramebufferObject>
#include <QtOpenGL/QGLWidget>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>

#include "dadedor/dialogs/ProgressDialog.h"
#include "dadedor/property_ui/ColorButton.h"
#include "dadedor/property_ui/DoubleSpinBox.h"
#include "dadedor/property_ui/NoWheelComboBox.h"
#include "dadedor/render_tools/RenderImageFiles.h"
#include "dadedor/render_tools/RenderModeImageDialog.h"
#include "dadedor/render_tools/RenderModeList.h"
#include "dadedor/render_tools/StreakColors.h"
#include "dadedor/node_core/SplineProperty.h"
#include "dadedor/shell_interface/ShellWindow.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "dadedor/wind/Fan.h"
#include "lumcommon_source/LumProperty.h"
#include "lumcommon_source/LumSysApp.h"

namespace
{
constexpr int kClipBelowGroundFloat = 335;  // vector 83 w
constexpr int kLinearOutputFloat = 352;     // vector 88 x
const char* const kOpacityMode = "_Material/____Opacity.fx";

struct SBitmapDeleter
{
    void operator()(FIBITMAP* p) const
    {
        if (p != nullptr)
            FreeImage_Unload(p);
    }
};
using BitmapPtr = std::unique_ptr<FIBITMAP, SBitmapDeleter>;

// The GL context every off-screen render uses: the program's shared one, else the window's.
QGLWidget* RenderWidget(CTreeWindow& window)
{
    if (CShellWindow* pMain = FindMainWindow(window.m_pGLWidget))
        if (QGLWidget* pShared = pMain->GetSharedGLWidget())
            if (pShared->isValid())
                return pShared;
    return window.m_pGLWidget;
}

// The multisample target: at most 8 samples and at most what the driver offers; one sample
// when a multisample buffer cannot be made.
std::unique_ptr<QGLFramebufferObject> MakeMultisampleTarget(int nWidth, int nHeight, GLenum eInternal)
{
    GLint nMaxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &nMaxSamples);
    QGLFramebufferObjectFormat format;
    format.setAttachment(QGLFramebufferObject::CombinedDepthStencil);
    format.setTextureTarget(GL_TEXTURE_2D);
    format.setMipmap(false);
    format.setInternalTextureFormat(eInternal);
    format.setSamples(std::min(8, std::max(0, static_cast<int>(nMaxSamples))));
    auto pTarget = std::make_unique<QGLFramebufferObject>(nWidth, nHeight, format);
    if (!pTarget->isValid())
    {
        format.setSamples(0);
        pTarget = std::make_unique<QGLFramebufferObject>(nWidth, nHeight, format);
    }
    return pTarget;
}

// Resolves the render and reads it back one row at a time: GL row i into scanline i, or into
// scanline height - 1 - i with bTopFirst.
void ReadBack(QGLFramebufferObject& source, QGLFramebufferObject& resolve, int nWidth, int nHeight, GLenum eFormat,
              GLenum eType, bool bTopFirst, const std::function<uint8_t*(int)>& fnRow)
{
    glFinish();
    source.release();
    const QRect rect(0, 0, nWidth, nHeight);
    QGLFramebufferObject::blitFramebuffer(&resolve, rect, &source, rect, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    resolve.bind();
    glPixelStorei(GL_PACK_ROW_LENGTH, nWidth);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    // One read of the whole picture (a read per row stalls the driver once per row), then the
    // rows into place.
    const size_t nChannels = eFormat == GL_BGRA || eFormat == GL_RGBA ? 4 : 3;
    const size_t nRowBytes = static_cast<size_t>(nWidth) * nChannels * (eType == GL_HALF_FLOAT ? 2 : 1);
    std::vector<uint8_t> vPixels(nRowBytes * static_cast<size_t>(nHeight));
    glReadPixels(0, 0, nWidth, nHeight, eFormat, eType, vPixels.data());
    for (int i = 0; i < nHeight; ++i)
        std::copy_n(vPixels.data() + nRowBytes * static_cast<size_t>(i), nRowBytes,
                    fnRow(bTopFirst ? nHeight - 1 - i : i));
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    resolve.release();
}

void ColorOf(const CColorButton* pButton, float afOut[4])
{
    const QColor& color = pButton->GetColor();
    afOut[0] = static_cast<float>(color.redF());
    afOut[1] = static_cast<float>(color.greenF());
    afOut[2] = static_cast<float>(color.blueF());
    afOut[3] = 0.0f;
}

// Why an image file could not be written: its folder is missing or refuses files, else the
// error of the failed write (nErrno, 0 when the writer set none).
std::string ImageWriteCause(const std::string& target, int nErrno, bool bFormatWritable)
{
    if (!bFormatWritable)
        return "no image writer takes this format";
    const QFileInfo folder(QFileInfo(QString::fromStdString(target)).absolutePath());
    if (!folder.isDir())
        return "the folder " + folder.absoluteFilePath().toStdString() + " does not exist";
    if (nErrno != 0)
        return std::strerror(nErrno);
    return "the image writer failed";
}

// The progress of a render into files: the application's progress steps and, in the window,
// a progress window with "Cancel" (shown once the render takes longer than half a second; a
// quick picture shows none). Step answers false once the user cancelled or the application
// asked to stop.
class CImageProgress
{
public:
    CImageProgress(LumSysApp* pApp, QWidget* pParent, int nSteps, bool bShow) : m_pApp(pApp)
    {
        if (bShow && pApp != nullptr && !pApp->IsBatchMode())
            m_pDialog = std::make_unique<CProgressDialog>(pParent, std::max(nSteps, 1), true);
        m_timer.start();
    }
    ~CImageProgress()
    {
        if (m_pDialog != nullptr)
            m_pDialog->close();
    }
    bool Step(const std::string& text)
    {
        if (!text.empty())
            m_sText = QString::fromStdString(text);
        if (m_pApp != nullptr && !m_pApp->UpdateProgress(m_nStep, text))
            return false;
        ++m_nStep;
        if (m_pDialog == nullptr)
            return true;
        if (!m_pDialog->isVisible() && m_timer.elapsed() >= 500)
            m_pDialog->show();
        m_pDialog->SetProgress(m_nStep, m_sText);
        if (m_pDialog->isVisible())
            QCoreApplication::processEvents();
        return !m_pDialog->IsCancelled();
    }
    bool IsCancelled() const { return m_pDialog != nullptr && m_pDialog->IsCancelled(); }
    CProgressDialog* Dialog() const { return m_pDialog.get(); }

private:
    LumSysApp* m_pApp;
    std::unique_ptr<CProgressDialog> m_pDialog;
    QElapsedTimer m_timer;
    QString m_sText;
    int m_nStep = 0;
};
}  // namespace

// One render of the dialog's images: the rows, the size and output, the GL targets, the
// sequence and what the frames leave behind.
struct CRenderModeImageDialog::SImageRender
{
    CTreeWindow& window;
    CTreeModel& model;
    const std::vector<CRenderModeImage*>& vRows;
    const SRenderModeList& modes;
    QImage* pOutput = nullptr;
    CShellWindow* pMain = nullptr;
    LumSysApp* pApp = nullptr;
    // Size and output.
    int nWidth = 0, nHeight = 0;
    std::string name;
    bool bExr = false, bAnyAlpha = false;
    // Pictures and GL targets.
    BitmapPtr pColor, pAlpha;
    std::vector<BitmapPtr> vRowSlots;
    QGLContext* pContext = nullptr;
    std::unique_ptr<QGLFramebufferObject> pTarget, pResolve;
    bool bOk = false;
    // The sequence and what it switched.
    STimelineSettings timeline;
    bool bSequence = false, bTimeline = false;
    int nFrames = 1, nStart = 0;
    bool bTookGusting = false, bGusting = false, bSwitchedWind = false;
    std::string pattern;
    // Per frame.
    CImageProgress* pProgress = nullptr;
    bool bStreak = false, bGround = false, bShadows = false;
    float fStep = 0.0f;
    QImage mask;
    std::vector<SStreakEntry> vMap;
    std::vector<std::string> vFailed;

    SImageRender(CTreeWindow& w, const std::vector<CRenderModeImage*>& rows, const SRenderModeList& m, QImage* pOut)
        : window(w), model(w.GetModel()), vRows(rows), modes(m), pOutput(pOut), pApp(LumSysApp::GetInstance())
    {
    }

    // One render of the mode into the multisampled target; false (reported unless the render
    // is a quiet one) when the mode could not be built.
    bool Render(const std::string& mode, bool bOverride, const float afBackground[4], bool bWithShadows)
    {
        pContext->makeCurrent();
        pTarget->bind();
        if (!window.RenderOffscreen(0, nWidth, nHeight, bGround, bWithShadows, mode, bOverride, afBackground, pContext,
                                    pTarget.get()))
        {
            // A quiet render (the thumbnail of a save) leaves the report to its caller.
            if (!window.IsQuietOffscreenRender())
                LumSysApp::PrintMessage("<alert>The render mode [%s] could not be built; the images were not "
                                        "rendered.\n",
                                        mode.c_str());
            return false;
        }
        return true;
    }
};

bool CRenderModeImageDialog::RenderImages(QString fileName, QImage* pOutput)
{
    // 1. Rows: none renders nothing; a row without a render mode is refused before any work.
    const std::vector<CRenderModeImage*> vRows = Rows();
    if (vRows.empty() || m_pTreeWindow == nullptr)
        return false;
    const SRenderModeList& modes = RenderModes();
    bool bAnyAlpha = false;
    for (size_t r = 0; r < vRows.size(); ++r)
    {
        const int nRgb = vRows[r]->m_pUi->m_pRGB->currentIndex();
        const int nAlpha = vRows[r]->m_pUi->m_pAlpha->currentIndex();
        if (nRgb < 0 || nRgb >= modes.Size() || nAlpha - 1 >= modes.Size())
        {
            LumSysApp::PrintMessage("<alert>Image %d has no render mode for its RGB image; nothing was rendered.\n",
                                    static_cast<int>(r) + 1);
            return false;
        }
        bAnyAlpha = bAnyAlpha || nAlpha >= 1;
    }
    SImageRender job(*m_pTreeWindow, vRows, modes, pOutput);
    const Ui_RenderModeImageDialog& ui = *m_pUi;
    job.pMain = FindMainWindow(job.window.m_pGLWidget);

    // 2. Settings.
    job.nWidth = static_cast<int>(ui.m_pWidth->value());
    job.nHeight = static_cast<int>(ui.m_pHeight->value());
    job.name = fileName.toStdString();
    job.bExr = pOutput == nullptr && IsExrFileName(job.name);
    job.bAnyAlpha = bAnyAlpha;
    g_ShaderConstants[kLinearOutputFloat] = job.bExr ? 1.0f : 0.0f;
    g_ShaderConstants[kClipBelowGroundFloat] = ui.m_pClipGround->isChecked() ? 1.0f : 0.0f;
    if (job.pApp != nullptr)
        job.pApp->BeginProgress("Images", 0, true);

    // 3, 4. Buffers, then the sequence.
    MakeImageTargets(job);
    BeginImageSequence(job);

    // 5. Progress and the streak mask: one step per frame, per streak mask and per picture.
    size_t nPictures = 0;
    for (CRenderModeImage* pRow : vRows)
        nPictures += pRow->m_pUi->m_pAlpha->currentIndex() >= 1 ? 2 : 1;
    CImageProgress progress(job.pApp, this, 1 + job.nFrames * (2 + static_cast<int>(nPictures)), pOutput == nullptr);
    job.pProgress = &progress;
    progress.Step(job.bSequence ? "Rendering images..." : "Rendering image...");
    job.bStreak = ui.m_pStreak->isChecked();
    if (job.bStreak)
        job.mask = QImage(job.nWidth, job.nHeight, QImage::Format_RGB32);
    job.bGround = ui.m_pGround->isChecked();
    job.bShadows = ui.m_pShadows->isChecked();
    job.fStep = 1.0f / static_cast<float>(ui.m_pFps->value());

    // 6. Frames.
    for (int i = 0; job.bOk && i < job.nFrames; ++i)
    {
        AdvanceImageFrame(job, i);
        if (!progress.Step(std::string()))
            break;
        if (job.bStreak)
        {
            const float afNone[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            if (!(job.bOk = job.Render(kOpacityMode, true, afNone, false)))
                break;
            QImage& mask = job.mask;
            ReadBack(*job.pTarget, *job.pResolve, job.nWidth, job.nHeight, GL_BGRA, GL_UNSIGNED_BYTE, job.bExr,
                     [&mask](int r) { return mask.scanLine(r); });
            BuildStreakMap(mask.constBits(), mask.bytesPerLine(), job.nWidth, job.nHeight, job.vMap);
        }
        if (!progress.Step(std::string()))
            break;
        std::vector<SExrLayer> vLayers;
        for (size_t r = 0; job.bOk && r < vRows.size(); ++r)
            job.bOk = RenderImageRow(job, r, i, vLayers);
        if (job.bOk && job.bExr && !vLayers.empty())
        {
            const std::string target = ExrFrameFileName(job.name, job.bSequence, i, job.pattern);
            std::string error;
            if (!WriteExrFrame(target, job.nWidth, job.nHeight, vLayers, error))
                job.vFailed.push_back(target + " (" + error + ")");
        }
    }

    // A cancelled render keeps the dialog open; the files written before the cancel stay.
    if (progress.IsCancelled())
        job.bOk = false;

    // 10. Clean-up, also after a stop.
    EndImageRender(job);
    return job.bOk && job.vFailed.empty();
}

// The colour and alpha pictures and the multisampled target with its resolve; reports a size
// that cannot be made.
void CRenderModeImageDialog::MakeImageTargets(SImageRender& job)
{
    const int nWidth = job.nWidth, nHeight = job.nHeight;
    const bool bExr = job.bExr, bAnyAlpha = job.bAnyAlpha;
    BitmapPtr& pColor = job.pColor;
    BitmapPtr& pAlpha = job.pAlpha;
    std::unique_ptr<QGLFramebufferObject>& pTarget = job.pTarget;
    std::unique_ptr<QGLFramebufferObject>& pResolve = job.pResolve;
    pColor.reset(bExr ? FreeImage_AllocateT(FIT_RGB16, nWidth, nHeight) : FreeImage_Allocate(nWidth, nHeight, 24));
    if (bAnyAlpha)
        pAlpha.reset(bExr ? FreeImage_AllocateT(FIT_RGBA16, nWidth, nHeight) : FreeImage_Allocate(nWidth, nHeight, 32));
    job.vRowSlots.resize(job.vRows.size());
    QGLWidget* pWidget = RenderWidget(job.window);
    QGLContext* pContext = job.pContext = pWidget != nullptr ? const_cast<QGLContext*>(pWidget->context()) : nullptr;
    if (pContext != nullptr)
        pContext->makeCurrent();
    const GLenum eInternal = bExr ? GL_RGBA16F : GL_RGBA;
    if (pContext != nullptr && pColor && (!bAnyAlpha || pAlpha))
    {
        pTarget = MakeMultisampleTarget(nWidth, nHeight, eInternal);
        QGLFramebufferObjectFormat format;
        format.setAttachment(QGLFramebufferObject::NoAttachment);
        format.setTextureTarget(GL_TEXTURE_2D);
        format.setInternalTextureFormat(eInternal);
        pResolve = std::make_unique<QGLFramebufferObject>(nWidth, nHeight, format);
    }
    const bool bOk = job.bOk = pTarget != nullptr && pTarget->isValid() && pResolve->isValid();
    if (!bOk)
        LumSysApp::PrintMessage("<alert>No %d x %d off-screen image could be made for rendering; nothing was "
                                "rendered.\n",
                                nWidth, nHeight);
}

// The sequence: frame count and start (the timeline's range and wind), the frame pattern, and
// the fan switched on for a windy sequence.
void CRenderModeImageDialog::BeginImageSequence(SImageRender& job)
{
    const Ui_RenderModeImageDialog& ui = *m_pUi;
    CTreeWindow& window = job.window;
    CTreeModel& model = job.model;
    CShellWindow* pMain = job.pMain;
    const STimelineSettings& timeline = job.timeline = model.m_sTimelineData;
    const bool bSequence = job.bSequence = ui.m_pSequence->isChecked();
    const bool bTimeline = job.bTimeline = bSequence && ui.m_pUseTimeline->isChecked();
    int& nFrames = job.nFrames;
    int& nStart = job.nStart;
    job.pattern = FramePattern(1);
    if (job.bOk && bSequence)
    {
        window.BeginImageSequence();
        nFrames = static_cast<int>(ui.m_pFrames->value());
        if (bTimeline)
        {
            int nFirst = 0, nLast = 0;
            if (pMain != nullptr)
                pMain->GetTimelineRange(nFirst, nLast);
            nFrames = nLast - nFirst;
            nStart = nFirst;
            if (timeline.m_bWind && timeline.m_pWindCurve != nullptr)
            {
                job.bGusting = model.GetWindState().TakeGusting();
                job.bTookGusting = true;
                model.GetWindState().SetStrengthImmediate(timeline.m_pWindCurve->Evaluate(0.0f, nullptr, nullptr));
            }
        }
        // A range that runs backwards renders nothing.
        nFrames = std::max(nFrames, 0);
        model.BeginImageSequence();
        job.pattern = FramePattern(nFrames);
        CFan* pFan = model.GetFan();
        if (ui.m_pWind->isChecked() && pFan != nullptr)
        {
            LumProperty* pEnabled = pFan->FindProperty("Settings:Enabled");
            if (pEnabled != nullptr)
            {
                pEnabled->Refresh();
                if (pEnabled->GetRawValue().m_ucBool == 0)
                {
                    pFan->ToggleEnabled();
                    job.bSwitchedWind = true;
                }
            }
        }
    }
}

// Steps the sequence to frame i: on the timeline its frame, growth and wind strength.
void CRenderModeImageDialog::AdvanceImageFrame(SImageRender& job, int i)
{
    CTreeModel& model = job.model;
    const STimelineSettings& timeline = job.timeline;
    const int nStart = job.nStart, nFrames = job.nFrames;
    job.window.AdvanceSequence(job.fStep);
    if (job.bTimeline)
    {
        if (job.pMain != nullptr)
            job.pMain->SetTimelineFrame(nStart + i);
        model.SetCurrentFrame(static_cast<uint32_t>(std::max(0, nStart + i)));
        if (timeline.m_bGrowth)
        {
            model.Compute();
            model.OnIdleStep(false);
            model.InvalidateRenderCaches();
            model.UpdateRenderCaches(0, false);
        }
        if (timeline.m_bWind && timeline.m_pWindCurve != nullptr)
            model.GetWindState().SetStrengthImmediate(timeline.m_pWindCurve->Evaluate(
                static_cast<float>(i) / static_cast<float>(nFrames), nullptr, nullptr));
    }
    model.AdvanceSequenceTime(job.fStep);
}

// Releases the targets and the shader switches, ends the sequence (restoring wind and gusting),
// ends the progress and lists the pictures that could not be written.
void CRenderModeImageDialog::EndImageRender(SImageRender& job)
{
    CTreeModel& model = job.model;
    LumSysApp* pApp = job.pApp;
    job.pResolve.reset();
    job.pTarget.reset();
    g_ShaderConstants[kLinearOutputFloat] = 0.0f;
    g_ShaderConstants[kClipBelowGroundFloat] = 0.0f;
    if (job.bSequence)
        model.EndImageSequence();
    if (job.bSwitchedWind && model.GetFan() != nullptr)
        model.GetFan()->ToggleEnabled();
    if (job.bTookGusting && job.bGusting)
        model.GetWindState().EnableGusting(true);
    if (job.bTimeline)
        job.window.EndImageSequence();
    if (pApp != nullptr)
    {
        pApp->EndProgress();
        pApp->SceneChanged();
    }
    if (!job.vFailed.empty())
    {
        std::string list;
        for (const std::string& failed : job.vFailed)
            list += "\n" + failed;
        LumSysApp::PrintMessage("<alert>These images could not be written:%s\n", list.c_str());
    }
}

// One row of one frame: the colour picture (streaked), the alpha picture combined into it, and
// the output (the caller's image, an EXR layer or a file of its own); false when a render
// failed or the progress answered stop.
bool CRenderModeImageDialog::RenderImageRow(SImageRender& job, size_t r, int i, std::vector<SExrLayer>& vLayers)
{
    const Ui_RenderModeImage& row = *job.vRows[r]->m_pUi;
    const SRenderModeList& modes = job.modes;
    const int nWidth = job.nWidth, nHeight = job.nHeight;
    const bool bExr = job.bExr, bStreak = job.bStreak, bSequence = job.bSequence;
    const std::string& name = job.name;
    const std::string& pattern = job.pattern;
    const QImage& mask = job.mask;
    const std::vector<SStreakEntry>& vMap = job.vMap;
    QGLFramebufferObject* pTarget = job.pTarget.get();
    QGLFramebufferObject* pResolve = job.pResolve.get();
    BitmapPtr& pColor = job.pColor;
    BitmapPtr& pAlpha = job.pAlpha;
    std::vector<BitmapPtr>& vRowSlots = job.vRowSlots;
    QImage* pOutput = job.pOutput;
    const auto scanline = [](FIBITMAP* p) { return [p](int i) { return FreeImage_GetScanLine(p, i); }; };
    const std::string& colorMode = modes.m_vPaths[static_cast<size_t>(row.m_pRGB->currentIndex())];
    float afBackground[4];
    ColorOf(row.m_pBackgroundRGB, afBackground);
    // 7. Colour.
    if (!job.Render(colorMode, m_pUi->m_pOverrideBackground->isChecked(), afBackground, job.bShadows))
        return false;
    ReadBack(*pTarget, *pResolve, nWidth, nHeight, GL_BGR, bExr ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, bExr,
             scanline(pColor.get()));
    if (bStreak && colorMode.find("Opacity.") == std::string::npos)
        ApplyStreakColors(FreeImage_GetBits(pColor.get()), static_cast<int>(FreeImage_GetPitch(pColor.get())),
                          nWidth, nHeight, 3, bExr, mask.constBits(), mask.bytesPerLine(), vMap);
    if (!job.pProgress->Step(std::string()))
        return false;
    // 8. Alpha.
    FIBITMAP* pResult = pColor.get();
    const int nAlpha = row.m_pAlpha->currentIndex();
    if (nAlpha >= 1)
    {
        const std::string& alphaMode = modes.m_vPaths[static_cast<size_t>(nAlpha - 1)];
        ColorOf(row.m_pBackgroundAlpha, afBackground);
        if (!job.Render(alphaMode, true, afBackground, job.bShadows))
            return false;
        ReadBack(*pTarget, *pResolve, nWidth, nHeight, GL_BGRA, bExr ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, bExr,
                 scanline(pAlpha.get()));
        if (bStreak && alphaMode.find("Opacity.") == std::string::npos)
            ApplyStreakColors(FreeImage_GetBits(pAlpha.get()),
                              static_cast<int>(FreeImage_GetPitch(pAlpha.get())), nWidth, nHeight, 4, bExr,
                              mask.constBits(), mask.bytesPerLine(), vMap);
        CombineAlpha(FreeImage_GetBits(pAlpha.get()), static_cast<int>(FreeImage_GetPitch(pAlpha.get())),
                     FreeImage_GetBits(pColor.get()), static_cast<int>(FreeImage_GetPitch(pColor.get())),
                     nWidth, nHeight, bExr);
        pResult = pAlpha.get();
    }
    // 9. Output.
    const std::string suffix = row.m_pSuffix->text().toStdString();
    if (pOutput != nullptr)
    {
        *pOutput = QImage(nWidth, nHeight, QImage::Format_RGB32);
        pOutput->fill(Qt::black);
#pragma omp parallel for schedule(static)
        for (int y = 0; y < nHeight; ++y)
        {
            const uint8_t* pIn = FreeImage_GetScanLine(pColor.get(), y);
            uint8_t* pOut = pOutput->scanLine(y);
            for (int x = 0; x < nWidth; ++x)
                std::copy(pIn + 3 * x, pIn + 3 * x + 3, pOut + 4 * x);
        }
    }
    else if (bExr)
    {
        if (!vRowSlots[r])
            vRowSlots[r].reset(FreeImage_Clone(pResult));
        else
            std::copy(FreeImage_GetBits(pResult),
                      FreeImage_GetBits(pResult) + static_cast<size_t>(FreeImage_GetPitch(pResult)) * nHeight,
                      FreeImage_GetBits(vRowSlots[r].get()));
        SExrLayer layer;
        layer.m_sPrefix = suffix.empty() ? std::string() : suffix + ".";
        layer.m_pPixels = FreeImage_GetBits(vRowSlots[r].get());
        layer.m_nPitch = static_cast<int>(FreeImage_GetPitch(vRowSlots[r].get()));
        layer.m_bAlpha = nAlpha >= 1;
        layer.m_bLinearMarked = colorMode.find("Normal.") != std::string::npos;
        vLayers.push_back(layer);
    }
    else
    {
        const std::string target = RowImageFileName(name, suffix, bSequence, i, pattern);
        const FREE_IMAGE_FORMAT eFormat = FreeImage_GetFIFFromFilename(target.c_str());
        const unsigned uiBits = FreeImage_GetBPP(pResult);
        const bool bFormatWritable = eFormat != FIF_UNKNOWN && FreeImage_FIFSupportsWriting(eFormat) &&
                                     FreeImage_FIFSupportsExportBPP(eFormat, static_cast<int>(uiBits));
        errno = 0;
        const bool bWritten = bFormatWritable && FreeImage_Save(eFormat, pResult, target.c_str(), 0) != 0;
        const int nErrno = errno;
        if (!bWritten)
            job.vFailed.push_back(target + " (" + ImageWriteCause(target, nErrno, bFormatWritable) + ")");
    }
    return true;
}

QByteArray RenderModelThumbnailJpeg(CTreeWindow* pWindow)
{
    if (pWindow == nullptr)
        return QByteArray();
    CRenderModeImageDialog dialog(nullptr);
    dialog.Prepare(pWindow, 0);
    Ui_RenderModeImageDialog& ui = *dialog.Form();
    ui.m_pAspectRatio->setChecked(false);
    ui.m_pWidth->setValue(512);
    ui.m_pHeight->setValue(512);
    // Prepare rebuilt the mode list and made the one row: the first mode, no alpha, the view's
    // background.
    QImage image;
    SModelDrawState& state = pWindow->GetModel().GetDrawState();
    pWindow->SetQuietOffscreenRender(true);
    state.m_bWindAtRest = true;
    const bool bRendered = dialog.RenderImages(QString(), &image);
    state.m_bWindAtRest = false;
    pWindow->SetQuietOffscreenRender(false);
    if (!bRendered || image.isNull())
        return QByteArray();
    const QImage upright = image.mirrored(false, true);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!upright.save(&buffer, "JPG"))
        return QByteArray();
    return bytes;
}
