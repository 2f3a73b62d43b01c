/*
 * Turns a mode number into a newly allocated placement algorithm bound to the given generator.
 * Every listed mode has a concrete class of its own, the step variants included, so the choice is
 * made once here and later calls go through the virtual interface. The generator's destructor
 * deletes the objects it holds in its algorithm table. A number outside the list gives null, so a
 * table slot has to be tested before use.
 */
#include "dadedor/generation/GenerationAlgorithms.h"

#include "dadedor/generation/GenAlgBifurcation.h"
#include "dadedor/generation/GenAlgClassic.h"
#include "dadedor/generation/GenAlgFlood.h"
#include "dadedor/generation/GenAlgInterval.h"
#include "dadedor/generation/GenAlgNumber.h"
#include "dadedor/generation/GenAlgPhyllotaxy.h"
#include "dadedor/generation/GenAlgSteps.h"
#include "dadedor/generation/Generator.h"

CGenerationAlgorithm* CreateGenerationAlgorithm(int nMode, CGenerator* pGenerator)
{
    switch (nMode)
    {
    case CGenerator::MODE_CLASSIC:
        return new CGenAlgClassic(pGenerator);
    case CGenerator::MODE_PROPORTIONAL:
        return new CGenAlgProportional(pGenerator);
    case CGenerator::MODE_PROPORTIONAL_STEPS:
        return new CGenAlgProportionalSteps(pGenerator);
    case CGenerator::MODE_ABSOLUTE:
        return new CGenAlgAbsoluteNumber(pGenerator);
    case CGenerator::MODE_ABSOLUTE_STEPS:
        return new CGenAlgAbsoluteSteps(pGenerator);
    case CGenerator::MODE_PHYLLOTAXY:
        return new CGenAlgPhyllotaxy(pGenerator);
    case CGenerator::MODE_INTERVAL:
        return new CGenAlgInterval(pGenerator);
    case CGenerator::MODE_BIFURCATION:
        return new CGenAlgBifurcation(pGenerator);
    case CGenerator::MODE_FLOOD:
        return new CGenAlgFlood(pGenerator);
    case CGenerator::MODE_PARENT:
        return new CGenAlgParent(pGenerator);
    default:
        return nullptr;
    }
}
