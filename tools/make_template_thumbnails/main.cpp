// Saves model files again through the window, so that each carries the thumbnail its view
// renders (the sample tool saves without a view): the start dialog's templates show them.
// Needs a display; usage: SylvaformMakeTemplateThumbnails <model.vpm>...
#include <cstdio>
#include <string>

#include <FreeImage.h>
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include "dadedor/document/EmbeddedThumbnail.h"
#include "dadedor/exporters/FbxMeshReader.h"
#include "dadedor/generators/GeneratorKinds.h"
#include "dadedor/draw/scene_objects/SceneObjectsDraw.h"
#include "dadedor/shell/Application.h"
#include "dadedor/shell/MainWindow.h"
#include "dadedor/shell/MdiAreaWithImage.h"
#include "dadedor/tree_model/TreeModelDrawGl.h"
#include "lumcommon_source/gl/LumGlHooksGl.h"

namespace
{
// Runs the Qt event loop for at least the given time, in passes capped at 20 ms, so that pending
// show, resize and paint events are handled while main has no exec() of its own.
void Settle(int nMilliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < nMilliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::printf("usage: %s <model.vpm>...\n", argv[0]);
        return 2;
    }
    RegisterGeneratorKinds();
    InstallFbxMeshReader();
    LumInstallGlHooks();
    InstallModelDrawHooks();
    InstallSceneObjectDrawing();
    CApplication application;
    FreeImage_Initialise(FALSE);
    int nFailed = 0;
    {
        // The inner block destroys the window before FreeImage is shut down and before the
        // application object goes.
        MainWindow window(true, false);
        window.resize(1000, 800);
        window.show();
        Settle(500);
        for (int i = 1; i < argc; ++i)
        {
            const std::string path = argv[i];
            bool bSaved = window.LoadModelFile(path, false);
            if (bSaved)
            {
                // The thumbnail comes from the rendered view, so the view gets time to draw before
                // the save.
                Settle(1500);
                bSaved = window.Save();
            }
            // A successful save is not enough: the file is read back from disk, and one without a
            // thumbnail counts as failed.
            const bool bThumbnail = bSaved && !ReadEmbeddedThumbnail(path).empty();
            std::printf("%s: %s\n", path.c_str(), bThumbnail ? "saved with its thumbnail" : "not saved");
            nFailed += bThumbnail ? 0 : 1;
            // Closes this model's view before the next path is loaded, also after a failed load.
            window.MdiArea()->closeAllSubWindows();
            Settle(200);
        }
    }
    FreeImage_DeInitialise();
    return nFailed == 0 ? 0 : 1;
}
