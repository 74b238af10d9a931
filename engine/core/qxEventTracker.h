/*
 * Declares an event value object, the tracker that logs such events, and the free functions
 * through which program code reports them. A caller fills a qxEventData and hands it to
 * recordEvent, or calls a qxRecord function with the separate values. Logged events are addressed
 * by integer offset: nextRecordOffset steps through the log, getEvent turns an offset back into a
 * qxEventData, and formatEvent writes an event into a caller's buffer. A hash index keyed by block
 * address sits beside the log and serves lookups by block. Names and formats are held as integer
 * offsets in fixed arrays, whose lengths match the "Last" values of the enums.
 */
#pragma once

#include "engine/core/qxCallStack.h"
#include "engine/core/qxDataList.h"
#include "engine/core/qxStringRef.h"
#include "engine/core/qxStringTable.h"

namespace Qon::Core
{

// Forward declarations are enough here because both classes appear just as pointers in parameters
// and return types. Code that calls their members must include the full definitions.
class qxMemoryPool;
class qxMetaEnum;

// One memory event, marker or notification as handed to the tracker, or as read back from its
// log. Strings and the call stack point into the caller's storage or the tracker's tables.
class qxEventData
{
public:
    // The values 0 to 3 need two bits apiece, so the types of sixteen arguments take 16 * 2 = 32
    // bits, which is the width of _argumentTypes. A fifth kind of argument, or a larger
    // kMaxArguments, would no longer fit in that field.
    enum EventArgType
    {
        kArgNone = 0,
        kArgInteger = 1,
        kArgUnsignedInteger = 2,
        kArgString = 3
    };
    enum
    {
        // Sets the length of both argument arrays, so valid argument indexes run from 0 to 15.
        kMaxArguments = 16
    };

    qxEventData() { reset(); }
    explicit qxEventData(int type);
    qxEventData(int type, const void* block, unsigned int size, unsigned int alignment, const char* group,
                const char* className, const char* memberName, const char* annotation, const char* sourceFile,
                int line);
    // A marker (type kMarker).
    qxEventData(unsigned int markerType, int markerIndex, const char* label, const char* group,
                const char* className, const char* memberName, const char* annotation, const char* sourceFile,
                int line);
    // A notification (type kNotification); the trailing flag only tells this form from the marker's.
    qxEventData(unsigned int notificationType, int code, const char* message, const char* group,
                const char* className, const char* memberName, const char* annotation, const char* sourceFile,
                int line, bool notification);
    // The form for an event that has a place in the source but no block, marker or notification
    // values to pass.
    qxEventData(int type, const char* group, const char* className, const char* memberName,
                const char* annotation, const char* sourceFile, int line);
    // Type, then pairs of argument type and value, ended by any type other than 1, 2 or 3.
    static qxEventData withArguments(int type, ...);

    void reset();

    // Arguments are addressed by index, and getType tells which getter suits index i: 1 for
    // getInteger, 2 for getUnsignedInteger, 3 for getString.
    int getCount() const;
    int getType(int i) const;
    long long getInteger(int i) const;
    unsigned long long getUnsignedInteger(int i) const;
    const char* getString(int i) const;
    void setInteger(int i, long long value);
    void setUnsignedInteger(int i, unsigned long long value);
    void setString(int i, const char* value);

    int _type;
    int _number;
    qxCodeAddress _block;
    unsigned int _size;
    unsigned int _alignment;
    unsigned int _markerType;
    int _markerIndex;
    const char* _markerLabel;
    unsigned int _notificationType;
    int _notificationCode;
    const char* _notificationMessage;
    const char* _group;
    const char* _className;
    const char* _memberName;
    const char* _annotation;
    const char* _tag;
    const char* _sourceFile;
    int _line;
    // No depth is stored beside the pointer. Copying the event copies the pointer and not the
    // frames, so the array must outlive all copies; the same holds for the string members.
    const qxCodeAddress* _callStack;
    unsigned int _argumentTypes;
    // Serves signed and unsigned arguments alike, as there is no separate unsigned array; the
    // argument type tells how to read the bits. For example, the largest 64-bit unsigned value is
    // held as -1 and converts back to the same unsigned value.
    long long _integers[kMaxArguments];
    // Runs parallel to _integers under the same index, so argument 2 uses slot 2 of one array or
    // the other, depending on its type.
    const char* _strings[kMaxArguments];

private:
    void setType(int i, int type);
};

// The compact in-memory log of memory events, markers and notifications, with leak lists,
// statistics and a small report-format language.
class qxEventTracker : public qxObject
{
    QX_DECLARE_CLASS(qxEventTracker)
public:
    // Single bits meant to be combined in one integer: 1 + 4 = 5 means active with locations
    // primed. A further flag would need the value 8.
    enum EventTrackerFlags
    {
        kActive = 1,
        kBusy = 2,
        kLocationsPrimed = 4
    };
    // The object events repeat the five memory events in the same order, shifted by five:
    // allocation is 1 and 6, deallocation 3 and 8, write 5 and 10. kEventTypeLast is a bound and
    // not a type. It equals the length of the event format and event name arrays, so types must
    // stay within 0 to 31, which also lets a 32-bit filter word give each type a bit.
    enum EventType
    {
        kEventTypeAny = 0,
        kMemoryAllocation = 1,
        kMemoryDetach = 2,
        kMemoryDeallocation = 3,
        kMemoryRead = 4,
        kMemoryWrite = 5,
        kObjectAllocation = 6,
        kObjectDetach = 7,
        kObjectDeallocation = 8,
        kObjectRead = 9,
        kObjectWrite = 10,
        kMemberRead = 11,
        kMemberWrite = 12,
        kMarker = 13,
        kNotification = 14,
        kCustom = 15,
        kEventTypeLast = 32
    };
    // Starts are odd and the matching end is the next number, as with kDrawStart 9 and kDrawEnd
    // 10. User markers begin at 15, and the bound of 32 matches _markerTypeNameOffsets, which
    // leaves 15 to 31 for them.
    enum MarkerType
    {
        kMarkerTypeAny = 0,
        kSceneStart = 1,
        kSceneEnd = 2,
        kInputStart = 3,
        kInputEnd = 4,
        kUpdateStart = 5,
        kUpdateEnd = 6,
        kTraverseStart = 7,
        kTraverseEnd = 8,
        kDrawStart = 9,
        kDrawEnd = 10,
        kFunctionStart = 11,
        kFunctionEnd = 12,
        kSectionStart = 13,
        kSectionEnd = 14,
        kMarkerTypeUser = 15,
        kMarkerTypeLast = 32
    };
    // User types begin at 4 and the bound of 16 matches _notificationTypeNameOffsets, so 4 to 15
    // are free for the program.
    enum NotificationType
    {
        kNotificationTypeAny = 0,
        kInformational = 1,
        kWarning = 2,
        kError = 3,
        kNotificationTypeUser = 4,
        kNotificationTypeLast = 16
    };
    // Codes index a name array of 64 entries, so 63 is the highest usable one. The program's own
    // codes begin at 32, which keeps 1 to 31 apart from them.
    enum NotificationCode
    {
        kNotificationCodeAny = 0,
        kNotificationCodeUser = 32,
        kNotificationCodeLast = 64
    };
    // One bit per optional field, sixteen in all, so a full set fits in 16 bits. A mask of 0x1A,
    // for example, is 0x2 + 0x8 + 0x10: group, source file and line number. A seventeenth flag
    // would need a wider value.
    enum FieldPresentFlag
    {
        kHasMemoryFields = 0x1,
        kHasGroupOffset = 0x2,
        kHasAnnotationOffset = 0x4,
        kHasSourceFileOffset = 0x8,
        kHasLineNumber = 0x10,
        kHasCallStackOffset = 0x20,
        kHasClassNameOffset = 0x40,
        kHasMemberNameOffset = 0x80,
        kHasTagOffset = 0x100,
        kHasMarkerType = 0x200,
        kHasMarkerIndex = 0x400,
        kHasMarkerLabel = 0x800,
        kHasNotificationType = 0x1000,
        kHasNotificationCode = 0x2000,
        kHasNotificationMessage = 0x4000,
        kHasArguments = 0x8000
    };
    enum
    {
        kLargestRecordSize = 64,
        // The length of _formatBuffer, which is a member array, so each tracker object carries
        // these 3000 bytes. A C string in it can have at most 2999 characters before its
        // terminator.
        kFormatBufferSize = 3000
    };

    static const char* const kEventTrackerObjectName;
    static const char* const kDefaultCustomEventReportFormat;
    static const char* const kDefaultNotificationEventReportFormat;
    static const char* const kDefaultMarkerEventReportFormat;
    static const char* const kDefaultMemoryEventReportFormat;
    // Static and not const: a change made at run time applies to the whole process, not to one
    // tracker.
    static int kMaxCallStackDepth;

    // Assigns nothing to the plain integers, pointers and arrays, so they need values before
    // methods such as slotCount or logLength read them.
    qxEventTracker() {}

    void userResetFields(bool atCreation) override;

    virtual void activate();
    virtual void deactivate();
    virtual void reset();
    virtual int recordEvent(const qxEventData& event, int depth);
    // The event comes back through the reference and the outcome through the result, so check the
    // result before using the event. Strings in it may point into the tracker's tables and must
    // not be kept longer than those tables last.
    virtual qxResult getEvent(int offset, qxEventData& event);
    virtual qxResult getEventType(int offset, int& type) const;
    virtual qxResult getMemoryEventAddress(int offset, qxCodeAddress& block) const;
    virtual qxResult getMemoryEventSize(int offset, unsigned int& size) const;
    virtual int findMemoryEvent(qxCodeAddress block) const;
    // The marker arguments come in two groups: the type and index go in by value to name a marker,
    // and the matching markerValue comes out by reference. The length of typeCounts is not passed,
    // so the caller must provide an array large enough for the event types being counted.
    virtual bool getEventStatistics(int first, int last, int& eventCount, int* typeCounts, int& outstanding,
                                    unsigned long long& allocated, unsigned long long& freed,
                                    unsigned long long& current, unsigned long long& peak,
                                    unsigned long long& largest, unsigned long long& markerValue1,
                                    unsigned int markerType1, int markerIndex1,
                                    unsigned long long& markerValue2, unsigned int markerType2,
                                    int markerIndex2);
    virtual bool getObjectStatistics(int first, int last, const char* className, int& allocCount,
                                     int& freeCount, unsigned long long& allocBytes,
                                     unsigned long long& freeBytes);
    virtual int nextRecordOffset(int offset) const;
    virtual int getOutstandingAllocationCount() const;
    // The scan state lives in the caller's position variable, so the method can be const and
    // several scans can run independently, provided each keeps its own variable.
    virtual int nextOutstandingAllocationOffset(int& position) const;
    virtual void forceDeallocationEvent(const char* pattern);
    virtual void formatEvent(const qxEventData& event, char* buffer, int length);
    virtual qxResult ConvertAddressToString(qxCodeAddress address, const char* format, char* buffer,
                                            int length);
    virtual qxResult ConvertAddressToComponents(qxCodeAddress address, char* name, int nameLength,
                                                int& offset, char* file, int fileLength, int& line);
    virtual void printEvent(int offset);
    virtual void printAllEvents();
    virtual void printOutstandingAllocations();
    virtual void primeLocationTable();
    virtual void preExitSetup();
    virtual void inExitSetup();
    virtual int hashMemoryEvent(qxCodeAddress block) const;
    virtual void addHashMemoryEvent(qxCodeAddress block, int offset);
    virtual void rehash(int size);

    // Saves the tracker as the entry "MemoryData" of a binary scene file: the number of entries
    // written, 0 on failure. readFromFile answers the tracker of such a file (one reference for the
    // caller) or null.
    virtual int writeToFile(const char* name);
    static qxEventTracker* readFromFile(const char* name);

    void setEventTag(const char* tag);
    // Stores the number and does nothing else: the log is neither resized nor trimmed at this
    // point.
    void setCapacity(int n) { _capacity = n; }
    int getCapacity() const { return _capacity; }
    int getCount() const { return _count; }
    const char* getEventTypeName(int type) const;
    const char* getMarkerTypeName(int type) const;
    const char* getNotificationTypeName(int type) const;
    const char* getNotificationCodeName(int code) const;
    const char* getEventFormat(int type) const;
    void setEventTypeName(int type, const char* name);
    void setMarkerTypeName(int type, const char* name);
    void setNotificationTypeName(int type, const char* name);
    void setNotificationCodeName(int code, const char* name);
    void setEventFormat(int type, const char* format);
    void setEventRangeFormat(int first, int last, const char* format);
    // Hands out the member array itself, not a copy. The pointer is valid while the tracker
    // exists, but the text under it changes whenever the buffer is written again.
    const char* getFormatBuffer() const { return _formatBuffer; }

    static qxEventTracker* getGlobalEventTracker();
    static void setGlobalEventTracker(qxEventTracker* tracker);

    static qxMetaEnum* getEventTrackerFlagsMetaEnum();
    static qxMetaEnum* getEventTypeMetaEnum();
    static qxMetaEnum* getMarkerTypeMetaEnum();
    static qxMetaEnum* getNotificationTypeMetaEnum();
    static qxMetaEnum* getNotificationCodeMetaEnum();
    static qxMetaEnum* getFieldPresentFlagMetaEnum();

    static void dazRegisterInitialize();
    // These handles pair one to one, and in the same order, with the data members below: k_flags
    // with _flags, down to k_eventTagOffset with _eventTagOffset. They start as null and are
    // shared by all trackers, so they must be set before being dereferenced.
    static inline qxMetaField* k_flags = nullptr;
    static inline qxMetaField* k_eventTypeFilterFlags = nullptr;
    static inline qxMetaField* k_markerTypeFilterFlags = nullptr;
    static inline qxMetaField* k_notificationTypeFilterFlags = nullptr;
    static inline qxMetaField* k_notificationCodeFilterFlags = nullptr;
    static inline qxMetaField* k_capacity = nullptr;
    static inline qxMetaField* k_count = nullptr;
    static inline qxMetaField* k_detachAllocationsCounter = nullptr;
    static inline qxMetaField* k_names = nullptr;
    static inline qxMetaField* k_groups = nullptr;
    static inline qxMetaField* k_classNames = nullptr;
    static inline qxMetaField* k_memberNames = nullptr;
    static inline qxMetaField* k_annotations = nullptr;
    static inline qxMetaField* k_sourceFileNames = nullptr;
    static inline qxMetaField* k_callStacks = nullptr;
    static inline qxMetaField* k_locations = nullptr;
    static inline qxMetaField* k_eventRecords = nullptr;
    static inline qxMetaField* k_hashIndex = nullptr;
    static inline qxMetaField* k_codeReferenceAddress = nullptr;
    static inline qxMetaField* k_callStackTracer = nullptr;
    static inline qxMetaField* k_eventFormatOffsets = nullptr;
    static inline qxMetaField* k_defaultMemoryEventFormat = nullptr;
    static inline qxMetaField* k_eventTypeNameOffsets = nullptr;
    static inline qxMetaField* k_markerTypeNameOffsets = nullptr;
    static inline qxMetaField* k_notificationTypeNameOffsets = nullptr;
    static inline qxMetaField* k_notificationCodeNameOffsets = nullptr;
    static inline qxMetaField* k_formatBuffer = nullptr;
    static inline qxMetaField* k_eventTag = nullptr;
    static inline qxMetaField* k_eventTagOffset = nullptr;

    int _flags;
    unsigned int _eventTypeFilterFlags;
    unsigned int _markerTypeFilterFlags;
    unsigned int _notificationTypeFilterFlags;
    unsigned int _notificationCodeFilterFlags;
    int _capacity;
    int _count;
    int _detachAllocationsCounter;
    qxStringTable* _names;
    qxStringTable* _groups;
    qxStringTable* _classNames;
    qxStringTable* _memberNames;
    qxStringTable* _annotations;
    qxStringTable* _sourceFileNames;
    qxCallStackTable* _callStacks;
    qxLocationTable* _locations;
    qxCharList* _eventRecords;
    qxIntList* _hashIndex;
    // Holds a code address as a plain integer, wide enough for 32-bit and 64-bit builds alike.
    unsigned long long _codeReferenceAddress;
    qxCallStackTracer* _callStackTracer;
    int _eventFormatOffsets[32];
    qxStringRef _defaultMemoryEventFormat;
    int _eventTypeNameOffsets[32];
    int _markerTypeNameOffsets[32];
    int _notificationTypeNameOffsets[16];
    int _notificationCodeNameOffsets[64];
    char _formatBuffer[kFormatBufferSize];
    qxStringRef _eventTag;
    int _eventTagOffset;

private:
    struct Reader;
    // A null index counts as zero slots, so a loop over the slots runs no times. Code that divides
    // by this count must rule out zero first.
    int slotCount() const { return _hashIndex ? _hashIndex->getCount() : 0; }
    // Counts list elements, not events, so it is not interchangeable with _count. A missing list
    // reads as an empty log.
    int logLength() const { return _eventRecords ? _eventRecords->getCount() : 0; }
    const unsigned char* logBytes() const;
    bool isOutstandingSlot(int slot, int* offset) const;
    // Shared by the format and name arrays, which differ in length. An array passed as a pointer
    // loses its size, so count must be given along with it: index 20 fits the 32 event names but
    // lies outside the 16 notification type names.
    void setNameEntry(int* entries, int count, int index, const char* text);
    const char* nameEntry(const int* entries, int count, int index) const;
    void enterDefaultNames();
};

// The empty function whose address is the tracker's code reference point.
extern "C" void qxEventTrackerReferenceAddress();

// Process-wide counters of address resolution.
extern long long qxConvertAddressToComponentsCalls;
extern long long qxConvertAddressToComponentsHits;
extern long long qxConvertAddressToComponentsMisses;

// Size, alignment and scope are neighbouring unsigned integers, so swapped arguments compile
// without complaint; check their order at the call.
void qxRecordMemoryEvent(qxMemoryPool* pool, bool isAllocation, const void* block, unsigned int size,
                         unsigned int alignment, unsigned int scope, const char* group,
                         const char* annotation, const char* sourceFile, int line, int depth);
void qxRecordObjectMemoryEvent(qxMemoryPool* pool, bool isAllocation, const void* object, unsigned int size,
                               unsigned int alignment, unsigned int scope, const char* group,
                               const char* className, const char* annotation, const char* sourceFile,
                               int line, int depth);
// Takes an event type where the two functions above take a bool, so it can also express detach,
// read and write events, and it adds a member name.
void qxRecordMemoryEventFull(qxMemoryPool* pool, int type, const void* block, unsigned int size,
                             unsigned int alignment, unsigned int scope, const char* group,
                             const char* className, const char* memberName, const char* annotation,
                             const char* sourceFile, int line, int depth);
// Takes a finished event and no pool, which suits markers, notifications and custom events that
// concern no memory block.
void qxRecordEvent(const qxEventData& event, unsigned int scope, int depth);

} // namespace Qon::Core
