// The model window's document actions: saving a copy, inserting a component, document setup.
#include "app/korvantacontroller.h"

void KorvantaController::addFileActions(platform::ActionTable& table) {}
