/*
 * Registers the button's bounds as a tracking rectangle on loading, then offers enter and exit
 * events to the delegate by selector name; a false result hands them to NSButton.
 */
#include "app/modelwindow/mouseentrybutton.h"
#include "platform/views/button.h"

void MouseEntryButton::awakeFromNib()
{
    addTrackingRect(bounds(), this, nullptr, false);
}

void MouseEntryButton::mouseEntered(const NSEvent& event)
{
    if (delegate == nullptr || !delegate->performSelector("button:mouseHasEntered:", this, &event))
        NSButton::mouseEntered(event);
}

void MouseEntryButton::mouseExited(const NSEvent& event)
{
    if (delegate == nullptr || !delegate->performSelector("button:mouseHasExited:", this, &event))
        NSButton::mouseExited(event);
}
