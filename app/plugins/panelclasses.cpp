/*
 * Maps class names to panel classes in one map that the functions below share. A registered class
 * is held by shared pointer, so a caller that has looked it up can go on using it after it was
 * replaced or erased.
 */
#include "app/plugins/panelclasses.h"

#include <map>

namespace
{

std::map<std::string, std::shared_ptr<PanelClass>>& Registry()
{
    // Built on the first call, so a registration made while other statics are being initialised
    // finds a ready map.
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

// The class stays alive for the call's length, so its initialiser may unregister it.
std::shared_ptr<PanelObject> PanelClassInstantiate(const std::string& name, const std::string& initializer,
                                                   const PanelArguments& arguments)
{
    std::shared_ptr<PanelClass> panelClass = FindPanelClass(name);
    return panelClass != nullptr ? panelClass->instantiate(initializer, arguments) : nullptr;
}
