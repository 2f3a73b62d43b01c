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
    CTreeWindow& window = *m_pTreeWindow;
    CTreeModel& model = window.GetModel();
    const Ui_RenderModeImageDialog& ui = *m_pUi;
    LumSysApp* pApp = LumSysApp::GetInstance();
    CShellWindow* pMain = FindMainWindow(window.m_pGLWidget);

    // 2. Settings.
    const int nWidth = static_cast<int>(ui.m_pWidth->value());
    const int nHeight = static_cast<int>(ui.m_pHeight->value());
    const std::string name = fileName.toStdString();
    const bool bExr = pOutput == nullptr && IsExrFileName(name);
    g_ShaderConstants[kLinearOutputFloat] = bExr ? 1.0f : 0.0f;
    g_ShaderConstants[kClipBelowGroundFloat] = ui.m_pClipGround->isChecked() ? 1.0f : 0.0f;
    if (pApp != nullptr)
        pApp->BeginProgress("Images", 0, true);

    // 3. Buffers.
    BitmapPtr pColor(bExr ? FreeImage_AllocateT(FIT_RGB16, nWidth, nHeight) : FreeImage_Allocate(nWidth, nHeight, 24));
    BitmapPtr pAlpha;
    if (bAnyAlpha)
        pAlpha.reset(bExr ? FreeImage_AllocateT(FIT_RGBA16, nWidth, nHeight) : FreeImage_Allocate(nWidth, nHeight, 32));
    std::vector<BitmapPtr> vRowSlots(vRows.size());
    QGLWidget* pWidget = RenderWidget(window);
    QGLContext* pContext = pWidget != nullptr ? const_cast<QGLContext*>(pWidget->context()) : nullptr;
    if (pContext != nullptr)
        pContext->makeCurrent();
    const GLenum eInternal = bExr ? GL_RGBA16F : GL_RGBA;
    std::unique_ptr<QGLFramebufferObject> pTarget, pResolve;
    if (pContext != nullptr && pColor && (!bAnyAlpha || pAlpha))
    {
        pTarget = MakeMultisampleTarget(nWidth, nHeight, eInternal);
        QGLFramebufferObjectFormat format;
        format.setAttachment(QGLFramebufferObject::NoAttachment);
        format.setTextureTarget(GL_TEXTURE_2D);
        format.setInternalTextureFormat(eInternal);
        pResolve = std::make_unique<QGLFramebufferObject>(nWidth, nHeight, format);
    }
    bool bOk = pTarget != nullptr && pTarget->isValid() && pResolve->isValid();
    if (!bOk)
        LumSysApp::PrintMessage("<alert>No %d x %d off-screen image could be made for rendering; nothing was "
                                "rendered.\n",
                                nWidth, nHeight);

    // 4. Sequence set-up.
    const STimelineSettings timeline = model.m_sTimelineData;
    const bool bSequence = ui.m_pSequence->isChecked();
    const bool bTimeline = bSequence && ui.m_pUseTimeline->isChecked();
    int nFrames = 1, nStart = 0;
    bool bTookGusting = false, bGusting = false, bSwitchedWind = false;
    std::string pattern = FramePattern(1);
    if (bOk && bSequence)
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
                bGusting = model.GetWindState().TakeGusting();
                bTookGusting = true;
                model.GetWindState().SetStrengthImmediate(timeline.m_pWindCurve->Evaluate(0.0f, nullptr, nullptr));
            }
        }
        // A range that runs backwards renders nothing.
        nFrames = std::max(nFrames, 0);
        model.BeginImageSequence();
        pattern = FramePattern(nFrames);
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
                    bSwitchedWind = true;
                }
            }
        }
    }

    // 5. Progress and the streak mask: one step per frame, per streak mask and per picture.
    size_t nPictures = 0;
    for (CRenderModeImage* pRow : vRows)
        nPictures += pRow->m_pUi->m_pAlpha->currentIndex() >= 1 ? 2 : 1;
    CImageProgress progress(pApp, this, 1 + nFrames * (2 + static_cast<int>(nPictures)), pOutput == nullptr);
    progress.Step(bSequence ? "Rendering images..." : "Rendering image...");
    const bool bStreak = ui.m_pStreak->isChecked();
    QImage mask;
    std::vector<SStreakEntry> vMap;
    if (bStreak)
        mask = QImage(nWidth, nHeight, QImage::Format_RGB32);
    std::vector<std::string> vFailed;
    const bool bGround = ui.m_pGround->isChecked(), bShadows = ui.m_pShadows->isChecked();
    const float fStep = 1.0f / static_cast<float>(ui.m_pFps->value());

    auto renderInto = [&](const std::string& mode, bool bOverride, const float afBackground[4], bool bWithShadows) {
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
    };
    auto scanline = [](FIBITMAP* p) { return [p](int i) { return FreeImage_GetScanLine(p, i); }; };

    // 6. Frames.
    for (int i = 0; bOk && i < nFrames; ++i)
    {
        window.AdvanceSequence(fStep);
        if (bTimeline)
        {
            if (pMain != nullptr)
                pMain->SetTimelineFrame(nStart + i);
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
        model.AdvanceSequenceTime(fStep);
        if (!progress.Step(std::string()))
            break;
        if (bStreak)
        {
            const float afNone[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            if (!(bOk = renderInto(kOpacityMode, true, afNone, false)))
                break;
            ReadBack(*pTarget, *pResolve, nWidth, nHeight, GL_BGRA, GL_UNSIGNED_BYTE, bExr,
                     [&mask](int r) { return mask.scanLine(r); });
            BuildStreakMap(mask.constBits(), mask.bytesPerLine(), nWidth, nHeight, vMap);
        }
        if (!progress.Step(std::string()))
            break;
        std::vector<SExrLayer> vLayers;
        for (size_t r = 0; bOk && r < vRows.size(); ++r)
        {
            const Ui_RenderModeImage& row = *vRows[r]->m_pUi;
            const std::string& colorMode = modes.m_vPaths[static_cast<size_t>(row.m_pRGB->currentIndex())];
            float afBackground[4];
            ColorOf(row.m_pBackgroundRGB, afBackground);
            // 7. Colour.
            if (!(bOk = renderInto(colorMode, ui.m_pOverrideBackground->isChecked(), afBackground, bShadows)))
                break;
            ReadBack(*pTarget, *pResolve, nWidth, nHeight, GL_BGR, bExr ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, bExr,
                     scanline(pColor.get()));
            if (bStreak && colorMode.find("Opacity.") == std::string::npos)
                ApplyStreakColors(FreeImage_GetBits(pColor.get()), static_cast<int>(FreeImage_GetPitch(pColor.get())),
                                  nWidth, nHeight, 3, bExr, mask.constBits(), mask.bytesPerLine(), vMap);
            if (!progress.Step(std::string()))
            {
                bOk = false;
                break;
            }
            // 8. Alpha.
            FIBITMAP* pResult = pColor.get();
            const int nAlpha = row.m_pAlpha->currentIndex();
            if (nAlpha >= 1)
            {
                const std::string& alphaMode = modes.m_vPaths[static_cast<size_t>(nAlpha - 1)];
                ColorOf(row.m_pBackgroundAlpha, afBackground);
                if (!(bOk = renderInto(alphaMode, true, afBackground, bShadows)))
                    break;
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
                    vFailed.push_back(target + " (" + ImageWriteCause(target, nErrno, bFormatWritable) + ")");
            }
        }
        if (bOk && bExr && !vLayers.empty())
        {
            const std::string target = ExrFrameFileName(name, bSequence, i, pattern);
            std::string error;
            if (!WriteExrFrame(target, nWidth, nHeight, vLayers, error))
                vFailed.push_back(target + " (" + error + ")");
        }
    }

    // A cancelled render keeps the dialog open; the files written before the cancel stay.
    if (progress.IsCancelled())
        bOk = false;

    // 10. Clean-up, also after a stop.
    pResolve.reset();
    pTarget.reset();
    g_ShaderConstants[kLinearOutputFloat] = 0.0f;
    g_ShaderConstants[kClipBelowGroundFloat] = 0.0f;
    if (bSequence)
        model.EndImageSequence();
    if (bSwitchedWind && model.GetFan() != nullptr)
        model.GetFan()->ToggleEnabled();
    if (bTookGusting && bGusting)
        model.GetWindState().EnableGusting(true);
    if (bTimeline)
        window.EndImageSequence();
    if (pApp != nullptr)
    {
        pApp->EndProgress();
        pApp->SceneChanged();
    }
    if (!vFailed.empty())
    {
        std::string list;
        for (const std::string& failed : vFailed)
            list += "\n" + failed;
        LumSysApp::PrintMessage("<alert>These images could not be written:%s\n", list.c_str());
    }
    return bOk && vFailed.empty();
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
