// PropertiesController: the base of the Model Info window's pages. A page names its nib and its label;
// the window asks for its view on first selection and tells it when it is shown, hidden, and when the
// model changes. A page may also take "onEndTransaction" (after every model transaction) and
// "changeFont:" through its action table; the window sends those only to a page that has them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/string.h"
#include "platform/views/responder.h"
#include "platform/views/view.h"

namespace platform
{
class Window;
}

class PropertiesController : public platform::Object, public platform::Responder
{
public:
    PropertiesController();
    // Frees the view the nib gave.
    ~PropertiesController() override;
    PropertiesController(const PropertiesController&) = delete;
    PropertiesController& operator=(const PropertiesController&) = delete;

    // Actions by selector go through the responder's table (a page's "onEndTransaction",
    // "changeFont:" and its controls' actions).
    using platform::Responder::performSelector;
    using platform::Responder::respondsToSelector;

    // The page's class name ("ModelGeneralController"), as the window stores and looks it up.
    virtual std::string className() const { return "PropertiesController"; }
    // True for the page's own class and every class it derives from; a subclass that derives from
    // another page adds its own name and asks its base.
    virtual bool isKindOfClass(const std::string& name) const;

    // The nib that builds the page's view with the page as owner; null (the base) builds none.
    virtual const char* nibFilename() const { return nullptr; }
    // The label the window's browser lists; empty in the base.
    virtual platform::String label() const { return platform::String(); }
    // Loads the nib on first use (once per page) and answers the view it connected; null, with a
    // logged line, when the page names no nib.
    virtual platform::View* view();

    virtual void updateControls() {}
    // Shown: refreshes the controls.
    virtual void activate() { updateControls(); }
    virtual void deactivate() {}
    virtual void suspend() {}
    virtual void onModelChanged() { updateControls(); }
    virtual void windowDidBecomeKey(platform::Window* window) {}
    virtual void windowDidResignKey(platform::Window* window) {}
    // The nib connected its outlets.
    virtual void awakeFromNib() {}

    // Orders pages by their labels, as plain text comparison: negative, 0 or positive.
    virtual int compare(const PropertiesController& other) const;

    // ---- the nib's outlet: the page's view, owned by the page.
    void setView(std::unique_ptr<platform::View> view);
    // The view without loading the nib; null until loaded.
    platform::View* loadedView() const { return m_view.get(); }
    bool isNibLoaded() const { return m_bNibLoaded; }

private:
    std::unique_ptr<platform::View> m_view;
    bool m_bNibLoaded = false;
};

// Page classes known by name, as the window's stored choice names them and as it makes its pages:
// each page registers its class once as the program starts (a factory makes a new page).
using PropertiesFactory = std::function<std::unique_ptr<PropertiesController>()>;
void RegisterPropertiesClass(const std::string& className, PropertiesFactory factory = nullptr);
bool PropertiesClassExists(const std::string& className);
// A new page of the class; null when the class is unknown or has no factory.
std::unique_ptr<PropertiesController> MakePropertiesController(const std::string& className);
template <class T> void RegisterPropertiesClass(const std::string& className)
{
    RegisterPropertiesClass(className, [] { return std::unique_ptr<PropertiesController>(new T()); });
}

// The text of a numbered string resource (its decimal id as the key of the main bundle's tables);
// empty when no table holds it.
platform::String PropertiesResourceString(int id);
