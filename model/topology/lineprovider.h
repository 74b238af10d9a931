// The line that snapping and inference use, which edges and construction lines share. It is asked of
// the entity by its class, not through an interface of theirs: an edge, two a face, would carry the
// interface's pointer.
#pragma once

#include "geometry/line3d.h"

class CEntity;

// The line of an edge or a construction line into line; false for any other entity and for null.
bool GetProvidedLine(const CEntity* pEntity, tavrel::geometry::CLine3d& line);
