// A pair of integers: a position or a resolution.
#pragma once

struct PLPoint
{
    int x = 0;
    int y = 0;

    constexpr PLPoint() = default;
    constexpr PLPoint(int px, int py) : x(px), y(py) {}
    bool operator==(const PLPoint&) const = default;
};
