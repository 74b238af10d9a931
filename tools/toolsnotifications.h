// The names of the notifications the tools post in the process's centre (foundation/notificationcenter.h),
// for their posters and every observer above. The texts are data (observers and tests match them): they
// never change. Those of the layers below are named there (view/viewnotifications.h and below).
#pragma once

namespace notification
{

inline constexpr char kNorthToolFinished[] = "NorthTool Finished";
inline constexpr char kOnExplode[] = "On Explode";

} // namespace notification
