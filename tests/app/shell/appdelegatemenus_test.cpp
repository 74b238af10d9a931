// The application delegate as the target of the application-wide menu items: validation with and
// without a model window, commands from items and matrices, the panels the items show, the about box,
// the web links, the menus rebuilt as they show, and the maintenance actions under a HOME of the
// test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelinfo/modelpropertiescontroller.h"
#include "app/modelwindow/toolpalettecontroller.h"
#include "app/panels/aboutboxurlhelper.h"
#include "app/shell/appdelegate.h"
#include "app/shell/debugmenuloader.h"
#include "app/shell/mainmenu.h"
#include "appkit/inspectormanager.h"
#include "foundation/diagnostics.h"
#include "foundation/openurl.h"
#include "platform/application/aboutpanel.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/base/bundle.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/base/runloop.h"
#include "platform/colors/colorpanel.h"
#include "platform/menus/menu.h"
#include "platform/views/matrix.h"
#include "tests/app/appstart_helpers.h"
#include "tests/support/document_helpers.h"
#include "tests/support/foundationhost_helpers.h"
#include "tests/support/supportfolders_helpers.h"
#include "view/commands/command.h"
#include "view/document/datfile.h"
#include "view/document/shellservices.h"

namespace fs = std::filesystem;

namespace
{

// Drives a KorvantaAppDelegate as the target of menu items and checks what comes out: item states,
// commands run, panels shown, addresses opened, alerts raised and files moved. Tests build items
// or matrices whose tags are command ids, then call the delegate directly, by selector name or
// through sendAction. DelegateMenuTest starts each test with a fresh application and this counter
// at zero; DelegateLinksTest adds private support folders and an opener that records addresses
// instead of opening them. Much of the state is shared by the process, so fixtures and tests reset
// it before or after use.
int s_runs = 0;
void CountRun()
{
    ++s_runs;
}

// A command whose menu state is fixed.
CCommand* CommandWithFlags(UINT flags)
{
    // The caller gets the reference that comes with new and has to release it.
    // DelegateMenuTest::Command keeps the pointer for that purpose.
    auto* pCommand = new CCommandFunction(&CountRun);
    pCommand->SetMenuFlags(flags);
    return pCommand;
}

class DelegateMenuTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the rest builds on its folder and defaults. The
        // counter is set to zero last, so runs of an earlier test are not counted.
        kvtest::DocumentTest::SetUp();
        kvtest::StartApplicationAfresh();
        s_runs = 0;
    }
    void TearDown() override
    {
        // Gives back the reference each command was created with. It happens here and not in the
        // tests, so a command stays valid under its id until the test body is over, even when an
        // ASSERT ends that body early.
        for (CCommand* pCommand : m_commands)
            pCommand->Release();
        // The shared inspectors, tool palette and properties controller outlive a single test, so
        // they are dropped by hand. They go before the documents close, and the base fixture is
        // taken down last.
        appkit::RKInspectorManager::closeAndResetInspectors();
        ToolPaletteController::releaseShared();
        ModelPropertiesController::releaseSharedInstance();
        kvtest::CloseAllDocuments();
        kvtest::DocumentTest::TearDown();
    }
    void OpenWindow()
    {
        // A failed ASSERT returns from this helper only. The calling test carries on, without a
        // window, but is still marked as failed.
        ASSERT_NE(KorvantaDocumentController::shared().openUntitledDocumentAndDisplay(true), nullptr);
    }
    int Command(UINT flags)
    {
        // The command is stored before its id is read, so TearDown releases it whatever the test
        // does next. The id returned serves as the tag of an item, a cell or a matrix.
        m_commands.push_back(CommandWithFlags(flags));
        return m_commands.back()->GetId();
    }
    static std::shared_ptr<platform::MenuItem> Item(const std::string& action, int tag)
    {
        auto item = std::make_shared<platform::MenuItem>(u"Item", action, u"");
        item->setTag(tag);
        return item;
    }

    KorvantaAppDelegate m_delegate;
    std::vector<CCommand*> m_commands;
};

} // namespace

TEST_F(DelegateMenuTest, WithoutAModelWindowOnlyItemsOfTagZeroAreEnabled)
{
    // The command exists and its flags of 0 would enable it, as the next test shows with a window
    // open. The false expected for its item therefore comes from the missing model window, not
    // from an unknown id.
    const int command = Command(0);
    struct Case
    {
        const char* action;
        int tag;
        bool enabled;
    };
    const Case cases[] = {
        {"invokeCommand:", command, false},  {"invokeCommand:", 10501, false},
        {"showShadowsPanel:", 10533, false}, {"showModelPropertiesPanel:", 21076, false},
        {"showAboutBox:", 0, true},          {"showFogSettingsPanel:", 0, true},
        {"showOnlineHelpCenter:", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.tag));
        auto item = Item(c.action, c.tag);
        EXPECT_EQ(m_delegate.validateMenuItem(*item), c.enabled);
    }

    // The same through the main menu: its Window menu's panel items target the delegate.
    std::shared_ptr<platform::Menu> main = BuildMainMenu(&m_delegate);
    // This is a plain pointer into the menu tree, so the shared pointer main has to stay alive as
    // long as it is used.
    platform::Menu* window = main->itemWithTitle(u"Window")->submenu().get();
    // Validation runs as part of update(), so the enabled states below are read after it and not
    // as the menu was built.
    window->update();
    EXPECT_FALSE(window->itemWithTag(10533)->isEnabled());
    EXPECT_TRUE(window->itemWithTitle(u"Fog")->isEnabled());
}

TEST_F(DelegateMenuTest, CommandItemsShowTheCommandsStateFlags)
{
    OpenWindow();
    struct Case
    {
        UINT flags;
        int state;
        bool enabled;
    };
    // The two flag bits act independently: 8 checks the item and 1 disables it. The first row has
    // both, 9 = 8 + 1, so its item is checked and disabled at once.
    const Case cases[] = {{9, platform::kOnState, false},
                          {8, platform::kOnState, true},
                          {0, platform::kOffState, true},
                          {1, platform::kOffState, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        auto item = Item("invokeCommand:", Command(c.flags));
        // The item starts in the opposite of the expected state, so the check passes only if
        // validation really sets it. With flags 0 the item starts on and has to end off.
        item->setState(c.state == platform::kOnState ? platform::kOffState : platform::kOnState);
        EXPECT_EQ(m_delegate.validateMenuItem(*item), c.enabled);
        EXPECT_EQ(item->state(), c.state);
    }
    // No command under the tag: enabled, its state left alone.
    auto unknown = Item("invokeCommand:", 49999);
    unknown->setState(platform::kOnState);
    EXPECT_TRUE(m_delegate.validateMenuItem(*unknown));
    EXPECT_EQ(unknown->state(), platform::kOnState);
}

TEST_F(DelegateMenuTest, TheInspectorsItemSaysWhatItWillDo)
{
    // Item() gives the title "Item", so the text expected below can only come from validation,
    // which rewrites the title as well as enabling the item.
    auto item = Item("toggleInspectors:", 0);
    EXPECT_TRUE(m_delegate.validateMenuItem(*item));
    EXPECT_EQ(item->title().utf8(), "Show Inspectors");
}

// Each panel item's action shows its panel, and the item is checked while the panel shows.
TEST_F(DelegateMenuTest, PanelActionsShowTheirPanelsAndTheirItemsFollow)
{
    OpenWindow();
    const struct
    {
        const char* action;
        int tag;
    } cases[] = {
        {"showDisplaySettingsPanel:", 703},   {"showToolPalette:", 10531}, {"showShadowsPanel:", 10533},
        {"showModelPropertiesPanel:", 21076}, {"showPagePanel:", 21080},   {"showFogSettingsPanel:", 10618},
        {"showScreenImagesPanel:", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.action);
        auto item = Item(c.action, c.tag);
        // Starting from on makes the first validation prove something: it has to switch the item
        // off because the panel is not showing yet. After the action the same item must come back
        // on.
        item->setState(platform::kOnState);
        EXPECT_TRUE(m_delegate.validateMenuItem(*item));
        EXPECT_EQ(item->state(), platform::kOffState);
        // The sender is null, so each of these actions has to work without looking at the item
        // that sent it.
        EXPECT_TRUE(m_delegate.performSelector(c.action, nullptr));
        EXPECT_TRUE(m_delegate.validateMenuItem(*item));
        EXPECT_EQ(item->state(), platform::kOnState);
    }
}

TEST_F(DelegateMenuTest, InvokeCommandRunsTheCommandOfTheSendersTag)
{
    const int first = Command(0);
    const int second = Command(0);

    // A menu item: its tag, through the action table.
    auto item = Item("invokeCommand:", first);
    EXPECT_TRUE(platform::sendAction("invokeCommand:", &m_delegate, item.get()));
    EXPECT_EQ(s_runs, 1);
    EXPECT_EQ(GetLastExecutedCommand(), first);

    // A matrix: the selected cell's tag, else the matrix's own.
    platform::Matrix matrix(platform::Rect{0, 0, 40, 20}, nullptr, 1, 2);
    matrix.setTag(first);
    // Tag 11 is a decoy on a cell that is never selected. If the delegate took the first cell
    // instead of the selected one, the id would be 11 and not the matrix's own.
    matrix.cellAtRow(0, 0)->setTag(11);
    matrix.cellAtRow(0, 1)->setTag(second);
    EXPECT_EQ(KorvantaAppDelegate::commandIdOfSender(&matrix), first);
    matrix.selectCellAtRow(0, 1);
    EXPECT_EQ(KorvantaAppDelegate::commandIdOfSender(&matrix), second);
    // Called directly with the matrix itself as sender, without the action table, so the sender
    // lookup is tested on its own. The count goes from 1 to 2.
    m_delegate.invokeCommand(&matrix);
    EXPECT_EQ(GetLastExecutedCommand(), second);
    EXPECT_EQ(s_runs, 2);

    // Without a command under the id: reported, nothing runs.
    auto unknown = Item("invokeCommand:", 49999);
    // An unknown id does not stop the program: the assertion is printed to standard error and the
    // call returns. The count stays at 2 and the last executed command is still the second one, so
    // a failed lookup leaves no trace there.
    testing::internal::CaptureStderr();
    m_delegate.invokeCommand(unknown.get());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `pCommand'"), std::string::npos);
    EXPECT_EQ(s_runs, 2);
    EXPECT_EQ(GetLastExecutedCommand(), second);
}

// A matrix sending "invokeCommand:" hands its cell: the delegate runs the selected cell's command, or
// the matrix's own while no cell is selected, and a menu item's tag still counts as before.
TEST_F(DelegateMenuTest, InvokeCommandFromAMatrixRunsTheSelectedCellsCommandElseTheMatrixs)
{
    const int own = Command(0);
    const int cellCommand = Command(0);
    platform::Matrix matrix(platform::Rect{0, 0, 40, 20}, nullptr, 1, 2);
    matrix.setTag(own);
    matrix.setAction("invokeCommand:");
    matrix.setTarget(&m_delegate);
    matrix.cellAtRow(0, 0)->setTag(11);
    matrix.cellAtRow(0, 1)->setTag(cellCommand);

    ASSERT_EQ(matrix.selectedCell(), nullptr);
    // The cell handed over carries tag 11, yet the matrix's own command runs, because being passed
    // along does not make a cell the selected one.
    EXPECT_TRUE(matrix.sendActionForCell(matrix.cellAtRow(0, 0)));
    EXPECT_EQ(s_runs, 1);
    EXPECT_EQ(GetLastExecutedCommand(), own);

    matrix.selectCellAtRow(0, 1);
    EXPECT_TRUE(matrix.sendActionForCell(matrix.cellAtRow(0, 1)));
    EXPECT_EQ(s_runs, 2);
    EXPECT_EQ(GetLastExecutedCommand(), cellCommand);

    // Once the matrix is done, its cell is no longer taken for it.
    EXPECT_EQ(platform::Matrix::sendingAction(matrix.cellAtRow(0, 1)), nullptr);
    auto item = Item("invokeCommand:", own);
    EXPECT_TRUE(platform::sendAction("invokeCommand:", &m_delegate, item.get()));
    EXPECT_EQ(s_runs, 3);
    EXPECT_EQ(GetLastExecutedCommand(), own);
}

TEST_F(DelegateMenuTest, AMenuAboutToShowIsEmptiedAndTheLastDynamicMenusReleased)
{
    std::shared_ptr<platform::Menu> menu = platform::Menu::create(u"Dynamic");
    menu->addItemWithTitle(u"One", "invokeCommand:", u"");
    menu->addItemWithTitle(u"Two", "showAboutBox:", u"");
    menu->setDelegate(&m_delegate);
    // Put in the list beforehand so that there is something to release. The count has to fall from
    // 1 to 0 when the other menu opens, although this menu is not part of that one.
    AddDynamicMenu(new CKorvantaMenuMac(platform::Menu::create()));
    ASSERT_EQ(GetDynamicMenuCount(), 1);
    menu->menuWillOpen();
    EXPECT_EQ(menu->numberOfItems(), 0);
    EXPECT_EQ(GetDynamicMenuCount(), 0);
}

TEST_F(DelegateMenuTest, TheToolbarsColorsItemBringsUpTheColourPanel)
{
    // The colour panel is shared by the process. It is reset first so that a panel left visible
    // cannot satisfy the check, and again at the end so that later tests find it closed.
    platform::ColorPanel::reset();
    EXPECT_TRUE(m_delegate.performSelector("orderFrontColorPanel:", nullptr));
    EXPECT_TRUE(platform::ColorPanel::shared().isVisible());
    platform::ColorPanel::reset();
}

// Its line is for the diagnostics log: nothing in normal use.
TEST_F(DelegateMenuTest, CameraRedoOnlyLogs)
{
    for (const bool bDiagnostics : {false, true})
    {
        std::vector<std::string> lines;
        const bool bWas = SetDiagnosticsEnabled(bDiagnostics);
        platform::setLogSink([&](const std::string& line) { lines.push_back(line); });
        EXPECT_TRUE(m_delegate.performSelector("cameraRedo:", nullptr));
        // The sink holds a reference to lines, which ends with this pass of the loop, so it has to
        // be removed before then. The former diagnostics setting is put back before the ASSERT,
        // which could leave the test early.
        platform::setLogSink(nullptr);
        SetDiagnosticsEnabled(bWas);
        ASSERT_EQ(lines.size(), bDiagnostics ? 1u : 0u);
        if (bDiagnostics)
        {
            EXPECT_NE(lines[0].find("[KorvantaAppDelegate cameraRedo:]"), std::string::npos);
        }
    }
}

namespace
{

// The application data file and the resources of the test's own, and a recorder of opened URLs.
class DelegateLinksTest : public DelegateMenuTest
{
protected:
    void SetUp() override
    {
        DelegateMenuTest::SetUp();
        // The program's string table goes with the resources of the test's own.
        fs::create_directories(m_dir / "support" / "resources");
        // The copy is made while the resource path is still the program's own, before the folders
        // scope below takes over with the new support folder.
        fs::copy_file(platform::Bundle::main().resourcePath() / "en.strings",
                      m_dir / "support" / "resources" / "en.strings");
        m_folders = std::make_unique<kvtest::SupportFoldersScope>(m_dir / "support");
        ResetAppDataFile();
        m_opensTaken = true;
        // The opener captures this and reads m_opensTaken at each call, so a test can change the
        // answer halfway through. It writes into members of the fixture, so the scope must end
        // before they do; TearDown resets it first.
        m_pHost = std::make_unique<kvtest::FoundationHostScope>(kvtest::FoundationHostScope::TextShower(),
                                                                [this](const std::string& url)
                                                                {
                                                                    m_opened.push_back(url);
                                                                    return m_opensTaken;
                                                                });
        platform::forgetAboutPanelRequests();
    }
    void TearDown() override
    {
        // The opener goes before the folders. The data file is reset after the folders scope has
        // ended, so that nothing read from the test's Korvanta.dat stays behind for the next test.
        m_pHost.reset();
        platform::forgetAboutPanelRequests();
        m_folders.reset();
        ResetAppDataFile();
        DelegateMenuTest::TearDown();
    }
    void WriteDat(const std::string& text)
    {
        kvtest::WriteTextFile(m_folders->UserFolder() / "Korvanta.dat", text);
    }

    std::unique_ptr<kvtest::SupportFoldersScope> m_folders;
    std::unique_ptr<kvtest::FoundationHostScope> m_pHost;
    // What the recording opener answers.
    bool m_opensTaken = true;
    std::vector<std::string> m_opened;
};

// One KEY=value pair to a line. A key ends at the first equals sign, since the second line has
// another one inside its value, and the space in that value is kept: the credits test expects the
// address back unchanged.
const char* const kUrls = "WEB=https://korvanta.test/web\n"
                          "HELP_CENTER=https://korvanta.test/help?topic=a b\n"
                          "EULA=https://korvanta.test/eula\n"
                          "API_TOS=https://korvanta.test/api\n"
                          "GET_EXPORTERS=https://korvanta.test/exporters\n"
                          "CONTACT_US=mailto:support@korvanta.test\n";

} // namespace

// The values are paths relative to the resources folder, not addresses. The space in the last one
// is there to show that it is escaped when the path becomes a file address.
const char* const kHelpPages = "HELP_GUIDE=Help/index.html\n"
                               "HELP_ABOUT=Help/about.html\n"
                               "HELP_EXPORTERS=Help/export.html\n"
                               "HELP_CONTACT=Help/my contact.html\n";

// The four Help items open the user guide's pages in the resources, as file addresses; a page missing
// from the install, or an opener that takes nothing, is an alert that shows the page's path.
TEST_F(DelegateLinksTest, HelpItemsOpenTheShippedPagesOrSayWhyNot)
{
    WriteDat(kHelpPages);
    const fs::path help = platform::Bundle::main().resourcePath() / "Help";
    fs::create_directories(help);
    for (const char* page : {"index.html", "about.html", "export.html", "my contact.html"})
        kvtest::WriteTextFile(help / page, "<html><body>page</body></html>");
    const char* const actions[] = {
        "showOnlineHelpCenter:", "helpKorvantaWebSite:", "getExporters:", "contactUs:"};
    // The alert count is a running total for the process, so the tests compare it with a value
    // taken beforehand instead of with zero.
    const int alertsBefore = platform::alertCount();
    for (const char* action : actions)
        EXPECT_TRUE(m_delegate.performSelector(action, nullptr)) << action;
    const std::string base = "file://" + help.lexically_normal().string();
    // The addresses follow the order of the actions array, not that of the files. The page "my
    // contact.html" has to arrive as "my%20contact.html".
    EXPECT_EQ(m_opened, (std::vector<std::string>{base + "/index.html", base + "/about.html",
                                                  base + "/export.html", base + "/my%20contact.html"}));
    EXPECT_EQ(platform::alertCount(), alertsBefore);

    // The two ways to fail are kept apart. In the first row the page is removed while the opener
    // is willing; in the second the page is there and the opener refuses.
    const struct
    {
        const char* action;
        const char* missing; // the page taken away first, or null
        bool bOpenerTakes;
        const char* said;
    } faults[] = {
        {"getExporters:", "export.html", true, " is missing. "},
        {"showOnlineHelpCenter:", nullptr, false, "No program could open the help page"},
    };
    for (const auto& fault : faults)
    {
        SCOPED_TRACE(fault.action);
        if (fault.missing != nullptr)
            fs::remove(help / fault.missing);
        m_opensTaken = fault.bOpenerTakes;
        m_opened.clear();
        const int before = platform::alertCount();
        EXPECT_TRUE(m_delegate.performSelector(fault.action, nullptr));
        // A missing page is noticed before the opener is called, so nothing is recorded. A
        // refusing opener has been called once, so its address is recorded although nothing
        // opened. Either way exactly one alert follows.
        EXPECT_EQ(m_opened.size(), fault.missing != nullptr ? 0u : 1u);
        ASSERT_EQ(platform::alertCount(), before + 1);
        const std::string message = platform::lastAlert().message.utf8();
        EXPECT_NE(message.find(fault.said), std::string::npos) << message;
        // The second row removes no page, so the name is filled in here: its action reads
        // HELP_GUIDE, which leads to index.html.
        const fs::path page = help / (fault.missing != nullptr ? fault.missing : "index.html");
        EXPECT_NE(message.find(page.string()), std::string::npos) << message;
    }
}

TEST_F(DelegateLinksTest, AKeyWithoutAPageOpensNothing)
{
    WriteDat("HELP_ABOUT=\nHELP_GUIDE=\n");
    const int alertsBefore = platform::alertCount();
    // Each empty key says so as it is read, and opens nothing.
    testing::internal::CaptureStderr();
    m_delegate.helpKorvantaWebSite(nullptr);
    m_delegate.showOnlineHelpCenter(nullptr);
    const std::string printed = testing::internal::GetCapturedStderr();
    size_t said = 0;
    // Each search starts one character after the last hit, so the loop ends when no further
    // message is found. Two empty keys are read, one by each call, which makes two messages.
    for (size_t at = printed.find("failed assertion `!loaded_string.IsEmpty()'"); at != std::string::npos;
         at = printed.find("failed assertion `!loaded_string.IsEmpty()'", at + 1))
        ++said;
    EXPECT_EQ(said, 2u) << printed;
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(platform::alertCount(), alertsBefore);
}

TEST_F(DelegateLinksTest, TheAboutBoxShowsVersionNameAndLinkedCredits)
{
    WriteDat(kUrls);
    // The first placeholder appears twice, to show that a single occurrence is replaced. The title
    // in the head must not turn up in the credits.
    kvtest::WriteTextFile(
        m_folders->Folder() / "resources" / "Credits.html",
        "<html><head><title>Credits</title></head><body>"
        "<p>Visit {KORVANTA_INFO_URL_PLACEHOLDER} or {KORVANTA_SUPPORT_URL_PLACEHOLDER}.</p>"
        "<p><b>{KORVANTA_LICENSE_URL_PLACEHOLDER}</b> {KORVANTA_API_URL_PLACEHOLDER}</p>"
        "<p>Again {KORVANTA_INFO_URL_PLACEHOLDER}</p></body></html>");
    EXPECT_TRUE(m_delegate.performSelector("showAboutBox:", nullptr));
    ASSERT_EQ(platform::aboutPanelRequestCount(), 1);
    const platform::AboutPanelOptions* options = platform::lastAboutPanelOptions();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->version.utf8(), "7.1.6978");
    EXPECT_EQ(options->applicationName.utf8(), "Korvanta");
    ASSERT_TRUE(options->credits.has_value());
    const platform::AttributedString& credits = *options->credits;
    // Each paragraph ends in a line break, the bold mark-up is gone, and the second use of the
    // repeated placeholder stays as it was written.
    EXPECT_EQ(credits.string().utf8(), "Visit Korvanta on the Web or Help Center.\n"
                                       "License Agreement API Terms of Service\n"
                                       "Again {KORVANTA_INFO_URL_PLACEHOLDER}\n");
    const std::u16string text = credits.string().units();
    const struct
    {
        const char16_t* label;
        const char* url;
    } links[] = {{u"Korvanta on the Web", "https://korvanta.test/web"},
                 {u"Help Center", "https://korvanta.test/help?topic=a b"},
                 {u"License Agreement", "https://korvanta.test/eula"},
                 {u"API Terms of Service", "https://korvanta.test/api"}};
    for (const auto& link : links)
    {
        SCOPED_TRACE(link.url);
        // Labels are looked up in the finished text, since each replacement changes the length and
        // shifts what follows. "Korvanta on the Web" starts at 6 and is 19 long, so index 25, the
        // space after it, must carry no link.
        const size_t at = text.find(link.label);
        ASSERT_NE(at, std::u16string::npos);
        const platform::TextAttributes attributes = credits.attributesAtIndex(at);
        EXPECT_EQ(attributes.link.utf8(), link.url);
        EXPECT_EQ(attributes.underlineStyle, 1);
        EXPECT_EQ(attributes.foregroundColor, "blue");
        // The link ends with its text.
        EXPECT_TRUE(
            credits.attributesAtIndex(at + std::char_traits<char16_t>::length(link.label)).link.empty());
    }
    // Only the first occurrence became a link.
    EXPECT_TRUE(credits.attributesAtIndex(text.rfind(u"{KORVANTA_INFO")).link.empty());
    // A depth of zero means every edit begun on the string has also been ended.
    EXPECT_EQ(credits.editingDepth(), 0);
}

TEST_F(DelegateLinksTest, WithoutCreditsTheAboutBoxShowsNameAndVersionOnly)
{
    m_delegate.showAboutBox(nullptr);
    ASSERT_NE(platform::lastAboutPanelOptions(), nullptr);
    EXPECT_FALSE(platform::lastAboutPanelOptions()->credits.has_value());
    EXPECT_EQ(platform::lastAboutPanelOptions()->applicationName.utf8(), "Korvanta");

    // Credits without text count as none.
    kvtest::WriteTextFile(m_folders->Folder() / "resources" / "Credits.html", "<html><body> </body></html>");
    m_delegate.showAboutBox(nullptr);
    EXPECT_EQ(platform::aboutPanelRequestCount(), 2);
    EXPECT_FALSE(platform::lastAboutPanelOptions()->credits.has_value());
}

TEST_F(DelegateLinksTest, APlaceholderKeepsTheAttributesOfItsFirstCharacter)
{
    WriteDat(kUrls);
    platform::AttributedString text(u"see ");
    // Builds "see {X} end" in three runs: "see " fills 0 to 3, the red "{X}" goes in at 4, and "
    // end" goes in at 4 + 3 = 7. Only the middle run has attributes of its own.
    text.replaceCharactersInRange(4, 0,
                                  platform::AttributedString(u"{X}", platform::TextAttributes{{}, 0, "red"}));
    text.replaceCharactersInRange(7, 0, platform::AttributedString(u" end"));
    ReplaceURLPlaceHolder(text, u"{X}", CString(u"EULA"), 58098);
    EXPECT_EQ(text.string().utf8(), "see License Agreement end");
    // Index 4 is where the placeholder began and is now the first letter of the label. Its red has
    // given way to the link's blue, while the checks on the first and last characters show that
    // the plain text on both sides took on nothing.
    const platform::TextAttributes link = text.attributesAtIndex(4);
    EXPECT_EQ(link.link.utf8(), "https://korvanta.test/eula");
    EXPECT_EQ(link.foregroundColor, "blue");
    EXPECT_TRUE(text.attributesAtIndex(0) == platform::TextAttributes());
    EXPECT_TRUE(text.attributesAtIndex(text.length() - 1) == platform::TextAttributes());

    // Missing: unchanged.
    ReplaceURLPlaceHolder(text, u"{Y}", CString(u"EULA"), 58098);
    EXPECT_EQ(text.string().utf8(), "see License Agreement end");
}

TEST_F(DelegateMenuTest, OldColorListsMoveOnceUnderATemporaryHome)
{
    kvtest::SupportFoldersScope scope(m_dir / "home-scope");
    // HOME has to point into the test's folder before removeOldColorFiles runs, because the lists
    // it moves are looked for in Library/colors under HOME. Otherwise the user's own lists would
    // be moved.
    scope.SetEnvironment("HOME", (m_dir / "home").string());
    const fs::path colors = m_dir / "home" / "Library" / "colors";
    for (const char* name : {"Colors.clr", "Markers.clr", "Other.clr"})
        kvtest::WriteTextFile(colors / name, name);
    KorvantaAppDelegate::removeOldColorFiles();
    // The folder is both the destination and the mark that the move has been done: the second run
    // below finds it and moves nothing.
    const fs::path old = scope.UserFolder() / "OldColors";
    EXPECT_TRUE(fs::is_directory(old));
    EXPECT_TRUE(fs::exists(old / "Colors.clr"));
    EXPECT_TRUE(fs::exists(old / "Markers.clr"));
    EXPECT_FALSE(fs::exists(colors / "Colors.clr"));
    // Not one of the lists: stays.
    EXPECT_TRUE(fs::exists(colors / "Other.clr"));
    EXPECT_FALSE(fs::exists(old / "Other.clr"));

    // The folder exists now: a second run leaves a new list where it is.
    kvtest::WriteTextFile(colors / "Roofing.clr", "r");
    KorvantaAppDelegate::removeOldColorFiles();
    EXPECT_TRUE(fs::exists(colors / "Roofing.clr"));
    EXPECT_FALSE(fs::exists(old / "Roofing.clr"));
}

TEST_F(DelegateMenuTest, DoTestCountsUpTheDefault)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // The default is stored as text and read as a number, so "41" becomes "42". A stored value
    // also decides where the counter starts, whatever earlier calls left in it.
    defaults.setString("Korvanta/Test", "41");
    m_delegate.doTest(nullptr);
    EXPECT_EQ(defaults.stringForKey("Korvanta/Test"), std::optional<std::string>("42"));
    m_delegate.doTest(nullptr);
    EXPECT_EQ(defaults.stringForKey("Korvanta/Test"), std::optional<std::string>("43"));
    // Without a value the counter goes on from where it was.
    defaults.removeKey("Korvanta/Test");
    m_delegate.doTest(nullptr);
    EXPECT_EQ(defaults.stringForKey("Korvanta/Test"), std::optional<std::string>("44"));
}

TEST_F(DelegateMenuTest, LaunchInstallsTheMainMenuWithDebugWhenAskedAndTheDelegateEndsTheChain)
{
    // The loader is shared, so a debug menu from an earlier test is dropped before the launch
    // decides whether to add one.
    DebugMenuLoader::resetSharedLoader();
    platform::forgetAboutPanelRequests();
    platform::UserDefaults::standard().setBool("ShowDebugMenu", true);
    platform::Application& application = platform::Application::shared();
    m_delegate.applicationWillFinishLaunching(application);

    const std::shared_ptr<platform::Menu> main = platform::mainMenu();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main, m_delegate.installedMainMenu());
    // Debug is added behind Help, so it is the last item and Help the one before it. Without the
    // default, as in the next test, Help itself is last.
    EXPECT_EQ(main->itemAtIndex(main->numberOfItems() - 1)->title().utf8(), "Debug");
    EXPECT_EQ(main->itemAtIndex(main->numberOfItems() - 2)->title().utf8(), "Help");
    EXPECT_TRUE(IsDebugMenuDisplayed());

    // What no window takes reaches the delegate.
    EXPECT_EQ(platform::applicationResponder(), &m_delegate);
    // With no target given, the action is passed along until something takes it. No window does
    // here, so it ends at the application responder, and the single about panel request shows that
    // the delegate handled it.
    EXPECT_TRUE(platform::sendAction("showAboutBox:", nullptr, nullptr));
    EXPECT_EQ(platform::aboutPanelRequestCount(), 1);

    m_delegate.applicationWillTerminate(application);
    DebugMenuLoader::resetSharedLoader();
    EXPECT_FALSE(IsDebugMenuDisplayed());
    // The main menu and the responder are process-wide, while the delegate they refer to is a
    // member of the fixture. Both are cleared here, before the delegate is destroyed with the
    // test.
    platform::setMainMenu(nullptr);
    platform::setApplicationResponder(nullptr);
    platform::forgetAboutPanelRequests();
}

TEST_F(DelegateMenuTest, WithoutTheDefaultTheDebugMenuStaysHidden)
{
    // The test sets no ShowDebugMenu default and starts from a fresh loader, so the launch has no
    // reason to show the menu.
    DebugMenuLoader::resetSharedLoader();
    platform::Application& application = platform::Application::shared();
    m_delegate.applicationWillFinishLaunching(application);
    const std::shared_ptr<platform::Menu> main = platform::mainMenu();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->itemAtIndex(main->numberOfItems() - 1)->title().utf8(), "Help");
    EXPECT_FALSE(IsDebugMenuDisplayed());
    m_delegate.applicationWillTerminate(application);
    platform::setMainMenu(nullptr);
    platform::setApplicationResponder(nullptr);
}
