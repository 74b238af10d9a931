#include "engine/core/qxRefMetaField.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/__internalObjectList.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxDirectory.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxOutput.h"
#include "engine/core/qxReportHandler.h"
#include "engine/core/qxResource.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

namespace
{

constexpr int kPointer = (int)sizeof(void*);

uint32_t swapWord(uint32_t w)
{
    return __builtin_bswap32(w);
}

unsigned int address32(const void* p)
{
    return (unsigned int)reinterpret_cast<uintptr_t>(p);
}

// Puts a class's own description of an inherited field in place of the parent's: same name and
// offset, a default of its own.
template <class Kind> Kind* redeclare(qxMetaObject* meta, const char* name, qxMetaField** handle)
{
    int count = meta->getMetaFieldCount();
    for (int i = 0; i < count; ++i)
    {
        qxMetaField* inherited = meta->getIndexedMetaField(i);
        if (!inherited->getFieldName() || std::strcmp(inherited->getFieldName(), name) != 0)
            continue;
        Kind* field = Kind::_instantiateFromPool(DazCore->_metaObjectMemoryPool);
        if (!field)
            return nullptr;
        field->_persistent = inherited->_persistent;
        field->_internalIndex = inherited->_internalIndex;
        field->setBasicProperties(name, handle, inherited->_offset, meta);
        meta->validateAndSetMetaField(i, field);
        return field;
    }
    return nullptr;
}

int round4(int n)
{
    return (n + 3) & ~3;
}

} // namespace

// ---- qxRefMetaField

qxMetaField* qxRefMetaField::k_construct = nullptr;
qxMetaField* qxRefMetaField::k_destruct = nullptr;

QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_BOOTSTRAP_ABSTRACT_CLASS, qxRefMetaField, qxMetaField,
                        &qxRefMetaField::dazRegisterInitialize)

qxRefMetaField::qxRefMetaField(qxMetaObject* meta, bool) : qxMetaField(meta, true)
{
    _construct = false;
    _destruct = false;
    _size = kPointer;
}

void qxRefMetaField::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxRefMetaField, _construct, qxBoolMetaField),
        QX_FIELD(qxRefMetaField, _destruct, qxBoolMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

void* qxRefMetaField::getPointer(const qxObject* obj) const
{
    void* p;
    std::memcpy(&p, fieldAddress(obj), sizeof p);
    return p;
}

void qxRefMetaField::setPointer(qxObject* obj, const void* value) const
{
    std::memcpy(fieldAddress(obj), &value, sizeof value);
}

void qxRefMetaField::commission(qxObject* obj)
{
    std::memset(fieldAddress(obj), 0, computeSize());
}
void qxRefMetaField::decommission(qxObject* obj)
{
    std::memset(fieldAddress(obj), 0, computeSize());
}

int qxRefMetaField::compare(const qxObject* a, const qxObject* b)
{
    uintptr_t pa = reinterpret_cast<uintptr_t>(getPointer(a));
    uintptr_t pb = reinterpret_cast<uintptr_t>(getPointer(b));
    return pa == pb ? 0 : (pa < pb ? -1 : 1);
}

qxStringRef qxRefMetaField::getStringFromMemory(const void*, const qxDirectory*)
{
    return qxStringRef();
}
int qxRefMetaField::setMemoryByString(void*, const char*, const qxDirectory*)
{
    return 0;
}

int qxRefMetaField::getIoSize(const qxObject*)
{
    return (!_persistent || _isRunTime) ? 0 : 4 * (computeSize() / kPointer);
}

// A pointer is stored as the index of the directory entry that holds it, -1 for none.
int qxRefMetaField::writeRawFieldMemory(const void* src, void* dst, const qxDirectory* dir, bool swap)
{
    int words = computeSize() / kPointer;
    for (int i = 0; i < words; ++i)
    {
        void* pointer;
        std::memcpy(&pointer, static_cast<const char*>(src) + kPointer * i, sizeof pointer);
        int32_t index = qxDirectory::entryIndexOf(dir, pointer);
        if (index < 0 && dir && pointer)
            reportNotInDirectory(src, pointer);
        uint32_t word = (uint32_t)index;
        if (swap)
            word = swapWord(word);
        std::memcpy(static_cast<char*>(dst) + 4 * i, &word, 4);
    }
    return 4 * words;
}

void qxRefMetaField::reportNotInDirectory(const void* field, const void* pointer)
{
    static bool silentOwned = false;
    static bool silentPlain = false;
    const char* kind = _meta ? _meta->getName() : "";
    if (_parentMetaObject)
    {
        if (!silentOwned &&
            qxReportError("%s->%s(%s)->writeRawFieldMem()0x%x[0] = 0x%x,Not in directory\nDid you modify the "
                          "object after adding it to the directory ?\n",
                          _parentMetaObject->getName(), getFieldName() ? getFieldName() : "", kind,
                          address32(field), address32(pointer)) == qxReportHandler::kNotAgain)
            silentOwned = true;
    }
    else if (!silentPlain &&
             qxReportError("%s->writeRawFieldMem()0x%x[0] = 0x%x,Not in directory\nDid you modify an object "
                           "after adding it to the directory ?\n",
                           kind, address32(field), address32(pointer)) == qxReportHandler::kNotAgain)
        silentPlain = true;
}

int qxRefMetaField::readRawFieldMemory(void* dst, const void* src, const qxDirectory* dir, bool swap)
{
    int words = computeSize() / kPointer;
    // A file may name any entry: a field takes only what its kind can hold.
    int kind = qxDirEntry::kRawRef;
    const qxMetaObject* objectClass = nullptr;
    if (qxObjectRefMetaField::_Meta && _meta->isOfType(qxObjectRefMetaField::_Meta))
    {
        kind = qxDirEntry::kObjectRef;
        objectClass = static_cast<qxObjectRefMetaField*>(this)->_metaObject;
    }
    else if (qxMemoryRefMetaField::_Meta && _meta->isOfType(qxMemoryRefMetaField::_Meta))
        kind = qxDirEntry::kMemoryRef;
    for (int i = 0; i < words; ++i)
    {
        uint32_t word;
        std::memcpy(&word, static_cast<const char*>(src) + 4 * i, 4);
        if (swap)
            word = swapWord(word);
        void* pointer = dir ? dir->resolveIndex((int32_t)word, kind, objectClass) : nullptr;
        std::memcpy(static_cast<char*>(dst) + kPointer * i, &pointer, sizeof pointer);
    }
    return 4 * words;
}

qxStringRef qxRefMetaField::convertMemoryToString(const void* mem, int count, const qxDirectory* dir,
                                                  const char* header, int width)
{
    if (!header)
        header = "";
    char format[32];
    std::snprintf(format, sizeof format, "%%-%ds", width == -1 ? (int)std::strlen(header) + 5 : width);
    std::string text;
    std::vector<char> padded;
    for (int i = 0; i < count; ++i)
    {
        void* pointer;
        std::memcpy(&pointer, static_cast<const char*>(mem) + kPointer * i, sizeof pointer);
        int length = std::snprintf(nullptr, 0, format, header);
        padded.assign((size_t)(length > 0 ? length : 0) + 1, '\0');
        std::snprintf(padded.data(), padded.size(), format, header);
        text += padded.data();
        text += i == 0 && count > 1 ? "{{ " : "{ ";
        char reference[32];
        std::snprintf(reference, sizeof reference, "Reference[ %d ]",
                      qxDirectory::entryIndexOf(dir, pointer));
        text += reference;
    }
    return qxStringRef(text.c_str());
}

int qxRefMetaField::convertStringToMemory(const char* text, void* mem, int count, const qxDirectory* dir)
{
    const char* at = text ? text : "";
    bool exhausted = false;
    for (int i = 0; i < count; ++i)
    {
        void* pointer = nullptr;
        const char* brace = exhausted ? nullptr : std::strchr(at, '{');
        const char* bracket = brace && dir ? std::strchr(brace + 1, '[') : nullptr;
        if (!brace || (dir && !bracket))
            exhausted = true;
        else if (!dir)
            at = brace + 1;
        else
        {
            at = bracket + 1;
            int index = 0, used = 0;
            if (std::sscanf(at, "%d%n", &index, &used) == 1)
            {
                at += used;
                if (index >= 0 && index < dir->getEntryCount() && dir->getShared(index))
                    pointer = dir->getRef(index);
            }
        }
        std::memcpy(static_cast<char*>(mem) + kPointer * i, &pointer, sizeof pointer);
    }
    return (int)(at - (text ? text : at));
}

void qxRefMetaField::endianSwapMemory(void* mem, int count)
{
    char* p = static_cast<char*>(mem);
    int words = count * (computeSize() / kPointer);
    for (int i = 0; i < words; ++i, p += 4)
    {
        uint32_t w;
        std::memcpy(&w, p, 4);
        w = swapWord(w);
        std::memcpy(p, &w, 4);
    }
}

// ---- qxRawRefMetaField

int qxRawRefMetaField::addToDirectory(qxObject* obj, qxDirectory* dir)
{
    return _persistent ? dir->addRawRef(getPointer(obj), nullptr, 0) : -1;
}

QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_BOOTSTRAP_CLASS, qxRawRefMetaField, qxRefMetaField, nullptr)

void qxRawRefMetaField::print(const qxObject* obj, unsigned int, const char* indent)
{
    qxOutput::toStandardOut("%s%s = 0x%x\n", indent ? indent : "", getFieldName() ? getFieldName() : "",
                            address32(getPointer(obj)));
    qxOutput::flushStandardOut();
}

// ---- qxObjectRefMetaField

qxMetaField* qxObjectRefMetaField::k_metaObject = nullptr;
qxMetaField* qxObjectRefMetaField::k_refCounted = nullptr;

QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_BOOTSTRAP_CLASS, qxObjectRefMetaField, qxRefMetaField,
                        &qxObjectRefMetaField::dazRegisterInitialize)

qxObjectRefMetaField::qxObjectRefMetaField(qxMetaObject* meta, bool b) : qxRefMetaField(meta, b)
{
    _size = kPointer;
    _refCounted = true;
    _metaObject = nullptr;
}

void qxObjectRefMetaField::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxObjectRefMetaField, _metaObject, qxObjectRefMetaField),
        QX_FIELD(qxObjectRefMetaField, _refCounted, qxBoolMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxObjectRefMetaField* target = declared.as<qxObjectRefMetaField>(0);
    target->_metaObject = qxMetaObject::_Meta;
    target->_refCounted = false;
    target->_deepCopyMethod = kCopyByReference;
    declared.as<qxBoolMetaField>(1)->setDefault(true);
    declared.complete();
}

void qxObjectRefMetaField::userConstruct()
{
    setDefaultMemory(nullptr);
}

void qxObjectRefMetaField::userDestruct()
{
    if (!_default)
        return;
    qxObject* value;
    std::memcpy(&value, _default, sizeof value);
    if (value)
        value->release();
    std::memset(_default, 0, sizeof value);
}

qxObjectRefMetaField* qxObjectRefMetaField::dynamicCast(qxObject* obj)
{
    return (obj && _Meta && obj->isOfType(_Meta)) ? static_cast<qxObjectRefMetaField*>(obj) : nullptr;
}

void qxObjectRefMetaField::set(qxObject* obj, qxObject* value) const
{
    qxObject* old = get(obj);
    if (countsReferences())
    {
        if (value)
            value->ref();
        setPointer(obj, value);
        if (old)
            old->release();
    }
    else
    {
        setPointer(obj, value);
    }
}

void qxObjectRefMetaField::setDefault(qxObject* value)
{
    setDefaultMemory(nullptr);
    qxObject* old;
    std::memcpy(&old, _default, sizeof old);
    if (value)
        value->ref();
    std::memcpy(_default, &value, sizeof value);
    if (old)
        old->release();
}

void qxObjectRefMetaField::construct(qxObject* obj)
{
    if (!_construct || !_metaObject)
        return;
    qxObject* instance = _metaObject->createInstance(obj->getMemoryPool());
    if (!instance)
        return;
    set(obj, instance);
    if (countsReferences())
        instance->release();
}

// The reference is dropped and the pointer cleared, so that a field that is both destroyed with
// its object and counted does not release the same reference again when decommissioned.
void qxObjectRefMetaField::destruct(qxObject* obj)
{
    if (!_destruct)
        return;
    qxObject* value = get(obj);
    setPointer(obj, nullptr);
    if (value)
        value->release();
}

void qxObjectRefMetaField::decommission(qxObject* obj)
{
    qxObject* value = get(obj);
    setPointer(obj, nullptr);
    if (_refCounted && value)
        value->release();
}

void qxObjectRefMetaField::setFromMemory(qxObject* obj, const void* src)
{
    qxObject* value;
    std::memcpy(&value, src, sizeof value);
    set(obj, value);
}

void qxObjectRefMetaField::copyByReference(qxObject* dst, const qxObject* src)
{
    set(dst, get(src));
}

void qxObjectRefMetaField::copyObject(qxObject* dst, const qxObject* src, bool deep)
{
    qxObject* d = get(dst);
    qxObject* s = get(src);
    if (!d && !s)
        return;
    if (!s)
    {
        set(dst, nullptr);
        return;
    }
    if (deep)
        s->clean();
    if (d)
    {
        deep ? d->copyDeep(s) : d->copyShallow(s);
        return;
    }
    qxObject* copy = s->createCopy(deep ? qxObject::kCopyDeep : qxObject::kCopyShallow);
    if (!copy)
        return;
    set(dst, copy);
    if (countsReferences())
        copy->release();
}

void qxObjectRefMetaField::copyByValue(qxObject* dst, const qxObject* src)
{
    copyObject(dst, src, true);
}
void qxObjectRefMetaField::copyByValueShallow(qxObject* dst, const qxObject* src)
{
    copyObject(dst, src, false);
}

void qxObjectRefMetaField::copyByReset(qxObject* dst, const qxObject*)
{
    if (qxObject* d = get(dst))
        d->resetFields();
}

void qxObjectRefMetaField::resetByValue(qxObject* obj)
{
    if (qxObject* value = get(obj))
        value->resetFields();
}

void qxObjectRefMetaField::resetByReference(qxObject* obj)
{
    qxObject* value = nullptr;
    if (_default)
        std::memcpy(&value, _default, sizeof value);
    set(obj, value);
}

bool qxObjectRefMetaField::alike(const qxObject* a, const qxObject* b, int kind)
{
    qxObject* x = get(a);
    qxObject* y = get(b);
    if (x == y)
        return true;
    if (!x || !y)
        return false;
    switch (kind)
    {
    case kIsAlikeCompareDeep:
        return x->isAlikeDeep(y);
    case kIsAlikeCompareShallow:
        return x->isAlikeShallow(y);
    default:
        return x->isAlikeExactly(y);
    }
}

bool qxObjectRefMetaField::isAlikeCompareExactly(const qxObject* a, const qxObject* b)
{
    return alike(a, b, kIsAlikeCompareExactly);
}
bool qxObjectRefMetaField::isAlikeCompareDeep(const qxObject* a, const qxObject* b)
{
    return alike(a, b, kIsAlikeCompareDeep);
}
bool qxObjectRefMetaField::isAlikeCompareShallow(const qxObject* a, const qxObject* b)
{
    return alike(a, b, kIsAlikeCompareShallow);
}

void qxObjectRefMetaField::traverse(qxObject* obj, int (*fn)(qxObject*, qxMetaField*, void*), void* data)
{
    if (qxObject* value = get(obj))
        value->traverseFields(fn, data);
}

int qxObjectRefMetaField::readRawFieldMemory(void* dst, const void* src, const qxDirectory* dir, bool swap)
{
    int used = qxRefMetaField::readRawFieldMemory(dst, src, dir, swap);
    qxObject* value;
    std::memcpy(&value, dst, sizeof value);
    if (value && countsReferences())
        value->ref();
    return used;
}

void qxObjectRefMetaField::print(const qxObject* obj, unsigned int depth, const char* indent)
{
    qxObject* value = get(obj);
    qxOutput::toStandardOut("%s%s = 0x%x\n", indent ? indent : "", getFieldName() ? getFieldName() : "",
                            address32(value));
    qxOutput::flushStandardOut();
    if (depth && value)
        value->printFields(depth, indent);
}

// ---- qxMemoryRefMetaField

qxMetaField* qxMemoryRefMetaField::k_memSize = nullptr;
qxMetaField* qxMemoryRefMetaField::k_memType = nullptr;
qxMetaField* qxMemoryRefMetaField::k_releaseOnCopy = nullptr;
qxMetaField* qxMemoryRefMetaField::k_releaseOnReset = nullptr;
qxMetaField* qxMemoryRefMetaField::k_refCounted = nullptr;
qxMetaField* qxMemoryRefMetaField::k_alignmentType = nullptr;
qxMetaField* qxMemoryRefMetaField::k_memTypeRef = nullptr;
qxMetaField* qxMemoryRefMetaField::k_shallowCopyMethod = nullptr;
qxMetaField* qxMemoryRefMetaField::k_resetMethod = nullptr;

QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_BOOTSTRAP_CLASS, qxMemoryRefMetaField, qxRefMetaField,
                        &qxMemoryRefMetaField::dazRegisterInitialize)

qxMemoryRefMetaField::qxMemoryRefMetaField(qxMetaObject* meta, bool b) : qxRefMetaField(meta, b)
{
    _size = kPointer;
    _memSize = 0;
    _memType = nullptr;
    _memTypeRef = nullptr;
    _refCounted = true;
    _alignmentType = -1;
    _resetMethod = kResetByNoReset;
    _releaseOnCopy = _releaseOnReset = false;
}

void qxMemoryRefMetaField::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMemoryRefMetaField, _memSize, qxIntMetaField),
        QX_FIELD(qxMemoryRefMetaField, _memType, qxObjectRefMetaField),
        QX_FIELD(qxMemoryRefMetaField, _releaseOnCopy, qxBoolMetaField),
        QX_FIELD(qxMemoryRefMetaField, _releaseOnReset, qxBoolMetaField),
        QX_FIELD(qxMemoryRefMetaField, _refCounted, qxBoolMetaField),
        QX_FIELD(qxMemoryRefMetaField, _alignmentType, qxIntMetaField),
        QX_FIELD(qxMemoryRefMetaField, _memTypeRef, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxObjectRefMetaField* type = declared.as<qxObjectRefMetaField>(1);
    type->_metaObject = qxMetaField::_Meta;
    type->_refCounted = false;
    type->_deepCopyMethod = kCopyByReference;
    for (int k : {2, 3, 4})
        declared.as<qxBoolMetaField>(k)->setDefault(true);
    declared.as<qxIntMetaField>(5)->setDefault(-1);
    qxObjectRefMetaField* typeRef = declared.as<qxObjectRefMetaField>(6);
    typeRef->_metaObject = qxMetaField::_Meta;
    typeRef->_deepCopyMethod = kCopyByReference;
    declared.complete();
    if (auto* shallow = redeclare<qxCharMetaField>(_Meta, "_shallowCopyMethod", &k_shallowCopyMethod))
        shallow->setDefault((char)kCopyByValueShallow);
    // The reset method is an enumerated field over the description's 8-bit code.
    if (auto* reset = redeclare<qxEnumMetaField>(_Meta, "_resetMethod", &k_resetMethod))
    {
        reset->setWidth((int)sizeof(_resetMethod));
        reset->_getMetaEnumFunction = &qxMetaField::getResetTypeMetaEnum;
        reset->setDefault((int)kResetByNoReset);
    }
}

// Alignment types are positions in the core resource's table of named alignments; a name the
// table does not hold changes nothing.
void qxMemoryRefMetaField::setAlignmentType(const char* name)
{
    if (!name)
    {
        _alignmentType = -1;
        return;
    }
    int position = qxQXBResource ? qxQXBResource->findAlignment(name) : -1;
    if (position >= 0)
        _alignmentType = position;
}

const char* qxMemoryRefMetaField::getAlignmentType() const
{
    if (_alignmentType < 0 || !qxQXBResource)
        return nullptr;
    return qxQXBResource->getAlignmentName(_alignmentType);
}

// A held block becomes a memory entry of the directory; a block of blocks adds its inner blocks
// too. A block the directory holds already answers -1, so it is not traversed twice.
int qxMemoryRefMetaField::addToDirectory(qxObject* obj, qxDirectory* dir)
{
    qxMemory* block = _persistent ? get(obj) : nullptr;
    if (!block)
        return -1;
    ElementKind kind = elementKind();
    int result = dir->addMemoryRef(block, _memType, _alignmentType, nullptr, 0,
                                   kind == kObjectElements ? _refCounted : true);
    if (kind == kMemoryElements && result >= 0)
    {
        unsigned int slots = block->getSize() / (unsigned int)sizeof(void*);
        for (unsigned int i = 0; i < slots; ++i)
        {
            void* inner;
            std::memcpy(&inner, reinterpret_cast<char*>(block) + i * sizeof(void*), sizeof inner);
            if (inner)
                dir->addMemoryRef(inner, nullptr, -1, nullptr, 0, true);
        }
    }
    return result;
}

qxMemoryRefMetaField::ElementKind qxMemoryRefMetaField::elementKind() const
{
    if (!_memType || !_memType->_meta)
        return kPlainElements;
    if (qxObjectRefMetaField::_Meta && _memType->_meta->isOfType(qxObjectRefMetaField::_Meta))
        return kObjectElements;
    if (qxMemoryRefMetaField::_Meta && _memType->_meta->isOfType(qxMemoryRefMetaField::_Meta))
        return kMemoryElements;
    if (qxRefMetaField::_Meta && _memType->_meta->isOfType(qxRefMetaField::_Meta))
        return kPointerElements;
    return kPlainElements;
}

int qxMemoryRefMetaField::elementSize() const
{
    int size = _memType ? _memType->computeSize() : 1;
    return size > 0 ? size : 1;
}

qxResult qxMemoryRefMetaField::allocateFieldMemory(qxObject* obj, unsigned int count, qxMemoryPool* pool)
{
    unsigned long long size = (unsigned long long)count * (unsigned)elementSize();
    if (size > 0xFFFFFFFFu || !pool)
        return Qon::kFailure;
    int alignment = _memType ? _memType->computeRequiredAlignment() : 1;
    qxMemory* block =
        pool->mallocAligned((unsigned int)size, (unsigned short)(alignment > 0 ? alignment : 1));
    if (!block)
        return Qon::kFailure;
    if (elementKind() != kPlainElements)
        std::memset(block, 0, (size_t)size);
    setPointer(obj, block);
    return Qon::kSuccess;
}

void qxMemoryRefMetaField::construct(qxObject* obj)
{
    if (!_construct)
        return;
    int size = elementSize();
    allocateFieldMemory(obj, (unsigned int)((_memSize + size - 1) / size), obj->getMemoryPool());
}

void qxMemoryRefMetaField::destruct(qxObject* obj)
{
    if (!_destruct)
        return;
    releaseObjects(obj);
    qxMemory::qxFree(get(obj));
    setPointer(obj, nullptr);
}

static void forEachSlot(qxMemory* block, void (*fn)(void*))
{
    if (!block)
        return;
    unsigned int slots = block->getSize() / sizeof(void*);
    void** entries = reinterpret_cast<void**>(block);
    for (unsigned int i = 0; i < slots; ++i)
        if (entries[i])
            fn(entries[i]);
}

void qxMemoryRefMetaField::releaseObjects(qxObject* obj)
{
    if (_refCounted && elementKind() == kObjectElements)
        forEachSlot(get(obj), [](void* p) { static_cast<qxObject*>(p)->release(); });
}

void qxMemoryRefMetaField::refObjects(qxObject* obj)
{
    if (_refCounted && elementKind() == kObjectElements)
        forEachSlot(get(obj), [](void* p) { static_cast<qxObject*>(p)->ref(); });
}

void qxMemoryRefMetaField::copyBlock(qxObject* dst, const qxObject* src, bool deep)
{
    qxMemory* source = get(src);
    releaseObjects(dst);
    if (_releaseOnCopy && get(dst) != source)
        qxMemory::qxFree(get(dst));
    qxMemory* copy = source ? source->createCopy() : nullptr;
    setPointer(dst, copy);
    if (!deep || !copy)
    {
        refObjects(dst);
        return;
    }
    unsigned int slots = copy->getSize() / sizeof(void*);
    void** entries = reinterpret_cast<void**>(copy);
    ElementKind kind = elementKind();
    for (unsigned int i = 0; i < slots && kind != kPlainElements && kind != kPointerElements; ++i)
    {
        if (!entries[i])
            continue;
        if (kind == kObjectElements)
            entries[i] = static_cast<qxObject*>(entries[i])->createCopy(qxObject::kCopyDeep);
        else
            entries[i] = static_cast<qxMemory*>(entries[i])->createCopy();
    }
}

void qxMemoryRefMetaField::copyByValue(qxObject* dst, const qxObject* src)
{
    copyBlock(dst, src, true);
}
void qxMemoryRefMetaField::copyByValueShallow(qxObject* dst, const qxObject* src)
{
    copyBlock(dst, src, false);
}
void qxMemoryRefMetaField::copyByReference(qxObject* dst, const qxObject* src)
{
    setPointer(dst, get(src));
}

void qxMemoryRefMetaField::resetByValue(qxObject* obj)
{
    releaseObjects(obj);
    if (_releaseOnReset)
        qxMemory::qxFree(get(obj));
    // The default's storage holds the block's address.
    qxMemory* defaultBlock = nullptr;
    if (_default)
        std::memcpy(&defaultBlock, static_cast<const void*>(_default), sizeof defaultBlock);
    setPointer(obj, defaultBlock ? defaultBlock->createCopy() : nullptr);
    refObjects(obj);
}

void qxMemoryRefMetaField::resetByReference(qxObject* obj)
{
    // The default's storage holds the block's address.
    qxMemory* defaultBlock = nullptr;
    if (_default)
        std::memcpy(&defaultBlock, static_cast<const void*>(_default), sizeof defaultBlock);
    setPointer(obj, defaultBlock);
}

bool qxMemoryRefMetaField::isAlikeCompareExactly(const qxObject* a, const qxObject* b)
{
    return get(a) == get(b);
}

bool qxMemoryRefMetaField::isAlikeCompareShallow(const qxObject* a, const qxObject* b)
{
    qxMemory* x = get(a);
    qxMemory* y = get(b);
    if (x == y)
        return true;
    if (!x || !y)
        return false;
    unsigned int size = x->getSize();
    return size == y->getSize() && std::memcmp(x, y, size) == 0;
}

bool qxMemoryRefMetaField::isAlikeCompareDeep(const qxObject* a, const qxObject* b)
{
    if (elementKind() != kObjectElements)
        return isAlikeCompareShallow(a, b);
    qxMemory* x = get(a);
    qxMemory* y = get(b);
    if (x == y)
        return true;
    if (!x || !y || x->getSize() != y->getSize())
        return false;
    unsigned int slots = x->getSize() / sizeof(void*);
    qxObject** xs = reinterpret_cast<qxObject**>(x);
    qxObject** ys = reinterpret_cast<qxObject**>(y);
    for (unsigned int i = 0; i < slots; ++i)
    {
        if (xs[i] == ys[i])
            continue;
        if (!xs[i] || !ys[i] || !xs[i]->isAlikeDeep(ys[i]))
            return false;
    }
    return true;
}

void qxMemoryRefMetaField::traverse(qxObject* obj, int (*fn)(qxObject*, qxMetaField*, void*), void* data)
{
    qxMemory* block = get(obj);
    if (!block || elementKind() != kObjectElements)
        return;
    unsigned int slots = block->getSize() / sizeof(void*);
    qxObject** entries = reinterpret_cast<qxObject**>(block);
    for (unsigned int i = 0; i < slots; ++i)
        if (entries[i])
        {
            entries[i]->clean();
            entries[i]->traverseFields(fn, data);
        }
}

void qxMemoryRefMetaField::print(const qxObject* obj, unsigned int depth, const char* indent)
{
    qxMemory* block = get(obj);
    qxOutput::toStandardOut("%s%s = 0x%x\n", indent ? indent : "", getFieldName() ? getFieldName() : "",
                            address32(block));
    qxOutput::flushStandardOut();
    if (!depth || !block || elementKind() != kObjectElements)
        return;
    unsigned int entries = block->getSize() / (unsigned)_memType->computeTypeSize();
    qxObject** objects = reinterpret_cast<qxObject**>(block);
    for (unsigned int i = 0; i < entries; ++i)
        if (objects[i])
            objects[i]->printFields(depth, indent);
}

// A description without an element type (a class made from a file) learns it from the entry of
// the block it reads.
int qxMemoryRefMetaField::readRawFieldMemory(void* dst, const void* src, const qxDirectory* dir, bool swap)
{
    int used = qxRefMetaField::readRawFieldMemory(dst, src, dir, swap);
    if (_memType || !dir || this == getGenericMetaField())
        return used;
    for (int i = 0; i < used / 4 && !_memType; ++i)
    {
        uint32_t word;
        std::memcpy(&word, static_cast<const char*>(src) + 4 * i, 4);
        if (swap)
            word = swapWord(word);
        if (const auto* entry = qxMemoryDirEntry::dynamicCast(dir->getShared((int32_t)word)))
            _memType = entry->_memType;
    }
    return used;
}

// ---- qxStringMetaField

qxMetaField* qxStringMetaField::k_refCounted = nullptr;
qxMetaField* qxStringMetaField::k_shallowCopyMethod = nullptr;
qxMetaField* qxStringMetaField::k_destruct = nullptr;

QX_IMPLEMENT_FIELD_KIND(QX_IMPLEMENT_BOOTSTRAP_CLASS, qxStringMetaField, qxRefMetaField,
                        &qxStringMetaField::dazRegisterInitialize)

qxStringMetaField::qxStringMetaField(qxMetaObject* meta, bool b) : qxRefMetaField(meta, b)
{
    _size = kPointer;
    _destruct = true;
    _refCounted = true;
}

void qxStringMetaField::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxStringMetaField, _refCounted, qxBoolMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxBoolMetaField>(0)->setDefault(true);
    declared.complete();
    if (auto* shallow = redeclare<qxCharMetaField>(_Meta, "_shallowCopyMethod", &k_shallowCopyMethod))
        shallow->setDefault((char)kCopyByValueShallow);
    if (auto* destroy = redeclare<qxBoolMetaField>(_Meta, "_destruct", &k_destruct))
        destroy->setDefault(true);
}

void qxStringMetaField::userConstruct()
{
    setDefaultMemory(nullptr);
}

void qxStringMetaField::userDestruct()
{
    if (!_default)
        return;
    *at(_default) = qxStringRef();
}

void qxStringMetaField::setDefault(const char* text)
{
    setDefaultMemory(nullptr);
    *at(_default) = text;
}

void qxStringMetaField::destruct(qxObject* obj)
{
    if (_destruct)
        *ref(obj) = qxStringRef();
}

// The text's reference goes with the field, also for a field that was not destroyed.
void qxStringMetaField::decommission(qxObject* obj)
{
    *ref(obj) = qxStringRef();
}

void qxStringMetaField::setFromMemory(qxObject* obj, const void* src)
{
    *ref(obj) = at(src)->c_str();
}

void qxStringMetaField::resetByValue(qxObject* obj)
{
    if (_default)
        *ref(obj) = at(_default)->c_str();
}
void qxStringMetaField::resetByReference(qxObject* obj)
{
    resetByValue(obj);
}
void qxStringMetaField::copyByValue(qxObject* dst, const qxObject* src)
{
    *ref(dst) = *ref(src);
}
void qxStringMetaField::copyByReference(qxObject* dst, const qxObject* src)
{
    *ref(dst) = *ref(src);
}
void qxStringMetaField::copyByValueShallow(qxObject* dst, const qxObject* src)
{
    *ref(dst) = *ref(src);
}

int qxStringMetaField::compare(const qxObject* a, const qxObject* b)
{
    const char* x = ref(a)->c_str();
    const char* y = ref(b)->c_str();
    if (x && y)
        return std::strcmp(x, y);
    return x ? 1 : (y ? -1 : 0);
}

bool qxStringMetaField::alike(const qxObject* a, const qxObject* b)
{
    const char* x = ref(a)->c_str();
    const char* y = ref(b)->c_str();
    return x == y || (x && y && std::strcmp(x, y) == 0);
}

bool qxStringMetaField::isAlikeCompareExactly(const qxObject* a, const qxObject* b)
{
    return alike(a, b);
}
bool qxStringMetaField::isAlikeCompareDeep(const qxObject* a, const qxObject* b)
{
    return alike(a, b);
}
bool qxStringMetaField::isAlikeCompareShallow(const qxObject* a, const qxObject* b)
{
    return alike(a, b);
}

qxStringRef qxStringMetaField::getStringFromMemory(const void* mem, const qxDirectory*)
{
    return *at(mem);
}

int qxStringMetaField::setMemoryByString(void* mem, const char* text, const qxDirectory*)
{
    *at(mem) = text;
    return text ? (int)std::strlen(text) : 0;
}

int qxStringMetaField::getIoSize(const qxObject* obj)
{
    if (!_persistent || _isRunTime)
        return 0;
    const char* text = ref(obj)->c_str();
    return text ? 4 + round4((int)std::strlen(text) + 1) : 4;
}

int qxStringMetaField::writeRawFieldMemory(const void* src, void* dst, const qxDirectory*, bool swap)
{
    const char* text = at(src)->c_str();
    char* out = static_cast<char*>(dst);
    if (!text)
    {
        std::memset(out, 0, 4);
        return 4;
    }
    uint32_t n = (uint32_t)std::strlen(text);
    uint32_t rounded = (n + 4) & ~3u;
    uint32_t word = swap ? swapWord(rounded) : rounded;
    std::memcpy(out, &word, 4);
    std::memcpy(out + 4, text, n + 1);
    return 4 + (int)rounded;
}

int qxStringMetaField::readRawFieldMemory(void* dst, const void* src, const qxDirectory*, bool swap)
{
    const char* in = static_cast<const char*>(src);
    uint32_t word;
    std::memcpy(&word, in, 4);
    if (swap)
        word = swapWord(word);
    int length = (int)word;
    if (length <= 0)
    {
        *at(dst) = qxStringRef();
        return 4;
    }
    const char* text = in + 4;
    if (std::memchr(text, 0, (size_t)length))
    {
        *at(dst) = text;
    }
    else
    {
        char* copy = reinterpret_cast<char*>(qxMemory::qxMalloc((unsigned int)length + 1));
        if (copy)
        {
            std::memcpy(copy, text, (size_t)length);
            copy[length] = 0;
            *at(dst) = copy;
            qxMemory::qxFree(copy);
        }
    }
    return 4 + length;
}

void qxStringMetaField::print(const qxObject* obj, unsigned int depth, const char* indent)
{
    qxMetaField::print(obj, depth, indent);
}

} // namespace Qon::Core

// ---- The array kinds

namespace Qon::Core
{

QX_IMPLEMENT_ARRAY_FIELD_KIND(qxRawRefArrayMetaField, qxRawRefMetaField)
QX_IMPLEMENT_ARRAY_FIELD_KIND(qxObjectRefArrayMetaField, qxObjectRefMetaField)
QX_IMPLEMENT_ARRAY_FIELD_KIND(qxMemoryRefArrayMetaField, qxMemoryRefMetaField)
QX_IMPLEMENT_ARRAY_FIELD_KIND(qxStringArrayMetaField, qxStringMetaField)

void qxRawRefArrayMetaField::setDefault(unsigned int i, void* value)
{
    setDefaultMemory(nullptr);
    std::memcpy(static_cast<char*>(getDefault()) + i * sizeof(void*), &value, sizeof value);
}

void qxMemoryRefArrayMetaField::setDefault(unsigned int i, qxMemory* value)
{
    setDefaultMemory(nullptr);
    std::memcpy(static_cast<char*>(getDefault()) + i * sizeof(void*), &value, sizeof value);
}

void qxMemoryRefArrayMetaField::traverse(qxObject* obj, int (*fn)(qxObject*, qxMetaField*, void*), void* data)
{
    if (elementKind() != kObjectElements)
        return;
    qxMemory** blocks = static_cast<qxMemory**>(fieldAddress(obj));
    for (int e = 0; e < _num; ++e)
    {
        if (!blocks[e])
            continue;
        unsigned int slots = blocks[e]->getSize() / sizeof(void*);
        qxObject** entries = reinterpret_cast<qxObject**>(blocks[e]);
        for (unsigned int i = 0; i < slots; ++i)
            if (entries[i])
            {
                entries[i]->clean();
                entries[i]->traverseFields(fn, data);
            }
    }
}

// ---- Object reference arrays

void qxObjectRefArrayMetaField::set(qxObject* obj, int i, qxObject* value) const
{
    qxObject* old = elements(obj)[i];
    if (_refCounted && value)
        value->ref();
    elements(obj)[i] = value;
    if (_refCounted && old)
        old->release();
}

void qxObjectRefArrayMetaField::setDefault(unsigned int i, qxObject* value)
{
    setDefaultMemory(nullptr);
    std::memcpy(static_cast<char*>(getDefault()) + i * sizeof(void*), &value, sizeof value);
}

void qxObjectRefArrayMetaField::construct(qxObject* obj)
{
    if (!_construct || !_metaObject)
        return;
    for (int i = 0; i < _num; ++i)
    {
        qxObject* instance = _metaObject->createInstance(obj->getMemoryPool());
        if (!instance)
            continue;
        set(obj, i, instance);
        if (_refCounted)
            instance->release();
    }
}

void qxObjectRefArrayMetaField::destruct(qxObject* obj)
{
    if (!_destruct)
        return;
    for (int i = 0; i < _num; ++i)
    {
        qxObject* value = elements(obj)[i];
        elements(obj)[i] = nullptr; // not released again when decommissioned
        if (value)
            value->release();
    }
}

void qxObjectRefArrayMetaField::decommission(qxObject* obj)
{
    if (!_persistent)
        return;
    for (int i = 0; i < _num; ++i)
    {
        qxObject* value = elements(obj)[i];
        elements(obj)[i] = nullptr;
        if (_refCounted && value)
            value->release();
    }
}

void qxObjectRefArrayMetaField::copyByReference(qxObject* dst, const qxObject* src)
{
    for (int i = 0; i < _num; ++i)
        set(dst, i, get(src, i));
}

void qxObjectRefArrayMetaField::resetByReference(qxObject* obj)
{
    for (int i = 0; i < _num; ++i)
    {
        qxObject* value = nullptr;
        if (_default)
            std::memcpy(&value, static_cast<char*>(getDefault()) + i * sizeof(void*), sizeof value);
        set(obj, i, value);
    }
}

void qxObjectRefArrayMetaField::copyElements(qxObject* dst, const qxObject* src, bool deep)
{
    for (int i = 0; i < _num; ++i)
    {
        qxObject* d = get(dst, i);
        qxObject* s = get(src, i);
        if (!d && !s)
            continue;
        if (!s)
        {
            set(dst, i, nullptr);
        }
        else if (d)
        {
            deep ? d->copyDeep(s) : d->copyShallow(s);
        }
        else if (qxObject* copy = s->createCopy(deep ? qxObject::kCopyDeep : qxObject::kCopyShallow))
        {
            set(dst, i, copy);
            if (_refCounted)
                copy->release();
        }
    }
}

void qxObjectRefArrayMetaField::copyByValue(qxObject* dst, const qxObject* src)
{
    copyElements(dst, src, true);
}
void qxObjectRefArrayMetaField::copyByValueShallow(qxObject* dst, const qxObject* src)
{
    copyElements(dst, src, false);
}

void qxObjectRefArrayMetaField::resetByValue(qxObject* obj)
{
    for (int i = 0; i < _num; ++i)
        if (qxObject* value = get(obj, i))
            value->resetFields();
}

void qxObjectRefArrayMetaField::copyByReset(qxObject* dst, const qxObject*)
{
    resetByValue(dst);
}

bool qxObjectRefArrayMetaField::alikeElements(const qxObject* a, const qxObject* b, int kind)
{
    for (int i = 0; i < _num; ++i)
    {
        qxObject* x = get(a, i);
        qxObject* y = get(b, i);
        if (x == y)
            continue;
        if (!x || !y)
            return false;
        bool alike = kind == kIsAlikeCompareDeep      ? x->isAlikeDeep(y)
                     : kind == kIsAlikeCompareShallow ? x->isAlikeShallow(y)
                                                      : x->isAlikeExactly(y);
        if (!alike)
            return false;
    }
    return true;
}

bool qxObjectRefArrayMetaField::isAlikeCompareExactly(const qxObject* a, const qxObject* b)
{
    return alikeElements(a, b, kIsAlikeCompareExactly);
}
bool qxObjectRefArrayMetaField::isAlikeCompareDeep(const qxObject* a, const qxObject* b)
{
    return alikeElements(a, b, kIsAlikeCompareDeep);
}
bool qxObjectRefArrayMetaField::isAlikeCompareShallow(const qxObject* a, const qxObject* b)
{
    return alikeElements(a, b, kIsAlikeCompareShallow);
}

void qxObjectRefArrayMetaField::traverse(qxObject* obj, int (*fn)(qxObject*, qxMetaField*, void*), void* data)
{
    for (int i = 0; i < _num; ++i)
        if (qxObject* value = get(obj, i))
            value->traverseFields(fn, data);
}

int qxObjectRefArrayMetaField::readRawFieldMemory(void* dst, const void* src, const qxDirectory* dir,
                                                  bool swap)
{
    int used = qxRefMetaField::readRawFieldMemory(dst, src, dir, swap);
    qxObject** values = static_cast<qxObject**>(dst);
    for (int i = 0; i < _num; ++i)
        if (values[i] && (_refCounted || _destruct))
            values[i]->ref();
    return used;
}

// ---- String arrays

void qxStringArrayMetaField::setDefault(unsigned int i, qxStringRef value)
{
    setDefaultMemory(nullptr);
    static_cast<qxStringRef*>(getDefault())[i] = value;
}

void qxStringArrayMetaField::userDestruct()
{
    if (!_default)
        return;
    qxStringRef* texts = static_cast<qxStringRef*>(getDefault());
    for (int i = 0; i < _num; ++i)
        texts[i] = qxStringRef();
}

void qxStringArrayMetaField::destruct(qxObject* obj)
{
    if (!_destruct)
        return;
    qxStringRef* texts = static_cast<qxStringRef*>(fieldAddress(obj));
    for (int i = 0; i < _num; ++i)
        texts[i] = qxStringRef();
}

void qxStringArrayMetaField::decommission(qxObject* obj)
{
    qxStringRef* texts = static_cast<qxStringRef*>(fieldAddress(obj));
    for (int i = 0; i < _num; ++i)
        texts[i] = qxStringRef();
}

int qxStringArrayMetaField::getIoSize(const qxObject* obj)
{
    if (!_persistent || _isRunTime)
        return 0;
    const qxStringRef* texts = static_cast<const qxStringRef*>(fieldAddress(obj));
    int size = 0;
    for (int i = 0; i < _num; ++i)
        size += texts[i].c_str() ? 4 + round4((int)std::strlen(texts[i].c_str()) + 1) : 4;
    return size;
}

int qxStringArrayMetaField::writeRawFieldMemory(const void* src, void* dst, const qxDirectory* dir, bool swap)
{
    const qxStringRef* texts = static_cast<const qxStringRef*>(src);
    int used = 0;
    for (int i = 0; i < _num; ++i)
    {
        used = round4(used);
        used += qxStringMetaField::writeRawFieldMemory(&texts[i], static_cast<char*>(dst) + used, dir, swap);
    }
    return round4(used);
}

int qxStringArrayMetaField::readRawFieldMemory(void* dst, const void* src, const qxDirectory* dir, bool swap)
{
    qxStringRef* texts = static_cast<qxStringRef*>(dst);
    int used = 0;
    for (int i = 0; i < _num; ++i)
    {
        used = round4(used);
        used +=
            qxStringMetaField::readRawFieldMemory(&texts[i], static_cast<const char*>(src) + used, dir, swap);
    }
    return round4(used);
}

} // namespace Qon::Core
