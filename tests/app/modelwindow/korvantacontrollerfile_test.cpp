// The model window's document actions: the name a copy is proposed under (files in a temporary
// folder), what the save sheet's answers write, and the component sheet's folder and types.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "app/modelwindow/korvantacontroller.h"
#include "foundation/profile.h"
#include "model/components/component.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/application/filepanel.h"
#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "tests/support/document_helpers.h"

namespace
{

namespace fs = std::filesystem;

class ControllerFileTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        platform::clearFilePanelAnswers();
        m_folder = m_dir / "models";
        fs::create_directories(m_folder);
        m_pDocument = std::make_unique<KorvantaDocument>();
        m_pDocument->makeWindowControllers();
        m_pController = KorvantaController::controllerForDocument(*m_pDocument);
    }
    void TearDown() override
    {
        platform::clearFilePanelAnswers();
        m_pDocument.reset();
        platform::RunLoop::main().reset();
        kvtest::DocumentTest::TearDown();
    }
    void Touch(const std::string& name) { std::ofstream(m_folder / name) << "x"; }
    // Runs saveCopy: for the document's file, cancels the sheet and answers the panel it showed.
    platform::FilePanelRequest ProposeFor(const fs::path& file)
    {
        m_pDocument->platform::Document::setFileName(file);
        platform::pushFilePanelAnswer({platform::kCancelButton, {}});
        const int panels = platform::filePanelCount();
        EXPECT_TRUE(platform::sendAction("saveCopy:", m_pController, nullptr));
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(platform::filePanelCount(), panels + 1);
        return platform::lastFilePanel();
    }
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_folder;
    std::unique_ptr<KorvantaDocument> m_pDocument;
    KorvantaController* m_pController = nullptr;
};

TEST_F(ControllerFileTest, ACopyIsProposedUnderTheFirstNameNotTaken)
{
    const struct
    {
        const char* document;
        std::vector<std::string> existing;
        const char* proposal;
    } rows[] = {
        {"House.kvr", {}, "House copy.kvr"},
        {"House.kvr", {"House.kvr", "House copy.kvr"}, "House copy 2.kvr"},
        {"House copy.kvr", {"House copy.kvr"}, "House copy 2.kvr"},
        {"House copy 7.kvr", {"House copy 7.kvr"}, "House copy 8.kvr"},
        {"House copy 7.kvr", {}, "House copy 7.kvr"},
        {"Plan 2.kvr", {"Plan 2.kvr"}, "Plan 2 copy.kvr"},
        {"Plan2.kvr", {"Plan2.kvr"}, "Plan2 copy.kvr"},
        {"House copy 0.kvr", {}, "House copy.kvr"},
        // Above the highest number the plain copy name is proposed without looking.
        {"House copy 1200.kvr", {"House copy.kvr"}, "House copy.kvr"},
        {"House copy 99999999999999999999.kvr", {"House copy.kvr"}, "House copy.kvr"},
        // Every number up to the highest taken: back to the plain name.
        {"House copy 998.kvr", {"House copy 998.kvr", "House copy 999.kvr"}, "House copy.kvr"},
        {"Housecopy.kvr", {}, "Housecopy copy.kvr"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.document);
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        for (const std::string& name : row.existing)
            Touch(name);
        const platform::FilePanelRequest panel = ProposeFor(m_folder / row.document);
        EXPECT_FALSE(panel.open);
        EXPECT_EQ(panel.nameField.utf8(), row.proposal);
        EXPECT_EQ(panel.directory, m_folder);
        EXPECT_EQ(panel.allowedFileTypes, std::vector<std::string>{"kvr"});
        // Cancelled: nothing written.
        EXPECT_EQ(Listing().size(), row.existing.size());
    }
}

// A base of five characters or fewer, folder included, is used whole; an untitled document proposes
// nothing, in the panel's own start (the user's documents folder, else the home), never the program's
// working folder.
TEST_F(ControllerFileTest, ShortAndMissingNames)
{
    platform::FilePanelRequest panel = ProposeFor("/copy.kvr");
    EXPECT_EQ(panel.nameField.utf8(), "copy copy.kvr");
    EXPECT_EQ(panel.directory, fs::path("/"));
    panel = ProposeFor(" copy.kvr");
    EXPECT_EQ(panel.nameField.utf8(), " copy copy.kvr");
    EXPECT_EQ(panel.directory, platform::defaultFilePanelDirectory());
    panel = ProposeFor(fs::path());
    EXPECT_EQ(panel.nameField.utf8(), "");
    EXPECT_EQ(panel.directory, platform::defaultFilePanelDirectory());
    EXPECT_NE(panel.directory, fs::current_path());
}

// OK writes the copy; the document keeps its own file, and so does its model.
TEST_F(ControllerFileTest, TheCopyIsWrittenAndTheDocumentKeepsItsFile)
{
    const fs::path own = m_folder / "House.kvr";
    ASSERT_TRUE(m_pDocument->saveDocumentAs(own));
    const fs::path copy = m_folder / "House copy.kvr";
    platform::pushFilePanelAnswer({platform::kOKButton, {copy}});
    ASSERT_TRUE(platform::sendAction("saveCopy:", m_pController, nullptr));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(fs::is_regular_file(copy));
    EXPECT_GT(fs::file_size(copy), 0u);
    EXPECT_EQ(m_pDocument->fileName(), own);
    EXPECT_EQ(fs::path(m_pDocument->GetModel()->m_loadedPathname.ToUTF8()), own);
    EXPECT_FALSE(m_pDocument->isDocumentEdited());

    // Edits are in the copy, not in the document's own file: the document stays edited, so closing
    // it still asks.
    m_pDocument->updateChangeCount(platform::kChangeDone);
    const fs::path second = m_folder / "House copy 2.kvr";
    platform::pushFilePanelAnswer({platform::kOKButton, {second}});
    ASSERT_TRUE(platform::sendAction("saveCopy:", m_pController, nullptr));
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(fs::is_regular_file(second));
    EXPECT_EQ(m_pDocument->fileName(), own);
    EXPECT_TRUE(m_pDocument->isDocumentEdited());
}

// Save a Copy leaves the document alone, edited or not: its file, its model's GUID and ModelID, the
// undo manager's file-save mark, its edited state, its autosave file and that file's list entry stay
// as they were. An unedited document's copy holds the bytes of its own file, and a Save after the copy
// writes those bytes again (the clock stands still, so the save time is the same too); an edited
// one's copy holds the edits, which its own file still lacks.
TEST_F(ControllerFileTest, SaveACopyLeavesTheDocumentAlone)
{
    platform::VirtualClockScope clock;
    const auto bytes = [](const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const auto listed = [] { return CString(GetProfileString(u"AutoSave", u"AutoSaveFile", u"")).ToUTF8(); };
    CKorvantaModel* pModel = m_pDocument->GetModel();
    CMacKorvantaDoc* pDoc = m_pDocument->GetDoc();
    BuildIn(pModel);
    CEdge* pEdge = E(P(0, 0, 0), P(1, 0, 0));
    pModel->GetRootComponent()->SetModelID(u"house-model");
    const fs::path own = m_folder / "House.kvr";
    ASSERT_TRUE(m_pDocument->saveDocumentAs(own));
    const std::string saved = bytes(own);
    ASSERT_FALSE(saved.empty());

    for (const bool bEdited : {false, true})
    {
        SCOPED_TRACE(bEdited ? "edited" : "unedited");
        if (bEdited)
        {
            pDoc->GetUndoManager()->StartOperation(21379);
            pEdge->SetSoftAndSmooth(!pEdge->IsSoft(), false);
            pDoc->GetUndoManager()->CommitOperation(0);
            m_pDocument->updateChangeCount(platform::kChangeDone);
            pDoc->DoAutoSave();
            ASSERT_FALSE(pDoc->GetAutoSavePath().IsEmpty());
        }
        const CGuid guid = pModel->GetGuid();
        const CString autosave = pDoc->GetAutoSavePath();
        const std::string list = listed();
        const bool bChanged = pDoc->GetUndoManager()->IsChangedSinceFileSave();
        const fs::path copy = m_folder / (bEdited ? "edited copy.kvr" : "House copy.kvr");
        platform::pushFilePanelAnswer({platform::kOKButton, {copy}});
        ASSERT_TRUE(platform::sendAction("saveCopy:", m_pController, nullptr));
        platform::RunLoop::main().runUntilIdle();

        ASSERT_TRUE(fs::is_regular_file(copy));
        EXPECT_EQ(m_pDocument->fileName(), own);
        EXPECT_EQ(fs::path(pModel->m_loadedPathname.ToUTF8()), own);
        EXPECT_TRUE(pModel->GetGuid() == guid);
        EXPECT_EQ(pModel->GetRootComponent()->GetModelID().ToUTF8(), "house-model");
        EXPECT_EQ(m_pDocument->isDocumentEdited(), bEdited);
        EXPECT_EQ(pDoc->GetUndoManager()->IsChangedSinceFileSave(), bChanged);
        EXPECT_EQ(pDoc->GetAutoSavePath(), autosave);
        EXPECT_EQ(listed(), list);
        if (!autosave.IsEmpty())
        {
            EXPECT_TRUE(fs::is_regular_file(autosave.ToUTF8()));
        }
        EXPECT_EQ(bytes(own), saved);
        if (bEdited)
        {
            EXPECT_NE(bytes(copy), saved);
            KorvantaDocument reader;
            EXPECT_TRUE(reader.openFile(copy, kKorvantaDocumentType));
            EXPECT_EQ(WindowlessCloses([&] { reader.close(); }), 1);
        }
        else
        {
            EXPECT_EQ(bytes(copy), saved);
            ASSERT_TRUE(m_pDocument->saveDocument());
            EXPECT_EQ(bytes(own), saved);
        }
    }
}

// Insert Component opens a sheet for model files in the remembered "Components" folder.
TEST_F(ControllerFileTest, InsertComponentOpensModelFilesInTheComponentsFolder)
{
    SetDefaultFolder("Components", m_folder);
    platform::pushFilePanelAnswer({platform::kCancelButton, {}});
    ASSERT_TRUE(platform::sendAction("insertComponent:", m_pController, nullptr));
    platform::RunLoop::main().runUntilIdle();
    const platform::FilePanelRequest& panel = platform::lastFilePanel();
    EXPECT_TRUE(panel.open);
    EXPECT_EQ(panel.directory, m_folder);
    EXPECT_EQ(panel.nameField.utf8(), "");
    EXPECT_EQ(panel.allowedFileTypes, std::vector<std::string>{"kvr"});
}

} // namespace
