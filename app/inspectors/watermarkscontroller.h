// The "Screen Images" inspector: the active model's screen images as one table (the overlays, a
// divider row, the background images: the manager's drawing order upside down), with add (an open
// panel, then the wizard), edit, delete, move up and down, a switch for drawing them at all, and a row
// context menu that saves a picture to a file.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appkit/inspector.h"
#include "foundation/CString.h"
#include "platform/base/valuetransformer.h"
#include "platform/views/arraycontroller.h"
#include "platform/views/button.h"
#include "platform/views/responder.h"
#include "platform/views/tableview.h"

class CKorvantaModel;
class CWatermark;
class CWatermarkManager;

namespace platform
{
class Menu;
class PopUpButton;
class SavePanel;
class Window;
class Button;
} // namespace platform

class ScreenImageWizard;

// String resources of the panel.
enum
{
    kScreenImageDividerText = 57779,
    kDeleteScreenImagesQuestion = 57904,
    kNewScreenImageBaseName = 57905,
};

// One row: a screen image of a manager, or the divider. It holds plain pointers and no reference:
// valid until the rows are rebuilt. A row that took its screen image out of the manager forgets it,
// since the manager's release may have erased it.
class MacWatermark : public std::enable_shared_from_this<MacWatermark>
{
public:
    MacWatermark(CWatermark* pWatermark, CWatermarkManager* pManager)
        : m_pWatermark(pWatermark), m_pManager(pManager)
    {
    }
    CWatermark* watermark() const { return m_pWatermark; }
    CWatermarkManager* watermarkManager() const { return m_pManager; }
    void setIsDivider(bool divider) { m_bDivider = divider; }
    bool isDivider() const { return m_bDivider; }
    // The divider's text for the divider; none for a row without screen image.
    std::optional<CString> name() const;
    // Unchecked: the panels check names first.
    void setName(const CString& name);
    // TIFF data of the picture; empty for the divider.
    std::vector<unsigned char> thumbnail() const;
    bool isActive() const;
    void setIsActive(bool active) { setIsActive(active, true); }
    // Adds the screen image to its manager or takes it out; with notification, posts
    // "WatermarkListChangedNotification" with the row and {"value", "action": "isActive"}.
    void setIsActive(bool active, bool notify);

private:
    CWatermark* m_pWatermark;
    CWatermarkManager* m_pManager;
    bool m_bDivider = false;
};

using MacWatermarkRef = std::shared_ptr<MacWatermark>;

// YES exactly for an array of one object; no reverse.
class SingleSelectionArrayTransformer : public platform::ValueTransformer
{
public:
    // The value is a std::vector<std::any>.
    std::any transformedValue(const std::any& value) const override;
};

// Runs the save panel for a screen image's picture, with a pop-up of picture formats.
class WatermarkImageUIController : public platform::Object,
                                   public std::enable_shared_from_this<WatermarkImageUIController>
{
public:
    WatermarkImageUIController();
    ~WatermarkImageUIController() override;
    WatermarkImageUIController(const WatermarkImageUIController&) = delete;
    WatermarkImageUIController& operator=(const WatermarkImageUIController&) = delete;
    platform::View* accessoryView() const { return m_accessoryView.get(); }
    platform::PopUpButton* formatPopup() const { return m_pFormatPopup; }
    void setAccessoryViewOutlet(std::unique_ptr<platform::View> view) { m_accessoryView = std::move(view); }
    void setFormatPopupOutlet(platform::PopUpButton* popup) { m_pFormatPopup = popup; }
    // 1 "jpg", 2 "bmp", 3 "tif", 4 "png", 5 "gif", others "".
    static std::string extensionFromType(unsigned type);
    // The sheet begins on the window given, the panel it was asked from, or else on the window of the
    // active model's controller; the controller keeps itself alive until the sheet ends.
    void imageSaveAs(CWatermark* pWatermark, platform::Window* pAskingWindow = nullptr);
    // The end of the sheet.
    void doImageSaveAs(int returnCode, CWatermark* pWatermark);

private:
    std::unique_ptr<platform::View> m_accessoryView;
    platform::PopUpButton* m_pFormatPopup = nullptr;
    std::unique_ptr<platform::SavePanel> m_panel;
    std::shared_ptr<WatermarkImageUIController> m_self;
    // The screen image of the sheet may go while it is open.
    std::string m_watermarkName;
};

class WatermarksController : public appkit::RKInspector,
                             public platform::Responder,
                             public platform::TableViewDelegate
{
public:
    static constexpr const char* kClassName = "WatermarksController";

    WatermarksController();
    ~WatermarksController() override;

    // Registers the value transformer "SingleSelectionArrayTransformer".
    static void initialize();

    std::string name() const override { return "Screen Images"; }
    std::string nibName() const override { return "WatermarksPanel"; }
    bool resizable() const override { return true; }
    void onExpand() override;
    void onCollapse() override;
    void windowDidLoad() override {}
    void updateControls() override;
    const platform::ActionTable* actionTable() const override;

    // ---- outlets (the nib's builder)
    void setActiveTableViewOutlet(platform::TableView* table);
    void setContextualMenuOutlet(std::shared_ptr<platform::Menu> menu) { contextualMenu = std::move(menu); }
    void setButtonsOutlets(platform::Button* up, platform::Button* down, platform::Button* display);
    platform::ArrayController& wmArrayController() { return m_arrayController; }
    platform::TableView* activeTableView() const { return m_pTable; }

    CKorvantaModel* currentModel() const { return m_currentModel; }
    CWatermarkManager* watermarkManager() const;
    // The rows, built when none are cached.
    const std::vector<MacWatermarkRef>& watermarks();
    void updateWatermarkList();
    bool displayImages() const { return m_bDisplayImages; }
    void setDisplayImages(bool display);
    bool hasActiveDocument() const;
    bool isFirstSelection();
    bool isLastSelection();
    bool hasSelection();

    void actOnWatermark(void* sender);
    void addNewWatermark(void* sender);
    void deleteSelectedWatermarks(void* sender);
    void editSelectedWatermark(void* sender);
    void moveItemUp(void* sender);
    void moveItemDown(void* sender);
    void exportScreenImage(void* sender);

    bool tableViewShouldSelectRow(platform::TableView& table, int row) override;
    // The row's context menu: none outside the rows, in other columns and for the divider.
    std::shared_ptr<platform::Menu> menuForRow(int row, int column);
    // A right click on the table asks for the row's menu.
    std::shared_ptr<platform::Menu> tableViewMenuForRow(platform::TableView& table, int row,
                                                        int column) override
    {
        return menuForRow(row, column);
    }
    CWatermark* exportWatermark() const { return m_pExportWatermark; }
    // The wizard of an add while it runs (tests work it from the run loop).
    ScreenImageWizard* runningWizard() const { return m_pRunningWizard; }
    int newSelectionIndex() const { return m_newSelectionIndex; }

private:
    class Observer;
    void registerNotificationObservers();
    void unregisterNotificationObservers();
    void rebuildAndUpdate();
    void onModelChanged(const void* object);
    // The panel shows the model of the main window, which is the active one between events.
    void followActiveModel();
    void moveItem(int direction);
    void refreshButtons();
    bool rowsAreCurrent() const;
    // The row of a table index; null outside the rows.
    MacWatermarkRef rowAt(int index);

    platform::ArrayController m_arrayController;
    platform::TableView* m_pTable = nullptr;
    platform::Button* m_pUpButton = nullptr;
    platform::Button* m_pDownButton = nullptr;
    platform::Button* m_pDisplayCheck = nullptr;
    bool m_bDisplayImages = false;
    std::optional<std::vector<MacWatermarkRef>> m_watermarks;
    CKorvantaModel* m_currentModel = nullptr;
    int m_newSelectionIndex = 0;
    std::shared_ptr<platform::Menu> contextualMenu;
    CWatermark* m_pExportWatermark = nullptr;
    ScreenImageWizard* m_pRunningWizard = nullptr;
    std::unique_ptr<Observer> m_observer;
    bool m_bObserving = false;
};

// Registers the inspector class "WatermarksController", its nibs and its value transformer.
void RegisterScreenImagePanels();
