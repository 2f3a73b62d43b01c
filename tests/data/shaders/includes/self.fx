#include "self.fx"
