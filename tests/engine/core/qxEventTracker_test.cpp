/*
 * Records events in a qxEventTracker, then reads them back, formats, totals, damages and saves
 * them. The log is a run of bytes: recordEvent returns the offset of the new record or -1 if it
 * recorded nothing, getEvent decodes the record at an offset, and nextRecordOffset leads to the
 * following one. Deallocations are matched to allocations by block address, which supplies missing
 * sizes and tells which blocks are still outstanding. The fixture gives each test a fresh, active
 * tracker, and its helpers use invented addresses that are only compared and printed.
 */
#include "engine/core/qxEventTracker.h"
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaEnum.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

// Records from inside a library frame (printStackTrace), so that the stack holds a frame whose
// name the dynamic linker knows.
struct RecordingStackTrace : qxStackTrace
{
    qxEventTracker* tracker = nullptr;
    qxEventData event;
    // Stays -1 if getStackText is never reached, the same value as for an event that was not
    // recorded.
    int offset = -1;
    const char* getStackText(int, int) override
    {
        offset = tracker->recordEvent(event, 0);
        return nullptr;
    }
};

class EventTrackerTest : public qxEngineTest
{
protected:
    void SetUp() override
    {
        qxEngineTest::SetUp();
        tracker.adopt(qxEventTracker::_instantiateFromPool(nullptr));
        tracker->setCapacity(64);
        tracker->activate();
        tracker->_markerTypeFilterFlags = ~0u; // the engine's settings record no markers by default
    }
    void TearDown() override
    {
        // Let go while the engine still runs, since the tracker came from one of its pools.
        tracker = nullptr;
        qxEngineTest::TearDown();
    }
    const void* block(uintptr_t a) { return reinterpret_cast<const void*>(a); }
    int allocate(uintptr_t a, unsigned int size, int depth = -1)
    {
        return tracker->recordEvent(qxEventData(qxEventTracker::kMemoryAllocation, block(a), size, 16, "grp",
                                                nullptr, nullptr, nullptr, "/src/file.cpp", 12),
                                    depth);
    }
    // With the default size 0, the tracker has to take the size from the matching allocation.
    int release(uintptr_t a, unsigned int size = 0)
    {
        return tracker->recordEvent(qxEventData(qxEventTracker::kMemoryDeallocation, block(a), size, 0,
                                                nullptr, nullptr, nullptr, nullptr, nullptr, 0),
                                    -1);
    }
    int allocateWithStack(uintptr_t a, unsigned int size)
    {
        RecordingStackTrace trace;
        trace.tracker = tracker;
        trace.event = qxEventData(qxEventTracker::kMemoryAllocation, block(a), size, 16, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, 0);
        // This call reaches getStackText, which does the recording, so tracker and event must be
        // set before it.
        trace.printStackTrace(4, 0);
        return trace.offset;
    }
    std::string format(const qxEventData& event)
    {
        char buffer[3000];
        // Uses the formats of the fixture's tracker, whichever tracker the event was read from.
        tracker->formatEvent(event, buffer, 2999);
        return buffer;
    }
    std::string formatAt(int offset)
    {
        qxEventData event;
        EXPECT_EQ(tracker->getEvent(offset, event), Qon::kSuccess);
        return format(event);
    }
    qxSmartPointer<qxEventTracker> tracker;
};

} // namespace

TEST_F(EventTrackerTest, DefaultsNamesAndEnums)
{
    EXPECT_EQ(tracker->_eventTagOffset, -1);
    EXPECT_STREQ(tracker->getEventTypeName(3), "kMemoryDeallocation");
    EXPECT_STREQ(tracker->getEventTypeName(20), "kCustom");
    EXPECT_STREQ(tracker->getMarkerTypeName(20), "kMarkerTypeUser");
    // An empty name and a null one mean different things: type 0 exists but has no text, while an
    // index past the last type gives null.
    EXPECT_STREQ(tracker->getNotificationTypeName(0), "");
    EXPECT_STREQ(tracker->getNotificationTypeName(2), "Warning");
    EXPECT_STREQ(tracker->getNotificationCodeName(5), "kNotificationReserved");
    EXPECT_STREQ(tracker->getNotificationCodeName(40), "kNotificationCodeUser");
    EXPECT_EQ(tracker->getEventTypeName(32), nullptr);
    EXPECT_EQ(tracker->getNotificationTypeName(16), nullptr);
    EXPECT_EQ(tracker->getEventFormat(1), nullptr);
    // The range is clipped to the existing types, so -5 to 40 sets the formats 0 to 31.
    tracker->setEventRangeFormat(-5, 40, "k");
    for (int t = 0; t < 32; ++t)
        EXPECT_STREQ(tracker->getEventFormat(t), "k");
    EXPECT_STREQ(qxEventTracker::getEventTypeMetaEnum()->getName(), "EventType");
    // Both calls have to return the same object, not equal copies.
    EXPECT_EQ(qxEventTracker::getEventTypeMetaEnum(), qxEventTracker::getEventTypeMetaEnum());
    EXPECT_STREQ(qxEventTracker::getFieldPresentFlagMetaEnum()->getName(), "FieldPresentFlag");
}

TEST_F(EventTrackerTest, RecordsReadBackWithEveryField)
{
    // The tag is not an argument of the event; the tracker adds the current one to what it
    // records.
    tracker->setEventTag("phase1");
    qxEventData event(qxEventTracker::kObjectAllocation, block(0x12345678), 48, 16, "grp", "qxThing",
                      "_member", "note", "/src/a.cpp", 99);
    int offset = tracker->recordEvent(event, -1);
    // The first record starts at byte 0, so 0 is a valid result and only a negative one means that
    // nothing was recorded.
    EXPECT_EQ(offset, 0);
    qxEventData back;
    ASSERT_EQ(tracker->getEvent(offset, back), Qon::kSuccess);
    EXPECT_EQ(back._type, qxEventTracker::kObjectAllocation);
    EXPECT_EQ(back._number, 0);
    EXPECT_EQ(back._block, 0x12345678u);
    EXPECT_EQ(back._size, 48u);
    EXPECT_EQ(back._alignment, 16u);
    EXPECT_STREQ(back._group, "grp");
    EXPECT_STREQ(back._className, "qxThing");
    EXPECT_STREQ(back._memberName, "_member");
    EXPECT_STREQ(back._annotation, "note");
    EXPECT_STREQ(back._tag, "phase1");
    EXPECT_STREQ(back._sourceFile, "/src/a.cpp");
    EXPECT_EQ(back._line, 99);
    EXPECT_EQ(back._callStack, nullptr);
    EXPECT_EQ(tracker->getCount(), 1);
    EXPECT_EQ(tracker->nextRecordOffset(offset), -1);
    // Both offsets lie outside the log, which holds one short record at this point.
    EXPECT_EQ(tracker->getEvent(-1, back), Qon::kFailure);
    EXPECT_EQ(tracker->getEvent(1000, back), Qon::kFailure);

    // Marker and notification fields; absent ones take no space.
    int marker =
        tracker->recordEvent(qxEventData(0u, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), -1);
    ASSERT_GT(marker, 0);
    EXPECT_EQ(tracker->nextRecordOffset(offset), marker);
    ASSERT_EQ(tracker->getEvent(marker, back), Qon::kSuccess);
    EXPECT_EQ(back._type, qxEventTracker::kMarker);
    EXPECT_EQ(back._markerType, 0u);
    EXPECT_EQ(back._markerIndex, 0);
    // The trailing true makes this a notification. Without it, as in the call before, the same
    // leading arguments describe a marker.
    int note = tracker->recordEvent(
        qxEventData(2u, 40, "disk full", nullptr, nullptr, nullptr, nullptr, nullptr, 0, true), -1);
    ASSERT_EQ(tracker->getEvent(note, back), Qon::kSuccess);
    EXPECT_EQ(back._notificationType, 2u);
    EXPECT_EQ(back._notificationCode, 40);
    EXPECT_STREQ(back._notificationMessage, "disk full");
    // Records are numbered from 0 across all types, so the third one is number 2.
    EXPECT_EQ(back._number, 2);
}

TEST_F(EventTrackerTest, ArgumentsReadBackAndNullStringsStayNull)
{
    // Arguments are given as pairs of kind and value, closed by a 0. The null string keeps its own
    // place, so the arguments after it do not move up.
    qxEventData event = qxEventData::withArguments(
        qxEventTracker::kCustom, qxEventData::kArgInteger, -5LL, qxEventData::kArgString,
        (const char*)nullptr, qxEventData::kArgUnsignedInteger, 7ULL, qxEventData::kArgString, "text", 0);
    EXPECT_EQ(event.getCount(), 4);
    // There is no argument 16. The answers are type 0, integer -1 and a null string, so a -1 alone
    // does not show that an argument was set.
    EXPECT_EQ(event.getType(16), 0);
    EXPECT_EQ(event.getInteger(16), -1);
    EXPECT_EQ(event.getString(16), nullptr);
    int offset = tracker->recordEvent(event, -1);
    qxEventData back;
    ASSERT_EQ(tracker->getEvent(offset, back), Qon::kSuccess);
    ASSERT_EQ(back.getCount(), 4);
    EXPECT_EQ(back.getInteger(0), -5);
    EXPECT_EQ(back.getString(1), nullptr);
    EXPECT_EQ(back.getUnsignedInteger(2), 7u);
    EXPECT_STREQ(back.getString(3), "text");
    // The null string prints as nothing but its separator stays, hence two spaces between -5 and
    // 7.
    EXPECT_EQ(format(back), "c[0] kCustom -5  7 text\n");
    EXPECT_EQ(format(back).size(), std::string("c[0] kCustom -5  7 text\n").size());

    // Sixteen large arguments cannot fit one record: the leading ones that fit are kept.
    qxEventData many(qxEventTracker::kCustom);
    for (int i = 0; i < 16; ++i)
        many.setInteger(i, -(1LL << 60));
    offset = tracker->recordEvent(many, -1);
    ASSERT_EQ(tracker->getEvent(offset, back), Qon::kSuccess);
    EXPECT_GT(back.getCount(), 0);
    EXPECT_LT(back.getCount(), 16);
    EXPECT_EQ(back.getInteger(0), -(1LL << 60));
    // The second byte of a record holds the length of what follows the two leading bytes.
    EXPECT_LE(tracker->_eventRecords->getArray()[offset + 1], 64);
}

TEST_F(EventTrackerTest, FiltersAndBusyRecordNothing)
{
    // Each event type has one bit in the mask, and a cleared bit drops the events of that type.
    tracker->_eventTypeFilterFlags = ~(1u << qxEventTracker::kMemoryAllocation);
    EXPECT_EQ(allocate(0x1000, 8), -1);
    tracker->_eventTypeFilterFlags = ~0u;
    tracker->_markerTypeFilterFlags = ~(1u << 3);
    EXPECT_EQ(
        tracker->recordEvent(qxEventData(3u, 1, "x", nullptr, nullptr, nullptr, nullptr, nullptr, 0), -1),
        -1);
    // Codes above 31 share the 32 bits: 40 % 32 = 8, so this also filters code 8.
    tracker->_notificationCodeFilterFlags = ~(1u << (40 % 32));
    EXPECT_EQ(tracker->recordEvent(
                  qxEventData(1u, 40, "m", nullptr, nullptr, nullptr, nullptr, nullptr, 0, true), -1),
              -1);
    // A tracker marked busy records nothing, and clearing the flag is enough to resume.
    tracker->_flags |= qxEventTracker::kBusy;
    EXPECT_EQ(allocate(0x1000, 8), -1);
    tracker->_flags &= ~qxEventTracker::kBusy;
    EXPECT_EQ(tracker->getCount(), 0);
    // Offset 0 shows that the refused events left no bytes behind.
    EXPECT_EQ(allocate(0x1000, 8), 0);
}

TEST_F(EventTrackerTest, LeaksDeallocationSizesAndDetach)
{
    allocate(0x1000, 100);
    allocate(0x2000, 200);
    allocate(0x3000, 300);
    // Recorded without a size; the 200 checked below comes from the allocation of the same block.
    int freed = release(0x2000);
    unsigned int size = 0;
    ASSERT_EQ(tracker->getMemoryEventSize(freed, size), Qon::kSuccess);
    EXPECT_EQ(size, 200u);
    EXPECT_EQ(tracker->getOutstandingAllocationCount(), 2);
    // The lookup gives the latest event of a block, here the deallocation and not the allocation
    // before it.
    EXPECT_EQ(tracker->findMemoryEvent(0x2000), freed);
    EXPECT_EQ(tracker->findMemoryEvent(0x9000), -1);

    // position carries the walk from one call to the next. It starts at 0 and is left alone in
    // between; a negative offset ends the walk.
    int position = 0;
    int seen = 0;
    for (int offset = tracker->nextOutstandingAllocationOffset(position); offset >= 0;
         offset = tracker->nextOutstandingAllocationOffset(position))
    {
        qxCodeAddress address;
        ASSERT_EQ(tracker->getMemoryEventAddress(offset, address), Qon::kSuccess);
        EXPECT_TRUE(address == 0x1000 || address == 0x3000);
        ++seen;
    }
    EXPECT_EQ(seen, 2);

    // With the counter at 1, the next allocation also adds a deallocation: the log grows by two
    // records and the number of outstanding blocks stays at 2.
    tracker->_detachAllocationsCounter = 1;
    int before = tracker->getCount();
    allocate(0x4000, 400);
    EXPECT_EQ(tracker->getCount(), before + 2);
    EXPECT_EQ(tracker->getOutstandingAllocationCount(), 2);

    ::testing::internal::CaptureStdout();
    tracker->printOutstandingAllocations();
    std::string out = ::testing::internal::GetCapturedStdout();
    // 0x64 is 100 and 0x12c is 300. The brackets hold the number of the record in the log, so the
    // second leak shows 2 and not 1.
    EXPECT_NE(out.find("+0x00001000(0x000064)[0]: /src/file.cpp(12)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("+0x00003000(0x00012c)[2]: /src/file.cpp(12)\n"), std::string::npos) << out;
}

TEST_F(EventTrackerTest, ManyBlocksGrowTheIndexAndStayFindable)
{
    // Uses far more blocks than the capacity of 64 set in SetUp. The addresses run from 16 to
    // 4800, and freeing those with odd a leaves 150.
    for (uintptr_t a = 1; a <= 300; ++a)
        allocate(a * 16, 8);
    for (uintptr_t a = 1; a <= 300; a += 2)
        release(a * 16);
    EXPECT_EQ(tracker->getOutstandingAllocationCount(), 150);
    EXPECT_GE(tracker->_hashIndex->getCount(), 300);
    // reset empties the log and forgets the outstanding blocks, so the next record starts at byte
    // 0 again.
    tracker->reset();
    EXPECT_EQ(tracker->getCount(), 0);
    EXPECT_EQ(tracker->getOutstandingAllocationCount(), 0);
    EXPECT_EQ(allocate(0x10, 8), 0);
}

TEST_F(EventTrackerTest, Statistics)
{
    allocate(0x1000, 100); // 0
    tracker->recordEvent(qxEventData(5u, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0),
                         -1); // 1
    allocate(0x2000, 300);    // 2
    release(0x1000);          // 3
    tracker->recordEvent(qxEventData(5u, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0),
                         -1); // 4
    tracker->recordEvent(qxEventData(qxEventTracker::kObjectAllocation, block(0x5000), 40, 0, nullptr, "qxA",
                                     nullptr, nullptr, nullptr, 0),
                         -1); // 5
    tracker->recordEvent(qxEventData(qxEventTracker::kObjectDeallocation, block(0x5000), 0, 0, nullptr, "qxA",
                                     nullptr, nullptr, nullptr, 0),
                         -1); // 6
    allocate(0x3000, 1);      // 7, past the default last

    int count, outstanding;
    int types[32];
    unsigned long long allocated, freed, current, peak, largest, marker1, marker2;
    // With -1 as the last event the newest record is left out: 7 of 8 are counted, and the result
    // true says that some remain. Memory in use goes 100, 400, 300, so the peak is 400 while the
    // largest block is 300. The pairs 5, 0 and 5, 1 pick the first and second marker of type 5 and
    // report the bytes in use there, 100 and 300.
    bool remain = tracker->getEventStatistics(0, -1, count, types, outstanding, allocated, freed, current,
                                              peak, largest, marker1, 5, 0, marker2, 5, 1);
    EXPECT_TRUE(remain);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(types[qxEventTracker::kMemoryAllocation], 2);
    EXPECT_EQ(types[qxEventTracker::kMarker], 2);
    // Object events are summed apart from memory events: 100 + 300 = 400, without the object's 40.
    EXPECT_EQ(allocated, 400u);
    EXPECT_EQ(freed, 100u);
    EXPECT_EQ(current, 300u);
    EXPECT_EQ(peak, 400u);
    EXPECT_EQ(largest, 300u);
    EXPECT_EQ(marker1, 100u);
    EXPECT_EQ(marker2, 300u);
    EXPECT_EQ(outstanding, 2); // 0x2000, and 0x3000 whose number is the range's last

    int allocCount, freeCount;
    unsigned long long allocBytes, freeBytes;
    tracker->getObjectStatistics(0, -1, "qxA", allocCount, freeCount, allocBytes, freeBytes);
    EXPECT_EQ(allocCount, 1);
    EXPECT_EQ(freeCount, 1);
    EXPECT_EQ(allocBytes, 40u);
    // The object's deallocation was recorded with size 0, so these 40 bytes are taken from its
    // allocation.
    EXPECT_EQ(freeBytes, 40u);
}

TEST_F(EventTrackerTest, FormatsWithDefaultsAndCommands)
{
    int alloc = allocate(0xABC0, 0x40);
    EXPECT_EQ(formatAt(alloc), "+0x0000abc0(0x000040)[0]: /src/file.cpp(12)\n");
    int marker =
        tracker->recordEvent(qxEventData(0u, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), -1);
    // Name, index and label are all empty for this marker, and the three separators before them
    // remain.
    EXPECT_EQ(formatAt(marker), "m[1]   \n");
    int named =
        tracker->recordEvent(qxEventData(3u, 2, "lbl", nullptr, nullptr, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(formatAt(named), "m[2] kInputStart 2 lbl\n");

    // k gives the plus sign, the quoted piece is copied with its escape turned into a tab, f is
    // the file name without directories, l the line, e the alignment, s the size and g the group.
    // n, d and x have no value here, which leaves the bare spaces after grp. One line break comes
    // from the format and another is added at the end.
    tracker->setEventFormat(qxEventTracker::kMemoryAllocation, "k\"<\\t>\"f l'%04d' e s'%d' g n d x\\n");
    EXPECT_EQ(formatAt(alloc), "+<\t>file.cpp 0012 16 64 grp   \n\n");
    // Passed on to printf, %s would take the number 64 for a pointer and %n would write through
    // its argument.
    tracker->setEventFormat(qxEventTracker::kMemoryAllocation, "s'%s'a'%n'");
    EXPECT_EQ(formatAt(alloc), "\n"); // formats that do not fit print nothing

    char small[8];
    tracker->setEventFormat(qxEventTracker::kMemoryAllocation, "abcdefghijkl");
    qxEventData event;
    tracker->getEvent(alloc, event);
    tracker->formatEvent(event, small, 8);
    // The eight bytes include the NUL. The address 0x0000abc0 is cut to six characters, because
    // the closing line break keeps its place.
    EXPECT_STREQ(small, "0x0000\n");
}

// An event format keeps 127 characters of a quoted piece, half of what a location format keeps.
TEST_F(EventTrackerTest, QuotedPiecesOfAnEventFormatKeep127Characters)
{
    int alloc = allocate(0xABC0, 0x40);
    const std::string piece(300, 'q');
    tracker->setEventFormat(qxEventTracker::kMemoryAllocation, ("\"" + piece + "\"l").c_str());
    // The 173 characters past the limit are skipped, not read as commands: the l after the closing
    // quote still prints the line number 12.
    EXPECT_EQ(formatAt(alloc), std::string(127, 'q') + "12\n");
    tracker->setEventFormat(qxEventTracker::kMemoryAllocation, ("l'%d" + piece + "'").c_str());
    // The %d uses two of the 127 characters, which leaves 125 for the rest.
    EXPECT_EQ(formatAt(alloc), "12" + std::string(125, 'q') + "\n");
}

TEST_F(EventTrackerTest, CallStacksAreStoredOnceAndPrinted)
{
    int offsets[2];
    // Both events must come from this one call. Two separate calls would have different return
    // addresses, so their stacks would differ and be stored twice.
    for (int& offset : offsets)
        offset = allocateWithStack(0x100, 8);
    int a = offsets[0];
    int b = offsets[1];
    qxEventData first, second;
    ASSERT_EQ(tracker->getEvent(a, first), Qon::kSuccess);
    ASSERT_EQ(tracker->getEvent(b, second), Qon::kSuccess);
    ASSERT_NE(first._callStack, nullptr);
    EXPECT_NE(first._callStack[0], 0u);
    EXPECT_EQ(second._callStack, first._callStack); // one call site, one stored stack
    EXPECT_EQ(tracker->_callStacks->getCount(), 1);
    tracker->setEventFormat(qxEventTracker::kMemoryAllocation, "kc^s^");
    std::string text = formatAt(a);
    EXPECT_EQ(text.rfind("+\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nQon::Core::qxStackTrace::printStackTrace(int, int)\n"), std::string::npos) << text;

    // These counters are global and may already have been raised by earlier work, so only their
    // growth is checked.
    long long calls = qxConvertAddressToComponentsCalls;
    long long hits = qxConvertAddressToComponentsHits;
    // Fills the location table ahead of formatting. The busy flag has to be clear afterwards, or
    // later events would be dropped.
    tracker->primeLocationTable();
    EXPECT_TRUE(tracker->_flags & qxEventTracker::kLocationsPrimed);
    EXPECT_FALSE(tracker->_flags & qxEventTracker::kBusy);
    EXPECT_GT(tracker->_locations->getCount(), 0);
    formatAt(a);
    EXPECT_GT(qxConvertAddressToComponentsCalls, calls);
    EXPECT_GT(qxConvertAddressToComponentsHits, hits);
}

TEST_F(EventTrackerTest, ForcedDeallocationByFunctionName)
{
    allocateWithStack(0x100, 8);
    // Recorded without a stack, so no function name can match it and it stays outstanding.
    allocate(0x200, 8, -1);
    EXPECT_EQ(tracker->getOutstandingAllocationCount(), 2);
    // Part of the qualified name is enough: the frame is printed with Qon::Core in front, which
    // the text given here omits.
    tracker->forceDeallocationEvent("qxStackTrace::printStackTrace");
    EXPECT_EQ(tracker->getOutstandingAllocationCount(), 1);
    qxEventData event;
    ASSERT_EQ(tracker->getEvent(tracker->findMemoryEvent(0x100), event), Qon::kSuccess);
    EXPECT_EQ(event._type, qxEventTracker::kMemoryDeallocation);
    // The size is taken over from the allocation, while source file and stack stay empty.
    EXPECT_EQ(event._size, 8u);
    EXPECT_EQ(event._sourceFile, nullptr);
    EXPECT_EQ(event._callStack, nullptr);
}

// A damaged log is read up to its first unusable record and never past its end: what reads back is
// made of the log's own records and strings, and printing shows the records that read and nothing more.
TEST_F(EventTrackerTest, DamagedLogIsReadInBounds)
{
    // The only strings the log's tables hold: the group and the source file of the allocation.
    const auto isGroup = [](const char* text) { return text == nullptr || std::string(text) == "grp"; };
    const auto isFile = [](const char* text)
    { return text == nullptr || std::string(text) == "/src/file.cpp"; };
    // A fixed seed damages the same bytes in every run, so a failing round can be repeated.
    unsigned int seed = 12345;
    int read = 0;
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE(round);
        tracker->reset();
        allocate(0x1000, 8);
        release(0x1000);
        int length = tracker->_eventRecords->getCount();
        for (int i = 0; i < length; ++i)
        {
            seed = seed * 1103515245u + 12345u;
            // The lowest bits of this kind of generator repeat in short cycles, so the choice and
            // the new byte come from higher ones. About one byte in three is replaced.
            if ((seed >> 16) % 3 == 0)
                tracker->_eventRecords->getArray()[i] = (char)(seed >> 8);
        }
        // Cut the log short as well, every other round.
        if (round % 2)
            tracker->_eventRecords->_count = length - 1 - (int)((seed >> 20) % (unsigned int)length);
        // The remainder is between 0 and length - 1, so a cut removes at least one byte and may
        // leave the log empty. length still holds the size before the cut.
        const int end = tracker->_eventRecords->getCount();
        // Read as unsigned, because a record length above 127 would turn negative where char is
        // signed.
        const auto* bytes = reinterpret_cast<const unsigned char*>(tracker->_eventRecords->getArray());

        qxEventData event;
        // Tries every byte offset, not just the starts of records, and a few past the old end.
        // Failing is allowed; whatever does read has to pass the checks below.
        for (int offset = 0; offset < length + 4; ++offset)
        {
            if (tracker->getEvent(offset, event) != Qon::kSuccess)
                continue;
            SCOPED_TRACE(offset);
            ++read;
            ASSERT_LE(offset + 2, end);
            // A record is a type byte, a length byte and then that many bytes: at offset 20 with
            // length 10 it ends at 32.
            EXPECT_LE(offset + 2 + bytes[offset + 1], end);
            EXPECT_EQ(event._type, bytes[offset]);
            EXPECT_TRUE(isGroup(event._group));
            EXPECT_TRUE(isGroup(event._tag));
            EXPECT_TRUE(isFile(event._sourceFile));
            for (const char* none : {event._className, event._memberName, event._annotation,
                                     event._markerLabel, event._notificationMessage})
                EXPECT_EQ(none, nullptr);
            for (int i = 0; i < event.getCount(); ++i)
                EXPECT_EQ(event.getString(i), nullptr);
            EXPECT_EQ(event._callStack, nullptr);
        }

        // The records in a row from the start, each one past the last and inside the log.
        std::string shown;
        // An empty log starts at -1, which skips the loop.
        for (int offset = end > 0 ? 0 : -1; offset >= 0;)
        {
            // A record that does not read adds no text, and the walk goes on wherever
            // nextRecordOffset leads.
            if (tracker->getEvent(offset, event) == Qon::kSuccess)
                shown += format(event);
            const int next = tracker->nextRecordOffset(offset);
            // An offset that did not grow would make this walk endless, so each step has to move
            // forward and stay inside the log.
            ASSERT_TRUE(next == -1 || (next > offset && next < end)) << offset << " " << next;
            offset = next;
        }
        ::testing::internal::CaptureStdout();
        tracker->printAllEvents();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), shown);
        // The blocks were entered before the damage was done, so this walk may still meet entries
        // for records that have since been cut off.
        int position = 0;
        for (int offset = tracker->nextOutstandingAllocationOffset(position); offset >= 0;
             offset = tracker->nextOutstandingAllocationOffset(position))
            EXPECT_LT(offset, end);
        ::testing::internal::CaptureStdout();
        tracker->printOutstandingAllocations();
        ::testing::internal::GetCapturedStdout();
    }
    // Without this the test would also pass if every record were refused and none of the checks on
    // decoded events ever ran.
    EXPECT_GT(read, 0) << "no damaged log read at all";
}

TEST_F(EventTrackerTest, SavedLogReadsBack)
{
    tracker->setEventTag("exitPre");
    allocate(0x1000, 100);
    allocateWithStack(0x2000, 200);
    release(0x1000);
    tracker->recordEvent(qxEventData::withArguments(qxEventTracker::kCustom, qxEventData::kArgString, "arg",
                                                    qxEventData::kArgInteger, -3LL, 0),
                         -1);
    // Set on this tracker only. The comparison at the end formats with the tracker read back, so
    // the format has to travel in the file.
    tracker->setEventFormat(qxEventTracker::kCustom, "k d");
    std::string path = ::testing::TempDir() + "kv_EventData." + std::to_string(getpid()) + ".qxm";
    ASSERT_GT(tracker->writeToFile(path.c_str()), 0);
    // Writing leaves the location table primed although the test never asked for it, and the
    // tracker ready to record again.
    EXPECT_TRUE(tracker->_flags & qxEventTracker::kLocationsPrimed);
    EXPECT_FALSE(tracker->_flags & qxEventTracker::kBusy);

    qxSmartPointer<qxEventTracker> back;
    back.adopt(qxEventTracker::readFromFile(path.c_str()));
    // Removed before the first fatal check on the result, so a failure there leaves no file
    // behind.
    std::remove(path.c_str());
    ASSERT_NE(back.get(), nullptr);
    EXPECT_EQ(back->getCount(), 4);
    EXPECT_EQ(back->getOutstandingAllocationCount(), 1);
    // The logs have the same length in bytes, and the loop below uses each offset in both.
    EXPECT_EQ(back->_eventRecords->getCount(), tracker->_eventRecords->getCount());
    qxEventData event;
    ASSERT_EQ(back->getEvent(0, event), Qon::kSuccess);
    EXPECT_STREQ(event._tag, "exitPre");
    EXPECT_STREQ(event._sourceFile, "/src/file.cpp");
    int position = 0;
    int offset = back->nextOutstandingAllocationOffset(position);
    ASSERT_EQ(back->getEvent(offset, event), Qon::kSuccess);
    EXPECT_EQ(event._block, 0x2000u);
    ASSERT_NE(event._callStack, nullptr);
    EXPECT_NE(event._callStack[0], 0u);
    for (int at = 0; at >= 0; at = back->nextRecordOffset(at))
    {
        qxEventData original, read;
        ASSERT_EQ(tracker->getEvent(at, original), Qon::kSuccess);
        ASSERT_EQ(back->getEvent(at, read), Qon::kSuccess);
        EXPECT_EQ(format(original),
                  [&]
                  {
                      char buffer[3000];
                      // Formats with the strings and formats of the tracker read back; the
                      // fixture's helper would use the original's and hide a loss.
                      back->formatEvent(read, buffer, 2999);
                      return std::string(buffer);
                  }());
    }
    EXPECT_EQ(qxEventTracker::readFromFile((path + ".missing").c_str()), nullptr);
}

TEST_F(EventTrackerTest, PoolsHandTheirEventsToTheirTracker)
{
    qxMemoryPool* pool = qxMemoryPool::getCurrentMemoryPool();
    ASSERT_NE(pool, nullptr);
    qxEventTracker* previous = pool->getEventTracker();
    // Until the old tracker is put back, the checks are non-fatal ones. A fatal one would return
    // early and leave the pool with the test's tracker.
    pool->setEventTracker(tracker);
    if (pool->getEventTracker() != tracker)
        GTEST_SKIP() << "this pool carries no tracker";
    int before = tracker->getCount();
    // No pool is given here, yet the event has to reach the tracker of the current pool.
    qxRecordMemoryEvent(nullptr, true, block(0x7000), 24, 8, 0, "g", "a", "/src/x.cpp", 3, -1);
    qxRecordObjectMemoryEvent(pool, true, block(0x8000), 24, 8, 0, "g", "qxB", nullptr, nullptr, 0, -1);
    qxEventData custom(qxEventTracker::kCustom);
    qxRecordEvent(custom, 0, -1);
    EXPECT_EQ(tracker->getCount(), before + 3);
    qxMemoryPool::setEventTrackerScopeFlags(1);
    // With the scope flags set to 1 this deallocation is not recorded, so the count stays at three
    // more than before.
    qxRecordMemoryEvent(nullptr, false, block(0x7000), 0, 0, 2, nullptr, nullptr, nullptr, 0, -1);
    EXPECT_EQ(tracker->getCount(), before + 3);
    // The flags are set through a static function and outlast this block, so they are cleared
    // before the pool calls that have to be recorded.
    qxMemoryPool::setEventTrackerScopeFlags(0);
    qxMemory* memory = pool->mallocTracked(40, 0, "grp", "ann", "/src/y.cpp", 7, -1);
    pool->freeTracked(memory, 0, nullptr, nullptr, nullptr, 0, -1);
    pool->setEventTracker(previous);
    EXPECT_EQ(tracker->getCount(), before + 5);
    // The memory has been freed; its address serves only as a number for the lookup.
    EXPECT_EQ(tracker->findMemoryEvent((qxCodeAddress)(uintptr_t)memory) >= 0, true);
}

} // namespace Qon::Core
