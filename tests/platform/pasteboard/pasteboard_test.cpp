/*
 * Checks the pasteboard on its own and then against a system clipboard that the test controls. In
 * the fixture tests every pasteboard call ends in a FakeBridge, which reads and writes a plain
 * SystemClipboard struct; the test looks into that struct to see what other programs would get, or
 * changes it to play one of them. The bridge is installed for the whole process, so the fixture
 * keeps the earlier one and puts it back. Contents, change count and refusals all live in the
 * struct, not in the bridge.
 */
#include "platform/pasteboard/pasteboard.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

TEST(PasteboardTest, DeclaringClearsAndCountsChanges)
{
    platform::Pasteboard& board = platform::Pasteboard::general();
    // The general pasteboard is shared and its count carries over from earlier use, so the test
    // compares with a starting value instead of a fixed number.
    long before = board.changeCount();
    board.declareTypes({"a"});
    board.setData("a", {1, 2});
    // The declaration moves the count by one; the setData after it does not move it again.
    EXPECT_EQ(board.changeCount(), before + 1);
    EXPECT_TRUE(board.hasType("a"));
    EXPECT_EQ(*board.dataForType("a"), (std::vector<unsigned char>{1, 2}));
    EXPECT_FALSE(board.canReadImage());
    board.declareTypes({platform::Pasteboard::kTypeTIFF});
    EXPECT_FALSE(board.dataForType("a").has_value());
    EXPECT_FALSE(board.canReadImage()); // declared, but no data yet
    board.setData(platform::Pasteboard::kTypeTIFF, {'I', 'I'});
    EXPECT_TRUE(board.canReadImage());
    board.clear();
    EXPECT_TRUE(board.types().empty());
}

TEST(PasteboardTest, TypesBecomeMimeTypesAndBack)
{
    struct Case
    {
        std::string type;
        std::string mime;
    };
    // Each row is tried in both directions. In the escaped rows a space (0x20) becomes %20 and a
    // slash (0x2F) becomes %2F, and the two-byte UTF-8 letter becomes two escapes, %C3%A9, because
    // the escaping goes by bytes and not by characters.
    const Case cases[] = {
        {platform::Pasteboard::kTypeString, "text/plain;charset=utf-8"},
        {platform::Pasteboard::kTypePNG, "image/png"},
        {platform::Pasteboard::kTypeTIFF, "image/tiff"},
        {platform::Pasteboard::kTypeJPEG, "image/jpeg"},
        {"KorvantaData", "application/x-korvanta-KorvantaData"},
        {"RKIndexArrayPBoardType", "application/x-korvanta-RKIndexArrayPBoardType"},
        // Bytes a MIME token cannot hold are escaped, the escape character too.
        {"a b/c;d%", "application/x-korvanta-a%20b%2Fc%3Bd%25"},
        {"\xc3\xa9t\xc3\xa9", "application/x-korvanta-%C3%A9t%C3%A9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(platform::Pasteboard::mimeTypeForType(c.type), c.mime);
        EXPECT_EQ(platform::Pasteboard::typeForMimeType(c.mime), c.type);
    }
    // Reading takes more spellings than writing gives: plain text without a charset, and
    // upper-case letters.
    EXPECT_EQ(platform::Pasteboard::typeForMimeType("text/plain"), platform::Pasteboard::kTypeString);
    EXPECT_EQ(platform::Pasteboard::typeForMimeType("IMAGE/PNG"), platform::Pasteboard::kTypePNG);
    // A foreign type has no name here. The private prefix alone is not enough: an escape cut short
    // (%2), one without hex digits (%zz) and a raw space are turned down too.
    for (const char* foreign :
         {"text/html", "text/plain;charset=iso-8859-1", "application/x-korvanta-%2",
          "application/x-korvanta-%zz", "application/x-korvanta-a b", "x-special/gnome"})
    {
        SCOPED_TRACE(foreign);
        EXPECT_EQ(platform::Pasteboard::typeForMimeType(foreign), "");
    }
}

// A system clipboard that the test changes as another program would.
struct SystemClipboard
{
    std::map<std::string, Bytes> items;
    std::vector<std::string> listedWithoutData; // the owner lists them but gives nothing
    // Goes up on writes from either side, while the next counter goes up on writes through the
    // bridge alone; together they tell whose write it was.
    long count = 0;
    int writes = 0;
    bool refuse = false;

    void otherProgramWrites(std::map<std::string, Bytes> contents)
    {
        items = std::move(contents);
        // A test that wants types listed without data has to set them after this call, not before.
        listedWithoutData.clear();
        ++count;
    }
};

class FakeBridge : public platform::ClipboardBridge
{
public:
    // The bridge keeps a reference, so the struct must outlive it.
    explicit FakeBridge(SystemClipboard& system) : m_system(system) {}
    bool write(const std::map<std::string, Bytes>& items) override
    {
        // A refusal comes before any change, so the contents and both counters stay as they were.
        if (m_system.refuse)
            return false;
        m_system.items = items;
        m_system.listedWithoutData.clear();
        ++m_system.count;
        ++m_system.writes;
        return true;
    }
    std::optional<Bytes> read(const std::string& mimeType) override
    {
        auto it = m_system.items.find(mimeType);
        if (it == m_system.items.end())
            return std::nullopt;
        return it->second;
    }
    std::vector<std::string> mimeTypes() override
    {
        // The types without data come first, then the items in the map's sorted order, which is
        // the order the pasteboard's type lists are checked against.
        std::vector<std::string> result = m_system.listedWithoutData;
        for (const auto& item : m_system.items)
            result.push_back(item.first);
        return result;
    }
    long changeCount() override { return m_system.count; }

private:
    SystemClipboard& m_system;
};

class SystemPasteboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The call hands back the bridge that was in place, and the fixture owns it until the test
        // ends.
        m_saved = platform::Pasteboard::setClipboardBridge(std::make_unique<FakeBridge>(m_system));
    }
    // The fake comes back as the unused result and is destroyed here, while the struct it refers
    // to is still alive.
    void TearDown() override { platform::Pasteboard::setClipboardBridge(std::move(m_saved)); }

    SystemClipboard m_system;
    std::unique_ptr<platform::ClipboardBridge> m_saved;
};

TEST_F(SystemPasteboardTest, TwoHandlesShareTheContentsThroughTheSystemClipboard)
{
    platform::Pasteboard writer;
    platform::Pasteboard reader;
    writer.declareTypes({"KorvantaData", platform::Pasteboard::kTypeString});
    EXPECT_TRUE(writer.setData("KorvantaData", {0, 1, 255}));
    EXPECT_TRUE(writer.setData(platform::Pasteboard::kTypeString, {'h', 'i'}));
    // What other programs see: our private bytes under our MIME type, the text as UTF-8 plain text.
    EXPECT_EQ(m_system.items.at("application/x-korvanta-KorvantaData"), (Bytes{0, 1, 255}));
    EXPECT_EQ(m_system.items.at("text/plain;charset=utf-8"), (Bytes{'h', 'i'}));
    // One string goes out under two names, so programs that ask for plain text without a charset
    // find it as well.
    EXPECT_EQ(m_system.items.at("text/plain"), (Bytes{'h', 'i'}));
    // The reader's bytes come from the system clipboard, not from the writer's copy.
    m_system.items.at("application/x-korvanta-KorvantaData") = {9};
    EXPECT_EQ(reader.dataForType("KorvantaData"), (Bytes{9}));
    // The clipboard holds three MIME types by now, but both text ones name the same string type,
    // which is listed once.
    EXPECT_EQ(reader.types(), (std::vector<std::string>{"KorvantaData", platform::Pasteboard::kTypeString}));
    EXPECT_EQ(reader.changeCount(), writer.changeCount());
}

TEST_F(SystemPasteboardTest, AnotherProgramsChangeCountsAndReplacesOurContents)
{
    platform::Pasteboard& board = platform::Pasteboard::general();
    board.declareTypes({"KorvantaData"});
    board.setData("KorvantaData", {7});
    const long ours = board.changeCount();
    m_system.otherProgramWrites({{"text/plain", {'x'}}, {"text/html", {'<'}}, {"image/png", {0x89, 'P'}}});
    EXPECT_EQ(board.changeCount(), ours + 1);
    EXPECT_FALSE(board.hasType("KorvantaData"));
    EXPECT_FALSE(board.dataForType("KorvantaData").has_value());
    // Only what we can name is listed; plain text reads as our string type.
    EXPECT_EQ(board.types(),
              (std::vector<std::string>{platform::Pasteboard::kTypePNG, platform::Pasteboard::kTypeString}));
    EXPECT_EQ(board.dataForType(platform::Pasteboard::kTypeString), (Bytes{'x'}));
    EXPECT_TRUE(board.canReadImage());
    // The contents are no longer ours to add to: declaring again is the way to take them.
    const int writes = m_system.writes;
    EXPECT_FALSE(board.setData("KorvantaData", {1}));
    EXPECT_EQ(m_system.writes, writes);
    EXPECT_EQ(board.changeCount(), ours + 1);
    board.declareTypes({"KorvantaData"});
    EXPECT_TRUE(board.setData("KorvantaData", {1}));
    // One step came from the other program; declaring again and filling the one type adds a single
    // step more.
    EXPECT_EQ(board.changeCount(), ours + 2);
    // The write replaced the whole contents: the other program's three items are gone.
    EXPECT_EQ(m_system.items.size(), 1u);
}

TEST_F(SystemPasteboardTest, EmptyGoneAndRefusingClipboardsGiveClearAnswers)
{
    platform::Pasteboard board;
    // Empty.
    m_system.otherProgramWrites({});
    EXPECT_TRUE(board.types().empty());
    EXPECT_FALSE(board.dataForType(platform::Pasteboard::kTypeString).has_value());
    EXPECT_FALSE(board.canReadImage());
    // An owner that went away (or answers nothing) for the types it listed.
    m_system.otherProgramWrites({});
    m_system.listedWithoutData = {"image/tiff", "application/x-korvanta-KorvantaData"};
    // Whether a type is there goes by what the clipboard lists, and its data by what a read gives,
    // so the two answers can differ.
    EXPECT_TRUE(board.hasType("KorvantaData"));
    EXPECT_FALSE(board.dataForType("KorvantaData").has_value());
    EXPECT_FALSE(board.canReadImage());
    // A type declared with no data yet answers nothing.
    board.declareTypes({"KorvantaData", platform::Pasteboard::kTypePNG});
    EXPECT_TRUE(board.hasType(platform::Pasteboard::kTypePNG));
    EXPECT_FALSE(board.dataForType(platform::Pasteboard::kTypePNG).has_value());
    // A clipboard that refuses the write: no success reported, nothing half kept.
    m_system.refuse = true;
    EXPECT_FALSE(board.setData("KorvantaData", {5}));
    EXPECT_FALSE(board.dataForType("KorvantaData").has_value());
}

} // namespace
