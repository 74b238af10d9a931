/*
 * Carries the positions of a directory between a binary file and memory, with one entry class for
 * each sort of reference: engine objects, memory blocks, and objects that live in other
 * directories. Reading runs through virtual stages that build on each other: readSetup creates or
 * finds what _ref points to, readMemorySpecial copies plain block bytes, and readRead fills in
 * records and references. Writing first adds up buffer sizes and registers classes, then fills the
 * buffers those totals describe. The stages share the file's read state, whose record and block
 * tables are looked up by an entry's _index. Object and external directory entries hold a count on
 * _ref, while memory, info and indexed entries keep a bare pointer.
 */
#include "engine/core/qxDirectoryEntry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qxDirectory.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxObjectList.h"
#include "engine/core/qxQXBFile.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxReportHandler.h"
#include "engine/core/qxResource.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxSmartPointer.h"

namespace Qon::Core
{

namespace
{

// Reverses the four bytes of a word, so 0x11223344 becomes 0x44332211; applying it twice gives the
// word back.
uint32_t swapWord(uint32_t w)
{
    return (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
}

// A null field, a null kind or a field without a class answers false, so callers can test _memType
// or a failed field lookup directly.
bool isKind(const qxMetaField* field, qxMetaObject* kind)
{
    return field && kind && field->_meta && field->_meta->isOfType(kind);
}

} // namespace

// ---- qxDirEntry

QX_IMPLEMENT_CLASS(qxDirEntry, qxNamedObject, &qxDirEntry::dazRegisterInitialize, nullptr, nullptr)

void qxDirEntry::dazRegisterInitialize()
{
    // The row order matters: the numbers passed to as() and field() below are positions in this
    // table, so a moved row needs its number changed too.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxDirEntry, _index, qxIntMetaField),
        QX_FIELD(qxDirEntry, _resolveMethod, qxEnumMetaField),
        QX_FIELD(qxDirEntry, _refType, qxEnumMetaField),
        QX_FIELD(qxDirEntry, _ref, qxRawRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxIntMetaField>(0)->setDefault(-1);
    for (int i = 0; i < 4; ++i)
        declared.field(i)->_persistent = false;
    declared.complete();
}

namespace
{

// A field that names a class or a field type that the engine keeps: held by reference, also in
// a deep copy, and never stored.
void typeReference(qxObjectRefMetaField* field, qxMetaObject* kind, bool counted)
{
    field->_metaObject = kind;
    // Classes are passed in with counting on, while the element type of a memory block is passed
    // in with counting off.
    field->_refCounted = counted;
    field->_deepCopyMethod = qxMetaField::kCopyByReference;
    field->_constructCopyMethod = qxMetaField::kCopyByReference;
    field->_persistent = false;
}

} // namespace

// Null and objects of another class both give null, so the result of a list lookup can be passed
// in unchecked.
qxDirEntry* qxDirEntry::dynamicCast(qxObject* object)
{
    return object && object->isOfType(getClassTypeSafe()) ? static_cast<qxDirEntry*>(object) : nullptr;
}

// ---- qxObjectDirEntry

QX_IMPLEMENT_CLASS(qxObjectDirEntry, qxDirEntry, &qxObjectDirEntry::dazRegisterInitialize, nullptr, nullptr)

void qxObjectDirEntry::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxObjectDirEntry, _typeMeta, qxObjectRefMetaField),
        QX_FIELD(qxObjectDirEntry, _typeMetaName, qxStringMetaField),
        QX_FIELD(qxObjectDirEntry, _majorVersion, qxIntMetaField),
        QX_FIELD(qxObjectDirEntry, _minorVersion, qxIntMetaField),
        QX_FIELD(qxObjectDirEntry, _typeMetaIndex, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    typeReference(declared.as<qxObjectRefMetaField>(0), qxMetaObject::_Meta, true);
    declared.as<qxStringMetaField>(1)->setDefault("NoMeta");
    // Rows 1 to 3, the class name and the two version numbers, are kept out of the file. Row 4,
    // the class index, is not touched here, and readSetup starts from it.
    for (int i = 1; i < 4; ++i)
        declared.field(i)->_persistent = false;
    // A negative index means that no class number is known, which sends readSetup to the lookup by
    // name.
    declared.as<qxIntMetaField>(4)->setDefault(-1);
    declared.complete();
}

qxObjectDirEntry* qxObjectDirEntry::dynamicCast(qxObject* object)
{
    return object && object->isOfType(getClassTypeSafe()) ? static_cast<qxObjectDirEntry*>(object) : nullptr;
}

// Gives back the one count that setRef took; without it the object would outlive its entry.
void qxObjectDirEntry::userDestruct()
{
    setRef(nullptr);
}

// The new object is counted before the old one is released. If both are the same object with a
// single count, the order 1, 2, 1 keeps it alive, where releasing first would destroy it.
void qxObjectDirEntry::setRef(void* ref)
{
    qxObject* old = static_cast<qxObject*>(_ref);
    if (ref)
        static_cast<qxObject*>(ref)->ref();
    _ref = ref;
    if (old)
        old->release();
}

namespace
{

// The first entry of the reading file's shared ones that is of the entry's own class and matches;
// the entry itself, kept for later ones, when none does.
template <class Entry, class Match> qxDirEntry* shareAmong(Entry* entry, qxQXBFile* file, Match matches)
{
    // Cleared before any return, so the entry leaves without a position of its own; readRecord and
    // readMemorySpecial do nothing while the index is negative. A shared entry that is returned
    // instead keeps its index.
    entry->_index = -1;
    // Without a file or a read state there is no list to compare with, and the entry simply stands
    // for itself.
    qxQXBReadState* state = file ? file->readState() : nullptr;
    if (!state)
        return entry;
    // The exact class is compared first, which is what makes the static_cast for the match valid.
    // The search is linear and stops at the first match.
    for (qxDirEntry* shared : state->sharedEntries)
        if (shared->_meta == entry->_meta && matches(static_cast<Entry*>(shared)))
            return shared;
    state->sharedEntries.push_back(entry);
    return entry;
}

} // namespace

qxDirEntry* qxObjectDirEntry::share(qxQXBFile* file)
{
    // Two object entries are equal when class, name, reference kind and resolve method agree; _ref
    // takes no part in the comparison.
    return shareAmong(this, file,
                      [this](qxObjectDirEntry* other)
                      {
                          return other->_typeMeta == _typeMeta && other->getName() == getName() &&
                                 other->_refType == _refType && other->_resolveMethod == _resolveMethod;
                      });
}

// Counts the object passed in, not the one in _ref, so code that holds only a qxDirEntry can add a
// count without knowing what kind of reference it has.
void qxObjectDirEntry::refEntry(void* ref)
{
    if (ref)
        static_cast<qxObject*>(ref)->ref();
}

void qxObjectDirEntry::releaseEntry(void* ref)
{
    if (ref)
        static_cast<qxObject*>(ref)->release();
}

void qxObjectDirEntry::holdTypeMeta(qxMetaObject* meta)
{
    // Set through the registered field, which was declared as counted, instead of by plain
    // assignment, so that the counts of the old and the new class are left to the field.
    static_cast<qxObjectRefMetaField*>(k_typeMeta)->set(this, meta);
}

// Keeps class and name in step; a null class gets the same "NoMeta" that registration sets as the
// default.
void qxObjectDirEntry::setTypeMeta(qxMetaObject* meta)
{
    holdTypeMeta(meta);
    _typeMetaName = meta ? meta->getName() : "NoMeta";
}

// Finds the class and creates an object for the later stages to fill. An index of 0 or more is
// looked up in the file's class list and never falls back to the name: index 3 in a list of 3
// classes gives no class. An unknown class leaves a null reference and still succeeds, so one such
// entry does not stop the read; a failed creation does count as critical.
qxResult qxObjectDirEntry::readSetup(qxQXBFile* file)
{
    _refType = kObjectRef;
    qxMetaObjectList* classes = file->_metaObjectListInFile;
    if (_typeMetaIndex >= 0)
        holdTypeMeta((classes && _typeMetaIndex < classes->getCount()) ? classes->get(_typeMetaIndex)
                                                                       : nullptr);
    else
        holdTypeMeta(qxMetaObject::findType(_typeMetaName.c_str()));
    if (!_typeMeta)
    {
        setRef(nullptr);
        return kSuccess;
    }
    qxObject* object = _typeMeta->createPersistentInstance(file->getMemoryPool());
    if (!object)
    {
        file->_hasCriticalFailure = true;
        return kFailure;
    }
    setRef(object);
    // setRef has added the entry's own count, so the creator's count is given back here and the
    // entry is left as the one holder.
    object->release();
    return kSuccess;
}

// Shared body of the two record readers. An entry without a position, a record or an object is
// skipped as a success, since readSetup may have left it null on purpose.
qxResult qxObjectDirEntry::readRecord(qxQXBFile* file, bool version3)
{
    qxQXBReadState* state = file->readState();
    if (!state || _index < 0 || _index >= (int)state->objectRecords.size() ||
        state->objectRecords[_index] < 0 || !_ref)
        return kSuccess;
    // objectRecords holds byte offsets into the object area, with a negative offset for an entry
    // that has no record.
    const unsigned char* record = state->objects.data + state->objectRecords[_index];
    qxObject* object = getObject();
    if (version3)
        object->readFromMemoryVersion3(record, file, file->_metaObjectListInFile, file->_endianSwap);
    else
        object->readFromMemory(record, file, file->_metaObjectListInFile, file->_endianSwap);
    return kSuccess;
}

qxResult qxObjectDirEntry::readRead(qxQXBFile* file)
{
    return readRecord(file, false);
}

qxResult qxObjectDirEntry::readReadVersion3(qxQXBFile* file)
{
    return readRecord(file, true);
}

// The class is handed on only when concrete is set; otherwise the object gets null and finishes
// without one.
void qxObjectDirEntry::readFinishConstruction(qxQXBFile*, bool concrete)
{
    if (qxObject* object = getObject())
        object->finishConstructDerivedFromFile(concrete ? _typeMeta : nullptr);
}

void qxObjectDirEntry::readPostRead(qxQXBFile*)
{
    if (qxObject* object = getObject())
        object->postFileRead();
}

void qxObjectDirEntry::writeMakeProxy(qxQXBFile*)
{
    qxObject* object = getObject();
    if (object && object->_meta->_writeProxy)
        setTypeMeta(object->_meta->_writeProxy());
}

// Sizing pass: registers the object's write class together with its parents and adds its size to
// the file's totals. A null object adds nothing and gets index -1, so it takes no room in the
// object buffer.
void qxObjectDirEntry::writeComputeBufferSize(qxQXBFile* file)
{
    qxObject* object = getObject();
    if (!object)
    {
        _typeMetaIndex = -1;
        return;
    }
    _typeMetaIndex = qxMetaObject::appendUniqueMetaObjectToListWithParents(file->_metaObjectListInFile,
                                                                           object->getWriteClass());
    file->_objectBufferSize += object->getIoSize();
    file->_objectCount += 1;
}

// Writes at the file's shared cursor and moves it by the bytes used, so the next entry's record
// starts right behind this one. A null object leaves the cursor alone, matching the sizing pass.
void qxObjectDirEntry::writeWrite(qxQXBFile* file)
{
    qxObject* object = getObject();
    if (!object)
        return;
    int used = object->writeToMemory(file->getObjectBufferPlace(), file, file->_metaObjectListInFile,
                                     file->_endianSwap);
    file->setObjectBufferPlace(static_cast<char*>(file->getObjectBufferPlace()) + used);
}

// ---- qxMemoryDirEntry

QX_IMPLEMENT_CLASS(qxMemoryDirEntry, qxDirEntry, &qxMemoryDirEntry::dazRegisterInitialize, nullptr, nullptr)

void qxMemoryDirEntry::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMemoryDirEntry, _memSize, qxIntMetaField),
        QX_FIELD(qxMemoryDirEntry, _memTypeSize, qxIntMetaField),
        QX_FIELD(qxMemoryDirEntry, _memType, qxObjectRefMetaField),
        QX_FIELD(qxMemoryDirEntry, _memTypeIndex, qxIntMetaField),
        QX_FIELD(qxMemoryDirEntry, _refCounted, qxBoolMetaField),
        QX_FIELD(qxMemoryDirEntry, _alignmentTypeIndex, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxIntMetaField>(1)->setDefault(-1);
    // The element size in row 1 is not stored; the stages below take the size from the element
    // type instead.
    declared.field(1)->_persistent = false;
    // The element type is a registered prototype: not counted, and reset to the character type.
    qxObjectRefMetaField* type = declared.as<qxObjectRefMetaField>(2);
    typeReference(type, qxMetaField::_Meta, false);
    type->_resetMethod = qxMetaField::kResetByReference;
    type->setDefault(qxCharMetaField::_MetaField);
    declared.as<qxIntMetaField>(3)->setDefault(-1);
    declared.as<qxBoolMetaField>(4)->setDefault(true);
    declared.as<qxIntMetaField>(5)->setDefault(-1);
    declared.complete();
}

qxMemoryDirEntry* qxMemoryDirEntry::dynamicCast(qxObject* object)
{
    return object && object->isOfType(getClassTypeSafe()) ? static_cast<qxMemoryDirEntry*>(object) : nullptr;
}

// The number stored in files is that of the generic field behind the prototype, and readSetup
// turns it back into a type. A null prototype, or one without a generic field, leaves
// _memTypeIndex unchanged.
void qxMemoryDirEntry::setMemType(qxMetaField* prototype)
{
    _memType = prototype;
    if (prototype && prototype->_meta)
        if (qxMetaField* generic = prototype->getGenericMetaField())
            _memTypeIndex = generic->_internalIndex;
}

// Depends on _memType alone, so the type has to be set before sizes are computed: memoryBytes and
// setBlock both give other results for references.
bool qxMemoryDirEntry::holdsReferences() const
{
    return isKind(_memType, qxRefMetaField::_Meta);
}

bool qxMemoryDirEntry::refNeedsEntryForPostFileReadCleanup() const
{
    return holdsReferences();
}

// _memSize counts file bytes, where a reference takes 4. With 8-byte pointers a reference block of
// _memSize 12 has 3 elements and needs 24 bytes; a plain block of 12 needs 12. Zero or negative
// sizes give 0.
unsigned int qxMemoryDirEntry::memoryBytes() const
{
    if (_memSize <= 0)
        return 0;
    return holdsReferences() ? (unsigned int)(_memSize / 4) * (unsigned int)sizeof(void*)
                             : (unsigned int)_memSize;
}

// The reverse of memoryBytes: a 40-byte block of 8-byte pointers has 5 elements and is recorded as
// 20. Call setMemType first, or the pointers are measured as plain bytes. The entry takes no
// ownership, and null records size 0.
void qxMemoryDirEntry::setBlock(qxMemory* block)
{
    _ref = block;
    unsigned int bytes = block ? block->getSize() : 0;
    _memSize = holdsReferences() ? (int)(bytes / sizeof(void*)) * 4 : (int)bytes;
}

// Name and alignment count too, so that a named block keeps its name and a directory written back
// stores each block as it was read.
qxDirEntry* qxMemoryDirEntry::share(qxQXBFile* file)
{
    return shareAmong(this, file,
                      [this](qxMemoryDirEntry* other)
                      {
                          return other->_memTypeIndex == _memTypeIndex && other->_memSize == _memSize &&
                                 other->_refCounted == _refCounted &&
                                 other->_alignmentTypeIndex == _alignmentTypeIndex &&
                                 other->_memType == _memType && other->getName() == getName() &&
                                 other->_refType == _refType && other->_resolveMethod == _resolveMethod;
                      });
}

qxResult qxMemoryDirEntry::readSetup(qxQXBFile* file)
{
    _refType = kMemoryRef;
    // Must come before memoryBytes below, which needs the type to tell references from plain data.
    _memType = file->getFieldType(_memTypeIndex);
    qxQXBReadState* state = file->readState();
    // The file's alignment table has first say, then the element type's own requirement; 16
    // remains when neither is available.
    int alignment = 16;
    if (state && _alignmentTypeIndex >= 0 && _alignmentTypeIndex < (int)state->alignmentValues.size())
        alignment = state->alignmentValues[_alignmentTypeIndex];
    else if (_memType)
        alignment = _memType->computeRequiredAlignment();
    // An empty block still gets one byte, so that _ref is not null and a null result can only mean
    // a failed allocation.
    unsigned int bytes = std::max(memoryBytes(), 1u);
    qxMemory* block = alignment > 4 ? qxMemory::qxMallocAligned(bytes, (unsigned short)alignment)
                                    : qxMemory::qxMalloc(bytes);
    if (!block)
    {
        file->_hasCriticalFailure = true;
        return kFailure;
    }
    // Later stages may skip this block, for instance when _index is out of range; zeroed memory
    // then reads as null references or zero values.
    std::memset(block, 0, bytes);
    _ref = block;
    return kSuccess;
}

// Copies plain data exactly as it lies in the file. Reference blocks are left out because their
// 4-byte words do not fit pointer slots; readRead converts those. It has to run before readRead,
// which swaps the copied bytes in place.
qxResult qxMemoryDirEntry::readMemorySpecial(qxQXBFile* file)
{
    qxQXBReadState* state = file->readState();
    if (!state || !_ref || holdsReferences() || _index < 0 || _index >= (int)state->memoryBlocks.size())
        return kSuccess;
    std::memcpy(_ref, state->memory.data + state->memoryBlocks[_index], memoryBytes());
    return kSuccess;
}

// Plain elements take the processor's byte order; references turn from entry indices into
// pointers, counted when the block holds counted object references.
qxResult qxMemoryDirEntry::readRead(qxQXBFile* file)
{
    qxQXBReadState* state = file->readState();
    if (!state || !_ref || !_memType)
        return kSuccess;
    if (!holdsReferences())
    {
        // endianSwapMemory takes a number of elements, not bytes: 12 bytes of a 4-byte type are 3
        // elements. A type without a size counts as single bytes.
        int size = _memType->_size > 0 ? _memType->_size : 1;
        if (file->_endianSwap)
            _memType->endianSwapMemory(_ref, _memSize / size);
        return kSuccess;
    }
    // Without a block in the file there are no indices to read, and the slots stay null from
    // readSetup.
    if (_index < 0 || _index >= (int)state->memoryBlocks.size())
        return kSuccess;
    // The kind tells resolveIndex what sort of entry the indices must lead to; a reference field
    // that is none of the kinds tested below stays raw.
    int kind = kRawRef;
    if (isKind(_memType, qxObjectRefMetaField::_Meta))
        kind = kObjectRef;
    else if (isKind(_memType, qxMemoryRefMetaField::_Meta))
        kind = kMemoryRef;
    else if (isKind(_memType, qxStringMetaField::_Meta))
        return kSuccess; // strings have no entries: such blocks are written as nulls
    // The indices are read from the file's memory area, not from _ref, which this loop fills with
    // pointers of a possibly different width.
    const unsigned char* words = state->memory.data + state->memoryBlocks[_index];
    void** slots = static_cast<void**>(_ref);
    for (int i = 0; i < _memSize / 4; ++i)
    {
        uint32_t word;
        // Copied instead of read through a cast pointer, because the area is a byte buffer and
        // need not be aligned for 32-bit access.
        std::memcpy(&word, words + 4 * i, 4);
        if (file->_endianSwap)
            word = swapWord(word);
        // The word is read as signed, so a stored 0xFFFFFFFF arrives as -1.
        void* pointer = file->resolveIndex((int32_t)word, kind, nullptr);
        // A slot that would point to its own block becomes null, so a block never contains its own
        // address.
        if (pointer == _ref)
            pointer = nullptr;
        // Each slot takes its own count, so an object named by two slots is counted twice. Memory
        // and raw pointers are never counted.
        if (pointer && kind == kObjectRef && _refCounted)
            static_cast<qxObject*>(pointer)->ref();
        slots[i] = pointer;
    }
    return kSuccess;
}

// Room is rounded up to a multiple of 4, so 13 bytes take 16. writeMemorySpecial uses the same
// rounding, and the two must stay alike for the total to match what is written.
void qxMemoryDirEntry::writeComputeBufferSize(qxQXBFile* file)
{
    file->_memoryRefCount += 1;
    file->_memoryRefBufferSize += (_memSize + 3) & ~3;
}

qxResult qxMemoryDirEntry::writeMemorySpecial(qxQXBFile* file)
{
    std::vector<unsigned char>* area = file->_memoryArea;
    if (!area)
        return kFailure;
    size_t start = area->size();
    // The new bytes start as zero, which covers both the padding and a block that has a size but
    // no memory.
    area->resize(start + (size_t)((_memSize + 3) & ~3), 0);
    // Taken after the resize, which may move the whole area and would leave an earlier pointer
    // dangling.
    unsigned char* out = area->data() + start;
    if (!_ref || _memSize <= 0)
        return kSuccess;
    if (!holdsReferences())
    {
        std::memcpy(out, _ref, (size_t)_memSize);
        int size = _memType && _memType->_size > 0 ? _memType->_size : 1;
        // The swap works on the copy in the file area, so the live block keeps the processor's
        // byte order and stays usable.
        if (file->_endianSwap && _memType)
            _memType->endianSwapMemory(out, _memSize / size);
        return kSuccess;
    }
    bool strings = isKind(_memType, qxStringMetaField::_Meta);
    void* const* slots = static_cast<void* const*>(_ref);
    for (int i = 0; i < _memSize / 4; ++i)
    {
        // A string slot is written as -1; readRead skips string blocks altogether, which leaves
        // their slots null.
        int32_t index = strings ? -1 : qxDirectory::entryIndexOf(file, slots[i]);
        uint32_t word = (uint32_t)index;
        if (file->_endianSwap)
            word = swapWord(word);
        std::memcpy(out + 4 * i, &word, 4);
    }
    return kSuccess;
}

// ---- qxExternalDirEntry

QX_IMPLEMENT_CLASS(qxExternalDirEntry, qxDirEntry, &qxExternalDirEntry::dazRegisterInitialize, nullptr,
                   nullptr)

void qxExternalDirEntry::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxExternalDirEntry, _directoryName, qxStringMetaField),
        QX_FIELD(qxExternalDirEntry, _entryName, qxStringMetaField),
        QX_FIELD(qxExternalDirEntry, _entryIndex, qxIntMetaField),
        QX_FIELD(qxExternalDirEntry, _externalFilePath, qxStringMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxStringMetaField>(0)->setDefault("Ostrel");
    declared.as<qxStringMetaField>(1)->setDefault("default");
    // The folder is not stored, because readSetup takes it anew from the file being read.
    declared.field(3)->_persistent = false;
    declared.complete();
}

void qxExternalDirEntry::userDestruct()
{
    setRef(nullptr);
}

void qxExternalDirEntry::refEntry(void* ref)
{
    if (ref)
        static_cast<qxObject*>(ref)->ref();
}

void qxExternalDirEntry::releaseEntry(void* ref)
{
    if (ref)
        static_cast<qxObject*>(ref)->release();
}

// As in qxObjectDirEntry, the new object is counted before the old one is released, so setting the
// same object again cannot destroy it.
void qxExternalDirEntry::setRef(void* ref)
{
    qxObject* old = static_cast<qxObject*>(_ref);
    if (ref)
        static_cast<qxObject*>(ref)->ref();
    _ref = ref;
    if (old)
        old->release();
}

// These entries start out global, unlike the local default of the base class, since their object
// lives in another directory.
void qxExternalDirEntry::userConstruct()
{
    _resolveMethod = kGlobal;
    _refType = kObjectRef;
}

namespace
{

// A directory name read from a file names a file below the folders it is looked up in: never an
// absolute path, a drive or a way up.
bool isPlainRelativeName(const char* name)
{
    if (!name || !*name || qxFile::isAbsolutePath(name) || std::strchr(name, ':'))
        return false;
    // Checks the name part by part, with either slash as separator. "a/../b" is refused for its
    // middle part, while "a..b/c" passes, because only a part of exactly two dots counts as a way
    // up.
    for (const char* part = name; part;)
    {
        const char* end = std::strpbrk(part, "/\\");
        size_t length = end ? (size_t)(end - part) : std::strlen(part);
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        part = end ? end + 1 : nullptr;
    }
    return true;
}

// The object of the entry of that name in a freshly read file, else of the entry "root".
qxObject* entryObject(qxQXBFile* file, const char* name)
{
    qxObject* object = name ? file->findObjectRefByEntryName(name) : nullptr;
    return object ? object : file->findObjectRefByEntryName("root");
}

} // namespace

// Tries three sources in turn, each only while _ref is still null: the resource's directory of
// that name, the directory's file, then the caller's load function. The result depends on _ref
// alone.
bool qxExternalDirEntry::resolve(LoadFunction loadFunction)
{
    const char* directoryName = _directoryName.c_str();
    qxSmartPointer<qxDirectory> directory;
    if (qxResource* resource = qxResource::getGlobalResource(); resource && directoryName)
    {
        directory.adopt(resource->getDirectory(directoryName));
        // An unknown directory is created and registered before anything is loaded, so it stays in
        // the resource even when the entry cannot be resolved.
        if (!directory)
        {
            directory.adopt(qxDirectory::_instantiateFromPool(getMemoryPool()));
            if (directory)
            {
                directory->setDirectoryName(directoryName);
                resource->appendDirectory(directory.get());
            }
        }
    }
    if (directory)
        directory->resolveExternal(this);
    if (!_ref)
        load(loadFunction);
    // The function's return value is ignored; it counts as successful only if it has set the
    // entry's reference.
    if (!_ref && loadFunction)
        loadFunction(this);
    if (!_ref)
        return false;
    if (directory)
    {
        // Later lookups by name in that directory find the object; a directory that holds it
        // already keeps its own entry.
        qxSmartPointer<qxExternalDirEntry> copy;
        copy.adopt(static_cast<qxExternalDirEntry*>(createCopy(kCopyDeep)));
        if (copy)
        {
            copy->_ref = nullptr; // copied without a hold of its own
            copy->setName(_entryName.c_str());
            copy->_refType = kObjectRef;
            // With the copied pointer cleared first, this adds a count that belongs to the copy.
            // Had it stayed, counting and releasing the same object would cancel out, and
            // userDestruct would later release a count the copy never took.
            copy->setRef(_ref);
            // The position is the number of entries before the insertion: in a directory of 5
            // entries the copy gets index 5.
            copy->_index = directory->getCount();
            directory->insertEntry(copy.get());
        }
    }
    return true;
}

bool qxExternalDirEntry::load(LoadFunction loadFunction)
{
    const char* name = _directoryName.c_str();
    // A refused name opens no file at all; the answer then only tells whether the entry was
    // resolved before.
    if (!isPlainRelativeName(name))
        return _ref != nullptr;
    // The name as given is tried first, then the same name below the folder: "props.qxb" with
    // folder "data/maps" gives "data/maps/props.qxb" as the second path.
    std::vector<std::string> paths{name};
    if (const char* folder = _externalFilePath.c_str(); folder && *folder)
        paths.push_back(std::string(folder) + "/" + name);
    for (const std::string& path : paths)
    {
        // Each attempt reads into a directory of its own: a failed read may leave entries behind.
        qxSmartPointer<qxQXBFile> file;
        file.adopt(qxQXBFile::_instantiateFromPool(getMemoryPool()));
        if (!file)
            break;
        // Handed on so that external entries inside the file being read can use the same function
        // from their own readSetup.
        file->_userLoadFunction = loadFunction;
        if (file->readFile(path.c_str()) <= 0)
            continue;
        // setRef takes a count here, which keeps the object alive once the local file object goes
        // out of scope.
        if (qxObject* object = entryObject(file.get(), _entryName.c_str()))
            setRef(object);
        // The first file that reads ends the search, even if it has neither the named entry nor
        // "root"; only a failed read moves on to the next path.
        break;
    }
    return _ref != nullptr;
}

// The directories the file depends on were read with it; an object none of them has is resolved
// through the core's resource. One warning when nothing resolves it.
qxResult qxExternalDirEntry::readSetup(qxQXBFile* file)
{
    _refType = kObjectRef;
    qxQXBReadState* state = file->readState();
    // Set before resolve is called, because load uses it as the second place to look.
    _externalFilePath = state ? state->basePath.c_str() : "";
    // Stops at the first dependency that sets _ref. Names are compared exactly, including case,
    // and list members that are not directories are passed over.
    if (qxObjectList* externals = file->_externalDirectoryList)
        for (int i = 0; i < externals->getCount() && !_ref; ++i)
        {
            qxDirectory* other = qxDirectory::dynamicCast(externals->get(i));
            const char* name = other ? other->getDirectoryName() : nullptr;
            if (name && _directoryName.c_str() && std::strcmp(name, _directoryName.c_str()) == 0)
                other->resolveExternal(this);
        }
    if (!_ref)
        resolve(file->_userLoadFunction);
    if (!_ref)
    {
        // Shared by all entries for the life of the program: once the handler answers kNotAgain,
        // no later entry warns either. An unresolved entry stays null and the read still succeeds.
        static bool silent = false;
        if (!silent &&
            qxReportWarning("qxQXBFile::readFile() - External Entry \"%s\" failed to load with base path "
                            "(\"%s\")\n",
                            _entryName.c_str() ? _entryName.c_str() : "",
                            _externalFilePath.c_str() ? _externalFilePath.c_str() : "") ==
                qxReportHandler::kNotAgain)
            silent = true;
    }
    return kSuccess;
}

// ---- qxExternalInfoEntry

QX_IMPLEMENT_CLASS(qxExternalInfoEntry, qxDirEntry, &qxExternalInfoEntry::dazRegisterInitialize, nullptr,
                   nullptr)

void qxExternalInfoEntry::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxExternalInfoEntry, _key, qxStringMetaField),
        QX_FIELD(qxExternalInfoEntry, _directoryIndex, qxIntMetaField),
        QX_FIELD(qxExternalInfoEntry, _infoName, qxStringMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxIntMetaField>(1)->setDefault(-1);
    declared.complete();
}

// Starts from a null raw reference, so a bad directory index, a missing record or an unpublished
// key leaves the entry empty without failing the read.
qxResult qxExternalInfoEntry::readSetup(qxQXBFile* file)
{
    _refType = kRawRef;
    _ref = nullptr;
    qxObjectList* externals = file->_externalDirectoryList;
    if (!externals || _directoryIndex < 0 || _directoryIndex >= externals->getCount())
        return kSuccess;
    if (qxDirectory* other = qxDirectory::dynamicCast(externals->get(_directoryIndex)))
        if (qxInfo* info = other->getInfo(_infoName.c_str()))
        {
            // Only an object a record publishes may stand where an object is expected.
            qxMetaField* field = _key.c_str() ? info->_meta->getMetaField(_key.c_str()) : nullptr;
            qxNamedObject* named = info->isOfType(qxNamedObjectInfo::getClassTypeSafe())
                                       ? static_cast<qxNamedObjectInfo*>(info)->find(_key.c_str())
                                       : nullptr;
            // Either proof is enough: the record lists a named object under the key, or its class
            // has a field of that name that refers to objects.
            if (named || isKind(field, qxObjectRefMetaField::_Meta))
            {
                // Assigned directly, with no count taken; the object must be kept alive by its own
                // holder.
                _ref = info->resolve(_key.c_str());
                _refType = kObjectRef;
            }
        }
    return kSuccess;
}

// ---- qxExternalIndexedEntry

QX_IMPLEMENT_CLASS(qxExternalIndexedEntry, qxDirEntry, &qxExternalIndexedEntry::dazRegisterInitialize,
                   nullptr, nullptr)

void qxExternalIndexedEntry::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxExternalIndexedEntry, _directoryIndex, qxIntMetaField),
        QX_FIELD(qxExternalIndexedEntry, _entryIndex, qxIntMetaField),
        QX_FIELD(qxExternalIndexedEntry, _entryType, qxObjectRefMetaField),
        QX_FIELD(qxExternalIndexedEntry, _entryTypeIndex, qxIntMetaField),
        QX_FIELD(qxExternalIndexedEntry, _objectType, qxObjectRefMetaField),
        QX_FIELD(qxExternalIndexedEntry, _objectTypeIndex, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    typeReference(declared.as<qxObjectRefMetaField>(2), qxMetaObject::_Meta, true);
    declared.as<qxIntMetaField>(3)->setDefault(-1);
    typeReference(declared.as<qxObjectRefMetaField>(4), qxMetaObject::_Meta, true);
    declared.as<qxIntMetaField>(5)->setDefault(-1);
    declared.complete();
}

// Looks up the entry by its two numbers, directory first and then position in it. An index outside
// the dependency list leaves a null raw reference and succeeds.
qxResult qxExternalIndexedEntry::readPreRead(qxQXBFile* file)
{
    _refType = kRawRef;
    _ref = nullptr;
    qxObjectList* externals = file->_externalDirectoryList;
    if (!externals || _directoryIndex < 0 || _directoryIndex >= externals->getCount())
        return kSuccess;
    if (qxDirectory* other = qxDirectory::dynamicCast(externals->get(_directoryIndex)))
    {
        // The kind is fixed to objects for this lookup, and the pointer is borrowed from the other
        // directory without a count.
        _ref = other->resolveIndex(_entryIndex, kObjectRef, nullptr);
        _refType = kObjectRef;
    }
    return kSuccess;
}

} // namespace Qon::Core
