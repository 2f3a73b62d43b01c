#pragma once
// The editors that hold raw property pointers (toolbox rows, the curve editor) are told at the
// start of every property's destruction, so that they drop their bindings before the pointers
// dangle. One process-wide list of listeners behind the framework's one destruction hook.
// GUI thread only.
#include <functional>

class LumProperty;

// Adds a listener; the id removes it again.
int AddPropertyDestructionListener(std::function<void(LumProperty*)> fnListener);
void RemovePropertyDestructionListener(int nId);
