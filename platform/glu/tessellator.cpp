/*
 * Passes GLU's C callbacks on to a TessellationSink and wraps the tessellator's calls.
 * beginPolygon gives GLU the sink's address as polygon data; GLU hands it back to each callback,
 * which casts it and calls the matching sink method. The sink must therefore live until endPolygon
 * returns. Calls go in the order beginPolygon, then beginContour, vertex and endContour for each
 * contour, then endPolygon.
 */
#include "platform/glu/tessellator.h"

#include <GL/glu.h>

namespace platform::glu
{

namespace
{

// The cast is valid because beginPolygon passes the address of a TessellationSink reference, not
// of a derived type.
TessellationSink* Sink(void* polygonData)
{
    return static_cast<TessellationSink*>(polygonData);
}

void Begin(GLenum type, void* polygonData)
{
    Sink(polygonData)->begin(type);
}

void Vertex(void* data, void* polygonData)
{
    Sink(polygonData)->vertex(data);
}

void End(void* polygonData)
{
    Sink(polygonData)->end();
}

void EdgeFlag(GLboolean flag, void* polygonData)
{
    Sink(polygonData)->edgeFlag(flag != GL_FALSE);
}

void Error(GLenum error, void* polygonData)
{
    Sink(polygonData)->error(error);
}

void Combine(GLdouble position[3], void* data[4], GLfloat weights[4], void** out, void* polygonData)
{
    Sink(polygonData)->combine(position, data, weights, out);
}

// Null uninstalls a callback, so a tessellator used again with another sink doesn't keep one that
// the earlier sink wanted and this one doesn't.
template <typename F> _GLUfuncptr Callback(F function, bool wanted)
{
    return wanted ? reinterpret_cast<_GLUfuncptr>(function) : nullptr;
}

} // namespace

Tessellator::Tessellator() : _tess(gluNewTess()) {}

Tessellator::~Tessellator()
{
    if (_tess != nullptr)
        gluDeleteTess(_tess);
}

void Tessellator::setNormal(double x, double y, double z)
{
    gluTessNormal(_tess, x, y, z);
}

void Tessellator::setWindingRule(WindingRule rule)
{
    gluTessProperty(_tess, GLU_TESS_WINDING_RULE, static_cast<GLdouble>(static_cast<unsigned>(rule)));
}

void Tessellator::beginPolygon(TessellationSink& sink)
{
    const unsigned wanted = sink.callbacks();
    gluTessCallback(_tess, GLU_TESS_BEGIN_DATA, Callback(Begin, wanted & TessellationSink::kBegin));
    gluTessCallback(_tess, GLU_TESS_VERTEX_DATA, Callback(Vertex, wanted & TessellationSink::kVertex));
    gluTessCallback(_tess, GLU_TESS_END_DATA, Callback(End, wanted & TessellationSink::kEnd));
    gluTessCallback(_tess, GLU_TESS_EDGE_FLAG_DATA, Callback(EdgeFlag, wanted & TessellationSink::kEdgeFlag));
    gluTessCallback(_tess, GLU_TESS_ERROR_DATA, Callback(Error, wanted & TessellationSink::kError));
    gluTessCallback(_tess, GLU_TESS_COMBINE_DATA, Callback(Combine, wanted & TessellationSink::kCombine));
    // The callbacks are in place before the polygon starts, since GLU may report an error from
    // here on.
    gluTessBeginPolygon(_tess, &sink);
}

void Tessellator::beginContour()
{
    gluTessBeginContour(_tess);
}

void Tessellator::vertex(double coordinates[3], void* data)
{
    gluTessVertex(_tess, coordinates, data);
}

void Tessellator::endContour()
{
    gluTessEndContour(_tess);
}

void Tessellator::endPolygon()
{
    gluTessEndPolygon(_tess);
}

} // namespace platform::glu
