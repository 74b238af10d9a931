// The model window's own actions: view, camera, display, scenes, and the validation of its menu items.
#include "app/korvantacontroller.h"

#include "platform/menu.h"

void KorvantaController::addWindowActions(platform::ActionTable& table) {}

bool KorvantaController::validateMenuItem(platform::MenuItem& item)
{
    return Responder::validateMenuItem(item);
}
