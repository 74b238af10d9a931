// CContributorManager: the people who contributed to a model and to its component definitions, kept in
// "QKN_ContributorsInfo" dictionaries so that they travel inside the model file, and the count of changes
// committed since that record was last brought up to date.
#pragma once

#include <string>
#include <vector>

#include "foundation/CString.h"
#include "foundation/cobject.h"
#include "foundation/typedvalue.h"
#include "model/entity/dbtalker.h"

class CAttributeNamed;
class CComponent;
class CKorvantaModel;

// The record posted with "ContributorNotification".
struct CContributorNotification
{
    int m_code; // 0 model lists changed, 1 record removed, 2 last modifier set, 3 removed, 4 count changed
    class CContributorManager* m_pManager;
};

class CContributorManager : public CObject, public CDBListener
{
public:
    static constexpr const char16_t* kDictionaryName = u"QKN_ContributorsInfo";
    static constexpr const char16_t* kVersionKey = u"VersionKey";
    static constexpr const char16_t* kUserIdsKey = u"UserIdsKey";
    static constexpr const char16_t* kNicknamesKey = u"NicknamesKey";
    static constexpr const char16_t* kLastModifiedByKey = u"LastModifiedByKey";

    explicit CContributorManager(CKorvantaModel* pModel);

    // The previous flag.
    bool SetEnabled(bool bEnabled);
    bool IsEnabled() const { return enabled_; }
    int GetModifiedCount() const { return modified_count_; }
    void ResetModifiedCount();
    // Commits and redos count up, undos down; crossing zero posts code 4.
    void OnTransactionEnd(int kind, UINT nIDName, UINT flags) override;
    void OnModelLoaded();

    // ---- reading: the lists are empty when the dictionary or key is missing or holds no array
    std::vector<tavrel::utils::CTypedValue> GetUserIds() const;
    std::vector<tavrel::utils::CTypedValue> GetUserIds(CComponent* pComponent) const;
    std::vector<tavrel::utils::CTypedValue> GetNicknames(CComponent* pComponent) const;
    std::vector<tavrel::utils::CTypedValue> GetModelNicknames() const;
    int GetContributorCount() const;
    int GetModelNicknameCount() const;
    int GetNicknameCount(CComponent* pComponent) const;
    CString GetLatestId() const;
    CString GetLatestId(CComponent* pComponent) const;
    CString GetModelNickname(int index) const;
    CString GetLatestModelNickname() const;
    bool IsContributor(const CString& userId) const;
    CString GetLastModifiedBy() const;
    bool HasLastModifiedBy() const;
    int GetComponentContributorCount() const;
    bool HasCredits() const;
    bool CanClaimCredit(const CString& userId) const;
    // Nicknames, each person once, the latest first; a disabled manager leaves the vector untouched.
    void GetModelContributorNames(std::vector<CString>* pNames) const;
    void GetComponentContributorNames(std::vector<CString>* pNames) const;
    void GetAllContributorNames(std::vector<CString>* pNames) const;
    // Appends the component's user ids, newest first.
    void GetComponentUserIds(CComponent* pComponent, std::vector<std::u16string>& ids) const;

    // ---- writing
    bool AddModelContributor(const CString& userId, const CString& nickname);
    bool AddComponentContributor(const CString& userId, const CString& nickname, CComponent* pComponent);
    void SetLastModifiedBy(const CString& userId);
    void ClearLastModifiedBy(bool bNotify);
    void ClearContributors();
    void PublishContributors();

    CAttributeNamed* FindContributorsInfo(CComponent* pComponent) const;
    CAttributeNamed* GetOrCreateContributorsInfo(CComponent* pComponent);
    CAttributeNamed* FindModelContributorsInfo() const;
    CAttributeNamed* GetOrCreateModelContributorsInfo();
    void RemoveModelContributorsInfo();

private:
    CComponent* GetRoot() const;
    void Post(int code);
    // Empties the vector for a listing; false (the vector untouched) when disabled or without a model.
    bool StartNames(std::vector<CString>* pNames) const;
    void AppendModelNames(std::vector<CString>& names, std::vector<CString>& seen) const;
    void AppendComponentNames(std::vector<CString>& names, std::vector<CString>& seen) const;

    CKorvantaModel* korvanta_model_;
    bool enabled_;
    int modified_count_;
};
