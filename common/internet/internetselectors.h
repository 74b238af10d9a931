// The selectors the internet layer's responders take: one name for each action text, for its tables
// and its nibs. The texts are data (tests name them): they never change.
#pragma once

namespace tavrel::internet::selector
{

inline constexpr char kCancelDownload[] = "cancelDownload:";

} // namespace tavrel::internet::selector
