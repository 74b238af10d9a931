// The view's one animation slot and its frame protocol, going to scenes with their transitions, the
// slideshow, and the edits of the scene list that the scene panel and tabs ask the view for. Going to a
// scene never records a model undo step; it records one camera-history step. An edit of the scene
// list is recorded into the undo operation its caller opened (an undoable step of the model), and
// without one it is made with recording off.
#include "foundation/cexception.h"
#include "foundation/msgbox.h"
#include "foundation/notificationcenter.h"
#include "model/draw/pagetransition.h"
#include "model/draw/slideshow.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/scenes/backgroundimage.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "view/autopananimation.h"
#include "view/sketchview.h"
#include "view/viewinfo.h"
#include "viewapi/ianimation.h"

namespace
{

constexpr const char* kAnimationSource = "baseapp/sketchview";
// Base name of new scenes, numbered to be unique.
constexpr UINT kSceneNameString = 20461;
// "No scenes are marked for the slideshow."
constexpr UINT kNoSlideshowScenesMessage = 10066;
// Scene parts captured for a new scene.
constexpr UINT kAllPageParts = 0xfff;

void PostAnimationNotification(int event, IAnimation* pAnimation, IModelView* pView)
{
    AnimationNotificationData data{event, pAnimation, pView};
    CNotificationCenter::GetInstance()->PostNotification(notification::kAnimation, &data);
}

CPageList* PagesOf(CKorvantaModel* pModel)
{
    return pModel != nullptr ? pModel->GetPages() : nullptr;
}

// The caller opened an operation on the model's undo manager for the edit of its scenes.
bool IsEditRecorded(CKorvantaModel* pModel)
{
    const CUndoManager* pUndo = pModel != nullptr ? pModel->GetUndoManager() : nullptr;
    return g_bUndoRecording && pUndo != nullptr && pUndo->GetCurrentOperation() != nullptr;
}

} // namespace

// ---- the animation slot

void CSketchView::SetFrameDelay(double seconds)
{
    m_frameDelay = seconds;
    Invalidate(false);
}

void CSketchView::SetAnimation(IAnimation* pAnimation)
{
    if (pAnimation == m_pAnimation)
    {
        if (pAnimation != nullptr)
            AfxAssertFailedLine(kAnimationSource, 1403,
                                "(m_pAnimation == NULL) || (m_pAnimation != pAnimation)");
        return;
    }
    if (m_pAnimation != nullptr)
    {
        IAnimation* pOld = m_pAnimation;
        CancelNextFrame();
        PostAnimationNotification(AnimationNotificationData::kStopped, pOld, this);
        // Cleared first: whatever the old animation does while it stops finds the slot empty.
        m_pAnimation = nullptr;
        if (pOld == m_pAutopan)
            m_pAutopan = nullptr;
        pOld->Finish();
        pOld->Release();
    }
    m_pAnimation = pAnimation;
    m_bAnimationSuspended = false;
    if (m_pAnimation != nullptr)
        PostAnimationNotification(AnimationNotificationData::kStarted, m_pAnimation, this);
}

void CSketchView::SetAnimationSuspended(bool bSuspended)
{
    if (bSuspended)
        CancelNextFrame();
    m_bAnimationSuspended = bSuspended;
    if (m_pAnimation != nullptr)
        m_pAnimation->Pause(bSuspended);
}

void CSketchView::OnAnimationFrame()
{
    if (m_pAnimation == nullptr || m_bAnimationSuspended)
        return;
    IAnimation* pAnimation = m_pAnimation;
    PostAnimationNotification(AnimationNotificationData::kFrame, pAnimation, this);
    // A step may replace the animation itself; only the one that ended is dropped.
    if (!pAnimation->NextFrame(this) && m_pAnimation == pAnimation)
        SetAnimation(nullptr);
}

// ---- scenes

void CSketchView::GoToPage(CKorvantaPage* pPage)
{
    if (pPage == nullptr)
        return;
    CKorvantaPage::PostNotification(pPage, kPageShowing);
    CUndoSuspend suspend(true);
    BeginCameraChange();
    SetAnimation(nullptr);
    auto* pViewPage = dynamic_cast<CViewPage*>(pPage);
    if (pViewPage != nullptr)
        pViewPage->ApplyStyle();
    CPageTransition* pTransition = pPage->CreateTransition(this, nullptr);
    pPage->Activate();
    if (pTransition == nullptr)
    {
        if (m_pModel != nullptr)
            AnimateToCamera(m_pModel->GetCamera(), 0.0);
        if (pViewPage != nullptr)
            CViewPage::PostFrameNotification(nullptr, pViewPage, 1.0);
        Invalidate(false);
    }
    else
    {
        SetAnimation(pTransition);
        pTransition->NextFrame(this);
    }
    EndCameraChange(0);
    CKorvantaPage::PostNotification(pPage, kPageShown);
    CKorvantaPage::SelectPage(pPage);
}

void CSketchView::GoToPreviousPage()
{
    CPageList* pPages = PagesOf(m_pModel);
    const int count = pPages != nullptr ? pPages->GetCount() : 0;
    if (count == 0)
        return;
    const int selected = pPages->GetIndex(pPages->GetSelectedPage());
    int target = count == 1 ? 0 : selected - 1;
    if (target < 0)
        target = count - 1;
    GoToPage(pPages->GetPage(target));
}

void CSketchView::GoToNextPage()
{
    CPageList* pPages = PagesOf(m_pModel);
    const int count = pPages != nullptr ? pPages->GetCount() : 0;
    if (count == 0)
        return;
    const int selected = pPages->GetIndex(pPages->GetSelectedPage());
    const int target = count == 1 || selected < 0 || selected + 1 >= count ? 0 : selected + 1;
    CKorvantaPage* pPage = pPages->GetPage(target);
    pPages->SetSelectedPage(pPage);
    GoToPage(pPage);
}

// ---- the slideshow

IAnimation* CSketchView::StartSlideshow(bool bRun)
{
    if (m_pAnimation != nullptr)
    {
        SetAnimation(nullptr);
        return nullptr;
    }
    if (m_pModel == nullptr)
    {
        AfxAssertFailedLine(kAnimationSource, 4841, "pModel");
        return nullptr;
    }
    CPageList* pPages = m_pModel->GetPages();
    int taking = 0;
    for (int i = 0; pPages != nullptr && i < pPages->GetCount(); ++i)
        if (auto* pPage = dynamic_cast<CViewPage*>(pPages->GetPage(i));
            pPage != nullptr && pPage->IsIncludedInAnimation())
            ++taking;
    if (taking == 0)
    {
        AfxMessageBox(kNoSlideshowScenesMessage, 0);
        return nullptr;
    }
    CKorvantaPage* pStart = pPages->GetSelectedPage();
    if (pStart == nullptr)
    {
        pStart = pPages->GetPage(0);
        pPages->SetSelectedPage(pStart);
    }
    auto* pStartPage = dynamic_cast<CViewPage*>(pStart);
    if (pStartPage == nullptr)
        return nullptr;
    auto* pSlideshow = new CSlideshow(pStartPage, this);
    if (bRun)
    {
        SetAnimation(pSlideshow);
        if (!pSlideshow->NextFrame(this) && m_pAnimation == pSlideshow)
            SetAnimation(nullptr);
    }
    return pSlideshow;
}

void CSketchView::StopSlideshow()
{
    SetAnimation(nullptr);
}

void CSketchView::PauseSlideshow()
{
    SetAnimationSuspended(true);
}

void CSketchView::ResumeSlideshow()
{
    if (!m_bAnimationSuspended)
        return;
    SetAnimationSuspended(false);
    IAnimation* pAnimation = m_pAnimation;
    if (pAnimation != nullptr && !pAnimation->NextFrame(this) && m_pAnimation == pAnimation)
        SetAnimation(nullptr);
}

// ---- editing the scene list

CViewPage* CSketchView::InsertPage(int index, int flags, const CString& name, const CString& description,
                                   bool bInSlideshow)
{
    CPageList* pPages = PagesOf(m_pModel);
    if (pPages == nullptr)
        return nullptr;
    CString pageName = name;
    if (pageName.IsEmpty() || pPages->FindPage(pageName) != nullptr)
        pageName = pPages->MakeUniqueName(kSceneNameString);
    const bool bRecorded = IsEditRecorded(m_pModel);
    CViewPage* pPage = nullptr;
    {
        // The scene is made whole before the model takes it: its own parts (settings, shadows, axes)
        // are its, and only the scene itself is recorded as made, so that undo keeps them together.
        CUndoSuspend making(true);
        pPage = new CViewPage(pageName, description, static_cast<UINT>(flags));
        pPage->UpdateFromView(this, kAllPageParts, true);
        pPage->m_bIncludeInAnimation = bInSlideshow;
    }
    if (bRecorded)
        m_pModel->GetUndoManager()->GetCurrentOperation()->RecordCreate(pPage);
    CUndoSuspend suspend(!bRecorded);
    pPages->InsertPage(pPage, index < 0 ? 0 : index + 1);
    pPages->SetSelectedPage(pPage);
    pPage->ApplyLayers();
    return pPage;
}

CViewPage* CSketchView::AddPage(int index, int flags, bool bInSlideshow)
{
    return InsertPage(index, flags, CString(), CString(), bInSlideshow);
}

void CSketchView::DeletePage(CKorvantaPage* pPage)
{
    if (pPage == nullptr)
        return;
    // A running transition or slideshow may hold the scene: it stops before the scene goes.
    if (m_pAnimation != nullptr)
        SetAnimation(nullptr);
    const bool bRecorded = IsEditRecorded(m_pModel);
    CUndoSuspend suspend(!bRecorded);
    auto* pViewPage = dynamic_cast<CViewPage*>(pPage);
    CBackgroundImage* pPhoto = pViewPage != nullptr ? pViewPage->GetBackgroundImage() : nullptr;
    if (pPhoto != nullptr && m_pModel != nullptr && m_pModel->GetBackgroundImage() == pPhoto)
    {
        LeaveTwoDimensionalView(-1, -1);
        Invalidate(false);
        if (pPhoto->GetReferenceCount() == 1)
            m_pDelegate->ForgetBackgroundImage(pPhoto);
    }
    if (CPageList* pPages = PagesOf(m_pModel))
        pPages->RemovePage(pPage);
    // Undo keeps the scene whole, with the parts it owns (settings, shadows, axes), as it was made.
    if (bRecorded)
        m_pModel->GetUndoManager()->GetCurrentOperation()->RecordDelete(pPage);
    else
        pPage->Erase();
}

void CSketchView::MovePage(CKorvantaPage* pPage, int from, int to)
{
    CPageList* pPages = PagesOf(m_pModel);
    if (pPage == nullptr || pPages == nullptr)
        return;
    CUndoSuspend suspend(!IsEditRecorded(m_pModel));
    pPages->MovePage(pPage, to);
}

void CSketchView::MovePageLeft(CKorvantaPage* pPage)
{
    const int index = CKorvantaPage::GetIndex(pPage);
    if (index > 0)
        MovePage(pPage, index, index - 1);
}

void CSketchView::MovePageRight(CKorvantaPage* pPage)
{
    CPageList* pPages = PagesOf(m_pModel);
    const int index = CKorvantaPage::GetIndex(pPage);
    if (pPages != nullptr && index >= 0 && index < pPages->GetCount() - 1)
        MovePage(pPage, index, index + 1);
}

void CSketchView::UpdatePage(CKorvantaPage* pPage, int flags, bool bKeepPhotoCamera)
{
    auto* pViewPage = dynamic_cast<CViewPage*>(pPage);
    if (pViewPage == nullptr)
        return;
    // A photo-matched scene keeps the camera and axes that match its photograph.
    if (bKeepPhotoCamera && pViewPage->GetBackgroundImage() != nullptr)
        flags &= ~(kPageCamera | kPageAxes);
    CUndoSuspend suspend(true);
    pViewPage->UpdateFromView(this, static_cast<UINT>(flags), false);
    CKorvantaPage::PostNotification(pViewPage, kPageChanged);
}
