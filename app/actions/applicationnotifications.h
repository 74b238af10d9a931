// The names of the notifications the application posts or observes, in the platform's default centre
// (platform/base/notifications.h), the process's centre (foundation/notificationcenter.h) or through
// KVRNotificationCenter, that no layer below posts. The texts are data (observers and tests match them):
// they never change. Those of the layers below are named there (platform/base/platformnotifications.h,
// foundation/foundationnotifications.h, model/root/modelnotifications.h, model/draw/drawnotifications.h,
// view/viewnotifications.h, tools/toolsnotifications.h).
#pragma once

namespace notification
{

inline constexpr char kBeginBulkMaterialUpdate[] = "beginBulkMaterialUpdate";
// The text's misspelling is the name's.
inline constexpr char kColorWellActivated[] = "colorWellActivaded";
inline constexpr char kComponentFolderChanged[] = "Component Folder Changed";
inline constexpr char kDidLoadModel[] = "didLoadModel";
inline constexpr char kEndBulkMaterialUpdate[] = "endBulkMaterialUpdate";
inline constexpr char kKeyWindowChanged[] = "KeyWindowChangedNotification";
inline constexpr char kModelChanged[] = "ModelChangedNotification";
inline constexpr char kModelDidRevert[] = "ModelDidRevert";
inline constexpr char kModelImported[] = "Model Imported";
inline constexpr char kModelNameChanged[] = "Model Name Changed";
// Posted (when the run loop is idle, one per name) with the document of the model window in front.
inline constexpr char kModelWindowChanged[] = "modelWindowChanged";
inline constexpr char kModelWindowOrSelectionChanged[] = "modelWindowOrSelectionChanged";
inline constexpr char kOnFileNew[] = "On File New";
inline constexpr char kOnFileOpen[] = "On File Open";
// Posted after every added or removed shortcut; the data is the command (a const CString*).
inline constexpr char kShortcutChanged[] = "shortcutChangedNotification";
inline constexpr char kToggleDebugMenu[] = "KVR_NOTIFICATION_TOGGLE_DEBUG_MENU";
inline constexpr char kViewChanged[] = "ViewChangedNotification";
inline constexpr char kWatermarkListChanged[] = "WatermarkListChangedNotification";
// The model window's window, posted by its controller with the window as object.
inline constexpr char kWindowDidBecomeKey[] = "NSWindowDidBecomeKeyNotification";
inline constexpr char kWindowDidBecomeMain[] = "NSWindowDidBecomeMainNotification";
inline constexpr char kWindowDidResignKey[] = "NSWindowDidResignKeyNotification";
inline constexpr char kWindowDidResignMain[] = "NSWindowDidResignMainNotification";
inline constexpr char kWindowDidResize[] = "NSWindowDidResizeNotification";
inline constexpr char kWillLoadModel[] = "willLoadModel";

} // namespace notification
