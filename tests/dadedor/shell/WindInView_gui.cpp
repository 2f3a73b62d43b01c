// The wind the view draws is the wind the export writes: after the wind wizard (ornamental,
// stormy) the view's vertex stage, given the export's wind state at frame 12 of an animated
// export, moves the trunk and limbs as far as the export's wind pass moves them there.
//
// The view's own branch program is compiled again from its vertex stage's source with a
// transform feedback of the world position, and run over the view's branch buffers; the
// export's positions come from the same frame of an animated export of the model.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>

#include "dadedor/dialogs/WindWizardDialog.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation/GeneratorRenderCache.h"
#include "dadedor/node_core/NodeSkin.h"
#include "dadedor/node_core/SkinVertex.h"
#include "dadedor/tree_geometry/GeometryChunk.h"
#include "dadedor/tree_geometry/TreeGeometry.h"
#include "dadedor/tree_geometry/WindData.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/RenderKinds.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_model/TreeModel.h"
#include "dadedor/tree_window/DisplaySystemWidget.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "dadedor/wind/Fan.h"
#include "dadedor/wind/WindWizard.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/WindExportFrame.h"

namespace {

constexpr int kFrame = 12;

void RunQuietly(int nMilliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(nMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// A rest position as a key: the view's and the export's vertices of one skin vertex meet there.
using PositionKey = std::tuple<long, long, long>;
PositionKey KeyOf(const LumVector3& p)
{
    return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)};
}

// The source of the program's vertex stage; empty without one.
std::string VertexStageSource(GLuint uiProgram)
{
    GLuint auiShaders[4] = {};
    GLsizei nCount = 0;
    glGetAttachedShaders(uiProgram, 4, &nCount, auiShaders);
    for (GLsizei i = 0; i < nCount; ++i)
    {
        GLint nType = 0;
        glGetShaderiv(auiShaders[i], GL_SHADER_TYPE, &nType);
        if (nType != GL_VERTEX_SHADER)
            continue;
        GLint nLength = 0;
        glGetShaderiv(auiShaders[i], GL_SHADER_SOURCE_LENGTH, &nLength);
        std::string source(static_cast<size_t>(std::max(nLength, 1)), '\0');
        GLsizei nWritten = 0;
        glGetShaderSource(auiShaders[i], nLength, &nWritten, &source[0]);
        source.resize(static_cast<size_t>(nWritten));
        return source;
    }
    return std::string();
}

// The vertex stage linked alone, handing back each vertex's world position; 0 on failure.
GLuint CaptureProgram(const std::string& source)
{
    const GLuint uiShader = glCreateShader(GL_VERTEX_SHADER);
    const char* pszSource = source.c_str();
    glShaderSource(uiShader, 1, &pszSource, nullptr);
    glCompileShader(uiShader);
    GLint nStatus = 0;
    glGetShaderiv(uiShader, GL_COMPILE_STATUS, &nStatus);
    if (nStatus == 0)
    {
        glDeleteShader(uiShader);
        return 0;
    }
    const GLuint uiProgram = glCreateProgram();
    glAttachShader(uiProgram, uiShader);
    glDeleteShader(uiShader);
    BindShaderAttributes(uiProgram);
    const char* apszVaryings[] = {"v_vWorldPosition"};
    glTransformFeedbackVaryings(uiProgram, 1, apszVaryings, GL_INTERLEAVED_ATTRIBS);
    glLinkProgram(uiProgram);
    glGetProgramiv(uiProgram, GL_LINK_STATUS, &nStatus);
    if (nStatus == 0)
    {
        glDeleteProgram(uiProgram);
        return 0;
    }
    return uiProgram;
}

// Rest position and displacement of one vertex.
struct SMoved
{
    LumVector3 m_vRest;
    LumVector3 m_vMove;
};

// The view's branch vertices moved by its vertex stage with the constants of its last frame.
std::vector<SMoved> ViewBranchMotion(CTreeModel& model)
{
    std::vector<SMoved> vMoved;
    const SModelDrawState& state = model.GetDrawState();
    const GLuint uiProgram = CaptureProgram(VertexStageSource(state.m_aKindPrograms[GeometryKind::BRANCH].m_Depth.m_uiProgram));
    EXPECT_NE(uiProgram, 0u) << "the view's branch program could not be captured";
    if (uiProgram == 0)
        return vMoved;
    glUseProgram(uiProgram);
    g_ShaderConstants.UploadConstantBuffer(glGetUniformLocation(uiProgram, "CB"));
    glEnable(GL_RASTERIZER_DISCARD);
    for (CGenerator* pGenerator : model.GetGenerators())
        pGenerator->GetRenderCache().ForEach(0, [&](const SRenderCacheKey& key, const CRenderCacheBuffer& cBuffer) {
            auto& buffer = const_cast<CRenderCacheBuffer&>(cBuffer);
            const uint32_t uiCount = buffer.GetVertexCount();
            if (key.m_nKind != GeometryKind::BRANCH || uiCount == 0)
                return;
            const auto* pVertices = buffer.m_pAttachedSkin != nullptr
                                        ? buffer.m_pAttachedSkin->m_pVertices
                                        : reinterpret_cast<const CSkinVertex*>(buffer.m_vVertices.data());
            GLuint uiFeedback = 0;
            glGenBuffers(1, &uiFeedback);
            glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, uiFeedback);
            glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, static_cast<GLsizeiptr>(uiCount) * 12, nullptr, GL_STREAM_READ);
            glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, uiFeedback);
            buffer.BindVertexArrays();
            glBeginTransformFeedback(GL_POINTS);
            glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(uiCount));
            glEndTransformFeedback();
            buffer.UnbindVertexArrays();
            std::vector<LumVector3> vWorld(uiCount);
            glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, static_cast<GLsizeiptr>(uiCount) * 12, vWorld.data());
            glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
            glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
            glDeleteBuffers(1, &uiFeedback);
            for (uint32_t i = 0; i < uiCount; ++i)
                vMoved.push_back({pVertices[i].m_vPosition, vWorld[i] - pVertices[i].m_vPosition});
        });
    glDisable(GL_RASTERIZER_DISCARD);
    glUseProgram(0);
    glDeleteProgram(uiProgram);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return vMoved;
}

// The export's branch vertices at frame kFrame of an animated export at the fan's strength,
// and the wind state of that frame.
std::vector<SMoved> ExportBranchMotion(CTreeModel& model, CWindStateMgr& frameState)
{
    std::vector<SMoved> vMoved;
    ForEachExportWindMove(
        model, kFrame,
        [&vMoved](const SExportVertex& v, const LumVector3& move) {
            if (v.m_ucGeometryType == kExportBranch)
                vMoved.push_back({v.GetPosition(), move});
        },
        &frameState);
    return vMoved;
}

class WindInViewTest : public ShellWindowTest
{
};

}  // namespace

TEST_F(WindInViewTest, TheViewSwaysTheBranchesAsTheExportDoesAtFrame12)
{
    if (const int nCopy = RunOnPrivateDisplay(300000); nCopy != -2)
    {
        EXPECT_EQ(nCopy, 0) << "the comparison failed or did not finish in its copy (its output is above)";
        return;
    }
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    RecordingSysApp& app = RecordingSysApp::Get();
    app.m_fnRequestUpdate = [&window] { window.RequestUpdate(); };
    app.m_bUseGLBufferObjects = true;
    struct SCase
    {
        const char* m_pszModel;
        bool m_bPlant;
    };
    const SCase kCases[] = {{"large_tree.vpm", false}, {"broadleaf_tree.vpm", true}};
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.m_pszModel);
        const std::string path = PathOf(c.m_pszModel);
        std::filesystem::copy_file(c.m_bPlant ? PlantSample(c.m_pszModel) : SampleModel(c.m_pszModel), path,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(window.LoadModelFile(path, false));
        auto* pTree = dynamic_cast<CTreeWindow*>(window.FindCurrentTreeWindow());
        ASSERT_NE(pTree, nullptr);
        MakeCurrent(pTree);
        auto* pWidget = window.MdiArea()->currentSubWindow()->findChild<CDisplaySystemWidget*>();
        ASSERT_NE(pWidget, nullptr);
        AnswerNextModal<CWindWizardDialog>([](CWindWizardDialog* pDialog) {
            pDialog->Form().m_pwModelCombo->setCurrentIndex(WIND_WIZARD_ORNAMENTAL);
            pDialog->Form().m_pwConditions->setCurrentIndex(4);  // "Stormy"
            pDialog->Form().m_pwButtonBox->button(QDialogButtonBox::Ok)->click();
        });
        window.SlotWindWizard();
        CTreeModel& model = pTree->GetModel();
        ASSERT_TRUE(model.IsWindAnimating());
        pWidget->repaint();

        CWindStateMgr frameState(kWindTypeOff);
        const std::vector<SMoved> vExported = ExportBranchMotion(model, frameState);
        // The view at the export's frame: its wind state, and the clock where that state stands.
        model.GetWindState() = frameState;
        app.m_dSeconds = frameState.m_fTime;
        pWidget->repaint();
        pWidget->makeCurrent();
        const std::vector<SMoved> vViewed = ViewBranchMotion(model);
        ASSERT_FALSE(vExported.empty());
        ASSERT_FALSE(vViewed.empty());

        std::map<PositionKey, LumVector3> exported;
        float fExportLongest = 0.0f;
        for (const SMoved& m : vExported)
        {
            exported[KeyOf(m.m_vRest)] = m.m_vMove;
            fExportLongest = std::max(fExportLongest, m.m_vMove.Length());
        }
        float fViewLongest = 0.0f;
        double dViewSum = 0.0, dExportSum = 0.0, dDifferenceSum = 0.0;
        size_t uMatched = 0;
        for (const SMoved& m : vViewed)
        {
            fViewLongest = std::max(fViewLongest, m.m_vMove.Length());
            const auto found = exported.find(KeyOf(m.m_vRest));
            if (found == exported.end())
                continue;
            ++uMatched;
            dViewSum += m.m_vMove.Length();
            dExportSum += found->second.Length();
            dDifferenceSum += (m.m_vMove - found->second).Length();
        }
        std::printf("%s: wind type %d, %zu view and %zu export branch vertices, %zu matched; longest move view %.4f "
                    "export %.4f; mean move view %.4f export %.4f, mean difference %.4f\n",
                    c.m_pszModel, frameState.GetType(), vViewed.size(), vExported.size(), uMatched, fViewLongest,
                    fExportLongest, dViewSum / std::max<size_t>(uMatched, 1), dExportSum / std::max<size_t>(uMatched, 1),
                    dDifferenceSum / std::max<size_t>(uMatched, 1));
        // Most of the view's branch vertices are the export's.
        EXPECT_GT(uMatched * 2, vViewed.size());
        // The stormy wind moves the limbs visibly.
        EXPECT_GT(fExportLongest, 0.05f);
        // Stated tolerance: the longest and the mean move agree within 10 %; vertex by vertex the
        // moves differ by at most 10 % of the mean move on average.
        EXPECT_NEAR(fViewLongest, fExportLongest, 0.1f * fExportLongest);
        EXPECT_NEAR(dViewSum, dExportSum, 0.1 * dExportSum);
        EXPECT_LT(dDifferenceSum, 0.1 * dExportSum);
        MakeCurrent(nullptr);
        window.MdiArea()->closeAllSubWindows();
        RunQuietly(300);
    }
}
