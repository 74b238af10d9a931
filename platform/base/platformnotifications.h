// The names of the notifications the platform posts in its default centre (platform/base/notifications.h),
// for their posters and every observer above. The texts are data (observers and tests match them): they
// never change. The layers above name their own notifications in their own headers.
#pragma once

namespace platform::notification
{

// The application after its delegate heard applicationWillTerminate, for the objects that keep state
// until the end and are no delegate. The application posts the same name in the process's centre
// (foundation/notificationcenter.h) as it quits, for the objects that listen there.
inline constexpr char kApplicationWillTerminate[] = "NSApplicationWillTerminateNotification";
// The default centre when the screens change.
inline constexpr char kApplicationDidChangeScreenParameters[] =
    "NSApplicationDidChangeScreenParametersNotification";
// A colour list (as the sender) whose content changed; the shared list under "list" when it is shared.
inline constexpr char kColorListDidChange[] = "NSColorListDidChangeNotification";
// The colour panel (as the sender) whose colour changed.
inline constexpr char kColorPanelColorDidChange[] = "NSColorPanelColorDidChangeNotification";
// A menu (as the sender) just before it sends an item's action, with the item under kMenuItemKey.
inline constexpr char kMenuWillSendAction[] = "NSMenuWillSendActionNotification";
// A toolbar (as the sender) as an item enters or leaves it, with the item under kToolbarItemKey.
inline constexpr char kToolbarDidRemoveItem[] = "NSToolbarDidRemoveItemNotification";
inline constexpr char kToolbarWillAddItem[] = "NSToolbarWillAddItemNotification";
// The session is about to end (log out, power off).
inline constexpr char kWorkspaceWillPowerOff[] = "NSWorkspaceWillPowerOffNotification";

} // namespace platform::notification
