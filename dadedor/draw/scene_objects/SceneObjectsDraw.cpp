// One installer for the drawing of every scene object (GL layer), called once at start-up by
// the program and by the display tests.
#include "dadedor/draw/scene_objects/SceneObjectsDraw.h"

#include "dadedor/scene_objects/Anchor.h"
#include "dadedor/scene_objects/Axis.h"
#include "dadedor/scene_objects/ControlPoint.h"
#include "dadedor/scene_objects/ForceObject.h"
#include "dadedor/scene_objects/Light.h"
#include "dadedor/wind/Fan.h"

void InstallSceneObjectDrawing()
{
    InstallLightDrawing();
    InstallFanDrawing();
    InstallAnchorDrawing();
    InstallAxisDrawing();
    InstallForceDrawing();
    InstallControlPointDrawing();
}
