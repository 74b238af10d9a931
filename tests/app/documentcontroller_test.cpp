// The shared document controller: the current document follows the model window in front and the
// application's active state; Save of a file that cannot be written becomes Save As; remembered
// folders that went away are ignored.
#include "app/documentcontroller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/korvantadocument.h"
#include "foundation/supportfolders.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/runloop.h"
#include "tests/support/document_helpers.h"

namespace fs = std::filesystem;

namespace
{

class DocumentControllerTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        platform::RunLoop::main().reset();
        Controller().reset();
        platform::Application::shared().reset();
        platform::Application::shared().activate();
        fs::copy_file("bin/Resources/Samples/red-box.kvr", m_dir / "box.kvr");
        fs::copy_file("bin/Resources/Samples/scenes.kvr", m_dir / "scenes.kvr");
    }
    void TearDown() override
    {
        Controller().reset();
        platform::RunLoop::main().runUntilIdle();
        platform::RunLoop::main().reset();
        platform::Application::shared().reset();
        kvtest::DocumentTest::TearDown();
    }
    static KorvantaDocumentController& Controller() { return KorvantaDocumentController::shared(); }
    KorvantaDocument* Open(const char* name)
    {
        return Controller().openDocumentWithContentsOfFile(m_dir / name, true);
    }

    platform::VirtualClockScope m_clock;
};

} // namespace

// With two model windows, closing the frontmost makes the other's document current once its window
// becomes main; closing both leaves none. An inactive application has no current document.
TEST_F(DocumentControllerTest, TheCurrentDocumentFollowsTheMainModelWindow)
{
    KorvantaDocument* pBox = Open("box.kvr");
    KorvantaDocument* pScenes = Open("scenes.kvr");
    ASSERT_NE(pBox, nullptr);
    ASSERT_NE(pScenes, nullptr);
    EXPECT_EQ(Controller().currentDocument(), pScenes);
    EXPECT_EQ(Controller().documentForWindow(pBox->firstController()->window()), pBox);

    platform::Application::shared().deactivate();
    EXPECT_EQ(Controller().currentDocument(), nullptr);
    EXPECT_EQ(Controller().currentKorvantaDocument(), pScenes);
    platform::Application::shared().activate();

    pScenes->firstController()->window()->performClose(nullptr);
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(Controller().documents().size(), 1u);
    pBox->firstController()->window()->makeKeyAndOrderFront(nullptr);
    EXPECT_EQ(Controller().currentDocument(), pBox);

    pBox->firstController()->window()->performClose(nullptr);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(Controller().documents().empty());
    EXPECT_EQ(Controller().currentDocument(), nullptr);
}

// A file that cannot be read opens no document, and the model layer still hears "On File Open".
TEST_F(DocumentControllerTest, AFileThatCannotBeReadOpensNothing)
{
    std::ofstream(m_dir / "text.kvr") << "text\n";
    EXPECT_EQ(Open("text.kvr"), nullptr);
    EXPECT_EQ(Open("missing.kvr"), nullptr);
    EXPECT_TRUE(Controller().documents().empty());
}

// Save writes in place while the file may be written; a read-only (0444) or never-saved document's
// Save becomes Save As.
TEST_F(DocumentControllerTest, SaveOfAFileThatCannotBeWrittenBecomesSaveAs)
{
    int saveAs = 0;
    Controller().setSaveAsAction([&](KorvantaDocument&) { ++saveAs; });
    KorvantaDocument* pBox = Open("box.kvr");
    ASSERT_NE(pBox, nullptr);
    const auto before = fs::last_write_time(m_dir / "box.kvr");
    pBox->updateChangeCount(platform::kChangeDone);
    Controller().saveDocument();
    EXPECT_EQ(saveAs, 0);
    EXPECT_FALSE(pBox->isDocumentEdited());
    EXPECT_GE(fs::last_write_time(m_dir / "box.kvr"), before);

    fs::permissions(m_dir / "box.kvr",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Controller().saveDocument();
    EXPECT_EQ(saveAs, 1);
    fs::permissions(m_dir / "box.kvr", fs::perms::owner_all);

    Controller().openUntitledDocumentAndDisplay(false);
    Controller().saveDocument();
    EXPECT_EQ(saveAs, 2);
}

// A remembered folder that was deleted is ignored; the texture folder falls back to the local
// support folder's, then to the user's.
TEST_F(DocumentControllerTest, RememberedFoldersAndTheTextureFolder)
{
    const fs::path models = m_dir / "models";
    fs::create_directories(models);
    SetDefaultFolder("Models", models);
    SetDefaultFolder("Models", fs::path()); // stores nothing
    EXPECT_EQ(GetDefaultFolder("Models"), models);
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("Korvanta.DefaultFolder.Models").value_or(""),
              models.string());
    fs::remove(models);
    EXPECT_TRUE(GetDefaultFolder("Models").empty());
    EXPECT_TRUE(GetDefaultFolder("Images").empty());

    const fs::path stored = m_dir / "textures";
    fs::create_directories(stored);
    SetTextureFolder(stored);
    EXPECT_EQ(GetTextureFolder(), stored);
    fs::remove(stored);
    const fs::path user = GetUserSupportPath("Textures");
    ASSERT_EQ(user.string().rfind((m_dir / "data").string(), 0), 0u);
    fs::create_directories(user);
    EXPECT_EQ(GetTextureFolder(), user);
    fs::remove(user);
    EXPECT_TRUE(GetTextureFolder().empty());
}
