#include "model/components/componentcontributors.h"

#include "foundation/cexception.h"
#include "foundation/typedvalue.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/definitionlist.h"
#include "model/root/contributormanager.h"
#include "model/root/korvantamodel.h"

using tavrel::utils::CTypedValue;
using tavrel::utils::kVtString;

namespace
{

constexpr int kNotStarted = -2;
constexpr int kDone = -1;

} // namespace

CComponentContributors::CComponentContributors(CKorvantaModel* pModel)
    : definitions_(nullptr), model_(pModel), index_(kNotStarted)
{
    if (pModel == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "model != NULL");
        return;
    }
    if (pModel->m_root != nullptr)
        definitions_ = pModel->m_root->GetDefinitions();
}

int CComponentContributors::FindFrom(int position) const
{
    if (definitions_ == nullptr || model_ == nullptr || model_->m_contributors == nullptr)
        return kDone;
    for (int i = position; i < definitions_->GetCount(); ++i)
    {
        CComponentDefinition* pDefinition = definitions_->GetDefinition(i);
        if (pDefinition != nullptr && pDefinition->GetType() == CComponentDefinition::kComponent &&
            model_->m_contributors->GetNicknameCount(pDefinition) > 0)
            return i;
    }
    return kDone;
}

void CComponentContributors::StartIfNeeded()
{
    if (index_ == kNotStarted)
        index_ = FindFrom(0);
}

bool CComponentContributors::IsDone()
{
    StartIfNeeded();
    return index_ == kDone;
}

CComponentDefinition* CComponentContributors::GetCurrent()
{
    StartIfNeeded();
    return index_ == kDone ? nullptr : definitions_->GetDefinition(index_);
}

int CComponentContributors::GetNicknameCount()
{
    CComponentDefinition* pDefinition = GetCurrent();
    return pDefinition != nullptr ? model_->m_contributors->GetNicknameCount(pDefinition) : 0;
}

CString CComponentContributors::GetNickname(int i)
{
    CComponentDefinition* pDefinition = GetCurrent();
    if (cached_nicknames_.empty() && pDefinition != nullptr)
    {
        const std::vector<CTypedValue> nicknames = model_->m_contributors->GetNicknames(pDefinition);
        for (size_t n = nicknames.size(); n-- > 0;)
        {
            if (nicknames[n].GetType() != kVtString)
                AfxAssertFailedLine(__FILE__, __LINE__, "name.GetType() == kVtString");
            CString text;
            nicknames[n].GetString(text);
            cached_nicknames_.push_back(text);
        }
    }
    if (i < 0 || i >= static_cast<int>(cached_nicknames_.size()))
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "i >= 0 && i < (int)cached_nicknames_.size()");
        return CString();
    }
    return cached_nicknames_[i];
}

void CComponentContributors::Next()
{
    if (index_ == kNotStarted)
        index_ = FindFrom(0);
    else if (index_ != kDone)
        index_ = FindFrom(index_ + 1);
    cached_nicknames_.clear();
}
