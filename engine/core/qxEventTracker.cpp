/*
 * Records memory, object, marker, notification and custom events in a compact byte log, and reads,
 * counts and prints them again. An event arrives as qxEventData; recordEvent filters it, replaces
 * its strings and call stack by offsets into shared tables and appends a variable-length record,
 * which getEvent decodes in the same field order. A hash index leads from a block to its latest
 * event and so tells outstanding blocks from released ones. Tables, log and index are prepared by
 * activate, which comes before recording. The C functions at the end reach a tracker through a
 * memory pool.
 */
#include "engine/core/qxEventTracker.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/qxCallStack.h"
#include "engine/core/qxDataList.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxOutput.h"
#include "engine/core/qxQXBFile.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxStringTable.h"

namespace Qon::Core
{

// After a call of ConvertAddressToComponents the calls equal hits plus misses; a lookup made while
// the location table is inactive counts as a miss.
long long qxConvertAddressToComponentsCalls = 0;
long long qxConvertAddressToComponentsHits = 0;
long long qxConvertAddressToComponentsMisses = 0;

// Exists for its address, which activate stores in _codeReferenceAddress. The noinline attribute
// and the empty asm statement keep the compiler from folding the function away.
extern "C" __attribute__((noinline)) void qxEventTrackerReferenceAddress()
{
    __asm__ volatile("");
}

// ---- qxEventData

void qxEventData::reset()
{
    // Zero and null mean that a field is absent. The record writer leaves out optional fields with
    // these values, and getEvent starts with this reset, so a field that was left out reads back
    // as it was.
    _type = 0;
    _number = 0;
    _block = 0;
    _size = 0;
    _alignment = 0;
    _markerType = 0;
    _markerIndex = 0;
    _markerLabel = nullptr;
    _notificationType = 0;
    _notificationCode = 0;
    _notificationMessage = nullptr;
    _group = _className = _memberName = _annotation = _tag = _sourceFile = nullptr;
    _line = 0;
    _callStack = nullptr;
    _argumentTypes = 0;
    for (int i = 0; i < kMaxArguments; ++i)
    {
        _integers[i] = 0;
        _strings[i] = nullptr;
    }
}

qxEventData::qxEventData(int type)
{
    reset();
    _type = type;
}

qxEventData::qxEventData(int type, const void* block, unsigned int size, unsigned int alignment,
                         const char* group, const char* className, const char* memberName,
                         const char* annotation, const char* sourceFile, int line)
    : qxEventData(type, group, className, memberName, annotation, sourceFile, line)
{
    _block = (qxCodeAddress)(uintptr_t)block;
    _size = size;
    _alignment = alignment;
}

qxEventData::qxEventData(unsigned int markerType, int markerIndex, const char* label, const char* group,
                         const char* className, const char* memberName, const char* annotation,
                         const char* sourceFile, int line)
    : qxEventData(qxEventTracker::kMarker, group, className, memberName, annotation, sourceFile, line)
{
    _markerType = markerType;
    _markerIndex = markerIndex;
    _markerLabel = label;
}

// The unnamed bool carries no information. Without it this constructor would have the same
// parameter types as the marker constructor above, and the two could not be told apart.
qxEventData::qxEventData(unsigned int notificationType, int code, const char* message, const char* group,
                         const char* className, const char* memberName, const char* annotation,
                         const char* sourceFile, int line, bool)
    : qxEventData(qxEventTracker::kNotification, group, className, memberName, annotation, sourceFile, line)
{
    _notificationType = notificationType;
    _notificationCode = code;
    _notificationMessage = message;
}

// The string pointers are stored as given, not copied, so the texts must outlive the event.
qxEventData::qxEventData(int type, const char* group, const char* className, const char* memberName,
                         const char* annotation, const char* sourceFile, int line)
{
    reset();
    _type = type;
    _group = group;
    _className = className;
    _memberName = memberName;
    _annotation = annotation;
    _sourceFile = sourceFile;
    _line = line;
}

// Reads pairs of a type code and a value until it meets a code outside kArgInteger to kArgString,
// so the caller must end the list with such a code. Integers have to be passed as long long,
// because va_arg takes them at that width; a plain int in their place is undefined behavior.
qxEventData qxEventData::withArguments(int type, ...)
{
    qxEventData event(type);
    va_list args;
    va_start(args, type);
    // Pairs beyond kMaxArguments are still taken from the list, since the closing code lies behind
    // them, but their values are dropped.
    for (int i = 0;; ++i)
    {
        int argType = va_arg(args, int);
        if (argType < kArgInteger || argType > kArgString)
            break;
        if (argType == kArgString)
        {
            const char* text = va_arg(args, const char*);
            if (i < kMaxArguments)
                event.setString(i, text);
        }
        else
        {
            long long value = va_arg(args, long long);
            if (i < kMaxArguments)
            {
                if (argType == kArgInteger)
                    event.setInteger(i, value);
                else
                    event.setUnsignedInteger(i, (unsigned long long)value);
            }
        }
    }
    va_end(args);
    return event;
}

// The type codes are packed two bits each into _argumentTypes: the code of argument 2 sits in bits
// 4 and 5. An index out of range gives 0.
int qxEventData::getType(int i) const
{
    return i >= 0 && i < kMaxArguments ? (int)((_argumentTypes >> (2 * i)) & 3) : 0;
}

// Stops at the first argument without a type. With arguments 0 and 2 set but not 1, the count is
// 1, so arguments should be filled without gaps.
int qxEventData::getCount() const
{
    int n = 0;
    while (n < kMaxArguments && getType(n) != kArgNone)
        ++n;
    return n;
}

// The -1 for an index out of range looks like a stored -1; getType tells the two apart.
long long qxEventData::getInteger(int i) const
{
    return i >= 0 && i < kMaxArguments ? _integers[i] : -1;
}

unsigned long long qxEventData::getUnsignedInteger(int i) const
{
    return i >= 0 && i < kMaxArguments ? (unsigned long long)_integers[i] : (unsigned long long)-1;
}

const char* qxEventData::getString(int i) const
{
    return i >= 0 && i < kMaxArguments ? _strings[i] : nullptr;
}

// Clears the old code before setting the new one, so that an argument can change its type. For i =
// 1 and code 3 it clears bits 2 and 3 and then sets both, which is 0xC. The callers check i
// beforehand, as a shift beyond the word would be undefined.
void qxEventData::setType(int i, int type)
{
    _argumentTypes = (_argumentTypes & ~(3u << (2 * i))) | ((unsigned int)type << (2 * i));
}

void qxEventData::setInteger(int i, long long value)
{
    if (i < 0 || i >= kMaxArguments)
        return;
    _integers[i] = value;
    setType(i, kArgInteger);
}

void qxEventData::setUnsignedInteger(int i, unsigned long long value)
{
    if (i < 0 || i >= kMaxArguments)
        return;
    _integers[i] = (long long)value;
    setType(i, kArgUnsignedInteger);
}

void qxEventData::setString(int i, const char* value)
{
    if (i < 0 || i >= kMaxArguments)
        return;
    _strings[i] = value;
    setType(i, kArgString);
}

// ---- Record bytes

namespace
{

// Collects part of a record as bytes that hold seven bits of a number each, low bits first. A set
// top bit says that another byte follows, so numbers near zero take one byte.
struct RecordWriter
{
    std::vector<unsigned char> bytes;
    // 300 becomes 0xAC 0x02: the low seven bits, 0x2C, with the top bit set, and then the
    // remaining 2. The test comes after the first byte, so that 0 still writes one.
    void unsignedNumber(unsigned long long v)
    {
        do
        {
            unsigned char b = v & 0x7F;
            v >>= 7;
            bytes.push_back(v ? (unsigned char)(b | 0x80) : b);
        } while (v);
    }
    // Bit 0x40 of the last byte carries the sign, so the loop may end only when the rest of v is
    // pure sign and agrees with that bit. 64 needs 0xC0 0x00, because 0x40 alone would read back
    // as -64, while -1 is the single byte 0x7F. The right shift has to keep the sign, or a
    // negative v would not settle at -1.
    void signedNumber(long long v)
    {
        for (;;)
        {
            unsigned char b = v & 0x7F;
            v >>= 7;
            bool done = (v == 0 && !(b & 0x40)) || (v == -1 && (b & 0x40));
            bytes.push_back(done ? b : (unsigned char)(b | 0x80));
            if (done)
                return;
        }
    }
    // Markers and notifications store the same three optional fields: a kind, a number and an
    // interned text, each with its own flag and only when set.
    void kindNumberText(unsigned int& flags, unsigned int kind, unsigned int kindFlag, int number,
                        unsigned int numberFlag, int text, unsigned int textFlag)
    {
        // A zero kind or number is not written, and the reset in getEvent gives the 0 back. The
        // text is an offset, where 0 is valid and a negative value means none.
        if (kind)
        {
            flags |= kindFlag;
            unsignedNumber(kind);
        }
        if (number)
        {
            flags |= numberFlag;
            signedNumber(number);
        }
        if (text >= 0)
        {
            flags |= textFlag;
            signedNumber(text);
        }
    }
};

} // namespace

// Reads numbers of one record without passing its end.
struct qxEventTracker::Reader
{
    const unsigned char* p;
    const unsigned char* end;
    // Turns false at the first read that fails and stays so. Later number reads then return 0
    // without moving on, which lets getEvent decode a whole record and test for errors once at the
    // end.
    bool ok = true;
    unsigned long long unsignedNumber()
    {
        unsigned long long v = 0;
        for (int shift = 0; ok; shift += 7)
        {
            // A 64-bit value takes at most ten bytes, with shifts 0 to 63, so a longer run of
            // continuation bytes is treated as damage.
            if (p >= end || shift > 63)
            {
                ok = false;
                break;
            }
            unsigned char b = *p++;
            v |= (unsigned long long)(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
        }
        return v;
    }
    long long signedNumber()
    {
        long long v = 0;
        int shift = 0;
        for (; ok; shift += 7)
        {
            if (p >= end || shift > 63)
            {
                ok = false;
                return 0;
            }
            unsigned char b = *p++;
            v |= (long long)(b & 0x7F) << shift;
            if (!(b & 0x80))
            {
                // Spreads the sign bit of the last byte over the bits above it: 0x7F first gives
                // 127, and setting the bits from 7 up turns that into -1. After a tenth byte no
                // higher bits are left, and the shift count would be too large.
                if (shift + 7 < 64 && (b & 0x40))
                    v = (long long)((unsigned long long)v | (~0ULL << (shift + 7)));
                break;
            }
        }
        return v;
    }
    // Block addresses have a fixed width of four bytes, low byte first, just as recordEvent writes
    // them.
    unsigned int address()
    {
        if (end - p < 4)
        {
            ok = false;
            return 0;
        }
        unsigned int v = (unsigned int)p[0] | (unsigned int)p[1] << 8 | (unsigned int)p[2] << 16 |
                         (unsigned int)p[3] << 24;
        p += 4;
        return v;
    }
};

// A plain range test, so it depends on the memory, object and member types staying numbered
// together up to kMemberWrite. Type 0 falls into the range as well.
static bool hasMemoryFields(int type)
{
    return type >= 0 && type <= qxEventTracker::kMemberWrite;
}

// Detaches count as releases: they take a block out of the outstanding ones without a deallocation
// event.
static bool isRelease(int type)
{
    return type == qxEventTracker::kMemoryDetach || type == qxEventTracker::kMemoryDeallocation ||
           type == qxEventTracker::kObjectDetach || type == qxEventTracker::kObjectDeallocation;
}

// ---- Class data and registration

const char* const qxEventTracker::kEventTrackerObjectName = "MemoryData";
const char* const qxEventTracker::kDefaultCustomEventReportFormat = "k[i] t d";
// After c, the part between carets formats the location of one frame, and the part in single
// quotes is the printf format into which that location is put. The line break in it gives each
// frame a line of its own.
const char* const qxEventTracker::kDefaultNotificationEventReportFormat =
    "p(l)[i]: x: y - zc^s+o'0x%x' : f(l)^'\\n    %s'";
const char* const qxEventTracker::kDefaultMarkerEventReportFormat = "k[i] u v w";
const char* const qxEventTracker::kDefaultMemoryEventReportFormat = "ka(s)[i]: p(l)r', %s'";
int qxEventTracker::kMaxCallStackDepth = 18;

// These are the classes whose types dazRegisterInitialize asks for. The null ends the list.
static const qxVoidFunction qxEventTracker_regDependents[] = {&qxStringTable::dazRegister,
                                                              &qxCallStackTable::dazRegister,
                                                              &qxLocationTable::dazRegister,
                                                              &qxCharList::dazRegister,
                                                              &qxIntList::dazRegister,
                                                              &qxCallStackTracer::dazRegister,
                                                              nullptr};
QX_IMPLEMENT_CLASS(qxEventTracker, qxObject, &qxEventTracker::dazRegisterInitialize, nullptr,
                   qxEventTracker_regDependents)

void qxEventTracker::dazRegisterInitialize()
{
    // The code below reaches fields by their position here: 1 to 4 are the filters, 8 to 17 the
    // tables and lists, 19 the tracer, 20 to 28 the formats, names, text buffer and tag. A field
    // inserted in the middle shifts these numbers, and they must be changed along with it.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxEventTracker, _flags, qxIntMetaField),
        QX_FIELD(qxEventTracker, _eventTypeFilterFlags, qxUnsignedIntMetaField),
        QX_FIELD(qxEventTracker, _markerTypeFilterFlags, qxUnsignedIntMetaField),
        QX_FIELD(qxEventTracker, _notificationTypeFilterFlags, qxUnsignedIntMetaField),
        QX_FIELD(qxEventTracker, _notificationCodeFilterFlags, qxUnsignedIntMetaField),
        QX_FIELD(qxEventTracker, _capacity, qxIntMetaField),
        QX_FIELD(qxEventTracker, _count, qxIntMetaField),
        QX_FIELD(qxEventTracker, _detachAllocationsCounter, qxIntMetaField),
        QX_FIELD(qxEventTracker, _names, qxObjectRefMetaField),
        QX_FIELD(qxEventTracker, _groups, qxObjectRefMetaField),
        QX_FIELD(qxEventTracker, _classNames, qxObjectRefMetaField),
        QX_FIELD(qxEventTracker, _memberNames, qxObjectRefMetaField),
        QX_FIELD(qxEventTracker, _annotations, qxObjectRefMetaField),
        QX_FIELD(qxEventTracker, _sourceFileNames, qxObjectRefMetaField),
        QX_FIELD(qxEventTracker, _callStacks, qxObjectRefMetaField),
        QX_FIELD(qxEventTracker, _locations, qxObjectRefMetaField),
        QX_FIELD(qxEventTracker, _eventRecords, qxObjectRefMetaField),
        QX_FIELD(qxEventTracker, _hashIndex, qxObjectRefMetaField),
        QX_FIELD(qxEventTracker, _codeReferenceAddress, qxUnsignedLongMetaField),
        QX_FIELD(qxEventTracker, _callStackTracer, qxObjectRefMetaField),
        QX_FIELD(qxEventTracker, _eventFormatOffsets, qxIntArrayMetaField),
        QX_FIELD(qxEventTracker, _defaultMemoryEventFormat, qxStringMetaField),
        QX_FIELD(qxEventTracker, _eventTypeNameOffsets, qxIntArrayMetaField),
        QX_FIELD(qxEventTracker, _markerTypeNameOffsets, qxIntArrayMetaField),
        QX_FIELD(qxEventTracker, _notificationTypeNameOffsets, qxIntArrayMetaField),
        QX_FIELD(qxEventTracker, _notificationCodeNameOffsets, qxIntArrayMetaField),
        QX_FIELD(qxEventTracker, _formatBuffer, qxCharArrayMetaField),
        QX_FIELD(qxEventTracker, _eventTag, qxStringMetaField),
        QX_FIELD(qxEventTracker, _eventTagOffset, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // With all bits set the filters let everything through until userResetFields or a caller
    // narrows them.
    for (int k = 1; k <= 4; ++k)
        declared.as<qxUnsignedIntMetaField>(k)->setDefault(0xFFFFFFFFu);
    // In the order of fields 8 to 17: six string tables, the call stacks, the locations, the event
    // records and the hash index. The tracker's methods use these objects without testing for
    // null, so they count on _construct to have made them.
    qxMetaObject* kinds[] = {qxStringTable::getClassTypeSafe(),    qxStringTable::getClassTypeSafe(),
                             qxStringTable::getClassTypeSafe(),    qxStringTable::getClassTypeSafe(),
                             qxStringTable::getClassTypeSafe(),    qxStringTable::getClassTypeSafe(),
                             qxCallStackTable::getClassTypeSafe(), qxLocationTable::getClassTypeSafe(),
                             qxCharList::getClassTypeSafe(),       qxIntList::getClassTypeSafe()};
    for (int k = 0; k < 10; ++k)
    {
        qxObjectRefMetaField* ref = declared.as<qxObjectRefMetaField>(8 + k);
        ref->_metaObject = kinds[k];
        ref->_construct = true;
        ref->_destruct = true;
    }
    qxObjectRefMetaField* tracer = declared.as<qxObjectRefMetaField>(19);
    tracer->_metaObject = qxCallStackTracer::getClassTypeSafe();
    tracer->_construct = true;
    tracer->_destruct = true;
    // Pairs of a field position and its element count. The counts must agree with the bounds given
    // to setNameEntry and nameEntry, and the default of -1 marks an entry without text.
    const int arrays[][2] = {{20, 32}, {22, 32}, {23, 32}, {24, 16}, {25, 64}};
    for (const auto& a : arrays)
    {
        declared.as<qxIntArrayMetaField>(a[0])->_num = a[1];
        declared.as<qxIntArrayMetaField>(a[0])->setDefault(-1);
    }
    declared.as<qxCharArrayMetaField>(26)->_num = kFormatBufferSize;
    // The buffer is scratch space for printEvent and has no meaning in a saved log.
    declared.field(26)->_persistent = false;
    declared.as<qxIntMetaField>(28)->setDefault(-1);
    declared.complete();
}

// ---- Names and formats

static const char* const eventTypeEnumNames[] = {
    "kEventTypeAny",       "kMemoryAllocation", "kMemoryDetach",     "kMemoryDeallocation",
    "kMemoryRead",         "kMemoryWrite",      "kObjectAllocation", "kObjectDetach",
    "kObjectDeallocation", "kObjectRead",       "kObjectWrite",      "kMemberRead",
    "kMemberWrite",        "kMarker",           "kNotification",     "kCustom",
    "kEventTypeLast"};
static const char* const markerTypeEnumNames[] = {
    "kMarkerTypeAny", "kSceneStart",    "kSceneEnd",    "kInputStart",     "kInputEnd",      "kUpdateStart",
    "kUpdateEnd",     "kTraverseStart", "kTraverseEnd", "kDrawStart",      "kDrawEnd",       "kFunctionStart",
    "kFunctionEnd",   "kSectionStart",  "kSectionEnd",  "kMarkerTypeUser", "kMarkerTypeLast"};

void qxEventTracker::enterDefaultNames()
{
    for (int t = 0; t < 32; ++t)
    {
        // Entry 16 of both name tables is the end marker and not a type, so the tables are read up
        // to 15 and the numbers above share one name.
        setEventTypeName(t, t < 16 ? eventTypeEnumNames[t] : "kCustom");
        setMarkerTypeName(t, t < 16 ? markerTypeEnumNames[t] : "kMarkerTypeUser");
    }
    static const char* const notificationNames[] = {"", "Informational", "Warning", "Error"};
    for (int t = 0; t < 16; ++t)
        setNotificationTypeName(t, t < 4 ? notificationNames[t] : "kNotificationTypeUser");
    for (int c = 0; c < 64; ++c)
        setNotificationCodeName(c, c == 0   ? "kNotificationCodeAny"
                                   : c < 32 ? "kNotificationReserved"
                                            : "kNotificationCodeUser");
}

void qxEventTracker::userResetFields(bool atCreation)
{
    // A tracker completed after reading from a file keeps what it read.
    if (!atCreation)
        return;
    if (DazCore)
    {
        _eventTypeFilterFlags = (unsigned int)DazCore->_eventTrackerEventTypeFilter;
        _markerTypeFilterFlags = (unsigned int)DazCore->_eventTrackerMarkerTypeFilter;
        _notificationTypeFilterFlags = (unsigned int)DazCore->_eventTrackerNotificationTypeFilter;
        _notificationCodeFilterFlags = (unsigned int)DazCore->_eventTrackerNotificationCodeFilter;
    }
    // The name table must be active before enterDefaultNames appends to it. It is set up here and
    // not in activate, so names and formats can be changed before recording starts. They also
    // outlast deactivate and reset, which do not touch this table.
    _names->setCapacity(4096);
    _names->setHashCapacity(256);
    _names->activate();
    for (int i = 0; i < 32; ++i)
        _eventFormatOffsets[i] = _eventTypeNameOffsets[i] = _markerTypeNameOffsets[i] = -1;
    for (int i = 0; i < 16; ++i)
        _notificationTypeNameOffsets[i] = -1;
    for (int i = 0; i < 64; ++i)
        _notificationCodeNameOffsets[i] = -1;
    _eventTagOffset = -1;
    enterDefaultNames();
}

// An entry is an offset into _names, or -1 for none. A null text clears the entry, and an index
// out of range is ignored.
void qxEventTracker::setNameEntry(int* entries, int count, int index, const char* text)
{
    if (index < 0 || index >= count)
        return;
    entries[index] = text ? _names->appendUnique(text) : -1;
}

const char* qxEventTracker::nameEntry(const int* entries, int count, int index) const
{
    if (index < 0 || index >= count || entries[index] < 0)
        return nullptr;
    return _names->get(entries[index]);
}

const char* qxEventTracker::getEventTypeName(int type) const
{
    return nameEntry(_eventTypeNameOffsets, 32, type);
}
const char* qxEventTracker::getMarkerTypeName(int type) const
{
    return nameEntry(_markerTypeNameOffsets, 32, type);
}
const char* qxEventTracker::getNotificationTypeName(int type) const
{
    return nameEntry(_notificationTypeNameOffsets, 16, type);
}
const char* qxEventTracker::getNotificationCodeName(int code) const
{
    return nameEntry(_notificationCodeNameOffsets, 64, code);
}
const char* qxEventTracker::getEventFormat(int type) const
{
    return nameEntry(_eventFormatOffsets, 32, type);
}
void qxEventTracker::setEventTypeName(int type, const char* name)
{
    setNameEntry(_eventTypeNameOffsets, 32, type, name);
}
void qxEventTracker::setMarkerTypeName(int type, const char* name)
{
    setNameEntry(_markerTypeNameOffsets, 32, type, name);
}
void qxEventTracker::setNotificationTypeName(int type, const char* name)
{
    setNameEntry(_notificationTypeNameOffsets, 16, type, name);
}
void qxEventTracker::setNotificationCodeName(int code, const char* name)
{
    setNameEntry(_notificationCodeNameOffsets, 64, code, name);
}
void qxEventTracker::setEventFormat(int type, const char* format)
{
    setNameEntry(_eventFormatOffsets, 32, type, format);
}
// Both ends are included and limited to 0 to 31: first = -5 and last = 2 set the formats of types
// 0, 1 and 2.
void qxEventTracker::setEventRangeFormat(int first, int last, const char* format)
{
    for (int t = first > 0 ? first : 0; t <= (last < 31 ? last : 31); ++t)
        setEventFormat(t, format);
}

void qxEventTracker::setEventTag(const char* tag)
{
    _eventTag = tag;
    // The tag is interned once here, and recordEvent then puts the offset on the records that
    // follow. It goes into _groups because getEvent looks tags up there. As activate sets up that
    // table and reset clears the tag, set it after either of them.
    _eventTagOffset = tag && *tag ? _groups->appendUnique(tag) : -1;
}

// ---- Life cycle

static void activateTable(qxStringTable* table, int capacity, int hashCapacity)
{
    table->setCapacity(capacity);
    table->setHashCapacity(hashCapacity);
    table->activate();
}

void qxEventTracker::activate()
{
    activateTable(_groups, 256, 32);
    activateTable(_classNames, 4096, 256);
    activateTable(_memberNames, 512, 32);
    activateTable(_annotations, 65536, 4096);
    activateTable(_sourceFileNames, 8192, 256);
    _callStacks->setCapacity(65536);
    _callStacks->setHashCapacity(4096);
    _callStacks->activate();
    // Locations are cached only if the tracer can name addresses. Otherwise the table stays
    // inactive and ConvertAddressToComponents goes straight to the tracer.
    if (_callStackTracer->supportsSymbols())
    {
        _locations->setCapacity(16384);
        _locations->setHashCapacity(16384);
        _locations->activate();
    }
    // The log must be sized before rehash, which overwrites _capacity with the number of slots. A
    // _capacity of 1000 gives a log of 8000 bytes, then 2000 slots and a new _capacity of 2000.
    _eventRecords->setCapacity(_capacity * 8, 1);
    rehash(2 * _capacity);
    _codeReferenceAddress = (unsigned long long)(uintptr_t)&qxEventTrackerReferenceAddress;
    _flags |= kActive;
}

void qxEventTracker::deactivate()
{
    qxStringTable* tables[] = {_groups, _classNames, _memberNames, _annotations, _sourceFileNames};
    for (qxStringTable* table : tables)
        table->deactivate();
    _callStacks->deactivate();
    // The locations may be inactive here, because activate leaves them so when the tracer has no
    // symbols.
    if (_locations->isActive())
        _locations->deactivate();
    _locations->setCapacity(0);
    _eventRecords->setCapacity(0, 1);
    _eventRecords->_count = 0;
    _flags &= ~kActive;
}

// Log, tables and index are emptied together, because records hold offsets into the tables and the
// index holds offsets into the log. Event numbers start again at 0. The tag goes too, since its
// offset led into _groups.
void qxEventTracker::reset()
{
    _count = 0;
    qxStringTable* tables[] = {_groups, _classNames, _memberNames, _annotations, _sourceFileNames};
    for (qxStringTable* table : tables)
        table->reset();
    _eventTagOffset = -1;
    _eventTag = (const char*)nullptr;
    _callStacks->reset();
    _eventRecords->_count = 0;
    _hashIndex->setAll(-1);
}

// ---- Recording

static int internString(qxStringTable* table, const char* text)
{
    // Null and empty texts both become -1, the offset that stands for no text. Equal texts share
    // one table entry, which keeps repeated names cheap in the log.
    return text && *text ? table->appendUnique(text) : -1;
}

// Returns the offset of the new record in the log. The result is -1 if the event was filtered out,
// arrived while another was being recorded, or could not be appended. A depth of -1 asks for no
// call stack; other values count the calling frames to leave out.
int qxEventTracker::recordEvent(const qxEventData& event, int depth)
{
    int t = event._type;
    if (t < 0 || t >= kEventTypeLast || !(_eventTypeFilterFlags & (1u << (t % 32))))
        return -1;
    // A filter has one bit for each type number modulo 32, so marker type 33 is governed by bit 1,
    // just like marker type 1.
    if (t == kMarker && !(_markerTypeFilterFlags & (1u << (event._markerType % 32))))
        return -1;
    if (t == kNotification &&
        (!(_notificationTypeFilterFlags & (1u << (event._notificationType % 32))) ||
         !(_notificationCodeFilterFlags & (1u << ((unsigned int)event._notificationCode % 32)))))
        return -1;
    // Work done below, such as tracing the stack or growing a table, can raise events of its own.
    // While kBusy is set those nested calls end here, which prevents endless recursion. A return
    // after this point has to clear the flag again, or later events would be lost.
    if (_flags & kBusy)
        return -1;
    _flags |= kBusy;
    int offset = logLength();

    int group = internString(_groups, event._group);
    int className = internString(_classNames, event._className);
    int memberName = internString(_memberNames, event._memberName);
    int annotation = internString(_annotations, event._annotation);
    int sourceFile = internString(_sourceFileNames, event._sourceFile);
    int callStack = -1;
    if (depth != -1)
    {
        // One more than depth, to account for this function's own frame. The functions on the way
        // each add one as well: qxRecordEvent with depth 0 reaches sendToPool as 1, recordEvent as
        // 2 and the tracer as 3.
        const qxCodeAddress* stack = _callStackTracer->traceCallStack(kMaxCallStackDepth, depth + 1);
        if (stack)
            callStack = _callStacks->appendUnique(stack);
    }

    unsigned int flags = 0;
    RecordWriter fields;
    // Blocks are logged and compared by their low 32 bits. findMemoryEvent and addHashMemoryEvent
    // apply the same mask, so that a lookup matches what was stored.
    qxCodeAddress block = event._block & 0xFFFFFFFFull;
    if (hasMemoryFields(t))
    {
        flags |= kHasMemoryFields;
        unsigned int size = event._size;
        // A release without a size takes it from the latest event on the same block, so that the
        // statistics can add up the freed bytes. This has to happen before the new record goes
        // into the index, where it replaces that event. If the block is unknown the size stays 0.
        if ((t == kMemoryDeallocation || t == kObjectDeallocation) && size == 0)
        {
            int latest = findMemoryEvent(block);
            if (latest >= 0)
                getMemoryEventSize(latest, size);
        }
        for (int i = 0; i < 4; ++i)
            fields.bytes.push_back((unsigned char)(block >> (8 * i)));
        // Going through int keeps the 32 bits and lets very large values stay short: 0xFFFFFFFF is
        // written as -1 in one byte, and the cast back in getEvent restores 4294967295.
        fields.signedNumber((int)size);
        fields.signedNumber((int)event._alignment);
    }
    else if (t == kMarker)
    {
        fields.kindNumberText(flags, event._markerType, kHasMarkerType, event._markerIndex, kHasMarkerIndex,
                              internString(_annotations, event._markerLabel), kHasMarkerLabel);
    }
    else if (t == kNotification)
    {
        fields.kindNumberText(flags, event._notificationType, kHasNotificationType, event._notificationCode,
                              kHasNotificationCode, internString(_annotations, event._notificationMessage),
                              kHasNotificationMessage);
    }
    // The event number has no flag because it is part of each record. It stands between the fields
    // special to the type and the optional ones. The record carries no field names, so the order
    // written here must match the order read in getEvent.
    fields.signedNumber(_count);
    struct
    {
        int value;
        unsigned int flag;
    } optional[] = {{group, kHasGroupOffset},           {className, kHasClassNameOffset},
                    {memberName, kHasMemberNameOffset}, {annotation, kHasAnnotationOffset},
                    {_eventTagOffset, kHasTagOffset},   {sourceFile, kHasSourceFileOffset}};
    for (const auto& o : optional)
        if (o.value >= 0)
        {
            flags |= o.flag;
            fields.signedNumber(o.value);
        }
    if (event._line)
    {
        flags |= kHasLineNumber;
        fields.unsignedNumber((unsigned int)event._line);
    }
    if (callStack >= 0)
    {
        flags |= kHasCallStackOffset;
        fields.signedNumber(callStack);
    }

    // Arguments go last; those that would take the record past its largest size are left out, so
    // that every record stays readable.
    RecordWriter head;
    int kept = event.getCount();
    std::vector<unsigned char> arguments;
    // The loop tries with one argument fewer until the record fits. The head is rebuilt each time,
    // because losing the last argument also clears kHasArguments and can shorten the flags number.
    // With kept at 0 the record is taken at whatever size it has, which ends the loop.
    for (;; --kept)
    {
        RecordWriter a;
        if (kept > 0)
        {
            // Keeps the type codes of the arguments that stay: kept = 3 gives the mask 63, which
            // is six bits. Sixteen arguments fill the whole word, and a shift by 32 would be
            // undefined.
            unsigned int types = event._argumentTypes & (kept >= 16 ? 0xFFFFFFFFu : ((1u << (2 * kept)) - 1));
            a.unsignedNumber(types);
            for (int i = 0; i < kept; ++i)
            {
                int type = event.getType(i);
                if (type == qxEventData::kArgUnsignedInteger)
                    a.unsignedNumber(event.getUnsignedInteger(i));
                else if (type == qxEventData::kArgInteger)
                    a.signedNumber(event.getInteger(i));
                else
                    a.signedNumber(internString(_annotations, event.getString(i)));
            }
        }
        head.bytes.clear();
        head.unsignedNumber(flags | (kept > 0 ? (unsigned int)kHasArguments : 0u));
        if (head.bytes.size() + fields.bytes.size() + a.bytes.size() <= (size_t)kLargestRecordSize ||
            kept == 0)
        {
            arguments = a.bytes;
            break;
        }
    }
    // A record is a type byte, a length byte that does not count these two, the flags, the fields
    // and the arguments. The first event, an allocation of 64 bytes at 0x1000 with alignment 16
    // and nothing else, has one byte of flags, four of address, two of size, one of alignment and
    // one of number. Its length byte is 9 and it takes 11 bytes.
    std::vector<unsigned char> record;
    record.push_back((unsigned char)t);
    record.push_back((unsigned char)(head.bytes.size() + fields.bytes.size() + arguments.size()));
    record.insert(record.end(), head.bytes.begin(), head.bytes.end());
    record.insert(record.end(), fields.bytes.begin(), fields.bytes.end());
    record.insert(record.end(), arguments.begin(), arguments.end());
    _eventRecords->qxDataList::append((int)record.size(), record.data(), 1);
    // If the list could not grow, the length falls short. Cutting the log back to offset removes a
    // partial record, which would otherwise mislead the walk from one record to the next.
    if (logLength() != offset + (int)record.size())
    {
        _eventRecords->_count = offset;
        _flags &= ~kBusy;
        return -1;
    }
    // The record has to be in the log first: the index stores its offset, and if the index grows
    // here, rehash finds the blocks again by walking the log.
    if (hasMemoryFields(t))
        addHashMemoryEvent(block, offset);
    ++_count;
    _flags &= ~kBusy;

    // While the counter is not 0, an allocation is followed at once by a detach of the same block,
    // so the block does not count as outstanding. kBusy must be clear by now, or the nested call
    // would be turned away. The caller still gets the offset of the allocation.
    if (_detachAllocationsCounter != 0 && (t == kMemoryAllocation || t == kObjectAllocation))
    {
        qxEventData detach = event;
        detach._type = t == kMemoryAllocation ? kMemoryDetach : kObjectDetach;
        recordEvent(detach, depth == -1 ? -1 : depth + 1);
    }
    return offset;
}

// ---- Reading

const unsigned char* qxEventTracker::logBytes() const
{
    return static_cast<const unsigned char*>(_eventRecords->getData());
}

qxResult qxEventTracker::getEventType(int offset, int& type) const
{
    if (offset < 0 || offset >= logLength())
        return Qon::kFailure;
    type = logBytes()[offset];
    return type < kEventTypeLast ? Qon::kSuccess : Qon::kFailure;
}

// Steps over a record by its length byte without decoding it: a record at 0 with length 9 is
// followed by one at 11. The result is -1 at the end of the log, and also when the type or length
// is out of range, so that loops stop at damaged data.
int qxEventTracker::nextRecordOffset(int offset) const
{
    if (offset < 0 || offset + 2 > logLength())
        return -1;
    const unsigned char* b = logBytes() + offset;
    if (b[0] >= kEventTypeLast || b[1] > kLargestRecordSize)
        return -1;
    int next = offset + b[1] + 2;
    return next < logLength() ? next : -1;
}

// Decodes one record. The strings and the call stack in event are whatever pointers the tables
// return, not copies made here, so copy them before adding to the tables. After a failure event
// may be partly filled and should not be used.
qxResult qxEventTracker::getEvent(int offset, qxEventData& event)
{
    event.reset();
    if (offset < 0 || offset + 2 > logLength())
        return Qon::kFailure;
    const unsigned char* b = logBytes() + offset;
    int t = b[0];
    int length = b[1];
    if (t >= kEventTypeLast || length > kLargestRecordSize || offset + 2 + length > logLength())
        return Qon::kFailure;
    // The reader is bounded by this record and not by the log, so a damaged number cannot run on
    // into the next record.
    Reader r{b + 2, b + 2 + length};
    event._type = t;
    unsigned int flags = (unsigned int)r.unsignedNumber();
    if (flags & kHasMemoryFields)
    {
        event._block = r.address();
        event._size = (unsigned int)r.signedNumber();
        event._alignment = (unsigned int)r.signedNumber();
    }
    if (flags & kHasMarkerType)
        event._markerType = (unsigned int)r.unsignedNumber();
    if (flags & kHasMarkerIndex)
        event._markerIndex = (int)r.signedNumber();
    if (flags & kHasMarkerLabel)
        event._markerLabel = _annotations->get((int)r.signedNumber());
    if (flags & kHasNotificationType)
        event._notificationType = (unsigned int)r.unsignedNumber();
    if (flags & kHasNotificationCode)
        event._notificationCode = (int)r.signedNumber();
    if (flags & kHasNotificationMessage)
        event._notificationMessage = _annotations->get((int)r.signedNumber());
    event._number = (int)r.signedNumber();
    if (flags & kHasGroupOffset)
        event._group = _groups->get((int)r.signedNumber());
    if (flags & kHasClassNameOffset)
        event._className = _classNames->get((int)r.signedNumber());
    if (flags & kHasMemberNameOffset)
        event._memberName = _memberNames->get((int)r.signedNumber());
    if (flags & kHasAnnotationOffset)
        event._annotation = _annotations->get((int)r.signedNumber());
    if (flags & kHasTagOffset)
        event._tag = _groups->get((int)r.signedNumber());
    if (flags & kHasSourceFileOffset)
        event._sourceFile = _sourceFileNames->get((int)r.signedNumber());
    if (flags & kHasLineNumber)
        event._line = (int)r.unsignedNumber();
    if (flags & kHasCallStackOffset)
        event._callStack = _callStacks->get((int)r.signedNumber());
    if (flags & kHasArguments)
    {
        // The type codes come before the values because they decide how each value is decoded.
        // Reading stops at the first argument without a type.
        unsigned int types = (unsigned int)r.unsignedNumber();
        for (int i = 0; i < qxEventData::kMaxArguments && r.ok; ++i)
        {
            int type = (int)((types >> (2 * i)) & 3);
            if (type == qxEventData::kArgNone)
                break;
            if (type == qxEventData::kArgUnsignedInteger)
                event.setUnsignedInteger(i, r.unsignedNumber());
            else if (type == qxEventData::kArgInteger)
                event.setInteger(i, r.signedNumber());
            else
                event.setString(i, _annotations->get((int)r.signedNumber()));
        }
    }
    return r.ok ? Qon::kSuccess : Qon::kFailure;
}

qxResult qxEventTracker::getMemoryEventAddress(int offset, qxCodeAddress& block) const
{
    qxEventData event;
    // getEvent is not a const method, hence the cast. The whole record is decoded to get at one
    // field, and events without memory fields are refused.
    if (const_cast<qxEventTracker*>(this)->getEvent(offset, event) != Qon::kSuccess ||
        !hasMemoryFields(event._type))
        return Qon::kFailure;
    block = event._block;
    return Qon::kSuccess;
}

qxResult qxEventTracker::getMemoryEventSize(int offset, unsigned int& size) const
{
    qxEventData event;
    if (const_cast<qxEventTracker*>(this)->getEvent(offset, event) != Qon::kSuccess ||
        !hasMemoryFields(event._type))
        return Qon::kFailure;
    size = event._size;
    return Qon::kSuccess;
}

// ---- Hash index of blocks

int qxEventTracker::hashMemoryEvent(qxCodeAddress block) const
{
    int n = slotCount();
    // Without slots the result is 0, which is not a usable slot, so the callers go by slotCount
    // before they touch one.
    return n > 0 ? (int)((block & 0xFFFFFFFFull) % (qxCodeAddress)n) : 0;
}

// Probes slot after slot from the block's hash position and wraps at the end. A -1 ends the search
// early, which works because single slots are not emptied again and so leave no gap in a chain. In
// an index of 8 slots holding 0x1000 and then 0x1008, both hash to slot 0 and the second is found
// in slot 1.
int qxEventTracker::findMemoryEvent(qxCodeAddress block) const
{
    int n = slotCount();
    block &= 0xFFFFFFFFull;
    int start = hashMemoryEvent(block);
    for (int k = 0; k < n; ++k)
    {
        int offset = (*_hashIndex)[(start + k) % n];
        if (offset == -1)
            return -1;
        qxCodeAddress stored;
        if (getMemoryEventAddress(offset, stored) == Qon::kSuccess && stored == block)
            return offset;
    }
    return -1;
}

// Takes the slot the block already has, or the first empty one, so that it points to the block's
// latest event. After probing half of the slots it doubles the index and tries again: with 16
// slots that is 8 probes, then 32 slots. If the index cannot grow, the event stays in the log
// without an entry here.
void qxEventTracker::addHashMemoryEvent(qxCodeAddress block, int offset)
{
    for (;;)
    {
        int n = slotCount();
        if (n <= 0)
            return;
        block &= 0xFFFFFFFFull;
        int start = hashMemoryEvent(block);
        int probes = n / 2 > 1 ? n / 2 : 1;
        for (int k = 0; k < probes; ++k)
        {
            int& slot = (*_hashIndex)[(start + k) % n];
            qxCodeAddress stored;
            if (slot == -1 || (getMemoryEventAddress(slot, stored) == Qon::kSuccess && stored == block))
            {
                slot = offset;
                return;
            }
        }
        rehash(2 * n);
        if (slotCount() <= n)
            return;
    }
}

// Rebuilds the index from the log in recording order, so the last event of a block ends up in its
// slot. Adding an entry can call this method again for a larger index. The outer walk then goes on
// to the end of the log, so the latest events still win.
void qxEventTracker::rehash(int size)
{
    if (size < 0)
        size = 0;
    _capacity = size;
    _hashIndex->resizeAndSetCount(size, 4);
    // If the list did not reach the wanted size, the index is left empty. Lookups then find
    // nothing, and recording goes on without it.
    if (_hashIndex->getCount() != size)
        _hashIndex->_count = 0;
    _hashIndex->setAll(-1);
    for (int offset = logLength() > 0 ? 0 : -1; offset >= 0; offset = nextRecordOffset(offset))
    {
        qxCodeAddress block;
        if (getMemoryEventAddress(offset, block) == Qon::kSuccess)
            addHashMemoryEvent(block, offset);
    }
}

// The slot holds the block's latest event, so the block is outstanding unless that event is a
// release; a later read or write changes nothing. The slot number must lie within the index.
// offset may be null when just the answer is wanted.
bool qxEventTracker::isOutstandingSlot(int slot, int* offset) const
{
    int at = (*_hashIndex)[slot];
    int type;
    if (at < 0 || getEventType(at, type) != Qon::kSuccess || isRelease(type))
        return false;
    if (offset)
        *offset = at;
    return true;
}

int qxEventTracker::getOutstandingAllocationCount() const
{
    int n = 0;
    for (int slot = 0; slot < slotCount(); ++slot)
        if (isOutstandingSlot(slot, nullptr))
            ++n;
    return n;
}

// position is the cursor of the walk: start with 0 and pass it back unchanged. Blocks come in slot
// order, not in the order of recording. Recording in between may rebuild the index and move blocks
// to other slots, so finish the walk first.
int qxEventTracker::nextOutstandingAllocationOffset(int& position) const
{
    for (int slot = position < 0 ? 0 : position; slot < slotCount(); ++slot)
    {
        int offset;
        if (isOutstandingSlot(slot, &offset))
        {
            position = slot + 1;
            return offset;
        }
    }
    position = slotCount();
    return -1;
}

// ---- Statistics

bool qxEventTracker::getEventStatistics(int first, int last, int& eventCount, int* typeCounts,
                                        int& outstanding, unsigned long long& allocated,
                                        unsigned long long& freed, unsigned long long& current,
                                        unsigned long long& peak, unsigned long long& largest,
                                        unsigned long long& markerValue1, unsigned int markerType1,
                                        int markerIndex1, unsigned long long& markerValue2,
                                        unsigned int markerType2, int markerIndex2)
{
    if (last == -1)
        last = _count - 1;
    eventCount = outstanding = 0;
    allocated = freed = current = peak = largest = markerValue1 = markerValue2 = 0;
    // typeCounts may be null if the counts are not wanted; otherwise it needs room for 32 numbers.
    if (typeCounts)
        std::memset(typeCounts, 0, sizeof(int) * 32);
    int marker1 = -1;
    int marker2 = -1;
    bool remain = false;
    qxEventData event;
    for (int offset = logLength() > 0 ? 0 : -1; offset >= 0; offset = nextRecordOffset(offset))
    {
        if (getEvent(offset, event) != Qon::kSuccess)
            break;
        if (event._number < first)
            continue;
        if (event._number >= last)
        {
            remain = true;
            break;
        }
        ++eventCount;
        if (typeCounts)
            ++typeCounts[event._type];
        // The byte totals follow memory events and leave object events out. Allocations of 100 and
        // 50, a release of 100 and an allocation of 20 give allocated 170, freed 100, current 70,
        // peak 150 and largest 50.
        if (event._type == kMemoryAllocation)
        {
            allocated += event._size;
            current = allocated - freed;
            if (current > peak)
                peak = current;
            if (event._size > largest)
                largest = event._size;
        }
        else if (event._type == kMemoryDeallocation)
        {
            freed += event._size;
            current = allocated - freed;
        }
        else if (event._type == kMarker)
        {
            // The marker counters start at -1, so the first marker of the wanted type has index 0.
            // An index of 1 captures the bytes in use at the second such marker, while -1 matches
            // each of them and so keeps the value at the last one.
            if (event._markerType == markerType1 && (++marker1 == markerIndex1 || markerIndex1 == -1))
                markerValue1 = current;
            if (event._markerType == markerType2 && (++marker2 == markerIndex2 || markerIndex2 == -1))
                markerValue2 = current;
        }
    }
    // Outstanding blocks come from the index, so they show the state at the end of the log. The
    // number range is applied to the latest event of the block, which need not be its allocation.
    for (int slot = 0; slot < slotCount(); ++slot)
    {
        int offset;
        if (isOutstandingSlot(slot, &offset) && getEvent(offset, event) == Qon::kSuccess &&
            event._number >= first && event._number <= last)
            ++outstanding;
    }
    return remain;
}

bool qxEventTracker::getObjectStatistics(int first, int last, const char* className, int& allocCount,
                                         int& freeCount, unsigned long long& allocBytes,
                                         unsigned long long& freeBytes)
{
    if (last == -1)
        last = _count - 1;
    allocCount = freeCount = 0;
    allocBytes = freeBytes = 0;
    qxEventData event;
    for (int offset = logLength() > 0 ? 0 : -1; offset >= 0; offset = nextRecordOffset(offset))
    {
        if (getEvent(offset, event) != Qon::kSuccess)
            break;
        if (event._number < first)
            continue;
        if (event._number >= last)
            return true;
        // A null class name on either side matches nothing, so events recorded without a class are
        // not counted.
        if (!event._className || !className || std::strcmp(event._className, className) != 0)
            continue;
        if (event._type == kObjectAllocation)
        {
            ++allocCount;
            allocBytes += event._size;
        }
        else if (event._type == kObjectDeallocation)
        {
            ++freeCount;
            freeBytes += event._size;
        }
    }
    return false;
}

// ---- Addresses

qxResult qxEventTracker::ConvertAddressToComponents(qxCodeAddress address, char* name, int nameLength,
                                                    int& offset, char* file, int fileLength, int& line)
{
    ++qxConvertAddressToComponentsCalls;
    // The location table serves as a cache in front of the tracer, whose symbol lookup is needed
    // just once for an address found there later.
    if (_locations->isActive())
    {
        if (_locations->find(address, name, nameLength, offset, file, fileLength, line) == Qon::kSuccess)
        {
            ++qxConvertAddressToComponentsHits;
            return Qon::kSuccess;
        }
        ++qxConvertAddressToComponentsMisses;
        // The table can be active although the tracer has no symbols here. The tracer's answer is
        // then passed on without being stored.
        if (!_callStackTracer->supportsSymbols())
            return _callStackTracer->ConvertAddressToComponents(address, name, nameLength, offset, file,
                                                                fileLength, line);
        qxResult result = _callStackTracer->ConvertAddressToComponents(address, name, nameLength, offset,
                                                                       file, fileLength, line);
        _locations->append(address, name, offset, file, line);
        return result;
    }
    ++qxConvertAddressToComponentsMisses;
    return _callStackTracer->ConvertAddressToComponents(address, name, nameLength, offset, file, fileLength,
                                                        line);
}

qxResult qxEventTracker::ConvertAddressToString(qxCodeAddress address, const char* format, char* buffer,
                                                int length)
{
    // Both arrays are one character larger than the length passed on.
    char name[256];
    char file[256];
    int offset = 0;
    int line = 0;
    qxResult result = ConvertAddressToComponents(address, name, 255, offset, file, 255, line);
    _callStackTracer->FormatLocationString(address, name, offset, file, line, format, buffer, length);
    return result;
}

// Looks up the addresses of the recorded call stacks ahead of time, so that an active location
// table holds their names when the log is written.
void qxEventTracker::primeLocationTable()
{
    int busy = _flags & kBusy;
    _flags |= kBusy;
    const qxUnsignedLongList* words = _callStacks->_callStacks;
    for (int i = 0; i < words->getCount(); ++i)
    {
        // The list holds the stacks one after another as plain words. Zeros are not addresses and
        // are passed over.
        qxCodeAddress address = (*words)[i];
        if (!address)
            continue;
        char name[256], file[256];
        int offset, line;
        ConvertAddressToComponents(address, name, 255, offset, file, 255, line);
    }
    // Puts kBusy back as it was instead of clearing it, because writeToFile calls this with the
    // flag already set.
    _flags = (_flags & ~kBusy) | busy | kLocationsPrimed;
}

// Records a release for blocks whose call stack contains a function with pattern in its name, so
// that they no longer count as outstanding. This needs function names, so without symbols nothing
// happens.
void qxEventTracker::forceDeallocationEvent(const char* pattern)
{
    if (!pattern || !_callStackTracer->supportsSymbols())
        return;
    // The matches are collected first and recorded after the walk, because recording changes the
    // index being walked. The texts are copied, since the event's pointers lead into tables to
    // which recordEvent adds.
    struct Pending
    {
        qxCodeAddress block;
        std::string group, className, memberName, annotation;
    };
    std::vector<Pending> pending;
    qxEventData event;
    for (int slot = 0; slot < slotCount(); ++slot)
    {
        int offset = (*_hashIndex)[slot];
        if (offset < 0 || getEvent(offset, event) != Qon::kSuccess || event._type == kMemoryDeallocation ||
            !event._callStack)
            continue;
        for (const qxCodeAddress* frame = event._callStack; *frame; ++frame)
        {
            char name[256], file[256];
            int frameOffset, line;
            ConvertAddressToComponents(*frame, name, 255, frameOffset, file, 255, line);
            // Frames beyond main belong to the start-up code and are not searched.
            if (std::strcmp(name, "main") == 0)
                break;
            // One release per block, however many frames match: a second would count its bytes twice.
            if (std::strstr(name, pattern))
            {
                pending.push_back(
                    {event._block, event._group ? event._group : "", event._className ? event._className : "",
                     event._memberName ? event._memberName : "", event._annotation ? event._annotation : ""});
                break;
            }
        }
    }
    for (const Pending& p : pending)
    {
        // The constructor takes the block as a pointer, so the stored number is set afterwards.
        // The size of 0 makes recordEvent fill in the size from the block's latest event.
        qxEventData release(kMemoryDeallocation, nullptr, 0, 0, p.group.c_str(), p.className.c_str(),
                            p.memberName.c_str(), p.annotation.c_str(), nullptr, 0);
        release._block = p.block;
        recordEvent(release, -1);
    }
}

// ---- Formatting

namespace
{

// Quoted pieces of an event format are cut at this length (a location format allows 254).
constexpr size_t kMostQuotedCharacters = 127;

// The letters stand for types 0 to 14 in order, so an allocation (1) shows as + and a deallocation
// (3) as -. Types from 15 up show as c.
char eventKind(int type)
{
    static const char kinds[] = "c+*-<>otdrwrwmn";
    return type >= 0 && type < 15 ? kinds[type] : 'c';
}

} // namespace

// Writes the event as text under the control of a format string. A character is a command or
// stands for itself. After it may come digits, a piece in single quotes that replaces the standard
// printf format, and a piece between carets that formats locations for c and r. These are
// swallowed after plain characters too, so (12 yields just the bracket; literal text with digits
// belongs in double quotes. A null buffer or a length below 1 does nothing.
void qxEventTracker::formatEvent(const qxEventData& given, char* buffer, int length)
{
    if (!buffer || length <= 0)
        return;
    // Works on a copy, because the file, line and call stack may be replaced below.
    qxEventData event = given;
    int t = event._type;
    const char* format = getEventFormat(t);
    // Declared out here because event._sourceFile may point into it until the text is finished.
    std::string callerFile;
    if (!format || !*format)
    {
        if (t >= kMemoryAllocation && t <= kMemberWrite)
        {
            const char* custom = _defaultMemoryEventFormat.c_str();
            // For memory events the tracker's own default comes first, then the setting in
            // DazCore, then the built-in format. A format set for the single type has already
            // taken precedence over all three.
            format = custom && *custom                           ? custom
                     : DazCore && DazCore->_memoryEventFormat[0] ? DazCore->_memoryEventFormat
                                                                 : kDefaultMemoryEventReportFormat;
        }
        else if (t == kMarker)
            format = DazCore && DazCore->_markerEventFormat[0] ? DazCore->_markerEventFormat
                                                               : kDefaultMarkerEventReportFormat;
        else if (t == kNotification)
            format = DazCore && DazCore->_notificationEventFormat[0] ? DazCore->_notificationEventFormat
                                                                     : kDefaultNotificationEventReportFormat;
        else
            format = kDefaultCustomEventReportFormat;
    }
    // An object released through a reference names its releaser: the first frame outside the
    // reference machinery.
    if (t == kObjectDeallocation && (!event._sourceFile || !*event._sourceFile) && event._callStack)
    {
        for (const qxCodeAddress* frame = event._callStack; *frame; ++frame)
        {
            char name[256], file[256];
            int offset, line;
            ConvertAddressToComponents(*frame, name, 255, offset, file, 255, line);
            // Skips the frames of the release functions and the smart pointer destructor. The call
            // stack is then cut to start at the releaser, so that printed frames agree with the
            // file and line.
            if (std::strstr(name, "qxObject::internalRelease") || std::strstr(name, "qxObject::release") ||
                std::strstr(name, "::~qxSmartPointer<"))
                continue;
            callerFile = file;
            event._sourceFile = callerFile.c_str();
            event._line = line;
            event._callStack = frame;
            break;
        }
    }

    std::string out;
    // Prints nothing for a null or empty value, not even the custom format. A separator written
    // inside that format, as in ', %s', thus disappears together with the value.
    auto text = [&](const std::string& custom, bool has, const char* standard, const char* value)
    {
        if (value && *value)
            qxAppendFormatted(out, has ? custom.c_str() : standard, 0, value, true);
    };
    // Unlike text, this prints zero as well. Commands for which zero means absent, such as u, v, x
    // and y, test the value before they call it.
    auto number = [&](const std::string& custom, bool has, const char* standard, long long value)
    { qxAppendFormatted(out, has ? custom.c_str() : standard, value, nullptr, false); };
    for (const char* p = format; *p;)
    {
        char command = *p++;
        if (command == '"')
        {
            out += qxReadQuoted(p, '"', kMostQuotedCharacters);
            continue;
        }
        if (command == '\\')
        {
            if (*p)
                qxAppendEscape(out, *p++);
            continue;
        }
        int argument = -1;
        // The number matters to d, where d1 selects the second argument; -1 means that none was
        // given.
        if (*p >= '0' && *p <= '9')
        {
            argument = 0;
            while (*p >= '0' && *p <= '9')
                argument = argument * 10 + (*p++ - '0');
        }
        std::string custom, inner;
        bool has = false;
        // The quoted and the caret piece may come in either order. If one kind is repeated, the
        // last one counts.
        while (*p == '\'' || *p == '^')
        {
            char close = *p++;
            if (close == '\'')
            {
                custom = qxReadQuoted(p, '\'', kMostQuotedCharacters);
                has = true;
            }
            else
                inner = qxReadQuoted(p, '^', kMostQuotedCharacters);
        }
        switch (command)
        {
        case 'k':
            number(custom, has, "%c", eventKind(t));
            break;
        case 't':
        {
            const char* name = getEventTypeName(t);
            text(custom, has, "%s", name && *name ? name : "(Unknown)");
            break;
        }
        case 'i':
            number(custom, has, "%d", event._number);
            break;
        case 'a':
            number(custom, has, "0x%08x", (long long)event._block);
            break;
        case 's':
            number(custom, has, "0x%06x", event._size);
            break;
        case 'e':
            number(custom, has, "%d", event._alignment);
            break;
        case 'g':
            text(custom, has, "%s", event._group);
            break;
        case 'o':
            text(custom, has, "%s", event._className);
            break;
        case 'm':
            text(custom, has, "%s", event._memberName);
            break;
        case 'n':
            text(custom, has, "%s", event._annotation);
            break;
        case 'j':
            text(custom, has, "%s", event._tag);
            break;
        case 'p':
            text(custom, has, "%s", event._sourceFile);
            break;
        case 'f':
            if (event._sourceFile && *event._sourceFile)
                text(custom, has, "%s", qxFileNamePart(event._sourceFile));
            break;
        case 'l':
            number(custom, has, "%d", event._line);
            break;
        case 'u':
            if (event._markerType)
            {
                const char* name = getMarkerTypeName((int)event._markerType);
                text(custom, has, "%s", name && *name ? name : "(Unknown)");
            }
            break;
        case 'v':
            if (event._markerIndex)
                number(custom, has, "%d", event._markerIndex);
            break;
        case 'w':
            text(custom, has, "%s", event._markerLabel);
            break;
        case 'x':
            if (event._notificationType)
            {
                const char* name = getNotificationTypeName((int)event._notificationType);
                text(custom, has, "%s", name && *name ? name : "(Unknown)");
            }
            break;
        case 'y':
            // A code without a name is printed as its number, so that user codes stay readable.
            if (event._notificationCode)
            {
                const char* name = getNotificationCodeName(event._notificationCode);
                if (name && *name)
                    text(custom, has, "%s", name);
                else
                    number(custom, has, "%d", event._notificationCode);
            }
            break;
        case 'z':
            text(custom, has, "%s", event._notificationMessage);
            break;
        case 'd':
        {
            int firstArg = argument >= 0 ? argument : 0;
            // Without a number, d prints the arguments in turn with blanks between them and stops
            // at the first one without a type. With a number the range holds just that argument.
            int lastArg = argument >= 0 ? argument + 1 : qxEventData::kMaxArguments;
            for (int i = firstArg; i < lastArg; ++i)
            {
                int type = event.getType(i);
                if (type == qxEventData::kArgNone)
                    break;
                if (i > firstArg)
                    out += ' ';
                // A string argument goes past the text helper on purpose: an empty or null string
                // still prints its custom format, so the reader can see that the argument was
                // there.
                if (type == qxEventData::kArgInteger)
                    number(custom, has, "%d", event.getInteger(i));
                else if (type == qxEventData::kArgUnsignedInteger)
                    number(custom, has, "%u", (long long)event.getUnsignedInteger(i));
                else
                    qxAppendFormatted(out, has ? custom.c_str() : "%s", 0,
                                      event.getString(i) ? event.getString(i) : "", true);
            }
            break;
        }
        case 'c':
        case 'r':
            if (event._callStack)
            {
                bool firstFrame = true;
                for (const qxCodeAddress* frame = event._callStack; *frame; ++frame)
                {
                    char location[512];
                    ConvertAddressToString(*frame, inner.c_str(), location, (int)sizeof location);
                    // Frames printed by r on one line need a blank between them. A custom format
                    // brings its own separator, and c starts each frame on a new line.
                    if (command == 'r' && !has && !firstFrame)
                        out += ' ';
                    text(custom, has, command == 'c' ? "\n%s" : "%s", location);
                    firstFrame = false;
                    // The frame of main is still printed, but the start-up frames beyond it are
                    // not.
                    if (std::strncmp(location, "main", 4) == 0 || std::strstr(location, " main"))
                        break;
                }
            }
            break;
        default:
            out += command;
            break;
        }
    }
    out += '\n';
    // Text that is too long is cut and its last character becomes the line break, so the output
    // still ends a line. With length 10 and 20 characters of text, eight characters, the line
    // break and the closing zero remain.
    if (out.size() > (size_t)length - 1)
    {
        out.resize((size_t)length - 1);
        if (!out.empty())
            out.back() = '\n';
    }
    std::memcpy(buffer, out.data(), out.size());
    buffer[out.size()] = 0;
}

void qxEventTracker::printEvent(int offset)
{
    qxEventData event;
    if (getEvent(offset, event) != Qon::kSuccess)
        return;
    // The buffer belongs to the tracker, so its content lasts until the next event is printed.
    formatEvent(event, _formatBuffer, kFormatBufferSize - 1);
    size_t n = std::strlen(_formatBuffer);
    // Long text goes out in pieces of at most 128 characters, each flushed: 300 characters make
    // pieces of 128, 128 and 44. Passing the text as an argument keeps percent signs in it from
    // being read as a format.
    for (size_t at = 0; at < n; at += 128)
    {
        qxOutput::toStandardOut("%.*s", (int)(n - at < 128 ? n - at : 128), _formatBuffer + at);
        qxOutput::flushStandardOut();
    }
}

void qxEventTracker::printAllEvents()
{
    for (int offset = logLength() > 0 ? 0 : -1; offset >= 0; offset = nextRecordOffset(offset))
        printEvent(offset);
}

void qxEventTracker::printOutstandingAllocations()
{
    // Prints the latest event of each outstanding block, which may be a later read or write
    // instead of the allocation.
    int position = 0;
    for (int offset = nextOutstandingAllocationOffset(position); offset >= 0;
         offset = nextOutstandingAllocationOffset(position))
        printEvent(offset);
}

void qxEventTracker::preExitSetup()
{
    _callStackTracer->preExitSetup();
}

void qxEventTracker::inExitSetup()
{
    _callStackTracer->inExitSetup();
}

// ---- Saved logs

int qxEventTracker::writeToFile(const char* name)
{
    // Keeps allocations made while writing out of the log that is being written. The former state
    // of the flag comes back at the end.
    int busy = _flags & kBusy;
    _flags |= kBusy;
    // Addresses have to be turned into names in the recording process, so this is done before the
    // tables are saved.
    if (!(_flags & kLocationsPrimed))
        primeLocationTable();
    _flags |= kBusy;
    int written = 0;
    qxQXBFile* file = qxQXBFile::_instantiateFromPool(getMemoryPool());
    if (file)
    {
        // The entry name must be the one that readFromFile searches for. If the file object cannot
        // be made or the tracker cannot be added, the result is 0.
        if (file->addObject(this, kEventTrackerObjectName, 0) >= 0)
            written = file->writeFile(name);
        file->release();
    }
    _flags = (_flags & ~kBusy) | busy;
    return written;
}

// Returns a tracker with a reference that the caller must release, or null if the file cannot be
// read or has no tracker under the expected name.
qxEventTracker* qxEventTracker::readFromFile(const char* name)
{
    qxQXBFile* file = qxQXBFile::_instantiateFromPool(nullptr);
    if (!file)
        return nullptr;
    qxEventTracker* tracker = nullptr;
    if (file->readFile(name) > 0)
    {
        qxObject* found = file->findObjectRefByEntryName(kEventTrackerObjectName);
        // The entry is found by name alone, so its type is checked before the cast.
        if (found && found->isOfType(getClassTypeSafe()))
        {
            tracker = static_cast<qxEventTracker*>(found);
            // This reference must be taken before the file object is released, or the tracker
            // could go away with it.
            tracker->ref();
        }
    }
    file->release();
    return tracker;
}

// ---- The global tracker and the meta enums

qxEventTracker* qxEventTracker::getGlobalEventTracker()
{
    return DazCore ? DazCore->_eventTracker : nullptr;
}

// Without DazCore there is nowhere to keep the tracker, and the call has no effect.
void qxEventTracker::setGlobalEventTracker(qxEventTracker* tracker)
{
    if (DazCore)
        DazCore->_eventTracker = tracker;
}

// Each pointer caches its meta enum, which getOrCreate fills in on request.
static qxMetaEnum* EventTrackerFlags_Meta = nullptr;
static qxMetaEnum* EventType_Meta = nullptr;
static qxMetaEnum* MarkerType_Meta = nullptr;
static qxMetaEnum* NotificationType_Meta = nullptr;
static qxMetaEnum* NotificationCode_Meta = nullptr;
static qxMetaEnum* FieldPresentFlag_Meta = nullptr;

qxMetaEnum* qxEventTracker::getEventTrackerFlagsMetaEnum()
{
    static const char* const names[] = {"kActive", "kBusy", "kLocationsPrimed"};
    static const int values[] = {1, 2, 4};
    return qxMetaEnum::getOrCreate(&EventTrackerFlags_Meta, "EventTrackerFlags", names, values, 3);
}

qxMetaEnum* qxEventTracker::getEventTypeMetaEnum()
{
    // The last value jumps from 15 to 32, because the numbers in between are open to custom
    // events. Names and values are matched by position and must have the same length as the count
    // passed on.
    static const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 32};
    return qxMetaEnum::getOrCreate(&EventType_Meta, "EventType", eventTypeEnumNames, values, 17);
}

qxMetaEnum* qxEventTracker::getMarkerTypeMetaEnum()
{
    static const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 32};
    return qxMetaEnum::getOrCreate(&MarkerType_Meta, "MarkerType", markerTypeEnumNames, values, 17);
}

qxMetaEnum* qxEventTracker::getNotificationTypeMetaEnum()
{
    static const char* const names[] = {"kNotificationTypeAny",  "kInformational",       "kWarning", "kError",
                                        "kNotificationTypeUser", "kNotificationTypeLast"};
    static const int values[] = {0, 1, 2, 3, 4, 16};
    return qxMetaEnum::getOrCreate(&NotificationType_Meta, "NotificationType", names, values, 6);
}

qxMetaEnum* qxEventTracker::getNotificationCodeMetaEnum()
{
    static const char* const names[] = {"kNotificationCodeAny", "kNotificationCodeUser",
                                        "kNotificationCodeLast"};
    static const int values[] = {0, 32, 64};
    return qxMetaEnum::getOrCreate(&NotificationCode_Meta, "NotificationCode", names, values, 3);
}

// These bits are the flags number at the start of a record. Their values do not give the order of
// the fields: the source file, 0x8, is written after the tag, 0x100. Low bits are cheaper, since
// flags up to 0x7F fit into one byte, while kHasArguments makes it three.
qxMetaEnum* qxEventTracker::getFieldPresentFlagMetaEnum()
{
    static const char* const names[] = {
        "kHasMemoryFields",     "kHasGroupOffset",      "kHasAnnotationOffset",    "kHasSourceFileOffset",
        "kHasLineNumber",       "kHasCallStackOffset",  "kHasClassNameOffset",     "kHasMemberNameOffset",
        "kHasTagOffset",        "kHasMarkerType",       "kHasMarkerIndex",         "kHasMarkerLabel",
        "kHasNotificationType", "kHasNotificationCode", "kHasNotificationMessage", "kHasArguments"};
    static const int values[] = {0x1,   0x2,   0x4,   0x8,   0x10,   0x20,   0x40,   0x80,
                                 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x8000};
    return qxMetaEnum::getOrCreate(&FieldPresentFlag_Meta, "FieldPresentFlag", names, values, 16);
}

// ---- C entry points

static void sendToPool(qxMemoryPool* pool, const qxEventData& event, unsigned int scope, int depth)
{
    // A null pool stands for the current one. If there is none either, the event is dropped.
    if (!pool)
        pool = qxMemoryPool::getCurrentMemoryPool();
    if (!pool)
        return;
    // A scope of 0 passes regardless of the settings. Another scope needs at least one bit in
    // common with the enabled ones: scope 2 passes with flags 6 but not with flags 4.
    unsigned int scopes = qxMemoryPool::getEventTrackerScopeFlags();
    if (scope != 0 && (scope & scopes) == 0)
        return;
    qxEventTracker* tracker = pool->getEventTracker();
    // The -1 must be passed on unchanged; adding one would turn it into 0 and ask for a call
    // stack.
    if (tracker)
        tracker->recordEvent(event, depth == -1 ? -1 : depth + 1);
}

void qxRecordMemoryEvent(qxMemoryPool* pool, bool isAllocation, const void* block, unsigned int size,
                         unsigned int alignment, unsigned int scope, const char* group,
                         const char* annotation, const char* sourceFile, int line, int depth)
{
    // The class and member names stay null because a raw block belongs to no class.
    qxEventData event(isAllocation ? qxEventTracker::kMemoryAllocation : qxEventTracker::kMemoryDeallocation,
                      block, size, alignment, group, nullptr, nullptr, annotation, sourceFile, line);
    sendToPool(pool, event, scope, depth == -1 ? -1 : depth + 1);
}

void qxRecordObjectMemoryEvent(qxMemoryPool* pool, bool isAllocation, const void* object, unsigned int size,
                               unsigned int alignment, unsigned int scope, const char* group,
                               const char* className, const char* annotation, const char* sourceFile,
                               int line, int depth)
{
    qxEventData event(isAllocation ? qxEventTracker::kObjectAllocation : qxEventTracker::kObjectDeallocation,
                      object, size, alignment, group, className, nullptr, annotation, sourceFile, line);
    sendToPool(pool, event, scope, depth == -1 ? -1 : depth + 1);
}

// Takes the event type from the caller, so it also serves reads, writes and detaches, for which
// the two functions above have no way in.
void qxRecordMemoryEventFull(qxMemoryPool* pool, int type, const void* block, unsigned int size,
                             unsigned int alignment, unsigned int scope, const char* group,
                             const char* className, const char* memberName, const char* annotation,
                             const char* sourceFile, int line, int depth)
{
    qxEventData event(type, block, size, alignment, group, className, memberName, annotation, sourceFile,
                      line);
    sendToPool(pool, event, scope, depth == -1 ? -1 : depth + 1);
}

void qxRecordEvent(const qxEventData& event, unsigned int scope, int depth)
{
    // The null pool makes the event go to the tracker of the current pool.
    sendToPool(nullptr, event, scope, depth == -1 ? -1 : depth + 1);
}

} // namespace Qon::Core
