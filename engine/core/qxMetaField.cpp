/*
 * Supplies the behaviour that specialised field kinds inherit: unless a kind overrides a virtual
 * method, its value is a plain block of _size bytes at _offset, which is copied, compared and
 * written as raw memory. During registration setBasicProperties gives a field its name, place and
 * owner, and validate then derives its size, type index and default and publishes it through its
 * handle. After that, reset, copy and isAlike choose a virtual method from a stored or passed
 * code, while the scene-file and text methods work on the field's address. They all depend on
 * _offset and _size being settled first.
 */
#include "engine/core/qxMetaField.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "engine/core/__internalObjectList.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxOutput.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

qxMetaField* qxMetaField::_MetaField = nullptr;
__internalObjectList* qxMetaField::_MetaFieldList = nullptr;
qxMetaEnum* qxMetaField::ResetType_Meta = nullptr;
qxMetaEnum* qxMetaField::CopyType_Meta = nullptr;
qxMetaEnum* qxMetaField::IsAlikeCompareType_Meta = nullptr;
qxMetaEnum* qxMetaField::FieldTraverseReturnValue_Meta = nullptr;

QX_IMPLEMENT_BOOTSTRAP_ABSTRACT_CLASS(qxMetaField, qxObject, &qxMetaField::dazRegisterInitialize, nullptr,
                                      nullptr)

// ---- Creation

qxMetaField::qxMetaField(qxMetaObject* meta, bool) : qxObject(meta, true)
{
    // The plain members get their starting values by hand, because during the bootstrap there may
    // be no field descriptions yet that could supply defaults. The type index of -1 means that no
    // generic field is known.
    _offset = 0;
    _typeIndex = -1;
    _internalIndex = 0;
    _size = 0;
    _parentMetaObject = nullptr;
    _externalEnumStorage = nullptr;
    _default = nullptr;
    _resetMethod = kResetByValue;
    _isRunTime = false;
    _persistent = true;
    _shallowCopyMethod = _deepCopyMethod = _constructCopyMethod = kCopyByValue;
    _isAlikeExactlyMethod = kIsAlikeCompareExactly;
    _isAlikeDeepMethod = kIsAlikeCompareDeep;
    _isAlikeShallowMethod = kIsAlikeCompareShallow;
    _invarianceFunction = nullptr;
}

void qxMetaField::dazRegisterInitialize()
{
    // The position of an entry in this table is the number passed to as<> below. Inserting or
    // moving an entry means renumbering those calls, or a default or flag lands on a different
    // field.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMetaField, _offset, qxIntMetaField),
        QX_FIELD(qxMetaField, _fieldName, qxStringMetaField),
        QX_FIELD(qxMetaField, _typeIndex, qxShortMetaField),
        QX_FIELD(qxMetaField, _internalIndex, qxShortMetaField),
        QX_FIELD(qxMetaField, _size, qxUnsignedShortMetaField),
        QX_FIELD(qxMetaField, _parentMetaObject, qxObjectRefMetaField),
        QX_FIELD(qxMetaField, _externalEnumStorage, qxRawRefMetaField),
        QX_FIELD(qxMetaField, _default, qxMemoryRefMetaField),
        QX_FIELD(qxMetaField, _resetMethod, qxCharMetaField),
        QX_FIELD(qxMetaField, _isRunTime, qxBoolMetaField),
        QX_FIELD(qxMetaField, _persistent, qxBoolMetaField),
        QX_FIELD(qxMetaField, _shallowCopyMethod, qxCharMetaField),
        QX_FIELD(qxMetaField, _deepCopyMethod, qxCharMetaField),
        QX_FIELD(qxMetaField, _constructCopyMethod, qxCharMetaField),
        QX_FIELD(qxMetaField, _isAlikeExactlyMethod, qxCharMetaField),
        QX_FIELD(qxMetaField, _isAlikeDeepMethod, qxCharMetaField),
        QX_FIELD(qxMetaField, _isAlikeShallowMethod, qxCharMetaField),
        QX_FIELD(qxMetaField, _invarianceFunction, qxRawRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxShortMetaField>(2)->setDefault((short)-1);
    declared.as<qxShortMetaField>(3)->setDefault((short)-1);
    // The owning class is pointed to without being counted, and a deep copy takes over the
    // pointer, so a copied field names the same owner and not a clone of the whole class.
    qxObjectRefMetaField* owner = declared.as<qxObjectRefMetaField>(5);
    owner->_metaObject = qxMetaObject::_Meta;
    owner->_refCounted = false;
    owner->_deepCopyMethod = kCopyByReference;
    // The handle is the address of a static pointer and means something only in the running
    // process, so it is kept out of scene files and copied as an address.
    qxRawRefMetaField* handle = declared.as<qxRawRefMetaField>(6);
    handle->_persistent = false;
    handle->_deepCopyMethod = kCopyByReference;
    // The default block is not stored in scene files, which is why postRead has to provide one
    // again.
    qxMemoryRefMetaField* defaultValue = declared.as<qxMemoryRefMetaField>(7);
    defaultValue->_persistent = false;
    defaultValue->_destruct = true;
    defaultValue->_releaseOnCopy = defaultValue->_releaseOnReset = true;
    declared.as<qxBoolMetaField>(10)->setDefault(true);
    declared.as<qxCharMetaField>(11)->setDefault((char)kCopyByReference);
    declared.as<qxCharMetaField>(12)->setDefault((char)kCopyByValue);
    declared.as<qxCharMetaField>(13)->setDefault((char)kCopyByValue);
    declared.as<qxCharMetaField>(15)->setDefault((char)kIsAlikeCompareDeep);
    declared.as<qxCharMetaField>(16)->setDefault((char)kIsAlikeCompareShallow);
    declared.as<qxRawRefMetaField>(17)->_persistent = false;
    declared.complete();
}

// Does nothing, as the base kind makes no generic field here. Each kind has its own version, which
// calls createGenericField with its own _MetaField.
void qxMetaField::dazRegisterMetaValidate() {}

// Safe to call repeatedly: a filled slot or a null class returns at once, so a kind enters the
// list one time and keeps its index. If no instance can be made, the slot stays null.
void qxMetaField::createGenericField(qxMetaObject* meta, qxMetaField** storage)
{
    if (*storage || !meta)
        return;
    qxMetaField* field = static_cast<qxMetaField*>(meta->createInstance());
    if (!field)
        return;
    *storage = field;
    DazCore->registerStaticReset(reinterpret_cast<void**>(storage));
    _MetaFieldList->append(field);
    // The index must be set before validate, which looks up this same field through *storage and
    // copies its index into _typeIndex. The third kind appended gets 2 for both, and every later
    // field of that kind gets type index 2.
    field->_internalIndex = (short)(_MetaFieldList->getCount() - 1);
    field->validate();
}

// ---- Properties

void qxMetaField::setBasicProperties(const char* name, qxMetaField** handle, int offset, qxMetaObject* owner)
{
    _fieldName = name;
    _externalEnumStorage = handle;
    _offset = offset;
    _parentMetaObject = owner;
    initDefaultMemory();
}

// Can run more than once on a field. It recomputes what depends on the kind and fills the handle
// again, but keeps an existing default block that is large enough.
void qxMetaField::validate()
{
    qxMetaField* generic = getGenericMetaField();
    _typeIndex = generic ? generic->_internalIndex : (short)-1;
    // The size is narrowed to 16 bits, so a field may take up at most 65535 bytes.
    _size = (unsigned short)computeSize();
    // Passing null only makes sure that a block exists. A default set before validation therefore
    // survives it.
    setDefaultMemory(nullptr);
    if (_externalEnumStorage)
    {
        *_externalEnumStorage = this;
        // The handle must not outlive the engine that filled it.
        if (DazCore)
            DazCore->registerStaticReset(reinterpret_cast<void**>(_externalEnumStorage));
    }
}

// Keeps the present block when it holds at least _size bytes, along with its contents. Otherwise
// the block is replaced and the old default is not carried over, so a kind whose size grows needs
// its default set again.
void qxMetaField::initDefaultMemory()
{
    _size = (unsigned short)computeSize();
    if (_default && _default->getSize() >= _size)
        return;
    if (_default)
        free(_default);
    _default = calloc(1, _size);
}

// A non-null value must point to at least _size readable bytes, where _size is the size recomputed
// by the call below.
void qxMetaField::setDefaultMemory(const void* value)
{
    initDefaultMemory();
    if (value && _default)
        std::memcpy(_default, value, _size);
}

void qxMetaField::postRead()
{
    initDefaultMemory();
}

void* qxMetaField::align(void* address)
{
    uintptr_t a = (uintptr_t)computeRequiredAlignment();
    if (a < 1)
        a = 1;
    uintptr_t p = reinterpret_cast<uintptr_t>(address);
    // Rounds up to the next multiple of the alignment and leaves an exact multiple alone. With
    // alignment 8, address 13 gives (13 + 7) / 8 * 8 = 16, and 16 stays 16.
    return reinterpret_cast<void*>((p + a - 1) / a * a);
}

qxMetaField* qxMetaField::getGenericMetaField()
{
    return _MetaField;
}

// ---- The base kind

void qxMetaField::setFromMemory(qxObject* obj, const void* src)
{
    std::memcpy(fieldAddress(obj), src, _size);
}
int qxMetaField::computeSize()
{
    return 0;
}
int qxMetaField::computeTypeSize()
{
    return (unsigned short)computeSize();
}
int qxMetaField::computeRequiredAlignment()
{
    return -1;
}
void qxMetaField::resetByValue(qxObject* obj)
{
    if (_default)
        std::memcpy(fieldAddress(obj), _default, _size);
}
void qxMetaField::resetByNoReset(qxObject*) {}
void qxMetaField::resetByReference(qxObject* obj)
{
    // This goes through the virtual resetByValue, so a kind that overrides only that method
    // changes both ways of resetting.
    resetByValue(obj);
}
void qxMetaField::construct(qxObject*) {}
void qxMetaField::destruct(qxObject*) {}
void qxMetaField::commission(qxObject*) {}
void qxMetaField::decommission(qxObject*) {}
void qxMetaField::copyByValue(qxObject* dst, const qxObject* src)
{
    // memmove allows dst and src to be the same object.
    std::memmove(fieldAddress(dst), fieldAddress(src), _size);
}
void qxMetaField::copyByReference(qxObject* dst, const qxObject* src)
{
    // The qualified name calls the raw byte copy even when a kind overrides copyByValue. For a
    // kind that holds a pointer this copies the pointer itself, without what the override may add.
    qxMetaField::copyByValue(dst, src);
}
void qxMetaField::copyByValueShallow(qxObject* dst, const qxObject* src)
{
    qxMetaField::copyByValue(dst, src);
}
void qxMetaField::copyByReset(qxObject* dst, const qxObject*)
{
    // The source is ignored: the destination gets whatever its own reset method gives.
    reset(dst);
}
void qxMetaField::copyByNoCopy(qxObject*, const qxObject*) {}
void qxMetaField::traverse(qxObject*, int (*)(qxObject*, qxMetaField*, void*), void*) {}
int qxMetaField::addToDirectory(qxObject*, qxDirectory*)
{
    return _persistent ? 0 : -1;
}
int qxMetaField::compare(const qxObject* a, const qxObject* b)
{
    // The result tells equal (0) from different (1) and is no ordering, so it cannot be used for
    // sorting. A field whose exact method is kIsAlikeCompareNoCompare always yields 0.
    return isAlike(a, b, _isAlikeExactlyMethod) ? 0 : 1;
}
bool qxMetaField::isAlikeCompareExactly(const qxObject* a, const qxObject* b)
{
    return std::memcmp(fieldAddress(a), fieldAddress(b), _size) == 0;
}
bool qxMetaField::isAlikeCompareDeep(const qxObject* a, const qxObject* b)
{
    // Deep and shallow comparison both call the virtual exact comparison, so overriding that one
    // changes all three.
    return isAlikeCompareExactly(a, b);
}
bool qxMetaField::isAlikeCompareShallow(const qxObject* a, const qxObject* b)
{
    return isAlikeCompareExactly(a, b);
}
bool qxMetaField::isAlikeCompareNoCompare(const qxObject*, const qxObject*)
{
    return true;
}

void qxMetaField::print(const qxObject* obj, unsigned int, const char* indent)
{
    qxStringRef text = getStringFromMemory(fieldAddress(obj), nullptr);
    qxOutput::toStandardOut("%s%s = %s\n", indent ? indent : "", _fieldName.c_str() ? _fieldName.c_str() : "",
                            text.c_str() ? text.c_str() : "");
    qxOutput::flushStandardOut();
}

// ---- Dispatch by method

void qxMetaField::reset(qxObject* obj)
{
    switch (_resetMethod)
    {
    case kResetByValue:
        resetByValue(obj);
        break;
    case kResetByReference:
        resetByReference(obj);
        break;
    case kResetByNoReset:
        resetByNoReset(obj);
        break;
    // A code without a case above leaves the field as it is.
    default:
        break;
    }
}

// The code comes from the caller and not from the field, so one switch serves copyShallow,
// copyDeep and copyConstruct, each passing its own stored method.
void qxMetaField::copy(qxObject* dst, const qxObject* src, int method)
{
    switch (method)
    {
    case kCopyByValue:
        copyByValue(dst, src);
        break;
    case kCopyByReference:
        copyByReference(dst, src);
        break;
    case kCopyByValueShallow:
        copyByValueShallow(dst, src);
        break;
    case kCopyByReset:
        copyByReset(dst, src);
        break;
    case kCopyByNoCopy:
        copyByNoCopy(dst, src);
        break;
    default:
        break;
    }
}

bool qxMetaField::isAlike(const qxObject* a, const qxObject* b, int kind)
{
    switch (kind)
    {
    case kIsAlikeCompareExactly:
        return isAlikeCompareExactly(a, b);
    case kIsAlikeCompareDeep:
        return isAlikeCompareDeep(a, b);
    case kIsAlikeCompareShallow:
        return isAlikeCompareShallow(a, b);
    case kIsAlikeCompareNoCompare:
        return isAlikeCompareNoCompare(a, b);
    // An unknown kind counts as different.
    default:
        return false;
    }
}

// ---- Scene-file records

static int round4(int n)
{
    // Rounds up to a multiple of four, the unit of scene-file records: 5 becomes 8, 8 stays 8 and
    // 0 stays 0.
    return (n + 3) & ~3;
}

int qxMetaField::getIoSize(const qxObject*)
{
    return (!_persistent || _isRunTime) ? 0 : round4(_size);
}

int qxMetaField::writeToMemory(const qxObject* obj, void* dst, const qxDirectory* dir, bool swap)
{
    if (!_persistent)
        return 0;
    // The result is the padded length, so a caller that advances by it keeps the following record
    // on a multiple of four. A 2-byte value advances by 4.
    return round4(writeRawFieldMemory(fieldAddress(obj), dst, dir, swap));
}

int qxMetaField::readFromMemory(qxObject* obj, const void* src, const qxDirectory* dir, bool swap)
{
    // Unlike writing, reading does not test _persistent, so the caller must pass only fields that
    // have a record at src.
    return round4(readRawFieldMemory(fieldAddress(obj), src, dir, swap));
}

int qxMetaField::readFromMemoryVersion3(qxObject* obj, const void* src, const qxDirectory* dir, bool swap)
{
    // In this layout four bytes stand before the value and are skipped unread. They count towards
    // the padded length: a 2-byte value takes 4 + 2 = 6, rounded to 8.
    return round4(4 + readRawFieldMemory(fieldAddress(obj), static_cast<const char*>(src) + 4, dir, swap));
}

int qxMetaField::writeRawFieldMemory(const void* src, void* dst, const qxDirectory*, bool swap)
{
    // The swap is done on the copy in dst after the bytes have arrived, so the object being
    // written keeps its own byte order.
    std::memcpy(dst, src, _size);
    if (swap)
        endianSwapMemory(dst, 1);
    return _size;
}

int qxMetaField::readRawFieldMemory(void* dst, const void* src, const qxDirectory*, bool swap)
{
    std::memcpy(dst, src, _size);
    if (swap)
        endianSwapMemory(dst, 1);
    return _size;
}

// Reverses each of count consecutive values of _size bytes, so 01 02 03 04 becomes 04 03 02 01.
// This treats the whole field as one number; a kind made of several parts has to override it.
void qxMetaField::endianSwapMemory(void* mem, int count)
{
    if (_size <= 1)
        return;
    char* p = static_cast<char*>(mem);
    for (int i = 0; i < count; ++i, p += _size)
        std::reverse(p, p + _size);
}

void qxMetaField::endianSwap(qxObject* obj)
{
    endianSwapMemory(fieldAddress(obj), 1);
}

void qxMetaField::getToMemory(const qxObject* obj, void* dst)
{
    std::memcpy(dst, fieldAddress(obj), _size);
}

void qxMetaField::setFromField(qxObject* obj, qxMetaField* other, qxObject* src)
{
    // Copies this field's _size bytes from the other field's place, with no check of kind or size,
    // so the other field must be of a matching kind and at least as large.
    setFromMemory(obj, other->fieldAddress(src));
}

// ---- Text

int qxMetaField::setByString(qxObject* obj, const char* text, const qxDirectory* dir)
{
    void* address = fieldAddress(obj);
    return address ? setMemoryByString(address, text, dir) : 0;
}

qxStringRef qxMetaField::getByString(const qxObject* obj, const qxDirectory* dir)
{
    return getStringFromMemory(fieldAddress(obj), dir);
}

int qxMetaField::setMemoryByString(void*, const char* text, const qxDirectory*)
{
    // The base kind writes nothing but reports the whole text as consumed. A result of 0 stands
    // for failure in convertStringToMemory.
    return text ? (int)std::strlen(text) : 0;
}

qxStringRef qxMetaField::getStringFromMemory(const void*, const qxDirectory*)
{
    return _fieldName;
}

// Joins the texts of count elements without a separator, stepping by computeTypeSize, so a kind
// with several elements must return the size of one there. Elements without text are skipped, and
// header and width are not used.
qxStringRef qxMetaField::convertMemoryToString(const void* mem, int count, const qxDirectory* dir,
                                               const char*, int)
{
    size_t length = 0;
    char* joined = nullptr;
    const char* element = static_cast<const char*>(mem);
    for (int i = 0; i < count; ++i, element += computeTypeSize())
    {
        qxStringRef text = getStringFromMemory(element, dir);
        if (!text.c_str())
            continue;
        size_t n = std::strlen(text.c_str());
        char* grown = reinterpret_cast<char*>(realloc(joined, (unsigned int)(length + n + 1)));
        // On failure the earlier block is still held by joined, so the text gathered so far is
        // returned and the block is freed below.
        if (!grown)
            break;
        joined = grown;
        // Copying n + 1 bytes brings the terminator along, and the next element overwrites it.
        // Joining "ab" and "cde" asks for 3 and then 6 bytes.
        std::memcpy(joined + length, text.c_str(), n + 1);
        length += n;
    }
    qxStringRef result(joined);
    free(joined);
    return result;
}

// Each element starts where the previous one stopped reading. If an element consumes nothing the
// result is 0, yet the elements before it have already been written to mem.
int qxMetaField::convertStringToMemory(const char* text, void* mem, int count, const qxDirectory* dir)
{
    int used = 0;
    char* element = static_cast<char*>(mem);
    for (int i = 0; i < count; ++i, element += computeTypeSize())
    {
        int n = setMemoryByString(element, text + used, dir);
        if (n == 0)
            return 0;
        used += n;
    }
    return used;
}

// ---- Statics

void qxMetaField::removeMetaFields(qxMetaObject* meta)
{
    // Removes from the end, so the entries still to be removed keep their positions.
    while (meta->getMetaFieldCount() > 0)
        meta->_metaFields->remove(meta->getMetaFieldCount() - 1);
}

// Names and values are matched by position and must be kept in step with the enum in the class, as
// must the count passed last. The same holds for the three getters below.
qxMetaEnum* qxMetaField::getResetTypeMetaEnum()
{
    static const char* const names[] = {"kResetByValue", "kResetByValueShallow", "kResetByReference",
                                        "kResetByNoReset"};
    static const int values[] = {0, 1, 2, 3};
    return qxMetaEnum::getOrCreate(&ResetType_Meta, "ResetType", names, values, 4);
}

qxMetaEnum* qxMetaField::getCopyTypeMetaEnum()
{
    static const char* const names[] = {"kCopyByValue", "kCopyByReference", "kCopyByValueShallow",
                                        "kCopyByReset", "kCopyByNoCopy"};
    static const int values[] = {0, 1, 2, 3, 4};
    return qxMetaEnum::getOrCreate(&CopyType_Meta, "CopyType", names, values, 5);
}

qxMetaEnum* qxMetaField::getIsAlikeCompareTypeMetaEnum()
{
    static const char* const names[] = {"kIsAlikeCompareExactly", "kIsAlikeCompareDeep",
                                        "kIsAlikeCompareShallow", "kIsAlikeCompareNoCompare"};
    static const int values[] = {0, 1, 2, 3};
    return qxMetaEnum::getOrCreate(&IsAlikeCompareType_Meta, "IsAlikeCompareType", names, values, 4);
}

qxMetaEnum* qxMetaField::getFieldTraverseReturnValueMetaEnum()
{
    static const char* const names[] = {"kContinue", "kTerminate"};
    static const int values[] = {0, 1};
    return qxMetaEnum::getOrCreate(&FieldTraverseReturnValue_Meta, "FieldTraverseReturnValue", names, values,
                                   2);
}

} // namespace Qon::Core
