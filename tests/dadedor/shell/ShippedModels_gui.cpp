// Every model the program ships opens in the window without a warning: the start dialog's
// templates, the samples, and each template of the generation editor's "Add" menu added to the
// blank template. A warning or an error of any generator is a flaw of the shipped file.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <QtWidgets/QMenu>

#include "dadedor/generation/Generator.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/dadedor/shell/ShellWindowFixture.h"

namespace {

namespace fs = std::filesystem;

using ShippedModelsTest = ShellWindowTest;

const fs::path kData = fs::path(SYLVA_SOURCE_DIR) / "data";

// The files of a folder and its subfolders with the extension, sorted.
std::vector<std::string> FilesIn(const fs::path& folder, const char* pszExtension)
{
    std::vector<std::string> v;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == pszExtension)
            v.push_back(entry.path().string());
    std::sort(v.begin(), v.end());
    return v;
}

// Idle passes until the model's compute has run.
bool Computed(MainWindow& window, CTreeModel& model)
{
    return QTest::qWaitFor([&] { return RunIdlePass(window, 2000) && !model.IsComputeRequested(); }, 120000);
}

// "generator: message (n nodes)" for every warning and error of the model's generators.
std::vector<std::string> Warnings(CTreeModel& model)
{
    std::vector<std::string> v;
    for (CGenerator* pGenerator : model.GetGenerators())
        for (const SNodeMessageEntry& entry : pGenerator->m_cMessages.GetEntries())
            if (entry.m_pszMessage != nullptr && (entry.m_pszMessage[0] == '0' || entry.m_pszMessage[0] == '1'))
                v.push_back(pGenerator->GetName() + ": " + (entry.m_pszMessage + 1) + " (" +
                            std::to_string(entry.m_setNodes.size()) + " nodes)");
    return v;
}

// The menu's entries that carry a file path, in menu order, sub-menus included.
void TemplateEntries(QMenu* pMenu, std::vector<QAction*>& vOut)
{
    for (QAction* pAction : pMenu->actions())
    {
        if (pAction->menu() != nullptr)
            TemplateEntries(pAction->menu(), vOut);
        else if (pAction->data().type() == QVariant::String)
            vOut.push_back(pAction);
    }
}

}  // namespace

TEST_F(ShippedModelsTest, TemplatesAndSamplesOpenWithoutWarnings)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::vector<std::string> vModels = FilesIn(kData / "tree_templates", ".vpm");
    ASSERT_GE(vModels.size(), 6u);
    for (const std::string& sample : FilesIn(kData / "samples", ".vpm"))
        vModels.push_back(sample);
    for (const std::string& path : vModels)
    {
        SCOPED_TRACE(path);
        ASSERT_TRUE(window.LoadModelFile(path, path.find("/tree_templates/") != std::string::npos));
        CTreeModel& model = window.FindCurrentTreeWindow()->GetModel();
        ASSERT_TRUE(Computed(window, model));
        EXPECT_EQ(Warnings(model), std::vector<std::string>{});
        window.MdiArea()->closeAllSubWindows();
    }
}

TEST_F(ShippedModelsTest, AddMenuTemplatesAddWithoutWarnings)
{
    MainWindow window(true, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The start dialog's first template is the blank one: a new, unnamed model of the Tree
    // generator alone, on which every template of the "Add" menu lands in turn.
    QString label;
    AnswerNextModal<CNewTreeDialog>([&label](CNewTreeDialog* pDialog) {
        const std::vector<COpenTreeButton*> vButtons = pDialog->TemplateButtons();
        if (vButtons.empty())
            return pDialog->reject();
        label = vButtons[0]->text();
        vButtons[0]->click();
    });
    window.fileNew();
    EXPECT_EQ(label, QStringLiteral("blank"));
    ASSERT_NE(window.FindCurrentTreeWindow(), nullptr);
    EXPECT_TRUE(window.FindCurrentTreeWindow()->m_sFileName.empty());
    ASSERT_EQ(window.FindCurrentTreeWindow()->GetModel().GetGenerators().size(), 1u);
    window.MdiArea()->closeAllSubWindows();
    const std::string blank = (kData / "tree_templates" / "blank.vpm").string();

    CGenerationEditor* pEditor = window.GetGenerationEditor();
    ASSERT_NE(pEditor, nullptr);
    const size_t uTemplates = FilesIn(kData / "templates", ".vxt").size();
    ASSERT_GE(uTemplates, 10u);
    for (size_t i = 0; i < uTemplates; ++i)
    {
        ASSERT_TRUE(window.LoadModelFile(blank, true));
        CTreeModel& model = window.FindCurrentTreeWindow()->GetModel();
        MakeCurrent(window.FindCurrentTreeWindow());
        ASSERT_TRUE(RunIdlePass(window));  // the editor shows the new model
        QMenu menu;
        pEditor->BuildTemplateMenu(&menu, pEditor->m_sTemplatesFolder);
        std::vector<QAction*> vEntries;
        TemplateEntries(&menu, vEntries);
        ASSERT_EQ(vEntries.size(), uTemplates);
        SCOPED_TRACE(vEntries[i]->data().toString().toStdString());
        vEntries[i]->trigger();
        ASSERT_GT(model.GetGenerators().size(), 1u);
        ASSERT_TRUE(Computed(window, model));
        EXPECT_EQ(Warnings(model), std::vector<std::string>{});
        Answer({1});  // do not save the changed model
        window.MdiArea()->closeAllSubWindows();
        m_dAnswers.clear();
    }
}
