/*
 * Gives a style document an identity, undo recording and a use count. The name, description and
 * extra text setters share one order: compare with the present value, call RecordChange, then
 * write, so that an unchanged value leaves no undo step. Assignment, CopyFrom and SwapOwn write
 * the fields without RecordChange. Notices leave through NotifyStyleManager, which stays silent
 * unless the parent is a style manager.
 */
#include "model/styles/kvrstyle.h"

#include <utility>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "model/root/tavrelarchivehelper.h"
#include "model/styles/kvrstylemanager.h"
#include "xml/stringconversion.h"

IMPLEMENT_SERIAL(CKvrStyle, CEntity, VERSIONABLE_SCHEMA | 1)

namespace
{

const UINT kStyleWithoutName = 21984;

} // namespace

CKvrStyle::CKvrStyle() : m_refCount(0)
{
    NewGuid();
}

CKvrStyle::CKvrStyle(const CKvrStyle& other)
    : CEntityInherit(other), m_guid(other.m_guid), m_extraText(other.m_extraText),
      m_refCount(other.m_refCount)
{
    m_style = other.m_style;
}

CKvrStyle& CKvrStyle::operator=(const CKvrStyle& other)
{
    if (this != &other)
    {
        m_guid = other.m_guid;
        m_extraText = other.m_extraText;
        m_style = other.m_style;
        m_refCount = other.m_refCount;
    }
    return *this;
}

CKvrStyle::~CKvrStyle() = default;

void CKvrStyle::SwapOwn(CKvrStyle& other)
{
    std::swap(m_guid, other.m_guid);
    std::swap(m_extraText, other.m_extraText);
    std::swap(m_refCount, other.m_refCount);
    m_style.SwapContents(other.m_style);
    // Sent after all four fields have changed places, so an observer that reads this style sees
    // its new state.
    NotifyStyleManager(4);
}

void CKvrStyle::SwapMismatched()
{
    AfxAssertFailedLine(__FILE__, __LINE__, "pOther");
}

void CKvrStyle::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    m_guid.Serialize(ar);
    if (ar.IsStoring())
        ar << m_extraText;
    else
    {
        // Items left from earlier use must not mix with those of the file, so they go before
        // SerializeStyle fills the document. GUID, extra text and style keep this order in both
        // directions.
        m_style.ClearItems(0);
        ar >> m_extraText;
    }
    SerializeStyle(ar, m_style);
}

// A nameless style gets status 2. CKvrStyleManager::CheckOwnValidity stops at a style with that
// status and takes it over as its own.
int CKvrStyle::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    if (m_style.GetName().empty())
    {
        AppendToMessageLog(kStyleWithoutName, static_cast<LPCTSTR>(GetEntityDescription(this)));
        return SetValidityStatus(this, 2, pStatuses);
    }
    return 0;
}

void CKvrStyle::SetGuid(const CGuid& guid)
{
    RecordChange(true);
    m_guid = guid;
}

void CKvrStyle::NewGuid()
{
    CGuid guid;
    guid.Generate();
    SetGuid(guid);
}

void CKvrStyle::Reset()
{
    m_refCount = 0;
    m_style.ClearItems(0);
    m_extraText.Empty();
    NewGuid();
}

bool CKvrStyle::SetExtraText(const CString& text)
{
    if (m_extraText.CompareNoCase(text) == 0)
        return false;
    RecordChange(true);
    m_extraText = text;
    return true;
}

CString CKvrStyle::GetName() const
{
    return UStringToCString(m_style.GetName());
}

CString CKvrStyle::GetDescription() const
{
    return UStringToCString(m_style.GetDescription());
}

void CKvrStyle::SetName(const CString& name)
{
    ustring text = CStringToUString(name);
    // The comparison is exact, so going from "plan" to "Plan" is recorded and announced, while
    // SetExtraText ignores a change of case.
    if (text == m_style.GetName())
        return;
    RecordChange(true);
    m_style.SetName(text);
    NotifyStyleManager(2);
}

void CKvrStyle::SetDescription(const CString& description)
{
    ustring text = CStringToUString(description);
    if (text == m_style.GetDescription())
        return;
    RecordChange(true);
    m_style.SetDescription(text);
    NotifyStyleManager(2);
}

CString CKvrStyle::GetDisplayName() const
{
    return GetName();
}

CString CKvrStyle::GetDisplayName(const CString& text)
{
    if (!text.IsEmpty() && text[0] == u'*')
        return CString(u"*") + text.Mid(1);
    return text;
}

bool CKvrStyle::HasStarredName() const
{
    const ustring& name = m_style.GetName();
    return !name.empty() && name[0] == u'*';
}

// "[Plan]" gives "Plan.style", while "Plan.STYLE" stays as it is, since the ending is compared
// without regard to case.
CString CKvrStyle::GetFileName() const
{
    CString name = GetName();
    name.Remove(u'[');
    name.Remove(u']');
    const CString extension(u".style");
    if (name.GetLength() < extension.GetLength() ||
        name.Right(extension.GetLength()).CompareNoCase(extension) != 0)
        name += extension;
    return name;
}

// "Plan12" gives "Plan", "Plan1b" stays whole, and "2024" gives an empty text. MakeUniqueStyleName
// in the manager puts its own number after the result.
CString CKvrStyle::StripTrailingDigits(const CString& text)
{
    int length = text.GetLength();
    while (length > 0 && text[length - 1] >= u'0' && text[length - 1] <= u'9')
        --length;
    return text.Left(length);
}

bool CKvrStyle::IsSameStyle(const CKvrStyle& other) const
{
    return m_style == other.m_style;
}

void CKvrStyle::CopyFrom(const CKvrStyle& other)
{
    if (&other == this)
        return;
    m_style.SetDescription(other.m_style.GetDescription());
    m_style.SetName(other.m_style.GetName());
    m_style.ReplaceItems(other.m_style, 0);
    NotifyStyleManager(2);
}

// The manager passes false while it recounts uses, which would otherwise send a notice for each
// step of the count.
void CKvrStyle::AddRef(bool bNotify)
{
    RecordChange(true);
    ++m_refCount;
    if (bNotify)
        NotifyStyleManager(6);
}

void CKvrStyle::Release(bool bNotify)
{
    RecordChange(true);
    // The count stops at zero: a release too many asserts and changes nothing, but the notice
    // below still goes out when asked for.
    if (m_refCount <= 0)
        AfxAssertFailedLine("model/kvrstyle", __LINE__, "m_refCount > 0");
    else
        --m_refCount;
    if (bNotify)
        NotifyStyleManager(6);
}

void CKvrStyle::NotifyStyleManager(int code)
{
    // Only the style manager's styles announce themselves, through the manager's switch.
    if (dynamic_cast<CKvrStyleManager*>(GetParent()) != nullptr)
        CKvrStyleManager::PostStyleNotification(this, code);
}
