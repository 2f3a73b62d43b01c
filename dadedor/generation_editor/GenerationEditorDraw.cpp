// The generation editor's GL side: its resources (view, textures, label font, cursors) and
// the sequence of one frame. The elements themselves: GenerationEditorElementsDraw.cpp.
#include <GL/glew.h>

#include "dadedor/generation_editor/GenerationEditor.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QtGui/QBitmap>
#include <QtGui/QCursor>
#include <QtGui/QPalette>
#include <QtWidgets/QWidget>

#include "dadedor/generation/Generator.h"
#include "dadedor/tree_model/TreeModel.h"
#include "lumcommon_source/LumFormat.h"
#include "lumcommon_source/LumSysApp.h"
#include "lumcommon_source/gl/LumTexture.h"
#include "lumcommon_source/gl/LumTextureText.h"

namespace {

// The files of the textures, in member order (ETexture).
const char* const kTextureFiles[CGenerationEditor::TEX_COUNT] = {
    "/../app_data/generation_ground.png",
    "/../app_data/generator_shadow.png",
    "/../app_data/generator_ring.png",
    "/../app_data/generator_link.png",
    "/../app_data/ForceIndicator.png",
    "/../app_data/NodeIndicator.png",
    "/../app_data/generator_highlight.tga",
    "/../app_data/arrow.png",
    "/../app_data/generator_hand-drawn.png",
    "/../app_data/generator_target.png",
    "/../app_data/generator_not_hand_drawn_source.png",
    "/../app_data/generator_hidden.png",
    "/../app_data/generator_drop.png",
    "/../app_data/generator_group_top.png",
    "/../app_data/generator_group_top_selected.png",
    "/../app_data/generator_group_bottom.png",
    "/../app_data/generator_group_bottom_selected.png",
    "/../app_data/mesh_force_icon.png",
    "/../app_data/mesh_force_icon_hover.png",
    "/../app_data/force_icon.png",
    "/../app_data/force_icon_hover.png",
    "/../app_data/collision_object_icon.png",
    "/../app_data/collision_object_icon_hover.png",
    "/../app_data/generator_crosshair.png",
    "/../app_data/object_selected.png",
    "/../app_data/zzz.tga",
    "/../app_data/Property Bar/Note.png",
    "/../app_data/Property Bar/warning.png",
    "/../app_data/Property Bar/error.png",
    "/../app_data/beta_overlay.png",
    "/../app_data/lock_overlay.png",
};

// The loading order: the first 26, then error, warning and note, then beta and lock.
const CGenerationEditor::ETexture kLoadOrderTail[] = {CGenerationEditor::TEX_ERROR, CGenerationEditor::TEX_WARNING,
                                                      CGenerationEditor::TEX_NOTE, CGenerationEditor::TEX_BETA,
                                                      CGenerationEditor::TEX_LOCK};

// Without an application object the folder is ".", so the resource paths built from it become
// relative to the working directory.
std::string ApplicationFolder()
{
    LumSysApp* pApp = LumSysApp::GetInstance();
    return pApp != nullptr ? pApp->GetApplicationFolder() : std::string(".");
}

// glGetString returns null without a current context or after an error. A std::string must not be
// built from null, so that case gives an empty string.
std::string GlText(GLenum name)
{
    const GLubyte* p = glGetString(name);
    return p != nullptr ? reinterpret_cast<const char*>(p) : std::string();
}

// The background with a model: RGB 141, 158, 176.
constexpr float kBackground[3] = {0.5529412f, 0.61960787f, 0.6901961f};

} // namespace

// Needs a current GL context, since the textures, the label font and the GL description strings
// are made here. The view is set up first and starts on the area from -10 to 10 in x and -3 to 30
// in y.
void CGenerationEditor::OnInitializeGL()
{
    m_cView.ResetView();
    m_cView.SetClipPlanes(-1.0f, 1.0f);
    m_cView.FitViewsToAspect();
    m_cView.SetTransSnap(false, 1.0f);
    m_cView.SetRotSnap(false, 15.0f);
    m_cView.SetScaleSnap(false, 0.1f);
    m_cView.SetDensity(1.0f);
    m_cView.SetSpacing(5);
    m_cView.SetUnitsScale(1.0f);
    m_cView.SetGridColor({1.0f, 1.0f, 1.0f, 0.0f});
    m_cView.SetZoomThreshold(2.0f);
    m_cView.ZoomToFit({-10.0f, -3.0f, 10.0f, 30.0f}, 0.0f, 0.0f);

    const std::string folder = ApplicationFolder();
    // The enum value is also the index into kTextureFiles, so both must keep the same order. A
    // texture inserted before TEX_NOTE is loaded by this loop; one placed from TEX_NOTE on must
    // also be listed in kLoadOrderTail, or it is not loaded here.
    for (int i = 0; i < TEX_NOTE; ++i)
        m_apTextures[static_cast<size_t>(i)]->Load(folder + kTextureFiles[i], true);
    for (ETexture eTexture : kLoadOrderTail)
        m_apTextures[eTexture]->Load(folder + kTextureFiles[eTexture], true);

    LoadLabelFont();

    // Each cursor is a bitmap with a mask, and its hot spot lies 5 pixels from the left on the top
    // row. The bitmaps need the running GUI application.
    const QString cursors = QString::fromStdString(folder + "/../app_data/Generation ToolBar/");
    m_pPointCursor = std::make_unique<QCursor>(QBitmap(cursors + QStringLiteral("hand_point.bmp")),
                                               QBitmap(cursors + QStringLiteral("hand_point_mask.bmp")), 5, 0);
    m_pGrabCursor = std::make_unique<QCursor>(QBitmap(cursors + QStringLiteral("hand_grab.bmp")),
                                              QBitmap(cursors + QStringLiteral("hand_grab_mask.bmp")), 5, 0);
    m_sTemplatesFolder = QString::fromStdString(folder + "/../templates");
}

// Reads the whole font file into memory and hands it to InitFont. Each file failure prints a
// message and goes on, so a missing font does not stop the initialization. The GPU description at
// the end is built whatever became of the font.
void CGenerationEditor::LoadLabelFont()
{
    const std::string path = ApplicationFolder() + "/../app_data/verdana_large.fnt";
    if (FILE* pFile = std::fopen(path.c_str(), "rb"))
    {
        // The -1 stays when the seek to the end fails, so a failed seek and an empty file take the
        // same error branch, and the buffer below has at least one byte.
        long nSize = -1;
        if (std::fseek(pFile, 0, SEEK_END) == 0)
            nSize = std::ftell(pFile);
        if (nSize <= 0 || std::fseek(pFile, 0, SEEK_SET) != 0)
        {
            LumSysApp::PrintMessage("<error>Font load failure - file seek failed on '%s' [%s]\n", path.c_str(),
                                    std::strerror(errno));
        }
        else
        {
            std::vector<unsigned char> vBytes(static_cast<size_t>(nSize));
            // With an item size of 1 the result counts bytes, so it compares directly with the
            // buffer size. A short read is reported and never reaches InitFont.
            const size_t nRead = std::fread(vBytes.data(), 1, vBytes.size(), pFile);
            if (nRead < vBytes.size())
                LumSysApp::PrintMessage("<error>Font load failure - only read %d of %d from %s [%s]\n",
                                        static_cast<int>(nRead), static_cast<int>(nSize), path.c_str(),
                                        std::strerror(errno));
            else if (LumTextureText::InitFont(vBytes.data(), vBytes.size()))
                m_pLabelFont->SetLeaveMatrix(false);
        }
        // Every path after a successful open comes through here, so a new early return above would
        // leak the file handle.
        std::fclose(pFile);
    }
    else
    {
        LumSysApp::PrintMessage("<error>Font load failure - failed to load file '%s' [%s]\n", path.c_str(),
                                std::strerror(errno));
    }
    m_sGpuDescription = FormatString("GPU: %s %s,  OpenGL: %s", GlText(GL_VENDOR).c_str(), GlText(GL_RENDERER).c_str(),
                                     GlText(GL_VERSION).c_str());
}

// The GL viewport and the view's map size must get the same numbers, or drawing and the view's
// coordinates drift apart. The aspect is fitted last, once the new size is in place.
void CGenerationEditor::OnResize(int32_t nWidth, int32_t nHeight)
{
    LumDisplaySystem::OnResize(nWidth, nHeight);
    glViewport(0, 0, nWidth, nHeight);
    m_cView.SetMapSize(nWidth, nHeight);
    m_cView.FitWidthToAspect();
}

void CGenerationEditor::BindTexture(ETexture eTexture)
{
    m_apTextures[eTexture]->Bind();
}

// Draws one frame from back to front. The depth test is off, so the order of the calls alone
// decides what covers what. Orientation and view changes come before m_cView.Render, so that they
// already count in this frame.
void CGenerationEditor::RenderFrame()
{
    // Comes first because the band, the labels and the badges below read m_bLandscape; a later
    // change would mix both orientations in one frame.
    if (m_bAutoLandscape)
        UpdateAutoOrientation();
    // Set before anything reads it: DrawForceIcon draws at this position, and DrawOverlay tests
    // the mouse against it.
    m_vecForceIconPos = {-1.98f, -1.875f};

    QColor window(128, 128, 128);
    if (m_pwGLWidget != nullptr)
        window = m_pwGLWidget->palette().color(QPalette::Window);
    if (m_pModel != nullptr)
        glClearColor(kBackground[0], kBackground[1], kBackground[2], 1.0f);
    else
        glClearColor(static_cast<float>(window.redF()), static_cast<float>(window.greenF()),
                     static_cast<float>(window.blueF()), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // The enable bits (and the colour, line and blend state the elements change) come back
    // at the end.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_COLOR_BUFFER_BIT);
    // Nothing from here to glPopAttrib may return early, or the attribute stack grows by one entry
    // with each frame until it overflows.
    glDisable(GL_LIGHTING);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);

    // Cleared before the call, so one request is served once, and a request raised during ZoomAll
    // would survive for the next frame.
    if (m_bZoomAllPending)
    {
        m_bZoomAllPending = false;
        ZoomAll();
    }
    // The view spans 1.1 units per unit of viewport size, centred on the origin: a width of 800
    // gives -440 to 440. The prompt therefore keeps its size on the screen when the window is
    // resized.
    if (m_pModel == nullptr)
    {
        int32_t nWidth = 0, nHeight = 0;
        GetViewportSize(nWidth, nHeight, false);
        const float w = static_cast<float>(nWidth), h = static_cast<float>(nHeight);
        m_cView.SetView({-0.55f * w, -0.55f * h, 0.55f * w, 0.55f * h});
    }
    m_cView.Render();

    if (m_pModel != nullptr)
    {
        DrawOrientationBand();
        m_pLabelFont->SetSize(0.75f);
        // DrawOrientationBand leaves texturing off, and the ground and the icons need it.
        glEnable(GL_TEXTURE_2D);
        DrawGround();
        DrawLinks();
        DrawGenerators();
        DrawForceIcon();
        DrawMeshForceIcon();
        DrawOverlay();
    }
    else
    {
        // The prompt stands out from the window colour: darker on a light palette.
        QColor prompt = window.darker(200);
        // Compares the length of the RGB vector. Window grey 240 halves to 120, length about 0.81,
        // and stays. Grey 128 halves to 64, length about 0.43, so the window colour is brightened
        // instead, here to white.
        if (std::sqrt(prompt.redF() * prompt.redF() + prompt.greenF() * prompt.greenF() +
                      prompt.blueF() * prompt.blueF()) < 0.5)
            prompt = window.lighter(200);
        m_pLabelFont->Begin(true);
        m_pLabelFont->SetAlignment(10);
        m_pLabelFont->SetSize(20.0f);
        glColor4f(static_cast<float>(prompt.redF()), static_cast<float>(prompt.greenF()),
                  static_cast<float>(prompt.blueF()), 1.0f);
        glPushMatrix();
        // The lower line is drawn first; the translation then moves up 25 units, a little more
        // than the text size of 20, for the line that is read first.
        m_pLabelFont->Draw("to view its generators.", 0.0f);
        glTranslatef(0.0f, 25.0f, 0.0f);
        m_pLabelFont->Draw("Please load or create a tree", 0.0f);
        glPopMatrix();
    }
    // Drawn with and without a model, and last, so that it lies on top of everything else.
    DrawRubberBand();
    glPopAttrib();
}

// Two passes, so that no icon covers the label of a neighbour drawn before it. The font is set up
// again in between because DrawGeneratorIcon changes its size and alignment for the wind level,
// and DrawGeneratorLabel relies on the values set here.
void CGenerationEditor::DrawGenerators()
{
    for (CGenerator* pGenerator : m_pModel->GetGenerators())
        DrawGeneratorIcon(pGenerator);
    m_pLabelFont->SetSize(0.75f);
    m_pLabelFont->SetAlignment(10);
    m_pLabelFont->Begin(true);
    for (CGenerator* pGenerator : m_pModel->GetGenerators())
        DrawGeneratorLabel(pGenerator);
}
