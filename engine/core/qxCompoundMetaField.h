#pragma once

#include "engine/core/qxMetaField.h"
#include "engine/core/qxMetaObject.h"

namespace Qon::Core
{

class qxMetaFieldList;

// A value made of named sub-fields; each operation on the compound is the same operation on each
// sub-field in turn. Sub-field offsets are in the compound's own frame (from the start of one
// value for a generic field).
class qxCompoundMetaField : public qxMetaField
{
    QX_DECLARE_META_FIELD(qxCompoundMetaField)
public:
    qxCompoundMetaField() {}

    int computeSize() override { return 1; }
    int computeTypeSize() override { return _size; }
    int computeRequiredAlignment() override;
    void construct(qxObject* obj) override;
    void destruct(qxObject* obj) override;
    void commission(qxObject* obj) override;
    void decommission(qxObject* obj) override;
    void resetByValue(qxObject* obj) override;
    void resetByReference(qxObject* obj) override;
    void copyByValue(qxObject* dst, const qxObject* src) override;
    void copyByReference(qxObject* dst, const qxObject* src) override;
    void copyByReset(qxObject* dst, const qxObject* src) override;
    void copyByNoCopy(qxObject* dst, const qxObject* src) override;
    void endianSwap(qxObject* obj) override;
    void traverse(qxObject* obj, int (*fn)(qxObject*, qxMetaField*, void*), void* data) override;
    void print(const qxObject* obj, unsigned int depth, const char* indent) override;
    int getIoSize(const qxObject* obj) override;
    int addToDirectory(qxObject* obj, qxDirectory* dir) override;
    int compare(const qxObject* a, const qxObject* b) override;
    bool isAlikeCompareExactly(const qxObject* a, const qxObject* b) override;
    bool isAlikeCompareDeep(const qxObject* a, const qxObject* b) override;
    bool isAlikeCompareShallow(const qxObject* a, const qxObject* b) override;
    bool isAlikeCompareNoCompare(const qxObject* a, const qxObject* b) override;
    int writeRawFieldMemory(const void* src, void* dst, const qxDirectory* dir, bool swap) override;
    int readRawFieldMemory(void* dst, const void* src, const qxDirectory* dir, bool swap) override;
    void endianSwapMemory(void* mem, int count) override;
    qxStringRef getStringFromMemory(const void* mem, const qxDirectory* dir) override;
    int setMemoryByString(void* mem, const char* text, const qxDirectory* dir) override;

    qxMetaField* getSubMetaField(const char* name) const;
    int getSubMetaFieldCount() const;
    qxMetaField* getIndexedSubMetaField(int i) const;
    static void dazRegisterCompoundFields(qxMetaFieldList*) {}

    static void dazRegisterInitialize();
    static inline qxMetaField* k_fieldList = nullptr;

    qxMetaFieldList* _fieldList;

protected:
    // The sub-field descriptions of one kind, appended to a list.
    struct SubField
    {
        const char* name;
        int offset;
        qxInstanceFunction factory;
    };
    static void appendSubFields(qxMetaFieldList* list, const SubField* fields, int count);

private:
    template <class F> void each(F f) const;
    qxCompoundMetaField* generic();
};

// A dependency value: two untyped pointers, "_before" and "_after".
class qxDependencyMetaField : public qxCompoundMetaField
{
    QX_DECLARE_META_FIELD(qxDependencyMetaField)
public:
    qxDependencyMetaField() {}
    void userConstruct() override;
    int computeSize() override { return (int)(2 * sizeof(void*)); }
    static void dazRegisterCompoundFields(qxMetaFieldList* list);
};

// A block descriptor value: one unsigned 32-bit word, "_sizeAndStatus".
class qxMemoryDescriptorMetaField : public qxCompoundMetaField
{
    QX_DECLARE_META_FIELD(qxMemoryDescriptorMetaField)
public:
    qxMemoryDescriptorMetaField() {}
    void userConstruct() override;
    int computeSize() override { return 4; }
    static void dazRegisterCompoundFields(qxMetaFieldList* list);
};

} // namespace Qon::Core
