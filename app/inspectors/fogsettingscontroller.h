// FogSettingsController: the fog settings inspector ("Fog Settings"). The user switches depth fog on
// and off for the active model, places its start and end with two sliders on the fog scale (the end
// kept at least 5 slider units beyond the start), and chooses the fog colour or the background's.
// The values live in the active model's rendering options, changed through CFogEditor.
#pragma once

#include <memory>
#include <string>

#include "app/inspectors/settingspanelcontroller.h"
#include "platform/views/button.h"

class CFogEditor;

namespace platform
{
class Button;
class ColorWell;
class Menu;
class Slider;
class TextField;
} // namespace platform

class FogSettingsController : public SettingsPanelController
{
public:
    // The inspector manager's name of the class.
    static constexpr const char* kClassName = "FogSettingsController";
    static constexpr const char* kNibName = "FogSettings";
    // Slider units the end keeps beyond the start.
    static constexpr double kMinimumGap = 5.0;

    FogSettingsController();
    ~FogSettingsController() override;

    std::string name() const override { return "Fog Settings"; }
    // Its nib and its class with the inspector manager; done as the program starts.
    static void registerClass();

    std::string nibName() const override { return kNibName; }
    void onExpand() override;
    void onCollapse() override;
    void windowDidLoad() override {}
    void updateControls() override;

    void registerNotificationObservers();
    void unregisterNotificationObservers();
    // Only display fog (19) and fog colour (22) changes refresh; the distances (23) come from the
    // sliders themselves.
    void onROPChanged(const void* pChange);

    // ---- actions
    void displayFogChanged(void* sender);
    // The start or end slider; any other sender does nothing.
    void fogPositionChanged(void* sender);
    void useBackgroundColorChanged(void* sender);
    void backgroundColorChanged(void* sender);

    bool isFogEnabled() const;
    // The fog hint menu while the debug menu shows; null otherwise. The caller's reference keeps it.
    std::shared_ptr<platform::Menu> fogHintMenu() const;
    CFogEditor* fogEditor() const { return m_pFogEditor.get(); }

    const platform::ActionTable* actionTable() const override;

    // ---- outlets, set by the nib
    struct Outlets
    {
        platform::Button* displayFogSwitch = nullptr;
        platform::Slider* startSlider = nullptr;
        platform::Slider* endSlider = nullptr;
        platform::TextField* fogStartTextField = nullptr;
        platform::TextField* fogEndTextField = nullptr;
        platform::Button* useBackgroundColorSwitch = nullptr;
        platform::ColorWell* fogColorWell = nullptr;
        platform::TextField* modelHiddenByFogTF = nullptr;
    };
    void setOutlets(const Outlets& outlets) { m_outlets = outlets; }
    const Outlets& outlets() const { return m_outlets; }

private:
    void addModelObservers();

    Outlets m_outlets;
    std::unique_ptr<CFogEditor> m_pFogEditor;
};
