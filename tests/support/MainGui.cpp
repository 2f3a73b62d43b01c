// Main of the test programs that need a display (GL and widget tests).
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include "dadedor/generators/GeneratorKinds.h"
#include "dadedor/exporters/FbxMeshReader.h"
#include "dadedor/draw/scene_objects/SceneObjectsDraw.h"
#include "dadedor/tree_model/TreeModelDrawGl.h"
#include "lumcommon_source/gl/LumGlHooksGl.h"
#include "tests/support/RecordingSysApp.h"

// Installs the program's kinds and drawing hooks, then runs the tests under a QApplication built
// from argv[0] alone. With list_tests set, a flag InitGoogleTest has parsed by then, it returns
// before any QApplication exists, so listing needs no display.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    RegisterGeneratorKinds();
    InstallFbxMeshReader();
    LumInstallGlHooks();
    InstallModelDrawHooks();
    InstallSceneObjectDrawing();
    RecordingSysApp::Get();
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    return RUN_ALL_TESTS();
}
