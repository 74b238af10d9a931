// ModelBehaviorController: the Model Info page of how the model behaves when it is placed in
// another model as a component: the align flag, the alignment type and the cut-opening flag of the
// model's own component behaviour. A burst of edits folds into one undo step.
#pragma once

#include <memory>

#include "app/common/propertiescontroller.h"
#include "platform/views/button.h"

class CUndoCombiner;

namespace platform
{
class Button;
class PopUpButton;
} // namespace platform

class ModelBehaviorController : public PropertiesController
{
public:
    static constexpr const char* kClassName = "ModelBehaviorController";
    static constexpr const char* kNibName = "ModelBehaviorInfo";
    static constexpr int kLabelId = 21609;
    static constexpr int kUndoNameId = 20087;

    ModelBehaviorController();
    ~ModelBehaviorController() override;

    std::string className() const override { return kClassName; }
    bool isKindOfClass(const std::string& name) const override;
    const char* nibFilename() const override { return kNibName; }
    platform::String label() const override;

    void updateControls() override;
    // No model or behaviour: both boxes off, the first alignment.
    void resetControls();
    void onUndoOrRedo();

    // ---- actions
    void alignmentChanged(void* sender);
    void alignToChanged(void* sender);
    void cutChanged(void* sender);

    const platform::ActionTable* actionTable() const override;
    CUndoCombiner* undoCombiner() const { return m_pUndoCombiner.get(); }

    // ---- outlets, set by the nib
    struct Outlets
    {
        platform::Button* alignCheck = nullptr;
        platform::Button* cutCheck = nullptr;
        platform::PopUpButton* alignmentType = nullptr;
    };
    void setOutlets(const Outlets& outlets) { m_outlets = outlets; }
    const Outlets& outlets() const { return m_outlets; }

    // The nib and the page class; called once as the program starts.
    static void registerClass();

private:
    Outlets m_outlets;
    std::unique_ptr<CUndoCombiner> m_pUndoCombiner;
};
