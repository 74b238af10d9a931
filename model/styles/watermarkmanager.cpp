/*
 * Holds the model's screen images, finds them by content or by name, stores them in archives and
 * posts notifications about them. AddWatermark, RemoveWatermark and Reset post one for what they
 * do, while SetWatermarks and RemoveAllWatermarks change the list silently. The transaction
 * callbacks set a flag that decides whether a changed image is reported. During a load, a local
 * helper owns each new image until the list has taken its reference.
 */
#include "model/styles/watermarkmanager.h"

#include <algorithm>
#include <cwctype>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "model/root/korvantamodel.h"
#include "model/styles/watermark.h"
#include "model/undo/versionmap.h"

IMPLEMENT_SERIAL(CWatermarkManager, CEntity, VERSIONABLE_SCHEMA | 2)

namespace
{

// The screen images a read made, each deleted when the read ends unless a holder took it by then. A
// reference to one made before (by a file that names it elsewhere too) stays its maker's.
class CReadScreenImages
{
public:
    explicit CReadScreenImages(CArchive& ar) : m_ar(ar) {}
    CReadScreenImages(const CReadScreenImages&) = delete;
    CReadScreenImages& operator=(const CReadScreenImages&) = delete;
    // Runs on a normal return and also when an exception unwinds the read. An image counts as
    // taken once its reference count is above zero. Sorting brings equal pointers together so that
    // unique can drop the repeats and no image is deleted twice.
    ~CReadScreenImages()
    {
        std::sort(m_read.begin(), m_read.end());
        m_read.erase(std::unique(m_read.begin(), m_read.end()), m_read.end());
        for (CWatermark* pWatermark : m_read)
            if (pWatermark->GetRefCount() == 0)
            {
                m_ar.ForgetObject(pWatermark);
                delete pWatermark;
            }
    }

    CWatermark* Read()
    {
        // A new object enters the load table (its class may too); a reference adds nothing.
        const UINT mappedBefore = m_ar.m_nMapCount;
        CWatermark* pWatermark = nullptr;
        m_ar >> pWatermark;
        if (pWatermark != nullptr && m_ar.m_nMapCount > mappedBefore)
            m_read.push_back(pWatermark);
        return pWatermark;
    }

private:
    CArchive& m_ar;
    std::vector<CWatermark*> m_read;
};

} // namespace

CWatermarkManager* GetActiveWatermarkManager()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    return pModel != nullptr ? pModel->GetWatermarkManager() : nullptr;
}

CWatermarkManager::CWatermarkManager() : CWatermarkManager(nullptr) {}

CWatermarkManager::CWatermarkManager(CKorvantaModel* pModel) : m_pModel(pModel), m_bInUndoRedo(false) {}

// The copy shares the model pointer but starts with no images, so there are no references to take.
CWatermarkManager::CWatermarkManager(const CWatermarkManager& other)
    : CEntityInherit(other), CDBListener(), m_pModel(other.m_pModel), m_bInUndoRedo(false)
{
}

CWatermarkManager::~CWatermarkManager() = default;

CWatermark* CWatermarkManager::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_watermarks[static_cast<size_t>(index)];
}

bool CWatermarkManager::Contains(const CWatermark* pWatermark) const
{
    return pWatermark != nullptr &&
           std::find(m_watermarks.begin(), m_watermarks.end(), pWatermark) != m_watermarks.end();
}

CWatermark* CWatermarkManager::FindEqualWatermark(const CWatermark* pWatermark) const
{
    for (CWatermark* pListed : m_watermarks)
        if (pListed != nullptr && pListed->IsEquivalent(pWatermark))
            return pListed;
    return nullptr;
}

// Compares the name with ==, while IsWatermarkNameUnique ignores letter case: with Logo in the
// list, logo is not free there.
CWatermark* CWatermarkManager::FindWatermarkByName(LPCTSTR lpszName) const
{
    if (lpszName == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "AfxIsValidString(lpsz)");
        return nullptr;
    }
    for (CWatermark* pListed : m_watermarks)
        if (pListed != nullptr && pListed->GetName() == CString(lpszName))
            return pListed;
    return nullptr;
}

bool CWatermarkManager::IsWatermarkNameUnique(LPCTSTR lpszName) const
{
    for (CWatermark* pListed : m_watermarks)
        if (pListed != nullptr && pListed->GetName().CompareNoCase(lpszName) == 0)
            return false;
    return true;
}

// Logo12 is cut to Logo and tried as Logo1, Logo2 and so on; a name of digits alone is cut to
// nothing and gives 1, 2, 3. The name passed in is not tested first, so even a free one can come
// back changed: Logo gives Logo1.
CString CWatermarkManager::MakeUniqueWatermarkName(LPCTSTR lpszBase) const
{
    CString base(lpszBase);
    int length = base.GetLength();
    while (length > 0 && base[length - 1] >= u'0' && base[length - 1] <= u'9')
        --length;
    base = base.Left(length);
    for (int n = 1;; ++n)
    {
        CString candidate;
        candidate.Format(u"%s%d", static_cast<LPCTSTR>(base), n);
        if (IsWatermarkNameUnique(candidate))
            return candidate;
    }
}

// Only the same pointer counts as a duplicate here; an equivalent image becomes a second entry.
// Callers who want to share one ask FindEqualWatermark first.
void CWatermarkManager::AddWatermark(CWatermark* pWatermark)
{
    if (pWatermark == nullptr || Contains(pWatermark))
        return;
    // A lone divider counts as an empty list.
    bool empty = m_watermarks.empty() || (m_watermarks.size() == 1 && m_watermarks[0] == nullptr);
    // Dropping the lone divider lets both branches start from nothing and make their own.
    // Otherwise an overlay added to [null] would give [null, null, B] instead of [null, B].
    if (empty)
        m_watermarks.clear();
    if (pWatermark->IsBackground())
    {
        if (empty)
        {
            m_watermarks.push_back(pWatermark);
            m_watermarks.push_back(nullptr);
        }
        else
        {
            auto divider = std::find(m_watermarks.begin(), m_watermarks.end(), nullptr);
            m_watermarks.insert(divider, pWatermark);
        }
    }
    else
    {
        if (empty)
            m_watermarks.push_back(nullptr);
        m_watermarks.push_back(pWatermark);
    }
    pWatermark->AddRef();
    PostWatermarkNotification(pWatermark, kWatermarkChanged);
}

void CWatermarkManager::RemoveWatermark(CWatermark* pWatermark)
{
    if (pWatermark == nullptr)
        return;
    auto found = std::find(m_watermarks.begin(), m_watermarks.end(), pWatermark);
    if (found != m_watermarks.end())
    {
        m_watermarks.erase(found);
        pWatermark->Release();
        // Only the address is posted: the screen image may be gone.
        PostWatermarkNotification(pWatermark, kWatermarkChanged);
    }
    // A divider with no images left goes too: removing A from [A, null] leaves [null], then an
    // empty list.
    if (m_watermarks.size() == 1)
    {
        KV_ASSERT(m_watermarks[0] == nullptr);
        m_watermarks.clear();
    }
}

// An image in both lists whose only reference is this manager's goes from 1 to 2 and back to 1; in
// the opposite order it would reach 0 on the way.
void CWatermarkManager::SetWatermarks(const std::vector<CWatermark*>& watermarks)
{
    for (CWatermark* pWatermark : watermarks)
        if (pWatermark != nullptr)
            pWatermark->AddRef();
    RemoveAllWatermarks();
    m_watermarks = watermarks;
}

void CWatermarkManager::RemoveAllWatermarks()
{
    std::vector<CWatermark*> old;
    old.swap(m_watermarks);
    for (CWatermark* pWatermark : old)
        if (pWatermark != nullptr)
            pWatermark->Release();
}

void CWatermarkManager::Reset()
{
    // Posted while the list still holds its images. The pointer is null for an empty list and for
    // one with overlays only, whose first entry is the divider.
    PostWatermarkNotification(m_watermarks.empty() ? nullptr : m_watermarks.front(), kWatermarkListReset);
    RemoveAllWatermarks();
}

void CWatermarkManager::Erase()
{
    Reset();
    CEntity::Erase();
}

void CWatermarkManager::ReleaseGLResources()
{
    for (CWatermark* pWatermark : m_watermarks)
        if (pWatermark != nullptr)
            pWatermark->ReleaseTexture();
}

void CWatermarkManager::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        // Images without a picture are not stored. The count uses the same test as the writing
        // loop, and the two must stay alike or a reader would expect the wrong number of objects:
        // [A without picture, null, B] is stored as 2 entries.
        LONG count = 0;
        for (CWatermark* pWatermark : m_watermarks)
            if (pWatermark == nullptr || pWatermark->GetDib() != nullptr)
                ++count;
        ar << count;
        for (CWatermark* pWatermark : m_watermarks)
            if (pWatermark == nullptr || pWatermark->GetDib() != nullptr)
                ar.WriteObject(pWatermark);
        return;
    }
    UINT schema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CWatermarkManager));
    // Every screen image read is the read's from the moment it is made until the list holds it: one
    // that fails further on deletes each one nobody holds, and so does one that succeeds for the
    // older list's screen images that the list does not hold.
    CReadScreenImages read(ar);
    // A counted list of screen-image references.
    auto readList = [&ar, &read](std::vector<CWatermark*>& list)
    {
        LONG count = 0;
        ar >> count;
        for (LONG i = 0; i < count; ++i)
            list.push_back(read.Read());
        return count;
    };
    // Schema 1 and lower put another list in front, which must be read to reach the next one. With
    // new images X and Y in front and Y again in the second list, Y gets a reference below and X
    // is deleted when read goes out of scope.
    std::vector<CWatermark*> leading;
    if (schema <= 1)
        readList(leading);
    std::vector<CWatermark*> list;
    LONG count = readList(list);
    for (CWatermark* pWatermark : list)
        if (pWatermark != nullptr)
            pWatermark->AddRef();
    m_watermarks.insert(m_watermarks.end(), list.begin(), list.end());
    // A single image stored without a divider gets one: background A becomes [A, null], overlay B
    // becomes [null, B]. Longer lists are kept as stored.
    if (count == 1 && list[0] != nullptr)
    {
        if (list[0]->IsBackground())
            m_watermarks.push_back(nullptr);
        else
            m_watermarks.insert(m_watermarks.end() - 1, nullptr);
    }
}

// A status of 2 or more from an image ends the walk at once, while 1 is remembered and reported
// after the rest have been checked. With a null pStatuses the images are not asked for their own
// validity; only their class is tested.
int CWatermarkManager::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    bool problem = false;
    for (int i = GetCount() - 1; i >= 0; --i)
    {
        CWatermark* pWatermark = m_watermarks[static_cast<size_t>(i)];
        if (pWatermark == nullptr)
            continue;
        if (!pWatermark->IsKindOf(RUNTIME_CLASS(CWatermark)))
        {
            AppendToMessageLog(57758u, i, static_cast<LPCTSTR>(GetEntityDescription(this)));
            StoreStatus(pWatermark, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
        if (pStatuses != nullptr)
        {
            int watermarkStatus = pWatermark->CheckValidity(mode, pStatuses);
            if (watermarkStatus >= 2)
                return SetValidityStatus(this, watermarkStatus, pStatuses);
            if (watermarkStatus == 1)
                problem = true;
        }
    }
    return problem ? SetValidityStatus(this, 1, pStatuses) : 0;
}

// Kinds 2 and 3 switch on the flag that OnEntityChanged tests, and any other kind switches it off.
void CWatermarkManager::OnTransactionBegin(int kind, UINT)
{
    m_bInUndoRedo = kind == 2 || kind == 3;
}

void CWatermarkManager::OnTransactionEnd(int, UINT, UINT)
{
    m_bInUndoRedo = false;
}

void CWatermarkManager::OnEntityChanged(CEntity* pEntity)
{
    if (!m_bInUndoRedo)
        return;
    if (CWatermark* pWatermark = dynamic_cast<CWatermark*>(pEntity))
        PostWatermarkNotification(pWatermark, kWatermarkUndoRedo);
}

// Posted whatever the transaction kind, unlike a change, which is reported only while the flag is
// set.
void CWatermarkManager::OnEntityErased(CEntity* pEntity)
{
    if (CWatermark* pWatermark = dynamic_cast<CWatermark*>(pEntity))
        PostWatermarkNotification(pWatermark, kWatermarkErased);
}
