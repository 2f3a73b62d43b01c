// The wind evaluator of the program's export geometries. Until the processor wind of the wind
// types is linked in here, animated exports carry the undisplaced positions.
#include "dadedor/tree_geometry/WindData.h"

const CWindEvaluator& GetDefaultWindEvaluator()
{
    static const CUndisplacedWindEvaluator s_Evaluator;
    return s_Evaluator;
}
