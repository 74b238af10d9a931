/*
 * Keeps a model's set of styles, the selected one among them, and the active style, a separate
 * copy that holds the settings in use. SelectStyle makes that copy, and UpdateSelectedStyle writes
 * it back into the selected style and the pages that use it. AddStyle and RemoveStyleUndoable wrap
 * Add and Remove with undo recording, and AddStyle also keeps names unique. The active style stays
 * out of the set because it is erased separately from the listed styles. Use counts are not kept
 * current; they are rebuilt from the pages and the selection whenever a query needs them.
 */
#include "model/styles/kvrstylemanager.h"

#include <algorithm>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/npredge.h"
#include "model/styles/style.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "model/undo/versionmap.h"

IMPLEMENT_SERIAL(CKvrStyleManager, CEntity, VERSIONABLE_SCHEMA | 2)

namespace
{

constexpr UINT kDefaultStyleNameId = 57852;
constexpr UINT kNoStyleMessageId = 21996;

// One switch for the whole process, not one per manager. SuppressStyleNotifications returns its
// former value, so that nested callers can put back what they found.
bool s_bSuppressStyleNotifications = false;

const char* const kObservedNotifications[] = {notification::kRenderingOptionsChange, notification::kWatermark,
                                              notification::kAnimation, notification::kPageActivation};

// Walks the manager's own list by index, not a snapshot, so the set should not change during a
// walk. With A, B and C listed, removing A after it was returned moves B to index 0, and the next
// call returns C.
class CKvrStyleIterator : public IEntityIterator
{
public:
    explicit CKvrStyleIterator(const CKvrStyleManager* pManager) : m_pManager(pManager), m_index(0) {}
    void Reset() override { m_index = 0; }
    bool Next(CEntity*& out) override
    {
        const std::vector<CKvrStyle*>& styles = m_pManager->GetStyles();
        if (m_index >= styles.size())
        {
            out = nullptr;
            return false;
        }
        out = styles[m_index++];
        // An entry that is no style asserts but does not end the walk: the result is still true
        // and out may be null, so callers test the pointer too.
        if (dynamic_cast<CKvrStyle*>(out) == nullptr)
            AfxAssertFailedLine(__FILE__, __LINE__, "pStyle");
        return true;
    }

private:
    const CKvrStyleManager* m_pManager;
    size_t m_index;
};

CString DefaultStyleName()
{
    CString name;
    if (!name.LoadString(kDefaultStyleNameId) || name.IsEmpty())
        name = u"default";
    return name;
}

// Null when undo is not recording, which lets callers test and use the operation in one if
// statement.
CUndoOperation* RecordingOperationOf(const CEntity* pEntity)
{
    return g_bUndoRecording ? pEntity->GetUndoOperation() : nullptr;
}

void ReleaseStrokeTextures(CKvrStyle* pStyle)
{
    if (pStyle == nullptr)
        return;
    // Only drawing makes stroke textures: without the drawing layer there is nothing to let go of.
    if (!HasDrawingLayer())
        return;
    if (tavrel::NPREdge* pEdge = tavrel::GetStyleNPREdge(&pStyle->GetStyle()))
        pEdge->ReleaseTextures();
}

} // namespace

// Scenes are read before the style manager and name their style by reference.
void DropUnlistedPageStyles(CKorvantaModel& model, CArchive* pArchive)
{
    CPageList* pPages = model.GetPages();
    const CKvrStyleManager* pStyles = model.GetStyleManager();
    if (pPages == nullptr)
        return;
    // Several scenes may name the same style, so each pointer is gathered once and deleted after
    // the loop. Deleting inside the loop would leave later scenes with a dangling pointer.
    std::vector<CKvrStyle*> unowned;
    for (int i = 0; i < pPages->GetCount(); ++i)
    {
        auto* pPage = dynamic_cast<CViewPage*>(pPages->GetAt(i));
        CKvrStyle* pStyle = pPage != nullptr ? pPage->GetStyle() : nullptr;
        if (pStyle == nullptr || (pStyles != nullptr && pStyles->HasStyle(pStyle)))
            continue;
        pPage->SetStyle(nullptr);
        // The active style is not in the list, yet it belongs to the manager, so the scene lets go
        // of it without its being deleted here.
        const bool bManaged = pStyles != nullptr && pStyle == pStyles->GetActiveStyle();
        if (!bManaged && std::find(unowned.begin(), unowned.end(), pStyle) == unowned.end())
            unowned.push_back(pStyle);
    }
    for (CKvrStyle* pStyle : unowned)
    {
        if (pArchive != nullptr)
            pArchive->ForgetObject(pStyle);
        delete pStyle;
    }
}

CKvrStyleManager* GetActiveStyleManager()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    return pModel != nullptr ? pModel->GetStyleManager() : nullptr;
}

// ---- construction

CKvrStyleManager::CKvrStyleManager()
    : m_pSelectedStyle(nullptr), m_pActiveStyle(nullptr), m_bActiveStyleModified(false),
      m_bTrackingSuspended(false), m_pModel(nullptr)
{
    for (const char* name : kObservedNotifications)
        CNotificationCenter::GetInstance()->AddObserver(name, this);
}

CKvrStyleManager::CKvrStyleManager(CKorvantaModel* pModel) : CKvrStyleManager()
{
    m_pModel = pModel;
    // Adding the first styles posts notifications, so the suspender stays in scope until they are
    // made.
    CNotificationSuspender suspend;
    CreateStylesFromSettings();
}

// A copy takes the selected style and the model, but neither the list nor the active style, and it
// does not register as an observer. SwapOwn matches this by exchanging the selected pointer alone;
// changes of the set are recorded through RecordAdd and RecordRemove.
CKvrStyleManager::CKvrStyleManager(const CKvrStyleManager& other)
    : CEntityInherit(other), IEntityContainer(), IObserver(), m_pSelectedStyle(other.m_pSelectedStyle),
      m_pActiveStyle(nullptr), m_bActiveStyleModified(false), m_bTrackingSuspended(false),
      m_pModel(other.m_pModel)
{
}

CKvrStyleManager::~CKvrStyleManager()
{
    CNotificationCenter::GetInstance()->RemoveObserver(this);
}

void CKvrStyleManager::SwapOwn(CKvrStyleManager& other)
{
    std::swap(m_pSelectedStyle, other.m_pSelectedStyle);
}

void CKvrStyleManager::SwapMismatched()
{
    AfxAssertFailedLine(__FILE__, __LINE__, "pSM");
}

// ---- notifications

void CKvrStyleManager::PostStyleNotification(CKvrStyle* pStyle, int code)
{
    if (s_bSuppressStyleNotifications)
        return;
    // The data lives in this stack frame, which suffices because delivery is synchronous. An
    // observer must not keep the pointer after it returns.
    StyleNotificationData data{code, pStyle};
    CNotificationCenter::GetInstance()->PostNotification(notification::kStyle, &data);
}

bool CKvrStyleManager::SuppressStyleNotifications(bool bSuppress)
{
    const bool bWas = s_bSuppressStyleNotifications;
    s_bSuppressStyleNotifications = bSuppress;
    return bWas;
}

// ---- the set

bool CKvrStyleManager::Contains(CEntity* pEntity) const
{
    auto* pStyle = dynamic_cast<CKvrStyle*>(pEntity);
    if (pStyle == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "pStyle");
        return false;
    }
    return HasStyle(pStyle);
}

// Looks for the same object, not an equal one; FindEqualStyle compares contents. Null is simply
// not found, whereas Contains asserts on it.
bool CKvrStyleManager::HasStyle(const CKvrStyle* pStyle) const
{
    return pStyle != nullptr && std::find(m_styles.begin(), m_styles.end(), pStyle) != m_styles.end();
}

// The plain step without undo or renaming. A listed style gets its parent set again but is neither
// added twice nor announced. A name already taken asserts, yet the style is still added, so
// callers that cannot vouch for the name go through AddStyle.
void CKvrStyleManager::Add(CEntity* pEntity)
{
    auto* pAddThisStyle = dynamic_cast<CKvrStyle*>(pEntity);
    if (pAddThisStyle == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "pAddThisStyle");
        return;
    }
    pAddThisStyle->SetParent(this);
    if (HasStyle(pAddThisStyle))
        return;
    if (GetStyleByName(pAddThisStyle->GetDisplayName()) != nullptr)
        AfxAssertFailedLine(__FILE__, __LINE__, "!GetStyleByName(pAddThisStyle->GetDisplayName())");
    m_styles.push_back(pAddThisStyle);
    PostStyleNotification(pAddThisStyle, kStyleAdded);
}

bool CKvrStyleManager::Remove(CEntity* pEntity)
{
    auto* pRemoveThisStyle = dynamic_cast<CKvrStyle*>(pEntity);
    if (pRemoveThisStyle == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "pRemoveThisStyle");
        return false;
    }
    auto found = std::find(m_styles.begin(), m_styles.end(), pRemoveThisStyle);
    if (found == m_styles.end())
        return false;
    m_styles.erase(found);
    // Observers hear of the removal when the style has left the list but still has its parent. The
    // style itself is not erased; that is left to the caller, as in PurgeUnusedStyles.
    PostStyleNotification(pRemoveThisStyle, kStyleRemoved);
    pRemoveThisStyle->SetParent(nullptr);
    return true;
}

void CKvrStyleManager::EraseAll()
{
    std::vector<CKvrStyle*> styles;
    // The list is emptied before the first notice, so an observer that asks the manager finds no
    // style that is about to be erased.
    styles.swap(m_styles);
    for (CKvrStyle* pStyle : styles)
    {
        PostStyleNotification(pStyle, kStyleRemoved);
        pStyle->Erase();
    }
}

CEntity* CKvrStyleManager::GetAt(int) const
{
    // Access by position is not supported; walking the set goes through CreateIterator.
    AfxAssertFailedLine(__FILE__, __LINE__, "0");
    return nullptr;
}

IEntityIterator* CKvrStyleManager::CreateIterator() const
{
    // The manager keeps no pointer to the iterator, so its lifetime is up to the caller.
    return new CKvrStyleIterator(this);
}

// ---- finding styles

CKvrStyle* CKvrStyleManager::GetStyleByName(const CString& name) const
{
    // An empty name matches nothing, not even a nameless style. Otherwise case is ignored and the
    // first match in list order wins.
    if (name.IsEmpty())
        return nullptr;
    for (CKvrStyle* pStyle : m_styles)
        if (pStyle != nullptr && pStyle->GetDisplayName().CompareNoCase(name) == 0)
            return pStyle;
    return nullptr;
}

CKvrStyle* CKvrStyleManager::FindStyleByGuid(const CGuid& guid) const
{
    for (CKvrStyle* pStyle : m_styles)
    {
        if (pStyle == nullptr)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "pStyle");
            continue;
        }
        if (pStyle->GetGuid() == guid)
            return pStyle;
    }
    return nullptr;
}

// Compares items alone, so CreateStylesFromSettings can look up a fresh style before it has a
// name. A listed style passed in can find itself. FindEqualStyle compares the whole style document
// instead.
CKvrStyle* CKvrStyleManager::FindStyleWithSameSettings(const CKvrStyle* pStyle) const
{
    if (pStyle == nullptr)
        return nullptr;
    for (CKvrStyle* pListed : m_styles)
        if (pListed != nullptr && pListed->GetStyle().ItemsEqual(pStyle->GetStyle()))
            return pListed;
    return nullptr;
}

CKvrStyle* CKvrStyleManager::FindEqualStyle(const CKvrStyle* pStyle) const
{
    if (pStyle == nullptr)
        return nullptr;
    for (CKvrStyle* pListed : m_styles)
        if (pListed != nullptr && pListed->GetStyle() == pStyle->GetStyle())
            return pListed;
    return nullptr;
}

CKvrStyle* CKvrStyleManager::GetOtherStyle(const CKvrStyle* pStyle) const
{
    for (CKvrStyle* pListed : m_styles)
        if (pListed != pStyle)
            return pListed;
    return nullptr;
}

// Digits at the end are dropped and counting starts at 1 for each call, so gaps get filled. With
// "Plan", "Plan1" and "Plan3" listed, "Plan3" gives "Plan2". The loop ends because the list is
// finite and each number gives a new candidate.
CString CKvrStyleManager::MakeUniqueStyleName(const CString& name) const
{
    const CString base = CKvrStyle::StripTrailingDigits(name);
    for (int n = 1;; ++n)
    {
        CString candidate;
        candidate.Format(u"%s%d", static_cast<LPCTSTR>(base), n);
        if (GetStyleByName(candidate) == nullptr &&
            GetStyleByName(CKvrStyle::GetDisplayName(candidate)) == nullptr)
            return candidate;
    }
}

CString CKvrStyleManager::MakeUniqueStyleName(const CKvrStyle* pStyle) const
{
    return MakeUniqueStyleName(pStyle != nullptr ? pStyle->GetName() : CString());
}

CString CKvrStyleManager::MakeUniqueUnnamedStyleName() const
{
    return MakeUniqueStyleName(CString(u"*"));
}

// ---- changing the set

void CKvrStyleManager::AddStyle(CKvrStyle* pStyle)
{
    // The test for a listed style must come before the name check: such a style would meet its own
    // name there and be renamed.
    if (pStyle == nullptr || HasStyle(pStyle))
        return;
    if (pStyle->GetName().IsEmpty())
        pStyle->SetName(DefaultStyleName());
    const CString name = pStyle->GetName();
    // Renaming happens before Add, which asserts on a taken name. With "Plan" listed, an incoming
    // "plan" becomes "plan1". The style has not been given this manager as parent by then, and the
    // undo record is made with the final name.
    if (GetStyleByName(name) != nullptr || GetStyleByName(pStyle->GetDisplayName()) != nullptr)
        pStyle->SetName(MakeUniqueStyleName(name));
    if (CUndoOperation* pOperation = RecordingOperationOf(this))
        pOperation->RecordAdd(pStyle, this);
    Add(pStyle);
}

bool CKvrStyleManager::RemoveStyleUndoable(CKvrStyle* pStyle)
{
    const bool bRemoved = Remove(pStyle);
    // Recorded after the removal succeeded, so a style that was not listed leaves nothing in the
    // undo operation.
    if (bRemoved)
        if (CUndoOperation* pOperation = RecordingOperationOf(this))
            pOperation->RecordRemove(pStyle, this);
    return bRemoved;
}

void CKvrStyleManager::RemoveAllStyles()
{
    // One notice with a null style stands for the whole set, and just the active model's manager
    // sends it. It goes out while the styles are still listed; the erasing below posts no notice
    // for each style.
    if (m_pModel != nullptr && m_pModel == CKorvantaModel::GetActiveModel())
        PostStyleNotification(nullptr, kStylesRemovedAll);
    std::vector<CKvrStyle*> styles;
    styles.swap(m_styles);
    for (CKvrStyle* pStyle : styles)
        pStyle->Erase();
    m_pSelectedStyle = nullptr;
    if (m_pActiveStyle != nullptr)
    {
        // The textures are reached through the style, so they must be let go before it is erased.
        ReleaseStrokeTextures(m_pActiveStyle);
        m_pActiveStyle->Erase();
        m_bActiveStyleModified = false;
        m_pActiveStyle = nullptr;
    }
}

void CKvrStyleManager::SetStyleParents()
{
    for (CKvrStyle* pStyle : m_styles)
    {
        if (pStyle == nullptr)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "pStyle");
            continue;
        }
        pStyle->SetParent(this);
    }
}

// ---- selection

void CKvrStyleManager::DiscardActiveStyle()
{
    if (m_pActiveStyle == nullptr)
        return;
    ReleaseStrokeTextures(m_pActiveStyle);
    m_pActiveStyle->Erase();
    m_pActiveStyle = nullptr;
    m_bActiveStyleModified = false;
}

// Replaces the active style with a fresh copy of the given one, dropping edits that were not
// written back. The active style itself must not be passed, because it is erased first;
// SelectStyleForPage returns early in that case. Null leaves neither a selected nor an active
// style and posts nothing.
void CKvrStyleManager::SelectStyle(CKvrStyle* pStyle, bool bApply)
{
    DiscardActiveStyle();
    m_pSelectedStyle = pStyle;
    if (pStyle == nullptr)
        return;
    AddStyle(pStyle);
    // Assignment also copies the GUID, so both styles carry the same one. FindStyleByGuid still
    // gives the selected style, since the active one is not put in the list.
    auto* pActive = new CKvrStyle;
    *pActive = *pStyle;
    pActive->SetParent(this);
    m_pActiveStyle = pActive;
    m_bActiveStyleModified = false;
    if (bApply)
        ApplyStyleToModel(m_pActiveStyle, m_pModel);
    // Posted last, when the selected style, its active copy and the model, if asked for, are all
    // in place.
    PostStyleNotification(m_pSelectedStyle, kStyleSelected);
}

void CKvrStyleManager::SelectStyleForPage(CKvrStyle* pStyle, CViewPage* pPage, bool bApplyToPage)
{
    if (pStyle != nullptr && pStyle == m_pActiveStyle)
        return;
    // The model is not touched here; the settings go to the page below, and just when the caller
    // asks for it.
    SelectStyle(pStyle, false);
    if (pStyle != nullptr && bApplyToPage && pPage != nullptr)
        ApplyStyleToPage(pStyle, pPage, true, true);
}

void CKvrStyleManager::SelectFirstStyleByName()
{
    // An empty manager has nothing to select.
    CKvrStyle* pFirst = nullptr;
    // Case is ignored, so "alpha" comes before "Beta". On equal names the earlier entry stays,
    // because a later one must be strictly smaller.
    for (CKvrStyle* pStyle : m_styles)
        if (pStyle != nullptr &&
            (pFirst == nullptr || pStyle->GetName().CompareNoCase(pFirst->GetName()) < 0))
            pFirst = pStyle;
    if (pFirst != nullptr)
        SelectStyle(pFirst, true);
}

void CKvrStyleManager::UpdateSelectedStyle()
{
    if (m_pSelectedStyle == nullptr || m_pActiveStyle == nullptr)
        return;
    // CopyFrom leaves the GUID and use count alone, and the object stays the same, so pages that
    // point to the selected style keep a valid pointer.
    m_pSelectedStyle->CopyFrom(*m_pActiveStyle);
    m_bActiveStyleModified = false;
    if (CPageList* pPages = m_pModel != nullptr ? m_pModel->GetPages() : nullptr)
    {
        for (int i = 0; i < pPages->GetCount(); ++i)
        {
            auto* pPage = dynamic_cast<CViewPage*>(pPages->GetPage(i));
            // A page that does not carry rendering options is passed over even if it names this
            // style.
            if (pPage != nullptr && (pPage->GetFlags() & kPageRenderingOptions) != 0 &&
                pPage->GetStyle() == m_pSelectedStyle)
                ApplyStyleToPage(m_pSelectedStyle, pPage, true, false);
        }
    }
    // CopyFrom has already posted its own notice, before the pages were brought up to date; this
    // one follows when they are.
    PostStyleNotification(m_pSelectedStyle, kStyleChanged);
}

// ---- use counts

void CKvrStyleManager::ClearStyleUseCounts()
{
    // Counts only grow by one use at a time, so this stays short.
    for (CKvrStyle* pStyle : m_styles)
        while (pStyle != nullptr && pStyle->GetRefCount() > 0)
            pStyle->Release(false);
}

void CKvrStyleManager::CountStyleUses()
{
    // Without clearing first, each query would add to the last count. A style named by two pages
    // and also selected ends at 3. AddRef and Release call RecordChange, so even the queries built
    // on this touch the styles.
    ClearStyleUseCounts();
    if (CPageList* pPages = m_pModel != nullptr ? m_pModel->GetPages() : nullptr)
    {
        for (int i = 0; i < pPages->GetCount(); ++i)
        {
            auto* pPage = dynamic_cast<CViewPage*>(pPages->GetPage(i));
            if (pPage != nullptr && pPage->GetStyle() != nullptr)
                pPage->GetStyle()->AddRef(false);
        }
    }
    // The selection counts as a use, which keeps PurgeUnusedStyles from erasing a selected style
    // that no page names.
    if (m_pSelectedStyle != nullptr)
        m_pSelectedStyle->AddRef(false);
}

int CKvrStyleManager::GetUsedStyleCount()
{
    CountStyleUses();
    int count = 0;
    for (CKvrStyle* pStyle : m_styles)
        if (pStyle != nullptr && pStyle->GetRefCount() > 0)
            ++count;
    return count;
}

bool CKvrStyleManager::HasUnusedStyles()
{
    CountStyleUses();
    for (CKvrStyle* pStyle : m_styles)
        if (pStyle != nullptr && pStyle->GetRefCount() == 0)
            return true;
    return false;
}

void CKvrStyleManager::PurgeUnusedStyles()
{
    CountStyleUses();
    // Gathered first, because RemoveStyleUndoable erases from m_styles and would upset a loop over
    // it.
    std::vector<CKvrStyle*> unused;
    for (CKvrStyle* pStyle : m_styles)
        if (pStyle != nullptr && pStyle->GetRefCount() == 0)
            unused.push_back(pStyle);
    for (CKvrStyle* pStyle : unused)
    {
        if (!RemoveStyleUndoable(pStyle))
            continue;
        pStyle->Erase();
    }
}

// ---- building styles from the settings in use

void CKvrStyleManager::NameActiveStyleAfterSelected()
{
    // Writes to the style document directly, past CKvrStyle::SetName, so this renaming is neither
    // recorded for undo nor announced.
    if (m_pActiveStyle != nullptr && m_pSelectedStyle != nullptr)
        m_pActiveStyle->GetStyle().SetName(m_pSelectedStyle->GetStyle().GetName());
}

// Rebuilds the whole set: the active style from the model's settings, then one listed style for
// each different group of page settings. The old styles go first, so without a model, rendering
// options or watermark manager the set ends up empty.
void CKvrStyleManager::CreateStylesFromSettings()
{
    RemoveAllStyles();
    if (m_pModel == nullptr)
        return;
    CRenderingOptions* ro = m_pModel->GetRenderingOptions();
    CWatermarkManager* wm = m_pModel->GetWatermarkManager();
    if (ro == nullptr || wm == nullptr)
        return;
    const CString name = DefaultStyleName();

    m_pActiveStyle = CreateStyleFromSettings(ro, wm);
    m_pActiveStyle->SetParent(this);
    // Taken as modified until a listed style with the same settings turns up below.
    m_bActiveStyleModified = true;

    bool bSelected = false;
    CPageList* pPages = m_pModel->GetPages();
    CKorvantaPage* pSelectedPage = pPages != nullptr ? pPages->GetSelectedPage() : nullptr;
    for (int i = 0; pPages != nullptr && i < pPages->GetCount(); ++i)
    {
        auto* pPage = dynamic_cast<CViewPage*>(pPages->GetPage(i));
        if (pPage == nullptr)
            continue;
        const bool bIsSelected = pPage == pSelectedPage;
        // Pages that carry no rendering options lose their style, except the selected page, which
        // must supply the selected style.
        if ((pPage->GetFlags() & kPageRenderingOptions) == 0 && !bIsSelected)
        {
            pPage->SetStyle(nullptr);
            continue;
        }
        const CRenderingOptions* pOptions =
            pPage->GetRenderingOptions() != nullptr ? pPage->GetRenderingOptions() : ro;
        CKvrStyle* pStyle = CreateStyleFromSettings(pOptions, wm);
        // Pages with equal settings share one style, and the duplicate is erased before it is
        // listed. Three pages, two of them alike, give two styles.
        if (CKvrStyle* pSame = FindStyleWithSameSettings(pStyle))
        {
            pStyle->Erase();
            pStyle = pSame;
        }
        else
        {
            // Each new style starts from the same default name and AddStyle tells them apart: were
            // that name "Plain", the set would read "Plain", "Plain1", "Plain2".
            pStyle->SetName(name);
            AddStyle(pStyle);
        }
        pPage->SetStyle(pStyle);
        if (bIsSelected)
        {
            bSelected = true;
            m_pSelectedStyle = pStyle;
            NameActiveStyleAfterSelected();
            if (FindStyleWithSameSettings(m_pActiveStyle) != nullptr)
                m_bActiveStyleModified = false;
        }
    }
    if (!bSelected)
    {
        auto* pCopy = new CKvrStyle;
        // Copies the items and not the whole style, so the listed style keeps the GUID made by its
        // constructor. No page was selected, so the model's own settings become the selected
        // style.
        pCopy->GetStyle().CopyItems(m_pActiveStyle->GetStyle(), 0, false);
        pCopy->SetName(name);
        if (CKvrStyle* pSame = FindStyleWithSameSettings(pCopy))
        {
            m_pSelectedStyle = pSame;
            pCopy->Erase();
        }
        else
        {
            AddStyle(pCopy);
            m_pSelectedStyle = pCopy;
        }
        NameActiveStyleAfterSelected();
        // The selected style has just been made from the active one or found equal to it, so there
        // is nothing to write back.
        m_bActiveStyleModified = false;
    }
}

// ---- GL resources

void CKvrStyleManager::ReleaseGLResources()
{
    // Visits the active style alone, the copy that SelectStyle applies to the model; the listed
    // styles are left as they are.
    ReleaseStrokeTextures(m_pActiveStyle);
}

// ---- the model file

void CKvrStyleManager::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << static_cast<LONG>(GetCount());
        // An empty set is stored as its count and nothing else. Reading mirrors this by returning
        // for a count below 1 before it asks for the selected style, active style or flag.
        if (GetCount() == 0)
            return;
        for (CKvrStyle* pStyle : m_styles)
            ar.WriteObject(pStyle);
        ar.WriteObject(m_pSelectedStyle);
        ar.WriteObject(m_pActiveStyle);
        ar << m_bActiveStyleModified;
        return;
    }
    const UINT schema = CVersionMap::GetClassVersion(RUNTIME_CLASS(CKvrStyleManager));
    RemoveAllStyles();
    // A failed read deletes every style it made: the manager must not keep them.
    ar.AddReadRollback(
        [this]
        {
            m_styles.clear();
            m_pSelectedStyle = nullptr;
            m_pActiveStyle = nullptr;
        });
    LONG count = 0;
    ar >> count;
    if (count < 1)
    {
        // Styles the scenes named are listed nowhere now; the scenes get styles made from settings.
        if (m_pModel != nullptr)
            DropUnlistedPageStyles(*m_pModel, &ar);
        CreateStylesFromSettings();
        return;
    }
    for (LONG i = 0; i < count; ++i)
    {
        CKvrStyle* pStyle = nullptr;
        ar >> pStyle;
        // Entries the file leaves empty are dropped.
        AddStyle(pStyle);
    }
    ar >> m_pSelectedStyle;
    ar >> m_pActiveStyle;
    // Schema 1 files hold no such flag; reading it there would take bytes that belong to whatever
    // follows.
    if (schema > 1)
        ar >> m_bActiveStyleModified;
    // The selected style is one of the set, and the active style a copy of its own: a file that
    // points elsewhere is held to that, so that no style is erased twice or left without owner.
    if (m_pSelectedStyle != nullptr)
        AddStyle(m_pSelectedStyle);
    if (m_pActiveStyle != nullptr && HasStyle(m_pActiveStyle))
    {
        auto* pActive = new CKvrStyle;
        *pActive = *m_pActiveStyle;
        m_pActiveStyle = pActive;
        // This copy was made here and not by the archive, so undoing a failed read has to delete
        // it explicitly. The pointer is captured by value, so it works even after the other
        // rollback has cleared m_pActiveStyle.
        ar.AddReadRollback([pActive] { delete pActive; });
    }
}

// ---- validity

int CKvrStyleManager::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    bool bProblem = false;
    for (CKvrStyle* pStyle : m_styles)
    {
        // An entry that is null or of another class ends the check at once with status 3.
        if (pStyle == nullptr || !pStyle->IsKindOf(RUNTIME_CLASS(CKvrStyle)))
        {
            AppendToMessageLog(kNoStyleMessageId, static_cast<LPCTSTR>(GetEntityDescription(this)));
            StoreStatus(pStyle, 3, pStatuses);
            return SetValidityStatus(this, 3, pStatuses);
        }
        // The styles' own checks run just when there is a map for the results; without one, the
        // test above is all that is done.
        if (pStatuses != nullptr)
        {
            const int styleStatus = pStyle->CheckValidity(mode, pStatuses);
            // Status 2 or more stops at the first such style and becomes the manager's status.
            // Status 1 is remembered while the loop goes on, so styles with 1, 0 and 1 give 1, but
            // 1 followed by 2 gives 2.
            if (styleStatus >= 2)
                return SetValidityStatus(this, styleStatus, pStatuses);
            if (styleStatus == 1)
                bProblem = true;
        }
    }
    return bProblem ? SetValidityStatus(this, 1, pStatuses) : 0;
}
