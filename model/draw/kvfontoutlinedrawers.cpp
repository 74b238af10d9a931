// The outline drawers that emit GL: closed line strips, and GLU's tessellation of the filled glyphs.
#include "model/draw/kvfontoutlinedrawers.h"

#include <GL/gl.h>

using tavrel::geometry::CPoint2d;

namespace
{

// GLU callbacks of the tessellating drawer.
void GLAPIENTRY OutlineTessBegin(GLenum type, void*)
{
    glBegin(type);
}
void GLAPIENTRY OutlineTessVertex(void* vertex, void*)
{
    // The pointer is the vertex data that LineTo or the combine callback handed to GLU: three
    // doubles.
    glVertex3dv(static_cast<const GLdouble*>(vertex));
}
void GLAPIENTRY OutlineTessEnd(void*)
{
    glEnd();
}
// Registered so that GLU hands out separate triangles; the flags themselves are not needed.
void GLAPIENTRY OutlineTessEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY OutlineTessError(GLenum, void*) {}
void GLAPIENTRY OutlineTessCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data)
{
    *out = static_cast<CKvFontOutlineDrawerTesselate*>(data)->AddCombinedVertex(coords);
}

} // namespace

// ---- CKvFontOutlineDrawerGLLines

void CKvFontOutlineDrawerGLLines::MoveTo(const CPoint2d& point)
{
    // The strip stays open until ClosePath, so only calls that GL allows inside glBegin may come
    // in between.
    glBegin(GL_LINE_STRIP);
    glVertex3d(point.x, point.y, 0.0);
}

void CKvFontOutlineDrawerGLLines::LineTo(const CPoint2d& point)
{
    glVertex3d(point.x, point.y, 0.0);
}

void CKvFontOutlineDrawerGLLines::ClosePath(const CPoint2d& start)
{
    // A strip does not close by itself; sending the start again draws the last segment.
    glVertex3d(start.x, start.y, 0.0);
    glEnd();
}

// ---- CKvFontOutlineDrawerTesselate

CKvFontOutlineDrawerTesselate::~CKvFontOutlineDrawerTesselate()
{
    if (m_pTess == nullptr)
        return;
    // GLU runs the callbacks here, so a GL context must be current. The vertices it points to
    // still exist, since members are destroyed only after this body.
    gluTessEndPolygon(m_pTess);
    gluDeleteTess(m_pTess);
}

bool CKvFontOutlineDrawerTesselate::Begin(int)
{
    m_pTess = gluNewTess();
    if (m_pTess == nullptr)
        return false;
    // The outline lies in the xy plane; a given normal saves GLU from working one out and fixes
    // which way round counts as negative.
    gluTessNormal(m_pTess, 0.0, 0.0, 1.0);
    gluTessCallback(m_pTess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(OutlineTessBegin));
    gluTessCallback(m_pTess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(OutlineTessVertex));
    gluTessCallback(m_pTess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(OutlineTessEnd));
    gluTessCallback(m_pTess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(OutlineTessEdgeFlag));
    gluTessCallback(m_pTess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(OutlineTessError));
    gluTessCallback(m_pTess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(OutlineTessCombine));
    gluTessProperty(m_pTess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NEGATIVE);
    // The drawer goes along as polygon data, through which the combine callback reaches
    // AddCombinedVertex.
    gluTessBeginPolygon(m_pTess, this);
    return true;
}

double* CKvFontOutlineDrawerTesselate::AddVertex(const CPoint2d& point)
{
    m_vertices.push_back({point.x, point.y, 0.0});
    return m_vertices.back().data();
}

double* CKvFontOutlineDrawerTesselate::AddCombinedVertex(const double coords[3])
{
    m_combined.push_back({coords[0], coords[1], coords[2]});
    return m_combined.back().data();
}

void CKvFontOutlineDrawerTesselate::MoveTo(const CPoint2d& point)
{
    // MoveTo, LineTo and ClosePath must come in that order, since GLU wants each contour begun and
    // ended.
    gluTessBeginContour(m_pTess);
    LineTo(point);
}

void CKvFontOutlineDrawerTesselate::LineTo(const CPoint2d& point)
{
    double* vertex = AddVertex(point);
    // Passed twice: as the coordinates GLU works on and as the data it gives back to the vertex
    // callback.
    gluTessVertex(m_pTess, vertex, vertex);
}

void CKvFontOutlineDrawerTesselate::ClosePath(const CPoint2d&)
{
    gluTessEndContour(m_pTess);
}
