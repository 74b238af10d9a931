/*
 * Collects a component's translucent elements with a distance from the eye and draws them far to
 * near, so that nearer ones blend over those behind. Init must succeed before Add and Draw have
 * any effect; without a strategy object both do nothing. The eye is fixed when the strategy is
 * built and the keys are computed in Add, so a later camera change does not alter the order.
 */
#include "model/transparencysorter.h"

#include <algorithm>
#include <cmath>

#include "baseapp/interfaces/imodelview.h"
#include "common/geometry/boundingbox.h"
#include "common/geometry/transformation.h"
#include "macwin/cexception.h"
#include "model/camera.h"
#include "model/componentinstance.h"
#include "model/face.h"
#include "model/viewdefinition.h"

using namespace tavrel::geometry;

CTransSortImpl::CTransSortImpl(IModelView* pView)
{
    const CViewDefinition* pDefinition = pView != nullptr ? pView->GetViewDefinition() : nullptr;
    if (pDefinition == nullptr)
        return;
    const CCamera& camera = pDefinition->GetCamera();
    m_eye = camera.GetEye();
    // The plane is built from the untransformed eye, so it must come before m_eye is moved; below,
    // eye and plane are then each transformed once.
    m_eyePlane = CPlane(m_eye, camera.GetDirection());
    m_bPerspective = camera.GetPerspective();
    if (pView->IsTransformActive()) {
        const CTransformation inverse = pView->GetInverseTransformation();
        m_eye = inverse * m_eye;
        inverse.Transform(m_eyePlane);
    }
}

double CTransSortImpl::DistanceOf(const CPoint3d& point) const
{
    // With the eye at the origin looking along z, the point (3, 4, 12) is 13 away in perspective
    // and 12 in parallel projection, where only the depth along the view direction counts.
    if (m_bPerspective)
        return m_eye.Distance(point);
    return std::fabs(m_eyePlane.SignedDistanceTo(point));
}

CBboxCenterSort::CBboxCenterSort(IModelView* pView, int capacity)
    : CTransSortImpl(pView), m_capacity(std::max(capacity, 0))
{
    m_elements.reserve(static_cast<size_t>(m_capacity));
}

void CBboxCenterSort::Add(CFace* pFace, CComponentInstance* pInstance)
{
    // The capacity is a hard limit: an element beyond it is reported and left out.
    if (static_cast<int>(m_elements.size()) >= m_capacity) {
        KV_ASSERT(0);
        return;
    }
    CDrawingElement* pEntity = nullptr;
    if (pFace != nullptr) {
        KV_ASSERT(!pInstance);
        pEntity = pFace;
    }
    else {
        KV_ASSERT(pInstance);
        pEntity = pInstance;
    }
    if (pEntity == nullptr)
        return;
    const CBoundingBox3d box = pEntity->GetBoundingBox();
    // An empty box has no usable centre; key 0 puts its element last in its group.
    const double key = box.IsEmpty() ? 0.0 : DistanceOf(box.GetCenter());
    m_elements.push_back({pEntity, pFace == nullptr && pEntity->GetEntityType() == KVR_Image, key});
}

void CBboxCenterSort::Draw(IModelView* pView)
{
    if (pView == nullptr || pView->IsDrawAborted())
        return;
    // Drawn from the back of the order: images far to near first, then the rest far to near.
    std::stable_sort(m_elements.begin(), m_elements.end(), [](const Element& a, const Element& b) {
        // Faces at 5 and 9 and images at 2 and 7 sort as face 5, face 9, image 2, image 7, and the
        // backward walk draws image 7, image 2, face 9, face 5.
        if (a.bImage != b.bImage)
            return !a.bImage;
        return a.key < b.key;
    });
    for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it) {
        if (pView->IsDrawAborted())
            return;
        it->pEntity->Draw(pView);
    }
}

CTransparencySorter::~CTransparencySorter() = default;

bool CTransparencySorter::Init(int kind, int capacity, IModelView* pView)
{
    KV_ASSERT(pView);
    if (pView == nullptr)
        return false;
    if (kind != 1) {
        KV_ASSERT(0);
        return false;
    }
    m_pImpl = std::make_unique<CBboxCenterSort>(pView, capacity);
    return true;
}

void CTransparencySorter::Add(CFace* pFace, CComponentInstance* pInstance)
{
    if (m_pImpl != nullptr)
        m_pImpl->Add(pFace, pInstance);
}

void CTransparencySorter::Draw(IModelView* pView)
{
    if (m_pImpl != nullptr)
        m_pImpl->Draw(pView);
}
