/*
 * Holds the offset as plain values that reach GL only through Apply, which hands over factor and
 * units even when the offset is disabled.
 */
#include "view/polygonoffset.h"

#include <GL/gl.h>

CPolygonOffset::CPolygonOffset() : m_bEnabled(0), m_factor(0.0f), m_units(0.0f) {}

void CPolygonOffset::Set(bool bEnabled, float factor, float units)
{
    m_bEnabled = bEnabled ? 1 : 0;
    m_factor = factor;
    m_units = units;
}

void CPolygonOffset::Apply() const
{
    if (m_bEnabled)
        glEnable(GL_POLYGON_OFFSET_FILL);
    else
        glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(m_factor, m_units);
}
