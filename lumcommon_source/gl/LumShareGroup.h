#pragma once
// GL object names (programs, textures, buffers) belong to the share group of the context that
// made them; a cache of names is only good within that group. GUI thread only.
#include <functional>
#include <map>

// An opaque key of the current Qt GL context's share group; null when no Qt context is current.
const void* LumCurrentShareGroup();

// Runs fnGone once when the group of that key is destroyed (after its last context). Nothing
// for a null key.
void LumWhenShareGroupGone(const void* pGroup, std::function<void()> fnGone);

// The entry of the current share group in a cache kept per group (value-initialised on first
// use), erased when the group goes. The map must outlive every group.
template <class T>
T& LumShareGroupEntry(std::map<const void*, T>& cache)
{
    const void* pGroup = LumCurrentShareGroup();
    auto found = cache.find(pGroup);
    if (found == cache.end())
    {
        found = cache.emplace(pGroup, T()).first;
        LumWhenShareGroupGone(pGroup, [&cache, pGroup] { cache.erase(pGroup); });
    }
    return found->second;
}
