// The built-in exporters. The registry calls EnsureBuiltInExporters before every lookup, and the
// call names each exporter's instance function, so the linker keeps every exporter's object file
// of the static library even though nothing else in the program refers to it. Only these
// instances are registered here: an exporter made elsewhere (a test's, or one derived from a
// built-in) does not take a built-in's place by being made.
#include "dadedor/exporters/TreeGeometryFBXExporter.h"
#include "dadedor/exporters/TreeGeometryAlembicExporter.h"
#include "dadedor/exporters/TreeGeometryOBJExporter.h"
#include "dadedor/exporters/TreeGeometryRawExporter.h"

void EnsureBuiltInExporters()
{
    static const bool s_bMade = [] {
        RegisterExporter(&TheOBJExporter(), "obj");
        RegisterExporter(&TheRawExporter(), "xml");
        RegisterExporter(&TheFBXExporter(), "fbx");
        RegisterExporter(&TheAlembicExporter(), "abc");
        return true;
    }();
    (void)s_bMade;
}
