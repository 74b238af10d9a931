/*
 * Drives the Qt print dialog in two ways: directly, building it with makePrintDialog and reading
 * it back with applyPrintDialog, and through PrintOperation::runOperation, which runs it in a
 * modal session. For the second way a test queues its user's actions on the main run loop first,
 * because runOperation returns only after the dialog has ended. The jobs land in a recording or
 * gated destination, where the tests count and inspect them. The run loop, the alert answers and
 * the printer destination are shared by the whole process, so the fixture sets them up afresh for
 * each test.
 */
#include "platform/qt/qtprintpanel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <cairo.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/application/alert.h"
#include "platform/base/backgroundwork.h"
#include "platform/base/runloop.h"
#include "platform/printing/printdestination.h"
#include "platform/views/view.h"
#include "tests/support/gatedprinter_helpers.h"

namespace fs = std::filesystem;
using namespace platform;

namespace
{

// Paints itself red: the accessory whose pixels the dialog must show.
class RedView : public View
{
public:
    using View::View;
    void drawRect(Rect) override
    {
        // cairo_paint fills the whole current clip, so the rectangle passed in is not needed.
        cairo_t* cr = drawingContext();
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
    }
};

class QtPrintPanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RunLoop::main().reset();
        // A leftover answer would end the panel without a dialog, as the last test shows, and
        // whenShown would find nothing to act on.
        clearAlertAnswers();
        auto recorder =
            std::make_unique<RecordingPrintDestination>(std::vector<std::string>{"Laser", "Plotter"});
        // Taken before the move, which leaves recorder null. It is usable only while this
        // destination stays installed: tests that install a gated one talk to that one instead.
        m_pRecorder = recorder.get();
        setPrinterDestination(std::move(recorder));
        // The process id keeps test programs running side by side apart. Tests within one program
        // share the path, so TearDown has to empty it for the next.
        m_dir = fs::temp_directory_path() / ("kv_qtprintpanel_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        setPrinterDestination(nullptr);
        fs::remove_all(m_dir);
        RunLoop::main().reset();
    }

    // Acts on the print dialog once the run loop has started its modal session.
    template <class Action> void whenShown(Action action)
    {
        // Call this before runOperation, which blocks. The timer belongs to the modal panel mode
        // alone, so it cannot fire before the session runs. The action is copied into the timer,
        // but what it captures by reference must live until runOperation returns.
        RunLoop::main().performAfterDelay(
            0.05,
            [action]
            {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                // The printer list is asked from a worker: here it has arrived.
                BackgroundWork::finishAll();
                action(*dialog);
                // Accepting or rejecting hides a dialog at once, so one still visible was left
                // open by the action, perhaps by a failed ASSERT that returned early. Rejecting it
                // lets runOperation return instead of hanging the test program.
                if (dialog->isVisible())
                {
                    ADD_FAILURE() << "the dialog did not end";
                    dialog->reject();
                }
            },
            kModalPanelRunLoopMode);
    }

    // Each call gets a fresh PrintInfo, so a printer or count chosen in one run does not carry
    // over to the next. The views are passed by address and stay the caller's.
    std::shared_ptr<PrintOperation> operation(View& view, View* accessory)
    {
        auto info = std::make_shared<PrintInfo>();
        auto op = PrintOperation::printOperationWithView(&view, info);
        op->setAccessoryView(accessory);
        op->setJobTitle(String(u"Box"));
        return op;
    }

    RecordingPrintDestination* m_pRecorder = nullptr;
    fs::path m_dir;
};

} // namespace

TEST_F(QtPrintPanelTest, TheDialogOffersAPdfFileAndThePrintersWithTheCopies)
{
    PrintInfo info;
    info.setCopies(2);
    // The request holds the address of info, so later changes to info show up in the next dialog
    // made from the same request.
    PrintPanelRequest request{&info, nullptr, String(u"Box")};
    std::unique_ptr<QDialog> dialog = makePrintDialog(request, {"Laser", "Plotter"});
    auto* printer = dialog->findChild<QComboBox*>(QStringLiteral("printer"));
    auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("file"));
    auto* copies = dialog->findChild<QSpinBox*>(QStringLiteral("copies"));
    ASSERT_TRUE(printer && file && copies);
    // One entry for the file plus the two printers: printer n of the list, counted from zero, sits
    // at index n + 1.
    ASSERT_EQ(printer->count(), 3);
    EXPECT_EQ(printer->itemText(0), QStringLiteral("Save as PDF"));
    // A spooled job starts on the default printer, listed first after the file.
    EXPECT_EQ(printer->currentIndex(), 1);
    EXPECT_EQ(copies->value(), 2);
    // The suggested name comes from the job title. Only its end is compared, as the folder depends
    // on the machine.
    EXPECT_TRUE(file->text().endsWith(QStringLiteral("/Box.pdf")));
    EXPECT_FALSE(file->isEnabled());
    EXPECT_TRUE(copies->isEnabled());

    info.setPrinterName("Plotter");
    // The assignment destroys the first dialog and its children, so printer, file and copies now
    // dangle. The combo box is fetched again and the other fields are looked up where they are
    // used.
    dialog = makePrintDialog(request, {"Laser", "Plotter"});
    printer = dialog->findChild<QComboBox*>(QStringLiteral("printer"));
    EXPECT_EQ(printer->currentIndex(), 2);
    dialog->findChild<QSpinBox*>(QStringLiteral("copies"))->setValue(4);
    applyPrintDialog(*dialog, info);
    EXPECT_EQ(info.jobDisposition(), kPrintSpoolJob);
    EXPECT_EQ(info.printerName(), "Plotter");
    EXPECT_EQ(info.copies(), 4);

    // A file holds the copies too: the count stays offered.
    printer->setCurrentIndex(0);
    EXPECT_TRUE(dialog->findChild<QLineEdit*>(QStringLiteral("file"))->isEnabled());
    EXPECT_TRUE(dialog->findChild<QSpinBox*>(QStringLiteral("copies"))->isEnabled());
    dialog->findChild<QSpinBox*>(QStringLiteral("copies"))->setValue(3);
    dialog->findChild<QLineEdit*>(QStringLiteral("file"))->setText(QStringLiteral("/tmp/x.pdf"));
    // Applying the same dialog a second time overwrites the earlier result: the spool job becomes
    // a save job and 4 copies become 3. No operation runs here, so nothing is written to the path.
    applyPrintDialog(*dialog, info);
    EXPECT_EQ(info.jobDisposition(), kPrintSaveJob);
    EXPECT_EQ(info.savePath(), "/tmp/x.pdf");
    EXPECT_EQ(info.copies(), 3);
}

// The printers arrive after the dialog shows: the print info's printer is chosen then, unless the
// user chose meanwhile; until then a job meant for a printer cannot go.
TEST_F(QtPrintPanelTest, ThePrinterListFillsInWhenItArrives)
{
    PrintInfo info;
    info.setPrinterName("Plotter");
    PrintPanelRequest request{&info, nullptr, String(u"Box")};
    // With Laser and Plotter added after the file entry, Plotter lands at index 2. A user who
    // picked entry 0 beforehand stays at 0 although the print info names Plotter.
    const struct
    {
        const char* what;
        int userChoice; // -1: none
        int chosen;
    } rows[] = {{"the print info's printer", -1, 2}, {"the user's file", 0, 0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        std::unique_ptr<QDialog> dialog = makePrintDialog(request, {});
        auto* printer = dialog->findChild<QComboBox*>(QStringLiteral("printer"));
        ASSERT_NE(printer, nullptr);
        EXPECT_EQ(printer->count(), 1);
        if (row.userChoice >= 0)
        {
            printer->setCurrentIndex(row.userChoice);
            // Setting the index from code does not emit activated, which Qt keeps for the user's
            // own choice, so the signal is sent by hand.
            emit printer->activated(row.userChoice);
        }
        setPrintDialogPrinters(*dialog, {"Laser", "Plotter"}, &info);
        EXPECT_EQ(printer->count(), 3);
        EXPECT_EQ(printer->currentIndex(), row.chosen);
    }

    // Through the presenter: the dialog is up before the printer has answered, and Print waits for
    // the list.
    auto gated = std::make_unique<GatedPrintDestination>();
    GatedPrintDestination* server = gated.get();
    setPrinterDestination(std::move(gated));
    bool waited = false;
    int listed = 0;
    // whenShown would not do here: it finishes the background work before its action, while this
    // test must see the dialog with the printer's answer still held back.
    RunLoop::main().performAfterDelay(
        0.05,
        [&]
        {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* print = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("print")) : nullptr;
            auto* printer = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("printer")) : nullptr;
            waited = print && printer && !print->isEnabled() && printer->count() == 1;
            // The state is recorded first, then the gate opens, and only then comes the ASSERT,
            // which may leave the lambda: a failed check must not keep the answer held back.
            server->open();
            ASSERT_TRUE(print && printer);
            BackgroundWork::finishAll();
            listed = printer->count();
            EXPECT_TRUE(print->isEnabled());
            // The operation's fresh print info names no printer, so the first one is chosen.
            EXPECT_EQ(printer->currentIndex(), 1);
            dialog->reject();
        },
        kModalPanelRunLoopMode);
    View sheet(Rect{0, 0, 100, 100});
    EXPECT_FALSE(operation(sheet, nullptr)->runOperation());
    EXPECT_TRUE(waited);
    EXPECT_EQ(listed, 3);
}

TEST_F(QtPrintPanelTest, ThePanelShowsTheAccessoryAndPrintsWhereTheUserChose)
{
    View sheet(Rect{0, 0, 100, 100});
    RedView accessory(Rect{0, 0, 160, 40});
    const std::string target = (m_dir / "chosen.pdf").string();
    bool sawRed = false;
    whenShown(
        [&](QDialog& dialog)
        {
            auto* holder = dialog.findChild<QWidget*>(QStringLiteral("accessory"));
            ASSERT_NE(holder, nullptr);
            // The holder takes the accessory's own size, 160 by 40, so the pixel at (80, 20) is
            // its middle.
            EXPECT_EQ(holder->size(), QSize(160, 40));
            const QImage shown = holder->grab().toImage();
            sawRed = shown.pixelColor(80, 20) == QColor(255, 0, 0);
            dialog.findChild<QComboBox*>(QStringLiteral("printer"))->setCurrentIndex(0);
            dialog.findChild<QLineEdit*>(QStringLiteral("file"))->setText(QString::fromStdString(target));
            dialog.accept();
        });
    EXPECT_TRUE(operation(sheet, &accessory)->runOperation());
    EXPECT_TRUE(sawRed);
    EXPECT_TRUE(fs::exists(target));
    EXPECT_TRUE(m_pRecorder->jobs().empty());
    // The accessory is free again afterwards.
    EXPECT_EQ(accessory.superview(), nullptr);
    EXPECT_EQ(accessory.window(), nullptr);

    // No printer is picked this time, so the job goes to the first, Laser. Using the same
    // accessory again also shows that the first dialog let go of it.
    whenShown(
        [](QDialog& dialog)
        {
            dialog.findChild<QSpinBox*>(QStringLiteral("copies"))->setValue(2);
            dialog.accept();
        });
    // The first two margins give the origin (18, 36). On a page of 612 by 792 the width loses 18 +
    // 12 = 30, leaving 582, and the height loses 36 + 24 = 60, leaving 732.
    m_pRecorder->setMargins(18, 36, 12, 24);
    auto printing = operation(sheet, &accessory);
    EXPECT_TRUE(printing->runOperation());
    // The printer's hardware margins reach the print info.
    EXPECT_EQ(printing->printInfo().imageablePageBounds(), (Rect{18, 36, 612 - 30, 792 - 60}));
    ASSERT_EQ(m_pRecorder->jobs().size(), 1u);
    EXPECT_EQ(m_pRecorder->jobs()[0].printer, "Laser");
    EXPECT_EQ(m_pRecorder->jobs()[0].copies, 2);
}

// After Print the printer's margins come from a worker: the window's thread goes on (a timer fires, and
// it is what lets the server answer), and the margins still reach the print info.
TEST_F(QtPrintPanelTest, ThePrintersMarginsAreAskedOffTheWindowsThread)
{
    auto gated = std::make_unique<GatedPrintDestination>();
    GatedPrintDestination* server = gated.get();
    server->setMargins(18, 36, 12, 24);
    // This lets the printer list through; the margins have a gate of their own, opened later by
    // openBounds.
    server->open();
    setPrinterDestination(std::move(gated));
    bool firedWhileAsking = false;
    whenShown(
        [&](QDialog& dialog)
        {
            dialog.accept();
            // Queued after accept, in the modal mode, so it fires only if the loop keeps running
            // in that mode while the margins are awaited. A wait that blocked this thread would
            // never reach openBounds.
            RunLoop::main().performAfterDelay(
                0.05,
                [&]
                {
                    firedWhileAsking = true;
                    server->openBounds();
                },
                kModalPanelRunLoopMode);
        });
    View sheet(Rect{0, 0, 100, 100});
    auto printing = operation(sheet, nullptr);
    EXPECT_TRUE(printing->runOperation());
    EXPECT_TRUE(firedWhileAsking);
    EXPECT_EQ(printing->printInfo().imageablePageBounds(), (Rect{18, 36, 612 - 30, 792 - 60}));
    EXPECT_EQ(server->jobs().size(), 1u);
}

TEST_F(QtPrintPanelTest, CancelPrintsNothingAndAQueuedAnswerShowsNoDialog)
{
    View sheet(Rect{0, 0, 100, 100});
    whenShown([](QDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(operation(sheet, nullptr)->runOperation());
    EXPECT_TRUE(m_pRecorder->jobs().empty());
    EXPECT_TRUE(fs::is_empty(m_dir));

    // The queued answer stands for Print. No whenShown is set up here, so nothing would close a
    // dialog if one appeared.
    pushAlertAnswer(AlertDefault);
    EXPECT_TRUE(operation(sheet, nullptr)->runOperation());
    EXPECT_EQ(m_pRecorder->jobs().size(), 1u);
}
