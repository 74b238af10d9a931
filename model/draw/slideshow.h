// CSlideshow: the view animation that steps through the model's scenes marked for the slideshow,
// endlessly in page-list order: each scene is shown by its transition from the one before (or at
// once), then held for its delay before the next starts.
#pragma once

#include "viewapi/ianimation.h"

class CKorvantaPage;
class CViewPage;
class ISketchView;

class CSlideshow : public IAnimation
{
public:
    // Starts at the first scene marked for the slideshow from pStart on.
    CSlideshow(CViewPage* pStart, ISketchView* pView);
    ~CSlideshow() override;
    CSlideshow(const CSlideshow&) = delete;
    CSlideshow& operator=(const CSlideshow&) = delete;

    // False once stopped, or when the view has no model or the next scene is no view page.
    bool NextFrame(IModelView* pView) override;
    // Stops the running transition and forgets both scenes.
    void Finish() override;
    // Reaches the running transition only; the view stops calling while paused.
    void Pause(bool bPause) override;
    void Release() override;

    CViewPage* GetPage() const { return m_pPage; }
    CViewPage* GetPreviousPage() const { return m_pPrevPage; }
    IAnimation* GetTransition() const { return m_pTransition; }

private:
    // The first marked scene from pFrom on (wrapping), or pFrom itself when none is marked.
    CViewPage* FindSlideshowPage(CViewPage* pFrom) const;
    bool StartCurrentPage(IModelView* pView);
    bool Advance(IModelView* pView, bool bDefaultTime);
    void DropTransition();

    ISketchView* m_pView;
    CViewPage* m_pPage;
    CViewPage* m_pPrevPage;
    IAnimation* m_pTransition;
};
