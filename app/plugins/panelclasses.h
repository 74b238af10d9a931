// Panel classes the application reaches by class name: the inspectors, Model Info, the settings
// panels, document setup, move axes, the area panel and the page tabs come with later work, which
// registers each class here. An unregistered name answers as an absent panel would: its operations
// do nothing, its state is off, its queries answer false and its factories null.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

// Class names looked up by the application's actions.
extern const char* const kModelPropertiesController;        // "ModelPropertiesController"
extern const char* const kDisplayPanelControllerViewerOnly; // "DisplayPanelController_VIEWER_ONLY"
extern const char* const kShadowPanelController;            // "ShadowPanelController"
extern const char* const kPagePanelController;              // "PagePanelController"
extern const char* const kFogSettingsController;            // "FogSettingsController"
extern const char* const kDocumentSetupController;          // "DocumentSetupController"
extern const char* const kMoveAxesController;               // "MoveAxesController"
extern const char* const kAreaPanelController;              // "AreaPanelController"
extern const char* const kTourguideSettingsController;      // "TourguideSettingsController"
extern const char* const kLocationPropertiesController;     // "LocationPropertiesController"
extern const char* const kModelCreditsController;           // "ModelCreditsController"
extern const char* const kPageTabController;                // "PageTabController"
extern const char* const kColorListManager;                 // "ColorListManager"
extern const char* const kToolPaletteController;            // "ToolPaletteController"
extern const char* const kDisplayModeController;            // "DisplayModeController"
extern const char* const kLayerComboBox;                    // "LayerComboBox"
extern const char* const kSoundsPlayer;                     // "SoundsPlayer"

// Arguments of a generic operation, in the order of the selector's parts.
using PanelArguments = std::vector<std::any>;

// An object a panel class made (a controller of a sheet, a shared instance): it answers its
// operations by selector ("run", "showWindow:", "setAreaCalculationMode:", "updateArea").
class PanelObject
{
public:
    virtual ~PanelObject() = default;
    // The operation's result; empty when the object has no such operation or it answers nothing.
    virtual std::any perform(const std::string& selector, const PanelArguments& arguments) = 0;
};

// The class operations of one registered class. Each default is the absent panel's answer, so a
// class overrides only what it offers.
class PanelClass
{
public:
    virtual ~PanelClass() = default;

    virtual void togglePanel(void* sender) {}
    // The check mark of the item that shows the panel (platform::kOnState or kOffState).
    virtual int state() const { return 0; }
    virtual void showPanel(void* sender) {}
    virtual bool isPanelShown() const { return false; }
    // Shows the Model Info page of that class.
    virtual void showPanelForClass(const std::string& className) {}

    // Any other class operation by selector ("isToolPanelShown", "sharedInstance"); empty when the
    // class has none.
    virtual std::any perform(const std::string& selector, const PanelArguments& arguments) { return {}; }
    // A new object through an initialiser ("initWithController:continuePrinting:" with the window
    // controller and a bool); null when the class has no such initialiser or it fails.
    virtual std::shared_ptr<PanelObject> instantiate(const std::string& initializer,
                                                     const PanelArguments& arguments)
    {
        return nullptr;
    }
};

// Replaces the class registered under the name; null unregisters it.
void RegisterPanelClass(const std::string& name, std::shared_ptr<PanelClass> panelClass);
void UnregisterPanelClass(const std::string& name);
// Null when none is registered under the name.
std::shared_ptr<PanelClass> FindPanelClass(const std::string& name);
// Forgets every registered class (tests).
void ResetPanelClasses();

// The class operations by name; an unregistered name does nothing and answers off, false or null.
void PanelClassTogglePanel(const std::string& name, void* sender);
int PanelClassState(const std::string& name);
void PanelClassShowPanel(const std::string& name, void* sender);
bool PanelClassIsPanelShown(const std::string& name);
void PanelClassShowPanelForClass(const std::string& name, const std::string& className);
std::any PanelClassPerform(const std::string& name, const std::string& selector,
                           const PanelArguments& arguments = {});
std::shared_ptr<PanelObject> PanelClassInstantiate(const std::string& name, const std::string& initializer,
                                                   const PanelArguments& arguments = {});
// A bool answer of an operation; false when the class or the operation is missing or the answer
// is not a bool.
bool PanelClassPerformBool(const std::string& name, const std::string& selector,
                           const PanelArguments& arguments = {});
