// The names of the notifications the view posts in the process's centre (foundation/notificationcenter.h),
// for their posters and every observer above. The texts are data (observers and tests match them): they
// never change. Those the layers below post or observe are named there (model/root/modelnotifications.h,
// model/draw/drawnotifications.h, foundation/foundationnotifications.h).
#pragma once

namespace notification
{

// A text being edited ends or is cancelled; the texts' misspelling is the names'.
inline constexpr char kCancelEditing[] = "CancelEditingNotificaiton";
inline constexpr char kEndEditing[] = "EndEditingNotificaiton";
inline constexpr char kLoadedComponentsChanged[] = "Loaded Components Changed";
inline constexpr char kResetOpenGL[] = "ResetOpenGLNotification";
inline constexpr char kResynchUI[] = "Resynch UI Notification";
inline constexpr char kTool[] = "Tool Notification";
inline constexpr char kViewRefresh[] = "ViewRefreshNotification";

} // namespace notification
