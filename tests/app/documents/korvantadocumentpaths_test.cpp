// Models in folders and under names in any language, and names that are not UTF-8 at all, through every
// road a document's path takes: the open of the command line and of File > Open's panel, Save, Save
// As, Save a Copy, the backup, the autosave and its recovery, the templates; each opens and saves and
// is shown by its real name (a byte that is not UTF-8 as its code), and a file that is not there is
// named in the alert that says so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "app/documents/templatemanager.h"
#include "foundation/filepath.h"
#include "foundation/profile.h"
#include "model/components/component.h"
#include "model/root/korvantamodel.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/application/filepanel.h"
#include "platform/base/pathtext.h"
#include "platform/base/runloop.h"
#include "tests/app/appstart_helpers.h"
#include "tests/support/document_helpers.h"
#include "tools/document/autosavelist.h"

namespace fs = std::filesystem;

namespace
{

struct Name
{
    const char* what;
    std::string file;  // the bytes of the file's name
    std::string shown; // the document's title, in UTF-8
};

const std::vector<Name>& Names()
{
    static const std::vector<Name> names = {
        {"French", "modèle été.kvr", "modèle été"},
        {"Russian", "Модель.kvr", "Модель"},
        {"Chinese", "模型.kvr", "模型"},
        {"an emoji", "🏠.kvr", "🏠"},
        {"spaces and quotes", "my \"best\" 'box'.kvr", "my \"best\" 'box'"},
        {"a leading dash", "-box.kvr", "-box"},
        {"bytes that are not UTF-8", "caf\xE9 \xFF.kvr", "caf\\xE9 \\xFF"},
    };
    return names;
}

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DocumentPathsTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        kvtest::StartApplicationAfresh();
        platform::clearFilePanelAnswers();
        m_folder = m_dir / "Téléchargements" / "Документы 下载";
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        Controller().reset();
        platform::clearFilePanelAnswers();
        platform::RunLoop::main().runUntilIdle();
        platform::RunLoop::main().reset();
        platform::Application::shared().reset();
        kvtest::DocumentTest::TearDown();
    }
    static KorvantaDocumentController& Controller() { return KorvantaDocumentController::shared(); }
    static int Elements(const KorvantaDocument& document)
    {
        return document.GetModel()->GetRootComponent()->GetElementCount();
    }
    // The model's elements all erased: a change every road must carry to the file.
    static void Erase(KorvantaDocument& document)
    {
        document.GetDoc()->Activate();
        document.GetDoc()->SelectAll(nullptr);
        document.GetDoc()->DeleteSelection();
    }
    // Reads the file into a document of its own, as the program's next start would.
    static int ElementsInFile(const fs::path& file)
    {
        KorvantaDocument reread;
        if (!reread.GetDoc()->OpenFile(CStringFromPath(file)))
            return -1;
        return Elements(reread);
    }

    fs::path m_folder;
};

} // namespace

TEST_F(DocumentPathsTest, EveryRoadOpensSavesAndShowsTheRealName)
{
    for (const Name& name : Names())
    {
        SCOPED_TRACE(name.what);
        Controller().reset();
        const fs::path file = m_folder / name.file;
        fs::copy_file("bin/Resources/Samples/red-box.kvr", file, fs::copy_options::overwrite_existing);
        const int alerts = platform::alertCount();

        // The command line's road.
        KorvantaDocument* pDocument = Controller().openDocumentWithContentsOfFile(file, false);
        ASSERT_NE(pDocument, nullptr);
        EXPECT_EQ(platform::alertCount(), alerts) << platform::lastAlert().message.utf8();
        EXPECT_EQ(pDocument->title().utf8(), name.shown);
        EXPECT_EQ(pDocument->displayName().utf8(), name.shown + ".kvr");
        EXPECT_EQ(pDocument->fileName(), file);
        const int elements = Elements(*pDocument);
        ASSERT_GT(elements, 0);

        // Save As starts in the file's folder, not where models were kept last nor the working folder.
        SetDefaultFolder(kModelsFolder, m_dir);
        platform::pushFilePanelAnswer({platform::kCancelButton, {}});
        pDocument->runSaveAsPanel();
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(platform::lastFilePanel().directory, m_folder);
        EXPECT_FALSE(platform::lastFilePanel().open);

        // Autosave beside the file, and its recovery titled for the file.
        Erase(*pDocument);
        pDocument->onAutosave();
        const fs::path autoSave = m_folder / ("AutoSave_" + file.stem().string() + ".kvr");
        EXPECT_EQ(PathFromCString(pDocument->GetDoc()->GetAutoSavePath()), autoSave);
        ASSERT_TRUE(fs::exists(autoSave));
        EXPECT_EQ(ElementsInFile(autoSave), 0);

        // Save: the file gets the change, its previous contents go to the backup, the autosave goes.
        const std::string before = Bytes(file);
        ASSERT_TRUE(pDocument->saveDocument());
        EXPECT_EQ(ElementsInFile(file), 0);
        EXPECT_EQ(Bytes(m_folder / (name.file + "~")), before);
        EXPECT_FALSE(fs::exists(autoSave));

        // Save a Copy leaves the document with its file; Save As moves it to the new one.
        const fs::path copy = m_folder / ("copy " + name.file);
        ASSERT_TRUE(pDocument->writeCopyToFile(copy));
        EXPECT_EQ(ElementsInFile(copy), 0);
        EXPECT_EQ(pDocument->fileName(), file);
        const fs::path saved = m_folder / ("as " + name.file);
        ASSERT_TRUE(pDocument->saveDocumentAs(saved));
        EXPECT_EQ(pDocument->fileName(), saved);
        EXPECT_EQ(pDocument->title().utf8(), "as " + name.shown);
        EXPECT_EQ(ElementsInFile(saved), 0);

        // The recovery of an autosave left by a run that ended without a save.
        pDocument->updateChangeCount(platform::kChangeDone);
        pDocument->onAutosave();
        const fs::path leftOver = m_folder / ("AutoSave_as " + file.stem().string() + ".kvr");
        ASSERT_TRUE(fs::exists(leftOver));
        Controller().reset();
        KorvantaDocument* pRecovered = Controller().openRecoveredAutoSave(leftOver, false);
        ASSERT_NE(pRecovered, nullptr);
        EXPECT_EQ(pRecovered->recoveredFile(), saved);
        // Titled as recovered until it is saved, with the real letters.
        EXPECT_EQ(pRecovered->title().utf8(), "as " + name.shown + " (Recovered)");
        Controller().reset();
        fs::remove(leftOver);

        // File > Open through the panel.
        fs::copy_file("bin/Resources/Samples/red-box.kvr", file, fs::copy_options::overwrite_existing);
        platform::pushFilePanelAnswer({platform::kOKButton, {file}});
        ASSERT_TRUE(Controller().performSelector("openDocument:", nullptr));
        ASSERT_EQ(Controller().documents().size(), 1u);
        EXPECT_EQ(Controller().documents()[0]->fileName(), file);
        EXPECT_EQ(Elements(*Controller().documents()[0]), elements);
        EXPECT_EQ(GetDefaultFolder(kModelsFolder), m_folder);
        Controller().reset();

        // A template of that name gives the name the template list shows.
        TemplateDescription description;
        ASSERT_TRUE(LoadTemplateFileAtPath(file, description));
        EXPECT_EQ(description.name, name.shown);
    }
}

// A file that is not there is named in the alert with the letters of its name.
TEST_F(DocumentPathsTest, AMissingFileIsNamedInItsAlert)
{
    for (const Name& name : Names())
    {
        SCOPED_TRACE(name.what);
        const fs::path file = m_folder / ("gone " + name.file);
        const int alerts = platform::alertCount();
        EXPECT_EQ(Controller().openDocumentWithContentsOfFile(file, false), nullptr);
        ASSERT_EQ(platform::alertCount(), alerts + 1);
        const std::string folder = m_folder.string();
        EXPECT_EQ(platform::lastAlert().message.utf8(),
                  folder + "/gone " + name.shown + ".kvr: no such file");
        EXPECT_TRUE(Controller().documents().empty());
    }
}

// A new model's autosave goes to the data folder, also where the home's and the data folder's names are
// not ASCII, and the autosave list names it as it is.
TEST_F(DocumentPathsTest, ANewModelAutosavesInADataFolderNamedInAnyLanguage)
{
    const fs::path data = m_dir / "Données 数据" / "caf\xE9";
    fs::create_directories(data);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    KorvantaDocument document;
    BuildIn(document.GetModel());
    E(P(0, 0, 0), P(1, 0, 0));
    Erase(document);
    document.onAutosave();
    const fs::path expected = data / "Korvanta" / "Autosave" / "AutoSave_Untitled.kvr";
    EXPECT_EQ(PathFromCString(document.GetDoc()->GetAutoSavePath()), expected);
    EXPECT_TRUE(fs::exists(expected));
    const autosave_list::Entries listed = autosave_list::Read();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(platform::pathFromUnits(autosave_list::ParseEntry(listed.front()).path), expected);
    CKorvantaModel::SetActiveModel(nullptr);
}
