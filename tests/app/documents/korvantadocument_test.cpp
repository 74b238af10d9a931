#include "app/documents/korvantadocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/documents/appservices.h"
#include "app/documents/documentcontroller.h"
#include "app/documents/documentglue.h"
#include "app/documents/mackorvantadoc.h"
#include "app/documents/templatemanager.h"
#include "app/modelwindow/korvantacontroller.h"
#include "foundation/notificationcenter.h"
#include "foundation/profile.h"
#include "model/components/component.h"
#include "model/entity/layermanager.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/application/filepanel.h"
#include "platform/base/clock.h"
#include "platform/base/defaults.h"
#include "platform/base/notifications.h"
#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/popupbutton.h"
#include "platform/views/window.h"
#include "tests/app/appstart_helpers.h"
#include "tests/support/document_helpers.h"
#include "tests/support/recordingview_helpers.h"
#include "tools/document/autosavelist.h"
#include "tools/document/edittexturehelper.h"
#include "view/document/preferences.h"
#include "view/document/shellservices.h"
#include "view/toolmanager.h"

namespace fs = std::filesystem;

namespace
{

constexpr double kMinute = 60.0;

class AutosaveTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        platform::RunLoop::main().reset();
        m_pDocument = std::make_unique<KorvantaDocument>();
        Doc()->Activate();
        BuildIn(Doc()->GetModel());
        m_pEdge = E(P(0, 0, 0), P(1, 0, 0));
    }
    void TearDown() override
    {
        m_pDocument.reset();
        platform::RunLoop::main().reset();
        SetAutoSave(true);
        kvtest::DocumentTest::TearDown();
    }

    CMacKorvantaDoc* Doc() { return m_pDocument->GetDoc(); }
    // One committed change of the document's model.
    void Change(CMacKorvantaDoc* pDoc, CEdge* pEdge)
    {
        pDoc->GetUndoManager()->StartOperation(21379);
        pEdge->SetSoftAndSmooth(!pEdge->IsSoft(), false);
        pDoc->GetUndoManager()->CommitOperation(0);
    }
    void Change() { Change(Doc(), m_pEdge); }
    void SetAutoSave(bool bOn)
    {
        platform::UserDefaults::standard().setString("Korvanta.Preferences.AutoSave", bOn ? "YES" : "NO");
        Preferences::Load();
    }
    fs::path AutosaveFolder() { return m_dir / "data" / "Korvanta" / "Autosave"; }
    // The paths the autosave list names, joined as it joins them.
    std::u16string List()
    {
        autosave_list::Entries paths;
        for (const std::u16string& entry : autosave_list::Read())
            paths.push_back(autosave_list::ParseEntry(entry).path);
        return autosave_list::Join(paths);
    }
    std::u16string U(const fs::path& path)
    {
        return std::u16string(static_cast<LPCTSTR>(CString(path.string().c_str())));
    }
    fs::file_time_type WriteTime(const fs::path& path) { return fs::last_write_time(path); }

    platform::VirtualClockScope m_clock;
    std::unique_ptr<KorvantaDocument> m_pDocument;
    CEdge* m_pEdge = nullptr;
};

TEST_F(AutosaveTest, ChangesWhileTheTimerRunsAreWrittenOnceAtItsEnd)
{
    const fs::path file = AutosaveFolder() / "AutoSave_Untitled.kvr";
    Change();
    EXPECT_TRUE(m_pDocument->hasAutosaveTimer());
    platform::RunLoop::main().advance(4 * kMinute);
    Change();
    platform::RunLoop::main().advance(kMinute - 1);
    EXPECT_FALSE(fs::exists(file));
    platform::RunLoop::main().advance(1);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(List(), U(file));
    EXPECT_FALSE(m_pDocument->hasAutosaveTimer());

    // Nothing changed since: no second write.
    fs::remove(file);
    platform::RunLoop::main().advance(20 * kMinute);
    EXPECT_FALSE(fs::exists(file));

    // The autosaved file reads back as a model.
    Change();
    platform::RunLoop::main().advance(5 * kMinute);
    KorvantaDocument reopened;
    EXPECT_TRUE(reopened.GetDoc()->OpenFile(CString(file.string().c_str())));
}

TEST_F(AutosaveTest, ASavedDocumentAutosavesBesideItAndAGoodSaveDiscards)
{
    const fs::path file = m_dir / "house.kvr";
    ASSERT_TRUE(m_pDocument->saveDocumentAs(file));
    Change();
    platform::RunLoop::main().advance(5 * kMinute);
    const fs::path autosave = m_dir / "AutoSave_house.kvr";
    ASSERT_TRUE(fs::exists(autosave));
    EXPECT_EQ(List(), U(autosave));

    ASSERT_TRUE(m_pDocument->saveDocument());
    EXPECT_FALSE(fs::exists(autosave));
    EXPECT_EQ(List(), u"");
    EXPECT_TRUE(Doc()->GetAutoSavePath().IsEmpty());
}

// An autosave is the only copy of unsaved changes: it goes only when the user decided about them (Don't
// Save); a document closed unasked, as when the program ends some other way, and a cancelled close
// leave it and its list entry for the next start.
TEST_F(AutosaveTest, AnAutosaveStaysUntilTheUserDecides)
{
    const struct
    {
        const char* what;
        bool bAsked; // else closed without asking
        int answer;
        bool bKept;
    } rows[] = {
        {"closed unasked", false, 0, true},
        {"Cancel", true, platform::AlertOther, true},
        {"Don't Save", true, platform::AlertAlternate, false},
    };
    platform::clearAlertAnswers();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The document the last row kept open closes as it goes: a document with no window says so.
        WindowlessCloses([&] { m_pDocument = std::make_unique<KorvantaDocument>(); });
        Doc()->Activate();
        BuildIn(Doc()->GetModel());
        m_pEdge = E(P(0, 0, 0), P(1, 0, 0));
        Change();
        platform::RunLoop::main().advance(5 * kMinute);
        const fs::path autosave = Doc()->GetAutoSavePath().ToUTF8();
        ASSERT_TRUE(fs::exists(autosave));
        const int closes = WindowlessCloses(
            [&]
            {
                if (!row.bAsked)
                    m_pDocument->close();
                else
                {
                    platform::pushAlertAnswer(row.answer);
                    m_pDocument->canCloseDocument(nullptr);
                    platform::RunLoop::main().runUntilIdle();
                }
            });
        EXPECT_EQ(closes, row.bAsked && row.bKept ? 0 : 1); // Cancel keeps the document open
        EXPECT_EQ(fs::exists(autosave), row.bKept);
        EXPECT_EQ(List().find(U(autosave)) != std::u16string::npos, row.bKept) << fs::path(List()).string();
        fs::remove(autosave);
        WriteProfileString(u"AutoSave", u"AutoSaveFile", u"");
    }
}

// A failed autosave interrupts nobody: no alert, a line in the status bar once (until an autosave
// succeeds again), and the changes still count as not kept, so the next interval tries again.
TEST_F(AutosaveTest, AFailedAutosaveSaysSoOnceAndKeepsTheChangesUnkept)
{
    const int alerts = platform::alertCount();
    Change();
    platform::RunLoop::main().advance(5 * kMinute);
    const fs::path autosave = AutosaveFolder() / "AutoSave_Untitled.kvr";
    ASSERT_TRUE(fs::exists(autosave));
    // A file where the folder was: nothing can be written there, whoever runs the test.
    fs::remove_all(AutosaveFolder());
    std::ofstream(AutosaveFolder().string()) << "in the way";

    Change();
    platform::RunLoop::main().advance(5 * kMinute);
    EXPECT_EQ(platform::alertCount(), alerts);
    EXPECT_TRUE(Doc()->GetUndoManager()->IsModifiedSinceSave());
    const std::string said = GetShellState().m_panes[0].ToUTF8();
    EXPECT_EQ(said.rfind("Autosave failed, the changes are not kept yet: " + autosave.string() + ": ", 0), 0u)
        << said;
    EXPECT_EQ(Doc()->GetAutoSaveProblem().ToUTF8(), said);

    // The next failure says nothing new.
    SetStatusPaneText(0, CString(), false, nullptr);
    Change();
    platform::RunLoop::main().advance(5 * kMinute);
    EXPECT_EQ(platform::alertCount(), alerts);
    EXPECT_TRUE(GetShellState().m_panes[0].IsEmpty());

    // Once the folder is back, the next interval keeps the changes.
    fs::remove(AutosaveFolder());
    fs::create_directories(AutosaveFolder());
    Change();
    platform::RunLoop::main().advance(5 * kMinute);
    EXPECT_TRUE(fs::exists(autosave));
    EXPECT_FALSE(Doc()->GetUndoManager()->IsModifiedSinceSave());
    EXPECT_TRUE(Doc()->GetAutoSaveProblem().IsEmpty());
    EXPECT_EQ(platform::alertCount(), alerts);
}

// A model kept in a folder that cannot be written autosaves into the user's autosave folder.
TEST_F(AutosaveTest, AModelInAFolderThatCannotBeWrittenAutosavesInTheAutosaveFolder)
{
    const fs::path locked = m_dir / "locked";
    fs::create_directories(locked);
    ASSERT_TRUE(m_pDocument->saveDocumentAs(locked / "house.kvr"));
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    Change();
    platform::RunLoop::main().advance(5 * kMinute);
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(AutosaveFolder() / "AutoSave_house.kvr"));
    EXPECT_FALSE(fs::exists(locked / "AutoSave_house.kvr"));
    EXPECT_EQ(List(), U(AutosaveFolder() / "AutoSave_house.kvr"));
}

// When the program must end unasked, unsaved changes go to the autosave at once, not at the timer's
// end; nothing is written for a document whose changes are kept already, or with autosave off.
TEST_F(AutosaveTest, EndingUnaskedAutosavesAtOnce)
{
    const fs::path autosave = AutosaveFolder() / "AutoSave_Untitled.kvr";
    SetAutoSave(false);
    Change();
    Doc()->AutoSaveBeforeEnding();
    EXPECT_FALSE(fs::exists(autosave));
    SetAutoSave(true);
    Change();
    Doc()->AutoSaveBeforeEnding();
    ASSERT_TRUE(fs::exists(autosave));
    EXPECT_FALSE(Doc()->GetUndoManager()->IsModifiedSinceSave());
    fs::remove(autosave);
    Doc()->AutoSaveBeforeEnding();
    EXPECT_FALSE(fs::exists(autosave));
    KorvantaDocument reopened;
    Change();
    Doc()->AutoSaveBeforeEnding();
    EXPECT_TRUE(reopened.GetDoc()->OpenFile(CString(autosave.string().c_str())));
}

// A revert reads the file again and tells the window side, with the document as the sender; the
// application's own centre does not carry the window side's name.
TEST_F(AutosaveTest, RevertTellsTheWindowSideFromTheDocument)
{
    const fs::path file = m_dir / "house.kvr";
    ASSERT_TRUE(m_pDocument->saveDocumentAs(file));
    std::vector<const void*> senders;
    int observer = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        &observer, [&](const platform::Notification& n) { senders.push_back(n.object); }, "ModelDidRevert");
    struct ModelCentre : IObserver
    {
        void OnNotify(const char*, void*) override { ++posts; }
        int posts = 0;
    } modelCentre;
    CNotificationCenter::GetInstance()->AddObserver("ModelDidRevert", &modelCentre);

    EXPECT_TRUE(m_pDocument->revertToSaved());
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
    CNotificationCenter::GetInstance()->RemoveObserver(static_cast<IObserver*>(&modelCentre));
    EXPECT_EQ(senders, std::vector<const void*>{m_pDocument.get()});
    EXPECT_EQ(modelCentre.posts, 0);
}

TEST_F(AutosaveTest, ASecondUntitledDocumentTakesTheNextNumber)
{
    KorvantaDocument second;
    CEdge* pOther = nullptr;
    {
        BuildIn(second.GetDoc()->GetModel());
        pOther = E(P(0, 0, 0), P(2, 0, 0));
    }
    Change();
    second.GetDoc()->Activate();
    Change(second.GetDoc(), pOther);
    platform::RunLoop::main().advance(5 * kMinute);
    const fs::path first = AutosaveFolder() / "AutoSave_Untitled.kvr";
    const fs::path next = AutosaveFolder() / "AutoSave_Untitled_1.kvr";
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(next));
    EXPECT_EQ(List(), U(first) + u";" + U(next));

    // Dropping the first entry (its document closed with Don't Save) leaves its ";" and the second one
    // still found.
    platform::clearAlertAnswers();
    platform::pushAlertAnswer(platform::AlertAlternate);
    EXPECT_EQ(WindowlessCloses(
                  [&]
                  {
                      m_pDocument->canCloseDocument(nullptr);
                      platform::RunLoop::main().runUntilIdle();
                  }),
              1);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(List(), u";" + U(next));
    EXPECT_EQ(second.GetDoc()->FindAutoSaveFile(nullptr), CString(next.string().c_str()));
    EXPECT_EQ(List(), u"");
}

TEST_F(AutosaveTest, EntriesCompareWholeAndSemicolonsLeaveTheName)
{
    // A listed path that merely contains the candidate does not take its name.
    const fs::path longer = AutosaveFolder() / "AutoSave_Untitled.kvr.old";
    WriteProfileString(u"AutoSave", u"AutoSaveFile", CString(longer.string().c_str()));
    EXPECT_EQ(Doc()->BuildAutoSavePath(),
              CString((AutosaveFolder() / "AutoSave_Untitled.kvr").string().c_str()));

    Doc()->GetModel()->m_title = CString(u"plan;b.KVR");
    EXPECT_EQ(Doc()->BuildAutoSavePath(),
              CString((AutosaveFolder() / "AutoSave_plan_b.kvr").string().c_str()));
}

TEST_F(AutosaveTest, AFireDuringAnOpenOperationWritesAtItsCommit)
{
    const fs::path file = AutosaveFolder() / "AutoSave_Untitled.kvr";
    Change();
    Doc()->GetUndoManager()->StartOperation(21379);
    m_pEdge->SetSoftAndSmooth(false, true);
    platform::RunLoop::main().advance(5 * kMinute);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(Doc()->IsAutoSavePending());
    Doc()->GetUndoManager()->CommitOperation(0);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(Doc()->IsAutoSavePending());
    // The commit was a change: the timer runs again.
    EXPECT_TRUE(m_pDocument->hasAutosaveTimer());
}

TEST_F(AutosaveTest, AutosaveOffWritesNothing)
{
    SetAutoSave(false);
    Change();
    EXPECT_FALSE(m_pDocument->hasAutosaveTimer());
    platform::RunLoop::main().advance(30 * kMinute);
    EXPECT_FALSE(fs::exists(AutosaveFolder() / "AutoSave_Untitled.kvr"));
    EXPECT_EQ(List(), u"");
}

TEST_F(AutosaveTest, DisableAutoSaveLeavesCommittedChangesStartingTheTimer)
{
    platform::UserDefaults::standard().setBool("DisableAutoSave", true);
    KorvantaDocument document;
    EXPECT_FALSE(document.GetDoc()->IsAutoSaveAllowed());
    document.GetDoc()->Activate();
    BuildIn(document.GetDoc()->GetModel());
    CEdge* pEdge = E(P(0, 0, 0), P(3, 0, 0));
    Change(document.GetDoc(), pEdge);
    EXPECT_TRUE(document.hasAutosaveTimer());
    document.stopAutosaveTimer();
    document.GetDoc()->Undo();
    EXPECT_FALSE(document.hasAutosaveTimer());
}

TEST(KorvantaControllerTest, ViewsOfAModelAreFoundAndRedrawn)
{
    platform::VirtualClockScope clock;
    KorvantaDocument document;
    KorvantaDocument other;
    kvtest::RecordingView view;
    kvtest::RecordingView otherView;
    KorvantaController controller;
    KorvantaController otherController;
    // A view's controller is found through the view's model.
    view.SetModel(document.GetModel());
    otherView.SetModel(other.GetModel());
    controller.setView(&view);
    otherController.setView(&otherView);
    document.addWindowController(&controller);
    other.addWindowController(&otherController);

    EXPECT_EQ(FindViewForModel(document.GetModel()), &view);
    EXPECT_EQ(KorvantaController::controllerForView(&otherView), &otherController);
    controller.windowDidBecomeMain();
    EXPECT_EQ(CKorvantaModel::GetActiveModel(), document.GetModel());
    EXPECT_EQ(FindKorvantaDocumentForModel(nullptr), &document);
    EXPECT_EQ(platform::DocumentController::shared().currentDocument(), &document);

    const int before = view.log.Count("Invalidate");
    const int otherBefore = otherView.log.Count("Invalidate");
    InvalidateModelViews(document.GetModel());
    EXPECT_EQ(view.log.Count("Invalidate"), before + 1);
    EXPECT_EQ(otherView.log.Count("Invalidate"), otherBefore);
    // The windows close before their controllers go, and let go of the views they made active.
    controller.windowWillClose();
    otherController.windowWillClose();
    CToolManager::SetCurrent(nullptr);
    CKorvantaModel::SetActiveModel(nullptr);
}

// ---- documents and their files

class DocumentFileTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        kvtest::StartApplicationAfresh();
        m_pDocument = std::make_unique<KorvantaDocument>();
        m_pDocument->GetDoc()->Activate();
        BuildIn(m_pDocument->GetModel());
        E(P(0, 0, 0), P(1, 0, 0));
    }
    void TearDown() override
    {
        m_pDocument.reset();
        kvtest::EndApplication();
        CVersionInfo::SetFileVersion(7000);
        kvtest::DocumentTest::TearDown();
    }

    // The major version of the file as read back.
    int MajorVersionOf(const fs::path& path)
    {
        auto* pModel = new CKorvantaModel;
        EXPECT_TRUE(pModel->LoadFile(CString(path.string().c_str())));
        const int major = pModel->GetVersion().m_major;
        pModel->Release();
        return major;
    }

    platform::VirtualClockScope m_clock;
    std::unique_ptr<KorvantaDocument> m_pDocument;
};

// An observer of the model layer's notifications, in the order they come.
struct NameLog : IObserver
{
    explicit NameLog(std::initializer_list<const char*> names) : m_names(names)
    {
        for (const char* name : m_names)
            CNotificationCenter::GetInstance()->AddObserver(name, this);
    }
    ~NameLog() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    void OnNotify(const char* name, void*) override { log.push_back(name); }
    std::vector<const char*> m_names;
    std::vector<std::string> log;
};

TEST_F(DocumentFileTest, TitlesOfFilesAndOfAnUntitledDocument)
{
    EXPECT_EQ(m_pDocument->title().utf8(), "untitled");
    const struct
    {
        const char* path;
        const char* title;
    } cases[] = {
        {"/models/Box.KVR", "Box"},
        {"/models/box.kvr", "box"},
        {"/models/house.kvrkmz", "house.kvrkmz"},
        {"/models/notes.kvr.txt", "notes.kvr.txt"},
        {"/models/.kvr", ""},
        {"kvr", "kvr"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayNameOfPath(c.path).utf8(), c.title) << c.path;
}

// The file version of a save comes from the save panel's choice, which stays until the panel is
// prepared again; a document that never showed the panel writes the current version.
TEST_F(DocumentFileTest, SaveAsChoiceStaysForLaterSaves)
{
    const fs::path first = m_dir / "first.kvr";
    ASSERT_TRUE(m_pDocument->saveDocumentAs(first));
    EXPECT_EQ(MajorVersionOf(first), 7);

    const fs::path old = m_dir / "old.kvr";
    m_pDocument->prepareSavePanel();
    m_pDocument->setSaveAsTypeIndex(3);
    ASSERT_TRUE(m_pDocument->saveDocumentAs(old));
    EXPECT_EQ(MajorVersionOf(old), 4);
    fs::remove(old);
    ASSERT_TRUE(m_pDocument->saveDocument());
    EXPECT_EQ(MajorVersionOf(old), 4);
    EXPECT_FALSE(m_pDocument->isDocumentEdited());

    ASSERT_TRUE(m_pDocument->writeToCurrentFile(old, kKorvantaDocumentType));
    EXPECT_EQ(MajorVersionOf(old), 7);
    m_pDocument->prepareSavePanel();
    ASSERT_TRUE(m_pDocument->saveDocument());
    EXPECT_EQ(MajorVersionOf(old), 7);

    const int versions[][2] = {{0, 7000}, {1, 6000}, {2, 5000}, {3, 4000}, {4, 3000}, {5, 7000}, {-1, 7000}};
    for (const auto& v : versions)
        EXPECT_EQ(FileVersionForSaveAsIndex(v[0]), v[1]) << v[0];
}

// The save panel opens in the remembered "Models" folder, with the custom icon check as the user left
// it and the current file version chosen.
TEST_F(DocumentFileTest, TheSavePanelStartsWhereModelsWereKept)
{
    const fs::path models = m_dir / "models";
    fs::create_directories(models);
    SetDefaultFolder(kModelsFolder, models);
    m_pDocument->onCustomIconChecked(true);
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey("CreateCustomIcon"));

    KorvantaDocument other;
    platform::SavePanel panel;
    other.setSaveAsTypeIndex(2);
    other.prepareSavePanel(&panel);
    EXPECT_EQ(panel.directory(), models);
    EXPECT_TRUE(other.customIconChecked());
    EXPECT_EQ(other.saveAsTypeIndex(), 0);

    m_pDocument->onCustomIconChecked(false);
    fs::remove(models); // a remembered folder that went away is not offered
    other.prepareSavePanel(&panel);
    EXPECT_TRUE(panel.directory().empty());
    EXPECT_FALSE(other.customIconChecked());
    EXPECT_EQ(WindowlessCloses([&] { other.close(); }), 1);
}

// Save As through the panel: the accessory view below it offers the file versions newest first and
// the custom icon box; the version chosen there is the one written, and the chosen name becomes the
// document's file.
TEST_F(DocumentFileTest, SaveAsWritesTheVersionChosenInThePanelsAccessory)
{
    auto& controller = KorvantaDocumentController::shared();
    KorvantaDocument* pDocument = controller.openUntitledDocumentAndDisplay(true);
    BuildIn(pDocument->GetModel());
    E(P(0, 0, 0), P(0, 3, 0));
    pDocument->updateChangeCount(platform::kChangeDone);

    const struct
    {
        int index;
        int major;
    } rows[] = {{2, 5}, {4, 3}, {0, 7}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.index);
        const fs::path file = m_dir / ("chosen" + std::to_string(row.major));
        platform::FilePanelAnswer answer{platform::kOKButton, {file}};
        std::vector<std::string> titles;
        answer.inAccessory = [&](platform::View* pAccessory)
        {
            ASSERT_NE(pAccessory, nullptr);
            for (platform::View* pView : pAccessory->subviews())
                if (auto* pCombo = dynamic_cast<platform::PopUpButton*>(pView))
                {
                    EXPECT_EQ(pCombo->indexOfSelectedItem(), 0); // each panel starts at the current one
                    for (int i = 0; i < pCombo->numberOfItems(); ++i)
                        titles.push_back(pCombo->itemAtIndex(i)->title().utf8());
                    pCombo->selectItemAtIndex(row.index);
                }
        };
        platform::pushFilePanelAnswer(answer);
        ASSERT_TRUE(pDocument->performSelector("saveDocumentAs:", nullptr));
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(titles, (std::vector<std::string>{"Korvanta 7", "Korvanta 6", "Korvanta 5", "Korvanta 4",
                                                    "Korvanta 3"}));
        EXPECT_FALSE(platform::lastFilePanel().open);
        EXPECT_EQ(platform::lastFilePanel().allowedFileTypes, std::vector<std::string>{"kvr"});
        EXPECT_EQ(platform::lastFilePanel().accessoryView, pDocument->savePanelAccessoryView());
        const fs::path saved = m_dir / ("chosen" + std::to_string(row.major) + ".kvr");
        EXPECT_EQ(pDocument->fileName(), saved);
        EXPECT_FALSE(pDocument->isDocumentEdited());
        EXPECT_EQ(MajorVersionOf(saved), row.major);
    }

    // The box stores its state as the user leaves it.
    platform::Button* pCheck = pDocument->customIconCheck();
    ASSERT_NE(pCheck, nullptr);
    pCheck->setState(platform::kOnState);
    ASSERT_TRUE(pDocument->performSelector("onCustomIconChecked:", pCheck));
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey("CreateCustomIcon"));
    pCheck->setState(platform::kOffState);
    ASSERT_TRUE(pDocument->performSelector("onCustomIconChecked:", pCheck));
    EXPECT_FALSE(platform::UserDefaults::standard().boolForKey("CreateCustomIcon"));

    // Closing lets go of the accessory view and of the print options.
    pDocument->printOptions();
    ASSERT_NE(pDocument->currentPrintOptions(), nullptr);
    pDocument->close();
    EXPECT_EQ(pDocument->savePanelAccessoryView(), nullptr);
    EXPECT_EQ(pDocument->currentPrintOptions(), nullptr);
}

// A Save As that cannot write says which file and why, and leaves the document as it was: its file,
// its edits and its version choice.
TEST_F(DocumentFileTest, SaveAsWhereNothingCanBeWrittenSaysSoAndKeepsTheDocument)
{
    const fs::path own = m_dir / "own.kvr";
    ASSERT_TRUE(m_pDocument->saveDocumentAs(own));
    m_pDocument->updateChangeCount(platform::kChangeDone);
    const fs::path locked = m_dir / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const bool bRoot = ::geteuid() == 0;
    const struct
    {
        const char* what;
        fs::path target;
        bool bRun;
    } rows[] = {
        {"a folder of the system", "/proc/model.kvr", true},
        {"a folder without write permission", locked / "model.kvr", !bRoot},
    };
    for (const auto& row : rows)
    {
        if (!row.bRun)
            continue;
        SCOPED_TRACE(row.what);
        platform::clearAlertAnswers();
        const int shown = platform::alertCount();
        platform::FilePanelAnswer answer{platform::kOKButton, {row.target}};
        answer.inAccessory = [](platform::View*) {};
        platform::pushFilePanelAnswer(answer);
        m_pDocument->runSaveAsPanel();
        platform::RunLoop::main().runUntilIdle();
        ASSERT_EQ(platform::alertCount(), shown + 1);
        EXPECT_EQ(platform::lastAlert().message.utf8().rfind(row.target.string() + ": ", 0), 0u)
            << platform::lastAlert().message.utf8();
        EXPECT_FALSE(fs::exists(row.target));
        EXPECT_EQ(m_pDocument->fileName(), own);
        EXPECT_TRUE(m_pDocument->isDocumentEdited());
        EXPECT_EQ(fs::path(m_pDocument->GetModel()->m_loadedPathname.ToUTF8()), own);
    }
    fs::permissions(locked, fs::perms::owner_all);
}

// The close sheet's Save of an untitled document runs Save As; the window closes once that saved,
// and stays when the panel was cancelled.
TEST_F(DocumentFileTest, SaveInTheCloseSheetOfAnUntitledDocumentSavesAsAndThenCloses)
{
    auto& controller = KorvantaDocumentController::shared();
    controller.setSaveAsAction([](KorvantaDocument& document) { document.runSaveAsPanel(); });
    platform::clearAlertAnswers();
    const struct
    {
        const char* what;
        int panel;
        bool bClosed;
    } rows[] = {{"cancelled", platform::kCancelButton, false}, {"saved", platform::kOKButton, true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        KorvantaDocument* pDocument = controller.openUntitledDocumentAndDisplay(true);
        pDocument->updateChangeCount(platform::kChangeDone);
        platform::Window* pWindow = pDocument->firstWindowController()->window();
        const fs::path file = m_dir / (std::string(row.what) + ".kvr");
        platform::pushAlertAnswer(platform::AlertDefault);
        platform::pushFilePanelAnswer({row.panel, {file}});
        pWindow->performClose(nullptr);
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(fs::exists(file), row.bClosed);
        const std::vector<KorvantaDocument*> open = controller.documents();
        EXPECT_EQ(std::find(open.begin(), open.end(), pDocument) == open.end(), row.bClosed);
        if (!row.bClosed)
        {
            EXPECT_TRUE(pWindow->isVisible());
            EXPECT_TRUE(pDocument->isDocumentEdited());
            // A later close that is answered Don't Save closes it without a word about Save As.
            platform::pushAlertAnswer(platform::AlertAlternate);
            pWindow->performClose(nullptr);
            platform::RunLoop::main().runUntilIdle();
        }
    }
    EXPECT_TRUE(controller.documents().empty());
    controller.setSaveAsAction(nullptr);
}

// A quit's review of the edited documents: Save of an untitled one runs Save As, and once that saved,
// the next edited document is asked; Cancel in the panel stops the review with both left open.
TEST_F(DocumentFileTest, AQuitGoesOnToTheNextDocumentOnceAnUntitledOneIsSavedAs)
{
    auto& controller = KorvantaDocumentController::shared();
    controller.setSaveAsAction([](KorvantaDocument& document) { document.runSaveAsPanel(); });
    const fs::path other = m_dir / "other.kvr";
    ASSERT_TRUE(m_pDocument->saveDocumentAs(other));
    // One document per file: the window below reads it anew.
    m_pDocument.reset();
    const struct
    {
        const char* what;
        int panel;
        bool bAllClosed;
        int asked;
    } rows[] = {{"named", platform::kOKButton, true, 2},
                {"panel cancelled", platform::kCancelButton, false, 1}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        platform::clearAlertAnswers();
        platform::clearFilePanelAnswers();
        KorvantaDocument* pUntitled = controller.openUntitledDocumentAndDisplay(true);
        pUntitled->updateChangeCount(platform::kChangeDone);
        KorvantaDocument* pOther = controller.openDocumentWithContentsOfFile(other, true);
        ASSERT_NE(pOther, nullptr);
        pOther->updateChangeCount(platform::kChangeDone);
        const fs::path named = m_dir / (std::string(row.what) + ".kvr");
        platform::pushAlertAnswer(platform::AlertDefault);
        platform::pushFilePanelAnswer({row.panel, {named}});
        platform::pushAlertAnswer(platform::AlertAlternate);
        const int shown = platform::alertCount();
        std::vector<bool> done;
        platform::DocumentController::shared().reviewUnsavedDocuments([&done](bool bAll)
                                                                      { done.push_back(bAll); });
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(done, std::vector<bool>{row.bAllClosed});
        EXPECT_EQ(platform::alertCount(), shown + row.asked);
        EXPECT_EQ(fs::exists(named), row.bAllClosed);
        EXPECT_EQ(controller.documents().empty(), row.bAllClosed);
        controller.closeAllDocuments();
        platform::RunLoop::main().runUntilIdle();
    }
    platform::clearAlertAnswers();
    controller.setSaveAsAction(nullptr);
}

// Two windows on one file would undo each other's saves: Save As onto a file another window has open,
// by whatever name, is refused with a word naming that window, and nothing is written.
TEST_F(DocumentFileTest, SaveAsOntoAFileAnotherWindowHasOpenIsRefused)
{
    auto& controller = KorvantaDocumentController::shared();
    const fs::path first = m_dir / "first.kvr";
    const fs::path second = m_dir / "second.kvr";
    ASSERT_TRUE(m_pDocument->saveDocumentAs(first));
    ASSERT_TRUE(m_pDocument->saveDocumentAs(second));
    m_pDocument.reset();
    fs::create_symlink(second, m_dir / "link.kvr");
    KorvantaDocument* pFirst = controller.openDocumentWithContentsOfFile(first, true);
    KorvantaDocument* pSecond = controller.openDocumentWithContentsOfFile(second, true);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    const std::string window = pSecond->firstWindowController()->window()->title().utf8();
    pFirst->updateChangeCount(platform::kChangeDone);
    const auto bytes = [](const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string before = bytes(second);
    platform::clearAlertAnswers();
    for (const fs::path& target : {second, m_dir / "link.kvr"})
    {
        SCOPED_TRACE(target.string());
        const int shown = platform::alertCount();
        platform::pushFilePanelAnswer({platform::kOKButton, {target}});
        pFirst->runSaveAsPanel();
        platform::RunLoop::main().runUntilIdle();
        ASSERT_EQ(platform::alertCount(), shown + 1);
        const std::string message = platform::lastAlert().message.utf8();
        EXPECT_EQ(message.rfind(target.string() + ": ", 0), 0u) << message;
        EXPECT_NE(message.find("\u201C" + window + "\u201D"), std::string::npos) << message;
        EXPECT_EQ(bytes(second), before);
        EXPECT_EQ(pFirst->fileName(), first);
        EXPECT_TRUE(pFirst->isDocumentEdited());
    }
    // Its own file is no other window's.
    EXPECT_TRUE(pFirst->saveDocumentAs(first));
    EXPECT_FALSE(pFirst->isDocumentEdited());
}

// The globe viewer's layers count only together.
TEST_F(DocumentFileTest, OrviniaLayersCountOnlyBothTogether)
{
    const struct
    {
        std::vector<const char16_t*> layers;
        bool bHas;
    } rows[] = {
        {{}, false},
        {{u"Orvinia Terrain"}, false},
        {{u"Orvinia Snapshot"}, false},
        {{u"Orvinia Terrain", u"Orvinia Snapshot"}, true},
        {{u"Orvinia Snapshot", u"Other", u"Orvinia Terrain"}, true},
    };
    for (const auto& row : rows)
    {
        KorvantaDocument document;
        {
            // Layers a file brought, made outside any undo operation.
            CUndoSuspend suspend(true);
            for (const char16_t* name : row.layers)
                document.GetModel()->GetRootComponent()->GetLayerManager()->AddLayer(name);
        }
        EXPECT_EQ(document.hasOrviniaLayers(), row.bHas) << row.layers.size();
        EXPECT_EQ(WindowlessCloses([&] { document.close(); }), 1);
    }
}

// Saved under another name the model becomes another model: new GUID, no "ModelID"; saving under
// the same name keeps both.
TEST_F(DocumentFileTest, ARenameGivesANewGuidAndDropsTheModelId)
{
    CKorvantaModel* pModel = m_pDocument->GetModel();
    pModel->GetRootComponent()->SetModelID(u"3dw-123");
    NameLog names({"Model Name Changed"});
    ASSERT_TRUE(m_pDocument->saveDocumentAs(m_dir / "a.kvr"));
    const CGuid first = pModel->GetGuid();
    EXPECT_EQ(pModel->GetRootComponent()->GetModelID(), CString(u"3dw-123")); // a first name
    ASSERT_TRUE(m_pDocument->saveDocumentAs(m_dir / "a.kvr"));
    EXPECT_EQ(pModel->GetGuid(), first);
    EXPECT_EQ(pModel->GetRootComponent()->GetModelID(), CString(u"3dw-123"));
    EXPECT_EQ(m_pDocument->title().utf8(), "a");

    ASSERT_TRUE(m_pDocument->saveDocumentAs(m_dir / "b.kvr"));
    EXPECT_NE(pModel->GetGuid(), first);
    EXPECT_TRUE(pModel->GetRootComponent()->GetModelID().IsEmpty());
    EXPECT_EQ(m_pDocument->title().utf8(), "b");
    EXPECT_EQ(names.log.size(), 3u);
}

// A model of an older major file version sets the warning unless the user suppressed it for the
// current one; a text that does not read as a version suppresses it too.
TEST_F(DocumentFileTest, OlderFilesSetTheVersionWarning)
{
    const fs::path six = m_dir / "six.kvr";
    const fs::path seven = m_dir / "seven.kvr";
    m_pDocument->setSaveAsTypeIndex(1);
    ASSERT_TRUE(m_pDocument->saveDocumentAs(six));
    m_pDocument->setSaveAsTypeIndex(0);
    ASSERT_TRUE(m_pDocument->saveDocumentAs(seven));
    auto& defaults = platform::UserDefaults::standard();
    const struct
    {
        const char* suppressed; // null: not stored
        fs::path file;
        bool warning;
    } cases[] = {
        {nullptr, six, true}, {"7.0.0", six, false}, {"6.9.9", six, true},    {"8.1.0", six, false},
        {"x", six, true},     {"soon", six, false},  {nullptr, seven, false},
    };
    for (const auto& c : cases)
    {
        if (c.suppressed)
            defaults.setString("SuppressVersionWarning", c.suppressed);
        else
            defaults.removeKey("SuppressVersionWarning");
        KorvantaDocument document;
        ASSERT_TRUE(document.openFile(c.file, kKorvantaDocumentType));
        EXPECT_EQ(document.shouldShowVersionWarning(), c.warning)
            << (c.suppressed ? c.suppressed : "(none)") << " " << c.file.filename();
        EXPECT_EQ(WindowlessCloses([&] { document.close(); }), 1);
    }
    defaults.removeKey("SuppressVersionWarning");
    m_pDocument->verWarningEnd(1);
    EXPECT_FALSE(defaults.hasKey("SuppressVersionWarning"));
    m_pDocument->verWarningEnd(0);
    EXPECT_EQ(defaults.stringForKey("SuppressVersionWarning").value_or(""), "7.0.0");
}

// A KMZ package answers at once, with a new untitled document; its import, on the next turn, goes to
// the plug-ins' importers, of which this program has none: the document stays empty.
TEST_F(DocumentFileTest, KmzAnswersAtOnceAndImportsOnTheNextTurn)
{
    const fs::path package = m_dir / "site.kvrkmz";
    EXPECT_TRUE(m_pDocument->readFromFile(package, kKorvantaKmzType));
    ASSERT_EQ(KorvantaDocumentController::shared().documents().size(), 1u);
    KorvantaDocument* pNew = KorvantaDocumentController::shared().documents()[0];
    EXPECT_EQ(pNew->fileType(), kKorvantaKmzType);
    EXPECT_TRUE(pNew->isEmpty());
    EXPECT_EQ(KorvantaDocumentController::shared().currentDocument(), pNew);
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(KorvantaDocumentController::shared().documents().size(), 1u);
    EXPECT_EQ(KorvantaDocumentController::shared().documents()[0], pNew);
    EXPECT_TRUE(pNew->isEmpty());
    // The package's document has no window: its close says so.
    EXPECT_EQ(WindowlessCloses([] { KorvantaDocumentController::shared().closeAllDocuments(); }), 1);
}

TEST_F(DocumentFileTest, RevertPostsModelDidRevertThenOnFileOpen)
{
    const fs::path file = m_dir / "house.kvr";
    ASSERT_TRUE(m_pDocument->saveDocumentAs(file));
    E(P(0, 0, 0), P(0, 1, 0));
    // The revert is the window side's news, the open the model layer's: one log in their order.
    NameLog names({"On File Open", "On File New"});
    platform::NotificationCenter::defaultCenter().addObserver(
        this, [&](const platform::Notification& n) { names.log.push_back(n.name); }, "ModelDidRevert");
    ASSERT_TRUE(m_pDocument->revertToSaved());
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(names.log, (std::vector<std::string>{"ModelDidRevert", "On File Open"}));
}

// File > Revert of an edited model asks first: Cancel and Escape keep the edit, Revert reads the file.
TEST_F(DocumentFileTest, RevertOfAnEditedModelAsksFirst)
{
    const fs::path file = m_dir / "house.kvr";
    ASSERT_TRUE(m_pDocument->saveDocumentAs(file));
    const struct
    {
        const char* what;
        int answer;
        bool bReverted;
    } rows[] = {
        {"Cancel", platform::AlertAlternate, false},
        {"Escape (the close button)", platform::AlertEscape, false},
        {"Revert", platform::AlertDefault, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        if (!m_pDocument->isDocumentEdited())
        {
            E(P(0, 0, 0), P(0, 1, 0));
            m_pDocument->updateChangeCount(platform::kChangeDone);
        }
        const size_t edges = m_pDocument->GetModel()->GetRootComponent()->GetElements().size();
        platform::clearAlertAnswers();
        platform::pushAlertAnswer(row.answer);
        const int shown = platform::alertCount();
        m_pDocument->revertDocumentToSaved();
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(platform::alertCount(), shown + 1);
        EXPECT_NE(platform::lastAlert().title.utf8().find("house"), std::string::npos);
        EXPECT_EQ(m_pDocument->isDocumentEdited(), !row.bReverted);
        EXPECT_EQ(m_pDocument->GetModel()->GetRootComponent()->GetElements().size() < edges, row.bReverted);
    }
}

// Loading and failing: "willLoadModel" and "didLoadModel" come around every read, even a failed one.
TEST_F(DocumentFileTest, LoadNotificationsComeAroundEveryRead)
{
    std::vector<std::string> posted;
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {"willLoadModel", "didLoadModel"})
        center.addObserver(
            this, [&](const platform::Notification& n) { posted.push_back(n.name); }, name);
    const fs::path text = m_dir / "text.kvr";
    std::ofstream(text) << "not a model\n";
    platform::pushAlertAnswer(platform::AlertDefault);
    KorvantaDocument document;
    EXPECT_FALSE(document.openFile(text, kKorvantaDocumentType));
    EXPECT_EQ(platform::lastAlert().message.utf8(), text.string() + ": This file is not a Korvanta model.");
    EXPECT_EQ(posted, (std::vector<std::string>{"willLoadModel", "didLoadModel"}));
    center.removeObserver(this);
}

// Closing detaches the tool manager from the model window and leaves the controller; the window
// goes too.
TEST_F(DocumentFileTest, CloseDetachesTheToolManager)
{
    KorvantaDocument* pDocument = KorvantaDocumentController::shared().openUntitledDocumentAndDisplay(true);
    KorvantaController* pController = KorvantaController::controllerForDocument(*pDocument);
    ASSERT_NE(pController, nullptr);
    EXPECT_EQ(pController->toolManager(), pDocument->GetDoc()->GetToolManager());
    ASSERT_NE(pController->window(), nullptr);
    EXPECT_EQ(pController->window()->title().utf8(), "untitled - Korvanta");
    EXPECT_TRUE(pController->window()->isVisible());
    pDocument->close();
    EXPECT_EQ(pController->toolManager(), nullptr);
    EXPECT_FALSE(pController->window()->isVisible());
    EXPECT_TRUE(KorvantaDocumentController::shared().documents().empty());
    EXPECT_EQ(KorvantaDocumentController::shared().currentDocument(), nullptr);
    platform::RunLoop::main().runUntilIdle(); // destroyed now

    // Without a window controller the assertion is printed and the close goes on.
    testing::internal::CaptureStderr();
    m_pDocument->close();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("controller != nil"), std::string::npos);
    EXPECT_TRUE(m_pDocument->isEmpty());
}

TEST_F(DocumentFileTest, ASecondAutosaveTimerKeepsTheFirst)
{
    m_pDocument->startAutosaveTimer(60);
    const platform::RunLoop::Id first = m_pDocument->autosaveTimer();
    const double due = platform::RunLoop::main().fireDate(first);
    platform::RunLoop::main().advance(30);
    m_pDocument->startAutosaveTimer(60);
    EXPECT_EQ(m_pDocument->autosaveTimer(), first);
    EXPECT_EQ(platform::RunLoop::main().fireDate(first), due);
    m_pDocument->stopAutosaveTimer();
    EXPECT_FALSE(m_pDocument->hasAutosaveTimer());
    EXPECT_FALSE(platform::RunLoop::main().isTimerValid(first));
}

} // namespace

namespace
{

// Becoming main checks the document's edited picture files: a record whose file went is dropped.
TEST_F(DocumentFileTest, BecomingMainChecksEditedPictureFiles)
{
    KorvantaDocument* pDocument = KorvantaDocumentController::shared().openUntitledDocumentAndDisplay(true);
    EXPECT_EQ(pDocument->GetDoc()->GetEditTextureMonitor(false), nullptr);
    KorvantaController::controllerForDocument(*pDocument)
        ->windowDidBecomeMain(); // no monitor: nothing to check
    EditTextureFileMonitor* pMonitor = pDocument->GetDoc()->GetEditTextureMonitor(true);
    ASSERT_NE(pMonitor, nullptr);
    EXPECT_EQ(pDocument->GetDoc()->GetEditTextureMonitor(false), pMonitor);
    const fs::path picture = m_dir / "Brick.png";
    std::ofstream(picture) << "picture";
    ASSERT_TRUE(pMonitor->AddFile(CString(picture.string().c_str()), nullptr));
    KorvantaController::controllerForDocument(*pDocument)->windowDidBecomeMain();
    EXPECT_EQ(pMonitor->GetFileCount(), 1);
    fs::remove(picture);
    platform::Window other(platform::Rect{0, 0, 50, 50}, platform::kTitledWindowMask);
    other.makeKeyAndOrderFront(nullptr);
    pDocument->firstWindowController()->window()->makeKeyAndOrderFront(nullptr);
    EXPECT_EQ(pMonitor->GetFileCount(), 0);
}

} // namespace

namespace
{

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct CloseAnswerLog
{
    int answers = 0;
    bool bShouldClose = false;
    KorvantaDocument::CloseAnswer Answer()
    {
        return [this](KorvantaDocument*, bool bShould)
        {
            ++answers;
            bShouldClose = bShould;
        };
    }
};

} // namespace

// A document the user has not changed may close at once; a changed one asks first, and only the
// answers that let it close close its core document.
TEST_F(DocumentFileTest, ClosingAnEditedDocumentAsksToSaveItFirst)
{
    const fs::path file = m_dir / "asked.kvr";
    ASSERT_TRUE(m_pDocument->saveDocumentAs(file));
    int saveAs = 0;
    KorvantaDocumentController::shared().setSaveAsAction([&](KorvantaDocument&) { ++saveAs; });
    platform::clearAlertAnswers();
    const struct
    {
        const char* what;
        bool bTitled;
        int answer;
        bool bShouldClose;
        bool bSaved;
        int saveAs;
        int answers; // Save of an untitled document answers once its Save As panel has ended
    } cases[] = {
        {"Cancel", true, platform::AlertOther, false, false, 0, 1},
        {"Escape (the close button)", true, platform::AlertEscape, false, false, 0, 1},
        {"Don't Save", true, platform::AlertAlternate, true, false, 0, 1},
        {"Save", true, platform::AlertDefault, true, true, 0, 1},
        {"Save of an untitled document", false, platform::AlertDefault, false, false, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        saveAs = 0;
        KorvantaDocument document;
        if (c.bTitled)
        {
            ASSERT_TRUE(document.openFile(file, kKorvantaDocumentType));
        }
        BuildIn(document.GetModel());
        E(P(0, 0, 0), P(0, 5, 0));
        document.updateChangeCount(platform::kChangeDone);
        // Saved or not is told by the bytes: the file's time is the document's own check for another
        // program's changes.
        const std::string before = FileBytes(file);
        const int shown = platform::alertCount();
        platform::pushAlertAnswer(c.answer);
        CloseAnswerLog log;
        document.canCloseDocument(log.Answer());
        EXPECT_EQ(log.answers, 0); // the answer comes from the run loop
        int closes = WindowlessCloses([] { platform::RunLoop::main().runUntilIdle(); });
        EXPECT_EQ(platform::alertCount(), shown + 1);
        EXPECT_NE(platform::lastAlert().message.utf8().find(document.title().utf8()), std::string::npos);
        EXPECT_EQ(log.answers, c.answers);
        EXPECT_EQ(log.bShouldClose, c.bShouldClose);
        EXPECT_EQ(document.GetModel()->GetRootComponent()->IsEmpty(), c.bShouldClose);
        EXPECT_EQ(FileBytes(file) != before, c.bSaved);
        EXPECT_EQ(saveAs, c.saveAs);
        closes += WindowlessCloses([&] { document.close(); });
        EXPECT_EQ(closes, 1);
    }

    // Unchanged: no question, the answer at once.
    KorvantaDocument clean;
    const int shown = platform::alertCount();
    CloseAnswerLog log;
    int closes = WindowlessCloses([&] { clean.canCloseDocument(log.Answer()); });
    EXPECT_EQ(log.answers, 1);
    EXPECT_TRUE(log.bShouldClose);
    EXPECT_EQ(platform::alertCount(), shown);
    closes += WindowlessCloses([&] { clean.close(); });
    EXPECT_EQ(closes, 1);

    // A document that goes while the question is open hears no answer.
    CloseAnswerLog lost;
    {
        KorvantaDocument gone;
        gone.updateChangeCount(platform::kChangeDone);
        platform::pushAlertAnswer(platform::AlertAlternate);
        gone.canCloseDocument(lost.Answer());
        EXPECT_EQ(WindowlessCloses([&] { gone.close(); }), 1);
    }
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(lost.answers, 0);
    KorvantaDocumentController::shared().setSaveAsAction(nullptr);
}

// The close button of an edited model window asks; the window closes only when the user lets it.
TEST_F(DocumentFileTest, TheCloseButtonOfAnEditedWindowAsks)
{
    const fs::path file = m_dir / "window.kvr";
    ASSERT_TRUE(m_pDocument->saveDocumentAs(file));
    auto& controller = KorvantaDocumentController::shared();
    KorvantaDocument* pDocument = controller.openDocumentWithContentsOfFile(file, true);
    ASSERT_NE(pDocument, nullptr);
    pDocument->updateChangeCount(platform::kChangeDone);
    platform::Window* pWindow = pDocument->firstWindowController()->window();
    platform::clearAlertAnswers();

    platform::pushAlertAnswer(platform::AlertOther);
    pWindow->performClose(nullptr);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(pWindow->isVisible());
    EXPECT_EQ(controller.documents().size(), 1u);

    platform::pushAlertAnswer(platform::AlertAlternate);
    pWindow->performClose(nullptr);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(controller.documents().empty());
}
