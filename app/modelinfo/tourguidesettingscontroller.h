// TourguideSettingsController: the Model Info page of how scenes follow each other: whether scene
// changes animate, how long a transition takes and how long a slideshow rests on each scene. The
// values are the current model's page and slideshow options (the built-in defaults without a model);
// each change is an undoable step of that model, and the steps of one field and its stepper fold into
// one.
#pragma once

#include "app/common/propertiescontroller.h"
#include "platform/views/button.h"
#include "view/document/undocombiner.h"

namespace platform
{
class Button;
class Stepper;
class TextField;
} // namespace platform

class TourguideSettingsController : public PropertiesController
{
public:
    static constexpr const char* kClassName = "TourguideSettingsController";
    static constexpr const char* kNibName = "ModelTourGuideInfo";
    static constexpr int kLabelId = 21611;

    TourguideSettingsController();

    std::string className() const override { return kClassName; }
    bool isKindOfClass(const std::string& name) const override;
    const char* nibFilename() const override { return kNibName; }
    platform::String label() const override;

    void updateControls() override;
    // The field shows the time; the stepper the half second at or below it.
    void setTransitionTime(double seconds);
    // The field shows the time; the stepper the nearest whole second.
    void setDelayTime(double seconds);
    void enableTransitionTime(bool enabled);

    // ---- actions
    void onTransitionClicked(void* sender);
    // From the time's field or its stepper; other senders do nothing.
    void onTransitionTimeChanged(void* sender);
    void onDelayTimeChanged(void* sender);

    const platform::ActionTable* actionTable() const override;

    // ---- outlets, set by the nib
    struct Outlets
    {
        platform::Button* showTransitionsCheck = nullptr;
        platform::TextField* transitionTimeText = nullptr;
        platform::Stepper* transitionTimeStepper = nullptr;
        platform::TextField* slideDelayText = nullptr;
        platform::Stepper* slideDelayStepper = nullptr;
    };
    void setOutlets(const Outlets& outlets) { m_outlets = outlets; }
    const Outlets& outlets() const { return m_outlets; }

    // The nib and the page class; called once as the program starts.
    static void registerClass();

private:
    // The sender's number when it is the field or the stepper given; none otherwise.
    static bool ReadSender(void* sender, platform::TextField* pField, platform::Stepper* pStepper,
                           double* value);

    Outlets m_outlets;
    CUndoCombiner m_transitionTimeEdits;
    CUndoCombiner m_delayTimeEdits;
};
