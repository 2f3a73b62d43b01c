#include "dadedor/shell/VersionStrings.h"

#include "lumcommon_source/LumFormat.h"

void BuildVersionStrings(std::string& versionOut, std::string& productOut, std::string& editionOut)
{
    versionOut = FormatString("%d.%d.%d", kVersionMajor, kVersionMinor, kVersionPatch);
    editionOut = "Atelier Edition";
    productOut = "Dadedor v" + versionOut + " (" + editionOut + ")";
}
