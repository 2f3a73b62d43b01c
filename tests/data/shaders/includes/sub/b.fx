#include "c.fx"
line b
