// Screen images of the model drawn by the view: the background group under the model, the overlay
// group over it, as the selected scene allows.
#include "model/draw/pagetransition.h"
#include "model/draw/slideshow.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarkmanager.h"
#include "view/sketchview.h"

void CSketchView::DrawWatermarks(bool bBackground)
{
    // A scene transition cross-fades the two scenes' images itself, directly or inside the slideshow.
    CPageTransition* pTransition = dynamic_cast<CPageTransition*>(m_pAnimation);
    if (auto* pSlideshow = dynamic_cast<CSlideshow*>(m_pAnimation))
        pTransition = dynamic_cast<CPageTransition*>(pSlideshow->GetTransition());
    if (pTransition != nullptr && pTransition->DrawWatermarks(this, bBackground))
        return;
    CWatermarkManager* pManager = m_pModel != nullptr ? m_pModel->GetWatermarkManager() : nullptr;
    if (pManager == nullptr)
        return;
    // Background images come first, then a divider (null), then the overlay images.
    bool bInBackground = true;
    for (int i = 0; i < pManager->GetCount(); ++i)
    {
        CWatermark* pWatermark = pManager->GetAt(i);
        if (pWatermark == nullptr)
        {
            if (!bInBackground)
                break;
            bInBackground = false;
            continue;
        }
        if (bInBackground == bBackground && AreWatermarksShown(pWatermark))
            pWatermark->Draw(this, bBackground);
    }
}

bool CSketchView::GetPictureFrustum(double& left, double& right, double& bottom, double& top)
{
    if (!m_picture.bSet)
        return false;
    left = m_picture.left;
    right = m_picture.right;
    bottom = m_picture.bottom;
    top = m_picture.top;
    return true;
}

void CSketchView::GetPictureSize(int& width, int& height)
{
    if (!m_picture.bSet)
        return GetViewportSize(width, height);
    width = m_picture.width;
    height = m_picture.height;
}

bool CSketchView::AreWatermarksShown(CWatermark*)
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    CPageList* pPages = pModel != nullptr ? pModel->GetPages() : nullptr;
    auto* pPage = pPages != nullptr ? dynamic_cast<CViewPage*>(pPages->GetSelectedPage()) : nullptr;
    return pPage == nullptr || pPage->UsesWatermarks();
}
