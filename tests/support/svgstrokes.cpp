#include "tests/support/svgstrokes.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace kvtest
{

namespace
{

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The value of attribute name="..." within the element text; empty when absent.
std::string Attribute(const std::string& element, const std::string& name)
{
    const std::string key = " " + name + "=\"";
    const size_t at = element.find(key);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + key.size();
    const size_t end = element.find('"', start);
    return element.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The value of property name: within a style text; empty when absent.
std::string StyleValue(const std::string& style, const std::string& name)
{
    size_t at = 0;
    while ((at = style.find(name + ":", at)) != std::string::npos)
    {
        if (at == 0 || style[at - 1] == ';' || style[at - 1] == ' ')
        {
            const size_t start = at + name.size() + 1;
            const size_t end = style.find(';', start);
            return style.substr(start, end == std::string::npos ? std::string::npos : end - start);
        }
        ++at;
    }
    return std::string();
}

// matrix(a,b,c,d,e,f) as six numbers; the identity without one.
void Matrix(const std::string& transform, double m[6])
{
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i)
        m[i] = identity[i];
    const size_t open = transform.find("matrix(");
    if (open == std::string::npos)
        return;
    const char* p = transform.c_str() + open + 7;
    for (int i = 0; i < 6; ++i)
    {
        char* end = nullptr;
        m[i] = std::strtod(p, &end);
        p = end;
        while (*p == ',' || *p == ' ')
            ++p;
    }
}

} // namespace

std::string DrawToSvg(double width, double height, const std::function<void(cairo_t*)>& draw)
{
    std::string svg;
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(Append, &svg, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return svg;
}

std::vector<SvgPath> ReadSvgPaths(const std::string& svg)
{
    std::vector<SvgPath> paths;
    size_t at = 0;
    while ((at = svg.find("<path", at)) != std::string::npos)
    {
        const size_t end = svg.find("/>", at);
        const std::string element = svg.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t start = at;
        at = end == std::string::npos ? svg.size() : end;
        // Glyph outlines are groups of their own; a painted recording is a group in <defs> too.
        const size_t glyph = svg.rfind("<g id=\"glyph", start);
        if (glyph != std::string::npos)
        {
            const size_t closed = svg.rfind("</g>", start);
            if (closed == std::string::npos || closed < glyph)
                continue;
        }
        const std::string style = Attribute(element, "style");
        SvgPath path;
        path.bStroke = StyleValue(style, "fill") == "none";
        path.width = std::strtod(StyleValue(style, "stroke-width").c_str(), nullptr);
        path.colour = StyleValue(style, path.bStroke ? "stroke" : "fill");
        path.join = StyleValue(style, "stroke-linejoin");
        double m[6];
        Matrix(Attribute(element, "transform"), m);
        // The width as the surface shows it: a path drawn in finer units carries a scaling transform.
        path.width *= std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2]));
        std::istringstream d(Attribute(element, "d"));
        std::string token;
        char command = 0;
        while (d >> token)
        {
            if (token.size() == 1 && std::isalpha(static_cast<unsigned char>(token[0])))
            {
                command = token[0];
                if ((command == 'Z' || command == 'z') && !path.closed.empty())
                    path.closed.back() = true;
                continue;
            }
            double x = std::strtod(token.c_str(), nullptr);
            double y = 0.0;
            d >> y;
            // A curve's control points are read as points too; the tests draw lines only.
            const SvgPoint point{m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
            if (command == 'M' || path.subpaths.empty())
            {
                path.subpaths.emplace_back();
                path.closed.push_back(false);
            }
            if (command == 'M')
                command = 'L';
            path.subpaths.back().push_back(point);
        }
        // A close followed by a move to the start leaves a one-point subpath: not drawn.
        if (!path.subpaths.empty() && path.subpaths.back().size() == 1)
        {
            path.subpaths.pop_back();
            path.closed.pop_back();
        }
        paths.push_back(path);
    }
    return paths;
}

std::vector<SvgPath> ReadRecordingPaths(cairo_surface_t* recording, double width, double height)
{
    std::vector<SvgPath> paths = ReadSvgPaths(DrawToSvg(width, height,
                                                        [&](cairo_t* cr)
                                                        {
                                                            cairo_set_source_surface(cr, recording, 0.0, 0.0);
                                                            cairo_paint(cr);
                                                        }));
    // The SVG keeps the recording as a group in the recording's device units, shown scaled back by
    // its device scale; the paths are read in the group, so they are scaled back here.
    double sx = 1.0, sy = 1.0;
    cairo_surface_get_device_scale(recording, &sx, &sy);
    for (SvgPath& path : paths)
    {
        path.width /= std::sqrt(sx * sy);
        for (std::vector<SvgPoint>& subpath : path.subpaths)
            for (SvgPoint& point : subpath)
                point = {point.x / sx, point.y / sy};
    }
    return paths;
}

std::vector<std::pair<SvgPoint, SvgPoint>> SegmentsOf(const SvgPath& path)
{
    std::vector<std::pair<SvgPoint, SvgPoint>> segments;
    for (size_t i = 0; i < path.subpaths.size(); ++i)
    {
        const std::vector<SvgPoint>& points = path.subpaths[i];
        for (size_t j = 1; j < points.size(); ++j)
            segments.emplace_back(points[j - 1], points[j]);
        if (path.closed[i] && points.size() > 2)
            segments.emplace_back(points.back(), points.front());
    }
    return segments;
}

std::vector<SvgPath> ReadSvgStrokes(const std::string& svg)
{
    std::vector<SvgPath> strokes;
    for (const SvgPath& path : ReadSvgPaths(svg))
        if (path.bStroke)
            strokes.push_back(path);
    return strokes;
}

} // namespace kvtest
