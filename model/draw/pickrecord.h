// CPickRecord: one hit of a pick. The path runs from the outermost container that was entered (a
// top-level instance, group or image) down to the element that was hit; with it go the element's
// depth range along the pick ray (0 at the near, 1 at the far clipping plane) and which part of the
// element was hit. The pick helper creates, sorts and deletes records; tools read them.
#pragma once

#include <vector>

#include "geometry/transformation.h"
#include "model/entity/instancepath.h"

class CDrawingElement;
class IModelView;

// The part code of a record that names no part.
constexpr int kPickPartNone = 0;

struct CPickRecord
{
    int GetDepth() const { return static_cast<int>(m_path.size()); }
    CDrawingElement* GetRoot() const;
    CDrawingElement* GetLeaf() const;
    // Null outside 0 .. GetDepth()-1.
    CDrawingElement* GetAt(int nDepth) const;
    // The placement of the leaf in the model: the containers' transformations from the root inwards,
    // as the view draws them (turned to face its camera where a definition asks for it).
    tavrel::geometry::CTransformation GetTransformation(IModelView* pView) const;
    // The same product from the containers' stored transformations.
    tavrel::geometry::CTransformation GetModelTransformation() const;
    // Every path element from the root, the leaf included.
    CInstancePath GetInstancePath() const;

    // Not owned.
    std::vector<CDrawingElement*> m_path;
    double m_nearDepth = 0.0;
    double m_farDepth = 0.0;
    int m_part = kPickPartNone;
};
