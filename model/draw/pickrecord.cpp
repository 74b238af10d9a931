/*
 * Answers questions about the path of one pick hit, from the outermost container to the element
 * hit. The two transformation methods multiply the containers' placements along the same path and
 * differ in whether the view has a say in them.
 */
#include "model/draw/pickrecord.h"

#include "foundation/cexception.h"
#include "model/components/componentinstance.h"

using tavrel::geometry::CTransformation;

namespace
{

// The container at a path position, or null (reported) for anything else.
CComponentInstance* PathContainer(CDrawingElement* pElement)
{
    // The check comes before the cast, which itself verifies nothing.
    if (pElement == nullptr || !CInstancePath::IsInstance(pElement))
    {
        KV_ASSERT(0);
        return nullptr;
    }
    return static_cast<CComponentInstance*>(pElement);
}

} // namespace

CDrawingElement* CPickRecord::GetRoot() const
{
    return m_path.empty() ? nullptr : m_path.front();
}

CDrawingElement* CPickRecord::GetLeaf() const
{
    return m_path.empty() ? nullptr : m_path.back();
}

CDrawingElement* CPickRecord::GetAt(int nDepth) const
{
    KV_ASSERT(0 <= nDepth && nDepth < GetDepth());
    if (nDepth < 0 || nDepth >= GetDepth())
        return nullptr;
    return m_path[static_cast<size_t>(nDepth)];
}

CTransformation CPickRecord::GetTransformation(IModelView* pView) const
{
    CTransformation t;
    // Stops before the leaf, whose own transformation is not part of its placement. For a path A,
    // B, leaf the result is A * B; a position that is no container adds nothing.
    for (int i = 0; i + 1 < GetDepth(); ++i)
        if (CComponentInstance* pInstance = PathContainer(m_path[static_cast<size_t>(i)]))
            t = t * pInstance->GetDrawTransform(pView);
    return t;
}

CTransformation CPickRecord::GetModelTransformation() const
{
    CTransformation t;
    for (int i = 0; i + 1 < GetDepth(); ++i)
        if (CComponentInstance* pInstance = PathContainer(m_path[static_cast<size_t>(i)]))
            t = t * pInstance->GetTransform();
    return t;
}

CInstancePath CPickRecord::GetInstancePath() const
{
    CInstancePath path;
    for (CDrawingElement* pElement : m_path)
        path.Push(pElement);
    return path;
}
