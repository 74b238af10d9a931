#pragma once

#include "engine/core/qxDataList.h"
#include "engine/core/qxStringRef.h"

namespace Qon::Core
{

// A list of interned strings holding one reference to each string in slots 0 ... count-1.
// Equality is identity of the interned text; a list sorted without a comparator is ordered by
// the handles' order (the address of the text), not alphabetically.
class qxStringRefList : public qxTDataList<qxStringRef>
{
    QX_DECLARE_CLASS(qxStringRefList)
public:
    qxStringRefList() {}

    void userCopyDeep(const qxObject* source) override;
    void userCopyShallow(const qxObject* source) override;
    void userDestruct() override;
    void preWrite() override;

    void append(qxStringRef string);
    void prepend(qxStringRef string);
    int appendUnique(qxStringRef string);
    int appendUnique(qxStringRef string, qxListComparator compare);
    int prependUnique(qxStringRef string);
    int prependUnique(qxStringRef string, qxListComparator compare);
    qxStringRef get(int index) const { return getArray()[index]; }
    void set(int index, qxStringRef string) { getArray()[index] = string; }
    void setCount(int count);
    void releaseStrings(int start, int n);
    void remove(int index);
    void remove(int index, int n);
    void clearAll();
    qxResult removeByValue(qxStringRef string, int start = 0);
    qxResult removeByValue(qxStringRef string, qxListComparator compare, int start);
    int removeAllByValue(qxStringRef string, int start = 0);
    int removeAllByValue(qxStringRef string, qxListComparator compare, int start);
    int sortedRemoveAllByValue(qxStringRef string);
    int sortedRemoveAllByValue(qxStringRef string, qxListComparator compare);
    void concatenate(const qxStringRefList* other);

    static void dazRegisterInitialize();
    static inline qxMetaField* k_data = nullptr;

private:
    void insertReferenced(int index, const qxStringRef& string);
    void refAll();
};

} // namespace Qon::Core
