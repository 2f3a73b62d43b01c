#pragma once
// Installs the GL implementation of the model draw hooks (CModelDrawHooks): the program calls
// it once at start-up, the GL tests in their main. Needs no GL context.
void InstallModelDrawHooks();
