// The names of the notifications the foundation posts in the process's centre
// (foundation/notificationcenter.h), for their posters and every observer above. The texts are data
// (observers and tests match them): they never change. Those of the platform's own centre are named in
// platform/base/platformnotifications.h.
#pragma once

namespace notification
{

// A material or the units options changed; the payload is a MaterialNotificationData.
inline constexpr char kMaterial[] = "Material Notification";
// An option provider (units, page options) changed.
inline constexpr char kOptionProviderChanged[] = "Option Provider Changed";
// The units options (as the data) changed their length format, unit or precision.
inline constexpr char kUnitsOptionsLengthFormatChanged[] = "UnitsOptionsLengthFormatChanged";
inline constexpr char kUnitsOptionsLengthPrecisionChanged[] = "UnitsOptionsLengthPrecisionChanged";
inline constexpr char kUnitsOptionsLengthUnitChanged[] = "UnitsOptionsLengthUnitChanged";

} // namespace notification
