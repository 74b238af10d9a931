/*
 * Stores contributors as two parallel lists, user ids and nicknames, in an attribute dictionary on
 * the model root or on a single component, oldest first, so the last entry is the latest person.
 * Reads fetch the dictionary afresh and take arrays out through ArrayOf. AddModelContributor and
 * AddComponentContributor rebuild both lists with MakeLatest and store them together, so equal
 * indexes keep naming the same person. Transaction ends drive a count of changes; CanClaimCredit
 * weighs it with the stored last modifier, and AddModelContributor resets both. Observers of the
 * model's record hear of changes through the codes sent by Post.
 */
#include "model/root/contributormanager.h"

#include <algorithm>

#include "foundation/cexception.h"
#include "foundation/notificationcenter.h"
#include "model/components/component.h"
#include "model/components/componentcontributors.h"
#include "model/components/componentdefinition.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/undo/undomanager.h"

using tavrel::utils::CTypedValue;
using tavrel::utils::kVtArray;
using tavrel::utils::kVtString;

namespace
{

// Written under kVersionKey only when a dictionary is created; a dictionary that exists already
// keeps the number it has.
constexpr int kContributorsFormat = 1000;
// The model properties hold a copy of the model's nickname list under this key:
// AddModelContributor and PublishContributors write it, ClearContributors deletes it.
constexpr const char16_t* kContributorsProperty = u"Contributors";

// The caller gets its own copy of the array, so it can build new lists from the result while the
// dictionary is being rewritten.
std::vector<CTypedValue> ArrayOf(const CAttributeNamed* pInfo, const char16_t* pszKey)
{
    if (pInfo == nullptr)
        return {};
    const CTypedValue value = pInfo->GetValue(CString(pszKey));
    if (value.GetType() != kVtArray)
        return {};
    return *value.AsArray();
}

// The entry as text; a value that has no text form reads as empty.
CString TextOf(const CTypedValue& value)
{
    CString text;
    if (!value.GetString(text))
        return CString();
    return text;
}

bool Contains(const std::vector<CString>& list, const CString& text)
{
    return std::any_of(list.begin(), list.end(),
                       [&text](const CString& item) { return item.Compare(text) == 0; });
}

// The lists without the user, then the user appended as the latest; false when the stored lists do
// not pair up, so nothing may be written.
bool MakeLatest(const std::vector<CTypedValue>& ids, const std::vector<CTypedValue>& nicknames,
                const CString& userId, const CString& nickname, std::vector<CTypedValue>& newIds,
                std::vector<CTypedValue>& newNicknames)
{
    // With 3 ids and 2 nicknames nothing tells which name belongs to which id, so the outputs stay
    // empty and the caller stores nothing.
    if (ids.size() != nicknames.size())
        return false;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (ids[i].GetType() != kVtString)
        {
            // A damaged id is dropped together with its nickname, which keeps the new lists the
            // same length.
            AfxAssertFailedLine(__FILE__, __LINE__, "id.GetType() == kVtString");
            continue;
        }
        // Skipping the user's old entry moves it to the end instead of duplicating it: ids A, B, C
        // with user A become B, C, A, and A takes the new nickname.
        if (ids[i].AsString().Compare(userId) == 0)
            continue;
        newIds.push_back(ids[i]);
        newNicknames.push_back(nicknames[i]);
    }
    newIds.emplace_back(userId);
    newNicknames.emplace_back(nickname);
    return true;
}

} // namespace

CContributorManager::CContributorManager(CKorvantaModel* pModel)
    : korvanta_model_(pModel), enabled_(true), modified_count_(0)
{
    KV_ASSERT(korvanta_model_ != NULL);
    // enabled_ is already true here, so the false argument is what keeps a notification from going
    // out during construction.
    ClearLastModifiedBy(false);
}

// A caller can pass the returned flag back later to restore the earlier state. Transactions that
// end while the manager is disabled are not counted afterwards.
bool CContributorManager::SetEnabled(bool bEnabled)
{
    const bool bPrevious = enabled_;
    enabled_ = bEnabled;
    return bPrevious;
}

// Both resets are silent: observers get neither code 4 for the count falling to zero nor code 3
// for the last modifier.
void CContributorManager::ResetModifiedCount()
{
    modified_count_ = 0;
    ClearLastModifiedBy(false);
}

void CContributorManager::OnTransactionEnd(int kind, UINT, UINT)
{
    if (!enabled_)
        return;
    // Taken before the count moves, so that only a crossing is posted: two commits from 0 post
    // once, at 1, and two undos from 2 post once, at 0.
    const bool bWasModified = modified_count_ > 0;
    if (kind == 2)
    {
        // An undo at zero leaves the count at zero; it never goes negative, so the tests for a
        // count above zero stay valid.
        if (modified_count_ > 0)
            --modified_count_;
    }
    else if (kind == 0 || kind == 3)
    {
        ++modified_count_;
    }
    if ((modified_count_ > 0) != bWasModified)
        Post(4);
}

void CContributorManager::OnModelLoaded()
{
    // A model of major version 6 or lower without a last modifier is given an empty one. The key
    // then exists, so HasLastModifiedBy answers true and CanClaimCredit lets any user claim the
    // model.
    if (korvanta_model_ != nullptr && korvanta_model_->m_version.m_major <= 6 &&
        GetLastModifiedBy().IsEmpty())
    {
        CUndoSuspend suspend(true);
        SetLastModifiedBy(CString());
    }
    // Gives a dictionary that came with the model the same extra word that
    // GetOrCreateContributorsInfo sets on a new one.
    if (CAttributeNamed* pInfo = FindModelContributorsInfo())
        pInfo->SetExtraWord(1);
    modified_count_ = 0;
}

// ---- the dictionaries

CComponent* CContributorManager::GetRoot() const
{
    // Asserts without a model, so it serves the paths that need one; plain lookups go through
    // FindModelContributorsInfo, which stays quiet.
    if (korvanta_model_ == nullptr)
    {
        KV_ASSERT(korvanta_model_ != NULL);
        return nullptr;
    }
    return korvanta_model_->m_root;
}

// Null covers several cases alike: no component, no attribute container, no attribute of that
// name, or one of another class.
CAttributeNamed* CContributorManager::FindContributorsInfo(CComponent* pComponent) const
{
    if (pComponent == nullptr || pComponent->GetAttributeContainer() == nullptr)
        return nullptr;
    return dynamic_cast<CAttributeNamed*>(
        pComponent->GetAttributeContainer()->FindAttribute(KVR_AttributeNamed, CString(kDictionaryName)));
}

// Does not suspend undo itself; AddModelContributor and AddComponentContributor hold a
// CUndoSuspend around the call.
CAttributeNamed* CContributorManager::GetOrCreateContributorsInfo(CComponent* pComponent)
{
    if (pComponent == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "component != NULL");
        return nullptr;
    }
    if (CAttributeNamed* pInfo = FindContributorsInfo(pComponent))
        return pInfo;
    // The extra word and the version are set before the dictionary is attached, so it is never
    // found on the component without them.
    auto* pInfo = new CAttributeNamed(kDictionaryName);
    pInfo->SetExtraWord(1);
    pInfo->SetValue(CString(kVersionKey), CTypedValue(kContributorsFormat));
    pComponent->AddAttribute(pInfo);
    return pInfo;
}

// Reads the root directly rather than through GetRoot, so a missing model simply counts as having
// no record.
CAttributeNamed* CContributorManager::FindModelContributorsInfo() const
{
    return FindContributorsInfo(korvanta_model_ != nullptr ? korvanta_model_->m_root : nullptr);
}

CAttributeNamed* CContributorManager::GetOrCreateModelContributorsInfo()
{
    CComponent* pRoot = GetRoot();
    return pRoot != nullptr ? GetOrCreateContributorsInfo(pRoot) : nullptr;
}

// Drops the whole dictionary, the last modifier included. GetRoot needs no null test here, because
// a dictionary that was found proves that the model and its root exist.
void CContributorManager::RemoveModelContributorsInfo()
{
    if (CAttributeNamed* pInfo = FindModelContributorsInfo())
        GetRoot()->RemoveAttribute(pInfo);
}

void CContributorManager::Post(int code)
{
    // The record lives on the stack and is gone once Post returns, so an observer has to copy
    // whatever it wants to keep.
    CContributorNotification record{code, this};
    CNotificationCenter::GetInstance()->PostNotification(notification::kContributor, &record);
}

// ---- reading

std::vector<CTypedValue> CContributorManager::GetUserIds() const
{
    return ArrayOf(FindModelContributorsInfo(), kUserIdsKey);
}

std::vector<CTypedValue> CContributorManager::GetUserIds(CComponent* pComponent) const
{
    return ArrayOf(FindContributorsInfo(pComponent), kUserIdsKey);
}

std::vector<CTypedValue> CContributorManager::GetNicknames(CComponent* pComponent) const
{
    return ArrayOf(FindContributorsInfo(pComponent), kNicknamesKey);
}

std::vector<CTypedValue> CContributorManager::GetModelNicknames() const
{
    return ArrayOf(FindModelContributorsInfo(), kNicknamesKey);
}

// Counts stored entries whatever their type, so it can exceed the number of names a listing
// returns.
int CContributorManager::GetContributorCount() const
{
    return static_cast<int>(GetUserIds().size());
}

int CContributorManager::GetModelNicknameCount() const
{
    return static_cast<int>(GetModelNicknames().size());
}

int CContributorManager::GetNicknameCount(CComponent* pComponent) const
{
    return static_cast<int>(GetNicknames(pComponent).size());
}

CString CContributorManager::GetLatestId() const
{
    return enabled_ ? GetLatestId(korvanta_model_ != nullptr ? korvanta_model_->m_root : nullptr) : CString();
}

// The last entry is the latest because MakeLatest appends there. If that entry is not text the
// answer is empty; earlier ids are not tried.
CString CContributorManager::GetLatestId(CComponent* pComponent) const
{
    if (!enabled_)
        return CString();
    const std::vector<CTypedValue> ids = GetUserIds(pComponent);
    if (ids.empty())
        return CString();
    if (ids.back().GetType() != kVtString)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "latest_id.GetType() == kVtString");
        return CString();
    }
    return ids.back().AsString();
}

CString CContributorManager::GetModelNickname(int index) const
{
    if (!enabled_)
        return CString();
    const std::vector<CTypedValue> nicknames = GetModelNicknames();
    // Index 0 is the oldest entry. The negative test also serves GetLatestModelNickname, which
    // passes -1 when the list is empty.
    if (index < 0 || index >= static_cast<int>(nicknames.size()))
        return CString();
    if (nicknames[index].GetType() != kVtString)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "nickname.GetType() == kVtString");
        return CString();
    }
    return nicknames[index].AsString();
}

CString CContributorManager::GetLatestModelNickname() const
{
    return GetModelNickname(GetModelNicknameCount() - 1);
}

bool CContributorManager::IsContributor(const CString& userId) const
{
    if (!enabled_)
        return false;
    // The loop runs on after a match, so an id that is not text raises the assert wherever it
    // stands in the list.
    bool bFound = false;
    for (const CTypedValue& id : GetUserIds())
    {
        if (id.GetType() != kVtString)
            AfxAssertFailedLine(__FILE__, __LINE__, "user_ids[i].GetType() == kVtString");
        else if (id.AsString().Compare(userId) == 0)
            bFound = true;
    }
    return bFound;
}

CString CContributorManager::GetLastModifiedBy() const
{
    const CAttributeNamed* pInfo = enabled_ ? FindModelContributorsInfo() : nullptr;
    if (pInfo == nullptr)
        return CString();
    const CTypedValue value = pInfo->GetValue(CString(kLastModifiedByKey));
    return value.GetType() == kVtString ? value.AsString() : CString();
}

// Tells a stored empty last modifier from a missing one, which GetLastModifiedBy returns alike as
// an empty string.
bool CContributorManager::HasLastModifiedBy() const
{
    const CAttributeNamed* pInfo = enabled_ ? FindModelContributorsInfo() : nullptr;
    return pInfo != nullptr && pInfo->GetValue(CString(kLastModifiedByKey)).GetType() == kVtString;
}

int CContributorManager::GetComponentContributorCount() const
{
    if (!enabled_ || korvanta_model_ == nullptr)
        return 0;
    int count = 0;
    for (CComponentContributors walk(korvanta_model_); !walk.IsDone(); walk.Next())
        ++count;
    return count;
}

// The model's own latest id is tested first, so the walk over the component definitions runs only
// when there is none.
bool CContributorManager::HasCredits() const
{
    return enabled_ && (!GetLatestId().IsEmpty() || GetComponentContributorCount() > 0);
}

// With uncommitted credit, meaning a count above 0, any user may claim. At 0 the stored last
// modifier decides: no key refuses everyone, an empty value admits everyone, and the value A
// admits only A.
bool CContributorManager::CanClaimCredit(const CString& userId) const
{
    if (!enabled_)
        return false;
    if (modified_count_ > 0)
        return true;
    if (!HasLastModifiedBy())
        return false;
    const CString last = GetLastModifiedBy();
    return last.IsEmpty() || last.Compare(userId) == 0;
}

// Fills names and seen in step, one id for each name, so that AppendComponentNames can skip people
// listed here.
void CContributorManager::AppendModelNames(std::vector<CString>& names, std::vector<CString>& seen) const
{
    const std::vector<CTypedValue> nicknames = GetModelNicknames();
    const std::vector<CTypedValue> ids = GetUserIds();
    // Lists of unequal length are read only as far as they pair up: 3 nicknames and 2 ids give
    // indexes 1 and 0.
    const size_t n = std::min(nicknames.size(), ids.size());
    for (size_t i = n; i-- > 0;)
    {
        if (nicknames[i].GetType() != kVtString)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "one_name.GetType() == kVtString");
            continue;
        }
        if (ids[i].GetType() != kVtString)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "user_id.GetType() == kVtString");
            continue;
        }
        names.push_back(nicknames[i].AsString());
        seen.push_back(ids[i].AsString());
    }
}

void CContributorManager::AppendComponentNames(std::vector<CString>& names, std::vector<CString>& seen) const
{
    // By name without regard to case; a name equal to one placed already goes before it.
    std::vector<CComponentDefinition*> definitions;
    for (CComponentContributors walk(korvanta_model_); !walk.IsDone(); walk.Next())
    {
        CComponentDefinition* pDefinition = walk.GetCurrent();
        auto it = std::find_if(definitions.begin(), definitions.end(),
                               [pDefinition](CComponentDefinition* pPlaced)
                               { return pPlaced->GetName().CompareNoCase(pDefinition->GetName()) >= 0; });
        definitions.insert(it, pDefinition);
    }
    for (CComponentDefinition* pDefinition : definitions)
    {
        const std::vector<CTypedValue> nicknames = GetNicknames(pDefinition);
        const std::vector<CTypedValue> ids = GetUserIds(pDefinition);
        const size_t n = std::min(nicknames.size(), ids.size());
        for (size_t i = n; i-- > 0;)
        {
            // Entries are turned into text here, not skipped as in AppendModelNames. An id with no
            // text form reads as empty, so at most one such entry gets listed.
            const CString id = TextOf(ids[i]);
            if (Contains(seen, id))
                continue;
            names.push_back(TextOf(nicknames[i]));
            seen.push_back(id);
        }
    }
}

bool CContributorManager::StartNames(std::vector<CString>* pNames) const
{
    if (pNames == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "contributors");
        return false;
    }
    // Checked before the clear, so a refused call keeps the caller's earlier names; only a null
    // vector is treated as a caller's error and asserts.
    if (!enabled_ || korvanta_model_ == nullptr)
        return false;
    pNames->clear();
    return true;
}

void CContributorManager::GetModelContributorNames(std::vector<CString>* pNames) const
{
    std::vector<CString> seen;
    if (StartNames(pNames))
        AppendModelNames(*pNames, seen);
}

// Starts with an empty seen list, so people who are also in the model's record are listed here
// too.
void CContributorManager::GetComponentContributorNames(std::vector<CString>* pNames) const
{
    std::vector<CString> seen;
    if (StartNames(pNames))
        AppendComponentNames(*pNames, seen);
}

// Sharing one seen list makes the order matter: model people come first and keep their model
// nickname. Model ids A, B and a component's ids B, C give B, A, C.
void CContributorManager::GetAllContributorNames(std::vector<CString>* pNames) const
{
    std::vector<CString> seen;
    if (!StartNames(pNames))
        return;
    AppendModelNames(*pNames, seen);
    AppendComponentNames(*pNames, seen);
}

// Unlike the name listings it ignores enabled_ and does not clear ids, so one vector can gather
// several components; a person found in two of them then appears twice.
void CContributorManager::GetComponentUserIds(CComponent* pComponent, std::vector<std::u16string>& ids) const
{
    const std::vector<CTypedValue> stored = GetUserIds(pComponent);
    for (size_t i = stored.size(); i-- > 0;)
    {
        if (stored[i].GetType() != kVtString)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "id.GetType() == kVtString");
            continue;
        }
        const CString id = stored[i].AsString();
        ids.emplace_back(static_cast<LPCTSTR>(id), static_cast<size_t>(id.GetLength()));
    }
}

// ---- writing

bool CContributorManager::AddModelContributor(const CString& userId, const CString& nickname)
{
    if (!enabled_)
    {
        KV_ASSERT(enabled_);
        return false;
    }
    // A user who is already the latest leaves both lists as they are, the stored nickname
    // included, and no code 0 is posted; the count and the last modifier are still reset below.
    if (userId.Compare(GetLatestId()) != 0)
    {
        std::vector<CTypedValue> ids;
        std::vector<CTypedValue> nicknames;
        // Lists that do not pair up end the call here, before the dictionary, the count or the
        // last modifier has been touched.
        if (!MakeLatest(GetUserIds(), GetModelNicknames(), userId, nickname, ids, nicknames))
            return false;
        {
            // The block ends the suspension before Post, so observers do not run with undo still
            // suspended by this call.
            CUndoSuspend suspend(true);
            CAttributeNamed* pInfo = GetOrCreateModelContributorsInfo();
            if (pInfo == nullptr)
                return false;
            pInfo->SetValue(CString(kUserIdsKey), CTypedValue(ids));
            pInfo->SetValue(CString(kNicknamesKey), CTypedValue(nicknames));
            // The model pointer needs no test: a dictionary was obtained from its root just above.
            // Without model properties the copy is skipped.
            if (CAttributeNamed* pProperties = korvanta_model_->FindModelProperties())
                pProperties->SetValue(CString(kContributorsProperty), CTypedValue(nicknames));
        }
        Post(0);
    }
    // The fall to zero is not posted as code 4; observers get code 3 from the next call instead.
    modified_count_ = 0;
    ClearLastModifiedBy(true);
    return true;
}

// Touches only the component's own dictionary: the change count and the last modifier stay as they
// are, and nothing is posted. A user who is already the latest counts as success.
bool CContributorManager::AddComponentContributor(const CString& userId, const CString& nickname,
                                                  CComponent* pComponent)
{
    if (pComponent == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "component != NULL");
        return false;
    }
    if (!enabled_)
    {
        KV_ASSERT(enabled_);
        return false;
    }
    if (userId.Compare(GetLatestId(pComponent)) == 0)
        return true;
    std::vector<CTypedValue> ids;
    std::vector<CTypedValue> nicknames;
    if (!MakeLatest(GetUserIds(pComponent), GetNicknames(pComponent), userId, nickname, ids, nicknames))
        return false;
    CUndoSuspend suspend(true);
    // Cannot be null here, since pComponent was tested above and a missing dictionary is created.
    CAttributeNamed* pInfo = GetOrCreateContributorsInfo(pComponent);
    pInfo->SetValue(CString(kUserIdsKey), CTypedValue(ids));
    pInfo->SetValue(CString(kNicknamesKey), CTypedValue(nicknames));
    return true;
}

// Creates the model's dictionary when there is none. Undo is left as the caller has it, which is
// why OnModelLoaded suspends it around its call.
void CContributorManager::SetLastModifiedBy(const CString& userId)
{
    if (!enabled_)
    {
        KV_ASSERT(enabled_);
        return;
    }
    CAttributeNamed* pInfo = GetOrCreateModelContributorsInfo();
    if (pInfo == nullptr)
        return;
    pInfo->SetValue(CString(kLastModifiedByKey), CTypedValue(userId));
    Post(2);
}

// The key is deleted even while the manager is disabled; only the notification depends on
// enabled_. With a dictionary present, code 3 goes out whether or not the key was there.
void CContributorManager::ClearLastModifiedBy(bool bNotify)
{
    CAttributeNamed* pInfo = FindModelContributorsInfo();
    if (pInfo == nullptr)
        return;
    pInfo->DeleteValue(CString(kLastModifiedByKey));
    if (enabled_ && bNotify)
        Post(3);
}

// Clears the model's record and its copy in the model properties. The dictionaries of components
// and the change count are left alone.
void CContributorManager::ClearContributors()
{
    if (!enabled_)
    {
        KV_ASSERT(enabled_);
        return;
    }
    {
        CUndoSuspend suspend(true);
        RemoveModelContributorsInfo();
        if (CAttributeNamed* pProperties =
                korvanta_model_ != nullptr ? korvanta_model_->FindModelProperties() : nullptr)
            pProperties->DeleteValue(CString(kContributorsProperty));
    }
    // Posted even when there was no record to remove.
    Post(1);
}

void CContributorManager::PublishContributors()
{
    if (!enabled_)
    {
        KV_ASSERT(enabled_);
        return;
    }
    const std::vector<CTypedValue> nicknames = GetModelNicknames();
    CAttributeNamed* pProperties =
        korvanta_model_ != nullptr ? korvanta_model_->FindModelProperties() : nullptr;
    // An empty list leaves an existing copy in the properties as it is; removing that copy is left
    // to ClearContributors.
    if (!nicknames.empty() && pProperties != nullptr)
        pProperties->SetValue(CString(kContributorsProperty), CTypedValue(nicknames));
}
