// The fixture of the headless generation editor tests: a model reduced to its Tree generator
// ('T'), the editor, and the generators a test makes, by letter.
#pragma once

#include <map>

#include "dadedor/document/SampleModels.h"
#include "dadedor/generation/Generator.h"
#include "dadedor/generation_editor/GenerationEditor.h"
#include "dadedor/tree_model/TreeModel.h"
#include "tests/support/TestFixtures.h"

class LetteredGraphTest : public SylvaTest
{
protected:
    // Also run again inside a test to start over.
    void SetUp() override
    {
        SylvaTest::SetUp();
        m_editor.SetTreeModel(nullptr);
        m_mapGenerators.clear();
        ASSERT_TRUE(SampleModels::PrepareModel(m_model));
        m_model.DeleteAllObjects(true, false);
        m_model.CreateRootGenerator();
        m_mapGenerators['T'] = m_model.FindTreeGenerator();
        ASSERT_NE(m_mapGenerators['T'], nullptr);
    }

    CGenerator* G(char c) { return m_mapGenerators.at(c); }

    CTreeModel m_model;
    CGenerationEditor m_editor;
    std::map<char, CGenerator*> m_mapGenerators;
};
