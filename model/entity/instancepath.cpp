/*
 * Holds the elements from outermost to innermost in a vector and multiplies their transformations
 * in that order. Every element but the last is expected to be an instance, which Push and Append
 * assert about the current end before they add to it. Set and SetAt make no such check, so their
 * callers must keep that rule. Pointers are compared, never owned, so an element must outlive its
 * use through the path.
 */
#include "model/entity/instancepath.h"

#include <algorithm>

#include "foundation/cexception.h"
#include "model/components/componentinstance.h"

using tavrel::geometry::CTransformation;

CInstancePath& CInstancePath::operator=(const CInstancePath& other)
{
    if (this != &other)
        m_path = other.m_path;
    return *this;
}

bool CInstancePath::IsInstance(const CDrawingElement* pElement)
{
    if (pElement == nullptr)
        return false;
    const int type = pElement->GetEntityType();
    return type == KVR_ComponentInstance || type == KVR_Group || type == KVR_Image;
}

namespace
{

// The element as an instance when its type code says it is one (and its class agrees).
CComponentInstance* AsInstance(CDrawingElement* pElement)
{
    // The type code is tested before the cast, so an element of the instance class with some other
    // type code still gives null.
    return CInstancePath::IsInstance(pElement) ? DYNAMIC_DOWNCAST(CComponentInstance, pElement) : nullptr;
}

} // namespace

CDrawingElement* CInstancePath::GetAt(int nDepth) const
{
    if (nDepth < 0 || nDepth >= GetDepth())
        return nullptr;
    return m_path[static_cast<size_t>(nDepth)];
}

CComponentInstance* CInstancePath::GetInstance(int nDepth) const
{
    // An empty path answers null before the assertion, so asking it for depth 0 is a permitted
    // question.
    if (m_path.empty())
        return nullptr;
    KV_ASSERT(nDepth >= 0 && nDepth < (int)m_path.size());
    return AsInstance(GetAt(nDepth));
}

CDrawingElement* CInstancePath::GetOutermost() const
{
    return m_path.empty() ? nullptr : m_path.front();
}

CDrawingElement* CInstancePath::GetInnermost() const
{
    return m_path.empty() ? nullptr : m_path.back();
}

bool CInstancePath::Contains(const CDrawingElement* pElement) const
{
    return pElement != nullptr && std::find(m_path.begin(), m_path.end(), pElement) != m_path.end();
}

bool CInstancePath::operator==(const CInstancePath& other) const
{
    return this == &other || m_path == other.m_path;
}

bool CInstancePath::IsEqualToDepth(const CInstancePath& other, int n) const
{
    if (this == &other)
        return true;
    if (GetDepth() < n || other.GetDepth() < n)
        return false;
    // Stops a negative n from moving the end of the range before begin. For paths a, b, c and a,
    // b, d the answer is true for n = 2 and false for 3, and false for 4 because neither is that
    // deep.
    if (n < 1)
        return true;
    return std::equal(m_path.begin(), m_path.begin() + n, other.m_path.begin());
}

CTransformation CInstancePath::GetTransformation() const
{
    CTransformation T;
    for (CDrawingElement* pElement : m_path)
    {
        CComponentInstance* pInstance = AsInstance(pElement);
        // The first element that is not an instance ends the product: a path of group, instance,
        // face gives group times instance, and the face adds nothing. An empty path gives the
        // default-constructed transformation.
        if (pInstance == nullptr)
            break;
        T = T * pInstance->GetTransform();
    }
    return T;
}

CTransformation CInstancePath::GetDrawTransformation(IModelView* pView) const
{
    // Without a view there are no view-dependent transformations to ask for, so the plain product
    // is the answer.
    if (pView == nullptr)
        return GetTransformation();
    CTransformation T;
    for (CDrawingElement* pElement : m_path)
    {
        CComponentInstance* pInstance = AsInstance(pElement);
        if (pInstance == nullptr)
            break;
        T = T * pInstance->GetDrawTransform(pView);
    }
    return T;
}

void CInstancePath::CheckInnermostIsInstance() const
{
    // Tests the class only, not the type code that AsInstance also asks for.
    KV_ASSERT(m_path.empty() || DYNAMIC_DOWNCAST(CComponentInstance, m_path.back()));
}

void CInstancePath::Push(CComponentInstance* pInstance)
{
    Push(static_cast<CDrawingElement*>(pInstance));
}

void CInstancePath::Push(CDrawingElement* pElement)
{
    CheckInnermostIsInstance();
    m_path.push_back(pElement);
}

void CInstancePath::Append(const CInstancePath& other)
{
    CheckInnermostIsInstance();
    // A copy first: the other path may be this one.
    std::vector<CDrawingElement*> elements = other.m_path;
    m_path.insert(m_path.end(), elements.begin(), elements.end());
}

void CInstancePath::Set(CDrawingElement* pElement)
{
    // Replaces the whole path, so afterwards the depth is 1 whatever it was before.
    m_path.clear();
    m_path.push_back(pElement);
}

void CInstancePath::SetAt(int index, CDrawingElement* pElement)
{
    KV_ASSERT(index >= 0 && index < static_cast<int>(m_path.size()));
    if (index < 0 || index >= GetDepth())
        return;
    m_path[static_cast<size_t>(index)] = pElement;
}

void CInstancePath::Pop()
{
    KV_ASSERT(!m_path.empty());
    if (!m_path.empty())
        m_path.pop_back();
}
