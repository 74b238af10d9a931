#pragma once

#include "engine/core/qxDirectoryEntry.h"
#include "engine/core/qxObjectList.h"

namespace Qon::Core
{

class qxDirectory;

// A named record through which other directories can refer to objects of its directory.
class qxInfo : public qxNamedObject
{
    QX_DECLARE_CLASS(qxInfo)
public:
    qxInfo() {}
    virtual bool attemptResolve(qxDirectory* directory, void* pointer);
    virtual void* resolve(const char* key);
    // Adds to the directory an entry standing for an object this record publishes under key.
    bool publish(qxDirectory* directory, const char* key, void* pointer);

    static void dazRegisterInitialize();
    static inline qxMetaField* k_resolveState = nullptr;

    qxDirectory* _directory = nullptr; // the directory whose info list holds the record
    bool _resolveState;
};

QX_DECLARE_OBJECT_LIST(qxInfoList, qxTObjectList, qxInfo)

// An info record that publishes named objects.
class qxNamedObjectInfo : public qxInfo
{
    QX_DECLARE_CLASS(qxNamedObjectInfo)
public:
    qxNamedObjectInfo() {}
    bool attemptResolve(qxDirectory* directory, void* pointer) override;
    void* resolve(const char* key) override;
    // Appends unless null, nameless, or already held by pointer or by name.
    void appendUnique(qxNamedObject* object);
    void remove(const char* name);
    void remove(qxNamedObject* object);
    // The first published object of that name, null for none.
    qxNamedObject* find(const char* name) const;

    static void dazRegisterInitialize();
    static inline qxMetaField* k_objects = nullptr;

    qxNamedObjectList* _objects;
};

// A directory: entries in ascending order of the address they hold, info records and the other
// directories this one depends on.
class qxDirectory : public qxTObjectList<qxDirEntry>
{
    QX_DECLARE_CLASS(qxDirectory)
public:
    qxDirectory() {}

    void userAllocateFields(bool atCreation) override;
    void userDestruct() override;
    virtual bool resolveExternal(qxExternalDirEntry* entry);

    // Adding: each answers the new entry's position, or -1 for null or a pointer already held.
    int addObject(qxObject* object, const char* name, int resolveMethod);
    int addObjectRef(qxObject* object, const char* name, int resolveMethod);
    int addMemoryRef(void* block, qxMetaField* type, int alignmentIndex, const char* name, int resolveMethod,
                     bool counted);
    int addRawRef(void* pointer, const char* name, int resolveMethod);
    int addGlobalRef(const char* name, void* pointer);
    int addExternalRef(const char* directoryName, const char* name, qxObject* object);
    // The object of entry entryIndex of external directory directoryIndex; -1 as well when there is
    // no such entry.
    int addExternalIndexedRef(int directoryIndex, int entryIndex, qxObject* object);
    int insertEntry(qxDirEntry* entry);
    void addExternalDependency(qxDirectory* directory);

    // Looking up. Positions outside the directory answer null.
    // A read directory may keep one entry object for several equal positions; these hand out the
    // entry pointed at the asked position's reference, with its index.
    qxDirEntry* get(int position) const;
    qxDirEntry* getShared(int position) const { return get(position); }
    void* getRef(int position) const;
    bool isSharingEntries() const { return _refList != nullptr; }
    // Gives every position its own entry again, holding its own reference; changes to the
    // directory's order or contents need that.
    void unshareEntries();
    // The pointer of a position as a reference field of the given kind may hold it: an object
    // reference takes only an object entry's object (of the class when one is given), a memory
    // reference only a memory entry's block; null otherwise.
    void* resolveIndex(int position, int refType, const qxMetaObject* objectClass) const;
    bool contains(const void* pointer) const { return findPosition(pointer) >= 0; }
    // The entry index a record stores for a pointer: -1 without a directory, for null, or when
    // no entry holds it.
    static int entryIndexOf(const qxDirectory* directory, const void* pointer);
    // The position of the entry holding the pointer, -1 when none does.
    int findPosition(const void* pointer) const;
    qxDirEntry* findEntryByEntryRef(const void* pointer) const;
    qxDirEntry* findEntryByEntryName(const char* name) const;
    void* findRefByEntryName(const char* name) const;
    qxObject* findObjectRefByEntryName(const char* name) const;
    void* findMemoryRefByEntryName(const char* name) const;
    qxObject* findObjectRefByObjectName(const char* name) const;
    qxInfo* getInfo(int position) const;
    qxInfo* getInfo(const char* name) const;
    int getInfoCount() const;
    int getEntryCount() const { return getCount(); }

    // Changing.
    int remove(const void* pointer);
    int remove(const char* name);
    void appendInfo(qxInfo* info);
    void insertInfo(int position, qxInfo* info);
    void removeInfo(qxInfo* info);
    void removeInfo(const char* name);
    int replaceObjectInstance(qxObject* oldObject, qxObject* newObject);
    void makeAllConcrete();
    void setDirectoryName(const char* name) { _name = name; }
    const char* getDirectoryName() const { return _name.c_str(); }
    bool attemptResolve(qxDirectory* directory, void* pointer);
    // Sorts the entries by the address they hold and renumbers them.
    void sortByRef();

    qxObjectList* getExternalDirectoryList() const { return _externalDirectoryList; }
    qxInfoList* getInfoList() const { return _infoList; }

    static qxDirectory* dynamicCast(qxObject* object);
    static void dazRegisterInitialize();
    static inline qxMetaField* k_name = nullptr;
    static inline qxMetaField* k_externalDirectoryList = nullptr;
    static inline qxMetaField* k_infoList = nullptr;
    static inline qxMetaField* k_sharingState = nullptr;
    static inline qxMetaField* k_loadPendingState = nullptr;
    static inline qxMetaField* k_validState = nullptr;
    static inline qxMetaField* k_compatibleState = nullptr;
    static inline qxMetaField* k_loadedRefCount = nullptr;
    static inline qxMetaField* k_concreteState = nullptr;
    static inline qxMetaField* k_metaFieldPerObjectIndices = nullptr;

    qxStringRef _name;
    qxObjectList* _externalDirectoryList;
    qxInfoList* _infoList;
    bool _sharingState;
    bool _loadPendingState;
    bool _validState;
    bool _compatibleState;
    int _loadedRefCount;
    bool _concreteState;
    qxShortListList* _metaFieldPerObjectIndices;
    // While entries are shared: the reference of each position, one hold each (taken and given
    // back through the position's entry).
    qxPointerList* _refList = nullptr;
    qxObject* _managingResource = nullptr;

protected:
    // The position at which an entry for the pointer belongs; found tells whether one is there.
    int searchPosition(const void* pointer, bool& found) const;
    // Gives back each position's hold on its reference and ends the sharing.
    void releaseSharedRefs();
    int place(qxDirEntry* entry);
};

QX_DECLARE_OBJECT_LIST(qxDirectoryList, qxTObjectList, qxDirectory)

} // namespace Qon::Core
