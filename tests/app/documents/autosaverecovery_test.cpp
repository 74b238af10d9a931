// Autosave files left by a run that did not end normally are offered back at the next start: Open reads
// one into an edited document titled for its file, Discard deletes it and its list entry, Later keeps
// both; entries of files that are gone leave the list.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "foundation/profile.h"
#include "model/components/component.h"
#include "model/root/korvantamodel.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "tests/support/document_helpers.h"

namespace fs = std::filesystem;

namespace
{

class AutosaveRecoveryTest : public kvtest::DocumentTest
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
    static std::u16string U(const fs::path& path) { return path.u16string(); }
    static CString C(const fs::path& path) { return CString(path.u16string().c_str()); }
    fs::path AutosaveFolder() const { return m_dir / "data" / "Korvanta" / "Autosave"; }
    static std::u16string List()
    {
        return std::u16string(GetProfileString(u"AutoSave", u"AutoSaveFile", u""));
    }
    static void SetList(const std::u16string& list)
    {
        WriteProfileString(u"AutoSave", u"AutoSaveFile", list.c_str());
    }
    static int ElementCount(const KorvantaDocument& document)
    {
        return document.GetModel()->GetRootComponent()->GetElementCount();
    }

    // A run that erases everything of the file (none for an untitled model), autosaves and ends
    // without closing its document, as a killed program does. Answers the autosave file.
    fs::path AutosaveOfAnErasedModel(const fs::path& file)
    {
        KorvantaDocument document;
        if (!file.empty())
            EXPECT_TRUE(document.GetDoc()->OpenFile(C(file)));
        else
        {
            BuildIn(document.GetModel());
            E(P(0, 0, 0), P(1, 0, 0));
        }
        document.GetDoc()->Activate();
        document.GetDoc()->SelectAll(nullptr);
        document.GetDoc()->DeleteSelection();
        document.onAutosave();
        const fs::path autoSave = PathOf(document.GetDoc()->GetAutoSavePath());
        CKorvantaModel::SetActiveModel(nullptr);
        return autoSave;
    }
    static fs::path PathOf(const CString& text) { return fs::path(text.ToUTF8()); }
    static std::string Minute(const fs::path& file)
    {
        struct stat info
        {
        };
        EXPECT_EQ(::stat(file.c_str(), &info), 0);
        std::tm local{};
        ::localtime_r(&info.st_mtime, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
        return text;
    }

    platform::VirtualClockScope m_clock;
};

} // namespace

TEST_F(AutosaveRecoveryTest, EachListedAutosaveIsOfferedAndTheAnswerDecidesItsFate)
{
    struct Case
    {
        const char* what;
        int answer;
        bool bOpened;
        bool bFileKept;
    };
    const Case cases[] = {
        {"Open", platform::AlertDefault, true, true},
        {"Discard", platform::AlertOther, false, false},
        {"Later", platform::AlertAlternate, false, true},
        {"Escape (the close button)", platform::AlertEscape, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Ending without the user's answer keeps an autosave (as a killed run does): the row before
        // leaves one behind, which this row must not find.
        Controller().reset();
        fs::remove(m_dir / "AutoSave_box.kvr");
        SetList(u"");
        const fs::path autoSave = AutosaveOfAnErasedModel(m_dir / "box.kvr");
        ASSERT_EQ(autoSave, m_dir / "AutoSave_box.kvr");
        ASSERT_TRUE(fs::exists(autoSave));
        // A gone file's entry and an empty one (left by an earlier discard) beside it.
        SetList(u";" + U(m_dir / "AutoSave_gone.kvr") + u";" + U(autoSave));

        const std::string minute = Minute(autoSave);
        const int alerts = platform::alertCount();
        platform::pushAlertAnswer(c.answer);
        Controller().offerAutoSaves(false);
        ASSERT_EQ(platform::alertCount(), alerts + 1);
        const std::string message = platform::lastAlert().message.utf8();
        EXPECT_NE(message.find("\"box\" (" + (m_dir / "box.kvr").string() + ")"), std::string::npos)
            << message;
        EXPECT_NE(message.find("autosaved at " + minute), std::string::npos) << message;
        EXPECT_EQ(platform::lastAlert().defaultButton.utf8(), "Open");
        EXPECT_EQ(platform::lastAlert().alternateButton.utf8(), "Later");
        EXPECT_EQ(platform::lastAlert().otherButton.utf8(), "Discard");

        EXPECT_EQ(fs::exists(autoSave), c.bFileKept);
        EXPECT_EQ(List(), c.bFileKept ? U(autoSave) : u"");
        ASSERT_EQ(Controller().documents().size(), c.bOpened ? 1u : 0u);
        if (!c.bOpened)
            continue;
        KorvantaDocument& recovered = *Controller().documents()[0];
        EXPECT_EQ(ElementCount(recovered), 0); // the edit, not the file
        EXPECT_TRUE(recovered.isDocumentEdited());
        EXPECT_EQ(recovered.title().utf8(), "box");
        EXPECT_TRUE(recovered.fileName().empty());
        EXPECT_EQ(recovered.recoveredFile(), m_dir / "box.kvr");
    }
}

// The recovered document's next autosave rewrites the file it came from; its save to the original
// file discards it, and the file then holds the edit.
TEST_F(AutosaveRecoveryTest, ARecoveredDocumentKeepsItsAutosaveUntilSaved)
{
    const std::string before = [&]
    {
        std::ifstream in(m_dir / "box.kvr", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    const fs::path autoSave = AutosaveOfAnErasedModel(m_dir / "box.kvr");
    platform::pushAlertAnswer(platform::AlertDefault);
    KorvantaDocument* pRecovered = Controller().openRecoveredAutoSave(autoSave, false);
    ASSERT_NE(pRecovered, nullptr);
    // Reading the autosave did not touch the original.
    {
        std::ifstream in(m_dir / "box.kvr", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), before);
    }

    pRecovered->onAutosave();
    EXPECT_EQ(PathOf(pRecovered->GetDoc()->GetAutoSavePath()), autoSave);
    EXPECT_FALSE(fs::exists(m_dir / "AutoSave_box_1.kvr"));
    EXPECT_EQ(List(), U(autoSave));

    ASSERT_TRUE(pRecovered->saveDocumentAs(m_dir / "box.kvr"));
    EXPECT_FALSE(fs::exists(autoSave));
    EXPECT_EQ(List(), u"");
    EXPECT_FALSE(pRecovered->isDocumentEdited());
    KorvantaDocument reopened;
    ASSERT_TRUE(reopened.GetDoc()->OpenFile(C(m_dir / "box.kvr")));
    EXPECT_EQ(ElementCount(reopened), 0);
}

// The untitled document of the start, never touched, gives its place to the recovered one, as it
// does to a file opened; an edited one stays beside it.
TEST_F(AutosaveRecoveryTest, TheRecoveredDocumentReplacesAnUntouchedUntitledOne)
{
    for (const bool bEdited : {false, true})
    {
        SCOPED_TRACE(bEdited ? "edited" : "untouched");
        Controller().reset();
        fs::remove(m_dir / "AutoSave_box.kvr");
        const fs::path autoSave = AutosaveOfAnErasedModel(m_dir / "box.kvr");
        KorvantaDocument* pUntitled = Controller().openUntitledDocumentAndDisplay(false);
        ASSERT_NE(pUntitled, nullptr);
        if (bEdited)
            pUntitled->updateChangeCount(platform::kChangeDone);
        KorvantaDocument* pRecovered = Controller().openRecoveredAutoSave(autoSave, false);
        ASSERT_NE(pRecovered, nullptr);
        ASSERT_EQ(Controller().documents().size(), bEdited ? 2u : 1u);
        EXPECT_EQ(Controller().documents().back(), pRecovered);
        EXPECT_EQ(pRecovered->recoveredFile(), m_dir / "box.kvr");
    }
}

TEST_F(AutosaveRecoveryTest, AnUntitledModelComesBackUntitledAndDontSaveDiscardsIt)
{
    const fs::path autoSave = AutosaveOfAnErasedModel(fs::path());
    ASSERT_EQ(autoSave, AutosaveFolder() / "AutoSave_Untitled.kvr");
    platform::pushAlertAnswer(platform::AlertDefault);
    Controller().offerAutoSaves(false);
    EXPECT_NE(platform::lastAlert().message.utf8().find("\"Untitled\" was autosaved"), std::string::npos);
    ASSERT_EQ(Controller().documents().size(), 1u);
    KorvantaDocument* pRecovered = Controller().documents()[0];
    EXPECT_EQ(pRecovered->title().utf8(), "untitled");
    EXPECT_TRUE(pRecovered->recoveredFile().empty());
    EXPECT_TRUE(pRecovered->isDocumentEdited());

    // Closing with Don't Save is the user's decision: the autosave goes.
    platform::pushAlertAnswer(platform::AlertAlternate);
    bool bShouldClose = false;
    pRecovered->canCloseDocument([&](KorvantaDocument*, bool bClose) { bShouldClose = bClose; });
    platform::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(bShouldClose);
    pRecovered->close();
    EXPECT_FALSE(fs::exists(autoSave));
    EXPECT_EQ(List(), u"");
}

// An autosave that cannot be read says so and stays for a later start; nothing opens.
TEST_F(AutosaveRecoveryTest, AnUnreadableAutosaveOpensNothingAndStays)
{
    const fs::path autoSave = m_dir / "AutoSave_box.kvr";
    std::ofstream(autoSave, std::ios::binary) << "not a model";
    SetList(U(autoSave));
    const int alerts = platform::alertCount();
    platform::pushAlertAnswer(platform::AlertDefault);
    Controller().offerAutoSaves(false);
    EXPECT_EQ(platform::alertCount(), alerts + 2);
    EXPECT_EQ(platform::lastAlert().message.utf8().rfind(autoSave.string() + ": ", 0), 0u);
    EXPECT_TRUE(Controller().documents().empty());
    EXPECT_TRUE(fs::exists(autoSave));
    EXPECT_EQ(List(), U(autoSave));
}

TEST_F(AutosaveRecoveryTest, TheOriginalFileFollowsFromTheAutosaveName)
{
    std::ofstream(m_dir / "plan_1.kvr") << "x";
    KorvantaDocument document;
    CMacKorvantaDoc& doc = *document.GetDoc();
    struct Case
    {
        fs::path autoSave;
        fs::path original; // empty: an untitled model's, or not an autosave
    };
    const Case cases[] = {
        {m_dir / "AutoSave_house.kvr", m_dir / "house.kvr"},
        // A number autosave added to keep two apart goes, unless a file carries it.
        {m_dir / "AutoSave_house_1.kvr", m_dir / "house.kvr"},
        {m_dir / "AutoSave_house_12.kvr", m_dir / "house.kvr"},
        {m_dir / "AutoSave_plan_1.kvr", m_dir / "plan_1.kvr"},
        {m_dir / "AutoSave_plan_v2.kvr", m_dir / "plan_v2.kvr"},
        {m_dir / "AutoSave_house_.kvr", m_dir / "house_.kvr"},
        // A model saved as "Untitled" is a file like any other; only the autosave folder's are untitled.
        {m_dir / "AutoSave_Untitled.kvr", m_dir / "Untitled.kvr"},
        {AutosaveFolder() / "AutoSave_Untitled.kvr", fs::path()},
        {AutosaveFolder() / "AutoSave_Untitled_3.kvr", fs::path()},
        {m_dir / "house.kvr", fs::path()},
        {m_dir / "AutoSave_house.txt", fs::path()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.autoSave.string());
        EXPECT_EQ(PathOf(doc.OriginalPathOfAutoSave(C(c.autoSave))), c.original);
    }
}
