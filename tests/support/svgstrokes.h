// Reads back what a cairo drawing did, from the SVG document cairo's SVG surface writes of it:
// every stroked path with its line width and points (in the surface's y-down coordinates), every
// filled path with its subpaths (glyph outlines left out).
//
//     std::string svg = kvtest::DrawToSvg(612, 792, [&](cairo_t* cr) { ... });
//     std::vector<kvtest::SvgPath> paths = kvtest::ReadSvgPaths(svg);
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace kvtest
{

struct SvgPoint
{
    double x = 0.0;
    double y = 0.0;
};

struct SvgPath
{
    bool bStroke = false; // stroked, else filled
    double width = 0.0;   // the stroke's width on the surface, as the path's transform scales it
    std::string colour;   // as written: "rgb(100%,0%,0%)"
    std::string join;     // a stroke's line join as written: "miter", "round", "bevel"
    // One list of points per subpath (moves start one), in surface coordinates (y down), and
    // whether each is closed back to its first point.
    std::vector<std::vector<SvgPoint>> subpaths;
    std::vector<bool> closed;
};

// Draws on an SVG surface of the size (points) and answers the document written.
std::string DrawToSvg(double width, double height, const std::function<void(cairo_t*)>& draw);
// The stroked and filled paths of the document, in order; glyphs are left out.
std::vector<SvgPath> ReadSvgPaths(const std::string& svg);
// The paths of a cairo recording surface of the size (its content painted at the origin), in its user
// units whatever its device scale.
std::vector<SvgPath> ReadRecordingPaths(cairo_surface_t* recording, double width, double height);
// Only the stroked ones.
std::vector<SvgPath> ReadSvgStrokes(const std::string& svg);
// The straight pieces a path draws, from each point to the next and from the last back to the first
// of a closed subpath.
std::vector<std::pair<SvgPoint, SvgPoint>> SegmentsOf(const SvgPath& path);

} // namespace kvtest
