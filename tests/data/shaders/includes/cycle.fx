before
#include "cycle2.fx"
after
