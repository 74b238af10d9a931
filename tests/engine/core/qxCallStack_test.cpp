/*
 * Tests the path from raw return addresses to readable text, and the two tables that store stacks
 * and resolved locations. The tracer yields a stack as an array of code addresses ended by a zero,
 * resolves an address to name, offset, file and line, and prints those through a small format
 * language. The stack table is checked to keep equal stacks once, the location table to keep one
 * entry per address. Both tables get their capacities and are activated before anything is
 * appended.
 */
#include "engine/core/qxCallStack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

class CallStackTest : public qxEngineTest
{
protected:
    void SetUp() override
    {
        qxEngineTest::SetUp();
        tracer.adopt(qxCallStackTracer::_instantiateFromPool(nullptr));
        stacks.adopt(qxCallStackTable::_instantiateFromPool(nullptr));
        locations.adopt(qxLocationTable::_instantiateFromPool(nullptr));
    }
    void TearDown() override
    {
        tracer = nullptr;
        stacks = nullptr;
        locations = nullptr;
        qxEngineTest::TearDown();
    }
    std::string format(const char* fmt, qxCodeAddress address, const char* name, int offset, const char* file,
                       int line, int length = 256)
    {
        char buffer[256];
        // With no zero in the buffer beforehand, a result matches only if the call writes its own
        // terminator, even when it prints nothing. The length passed in may be less than the
        // buffer's 256 but never more.
        std::memset(buffer, 'x', sizeof buffer);
        tracer->FormatLocationString(address, name, offset, file, line, fmt, buffer, length);
        return buffer;
    }
    qxSmartPointer<qxCallStackTracer> tracer;
    qxSmartPointer<qxCallStackTable> stacks;
    qxSmartPointer<qxLocationTable> locations;
};

} // namespace

// Traces from inside a library frame (printStackTrace), whose name the dynamic linker knows.
struct TracingStackTrace : qxStackTrace
{
    qxCallStackTracer* tracer = nullptr;
    int depth = 0;
    int skip = 0;
    const qxCodeAddress* stack = nullptr;
    const char* getStackText(int, int) override
    {
        stack = tracer->traceCallStack(depth, skip);
        return nullptr;
    }
};

TEST_F(CallStackTest, TracesRealFramesZeroTerminatedAndResolvesNames)
{
    TracingStackTrace trace;
    trace.tracer = tracer;
    trace.depth = 8;
    trace.printStackTrace(8, 0);
    const qxCodeAddress* stack = trace.stack;
    ASSERT_NE(stack, nullptr);
    int n = 0;
    while (stack[n])
        ++n;
    EXPECT_GE(n, 2);
    EXPECT_LE(n, 8);
    // The count includes the closing zero, while the depth limit of 8 does not.
    EXPECT_EQ(tracer->getCount(), n + 1);
    EXPECT_TRUE(tracer->supportsSymbols());
    char name[256];
    char file[256];
    int offset = -1;
    int line = -1;
    // Frame 0 is the override in this program; frame 1 the library's caller.
    ASSERT_EQ(tracer->ConvertAddressToComponents(stack[1], name, 256, offset, file, 256, line),
              Qon::kSuccess);
    EXPECT_STREQ(name, "Qon::Core::qxStackTrace::printStackTrace(int, int)");
    // A return address lies past the start of its function, so the offset is above zero; the
    // address of a function itself, used below, gives exactly 0.
    EXPECT_GT(offset, 0);
    EXPECT_EQ(line, 0);
    EXPECT_NE(std::strstr(file, "libQXCore"), nullptr) << file;

    // A C++ frame comes back demangled.
    ASSERT_EQ(tracer->ConvertAddressToComponents((qxCodeAddress)(uintptr_t)&qxStackTrace::dazRegister, name,
                                                 256, offset, file, 256, line),
              Qon::kSuccess);
    EXPECT_STREQ(name, "Qon::Core::qxStackTrace::dazRegister()");
    EXPECT_EQ(offset, 0);

    // This address is the call site inside printStackTrace, so it is the same in both traces
    // although the test calls from two different lines. Depth 1 with skip 1 drops the override's
    // frame and leaves this one as the only entry.
    qxCodeAddress caller = stack[1];
    trace.depth = 1;
    trace.skip = 1;
    trace.printStackTrace(8, 0);
    EXPECT_EQ(trace.stack[0], caller);
    EXPECT_EQ(trace.stack[1], 0u);
    EXPECT_EQ(tracer->traceCallStack(0, 0)[0], 0u);
}

TEST_F(CallStackTest, UnresolvableAddressPrintsAsHex)
{
    char name[256];
    // File, offset and line start with values other than the expected ones, to show that a failed
    // lookup still overwrites them.
    char file[256] = "x";
    int offset = 5, line = 5;
    EXPECT_EQ(tracer->ConvertAddressToComponents(0x10, name, 256, offset, file, 256, line), Qon::kFailure);
    EXPECT_STREQ(name, "0x00000010");
    EXPECT_STREQ(file, "");
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(line, 0);
    char text[64];
    EXPECT_EQ(tracer->ConvertAddressToString(0x10, nullptr, text, 64), Qon::kFailure);
    EXPECT_STREQ(text, "0x00000010+0x0");
    EXPECT_EQ(tracer->ConvertAddressToComponents(0x10, name, 4, offset, file, 256, line), Qon::kFailure);
    EXPECT_STREQ(name, "0x0");
}

TEST_F(CallStackTest, LocationFormats)
{
    struct
    {
        const char* format;
        const char* file;
        const char* expected;
    } cases[] = {
        {nullptr, "", "fn+0x1c"},
        {"a\" \"l'%04d'", "", "0x00001234 0007"},
        {"p|f", "", "|"},
        {"f", "c:\\dir\\sub/x.cpp", "x.cpp"},
        {"f", "/src/a.cpp", "a.cpp"},
        {"f", "plain.cpp", "plain.cpp"},
        {"p(l)\\t\"q\\n\"", "/src/a.cpp", "/src/a.cpp(7)\tq\n"},
        {"s'[%s]'", "", "[fn]"},
        {"s'%d'o'%s'a'%s %s'l'%n'", "", ""}, // formats that do not fit their value print nothing
        {"a'%lx'", "", "1234"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format(c.format, 0x1234, "fn", 0x1c, c.file, 7), c.expected)
            << (c.format ? c.format : "null");
    EXPECT_EQ(format("s", 0, "abcdef", 0, "", 0, 4), "abc");
    // The default is static state shared by all tests and used for an empty format, so it has to
    // go back to null, under which a location prints as fn+0x1c.
    qxCallStackTracer::_DefaultFormat = "s!";
    EXPECT_EQ(format("", 0, "fn", 0, "", 0), "fn!");
    qxCallStackTracer::_DefaultFormat = nullptr;
}

// The quoted pieces of location and event formats: escapes, the close, an unclosed text and the cut.
TEST(QuotedText, ReadsEscapesUpToTheCloseAndCutsAtTheLimit)
{
    // Each text begins after its opening quote, and the characters used include the close. The
    // third case reads 11 characters, since each escape takes two, and yields 7.
    struct
    {
        const char* text;
        char close;
        size_t limit;
        const char* expected;
        size_t used; // characters `p` moved past
    } cases[] = {
        {"abc\"rest", '"', 254, "abc", 4},
        {"\"", '"', 254, "", 1},
        {"a\\tb\\nc\\rd'", '\'', 254, "a\tb\nc\rd", 11},
        {"a\\qb^", '^', 127, "ab", 5},         // an unknown escape adds nothing
        {"a\\'b'", '\'', 127, "ab", 5},        // an escaped close does not close
        {"unclosed", '"', 254, "unclosed", 8}, // `p` stops at the end
        {"tail\\", '"', 254, "tail\\", 5},     // a final backslash stays
        {"abcdef'x", '\'', 3, "abc", 7},       // the cut keeps `p` after the close
        {"", '"', 254, "", 0},
    };
    for (const auto& c : cases)
    {
        const char* p = c.text;
        EXPECT_EQ(qxReadQuoted(p, c.close, c.limit), c.expected) << c.text;
        EXPECT_EQ(size_t(p - c.text), c.used) << c.text;
    }
    std::string out = "x";
    for (char escaped : {'r', 't', 'n', 'q', '\\'})
        qxAppendEscape(out, escaped);
    EXPECT_EQ(out, "x\r\t\n");
}

// A location format keeps 254 characters of a quoted piece, custom formats included.
TEST_F(CallStackTest, QuotedPiecesOfALocationFormatKeep254Characters)
{
    const std::string piece(300, 'q');
    // The 254 characters, the digit 7 and the terminator fill the helper's 256-byte buffer
    // exactly.
    EXPECT_EQ(format(("\"" + piece + "\"l").c_str(), 0, "fn", 0, "", 7), std::string(254, 'q') + "7");
    // The cut applies to the format text, not to the result: %s takes 2 of the 254 characters,
    // which leaves 252.
    EXPECT_EQ(format(("s'%s" + piece + "'").c_str(), 0, "fn", 0, "", 7), "fn" + std::string(252, 'q'));
}

TEST_F(CallStackTest, StackTableStoresStacksOnce)
{
    for (int slots : {0, 4})
    {
        stacks->setCapacity(16);
        stacks->setHashCapacity(slots);
        stacks->activate();
        EXPECT_TRUE(stacks->isActive());
        const qxCodeAddress* empty = tracer->traceCallStack(0, 0);
        int e = stacks->appendUnique(empty);
        EXPECT_EQ(stacks->appendUnique(empty), e) << slots;
        qxCodeAddress a[] = {1, 2, 3, 0};
        // This stack is a prefix of the one before, and the next holds the same addresses
        // reversed, so equality has to cover both length and order.
        qxCodeAddress b[] = {1, 2, 0};
        qxCodeAddress c[] = {3, 2, 1, 0};
        int ia = stacks->appendUnique(a);
        int ib = stacks->appendUnique(b);
        int ic = stacks->appendUnique(c);
        EXPECT_NE(ia, ib);
        EXPECT_NE(ia, ic);
        EXPECT_EQ(stacks->appendUnique(b), ib) << slots;
        EXPECT_EQ(stacks->find(c), ic) << slots;
        EXPECT_EQ(stacks->getCount(), 4);
        // An index is not an ordinal: b was added right after a, yet ia + 1 holds no stack. Pass
        // get only an index that an append or a find returned.
        EXPECT_EQ(stacks->get(ia + 1), nullptr);
        EXPECT_EQ(stacks->get(-1), nullptr);
        EXPECT_EQ(stacks->get(1000), nullptr);
        EXPECT_EQ(stacks->get(ib)[1], 2u);
        // Many distinct stacks grow the index and stay findable.
        for (qxCodeAddress k = 10; k < 60; ++k)
        {
            qxCodeAddress s[] = {k, k * 7, 0};
            stacks->append(s);
        }
        for (qxCodeAddress k = 10; k < 60; ++k)
        {
            qxCodeAddress s[] = {k, k * 7, 0};
            EXPECT_GE(stacks->find(s), 0);
        }
        // Shrinking to 2 keeps the empty stack and a, so c is no longer found. The count cannot be
        // raised this way: asking for 5 fails.
        EXPECT_EQ(stacks->setCount(2), Qon::kSuccess);
        EXPECT_EQ(stacks->getCount(), 2);
        EXPECT_EQ(stacks->find(c), -1);
        EXPECT_EQ(stacks->setCount(5), Qon::kFailure);
        EXPECT_EQ(stacks->reset(), Qon::kSuccess);
        EXPECT_EQ(stacks->getCount(), 0);
        stacks->deactivate();
        EXPECT_FALSE(stacks->isActive());
    }
}

TEST_F(CallStackTest, LocationTableCachesResolvedAddresses)
{
    locations->setCapacity(4);
    locations->setHashCapacity(4);
    locations->activate();
    EXPECT_EQ(locations->append(0x100, "f", 4, "/a.c", 10), 0);
    // The address alone is the key. A second append returns the first index and leaves the first
    // data in place, as the lookup that yields f below shows.
    EXPECT_EQ(locations->append(0x100, "other", 0, "", 0), 0);
    EXPECT_EQ(locations->appendUnique(0x200, "", 0, "", 0), 1);
    for (qxCodeAddress a = 0x300; a < 0x340; ++a)
        locations->append(a, "g", 1, nullptr, 2);
    // Addresses 0x300 to 0x33F follow the two earlier entries, so the last of the 64 sits at 2 +
    // 63 = 65, well past the starting capacity of 4.
    EXPECT_EQ(locations->find(0x33F), 2 + 0x3F);
    char name[16], file[16];
    int offset, line;
    qxCodeAddress address;
    ASSERT_EQ(locations->find(0x100, name, 16, offset, file, 16, line), Qon::kSuccess);
    EXPECT_STREQ(name, "f");
    EXPECT_STREQ(file, "/a.c");
    EXPECT_EQ(offset, 4);
    EXPECT_EQ(line, 10);
    ASSERT_EQ(locations->get(1, address, name, 16, offset, file, 16, line), Qon::kSuccess);
    EXPECT_EQ(address, 0x200u);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(locations->get(1000, address, name, 16, offset, file, 16, line), Qon::kFailure);
    EXPECT_EQ(locations->find(0x999, name, 16, offset, file, 16, line), Qon::kFailure);
    locations->reset();
    EXPECT_EQ(locations->getCount(), 0);
    EXPECT_EQ(locations->find(0x100), -1);
    locations->deactivate();
}

// The core gives stack traces no text of its own, and makes none: the class is abstract.
TEST_F(CallStackTest, StackTraceWithoutTextPrintsNothing)
{
    EXPECT_EQ(qxStackTrace::_instantiateFromPool(nullptr), nullptr);
    struct SilentStackTrace : qxStackTrace
    {
    } trace;
    ::testing::internal::CaptureStdout();
    // Nothing here overrides getStackText, so printing has to cope with having no text.
    trace.printStackTrace(4, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

} // namespace Qon::Core
