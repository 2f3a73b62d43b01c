/*
 * Installs the framework's destruction hook when the first listener arrives and clears it when the
 * last one leaves; in between, each destroyed property is passed to the listeners in order of
 * their ids.
 */
#include "dadedor/property_ui/PropertyWatch.h"

#include <map>

#include "lumcommon_source/LumPropertyHooks.h"

namespace {

std::map<int, std::function<void(LumProperty*)>>& Listeners()
{
    static std::map<int, std::function<void(LumProperty*)>> s_listeners;
    return s_listeners;
}

void OnPropertyDestroyed(LumProperty* pProperty)
{
    // A listener may remove listeners: walk a copy.
    const auto listeners = Listeners();
    // The count test skips a listener that an earlier one removed during this walk.
    for (const auto& entry : listeners)
        if (Listeners().count(entry.first) != 0)
            entry.second(pProperty);
}

} // namespace

int AddPropertyDestructionListener(std::function<void(LumProperty*)> fnListener)
{
    static int s_nNextId = 1;
    if (Listeners().empty())
        LumSetPropertyDestructionHook(&OnPropertyDestroyed);
    const int nId = s_nNextId++;
    Listeners()[nId] = std::move(fnListener);
    return nId;
}

void RemovePropertyDestructionListener(int nId)
{
    Listeners().erase(nId);
    if (Listeners().empty())
        LumSetPropertyDestructionHook(nullptr);
}
