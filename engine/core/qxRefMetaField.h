/*
 * Describes the pointer-valued members of engine objects, so that generic code can build, copy,
 * compare, reset, walk, print and serialise them without knowing the owning class. A field object
 * holds the description only: an operation is handed the instance, or a raw address, and works on
 * the slot found there. The base supplies the pointer size, alignment and access, and the object,
 * memory-block and string kinds replace the life-cycle, copy and comparison steps where ownership
 * matters. An array kind derives from its single kind and lays _num slots side by side, so _num
 * must be set before computeSize() is asked for the size.
 */
#pragma once

#include "engine/core/qxMetaField.h"
#include "engine/core/qxMetaObject.h"

namespace Qon::Core
{

// The field kinds that hold a pointer: untyped, to an engine object, to a pool block of
// elements, and to an interned string. They carry the engine's ownership rules. In memory a
// pointer takes 8 bytes; in a scene-file record it is one 32-bit directory entry index.
class qxRefMetaField : public qxMetaField
{
    QX_DECLARE_META_FIELD(qxRefMetaField)
public:
    // The empty body gives _construct and _destruct no value, so they must be filled in before
    // anything reads them.
    qxRefMetaField() {}
    qxRefMetaField(qxMetaObject* meta, bool);

    int computeSize() override { return (int)sizeof(void*); }
    // The array kinds keep this value, because a run of pointers needs no stricter alignment than
    // one pointer.
    int computeRequiredAlignment() override { return (int)alignof(void*); }
    void commission(qxObject* obj) override;
    void decommission(qxObject* obj) override;
    int compare(const qxObject* a, const qxObject* b) override;
    qxStringRef getStringFromMemory(const void* mem, const qxDirectory* dir) override;
    int setMemoryByString(void* mem, const char* text, const qxDirectory* dir) override;
    int getIoSize(const qxObject* obj) override;
    // The source comes first here, while readRawFieldMemory takes the destination first. Two plain
    // void pointers passed in the wrong order still compile, so check the order at each call. The
    // two sides also advance differently: 8 bytes per pointer in memory against 4 in the record.
    int writeRawFieldMemory(const void* src, void* dst, const qxDirectory* dir, bool swap) override;
    int readRawFieldMemory(void* dst, const void* src, const qxDirectory* dir, bool swap) override;
    void endianSwapMemory(void* mem, int count) override;
    // Several references as text: each "{ Reference[ n ]" with its directory entry index.
    qxStringRef convertMemoryToString(const void* mem, int count, const qxDirectory* dir, const char* header,
                                      int width) override;
    int convertStringToMemory(const char* text, void* mem, int count, const qxDirectory* dir) override;

    // The pointer in a field.
    void* getPointer(const qxObject* obj) const;
    // Reports, once per message, a pointer that the directory being written does not hold.
    void reportNotInDirectory(const void* field, const void* pointer);
    // Const refers to the field description, not to the target: the call writes into obj.
    void setPointer(qxObject* obj, const void* value) const;

    static void dazRegisterInitialize();
    // Null until assigned, so code that uses these pointers must run after that. Subclasses
    // declare statics with the same names, such as k_destruct and k_refCounted. Those are separate
    // variables that hide the inherited ones, and filling one leaves the other as it was.
    static inline qxMetaField* k_construct = nullptr;
    static inline qxMetaField* k_destruct = nullptr;

    bool _construct;
    // Has a second effect on a single object reference: countsReferences() returns true when this
    // flag is set, even if _refCounted is false.
    bool _destruct;
};

// An untyped pointer, copied and compared as a value and never owned.
class qxRawRefMetaField : public qxRefMetaField
{
    QX_DECLARE_META_FIELD(qxRawRefMetaField)
public:
    qxRawRefMetaField() {}
    // The base constructor runs first, so this assignment decides the final _size. It has to agree
    // with computeSize(), which also gives sizeof(void*), or 8 bytes on a 64-bit build.
    qxRawRefMetaField(qxMetaObject* meta, bool b) : qxRefMetaField(meta, b) { _size = sizeof(void*); }
    static qxObject* instanceFunction(qxMemoryPool* pool)
    {
        return qxInstantiateFieldKind<qxRawRefMetaField>(pool);
    }

    void print(const qxObject* obj, unsigned int depth, const char* indent) override;
    int addToDirectory(qxObject* obj, qxDirectory* dir) override;
    // The address passed is that of the parameter, so the default's bytes are the pointer value
    // itself and not the data it points to. That address is valid only during the call.
    void setDefault(void* value) { setDefaultMemory(&value); }
};

// A reference to an engine object. It counts references when _refCounted or _destruct is set.
class qxObjectRefMetaField : public qxRefMetaField
{
    QX_DECLARE_META_FIELD(qxObjectRefMetaField)
public:
    qxObjectRefMetaField() {}
    qxObjectRefMetaField(qxMetaObject* meta, bool);
    static qxObject* instanceFunction(qxMemoryPool* pool)
    {
        return qxInstantiateFieldKind<qxObjectRefMetaField>(pool);
    }

    void userConstruct() override;
    void userDestruct() override;
    void construct(qxObject* obj) override;
    void destruct(qxObject* obj) override;
    void decommission(qxObject* obj) override;
    void setFromMemory(qxObject* obj, const void* src) override;
    void copyByReference(qxObject* dst, const qxObject* src) override;
    void copyByValue(qxObject* dst, const qxObject* src) override;
    void copyByValueShallow(qxObject* dst, const qxObject* src) override;
    void copyByReset(qxObject* dst, const qxObject* src) override;
    void resetByValue(qxObject* obj) override;
    void resetByReference(qxObject* obj) override;
    bool isAlikeCompareExactly(const qxObject* a, const qxObject* b) override;
    bool isAlikeCompareDeep(const qxObject* a, const qxObject* b) override;
    bool isAlikeCompareShallow(const qxObject* a, const qxObject* b) override;
    // The callback is a plain function pointer, so a lambda with captures cannot be passed. State
    // that the callback needs travels through data.
    void traverse(qxObject* obj, int (*fn)(qxObject*, qxMetaField*, void*), void* data) override;
    int readRawFieldMemory(void* dst, const void* src, const qxDirectory* dir, bool swap) override;
    void print(const qxObject* obj, unsigned int depth, const char* indent) override;

    // Not virtual, and the array kind inherits it unchanged. With _refCounted false and _destruct
    // true it returns true even for an array, whose own rule looks at _refCounted alone, so array
    // code must test that flag directly.
    bool countsReferences() const { return _refCounted || _destruct; }
    // The cast is unchecked: the slot must really hold a qxObject pointer or null. The caller gets
    // a plain pointer and no owning handle.
    qxObject* get(const qxObject* obj) const { return static_cast<qxObject*>(getPointer(obj)); }
    void set(qxObject* obj, qxObject* value) const;
    void setDefault(qxObject* value);
    static qxObjectRefMetaField* dynamicCast(qxObject* obj);

    static void dazRegisterInitialize();
    static inline qxMetaField* k_metaObject = nullptr;
    static inline qxMetaField* k_refCounted = nullptr;

    qxMetaObject* _metaObject;
    // Either this flag or _destruct is enough to make a single reference counted; see
    // countsReferences().
    bool _refCounted;

private:
    void copyObject(qxObject* dst, const qxObject* src, bool deep);
    bool alike(const qxObject* a, const qxObject* b, int kind);
};

// A pointer to a pool block of elements of one field type (_memType, a generic field).
class qxMemoryRefMetaField : public qxRefMetaField
{
    QX_DECLARE_META_FIELD(qxMemoryRefMetaField)
public:
    qxMemoryRefMetaField() {}
    qxMemoryRefMetaField(qxMetaObject* meta, bool);
    static qxObject* instanceFunction(qxMemoryPool* pool)
    {
        return qxInstantiateFieldKind<qxMemoryRefMetaField>(pool);
    }

    void construct(qxObject* obj) override;
    void destruct(qxObject* obj) override;
    void copyByReference(qxObject* dst, const qxObject* src) override;
    void copyByValue(qxObject* dst, const qxObject* src) override;
    void copyByValueShallow(qxObject* dst, const qxObject* src) override;
    void resetByValue(qxObject* obj) override;
    void resetByReference(qxObject* obj) override;
    bool isAlikeCompareExactly(const qxObject* a, const qxObject* b) override;
    bool isAlikeCompareDeep(const qxObject* a, const qxObject* b) override;
    bool isAlikeCompareShallow(const qxObject* a, const qxObject* b) override;
    void traverse(qxObject* obj, int (*fn)(qxObject*, qxMetaField*, void*), void* data) override;
    void print(const qxObject* obj, unsigned int depth, const char* indent) override;
    int addToDirectory(qxObject* obj, qxDirectory* dir) override;
    int readRawFieldMemory(void* dst, const void* src, const qxDirectory* dir, bool swap) override;

    // Classifies the block's elements. The class stores no such value and offers it through
    // elementKind(), so there is no cached copy to keep in step when the element field changes.
    enum ElementKind
    {
        kPlainElements,
        kObjectElements,
        kMemoryElements,
        kPointerElements
    };
    ElementKind elementKind() const;
    int elementSize() const;
    qxMemory* get(const qxObject* obj) const { return static_cast<qxMemory*>(getPointer(obj)); }
    // Check the result before using the block that get() returns for this field.
    qxResult allocateFieldMemory(qxObject* obj, unsigned int count, qxMemoryPool* pool);
    void releaseObjects(qxObject* obj);
    void refObjects(qxObject* obj);
    // Hands over the pointer to the block, not its elements. This function makes no copy of the
    // block, so it must outlive any use of the default.
    void setDefault(qxMemory* block) { setDefaultMemory(&block); }
    // Alignment types are named in the alignment table of the core's resource manager.
    void setAlignmentType(const char* name);
    const char* getAlignmentType() const;

    static void dazRegisterInitialize();
    static inline qxMetaField* k_memSize = nullptr;
    static inline qxMetaField* k_memType = nullptr;
    static inline qxMetaField* k_releaseOnCopy = nullptr;
    static inline qxMetaField* k_releaseOnReset = nullptr;
    static inline qxMetaField* k_refCounted = nullptr;
    static inline qxMetaField* k_alignmentType = nullptr;
    static inline qxMetaField* k_memTypeRef = nullptr;
    // This class declares no data member to match this pointer or k_resetMethod, unlike the others
    // in the list, such as k_memSize with _memSize.
    static inline qxMetaField* k_shallowCopyMethod = nullptr;
    static inline qxMetaField* k_resetMethod = nullptr;

    int _memSize;
    qxMetaField* _memType;
    bool _releaseOnCopy;
    bool _releaseOnReset;
    // Separate from the flag of the same name in qxObjectRefMetaField. The two classes are
    // siblings, so countsReferences() does not exist here and does not see this value.
    bool _refCounted;
    // Held as a number, while setAlignmentType() and getAlignmentType() deal in names. Use those
    // two rather than writing a number here by hand.
    int _alignmentType;
    qxMetaField* _memTypeRef;

private:
    void copyBlock(qxObject* dst, const qxObject* src, bool deep);
};

// An interned string (qxStringRef) in the instance.
class qxStringMetaField : public qxRefMetaField
{
    QX_DECLARE_META_FIELD(qxStringMetaField)
public:
    qxStringMetaField() {}
    qxStringMetaField(qxMetaObject* meta, bool);
    static qxObject* instanceFunction(qxMemoryPool* pool)
    {
        return qxInstantiateFieldKind<qxStringMetaField>(pool);
    }

    void userConstruct() override;
    void userDestruct() override;
    // Leaves the slot exactly as the instance memory holds it. Since set() assigns over the old
    // value, the slot must already contain a valid string reference by then.
    void construct(qxObject*) override {}
    void destruct(qxObject* obj) override;
    void decommission(qxObject* obj) override;
    void setFromMemory(qxObject* obj, const void* src) override;
    void resetByValue(qxObject* obj) override;
    void resetByReference(qxObject* obj) override;
    void copyByValue(qxObject* dst, const qxObject* src) override;
    void copyByReference(qxObject* dst, const qxObject* src) override;
    void copyByValueShallow(qxObject* dst, const qxObject* src) override;
    int compare(const qxObject* a, const qxObject* b) override;
    bool isAlikeCompareExactly(const qxObject* a, const qxObject* b) override;
    bool isAlikeCompareDeep(const qxObject* a, const qxObject* b) override;
    bool isAlikeCompareShallow(const qxObject* a, const qxObject* b) override;
    qxStringRef getStringFromMemory(const void* mem, const qxDirectory* dir) override;
    int setMemoryByString(void* mem, const char* text, const qxDirectory* dir) override;
    int getIoSize(const qxObject* obj) override;
    int writeRawFieldMemory(const void* src, void* dst, const qxDirectory* dir, bool swap) override;
    int readRawFieldMemory(void* dst, const void* src, const qxDirectory* dir, bool swap) override;
    // Both swap calls do nothing, so a generic pass that swaps an object's fields leaves the
    // string pointer intact. Reversing its bytes in a live instance would make it point to the
    // wrong place. The string array kind inherits this.
    void endianSwapMemory(void*, int) override {}
    void endianSwap(qxObject*) override {}
    void print(const qxObject* obj, unsigned int depth, const char* indent) override;

    qxStringRef get(const qxObject* obj) const { return *ref(obj); }
    // Goes through the assignment of qxStringRef, so whatever that type does with the old and new
    // value happens here. A raw byte copy into the slot would skip it.
    void set(qxObject* obj, qxStringRef value) const { *ref(obj) = value; }
    void setDefault(const char* text);

    static void dazRegisterInitialize();
    static inline qxMetaField* k_refCounted = nullptr;
    static inline qxMetaField* k_shallowCopyMethod = nullptr;
    // The flag itself is the _destruct inherited from qxRefMetaField; only this pointer is new,
    // and it hides the base's k_destruct.
    static inline qxMetaField* k_destruct = nullptr;

    bool _refCounted;

private:
    // Starts from an instance and lets fieldAddress() find the slot, whereas at() takes an address
    // that is already the slot. Passing an object to at() would treat the start of the object as a
    // string.
    qxStringRef* ref(const qxObject* obj) const { return static_cast<qxStringRef*>(fieldAddress(obj)); }
    // Drops const so that readers and writers can share one helper. Write through the result only
    // when the memory was writable to begin with.
    static qxStringRef* at(const void* mem) { return static_cast<qxStringRef*>(const_cast<void*>(mem)); }
    bool alike(const qxObject* a, const qxObject* b);
};

// The array kinds: _num pointers of the single kind, inside the instance.
class qxRawRefArrayMetaField : public qxRawRefMetaField
{
    QX_DECLARE_META_FIELD(qxRawRefArrayMetaField)
public:
    qxRawRefArrayMetaField() {}
    // The byte count is reduced to 16 bits, which limits _num. With 8-byte pointers, 3 elements
    // give 24, and 8191 elements give 65528, the largest count whose size comes back whole. The
    // other array kinds compute their size the same way and share the limit.
    int computeSize() override { return (unsigned short)(_num * (int)sizeof(void*)); }
    // Hides the one-argument setDefault() of the single kind, so a call on this type has to name
    // the element.
    void setDefault(unsigned int i, void* value);
    static void dazRegisterInitialize();
    static inline qxMetaField* k_num = nullptr;
    int _num;
};

// Counts references when _refCounted is set (_destruct alone does not count here).
class qxObjectRefArrayMetaField : public qxObjectRefMetaField
{
    QX_DECLARE_META_FIELD(qxObjectRefArrayMetaField)
public:
    qxObjectRefArrayMetaField() {}
    int computeSize() override { return (unsigned short)(_num * (int)sizeof(void*)); }
    void userDestruct() override {} // the default elements hold no reference
    void construct(qxObject* obj) override;
    void destruct(qxObject* obj) override;
    void decommission(qxObject* obj) override;
    void copyByReference(qxObject* dst, const qxObject* src) override;
    void copyByValue(qxObject* dst, const qxObject* src) override;
    void copyByValueShallow(qxObject* dst, const qxObject* src) override;
    void copyByReset(qxObject* dst, const qxObject* src) override;
    void resetByValue(qxObject* obj) override;
    void resetByReference(qxObject* obj) override;
    bool isAlikeCompareExactly(const qxObject* a, const qxObject* b) override;
    bool isAlikeCompareDeep(const qxObject* a, const qxObject* b) override;
    bool isAlikeCompareShallow(const qxObject* a, const qxObject* b) override;
    void traverse(qxObject* obj, int (*fn)(qxObject*, qxMetaField*, void*), void* data) override;
    int readRawFieldMemory(void* dst, const void* src, const qxDirectory* dir, bool swap) override;

    // The index is not checked and must lie in 0 to _num - 1. Element i sits i pointers past the
    // field address, so i = 2 reads at byte 16 on a 64-bit build. This overload hides the get()
    // without an index.
    qxObject* get(const qxObject* obj, int i) const { return elements(obj)[i]; }
    void set(qxObject* obj, int i, qxObject* value) const;
    void setDefault(unsigned int i, qxObject* value);
    static void dazRegisterInitialize();
    static inline qxMetaField* k_num = nullptr;
    int _num;

private:
    // The result is writable even when obj is const, so a caller that only reads must take care
    // not to store through it.
    qxObject** elements(const qxObject* obj) const { return static_cast<qxObject**>(fieldAddress(obj)); }
    void copyElements(qxObject* dst, const qxObject* src, bool deep);
    bool alikeElements(const qxObject* a, const qxObject* b, int kind);
};

// Of the instance operations only traversal is overridden here; construction, destruction, copy,
// reset and comparison run the code of the single kind.
class qxMemoryRefArrayMetaField : public qxMemoryRefMetaField
{
    QX_DECLARE_META_FIELD(qxMemoryRefArrayMetaField)
public:
    qxMemoryRefArrayMetaField() {}
    int computeSize() override { return (unsigned short)(_num * (int)sizeof(void*)); }
    void traverse(qxObject* obj, int (*fn)(qxObject*, qxMetaField*, void*), void* data) override;
    void setDefault(unsigned int i, qxMemory* value);
    static void dazRegisterInitialize();
    static inline qxMetaField* k_num = nullptr;
    int _num;
};

// Destruction, decommissioning and record input and output have array versions, while copy, reset
// and comparison come from the single kind. The inherited get() and set() take no index and reach
// the slot at the field address, which is element 0.
class qxStringArrayMetaField : public qxStringMetaField
{
    QX_DECLARE_META_FIELD(qxStringArrayMetaField)
public:
    qxStringArrayMetaField() {}
    int computeSize() override { return (unsigned short)(_num * (int)sizeof(void*)); }
    void userDestruct() override;
    void destruct(qxObject* obj) override;
    void decommission(qxObject* obj) override;
    int getIoSize(const qxObject* obj) override;
    int writeRawFieldMemory(const void* src, void* dst, const qxDirectory* dir, bool swap) override;
    int readRawFieldMemory(void* dst, const void* src, const qxDirectory* dir, bool swap) override;
    void setDefault(unsigned int i, qxStringRef value);
    static void dazRegisterInitialize();
    static inline qxMetaField* k_num = nullptr;
    int _num;
};

} // namespace Qon::Core
