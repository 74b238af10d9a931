// The tools' answers to what the view asks of the layers above it (view/viewhost.h): the input-point
// finders, which live in this layer, take the inference distance the tools share. Installed by the
// tools' registration (RegisterToolClasses); the application's host derives from it and adds its own
// answers.
#pragma once

#include "view/viewhost.h"

class ToolsViewHost : public IViewHost
{
public:
    void SetFinderDistance(CInputPointFinder* pFinder, double distance) override;

    static ToolsViewHost& shared();
};
