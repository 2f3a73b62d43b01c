// Main of the test programs that need no display.
#include <gtest/gtest.h>

#include "dadedor/generators/GeneratorKinds.h"
#include "dadedor/exporters/FbxMeshReader.h"
#include "tests/support/RecordingSysApp.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    RegisterGeneratorKinds();
    InstallFbxMeshReader();
    RecordingSysApp::Get();
    return RUN_ALL_TESTS();
}
