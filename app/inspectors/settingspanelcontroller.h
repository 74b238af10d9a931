// SettingsPanelController: the base of the settings inspectors (display, shadows, fog, scenes). Its
// nib holds one window: the window's content view becomes the inspector's main view, its title the
// inspector's name and its panel's title, its resizability and minimum size the inspector's. It also
// answers the menu command that shows or hides the detail view.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "appkit/inspector.h"
#include "appkit/inspectormanager.h"
#include "platform/base/geometry.h"
#include "platform/views/button.h"
#include "platform/views/responder.h"
#include "platform/views/view.h"

namespace platform
{
class MenuItem;
class Window;
} // namespace platform

class SettingsPanelController : public appkit::RKInspector, public platform::Responder
{
public:
    SettingsPanelController();
    ~SettingsPanelController() override;

    virtual void awakeFromNib() {}

    // Loads the nib named by nibName with this inspector as owner and adopts its window; false when
    // the nib does not load or leaves no window. Once loaded it stays: the panel may show its views.
    bool loadNIBFile();
    // A text of the main bundle's string table (the key itself when it has none), for the nibs.
    static platform::String localizedText(const char* key);

    // The nib window's title; the class name when the nib gives none.
    std::string name() const override;
    bool resizable() const override { return m_bIsResizable; }
    // The nib window's minimum size (plus the detail view's height while it shows) when resizable.
    platform::Size minSize() const override;

    // "Show Details" / "Hide Details" for toggleDetail:, enabled only with a detail view.
    bool validateMenuItem(platform::MenuItem& item) override;
    // The kit's toggleDetailView with the same sender (a button of this inspector's views, or none).
    void toggleDetail(platform::Button* sender);

    // ---- the nib's outlet: its window and the window's content view (shown by the window, owned
    // here until the content becomes the main view).
    void setWindowOutlet(std::unique_ptr<platform::Window> window,
                         std::unique_ptr<platform::View> contentView);
    // The nib's window while the nib loads; null afterwards (the inspector's panel is window()).
    platform::Window* nibWindow() const { return m_pNibWindow.get(); }

    bool isResizableFromWindow() const { return m_bIsResizable; }
    platform::Size minSizeFromWindow() const { return m_minSizeFromWindow; }
    const std::string& titleFromWindow() const { return m_titleFromWindow; }

    // ---- the responder: this class's actions ("toggleDetail:"); the panel's delegate is this. The
    // kit's selectors (with an event) and the responder's (with a sender) both stay reachable.
    using appkit::RKInspector::performSelector;
    using platform::Responder::performSelector;
    const platform::ActionTable* actionTable() const override;
    platform::Responder* delegateResponder() override { return this; }

protected:
    // The kit loads the nib through here: the kit's own loading and its saved view size are not used.
    bool loadNib() override { return loadNIBFile(); }
    // A subclass's action table: its own actions and those of this base.
    static platform::ActionTable withBaseActions(platform::ActionTable own);

public:
    // The view among this inspector's views at the sender's address; null when it is none of them (a
    // menu item, another object or nothing). Actions get their senders untyped: only a view found
    // here is known to be one.
    platform::View* senderView(void* sender) const;
    template <class T> T* viewFromSender(void* sender) const { return dynamic_cast<T*>(senderView(sender)); }
    platform::Button* buttonFromSender(void* sender) const
    {
        return viewFromSender<platform::Button>(sender);
    }

private:
    std::unique_ptr<platform::Window> m_pNibWindow;
    std::unique_ptr<platform::View> m_pNibContentView;
    bool m_bIsResizable = false;
    platform::Size m_minSizeFromWindow;
    std::string m_titleFromWindow;
};

namespace settingspanel
{
template <class C, class Control> std::type_identity<C> ReceiverOf(void (C::*)(Control*));
template <class C, class Control> std::type_identity<Control> ControlOf(void (C::*)(Control*));
} // namespace settingspanel

// The action of an inspector's member whose sender counts only when it is one of the inspector's own
// controls, of the type the member takes: any other sender comes to it as none. A table binds it as
// platform::Action<&FromOwnControl<&C::member>>.
template <auto Method>
void FromOwnControl(typename decltype(settingspanel::ReceiverOf(Method))::type& controller, void* sender)
{
    using Control = typename decltype(settingspanel::ControlOf(Method))::type;
    (controller.*Method)(controller.template viewFromSender<Control>(sender));
}

// Registers a settings inspector class under its class name with the inspector manager, which shows,
// toggles and answers the state of the class's shared instance by that name.
void RegisterSettingsPanelClass(const std::string& className, appkit::RKInspectorManager::Factory factory);
template <class T> void RegisterSettingsPanelClass(const std::string& className)
{
    RegisterSettingsPanelClass(className, [] { return std::unique_ptr<appkit::RKInspector>(new T()); });
}

// The display and fog inspectors' registrations; called once as the program starts.
void RegisterSettingsPanels();
