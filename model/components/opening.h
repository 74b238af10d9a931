// Openings: the holes that component instances glued to a face cut into it. They are never stored;
// each question of the face code derives them afresh from the gluing relationships and the outlines
// of the glued definitions, so a moved, hidden or edited window is seen at the next question.
#pragma once

#include <vector>

#include "geometry/transformation.h"
#include "geometry/unitvector3d.h"
#include "model/entity/drawlayer.h"

class CComponentDefinition;
class CComponentInstance;
class CFace;
class CLoop;
class CPerimeterFinder;
class CRelationship;
class ISketchView;
namespace platform::glu
{
class Tessellator;
}
namespace tavrel::geometry
{
class CPolygon2d;
}

class COpening
{
public:
    COpening() = default;
    virtual ~COpening() = default;
    COpening(const COpening&) = default;
    COpening& operator=(const COpening&) = default;

    // Binds the opening when the relationship glues a visible instance whose definition cuts
    // openings into a face; otherwise leaves it as it was and answers false.
    static bool InitFromRelationship(CRelationship* pRelationship, ISketchView* pView, COpening* pOpening);

    CRelationship* GetRelationship() const { return m_pRelationship; }
    CComponentDefinition* GetDefinition() const;
    tavrel::geometry::CTransformation GetTransform() const;
    CPerimeterFinder* GetPerimeterFinder() const;
    // The face the opening is cut into; null when unbound or not glued to a face.
    CFace* GetHostFace() const;
    // Every outline of the relationship lies strictly inside the polygon.
    virtual bool IsInsidePolygon(const tavrel::geometry::CPolygon2d& polygon);

protected:
    CRelationship* m_pRelationship = nullptr;
};

// One closed outline of an opening, placed in the coordinates of the face's component.
class COpeningLoop : public COpening
{
public:
    COpeningLoop() = default;
    COpeningLoop(CRelationship* pRelationship, const tavrel::geometry::CTransformation& transform, bool bFlip,
                 CLoop* pLoop);
    ~COpeningLoop() override;
    // Copies never share the tessellator's vertex buffer.
    COpeningLoop(const COpeningLoop& other);
    COpeningLoop& operator=(const COpeningLoop& other);

    bool IsInsidePolygon(const tavrel::geometry::CPolygon2d& polygon) override;

    const tavrel::geometry::CTransformation& GetTransformation() const { return m_transform; }
    bool GetFlip() const { return m_bFlip; }
    CLoop* GetLoop() const { return m_pLoop; }
    // The outline's corners in loop order, transformed: x, y, z and with normals the face's normal.
    void GetVertexData(double* pData, bool bNormals) const;
    // One contour for a running tessellation, backwards when flipped; nothing below three edges.
    void AddContour(platform::glu::Tessellator& tess, bool bNormals);
    // The hole's area, never positive.
    double GetArea(const tavrel::geometry::CTransformation* pTransform) const;

private:
    tavrel::geometry::CTransformation m_transform;
    bool m_bFlip = false;
    CLoop* m_pLoop = nullptr;
    double* m_pVertexData = nullptr;
};

class CEnumOpeningLoop
{
public:
    virtual ~CEnumOpeningLoop() = default;
    virtual void Reset() = 0;
    virtual bool Next(COpeningLoop*& out) = 0;
    virtual int GetCount() const = 0;
    virtual int GetEdgeCount() const = 0;
    // Null, with the failed assertion reported, for an index out of range.
    virtual COpeningLoop* GetAt(int index) = 0;
};

class CEnumOpeningLoopFace : public CEnumOpeningLoop
{
public:
    explicit CEnumOpeningLoopFace(CFace* pFace);

    void Reset() override { m_index = 0; }
    bool Next(COpeningLoop*& out) override;
    int GetCount() const override { return static_cast<int>(m_openingLoops.size()); }
    int GetEdgeCount() const override;
    COpeningLoop* GetAt(int index) override;

    CFace* GetFace() const { return m_pFace; }
    void Reserve(size_t count) { m_openingLoops.reserve(count); }
    void Add(const COpeningLoop& loop) { m_openingLoops.push_back(loop); }

private:
    CFace* m_pFace;
    std::vector<COpeningLoop> m_openingLoops;
    int m_index = 0;
};

// Both never answer null; the caller deletes the enumeration.
CEnumOpeningLoopFace* EnumOpeningLoops(CFace* pFace, ISketchView* pView);
CEnumOpeningLoopFace* EnumOpeningLoops(CRelationship* pRelationship, ISketchView* pView);
void AddOpeningLoops(CEnumOpeningLoopFace* pEnum, ISketchView* pView, CRelationship* pRelationship,
                     CComponentInstance* pInstance, const tavrel::geometry::CTransformation& parent,
                     const tavrel::geometry::CUnitVector3d& faceNormal);

// Whether the instance shows in the view (drawing layer; asked only with a view).
KV_DRAW_LAYER bool IsInstanceVisibleInView(CComponentInstance* pInstance, ISketchView* pView);
