// Panels on an X server: the Screen Image wizard's window shows without the menu bar the model window
// carries; the credits page of Model Info shows a component's contributor cut off by the table's edge
// whole in the tip the pointer raises over it, and no tip over a name that fits. The print panel given
// the path of a file that is there asks before it replaces it; Return on the question keeps the file.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QHelpEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "app/inspectors/screenimagewizard.h"
#include "app/inspectors/watermarkeditops.h"
#include "app/modelinfo/modelcreditscontroller.h"
#include "app/modelinfo/modelpropertiescontroller.h"
#include "app/modelwindow/korvantacontroller.h"
#include "foundation/notificationcenter.h"
#include "model/components/componentdefinition.h"
#include "model/components/definitionlist.h"
#include "model/root/contributormanager.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/undo/undomanager.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/modalsession.h"
#include "platform/views/tableview.h"
#include "platform/views/window.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/window_helpers.h"

namespace fs = std::filesystem;

namespace
{

// Goes through the Qt peer, so a window whose peer is of another kind counts as having no bar. Qt
// calls a widget visible only while its window is shown, so a bar in a hidden window gives false
// as well.
bool HasMenuBar(const platform::Window& window)
{
    auto* pPeer = dynamic_cast<platform::qt::WindowPeerImpl*>(window.peer());
    return pPeer != nullptr && pPeer->menuBar() != nullptr && pPeer->menuBar()->isVisible();
}

// The tip the window system asks for as the pointer rests at a point of the view; empty for none.
std::string TipAt(const platform::View& view, platform::Point point)
{
    // The tip event is sent to the content widget of the window, not to the view, so the point has
    // to be turned into that widget's coordinates.
    QWidget* pContent = platform::qt::widgetOfWindowPeer(view.window()->peer());
    if (pContent == nullptr)
        return "<no window>";
    const platform::Point base = view.convertPointToView(point, nullptr);
    // The window's y is turned over here, since Qt counts y down from the top. With content 400
    // high, a base y of 390 becomes widget y 10.
    const QPoint at(static_cast<int>(std::lround(base.x)),
                    static_cast<int>(std::lround(pContent->height() - base.y)));
    QToolTip::hideText();
    QHelpEvent event(QEvent::ToolTip, at, pContent->mapToGlobal(at));
    // sendEvent delivers before it returns, so an event on the stack will do, and neither a real
    // pointer nor the hover delay is needed.
    QCoreApplication::sendEvent(pContent, &event);
    Settle();
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
}

// Seventy wide letters, to overrun the contributor column. They are plain ASCII, so the test can
// narrow them one by one to compare with the tip.
const std::u16string kLongName(70, u'W');

// Filled while the program runs and checked after it has ended. bWizardHasBar starts as true, so a
// look that never took place fails the test. tipOfShortName starts as the empty text expected of
// it, and so means something only together with rows and tipOfCutName.
struct Seen
{
    bool bModelWindowHasBar = false;
    bool bWizardShown = false;
    bool bWizardHasBar = true;
    bool bCredits = false;
    int rows = 0;
    std::string tipOfCutName;
    std::string tipOfShortName;
};

// Returns void because the ASSERT macros need it. A failed one leaves this function only, and the
// caller goes on to the credits.
void LookAtTheWizard(Seen& seen)
{
    CWatermark* pImage = nullptr;
    {
        // The inner block ends the suspension before the wizard is built; both making and adding
        // the image fall within it.
        CUndoSuspend suspend(true);
        pImage = CreateWatermarkFromFile(CString(KV_TEST_DATA "/image/grey.png"), u"Grey");
        ASSERT_NE(pImage, nullptr);
        AddWatermarkToActiveModel(pImage);
    }
    ScreenImageWizard wizard;
    ASSERT_NE(wizard.wizardWindow(), nullptr);
    wizard.setWatermarkReference(pImage);
    // Has to be scheduled before the modal run, which holds this function until the wizard is
    // cancelled. The modal mode lets it fire inside that run. The captured references hold, as
    // wizard and seen outlive the run.
    platform::RunLoop::main().performAfterDelay(
        0.1,
        [&]
        {
            Settle();
            seen.bWizardShown = wizard.wizardWindow()->isVisible();
            seen.bWizardHasBar = HasMenuBar(*wizard.wizardWindow());
            // Comes last, because visibility and menu bar must be read while the wizard is still
            // up.
            wizard.cancel(nullptr);
        },
        platform::kModalPanelRunLoopMode);
    wizard.runModalAtStartingPoint(1);
}

void LookAtTheCredits(KorvantaController& controller, Seen& seen)
{
    CKorvantaModel* pModel = controller.getDocument()->GetModel();
    ASSERT_NE(pModel, nullptr);
    {
        CUndoSuspend suspend(true);
        CContributorManager* pManager = pModel->GetContributorManager();
        for (const char16_t* name : {u"Chair", u"Table"})
        {
            CString text(name);
            CComponentDefinition* pDefinition = CComponentDefinition::Create(&text, 0);
            pModel->GetRootComponent()->GetDefinitions()->AddDefinition(pDefinition, false);
            // The first letter picks the contributor: "Chair" gets "Ann", "Table" gets the long
            // name.
            pManager->AddComponentContributor(name, name[0] == u'C' ? u"Ann" : kLongName.c_str(),
                                              pDefinition);
        }
        // The contributors were put straight into the manager; this one notification, posted after
        // both, stands for the two additions.
        CContributorNotification record{0, pManager};
        CNotificationCenter::GetInstance()->PostNotification(notification::kContributor, &record);
    }
    ASSERT_TRUE(platform::qt::triggerShownMenuItem(*controller.window(), {"Window"}, "Model Info"));
    Settle();
    ModelPropertiesController* pInfo = ModelPropertiesController::controller(false);
    ASSERT_NE(pInfo, nullptr);
    pInfo->selectInspectorForClass(ModelCreditsController::kClassName);
    Settle();
    // The cast gives null if another page is active, so the page must have been selected first.
    auto* pCredits = dynamic_cast<ModelCreditsController*>(pInfo->activeController());
    ASSERT_NE(pCredits, nullptr);
    platform::TableView* pTable = pCredits->contributorTable();
    ASSERT_NE(pTable, nullptr);
    seen.bCredits = pTable->window() != nullptr && pTable->window()->isVisible();
    seen.rows = pTable->numberOfRows();
    // Cells of rows 0 and 1 are asked for next, so the count must hold before that.
    ASSERT_EQ(seen.rows, 2);
    // Rows sorted by name: "Chair" (Ann), then "Table" (the long name).
    // The name that fits first: a tip once shown goes only after a while.
    const platform::Rect fits = pTable->frameOfCellAtColumn(1, 0);
    // Column comes first, then row. The point lies 10 in from the cell's left edge at half its
    // height: a cell at x 120, y 40 and 18 high gives (130, 49).
    seen.tipOfShortName = TipAt(*pTable, {fits.x + 10, fits.y + fits.height / 2});
    const platform::Rect cut = pTable->frameOfCellAtColumn(1, 1);
    seen.tipOfCutName = TipAt(*pTable, {cut.x + 10, cut.y + cut.height / 2});
    QToolTip::hideText();
}

// bPanel is a result and also a latch: once set, the poll no longer touches the panel.
struct PrintSeen
{
    bool bPanel = false;
    std::string question;
    std::string defaultAnswer;
};

// File > Print..., the panel given the existing file and Print; the question answered by Return.
void PrintOverAFile(KorvantaController& controller, const fs::path& existing, PrintSeen& seen)
{
    // A timer does the answering, since it also fires in the event loop of a modal dialog, where
    // the code after the menu command may still be waiting.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(
        &poll, &QTimer::timeout,
        [&]
        {
            // Looked for before the panel, which may still be visible beneath the question.
            if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            {
                // Text and default button are read before the key press, which closes the box.
                // With no default button defaultAnswer stays empty and the test fails.
                seen.question = pBox->text().toStdString();
                if (pBox->defaultButton() != nullptr)
                    seen.defaultAnswer = pBox->defaultButton()->text().toStdString();
                QTest::keyClick(pBox, Qt::Key_Return);
                return;
            }
            if (seen.bPanel)
                return;
            for (QWidget* pWidget : QApplication::topLevelWidgets())
            {
                auto* pDialog = qobject_cast<QDialog*>(pWidget);
                auto* pFile = pDialog != nullptr ? pDialog->findChild<QLineEdit*>("file") : nullptr;
                auto* pPrinter = pDialog != nullptr ? pDialog->findChild<QComboBox*>("printer") : nullptr;
                auto* pPrint = pDialog != nullptr ? pDialog->findChild<QPushButton*>("print") : nullptr;
                // The panel is known by the object names of its three controls. A found pFile
                // implies a pDialog, so isVisible is never called on null.
                if (pFile == nullptr || pPrinter == nullptr || pPrint == nullptr || !pDialog->isVisible())
                    continue;
                pPrinter->setCurrentIndex(0);
                // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so
                // it is emitted by hand.
                Q_EMIT pPrinter->activated(0);
                pFile->setText(QString::fromStdString(existing.string()));
                // Set before the click, so that later ticks only wait for the question.
                seen.bPanel = true;
                QTest::mouseClick(pPrint, Qt::LeftButton);
                return;
            }
        });
    poll.start();
    ASSERT_TRUE(platform::qt::triggerShownMenuItem(*controller.window(), {"File"}, "Print..."));
    // Bounded: if no question comes, the text stays empty and the comparison in the test fails
    // instead of hanging.
    for (int i = 0; i < 200 && seen.question.empty(); ++i)
        Settle();
    // One more round lets the effects of the answer take place before the program goes on.
    Settle();
    poll.stop();
}

// A file that cannot be opened reads as empty, which differs from the text the test expects.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(PanelsWindowTest, TheWizardHasNoMenuBarAndACutOffCreditShowsWholeInItsTip)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    // The process id keeps runs at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("kv_panelswindow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The defaults file is remembered and redirected before the program starts, so that the run
    // works on settings in the temporary directory.
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));

    Seen seen;
    const ProgramRun run =
        RunUntilModelWindowShows(dir / "box.kvr",
                                 [&](KorvantaController& controller)
                                 {
                                     // Also the counterpart of the wizard's check: it shows that
                                     // HasMenuBar can find a bar.
                                     seen.bModelWindowHasBar = HasMenuBar(*controller.window());
                                     LookAtTheWizard(seen);
                                     LookAtTheCredits(controller, seen);
                                     // What was added to look at is not the user's
                                     // edit: the window closes without a question.
                                     if (KorvantaDocument* pDocument = controller.korvantaDocument())
                                         pDocument->updateChangeCount(platform::kChangeCleared);
                                 });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.bActed);

    EXPECT_TRUE(seen.bModelWindowHasBar);
    EXPECT_TRUE(seen.bWizardShown);
    EXPECT_FALSE(seen.bWizardHasBar);
    EXPECT_TRUE(seen.bCredits);
    EXPECT_EQ(seen.rows, 2);
    EXPECT_EQ(seen.tipOfCutName, std::string(kLongName.begin(), kLongName.end()));
    EXPECT_EQ(seen.tipOfShortName, "");

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}

// A suite of its own: it starts the program in a process of its own.
TEST(PrintReplaceWindowTest, ThePrintPanelAsksBeforeItReplacesAFile)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_printreplace_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    ASSERT_TRUE(WriteRedBox(dir / "box.kvr"));
    const fs::path existing = dir / "box.kvr.pdf";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the program starts.
    std::ofstream(existing) << "not to be lost";

    PrintSeen seen;
    const ProgramRun run = RunUntilModelWindowShows(dir / "box.kvr", [&](KorvantaController& controller)
                                                    { PrintOverAFile(controller, existing, seen); });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.bActed);
    EXPECT_TRUE(seen.bPanel);
    // The question names the file without its directory. The curly quotes are compared as UTF-8,
    // which toStdString yields.
    EXPECT_EQ(seen.question, "\u201cbox.kvr.pdf\u201d already exists. Do you want to replace it?");
    EXPECT_EQ(seen.defaultAnswer, "Cancel");
    // The real proof that Return kept the file: the old text is still there, byte for byte.
    EXPECT_EQ(ReadAll(existing), "not to be lost");

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}
