// Points, sizes and rectangles as Cocoa has them: origin at the bottom left, y up, in points.
#pragma once

namespace platform
{

struct Point
{
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Point&) const = default;
};

struct Size
{
    double width = 0.0;
    double height = 0.0;
    bool operator==(const Size&) const = default;
};

struct Rect
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    bool operator==(const Rect&) const = default;
    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    bool isEmpty() const { return width <= 0.0 || height <= 0.0; }
    // The lower and left edges are inside, the upper and right ones outside.
    bool contains(const Point& p) const
    {
        return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
    }
    Rect offset(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
    // The common part; an empty rectangle at the origin when they do not meet.
    Rect intersection(const Rect& other) const
    {
        const double left = x > other.x ? x : other.x;
        const double bottom = y > other.y ? y : other.y;
        const double right = maxX() < other.maxX() ? maxX() : other.maxX();
        const double top = maxY() < other.maxY() ? maxY() : other.maxY();
        if (right <= left || top <= bottom)
            return {};
        return {left, bottom, right - left, top - bottom};
    }
};

} // namespace platform
