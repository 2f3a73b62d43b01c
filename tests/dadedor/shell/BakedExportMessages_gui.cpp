// A baked command-line export (the maps rendered off screen into TIFF files and read back)
// prints its own lines only: the image libraries' messages (a line per metadata tag of every
// TIFF file read) stay off the terminal. Its colour atlas holds, under every texel the baked
// opacity leaves uncovered (around the cut-outs and between the groups), the colour of the
// nearest covered texel, within 3 of 255 per channel.
#include <filesystem>
#include <string>

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "tests/support/CutoutFringe.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestFiles.h"

namespace
{
class BakedExportMessagesTest : public SylvaFileTest
{
protected:
    // Runs the program on a private X server: grass_clump.vpm exported to g.obj with its maps
    // baked (unwrapped UVs), its output kept in m_sOut and m_sErr; fails unless it ran and
    // exited with 0.
    void RunBakedExport()
    {
        const CPrivateDisplay display;
        ASSERT_FALSE(display.Name().isEmpty()) << "no private X server for the program";
        WriteFileBytes(PathOf("unwrap.ini"), "[Options]\nTextureUnwrapUVs=true\n");
        QProcessEnvironment environment = display.Environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(PathOf("config")));
        QProcess program;
        program.setProcessEnvironment(environment);
        const std::string model = std::string(SYLVA_TEST_DATA_DIR) + "/../../data/samples/grass_clump.vpm";
        program.start(QStringLiteral(SYLVA_PROGRAM),
                      {QString::fromStdString(model), QStringLiteral("-export"), QString::fromStdString(PathOf("g.obj")),
                       QStringLiteral("-export_options"), QString::fromStdString(PathOf("unwrap.ini"))});
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(program.waitForFinished(300000));
        m_sOut = program.readAllStandardOutput().toStdString();
        m_sErr = program.readAllStandardError().toStdString();
        ASSERT_EQ(program.exitCode(), 0) << m_sOut << m_sErr;
    }

    std::string m_sOut;
    std::string m_sErr;
};
}  // namespace

TEST_F(BakedExportMessagesTest, BakedExportPrintsNoImageLibraryLines)
{
    ASSERT_NO_FATAL_FAILURE(RunBakedExport());
    // The baked maps were made (their TIFF files read back) and written.
    EXPECT_TRUE(std::filesystem::exists(PathOf("g.png"))) << m_sOut;
    EXPECT_TRUE(std::filesystem::exists(PathOf("g_Opacity.png"))) << m_sOut;
    for (const std::string* pText : {&m_sOut, &m_sErr})
    {
        EXPECT_EQ(pText->find("TIFF"), std::string::npos) << *pText;
        EXPECT_EQ(pText->find("unknown tag"), std::string::npos) << *pText;
    }
}

TEST_F(BakedExportMessagesTest, BakedCutoutAtlasColourRunsOnUnderUncoveredTexels)
{
    ASSERT_NO_FATAL_FAILURE(RunBakedExport());
    SCutoutImage image;
    ASSERT_TRUE(LoadCutout(PathOf("g.png"), PathOf("g_Opacity.png"), image));
    EXPECT_EQ(CheckCutoutFringe(image, 3, 4), "");
}
