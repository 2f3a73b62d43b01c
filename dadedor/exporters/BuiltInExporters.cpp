// The built-in exporters. The registry calls EnsureBuiltInExporters before every lookup, and the
// call names each exporter's instance function, so the linker keeps every exporter's object file
// of the static library even though nothing else in the program refers to it.
#include "dadedor/exporters/TreeGeometryFBXExporter.h"
#include "dadedor/exporters/TreeGeometryAlembicExporter.h"
#include "dadedor/exporters/TreeGeometryOBJExporter.h"
#include "dadedor/exporters/TreeGeometryRawExporter.h"

void EnsureBuiltInExporters()
{
    static const bool s_bMade = [] {
        TheOBJExporter();
        TheRawExporter();
        TheFBXExporter();
        TheAlembicExporter();
        return true;
    }();
    (void)s_bMade;
}
