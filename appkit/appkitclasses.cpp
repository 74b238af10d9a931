/*
 * Registers the kit's nibs by calling the registration function of each in turn.
 */
#include "appkit/appkitclasses.h"

#include "appkit/preferencescontroller.h"
#include "appkit/textviewer.h"
#include "appkit/tipoftheday.h"

namespace appkit
{

void RegisterAppKitClasses()
{
    registerTipOfTheDayNib();
    registerPreferencesControllerNib();
    registerTextViewerNib();
}

} // namespace appkit
