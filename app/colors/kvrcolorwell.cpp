#include "app/colors/kvrcolorwell.h"

#include "app/actions/applicationnotifications.h"
#include "platform/base/notifications.h"

namespace
{
// Not owned: a well clears it as it goes.
KvrColorWell* s_pActiveWell = nullptr;
} // namespace

KvrColorWell::~KvrColorWell()
{
    if (s_pActiveWell == this)
        s_pActiveWell = nullptr;
}

KvrColorWell* KvrColorWell::activeColorWell()
{
    return s_pActiveWell;
}

void KvrColorWell::activate(bool exclusive)
{
    // A disabled well does not connect to the panel, so it is neither announced nor recorded.
    if (!isEnabled())
        return;
    platform::NotificationCenter::defaultCenter().postNotificationName(
        notification::kColorWellActivated, static_cast<const platform::ColorWell*>(this));
    // Recorded before the platform deactivates the well before it, which leaves this record alone.
    s_pActiveWell = this;
    platform::ColorWell::activate(exclusive);
}

void KvrColorWell::deactivate()
{
    if (s_pActiveWell == this)
        s_pActiveWell = nullptr;
    platform::ColorWell::deactivate();
}

void RegisterColorWell()
{
    platform::setColorWellFactory([](platform::Rect frame) { return std::make_unique<KvrColorWell>(frame); });
}
