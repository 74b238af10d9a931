/*
 * Holds the attribute library's initialisation flag, raised once and then kept.
 */
#include "engine/attrs/qxAttrsLibrary.h"

namespace Qon
{

namespace
{
int libraryInitialised = 0;
}

int _libQXAttrs_Init()
{
    if (libraryInitialised == 0)
        libraryInitialised = 1;
    return libraryInitialised;
}

} // namespace Qon
