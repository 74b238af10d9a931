/*
 * Keeps a table of entries ordered by the address each one holds, plus info records that let
 * another directory refer to an object here by key instead of taking it in. addObject walks an
 * object's fields; the visitor first asks the external directories' info records to publish each
 * object and adds a local entry only if none does. New entries end up in place, which finds the
 * slot by binary search. While _refList is set, one entry object may serve several positions and
 * the list holds the references, so get writes a position's reference into the entry before
 * returning it. Adding, removing and sorting therefore begin with unshareEntries.
 */
#include "engine/core/qxDirectory.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine/core/qxDataList.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxObjectList.h"
#include "engine/core/qxQXBFile.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxResource.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

// ---- qxInfo

static const qxVoidFunction qxInfo_regDependents[] = {&qxDirectory::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxInfo, qxNamedObject, &qxInfo::dazRegisterInitialize, nullptr, qxInfo_regDependents)
QX_IMPLEMENT_ELEMENT_LIST(qxInfoList, qxObjectList)
QX_IMPLEMENT_ELEMENT_LIST(qxDirectoryList, qxObjectList)

void qxInfo::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxInfo, _resolveState, qxBoolMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    // Records take part in resolving by default; qxDirectory::attemptResolve skips those whose
    // flag has been cleared.
    declared.as<qxBoolMetaField>(0)->setDefault(true);
    declared.complete();
}

namespace
{
bool isObjectRefField(const qxMetaField* field)
{
    // A null class pointer on either side gives false instead of reaching isOfType.
    return qxObjectRefMetaField::_Meta && field->_meta && field->_meta->isOfType(qxObjectRefMetaField::_Meta);
}
} // namespace

// The entry goes into the directory passed in, the one that needs the reference, not into the
// record's own _directory. True means that an entry was added; a pointer already held, a failed
// allocation or a refused insertion all give false.
bool qxInfo::publish(qxDirectory* directory, const char* key, void* pointer)
{
    if (directory->contains(pointer))
        return false;
    qxSmartPointer<qxExternalInfoEntry> entry;
    entry.adopt(qxExternalInfoEntry::_instantiateFromPool(directory->getMemoryPool()));
    if (!entry)
        return false;
    qxObjectList* externals = directory->_externalDirectoryList;
    // The record's own directory is stored as its position in the receiving directory's external
    // list: with externals A and B and a record of B, the index is 1. It is -1 when there is no
    // list or the directory is not in it.
    entry->_directoryIndex = externals ? externals->find(_directory) : -1;
    entry->_infoName = _name;
    entry->_key = key;
    // qxDirectory::resolveIndex compares this kind with the requested one, so an entry without it
    // would not resolve as an object.
    entry->_refType = qxDirEntry::kObjectRef;
    entry->setRef(pointer);
    return directory->insertEntry(entry.get()) >= 0;
}

// Publishes, under the field's name, an object that one of the record's object fields holds.
bool qxInfo::attemptResolve(qxDirectory* directory, void* pointer)
{
    for (int i = 0; i < _meta->getMetaFieldCount(); ++i)
    {
        qxMetaField* field = _meta->getIndexedMetaField(i);
        // The order of the tests matters: the cast is valid only for a reference field, and the
        // field is read only once holdsField has confirmed that this record has it. The first
        // matching field decides the result, even if publish then returns false.
        if (isObjectRefField(field) && holdsField(field) &&
            static_cast<qxRefMetaField*>(field)->getPointer(this) == pointer)
            return publish(directory, field->getFieldName(), pointer);
    }
    return false;
}

// Only reference fields are read: any other field's bytes are not a pointer.
void* qxInfo::resolve(const char* key)
{
    if (!key)
        return nullptr;
    qxMetaField* field = _meta->getMetaField(key);
    // This accepts every kind of qxRefMetaField, whereas attemptResolve above looks only at
    // qxObjectRefMetaField.
    if (!field || !qxRefMetaField::_Meta || !field->_meta || !field->_meta->isOfType(qxRefMetaField::_Meta))
        return nullptr;
    return static_cast<qxRefMetaField*>(field)->getPointer(this);
}

// ---- qxNamedObjectInfo

static const qxVoidFunction qxNamedObjectInfo_regDependents[] = {&qxNamedObjectList::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxNamedObjectInfo, qxInfo, &qxNamedObjectInfo::dazRegisterInitialize, nullptr,
                   qxNamedObjectInfo_regDependents)

void qxNamedObjectInfo::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxNamedObjectInfo, _objects, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    // The index passed to as is the field's position in the array above and must follow any
    // reordering there.
    qxObjectRefMetaField* objects = declared.as<qxObjectRefMetaField>(0);
    objects->_metaObject = qxNamedObjectList::getClassTypeSafe();
    objects->_construct = true;
    objects->_destruct = true;
    declared.complete();
}

// The first exact, case-sensitive match wins; null elements and objects without a name are passed
// over.
qxNamedObject* qxNamedObjectInfo::find(const char* name) const
{
    if (!name || !_objects)
        return nullptr;
    for (int i = 0; i < _objects->getCount(); ++i)
        if (qxNamedObject* object = _objects->get(i);
            object && object->getName() && std::strcmp(object->getName(), name) == 0)
            return object;
    return nullptr;
}

bool qxNamedObjectInfo::attemptResolve(qxDirectory* directory, void* pointer)
{
    // The pointer arrives untyped. Finding it in _objects is what justifies treating it as a
    // qxNamedObject and reading its name for the key.
    if (_objects && _objects->find(static_cast<qxObject*>(pointer)) >= 0)
        return publish(directory, static_cast<qxNamedObject*>(pointer)->getName(), pointer);
    // Objects outside the list can still match one of the record's own reference fields; the list
    // itself does, since _objects is a declared field.
    return qxInfo::attemptResolve(directory, pointer);
}

// Listed objects take precedence over fields: if an object has the same name as a field, the key
// yields the object.
void* qxNamedObjectInfo::resolve(const char* key)
{
    if (qxNamedObject* object = find(key))
        return object;
    return qxInfo::resolve(key);
}

void qxNamedObjectInfo::appendUnique(qxNamedObject* object)
{
    // Names have to stay unique here because find stops at the first match: a second object with
    // the same name could not be reached by key.
    if (!object || !object->getName() || !_objects || _objects->find(object) >= 0 || find(object->getName()))
        return;
    _objects->append(object);
}

void qxNamedObjectInfo::remove(const char* name)
{
    // Takes out one object at most, the first that find returns for the name.
    if (qxNamedObject* object = find(name))
        remove(object);
}

void qxNamedObjectInfo::remove(qxNamedObject* object)
{
    if (_objects && object)
        _objects->removeByValue(object);
}

// ---- qxDirectory

static const qxVoidFunction qxDirectory_dependents[] = {&qxDirEntry::dazRegister,
                                                        &qxDirectoryList::dazRegister,
                                                        &qxInfoList::dazRegister,
                                                        &qxResource::dazRegister,
                                                        &qxShortListList::dazRegister,
                                                        &qxPointerList::dazRegister,
                                                        [] { qxDirEntry::getClassTypeSafe(); },
                                                        [] { qxObjectDirEntry::getClassTypeSafe(); },
                                                        [] { qxMemoryDirEntry::getClassTypeSafe(); },
                                                        [] { qxExternalDirEntry::getClassTypeSafe(); },
                                                        [] { qxExternalIndexedEntry::getClassTypeSafe(); },
                                                        [] { qxExternalInfoEntry::getClassTypeSafe(); },
                                                        [] { qxInfo::getClassTypeSafe(); },
                                                        [] { qxNamedObjectInfo::getClassTypeSafe(); },
                                                        nullptr};

QX_IMPLEMENT_CLASS(qxDirectory, qxObjectList, &qxDirectory::dazRegisterInitialize, nullptr,
                   qxDirectory_dependents)

void qxDirectory::dazRegisterInitialize()
{
    // The numbers given to declared.as below are positions in this array, so a field inserted in
    // the middle shifts them: 3 is _sharingState, 5 is _validState and 9 is
    // _metaFieldPerObjectIndices.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxDirectory, _name, qxStringMetaField),
        QX_FIELD(qxDirectory, _externalDirectoryList, qxObjectRefMetaField),
        QX_FIELD(qxDirectory, _infoList, qxObjectRefMetaField),
        QX_FIELD(qxDirectory, _sharingState, qxBoolMetaField),
        QX_FIELD(qxDirectory, _loadPendingState, qxBoolMetaField),
        QX_FIELD(qxDirectory, _validState, qxBoolMetaField),
        QX_FIELD(qxDirectory, _compatibleState, qxBoolMetaField),
        QX_FIELD(qxDirectory, _loadedRefCount, qxIntMetaField),
        QX_FIELD(qxDirectory, _concreteState, qxBoolMetaField),
        QX_FIELD(qxDirectory, _metaFieldPerObjectIndices, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxObjectRefMetaField* externals = declared.as<qxObjectRefMetaField>(1);
    externals->_metaObject = qxObjectList::getClassTypeSafe();
    externals->_construct = true;
    externals->_destruct = true;
    qxObjectRefMetaField* infos = declared.as<qxObjectRefMetaField>(2);
    infos->_metaObject = qxInfoList::getClassTypeSafe();
    infos->_construct = true;
    infos->_destruct = true;
    declared.as<qxBoolMetaField>(3)->setDefault(true);
    declared.as<qxBoolMetaField>(5)->setDefault(true);
    qxObjectRefMetaField* indices = declared.as<qxObjectRefMetaField>(9);
    indices->_metaObject = qxShortListList::getClassTypeSafe();
    // Only _destruct is set for this list, while the external and info lists above are marked for
    // construction as well.
    indices->_destruct = true;
    declared.complete();
}

// Gives null for a null object or one of another class. The external list is a plain object list,
// so its elements go through this check before they are used as directories.
qxDirectory* qxDirectory::dynamicCast(qxObject* object)
{
    return object && object->isOfType(getClassTypeSafe()) ? static_cast<qxDirectory*>(object) : nullptr;
}

// The empty body replaces the inherited one; it does not call it.
void qxDirectory::userAllocateFields(bool) {}

// The directories this one depends on were loaded for it through its resource and go back to
// it; a resource that is not the core's may be gone already, so only the core's is told. Info
// records must not point back at a directory that no longer exists.
void qxDirectory::userDestruct()
{
    // This has to come while the entries are still in the list, because each position's hold is
    // given back through its entry.
    releaseSharedRefs();
    qxResource* resource = qxResource::getGlobalResource();
    // _managingResource is only compared by address and not followed, so it does no harm here if
    // that resource is already gone.
    if (resource && _managingResource == resource && _externalDirectoryList)
        for (int i = 0; i < _externalDirectoryList->getCount(); ++i)
            if (qxDirectory* dependency = dynamicCast(_externalDirectoryList->get(i)))
                resource->unload(dependency->getDirectoryName());
    if (!_infoList || !_infoList->getData())
        return;
    // The test on _directory leaves alone a record that has since been inserted into another
    // directory and points there.
    for (int i = 0; i < _infoList->getCount(); ++i)
        if (qxInfo* info = _infoList->get(i); info && info->_directory == this)
            info->_directory = nullptr;
}

// Lower-bound binary search. With entries at 0x10, 0x20 and 0x40 and a pointer of 0x30, mid 1
// moves low to 2, mid 2 moves high to 2, and the result is 2 with found false: the slot before
// 0x40. It needs ascending entries whose own _ref is current, so it must not be used while entries
// are shared. A null entry counts as address zero.
int qxDirectory::searchPosition(const void* pointer, bool& found) const
{
    int low = 0;
    int high = getCount();
    found = false;
    while (low < high)
    {
        // Written this way, the midpoint cannot overflow as low + high could.
        int mid = low + (high - low) / 2;
        const qxDirEntry* entry = qxTObjectList<qxDirEntry>::get(mid);
        const void* at = entry ? entry->_ref : nullptr;
        if (at == pointer)
        {
            found = true;
            return mid;
        }
        // The comparison goes through uintptr_t because C++ does not define a useful order for
        // pointers to unrelated objects.
        if (reinterpret_cast<uintptr_t>(at) < reinterpret_cast<uintptr_t>(pointer))
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

int qxDirectory::findPosition(const void* pointer) const
{
    if (!pointer)
        return -1;
    // While entries are shared, an entry's _ref is only what the last get wrote there, so the list
    // is searched instead, position by position.
    if (_refList)
    {
        // The shorter length bounds the loop, as the two lists need not be equally long.
        int n = std::min(getCount(), _refList->getCount());
        for (int i = 0; i < n; ++i)
            if (_refList->get(i) == pointer)
                return i;
        return -1;
    }
    // A hit usually costs a binary search, but a miss is confirmed by a pass over all entries.
    // Each add of a new pointer pays for that pass through contains.
    bool found;
    int position = searchPosition(pointer, found);
    if (found)
        return position;
    // Entries inserted out of order (by a reader or by hand) are still found.
    for (int i = 0; i < getCount(); ++i)
        if (const qxDirEntry* entry = qxTObjectList<qxDirEntry>::get(i); entry && entry->_ref == pointer)
            return i;
    return -1;
}

int qxDirectory::entryIndexOf(const qxDirectory* directory, const void* pointer)
{
    return (directory && pointer) ? directory->findPosition(pointer) : -1;
}

// Common end of the adding methods. The returned position holds only until the next change: an
// entry placed at 2 moves to 3 when a lower address is added.
int qxDirectory::place(qxDirEntry* entry)
{
    // The search below reads each entry's own _ref, which is reliable only once the entries are no
    // longer shared.
    unshareEntries();
    bool found;
    int position = searchPosition(entry->_ref, found);
    // The caller still has its own hold on a refused entry and has to let go of it; the adding
    // methods here do so through their smart pointers.
    if (found)
        return -1;
    insert(position, entry);
    entry->_index = position;
    return position;
}

int qxDirectory::insertEntry(qxDirEntry* entry)
{
    // contains also finds entries that are out of order, which the binary search in place could
    // miss.
    if (!entry || contains(entry->_ref))
        return -1;
    return place(entry);
}

// Entries store positions in this list as _directoryIndex, so a dependency goes at the end, where
// it does not shift earlier ones.
void qxDirectory::addExternalDependency(qxDirectory* directory)
{
    if (_externalDirectoryList)
        _externalDirectoryList->append(directory);
}

namespace
{

// Carries the receiving directory through the untyped data argument of traverseFields.
struct qxCollect
{
    qxDirectory* directory;
};

// Visits objects (field null) and their fields: an object held already or published by an info
// record of an external directory is not descended into.
int addToDirectoryVisit(qxObject* object, qxMetaField* field, void* data)
{
    qxDirectory* directory = static_cast<qxCollect*>(data)->directory;
    if (!field)
    {
        // This also ends cycles: an object is added before its fields are visited, so when a child
        // refers back to its parent the parent is already held.
        if (!object || directory->contains(object))
            return qxMetaField::kTerminate;
        // External directories are asked in list order and the first to publish wins. Success
        // leaves an entry for the object in this directory, so later visits stop at the contains
        // test above.
        if (qxObjectList* externals = directory->_externalDirectoryList)
            for (int i = 0; i < externals->getCount(); ++i)
                if (qxDirectory* other = qxDirectory::dynamicCast(externals->get(i)))
                    if (other->attemptResolve(directory, object))
                        return qxMetaField::kTerminate;
        // Every object starts out nameless and local; addObject afterwards gives the root its
        // requested name and resolve method.
        directory->addObjectRef(object, nullptr, qxDirEntry::kLocal);
        return qxMetaField::kContinue;
    }
    // A negative result from the field ends the descent at that field.
    return field->addToDirectory(object, directory) < 0 ? qxMetaField::kTerminate : qxMetaField::kContinue;
}

} // namespace

namespace
{

// A new entry of class E from the directory's pool with its name and resolve method, or null.
template <class E, class Pool> qxSmartPointer<E> newEntry(Pool* pool, const char* name, int resolveMethod)
{
    qxSmartPointer<E> entry;
    entry.adopt(E::_instantiateFromPool(pool));
    if (entry)
    {
        entry->setName(name);
        entry->_resolveMethod = resolveMethod;
    }
    return entry;
}

} // namespace

// Adds the object and what can be reached through its fields. For an object already held, nothing
// is walked again and only its name and resolve method are updated.
int qxDirectory::addObject(qxObject* object, const char* name, int resolveMethod)
{
    if (!object)
        return -1;
    qxCollect collect{this};
    object->traverseFields(&addToDirectoryVisit, &collect);
    // The position is looked up after the walk because children may have shifted the root: a root
    // at 0x40 is first placed at 0, then a child at 0x20 takes 0 and the root moves to 1.
    int position = findPosition(object);
    if (position >= 0)
    {
        qxDirEntry* entry = get(position);
        // A null name keeps the name the entry already has, while the resolve method is
        // overwritten in every case.
        if (name)
            entry->setName(name);
        entry->_resolveMethod = resolveMethod;
    }
    return position;
}

// Adds this one object without visiting its fields; addObject does the walking.
int qxDirectory::addObjectRef(qxObject* object, const char* name, int resolveMethod)
{
    if (!object || contains(object))
        return -1;
    object->clean();
    if (_meta->isOfType(qxQXBFile::getClassTypeSafe()) && object->_meta->_writeProxy)
    {
        // Clearing the flag is what lets a later makeAllConcrete do its work, since it returns at
        // once while the flag is set.
        _concreteState = false;
        if (qxMetaObject* proxy = object->_meta->_writeProxy())
            object->makeAbstract(proxy);
    }
    // The smart pointer holds the entry until return. If place refuses it, the entry goes with the
    // pointer; otherwise the list's own hold keeps it.
    auto entry = newEntry<qxObjectDirEntry>(getMemoryPool(), name, resolveMethod);
    if (!entry)
        return -1;
    entry->_refType = qxDirEntry::kObjectRef;
    entry->setRef(object);
    // Read after the possible makeAbstract call, so this is the class the object has at that
    // point.
    entry->setTypeMeta(object->_meta);
    return place(entry.get());
}

int qxDirectory::addMemoryRef(void* block, qxMetaField* type, int alignmentIndex, const char* name,
                              int resolveMethod, bool counted)
{
    if (!block || contains(block))
        return -1;
    auto entry = newEntry<qxMemoryDirEntry>(getMemoryPool(), name, resolveMethod);
    if (!entry)
        return -1;
    entry->_refType = qxDirEntry::kMemoryRef;
    // A block given without a type is recorded as characters.
    entry->setMemType(type ? type : qxCharMetaField::_MetaField);
    entry->setBlock(static_cast<qxMemory*>(block));
    entry->_alignmentTypeIndex = alignmentIndex;
    entry->_refCounted = counted;
    return place(entry.get());
}

int qxDirectory::addRawRef(void* pointer, const char* name, int resolveMethod)
{
    if (!pointer || contains(pointer))
        return -1;
    // The entry is a plain qxDirEntry, which resolveIndex hands out only when a raw reference is
    // asked for.
    auto entry = newEntry<qxDirEntry>(getMemoryPool(), name, resolveMethod);
    if (!entry)
        return -1;
    entry->_refType = qxDirEntry::kRawRef;
    entry->setRef(pointer);
    return place(entry.get());
}

// Unlike its neighbours this does not turn null away. In a sorted directory a null pointer is
// placed at 0, and a second one gets -1 from place.
int qxDirectory::addGlobalRef(const char* name, void* pointer)
{
    if (contains(pointer))
        return -1;
    auto entry = newEntry<qxDirEntry>(getMemoryPool(), name, qxDirEntry::kGlobal);
    if (!entry)
        return -1;
    entry->setRef(pointer);
    return place(entry.get());
}

// The target is recorded by directory name and entry name; neither is looked up in the external
// list here.
int qxDirectory::addExternalRef(const char* directoryName, const char* name, qxObject* object)
{
    if (!object || contains(object))
        return -1;
    auto entry = newEntry<qxExternalDirEntry>(getMemoryPool(), name, qxDirEntry::kNameSpace);
    if (!entry)
        return -1;
    entry->_directoryName = directoryName;
    entry->setRef(object);
    return place(entry.get());
}

// The object must be the one held by the entry at the given indices: only the existence of that
// entry is checked, and the two pointers are not compared.
int qxDirectory::addExternalIndexedRef(int directoryIndex, int entryIndex, qxObject* object)
{
    if (!object || contains(object) || !_externalDirectoryList || directoryIndex < 0 ||
        directoryIndex >= _externalDirectoryList->getCount())
        return -1;
    qxDirectory* external = dynamicCast(_externalDirectoryList->get(directoryIndex));
    // get answers null for an entryIndex out of range, so the test below covers that case too.
    qxDirEntry* target = external ? external->get(entryIndex) : nullptr;
    if (!target)
        return -1;
    auto entry = newEntry<qxExternalIndexedEntry>(getMemoryPool(), nullptr, qxDirEntry::kLocal);
    if (!entry)
        return -1;
    entry->_directoryIndex = directoryIndex;
    entry->_entryIndex = entryIndex;
    entry->_refType = qxDirEntry::kObjectRef;
    // The new entry records the class of the target entry and, if that is an object entry, the
    // class of its object. For other kinds k_objectType is not written.
    auto* classField = static_cast<qxObjectRefMetaField*>(qxExternalIndexedEntry::k_entryType);
    classField->set(entry.get(), target->_meta);
    if (auto* objectEntry = qxObjectDirEntry::dynamicCast(target))
        static_cast<qxObjectRefMetaField*>(qxExternalIndexedEntry::k_objectType)
            ->set(entry.get(), objectEntry->_typeMeta);
    entry->setRef(object);
    return place(entry.get());
}

// Although const, this writes to the entry while sharing is on. If positions 2 and 5 share an
// entry, get(5) returns the same object as get(2) and changes the _ref seen through the earlier
// result, so use a result before asking for the next one.
qxDirEntry* qxDirectory::get(int position) const
{
    if (position < 0 || position >= getCount())
        return nullptr;
    qxDirEntry* entry = qxTObjectList<qxDirEntry>::get(position);
    if (entry && _refList)
    {
        // Borrowed: the position's hold in the list is the one count, as with unshared entries.
        entry->_ref = getRef(position);
        entry->_index = position;
    }
    return entry;
}

// Reads the reference without touching the entry, so results for several positions can be kept
// side by side even while entries are shared.
void* qxDirectory::getRef(int position) const
{
    if (position < 0 || position >= getCount())
        return nullptr;
    if (_refList)
        return position < _refList->getCount() ? _refList->get(position) : nullptr;
    qxDirEntry* entry = qxTObjectList<qxDirEntry>::get(position);
    return entry ? entry->_ref : nullptr;
}

void qxDirectory::releaseSharedRefs()
{
    qxPointerList* refs = _refList;
    if (!refs)
        return;
    // The member is cleared first, so that code reached from the releases below sees the sharing
    // as ended.
    _refList = nullptr;
    int n = std::min(getCount(), refs->getCount());
    for (int i = 0; i < n; ++i)
        if (qxDirEntry* entry = qxTObjectList<qxDirEntry>::get(i))
        {
            // The entry's pointer was only borrowed. It is cleared so that the entry does not go
            // on showing an address whose hold is given back on the next line. An entry shared by
            // three positions comes by three times, once for each hold.
            entry->_ref = nullptr;
            entry->releaseEntry(refs->get(i));
        }
    refs->release();
}

namespace
{

// A copy of a shared entry for one position.
qxDirEntry* copyEntry(const qxDirEntry* entry)
{
    qxDirEntry* copy = static_cast<qxDirEntry*>(entry->createCopy(qxObject::kCopyShallow));
    if (!copy)
        return nullptr;
    // Every field of an entry is declared: the copy has them all. The pointer is copied without
    // the hold the entry kind may keep on it.
    copy->_ref = nullptr;
    return copy;
}

} // namespace

// Works in two phases: make all copies, then switch the positions over. There is no result to tell
// of a failed copy; isSharingEntries still answers true in that case.
void qxDirectory::unshareEntries()
{
    if (!_refList)
        return;
    int n = std::min(getCount(), _refList->getCount());
    // Copies first, so that a failed one leaves the directory sharing as it was.
    std::vector<qxDirEntry*> copies((size_t)n, nullptr);
    std::unordered_set<const qxDirEntry*> seen;
    bool complete = true;
    for (int i = 0; i < n && complete; ++i)
    {
        // The first position at which an entry appears keeps the original and later ones get
        // copies: for A, A, B, A copies are made for positions 1 and 3.
        qxDirEntry* entry = qxTObjectList<qxDirEntry>::get(i);
        if (entry && !seen.insert(entry).second)
            complete = (copies[(size_t)i] = copyEntry(entry)) != nullptr;
    }
    if (!complete)
    {
        // Nothing has been put into the list yet, so dropping the copies is enough to undo the
        // first phase.
        for (qxDirEntry* copy : copies)
            if (copy)
                copy->release();
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        qxDirEntry* entry = qxTObjectList<qxDirEntry>::get(i);
        if (!entry)
            continue;
        if (qxDirEntry* copy = copies[(size_t)i])
        {
            // The list takes its own hold on the copy, so the one from its creation is released
            // right after.
            qxObjectList::set(i, copy);
            copy->release();
            entry = copy;
        }
        // The entry takes its own hold before the list's is given back.
        entry->_ref = nullptr;
        // _ref was cleared just before because it was borrowed: setRef must not find an old
        // pointer there and give back a hold that this entry never took.
        entry->setRef(_refList->get(i));
        entry->_index = i;
        entry->releaseEntry(_refList->get(i));
        // The slot's hold is gone, so the slot is emptied before the list itself is released.
        _refList->get(i) = nullptr;
    }
    qxPointerList* refs = _refList;
    _refList = nullptr;
    refs->release();
}

// A null pointer is not turned away as in findPosition: it matches the first entry whose reference
// is null.
qxDirEntry* qxDirectory::findEntryByEntryRef(const void* pointer) const
{
    for (int i = 0; i < getCount(); ++i)
        if (qxDirEntry* entry = get(i); entry && entry->_ref == pointer)
            return entry;
    return nullptr;
}

// Entry names need not be unique; the lowest position wins, which in a sorted directory is the
// lowest address.
qxDirEntry* qxDirectory::findEntryByEntryName(const char* name) const
{
    if (!name)
        return nullptr;
    for (int i = 0; i < getCount(); ++i)
        if (qxDirEntry* entry = get(i); entry && entry->getName() && std::strcmp(entry->getName(), name) == 0)
            return entry;
    return nullptr;
}

void* qxDirectory::findRefByEntryName(const char* name) const
{
    qxDirEntry* entry = findEntryByEntryName(name);
    // Null can mean either that no entry has the name or that the entry holds a null reference.
    return entry ? entry->_ref : nullptr;
}

qxObject* qxDirectory::findObjectRefByEntryName(const char* name) const
{
    qxDirEntry* entry = findEntryByEntryName(name);
    // Only an object entry's reference may be cast to qxObject; a block or raw pointer under the
    // same name gives null.
    return entry && entry->isOfType(qxObjectDirEntry::getClassTypeSafe())
               ? static_cast<qxObject*>(entry->_ref)
               : nullptr;
}

void* qxDirectory::findMemoryRefByEntryName(const char* name) const
{
    qxDirEntry* entry = findEntryByEntryName(name);
    return entry && entry->isOfType(qxMemoryDirEntry::getClassTypeSafe()) ? entry->_ref : nullptr;
}

// Compares the object's own name, not the entry's. Objects that addObject reached through fields
// have nameless entries and can be found this way.
qxObject* qxDirectory::findObjectRefByObjectName(const char* name) const
{
    if (!name)
        return nullptr;
    for (int i = 0; i < getCount(); ++i)
    {
        qxDirEntry* entry = get(i);
        if (!entry || !entry->isOfType(qxObjectDirEntry::getClassTypeSafe()) || !entry->_ref)
            continue;
        qxObject* object = static_cast<qxObject*>(entry->_ref);
        if (object->isOfType(qxNamedObject::getClassTypeSafe()))
        {
            const char* own = static_cast<qxNamedObject*>(object)->getName();
            if (own && std::strcmp(own, name) == 0)
                return object;
        }
    }
    return nullptr;
}

qxInfo* qxDirectory::getInfo(int position) const
{
    return (_infoList && position >= 0 && position < _infoList->getCount()) ? _infoList->get(position)
                                                                            : nullptr;
}

qxInfo* qxDirectory::getInfo(const char* name) const
{
    if (!name || !_infoList)
        return nullptr;
    for (int i = 0; i < _infoList->getCount(); ++i)
        if (qxInfo* info = _infoList->get(i);
            info && info->getName() && std::strcmp(info->getName(), name) == 0)
            return info;
    return nullptr;
}

int qxDirectory::getInfoCount() const
{
    return _infoList ? _infoList->getCount() : 0;
}

int qxDirectory::remove(const void* pointer)
{
    // The base removal below shifts the entries but not _refList, so with sharing on, later
    // positions would be paired with the wrong references.
    unshareEntries();
    int position = findPosition(pointer);
    if (position >= 0)
        qxObjectList::remove(position);
    // The result is the position the entry had before it was removed, or -1.
    return position;
}

int qxDirectory::remove(const char* name)
{
    unshareEntries();
    qxDirEntry* entry = findEntryByEntryName(name);
    if (!entry)
        return -1;
    // After unsharing, each position has its own entry, so searching by entry pointer cannot land
    // on another position.
    int position = find(entry);
    if (position >= 0)
        qxObjectList::remove(position);
    return position;
}

void qxDirectory::appendInfo(qxInfo* info)
{
    insertInfo(getInfoCount(), info);
}

void qxDirectory::insertInfo(int position, qxInfo* info)
{
    if (!info || !_infoList)
        return;
    _infoList->insert(position, info);
    // The back pointer is what qxInfo::publish looks up in the receiver's external list; without
    // it the published index would be -1.
    info->_directory = this;
}

void qxDirectory::removeInfo(qxInfo* info)
{
    if (_infoList)
        _infoList->removeByValue(info);
}

void qxDirectory::removeInfo(const char* name)
{
    removeInfo(getInfo(name));
}

// Replaces the object in the entries first, then in the reference fields of the objects held here.
// The result counts both: one entry and two fields give 3. Entries stay at their positions
// although their address changes, so sortByRef is needed to restore the order; until then
// findPosition relies on its linear pass.
int qxDirectory::replaceObjectInstance(qxObject* oldObject, qxObject* newObject)
{
    int count = 0;
    for (int i = 0; i < getCount(); ++i)
    {
        qxDirEntry* entry = qxTObjectList<qxDirEntry>::get(i);
        if (!entry)
            continue;
        if (_refList && i < _refList->getCount())
        {
            // The position's hold moves from the old object to the new one.
            if (_refList->get(i) != oldObject)
                continue;
            // The new hold is taken before the old one is given back further down.
            entry->refEntry(newObject);
            _refList->get(i) = newObject;
            // Brings the borrowed pointer up to date if the entry currently shows this position.
            if (entry->_ref == oldObject)
                entry->_ref = newObject;
            entry->releaseEntry(oldObject);
            ++count;
        }
        else if (entry->_ref == oldObject)
        {
            entry->setRef(newObject);
            ++count;
        }
    }
    for (int i = 0; i < getCount(); ++i)
    {
        // get is used here, unlike in the loop above, because the entry must show this position's
        // object even while shared. newObject is visited too if an entry holds it, so a field in
        // it that held oldObject then points to newObject itself.
        qxDirEntry* entry = get(i);
        if (!entry || !entry->isOfType(qxObjectDirEntry::getClassTypeSafe()) || !entry->_ref)
            continue;
        qxObject* object = static_cast<qxObject*>(entry->_ref);
        for (int f = 0; f < object->_meta->getMetaFieldCount(); ++f)
        {
            qxMetaField* field = object->_meta->getIndexedMetaField(f);
            if (!isObjectRefField(field) || !object->holdsField(field))
                continue;
            auto* ref = static_cast<qxObjectRefMetaField*>(field);
            if (ref->get(object) == oldObject)
            {
                ref->set(object, newObject);
                ++count;
            }
        }
    }
    return count;
}

void qxDirectory::makeAllConcrete()
{
    // The flag makes repeated calls cheap; addObjectRef clears it when it turns an object
    // abstract.
    if (_concreteState)
        return;
    for (int i = 0; i < getCount(); ++i)
    {
        qxObjectDirEntry* entry = qxObjectDirEntry::dynamicCast(get(i));
        if (entry && entry->_ref && entry->_typeMeta && entry->_typeMeta->_abstractProxy)
            entry->getObject()->makeConcrete(entry->_typeMeta);
    }
    _concreteState = true;
}

// This directory's info records are asked, and the argument is the directory that receives the
// entry. The search stops at the first record that publishes.
bool qxDirectory::attemptResolve(qxDirectory* directory, void* pointer)
{
    for (int i = 0; i < getInfoCount(); ++i)
        if (qxInfo* info = getInfo(i);
            info && info->_resolveState && info->attemptResolve(directory, pointer))
            return true;
    return false;
}

// An external entry holds an object by a counted reference: an entry of a block or a raw pointer
// resolves nothing.
bool qxDirectory::resolveExternal(qxExternalDirEntry* entry)
{
    int position = entry->_entryIndex;
    const char* name = entry->_entryName.c_str();
    // A non-empty name overrides the stored index. If no entry has that name, position stays -1
    // and resolving fails; the index is not used as a fallback.
    if (name && *name)
    {
        position = -1;
        for (int i = 0; i < getCount() && position < 0; ++i)
            if (qxDirEntry* at = qxTObjectList<qxDirEntry>::get(i);
                at && at->getName() && std::strcmp(at->getName(), name) == 0)
                position = i;
    }
    void* object = resolveIndex(position, qxDirEntry::kObjectRef, nullptr);
    if (!object)
        return false;
    entry->setRef(object);
    return true;
}

// Needs an entry at every position, as the elements are read without a null test.
void qxDirectory::sortByRef()
{
    unshareEntries();
    int n = getCount();
    // The pointers are moved within the array itself. Each ends up there exactly once, so no holds
    // change.
    qxObject** items = getArray();
    // Insertion sort: entries are nearly in order already, since adding keeps them sorted.
    for (int i = 1; i < n; ++i)
    {
        qxObject* item = items[i];
        uintptr_t key = reinterpret_cast<uintptr_t>(static_cast<qxDirEntry*>(item)->_ref);
        int j = i - 1;
        // Entries above the key move up one slot: for 0x10, 0x30, 0x20 the last item has key 0x20,
        // 0x30 moves to slot 2 and the item goes to slot 1. The strict comparison keeps equal
        // addresses in their order.
        while (j >= 0 && reinterpret_cast<uintptr_t>(static_cast<qxDirEntry*>(items[j])->_ref) > key)
        {
            items[j + 1] = items[j];
            --j;
        }
        items[j + 1] = item;
    }
    for (int i = 0; i < n; ++i)
        static_cast<qxDirEntry*>(items[i])->_index = i;
}

} // namespace Qon::Core

namespace Qon::Core
{

void* qxDirectory::resolveIndex(int position, int refType, const qxMetaObject* objectClass) const
{
    qxDirEntry* entry = get(position);
    if (!entry || !entry->_ref)
        return nullptr;
    // A raw request accepts the reference of any kind of entry, so the checks below do not apply
    // to it.
    if (refType == qxDirEntry::kRawRef)
        return entry->_ref;
    bool memoryEntry = entry->isOfType(qxMemoryDirEntry::getClassTypeSafe());
    // The recorded kind must match the request, and the entry's class must agree with it: an
    // object request at a memory entry fails even if _refType says object. A plain qxDirEntry is
    // refused because its class says nothing about what the pointer is.
    if (entry->_refType != refType || memoryEntry != (refType == qxDirEntry::kMemoryRef) ||
        entry->isOfExactType(qxDirEntry::getClassTypeSafe()))
        return nullptr;
    if (refType == qxDirEntry::kObjectRef)
    {
        qxObject* object = static_cast<qxObject*>(entry->_ref);
        // Without a class any object is accepted; with one, derived classes pass as well.
        if (objectClass && !object->isOfType(objectClass))
            return nullptr;
    }
    return entry->_ref;
}

} // namespace Qon::Core
