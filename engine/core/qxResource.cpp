/*
 * Keeps one list of named directories and answers a repeated load by counting it, so a file is not
 * read again while it stays listed. loadFile looks a name up, has prepare make and list a new
 * file, and then either reads it at once through doLoad or queues it for the loading thread, which
 * also ends in doLoad. unload takes one load back and drops the directory with its last one.
 * Lookups, the list and the load counts are shared by both threads, so the list is guarded by
 * listLock and the counts are atomic. The remaining code reads fields out of info records, keeps a
 * table of alignments and upgrades the objects of old directories.
 */
#include "engine/core/qxResource.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxQXBFile.h"
#include "engine/core/qxQueue.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxThread.h"

namespace Qon::Core
{

qxResource* qxQXBResource = nullptr;
// 1048576 is 1024 * 1024. The value is read when enableAsynchronousLoading creates the thread, so
// a change made later has no effect on a thread that already runs.
unsigned int qxResource::_asynchronousLoadingThreadStackSize = 1048576;
// A reserved name: getDirectory compares with it and creates the image directory on demand, where
// any other unknown name just gives null.
const char* const qxResource::imageDirectoryName = "qxImageDirectory";
const char* const qxResource::systemDirectoryName = "system";

// These must be filled by registration before an instance is used, because the code below goes
// through objectRef(k_...)->set without a null check.
qxMetaField* qxResource::k_imageDirectory = nullptr;
qxMetaField* qxResource::k_directoryList = nullptr;
qxMetaField* qxResource::k_relativeFilePath = nullptr;
qxMetaField* qxResource::k_absoluteFilePath = nullptr;
qxMetaField* qxResource::k_asyncLoadState = nullptr;
qxMetaField* qxResource::k_loadQueue = nullptr;
qxMetaField* qxResource::k_loadThread = nullptr;
qxMetaField* qxResource::k_autoCompatibility = nullptr;
qxMetaField* qxResource::k_alignmentStrings = nullptr;
qxMetaField* qxResource::k_alignmentValues = nullptr;
qxMetaField* qxResource::k_postProcessAsyncronousFilesState = nullptr;
qxMetaField* qxResource::k_temporaryMemoryPool = nullptr;
qxMetaField* qxResource::k_dataMemoryPool = nullptr;
qxMetaField* qxResource::k_objectMemoryPool = nullptr;
qxMetaField* qxResource::k_QXBSharingState = nullptr;
qxMetaField* qxResource::k_QXBChunkSize = nullptr;

// The classes that the reference fields of qxResource point to. The same six are asked for their
// types in dazRegisterInitialize, and the null ends the list.
static const qxVoidFunction qxResource_dependents[] = {&qxDirectory::dazRegister,
                                                       &qxDirectoryList::dazRegister,
                                                       &qxQueue::dazRegister,
                                                       &qxThread::dazRegister,
                                                       &qxStringObjList::dazRegister,
                                                       &qxIntList::dazRegister,
                                                       nullptr};

QX_IMPLEMENT_CLASS(qxResource, qxObject, &qxResource::dazRegisterInitialize, nullptr, qxResource_dependents)

namespace
{

// The directory list and the load counts are changed from the caller's thread and the loading
// thread; one lock keeps them consistent.
std::recursive_mutex& listLock()
{
    // One lock serves all qxResource instances. It is recursive because removing a directory can
    // release it, and a directory that goes unloads its dependencies through unload on the same
    // thread, which locks again.
    static std::recursive_mutex lock;
    return lock;
}

// Answers the count after the change: fetch_add gives the old value, so delta is added once more.
// The field itself is a plain int, so changes that may meet another thread must come through here
// or another atomic_ref.
int addLoadCount(qxDirectory* directory, int delta)
{
    return std::atomic_ref<int>(directory->_loadedRefCount).fetch_add(delta) + delta;
}

// Names are compared exactly, case included: "a" and "A" are two directories. A directory without
// a name string matches nothing.
bool sameName(const qxDirectory* directory, const char* name)
{
    const char* own = directory->_name.c_str();
    return own && std::strcmp(own, name) == 0;
}

// The cast is unchecked. Pass only fields that are declared as qxObjectRefMetaField in
// dazRegisterInitialize.
qxObjectRefMetaField* objectRef(qxMetaField* field)
{
    return static_cast<qxObjectRefMetaField*>(field);
}

// Answers null while there is no core or no name, so callers have to test the result before they
// use the class.
qxMetaObject* registeredClass(const char* name)
{
    return DazCore && name ? DazCore->getObjectMeta(name) : nullptr;
}

} // namespace

void qxResource::dazRegisterInitialize()
{
    // The position in this table is the index used by declareReferences and the defaults below. A
    // field inserted in the middle shifts the later ones, and those numbers must then be changed
    // with it.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxResource, _imageDirectory, qxObjectRefMetaField),
        QX_FIELD(qxResource, _directoryList, qxObjectRefMetaField),
        QX_FIELD(qxResource, _relativeFilePath, qxStringMetaField),
        QX_FIELD(qxResource, _absoluteFilePath, qxStringMetaField),
        QX_FIELD(qxResource, _asyncLoadState, qxBoolMetaField),
        QX_FIELD(qxResource, _loadQueue, qxObjectRefMetaField),
        QX_FIELD(qxResource, _loadThread, qxObjectRefMetaField),
        QX_FIELD(qxResource, _autoCompatibility, qxBoolMetaField),
        QX_FIELD(qxResource, _alignmentStrings, qxObjectRefMetaField),
        QX_FIELD(qxResource, _alignmentValues, qxObjectRefMetaField),
        QX_FIELD(qxResource, _postProcessAsyncronousFilesState, qxBoolMetaField),
        QX_FIELD(qxResource, _temporaryMemoryPool, qxRawRefMetaField),
        QX_FIELD(qxResource, _dataMemoryPool, qxRawRefMetaField),
        QX_FIELD(qxResource, _objectMemoryPool, qxRawRefMetaField),
        QX_FIELD(qxResource, _QXBSharingState, qxBoolMetaField),
        QX_FIELD(qxResource, _QXBChunkSize, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.declareReferences({{0, qxDirectory::getClassTypeSafe(), false},
                                {1, qxDirectoryList::getClassTypeSafe(), true},
                                {5, qxQueue::getClassTypeSafe(), false},
                                {6, qxThread::getClassTypeSafe(), false},
                                {8, qxStringObjList::getClassTypeSafe(), false},
                                {9, qxIntList::getClassTypeSafe(), false}});
    // By position in the table: 7 is _autoCompatibility, 10 is _postProcessAsyncronousFilesState
    // and 14 is _QXBSharingState.
    for (int i : {7, 10, 14})
        declared.as<qxBoolMetaField>(i)->setDefault(true);
    // Position 15 is _QXBChunkSize; 0x20000 is 131072. prepare hands this value to each file it
    // makes.
    declared.as<qxIntMetaField>(15)->setDefault(0x20000);
    declared.complete();
}

// _Meta is tested as well, so a call before the class is registered gives null.
qxResource* qxResource::dynamicCast(qxObject* object)
{
    return object && _Meta && object->isOfType(_Meta) ? static_cast<qxResource*>(object) : nullptr;
}

qxResource* qxResource::getGlobalResource()
{
    return qxQXBResource;
}

void qxResource::userDestruct()
{
    // The loading thread works on this resource through _managingResource, so it has to be stopped
    // before the directories and lists go.
    if (_asyncLoadState)
        disableAsynchronousLoading();
    // Directories give their dependencies back as they go: they go while the resource is whole.
    unloadAll();
    objectRef(k_alignmentStrings)->set(this, nullptr);
    objectRef(k_alignmentValues)->set(this, nullptr);
}

// ---- Directories

qxDirectory* qxResource::findDirectory(const char* name) const
{
    // The directory found is not counted for the caller. getDirectory adds that reference for
    // callers outside the class.
    if (!name || !_directoryList)
        return nullptr;
    std::lock_guard<std::recursive_mutex> hold(listLock());
    for (int i = 0; i < _directoryList->getCount(); ++i)
    {
        qxDirectory* directory = _directoryList->get(i);
        if (directory && sameName(directory, name))
            return directory;
    }
    return nullptr;
}

qxDirectory* qxResource::getDirectory(const char* name)
{
    qxDirectory* directory = nullptr;
    if (name && std::strcmp(name, imageDirectoryName) == 0)
        directory = getImageDirectory();
    else
        directory = findDirectory(name);
    // The extra reference belongs to the caller and keeps the directory alive even if it is
    // unloaded meanwhile.
    if (directory)
        directory->ref();
    return directory;
}

qxDirectory* qxResource::getImageDirectory()
{
    if (!_imageDirectory)
    {
        qxSmartPointer<qxDirectory> made;
        // adopt takes over the creation reference, and made gives it back on return. After that
        // the directory lives by the references that the field and the list hold.
        made.adopt(qxDirectory::_instantiateFromPool(getMemoryPool()));
        if (!made)
            return nullptr;
        made->setDirectoryName(imageDirectoryName);
        objectRef(k_imageDirectory)->set(this, made.get());
        appendDirectory(made.get());
    }
    return _imageDirectory;
}

void qxResource::appendDirectory(qxDirectory* directory)
{
    if (!directory || !_directoryList)
        return;
    std::lock_guard<std::recursive_mutex> hold(listLock());
    _directoryList->append(directory);
}

// The caller must hold listLock and pass a valid position. The directory may be destroyed when
// this returns, and its dependencies may leave the list with it, so positions found earlier can no
// longer be used.
void qxResource::removeDirectory(int position)
{
    // Keeps the directory alive until the function ends, so that its destruction starts only after
    // the list and the image directory field have let go of it.
    qxSmartPointer<qxDirectory> held(_directoryList->get(position));
    _directoryList->remove(position);
    if (held.get() == _imageDirectory)
        objectRef(k_imageDirectory)->set(this, nullptr);
}

// Makes a file that is pending and not yet valid, with a load count of 1 for the caller who asked
// for it. It is not listed yet; the creation reference passes to loadFile, which adopts it.
qxQXBFile* qxResource::prepare(const char* fileName)
{
    qxQXBFile* file = qxQXBFile::_instantiateFromPool(_temporaryMemoryPool);
    if (!file)
        return nullptr;
    // The settings are copied here, so changing them on the resource affects only files prepared
    // afterwards.
    file->_sharingState = _QXBSharingState;
    file->_forceChunkSize = _QXBChunkSize;
    if (_asyncLoadState)
        file->_autoReadFilePostProcessState = _postProcessAsyncronousFilesState;
    file->_validState = false;
    file->_loadPendingState = true;
    // The name as it was asked for becomes the key in the list, not the joined path that doLoad
    // opens. Two spellings of one path therefore count as two files.
    file->setDirectoryName(fileName);
    addLoadCount(file, 1);
    // The way back from a queue item to its resource: resourceFileQueueFunction gets nothing but
    // the file.
    file->_managingResource = this;
    return file;
}

qxQXBFile* qxResource::load(const char* fileName)
{
    return loadFile(fileName, true);
}

qxQXBFile* qxResource::loadSyncronous(const char* fileName)
{
    return loadFile(fileName, false);
}

// A file already known only counts one more load; a new one is read now, or queued for the
// loading thread when asynchronous loading is on and allowed.
qxQXBFile* qxResource::loadFile(const char* fileName, bool allowAsynchronous)
{
    if (!fileName)
        return nullptr;
    // The search and the append below happen under one hold of the lock. Otherwise two threads
    // asking for the same new name could both miss it and list it twice.
    std::unique_lock<std::recursive_mutex> hold(listLock());
    if (qxDirectory* known = findDirectory(fileName))
    {
        // The file may still be waiting or being read by another thread at this point;
        // isLoadFinished tells whether it is done.
        addLoadCount(known, 1);
        return qxQXBFile::dynamicCast(known);
    }
    qxSmartPointer<qxQXBFile> file;
    file.adopt(prepare(fileName));
    if (!file)
        return nullptr;
    appendDirectory(file.get());
    // Reading goes on without the lock, so other threads can search and load meanwhile. The file
    // is already listed, so they find it instead of reading it again.
    hold.unlock();
    if (allowAsynchronous && _asyncLoadState && _loadQueue)
    {
        // The queue's own count is taken before the insert, because the loading thread may fetch
        // the file at once. A new file then stands at 2: one for the caller, one for the queue.
        addLoadCount(file.get(), 1);
        if (_loadQueue->insert(file.get(), true) != kSuccess)
        {
            // The queue did not take the file, so its count goes back from 2 to 1 and the file is
            // read on the caller's thread.
            addLoadCount(file.get(), -1);
            doLoad(file.get());
        }
    }
    else
    {
        doLoad(file.get());
    }
    return file.get();
}

qxQXBFile* qxResource::doLoad(qxQXBFile* file)
{
    if (!file)
        return nullptr;
    const char* name = file->getDirectoryName();
    // Joined paths longer than the buffer are skipped rather than cut, so that a shortened name
    // never opens some other file.
    char path[2060];
    // The relative folder is tried first, then the absolute one; an unset folder is passed over.
    // The first path for which readFile gives a positive result ends the search.
    for (const qxStringRef* folder : {&_relativeFilePath, &_absoluteFilePath})
    {
        const char* base = folder->c_str();
        if (!base || !*base)
            continue;
        // snprintf answers the length the whole path needs. With 2060 bytes, 2059 characters still
        // fit beside the ending zero; 2060 or more means it was cut, and the folder is skipped.
        int length = std::snprintf(path, sizeof path, "%s/%s", base, name);
        if (length < 0 || length >= (int)sizeof path)
            continue;
        if (file->readFile(path) > 0)
            return file;
    }
    // Last try, with the bare name. Its result is not tested and the same file pointer comes back
    // either way, so a caller cannot take a non-null answer as a successful read.
    file->readFile(name);
    return file;
}

void qxResource::unload(const char* name)
{
    std::lock_guard<std::recursive_mutex> hold(listLock());
    if (!name || !_directoryList)
        return;
    for (int i = 0; i < _directoryList->getCount(); ++i)
    {
        qxDirectory* directory = _directoryList->get(i);
        if (!directory || !sameName(directory, name))
            continue;
        // Adding 1 restores the count from before this call. From 2 it drops to 1 and the
        // directory stays; from 1 it drops to 0 and goes. A directory put in by appendDirectory
        // with a count of 0 goes at its first unload.
        if (addLoadCount(directory, -1) + 1 <= 1)
            removeDirectory(i);
        return;
    }
}

// Empties the list whatever the load counts say, so directories with several loads go too.
void qxResource::unloadAll()
{
    std::lock_guard<std::recursive_mutex> hold(listLock());
    objectRef(k_imageDirectory)->set(this, nullptr);
    // A directory that goes unloads its dependencies from the list: it must not be the one
    // being emptied. Until none is left, since one going may be followed by others.
    while (_directoryList && _directoryList->getCount() > 0)
    {
        // Holds the entry while it is taken out, so that it is released at the end of the pass,
        // when the list is already one shorter.
        qxSmartPointer<qxObject> held(_directoryList->get(_directoryList->getCount() - 1));
        _directoryList->remove(_directoryList->getCount() - 1);
    }
}

// Drops the QXB files whatever their load counts, and leaves other kinds of directory listed
// unless one of the files unloads them as it goes.
void qxResource::unloadAllQXBs()
{
    std::lock_guard<std::recursive_mutex> hold(listLock());
    if (!_directoryList)
        return;
    // Removing one may remove others (its dependencies): the list is searched again each time.
    for (;;)
    {
        int found = -1;
        for (int i = _directoryList->getCount() - 1; i >= 0 && found < 0; --i)
            if (qxQXBFile::dynamicCast(_directoryList->get(i)))
                found = i;
        if (found < 0)
            break;
        removeDirectory(found);
    }
}

bool qxResource::isLoadFinished(const qxDirectory* directory) const
{
    // A null directory counts as not finished. The const_cast is there because atomic_ref<bool>
    // needs a non-const object; nothing is written.
    return directory && !std::atomic_ref<bool>(const_cast<qxDirectory*>(directory)->_loadPendingState).load();
}

// ---- Loading on a thread of its own

qxResult qxResource::resourceFileQueueFunction(void* item)
{
    qxQXBFile* file = static_cast<qxQXBFile*>(item);
    // A null item is what disableAsynchronousLoading inserts to stop the service; kFailure is the
    // answer to it.
    if (!file)
        return kFailure;
    qxResource* resource = static_cast<qxResource*>(file->_managingResource);
    if (!resource)
        return kSuccess;
    // The queue's load count keeps the file listed, and so alive, until the unload below.
    if (std::atomic_ref<int>(file->_loadedRefCount).load() > 1)
        resource->doLoad(file);
    resource->unload(file->getDirectoryName());
    return kSuccess;
}

// Each step that fails leaves loading synchronous: _asyncLoadState turns true only when both the
// queue and its thread exist.
void qxResource::enableAsynchronousLoading()
{
    if (_asyncLoadState)
        return;
    // Registration takes no lock: every class a file may name is registered here, before the
    // loading thread reads anything.
    qxDazRegisterForQXBFiles();
    qxSmartPointer<qxQueue> queue;
    queue.adopt(static_cast<qxQueue*>(qxQueue::getClassTypeSafe()->createInstance(getMemoryPool())));
    if (!queue || queue->activate() != kSuccess)
        return;
    // The field holds its own reference, since the local one ends with the function.
    objectRef(k_loadQueue)->set(this, queue.get());
    // The queue keeps the creation reference of its service thread.
    qxThread* thread =
        queue->addServiceFunction(&resourceFileQueueFunction, _asynchronousLoadingThreadStackSize);
    if (!thread)
    {
        objectRef(k_loadQueue)->set(this, nullptr);
        return;
    }
    objectRef(k_loadThread)->set(this, thread);
    _asyncLoadState = true;
    // Two threads allocate from here on; disableAsynchronousLoading turns the pool's locking off
    // again after the thread has been joined.
    if (qxMemoryPool* pool = qxMemoryPool::getCurrentMemoryPool())
        pool->setAutoLockAllocationState(true);
}

void qxResource::disableAsynchronousLoading()
{
    if (!_asyncLoadState)
        return;
    // Cleared first, so that loads asked for from now on are read by their callers and no longer
    // queued.
    _asyncLoadState = false;
    if (_loadQueue)
    {
        // The null item tells the service function to stop. The join must follow it, and the queue
        // and thread fields may be cleared only after the join, while nothing uses them any more.
        _loadQueue->insert(nullptr, true);
        if (_loadThread)
            _loadThread->join(_loadThread);
        _loadQueue->removeAllServiceFunctions();
    }
    objectRef(k_loadQueue)->set(this, nullptr);
    objectRef(k_loadThread)->set(this, nullptr);
    if (qxMemoryPool* pool = qxMemoryPool::getCurrentMemoryPool())
        pool->setAutoLockAllocationState(false);
}

void qxResource::cancelPendingLoads()
{
    if (!_asyncLoadState || !_loadQueue)
        return;
    void* item = nullptr;
    // The loading thread takes items from the same queue, so the count can be out of date by the
    // time of the remove. Its result is tested too.
    while (_loadQueue->getCount() > 0 && _loadQueue->remove(&item, false) == kSuccess)
    {
        // The queue's count on a file goes; the file stays registered and pending.
        if (qxQXBFile* file = static_cast<qxQXBFile*>(item))
            addLoadCount(file, -1);
    }
}

// ---- Info records

qxInfo* qxResource::getInfoByType(const char* fileName, const char* className, int n)
{
    qxDirectory* directory = findDirectory(fileName);
    qxMetaObject* meta = registeredClass(className);
    if (!directory || !meta || n < 0)
        return nullptr;
    for (int i = 0; i < directory->getInfoCount(); ++i)
    {
        qxInfo* info = directory->getInfo(i);
        // n goes down only on records of the wanted class, because the && stops earlier for
        // others. With records A, B, A and n = 1, the first A lowers n to 0, B is passed over and
        // the second A is returned.
        if (info && info->isOfType(meta) && n-- == 0)
            return info;
    }
    return nullptr;
}

// The other get forms and getByType end here, and this is where nulls are caught. The answer is
// the reference held in the field, with no count added for the caller here.
qxObject* qxResource::get(qxDirectory* directory, qxInfo* info, qxMetaField* field)
{
    if (!directory || !info || !field || !directory->getInfoList())
        return nullptr;
    bool listed = false;
    // The record must be listed in this very directory; a record of another one gives null.
    for (int i = 0; i < directory->getInfoCount() && !listed; ++i)
        listed = directory->getInfo(i) == info;
    qxObjectRefMetaField* ref = qxObjectRefMetaField::dynamicCast(field);
    if (!listed || !ref)
        return nullptr;
    // The field must be one of the record's own class, compared by pointer. A field of some other
    // class would be read at a place that means something else in this record.
    for (int i = 0; i < info->getMeta()->getMetaFieldCount(); ++i)
        if (info->getMeta()->getIndexedMetaField(i) == field)
            return ref->get(info);
    return nullptr;
}

qxObject* qxResource::get(qxDirectory* directory, const char* infoName, qxMetaField* field)
{
    return directory && infoName ? get(directory, directory->getInfo(infoName), field) : nullptr;
}

qxObject* qxResource::get(qxDirectory* directory, qxInfo* info, const char* fieldName)
{
    // A name the class does not have leads to the form above, which answers null for a null field.
    return info && fieldName ? get(directory, info, info->getMeta()->getMetaField(fieldName)) : nullptr;
}

qxObject* qxResource::get(qxDirectory* directory, const char* infoName, const char* fieldName)
{
    return directory && infoName ? get(directory, directory->getInfo(infoName), fieldName) : nullptr;
}

// The forms that take a file name only search the loaded directories. They do not load, so a name
// not listed gives null.
qxObject* qxResource::get(const char* fileName, qxInfo* info, qxMetaField* field)
{
    return get(findDirectory(fileName), info, field);
}

qxObject* qxResource::get(const char* fileName, qxInfo* info, const char* fieldName)
{
    return get(findDirectory(fileName), info, fieldName);
}

qxObject* qxResource::get(const char* fileName, const char* infoName, qxMetaField* field)
{
    return get(findDirectory(fileName), infoName, field);
}

qxObject* qxResource::get(const char* fileName, const char* infoName, const char* fieldName)
{
    return get(findDirectory(fileName), infoName, fieldName);
}

qxObject* qxResource::getByType(const char* fileName, const char* className, const char* fieldName)
{
    // Position 0 takes the first record of the class. If there is none, the null record passes
    // through and the answer is null.
    return get(fileName, getInfoByType(fileName, className, 0), fieldName);
}

// ---- Alignments

void qxResource::addAlignmentPair(const char* name, int bytes)
{
    // The two lists are made at the first pair and run in parallel: entry i of the names belongs
    // to entry i of the values.
    if (!_alignmentStrings)
    {
        qxSmartPointer<qxStringObjList> names;
        names.adopt(qxStringObjList::_instantiateFromPool(getMemoryPool()));
        objectRef(k_alignmentStrings)->set(this, names.get());
    }
    if (!_alignmentValues)
    {
        qxSmartPointer<qxIntList> values;
        values.adopt(qxIntList::_instantiateFromPool(getMemoryPool()));
        objectRef(k_alignmentValues)->set(this, values.get());
    }
    if (!_alignmentStrings || !_alignmentValues)
        return;
    qxSmartPointer<qxStringObj> text;
    text.adopt(qxStringObj::_instantiateFromPool(getMemoryPool()));
    if (text && name)
        text->set(name);
    // Appended even when no string object could be made, so that both lists grow by one and later
    // pairs keep their positions. getAlignmentName allows for such a null entry.
    _alignmentStrings->append(text.get());
    _alignmentValues->append(bytes);
}

int qxResource::getAlignmentCount() const
{
    return _alignmentStrings && _alignmentValues ? _alignmentStrings->getCount() : 0;
}

const char* qxResource::getAlignmentName(int i) const
{
    if (i < 0 || i >= getAlignmentCount())
        return nullptr;
    qxStringObj* text = _alignmentStrings->get(i);
    return text ? text->c_str() : "";
}

int qxResource::getAlignmentValue(int i) const
{
    // Any position outside the table gives 16. The -1 that findAlignment answers for an unknown
    // name can therefore be passed straight in.
    return i >= 0 && i < getAlignmentCount() && i < _alignmentValues->getCount() ? _alignmentValues->get(i)
                                                                                 : 16;
}

int qxResource::findAlignment(const char* name) const
{
    const char* wanted = name ? name : "";
    for (int i = 0; i < getAlignmentCount(); ++i)
        if (std::strcmp(getAlignmentName(i), wanted) == 0)
            return i;
    return -1;
}

// ---- Old files

void qxResource::makeCompatible(const char* directoryName)
{
    if (!_autoCompatibility)
        return;
    qxDirectory* directory = findDirectory(directoryName);
    if (!directory)
        return;
    // Retired wrapper objects are replaced first, then the root node gets a scene record. The flag
    // below is set whether or not either step found something to convert.
    convertObjectInstance(directory, "qxSceneWrapper", "qxSceneInfo");
    convertRootEntryToSceneInfo(directory);
    directory->_compatibleState = true;
}

void qxResource::convertObjectInstance(qxDirectory* directory, const char* oldClassName,
                                       const char* newClassName)
{
    qxMetaObject* oldClass = registeredClass(oldClassName);
    if (!directory || !oldClass)
        return;
    qxMetaObject* newClass = registeredClass(newClassName);
    // Indexes below this are the fields counted for qxObject itself, and copying starts after
    // them. If qxObject had 3 fields, the first one copied would be number 3.
    int firstField = qxObject::_Meta->getMetaFieldCount();
    for (int e = 0; e < directory->getEntryCount(); ++e)
    {
        qxObjectDirEntry* entry = qxObjectDirEntry::dynamicCast(directory->get(e));
        qxObject* old = entry ? entry->getObject() : nullptr;
        if (!old || !old->isOfType(oldClass))
            continue;
        // A missing new class matters only once an old object turns up; the directory is then left
        // as it is from there on.
        if (!newClass)
            return;
        // Replacing the instance may take away the directory's last reference to the old object,
        // so it is held until the pass is over.
        qxSmartPointer<qxObject> held(old);
        qxSmartPointer<qxObject> made;
        made.adopt(newClass->createInstance(old->getMemoryPool()));
        if (!made)
            return;
        for (int i = firstField; i < oldClass->getMetaFieldCount(); ++i)
        {
            qxMetaField* from = oldClass->getIndexedMetaField(i);
            // Fields are matched by name. A value is dropped if the new class has no field of that
            // name or has one of another kind. The kind test is also what makes the static_cast to
            // qxObjectRefMetaField below valid.
            qxMetaField* to = newClass->getMetaField(from->_fieldName.c_str());
            if (!to || !to->isOfType(from->getMeta()))
                continue;
            // The two classes place the field differently, so the value goes through its kind.
            qxObjectRefMetaField* fromRef = qxObjectRefMetaField::dynamicCast(from);
            if (fromRef)
                static_cast<qxObjectRefMetaField*>(to)->set(made.get(), fromRef->get(old));
            else
                to->setByString(made.get(), from->getByString(old, directory).c_str(), directory);
        }
        directory->replaceObjectInstance(old, made.get());
        // Only a new object that is an info record joins the record list; others just take the old
        // one's place. _Meta is null until qxInfo is registered, hence the test before it is used.
        if (qxInfo* info =
                qxInfo::_Meta && made->isOfType(qxInfo::_Meta) ? static_cast<qxInfo*>(made.get()) : nullptr)
            directory->appendInfo(info);
    }
}

// Wraps the scene node stored under the entry name "root" in a new qxSceneInfo record. Nothing
// happens if either class is unregistered, the entry is absent or its object is not a node.
void qxResource::convertRootEntryToSceneInfo(qxDirectory* directory)
{
    qxMetaObject* nodeClass = registeredClass("qxNode");
    qxMetaObject* infoClass = registeredClass("qxSceneInfo");
    if (!directory || !nodeClass || !infoClass)
        return;
    qxObject* root = directory->findObjectRefByEntryName("root");
    if (!root || !root->isOfType(nodeClass))
        return;
    qxSmartPointer<qxObject> made;
    made.adopt(infoClass->createInstance(root->getMemoryPool()));
    // The class was found by name, so its kind is checked here; the cast to qxInfo in the append
    // at the end relies on it.
    if (!made || !made->isOfType(qxInfo::getClassTypeSafe()))
        return;
    // Each field is looked up by name and skipped if it is absent or not a reference, so the
    // record is appended even when some could not be set.
    if (qxObjectRefMetaField* graph =
            qxObjectRefMetaField::dynamicCast(infoClass->getMetaField("_sceneGraph")))
        graph->set(made.get(), root);
    // The root is added only if the new record already has a list object in this field; none is
    // created here.
    if (qxObjectRefMetaField* listField =
            qxObjectRefMetaField::dynamicCast(infoClass->getMetaField("_sceneGraphList")))
        if (qxObjectList* list = qxObjectList::dynamicCast(listField->get(made.get())))
            list->appendUnique(root);
    if (qxObjectRefMetaField* cameras =
            qxObjectRefMetaField::dynamicCast(infoClass->getMetaField("_cameras")))
        cameras->set(made.get(), nullptr);
    directory->appendInfo(static_cast<qxInfo*>(made.get()));
}

} // namespace Qon::Core
