#pragma once
// A hook called at the start of every property's destruction (GUI thread), so that editors
// bound to raw property pointers drop them before they dangle. One hook per process; null
// removes it.
class LumProperty;

using LumPropertyDestructionHook = void (*)(LumProperty* pProperty);
void LumSetPropertyDestructionHook(LumPropertyDestructionHook pfnHook);
