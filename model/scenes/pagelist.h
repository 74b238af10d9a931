// CPageList: the model's ordered scenes. It keeps the order and the selected page, gives pages their
// model and parent as they enter, names new pages uniquely, stores the list with its selection and
// answers the slideshow's timing over the pages that take part in the animation. It announces every
// change with "Page Notification". The list does not own its pages: they are erased by the list's
// RemoveAllPages or by whoever took them out.
#pragma once

#include <vector>

#include "foundation/CString.h"
#include "model/entity/entityinherit.h"
#include "model/entity/entityset.h"

class CKorvantaPage;
class CViewPage;

class CPageList : public CEntityInherit<CEntity, CPageList, KVR_PageList>, public IEntityContainer
{
    DECLARE_SERIAL(CPageList)
    friend CEntityInherit;

public:
    CPageList();
    explicit CPageList(CKorvantaModel* pModel);
    // The undo snapshot: the same pages, selection and model.
    CPageList(const CPageList& other);
    CPageList& operator=(const CPageList&) = delete;
    ~CPageList() override;

    void Serialize(CArchive& ar) override;
    // Erases every page, then the list.
    void Erase() override;
    CKorvantaModel* GetModel() const override { return m_pModel; }

    // Container use: parents only; no model, undo record or notification.
    int GetCount() const override { return static_cast<int>(m_pages.size()); }
    bool IsEmpty() const override { return m_pages.empty(); }
    bool Contains(CEntity* pEntity) const override;
    void Add(CEntity* pEntity) override;
    bool Remove(CEntity* pEntity) override;
    // Posts event 5 and empties the list without erasing or detaching the pages; the selection goes.
    void EraseAll() override;
    // Asserts for an index out of range and answers null.
    CEntity* GetAt(int index) const override;
    IEntityIterator* CreateIterator() const override;

    // Negative or too large indexes append. Answers the page's index.
    int InsertPage(CKorvantaPage* pPage, int index);
    // Answers the page removed, or null when it was not listed.
    CKorvantaPage* RemovePage(CKorvantaPage* pPage);
    void RemoveAllPages();
    // Answers the page's final index; -1 for an empty list.
    int MovePage(CKorvantaPage* pPage, int index);
    // A page of another list clears the selection; event 3 is posted with the given page either way.
    void SetSelectedPage(CKorvantaPage* pPage);
    CKorvantaPage* GetSelectedPage() const;
    int GetIndex(const CKorvantaPage* pPage) const;
    // Null for an index out of range.
    CKorvantaPage* GetPage(int index) const;
    // Exact comparison.
    CKorvantaPage* FindPage(LPCTSTR lpszName) const;
    // The template of string resource nID with the next free number at its "#" (a "#" in first place
    // does not count), or appended.
    CString MakeUniqueName(UINT nID) const;

    // Over the view pages that take part in the animation, in list order.
    CViewPage* GetNextAnimationPage(const CKorvantaPage* pPage) const;
    double GetAnimationDuration() const;
    // The page shown at the time and, within a transition, the fraction of it elapsed (the page then
    // is the one being left).
    CViewPage* GetPageAtTime(double time, double& fraction) const;

private:
    // Exchanges the page vectors; selection and model stay.
    void SwapOwn(CPageList& other);
    void SwapMismatched();
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    std::vector<CViewPage*> GetAnimationPages() const;

    std::vector<CKorvantaPage*> m_pages;
    CKorvantaPage* m_pSelectedPage;
    CKorvantaModel* m_pModel;
};
