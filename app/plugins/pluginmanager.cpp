/*
 * Finds plug-in bundles, loads their libraries and hands what they offer to the rest of the
 * program. Control runs from loadPlugins() through the folder listing to loadPlugin(), which gets
 * the class object from PrincipalClass() and files its exporter with the shared
 * ExporterPluginManager or its object in a static list. Menus and toolbar questions are then
 * answered from these two stores, in the order they were filled. The accessory view nib must be
 * registered before a KvrPluginManager is made, since the constructor loads it by name. The import
 * functions end at look-ups that find nothing.
 */
#include "app/plugins/pluginmanager.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "app/actions/applicationselectors.h"
#include "appkit/nib.h"
#include "foundation/diagnostics.h"
#include "platform/application/filepanel.h"
#include "platform/base/bundle.h"
#include "platform/base/characterset.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/base/runloop.h"
#include "platform/base/sharedlibrary.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/popupbutton.h"

namespace fs = std::filesystem;

const char* const kKvr2DGraphicExporterType = "2D Graphic";
const char* const kDefaultImporterKey = "DefaultImporter";

namespace
{

const char* const kImportAccessoryViewNib = "ImportAccessoryView";

// The general plug-in objects: made on the first kept object, kept until the program ends.
std::unique_ptr<std::vector<std::unique_ptr<KvrPluginObject>>>& PluginObjectList()
{
    // The outer pointer tells "nothing kept yet" (null) from a list, and lets reset() return to
    // that first state.
    static std::unique_ptr<std::vector<std::unique_ptr<KvrPluginObject>>> list;
    return list;
}

std::optional<PluginInfo> ReadPluginInfoFile(const fs::path& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    const auto size = fs::file_size(path, error);
    // The size is tested before reading, so a huge file is not pulled into memory.
    // ReadPluginInfo() tests the length again on the bytes really read.
    if (error || size > kMaxPluginInfoSize)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return ReadPluginInfo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The bundle's principal class, loading its library; null when the bundle names none that can be
// had. The library must be a file of the bundle, not one a link leads to elsewhere.
KvrPluginClass* PrincipalClass(const fs::path& bundle)
{
    const std::optional<PluginInfo> info = ReadPluginInfoFile(bundle / "Info.plist");
    if (!info)
        return nullptr;
    std::error_code error;
    const fs::path folder = fs::canonical(bundle, error);
    // When the folder cannot be resolved the second call is skipped, because a successful one
    // would clear the error. Both paths are canonical, so they compare without links: if
    // "X.plugin/lib" links to "/other/lib", the parent is "/other" and differs from the bundle's
    // folder. A library that does not exist sets the error and is refused too.
    const fs::path library = error ? fs::path() : fs::canonical(folder / info->executable, error);
    if (error || library.parent_path() != folder)
    {
        DiagnosticLine("plug-in %s: the library %s is not a file of the bundle", bundle.c_str(),
                       info->executable.c_str());
        return nullptr;
    }
    std::string reason;
    // This handle ends with the function, while the class object returned below is still called
    // afterwards. That relies on the library staying loaded once the handle is gone.
    const std::unique_ptr<platform::SharedLibrary> loaded = platform::SharedLibrary::open(library, &reason);
    if (!loaded)
    {
        DiagnosticLine("plug-in %s: %s", bundle.c_str(), reason.c_str());
        return nullptr;
    }
    auto* function = reinterpret_cast<KvrPrincipalClassFunction>(loaded->symbol(info->principalClass));
    return function != nullptr ? function() : nullptr;
}

bool IsSeparator(char32_t c)
{
    using platform::CharacterSet;
    return platform::characterIsMember(CharacterSet::kWhitespaceAndNewline, c) ||
           platform::characterIsMember(CharacterSet::kIllegal, c) ||
           platform::characterIsMember(CharacterSet::kSymbol, c) ||
           platform::characterIsMember(CharacterSet::kPunctuation, c);
}

// The start of the last separator character; npos when there is none.
size_t LastSeparator(const std::u16string& name)
{
    // The test compares before it decrements, so the body sees size-1 down to 0 and an empty name
    // skips the loop without wrapping round.
    for (size_t i = name.size(); i-- > 0;)
    {
        char32_t c = name[i];
        size_t start = i;
        // A low surrogate after a high one is joined into one code point, because the character
        // sets are asked about whole characters. For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. An unpaired half is tested as it stands.
        if (c >= 0xDC00 && c <= 0xDFFF && i > 0 && name[i - 1] >= 0xD800 && name[i - 1] <= 0xDBFF)
        {
            start = i - 1;
            c = 0x10000 + ((static_cast<char32_t>(name[start]) - 0xD800) << 10) + (c - 0xDC00);
        }
        if (IsSeparator(c))
            return start;
        // Steps over the high half of a pair, so the loop's decrement lands on the character
        // before it. For a single unit this changes nothing.
        i = start;
    }
    return std::u16string::npos;
}

// What follows the last full stop of the last path component; none for a component that only
// starts with one (".profile").
std::u16string PathExtension(const std::u16string& path)
{
    // Trailing slashes do not count: in "a/b.txt/" the end is 6, the component starts at 2 and the
    // full stop is at 3, which gives "txt". A path of slashes alone, or an empty one, has no
    // extension.
    const size_t end = path.find_last_not_of(u'/');
    if (end == std::u16string::npos)
        return {};
    const size_t slash = path.rfind(u'/', end);
    const size_t componentStart = slash == std::u16string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind(u'.', end);
    // Besides a leading full stop this rules out one in an earlier folder: in "a.b/c" it is at 1,
    // before the component's start at 4. A name ending in a full stop passes but yields an empty
    // extension.
    if (dot == std::u16string::npos || dot <= componentStart)
        return {};
    return path.substr(dot + 1, end - dot);
}

} // namespace

// ---- ExporterPluginManager

ExporterPluginManager& ExporterPluginManager::pluginManager()
{
    // Allocated and not deleted, so no destructor runs at exit and the reference stays usable
    // while other statics are torn down.
    static ExporterPluginManager* shared = new ExporterPluginManager;
    return *shared;
}

ExporterPluginManager::ExporterPluginManager() = default;

// plugins() and populateMenu() call this each time before they read the dictionary. Anything
// registered here must therefore cope with repeated calls, or it would be filed again on each one.
void ExporterPluginManager::loadInternalPlugins() {}

void ExporterPluginManager::addExporter(const std::shared_ptr<KvrExporter>& exporter)
{
    if (!exporter)
        return;
    // The index operator creates an empty list for a type seen for the first time. The same
    // exporter added twice is listed twice.
    std::vector<std::shared_ptr<KvrExporter>>& exporters = exportersDictionary[exporter->exporterType()];
    if (exporters.empty())
        exporters.reserve(5);
    exporters.push_back(exporter);
}

const std::vector<std::shared_ptr<KvrExporter>>*
ExporterPluginManager::exportersOfType(const std::string& type) const
{
    auto found = exportersDictionary.find(type);
    // The pointer leads into the dictionary. It survives later additions, since map nodes do not
    // move, but iterators into the list may not, and reset() ends both.
    return found != exportersDictionary.end() ? &found->second : nullptr;
}

std::vector<std::shared_ptr<KvrExporter>> ExporterPluginManager::plugins()
{
    loadInternalPlugins();
    std::vector<std::shared_ptr<KvrExporter>> all;
    for (const auto& [type, exporters] : exportersDictionary)
        all.insert(all.end(), exporters.begin(), exporters.end());
    return all;
}

void ExporterPluginManager::populateMenu(platform::MenuItem* item)
{
    // Items are added without clearing the submenu, so a second call on the same item adds the
    // types again.
    if (item == nullptr || !item->submenu())
        return;
    loadInternalPlugins();
    std::vector<std::string> types{kKvr2DGraphicExporterType};
    // Only a registry with more types than the list gets its types appended: a lone type of another
    // kind shows as "2D Graphic" alone.
    if (exportersDictionary.size() > types.size())
    {
        // With "2D Graphic" and "KMZ" filed, the size 2 exceeds 1, the first is found in the list
        // and "KMZ" is appended, giving tags 0 and 1. With "A" and "B" filed, the menu shows "2D
        // Graphic", "A" and "B".
        for (const auto& [type, exporters] : exportersDictionary)
        {
            if (std::find(types.begin(), types.end(), type) == types.end())
                types.push_back(type);
        }
    }
    platform::Menu& submenu = *item->submenu();
    for (size_t i = 0; i < types.size(); ++i)
    {
        const platform::String type = platform::String::fromUTF8(types[i]);
        const platform::String title(platform::Bundle::main().localizedString(type).units() + u"...");
        std::shared_ptr<platform::MenuItem> added =
            submenu.addItemWithTitle(title, selector::kRunExporter, platform::String());
        added->setTag(static_cast<int>(i));
        added->setTarget(nullptr);
        // The title is translated and ends in dots, so it cannot serve as a key. The represented
        // object carries the plain type, which is what exportersOfType() looks up.
        added->setRepresentedObject(std::make_shared<platform::String>(type));
    }
}

void ExporterPluginManager::setKMZ21Exporter(const std::shared_ptr<KvrExporter>& exporter)
{
    // The raw pointer stays valid because addExporter() files a shared reference to the same
    // object. Null clears the pointer and files nothing.
    m_pKmz21ExporterPlugin = exporter.get();
    addExporter(exporter);
}

void ExporterPluginManager::reset()
{
    // Clearing the dictionary may destroy the exporters, so the raw pointers are dropped along
    // with it.
    exportersDictionary.clear();
    m_pOrviniaPlugin = nullptr;
    m_pKmz21ExporterPlugin = nullptr;
}

// ---- KvrPluginManager

// Its pop-ups stay empty: there is no importer to list.
void KvrPluginManager::registerImportAccessoryNib()
{
    appkit::registerNib(
        kImportAccessoryViewNib,
        [](platform::Object& owner)
        {
            // The builder fills only a KvrPluginManager; with another owner it builds nothing and
            // reports failure.
            auto* manager = dynamic_cast<KvrPluginManager*>(&owner);
            if (manager == nullptr)
                return false;
            auto view = std::make_unique<platform::View>(platform::Rect{0, 0, 420, 64});
            auto format = std::make_unique<platform::PopUpButton>(platform::Rect{20, 34, 250, 22});
            format->setTarget(manager);
            format->setAction(selector::kOnFormatChanged);
            auto image = std::make_unique<platform::PopUpButton>(platform::Rect{20, 6, 250, 22});
            auto options = std::make_unique<platform::Button>(platform::Rect{290, 32, 110, 26});
            options->setTitle(
                platform::Bundle::main().localizedString(platform::String(u"Options...")).utf8());
            options->setTarget(manager);
            options->setAction(selector::kRunImporterOptionsDialog);
            // The plain pointers are taken before the moves, which leave the unique pointers null.
            // The accessory view then owns the controls and the manager owns the view, so the
            // outlets stay valid as long as the view does.
            platform::PopUpButton* pFormat = format.get();
            platform::PopUpButton* pImage = image.get();
            platform::Button* pOptions = options.get();
            view->addSubview(std::move(format));
            view->addSubview(std::move(image));
            view->addSubview(std::move(options));
            manager->setOutlets(std::move(view), pFormat, pImage, pOptions);
            return true;
        });
}

KvrPluginManager& KvrPluginManager::pluginManager()
{
    static KvrPluginManager* shared = new KvrPluginManager;
    return *shared;
}

KvrPluginManager::KvrPluginManager()
{
    // Loading in the constructor's body matters: the member initialisers have already run and
    // cannot wipe the outlets again, and the object's dynamic type is already KvrPluginManager, so
    // the builder's cast succeeds.
    appkit::loadNibNamed(kImportAccessoryViewNib, *this);
}

KvrPluginManager::~KvrPluginManager()
{
    // The scheduled calls capture this manager, so one that is still waiting must not fire after
    // it is gone. Ids stay in the list after their import ran, so those are passed as well.
    for (platform::RunLoop::Id timer : m_scheduledImports)
        platform::RunLoop::main().cancelTimer(timer);
}

void KvrPluginManager::loadPlugins()
{
    loadPluginsFromApp();
}

void KvrPluginManager::loadPluginsFromApp()
{
    loadPluginsFromFolder(platform::Bundle::main().builtInPlugInsPath());
}

void KvrPluginManager::loadPluginsFromFolder(const fs::path& folder)
{
    std::error_code error;
    std::vector<fs::path> bundles;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        // The extension is compared exactly: "X.Plugin" is no plug-in.
        if (it->path().extension() == ".plugin")
            bundles.push_back(it->path());
    }
    // An error part way through the listing drops the names already collected: the folder loads as
    // a whole or not at all.
    if (error)
        return;
    // The folder lists its entries in no fixed order: plug-ins load in name order.
    std::sort(bundles.begin(), bundles.end());
    // This order carries through to the rest: it ranks exporters within a type and decides which
    // object answers a toolbar first.
    for (const fs::path& bundle : bundles)
        loadPlugin(bundle);
}

void KvrPluginManager::loadPlugin(const fs::path& bundlePath)
{
    std::error_code error;
    // A plain file or a missing path ends here without a log line, although its name may end in
    // ".plugin".
    if (!fs::is_directory(bundlePath, error))
        return;
    KvrPluginClass* pluginClass = PrincipalClass(bundlePath);
    if (pluginClass == nullptr)
    {
        platform::logLine("Cannot find plugin in " + bundlePath.string() + "\n");
        return;
    }
    if (KvrExporterPlugin* exporterPlugin = pluginClass->asExporterPlugin())
    {
        if (std::shared_ptr<KvrExporter> exporter = exporterPlugin->exporter())
            ExporterPluginManager::pluginManager().addExporter(exporter);
        // Returns even when the class handed out no exporter, so a class that conforms to both
        // protocols is not asked for a plug-in object.
        return;
    }
    if (KvrPlugin* plugin = pluginClass->asPlugin())
    {
        if (std::unique_ptr<KvrPluginObject> object = plugin->initializePlugin())
            keepPluginObject(std::move(object));
    }
}

const std::vector<std::unique_ptr<KvrPluginObject>>* KvrPluginManager::pluginObjects()
{
    return PluginObjectList().get();
}

void KvrPluginManager::keepPluginObject(std::unique_ptr<KvrPluginObject> object)
{
    // Keeping null out of the list lets the toolbar functions below call through each entry
    // without a test.
    if (!object)
        return;
    auto& list = PluginObjectList();
    if (!list)
    {
        list = std::make_unique<std::vector<std::unique_ptr<KvrPluginObject>>>();
        list->reserve(8);
    }
    list->push_back(std::move(object));
}

void KvrPluginManager::reset()
{
    // Destroying the objects runs code from the plug-in libraries, which must still be loaded.
    // Pointers obtained from pluginObjects() are invalid afterwards.
    PluginObjectList().reset();
}

std::shared_ptr<platform::ToolbarItem>
KvrPluginManager::toolbarItemForItemIdentifier(platform::Toolbar& toolbar, const std::string& identifier,
                                               bool willBeInserted)
{
    if (const auto* list = pluginObjects())
    {
        for (const std::unique_ptr<KvrPluginObject>& object : *list)
        {
            // The first item wins and later objects are not asked, so of two plug-ins that know
            // the same identifier the one loaded first supplies it.
            if (std::shared_ptr<platform::ToolbarItem> item =
                    object->toolbarItemForItemIdentifier(toolbar, identifier, willBeInserted))
                return item;
        }
    }
    return nullptr;
}

std::vector<std::string> KvrPluginManager::toolbarDefaultItemIdentifiers(platform::Toolbar&)
{
    return {};
}

std::vector<std::string> KvrPluginManager::toolbarAllowedItemIdentifiers(platform::Toolbar& toolbar)
{
    std::vector<std::string> identifiers;
    if (const auto* list = pluginObjects())
    {
        for (const std::unique_ptr<KvrPluginObject>& object : *list)
        {
            const std::vector<std::string> answer = object->toolbarAllowedItemIdentifiers(toolbar);
            // Duplicates are kept: an identifier that two objects both name appears twice.
            identifiers.insert(identifiers.end(), answer.begin(), answer.end());
        }
    }
    return identifiers;
}

// ---- import

std::vector<std::string> KvrPluginManager::importerIDs() const
{
    return {};
}

std::vector<std::string> KvrPluginManager::importerDescriptions() const
{
    return {};
}

std::string KvrPluginManager::importerAboutDescription(void*) const
{
    return {};
}

bool KvrPluginManager::setImporterPointer(KvrImporter**, const std::string&)
{
    // The option dialog, the format change and the file filter all go through this look-up, so its
    // answer decides what they do.
    return false;
}

void KvrPluginManager::runImporterForWindow(platform::Window*) {}

void KvrPluginManager::doImport(const std::string&) {}

std::optional<std::string> KvrPluginManager::defaultImporterID() const
{
    std::optional<std::string> identifier =
        platform::UserDefaults::standard().stringForKey(kDefaultImporterKey);
    if (!identifier || identifier->empty())
        return std::nullopt;
    return identifier;
}

void KvrPluginManager::saveDefaultImporter(const std::optional<std::string>& identifier)
{
    // No identifier leaves the stored one untouched. An empty string is stored, and
    // defaultImporterID() then reads it as none.
    if (identifier)
        platform::UserDefaults::standard().setString(kDefaultImporterKey, *identifier);
}

void KvrPluginManager::openPanelDidEnd(platform::OpenPanel& panel, int returnCode, void*)
{
    if (returnCode != 1)
        return;
    // The path is copied into the scheduled call, which runs after this function has returned and
    // must not depend on the panel still existing.
    const std::string path = panel.filename().string();
    m_scheduledImports.push_back(
        platform::RunLoop::main().performAfterDelay(0.0, [this, path] { doImport(path); }));
}

bool KvrPluginManager::panelShouldShowFilename(platform::OpenPanel*, const std::string& path)
{
    std::error_code error;
    // Folders pass before the format is looked at, so the user can still browse. A path that
    // cannot be examined counts as no folder and goes on to the filter.
    if (fs::is_directory(path, error))
        return true;
    platform::MenuItem* selected = _formatPopup != nullptr ? _formatPopup->selectedItem() : nullptr;
    // The cast is unchecked: an item placed in the format pop-up must carry a platform::String as
    // its represented object, or nothing. A missing pop-up, selection or object all end as a null
    // identifier, and the file is hidden.
    const auto* identifier = selected != nullptr
                                 ? static_cast<const platform::String*>(selected->representedObject().get())
                                 : nullptr;
    if (identifier == nullptr)
        return false;
    KvrImporter* importer = nullptr;
    // Only the result counts here; the importer pointer is there because the look-up asks for one.
    return setImporterPointer(&importer, identifier->utf8());
}

void KvrPluginManager::runImporterOptionsDialog(void*)
{
    platform::MenuItem* selected = _formatPopup != nullptr ? _formatPopup->selectedItem() : nullptr;
    const auto* identifier = selected != nullptr
                                 ? static_cast<const platform::String*>(selected->representedObject().get())
                                 : nullptr;
    if (identifier == nullptr)
        return;
    // Its options would show here; no importer answers to the identifier.
    KvrImporter* importer = nullptr;
    setImporterPointer(&importer, identifier->utf8());
}

void KvrPluginManager::onFormatChanged(platform::MenuItem* sender)
{
    // The same unchecked cast as for the pop-up's selection, here on the item passed in: its
    // represented object must be a platform::String or null.
    const auto* identifier =
        sender != nullptr ? static_cast<const platform::String*>(sender->representedObject().get()) : nullptr;
    if (identifier == nullptr)
        return;
    // The accessory view would follow the importer; none answers to the identifier.
    KvrImporter* importer = nullptr;
    setImporterPointer(&importer, identifier->utf8());
}

void KvrPluginManager::showAbout(void* sender)
{
    // An about panel shows a description; no importer has one.
    importerAboutDescription(sender);
}

namespace
{

// The nib's format pop-up sends it: the chosen item is its selected one.
void FormatChanged(KvrPluginManager& manager, platform::PopUpButton* popUp)
{
    // The pop-up button is the sender, but onFormatChanged() expects a menu item. This adapter
    // makes the change, and a null pop-up becomes a null item, which is ignored there.
    manager.onFormatChanged(popUp != nullptr ? popUp->selectedItem() : nullptr);
}

} // namespace

const platform::ActionTable* KvrPluginManager::actionTable() const
{
    // Built once and shared by all managers. An action set on a control in the nib needs its entry
    // here, keyed by the same selector.
    static const platform::ActionTable table = {
        {selector::kRunImporterOptionsDialog, platform::Action<&KvrPluginManager::runImporterOptionsDialog>},
        {selector::kOnFormatChanged, platform::Action<&FormatChanged>},
        {selector::kShowAbout, platform::Action<&KvrPluginManager::showAbout>},
    };
    return &table;
}

platform::String KvrPluginManager::cleanPanelFilename(const platform::String& filename)
{
    const std::u16string& name = filename.units();
    const std::u16string extension = PathExtension(name);
    // Searching from the end finds the extension itself and not the same text earlier on: for
    // "txt.txt" it gives 4, not 0.
    const size_t extensionStart = extension.empty() ? std::u16string::npos : name.rfind(extension);
    // For "a.b-c" the extension "b-c" starts at 2 and the last separator is at 3, so the first
    // three characters remain: "a.b". In "a-b.txt" no separator lies beyond the extension's start
    // at 4, and the name is returned unchanged.
    const size_t separator = LastSeparator(name);
    // npos stands above every position: a name without an extension is kept whole.
    if (separator != std::u16string::npos && extensionStart != std::u16string::npos &&
        separator > extensionStart)
        return platform::String(name.substr(0, separator));
    return filename;
}

void KvrPluginManager::setOutlets(std::unique_ptr<platform::View> accessoryView,
                                  platform::PopUpButton* formatPopup, platform::PopUpButton* imagePopUpButton,
                                  platform::Button* optionsButton)
{
    // Replacing the view destroys the former one with its controls, so the three plain pointers
    // are replaced in the same call. They must point into the new view's subviews.
    _accessoryView = std::move(accessoryView);
    _formatPopup = formatPopup;
    _imagePopUpButton = imagePopUpButton;
    _optionsButton = optionsButton;
}
