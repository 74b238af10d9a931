/*
 * Keeps the scenes in order and works out which one shows at a given moment of the slideshow.
 * Pages enter through InsertPage, also while loading, which ties them to model and parent; the
 * container methods Add and Remove change only the vector and the parent. Inserting, removing or
 * moving a page calls RecordChange before the vector is touched and posts the event after;
 * emptying the list posts first, while the pages are still in it. GetAnimationDuration and
 * GetPageAtTime both walk the pages that GetAnimationPages picks out.
 */
#include "model/scenes/pagelist.h"

#include <algorithm>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "geometry/tolerance.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/korvantapage.h"
#include "model/scenes/viewpage.h"

IMPLEMENT_SERIAL(CPageList, CEntity, VERSIONABLE_SCHEMA | 1)

namespace
{

// Borrows the list, which must outlive it. The position is an index compared with the current
// count at each step, so pages appended during the walk are still reached, while removing a page
// already visited makes it skip one.
class CPageListIterator : public IEntityIterator
{
public:
    explicit CPageListIterator(const CPageList* pList) : m_pList(pList), m_index(0) {}
    void Reset() override { m_index = 0; }
    bool Next(CEntity*& out) override
    {
        if (m_index < m_pList->GetCount())
        {
            out = m_pList->GetAt(m_index++);
            return true;
        }
        out = nullptr;
        return false;
    }

private:
    const CPageList* m_pList;
    int m_index;
};

// Takes the caller's line so that the assertion points to the call and not to this helper. Null
// fails the cast too and is asserted like an entity of another class.
CKorvantaPage* AsListedPage(CEntity* pEntity, int line)
{
    auto* pPage = dynamic_cast<CKorvantaPage*>(pEntity);
    if (pPage == nullptr)
        AfxAssertFailedLine(__FILE__, line, "pPage");
    return pPage;
}

} // namespace

CPageList::CPageList() : CPageList(nullptr) {}

CPageList::CPageList(CKorvantaModel* pModel) : m_pSelectedPage(nullptr), m_pModel(pModel) {}

// Only pointers are copied: both lists name the same page objects, and the pages' parent is not
// changed to the copy.
CPageList::CPageList(const CPageList& other)
    : CEntityInherit(other), IEntityContainer(), m_pages(other.m_pages),
      m_pSelectedPage(other.m_pSelectedPage), m_pModel(other.m_pModel)
{
}

CPageList::~CPageList() = default;

// Both lists are checked after the exchange, as either may have lost its selected page. With B
// selected in [A, B], exchanging with [A] clears the selection; exchanging back lists B again but
// does not select it.
void CPageList::SwapOwn(CPageList& other)
{
    std::swap(m_pages, other.m_pages);
    // An undo or redo can take the selected scene out of the list, and the record that then holds it
    // may free it: a list selects only a scene it holds (else a slideshow started from a freed scene,
    // and a save wrote one).
    for (CPageList* pList : {this, &other})
        if (pList->m_pSelectedPage != nullptr && pList->GetIndex(pList->m_pSelectedPage) < 0)
            pList->m_pSelectedPage = nullptr;
}

void CPageList::SwapMismatched()
{
    AfxAssertFailedLine(__FILE__, __LINE__, "pList");
}

// ---- container use

bool CPageList::Contains(CEntity* pEntity) const
{
    // Null is answered here, ahead of the assertion in AsListedPage.
    if (pEntity == nullptr)
        return false;
    CKorvantaPage* pPage = AsListedPage(pEntity, __LINE__);
    return pPage != nullptr && std::find(m_pages.begin(), m_pages.end(), pPage) != m_pages.end();
}

void CPageList::Add(CEntity* pEntity)
{
    CKorvantaPage* pPage = AsListedPage(pEntity, __LINE__);
    if (pPage == nullptr)
        return;
    m_pages.push_back(pPage);
    pPage->SetParent(this);
}

bool CPageList::Remove(CEntity* pEntity)
{
    CKorvantaPage* pPage = AsListedPage(pEntity, __LINE__);
    auto found = std::find(m_pages.begin(), m_pages.end(), pPage);
    if (pPage == nullptr || found == m_pages.end())
        return false;
    m_pages.erase(found);
    pPage->SetParent(nullptr);
    return true;
}

void CPageList::EraseAll()
{
    if (m_pages.empty())
        return;
    // Posted before the vector is cleared, while listeners can still read the pages from the list.
    CKorvantaPage::PostNotification(m_pages.front(), kPagesRemovingAll);
    m_pages.clear();
    // No selection may outlive its place in the list.
    m_pSelectedPage = nullptr;
}

CEntity* CPageList::GetAt(int index) const
{
    // The cast turns a negative index into a huge one, -1 into 4294967295, so one comparison
    // covers both ends.
    if (static_cast<unsigned>(index) >= m_pages.size())
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
        return nullptr;
    }
    return m_pages[static_cast<size_t>(index)];
}

IEntityIterator* CPageList::CreateIterator() const
{
    return new CPageListIterator(this);
}

// ---- page operations

int CPageList::InsertPage(CKorvantaPage* pPage, int index)
{
    if (pPage == nullptr)
        return -1;
    RecordChange(true);
    if (m_pModel != nullptr)
        pPage->SetModel(m_pModel);
    else
        AfxAssertFailedLine(__FILE__, __LINE__, "m_pModel");
    pPage->SetParent(this);
    const int count = GetCount();
    // With three pages, -1, 3 and 9 all become 3, the position behind the last page and the
    // furthest one that insert accepts.
    if (index < 0 || index >= count)
        index = count;
    // No search for duplicates is made here, so the caller must make sure that the page is not
    // listed yet, as Serialize does.
    m_pages.insert(m_pages.begin() + index, pPage);
    CKorvantaPage::PostNotification(pPage, kPageInserted);
    return index;
}

CKorvantaPage* CPageList::RemovePage(CKorvantaPage* pPage)
{
    if (m_pages.empty())
        return nullptr;
    RecordChange(true);
    CKorvantaPage* pRemoved = nullptr;
    auto found = std::find(m_pages.begin(), m_pages.end(), pPage);
    if (pPage != nullptr && found != m_pages.end())
    {
        m_pages.erase(found);
        pPage->SetParent(nullptr);
        pRemoved = pPage;
        CKorvantaPage::PostNotification(pPage, kPageRemoved);
    }
    if (m_pSelectedPage == pRemoved)
    {
        // Cleared before the event, so a listener that asks for the selection gets null.
        m_pSelectedPage = nullptr;
        CKorvantaPage::PostNotification(nullptr, kPageSelected);
    }
    return pRemoved;
}

void CPageList::RemoveAllPages()
{
    m_pSelectedPage = nullptr;
    if (m_pages.empty())
        return;
    RecordChange(true);
    CKorvantaPage::PostNotification(m_pages.front(), kPagesRemovingAll);
    // The list is emptied before the pages are erased, so code that reaches it during an Erase
    // finds no page that is already gone.
    std::vector<CKorvantaPage*> pages;
    pages.swap(m_pages);
    for (CKorvantaPage* pPage : pages)
        if (pPage != nullptr)
            pPage->Erase();
}

int CPageList::MovePage(CKorvantaPage* pPage, int index)
{
    RecordChange(true);
    if (m_pages.empty())
        return -1;
    if (index < 0)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "nIndex >= 0");
        index = 0;
    }
    // A page already in place is answered without an event.
    if (index < GetCount() && m_pages[static_cast<size_t>(index)] == pPage)
        return index;
    // The index counts positions after the page has left its old place. In [A, B, C], moving A to
    // 1 gives [B, A, C]; moving it to 2 finds only two pages left, so A is appended and the answer
    // is 2.
    auto found = std::find(m_pages.begin(), m_pages.end(), pPage);
    if (found != m_pages.end())
        m_pages.erase(found);
    if (index < GetCount())
        m_pages.insert(m_pages.begin() + index, pPage);
    else
    {
        m_pages.push_back(pPage);
        index = GetCount() - 1;
    }
    CKorvantaPage::PostNotification(pPage, kPageMoved);
    return index;
}

void CPageList::SetSelectedPage(CKorvantaPage* pPage)
{
    const bool bListed =
        pPage != nullptr && std::find(m_pages.begin(), m_pages.end(), pPage) != m_pages.end();
    m_pSelectedPage = bListed ? pPage : nullptr;
    CKorvantaPage::PostNotification(pPage, kPageSelected);
}

CKorvantaPage* CPageList::GetSelectedPage() const
{
    return m_pages.empty() ? nullptr : m_pSelectedPage;
}

int CPageList::GetIndex(const CKorvantaPage* pPage) const
{
    if (m_pages.empty() || pPage == nullptr)
        return -1;
    auto found = std::find(m_pages.begin(), m_pages.end(), pPage);
    return found != m_pages.end() ? static_cast<int>(found - m_pages.begin()) : -1;
}

CKorvantaPage* CPageList::GetPage(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_pages[static_cast<size_t>(index)];
}

CKorvantaPage* CPageList::FindPage(LPCTSTR lpszName) const
{
    for (CKorvantaPage* pPage : m_pages)
    {
        if (lpszName == nullptr)
        {
            AfxAssertFailedLine("macwin/CString", 409, "AfxIsValidString(lpsz)");
            continue;
        }
        if (pPage != nullptr && pPage->GetName() == lpszName)
            return pPage;
    }
    return nullptr;
}

CString CPageList::MakeUniqueName(UINT nID) const
{
    CString pattern;
    pattern.LoadString(nID);
    // Find answers 0 for a "#" in first place, which therefore stays: "#View" becomes "#View4",
    // while "View #" becomes "View 4".
    const bool bPlaceholder = pattern.Find(u'#') > 0;
    CString name;
    // Counting starts past the number of pages and not at 1: with three pages the first try is 4,
    // then 5 if a page already bears that name.
    for (int k = GetCount() + 1; k <= 999; ++k)
    {
        CString number;
        number.Format(u"%d", k);
        name = pattern;
        if (bPlaceholder)
            name.Replace(u"#", number);
        else
            name += number;
        if (FindPage(name) == nullptr)
            break;
    }
    return name;
}

// ---- slideshow timing

std::vector<CViewPage*> CPageList::GetAnimationPages() const
{
    std::vector<CViewPage*> pages;
    for (CKorvantaPage* pPage : m_pages)
        if (auto* pViewPage = dynamic_cast<CViewPage*>(pPage))
            if (pViewPage->IsIncludedInAnimation())
                pages.push_back(pViewPage);
    return pages;
}

CViewPage* CPageList::GetNextAnimationPage(const CKorvantaPage* pPage) const
{
    // A null page starts the search at the head of the list.
    bool bAfter = pPage == nullptr;
    for (CKorvantaPage* pListed : m_pages)
    {
        auto* pViewPage = dynamic_cast<CViewPage*>(pListed);
        if (bAfter && pViewPage != nullptr && pViewPage->IsIncludedInAnimation())
            return pViewPage;
        // Set after the test above, so that the search does not stop at the page itself. The page
        // only marks a place and need not take part in the animation; one that is not listed leads
        // to null.
        if (pListed == pPage)
            bAfter = true;
    }
    return nullptr;
}

double CPageList::GetAnimationDuration() const
{
    double duration = 0.0;
    bool bFirst = true;
    for (CViewPage* pPage : GetAnimationPages())
    {
        duration += pPage->GetDelayTime();
        // The first page has no page to come from, so its transition time is left out. Three pages
        // with delays of 2 and transitions of 1.5 last 2 + 3.5 + 3.5 = 9.
        if (!bFirst && pPage->HasTransition())
            duration += pPage->GetTransitionTime();
        bFirst = false;
    }
    return duration;
}

CViewPage* CPageList::GetPageAtTime(double time, double& fraction) const
{
    // fraction is not written for an empty list, so a caller must look at the returned page first.
    if (m_pages.empty())
        return nullptr;
    fraction = 0.0;
    const double tolerance = tavrel::geometry::g_lengthTolerance;
    double elapsed = 0.0;
    CViewPage* pPrevious = nullptr;
    // Transitions and delays alternate, and elapsed is the end of the stretch being tested. With A
    // shown for 2 and B for 3 after a transition of 1.5, time 1 gives A, 2.75 gives A with
    // fraction 0.5, 5 gives B, and 10, past the end, gives B as the last page.
    for (CViewPage* pPage : GetAnimationPages())
    {
        if (pPrevious != nullptr)
        {
            const double transition = pPage->GetTransitionTime();
            elapsed += transition;
            if (time < elapsed + tolerance)
            {
                // A transition of zero does not reach this division: its end equals the end of the
                // previous page's delay, and time has already failed the same comparison there.
                const double part = (time - (elapsed - transition)) / transition;
                // Within the tolerance of its end a transition counts as finished, and the
                // arriving page is answered with fraction 0.
                if (part <= 1.0 - tolerance)
                {
                    fraction = part;
                    return pPrevious;
                }
                return pPage;
            }
        }
        elapsed += pPage->GetDelayTime();
        if (time < elapsed + tolerance)
            return pPage;
        pPrevious = pPage;
    }
    return pPrevious;
}

// ---- persistence, erasing, validity

void CPageList::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << static_cast<LONG>(m_pages.size());
        for (CKorvantaPage* pPage : m_pages)
            ar.WriteObject(pPage);
        // The selection follows the pages, because loading compares it with the list already read.
        ar.WriteObject(m_pSelectedPage);
        return;
    }
    LONG count = 0;
    // The count is tested in 64 bits so that doubling it cannot overflow: 2000000000 is compared
    // as 4000000000 bytes.
    ar >> count;
    // Each reference takes at least two bytes.
    if (count < 0 || static_cast<ULONGLONG>(count) * 2 > ar.GetBytesLeft())
        AfxThrowArchiveException(CArchiveException::badIndex);
    for (LONG i = 0; i < count; ++i)
    {
        CKorvantaPage* pPage = nullptr;
        ar >> pPage;
        if (pPage == nullptr)
            continue;
        // A page listed twice or held by another list would be erased twice.
        if (std::find(m_pages.begin(), m_pages.end(), pPage) != m_pages.end() ||
            (pPage->GetParent() != nullptr && pPage->GetParent() != this))
        {
            KV_ASSERT(0);
            continue;
        }
        // Appends in stored order and sets model and parent. The list needs its model before
        // loading, as InsertPage asserts without one.
        InsertPage(pPage, -1);
    }
    CKorvantaPage* pSelected = nullptr;
    ar >> pSelected;
    if (pSelected != nullptr && std::find(m_pages.begin(), m_pages.end(), pSelected) == m_pages.end())
    {
        // A page that only the selection names has no owner: it goes, and nothing is selected.
        if (pSelected->GetParent() == nullptr)
        {
            // Comes before the delete, while the pointer handed to the archive is still valid.
            ar.ForgetObject(pSelected);
            delete pSelected;
        }
        pSelected = nullptr;
    }
    m_pSelectedPage = pSelected;
}

void CPageList::Erase()
{
    RemoveAllPages();
    CEntity::Erase();
}

// Answers 0 when nothing is found and 1 when some page reported 1, but stops at once with a page's
// 2 or 3. Page results of 0, 1 and 0 thus give 1 for the list. Without a status map the pages' own
// checks are skipped and only the class of each entry and of the selection is tested.
int CPageList::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    bool bProblem = false;
    // 2 and 3 end the check; 1 marks a problem.
    const auto checkPage = [&](CKorvantaPage* pPage) -> int
    {
        if (pStatuses == nullptr)
            return 0;
        const int pageStatus = pPage->CheckValidity(mode, pStatuses);
        if (pageStatus == 1)
            bProblem = true;
        return pageStatus >= 2 ? pageStatus : 0;
    };
    for (int i = GetCount() - 1; i >= 0; --i)
    {
        CKorvantaPage* pPage = m_pages[static_cast<size_t>(i)];
        if (pPage == nullptr || !pPage->IsKindOf(RUNTIME_CLASS(CKorvantaPage)))
        {
            AppendToMessageLog(21798u, static_cast<LPCTSTR>(GetEntityDescription(this)), i);
            StoreStatus(pPage, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
        if (const int pageStatus = checkPage(pPage))
            return SetValidityStatus(this, pageStatus, pStatuses);
    }
    if (m_pSelectedPage != nullptr)
    {
        if (!m_pSelectedPage->IsKindOf(RUNTIME_CLASS(CKorvantaPage)))
        {
            AppendToMessageLog(21799u, static_cast<LPCTSTR>(GetEntityDescription(this)));
            StoreStatus(m_pSelectedPage, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
        if (const int pageStatus = checkPage(m_pSelectedPage))
            return SetValidityStatus(this, pageStatus, pStatuses);
    }
    return bProblem ? SetValidityStatus(this, 1, pStatuses) : 0;
}
