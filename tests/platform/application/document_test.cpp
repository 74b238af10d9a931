/*
 * Tests how a document counts unsaved changes, takes its file name and marks its windows, and how
 * the shared controller lists documents and finds them by file. RecordingDocument replaces reading
 * and writing with a remembered path and a switchable result, so the state the tests see is kept
 * by the base class. The controller is one object for the whole process, while the documents given
 * to it live on a test's stack, so a document has to leave its list when destroyed. The last test
 * works on real files, since telling links and names apart needs the file system.
 */
#include "platform/application/document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/views/window.h"

namespace
{

// A document that records what it was asked to read and write, and can be told to fail.
class RecordingDocument : public platform::Document
{
public:
    // Opens nothing. The path is kept before the result is returned, so a test can see which file
    // was asked for even when the read fails.
    bool readFromFile(const std::filesystem::path& path, const std::string&) override
    {
        m_read = path;
        return m_bSucceed;
    }
    bool writeToFile(const std::filesystem::path& path, const std::string&) override
    {
        m_written = path;
        return m_bSucceed;
    }
    // Holds only the latest path read; empty until the first read.
    std::filesystem::path m_read;
    std::filesystem::path m_written;
    // Answers for reading and writing alike.
    bool m_bSucceed = true;
};

TEST(PlatformDocumentTest, ChangeCountFollowsDoneUndoneAndSaves)
{
    RecordingDocument document;
    EXPECT_FALSE(document.isDocumentEdited());
    document.updateChangeCount(platform::kChangeDone);
    document.updateChangeCount(platform::kChangeDone);
    // Two done and one undone leave a count of 1, so the document still counts as edited; the next
    // undo brings it to 0.
    document.updateChangeCount(platform::kChangeUndone);
    EXPECT_TRUE(document.isDocumentEdited());
    document.updateChangeCount(platform::kChangeUndone);
    EXPECT_FALSE(document.isDocumentEdited());

    // Untitled: nothing to save to.
    document.updateChangeCount(platform::kChangeDone);
    EXPECT_FALSE(document.saveDocument());
    EXPECT_TRUE(document.isDocumentEdited());

    document.m_bSucceed = false;
    // A failed write must give the document neither the new name nor a clean state, or unsaved
    // work would look saved.
    EXPECT_FALSE(document.saveDocumentAs("/tmp/a.kvr"));
    EXPECT_TRUE(document.fileName().empty());
    EXPECT_TRUE(document.isDocumentEdited());

    document.m_bSucceed = true;
    EXPECT_TRUE(document.saveDocumentAs("/tmp/a.kvr"));
    EXPECT_EQ(document.fileName(), "/tmp/a.kvr");
    EXPECT_FALSE(document.isDocumentEdited());
    // The display name is the last part of the path, with its extension.
    EXPECT_EQ(document.displayName(), platform::String(u"a.kvr"));
    document.updateChangeCount(platform::kChangeDone);
    EXPECT_TRUE(document.saveDocument());
    EXPECT_EQ(document.m_written, "/tmp/a.kvr");
}

// A controller that shows the document in a window.
class WindowedController : public platform::WindowController
{
public:
    // Returns whatever m_pWindow holds at the moment, so a test can swap the window under a
    // controller that is already attached. The window is not owned.
    platform::Window* documentWindow() const override { return m_pWindow; }
    platform::Window* m_pWindow = nullptr;
};

// The windows of the document show whether it is edited: done, undone, saved; a window made after the
// change takes the mark as it shows.
TEST(PlatformDocumentTest, TheDocumentsWindowsShowTheEditedMark)
{
    RecordingDocument document;
    platform::Window window(platform::Rect{0, 0, 200, 100}, platform::kTitledWindowMask);
    WindowedController controller;
    controller.m_pWindow = &window;
    document.addWindowController(&controller);
    // The count after each step is 1, 2, 1, 0, 1, then 0 by clearing. The third step tells a count
    // from a plain flag: one undo after two changes must leave the mark on.
    const struct
    {
        int change;
        bool bEdited;
    } steps[] = {{platform::kChangeDone, true},   {platform::kChangeDone, true},
                 {platform::kChangeUndone, true}, {platform::kChangeUndone, false},
                 {platform::kChangeDone, true},   {platform::kChangeCleared, false}};
    for (const auto& step : steps)
    {
        document.updateChangeCount(step.change);
        EXPECT_EQ(window.isDocumentEdited(), step.bEdited) << step.change;
    }
    document.updateChangeCount(platform::kChangeDone);
    platform::Window later(platform::Rect{0, 0, 200, 100}, platform::kTitledWindowMask);
    // Swapping the pointer notifies nobody, so the new window starts unmarked until showEditedMark
    // passes the current state on.
    controller.m_pWindow = &later;
    EXPECT_FALSE(later.isDocumentEdited());
    document.showEditedMark();
    EXPECT_TRUE(later.isDocumentEdited());
    // The controller was declared after the document and is destroyed before it, so it is detached
    // while both still exist.
    document.removeWindowController(&controller);
}

TEST(PlatformDocumentTest, OpenTakesTheFileOnlyWhenReadingSucceeds)
{
    RecordingDocument document;
    document.m_bSucceed = false;
    EXPECT_FALSE(document.openFile("/tmp/bad.kvr", "kvr"));
    EXPECT_EQ(document.m_read, "/tmp/bad.kvr");
    // The read was attempted, as m_read shows, but its failure leaves the document untitled.
    EXPECT_TRUE(document.fileName().empty());
    document.m_bSucceed = true;
    EXPECT_TRUE(document.openFile("/tmp/good.kvr", "kvr"));
    EXPECT_EQ(document.fileName(), "/tmp/good.kvr");
    EXPECT_EQ(document.fileType(), "kvr");
}

TEST(PlatformDocumentTest, ControllerKeepsOpenDocumentsAndForgetsClosedOnes)
{
    platform::DocumentController& controller = platform::DocumentController::shared();
    // Other tests in the process share this controller, so sizes are compared with this one and
    // not with zero.
    const size_t before = controller.documents().size();
    platform::WindowController window;
    {
        RecordingDocument document;
        controller.addDocument(&document);
        // Adding a document twice must list it once: before + 1, not before + 2.
        controller.addDocument(&document);
        EXPECT_EQ(controller.documents().size(), before + 1);
        controller.setCurrentDocument(&document);
        document.addWindowController(&window);
        EXPECT_EQ(window.document(), &document);
        // Closing undoes the window link, the current document and the list entry, but does not
        // destroy the document, which is used again below.
        document.close();
        EXPECT_EQ(window.document(), nullptr);
        EXPECT_EQ(controller.currentDocument(), nullptr);
        EXPECT_EQ(controller.documents().size(), before);
        // Listed again so that the end of the block tests the destructor without a close before
        // it.
        controller.addDocument(&document);
    }
    // A destroyed document leaves the controller too.
    EXPECT_EQ(controller.documents().size(), before);
}

TEST(PlatformDocumentTest, UntitledDocumentsAreNumberedFromTheSecond)
{
    RecordingDocument first;
    RecordingDocument second;
    const std::string a = first.displayName().utf8();
    const std::string b = second.displayName().utf8();
    EXPECT_NE(a, b);
    EXPECT_EQ(b.rfind("Untitled", 0), 0u);
    // Asked again after the second document took its name: a name once given must stay.
    EXPECT_EQ(first.displayName().utf8(), a);
}

} // namespace

// One file is one document however its path is written: a link, a relative name or a hard link to
// an open file finds its document; another file, or a path through a folder of the same name
// elsewhere, does not.
TEST(PlatformDocumentTest, TheControllerFindsTheDocumentOfAFileByAnyOfItsNames)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kv_samefile_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "a.kvr") << "a";
    std::ofstream(dir / "b.kvr") << "b";
    // Same name and same contents as the open file, so neither can be what decides.
    std::ofstream(dir / "sub" / "a.kvr") << "a";
    fs::create_symlink(dir / "a.kvr", dir / "link.kvr");
    fs::create_directory_symlink(dir, dir / "sub" / "up");
    // A hard link has no target to resolve; only the identity of the file on disk shows that it is
    // the same one.
    fs::create_hard_link(dir / "a.kvr", dir / "hard.kvr");
    const fs::path savedCwd = fs::current_path();
    // From here "../a.kvr" is the open file and plain "a.kvr" is the other one in sub.
    fs::current_path(dir / "sub");

    platform::DocumentController& controller = platform::DocumentController::shared();
    RecordingDocument document;
    controller.addDocument(&document);
    ASSERT_TRUE(document.openFile(dir / "a.kvr", "kvr"));

    struct Case
    {
        fs::path path;
        bool bSame;
    };
    const Case cases[] = {
        {dir / "a.kvr", true},
        {dir / "link.kvr", true},
        {dir / "hard.kvr", true},
        {"../a.kvr", true},
        {dir / "sub" / ".." / "a.kvr", true},
        {dir / "sub" / "up" / "a.kvr", true},
        {dir / "b.kvr", false},
        {dir / "sub" / "a.kvr", false},
        {"a.kvr", false}, // the one in the working folder
        {dir / "missing.kvr", false},
        {fs::path(), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(platform::isSameFile(dir / "a.kvr", c.path), c.bSame) << c.path;
        EXPECT_EQ(controller.documentForFileName(c.path), c.bSame ? &document : nullptr) << c.path;
    }
    // A file that went away is still its document's, by its resolved path.
    fs::remove(dir / "hard.kvr");
    // With its last hard link gone the file has no identity on disk left to compare, so only the
    // path can match.
    fs::remove(dir / "a.kvr");
    EXPECT_EQ(controller.documentForFileName(dir / "sub" / ".." / "a.kvr"), &document);
    EXPECT_EQ(controller.documentForFileName(dir / "b.kvr"), nullptr);
    // An untitled document is no file's.
    RecordingDocument untitled;
    // Its file name is empty, so a plain comparison with the empty path would find it.
    controller.addDocument(&untitled);
    EXPECT_EQ(controller.documentForFileName(fs::path()), nullptr);

    // The working folder belongs to the whole process and must be left before it is deleted.
    fs::current_path(savedCwd);
    fs::remove_all(dir);
}
