// Keys a user presses in panels and inspectors, on an X server (ctest starts this program under
// xvfb-run) and through the window system's keys only. Escape cancels the print panel whatever of its
// controls has the keyboard: the options' text field, its check box or Qt's own copies box; with the
// line weight's list open the first Escape closes only the list. While an inspector has the keyboard,
// on its own or with one of its text fields focused, the main menu's Ctrl+P still prints the model
// behind it, and the field keeps its own Ctrl+A.
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/inspectors/displaypanelcontroller.h"
#include "app/inspectors/fogsettingscontroller.h"
#include "app/inspectors/pagepanelcontroller.h"
#include "app/inspectors/shadowpanelcontroller.h"
#include "app/modelwindow/korvantacontroller.h"
#include "appkit/inspector.h"
#include "appkit/inspectormanager.h"
#include "appkit/inspectorpanel.h"
#include "platform/base/defaults.h"
#include "platform/printing/printing.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/button.h"
#include "platform/views/combobox.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/window_helpers.h"

namespace fs = std::filesystem;

namespace
{

// The program's defaults in a folder of the test's own, removed with it.
struct ProgramDir
{
    explicit ProgramDir(const std::string& name)
        : path(fs::temp_directory_path() / (name + std::to_string(::getpid())))
    {
        fs::create_directories(path);
        saved = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(path / "defaults.conf");
    }
    ~ProgramDir()
    {
        platform::UserDefaults::standard().setFile(saved);
        fs::remove_all(path);
    }
    fs::path path;
    fs::path saved;
};

// The first view of the tree of that type, depth first.
template <typename T> T* FirstOf(platform::View& root)
{
    if (auto* found = dynamic_cast<T*>(&root))
        return found;
    for (platform::View* subview : root.subviews())
        if (T* found = FirstOf<T>(*subview))
            return found;
    return nullptr;
}

// A click at a point of the view (its own coordinates), through the window that shows it: for an
// accessory, the dialog its content widget lives in.
void ClickView(platform::View& view, platform::Point point)
{
    QWidget* pContent = platform::qt::widgetOfWindowPeer(view.window()->peer());
    ASSERT_NE(pContent, nullptr);
    const platform::Point base = view.convertPointToView(point, nullptr);
    Click(pContent, QPoint(static_cast<int>(base.x),
                           static_cast<int>(view.window()->contentView()->bounds().height - base.y)));
    Settle();
}

void ClickMiddle(platform::View& view)
{
    const platform::Rect bounds = view.bounds();
    ClickView(view, {bounds.width / 2.0, bounds.height / 2.0});
}

// The accessory the last print panel was given.
platform::View* g_pAccessory = nullptr;

// The program's own print panel, with the accessory it was given noted.
class NotingPrintPanels : public platform::PrintPanelPresenter
{
public:
    explicit NotingPrintPanels(std::unique_ptr<platform::PrintPanelPresenter> inner)
        : m_inner(std::move(inner))
    {
    }
    int run(platform::PrintPanelRequest& request) override
    {
        g_pAccessory = request.accessoryView;
        return m_inner ? m_inner->run(request) : platform::kCancelButton;
    }

private:
    std::unique_ptr<platform::PrintPanelPresenter> m_inner;
};

void NoteAccessories()
{
    std::unique_ptr<platform::PrintPanelPresenter> own = platform::setPrintPanelPresenter(nullptr);
    if (dynamic_cast<NotingPrintPanels*>(own.get()) != nullptr)
        platform::setPrintPanelPresenter(std::move(own));
    else
        platform::setPrintPanelPresenter(std::make_unique<NotingPrintPanels>(std::move(own)));
}

// The print panel showing, with its options' view.
struct ShownPrintPanel
{
    QDialog* pDialog = nullptr;
    platform::View* pOptions = nullptr;
};

// Starts the print with Ctrl+P in the window (from the File menu for none) and runs the step with the
// panel once it shows; a panel still showing after the step is cancelled. False when no panel showed.
bool WithPrintPanel(KorvantaController& controller, QWidget* pKeyWindow,
                    const std::function<void(ShownPrintPanel&)>& step)
{
    NoteAccessories();
    g_pAccessory = nullptr;
    bool bShown = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         if (bShown || g_pAccessory == nullptr || g_pAccessory->window() == nullptr)
                             return;
                         auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                         if (pDialog == nullptr || !pDialog->isVisible() ||
                             pDialog->findChild<QSpinBox*>("copies") == nullptr)
                             return;
                         bShown = true;
                         Settle();
                         QPointer<QDialog> pShown(pDialog);
                         ShownPrintPanel panel{pDialog, g_pAccessory};
                         step(panel);
                         Settle();
                         if (pShown != nullptr && pShown->isVisible())
                             pShown->reject();
                     });
    poll.start();
    if (pKeyWindow == nullptr)
        EXPECT_TRUE(platform::qt::triggerShownMenuItem(*controller.window(), {"File"}, "Print..."));
    else
        Key(pKeyWindow, Qt::Key_P, Qt::ControlModifier);
    for (int i = 0; i < 100 && !bShown; ++i)
        Settle();
    Settle();
    poll.stop();
    return bShown;
}

// The first shown field of the tree a user can type into, depth first.
platform::TextField* FirstEditableField(platform::View& root)
{
    if (root.isHidden())
        return nullptr;
    if (auto* field = dynamic_cast<platform::TextField*>(&root);
        field != nullptr && field->isEditable() && field->isEnabled())
        return field;
    for (platform::View* subview : root.subviews())
        if (platform::TextField* found = FirstEditableField(*subview))
            return found;
    return nullptr;
}

// Whether each Escape pressed left the panel showing.
struct EscapeCase
{
    const char* name;
    // Gives the control the keyboard as a user does.
    std::function<void(ShownPrintPanel&)> focus;
    int escapes;
};

std::vector<bool> PressEscapes(ShownPrintPanel& panel, int escapes)
{
    QPointer<QDialog> pDialog(panel.pDialog);
    std::vector<bool> shown;
    for (int i = 0; i < escapes; ++i)
    {
        if (pDialog == nullptr || !pDialog->isVisible())
            break;
        Key(pDialog, Qt::Key_Escape);
        Settle();
        Settle();
        shown.push_back(pDialog != nullptr && pDialog->isVisible());
    }
    return shown;
}

} // namespace

TEST(DialogKeysWindowTest, EscapeCancelsThePrintPanelWhateverOfItsControlsHasTheKeyboard)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    ProgramDir dir("kv_dialogkeys_escape_");
    ASSERT_TRUE(WriteRedBox(dir.path / "box.kvr"));
    const std::vector<EscapeCase> cases = {
        {"the line weight's field",
         [](ShownPrintPanel& panel)
         {
             if (auto* pWeight = FirstOf<platform::ComboBox>(*panel.pOptions))
                 ClickView(*pWeight, {6.0, pWeight->bounds().height / 2.0});
         },
         1},
        {"the line weight's list, open",
         [](ShownPrintPanel& panel)
         {
             if (auto* pWeight = FirstOf<platform::ComboBox>(*panel.pOptions))
             {
                 ClickView(*pWeight, {6.0, pWeight->bounds().height / 2.0});
                 pWeight->openList();
                 Settle();
             }
         },
         2},
        {"the hidden-line check box",
         [](ShownPrintPanel& panel)
         {
             if (auto* pVector = FirstOf<platform::Button>(*panel.pOptions))
                 ClickMiddle(*pVector);
         },
         1},
        {"the copies box",
         [](ShownPrintPanel& panel)
         {
             if (auto* pCopies = panel.pDialog->findChild<QSpinBox*>("copies"))
                 Click(pCopies, pCopies->rect().center());
             Settle();
         },
         1},
    };
    struct Seen
    {
        bool bShown = false;
        bool bFocused = false;
        std::vector<bool> shownAfterEach;
        bool bListOpenAfterFirst = true;
    };
    std::vector<Seen> seen(cases.size());
    const ProgramRun run = RunUntilModelWindowShows(
        dir.path / "box.kvr",
        [&](KorvantaController& controller)
        {
            for (size_t i = 0; i < cases.size(); ++i)
            {
                seen[i].bShown = WithPrintPanel(
                    controller, nullptr,
                    [&](ShownPrintPanel& panel)
                    {
                        cases[i].focus(panel);
                        seen[i].bFocused = QApplication::focusWidget() != nullptr &&
                                           QApplication::focusWidget()->window() == panel.pDialog;
                        auto* pWeight = FirstOf<platform::ComboBox>(*panel.pOptions);
                        const bool bListOpen = pWeight != nullptr && pWeight->isListOpen();
                        seen[i].shownAfterEach = PressEscapes(panel, bListOpen ? 1 : cases[i].escapes);
                        if (bListOpen)
                        {
                            seen[i].bListOpenAfterFirst = pWeight->isListOpen();
                            const std::vector<bool> more = PressEscapes(panel, cases[i].escapes - 1);
                            seen[i].shownAfterEach.insert(seen[i].shownAfterEach.end(), more.begin(),
                                                          more.end());
                        }
                        else
                        {
                            seen[i].bListOpenAfterFirst = false;
                        }
                    });
            }
        });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.bActed);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(seen[i].bShown);
        EXPECT_TRUE(seen[i].bFocused);
        EXPECT_FALSE(seen[i].bListOpenAfterFirst);
        // Every Escape but the last leaves the panel (the list's); the last cancels it.
        std::vector<bool> expected(static_cast<size_t>(cases[i].escapes), true);
        expected.back() = false;
        EXPECT_EQ(seen[i].shownAfterEach, expected);
    }
}

TEST(DialogKeysWindowTest, CtrlPPrintsTheModelBehindTheInspectorThatHasTheKeyboard)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    ProgramDir dir("kv_dialogkeys_inspectors_");
    ASSERT_TRUE(WriteRedBox(dir.path / "box.kvr"));
    struct Inspector
    {
        const char* className;
        const char* menuItem;
    };
    const std::vector<Inspector> inspectors = {
        {DisplayPanelController_VIEWER_ONLY::kClassName, "Display Settings"},
        {ShadowPanelController::kClassName, "Shadow Settings"},
        {FogSettingsController::kClassName, "Fog"},
        {"PagePanelController", "Scenes"},
    };
    struct Seen
    {
        bool bKey = false;
        bool bPrintedFromPanel = false;
        bool bHasField = false;
        bool bFieldFirst = false;
        bool bPrintedFromField = false;
        bool bFieldSelectedAll = false;
    };
    std::vector<Seen> seen(inspectors.size());
    const ProgramRun run = RunUntilModelWindowShows(
        dir.path / "box.kvr",
        [&](KorvantaController& controller)
        {
            for (size_t i = 0; i < inspectors.size(); ++i)
            {
                if (!appkit::RKInspector::isPanelShown(inspectors[i].className))
                    platform::qt::triggerShownMenuItem(*controller.window(), {"Window"},
                                                       inspectors[i].menuItem);
                Settle();
                appkit::RKInspector* pInspector =
                    appkit::RKInspectorManager::inspectorForClass(inspectors[i].className, false);
                platform::Window* pPanel = pInspector != nullptr ? pInspector->inspectorPanel() : nullptr;
                if (pPanel == nullptr)
                    continue;
                QWidget* pContent = platform::qt::widgetOfWindowPeer(pPanel->peer());
                QWidget* pTop = pContent != nullptr ? pContent->window() : nullptr;
                Active(pTop);
                pPanel->makeKeyAndOrderFront(nullptr);
                Settle();
                seen[i].bKey = pPanel->isKeyWindow() && pTop->isActiveWindow();
                seen[i].bPrintedFromPanel = WithPrintPanel(controller, pTop, [](ShownPrintPanel&) {});

                platform::TextField* pField = FirstEditableField(*pPanel->contentView());
                seen[i].bHasField = pField != nullptr;
                if (pField == nullptr)
                    continue;
                Active(pTop);
                ClickMiddle(*pField);
                seen[i].bFieldFirst = pPanel->firstResponder() == pField;
                // An empty field has nothing to select: a letter typed first.
                if (pField->stringValue().empty())
                    Key(pTop, Qt::Key_X);
                Key(pTop, Qt::Key_A, Qt::ControlModifier);
                Settle();
                seen[i].bFieldSelectedAll = pField->isTextSelected();
                seen[i].bPrintedFromField = WithPrintPanel(controller, pTop, [](ShownPrintPanel&) {});
            }
        });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.bActed);
    for (size_t i = 0; i < inspectors.size(); ++i)
    {
        SCOPED_TRACE(inspectors[i].menuItem);
        EXPECT_TRUE(seen[i].bKey);
        EXPECT_TRUE(seen[i].bPrintedFromPanel);
        if (!seen[i].bHasField)
            continue;
        EXPECT_TRUE(seen[i].bFieldFirst);
        EXPECT_TRUE(seen[i].bFieldSelectedAll);
        EXPECT_TRUE(seen[i].bPrintedFromField);
    }
}
