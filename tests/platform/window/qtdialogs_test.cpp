/*
 * Checks the alerts and file panels of the Qt backend in two ways: boxes and dialogs are built
 * without being run, to look at their texts, buttons and filters, and they are run as sessions on
 * the main run loop. A modal call blocks until its dialog ends, so a test first schedules what the
 * user would do and then makes the call. A sheet returns at once, is acted on directly, and
 * reports its end when the loop next runs. The run loop and the queues of prepared answers are
 * shared by the whole program, so the fixture resets them around the tests.
 */
#include "platform/qt/qtdialogs.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/window.h"

namespace fs = std::filesystem;

namespace
{

// The presenters are the ones the Qt backend installed with itself.
class QtDialogsTest : public testing::Test
{
protected:
    // A prepared answer left over from another test would end an alert or panel before it shows,
    // and the action scheduled for it would find no dialog.
    void SetUp() override
    {
        platform::RunLoop::main().reset();
        platform::clearAlertAnswers();
        platform::clearFilePanelAnswers();
    }
    void TearDown() override { platform::RunLoop::main().reset(); }

    // Acts on the dialog that shows once the run loop has started its modal session.
    template <class Dialog, class Action> void whenShown(Action action)
    {
        // Call this before the blocking call that shows the dialog. The timer belongs to the
        // modal-panel mode, so it waits for a session to run that mode, and it acts once: a second
        // dialog needs a second whenShown.
        platform::RunLoop::main().performAfterDelay(
            0.05,
            [action]
            {
                // Null when nothing modal is up or the modal widget is of another type. The
                // assertion then leaves this callback alone, not the test around it.
                auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                EXPECT_TRUE(dialog->isVisible());
                action(*dialog);
                // A dialog left open would hold the session for good.
                if (dialog->isVisible())
                {
                    ADD_FAILURE() << "the dialog did not end";
                    dialog->reject();
                }
            },
            platform::kModalPanelRunLoopMode);
    }

    // Types the name into the dialog's name field, as the user does.
    static void typeName(QFileDialog& dialog, const QString& name)
    {
        // This is the object name Qt gives the name field of its own file dialog, so the lookup
        // depends on the dialog not being a native one. The field takes a bare name or a full
        // path.
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        field->setText(name);
    }

    // Compares the whole text and returns null when no button has it. The callers use the result
    // straight away, so the title has to match exactly.
    static QAbstractButton* buttonTitled(QMessageBox& box, const char* title)
    {
        for (QAbstractButton* button : box.buttons())
            if (button->text() == QString::fromUtf8(title))
                return button;
        return nullptr;
    }
};

// The texts after the message are the titles for AlertDefault, AlertAlternate and AlertOther, in
// that order. The message carries markup, an ampersand and a percent sign, so interpreting it
// anywhere would change what is shown. No cancel answer is named here.
const platform::AlertRequest kPrintWarning{
    platform::String(u"Print Warning"), platform::String(u"<b>2</b> pages & 50% of %s"),
    platform::String(u"Continue"), platform::String(u"Cancel"), platform::String(u"Document Setup")};

TEST_F(QtDialogsTest, TheBoxShowsTheTextsAsTheyStandWithTheButtonsAndTheirAnswers)
{
    std::unique_ptr<QMessageBox> box = platform::makeMessageBox(kPrintWarning, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Print Warning"));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->informativeText(), QStringLiteral("<b>2</b> pages & 50% of %s"));
    // The informative text has a label of its own inside the box, found by the name Qt gives it,
    // so its format is checked apart from that of the main text.
    auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(informative, nullptr);
    EXPECT_EQ(informative->textFormat(), Qt::PlainText); // markup from a file is not interpreted
    ASSERT_EQ(box->buttons().size(), 3);
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Continue"));
    EXPECT_EQ(box->escapeButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(platform::alertAnswer(*box), platform::AlertError); // nothing clicked yet
    struct Case
    {
        const char* button;
        int answer;
    };
    for (const Case& c : {Case{"Continue", platform::AlertDefault}, Case{"Cancel", platform::AlertAlternate},
                          Case{"Document Setup", platform::AlertOther}})
    {
        SCOPED_TRACE(c.button);
        // A new box for each case, as a click leaves its answer in the box. The box is never
        // shown: click() works without a run loop.
        std::unique_ptr<QMessageBox> fresh = platform::makeMessageBox(kPrintWarning, nullptr);
        buttonTitled(*fresh, c.button)->click();
        EXPECT_EQ(platform::alertAnswer(*fresh), c.answer);
    }
    // No button titles: the box's own "OK", which Escape picks too.
    std::unique_ptr<QMessageBox> plain = platform::makeMessageBox({}, nullptr);
    ASSERT_EQ(plain->buttons().size(), 1);
    EXPECT_EQ(plain->buttons()[0]->text(), QStringLiteral("OK"));
    EXPECT_EQ(plain->escapeButton(), plain->buttons()[0]);
}

// The alert's Cancel is its escape button, so Escape and the window's close button answer with it; the
// roles let Qt's platform theme place the buttons as the desktop's own dialogs do. The title bar names
// the program; an alert titled with the program's name shows its message alone.
TEST_F(QtDialogsTest, TheCancelOfAnAlertIsWhatEscapeAndTheCloseButtonAnswer)
{
    using platform::String;
    platform::AlertRequest save{String(u"Do you want to save the changes you made to \u201Cbox\u201D?"),
                                String(u"Your changes will be lost if you don't save them."), String(u"Save"),
                                String(u"Don't Save"), String(u"Cancel")};
    // The cancel button is named by its answer, not by its title or place. Here it is the third
    // button, so Escape has to give AlertOther and not the usual alternate, which would be "Don't
    // Save".
    save.cancelAnswer = platform::AlertOther;
    save.destructiveAnswer = platform::AlertAlternate;
    platform::AlertRequest changed{String(u"\u201Cbox.kvr\u201D has been changed by another application."),
                                   String(u"m"), String(u"Cancel"), String(u"Save Anyway"), String()};
    // Here the default button is the one that cancels. Escape therefore answers AlertDefault, and
    // "Save Anyway" takes the accepting role although it is the alternate.
    changed.cancelAnswer = platform::AlertDefault;
    const struct
    {
        const char* what;
        platform::AlertRequest request;
        const char* cancel;
        // Button titles with the role expected of each. Buttons are looked up by title, so the
        // order in which Qt places them does not matter.
        std::vector<std::pair<const char*, QMessageBox::ButtonRole>> roles;
    } rows[] = {
        {"save question",
         save,
         "Cancel",
         {{"Save", QMessageBox::AcceptRole},
          {"Don't Save", QMessageBox::DestructiveRole},
          {"Cancel", QMessageBox::RejectRole}}},
        {"the default keeps",
         changed,
         "Cancel",
         {{"Cancel", QMessageBox::RejectRole}, {"Save Anyway", QMessageBox::AcceptRole}}},
        {"none named: the alternate",
         kPrintWarning,
         "Cancel",
         {{"Continue", QMessageBox::AcceptRole},
          {"Cancel", QMessageBox::RejectRole},
          {"Document Setup", QMessageBox::ActionRole}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        std::unique_ptr<QMessageBox> box = platform::makeMessageBox(row.request, nullptr);
        ASSERT_NE(box->escapeButton(), nullptr);
        EXPECT_EQ(box->escapeButton()->text(), QString::fromUtf8(row.cancel));
        for (const auto& [title, role] : row.roles)
            EXPECT_EQ(box->buttonRole(buttonTitled(*box, title)), role) << title;
        EXPECT_EQ(box->windowTitle(), QGuiApplication::applicationDisplayName());
        // None of these titles is the program's name, so the title stays as the main text of the
        // box.
        EXPECT_EQ(box->text(), platform::qt::toQString(row.request.title));
    }

    // Escape, and the close button of the alert's window, as a modal alert and as a sheet.
    for (const bool bCloseButton : {false, true})
    {
        SCOPED_TRACE(bCloseButton ? "close button" : "Escape");
        // One closure serves both kinds of run: whenShown calls it from inside a modal session,
        // and the sheet case below calls it directly on the open box.
        const auto end = [bCloseButton](QMessageBox& box)
        {
            if (bCloseButton)
                box.close();
            else
                QTest::keyClick(&box, Qt::Key_Escape);
        };
        whenShown<QMessageBox>(end);
        EXPECT_EQ(platform::runAlert(save), platform::AlertOther);
        whenShown<QMessageBox>(end);
        EXPECT_EQ(platform::runAlert(changed), platform::AlertDefault);
        std::vector<int> heard;
        // Without a window to hang from, the sheet is found as the active modal widget. Its
        // handler runs from the loop, hence the runUntilIdle before the answer is compared.
        platform::runAlertSheet(nullptr, save, [&heard](int answer) { heard.push_back(answer); });
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        end(*box);
        platform::RunLoop::main().runUntilIdle();
        // Comparing the whole list also shows that the handler ran exactly once.
        EXPECT_EQ(heard, std::vector<int>{platform::AlertOther});
    }

    // Without a Cancel both do nothing: the alert stays until a button is chosen.
    platform::AlertRequest noCancel{String(u"Replace?"), String(), String(u"Keep"), String(),
                                    String(u"Replace")};
    // The alternate has no title and no cancel answer is named, so there is no button for Escape
    // to fall back on.
    std::unique_ptr<QMessageBox> box = platform::makeMessageBox(noCancel, nullptr);
    box->show();
    QTest::keyClick(box.get(), Qt::Key_Escape);
    EXPECT_TRUE(box->isVisible());
    box->close();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(platform::alertAnswer(*box), platform::AlertError);
    // As close() is refused, hide() is what takes the box off the screen.
    box->hide();

    // Titled with the program's name, the message alone in the box: the name is in the title bar.
    const platform::AlertRequest named{platform::qt::fromQString(QGuiApplication::applicationDisplayName()),
                                       String(u"The file could not be read."), String(), String(), String()};
    box = platform::makeMessageBox(named, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("The file could not be read."));
    EXPECT_TRUE(box->informativeText().isEmpty());
}

// A message longer than the screen holds, as the message alone or beside a title, scrolls inside the
// box: the box and its button stay on the screen and the message stays whole. A short one does not.
TEST_F(QtDialogsTest, AnAlertTallerThanTheScreenScrollsItsMessageAndKeepsItsButtonOnTheScreen)
{
    using platform::String;
    std::u16string lines;
    for (int i = 0; i < 200; ++i)
        lines += (i == 0 ? u"" : u"\n") + std::u16string(u"The picture of the screen image \u201Cpicture ") +
                 std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                 u"\u201D was left out: it could not be read.";
    // A title equal to this name is left out of the box and the message becomes its main text;
    // with another title the message is the informative text. The cases cover both places.
    const String program = platform::qt::fromQString(QGuiApplication::applicationDisplayName());
    struct Case
    {
        const char* name;
        platform::AlertRequest request;
        bool scrolls;
    };
    const Case cases[] = {
        {"long message alone", {program, String(lines), String(), String(), String()}, true},
        {"long message under a title",
         {String(u"Pictures were left out."), String(lines), String(), String(), String()},
         true},
        {"short message",
         {program, String(u"The file could not be read."), String(), String(), String()},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QMessageBox> box = platform::makeMessageBox(c.request, nullptr);
        box->show();
        // The geometry is read after the window is exposed, since size and place are not settled
        // before that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        const QRect screen = box->screen()->availableGeometry();
        EXPECT_LE(box->height(), screen.height());
        // value(0) gives null for an empty list where indexing would be out of range, so a box
        // without buttons fails the next assertion instead.
        QAbstractButton* ok = box->buttons().value(0);
        ASSERT_NE(ok, nullptr);
        // A button's own position is relative to its parent; it is mapped to global coordinates to
        // be compared with the screen. contains() then asks for the whole button, not just its
        // corner.
        const QRect button(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        EXPECT_TRUE(screen.contains(button)) << button.y() << " of " << screen.height();
        EXPECT_EQ(box->findChild<QScrollArea*>() != nullptr, c.scrolls);
        // Picks the text that holds the message in this case. It must equal the full message, so
        // shortening a long one to make it fit would fail here.
        const QString shown = c.request.title == program ? box->text() : box->informativeText();
        EXPECT_EQ(shown, platform::qt::toQString(c.request.message));
        box->hide();
    }
}

TEST_F(QtDialogsTest, AnAlertAnswersTheQueueWithoutShowingThenTheButtonPicked)
{
    platform::AlertRequest twoButtons{platform::String(u"Save?"), platform::String(u"m"),
                                      platform::String(u"Save"), platform::String(u"Discard"),
                                      platform::String()};
    // With an answer queued, runAlert returns it and puts no box up. No whenShown is scheduled, so
    // a box that did appear would have nobody to end it.
    platform::pushAlertAnswer(platform::AlertAlternate);
    // Keeps whatever is written to stderr during this call out of the test's output; the captured
    // text is dropped.
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::runAlert(twoButtons), platform::AlertAlternate);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Shown: the loop runs its modal-panel mode meanwhile, so timers of that mode fire.
    int ticks = 0;
    // Due every 0.01 seconds while the box is acted on after 0.05, so a count still at zero there
    // means the session did not serve the common modes. The callback refers to a local of this
    // test, and the fixture resets the loop at the end.
    platform::RunLoop::main().addTimer(
        0.01, 0.01, [&ticks] { ++ticks; }, platform::kCommonRunLoopModes);
    whenShown<QMessageBox>(
        [&ticks](QMessageBox& box)
        {
            EXPECT_GT(ticks, 0);
            buttonTitled(box, "Discard")->click();
        });
    EXPECT_EQ(platform::runAlert(twoButtons), platform::AlertAlternate);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Nests the loops: the outer loop fires a timer, the timer's callback runs the alert, and the
// alert's session must still serve the pipe. The order is byte written, byte heard, button
// clicked, alert answered, outer loop stopped.
TEST_F(QtDialogsTest, AnAlertStartedFromTheRunningLoopKeepsItsSourcesFiring)
{
    platform::RunLoop& loop = platform::RunLoop::main();
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    int reads = 0;
    // Registered for the common modes, so the pipe is watched in the modal-panel mode as well as
    // in the default mode of the outer loop.
    loop.addFileDescriptor(
        pipeEnds[0], POLLIN,
        [&reads, &pipeEnds](short)
        {
            char byte;
            // Reading the byte empties the pipe. Left there, it would keep the descriptor readable
            // and the handler would be called again.
            if (::read(pipeEnds[0], &byte, 1) == 1)
                ++reads;
        },
        platform::kCommonRunLoopModes);
    const platform::AlertRequest request{platform::String(u"Replace?"), platform::String(),
                                         platform::String(u"Replace"), platform::String(u"Keep"),
                                         platform::String()};
    // The alert's session runs inside a pass of the running loop, as one begun by a menu command does.
    int answer = platform::AlertError;
    loop.performAfterDelay(
        0.01,
        [&]
        {
            // Limited to the modal-panel mode, so the byte cannot be written before the alert's
            // session is running.
            loop.performAfterDelay(
                0.02, [&pipeEnds] { ASSERT_EQ(::write(pipeEnds[1], "x", 1), 1); },
                platform::kModalPanelRunLoopMode);
            // The box answers once the byte was heard during the session; a
            // loaded machine may show the box before the write's timer is due.
            const double deadline = platform::monotonicTime() + 10.0;
            // Declared before it is assigned because the closure schedules itself again by this
            // name. It and the deadline are locals captured by reference; they stay alive because
            // runAlert below does not return until the session has ended.
            std::function<void()> answerWhenHeard;
            answerWhenHeard = [&]
            {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                // Tries again every 0.01 seconds until the box is up and the byte was read. Past
                // the deadline it goes on to the checks, so a pipe that is not served gives a
                // failure and not a test that hangs.
                if ((box == nullptr || reads == 0) && platform::monotonicTime() < deadline)
                {
                    loop.performAfterDelay(0.01, answerWhenHeard, platform::kModalPanelRunLoopMode);
                    return;
                }
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(reads, 1); // heard during the session
                buttonTitled(*box, "Replace")->click();
            };
            loop.performAfterDelay(0.05, answerWhenHeard, platform::kModalPanelRunLoopMode);
            answer = platform::runAlert(request);
            // Reached once the alert has been answered; it ends the outer runUntil long before its
            // ten seconds are over.
            loop.stop();
        });
    loop.runUntil(platform::kDefaultRunLoopMode, platform::monotonicTime() + 10.0);
    // Done before the pipe is closed, as the loop's watch refers to the descriptor and to locals
    // of this test.
    loop.reset();
    EXPECT_EQ(answer, platform::AlertDefault);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST_F(QtDialogsTest, AnAlertSheetReturnsAtOnceAndItsEndIsHeardFromTheLoop)
{
    std::vector<int> heard;
    platform::runAlertSheet(nullptr, kPrintWarning, [&heard](int answer) { heard.push_back(answer); });
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    buttonTitled(*box, "Document Setup")->click();
    // The click ends the box, but the handler must not run from inside it: the answer is heard
    // when the loop runs next.
    EXPECT_TRUE(heard.empty());
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(heard, (std::vector<int>{platform::AlertOther}));
}

TEST_F(QtDialogsTest, ASheetHangsFromItsWindowAndLeavesOtherWindowsFree)
{
    platform::Window window({100, 100, 400, 300},
                            platform::kTitledWindowMask | platform::kClosableWindowMask);
    window.makeKeyAndOrderFront(nullptr);
    // The Qt widget behind the platform window. The sheet has to be its child, which is what ties
    // the two together.
    QWidget* shown = platform::qt::widgetOfWindowPeer(window.peer());
    ASSERT_NE(shown, nullptr);
    std::vector<int> heard;
    platform::runAlertSheet(&window, kPrintWarning, [&heard](int answer) { heard.push_back(answer); });
    QMessageBox* box = nullptr;
    // Looks among the window's children, as a sheet of one window is modal for that window alone.
    // Visibility tells the open box from an ended one that may still await deletion, which matters
    // for the second sheet below.
    for (QMessageBox* candidate : shown->findChildren<QMessageBox*>())
        if (candidate->isVisible())
            box = candidate;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->window()->parentWidget(), shown);
    buttonTitled(*box, "Continue")->click();
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(heard, (std::vector<int>{platform::AlertDefault}));
    // The window closing under an open sheet takes the sheet along; its end is never heard.
    platform::runAlertSheet(&window, kPrintWarning, [&heard](int answer) { heard.push_back(answer); });
    // Becomes null by itself when the box is destroyed, so it can be asked after the window has
    // closed; a plain pointer would dangle.
    QPointer<QMessageBox> second;
    for (QMessageBox* candidate : shown->findChildren<QMessageBox*>())
        if (candidate->isVisible())
            second = candidate;
    ASSERT_FALSE(second.isNull());
    window.close();
    platform::RunLoop::main().runUntilIdle();
    // Carries out pending deleteLater calls now. Ordinary event processing can leave them waiting,
    // depending on the loop level they were made at.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    // Still the one answer from the first sheet.
    EXPECT_EQ(heard.size(), 1u);
}

// Adds a folder of its own to the dialog fixture, with one file of the accepted type and one of
// another.
class QtFilePanelTest : public QtDialogsTest
{
protected:
    void SetUp() override
    {
        QtDialogsTest::SetUp();
        // The process id keeps test programs that run at the same time out of each other's folder.
        m_dir = fs::temp_directory_path() / ("kv_qtfilepanel_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        for (const char* name : {"model.kvr", "notes.txt"})
            std::ofstream(m_dir / name) << "x";
    }
    void TearDown() override
    {
        fs::remove_all(m_dir);
        QtDialogsTest::TearDown();
    }
    fs::path m_dir;
};

TEST_F(QtFilePanelTest, TheDialogHasThePanelsModeFolderNameAndFilters)
{
    platform::FilePanelRequest open;
    open.open = true;
    open.title = platform::String(u"Insert Component");
    open.directory = m_dir;
    // Mixed case on purpose: the filter must offer the lower and the upper form of each type, so
    // "Skp" becomes "*.skp *.SKP". Types without names share one filter.
    open.allowedFileTypes = {"kvr", "Skp"};
    std::unique_ptr<QFileDialog> dialog = platform::makeFileDialog(open, nullptr);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Insert Component"));
    EXPECT_EQ(fs::path(dialog->directory().absolutePath().toStdString()), m_dir);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("*.kvr *.KVR *.skp *.SKP")});

    // Named types: a filter each, its extension once, matched in either case; the rest share one.
    open.allowedFileTypes = {"kvr", "KVRkmz", "skp"};
    // Names are keyed by the lower-case type, so "KVRkmz" has to find the entry "kvrkmz". "skp"
    // has no entry and goes into the unnamed filter at the end.
    open.fileTypeNames = {{"kvr", u"Korvanta models"}, {"kvrkmz", u"Korvanta KMZ"}};
    dialog = platform::makeFileDialog(open, nullptr);
    EXPECT_EQ(dialog->nameFilters(),
              (QStringList{QStringLiteral("Korvanta models (*.kvr)"),
                           QStringLiteral("Korvanta KMZ (*.kvrkmz)"), QStringLiteral("*.skp *.SKP")}));
    // Without the case-sensitive flag the filter "*.kvr" takes "MODEL.KVR" too, which is why a
    // named filter needs its extension just once.
    EXPECT_FALSE(dialog->filter().testFlag(QDir::CaseSensitive));
    open.fileTypeNames.clear();
    open.allowedFileTypes = {"kvr", "Skp"};

    open.allowsMultipleSelection = true;
    EXPECT_EQ(platform::makeFileDialog(open, nullptr)->fileMode(), QFileDialog::ExistingFiles);
    // Multiple selection is still on from above; choosing folders alone decides the mode
    // regardless.
    open.canChooseFiles = false;
    open.canChooseDirectories = true;
    EXPECT_EQ(platform::makeFileDialog(open, nullptr)->fileMode(), QFileDialog::Directory);

    platform::FilePanelRequest save;
    save.directory = m_dir;
    save.nameField = platform::String(u"model copy.kvr");
    save.allowedFileTypes = {"kvr"};
    dialog = platform::makeFileDialog(save, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
    // The allowed type becomes the suffix that Qt adds to a name typed without one.
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("kvr"));
    ASSERT_EQ(dialog->selectedFiles().size(), 1);
    // The proposed name is already selected in the folder asked for, though no such file exists
    // there.
    EXPECT_EQ(fs::path(dialog->selectedFiles()[0].toStdString()), m_dir / "model copy.kvr");
}

TEST_F(QtFilePanelTest, APanelRunsAsAModalSessionAndChecksWhatWasChosen)
{
    const QString model = QString::fromStdString((m_dir / "model.kvr").string());
    const QString notes = QString::fromStdString((m_dir / "notes.txt").string());
    platform::OpenPanel panel;
    whenShown<QFileDialog>(
        [model](QFileDialog& dialog)
        {
            typeName(dialog, model);
            // accept() is protected in QFileDialog but public in QDialog, so it is called through
            // the base. It is virtual, and QFileDialog's own version still runs.
            static_cast<QDialog&>(dialog).accept();
        });
    EXPECT_EQ(panel.runModalForDirectory(m_dir, platform::String(), {"kvr"}), platform::kOKButton);
    EXPECT_EQ(panel.filenames(), (std::vector<fs::path>{m_dir / "model.kvr"}));

    // A name typed past the filter is refused by the panel.
    whenShown<QFileDialog>(
        [notes](QFileDialog& dialog)
        {
            typeName(dialog, notes);
            static_cast<QDialog&>(dialog).accept();
        });
    // The file exists, so the dialog itself can take it; the panel then turns it down because .txt
    // is not an allowed type. The result is a cancel, and the name chosen in the run before is
    // gone.
    EXPECT_EQ(panel.runModalForDirectory(m_dir, platform::String(), {"kvr"}), platform::kCancelButton);
    EXPECT_TRUE(panel.filenames().empty());

    whenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(panel.runModal(), platform::kCancelButton);

    // A queued answer shows nothing.
    platform::pushFilePanelAnswer({platform::kOKButton, {m_dir / "model.kvr"}});
    EXPECT_EQ(panel.runModal(), platform::kOKButton);
}

// A name of an existing file asks before the dialog takes it: Escape (the question's Cancel) goes
// back to the dialog; Replace takes the name.
TEST_F(QtFilePanelTest, ASaveOntoAnExistingFileAsksAndEscapeGoesBackToTheDialog)
{
    platform::SavePanel panel;
    panel.setRequiredFileType("kvr");
    platform::RunLoop& loop = platform::RunLoop::main();
    std::vector<std::string> asked;
    // Schedules an answer to the replace question and notes the question's text. It has to be
    // called before accept(), because the question comes up during that call and needs its answer
    // waiting.
    const auto answerTheQuestion = [&](std::function<void(QMessageBox&)> answer)
    {
        loop.performAfterDelay(
            0.05,
            [&asked, answer]
            {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                asked.push_back(box->text().toStdString());
                answer(*box);
            },
            platform::kModalPanelRunLoopMode);
    };
    bool bBackInTheDialog = false;
    whenShown<QFileDialog>(
        [&](QFileDialog& dialog)
        {
            // Typed without an extension: "model" must become "model.kvr" before the check for an
            // existing file, or nothing would be asked.
            typeName(dialog, QStringLiteral("model"));
            answerTheQuestion([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
            static_cast<QDialog&>(dialog).accept();
            // Read between the two attempts, as the second one closes the dialog; checked after
            // the panel has returned.
            bBackInTheDialog = dialog.isVisible();
            answerTheQuestion([](QMessageBox& box) { buttonTitled(box, "Replace")->click(); });
            static_cast<QDialog&>(dialog).accept();
        });
    EXPECT_EQ(panel.runModalForDirectory(m_dir, platform::String()), platform::kOKButton);
    EXPECT_TRUE(bBackInTheDialog);
    // A list of two equal texts: one question ended by Escape, one by Replace.
    EXPECT_EQ(asked, (std::vector<std::string>(
                         2, "\u201Cmodel.kvr\u201D already exists. Do you want to replace it?")));
    EXPECT_EQ(panel.filename(), m_dir / "model.kvr");
    // A new name asks nothing.
    whenShown<QFileDialog>(
        [](QFileDialog& dialog)
        {
            typeName(dialog, QStringLiteral("new"));
            static_cast<QDialog&>(dialog).accept();
        });
    EXPECT_EQ(panel.runModalForDirectory(m_dir, platform::String()), platform::kOKButton);
    // The count has not moved, so "new.kvr" was taken without a question.
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(QtFilePanelTest, ASaveSheetEndsThroughTheLoop)
{
    platform::SavePanel panel;
    panel.setRequiredFileType("kvr");
    std::vector<int> codes;
    // The name "copy" has no extension and the required type completes it to "copy.kvr". That file
    // does not exist, so no replace question gets in the way of the accept below.
    panel.beginSheetForDirectory(m_dir, platform::String(u"copy"), nullptr,
                                 [&codes](int code) { codes.push_back(code); });
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    static_cast<QDialog*>(dialog)->accept();
    // As with the alert sheets, accepting does not call the handler directly; the code arrives
    // with the next run of the loop.
    EXPECT_TRUE(codes.empty());
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(codes, (std::vector<int>{platform::kOKButton}));
    EXPECT_EQ(panel.filename(), m_dir / "copy.kvr");
}

} // namespace
