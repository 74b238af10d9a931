/*
 * Forwards the foundation's option values to a static COptionsManager call; the shared host keeps
 * no state.
 */
#include "model/root/modelfoundationhost.h"

#include "model/options/optionsmanager.h"

bool ModelFoundationHost::ApplyProvider(COptionsProvider* pSource)
{
    return COptionsManager::ApplyProvider(pSource);
}

ModelFoundationHost& ModelFoundationHost::shared()
{
    static ModelFoundationHost s_host;
    return s_host;
}
