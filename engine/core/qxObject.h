#pragma once

#include <cstddef>

#include "engine/core/qxDazRegister.h"
#include "engine/core/qxMemory.h"
#include "engine/core/qxResult.h"
#include "engine/core/qxSmartPointer.h"
#include "engine/core/qxStringRef.h"

namespace Qon::Core
{

class qxMetaObject;
class qxMetaField;
class qxMemoryPool;
class qxDirectory;
class __internalObjectList;
class qxMetaObjectList;

// The root of every engine class. An object knows its class (_meta), counts the references held
// on it and knows the pool that holds its block (the reference word). Generic work (construction,
// reset, copy, comparison, printing, text access to fields) walks the field descriptions of its
// class, then calls one of the seventeen hooks below so that a class can complete it.
//
// Objects are created by their meta object from a pool and destroyed when the last reference is
// released; they are never deleted. The class's plain constructor only installs the table of
// virtual operations and initialises its own plain members; the field descriptions do the rest.
class qxObject
{
public:
    enum CopyMethod
    {
        kCopyShallow = 0,
        kCopyDeep = 1,
        kCopyConstruct = 2
    };
    enum : unsigned int
    {
        kRefCountMask = 0x7FFFFFu,
        kPoolIndexShift = 24
    };

    qxObject() {}
    qxObject(const qxObject&) {}
    qxObject& operator=(const qxObject&) { return *this; }
    // The bootstrap constructor: count 1, the pool index of the pool holding the block.
    qxObject(qxMetaObject* meta, bool);
    // Makes a plain qxObject whatever meta object is passed.
    explicit qxObject(qxMetaObject*);

    // The hooks, in slot order. All do nothing; the comparisons answer true.
    virtual void userAllocateFields(bool atCreation);
    virtual void userDeallocateFields();
    virtual void userCopyDeep(const qxObject* source);
    virtual void userCopyShallow(const qxObject* source);
    virtual bool userIsAlikeDeep(const qxObject* other) const;
    virtual bool userIsAlikeShallow(const qxObject* other) const;
    virtual void userInstantiate(bool fromFile);
    virtual void userRelease();
    virtual void userConstruct();
    virtual void userDestruct();
    virtual void userResetFields(bool atCreation);
    virtual void preWrite();
    virtual void postRead();
    virtual void postFileRead();
    virtual void clean();
    virtual void makeAbstract(qxMetaObject* writtenAs);
    virtual void makeConcrete(qxMetaObject* storedAs);

    // Reference counting: single inline steps; only the last release calls a function.
    void ref() const { ++_refCount; }
    void release() const
    {
        if (((--_refCount) & kRefCountMask) == 0)
            internalRelease();
    }
    unsigned int getRefCount() const { return _refCount & kRefCountMask; }
    unsigned int getMemoryPoolIndex() const { return _refCount >> kPoolIndexShift; }
    void setMemoryPoolIndex(unsigned int index)
    {
        _refCount = (_refCount & 0x00FFFFFFu) | (index << kPoolIndexShift);
    }
    void internalRelease() const;

    // Creation. constructInPlace runs the class's constructor on the object part of a block
    // (which installs its table of virtual operations) and then constructDerived: meta object,
    // count 1, pool index, field construction and reset, userConstruct and userInstantiate.
    static qxObject* constructInPlace(void* object, qxMetaObject* meta);
    void constructDerived(qxMetaObject* meta);
    void commission();
    void construct();
    void destruct();
    void decommission();
    void resetFields();
    void resetField(qxMetaField* field);
    static void addMetaFields();

    static qxObject* _instantiate();
    static qxObject* _instantiate(qxMemoryPool* pool);

    // Type queries.
    bool isOfType(const qxMetaObject* meta) const;
    bool isOfExactType(const qxMetaObject* meta) const { return _meta == meta; }
    qxMetaObject* getMeta() const { return _meta; }
    // The start of the object's block: its run-time field area lies in front of it.
    void* getClassStorage() const;
    // Whether the object has storage for a field of its class: a run-time field appended after
    // the object was made has none, and the object is never read or written there.
    bool holdsField(const qxMetaField* field) const;
    qxMemoryPool* getMemoryPool() const;

    // Copies and comparisons.
    qxObject* createCopy(CopyMethod method) const;
    qxObject* createCopyFromMemoryPool(qxMemoryPool* pool, CopyMethod method) const;
    qxSmartPointer<qxObject> createCopyRef(CopyMethod method) const;
    qxSmartPointer<qxObject> createCopyRefFromMemoryPool(qxMemoryPool* pool, CopyMethod method) const;
    static qxSmartPointer<qxObject> createCopyRef(qxObject* source, CopyMethod method);
    void copy(const qxObject* source, CopyMethod method);
    void copyShallow(const qxObject* source);
    void copyDeep(const qxObject* source);
    void copyConstruct(const qxObject* source);
    bool isAlikeExactly(const qxObject* other) const;
    bool isAlikeDeep(const qxObject* other) const;
    bool isAlikeShallow(const qxObject* other) const;

    // Scene-file records: size, writing, and reading in the current and the version 1-3 forms;
    // creating an empty object for the reader and completing it after its record was read.
    int getIoSize() const;
    int writeToMemory(void* buffer, qxDirectory* directory, qxMetaObjectList* classes, bool swap);
    int readFromMemory(const void* record, qxDirectory* directory, qxMetaObjectList* classes, bool swap);
    int readFromMemoryVersion3(const void* record, qxDirectory* directory, qxMetaObjectList* classes,
                               bool swap);
    void constructDerivedFromFile(qxMetaObject* meta);
    void finishConstructDerivedFromFile(qxMetaObject* storedClass);
    // The class whose fields and name a record is written with (the write proxy's, when any).
    qxMetaObject* getWriteClass() const;

    // Fields as a whole.
    void traverseFields(int (*visit)(qxObject*, qxMetaField*, void*), void* data);
    const char* getFieldByString(qxMetaField* field) const;
    int setFieldByString(const char* name, const char* value);
    void printFields(unsigned int depth, const char* indent);

    // Memory in the object's own pool.
    qxMemory* malloc(size_t size) const;
    qxMemory* mallocAligned(unsigned int size, unsigned short alignment) const;
    qxMemory* calloc(unsigned int count, unsigned int size) const;
    qxMemory* callocAligned(unsigned int count, unsigned int size, unsigned short alignment) const;
    qxMemory* realloc(void* block, unsigned int size) const;
    qxMemory* reallocAligned(void* block, unsigned int size, unsigned short alignment) const;
    void free(void* block) const;
    char* strdup(const char* text) const;
    qxMemory* mallocTracked(size_t size, QX_TRACKING_PARAMS) const;
    qxMemory* mallocAlignedTracked(unsigned int size, unsigned short alignment, QX_TRACKING_PARAMS) const;
    qxMemory* callocTracked(unsigned int count, unsigned int size, QX_TRACKING_PARAMS) const;
    qxMemory* callocAlignedTracked(unsigned int count, unsigned int size, unsigned short alignment,
                                   QX_TRACKING_PARAMS) const;
    qxMemory* reallocTracked(void* block, unsigned int size, QX_TRACKING_PARAMS) const;
    qxMemory* reallocAlignedTracked(void* block, unsigned int size, unsigned short alignment,
                                    QX_TRACKING_PARAMS) const;
    void freeTracked(void* block, QX_TRACKING_PARAMS) const;
    char* strdupTracked(const char* text, QX_TRACKING_PARAMS) const;

    // Raw memory for an instance: prefix + size bytes from a pool (null: the current pool); the
    // answer is the address after the prefix. Used by the factories and retrieveVTablePointer.
    static void* allocateInstanceMemory(size_t size, size_t prefix, qxMemoryPool* pool);
    static void freeInstanceMemory(void* object, size_t prefix);

    // The root of the registration family, written by hand.
    static qxMetaObject* _Meta;
    static inline qxMetaField* k_meta = nullptr;
    static inline qxMetaField* k_refCount = nullptr;
    static inline qxMetaField* k_memPoolIndex = nullptr;
    static void dazRegister();
    static qxSmartPointer<__internalObjectList> dazRegisterInternal();
    static qxObject* _instantiateFromPool(qxMemoryPool* pool);
    static void* retrieveVTablePointer();
    static qxObject* placementConstruct(void* memory);
    static qxMetaObject* getClassTypeSafe();
    static qxMetaObject* getClassMetaSafe();
    static qxMetaObject* getClassTypeLazy();
    static qxMetaObject* getClassMeta();

    qxMetaObject* _meta;
    mutable unsigned int _refCount; // bits 0-22 count, 23 zero, 24-31 pool index
    // Bytes of run-time field storage in front of the object, fixed when it was made: its class
    // may gain run-time fields later, which objects made before do not carry.
    unsigned int _runTimeArea = 0;

private:
    // The first field of an object after qxObject's own three.
    int firstField() const;
};

// An engine object with an interned name.
class qxNamedObject : public qxObject
{
    QX_DECLARE_CLASS(qxNamedObject)
public:
    qxNamedObject() {}
    void setName(const char* name);
    const char* getName() const { return _name.c_str(); }
    static void dazRegisterInitialize();
    static inline qxMetaField* k_name = nullptr;

    qxStringRef _name;
};

} // namespace Qon::Core
