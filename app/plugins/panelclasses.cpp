#include "app/plugins/panelclasses.h"

#include <map>

const char* const kModelPropertiesController = "ModelPropertiesController";
const char* const kDisplayPanelControllerViewerOnly = "DisplayPanelController_VIEWER_ONLY";
const char* const kShadowPanelController = "ShadowPanelController";
const char* const kPagePanelController = "PagePanelController";
const char* const kFogSettingsController = "FogSettingsController";
const char* const kDocumentSetupController = "DocumentSetupController";
const char* const kMoveAxesController = "MoveAxesController";
const char* const kAreaPanelController = "AreaPanelController";
const char* const kTourguideSettingsController = "TourguideSettingsController";
const char* const kLocationPropertiesController = "LocationPropertiesController";
const char* const kModelCreditsController = "ModelCreditsController";
const char* const kPageTabController = "PageTabController";
const char* const kColorListManager = "ColorListManager";
const char* const kToolPaletteController = "ToolPaletteController";
const char* const kDisplayModeController = "DisplayModeController";
const char* const kLayerComboBox = "LayerComboBox";
const char* const kSoundsPlayer = "SoundsPlayer";

namespace
{

std::map<std::string, std::shared_ptr<PanelClass>>& Registry()
{
    static std::map<std::string, std::shared_ptr<PanelClass>> registry;
    return registry;
}

} // namespace

void RegisterPanelClass(const std::string& name, std::shared_ptr<PanelClass> panelClass)
{
    if (panelClass == nullptr)
        Registry().erase(name);
    else
        Registry()[name] = std::move(panelClass);
}

void UnregisterPanelClass(const std::string& name)
{
    Registry().erase(name);
}

std::shared_ptr<PanelClass> FindPanelClass(const std::string& name)
{
    auto it = Registry().find(name);
    return it != Registry().end() ? it->second : nullptr;
}

void ResetPanelClasses()
{
    Registry().clear();
}

// Each call keeps the class alive for its own length, so an operation may unregister its class.
void PanelClassTogglePanel(const std::string& name, void* sender)
{
    if (std::shared_ptr<PanelClass> panelClass = FindPanelClass(name))
        panelClass->togglePanel(sender);
}

int PanelClassState(const std::string& name)
{
    std::shared_ptr<PanelClass> panelClass = FindPanelClass(name);
    return panelClass != nullptr ? panelClass->state() : 0;
}

void PanelClassShowPanel(const std::string& name, void* sender)
{
    if (std::shared_ptr<PanelClass> panelClass = FindPanelClass(name))
        panelClass->showPanel(sender);
}

bool PanelClassIsPanelShown(const std::string& name)
{
    std::shared_ptr<PanelClass> panelClass = FindPanelClass(name);
    return panelClass != nullptr && panelClass->isPanelShown();
}

void PanelClassShowPanelForClass(const std::string& name, const std::string& className)
{
    if (std::shared_ptr<PanelClass> panelClass = FindPanelClass(name))
        panelClass->showPanelForClass(className);
}

std::any PanelClassPerform(const std::string& name, const std::string& selector,
                           const PanelArguments& arguments)
{
    std::shared_ptr<PanelClass> panelClass = FindPanelClass(name);
    return panelClass != nullptr ? panelClass->perform(selector, arguments) : std::any();
}

std::shared_ptr<PanelObject> PanelClassInstantiate(const std::string& name, const std::string& initializer,
                                                   const PanelArguments& arguments)
{
    std::shared_ptr<PanelClass> panelClass = FindPanelClass(name);
    return panelClass != nullptr ? panelClass->instantiate(initializer, arguments) : nullptr;
}

bool PanelClassPerformBool(const std::string& name, const std::string& selector,
                           const PanelArguments& arguments)
{
    const std::any answer = PanelClassPerform(name, selector, arguments);
    const bool* value = std::any_cast<bool>(&answer);
    return value != nullptr && *value;
}
