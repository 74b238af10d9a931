// The names of the notifications the model's drawing posts in the process's centre
// (foundation/notificationcenter.h), for their posters and every observer above. The texts are data
// (observers and tests match them): they never change. The model's own are in
// model/root/modelnotifications.h.
#pragma once

namespace notification
{

inline constexpr char kDisplayOverrideRestore[] = "DisplayOverrideRestoreNotification";
inline constexpr char kMaxTextureSizeChanged[] = "Max texture size changed";

} // namespace notification
