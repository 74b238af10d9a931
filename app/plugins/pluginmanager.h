// The plug-in managers. KvrPluginManager finds the bundles "X.plugin" in the program's built-in
// plug-ins folder, loads each one's library and asks its principal class which kind it is: exporters
// go to the shared ExporterPluginManager, general plug-in objects to a list kept for the program's
// life, which also answers toolbar questions through them. It also carries the import entry points,
// which find no importer here, and the import accessory view "ImportAccessoryView".
// ExporterPluginManager files exporters by their type and fills an export submenu with one item per
// type.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/plugins/kvrplugin.h"
#include "app/plugins/plugininfo.h"
#include "platform/base/string.h"
#include "platform/menus/toolbar.h"
#include "platform/views/button.h"
#include "platform/views/view.h"

namespace platform
{
class Button;
class MenuItem;
class OpenPanel;
class PopUpButton;
class Window;
} // namespace platform

class KvrImporter;

// The first export type.
extern const char* const kKvr2DGraphicExporterType; // "2D Graphic"
// The user default with the identifier of the importer used last.
extern const char* const kDefaultImporterKey; // "DefaultImporter"

class ExporterPluginManager
{
public:
    static ExporterPluginManager& pluginManager();
    ExporterPluginManager();
    ExporterPluginManager(const ExporterPluginManager&) = delete;
    ExporterPluginManager& operator=(const ExporterPluginManager&) = delete;

    // The exporters built into the program: there are none.
    void loadInternalPlugins();
    // Files the exporter under its type, after those of that type registered before.
    void addExporter(const std::shared_ptr<KvrExporter>& exporter);
    // Null when no exporter has the type.
    const std::vector<std::shared_ptr<KvrExporter>>* exportersOfType(const std::string& type) const;
    // Every exporter, the types in their order.
    std::vector<std::shared_ptr<KvrExporter>> plugins();
    // Fills the item's submenu: "2D Graphic..." first, then one item per further type (action
    // "runExporter:", tag = index, no target, the type as represented object, a platform::String).
    void populateMenu(platform::MenuItem* item);

    // Kept without sharing: whoever registers them keeps them alive.
    KvrExporter* orviniaPlugin() const { return m_pOrviniaPlugin; }
    void setOrviniaPlugin(KvrExporter* exporter) { m_pOrviniaPlugin = exporter; }
    KvrExporter* kmz21ExporterPlugin() const { return m_pKmz21ExporterPlugin; }
    // Kept, then registered like any exporter.
    void setKMZ21Exporter(const std::shared_ptr<KvrExporter>& exporter);

    // Forgets every exporter (tests).
    void reset();

private:
    std::map<std::string, std::vector<std::shared_ptr<KvrExporter>>> exportersDictionary;
    KvrExporter* m_pOrviniaPlugin = nullptr;
    KvrExporter* m_pKmz21ExporterPlugin = nullptr;
};

// A toolbar may take the manager as its delegate (nothing in the program makes one do so).
class KvrPluginManager : public platform::Object, public platform::Responder, public platform::ToolbarDelegate
{
public:
    // Registers the nib of the open panel's import accessory; done as the program starts.
    static void registerImportAccessoryNib();
    static KvrPluginManager& pluginManager();
    // Loads the nib "ImportAccessoryView" with the manager as owner.
    KvrPluginManager();
    ~KvrPluginManager() override;
    KvrPluginManager(const KvrPluginManager&) = delete;
    KvrPluginManager& operator=(const KvrPluginManager&) = delete;

    // ---- loading
    void loadPlugins();
    // Every "X.plugin" of the main bundle's built-in plug-ins folder, in name order.
    void loadPluginsFromApp();
    // Every entry of the folder whose extension is exactly "plugin"; nothing when it cannot be read.
    void loadPluginsFromFolder(const std::filesystem::path& folder);
    // A path that is no bundle is skipped silently; a bundle whose class cannot be had logs
    // "Cannot find plugin in <path>".
    void loadPlugin(const std::filesystem::path& bundlePath);

    // The general plug-in objects in load order; null until the first is kept.
    static const std::vector<std::unique_ptr<KvrPluginObject>>* pluginObjects();
    // Appends an object to the list (made on first use), which owns it from then on.
    static void keepPluginObject(std::unique_ptr<KvrPluginObject> object);
    // Frees the list and its objects (tests).
    static void reset();

    // ---- toolbar delegate: through the kept objects, in list order
    // The first item an object answers; null when none does.
    std::shared_ptr<platform::ToolbarItem> toolbarItemForItemIdentifier(platform::Toolbar& toolbar,
                                                                        const std::string& identifier,
                                                                        bool willBeInserted) override;
    // None.
    std::vector<std::string> toolbarDefaultItemIdentifiers(platform::Toolbar& toolbar) override;
    // Every object's identifiers, appended in list order.
    std::vector<std::string> toolbarAllowedItemIdentifiers(platform::Toolbar& toolbar) override;

    const std::shared_ptr<KvrPluginObject>& plexbinPlugin() const { return _plexbinPlugin; }
    void setPlexbinPlugin(std::shared_ptr<KvrPluginObject> plugin) { _plexbinPlugin = std::move(plugin); }

    // ---- import: this program has no importer, so every look-up fails
    std::vector<std::string> importerIDs() const;
    std::vector<std::string> importerDescriptions() const;
    std::string importerAboutDescription(void* sender) const;
    // False; the pointer is left as it is.
    bool setImporterPointer(KvrImporter** importer, const std::string& identifier);
    void runImporterForWindow(platform::Window* window);
    void doImport(const std::string& path);
    // The "DefaultImporter" user default; nothing when it is missing or empty.
    std::optional<std::string> defaultImporterID() const;
    // Nothing stores nothing.
    void saveDefaultImporter(const std::optional<std::string>& identifier);
    // OK (1) schedules doImport with the panel's file on the next turn of the run loop.
    void openPanelDidEnd(platform::OpenPanel& panel, int returnCode, void* contextInfo);
    // Folders are shown; a file only when the selected format's importer is found.
    bool panelShouldShowFilename(platform::OpenPanel* panel, const std::string& path);
    // Actions of the accessory view: "runImporterOptionsDialog:", "onFormatChanged:" (the sender is
    // the chosen menu item), "showAbout:".
    void runImporterOptionsDialog(void* sender);
    void onFormatChanged(platform::MenuItem* sender);
    void showAbout(void* sender);
    const platform::ActionTable* actionTable() const override;

    // The file name without whatever follows its last separator when that separator lies inside the
    // extension ("a.b-c" gives "a.b").
    static platform::String cleanPanelFilename(const platform::String& filename);

    // ---- the accessory view's outlets (set by its nib)
    platform::View* accessoryView() const { return _accessoryView.get(); }
    platform::PopUpButton* formatPopup() const { return _formatPopup; }
    platform::PopUpButton* imagePopUpButton() const { return _imagePopUpButton; }
    platform::Button* optionsButton() const { return _optionsButton; }
    void setOutlets(std::unique_ptr<platform::View> accessoryView, platform::PopUpButton* formatPopup,
                    platform::PopUpButton* imagePopUpButton, platform::Button* optionsButton);

private:
    std::shared_ptr<KvrPluginObject> _plexbinPlugin;
    std::unique_ptr<platform::View> _accessoryView;
    platform::PopUpButton* _formatPopup = nullptr;
    platform::PopUpButton* _imagePopUpButton = nullptr;
    platform::Button* _optionsButton = nullptr;
    // Imports scheduled on the run loop, cancelled should the manager go first.
    std::vector<std::uint64_t> m_scheduledImports;
};
