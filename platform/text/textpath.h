// Glyph outlines of a text as one path: FreeType reads the font that fontconfig found, the text is set
// line by line (advances and the font's kerning), and every glyph becomes closed contours of lines and
// cubic curves. Contours keep one orientation whatever the font's format: outer contours run
// clockwise and holes counterclockwise (y up), so a negative-winding fill keeps exactly the ink.
#pragma once

#include <string>
#include <vector>

#include "platform/text/fonts.h"

namespace platform
{

// The path elements as the drawing code reads them.
class BezierPath
{
public:
    enum ElementType
    {
        MoveTo = 0,
        LineTo = 1,
        CurveTo = 2,
        ClosePath = 3
    };
    struct Point
    {
        double x = 0.0;
        double y = 0.0;
    };
    struct Element
    {
        ElementType type = MoveTo;
        Point points[3]; // a curve: first control, second control, end; others use the first
    };
    // x, y, width, height; all 0 for a path that draws nothing.
    struct Rect
    {
        double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    };

    // A move right after a move replaces it: a pen position alone draws nothing.
    void moveTo(Point p);
    void lineTo(Point p);
    void curveTo(Point c1, Point c2, Point end);
    // Closes the open contour; a last line back to the contour's start is dropped, the close draws it.
    void closePath();
    // The other path moved by (dx, dy).
    void append(const BezierPath& other, double dx = 0.0, double dy = 0.0);

    int elementCount() const { return static_cast<int>(m_elements.size()); }
    const Element& elementAtIndex(int index) const { return m_elements[static_cast<size_t>(index)]; }
    // The tight box of the drawn segments (curve extrema included, pen moves not).
    Rect bounds() const;

private:
    std::vector<Element> m_elements;
    Point m_contourStart;
    bool m_bContourOpen = false;
};

class KVTextPath
{
public:
    // The text's lines (split at line feeds) as glyph outlines at the font's size: the first line's
    // baseline at y = 0, each further line one point size lower. Alignment 2 ends every line at the
    // widest line's right edge, 1 centres the lines, anything else starts each at x = 0 (its left
    // bearing removed). The last element is a move to the pen position after the last glyph. A font
    // file FreeType cannot read gives an empty path.
    static BezierPath pathFromString(const std::u16string& text, const Font& font, int alignment);
    // The font's ascender at its size; 0 when the file cannot be read.
    static double ascender(const Font& font);
};

} // namespace platform
