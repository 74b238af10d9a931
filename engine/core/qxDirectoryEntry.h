#pragma once

#include "engine/core/qxMetaField.h"
#include "engine/core/qxObject.h"

namespace Qon::Core
{

class qxDirectory;
class qxQXBFile;

// One position of a directory: an engine object, a pool block, a raw pointer, or an object that
// lives in another directory. Its four fields are never stored, yet they count among the class's
// fields, so that the fields of the entry classes have the places the file format gives them.
class qxDirEntry : public qxNamedObject
{
    QX_DECLARE_CLASS(qxDirEntry)
public:
    enum ResolveMethod
    {
        kLocal = 0,
        kNameSpace = 1,
        kGlobal = 2
    };
    enum RefType
    {
        kObjectRef = 0,
        kMemoryRef = 1,
        kRawRef = 2
    };

    qxDirEntry() {}

    virtual void setRef(void* ref) { _ref = ref; }
    virtual qxDirEntry* share(qxQXBFile*) { return this; }
    virtual void refEntry(void*) {}
    virtual void releaseEntry(void*) {}
    virtual qxResult readSetup(qxQXBFile*) { return kSuccess; }
    virtual qxResult readPreRead(qxQXBFile*) { return kSuccess; }
    virtual qxResult readReadVersion3(qxQXBFile* file) { return readRead(file); }
    virtual qxResult readRead(qxQXBFile*) { return kSuccess; }
    virtual qxResult readMemorySpecial(qxQXBFile*) { return kSuccess; }
    virtual void readFinishConstruction(qxQXBFile*, bool) {}
    virtual void readPostRead(qxQXBFile*) {}
    virtual void writeMakeProxy(qxQXBFile*) {}
    virtual void writeComputeBufferSize(qxQXBFile*) {}
    virtual void writeWrite(qxQXBFile*) {}
    virtual qxResult writeMemorySpecial(qxQXBFile*) { return kSuccess; }
    virtual bool refNeedsEntryForPostFileReadCleanup() const { return false; }

    static qxDirEntry* dynamicCast(qxObject* object);
    static void dazRegisterInitialize();
    static inline qxMetaField* k_index = nullptr;
    static inline qxMetaField* k_resolveMethod = nullptr;
    static inline qxMetaField* k_refType = nullptr;
    static inline qxMetaField* k_ref = nullptr;

    int _index = -1;
    int _resolveMethod = kLocal;
    int _refType = kObjectRef;
    void* _ref = nullptr;
};

// Holds an engine object with one counted reference.
class qxObjectDirEntry : public qxDirEntry
{
    QX_DECLARE_CLASS(qxObjectDirEntry)
public:
    qxObjectDirEntry() {}

    void userDestruct() override;
    void setRef(void* ref) override;
    qxDirEntry* share(qxQXBFile* file) override;
    void refEntry(void* ref) override;
    void releaseEntry(void* ref) override;
    qxResult readSetup(qxQXBFile* file) override;
    qxResult readReadVersion3(qxQXBFile* file) override;
    qxResult readRead(qxQXBFile* file) override;
    void readFinishConstruction(qxQXBFile* file, bool concrete) override;
    void readPostRead(qxQXBFile* file) override;
    void writeMakeProxy(qxQXBFile* file) override;
    void writeComputeBufferSize(qxQXBFile* file) override;
    void writeWrite(qxQXBFile* file) override;

    qxObject* getObject() const { return static_cast<qxObject*>(_ref); }
    void setTypeMeta(qxMetaObject* meta);
    static qxObjectDirEntry* dynamicCast(qxObject* object);
    static void dazRegisterInitialize();
    static inline qxMetaField* k_typeMeta = nullptr;
    static inline qxMetaField* k_typeMetaName = nullptr;
    static inline qxMetaField* k_majorVersion = nullptr;
    static inline qxMetaField* k_minorVersion = nullptr;
    static inline qxMetaField* k_typeMetaIndex = nullptr;

    qxMetaObject* _typeMeta = nullptr; // counted
    qxStringRef _typeMetaName;
    int _majorVersion = 0;
    int _minorVersion = 0;
    int _typeMetaIndex;

private:
    // The class alone, without its name.
    void holdTypeMeta(qxMetaObject* meta);
    qxResult readRecord(qxQXBFile* file, bool version3);
};

// Holds a pool block of elements of one field type; the entry does not own the block.
class qxMemoryDirEntry : public qxDirEntry
{
    QX_DECLARE_CLASS(qxMemoryDirEntry)
public:
    qxMemoryDirEntry() {}

    qxDirEntry* share(qxQXBFile* file) override;
    qxResult readSetup(qxQXBFile* file) override;
    qxResult readRead(qxQXBFile* file) override;
    qxResult readMemorySpecial(qxQXBFile* file) override;
    void writeComputeBufferSize(qxQXBFile* file) override;
    qxResult writeMemorySpecial(qxQXBFile* file) override;
    bool refNeedsEntryForPostFileReadCleanup() const override;

    void setMemType(qxMetaField* prototype);
    // Takes a block: in files a block of references is one 32-bit word per element.
    void setBlock(qxMemory* block);
    bool holdsReferences() const;
    // Bytes of the block in memory.
    unsigned int memoryBytes() const;
    static qxMemoryDirEntry* dynamicCast(qxObject* object);
    static void dazRegisterInitialize();
    static inline qxMetaField* k_memSize = nullptr;
    static inline qxMetaField* k_memTypeSize = nullptr;
    static inline qxMetaField* k_memType = nullptr;
    static inline qxMetaField* k_memTypeIndex = nullptr;
    static inline qxMetaField* k_refCounted = nullptr;
    static inline qxMetaField* k_alignmentTypeIndex = nullptr;

    int _memSize;
    int _memTypeSize = -1;
    qxMetaField* _memType = nullptr; // a registered prototype, not counted
    int _memTypeIndex;
    bool _refCounted;
    int _alignmentTypeIndex;
};

// An object of another directory, found by that directory's name and an entry name there.
class qxExternalDirEntry : public qxDirEntry
{
    QX_DECLARE_CLASS(qxExternalDirEntry)
public:
    // Called with an entry that neither a directory nor a file resolves: it may set the entry's
    // reference itself.
    typedef bool (*LoadFunction)(qxExternalDirEntry* entry);

    qxExternalDirEntry() {}

    void userConstruct() override;
    void userDestruct() override;
    void setRef(void* ref) override;
    void refEntry(void* ref) override;
    void releaseEntry(void* ref) override;
    qxResult readSetup(qxQXBFile* file) override;
    // Finds the object in the core resource's directory of that name, else loads it; a found
    // object is also entered there under the entry name. Whether the entry is resolved.
    virtual bool resolve(LoadFunction loadFunction);
    // Reads the directory's file, by its name and then in the folder of the file that held the
    // entry, and takes the object of the entry name there (or of "root"). Whether it is resolved.
    virtual bool load(LoadFunction loadFunction);

    void setEntryName(const char* name) { _entryName = name; }
    void setDirectoryName(const char* name) { _directoryName = name; }
    static void dazRegisterInitialize();
    static inline qxMetaField* k_directoryName = nullptr;
    static inline qxMetaField* k_entryName = nullptr;
    static inline qxMetaField* k_entryIndex = nullptr;
    static inline qxMetaField* k_externalFilePath = nullptr;

    qxStringRef _directoryName;
    qxStringRef _entryName;
    int _entryIndex;
    qxStringRef _externalFilePath;
};

// An object that an info record of an external directory resolves by key.
class qxExternalInfoEntry : public qxDirEntry
{
    QX_DECLARE_CLASS(qxExternalInfoEntry)
public:
    qxExternalInfoEntry() {}
    qxResult readSetup(qxQXBFile* file) override;

    static void dazRegisterInitialize();
    static inline qxMetaField* k_key = nullptr;
    static inline qxMetaField* k_directoryIndex = nullptr;
    static inline qxMetaField* k_infoName = nullptr;

    qxStringRef _key;
    int _directoryIndex;
    qxStringRef _infoName;
};

// The object of entry number _entryIndex of external directory number _directoryIndex.
class qxExternalIndexedEntry : public qxDirEntry
{
    QX_DECLARE_CLASS(qxExternalIndexedEntry)
public:
    qxExternalIndexedEntry() {}
    qxResult readPreRead(qxQXBFile* file) override;

    static void dazRegisterInitialize();
    static inline qxMetaField* k_directoryIndex = nullptr;
    static inline qxMetaField* k_entryIndex = nullptr;
    static inline qxMetaField* k_entryType = nullptr;
    static inline qxMetaField* k_entryTypeIndex = nullptr;
    static inline qxMetaField* k_objectType = nullptr;
    static inline qxMetaField* k_objectTypeIndex = nullptr;

    int _directoryIndex;
    int _entryIndex;
    qxMetaObject* _entryType = nullptr; // counted
    int _entryTypeIndex;
    qxMetaObject* _objectType = nullptr; // counted
    int _objectTypeIndex;
};

} // namespace Qon::Core
