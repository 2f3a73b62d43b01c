/*
 * Construction adds nothing to the members' own default initialisers.
 */
#include "dadedor/node_core/HandDrawn.h"

SHandDrawnRecord::SHandDrawnRecord() = default;
