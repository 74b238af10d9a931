// DisplayPanelController_VIEWER_ONLY: the display settings inspector. It shows and edits the edge
// settings of the active model's rendering options (edges on, edge colour, profiles, extensions,
// depth cue, line ends, transparency sort) and shows X-ray, transparency, jitter and the sun for
// shading without editing them. Every change goes at once into the options and redraws the view.
#pragma once

#include <string>

#include "app/inspectors/settingspanelcontroller.h"
#include "platform/views/button.h"

class CRenderingOptions;

namespace platform
{
class Button;
class PopUpButton;
class TextField;
} // namespace platform

class DisplayPanelController_VIEWER_ONLY : public SettingsPanelController
{
public:
    // The inspector manager's name of the class.
    static constexpr const char* kClassName = "DisplayPanelController_VIEWER_ONLY";
    static constexpr const char* kNibName = "DisplayPanel";

    DisplayPanelController_VIEWER_ONLY();
    ~DisplayPanelController_VIEWER_ONLY() override;

    // Its nib and its class with the inspector manager; done as the program starts.
    static void registerClass();

    std::string nibName() const override { return kNibName; }
    void onExpand() override;
    void onCollapse() override;
    void updateControls() override;

    void registerNotificationObservers();
    void unregisterNotificationObservers();
    // Only the shadow changes that can touch the sun-for-shading box refresh the controls.
    void onShadowInfoChanged(const void* pChange);

    // ---- actions; a check box that is off, or no sender, counts as off
    void toggleEdgeDisplayOn(platform::Button* sender);
    void edgeDisplayChanged(platform::PopUpButton* sender);
    void setExtensions(platform::Button* sender);
    // Profiles are edited here as the other edge effects are: their box is no mere display.
    void setProfiles(platform::Button* sender);
    void depthQueChanged(platform::Button* sender);
    void lineEndChanged(platform::Button* sender);
    void extensionValueChanged(platform::TextField* sender);
    void profileValueChanged(platform::TextField* sender);
    void depthQueValueChanged(platform::TextField* sender);
    void lineEndValueChanged(platform::TextField* sender);
    void sortQualityChanged(platform::PopUpButton* sender);

    const platform::ActionTable* actionTable() const override;

    // The pop-up tag of an edge colour mode (-1: edges off, or a mode without an item), and back
    // (-1: a tag that stands for no mode).
    static int edgePopupTagForColorMode(int edgeDisplayMode, int edgeColorMode);
    static int edgeColorModeForPopupTag(int tag);

    // ---- outlets, set by the nib
    struct Outlets
    {
        platform::Button* solarShadingCheck = nullptr;
        platform::Button* xrayCheck = nullptr;
        platform::Button* transparencyCheck = nullptr;
        platform::PopUpButton* sortQualityPopup = nullptr;
        platform::Button* edgeDisplayOn = nullptr;
        platform::PopUpButton* edgeDsiplayPopup = nullptr;
        platform::Button* profileCheck = nullptr;
        platform::TextField* profileValue = nullptr;
        platform::Button* extensionCheck = nullptr;
        platform::TextField* extensionValue = nullptr;
        platform::Button* jitterCheck = nullptr;
        platform::Button* depthQueCheck = nullptr;
        platform::TextField* depthQueValue = nullptr;
        platform::Button* lineEndCheck = nullptr;
        platform::TextField* lineEndValue = nullptr;
    };
    void setOutlets(const Outlets& outlets) { m_outlets = outlets; }
    const Outlets& outlets() const { return m_outlets; }

private:
    void addModelObservers();
    // Sets a width when the typed value is at least 1 and differs; true when it redrew.
    bool changeWidth(platform::TextField* sender, int (CRenderingOptions::*get)() const,
                     void (CRenderingOptions::*set)(int));

    Outlets m_outlets;
};
