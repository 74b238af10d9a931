// ModelColorsController: a Model Info page for the colours of the active model's rendering options
// (background, edges, faces, highlight, locked and construction geometry, sky and ground), the sky and
// ground switches and the ground's transparency. Each change goes at once into the rendering options
// and the active view is redrawn. The window of this program does not list the page; a window that adds
// it gets a complete page.
#pragma once

#include <string>

#include "app/common/propertiescontroller.h"
#include "platform/views/button.h"

namespace platform
{
class Button;
class ColorWell;
class Slider;
} // namespace platform

class ModelColorsController : public PropertiesController
{
public:
    static constexpr const char* kClassName = "ModelColorsController";
    static constexpr const char* kNibName = "ModelColorsInfo";

    std::string className() const override { return kClassName; }
    bool isKindOfClass(const std::string& name) const override;
    const char* nibFilename() const override { return kNibName; }
    platform::String label() const override;
    // Fills the controls from the active model's rendering options; nothing without them.
    void updateControls() override;
    // Hidden or closed: the colour panel stops editing a model colour.
    void deactivate() override { deactivateAllColorWells(); }
    void suspend() override { deactivateAllColorWells(); }
    void deactivateAllColorWells();

    // ---- actions: each writes its value into the active model's rendering options and redraws. The
    // nine colour wells' actions ("backgroundColorChanged:", "edgeColorChanged:", "frontColorChanged:",
    // "backColorChanged:", "highlightColorChanged:", "lockedColorChanged:", "constructionColorChanged:",
    // "skyColorChanged:", "groundColorChanged:") take the sending well's colour through the action table.
    void showSkyChanged(void* sender);
    // Also enables the below-ground switch exactly while the ground shows.
    void showGroundChanged(void* sender);
    void onShowGroundFromBelowChanged(void* sender);
    void groundTransparencyChanged(void* sender);
    const platform::ActionTable* actionTable() const override;

    // ---- the nib's outlets
    struct Outlets
    {
        platform::ColorWell* backgroundColor = nullptr;
        platform::ColorWell* edgeColor = nullptr;
        platform::ColorWell* frontColor = nullptr;
        platform::ColorWell* backColor = nullptr;
        platform::ColorWell* highlightColor = nullptr;
        platform::ColorWell* lockedColor = nullptr;
        platform::ColorWell* constructionColor = nullptr;
        platform::ColorWell* skyColor = nullptr;
        platform::ColorWell* groundColor = nullptr;
        platform::Button* showSkyCheck = nullptr;
        platform::Button* showGroundCheck = nullptr;
        platform::Button* showGroundFromBelowCheck = nullptr;
        platform::Slider* groundTransparency = nullptr;
    };
    void setOutlets(const Outlets& outlets) { m_outlets = outlets; }
    const Outlets& outlets() const { return m_outlets; }

private:
    Outlets m_outlets;
};

// Registers the page and its nib by class name.
void RegisterModelColorsPage();
