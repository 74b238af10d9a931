// Where new documents start: the stored default template, else the file that the localised data file
// names in the localised "Templates" folder (the build assembles both beside the program).
#include "app/documents/templatemanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "foundation/profile.h"
#include "model/undo/undomanager.h"
#include "platform/application/application.h"
#include "platform/base/bundle.h"
#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "tests/support/document_helpers.h"

namespace fs = std::filesystem;

namespace
{

class TemplateTest : public kvtest::DocumentTest
{
protected:
    void TearDown() override
    {
        KorvantaDocumentController::shared().reset();
        platform::RunLoop::main().runUntilIdle();
        platform::RunLoop::main().reset();
        kvtest::DocumentTest::TearDown();
    }
    platform::VirtualClockScope m_clock;
};

ustring U(const fs::path& path)
{
    return ustring(path.string());
}

} // namespace

TEST_F(TemplateTest, TheDefaultTemplateIsTheLocalisedOneUnlessOneIsStored)
{
    const fs::path folder = platform::Bundle::main().resourcePath() / "en-US" / "Templates";
    EXPECT_EQ(CTemplateManager::GetTemplatesFolder(), U(folder));
    EXPECT_EQ(CTemplateManager::GetDefaultTemplatePath(), U(folder / "default.kvr"));
    EXPECT_TRUE(fs::exists(folder / "default.kvr"));
    EXPECT_FALSE(CTemplateManager::HasDefaultTemplate());

    // A stored empty text is no default template.
    CTemplateManager::SetDefaultTemplate(ustring());
    EXPECT_FALSE(CTemplateManager::HasDefaultTemplate());
    EXPECT_EQ(CTemplateManager::GetDefaultTemplatePath(), U(folder / "default.kvr"));

    // A stored path is used unchanged, wherever it lies and whether or not it exists.
    const ustring elsewhere = U(m_dir / "elsewhere" / "office.kvr");
    CTemplateManager::SetDefaultTemplate(elsewhere);
    EXPECT_TRUE(CTemplateManager::HasDefaultTemplate());
    EXPECT_EQ(CTemplateManager::GetDefaultTemplatePath(), elsewhere);
    EXPECT_EQ(GetProfileString(u"Preferences", u"DefaultTemplate", u""), CString(elsewhere.c_str()));
}

// A new document from a template has no file, no name and no undo history; a missing template
// leaves it empty but usable; the controller's chosen template goes before the default.
TEST_F(TemplateTest, NewDocumentsFromTemplates)
{
    platform::Application::shared().activate();
    auto& controller = KorvantaDocumentController::shared();
    controller.setTemplatePath(fs::absolute("bin/Resources/Samples/red-box.kvr"));
    KorvantaDocument* pDocument = controller.openUntitledDocumentAndDisplay(false);
    EXPECT_TRUE(pDocument->fileName().empty());
    EXPECT_EQ(pDocument->title().utf8(), "untitled");
    EXPECT_FALSE(pDocument->isEmpty());
    EXPECT_TRUE(pDocument->GetModel()->m_loadedPathname.IsEmpty());
    EXPECT_FALSE(pDocument->GetDoc()->GetUndoManager()->CanUndo());

    controller.setTemplatePath(fs::path());
    CTemplateManager::SetDefaultTemplate(U(m_dir / "none.kvr"));
    KorvantaDocument* pEmpty = controller.openUntitledDocumentAndDisplay(false);
    EXPECT_TRUE(pEmpty->isEmpty());
    EXPECT_EQ(controller.currentDocument(), pEmpty);
    platform::Application::shared().reset();
}

// A template is described from its summary: its own name or the file's, its units or the text for
// templates that do not state theirs; a file that cannot be read gives only the fallbacks.
TEST_F(TemplateTest, TemplatesAreDescribedWithoutLoadingThem)
{
    TemplateDescription description;
    const fs::path box = fs::absolute("bin/Resources/Samples/red-box.kvr");
    ASSERT_TRUE(LoadTemplateFileAtPath(box, description));
    EXPECT_EQ(description.name, "red-box");
    EXPECT_FALSE(description.units.empty());
    EXPECT_TRUE(description.tags.has_value());

    std::ofstream(m_dir / "Notes.kvr") << "not a model";
    ASSERT_TRUE(LoadTemplateFileAtPath(m_dir / "Notes.kvr", description));
    EXPECT_EQ(description.name, "Notes");
    EXPECT_EQ(description.units, "Units not stated");
    EXPECT_EQ(description.templateDescription, "");
    EXPECT_FALSE(description.tags.has_value());
    EXPECT_EQ(description.thumbnail, nullptr);
}
