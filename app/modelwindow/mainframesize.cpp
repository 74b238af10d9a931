/*
 * Scans a text for its first four numbers and turns them into a frame, or into nothing when they
 * are too few or out of range.
 */
#include "app/modelwindow/mainframesize.h"

#include <cmath>
#include <cstdlib>

std::optional<platform::Rect> MainFrameFromString(const std::string& text)
{
    // The four numbers in order, whatever stands between them.
    double values[4];
    int found = 0;
    const char* p = text.c_str();
    const char* const end = p + text.size();
    while (p < end && found < 4)
    {
        const char c = *p;
        // A sign or point counts only with a digit or point after it, so "-5" and ".5" start
        // numbers but a lone "-" is skipped.
        const bool bStartsNumber =
            (c >= '0' && c <= '9') || ((c == '-' || c == '+' || c == '.') && p + 1 < end &&
                                       ((p[1] >= '0' && p[1] <= '9') || p[1] == '.'));
        if (!bStartsNumber)
        {
            ++p;
            continue;
        }
        char* next = nullptr;
        const double value = std::strtod(p, &next);
        // A start such as "-.x" passes the test above yet converts nothing; stepping on keeps the
        // loop from stalling.
        if (next == p)
        {
            ++p;
            continue;
        }
        values[found++] = value;
        p = next;
    }
    if (found < 4)
        return std::nullopt;
    constexpr double kLimit = 100000.0;
    for (double value : values)
        if (!std::isfinite(value) || std::fabs(value) > kLimit)
            return std::nullopt;
    if (values[2] < 1.0 || values[3] < 1.0)
        return std::nullopt;
    return platform::Rect{values[0], values[1], values[2], values[3]};
}
