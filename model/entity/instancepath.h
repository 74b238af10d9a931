// CInstancePath: the chain of placements that locates an element inside nested components, from the
// outermost instance (an element of the model root) to the innermost element. A plain value type; it
// holds its elements without owning them.
#pragma once

#include <vector>

#include "geometry/transformation.h"

class CComponentInstance;
class CDrawingElement;
class IModelView;

class CInstancePath
{
public:
    CInstancePath() = default;
    CInstancePath(const CInstancePath& other) = default;
    CInstancePath& operator=(const CInstancePath& other);
    virtual ~CInstancePath() = default;

    int GetDepth() const { return static_cast<int>(m_path.size()); }
    bool IsEmpty() const { return m_path.empty(); }
    // NULL outside the path.
    CDrawingElement* GetAt(int nDepth) const;
    // The element at the depth when it is an instance (component instance, group or image), else NULL.
    CComponentInstance* GetInstance(int nDepth) const;
    CDrawingElement* GetOutermost() const;
    CDrawingElement* GetInnermost() const;
    bool Contains(const CDrawingElement* pElement) const;
    bool operator==(const CInstancePath& other) const;
    bool operator!=(const CInstancePath& other) const { return !(*this == other); }
    // The first n elements are the same (always true for n < 1 or for the path itself).
    bool IsEqualToDepth(const CInstancePath& other, int n) const;

    // Maps coordinates of the innermost instance's definition to model coordinates.
    tavrel::geometry::CTransformation GetTransformation() const;
    tavrel::geometry::CTransformation GetDrawTransformation(IModelView* pView) const;

    void Push(CComponentInstance* pInstance);
    void Push(CDrawingElement* pElement);
    void Append(const CInstancePath& other);
    void Set(CDrawingElement* pElement);
    void SetAt(int index, CDrawingElement* pElement);
    void Pop();

    const std::vector<CDrawingElement*>& GetElements() const { return m_path; }

    static bool IsInstance(const CDrawingElement* pElement);

private:
    void CheckInnermostIsInstance() const;

    std::vector<CDrawingElement*> m_path;
};
