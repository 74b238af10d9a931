/*
 * Passes the start-up call on to the shortcut page's registration.
 */
#include "app/preferences/preferencesregistration.h"

#include "app/preferences/shortcutcontroller.h"

void RegisterPreferences()
{
    RegisterShortcutPage();
}
