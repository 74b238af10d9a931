// PagePanelController: the scenes inspector. A table lists the active model's scenes; for the
// selected ones the panel shows name, description, the properties each saves and whether it takes
// part in the slideshow (mixed where the selected scenes differ). Its buttons add a scene made from
// the current view, update scenes from it (asking which properties in a sheet), delete (after a
// confirmation sheet), move, step through the table, show a scene and start the slideshow. The
// scenes and their operations are the model's and the view's: the panel only passes them on.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/inspectors/settingspanelcontroller.h"
#include "foundation/datatypes.h"
#include "platform/views/button.h"
#include "platform/views/tableview.h"

class CKorvantaPage;
class CSketchView;
class CViewPage;
struct PageNotificationData;
namespace platform
{
class Button;
class TextField;
class Window;
} // namespace platform

// What the selected scenes have in common: the flags all of them save, the flags any of them saves,
// and the slideshow state (0 none seen yet, 1 all in, 2 none in, -1 mixed).
struct CommonPageProperties
{
    UINT allFlags = 0xFFFF;
    UINT anyFlags = 0;
    int slideshow = 0;
};

class PagePanelController : public SettingsPanelController, public platform::TableDataSource
{
public:
    static const char* const kClassName; // "PagePanelController"
    static const char* const kNibName;   // "PagePanel"
    // The seven saved properties in the order of their check boxes, with their flags.
    static constexpr int kPropertyCount = 7;

    PagePanelController();
    ~PagePanelController() override;

    std::string nibName() const override { return kNibName; }
    void awakeFromNib() override;
    void onExpand() override;
    void onCollapse() override;
    void registerNotificationObservers();
    void unregisterNotificationObservers();

    // ---- the table's data
    int numberOfRowsInTableView(platform::TableView& table) override { return numberOfPages(); }
    // Every column shows the scene's display name; "" without a model or a scene there.
    std::optional<platform::String> objectValueForTableColumn(platform::TableView& table,
                                                              const platform::TableColumn& column,
                                                              int row) override;
    int numberOfPages() const;
    // Null for a negative row, a row past the end or without an active model.
    CKorvantaPage* pageAtRow(int row) const;
    CViewPage* viewPageAtRow(int row) const;
    CKorvantaPage* selectedPage() const;
    CommonPageProperties getCommonProperties() const;
    void selectFirstPageIfNeeded();

    // ---- refreshing
    void invalidatePageList();
    void setSelectedPage();
    void onModelChanged();
    void onPageNotification(const PageNotificationData* pData);
    // The data is the code of "Undo Notification".
    void onUndoOrRedo(void* data);
    void clearPageProperties();
    void updatePageProperties();

    // ---- actions (the senders are the panel's controls, or null)
    void pageSelected(void* sender);
    void onDoubleClickPage(void* sender);
    void activatePage(void* sender);
    void previousPage(void* sender);
    void nextPage(void* sender);
    void slideshow(void* sender);
    void addPage(void* sender);
    void removePage(void* sender);
    void continueDelete(void* sender);
    void cancelDelete(void* sender);
    void updatePage(void* sender);
    void closeSheet(platform::View* sender);
    void moveUp(void* sender);
    void moveDown(void* sender);
    void pageNameChanged(void* sender);
    void pageDescriptionChanged(void* sender);
    // A property box's click: mixed becomes on, then the bit is set or cleared in every selected scene.
    void propertyClicked(platform::Button* sender, UINT flag);
    void setProperty(UINT flag, bool bOn);
    void displayInSlideshowClicked(platform::Button* sender);
    void updateSheetDidEnd(int returnCode);
    void deleteSelectedPages();
    const platform::ActionTable* actionTable() const override;

    // The flags chosen on the update sheet while several scenes were selected.
    static UINT multiPageUpdateFlags() { return s_multiPageUpdateFlags; }
    static void setMultiPageUpdateFlags(UINT flags) { s_multiPageUpdateFlags = flags; }

    // ---- outlets (the nib connects them; the controller owns the sheets)
    struct Outlets
    {
        platform::TableView* pageList = nullptr;
        platform::TextField* pageName = nullptr;
        platform::TextField* pageDescription = nullptr;
        platform::Button* saveCameraOrientation = nullptr;
        platform::Button* saveDisplayOptions = nullptr;
        platform::Button* saveShadowInfo = nullptr;
        platform::Button* saveAxesDisplay = nullptr;
        platform::Button* saveHidden = nullptr;
        platform::Button* saveLayers = nullptr;
        platform::Button* saveActiveSection = nullptr;
        platform::Button* displayInSlideshow = nullptr;
        platform::Button* deleteButton = nullptr;
        platform::Button* moveUpButton = nullptr;
        platform::Button* moveDownButton = nullptr;
        platform::Button* updateButton = nullptr;
        platform::Button* updateCameraCheck = nullptr;
        platform::Button* updateDisplayCheck = nullptr;
        platform::Button* updateShadowsCheck = nullptr;
        platform::Button* updateHiddenCheck = nullptr;
        platform::Button* updateSectionsCheck = nullptr;
        platform::Button* updateAxesCheck = nullptr;
        platform::Button* updateLayersCheck = nullptr;
        platform::TextField* deletePanelTextField = nullptr;

        // The property boxes of the panel and of the update sheet in the order of their flags
        // (propertyFlag), camera first: the operations that go through all seven go by it.
        std::array<platform::Button**, kPropertyCount> saveBoxSlots()
        {
            return {&saveCameraOrientation, &saveDisplayOptions, &saveShadowInfo,
                    &saveAxesDisplay,       &saveHidden,         &saveLayers,
                    &saveActiveSection};
        }
        std::array<platform::Button**, kPropertyCount> updateBoxSlots()
        {
            return {&updateCameraCheck, &updateDisplayCheck, &updateShadowsCheck, &updateAxesCheck,
                    &updateHiddenCheck, &updateLayersCheck,  &updateSectionsCheck};
        }
        std::array<platform::Button*, kPropertyCount> saveBoxes() const
        {
            return {saveCameraOrientation, saveDisplayOptions, saveShadowInfo,
                    saveAxesDisplay,       saveHidden,         saveLayers,
                    saveActiveSection};
        }
        std::array<platform::Button*, kPropertyCount> updateBoxes() const
        {
            return {updateCameraCheck, updateDisplayCheck, updateShadowsCheck, updateAxesCheck,
                    updateHiddenCheck, updateLayersCheck,  updateSectionsCheck};
        }
    };
    void setOutlets(const Outlets& outlets, std::unique_ptr<platform::Window> propertiesToUpdateSheet,
                    std::unique_ptr<platform::Window> deletePanel);
    const Outlets& outlets() const { return m_outlets; }
    platform::Window* propertiesToUpdateSheet() const { return m_propertiesToUpdateSheet.get(); }
    platform::Window* deletePanel() const { return m_deletePanel.get(); }
    // The flag of each property box, in the boxes' order.
    static UINT propertyFlag(int index);

private:
    std::vector<int> selectedRows() const;
    // The view pages of the selected rows, gathered before anything changes the table.
    std::vector<CViewPage*> selectedViewPages() const;
    void setCheckBox(platform::Button* box, UINT flag, const CommonPageProperties& common);
    void endSheet(platform::Window* sheet, int returnCode);

    Outlets m_outlets;
    std::unique_ptr<platform::Window> m_propertiesToUpdateSheet;
    std::unique_ptr<platform::Window> m_deletePanel;
    // The scene to select at the next refresh of the list; not owned.
    CKorvantaPage* pageToSelect = nullptr;
    bool m_bObserving = false;

    static UINT s_multiPageUpdateFlags;
};

// Registers the scenes inspector's nib and its class with the inspector manager; called once as the
// program starts.
void RegisterScenesPanels();
