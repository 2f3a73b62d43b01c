#include "dadedor/draw/KindDrawings.h"

// One line per drawing folder.
void AttachKindDrawings()
{
    AttachBranchDrawing();
    AttachSpineDrawing();
    AttachSurfaceDrawings();
    AttachLeafDrawing();
    AttachDetailDrawings();
}
