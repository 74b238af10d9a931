// The application's page of the shared colour panel: one colour list at a time as a grid of swatches
// (the open model's materials, the material libraries and the platform's lists), chosen in a pop-up
// with a back and forward history. A picked swatch becomes the panel's colour; a double click edits
// the colour. Its commands make, duplicate and delete lists, duplicate, rename and delete colours, make
// texture colours from image files and purge unused model materials, each asking in a sheet on the
// colour panel. The page and its sheets come from the nib "KorvantaColorPickerPanel".
#pragma once

#include <any>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/colors/colorbrowsermatrix.h"
#include "platform/base/runloop.h"
#include "platform/colors/colorlist.h"
#include "platform/colors/colorpicker.h"
#include "platform/colors/colors.h"
#include "platform/views/button.h"
#include "platform/views/responder.h"
#include "platform/views/view.h"

namespace platform
{
class Button;
class ButtonCell;
class Image;
class MenuItem;
class OpenPanel;
class PopUpButton;
class TextField;
class Window;
struct Notification;
} // namespace platform

class KorvantaColorPicker : public platform::ColorPicker,
                            public platform::Responder,
                            public platform::Object,
                            public ColorBrowserDelegate
{
public:
    static constexpr int kPickerMode = 100;
    static constexpr const char* kNibName = "KorvantaColorPickerPanel";
    // The user default that keeps the name of the list chosen last ("" once it was deleted).
    static constexpr const char* kDefaultColorListKey = "DefaultColorListName";
    // Tags of the menu items validateMenuItem decides.
    enum : int
    {
        kEditColorTag = 11,
        kRemoveColorTag = 12,
        kAddColorTag = 13,
        kDuplicateColorTag = 14,
        kRemoveListTag = 23,
        kPurgeUnusedTag = 24,
    };

    KorvantaColorPicker();
    ~KorvantaColorPicker() override;
    KorvantaColorPicker(const KorvantaColorPicker&) = delete;
    KorvantaColorPicker& operator=(const KorvantaColorPicker&) = delete;

    // Whether a picker was initialised in this process.
    static bool isLoaded();

    // ---- the colour panel's questions
    bool initWithPickerMask(unsigned mask, platform::ColorPanel* panel) override;
    std::shared_ptr<platform::Image> provideNewButtonImage() override;
    // The "Texture Palettes" tool tip on the button of a matrix of picker buttons.
    void insertNewButtonImage(const std::shared_ptr<platform::Image>& image, platform::ButtonCell& cell,
                              platform::View* controlView) override;
    // Loads the page on the first request; null when the nib does not load.
    platform::View* provideNewView(bool initialRequest) override;
    bool supportsMode(int mode) override { return mode == kPickerMode; }
    int currentMode() override { return kPickerMode; }
    // Selects the swatch of the panel's colour, when the current list holds it.
    void setColor(const platform::ColorRef& color) override;
    // The grid rebuilds its cells at the next drawing when its column count no longer fits.
    void viewSizeChanged(platform::View* sender) override;
    void attachColorList(const platform::ColorListRef& list) override;
    void detachColorList(const platform::ColorListRef& list) override;

    // The page is loaded: the lists are attached, the pop-up built, the handlers installed.
    void awakeFromNib();

    // ---- actions
    // The grid's single click: the swatch's colour becomes the panel's.
    void colorPicked(void* sender);
    void selectColorList(void* sender);
    void onPreviousPalette(void* sender);
    void onNextPalette(void* sender);
    void onShowColorsInModel(void* sender);
    // Ends the sheet of the button's window with the button's tag as return code.
    void onOKOrCancel(platform::View* button);
    // The grid's double action: the colour editor for a material colour, the rename sheet otherwise.
    void editCellProperties(void* sender);
    void onNewList(void* sender);
    void onDuplicateList(void* sender);
    void onDeleteList(void* sender);
    void onRenameList(void* sender);
    void onNewTexture(void* sender);
    void onDuplicateColor(void* sender);
    void renameSelectedColor(void* sender);
    void deleteSelectedColor(void* sender);
    void onPurgeUnused(void* sender);
    // The texture sheet keeps the image's aspect ratio while its lock is on.
    void onWidthChanged(void* sender);
    void onHeightChanged(void* sender);
    bool aspectRatioLocked() const;
    // An image file dropped on the grid: the texture sheet for a colour at the drop position.
    void browserReceivedFilename(ColorBrowserMatrix* browser, const std::string& path) override;

    const platform::ActionTable* actionTable() const override;
    bool validateMenuItem(platform::MenuItem& item) override;

    // ---- lists and history
    // The attached lists in attachment order, then the platform's lists but "System", sorted by name.
    std::vector<platform::ColorListRef> allColorLists() const;
    // The list name as the pop-up shows it (the "Material" table).
    static std::string translatedName(const std::string& name);
    // The grid's list's name; empty without a list.
    std::string currentListName() const;
    const platform::ColorListRef& currentList() const;
    // Rebuilds the pop-up and selects the list (null: the selection there was, else the one the user
    // chose last, else the first).
    void initColorListPopup(const platform::ColorListRef& list);
    void selectColorList(platform::PopUpButton* popUp, bool savePrevious);
    bool selectColorListNamed(const std::string& name);
    void enablePrevAndNext();
    // Writes the grid's list when the grid changed it; false otherwise.
    bool saveModifiedColorList();
    void applicationWillTerminate();
    // Shows the view below the panel's controls, shrinking a panel that would no longer fit its screen.
    void addViewToColorPanel(platform::View* view);
    void onColorListChanged(const platform::Notification& notification);
    void beginBulkMaterialUpdate();
    void endBulkMaterialUpdate();
    void editColor(const platform::ColorRef& color);

    // ---- commands' helpers
    // The base name when no library of that name exists, else the base with the first free number
    // from 2.
    static std::string availableListName(const std::string& base);
    // "Red" -> "Red copy", "Red copy3" -> "Red copy", "Red copy12" -> "Red copy12 copy".
    static std::string duplicateBaseName(const std::string& name);
    // The duplicate base name, numbered from 1 until no key of the current list has it.
    std::string nameForDuplicateColor(const std::string& key) const;

    // ---- sheet completions (1 confirms; colour deletion: any code but 0)
    void createNewList(int returnCode);
    void duplicateList(int returnCode, const platform::ColorListRef& source);
    void doDelete(int returnCode);
    void duplicateColor(int returnCode, const platform::ColorRef& color);
    void renameColor(int returnCode);
    void doDeleteColor(int returnCode);
    void doNewTexture(int returnCode, const std::filesystem::path& file);
    // The context is a pair (path as std::string, dropped as bool) in a std::vector<std::any>.
    void textureInfoEntered(int returnCode, const std::any& context);
    // The texture sheet for the image file, the colour to go where it was dropped or at the end.
    void createTextureFromFile(const std::string& path, bool dropped);
    void callCreateTexture(const std::string& path) { createTextureFromFile(path, false); }

    // ---- the nib's outlets; the picker owns the page, the sheets and the options view.
    struct Outlets
    {
        std::unique_ptr<platform::View> customView;
        ColorBrowserMatrix* colorCells = nullptr;
        platform::PopUpButton* colorListPopUp = nullptr;
        platform::Button* backButton = nullptr;
        platform::Button* forwardButton = nullptr;
        std::unique_ptr<platform::Window> texturePropertiesSheet;
        platform::TextField* textureNameField = nullptr;
        platform::TextField* textureWidthField = nullptr;
        platform::TextField* textureHeightField = nullptr;
        platform::Button* textureAspectRatioLockedButton = nullptr;
        std::unique_ptr<platform::Window> nameSheet;
        platform::TextField* nameField = nullptr;
        platform::TextField* nameLabel = nullptr;
        std::unique_ptr<platform::Window> removeConfirmationSheet;
        std::unique_ptr<platform::Window> removeColorConfirmationSheet;
        std::unique_ptr<platform::View> newTextureOptionsView;
        platform::TextField* newTextureWidth = nullptr;
        platform::TextField* newTextureHeight = nullptr;
    };
    void setOutlets(Outlets outlets);
    const Outlets& outlets() const { return m_outlets; }

    // State the tests read.
    const std::vector<platform::ColorListRef>& attachedLists() const { return m_attachedLists; }
    const std::vector<std::string>& previousLists() const { return m_previousLists; }
    const std::vector<std::string>& nextLists() const { return m_nextLists; }
    int inBulkUpdate() const { return m_inBulkUpdate; }
    bool loadingMaterialLibraries() const { return m_bLoadingMaterialLibraries; }
    double newTextureAspectRatio() const { return m_newTextureAspectRatio; }

private:
    // The swatch under the grid's mouse-down point; null when none.
    ColorCell* cellAtMouseDown() const;
    // Begins a sheet on the colour panel; without a panel the completion hears nothing.
    void beginSheet(platform::Window* sheet, std::function<void(int)> completion);
    void beginNameSheet(const std::string& name, const std::string& label,
                        std::function<void(int)> completion);
    // The new list attached, made current and written at once.
    void addNewList(const platform::ColorListRef& list);
    void storeDefaultListName(const std::string& name);

    Outlets m_outlets;
    std::vector<platform::ColorListRef> m_attachedLists;
    std::vector<std::string> m_previousLists;
    std::vector<std::string> m_nextLists;
    bool m_bLoadingMaterialLibraries = false;
    int m_inBulkUpdate = 0;
    double m_newTextureAspectRatio = 1.0;
    std::unique_ptr<platform::OpenPanel> m_openPanel;
    platform::RunLoop::Id m_pendingTexture = 0;
    bool m_bObserving = false;
};

// Registers the picker with the colour panel, and its nib; done as the program starts.
void RegisterColorPicker();
// Sets the colour start-up work of the launch: the panel's picker mask and alpha, the shared model
// colour list.
class StartupHooks;
void SetColorStartupHooks(StartupHooks& hooks);
