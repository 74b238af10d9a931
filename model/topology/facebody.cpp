/*
 * A removal rebuilds the box over the faces that are left, while the walk reads the body's live
 * list by index, so a body must outlive its enumerator.
 */
#include "model/topology/facebody.h"

#include "model/topology/face.h"

CFaceBody::CFaceBody(const CShortArray<CFace*>& faces) : m_faces(faces) {}

CFaceBody::CFaceBody(int count, CFace* const* faces)
{
    m_faces.SetCapacity(count);
    for (int i = 0; i < count; ++i)
        m_faces.Add(faces[i]);
}

bool CFaceBody::RemoveFace(CFace* pFace)
{
    bool bFound = m_faces.Remove(pFace);
    // Adding a box can only enlarge the union, so shrinking it needs a fresh start.
    m_bounds = tavrel::geometry::CBoundingBox3d();
    for (int i = 0; i < m_faces.GetSize(); ++i)
        m_bounds += m_faces[i]->GetBoundingBox();
    return bFound;
}

bool CEnumFaceBody::Next(CFace*& out)
{
    if (m_index >= m_pBody->GetFaces().GetSize())
        return false;
    out = m_pBody->GetFaces()[m_index++];
    return true;
}
