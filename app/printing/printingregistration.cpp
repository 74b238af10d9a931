#include "app/printing/printingregistration.h"

#include "app/printing/documentsetupcontroller.h"
#include "app/printing/printoptionscontroller.h"

void RegisterPrinting()
{
    PrintOptionsController::registerNib();
    RegisterDocumentSetupPanel();
}
