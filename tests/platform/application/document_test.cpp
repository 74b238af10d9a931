#include "platform/application/document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

// A document that records what it was asked to read and write, and can be told to fail.
class RecordingDocument : public platform::Document
{
public:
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
    std::filesystem::path m_read;
    std::filesystem::path m_written;
    bool m_bSucceed = true;
};

TEST(PlatformDocumentTest, ChangeCountFollowsDoneUndoneAndSaves)
{
    RecordingDocument document;
    EXPECT_FALSE(document.isDocumentEdited());
    document.updateChangeCount(platform::kChangeDone);
    document.updateChangeCount(platform::kChangeDone);
    document.updateChangeCount(platform::kChangeUndone);
    EXPECT_TRUE(document.isDocumentEdited());
    document.updateChangeCount(platform::kChangeUndone);
    EXPECT_FALSE(document.isDocumentEdited());

    // Untitled: nothing to save to.
    document.updateChangeCount(platform::kChangeDone);
    EXPECT_FALSE(document.saveDocument());
    EXPECT_TRUE(document.isDocumentEdited());

    document.m_bSucceed = false;
    EXPECT_FALSE(document.saveDocumentAs("/tmp/a.kvr"));
    EXPECT_TRUE(document.fileName().empty());
    EXPECT_TRUE(document.isDocumentEdited());

    document.m_bSucceed = true;
    EXPECT_TRUE(document.saveDocumentAs("/tmp/a.kvr"));
    EXPECT_EQ(document.fileName(), "/tmp/a.kvr");
    EXPECT_FALSE(document.isDocumentEdited());
    EXPECT_EQ(document.displayName(), platform::String(u"a.kvr"));
    document.updateChangeCount(platform::kChangeDone);
    EXPECT_TRUE(document.saveDocument());
    EXPECT_EQ(document.m_written, "/tmp/a.kvr");
}

TEST(PlatformDocumentTest, OpenTakesTheFileOnlyWhenReadingSucceeds)
{
    RecordingDocument document;
    document.m_bSucceed = false;
    EXPECT_FALSE(document.openFile("/tmp/bad.kvr", "kvr"));
    EXPECT_EQ(document.m_read, "/tmp/bad.kvr");
    EXPECT_TRUE(document.fileName().empty());
    document.m_bSucceed = true;
    EXPECT_TRUE(document.openFile("/tmp/good.kvr", "kvr"));
    EXPECT_EQ(document.fileName(), "/tmp/good.kvr");
    EXPECT_EQ(document.fileType(), "kvr");
}

TEST(PlatformDocumentTest, ControllerKeepsOpenDocumentsAndForgetsClosedOnes)
{
    platform::DocumentController& controller = platform::DocumentController::shared();
    const size_t before = controller.documents().size();
    platform::WindowController window;
    {
        RecordingDocument document;
        controller.addDocument(&document);
        controller.addDocument(&document);
        EXPECT_EQ(controller.documents().size(), before + 1);
        controller.setCurrentDocument(&document);
        document.addWindowController(&window);
        EXPECT_EQ(window.document(), &document);
        document.close();
        EXPECT_EQ(window.document(), nullptr);
        EXPECT_EQ(controller.currentDocument(), nullptr);
        EXPECT_EQ(controller.documents().size(), before);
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
    EXPECT_EQ(first.displayName().utf8(), a);
}

} // namespace
