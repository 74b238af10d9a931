/*
 * Holds a scene's two texts and its link to the model, and reaches the page list and the
 * notification center on the scene's behalf. Both setters run through SetText, so a changed text
 * is recorded before it is overwritten. SetModel may enrol the page with the model's undo manager,
 * and the destructor takes it out again through the stored model pointer. One process-wide flag
 * silences both the page events and the activation.
 */
#include "model/scenes/korvantapage.h"

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/scenes/pagelist.h"
#include "model/undo/undomanager.h"

IMPLEMENT_SERIAL(CKorvantaPage, CEntity, VERSIONABLE_SCHEMA | 1)

bool CKorvantaPage::s_bSuppressNotifications = false;

CKorvantaPage::CKorvantaPage() : m_pModel(nullptr), m_bListening(false) {}

CKorvantaPage::CKorvantaPage(LPCTSTR lpszName, LPCTSTR lpszDescription)
    : m_name(lpszName), m_description(lpszDescription), m_pModel(nullptr), m_bListening(false)
{
}

// The copy keeps the model pointer but starts unregistered, so destroying it leaves the undo
// manager's listeners alone.
CKorvantaPage::CKorvantaPage(const CKorvantaPage& other)
    : CEntityInherit(other), CDBListener(), ITabInfo(), m_name(other.m_name),
      m_description(other.m_description), m_pModel(other.m_pModel), m_bListening(false)
{
}

CKorvantaPage::~CKorvantaPage()
{
    // The flag is tested rather than ListensToModel(), because a virtual call in this destructor
    // would reach the base version, which answers false, and the undo manager would keep a pointer
    // to a destroyed page.
    if (m_bListening && m_pModel != nullptr && m_pModel->GetUndoManager() != nullptr)
        m_pModel->GetUndoManager()->RemoveListener(this);
}

void CKorvantaPage::Erase()
{
    CEntity::Erase();
}

void CKorvantaPage::SetModel(CKorvantaModel* pModel)
{
    KV_ASSERT(pModel != nullptr);
    m_pModel = pModel;
    // m_bListening keeps a second SetModel, as when a page is inserted into the list again, from
    // adding the listener twice.
    if (pModel != nullptr && ListensToModel() && !m_bListening && pModel->GetUndoManager() != nullptr)
    {
        pModel->GetUndoManager()->AddListener(this);
        m_bListening = true;
    }
}

bool CKorvantaPage::SetText(CString& text, LPCTSTR lpszText)
{
    if (lpszText == nullptr)
    {
        AfxAssertFailedLine("macwin/CString", 409, "AfxIsValidString(lpsz)");
        lpszText = u"";
    }
    if (text == lpszText)
        return false;
    // Recorded while text still holds the old value; an equal text has already returned and so
    // leaves no undo record.
    RecordChange(true);
    text = lpszText;
    return true;
}

bool CKorvantaPage::SetName(LPCTSTR lpszName)
{
    return SetText(m_name, lpszName);
}

bool CKorvantaPage::SetDescription(LPCTSTR lpszDescription)
{
    return SetText(m_description, lpszDescription);
}

LPCTSTR CKorvantaPage::GetTabLabel()
{
    return m_name;
}

LPCTSTR CKorvantaPage::GetTabDescription()
{
    return m_description.IsEmpty() ? static_cast<LPCTSTR>(m_name) : static_cast<LPCTSTR>(m_description);
}

void CKorvantaPage::Activate()
{
    if (!s_bSuppressNotifications)
        CNotificationCenter::GetInstance()->PostNotification(notification::kActivatePage, this);
}

CPageList* CKorvantaPage::GetPageList(const CKorvantaPage* pPage)
{
    if (pPage == nullptr)
        return nullptr;
    // A page taken out of its list has a null parent and falls through to its model's list.
    if (auto* pList = dynamic_cast<CPageList*>(pPage->GetParent()))
        return pList;
    return pPage->m_pModel != nullptr ? pPage->m_pModel->GetPages() : nullptr;
}

int CKorvantaPage::GetIndex(const CKorvantaPage* pPage)
{
    if (pPage == nullptr || pPage->m_pModel == nullptr || pPage->m_pModel->GetPages() == nullptr)
        return -1;
    return pPage->m_pModel->GetPages()->GetIndex(pPage);
}

void CKorvantaPage::SelectPage(CKorvantaPage* pPage)
{
    if (CPageList* pList = GetPageList(pPage))
        pList->SetSelectedPage(pPage);
}

void CKorvantaPage::PostNotification(CKorvantaPage* pPage, int event)
{
    if (s_bSuppressNotifications)
        return;
    PageNotificationData data{event, pPage};
    CNotificationCenter::GetInstance()->PostNotification(notification::kPage, &data);
}

bool CKorvantaPage::SuppressNotifications(bool bSuppress)
{
    // Handing the returned value back later restores the outer state, so a nested suppression does
    // not end the one around it.
    const bool bPrevious = s_bSuppressNotifications;
    s_bSuppressNotifications = bSuppress;
    return bPrevious;
}

void CKorvantaPage::Serialize(CArchive& ar)
{
    // A file whose map has no entity schema reads no entity part.
    CEntity::Serialize(ar);
    if (ar.IsStoring())
        ar << m_name << m_description;
    else
        ar >> m_name >> m_description;
}

// Model and registration stay with each object, since the undo manager was given the listener by
// its address.
void CKorvantaPage::SwapOwn(CKorvantaPage& other)
{
    std::swap(m_name, other.m_name);
    std::swap(m_description, other.m_description);
}

void CKorvantaPage::SwapMismatched()
{
    AfxAssertFailedLine(__FILE__, __LINE__, "pPage");
}
