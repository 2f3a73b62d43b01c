/*
 * Holds the one process-wide hooks pointer, which starts at and falls back to g_neutralHooks.
 */
#include "lumcommon_source/LumGlHooks.h"

namespace {

LumGlHooks g_neutralHooks;
LumGlHooks* g_pHooks = &g_neutralHooks;

} // namespace

LumGlHooks& LumGlHooks::Get()
{
    return *g_pHooks;
}

void LumGlHooks::Install(LumGlHooks* pHooks)
{
    g_pHooks = pHooks != nullptr ? pHooks : &g_neutralHooks;
}
