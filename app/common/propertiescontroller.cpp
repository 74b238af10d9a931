/*
 * Pages are made by class name from one map that registration fills, and each page builds its view
 * when first asked. A name can be registered without a factory: it then exists but cannot be made.
 * The nib is loaded with the page as owner, and view() answers whatever setView has stored by
 * then.
 */
#include "app/common/propertiescontroller.h"

#include <map>

#include "appkit/nib.h"
#include "platform/base/bundle.h"
#include "platform/base/log.h"

namespace
{

std::map<std::string, PropertiesFactory>& PropertiesClasses()
{
    // Built on the first call, so pages can register during static initialisation, whatever order
    // the source files are initialised in.
    static std::map<std::string, PropertiesFactory> classes{{"PropertiesController", nullptr}};
    return classes;
}

} // namespace

PropertiesController::PropertiesController() = default;

PropertiesController::~PropertiesController() = default;

bool PropertiesController::isKindOfClass(const std::string& name) const
{
    return name == className() || name == "PropertiesController";
}

platform::View* PropertiesController::view()
{
    if (m_view != nullptr || m_bNibLoaded)
        return m_view.get();
    const char* nib = nibFilename();
    if (nib == nullptr)
    {
        // m_bNibLoaded stays false here, so each further call logs again.
        platform::logLine(className() + " failed to provide nibFilename\n");
        return nullptr;
    }
    // Once only, even when the nib fails: a second load would connect a second set of outlets.
    m_bNibLoaded = true;
    // awakeFromNib runs only after a successful load, so overrides can count on that.
    if (appkit::loadNibNamed(nib, *this))
        awakeFromNib();
    return m_view.get();
}

int PropertiesController::compare(const PropertiesController& other) const
{
    // The labels are made anew on each call: hold them while they are compared.
    const platform::String mine = label();
    const platform::String theirs = other.label();
    // Compares code units, not by locale: "Zoo" comes before "apple", as Z is 0x5A and a is 0x61.
    return mine.units() < theirs.units() ? -1 : (theirs.units() < mine.units() ? 1 : 0);
}

void PropertiesController::setView(std::unique_ptr<platform::View> view)
{
    m_view = std::move(view);
}

void RegisterPropertiesClass(const std::string& className, PropertiesFactory factory)
{
    // Registering a name again replaces its factory, even with an empty one.
    PropertiesClasses()[className] = std::move(factory);
}

bool PropertiesClassExists(const std::string& className)
{
    return PropertiesClasses().count(className) != 0;
}

std::unique_ptr<PropertiesController> MakePropertiesController(const std::string& className)
{
    auto it = PropertiesClasses().find(className);
    // Calling an empty std::function would throw, so the base class's own entry yields null here.
    if (it == PropertiesClasses().end() || !it->second)
        return nullptr;
    return it->second();
}

platform::String PropertiesResourceString(int id)
{
    return platform::Bundle::main()
        .findLocalizedString(platform::String::fromUTF8(std::to_string(id)))
        .value_or(platform::String());
}
