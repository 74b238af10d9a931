// The model window's toolbar and its location, credits and sign-in indicators.
#include "app/korvantacontroller.h"

void KorvantaController::addToolbarActions(platform::ActionTable& table) {}
