// The questions that stand between the user and lost or overwritten work, on an X server (ctest starts
// this program under xvfb-run) and through the window system's input: Escape, and the close button of
// the question's window (the window manager's close message), are Cancel in each of them; the window,
// its edit and the file stay as they were. A quit goes on after an untitled model was saved under a new
// name, and a Save As or Save a Copy As onto a file another window shows is refused with a word naming
// that window.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "app/actions/applicationselectors.h"
#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "model/entity/selectionset.h"
#include "model/root/korvantamodel.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/application/filepanel.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/responder.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/window_helpers.h"
#include "tests/support/childrun.h"

// Last: its macros would change the names above.
#include <X11/Xlib.h>

namespace fs = std::filesystem;

// A namespace of its own: the window tests are compiled together.
namespace questionswindow
{

// On the next turn: what it starts may run a loop of its own, which runs the script's next steps.
void Later(std::function<void()> action)
{
    platform::RunLoop::main().performAfterDelay(0.0, std::move(action), platform::kCommonRunLoopModes);
}

void ClickOn(QWidget* pWidget)
{
    QPointer<QWidget> pTarget(pWidget);
    Later(
        [pTarget]
        {
            if (pTarget == nullptr)
                return;
            QWidget* pWindow = pTarget->window();
            QTest::mouseClick(pWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              pTarget->mapTo(pWindow, pTarget->rect().center()));
        });
}

// What a window manager sends when the close button of a window's title bar is pressed.
void CloseByWindowManager(QWidget* pWindow)
{
    const unsigned long window = pWindow->winId();
    Later(
        [window]
        {
            Display* pDisplay = XOpenDisplay(nullptr);
            if (pDisplay == nullptr)
                return;
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = XInternAtom(pDisplay, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(XInternAtom(pDisplay, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(pDisplay, window, False, NoEventMask, &event);
            XFlush(pDisplay);
            XCloseDisplay(pDisplay);
        });
}

QFileDialog* ShownFileDialog()
{
    for (QWidget* pWidget : QApplication::allWidgets())
        if (auto* pDialog = qobject_cast<QFileDialog*>(pWidget); pDialog != nullptr && pDialog->isVisible())
            return pDialog;
    return nullptr;
}

std::string Title(const QAbstractButton* pButton)
{
    return pButton->text().remove(QLatin1Char('&')).toStdString();
}

QAbstractButton* ButtonTitled(QMessageBox* pBox, const std::string& title)
{
    for (QAbstractButton* pButton : pBox->buttons())
        if (Title(pButton) == title)
            return pButton;
    return nullptr;
}

// The box's buttons from left to right, as they stand on the screen.
std::vector<std::string> ButtonsInOrder(QMessageBox* pBox)
{
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* pButton : pBox->buttons())
        buttons.push_back(pButton);
    std::sort(buttons.begin(), buttons.end(),
              [pBox](QAbstractButton* a, QAbstractButton* b)
              { return a->mapTo(pBox, QPoint(0, 0)).x() < b->mapTo(pBox, QPoint(0, 0)).x(); });
    std::vector<std::string> titles;
    for (QAbstractButton* pButton : buttons)
        titles.push_back(Title(pButton));
    return titles;
}

// As ChooseMenuItem, but the item is clicked on the next turn of the loop.
bool ChooseMenuItemLater(QWidget* pWindow, const QString& menu, const QString& item)
{
    QMenu* pMenu = OpenBarMenu(pWindow, menu);
    if (pMenu == nullptr)
        return false;
    QAction* pItem = MenuItem(pMenu, item);
    if (pItem == nullptr || !pItem->isEnabled())
    {
        pMenu->hide();
        return false;
    }
    QPointer<QMenu> pShown(pMenu);
    const QPoint at = pMenu->actionGeometry(pItem).center();
    // The item may start a loop of its own: chosen on the next turn.
    Later(
        [pShown, at]
        {
            if (pShown != nullptr)
                QTest::mouseClick(pShown->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        });
    return true;
}

// Select All, then Delete, from the model's Edit menu.
bool EditThroughTheMenu(KorvantaDocument* pDocument)
{
    QWidget* pWindow = WidgetOf(pDocument);
    if (pWindow == nullptr || !Active(pWindow) || ShownBox() != nullptr)
        return false;
    if (pDocument->isDocumentEdited())
        return true;
    if (pDocument->GetModel()->GetSelectionSet().empty())
        ChooseMenuItemLater(pWindow, QStringLiteral("Edit"), QStringLiteral("Select All"));
    else
        ChooseMenuItemLater(pWindow, QStringLiteral("Edit"), QStringLiteral("Delete"));
    return false;
}

// Types the name into the shown file dialog and presses its Save button.
bool SaveInTheFileDialogAs(const fs::path& path)
{
    QFileDialog* pDialog = ShownFileDialog();
    if (pDialog == nullptr || ShownBox() != nullptr)
        return false;
    auto* pName = pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* pButtons = pDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (pName == nullptr || pButtons == nullptr)
        return false;
    pName->setText(QString::fromStdString(path.string()));
    QAbstractButton* pSave = pButtons->button(QDialogButtonBox::Save);
    if (pSave == nullptr || !pSave->isEnabled())
        return false;
    ClickOn(pSave);
    return true;
}

// What stood on the screen when a step never came: the windows shown, which was active, any box's words.
void DescribeWindows(const std::string& step)
{
    std::ostringstream out;
    out << "waited in step \"" << step << "\"; active: "
        << (QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->metaObject()->className()
                                                    : "none")
        << "\n";
    for (QWidget* pWidget : QApplication::topLevelWidgets())
    {
        if (!pWidget->isVisible())
            continue;
        out << "  " << pWidget->metaObject()->className() << " \"" << pWidget->windowTitle().toStdString()
            << "\"" << (pWidget->isActiveWindow() ? " (active)" : "");
        if (auto* pBox = qobject_cast<QMessageBox*>(pWidget); pBox != nullptr)
            out << ": " << pBox->text().toStdString();
        if (auto* pMenu = qobject_cast<QMenu*>(pWidget); pMenu != nullptr)
            for (QAction* pItem : pMenu->actions())
                out << " [" << pItem->text().toStdString() << (pItem->isEnabled() ? "" : " off") << "]";
        out << "\n";
    }
    for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
        out << "  document \"" << pDocument->fileName().string() << "\""
            << (pDocument->isDocumentEdited() ? " edited" : "")
            << (WidgetOf(pDocument) != nullptr ? " shown" : " not shown") << ", "
            << pDocument->GetModel()->GetSelectionSet().size() << " selected\n";
    std::fputs(out.str().c_str(), stderr);
}

// Steps tried on every tick until each says it is done; one that never comes ends the run.
class Script
{
public:
    using Step = std::function<bool()>;
    void add(std::string name, Step step) { m_steps.push_back({std::move(name), std::move(step)}); }
    void start()
    {
        tick();
        // Never waits for ever: a program that did not end by then is ended, saying what it waited in.
        m_guard = platform::RunLoop::main().performAfterDelay(
            200.0,
            [this]
            {
                DescribeWindows(m_next < m_steps.size() ? m_steps[m_next].first : std::string("the end"));
                platform::Application::shared().terminate();
            },
            platform::kCommonRunLoopModes);
    }
    void stop() { platform::RunLoop::main().cancelTimer(m_guard); }
    const std::string& reached() const { return m_reached; }
    bool done() const { return m_next == m_steps.size(); }

private:
    void tick()
    {
        if (m_next < m_steps.size() && m_steps[m_next].second())
            m_reached = m_steps[m_next++].first;
        if (platform::Application::shared().isTerminated())
            return;
        platform::RunLoop::main().performAfterDelay(
            0.1, [this] { tick(); }, platform::kCommonRunLoopModes);
    }

    std::vector<std::pair<std::string, Step>> m_steps;
    size_t m_next = 0;
    std::string m_reached;
    platform::RunLoop::Id m_guard = 0;
};

// A scratch folder and preferences of the child's own.
struct Scratch
{
    Scratch()
    {
        dir = fs::temp_directory_path() / ("kv_questionswindow_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        saved = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(dir / "defaults.conf");
        platform::Application::shared().reset();
        platform::clearAlertAnswers();
        platform::clearFilePanelAnswers();
        platform::RunLoop::main().reset();
    }
    ~Scratch()
    {
        platform::UserDefaults::standard().setFile(saved);
        fs::remove_all(dir);
    }
    fs::path dir;
    fs::path saved;
};

// The program's end once the script has seen what it came for; no question is left to ask.
bool EndedByTheScript()
{
    KorvantaDocumentController::shared().closeAllDocuments();
    platform::Application::shared().terminate();
    return true;
}

const char kRowVariable[] = "KV_QUESTIONS_TEST_ROW";

const struct
{
    const char* question; // "close", "quit", "disk" or "replace"
    bool bCloseButton;    // else Escape
} kKeepRows[] = {
    {"close", false}, {"close", true}, {"quit", false},    {"quit", true},
    {"disk", false},  {"disk", true},  {"replace", false}, {"replace", true},
};

// One row of the table above in a start of the program of its own: the model edited from its Edit
// menu, the question brought up as the user does, and ended by Escape or by its window's close button.
TEST(QuestionsWindowTest, ChildEndingItsRowsQuestion)
{
    const char* rowText = std::getenv(kRowVariable);
    if (rowText == nullptr)
        GTEST_SKIP() << "run by EscapeAndTheCloseButtonKeepTheWindowTheEditAndTheFile";
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const auto& row = kKeepRows[std::atoi(rowText)];
    const std::string question = row.question;
    Scratch scratch;
    const fs::path model = scratch.dir / "box.kvr";
    const fs::path existing = scratch.dir / "existing.kvr";
    ASSERT_TRUE(WriteRedBox(model));
    ASSERT_TRUE(WriteRedBox(existing));
    const std::string othersBytes = "written by another program\n";
    std::string modelBefore = Bytes(model);
    const std::string existingBefore = Bytes(existing);

    Script script;
    std::vector<std::string> buttons;
    std::string windowTitle;
    std::string text;
    int layout = -1;
    bool bKept = false;
    script.add("edited", [&] { return EditThroughTheMenu(DocumentOf(model)); });
    script.add("asked",
               [&]
               {
                   QWidget* pWindow = WidgetOf(DocumentOf(model));
                   if (!Active(pWindow))
                       return false;
                   if (question == "close")
                       Key(pWindow, Qt::Key_W, Qt::ControlModifier);
                   else if (question == "quit")
                       Key(pWindow, Qt::Key_Q, Qt::ControlModifier);
                   else if (question == "disk")
                   {
                       // Another program writes the file while the model is open.
                       std::ofstream(model, std::ios::binary | std::ios::trunc) << othersBytes;
                       modelBefore = othersBytes;
                       Key(pWindow, Qt::Key_S, Qt::ControlModifier);
                   }
                   else
                       return ChooseMenuItemLater(pWindow, QStringLiteral("File"),
                                                  QStringLiteral("Save As..."));
                   return true;
               });
    if (question == "replace")
        script.add("named an existing file", [&] { return SaveInTheFileDialogAs(existing); });
    script.add("answered",
               [&]
               {
                   QMessageBox* pBox = ShownBox();
                   if (pBox == nullptr)
                       return false;
                   buttons = ButtonsInOrder(pBox);
                   layout = pBox->style()->styleHint(QStyle::SH_DialogButtonLayout, nullptr, pBox);
                   windowTitle = pBox->windowTitle().toStdString();
                   text = (pBox->text() + QLatin1Char('\n') + pBox->informativeText()).toStdString();
                   if (row.bCloseButton)
                       CloseByWindowManager(pBox);
                   else
                       Key(pBox, Qt::Key_Escape);
                   return true;
               });
    if (question == "replace")
        script.add("back in the file dialog, then cancelled",
                   [&]
                   {
                       QFileDialog* pDialog = ShownFileDialog();
                       if (ShownBox() != nullptr || pDialog == nullptr)
                           return false;
                       pDialog->reject();
                       return true;
                   });
    script.add("kept",
               [&]
               {
                   if (ShownBox() != nullptr || ShownFileDialog() != nullptr)
                       return false;
                   KorvantaDocument* pDocument = DocumentOf(model);
                   bKept = pDocument != nullptr && WidgetOf(pDocument) != nullptr &&
                           pDocument->isDocumentEdited() &&
                           !platform::Application::shared().isTerminationPending();
                   return true;
               });
    script.add("ended", EndedByTheScript);
    script.start();
    std::ostringstream out, err;
    RunCommandLine({model.string()}, out, err);
    script.stop();

    EXPECT_EQ(script.reached(), "ended") << err.str();
    EXPECT_TRUE(bKept);
    EXPECT_EQ(Bytes(model), modelBefore);
    EXPECT_EQ(Bytes(existing), existingBefore);
    // A short title of the program's name; the question itself in the box, which does not repeat it.
    EXPECT_EQ(windowTitle, "Korvanta");
    EXPECT_EQ(text.find(windowTitle), std::string::npos) << text;
    // The buttons where the desktop's dialogs have them (Qt's platform theme says which desktop).
    const bool bCancelBeforeGo =
        layout == QDialogButtonBox::GnomeLayout || layout == QDialogButtonBox::MacLayout;
    std::vector<std::string> expected;
    if (question == "close" || question == "quit")
        expected = bCancelBeforeGo ? std::vector<std::string>{"Don't Save", "Cancel", "Save"}
                                   : std::vector<std::string>{"Save", "Don't Save", "Cancel"};
    else if (question == "disk")
        expected = bCancelBeforeGo ? std::vector<std::string>{"Cancel", "Save Anyway"}
                                   : std::vector<std::string>{"Save Anyway", "Cancel"};
    else
        expected = bCancelBeforeGo ? std::vector<std::string>{"Cancel", "Replace"}
                                   : std::vector<std::string>{"Replace", "Cancel"};
    EXPECT_EQ(buttons, expected) << "layout " << layout;
}

TEST(QuestionsWindowTest, EscapeAndTheCloseButtonKeepTheWindowTheEditAndTheFile)
{
    for (size_t i = 0; i < std::size(kKeepRows); ++i)
    {
        SCOPED_TRACE(std::string(kKeepRows[i].question) +
                     (kKeepRows[i].bCloseButton ? ", close button" : ", Escape"));
        std::string err;
        const int status = testsupport::runChild("QuestionsWindowTest.ChildEndingItsRowsQuestion",
                                                 {std::string(kRowVariable) + "=" + std::to_string(i)}, &err);
        ASSERT_TRUE(WIFEXITED(status)) << err;
        EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    }
}

const char kRoadVariable[] = "KV_QUESTIONS_TEST_ROAD";

// Run by the tests below, each in a start of the program of its own.
TEST(QuestionsWindowTest, ChildTakingItsRoad)
{
    const char* roadText = std::getenv(kRoadVariable);
    if (roadText == nullptr)
        GTEST_SKIP() << "run by the tests below";
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const std::string road = roadText;
    Scratch scratch;
    const fs::path model = scratch.dir / "box.kvr";
    const fs::path other = scratch.dir / "other.kvr";
    const fs::path named = scratch.dir / "named.kvr";
    ASSERT_TRUE(WriteRedBox(model));
    ASSERT_TRUE(WriteRedBox(other));
    const std::string modelBefore = Bytes(model);
    const std::string otherBefore = Bytes(other);
    std::vector<std::string> asked;
    bool bKept = false;
    const auto answer = [&](const std::string& button)
    {
        return [&, button]
        {
            QMessageBox* pBox = ShownBox();
            QAbstractButton* pButton = pBox != nullptr ? ButtonTitled(pBox, button) : nullptr;
            if (pButton == nullptr)
                return false;
            asked.push_back((pBox->text() + QLatin1Char(' ') + pBox->informativeText()).toStdString());
            ClickOn(pButton);
            return true;
        };
    };
    Script script;
    std::vector<std::string> arguments;
    if (road == "quit")
    {
        // An edited untitled model first, then a file's: Quit asks about each in that order.
        script.add("untitled edited",
                   [&]
                   {
                       KorvantaDocument* pUntitled = DocumentOf(fs::path());
                       if (WidgetOf(pUntitled) == nullptr)
                           return false;
                       pUntitled->updateChangeCount(platform::kChangeDone);
                       return true;
                   });
        script.add("opened",
                   [&]
                   {
                       platform::pushFilePanelAnswer({platform::kOKButton, {model}});
                       return platform::sendAction(selector::kOpenDocument, nullptr, nullptr);
                   });
        script.add("edited", [&] { return EditThroughTheMenu(DocumentOf(model)); });
        script.add("Ctrl+Q",
                   [&]
                   {
                       QWidget* pWindow = WidgetOf(DocumentOf(model));
                       if (!Active(pWindow))
                           return false;
                       Key(pWindow, Qt::Key_Q, Qt::ControlModifier);
                       return true;
                   });
        script.add("untitled answered Save", answer("Save"));
        script.add("named", [&] { return SaveInTheFileDialogAs(named); });
        script.add("the file's model answered Don't Save", answer("Don't Save"));
    }
    else
    {
        arguments = {model.string(), other.string()};
        script.add("edited", [&] { return EditThroughTheMenu(DocumentOf(model)); });
        // Save As, or Save a Copy As, which would as well leave two windows' work on one file.
        const QString item =
            road == "copy" ? QStringLiteral("Save a Copy As...") : QStringLiteral("Save As...");
        script.add(item.toStdString(),
                   [&, item]
                   {
                       QWidget* pWindow = WidgetOf(DocumentOf(model));
                       return Active(pWindow) && ChooseMenuItemLater(pWindow, QStringLiteral("File"), item);
                   });
        script.add("named the other window's file", [&] { return SaveInTheFileDialogAs(other); });
        script.add("answered Replace", answer("Replace"));
        script.add("refused", answer("OK"));
        script.add("kept",
                   [&]
                   {
                       if (ShownBox() != nullptr || ShownFileDialog() != nullptr)
                           return false;
                       KorvantaDocument* pDocument = DocumentOf(model);
                       bKept = pDocument != nullptr && WidgetOf(pDocument) != nullptr &&
                               pDocument->isDocumentEdited() && WidgetOf(DocumentOf(other)) != nullptr;
                       return true;
                   });
        script.add("ended", EndedByTheScript);
    }
    script.start();
    std::ostringstream out, err;
    RunCommandLine(arguments, out, err);
    script.stop();

    EXPECT_TRUE(script.done()) << "stopped after: " << script.reached() << "\n" << err.str();
    EXPECT_EQ(Bytes(model), modelBefore);
    EXPECT_EQ(Bytes(other), otherBefore);
    EXPECT_TRUE(KorvantaDocumentController::shared().documents().empty());
    if (road == "quit")
    {
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_NE(asked[0].find("untitled"), std::string::npos) << asked[0];
        EXPECT_NE(asked[1].find("box"), std::string::npos) << asked[1];
        EXPECT_TRUE(fs::exists(named));
        EXPECT_TRUE(platform::Application::shared().isTerminated());
    }
    else
    {
        EXPECT_TRUE(bKept);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_NE(asked[1].find("\u201Cother - Korvanta\u201D"), std::string::npos) << asked[1];
    }
}

void RunRoad(const char* road)
{
    std::string err;
    const int status = testsupport::runChild("QuestionsWindowTest.ChildTakingItsRoad",
                                             {std::string(kRoadVariable) + "=" + road}, &err);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
}

// Two edited models, Quit: the untitled one answered Save and given a name in the panel, the other is
// asked about next.
TEST(QuestionsWindowTest, AQuitGoesOnAfterAnUntitledModelIsSavedUnderAName)
{
    RunRoad("quit");
}

// Two windows on two files; Save As (or Save a Copy As) in one onto the other's file, Replace answered:
// refused with a word naming the other window, and both files stay as they were.
TEST(QuestionsWindowTest, SaveAsOntoAFileAnotherWindowShowsIsRefused)
{
    for (const char* road : {"open", "copy"})
    {
        SCOPED_TRACE(road);
        RunRoad(road);
    }
}

} // namespace questionswindow
