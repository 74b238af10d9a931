// The application delegate as the target of the application-wide menu items: validation, commands
// chosen from menus, the panels they show, the about box, the web links and a few
// maintenance and debugging actions.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/actions/applicationselectors.h"
#include "app/documents/appservices.h"
#include "app/inspectors/displaypanelcontroller.h"
#include "app/inspectors/fogsettingscontroller.h"
#include "app/inspectors/pagepanelcontroller.h"
#include "app/inspectors/shadowpanelcontroller.h"
#include "app/inspectors/watermarkscontroller.h"
#include "app/modelinfo/modelpropertiescontroller.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/modelwindow/toolpalettecontroller.h"
#include "app/panels/aboutboxurlhelper.h"
#include "app/shell/appdelegate.h"
#include "appkit/inspector.h"
#include "appkit/inspectormanager.h"
#include "appkit/inspectorpanel.h"
#include "foundation/diagnostics.h"
#include "foundation/openurl.h"
#include "foundation/supportfolders.h"
#include "model/undo/versioninfo.h"
#include "platform/application/alert.h"
#include "platform/base/bundle.h"
#include "platform/base/defaults.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/pathtext.h"
#include "platform/colors/colorpanel.h"
#include "platform/views/matrix.h"
#include "platform/views/platformselectors.h"
#include "view/commands/command.h"
#include "view/document/datfile.h"
#include "xml/stringconversion.h"

namespace
{

namespace fs = std::filesystem;

// Turns a string resource into the platform's text type; menu titles, the application's name and a
// tooltip come through here.
platform::String LoadedText(UINT id)
{
    CString text;
    text.LoadString(id);
    return platform::String(text.GetString());
}

// Links of the credits: placeholder, URL key and the string resource of the link's text.
struct CreditsLink
{
    // Must match the text in the credits character for character, braces included.
    const char16_t* placeholder;
    const char16_t* urlKey;
    UINT labelId;
};
// aboutBoxOptions applies the rows in turn. A new link needs a row here and the same placeholder
// in Credits.html; a placeholder with no row stays in the credits as plain text.
const CreditsLink kCreditsLinks[] = {
    {u"{KORVANTA_INFO_URL_PLACEHOLDER}", u"WEB", 58081},
    {u"{KORVANTA_SUPPORT_URL_PLACEHOLDER}", u"HELP_CENTER", 58080},
    {u"{KORVANTA_LICENSE_URL_PLACEHOLDER}", u"EULA", 58098},
    {u"{KORVANTA_API_URL_PLACEHOLDER}", u"API_TOS", 58118},
};

// The colour lists an older version kept in the user's colour folder.
const char* const kOldColorFiles[] = {"Base Materials.clr",    "Colors.clr",    "Exterior Finishes.clr",
                                      "Interior Finishes.clr", "Landscape.clr", "Markers.clr",
                                      "Roofing.clr",           "Textures.clr"};

// Lives as long as the process. doTest overwrites it with the stored value when there is one, so
// the count goes on from one run to the next.
int g_testCounter = 0;

// Has the signature of a table entry already, so the table takes its address without the Action
// wrapper that the member functions need.
void DoNothing(platform::Responder&, void*) {}

// A matrix hands its cell: the matrix says which command.
void InvokeCommand(KorvantaAppDelegate& delegate, void* sender)
{
    // A sender that is not a matrix is taken for a menu item without a check of its type, so only
    // these two kinds may send this action. A null sender that is not matched here goes on as a
    // null menu item and ends as command 0.
    if (const platform::Matrix* matrix = platform::Matrix::sendingAction(sender))
        delegate.invokeCommand(matrix);
    else
        delegate.invokeCommand(static_cast<const platform::MenuItem*>(sender));
}

} // namespace

const platform::ActionTable* KorvantaAppDelegate::actionTable() const
{
    using D = KorvantaAppDelegate;
    using platform::Action;
    // One table serves every delegate: it is built on the first call and holds no instance, since
    // each entry receives the responder when it runs. Being static, it stays valid behind the
    // returned pointer. A new menu action handled here needs a row as well as its method.
    static const platform::ActionTable table = {
        {platform::selector::kInvokeCommand, Action<&InvokeCommand>},
        {selector::kShowToolPalette, Action<&D::showToolPalette>},
        {selector::kToggleInspectors, Action<&D::toggleInspectors>},
        {selector::kResetWorkspace, Action<&D::resetWorkspace>},
        {selector::kShowDisplaySettingsPanel, Action<&D::showDisplaySettingsPanel>},
        {selector::kShowFogSettingsPanel, Action<&D::showFogSettingsPanel>},
        {selector::kShowScreenImagesPanel, Action<&D::showScreenImagesPanel>},
        {selector::kShowShadowsPanel, Action<&D::showShadowsPanel>},
        {selector::kShowPagePanel, Action<&D::showPagePanel>},
        {selector::kShowModelPropertiesPanel, Action<&D::showModelPropertiesPanel>},
        {selector::kCameraRedo, Action<&D::cameraRedo>},
        {selector::kShowWelcomePanel, Action<&D::showWelcomePanel>},
        {selector::kShowAboutBox, Action<&D::showAboutBox>},
        {selector::kContactUs, Action<&D::contactUs>},
        {selector::kShowOnlineHelpCenter, Action<&D::showOnlineHelpCenter>},
        {selector::kHelpKorvantaWebSite, Action<&D::helpKorvantaWebSite>},
        {selector::kGetExporters, Action<&D::getExporters>},
        {selector::kDoTest, Action<&D::doTest>},
        {selector::kTerminate,
         [](platform::Responder&, void* sender) { platform::Application::shared().terminate(sender); }},
        // The toolbar's standard Colors item.
        {platform::selector::kOrderFrontColorPanel,
         [](platform::Responder&, void* sender) { platform::ColorPanel::shared().orderFront(sender); }},
        // Features of the other editions: present, and without effect here.
        {selector::kShowQelmarToolPalette, &DoNothing},
        {selector::kShowPhotoMatchPanel, &DoNothing},
        {selector::kCameraMatchNewPhoto, &DoNothing},
        {selector::kShowKorvantaPreferences, &DoNothing},
        {selector::kCheckWebUpdate, &DoNothing},
        {selector::kDoThreeDText, &DoNothing},
        {selector::kSetEditItemMenuTitle, &DoNothing},
        {selector::kOnToolChange, &DoNothing},
        {selector::kOnUserStatusChange, &DoNothing},
        {selector::kMainWindowOrSelectionChanged, &DoNothing},
        {selector::kShowAboutPlugin, &DoNothing},
        {selector::kInstructorStateChange, &DoNothing},
    };
    return &table;
}

// Works in steps whose order matters. Titles and marks chosen by action come first, because items
// of tag 0 leave right after them; then the test for a model window; then the state of a command
// or of a tagged panel. The return value enables or disables the item, while title and mark are
// set on the item itself.
bool KorvantaAppDelegate::validateMenuItem(platform::MenuItem& item)
{
    // The title names what the next click does, so it is chosen anew at each validation: 10106
    // while the inspectors are visible, 10105 while they are hidden.
    if (item.action() == selector::kToggleInspectors)
        item.setTitle(LoadedText(appkit::RKInspectorPanel::inspectorsVisible() ? 10106 : 10105));
    // Panels without a tag of their own show their check mark by their action.
    if (item.action() == selector::kShowFogSettingsPanel)
        item.setState(appkit::RKInspector::state(FogSettingsController::kClassName));
    // Like the fog item above, this must stay ahead of the tag test, or an item of tag 0 would
    // return before its mark is set.
    if (item.action() == selector::kShowScreenImagesPanel)
        item.setState(appkit::RKInspector::state(WatermarksController::kClassName));
    if (item.tag() == 0)
        return true;
    // Both a document and a view are required, so a tagged item is disabled when either is absent,
    // whatever its action.
    if (GetActiveDocument() == nullptr || GetActiveMacView() == nullptr)
        return false;
    if (item.action() == platform::selector::kInvokeCommand)
    {
        CCommand* pCommand = FindCommand(item.tag());
        // A tag that no command answers to leaves the item enabled and its mark untouched.
        if (pCommand == nullptr)
            return true;
        // The flags are copied out before the command is released and are the only thing used
        // afterwards. Checked and disabled are separate bits: with both set, the item shows its
        // mark and the method still returns false.
        const UINT flags = pCommand->GetState();
        item.setState((flags & kMenuItemChecked) != 0 ? platform::kOnState : platform::kOffState);
        // Gives back the reference from FindCommand. The early return above has no command to
        // release, so this is the one place that needs it.
        pCommand->Release();
        return (flags & kMenuItemDisabled) == 0;
    }
    // These cases only set the check mark; with a model window in front, a tagged panel item is
    // enabled whether its panel is shown or not.
    switch (item.tag())
    {
    case 703:
        item.setState(appkit::RKInspector::state(DisplayPanelController_VIEWER_ONLY::kClassName));
        break;
    // The tool palette is not asked through RKInspector; its own controller knows whether it is
    // shown. The model properties panel below works the same way.
    case 10531:
        item.setState(ToolPaletteController::isToolPanelShown() ? platform::kOnState : platform::kOffState);
        break;
    case 10533:
        item.setState(appkit::RKInspector::state(ShadowPanelController::kClassName));
        break;
    case 21076:
        item.setState(ModelPropertiesController::isPanelShown() ? platform::kOnState : platform::kOffState);
        break;
    case 21080:
        item.setState(appkit::RKInspector::state(PagePanelController::kClassName));
        break;
    default:
        break;
    }
    return true;
}

void KorvantaAppDelegate::menuNeedsUpdate(platform::Menu& menu)
{
    // Runs from the last item to the first, so that a removal does not shift the indices still to
    // come: three items go as 2, 1, 0.
    for (int i = menu.numberOfItems() - 1; i >= 0; --i)
        menu.removeItemAtIndex(i);
    // Comes after the old items have left the menu and before new ones are built, so the menu
    // holds no item of a released submenu and the fresh ones are not released with the old.
    ReleaseDynamicMenus();
    // The wrapper shares the menu without owning it: the menu belongs to whoever showed it.
    CKorvantaMenuMac wrapper(std::shared_ptr<platform::Menu>(&menu, [](platform::Menu*) {}));
    FillDynamicMenu(&wrapper);
    // Called once the menu is filled, so that the update covers the new items.
    menu.update();
}

// The selected cell's tag wins over the matrix's own. A matrix of tag 5 whose selected cell has
// tag 12 gives 12; with no cell selected it gives 5. Any other view gives its own tag, and null
// gives 0.
int KorvantaAppDelegate::commandIdOfSender(const platform::View* sender)
{
    if (sender == nullptr)
        return 0;
    if (const auto* matrix = dynamic_cast<const platform::Matrix*>(sender))
        if (const platform::ButtonCell* cell = matrix->selectedCell())
            return cell->tag();
    return sender->tag();
}

void KorvantaAppDelegate::invokeCommand(const platform::MenuItem* sender)
{
    // A null sender is passed on as command 0, as in commandIdOfSender.
    ExecuteCommand(sender != nullptr ? sender->tag() : 0);
}

void KorvantaAppDelegate::invokeCommand(const platform::View* sender)
{
    ExecuteCommand(commandIdOfSender(sender));
}

void KorvantaAppDelegate::showToolPalette(void* sender)
{
    ToolPaletteController::showPalette(sender);
}

void KorvantaAppDelegate::toggleInspectors(void*)
{
    // Acts on all inspectors together. The menu title is not changed here; validateMenuItem picks
    // it from inspectorsVisible() the next time the item is validated.
    appkit::RKInspectorPanel::toggleAll();
}

void KorvantaAppDelegate::resetWorkspace(void*)
{
    appkit::RKInspectorManager::closeAndResetInspectors();
}

void KorvantaAppDelegate::showDisplaySettingsPanel(void* sender)
{
    // The class name is the panel's key. validateMenuItem asks for the state under the same name,
    // so both places must change together or the check mark follows another panel. The same holds
    // for the fog, screen images, shadows and page panels.
    appkit::RKInspector::togglePanel(DisplayPanelController_VIEWER_ONLY::kClassName, sender);
}

void KorvantaAppDelegate::showFogSettingsPanel(void* sender)
{
    appkit::RKInspector::togglePanel(FogSettingsController::kClassName, sender);
}

void KorvantaAppDelegate::showScreenImagesPanel(void* sender)
{
    appkit::RKInspector::togglePanel(WatermarksController::kClassName, sender);
}

void KorvantaAppDelegate::showShadowsPanel(void* sender)
{
    appkit::RKInspector::togglePanel(ShadowPanelController::kClassName, sender);
}

void KorvantaAppDelegate::showPagePanel(void* sender)
{
    appkit::RKInspector::togglePanel(PagePanelController::kClassName, sender);
}

void KorvantaAppDelegate::showModelPropertiesPanel(void* sender)
{
    // Goes to the panel's own controller and asks it to show, where the inspector panels above are
    // toggled.
    ModelPropertiesController::showPanel(sender);
}

void KorvantaAppDelegate::cameraRedo(void*)
{
    // A trace for whoever develops the program: the diagnostics log, off in normal use.
    if (DiagnosticsEnabled())
        platform::logLine("[KorvantaAppDelegate cameraRedo:]");
}

void KorvantaAppDelegate::showWelcomePanel(void*)
{
    displayWelcomePanel(true);
}

platform::AboutPanelOptions KorvantaAppDelegate::aboutBoxOptions() const
{
    platform::AboutPanelOptions options;
    const CVersionInfo version;
    // Joined with dots: major 2, minor 1 and build 345 give "2.1.345".
    options.version =
        platform::String::fromUTF8(std::to_string(version.m_major) + "." + std::to_string(version.m_minor) +
                                   "." + std::to_string(version.m_buildNumber));
    options.applicationName = LoadedText(58027);
    const fs::path credits = platform::Bundle::main().pathForResource("Credits", "html");
    // Without the resource the about box still gets its version and name; only the credits are
    // left unset.
    if (credits.empty())
        return options;
    // Binary mode passes the bytes to the HTML reader unchanged. A file that cannot be read leaves
    // the text empty, which ends in the length test below.
    std::ifstream in(credits, std::ios::binary);
    std::stringstream html;
    html << in.rdbuf();
    platform::AttributedString text = platform::AttributedString::fromHTML(html.str());
    if (text.length() == 0)
        return options;
    // Puts all the link replacements into one edit. Each beginEditing needs its endEditing, so do
    // not return from between them.
    text.beginEditing();
    for (const CreditsLink& link : kCreditsLinks)
        ReplaceURLPlaceHolder(text, platform::String(link.placeholder), CString(link.urlKey), link.labelId);
    text.endEditing();
    // The text is moved into the options and must not be used after this.
    options.credits = std::move(text);
    return options;
}

void KorvantaAppDelegate::showAboutBox(void*)
{
    platform::orderFrontStandardAboutPanelWithOptions(aboutBoxOptions());
}

void KorvantaAppDelegate::openHelpPage(const char* key)
{
    // A key that yields no page name ends the call quietly, without an alert.
    const std::string page = GetDatString(CString(key), u"").ToUTF8();
    if (page.empty())
        return;
    // The page must be a relative path: joining an absolute one would discard the resource folder.
    const std::filesystem::path path = platform::Bundle::main().resourcePath() / page;
    platform::AlertRequest request;
    request.title = platform::String(u"Korvanta");
    std::error_code error;
    // The error_code form does not throw, so a path that cannot be examined is reported like a
    // missing page.
    if (!std::filesystem::is_regular_file(path, error))
    {
        request.message = platform::String::fromUTF8(
            "The help page " + path.string() + " is missing. Installing Korvanta again brings it back.");
        platform::runAlert(request);
        return;
    }
    // The opener may start and only then find nothing to show the page with: the user hears of it
    // either way, with the page's path to open by hand.
    request.message =
        platform::String::fromUTF8("No program could open the help page (xdg-open is missing, or "
                                   "found nothing to show it with). The page is " +
                                   path.string() + ": open it in a web browser.");
    // Holds its own copy of the request, because the opener may call it after this function has
    // returned.
    const auto tell = [request] { platform::runAlert(request); };
    // True means the opener was started, and a later failure reaches the user through tell. False
    // means it did not start, so the alert is shown directly below.
    if (OpenURL(ustring(path.string()), TRUE, tell))
        return;
    tell();
}

void KorvantaAppDelegate::contactUs(void*)
{
    // The four help actions differ only in their key, which has to be present in the application
    // data file for a page to open.
    openHelpPage("HELP_CONTACT");
}

void KorvantaAppDelegate::showOnlineHelpCenter(void*)
{
    openHelpPage("HELP_GUIDE");
}

void KorvantaAppDelegate::helpKorvantaWebSite(void*)
{
    openHelpPage("HELP_ABOUT");
}

void KorvantaAppDelegate::getExporters(void*)
{
    openHelpPage("HELP_EXPORTERS");
}

void KorvantaAppDelegate::doTest(void*)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // Leaves before the counter is touched, so a call without reachable defaults does not count.
    if (!defaults.isReachable())
    {
        std::printf("User defaults not found");
        return;
    }
    const char* const kKey = "Korvanta/Test";
    if (const std::optional<std::string> value = defaults.stringForKey(kKey))
    {
        std::printf("Value = %s\n", value->c_str());
        // The stored value takes precedence over the one in memory. A stored "4" is printed as 4
        // and written back as "5"; with nothing stored, a first call writes "1".
        g_testCounter = platform::String::fromUTF8(*value).intValue();
    }
    else
    {
        std::printf("No default found for key");
    }
    ++g_testCounter;
    defaults.setString(kKey, std::to_string(g_testCounter));
}

platform::String KorvantaAppDelegate::ruvoLoginTooltip() const
{
    return LoadedText(23057);
}

// Moves at most the eight files named in kOldColorFiles; anything else in the colours folder is
// left alone.
void KorvantaAppDelegate::removeOldColorFiles()
{
    const fs::path oldColors = GetUserSupportPath("OldColors");
    if (oldColors.empty())
        return;
    const CString folder(platform::pathString(oldColors));
    // An existing "OldColors" folder is the sign that the move was done, so later starts end here.
    if (IsDirectory(folder))
        return;
    const fs::path colors = platform::homeDirectory() / "Library" / "colors";
    std::error_code error;
    // The folder is made only for files to go into it: a start with none leaves no empty folder.
    const bool bAny = std::any_of(std::begin(kOldColorFiles), std::end(kOldColorFiles),
                                  [&](const char* name) { return fs::exists(colors / name, error); });
    // EnsureDirectory stands last because it creates the folder: the tests before it must pass
    // first, and a folder that cannot be made ends the move.
    if (!bAny || GetUserSupportFolder().empty() || !EnsureDirectory(folder))
        return;
    // Each file is handled by itself and moves only if nothing of that name is at the target, so
    // no file there is overwritten. With three of the eight present, those three move and five are
    // skipped.
    for (const char* name : kOldColorFiles)
    {
        const fs::path from = colors / name;
        const fs::path to = oldColors / name;
        // A failed move leaves the file where it was.
        if (fs::exists(from, error) && !fs::exists(to, error))
            platform::FileManager::moveItem(from, to);
    }
}
