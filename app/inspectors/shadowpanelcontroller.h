// ShadowPanelController: the shadow settings inspector: the light and dark levels, where shadows fall
// (on faces, on the ground) and whether edges cast them, and the large shadow controls of the active
// model. While shadows are shown they always fall somewhere: clearing the last target sets the other.
// The inspector observes the model only while it is expanded. Each change, like those of the shadow
// controls, is an undoable step of the model; the moves of the light or of the dark level fold into one.
#pragma once

#include <memory>
#include <string>

#include "app/inspectors/settingspanelcontroller.h"
#include "platform/views/button.h"
#include "view/document/undocombiner.h"

class ShadowController;
namespace platform
{
class Button;
class Event;
class Slider;
class TextField;
} // namespace platform

class ShadowPanelController : public SettingsPanelController
{
public:
    // The inspector manager's name of the class.
    static constexpr const char* kClassName = "ShadowPanelController";

    ShadowPanelController();
    // Unregisters its observers first.
    ~ShadowPanelController() override;

    std::string nibName() const override { return "ShadowPanel"; }

    void onExpand() override;
    void onCollapse() override;
    void windowWillClose(platform::Window& window) override;
    void registerNotificationObservers();
    void unregisterNotificationObservers();

    void onModelChanged(void* data);
    void onActivatePage(void* data);
    void onShadowNotification(void* data);
    // The data is the code of "Undo Notification".
    void onUndoOrRedo(void* data);
    void updateControls() override;
    void refreshActiveViewWithShadowLOD(bool bLOD);
    // The shadow debug menu at the pointer, while the debug menu is shown.
    void rightMouseUp(const platform::Event& event) override;

    // ---- actions. The sender is one of this inspector's controls; any other sender gives nothing.
    void shadowLightChanged(void* sender);
    void shadowDarkChanged(void* sender);
    void castShadowsOnFacesClicked(void* sender);
    void castShadowsOnGroundClicked(void* sender);
    void caseShadowsFromEdgesClicked(void* sender);

    // ---- outlets (the nib's views, owned by the main view)
    platform::Button* shadowsOnFacesCheck = nullptr;
    platform::Button* shadowsOnGroundCheck = nullptr;
    platform::Button* shadowsFromEdgesCheck = nullptr;
    platform::Slider* shadowLightSlider = nullptr;
    platform::Slider* shadowDarkSlider = nullptr;
    platform::TextField* lightEdit = nullptr;
    platform::TextField* darkEdit = nullptr;
    // The nib's own controller of the large shadow controls (owned here).
    ShadowController* shadowControllerLarge() const { return m_pShadowControllerLarge.get(); }
    void setShadowControllerLarge(std::unique_ptr<ShadowController> controller);

    const platform::ActionTable* actionTable() const override;

private:
    // The integer a light or dark control gives: the slider's or the field's, when the sender is one.
    bool levelFromSender(void* sender, platform::Slider* pSlider, platform::TextField* pField,
                         int& level) const;
    // The state of one of the three target check boxes, when the sender is it.
    bool checkStateFromSender(void* sender, platform::Button* pCheck, bool& bOn) const;

    std::unique_ptr<ShadowController> m_pShadowControllerLarge;
    bool m_bObserving = false;
    CUndoCombiner m_lightSlides;
    CUndoCombiner m_darkSlides;
};

// Registers "ShadowController" (made with "init"), the nib "ShadowPanel" and the shadow settings
// inspector "ShadowPanelController"; called once as the program starts.
void RegisterShadowPanels();
