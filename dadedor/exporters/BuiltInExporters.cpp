// The built-in exporters. The registry calls EnsureBuiltInExporters before every lookup, and the
// call names each exporter's instance function, so the linker keeps every exporter's object file
// of the static library even though nothing else in the program refers to it.
#include "dadedor/exporters/TreeGeometryAlembicExporter.h"
#include "dadedor/exporters/TreeGeometryOBJExporter.h"

void EnsureBuiltInExporters()
{
    static const bool s_bMade = [] {
        TheOBJExporter();
        TheAlembicExporter();
        return true;
    }();
    (void)s_bMade;
}
