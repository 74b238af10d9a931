/*
 * Passes focus questions to the base text field and prints its answer on the way back, so focus
 * behaves as in a plain field; it also reads and writes one yes-or-no user default.
 */
#include "appkit/statustextfield.h"

#include <cstdio>

#include "platform/base/defaults.h"

namespace appkit
{

namespace
{

constexpr const char* kAutoActivatePaintTool = "AutoActivatePaintTool";

bool Report(const char* operation, bool answer)
{
    std::printf("StatusTextField %s: %s\n", operation, answer ? "YES" : "NO");
    // Flushed at once, so the line shows in step with the focus change even when the output is a
    // pipe.
    std::fflush(stdout);
    return answer;
}

} // namespace

bool StatusTextField::acceptsFirstResponder() const
{
    return Report("acceptsFirstResponder", TextField::acceptsFirstResponder());
}

bool StatusTextField::becomeFirstResponder()
{
    return Report("becomeFirstResponder", TextField::becomeFirstResponder());
}

bool StatusTextField::resignFirstResponder()
{
    return Report("resignFirstResponder", TextField::resignFirstResponder());
}

bool GetAutoActivatePaintTool()
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // Presence is tested on its own, so a missing key gives true whatever boolForKey would answer
    // for it.
    if (!defaults.stringForKey(kAutoActivatePaintTool))
        return true;
    return defaults.boolForKey(kAutoActivatePaintTool);
}

void SetAutoActivatePaintTool(bool activate)
{
    platform::UserDefaults::standard().setBool(kAutoActivatePaintTool, activate);
}

} // namespace appkit
