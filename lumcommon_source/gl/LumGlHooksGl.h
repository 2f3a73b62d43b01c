#pragma once
// Installs the GL implementation of LumGlHooks. The program calls it once at start-up, the GL
// tests in their main; it needs no GL context (the hooks make the shared context current or
// check that GL is initialised where they need it).
#include "lumcommon_source/LumGlHooks.h"

void LumInstallGlHooks();
