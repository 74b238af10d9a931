// A user's first minutes, on an X server (ctest starts this program under xvfb-run) and through the
// window system's input only: keys and clicks on the model window, its menu bar, the file dialogs and
// the save sheet. The program starts without a file; File > Open... opens a model through the dialog
// with its path typed in; the view is orbited; File > Save As... writes it in the file version chosen
// in the dialog's accessory; Ctrl+W closes it; reopened it holds what it held, and the file says its
// version. The model deleted from the Edit menu, Ctrl+W answered Save writes the edit, which the next open
// shows. File > New gives an untitled window whose Save asks for a name. Bad files and a folder that cannot
// be written are named in an alert and leave nothing half made. The program's error stream stays empty.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "foundation/ustring.h"
#include "model/components/component.h"
#include "model/entity/drawingelement.h"
#include "model/entity/selectionset.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/window.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/window_helpers.h"

namespace fs = std::filesystem;

namespace
{

struct Counts
{
    int faces = -1;
    int edges = -1;
    bool operator==(const Counts& other) const { return faces == other.faces && edges == other.edges; }
};

Counts CountsOf(KorvantaDocument* pDocument)
{
    Counts counts{0, 0};
    for (CDrawingElement* pElement : pDocument->GetModel()->GetRootComponent()->GetElements())
    {
        if (pElement == nullptr)
            continue;
        counts.faces += pElement->GetEntityType() == KVR_Face;
        counts.edges += pElement->GetEntityType() == KVR_Edge;
    }
    return counts;
}

int MajorVersionOf(const fs::path& path)
{
    auto* pModel = new CKorvantaModel;
    const bool bLoaded = pModel->LoadFile(ustring(path.string()).c_str());
    const int major = bLoaded ? pModel->GetVersion().m_major : -1;
    pModel->Release();
    return major;
}

KorvantaDocument* UntitledDocument()
{
    for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
        if (pDocument->fileName().empty())
            return pDocument;
    return nullptr;
}

template <class Dialog> Dialog* Shown()
{
    for (QWidget* pWidget : QApplication::topLevelWidgets())
        if (auto* pDialog = qobject_cast<Dialog*>(pWidget); pDialog != nullptr && pDialog->isVisible())
            return pDialog;
    for (QWidget* pWidget : QApplication::allWidgets())
        if (auto* pDialog = qobject_cast<Dialog*>(pWidget); pDialog != nullptr && pDialog->isVisible())
            return pDialog;
    return nullptr;
}

// Types the path into the file dialog's name field and presses Return.
void TypePath(QFileDialog* pDialog, const fs::path& path)
{
    auto* pName = pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (pName == nullptr)
        return;
    pName->setFocus();
    pName->clear();
    QTest::keyClicks(pName, QString::fromStdString(path.string()));
    QTest::keyClick(pName, Qt::Key_Return);
}

void Mouse(QWidget* pWidget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, pWidget->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(pWidget, &event);
}

// An orbit: the middle button dragged across the view.
void Orbit(QWidget* pView)
{
    const QPointF from(pView->width() / 2.0, pView->height() / 2.0);
    const QPointF to = from + QPointF(80, 20);
    Mouse(pView, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    Mouse(pView, QEvent::MouseButtonPress, from, Qt::MiddleButton, Qt::MiddleButton);
    for (int i = 1; i <= 4; ++i)
        Mouse(pView, QEvent::MouseMove, from + (to - from) * (i / 4.0), Qt::NoButton, Qt::MiddleButton);
    Mouse(pView, QEvent::MouseButtonRelease, to, Qt::MiddleButton, Qt::NoButton);
}

struct Seen
{
    std::string reached;
    bool bStartedUntitled = false;
    Counts opened;
    bool bOrbited = false;
    bool bAccessoryShown = false;
    int savedVersion = -1;
    bool bClosedAfterSaveAs = false;
    Counts reopened;
    Counts edited;
    Counts afterEdit;
    bool bSheetAnswered = false;
    bool bNewIsUntitled = false;
    bool bNewSaveAsked = false;
    std::string badAlert;
    std::string versionWarning;
    bool bBadLeftNothing = false;
};

// A script of steps: each is tried on every tick until it says it is done.
class Script
{
public:
    using Step = std::function<bool()>;
    void add(std::string name, Step step) { m_steps.push_back({std::move(name), std::move(step)}); }
    void start(Seen& seen)
    {
        m_pSeen = &seen;
        tick();
    }

private:
    void tick()
    {
        if (m_next < m_steps.size() && m_steps[m_next].second())
        {
            m_pSeen->reached = m_steps[m_next].first;
            ++m_next;
        }
        // A step that never comes ends the run (the last step reached says which) instead of the
        // test's time.
        if (m_next >= m_steps.size() || ++m_ticks > kMostTicks)
        {
            platform::Application::shared().terminate();
            return;
        }
        // In every mode: the file dialogs and sheets run the loop in theirs.
        platform::RunLoop::main().performAfterDelay(
            0.1, [this] { tick(); }, platform::kCommonRunLoopModes);
    }

    static constexpr int kMostTicks = 1500;
    std::vector<std::pair<std::string, Step>> m_steps;
    size_t m_next = 0;
    int m_ticks = 0;
    Seen* m_pSeen = nullptr;
};

} // namespace

TEST(FirstMinutesWindowTest, OpenOrbitSaveAsCloseReopenEditSaveAndNew)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_firstminutes_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path savedDefaults = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    const fs::path box = dir / "box.kvr";
    ASSERT_TRUE(WriteRedBox(box));
    const fs::path saved = dir / "saved.kvr";
    const fs::path text = dir / "notes.kvr";
    std::ofstream(text) << "a text file\n";
    const fs::path locked = dir / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // The superuser writes everywhere but in the kernel's own folders (a small one: the dialog lists it).
    const fs::path unwritable = ::geteuid() == 0 ? fs::path("/sys/kernel") : locked;

    platform::Application::shared().reset();
    platform::clearAlertAnswers();
    auto& loop = platform::RunLoop::main();
    loop.reset();
    Seen seen;
    Script script;
    QWidget* pWindow = nullptr;
    tavrel::geometry::CVector3d directionBefore;
    int alertsBefore = 0;
    size_t documentsBefore = 0;

    const auto openThroughPanel = [&](const fs::path& path)
    {
        script.add("Ctrl+O on the window in front",
                   [&]
                   {
                       pWindow = WidgetOf(UntitledDocument());
                       if (!Active(pWindow))
                           return false;
                       Key(pWindow, Qt::Key_O, Qt::ControlModifier);
                       return true;
                   });
        // Done when the dialog has gone with the path: on a busy machine its completer can take the first
        // Return, so the path goes in again while the dialog stays.
        auto typed = std::make_shared<bool>(false);
        script.add("the open dialog takes the typed path",
                   [&, path, typed]
                   {
                       QFileDialog* pDialog = Shown<QFileDialog>();
                       if (pDialog == nullptr)
                           return *typed;
                       TypePath(pDialog, path);
                       *typed = true;
                       return false;
                   });
    };

    script.add("an untitled window at the start",
               [&]
               {
                   seen.bStartedUntitled = WidgetOf(UntitledDocument()) != nullptr;
                   return seen.bStartedUntitled;
               });
    // A second untitled window (Ctrl+N): a file opened from the only, untouched one would take its
    // place, and the files' windows closed below would end the program with it.
    script.add("Ctrl+N",
               [&]
               {
                   pWindow = WidgetOf(UntitledDocument());
                   if (!Active(pWindow))
                       return false;
                   Key(pWindow, Qt::Key_N, Qt::ControlModifier);
                   return true;
               });
    script.add("two untitled windows",
               [&] { return KorvantaDocumentController::shared().documents().size() == 2; });
    // A file that is not a model: the alert names it, and no document or window is left of it.
    openThroughPanel(text);
    script.add("the bad file's alert",
               [&]
               {
                   auto* pBox = Shown<QMessageBox>();
                   if (pBox == nullptr)
                       return false;
                   seen.badAlert = pBox->informativeText().toStdString();
                   if (seen.badAlert.empty())
                       seen.badAlert = pBox->text().toStdString();
                   Key(pBox, Qt::Key_Return);
                   return true;
               });
    script.add("nothing left of the bad file",
               [&]
               {
                   if (Shown<QMessageBox>() != nullptr)
                       return false;
                   seen.bBadLeftNothing = KorvantaDocumentController::shared().documents().size() == 2 &&
                                          DocumentOf(text) == nullptr;
                   return true;
               });
    openThroughPanel(box);
    script.add("the model's window, orbited",
               [&]
               {
                   KorvantaDocument* pDocument = DocumentOf(box);
                   if (WidgetOf(pDocument) == nullptr)
                       return false;
                   seen.opened = CountsOf(pDocument);
                   KorvantaController* pController = KorvantaController::controllerForDocument(*pDocument);
                   CMacKorvantaView* pView = pController->GetMacView();
                   directionBefore =
                       tavrel::geometry::CVector3d(pView->GetViewDefinition()->GetCamera().GetDirection());
                   Orbit(platform::qt::widgetOfViewPeer(pController->mainView()->peer()));
                   const tavrel::geometry::CVector3d after(
                       pView->GetViewDefinition()->GetCamera().GetDirection());
                   seen.bOrbited = (after - directionBefore).Length() > 1e-6;
                   return true;
               });
    // The tools' own keys, as a user tries them: Pan, then Orbit again.
    script.add("the pan and orbit tools by their keys",
               [&]
               {
                   pWindow = WidgetOf(DocumentOf(box));
                   if (!Active(pWindow))
                       return false;
                   Key(pWindow, Qt::Key_H);
                   Key(pWindow, Qt::Key_O);
                   return true;
               });
    script.add("File > Save As...",
               [&]
               {
                   pWindow = WidgetOf(DocumentOf(box));
                   return Active(pWindow) &&
                          ChooseMenuItem(pWindow, QStringLiteral("File"), QStringLiteral("Save As..."));
               });
    script.add("version 5 chosen in the accessory, the name typed",
               [&]
               {
                   QFileDialog* pDialog = Shown<QFileDialog>();
                   if (pDialog == nullptr)
                       return false;
                   auto* pHolder = pDialog->findChild<QWidget*>(QStringLiteral("accessory"));
                   seen.bAccessoryShown = pHolder != nullptr && pHolder->isVisible();
                   if (!seen.bAccessoryShown)
                       return true;
                   // The file-version choice: a click opens its menu (7, 6, 5 from the top), a click
                   // on its third row chooses version 5.
                   const QPoint choice(115 + 90, pHolder->height() - (34 + 12));
                   Click(pHolder, choice);
                   QWidget* pMenu = nullptr;
                   for (platform::Window* pShown : platform::Window::windows())
                       if (pShown->isVisible() && pShown->styleMask() == platform::kBorderlessWindowMask &&
                           pShown->parentWindow() != nullptr)
                           if (QWidget* pContent = platform::qt::widgetOfWindowPeer(pShown->peer()))
                               pMenu = pContent;
                   if (pMenu == nullptr)
                       return true;
                   Click(pMenu, QPoint(30, 4 + 2 * 20 + 10));
                   TypePath(pDialog, saved);
                   return true;
               });
    script.add("saved; Ctrl+W closes it",
               [&]
               {
                   KorvantaDocument* pDocument = DocumentOf(saved);
                   if (pDocument == nullptr || pDocument->isDocumentEdited())
                       return false;
                   seen.savedVersion = MajorVersionOf(saved);
                   pWindow = WidgetOf(pDocument);
                   if (!Active(pWindow))
                       return false;
                   Key(pWindow, Qt::Key_W, Qt::ControlModifier);
                   return true;
               });
    script.add("closed",
               [&]
               {
                   seen.bClosedAfterSaveAs = DocumentOf(saved) == nullptr;
                   return seen.bClosedAfterSaveAs;
               });
    openThroughPanel(saved);
    script.add("the older version's warning says what Save will do",
               [&]
               {
                   auto* pBox = Shown<QMessageBox>();
                   if (pBox == nullptr)
                       return false;
                   // An alert titled with the program's name shows its message alone.
                   seen.versionWarning = pBox->text().toStdString();
                   Key(pBox, Qt::Key_Return);
                   return true;
               });
    script.add("reopened; a face clicked and deleted through Edit > Delete",
               [&]
               {
                   if (Shown<QMessageBox>() != nullptr)
                       return false;
                   KorvantaDocument* pDocument = DocumentOf(saved);
                   pWindow = WidgetOf(pDocument);
                   if (pWindow == nullptr || !Active(pWindow))
                       return false;
                   seen.reopened = CountsOf(pDocument);
                   // The viewer's toolbar has no Select tool: everything is selected from the Edit menu.
                   if (!ChooseMenuItem(pWindow, QStringLiteral("Edit"), QStringLiteral("Select All")) ||
                       pDocument->GetModel()->GetSelectionSet().empty())
                       return false;
                   if (!ChooseMenuItem(pWindow, QStringLiteral("Edit"), QStringLiteral("Delete")))
                       return false;
                   return true;
               });
    script.add("Ctrl+W asks to save",
               [&]
               {
                   KorvantaDocument* pDocument = DocumentOf(saved);
                   if (pDocument == nullptr || !pDocument->isDocumentEdited())
                       return false;
                   seen.edited = CountsOf(pDocument);
                   Key(pWindow, Qt::Key_W, Qt::ControlModifier);
                   return true;
               });
    script.add("the sheet answered Save",
               [&]
               {
                   auto* pBox = Shown<QMessageBox>();
                   if (pBox == nullptr)
                       return false;
                   QAbstractButton* pSave = nullptr;
                   for (QAbstractButton* pButton : pBox->buttons())
                       if (pButton->text().remove(QLatin1Char('&')) == QStringLiteral("Save"))
                           pSave = pButton;
                   // The click ends the sheet, which may go at once: nothing of it is touched after.
                   if (pSave != nullptr)
                   {
                       seen.bSheetAnswered = true;
                       Click(pSave, pSave->rect().center());
                   }
                   return true;
               });
    script.add("closed after saving", [&] { return DocumentOf(saved) == nullptr; });
    openThroughPanel(saved);
    script.add("the edit is in the file",
               [&]
               {
                   KorvantaDocument* pDocument = DocumentOf(saved);
                   if (WidgetOf(pDocument) == nullptr)
                       return false;
                   seen.afterEdit = CountsOf(pDocument);
                   return true;
               });
    script.add("Save As into a folder that cannot be written",
               [&]
               {
                   pWindow = WidgetOf(DocumentOf(saved));
                   return Active(pWindow) &&
                          ChooseMenuItem(pWindow, QStringLiteral("File"), QStringLiteral("Save As..."));
               });
    script.add("the name typed",
               [&]
               {
                   QFileDialog* pDialog = Shown<QFileDialog>();
                   if (pDialog == nullptr)
                       return false;
                   alertsBefore = platform::alertCount();
                   TypePath(pDialog, unwritable / "elsewhere.kvr");
                   return true;
               });
    script.add("the write's alert names the file",
               [&]
               {
                   auto* pBox = Shown<QMessageBox>();
                   if (pBox == nullptr)
                       return false;
                   seen.badAlert += "\n" + pBox->text().toStdString();
                   Key(pBox, Qt::Key_Return);
                   return true;
               });
    script.add("File > New",
               [&]
               {
                   if (Shown<QMessageBox>() != nullptr)
                       return false;
                   pWindow = WidgetOf(DocumentOf(saved));
                   documentsBefore = KorvantaDocumentController::shared().documents().size();
                   return Active(pWindow) &&
                          ChooseMenuItem(pWindow, QStringLiteral("File"), QStringLiteral("New"));
               });
    script.add("an untitled window whose Save asks for a name",
               [&]
               {
                   if (KorvantaDocumentController::shared().documents().size() != documentsBefore + 1)
                       return false;
                   KorvantaDocument* pNew = KorvantaDocumentController::shared().documents().back();
                   pWindow = WidgetOf(pNew);
                   if (!Active(pWindow))
                       return false;
                   seen.bNewIsUntitled = pNew->fileName().empty();
                   Key(pWindow, Qt::Key_S, Qt::ControlModifier);
                   return true;
               });
    script.add("the save dialog, cancelled",
               [&]
               {
                   QFileDialog* pDialog = Shown<QFileDialog>();
                   if (pDialog == nullptr)
                       return false;
                   seen.bNewSaveAsked = pDialog->acceptMode() == QFileDialog::AcceptSave;
                   Key(pDialog, Qt::Key_Escape);
                   return true;
               });
    script.add("the dialog gone", [&] { return Shown<QFileDialog>() == nullptr; });

    script.start(seen);
    const platform::RunLoop::Id guard = loop.performAfterDelay(
        180.0, [] { platform::Application::shared().terminate(); }, platform::kCommonRunLoopModes);
    std::ostringstream out, err;
    // Normal use says nothing on the error stream: what the user needs to know comes in alerts.
    ::testing::internal::CaptureStderr();
    RunCommandLine({}, out, err);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    loop.cancelTimer(guard);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(err.str(), "");

    EXPECT_EQ(seen.reached, "the dialog gone");
    EXPECT_TRUE(seen.bStartedUntitled);
    EXPECT_EQ(seen.badAlert.rfind(text.string() + ": This file is not a Korvanta model.", 0), 0u)
        << seen.badAlert;
    EXPECT_TRUE(seen.bBadLeftNothing);
    EXPECT_GT(seen.opened.faces, 0);
    EXPECT_NE(seen.versionWarning.find("older version"), std::string::npos) << seen.versionWarning;
    EXPECT_NE(seen.versionWarning.find("Saved again"), std::string::npos) << seen.versionWarning;
    EXPECT_TRUE(seen.bOrbited);
    EXPECT_TRUE(seen.bAccessoryShown);
    EXPECT_EQ(seen.savedVersion, 5);
    EXPECT_TRUE(seen.bClosedAfterSaveAs);
    EXPECT_EQ(seen.reopened, seen.opened);
    EXPECT_EQ(seen.edited, (Counts{0, 0}));
    EXPECT_TRUE(seen.bSheetAnswered);
    EXPECT_EQ(seen.afterEdit, seen.edited);
    EXPECT_NE(seen.badAlert.find("\n" + (unwritable / "elsewhere.kvr").string() + ": "), std::string::npos)
        << seen.badAlert;
    EXPECT_FALSE(fs::exists(unwritable / "elsewhere.kvr"));
    EXPECT_TRUE(seen.bNewIsUntitled);
    EXPECT_TRUE(seen.bNewSaveAsked);
    (void)alertsBefore;

    platform::UserDefaults::standard().setFile(savedDefaults);
    fs::permissions(locked, fs::perms::owner_all);
    fs::remove_all(dir);
}
