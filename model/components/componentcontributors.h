// CComponentContributors: a walk over the component definitions of a model that carry contributors of
// their own (groups and images are passed over), handing out each one's nicknames, newest first.
#pragma once

#include <vector>

#include "foundation/CString.h"

class CComponentDefinition;
class CDefinitionList;
class CKorvantaModel;

class CComponentContributors
{
public:
    explicit CComponentContributors(CKorvantaModel* pModel);

    bool IsDone();
    // Null once the walk is over.
    CComponentDefinition* GetCurrent();
    int GetNicknameCount();
    // Index 0 is the newest contributor; outside the list an empty string.
    CString GetNickname(int i);
    void Next();

private:
    void StartIfNeeded();
    // The first qualifying position from the given one on, or -1.
    int FindFrom(int position) const;

    CDefinitionList* definitions_;
    CKorvantaModel* model_;
    int index_; // -2 before the walk, -1 after it
    std::vector<CString> cached_nicknames_;
};
