// The label font's file checks; the generation editor's frame in its dock, compared with
// reference pictures: samples in both orientations, the first-use hint of a new model and the
// prompt without a model; a frame leaves the GL enable bits as it found them.
#include <GL/glew.h>

#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <QtOpenGL/QGLWidget>

#include "dadedor/document/SampleModels.h"
#include "dadedor/document/TreeDocument.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/generation_editor/GenerationEditorDockWidget.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/spine/SpineNode.h"
#include "dadedor/tree_window/DisplaySystemGroupWidget.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "tests/support/ImageCompare.h"
#include "lumcommon_source/LumFontFile.h"
#include "lumcommon_source/gl/LumTextureText.h"
#include "tests/support/TestFiles.h"

namespace {

// Runs the event loop instead of sleeping, so that pending resize and paint events are handled in
// the meantime. The time is a minimum, as a slow event handler can overrun it.
void Wait(int nMilliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < nMilliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// First in the program: the shared font is built only once per process (in the context of
// the first view that loads it), and only the picture tests build it.
class LabelFontTest : public SylvaFileTest
{
protected:
    // A font file header (magic, width, height, nominal height), no glyph, and the given
    // number of bytes in all.
    static std::string FontBytes(uint32_t uiMagic, uint32_t uiWidth, uint32_t uiHeight, size_t nSize)
    {
        // Everything after the header is zero. With fewer than 16 bytes the header itself is cut,
        // as the copy never goes past the end of the string.
        std::string bytes(nSize, '\0');
        const uint32_t header[4] = {uiMagic, uiWidth, uiHeight, 12};
        std::memcpy(&bytes[0], header, std::min(nSize, sizeof header));
        return bytes;
    }
};

TEST_F(LabelFontTest, DamagedFilesLoadNothingAndOnlyUnreadableOnesAreReported)
{
    // A shown window with a current context is needed before the first GL query below and for the
    // loader, which would otherwise fail for a reason other than the file.
    QGLWidget context;
    context.resize(16, 16);
    context.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&context));
    context.makeCurrent();
    // Guards the order of the tests: once a font is built in this process, the check after each
    // case could no longer tell whether a damaged file had been accepted.
    ASSERT_FALSE(LumTextureText::IsFontBuilt()) << "the font was built before this test";
    GLint nMaxSide = 0;
    // Asked of the driver, so that the too wide font is exactly one pixel over the limit on every
    // machine.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &nMaxSide);
    ASSERT_GT(nMaxSide, 0);

    // Coverage takes one byte a pixel from this offset on. A 4 x 4 font is therefore complete with
    // kHeader + 16 bytes, which leaves the magic as the only fault in that case, while 64 x 64
    // with 64 * 63 bytes lacks just its last row.
    const size_t kHeader = SLumFontData::kCoverageOffset;
    const struct
    {
        const char* m_pszName;
        bool m_bFile;
        std::string m_sBytes;
        const char* m_pszMessage;  // null: none from the editor
    } kCases[] = {
        {"no file", false, "", "<error>Font load failure - failed to load file '"},
        {"empty file", true, "", "<error>Font load failure - file seek failed on '"},
        {"truncated glyph table", true, FontBytes(6666, 4, 4, 100), nullptr},
        {"wrong magic", true, FontBytes(6667, 4, 4, kHeader + 16), nullptr},
        // 65536 x 65536 is 0 in 32 bits; the coverage would be read far beyond the file.
        {"size overflowing 32 bits", true, FontBytes(6666, 65536, 65536, kHeader + 16), nullptr},
        {"wider than a texture may be", true, FontBytes(6666, uint32_t(nMaxSide) + 1, 1, kHeader + nMaxSide + 1),
         nullptr},
        {"coverage cut short", true, FontBytes(6666, 64, 64, kHeader + 64 * 63), nullptr},
        {"zero width", true, FontBytes(6666, 0, 4, kHeader + 16), nullptr},
    };
    // The font lies in app_data beside the application folder "bin", not inside it. The "empty
    // file" case depends on this place: were the file not found there, the message would be that
    // of a missing file.
    const std::filesystem::path fontPath = m_dir / "app_data" / "verdana_large.fnt";
    std::filesystem::create_directories(fontPath.parent_path());
    std::filesystem::create_directories(m_dir / "bin");
    App().m_sApplicationFolder = PathOf("bin");
    CGenerationEditor editor;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        // Drops the messages of the case before, which would otherwise be found again in AllText.
        // The application folder is set again after it.
        App().Reset();
        App().m_sApplicationFolder = PathOf("bin");
        std::filesystem::remove(fontPath);
        // The temporary stream closes at the end of its statement, so the bytes are on disk before
        // the font is loaded.
        if (c.m_bFile)
            std::ofstream(fontPath, std::ios::binary) << c.m_sBytes;
        editor.LoadLabelFont();
        EXPECT_FALSE(LumTextureText::IsFontBuilt());
        const std::string text = App().AllText();
        // A null message rules out only the editor's own "Font load failure"; other text may still
        // be reported for a damaged file.
        if (c.m_pszMessage != nullptr)
            EXPECT_NE(text.find(c.m_pszMessage), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("Font load failure"), std::string::npos) << text;
        // rfind with position 0 looks at the start of the string only, so this is a prefix test.
        // The description must be filled in even though the font failed.
        EXPECT_EQ(editor.m_sGpuDescription.rfind("GPU: ", 0), 0u);
        EXPECT_NE(editor.m_sGpuDescription.find(",  OpenGL: "), std::string::npos);
    }
}

// Shows the editor in its real dock with a live GL context. The editor keeps a plain pointer to
// the model it is given, so each test takes the model away, or leaves that to TearDown, before the
// document goes.
class EditorPictureTest : public SylvaTest
{
protected:
    void SetUp() override
    {
        SylvaTest::SetUp();
        App().m_sApplicationFolder = SYLVA_SOURCE_DIR "/data/app_data";
        m_pDock = std::make_unique<CGenerationEditorDockWidget>(nullptr);
        m_pDock->CreateEditor();
        m_pDock->resize(320, 480);
        m_pDock->show();
        // A fatal failure here makes the framework skip the test body but still run TearDown,
        // which therefore checks the dock before using it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pDock.get()));
        Wait(100);
    }
    void TearDown() override
    {
        // The order matters: the application and the editor let go of the document first, then the
        // dock is destroyed, and the document last.
        App().m_pCurrentTreeDocument = nullptr;
        if (m_pDock)
            Editor().SetTreeModel(nullptr);
        m_pDock.reset();
        m_pDocument.reset();
    }

    CGenerationEditor& Editor() { return *m_pDock->GetEditor(); }
    CDisplaySystemWidget* View() { return m_pDock->GetDisplayWidget()->GlWidget(); }

    // Draws twice and reads the second frame, so that the picture is not the first one after a
    // change of model or orientation. The image is taken without alpha.
    QImage Picture()
    {
        View()->makeCurrent();
        View()->updateGL();
        View()->updateGL();
        return View()->grabFrameBuffer(false);
    }

    // A computed sample, or with an empty name a new model (the Tree generator alone).
    std::unique_ptr<CTreeDocument> Model(const std::string& name)
    {
        // Returns null if the sample cannot be loaded, with the reason in the application's
        // messages. For an empty name the objects are deleted before the root is created, which
        // leaves exactly one generator. The caller owns the document.
        auto pDocument = std::make_unique<CTreeDocument>();
        CTreeModel& model = pDocument->GetModel();
        SampleModels::PrepareModel(model);
        if (name.empty())
        {
            model.DeleteAllObjects(true, false);
            model.CreateRootGenerator();
        }
        else if (!pDocument->Load(std::string(SYLVA_SOURCE_DIR) + "/tests/data/models/" + name + ".vpm"))
            return nullptr;
        model.Compute();
        return pDocument;
    }

    // Members are destroyed in reverse order, which would take the document before the dock;
    // TearDown resets both by hand to turn that round.
    std::unique_ptr<CGenerationEditorDockWidget> m_pDock;
    // A document that outlives the editor's hold on its model.
    std::unique_ptr<CTreeDocument> m_pDocument;
};

TEST_F(EditorPictureTest, FramesMatchTheirReferences)
{
    const struct
    {
        const char* m_pszName;
        const char* m_pszModel;  // null: no model; empty: a new model
        bool m_bLandscape;
        const char* m_pszReference;
    } kCases[] = {
        {"two-level sample, portrait", "two_level_tree", false, "generation_editor_two_level_portrait.png"},
        {"two-level sample, landscape", "two_level_tree", true, "generation_editor_two_level_landscape.png"},
        {"zone sample (many kinds)", "zone_tree", false, "generation_editor_zone_portrait.png"},
        {"new model, portrait", "", false, "generation_editor_new_model_portrait.png"},
        {"new model, landscape", "", true, "generation_editor_new_model_landscape.png"},
        {"no model", nullptr, false, "generation_editor_no_model.png"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.m_pszName);
        std::unique_ptr<CTreeDocument> pDocument;
        if (c.m_pszModel != nullptr)
        {
            pDocument = Model(c.m_pszModel);
            ASSERT_NE(pDocument, nullptr) << App().AllText();
        }
        Editor().m_bLandscape = c.m_bLandscape;
        Editor().SetTreeModel(pDocument ? &pDocument->GetModel() : nullptr);
        const QImage picture = Picture();
        ASSERT_FALSE(picture.isNull());
        // At most 1 % of the pixels off by more than 8 levels.
        EXPECT_TRUE(MatchesReferenceImage(picture, std::string(SYLVA_TEST_DATA_DIR "/images/") + c.m_pszReference, 8,
                                          0.01));
        // The document of this case is destroyed at the end of the loop body, so the editor must
        // drop its model here.
        Editor().SetTreeModel(nullptr);
    }
}

TEST_F(EditorPictureTest, AFrameLeavesTheEnableBitsAsItFoundThem)
{
    std::unique_ptr<CTreeDocument> pDocument = Model("two_level_tree");
    ASSERT_NE(pDocument, nullptr);
    Editor().SetTreeModel(&pDocument->GetModel());
    // Draws once beforehand, so that the frames checked below are ordinary ones and not the first
    // with this model.
    Picture();
    View()->makeCurrent();
    const GLenum kBits[] = {GL_TEXTURE_2D, GL_BLEND, GL_DEPTH_TEST, GL_LIGHTING, GL_LINE_SMOOTH, GL_ALPHA_TEST,
                            GL_CULL_FACE};
    // Both states are needed: a frame that ends by switching a bit off would pass with all bits
    // off, and one that leaves a bit on would pass with all bits on.
    const struct
    {
        const char* m_pszName;
        bool m_bOn;
    } kStates[] = {{"all off", false}, {"all on", true}};
    for (const auto& state : kStates)
    {
        SCOPED_TRACE(state.m_pszName);
        for (GLenum e : kBits)
            state.m_bOn ? glEnable(e) : glDisable(e);
        // Called directly, so that no widget code runs between setting the bits and reading them.
        // It relies on the context made current above.
        Editor().RenderFrame();
        for (GLenum e : kBits)
            EXPECT_EQ(glIsEnabled(e) == GL_TRUE, state.m_bOn) << "enable bit 0x" << std::hex << e;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Editor().SetTreeModel(nullptr);
}

TEST_F(EditorPictureTest, TheRibbonFollowsTheTreeWindowAndTheLegacyGenerators)
{
    // Keyed by the visible text, so a renamed button makes at() throw in the lambdas below.
    std::map<std::string, QPushButton*> mapButtons;
    for (QPushButton* pButton : m_pDock->findChildren<QPushButton*>(QStringLiteral("RibbonButton")))
        mapButtons[pButton->text().toStdString()] = pButton;
    ASSERT_EQ(mapButtons.size(), 5u);
    // "e" enabled, "d" disabled, "-" hidden: Add, Actions, Randomize, Simplify, Upgrade.
    const auto States = [&mapButtons]() {
        std::string s;
        for (const char* pszText : {"Add", "Actions", "Randomize", "Simplify", "Upgrade"})
        {
            // isHidden is true only for a button that was itself hidden, whatever the state of its
            // parents, so "-" reflects the toolbar's own decision.
            const QPushButton* pButton = mapButtons.at(pszText);
            s += pButton->isHidden() ? '-' : (pButton->isEnabled() ? 'e' : 'd');
        }
        return s;
    };
    const auto Buttons = [&](const std::string& sExpected) {
        m_pDock->UpdateToolbar();
        EXPECT_EQ(States(), sExpected);
        // Simplify stays hidden, but follows the tree window like the others.
        EXPECT_EQ(mapButtons.at("Simplify")->isEnabled(), mapButtons.at("Add")->isEnabled());
    };
    Buttons("ddd--");

    // Kept in the member and not in a local variable, because the editor and the application refer
    // to it until TearDown.
    m_pDocument = Model("");
    ASSERT_NE(m_pDocument, nullptr);
    CTreeModel& model = m_pDocument->GetModel();
    Editor().SetTreeModel(&model);
    // A model in the editor is not enough: the buttons stay disabled until the application has a
    // current tree document.
    Buttons("ddd--");
    App().m_pCurrentTreeDocument = m_pDocument.get();
    Buttons("eee--");
    CGenerator* pSpine = SampleModels::AddGenerator(model, model.FindTreeGenerator(), SpineKind().m_uiFileId, 1.0f);
    ASSERT_NE(pSpine, nullptr);
    // Deselected explicitly, so that the result does not depend on whether a new generator starts
    // out selected. A legacy generator in the model shows Upgrade; only a selected one enables it.
    pSpine->SetSelected(false);
    Buttons("eee-d");
    pSpine->SetSelected(true);
    Buttons("eee-e");
}

} // namespace
