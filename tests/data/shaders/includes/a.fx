line a1
#include "sub/b.fx"
#include <system.h>
line a2
