#include "dadedor/generation/GenerationAlgorithms.h"

#include "dadedor/generation/GenAlgClassic.h"
#include "dadedor/generation/Generator.h"

CGenerationAlgorithm* CreateGenerationAlgorithm(int nMode, CGenerator* pGenerator)
{
    switch (nMode)
    {
    case CGenerator::MODE_CLASSIC:
        return new CGenAlgClassic(pGenerator);
    default:
        return nullptr;
    }
}
