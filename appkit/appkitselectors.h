// The selectors the window kit's responders take: one name for each action text, for its tables, its
// nibs and the layers above. The texts are data (tests name them): they never change.
#pragma once

namespace appkit::selector
{

inline constexpr char kClose[] = "close:";
inline constexpr char kNextTip[] = "nextTip:";
inline constexpr char kPreviousTip[] = "previousTip:";
inline constexpr char kTakeShowTipAtStartup[] = "takeShowTipAtStartup:";
inline constexpr char kToggleExpanded[] = "toggleExpanded:";

} // namespace appkit::selector
