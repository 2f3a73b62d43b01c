one
#include "nowhere.fx"
two
