in cycle2
#include "cycle.fx"
