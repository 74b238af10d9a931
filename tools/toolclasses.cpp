#include "tools/toolclasses.h"

#include "tools/inference/inputpointfinder.h"
#include "tools/toolcommands.h"
#include "view/tool.h"

void RegisterToolClasses()
{
    RegisterToolCommands();
    // The tool base hands the finders of its views the shared inference distance through this.
    CTool::s_pSetFinderDistance = [](CInputPointFinder* pFinder, double distance)
    { pFinder->m_inferenceDistance = distance; };
}
