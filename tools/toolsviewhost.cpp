/*
 * Stores the given inference distance in a finder, through one host object that is created at
 * first use.
 */
#include "tools/toolsviewhost.h"

#include "tools/inference/inputpointfinder.h"

void ToolsViewHost::SetFinderDistance(CInputPointFinder* pFinder, double distance)
{
    pFinder->m_inferenceDistance = distance;
}

ToolsViewHost& ToolsViewHost::shared()
{
    static ToolsViewHost s_host;
    return s_host;
}
