// CTransparencySorter: draws the translucent faces and the nested components of one component's
// translucent pass back to front. The strategy is chosen by the "TransparencySort" option: 1 sorts by
// the distance of each element's bounding-box centre from the eye, images before everything else; 2
// sorts by depth and then reorders pairs that overlap on screen by testing their planes and boxes
// against each other (after Newell, Newell and Sancha), moving each element at most once so that
// cycles end.
#pragma once

#include <memory>
#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/transformation.h"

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
    // Images after the rest, each part by ascending key; the list is drawn from its back.
    static bool CompareElements(const Element& a, const Element& b);
    std::vector<Element> m_elements;
    int m_capacity;
};

class CSimpleNNSSort : public CTransSortImpl
{
public:
    CSimpleNNSSort(IModelView* pView, int capacity);
    void Add(CFace* pFace, CComponentInstance* pInstance) override;
    void Draw(IModelView* pView) override;

    struct Element
    {
        CDrawingElement* pEntity;
        // Window x, y and depth of the projected element.
        tavrel::geometry::CBoundingBox3d screen;
        // The front side faces the viewer.
        bool bFacing;
        // The near plane cut the element when its screen box was made.
        bool bClipped;
        bool bSwapped;
    };
    const std::vector<Element>& GetElements() const { return m_pEd; }

private:
    // Ascending farthest depth, then ascending nearest depth.
    static bool CompareDepth(const Element& a, const Element& b);
    void ProjectFaceBox(CFace* pFace, Element& element);
    void ProjectInstanceBox(CComponentInstance* pInstance, Element& element);
    // The twelve edges of the definition's box placed by the instance, each cut to the near plane's
    // front; false for an edge wholly behind it.
    bool InstanceBoxEdge(CComponentInstance* pInstance, int edge, tavrel::geometry::CPoint3d& a,
                         tavrel::geometry::CPoint3d& b, bool& bClipped) const;
    // 1 keeps the order of i (drawn earlier) and j, -1 draws j first, 0 leaves it.
    int Compare(int i, int j);
    int ComparePlanar(const Element& a, const Element& b);
    int CompareInstances(const Element& a, const Element& b);
    int CompareFaceInstance(const Element& face, const Element& instance, bool bReversed);
    bool ScreenOverlap(const Element& a, const Element& b);
    // The face's outline on screen holds, on an edge or a vertex included, a corner of the instance's
    // box (or an end of a box edge cut to the near plane, for an instance the near plane cuts).
    bool PolygonCoversBox(const Element& faceElement, const Element& instanceElement);
    // Outer loop in the component's coordinates, cut to the near plane's front with bClip (pCut: the
    // plane cut a piece).
    std::vector<tavrel::geometry::CPoint3d> OuterLoop(const Element& element, bool bClip,
                                                      bool* pCut = nullptr) const;
    std::vector<tavrel::geometry::CPoint3d> ScreenPolygon(const Element& element);
    tavrel::geometry::CPlane ConditionedPlane(const Element& element) const;
    tavrel::geometry::CPoint3d EyeIn(const tavrel::geometry::CTransformation& frame,
                                     const tavrel::geometry::CBoundingBox3d& box) const;

    std::vector<Element> m_pEd;
    int m_capacity;
    IModelView* m_pView;
    tavrel::geometry::CPlane m_nearPlane;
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
