/*
 * Checks colour lists, which keep colours under unique, ordered keys and announce changes through
 * the default notification center. One test follows an editable list through its changes, one
 * shows that the platform's own lists refuse them, and one covers the permission questions,
 * renaming and sorting. ChangeCounter listens while it is in scope, so the first two tests can
 * check both that a change was announced and that a refused one was not.
 */
#include "platform/colors/colorlist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"

using namespace platform;

namespace
{

// Counts the list-change notifications and keeps their senders.
struct ChangeCounter
{
    ChangeCounter()
    {
        // The counter itself is the observer's key, which lets the destructor remove exactly this
        // registration.
        NotificationCenter::defaultCenter().addObserver(
            this, [this](const Notification& n) { senders.push_back(n.object); },
            platform::notification::kColorListDidChange);
    }
    // The callback captures this, so it must be removed before the counter goes away.
    ~ChangeCounter() { NotificationCenter::defaultCenter().removeObserver(this); }
    // Kept only to compare addresses; nothing here owns or reads the senders.
    std::vector<const void*> senders;
};

ColorRef Grey(double white)
{
    return Color::colorWithCalibratedWhite(white, 1.0);
}

std::vector<std::string> Keys(ColorList& list)
{
    return list.allKeys();
}

} // namespace

// Keys stay unique and ordered: inserting a key that is there moves it, indices past the end append,
// setting a colour replaces it in place; every change is announced with the list as sender.
TEST(ColorList, KeysStayUniqueAndEveryChangeIsAnnounced)
{
    auto list = std::make_shared<ColorList>("Mine");
    ChangeCounter changes;
    const ColorRef a = Grey(0.1), b = Grey(0.2), c = Grey(0.3), d = Grey(0.4);

    list->insertColor(a, "A", 0);
    // Index 99 is past the end, so B is appended after A. C then goes in at 1, between them.
    list->insertColor(b, "B", 99);
    list->insertColor(c, "C", 1);
    EXPECT_EQ(Keys(*list), (std::vector<std::string>{"A", "C", "B"}));
    // An existing key moves: it does not appear twice.
    list->insertColor(d, "A", 2);
    // The index counts after the old entry is taken out: without A the list is C, B, and position
    // 2 is its end. Counted before the removal, A would land between C and B.
    EXPECT_EQ(Keys(*list), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(list->colorWithKey("A"), d);
    list->setColor(a, "B");
    // B exists and keeps its place with a new colour, while E is new and goes to the end.
    list->setColor(a, "E");
    EXPECT_EQ(Keys(*list), (std::vector<std::string>{"C", "B", "A", "E"}));
    EXPECT_EQ(list->colorWithKey("B"), a);
    list->removeColorWithKey("C");
    EXPECT_EQ(list->colorWithKey("C"), nullptr);
    EXPECT_EQ(Keys(*list), (std::vector<std::string>{"B", "A", "E"}));
    // Three new keys, one move, two set colours and one removal. A move counts once, not as a
    // removal and an insertion.
    EXPECT_EQ(changes.senders.size(), 7u);
    // Senders arrive as untyped pointers, so the list is cast to a ColorList pointer first and the
    // same address is compared.
    for (const void* sender : changes.senders)
        EXPECT_EQ(sender, static_cast<const ColorList*>(list.get()));

    // What changes nothing announces nothing.
    list->removeColorWithKey("missing");
    // A null colour is ignored, so the key F is not created.
    list->insertColor(nullptr, "F", 0);
    EXPECT_EQ(changes.senders.size(), 7u);
    EXPECT_EQ(Keys(*list), (std::vector<std::string>{"B", "A", "E"}));
}

// The platform offers "Basic" and "System"; neither can be changed, and a plain list has no file.
TEST(ColorList, PlatformListsAreClosedAndPlainListsWriteNoFile)
{
    std::vector<std::string> names;
    for (const ColorListRef& list : ColorList::availableColorLists())
        names.push_back(list->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Basic", "System"}));
    // Looking a list up by name gives the same object as the enumeration, not a second copy.
    EXPECT_EQ(ColorList::availableColorLists()[0], ColorList::colorListNamed("Basic"));
    EXPECT_EQ(ColorList::colorListNamed("Nothing"), nullptr);

    // Starts listening before the attempts below, so that even a refused edit that announced
    // itself would be noticed.
    ChangeCounter changes;
    for (const ColorListRef& list : ColorList::availableColorLists())
    {
        SCOPED_TRACE(list->name());
        EXPECT_FALSE(list->isEditable());
        EXPECT_FALSE(list->canAddColor());
        EXPECT_FALSE(list->canRemoveList());
        // A copy taken before the edits, to compare with the keys that remain after them.
        const std::vector<std::string> keys = list->allKeys();
        ASSERT_FALSE(keys.empty());
        const ColorRef first = list->colorWithKey(keys[0]);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->catalogName(), list->name());
        EXPECT_FALSE(list->canEditColor(first));
        // These calls return nothing, so the refusal shows only in the unchanged keys and first
        // colour, and in the empty sender list after the loop.
        list->setColor(Grey(0.5), keys[0]);
        list->insertColor(Grey(0.5), "New", 0);
        list->removeColorWithKey(keys[0]);
        list->deleteColorWithKey(keys[0]);
        EXPECT_FALSE(list->renameColorFrom(keys[0], "Other"));
        EXPECT_EQ(list->allKeys(), keys);
        EXPECT_EQ(list->colorWithKey(keys[0]), first);
    }
    EXPECT_TRUE(changes.senders.empty());

    // The process id keeps test runs going on at the same time out of each other's folder; the
    // folder is also cleared first, as the emptiness check below needs.
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("colorlist_write_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ColorList plain("Plain");
    plain.setColor(Grey(0.5), "Grey");
    EXPECT_FALSE(plain.writeToFile((folder / "Plain.clr").string()));
    EXPECT_FALSE(plain.writeToFile(""));
    // A false result is not enough: this shows that no partial file was left behind either.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
}

// What every list answers unless it knows better.
TEST(ColorList, SharedQuestionsAndRenaming)
{
    auto list = std::make_shared<ColorList>("bricks");
    const ColorRef red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    list->setColor(red, "Red");
    list->setColor(Grey(0.5), "Grey");
    list->setColor(Grey(0.9), "Light");

    struct Case
    {
        const char* question;
        bool answer;
        // The answers are collected as the table is built, while the list still holds all three
        // colours.
        bool expected;
    } cases[] = {
        {"canAddColor", list->canAddColor(), true},
        {"canRemoveColor of a colour", list->canRemoveColor(red), true},
        {"canRemoveColor of nil", list->canRemoveColor(nullptr), false},
        {"canEditColor of a colour", list->canEditColor(red), true},
        {"canEditColor of nil", list->canEditColor(nullptr), false},
        {"isColorUsed", list->isColorUsed(red), false},
        {"updateColorNamed", list->updateColorNamed(red, "Red"), false},
        {"canRemoveList", list->canRemoveList(), true},
        {"canPurgeUnused", list->canPurgeUnused(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, c.expected) << c.question;

    // Renaming keeps the colour at its index; a missing key renames nothing.
    EXPECT_TRUE(list->renameColorFrom("Grey", "Stone"));
    EXPECT_EQ(Keys(*list), (std::vector<std::string>{"Red", "Stone", "Light"}));
    // A calibrated grey has equal components, so its red is the white value 0.5 it was made with.
    EXPECT_DOUBLE_EQ(list->colorWithKey("Stone")->redComponent(), 0.5);
    // The first rename took the key "Grey" away, so there is nothing left to rename.
    EXPECT_FALSE(list->renameColorFrom("Grey", "Slate"));
    // Purging drops nothing here, although isColorUsed said false for red: only the explicit
    // deletion of "Red" shortens the list.
    list->purgeUnused();
    list->deleteColorWithKey("Red");
    EXPECT_EQ(Keys(*list), (std::vector<std::string>{"Stone", "Light"}));

    // Lists sort by name, ignoring case.
    ColorList metals("Metals"), bricksUpper("BRICKS");
    // A plain byte comparison would put "Metals" first, as capitals come before small letters in
    // ASCII.
    EXPECT_LT(list->compare(metals), 0);
    EXPECT_GT(metals.compare(*list), 0);
    EXPECT_EQ(list->compare(bricksUpper), 0);
}
