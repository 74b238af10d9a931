// A body: faces that belong together, with the union of their bounding boxes, walked as faces.
#pragma once

#include "geometry/boundingbox.h"
#include "model/entity/simplearray.h"
#include "model/topology/enumtopology.h"

class CFaceBody
{
public:
    explicit CFaceBody(const CShortArray<CFace*>& faces);
    CFaceBody(int count, CFace* const* faces);

    // True when the face was there; the box is recomputed from the remaining faces in every case.
    bool RemoveFace(CFace* pFace);
    const CShortArray<CFace*>& GetFaces() const { return m_faces; }
    const tavrel::geometry::CBoundingBox3d& GetBounds() const { return m_bounds; }

private:
    CShortArray<CFace*> m_faces;
    tavrel::geometry::CBoundingBox3d m_bounds;
};

class CEnumFaceBody : public CEnumFace
{
public:
    explicit CEnumFaceBody(const CFaceBody* pBody) : m_pBody(pBody) {}
    void Reset() override { m_index = 0; }
    bool Next(CFace*& out) override;

private:
    const CFaceBody* m_pBody;
    int m_index = 0;
};
