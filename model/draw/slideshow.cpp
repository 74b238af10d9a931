/*
 * Runs a slideshow as a small state machine driven by NextFrame. m_pPage is the scene being shown
 * or next to be shown, and m_pTransition holds its running transition, if any. Without a
 * transition NextFrame starts the current scene; with one it forwards the frame until the
 * transition ends, and Advance then sets the hold time and moves m_pPage on. A null m_pPage means
 * stopped, which is the state Finish leaves.
 */
#include "model/draw/slideshow.h"

#include "model/draw/pagetransition.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/pageoptions.h"
#include "model/scenes/viewpage.h"
#include "model/undo/undomanager.h"
#include "viewapi/isketchview.h"

CSlideshow::CSlideshow(CViewPage* pStart, ISketchView* pView)
    : m_pView(pView), m_pPage(nullptr), m_pPrevPage(nullptr), m_pTransition(nullptr)
{
    m_pPage = FindSlideshowPage(pStart);
}

CSlideshow::~CSlideshow()
{
    DropTransition();
}

void CSlideshow::Release()
{
    delete this;
}

void CSlideshow::DropTransition()
{
    if (m_pTransition == nullptr)
        return;
    // The member is cleared first, so code reached from Finish finds no running transition here.
    IAnimation* pTransition = m_pTransition;
    m_pTransition = nullptr;
    pTransition->Finish();
    pTransition->Release();
}

CViewPage* CSlideshow::FindSlideshowPage(CViewPage* pFrom) const
{
    CKorvantaModel* pModel = m_pView != nullptr ? m_pView->GetModel() : nullptr;
    CPageList* pPages = pModel != nullptr ? pModel->GetPages() : nullptr;
    if (pPages == nullptr || pFrom == nullptr)
        return pFrom;
    const int count = pPages->GetCount();
    int index = pPages->GetIndex(pFrom);
    CKorvantaPage* pPage = pFrom;
    // At most count steps are taken, so the walk ends even when no scene is marked. With four
    // scenes and only index 1 marked, a start at index 3 goes to 0, then 1.
    for (int steps = 0; steps < count && !(pPage != nullptr && pPage->IsIncludedInAnimation()); ++steps)
    {
        index = index + 1 >= count ? 0 : index + 1;
        pPage = pPages->GetPage(index);
    }
    auto* pFound = dynamic_cast<CViewPage*>(pPage);
    return pFound != nullptr && pFound->IsIncludedInAnimation() ? pFound : pFrom;
}

bool CSlideshow::NextFrame(IModelView* pView)
{
    if (m_pPage == nullptr)
        return false;
    CUndoSuspend suspend(true);
    if (m_pTransition == nullptr)
        return StartCurrentPage(pView);
    if (m_pTransition->NextFrame(pView))
        return true;
    // The transition has ended: the scene is held before the next.
    IAnimation* pDone = m_pTransition;
    m_pTransition = nullptr;
    pDone->Release();
    return Advance(pView, false);
}

bool CSlideshow::StartCurrentPage(IModelView* pView)
{
    CKorvantaPage::SelectPage(m_pPage);
    m_pPage->ApplyStyle();
    // m_pPrevPage still names the scene being left; Advance replaces it only after this scene has
    // been shown.
    m_pTransition = m_pPage->CreateTransition(m_pView, m_pPrevPage);
    m_pPage->Activate();
    if (m_pTransition != nullptr)
        return m_pTransition->NextFrame(pView);
    CKorvantaModel* pModel = pView != nullptr ? pView->GetModel() : nullptr;
    if (pView != nullptr && pModel != nullptr)
        pView->AnimateToCamera(pModel->GetCamera(), 0.0);
    CViewPage::PostFrameNotification(m_pPrevPage, m_pPage, 1.0);
    return Advance(pView, true);
}

bool CSlideshow::Advance(IModelView* pView, bool bDefaultTime)
{
    CKorvantaModel* pModel = pView != nullptr ? pView->GetModel() : nullptr;
    CPageList* pPages = pModel != nullptr ? pModel->GetPages() : nullptr;
    if (m_pPage == nullptr || pPages == nullptr)
        return false;
    int next = pPages->GetIndex(m_pPage) + 1;
    if (next >= pPages->GetCount())
        next = 0;
    double hold = m_pPage->GetDelayTime();
    // A negative delay is replaced by the default only for a scene shown without a transition;
    // after a transition it is passed on as it is.
    if (hold < 0.0 && bDefaultTime)
        hold = CPageOptions::GetDefaultTransitionTime();
    m_pPrevPage = m_pPage;
    auto* pNext = dynamic_cast<CViewPage*>(pPages->GetPage(next));
    if (pNext == nullptr)
        return false;
    m_pPage = FindSlideshowPage(pNext);
    pView->SetFrameDelay(hold);
    return true;
}

void CSlideshow::Finish()
{
    DropTransition();
    m_pPrevPage = nullptr;
    m_pPage = nullptr;
}

void CSlideshow::Pause(bool bPause)
{
    if (m_pTransition != nullptr)
        m_pTransition->Pause(bPause);
}
