// ComponentSettingsController: the Model Info page of how the rest of the model looks while a
// component is edited (hidden or faded, the other instances of the component likewise) and whether
// component axes show. The settings are the active model's rendering options; a burst of edits (a
// dragged slider) folds into one undo step.
#pragma once

#include <memory>

#include "app/common/propertiescontroller.h"
#include "platform/views/button.h"

class CUndoCombiner;

namespace platform
{
class Button;
class Slider;
} // namespace platform

class ComponentSettingsController : public PropertiesController
{
public:
    static constexpr const char* kClassName = "ComponentSettingsController";
    static constexpr const char* kNibName = "ModelComponentsInfo";
    static constexpr int kLabelId = 21604;
    static constexpr int kUndoNameId = 20087;

    ComponentSettingsController();
    // Stops observing.
    ~ComponentSettingsController() override;

    std::string className() const override { return kClassName; }
    bool isKindOfClass(const std::string& name) const override;
    const char* nibFilename() const override { return kNibName; }
    platform::String label() const override;

    // Observes rendering-option changes while shown.
    void activate() override;
    void deactivate() override;
    void updateControls() override;
    // No model: boxes off, sliders at 50 and enabled.
    void resetControls();
    void onROPChange(void* data);
    void onUndoOrRedo();

    // ---- actions
    void onHideModelChanged(void* sender);
    void onChangeModelFade(void* sender);
    void onHideSiblingsChanged(void* sender);
    void onChangeSiblingFade(void* sender);
    void onShowAxesChanged(void* sender);

    const platform::ActionTable* actionTable() const override;
    CUndoCombiner* undoCombiner() const { return m_pUndoCombiner.get(); }

    // ---- outlets, set by the nib
    struct Outlets
    {
        platform::Button* hideModelCHeck = nullptr;
        platform::Slider* modelFadeSlider = nullptr;
        platform::Button* hideSiblingsCheck = nullptr;
        platform::Slider* siblingFadeSlider = nullptr;
        platform::Button* showAxesCheck = nullptr;
    };
    void setOutlets(const Outlets& outlets) { m_outlets = outlets; }
    const Outlets& outlets() const { return m_outlets; }

    // The nib and the page class; called once as the program starts.
    static void registerClass();

private:
    void stopObserving();

    Outlets m_outlets;
    std::unique_ptr<CUndoCombiner> m_pUndoCombiner;
};
