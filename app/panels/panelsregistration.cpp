/*
 * Registers the nibs of three panels by name, which their constructors need for loading them.
 */
#include "app/panels/panelsregistration.h"

#include "app/panels/areapanelcontroller.h"
#include "app/panels/moveaxescontroller.h"
#include "app/panels/warnhiddenlayermerge.h"

void RegisterPanels()
{
    MoveAxesController::registerNib();
    AreaPanelController::registerNib();
    WarnHiddenLayerMerge::registerNib();
}
