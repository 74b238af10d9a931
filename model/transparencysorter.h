// CTransparencySorter: draws the translucent faces and the nested components of one component's
// translucent pass back to front. The strategy is chosen by the "TransparencySort" option: 1 sorts by
// the distance of each element's bounding-box centre from the eye, images before everything else.
#pragma once

#include <memory>
#include <vector>

#include "common/geometry/plane.h"
#include "common/geometry/point3d.h"

class CComponentInstance;
class CDrawingElement;
class CFace;
class IModelView;

class CTransSortImpl
{
public:
    // Eye point and eye plane in the coordinates of the component being drawn.
    explicit CTransSortImpl(IModelView* pView);
    virtual ~CTransSortImpl() = default;
    virtual void Add(CFace* pFace, CComponentInstance* pInstance) = 0;
    virtual void Draw(IModelView* pView) = 0;

protected:
    double DistanceOf(const tavrel::geometry::CPoint3d& point) const;

    tavrel::geometry::CPoint3d m_eye;
    tavrel::geometry::CPlane m_eyePlane;
    bool m_bPerspective = false;
};

class CBboxCenterSort : public CTransSortImpl
{
public:
    CBboxCenterSort(IModelView* pView, int capacity);
    void Add(CFace* pFace, CComponentInstance* pInstance) override;
    void Draw(IModelView* pView) override;

private:
    struct Element
    {
        CDrawingElement* pEntity;
        bool bImage;
        double key;
    };
    std::vector<Element> m_elements;
    int m_capacity;
};

class CTransparencySorter
{
public:
    CTransparencySorter() = default;
    virtual ~CTransparencySorter();
    CTransparencySorter(const CTransparencySorter&) = delete;
    CTransparencySorter& operator=(const CTransparencySorter&) = delete;

    // False (reported) for a kind this program has no strategy for, or without a view: the caller
    // then draws unsorted.
    bool Init(int kind, int capacity, IModelView* pView);
    // Exactly one of the two is not null.
    void Add(CFace* pFace, CComponentInstance* pInstance);
    void Draw(IModelView* pView);

private:
    std::unique_ptr<CTransSortImpl> m_pImpl;
};
