#pragma once
// GL object names (programs, textures, buffers) belong to the share group of the context that
// made them; a cache of names is only good within that group. GUI thread only.
#include <functional>

// An opaque key of the current Qt GL context's share group; null when no Qt context is current.
const void* LumCurrentShareGroup();

// Runs fnGone once when the group of that key is destroyed (after its last context). Nothing
// for a null key.
void LumWhenShareGroupGone(const void* pGroup, std::function<void()> fnGone);
